// Portable 5/3 wavelet lifting kernels (table slots 136 to 139), in place on
// one float plane.
//
// A forward kernel leaves each line as its h = floor(L/2) low-pass
// coefficients followed by its h high-pass ones; the inverse takes that
// layout back to interleaved samples. An odd line's last sample takes no
// part and is left as it is; a line of fewer than two samples is left alone
// and the scratch rows are not touched. lowScratch holds h + 1 floats;
// highScratch must be valid at indices -1 .. h-1 (pass a pointer one float
// into the caller's row). Neither may overlap the image. rowStep counts
// floats and may be negative. Never throw; no state; any thread.

#pragma once

#include "dng/dng_types.h"

/// Forward transform along each of `rows` rows of `width` samples.
void RefWaveletForwardRows32(real32* image, real32* lowScratch, real32* highScratch, uint32 rows,
                             uint32 width, int32 rowStep);

/// Forward transform down each of `columns` columns of `length` samples.
void RefWaveletForwardColumns32(real32* image, real32* lowScratch, real32* highScratch,
                                uint32 length, uint32 columns, int32 rowStep);

/// Inverse transform down each column; never clamps.
void RefWaveletInverseColumns32(real32* image, real32* lowScratch, real32* highScratch,
                                uint32 length, uint32 columns, int32 rowStep);

/// Inverse transform along each row; with `clamp` every stored sample is
/// limited to [0, 1] (minimum first).
void RefWaveletInverseRows32(real32* image, real32* lowScratch, real32* highScratch, uint32 rows,
                             uint32 width, int32 rowStep, bool clamp);
