// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins and lookup of the prefix-map interface; the source lines
// are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/INameSpacePrefixMap_I";
}

void* INameSpacePrefixMap_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* INameSpacePrefixMap_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                               pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 26, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* INameSpacePrefixMap_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<INameSpacePrefixMap_v1>(this, kINameSpacePrefixMapID, interfaceID, interfaceVersion,
                                                   isTopLevel, kFile, 42, 48, []() -> void* { return nullptr; });
}

pINameSpacePrefixMap_base INameSpacePrefixMap_I::GetUnderlyingNameSpacePrefixMap() noexcept { return this; }
pINameSpacePrefixMap_I INameSpacePrefixMap_I::GetInternalNameSpacePrefixMap() noexcept { return this; }

uint32 INameSpacePrefixMap_I::InsertSafe(const char* prefix, sizet prefixLength, const char* nameSpace,
                                         sizet nameSpaceLength, pcIError_base& error) noexcept {
    return SafeCall<uint32>(error, kFile, 54, 0,
                            [&] { return Insert(prefix, prefixLength, nameSpace, nameSpaceLength) ? 1u : 0u; });
}

// The key-kind twins: a key kind equal to the map's namespace kind selects
// the namespace form, every other value the prefix form.
uint32 INameSpacePrefixMap_I::RemoveSafe(uint32 keyType, const char* key, sizet keyLength,
                                         pcIError_base& error) noexcept {
    const bool byNameSpace = keyType == static_cast<const INameSpacePrefixMap_v1*>(this)->fNameSpaceKeyKind;
    return SafeCall<uint32>(error, kFile, 62, 0, [&] {
        return (byNameSpace ? RemoveNameSpace(key, keyLength) : RemovePrefix(key, keyLength)) ? 1u : 0u;
    });
}

uint32 INameSpacePrefixMap_I::IsPresentSafe(uint32 keyType, const char* key, sizet keyLength,
                                            pcIError_base& error) const noexcept {
    const bool byNameSpace = keyType == static_cast<const INameSpacePrefixMap_v1*>(this)->fNameSpaceKeyKind;
    return SafeCall<uint32>(error, kFile, 70, 0, [&] {
        return (byNameSpace ? IsNameSpacePresent(key, keyLength) : IsPrefixPresent(key, keyLength)) ? 1u : 0u;
    });
}

pcIUTF8String_base INameSpacePrefixMap_I::GetSafe(uint32 keyType, const char* key, sizet keyLength,
                                                  pcIError_base& error) const noexcept {
    const bool byNameSpace = keyType == static_cast<const INameSpacePrefixMap_v1*>(this)->fNameSpaceKeyKind;
    return SafeCall<pcIUTF8String_base>(error, kFile, 78, nullptr, [&] {
        return HandOut<const IUTF8String_v1>(byNameSpace ? GetPrefix(key, keyLength) : GetNameSpace(key, keyLength));
    });
}

pINameSpacePrefixMap_base INameSpacePrefixMap_I::CloneSafe(pcIError_base& error) const noexcept {
    return SafeCall<pINameSpacePrefixMap_base>(error, kFile, 83, nullptr,
                                               [&] { return HandOut<INameSpacePrefixMap_v1>(Clone()); });
}

spINameSpacePrefixMap INameSpacePrefixMap_I::MakeShared(pINameSpacePrefixMap_base map) { return WrapArgument(map); }

spcINameSpacePrefixMap INameSpacePrefixMap_I::MakeShared(pcINameSpacePrefixMap_base map) {
    return WrapArgument(map);
}

}  // namespace OvexaXMPCore_Int
