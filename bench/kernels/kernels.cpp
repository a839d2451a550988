// Table-map and area-conversion kernels against memcpy of the same area.
// Every benchmark reports items (samples) per second, so the figures read
// directly as megasamples per second; one sample per pixel here (a single
// plane), so they are megapixels per second as well. The area (2048 x 1024
// samples) is larger than the caches, as a full-size image plane is.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "kernels/vx_kernel_suite.h"

namespace
{

constexpr uint32 kRows = 1024;
constexpr uint32 kCols = 2048;
constexpr size_t kSamples = (size_t)kRows * kCols;

template <typename T> std::vector<T> Filled(T scale)
{
    std::vector<T> v(kSamples);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = (T)((i * 2654435761u >> 8) % 65536) * scale;
    return v;
}

void Report(benchmark::State& state)
{
    state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)kSamples);
}

template <typename T> void BM_Memcpy(benchmark::State& state)
{
    std::vector<T> src(kSamples, (T)1), dst(kSamples);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), kSamples * sizeof(T));
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_Memcpy<uint8>)->Name("Memcpy8");
BENCHMARK(BM_Memcpy<uint16>)->Name("Memcpy16");
BENCHMARK(BM_Memcpy<real32>)->Name("Memcpy32");

std::vector<uint16> Curve()
{
    std::vector<uint16> t(65536);
    for (uint32 i = 0; i < 65536; i++)
        t[i] = (uint16)((uint64)i * i / 65535);
    return t;
}

void BM_MapTable16(benchmark::State& state)
{
    const std::vector<uint16> table = Curve();
    std::vector<uint16> src = Filled<uint16>(1), dst(kSamples);
    for (auto _ : state)
    {
        for (uint32 r = 0; r < kRows; r++)
            gVXKernelSuite.MapTable16(src.data() + (size_t)r * kCols,
                                      dst.data() + (size_t)r * kCols, kCols, table.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_MapTable16);

void BM_MapTableS16_InPlace(benchmark::State& state)
{
    const std::vector<uint16> table = Curve();
    std::vector<int16> data = Filled<int16>(1);
    for (auto _ : state)
    {
        for (uint32 r = 0; r < kRows; r++)
        {
            int16* row = data.data() + (size_t)r * kCols;
            gVXKernelSuite.MapTableS16(row, row, kCols, table.data());
        }
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_MapTableS16_InPlace);

template <typename S, typename D, typename Call>
void RunConvert(benchmark::State& state, S scale, Call call)
{
    std::vector<S> src = Filled<S>(scale);
    std::vector<D> dst(kSamples);
    for (auto _ : state)
    {
        call(src.data(), dst.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

#define VX_AREA kRows, kCols, 1, (int32)kCols, (int32)kCols, 0, 0

void BM_Convert8ToS16(benchmark::State& s)
{
    RunConvert<uint8, int16>(s, (uint8)1,
                             [](auto* a, auto* b) { gVXKernelSuite.Convert8ToS16(a, b, VX_AREA); });
}
void BM_ConvertS16To8(benchmark::State& s)
{
    RunConvert<int16, uint8>(s, (int16)1,
                             [](auto* a, auto* b) { gVXKernelSuite.ConvertS16To8(a, b, VX_AREA); });
}
void BM_ConvertS16To32(benchmark::State& s)
{
    RunConvert<int16, real32>(
        s, (int16)1, [](auto* a, auto* b) { gVXKernelSuite.ConvertS16To32(a, b, VX_AREA, 65535); });
}
void BM_Convert16To32(benchmark::State& s)
{
    RunConvert<uint16, real32>(
        s, (uint16)1, [](auto* a, auto* b) { gVXKernelSuite.Convert16To32(a, b, VX_AREA, 65535); });
}
void BM_Convert32ToS16(benchmark::State& s)
{
    RunConvert<real32, int16>(s, 1.0f / 65536.0f,
                              [](auto* a, auto* b)
                              { gVXKernelSuite.Convert32ToS16(a, b, VX_AREA, 65535); });
}
void BM_Convert32To16(benchmark::State& s)
{
    RunConvert<real32, uint16>(s, 1.0f / 65536.0f,
                               [](auto* a, auto* b)
                               { gVXKernelSuite.Convert32To16(a, b, VX_AREA, 65535); });
}
void BM_Convert32To8(benchmark::State& s)
{
    RunConvert<real32, uint8>(s, 1.0f / 65536.0f,
                              [](auto* a, auto* b)
                              { gVXKernelSuite.Convert32To8(a, b, VX_AREA, 255); });
}
void BM_Convert8To32(benchmark::State& s)
{
    RunConvert<uint8, real32>(
        s, (uint8)1, [](auto* a, auto* b) { gVXKernelSuite.Convert8To32(a, b, VX_AREA, 255); });
}

const std::vector<uint16>& Dither()
{
    static const std::vector<uint16> d = []
    {
        std::vector<uint16> v(128 * 128);
        for (size_t i = 0; i < v.size(); i++)
            v[i] = (uint16)(i * 40503u);
        return v;
    }();
    return d;
}

void BM_DitherS16To8(benchmark::State& s)
{
    RunConvert<int16, uint8>(
        s, (int16)1,
        [](auto* a, auto* b)
        { gVXKernelSuite.DitherS16To8(a, Dither().data(), b, VX_AREA, 128, 3, 5, 127); });
}
void BM_Dither32To16(benchmark::State& s)
{
    RunConvert<real32, uint16>(
        s, 1.0f / 65536.0f,
        [](auto* a, auto* b)
        { gVXKernelSuite.Dither32To16(a, Dither().data(), b, VX_AREA, 128, 3, 5, 127); });
}

BENCHMARK(BM_Convert8ToS16);
BENCHMARK(BM_ConvertS16To8);
BENCHMARK(BM_ConvertS16To32);
BENCHMARK(BM_Convert16To32);
BENCHMARK(BM_Convert32ToS16);
BENCHMARK(BM_Convert32To16);
BENCHMARK(BM_Convert32To8);
BENCHMARK(BM_Convert8To32);
BENCHMARK(BM_DitherS16To8);
BENCHMARK(BM_Dither32To16);

} // namespace
