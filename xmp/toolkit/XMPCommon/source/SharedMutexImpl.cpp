// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedMutexImpl.h"

#include <cerrno>
#include <unordered_map>

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/SharedMutexImpl";
constexpr uint64 kCreateLine = 45;
}  // namespace

SharedMutexImpl::SharedMutexImpl() noexcept = default;
SharedMutexImpl::~SharedMutexImpl() noexcept = default;

namespace {
// Each thread's shared holds per mutex, so that a nested shared lock never
// waits behind a writer (who would be waiting for it). Entries go when
// their count returns to 0.
thread_local std::unordered_map<const void*, int> tSharedHolds;

int SharedHeld(const void* mutex) {
    auto it = tSharedHolds.find(mutex);
    return it == tSharedHolds.end() ? 0 : it->second;
}
void AddShared(const void* mutex) { ++tSharedHolds[mutex]; }
void DropShared(const void* mutex) {
    auto it = tSharedHolds.find(mutex);
    if (it != tSharedHolds.end() && --it->second == 0) tSharedHolds.erase(it);
}
}  // namespace

ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::Lock() noexcept {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(fState);
    if (fOwner == self) {
        ++fOwnerDepth;
        return 0;
    }
    if (SharedHeld(this) > 0) return EDEADLK;
    ++fWaitingWriters;
    fChanged.wait(guard, [&] { return fOwner == std::thread::id() && fReaders == 0; });
    --fWaitingWriters;
    fOwner = self;
    fOwnerDepth = 1;
    return 0;
}

ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::TryLock() noexcept {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(fState);
    if (fOwner == self) {
        ++fOwnerDepth;
        return 0;
    }
    if (fOwner != std::thread::id() || fReaders != 0) return EBUSY;
    fOwner = self;
    fOwnerDepth = 1;
    return 0;
}

ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::Unlock() noexcept {
    std::lock_guard<std::mutex> guard(fState);
    if (fOwner != std::this_thread::get_id()) return EPERM;
    if (--fOwnerDepth == 0) {
        fOwner = std::thread::id();
        fChanged.notify_all();
    }
    return 0;
}

ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::LockShared() noexcept {
    std::unique_lock<std::mutex> guard(fState);
    if (fOwner == std::this_thread::get_id()) {
        ++fOwnerDepth;  // inside its own exclusive hold
        return 0;
    }
    if (SharedHeld(this) == 0)
        fChanged.wait(guard, [&] { return fOwner == std::thread::id() && fWaitingWriters == 0; });
    AddShared(this);
    ++fReaders;
    return 0;
}

ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::TryLockShared() noexcept {
    std::lock_guard<std::mutex> guard(fState);
    if (fOwner == std::this_thread::get_id()) {
        ++fOwnerDepth;
        return 0;
    }
    if (SharedHeld(this) == 0 && (fOwner != std::thread::id() || fWaitingWriters != 0)) return EBUSY;
    AddShared(this);
    ++fReaders;
    return 0;
}

ISharedMutex::eMultiThreadingErrorCode SharedMutexImpl::UnlockShared() noexcept {
    std::lock_guard<std::mutex> guard(fState);
    if (fOwner == std::this_thread::get_id()) {
        if (--fOwnerDepth == 0) {
            fOwner = std::thread::id();
            fChanged.notify_all();
        }
        return 0;
    }
    if (SharedHeld(this) == 0) return EPERM;
    DropShared(this);
    if (--fReaders == 0) fChanged.notify_all();
    return 0;
}

spISharedMutex CreateSharedMutex() {
    return CreateSharedPointer<ISharedMutex>(new SharedMutexImpl(), kFile, kCreateLine);
}

}  // namespace OvexaXMPCore_Int
