// Dispatch queues, work groups, parallel loops and one-time asynchronous
// tasks: the engine's background and parallel work outside its own native
// threads. Work reaches a queue only through a work group, a parallel loop
// or a one-time task.

#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_abort_sniffer;
class dng_host;

namespace vx_dispatch_platform {
class group;
class queue;
} // namespace vx_dispatch_platform

// ---------------------------------------------------------------------------
// Queues

/// A named queue with a kind and a priority (0 background .. 4 very high).
/// Always held through std::shared_ptr; may be released while its blocks run.
class vx_dispatch_queue : private dng_uncopyable
{
public:
    /// kind 1 makes a serial queue (one block at a time, in submission
    /// order); any other kind a concurrent one. The priority picks the
    /// quality-of-service class: 0 background, 1 utility, 2 default,
    /// 3 user-initiated, 4 user-interactive, any other value default.
    vx_dispatch_queue(const char* name, int32 kind, int32 priority);
    virtual ~vx_dispatch_queue();

    const char* Name() const;
    int32 Kind() const;
    int32 Priority() const;

    /// The platform queue the work-group and parallel-loop code submit to.
    vx_dispatch_platform::queue& Handle() const;

    /// Creates the fourteen process-wide queues. Called once by engine
    /// start-up; a second call without Terminate throws 100000
    /// "vx_dispatch_queue::Initialize called multiple times" and keeps the
    /// first call's queues. Not thread-safe against the selectors.
    static void Initialize();

    /// Lets go of the fourteen queues (holders elsewhere keep theirs alive).
    /// Initialize may run again afterwards.
    static void Terminate();

private:
    struct impl;
    struct global_tag
    {
    };
    vx_dispatch_queue(global_tag, int32 priority, std::shared_ptr<vx_dispatch_platform::queue> handle);

    std::unique_ptr<impl> fImpl;
};

/// Selectors. Each returns a new reference to a process-wide queue, or an
/// empty pointer while the queues are not initialised. Any thread.
///
/// 0..3: background, low, medium, high default queue; 4 gives the high one
/// and reports a warning; any other value the medium one, silently.
std::shared_ptr<vx_dispatch_queue> PriorityToDefaultQueue(int32 priority);
/// The default queue of the priority of the host's sniffer; medium without
/// one (or without a host).
std::shared_ptr<vx_dispatch_queue> DefaultQueueForHost(const dng_host* host);
/// The area-task queue of the sniffer's priority (2 and unknown: medium).
std::shared_ptr<vx_dispatch_queue> AreaTaskQueueForSniffer(const dng_abort_sniffer* sniffer);
/// The ctts queue of the priority (2 and unknown: medium).
std::shared_ptr<vx_dispatch_queue> CttsQueueForPriority(int32 priority);
std::shared_ptr<vx_dispatch_queue> MediumPriorityDefaultQueue();
std::shared_ptr<vx_dispatch_queue> LowPriorityDefaultQueue();
std::shared_ptr<vx_dispatch_queue> MediumPriorityAreaTaskQueue();

// ---------------------------------------------------------------------------
// Work items and groups

class vx_dispatch_work_group;

/// One piece of work run by a work group. Held through std::shared_ptr.
class vx_dispatch_work_item : private dng_uncopyable
{
public:
    /// Takes the next process-wide id (the first item gets 1) and keeps a
    /// weak reference to the group.
    explicit vx_dispatch_work_item(const std::shared_ptr<vx_dispatch_work_group>& group);
    virtual ~vx_dispatch_work_item();

    /// True makes the item wait until nothing else of its group runs.
    virtual bool IsExclusive() const;

    /// The work. Exceptions are swallowed by whoever runs the item; items
    /// that must report failure store it themselves.
    virtual void Run() = 0;

    /// Sets the slot and runs the item on the calling thread, outside any
    /// group; exceptions are swallowed.
    void RunInSlot(int32 slot);

    uint64 ID() const { return fID; }
    /// Below the group's limit and distinct among the group's running items.
    int32 Slot() const { return fSlot; }

private:
    friend class vx_dispatch_work_group;

    const uint64 fID;
    std::weak_ptr<vx_dispatch_work_group> fGroup;
    int32 fSlot = 0;
};

/// A function as a work item.
class func_work_item : public vx_dispatch_work_item
{
public:
    func_work_item(const std::shared_ptr<vx_dispatch_work_group>& group,
                   std::function<void()> function, bool exclusive);

    bool IsExclusive() const override;
    /// Calls the function; an empty one throws std::bad_function_call.
    void Run() override;

private:
    std::function<void()> fFunction;
    bool fExclusive;
};

/// Runs work items on a queue, first in first out, at most a fixed number at
/// once, each in a slot of its own. Adders and completions may run on any
/// thread; the lock is never held while an item runs or is submitted.
class vx_dispatch_work_group : private dng_uncopyable,
                               public std::enable_shared_from_this<vx_dispatch_work_group>
{
public:
    /// limit 0 means the worker-thread count. Throws 100000 "Bad
    /// fNumLimitTasks" (computed limit 0), "Bad vx_dispatch_work_group" (no
    /// queue) or "limit tasks too high" (limit above 128).
    static std::shared_ptr<vx_dispatch_work_group> Make(std::shared_ptr<vx_dispatch_queue> queue,
                                                        uint32 limit = 0);

    /// Waits like Wait, then releases everything. Items still pending when
    /// the last owner lets go are never started. Safe when the last
    /// reference goes on a thread that runs one of the group's items.
    virtual ~vx_dispatch_work_group();

    /// Appends the item (an empty pointer is ignored) and starts what the
    /// limit allows.
    void AddTask(std::shared_ptr<vx_dispatch_work_item> item);
    /// Appends all items in order under one lock (empty vector ignored).
    void AddTasks(const std::vector<std::shared_ptr<vx_dispatch_work_item>>& items);
    /// Wraps the function in a func_work_item of this group and adds it.
    /// Throws std::bad_weak_ptr when the group is not owned by a shared
    /// pointer.
    void AddFunction(std::function<void()> function, bool exclusive = false);

    /// Blocks without time limit until nothing is pending or running.
    void Wait();

    uint32 LimitTasks() const { return fNumLimitTasks; }

    vx_dispatch_work_group(std::shared_ptr<vx_dispatch_queue> queue, uint32 limit);

private:
    using item_ptr = std::shared_ptr<vx_dispatch_work_item>;

    void GetNextTasks(std::vector<item_ptr>& out);
    void Submit(std::vector<item_ptr>& items);
    void TaskDone(uint64 id, int32 slot);
    static void RunWorkItem(const item_ptr& item);

    std::shared_ptr<vx_dispatch_queue> fQueue;
    std::shared_ptr<vx_dispatch_platform::group> fDispatchGroup;
    std::mutex fMutex;
    uint32 fNumRunningTasks = 0;
    uint32 fNumLimitTasks = 0;
    std::deque<item_ptr> fPendingTasks;
    std::deque<int32> fFreeSlots;
    std::unordered_map<uint64, item_ptr> fRunningTasks;
};

/// A loop body run once per index, in parallel.
class vx_dispatch_parallel_for_task : private dng_uncopyable
{
public:
    virtual ~vx_dispatch_parallel_for_task();

    /// Calls RunIteration once for every index below count and returns when
    /// all have returned. count 1 runs index 0 on the calling thread; count
    /// 0 reports an error and runs nothing. With automatic true or no queue
    /// the iterations run at the calling thread's priority, else at the
    /// queue's. Exceptions of RunIteration are swallowed.
    void Run(uint64 count, const vx_dispatch_queue* queue = nullptr, bool automatic = true);

    virtual void RunIteration(uint64 index) = 0;
};

// ---------------------------------------------------------------------------
// One-time asynchronous tasks

/// A named piece of background work that runs at most once, whose status
/// and progress any thread may read. Held through std::shared_ptr.
class vx_one_time_async_task : private dng_uncopyable,
                               public std::enable_shared_from_this<vx_one_time_async_task>
{
public:
    enum status : int32
    {
        kNotStarted = 0,
        kInProgress = 1,
        kDone = 2,
        kFailed = 3
    };

    vx_one_time_async_task(const char* name, std::shared_ptr<vx_dispatch_queue> queue);
    virtual ~vx_one_time_async_task();

    /// Starts the work once; later calls report a warning naming why they
    /// were ignored. The running work holds a reference to the task, so an
    /// owner may let go at any time. Throws std::bad_weak_ptr when the task
    /// is not owned by a shared pointer. Any thread.
    void Start();

    /// In progress: the current fraction, false. Done: 1.0, true. Failed:
    /// 0.0, true. Not started: 0.0, false.
    bool IsFinished(real64& progress) const;

    /// Starts the work when it was not started, waits (no time limit) while
    /// it runs, and returns whether it succeeded.
    bool WaitUntilDone();

    /// Stores the fraction done; called from the work's sniffer.
    void SetProgress(real64 fraction) { fProgress.store(fraction); }

    int32 Status() const { return fStatus.load(); }
    const char* Name() const { return fName.Get(); }

protected:
    /// The work; failure is reported by throwing.
    virtual void DoRun() = 0;

private:
    dng_string fName;
    std::atomic<int32> fStatus{kNotStarted};
    std::atomic<real64> fProgress{0.0};
    std::shared_ptr<vx_dispatch_queue> fQueue;
    std::shared_ptr<vx_dispatch_work_group> fWorkGroup;
};

/// Keeps a started task that its owner abandoned until it has finished.
void RegisterAsyncTask(std::shared_ptr<vx_one_time_async_task> task);

/// Returns once no unfinished task is registered (only the front of the
/// registry is examined: a finished task behind a running one stays). Between
/// checks: ShowProgressNow and SniffForAbort on the sniffer (may be null; a
/// cancel, 100003, propagates and the registry keeps its tasks), then sleeps
/// for the interval.
void WaitForAsyncTasks(dng_abort_sniffer* sniffer, real64 intervalSeconds);
