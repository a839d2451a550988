// Portable one-axis resampling kernels of the skew and zoom stages (table
// slots 61 to 65, 71, 72, 74 and 75).
//
// Positions are signed 64-bit fixed-point numbers with 32 fractional bits:
// the tap index is position >> 32, the phase its top 7 fraction bits. A run's
// positions are start + j * step (wrapping two's-complement). The polyphase
// weight table has 128 rows, weightStep entries apart; weight k of a row
// multiplies source sample index + k. Horizontal source pointers address
// column 0 of the source coordinate system. The filtering kernels limit each
// position to [lower, upper] (below lower: lower's index with phase 0; above
// upper: upper's index and phase) and do not check bounds beyond that.
// Counts of 0 write nothing. Destinations must not overlap sources.
// Never throw; no state; any thread.

#pragma once

#include "dng/dng_types.h"

/// `rows` lines of `cols` outputs each: sum of taps products in 32 bits,
/// (sum + 8192) >> 14, limited to the signed 16-bit range. taps 0 acts as 1.
void RefHResampleRowsS16(const int16* sPtr, int16* dPtr, uint32 rows, uint32 cols, int32 sRowStep,
                         int32 dRowStep, int64 start, int64 step, int64 lower, int64 upper,
                         const int16* weights, uint32 taps, int32 weightStep);

/// As RefHResampleRowsS16 in single precision, with no rounding and no limit.
void RefHResampleRows32(const real32* sPtr, real32* dPtr, uint32 rows, uint32 cols,
                        int32 sRowStep, int32 dRowStep, int64 start, int64 step, int64 lower,
                        int64 upper, const real32* weights, uint32 taps, int32 weightStep);

/// The same as RefHResampleRowsS16 with the counts in the other order:
/// `cols` outputs per line and `planes` lines, planeStep apart.
void RefHResamplePlanesS16(const int16* sPtr, int16* dPtr, uint32 cols, uint32 planes,
                           int32 sPlaneStep, int32 dPlaneStep, int64 start, int64 step,
                           int64 lower, int64 upper, const int16* weights, uint32 taps,
                           int32 weightStep);

/// Float counterpart of RefHResamplePlanesS16.
void RefHResamplePlanes32(const real32* sPtr, real32* dPtr, uint32 cols, uint32 planes,
                          int32 sPlaneStep, int32 dPlaneStep, int64 start, int64 step, int64 lower,
                          int64 upper, const real32* weights, uint32 taps, int32 weightStep);

/// One destination row from `taps` source rows (sPtr is the first of them):
/// (8192 + sum of products) >> 14, limited to the signed 16-bit range.
/// Zero weights are skipped; taps 0 writes zeros. Only `cols` samples change.
void RefVResampleRowS16(const int16* sPtr, int16* dPtr, uint32 cols, int32 sRowStep,
                        const int16* weights, uint32 taps);

/// Float counterpart: taps accumulated in order, skipping weights that are 0
/// or NaN (so a zero weight never meets an infinite sample).
void RefVResampleRow32(const real32* sPtr, real32* dPtr, uint32 cols, int32 sRowStep,
                       const real32* weights, uint32 taps);

/// dst[x * dRowStep + y] = src[y * sRowStep + x] for every source row y and
/// column x, through the DNG layer's live 16-bit area copy.
void RefTransposeBlock16(const uint16* sPtr, uint16* dPtr, uint32 rows, uint32 cols,
                         int32 sRowStep, int32 dRowStep);

/// 32-bit counterpart (float or integer bit patterns), through the live
/// 32-bit area copy.
void RefTransposeBlock32(const uint32* sPtr, uint32* dPtr, uint32 rows, uint32 cols,
                         int32 sRowStep, int32 dRowStep);

/// Nearest-neighbour rows: output j takes the source sample at index
/// (start + j * step) >> 32, limited to [lower >> 32, upper >> 32] (the
/// lower bound winning when they cross) unless the row's first and last
/// positions already lie within [lower, upper].
void RefNearestResampleRows16(const uint16* sPtr, uint16* dPtr, uint32 rows, uint32 cols,
                              int32 sRowStep, int32 dRowStep, int64 start, int64 step, int64 lower,
                              int64 upper);
