// SPDX-License-Identifier: LicenseRef-Velvane
// Reference counting of shared objects and the library's shared pointers.

#ifndef VV_XMP_SHARED_OBJECT_IMPL_H
#define VV_XMP_SHARED_OBJECT_IMPL_H

#include <atomic>
#include <memory>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"

namespace OvexaXMPCore_Int {

/// Two atomic counters: references held, and references handed across the
/// boundary that no receiver has taken over yet. Both start at 0.
class SharedObjectImpl : public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    void Acquire() const noexcept override;
    void Release() const noexcept override;
    void AcquireInternal() const noexcept override;
    OvexaXMPCommon_Int::pISharedObject_I GetInternalSharedObject() const noexcept override;

    /// Current counts, for diagnostics and tests.
    uint64 GetRefCount() const noexcept { return fRefCount.load(); }
    uint64 GetInternalRefCount() const noexcept { return fInternalRefCount.load(); }

protected:
    SharedObjectImpl() noexcept = default;
    ~SharedObjectImpl() noexcept override = default;

    /// Adds a held reference without taking over a pending one; for code
    /// that re-wraps an object it already holds.
    void AddHeldReference() const noexcept { fRefCount.fetch_add(1); }

private:
    mutable std::atomic<uint64> fRefCount{0};
    mutable std::atomic<uint64> fInternalRefCount{0};
};

[[noreturn]] void ThrowNullSharedPointerError(const char* fileName, uint64 line);

/// Wraps a freshly made object in a library shared pointer whose control
/// block calls Release instead of deleting. A null object throws (as a
/// shared pointer to an IError_I, not notified) domain 1 code 6 located at
/// (fileName, line).
template <typename T>
std::shared_ptr<T> CreateSharedPointer(T* object, const char* fileName, uint64 line) {
    if (object == nullptr) ThrowNullSharedPointerError(fileName, line);
    object->Acquire();
    // If the control block cannot be made, the deleter runs at once and the
    // Release destroys the object; the failure then propagates.
    return std::shared_ptr<T>(object, [](T* p) { p->Release(); }, TAllocator<T>());
}

}  // namespace OvexaXMPCore_Int

#endif
