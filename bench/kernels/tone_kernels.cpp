// Hot float tone kernels of the kernel table on one 256 x 256 tile, called
// through gVXKernelSuite as the stages call them; reported as pixels per
// second (items).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "dng/dng_1d_function.h"
#include "dng/dng_1d_table.h"
#include "dng/dng_memory.h"
#include "kernels/vx_kernel_suite.h"
#include "kernels/vx_kernels_curve_table.h"
#include "kernels/vx_kernels_hue_sat_map.h"

namespace
{

constexpr uint32 kRows = 256;
constexpr uint32 kCols = 256;
constexpr uint32 kPixels = kRows * kCols;

struct Tile
{
    std::vector<real32> r, g, b;
    Tile() : r(kPixels), g(kPixels), b(kPixels)
    {
        std::mt19937 rng(1);
        std::uniform_real_distribution<real32> d(0.0f, 1.2f);
        for (uint32 i = 0; i < kPixels; i++)
            r[i] = d(rng), g[i] = d(rng), b[i] = d(rng);
    }
};

// A hue/saturation/value map with entries that vary, laid out for the kernels.
std::vector<real32> MakeMap(uint32 hueDivs, uint32 satDivs, uint32 valDivs)
{
    std::vector<real32> map((size_t)valDivs * (hueDivs + 1) * satDivs * kHueSatMapEntryFloats);
    for (uint32 v = 0; v < valDivs; v++)
        for (uint32 h = 0; h <= hueDivs; h++)
            for (uint32 s = 0; s < satDivs; s++)
            {
                real32* e = &map[(size_t)HueSatMapEntryIndex(v, h % hueDivs, s, hueDivs, satDivs) *
                                 kHueSatMapEntryFloats];
                e[0] = 0.05f * std::sin((real32)h);
                e[1] = 1.0f + 0.1f * std::cos((real32)(h + s));
                e[2] = 1.0f - 0.05f * (real32)v / (real32)valDivs;
            }
    return map;
}

void BM_HueSatMap32(benchmark::State& state)
{
    const Tile src;
    Tile t;
    const std::vector<real32> map = MakeMap(90, 30, 1);
    for (auto _ : state)
    {
        state.PauseTiming();
        t = src;
        state.ResumeTiming();
        for (uint32 row = 0; row < kRows; row++)
            gVXKernelSuite.HueSatMap32(&t.r[row * kCols], &t.g[row * kCols], &t.b[row * kCols],
                                       kCols, 90, 30, 1.0f, map.data(), false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPixels);
}
BENCHMARK(BM_HueSatMap32);

void BM_HueSatValMap32(benchmark::State& state)
{
    const Tile src;
    Tile t;
    const std::vector<real32> map = MakeMap(90, 30, 16);
    const real32 enc[2] = {0.0f, 1.0f}, dec[2] = {0.0f, 1.0f};
    for (auto _ : state)
    {
        state.PauseTiming();
        t = src;
        state.ResumeTiming();
        for (uint32 row = 0; row < kRows; row++)
            gVXKernelSuite.HueSatValMap32(&t.r[row * kCols], &t.g[row * kCols],
                                          &t.b[row * kCols], kCols, 90, 30, 1.0f, 1.0f, 16,
                                          map.data(), enc, dec, true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPixels);
}
BENCHMARK(BM_HueSatValMap32);

void BM_ToneMap32(benchmark::State& state)
{
    const Tile src;
    Tile t;
    std::vector<real32> base(kPixels);
    for (uint32 i = 0; i < kPixels; i++)
        base[i] = -3.0f + (real32)(i % 97) * 0.05f;
    for (auto _ : state)
    {
        state.PauseTiming();
        t = src;
        state.ResumeTiming();
        gVXKernelSuite.vx_kernel_tone_map_32(
            t.r.data(), t.g.data(), t.b.data(), kCols, base.data(), kCols, 0.0f, 1e-5f, -12.0f,
            kRows, kCols, nullptr, nullptr, nullptr, 1.0f / 1024.0f, 1.0f, -1.0f, 0.3f, -4.0f,
            0.2f, 0.1f, 0.9f, 0.05f, 0.7f, 0.8f, -0.5f, 0.6f, -1.3f, 0.4f, -0.3f, 0.25f, 0.35f,
            0.5f, 1e-6f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPixels);
}
BENCHMARK(BM_ToneMap32);

void BM_Exposure32(benchmark::State& state)
{
    const Tile src;
    Tile t;
    std::vector<real32> table(1026);
    for (size_t i = 0; i < table.size(); i++)
        table[i] = std::sqrt((real32)i / 1024.0f);
    for (auto _ : state)
    {
        state.PauseTiming();
        t = src;
        state.ResumeTiming();
        gVXKernelSuite.vx_kernel_exposure_32(t.r.data(), t.g.data(), t.b.data(), kCols, kRows,
                                             kCols, 1.3f, 1024.0f, 2.0f, 1e-6f, table.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPixels);
}
BENCHMARK(BM_Exposure32);

void BM_ExposureCurves32(benchmark::State& state)
{
    const Tile src;
    Tile t;
    std::vector<real32> table(1026);
    for (size_t i = 0; i < table.size(); i++)
        table[i] = std::sqrt((real32)i / 1024.0f);
    dng_1d_identity identity;
    dng_1d_table lum(4096), empty(4096);
    lum.Initialize(gDefaultDNGMemoryAllocator, identity);
    for (auto _ : state)
    {
        state.PauseTiming();
        t = src;
        state.ResumeTiming();
        gVXKernelSuite.vx_kernel_exposure_curves_32(
            t.r.data(), t.g.data(), t.b.data(), kCols, kRows, kCols, 0.8f, 1024.0f, 1.5f, 2.0f,
            0.9f, 1e-6f, table.data(), &lum, &empty, &empty, &empty, &empty);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPixels);
}
BENCHMARK(BM_ExposureCurves32);

// Curve table kernels map one plane; reported per sample.
void BM_MapTable32(benchmark::State& state)
{
    const Tile src;
    Tile t;
    std::vector<real32> entries(4098);
    for (size_t i = 0; i < entries.size(); i++)
        entries[i] = std::sqrt((real32)i / 4096.0f);
    const vx_curve_table_32 table{entries.data(), 4096, 4096.0f / 1.2f};
    for (auto _ : state)
    {
        state.PauseTiming();
        t = src;
        state.ResumeTiming();
        gVXKernelSuite.vx_kernel_map_table_32(t.r.data(), kRows, kCols, kCols, &table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPixels);
}
BENCHMARK(BM_MapTable32);

void BM_MapExtendedCurve32(benchmark::State& state)
{
    const Tile src;
    Tile t;
    std::vector<real32> sq(1026), lin(1026);
    for (size_t i = 0; i < sq.size(); i++)
        sq[i] = (real32)i / 1024.0f, lin[i] = 1.0f + (real32)i / 1024.0f;
    vx_extended_curve_32 curve;
    curve.fSlopeIn = 0.01f;
    curve.fOffsetIn = 0.5f;
    curve.fSlopeOut = 1.0f;
    curve.fOffsetOut = 0.0f;
    curve.fSqrtTable = sq.data();
    curve.fSqrtScale = 1024.0f;
    curve.fLinearTable = lin.data();
    curve.fLinearScale = 1024.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        t = src;
        state.ResumeTiming();
        gVXKernelSuite.vx_kernel_map_extended_curve_32(t.r.data(), kRows, kCols, kCols, &curve);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPixels);
}
BENCHMARK(BM_MapExtendedCurve32);

void BM_MapTable16(benchmark::State& state)
{
    std::vector<uint16> table(65536);
    for (uint32 i = 0; i < 65536; i++)
        table[i] = (uint16)(65535 - i);
    std::vector<uint16> data(kPixels);
    for (uint32 i = 0; i < kPixels; i++)
        data[i] = (uint16)(i * 2654435761u >> 16);
    for (auto _ : state)
    {
        gVXKernelSuite.vx_kernel_map_table_16(data.data(), kRows, kCols, kCols, table.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kPixels);
}
BENCHMARK(BM_MapTable16);

} // namespace

BENCHMARK_MAIN();
