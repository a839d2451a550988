// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/source/XMP_ProgressTracker.hpp"

#include <algorithm>
#include <chrono>

XMP_Uns64 ReadMonotonicClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<XMP_Uns64>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

double ElapsedSeconds(XMP_Uns64 from, XMP_Uns64 to) {
    // Ticks are nanoseconds; the factor is a constant, so nothing needs
    // computing on first use.
    constexpr double kSecondsPerTick = 1.0e-9;
    const double ticks = to >= from ? static_cast<double>(to - from) : -static_cast<double>(from - to);
    return ticks * kSecondsPerTick;
}

XMP_ProgressTracker::XMP_ProgressTracker(const ProgressCallbackInfo& info) {
    cbInfo.interval = 1.0f;
    cbInfo.sendStartStop = false;
    if (info.clientProc == nullptr) return;
    cbInfo = info;
    if (cbInfo.interval < 0.0f) cbInfo.interval = 1.0f;
}

void XMP_ProgressTracker::BeginWork(float estimatedTotal) {
    totalWork = std::max(0.0f, estimatedTotal);
    workDone = 0.0f;
    workInProgress = true;
    startTime = prevTime = ReadMonotonicClock();
    if (cbInfo.sendStartStop) NotifyClient(true);
}

void XMP_ProgressTracker::AddTotalWork(float workIncrement) { totalWork += std::max(0.0f, workIncrement); }

void XMP_ProgressTracker::AddWorkDone(float workIncrement) {
    workDone += std::max(0.0f, workIncrement);
    NotifyClient(false);
}

void XMP_ProgressTracker::WorkComplete() {
    if (totalWork == 0.0f) totalWork = 1.0f;
    workDone = totalWork;
    NotifyClient(cbInfo.sendStartStop);
    workInProgress = false;
}

void XMP_ProgressTracker::NotifyClient(bool isStartStop) {
    if (cbInfo.clientProc == nullptr) return;
    const XMP_Uns64 now = ReadMonotonicClock();
    float elapsed = 0.0f;
    float fraction = 0.0f;
    float toGo = 0.0f;
    if (isStartStop) {
        if (workDone > 0.0f) {
            elapsed = static_cast<float>(ElapsedSeconds(startTime, now));
            fraction = 1.0f;
        }
    } else {
        const float since = static_cast<float>(ElapsedSeconds(prevTime, now));
        if (cbInfo.interval > since) return;
        if (totalWork > 0.0f && workDone > 0.0f) {
            fraction = std::min(1.0f, workDone / totalWork);
            elapsed = static_cast<float>(ElapsedSeconds(startTime, now));
            toGo = (1.0f - fraction) * (elapsed / fraction);
        } else {
            elapsed = since;
        }
        prevTime = now;
    }
    const bool goOn = cbInfo.wrapperProc != nullptr
                          ? cbInfo.wrapperProc(cbInfo.clientProc, cbInfo.context, elapsed, fraction, toGo)
                          : cbInfo.clientProc(cbInfo.context, elapsed, fraction, toGo);
    if (!goOn) XMP_Throw("Abort signaled by progress reporting callback", kXMPErr_ProgressAbort);
}
