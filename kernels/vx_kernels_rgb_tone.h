// Portable hue-keeping RGB tone kernels: the largest and smallest channel go
// through a curve and the middle one keeps its relative position.

#pragma once

#include "dng/dng_types.h"
#include "kernels/vx_kernels_curve_table.h"

/// Toe curve of the blended tone kernel: straight toe near 0, square-root
/// table up to 16, straight line beyond; odd about 0.
struct vx_toe_curve_32
{
    real32 fToeSlope = 0.0f;
    real32 fSlope = 0.0f;
    real32 fOffset = 0.0f;
    const real32* fTable = nullptr;
    real32 fTableScale = 0.0f;
};

/// Mirror curve: table on [0, 1], straight line above 1, and mirror minus the
/// curve of the magnitude for negative values.
struct vx_mirror_curve_32
{
    real32 fTableScale = 0.0f;
    const real32* fTable = nullptr;
    real32 fSlope = 0.0f;
    real32 fOffset = 0.0f;
    real32 fMirror = 0.0f;
};

real32 EvaluateToeCurve(const vx_toe_curve_32& curve, real32 x);
real32 EvaluateMirrorCurve(const vx_mirror_curve_32& curve, real32 x);

/// Hue-keeping tone step through a plain float table (no range test), in place.
/// smooth softens the ends of the min/max pair before and after the curve.
void vx_kernel_rgb_tone_32(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols,
                           int32 rowStep, const vx_curve_table_32* table, bool smooth);

/// As vx_kernel_rgb_tone_32 through an extended curve.
void vx_kernel_rgb_tone_extended_32(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols,
                                    int32 rowStep, const vx_extended_curve_32* curve,
                                    bool smooth);

/// pre curve, then a blend by strength of the hue-keeping (smooth) and the
/// luminance-keeping results of tone (when given), then optional per-channel
/// curves, then post. strength 0: hue-keeping only; 1 or more: luminance only.
void vx_kernel_rgb_tone_blend_32(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols,
                                 int32 rowStep, real32 strength, const vx_curve_table_32* pre,
                                 const vx_curve_table_32* post, const vx_curve_table_32* tone,
                                 const vx_curve_table_32* extra0,
                                 const vx_curve_table_32* extra1,
                                 const vx_curve_table_32* extra2);

/// As the blend kernel with a toe curve first, mirror curves for tone and the
/// extras, no post curve, and no upper limit on the luminance result.
void vx_kernel_rgb_tone_blend_toe_32(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols,
                                     int32 rowStep, real32 strength, const vx_toe_curve_32* pre,
                                     const vx_mirror_curve_32* tone,
                                     const vx_mirror_curve_32* extra0,
                                     const vx_mirror_curve_32* extra1,
                                     const vx_mirror_curve_32* extra2);
