// Random bytes parsed as an IPTC-IIM block. A block that parses is spooled
// and parsed again; the spooled form must always parse, and spooling is a
// fixed point after one normalising round trip.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_iptc.h"
#include "dng/dng_memory.h"

namespace
{

std::unique_ptr<dng_memory_block> RoundTrip(const dng_memory_block& block, bool pad)
{
    dng_iptc iptc;
    iptc.Parse(block.Buffer(), block.LogicalSize(), 0); // must not throw
    return std::unique_ptr<dng_memory_block>(iptc.Spool(gDefaultDNGMemoryAllocator, pad));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    std::unique_ptr<dng_memory_block> first;
    const bool pad = size > 0 && (data[0] & 1);
    try
    {
        dng_iptc iptc;
        iptc.Parse(data, uint32(size), 0);
        (void)iptc.IsEmpty();
        first.reset(iptc.Spool(gDefaultDNGMemoryAllocator, pad));
    }
    catch (const dng_exception&)
    {
        return 0;
    }

    try
    {
        std::unique_ptr<dng_memory_block> second = RoundTrip(*first, pad);
        std::unique_ptr<dng_memory_block> third = RoundTrip(*second, pad);
        if (second->LogicalSize() != third->LogicalSize() ||
            std::memcmp(second->Buffer(), third->Buffer(), second->LogicalSize()) != 0)
            std::abort();
    }
    catch (const dng_exception&)
    {
        std::abort();
    }
    return 0;
}
