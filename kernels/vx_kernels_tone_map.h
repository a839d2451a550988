// Portable float kernels of the local tone mapper: guided upsampling of the
// low-resolution base, and the per-pixel log-luminance change.

#pragma once

#include "dng/dng_types.h"

/// Luminance of the tone mapper: (0.59·G + 0.3·R) + 0.11000001·B.
real32 ToneMapLuminance(real32 r, real32 g, real32 b);

/// The odd stop mapping of the local planes: x clamped to [−16, 16], f(0) = 0,
/// p(x) − 1 below 0 and 1 − p(−x) above, p the quadratic 2^y approximation.
real32 ToneMapStopMapping(real32 x);

/// Upsamples lowValue to full resolution with a 4×4 window whose taps are
/// weighted by a per-phase spatial table and by the closeness of the low
/// guide to the full-resolution guide (at least minWeight).
void vx_kernel_tone_map_upsample_32(const real32* guide, const real32* lowGuide,
                                    const real32* lowValue, real32* dst, uint32 rows,
                                    uint32 cols, real32 rowScale, real32 rowOffset,
                                    real32 colScale, real32 colOffset, real32 rowMin,
                                    real32 rowMax, real32 colMin, real32 colMax,
                                    int32 guideRowStep, int32 lowGuideRowStep,
                                    int32 lowValueRowStep, int32 dstRowStep,
                                    const real32* weights, int32 weightRowStride,
                                    int32 weightColStride, int32 phases, real32 minWeight,
                                    int32 top, int32 left);

/// Changes each pixel's log2 luminance by an amount from the base, its own log
/// luminance and the stage's curves, softly limited near white and the black
/// floor, and scales RGB by the luminance ratio (in place).
void vx_kernel_tone_map_32(real32* R, real32* G, real32* B, uint32 rgbRowStep,
                           const real32* base, uint32 baseRowStep, real32 unused0, real32 eps,
                           real32 logFloor, uint32 rows, uint32 cols, const real32* unused1,
                           const real32* unused2, const real32* unused3, real32 unused4,
                           real32 kLow, real32 kHigh, real32 detail, real32 knee, real32 m,
                           real32 aLowSlope, real32 aLowOffset, real32 aHighSlope,
                           real32 aHighOffset, real32 cLowSlope, real32 cLowOffset,
                           real32 cHighSlope, real32 cHighOffset, real32 e0, real32 e1,
                           real32 posGain, real32 negGain, real32 highSoft, real32 yFloor);

/// As vx_kernel_tone_map_32 with three amounts modulated per pixel by the
/// local planes A, B and C (each may be null, reading as 0).
void vx_kernel_tone_map_local_32(real32* R, real32* G, real32* B, uint32 rgbRowStep,
                                 const real32* base, uint32 baseRowStep, real32 unused0,
                                 real32 eps, real32 logFloor, const real32* planeA,
                                 uint32 planeAStep, const real32* planeB, uint32 planeBStep,
                                 const real32* planeC, uint32 planeCStep, uint32 rows,
                                 uint32 cols, const real32* unused1, const real32* unused2,
                                 const real32* unused3, real32 unused4, real32 amountA,
                                 real32 amountB, real32 amountC, real32 knee, real32 spread,
                                 real32 aLowSlope, real32 aLowOffset, real32 aHighSlope,
                                 real32 aHighOffset, real32 cLowSlope, real32 cLowOffset,
                                 real32 cHighSlope, real32 cHighOffset, real32 detailSlope,
                                 real32 detailOffset, real32 highSoft, bool monochrome,
                                 real32 floor);
