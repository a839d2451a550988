// Area tasks over the worker pool: the fixed cost per tile (near-empty
// tiles) and how a compute-bound task scales from 1 to 8 threads, on both the
// dispatch path and native threads.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>

#include "vx_sdk/source/runtime/vx_area_task_pool.h"

namespace {

// Tiles of `tileSize` whose work is `work` multiply-adds per pixel.
class bench_task : public dng_area_task
{
public:
    bench_task(int32 tileSize, uint32 work) : fWork(work)
    {
        fMaxTileSize = dng_point(tileSize, tileSize);
        fMinTaskArea = 1;
    }
    void Process(uint32, const dng_rect& tile, dng_abort_sniffer*) override
    {
        float acc = 0.0f;
        uint64 n = (uint64)tile.W() * tile.H() * fWork;
        for (uint64 i = 0; i < n; ++i)
            acc = acc * 0.999f + 1.0f;
        benchmark::DoNotOptimize(acc);
        fTiles.fetch_add(1, std::memory_order_relaxed);
    }
    uint32 fWork;
    std::atomic<uint64> fTiles{0};
};

void Configure(uint32 threads, bool dispatch)
{
    gMinWorkerThreads = threads;
    gMaxWorkerThreads = threads;
    gUseDispatchThreading = dispatch;
}

// Per-tile overhead: 16 × 16 tiles that do nothing, over 8 threads.
void BM_AreaTaskPerTileOverhead(benchmark::State& state)
{
    Configure(8, state.range(0) != 0);
    dng_rect area(1024, 1024);
    bench_task task(16, 0);
    for (auto _ : state)
        PerformAreaTask(task, area, nullptr, nullptr, nullptr, nullptr);
    state.SetItemsProcessed((int64_t)task.fTiles.load());
    state.SetLabel(state.range(0) ? "dispatch" : "native threads");
}
BENCHMARK(BM_AreaTaskPerTileOverhead)->Arg(1)->Arg(0)->UseRealTime();

// Scaling: the same compute-bound task over 1, 2, 4 and 8 threads.
void BM_AreaTaskScaling(benchmark::State& state)
{
    Configure((uint32)state.range(0), state.range(1) != 0);
    dng_rect area(1024, 1024);
    bench_task task(128, 8);
    for (auto _ : state)
        PerformAreaTask(task, area, nullptr, nullptr, nullptr, nullptr);
    state.SetItemsProcessed((int64_t)(state.iterations() * (int64_t)area.W() * area.H()));
    state.SetLabel(state.range(1) ? "dispatch" : "native threads");
}
BENCHMARK(BM_AreaTaskScaling)
    ->ArgsProduct({{1, 2, 4, 8}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
