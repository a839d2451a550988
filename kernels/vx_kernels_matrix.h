// Three-by-three colour matrix kernels (slots 33 to 35) and maximum-value
// kernels (slots 30 to 32).

#pragma once

#include "dng/dng_types.h"

class dng_matrix;

/// In place on three pipe-encoded planes: t = m(r,0) s0 + m(r,1) s1 +
/// m(r,2) s2 + a(r) in 32-bit two's complement, shifted right
/// arithmetically by shift (0 to 31), clamped to the signed 16-bit range.
void RefColorMatrixS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                       int32 m00, int32 m01, int32 m02, int32 a0, int32 m10, int32 m11, int32 m12,
                       int32 a1, int32 m20, int32 m21, int32 m22, int32 a2, uint32 shift);

/// Three 8-bit planes through a 256-entry table, then a 3x3 matrix of
/// signed 16-bit coefficients (row by row) scaled by 2^shift with rounding,
/// clamped to 0 to 65535, into three 16-bit planes. Source steps count
/// bytes, destination steps 16-bit samples.
void RefTableColorMatrix8To16(const uint8* src, uint16* dst, uint32 rows, uint32 cols,
                              int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                              int32 dstPlaneStep, const uint16* table, const int16* matrix,
                              int32 shift);

/// In place on three float planes with a 3x4 matrix (column 3: offsets):
/// t = (p0 m0 + a) + (p2 m2 + p1 m1) in single precision. clipToUnit limits
/// to 0 to 1 (NaN becomes 1); else, unless keepNegative, negatives and NaN
/// become 0.
void RefColorMatrix32(real32* p0, real32* p1, real32* p2, uint32 rows, uint32 cols, int32 rowStep,
                      bool clipToUnit, bool keepNegative, const dng_matrix& matrix);

/// Largest sample of the block base + i step0 + j step1 + k step2
/// (i < count0, j < count1, k < count2), compared unsigned; 0 when any
/// count is 0 (nothing is read then).
uint8 RefMaxValue8(const uint8* base, uint32 count0, uint32 count1, uint32 count2, int32 step0,
                   int32 step1, int32 step2);
uint16 RefMaxValue16(const uint16* base, uint32 count0, uint32 count1, uint32 count2, int32 step0,
                     int32 step1, int32 step2);
uint32 RefMaxValueU32(const uint32* base, uint32 count0, uint32 count1, uint32 count2, int32 step0,
                      int32 step1, int32 step2);
