// Feeds arbitrary bytes as an XMP packet to the embedded-table extraction:
// the text scan, the table decoder and the XMP parse. Every table that
// lands in the dictionary is then decoded as a look table and an RGB table.

#include <cstddef>
#include <cstdint>

#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_look_table.h"
#include "dng/dng_memory.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_rgb_table.h"
#include "dng/dng_xmp.h"

namespace
{

struct decode_all : dng_big_table_dictionary
{
    dng_host* fHost = nullptr;
    void AddTable(const dng_fingerprint& fingerprint, const dng_ref_counted_block& block) override
    {
        const uint8* data = static_cast<const uint8*>(block.Buffer());
        dng_look_table look;
        (void)look.DecodeFromBinary(*fHost, data, block.LogicalSize());
        dng_rgb_table rgb;
        (void)rgb.DecodeFromBinary(*fHost, data, block.LogicalSize());
        dng_big_table_dictionary::AddTable(fingerprint, block);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    dng_host host;
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    dng_big_table_dictionary dictionary;
    try
    {
        ExtractBigTablesFromXMP(host, xmp, dictionary, data, (uint32)size);
    }
    catch (const dng_exception&)
    {
        // Malformed packets are reported, not crashes.
    }

    decode_all sink;
    sink.fHost = &host;
    dictionary.CopyTo(sink);

    FlushBigTableCaches();
    return 0;
}
