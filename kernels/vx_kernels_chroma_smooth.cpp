// Portable guided chroma smoothing.

#include "kernels/vx_kernels_chroma_smooth.h"

#include <algorithm>
#include <cstddef>

namespace {

// (t²·s5 + 1)³ with s5 = 0.2·scale formed once by the caller.
inline real32 Bump(real32 t, real32 s5)
{
    const real32 x = (t * t) * s5 + 1.0f;
    return (x * x) * x;
}

void Smooth(const real32* guide, const real32* planeA, const real32* planeB, real32* outA,
            real32* outB, uint32 rows, real32 guideScale, real32 scaleA, real32 scaleB,
            real32 spatialScale, uint32 cols, int32 inStep, int32 outStep, int32 radius,
            ptrdiff_t tapStep)
{
    const real32 g5 = 0.2f * guideScale;
    const real32 a5 = 0.2f * scaleA;
    const real32 b5 = 0.2f * scaleB;
    const real32 sp5 = 0.2f * spatialScale;

    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t in = (ptrdiff_t)row * inStep;
        const ptrdiff_t out = (ptrdiff_t)row * outStep;
        for (uint32 col = 0; col < cols; col++)
        {
            const ptrdiff_t c = in + col;
            const real32 g0 = guide[c];
            const real32 a0 = planeA[c];
            const real32 b0 = planeB[c];
            if (radius <= 0)
            {
                outA[out + col] = a0;
                outB[out + col] = b0;
                continue;
            }
            real32 SA = a0, WA = 1.0f, SB = b0, WB = 1.0f;
            for (int32 X = 1; X <= radius; X++)
            {
                const real32 x = (real32)(X * X) * sp5 + 1.0f;
                const real32 sp = (x * x) * x;
                if (!(sp > 0.0f))
                    break;
                for (int32 side = -1; side <= 1; side += 2)
                {
                    const ptrdiff_t n = c + (ptrdiff_t)side * X * tapStep;
                    const real32 gw = Bump(guide[n] - g0, g5);
                    if (!(gw > 0.0f))
                        continue;
                    const real32 w = gw * sp;
                    const real32 a = planeA[n];
                    const real32 wa = Bump(a - a0, a5);
                    if (wa > 0.0f)
                    {
                        SA += a * (wa * w);
                        WA += wa * w;
                    }
                    const real32 b = planeB[n];
                    const real32 wb = Bump(b - b0, b5);
                    if (wb > 0.0f)
                    {
                        SB += b * (wb * w);
                        WB += wb * w;
                    }
                }
            }
            outA[out + col] = SA / WA;
            outB[out + col] = SB / WB;
        }
    }
}

void SmoothClamped(const real32* guide, const real32* planeA, const real32* planeB,
                   real32* outA, real32* outB, uint32 rows, real32 guideScale, real32 scaleA,
                   real32 scaleB, real32 curvature, real32 mix, uint32 cols, int32 inStep,
                   int32 outStep, int32 radius, ptrdiff_t tapStep)
{
    // Distance factor of every k in [-radius, radius]; small radii use a
    // table built once per call, larger ones compute it per neighbour.
    constexpr int32 kTableRadius = 63;
    real32 table[2 * kTableRadius + 1];
    const bool useTable = radius <= kTableRadius;
    if (useTable)
        for (int32 k = -radius; k <= radius; k++)
        {
            const real32 q = (real32)(k * k) * curvature;
            table[k + kTableRadius] = ((1.0f - q) * mix + q) * 0.2f;
        }

    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t in = (ptrdiff_t)row * inStep;
        const ptrdiff_t out = (ptrdiff_t)row * outStep;
        for (uint32 col = 0; col < cols; col++)
        {
            const ptrdiff_t c = in + col;
            const real32 g0 = guide[c];
            const real32 a0 = planeA[c];
            const real32 b0 = planeB[c];
            real32 SA = 0.0f, SB = 0.0f, W = 0.0f;
            for (int32 k = -radius; k <= radius; k++)
            {
                real32 T;
                if (useTable)
                    T = table[k + kTableRadius];
                else
                {
                    const real32 kf = (real32)k;
                    const real32 q = (kf * kf) * curvature;
                    T = ((1.0f - q) * mix + q) * 0.2f;
                }
                const ptrdiff_t n = c + (ptrdiff_t)k * tapStep;
                const real32 g = guide[n], a = planeA[n], b = planeB[n];
                const real32 dg = g - g0, da = a - a0, db = b - b0;
                const real32 s = T * ((db * db) * scaleB + ((dg * dg) * guideScale +
                                                            (da * da) * scaleA)) + 1.0f;
                const real32 w = std::max(std::min((s * s) * s, 1.0f), 0.0f);
                SA += a * w;
                SB += b * w;
                W += w;
            }
            const real32 inv = 1.0f / W;
            outA[out + col] = SA * inv;
            outB[out + col] = SB * inv;
        }
    }
}

} // namespace

void RefChromaSmoothH32(const real32* guide, const real32* planeA, const real32* planeB,
                        real32* outA, real32* outB, uint32 rows, real32 guideScale,
                        real32 scaleA, real32 scaleB, real32 spatialScale, uint32 cols,
                        int32 inStep, int32 outStep, int32 radius)
{
    Smooth(guide, planeA, planeB, outA, outB, rows, guideScale, scaleA, scaleB, spatialScale,
           cols, inStep, outStep, radius, 1);
}

void RefChromaSmoothV32(const real32* guide, const real32* planeA, const real32* planeB,
                        real32* outA, real32* outB, uint32 rows, real32 guideScale,
                        real32 scaleA, real32 scaleB, real32 spatialScale, uint32 cols,
                        int32 inStep, int32 outStep, int32 radius)
{
    Smooth(guide, planeA, planeB, outA, outB, rows, guideScale, scaleA, scaleB, spatialScale,
           cols, inStep, outStep, radius, inStep);
}

void RefChromaSmoothClampedH32(const real32* guide, const real32* planeA, const real32* planeB,
                               real32* outA, real32* outB, uint32 rows, real32 guideScale,
                               real32 scaleA, real32 scaleB, real32 curvature, real32 mix,
                               uint32 cols, int32 inStep, int32 outStep, int32 radius)
{
    SmoothClamped(guide, planeA, planeB, outA, outB, rows, guideScale, scaleA, scaleB,
                  curvature, mix, cols, inStep, outStep, radius, 1);
}

void RefChromaSmoothClampedV32(const real32* guide, const real32* planeA, const real32* planeB,
                               real32* outA, real32* outB, uint32 rows, real32 guideScale,
                               real32 scaleA, real32 scaleB, real32 curvature, real32 mix,
                               uint32 cols, int32 inStep, int32 outStep, int32 radius)
{
    SmoothClamped(guide, planeA, planeB, outA, outB, rows, guideScale, scaleA, scaleB,
                  curvature, mix, cols, inStep, outStep, radius, inStep);
}
