// A growable in-memory stream held in fixed-size pages, used wherever a file,
// tag block, preview or serialised table is built before it is copied out.

#pragma once

#include "dng/dng_stream.h"

class dng_memory_allocator;
class dng_memory_block;

/// Stream over a list of pages from an allocator. Pages are never released
/// before the stream is destroyed, so shrinking the length keeps them. Its
/// contents are complete only after the stream buffer has been flushed
/// (Flush, SetLength, AsMemoryBlock, DuplicateStream). One thread at a time.
class dng_memory_stream : public dng_stream
{
public:
    /// An empty stream with an 8192-byte buffer and an unknown offset in the
    /// original file. `sniffer` may be null. Page sizes in use range from 72
    /// bytes to 4 MiB; 65536 is the common choice. A page size of 0 throws
    /// 100000.
    dng_memory_stream(dng_memory_allocator& allocator, dng_abort_sniffer* sniffer = nullptr,
                      uint32 pageSize = 64 * 1024);

    /// Releases every page. Does not flush.
    ~dng_memory_stream() override;

    /// Largest length the stream may reach; 0 means no limit. Growing past it
    /// throws 100011 "dng_memory_stream::fLengthLimit" when the bytes reach
    /// the pages.
    uint64 fLengthLimit = 0;

    /// Pages allocated so far (diagnostics and tests).
    uint32 PageCount() const { return fPageCount; }
    /// Slots in the page list.
    uint32 PageListCapacity() const { return fPagesAllocated; }

    /// Large counts go page by page straight into the destination (after
    /// flushing this stream); small ones use the base copy. Past the end:
    /// 100011.
    void CopyToStream(dng_stream& dstStream, uint64 count) override;

protected:
    uint64 DoGetLength() override;
    /// Throws 100011 when offset + count exceeds the length.
    void DoRead(void* data, uint32 count, uint64 offset) override;
    /// Grows the page list as needed: 100011 beyond fLengthLimit, 100016
    /// "Arithmetic overflow in DoSetLength" when the list size overflows,
    /// 100005 when memory runs out.
    void DoSetLength(uint64 length) override;
    void DoWrite(const void* data, uint32 count, uint64 offset) override;

private:
    dng_memory_allocator& fAllocator;
    uint32 fPageSize;
    uint32 fPageCount = 0;
    uint32 fPagesAllocated = 0;
    dng_memory_block** fPageList = nullptr;
    uint64 fMemoryStreamLength = 0;
};
