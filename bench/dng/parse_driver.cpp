// Parsing the directory structure and EXIF of a 25 MB raw-like TIFF held in
// memory. The stream counts the bytes its device delivers: the parse must
// read only the directories and the values it keeps, not the image data.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_exif.h"
#include "dng/dng_info.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint32 kWidth = 4096;
constexpr uint32 kHeight = 3072;
constexpr uint32 kBytesPerPixel = 2;
constexpr uint32 kStrips = 768;
constexpr uint32 kImageBytes = kWidth * kHeight * kBytesPerPixel;

// A little-endian file: header, the image data, then IFD 0 with its values
// and the EXIF directory at the end, as many raw files are laid out.
class raw_like_file
{
public:
    raw_like_file()
    {
        Put16(0x4949);
        Put16(42);
        Put32(0); // patched
        for (uint32 i = 0; i < kImageBytes; ++i)
            fBytes.push_back((uint8)(i * 2654435761u >> 24));

        const uint32 stripBytes = kImageBytes / kStrips;
        std::vector<uint32> offsets, counts;
        for (uint32 s = 0; s < kStrips; ++s)
        {
            offsets.push_back(8 + s * stripBytes);
            counts.push_back(stripBytes);
        }
        const uint32 offsetsAt = PutArray(offsets);
        const uint32 countsAt = PutArray(counts);
        const uint32 makeAt = PutText("Bench Camera Maker");
        const uint32 exposureAt = Size();
        Put32(1);
        Put32(250);

        const uint32 exifAt = Size();
        Put16(3);
        Entry(33434, 5, 1, exposureAt);
        Entry(34855, 3, 1, 800);
        Entry(36864, 7, 4, 0x31333230);
        Put32(0);

        const uint32 ifd0 = Size();
        Put16(11);
        Entry(254, 4, 1, 0);
        Entry(256, 4, 1, kWidth);
        Entry(257, 4, 1, kHeight);
        Entry(258, 3, 1, 16);
        Entry(259, 3, 1, 1);
        Entry(262, 3, 1, 32803);
        Entry(271, 2, 19, makeAt);
        Entry(273, 4, kStrips, offsetsAt);
        Entry(277, 3, 1, 1);
        Entry(279, 4, kStrips, countsAt);
        Entry(34665, 4, 1, exifAt);
        Put32(0);
        std::memcpy(&fBytes[4], &ifd0, 4);
    }

    const std::vector<uint8>& Bytes() const { return fBytes; }

private:
    uint32 Size() const { return (uint32)fBytes.size(); }
    void Put16(uint32 v)
    {
        fBytes.push_back((uint8)v);
        fBytes.push_back((uint8)(v >> 8));
    }
    void Put32(uint32 v)
    {
        Put16(v & 0xFFFF);
        Put16(v >> 16);
    }
    void Entry(uint32 code, uint32 type, uint32 count, uint32 value)
    {
        Put16(code);
        Put16(type);
        Put32(count);
        Put32(value);
    }
    uint32 PutArray(const std::vector<uint32>& values)
    {
        const uint32 at = Size();
        for (uint32 v : values)
            Put32(v);
        return at;
    }
    uint32 PutText(const char* text)
    {
        const uint32 at = Size();
        fBytes.insert(fBytes.end(), text, text + std::strlen(text) + 1);
        if (fBytes.size() & 1)
            fBytes.push_back(0);
        return at;
    }

    std::vector<uint8> fBytes;
};

// A device stream over memory that counts what it delivers.
class counting_stream : public dng_stream
{
public:
    explicit counting_stream(const std::vector<uint8>& bytes) : fBytes(bytes) {}
    uint64 BytesRead() const { return fRead; }

protected:
    uint64 DoGetLength() override { return fBytes.size(); }
    void DoRead(void* data, uint32 count, uint64 offset) override
    {
        std::memcpy(data, fBytes.data() + offset, count);
        fRead += count;
    }

private:
    const std::vector<uint8>& fBytes;
    uint64 fRead = 0;
};

void BM_ParseDirectoriesAndExif(benchmark::State& state)
{
    static const raw_like_file file;
    uint64 bytesRead = 0;
    for (auto _ : state)
    {
        counting_stream stream(file.Bytes());
        dng_host host;
        dng_info info;
        info.Parse(host, stream);
        info.PostParse(host);
        benchmark::DoNotOptimize(info.fExif.get());
        if (info.fIFD.size() != 1 || info.fIFD[0]->fTileOffsetsCount != kStrips)
            state.SkipWithError("the file did not parse as built");
        bytesRead = stream.BytesRead();
    }
    state.counters["bytes_read"] = (double)bytesRead;
    state.counters["file_bytes"] = (double)file.Bytes().size();
}
BENCHMARK(BM_ParseDirectoriesAndExif)->Unit(benchmark::kMicrosecond);

} // namespace
