// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a shared object.

#ifndef VV_XMP_ISHARED_OBJECT_I_H
#define VV_XMP_ISHARED_OBJECT_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"

namespace OvexaXMPCommon_Int {

class ISharedObject_I : public virtual OvexaXMPCommon::ISharedObject {
public:
    /// Counts a reference that the library is about to hand across the
    /// boundary; the receiver's first Acquire takes it over. Never fails.
    virtual void AcquireInternal() const noexcept = 0;

protected:
    ~ISharedObject_I() noexcept override = default;
};

}  // namespace OvexaXMPCommon_Int

#endif
