#include "dng/dng_area_task.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_filter_task.h"
#include "dng/dng_host.h"
#include "dng/dng_range_parallel_task.h"
#include "dng/dng_simple_image.h"
#include "dng/tests/dng_expect_error.h"
#include "dng/tests/dng_test_images.h"
#include "dng/tests/dng_threaded_host.h"

using dng_test::ExpectDngError;

namespace
{

using dng_test::threaded_host;

// A host offering worker threads through the threaded driver.

struct Limits
{
    dng_point maxTile = dng_point(256, 256);
    dng_point unit = dng_point(1, 1);
    dng_rect tiles[3];
    uint32 minArea = 65536;
};

// Records what the driver does and checks the guarantees as it goes.
class recording_task : public dng_area_task
{
  public:
    explicit recording_task(const Limits& limits) : fLimits(limits)
    {
        fMaxTileSize = limits.maxTile;
        fUnitCell = limits.unit;
        fMinTaskArea = limits.minArea;
    }

    dng_rect RepeatingTile1() const override { return fLimits.tiles[0]; }
    dng_rect RepeatingTile2() const override { return fLimits.tiles[1]; }
    dng_rect RepeatingTile3() const override { return fLimits.tiles[2]; }

    void Start(uint32 threadCount, const dng_rect& area, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer*) override
    {
        fStarts++;
        fThreadCount = threadCount;
        fTileSize = tileSize;
        EXPECT_NE(allocator, nullptr);
        EXPECT_EQ(fProcessed.load(), 0);
        fBusy.reset(new std::atomic<int32>[threadCount]());
    }

    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer*) override
    {
        EXPECT_LT(threadIndex, fThreadCount);
        if (threadIndex >= fThreadCount)
            return;
        // Calls with one thread index never overlap.
        EXPECT_EQ(fBusy[threadIndex].fetch_add(1), 0);
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fTiles.push_back(tile);
        }
        const int32 n = ++fProcessed;
        if (n == fFailAt)
        {
            fBusy[threadIndex]--;
            if (fForeign)
                throw std::runtime_error("not a dng error");
            Throw_dng_error(dng_error_bad_format, nullptr, "third tile");
        }
        fBusy[threadIndex]--;
    }

    void Finish(uint32 threadCount) override
    {
        fFinishes++;
        EXPECT_EQ(threadCount, fThreadCount);
    }

    Limits fLimits;
    int32 fStarts = 0;
    int32 fFinishes = 0;
    uint32 fThreadCount = 0;
    dng_point fTileSize;
    std::mutex fMutex;
    std::vector<dng_rect> fTiles;
    std::atomic<int32> fProcessed{0};
    std::unique_ptr<std::atomic<int32>[]> fBusy;
    int32 fFailAt = -1;
    bool fForeign = false;
};

TEST(AreaTask, FindTileSize)
{
    struct Case
    {
        dng_rect area;
        dng_point unit;
        dng_rect tile1;
        dng_point expected;
    } cases[] = {
        {dng_rect(1000u, 600u), dng_point(1, 1), dng_rect(), dng_point(250, 200)},
        {dng_rect(1000u, 600u), dng_point(2, 2), dng_rect(), dng_point(250, 200)},
        {dng_rect(1000u, 600u), dng_point(16, 16), dng_rect(), dng_point(256, 208)},
        {dng_rect(256u, 256u), dng_point(3, 3), dng_rect(), dng_point(255, 255)},
        {dng_rect(100u, 50u), dng_point(1, 1), dng_rect(), dng_point(100, 50)},
        // A 300 x 300 image tile pattern is cut into 150 x 150 pieces.
        {dng_rect(1000u, 1000u), dng_point(1, 1), dng_rect(0, 0, 300, 300), dng_point(150, 150)},
        {dng_rect(1000u, 1000u), dng_point(1, 1), dng_rect(0, 0, 64, 512), dng_point(64, 256)},
        {dng_rect(5, 5, 5, 9), dng_point(1, 1), dng_rect(), dng_point(0, 4)},
    };
    for (const Case& c : cases)
    {
        Limits limits;
        limits.unit = c.unit;
        limits.tiles[0] = c.tile1;
        recording_task task(limits);
        EXPECT_EQ(task.FindTileSize(c.area), c.expected)
            << c.area.b << "x" << c.area.r << " unit " << c.unit.v;
    }
}

// Every pixel of the area is processed exactly once, by tiles inside the
// tile size and inside one cell of each repeating tile, whatever the driver
// and thread count.
TEST(AreaTask, EveryTileOnceOnAnyThreadCount)
{
    const dng_rect area(-7, 13, 1100, 1300);
    Limits limits;
    limits.unit = dng_point(2, 2);
    limits.tiles[0] = dng_rect(-50, 0, 200, 300); // 250 x 300 cells
    limits.tiles[1] = dng_rect(-7, 13, 507, 613); // 514 x 600 cells
    limits.tiles[2] = dng_rect();                 // none

    for (uint32 threads : {1u, 2u, 3u, 8u, 200u})
    {
        SCOPED_TRACE(threads);
        recording_task task(limits);
        threaded_host host(threads);
        host.RunAreaTask(task, area);

        EXPECT_EQ(task.fStarts, 1);
        EXPECT_EQ(task.fFinishes, 1);
        EXPECT_EQ(task.fTileSize, task.FindTileSize(area));
        EXPECT_EQ(task.fThreadCount,
                  threads == 1 ? 1u
                               : std::min<uint32>({threads, 128u, (uint32)task.fTiles.size()}));

        std::vector<uint8> hits((size_t)area.W() * area.H(), 0);
        for (const dng_rect& tile : task.fTiles)
        {
            ASSERT_EQ(tile & area, tile);
            EXPECT_LE(tile.H(), (uint32)task.fTileSize.v);
            EXPECT_LE(tile.W(), (uint32)task.fTileSize.h);
            for (int i = 0; i < 2; ++i)
            {
                const dng_rect& cell = limits.tiles[i];
                EXPECT_EQ((tile.t - cell.t) / (int32)cell.H(),
                          (tile.b - 1 - cell.t) / (int32)cell.H());
                EXPECT_EQ((tile.l - cell.l) / (int32)cell.W(),
                          (tile.r - 1 - cell.l) / (int32)cell.W());
            }
            for (int32 r = tile.t; r < tile.b; ++r)
                for (int32 c = tile.l; c < tile.r; ++c)
                    hits[(size_t)(r - area.t) * area.W() + (c - area.l)]++;
        }
        for (uint8 h : hits)
            ASSERT_EQ(h, 1);
    }
}

TEST(AreaTask, BaseHostRunsOnOneThread)
{
    recording_task task{Limits()};
    dng_host host;
    host.RunAreaTask(task, dng_rect(600u, 700u));
    EXPECT_EQ(task.fThreadCount, 1u);
    EXPECT_EQ(task.fFinishes, 1);
    EXPECT_EQ(task.fTiles.size(), 9u);
    EXPECT_EQ(host.AreaTaskThreadCount(), 1u);
}

TEST(AreaTask, SmallAreasStaySingleThreaded)
{
    // 65536 pixels is not worth splitting; one more pixel is.
    for (uint32 width : {256u, 257u})
    {
        Limits limits;
        limits.maxTile = dng_point(16, 16);
        recording_task task(limits);
        threaded_host host(4);
        host.RunAreaTask(task, dng_rect(256u, width));
        EXPECT_EQ(task.fThreadCount, width == 256 ? 1u : 4u);
    }
}

// Enough small tiles that the workers cannot finish them all in the time a
// failure takes to become known.
const Limits kManyTiles = []
{
    Limits limits;
    limits.maxTile = dng_point(8, 8);
    return limits;
}();
const dng_rect kManyTilesArea(2048u, 2048u);
constexpr int32 kManyTilesCount = 256 * 256;

TEST(AreaTask, FailureStopsTheRunAndSkipsFinish)
{
    struct Case
    {
        uint32 threads;
        bool foreign;
        dng_error_code code;
        const char* detail;
    } cases[] = {
        {1, false, dng_error_bad_format, "third tile"}, // passes through unchanged
        {4, false, dng_error_bad_format, nullptr},      // code only, after workers stop
        {4, true, dng_error_unknown, nullptr},
    };
    for (const Case& c : cases)
    {
        recording_task task{kManyTiles};
        task.fFailAt = 3;
        task.fForeign = c.foreign;
        threaded_host host(c.threads);
        if (c.threads == 1 && c.foreign)
            EXPECT_THROW(host.RunAreaTask(task, kManyTilesArea), std::runtime_error);
        else
            ExpectDngError([&] { host.RunAreaTask(task, kManyTilesArea); }, c.code, c.detail);
        EXPECT_EQ(task.fStarts, 1);
        EXPECT_EQ(task.fFinishes, 0);
        if (c.threads == 1)
            EXPECT_EQ(task.fProcessed.load(), 3);
        else // the workers stop taking tiles once the failure is known
            EXPECT_LT(task.fProcessed.load(), kManyTilesCount);
    }
}

class cancelling_sniffer : public dng_abort_sniffer
{
  public:
    bool ThreadSafe() const override { return true; }
    void Sniff() override
    {
        if (++fCalls > 5)
            Throw_dng_error(dng_error_user_canceled);
    }
    std::atomic<int32> fCalls{0};
};

TEST(AreaTask, CancellationArrivesBeforeATile)
{
    for (uint32 threads : {1u, 8u})
    {
        cancelling_sniffer sniffer;
        recording_task task{kManyTiles};
        threaded_host host(threads, &sniffer);
        ExpectDngError([&] { host.RunAreaTask(task, kManyTilesArea); }, dng_error_user_canceled);
        EXPECT_EQ(task.fFinishes, 0);
        EXPECT_LT(task.fProcessed.load(), kManyTilesCount);
    }
}

class counting_progress : public dng_area_task_progress
{
  public:
    void FinishedTile(const dng_rect& tile) override { fPixels += (int64)tile.W() * tile.H(); }
    std::atomic<int64> fPixels{0};
};

TEST(AreaTask, ProgressHearsOfEveryTile)
{
    for (uint32 threads : {1u, 6u})
    {
        counting_progress progress;
        recording_task task{Limits()};
        threaded_host host(threads);
        host.RunAreaTask(task, dng_rect(900u, 1000u), &progress);
        EXPECT_EQ(progress.fPixels.load(), 900 * 1000);
    }
}

// --- range-parallel tasks ------------------------------------------------------------

struct RangeRun
{
    std::mutex mutex;
    std::vector<std::pair<int32, int32>> ranges; // ordered by index afterwards
    std::vector<uint32> indexes;
};

std::vector<std::pair<int32, int32>> RunRange(dng_host& host, dng_range_parallel_task::params p)
{
    RangeRun run;
    dng_range_parallel_task::Do(host, p, nullptr,
                                [&](const dng_range_parallel_task::range& r)
                                {
                                    EXPECT_NE(r.fAllocator, nullptr);
                                    std::lock_guard<std::mutex> lock(run.mutex);
                                    if (run.ranges.size() <= r.fIndex)
                                        run.ranges.resize(r.fIndex + 1, {0, 0});
                                    run.ranges[r.fIndex] = {r.fBegin, r.fEnd};
                                });
    return run.ranges;
}

TEST(RangeParallelTask, SplitsTheRange)
{
    using Ranges = std::vector<std::pair<int32, int32>>;
    struct Case
    {
        uint32 hostThreads;
        dng_range_parallel_task::params params;
        Ranges expected;
    } cases[] = {
        {8, {0, 10, 4, 0}, Ranges{{0, 5}, {5, 10}}},
        {3, {0, 7, 1, 0}, Ranges{{0, 2}, {2, 5}, {5, 7}}},
        {8, {0, 7, 1, 3}, Ranges{{0, 2}, {2, 5}, {5, 7}}},
        {1, {-5, 1000, 1, 0}, Ranges{{-5, 1000}}},
        {8, {0, 3, 0, 0}, Ranges{{0, 1}, {1, 2}, {2, 3}}},
        {4, {100, 101, 1, 0}, Ranges{{100, 101}}},
    };
    for (const Case& c : cases)
    {
        threaded_host host(c.hostThreads);
        EXPECT_EQ(RunRange(host, c.params), c.expected)
            << c.params.fStart << ".." << c.params.fStop << " on " << c.hostThreads;
    }

    dng_host base;
    EXPECT_EQ(RunRange(base, {0, 100, 1, 0}), (Ranges{{0, 100}}));

    ExpectDngError(
        [&] {
            RunRange(base, {5, 5, 1, 0});
        },
        dng_error_unknown, "Invalid start/stop index values");
    ExpectDngError(
        [&] {
            RunRange(base, {6, 5, 1, 0});
        },
        dng_error_unknown, "Invalid start/stop index values");

    dng_range_parallel_task::function empty;
    EXPECT_THROW(dng_range_parallel_task::Do(base, {0, 4, 1, 0}, nullptr, empty),
                 std::bad_function_call);
}

TEST(RangeParallelTask, EachIndexExactlyOnce)
{
    const int32 count = 100003;
    std::vector<std::atomic<int32>> hits(count);
    threaded_host host(8);
    dng_range_parallel_task::Do(host, {0, count, 1, 0}, "test",
                                [&](const dng_range_parallel_task::range& r)
                                {
                                    for (int32 i = r.fBegin; i < r.fEnd; ++i)
                                        hits[i]++;
                                });
    for (int32 i = 0; i < count; ++i)
        ASSERT_EQ(hits[i].load(), 1) << i;
}

// --- filter tasks and result independence from the split ----------------------------

// 3 x 3 box sum of a 16-bit image into a 32-bit one, with the border
// repeated: a filter with a margin, so tile edges read neighbours' pixels.
class box_filter : public dng_filter_task
{
  public:
    box_filter(const dng_image& src, dng_image& dst, dng_point maxTile)
        : dng_filter_task("box_filter", src, dst)
    {
        fMaxTileSize = maxTile;
        fMinTaskArea = 1;
    }

    dng_rect SrcArea(const dng_rect& dstArea) override
    {
        return dng_rect(dstArea.t - 1, dstArea.l - 1, dstArea.b + 1, dstArea.r + 1);
    }

    void ProcessArea(uint32, dng_pixel_buffer& src, dng_pixel_buffer& dst) override
    {
        for (int32 r = dst.fArea.t; r < dst.fArea.b; ++r)
            for (int32 c = dst.fArea.l; c < dst.fArea.r; ++c)
                for (uint32 p = 0; p < dst.fPlanes; ++p)
                {
                    uint32 sum = 0;
                    for (int32 dr = -1; dr <= 1; ++dr)
                        for (int32 dc = -1; dc <= 1; ++dc)
                            sum += *src.ConstPixel_uint16(r + dr, c + dc, p);
                    *dst.DirtyPixel_uint32(r, c, p) = sum;
                }
    }
};

std::vector<uint8> Bytes(const dng_simple_image& image)
{
    std::vector<uint8> bytes((size_t)image.Width() * image.Height() * image.Planes() *
                             image.PixelSize());
    dng_pixel_buffer all(image.Bounds(), 0, image.Planes(), image.PixelType(), pc_interleaved,
                         bytes.data());
    image.Get(all);
    return bytes;
}

TEST(FilterTask, SameBytesForAnyTileSizeAndThreadCount)
{
    const dng_rect bounds(3, -4, 203, 297);
    dng_simple_image src(bounds, 2, 3, gDefaultDNGMemoryAllocator);
    dng_pixel_buffer pixels = src.Buffer();
    uint32 seed = 12345;
    for (int32 r = bounds.t; r < bounds.b; ++r)
        for (int32 c = bounds.l; c < bounds.r; ++c)
            for (uint32 p = 0; p < 2; ++p)
            {
                seed = seed * 1103515245u + 12345u;
                *pixels.DirtyPixel_uint16(r, c, p) = (uint16)(seed >> 16);
            }

    // Direct computation with clamped coordinates.
    std::vector<uint32> expected((size_t)bounds.W() * bounds.H() * 2);
    for (int32 r = bounds.t; r < bounds.b; ++r)
        for (int32 c = bounds.l; c < bounds.r; ++c)
            for (uint32 p = 0; p < 2; ++p)
            {
                uint32 sum = 0;
                for (int32 dr = -1; dr <= 1; ++dr)
                    for (int32 dc = -1; dc <= 1; ++dc)
                    {
                        const int32 rr = std::clamp(r + dr, bounds.t, bounds.b - 1);
                        const int32 cc = std::clamp(c + dc, bounds.l, bounds.r - 1);
                        sum += *pixels.ConstPixel_uint16(rr, cc, p);
                    }
                expected[((size_t)(r - bounds.t) * bounds.W() + (c - bounds.l)) * 2 + p] = sum;
            }
    const uint8* e = (const uint8*)expected.data();
    const std::vector<uint8> expectedBytes(e, e + expected.size() * 4);

    for (dng_point maxTile :
         {dng_point(256, 256), dng_point(37, 53), dng_point(16, 300), dng_point(1, 1000)})
        for (uint32 threads : {1u, 2u, 3u, 8u})
        {
            SCOPED_TRACE(testing::Message() << maxTile.v << "x" << maxTile.h << " on " << threads);
            dng_simple_image dst(bounds, 2, 4, gDefaultDNGMemoryAllocator);
            dst.SetConstant(0xDEADBEEF, bounds);
            box_filter task(src, dst, maxTile);
            threaded_host host(threads);
            host.RunAreaTask(task, bounds);
            EXPECT_TRUE(Bytes(dst) == expectedBytes);
        }
}

class greedy_filter : public box_filter
{
  public:
    using box_filter::box_filter;
    dng_point SrcTileSize(const dng_point& dstTileSize) override { return dstTileSize; }
};

TEST(FilterTask, ScratchAreaAndItsLimit)
{
    dng_simple_image src(dng_rect(600u, 600u), 1, 3, gDefaultDNGMemoryAllocator);
    dng_simple_image dst(dng_rect(600u, 600u), 1, 4, gDefaultDNGMemoryAllocator);

    box_filter task(src, dst, dng_point(256, 256));
    EXPECT_EQ(task.SrcTileSize(dng_point(256, 256)), dng_point(260 - 2, 260 - 2));

    // A source area larger than the scratch area promised is refused.
    greedy_filter greedy(src, dst, dng_point(256, 256));
    dng_host host;
    ExpectDngError([&] { host.RunAreaTask(greedy, src.Bounds()); }, dng_error_memory,
                   "Area exceeds tile size.");
}

} // namespace

namespace
{

TEST(BufferTasks, GetAndPutAlongTheImageTiles)
{
    const dng_rect bounds(0, 0, 300, 500);
    dng_test::tiled_image image(bounds, 1, 3, dng_rect(0, 0, 70, 90));
    dng_pixel_buffer layout = image.Layout();
    for (int32 r = 0; r < 300; ++r)
        for (int32 c = 0; c < 500; ++c)
            *layout.DirtyPixel_uint16(r, c) = (uint16)(r * 7 + c);

    // The buffer reaches past the right edge: that part comes back zero.
    const dng_rect area(10, 200, 290, 560);
    std::vector<uint16> mem((size_t)area.W() * area.H(), 0xFFFF);
    dng_pixel_buffer buffer(area, 0, 1, 3, pc_interleaved, mem.data());
    threaded_host host(4);
    dng_get_buffer_task get(image, buffer, edge_zero);
    host.RunAreaTask(get, area);
    for (int32 r = area.t; r < area.b; ++r)
        for (int32 c = area.l; c < area.r; ++c)
            ASSERT_EQ(*buffer.ConstPixel_uint16(r, c), c < 500 ? (uint16)(r * 7 + c) : 0)
                << r << "," << c;

    for (uint16& v : mem)
        v = 3;
    dng_put_buffer_task put(buffer, image);
    host.RunAreaTask(put, area & bounds);
    for (int32 r = 0; r < 300; ++r)
        for (int32 c = 0; c < 500; ++c)
        {
            const bool written = (dng_rect(r, c, r + 1, c + 1) & area).NotEmpty();
            ASSERT_EQ(*layout.ConstPixel_uint16(r, c), written ? 3 : (uint16)(r * 7 + c));
        }
    EXPECT_EQ(image.Outstanding(), 0);
}

} // namespace
