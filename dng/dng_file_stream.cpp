// Stdio device of dng_file_stream.

#include "dng/dng_file_stream.h"

#include <cstdint>

dng_file_stream::dng_file_stream(const char* filename, bool output, uint32 bufferSize)
    : dng_stream(nullptr, bufferSize, 0)
{
    fFile = std::fopen(filename, output ? "wb" : "rb");
    if (!fFile)
        Throw_dng_error(dng_error_open_file, nullptr, filename);
}

dng_file_stream::~dng_file_stream()
{
    if (fFile)
        std::fclose(fFile);
}

uint64 dng_file_stream::DoGetLength()
{
    if (fseeko(fFile, 0, SEEK_END) != 0)
        Throw_dng_error(dng_error_read_file, nullptr, "dng_file_stream: seek to end");
    const off_t end = ftello(fFile);
    if (end < 0)
        Throw_dng_error(dng_error_read_file, nullptr, "dng_file_stream: file length");
    return (uint64)end;
}

void dng_file_stream::DoRead(void* data, uint32 count, uint64 offset)
{
    if (offset > (uint64)INT64_MAX || fseeko(fFile, (off_t)offset, SEEK_SET) != 0)
        Throw_dng_error(dng_error_read_file, nullptr, "dng_file_stream: seek");
    if (std::fread(data, 1, count, fFile) != count)
        Throw_dng_error(dng_error_read_file, nullptr, "dng_file_stream: short read");
}

void dng_file_stream::DoWrite(const void* data, uint32 count, uint64 offset)
{
    if (offset > (uint64)INT64_MAX || fseeko(fFile, (off_t)offset, SEEK_SET) != 0)
        Throw_dng_error(dng_error_write_file, nullptr, "dng_file_stream: seek");
    if (std::fwrite(data, 1, count, fFile) != count)
        Throw_dng_error(dng_error_write_file, nullptr, "dng_file_stream: short write");
}
