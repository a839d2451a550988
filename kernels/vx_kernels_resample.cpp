// Portable one-axis resampling kernels.

#include "kernels/vx_kernels_resample.h"

#include "dng/dng_reference.h"

#include <algorithm>
#include <cstddef>

namespace {

// Two's-complement arithmetic on positions, free of signed overflow.
inline int64 PositionAt(int64 start, int64 step, uint32 j)
{
    return (int64)((uint64)start + (uint64)step * (uint64)j);
}

struct PositionClamp
{
    int32 lo;
    int32 hi;
    uint32 hiPhase;

    PositionClamp(int64 lower, int64 upper)
        : lo((int32)(lower >> 32)), hi((int32)(upper >> 32)),
          hiPhase((uint32)(upper >> 25) & 127u)
    {
    }

    // Tap index and phase of a position, kept within the limits.
    inline void Apply(int64 position, int32& index, uint32& phase) const
    {
        index = (int32)(position >> 32);
        phase = (uint32)(position >> 25) & 127u;
        if (index < lo)
        {
            index = lo;
            phase = 0;
        }
        else if (index > hi || (index == hi && phase > hiPhase))
        {
            index = hi;
            phase = hiPhase;
        }
    }
};

inline int16 Saturate16(int32 v)
{
    return (int16)std::min<int32>(std::max<int32>(v, -32768), 32767);
}

// Both sample types walk the same clamped positions; only the tap sum and
// its rounding differ, so the sum comes in as tapSum(w, src, taps).
template <typename T, typename TapSum>
void HResampleLines(const T* sPtr, T* dPtr, uint32 lines, uint32 outputs, int32 sLineStep,
                    int32 dLineStep, int64 start, int64 step, int64 lower, int64 upper,
                    const T* weights, uint32 taps, int32 weightStep, TapSum tapSum)
{
    if (lines == 0 || outputs == 0)
        return;
    if (taps == 0)
        taps = 1;
    const PositionClamp clamp(lower, upper);
    for (uint32 n = 0; n < lines; n++)
    {
        const T* s = sPtr + (ptrdiff_t)n * sLineStep;
        T* d = dPtr + (ptrdiff_t)n * dLineStep;
        for (uint32 j = 0; j < outputs; j++)
        {
            int32 index;
            uint32 phase;
            clamp.Apply(PositionAt(start, step, j), index, phase);
            d[j] = tapSum(weights + (ptrdiff_t)phase * weightStep, s + index, taps);
        }
    }
}

void HResampleLinesS16(const int16* sPtr, int16* dPtr, uint32 lines, uint32 outputs,
                       int32 sLineStep, int32 dLineStep, int64 start, int64 step, int64 lower,
                       int64 upper, const int16* weights, uint32 taps, int32 weightStep)
{
    HResampleLines(sPtr, dPtr, lines, outputs, sLineStep, dLineStep, start, step, lower, upper,
                   weights, taps, weightStep,
                   [](const int16* w, const int16* src, uint32 n)
                   {
                       // Wrapping 32-bit sums, as the multiply-add instructions give.
                       uint32 sum = 0;
                       for (uint32 k = 0; k < n; k++)
                           sum += (uint32)((int32)w[k] * (int32)src[k]);
                       return Saturate16((int32)(sum + 8192u) >> 14);
                   });
}

void HResampleLines32(const real32* sPtr, real32* dPtr, uint32 lines, uint32 outputs,
                      int32 sLineStep, int32 dLineStep, int64 start, int64 step, int64 lower,
                      int64 upper, const real32* weights, uint32 taps, int32 weightStep)
{
    HResampleLines(sPtr, dPtr, lines, outputs, sLineStep, dLineStep, start, step, lower, upper,
                   weights, taps, weightStep,
                   [](const real32* w, const real32* src, uint32 n)
                   {
                       real32 sum = w[0] * src[0];
                       for (uint32 k = 1; k < n; k++)
                           sum = sum + w[k] * src[k];
                       return sum;
                   });
}

} // namespace

void RefHResampleRowsS16(const int16* sPtr, int16* dPtr, uint32 rows, uint32 cols, int32 sRowStep,
                         int32 dRowStep, int64 start, int64 step, int64 lower, int64 upper,
                         const int16* weights, uint32 taps, int32 weightStep)
{
    HResampleLinesS16(sPtr, dPtr, rows, cols, sRowStep, dRowStep, start, step, lower, upper,
                      weights, taps, weightStep);
}

void RefHResampleRows32(const real32* sPtr, real32* dPtr, uint32 rows, uint32 cols,
                        int32 sRowStep, int32 dRowStep, int64 start, int64 step, int64 lower,
                        int64 upper, const real32* weights, uint32 taps, int32 weightStep)
{
    HResampleLines32(sPtr, dPtr, rows, cols, sRowStep, dRowStep, start, step, lower, upper,
                     weights, taps, weightStep);
}

void RefHResamplePlanesS16(const int16* sPtr, int16* dPtr, uint32 cols, uint32 planes,
                           int32 sPlaneStep, int32 dPlaneStep, int64 start, int64 step,
                           int64 lower, int64 upper, const int16* weights, uint32 taps,
                           int32 weightStep)
{
    HResampleLinesS16(sPtr, dPtr, planes, cols, sPlaneStep, dPlaneStep, start, step, lower, upper,
                      weights, taps, weightStep);
}

void RefHResamplePlanes32(const real32* sPtr, real32* dPtr, uint32 cols, uint32 planes,
                          int32 sPlaneStep, int32 dPlaneStep, int64 start, int64 step, int64 lower,
                          int64 upper, const real32* weights, uint32 taps, int32 weightStep)
{
    HResampleLines32(sPtr, dPtr, planes, cols, sPlaneStep, dPlaneStep, start, step, lower, upper,
                     weights, taps, weightStep);
}

void RefVResampleRowS16(const int16* sPtr, int16* dPtr, uint32 cols, int32 sRowStep,
                        const int16* weights, uint32 taps)
{
    for (uint32 x = 0; x < cols; x++)
    {
        uint32 sum = 8192;
        for (uint32 k = 0; k < taps; k++)
        {
            if (weights[k] == 0)
                continue;
            sum += (uint32)((int32)weights[k] * (int32)sPtr[x + (ptrdiff_t)k * sRowStep]);
        }
        dPtr[x] = taps == 0 ? (int16)0 : Saturate16((int32)sum >> 14);
    }
}

void RefVResampleRow32(const real32* sPtr, real32* dPtr, uint32 cols, int32 sRowStep,
                       const real32* weights, uint32 taps)
{
    for (uint32 x = 0; x < cols; x++)
    {
        real32 acc = 0.0f;
        for (uint32 k = 0; k < taps; k++)
        {
            const real32 w = weights[k];
            if (!(w < 0.0f || w > 0.0f)) // 0 or NaN
                continue;
            acc = acc + w * sPtr[x + (ptrdiff_t)k * sRowStep];
        }
        dPtr[x] = acc;
    }
}

void RefTransposeBlock16(const uint16* sPtr, uint16* dPtr, uint32 rows, uint32 cols,
                         int32 sRowStep, int32 dRowStep)
{
    // One "row" whose columns are the source columns and whose planes are
    // the source rows: the copy walks the source row-wise and the
    // destination column-wise.
    gDNGSuite.CopyArea16(sPtr, dPtr, 1, cols, rows, 0, 1, sRowStep, 0, dRowStep, 1);
}

void RefTransposeBlock32(const uint32* sPtr, uint32* dPtr, uint32 rows, uint32 cols,
                         int32 sRowStep, int32 dRowStep)
{
    gDNGSuite.CopyArea32(sPtr, dPtr, 1, cols, rows, 0, 1, sRowStep, 0, dRowStep, 1);
}

void RefNearestResampleRows16(const uint16* sPtr, uint16* dPtr, uint32 rows, uint32 cols,
                              int32 sRowStep, int32 dRowStep, int64 start, int64 step, int64 lower,
                              int64 upper)
{
    if (rows == 0 || cols == 0)
        return;
    const int64 last = PositionAt(start, step, cols - 1);
    const bool inside = start >= lower && last <= upper;
    const int32 lo = (int32)(lower >> 32);
    const int32 hi = (int32)(upper >> 32);
    for (uint32 n = 0; n < rows; n++)
    {
        const uint16* s = sPtr + (ptrdiff_t)n * sRowStep;
        uint16* d = dPtr + (ptrdiff_t)n * dRowStep;
        for (uint32 j = 0; j < cols; j++)
        {
            int32 i = (int32)(PositionAt(start, step, j) >> 32);
            if (!inside)
                i = std::max(std::min(i, hi), lo);
            d[j] = s[i];
        }
    }
}
