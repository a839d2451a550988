// Buffered typed reads: 10^7 16-bit values in the byte-swapped order, the
// common case of a big-endian file on this little-endian host.

#include <benchmark/benchmark.h>

#include <vector>

#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint32 kValues = 10000000;

dng_memory_stream& Source()
{
    static dng_memory_stream* stream = [] {
        auto* s = new dng_memory_stream(gDefaultDNGMemoryAllocator);
        std::vector<uint16> values(kValues);
        for (uint32 i = 0; i < kValues; ++i)
            values[i] = (uint16)(i * 40503u);
        s->Put(values.data(), kValues * 2);
        s->Flush();
        return s;
    }();
    return *stream;
}

void BM_StreamGetUint16Swapped(benchmark::State& state)
{
    dng_memory_stream& s = Source();
    for (auto _ : state)
    {
        TempBigEndian big(s);
        s.SetReadPosition(0);
        uint32 sum = 0;
        for (uint32 i = 0; i < kValues; ++i)
            sum += s.Get_uint16();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kValues);
    state.SetBytesProcessed((int64_t)state.iterations() * kValues * 2);
}
BENCHMARK(BM_StreamGetUint16Swapped)->Unit(benchmark::kMillisecond);

// The same values read as field type SHORT through the converting reader.
void BM_StreamTagValueShortSwapped(benchmark::State& state)
{
    dng_memory_stream& s = Source();
    for (auto _ : state)
    {
        TempBigEndian big(s);
        s.SetReadPosition(0);
        uint32 sum = 0;
        for (uint32 i = 0; i < kValues; ++i)
            sum += s.TagValue_uint32(3);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kValues);
}
BENCHMARK(BM_StreamTagValueShortSwapped)->Unit(benchmark::kMillisecond);

} // namespace
