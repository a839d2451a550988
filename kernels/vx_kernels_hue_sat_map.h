// Portable hue/saturation(/value) map kernels for rows of float RGB pixels.

#pragma once

#include "dng/dng_types.h"

/// Entry (v, h, s) of a hue/saturation/value map laid out for the kernels:
/// eight floats (hue shift in sixths of the circle, saturation scale, value
/// scale, five unused), ordered by value division, then hueDivisions + 1 hue
/// rows (the last repeating row 0), then saturation division.
inline uint32 HueSatMapEntryIndex(uint32 v, uint32 h, uint32 s, uint32 hueDivisions,
                                  uint32 satDivisions)
{
    return (v * (hueDivisions + 1) + h) * satDivisions + s;
}

constexpr uint32 kHueSatMapEntryFloats = 8;

/// Applies a map with one value division to count pixels in place.
/// satDivisions >= 2. amount blends shifts and scales (0: unchanged up to the
/// HSV round trip). overrange raises negatives to 0 and keeps values above 1.
void RefHueSatMap32(real32* R, real32* G, real32* B, uint32 count, uint32 hueDivisions,
                    uint32 satDivisions, real32 amount, const real32* map, bool overrange);

/// Applies a map with valueDivisions >= 2 value divisions. valueScale scales the
/// value that selects the division. When encodeTable and decodeTable are both
/// given the value axis is sRGB-encoded (fixed approximations; the tables
/// themselves are not read). With overrange, values are compressed before the
/// lookup and expanded afterwards.
void RefHueSatValMap32(real32* R, real32* G, real32* B, uint32 count, uint32 hueDivisions,
                       uint32 satDivisions, real32 valueScale, real32 amount,
                       uint32 valueDivisions, const real32* map, const real32* encodeTable,
                       const real32* decodeTable, bool overrange);

/// The sRGB encoding approximation of the value axis (tangent line above 1).
real32 HueSatValEncodeSRGB(real32 x);

/// The sRGB decoding approximation (linear continuation above 1).
real32 HueSatValDecodeSRGB(real32 y);
