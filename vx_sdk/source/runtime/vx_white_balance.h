// White balance in its two stored forms (xy chromaticity; kelvin with tint),
// the non-linear scale of the global Temperature slider, the relative amounts
// of local corrections, and the display colour record of brush tools.

#pragma once

#include "dng/dng_illuminant.h"
#include "dng/dng_types.h"

/// Temperature and tint limits applied wherever a conversion clamps.
constexpr real64 kWhiteBalanceMinTemperature = 2000.0;
constexpr real64 kWhiteBalanceMaxTemperature = 50000.0;
constexpr real64 kWhiteBalanceMinTint = -150.0;
constexpr real64 kWhiteBalanceMaxTint = 150.0;

/// The tint that a local tint amount of 0 stands for.
constexpr real64 kLocalTintOrigin = 9.562965;

/// Unless stated otherwise every function rounds half away from zero and
/// throws dng_exception 100000 "Overflow in Round_int32" when a rounded value
/// leaves the signed 32-bit range (only possible far outside the documented
/// ranges). All functions are pure and may be called from any thread.

/// Slider position (0 to 200) of a kelvin temperature on the global slider.
int32 TemperatureToSliderPosition(real64 temperature);

/// Kelvin temperature of a slider position; positions 118, 139, 167 and 200
/// give 7900, 10000, 17000 and 50000. Never throws.
real64 SliderPositionToTemperature(int32 position);

/// Kelvin temperature of a local temperature amount (-100 to +100, clamped):
/// -100 gives 2000, 0 gives 5000, +100 gives 50000. Never throws.
real64 LocalAmountToTemperature(real64 amount);

/// The inverse of LocalAmountToTemperature, clamped to [-100, 100]. Never
/// throws (temperatures outside 2000..50000 give the limits).
real64 TemperatureToLocalAmount(real64 temperature);

/// Tint of a local tint amount (-100 to +100, clamped): -100 gives -150,
/// +100 gives +150, 0 gives kLocalTintOrigin. Never throws.
real64 LocalAmountToTint(real64 amount);

/// The inverse of LocalAmountToTint (tint clamped to [-150, 150]). Never
/// throws.
real64 TintToLocalAmount(real64 tint);

/// Temperature and tint of `xy` as the sliders show them: in global mode
/// kelvin and tint; in local mode amounts relative to `reference`, each in
/// [-100, 100].
void XYToTemperatureTint(const dng_xy_point& xy, int32& temperature, int32& tint, bool local,
                         const dng_xy_point& reference);

/// Absolute local amounts of `xy` (relative to no reference).
void XYToLocalAmounts(const dng_xy_point& xy, int32& temperatureAmount, int32& tintAmount);

/// Chromaticity of a temperature and tint: in global mode kelvin (clamped to
/// 2000..50000) and tint (clamped to -150..150); in local mode amounts
/// relative to `reference`, where (0, 0) returns `reference` unchanged.
dng_xy_point TemperatureTintToXY(real64 temperature, real64 tint, bool local,
                                 const dng_xy_point& reference);

/// The white balance the sliders would show for `xy`: in global mode the
/// temperature is also snapped to a slider step. Relative amounts are taken
/// against D50.
dng_xy_point QuantizeWhiteBalanceXY(bool local, const dng_xy_point& xy);

/// QuantizeWhiteBalanceXY in global mode of the white of (temperature, tint).
dng_xy_point QuantizeTemperatureTint(real64 temperature, real64 tint);

/// Relative local amount of an absolute amount `a` against reference `r`
/// (both -100..100), before rounding. Combine is its inverse.
real64 RelativeLocalAmount(real64 a, real64 r);

/// Absolute local amount of a relative amount (clamped to -100..100) against
/// reference `r`, rounded.
int32 CombineLocalAmount(real64 relative, real64 r);

/// Display colour of the brush and retouch tools: linear ProPhoto RGB in
/// [0, 1], two display weights in [0, 1] and a flag. Defaults: white,
/// weights 0.5 and 1.0, flag 0.
struct vx_color_record
{
    real32 fRed = 1.0f;
    real32 fGreen = 1.0f;
    real32 fBlue = 1.0f;
    real32 fWeight1 = 0.5f;
    real32 fWeight2 = 1.0f;
    uint8 fFlag = 0;
    uint32 fReserved = 0;
};

/// Resets `record` to its defaults.
void InitColorRecord(vx_color_record& record);

/// Fills `record` from hue, saturation and brightness (each 0..1, clamped)
/// with `mix` (0..1) blending both weights toward 1; the flag takes the low
/// byte of `flag`. Throws 100000 "Unexpected NaN or Inf" for a hue that is
/// not a finite number.
void ColorRecordFromHSV(vx_color_record& record, int32 flag, real64 hue, real64 saturation,
                        real64 brightness, real64 mix);
