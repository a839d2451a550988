// Portable float kernels of the local tone mapper.

#include "kernels/vx_kernels_tone_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

inline real32 Clamp(real32 x, real32 lo, real32 hi)
{
    return std::min(std::max(x, lo), hi);
}

inline real32 Pow8(real32 x)
{
    const real32 x2 = x * x;
    const real32 x4 = x2 * x2;
    return x4 * x4;
}

// Quadratic 2^y, exact at whole y.
inline real32 FastPow2(real32 y)
{
    const real32 nf = std::floor(y);
    const real32 t = y - nf;
    return std::ldexp((0.33977f * t + 0.66023004f) * t + 1.0f, (int)nf);
}

struct Curves
{
    real32 knee, aLowSlope, aLowOffset, aHighSlope, aHighOffset, cLowSlope, cLowOffset,
        cHighSlope, cHighOffset;
};

inline real32 LogLuminance(real32 Y, real32 eps)
{
    return std::log2(std::max(std::min(Y, 0x1p120f), 0.0f) + eps);
}

inline void CurveAt(const Curves& c, real32 L, real32& cL, real32& alpha)
{
    if (L <= c.knee)
    {
        cL = L * c.cLowSlope + c.cLowOffset;
        alpha = L * c.aLowSlope + c.aLowOffset;
    }
    else
    {
        cL = L * c.cHighSlope + c.cHighOffset;
        alpha = L * c.aHighSlope + c.aHighOffset;
    }
    alpha = Clamp(alpha, 0.0f, 1.0f);
}

// Fades a positive change out towards white (L = 0) and a negative one
// towards the black floor.
inline real32 SoftLimit(real32 delta, real32 L, real32 logFloor)
{
    const real32 D = 2.0f * delta;
    if (delta > 0.0f && L > -D)
    {
        const real32 k = Clamp((D + L) / D, 0.0f, 1.0f);
        delta = delta - k * k * delta;
    }
    else if (delta < 0.0f && L < logFloor - D)
    {
        const real32 k = Clamp((L - (logFloor - D)) / D, 0.0f, 1.0f);
        delta = delta - k * k * delta;
    }
    return delta;
}

inline real32 NewLuminance(real32 L, real32 delta, real32 eps)
{
    return std::max(std::exp2(Clamp(L + delta, -120.0f, 120.0f)) - eps, 0.0f);
}

} // namespace

real32 ToneMapLuminance(real32 r, real32 g, real32 b)
{
    return (0.59f * g + 0.3f * r) + 0.11000001f * b;
}

real32 ToneMapStopMapping(real32 x)
{
    if (!(x == x))
        return 0.0f; // a NaN plane value leaves its amount unchanged
    x = Clamp(x, -16.0f, 16.0f);
    if (x < 0.0f)
        return FastPow2(x) - 1.0f;
    if (x > 0.0f)
        return 1.0f - FastPow2(-x);
    return 0.0f;
}

void vx_kernel_tone_map_upsample_32(const real32* guide, const real32* lowGuide,
                                    const real32* lowValue, real32* dst, uint32 rows,
                                    uint32 cols, real32 rowScale, real32 rowOffset,
                                    real32 colScale, real32 colOffset, real32 rowMin,
                                    real32 rowMax, real32 colMin, real32 colMax,
                                    int32 guideRowStep, int32 lowGuideRowStep,
                                    int32 lowValueRowStep, int32 dstRowStep,
                                    const real32* weights, int32 weightRowStride,
                                    int32 weightColStride, int32 phases, real32 minWeight,
                                    int32 top, int32 left)
{
    for (uint32 i = 0; i < rows; i++)
    {
        real32 y = (real32)(top + (int32)i) * rowScale + rowOffset;
        y = std::max(std::min(y, rowMax), rowMin);
        const real32 fy = std::floor(y);
        const int32 iy = (int32)fy;
        const int32 py = (int32)((y - fy) * (real32)phases);
        for (uint32 j = 0; j < cols; j++)
        {
            real32 x = (real32)(left + (int32)j) * colScale + colOffset;
            x = std::max(std::min(x, colMax), colMin);
            const real32 fx = std::floor(x);
            const int32 ix = (int32)fx;
            const int32 px = (int32)((x - fx) * (real32)phases);
            const real32* w = weights + (ptrdiff_t)py * weightRowStride +
                              (ptrdiff_t)px * weightColStride;
            const real32 c = guide[(ptrdiff_t)i * guideRowStep + j];
            real32 sum = 0.0f, wsum = 0.0f;
            for (int32 ty = 0; ty < 4; ty++)
            {
                const ptrdiff_t ry = (ptrdiff_t)(iy - 1 + ty);
                const real32* g = lowGuide + ry * lowGuideRowStep + (ix - 1);
                const real32* v = lowValue + ry * lowValueRowStep + (ix - 1);
                for (int32 tx = 0; tx < 4; tx++)
                {
                    const real32 d = g[tx] - c;
                    real32 r = std::max(1.0f - 0.05f * (d * d), 0.0f);
                    r = r * r;
                    r = r * r;
                    r = std::max(r, minWeight);
                    const real32 weight = r * w[ty * 4 + tx];
                    sum += weight * v[tx];
                    wsum += weight;
                }
            }
            dst[(ptrdiff_t)i * dstRowStep + j] = sum / wsum;
        }
    }
}

void vx_kernel_tone_map_32(real32* R, real32* G, real32* B, uint32 rgbRowStep,
                           const real32* base, uint32 baseRowStep, real32 /*unused0*/,
                           real32 eps, real32 logFloor, uint32 rows, uint32 cols,
                           const real32* /*unused1*/, const real32* /*unused2*/,
                           const real32* /*unused3*/, real32 /*unused4*/, real32 kLow,
                           real32 kHigh, real32 detail, real32 knee, real32 m, real32 aLowSlope,
                           real32 aLowOffset, real32 aHighSlope, real32 aHighOffset,
                           real32 cLowSlope, real32 cLowOffset, real32 cHighSlope,
                           real32 cHighOffset, real32 e0, real32 e1, real32 posGain,
                           real32 negGain, real32 highSoft, real32 yFloor)
{
    const Curves cv{knee,      aLowSlope,  aLowOffset, aHighSlope, aHighOffset,
                    cLowSlope, cLowOffset, cHighSlope, cHighOffset};
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rgbRowStep;
        const real32* s0 = base + (ptrdiff_t)row * baseRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            const real32 r = R[o + col], g = G[o + col], b = B[o + col];
            const real32 Y = ToneMapLuminance(r, g, b);
            const real32 L = LogLuminance(Y, eps);
            real32 cL, alpha;
            CurveAt(cv, L, cL, alpha);
            const real32 s = s0[col];
            const real32 e = (L + s - cL) * detail;
            const real32 a8 = Pow8(alpha);
            const real32 ia8 = Pow8(1.0f - alpha);
            const real32 lowFade = kLow > 0.0f ? 1.0f - 0.5f * ia8 : 1.0f;
            const real32 highFade =
                (kHigh < 0.0f && highSoft > 0.0f) ? 1.0f - 0.5f * highSoft * a8 : 1.0f;
            real32 delta =
                (std::min(e, 0.0f) * (1.0f - a8) +
                 (std::min(s, 0.0f) * negGain + alpha * m * e1) * highFade) +
                (std::max(e, 0.0f) * (1.0f - ia8) +
                 (std::max(s, 0.0f) * posGain + (1.0f - alpha) * m * e0) * lowFade);
            delta = SoftLimit(delta, L, logFloor);
            const real32 gain = NewLuminance(L, delta, eps) / std::max(Y, yFloor);
            R[o + col] = std::max(r * gain, 0.0f);
            G[o + col] = std::max(g * gain, 0.0f);
            B[o + col] = std::max(b * gain, 0.0f);
        }
    }
}

void vx_kernel_tone_map_local_32(real32* R, real32* G, real32* B, uint32 rgbRowStep,
                                 const real32* base, uint32 baseRowStep, real32 /*unused0*/,
                                 real32 eps, real32 logFloor, const real32* planeA,
                                 uint32 planeAStep, const real32* planeB, uint32 planeBStep,
                                 const real32* planeC, uint32 planeCStep, uint32 rows,
                                 uint32 cols, const real32* /*unused1*/,
                                 const real32* /*unused2*/, const real32* /*unused3*/,
                                 real32 /*unused4*/, real32 amountA, real32 amountB,
                                 real32 amountC, real32 knee, real32 spread, real32 aLowSlope,
                                 real32 aLowOffset, real32 aHighSlope, real32 aHighOffset,
                                 real32 cLowSlope, real32 cLowOffset, real32 cHighSlope,
                                 real32 cHighOffset, real32 detailSlope, real32 detailOffset,
                                 real32 highSoft, bool monochrome, real32 floor)
{
    const Curves cv{knee,      aLowSlope,  aLowOffset, aHighSlope, aHighOffset,
                    cLowSlope, cLowOffset, cHighSlope, cHighOffset};
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rgbRowStep;
        const real32* s0 = base + (ptrdiff_t)row * baseRowStep;
        const real32* pa = planeA ? planeA + (ptrdiff_t)row * planeAStep : nullptr;
        const real32* pb = planeB ? planeB + (ptrdiff_t)row * planeBStep : nullptr;
        const real32* pc = planeC ? planeC + (ptrdiff_t)row * planeCStep : nullptr;
        for (uint32 col = 0; col < cols; col++)
        {
            const real32 A = amountA + 2.0f * ToneMapStopMapping(pa ? pa[col] : 0.0f);
            const real32 Bm = amountB + 2.0f * ToneMapStopMapping(pb ? pb[col] : 0.0f);
            const real32 C =
                std::max(amountC + 2.0f * ToneMapStopMapping(pc ? pc[col] : 0.0f), 0.0f);

            const real32 r = R[o + col], g = G[o + col], b = B[o + col];
            const real32 Y = ToneMapLuminance(r, g, b);
            const real32 L = LogLuminance(Y, eps);
            real32 cL, alpha;
            CurveAt(cv, L, cL, alpha);
            const real32 s = s0[col];

            const real32 k1 = Clamp(0.5f * detailSlope * (A - Bm) + detailOffset, 1.0f, 2.0f);
            const real32 e = k1 * C * (L + s - cL);
            const real32 aA = std::fabs(A), aB = std::fabs(Bm);
            const real32 sigma = (Bm + A) * spread / std::max(std::max(aB, aA), floor);
            const real32 a8 = Pow8(alpha);
            const real32 ia8 = Pow8(1.0f - alpha);
            const real32 lowFade = A > 0.0f ? 1.0f - 0.5f * ia8 : 1.0f;
            const real32 highFade =
                (Bm < 0.0f && highSoft > 0.0f) ? 1.0f - 0.5f * highSoft * a8 : 1.0f;
            real32 delta =
                (std::min(e, 0.0f) * (1.0f - a8) +
                 (Clamp(-Bm, -1.0f, 1.0f) * std::min(s, 0.0f) + sigma * alpha * aB) * highFade) +
                (std::max(e, 0.0f) * (1.0f - ia8) +
                 (Clamp(A, -1.0f, 1.0f) * std::max(s, 0.0f) + sigma * (1.0f - alpha) * aA) *
                     lowFade);
            delta = SoftLimit(delta, L, logFloor);
            const real32 Yn = NewLuminance(L, delta, eps);
            if (monochrome)
            {
                const real32 v = Clamp(Yn, 0.0f, 1.0f);
                R[o + col] = G[o + col] = B[o + col] = v;
                continue;
            }
            const real32 gain = Yn / std::max(Y, floor);
            R[o + col] = std::max(r * gain, 0.0f);
            G[o + col] = std::max(g * gain, 0.0f);
            B[o + col] = std::max(b * gain, 0.0f);
        }
    }
}
