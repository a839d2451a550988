#include "vx_sdk/source/runtime/vx_batch_queue.h"

#include <algorithm>
#include <cstdio>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"

// ---------------------------------------------------------------------------
// Set-up

namespace {

std::mutex& GPUQueryMutex()
{
    static std::mutex m;
    return m;
}

vx_batch_gpu_memory_query& GPUQuery()
{
    static vx_batch_gpu_memory_query q;
    return q;
}

constexpr int32 kConcurrentQueueKind = 0;

} // namespace

vx_batch_gpu_memory_query SetBatchGPUMemoryQuery(vx_batch_gpu_memory_query query)
{
    std::lock_guard<std::mutex> lock(GPUQueryMutex());
    std::swap(GPUQuery(), query);
    return query;
}

vx_batch_queue_setup CurrentBatchQueueSetup()
{
    vx_batch_queue_setup setup;
    setup.fUseDispatch = gUseDispatchThreading;
    setup.fLogicalProcessors = MPProcessorCount(true);
    vx_batch_gpu_memory_query query;
    {
        std::lock_guard<std::mutex> lock(GPUQueryMutex());
        query = GPUQuery();
    }
    if (query)
    {
        int64 bytes = 0;
        setup.fHasGPU = query(bytes);
        setup.fGPUMemoryBytes = setup.fHasGPU ? bytes : 0;
    }
    return setup;
}

int32 BatchGPURenderSlots(bool hasGPU, int64 bytes)
{
    if (!hasGPU || bytes <= 0)
        return 1;
    // One slot per 4 GiB of device memory, computed in whole bytes so that
    // exact multiples do not fall short through rounding.
    int64 slots = bytes / (int64(4) << 30);
    return (int32)std::clamp<int64>(slots, 1, 6);
}

vx_batch_queue::vx_batch_queue(const char* name, int32 priority, uint32 maxConcurrency)
    : vx_batch_queue(name, priority, maxConcurrency, CurrentBatchQueueSetup())
{
}

vx_batch_queue::vx_batch_queue(const char* name, int32 priority, uint32 maxConcurrency,
                               const vx_batch_queue_setup& setup)
    : fName(name ? name : ""), fPriority(priority)
{
    fTasks.max_load_factor(1.0f);

    uint32 logical = std::max<uint32>(setup.fLogicalProcessors, 1);
    uint32 concurrency = maxConcurrency;
    if (concurrency == 0)
    {
        logical = std::max(gMinWorkerThreads, std::min(logical, gMaxWorkerThreads));
        concurrency = logical < 4 ? 1 : logical < 8 ? 2 : logical < 12 ? 3 : 4;
    }

    if (!setup.fUseDispatch)
    {
        for (uint32 i = 0; i < concurrency; ++i)
        {
            dng_string queueName = fName;
            if (concurrency != 1)
            {
                char suffix[16];
                std::snprintf(suffix, sizeof(suffix), "-%u", (unsigned)i);
                queueName.Append(suffix);
            }
            fSerialQueues.push_back(
                std::make_shared<vx_RawBackgroundSerialQueue>(queueName.Get(), 1));
        }
        return;
    }

    uint32 cpuLimit = std::min(concurrency, logical);
    LogInfo(kLogCategoryEngine, 2,
            "Initializing batch queue with priority %d and maximum concurrency set to %u items\n",
            (int)priority, (unsigned)cpuLimit);

    fDispatchQueue = std::make_shared<vx_dispatch_queue>(fName.Get(), kConcurrentQueueKind, priority);
    fCPUGroup = vx_dispatch_work_group::Make(fDispatchQueue, cpuLimit);
    fSerialGroup = vx_dispatch_work_group::Make(fDispatchQueue, 1);
    fCPULimit = cpuLimit;

    int32 renderSlots = BatchGPURenderSlots(setup.fHasGPU, setup.fGPUMemoryBytes);
    fNumRenderSlots = renderSlots;
    for (int32 slot = 0; slot < renderSlots; ++slot)
        ReleaseRenderSlot(slot);

    uint32 runLimit = std::min(cpuLimit + (uint32)renderSlots / 2, logical);
    fNumPrerenderSlots = (int32)runLimit;
    for (int32 slot = 0; slot < (int32)runLimit; ++slot)
        ReleasePrerenderSlot(slot);

    LogInfo(kLogCategoryEngine, 2,
            "Initializing batch queue (GPU) with priority %d and maximum concurrency set to %d "
            "items (CPU), %d items (GPU)\n",
            (int)priority, (int)runLimit, (int)renderSlots);

    fJobGroup = vx_dispatch_work_group::Make(fDispatchQueue, runLimit);
    fRunLimit = runLimit;
}

vx_batch_queue::~vx_batch_queue()
{
    try
    {
        CancelAll();
    }
    catch (...)
    {
        // The wait below still lets every running task end.
    }
    // Each serial queue waits for its running task and marks the rest
    // aborted.
    fSerialQueues.clear();
    // The groups wait for their items before they go.
    fJobGroup.reset();
    fSerialGroup.reset();
    fCPUGroup.reset();
    fWaitingPrerender.clear();
    fWaitingRender.clear();
    fKeys.clear();
    fTasks.clear();
    fDispatchQueue.reset();
}

// ---------------------------------------------------------------------------
// Task state as the queue writes it

void vx_batch_queue::SetState(vx_BatchTask& task, int32 state) { task.fState.exchange(state); }

void vx_batch_queue::SetError(vx_BatchTask& task, int32 code) { task.fError.exchange(code); }

void vx_batch_queue::RunTask(vx_BatchTask& task)
{
    int32 code = 0;
    try
    {
        task.CheckCancelled();
        task.Run();
    }
    catch (const dng_exception& e)
    {
        code = e.ErrorCode();
    }
    catch (...)
    {
        code = dng_error_unknown;
    }
    if (code == dng_error_user_canceled)
    {
        // The status text belongs to the plug-in; its failure must not keep
        // the task from finishing.
        try
        {
            task.SetAborted();
        }
        catch (...)
        {
        }
    }
    SetError(task, code);
}

// ---------------------------------------------------------------------------
// Adding and starting

void vx_batch_queue::AddTask(uint32 key, std::shared_ptr<vx_BatchTask> task)
{
    if (!task)
        return;
    task_list started;
    std::shared_ptr<vx_RawBackgroundSerialQueue> serialQueue;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (std::find(fKeys.begin(), fKeys.end(), key) == fKeys.end())
            fKeys.push_back(key);
        fTasks[key].push_back(task);
        if (!fSerialQueues.empty())
        {
            serialQueue = fSerialQueues[fNextSerialQueue];
            fNextSerialQueue = (fNextSerialQueue + 1) % (uint32)fSerialQueues.size();
        }
        else
        {
            TakeNextTasks(started);
        }
    }
    // The lock is never held while work goes to another queue or group.
    if (serialQueue)
        serialQueue->AddTask(task);
    StartTasks(started);
}

void vx_batch_queue::TakeNextTasks(task_list& out)
{
    if (fKeys.empty())
        return;
    uint32 keyCount = (uint32)fKeys.size();
    for (uint32 pass = 0; pass < keyCount && fNumRunning < fRunLimit; ++pass)
    {
        fNextKey = (fNextKey + 1) % keyCount;
        for (const task_ptr& task : fTasks[fKeys[fNextKey]])
        {
            if (task->State() == vx_RawBackgroundTask::kStateNew)
            {
                SetState(*task, vx_RawBackgroundTask::kStateQueued);
                out.push_back(task);
                ++fNumRunning;
                break;
            }
        }
    }
}

void vx_batch_queue::StartTasks(const task_list& tasks)
{
    for (const task_ptr& task : tasks)
        StartTask(task);
}

void vx_batch_queue::StartTask(const task_ptr& task)
{
    task->Sniffer().SetPriority((uint32)fPriority);
    if (task->UsesGPU())
    {
        QueuePrerendering(task);
        return;
    }
    const std::shared_ptr<vx_dispatch_work_group>& group =
        task->IsExclusive() ? fSerialGroup : fCPUGroup;
    std::vector<std::shared_ptr<vx_dispatch_work_item>> items;
    items.push_back(std::make_shared<vx_dispatch_batch_work_item>(group, task, this));
    group->AddTasks(items);
}

void vx_batch_queue::TaskFinished()
{
    task_list started;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fNumRunning > 0)
            --fNumRunning;
        TakeNextTasks(started);
    }
    StartTasks(started);
}

// ---------------------------------------------------------------------------
// GPU pipeline

void vx_batch_queue::QueuePrerendering(const task_ptr& task)
{
    std::shared_ptr<vx_dispatch_work_item> job;
    {
        std::lock_guard<std::mutex> lock(fPrerenderMutex);
        if (!fFreePrerenderSlots.empty())
        {
            task->fPhase = 0;
            task->fPrerenderSlot = fFreePrerenderSlots.front();
            fFreePrerenderSlots.pop_front();
            job = std::make_shared<vx_batch_job_prerendering_task>(fJobGroup, task, this);
        }
        else
        {
            fWaitingPrerender.push_back(task);
        }
    }
    if (job)
        fJobGroup->AddTask(job);
}

void vx_batch_queue::ReleasePrerenderSlot(int32 slot)
{
    std::shared_ptr<vx_dispatch_work_item> job;
    {
        std::lock_guard<std::mutex> lock(fPrerenderMutex);
        if (!fWaitingPrerender.empty())
        {
            task_ptr task = fWaitingPrerender.front();
            fWaitingPrerender.pop_front();
            task->fPhase = 0;
            task->fPrerenderSlot = slot;
            job = std::make_shared<vx_batch_job_prerendering_task>(fJobGroup, task, this);
        }
        else
        {
            fFreePrerenderSlots.push_back(slot);
        }
    }
    if (job)
        fJobGroup->AddTask(job);
}

void vx_batch_queue::QueueRendering(const task_ptr& task, int32 callerSlot)
{
    std::shared_ptr<vx_dispatch_work_item> job;
    {
        std::lock_guard<std::mutex> lock(fRenderMutex);
        if (!fFreeRenderSlots.empty())
        {
            task->fPhase = 1;
            task->fRenderSlot = fFreeRenderSlots.front();
            fFreeRenderSlots.pop_front();
            job = std::make_shared<vx_batch_job_rendering_task>(fJobGroup, task, this);
        }
        else
        {
            fWaitingRender.push_back(task);
        }
    }
    // A finished preparation goes straight on to rendering on the same
    // worker, without another submission.
    if (job)
        job->RunInSlot(callerSlot);
}

void vx_batch_queue::ReleaseRenderSlot(int32 slot)
{
    std::shared_ptr<vx_dispatch_work_item> job;
    {
        std::lock_guard<std::mutex> lock(fRenderMutex);
        if (!fWaitingRender.empty())
        {
            task_ptr task = fWaitingRender.front();
            fWaitingRender.pop_front();
            task->fPhase = 1;
            task->fRenderSlot = slot;
            job = std::make_shared<vx_batch_job_rendering_task>(fJobGroup, task, this);
        }
        else
        {
            fFreeRenderSlots.push_back(slot);
        }
    }
    if (job)
        fJobGroup->AddTask(job);
}

// ---------------------------------------------------------------------------
// Cancelling

void vx_batch_queue::CancelAll()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (uint32 key : fKeys)
            for (const task_ptr& task : fTasks[key])
                if (task->State() != vx_RawBackgroundTask::kStateDone)
                {
                    task->Cancel();
                    // A serial queue ends a cancelled task without running
                    // it and so without touching its status: say so now,
                    // or the pane would show it waiting for ever.
                    if (!fSerialQueues.empty())
                        task->SetAborted();
                }
    }
    if (fSerialQueues.empty() && fDispatchQueue)
    {
        // A task that ends may start the next (cancelled) one, possibly in
        // another group, so wait until a round begins with nothing running:
        // whatever is still finishing then is inside a group being waited
        // for.
        for (;;)
        {
            uint32 running;
            {
                std::lock_guard<std::mutex> lock(fMutex);
                running = fNumRunning;
            }
            fSerialGroup->Wait();
            fCPUGroup->Wait();
            fJobGroup->Wait();
            if (running == 0)
                break;
        }
        std::lock_guard<std::mutex> lock(fMutex);
        for (uint32 key : fKeys)
            for (const task_ptr& task : fTasks[key])
                if (task->State() != vx_RawBackgroundTask::kStateDone)
                {
                    task->SetAborted();
                    SetState(*task, vx_RawBackgroundTask::kStateDone);
                }
    }
}

// ---------------------------------------------------------------------------
// Queries and clean-up

uint32 vx_batch_queue::TaskCount(uint32 key)
{
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fTasks.find(key);
    return it == fTasks.end() ? 0 : (uint32)it->second.size();
}

vx_BatchTask* vx_batch_queue::TaskAt(uint32 key, uint32 index)
{
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fTasks.find(key);
    if (it == fTasks.end() || index >= it->second.size())
        return nullptr;
    return it->second[index].get();
}

void vx_batch_queue::UpdateFinishedCount(uint32 key)
{
    std::lock_guard<std::mutex> lock(fMutex);
    int32 count = 0;
    auto it = fTasks.find(key);
    if (it != fTasks.end())
        for (const task_ptr& task : it->second)
            if (task->State() == vx_RawBackgroundTask::kStateDone)
                ++count;
    fFinishedCount = count;
}

int32 vx_batch_queue::RemainingCount(uint32 key)
{
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fTasks.find(key);
    int32 total = it == fTasks.end() ? 0 : (int32)it->second.size();
    return total - fFinishedCount;
}

template <class Remove>
void vx_batch_queue::RemoveWhere(uint32 key, Remove remove)
{
    auto it = fTasks.find(key);
    if (it == fTasks.end())
        return;
    task_list& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), remove), list.end());
    if (list.empty())
    {
        fTasks.erase(it);
        fKeys.erase(std::find(fKeys.begin(), fKeys.end(), key));
    }
}

namespace {

bool IsDone(const vx_BatchTask& task) { return task.State() == vx_RawBackgroundTask::kStateDone; }

bool DoneWithoutFailure(const std::shared_ptr<vx_BatchTask>& task)
{
    return IsDone(*task) && !task->Failed();
}

} // namespace

void vx_batch_queue::RemoveCompleted(uint32 key)
{
    std::lock_guard<std::mutex> lock(fMutex);
    RemoveWhere(key, DoneWithoutFailure);
}

void vx_batch_queue::RemoveFinished(uint32 key)
{
    std::lock_guard<std::mutex> lock(fMutex);
    RemoveWhere(key, [](const task_ptr& task) { return IsDone(*task); });
}

bool vx_batch_queue::RemoveCompletedAndCheckErrors()
{
    std::lock_guard<std::mutex> lock(fMutex);
    // A copy, so that a key leaving fKeys does not skip the next one.
    const std::vector<uint32> keys = fKeys;
    bool failed = false;
    for (uint32 key : keys)
    {
        RemoveWhere(key, DoneWithoutFailure);
        auto it = fTasks.find(key);
        if (it != fTasks.end())
            for (const task_ptr& task : it->second)
                if (task->Failed())
                    failed = true;
    }
    return failed;
}

uint32 vx_batch_queue::PendingCount()
{
    std::lock_guard<std::mutex> lock(fMutex);
    const std::vector<uint32> keys = fKeys;
    uint32 count = 0;
    for (uint32 key : keys)
    {
        RemoveWhere(key, DoneWithoutFailure);
        auto it = fTasks.find(key);
        if (it != fTasks.end())
            count += (uint32)it->second.size();
    }
    return count;
}

bool vx_batch_queue::OutputInUse(const vx_directory& folder, const dng_string& name)
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (uint32 key : fKeys)
        for (const task_ptr& task : fTasks[key])
        {
            if (IsDone(*task) || !task->fOutputDirectory)
                continue;
            if (task->fOutputDirectory->SameAs(folder) && task->fOutputName.Matches(name.Get(), false))
                return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// Work items

vx_dispatch_batch_work_item::vx_dispatch_batch_work_item(
    const std::shared_ptr<vx_dispatch_work_group>& group, std::shared_ptr<vx_BatchTask> task,
    vx_batch_queue* queue)
    : vx_dispatch_work_item(group), fTask(std::move(task)), fQueue(queue)
{
    if (!fTask)
        Throw_dng_error(dng_error_unknown, "Missing task in vx_dispatch_batch_work_item");
}

bool vx_dispatch_batch_work_item::IsExclusive() const { return fTask->IsExclusive(); }

void vx_dispatch_batch_work_item::Run()
{
    vx_BatchTask& task = *fTask;
    vx_batch_queue::SetState(task, vx_RawBackgroundTask::kStateRunning);
    vx_batch_queue::RunTask(task);
    vx_batch_queue::SetState(task, vx_RawBackgroundTask::kStateDone);
    fQueue->TaskFinished();
    task.Traits().TaskFinished(&task, task.Error());
}

vx_batch_job_base_task::vx_batch_job_base_task(const std::shared_ptr<vx_dispatch_work_group>& group,
                                               std::shared_ptr<vx_BatchTask> task,
                                               vx_batch_queue* queue)
    : vx_dispatch_work_item(group), fTask(std::move(task)), fQueue(queue)
{
    if (!fTask)
        Throw_dng_error(dng_error_unknown, "Missing task in vx_batch_job_base_task");
}

void vx_batch_job_base_task::Run()
{
    vx_BatchTask& task = *fTask;
    // The phase is fixed when the job is made; read it once, because a
    // preparation job that hands over to rendering sees the phase change
    // under it.
    const bool rendering = task.fPhase == 1;
    vx_batch_queue::SetState(task, vx_RawBackgroundTask::kStateRunning);
    if (!(rendering && task.Error() != 0))
        vx_batch_queue::RunTask(task);
    PhaseDone();
    if (rendering)
        vx_batch_queue::SetState(task, vx_RawBackgroundTask::kStateDone);
}

void vx_batch_job_prerendering_task::PhaseDone() { fQueue->QueueRendering(fTask, Slot()); }

void vx_batch_job_rendering_task::PhaseDone()
{
    vx_BatchTask& task = *fTask;
    fQueue->TaskFinished();
    int32 prerenderSlot = task.fPrerenderSlot;
    task.fPrerenderSlot = -1;
    fQueue->ReleasePrerenderSlot(prerenderSlot);
    int32 renderSlot = task.fRenderSlot;
    if (renderSlot != -1)
    {
        task.fRenderSlot = -1;
        fQueue->ReleaseRenderSlot(renderSlot);
    }
}
