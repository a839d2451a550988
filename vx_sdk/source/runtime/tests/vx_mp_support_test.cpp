#include "vx_sdk/source/runtime/vx_mp_support.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/tests/runtime_test_support.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_dispatch.h"
#include "vx_sdk/source/runtime/vx_resource_counts.h"

using vx_test::Bounded;
using vx_test::WaitUntil;

namespace {

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Threads

class probe_thread : public vx_thread
{
public:
    using vx_thread::vx_thread;
    ~probe_thread() override { Terminate(); }

    size_t fStackSize = 0;
    char fThreadName[64] = {};
    std::atomic<bool> fRan{false};

protected:
    void Run() override
    {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0)
        {
            pthread_attr_getstacksize(&attr, &fStackSize);
            pthread_attr_destroy(&attr);
        }
        pthread_getname_np(pthread_self(), fThreadName, sizeof(fThreadName));
        fRan = true;
    }
};

size_t DefaultStackSize()
{
    pthread_attr_t attr;
    size_t size = 0;
    pthread_getattr_default_np(&attr);
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

TEST(VXThread, StartRaisesSmallStacksToTheFloor)
{
    struct
    {
        uint32 requested;
        size_t expected;
    } cases[] = {{0, DefaultStackSize()}, {32768, 524288}, {524287, 524288}, {1048576, 1048576}};
    for (const auto& c : cases)
    {
        probe_thread thread("stack-probe");
        thread.Start(c.requested);
        thread.Terminate();
        EXPECT_TRUE(thread.fRan);
        // At least: sanitizers add room of their own to every stack.
        EXPECT_GE(thread.fStackSize, c.expected) << "requested " << c.requested;
        EXPECT_LT(thread.fStackSize, c.expected + 524288) << "requested " << c.requested;
    }
}

TEST(VXThread, NamesTheThreadWhenThePlatformAllowsIt)
{
    probe_thread unnamed(nullptr);
    EXPECT_STREQ(unnamed.Name(), "vx_sdk");
    unnamed.Start();
    unnamed.Terminate();
    EXPECT_STREQ(unnamed.fThreadName, "vx_sdk");

    // Linux allows 15 characters; a longer name is simply not applied.
    probe_thread longName("VXBatchDialogUIUpdateTaskQueue");
    longName.Start();
    longName.Terminate();
    EXPECT_TRUE(longName.fRan);
    EXPECT_STRNE(longName.fThreadName, "VXBatchDialogUIUpdateTaskQueue");
}

TEST(VXThread, TerminateIsIdempotentAndQuiet)
{
    vx_test::report_capture capture;
    {
        probe_thread neverStarted("idle");
        neverStarted.Terminate();
        EXPECT_FALSE(neverStarted.Started());

        probe_thread thread("twice");
        thread.Start();
        EXPECT_TRUE(thread.Started());
        thread.Terminate();
        EXPECT_FALSE(thread.Started());
        thread.Terminate();
    }
    EXPECT_TRUE(capture.Take().empty());
}

class self_joining_thread : public vx_thread
{
public:
    self_joining_thread() : vx_thread("self-join") {}
    std::atomic<bool> fDone{false};
    std::atomic<bool> fStartReturned{false};

protected:
    void Run() override
    {
        WaitUntil([&] { return fStartReturned.load(); });
        // Joining itself fails; the failure is reported, never thrown.
        Terminate();
        // Nobody can join this thread any more.
        pthread_detach(pthread_self());
        fDone = true;
    }
};

TEST(VXThread, AFailedJoinIsReportedAndEndsTheStartedState)
{
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer aborts on the detach that follows a self-join.
    GTEST_SKIP();
#endif
    vx_test::report_capture capture;
    self_joining_thread thread;
    thread.Start();
    thread.fStartReturned = true;
    ASSERT_TRUE(WaitUntil([&] { return thread.fDone.load(); }));
    auto reports = capture.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].severity, (uint32)kVXRuntimeError);
    EXPECT_EQ(reports[0].file, "vx_mp_support");
    EXPECT_EQ(reports[0].function, "Terminate");
    char expected[128];
    std::snprintf(expected, sizeof(expected), "%p: vx_thread \"self-join\" join: EDEADLK\n", (void*)&thread);
    EXPECT_EQ(reports[0].message, expected);
    EXPECT_FALSE(thread.Started());
}

TEST(VXThread, CountsItselfAsAResourceForItsLifetime)
{
    auto& counters = VXResourceCounters();
    const int32 count = counters.fCount[kVXResourceThreads];
    const int32 kib = counters.fKiB[kVXResourceThreads];
    {
        probe_thread a("a"), b("b");
        EXPECT_EQ(counters.fCount[kVXResourceThreads], count + 2);
        EXPECT_EQ(counters.fKiB[kVXResourceThreads], kib + 2 * 1056);
    }
    EXPECT_EQ(counters.fCount[kVXResourceThreads], count);
    EXPECT_EQ(counters.fKiB[kVXResourceThreads], kib);
}

TEST(VXResourceCounts, IgnoresZeroBytesAndUnknownKinds)
{
    vx_resource_counters counters;
    AddResourceCount(counters, 1, 0);
    AddResourceCount(counters, 5, 4096);
    EXPECT_EQ(counters.fCount[1], 0);
    AddResourceCount(counters, 1, 1000);
    EXPECT_EQ(counters.fCount[1], 1);
    EXPECT_EQ(counters.fKiB[1], 0);
    AddResourceCount(counters, 1, -1000);
    EXPECT_EQ(counters.fCount[1], 0);
    EXPECT_EQ(counters.fKiB[1], 0);
}

// ---------------------------------------------------------------------------
// Repeated-task threads

class counting_repeated_thread : public vx_repeated_task_thread
{
public:
    counting_repeated_thread(double interval) : vx_repeated_task_thread("repeat", interval) {}
    ~counting_repeated_thread() override { Stop(); }

    std::atomic<int> fRuns{0};
    std::mutex fTimesMutex;
    std::vector<double> fTimes;

protected:
    void DoTask() override
    {
        {
            std::lock_guard<std::mutex> lock(fTimesMutex);
            fTimes.push_back(Now());
        }
        ++fRuns;
    }
};

TEST(VXRepeatedTaskThread, RunsOnlyAfterATrigger)
{
    counting_repeated_thread thread(0.0);
    thread.Start(32768);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(thread.fRuns, 0);
    thread.Trigger();
    EXPECT_TRUE(WaitUntil([&] { return thread.fRuns == 1; }));
    Bounded([&] { thread.Stop(); });
    EXPECT_EQ(thread.fRuns, 1);
}

TEST(VXRepeatedTaskThread, TriggersDuringTheWaitCauseExactlyOneMorePassFromTheLatest)
{
    const double interval = 0.3;
    counting_repeated_thread thread(interval);
    thread.Start(32768);
    const double first = Now();
    thread.Trigger();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double second = Now();
    thread.Trigger();
    thread.Trigger();
    ASSERT_TRUE(WaitUntil([&] { return thread.fRuns == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * 300));
    EXPECT_EQ(thread.fRuns, 2);
    std::lock_guard<std::mutex> lock(thread.fTimesMutex);
    EXPECT_GE(thread.fTimes[0], first + interval);
    EXPECT_GE(thread.fTimes[1], second + interval);
}

TEST(VXRepeatedTaskThread, StopDuringTheIntervalSkipsTheJob)
{
    counting_repeated_thread thread(30.0);
    thread.Start(32768);
    thread.Trigger();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Slices of 0.25 s bound the stop; 5 s leaves room for a loaded machine.
    Bounded([&] { thread.Stop(); }, 5.0);
    EXPECT_EQ(thread.fRuns, 0);
    EXPECT_FALSE(thread.Started());
}

// ---------------------------------------------------------------------------
// Sleep, CPU and worker counts

TEST(SleepSeconds, ReturnsAtOnceForNothingAndSleepsRoundedDurations)
{
    for (double nothing : {-1.0, 0.0, -1e300})
    {
        double start = Now();
        SleepSeconds(nothing);
        EXPECT_LT(Now() - start, 0.5);
    }
    // Rounds to a full second of nanoseconds, which the platform call would
    // reject without sleeping.
    double start = Now();
    SleepSeconds(0.9999999999);
    EXPECT_GE(Now() - start, 0.99);
}

TEST(SleepSeconds, ThrowsWhenTheDurationDoesNotFit)
{
    try
    {
        SleepSeconds(5e9);
        FAIL() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_NE(std::string(e.what()).find("Overflow in Floor_uint32"), std::string::npos);
    }
}

struct worker_bounds_guard
{
    uint32 fMin = gMinWorkerThreads, fMax = gMaxWorkerThreads;
    vx_config* fConfig = gVXConfig;
    ~worker_bounds_guard()
    {
        gMinWorkerThreads = fMin;
        gMaxWorkerThreads = fMax;
        gVXConfig = fConfig;
    }
};

TEST(WorkerThreads, FactorIsRoundedUpAndBounded)
{
    worker_bounds_guard guard;
    struct
    {
        uint32 logical;
        float factor;
        uint32 maxWorkers;
        uint32 expected;
    } cases[] = {
        {8, 1.0f, 128, 8},  {8, 1.5f, 128, 12}, {8, 0.1f, 128, 1}, {8, 0.0f, 128, 1},  {8, 40.0f, 128, 128},
        {8, -3.0f, 128, 1}, {8, 1.0f, 1, 1},    {8, 40.0f, 1, 1},  {0, 1.0f, 128, 1},  {8, 40.0f, 500, 128},
        {3, 1.01f, 128, 4},
    };
    for (const auto& c : cases)
    {
        gMaxWorkerThreads = c.maxWorkers;
        EXPECT_EQ(WorkerThreadsFor(c.logical, c.factor), c.expected)
            << c.logical << " x " << c.factor << " max " << c.maxWorkers;
    }
}

TEST(WorkerThreads, OverflowingFactorThrows)
{
    EXPECT_THROW(WorkerThreadsFor(8, 1e9f), dng_exception);
}

TEST(WorkerThreads, ReadsTheFactorFromTheRunningConfiguration)
{
    worker_bounds_guard guard;
    const uint32 logical = MPProcessorCount(true);
    gVXConfig = nullptr;
    EXPECT_EQ(GetMaxWorkerThreads(), std::min<uint32>(logical, 128));
    vx_config config;
    config.fWorkerThreadFactor = 0.5f;
    gVXConfig = &config;
    EXPECT_EQ(GetMaxWorkerThreads(), WorkerThreadsFor(logical, 0.5f));
}

TEST(MPProcessorCount, LogicalIsTheConfiguredCountAndBoundsThePhysical)
{
    const uint32 logical = MPProcessorCount(true);
    const uint32 physical = MPProcessorCount(false);
    EXPECT_EQ(logical, (uint32)std::max(1L, sysconf(_SC_NPROCESSORS_CONF)));
    EXPECT_GE(physical, 1u);
    EXPECT_LE(physical, logical);
}

// ---------------------------------------------------------------------------
// Scoped standard locks

TEST(StdMutexLocks, UnlockScopeReleasesAndRelocks)
{
    std::mutex mutex;
    auto otherThreadCanLock = [&] {
        bool locked = false;
        std::thread([&] {
            if (mutex.try_lock())
            {
                locked = true;
                mutex.unlock();
            }
        }).join();
        return locked;
    };
    {
        vx_lock_std_mutex lock(mutex);
        EXPECT_FALSE(otherThreadCanLock());
        {
            vx_unlock_std_mutex unlock(lock);
            EXPECT_TRUE(otherThreadCanLock());
        }
        EXPECT_FALSE(otherThreadCanLock());
    }
    EXPECT_TRUE(otherThreadCanLock());
}

TEST(StdMutexLocks, UnlockingALockThatDoesNotOwnItsMutexThrows)
{
    std::mutex mutex;
    vx_lock_std_mutex lock(mutex);
    lock.Lock().unlock();
    EXPECT_THROW(vx_unlock_std_mutex unlock(lock), std::system_error);
}

// ---------------------------------------------------------------------------
// Owner-thread message queue

class recording_handler : public vx_message_handler
{
public:
    void HandleMessage(uint32 type, void* payload) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fTypes.push_back(type);
        fThreads.push_back(pthread_self());
        if (type == 99)
            throw std::runtime_error("handler failure");
    }
    std::vector<uint32> Types()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        return fTypes;
    }
    std::mutex fMutex;
    std::vector<uint32> fTypes;
    std::vector<pthread_t> fThreads;
};

TEST(VXMessageQueue, OwnerSendsAreHandledAtOnceAndNeverQueued)
{
    recording_handler handler;
    auto queue = vx_message_queue::Create(&handler);
    queue->SendSync(1, nullptr);
    queue->Post(2, nullptr);
    queue->SendSync(99, nullptr); // the handler's exception stays inside
    EXPECT_EQ(handler.Types(), (std::vector<uint32>{1, 2, 99}));
    queue->SetWorkerCount(0);
    uint32 type;
    void* payload;
    vx_message_queue::message_type* message;
    EXPECT_FALSE(queue->GetMessage(type, payload, message, nullptr));
}

TEST(VXMessageQueue, WorkerSendWaitsUntilTheOwnerHandledIt)
{
    recording_handler handler;
    auto queue = vx_message_queue::Create(&handler);
    queue->SetWorkerCount(1);
    std::atomic<bool> sendReturned{false};
    int payloadValue = 7;
    std::thread worker([&] {
        queue->Post(1, nullptr);
        queue->SendSync(2, &payloadValue);
        sendReturned = true;
        queue->WorkerDone();
    });
    // The owner is not receiving yet, so the synchronous send must block.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sendReturned);
    pthread_t loopThread{};
    Bounded([&] {
        loopThread = pthread_self();
        queue->RunMessageLoop(nullptr);
    });
    worker.join();
    EXPECT_TRUE(sendReturned);
    EXPECT_EQ(handler.Types(), (std::vector<uint32>{1, 2}));
    for (pthread_t t : handler.fThreads)
        EXPECT_TRUE(pthread_equal(t, loopThread));
}

TEST(VXMessageQueue, ReceivesWaitingMessagesBeforeReportingTheWorkersDone)
{
    auto queue = vx_message_queue::Create(nullptr);
    queue->SetWorkerCount(3);
    std::vector<std::thread> workers;
    for (uint32 i = 0; i < 3; ++i)
        workers.emplace_back([&, i] {
            queue->Post(10 + i, nullptr);
            queue->WorkerDone();
        });
    for (auto& w : workers)
        w.join();
    std::vector<uint32> received;
    Bounded([&] {
        uint32 type;
        void* payload;
        vx_message_queue::message_type* message;
        while (queue->GetMessage(type, payload, message, nullptr))
        {
            received.push_back(type);
            queue->DisposeMessage(message);
        }
    });
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<uint32>{10, 11, 12}));
}

class counting_sniffer : public dng_abort_sniffer
{
public:
    std::atomic<int> fSniffs{0};
    int fCancelAt;
    explicit counting_sniffer(int cancelAt) : fCancelAt(cancelAt) {}
    void Sniff() override
    {
        if (++fSniffs >= fCancelAt)
            ThrowUserCanceled();
    }
};

TEST(VXMessageQueue, AnIdleOwnerSniffsAndACancelEndsTheWait)
{
    auto queue = vx_message_queue::Create(nullptr);
    counting_sniffer sniffer(3);
    uint32 type;
    void* payload;
    vx_message_queue::message_type* message;
    Bounded([&] {
        try
        {
            queue->GetMessage(type, payload, message, &sniffer);
            ADD_FAILURE() << "no cancel";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_user_canceled);
        }
    });
    EXPECT_EQ(sniffer.fSniffs, 3);
}

TEST(VXMessageQueue, DestroyingTheQueueReleasesWaitingSenders)
{
    recording_handler handler;
    auto queue = vx_message_queue::Create(&handler);
    std::atomic<bool> sendReturned{false};
    vx_message_queue* target = queue.get();
    std::thread worker([&sendReturned, target] {
        target->SendSync(5, nullptr);
        sendReturned = true;
    });
    // Destroy only once the message is queued: GetMessage would take it, so
    // look at the sender instead and give it time to append.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(sendReturned);
    Bounded([&] {
        queue.reset();
        worker.join();
    });
    EXPECT_TRUE(sendReturned);
    EXPECT_TRUE(handler.Types().empty());
}

// ---------------------------------------------------------------------------
// Fences

TEST(VXFence, OpensOnceForPresentAndFutureWaiters)
{
    vx_fence fence;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            fence.Wait();
            ++passed;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(passed, 0);
    fence.Signal();
    Bounded([&] {
        for (auto& w : waiters)
            w.join();
        fence.Wait();
    });
    EXPECT_EQ(passed, 4);
}

// The usual one-shot pattern: the waiter owns the fence and deletes it as
// soon as Wait returns, while the signalling thread may still be inside
// Signal. Run under the thread and address sanitizers, a wake-up issued
// after the lock is released shows as a use of freed memory.
TEST(VXFence, WaiterMayDeleteTheFenceRightAfterWait)
{
    constexpr int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round)
    {
        auto* fence = new vx_fence;
        std::thread signaller([fence] { fence->Signal(); });
        fence->Wait();
        delete fence;
        signaller.join();
    }
}

// ---------------------------------------------------------------------------
// Serializers

struct serializer_case
{
    const char* label;
    bool useDispatch;
    bool giveQueue;
    bool expectDispatch;
};

class VXSerializer : public ::testing::TestWithParam<serializer_case>
{
protected:
    void SetUp() override
    {
        fSaved = gUseDispatchThreading;
        gUseDispatchThreading = GetParam().useDispatch;
        std::shared_ptr<vx_dispatch_queue> queue;
        if (GetParam().giveQueue)
            queue = std::make_shared<vx_dispatch_queue>("serializer-test-queue", 1, 2);
        fSerializer = std::make_unique<vx_serializer>("TestSerializer", queue);
    }
    void TearDown() override
    {
        fSerializer.reset();
        gUseDispatchThreading = fSaved;
    }

    bool fSaved = false;
    std::unique_ptr<vx_serializer> fSerializer;
};

TEST_P(VXSerializer, ChoosesItsFormAtConstruction)
{
    EXPECT_EQ(fSerializer->UsesDispatch(), GetParam().expectDispatch);
    EXPECT_STREQ(fSerializer->Name(), "TestSerializer");
}

TEST_P(VXSerializer, RunsOneFunctionAtATime)
{
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    int counter = 0;
    Bounded([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i)
                    fSerializer->Do([&] {
                        if (++inside > 1)
                            overlapped = true;
                        int seen = counter;
                        std::this_thread::yield();
                        counter = seen + 1;
                        --inside;
                    });
            });
        for (auto& t : threads)
            t.join();
    });
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, 200);
}

TEST_P(VXSerializer, PassesFailuresToTheCaller)
{
    const bool dispatch = GetParam().expectDispatch;
    try
    {
        Bounded([&] { fSerializer->Do([] { Throw_dng_error(dng_error_memory, "original text"); }); });
        FAIL() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_memory);
        const std::string text = e.what();
        EXPECT_EQ(text.find("original text") != std::string::npos, !dispatch) << text;
        EXPECT_EQ(text.find("serializer rethrow") != std::string::npos, dispatch) << text;
    }

    bool sawRuntimeError = false;
    int32 code = 0;
    try
    {
        Bounded([&] { fSerializer->Do([] { throw std::runtime_error("standard"); }); });
    }
    catch (const std::runtime_error&)
    {
        sawRuntimeError = true;
    }
    catch (const dng_exception& e)
    {
        code = e.ErrorCode();
    }
    EXPECT_EQ(sawRuntimeError, !dispatch);
    EXPECT_EQ(code, dispatch ? dng_error_unknown : 0);

    // A failure leaves the serializer usable.
    int ran = 0;
    Bounded([&] { fSerializer->Do([&] { ++ran; }); });
    EXPECT_EQ(ran, 1);
}

TEST_P(VXSerializer, KnowsWhetherTheCallingThreadHoldsIt)
{
    if (GetParam().expectDispatch)
    {
        vx_test::report_capture capture;
        try
        {
            fSerializer->AlreadyHeldByThisThread();
            FAIL() << "no exception";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        }
        auto reports = capture.Take();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].severity, (uint32)kVXRuntimeError);
        EXPECT_EQ(reports[0].function, "AlreadyHeldByThisThread");
        EXPECT_EQ(reports[0].message, "vx_serializer_dispatch_impl does not support AlreadyHeldByThisThread");
        return;
    }
    EXPECT_FALSE(fSerializer->AlreadyHeldByThisThread());
    bool insideHeld = false, otherThreadHeld = true, nestedEntered = false;
    std::thread other;
    fSerializer->Do([&] {
        insideHeld = fSerializer->AlreadyHeldByThisThread();
        fSerializer->Do([&] { nestedEntered = true; });
        // Waits on the mutex until the outer call ends, then answers.
        other = std::thread([&] { otherThreadHeld = fSerializer->AlreadyHeldByThisThread(); });
    });
    Bounded([&] { other.join(); });
    EXPECT_TRUE(insideHeld);
    EXPECT_TRUE(nestedEntered);
    EXPECT_FALSE(otherThreadHeld);
    EXPECT_FALSE(fSerializer->AlreadyHeldByThisThread());
}

INSTANTIATE_TEST_SUITE_P(Forms, VXSerializer,
                         ::testing::Values(serializer_case{"MutexWhenSwitchOff", false, true, false},
                                           serializer_case{"MutexWithoutQueue", true, false, false},
                                           serializer_case{"DispatchOnSerialQueue", true, true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
