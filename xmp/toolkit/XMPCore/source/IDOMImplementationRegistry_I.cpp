// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twins, client registration and lookup of the parser and
// serializer registry; the source lines are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/IDOMImplementationRegistry_I.h"

#include "xmp/toolkit/XMPCore/Interfaces/IDOMParser.h"
#include "xmp/toolkit/XMPCore/Interfaces/IDOMSerializer.h"
#include "xmp/toolkit/XMPCore/source/ClientDOMParserWrapperImpl.h"
#include "xmp/toolkit/XMPCore/source/ClientDOMSerializerWrapperImpl.h"
#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/IDOMImplementationRegistry_I";
}

// The client's object passes to the wrapper before the name is looked at,
// so a refused name disposes of it like any other dropped wrapper.
bool IDOMImplementationRegistry_I::RegisterParser(const char* name, pIClientDOMParser_base parser) {
    return RegisterParser(name, CreateClientDOMParser(parser));
}

bool IDOMImplementationRegistry_I::RegisterSerializer(const char* name, pIClientDOMSerializer_base serializer) {
    return RegisterSerializer(name, CreateClientDOMSerializer(serializer));
}

pIDOMImplementationRegistry_base IDOMImplementationRegistry_I::GetUnderlyingDOMImplementationRegistry() noexcept {
    return this;
}

pIDOMImplementationRegistry_I IDOMImplementationRegistry_I::GetInternalDOMImplementationRegistry() noexcept {
    return this;
}

pIDOMParser_base IDOMImplementationRegistry_I::GetParserSafe(const char* name, pcIError_base& error) const noexcept {
    return SafeCall<pIDOMParser_base>(error, kFile, 56, nullptr,
                                      [&] { return HandOut<IDOMParser_v1>(GetParser(name)); });
}

pIDOMSerializer_base IDOMImplementationRegistry_I::GetSerializerSafe(const char* name,
                                                                     pcIError_base& error) const noexcept {
    return SafeCall<pIDOMSerializer_base>(error, kFile, 61, nullptr,
                                          [&] { return HandOut<IDOMSerializer_v1>(GetSerializer(name)); });
}

uint32 IDOMImplementationRegistry_I::RegisterParserSafe(const char* name, pIClientDOMParser_base parser,
                                                        pcIError_base& error) noexcept {
    return SafeCall<uint32>(error, kFile, 66, 0, [&] { return RegisterParser(name, parser) ? 1u : 0u; });
}

uint32 IDOMImplementationRegistry_I::RegisterSerializerSafe(const char* name, pIClientDOMSerializer_base serializer,
                                                            pcIError_base& error) noexcept {
    return SafeCall<uint32>(error, kFile, 71, 0, [&] { return RegisterSerializer(name, serializer) ? 1u : 0u; });
}

void* IDOMImplementationRegistry_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IDOMImplementationRegistry_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                                      pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 28, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IDOMImplementationRegistry_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion,
                                                          bool isTopLevel) {
    return LookupInterface<IDOMImplementationRegistry_v1>(this, kIDOMImplementationRegistryID, interfaceID,
                                                          interfaceVersion, isTopLevel, kFile, 44, 50,
                                                          []() -> void* { return nullptr; });
}

}  // namespace OvexaXMPCore_Int
