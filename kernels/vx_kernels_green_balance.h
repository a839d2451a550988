// Portable kernels of the Bayer green balance (table slots 12 to 15).
//
// The balance stage measures, at every green site, how the greens of odd
// rows differ from those of even rows, takes that map less its Gaussian
// blur (along the two diagonals, which stay on green sites) and moves every
// green half of the remaining smooth split, the blur, toward the other
// kind; the fine detail of the split is left alone. Each kernel handles a whole rectangle in one call. A sample is a
// green site when (phase + row + column) is odd, counted from the
// rectangle's first sample; only green sites are read as centres and
// written, every other output sample is left as it is. The row kind e
// describes the first row (1 = an even image row) and alternates row by row.
// rows or cols of 0 or less writes nothing. Row steps count floats.
//
// Single-precision arithmetic in the order of the source's expressions.
// Never throws; no state; any thread.

#pragma once

#include "dng/dng_types.h"

/// Pass 1 (slot 12): the green split at each green site, D4/4 - C on rows of
/// kind 1 and C - D4/4 on rows of kind 0, with D4 the sum of the four
/// diagonal neighbours. The output must not overlap the mosaic.
void RefGreenSplitDifference32(const real32* sPtr, real32* dPtr, int32 rows, uint32 cols,
                               int32 sRowStep, int32 dRowStep, uint32 phase, int32 rowKind);

/// Pass 2 (slot 13): weighted sum of the input along the falling diagonal,
/// radius + 1 weights w(0)..w(radius); a radius of 0 or less uses w(0) alone.
/// The output must not overlap the input.
void RefGreenSplitBlurDiagonal32(const real32* sPtr, real32* dPtr, int32 rows, uint32 cols,
                                 int32 sRowStep, int32 dRowStep, int32 radius,
                                 const real32* weights, uint32 phase);

/// Pass 3 (slot 14): subtracts from the output (read and written in place)
/// the weighted sum of the input along the rising diagonal. The output must
/// not overlap the input.
void RefGreenSplitHighPass32(const real32* sPtr, real32* dPtr, int32 rows, uint32 cols,
                             int32 sRowStep, int32 dRowStep, int32 radius, const real32* weights,
                             uint32 phase);

/// Pass 4 (slot 15): each green becomes clamp(D + c, 0, 1) with
/// c = (-D/2 -+ R/2) + D4/8 limited to [lower, upper] of its row kind
/// (evenLower/evenUpper on rows of kind 1, oddLower/oddUpper on the others;
/// a NaN c takes the upper bound). Non-green destination samples are not
/// written.
void RefGreenSplitCorrect32(const real32* sPtr, const real32* diffPtr, real32* dPtr, int32 rows,
                            uint32 cols, int32 sRowStep, real32 evenLower, real32 evenUpper,
                            real32 oddLower, real32 oddUpper, int32 diffRowStep, int32 dRowStep,
                            int32 phase, int32 rowKind);
