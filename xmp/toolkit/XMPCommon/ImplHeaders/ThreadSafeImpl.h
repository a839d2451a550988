// SPDX-License-Identifier: LicenseRef-Velvane
// Optional locking of one toolkit object through a (shareable) mutex.

#ifndef VV_XMP_THREAD_SAFE_IMPL_H
#define VV_XMP_THREAD_SAFE_IMPL_H

#include "xmp/toolkit/XMPCommon/Interfaces/IThreadSafe_I.h"

namespace OvexaXMPCore_Int {

/// Holds `fMutex`, empty while the object is not thread-safe. Switching
/// takes no lock: do it before sharing the object between threads.
class ThreadSafeImpl : public virtual OvexaXMPCommon_Int::IThreadSafe_I {
public:
    void EnableThreadSafety() const override;
    void DisableThreadSafety() const noexcept override;
    bool IsThreadSafe() const noexcept override;
    OvexaXMPCommon_Int::pIThreadSafe_I GetInternalThreadSafe() const noexcept override;
    uint32 IsThreadSafeSafe() const noexcept override;
    void ShareMutex(const spISharedMutex& mutex) noexcept override;
    void UnshareMutex() override;

    /// The mutex that this object's operations lock (may be empty).
    const spISharedMutex& GetThreadSafetyMutex() const noexcept { return fMutex; }

protected:
    ~ThreadSafeImpl() noexcept override = default;

    mutable spISharedMutex fMutex;
};

}  // namespace OvexaXMPCore_Int

#endif
