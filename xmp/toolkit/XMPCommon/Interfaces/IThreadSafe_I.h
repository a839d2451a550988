// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a lockable object.

#ifndef VV_XMP_ITHREAD_SAFE_I_H
#define VV_XMP_ITHREAD_SAFE_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IThreadSafe.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedMutex.h"

namespace OvexaXMPCommon_Int {

class IThreadSafe_I : public virtual OvexaXMPCommon::IThreadSafe {
public:
    /// The object locks on `mutex` from now on (an empty pointer: no lock),
    /// dropping its own; used so that a tree of objects locks as one.
    virtual void ShareMutex(const OvexaXMPCore_Int::spISharedMutex& mutex) noexcept = 0;
    /// Gives the object a fresh mutex of its own if it holds one; an object
    /// without a mutex stays without.
    virtual void UnshareMutex() = 0;

protected:
    ~IThreadSafe_I() noexcept override = default;
};

}  // namespace OvexaXMPCommon_Int

#endif
