// Arbitrary bytes through the PackBits and LZW expanders into a destination
// whose size the first two bytes choose. Neither may write past the
// destination; guard bytes behind it must survive.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_packbits_lzw.h"
#include "dng/dng_stream.h"

namespace
{

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

void CheckGuard(const std::vector<uint8_t>& buffer, size_t dstCount)
{
    for (size_t i = dstCount; i < buffer.size(); ++i)
        if (buffer[i] != kGuardByte)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t dstCount = (size_t)(data[0] | data[1] << 8) % 8192;
    const uint8_t* in = data + 2;
    const size_t inSize = size - 2;

    std::vector<uint8_t> buffer(dstCount + kGuard, kGuardByte);
    try
    {
        dng_stream stream(in, (uint32)inSize);
        (void)ExpandPackBits(stream, buffer.data(), (int32)dstCount);
    }
    catch (const dng_exception&)
    {
        // Short input ends the stream.
    }
    CheckGuard(buffer, dstCount);

    std::fill(buffer.begin(), buffer.end(), kGuardByte);
    dng_lzw_decoder decoder;
    (void)decoder.Decode(in, buffer.data(), (int32)inSize, (int32)dstCount);
    CheckGuard(buffer, dstCount);
    return 0;
}
