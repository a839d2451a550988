// SPDX-License-Identifier: LicenseRef-Velvane
// One step of a path: a property, an array index, a qualifier or a
// qualifier selector. Declaration order is the slot order.

#ifndef VV_XMP_IPATH_SEGMENT_H
#define VV_XMP_IPATH_SEGMENT_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class IPathSegment_v1 : public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIPathSegmentID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    virtual spcIUTF8String GetNameSpace() const = 0;
    virtual spcIUTF8String GetName() const = 0;
    virtual eSegmentType GetType() const = 0;
    /// 1-based index of an array-index segment.
    virtual sizet GetIndex() const noexcept = 0;
    /// Value of a qualifier selector.
    virtual spcIUTF8String GetValue() const = 0;

    virtual pIPathSegment_base GetUnderlyingPathSegment() noexcept = 0;
    virtual OvexaXMPCore_Int::pIPathSegment_I GetInternalPathSegment() noexcept = 0;

    virtual pcIUTF8String_base GetNameSpaceSafe(pcIError_base& error) const noexcept = 0;
    virtual pcIUTF8String_base GetNameSafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 GetTypeSafe(pcIError_base& error) const noexcept = 0;
    virtual pcIUTF8String_base GetValueSafe(pcIError_base& error) const noexcept = 0;

protected:
    ~IPathSegment_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
