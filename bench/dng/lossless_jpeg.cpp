// Single-threaded lossless JPEG tile decoding of a 24-megapixel 14-bit raw
// image stored as two interleaved components per frame pixel (3000 x 4000
// frame pixels), plus encoding of the same image. Counter: megapixels per
// second of raw image (two per frame pixel).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dng/dng_lossless_jpeg.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint32 kColumns = 3000;
constexpr uint32 kRows = 4000;
constexpr uint32 kChannels = 2;
constexpr double kMegapixels = double(kColumns) * kRows * kChannels / 1e6;

const std::vector<uint16>& Samples()
{
    static const std::vector<uint16> samples = [] {
        // Smooth shading with photon-like noise, the way a 14-bit sensor
        // sees an ordinary scene.
        std::vector<uint16> s((size_t)kColumns * kRows * kChannels);
        std::mt19937 rng(12345);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (uint32 r = 0; r < kRows; ++r)
            for (uint32 c = 0; c < kColumns; ++c)
                for (uint32 k = 0; k < kChannels; ++k)
                {
                    const double base = 2000.0 + 1500.0 * std::sin(r * 0.0021 + k) *
                                                     std::cos(c * 0.0017) +
                                        600.0 * (double)c / kColumns;
                    const double v = base + noise(rng) * std::sqrt(base) * 0.6;
                    s[((size_t)r * kColumns + c) * kChannels + k] =
                        (uint16)std::min(16383.0, std::max(0.0, v));
                }
        return s;
    }();
    return samples;
}

const std::vector<uint8>& Encoded()
{
    static const std::vector<uint8> tile = [] {
        const std::vector<uint16>& s = Samples();
        dng_memory_stream stream(gDefaultDNGMemoryAllocator);
        EncodeLosslessJPEG(s.data(), kRows, kColumns, kChannels, 14, kColumns * kChannels,
                           kChannels, stream);
        stream.Flush();
        std::vector<uint8> out((size_t)stream.Length());
        stream.SetReadPosition(0);
        stream.Get(out.data(), (uint32)out.size());
        return out;
    }();
    return tile;
}

class copy_spooler : public dng_spooler
{
public:
    explicit copy_spooler(uint8* dst) : fDst(dst) {}
    void Spool(const void* data, uint32 count) override
    {
        std::memcpy(fDst, data, count);
        fDst += count;
    }

private:
    uint8* fDst;
};

void BM_DecodeLosslessJPEG_14bit_2ch(benchmark::State& state)
{
    const std::vector<uint8>& tile = Encoded();
    const uint32 size = kColumns * kRows * kChannels * 2;
    std::vector<uint8> image(size);
    for (auto _ : state)
    {
        dng_stream stream(tile.data(), (uint32)tile.size());
        copy_spooler spooler(image.data());
        DecodeLosslessJPEG(stream, spooler, size, size, false, tile.size());
        benchmark::DoNotOptimize(image.data());
    }
    if (std::memcmp(image.data(), Samples().data(), size) != 0)
        state.SkipWithError("decoded image differs from the source");
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * state.iterations(),
                                                benchmark::Counter::kIsRate);
    state.counters["bits/sample"] = tile.size() * 8.0 / (kMegapixels * 1e6);
}
BENCHMARK(BM_DecodeLosslessJPEG_14bit_2ch)->Unit(benchmark::kMillisecond);

void BM_EncodeLosslessJPEG_14bit_2ch(benchmark::State& state)
{
    const std::vector<uint16>& s = Samples();
    for (auto _ : state)
    {
        dng_memory_stream stream(gDefaultDNGMemoryAllocator);
        EncodeLosslessJPEG(s.data(), kRows, kColumns, kChannels, 14, kColumns * kChannels,
                           kChannels, stream);
        stream.Flush();
        benchmark::DoNotOptimize(stream.Length());
    }
    state.counters["MP/s"] = benchmark::Counter(kMegapixels * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeLosslessJPEG_14bit_2ch)->Unit(benchmark::kMillisecond);

} // namespace
