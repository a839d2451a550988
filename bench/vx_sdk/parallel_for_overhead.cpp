// Cost of the parallel loop and of a work group round trip with near-empty
// bodies: the fixed price area tasks and serializers pay per call.

#include <benchmark/benchmark.h>

#include <atomic>

#include "vx_sdk/source/runtime/vx_dispatch.h"

namespace {

class empty_loop : public vx_dispatch_parallel_for_task
{
public:
    std::atomic<uint64> fSum{0};
    void RunIteration(uint64 index) override { fSum.fetch_add(index, std::memory_order_relaxed); }
};

void BM_ParallelFor(benchmark::State& state)
{
    const uint64 count = (uint64)state.range(0);
    empty_loop loop;
    for (auto _ : state)
        loop.Run(count);
    benchmark::DoNotOptimize(loop.fSum.load());
    state.SetItemsProcessed((int64_t)(state.iterations() * count));
}
BENCHMARK(BM_ParallelFor)->Arg(2)->Arg(16)->Arg(1024);

void BM_WorkGroupRoundTrip(benchmark::State& state)
{
    auto queue = std::make_shared<vx_dispatch_queue>("bench", 0, 2);
    auto group = vx_dispatch_work_group::Make(queue, 1);
    int value = 0;
    for (auto _ : state)
    {
        group->AddFunction([&] { ++value; });
        group->Wait();
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_WorkGroupRoundTrip);

} // namespace
