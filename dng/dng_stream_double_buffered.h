// A buffered view over another stream, so a parser that jumps around a file
// reads it through a second buffer of its own.

#pragma once

#include "dng/dng_stream.h"

/// Stream whose raw reads position `stream` and read from it; its length is
/// that stream's length and its offset in the original file is that
/// stream's. Read-only; `stream` must outlive this object and is moved by
/// every device read. Errors of `stream` (100011 and others) propagate.
class dng_stream_double_buffered : public dng_stream
{
public:
    dng_stream_double_buffered(dng_stream& stream, uint32 bufferSize = 8192);

protected:
    uint64 DoGetLength() override;
    void DoRead(void* data, uint32 count, uint64 offset) override;

private:
    dng_stream& fStream;
};
