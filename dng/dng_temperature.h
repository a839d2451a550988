// Correlated colour temperature and green-magenta tint of a white.

#pragma once

#include "dng/dng_illuminant.h"
#include "dng/dng_types.h"

/// Temperature range of the isotemperature-line table in kelvin (600 mired
/// down to 20 mired); results are limited to it.
constexpr real64 kMinTemperature = 1.0e6 / 600.0;
constexpr real64 kMaxTemperature = 50000.0;

/// Tint units per unit of distance from the black-body locus along an
/// isotemperature line in the CIE 1960 uv plane. Positive tint lies below
/// the locus (magenta), negative above it (green).
constexpr real64 kTintScale = 3000.0;

/// Correlated colour temperature (kelvin) and tint of a chromaticity. The
/// isotemperature line through the white is interpolated between the two
/// tabulated lines that bracket it, so TemperatureToXY inverts this exactly
/// within the table. Whites beyond the table's ends give the limits of
/// kMinTemperature..kMaxTemperature. Never throws.
void XYtoTemperature(const dng_xy_point& white, real64& temperature, real64& tint);

/// Chromaticity of a temperature (kelvin, limited to kMinTemperature ..
/// kMaxTemperature; NaN gives kMaxTemperature) and a tint. Never throws.
dng_xy_point TemperatureToXY(real64 temperature, real64 tint);
