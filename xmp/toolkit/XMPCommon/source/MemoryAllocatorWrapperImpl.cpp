// SPDX-License-Identifier: LicenseRef-Velvane

#include <cstdlib>
#include <cstring>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"

namespace OvexaXMPCore_Int {

namespace {

// Room for the header that names the block's maker; 8 bytes keeps the
// payload aligned as malloc's blocks are for 8-byte types.
constexpr sizet kHeaderSize = 8;
static_assert(sizeof(pIMemoryAllocator_base) <= kHeaderSize);

// Constant-initialised, so that toolkit objects made by static initialisers
// of other files find it ready, and never destroyed, so that objects freed
// by other files' static destructors still find it.
union NeverDestroyed {
    constexpr NeverDestroyed() : fAllocator() {}
    ~NeverDestroyed() {}
    MemoryAllocatorWrapperImpl fAllocator;
};
constinit NeverDestroyed sMemoryAllocator;

void* FinishBlock(void* block, pIMemoryAllocator_base maker) noexcept {
    if (block == nullptr) return nullptr;
    std::memcpy(block, &maker, sizeof(maker));
    return static_cast<char*>(block) + kHeaderSize;
}

}  // namespace

MemoryAllocatorWrapperImpl* const gMemoryAllocator = &sMemoryAllocator.fAllocator;

void* MemoryAllocatorWrapperImpl::Allocate(sizet size) noexcept {
    if (size > static_cast<sizet>(-1) - kHeaderSize) return nullptr;
    pIMemoryAllocator_base maker = fClientAllocator.load(std::memory_order_acquire);
    void* block = maker ? maker->Allocate(size + kHeaderSize) : std::malloc(size + kHeaderSize);
    return FinishBlock(block, maker);
}

void MemoryAllocatorWrapperImpl::Deallocate(void* ptr) noexcept {
    if (ptr == nullptr) return;
    void* block = static_cast<char*>(ptr) - kHeaderSize;
    pIMemoryAllocator_base maker = nullptr;
    std::memcpy(&maker, block, sizeof(maker));
    if (maker)
        maker->Deallocate(block);
    else
        std::free(block);
}

void* MemoryAllocatorWrapperImpl::Reallocate(void* ptr, sizet size) noexcept {
    if (size > static_cast<sizet>(-1) - kHeaderSize) return nullptr;
    pIMemoryAllocator_base maker = fClientAllocator.load(std::memory_order_acquire);
    void* oldBlock = ptr ? static_cast<char*>(ptr) - kHeaderSize : nullptr;
    void* block = maker ? maker->Reallocate(oldBlock, size + kHeaderSize) : std::realloc(oldBlock, size + kHeaderSize);
    return FinishBlock(block, maker);
}

pIMemoryAllocator_base MemoryAllocatorWrapperImpl::SetClientAllocator(pIMemoryAllocator_base clientAllocator) noexcept {
    return fClientAllocator.exchange(clientAllocator, std::memory_order_acq_rel);
}

pIMemoryAllocator_base MemoryAllocatorWrapperImpl::GetClientAllocator() const noexcept {
    return fClientAllocator.load(std::memory_order_acquire);
}

void* AllocateManaged(sizet size) {
    void* p = gMemoryAllocator->Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void DeallocateManaged(void* ptr) noexcept { gMemoryAllocator->Deallocate(ptr); }

}  // namespace OvexaXMPCore_Int
