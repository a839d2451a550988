// Colour and tone kernels for 16-bit pipe pixels (slots 73, 92 to 97). All
// work in place on planes that share one row step; 0 rows or columns
// change nothing. Samples are pipe-encoded (unsigned value - 32768).
// Never throw; any thread on disjoint tiles.

#pragma once

#include "dng/dng_types.h"

/// Plane 0 = (w0 u0 + w1 u1 + w2 u2 + 8192) >> 14, weights in 2.14.
void RefRGBToGrayS16(int16* p0, const int16* p1, const int16* p2, uint32 rows, uint32 cols,
                     int32 rowStep, int32 w0, int32 w1, int32 w2);

/// Maps every row through slot 1 with the table; the ramp parameters are
/// for processor variants that evaluate the ramp themselves.
void RefExposureRampS16(int16* plane, uint32 rows, uint32 cols, int32 rowStep, const uint16* table,
                        real64 slope, real64 black, real64 toeRadius, real64 toeScale);

/// Hue-preserving tone curve: largest and smallest channel through the
/// table, the middle one placed at the same relative position.
void RefRGBToneS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                   const uint16* table);

/// RGB to luma and two chroma differences scaled by k1, k2 (4.12).
void RefRGBToYCCS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                    int32 k1, int32 k2);

/// Inverse of RefRGBToYCCS16 at unit chroma factors.
void RefYCCToRGBS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep);

/// s = s > threshold ? high : low (signed comparison).
void RefThresholdS16(int16* plane, uint32 rows, uint32 cols, int32 rowStep, int16 threshold,
                     int16 low, int16 high);

/// Paints shadow-clipped pixels (all three samples <= shadow threshold, or
/// plane 0 alone in single-channel mode) and highlight-clipped ones (any
/// sample > highlight threshold); shadow wins when both apply.
void RefClipWarningS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                       bool shadowFlag, bool highlightFlag, int16 shadowThreshold,
                       int16 highlightThreshold, int16 shadow0, int16 shadow1, int16 shadow2,
                       int16 highlight0, int16 highlight1, int16 highlight2, bool singleChannel);
