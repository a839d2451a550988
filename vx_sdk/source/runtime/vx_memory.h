// The engine's baseline memory allocator: the allocator engine start-up
// publishes for operations that are given none.

#pragma once

#include <memory>

#include "dng/dng_memory.h"
#include "dng/dng_string.h"

/// Serves blocks exactly as the DNG layer's allocator does (malloc, data
/// aligned to 32 bytes, 100005 when memory is exhausted). Stateless: any
/// thread may allocate.
class vx_memory_allocator : public dng_memory_allocator
{
public:
    vx_memory_allocator() = default;
    ~vx_memory_allocator() override;

    dng_memory_block* Allocate(uint32 size) override;
};

/// A new baseline allocator, owned by the returned handle; `name` is set to
/// "baseline (vx_memory_allocator)".
std::shared_ptr<dng_memory_allocator> MakeBaselineMemoryAllocator(dng_string& name);

/// The engine allocator's owning handle and the plain pointer that engine
/// code reads; both set by start-up and cleared by termination. The handle
/// has static storage, so an allocator still held after a missing
/// termination is released at process exit.
extern std::shared_ptr<dng_memory_allocator> gEngineAllocatorOwner;
extern dng_memory_allocator* gEngineAllocator;
