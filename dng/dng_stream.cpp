// Buffering, typed values and TIFF field-type conversion of dng_stream. The
// contracts are in the header.

#include "dng/dng_stream.h"

#include <cmath>
#include <new>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_memory.h"
#include "dng/dng_point.h"
#include "dng/dng_rational.h"
#include "dng/dng_rect.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_string.h"

namespace
{

constexpr uint64 kBlockMask = ~uint64(dng_stream_block_size - 1);

uint64 RoundDownToBlock(uint64 x) { return x & kBlockMask; }

// Position arithmetic: a position can be set anywhere by SetWritePosition, so
// sums that could pass 2^64 are checked rather than wrapped.
uint64 CheckedEnd(uint64 position, uint64 count)
{
    uint64 end;
    if (__builtin_add_overflow(position, count, &end))
        Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow in stream position");
    return end;
}

} // namespace

uint32 TagTypeSize(uint32 type)
{
    static const uint8 kSizes[20] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 2, 8, 8, 8, 8, 2};
    return type < 20 ? kSizes[type] : 0;
}

dng_stream::dng_stream(dng_abort_sniffer* sniffer, uint32 bufferSize, uint64 offsetInOriginalFile)
    : fOffsetInOriginalFile(offsetInOriginalFile),
      fBufferSize(Max_uint32(bufferSize, 2 * dng_stream_block_size)),
      fSniffer(sniffer)
{
    fMemBlock.reset(gDefaultDNGMemoryAllocator.Allocate(fBufferSize));
    fBuffer = fMemBlock->Buffer_uint8();
    fBufferLimit = fBufferSize;
}

dng_stream::dng_stream(const void* data, uint32 count, uint64 offsetInOriginalFile)
    : fHaveLength(true),
      fLength(count),
      fOffsetInOriginalFile(offsetInOriginalFile),
      // The buffer is never written through (Put refuses this form), so
      // dropping const here cannot modify the caller's memory.
      fBuffer(const_cast<uint8*>(static_cast<const uint8*>(data))),
      fBufferSize(count),
      fBufferStart(0),
      fBufferEnd(count),
      fBufferLimit(count)
{
}

dng_stream::~dng_stream() = default;

uint64 dng_stream::DoGetLength() { ThrowProgramError("dng_stream::DoGetLength"); }

void dng_stream::DoRead(void*, uint32, uint64) { ThrowProgramError("dng_stream::DoRead"); }

void dng_stream::DoSetLength(uint64) { ThrowProgramError("dng_stream::DoSetLength"); }

void dng_stream::DoWrite(const void*, uint32, uint64) { ThrowProgramError("dng_stream::DoWrite"); }

void dng_stream::SetReadPosition(uint64 offset)
{
    if (offset > Length())
        ThrowEndOfFile("dng_stream::SetReadPosition");
    fPosition = offset;
}

void dng_stream::SetLength(uint64 length)
{
    Flush();
    if (length != Length())
    {
        DoSetLength(length);
        fLength = length;
        fHaveLength = true;
        // A clean window reaching past a shrunken end would otherwise keep
        // serving bytes the stream no longer has.
        if (fBufferEnd > length && fMemBlock)
            fBufferStart = fBufferEnd = 0;
    }
}

uint64 dng_stream::PositionInOriginalFile() const
{
    if (fOffsetInOriginalFile == kDNGStreamInvalidOffset)
        return kDNGStreamInvalidOffset;
    return fOffsetInOriginalFile + fPosition;
}

const void* dng_stream::Data() const
{
    if (fBufferStart == 0 && fHaveLength && fBufferEnd == fLength && fBuffer)
        return fBuffer;
    return nullptr;
}

void dng_stream::Get(void* data, uint32 count)
{
    uint8* out = static_cast<uint8*>(data);

    while (count > 0)
    {
        if (fPosition >= fBufferStart && fPosition < fBufferEnd)
        {
            const uint64 avail = fBufferEnd - fPosition;
            if (count <= avail)
            {
                std::memcpy(out, fBuffer + (fPosition - fBufferStart), count);
                fPosition += count;
                return;
            }
            std::memcpy(out, fBuffer + (fPosition - fBufferStart), (size_t)avail);
            fPosition += avail;
            out += avail;
            count -= (uint32)avail;
        }

        if (fBufferDirty)
            Flush();

        const uint64 length = Length();

        if (count > fBufferSize)
        {
            if (fPosition > length || count > length - fPosition)
            {
                // Same outcome as a buffered read past the end: the bytes
                // before the end are delivered and the position stops there.
                if (fPosition < length)
                {
                    DoRead(out, (uint32)(length - fPosition), fPosition);
                    fPosition = length;
                }
                ThrowEndOfFile("dng_stream::Get");
            }
            DoRead(out, count, fPosition);
            fPosition += count;
            return;
        }

        uint64 windowStart = fPosition;
        if (fBufferSize >= dng_stream_block_size)
            windowStart = RoundDownToBlock(windowStart);
        uint64 windowEnd = length;
        if (windowStart < windowEnd && windowEnd - windowStart > fBufferSize)
            windowEnd = windowStart + fBufferSize;

        if (windowEnd <= fPosition)
            ThrowEndOfFile("dng_stream::Get");

        dng_abort_sniffer::SniffForAbort(fSniffer);

        DoRead(fBuffer, (uint32)(windowEnd - windowStart), windowStart);
        fBufferStart = windowStart;
        fBufferEnd = windowEnd;
    }
}

void dng_stream::Put(const void* data, uint32 count)
{
    if (!fMemBlock)
        ThrowProgramError("dng_stream::Put on a read-only memory stream");

    // Nothing to write: in particular the length must not grow to a write
    // position past the end when no byte lands there.
    if (count == 0)
        return;

    const uint8* in = static_cast<const uint8*>(data);
    const uint64 end = CheckedEnd(fPosition, count);

    bool done = false;

    if (fBufferDirty && fBufferStart <= fPosition && fPosition <= fBufferEnd)
    {
        if (end <= fBufferLimit)
        {
            std::memcpy(fBuffer + (fPosition - fBufferStart), in, count);
            if (fBufferEnd < end)
                fBufferEnd = end;
            done = true;
        }
        else if (fPosition < fBufferLimit)
        {
            const uint32 n = (uint32)(fBufferLimit - fPosition);
            std::memcpy(fBuffer + (fPosition - fBufferStart), in, n);
            in += n;
            count -= n;
            fPosition = fBufferLimit;
            fBufferEnd = fBufferLimit;
        }
    }

    if (!done)
    {
        if (fBufferDirty)
            Flush();

        const uint64 p = fPosition;
        const uint64 room = RoundDownToBlock(CheckedEnd(p, fBufferSize)) - p;

        if (count > room)
        {
            const uint32 n = (uint32)(RoundDownToBlock(p + count) - p);
            dng_abort_sniffer::SniffForAbort(fSniffer);
            DoWrite(in, n, p);
            // A clean read window over the bytes just written would be stale.
            fBufferStart = fBufferEnd = 0;
            in += n;
            count -= n;
            fPosition += n;
        }

        if (count > 0)
        {
            fBufferDirty = true;
            fBufferStart = fPosition;
            fBufferEnd = fPosition + count;
            fBufferLimit = RoundDownToBlock(fPosition + fBufferSize);
            std::memcpy(fBuffer, in, count);
        }
    }

    fPosition = end;
    const uint64 length = Length();
    fLength = length > end ? length : end;
}

void dng_stream::Flush()
{
    if (!fBufferDirty)
        return;

    dng_abort_sniffer::SniffForAbort(fSniffer);

    DoWrite(fBuffer, (uint32)(fBufferEnd - fBufferStart), fBufferStart);

    fBufferStart = 0;
    fBufferEnd = 0;
    fBufferLimit = fBufferSize;
    fBufferDirty = false;
}

void dng_stream::Put_dng_rect(const dng_rect& r)
{
    Put_int32(r.t);
    Put_int32(r.l);
    Put_int32(r.b);
    Put_int32(r.r);
}

void dng_stream::Put_dng_rect_real64(const dng_rect_real64& r)
{
    Put_real64(r.t);
    Put_real64(r.l);
    Put_real64(r.b);
    Put_real64(r.r);
}

void dng_stream::Put_dng_point(const dng_point& p)
{
    Put_int32(p.h);
    Put_int32(p.v);
}

void dng_stream::Put_dng_point_real64(const dng_point_real64& p)
{
    Put_real64(p.h);
    Put_real64(p.v);
}

dng_fingerprint dng_stream::Get_dng_fingerprint()
{
    dng_fingerprint f;
    Get(f.data, 16);
    return f;
}

void dng_stream::Put_dng_fingerprint(const dng_fingerprint& f) { Put(f.data, 16); }

void dng_stream::Put_uint32_array(const uint32* data, uint32 countMul4)
{
    if (countMul4 == 0)
        return;
    if (countMul4 % 4 != 0)
        ThrowProgramError("countMul4 must be a multiple 4");
    if (!fSwapBytes)
    {
        Put(data, countMul4);
        return;
    }
    for (uint32 i = 0; i < countMul4 / 4; ++i)
        Put_uint32(data[i]);
}

void dng_stream::Put_uint64_array(const uint64* data, uint32 countMul8)
{
    if (countMul8 == 0)
        return;
    if (countMul8 % 8 != 0)
        ThrowProgramError("countMul8 must be a multiple 8");
    if (!fSwapBytes)
    {
        Put(data, countMul8);
        return;
    }
    for (uint32 i = 0; i < countMul8 / 8; ++i)
        Put_uint64(data[i]);
}

void dng_stream::Put_cstring(const char* s)
{
    const size_t n = std::strlen(s) + 1;
    if (n > 0xFFFFFFFFu)
        ThrowOverflow("dng_stream::Put_cstring");
    Put(s, (uint32)n);
}

void dng_stream::Get_cstring(char* buffer, uint32 maxLength)
{
    std::memset(buffer, 0, maxLength);
    for (uint64 i = 0;; ++i)
    {
        const uint8 c = Get_uint8();
        if (i + 1 < maxLength)
            buffer[i] = (char)c;
        if (c == 0)
            break;
    }
}

void dng_stream::Put_dng_string(const dng_string& s)
{
    const uint32 n = s.Length();
    if (n > 0)
        Put(s.Get(), n);
}

void dng_stream::PutZeros(uint64 count)
{
    if (count < 4096)
    {
        for (; count > 0; --count)
        {
            if (fBufferDirty && fPosition >= fBufferStart && fPosition <= fBufferEnd &&
                fPosition < fBufferLimit)
            {
                fBuffer[fPosition - fBufferStart] = 0;
                ++fPosition;
                if (fBufferEnd < fPosition)
                    fBufferEnd = fPosition;
                const uint64 length = Length();
                fLength = length > fPosition ? length : fPosition;
            }
            else
            {
                const uint8 zero = 0;
                Put(&zero, 1);
            }
        }
        return;
    }

    dng_memory_data zeros(4096);
    std::memset(zeros.Buffer(), 0, 4096);
    while (count > 0)
    {
        const uint32 n = (uint32)Min_uint64(count, 4096);
        Put(zeros.Buffer(), n);
        count -= n;
    }
}

void dng_stream::PadAlign2()
{
    if (fPosition & 1)
        PutZeros(1);
}

void dng_stream::PadAlign4() { PutZeros((0 - fPosition) & 3); }

// ---------------------------------------------------------------------------
// TIFF field-type readers

uint32 dng_stream::TagValue_uint32(uint32 tagType)
{
    switch (tagType)
    {
    case 1:
        return Get_uint8();
    case 3:
        return Get_uint16();
    case 4:
    case 13:
        return Get_uint32();
    default:
        break;
    }
    // Pin sends NaN to 0: a damaged float value must not fail the whole tag.
    const real64 x = Pin_real64(0.0, TagValue_real64(tagType), 4294967295.0);
    return ConvertDoubleToUint32(x + 0.5);
}

int32 dng_stream::TagValue_int32(uint32 tagType)
{
    switch (tagType)
    {
    case 6:
        return (int8)Get_uint8();
    case 8:
        return (int16)Get_uint16();
    case 9:
        return (int32)Get_uint32();
    default:
        break;
    }
    real64 x = TagValue_real64(tagType);
    if (std::isnan(x))
        return 0;
    if (x < 0.0)
        x = Max_real64(x, -2147483648.0) - 0.5;
    else
        x = Min_real64(x, 2147483647.0) + 0.5;
    return ConvertDoubleToInt32(x);
}

uint64 dng_stream::TagValue_uint64(uint32 tagType)
{
    switch (tagType)
    {
    case 16:
    case 18:
        return Get_uint64();
    case 17:
    {
        const int64 v = Get_int64();
        return v > 0 ? (uint64)v : 0;
    }
    default:
        return TagValue_uint32(tagType);
    }
}

real64 dng_stream::TagValue_real64(uint32 tagType)
{
    switch (tagType)
    {
    case 1:
    case 3:
    case 4:
    case 13:
        return (real64)TagValue_uint32(tagType);
    case 6:
    case 8:
    case 9:
        return (real64)TagValue_int32(tagType);
    case 5:
    {
        const uint32 n = Get_uint32();
        const uint32 d = Get_uint32();
        return d == 0 ? 0.0 : (real64)n / (real64)d;
    }
    case 10:
    {
        const int32 n = Get_int32();
        const int32 d = Get_int32();
        return d == 0 ? 0.0 : (real64)n / (real64)d;
    }
    case 11:
        return (real64)Get_real32();
    case 12:
        return Get_real64();
    case 16:
    case 18:
        return (real64)Get_uint64();
    case 17:
        return (real64)Get_int64();
    default:
        return 0.0;
    }
}

dng_urational dng_stream::TagValue_urational(uint32 tagType)
{
    switch (tagType)
    {
    case 5:
    {
        const uint32 n = Get_uint32();
        const uint32 d = Get_uint32();
        return dng_urational(n, d);
    }
    case 1:
    case 3:
    case 4:
    case 13:
        return dng_urational(TagValue_uint32(tagType), 1);
    case 6:
    case 8:
    case 9:
    {
        const int32 v = TagValue_int32(tagType);
        return dng_urational(v > 0 ? (uint32)v : 0, 1);
    }
    case 10:
    {
        const int32 n = Get_int32();
        const int32 d = Get_int32();
        if ((n < 0) != (d < 0))
            return dng_urational(0, 1);
        if (n < 0)
            // Negated through uint32 so that -2^31 stays exact.
            return dng_urational(0u - (uint32)n, 0u - (uint32)d);
        return dng_urational((uint32)n, (uint32)d);
    }
    default:
        break;
    }

    real64 x = TagValue_real64(tagType);
    if (x <= 0.0)
        return dng_urational(0, 1);
    uint32 d = 1;
    for (int i = 0; i < 4 && x < 1000000.0; ++i)
    {
        d *= 10;
        x *= 10.0;
    }
    return dng_urational(ConvertDoubleToUint32(x + 0.5), d);
}

dng_srational dng_stream::TagValue_srational(uint32 tagType)
{
    if (tagType == 10)
    {
        const int32 n = Get_int32();
        const int32 d = Get_int32();
        return dng_srational(n, d);
    }

    real64 x = TagValue_real64(tagType);
    int32 d = 1;
    if (x > 0.0)
    {
        for (int i = 0; i < 4 && x < 1000000.0; ++i)
        {
            d *= 10;
            x *= 10.0;
        }
        return dng_srational(ConvertDoubleToInt32(x + 0.5), d);
    }
    for (int i = 0; i < 4 && x > -1000000.0; ++i)
    {
        d *= 10;
        x *= 10.0;
    }
    return dng_srational(ConvertDoubleToInt32(x - 0.5), d);
}

// ---------------------------------------------------------------------------
// Whole-stream operations

dng_memory_block* dng_stream::AsMemoryBlock(dng_memory_allocator& allocator, uint32 prefixBytes)
{
    Flush();

    const uint64 length = Length();
    if (length >= (uint64(1) << 32) - prefixBytes)
        ThrowProgramError("dng_stream::AsMemoryBlock: stream too large");

    std::unique_ptr<dng_memory_block> block(allocator.Allocate((uint32)length + prefixBytes));

    // The prefix is the caller's header space: it must be defined even when
    // the stream is empty.
    if (prefixBytes != 0)
        std::memset(block->Buffer(), 0, prefixBytes);

    if (length == 0)
        return block.release();

    SetReadPosition(0);
    Get(block->Buffer_uint8() + prefixBytes, (uint32)length);

    return block.release();
}

void dng_stream::CopyToStream(dng_stream& dstStream, uint64 count)
{
    if (count <= 1024)
    {
        uint8 local[1024];
        Get(local, (uint32)count);
        dstStream.Put(local, (uint32)count);
        return;
    }

    const uint32 chunk = (uint32)Min_uint64(count, 65536);
    dng_memory_data buffer(chunk);
    while (count > 0)
    {
        const uint32 n = (uint32)Min_uint64(count, chunk);
        Get(buffer.Buffer(), n);
        dstStream.Put(buffer.Buffer(), n);
        count -= n;
    }
}

void dng_stream::DuplicateStream(dng_stream& dstStream)
{
    TempStreamSniffer noSniffer1(*this, nullptr);
    TempStreamSniffer noSniffer2(dstStream, nullptr);

    const uint64 length = Length();

    if (dstStream.Length() < length)
        dstStream.SetLength(length);

    SetReadPosition(0);
    dstStream.SetWritePosition(0);

    CopyToStream(dstStream, length);

    dstStream.Flush();
    dstStream.SetLength(length);
}

void dng_stream::SetBufferSize(dng_memory_allocator& allocator, uint32 newSize)
{
    if (newSize == fBufferSize || newSize < 2 * dng_stream_block_size || Data() != nullptr ||
        fBufferDirty)
        return;

    std::unique_ptr<dng_memory_block> block;
    try
    {
        block.reset(allocator.Allocate(newSize));
    }
    catch (const dng_exception&)
    {
        // A larger buffer is only an optimisation: keep reading with the old one.
        return;
    }
    catch (const std::bad_alloc&)
    {
        return;
    }

    fMemBlock = std::move(block);
    fBuffer = fMemBlock->Buffer_uint8();
    fBufferStart = 0;
    fBufferEnd = 0;
    fBufferSize = newSize;
    fBufferLimit = newSize;
}

// ---------------------------------------------------------------------------
// Scoped objects

TempBigEndian::TempBigEndian(dng_stream& stream, bool bigEndian)
    : fStream(stream), fOldSwap(stream.SwapBytes())
{
    // Big-endian data is the swapped case on a little-endian host.
    fStream.SetSwapBytes(bigEndian == kHostIsLittleEndian);
}

TempBigEndian::~TempBigEndian() { fStream.SetSwapBytes(fOldSwap); }

TempStreamSniffer::TempStreamSniffer(dng_stream& stream, dng_abort_sniffer* sniffer)
    : fStream(stream), fOldSniffer(stream.Sniffer())
{
    fStream.SetSniffer(sniffer);
}

TempStreamSniffer::~TempStreamSniffer() { fStream.SetSniffer(fOldSniffer); }

dng_stream_contiguous_read_hint::dng_stream_contiguous_read_hint(dng_stream& stream,
                                                                 dng_memory_allocator& allocator,
                                                                 uint64 offset, uint64 count)
    : fStream(stream), fAllocator(allocator), fOldBufferSize(stream.BufferSize())
{
    fStream.Flush();

    if (4 * uint64(fOldBufferSize) >= count)
        return;

    const uint64 block = dng_stream_block_size;
    uint64 span;
    if (__builtin_add_overflow(count, (block - 1) + offset % block, &span))
        return; // No real read is that long; keep the buffer as it is.
    span = RoundDownToBlock(span);

    const uint64 chunk = Min_uint64(dng_stream_max_buffer_size, span);
    const uint64 pieces = (span + chunk - 1) / chunk;
    const uint64 size = ((span + pieces - 1) / pieces + block - 1) & kBlockMask;

    fStream.SetBufferSize(fAllocator, (uint32)size);
}

dng_stream_contiguous_read_hint::~dng_stream_contiguous_read_hint()
{
    try
    {
        fStream.SetBufferSize(fAllocator, fOldBufferSize);
    }
    catch (...)
    {
        // Destructors must not throw; the current buffer still works.
    }
}
