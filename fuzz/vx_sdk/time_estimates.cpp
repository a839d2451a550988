// Feeds arbitrary bytes to the time-estimates reader. A damaged file must be
// logged and ignored; every recorder read must hold usable values within
// its limit.
//
// Seed: a file with one recorder of two times.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_stream.h"
#include "dng/dng_xmp_sdk.h"
#include "vx_sdk/source/runtime/vx_time_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = []
    {
        dng_xmp_sdk::InitializeSDK();
        return true;
    }();
    (void)ready;
    if (size > 1 << 20)
        return 0;
    try
    {
        vx_time_recorder_manager manager;
        dng_stream stream(data, (uint32)size);
        manager.ReadStream(gDefaultDNGMemoryAllocator, stream);
        for (auto& [name, recorder] : manager.Recorders())
        {
            const auto times = recorder->Times();
            if (name.IsEmpty() || times.empty() || times.size() > recorder->MaxEntries() ||
                recorder->MaxEntries() > kTimeRecorderMaxEntries)
                std::abort();
            for (double t : times)
                if (!(t >= 0.0) || !std::isfinite(t))
                    std::abort();
        }
    }
    catch (const dng_exception&)
    {
    }
    return 0;
}
