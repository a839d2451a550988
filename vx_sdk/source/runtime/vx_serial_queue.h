// Serial background work for one owner (per-image reads, thumbnails, masks,
// batch items): tasks run strictly one after the other on a private serial
// queue, and each keeps its state and error code for the owner to read from
// any thread. Also a small lossy set of fingerprints that subclasses use as a
// fixed-size memory cache.

#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "dng/dng_fingerprint.h"
#include "dng/dng_mutex.h"
#include "dng/dng_string.h"
#include "dng/dng_utils.h"
#include "vx_sdk/source/runtime/vx_dispatch.h"
#include "vx_sdk/source/runtime/vx_sniffer.h"

class vx_RawBackgroundTask;

/// The sniffer every raw background task carries: a cancel of the task
/// surfaces as 100003 at the next sniff. Safe from several threads when the
/// task says so, so the task may hand it to area tasks.
class RawBackgroundSniffer : public vx_sniffer
{
public:
    RawBackgroundSniffer(vx_RawBackgroundTask& task, bool priorityWait);

    bool ThreadSafe() const override;
    bool SupportsPriorityWait() const override { return fPriorityWait; }
    /// The task's CheckCancelled, without rate limit.
    void Sniff() override;

protected:
    void PeriodicSniff() override {}

private:
    vx_RawBackgroundTask& fTask;
    bool fPriorityWait;
};

/// One piece of serial background work. Held through std::shared_ptr.
class vx_RawBackgroundTask : private dng_uncopyable
{
public:
    enum : int32
    {
        kStateNew = 0,
        kStateQueued = 1,
        kStateRunning = 2,
        kStateDone = 3
    };

    /// State new, error 0, not cancelled; the sniffer takes the priority
    /// (0 background .. 4 very high) and the priority-wait flag. The owner
    /// pointer is only kept.
    vx_RawBackgroundTask(void* owner, uint32 priority, bool priorityWait);
    virtual ~vx_RawBackgroundTask();

    /// Throws 100003 once Cancel was called.
    virtual void CheckCancelled();
    /// True: the embedded sniffer may be called from several threads.
    virtual bool ThreadSafe() const { return true; }
    /// The owner's completion step, called by the owner. Base: nothing.
    virtual void Finish() {}
    /// Marks the task aborted (its queue went away before it ran, or a
    /// batch run was cancelled). Base: nothing.
    virtual void SetAborted() {}
    /// Asks the task to stop; any thread, any time.
    virtual void Cancel() { fCancelled.store(true); }
    /// The work, on the queue's thread. Failures become the error code.
    virtual void Run() = 0;

    void* Owner() const { return fOwner; }
    dng_abort_sniffer& Sniffer() { return fSniffer; }
    /// kStateNew .. kStateDone; any thread.
    int32 State() const { return fState.load(); }
    /// 0 or the code of the last run's failure; read once State is done.
    int32 Error() const { return fError.load(); }
    bool Cancelled() const { return fCancelled.load(); }

private:
    friend class vx_RawBackgroundWorkItem;
    friend class vx_RawBackgroundSerialQueue;
    friend class vx_batch_queue;

    void* fOwner;
    RawBackgroundSniffer fSniffer;
    std::atomic<int32> fState{kStateNew};
    // Atomic so an owner polling State and Error from another thread reads
    // a settled value.
    std::atomic<int32> fError{0};
    std::atomic<bool> fCancelled{false};
};

/// Runs tasks one at a time in the order added, on a serial queue of its own.
class vx_RawBackgroundSerialQueue : private dng_uncopyable
{
public:
    /// Makes the serial queue (named `name`, at `priority`) and its group.
    vx_RawBackgroundSerialQueue(const char* name, int32 priority);

    /// Cancels every task not yet ended, waits for the running one to stop
    /// and for the queued ones to end with 100003, then marks those that
    /// never ran aborted. Must not run on the queue's own thread.
    virtual ~vx_RawBackgroundSerialQueue();

    /// Queues the task behind every task added before; null is ignored.
    /// Any thread.
    void AddTask(std::shared_ptr<vx_RawBackgroundTask> task);

    const char* Name() const { return fName.Get(); }

private:
    friend class vx_RawBackgroundWorkItem;

    void Ended(uint64 id);

    dng_string fName;
    std::shared_ptr<vx_dispatch_queue> fQueue;
    std::shared_ptr<vx_dispatch_work_group> fGroup;
    std::unordered_map<uint64, std::shared_ptr<vx_RawBackgroundTask>> fPending;
    std::mutex fMutex;
};

/// The work item that runs one task of a serial queue.
class vx_RawBackgroundWorkItem : public vx_dispatch_work_item
{
public:
    vx_RawBackgroundWorkItem(const std::shared_ptr<vx_dispatch_work_group>& group,
                             std::shared_ptr<vx_RawBackgroundTask> task, vx_RawBackgroundSerialQueue* queue);

    void Run() override;

private:
    std::shared_ptr<vx_RawBackgroundTask> fTask;
    vx_RawBackgroundSerialQueue* fQueue;
};

/// Guards the shared state of batch tasks and the status display that reads
/// it.
extern dng_mutex gRawBackgroundMutex;

/// A fixed set of 8192 fingerprints with at most 16 probes per lookup and
/// random replacement when a probe window is full. Subclasses keep a value
/// per slot and read or write it at the index Find or Insert returned, under
/// Mutex().
class vx_temp_cache : private dng_uncopyable
{
public:
    static constexpr int32 kSlots = 8192;
    static constexpr int32 kProbes = 16;

    vx_temp_cache();
    virtual ~vx_temp_cache();

    /// The slot holding `key`, or -1. The caller holds Mutex().
    int32 Find(const dng_fingerprint& key) const;

    /// Stores `key` (which Find reported absent) and returns its slot,
    /// evicting a pseudo-random key of the probe window when it is full.
    /// The caller holds Mutex().
    int32 Insert(const dng_fingerprint& key);

    /// Empties the slot of `key` if present; takes Mutex() itself.
    void Remove(const dng_fingerprint& key);

    std::mutex& Mutex() { return fMutex; }

    /// The Park–Miller seed of the eviction choice (1 at construction).
    uint32 Seed() const { return fSeed; }

private:
    int32 Slot(const dng_fingerprint& key, int32 probe) const;

    std::unique_ptr<dng_fingerprint[]> fKeys;
    uint32 fSeed = 1;
    std::mutex fMutex;
    bool fHoles = false;
};
