#include "vx_sdk/source/runtime/vx_bzip2.h"

#include <bzlib.h>

#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_stream.h"
#include "vx_sdk/source/runtime/vx_file_system.h"

uint32 DecompressBzip2ToFile(dng_memory_allocator& allocator, const void* data, uint32 dataSize,
                             uint32 maxSize, vx_file& file)
{
    std::unique_ptr<dng_memory_block> block(allocator.Allocate(maxSize));

    // The library's buffer interface is not const-correct; it only reads
    // the source.
    unsigned int size = maxSize;
    const int status = BZ2_bzBuffToBuffDecompress(
        block->Buffer_char(), &size, const_cast<char*>(static_cast<const char*>(data)),
        dataSize, 0, 0);
    if (status != BZ_OK || size > maxSize)
        Throw_dng_error(dng_error_unknown, nullptr, "bzip2 decompression failed");

    std::unique_ptr<dng_stream> stream(file.OpenStream(kFileAccessWrite, 65536, false));
    stream->Put(block->Buffer(), size);
    stream->Flush();
    return size;
}
