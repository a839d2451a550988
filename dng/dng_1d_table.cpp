#include "dng/dng_1d_table.h"

#include "dng/dng_1d_function.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"

#include <cmath>

dng_1d_table::dng_1d_table(uint32 count) : fTableCount(count), fTableCountReal((real32)count)
{
    if (count < kMinTableSize)
        Throw_dng_error(dng_error_unknown, nullptr, "count must be at least kMinTableSize");
    if ((count & (count - 1)) != 0)
        Throw_dng_error(dng_error_unknown, nullptr, "count must be power of 2");
}

dng_1d_table::~dng_1d_table() = default;

void dng_1d_table::Initialize(dng_memory_allocator& allocator, const dng_1d_function& function,
                              bool subSample)
{
    const dng_safe_uint32 entries = dng_safe_uint32(fTableCount) + dng_safe_uint32(2u);
    const dng_safe_uint32 bytes = entries * dng_safe_uint32(4u);
    std::unique_ptr<dng_memory_block> block(allocator.Allocate(bytes.Get()));
    fBuffer = std::move(block);
    fTable = fBuffer->Buffer_real32();

    if (!subSample)
    {
        const real64 step = 1.0 / fTableCount;
        for (uint32 i = 0; i <= fTableCount; i++)
            fTable[i] = ConvertDoubleToFloat(function.Evaluate(i * step));
    }
    else
    {
        fTable[0] = (real32)function.Evaluate(0.0);
        fTable[fTableCount] = (real32)function.Evaluate(1.0);
        const real32 range = std::abs(fTable[fTableCount] - fTable[0]);
        const real32 tolerance = std::max(range, 1.0f) * (1.0f / 256.0f);
        SubDivide(function, 0, fTableCount, tolerance);
    }

    fTable[fTableCount + 1] = fTable[fTableCount];
}

void dng_1d_table::SubDivide(const dng_1d_function& function, uint32 lower, uint32 upper,
                             real32 tolerance)
{
    while (true)
    {
        const uint32 range = upper - lower;

        if (range <= fTableCount / 256 &&
            std::abs(fTable[upper] - fTable[lower]) <= tolerance)
        {
            // Accumulated rather than multiplied, matching the integer paths
            // that were tuned against this fill.
            real64 value = fTable[lower];
            const real64 step = ((real64)fTable[upper] - (real64)fTable[lower]) / range;
            for (uint32 i = lower + 1; i < upper; i++)
            {
                value += step;
                fTable[i] = (real32)value;
            }
            return;
        }

        const uint32 mid = (lower + upper) >> 1;
        fTable[mid] = (real32)function.Evaluate((1.0 / fTableCount) * mid);

        if (range < 3)
            return;

        SubDivide(function, lower, mid, tolerance);
        lower = mid;
    }
}

real32 dng_1d_table::Interpolate(real32 x) const
{
    const real32 y = x * fTableCountReal;
    // The index truncates toward zero, so a position just below 0 still uses
    // the first span and extrapolates from it. Compared before converting: an
    // out-of-range or NaN float would make the conversion itself undefined.
    if (!(y > -1.0f) || !(y < (real32)fTableCount + 1.0f))
        Throw_dng_error(dng_error_bad_format, nullptr, "Index out of range.");
    const int32 index = (int32)y;
    const real32 f = y - (real32)index;
    return fTable[index] * (1.0f - f) + fTable[index + 1] * f;
}

void dng_1d_table::Expand16(uint16* table16) const
{
    const real64 step = (real64)fTableCount / 65535.0;

    real64 y0 = fTable[0];
    real64 y1 = fTable[1];
    real64 base = y0 * 65535.0 + 0.5;
    real64 slope = (y1 - y0) * 65535.0;

    uint32 index = 1;
    real64 fract = 0.0;

    for (uint32 j = 0; j < 0x10000; j++)
    {
        table16[j] = (uint16)(int32)(slope * fract + base);
        fract += step;
        if (fract > 1.0)
        {
            index += 1;
            fract -= 1.0;
            y0 = y1;
            y1 = fTable[index];
            base = y0 * 65535.0 + 0.5;
            slope = (y1 - y0) * 65535.0;
        }
    }
}
