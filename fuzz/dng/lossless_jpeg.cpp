// Arbitrary bytes as a lossless JPEG tile, then the same bytes as samples
// through the encoder and back. The decoder may reject input but must stay
// within its size bound and spool whole rows; the round trip must be exact.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_lossless_jpeg.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"

namespace
{

// Keeps a fuzz case cheap: a lying header cannot make the decoder produce
// more than this.
constexpr uint32 kMaxDecoded = 1u << 20;

// The limit is the decoded size the caller allowed: the decoder must never
// spool past it, whatever size that is (the round trip below decodes inputs
// larger than kMaxDecoded on purpose).
class checking_spooler : public dng_spooler
{
public:
    explicit checking_spooler(uint64_t limit) : fLimit(limit) {}
    void Spool(const void* data, uint32 count) override
    {
        if (count == 0 || count % 2 != 0 || (fRowBytes && count != fRowBytes))
            std::abort();
        fRowBytes = count;
        fTotal += count;
        if (fTotal > fLimit)
            std::abort();
        const uint8_t* p = (const uint8_t*)data;
        fSamples.insert(fSamples.end(), (const uint16*)p, (const uint16*)(p + count));
    }
    uint64_t fLimit;
    uint32 fRowBytes = 0;
    uint64_t fTotal = 0;
    std::vector<uint16> fSamples;
};

void RoundTrip(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    const uint32 channels = 1 + data[0] % 4;
    const uint32 bits = 2 + data[1] % 15;
    const uint32 columns = 1 + data[2] % 16;
    const uint32 pixels = (uint32)(size - 3) / 2 / channels;
    if (pixels < columns)
        return;
    const uint32 rows = pixels / columns;
    std::vector<uint16> samples(rows * columns * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (uint16)(data[3 + 2 * i] | data[4 + 2 * i] << 8);
    // The encoder codes differences modulo 2^16 whatever the declared depth.
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    EncodeLosslessJPEG(samples.data(), rows, columns, channels, bits,
                       (int32)(columns * channels), (int32)channels, stream);
    stream.Flush();
    stream.SetReadPosition(0);
    const uint32 expected = (uint32)samples.size() * 2;
    checking_spooler spooler(expected);
    DecodeLosslessJPEG(stream, spooler, expected, expected, false, stream.Length());
    if (spooler.fSamples != samples)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    for (int variant = 0; variant < 2; ++variant)
    {
        dng_stream stream(data, (uint32)size);
        checking_spooler spooler(kMaxDecoded);
        try
        {
            DecodeLosslessJPEG(stream, spooler, 0, kMaxDecoded, variant == 1,
                               variant == 1 ? size : size / 2);
        }
        catch (const dng_exception&)
        {
            // Rejected input is fine.
        }
    }
    try
    {
        RoundTrip(data, size);
    }
    catch (const dng_exception&)
    {
        // Only allocation failures can land here.
    }
    return 0;
}
