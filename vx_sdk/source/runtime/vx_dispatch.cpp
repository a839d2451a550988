#include "vx_sdk/source/runtime/vx_dispatch.h"

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "vx_sdk/source/runtime/vx_dispatch_platform_pvt.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"
#include "vx_sdk/source/runtime/vx_runtime_log.h"

namespace platform = vx_dispatch_platform;

// ---------------------------------------------------------------------------
// Queues

struct vx_dispatch_queue::impl
{
    std::shared_ptr<platform::queue> fHandle;
    int32 fKind = 0;
    int32 fPriority = 2;
    dng_string fName;
};

namespace {

uint32 QoSForPriority(int32 priority)
{
    switch (priority)
    {
    case 0:
        return platform::kQoSBackground;
    case 1:
        return platform::kQoSUtility;
    case 3:
        return platform::kQoSUserInitiated;
    case 4:
        return platform::kQoSUserInteractive;
    default:
        return platform::kQoSDefault;
    }
}

std::shared_ptr<vx_dispatch_queue> gMediumDefaultQueue;
std::shared_ptr<vx_dispatch_queue> gLowDefaultQueue;
std::shared_ptr<vx_dispatch_queue> gHighDefaultQueue;
std::shared_ptr<vx_dispatch_queue> gBackgroundDefaultQueue;
// Indexed by priority 0 (background) to 4 (very high).
std::shared_ptr<vx_dispatch_queue> gAreaTaskQueues[5];
std::shared_ptr<vx_dispatch_queue> gCttsQueues[5];

const char* const kAreaTaskQueueNames[5] = {
    "vxsdk-area-task-queue-background", "vxsdk-area-task-queue-low", "vxsdk-area-task-queue-medium",
    "vxsdk-area-task-queue-high", "vxsdk-area-task-queue-very-high"};
const char* const kCttsQueueNames[5] = {"vxsdk-ctts-queue-background", "vxsdk-ctts-queue-low",
                                        "vxsdk-ctts-queue-medium", "vxsdk-ctts-queue-high",
                                        "vxsdk-ctts-queue-very-high"};

int32 PriorityIndexOrMedium(int64 priority) { return priority >= 0 && priority <= 4 ? (int32)priority : 2; }

} // namespace

vx_dispatch_queue::vx_dispatch_queue(const char* name, int32 kind, int32 priority)
    : fImpl(std::make_unique<impl>())
{
    fImpl->fKind = kind;
    fImpl->fPriority = priority;
    fImpl->fName.Set(name);
    fImpl->fHandle = platform::queue::Make(fImpl->fName.Get(), kind == 1, QoSForPriority(priority));
}

vx_dispatch_queue::vx_dispatch_queue(global_tag, int32 priority,
                                     std::shared_ptr<platform::queue> handle)
    : fImpl(std::make_unique<impl>())
{
    fImpl->fKind = 0;
    fImpl->fPriority = priority;
    fImpl->fHandle = std::move(handle);
}

vx_dispatch_queue::~vx_dispatch_queue() = default;

const char* vx_dispatch_queue::Name() const { return fImpl->fName.Get(); }
int32 vx_dispatch_queue::Kind() const { return fImpl->fKind; }
int32 vx_dispatch_queue::Priority() const { return fImpl->fPriority; }
platform::queue& vx_dispatch_queue::Handle() const { return *fImpl->fHandle; }

void vx_dispatch_queue::Initialize()
{
    if (gMediumDefaultQueue)
        Throw_dng_error(dng_error_unknown, "vx_dispatch_queue::Initialize called multiple times");

    struct global_entry
    {
        std::shared_ptr<vx_dispatch_queue>* fSlot;
        int32 fPriority;
        int32 fGlobalPriority;
        const char* fName;
    };
    const global_entry globals[] = {
        {&gMediumDefaultQueue, 2, platform::kGlobalPriorityDefault, "medium-priority-default-queue"},
        {&gLowDefaultQueue, 1, platform::kGlobalPriorityLow, "low-priority-default-queue"},
        {&gHighDefaultQueue, 3, platform::kGlobalPriorityHigh, "high-priority-default-queue"},
        {&gBackgroundDefaultQueue, 0, platform::kGlobalPriorityBackground,
         "background-priority-default-queue"},
    };
    for (const auto& entry : globals)
    {
        std::shared_ptr<vx_dispatch_queue> q(
            new vx_dispatch_queue(global_tag{}, entry.fPriority, platform::GlobalQueue(entry.fGlobalPriority)));
        *entry.fSlot = q;
        q->fImpl->fName.Set(entry.fName);
    }
    for (int32 priority = 4; priority >= 0; --priority)
        gAreaTaskQueues[priority] = std::make_shared<vx_dispatch_queue>(kAreaTaskQueueNames[priority], 0, priority);
    for (int32 priority = 4; priority >= 0; --priority)
        gCttsQueues[priority] = std::make_shared<vx_dispatch_queue>(kCttsQueueNames[priority], 0, priority);
}

void vx_dispatch_queue::Terminate()
{
    gHighDefaultQueue.reset();
    gMediumDefaultQueue.reset();
    gLowDefaultQueue.reset();
    gBackgroundDefaultQueue.reset();
    for (int32 priority = 4; priority >= 0; --priority)
        gAreaTaskQueues[priority].reset();
    for (int32 priority = 4; priority >= 0; --priority)
        gCttsQueues[priority].reset();
}

std::shared_ptr<vx_dispatch_queue> PriorityToDefaultQueue(int32 priority)
{
    switch (priority)
    {
    case 0:
        return gBackgroundDefaultQueue;
    case 1:
        return gLowDefaultQueue;
    case 3:
        return gHighDefaultQueue;
    case 4:
        RuntimeReport(kVXRuntimeWarning, "vx_dispatch", "PriorityToDefaultQueue",
                      "dng_priority_very_high maps to high-priority default queue");
        return gHighDefaultQueue;
    default:
        return gMediumDefaultQueue;
    }
}

std::shared_ptr<vx_dispatch_queue> DefaultQueueForHost(const dng_host* host)
{
    dng_abort_sniffer* sniffer = host ? host->Sniffer() : nullptr;
    if (!sniffer)
        return gMediumDefaultQueue;
    return PriorityToDefaultQueue((int32)sniffer->Priority());
}

std::shared_ptr<vx_dispatch_queue> AreaTaskQueueForSniffer(const dng_abort_sniffer* sniffer)
{
    return gAreaTaskQueues[PriorityIndexOrMedium(sniffer ? (int64)sniffer->Priority() : 2)];
}

std::shared_ptr<vx_dispatch_queue> CttsQueueForPriority(int32 priority)
{
    return gCttsQueues[PriorityIndexOrMedium(priority)];
}

std::shared_ptr<vx_dispatch_queue> MediumPriorityDefaultQueue() { return gMediumDefaultQueue; }
std::shared_ptr<vx_dispatch_queue> LowPriorityDefaultQueue() { return gLowDefaultQueue; }
std::shared_ptr<vx_dispatch_queue> MediumPriorityAreaTaskQueue() { return gAreaTaskQueues[2]; }

// ---------------------------------------------------------------------------
// Work items

namespace {
std::atomic<uint64> gNextWorkItemID{1};
}

vx_dispatch_work_item::vx_dispatch_work_item(const std::shared_ptr<vx_dispatch_work_group>& group)
    : fID(gNextWorkItemID.fetch_add(1)), fGroup(group)
{
}

vx_dispatch_work_item::~vx_dispatch_work_item() = default;

bool vx_dispatch_work_item::IsExclusive() const { return false; }

void vx_dispatch_work_item::RunInSlot(int32 slot)
{
    fSlot = slot;
    try
    {
        Run();
    }
    catch (...)
    {
    }
}

func_work_item::func_work_item(const std::shared_ptr<vx_dispatch_work_group>& group,
                               std::function<void()> function, bool exclusive)
    : vx_dispatch_work_item(group), fFunction(std::move(function)), fExclusive(exclusive)
{
}

bool func_work_item::IsExclusive() const { return fExclusive; }

void func_work_item::Run() { fFunction(); }

// ---------------------------------------------------------------------------
// Work groups

std::shared_ptr<vx_dispatch_work_group> vx_dispatch_work_group::Make(std::shared_ptr<vx_dispatch_queue> queue,
                                                                     uint32 limit)
{
    return std::make_shared<vx_dispatch_work_group>(std::move(queue), limit);
}

vx_dispatch_work_group::vx_dispatch_work_group(std::shared_ptr<vx_dispatch_queue> queue, uint32 limit)
    : fQueue(std::move(queue)), fDispatchGroup(std::make_shared<platform::group>())
{
    fNumLimitTasks = limit ? limit : GetMaxWorkerThreads();
    if (fNumLimitTasks == 0)
        Throw_dng_error(dng_error_unknown, "Bad fNumLimitTasks");
    if (!fQueue)
        Throw_dng_error(dng_error_unknown, "Bad vx_dispatch_work_group");
    if (limit > 128)
        Throw_dng_error(dng_error_unknown, "limit tasks too high");
    for (uint32 slot = 0; slot < fNumLimitTasks; ++slot)
        fFreeSlots.push_back((int32)slot);
}

vx_dispatch_work_group::~vx_dispatch_work_group() { fDispatchGroup->Wait(); }

void vx_dispatch_work_group::AddTask(std::shared_ptr<vx_dispatch_work_item> item)
{
    if (!item)
        return;
    std::vector<item_ptr> ready;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fPendingTasks.push_back(std::move(item));
        GetNextTasks(ready);
    }
    Submit(ready);
}

void vx_dispatch_work_group::AddTasks(const std::vector<std::shared_ptr<vx_dispatch_work_item>>& items)
{
    if (items.empty())
        return;
    std::vector<item_ptr> ready;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (const auto& item : items)
            fPendingTasks.push_back(item);
        GetNextTasks(ready);
    }
    Submit(ready);
}

void vx_dispatch_work_group::AddFunction(std::function<void()> function, bool exclusive)
{
    std::shared_ptr<vx_dispatch_work_group> self = shared_from_this();
    if (!self)
        Throw_dng_error(dng_error_unknown, "Bad group");
    AddTask(std::make_shared<func_work_item>(self, std::move(function), exclusive));
}

void vx_dispatch_work_group::Wait() { fDispatchGroup->Wait(); }

void vx_dispatch_work_group::GetNextTasks(std::vector<item_ptr>& out)
{
    if (fPendingTasks.empty())
        return;
    const uint32 limit = fNumLimitTasks;
    while (fNumRunningTasks < limit)
    {
        item_ptr item = fPendingTasks.front();
        if (item && item->IsExclusive() && fNumRunningTasks != 0)
            break;
        fPendingTasks.pop_front();
        if (!item)
        {
            RuntimeReport(kVXRuntimeError, "vx_dispatch", "GetNextTasks", "Unexpected empty task in GetNextTasks");
            if (fPendingTasks.empty())
                break;
            continue;
        }
        fRunningTasks.emplace(item->fID, item);
        ++fNumRunningTasks;
        item->fSlot = fFreeSlots.front();
        fFreeSlots.pop_front();
        out.push_back(item);
        if (item->IsExclusive() || fPendingTasks.empty())
            break;
    }
}

void vx_dispatch_work_group::Submit(std::vector<item_ptr>& items)
{
    for (auto& item : items)
        fQueue->Handle().Async(fDispatchGroup, [item] { RunWorkItem(item); });
    items.clear();
}

void vx_dispatch_work_group::RunWorkItem(const item_ptr& item)
{
    try
    {
        item->Run();
    }
    catch (...)
    {
    }
    std::shared_ptr<vx_dispatch_work_group> group = item->fGroup.lock();
    if (!group)
        return;
    try
    {
        group->TaskDone(item->fID, item->fSlot);
    }
    catch (...)
    {
    }
    // Releasing the last reference here destroys the group on this thread;
    // its destructor then waits for every block but this one.
}

void vx_dispatch_work_group::TaskDone(uint64 id, int32 slot)
{
    std::vector<item_ptr> ready;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fRunningTasks.erase(id);
        --fNumRunningTasks;
        fFreeSlots.push_front(slot);
        GetNextTasks(ready);
    }
    Submit(ready);
}

// ---------------------------------------------------------------------------
// Parallel loops

vx_dispatch_parallel_for_task::~vx_dispatch_parallel_for_task() = default;

namespace {

void RunParallelIteration(void* context, size_t index)
{
    try
    {
        static_cast<vx_dispatch_parallel_for_task*>(context)->RunIteration(index);
    }
    catch (...)
    {
    }
}

} // namespace

void vx_dispatch_parallel_for_task::Run(uint64 count, const vx_dispatch_queue* queue, bool automatic)
{
    if (count == 1)
    {
        RunParallelIteration(this, 0);
        return;
    }
    if (count == 0)
    {
        RuntimeReport(kVXRuntimeError, "vx_dispatch", "Run", "vx_dispatch_parallel_for_task::Run with 0 count");
        return;
    }
    const platform::queue* handle = automatic || !queue ? nullptr : &queue->Handle();
    platform::Apply((size_t)count, handle, this, &RunParallelIteration);
}

// ---------------------------------------------------------------------------
// One-time asynchronous tasks

vx_one_time_async_task::vx_one_time_async_task(const char* name, std::shared_ptr<vx_dispatch_queue> queue)
    : fName(name), fQueue(queue), fWorkGroup(vx_dispatch_work_group::Make(queue, 1))
{
}

vx_one_time_async_task::~vx_one_time_async_task()
{
    fWorkGroup.reset();
    fQueue.reset();
}

void vx_one_time_async_task::Start()
{
    int32 status = fStatus.load();
    if (status == kNotStarted)
    {
        // Taken before the status changes, so a task without shared owner
        // fails without being left "in progress" forever.
        std::shared_ptr<vx_one_time_async_task> self = shared_from_this();
        int32 expected = kNotStarted;
        if (fStatus.compare_exchange_strong(expected, kInProgress))
        {
            fProgress.store(0.0);
            // The work keeps the task alive: DoRun belongs to the derived
            // object, which must not be destroyed under it.
            fWorkGroup->AddFunction(
                [self] {
                    try
                    {
                        self->DoRun();
                        self->fProgress.store(1.0);
                        self->fStatus.store(kDone);
                    }
                    catch (...)
                    {
                        self->fProgress.store(0.0);
                        self->fStatus.store(kFailed);
                    }
                },
                false);
            return;
        }
        status = expected;
    }
    switch (status)
    {
    case kInProgress:
        RuntimeReport(kVXRuntimeWarning, "vx_dispatch", "Start",
                      "ignoring Start (%s) because already in-progress\n", fName.Get());
        break;
    case kDone:
        RuntimeReport(kVXRuntimeWarning, "vx_dispatch", "Start", "ignoring Start (%s) because task already done\n",
                      fName.Get());
        break;
    case kFailed:
        RuntimeReport(kVXRuntimeWarning, "vx_dispatch", "Start",
                      "ignoring Start (%s) because models already failed to load\n", fName.Get());
        break;
    default:
        Throw_dng_error(dng_error_unknown, "Unexpected status");
    }
}

bool vx_one_time_async_task::IsFinished(real64& progress) const
{
    switch (fStatus.load())
    {
    case kInProgress:
        progress = fProgress.load();
        return false;
    case kDone:
        progress = 1.0;
        return true;
    case kFailed:
        progress = 0.0;
        return true;
    default:
        progress = 0.0;
        return false;
    }
}

bool vx_one_time_async_task::WaitUntilDone()
{
    int32 status = fStatus.load();
    if (status == kNotStarted)
    {
        Start();
        fWorkGroup->Wait();
    }
    else if (status == kInProgress)
    {
        fWorkGroup->Wait();
    }
    return fStatus.load() == kDone;
}

namespace {

struct async_task_registry
{
    std::mutex fMutex;
    std::deque<std::shared_ptr<vx_one_time_async_task>> fTasks;
};

async_task_registry& Registry()
{
    static async_task_registry registry;
    return registry;
}

} // namespace

void RegisterAsyncTask(std::shared_ptr<vx_one_time_async_task> task)
{
    async_task_registry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.fMutex);
    registry.fTasks.push_back(std::move(task));
}

void WaitForAsyncTasks(dng_abort_sniffer* sniffer, real64 intervalSeconds)
{
    async_task_registry& registry = Registry();
    for (;;)
    {
        std::deque<std::shared_ptr<vx_one_time_async_task>> finished;
        bool empty;
        {
            std::lock_guard<std::mutex> lock(registry.fMutex);
            while (!registry.fTasks.empty())
            {
                int32 status = registry.fTasks.front() ? registry.fTasks.front()->Status()
                                                       : vx_one_time_async_task::kDone;
                if (status != vx_one_time_async_task::kDone && status != vx_one_time_async_task::kFailed)
                    break;
                finished.push_back(std::move(registry.fTasks.front()));
                registry.fTasks.pop_front();
            }
            empty = registry.fTasks.empty();
        }
        // Finished tasks are released outside the lock: a task's destructor
        // may wait for its work group.
        finished.clear();
        if (empty)
            return;
        if (sniffer)
            sniffer->ShowProgressNow();
        dng_abort_sniffer::SniffForAbort(sniffer);
        SleepSeconds(intervalSeconds);
    }
}
