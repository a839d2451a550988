// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedMutexImpl.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/SharedMutexImpl";
constexpr uint64 kCreateLine = 45;
}  // namespace

SharedMutexImpl::SharedMutexImpl() noexcept { pthread_rwlock_init(&fMutex, nullptr); }
SharedMutexImpl::~SharedMutexImpl() noexcept { pthread_rwlock_destroy(&fMutex); }

ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::Lock() noexcept { return pthread_rwlock_wrlock(&fMutex); }
ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::TryLock() noexcept {
    return pthread_rwlock_trywrlock(&fMutex);
}
ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::Unlock() noexcept { return pthread_rwlock_unlock(&fMutex); }
ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::LockShared() noexcept {
    return pthread_rwlock_rdlock(&fMutex);
}
ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::TryLockShared() noexcept {
    return pthread_rwlock_tryrdlock(&fMutex);
}
ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::UnlockShared() noexcept {
    return pthread_rwlock_unlock(&fMutex);
}

spISharedMutex CreateSharedMutex() {
    return CreateSharedPointer<ISharedMutex>(new SharedMutexImpl(), kFile, kCreateLine);
}

}  // namespace OvexaXMPCore_Int
