// Portable curve table kernels: 16-bit and float tone curves held as tables,
// the extended float curve, and the normalised cross-correlation of two runs.

#pragma once

#include "dng/dng_types.h"

/// A float curve sampled into a table: position = x · scale, linear
/// interpolation between entries; the table holds maxIndex + 2 entries.
struct vx_curve_table_32
{
    const real32* fTable = nullptr;
    int32 fMaxIndex = 0;
    real32 fScale = 0.0f;
};

/// A float curve over the whole real line: the square-root table covers
/// |x| <= 16 at u = √|x| / 4, the linear table or the straight line beyond;
/// negative inputs give mirror minus the curve of the magnitude.
struct vx_extended_curve_32
{
    real32 fSlopeIn = 0.0f;
    real32 fOffsetIn = 0.0f;
    real32 fSlopeOut = 0.0f;
    real32 fOffsetOut = 0.0f;
    const real32* fSqrtTable = nullptr;
    real32 fSqrtScale = 0.0f;
    const real32* fLinearTable = nullptr;
    real32 fLinearScale = 0.0f;
    real32 fMirror = 0.0f;
};

/// Float table lookup with the index test: throws 100006 "Index out of range."
/// when trunc(x · scale) is below 0 or above the largest valid index.
real32 EvaluateCurveTableChecked(const vx_curve_table_32& table, real32 x);

/// Float table lookup without a range test (callers size the table).
inline real32 EvaluateCurveTable(const vx_curve_table_32& table, real32 x)
{
    const real32 e = x * table.fScale;
    const int32 i = (int32)e;
    const real32* t = table.fTable;
    return t[i] + (t[i + 1] - t[i]) * (e - (real32)i);
}

/// The extended curve at x (no range test).
real32 EvaluateExtendedCurve(const vx_extended_curve_32& curve, real32 x);

/// Maps every stored 16-bit sample, read as unsigned bits (signed pipe samples
/// are passed by their bits), through a 65536-entry table in place.
void vx_kernel_map_table_16(uint16* data, uint32 rows, uint32 cols, int32 rowStep,
                            const uint16* table);

/// Maps float samples in place through a checked table. Throws 100006 at the
/// first position outside the table; samples already written stay written.
void vx_kernel_map_table_32(real32* data, uint32 rows, uint32 cols, int32 rowStep,
                            const vx_curve_table_32* table);

/// Maps float samples in place through an extended curve.
void vx_kernel_map_extended_curve_32(real32* data, uint32 rows, uint32 cols, int32 rowStep,
                                     const vx_extended_curve_32* curve);

/// Normalised cross-correlation Sab / √(Saa·Sbb) of two runs into *out (0 when
/// either energy is 0). Returns false when Σb² is 0 or not a number.
bool vx_kernel_correlation_32(const real32* a, const real32* b, uint32 count, real32* out);
