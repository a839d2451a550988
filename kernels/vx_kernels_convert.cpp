// Area conversion kernels.
//
// Every kernel walks rows, then planes, then columns left to right. A row
// whose source and destination bytes do not overlap takes a loop the
// compiler vectorises (no aliasing possible); an overlapping row, which can
// only be an in-place narrowing with the destination at or before the
// source, takes the one-sample loop, which reads each sample before its
// bytes are written.

#include "kernels/vx_kernels_convert.h"

#include <cstddef>
#include <cstdint>

namespace {

// float -> int32 toward zero as the processor's conversion gives it:
// values outside the int32 range and NaN give 0x80000000, whose low bits
// are 0. Written out so that such samples are defined behaviour.
inline int32 TruncToInt32(real32 v)
{
    if (v > -2147483648.0f && v < 2147483648.0f)
        return (int32)v;
    return INT32_MIN;
}

template <typename S, typename D>
inline bool RowsOverlap(const S* s, const D* d, uint32 cols)
{
    const uintptr_t sb = reinterpret_cast<uintptr_t>(s);
    const uintptr_t db = reinterpret_cast<uintptr_t>(d);
    return sb < db + (uintptr_t)cols * sizeof(D) && db < sb + (uintptr_t)cols * sizeof(S);
}

template <typename S, typename D, typename Op>
void ConvertArea(const S* src, D* dst, uint32 rows, uint32 cols, uint32 planes, int32 srcRowStep,
                 int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep, Op op)
{
    if (cols == 0)
        return;
    for (uint32 r = 0; r < rows; r++)
        for (uint32 p = 0; p < planes; p++)
        {
            const S* s = src + (ptrdiff_t)r * srcRowStep + (ptrdiff_t)p * srcPlaneStep;
            D* d = dst + (ptrdiff_t)r * dstRowStep + (ptrdiff_t)p * dstPlaneStep;
            if (!RowsOverlap(s, d, cols))
            {
                const S* __restrict sr = s;
                D* __restrict dr = d;
                for (uint32 c = 0; c < cols; c++)
                    dr[c] = op(sr[c]);
            }
            else
            {
                for (uint32 c = 0; c < cols; c++)
                    d[c] = op(s[c]);
            }
        }
}

template <typename S, typename D, typename Op>
void DitherArea(const S* src, const uint16* dither, D* dst, uint32 rows, uint32 cols,
                uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                int32 dstPlaneStep, uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0,
                uint32 ditherMask, Op op)
{
    if (cols == 0)
        return;
    for (uint32 r = 0; r < rows; r++)
    {
        const uint16* dRow = dither + (size_t)((ditherRow0 + r) & ditherMask) * ditherStride;
        for (uint32 p = 0; p < planes; p++)
        {
            const S* s = src + (ptrdiff_t)r * srcRowStep + (ptrdiff_t)p * srcPlaneStep;
            D* d = dst + (ptrdiff_t)r * dstRowStep + (ptrdiff_t)p * dstPlaneStep;
            for (uint32 c = 0; c < cols; c++)
                d[c] = op(s[c], (uint32)dRow[(ditherCol0 + c) & ditherMask]);
        }
    }
}

constexpr real32 kDitherScale = 1.0f / 65536.0f;

} // namespace

void RefConvert8ToS16(const uint8* src, int16* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep)
{
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [](uint8 v) { return (int16)(uint16)(((uint32)v * 257u) ^ 0x8000u); });
}

void RefConvert8To16(const uint8* src, uint16* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep)
{
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [](uint8 v) { return (uint16)((uint32)v * 257u); });
}

void RefConvertS16To8(const int16* src, uint8* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep)
{
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [](int16 s) { return (uint8)(((uint16)s ^ 0x8000u) >> 8); });
}

void RefConvert16To8(const uint16* src, uint8* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep)
{
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [](uint16 u) { return (uint8)(u >> 8); });
}

void RefDitherS16To8(const int16* src, const uint16* dither, uint8* dst, uint32 rows,
                     uint32 cols, uint32 planes, int32 srcRowStep, int32 dstRowStep,
                     int32 srcPlaneStep, int32 dstPlaneStep, uint32 ditherStride,
                     uint32 ditherRow0, uint32 ditherCol0, uint32 ditherMask)
{
    DitherArea(src, dither, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
               dstPlaneStep, ditherStride, ditherRow0, ditherCol0, ditherMask,
               [](int16 s, uint32 d) {
                   return (uint8)((((uint32)(uint16)s ^ 0x8000u) * 255u + d) >> 16);
               });
}

void RefDither16To8(const uint16* src, const uint16* dither, uint8* dst, uint32 rows,
                    uint32 cols, uint32 planes, int32 srcRowStep, int32 dstRowStep,
                    int32 srcPlaneStep, int32 dstPlaneStep, uint32 ditherStride,
                    uint32 ditherRow0, uint32 ditherCol0, uint32 ditherMask)
{
    DitherArea(src, dither, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
               dstPlaneStep, ditherStride, ditherRow0, ditherCol0, ditherMask,
               [](uint16 u, uint32 d) { return (uint8)(((uint32)u * 255u + d) >> 16); });
}

void RefConvert8To32(const uint8* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                     uint32 maximum)
{
    // One reciprocal per call: it decides the last bit of every result.
    const real32 k = 1.0f / (real32)maximum;
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [k](uint8 v) { return (real32)v * k; });
}

void RefConvertS16To32(const int16* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                       int32 dstPlaneStep, uint32 maximum)
{
    const real32 k = 1.0f / (real32)maximum;
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [k](int16 s) { return (real32)((int32)s + 32768) * k; });
}

void RefConvert16To32(const uint16* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                      uint32 maximum)
{
    const real32 k = 1.0f / (real32)maximum;
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [k](uint16 u) { return (real32)u * k; });
}

void RefConvert32To8(const real32* src, uint8* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                     uint32 maximum)
{
    const real32 m = (real32)maximum;
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [m](real32 x) { return (uint8)(uint32)TruncToInt32(x * m + 0.5f); });
}

void RefDither32To8(const real32* src, const uint16* dither, uint8* dst, uint32 rows,
                    uint32 cols, uint32 planes, int32 srcRowStep, int32 dstRowStep,
                    int32 srcPlaneStep, int32 dstPlaneStep, uint32 maximum, uint32 ditherStride,
                    uint32 ditherRow0, uint32 ditherCol0, uint32 ditherMask)
{
    const real32 m = (real32)maximum;
    DitherArea(src, dither, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
               dstPlaneStep, ditherStride, ditherRow0, ditherCol0, ditherMask,
               [m](real32 x, uint32 d) {
                   return (uint8)(uint32)TruncToInt32(x * m + (real32)d * kDitherScale);
               });
}

void RefConvert32ToS16(const real32* src, int16* dst, uint32 rows, uint32 cols, uint32 planes,
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                       int32 dstPlaneStep, uint32 maximum)
{
    const real32 m = (real32)maximum;
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [m](real32 x) {
                    return (int16)(uint16)((uint32)TruncToInt32(x * m + 0.5f) ^ 0x8000u);
                });
}

void RefConvert32To16(const real32* src, uint16* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                      uint32 maximum)
{
    const real32 m = (real32)maximum;
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [m](real32 x) { return (uint16)(uint32)TruncToInt32(x * m + 0.5f); });
}

void RefDither32To16(const real32* src, const uint16* dither, uint16* dst, uint32 rows,
                     uint32 cols, uint32 planes, int32 srcRowStep, int32 dstRowStep,
                     int32 srcPlaneStep, int32 dstPlaneStep, uint32 ditherStride,
                     uint32 ditherRow0, uint32 ditherCol0, uint32 ditherMask)
{
    DitherArea(src, dither, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
               dstPlaneStep, ditherStride, ditherRow0, ditherCol0, ditherMask,
               [](real32 x, uint32 d) {
                   const int32 t = TruncToInt32(x * 65535.0f + (real32)d * kDitherScale);
                   return (uint16)(t < 0 ? 0 : (t > 65535 ? 65535 : t));
               });
}
