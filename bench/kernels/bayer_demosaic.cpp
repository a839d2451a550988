// The six passes of the float Bayer demosaic over an 8.5-megapixel mosaic on
// one thread, tile by tile as the demosaic stage runs them (256 x 256
// destination tiles, 12 samples of margin), all passes together and each
// pass alone. Items are destination pixels, so items_per_second reads as
// pixels per second.

#include <benchmark/benchmark.h>

#include "kernels/vx_kernels_bayer.h"

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace
{

constexpr int kWidth = 3584;
constexpr int kHeight = 2376; // 8.52 megapixels
constexpr int kTile = 256;
constexpr int kMargin = 12;
constexpr int kBuf = kTile + 2 * kMargin;

const real32 kA = 22.5f;
const real32 kB = (real32)(1.0 / 45.0);
const real32 kC = 0.4f;
const real32 kD = 0.35f;
const real32 kLower = (real32)(750.0 / 65535.0);
const real32 kUpper = (real32)(1500.0 / 65535.0);

// The mosaic with its margin; green where row + column is odd.
struct MosaicImage
{
    int32 rowStep = kWidth + 2 * kMargin;
    std::vector<real32> data;
    MosaicImage()
    {
        data.resize((size_t)rowStep * (kHeight + 2 * kMargin));
        std::mt19937 rng(7);
        std::uniform_real_distribution<real32> noise(-0.03f, 0.03f);
        for (int y = 0; y < kHeight + 2 * kMargin; y++)
            for (int x = 0; x < rowStep; x++)
            {
                // Soft structure with noise: a mix of decided and blended sites.
                const real32 base = 0.3f + 0.2f * (real32)((x / 37 + y / 23) & 1) +
                                    0.1f * (real32)(x % 97) / 97.0f;
                data[(size_t)y * rowStep + x] = std::clamp(base + noise(rng), 0.0f, 1.0f);
            }
    }
    const real32* at(int y, int x) const { return data.data() + (ptrdiff_t)y * rowStep + x; }
};

const MosaicImage& Mosaic()
{
    static const MosaicImage m;
    return m;
}

struct TileBuffer
{
    std::vector<real32> plane[9];
    std::vector<real32> dst[3];
    TileBuffer()
    {
        for (auto& p : plane)
            p.assign((size_t)kBuf * kBuf, 0.0f);
        for (auto& p : dst)
            p.assign((size_t)kTile * kTile, 0.0f);
    }
    real32* at(int p, int y, int x) { return plane[p].data() + (ptrdiff_t)y * kBuf + x; }
};

// Tile origin (top-left of its source area in mosaic coordinates).
void Pass1(TileBuffer& t, const MosaicImage& m, int ty, int tx, int th, int tw)
{
    for (int y = 2; y < th + 2 * kMargin - 2; y++)
        RefBayerGradients32(m.at(ty + y, tx + 2), m.rowStep, t.at(0, y, 2), t.at(1, y, 2),
                            t.at(2, y, 2), t.at(5, y, 2), t.at(3, y, 2), t.at(4, y, 2),
                            (uint32)(tw + 2 * kMargin - 4), (uint32)((ty + y + tx + 2) & 1));
}

void Pass2(TileBuffer& t, int th, int tw)
{
    for (int y = 4; y < th + 2 * kMargin - 4; y++)
        RefBayerActivity32(t.at(3, y, 4), t.at(4, y, 4), kBuf, t.at(7, y, 4), t.at(8, y, 4),
                           (uint32)(tw + 2 * kMargin - 8));
}

void Pass3(TileBuffer& t, const MosaicImage& m, int ty, int tx, int th, int tw)
{
    RefBayerInterpolateGreen32(m.at(ty + 7, tx + 7), t.at(0, 7, 7), t.at(1, 7, 7), t.at(2, 7, 7),
                               t.at(5, 7, 7), t.at(7, 7, 7), t.at(8, 7, 7), kA, kB, kC, kD,
                               m.rowStep, kBuf, t.at(4, 7, 7), t.at(6, 7, 7),
                               (uint32)(th + 2 * kMargin - 14), (uint32)(tw + 2 * kMargin - 14),
                               (uint32)((ty + tx + 14) & 1));
}

void Pass4(TileBuffer& t, const MosaicImage& m, int ty, int tx, int th, int tw)
{
    for (int y = 8; y < th + 2 * kMargin - 8; y++)
    {
        const bool even = ((ty + y) & 1) == 0;
        RefBayerInterpolateColors32(m.at(ty + y, tx + 8), t.at(4, y, 8), m.rowStep, kBuf,
                                    t.at(even ? 3 : 5, y, 8), t.at(even ? 5 : 3, y, 8),
                                    (uint32)(tw + 2 * kMargin - 16),
                                    (uint32)((ty + y + tx + 8) & 1));
    }
}

void Pass5(TileBuffer& t, int ty, int tx, int th, int tw)
{
    for (int y = 10; y < th + 2 * kMargin - 10; y++)
    {
        const bool even = ((ty + y) & 1) == 0;
        RefBayerRefineNonGreen32(t.at(even ? 3 : 5, y, 10), t.at(4, y, 10),
                                 t.at(even ? 5 : 3, y, 10), t.at(6, y, 10), kBuf,
                                 t.at(even ? 0 : 2, y, 10), t.at(1, y, 10),
                                 t.at(even ? 2 : 0, y, 10), (uint32)(tw + 2 * kMargin - 20),
                                 (uint32)((ty + y + tx + 10) & 1), kLower, kUpper);
    }
}

void Pass6(TileBuffer& t, int ty, int tx, int th, int tw)
{
    for (int y = 12; y < th + 2 * kMargin - 12; y++)
    {
        const ptrdiff_t o = (ptrdiff_t)(y - 12) * kTile;
        RefBayerRefineGreenSites32(t.at(0, y, 12), t.at(1, y, 12), t.at(2, y, 12),
                                   t.at(6, y, 12), t.dst[0].data() + o, t.dst[1].data() + o,
                                   t.dst[2].data() + o, kBuf, (uint32)tw,
                                   (uint32)((ty + y + tx + 12) & 1), kLower, kUpper);
    }
}

template <typename F>
void ForEachTile(F&& f)
{
    for (int ty = 0; ty < kHeight; ty += kTile)
        for (int tx = 0; tx < kWidth; tx += kTile)
            f(ty, tx, std::min(kTile, kHeight - ty), std::min(kTile, kWidth - tx));
}

void SetPixels(benchmark::State& state)
{
    state.SetItemsProcessed((int64_t)state.iterations() * kWidth * kHeight);
    state.counters["MPix/s"] = benchmark::Counter((double)kWidth * kHeight * 1e-6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DemosaicAllPasses(benchmark::State& state)
{
    const MosaicImage& m = Mosaic();
    TileBuffer t;
    for (auto _ : state)
    {
        ForEachTile([&](int ty, int tx, int th, int tw) {
            Pass1(t, m, ty, tx, th, tw);
            Pass2(t, th, tw);
            Pass3(t, m, ty, tx, th, tw);
            Pass4(t, m, ty, tx, th, tw);
            Pass5(t, ty, tx, th, tw);
            Pass6(t, ty, tx, th, tw);
        });
        benchmark::DoNotOptimize(t.dst[1].data());
        benchmark::ClobberMemory();
    }
    SetPixels(state);
}
BENCHMARK(BM_DemosaicAllPasses)->Unit(benchmark::kMillisecond);

// One pass alone: every tile first gets the earlier passes (untimed), then
// the pass runs timed.
template <int kPass>
void BM_DemosaicPass(benchmark::State& state)
{
    const MosaicImage& m = Mosaic();
    TileBuffer t;
    for (auto _ : state)
    {
        ForEachTile([&](int ty, int tx, int th, int tw) {
            state.PauseTiming();
            if (kPass > 1) Pass1(t, m, ty, tx, th, tw);
            if (kPass > 2) Pass2(t, th, tw);
            if (kPass > 3) Pass3(t, m, ty, tx, th, tw);
            if (kPass > 4) Pass4(t, m, ty, tx, th, tw);
            if (kPass > 5) Pass5(t, ty, tx, th, tw);
            state.ResumeTiming();
            switch (kPass)
            {
            case 1: Pass1(t, m, ty, tx, th, tw); break;
            case 2: Pass2(t, th, tw); break;
            case 3: Pass3(t, m, ty, tx, th, tw); break;
            case 4: Pass4(t, m, ty, tx, th, tw); break;
            case 5: Pass5(t, ty, tx, th, tw); break;
            default: Pass6(t, ty, tx, th, tw); break;
            }
        });
        benchmark::ClobberMemory();
    }
    SetPixels(state);
}
BENCHMARK_TEMPLATE(BM_DemosaicPass, 1)->Name("BM_BayerGradients32")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DemosaicPass, 2)->Name("BM_BayerActivity32")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DemosaicPass, 3)->Name("BM_BayerInterpolateGreen32")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DemosaicPass, 4)->Name("BM_BayerInterpolateColors32")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DemosaicPass, 5)->Name("BM_BayerRefineNonGreen32")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DemosaicPass, 6)->Name("BM_BayerRefineGreenSites32")->Unit(benchmark::kMillisecond);

} // namespace
