// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/AutoSharedLock.h"

#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/AutoSharedLock";
constexpr uint64 kLockLine = 29;
constexpr uint64 kUnlockLine = 46;

spIError_I MakeLockError(ISharedMutex::eMultiThreadingErrorCode result, uint64 line) {
    return MakeError(kDomainMultiThreading, static_cast<eErrorCode>(result), kSeverityFatal, kFile, line,
                     "Unable to lock the mutex");
}
}  // namespace

AutoSharedLock::AutoSharedLock(const spISharedMutex& mutex, bool exclusiveLock)
    : fMutex(mutex), fExclusiveLock(exclusiveLock) {
    if (!fMutex) return;
    ISharedMutex::eMultiThreadingErrorCode result = fExclusiveLock ? fMutex->Lock() : fMutex->LockShared();
    if (result != 0) NotifyAndThrow(MakeLockError(result, kLockLine));
}

AutoSharedLock::~AutoSharedLock() noexcept {
    if (fMutex) {
        ISharedMutex::eMultiThreadingErrorCode result = fExclusiveLock ? fMutex->Unlock() : fMutex->UnlockShared();
        if (result != 0) {
            try {
                NotifyError(MakeLockError(result, kUnlockLine));
            } catch (...) {
            }
        }
    }
    fMutex.reset();
}

}  // namespace OvexaXMPCore_Int
