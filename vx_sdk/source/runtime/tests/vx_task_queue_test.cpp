#include "vx_sdk/source/runtime/vx_task_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/tests/runtime_test_support.h"

using vx_test::Bounded;
using vx_test::WaitUntil;

namespace {

class event_log
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fEvents.push_back(event);
    }
    std::vector<std::string> All()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fEvents;
    }
    void SetDeliveredOn(const std::string& name, std::thread::id id)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fDeliveredOn[name] = id;
    }
    std::thread::id DeliveredOn(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fDeliveredOn[name];
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fEvents.clear();
    }
    bool Has(const std::string& event)
    {
        auto all = All();
        return std::find(all.begin(), all.end(), event) != all.end();
    }
    // The events of one kind ("run", "deliver", ...), in order, as task names.
    std::string Of(const std::string& kind)
    {
        std::string out;
        for (const auto& e : All())
            if (e.compare(0, kind.size() + 1, kind + ":") == 0)
                out += e.substr(kind.size() + 1);
        return out;
    }

private:
    std::mutex fMutex;
    std::vector<std::string> fEvents;
    std::map<std::string, std::thread::id> fDeliveredOn;
};

enum class failure
{
    none,
    bad_format,
    standard,
    cancel
};

class probe_task : public vx_base_task
{
public:
    probe_task(event_log& log, std::string name, int32 priority = 0, std::set<std::string> replaces = {})
        : fLog(log), fName(std::move(name)), fPriority(priority), fReplaces(std::move(replaces))
    {
    }
    ~probe_task() override { fLog.Add("delete:" + fName); }

    const char* Name() const override { return fName.c_str(); }
    int32 Priority() const override { return fPriority; }
    bool IsSupersededBy(const vx_base_task& other) const override
    {
        return static_cast<const probe_task&>(other).fReplaces.count(fName) != 0;
    }
    void Interrupted() override { fLog.Add("interrupt:" + fName); }

    void Run(dng_abort_sniffer* sniffer) override
    {
        fLog.Add("run:" + fName);
        // A held task keeps sniffing so that a cancel ends it.
        while (fHold && !fHold->load())
        {
            dng_abort_sniffer::SniffForAbort(sniffer);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        switch (fFailure)
        {
        case failure::bad_format:
            ThrowBadFormat();
        case failure::standard:
            throw std::runtime_error("standard");
        case failure::cancel:
            ThrowUserCanceled();
        case failure::none:
            break;
        }
    }

    void Deliver() override
    {
        fLog.Add("deliver:" + fName);
        fLog.SetDeliveredOn(fName, std::this_thread::get_id());
    }

    std::atomic<bool>* fHold = nullptr;
    failure fFailure = failure::none;

private:
    event_log& fLog;
    std::string fName;
    int32 fPriority;
    std::set<std::string> fReplaces;
};

class state_sink : public vx_task_queue_state_sink
{
public:
    void SetBool(const char* key, bool value) override { fBools[key] = value; }
    void SetCount(const char* key, uint32 value) override { fCounts[key] = value; }
    std::map<std::string, bool> fBools;
    std::map<std::string, uint32> fCounts;
};

class TaskQueue : public ::testing::Test
{
protected:
    TaskQueue() : fQueue("TestQueue", "TestQueue::fMutex", 0x7FFFFFFF, 2) {}
    ~TaskQueue() override { Bounded([&] { fQueue.Terminate(); }); }

    probe_task* Add(std::string name, int32 priority = 0, std::set<std::string> replaces = {},
                    std::atomic<bool>* hold = nullptr, failure fail = failure::none)
    {
        std::unique_ptr<vx_base_task> task =
            std::make_unique<probe_task>(fLog, std::move(name), priority, std::move(replaces));
        auto* raw = static_cast<probe_task*>(task.get());
        raw->fHold = hold;
        raw->fFailure = fail;
        fQueue.AddTask(task);
        EXPECT_EQ(task, nullptr);
        return raw;
    }

    // Starts a task of the given priority that runs until released.
    void Block(std::atomic<bool>& release, int32 priority = 100)
    {
        Add("#", priority, {}, &release);
        ASSERT_TRUE(WaitUntil([&] { return fLog.Has("run:#"); }));
    }

    state_sink State()
    {
        state_sink sink;
        fQueue.DescribeState(sink);
        return sink;
    }

    uint32 Finished() { return State().fCounts["TestQueue_ForegroundQueueCount"]; }

    event_log fLog;
    // Holds a task that is still running when a test ends; it outlives the
    // queue, whose termination cancels that task.
    std::atomic<bool> fHeld{false};
    vx_task_queue fQueue;
};

TEST_F(TaskQueue, NewTasksGoBeforeLowerPrioritiesOrInPlaceOfWhatTheyReplace)
{
    struct queued
    {
        const char* name;
        int32 priority;
    };
    struct
    {
        std::vector<queued> before;
        queued added;
        std::set<std::string> replaces;
        const char* runOrder;
    } cases[] = {
        {{{"A", 1}, {"B", 0}}, {"C", 1}, {}, "ACB"},
        {{{"A", 1}, {"B", 0}}, {"C", 2}, {}, "CAB"},
        {{{"A", 0}, {"B", 0}}, {"C", 0}, {}, "ABC"},
        {{{"P", 5}, {"Q", 5}, {"R", 0}, {"S", 0}}, {"T", 3}, {"Q", "S"}, "PTR"},
        {{{"P", 0}, {"Q", 0}}, {"T", 9}, {"Q"}, "TP"},
    };
    for (const auto& c : cases)
    {
        event_log& log = fLog;
        ASSERT_TRUE(log.All().empty());
        std::atomic<bool> release{false};
        Block(release);
        for (const auto& q : c.before)
            Add(q.name, q.priority);
        Add(c.added.name, c.added.priority, c.replaces);
        release = true;
        Bounded([&] { fQueue.DeliverAll(nullptr); });
        std::string order = log.Of("run");
        order.erase(std::remove(order.begin(), order.end(), '#'), order.end());
        EXPECT_EQ(order, c.runOrder) << "adding " << c.added.name;
        for (const auto& replaced : c.replaces)
            EXPECT_FALSE(log.Has("deliver:" + replaced));
        EXPECT_FALSE(log.Has("interrupt:#"));
        fQueue.CancelAll(true);
        fLog.Clear();
    }
}

TEST_F(TaskQueue, OnlyAHigherPriorityInterruptsTheRunningTask)
{
    vx_test::report_capture capture;
    std::atomic<bool> never{false};
    Block(never, 0);
    Add("E", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fLog.Has("interrupt:#"));
    EXPECT_FALSE(fLog.Has("delete:#"));

    Add("H", 1);
    Bounded([&] { fQueue.DeliverAll(nullptr); });
    EXPECT_TRUE(fLog.Has("interrupt:#"));
    EXPECT_TRUE(fLog.Has("delete:#"));
    EXPECT_EQ(fLog.Of("deliver"), "HE");
    EXPECT_TRUE(capture.Take().empty()) << "a cancel is not an error";
}

TEST_F(TaskQueue, FailedTasksAreLoggedDroppedAndTheQueueGoesOn)
{
    vx_test::report_capture capture;
    Add("Bad", 0, {}, nullptr, failure::bad_format);
    Add("Std", 0, {}, nullptr, failure::standard);
    Add("Cancel", 0, {}, nullptr, failure::cancel);
    Add("Good");
    Bounded([&] { fQueue.DeliverAll(nullptr); });
    EXPECT_EQ(fLog.Of("run"), "BadStdCancelGood");
    EXPECT_EQ(fLog.Of("deliver"), "Good");
    EXPECT_TRUE(fLog.Has("delete:Bad") && fLog.Has("delete:Std") && fLog.Has("delete:Cancel"));
    auto reports = capture.Take();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].message, "dng_exception (100006) in Bad");
    EXPECT_EQ(reports[1].message, "Exception in Std");
    EXPECT_EQ(reports[0].function, "Task");
    EXPECT_EQ(reports[0].file, "vx_task_queue");
    EXPECT_EQ(reports[0].severity, (uint32)kVXRuntimeError);
}

TEST_F(TaskQueue, DeliverFinishedSkipsResultsThatALaterOneSupersedes)
{
    Add("P1");
    ASSERT_TRUE(WaitUntil([&] { return Finished() == 1; }));
    Add("P2", 0, {"P1"});
    ASSERT_TRUE(WaitUntil([&] { return Finished() == 2; }));
    Add("X");
    ASSERT_TRUE(WaitUntil([&] { return Finished() == 3; }));
    fQueue.DeliverFinished();
    // The budget may end the pass early, but never after a skipped result.
    fQueue.DeliverFinished();
    EXPECT_EQ(fLog.Of("deliver"), "P2X");
    EXPECT_TRUE(fLog.Has("delete:P1"));
    EXPECT_EQ(Finished(), 0u);
}

TEST_F(TaskQueue, IdleQueuesReturnAtOnceAndStartNoThread)
{
    Bounded([&] {
        fQueue.DeliverAll(nullptr);
        fQueue.DeliverFinished();
        fQueue.CancelAll(true);
    });
    EXPECT_FALSE(fQueue.Started());
    Bounded([&] { fQueue.Terminate(); });
    EXPECT_FALSE(fQueue.Started());
}

TEST_F(TaskQueue, SynchronousModeDeliversBeforeAddTaskReturns)
{
    fQueue.SetAsynchronous(false);
    std::thread::id adder;
    bool deliveredBeforeReturn = false;
    Bounded([&] {
        adder = std::this_thread::get_id();
        Add("Sync");
        deliveredBeforeReturn = fLog.Has("deliver:Sync");
    });
    EXPECT_TRUE(deliveredBeforeReturn);
    EXPECT_EQ(fLog.DeliveredOn("Sync"), adder);
    EXPECT_TRUE(fLog.Has("delete:Sync"));
}

TEST_F(TaskQueue, SwitchingToSynchronousDeliversWhatIsPending)
{
    Add("A");
    Add("B");
    Bounded([&] { fQueue.SetAsynchronous(false); });
    EXPECT_EQ(fLog.Of("deliver"), "AB");
}

TEST_F(TaskQueue, DescribesRunningFinishedAndQueuedWork)
{
    Add("F1");
    Add("F2");
    ASSERT_TRUE(WaitUntil([&] { return Finished() == 2; }));
    Block(fHeld);
    state_sink sink = State();
    EXPECT_TRUE(sink.fBools["TestQueue_RunningBackgroundTask"]);
    EXPECT_EQ(sink.fCounts["TestQueue_ForegroundQueueCount"], 2u);
    EXPECT_EQ(sink.fCounts["TestQueue_BackgroundQueueCount"], 0u);
    Add("Q", 0);
    EXPECT_EQ(State().fCounts["TestQueue_BackgroundQueueCount"], 1u);
}

TEST_F(TaskQueue, CancelAllDropsEverythingAndWaitsForTheRunningTask)
{
    Add("Done");
    ASSERT_TRUE(WaitUntil([&] { return Finished() == 1; }));
    std::atomic<bool> never{false};
    Block(never);
    Add("Queued");
    Bounded([&] { fQueue.CancelAll(true); });
    EXPECT_TRUE(fLog.Has("delete:#")) << "returned before the running task ended";
    EXPECT_TRUE(fLog.Has("delete:Done"));
    EXPECT_TRUE(fLog.Has("delete:Queued"));
    EXPECT_FALSE(fLog.Has("run:Queued"));
    EXPECT_EQ(fLog.Of("deliver"), "");
    state_sink sink = State();
    EXPECT_FALSE(sink.fBools["TestQueue_RunningBackgroundTask"]);
}

TEST_F(TaskQueue, PruneDropsSupersededResultsAndCancelsASupersededRunningTask)
{
    Add("Old");
    ASSERT_TRUE(WaitUntil([&] { return Finished() == 1; }));
    std::atomic<bool> never{false};
    Block(never, 100);
    // Equal priority: queued behind the running task without interrupting.
    Add("New", 100, {"Old", "#"});
    EXPECT_FALSE(fLog.Has("delete:Old"));
    fQueue.PruneSuperseded();
    EXPECT_TRUE(fLog.Has("delete:Old"));
    Bounded([&] { fQueue.DeliverAll(nullptr); });
    EXPECT_TRUE(fLog.Has("delete:#"));
    EXPECT_FALSE(fLog.Has("interrupt:#"));
    EXPECT_EQ(fLog.Of("deliver"), "New");
}

TEST(TaskQueueSniffer, ThrowsOnlyOnceCancelIsSet)
{
    std::atomic<bool> cancel{false};
    vx_task_queue_sniffer sniffer(3, &cancel);
    EXPECT_EQ(sniffer.Priority(), 3u);
    EXPECT_TRUE(sniffer.ThreadSafe());
    EXPECT_NO_THROW(sniffer.Sniff());
    cancel = true;
    // Polls are rate-limited to one per 0.1 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    try
    {
        sniffer.Sniff();
        FAIL() << "no cancel";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_user_canceled);
    }
    // A cancelled poll does not count, so the next sniff polls again.
    EXPECT_THROW(sniffer.Sniff(), dng_exception);
}

TEST(OpenGLTaskQueue, SetContextCancelsQueuedWorkAndSwapsTheHandle)
{
    event_log log;
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    vx_opengl_task_queue queue("GLQueue", "GLQueue::fMutex", 0x2000003D, 2, first);
    std::atomic<bool> never{false};
    std::unique_ptr<vx_base_task> blocker = std::make_unique<probe_task>(log, "#", 0);
    static_cast<probe_task*>(blocker.get())->fHold = &never;
    queue.QueueTask(blocker);
    ASSERT_TRUE(WaitUntil([&] { return log.Has("run:#"); }));
    std::unique_ptr<vx_base_task> queued = std::make_unique<probe_task>(log, "Q", 0);
    queue.QueueTask(queued);
    Bounded([&] { queue.SetContext(second); });
    EXPECT_EQ(queue.Context(), second);
    EXPECT_TRUE(log.Has("delete:#"));
    EXPECT_TRUE(log.Has("delete:Q"));
    EXPECT_FALSE(log.Has("run:Q"));
    Bounded([&] { queue.Terminate(); });
}

} // namespace
