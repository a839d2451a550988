// The wait between asking for a new preview and having it drawn, kept as a
// bounded history for the preview's timing overlay.

#pragma once

#include <mutex>

#include "dng/dng_types.h"
#include "vx_sdk/source/runtime/vx_utils.h"

class vx_preview_latency_stats
{
public:
    using clock_function = real64 (*)();

    /// No pending request, empty history (at most 100 samples). The clock
    /// defaults to the process's monotonic tick time in seconds.
    explicit vx_preview_latency_stats(clock_function clock = nullptr);

    /// A new preview has been asked for; only the first request since the
    /// last completion or reset starts the clock. Any thread.
    void MarkRequest();

    /// A preview has been drawn: the wait since the pending request (if any)
    /// joins the history. Any thread.
    void MarkComplete();

    /// Forgets the pending request and the history. Any thread.
    void Reset();

    /// Waits in seconds, oldest first. Read without the lock: only on the
    /// thread that also makes the calls above.
    const vx_timing_stats& Complete() const { return fComplete; }

private:
    std::mutex fMutex;
    clock_function fClock;
    real64 fRequestTime = -1.0;
    vx_timing_stats fComplete{100};
};
