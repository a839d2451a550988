// SPDX-License-Identifier: LicenseRef-Velvane
// Reader-writer mutex shared by toolkit objects that lock together.

#ifndef VV_XMP_ISHARED_MUTEX_H
#define VV_XMP_ISHARED_MUTEX_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"

namespace OvexaXMPCore_Int {

class ISharedMutex : public virtual OvexaXMPCommon::ISharedObject {
public:
    typedef OvexaXMPCommon::int32 eMultiThreadingErrorCode;

    /// Each returns 0 on success, else a non-zero code of the failed
    /// operation. TryLock and TryLockShared return non-zero when taken.
    virtual eMultiThreadingErrorCode Lock() noexcept = 0;
    virtual eMultiThreadingErrorCode TryLock() noexcept = 0;
    virtual eMultiThreadingErrorCode Unlock() noexcept = 0;
    virtual eMultiThreadingErrorCode LockShared() noexcept = 0;
    virtual eMultiThreadingErrorCode TryLockShared() noexcept = 0;
    virtual eMultiThreadingErrorCode UnlockShared() noexcept = 0;

protected:
    ~ISharedMutex() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
