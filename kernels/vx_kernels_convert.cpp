// Area conversion kernels.
//
// Every kernel walks rows, then planes, then columns left to right. A row
// whose source and destination bytes do not overlap takes a loop the
// compiler vectorises (no aliasing possible); an overlapping row, which can
// only be an in-place narrowing with the destination at or before the
// source, takes the one-sample loop, which reads each sample before its
// bytes are written.

#include "kernels/vx_kernels_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace
{

// float -> int32 toward zero as the processor's conversion gives it:
// values outside the int32 range and NaN give 0x80000000, whose low bits
// are 0. Written out so that such samples are defined behaviour.
inline int32 TruncToInt32(real32 v)
{
    if (v > -2147483648.0f && v < 2147483648.0f)
        return (int32)v;
    return INT32_MIN;
}

// ---- float narrowing, eight samples at a time --------------------------------
// SSE2 is part of every x86-64 processor. cvttps2dq truncates toward zero
// and gives 0x80000000 where TruncToInt32 does, so both paths agree bit
// for bit, as do the products and sums (same single-precision order).

inline __m128i TruncLanes(const real32* x, __m128 m, __m128 add)
{
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(x), m), add));
}

// As TruncLanes, with sums from 65535 up (infinity too) held at 65535
// before the conversion, which would give 0x80000000 for sums of 2^31 or
// more; the limited result must be 65535 there. minps returns its second
// operand for a NaN, so NaN still converts to 0x80000000 and limits to 0.
inline __m128i TruncLanesAtMost65535(const real32* x, __m128 m, __m128 add)
{
    const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(x), m), add);
    return _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(65535.0f), sum));
}

// Low 16 bits of eight 32-bit lanes.
inline __m128i Low16(__m128i a, __m128i b)
{
    a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
    b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
    return _mm_packs_epi32(a, b);
}

// Eight dither entries as the floats d * 2^-16.
inline void DitherLanes(const uint16* d, __m128& lo, __m128& hi)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i zero = _mm_setzero_si128();
    const __m128 scale = _mm_set1_ps(1.0f / 65536.0f);
    lo = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero)), scale);
    hi = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero)), scale);
}

// Where a row may use the eight-at-a-time path: separate buffers, or the
// in-place narrowing with the destination at or before the source (each
// group is read whole before its narrower result is stored).
template <typename D> inline bool GroupsSafe(const real32* s, const D* d, uint32 cols)
{
    const uintptr_t sb = reinterpret_cast<uintptr_t>(s);
    const uintptr_t db = reinterpret_cast<uintptr_t>(d);
    return db <= sb || db >= sb + (uintptr_t)cols * sizeof(real32);
}

// Float rows to 16-bit: trunc(x * m + add) (add per sample when dither is
// given), then either the low 16 bits XOR flip, or (limit) 0 below 0 and
// 65535 above.
void NarrowRow16(const real32* s, uint16* d, uint32 cols, real32 m, real32 add,
                 const uint16* dither, uint16 flip, bool limit)
{
    uint32 c = 0;
    if (GroupsSafe(s, d, cols))
    {
        const __m128 vm = _mm_set1_ps(m);
        const __m128i vflip = _mm_set1_epi16((short)flip);
        const __m128i bias = _mm_set1_epi32(32768);
        for (; c + 8 <= cols; c += 8)
        {
            __m128 addLo = _mm_set1_ps(add), addHi = addLo;
            if (dither)
                DitherLanes(dither + c, addLo, addHi);
            __m128i a, b, out;
            if (limit)
            {
                a = TruncLanesAtMost65535(s + c, vm, addLo);
                b = TruncLanesAtMost65535(s + c + 4, vm, addHi);
                // Negatives (and the out-of-range 0x80000000) to 0, then
                // a signed saturating pack of t - 32768 limits at 65535.
                a = _mm_andnot_si128(_mm_srai_epi32(a, 31), a);
                b = _mm_andnot_si128(_mm_srai_epi32(b, 31), b);
                out = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias)),
                                    _mm_set1_epi16((short)0x8000));
            }
            else
            {
                a = TruncLanes(s + c, vm, addLo);
                b = TruncLanes(s + c + 4, vm, addHi);
                out = _mm_xor_si128(Low16(a, b), vflip);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + c), out);
        }
    }
    for (; c < cols; c++)
    {
        const real32 sum = s[c] * m + (dither ? (real32)dither[c] * (1.0f / 65536.0f) : add);
        const int32 t = TruncToInt32(sum);
        if (limit)
            d[c] = (uint16)(sum >= 65535.0f ? 65535 : (t < 0 ? 0 : t));
        else
            d[c] = (uint16)((uint32)t ^ flip);
    }
}

void NarrowRow8(const real32* s, uint8* d, uint32 cols, real32 m, real32 add, const uint16* dither)
{
    uint32 c = 0;
    if (GroupsSafe(s, d, cols))
    {
        const __m128 vm = _mm_set1_ps(m);
        const __m128i low8 = _mm_set1_epi16(0xFF);
        for (; c + 8 <= cols; c += 8)
        {
            __m128 addLo = _mm_set1_ps(add), addHi = addLo;
            if (dither)
                DitherLanes(dither + c, addLo, addHi);
            const __m128i v = _mm_and_si128(
                Low16(TruncLanes(s + c, vm, addLo), TruncLanes(s + c + 4, vm, addHi)), low8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + c), _mm_packus_epi16(v, v));
        }
    }
    for (; c < cols; c++)
        d[c] = (uint8)(uint32)TruncToInt32(s[c] * m +
                                           (dither ? (real32)dither[c] * (1.0f / 65536.0f) : add));
}

template <typename S, typename D> inline bool RowsOverlap(const S* s, const D* d, uint32 cols)
{
    const uintptr_t sb = reinterpret_cast<uintptr_t>(s);
    const uintptr_t db = reinterpret_cast<uintptr_t>(d);
    return sb < db + (uintptr_t)cols * sizeof(D) && db < sb + (uintptr_t)cols * sizeof(S);
}

// Eight dithered samples in 16-bit lanes: (u * 255 + d) >> 16 is the high
// half of u * 255 plus the carry out of its low half plus d, so no lane
// needs widening to 32 bits. Results 0 to 255.
inline __m128i DitherEight(const uint16* s, const uint16* dr, __m128i vflip, __m128i k255)
{
    const __m128i u = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), vflip);
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dr));
    const __m128i lo = _mm_mullo_epi16(u, k255);
    const __m128i hi = _mm_mulhi_epu16(u, k255);
    const __m128i sum = _mm_add_epi16(lo, dv);
    // Carry out of the top bit of lo + d.
    const __m128i carry = _mm_srli_epi16(
        _mm_or_si128(_mm_and_si128(lo, dv), _mm_andnot_si128(sum, _mm_or_si128(lo, dv))), 15);
    return _mm_add_epi16(hi, carry);
}

// 16-bit to 8-bit with dither: (u * 255 + d) >> 16, u the sample XOR flip,
// sixteen or eight samples at a time where the row allows (separate
// buffers, or the in-place narrowing with the destination at or before the
// source: each group is read whole before its narrower result is stored).
void DitherRow8(const uint16* s, uint8* d, uint32 n, const uint16* dr, uint32 flip)
{
    uint32 i = 0;
    const uintptr_t sb = reinterpret_cast<uintptr_t>(s);
    const uintptr_t db = reinterpret_cast<uintptr_t>(d);
    if (db <= sb || db >= sb + (uintptr_t)n * sizeof(uint16))
    {
        const __m128i vflip = _mm_set1_epi16((short)flip);
        const __m128i k255 = _mm_set1_epi16(255);
        for (; i + 16 <= n; i += 16)
        {
            const __m128i a = DitherEight(s + i, dr + i, vflip, k255);
            const __m128i b = DitherEight(s + i + 8, dr + i + 8, vflip, k255);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
        }
        for (; i + 8 <= n; i += 8)
        {
            const __m128i a = DitherEight(s + i, dr + i, vflip, k255);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, a));
        }
    }
    for (; i < n; i++)
    {
        const uint32 u = s[i] ^ flip;
        d[i] = (uint8)((u * 255u + dr[i]) >> 16);
    }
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

// Integer samples to floats over [0, 1]: widen(v) * (1 / maximum). One
// reciprocal per call: it decides the last bit of every result.
template <typename S, typename Widen>
void ConvertAreaToUnit(const S* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                       uint32 maximum, Widen widen)
{
    const real32 k = 1.0f / (real32)maximum;
    ConvertArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
                [k, widen](S v) { return widen(v) * k; });
}

// Calls narrowRow(s, d, cols) on each plane of each row; the row narrowers
// handle overlap themselves.
template <typename D, typename NarrowRowOp>
void NarrowArea(const real32* src, D* dst, uint32 rows, uint32 cols, uint32 planes,
                int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                NarrowRowOp narrowRow)
{
    if (cols == 0)
        return;
    for (uint32 r = 0; r < rows; r++)
        for (uint32 p = 0; p < planes; p++)
        {
            const real32* sv = src + (ptrdiff_t)r * srcRowStep + (ptrdiff_t)p * srcPlaneStep;
            D* dv = dst + (ptrdiff_t)r * dstRowStep + (ptrdiff_t)p * dstPlaneStep;
            narrowRow(sv, dv, cols);
        }
}

// Calls rowOp(s, d, n, ditherRun) over runs of a row within which the
// dither columns advance one by one (the mask is one less than a power of
// two, as the stages pass it), so each run reads the pattern linearly.
// Other masks fall back to runs of one sample.
template <typename S, typename D, typename RowOp>
void DitherArea(const S* src, const uint16* dither, D* dst, uint32 rows, uint32 cols, uint32 planes,
                int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0, uint32 ditherMask,
                RowOp rowOp)
{
    if (cols == 0)
        return;
    const bool linear = ((ditherMask + 1) & ditherMask) == 0;
    for (uint32 r = 0; r < rows; r++)
    {
        const uint16* dRow = dither + (size_t)((ditherRow0 + r) & ditherMask) * ditherStride;
        for (uint32 p = 0; p < planes; p++)
        {
            const S* s = src + (ptrdiff_t)r * srcRowStep + (ptrdiff_t)p * srcPlaneStep;
            D* d = dst + (ptrdiff_t)r * dstRowStep + (ptrdiff_t)p * dstPlaneStep;
            for (uint32 c = 0; c < cols;)
            {
                const uint32 at = (ditherCol0 + c) & ditherMask;
                uint32 run = 1;
                if (linear)
                    run = std::min(cols - c, ditherMask - at + 1);
                rowOp(s + c, d + c, run, dRow + at);
                c += run;
            }
        }
    }
}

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

void RefDitherS16To8(const int16* src, const uint16* dither, uint8* dst, uint32 rows, uint32 cols,
                     uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                     int32 dstPlaneStep, uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0,
                     uint32 ditherMask)
{
    DitherArea(src, dither, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
               dstPlaneStep, ditherStride, ditherRow0, ditherCol0, ditherMask,
               [](const int16* sv, uint8* dv, uint32 n, const uint16* dr)
               { DitherRow8(reinterpret_cast<const uint16*>(sv), dv, n, dr, 0x8000u); });
}

void RefDither16To8(const uint16* src, const uint16* dither, uint8* dst, uint32 rows, uint32 cols,
                    uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                    int32 dstPlaneStep, uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0,
                    uint32 ditherMask)
{
    DitherArea(src, dither, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
               dstPlaneStep, ditherStride, ditherRow0, ditherCol0, ditherMask,
               [](const uint16* sv, uint8* dv, uint32 n, const uint16* dr)
               { DitherRow8(sv, dv, n, dr, 0); });
}

void RefConvert8To32(const uint8* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                     uint32 maximum)
{
    ConvertAreaToUnit(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
                      dstPlaneStep, maximum, [](uint8 v) { return (real32)v; });
}

void RefConvertS16To32(const int16* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                       uint32 maximum)
{
    ConvertAreaToUnit(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
                      dstPlaneStep, maximum, [](int16 s) { return (real32)((int32)s + 32768); });
}

void RefConvert16To32(const uint16* src, real32* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                      uint32 maximum)
{
    ConvertAreaToUnit(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
                      dstPlaneStep, maximum, [](uint16 u) { return (real32)u; });
}

void RefConvert32To8(const real32* src, uint8* dst, uint32 rows, uint32 cols, uint32 planes,
                     int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                     uint32 maximum)
{
    const real32 m = (real32)maximum;
    NarrowArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
               [m](const real32* sv, uint8* dv, uint32 n)
               { NarrowRow8(sv, dv, n, m, 0.5f, nullptr); });
}

void RefDither32To8(const real32* src, const uint16* dither, uint8* dst, uint32 rows, uint32 cols,
                    uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                    int32 dstPlaneStep, uint32 maximum, uint32 ditherStride, uint32 ditherRow0,
                    uint32 ditherCol0, uint32 ditherMask)
{
    const real32 m = (real32)maximum;
    DitherArea(src, dither, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
               dstPlaneStep, ditherStride, ditherRow0, ditherCol0, ditherMask,
               [m](const real32* sv, uint8* dv, uint32 n, const uint16* dr)
               { NarrowRow8(sv, dv, n, m, 0.0f, dr); });
}

void RefConvert32ToS16(const real32* src, int16* dst, uint32 rows, uint32 cols, uint32 planes,
                       int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                       uint32 maximum)
{
    const real32 m = (real32)maximum;
    NarrowArea(
        src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
        [m](const real32* sv, int16* dv, uint32 n)
        { NarrowRow16(sv, reinterpret_cast<uint16*>(dv), n, m, 0.5f, nullptr, 0x8000, false); });
}

void RefConvert32To16(const real32* src, uint16* dst, uint32 rows, uint32 cols, uint32 planes,
                      int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep, int32 dstPlaneStep,
                      uint32 maximum)
{
    const real32 m = (real32)maximum;
    NarrowArea(src, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep, dstPlaneStep,
               [m](const real32* sv, uint16* dv, uint32 n)
               { NarrowRow16(sv, dv, n, m, 0.5f, nullptr, 0, false); });
}

void RefDither32To16(const real32* src, const uint16* dither, uint16* dst, uint32 rows, uint32 cols,
                     uint32 planes, int32 srcRowStep, int32 dstRowStep, int32 srcPlaneStep,
                     int32 dstPlaneStep, uint32 ditherStride, uint32 ditherRow0, uint32 ditherCol0,
                     uint32 ditherMask)
{
    DitherArea(src, dither, dst, rows, cols, planes, srcRowStep, dstRowStep, srcPlaneStep,
               dstPlaneStep, ditherStride, ditherRow0, ditherCol0, ditherMask,
               [](const real32* sv, uint16* dv, uint32 n, const uint16* dr)
               { NarrowRow16(sv, dv, n, 65535.0f, 0.0f, dr, 0, true); });
}
