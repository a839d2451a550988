// Area-task scaling: a memory-bound per-pixel operation (a 16-bit table
// lookup from one image into another) over a 24-megapixel image, on one
// thread and on several. The multi-thread runs report "speedup" against the
// one-thread run of the same process (the goal is at least 5x on 8 threads).
// The same operation split over plain threads by row bands is measured too:
// it is the most this machine's memory system allows for the operation, so
// the area task's figure can be read against that ceiling rather than alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "dng/dng_area_task.h"
#include "dng/dng_host.h"
#include "dng/dng_simple_image.h"

namespace
{

const dng_rect kBounds(4000u, 6000u);

class map_task : public dng_area_task
{
  public:
    map_task(const dng_image& src, dng_image& dst, const std::vector<uint16>& table)
        : dng_area_task("map_task"), fSrc(src), fDst(dst), fTable(table)
    {
    }

    void Process(uint32, const dng_rect& tile, dng_abort_sniffer*) override
    {
        dng_const_tile_buffer src(fSrc, tile);
        dng_dirty_tile_buffer dst(fDst, tile);
        const uint16* table = fTable.data();
        for (int32 r = tile.t; r < tile.b; ++r)
        {
            const uint16* s = src.ConstPixel_uint16(r, tile.l);
            uint16* d = dst.DirtyPixel_uint16(r, tile.l);
            const uint32 cols = tile.W();
            for (uint32 c = 0; c < cols; ++c)
                d[c] = table[s[c]];
        }
    }

  private:
    const dng_image& fSrc;
    dng_image& fDst;
    const std::vector<uint16>& fTable;
};

struct Fixture
{
    dng_simple_image src{kBounds, 1, 3, gDefaultDNGMemoryAllocator};
    dng_simple_image dst{kBounds, 1, 3, gDefaultDNGMemoryAllocator};
    std::vector<uint16> table = std::vector<uint16>(65536);

    Fixture()
    {
        for (uint32 i = 0; i < 65536; ++i)
            table[i] = (uint16)(65535 - i);
        dng_pixel_buffer pixels = src.Buffer();
        uint32 x = 1;
        for (int32 r = kBounds.t; r < kBounds.b; ++r)
        {
            uint16* row = pixels.DirtyPixel_uint16(r, 0);
            for (int32 c = 0; c < kBounds.r; ++c)
            {
                x = x * 1664525u + 1013904223u;
                row[c] = (uint16)(x >> 16);
            }
        }
        dst.SetConstant(0, kBounds);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

double gSingleThreadSeconds = 0.0;

void BM_AreaTaskMap(benchmark::State& state)
{
    const uint32 threads = (uint32)state.range(0);
    Fixture& f = TheFixture();
    map_task task(f.src, f.dst, f.table);

    double seconds = 0.0;
    int64 runs = 0;
    for (auto _ : state)
    {
        const auto begin = std::chrono::steady_clock::now();
        dng_area_task::PerformThreaded(task, kBounds, threads, nullptr, nullptr, nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++runs;
    }

    const double perRun = seconds / (double)runs;
    if (threads == 1)
        gSingleThreadSeconds = perRun;
    else if (gSingleThreadSeconds > 0.0)
        state.counters["speedup"] = gSingleThreadSeconds / perRun;

    state.SetItemsProcessed(state.iterations() * (int64)kBounds.W() * kBounds.H());
    state.SetBytesProcessed(state.iterations() * (int64)kBounds.W() * kBounds.H() * 4);
}

double gPlainSingleThreadSeconds = 0.0;

// No tiles, no task object: each thread maps one contiguous band of rows.
void BM_PlainThreadsMap(benchmark::State& state)
{
    const uint32 threads = (uint32)state.range(0);
    Fixture& f = TheFixture();
    const dng_pixel_buffer& src = f.src.Buffer();
    dng_pixel_buffer dst = f.dst.Buffer(); // shares the pixels
    const uint16* table = f.table.data();
    const uint32 rows = kBounds.H();
    const uint32 cols = kBounds.W();

    double seconds = 0.0;
    int64 runs = 0;
    for (auto _ : state)
    {
        const auto begin = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (uint32 k = 0; k < threads; ++k)
        {
            workers.emplace_back([&, k] {
                const int32 r0 = (int32)((uint64)rows * k / threads);
                const int32 r1 = (int32)((uint64)rows * (k + 1) / threads);
                for (int32 r = r0; r < r1; ++r)
                {
                    const uint16* s = src.ConstPixel_uint16(r, 0);
                    uint16* d = dst.DirtyPixel_uint16(r, 0);
                    for (uint32 c = 0; c < cols; ++c)
                        d[c] = table[s[c]];
                }
            });
        }
        for (auto& w : workers)
            w.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ++runs;
    }

    const double perRun = seconds / (double)runs;
    if (threads == 1)
        gPlainSingleThreadSeconds = perRun;
    else if (gPlainSingleThreadSeconds > 0.0)
        state.counters["speedup"] = gPlainSingleThreadSeconds / perRun;
    state.SetBytesProcessed(state.iterations() * (int64)cols * rows * 4);
}

BENCHMARK(BM_PlainThreadsMap)
    ->Arg(1)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AreaTaskMap)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
