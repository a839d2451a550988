// Portable kernels of the Bayer green balance.

#include "kernels/vx_kernels_green_balance.h"

#include <cstddef>

namespace {

inline real32 Clamp01(real32 v)
{
    v = (v < 1.0f) ? v : 1.0f;
    return (v > 0.0f) ? v : 0.0f;
}

// Sum of the four diagonal neighbours, in the order the correction expects.
inline real32 Diagonal4(const real32* s, ptrdiff_t rs)
{
    return ((s[-rs + 1] + s[-rs - 1]) + s[rs - 1]) + s[rs + 1];
}

inline uint32 FirstGreen(uint32 phase, int32 row) { return (phase + (uint32)row + 1) & 1; }

} // namespace

void RefGreenSplitDifference32(const real32* sPtr, real32* dPtr, int32 rows, uint32 cols,
                               int32 sRowStep, int32 dRowStep, uint32 phase, int32 rowKind)
{
    for (int32 row = 0; row < rows; row++)
    {
        const real32* s = sPtr + (ptrdiff_t)row * sRowStep;
        real32* d = dPtr + (ptrdiff_t)row * dRowStep;
        const bool evenRow = (((uint32)rowKind ^ (uint32)row) & 1) != 0;
        for (uint32 k = FirstGreen((uint32)phase, row); k < cols; k += 2)
        {
            const real32 d4 = Diagonal4(s + k, sRowStep);
            d[k] = evenRow ? d4 * 0.25f - s[k] : d4 * (-0.25f) + s[k];
        }
    }
}

void RefGreenSplitBlurDiagonal32(const real32* sPtr, real32* dPtr, int32 rows, uint32 cols,
                                 int32 sRowStep, int32 dRowStep, int32 radius,
                                 const real32* weights, uint32 phase)
{
    const ptrdiff_t rs = sRowStep;
    for (int32 row = 0; row < rows; row++)
    {
        const real32* s = sPtr + (ptrdiff_t)row * rs;
        real32* d = dPtr + (ptrdiff_t)row * dRowStep;
        for (uint32 k = FirstGreen((uint32)phase, row); k < cols; k += 2)
        {
            const real32* c = s + k;
            real32 out = weights[0] * c[0];
            for (int32 t = 1; t <= radius; t++)
            {
                const ptrdiff_t off = (ptrdiff_t)t * rs + t;
                out = out + (c[-off] + c[off]) * weights[t];
            }
            d[k] = out;
        }
    }
}

void RefGreenSplitHighPass32(const real32* sPtr, real32* dPtr, int32 rows, uint32 cols,
                             int32 sRowStep, int32 dRowStep, int32 radius, const real32* weights,
                             uint32 phase)
{
    const ptrdiff_t rs = sRowStep;
    for (int32 row = 0; row < rows; row++)
    {
        const real32* s = sPtr + (ptrdiff_t)row * rs;
        real32* d = dPtr + (ptrdiff_t)row * dRowStep;
        for (uint32 k = FirstGreen((uint32)phase, row); k < cols; k += 2)
        {
            const real32* c = s + k;
            real32 f = weights[0] * c[0];
            for (int32 t = 1; t <= radius; t++)
            {
                const ptrdiff_t off = (ptrdiff_t)t * rs - t;
                f = f + (c[-off] + c[off]) * weights[t];
            }
            d[k] = d[k] - f;
        }
    }
}

void RefGreenSplitCorrect32(const real32* sPtr, const real32* diffPtr, real32* dPtr, int32 rows,
                            uint32 cols, int32 sRowStep, real32 evenLower, real32 evenUpper,
                            real32 oddLower, real32 oddUpper, int32 diffRowStep, int32 dRowStep,
                            int32 phase, int32 rowKind)
{
    for (int32 row = 0; row < rows; row++)
    {
        const real32* s = sPtr + (ptrdiff_t)row * sRowStep;
        const real32* r = diffPtr + (ptrdiff_t)row * diffRowStep;
        real32* d = dPtr + (ptrdiff_t)row * dRowStep;
        const bool evenRow = (((uint32)rowKind ^ (uint32)row) & 1) != 0;
        const real32 a = evenRow ? -0.5f : 0.5f;
        const real32 lower = evenRow ? evenLower : oddLower;
        const real32 upper = evenRow ? evenUpper : oddUpper;
        for (uint32 k = FirstGreen((uint32)phase, row); k < cols; k += 2)
        {
            const real32 D = s[k];
            real32 c = ((D * (-0.5f)) + r[k] * a) + Diagonal4(s + k, sRowStep) * 0.125f;
            c = (c < upper) ? c : upper;
            c = (c > lower) ? c : lower;
            d[k] = Clamp01(c + D);
        }
    }
}
