// Row kernels of the noise-reduction, resampling and mosaic stages on one
// thread, each over a 256 x 256 tile (the stages' default tile) repeated
// enough to be timed. Items are output samples.

#include <benchmark/benchmark.h>

#include "kernels/vx_kernels_bayer_hot_pixel.h"
#include "kernels/vx_kernels_green_balance.h"
#include "kernels/vx_kernels_range_smooth.h"
#include "kernels/vx_kernels_rank_clip.h"
#include "kernels/vx_kernels_resample.h"
#include "kernels/vx_kernels_three_tap.h"
#include "kernels/vx_kernels_wavelet.h"

#include <random>
#include <type_traits>
#include <vector>

namespace
{

constexpr int kTile = 256;
constexpr int kBorder = 8;
constexpr int kStride = kTile + 2 * kBorder;

template <typename T>
std::vector<T> Plane(T lo, T hi)
{
    std::vector<T> v((size_t)kStride * kStride);
    std::mt19937 rng(5);
    if constexpr (std::is_floating_point_v<T>)
    {
        std::uniform_real_distribution<T> d(lo, hi);
        for (auto& x : v)
            x = d(rng);
    }
    else
    {
        std::uniform_int_distribution<int> d(lo, hi);
        for (auto& x : v)
            x = (T)d(rng);
    }
    return v;
}

template <typename T>
T* At(std::vector<T>& v, int y, int x)
{
    return v.data() + (ptrdiff_t)(y + kBorder) * kStride + x + kBorder;
}

void Items(benchmark::State& state)
{
    state.SetItemsProcessed((int64_t)state.iterations() * kTile * kTile);
}

void BM_BayerHotPixel16(benchmark::State& state)
{
    auto src = Plane<uint16>(1000, 3000);
    std::vector<uint16> dst(kTile);
    for (auto _ : state)
        for (int y = 0; y < kTile; y++)
            RefBayerHotPixel16(At(src, y - 2, 0), At(src, y - 1, 0), At(src, y, 0),
                               At(src, y + 1, 0), At(src, y + 2, 0), dst.data(), kTile, y & 1,
                               8000, 6000);
    Items(state);
}
BENCHMARK(BM_BayerHotPixel16);

void BM_GreenBalancePasses(benchmark::State& state)
{
    auto src = Plane<real32>(0.3f, 0.6f);
    auto p0 = Plane<real32>(0, 0), p1 = Plane<real32>(0, 0), dst = Plane<real32>(0, 0);
    const real32 w[4] = {5912.0f / 16384, 3948.0f / 16384, 1144.0f / 16384, 144.0f / 16384};
    for (auto _ : state)
    {
        RefGreenSplitDifference32(At(src, -6, -6), At(p0, -6, -6), kTile + 12, kTile + 12, kStride,
                                  kStride, 0, 1);
        RefGreenSplitBlurDiagonal32(At(p0, -3, -3), At(p1, -3, -3), kTile + 6, kTile + 6, kStride,
                                    kStride, 3, w, 0);
        RefGreenSplitHighPass32(At(p1, 0, 0), At(p0, 0, 0), kTile, kTile, kStride, kStride, 3, w,
                                0);
        RefGreenSplitCorrect32(At(src, 0, 0), At(p0, 0, 0), At(dst, 0, 0), kTile, kTile, kStride,
                               -0.01f, 0.01f, -0.01f, 0.01f, kStride, kStride, 0, 1);
    }
    Items(state);
}
BENCHMARK(BM_GreenBalancePasses);

void BM_HResampleRowsS16Bicubic(benchmark::State& state)
{
    auto src = Plane<int16>(-32768, 32767);
    std::vector<int16> w(128 * 8, 0);
    for (int p = 0; p < 128; p++)
    {
        w[p * 8 + 0] = -1024;
        w[p * 8 + 1] = 9216;
        w[p * 8 + 2] = 9216;
        w[p * 8 + 3] = -1024;
    }
    std::vector<int16> dst((size_t)kTile * kTile);
    const int64 one = int64(1) << 32;
    for (auto _ : state)
        RefHResampleRowsS16(At(src, 0, 0), dst.data(), kTile, kTile, kStride, kTile,
                            one / 3, one * 9 / 10, 0, int64(kTile - 2) << 32, w.data(), 4, 8);
    Items(state);
}
BENCHMARK(BM_HResampleRowsS16Bicubic);

void BM_VResampleRow32(benchmark::State& state)
{
    auto src = Plane<real32>(0, 1);
    std::vector<real32> dst(kTile);
    const real32 w[4] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
    for (auto _ : state)
        for (int y = 0; y < kTile; y++)
            RefVResampleRow32(At(src, y - 1, 0), dst.data(), kTile, kStride, w, 4);
    Items(state);
}
BENCHMARK(BM_VResampleRow32);

void BM_WaveletLevel32(benchmark::State& state)
{
    auto img = Plane<real32>(0, 1);
    std::vector<real32> low(kTile), high(kTile + 1);
    for (auto _ : state)
    {
        RefWaveletForwardRows32(At(img, 0, 0), low.data(), high.data() + 1, kTile, kTile, kStride);
        RefWaveletForwardColumns32(At(img, 0, 0), low.data(), high.data() + 1, kTile, kTile / 2,
                                   kStride);
        RefWaveletInverseColumns32(At(img, 0, 0), low.data(), high.data() + 1, kTile, kTile / 2,
                                   kStride);
        RefWaveletInverseRows32(At(img, 0, 0), low.data(), high.data() + 1, kTile, kTile, kStride,
                                true);
    }
    Items(state);
}
BENCHMARK(BM_WaveletLevel32);

void BM_GradientRangeSmooth32(benchmark::State& state)
{
    auto src = Plane<real32>(0.4f, 0.6f);
    std::vector<real32> dst(kTile);
    for (auto _ : state)
        for (int y = 0; y < kTile; y++)
            RefGradientRangeSmooth32(At(src, y, 0), dst.data(), kTile, kStride, 8.0f, 0.8f);
    Items(state);
}
BENCHMARK(BM_GradientRangeSmooth32);

void BM_GuidedRangeSmooth32(benchmark::State& state)
{
    auto g = Plane<real32>(0.4f, 0.6f), a = Plane<real32>(0.4f, 0.6f), b = Plane<real32>(0.4f, 0.6f);
    std::vector<real32> da(kTile), db(kTile);
    for (auto _ : state)
        for (int y = 0; y < kTile; y++)
            RefGuidedRangeSmooth32(At(g, y, 0), At(a, y, 0), At(b, y, 0), da.data(), db.data(),
                                   kTile, kStride, 8.0f, 6.0f, 6.0f);
    Items(state);
}
BENCHMARK(BM_GuidedRangeSmooth32);

void BM_RankClipS16(benchmark::State& state)
{
    auto src = Plane<int16>(-32768, 32767);
    std::vector<int16> dst(kTile);
    for (auto _ : state)
        for (int y = 0; y < kTile; y++)
            RefRankClipS16(At(src, y - 1, 0), At(src, y, 0), At(src, y + 1, 0), dst.data(), kTile,
                           384);
    Items(state);
}
BENCHMARK(BM_RankClipS16);

void BM_Blur3Separable32(benchmark::State& state)
{
    auto src = Plane<real32>(0, 1);
    std::vector<real32> ring(kTile + 2), dst(kTile);
    for (auto _ : state)
        for (int y = 0; y < kTile; y++)
        {
            RefBlur3Vertical32(At(src, y, -1), ring.data(), kTile + 2, kStride, 0.2f);
            RefBlur3Horizontal32(ring.data() + 1, dst.data(), kTile, 0.2f);
        }
    Items(state);
}
BENCHMARK(BM_Blur3Separable32);

} // namespace
