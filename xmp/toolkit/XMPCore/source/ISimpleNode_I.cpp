// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the simple-node interface; the source lines
// are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/ISimpleNode_I";
}

pISimpleNode_base ISimpleNode_I::GetUnderlyingSimpleNode() noexcept { return this; }
pISimpleNode_I ISimpleNode_I::GetInternalSimpleNode() noexcept { return this; }

pcIUTF8String_base ISimpleNode_I::GetValueSafe(pcIError_base& error) const noexcept {
    return SafeCall<pcIUTF8String_base>(error, kFile, 58, nullptr,
                                        [&] { return HandOut<const IUTF8String_v1>(GetValue()); });
}

void ISimpleNode_I::SetValueSafe(const char* value, sizet valueLength, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 63, [&] { SetValue(value, valueLength); });
}

uint32 ISimpleNode_I::IsURITypeSafe(pcIError_base& error) const noexcept {
    return SafeCall<uint32>(error, kFile, 68, 0, [&] { return IsURIType() ? 1u : 0u; });
}

void ISimpleNode_I::SetURITypeSafe(uint32 isURI, pcIError_base& error) noexcept {
    SafeCallVoid(error, kFile, 73, [&] { SetURIType(isURI != 0); });
}

void* ISimpleNode_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* ISimpleNode_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 26, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* ISimpleNode_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<ISimpleNode_v1>(this, kISimpleNodeID, interfaceID, interfaceVersion, isTopLevel, kFile,
                                           43, 52, [&] {
                                               return INode_I::FindInterfaceInternal(interfaceID, interfaceVersion,
                                                                                     false);
                                           });
}

}  // namespace OvexaXMPCore_Int
