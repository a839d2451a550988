#include "vx_sdk/source/runtime/vx_soft_circle.h"

#include <algorithm>
#include <cmath>

#include "dng/dng_utils.h"

namespace {

real64 Smoothstep(real64 x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

} // namespace

vx_soft_circle::vx_soft_circle(real64 radius, const dng_point_real64& center, real64 edgeWidth)
    : fRadius(radius),
      fCenter(center),
      fEdgeWidth(edgeWidth),
      fDiscScale(edgeWidth != 0.0 ? 1.0 / edgeWidth : 0.0),
      fDiscOffset(edgeWidth != 0.0 ? 0.5 : 0.0),
      fRingScale(edgeWidth != 0.0 ? -2.0 / edgeWidth : 0.0),
      fRingOffset(edgeWidth != 0.0 ? 2.0 : 1.0)
{
}

dng_rect vx_soft_circle::Bounds() const
{
    const real64 reach = fRadius + fEdgeWidth + 1.0;
    return dng_rect((int32)std::floor(fCenter.v - reach), (int32)std::floor(fCenter.h - reach),
                    (int32)std::ceil(fCenter.v + reach) + 1, (int32)std::ceil(fCenter.h + reach) + 1);
}

real64 vx_soft_circle::DiscCoverage(const dng_point_real64& p) const
{
    const real64 d = std::hypot(p.v - fCenter.v, p.h - fCenter.h);
    return Smoothstep((fRadius - d) * fDiscScale + fDiscOffset);
}

real64 vx_soft_circle::RingCoverage(const dng_point_real64& p) const
{
    const real64 d = std::hypot(p.v - fCenter.v, p.h - fCenter.h);
    return Smoothstep(std::fabs(fRadius - d) * fRingScale + fRingOffset);
}

vx_approximate_duration RoundApproximateDuration(real64 seconds)
{
    vx_approximate_duration result;
    if (seconds <= 0.0)
        return result;
    const int32 s = Round_int32(seconds);
    if (s <= 10)
        result.fCount = (uint32)std::max(s, 1);
    else if (s <= 57)
        result.fCount = (uint32)(5 * Round_int32(seconds / 5.0));
    else
    {
        result.fCount = (uint32)Round_int32(seconds / 60.0);
        result.fMinutes = true;
    }
    return result;
}
