// Portable range-weighted 3x3 smoothing kernels (table slots 132 to 135).
//
// Each of the eight neighbours of a sample takes part in a weighted mean
// with weight (1 - t^2)^3, t = (neighbour - centre) * scale, only when that
// weight is above 0 (|difference| * scale < 1); the centre has weight 1.
// Neighbours are visited above-left, above, above-right, left, right,
// below-left, below, below-right. Row pointers address the centre-row
// sample of output 0; the rows above and below are rowStep floats away
// (rowStep may be negative). Destinations must not overlap the rows read. A
// count of 0 reads and writes nothing. Single-precision arithmetic in the
// order of the source's expressions. Never throw; no state; any thread.

#pragma once

#include "dng/dng_types.h"

/// dst[i] = (mean - c) * amount + c over the 3x3 window (indices -1..count
/// of three rows are read). amount is not limited.
void RefRangeSmooth32(const real32* sPtr, real32* dPtr, uint32 count, int32 rowStep, real32 scale,
                      real32 amount);

/// Smooths two planes at once: a position takes part only when the guide's
/// range weight is above 0; each plane then multiplies that by its own range
/// weight and decides on its own. No blend; the guide is not written.
void RefGuidedRangeSmooth32(const real32* guidePtr, const real32* sPtrA, const real32* sPtrB,
                            real32* dPtrA, real32* dPtrB, uint32 count, int32 rowStep,
                            real32 guideScale, real32 scaleA, real32 scaleB);

/// As RefRangeSmooth32, but each neighbour is first moved to the value that
/// the window's fitted plane predicts at the centre, so a linear ramp keeps
/// its slope and its noise is averaged over all nine samples.
void RefGradientRangeSmooth32(const real32* sPtr, real32* dPtr, uint32 count, int32 rowStep,
                              real32 scale, real32 amount);

/// RefGradientRangeSmooth32 on a one-plane colour mosaic of period two: the
/// same-colour 3x3 grid two samples apart at parity 0, the quincunx grid
/// turned by 45 degrees at parity 1 ((phase + i) & 1). Reads rows -2..+2 at
/// indices -2..count+1. Results are clamped to [0, 1].
void RefMosaicGradientRangeSmooth32(const real32* sPtr, real32* dPtr, uint32 count, int32 rowStep,
                                    uint32 phase, real32 scale, real32 amount);
