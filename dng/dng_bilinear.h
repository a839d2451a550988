// Per-plane tables of the bilinear demosaic: for every phase of a colour
// filter pattern, the few neighbouring raw samples of the plane's colour
// and their weights, built once before an interpolation pass so that the
// per-pixel work never branches on the pattern.

#pragma once

#include "dng/dng_point.h"
#include "dng/dng_types.h"

class dng_mosaic_info;

/// Most taps one phase can need (two rows and two columns of two each).
constexpr uint32 kMaxBilinearTaps = 8;
/// Largest pattern side after expansion.
constexpr uint32 kMaxBilinearPattern = 16;
/// Largest colour filter repeat pattern side.
constexpr uint32 kMaxCFAPattern = 8;

/// The taps of one phase.
struct dng_bilinear_kernel
{
    uint32 Count = 0;
    dng_point Delta[kMaxBilinearTaps];    ///< (row, column) offsets
    real32 Weight32[kMaxBilinearTaps] = {}; ///< equal to Weight16 / 256 once built
    uint16 Weight16[kMaxBilinearTaps] = {}; ///< in 1/256 units, summing to 256
    int32 Offset[kMaxBilinearTaps] = {};  ///< row * rowStep + column * colStep

    /// Adds weight to the tap at delta, creating it if new; weights of 0 or
    /// less are ignored.
    void Add(const dng_point& delta, real32 weight);
};

/// What the kernels are built from: the colour filter pattern as the mosaic
/// description holds it.
struct dng_bilinear_pattern
{
    dng_point Size;                                ///< pattern rows, columns (1..8)
    uint8 Colors[kMaxCFAPattern][kMaxCFAPattern] = {}; ///< [row][column]
    uint32 Layout = 1;                             ///< CFA layout 1..9
};

/// Bilinear kernels of one colour plane for every phase.
class dng_bilinear_kernel_set
{
  public:
    /// Expansion factors of the layout: (2, 1) for layouts 2 and 3, (1, 2)
    /// for 4 and 5, (1, 1) otherwise.
    dng_point Scale;
    uint32 PatRows = 0;
    uint32 PatCols = 0;
    dng_bilinear_kernel Kernels[kMaxBilinearPattern][kMaxBilinearPattern];
    uint32 Counts[kMaxBilinearPattern][kMaxBilinearPattern] = {};
    const int32* Offsets[kMaxBilinearPattern][kMaxBilinearPattern] = {};
    const uint16* Weights16[kMaxBilinearPattern][kMaxBilinearPattern] = {};
    const real32* Weights32[kMaxBilinearPattern][kMaxBilinearPattern] = {};

    dng_bilinear_kernel_set() = default;
    // The pointer tables point into this object's own kernels.
    dng_bilinear_kernel_set(const dng_bilinear_kernel_set&) = delete;
    dng_bilinear_kernel_set& operator=(const dng_bilinear_kernel_set&) = delete;

    /// Fills the set for the plane whose pattern byte is `planeColor`, for
    /// buffers with the given row and column steps (in samples).
    ///
    /// Throws dng_error_unknown (100000, no text) for a layout outside 1..9;
    /// dng_error_bad_format (100006) for a pattern size outside 1..8 or a
    /// colour that occurs nowhere in the pattern (the neighbour searches
    /// would find nothing); 100016 when an offset leaves int32.
    /// Thread rules: none shared; each set is built and read by its owner.
    void Build(const dng_bilinear_pattern& pattern, uint8 planeColor, int32 rowStep,
               int32 colStep);

    /// Fills the set for plane `plane` of a mosaic description (its
    /// pattern, layout and that plane's colour), with the errors of the
    /// pattern form; 100006 also for a plane at or beyond fColorPlanes.
    void Build(const dng_mosaic_info& info, uint32 plane, int32 rowStep, int32 colStep);
};
