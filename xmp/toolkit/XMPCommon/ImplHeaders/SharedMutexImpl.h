// SPDX-License-Identifier: LicenseRef-Velvane
// The reader-writer mutex of lockable toolkit objects.

#ifndef VV_XMP_SHARED_MUTEX_IMPL_H
#define VV_XMP_SHARED_MUTEX_IMPL_H

#include <pthread.h>

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedMutex.h"

namespace OvexaXMPCore_Int {

// A POSIX reader-writer lock, so that lock failures (deadlock detected,
// too many readers) come back as the non-zero codes callers report.
class SharedMutexImpl : public virtual ISharedMutex, public virtual SharedObjectImpl, public MemoryManagedObject {
public:
    SharedMutexImpl() noexcept;

    eMultiThreadingErrorCode Lock() noexcept override;
    eMultiThreadingErrorCode TryLock() noexcept override;
    eMultiThreadingErrorCode Unlock() noexcept override;
    eMultiThreadingErrorCode LockShared() noexcept override;
    eMultiThreadingErrorCode TryLockShared() noexcept override;
    eMultiThreadingErrorCode UnlockShared() noexcept override;

protected:
    ~SharedMutexImpl() noexcept override;

private:
    pthread_rwlock_t fMutex;
};

/// A new mutex in a library shared pointer.
spISharedMutex CreateSharedMutex();

}  // namespace OvexaXMPCore_Int

#endif
