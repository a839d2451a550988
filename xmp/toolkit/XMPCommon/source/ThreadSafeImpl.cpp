// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/ThreadSafeImpl.h"

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedMutexImpl.h"

namespace OvexaXMPCore_Int {

void ThreadSafeImpl::EnableThreadSafety() const {
    if (!fMutex) fMutex = CreateSharedMutex();
}

void ThreadSafeImpl::DisableThreadSafety() const noexcept { fMutex.reset(); }

bool ThreadSafeImpl::IsThreadSafe() const noexcept { return static_cast<bool>(fMutex); }

OvexaXMPCommon_Int::pIThreadSafe_I ThreadSafeImpl::GetInternalThreadSafe() const noexcept {
    return const_cast<ThreadSafeImpl*>(this);
}

uint32 ThreadSafeImpl::IsThreadSafeSafe() const noexcept { return IsThreadSafe() ? 1 : 0; }

void ThreadSafeImpl::ShareMutex(const spISharedMutex& mutex) noexcept { fMutex = mutex; }

void ThreadSafeImpl::UnshareMutex() {
    if (fMutex) fMutex = CreateSharedMutex();
}

}  // namespace OvexaXMPCore_Int
