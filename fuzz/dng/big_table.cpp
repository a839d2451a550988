// Feeds arbitrary bytes to the big-table readers: as a compressed binary
// form of each table kind, as the uncompressed content straight into each
// kind's reader, and as text form. Every table that decodes is written back
// out and read again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_look_table.h"
#include "dng/dng_memory.h"
#include "dng/dng_rgb_table.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"

namespace
{

void RoundTrip(dng_host& host, const dng_big_table& table, dng_big_table& target)
{
    if (!table.IsValid())
        return;
    uint32 size = 0;
    std::unique_ptr<dng_memory_block> binary(table.EncodeAsBinary(host.Allocator(), size));
    if (!target.DecodeFromBinary(host, binary->Buffer_uint8(), size) ||
        target.Fingerprint() != table.Fingerprint())
        __builtin_trap();
}

template <class Table>
void Exercise(dng_host& host, const uint8_t* data, size_t size)
{
    Table table;
    if (table.DecodeFromBinary(host, data, (uint32)size))
    {
        Table copy;
        RoundTrip(host, table, copy);
    }

    try
    {
        Table direct;
        dng_stream stream(data, (uint32)size);
        stream.SetSwapBytes(false);
        direct.GetStream(stream);
    }
    catch (const dng_exception&)
    {
        // Format errors and truncation are reported, not crashes.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    dng_host host;
    Exercise<dng_look_table>(host, data, size);
    Exercise<dng_rgb_table>(host, data, size);

    const std::string text(reinterpret_cast<const char*>(data), size);
    dng_string str;
    str.Set(text.c_str());
    dng_look_table look;
    dng_rgb_table rgb;
    (void)look.DecodeFromString(host, str);
    (void)rgb.DecodeFromString(host, str);

    FlushBigTableCaches();
    return 0;
}
