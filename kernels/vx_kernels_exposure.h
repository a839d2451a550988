// Portable float kernels of the exposure stage: gain, highlight roll-off,
// hue-keeping clip and the optional curves.

#pragma once

#include "dng/dng_types.h"

class dng_1d_table;

/// Lookup in a dng_1d_table with its index test: y = x·count, n = trunc(y);
/// throws 100006 "Index out of range." when n < 0 or n > count.
real32 ExposureTableLookup(const dng_1d_table& table, real32 x);

/// Luminance curve: multiplies R, G and B by curve(Y)/max(Y, ε) with
/// Y = (R + 2G + B)/4 (index-tested like ExposureTableLookup).
void ApplyLuminanceCurve(const dng_1d_table& table, real32 eps, real32& r, real32& g, real32& b);

/// Clips the largest and smallest values to at most 1 and keeps the middle at
/// its relative position (hue kept).
void HuePreservingClip(real32& r, real32& g, real32& b, real32 eps);

/// 2^(4m) for a mask value m in stops/4, m clamped to [−16, 16]; exactly 1 at 0.
real32 ExposureMaskFactor(real32 m);

/// Gain, clip, optional raw table (null skips) and shoulder compression, in place.
void vx_kernel_exposure_32(real32* R, real32* G, real32* B, uint32 rowStep, uint32 rows,
                           uint32 cols, real32 gain, real32 tableScale, real32 shoulder,
                           real32 eps, const real32* table);

/// Gain, roll-off, clip, raw table (read when rolloffScale > 1), shoulder, and the
/// luminance, channel and final curves (each skipped while its table is empty).
void vx_kernel_exposure_curves_32(real32* R, real32* G, real32* B, uint32 rowStep, uint32 rows,
                                  uint32 cols, real32 gain, real32 tableScale,
                                  real32 rolloffScale, real32 shoulder, real32 white,
                                  real32 eps, const real32* table, const dng_1d_table* lumTable,
                                  const dng_1d_table* redTable, const dng_1d_table* greenTable,
                                  const dng_1d_table* blueTable, const dng_1d_table* finalTable);

/// As vx_kernel_exposure_curves_32 with the gain multiplied per pixel by the
/// mask factor, and the clip applied to every pixel. Throws 100000
/// "Bad exposureMaskPtr" when mask is null.
void vx_kernel_exposure_masked_32(real32* R, real32* G, real32* B, uint32 rowStep,
                                  const real32* mask, uint32 maskRowStep, real32 gain,
                                  real32 tableScale, real32 rolloffScale, real32 shoulder,
                                  real32 white, real32 eps, uint32 rows, uint32 cols,
                                  const real32* table, const dng_1d_table* lumTable,
                                  const dng_1d_table* redTable, const dng_1d_table* greenTable,
                                  const dng_1d_table* blueTable, const dng_1d_table* finalTable);

/// High-dynamic-range exposure on signed values: magnitudes are scaled by a
/// luminance ratio (white roll-off or soft shoulder), optionally curved, and
/// their signs restored; every channel stays within [−1000, 1000].
void vx_kernel_exposure_hdr_32(real32* R, real32* G, real32* B, uint32 rowStep,
                               const real32* mask, uint32 maskRowStep, real32 gain, real32 white,
                               real32 softness, real32 eps, uint32 rows, uint32 cols,
                               const dng_1d_table* redTable, const dng_1d_table* greenTable,
                               const dng_1d_table* blueTable, const dng_1d_table* lumTable);
