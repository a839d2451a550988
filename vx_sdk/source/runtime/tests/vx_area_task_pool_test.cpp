#include "vx_sdk/source/runtime/vx_area_task_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dng/dng_exceptions.h"

namespace {

using namespace std::chrono_literals;

// Records what a driver did with it: the calls of Start and Finish, every
// pixel it was given (so double or missing tiles show), and the tiles seen
// per thread index.
class recording_task : public dng_area_task
{
public:
    explicit recording_task(const dng_rect& area) : dng_area_task("recorder"), fArea(area)
    {
        fCoverage = std::vector<std::atomic<uint8>>((size_t)area.W() * area.H());
    }

    void Start(uint32 threadCount, const dng_rect&, const dng_point&, dng_memory_allocator*,
               dng_abort_sniffer* sniffer) override
    {
        ++fStarts;
        fThreadCount = threadCount;
        fStartSniffer = sniffer;
    }

    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override
    {
        ASSERT_LT(threadIndex, fThreadCount.load());
        for (int32 row = tile.t; row < tile.b; ++row)
            for (int32 col = tile.l; col < tile.r; ++col)
                fCoverage[(size_t)(row - fArea.t) * fArea.W() + (col - fArea.l)]++;
        std::lock_guard<std::mutex> lock(fMutex);
        dng_rect& box = fBounds[threadIndex];
        box = box.IsEmpty() ? tile : (box | tile);
    }

    void Finish(uint32 threadCount) override
    {
        ++fFinishes;
        EXPECT_EQ(threadCount, fThreadCount.load());
    }

    bool EveryPixelOnce() const
    {
        return std::all_of(fCoverage.begin(), fCoverage.end(), [](const std::atomic<uint8>& c) { return c == 1; });
    }

    dng_rect fArea;
    std::vector<std::atomic<uint8>> fCoverage;
    std::atomic<int> fStarts{0};
    std::atomic<int> fFinishes{0};
    std::atomic<uint32> fThreadCount{0};
    dng_abort_sniffer* fStartSniffer = nullptr;
    std::mutex fMutex;
    std::map<uint32, dng_rect> fBounds;
};

class counting_sniffer : public dng_abort_sniffer
{
public:
    explicit counting_sniffer(bool threadSafe) : fThreadSafe(threadSafe) {}
    bool ThreadSafe() const override { return fThreadSafe; }
    real64 MaxSniffDelay(real64) const override { return 0.005; }
    void Sniff() override
    {
        ++fSniffs;
        if (fCancel.load())
            ThrowUserCanceled();
    }
    bool fThreadSafe;
    std::atomic<bool> fCancel{false};
    std::atomic<int> fSniffs{0};
};

// Fixes the worker-thread count at 8 whatever the machine, and restores the
// process-wide switches afterwards.
class worker_settings
{
protected:
    void Save(bool dispatch)
    {
        fSavedMin = gMinWorkerThreads;
        fSavedMax = gMaxWorkerThreads;
        fSavedDispatch = gUseDispatchThreading;
        SetWorkers(8);
        gUseDispatchThreading = dispatch;
    }
    void Restore()
    {
        gMinWorkerThreads = fSavedMin;
        gMaxWorkerThreads = fSavedMax;
        gUseDispatchThreading = fSavedDispatch;
    }
    static void SetWorkers(uint32 n)
    {
        gMinWorkerThreads = n;
        gMaxWorkerThreads = n;
    }

    uint32 fSavedMin = 1, fSavedMax = 128;
    bool fSavedDispatch = false;
};

// Both paths: the parameter is the dispatch-threading switch.
class AreaTaskPoolTest : public ::testing::TestWithParam<bool>, protected worker_settings
{
protected:
    void SetUp() override { Save(GetParam()); }
    void TearDown() override { Restore(); }
    bool Dispatch() const { return GetParam(); }
};

// What only the native-thread path has: strips and the message loop.
class NativeAreaTaskTest : public ::testing::Test, protected worker_settings
{
protected:
    void SetUp() override { Save(false); }
    void TearDown() override { Restore(); }
};

int32 CodeOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    return 0;
}

} // namespace

TEST(AreaTaskStripWidthTest, RoundsToEightThenToTheUnitCell)
{
    const struct
    {
        uint32 width, height, threads, minArea, cell, expected;
    } cases[] = {
        {1000, 1000, 8, 65536, 1, 128},  // ceil(1000 / 8) = 125 → 128
        {300, 300, 8, 65536, 1, 224},    // 65536 / 300 = 218 → 224
        {1000, 1000, 8, 65536, 6, 132},  // 128, then a multiple of 6
        {257, 256, 8, 65536, 1, 256},
        {100, 10000, 8, 65536, 1, 16},
        {50, 2000, 2, 65536, 1, 32},     // 65536 / 2000 = 32 beats ceil(50 / 2) = 25
        {30, 100000, 8, 65536, 1, 8},
        {20, 100000, 1, 65536, 1, 20},   // capped at the width
    };
    for (const auto& c : cases)
        EXPECT_EQ(AreaTaskStripWidth(c.width, c.height, c.threads, c.minArea, c.cell), c.expected)
            << c.width << "x" << c.height << " threads " << c.threads << " cell " << c.cell;
}

TEST_P(AreaTaskPoolTest, LargeImageEveryTileOnceWithinThreadCount)
{
    const dng_rect areas[] = {
        dng_rect(0, 0, 1500, 2000),
        dng_rect(-37, 11, 1003, 1217),  // origins off the tile grid
    };
    for (const dng_rect& area : areas)
    {
        recording_task task(area);
        PerformAreaTask(task, area, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(task.fStarts, 1);
        EXPECT_EQ(task.fFinishes, 1);
        EXPECT_EQ(task.fThreadCount, 8u);
        EXPECT_TRUE(task.EveryPixelOnce());
        for (const auto& [index, box] : task.fBounds)
            EXPECT_LT(index, 8u);
        // The dispatch path hands the task its own thread-safe sniffer.
        EXPECT_EQ(task.fStartSniffer != nullptr, Dispatch());
    }
}

TEST_P(AreaTaskPoolTest, RepeatingTilesAreNeverStraddled)
{
    struct tiled_task : recording_task
    {
        using recording_task::recording_task;
        dng_rect RepeatingTile1() const override { return dng_rect(0, 0, 100, 100); }
        dng_rect RepeatingTile2() const override { return dng_rect(-5, -7, 295, 443); }
        void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override
        {
            // A tile inside one cell of a pattern never crosses its grid lines.
            auto crosses = [&](int32 lo, int32 hi, int32 origin, int32 step) {
                return (int64)((lo - origin + step * 100) / step) != (int64)((hi - 1 - origin + step * 100) / step);
            };
            EXPECT_FALSE(crosses(tile.t, tile.b, 0, 100) || crosses(tile.l, tile.r, 0, 100));
            EXPECT_FALSE(crosses(tile.t, tile.b, -5, 300) || crosses(tile.l, tile.r, -7, 450));
            recording_task::Process(threadIndex, tile, sniffer);
        }
    };
    dng_rect area(0, 0, 900, 1000);
    tiled_task task(area);
    PerformAreaTask(task, area, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(task.EveryPixelOnce());
}

TEST_P(AreaTaskPoolTest, ChoiceOfPathAndThreadCount)
{
    counting_sniffer safe(true), unsafe(false);
    auto queue = vx_message_queue::Create(nullptr);
    const struct
    {
        const char* label;
        dng_rect area;
        uint32 workers;
        dng_abort_sniffer* sniffer;
        vx_message_queue* queue;
        uint32 dispatchThreads;  // threads the task is started with, per path
        uint32 nativeThreads;
        bool dispatchPath;       // when dispatch threading is on
    } cases[] = {
        {"256 x 256 stays on the caller", dng_rect(256, 256), 8, nullptr, nullptr, 1, 1, false},
        {"257 x 256 is split", dng_rect(256, 257), 8, nullptr, nullptr, 2, 2, true},
        {"300 x 300: four tiles, two strips", dng_rect(300, 300), 8, nullptr, nullptr, 4, 2, true},
        {"one worker runs on the caller", dng_rect(1000, 1000), 1, nullptr, nullptr, 1, 1, false},
        {"a given queue forces threads", dng_rect(1000, 1000), 8, nullptr, queue.get(), 8, 8, false},
        {"an unsafe sniffer forces threads", dng_rect(1000, 1000), 8, &unsafe, nullptr, 8, 8, false},
        {"a safe sniffer may dispatch", dng_rect(1000, 1000), 8, &safe, nullptr, 8, 8, true},
    };
    for (const auto& c : cases)
    {
        SetWorkers(c.workers);
        recording_task task(c.area);
        PerformAreaTask(task, c.area, nullptr, c.sniffer, c.queue, nullptr);
        bool dispatched = Dispatch() && c.dispatchPath;
        EXPECT_EQ(task.fThreadCount, dispatched ? c.dispatchThreads : c.nativeThreads) << c.label;
        EXPECT_TRUE(task.EveryPixelOnce()) << c.label;
        EXPECT_EQ(task.fFinishes, 1) << c.label;
        // Only the dispatch path puts its own sniffer between task and caller.
        if (dispatched)
            EXPECT_NE(task.fStartSniffer, c.sniffer) << c.label;
        else
            EXPECT_EQ(task.fStartSniffer, c.sniffer) << c.label;
    }
}

TEST_F(NativeAreaTaskTest, StripsAre128WideAndTheLast104)
{
    dng_rect area(1000, 1000);
    recording_task task(area);
    PerformAreaTask(task, area, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(task.fBounds.size(), 8u);
    for (uint32 i = 0; i < 8; ++i)
    {
        EXPECT_EQ(task.fBounds[i].l, (int32)(128 * i));
        EXPECT_EQ(task.fBounds[i].W(), i < 7 ? 128u : 104u);
    }
}

// A task whose tile at the centre fails with 100005 once another worker is
// busy; every other tile sniffs before and after a short pause and counts the
// 100003 it meets. With `secondError` a tile in another worker fails later
// with a foreign exception, which must not replace the first code.
class failing_task : public dng_area_task
{
public:
    failing_task(const dng_rect& area, bool secondError)
        : dng_area_task("failing"), fFailTile(area.t + area.H() / 2, area.l + area.W() / 2), fSecond(secondError)
    {
    }

    void Process(uint32, const dng_rect& tile, dng_abort_sniffer* sniffer) override
    {
        ++fInside;
        struct leave
        {
            std::atomic<int>& n;
            ~leave() { --n; }
        } guard{fInside};
        try
        {
            dng_abort_sniffer::SniffForAbort(sniffer);
            if (tile.t <= fFailTile.v && fFailTile.v < tile.b && tile.l <= fFailTile.h && fFailTile.h < tile.r)
            {
                auto until = std::chrono::steady_clock::now() + 2s;
                while (fInside.load() < 2 && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                fFailed = true;
                ThrowMemoryFull();
            }
            if (fSecond && fFailed.load() && !fSecondThrown.exchange(true))
            {
                std::this_thread::sleep_for(20ms);
                throw std::runtime_error("later failure");
            }
            std::this_thread::sleep_for(5ms);
            dng_abort_sniffer::SniffForAbort(sniffer);
        }
        catch (const dng_exception& e)
        {
            if (e.ErrorCode() == dng_error_user_canceled)
                ++fCanceled;
            throw;
        }
    }

    void Finish(uint32) override { ++fFinishes; }

    dng_point fFailTile;
    bool fSecond;
    std::atomic<int> fInside{0};
    std::atomic<bool> fFailed{false};
    std::atomic<bool> fSecondThrown{false};
    std::atomic<int> fCanceled{0};
    std::atomic<int> fFinishes{0};
};

TEST_P(AreaTaskPoolTest, FirstErrorWinsAndOthersSeeCancel)
{
    for (bool secondError : {false, true})
    {
        dng_rect area(2048, 2048);
        failing_task task(area, secondError);
        EXPECT_EQ(CodeOf([&] { PerformAreaTask(task, area, nullptr, nullptr, nullptr, nullptr); }),
                  dng_error_memory);
        EXPECT_GT(task.fCanceled.load(), 0);
        EXPECT_EQ(task.fInside.load(), 0);  // nobody still working after the return
        // The dispatch path still finishes the task; the thread path does not.
        EXPECT_EQ(task.fFinishes.load(), Dispatch() ? 1 : 0);
    }
}

TEST_P(AreaTaskPoolTest, CallerCancelEndsEveryWorker)
{
    struct waiting_task : dng_area_task
    {
        void Process(uint32, const dng_rect&, dng_abort_sniffer* sniffer) override
        {
            ++fStarted;
            auto until = std::chrono::steady_clock::now() + 5s;
            try
            {
                while (std::chrono::steady_clock::now() < until)
                {
                    dng_abort_sniffer::SniffForAbort(sniffer);
                    std::this_thread::sleep_for(1ms);
                }
            }
            catch (const dng_exception& e)
            {
                if (e.ErrorCode() == dng_error_user_canceled)
                    ++fCanceled;
                ++fEnded;
                throw;
            }
            ++fEnded;
        }
        void Finish(uint32) override { ++fFinishes; }
        std::atomic<int> fStarted{0}, fEnded{0}, fCanceled{0}, fFinishes{0};
    } task;

    counting_sniffer caller(true);
    std::thread canceller([&] {
        auto until = std::chrono::steady_clock::now() + 5s;
        while (task.fStarted.load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        caller.fCancel = true;
    });
    auto start = std::chrono::steady_clock::now();
    int32 code = CodeOf([&] { PerformAreaTask(task, dng_rect(1024, 1024), nullptr, &caller, nullptr, nullptr); });
    canceller.join();
    EXPECT_EQ(code, dng_error_user_canceled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    EXPECT_EQ(task.fStarted.load(), task.fEnded.load());
    EXPECT_GE(task.fCanceled.load(), 2);
    EXPECT_EQ(task.fFinishes.load(), Dispatch() ? 1 : 0);
}

TEST_F(NativeAreaTaskTest, MessagesFromWorkersAreHandledOnTheCallingThread)
{
    struct handler : vx_message_handler
    {
        void HandleMessage(uint32 type, void* payload) override
        {
            EXPECT_EQ(std::this_thread::get_id(), fOwner);
            fSum += type;
            if (type == 3)
                throw std::runtime_error("handler failures are swallowed");
        }
        std::thread::id fOwner = std::this_thread::get_id();
        uint32 fSum = 0;
    } h;
    auto queue = vx_message_queue::Create(&h);
    struct sending_task : dng_area_task
    {
        explicit sending_task(vx_message_queue& q) : fQueue(q) {}
        void Process(uint32 threadIndex, const dng_rect&, dng_abort_sniffer*) override
        {
            if (!fSent[threadIndex].exchange(true))
                fQueue.SendSync(threadIndex + 1, nullptr);
        }
        vx_message_queue& fQueue;
        std::atomic<bool> fSent[8] = {};
    } task(*queue);
    PerformAreaTask(task, dng_rect(1000, 1000), nullptr, nullptr, queue.get(), nullptr);
    EXPECT_EQ(h.fSum, 1u + 2 + 3 + 4 + 5 + 6 + 7 + 8);
}

// Running out of memory while the task sets up is reported as such on both
// paths, not as a general failure.
TEST_P(AreaTaskPoolTest, OutOfMemoryInStartReachesTheCaller)
{
    struct starving_task : recording_task
    {
        using recording_task::recording_task;
        void Start(uint32, const dng_rect&, const dng_point&, dng_memory_allocator*, dng_abort_sniffer*) override
        {
            ThrowMemoryFull();
        }
    };
    dng_rect area(2048, 2048);
    starving_task task(area);
    EXPECT_EQ(CodeOf([&] { PerformAreaTask(task, area, nullptr, nullptr, nullptr, nullptr); }), dng_error_memory);

    if (Dispatch())
    {
        struct bad_alloc_task : recording_task
        {
            using recording_task::recording_task;
            void Start(uint32, const dng_rect&, const dng_point&, dng_memory_allocator*, dng_abort_sniffer*) override
            {
                throw std::bad_alloc();
            }
        };
        bad_alloc_task plain(area);
        EXPECT_EQ(CodeOf([&] { PerformAreaTask(plain, area, nullptr, nullptr, nullptr, nullptr); }),
                  dng_error_memory);
        // Anything else still arrives as the general failure.
        struct odd_task : recording_task
        {
            using recording_task::recording_task;
            void Start(uint32, const dng_rect&, const dng_point&, dng_memory_allocator*, dng_abort_sniffer*) override
            {
                ThrowBadFormat("odd");
            }
        };
        odd_task odd(area);
        EXPECT_EQ(CodeOf([&] { PerformAreaTask(odd, area, nullptr, nullptr, nullptr, nullptr); }), dng_error_unknown);
    }
}

TEST_P(AreaTaskPoolTest, OverflowingAreaIsRefused)
{
    recording_task small(dng_rect(1, 1));
    dng_rect huge;
    huge.l = -2000000000;
    huge.r = 2000000000;
    huge.b = 10;
    EXPECT_EQ(CodeOf([&] { PerformAreaTask(small, huge, nullptr, nullptr, nullptr, nullptr); }), dng_error_unknown);
}

INSTANTIATE_TEST_SUITE_P(Paths, AreaTaskPoolTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Dispatch") : std::string("NativeThreads");
                         });
