// Feeds arbitrary bytes to the RGBTables block reader in both byte orders,
// with and without the composite-method field. A block that parses must
// write back out and read again to the very same bytes: the stored samples
// are kept verbatim, so any drift is a reader or writer fault.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"

namespace
{

std::unique_ptr<dng_memory_block> Write(const dng_masked_rgb_tables& tables, bool bigEndian)
{
    dng_memory_stream out(gDefaultDNGMemoryAllocator);
    out.SetSwapBytes(bigEndian);
    tables.PutStream(out);
    return std::unique_ptr<dng_memory_block>(out.AsMemoryBlock(gDefaultDNGMemoryAllocator));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    dng_host host;
    for (bool bigEndian : {false, true})
    {
        for (bool withoutCompositeMethod : {false, true})
        {
            std::unique_ptr<dng_masked_rgb_tables> tables;
            try
            {
                dng_stream stream(data, (uint32)size);
                stream.SetSwapBytes(bigEndian);
                tables = ParseMaskedRGBTables(host, stream, withoutCompositeMethod);
            }
            catch (const dng_exception&)
            {
                continue;
            }
            if (!tables)
                continue;

            // Our own output must parse; any exception here escapes as a crash.
            const std::unique_ptr<dng_memory_block> first = Write(*tables, bigEndian);
            dng_stream again(first->Buffer(), first->LogicalSize());
            again.SetSwapBytes(bigEndian);
            const std::unique_ptr<dng_masked_rgb_tables> reread =
                ParseMaskedRGBTables(host, again, false);
            if (!reread || again.Position() != first->LogicalSize() ||
                reread->CompositeMethod() != tables->CompositeMethod() ||
                reread->Tables().size() != tables->Tables().size())
                __builtin_trap();
            const std::unique_ptr<dng_memory_block> second = Write(*reread, bigEndian);
            if (second->LogicalSize() != first->LogicalSize() ||
                std::memcmp(second->Buffer(), first->Buffer(), first->LogicalSize()) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
