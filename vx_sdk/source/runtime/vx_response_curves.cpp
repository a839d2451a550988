#include "vx_sdk/source/runtime/vx_response_curves.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "dng/dng_orientation.h"

real64 SignedSquareBlendSteps(real64 x, real64 k)
{
    while (k > 0.0)
    {
        const real64 s = std::min(k, 0.5);
        x = x * (std::fabs(x) * s + (1.0 - s));
        k -= s;
    }
    return x;
}

namespace {

real64 SignedSquareStepInverse(real64 y, real64 s)
{
    if (y < 0.0)
        return -SignedSquareStepInverse(-y, s);
    if (s < 1e-6)
        return y;
    const real64 r = 1.0 - s;
    return (std::sqrt(r * r + 4.0 * s * y) - r) / (2.0 * s);
}

} // namespace

real64 SignedSquareBlendStepsInverse(real64 x, real64 k)
{
    // The forward function spends its remainder step last, so the inverse
    // undoes that one first and the half steps after it.
    uint32 halfSteps = 0;
    while (k > 0.5)
    {
        k -= 0.5;
        ++halfSteps;
    }
    x = SignedSquareStepInverse(x, k);
    for (; halfSteps > 0; --halfSteps)
        x = SignedSquareStepInverse(x, 0.5);
    return x;
}

real64 QuadraticThrough3(real64 t, real64 yMinus, real64 y0, real64 yPlus)
{
    return t * (((yMinus + yPlus) / 2.0 - y0) * t + (yPlus - yMinus) / 2.0) + y0;
}

real64 QuadraticThrough3Inverse(real64 y, real64 yMinus, real64 y0, real64 yPlus)
{
    if (yMinus > yPlus)
        return -QuadraticThrough3Inverse(y, yPlus, y0, yMinus);
    const real64 e = yMinus + yPlus - 2.0 * y0;
    if (std::fabs(e) < 1e-6)
        return (y - y0) / (yPlus - y0);
    const real64 h = (yPlus - yMinus) / 2.0;
    return (std::sqrt(h * h - 2.0 * e * (y0 - y)) - h) / e;
}

void SplitChannelGain(real32 p1, real32 p2, real32 p3, real32 v, real32 w, real32& g, real32& o)
{
    const real32 t = p2 - p1 * p3;
    g = v;
    o = (v * t + w - t) / p3;
}

real32 HueDifference6(real32 a, real32 b)
{
    const real32 d = a - b;
    if (d < -3.0f)
        return d + 6.0f;
    if (d >= 3.0f)
        return d - 6.0f;
    return d;
}

namespace {

real64 BrushProfile(real64 r, real64 E)
{
    const real64 r2 = r * r;
    const real64 inner = E * r2 * r2 + 1.0 - E;
    const real64 inner2 = inner * inner;
    const real64 q = 1.0 - r2 * inner2 * inner2;
    const real64 q2 = q * q;
    const real64 q6 = q2 * q2 * q2;
    return q2 * (E + (1.0 - E) * q * ((1.0 - q) / 2.0 + q6));
}

real64 BrushRadiusAtLevel(real64 level, real64 E)
{
    real64 inner = 0.0, pInner = 1.0;
    real64 outer = 1.0, pOuter = 0.0;
    for (int i = 0; i < 15; ++i)
    {
        const real64 m = (inner + outer) / 2.0;
        const real64 p = BrushProfile(m, E);
        if (p >= level)
        {
            inner = m;
            pInner = p;
        }
        else
        {
            outer = m;
            pOuter = p;
        }
    }
    return outer + (level - pOuter) * (inner - outer) / (pInner - pOuter);
}

std::map<real64, std::pair<real64, real64>>& BrushCache()
{
    static std::map<real64, std::pair<real64, real64>> cache;
    return cache;
}

} // namespace

void BrushFalloffRadii(real64 feather, real64& exponent, real64& r75, real64& r30)
{
    real64 n = 1.0 - feather;
    for (int i = 0; i < 3; ++i)
        n = n * (n + 1.0) / 2.0;
    exponent = n;

    auto& cache = BrushCache();
    auto found = cache.find(feather);
    if (found != cache.end())
    {
        r75 = found->second.first;
        r30 = found->second.second;
        return;
    }
    auto& entry = cache[feather];
    entry.first = BrushRadiusAtLevel(0.75, n);
    entry.second = BrushRadiusAtLevel(0.3, n);
    r75 = entry.first;
    r30 = entry.second;
}

void BrushRadiusScale(real64 radius, real64 feather, real64& scale, real64& exponent)
{
    real64 r75 = 0.0, r30 = 0.0;
    BrushFalloffRadii(feather, exponent, r75, r30);
    scale = radius / r30;
}

void EllipseFeatherExponents(real32 feather, real32& exponent, real32& power)
{
    exponent = (real32)std::exp2(7.0 - 6.5 * std::sqrt((real64)feather));
    power = 2.0f;
}

void MaskFeatherExponents(real32 feather, real32& exponent, real32& power)
{
    exponent = (real32)std::exp2(7.0 - 10.0 * std::sqrt((real64)feather));
    power = 2.0f - feather;
}

real64 AmountCurve(real64 a, real64 t)
{
    if (t <= 0.0)
        return 0.0;
    if (t <= 1.0)
        return a * t;
    const real64 m = std::fabs(a);
    const real64 r = m * t / ((t - 1.0) * m + 1.0);
    return a < 0.0 ? -r : r;
}

real64 SaturatingAdd(real64 b, real64 x)
{
    if (x < 0.0)
        return -SaturatingAdd(-b, -x);
    if (b >= 1.0)
        return b;
    if (b <= 0.0)
        return b + x;
    return b + x * (1.0 - b) / (b * x + 1.0 - b);
}

namespace {

// Position of v in R: -1 at lo, 0 at mid, 1 at hi, with the neutral value
// mapped to 0 by a rational curve when it is not centred.
real64 PositionInRange(const vx_setting_range& R, real64 v)
{
    const real64 span = R.hi - R.lo;
    const real64 f = (v - R.lo) / span;
    if (R.mid == R.lo)
    {
        if (v <= R.lo)
            return 0.0;
        if (v >= R.hi)
            return 1.0;
        return f;
    }
    if (R.mid == R.hi)
    {
        if (v <= R.lo)
            return -1.0;
        if (v >= R.hi)
            return 0.0;
        return f - 1.0;
    }
    if (v <= R.lo)
        return -1.0;
    if (v >= R.hi)
        return 1.0;
    const real64 c = (R.mid - R.lo) / span;
    const real64 k = (1.0 - c) / c;
    return 2.0 * f * k / ((k - 1.0) * f + 1.0) - 1.0;
}

real64 ValueAtPosition(const vx_setting_range& R, real64 p)
{
    const real64 span = R.hi - R.lo;
    if (R.mid == R.lo)
    {
        if (p <= 0.0)
            return R.lo;
        if (p >= 1.0)
            return R.hi;
        return R.lo + span * p;
    }
    if (R.mid == R.hi)
    {
        if (p <= -1.0)
            return R.lo;
        if (p >= 0.0)
            return R.hi;
        return R.lo + span * (p + 1.0);
    }
    if (p <= -1.0)
        return R.lo;
    if (p >= 1.0)
        return R.hi;
    const real64 c = (R.mid - R.lo) / span;
    const real64 u = (p + 1.0) / 2.0;
    const real64 j = c / (1.0 - c);
    return R.lo + span * j * u / ((j - 1.0) * u + 1.0);
}

} // namespace

real64 ScaleSettingByAmount(const vx_setting_range& R, real64 v, real64 t)
{
    if (v == R.mid)
        return v;
    const real64 p = AmountCurve(PositionInRange(R, v), t);
    return std::clamp(ValueAtPosition(R, p), R.lo, R.hi);
}

real64 ShiftSettingByControl(const vx_setting_range& R, const vx_setting_range& C, real64 v,
                             real64 c, real64 t)
{
    if (c == C.mid)
        return v;
    const real64 p = PositionInRange(R, v);
    const real64 u = PositionInRange(C, c);
    const real64 shifted = SaturatingAdd(p, AmountCurve(u, t));
    return std::clamp(ValueAtPosition(R, shifted), R.lo, R.hi);
}

void SetupCheckerboard(vx_checkerboard_params& params, const dng_orientation& orientation,
                       uint32 v, uint32 h, real64 displayScale)
{
    params.fSecond = 6;
    params.fLevel = 3;
    params.fOffsetV = 0;
    params.fOffsetH = 0;

    const int32 square = 1 << params.fLevel;
    const bool transposed = orientation.TransposesAxes();
    if (orientation.MirrorsHorizontally())
        params.fOffsetH = (int32)(transposed ? v : h) + square;
    if (orientation.MirrorsVertically())
        params.fOffsetV = (int32)(transposed ? h : v) + square;

    if (displayScale >= 2.0)
    {
        params.fLevel += 1;
        params.fOffsetV *= 2;
        params.fOffsetH *= 2;
    }
}
