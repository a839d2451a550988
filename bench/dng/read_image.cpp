// Reading a 24-megapixel tiled lossless JPEG raw (6016 x 4000, 16 bits,
// 256 x 256 tiles) from memory on 1 and on 8 threads. The 8-thread case
// reports "speedup": one single-threaded read's time over its own mean.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dng/dng_area_task.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_lossless_jpeg.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_read_image.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_threaded_host.h"

namespace
{

using dng_test::threaded_host;

constexpr uint32 kWidth = 6016;
constexpr uint32 kHeight = 4000;
constexpr uint32 kTile = 256;

struct raw_file
{
    std::vector<uint8> bytes;
    std::unique_ptr<dng_ifd> ifd;
};

// Eight distinct noisy tiles, stored round-robin, then the offset and byte
// count arrays the reader fetches for images of more than 32 tiles.
const raw_file& File()
{
    static raw_file file = [] {
        raw_file f;
        std::mt19937 rng(7);
        std::vector<std::vector<uint8>> encoded;
        std::vector<uint16> samples(kTile * kTile);
        for (int t = 0; t < 8; ++t)
        {
            for (uint32 r = 0; r < kTile; ++r)
                for (uint32 c = 0; c < kTile; ++c)
                    samples[r * kTile + c] = (uint16)((r * 13 + c * 7 + t * 1000) % 4096 + rng() % 64);
            dng_memory_stream stream(gDefaultDNGMemoryAllocator);
            EncodeLosslessJPEG(samples.data(), kTile, kTile, 1, 12, kTile, 1, stream);
            std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(gDefaultDNGMemoryAllocator));
            encoded.emplace_back(block->Buffer_uint8(), block->Buffer_uint8() + block->LogicalSize());
        }
        const uint32 across = (kWidth + kTile - 1) / kTile;
        const uint32 down = (kHeight + kTile - 1) / kTile;
        const uint32 count = across * down;
        std::vector<uint32> offsets, counts;
        f.bytes.assign(8, 0);
        for (uint32 i = 0; i < count; ++i)
        {
            const std::vector<uint8>& tile = encoded[i % encoded.size()];
            offsets.push_back((uint32)f.bytes.size());
            counts.push_back((uint32)tile.size());
            f.bytes.insert(f.bytes.end(), tile.begin(), tile.end());
        }
        const uint64 offsetsAt = f.bytes.size();
        f.bytes.resize(f.bytes.size() + count * 8);
        std::memcpy(&f.bytes[offsetsAt], offsets.data(), count * 4);
        std::memcpy(&f.bytes[offsetsAt + count * 4], counts.data(), count * 4);

        f.ifd = std::make_unique<dng_ifd>();
        dng_ifd& ifd = *f.ifd;
        ifd.fImageWidth = kWidth;
        ifd.fImageLength = kHeight;
        ifd.fBitsPerSample[0] = 16;
        ifd.fCompression = 7;
        ifd.fUsesTiles = true;
        ifd.fTileWidth = kTile;
        ifd.fTileLength = kTile;
        ifd.fTileOffsetsType = ttLong;
        ifd.fTileOffsetsCount = count;
        ifd.fTileOffsetsOffset = offsetsAt;
        ifd.fTileByteCountsType = ttLong;
        ifd.fTileByteCountsCount = count;
        ifd.fTileByteCountsOffset = offsetsAt + count * 4;
        return f;
    }();
    return file;
}

void ReadOnce(dng_host& host, dng_image& image)
{
    const raw_file& f = File();
    dng_stream stream(f.bytes.data(), (uint32)f.bytes.size());
    dng_read_image reader;
    reader.Read(host, *f.ifd, stream, image, nullptr, nullptr);
}

double SingleThreadSeconds()
{
    static const double seconds = [] {
        threaded_host host(1);
        dng_simple_image image(dng_rect(kHeight, kWidth), 1, ttShort, host.Allocator());
        const auto start = std::chrono::steady_clock::now();
        ReadOnce(host, image);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return seconds;
}

void BM_ReadTiledLosslessJPEG(benchmark::State& state)
{
    const uint32 threads = (uint32)state.range(0);
    threaded_host host(threads);
    dng_simple_image image(dng_rect(kHeight, kWidth), 1, ttShort, host.Allocator());
    const double single = threads > 1 ? SingleThreadSeconds() : 0.0;
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ReadOnce(host, image);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kWidth * kHeight * 2);
    if (threads > 1 && total > 0.0)
        state.counters["speedup"] = single / (total / (double)state.iterations());
}

BENCHMARK(BM_ReadTiledLosslessJPEG)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
