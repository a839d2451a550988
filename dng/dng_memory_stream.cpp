// Page-list device of dng_memory_stream.

#include "dng/dng_memory_stream.h"

#include <cstdlib>
#include <cstring>

#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"

dng_memory_stream::dng_memory_stream(dng_memory_allocator& allocator, dng_abort_sniffer* sniffer,
                                     uint32 pageSize)
    : dng_stream(sniffer, 8192, kDNGStreamInvalidOffset), fAllocator(allocator), fPageSize(pageSize)
{
    if (pageSize == 0)
        ThrowProgramError("dng_memory_stream: page size is zero");
}

dng_memory_stream::~dng_memory_stream()
{
    for (uint32 i = 0; i < fPageCount; ++i)
        delete fPageList[i];
    std::free(fPageList);
}

uint64 dng_memory_stream::DoGetLength() { return fMemoryStreamLength; }

void dng_memory_stream::DoRead(void* data, uint32 count, uint64 offset)
{
    uint64 end;
    if (__builtin_add_overflow(offset, (uint64)count, &end) || end > fMemoryStreamLength)
        ThrowEndOfFile("dng_memory_stream::DoRead");

    uint8* out = static_cast<uint8*>(data);
    while (count > 0)
    {
        const uint32 page = (uint32)(offset / fPageSize);
        const uint32 inside = (uint32)(offset % fPageSize);
        const uint32 n = Min_uint32(fPageSize - inside, count);
        std::memcpy(out, fPageList[page]->Buffer_uint8() + inside, n);
        out += n;
        offset += n;
        count -= n;
    }
}

void dng_memory_stream::DoSetLength(uint64 length)
{
    if (fLengthLimit != 0 && fLengthLimit < length)
        Throw_dng_error(dng_error_end_of_file, "dng_memory_stream::fLengthLimit");

    while ((uint64)fPageSize * fPageCount < length)
    {
        if (fPageCount == fPagesAllocated)
        {
            uint32 grown;
            uint32 doubled;
            uint32 bytes;
            if (!SafeAdd(fPageCount, 32u, &grown) ||
                !SafeUnsignedMult(fPagesAllocated, 2u, &doubled))
                Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow in DoSetLength");
            const uint32 capacity = Max_uint32(grown, doubled);
            if (!SafeUnsignedMult(capacity, (uint32)sizeof(dng_memory_block*), &bytes))
                Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow in DoSetLength");

            auto list = static_cast<dng_memory_block**>(std::malloc(bytes));
            if (!list)
                ThrowMemoryFull("dng_memory_stream page list");
            if (fPageCount > 0)
                std::memcpy(list, fPageList, fPageCount * sizeof(dng_memory_block*));
            std::free(fPageList);
            fPageList = list;
            fPagesAllocated = capacity;
        }

        fPageList[fPageCount] = fAllocator.Allocate(fPageSize);
        ++fPageCount;
    }

    fMemoryStreamLength = length;
}

void dng_memory_stream::DoWrite(const void* data, uint32 count, uint64 offset)
{
    uint64 end;
    if (__builtin_add_overflow(offset, (uint64)count, &end))
        Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow in DoWrite");

    DoSetLength(Max_uint64(fMemoryStreamLength, end));

    const uint8* in = static_cast<const uint8*>(data);
    while (count > 0)
    {
        const uint32 page = (uint32)(offset / fPageSize);
        const uint32 inside = (uint32)(offset % fPageSize);
        const uint32 n = Min_uint32(fPageSize - inside, count);
        std::memcpy(fPageList[page]->Buffer_uint8() + inside, in, n);
        in += n;
        offset += n;
        count -= n;
    }
}

void dng_memory_stream::CopyToStream(dng_stream& dstStream, uint64 count)
{
    if (count < 65536)
    {
        dng_stream::CopyToStream(dstStream, count);
        return;
    }

    Flush();

    uint64 offset = Position();
    uint64 end;
    if (__builtin_add_overflow(offset, count, &end) || end > Length() || end > fMemoryStreamLength)
        ThrowEndOfFile("dng_memory_stream::CopyToStream");

    while (count > 0)
    {
        const uint32 page = (uint32)(offset / fPageSize);
        const uint32 inside = (uint32)(offset % fPageSize);
        const uint32 n = (uint32)Min_uint64(fPageSize - inside, count);
        dstStream.Put(fPageList[page]->Buffer_uint8() + inside, n);
        offset += n;
        count -= n;
    }

    SetReadPosition(end);
}
