// SPDX-License-Identifier: LicenseRef-Velvane
// Optional per-object locking: an object locks itself only after thread
// safety was enabled for it. Switching takes no lock.

#ifndef VV_XMP_ITHREAD_SAFE_H
#define VV_XMP_ITHREAD_SAFE_H

#include "xmp/toolkit/XMPCommon/Interfaces/XMPCommonFwdDeclarations.h"

namespace OvexaXMPCommon {

class IThreadSafe {
public:
    /// Gives the object a mutex of its own unless it already has one.
    virtual void EnableThreadSafety() const = 0;
    /// Drops the object's mutex; later operations take no lock.
    virtual void DisableThreadSafety() const noexcept = 0;
    /// True while the object holds a mutex.
    virtual bool IsThreadSafe() const noexcept = 0;
    /// The library-side face.
    virtual OvexaXMPCommon_Int::pIThreadSafe_I GetInternalThreadSafe() const noexcept = 0;

protected:
    virtual ~IThreadSafe() noexcept = default;

public:
    /// IsThreadSafe in its boundary form, 0 or 1.
    virtual uint32 IsThreadSafeSafe() const noexcept = 0;
};

}  // namespace OvexaXMPCommon

#endif
