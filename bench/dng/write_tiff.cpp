// Writing the image data of a 24-megapixel 16-bit image (6016 x 4000, one
// plane of 12-bit values) as 256 x 256 lossless JPEG tiles into memory, on
// 1 and on 8 threads. "MP/s" is megapixels written per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "dng/dng_area_task.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tag_writer.h"

namespace
{

constexpr uint32 kWidth = 6016;
constexpr uint32 kHeight = 4000;
constexpr uint32 kTile = 256;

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

const dng_simple_image& Image()
{
    static const std::unique_ptr<dng_simple_image> image = []
    {
        auto img = std::make_unique<dng_simple_image>(dng_rect(kHeight, kWidth), 1, ttShort,
                                                      gDefaultDNGMemoryAllocator);
        dng_pixel_buffer buffer = img->Buffer();
        std::mt19937 rng(11);
        for (uint32 r = 0; r < kHeight; ++r)
        {
            uint16* row = buffer.DirtyPixel_uint16(r, 0);
            for (uint32 c = 0; c < kWidth; ++c)
                row[c] = (uint16)((r * 3 + c * 5) % 4000 + rng() % 64);
        }
        return img;
    }();
    return *image;
}

void BM_WriteLosslessJPEGTiles(benchmark::State& state)
{
    const uint32 threads = (uint32)state.range(0);
    const dng_simple_image& image = Image();

    dng_ifd ifd;
    ifd.fImageWidth = kWidth;
    ifd.fImageLength = kHeight;
    ifd.fSamplesPerPixel = 1;
    ifd.fBitsPerSample[0] = 16;
    ifd.fPhotometricInterpretation = 32803;
    ifd.fCompression = 7;
    ifd.fUsesTiles = true;
    ifd.fTileWidth = kTile;
    ifd.fTileLength = kTile;

    bench_host host(threads);
    dng_image_writer writer;
    for (auto _ : state)
    {
        dng_tiff_directory directory;
        dng_basic_tag_set tags(directory, ifd);
        dng_memory_stream stream(host.Allocator());
        writer.WriteImage(host, ifd, tags, stream, image);
        benchmark::DoNotOptimize(stream.Position());
    }
    state.counters["MP/s"] = benchmark::Counter((double)kWidth * kHeight / 1e6 * (double)state.iterations(),
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_WriteLosslessJPEGTiles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
