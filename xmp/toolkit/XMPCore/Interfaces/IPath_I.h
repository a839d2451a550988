// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of a path.

#ifndef VV_XMP_IPATH_I_H
#define VV_XMP_IPATH_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPath.h"

namespace OvexaXMPCore_Int {

class IPath_I : public virtual IPath_v1, public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    pIPath_base GetUnderlyingPath() noexcept override;
    pIPath_I GetInternalPath() noexcept override;

    pcINameSpacePrefixMap_base SetNameSpacePrefixMapSafe(pcINameSpacePrefixMap_base map,
                                                         pcIError_base& error) noexcept override;
    pIUTF8String_base SerializeSafe(pcINameSpacePrefixMap_base map, pcIError_base& error) const noexcept override;
    void AppendPathSegmentSafe(pcIPathSegment_base segment, pcIError_base& error) noexcept override;
    pcIPathSegment_base RemovePathSegmentSafe(sizet index, pcIError_base& error) noexcept override;
    pcIPathSegment_base GetPathSegmentSafe(sizet index, pcIError_base& error) const noexcept override;
    pIPath_base CloneSafe(sizet startingIndex, sizet countOfSegments, pcIError_base& error) const noexcept override;

    /// Answers kIPathID only.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    /// Wrap a path pointer handed in across the boundary (Acquire now,
    /// Release when dropped); null gives an empty handle.
    static spIPath MakeShared(pIPath_base path);
    static spcIPath MakeShared(pcIPath_base path);

protected:
    ~IPath_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
