// Hot reference routines of the pixel suite on one 256 x 256 tile: the
// 16-bit area copy (interleaved to planar, the costly layout change) and
// the 16-bit table map, reported as bytes processed.

#include <benchmark/benchmark.h>

#include <vector>

#include "dng/dng_reference.h"

namespace
{

constexpr uint32 kRows = 256;
constexpr uint32 kCols = 256;
constexpr uint32 kPlanes = 3;

void BM_CopyArea16_InterleavedToPlanar(benchmark::State& state)
{
    std::vector<uint16> src(kRows * kCols * kPlanes);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (uint16)(i * 2654435761u >> 16);
    std::vector<uint16> dst(src.size());
    for (auto _ : state)
    {
        gDNGSuite.CopyArea16(src.data(), dst.data(), kRows, kCols, kPlanes, kCols * kPlanes,
                             kPlanes, 1, kCols, 1, kRows * kCols);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(src.size() * 2));
}
BENCHMARK(BM_CopyArea16_InterleavedToPlanar);

void BM_MapArea16(benchmark::State& state)
{
    std::vector<uint16> map(65536);
    for (uint32 i = 0; i < 65536; i++)
        map[i] = (uint16)(65535 - i);
    std::vector<uint16> data(kRows * kCols * kPlanes);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (uint16)i;
    for (auto _ : state)
    {
        gDNGSuite.MapArea16(data.data(), 1, kRows, kCols * kPlanes, 0, kCols * kPlanes, 1,
                            map.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)(data.size() * 2));
}
BENCHMARK(BM_MapArea16);

} // namespace
