// The batch queue: runs the plug-in's batch tasks in the background and keeps
// every task it was given, finished or not, for the status panes.
//
// Two modes, chosen once per process by gUseDispatchThreading:
// - serial-queue mode: tasks are dealt out in turn to a fixed number of
//   serial background queues;
// - dispatch mode: tasks run on one concurrent queue through three work
//   groups (CPU tasks, exclusive CPU tasks, GPU jobs); new work is taken from
//   the batch keys in turn, and GPU tasks pass through a two-phase pipeline
//   (preparation on the CPU, then rendering) with separate slot limits.

#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"
#include "vx_sdk/source/runtime/vx_batch_task.h"
#include "vx_sdk/source/runtime/vx_dispatch.h"
#include "vx_sdk/source/runtime/vx_serial_queue.h"

/// What a queue is built from: the mode, the logical processor count and the
/// GPU's memory. CurrentBatchQueueSetup reads them from the running process.
struct vx_batch_queue_setup
{
    bool fUseDispatch = true;
    uint32 fLogicalProcessors = 1;
    /// The GPU device's memory in bytes; meaningful only with fHasGPU.
    int64 fGPUMemoryBytes = 0;
    bool fHasGPU = false;
};

/// Answers the GPU device's memory size in bytes; false when there is no
/// GPU system or device. Registered by the GPU manager.
using vx_batch_gpu_memory_query = std::function<bool(int64& bytes)>;

/// Installs the query (an empty function removes it) and returns the
/// previous one. Any thread.
vx_batch_gpu_memory_query SetBatchGPUMemoryQuery(vx_batch_gpu_memory_query query);

/// gUseDispatchThreading, MPProcessorCount(true) and the registered GPU
/// query (no GPU while none is registered).
vx_batch_queue_setup CurrentBatchQueueSetup();

/// GPU render slots for a device of `bytes` bytes: one per 4 GiB, 1 to 6.
int32 BatchGPURenderSlots(bool hasGPU, int64 bytes);

class vx_batch_queue : private dng_uncopyable
{
public:
    /// Builds the queue for the running process (CurrentBatchQueueSetup).
    /// maxConcurrency 0 picks a value from the processor count.
    vx_batch_queue(const char* name, int32 priority, uint32 maxConcurrency);

    /// Builds the queue for an explicit setup. Dispatch mode writes two
    /// information lines (level 2) with the chosen limits. Throws 100000
    /// when a limit exceeds what a work group allows (128).
    vx_batch_queue(const char* name, int32 priority, uint32 maxConcurrency,
                   const vx_batch_queue_setup& setup);

    /// CancelAll, then releases the serial queues (each waits for its current
    /// task), the tasks, the groups and the dispatch queue.
    ~vx_batch_queue();

    /// Records the task under the batch key and starts what the limits
    /// allow. A null task is ignored. In dispatch mode the task's traits must
    /// return this queue. Any thread.
    void AddTask(uint32 key, std::shared_ptr<vx_BatchTask> task);

    /// Asks every unfinished task to stop and marks it aborted. In dispatch
    /// mode it returns only after no task runs any more, and every task that
    /// had not finished then reads finished and aborted. In serial-queue mode
    /// it does not wait (the serial queues end the tasks). Not from a task.
    void CancelAll();

    /// Queries and clean-up by batch key, each under the queue's mutex.
    uint32 TaskCount(uint32 key);
    /// The task at `index` in adding order; null for an unknown key or an
    /// index at or beyond TaskCount.
    vx_BatchTask* TaskAt(uint32 key, uint32 index);
    /// Counts the key's finished tasks and keeps the count for
    /// RemainingCount.
    void UpdateFinishedCount(uint32 key);
    /// TaskCount minus the count kept by the last UpdateFinishedCount.
    int32 RemainingCount(uint32 key);
    /// Removes the key's finished tasks that did not fail.
    void RemoveCompleted(uint32 key);
    /// Removes all the key's finished tasks.
    void RemoveFinished(uint32 key);
    /// For every key removes the finished tasks that did not fail; true when
    /// a finished, failed task remains.
    bool RemoveCompletedAndCheckErrors();
    /// For every key RemoveCompleted, then the number of tasks left.
    uint32 PendingCount();

    /// True when an unfinished task writes into `folder` under `name`
    /// (letter case ignored). Used by the unique naming of new tasks.
    bool OutputInUse(const vx_directory& folder, const dng_string& name);

    /// The limits chosen at construction, for diagnostics.
    bool UsesDispatch() const { return fDispatchQueue != nullptr; }
    uint32 SerialQueueCount() const { return (uint32)fSerialQueues.size(); }
    const char* SerialQueueName(uint32 index) const { return fSerialQueues.at(index)->Name(); }
    uint32 CPULimit() const { return fCPULimit; }
    uint32 RunLimit() const { return fRunLimit; }
    int32 RenderSlotCount() const { return fNumRenderSlots; }
    int32 PrerenderSlotCount() const { return fNumPrerenderSlots; }
    const char* Name() const { return fName.Get(); }

private:
    friend class vx_dispatch_batch_work_item;
    friend class vx_batch_job_base_task;
    friend class vx_batch_job_prerendering_task;
    friend class vx_batch_job_rendering_task;

    using task_ptr = std::shared_ptr<vx_BatchTask>;
    using task_list = std::vector<task_ptr>;

    static void SetState(vx_BatchTask& task, int32 state);
    static void SetError(vx_BatchTask& task, int32 code);
    /// Cancellation check and Run; failures become the task's error code,
    /// a cancel also marks it aborted.
    static void RunTask(vx_BatchTask& task);

    void TakeNextTasks(task_list& out);
    void StartTask(const task_ptr& task);
    void StartTasks(const task_list& tasks);
    void TaskFinished();

    void QueuePrerendering(const task_ptr& task);
    void ReleasePrerenderSlot(int32 slot);
    void QueueRendering(const task_ptr& task, int32 callerSlot);
    void ReleaseRenderSlot(int32 slot);

    template <class Keep>
    void RemoveWhere(uint32 key, Keep keep);

    dng_string fName;
    std::vector<std::shared_ptr<vx_RawBackgroundSerialQueue>> fSerialQueues;
    uint32 fNextSerialQueue = 0;
    std::mutex fMutex;
    std::shared_ptr<vx_dispatch_queue> fDispatchQueue;
    std::shared_ptr<vx_dispatch_work_group> fCPUGroup;
    std::shared_ptr<vx_dispatch_work_group> fSerialGroup;
    std::shared_ptr<vx_dispatch_work_group> fJobGroup;
    std::mutex fPrerenderMutex;
    std::deque<int32> fFreePrerenderSlots;
    std::deque<task_ptr> fWaitingPrerender;
    int32 fNumPrerenderSlots = 0;
    std::mutex fRenderMutex;
    std::deque<int32> fFreeRenderSlots;
    std::deque<task_ptr> fWaitingRender;
    int32 fNumRenderSlots = 0;
    uint32 fCPULimit = 0;
    uint32 fNumRunning = 0;
    uint32 fRunLimit = 0;
    uint32 fNextKey = 0;
    std::vector<uint32> fKeys;
    std::unordered_map<uint32, task_list> fTasks;
    int32 fFinishedCount = 0;
    int32 fPriority = 1;
};

/// Runs one CPU task whole (dispatch mode).
class vx_dispatch_batch_work_item : public vx_dispatch_work_item
{
public:
    /// Throws 100000 "Missing task in vx_dispatch_batch_work_item" without
    /// a task.
    vx_dispatch_batch_work_item(const std::shared_ptr<vx_dispatch_work_group>& group,
                                std::shared_ptr<vx_BatchTask> task, vx_batch_queue* queue);

    /// The task's own IsExclusive.
    bool IsExclusive() const override;
    void Run() override;

private:
    std::shared_ptr<vx_BatchTask> fTask;
    vx_batch_queue* fQueue;
};

/// One phase of a GPU task (dispatch mode).
class vx_batch_job_base_task : public vx_dispatch_work_item
{
public:
    vx_batch_job_base_task(const std::shared_ptr<vx_dispatch_work_group>& group,
                           std::shared_ptr<vx_BatchTask> task, vx_batch_queue* queue);

    bool IsExclusive() const override { return false; }
    void Run() override;

    /// What follows the phase.
    virtual void PhaseDone() = 0;

protected:
    std::shared_ptr<vx_BatchTask> fTask;
    vx_batch_queue* fQueue;
};

/// Preparation: when done, the task queues for rendering.
class vx_batch_job_prerendering_task : public vx_batch_job_base_task
{
public:
    using vx_batch_job_base_task::vx_batch_job_base_task;
    void PhaseDone() override;
};

/// Rendering: when done, the task is finished and its slots are released.
class vx_batch_job_rendering_task : public vx_batch_job_base_task
{
public:
    using vx_batch_job_base_task::vx_batch_job_base_task;
    void PhaseDone() override;
};
