// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the path interface; the source lines are part
// of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/IPath_I.h"

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IPathSegment_I.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/IPath_I";
}

pIPath_base IPath_I::GetUnderlyingPath() noexcept { return this; }
pIPath_I IPath_I::GetInternalPath() noexcept { return this; }

pcINameSpacePrefixMap_base IPath_I::SetNameSpacePrefixMapSafe(pcINameSpacePrefixMap_base map,
                                                              pcIError_base& error) noexcept {
    return SafeCall<pcINameSpacePrefixMap_base>(error, kFile, 56, nullptr, [&] {
        return HandOut<const INameSpacePrefixMap_v1>(
            SetNameSpacePrefixMap(INameSpacePrefixMap_I::MakeShared(map)));
    });
}

pIUTF8String_base IPath_I::SerializeSafe(pcINameSpacePrefixMap_base map, pcIError_base& error) const noexcept {
    return SafeCall<pIUTF8String_base>(error, kFile, 61, nullptr, [&] {
        return HandOut<IUTF8String_v1>(Serialize(INameSpacePrefixMap_I::MakeShared(map)));
    });
}

void IPath_I::AppendPathSegmentSafe(pcIPathSegment_base segment, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 66, [&] { AppendPathSegment(IPathSegment_I::MakeShared(segment)); });
}

pcIPathSegment_base IPath_I::RemovePathSegmentSafe(sizet index, pcIError_base& error) noexcept {
    return SafeCall<pcIPathSegment_base>(error, kFile, 71, nullptr,
                                         [&] { return HandOut<const IPathSegment_v1>(RemovePathSegment(index)); });
}

pcIPathSegment_base IPath_I::GetPathSegmentSafe(sizet index, pcIError_base& error) const noexcept {
    return SafeCall<pcIPathSegment_base>(error, kFile, 76, nullptr,
                                         [&] { return HandOut<const IPathSegment_v1>(GetPathSegment(index)); });
}

pIPath_base IPath_I::CloneSafe(sizet startingIndex, sizet countOfSegments, pcIError_base& error) const noexcept {
    return SafeCall<pIPath_base>(error, kFile, 81, nullptr,
                                 [&] { return HandOut<IPath_v1>(Clone(startingIndex, countOfSegments)); });
}

void* IPath_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IPath_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 28, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IPath_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<IPath_v1>(this, kIPathID, interfaceID, interfaceVersion, isTopLevel, kFile, 44, 50,
                                     []() -> void* { return nullptr; });
}

spIPath IPath_I::MakeShared(pIPath_base path) { return WrapArgument(path); }
spcIPath IPath_I::MakeShared(pcIPath_base path) { return WrapArgument(path); }

}  // namespace OvexaXMPCore_Int
