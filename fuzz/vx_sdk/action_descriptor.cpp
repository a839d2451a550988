// Feeds arbitrary bytes to the stored-descriptor reader. Whatever reads must
// write back to bytes that read again and write identically.
//
// Seeds: an empty descriptor and one holding a text, a list and a nested
// descriptor.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_stream.h"
#include "vx_sdk/source/runtime/vx_action_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    try
    {
        vx_action_descriptor descriptor;
        dng_stream stream(data, (uint32)size);
        descriptor.ReadStored(stream);

        std::unique_ptr<dng_memory_block> first;
        descriptor.WriteToBlock(first, gDefaultDNGMemoryAllocator);
        vx_action_descriptor again;
        dng_stream second(first->Buffer(), first->LogicalSize());
        again.ReadStored(second);
        std::unique_ptr<dng_memory_block> third;
        again.WriteToBlock(third, gDefaultDNGMemoryAllocator);
        if (third->LogicalSize() != first->LogicalSize() ||
            std::memcmp(third->Buffer(), first->Buffer(), first->LogicalSize()) != 0)
            std::abort();
    }
    catch (const dng_exception&)
    {
    }
    return 0;
}
