#include "vx_sdk/source/runtime/vx_sniffer.h"

#include <algorithm>
#include <cmath>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_runtime_clock_pvt.h"

vx_sniffer::vx_sniffer() { SetPriority(2); }

vx_sniffer::~vx_sniffer() = default;

void vx_sniffer::Sniff()
{
    real64 now = VXMonotonicSeconds();
    if (std::fabs(now - fLastPollTime.load()) > fPollInterval)
    {
        PeriodicSniff();
        fLastPollTime.exchange(VXMonotonicSeconds());
    }
}

void vx_sniffer::StartTask(const char*, real64 fraction)
{
    if (fDepth >= kMaxDepth)
        Throw_dng_error(dng_error_unknown, "vx_sniffer::StartTask nested too deeply");
    ++fDepth;
    fTaskStart[fDepth] = fProgress;
    fTaskEnd[fDepth] = fProgress + (fTaskEnd[fDepth - 1] - fProgress) * fraction;
}

void vx_sniffer::EndTask()
{
    try
    {
        UpdateProgress(1.0);
    }
    catch (...)
    {
        // Closing a task runs from destructors; a cancel is seen at the next
        // sniff instead.
    }
    // Unpaired EndTask calls must not walk below the root range.
    if (fDepth > 0)
        --fDepth;
}

void vx_sniffer::UpdateProgress(real64 fraction)
{
    fProgress = fTaskStart[fDepth] + (fTaskEnd[fDepth] - fTaskStart[fDepth]) * fraction;
    dng_abort_sniffer::SniffForAbort(this);
}

vx_default_sniffer::vx_default_sniffer() { SetPollInterval(1.0); }

void vx_progress_estimator::Start(real64 halfLife)
{
    fHalfLife = std::max(halfLife, 0.1);
    fStartTime = VXMonotonicSeconds();
}

real64 vx_progress_estimator::Fraction() const
{
    return 1.0 - std::exp2(-(VXMonotonicSeconds() - fStartTime) / fHalfLife);
}
