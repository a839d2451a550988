// Scalar response curves that turn slider and tool values into the numbers
// stages use: the gray mixer's curves, feather and falloff maps of brushes
// and masks, amount scaling of settings and the checkerboard set-up.
// Everything here is pure and thread-safe except BrushFalloffRadii and
// BrushRadiusScale, whose process-wide cache has no lock.

#pragma once

#include "dng/dng_types.h"

class dng_orientation;

/// A setting's range: lo < hi, mid (the neutral value) in [lo, hi].
struct vx_setting_range
{
    real64 lo = 0.0;
    real64 mid = 0.0;
    real64 hi = 0.0;
};

/// The preview's transparency checkerboard: a field the preview sets
/// itself, a field always 6, the level (squares of 2^level pixels) and the
/// pattern's vertical and horizontal offsets.
struct vx_checkerboard_params
{
    int32 fPreviewField = 0;
    int32 fSecond = 0;
    int32 fLevel = 0;
    int32 fOffsetV = 0;
    int32 fOffsetH = 0;
};

/// x blended toward x * |x|, the strength k spent in steps of at most 0.5.
/// k <= 0 returns x.
real64 SignedSquareBlendSteps(real64 x, real64 k);

/// The exact inverse of SignedSquareBlendSteps for the same k.
real64 SignedSquareBlendStepsInverse(real64 x, real64 k);

/// The parabola through (-1, yMinus), (0, y0), (1, yPlus), at t.
real64 QuadraticThrough3(real64 t, real64 yMinus, real64 y0, real64 yPlus);

/// The t at which that parabola reaches y (the branch through the three
/// points).
real64 QuadraticThrough3Inverse(real64 y, real64 yMinus, real64 y0, real64 yPlus);

/// g = v and o = (v * t + w - t) / p3 with t = p2 - p1 * p3.
void SplitChannelGain(real32 p1, real32 p2, real32 p3, real32 v, real32 w, real32& g, real32& o);

/// a - b wrapped into [-3, 3) on the six-sector hue scale.
real32 HueDifference6(real32 a, real32 b);

/// The falloff exponent of feather f and the radii (as fractions of the
/// brush radius) at which the brush profile falls to 0.75 and 0.3. The radii
/// are cached per feather value for the life of the process. User-interface
/// thread only: the cache has no lock.
void BrushFalloffRadii(real64 feather, real64& exponent, real64& r75, real64& r30);

/// scale = radius / r30 of BrushFalloffRadii(feather), and its exponent.
/// Same thread rule as BrushFalloffRadii.
void BrushRadiusScale(real64 radius, real64 feather, real64& scale, real64& exponent);

/// Radial-mask feather: exponent = 2^(7 - 6.5 sqrt(x)), power = 2.
void EllipseFeatherExponents(real32 feather, real32& exponent, real32& power);

/// Painted-mask feather: exponent = 2^(7 - 10 sqrt(x)), power = 2 - x.
void MaskFeatherExponents(real32 feather, real32& exponent, real32& power);

/// 0 for t <= 0, a * t up to t = 1, beyond it a curve that keeps the sign of
/// a and approaches 1 in magnitude without passing it.
real64 AmountCurve(real64 a, real64 t);

/// b + x, saturating toward 1 (x >= 0) or -1 (x < 0).
real64 SaturatingAdd(real64 b, real64 x);

/// The value v of range R at strength t: 0 gives the neutral value, 1 the
/// value itself, above 1 toward the range ends. Clamped to [R.lo, R.hi].
real64 ScaleSettingByAmount(const vx_setting_range& R, real64 v, real64 t);

/// v of range R shifted by control c of range C at strength t; a control at
/// its neutral value leaves v unchanged. Clamped to [R.lo, R.hi].
real64 ShiftSettingByControl(const vx_setting_range& R, const vx_setting_range& C, real64 v,
                             real64 c, real64 t);

/// Sets the checkerboard so that its pattern stays attached to the same
/// image corner when the image (rows v, columns h) is shown mirrored; a
/// display scale of 2 or more doubles the squares. The preview's own field
/// is left as it is.
void SetupCheckerboard(vx_checkerboard_params& params, const dng_orientation& orientation,
                       uint32 v, uint32 h, real64 displayScale);
