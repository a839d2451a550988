#include "vx_sdk/source/runtime/vx_serial_queue.h"

#include "dng/dng_exceptions.h"

dng_mutex gRawBackgroundMutex("gRawBackgroundMutex", 0x2000003B);

// ---------------------------------------------------------------------------
// Tasks and their sniffer

RawBackgroundSniffer::RawBackgroundSniffer(vx_RawBackgroundTask& task, bool priorityWait)
    : fTask(task), fPriorityWait(priorityWait)
{
}

bool RawBackgroundSniffer::ThreadSafe() const { return fTask.ThreadSafe(); }

void RawBackgroundSniffer::Sniff() { fTask.CheckCancelled(); }

vx_RawBackgroundTask::vx_RawBackgroundTask(void* owner, uint32 priority, bool priorityWait)
    : fOwner(owner), fSniffer(*this, priorityWait)
{
    fSniffer.SetPriority(priority);
}

vx_RawBackgroundTask::~vx_RawBackgroundTask() = default;

void vx_RawBackgroundTask::CheckCancelled()
{
    if (fCancelled.load())
        ThrowUserCanceled();
}

// ---------------------------------------------------------------------------
// The serial queue

vx_RawBackgroundSerialQueue::vx_RawBackgroundSerialQueue(const char* name, int32 priority)
    : fName(name),
      fQueue(std::make_shared<vx_dispatch_queue>(name, 1, priority)),
      fGroup(vx_dispatch_work_group::Make(fQueue, 1))
{
    fPending.max_load_factor(1.0f);
}

vx_RawBackgroundSerialQueue::~vx_RawBackgroundSerialQueue()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (auto& [id, task] : fPending)
            task->Cancel();
    }
    // Cancelled tasks that have not started still pass through the worker,
    // which ends them at once with 100003.
    fGroup->Wait();
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (auto& [id, task] : fPending)
        {
            task->SetAborted();
            task->fState.store(vx_RawBackgroundTask::kStateDone);
        }
        fPending.clear();
    }
    fGroup.reset();
    fQueue.reset();
}

void vx_RawBackgroundSerialQueue::AddTask(std::shared_ptr<vx_RawBackgroundTask> task)
{
    if (!task)
        return;
    auto item = std::make_shared<vx_RawBackgroundWorkItem>(fGroup, task, this);
    task->fState.store(vx_RawBackgroundTask::kStateQueued);
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fPending[item->ID()] = task;
    }
    fGroup->AddTask(item);
}

void vx_RawBackgroundSerialQueue::Ended(uint64 id)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fPending.erase(id);
}

vx_RawBackgroundWorkItem::vx_RawBackgroundWorkItem(const std::shared_ptr<vx_dispatch_work_group>& group,
                                                   std::shared_ptr<vx_RawBackgroundTask> task,
                                                   vx_RawBackgroundSerialQueue* queue)
    : vx_dispatch_work_item(group), fTask(std::move(task)), fQueue(queue)
{
}

void vx_RawBackgroundWorkItem::Run()
{
    vx_RawBackgroundTask& task = *fTask;
    task.fState.store(vx_RawBackgroundTask::kStateRunning);
    int32 error = 0;
    try
    {
        task.CheckCancelled();
        task.Run();
    }
    catch (const dng_exception& e)
    {
        error = e.ErrorCode();
    }
    catch (...)
    {
        error = dng_error_unknown;
    }
    task.fError.store(error);
    task.fState.store(vx_RawBackgroundTask::kStateDone);
    fQueue->Ended(ID());
}

// ---------------------------------------------------------------------------
// vx_temp_cache

vx_temp_cache::vx_temp_cache() : fKeys(new dng_fingerprint[kSlots]) {}

vx_temp_cache::~vx_temp_cache() = default;

int32 vx_temp_cache::Slot(const dng_fingerprint& key, int32 probe) const
{
    return (int32)((key.Collapse32() + (uint32)probe) % (uint32)kSlots);
}

int32 vx_temp_cache::Find(const dng_fingerprint& key) const
{
    for (int32 i = 0; i < kProbes; ++i)
    {
        int32 slot = Slot(key, i);
        const dng_fingerprint& held = fKeys[slot];
        if (held == key)
            return slot;
        // Once a slot has been emptied, an empty slot may sit in the middle
        // of a chain, so only a full window ends the search.
        if (held.IsNull() && !fHoles)
            return -1;
    }
    return -1;
}

int32 vx_temp_cache::Insert(const dng_fingerprint& key)
{
    for (int32 i = 0; i < kProbes; ++i)
    {
        int32 slot = Slot(key, i);
        if (fKeys[slot].IsNull())
        {
            fKeys[slot] = key;
            return slot;
        }
    }
    // Park–Miller minimal standard generator (Schrage's form, no overflow).
    int32 seed = (int32)fSeed;
    seed = 16807 * (seed % 127773) - 2836 * (seed / 127773);
    if (seed < 0)
        seed += 2147483647;
    fSeed = (uint32)seed;
    int32 slot = Slot(key, (int32)(fSeed % kProbes));
    fKeys[slot] = key;
    if (key.IsNull())
        fHoles = true;
    return slot;
}

void vx_temp_cache::Remove(const dng_fingerprint& key)
{
    std::lock_guard<std::mutex> lock(fMutex);
    int32 slot = Find(key);
    if (slot >= 0)
    {
        fKeys[slot] = dng_fingerprint();
        fHoles = true;
    }
}
