// Portable separable symmetric blurs and detail sharpening.

#include "kernels/vx_kernels_symmetric_blur.h"

#include <algorithm>
#include <cstddef>

namespace {

inline int32 Clamp16(int32 x)
{
    return std::min(std::max(x, (int32)-32768), (int32)32767);
}

// tapStep is 1 for the row pass and the source row step for the column pass.
void BlurS16(const int16* src, int16* dst, uint32 rows, uint32 cols, int32 srcRowStep,
             int32 dstRowStep, uint32 radius, const int16* w, ptrdiff_t tapStep)
{
    for (uint32 row = 0; row < rows; row++)
    {
        const int16* s = src + (ptrdiff_t)row * srcRowStep;
        int16* d = dst + (ptrdiff_t)row * dstRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            const int16* c = s + col;
            int32 sum = (int32)w[0] * c[0];
            for (uint32 k = 1; k <= radius; k++)
            {
                const ptrdiff_t off = (ptrdiff_t)k * tapStep;
                sum += (int32)w[k] * ((int32)c[-off] + (int32)c[off]);
            }
            // Low 16 bits on purpose: in-range weights never need a clamp.
            d[col] = (int16)(uint16)(uint32)((sum + 8192) >> 14);
        }
    }
}

void Blur32(const real32* src, real32* dst, uint32 rows, uint32 cols, int32 srcRowStep,
            int32 dstRowStep, uint32 radius, const real32* w, ptrdiff_t tapStep)
{
    for (uint32 row = 0; row < rows; row++)
    {
        const real32* s = src + (ptrdiff_t)row * srcRowStep;
        real32* d = dst + (ptrdiff_t)row * dstRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            const real32* c = s + col;
            real32 sum = w[0] * c[0];
            for (uint32 k = 1; k <= radius; k++)
            {
                const ptrdiff_t off = (ptrdiff_t)k * tapStep;
                sum += w[k] * (c[-off] + c[off]);
            }
            d[col] = sum;
        }
    }
}

} // namespace

void RefSymmetricBlurRowsS16(const int16* src, int16* dst, uint32 rows, uint32 cols,
                             int32 srcRowStep, int32 dstRowStep, uint32 radius,
                             const int16* weights)
{
    BlurS16(src, dst, rows, cols, srcRowStep, dstRowStep, radius, weights, 1);
}

void RefSymmetricBlurColumnsS16(const int16* src, int16* dst, uint32 rows, uint32 cols,
                                int32 srcRowStep, int32 dstRowStep, uint32 radius,
                                const int16* weights)
{
    BlurS16(src, dst, rows, cols, srcRowStep, dstRowStep, radius, weights, srcRowStep);
}

void RefDetailSharpenS16(const int16* P, const int16* Q, const int16* R, int16* dst,
                         uint32 count, int32 a, int32 t, int32 c, int32 d, int32 e, int32 f)
{
    for (uint32 i = 0; i < count; i++)
    {
        const int32 p = P[i];
        const int32 q = Q[i];
        const int32 r = R[i];

        const int32 m = (c * p + (256 - c) * q + 128) >> 8;
        const int32 u = Clamp16(r - m);

        int32 g = p;
        const uint32 absU = (uint32)(u < 0 ? -u : u);
        if (d != 0 && absU < (uint32)e)
        {
            const uint32 k = std::min(((uint32)f * ((uint32)e - absU) + 16u) >> 5, 256u);
            const int32 s = Clamp16(r - p);
            g = p + (((((s * (int32)k + 128) >> 8) * d) + 128) >> 8);
        }

        const int32 F = (a * u + 128) >> 8;
        const int32 S = Clamp16(F);
        const int32 w = F > 0 ? std::max(S - t, 0) : std::min(S + t, 0);

        const int32 z = g + w;
        const int32 A = Clamp16(z);
        int32 delta;
        if (z < 24576)
            delta = A - g;
        else
            delta = ((32767 - A) * (A - g) + 4096) >> 13;

        if (g < -28672)
            delta = ((g + 32768) * delta + 2048) >> 12;

        dst[i] = (int16)(g + delta);
    }
}

void RefSymmetricBlurRows32(const real32* src, real32* dst, uint32 rows, uint32 cols,
                            int32 srcRowStep, int32 dstRowStep, uint32 radius,
                            const real32* weights)
{
    Blur32(src, dst, rows, cols, srcRowStep, dstRowStep, radius, weights, 1);
}

void RefSymmetricBlurColumns32(const real32* src, real32* dst, uint32 rows, uint32 cols,
                               int32 srcRowStep, int32 dstRowStep, uint32 radius,
                               const real32* weights)
{
    Blur32(src, dst, rows, cols, srcRowStep, dstRowStep, radius, weights, srcRowStep);
}

void RefSymmetricBlurAxisClamped32(const real32* src, real32* dst, uint32 rows, uint32 cols,
                                   uint32 axisLength, int32 srcRowStep, int32 srcAxisStep,
                                   int32 dstRowStep, int32 dstAxisStep, uint32 radius,
                                   const real32* w)
{
    if (axisLength == 0)
        return;
    const int64 last = (int64)axisLength - 1;
    for (uint32 row = 0; row < rows; row++)
    {
        const real32* s = src + (ptrdiff_t)row * srcRowStep;
        real32* dRow = dst + (ptrdiff_t)row * dstRowStep;
        for (uint32 a = 0; a < axisLength; a++)
        {
            real32* d = dRow + (ptrdiff_t)a * dstAxisStep;
            const real32* centre = s + (ptrdiff_t)a * srcAxisStep;
            for (uint32 col = 0; col < cols; col++)
            {
                real32 sum = w[0] * centre[col];
                for (uint32 k = 1; k <= radius; k++)
                {
                    const int64 lo = std::max((int64)a - (int64)k, (int64)0);
                    const int64 hi = std::min((int64)a + (int64)k, last);
                    sum += w[k] * (s[(ptrdiff_t)lo * srcAxisStep + col] +
                                   s[(ptrdiff_t)hi * srcAxisStep + col]);
                }
                d[col] = sum;
            }
        }
    }
}
