// Extraction of bzip2-compressed blobs that the program carries into files.

#pragma once

#include "dng/dng_types.h"

class dng_memory_allocator;
class vx_file;

/// Decompresses the whole bzip2 stream `data` (dataSize bytes) into `file`,
/// which is created or emptied, and returns the decompressed size. The
/// output may not exceed maxSize bytes; a block of that size is taken from
/// the allocator first. Corrupt, truncated or oversized input throws
/// dng_exception 100000 "bzip2 decompression failed" and leaves the file
/// untouched; allocation and stream failures propagate as dng_exception.
/// Any thread; the file must not be in use elsewhere.
uint32 DecompressBzip2ToFile(dng_memory_allocator& allocator, const void* data, uint32 dataSize,
                             uint32 maxSize, vx_file& file);
