// Feeds arbitrary bytes to the image table, packed image table and JPEG XL
// container box readers. Whatever decodes is written back out and read
// again, and must keep its fingerprint.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image_table.h"
#include "dng/dng_jxl_container.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_packed_image_table.h"
#include "dng/dng_stream.h"

namespace
{

template <class Table>
void RoundTrip(dng_host& host, const Table& table)
{
    if (!table.IsValid())
        return;
    uint32 size = 0;
    std::unique_ptr<dng_memory_block> binary;
    try
    {
        binary.reset(table.EncodeAsBinary(host.Allocator(), size));
    }
    catch (const dng_exception&)
    {
        // Images the writer cannot encode are reported, not crashes.
        return;
    }
    Table again;
    if (!again.DecodeFromBinary(host, binary->Buffer_uint8(), size) ||
        again.Fingerprint() != table.Fingerprint())
        __builtin_trap();
}

template <class Table>
void Direct(const uint8_t* data, size_t size)
{
    try
    {
        Table table;
        dng_stream stream(data, (uint32)size);
        stream.SetSwapBytes(false);
        table.GetStream(stream);
    }
    catch (const dng_exception&)
    {
    }
}

void Boxes(dng_host& host, const uint8_t* data, size_t size)
{
    try
    {
        dng_bmff_io io;
        dng_stream stream(data, (uint32)size);
        io.Parse(host, stream);

        std::map<dng_fingerprint, dng_ref_counted_block> tables;
        dng_fingerprint fingerprint;
        fingerprint.data[0] = 1;
        tables[fingerprint] = dng_ref_counted_block(4);
        io.UpdateBigTableBoxes(host, tables, (size & 1) != 0);

        dng_memory_stream out(host.Allocator());
        io.Write(out);
    }
    catch (const dng_exception&)
    {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    dng_host host;

    dng_image_table table;
    if (table.DecodeFromBinary(host, data, (uint32)size))
        RoundTrip(host, table);
    Direct<dng_image_table>(data, size);

    dng_packed_image_table packed;
    if (packed.DecodeFromBinary(host, data, (uint32)size))
    {
        RoundTrip(host, packed);
        try
        {
            packed.Unpack();
            RoundTrip(host, packed);
        }
        catch (const dng_exception&)
        {
        }
    }
    Direct<dng_packed_image_table>(data, size);

    Boxes(host, data, size);

    FlushBigTableCaches();
    return 0;
}
