// Reference routines for interpolation, resampling, vignette masks and
// value mapping.
//
// Integer accumulations that the callers' weights keep small are still done
// in unsigned 32-bit arithmetic and reinterpreted as signed: that is the
// lane arithmetic any vector replacement will use, and it keeps extreme
// inputs defined instead of overflowing a signed int.

#include "dng/dng_reference.h"

#include <cstddef>

namespace {

// NaN lands on 1: the first comparison fails for NaN and selects 1.
inline real32 Clip01(real32 x)
{
    real32 m = (x < 1.0f) ? x : 1.0f;
    return (0.0f > m) ? 0.0f : m;
}

inline uint16 LimitFixed14(int32 shifted, uint32 pixelRange)
{
    if (shifted <= 0)
        return 0;
    return (uint16)((uint32)shifted < pixelRange ? (uint32)shifted : pixelRange);
}

} // namespace

void RefInterpolateRow16(const uint16* sPtr, uint16* dPtr, uint32 count, uint32 phase,
                         uint32 phaseCount, const uint32* kernelCounts,
                         const int32* const* kernelOffsets, const uint16* const* kernelWeights,
                         uint32 sShift)
{
    for (uint32 j = 0; j < count; j++)
    {
        const uint16* p = sPtr + (j >> sShift);
        const uint32 n = kernelCounts[phase];
        const int32* o = kernelOffsets[phase];
        const uint16* w = kernelWeights[phase];

        uint32 total = 128;
        for (uint32 k = 0; k < n; k++)
            total += (uint32)p[o[k]] * (uint32)w[k];

        dPtr[j] = (uint16)(total >> 8);

        if (++phase == phaseCount)
            phase = 0;
    }
}

void RefInterpolateRow32(const real32* sPtr, real32* dPtr, uint32 count, uint32 phase,
                         uint32 phaseCount, const uint32* kernelCounts,
                         const int32* const* kernelOffsets, const real32* const* kernelWeights,
                         uint32 sShift)
{
    for (uint32 j = 0; j < count; j++)
    {
        const real32* p = sPtr + (j >> sShift);
        const uint32 n = kernelCounts[phase];
        const int32* o = kernelOffsets[phase];
        const real32* w = kernelWeights[phase];

        real32 total = 0.0f;
        for (uint32 k = 0; k < n; k++)
            total += p[o[k]] * w[k];

        dPtr[j] = total;

        if (++phase == phaseCount)
            phase = 0;
    }
}

void RefResampleVertical16(const uint16* sPtr, uint16* dPtr, uint32 count, int32 sRowStep,
                           const int16* wPtr, uint32 wCount, uint32 pixelRange)
{
    if (count == 0)
        return;
    if (wCount == 0)
    {
        for (uint32 j = 0; j < count; j++)
            dPtr[j] = 0;
        return;
    }
    for (uint32 j = 0; j < count; j++)
    {
        uint32 total = 8192;
        ptrdiff_t off = j;
        for (uint32 k = 0; k < wCount; k++, off += sRowStep)
            total += (uint32)((int32)wPtr[k] * (int32)sPtr[off]);
        dPtr[j] = LimitFixed14((int32)total >> 14, pixelRange);
    }
}

void RefResampleVertical32(const real32* sPtr, real32* dPtr, uint32 count, int32 sRowStep,
                           const real32* wPtr, uint32 wCount)
{
    // The destination row doubles as the accumulator, so the sum order is
    // fixed: first tap, middle taps, then the last tap with the clip.
    if (wCount < 2)
    {
        // Callers pass an even, positive tap count; a single tap is still
        // given its plain meaning rather than being counted twice.
        for (uint32 j = 0; j < count; j++)
            dPtr[j] = wCount ? Clip01(sPtr[j] * wPtr[0]) : 0.0f;
        return;
    }
    for (uint32 j = 0; j < count; j++)
        dPtr[j] = sPtr[j] * wPtr[0];
    for (uint32 k = 1; k + 1 < wCount; k++)
    {
        const real32* s = sPtr + (ptrdiff_t)k * sRowStep;
        const real32 w = wPtr[k];
        for (uint32 j = 0; j < count; j++)
            dPtr[j] = s[j] * w + dPtr[j];
    }
    const real32* s = sPtr + (ptrdiff_t)(wCount - 1) * sRowStep;
    const real32 w = wPtr[wCount - 1];
    for (uint32 j = 0; j < count; j++)
        dPtr[j] = Clip01(s[j] * w + dPtr[j]);
}

void RefResampleHorizontal16(const uint16* sPtr, uint16* dPtr, uint32 dCount, const int32* coord,
                             const int16* wPtr, uint32 wCount, uint32 wStep, uint32 pixelRange)
{
    const uint32 taps = wCount < 2 ? 1 : wCount;
    for (uint32 j = 0; j < dCount; j++)
    {
        const int32 c = coord[j];
        const uint16* s = sPtr + (c >> 7);
        const int16* w = wPtr + (ptrdiff_t)wStep * (uint32)(c & 0x7F);

        uint32 total = 0;
        for (uint32 k = 0; k < taps; k++)
            total += (uint32)((int32)w[k] * (int32)s[k]);

        dPtr[j] = LimitFixed14((int32)(total + 8192u) >> 14, pixelRange);
    }
}

void RefResampleHorizontal32(const real32* sPtr, real32* dPtr, uint32 dCount, const int32* coord,
                             const real32* wPtr, uint32 wCount, uint32 wStep)
{
    for (uint32 j = 0; j < dCount; j++)
    {
        const int32 c = coord[j];
        const real32* s = sPtr + (c >> 7);
        const real32* w = wPtr + (ptrdiff_t)wStep * (uint32)(c & 0x7F);

        real32 total = w[0] * s[0];
        for (uint32 k = 1; k < wCount; k++)
            total += w[k] * s[k];

        dPtr[j] = Clip01(total);
    }
}

void RefMakeRadialMask16(uint16* mask, uint32 rows, uint32 cols, int32 rowStep, int64 offsetH,
                         int64 offsetV, int64 stepH, int64 stepV, uint32 tBits,
                         const uint16* table)
{
    // Squares and sums run in unsigned 64-bit so that positions far outside
    // the image wrap deterministically rather than overflowing; the index is
    // limited to the table's last entry either way.
    const uint64 limit = uint64(1) << tBits;
    const uint32 shift = 32 - tBits;
    const uint64 bias = uint64(0x80000000u) >> tBits;

    ptrdiff_t rOff = 0;
    for (uint32 r = 0; r < rows; r++, rOff += rowStep)
    {
        const uint64 y = (uint64)offsetV + (uint64)r * (uint64)stepV;
        const int64 dy = (int64)(y + 0x8000u) >> 16;
        const uint64 base = (uint64)dy * (uint64)dy + bias;

        for (uint32 c = 0; c < cols; c++)
        {
            const uint64 x = (uint64)offsetH + (uint64)c * (uint64)stepH;
            const int64 dx = (int64)(x + 0x8000u) >> 16;
            uint64 index = (uint64)(uint32)((base + (uint64)dx * (uint64)dx) >> shift);
            if (index > limit)
                index = limit;
            mask[rOff + c] = table[index];
        }
    }
}

void RefMultiplyByMask16(int16* sPtr, const uint16* mPtr, uint32 rows, uint32 cols,
                         uint32 planes, int32 rowStep, int32 planeStep, int32 maskRowStep,
                         uint32 mBits)
{
    // Callers use 1..16 fraction bits; 0 is given its plain meaning rather
    // than an undefined shift.
    const uint32 round = mBits ? uint32(1) << (mBits - 1) : 0;
    ptrdiff_t pOff = 0;
    for (uint32 p = 0; p < planes; p++, pOff += planeStep)
    {
        ptrdiff_t sROff = pOff;
        ptrdiff_t mROff = 0;
        for (uint32 r = 0; r < rows; r++, sROff += rowStep, mROff += maskRowStep)
        {
            for (uint32 c = 0; c < cols; c++)
            {
                const uint32 u = (uint32)((int32)sPtr[sROff + c] + 32768);
                const uint32 x = (u * (uint32)mPtr[mROff + c] + round) >> mBits;
                sPtr[sROff + c] = (int16)(uint16)((x < 65535u ? x : 65535u) ^ 0x8000u);
            }
        }
    }
}

void RefMultiplyByMask32(real32* sPtr, const uint16* mPtr, uint32 rows, uint32 cols,
                         uint32 planes, int32 rowStep, int32 planeStep, int32 maskRowStep,
                         uint32 mBits, uint16 blackLevel)
{
    // The three steps (lift the black level to 0, scale, drop it back) touch
    // each sample independently, so they run fused per sample with the same
    // results as three passes over the area.
    const real32 scale = 1.0f / (real32)(uint64(1) << mBits);
    const bool hasBlack = blackLevel != 0;
    const real32 b = (real32)blackLevel / 65535.0f;
    const real32 g = 1.0f / (1.0f - b);
    const real32 h = 1.0f - g;
    const real32 oneMinusB = 1.0f - b;

    ptrdiff_t pOff = 0;
    for (uint32 p = 0; p < planes; p++, pOff += planeStep)
    {
        ptrdiff_t sROff = pOff;
        ptrdiff_t mROff = 0;
        for (uint32 r = 0; r < rows; r++, sROff += rowStep, mROff += maskRowStep)
        {
            for (uint32 c = 0; c < cols; c++)
            {
                real32 x = sPtr[sROff + c];
                if (hasBlack)
                    x = x * g + h;
                x = ((real32)mPtr[mROff + c] * scale) * x;
                x = (x < 1.0f) ? x : 1.0f;
                if (hasBlack)
                    x = x * oneMinusB + b;
                sPtr[sROff + c] = x;
            }
        }
    }
}

void RefMapArea16(uint16* dPtr, uint32 count0, uint32 count1, uint32 count2, int32 step0,
                  int32 step1, int32 step2, const uint16* map)
{
    ptrdiff_t off0 = 0;
    for (uint32 i0 = 0; i0 < count0; i0++, off0 += step0)
    {
        ptrdiff_t off1 = off0;
        for (uint32 i1 = 0; i1 < count1; i1++, off1 += step1)
        {
            ptrdiff_t off2 = off1;
            for (uint32 i2 = 0; i2 < count2; i2++, off2 += step2)
                dPtr[off2] = map[dPtr[off2]];
        }
    }
}

namespace {

inline real32 EvaluateOddPolynomial(real32 x, const real32* c, uint32 degree)
{
    const real32 ax = x < 0.0f ? -x : x;
    switch (degree)
    {
        case 0:
            return c[0];
        case 1:
            return x * c[1] + c[0];
        case 2:
            return (ax * c[2] + c[1]) * x + c[0];
        case 3:
            return ((c[3] * ax + c[2]) * ax + c[1]) * x + c[0];
        case 4:
            return (((c[4] * ax + c[3]) * ax + c[2]) * ax + c[1]) * x + c[0];
        default:
            break;
    }
    real32 y = c[0];
    real32 power = 1.0f;
    if (x >= 0.0f)
    {
        for (uint32 k = 1; k <= degree; k++)
        {
            power *= x;
            y += c[k] * power;
        }
    }
    else
    {
        for (uint32 k = 1; k <= degree; k++)
        {
            power *= ax;
            y -= c[k] * power;
        }
    }
    return y;
}

} // namespace

void RefMapPolynomial32(real32* dPtr, int32 rowAdvance, uint32 rows, uint32 cols,
                        uint32 rowPitch, uint32 colPitch, const real32* coefficients,
                        uint32 degree, uint16 blackLevel)
{
    // A pitch of 0 would never advance; callers pass at least 1.
    const uint64 rStep = rowPitch ? rowPitch : 1;
    const uint64 cStep = colPitch ? colPitch : 1;

    const bool hasBlack = blackLevel != 0;
    const real32 f = (real32)blackLevel / 65535.0f;
    const real32 scale = 1.0f / (1.0f - f);
    const real32 offset = 1.0f - scale;
    const real32 oneMinusF = 1.0f - f;

    ptrdiff_t rOff = 0;
    for (uint64 r = 0; r < rows; r += rStep, rOff += rowAdvance)
    {
        for (uint64 c = 0; c < cols; c += cStep)
        {
            real32 x = dPtr[rOff + (ptrdiff_t)c];
            if (hasBlack)
                x = x * scale + offset;
            real32 y = EvaluateOddPolynomial(x, coefficients, degree);
            y = (y < 1.0f) ? y : 1.0f;
            y = (y > -1.0f) ? y : -1.0f;
            if (hasBlack)
                y = y * oneMinusF + f;
            dPtr[rOff + (ptrdiff_t)c] = y;
        }
    }
}
