// Feeds arbitrary bytes to the camera profile stream reader (which reaches
// the masked RGB tables, gain table map, dynamic range and illuminant data
// readers through its tags), and directly to the RGBTables and gain table
// map readers in both byte orders. Whatever parses is written back out.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dng/dng_camera_profile_info.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    {
        dng_stream stream(data, (uint32)size);
        dng_camera_profile_info info;
        (void)info.ParseExtended(stream);
    }

    dng_host host;
    for (bool bigEndian : {false, true})
    {
        try
        {
            dng_stream stream(data, (uint32)size);
            stream.SetSwapBytes(bigEndian);
            std::unique_ptr<dng_masked_rgb_tables> tables =
                ParseMaskedRGBTables(host, stream, bigEndian);
            if (tables)
            {
                dng_memory_stream out(gDefaultDNGMemoryAllocator);
                tables->PutStream(out);
            }
        }
        catch (const dng_exception&)
        {
        }

        try
        {
            dng_stream stream(data, (uint32)size);
            stream.SetSwapBytes(bigEndian);
            std::unique_ptr<dng_gain_table_map> map(
                dng_gain_table_map::GetStream(host, stream, !bigEndian));
            (void)map->GetFingerprint();
        }
        catch (const dng_exception&)
        {
        }
    }
    return 0;
}
