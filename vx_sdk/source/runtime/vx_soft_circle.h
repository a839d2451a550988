// Anti-aliased coverage of a disc or a ring for drawing circular shapes into
// pixmaps, and the rounding of estimated durations shown to the user.

#pragma once

#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"

/// A circle of radius fRadius around fCenter whose edge is softened over
/// fEdgeWidth. Plain value; every member function is const and thread-safe.
class vx_soft_circle
{
public:
    /// Precomputes the coverage scales; an edge width of 0 divides nothing
    /// and makes every disc coverage 0 and every ring coverage 1.
    vx_soft_circle(real64 radius, const dng_point_real64& center, real64 edgeWidth);

    /// The pixels (bottom and right exclusive) the shape can touch.
    dng_rect Bounds() const;

    /// Coverage in [0, 1] of the filled disc at p: 1/2 exactly on the
    /// radius, full within r - w/2, none beyond r + w/2.
    real64 DiscCoverage(const dng_point_real64& p) const;

    /// Coverage in [0, 1] of the ring of radius r at p: full within w/2 of
    /// the radius, none from w away.
    real64 RingCoverage(const dng_point_real64& p) const;

    real64 fRadius;
    dng_point_real64 fCenter;
    real64 fEdgeWidth;
    real64 fDiscScale;
    real64 fDiscOffset;
    real64 fRingScale;
    real64 fRingOffset;
};

/// A duration as shown to the user: a count of seconds or of minutes.
struct vx_approximate_duration
{
    uint32 fCount = 0;
    bool fMinutes = false;
};

/// Rounds an estimated duration: 0 for none, whole seconds up to 10 (at
/// least 1), steps of 5 seconds up to 57, whole minutes beyond. Throws
/// 100000 "Overflow in Round_int32" for durations beyond the 32-bit range
/// (and for NaN).
vx_approximate_duration RoundApproximateDuration(real64 seconds);
