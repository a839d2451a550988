// SPDX-License-Identifier: LicenseRef-Velvane
// Lookup and views of the core configuration manager; the source lines are
// part of the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/ICoreConfigurationManager_I.h"

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/ICoreConfigurationManager_I";
}

pICoreConfigurationManager_base ICoreConfigurationManager_I::GetUnderlyingCoreConfigurationManager() noexcept {
    return this;
}

pICoreConfigurationManager_I ICoreConfigurationManager_I::GetInternalCoreConfigurationManager() noexcept {
    return this;
}

void* ICoreConfigurationManager_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* ICoreConfigurationManager_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                                     pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 25, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* ICoreConfigurationManager_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion,
                                                         bool isTopLevel) {
    return LookupInterface<ICoreConfigurationManager_v1>(
        this, kICoreConfigurationManagerID, interfaceID, interfaceVersion, isTopLevel, kFile, 41, 52, [&] {
            return IConfigurationManager_I::FindInterfaceInternal(interfaceID, interfaceVersion, false);
        });
}

}  // namespace OvexaXMPCore_Int
