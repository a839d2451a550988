#include "vx_sdk/source/runtime/vx_preview_latency.h"

#include "dng/dng_image_utils.h"

vx_preview_latency_stats::vx_preview_latency_stats(clock_function clock)
    : fClock(clock ? clock : &TickTimeInSeconds)
{
}

void vx_preview_latency_stats::MarkRequest()
{
    std::lock_guard<std::mutex> lock(fMutex);
    const real64 now = fClock();
    if (fRequestTime < 0.0)
        fRequestTime = now;
}

void vx_preview_latency_stats::MarkComplete()
{
    std::lock_guard<std::mutex> lock(fMutex);
    const real64 now = fClock();
    if (fRequestTime > 0.0)
    {
        fComplete.AddSample(now - fRequestTime);
        fRequestTime = -1.0;
    }
}

void vx_preview_latency_stats::Reset()
{
    std::lock_guard<std::mutex> lock(fMutex);
    (void)fClock();
    fRequestTime = -1.0;
    fComplete = vx_timing_stats(100);
}
