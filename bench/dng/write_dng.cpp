// Writing a 24-megapixel 16-bit Bayer negative as DNG with lossless JPEG
// tiles, on 1 and 8 threads; reports megapixels per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dng/dng_area_task.h"
#include "dng/dng_host.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_negative.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_tag_types.h"

namespace
{

class bench_host : public dng_host
{
public:
    explicit bench_host(uint32 threads) : fThreads(threads) {}
    void RunAreaTask(dng_area_task& task, const dng_rect& area, dng_area_task_progress* progress) override
    {
        dng_area_task::PerformThreaded(task, area, fThreads, &Allocator(), Sniffer(), progress);
    }
    uint32 AreaTaskThreadCount() override { return fThreads; }

private:
    uint32 fThreads;
};

class bench_negative : public dng_negative
{
public:
    explicit bench_negative(dng_host& host) : dng_negative(host) {}
    using dng_negative::fStage1Image;
};

void BM_WriteDNG(benchmark::State& state)
{
    const uint32 threads = (uint32)state.range(0);
    const uint32 rows = 4000, cols = 6000;
    bench_host host(threads);
    bench_negative negative(host);
    negative.SetModelName("Bench Camera");
    negative.SetColorChannels(3);
    negative.SetColorKeys(0, 1, 2);
    negative.SetBayerMosaic(1);
    auto image = std::make_unique<dng_simple_image>(dng_rect(rows, cols), 1, ttShort, host.Allocator());
    {
        dng_pixel_buffer buffer(image->Bounds(), 0, 1, ttShort, 1, nullptr);
        std::vector<uint16> data((size_t)rows * cols);
        uint32 seed = 1;
        for (auto& v : data)
        {
            seed = seed * 1664525u + 1013904223u;
            v = (uint16)(2048 + ((seed >> 20) & 0x3FF));
        }
        buffer.fData = data.data();
        image->Put(buffer);
    }
    negative.fStage1Image = std::move(image);

    dng_image_writer writer;
    for (auto _ : state)
    {
        dng_memory_stream stream(host.Allocator());
        writer.WriteDNG(host, stream, negative);
        benchmark::DoNotOptimize(stream.Length());
    }
    state.counters["MP/s"] = benchmark::Counter(rows * (double)cols / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_WriteDNG)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
