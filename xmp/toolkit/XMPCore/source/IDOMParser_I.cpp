// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the DOM parser interface; the source lines
// are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/IDOMParser_I.h"

#include "xmp/toolkit/XMPCore/Interfaces/IMetadata.h"
#include "xmp/toolkit/XMPCore/Interfaces/INode_I.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/IDOMParser_I";
}

pIDOMParser_base IDOMParser_I::GetUnderlyingDOMParser() noexcept { return this; }
pIDOMParser_I IDOMParser_I::GetInternalDOMParser() noexcept { return this; }

pIMetadata_base IDOMParser_I::ParseSafe(const char* buffer, sizet bufferLength, pcIError_base& error) noexcept {
    return SafeCall<pIMetadata_base>(error, kFile, 59, nullptr,
                                     [&] { return HandOut<IMetadata_v1>(Parse(buffer, bufferLength)); });
}

void IDOMParser_I::ParseWithActionSafe(const char* buffer, sizet bufferLength, uint32 actionType, pINode_base node,
                                       pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 65,
                 [&] {
                     // Across the boundary the caller holds a raw pointer,
                     // which the replace action cannot reset; it changes
                     // only this local handle.
                     spINode handle = INode_I::MakeShared(node);
                     ParseWithAction(buffer, bufferLength, actionType, handle);
                 });
}

pIDOMParser_base IDOMParser_I::CloneSafe(pcIError_base& error) const noexcept {
    return SafeCall<pIDOMParser_base>(error, kFile, 54, nullptr, [&] { return HandOut<IDOMParser_v1>(Clone()); });
}

void* IDOMParser_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IDOMParser_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 26, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IDOMParser_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<IDOMParser_v1>(this, kIDOMParserID, interfaceID, interfaceVersion, isTopLevel, kFile, 42,
                                          48, []() -> void* { return nullptr; });
}

}  // namespace OvexaXMPCore_Int
