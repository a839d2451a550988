// The byte stream of the DNG layer: a random-access stream with a 64-bit
// position, one block-aligned buffer serving reads and writes, a byte-order
// switch and an optional abort sniffer. Devices supply four raw operations;
// buffering, typed values and TIFF field-type conversion live here once.

#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_abort_sniffer;
class dng_fingerprint;
class dng_memory_allocator;
class dng_memory_block;
class dng_point;
class dng_point_real64;
class dng_rect;
class dng_rect_real64;
class dng_string;
class dng_urational;
class dng_srational;

/// Alignment unit of buffer windows and of direct device transfers.
constexpr uint32 dng_stream_block_size = 4096;

/// Largest buffer callers ask for when they enlarge a stream's buffer.
constexpr uint32 dng_stream_max_buffer_size = 1048576;

/// Size in bytes of one value of TIFF field type `type`; 0 for type 0 and for
/// any type above 19.
uint32 TagTypeSize(uint32 type);

/// Buffered random-access byte stream. Not copyable; used by one thread at a
/// time (nothing is locked). Every read is checked against the stream's
/// length: reading past the end throws dng_error_end_of_file (100011).
class dng_stream : private dng_uncopyable
{
public:
    /// A device stream. The buffer holds max(bufferSize, 2 * block size) bytes
    /// from the default allocator (allocation failure: 100005). `sniffer` may
    /// be null; `offsetInOriginalFile` is all ones when unknown.
    explicit dng_stream(dng_abort_sniffer* sniffer = nullptr, uint32 bufferSize = 8192,
                        uint64 offsetInOriginalFile = kDNGStreamInvalidOffset);

    /// A device stream without a sniffer; lets `nullptr` pick the device form
    /// rather than the memory form below.
    explicit dng_stream(std::nullptr_t, uint32 bufferSize = 8192,
                        uint64 offsetInOriginalFile = kDNGStreamInvalidOffset)
        : dng_stream(static_cast<dng_abort_sniffer*>(nullptr), bufferSize, offsetInOriginalFile)
    {
    }

    /// A read-only stream over caller-owned memory, which must outlive the
    /// stream. Every read is served from `data`; writing throws 100000.
    dng_stream(const void* data, uint32 count,
               uint64 offsetInOriginalFile = kDNGStreamInvalidOffset);

    /// Releases the buffer. Does not flush: owners of a written stream call
    /// Flush (or SetLength) first.
    virtual ~dng_stream();

    static constexpr uint64 kDNGStreamInvalidOffset = ~uint64(0);

    // ---- Position, length, byte order -------------------------------------

    uint64 Position() const { return fPosition; }

    /// The device length, asked once of DoGetLength and then cached (grown by
    /// writes). Errors of the device propagate.
    uint64 Length()
    {
        if (!fHaveLength)
        {
            fLength = DoGetLength();
            fHaveLength = true;
        }
        return fLength;
    }

    /// Moves the read position. Throws 100011 when offset > Length();
    /// offset == Length() is allowed.
    void SetReadPosition(uint64 offset);

    /// Moves the position without any check (writes may extend the stream).
    void SetWritePosition(uint64 offset) { fPosition = offset; }

    /// Flushes, then changes the device length when it differs (DoSetLength).
    void SetLength(uint64 length);

    uint64 OffsetInOriginalFile() const { return fOffsetInOriginalFile; }

    /// Offset of the position in the original file, or all ones when the
    /// stream's own offset is unknown.
    uint64 PositionInOriginalFile() const;

    bool SwapBytes() const { return fSwapBytes; }
    void SetSwapBytes(bool swap) { fSwapBytes = swap; }

    dng_abort_sniffer* Sniffer() const { return fSniffer; }
    void SetSniffer(dng_abort_sniffer* sniffer) { fSniffer = sniffer; }

    /// The buffer when it holds the whole stream (fixed-memory streams, or a
    /// small stream read completely), else null. Lets parsers read in place.
    const void* Data() const;

    // ---- Raw transfer ------------------------------------------------------

    /// Copies `count` bytes from the position and advances it. Past the end:
    /// copies what lies before the end, leaves the position at the end and
    /// throws 100011. A cancel from the sniffer (100003) propagates.
    void Get(void* data, uint32 count);

    /// Writes `count` bytes at the position and advances it; the length grows
    /// at once. A count of 0 changes nothing. Device errors and cancels propagate. Position + count beyond
    /// 2^64 throws 100016.
    void Put(const void* data, uint32 count);

    /// Passes a dirty buffer to the device (after polling the sniffer) and
    /// empties it. A clean buffer is left as it is.
    void Flush();

    // ---- Typed values (each honours the swap flag) ------------------------

    uint8 Get_uint8()
    {
        if (fPosition >= fBufferStart && fPosition < fBufferEnd)
            return fBuffer[fPosition++ - fBufferStart];
        uint8 x;
        Get(&x, 1);
        return x;
    }
    int8 Get_int8() { return (int8)Get_uint8(); }

    uint16 Get_uint16()
    {
        uint16 x;
        GetFast(&x, 2);
        return fSwapBytes ? SwapBytes16(x) : x;
    }
    int16 Get_int16() { return (int16)Get_uint16(); }

    uint32 Get_uint32()
    {
        uint32 x;
        GetFast(&x, 4);
        return fSwapBytes ? SwapBytes32(x) : x;
    }
    int32 Get_int32() { return (int32)Get_uint32(); }

    /// When swapping, the result equals a full 8-byte reversal.
    uint64 Get_uint64()
    {
        uint64 x;
        GetFast(&x, 8);
        return fSwapBytes ? SwapBytes64(x) : x;
    }
    int64 Get_int64() { return (int64)Get_uint64(); }

    real32 Get_real32()
    {
        const uint32 bits = Get_uint32();
        real32 x;
        std::memcpy(&x, &bits, 4);
        return x;
    }

    real64 Get_real64()
    {
        const uint64 bits = Get_uint64();
        real64 x;
        std::memcpy(&x, &bits, 8);
        return x;
    }

    void Put_uint8(uint8 x) { Put(&x, 1); }
    void Put_int8(int8 x) { Put_uint8((uint8)x); }

    void Put_uint16(uint16 x)
    {
        if (fSwapBytes)
            x = SwapBytes16(x);
        Put(&x, 2);
    }
    void Put_int16(int16 x) { Put_uint16((uint16)x); }

    void Put_uint32(uint32 x)
    {
        if (fSwapBytes)
            x = SwapBytes32(x);
        Put(&x, 4);
    }
    void Put_int32(int32 x) { Put_uint32((uint32)x); }

    void Put_uint64(uint64 x)
    {
        if (fSwapBytes)
            x = SwapBytes64(x);
        Put(&x, 8);
    }
    void Put_int64(int64 x) { Put_uint64((uint64)x); }

    void Put_real32(real32 x)
    {
        uint32 bits;
        std::memcpy(&bits, &x, 4);
        Put_uint32(bits);
    }

    void Put_real64(real64 x)
    {
        uint64 bits;
        std::memcpy(&bits, &x, 8);
        Put_uint64(bits);
    }

    /// Four int32: top, left, bottom, right.
    void Put_dng_rect(const dng_rect& r);
    /// Four doubles: top, left, bottom, right.
    void Put_dng_rect_real64(const dng_rect_real64& r);
    /// Two int32, h first, then v.
    void Put_dng_point(const dng_point& p);
    /// Two doubles, h first, then v.
    void Put_dng_point_real64(const dng_point_real64& p);
    /// Two 32-bit values in their stored order.
    void Put_int32_pair(int32 first, int32 second)
    {
        Put_int32(first);
        Put_int32(second);
    }

    /// The 16 digest bytes, raw (never swapped).
    dng_fingerprint Get_dng_fingerprint();
    void Put_dng_fingerprint(const dng_fingerprint& f);

    /// Writes `countMul4` bytes of 32-bit words (word by word when swapping).
    /// 0 writes nothing; a count that is not a multiple of 4 throws 100000
    /// "countMul4 must be a multiple 4".
    void Put_uint32_array(const uint32* data, uint32 countMul4);

    /// As Put_uint32_array with 8-byte words; detail
    /// "countMul8 must be a multiple 8".
    void Put_uint64_array(const uint64* data, uint32 countMul8);

    /// The bytes of `s` including the terminating NUL.
    void Put_cstring(const char* s);

    /// Reads a NUL-terminated string. `buffer` (maxLength bytes, maxLength >=
    /// 1) is zeroed first and keeps at most maxLength - 1 characters, always
    /// terminated; the stream ends just past the NUL however long the string
    /// was. No NUL before the end: 100011.
    void Get_cstring(char* buffer, uint32 maxLength);

    /// The bytes of a dng_string, without a terminator.
    void Put_dng_string(const dng_string& s);

    /// Writes `count` zero bytes.
    void PutZeros(uint64 count);

    /// Zero bytes up to the next even position.
    void PadAlign2();
    /// Zero bytes up to the next multiple of 4.
    void PadAlign4();

    // ---- TIFF field-type readers (one value of `tagType` at the position) --

    /// Types 1, 3, 4, 13 read raw; others converted from TagValue_real64,
    /// clamped to the uint32 range and rounded.
    uint32 TagValue_uint32(uint32 tagType);

    /// Types 6, 8, 9 read raw (sign-extended); others converted from
    /// TagValue_real64, clamped to the int32 range and rounded half away
    /// from zero.
    int32 TagValue_int32(uint32 tagType);

    /// Types 16, 18 raw; 17 raw with values <= 0 giving 0; others widened
    /// from TagValue_uint32.
    uint64 TagValue_uint64(uint32 tagType);

    /// Any numeric type as a double; types without a numeric reading
    /// (2, 7, 14, 15, 19, unknown) give 0 and read nothing.
    real64 TagValue_real64(uint32 tagType);

    /// Rational readings; conversions that leave the 32-bit range throw
    /// 100016 (overflow).
    dng_urational TagValue_urational(uint32 tagType);
    dng_srational TagValue_srational(uint32 tagType);

    // ---- Whole-stream operations ------------------------------------------

    /// The whole stream as a new block (owned by the caller) from
    /// `allocator`, after `prefixBytes` zero bytes. Flushes first.
    /// Length + prefix of 2^32 or more throws 100000; read errors propagate
    /// (the block is released).
    dng_memory_block* AsMemoryBlock(dng_memory_allocator& allocator, uint32 prefixBytes = 0);

    /// Copies `count` bytes from the position into `dstStream` at its
    /// position; both positions advance. Past the end: 100011.
    virtual void CopyToStream(dng_stream& dstStream, uint64 count);

    /// Makes `dstStream` an exact copy of this stream (same bytes, same
    /// length). The sniffers of both are suspended during the copy and
    /// restored, also on failure.
    void DuplicateStream(dng_stream& dstStream);

    /// Resizes the buffer to `newSize` when that is at least two blocks, the
    /// buffer is clean and does not hold the whole stream. An allocation
    /// failure keeps the old buffer (it is not reported).
    void SetBufferSize(dng_memory_allocator& allocator, uint32 newSize);

    uint32 BufferSize() const { return fBufferSize; }

protected:
    /// Device length. The base throws 100000.
    virtual uint64 DoGetLength();
    /// Reads `count` bytes at `offset` into `data`. The base throws 100000.
    virtual void DoRead(void* data, uint32 count, uint64 offset);
    /// Changes the device length. The base throws 100000.
    virtual void DoSetLength(uint64 length);
    /// Writes `count` bytes at `offset`. The base throws 100000.
    virtual void DoWrite(const void* data, uint32 count, uint64 offset);

private:
    // Fast path of the typed readers: served straight from the buffer when
    // the value lies inside the window.
    void GetFast(void* data, uint32 count)
    {
        if (fPosition >= fBufferStart && fPosition < fBufferEnd && fBufferEnd - fPosition >= count)
        {
            std::memcpy(data, fBuffer + (fPosition - fBufferStart), count);
            fPosition += count;
            return;
        }
        Get(data, count);
    }

    bool fSwapBytes = false;
    bool fHaveLength = false;
    uint64 fLength = 0;
    uint64 fOffsetInOriginalFile;
    uint64 fPosition = 0;
    std::unique_ptr<dng_memory_block> fMemBlock;
    uint8* fBuffer = nullptr;
    uint32 fBufferSize = 0;
    uint64 fBufferStart = 0;
    uint64 fBufferEnd = 0;
    uint64 fBufferLimit = 0;
    bool fBufferDirty = false;
    dng_abort_sniffer* fSniffer = nullptr;
};

/// Sets a stream's byte order for a scope: big-endian when `bigEndian`, else
/// little-endian. The destructor restores the previous swap flag, also when
/// an exception leaves the scope.
class TempBigEndian
{
public:
    TempBigEndian(dng_stream& stream, bool bigEndian = true);
    TempBigEndian(const TempBigEndian&) = delete;
    TempBigEndian& operator=(const TempBigEndian&) = delete;
    virtual ~TempBigEndian();

private:
    dng_stream& fStream;
    bool fOldSwap;
};

/// Sets a stream to little-endian (or big-endian when `littleEndian` is
/// false) for a scope; restores the previous order on exit.
class TempLittleEndian : public TempBigEndian
{
public:
    TempLittleEndian(dng_stream& stream, bool littleEndian = true)
        : TempBigEndian(stream, !littleEndian)
    {
    }
};

/// Installs `sniffer` (null suspends abort polling) for a scope and puts the
/// previous one back on exit.
class TempStreamSniffer
{
public:
    TempStreamSniffer(dng_stream& stream, dng_abort_sniffer* sniffer);
    TempStreamSniffer(const TempStreamSniffer&) = delete;
    TempStreamSniffer& operator=(const TempStreamSniffer&) = delete;
    ~TempStreamSniffer();

private:
    dng_stream& fStream;
    dng_abort_sniffer* fOldSniffer;
};

/// Enlarges a stream's buffer before a long contiguous read of `count` bytes
/// at `offset`, so the read costs a few evenly sized, block-aligned device
/// reads; the destructor returns to the previous size. Flushes the stream.
/// Failure to allocate keeps the current buffer.
class dng_stream_contiguous_read_hint
{
public:
    dng_stream_contiguous_read_hint(dng_stream& stream, dng_memory_allocator& allocator,
                                    uint64 offset, uint64 count);
    dng_stream_contiguous_read_hint(const dng_stream_contiguous_read_hint&) = delete;
    dng_stream_contiguous_read_hint& operator=(const dng_stream_contiguous_read_hint&) = delete;
    ~dng_stream_contiguous_read_hint();

private:
    dng_stream& fStream;
    dng_memory_allocator& fAllocator;
    uint32 fOldBufferSize;
};
