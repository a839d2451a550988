// Feeds arbitrary bytes to the opcode-list reader. Every list that parses is
// spooled and read again, and the second reading must spool to the same
// bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_opcode_list.h"
#include "dng/dng_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;

    dng_host host;
    try
    {
        dng_opcode_list list(1);
        dng_stream stream(data, (uint32)size);
        list.Parse(host, stream, (uint32)size, 0);

        if (list.AlwaysApply())
            return 0;
        std::unique_ptr<dng_memory_block> first(list.Spool(host));
        if (!first)
            return 0;

        dng_opcode_list again(1);
        dng_stream second(first->Buffer(), first->LogicalSize());
        again.Parse(host, second, first->LogicalSize(), 0);
        std::unique_ptr<dng_memory_block> copy(again.Spool(host));
        if (!copy || copy->LogicalSize() != first->LogicalSize() ||
            std::memcmp(copy->Buffer(), first->Buffer(), first->LogicalSize()) != 0)
            __builtin_trap();
    }
    catch (const dng_exception&)
    {
    }
    return 0;
}
