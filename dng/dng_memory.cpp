#include "dng/dng_memory.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace
{

// 32 bytes cover the worst alignment shift and 129 more stay addressable
// past the logical end, which vector kernels read into.
constexpr uint32 kBlockSlack = 160;
constexpr uintptr_t kBlockAlignment = 32;

} // namespace

// Constant-initialised, so other static initialisers may allocate from it.
constinit dng_memory_allocator gDefaultDNGMemoryAllocator;

dng_memory_block* dng_memory_block::Clone(dng_memory_allocator& allocator) const
{
    dng_memory_block* result = allocator.Allocate(fLogicalSize);
    if (fLogicalSize)
        std::memcpy(result->Buffer(), fBuffer, fLogicalSize);
    return result;
}

dng_malloc_block::dng_malloc_block(uint32 logicalSize) : dng_memory_block(logicalSize)
{
    const uint32 total = SafeAdd(logicalSize, kBlockSlack);
    fMalloc = std::malloc(total);
    if (!fMalloc)
        ThrowMemoryFull();
    const uintptr_t raw = reinterpret_cast<uintptr_t>(fMalloc);
    const uintptr_t aligned = (raw + kBlockAlignment - 1) & ~(kBlockAlignment - 1);
    SetBuffer(reinterpret_cast<void*>(aligned));
}

dng_malloc_block::~dng_malloc_block()
{
    std::free(fMalloc);
}

dng_memory_block* dng_memory_allocator::Allocate(uint32 size)
{
    dng_memory_block* block = new (std::nothrow) dng_malloc_block(size);
    if (!block)
        ThrowMemoryFull();
    return block;
}

void* dng_memory_allocator::DoMalloc(uint32 size)
{
    return std::malloc(size);
}

void dng_memory_allocator::DoFree(void* ptr)
{
    std::free(ptr);
}

void dng_memory_data::Allocate(uint32 size)
{
    Clear();
    if (size == 0)
        return;
    fBuffer = std::malloc(size);
    if (!fBuffer)
        ThrowMemoryFull();
}

void dng_memory_data::Allocate(uint32 count, uint64 elementSize)
{
    if (elementSize > 0xFFFFFFFFull)
        Throw_dng_error(dng_error_overflow, nullptr, "elementSize overflow");
    Allocate(SafeUnsignedMult(count, (uint32)elementSize));
}

void dng_memory_data::Clear()
{
    std::free(fBuffer);
    fBuffer = nullptr;
}
