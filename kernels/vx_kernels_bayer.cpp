// Portable kernels of the six-pass float Bayer demosaic.

#include "kernels/vx_kernels_bayer.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Minimum first, so a NaN estimate ends as 1 rather than slipping through.
inline real32 Clamp01(real32 v)
{
    v = (v < 1.0f) ? v : 1.0f;
    return (v > 0.0f) ? v : 0.0f;
}

inline real32 Min(real32 a, real32 b) { return (b < a) ? b : a; }
inline real32 Max(real32 a, real32 b) { return (a < b) ? b : a; }

// Quadratic fit of atan(r) in degrees over [0, 1]: P - Q = 45.
constexpr real32 kAngleP = 15982963.0f / 262144.0f;
constexpr real32 kAngleQ = 4186483.0f / 262144.0f;

// 0 when h is far smaller than v (the row direction is smooth), 90 when v is
// far smaller than h.
inline real32 DirectionAngle(real32 h, real32 v)
{
    if (h == 0.0f && v == 0.0f)
        return 0.0f;
    if (v > h)
    {
        const real32 r = h / v;
        return (r * (-kAngleQ) + kAngleP) * r;
    }
    const real32 r = v / h;
    return (r * kAngleQ + (-kAngleP)) * r + 90.0f;
}

// Keeps 1/65535 of headroom in every gradient so flat neighbourhoods still
// give finite, equal weights.
constexpr real32 kRefineEpsilon = (real32)(1.0 / 65535.0);

inline void CopyRow(const real32* src, real32* dst, uint32 count)
{
    std::memmove(dst, src, (size_t)count * sizeof(real32));
}

} // namespace

void RefBayerGradients32(const real32* sPtr, int32 sRowStep, real32* dRPtr, real32* dHPtr,
                         real32* dDPtr, real32* dVPtr, real32* lapHPtr, real32* lapVPtr,
                         int32 count, int32 phase)
{
    const ptrdiff_t rs = sRowStep;
    for (int32 k = 0; k < count; k++)
    {
        const real32* s = sPtr + k;
        const real32 c = s[0];
        if (((phase + k) & 1) != 0)
        {
            const real32 right = std::fabs(c - s[2]);
            const real32 down = std::fabs(c - s[2 * rs]);
            dRPtr[k] = right;
            dHPtr[k] = std::fabs(c - s[-2]) + right;
            dDPtr[k] = down;
            dVPtr[k] = std::fabs(c - s[-2 * rs]) + down;
        }
        const real32 m = c * (-2.0f);
        lapHPtr[k] = std::fabs((s[-1] + m) + s[1]);
        lapVPtr[k] = std::fabs((m + s[-rs]) + s[rs]);
    }
}

namespace {

inline real32 Spread5(real32 v0, real32 v1, real32 v2, real32 v3, real32 v4)
{
    const real32 m = 0.2f * ((((v0 + v1) + v2) + v3) + v4);
    const real32 e0 = v0 - m;
    const real32 e1 = v1 - m;
    const real32 e2 = v2 - m;
    const real32 e3 = v3 - m;
    const real32 e4 = v4 - m;
    return std::sqrt(((((e0 * e0) + e1 * e1) + e2 * e2) + e3 * e3) + e4 * e4);
}

} // namespace

void RefBayerActivity32(const real32* lapHPtr, const real32* lapVPtr, int32 bRowStep,
                        real32* spreadHPtr, real32* spreadVPtr, uint32 count)
{
    const ptrdiff_t rs = bRowStep;
    for (uint32 k = 0; k < count; k++)
    {
        const real32* h = lapHPtr + k;
        spreadHPtr[k] = Spread5(h[-2], h[-1], h[0], h[1], h[2]);
        const real32* v = lapVPtr + k;
        spreadVPtr[k] = Spread5(v[-2 * rs], v[-rs], v[0], v[rs], v[2 * rs]);
    }
}

void RefBayerInterpolateGreen32(const real32* sPtr, const real32* dRPtr, const real32* dHPtr,
                                const real32* dDPtr, const real32* dVPtr,
                                const real32* spreadHPtr, const real32* spreadVPtr, real32 a,
                                real32 b, real32 c, real32 d, int32 sRowStep, int32 bRowStep,
                                real32* greenPtr, real32* ambiguityPtr, int32 rows, uint32 cols,
                                int32 phase)
{
    if (rows <= 0 || cols == 0)
        return;

    // Per-call set-up, shared by every site.
    const real32 upperAngle = 90.0f - a;
    const bool linearBlend = d >= 0.5f;
    const bool hardBlend = d == 0.0f;
    const real32 invD = 1.0f / d;
    const real32 oneMinusD = 1.0f - d;

    const ptrdiff_t ss = sRowStep;
    const ptrdiff_t bs = bRowStep;

    for (int32 row = 0; row < rows; row++)
    {
        const ptrdiff_t sOff = (ptrdiff_t)row * ss;
        const ptrdiff_t bOff = (ptrdiff_t)row * bs;
        const real32* S = sPtr + sOff;
        real32* green = greenPtr + bOff;
        real32* ambiguity = ambiguityPtr + bOff;

        CopyRow(S, green, cols);

        for (uint32 k = (uint32)(phase + row) & 1; k < cols; k += 2)
        {
            const real32* s = S + k;
            const real32* dR = dRPtr + bOff + k;
            const real32* dH = dHPtr + bOff + k;
            const real32* dD = dDPtr + bOff + k;
            const real32* dV = dVPtr + bOff + k;
            const real32* spH = spreadHPtr + bOff + k;
            const real32* spV = spreadVPtr + bOff + k;

            // Activity sums across the direction each spread measures.
            const real32 V = (((spV[-2] + spV[-1]) + spV[0]) + spV[1]) + spV[2];
            const real32 H = (((spH[-2 * bs] + spH[-bs]) + spH[0]) + spH[bs]) + spH[2 * bs];

            // Same-colour gradients of the 7x7 window, each pair once.
            const real32 GH = ((((((((dH[-2 * bs - 1] + dH[-3 * bs]) + dH[-bs]) + dH[-1]) +
                                   dH[bs]) +
                                  dH[2 * bs - 1]) +
                                 dH[3 * bs]) +
                                dR[-2 * bs + 1]) +
                               dR[1]) +
                              dR[2 * bs + 1];
            const real32 GV = ((((((((dV[-bs - 2] + dV[-bs]) + dV[-bs + 2]) + dV[-3]) + dV[-1]) +
                                   dV[1]) +
                                  dV[3]) +
                                 dD[bs - 2]) +
                                dD[bs]) +
                               dD[bs + 2];

            const real32 theta1 = DirectionAngle(H, V);
            const real32 theta2 = DirectionAngle(GH, GV);

            const real32 C = s[0];
            const real32 twoC = C + C;
            const real32 gh =
                Clamp01(((twoC - (s[-2] + s[2])) * 0.25f + (s[1] + s[-1])) * 0.5f);
            const real32 gv =
                Clamp01(((twoC - (s[-2 * ss] + s[2 * ss])) * 0.25f + (s[ss] + s[-ss])) * 0.5f);

            ambiguity[k] = 0.0f;
            if (theta2 < a)
            {
                green[k] = gh;
                continue;
            }
            if (theta2 > upperAngle)
            {
                green[k] = gv;
                continue;
            }
            if (theta1 < a)
            {
                green[k] = gh;
                continue;
            }
            if (theta1 > upperAngle)
            {
                green[k] = gv;
                continue;
            }

            const real32 w = Clamp01((((theta2 + theta1) * 0.5f) - a) * b);
            real32 t;
            if (linearBlend)
                t = w;
            else if (hardBlend)
                t = 0.5f;
            else if (w <= d)
                t = (w * 0.5f) * invD;
            else if (w < oneMinusD)
                t = 0.5f;
            else
                t = ((w * 0.5f) + (-0.5f)) * invD + 1.0f;

            green[k] = gh + (gv - gh) * t;
            const real32 dist = std::fabs((t + t) + (-1.0f));
            ambiguity[k] = Clamp01(2.0f - (dist + dist)) * c;
        }
    }
}

void RefBayerInterpolateColors32(const real32* sPtr, const real32* gPtr, int32 sRowStep,
                                 int32 bRowStep, real32* ownPtr, real32* otherPtr, int32 count,
                                 int32 phase)
{
    const ptrdiff_t ss = sRowStep;
    const ptrdiff_t bs = bRowStep;
    for (int32 k = 0; k < count; k++)
    {
        const real32* s = sPtr + k;
        const real32* g = gPtr + k;
        real32 own;
        real32 delta;
        if (((phase + k) & 1) != 0)
        {
            own = Clamp01(((s[-1] + s[1]) - (g[-1] + g[1])) * 0.5f + g[0]);
            delta = ((s[-ss] + s[ss]) - (g[-bs] + g[bs])) * 0.5f;
        }
        else
        {
            own = s[0];
            delta = (((s[ss + 1] + s[ss - 1]) + (s[-ss + 1] + s[-ss - 1])) -
                     ((g[bs + 1] + g[bs - 1]) + (g[-bs + 1] + g[-bs - 1]))) *
                    0.25f;
        }
        ownPtr[k] = own;
        otherPtr[k] = Clamp01(delta + g[0]);
    }
}

namespace {

// Gradient-weighted mean of (P(n) - Q(n)) over the neighbours right, down,
// left and up. `across` are the centre's two gradients of the weighting plane
// (horizontal, vertical), `e` the four same-colour gradients of Q.
inline real32 WeightedDifference(const real32* p, const real32* q, ptrdiff_t rs, const real32 e[4])
{
    const real32 acrossH = std::fabs(p[-1] - p[1]) + kRefineEpsilon;
    const real32 acrossV = std::fabs(p[-rs] - p[rs]) + kRefineEpsilon;
    const real32 w0 = 1.0f / (acrossH + e[0]);
    const real32 w1 = 1.0f / (acrossV + e[1]);
    const real32 w2 = 1.0f / (acrossH + e[2]);
    const real32 w3 = 1.0f / (acrossV + e[3]);
    const real32 sum = (((w0 * (p[1] - q[1])) + w1 * (p[rs] - q[rs])) + w2 * (p[-1] - q[-1])) +
                       w3 * (p[-rs] - q[-rs]);
    return sum / (((w0 + w1) + w2) + w3);
}

// The refined value of P at the centre: Q plus the mean difference, kept
// within `upper` above and `lower` below P, then blended in by `weight`.
inline real32 Refine(real32 p, real32 q, real32 mean, real32 weight, real32 lower, real32 upper)
{
    const real32 v = Max(Min(p + upper, q + mean), p - lower);
    return Clamp01((v - p) * weight + p);
}

inline void SameColourGradients(const real32* q, ptrdiff_t rs, real32 e[4])
{
    e[0] = std::fabs(q[0] - q[2]);
    e[1] = std::fabs(q[0] - q[2 * rs]);
    e[2] = std::fabs(q[-2] - q[0]);
    e[3] = std::fabs(q[0] - q[-2 * rs]);
}

} // namespace

void RefBayerRefineNonGreen32(const real32* xPtr, const real32* gPtr, const real32* yPtr,
                              const real32* wPtr, int32 bRowStep, real32* xOutPtr,
                              real32* gOutPtr, real32* yOutPtr, uint32 count, int32 phase,
                              real32 lower, real32 upper)
{
    if (count == 0)
        return;
    CopyRow(xPtr, xOutPtr, count);
    CopyRow(gPtr, gOutPtr, count);
    CopyRow(yPtr, yOutPtr, count);

    const ptrdiff_t rs = bRowStep;
    for (uint32 k = (uint32)phase & 1; k < count; k += 2)
    {
        const real32 w = wPtr[k];
        if (!(w > 0.0f || w < 0.0f)) // zero or NaN: the direction was certain
            continue;
        const real32* x = xPtr + k;
        const real32* g = gPtr + k;
        const real32* y = yPtr + k;
        real32 e[4];
        SameColourGradients(x, rs, e);
        const real32 mG = WeightedDifference(g, x, rs, e);
        const real32 mY = WeightedDifference(y, x, rs, e);
        gOutPtr[k] = Refine(g[0], x[0], mG, w, lower, upper);
        yOutPtr[k] = Refine(y[0], x[0], mY, w, lower, upper);
    }
}

void RefBayerRefineGreenSites32(const real32* aPtr, const real32* gPtr, const real32* bPtr,
                                const real32* wPtr, real32* dAPtr, real32* dGPtr, real32* dBPtr,
                                int32 bRowStep, int32 count, int32 phase, real32 lower,
                                real32 upper)
{
    if (count <= 0)
        return;
    CopyRow(aPtr, dAPtr, (uint32)count);
    CopyRow(gPtr, dGPtr, (uint32)count);
    CopyRow(bPtr, dBPtr, (uint32)count);

    const ptrdiff_t rs = bRowStep;
    for (int32 k = (phase + 1) & 1; k < count; k += 2)
    {
        const real32* w = wPtr + k;
        const real32 wMean = (((w[-1] + w[-rs]) + w[1]) + w[rs]) * 0.25f;
        if (wMean == 0.0f)
            continue;
        const real32* a = aPtr + k;
        const real32* g = gPtr + k;
        const real32* b = bPtr + k;
        real32 e[4];
        SameColourGradients(g, rs, e);
        const real32 mA = WeightedDifference(a, g, rs, e);
        const real32 mB = WeightedDifference(b, g, rs, e);
        dAPtr[k] = Refine(a[0], g[0], mA, wMean, lower, upper);
        dBPtr[k] = Refine(b[0], g[0], mB, wMean, lower, upper);
    }
}
