// The engine's abort sniffer: a stack of nested task ranges that turns each
// phase's local progress into overall progress, and a rate limit on the
// expensive part of sniffing (display update, cancel test).

#pragma once

#include <atomic>

#include "dng/dng_abort_sniffer.h"

class vx_sniffer : public dng_abort_sniffer
{
public:
    /// Deepest task nesting; one more StartTask throws 100000.
    static constexpr int32 kMaxDepth = 100;

    /// Priority 2, root range 0..1, progress 0, poll interval 0.1 s; the
    /// first Sniff always polls.
    vx_sniffer();
    ~vx_sniffer() override;

    /// Calls PeriodicSniff when more than the poll interval has passed since
    /// its last successful return. Its exception (a cancel, 100003) passes to
    /// the caller and leaves the poll time unchanged, so the next call polls
    /// again. Safe from several threads at once when the subclass is
    /// (ThreadSafe); two threads may poll at nearly the same moment.
    void Sniff() override;

    /// Opens a task covering `fraction` of what remains of the enclosing
    /// task: [p, p + (end - p) * fraction] for progress p. The name is not
    /// used. Throws 100000 at depth 100, leaving the depth unchanged.
    void StartTask(const char* name, real64 fraction) override;

    /// Moves progress to the innermost task's end (through UpdateProgress,
    /// whose exceptions, a cancel included, are swallowed) and closes it.
    void EndTask() override;

    /// Sets progress within the innermost task, then SniffForAbort on this
    /// sniffer, so a cancel surfaces here.
    void UpdateProgress(real64 fraction) override;

    /// Overall progress, 0..1.
    real64 Progress() const { return fProgress; }

    /// Number of open tasks.
    int32 Depth() const { return fDepth; }

protected:
    /// The subclass's display update and cancellation test.
    virtual void PeriodicSniff() = 0;

    void SetPollInterval(real64 seconds) { fPollInterval = seconds; }

    /// Range of the innermost open task (0..1 with none open).
    real64 TaskStart() const { return fTaskStart[fDepth]; }
    real64 TaskEnd() const { return fTaskEnd[fDepth]; }

private:
    // Tasks are opened, updated and closed by the thread running the work;
    // only the poll time is shared between sniffing threads.
    int32 fDepth = 0;
    real64 fProgress = 0.0;
    real64 fTaskStart[kMaxDepth + 1] = {0.0};
    real64 fTaskEnd[kMaxDepth + 1] = {1.0};
    std::atomic<real64> fLastPollTime{0.0};
    real64 fPollInterval = 0.1;
};

/// A sniffer for work that has nobody to show progress to: never cancels,
/// polls at most once a second, usable from any thread.
class vx_default_sniffer : public vx_sniffer
{
public:
    vx_default_sniffer();
    bool ThreadSafe() const override { return true; }

protected:
    void PeriodicSniff() override {}
};

/// A time-based progress figure for waits that report none.
struct vx_progress_estimator
{
    real64 fHalfLife = 0.1;
    real64 fStartTime = 0.0;

    /// Restarts the clock; a half-life below 0.1 s counts as 0.1 s.
    void Start(real64 halfLife);

    /// 1 - 2^(-(elapsed) / half-life): 0.5 after one half-life, 0.75 after
    /// two, approaching 1.
    real64 Fraction() const;
};
