// Resampling a 24-megapixel 16-bit image to half size with the bicubic
// kernel, on one thread and on eight (the area task's threaded driver).

#include <benchmark/benchmark.h>

#include "dng/dng_area_task.h"
#include "dng/dng_host.h"
#include "dng/dng_resample.h"
#include "dng/dng_simple_image.h"
#include "dng/tests/dng_threaded_host.h"

namespace
{

using dng_test::threaded_host;

const dng_rect kSrcBounds(4000u, 6000u);
const dng_rect kDstBounds(2000u, 3000u);

void BM_ResampleHalf16(benchmark::State& state)
{
    static dng_simple_image src(kSrcBounds, 1, 3, gDefaultDNGMemoryAllocator);
    static const bool filled = [] {
        const dng_pixel_buffer& b = src.Buffer();
        dng_pixel_buffer& m = const_cast<dng_pixel_buffer&>(b);
        for (int32 r = 0; r < kSrcBounds.b; r++)
        {
            uint16* row = m.DirtyPixel_uint16(r, 0);
            for (int32 c = 0; c < kSrcBounds.r; c++)
                row[c] = (uint16)((r * 13 + c * 7) & 0xFFFF);
        }
        return true;
    }();
    (void)filled;

    dng_simple_image dst(kDstBounds, 1, 3, gDefaultDNGMemoryAllocator);
    threaded_host host((uint32)state.range(0));
    for (auto _ : state)
    {
        host.ResampleImage(src, dst);
        benchmark::DoNotOptimize(dst.Buffer().fData);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kSrcBounds.W() * kSrcBounds.H());
}

BENCHMARK(BM_ResampleHalf16)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
