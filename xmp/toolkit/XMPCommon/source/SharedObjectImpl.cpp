// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"

namespace OvexaXMPCore_Int {

void SharedObjectImpl::Acquire() const noexcept {
    // Taking over a pending reference and counting a new one must be one
    // decision: a CAS on the pending count either wins the take-over or
    // sees it at 0, and only then counts a new reference.
    uint64 pending = fInternalRefCount.load();
    while (pending > 0) {
        if (fInternalRefCount.compare_exchange_weak(pending, pending - 1)) return;
    }
    fRefCount.fetch_add(1);
}

void SharedObjectImpl::Release() const noexcept {
    uint64 count = fRefCount.load();
    for (;;) {
        if (count == 0) break;
        if (fRefCount.compare_exchange_weak(count, count - 1)) {
            if (count - 1 != 0) return;
            break;
        }
    }
    delete this;
}

void SharedObjectImpl::AcquireInternal() const noexcept {
    fInternalRefCount.fetch_add(1);
    fRefCount.fetch_add(1);
}

OvexaXMPCommon_Int::pISharedObject_I SharedObjectImpl::GetInternalSharedObject() const noexcept {
    return const_cast<SharedObjectImpl*>(this);
}

void ThrowNullSharedPointerError(const char* fileName, uint64 line) {
    throw MakeError(kDomainGeneral, kGECUnexpectedNullPointer, kSeverityError, fileName, line,
                    "NULL pointer provided for creating shared pointer");
}

}  // namespace OvexaXMPCore_Int
