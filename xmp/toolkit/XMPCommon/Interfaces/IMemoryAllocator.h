// SPDX-License-Identifier: LicenseRef-Velvane
// Allocator interface through which every toolkit object gets its storage;
// a client may register its own.

#ifndef VV_XMP_IMEMORY_ALLOCATOR_H
#define VV_XMP_IMEMORY_ALLOCATOR_H

#include "xmp/toolkit/XMPCommon/Interfaces/XMPCommonFwdDeclarations.h"

namespace OvexaXMPCommon {

class IMemoryAllocator_v1 {
public:
    /// Pointer to at least `size` bytes, or null when none can be had.
    /// Implementations must be safe for concurrent use.
    virtual void* Allocate(sizet size) noexcept = 0;
    /// Gives back a block that Allocate or Reallocate returned.
    virtual void Deallocate(void* ptr) noexcept = 0;
    /// Moves or grows `ptr` to `size` bytes; null on exhaustion, leaving the
    /// old block untouched.
    virtual void* Reallocate(void* ptr, sizet size) noexcept = 0;

protected:
    virtual ~IMemoryAllocator_v1() noexcept = default;
};

}  // namespace OvexaXMPCommon

#endif
