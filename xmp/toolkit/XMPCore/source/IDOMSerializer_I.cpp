// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the DOM serializer interface; the source
// lines are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/IDOMSerializer_I.h"

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INode_I.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/IDOMSerializer_I";
}

pIDOMSerializer_base IDOMSerializer_I::GetUnderlyingDOMSerializer() noexcept { return this; }
pIDOMSerializer_I IDOMSerializer_I::GetInternalDOMSerializer() noexcept { return this; }

pIUTF8String_base IDOMSerializer_I::SerializeSafe(pINode_base node, pcINameSpacePrefixMap_base map,
                                                  pcIError_base& error) noexcept {
    return SafeCall<pIUTF8String_base>(error, kFile, 61, nullptr, [&] {
        return HandOut<IUTF8String_v1>(Serialize(INode_I::MakeShared(node), INameSpacePrefixMap_I::MakeShared(map)));
    });
}

pIDOMSerializer_base IDOMSerializer_I::CloneSafe(pcIError_base& error) const noexcept {
    return SafeCall<pIDOMSerializer_base>(error, kFile, 56, nullptr,
                                          [&] { return HandOut<IDOMSerializer_v1>(Clone()); });
}

void* IDOMSerializer_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IDOMSerializer_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                          pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 28, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IDOMSerializer_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<IDOMSerializer_v1>(this, kIDOMSerializerID, interfaceID, interfaceVersion, isTopLevel,
                                              kFile, 44, 50, []() -> void* { return nullptr; });
}

}  // namespace OvexaXMPCore_Int
