#include "vx_sdk/source/runtime/vx_dispatch_platform_pvt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace vx_dispatch_platform {

namespace {

thread_local bool tlPoolThread = false;
thread_local bool tlBlocked = false;
thread_local uint32 tlLane = 2;
thread_local group* tlGroup = nullptr;

class pool
{
public:
    // Never destroyed: detached pool threads may still be waiting on it while
    // the process exits.
    static pool& Get()
    {
        static pool* instance = new pool();
        return *instance;
    }

    uint32 Width() const { return fWidth; }

    void Submit(uint32 lane, std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fLanes[std::min<uint32>(lane, 4)].push_back(std::move(job));
        if (fExecuting < fWidth)
            WakeOrSpawnLocked();
    }

    void EnterBlocked()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        --fExecuting;
        if (HasWorkLocked())
            WakeOrSpawnLocked();
    }

    void LeaveBlocked()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        ++fExecuting;
    }

private:
    // Threads above the width exist only while others block; they retire
    // after this long without work.
    static constexpr auto kIdleRetire = std::chrono::seconds(10);
    // A backstop against runaway thread creation when many jobs block.
    static constexpr uint32 kMaxThreads = 512;

    pool() : fWidth(std::max(2u, std::thread::hardware_concurrency())) {}

    bool HasWorkLocked() const
    {
        for (const auto& lane : fLanes)
            if (!lane.empty())
                return true;
        return false;
    }

    bool PopLocked(std::function<void()>& job, uint32& lane)
    {
        for (int32 i = 4; i >= 0; --i)
        {
            if (!fLanes[i].empty())
            {
                job = std::move(fLanes[i].front());
                fLanes[i].pop_front();
                lane = (uint32)i;
                return true;
            }
        }
        return false;
    }

    // fWakes counts notifications not yet consumed, so that several jobs
    // queued at once are not all promised to the same idle thread.
    void WakeOrSpawnLocked()
    {
        if (fIdle > fWakes)
        {
            ++fWakes;
            fWake.notify_one();
        }
        else if (fThreads < kMaxThreads)
        {
            ++fThreads;
            std::thread(&pool::WorkerMain, this).detach();
        }
    }

    void WorkerMain()
    {
        tlPoolThread = true;
        std::unique_lock<std::mutex> lock(fMutex);
        for (;;)
        {
            std::function<void()> job;
            uint32 lane = 2;
            if (fExecuting < fWidth && PopLocked(job, lane))
            {
                ++fExecuting;
                lock.unlock();
                tlLane = lane;
                job();
                job = nullptr;
                lock.lock();
                --fExecuting;
                continue;
            }
            ++fIdle;
            bool timedOut = fWake.wait_for(lock, kIdleRetire) == std::cv_status::timeout;
            --fIdle;
            if (fWakes > 0)
                --fWakes;
            if (timedOut && fThreads > fWidth && !HasWorkLocked())
            {
                --fThreads;
                return;
            }
        }
    }

    const uint32 fWidth;
    std::mutex fMutex;
    std::condition_variable fWake;
    std::deque<std::function<void()>> fLanes[5];
    uint32 fThreads = 0;
    uint32 fIdle = 0;
    uint32 fWakes = 0;
    uint32 fExecuting = 0;
};

} // namespace

uint32 LaneForQoS(uint32 qos)
{
    switch (qos)
    {
    case kQoSBackground:
        return 0;
    case kQoSUtility:
        return 1;
    case kQoSUserInitiated:
        return 3;
    case kQoSUserInteractive:
        return 4;
    default:
        return 2;
    }
}

uint32 Width() { return pool::Get().Width(); }

blocking_scope::blocking_scope() : fActive(tlPoolThread && !tlBlocked)
{
    if (fActive)
    {
        tlBlocked = true;
        pool::Get().EnterBlocked();
    }
}

blocking_scope::~blocking_scope()
{
    if (fActive)
    {
        pool::Get().LeaveBlocked();
        tlBlocked = false;
    }
}

void group::Enter()
{
    std::lock_guard<std::mutex> lock(fMutex);
    ++fCount;
}

void group::Leave()
{
    std::lock_guard<std::mutex> lock(fMutex);
    --fCount;
    if (fCount <= 1)
        fCondition.notify_all();
}

void group::Wait()
{
    const uint64 target = tlGroup == this ? 1 : 0;
    std::unique_lock<std::mutex> lock(fMutex);
    if (fCount <= target)
        return;
    blocking_scope blocked;
    fCondition.wait(lock, [&] { return fCount <= target; });
}

group* group::Current() { return tlGroup; }

queue::queue(const char* label, bool serial, uint32 qos)
    : fLabel(label ? label : ""), fSerial(serial), fQoS(qos)
{
}

std::shared_ptr<queue> queue::Make(const char* label, bool serial, uint32 qos)
{
    return std::make_shared<queue>(label, serial, qos);
}

void queue::Async(std::shared_ptr<group> grp, std::function<void()> fn)
{
    if (grp)
        grp->Enter();
    auto block = [grp, fn = std::move(fn)]() {
        group* previous = tlGroup;
        tlGroup = grp.get();
        fn();
        tlGroup = previous;
        if (grp)
            grp->Leave();
    };
    if (!fSerial)
    {
        pool::Get().Submit(Lane(), std::move(block));
        return;
    }
    bool startDrain = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fPending.push_back(std::move(block));
        if (!fDraining)
            fDraining = startDrain = true;
    }
    if (startDrain)
        pool::Get().Submit(Lane(), [self = shared_from_this()] { self->Drain(); });
}

// One block per pool job, so that a long serial queue does not hold a pool
// thread against work of higher lanes.
void queue::Drain()
{
    std::function<void()> block;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        block = std::move(fPending.front());
        fPending.pop_front();
    }
    block();
    block = nullptr;
    bool more;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        more = !fPending.empty();
        if (!more)
            fDraining = false;
    }
    if (more)
        pool::Get().Submit(Lane(), [self = shared_from_this()] { self->Drain(); });
}

std::shared_ptr<queue> GlobalQueue(int32 globalPriority)
{
    // Leaked on purpose, like the platform's own global queues.
    static auto* queues = new std::shared_ptr<queue>[4]{
        queue::Make("global-background", false, kQoSBackground),
        queue::Make("global-low", false, kQoSUtility),
        queue::Make("global-default", false, kQoSDefault),
        queue::Make("global-high", false, kQoSUserInitiated),
    };
    switch (globalPriority)
    {
    case kGlobalPriorityBackground:
        return queues[0];
    case kGlobalPriorityLow:
        return queues[1];
    case kGlobalPriorityHigh:
        return queues[3];
    default:
        return queues[2];
    }
}

namespace {

struct apply_state
{
    std::atomic<size_t> fNext{0};
    std::atomic<size_t> fDone{0};
    size_t fCount = 0;
    void* fContext = nullptr;
    void (*fFunction)(void*, size_t) = nullptr;
    std::mutex fMutex;
    std::condition_variable fAllDone;

    void Work()
    {
        for (;;)
        {
            size_t i = fNext.fetch_add(1);
            if (i >= fCount)
                return;
            fFunction(fContext, i);
            if (fDone.fetch_add(1) + 1 == fCount)
            {
                std::lock_guard<std::mutex> lock(fMutex);
                fAllDone.notify_all();
            }
        }
    }
};

} // namespace

void Apply(size_t count, const queue* q, void* context, void (*fn)(void*, size_t))
{
    if (count == 0)
        return;
    auto state = std::make_shared<apply_state>();
    state->fCount = count;
    state->fContext = context;
    state->fFunction = fn;

    const uint32 lane = q ? q->Lane() : (tlPoolThread ? tlLane : 2);
    const size_t helpers = std::min<size_t>(count, Width()) - 1;
    for (size_t h = 0; h < helpers; ++h)
        pool::Get().Submit(lane, [state] { state->Work(); });

    // The caller takes indices too, so the loop finishes even when every
    // pool thread is busy elsewhere.
    state->Work();

    std::unique_lock<std::mutex> lock(state->fMutex);
    if (state->fDone.load() == count)
        return;
    blocking_scope blocked;
    state->fAllDone.wait(lock, [&] { return state->fDone.load() == count; });
}

} // namespace vx_dispatch_platform
