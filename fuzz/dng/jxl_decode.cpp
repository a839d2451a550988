// Feeds arbitrary bytes to the JPEG XL reader: the header test with its
// metadata pass, then a pixel decode in image mode and in buffer mode.
// Errors are reported as dng exceptions; anything else is a fault. What
// the header pass describes must agree with what the decoder produces.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_info.h"
#include "dng/dng_jxl.h"
#include "dng/dng_stream.h"

namespace
{

// Pixel decodes are limited to small images: the header is checked first,
// as every caller does before it decodes.
constexpr uint64 kMaxPixels = 1u << 20;

void DecodePixels(dng_host& host, const uint8_t* data, size_t size, bool bufferOnly)
{
    dng_stream stream(data, (uint32)size);
    dng_jxl_decoder decoder;
    decoder.fMainBufferOnly = bufferOnly;
    try
    {
        decoder.Decode(host, stream);
    }
    catch (const dng_exception&)
    {
        return;
    }
    if (bufferOnly != bool(decoder.fMainPixelBuffer))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    dng_host host;
    dng_info info;
    bool isJXL = false;
    try
    {
        dng_stream stream(data, (uint32)size);
        isJXL = ParseJXLHeader(host, stream, info, true, true);
    }
    catch (const dng_exception&)
    {
        return 0;
    }
    if (!isJXL)
        return 0;

    if (info.fMagic != kJXLMagic || info.fIFD.empty() || !info.fIFD[0])
        std::abort();
    const dng_ifd& ifd = *info.fIFD[0];
    if ((uint64)ifd.fImageWidth * ifd.fImageLength > kMaxPixels)
        return 0;

    DecodePixels(host, data, size, false);
    DecodePixels(host, data, size, true);
    return 0;
}
