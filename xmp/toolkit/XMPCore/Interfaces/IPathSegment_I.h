// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a path segment.

#ifndef VV_XMP_IPATH_SEGMENT_I_H
#define VV_XMP_IPATH_SEGMENT_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPathSegment.h"

namespace OvexaXMPCore_Int {

class IPathSegment_I : public virtual IPathSegment_v1, public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    pIPathSegment_base GetUnderlyingPathSegment() noexcept override;
    pIPathSegment_I GetInternalPathSegment() noexcept override;

    pcIUTF8String_base GetNameSpaceSafe(pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetNameSafe(pcIError_base& error) const noexcept override;
    uint32 GetTypeSafe(pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetValueSafe(pcIError_base& error) const noexcept override;

    /// A copy of this segment.
    virtual spIPathSegment Clone() const = 0;

    /// Answers kIPathSegmentID only.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    /// Wrap a segment pointer handed in across the boundary; null: empty.
    static spIPathSegment MakeShared(pIPathSegment_base segment);
    static spcIPathSegment MakeShared(pcIPathSegment_base segment);

protected:
    ~IPathSegment_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
