// SPDX-License-Identifier: LicenseRef-Velvane
// Scoped lock over an object's (possibly empty) mutex.

#ifndef VV_XMP_AUTO_SHARED_LOCK_H
#define VV_XMP_AUTO_SHARED_LOCK_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedMutex.h"
#include "xmp/toolkit/XMPCommon/Interfaces/XMPCommonFwdDeclarations.h"

namespace OvexaXMPCore_Int {

/// Locks `mutex` exclusively or shared for its lifetime; an empty pointer
/// locks nothing. A failing Lock/LockShared throws domain 4 (code: the
/// result, severity 4, notified first). A failing unlock is notified only,
/// since a destructor cannot pass the error on.
class AutoSharedLock {
public:
    AutoSharedLock(const spISharedMutex& mutex, bool exclusiveLock = false);
    ~AutoSharedLock() noexcept;

    AutoSharedLock(const AutoSharedLock&) = delete;
    AutoSharedLock& operator=(const AutoSharedLock&) = delete;

private:
    spISharedMutex fMutex;
    bool fExclusiveLock;
};

}  // namespace OvexaXMPCore_Int

#endif
