// SPDX-License-Identifier: LicenseRef-Velvane
// Boundary twin and lookup of the metadata-root interface; the source lines
// are part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/IMetadata_I.h"

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/IMetadata_I";
}

pIMetadata_base IMetadata_I::GetUnderlyingMetadata() noexcept { return this; }
pIMetadata_I IMetadata_I::GetInternalMetadata() noexcept { return this; }

pcIUTF8String_base IMetadata_I::GetAboutURISafe(pcIError_base& error) const noexcept {
    return SafeCall<pcIUTF8String_base>(error, kFile, 58, nullptr,
                                        [&] { return HandOut<const IUTF8String_v1>(GetAboutURI()); });
}

void* IMetadata_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IMetadata_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 26, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IMetadata_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    return LookupInterface<IMetadata_v1>(this, kIMetadataID, interfaceID, interfaceVersion, isTopLevel, kFile, 42, 52,
                                         [&] {
                                             return IStructureNode_I::FindInterfaceInternal(interfaceID,
                                                                                            interfaceVersion, false);
                                         });
}

}  // namespace OvexaXMPCore_Int
