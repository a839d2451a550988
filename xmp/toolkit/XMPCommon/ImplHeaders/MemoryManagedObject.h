// SPDX-License-Identifier: LicenseRef-Velvane
// The toolkit's process-wide allocator and the ways toolkit objects and
// containers obtain storage through it.

#ifndef VV_XMP_MEMORY_MANAGED_OBJECT_H
#define VV_XMP_MEMORY_MANAGED_OBJECT_H

#include <atomic>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCommon/Interfaces/IMemoryAllocator.h"

namespace OvexaXMPCore_Int {
using namespace OvexaXMPCommon;

/// Every block handed out is preceded by an 8-byte header naming the
/// allocator that made it (null: malloc), so a block goes back to its maker
/// even after another client allocator was registered. Takes no lock; a
/// client allocator must itself be safe for concurrent use.
class MemoryAllocatorWrapperImpl : public IMemoryAllocator_v1 {
public:
    constexpr MemoryAllocatorWrapperImpl() noexcept = default;

    void* Allocate(sizet size) noexcept override;
    void Deallocate(void* ptr) noexcept override;
    /// Goes by the allocator registered now.
    void* Reallocate(void* ptr, sizet size) noexcept override;

    /// Registers `clientAllocator` (null: none) and returns the previous one.
    pIMemoryAllocator_base SetClientAllocator(pIMemoryAllocator_base clientAllocator) noexcept;
    pIMemoryAllocator_base GetClientAllocator() const noexcept;

    ~MemoryAllocatorWrapperImpl() noexcept override = default;

private:
    // Read at every allocation while another thread may register: atomic so
    // that doing so is not a data race.
    std::atomic<pIMemoryAllocator_base> fClientAllocator{nullptr};
};

/// The toolkit's single allocator; usable from static initialisers.
extern MemoryAllocatorWrapperImpl* const gMemoryAllocator;

/// Storage from gMemoryAllocator; throws std::bad_alloc when it gets null.
void* AllocateManaged(sizet size);
void DeallocateManaged(void* ptr) noexcept;

/// Base that gives a toolkit class its allocation through gMemoryAllocator.
class MemoryManagedObject {
public:
    static void* operator new(std::size_t size) { return AllocateManaged(size); }
    static void operator delete(void* ptr) noexcept { DeallocateManaged(ptr); }
    static void* operator new(std::size_t size, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

/// Standard-library allocator over gMemoryAllocator.
template <typename T>
class TAllocator {
public:
    typedef T value_type;

    TAllocator() noexcept = default;
    template <typename U>
    TAllocator(const TAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - 16) throw std::bad_alloc();
        return static_cast<T*>(AllocateManaged(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { DeallocateManaged(p); }

    template <typename U>
    bool operator==(const TAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const TAllocator<U>&) const noexcept { return false; }
};

typedef std::basic_string<char, std::char_traits<char>, TAllocator<char>> tstring;
typedef std::basic_ostringstream<char, std::char_traits<char>, TAllocator<char>> tostringstream;

}  // namespace OvexaXMPCore_Int

#endif
