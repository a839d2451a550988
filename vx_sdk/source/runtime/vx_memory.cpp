#include "vx_sdk/source/runtime/vx_memory.h"

std::shared_ptr<dng_memory_allocator> gEngineAllocatorOwner;
dng_memory_allocator* gEngineAllocator = nullptr;

vx_memory_allocator::~vx_memory_allocator() = default;

dng_memory_block* vx_memory_allocator::Allocate(uint32 size)
{
    return dng_memory_allocator::Allocate(size);
}

std::shared_ptr<dng_memory_allocator> MakeBaselineMemoryAllocator(dng_string& name)
{
    std::shared_ptr<dng_memory_allocator> allocator = std::make_shared<vx_memory_allocator>();
    name.Set("baseline (vx_memory_allocator)");
    return allocator;
}
