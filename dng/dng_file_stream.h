// A stream over a C stdio file opened for reading or for writing.

#pragma once

#include <cstdio>

#include "dng/dng_stream.h"

/// File device under dng_stream. Open from construction to destruction; the
/// destructor closes the file but does not flush the stream buffer, so
/// writers call Flush first. One thread at a time.
class dng_file_stream : public dng_stream
{
public:
    /// Opens `filename` with "wb" when `output` is set, else "rb"; no
    /// sniffer, offset 0 in the original file. Throws 100008 when the file
    /// cannot be opened.
    explicit dng_file_stream(const char* filename, bool output = false,
                             uint32 bufferSize = 8192);

    ~dng_file_stream() override;

protected:
    /// Throws 100009 when the end cannot be found.
    uint64 DoGetLength() override;
    /// Throws 100009 on a failed seek or short read.
    void DoRead(void* data, uint32 count, uint64 offset) override;
    /// Throws 100010 on a failed seek or short write.
    void DoWrite(const void* data, uint32 count, uint64 offset) override;

private:
    std::FILE* fFile = nullptr;
};
