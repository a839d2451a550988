// Feeds arbitrary bytes to the engine's settings, retouch and AI look table
// readers: straight into each reader and as a binary form. A table that reads must
// hold a valid block and write back to the same fingerprint; failures may
// only be reported as dng_exception.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "vx_sdk/source/settings/vx_big_table.h"

namespace
{

template <class Table> void Exercise(dng_host& host, Table table, const uint8_t* data, size_t size)
{
    try
    {
        Table direct = table;
        dng_stream stream(data, (uint32)size);
        stream.SetSwapBytes(false);
        if (direct.GetStream(stream) && !direct.IsValid() && direct.Block().LogicalSize() != 0)
            __builtin_trap();
    }
    catch (const dng_exception&)
    {
    }

    Table decoded = table;
    if (!decoded.DecodeFromBinary(host, data, (uint32)size) || !decoded.IsValid())
        return;
    uint32 n = 0;
    std::unique_ptr<dng_memory_block> binary(decoded.EncodeAsBinary(host.Allocator(), n));
    Table again = table;
    if (!again.DecodeFromBinary(host, binary->Buffer_uint8(), n) ||
        again.Fingerprint() != decoded.Fingerprint())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    dng_host host;
    Exercise(host, vx_settings_table(0, nullptr, true), data, size);
    Exercise(host, vx_settings_table(0, nullptr, false), data, size);
    Exercise(host, vx_retouch_ingest_info_table(), data, size);

    // AI look tables are not compressed: the bytes are the form itself.
    try
    {
        vx_ai_look_table look;
        dng_stream stream(data, (uint32)size);
        stream.SetSwapBytes(false);
        if (look.ReadFrom(stream) && look.IsValid())
        {
            dng_memory_stream out(host.Allocator());
            out.SetSwapBytes(false);
            look.WriteTo(out);
        }
    }
    catch (const dng_exception&)
    {
    }
    ClearAILookTableReadCache();
    return 0;
}
