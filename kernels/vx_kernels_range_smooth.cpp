// Portable range-weighted 3x3 smoothing kernels.

#include "kernels/vx_kernels_range_smooth.h"

#include <cstddef>

namespace {

// Cube of (1 - t^2): 1 at equal values, 0 from 1/scale apart on.
inline real32 RangeWeight(real32 n, real32 c, real32 scale)
{
    const real32 t = (n - c) * scale;
    const real32 u = 1.0f - t * t;
    return (u * u) * u;
}

// Weighted mean of the centre and its eight neighbours, blended by amount.
inline real32 SmoothedValue(real32 c, const real32 n[8], real32 scale, real32 amount)
{
    real32 sum = c;
    real32 weight = 1.0f;
    for (int i = 0; i < 8; i++)
    {
        const real32 w = RangeWeight(n[i], c, scale);
        if (w > 0.0f)
        {
            sum += w * n[i];
            weight += w;
        }
    }
    return ((sum / weight) - c) * amount + c;
}

// The neighbours moved onto the plane fitted through the window, in the
// order above-left, above, above-right, left, right, below-left, below,
// below-right.
inline void CorrectBySlope(real32 n[8])
{
    const real32 k = (real32)(1.0 / 6.0);
    const real32 aL = n[0], a = n[1], aR = n[2], l = n[3], r = n[4], bL = n[5], b = n[6],
                 bR = n[7];
    const real32 F = (((a + aL) + aR) - ((bL + b) + bR)) * k;
    const real32 G = (((aL + l) + bL) - ((aR + r) + bR)) * k;
    n[0] = aL - (F + G);
    n[1] = a - F;
    n[2] = (aR - F) + G;
    n[3] = l - G;
    n[4] = r + G;
    n[5] = (bL + F) - G;
    n[6] = b + F;
    n[7] = bR + (F + G);
}

inline void Window3x3(const real32* s, ptrdiff_t rs, real32 n[8])
{
    n[0] = s[-rs - 1];
    n[1] = s[-rs];
    n[2] = s[-rs + 1];
    n[3] = s[-1];
    n[4] = s[1];
    n[5] = s[rs - 1];
    n[6] = s[rs];
    n[7] = s[rs + 1];
}

} // namespace

void RefRangeSmooth32(const real32* sPtr, real32* dPtr, uint32 count, int32 rowStep, real32 scale,
                      real32 amount)
{
    for (uint32 i = 0; i < count; i++)
    {
        real32 n[8];
        Window3x3(sPtr + i, rowStep, n);
        dPtr[i] = SmoothedValue(sPtr[i], n, scale, amount);
    }
}

void RefGuidedRangeSmooth32(const real32* guidePtr, const real32* sPtrA, const real32* sPtrB,
                            real32* dPtrA, real32* dPtrB, uint32 count, int32 rowStep,
                            real32 guideScale, real32 scaleA, real32 scaleB)
{
    for (uint32 i = 0; i < count; i++)
    {
        real32 g[8], na[8], nb[8];
        Window3x3(guidePtr + i, rowStep, g);
        Window3x3(sPtrA + i, rowStep, na);
        Window3x3(sPtrB + i, rowStep, nb);
        const real32 gc = guidePtr[i];
        const real32 ac = sPtrA[i];
        const real32 bc = sPtrB[i];
        real32 sumA = ac, sumB = bc, weightA = 1.0f, weightB = 1.0f;
        for (int j = 0; j < 8; j++)
        {
            const real32 wg = RangeWeight(g[j], gc, guideScale);
            if (!(wg > 0.0f))
                continue;
            const real32 tA = (na[j] - ac) * scaleA;
            const real32 uA = 1.0f - tA * tA;
            const real32 wA = ((uA * uA) * uA) * wg;
            const real32 tB = (nb[j] - bc) * scaleB;
            const real32 uB = 1.0f - tB * tB;
            const real32 wB = ((uB * uB) * uB) * wg;
            if (wA > 0.0f)
            {
                sumA += na[j] * wA;
                weightA += wA;
            }
            if (wB > 0.0f)
            {
                sumB += nb[j] * wB;
                weightB += wB;
            }
        }
        dPtrA[i] = sumA / weightA;
        dPtrB[i] = sumB / weightB;
    }
}

void RefGradientRangeSmooth32(const real32* sPtr, real32* dPtr, uint32 count, int32 rowStep,
                              real32 scale, real32 amount)
{
    for (uint32 i = 0; i < count; i++)
    {
        real32 n[8];
        Window3x3(sPtr + i, rowStep, n);
        CorrectBySlope(n);
        dPtr[i] = SmoothedValue(sPtr[i], n, scale, amount);
    }
}

void RefMosaicGradientRangeSmooth32(const real32* sPtr, real32* dPtr, uint32 count, int32 rowStep,
                                    uint32 phase, real32 scale, real32 amount)
{
    const ptrdiff_t rs = rowStep;
    for (uint32 i = 0; i < count; i++)
    {
        const real32* s = sPtr + i;
        real32 n[8];
        if (((phase + i) & 1) == 0)
        {
            n[0] = s[-2 * rs - 2];
            n[1] = s[-2 * rs];
            n[2] = s[-2 * rs + 2];
            n[3] = s[-2];
            n[4] = s[2];
            n[5] = s[2 * rs - 2];
            n[6] = s[2 * rs];
            n[7] = s[2 * rs + 2];
        }
        else
        {
            n[0] = s[-2];
            n[1] = s[-rs - 1];
            n[2] = s[-2 * rs];
            n[3] = s[rs - 1];
            n[4] = s[-rs + 1];
            n[5] = s[2 * rs];
            n[6] = s[rs + 1];
            n[7] = s[2];
        }
        CorrectBySlope(n);
        real32 v = SmoothedValue(s[0], n, scale, amount);
        v = (v < 1.0f) ? v : 1.0f;
        dPtr[i] = (v > 0.0f) ? v : 0.0f;
    }
}
