// Device of dng_stream_double_buffered: every raw read is a positioned read
// of the wrapped stream.

#include "dng/dng_stream_double_buffered.h"

dng_stream_double_buffered::dng_stream_double_buffered(dng_stream& stream, uint32 bufferSize)
    : dng_stream(nullptr, bufferSize, stream.OffsetInOriginalFile()), fStream(stream)
{
}

uint64 dng_stream_double_buffered::DoGetLength() { return fStream.Length(); }

void dng_stream_double_buffered::DoRead(void* data, uint32 count, uint64 offset)
{
    fStream.SetReadPosition(offset);
    fStream.Get(data, count);
}
