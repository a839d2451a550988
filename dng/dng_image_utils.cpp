#include "dng/dng_image_utils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_image.h"
#include "dng/dng_loop_order.h"
#include "dng/dng_tile_iterator.h"

namespace {

// 0 until the first call stores the period; a racing first call stores the
// same value, and readers see either 0 (and compute it) or the whole value.
std::atomic<real64> gTickPeriod{0.0};

std::atomic<int32> gTimedScopeDepth{0};

} // namespace

std::atomic<bool> gDNGTimedScopeCountingDisabled{false};

real64 TickTimeInSeconds()
{
    using clock = std::chrono::steady_clock;
    real64 period = gTickPeriod.load(std::memory_order_acquire);
    if (period == 0.0)
    {
        // The clock's timebase as a fraction of nanoseconds, then seconds.
        const real64 numer = (real64)clock::period::num * 1.0e9;
        const real64 denom = (real64)clock::period::den;
        period = numer / denom * 1.0e-9;
        gTickPeriod.store(period, std::memory_order_release);
    }
    const real64 ticks = (real64)clock::now().time_since_epoch().count();
    return ticks * period;
}

void EnterTimedScope()
{
    if (!gDNGTimedScopeCountingDisabled.load(std::memory_order_relaxed))
        gTimedScopeDepth.fetch_add(1, std::memory_order_relaxed);
}

int32 LeaveTimedScope()
{
    if (gDNGTimedScopeCountingDisabled.load(std::memory_order_relaxed))
        return 0;
    return gTimedScopeDepth.fetch_sub(1, std::memory_order_relaxed) - 1;
}

real64 MaxDistancePointToRect(const dng_point_real64& point, const dng_rect_real64& rect)
{
    const real64 corners[4][2] = {
        {rect.t, rect.l}, {rect.t, rect.r}, {rect.b, rect.l}, {rect.b, rect.r}};
    real64 best = 0.0;
    for (const auto& corner : corners)
    {
        const real64 dv = corner[0] - point.v;
        const real64 dh = corner[1] - point.h;
        const real64 d = std::sqrt(dv * dv + dh * dh);
        if (d > best)
            best = d;
    }
    return best;
}

void HistogramArea(dng_host& host, const dng_image& image, const dng_rect& area,
                   uint32* histogram, uint32 maxValue, uint32 plane)
{
    const uint32 kShort = 3;
    if (image.PixelType() != kShort)
        ThrowNotYetImplemented();
    if (plane >= image.Planes())
        ThrowProgramError("Bad plane in HistogramArea");

    std::memset(histogram, 0, ((size_t)maxValue + 1) * sizeof(uint32));

    dng_rect tile;
    dng_tile_iterator iter(image, area);
    while (iter.GetOneTile(tile))
    {
        dng_const_tile_buffer buffer(image, tile);

        uint32 count0 = 1;
        uint32 count1 = tile.H();
        uint32 count2 = tile.W();
        if (count1 == 0 || count2 == 0)
            continue;
        int32 step0 = 0;
        int32 step1 = buffer.fRowStep;
        int32 step2 = buffer.fColStep;
        const void* sVoid = buffer.ConstPixel(tile.t, tile.l, plane);
        OptimizeOrder(sVoid, 2, count0, count1, count2, step0, step1, step2);
        const uint16* sPtr = (const uint16*)sVoid;

        const bool countAll = maxValue == 65535 && step2 == 1;
        ptrdiff_t off0 = 0;
        for (uint32 i0 = 0; i0 < count0; i0++, off0 += step0)
        {
            ptrdiff_t off1 = off0;
            for (uint32 i1 = 0; i1 < count1; i1++, off1 += step1)
            {
                const uint16* row = sPtr + off1;
                if (countAll)
                {
                    for (uint32 i2 = 0; i2 < count2; i2++)
                        histogram[row[i2]]++;
                }
                else
                {
                    for (uint32 i2 = 0; i2 < count2; i2++)
                    {
                        const uint32 x = row[(ptrdiff_t)i2 * step2];
                        if (x <= maxValue)
                            histogram[x]++;
                    }
                }
            }
        }
    }
}

uint32 MinBackwardVersionForCompression(uint32 compression)
{
    switch (compression)
    {
        case 34892: // lossy JPEG
            return 0x01040000;
        case 52546: // JPEG XL
            return 0x01070000;
        default:
            return 0x01010000;
    }
}

dng_matrix_3by3 MapWhiteMatrix(const dng_xy_point& white1, const dng_xy_point& white2)
{
    const dng_matrix_3by3 bradford(0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389,
                                   -0.0685, 1.0296);

    const dng_vector w1 = bradford * XYtoXYZ(white1);
    const dng_vector w2 = bradford * XYtoXYZ(white2);

    real64 gain[3];
    for (uint32 i = 0; i < 3; i++)
    {
        const real64 from = std::max(w1[i], 0.0);
        const real64 to = std::max(w2[i], 0.0);
        gain[i] = std::clamp(from > 0.0 ? to / from : 10.0, 0.1, 10.0);
    }

    const dng_matrix_3by3 scale(gain[0], gain[1], gain[2]);
    return dng_matrix_3by3(Invert(bradford) * scale * bradford);
}
