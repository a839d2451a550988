// SPDX-License-Identifier: LicenseRef-Velvane
// Progress accounting for long file operations: estimates, periodic notices
// to a client procedure, and abort on the client's request.

#ifndef VV_XMP_PROGRESS_TRACKER_HPP
#define VV_XMP_PROGRESS_TRACKER_HPP

#include "xmp/toolkit/public/include/XMP_Const.h"

/// The client's progress procedure: (context, elapsed seconds, fraction done,
/// seconds to go) → false to abort.
using XMP_ProgressReportProc = bool (*)(void* context, float elapsedTime, float fractionDone, float secondsToGo);
/// Toolkit-side caller of the client procedure (same answer).
using XMP_ProgressReportWrapper = bool (*)(XMP_ProgressReportProc clientProc, void* context, float elapsedTime,
                                           float fractionDone, float secondsToGo);

/// What a client hands in to be told about progress.
struct ProgressCallbackInfo {
    XMP_ProgressReportWrapper wrapperProc = nullptr;
    XMP_ProgressReportProc clientProc = nullptr;  ///< null: no progress reporting
    void* context = nullptr;
    float interval = 1.0f;  ///< seconds between periodic notices; 0: every opportunity
    bool sendStartStop = false;

    void Clear() { *this = ProgressCallbackInfo(); }
};

/// A monotonic tick count.
XMP_Uns64 ReadMonotonicClock();
/// Seconds from `from` to `to` (two ReadMonotonicClock readings).
double ElapsedSeconds(XMP_Uns64 from, XMP_Uns64 to);

/// Accounts work of one unit (a safe-update copy, say) and notifies the
/// client. Not locked: it belongs to the one open file of one file object.
class XMP_ProgressTracker {
public:
    /// Copies `info` when it has a client procedure (a negative interval
    /// becomes 1.0); otherwise the tracker stays silent.
    explicit XMP_ProgressTracker(const ProgressCallbackInfo& info);

    /// Starts a unit of work with an estimated total (negative counts as 0);
    /// sends a start notice when start/stop notices are asked.
    /// Throws 16 "Abort signaled by progress reporting callback" on a stop answer.
    void BeginWork(float estimatedTotal = 0.0f);
    /// Adds to the expected total (negative counts as 0); no notice.
    void AddTotalWork(float workIncrement);
    /// Adds work done (negative counts as 0) and sends a periodic notice when
    /// the interval has passed. Throws 16 on a stop answer.
    void AddWorkDone(float workIncrement);
    /// Ends the unit: a total of 0 becomes 1.0, all of it is done, and a final
    /// notice goes out (start/stop form, or periodic form). Throws 16.
    void WorkComplete();

    bool WorkInProgress() const { return workInProgress; }
    float TotalWork() const { return totalWork; }
    float WorkDone() const { return workDone; }

private:
    void NotifyClient(bool isStartStop);

    ProgressCallbackInfo cbInfo;
    bool workInProgress = false;
    float totalWork = 0.0f;
    float workDone = 0.0f;
    XMP_Uns64 startTime = 0;
    XMP_Uns64 prevTime = 0;
};

#endif  // VV_XMP_PROGRESS_TRACKER_HPP
