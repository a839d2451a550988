// Cancellation and progress for long operations, and the process-wide
// priority manager that lets lower-priority work pause at its cancellation
// checkpoints while higher-priority work runs.

#pragma once

#include "dng/dng_mutex.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

/// Interface through which long operations learn that the user cancelled
/// and report progress. Long loops poll it through SniffForAbort; a cancel
/// is error 100003 and is never swallowed except in destructors.
class dng_abort_sniffer : private dng_uncopyable
{
  public:
    /// Priority 4 (highest, never waits).
    dng_abort_sniffer() = default;
    virtual ~dng_abort_sniffer();

    /// True when the sniffer may be called from any thread; lets area tasks
    /// run on the shared worker pool. Base: false.
    virtual bool ThreadSafe() const;

    /// True makes SniffForAbort pause while work of higher priority runs.
    /// Base: false.
    virtual bool SupportsPriorityWait() const;

    /// Longest delay the caller should let pass between polls, given the
    /// delay it would choose itself. Base: 0.1 whatever the argument.
    virtual real64 MaxSniffDelay(real64 seconds) const;

    /// Idle hook, called repeatedly by code that waits for other threads to
    /// finish. Base: does nothing.
    virtual void ShowProgressNow();

    /// Throws when the operation must stop (100003 by convention).
    virtual void Sniff() = 0;

    /// Task bracketing and progress. Base: do nothing.
    virtual void StartTask(const char* name, real64 fraction);
    virtual void EndTask();
    virtual void UpdateProgress(real64 fraction);

    /// Priority 0..4; read as a plain field, so set it before the sniffer is
    /// shared between threads.
    uint32 Priority() const { return fPriority; }
    void SetPriority(uint32 priority) { fPriority = priority; }

    /// Cancellation checkpoint. A null sniffer does nothing. A sniffer that
    /// supports priority waiting and has priority 3 or less first waits
    /// (without limit) while any priority-4 claim is active or while the
    /// busy level is above its own priority; then Sniff is called, and its
    /// exception propagates.
    static void SniffForAbort(dng_abort_sniffer* sniffer);

  private:
    uint32 fPriority = 4;
};

/// Brackets a named task on a sniffer (which may be null). Task types of
/// other subsystems derive from it.
class dng_sniffer_task : private dng_uncopyable
{
  public:
    /// Calls StartTask (name, fraction) when the sniffer is not null; its
    /// exception propagates.
    explicit dng_sniffer_task(dng_abort_sniffer* sniffer, const char* name = nullptr,
                              real64 fraction = 0.0);
    /// Calls EndTask and swallows anything it throws.
    virtual ~dng_sniffer_task();

    /// SniffForAbort on the task's sniffer.
    void Sniff() { dng_abort_sniffer::SniffForAbort(fSniffer); }

    /// Forwards progress when the sniffer is not null.
    void UpdateProgress(real64 fraction);

  protected:
    dng_abort_sniffer* fSniffer;
};

/// The process-wide priority manager: counts active claims per priority
/// (0..4) under a leaf lock and wakes waiting sniffers when the highest busy
/// level drops. Created on first use, destroyed at exit.
class dng_priority_manager : private dng_uncopyable
{
  public:
    static dng_priority_manager& Get();

    /// Adds or releases one claim at the given priority; a priority above 4
    /// counts as 4. Release never throws and never takes a counter below 0.
    void Increment(uint32 priority);
    void Decrement(uint32 priority) noexcept;

    /// Blocks while any priority-4 claim is active or while the busy level
    /// exceeds the given priority.
    void Wait(uint32 priority);

    /// Highest priority 1..4 with an active claim, else 0 (claims at
    /// priority 0 never raise it).
    uint32 BusyLevel();

  private:
    dng_priority_manager();

    uint32 BusyLevelLocked() const;

    dng_mutex fMutex;
    dng_condition fCondition;
    uint32 fCounter[5] = {0, 0, 0, 0, 0};
};

/// Scoped claim of a priority: while it lives, sniffers of lower priority
/// that support priority waiting pause at their checkpoints. The editor
/// claims priority 2 as "dialog-tracking-priority" while the user drags.
class dng_priority_scope : private dng_uncopyable
{
  public:
    /// Claims the priority (a value above 4 counts as 4); the name (may be
    /// null) is kept for diagnostics.
    dng_priority_scope(uint32 priority, const char* name);
    /// Releases the claim; never throws.
    ~dng_priority_scope();

    uint32 Priority() const { return fPriority; }
    const dng_string& Name() const { return fName; }

  private:
    uint32 fPriority;
    dng_string fName;
};
