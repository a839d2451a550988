// The whole parse driver on arbitrary bytes: header, IFD chains, sub-IFDs,
// EXIF, GPS and interoperability directories, maker notes and DNG private
// data, then finalisation and the validity check. Only dng_exception may
// leave them, and the structure limits must hold whatever the input.

#include <cstdint>
#include <cstdlib>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_info.h"
#include "dng/dng_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    dng_host host;
    dng_info info;
    dng_stream stream(data, (uint32)size);
    try
    {
        info.Parse(host, stream);
    }
    catch (const dng_exception&)
    {
    }
    try
    {
        info.PostParse(host);
        info.IsValidDNG();
    }
    catch (const dng_exception&)
    {
    }

    if (info.fIFD.size() > dng_info::kMaxIFDs ||
        info.fChainedIFD.size() > dng_info::kMaxChainedIFDs ||
        info.fChainedSubIFD.size() != info.fChainedIFD.size())
        std::abort();
    for (const auto& list : info.fChainedSubIFD)
        if (list.size() > dng_info::kMaxChainedSubIFDs)
            std::abort();
    return 0;
}
