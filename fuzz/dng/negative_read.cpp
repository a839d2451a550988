// A whole raw read on arbitrary bytes: the parse driver, then the negative's
// parse, post-parse, stage 1 read and stage 2 and 3 builds. Only
// dng_exception may leave them.

#include <cstdint>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_stream.h"

namespace
{

// Keeps one run small: images beyond this many samples are skipped (the
// reader itself accepts them; the harness just must not spend gigabytes).
constexpr uint64_t kMaxSamples = 1u << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    dng_host host;
    host.SetPreferredSize(64);
    dng_info info;
    dng_stream stream(data, (uint32)size);
    try
    {
        info.Parse(host, stream);
        info.PostParse(host);
        if (!info.IsValidDNG())
            return 0;
        const dng_ifd& main = *info.fIFD[(size_t)info.fMainIndex];
        if ((uint64_t)main.fImageWidth * main.fImageLength * main.fSamplesPerPixel > kMaxSamples)
            return 0;

        std::unique_ptr<dng_negative> negative(host.MakeNegative());
        negative->Parse(host, stream, info);
        negative->PostParse(host, stream, info);
        negative->ReadStage1Image(host, stream, info);
        negative->BuildStage2(host);
        negative->BuildStage3(host);
    }
    catch (const dng_exception&)
    {
    }
    return 0;
}
