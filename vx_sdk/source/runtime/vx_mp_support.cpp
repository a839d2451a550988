#include "vx_sdk/source/runtime/vx_mp_support.h"

#include <dlfcn.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_dispatch.h"
#include "vx_sdk/source/runtime/vx_resource_counts.h"
#include "vx_sdk/source/runtime/vx_runtime_clock_pvt.h"
#include "vx_sdk/source/runtime/vx_runtime_log.h"

namespace {

// What one thread is estimated to cost, for the resource counters.
constexpr int64 kThreadResourceBytes = 1081344;
// Engine threads that ask for a stack get at least this much.
constexpr uint32 kMinThreadStack = 524288;
constexpr uint32 kLeafLockLevel = 0x70000000;

const char* JoinErrorName(int error)
{
    switch (error)
    {
    case EDEADLK:
        return "EDEADLK";
    case EINVAL:
        return "EINVAL";
    case ESRCH:
        return "ESRCH";
    default:
        return "unknown";
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Threads

vx_thread::vx_thread(const char* name) : fName(name ? name : "vx_sdk")
{
    AddResourceCount(VXResourceCounters(), kVXResourceThreads, kThreadResourceBytes);
}

vx_thread::~vx_thread()
{
    Terminate();
    AddResourceCount(VXResourceCounters(), kVXResourceThreads, -kThreadResourceBytes);
}

void vx_thread::Start(uint32 stackSize)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        Throw_dng_error(dng_error_memory, nullptr, "vx_thread attributes");
    if (stackSize != 0)
    {
        if (stackSize < kMinThreadStack)
            stackSize = kMinThreadStack;
        if (pthread_attr_setstacksize(&attr, stackSize) != 0)
        {
            pthread_attr_destroy(&attr);
            Throw_dng_error(dng_error_memory, nullptr, "vx_thread stack size");
        }
    }
    int rc = pthread_create(&fThread, &attr, &vx_thread::ThreadMain, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        Throw_dng_error(dng_error_memory, nullptr, "vx_thread create");
    fStarted = true;
}

void* vx_thread::ThreadMain(void* object)
{
    auto* thread = static_cast<vx_thread*>(object);
    // Looked up at run time since not every C library offers it; names over
    // the platform's limit are simply not applied.
    using setname_fn = int (*)(pthread_t, const char*);
    if (auto setName = reinterpret_cast<setname_fn>(dlsym(RTLD_DEFAULT, "pthread_setname_np")))
        setName(pthread_self(), thread->fName.Get());
    thread->Run();
    return nullptr;
}

void vx_thread::Terminate()
{
    if (!fStarted)
        return;
    int rc = pthread_join(fThread, nullptr);
    if (rc != 0)
        RuntimeReport(kVXRuntimeError, "vx_mp_support", "Terminate", "%p: vx_thread \"%s\" join: %s\n",
                      (void*)this, fName.Get(), JoinErrorName(rc));
    fStarted = false;
}

vx_repeated_task_thread::vx_repeated_task_thread(const char* name, real64 intervalSeconds)
    : vx_thread(name), fInterval(intervalSeconds)
{
}

vx_repeated_task_thread::~vx_repeated_task_thread()
{
    // A backstop for owners that forgot Stop: the base destructor would
    // otherwise join a thread that never returns.
    if (Started())
        Stop();
}

void vx_repeated_task_thread::Wake()
{
    fWakeSequence.fetch_add(1);
    fWakeSequence.notify_all();
}

void vx_repeated_task_thread::Trigger()
{
    // The time goes in before the wake-up so that the thread never computes
    // its deadline from an older trigger.
    fLastTrigger.store(VXMonotonicSeconds());
    fTriggered.store(true);
    Wake();
}

void vx_repeated_task_thread::Stop()
{
    fStopping.store(true);
    fLastTrigger.store(VXMonotonicSeconds());
    fTriggered.store(true);
    Wake();
    Terminate();
}

void vx_repeated_task_thread::WaitForTrigger(std::unique_lock<std::mutex>& lock)
{
    for (;;)
    {
        uint32 sequence = fWakeSequence.load();
        if (fTriggered.load() || fStopping.load())
            return;
        lock.unlock();
        fWakeSequence.wait(sequence);
        lock.lock();
    }
}

void vx_repeated_task_thread::Run()
{
    std::unique_lock<std::mutex> lock(fMutex);
    WaitForTrigger(lock);
    while (!fStopping.load())
    {
        fTriggered.store(false);
        if (fInterval > 0.0)
        {
            const real64 deadline = fLastTrigger.load() + fInterval;
            for (;;)
            {
                if (fStopping.load())
                    break;
                real64 remaining = deadline - VXMonotonicSeconds();
                if (remaining <= 0.0)
                    break;
                SleepSeconds(remaining < 0.25 ? remaining : 0.25);
            }
            if (fStopping.load())
                break;
        }
        DoTask();
        if (!fTriggered.load())
            WaitForTrigger(lock);
    }
}

void SleepSeconds(real64 seconds)
{
    if (!(seconds > 0.0))
        return;
    uint32 whole = Floor_uint32(seconds);
    uint32 nanos = Floor_uint32((seconds - whole) * 1000000000.0 + 0.5);
    // Rounding can reach a full second, which nanosleep rejects.
    if (nanos >= 1000000000u)
    {
        nanos -= 1000000000u;
        ++whole;
    }
    timespec request{(time_t)whole, (long)nanos};
    nanosleep(&request, nullptr);
}

// ---------------------------------------------------------------------------
// CPU and worker counts

uint32 gMinWorkerThreads = 1;
uint32 gMaxWorkerThreads = 128;
bool gUseDispatchThreading = false;

namespace {

// Filled lazily without a lock: racing first callers store equal values.
std::atomic<int32> gLogicalCPUCount{-1};
std::atomic<int32> gPhysicalCPUCount{-1};

// The number of distinct (package, core) pairs among the configured CPUs;
// 0 when the topology cannot be read.
int32 ReadPhysicalCPUCount(int32 logical)
{
    std::set<std::pair<long, long>> cores;
    for (int32 cpu = 0; cpu < logical; ++cpu)
    {
        long ids[2];
        const char* files[2] = {"physical_package_id", "core_id"};
        for (int i = 0; i < 2; ++i)
        {
            char path[128];
            std::snprintf(path, sizeof(path), "/sys/devices/system/cpu/cpu%d/topology/%s", (int)cpu, files[i]);
            FILE* f = std::fopen(path, "r");
            if (!f)
                return 0;
            int n = std::fscanf(f, "%ld", &ids[i]);
            std::fclose(f);
            if (n != 1)
                return 0;
        }
        cores.insert({ids[0], ids[1]});
    }
    return (int32)cores.size();
}

void FillCPUCounts()
{
    int32 logical = 1;
    long configured = sysconf(_SC_NPROCESSORS_CONF);
    if (configured > 0 && configured < 0x7FFFFFFF)
        logical = (int32)configured;
    int32 physical = ReadPhysicalCPUCount(logical);
    if (physical <= 0)
        physical = logical;
    gPhysicalCPUCount.store(physical);
    gLogicalCPUCount.store(logical);
}

} // namespace

uint32 MPProcessorCount(bool hyperthreading)
{
    if (gLogicalCPUCount.load() == -1)
        FillCPUCounts();
    int32 count = hyperthreading ? gLogicalCPUCount.load() : gPhysicalCPUCount.load();
    return count > 0 ? (uint32)count : 1;
}

uint32 WorkerThreadsFor(uint32 logicalCount, real32 factor)
{
    uint32 n = logicalCount ? logicalCount : 1;
    real32 f = (real32)n * factor;
    if (f < 0.0f)
        f = 0.0f;
    // Throws "Overflow in Floor_uint32" from 2^32 on (and for NaN).
    uint32 c = Floor_uint32(f);
    if ((real32)c < f)
        ++c;
    c = Min_uint32(c, gMaxWorkerThreads);
    c = Min_uint32(c, 128);
    c = Max_uint32(c, gMinWorkerThreads);
    return c;
}

uint32 GetMaxWorkerThreads()
{
    real32 factor = gVXConfig ? gVXConfig->fWorkerThreadFactor : 1.0f;
    return WorkerThreadsFor(MPProcessorCount(true), factor);
}

// ---------------------------------------------------------------------------
// Owner-thread message queue

vx_message_queue::message_sync::message_sync() : fMutex("message_sync", kLeafLockLevel)
{
    fSynchronous = true;
}

vx_message_queue::vx_message_queue(vx_message_handler* handler)
    : fHandler(handler), fOwner(pthread_self()), fMutex("vx_message_queue", kLeafLockLevel)
{
}

std::unique_ptr<vx_message_queue> vx_message_queue::Create(vx_message_handler* handler)
{
    return std::unique_ptr<vx_message_queue>(new vx_message_queue(handler));
}

vx_message_queue::~vx_message_queue()
{
    message_type* list;
    {
        dng_lock_mutex lock(fMutex);
        list = fHead;
        fHead = fTail = nullptr;
        fClosed = true;
    }
    while (list)
    {
        message_type* next = list->fNext;
        DisposeMessage(list);
        list = next;
    }
}

bool vx_message_queue::OnOwnerThread() const { return pthread_equal(fOwner, pthread_self()) != 0; }

void vx_message_queue::CallHandler(uint32 type, void* payload)
{
    if (!fHandler)
        return;
    try
    {
        fHandler->HandleMessage(type, payload);
    }
    catch (...)
    {
    }
}

void vx_message_queue::Append(message_type* message)
{
    dng_lock_mutex lock(fMutex);
    message->fNext = nullptr;
    if (fTail)
        fTail->fNext = message;
    else
        fHead = message;
    fTail = message;
    fCondition.Signal();
}

void vx_message_queue::SendSync(uint32 type, void* payload)
{
    if (OnOwnerThread())
    {
        CallHandler(type, payload);
        return;
    }
    message_sync message;
    message.fType = type;
    message.fPayload = payload;
    Append(&message);
    dng_lock_mutex lock(message.fMutex);
    while (!message.fHandled)
        message.fCondition.Wait(message.fMutex);
}

void vx_message_queue::Post(uint32 type, void* payload)
{
    if (OnOwnerThread())
    {
        CallHandler(type, payload);
        return;
    }
    auto* message = new message_type;
    message->fType = type;
    message->fPayload = payload;
    Append(message);
}

bool vx_message_queue::GetMessage(uint32& type, void*& payload, message_type*& message,
                                  dng_abort_sniffer* sniffer)
{
    const real64 wait = sniffer ? sniffer->MaxSniffDelay(0.1) : -1.0;
    dng_lock_mutex lock(fMutex);
    for (;;)
    {
        if (fHead)
        {
            message = fHead;
            fHead = message->fNext;
            if (!fHead)
                fTail = nullptr;
            message->fNext = nullptr;
            type = message->fType;
            payload = message->fPayload;
            return true;
        }
        if (fWorkerCount == 0)
            return false;
        if (!fCondition.Wait(fMutex, wait))
        {
            dng_unlock_mutex unlock(fMutex);
            dng_abort_sniffer::SniffForAbort(sniffer);
        }
    }
}

void vx_message_queue::DisposeMessage(message_type* message)
{
    if (!message)
        return;
    if (message->fSynchronous)
    {
        auto* sync = static_cast<message_sync*>(message);
        dng_lock_mutex lock(sync->fMutex);
        sync->fHandled = true;
        sync->fCondition.Signal();
    }
    else
    {
        delete message;
    }
}

void vx_message_queue::SetWorkerCount(int32 count)
{
    dng_lock_mutex lock(fMutex);
    fWorkerCount = count;
}

void vx_message_queue::WorkerDone()
{
    dng_lock_mutex lock(fMutex);
    if (fWorkerCount == -1)
        return;
    if (--fWorkerCount == 0)
        fCondition.Signal();
}

void vx_message_queue::RunMessageLoop(dng_abort_sniffer* sniffer)
{
    uint32 type;
    void* payload;
    message_type* message;
    while (GetMessage(type, payload, message, sniffer))
    {
        CallHandler(type, payload);
        DisposeMessage(message);
    }
}

// ---------------------------------------------------------------------------
// Fences

namespace {

class vx_fence_mutex_impl : public vx_fence_impl
{
public:
    void Wait() override
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fCondition.wait(lock, [this] { return fSignalled; });
    }

    void Signal() override
    {
        // Woken under the lock: a waiter may delete the fence as soon as its
        // Wait returns, and it cannot return before this lock is released,
        // so the condition variable is not touched after it is gone.
        std::lock_guard<std::mutex> lock(fMutex);
        fSignalled = true;
        fCondition.notify_all();
    }

private:
    std::mutex fMutex;
    bool fSignalled = false;
    std::condition_variable fCondition;
};

} // namespace

vx_fence::vx_fence() : fImpl(std::make_unique<vx_fence_mutex_impl>()) {}
vx_fence::~vx_fence() = default;
void vx_fence::Wait() { fImpl->Wait(); }
void vx_fence::Signal() { fImpl->Signal(); }

// ---------------------------------------------------------------------------
// Serializers

namespace {

class vx_serializer_mutex_impl : public vx_serializer_impl
{
public:
    void Do(const std::function<void()>& function) override
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        fHeld = true;
        fHolder = std::this_thread::get_id();
        struct release
        {
            vx_serializer_mutex_impl* fImpl;
            ~release()
            {
                fImpl->fHeld = false;
                fImpl->fHolder = std::thread::id();
            }
        } releaseOnExit{this};
        function();
    }

    bool AlreadyHeldByThisThread() override
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        return fHeld && fHolder == std::this_thread::get_id();
    }

private:
    bool fHeld = false;
    std::thread::id fHolder;
    std::recursive_mutex fMutex;
};

class vx_serializer_dispatch_impl : public vx_serializer_impl
{
public:
    explicit vx_serializer_dispatch_impl(std::shared_ptr<vx_dispatch_queue> queue) : fQueue(std::move(queue)) {}

    void Do(const std::function<void()>& function) override
    {
        auto group = vx_dispatch_work_group::Make(fQueue, 1);
        // Written by the worker before its block leaves the group; the wait
        // below orders the read after it.
        int32 code = 0;
        group->AddFunction(
            [&function, &code] {
                try
                {
                    function();
                }
                catch (const dng_exception& e)
                {
                    code = e.ErrorCode();
                }
                catch (...)
                {
                    code = dng_error_unknown;
                }
            },
            false);
        group->Wait();
        if (code != 0)
            Throw_dng_error((dng_error_code)code, "serializer rethrow");
    }

    bool AlreadyHeldByThisThread() override
    {
        RuntimeReport(kVXRuntimeError, "vx_mp_support", "AlreadyHeldByThisThread",
                      "vx_serializer_dispatch_impl does not support AlreadyHeldByThisThread");
        Throw_dng_error(dng_error_unknown, "vx_serializer_dispatch_impl");
    }

private:
    std::shared_ptr<vx_dispatch_queue> fQueue;
};

} // namespace

vx_serializer::vx_serializer(const char* name, std::shared_ptr<vx_dispatch_queue> queue)
    : fName(name), fQueue(std::move(queue))
{
    if (gUseDispatchThreading && fQueue)
        fImpl = std::make_unique<vx_serializer_dispatch_impl>(fQueue);
    else
        fImpl = std::make_unique<vx_serializer_mutex_impl>();
}

vx_serializer::~vx_serializer() = default;

void vx_serializer::Do(const std::function<void()>& function) { fImpl->Do(function); }

bool vx_serializer::AlreadyHeldByThisThread() { return fImpl->AlreadyHeldByThisThread(); }

bool vx_serializer::UsesDispatch() const
{
    return dynamic_cast<const vx_serializer_dispatch_impl*>(fImpl.get()) != nullptr;
}
