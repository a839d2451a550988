// The engine's table of pixel kernels. Every render stage reaches its
// per-pixel arithmetic only through gVXKernelSuite, so that start-up can put
// faster processor variants into chosen slots without any stage knowing.
//
// Layout rules: the slots keep their numbers forever (stages and tests
// address them by position), so new kernels only ever replace a slot's type
// and initial entry, never move a slot.

#pragma once

#include <cstddef>

#include "dng/dng_types.h"

class dng_matrix;

/// The parameter record of the halo-limited sharpening kernel (slot 149),
/// defined with that kernel's family.
struct vx_halo_sharpen_params;

/// Curve objects of the curve table and RGB tone kernels (slots 280 to 286),
/// defined with those families.
struct vx_curve_table_32;
struct vx_extended_curve_32;
struct vx_toe_curve_32;
struct vx_mirror_curve_32;
class dng_1d_table;

/// Stand-in type of the slots whose kernels and signatures come with a later
/// family (148, 174, 175, 184 to 287). A slot's type changes to its kernel's
/// signature when the kernel is written.
typedef void(vx_kernel_unspecified_proc)();

// --- slot signatures ------------------------------------------------------------
// Steps count samples of the buffer's own type; counts are unsigned unless a
// kernel's family says otherwise.

// 0, 1: table maps.
typedef void(MapTable16Proc)(const uint16* src, uint16* dst, uint32 count, const uint16* table);
typedef void(MapTableS16Proc)(const int16* src, int16* dst, uint32 count, const uint16* table);

// 2, 10, 11: Bayer hot pixels and row gains.
typedef void(BayerHotPixel16Proc)(const uint16* rowM2, const uint16* rowM1, const uint16* row0,
                                  const uint16* rowP1, const uint16* rowP2, uint16* dst,
                                  uint32 count, int32 phase, uint16 bright, uint16 dark);
typedef void(BayerRowGain16Proc)(uint16* row, uint32 gainEven, uint32 gainOdd, uint32 count,
                                 uint32 shift, bool clip);
typedef void(BayerRowPairGain16Proc)(uint16* row0, uint16* row1, uint32 gain0, uint32 gain1,
                                     uint32 count, uint32 shift, uint8 clip);

// 3, 16 to 21: staggered mosaic demosaic.
typedef void(TripletToYUV16Proc)(const uint16* c0, const uint16* c1, const uint16* c2, uint16* y,
                                 uint16* u, uint16* v, uint32 count);
typedef void(StaggeredHotPixel16Proc)(const uint16* rM2, const uint16* rM1, const uint16* r0,
                                      const uint16* rP1, const uint16* rP2, uint16* dst,
                                      uint32 count);
typedef void(StaggeredInterpolatePair16Proc)(const uint16* rM1, const uint16* r0,
                                             const uint16* rP1, uint16* e1, uint16* e2,
                                             uint32 count);
typedef void(StaggeredDirectionalSmooth16Proc)(const uint16* rM2, const uint16* rM1,
                                               const uint16* r0, const uint16* rP1,
                                               const uint16* rP2, uint16* dst, uint32 count,
                                               int32 threshold);
typedef void(StaggeredCompleteCandidates16Proc)(const uint16* mM1, const uint16* m0,
                                                const uint16* mP1, const uint16* pM1,
                                                const uint16* p0, const uint16* pP1,
                                                const uint16* qM1, const uint16* q0,
                                                const uint16* qP1, uint16* a0, uint16* b0,
                                                uint16* a2, uint16* b2, uint32 count, int32 e);
typedef void(StaggeredDirectionVote16Proc)(
    const uint16* yaM1, const uint16* ya0, const uint16* yaP1, const uint16* uaM1,
    const uint16* ua0, const uint16* uaP1, const uint16* vaM1, const uint16* va0,
    const uint16* vaP1, const uint16* ybM1, const uint16* yb0, const uint16* ybP1,
    const uint16* ubM1, const uint16* ub0, const uint16* ubP1, const uint16* vbM1,
    const uint16* vb0, const uint16* vbP1, uint16* vote, uint32 count);
typedef void(StaggeredBlendCandidates16Proc)(const uint16* a0, const uint16* a1, const uint16* a2,
                                             const uint16* b0, const uint16* b1, const uint16* b2,
                                             const uint16* wM1, const uint16* w0,
                                             const uint16* wP1, uint16* o0, uint16* o1,
                                             uint16* o2, uint32 count);

// 4 to 9: float Bayer demosaic.
typedef void(BayerGradients32Proc)(const real32* src, int32 srcRowStep, real32* dR, real32* dH,
                                   real32* dD, real32* dV, real32* lapH, real32* lapV,
                                   int32 count, int32 phase);
typedef void(BayerActivity32Proc)(const real32* lapH, const real32* lapV, int32 rowStep,
                                  real32* spreadH, real32* spreadV, uint32 count);
typedef void(BayerInterpolateGreen32Proc)(const real32* mosaic, const real32* dR,
                                          const real32* dH, const real32* dD, const real32* dV,
                                          const real32* spreadH, const real32* spreadV, real32 a,
                                          real32 b, real32 c, real32 d, int32 mosaicRowStep,
                                          int32 bufferRowStep, real32* green, real32* ambiguity,
                                          int32 rows, uint32 cols, int32 phase);
typedef void(BayerInterpolateColors32Proc)(const real32* mosaic, const real32* green,
                                           int32 mosaicRowStep, int32 bufferRowStep,
                                           real32* ownOut, real32* otherOut, int32 count,
                                           int32 phase);
typedef void(BayerRefineNonGreen32Proc)(const real32* x, const real32* g, const real32* y,
                                        const real32* w, int32 rowStep, real32* xOut,
                                        real32* gOut, real32* yOut, uint32 count, int32 phase,
                                        real32 limitDown, real32 limitUp);
typedef void(BayerRefineGreenSites32Proc)(const real32* a, const real32* g, const real32* b,
                                          const real32* w, real32* aOut, real32* gOut,
                                          real32* bOut, int32 rowStep, int32 count, int32 phase,
                                          real32 limitDown, real32 limitUp);

// 12 to 15: green balance.
typedef void(GreenSplitDifference32Proc)(const real32* mosaic, real32* diff, int32 rows,
                                         uint32 cols, int32 mosaicRowStep, int32 planeRowStep,
                                         uint32 phase, int32 rowKind);
typedef void(GreenSplitBlurDiagonal32Proc)(const real32* in, real32* out, int32 rows, uint32 cols,
                                           int32 inRowStep, int32 outRowStep, int32 radius,
                                           const real32* weights, uint32 phase);
typedef void(GreenSplitHighPass32Proc)(const real32* in, real32* out, int32 rows, uint32 cols,
                                       int32 inRowStep, int32 outRowStep, int32 radius,
                                       const real32* weights, uint32 phase);
typedef void(GreenSplitCorrect32Proc)(const real32* mosaic, const real32* diff, real32* dst,
                                      int32 rows, uint32 cols, int32 mosaicRowStep,
                                      real32 lowEven, real32 highEven, real32 lowOdd,
                                      real32 highOdd, int32 diffRowStep, int32 dstRowStep,
                                      int32 phase, int32 rowKind);

// 22 to 24: staggered mosaic output rows.
typedef void(StaggeredSplitRows16Proc)(const uint16* rM1, const uint16* r0, const uint16* rP1,
                                       uint16* evenOut, uint16* oddOut, uint32 count, int32 wl);
typedef void(Binomial3x3Row16Proc)(const uint16* rM1, const uint16* r0, const uint16* rP1,
                                   uint16* dst, uint32 count);
typedef void(SharpenCross16Proc)(const uint16* rM1, const uint16* r0, const uint16* rP1,
                                 uint16* dst, uint32 count, int32 wl);

// 25 to 28: four-colour square mosaic.
typedef void(SquareHotPixel16Proc)(const uint16* rM2, const uint16* rM1, const uint16* r0,
                                   const uint16* rP1, const uint16* rP2, uint16* dst,
                                   uint32 count);
typedef void(SquareDiagonalColor16Proc)(const uint16* rM2, const uint16* rM1, const uint16* r0,
                                        const uint16* rP1, const uint16* rP2, uint16* dst,
                                        uint32 count);
typedef void(SquareCompleteColors16Proc)(const uint16* mM2, const uint16* mM1, const uint16* m0,
                                         const uint16* mP1, const uint16* mP2, const uint16* dM1,
                                         const uint16* d0, const uint16* dP1, uint16* o1,
                                         uint16* o2, uint16* o3, uint16* o4, uint32 count);
typedef void(FourPlaneAdaptiveSmooth16Proc)(
    const uint16* p0M1, const uint16* p00, const uint16* p0P1, const uint16* p1M1,
    const uint16* p10, const uint16* p1P1, const uint16* p2M1, const uint16* p20,
    const uint16* p2P1, const uint16* p3M1, const uint16* p30, const uint16* p3P1, uint16* q0,
    uint16* q1, uint16* q2, uint16* q3, uint32 count, uint32 threshold);

// 29: row doubling.
typedef void(ClampedCubicRow16Proc)(const uint16* r0, const uint16* r1, const uint16* r2,
                                    const uint16* r3, uint16* dst, uint32 count, int32 w0,
                                    int32 w1, int32 w2, int32 w3);

// 30 to 32: maximum values.
typedef uint8(MaxValue8Proc)(const uint8* base, uint32 count0, uint32 count1, uint32 count2,
                             int32 step0, int32 step1, int32 step2);
typedef uint16(MaxValue16Proc)(const uint16* base, uint32 count0, uint32 count1, uint32 count2,
                               int32 step0, int32 step1, int32 step2);
typedef uint32(MaxValueU32Proc)(const uint32* base, uint32 count0, uint32 count1, uint32 count2,
                                int32 step0, int32 step1, int32 step2);

// 33 to 35: three-by-three colour matrices.
typedef void(ColorMatrixS16Proc)(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols,
                                 int32 rowStep, int32 m00, int32 m01, int32 m02, int32 a0,
                                 int32 m10, int32 m11, int32 m12, int32 a1, int32 m20, int32 m21,
                                 int32 m22, int32 a2, uint32 shift);
typedef void(TableColorMatrix8To16Proc)(const uint8* src, uint16* dst, uint32 rows, uint32 cols,
                                        int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                                        int32 dstPlaneStep, const uint16* table,
                                        const int16* matrix, int32 shift);
typedef void(ColorMatrix32Proc)(real32* p0, real32* p1, real32* p2, uint32 rows, uint32 cols,
                                int32 rowStep, bool clipToUnit, bool keepNegative,
                                const dng_matrix& matrix);

// 36 to 38: separable medians.
typedef void(HMedianS16Proc)(const int16* src, int16* dst, uint32 rows, uint32 cols,
                             int32 srcRowStep, int32 dstRowStep, uint32 radius);
typedef void(VMedianS16Proc)(const int16* src, int16* dst, uint32 rows, uint32 cols,
                             int32 srcRowStep, int32 dstRowStep, uint32 radius);
typedef void(ClampToSourceS16Proc)(const int16* src, int16* dst, uint32 rows, uint32 cols,
                                   int32 srcRowStep, int32 dstRowStep, int32 limit);

// 39, 40, 55, 56: sample encodings, in place.
typedef void(FlipSign16Proc)(uint16* data, uint32 rows, uint32 cols, uint32 planes,
                             int32 rowStep, int32 planeStep);
typedef void(ClampUnit32Proc)(real32* data, uint32 rows, uint32 cols, uint32 planes,
                              int32 rowStep, int32 planeStep);
typedef void(Expand15To16Proc)(uint16* data, uint32 rows, uint32 cols, uint32 planes,
                               int32 rowStep, int32 planeStep, bool toSigned);
typedef void(Reduce16To15Proc)(uint16* data, uint32 rows, uint32 cols, uint32 planes,
                               int32 rowStep, int32 planeStep, bool fromSigned);

// 41 to 54: area conversions between sample types.
#define VX_CONVERT_AREA_PROC(NAME, S, D)                                                        \
    typedef void(NAME)(const S* src, D* dst, uint32 rows, uint32 cols, uint32 planes,          \
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,                  \
                       int32 dstPlaneStep)
#define VX_CONVERT_AREA_MAX_PROC(NAME, S, D)                                                    \
    typedef void(NAME)(const S* src, D* dst, uint32 rows, uint32 cols, uint32 planes,          \
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,                  \
                       int32 dstPlaneStep, uint32 maximum)
#define VX_DITHER_AREA_PROC(NAME, S, D)                                                         \
    typedef void(NAME)(const S* src, const uint16* dither, D* dst, uint32 rows, uint32 cols,   \
                       uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,   \
                       int32 dstPlaneStep, uint32 ditherStride, uint32 ditherRow0,              \
                       uint32 ditherCol0, uint32 ditherMask)
VX_CONVERT_AREA_PROC(Convert8ToS16Proc, uint8, int16);
VX_CONVERT_AREA_PROC(Convert8To16Proc, uint8, uint16);
VX_CONVERT_AREA_PROC(ConvertS16To8Proc, int16, uint8);
VX_CONVERT_AREA_PROC(Convert16To8Proc, uint16, uint8);
VX_DITHER_AREA_PROC(DitherS16To8Proc, int16, uint8);
VX_DITHER_AREA_PROC(Dither16To8Proc, uint16, uint8);
VX_CONVERT_AREA_MAX_PROC(Convert8To32Proc, uint8, real32);
VX_CONVERT_AREA_MAX_PROC(ConvertS16To32Proc, int16, real32);
VX_CONVERT_AREA_MAX_PROC(Convert16To32Proc, uint16, real32);
VX_CONVERT_AREA_MAX_PROC(Convert32To8Proc, real32, uint8);
typedef void(Dither32To8Proc)(const real32* src, const uint16* dither, uint8* dst, uint32 rows,
                              uint32 cols, uint32 planes, int32 srcRowStep, int32 dstRowStep,
                              int32 srcPlaneStep, int32 dstPlaneStep, uint32 maximum,
                              uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0,
                              uint32 ditherMask);
VX_CONVERT_AREA_MAX_PROC(Convert32ToS16Proc, real32, int16);
VX_CONVERT_AREA_MAX_PROC(Convert32To16Proc, real32, uint16);
VX_DITHER_AREA_PROC(Dither32To16Proc, real32, uint16);
#undef VX_CONVERT_AREA_PROC
#undef VX_CONVERT_AREA_MAX_PROC
#undef VX_DITHER_AREA_PROC

// 57 to 60: block reductions.
typedef void(BlockMeanS16Proc)(const int16* src, int16* dst, uint32 outRows, uint32 outCols,
                               int32 srcRowStep, int32 dstRowStep, uint32 blockRows,
                               uint32 blockCols);
typedef void(BlockMean16Proc)(const uint16* src, uint16* dst, uint32 outRows, uint32 outCols,
                              int32 srcRowStep, int32 dstRowStep, uint32 blockRows,
                              uint32 blockCols);
typedef void(BlockMean32Proc)(const real32* src, real32* dst, uint32 outRows, uint32 outCols,
                              int32 srcRowStep, int32 dstRowStep, uint32 blockRows,
                              uint32 blockCols);
typedef void(Downsample2x2InPlace16Proc)(uint16* data, uint32 inRows, uint32 inCols,
                                         uint32 outRows, uint32 outCols, uint32 planes,
                                         int32 rowStep, int32 planeStep);

// 61 to 65, 71, 72, 74, 75: resampling. Positions and limits are 32.32
// fixed-point numbers, so they take 64 bits.
typedef void(HResampleRowsS16Proc)(const int16* src, int16* dst, uint32 rows, uint32 cols,
                                   int32 srcRowStep, int32 dstRowStep, int64 start, int64 step,
                                   int64 lower, int64 upper, const int16* weights, uint32 taps,
                                   int32 weightStep);
typedef void(HResampleRows32Proc)(const real32* src, real32* dst, uint32 rows, uint32 cols,
                                  int32 srcRowStep, int32 dstRowStep, int64 start, int64 step,
                                  int64 lower, int64 upper, const real32* weights, uint32 taps,
                                  int32 weightStep);
typedef void(HResamplePlanesS16Proc)(const int16* src, int16* dst, uint32 cols, uint32 planes,
                                     int32 srcPlaneStep, int32 dstPlaneStep, int64 start,
                                     int64 step, int64 lower, int64 upper, const int16* weights,
                                     uint32 taps, int32 weightStep);
typedef void(HResamplePlanes32Proc)(const real32* src, real32* dst, uint32 cols, uint32 planes,
                                    int32 srcPlaneStep, int32 dstPlaneStep, int64 start,
                                    int64 step, int64 lower, int64 upper, const real32* weights,
                                    uint32 taps, int32 weightStep);
typedef void(VResampleRowS16Proc)(const int16* src, int16* dst, uint32 cols, int32 srcRowStep,
                                  const int16* weights, uint32 taps);
typedef void(VResampleRow32Proc)(const real32* src, real32* dst, uint32 cols, int32 srcRowStep,
                                 const real32* weights, uint32 taps);
typedef void(NearestResampleRows16Proc)(const uint16* src, uint16* dst, uint32 rows, uint32 cols,
                                        int32 srcRowStep, int32 dstRowStep, int64 start,
                                        int64 step, int64 lower, int64 upper);
typedef void(TransposeBlock16Proc)(const uint16* src, uint16* dst, uint32 srcRows,
                                   uint32 srcCols, int32 srcRowStep, int32 dstRowStep);
typedef void(TransposeBlock32Proc)(const uint32* src, uint32* dst, uint32 srcRows,
                                   uint32 srcCols, int32 srcRowStep, int32 dstRowStep);

// 66 to 70: interleaving rows, used by the area-copy replacements.
typedef void(Interleave3Planes8Proc)(const uint8* a, const uint8* b, const uint8* c, uint8* out,
                                     uint32 count);
typedef void(Interleave3Planes16Proc)(const uint16* a, const uint16* b, const uint16* c,
                                      uint16* out, uint32 count);
typedef void(Interleave4Planes16Proc)(const uint16* a, const uint16* b, const uint16* c,
                                      const uint16* d, uint16* out, uint32 count);
typedef void(Deinterleave3Planes8Proc)(const uint8* in, uint8* a, uint8* b, uint8* c,
                                       uint32 count);
typedef void(Deinterleave3Planes16Proc)(const uint16* in, uint16* a, uint16* b, uint16* c,
                                        uint32 count);

// 73, 92 to 97: colour and tone of 16-bit pipe pixels, in place.
typedef void(RGBToGrayS16Proc)(int16* p0, const int16* p1, const int16* p2, uint32 rows,
                               uint32 cols, int32 rowStep, int32 w0, int32 w1, int32 w2);
typedef void(ExposureRampS16Proc)(int16* plane, uint32 rows, uint32 cols, int32 rowStep,
                                  const uint16* table, real64 slope, real64 black,
                                  real64 toeRadius, real64 toeScale);
typedef void(RGBToneS16Proc)(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols,
                             int32 rowStep, const uint16* table);
typedef void(RGBToYCCS16Proc)(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols,
                              int32 rowStep, int32 k1, int32 k2);
typedef void(YCCToRGBS16Proc)(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols,
                              int32 rowStep);
typedef void(ThresholdS16Proc)(int16* plane, uint32 rows, uint32 cols, int32 rowStep,
                               int16 threshold, int16 low, int16 high);
typedef void(ClipWarningS16Proc)(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols,
                                 int32 rowStep, bool shadowFlag, bool highlightFlag,
                                 int16 shadowThreshold, int16 highlightThreshold,
                                 int16 shadow0, int16 shadow1, int16 shadow2, int16 highlight0,
                                 int16 highlight1, int16 highlight2, bool singleChannel);

// 76 to 81: white-balance statistics.
typedef void(SumBelowThreshold3Planes16Proc)(const uint16* row, uint32 count, int32 planeStep,
                                             uint32 threshold, uint32* sum0, uint32* sum1,
                                             uint32* sum2);
typedef void(SumMinWeighted3Planes16Proc)(const uint16* row, uint32 count, int32 planeStep,
                                          uint32 threshold, uint64* sum0, uint64* sum1,
                                          uint64* sum2);
typedef void(SumColorWeighted3Planes16Proc)(const uint16* row, uint32 count, int32 planeStep,
                                            uint32 threshold, uint64* sum0, uint64* sum1,
                                            uint64* sum2, real32 scale);
typedef void(SumBelowThreshold4Planes16Proc)(const uint16* row, uint32 count, int32 planeStep,
                                             uint32 threshold, uint32* sum0, uint32* sum1,
                                             uint32* sum2, uint32* sum3);
typedef void(SumImageWeighted3Planes16Proc)(const uint16* row, const uint16* weightRow,
                                            uint32 count, int32 planeStep,
                                            int32 weightPlaneStep, uint32 threshold,
                                            uint64* sum0, uint64* sum1, uint64* sum2);
typedef void(SumImageWeighted4Planes16Proc)(const uint16* row, const uint16* weightRow,
                                            uint32 count, int32 planeStep,
                                            int32 weightPlaneStep, uint32 threshold,
                                            uint64* sum0, uint64* sum1, uint64* sum2,
                                            uint64* sum3);

// 82 to 91: camera colours to RGB.
typedef void(ABCToRGBS16Proc)(const int16* a, const int16* b, const int16* c, int16* r,
                              int16* g, int16* bl, uint32 rows, uint32 cols, int32 srcRowStep,
                              int32 dstRowStep, uint32 wA, uint32 wB, uint32 clip, uint32 gain,
                              int32 m0A, int32 m0B, int32 m0C, int32 m1A, int32 m1B, int32 m1C,
                              int32 m2A, int32 m2B, int32 m2C, uint32 shift);
typedef void(ABCToRGB32Proc)(const real32* a, const real32* b, const real32* c, real32* r,
                             real32* g, real32* bl, uint32 rows, uint32 cols, int32 srcRowStep,
                             int32 dstRowStep, real32 wA, real32 wB, real32 clip, real32 gain,
                             real32 m0A, real32 m0B, real32 m0C, real32 m1A, real32 m1B,
                             real32 m1C, real32 m2A, real32 m2B, real32 m2C);
typedef void(ABCDToRGBS16Proc)(const int16* a, const int16* b, const int16* c, const int16* d,
                               int16* r, int16* g, int16* bl, uint32 rows, uint32 cols,
                               int32 srcRowStep, int32 dstRowStep, uint32 wA, uint32 wB,
                               uint32 wC, uint32 clip, uint32 gain, int32 m0A, int32 m0B,
                               int32 m0C, int32 m0D, int32 m1A, int32 m1B, int32 m1C, int32 m1D,
                               int32 m2A, int32 m2B, int32 m2C, int32 m2D, uint32 shift);
typedef void(ABCDToRGB32Proc)(const real32* a, const real32* b, const real32* c, const real32* d,
                              real32* r, real32* g, real32* bl, uint32 rows, uint32 cols,
                              int32 srcRowStep, int32 dstRowStep, real32 wA, real32 wB,
                              real32 wC, real32 clip, real32 gain, real32 m0A, real32 m0B,
                              real32 m0C, real32 m0D, real32 m1A, real32 m1B, real32 m1C,
                              real32 m1D, real32 m2A, real32 m2B, real32 m2C, real32 m2D);
typedef void(ABCToRGBLocal32Proc)(const real32* a, const real32* b, const real32* c, real32* r,
                                  real32* g, real32* bl, uint32 rows, uint32 cols,
                                  int32 srcRowStep, int32 dstRowStep, int32 unclamped,
                                  real32 wA, real32 wB, real32 clip, real32 pedestal,
                                  real32 m0A, real32 m0B, real32 m0C, real32 m1A, real32 m1B,
                                  real32 m1C, real32 m2A, real32 m2B, real32 m2C);
typedef void(ABCToRGBLocalTempTint32Proc)(
    const real32* a, const real32* b, const real32* c, const real32* temperature,
    const real32* tint, real32* r, real32* g, real32* bl, uint32 rows, uint32 cols,
    int32 srcRowStep, int32 dstRowStep, int32 temperatureRowStep, int32 tintRowStep,
    int32 unclamped, real32 wA, real32 wB, real32 clip, real32 pedestal, real32 m0A, real32 m0B,
    real32 m0C, real32 m1A, real32 m1B, real32 m1C, real32 m2A, real32 m2B, real32 m2C,
    const real32* tabA, const real32* tabB, const real32* tabC, real32 gridScale,
    int32 gridWidth);
typedef void(ABCLocalWBOnly32Proc)(const real32* a, const real32* b, const real32* c,
                                   const real32* temperature, const real32* tint, real32* aOut,
                                   real32* bOut, real32* cOut, uint32 rows, uint32 cols,
                                   int32 srcRowStep, int32 dstRowStep, int32 temperatureRowStep,
                                   int32 tintRowStep, int32 unclamped, real32 pedestal,
                                   real32 wA, real32 wB, const real32* tabA, const real32* tabB,
                                   const real32* tabC, real32 gridScale, int32 gridWidth,
                                   int32 apply);
typedef void(ABCDToRGBLocal32Proc)(const real32* a, const real32* b, const real32* c,
                                   const real32* d, real32* r, real32* g, real32* bl,
                                   uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep,
                                   int32 unclamped, real32 wA, real32 wB, real32 wC, real32 clip,
                                   real32 gain, real32 pedestal, real32 m0A, real32 m0B,
                                   real32 m0C, real32 m0D, real32 m1A, real32 m1B, real32 m1C,
                                   real32 m1D, real32 m2A, real32 m2B, real32 m2C, real32 m2D);
typedef void(ABCDToRGBLocalTempTint32Proc)(
    const real32* a, const real32* b, const real32* c, const real32* d, const real32* temperature,
    const real32* tint, real32* r, real32* g, real32* bl, uint32 rows, uint32 cols,
    int32 srcRowStep, int32 dstRowStep, int32 temperatureRowStep, int32 tintRowStep,
    int32 unclamped, real32 wA, real32 wB, real32 wC, real32 clip, real32 gain, real32 pedestal,
    real32 m0A, real32 m0B, real32 m0C, real32 m0D, real32 m1A, real32 m1B, real32 m1C,
    real32 m1D, real32 m2A, real32 m2B, real32 m2C, real32 m2D, const real32* tabA,
    const real32* tabB, const real32* tabC, const real32* tabD, real32 gridScale,
    int32 gridWidth);
typedef void(ABCDLocalWBOnly32Proc)(const real32* a, const real32* b, const real32* c,
                                    const real32* d, const real32* temperature,
                                    const real32* tint, real32* aOut, real32* bOut,
                                    real32* cOut, real32* dOut, uint32 rows, uint32 cols,
                                    int32 srcRowStep, int32 dstRowStep,
                                    int32 temperatureRowStep, int32 tintRowStep,
                                    int32 unclamped, real32 wA, real32 wB, real32 wC,
                                    real32 pedestal, const real32* tabA, const real32* tabB,
                                    const real32* tabC, const real32* tabD, real32 gridScale,
                                    int32 gridWidth, int32 apply);

// 98 to 100: 16-bit symmetric blurs and detail sharpening.
typedef void(SymmetricBlurRowsS16Proc)(const int16* src, int16* dst, uint32 rows, uint32 cols,
                                       int32 srcRowStep, int32 dstRowStep, uint32 radius,
                                       const int16* weights);
typedef void(SymmetricBlurColumnsS16Proc)(const int16* src, int16* dst, uint32 rows,
                                          uint32 cols, int32 srcRowStep, int32 dstRowStep,
                                          uint32 radius, const int16* weights);
typedef void(DetailSharpenS16Proc)(const int16* p, const int16* q, const int16* r, int16* dst,
                                   uint32 count, int32 amount, int32 threshold, int32 blend,
                                   int32 smoothing, int32 flatLimit, int32 flatSlope);

// 101 to 105: vignette gains.
typedef void(VignetteGain32Proc)(real32* p0, real32* p1, real32* p2, const real32* gain,
                                 uint32 rows, uint32 cols, real64 pivot, int32 planeRowStep,
                                 int32 gainRowStep, bool clamp);
typedef void(VignetteLightenS16Proc)(int16* p0, int16* p1, int16* p2, const uint16* gain,
                                     uint32 rows, uint32 cols, int32 planeRowStep,
                                     int32 gainRowStep, uint32 fractionBits);
typedef void(VignetteLighten32Proc)(real32* p0, real32* p1, real32* p2, const real32* gain,
                                    uint32 rows, uint32 cols, int32 planeRowStep,
                                    int32 gainRowStep);
typedef void(VignetteGainHighlightsS16Proc)(int16* p0, const uint16* gain, uint32 rows,
                                            uint32 cols, int32 planeRowStep, int32 planeStep,
                                            real32 highlights, real32 white, int32 gainRowStep);
typedef void(VignetteGainHighlights32Proc)(real32* p0, const real32* gain, uint32 rows,
                                           uint32 cols, int32 planeRowStep, int32 planeStep,
                                           real32 highlights, real32 white, int32 gainRowStep);

// 106 to 111: min and max filters.
typedef void(RankFilterS16Proc)(const int16* src, int16* dst, uint32 rows, uint32 cols,
                                int32 srcRowStep, int32 dstRowStep, uint32 radius);
typedef RankFilterS16Proc MinFilterHS16Proc;
typedef RankFilterS16Proc MaxFilterHS16Proc;
typedef RankFilterS16Proc MinFilterVS16Proc;
typedef RankFilterS16Proc MaxFilterVS16Proc;
typedef void(AccumulateS16Proc)(const int16* src, int16* dst, uint32 rows, uint32 cols,
                                int32 srcRowStep, int32 dstRowStep);
typedef AccumulateS16Proc MinAccumulateS16Proc;
typedef AccumulateS16Proc MaxAccumulateS16Proc;

// 112 to 118, 154, 155: hue-range conversions, saturation, hue tables, grey mix.
typedef void(RGBToHueRange32Proc)(const real32* r, const real32* g, const real32* b,
                                  real32* minOut, real32* maxOut, real32* hueOut,
                                  real32* rangeOut, uint32 rows, uint32 cols,
                                  int32 colourRowStep, int32 hueRangeRowStep, bool smooth);
typedef void(HueRangeToRGB32Proc)(const real32* minIn, const real32* maxIn, const real32* hueIn,
                                  real32* r, real32* g, real32* b, uint32 rows, uint32 cols,
                                  int32 hueRangeRowStep, int32 colourRowStep, bool smooth,
                                  bool overrange);
typedef void(HSLTableAdjust32Proc)(real32* minP, real32* maxP, real32* hueP,
                                   const real32* range, uint32 rows, uint32 cols,
                                   int32 rowStep, const real32* hueTable,
                                   const real32* luminanceTable, const real32* saturationTable,
                                   const real32* retentionTable, uint32 n, bool overrange);
typedef void(SaturationIncrease32Proc)(real32* minP, real32* maxP, const real32* hue,
                                       uint32 rows, uint32 cols, int32 rowStep, real32 amount,
                                       bool overrange);
typedef void(SaturationDecrease32Proc)(real32* minP, real32* maxP, uint32 rows, uint32 cols,
                                       int32 rowStep, real32 amount);
typedef void(MapRowsInPlaceS16Proc)(int16* row, uint32 rows, uint32 cols, int32 rowStep,
                                    const uint16* table);
typedef void(GrayMix32Proc)(real32* r, real32* g, real32* b, uint32 rows, uint32 cols,
                            int32 rowStep, const real32* mixTable, uint32 n, bool smooth,
                            bool overrange);
typedef void(HSLTableAdjustLocal32Proc)(
    real32* minP, real32* maxP, real32* hueP, const real32* range, uint32 rows, uint32 cols,
    real32 midpoint, int32 rowStep, const real32* hueTable, const real32* luminanceTable,
    const real32* saturationTable, const real32* retentionTable, uint32 n,
    const real32* luminanceAmounts, int32 luminanceStep, const real32* contrastAmounts,
    int32 contrastStep, const real32* saturationAmounts, int32 saturationStep, bool overrange);
typedef void(LuminanceTune32Proc)(real32* value, uint32 rows, uint32 cols, int32 rowStep,
                                  const real32* luminosity, int32 luminosityStep,
                                  real32 midpoint, const real32* contrast, int32 contrastStep);

// 119, 120: bilateral grid.
typedef void(BilateralSplat32Proc)(const real32* src, uint32 rows, uint32 cols, int32 srcRowStep,
                                   uint32 shift, uint32 bins, real32* sums, real32* weights,
                                   int32 gridRowStep, int32 binStep);
typedef void(BilateralSlice32Proc)(const real32* guide, int32 guideRowStep, real32* dst,
                                   int32 dstRowStep, uint32 rowPhase, uint32 colPhase,
                                   uint32 rows, uint32 cols, uint32 shift, uint32 bins,
                                   const real32* sums, const real32* weights, int32 gridRowStep,
                                   int32 binStep);

// 121 to 123: float symmetric blurs.
typedef void(SymmetricBlurRows32Proc)(const real32* src, real32* dst, uint32 rows, uint32 cols,
                                      int32 srcRowStep, int32 dstRowStep, uint32 radius,
                                      const real32* weights);
typedef SymmetricBlurRows32Proc SymmetricBlurColumns32Proc;
typedef void(SymmetricBlurAxisClamped32Proc)(const real32* src, real32* dst, uint32 rows,
                                             uint32 cols, uint32 axisLength, int32 srcRowStep,
                                             int32 srcAxisStep, int32 dstRowStep,
                                             int32 dstAxisStep, uint32 radius,
                                             const real32* weights);

// 124 to 126: camera to grey, grey histogram.
typedef void(CameraToGray3Ch16Proc)(const uint16* p, const uint16* q, const uint16* r,
                                    uint16* dst, uint32 rows, uint32 cols, int32 srcRowStep,
                                    int32 dstRowStep, uint32 gainP, uint32 gainQ, int32 weightP,
                                    int32 weightQ, int32 weightR);
typedef void(CameraToGray4Ch16Proc)(const uint16* p, const uint16* q, const uint16* r,
                                    const uint16* s, uint16* dst, uint32 rows, uint32 cols,
                                    int32 srcRowStep, int32 dstRowStep, uint32 gainP,
                                    uint32 gainQ, uint32 gainR, int32 weightP, int32 weightQ,
                                    int32 weightR, int32 weightS);
typedef void(GrayHistogramCount16Proc)(const uint16* row, uint32 rows, uint32 cols,
                                       int32 rowStep, uint32* histogram);

// 127 to 131: healing.
typedef void(MaskedCopy32Proc)(const real32* src, int32 srcRowStep, real32* dst,
                               int32 dstRowStep, uint32 rows, uint32 cols, const uint8* mask,
                               int32 maskRowStep);
typedef void(HealDetailTransfer32Proc)(const real32* x, int32 xRowStep, const real32* y,
                                       int32 yRowStep, real32* z, int32 zRowStep, uint32 rows,
                                       uint32 cols);
typedef void(BiharmonicStep32Proc)(const real32* src, int32 srcRowStep, real32* dst,
                                   int32 dstRowStep, uint32 rows, uint32 cols);
typedef void(HarmonicStepMasked32Proc)(const real32* src, int32 srcRowStep, real32* dst,
                                       int32 dstRowStep, const uint8* mask, int32 maskRowStep,
                                       uint32 rows, uint32 cols);
typedef HarmonicStepMasked32Proc BiharmonicStepMasked32Proc;

// 132 to 135: range-weighted 3x3 smoothing.
typedef void(RangeSmooth32Proc)(const real32* src, real32* dst, uint32 count, int32 rowStep,
                                real32 scale, real32 amount);
typedef void(GuidedRangeSmooth32Proc)(const real32* guide, const real32* srcA,
                                      const real32* srcB, real32* dstA, real32* dstB,
                                      uint32 count, int32 rowStep, real32 guideScale,
                                      real32 scaleA, real32 scaleB);
typedef RangeSmooth32Proc GradientRangeSmooth32Proc;
typedef void(MosaicGradientRangeSmooth32Proc)(const real32* src, real32* dst, uint32 count,
                                              int32 rowStep, uint32 phase, real32 scale,
                                              real32 amount);

// 136 to 139: 5/3 wavelet lifting.
typedef void(WaveletForwardRows32Proc)(real32* image, real32* lowScratch, real32* highScratch,
                                       uint32 rows, uint32 width, int32 rowStep);
typedef void(WaveletForwardColumns32Proc)(real32* image, real32* lowScratch,
                                          real32* highScratch, uint32 length, uint32 columns,
                                          int32 rowStep);
typedef WaveletForwardColumns32Proc WaveletInverseColumns32Proc;
typedef void(WaveletInverseRows32Proc)(real32* image, real32* lowScratch, real32* highScratch,
                                       uint32 rows, uint32 width, int32 rowStep, bool clamp);

// 140 to 144: rank clip and three-tap smoothing.
typedef void(RankClipS16Proc)(const int16* above, const int16* centre, const int16* below,
                              int16* dst, uint32 count, uint32 level);
typedef void(RankClip32Proc)(const real32* above, const real32* centre, const real32* below,
                             real32* dst, uint32 count, uint32 level);
typedef void(MosaicDiagonalSmooth32Proc)(const real32* above, const real32* centre,
                                         const real32* below, real32* dst, uint32 count,
                                         bool phase, real32 limit);
typedef void(Blur3Horizontal32Proc)(const real32* src, real32* dst, uint32 count, real32 w);
typedef void(Blur3Vertical32Proc)(const real32* src, real32* dst, uint32 count, int32 rowStep,
                                  real32 w);

// 145 to 147, 149 to 153: luma, local contrast, sharpening, hue/saturation maps.
typedef void(RGBToLumaS16Proc)(const int16* p0, const int16* p1, const int16* p2, int16* dst,
                               uint32 rows, uint32 cols, int32 planeRowStep, int32 dstRowStep);
typedef void(RGBToLuma32Proc)(const real32* p0, const real32* p1, const real32* p2, real32* dst,
                              uint32 rows, uint32 cols, int32 planeRowStep, int32 dstRowStep);
typedef void(LocalContrastS16Proc)(const int16* blurred, int16* p0, int16* p1, int16* p2,
                                   uint32 rows, uint32 cols, real32 amount,
                                   int32 blurredRowStep, int32 colourRowStep);
typedef void(HaloLimitedSharpenS16Proc)(const int16* y, const int16* blur1, const int16* blur2,
                                        const int16* lo, const int16* hi, const int16* mask,
                                        int16* dst, uint32 count,
                                        const vx_halo_sharpen_params* params, uint32 mode);
typedef void(PerceptualRangeMaskS16Proc)(const int16* p, int16* q, uint32 count, real32 gain);
typedef void(LinearRangeMaskS16Proc)(const int16* p, int16* q, uint32 count, real32 gain);
typedef void(HueSatMap32Proc)(real32* r, real32* g, real32* b, uint32 count, uint32 hueDivisions,
                              uint32 satDivisions, real32 amount, const real32* map,
                              bool overrange);
typedef void(HueSatValMap32Proc)(real32* r, real32* g, real32* b, uint32 count,
                                 uint32 hueDivisions, uint32 satDivisions, real32 valueScale,
                                 real32 amount, uint32 valDivisions, const real32* map,
                                 const real32* encodeTable, const real32* decodeTable,
                                 bool overrange);

// 156 to 173: masks, plane arithmetic, gains, toning, localized detail.
typedef void(PaintDab32Proc)(real32* mask, int32 rowStep, uint32 rows, uint32 cols,
                             real32 target, real32 amount, real32 radiusRows, real32 radiusCols,
                             real32 centreWeight, real32 rowOffset, real32 colOffset);
typedef void(PaintDabPower32Proc)(real32* mask, int32 rowStep, uint32 rows, uint32 cols,
                                  real32 target, real32 amount, real32 radiusRows,
                                  real32 radiusCols, real32 exponent1, real32 exponent2,
                                  real32 rowOffset, real32 colOffset);
typedef void(PaintDabRangeMask32Proc)(real32* mask, int32 rowStep, const real32* range,
                                      const real32* colour0, const real32* colour1,
                                      const real32* colour2, real32 target, real32 amount,
                                      real32 radiusRows, real32 radiusCols, real32 centreWeight,
                                      real32 rowOffset, real32 colOffset, int32 colourRowStep,
                                      uint32 rows, uint32 cols);
typedef void(ScreenAccumulate32Proc)(const real32* src, int32 srcStep, real32* dst,
                                     int32 dstStep, int32 rows, int32 cols, real32 amount);
typedef void(BlendTowardValue32Proc)(const real32* src, int32 srcStep, real32* dst,
                                     int32 dstStep, int32 rows, int32 cols, real32 value,
                                     real32 amount);
typedef void(InvertMask32Proc)(const real32* src, int32 srcStep, real32* dst, int32 dstStep,
                               uint32 rows, uint32 cols);
typedef void(LinearGradientMask32Proc)(real32* mask, int32 rowStep, uint32 rows, uint32 cols,
                                       real64 origin, real64 perColumn, real64 perRow,
                                       real64 low, real64 high);
typedef void(AddPlanes32Proc)(const real32* a, int32 aStep, const real32* b, int32 bStep,
                              real32* dst, int32 dstStep, uint32 rows, uint32 cols, bool clamp);
typedef void(AddConstant32Proc)(real32* plane, int32 rowStep, uint32 rows, uint32 cols,
                                bool clamp, real32 constant);
typedef void(MultiplyPlane32Proc)(const real32* src, int32 srcStep, real32* dst, int32 dstStep,
                                  uint32 rows, uint32 cols, bool clamp);
typedef void(ScalePlane32Proc)(const real32* src, int32 srcStep, real32* dst, int32 dstStep,
                               uint32 rows, uint32 cols, real32 factor, bool clamp);
typedef void(AccumulateScaled32Proc)(const real32* src, int32 srcStep, real32* dst,
                                     int32 dstStep, uint32 rows, uint32 cols, real32 amount);
typedef void(FillLightGain32Proc)(const uint16* index, int32 indexStep, const real32* exponent,
                                  int32 exponentStep, real32* gain, int32 gainStep, uint32 rows,
                                  uint32 cols, const real32* table);
typedef void(ApplyGainRGB32Proc)(real32* p0, real32* p1, real32* p2, int32 planeStep,
                                 const real32* gain, int32 gainStep, uint32 rows, uint32 cols);
typedef void(ScaleOffsetRGB32Proc)(real32* p0, real32* p1, real32* p2, int32 planeStep,
                                   uint32 rows, uint32 cols, real32 scale, real32 offset);
typedef void(LocalColorToning32Proc)(real32* r, real32* g, real32* b, int32 colourStep,
                                     const real32* blueYellow, int32 blueYellowStep,
                                     const real32* magentaGreen, int32 magentaGreenStep,
                                     uint32 rows, uint32 cols);
typedef void(LocalizedDetailS16Proc)(
    int16* r, int16* g, int16* b, int32 colourStep, const int16* luma, int32 lumaStep,
    real32 globalClarity, real32 mixWeight, real32 sharpenGain, const int16* clarityBlur,
    int32 clarityBlurStep, const real32* clarityAmount, int32 clarityAmountStep,
    const int16* fineBlur, int32 fineBlurStep, const int16* coarseBlur, int32 coarseBlurStep,
    const real32* sharpnessAmount, int32 sharpnessAmountStep, uint32 rows, uint32 cols,
    bool allowPositiveClarity);
typedef void(WeightedSumPlanes32Proc)(const real32* a, int32 aStep, const real32* b,
                                      int32 bStep, real32* dst, int32 dstStep, real32 weightA,
                                      real32 weightB, uint32 rows, uint32 cols, bool clamp);

// 176 to 183: output and iterative sharpening, guided chroma smoothing.
typedef void(OutputSharpenLumaS16Proc)(const int16* red, const int16* green, const int16* blue,
                                       int16* blurredRed, int16* blurredGreen,
                                       int16* blurredBlue, real32 amount, real32 threshold,
                                       real32 mix, uint32 rows, uint32 cols, int32 colourStep,
                                       int32 blurredStep);
typedef void(SharpenStepS16Proc)(const int16* base, const int16* blurred, int16* target,
                                 uint32 rows, uint32 cols, int32 baseStep, real32 amount,
                                 int32 blurredStep, int32 targetStep);
typedef void(SharpenCombineS16Proc)(int16* red, int16* green, int16* blue, const int16* luma,
                                    const int16* sharpA, const int16* sharpB, real32 mixAB,
                                    real32 haloRange, real32 overshoot, real32 darkSlope,
                                    real32 darkOffset, real32 lumaSlope, real32 lumaOffset,
                                    real32 maskMix, const int16* mask, const int16* lower,
                                    const int16* upper, uint32 rows, uint32 cols,
                                    int32 colourStep, int32 planeStep, real32 softLimit,
                                    real32 detailOffset, int32 mode);
typedef void(OutputSharpenOverlayS16Proc)(int16* image, const int16* sharpened,
                                          const int16* sharpenedBlur, uint32 rows, uint32 cols,
                                          int32 imageStep, real32 amount, real32 riseSlope,
                                          real32 riseOffset, real32 fallSlope,
                                          real32 fallOffset, int32 sharpenedStep,
                                          int32 sharpenedBlurStep);
typedef void(ChromaSmooth32Proc)(const real32* guide, const real32* planeA,
                                 const real32* planeB, real32* outA, real32* outB, uint32 rows,
                                 real32 guideScale, real32 scaleA, real32 scaleB,
                                 real32 spatialScale, uint32 cols, int32 inStep, int32 outStep,
                                 int32 radius);
typedef ChromaSmooth32Proc ChromaSmoothH32Proc;
typedef ChromaSmooth32Proc ChromaSmoothV32Proc;
typedef void(ChromaSmoothClamped32Proc)(const real32* guide, const real32* planeA,
                                        const real32* planeB, real32* outA, real32* outB,
                                        uint32 rows, real32 guideScale, real32 scaleA,
                                        real32 scaleB, real32 curvature, real32 mix,
                                        uint32 cols, int32 inStep, int32 outStep, int32 radius);
typedef ChromaSmoothClamped32Proc ChromaSmoothClampedH32Proc;
typedef ChromaSmoothClamped32Proc ChromaSmoothClampedV32Proc;

// Slots of the later families whose signatures are fixed already.
typedef void(vx_kernel_row_filter3_32Proc)(const real32* src, real32* dst, int32 count, real32 w0, real32 w1,
                                       real32 w2);
typedef void(vx_kernel_column_filter3_32Proc)(const real32* src, real32* dst, uint32 count, int32 step,
                                          real32 w0, real32 w1, real32 w2);
typedef void(vx_kernel_mask_margin_16Proc)(const uint16* src, uint16* dst, uint32 rows, uint32 cols,
                                       int32 srcRowStep, int32 dstRowStep, uint32 margin);
typedef void(vx_kernel_fill_8Proc)(uint8* dst, uint32 count, int32 value);
typedef void(vx_kernel_fill_16Proc)(uint16* dst, uint32 count, uint32 value);
typedef void(vx_kernel_fill_32Proc)(uint32* dst, uint32 count, uint32 value);
typedef bool(vx_kernel_area_is_uniform_8Proc)(const uint8* data, uint32 value, uint32 rows,
                                          uint32 cols, int32 rowStep);
typedef bool(vx_kernel_area_is_uniform_16Proc)(const uint16* data, uint32 value, uint32 rows,
                                           uint32 cols, int32 rowStep);
typedef bool(vx_kernel_area_is_uniform_32Proc)(const uint32* data, uint32 value, uint32 rows,
                                           uint32 cols, int32 rowStep);
typedef void(vx_kernel_grain_apply_16Proc)(int16* p0, int16* p1, int16* p2, const int16* layer,
                                       uint32 rows, uint32 cols, real32 strength, real32 slopeA,
                                       real32 offsetA, real32 slopeB, real32 offsetB,
                                       int32 imageRowStep, int32 layerRowStep);
typedef void(vx_kernel_grain_build_apply_16Proc)(
    const int16* i0, const int16* i1, const int16* i2, const int16* srcA, const int16* srcB,
    const int16* noise, real32 strength, real32 slopeA, real32 offsetA, real32 slopeB,
    real32 offsetB, real32 diffScale, real32 noiseAmount, real32 blend, int16* o0, int16* o1,
    int16* o2, uint32 rows, uint32 cols, int32 imageRowStep, int32 outRowStep,
    int32 sourceRowStep);
typedef void(vx_kernel_grain_build_16Proc)(const int16* srcA, const int16* srcB, const int16* noise,
                                       int16* layer, uint32 rows, uint32 cols, real32 diffScale,
                                       real32 noiseAmount, real32 blend, int32 sourceRowStep,
                                       int32 layerRowStep);
typedef void(vx_kernel_texture_to_ycc_32Proc)(real32* p0, real32* p1, real32* p2, int32 rowStep,
                                          uint32 rows, int32 cols);
typedef void(vx_kernel_guided_products_32Proc)(
    const real32* guide, const real32* x1, const real32* x2, int32 inRowStep,
    real32* guideSquared, real32* guideX1, real32* guideX2, int32 outRowStep, uint32 rows,
    int32 cols);
typedef void(vx_kernel_guided_coefficients_32Proc)(
    real32* m0, real32* m1, real32* m2, real32* m00, real32* m01, real32* m02, real32 eps0,
    real32 eps1, real32 eps2, int32 rowStep, uint32 rows, int32 cols);
typedef void(vx_kernel_guided_apply_32Proc)(
    const real32* a0, const real32* b0, const real32* a1, const real32* b1, const real32* a2,
    const real32* b2, real32 low, real32 high, int32 coeffRowStep, const real32* guide,
    int32 guideRowStep, real32* out0, real32* out1, real32* out2, int32 outRowStep,
    uint32 rows, uint32 cols);
typedef void(vx_kernel_texture_from_ycc_32Proc)(
    const real32* f0, const real32* f1, const real32* f2, int32 filteredRowStep,
    const real32* u0, const real32* u1, real32 amount, real32 strength, const real32* u2,
    int32 unfilteredRowStep, const real32* mask, int32 maskRowStep, real32* out0,
    real32* out1, real32* out2, int32 outRowStep, uint32 rows, int32 cols, bool unclamped);
typedef void(vx_kernel_watermark_blend_16Proc)(
    const int16* src0, const int16* src1, const int16* src2, const int16* coverage,
    int16* dst0, int16* dst1, real32 opacity, int16* dst2, uint32 rows, uint32 cols,
    int32 srcRowStep, int32 coverageRowStep, int32 dstRowStep);
typedef void(vx_kernel_watermark_alpha_weight_16Proc)(
    const int16* alpha, int16* coverage, int32 rows, uint32 cols, int32 alphaRowStep,
    int32 coverageRowStep, real32 amount);
typedef void(vx_kernel_watermark_alpha_union_16Proc)(
    const int16* coverage, int16* alpha, int32 rows, uint32 cols, int32 coverageRowStep,
    int32 alphaRowStep, real32 amount);
typedef void(vx_kernel_depth_weighted_median_32Proc)(
    const real32* depth, int32 depthRowStep, const real32* weight, int32 weightRowStep,
    real32* out, int32 outRowStep, int32 radius, int32 rows, int32 cols, const real32* table);
typedef void(vx_kernel_map_table_16Proc)(uint16* data, uint32 rows, uint32 cols, int32 rowStep,
                                     const uint16* table);
typedef bool(vx_kernel_correlation_32Proc)(const real32* a, const real32* b, uint32 count,
                                       real32* out);

// 226, 235, 236: tone map.
typedef void(vx_kernel_tone_map_upsample_32Proc)(
    const real32* guide, const real32* lowGuide, const real32* lowValue, real32* dst, uint32 rows,
    uint32 cols, real32 rowScale, real32 rowOffset, real32 colScale, real32 colOffset,
    real32 rowMin, real32 rowMax, real32 colMin, real32 colMax, int32 guideRowStep,
    int32 lowGuideRowStep, int32 lowValueRowStep, int32 dstRowStep, const real32* weights,
    int32 weightRowStride, int32 weightColStride, int32 phases, real32 minWeight, int32 top,
    int32 left);
typedef void(vx_kernel_tone_map_32Proc)(
    real32* r, real32* g, real32* b, uint32 rgbRowStep, const real32* base, uint32 baseRowStep,
    real32 unused0, real32 eps, real32 logFloor, uint32 rows, uint32 cols, const real32* unused1,
    const real32* unused2, const real32* unused3, real32 unused4, real32 kLow, real32 kHigh,
    real32 detail, real32 knee, real32 m, real32 aLowSlope, real32 aLowOffset, real32 aHighSlope,
    real32 aHighOffset, real32 cLowSlope, real32 cLowOffset, real32 cHighSlope,
    real32 cHighOffset, real32 e0, real32 e1, real32 posGain, real32 negGain, real32 highSoft,
    real32 yFloor);
typedef void(vx_kernel_tone_map_local_32Proc)(
    real32* r, real32* g, real32* b, uint32 rgbRowStep, const real32* base, uint32 baseRowStep,
    real32 unused0, real32 eps, real32 logFloor, const real32* planeA, uint32 planeAStep,
    const real32* planeB, uint32 planeBStep, const real32* planeC, uint32 planeCStep,
    uint32 rows, uint32 cols, const real32* unused1, const real32* unused2,
    const real32* unused3, real32 unused4, real32 amountA, real32 amountB, real32 amountC,
    real32 knee, real32 spread, real32 aLowSlope, real32 aLowOffset, real32 aHighSlope,
    real32 aHighOffset, real32 cLowSlope, real32 cLowOffset, real32 cHighSlope,
    real32 cHighOffset, real32 detailSlope, real32 detailOffset, real32 highSoft,
    bool monochrome, real32 floor);

// 231 to 234: exposure.
typedef void(vx_kernel_exposure_32Proc)(real32* r, real32* g, real32* b, uint32 rowStep,
                                         uint32 rows, uint32 cols, real32 gain,
                                         real32 tableScale, real32 shoulder, real32 eps,
                                         const real32* table);
typedef void(vx_kernel_exposure_curves_32Proc)(
    real32* r, real32* g, real32* b, uint32 rowStep, uint32 rows, uint32 cols, real32 gain,
    real32 tableScale, real32 rolloffScale, real32 shoulder, real32 white, real32 eps,
    const real32* table, const dng_1d_table* lumTable, const dng_1d_table* redTable,
    const dng_1d_table* greenTable, const dng_1d_table* blueTable,
    const dng_1d_table* finalTable);
typedef void(vx_kernel_exposure_masked_32Proc)(
    real32* r, real32* g, real32* b, uint32 rowStep, const real32* mask, uint32 maskRowStep,
    real32 gain, real32 tableScale, real32 rolloffScale, real32 shoulder, real32 white,
    real32 eps, uint32 rows, uint32 cols, const real32* table, const dng_1d_table* lumTable,
    const dng_1d_table* redTable, const dng_1d_table* greenTable, const dng_1d_table* blueTable,
    const dng_1d_table* finalTable);
typedef void(vx_kernel_exposure_hdr_32Proc)(
    real32* r, real32* g, real32* b, uint32 rowStep, const real32* mask, uint32 maskRowStep,
    real32 gain, real32 white, real32 softness, real32 eps, uint32 rows, uint32 cols,
    const dng_1d_table* redTable, const dng_1d_table* greenTable, const dng_1d_table* blueTable,
    const dng_1d_table* lumTable);

// 280 to 283: RGB tone.
typedef void(vx_kernel_rgb_tone_32Proc)(real32* p0, real32* p1, real32* p2, int32 rows,
                                         uint32 cols, int32 rowStep,
                                         const vx_curve_table_32* table, bool smooth);
typedef void(vx_kernel_rgb_tone_extended_32Proc)(real32* p0, real32* p1, real32* p2, int32 rows,
                                                  uint32 cols, int32 rowStep,
                                                  const vx_extended_curve_32* curve, bool smooth);
typedef void(vx_kernel_rgb_tone_blend_32Proc)(
    real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols, int32 rowStep, real32 strength,
    const vx_curve_table_32* pre, const vx_curve_table_32* post, const vx_curve_table_32* tone,
    const vx_curve_table_32* extra0, const vx_curve_table_32* extra1,
    const vx_curve_table_32* extra2);
typedef void(vx_kernel_rgb_tone_blend_toe_32Proc)(
    real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols, int32 rowStep, real32 strength,
    const vx_toe_curve_32* pre, const vx_mirror_curve_32* tone, const vx_mirror_curve_32* extra0,
    const vx_mirror_curve_32* extra1, const vx_mirror_curve_32* extra2);

// 285, 286: float curve tables.
typedef void(vx_kernel_map_table_32Proc)(real32* data, uint32 rows, uint32 cols, int32 rowStep,
                                          const vx_curve_table_32* table);
typedef void(vx_kernel_map_extended_curve_32Proc)(real32* data, uint32 rows, uint32 cols,
                                                   int32 rowStep,
                                                   const vx_extended_curve_32* curve);

// --- the table --------------------------------------------------------------------

/// All 288 kernels in slot order. Plain data, so that start-up can copy it
/// wholesale and a stage can compare a slot with its portable kernel.
struct vx_kernel_suite
{
    MapTable16Proc* MapTable16;                                       // 0
    MapTableS16Proc* MapTableS16;                                     // 1
    BayerHotPixel16Proc* BayerHotPixel16;                             // 2
    TripletToYUV16Proc* TripletToYUV16;                               // 3
    BayerGradients32Proc* BayerGradients32;                           // 4
    BayerActivity32Proc* BayerActivity32;                             // 5
    BayerInterpolateGreen32Proc* BayerInterpolateGreen32;             // 6
    BayerInterpolateColors32Proc* BayerInterpolateColors32;           // 7
    BayerRefineNonGreen32Proc* BayerRefineNonGreen32;                 // 8
    BayerRefineGreenSites32Proc* BayerRefineGreenSites32;             // 9
    BayerRowGain16Proc* BayerRowGain16;                               // 10
    BayerRowPairGain16Proc* BayerRowPairGain16;                       // 11
    GreenSplitDifference32Proc* GreenSplitDifference32;               // 12
    GreenSplitBlurDiagonal32Proc* GreenSplitBlurDiagonal32;           // 13
    GreenSplitHighPass32Proc* GreenSplitHighPass32;                   // 14
    GreenSplitCorrect32Proc* GreenSplitCorrect32;                     // 15
    StaggeredHotPixel16Proc* StaggeredHotPixel16;                     // 16
    StaggeredInterpolatePair16Proc* StaggeredInterpolatePair16;       // 17
    StaggeredDirectionalSmooth16Proc* StaggeredDirectionalSmooth16;   // 18
    StaggeredCompleteCandidates16Proc* StaggeredCompleteCandidates16; // 19
    StaggeredDirectionVote16Proc* StaggeredDirectionVote16;           // 20
    StaggeredBlendCandidates16Proc* StaggeredBlendCandidates16;       // 21
    StaggeredSplitRows16Proc* StaggeredSplitRows16;                   // 22
    Binomial3x3Row16Proc* Binomial3x3Row16;                           // 23
    SharpenCross16Proc* SharpenCross16;                               // 24
    SquareHotPixel16Proc* SquareHotPixel16;                           // 25
    SquareDiagonalColor16Proc* SquareDiagonalColor16;                 // 26
    SquareCompleteColors16Proc* SquareCompleteColors16;               // 27
    FourPlaneAdaptiveSmooth16Proc* FourPlaneAdaptiveSmooth16;         // 28
    ClampedCubicRow16Proc* ClampedCubicRow16;                         // 29
    MaxValue8Proc* MaxValue8;                                         // 30
    MaxValue16Proc* MaxValue16;                                       // 31
    MaxValueU32Proc* MaxValueU32;                                     // 32
    ColorMatrixS16Proc* ColorMatrixS16;                               // 33
    TableColorMatrix8To16Proc* TableColorMatrix8To16;                 // 34
    ColorMatrix32Proc* ColorMatrix32;                                 // 35
    HMedianS16Proc* HMedianS16;                                       // 36
    VMedianS16Proc* VMedianS16;                                       // 37
    ClampToSourceS16Proc* ClampToSourceS16;                           // 38
    FlipSign16Proc* FlipSign16;                                       // 39
    ClampUnit32Proc* ClampUnit32;                                     // 40
    Convert8ToS16Proc* Convert8ToS16;                                 // 41
    Convert8To16Proc* Convert8To16;                                   // 42
    ConvertS16To8Proc* ConvertS16To8;                                 // 43
    Convert16To8Proc* Convert16To8;                                   // 44
    DitherS16To8Proc* DitherS16To8;                                   // 45
    Dither16To8Proc* Dither16To8;                                     // 46
    Convert8To32Proc* Convert8To32;                                   // 47
    ConvertS16To32Proc* ConvertS16To32;                               // 48
    Convert16To32Proc* Convert16To32;                                 // 49
    Convert32To8Proc* Convert32To8;                                   // 50
    Dither32To8Proc* Dither32To8;                                     // 51
    Convert32ToS16Proc* Convert32ToS16;                               // 52
    Convert32To16Proc* Convert32To16;                                 // 53
    Dither32To16Proc* Dither32To16;                                   // 54
    Expand15To16Proc* Expand15To16;                                   // 55
    Reduce16To15Proc* Reduce16To15;                                   // 56
    BlockMeanS16Proc* BlockMeanS16;                                   // 57
    BlockMean16Proc* BlockMean16;                                     // 58
    BlockMean32Proc* BlockMean32;                                     // 59
    Downsample2x2InPlace16Proc* Downsample2x2InPlace16;               // 60
    HResampleRowsS16Proc* HResampleRowsS16;                           // 61
    VResampleRowS16Proc* VResampleRowS16;                             // 62
    HResampleRows32Proc* HResampleRows32;                             // 63
    VResampleRow32Proc* VResampleRow32;                               // 64
    NearestResampleRows16Proc* NearestResampleRows16;                 // 65
    Interleave3Planes8Proc* Interleave3Planes8;                       // 66
    Interleave3Planes16Proc* Interleave3Planes16;                     // 67
    Interleave4Planes16Proc* Interleave4Planes16;                     // 68
    Deinterleave3Planes8Proc* Deinterleave3Planes8;                   // 69
    Deinterleave3Planes16Proc* Deinterleave3Planes16;                 // 70
    TransposeBlock16Proc* TransposeBlock16;                           // 71
    TransposeBlock32Proc* TransposeBlock32;                           // 72
    RGBToGrayS16Proc* RGBToGrayS16;                                   // 73
    HResamplePlanesS16Proc* HResamplePlanesS16;                       // 74
    HResamplePlanes32Proc* HResamplePlanes32;                         // 75
    SumBelowThreshold3Planes16Proc* SumBelowThreshold3Planes16;       // 76
    SumMinWeighted3Planes16Proc* SumMinWeighted3Planes16;             // 77
    SumColorWeighted3Planes16Proc* SumColorWeighted3Planes16;         // 78
    SumBelowThreshold4Planes16Proc* SumBelowThreshold4Planes16;       // 79
    SumImageWeighted3Planes16Proc* SumImageWeighted3Planes16;         // 80
    SumImageWeighted4Planes16Proc* SumImageWeighted4Planes16;         // 81
    ABCToRGBS16Proc* ABCToRGBS16;                                     // 82
    ABCToRGB32Proc* ABCToRGB32;                                       // 83
    ABCToRGBLocal32Proc* ABCToRGBLocal32;                             // 84
    ABCToRGBLocalTempTint32Proc* ABCToRGBLocalTempTint32;             // 85
    ABCLocalWBOnly32Proc* ABCLocalWBOnly32;                           // 86
    ABCDToRGBS16Proc* ABCDToRGBS16;                                   // 87
    ABCDToRGB32Proc* ABCDToRGB32;                                     // 88
    ABCDToRGBLocal32Proc* ABCDToRGBLocal32;                           // 89
    ABCDToRGBLocalTempTint32Proc* ABCDToRGBLocalTempTint32;           // 90
    ABCDLocalWBOnly32Proc* ABCDLocalWBOnly32;                         // 91
    ExposureRampS16Proc* ExposureRampS16;                             // 92
    RGBToneS16Proc* RGBToneS16;                                       // 93
    RGBToYCCS16Proc* RGBToYCCS16;                                     // 94
    YCCToRGBS16Proc* YCCToRGBS16;                                     // 95
    ThresholdS16Proc* ThresholdS16;                                   // 96
    ClipWarningS16Proc* ClipWarningS16;                               // 97
    SymmetricBlurRowsS16Proc* SymmetricBlurRowsS16;                   // 98
    SymmetricBlurColumnsS16Proc* SymmetricBlurColumnsS16;             // 99
    DetailSharpenS16Proc* DetailSharpenS16;                           // 100
    VignetteGain32Proc* VignetteGain32;                               // 101
    VignetteLightenS16Proc* VignetteLightenS16;                       // 102
    VignetteLighten32Proc* VignetteLighten32;                         // 103
    VignetteGainHighlightsS16Proc* VignetteGainHighlightsS16;         // 104
    VignetteGainHighlights32Proc* VignetteGainHighlights32;           // 105
    MinFilterHS16Proc* MinFilterHS16;                                 // 106
    MaxFilterHS16Proc* MaxFilterHS16;                                 // 107
    MinFilterVS16Proc* MinFilterVS16;                                 // 108
    MaxFilterVS16Proc* MaxFilterVS16;                                 // 109
    MinAccumulateS16Proc* MinAccumulateS16;                           // 110
    MaxAccumulateS16Proc* MaxAccumulateS16;                           // 111
    RGBToHueRange32Proc* RGBToHueRange32;                             // 112
    HueRangeToRGB32Proc* HueRangeToRGB32;                             // 113
    HSLTableAdjust32Proc* HSLTableAdjust32;                           // 114
    SaturationIncrease32Proc* SaturationIncrease32;                   // 115
    SaturationDecrease32Proc* SaturationDecrease32;                   // 116
    MapRowsInPlaceS16Proc* MapRowsInPlaceS16;                         // 117
    GrayMix32Proc* GrayMix32;                                         // 118
    BilateralSplat32Proc* BilateralSplat32;                           // 119
    BilateralSlice32Proc* BilateralSlice32;                           // 120
    SymmetricBlurRows32Proc* SymmetricBlurRows32;                     // 121
    SymmetricBlurColumns32Proc* SymmetricBlurColumns32;               // 122
    SymmetricBlurAxisClamped32Proc* SymmetricBlurAxisClamped32;       // 123
    CameraToGray3Ch16Proc* CameraToGray3Ch16;                         // 124
    CameraToGray4Ch16Proc* CameraToGray4Ch16;                         // 125
    GrayHistogramCount16Proc* GrayHistogramCount16;                   // 126
    MaskedCopy32Proc* MaskedCopy32;                                   // 127
    HealDetailTransfer32Proc* HealDetailTransfer32;                   // 128
    BiharmonicStep32Proc* BiharmonicStep32;                           // 129
    HarmonicStepMasked32Proc* HarmonicStepMasked32;                   // 130
    BiharmonicStepMasked32Proc* BiharmonicStepMasked32;               // 131
    RangeSmooth32Proc* RangeSmooth32;                                 // 132
    GuidedRangeSmooth32Proc* GuidedRangeSmooth32;                     // 133
    GradientRangeSmooth32Proc* GradientRangeSmooth32;                 // 134
    MosaicGradientRangeSmooth32Proc* MosaicGradientRangeSmooth32;     // 135
    WaveletForwardRows32Proc* WaveletForwardRows32;                   // 136
    WaveletForwardColumns32Proc* WaveletForwardColumns32;             // 137
    WaveletInverseColumns32Proc* WaveletInverseColumns32;             // 138
    WaveletInverseRows32Proc* WaveletInverseRows32;                   // 139
    RankClipS16Proc* RankClipS16;                                     // 140
    RankClip32Proc* RankClip32;                                       // 141
    MosaicDiagonalSmooth32Proc* MosaicDiagonalSmooth32;               // 142
    Blur3Horizontal32Proc* Blur3Horizontal32;                         // 143
    Blur3Vertical32Proc* Blur3Vertical32;                             // 144
    RGBToLumaS16Proc* RGBToLumaS16;                                   // 145
    RGBToLuma32Proc* RGBToLuma32;                                     // 146
    LocalContrastS16Proc* LocalContrastS16;                           // 147
    vx_kernel_unspecified_proc* vx_kernel_local_contrast_16;          // 148
    HaloLimitedSharpenS16Proc* HaloLimitedSharpenS16;                 // 149
    PerceptualRangeMaskS16Proc* PerceptualRangeMaskS16;               // 150
    LinearRangeMaskS16Proc* LinearRangeMaskS16;                       // 151
    HueSatMap32Proc* HueSatMap32;                                     // 152
    HueSatValMap32Proc* HueSatValMap32;                               // 153
    HSLTableAdjustLocal32Proc* HSLTableAdjustLocal32;                 // 154
    LuminanceTune32Proc* LuminanceTune32;                             // 155
    PaintDab32Proc* PaintDab32;                                       // 156
    PaintDabPower32Proc* PaintDabPower32;                             // 157
    PaintDabRangeMask32Proc* PaintDabRangeMask32;                     // 158
    ScreenAccumulate32Proc* ScreenAccumulate32;                       // 159
    BlendTowardValue32Proc* BlendTowardValue32;                       // 160
    InvertMask32Proc* InvertMask32;                                   // 161
    LinearGradientMask32Proc* LinearGradientMask32;                   // 162
    AddPlanes32Proc* AddPlanes32;                                     // 163
    AddConstant32Proc* AddConstant32;                                 // 164
    MultiplyPlane32Proc* MultiplyPlane32;                             // 165
    ScalePlane32Proc* ScalePlane32;                                   // 166
    AccumulateScaled32Proc* AccumulateScaled32;                       // 167
    FillLightGain32Proc* FillLightGain32;                             // 168
    ApplyGainRGB32Proc* ApplyGainRGB32;                               // 169
    ScaleOffsetRGB32Proc* ScaleOffsetRGB32;                           // 170
    LocalColorToning32Proc* LocalColorToning32;                       // 171
    LocalizedDetailS16Proc* LocalizedDetailS16;                       // 172
    WeightedSumPlanes32Proc* WeightedSumPlanes32;                     // 173
    vx_kernel_unspecified_proc* RadialWarpKernel174;                  // 174
    vx_kernel_unspecified_proc* RadialWarpKernel175;                  // 175
    OutputSharpenLumaS16Proc* OutputSharpenLumaS16;                   // 176
    SharpenStepS16Proc* SharpenStepS16;                               // 177
    SharpenCombineS16Proc* SharpenCombineS16;                         // 178
    OutputSharpenOverlayS16Proc* OutputSharpenOverlayS16;             // 179
    ChromaSmoothH32Proc* ChromaSmoothH32;                             // 180
    ChromaSmoothV32Proc* ChromaSmoothV32;                             // 181
    ChromaSmoothClampedH32Proc* ChromaSmoothClampedH32;               // 182
    ChromaSmoothClampedV32Proc* ChromaSmoothClampedV32;               // 183
    vx_kernel_unspecified_proc* vx_kernel_smooth_color;               // 184
    vx_kernel_unspecified_proc* vx_kernel_pyramid_merge_16;           // 185
    vx_kernel_unspecified_proc* vx_kernel_pyramid_merge_32;           // 186
    vx_kernel_unspecified_proc* vx_kernel_pyramid_split_16;           // 187
    vx_kernel_unspecified_proc* vx_kernel_upsample_zero_16;           // 188
    vx_kernel_unspecified_proc* vx_kernel_upsample_zero_32;           // 189
    vx_kernel_unspecified_proc* vx_kernel_pyramid_expand_16;          // 190
    vx_kernel_unspecified_proc* vx_kernel_pyramid_expand_32;          // 191
    vx_kernel_unspecified_proc* vx_kernel_blend_amount_16;            // 192
    vx_kernel_unspecified_proc* vx_kernel_blend_amount_32;            // 193
    vx_kernel_unspecified_proc* vx_kernel_blend_map_16;               // 194
    vx_kernel_unspecified_proc* vx_kernel_blend_map_32;               // 195
    vx_kernel_unspecified_proc* vx_kernel_blend_map_to_16;            // 196
    vx_kernel_unspecified_proc* vx_kernel_edge_classify_16;           // 197
    vx_kernel_unspecified_proc* vx_kernel_edge_classify_32;           // 198
    vx_kernel_unspecified_proc* vx_kernel_code_cleanup;               // 199
    vx_kernel_unspecified_proc* vx_kernel_code_ring_distance;         // 200
    vx_kernel_unspecified_proc* vx_kernel_code_clear_near;            // 201
    vx_kernel_unspecified_proc* vx_kernel_code_grow;                  // 202
    vx_kernel_unspecified_proc* vx_kernel_direction_search_16;        // 203
    vx_kernel_unspecified_proc* vx_kernel_direction_search_32;        // 204
    vx_kernel_unspecified_proc* vx_kernel_code_blend_16;              // 205
    vx_kernel_unspecified_proc* vx_kernel_code_blend_32;              // 206
    vx_kernel_unspecified_proc* vx_kernel_direction_majority;         // 207
    vx_kernel_unspecified_proc* vx_kernel_direction_smooth_16;        // 208
    vx_kernel_unspecified_proc* vx_kernel_direction_smooth_32;        // 209
    vx_kernel_unspecified_proc* vx_kernel_window_smooth_16;           // 210
    vx_kernel_unspecified_proc* vx_kernel_window_smooth_32;           // 211
    vx_kernel_unspecified_proc* vx_kernel_pyramid_reduce_v_16;        // 212
    vx_kernel_unspecified_proc* vx_kernel_pyramid_reduce_v_32;        // 213
    vx_kernel_unspecified_proc* vx_kernel_pyramid_detail_16;          // 214
    vx_kernel_unspecified_proc* vx_kernel_pyramid_detail_32;          // 215
    vx_kernel_unspecified_proc* vx_kernel_warp_coord_grid;            // 216
    vx_kernel_unspecified_proc* vx_kernel_warp_resample_16;           // 217
    vx_kernel_unspecified_proc* vx_kernel_warp_resample_32;           // 218
    vx_kernel_unspecified_proc* vx_kernel_warp_map_perspective;       // 219
    vx_kernel_unspecified_proc* vx_kernel_warp_map_spherical;         // 220
    vx_kernel_unspecified_proc* vx_kernel_warp_map_cylindrical;       // 221
    vx_kernel_unspecified_proc* vx_kernel_warp_map_manual_distortion; // 222
    vx_kernel_unspecified_proc* vx_kernel_warp_map_scale;             // 223
    vx_kernel_unspecified_proc* vx_kernel_warp_map_radial_table;      // 224
    vx_kernel_unspecified_proc* vx_kernel_color_range_spread;         // 225
    vx_kernel_tone_map_upsample_32Proc* vx_kernel_tone_map_upsample_32; // 226
    vx_kernel_row_filter3_32Proc* vx_kernel_row_filter3_32;           // 227
    vx_kernel_column_filter3_32Proc* vx_kernel_column_filter3_32;     // 228
    vx_kernel_unspecified_proc* vx_kernel_ca_study_accumulate_3;      // 229
    vx_kernel_unspecified_proc* vx_kernel_ca_study_accumulate_4;      // 230
    vx_kernel_exposure_32Proc* vx_kernel_exposure_32;                // 231
    vx_kernel_exposure_curves_32Proc* vx_kernel_exposure_curves_32;  // 232
    vx_kernel_exposure_masked_32Proc* vx_kernel_exposure_masked_32;  // 233
    vx_kernel_exposure_hdr_32Proc* vx_kernel_exposure_hdr_32;        // 234
    vx_kernel_tone_map_32Proc* vx_kernel_tone_map_32;                // 235
    vx_kernel_tone_map_local_32Proc* vx_kernel_tone_map_local_32;    // 236
    vx_kernel_unspecified_proc* vx_kernel_box_mean_h_16;              // 237
    vx_kernel_unspecified_proc* vx_kernel_box_mean_v_16;              // 238
    vx_kernel_unspecified_proc* vx_kernel_box_sum_h3_32;              // 239
    vx_kernel_unspecified_proc* vx_kernel_box_sum_v3_32;              // 240
    vx_kernel_unspecified_proc* vx_kernel_box_sum_h_32;               // 241
    vx_kernel_unspecified_proc* vx_kernel_box_sum_v_32;               // 242
    vx_kernel_mask_margin_16Proc* vx_kernel_mask_margin_16;           // 243
    vx_kernel_unspecified_proc* vx_kernel_mask_overlap_16;            // 244
    vx_kernel_unspecified_proc* vx_kernel_ellipse_mask_8;             // 245
    vx_kernel_unspecified_proc* vx_kernel_ellipse_curve_16;           // 246
    vx_kernel_unspecified_proc* vx_kernel_ellipse_curve_32;           // 247
    vx_kernel_unspecified_proc* vx_kernel_vignette_ellipse_curve_32;  // 248
    vx_kernel_unspecified_proc* vx_kernel_ellipse_blend_32;           // 249
    vx_kernel_unspecified_proc* vx_kernel_vignette_rect_curve_16;     // 250
    vx_kernel_unspecified_proc* vx_kernel_vignette_rect_curve_32;     // 251
    vx_kernel_fill_8Proc* vx_kernel_fill_8;                           // 252
    vx_kernel_fill_16Proc* vx_kernel_fill_16;                         // 253
    vx_kernel_fill_32Proc* vx_kernel_fill_32;                         // 254
    vx_kernel_area_is_uniform_8Proc* vx_kernel_area_is_uniform_8;     // 255
    vx_kernel_area_is_uniform_16Proc* vx_kernel_area_is_uniform_16;   // 256
    vx_kernel_area_is_uniform_32Proc* vx_kernel_area_is_uniform_32;   // 257
    vx_kernel_unspecified_proc* vx_kernel_map_polynomial_32;          // 258
    vx_kernel_unspecified_proc* vx_kernel_dehaze_add_haze_32;         // 259
    vx_kernel_unspecified_proc* vx_kernel_dehaze_32;                  // 260
    vx_kernel_unspecified_proc* vx_kernel_dehaze_local_32;            // 261
    vx_kernel_grain_apply_16Proc* vx_kernel_grain_apply_16;           // 262
    vx_kernel_grain_build_apply_16Proc* vx_kernel_grain_build_apply_16; // 263
    vx_kernel_grain_build_16Proc* vx_kernel_grain_build_16;           // 264
    vx_kernel_unspecified_proc* vx_kernel_range_mask_color_32;        // 265
    vx_kernel_unspecified_proc* vx_kernel_range_mask_value_32;        // 266
    vx_kernel_texture_from_ycc_32Proc* vx_kernel_texture_from_ycc_32; // 267
    vx_kernel_texture_to_ycc_32Proc* vx_kernel_texture_to_ycc_32;     // 268
    vx_kernel_guided_products_32Proc* vx_kernel_guided_products_32;   // 269
    vx_kernel_guided_coefficients_32Proc* vx_kernel_guided_coefficients_32; // 270
    vx_kernel_guided_apply_32Proc* vx_kernel_guided_apply_32;         // 271
    vx_kernel_unspecified_proc* vx_kernel_local_hue_32;               // 272
    vx_kernel_watermark_blend_16Proc* vx_kernel_watermark_blend_16;   // 273
    vx_kernel_watermark_alpha_weight_16Proc* vx_kernel_watermark_alpha_weight_16; // 274
    vx_kernel_watermark_alpha_union_16Proc* vx_kernel_watermark_alpha_union_16; // 275
    vx_kernel_unspecified_proc* vx_kernel_read_sony_compressed;       // 276
    vx_kernel_unspecified_proc* vx_kernel_bokeh_splat_32;             // 277
    vx_kernel_unspecified_proc* vx_kernel_bokeh_splat_clipped_32;     // 278
    vx_kernel_depth_weighted_median_32Proc* vx_kernel_depth_weighted_median_32; // 279
    vx_kernel_rgb_tone_32Proc* vx_kernel_rgb_tone_32;                // 280
    vx_kernel_rgb_tone_extended_32Proc* vx_kernel_rgb_tone_extended_32;// 281
    vx_kernel_rgb_tone_blend_32Proc* vx_kernel_rgb_tone_blend_32;    // 282
    vx_kernel_rgb_tone_blend_toe_32Proc* vx_kernel_rgb_tone_blend_toe_32;// 283
    vx_kernel_map_table_16Proc* vx_kernel_map_table_16;               // 284
    vx_kernel_map_table_32Proc* vx_kernel_map_table_32;              // 285
    vx_kernel_map_extended_curve_32Proc* vx_kernel_map_extended_curve_32;// 286
    vx_kernel_correlation_32Proc* vx_kernel_correlation_32;           // 287
};

/// Number of slots; the table is exactly this many pointers.
constexpr uint32 kVXKernelSlotCount = 288;

/// The live table. Constant-initialised with the portable kernels, so it is
/// complete before any dynamic initialiser runs; rewritten only by
/// InstallKernelSuite at engine start, read without locks afterwards.
extern vx_kernel_suite gVXKernelSuite;

/// The portable table, copied from gVXKernelSuite during static
/// initialisation and never written afterwards. InstallKernelSuite restores
/// the live table from it.
extern vx_kernel_suite gVXKernelSuiteDefaults;

/// Slot n's entry as an untyped address, for comparing and restoring slots
/// by number. n must be below kVXKernelSlotCount.
const void* VXKernelSlotAddress(const vx_kernel_suite& suite, uint32 slot);
