#include "vx_sdk/source/runtime/vx_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "vx_sdk/source/runtime/tests/runtime_test_support.h"
#include "vx_sdk/source/runtime/vx_dispatch_platform_pvt.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"

using vx_test::Bounded;
using vx_test::WaitUntil;

namespace {

/// A gate work can block on; waits are bounded so a fault cannot hang.
class gate
{
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fOpen = true;
        }
        fCondition.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        if (!fCondition.wait_for(lock, std::chrono::seconds(20), [&] { return fOpen; }))
            ADD_FAILURE() << "gate never opened";
    }

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    bool fOpen = false;
};

std::shared_ptr<vx_dispatch_queue> ConcurrentQueue(int32 priority = 2)
{
    return std::make_shared<vx_dispatch_queue>("test-concurrent", 0, priority);
}

// ---------------------------------------------------------------------------
// Queues

class DispatchQueues : public ::testing::Test
{
protected:
    void SetUp() override { vx_dispatch_queue::Initialize(); }
    void TearDown() override { vx_dispatch_queue::Terminate(); }
};

TEST(DispatchQueueLifecycle, SelectorsAreEmptyOutsideInitializeAndTerminate)
{
    EXPECT_FALSE(MediumPriorityDefaultQueue());
    EXPECT_FALSE(CttsQueueForPriority(3));
    vx_dispatch_queue::Initialize();
    auto first = MediumPriorityDefaultQueue();
    ASSERT_TRUE(first);
    try
    {
        vx_dispatch_queue::Initialize();
        ADD_FAILURE() << "second Initialize accepted";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_NE(std::string(e.what()).find("vx_dispatch_queue::Initialize called multiple times"),
                  std::string::npos);
    }
    EXPECT_EQ(MediumPriorityDefaultQueue(), first);
    vx_dispatch_queue::Terminate();
    EXPECT_FALSE(MediumPriorityDefaultQueue());
    EXPECT_FALSE(AreaTaskQueueForSniffer(nullptr));
    // A holder keeps its queue after termination.
    EXPECT_STREQ(first->Name(), "medium-priority-default-queue");
    vx_dispatch_queue::Initialize();
    EXPECT_TRUE(MediumPriorityDefaultQueue());
    EXPECT_NE(MediumPriorityDefaultQueue(), first);
    vx_dispatch_queue::Terminate();
}

TEST_F(DispatchQueues, PriorityToDefaultQueueMapsAndWarnsOnlyForVeryHigh)
{
    struct
    {
        int32 priority;
        const char* name;
        size_t warnings;
    } cases[] = {
        {0, "background-priority-default-queue", 0}, {1, "low-priority-default-queue", 0},
        {2, "medium-priority-default-queue", 0},     {3, "high-priority-default-queue", 0},
        {4, "high-priority-default-queue", 1},       {7, "medium-priority-default-queue", 0},
        {-1, "medium-priority-default-queue", 0},
    };
    for (const auto& c : cases)
    {
        vx_test::report_capture capture;
        auto q = PriorityToDefaultQueue(c.priority);
        ASSERT_TRUE(q);
        EXPECT_STREQ(q->Name(), c.name) << c.priority;
        EXPECT_EQ(q->Kind(), 0);
        auto reports = capture.Take();
        ASSERT_EQ(reports.size(), c.warnings) << c.priority;
        if (c.warnings)
        {
            EXPECT_EQ(reports[0].severity, (uint32)kVXRuntimeWarning);
            EXPECT_EQ(reports[0].function, "PriorityToDefaultQueue");
            EXPECT_EQ(reports[0].message, "dng_priority_very_high maps to high-priority default queue");
        }
    }
    EXPECT_EQ(PriorityToDefaultQueue(3)->Priority(), 3);
    EXPECT_EQ(PriorityToDefaultQueue(0)->Handle().QoS(), vx_dispatch_platform::kQoSBackground);
    EXPECT_EQ(DefaultQueueForHost(nullptr), MediumPriorityDefaultQueue());
    dng_host withoutSniffer;
    EXPECT_EQ(DefaultQueueForHost(&withoutSniffer), MediumPriorityDefaultQueue());
    EXPECT_EQ(LowPriorityDefaultQueue(), PriorityToDefaultQueue(1));
}

class priority_sniffer : public dng_abort_sniffer
{
public:
    explicit priority_sniffer(uint32 priority) { SetPriority(priority); }
    void Sniff() override {}
};

TEST_F(DispatchQueues, SnifferBasedSelectorsFollowThePriority)
{
    const char* suffixes[] = {"background", "low", "medium", "high", "very-high"};
    for (uint32 priority : {0u, 1u, 2u, 3u, 4u, 9u})
    {
        const std::string suffix = priority <= 4 ? suffixes[priority] : "medium";
        priority_sniffer sniffer(priority);
        auto area = AreaTaskQueueForSniffer(&sniffer);
        auto ctts = CttsQueueForPriority((int32)priority);
        ASSERT_TRUE(area && ctts);
        EXPECT_EQ(std::string(area->Name()), "vxsdk-area-task-queue-" + suffix);
        EXPECT_EQ(std::string(ctts->Name()), "vxsdk-ctts-queue-" + suffix);
        EXPECT_EQ(area->Priority(), priority <= 4 ? (int32)priority : 2);
        EXPECT_NE(area, ctts);
        dng_host host(nullptr, &sniffer);
        EXPECT_EQ(DefaultQueueForHost(&host), PriorityToDefaultQueue((int32)priority)) << priority;
    }
    EXPECT_STREQ(MediumPriorityAreaTaskQueue()->Name(), "vxsdk-area-task-queue-medium");
}

TEST(DispatchQueue, PriorityChoosesTheQualityOfService)
{
    struct
    {
        int32 priority;
        uint32 qos;
    } cases[] = {{0, 0x09}, {1, 0x11}, {2, 0x15}, {3, 0x19}, {4, 0x21}, {7, 0x15}, {-1, 0x15}};
    for (const auto& c : cases)
    {
        vx_dispatch_queue q("qos", 0, c.priority);
        EXPECT_EQ(q.Handle().QoS(), c.qos) << c.priority;
    }
    EXPECT_TRUE(vx_dispatch_queue("serial", 1, 2).Handle().Serial());
    EXPECT_FALSE(vx_dispatch_queue("other", 2, 2).Handle().Serial());
}

// Two items that each wait for the other can only finish when they run at
// the same time.
bool RunsTwoAtOnce(int32 kind)
{
    auto group = vx_dispatch_work_group::Make(std::make_shared<vx_dispatch_queue>("pair", kind, 2), 2);
    std::atomic<int> arrived{0};
    std::atomic<int> metPartner{0};
    for (int i = 0; i < 2; ++i)
        group->AddFunction([&] {
            ++arrived;
            if (WaitUntil([&] { return arrived == 2; }, 0.5))
                ++metPartner;
        });
    Bounded([&] { group->Wait(); });
    return metPartner == 2;
}

TEST(DispatchQueue, SerialKindRunsOneBlockAtATimeOthersConcurrently)
{
    EXPECT_FALSE(RunsTwoAtOnce(1));
    EXPECT_TRUE(RunsTwoAtOnce(0));
    EXPECT_TRUE(RunsTwoAtOnce(2));
}

TEST(DispatchQueue, SerialQueueKeepsSubmissionOrder)
{
    auto queue = std::make_shared<vx_dispatch_queue>("ordered", 1, 2);
    auto group = vx_dispatch_work_group::Make(queue, 8);
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 40; ++i)
        group->AddFunction([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
        });
    Bounded([&] { group->Wait(); });
    ASSERT_EQ(order.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(DispatchPool, FreedThreadsTakeHigherLanesFirst)
{
    namespace platform = vx_dispatch_platform;
    const uint32 width = platform::Width();
    auto blockers = platform::queue::Make("blockers", false, platform::kQoSDefault);
    auto low = platform::queue::Make("low", false, platform::kQoSBackground);
    auto high = platform::queue::Make("high", false, platform::kQoSUserInteractive);
    auto group = std::make_shared<platform::group>();

    // Occupy every executing slot, then free exactly one so that a single
    // thread drains the lanes and the order is deterministic.
    gate first, rest;
    std::atomic<uint32> blocked{0};
    blockers->Async(group, [&] {
        ++blocked;
        first.Pass();
    });
    for (uint32 i = 1; i < width; ++i)
        blockers->Async(group, [&] {
            ++blocked;
            rest.Pass();
        });
    ASSERT_TRUE(WaitUntil([&] { return blocked == width; }));

    std::mutex mutex;
    std::vector<char> order;
    auto record = [&](char c) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(c);
    };
    for (int i = 0; i < 3; ++i)
        low->Async(group, [&] { record('l'); });
    for (int i = 0; i < 3; ++i)
        high->Async(group, [&] { record('h'); });
    first.Open();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return order.size() == 6;
    }));
    rest.Open();
    Bounded([&] { group->Wait(); });
    EXPECT_EQ(std::string(order.begin(), order.end()), "hhhlll");
}

// ---------------------------------------------------------------------------
// Work groups

TEST(WorkGroup, ConstructionChecksLimitAndQueue)
{
    struct
    {
        bool withQueue;
        uint32 limit;
        const char* error;
    } cases[] = {{false, 1, "Bad vx_dispatch_work_group"}, {true, 129, "limit tasks too high"},
                 {true, 1000, "limit tasks too high"},     {true, 128, nullptr},
                 {true, 1, nullptr}};
    for (const auto& c : cases)
    {
        try
        {
            auto group = vx_dispatch_work_group::Make(c.withQueue ? ConcurrentQueue() : nullptr, c.limit);
            EXPECT_EQ(c.error, nullptr) << c.limit;
            EXPECT_EQ(group->LimitTasks(), c.limit);
        }
        catch (const dng_exception& e)
        {
            ASSERT_NE(c.error, nullptr) << c.limit;
            EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST(WorkGroup, ZeroLimitUsesTheWorkerCountAndFailsWhenThatIsZero)
{
    auto group = vx_dispatch_work_group::Make(ConcurrentQueue(), 0);
    EXPECT_EQ(group->LimitTasks(), GetMaxWorkerThreads());

    const uint32 savedMin = gMinWorkerThreads, savedMax = gMaxWorkerThreads;
    gMinWorkerThreads = 0;
    gMaxWorkerThreads = 0;
    try
    {
        vx_dispatch_work_group::Make(ConcurrentQueue(), 0);
        ADD_FAILURE() << "limit 0 accepted";
    }
    catch (const dng_exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("Bad fNumLimitTasks"), std::string::npos);
    }
    gMinWorkerThreads = savedMin;
    gMaxWorkerThreads = savedMax;
}

class slot_item : public vx_dispatch_work_item
{
public:
    slot_item(const std::shared_ptr<vx_dispatch_work_group>& group, gate* g) : vx_dispatch_work_item(group), fGate(g) {}
    void Run() override
    {
        fSeenSlot = Slot();
        fStarted = true;
        if (fGate)
            fGate->Pass();
    }
    gate* fGate;
    std::atomic<int32> fSeenSlot{-1};
    std::atomic<bool> fStarted{false};
};

TEST(WorkGroup, NeverRunsMoreThanTheLimitAndSlotsStayDistinct)
{
    const uint32 limit = 3;
    auto group = vx_dispatch_work_group::Make(ConcurrentQueue(), limit);
    std::mutex mutex;
    std::set<int32> busySlots;
    std::atomic<bool> fault{false};
    std::atomic<uint32> running{0}, peak{0};
    std::vector<std::shared_ptr<vx_dispatch_work_item>> items;
    for (int i = 0; i < 60; ++i)
    {
        std::shared_ptr<func_work_item> item;
        auto self = std::make_shared<std::weak_ptr<func_work_item>>();
        item = std::make_shared<func_work_item>(
            group,
            [&, self] {
                int32 slot = self->lock()->Slot();
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (slot < 0 || slot >= (int32)limit || !busySlots.insert(slot).second)
                        fault = true;
                }
                uint32 now = ++running;
                uint32 seen = peak.load();
                while (now > seen && !peak.compare_exchange_weak(seen, now))
                {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --running;
                std::lock_guard<std::mutex> lock(mutex);
                busySlots.erase(slot);
            },
            false);
        *self = item;
        items.push_back(item);
    }
    group->AddTasks(items);
    items.clear();
    Bounded([&] { group->Wait(); });
    EXPECT_FALSE(fault);
    EXPECT_LE(peak.load(), limit);
    EXPECT_GE(peak.load(), 1u);
}

TEST(WorkGroup, TheSlotFreedLastIsHandedOutNext)
{
    auto group = vx_dispatch_work_group::Make(ConcurrentQueue(), 2);
    gate holdA;
    auto a = std::make_shared<slot_item>(group, &holdA);
    auto b = std::make_shared<slot_item>(group, nullptr);
    auto c = std::make_shared<slot_item>(group, nullptr);
    group->AddTasks({a, b, c});
    ASSERT_TRUE(WaitUntil([&] { return c->fStarted.load(); }));
    EXPECT_EQ(a->fSeenSlot, 0);
    EXPECT_EQ(b->fSeenSlot, 1);
    EXPECT_EQ(c->fSeenSlot, 1);
    holdA.Open();
    Bounded([&] { group->Wait(); });
}

class exclusive_item : public slot_item
{
public:
    using slot_item::slot_item;
    bool IsExclusive() const override { return true; }
};

TEST(WorkGroup, AnExclusiveItemWaitsForRunningItemsAndRunsAlone)
{
    auto group = vx_dispatch_work_group::Make(ConcurrentQueue(), 4);
    gate holdA, holdB, holdX;
    auto a = std::make_shared<slot_item>(group, &holdA);
    auto b = std::make_shared<slot_item>(group, &holdB);
    auto x = std::make_shared<exclusive_item>(group, &holdX);
    auto c = std::make_shared<slot_item>(group, nullptr);
    group->AddTasks({a, b});
    ASSERT_TRUE(WaitUntil([&] { return a->fStarted && b->fStarted; }));
    group->AddTasks({x, c});
    holdA.Open();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(x->fStarted) << "started beside a running item";
    holdB.Open();
    ASSERT_TRUE(WaitUntil([&] { return x->fStarted.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(c->fStarted) << "started in the exclusive item's pass";
    holdX.Open();
    Bounded([&] { group->Wait(); });
    EXPECT_TRUE(c->fStarted);
}

TEST(WorkGroup, AThrowingItemStillFreesItsSlot)
{
    auto group = vx_dispatch_work_group::Make(ConcurrentQueue(), 1);
    std::atomic<int> after{0};
    group->AddFunction([] { throw std::runtime_error("item failure"); });
    group->AddFunction([] { Throw_dng_error(dng_error_bad_format); });
    group->AddFunction(std::function<void()>()); // bad_function_call
    group->AddFunction([&] { ++after; });
    Bounded([&] { group->Wait(); });
    EXPECT_EQ(after, 1);
}

TEST(WorkGroup, EmptyAddsAndEmptyWaitsDoNothing)
{
    auto group = vx_dispatch_work_group::Make(ConcurrentQueue(), 2);
    EXPECT_NO_THROW(group->AddTask(nullptr));
    EXPECT_NO_THROW(group->AddTasks({}));
    Bounded([&] { group->Wait(); });
}

TEST(WorkGroup, AddFunctionNeedsSharedOwnership)
{
    vx_dispatch_work_group unowned(ConcurrentQueue(), 1);
    EXPECT_THROW(unowned.AddFunction([] {}), std::bad_weak_ptr);
}

TEST(WorkGroup, ReleasingTheLastOwnerWaitsForRunningItemsAndDropsPendingOnes)
{
    auto group = vx_dispatch_work_group::Make(ConcurrentQueue(), 1);
    gate hold;
    std::atomic<bool> firstDone{false}, secondRan{false};
    group->AddFunction([&] {
        hold.Pass();
        firstDone = true;
    });
    group->AddFunction([&] { secondRan = true; });
    std::thread releaser([&] { group.reset(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    hold.Open();
    Bounded([&] { releaser.join(); });
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(secondRan);
}

TEST(WorkGroup, SurvivesTheLastOwnerLettingGoDuringACompletion)
{
    // Owners drop the group right after adding, so some completions end up
    // holding the last reference and destroy the group on a worker thread.
    Bounded([] {
        auto queue = ConcurrentQueue();
        std::atomic<int> ran{0};
        for (int i = 0; i < 300; ++i)
        {
            auto group = vx_dispatch_work_group::Make(queue, 2);
            group->AddFunction([&] { ++ran; });
            group->AddFunction([&] { ++ran; });
        }
        EXPECT_GT(ran.load(), 0);
    });
}

// ---------------------------------------------------------------------------
// Parallel loops

class counting_loop : public vx_dispatch_parallel_for_task
{
public:
    explicit counting_loop(size_t count) : fHits(count) {}
    void RunIteration(uint64 index) override
    {
        fHits[index].fetch_add(1);
        fThreads.fetch_add(std::this_thread::get_id() == fCaller ? 0 : 1);
        if (index % 97 == 13)
            throw std::runtime_error("iteration failure");
    }
    std::vector<std::atomic<int>> fHits;
    std::thread::id fCaller = std::this_thread::get_id();
    std::atomic<size_t> fThreads{0};
};

TEST(ParallelFor, RunsEveryIndexExactlyOnce)
{
    auto queue = ConcurrentQueue(4);
    for (size_t count : {2u, 7u, 1000u, 100000u})
        for (bool automatic : {true, false})
        {
            counting_loop loop(count);
            Bounded([&] { loop.Run(count, queue.get(), automatic); });
            size_t wrong = 0;
            for (auto& hit : loop.fHits)
                wrong += hit.load() != 1;
            EXPECT_EQ(wrong, 0u) << count << (automatic ? " automatic" : " on queue");
        }
}

TEST(ParallelFor, CountOneRunsOnTheCallerAndZeroOnlyReports)
{
    counting_loop one(1);
    one.fCaller = std::this_thread::get_id();
    one.Run(1);
    EXPECT_EQ(one.fHits[0], 1);
    EXPECT_EQ(one.fThreads, 0u);

    vx_test::report_capture capture;
    counting_loop none(1);
    none.Run(0);
    EXPECT_EQ(none.fHits[0], 0);
    auto reports = capture.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].severity, (uint32)kVXRuntimeError);
    EXPECT_EQ(reports[0].function, "Run");
    EXPECT_EQ(reports[0].message, "vx_dispatch_parallel_for_task::Run with 0 count");
}

class nested_loop : public vx_dispatch_parallel_for_task
{
public:
    std::atomic<size_t> fInner{0};
    void RunIteration(uint64) override
    {
        struct inner : vx_dispatch_parallel_for_task
        {
            std::atomic<size_t>* fCount;
            void RunIteration(uint64) override
            {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++*fCount;
            }
        } loop;
        loop.fCount = &fInner;
        loop.Run(64);
    }
};

TEST(ParallelFor, NestedLoopsFinishWhenEveryWorkerIsBusy)
{
    nested_loop outer;
    const uint64 outerCount = 4 * vx_dispatch_platform::Width();
    Bounded([&] { outer.Run(outerCount); });
    EXPECT_EQ(outer.fInner.load(), outerCount * 64);
}

// ---------------------------------------------------------------------------
// One-time asynchronous tasks

class scripted_task : public vx_one_time_async_task
{
public:
    scripted_task(const char* name, bool fail = false, gate* hold = nullptr)
        : vx_one_time_async_task(name, ConcurrentQueue()), fFail(fail), fHold(hold)
    {
    }
    std::atomic<int> fRuns{0};
    std::atomic<bool> fRunning{false};
    std::vector<int> fData = std::vector<int>(1000, 1);

protected:
    void DoRun() override
    {
        fRunning = true;
        ++fRuns;
        SetProgress(0.25);
        if (fHold)
            fHold->Pass();
        // Touches the derived object's own state to the end.
        int sum = 0;
        for (int v : fData)
            sum += v;
        if (sum != 1000)
            ADD_FAILURE() << "task state damaged";
        if (fFail)
            throw std::runtime_error("work failure");
    }

private:
    bool fFail;
    gate* fHold;
};

TEST(OneTimeAsyncTask, RunsOnceAndReportsRepeatedStarts)
{
    gate hold;
    auto task = std::make_shared<scripted_task>("Repeat", false, &hold);
    real64 progress = -1;
    EXPECT_FALSE(task->IsFinished(progress));
    EXPECT_EQ(progress, 0.0);

    vx_test::report_capture capture;
    task->Start();
    ASSERT_TRUE(WaitUntil([&] { return task->fRunning.load(); }));
    EXPECT_FALSE(task->IsFinished(progress));
    EXPECT_EQ(progress, 0.25);
    task->Start();
    hold.Open();
    Bounded([&] { EXPECT_TRUE(task->WaitUntilDone()); });
    task->Start();
    EXPECT_TRUE(task->IsFinished(progress));
    EXPECT_EQ(progress, 1.0);
    EXPECT_EQ(task->fRuns, 1);

    auto reports = capture.Take();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].message, "ignoring Start (Repeat) because already in-progress\n");
    EXPECT_EQ(reports[1].message, "ignoring Start (Repeat) because task already done\n");
    EXPECT_EQ(reports[1].severity, (uint32)kVXRuntimeWarning);
    EXPECT_EQ(reports[1].function, "Start");
}

TEST(OneTimeAsyncTask, AFailingRunEndsFailedForGood)
{
    auto task = std::make_shared<scripted_task>("Broken", true);
    Bounded([&] { EXPECT_FALSE(task->WaitUntilDone()); });
    real64 progress = -1;
    EXPECT_TRUE(task->IsFinished(progress));
    EXPECT_EQ(progress, 0.0);
    EXPECT_EQ(task->Status(), vx_one_time_async_task::kFailed);

    vx_test::report_capture capture;
    task->Start();
    EXPECT_FALSE(task->WaitUntilDone());
    auto reports = capture.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "ignoring Start (Broken) because models already failed to load\n");
    EXPECT_EQ(task->fRuns, 1);
}

TEST(OneTimeAsyncTask, WaitUntilDoneStartsANewTask)
{
    auto task = std::make_shared<scripted_task>("Fresh");
    Bounded([&] { EXPECT_TRUE(task->WaitUntilDone()); });
    EXPECT_EQ(task->Status(), vx_one_time_async_task::kDone);
    EXPECT_EQ(task->fRuns, 1);
}

TEST(OneTimeAsyncTask, TheOwnerMayLetGoWhileTheWorkRuns)
{
    gate hold;
    auto task = std::make_shared<scripted_task>("Abandoned", false, &hold);
    std::weak_ptr<scripted_task> watch = task;
    task->Start();
    ASSERT_TRUE(WaitUntil([&] { return task->fRunning.load(); }));
    task.reset();
    EXPECT_FALSE(watch.expired());
    hold.Open();
    ASSERT_TRUE(WaitUntil([&] { return watch.expired(); }));
}

class cancelling_sniffer : public dng_abort_sniffer
{
public:
    std::atomic<int> fShown{0};
    std::atomic<bool> fCancel{false};
    void ShowProgressNow() override { ++fShown; }
    void Sniff() override
    {
        if (fCancel)
            ThrowUserCanceled();
    }
};

TEST(AsyncTaskRegistry, EmptyRegistryReturnsAtOnce)
{
    cancelling_sniffer sniffer;
    Bounded([&] { WaitForAsyncTasks(&sniffer, 30.0); }, 5.0);
    EXPECT_EQ(sniffer.fShown, 0);
}

TEST(AsyncTaskRegistry, WaitsForTheUnfinishedFrontAndHonoursCancel)
{
    gate hold;
    auto done1 = std::make_shared<scripted_task>("done1");
    auto running = std::make_shared<scripted_task>("running", false, &hold);
    auto done2 = std::make_shared<scripted_task>("done2");
    Bounded([&] {
        done1->WaitUntilDone();
        done2->WaitUntilDone();
    });
    running->Start();
    RegisterAsyncTask(done1);
    RegisterAsyncTask(running);
    RegisterAsyncTask(done2);
    std::weak_ptr<scripted_task> watchDone1 = done1, watchDone2 = done2;
    done1.reset();
    done2.reset();

    cancelling_sniffer sniffer;
    sniffer.fCancel = true;
    try
    {
        Bounded([&] { WaitForAsyncTasks(&sniffer, 0.01); });
        ADD_FAILURE() << "cancel ignored";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_user_canceled);
    }
    EXPECT_EQ(sniffer.fShown, 1);
    EXPECT_TRUE(watchDone1.expired()) << "finished front task kept";
    EXPECT_FALSE(watchDone2.expired()) << "only the front is examined";

    sniffer.fCancel = false;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        WaitForAsyncTasks(&sniffer, 0.01);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    hold.Open();
    Bounded([&] { waiter.join(); });
    EXPECT_TRUE(returned);
    EXPECT_TRUE(watchDone2.expired());
}

} // namespace
