// Portable separable symmetric blurs (16-bit pipe samples and float planes)
// and the per-sample detail sharpening kernel.

#pragma once

#include "dng/dng_types.h"

/// Blurs along rows: dst[x] = (w[0]·s[x] + Σk w[k]·(s[x−k] + s[x+k]) + 8192) >> 14,
/// kept to 16 bits without clamping (weights that sum to 16384 keep the range).
/// src points at the centre sample of the first output; radius samples on both
/// sides of every row span must be readable. dst must not overlap src.
void RefSymmetricBlurRowsS16(const int16* src, int16* dst, uint32 rows, uint32 cols,
                             int32 srcRowStep, int32 dstRowStep, uint32 radius,
                             const int16* weights);

/// As RefSymmetricBlurRowsS16 along columns: the taps are radius rows above and
/// below, srcRowStep samples apart.
void RefSymmetricBlurColumnsS16(const int16* src, int16* dst, uint32 rows, uint32 cols,
                                int32 srcRowStep, int32 dstRowStep, uint32 radius,
                                const int16* weights);

/// Per-sample detail sharpening of signed 16-bit runs with a dead zone, flat-area
/// smoothing and highlight and shadow roll-off. dst may be P.
/// c runs from 0 to 256; e is compared as unsigned.
void RefDetailSharpenS16(const int16* P, const int16* Q, const int16* R, int16* dst,
                         uint32 count, int32 amount, int32 threshold, int32 blend,
                         int32 smoothing, int32 flatLimit, int32 flatSlope);

/// Float blur along rows: dst = w[0]·s[x] + Σk w[k]·(s[x−k] + s[x+k]); weights are
/// not normalised. Reads radius samples beyond each end of a row; no overlap.
void RefSymmetricBlurRows32(const real32* src, real32* dst, uint32 rows, uint32 cols,
                            int32 srcRowStep, int32 dstRowStep, uint32 radius,
                            const real32* weights);

/// Float blur along columns; reads radius rows above and below.
void RefSymmetricBlurColumns32(const real32* src, real32* dst, uint32 rows, uint32 cols,
                               int32 srcRowStep, int32 dstRowStep, uint32 radius,
                               const real32* weights);

/// Float blur along a third axis of axisLength positions whose ends repeat, so
/// no margin is read along that axis. Columns are adjacent samples.
void RefSymmetricBlurAxisClamped32(const real32* src, real32* dst, uint32 rows, uint32 cols,
                                   uint32 axisLength, int32 srcRowStep, int32 srcAxisStep,
                                   int32 dstRowStep, int32 dstAxisStep, uint32 radius,
                                   const real32* weights);
