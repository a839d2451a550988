// Three-by-three colour matrix and maximum-value kernels.

#include "kernels/vx_kernels_matrix.h"

#include <algorithm>
#include <cstddef>

#include "dng/dng_matrix.h"

namespace
{

// Two's-complement products and sums: overflow wraps as in the vector
// forms, without undefined behaviour.
inline uint32 Mul(int32 a, int32 b)
{
    return (uint32)a * (uint32)b;
}

template <typename T>
T MaxValue(const T* base, uint32 count0, uint32 count1, uint32 count2, int32 step0, int32 step1,
           int32 step2)
{
    T best = 0;
    if (count0 == 0 || count1 == 0 || count2 == 0)
        return best;
    for (uint32 i = 0; i < count0; i++)
        for (uint32 j = 0; j < count1; j++)
        {
            const T* p = base + (ptrdiff_t)i * step0 + (ptrdiff_t)j * step1;
            if (step2 == 1)
            {
                for (uint32 k = 0; k < count2; k++)
                    best = std::max(best, p[k]);
            }
            else
            {
                for (uint32 k = 0; k < count2; k++)
                    best = std::max(best, p[(ptrdiff_t)k * step2]);
            }
        }
    return best;
}

} // namespace

void RefColorMatrixS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                       int32 m00, int32 m01, int32 m02, int32 a0, int32 m10, int32 m11, int32 m12,
                       int32 a1, int32 m20, int32 m21, int32 m22, int32 a2, uint32 shift)
{
    if (rows == 0 || cols == 0)
        return;
    for (uint32 r = 0; r < rows; r++)
    {
        int16* x = p0 + (ptrdiff_t)r * rowStep;
        int16* y = p1 + (ptrdiff_t)r * rowStep;
        int16* z = p2 + (ptrdiff_t)r * rowStep;
        for (uint32 c = 0; c < cols; c++)
        {
            const int32 s0 = x[c], s1 = y[c], s2 = z[c];
            const int32 t0 = (int32)(Mul(m00, s0) + Mul(m01, s1) + Mul(m02, s2) + (uint32)a0);
            const int32 t1 = (int32)(Mul(m10, s0) + Mul(m11, s1) + Mul(m12, s2) + (uint32)a1);
            const int32 t2 = (int32)(Mul(m20, s0) + Mul(m21, s1) + Mul(m22, s2) + (uint32)a2);
            x[c] = (int16)std::clamp(t0 >> shift, -32768, 32767);
            y[c] = (int16)std::clamp(t1 >> shift, -32768, 32767);
            z[c] = (int16)std::clamp(t2 >> shift, -32768, 32767);
        }
    }
}

void RefTableColorMatrix8To16(const uint8* src, uint16* dst, uint32 rows, uint32 cols,
                              int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                              int32 dstPlaneStep, const uint16* table, const int16* matrix,
                              int32 shift)
{
    if (rows == 0 || cols == 0)
        return;
    const uint32 half = (1u << shift) >> 1;
    for (uint32 r = 0; r < rows; r++)
    {
        const uint8* s = src + (ptrdiff_t)r * srcRowStep;
        uint16* d = dst + (ptrdiff_t)r * dstRowStep;
        for (uint32 c = 0; c < cols; c++)
        {
            const int32 e[3] = {table[s[c]], table[s[c + srcPlaneStep]],
                                table[s[c + 2 * (ptrdiff_t)srcPlaneStep]]};
            for (int k = 0; k < 3; k++)
            {
                const uint32 sum = Mul(matrix[3 * k], e[0]) + Mul(matrix[3 * k + 1], e[1]) +
                                   Mul(matrix[3 * k + 2], e[2]) + half;
                d[c + k * (ptrdiff_t)dstPlaneStep] =
                    (uint16)std::clamp((int32)sum >> shift, 0, 65535);
            }
        }
    }
}

void RefColorMatrix32(real32* p0, real32* p1, real32* p2, uint32 rows, uint32 cols, int32 rowStep,
                      bool clipToUnit, bool keepNegative, const dng_matrix& matrix)
{
    if (rows == 0 || cols == 0)
        return;
    real32 m[3][4];
    for (uint32 r = 0; r < 3; r++)
        for (uint32 c = 0; c < 4; c++)
            m[r][c] = (real32)matrix[r][c];
    for (uint32 row = 0; row < rows; row++)
    {
        real32* x = p0 + (ptrdiff_t)row * rowStep;
        real32* y = p1 + (ptrdiff_t)row * rowStep;
        real32* z = p2 + (ptrdiff_t)row * rowStep;
        for (uint32 c = 0; c < cols; c++)
        {
            const real32 s0 = x[c], s1 = y[c], s2 = z[c];
            real32 t[3];
            for (int r = 0; r < 3; r++)
            {
                const real32 a = s0 * m[r][0] + m[r][3];
                const real32 b = s2 * m[r][2] + s1 * m[r][1];
                real32 v = a + b;
                if (clipToUnit)
                {
                    v = v < 1.0f ? v : 1.0f; // NaN becomes 1
                    v = v > 0.0f ? v : 0.0f;
                }
                else if (!keepNegative)
                    v = v > 0.0f ? v : 0.0f; // NaN becomes 0
                t[r] = v;
            }
            x[c] = t[0];
            y[c] = t[1];
            z[c] = t[2];
        }
    }
}

uint8 RefMaxValue8(const uint8* base, uint32 count0, uint32 count1, uint32 count2, int32 step0,
                   int32 step1, int32 step2)
{
    return MaxValue(base, count0, count1, count2, step0, step1, step2);
}

uint16 RefMaxValue16(const uint16* base, uint32 count0, uint32 count1, uint32 count2, int32 step0,
                     int32 step1, int32 step2)
{
    return MaxValue(base, count0, count1, count2, step0, step1, step2);
}

uint32 RefMaxValueU32(const uint32* base, uint32 count0, uint32 count1, uint32 count2, int32 step0,
                      int32 step1, int32 step2)
{
    return MaxValue(base, count0, count1, count2, step0, step1, step2);
}
