// Area conversion kernels (slots 41 to 54): copy rows x cols x planes
// samples from one sample type to another. Columns are contiguous on both
// sides; each side has its own row and plane step, counted in samples of
// that side's type. A count of 0 does nothing.
//
// Widening conversions need a destination that does not overlap the
// source. Narrowing conversions also accept a destination in the source's
// own memory that starts at or before it, each destination row starting at
// or before its source row (the put-image stage converts float tiles in
// place that way). Never throw; any thread on disjoint areas.
//
// maximum is the integer that float 1.0 stands for (255 or 65535). The
// dithered forms read the dither entry
// dither[((ditherRow0 + r) & ditherMask) * ditherStride + ((ditherCol0 + c) & ditherMask)]
// for area row r and column c, the same for every plane.

#pragma once

#include "dng/dng_types.h"

void RefConvert8ToS16(const uint8* src, int16* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep);
void RefConvert8To16(const uint8* src, uint16* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep);
void RefConvertS16To8(const int16* src, uint8* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep);
void RefConvert16To8(const uint16* src, uint8* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep);
void RefDitherS16To8(const int16* src, const uint16* dither, uint8* dst, uint32 rows, uint32 cols,
                     uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                     int32 dstPlaneStep, uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0,
                     uint32 ditherMask);
void RefDither16To8(const uint16* src, const uint16* dither, uint8* dst, uint32 rows, uint32 cols,
                    uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                    int32 dstPlaneStep, uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0,
                    uint32 ditherMask);
void RefConvert8To32(const uint8* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                     uint32 maximum);
void RefConvertS16To32(const int16* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                       uint32 maximum);
void RefConvert16To32(const uint16* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                      uint32 maximum);
/// Float to 8-bit: low 8 bits of trunc(x * maximum + 0.5). Not limited:
/// callers hand samples in 0 to 1.
void RefConvert32To8(const real32* src, uint8* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                     uint32 maximum);
void RefDither32To8(const real32* src, const uint16* dither, uint8* dst, uint32 rows, uint32 cols,
                    uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                    int32 dstPlaneStep, uint32 maximum, uint32 ditherStride, uint32 ditherRow0,
                    uint32 ditherCol0, uint32 ditherMask);
void RefConvert32ToS16(const real32* src, int16* dst, uint32 rows, uint32 cols, uint32 planes,
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                       uint32 maximum);
void RefConvert32To16(const real32* src, uint16* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                      uint32 maximum);
/// Float to 16-bit with dither, limited to 0 to 65535 (NaN gives 0).
void RefDither32To16(const real32* src, const uint16* dither, uint16* dst, uint32 rows, uint32 cols,
                     uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                     int32 dstPlaneStep, uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0,
                     uint32 ditherMask);
