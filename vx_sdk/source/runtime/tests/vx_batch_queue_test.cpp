#include "vx_sdk/source/runtime/vx_batch_queue.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/tests/runtime_test_support.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"

namespace {

using vx_test::Bounded;
using vx_test::WaitUntil;

// Plug-in side of the tasks: keys show their English default, error texts
// name the code, numbered names put "-<index>" before the extension.
class test_traits : public vx_BatchTaskTraits
{
public:
    dng_memory_allocator* Allocator() override { return nullptr; }
    vx_batch_queue* BatchQueue() override { return fQueue; }
    dng_string LocalizeStatus(const char* text) override
    {
        std::string s = text;
        if (s.rfind("$$$/", 0) == 0 && s.find('=') != std::string::npos)
            s = s.substr(s.find('=') + 1);
        dng_string out;
        out.Set(s.c_str());
        return out;
    }
    dng_string ErrorMessage(int32 code) override
    {
        dng_string out;
        out.Set(("Error " + std::to_string(code)).c_str());
        return out;
    }
    dng_string NumberedFileName(const dng_string& fileName, uint32 index) override
    {
        std::string name = fileName.Get();
        size_t dot = name.rfind('.');
        std::string numbered = name.substr(0, dot) + "-" + std::to_string(index) +
                               (dot == std::string::npos ? "" : name.substr(dot));
        dng_string out;
        out.Set(numbered.c_str());
        return out;
    }
    void TaskFinished(vx_BatchTask* task, int32 code) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fFinished.emplace_back(task, code);
    }

    std::vector<std::pair<vx_BatchTask*, int32>> Finished()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fFinished;
    }

    vx_batch_queue* fQueue = nullptr;

private:
    std::mutex fMutex;
    std::vector<std::pair<vx_BatchTask*, int32>> fFinished;
};

// A task whose work is a function; it records each call with its phase.
class test_task : public vx_BatchTask
{
public:
    using work = std::function<void(test_task&)>;

    test_task(vx_BatchTaskTraits& traits, work body, bool exclusive = false, bool gpu = false)
        : vx_BatchTask(traits), fBody(std::move(body)), fExclusive(exclusive), fGPU(gpu)
    {
    }
    test_task(const vx_directory& folder, const char* outputName, vx_BatchTaskTraits& traits,
              work body = nullptr)
        : vx_BatchTask(&folder, Name("source.raw"), &folder, Name(outputName), traits),
          fBody(std::move(body))
    {
    }

    void Run() override
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fPhases.push_back(Phase());
        }
        fStarted = true;
        if (fBody)
            fBody(*this);
    }
    bool IsExclusive() const override { return fExclusive; }
    bool UsesGPU() const override { return fGPU; }

    std::vector<int32> Phases()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fPhases;
    }

    static dng_string Name(const char* s)
    {
        dng_string out;
        out.Set(s);
        return out;
    }

    std::atomic<bool> fStarted{false};
    std::atomic<bool> fRelease{false};

private:
    work fBody;
    bool fExclusive = false;
    bool fGPU = false;
    std::mutex fMutex;
    std::vector<int32> fPhases;
};

// Work that blocks until released or cancelled (with a bound, so a broken
// queue fails the test instead of hanging it).
void BlockUntilReleased(test_task& task)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!task.fRelease.load())
    {
        task.CheckCancelled();
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error("never released");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    task.SetStatus(kBatchStatusFinishedKey, kBatchStatusFinished, 0);
}

void Succeed(test_task& task) { task.SetStatus(kBatchStatusFinishedKey, kBatchStatusFinished, 0); }

void Fail(test_task& task)
{
    task.SetError("Disk full", 200008);
    Throw_dng_error(200008);
}

vx_batch_queue_setup QueueSetup(bool dispatch, uint32 logical, bool hasGPU = false, int64 gib = 0)
{
    vx_batch_queue_setup s;
    s.fUseDispatch = dispatch;
    s.fLogicalProcessors = logical;
    s.fHasGPU = hasGPU;
    s.fGPUMemoryBytes = gib << 30;
    return s;
}

std::string Text(const dng_string& s) { return s.Get(); }

bool AllDone(const std::vector<std::shared_ptr<test_task>>& tasks)
{
    return std::all_of(tasks.begin(), tasks.end(),
                       [](const auto& t) { return t->State() == vx_RawBackgroundTask::kStateDone; });
}

// A private folder on disk for the output-name tests.
class temp_folder
{
public:
    temp_folder()
    {
        char pattern[] = "/tmp/vx_batch_test_XXXXXX";
        fPath = mkdtemp(pattern);
        fFolder = std::make_unique<vx_base_directory>(test_task::Name(fPath.c_str()));
    }
    ~temp_folder() { std::filesystem::remove_all(fPath); }
    void Touch(const char* name) { std::fclose(std::fopen((fPath + "/" + name).c_str(), "w")); }
    const vx_directory& Folder() const { return *fFolder; }

private:
    std::string fPath;
    std::unique_ptr<vx_directory> fFolder;
};

// ---------------------------------------------------------------------------
// Limits chosen at construction

struct limits_case
{
    const char* label;
    bool dispatch;
    uint32 logical;
    uint32 maxConcurrency;
    bool hasGPU;
    int64 gib;
    std::vector<std::string> serialNames;
    uint32 cpu, runLimit;
    int32 renderSlots;
};

TEST(BatchQueue, LimitsFollowProcessorsConcurrencyAndGPUMemory)
{
    const limits_case cases[] = {
        {"serial auto, 8 cpus", false, 8, 0, false, 0, {"Q-0", "Q-1", "Q-2"}, 0, 0, 0},
        {"serial, one queue keeps the name", false, 8, 1, false, 0, {"Q"}, 0, 0, 0},
        {"serial auto, 2 cpus", false, 2, 0, false, 0, {"Q"}, 0, 0, 0},
        {"serial auto, 16 cpus", false, 16, 0, false, 0, {"Q-0", "Q-1", "Q-2", "Q-3"}, 0, 0, 0},
        {"dispatch auto, 16 GiB", true, 8, 0, true, 16, {}, 3, 5, 4},
        {"dispatch, 2 GiB gives one slot", true, 8, 0, true, 2, {}, 3, 3, 1},
        {"dispatch, 40 GiB is capped", true, 8, 0, true, 40, {}, 3, 6, 6},
        {"dispatch, no GPU", true, 8, 0, false, 0, {}, 3, 3, 1},
        {"dispatch, concurrency above cpus", true, 2, 4, true, 8, {}, 2, 2, 2},
        {"dispatch auto, 4 cpus", true, 4, 0, true, 12, {}, 2, 3, 3},
    };
    for (const limits_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        vx_batch_queue queue("Q", 1, c.maxConcurrency, QueueSetup(c.dispatch, c.logical, c.hasGPU, c.gib));
        EXPECT_EQ(queue.UsesDispatch(), c.dispatch);
        ASSERT_EQ(queue.SerialQueueCount(), c.serialNames.size());
        for (uint32 i = 0; i < c.serialNames.size(); ++i)
            EXPECT_EQ(queue.SerialQueueName(i), c.serialNames[i]);
        EXPECT_EQ(queue.CPULimit(), c.cpu);
        EXPECT_EQ(queue.RunLimit(), c.runLimit);
        EXPECT_EQ(queue.PrerenderSlotCount(), (int32)c.runLimit);
        EXPECT_EQ(queue.RenderSlotCount(), c.renderSlots);
    }
}

TEST(BatchQueue, RenderSlotsAreOnePerFourGiB)
{
    const struct
    {
        bool hasGPU;
        int64 bytes;
        int32 slots;
    } cases[] = {
        {false, int64(64) << 30, 1}, {true, 0, 1},  {true, -5, 1},
        {true, (int64(4) << 30) - 1, 1}, {true, int64(8) << 30, 2}, {true, (int64(12) << 30) - 1, 2},
        {true, int64(24) << 30, 6},  {true, int64(1) << 40, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatchGPURenderSlots(c.hasGPU, c.bytes), c.slots) << c.bytes;
}

TEST(BatchQueue, CurrentSetupUsesTheRegisteredGPUQuery)
{
    vx_batch_gpu_memory_query previous = SetBatchGPUMemoryQuery([](int64& bytes) {
        bytes = int64(16) << 30;
        return true;
    });
    vx_batch_queue_setup setup = CurrentBatchQueueSetup();
    EXPECT_TRUE(setup.fHasGPU);
    EXPECT_EQ(setup.fGPUMemoryBytes, int64(16) << 30);
    EXPECT_EQ(setup.fLogicalProcessors, MPProcessorCount(true));
    EXPECT_EQ(setup.fUseDispatch, gUseDispatchThreading);
    SetBatchGPUMemoryQuery(nullptr);
    EXPECT_FALSE(CurrentBatchQueueSetup().fHasGPU);
    SetBatchGPUMemoryQuery(previous);
}

// ---------------------------------------------------------------------------
// Dispatch mode scheduling

TEST(BatchQueue, KeysAreServedInTurnWithinTheRunLimit)
{
    test_traits traits;
    vx_batch_queue queue("Q", 1, 2, QueueSetup(true, 8));
    traits.fQueue = &queue;
    ASSERT_EQ(queue.RunLimit(), 2u);

    std::vector<std::shared_ptr<test_task>> a, b;
    for (int i = 0; i < 3; ++i)
        a.push_back(std::make_shared<test_task>(traits, BlockUntilReleased));
    for (int i = 0; i < 2; ++i)
        b.push_back(std::make_shared<test_task>(traits, BlockUntilReleased));
    for (auto& t : a)
        queue.AddTask(0, t);
    for (auto& t : b)
        queue.AddTask(1, t);

    ASSERT_TRUE(WaitUntil([&] { return a[0]->fStarted && a[1]->fStarted; }));
    auto started = [](const std::shared_ptr<test_task>& t) { return t->fStarted.load(); };
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(started(a[2]) || started(b[0]) || started(b[1]));

    a[0]->fRelease = true;
    ASSERT_TRUE(WaitUntil([&] { return started(b[0]); }));
    EXPECT_FALSE(started(a[2]));
    a[1]->fRelease = true;
    ASSERT_TRUE(WaitUntil([&] { return started(a[2]); }));
    EXPECT_FALSE(started(b[1]));
    b[0]->fRelease = true;
    ASSERT_TRUE(WaitUntil([&] { return started(b[1]); }));

    a[2]->fRelease = true;
    b[1]->fRelease = true;
    std::vector<std::shared_ptr<test_task>> all = {a[0], a[1], a[2], b[0], b[1]};
    ASSERT_TRUE(WaitUntil([&] { return AllDone(all); }));
    for (auto& t : all)
        EXPECT_TRUE(t->Succeeded());
    ASSERT_TRUE(WaitUntil([&] { return traits.Finished().size() == 5; }));
}

TEST(BatchQueue, ExclusiveTasksRunOneAtATimeBesideOtherWork)
{
    test_traits traits;
    vx_batch_queue queue("Q", 2, 3, QueueSetup(true, 8));
    traits.fQueue = &queue;
    auto e1 = std::make_shared<test_task>(traits, BlockUntilReleased, true);
    auto e2 = std::make_shared<test_task>(traits, BlockUntilReleased, true);
    auto n = std::make_shared<test_task>(traits, BlockUntilReleased, false);
    queue.AddTask(0, e1);
    queue.AddTask(0, e2);
    queue.AddTask(0, n);

    ASSERT_TRUE(WaitUntil([&] { return e1->fStarted && n->fStarted; }));
    // Started tasks take the queue's priority (they are built at 1).
    EXPECT_EQ(e1->Sniffer().Priority(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(e2->fStarted);
    EXPECT_EQ(e2->State(), vx_RawBackgroundTask::kStateQueued);

    e1->fRelease = true;
    ASSERT_TRUE(WaitUntil([&] { return e2->fStarted.load(); }));
    e2->fRelease = true;
    n->fRelease = true;
    ASSERT_TRUE(WaitUntil([&] { return AllDone({e1, e2, n}); }));
}

// What the work throws becomes the task's error code in either mode; a
// cancel additionally marks it aborted, and the traits hear of every CPU
// task's end.
TEST(BatchQueue, FailuresBecomeErrorCodes)
{
    const struct
    {
        const char* label;
        test_task::work body;
        int32 code;
        int32 statusType;
    } cases[] = {
        {"success", Succeed, 0, kBatchStatusFinished},
        {"engine error", Fail, 200008, kBatchStatusFailed},
        {"foreign exception", [](test_task&) { throw std::runtime_error("x"); }, 100000,
         kBatchStatusWaiting},
        {"cancelled", [](test_task&) { ThrowUserCanceled(); }, 100003, kBatchStatusAborted},
    };
    for (bool dispatch : {true, false})
    {
        test_traits traits;
        vx_batch_queue queue("Q", 1, 2, QueueSetup(dispatch, 8));
        traits.fQueue = &queue;
        std::vector<std::shared_ptr<test_task>> tasks;
        for (const auto& c : cases)
        {
            tasks.push_back(std::make_shared<test_task>(traits, c.body));
            queue.AddTask(7, tasks.back());
        }
        ASSERT_TRUE(WaitUntil([&] { return AllDone(tasks); }));
        for (size_t i = 0; i < tasks.size(); ++i)
        {
            SCOPED_TRACE(std::string(cases[i].label) + (dispatch ? " dispatch" : " serial"));
            vx_batch_task_status status;
            tasks[i]->GetStatus(status);
            EXPECT_EQ(tasks[i]->Error(), cases[i].code);
            // A serial queue only records the code; the task's own code
            // reports a cancel it sees.
            if (dispatch || cases[i].code != 100003)
            {
                EXPECT_EQ(status.fStatusType, cases[i].statusType);
            }
        }
        if (dispatch)
        {
            ASSERT_TRUE(WaitUntil([&] { return traits.Finished().size() == tasks.size(); }));
            for (auto [task, code] : traits.Finished())
                EXPECT_EQ(code, task->Error());
        }
    }
}

// ---------------------------------------------------------------------------
// GPU pipeline

TEST(BatchQueue, GPUTasksPrepareThenRenderWithinTheSlotLimits)
{
    test_traits traits;
    // C 2, no GPU device: one render slot, two preparation slots.
    vx_batch_queue queue("Q", 1, 2, QueueSetup(true, 8));
    traits.fQueue = &queue;
    ASSERT_EQ(queue.RenderSlotCount(), 1);
    ASSERT_EQ(queue.RunLimit(), 2u);

    std::atomic<int> rendering{0}, maxRendering{0}, active{0}, maxActive{0};
    auto body = [&](test_task& t) {
        if (t.Phase() == 0)
        {
            int now = ++active;
            int seen = maxActive;
            while (now > seen && !maxActive.compare_exchange_weak(seen, now))
            {
            }
            if (t.PrerenderSlot() < 0 || t.RenderSlot() != -1)
                throw std::runtime_error("bad slots in preparation");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        int now = ++rendering;
        int seen = maxRendering;
        while (now > seen && !maxRendering.compare_exchange_weak(seen, now))
        {
        }
        if (t.PrerenderSlot() < 0 || t.RenderSlot() < 0)
            throw std::runtime_error("bad slots in rendering");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        --rendering;
        --active;
        Succeed(t);
    };
    std::vector<std::shared_ptr<test_task>> tasks;
    for (int i = 0; i < 6; ++i)
    {
        tasks.push_back(std::make_shared<test_task>(traits, body, false, true));
        queue.AddTask(0, tasks.back());
    }
    // A GPU task whose preparation fails never renders but still frees its
    // slots for the rest.
    auto failing = std::make_shared<test_task>(traits, [](test_task&) { Throw_dng_error(200020); },
                                               false, true);
    queue.AddTask(0, failing);

    tasks.push_back(failing);
    ASSERT_TRUE(WaitUntil([&] { return AllDone(tasks); }));
    tasks.pop_back();
    EXPECT_EQ(maxRendering.load(), 1);
    EXPECT_LE(maxActive.load(), 2);
    for (auto& t : tasks)
    {
        EXPECT_EQ(t->Phases(), (std::vector<int32>{0, 1}));
        EXPECT_EQ(t->Error(), 0);
        EXPECT_TRUE(t->Succeeded());
        EXPECT_EQ(t->PrerenderSlot(), -1);
        EXPECT_EQ(t->RenderSlot(), -1);
    }
    EXPECT_EQ(failing->Phases(), (std::vector<int32>{0}));
    EXPECT_EQ(failing->Error(), 200020);
    EXPECT_EQ(failing->PrerenderSlot(), -1);
    EXPECT_EQ(failing->RenderSlot(), -1);
    // GPU tasks are not reported through the traits.
    EXPECT_TRUE(traits.Finished().empty());
}

// ---------------------------------------------------------------------------
// Cancelling

TEST(BatchQueue, CancelAllInDispatchModeWaitsAndMarksEverythingAborted)
{
    test_traits traits;
    vx_batch_queue queue("Q", 1, 2, QueueSetup(true, 8));
    traits.fQueue = &queue;
    std::vector<std::shared_ptr<test_task>> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(std::make_shared<test_task>(traits, BlockUntilReleased));
    tasks.push_back(std::make_shared<test_task>(traits, BlockUntilReleased, false, true));
    tasks.push_back(std::make_shared<test_task>(traits, BlockUntilReleased, true));
    auto done = std::make_shared<test_task>(traits, Succeed);
    queue.AddTask(0, done);
    ASSERT_TRUE(WaitUntil([&] { return done->State() == vx_RawBackgroundTask::kStateDone; }));
    for (auto& t : tasks)
        queue.AddTask(1, t);
    ASSERT_TRUE(WaitUntil([&] { return tasks[0]->fStarted && tasks[1]->fStarted; }));

    Bounded([&] { queue.CancelAll(); });
    for (auto& t : tasks)
    {
        // Nothing runs any more once CancelAll has returned.
        EXPECT_EQ(t->State(), vx_RawBackgroundTask::kStateDone);
        vx_batch_task_status status;
        t->GetStatus(status);
        EXPECT_EQ(status.fStatusType, kBatchStatusAborted);
        EXPECT_EQ(status.fStatusCode, 100003);
        EXPECT_EQ(Text(status.fStatusText), "Aborted");
        EXPECT_TRUE(t->WasAborted());
    }
    EXPECT_TRUE(done->Succeeded());
}

TEST(BatchQueue, CancelAllInSerialModeSetsTheStatusOfQueuedTasks)
{
    test_traits traits;
    std::vector<std::shared_ptr<test_task>> tasks;
    {
        vx_batch_queue queue("Q", 1, 1, QueueSetup(false, 8));
        traits.fQueue = &queue;
        for (int i = 0; i < 3; ++i)
        {
            tasks.push_back(std::make_shared<test_task>(traits, BlockUntilReleased));
            queue.AddTask(0, tasks.back());
        }
        ASSERT_TRUE(WaitUntil([&] { return tasks[0]->fStarted.load(); }));
        queue.CancelAll();
        for (auto& t : tasks)
        {
            vx_batch_task_status status;
            t->GetStatus(status);
            EXPECT_EQ(status.fStatusType, kBatchStatusAborted);
            EXPECT_EQ(Text(status.fStatusText), "Aborted");
        }
        ASSERT_TRUE(WaitUntil([&] { return AllDone(tasks); }));
        traits.fQueue = nullptr;
    }
    for (auto& t : tasks)
    {
        EXPECT_EQ(t->Error(), 100003);
        EXPECT_TRUE(t->WasAborted());
    }
    EXPECT_FALSE(tasks[1]->fStarted);
    EXPECT_FALSE(tasks[2]->fStarted);
}

// ---------------------------------------------------------------------------
// Queries and clean-up

class BatchQueueCleanUp : public ::testing::Test
{
protected:
    void SetUp() override { traits.fQueue = &queue; }

    std::shared_ptr<test_task> AddFinished(uint32 key, test_task::work body)
    {
        auto t = std::make_shared<test_task>(traits, body);
        queue.AddTask(key, t);
        EXPECT_TRUE(WaitUntil([&] { return t->State() == vx_RawBackgroundTask::kStateDone; }));
        return t;
    }

    test_traits traits;
    vx_batch_queue queue{"Q", 1, 2, QueueSetup(true, 8)};
};

TEST_F(BatchQueueCleanUp, CountsAndLookups)
{
    auto ok = AddFinished(0, Succeed);
    auto bad = AddFinished(0, Fail);
    auto waiting = std::make_shared<test_task>(traits, BlockUntilReleased);
    queue.AddTask(0, waiting);

    queue.AddTask(0, nullptr);
    EXPECT_EQ(queue.TaskCount(0), 3u);
    EXPECT_EQ(queue.TaskCount(9), 0u);
    EXPECT_EQ(queue.TaskAt(0, 0), ok.get());
    EXPECT_EQ(queue.TaskAt(0, 2), waiting.get());
    EXPECT_EQ(queue.TaskAt(0, 3), nullptr);
    EXPECT_EQ(queue.TaskAt(9, 0), nullptr);
    queue.UpdateFinishedCount(0);
    EXPECT_EQ(queue.RemainingCount(0), 1);
    EXPECT_EQ(queue.PendingCount(), 2u);  // the failed and the waiting task
    EXPECT_EQ(queue.TaskCount(0), 2u);

    waiting->fRelease = true;
    ASSERT_TRUE(WaitUntil([&] { return waiting->State() == vx_RawBackgroundTask::kStateDone; }));
    queue.UpdateFinishedCount(0);
    EXPECT_EQ(queue.RemainingCount(0), 0);
}

TEST_F(BatchQueueCleanUp, RemoveCompletedKeepsFailuresAndRemoveFinishedDoesNot)
{
    auto ok = AddFinished(3, Succeed);
    auto bad = AddFinished(3, Fail);
    auto aborted = AddFinished(3, [](test_task&) { ThrowUserCanceled(); });
    queue.RemoveCompleted(3);
    ASSERT_EQ(queue.TaskCount(3), 1u);
    EXPECT_EQ(queue.TaskAt(3, 0), bad.get());
    queue.RemoveFinished(3);
    EXPECT_EQ(queue.TaskCount(3), 0u);

    // The key left the queue: a new task of another key is served at once.
    auto next = AddFinished(4, Succeed);
    EXPECT_TRUE(next->Succeeded());
}

TEST_F(BatchQueueCleanUp, CheckErrorsVisitsEveryKeyAfterOneIsRemoved)
{
    AddFinished(0, Succeed);
    AddFinished(0, Succeed);
    auto bad = AddFinished(1, Fail);
    EXPECT_TRUE(queue.RemoveCompletedAndCheckErrors());
    EXPECT_EQ(queue.TaskCount(0), 0u);
    EXPECT_EQ(queue.TaskCount(1), 1u);
    queue.RemoveFinished(1);
    EXPECT_FALSE(queue.RemoveCompletedAndCheckErrors());
}

// ---------------------------------------------------------------------------
// Tasks: output names and status

TEST(BatchTask, OutputNamesAvoidFilesAndUnfinishedTasks)
{
    temp_folder dir;
    dir.Touch("taken.tif");
    dir.Touch("taken-0.tif");
    test_traits traits;
    vx_batch_queue queue("Q", 1, 1, QueueSetup(true, 8));
    traits.fQueue = &queue;

    const struct
    {
        const char* given;
        const char* expected;
    } fileCases[] = {{"free.tif", "free.tif"}, {"taken.tif", "taken-1.tif"}, {"TAKEN-0.tif", "TAKEN-0.tif"}};
    for (const auto& c : fileCases)
        EXPECT_EQ(Text(test_task(dir.Folder(), c.given, traits).OutputName()), c.expected) << c.given;
    struct no_folder_task : vx_BatchTask
    {
        explicit no_folder_task(vx_BatchTaskTraits& t)
            : vx_BatchTask(nullptr, test_task::Name("a.raw"), nullptr, test_task::Name("a.tif"), t)
        {
        }
        void Run() override {}
    };
    EXPECT_THROW({ no_folder_task task(traits); }, dng_exception);

    // Six tasks of one name held unfinished by the first.
    std::vector<std::shared_ptr<test_task>> tasks;
    std::set<std::string> names;
    for (int i = 0; i < 6; ++i)
    {
        tasks.push_back(std::make_shared<test_task>(dir.Folder(), "out.tif", traits, BlockUntilReleased));
        queue.AddTask(0, tasks.back());
        names.insert(Text(tasks.back()->OutputName()));
    }
    EXPECT_EQ(names, (std::set<std::string>{"out.tif", "out-0.tif", "out-1.tif", "out-2.tif",
                                            "out-3.tif", "out-4.tif"}));
    vx_batch_task_status status;
    tasks[2]->GetStatus(status);
    EXPECT_EQ(Text(status.fOutputName), "out-1.tif");
    EXPECT_EQ(Text(status.fSourceName), "source.raw");

    // Letter case does not matter among queued tasks; another folder does.
    EXPECT_EQ(Text(test_task(dir.Folder(), "OUT.TIF", traits).OutputName()), "OUT-5.TIF");
    temp_folder other;
    EXPECT_EQ(Text(test_task(other.Folder(), "out.tif", traits).OutputName()), "out.tif");

    // Once the queued tasks have finished, only the folder decides.
    for (auto& t : tasks)
        t->fRelease = true;
    ASSERT_TRUE(WaitUntil([&] { return AllDone(tasks); }));
    EXPECT_EQ(Text(test_task(dir.Folder(), "out.tif", traits).OutputName()), "out.tif");
}

TEST(BatchTask, StatusCodeFollowsTheType)
{
    const struct
    {
        int32 type;
        int32 code;
        int32 stored;
    } cases[] = {
        {kBatchStatusWaiting, 5, 0},      {kBatchStatusProcessing, 5, 0}, {kBatchStatusFinished, 5, 0},
        {kBatchStatusAborted, 0, 100003}, {kBatchStatusFailed, 200009, 200009},
    };
    test_traits traits;
    for (const auto& c : cases)
    {
        test_task task(traits, nullptr);
        task.SetStatus("$$$/Test/Key=Shown", c.type, c.code);
        vx_batch_task_status status;
        task.GetStatus(status);
        EXPECT_EQ(status.fStatusType, c.type);
        EXPECT_EQ(status.fStatusCode, c.stored) << c.type;
        EXPECT_EQ(Text(status.fStatusText), "Shown");
    }
}

TEST(BatchTask, ErrorsBecomeTexts)
{
    test_traits traits;
    test_task task(traits, nullptr);
    vx_batch_task_status status;

    task.SetError("$$$/Test/Disk=Disk full", 200008);
    task.GetStatus(status);
    EXPECT_EQ(Text(status.fStatusText), "Disk full");
    EXPECT_EQ(status.fStatusCode, 200008);

    // Without a message the generic error text stands, but the code stays.
    task.SetError("", 200009);
    task.GetStatus(status);
    EXPECT_EQ(Text(status.fStatusText), "Error 100000");
    EXPECT_EQ(status.fStatusType, kBatchStatusFailed);
    EXPECT_EQ(status.fStatusCode, 200009);
}

TEST(BatchTask, StatusChangeMarkAndFinishedPredicates)
{
    test_traits traits;
    test_task task(traits, nullptr);
    EXPECT_EQ(task.Sniffer().Priority(), 1u);
    EXPECT_TRUE(task.Sniffer().SupportsPriorityWait());
    EXPECT_EQ(task.OutputDirectory(), nullptr);
    vx_batch_task_status status;
    EXPECT_TRUE(task.StatusChanged());
    task.GetStatus(status);
    EXPECT_EQ(Text(status.fStatusText), "Waiting");
    EXPECT_EQ(status.fStatusType, kBatchStatusWaiting);
    EXPECT_FALSE(task.StatusChanged());

    task.SetStatus(kBatchStatusFinishedKey, kBatchStatusFinished, 0);
    EXPECT_TRUE(task.StatusChanged());
    // Status type 2 alone is not success: the task has not finished.
    EXPECT_FALSE(task.Succeeded());
    task.SetAborted();
    EXPECT_FALSE(task.WasAborted());
}

} // namespace
