// The pixel suite: one table of function pointers through which every bulk
// pixel loop of the DNG layer and the engine runs, and the portable
// reference routines it starts out with.
//
// Callers never name a reference routine directly; they load the slot from
// gDNGSuite and call it, so that start-up may swap in faster routines that
// compute the same function.
//
// Shared rules of the area routines (fills, copies, conversions, repeats,
// shifts, equality): an area is a first-sample pointer, three counts (rows,
// cols, planes) and three steps counted in samples (row, column, plane) that
// may be negative; sample (r, c, p) lies at ptr + r*rowStep + c*colStep +
// p*planeStep. Loops run rows outermost, planes innermost. A zero count does
// nothing (equality answers true). None of them allocate, keep state, throw,
// or read the table. Overlapping source and destination areas are not
// supported unless they are the same pointer with the same layout.
//
// Thread rules: every routine touches only the memory passed to it and may
// run on any number of threads on disjoint destinations. The table itself is
// written only at program load and once at engine start-up, before worker
// threads exist, and is read without locks.

#pragma once

#include "dng/dng_types.h"

class dng_1d_table;
class dng_gain_table_map;
class dng_hue_sat_map;
class dng_matrix;
class dng_rect;
class dng_spooler;
class dng_stream;
class dng_vector;

/// Instruction-set level of a routine or kernel set: 0 portable, 1 SSE4.1,
/// 2 AVX, 3 AVX2 with FMA, BMI1 and BMI2.
typedef int32 SIMDType;
constexpr SIMDType kSIMDScalar = 0;
constexpr SIMDType kSIMDSSE41 = 1;
constexpr SIMDType kSIMDAVX = 2;
constexpr SIMDType kSIMDAVX2 = 3;

// --- slot signatures ---------------------------------------------------------

typedef void(ZeroBytesProc)(void* dPtr, uint32 count);
typedef void(CopyBytesProc)(const void* sPtr, void* dPtr, uint32 count);
typedef void(SwapBytes16Proc)(uint16* dPtr, uint32 count);
typedef void(SwapBytes32Proc)(uint32* dPtr, uint32 count);

typedef void(SetArea8Proc)(uint8* dPtr, uint8 value, uint32 rows, uint32 cols, uint32 planes,
                           int32 rowStep, int32 colStep, int32 planeStep);
typedef void(SetArea16Proc)(uint16* dPtr, uint16 value, uint32 rows, uint32 cols, uint32 planes,
                            int32 rowStep, int32 colStep, int32 planeStep);
typedef void(SetArea32Proc)(uint32* dPtr, uint32 value, uint32 rows, uint32 cols, uint32 planes,
                            int32 rowStep, int32 colStep, int32 planeStep);

#define DNG_COPY_AREA_PROC(NAME, S, D)                                                          \
    typedef void(NAME)(const S* sPtr, D* dPtr, uint32 rows, uint32 cols, uint32 planes,        \
                       int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,        \
                       int32 dColStep, int32 dPlaneStep)
#define DNG_COPY_AREA_RANGE_PROC(NAME, S, D)                                                    \
    typedef void(NAME)(const S* sPtr, D* dPtr, uint32 rows, uint32 cols, uint32 planes,        \
                       int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,        \
                       int32 dColStep, int32 dPlaneStep, uint32 pixelRange)

DNG_COPY_AREA_PROC(CopyArea8Proc, uint8, uint8);
DNG_COPY_AREA_PROC(CopyArea16Proc, uint16, uint16);
DNG_COPY_AREA_PROC(CopyArea32Proc, uint32, uint32);
DNG_COPY_AREA_PROC(CopyArea8_16Proc, uint8, uint16);
DNG_COPY_AREA_PROC(CopyArea8_S16Proc, uint8, int16);
DNG_COPY_AREA_PROC(CopyArea8_32Proc, uint8, uint32);
DNG_COPY_AREA_PROC(CopyArea16_S16Proc, uint16, int16);
DNG_COPY_AREA_PROC(CopyArea16_32Proc, uint16, uint32);
DNG_COPY_AREA_RANGE_PROC(CopyArea8_R32Proc, uint8, real32);
DNG_COPY_AREA_RANGE_PROC(CopyArea16_R32Proc, uint16, real32);
DNG_COPY_AREA_RANGE_PROC(CopyAreaS16_R32Proc, int16, real32);
DNG_COPY_AREA_RANGE_PROC(CopyAreaR32_8Proc, real32, uint8);
DNG_COPY_AREA_RANGE_PROC(CopyAreaR32_16Proc, real32, uint16);
DNG_COPY_AREA_RANGE_PROC(CopyAreaR32_S16Proc, real32, int16);

#undef DNG_COPY_AREA_PROC
#undef DNG_COPY_AREA_RANGE_PROC

typedef void(RepeatArea8Proc)(const uint8* sPtr, uint8* dPtr, uint32 rows, uint32 cols,
                              uint32 planes, int32 rowStep, int32 colStep, int32 planeStep,
                              uint32 repeatV, uint32 repeatH, uint32 phaseV, uint32 phaseH);
typedef void(RepeatArea16Proc)(const uint16* sPtr, uint16* dPtr, uint32 rows, uint32 cols,
                               uint32 planes, int32 rowStep, int32 colStep, int32 planeStep,
                               uint32 repeatV, uint32 repeatH, uint32 phaseV, uint32 phaseH);
typedef void(RepeatArea32Proc)(const uint32* sPtr, uint32* dPtr, uint32 rows, uint32 cols,
                               uint32 planes, int32 rowStep, int32 colStep, int32 planeStep,
                               uint32 repeatV, uint32 repeatH, uint32 phaseV, uint32 phaseH);

typedef void(ShiftRight16Proc)(uint16* dPtr, uint32 rows, uint32 cols, uint32 planes,
                               int32 rowStep, int32 colStep, int32 planeStep, uint32 shift);

typedef void(InterpolateRow16Proc)(const uint16* sPtr, uint16* dPtr, uint32 count, uint32 phase,
                                   uint32 phaseCount, const uint32* kernelCounts,
                                   const int32* const* kernelOffsets,
                                   const uint16* const* kernelWeights, uint32 sShift);
typedef void(InterpolateRow32Proc)(const real32* sPtr, real32* dPtr, uint32 count, uint32 phase,
                                   uint32 phaseCount, const uint32* kernelCounts,
                                   const int32* const* kernelOffsets,
                                   const real32* const* kernelWeights, uint32 sShift);

typedef void(ABCtoRGBProc)(const real32* sPtrA, const real32* sPtrB, const real32* sPtrC,
                           real32* dPtrR, real32* dPtrG, real32* dPtrB, uint32 count,
                           const dng_vector& cameraWhite, const dng_matrix& cameraToRGB);
typedef void(ABCDtoRGBProc)(const real32* sPtrA, const real32* sPtrB, const real32* sPtrC,
                            const real32* sPtrD, real32* dPtrR, real32* dPtrG, real32* dPtrB,
                            uint32 count, const dng_vector& cameraWhite,
                            const dng_matrix& cameraToRGB);
typedef void(HueSatMapProc)(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB,
                            real32* dPtrR, real32* dPtrG, real32* dPtrB, uint32 count,
                            const dng_hue_sat_map& lut, const dng_1d_table* encodeTable,
                            const dng_1d_table* decodeTable, bool valueEncoding);
typedef void(RGBtoGrayProc)(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB,
                            real32* dPtrG, uint32 count, const dng_matrix& matrix,
                            bool supportOverrange);
typedef void(RGBtoRGBProc)(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB,
                           real32* dPtrR, real32* dPtrG, real32* dPtrB, uint32 count,
                           const dng_matrix& matrix, bool supportOverrange);
typedef void(Table1DProc)(const real32* sPtr, real32* dPtr, uint32 count,
                          const dng_1d_table& table);
typedef void(RGBToneProc)(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB,
                          real32* dPtrR, real32* dPtrG, real32* dPtrB, uint32 count,
                          const dng_1d_table& table);

typedef void(ResampleVertical16Proc)(const uint16* sPtr, uint16* dPtr, uint32 count,
                                     int32 sRowStep, const int16* wPtr, uint32 wCount,
                                     uint32 pixelRange);
typedef void(ResampleVertical32Proc)(const real32* sPtr, real32* dPtr, uint32 count,
                                     int32 sRowStep, const real32* wPtr, uint32 wCount);
typedef void(ResampleHorizontal16Proc)(const uint16* sPtr, uint16* dPtr, uint32 dCount,
                                       const int32* coord, const int16* wPtr, uint32 wCount,
                                       uint32 wStep, uint32 pixelRange);
typedef void(ResampleHorizontal32Proc)(const real32* sPtr, real32* dPtr, uint32 dCount,
                                       const int32* coord, const real32* wPtr, uint32 wCount,
                                       uint32 wStep);

typedef bool(EqualBytesProc)(const void* sPtr, const void* dPtr, uint32 count);
typedef bool(EqualArea8Proc)(const uint8* sPtr, const uint8* dPtr, uint32 rows, uint32 cols,
                             uint32 planes, int32 sRowStep, int32 sColStep, int32 sPlaneStep,
                             int32 dRowStep, int32 dColStep, int32 dPlaneStep);
typedef bool(EqualArea16Proc)(const uint16* sPtr, const uint16* dPtr, uint32 rows, uint32 cols,
                              uint32 planes, int32 sRowStep, int32 sColStep, int32 sPlaneStep,
                              int32 dRowStep, int32 dColStep, int32 dPlaneStep);
typedef bool(EqualArea32Proc)(const uint32* sPtr, const uint32* dPtr, uint32 rows, uint32 cols,
                              uint32 planes, int32 sRowStep, int32 sColStep, int32 sPlaneStep,
                              int32 dRowStep, int32 dColStep, int32 dPlaneStep);

typedef void(MakeRadialMask16Proc)(uint16* mask, uint32 rows, uint32 cols, int32 rowStep,
                                   int64 offsetH, int64 offsetV, int64 stepH, int64 stepV,
                                   uint32 tBits, const uint16* table);
typedef void(MultiplyByMask16Proc)(int16* sPtr, const uint16* mPtr, uint32 rows, uint32 cols,
                                   uint32 planes, int32 rowStep, int32 planeStep,
                                   int32 maskRowStep, uint32 mBits);
typedef void(MultiplyByMask32Proc)(real32* sPtr, const uint16* mPtr, uint32 rows, uint32 cols,
                                   uint32 planes, int32 rowStep, int32 planeStep,
                                   int32 maskRowStep, uint32 mBits, uint16 blackLevel);

typedef void(MapArea16Proc)(uint16* dPtr, uint32 count0, uint32 count1, uint32 count2,
                            int32 step0, int32 step1, int32 step2, const uint16* map);
typedef void(MapPolynomial32Proc)(real32* dPtr, int32 rowAdvance, uint32 rows, uint32 cols,
                                  uint32 rowPitch, uint32 colPitch, const real32* coefficients,
                                  uint32 degree, uint16 blackLevel);

typedef void(DecodeLosslessJPEGProc)(dng_stream& stream, dng_spooler& spooler,
                                     uint32 minDecodedSize, uint32 maxDecodedSize,
                                     bool category16ExtraBits, uint64 endOfData);
typedef void(EncodeLosslessJPEGProc)(const uint16* sPtr, uint32 rows, uint32 cols,
                                     uint32 channels, uint32 bitDepth, int32 rowStep,
                                     int32 colStep, dng_stream& stream);

typedef void(GainTableMapProc)(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB,
                               real32* dPtrR, real32* dPtrG, real32* dPtrB, uint32 count,
                               int32 row, int32 col, const dng_rect& bounds,
                               const dng_gain_table_map& gainTableMap, real32 inputScale,
                               bool supportOverrange);

typedef void(RGBTable3DProc)(real32* rPtr, real32* gPtr, real32* bPtr, const real32* mPtr,
                             uint32 rows, uint32 cols, real32 amount, int32 rowStep,
                             int32 maskRowStep, uint32 divisions, const uint16* table,
                             int32 gamutExtend, const dng_matrix* toTable,
                             const dng_matrix* fromTable, const dng_1d_table* encodeTable,
                             const dng_1d_table* decodeTable, bool supportOverrange);
typedef void(RGBTable1DProc)(real32* rPtr, real32* gPtr, real32* bPtr, const real32* mPtr,
                             uint32 rows, uint32 cols, int32 rowStep, int32 maskRowStep,
                             const dng_1d_table* tableR, const dng_1d_table* tableG,
                             const dng_1d_table* tableB, int32 gamutExtend,
                             const dng_matrix* toTable, const dng_matrix* fromTable,
                             bool supportOverrange);

// --- the table ---------------------------------------------------------------

/// The 52 pixel routines, in slot order. Plain data so that start-up can copy
/// it wholesale.
struct dng_suite
{
    ZeroBytesProc* ZeroBytes;                       // 0
    CopyBytesProc* CopyBytes;                       // 1
    SwapBytes16Proc* SwapBytes16;                   // 2
    SwapBytes32Proc* SwapBytes32;                   // 3
    SetArea8Proc* SetArea8;                         // 4
    SetArea16Proc* SetArea16;                       // 5
    SetArea32Proc* SetArea32;                       // 6
    CopyArea8Proc* CopyArea8;                       // 7
    CopyArea16Proc* CopyArea16;                     // 8
    CopyArea32Proc* CopyArea32;                     // 9
    CopyArea8_16Proc* CopyArea8_16;                 // 10
    CopyArea8_S16Proc* CopyArea8_S16;               // 11
    CopyArea8_32Proc* CopyArea8_32;                 // 12
    CopyArea16_S16Proc* CopyArea16_S16;             // 13
    CopyArea16_32Proc* CopyArea16_32;               // 14
    CopyArea8_R32Proc* CopyArea8_R32;               // 15
    CopyArea16_R32Proc* CopyArea16_R32;             // 16
    CopyAreaS16_R32Proc* CopyAreaS16_R32;           // 17
    CopyAreaR32_8Proc* CopyAreaR32_8;               // 18
    CopyAreaR32_16Proc* CopyAreaR32_16;             // 19
    CopyAreaR32_S16Proc* CopyAreaR32_S16;           // 20
    RepeatArea8Proc* RepeatArea8;                   // 21
    RepeatArea16Proc* RepeatArea16;                 // 22
    RepeatArea32Proc* RepeatArea32;                 // 23
    ShiftRight16Proc* ShiftRight16;                 // 24
    InterpolateRow16Proc* InterpolateRow16;         // 25
    InterpolateRow32Proc* InterpolateRow32;         // 26
    ABCtoRGBProc* ABCtoRGB;                         // 27
    ABCDtoRGBProc* ABCDtoRGB;                       // 28
    HueSatMapProc* HueSatMap;                       // 29
    RGBtoGrayProc* RGBtoGray;                       // 30
    RGBtoRGBProc* RGBtoRGB;                         // 31
    Table1DProc* Table1D;                           // 32
    RGBToneProc* RGBTone;                           // 33
    ResampleVertical16Proc* ResampleVertical16;     // 34
    ResampleVertical32Proc* ResampleVertical32;     // 35
    ResampleHorizontal16Proc* ResampleHorizontal16; // 36
    ResampleHorizontal32Proc* ResampleHorizontal32; // 37
    EqualBytesProc* EqualBytes;                     // 38
    EqualArea8Proc* EqualArea8;                     // 39
    EqualArea16Proc* EqualArea16;                   // 40
    EqualArea32Proc* EqualArea32;                   // 41
    MakeRadialMask16Proc* MakeRadialMask16;         // 42
    MultiplyByMask16Proc* MultiplyByMask16;         // 43
    MultiplyByMask32Proc* MultiplyByMask32;         // 44
    MapArea16Proc* MapArea16;                       // 45
    MapPolynomial32Proc* MapPolynomial32;           // 46
    DecodeLosslessJPEGProc* DecodeLosslessJPEG;     // 47
    EncodeLosslessJPEGProc* EncodeLosslessJPEG;     // 48
    GainTableMapProc* GainTableMap;                 // 49
    RGBTable3DProc* RGBTable3D;                     // 50
    RGBTable1DProc* RGBTable1D;                     // 51
};

/// Number of slots; the table is exactly this many pointers.
constexpr uint32 kDNGSuiteSlotCount = 52;

/// The live table. Constant-initialised with the reference routines (so it
/// is complete before any dynamic initialiser runs); rewritten only by the
/// engine's start-up installation.
extern dng_suite gDNGSuite;

// The saved copy of the initial table and the start-up installation that
// restores and replaces slots live with the pixel kernels, above this layer.

// --- reference routines --------------------------------------------------------
// Exposed so that replacement routines can fall back to them and tests can
// compare against them. Contracts are those of the slots above.

/// Zero-fills `count` bytes.
void RefZeroBytes(void* dPtr, uint32 count);
/// Copies `count` bytes; the ranges must not overlap.
void RefCopyBytes(const void* sPtr, void* dPtr, uint32 count);
/// Reverses the bytes of each of `count` values in place.
void RefSwapBytes16(uint16* dPtr, uint32 count);
void RefSwapBytes32(uint32* dPtr, uint32 count);

/// Sets every sample of the area to `value`. A plane step of 0 is allowed.
void RefSetArea8(uint8* dPtr, uint8 value, uint32 rows, uint32 cols, uint32 planes,
                 int32 rowStep, int32 colStep, int32 planeStep);
void RefSetArea16(uint16* dPtr, uint16 value, uint32 rows, uint32 cols, uint32 planes,
                  int32 rowStep, int32 colStep, int32 planeStep);
void RefSetArea32(uint32* dPtr, uint32 value, uint32 rows, uint32 cols, uint32 planes,
                  int32 rowStep, int32 colStep, int32 planeStep);

/// dst(r, c, p) = src(r, c, p), each side walked with its own steps.
CopyArea8Proc RefCopyArea8;
CopyArea16Proc RefCopyArea16;
CopyArea32Proc RefCopyArea32;
/// Zero-extending widenings.
CopyArea8_16Proc RefCopyArea8_16;
CopyArea8_32Proc RefCopyArea8_32;
CopyArea16_32Proc RefCopyArea16_32;
/// Unsigned to offset-signed 16-bit (x - 32768); RefCopyArea16_S16 is its own
/// inverse and also converts signed back to unsigned.
CopyArea8_S16Proc RefCopyArea8_S16;
CopyArea16_S16Proc RefCopyArea16_S16;
/// Integer to normalised float: x * (1.0f / pixelRange).
CopyArea8_R32Proc RefCopyArea8_R32;
CopyArea16_R32Proc RefCopyArea16_R32;
CopyAreaS16_R32Proc RefCopyAreaS16_R32;
/// Normalised float to integer: values in (0, 1] scale by pixelRange and
/// round half up; above 1 and +inf give pixelRange; zero, negatives, -inf and
/// NaN give 0.
CopyAreaR32_8Proc RefCopyAreaR32_8;
CopyAreaR32_16Proc RefCopyAreaR32_16;
CopyAreaR32_S16Proc RefCopyAreaR32_S16;

/// Tiles a repeatV x repeatH pattern over the destination starting at the
/// pattern's (phaseV, phaseH). Requires phaseV < repeatV and phaseH < repeatH.
RepeatArea8Proc RefRepeatArea8;
RepeatArea16Proc RefRepeatArea16;
RepeatArea32Proc RefRepeatArea32;

/// Logical right shift of every sample; shifts of 16 to 31 give 0. Shifts of
/// 32 and more are not passed by callers and also give 0 here.
ShiftRight16Proc RefShiftRight16;

/// Byte and area equality; empty areas are equal.
EqualBytesProc RefEqualBytes;
EqualArea8Proc RefEqualArea8;
EqualArea16Proc RefEqualArea16;
EqualArea32Proc RefEqualArea32;

/// One output row of `count` samples; output j reads around src + (j >>
/// sShift) through the kernel of the current phase, the phase advancing by
/// one per output and wrapping at phaseCount. 16-bit kernels weigh in
/// units of 1/256 and round half up; float kernels sum in tap order.
InterpolateRow16Proc RefInterpolateRow16;
InterpolateRow32Proc RefInterpolateRow32;

/// Resampling of one row. 16-bit weights carry 14 fraction bits; results
/// are limited to [0, pixelRange] (16-bit) or [0, 1] with NaN giving 1
/// (float). Horizontal coordinates carry 7 fraction bits: coord >> 7 is the
/// source pixel, coord & 127 selects the weights at wStep * phase.
/// The vertical float form needs wCount of at least 2.
ResampleVertical16Proc RefResampleVertical16;
ResampleVertical32Proc RefResampleVertical32;
ResampleHorizontal16Proc RefResampleHorizontal16;
ResampleHorizontal32Proc RefResampleHorizontal32;

/// Radial mask from a table of 2^tBits + 1 entries indexed by the squared
/// radius (16.16 positions, a normalised radius of 1 at 2^32). tBits in
/// 1..32.
MakeRadialMask16Proc RefMakeRadialMask16;
/// Samples times mask / 2^mBits, rounded, columns contiguous in both; the
/// 16-bit form works on offset-signed samples and clips at 65535; the float
/// form keeps the black level fixed and clips only above 1. mBits >= 1.
MultiplyByMask16Proc RefMultiplyByMask16;
MultiplyByMask32Proc RefMultiplyByMask32;

/// Every sample of the three-count area becomes map[sample] (65536 entries).
MapArea16Proc RefMapArea16;
/// Odd-symmetric polynomial on the processed samples (every rowPitch-th row
/// and colPitch-th column), results limited to [-1, 1] with NaN giving 1;
/// a non-zero black level is kept fixed.
MapPolynomial32Proc RefMapPolynomial32;

/// Matrix colour rows over separate float planes (destinations may be the
/// sources). Camera planes are first limited to the camera white; results
/// are clipped to [0, 1] (NaN giving 1), for the RGB forms only unless
/// supportOverrange. Single precision; sums in column order.
ABCtoRGBProc RefABCtoRGB;
ABCDtoRGBProc RefABCDtoRGB;
RGBtoGrayProc RefRGBtoGray;
RGBtoRGBProc RefRGBtoRGB;

/// One-dimensional table rows. Table1D looks up clip01(src); RGBTone clips
/// the three channels, maps the largest and smallest through the table and
/// keeps the middle one in proportion between them (hue preserving). A
/// position outside the table throws 100006 "Index out of range." after
/// the samples before it were written.
Table1DProc RefTable1D;
RGBToneProc RefRGBTone;

/// RGB lookup tables applied in place (3-D tetrahedral of 16-bit entries,
/// or three 1-D tables), optionally in the table's space through
/// toTable/fromTable (both or neither), with over-range values carried
/// through the value encoding and the clipped residual, blended with the
/// input by the mask (null: weight 1). Samples are clipped to [0, 1] before
/// indexing the table. Throws 100006 "Index out of range." from a 1-D
/// table; 100000 for a 3-D table of fewer than 2 divisions or missing 1-D
/// tables.
RGBTable3DProc RefRGBTable3D;
RGBTable1DProc RefRGBTable1D;

/// Hue/saturation/value map on RGB: each sample's hue is shifted and its
/// saturation and value scaled by the map's cells interpolated at the
/// sample's HSV position (value through encodeTable and decodeTable when
/// both have samples; over-range values through the value encoding when
/// valueEncoding and the map has value divisions). Throws 100000 for an
/// invalid map and "Unexpected NaN or Inf" for a non-finite hue; samples
/// before the failing one are written.
HueSatMapProc RefHueSatMap;

/// Profile gain table map on RGB: each sample is scaled by the gain the map
/// holds at the sample's image position and weighted input value.
GainTableMapProc RefGainTableMap;
