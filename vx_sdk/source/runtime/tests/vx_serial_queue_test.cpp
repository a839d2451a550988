#include "vx_sdk/source/runtime/vx_serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dng/dng_exceptions.h"

namespace {

using namespace std::chrono_literals;

// Runs a function as the task's work.
class func_task : public vx_RawBackgroundTask
{
public:
    explicit func_task(std::function<void(func_task&)> work)
        : vx_RawBackgroundTask(nullptr, 2, false), fWork(std::move(work))
    {
    }
    void Run() override
    {
        ++fRuns;
        fWork(*this);
    }
    void SetAborted() override { fAborted = true; }

    std::function<void(func_task&)> fWork;
    std::atomic<int> fRuns{0};
    std::atomic<bool> fAborted{false};
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Blocks a task until released, with a bound so a broken queue cannot hang
// the test.
struct gate
{
    std::atomic<bool> fEntered{false};
    std::atomic<bool> fOpen{false};
    void Pass()
    {
        fEntered = true;
        WaitFor([&] { return fOpen.load(); });
    }
};

} // namespace

TEST(RawBackgroundSerialQueueTest, RunsInOrderOneAtATimeAndKeepsErrors)
{
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0}, maxRunning{0};
    auto work = [&](int id, std::function<void()> then) {
        return std::make_shared<func_task>([&, id, then](func_task&) {
            int now = ++running;
            int seen = maxRunning.load();
            while (now > seen && !maxRunning.compare_exchange_weak(seen, now))
            {
            }
            std::this_thread::sleep_for(2ms);
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(id);
            }
            --running;
            then();
        });
    };
    const struct
    {
        std::function<void()> then;
        int32 error;
    } cases[] = {
        {[] {}, 0},
        {[] { ThrowBadFormat(); }, dng_error_bad_format},
        {[] { throw std::runtime_error("foreign"); }, dng_error_unknown},
        {[] { ThrowUserCanceled(); }, dng_error_user_canceled},
        {[] {}, 0},
    };
    std::vector<std::shared_ptr<func_task>> tasks;
    {
        vx_RawBackgroundSerialQueue queue("test queue", 2);
        EXPECT_STREQ(queue.Name(), "test queue");
        queue.AddTask(nullptr);
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            tasks.push_back(work((int)i, cases[i].then));
            EXPECT_EQ(tasks.back()->State(), vx_RawBackgroundTask::kStateNew);
            queue.AddTask(tasks.back());
        }
        ASSERT_TRUE(WaitFor([&] { return tasks.back()->State() == vx_RawBackgroundTask::kStateDone; }));
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(maxRunning.load(), 1);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(tasks[i]->State(), vx_RawBackgroundTask::kStateDone) << i;
        EXPECT_EQ(tasks[i]->Error(), cases[i].error) << i;
        EXPECT_EQ(tasks[i]->fRuns.load(), 1) << i;
        EXPECT_FALSE(tasks[i]->fAborted.load()) << i;
    }
}

TEST(RawBackgroundSerialQueueTest, CancelBeforeItsTurnSkipsRun)
{
    gate g;
    auto blocker = std::make_shared<func_task>([&](func_task&) { g.Pass(); });
    auto victim = std::make_shared<func_task>([](func_task&) {});
    vx_RawBackgroundSerialQueue queue("cancel", 1);
    queue.AddTask(blocker);
    queue.AddTask(victim);
    ASSERT_TRUE(WaitFor([&] { return g.fEntered.load(); }));
    EXPECT_EQ(blocker->State(), vx_RawBackgroundTask::kStateRunning);
    EXPECT_EQ(victim->State(), vx_RawBackgroundTask::kStateQueued);
    victim->Cancel();
    g.fOpen = true;
    ASSERT_TRUE(WaitFor([&] { return victim->State() == vx_RawBackgroundTask::kStateDone; }));
    EXPECT_EQ(victim->Error(), dng_error_user_canceled);
    EXPECT_EQ(victim->fRuns.load(), 0);
    EXPECT_EQ(blocker->Error(), 0);
}

TEST(RawBackgroundSerialQueueTest, DestroyingTheQueueCancelsRunningAndWaitingTasks)
{
    std::atomic<bool> entered{false};
    auto running = std::make_shared<func_task>([&](func_task& self) {
        entered = true;
        // Sniffs like real work does; bounded in case the cancel never comes.
        auto until = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < until)
        {
            dng_abort_sniffer::SniffForAbort(&self.Sniffer());
            std::this_thread::sleep_for(1ms);
        }
    });
    auto waiting = std::make_shared<func_task>([](func_task&) {});
    auto start = std::chrono::steady_clock::now();
    {
        vx_RawBackgroundSerialQueue queue("destroy", 2);
        queue.AddTask(running);
        queue.AddTask(waiting);
        ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    for (auto* task : {running.get(), waiting.get()})
    {
        EXPECT_EQ(task->State(), vx_RawBackgroundTask::kStateDone);
        EXPECT_EQ(task->Error(), dng_error_user_canceled);
        EXPECT_TRUE(task->Cancelled());
    }
    EXPECT_EQ(waiting->fRuns.load(), 0);
}

TEST(RawBackgroundSerialQueueTest, SnifferFollowsTheTask)
{
    struct task : vx_RawBackgroundTask
    {
        task() : vx_RawBackgroundTask(this, 1, true) {}
        void Run() override {}
    } t;
    EXPECT_EQ(t.Owner(), &t);
    EXPECT_EQ(t.Sniffer().Priority(), 1u);
    EXPECT_TRUE(t.Sniffer().ThreadSafe());
    EXPECT_TRUE(t.Sniffer().SupportsPriorityWait());
    t.Sniffer().Sniff();
    t.Cancel();
    // Every sniff sees the cancel at once, with no rate limit in between.
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(t.Sniffer().Sniff(), dng_exception);
}

namespace {

// Fingerprints that all start their probe window at the same slot: the
// first two words cancel in the collapse, the third fixes it.
dng_fingerprint SameStartKey(uint8 n)
{
    dng_fingerprint key;
    key.data[0] = key.data[4] = n;
    key.data[1] = key.data[5] = 0x5A;
    key.data[8] = 0x11;
    key.data[11] = 0x22;
    return key;
}

} // namespace

TEST(TempCacheTest, FullWindowEvictsTheGeneratorsChoice)
{
    vx_temp_cache cache;
    std::lock_guard<std::mutex> lock(cache.Mutex());
    int32 start = (int32)(SameStartKey(1).Collapse32() % vx_temp_cache::kSlots);
    for (uint8 i = 1; i <= 16; ++i)
    {
        ASSERT_EQ(cache.Find(SameStartKey(i)), -1);
        EXPECT_EQ(cache.Insert(SameStartKey(i)), (start + i - 1) % vx_temp_cache::kSlots);
    }
    EXPECT_EQ(cache.Seed(), 1u);
    // 16807 % 16 = 7: the eighth key of the window goes.
    EXPECT_EQ(cache.Insert(SameStartKey(17)), (start + 7) % vx_temp_cache::kSlots);
    EXPECT_EQ(cache.Seed(), 16807u);
    EXPECT_EQ(cache.Find(SameStartKey(8)), -1);
    EXPECT_EQ(cache.Find(SameStartKey(17)), (start + 7) % vx_temp_cache::kSlots);
    EXPECT_EQ(cache.Find(SameStartKey(16)), (start + 15) % vx_temp_cache::kSlots);
    // The next replacement follows the generator: 16807² mod (2³¹ − 1).
    cache.Insert(SameStartKey(18));
    EXPECT_EQ(cache.Seed(), 282475249u);
}

TEST(TempCacheTest, RemovedSlotInAChainDoesNotHideLaterKeys)
{
    vx_temp_cache cache;
    {
        std::lock_guard<std::mutex> lock(cache.Mutex());
        for (uint8 i = 1; i <= 4; ++i)
            cache.Insert(SameStartKey(i));
    }
    cache.Remove(SameStartKey(2));
    cache.Remove(SameStartKey(99));  // absent: nothing happens
    std::lock_guard<std::mutex> lock(cache.Mutex());
    EXPECT_EQ(cache.Find(SameStartKey(2)), -1);
    EXPECT_GE(cache.Find(SameStartKey(3)), 0);
    EXPECT_GE(cache.Find(SameStartKey(4)), 0);
    EXPECT_EQ(cache.Find(SameStartKey(5)), -1);
    // The emptied slot is reused by the next insert of the same window.
    int32 slot = cache.Insert(SameStartKey(5));
    EXPECT_EQ(slot, (int32)((SameStartKey(1).Collapse32() + 1) % vx_temp_cache::kSlots));
}
