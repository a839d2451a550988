// SPDX-License-Identifier: LicenseRef-Velvane
// The reference-counted base under every object that the toolkit shares with
// its clients. Declaration order is the slot order clients are built against.

#ifndef VV_XMP_ISHARED_OBJECT_H
#define VV_XMP_ISHARED_OBJECT_H

#include "xmp/toolkit/XMPCommon/Interfaces/XMPCommonFwdDeclarations.h"

namespace OvexaXMPCommon {

class ISharedObject {
public:
    /// Takes a reference. When the library has handed the object out with a
    /// pending reference, that reference is taken over instead of adding one.
    /// Never fails; any thread.
    virtual void Acquire() const noexcept = 0;

    /// Gives a reference back; destroys the object when none is left (also
    /// when the count never rose). Never fails; any thread.
    virtual void Release() const noexcept = 0;

    /// The object's library-side counting face.
    virtual OvexaXMPCommon_Int::pISharedObject_I GetInternalSharedObject() const noexcept = 0;

protected:
    // Objects are destroyed only through Release.
    virtual ~ISharedObject() noexcept = default;
};

}  // namespace OvexaXMPCommon

#endif
