// SPDX-License-Identifier: LicenseRef-Velvane
// A path from a node down to one of its descendants, as a list of segments.
// Declaration order is the slot order clients are built against.

#ifndef VV_XMP_IPATH_H
#define VV_XMP_IPATH_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class IPath_v1 : public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIPathID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    /// Sets the map used to show namespaces as prefixes; returns the old one.
    virtual spcINameSpacePrefixMap SetNameSpacePrefixMap(const spcINameSpacePrefixMap& map) = 0;
    /// The text form of the path, with prefixes from `map` (or the path's own).
    virtual spIUTF8String Serialize(const spcINameSpacePrefixMap& map = spcINameSpacePrefixMap()) const = 0;
    virtual void AppendPathSegment(const spcIPathSegment& segment) = 0;
    /// Removes and returns the segment at `index` (1-based).
    virtual spcIPathSegment RemovePathSegment(sizet index) = 0;
    virtual spcIPathSegment GetPathSegment(sizet index) const = 0;
    virtual sizet Size() const noexcept = 0;
    virtual void Clear() noexcept = 0;
    /// A new path of at most `countOfSegments` segments from `startingIndex`.
    virtual spIPath Clone(sizet startingIndex = 1, sizet countOfSegments = kNPos) const = 0;

    virtual pIPath_base GetUnderlyingPath() noexcept = 0;
    virtual OvexaXMPCore_Int::pIPath_I GetInternalPath() noexcept = 0;

    virtual pcINameSpacePrefixMap_base SetNameSpacePrefixMapSafe(pcINameSpacePrefixMap_base map,
                                                                 pcIError_base& error) noexcept = 0;
    virtual pIUTF8String_base SerializeSafe(pcINameSpacePrefixMap_base map, pcIError_base& error) const noexcept = 0;
    virtual void AppendPathSegmentSafe(pcIPathSegment_base segment, pcIError_base& error) noexcept = 0;
    virtual pcIPathSegment_base RemovePathSegmentSafe(sizet index, pcIError_base& error) noexcept = 0;
    virtual pcIPathSegment_base GetPathSegmentSafe(sizet index, pcIError_base& error) const noexcept = 0;
    virtual pIPath_base CloneSafe(sizet startingIndex, sizet countOfSegments, pcIError_base& error) const noexcept = 0;

protected:
    ~IPath_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
