#include "dng/dng_ref_counted_block.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "dng/dng_exceptions.h"

struct dng_ref_counted_block::header
{
    std::mutex fMutex;
    uint32 fRefCount;
    uint32 fSize;

    uint8* Data() { return reinterpret_cast<uint8*>(this + 1); }
};

dng_ref_counted_block::header* dng_ref_counted_block::NewBlock(uint32 size)
{
    void* memory = std::malloc(sizeof(header) + (std::size_t)size);
    if (!memory)
        ThrowMemoryFull("dng_ref_counted_block");
    header* h = new (memory) header;
    h->fRefCount = 1;
    h->fSize = size;
    return h;
}

dng_ref_counted_block::dng_ref_counted_block(uint32 size)
{
    Allocate(size);
}

dng_ref_counted_block::dng_ref_counted_block(const dng_ref_counted_block& other)
    : fHeader(other.fHeader)
{
    if (fHeader)
    {
        std::lock_guard<std::mutex> lock(fHeader->fMutex);
        ++fHeader->fRefCount;
    }
}

dng_ref_counted_block& dng_ref_counted_block::operator=(const dng_ref_counted_block& other)
{
    if (this != &other)
    {
        Clear();
        if (other.fHeader)
        {
            std::lock_guard<std::mutex> lock(other.fHeader->fMutex);
            ++other.fHeader->fRefCount;
            fHeader = other.fHeader;
        }
    }
    return *this;
}

dng_ref_counted_block::~dng_ref_counted_block()
{
    Clear();
}

void dng_ref_counted_block::Allocate(uint32 size)
{
    Clear();
    if (size)
        fHeader = NewBlock(size);
}

void dng_ref_counted_block::Clear()
{
    header* h = fHeader;
    if (!h)
        return;
    fHeader = nullptr;
    bool last;
    {
        std::lock_guard<std::mutex> lock(h->fMutex);
        last = (h->fRefCount-- == 1);
    }
    if (last)
    {
        h->~header();
        std::free(h);
    }
}

void* dng_ref_counted_block::Buffer()
{
    return fHeader ? fHeader->Data() : nullptr;
}

const void* dng_ref_counted_block::Buffer() const
{
    return fHeader ? fHeader->Data() : nullptr;
}

uint32 dng_ref_counted_block::LogicalSize() const
{
    return fHeader ? fHeader->fSize : 0;
}

uint32 dng_ref_counted_block::ShareCount() const
{
    if (!fHeader)
        return 0;
    std::lock_guard<std::mutex> lock(fHeader->fMutex);
    return fHeader->fRefCount;
}

void dng_ref_counted_block::EnsureWriteable()
{
    header* old = fHeader;
    if (!old)
        return;
    std::lock_guard<std::mutex> lock(old->fMutex);
    if (old->fRefCount <= 1)
        return;
    // Still shared, so the old block cannot vanish while the lock is held;
    // it only loses this holder's reference.
    header* copy = NewBlock(old->fSize);
    std::memcpy(copy->Data(), old->Data(), old->fSize);
    fHeader = copy;
    --old->fRefCount;
}
