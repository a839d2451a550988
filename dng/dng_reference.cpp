// Reference routines of the memory and area families and the table itself.
//
// Area loops walk offsets (ptrdiff_t) rather than pointers so that negative
// steps never form a pointer outside the area, not even one past it.

#include "dng/dng_reference.h"

#include <cstddef>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_lossless_jpeg.h"

namespace {

template <typename T>
inline void SetAreaT(T* dPtr, T value, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                     int32 colStep, int32 planeStep)
{
    ptrdiff_t rOff = 0;
    for (uint32 r = 0; r < rows; r++, rOff += rowStep)
    {
        ptrdiff_t cOff = rOff;
        for (uint32 c = 0; c < cols; c++, cOff += colStep)
        {
            ptrdiff_t pOff = cOff;
            for (uint32 p = 0; p < planes; p++, pOff += planeStep)
                dPtr[pOff] = value;
        }
    }
}

template <typename S, typename D, typename F>
inline void CopyAreaT(const S* sPtr, D* dPtr, uint32 rows, uint32 cols, uint32 planes,
                      int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,
                      int32 dColStep, int32 dPlaneStep, F f)
{
    ptrdiff_t sROff = 0;
    ptrdiff_t dROff = 0;
    for (uint32 r = 0; r < rows; r++, sROff += sRowStep, dROff += dRowStep)
    {
        ptrdiff_t sCOff = sROff;
        ptrdiff_t dCOff = dROff;
        for (uint32 c = 0; c < cols; c++, sCOff += sColStep, dCOff += dColStep)
        {
            ptrdiff_t sPOff = sCOff;
            ptrdiff_t dPOff = dCOff;
            for (uint32 p = 0; p < planes; p++, sPOff += sPlaneStep, dPOff += dPlaneStep)
                dPtr[dPOff] = f(sPtr[sPOff]);
        }
    }
}

template <typename T>
inline bool EqualAreaT(const T* sPtr, const T* dPtr, uint32 rows, uint32 cols, uint32 planes,
                       int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,
                       int32 dColStep, int32 dPlaneStep)
{
    ptrdiff_t sROff = 0;
    ptrdiff_t dROff = 0;
    for (uint32 r = 0; r < rows; r++, sROff += sRowStep, dROff += dRowStep)
    {
        ptrdiff_t sCOff = sROff;
        ptrdiff_t dCOff = dROff;
        for (uint32 c = 0; c < cols; c++, sCOff += sColStep, dCOff += dColStep)
        {
            ptrdiff_t sPOff = sCOff;
            ptrdiff_t dPOff = dCOff;
            for (uint32 p = 0; p < planes; p++, sPOff += sPlaneStep, dPOff += dPlaneStep)
                if (sPtr[sPOff] != dPtr[dPOff])
                    return false;
        }
    }
    return true;
}

template <typename T>
inline void RepeatAreaT(const T* sPtr, T* dPtr, uint32 rows, uint32 cols, uint32 planes,
                        int32 rowStep, int32 colStep, int32 planeStep, uint32 repeatV,
                        uint32 repeatH, uint32 phaseV, uint32 phaseH)
{
    // The pattern is walked incrementally, wrapping back to its first row or
    // column instead of taking a modulo per sample.
    const ptrdiff_t rowWrap = (ptrdiff_t)(repeatV - 1) * rowStep;
    const ptrdiff_t colWrap = (ptrdiff_t)(repeatH - 1) * colStep;

    ptrdiff_t sROff = (ptrdiff_t)phaseV * rowStep + (ptrdiff_t)phaseH * colStep;
    ptrdiff_t dROff = 0;
    uint32 rowCount = phaseV;
    for (uint32 r = 0; r < rows; r++)
    {
        ptrdiff_t sCOff = sROff;
        ptrdiff_t dCOff = dROff;
        uint32 colCount = phaseH;
        for (uint32 c = 0; c < cols; c++)
        {
            ptrdiff_t sPOff = sCOff;
            ptrdiff_t dPOff = dCOff;
            for (uint32 p = 0; p < planes; p++, sPOff += planeStep, dPOff += planeStep)
                dPtr[dPOff] = sPtr[sPOff];

            if (++colCount == repeatH)
            {
                colCount = 0;
                sCOff -= colWrap;
            }
            else
            {
                sCOff += colStep;
            }
            dCOff += colStep;
        }
        if (++rowCount == repeatV)
        {
            rowCount = 0;
            sROff -= rowWrap;
        }
        else
        {
            sROff += rowStep;
        }
        dROff += rowStep;
    }
}

// Normalised float to integer. The clip is a select rather than min/max so
// that NaN and -inf land on 0 and +inf on 1 without extra tests.
inline uint32 FloatToRange(real32 x, real32 range)
{
    real32 y = (x > 0.0f && x <= 1.0f) ? x : (x > 0.5f ? 1.0f : 0.0f);
    return (uint32)(y * range + 0.5f);
}

} // namespace

void RefZeroBytes(void* dPtr, uint32 count)
{
    if (count)
        std::memset(dPtr, 0, count);
}

void RefCopyBytes(const void* sPtr, void* dPtr, uint32 count)
{
    if (count)
        std::memcpy(dPtr, sPtr, count);
}

void RefSwapBytes16(uint16* dPtr, uint32 count)
{
    for (uint32 j = 0; j < count; j++)
        dPtr[j] = (uint16)((dPtr[j] >> 8) | (dPtr[j] << 8));
}

void RefSwapBytes32(uint32* dPtr, uint32 count)
{
    for (uint32 j = 0; j < count; j++)
    {
        uint32 x = dPtr[j];
        dPtr[j] = (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24);
    }
}

void RefSetArea8(uint8* dPtr, uint8 value, uint32 rows, uint32 cols, uint32 planes,
                 int32 rowStep, int32 colStep, int32 planeStep)
{
    SetAreaT(dPtr, value, rows, cols, planes, rowStep, colStep, planeStep);
}

void RefSetArea16(uint16* dPtr, uint16 value, uint32 rows, uint32 cols, uint32 planes,
                  int32 rowStep, int32 colStep, int32 planeStep)
{
    SetAreaT(dPtr, value, rows, cols, planes, rowStep, colStep, planeStep);
}

void RefSetArea32(uint32* dPtr, uint32 value, uint32 rows, uint32 cols, uint32 planes,
                  int32 rowStep, int32 colStep, int32 planeStep)
{
    SetAreaT(dPtr, value, rows, cols, planes, rowStep, colStep, planeStep);
}

#define DNG_AREA_ARGS                                                                           \
    uint32 rows, uint32 cols, uint32 planes, int32 sRowStep, int32 sColStep, int32 sPlaneStep, \
        int32 dRowStep, int32 dColStep, int32 dPlaneStep
#define DNG_AREA_PASS                                                                           \
    rows, cols, planes, sRowStep, sColStep, sPlaneStep, dRowStep, dColStep, dPlaneStep

void RefCopyArea8(const uint8* sPtr, uint8* dPtr, DNG_AREA_ARGS)
{
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [](uint8 x) { return x; });
}

void RefCopyArea16(const uint16* sPtr, uint16* dPtr, DNG_AREA_ARGS)
{
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [](uint16 x) { return x; });
}

void RefCopyArea32(const uint32* sPtr, uint32* dPtr, DNG_AREA_ARGS)
{
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [](uint32 x) { return x; });
}

void RefCopyArea8_16(const uint8* sPtr, uint16* dPtr, DNG_AREA_ARGS)
{
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [](uint8 x) { return (uint16)x; });
}

void RefCopyArea8_S16(const uint8* sPtr, int16* dPtr, DNG_AREA_ARGS)
{
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [](uint8 x) { return (int16)(uint16)(x + 0x8000u); });
}

void RefCopyArea8_32(const uint8* sPtr, uint32* dPtr, DNG_AREA_ARGS)
{
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [](uint8 x) { return (uint32)x; });
}

void RefCopyArea16_S16(const uint16* sPtr, int16* dPtr, DNG_AREA_ARGS)
{
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [](uint16 x) { return (int16)(uint16)(x ^ 0x8000u); });
}

void RefCopyArea16_32(const uint16* sPtr, uint32* dPtr, DNG_AREA_ARGS)
{
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [](uint16 x) { return (uint32)x; });
}

void RefCopyArea8_R32(const uint8* sPtr, real32* dPtr, DNG_AREA_ARGS, uint32 pixelRange)
{
    const real32 scale = 1.0f / (real32)pixelRange;
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [scale](uint8 x) { return (real32)x * scale; });
}

void RefCopyArea16_R32(const uint16* sPtr, real32* dPtr, DNG_AREA_ARGS, uint32 pixelRange)
{
    const real32 scale = 1.0f / (real32)pixelRange;
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [scale](uint16 x) { return (real32)x * scale; });
}

void RefCopyAreaS16_R32(const int16* sPtr, real32* dPtr, DNG_AREA_ARGS, uint32 pixelRange)
{
    const real32 scale = 1.0f / (real32)pixelRange;
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS,
              [scale](int16 x) { return (real32)((int32)x + 32768) * scale; });
}

void RefCopyAreaR32_8(const real32* sPtr, uint8* dPtr, DNG_AREA_ARGS, uint32 pixelRange)
{
    const real32 range = (real32)pixelRange;
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS,
              [range](real32 x) { return (uint8)FloatToRange(x, range); });
}

void RefCopyAreaR32_16(const real32* sPtr, uint16* dPtr, DNG_AREA_ARGS, uint32 pixelRange)
{
    const real32 range = (real32)pixelRange;
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS,
              [range](real32 x) { return (uint16)FloatToRange(x, range); });
}

void RefCopyAreaR32_S16(const real32* sPtr, int16* dPtr, DNG_AREA_ARGS, uint32 pixelRange)
{
    const real32 range = (real32)pixelRange;
    CopyAreaT(sPtr, dPtr, DNG_AREA_PASS, [range](real32 x) {
        return (int16)(uint16)((FloatToRange(x, range) & 0xFFFFu) ^ 0x8000u);
    });
}

void RefRepeatArea8(const uint8* sPtr, uint8* dPtr, uint32 rows, uint32 cols, uint32 planes,
                    int32 rowStep, int32 colStep, int32 planeStep, uint32 repeatV,
                    uint32 repeatH, uint32 phaseV, uint32 phaseH)
{
    RepeatAreaT(sPtr, dPtr, rows, cols, planes, rowStep, colStep, planeStep, repeatV, repeatH,
                phaseV, phaseH);
}

void RefRepeatArea16(const uint16* sPtr, uint16* dPtr, uint32 rows, uint32 cols, uint32 planes,
                     int32 rowStep, int32 colStep, int32 planeStep, uint32 repeatV,
                     uint32 repeatH, uint32 phaseV, uint32 phaseH)
{
    RepeatAreaT(sPtr, dPtr, rows, cols, planes, rowStep, colStep, planeStep, repeatV, repeatH,
                phaseV, phaseH);
}

void RefRepeatArea32(const uint32* sPtr, uint32* dPtr, uint32 rows, uint32 cols, uint32 planes,
                     int32 rowStep, int32 colStep, int32 planeStep, uint32 repeatV,
                     uint32 repeatH, uint32 phaseV, uint32 phaseH)
{
    RepeatAreaT(sPtr, dPtr, rows, cols, planes, rowStep, colStep, planeStep, repeatV, repeatH,
                phaseV, phaseH);
}

void RefShiftRight16(uint16* dPtr, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                     int32 colStep, int32 planeStep, uint32 shift)
{
    // A shift of 32 or more would be undefined on the 32-bit promotion; every
    // shift from 16 on clears the sample anyway.
    if (shift >= 16)
    {
        SetAreaT<uint16>(dPtr, 0, rows, cols, planes, rowStep, colStep, planeStep);
        return;
    }
    ptrdiff_t rOff = 0;
    for (uint32 r = 0; r < rows; r++, rOff += rowStep)
    {
        ptrdiff_t cOff = rOff;
        for (uint32 c = 0; c < cols; c++, cOff += colStep)
        {
            ptrdiff_t pOff = cOff;
            for (uint32 p = 0; p < planes; p++, pOff += planeStep)
                dPtr[pOff] = (uint16)(dPtr[pOff] >> shift);
        }
    }
}

bool RefEqualBytes(const void* sPtr, const void* dPtr, uint32 count)
{
    return count == 0 || std::memcmp(sPtr, dPtr, count) == 0;
}

bool RefEqualArea8(const uint8* sPtr, const uint8* dPtr, DNG_AREA_ARGS)
{
    return EqualAreaT(sPtr, dPtr, DNG_AREA_PASS);
}

bool RefEqualArea16(const uint16* sPtr, const uint16* dPtr, DNG_AREA_ARGS)
{
    return EqualAreaT(sPtr, dPtr, DNG_AREA_PASS);
}

bool RefEqualArea32(const uint32* sPtr, const uint32* dPtr, DNG_AREA_ARGS)
{
    return EqualAreaT(sPtr, dPtr, DNG_AREA_PASS);
}

#undef DNG_AREA_ARGS
#undef DNG_AREA_PASS

// --- the table ----------------------------------------------------------------

// Constant initialisation: every entry is an address constant, so the table
// is complete before any dynamic initialiser (including the one that saves
// a copy of it) can run.
constinit dng_suite gDNGSuite = {
    RefZeroBytes,          RefCopyBytes,         RefSwapBytes16,          RefSwapBytes32,
    RefSetArea8,           RefSetArea16,         RefSetArea32,            RefCopyArea8,
    RefCopyArea16,         RefCopyArea32,        RefCopyArea8_16,         RefCopyArea8_S16,
    RefCopyArea8_32,       RefCopyArea16_S16,    RefCopyArea16_32,        RefCopyArea8_R32,
    RefCopyArea16_R32,     RefCopyAreaS16_R32,   RefCopyAreaR32_8,        RefCopyAreaR32_16,
    RefCopyAreaR32_S16,    RefRepeatArea8,       RefRepeatArea16,         RefRepeatArea32,
    RefShiftRight16,       RefInterpolateRow16,  RefInterpolateRow32,     RefABCtoRGB,
    RefABCDtoRGB,          RefHueSatMap,         RefRGBtoGray,            RefRGBtoRGB,
    RefTable1D,            RefRGBTone,           RefResampleVertical16,   RefResampleVertical32,
    RefResampleHorizontal16, RefResampleHorizontal32, RefEqualBytes,      RefEqualArea8,
    RefEqualArea16,        RefEqualArea32,       RefMakeRadialMask16,     RefMultiplyByMask16,
    RefMultiplyByMask32,   RefMapArea16,         RefMapPolynomial32,      DecodeLosslessJPEG,
    EncodeLosslessJPEG,    RefGainTableMap,      RefRGBTable3D,           RefRGBTable1D,
};

static_assert(sizeof(dng_suite) == kDNGSuiteSlotCount * sizeof(void (*)()),
              "the suite is exactly one pointer per slot");
