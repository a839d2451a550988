// SPDX-License-Identifier: LicenseRef-Velvane
// The reader-writer mutex of lockable toolkit objects.

#ifndef VV_XMP_SHARED_MUTEX_IMPL_H
#define VV_XMP_SHARED_MUTEX_IMPL_H

#include <condition_variable>
#include <mutex>
#include <thread>

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedMutex.h"

namespace OvexaXMPCore_Int {

// A reader-writer lock that its exclusive holder may take again, shared or
// exclusive: node operations run under a node's exclusive lock and reach,
// through their children, back into that same node. Waiting writers hold
// off new readers. A thread that holds the lock shared and asks for it
// exclusive gets EDEADLK instead of waiting for ever; unlocking what the
// thread does not hold gives EPERM.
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
    std::mutex fState;
    std::condition_variable fChanged;
    std::thread::id fOwner;       // exclusive holder; empty id when none
    uint32 fOwnerDepth = 0;       // exclusive and nested locks of the owner
    uint32 fReaders = 0;          // threads' shared holds, nesting included
    uint32 fWaitingWriters = 0;
};

/// A new mutex in a library shared pointer.
spISharedMutex CreateSharedMutex();

}  // namespace OvexaXMPCore_Int

#endif
