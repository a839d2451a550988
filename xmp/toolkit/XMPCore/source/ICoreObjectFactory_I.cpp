// SPDX-License-Identifier: LicenseRef-Velvane
// Lookup and views of the core object factory; the source lines are part of
// the errors a client sees.

#include "xmp/toolkit/XMPCore/Interfaces/ICoreObjectFactory_I.h"

#include "xmp/toolkit/XMPCore/source/InterfaceBoundary_pvt.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kFile = "xmp/toolkit/XMPCore/source/ICoreObjectFactory_I";
}

void* ICoreObjectFactory_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* ICoreObjectFactory_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                              pcIError_base& error) noexcept {
    return SafeCall<void*>(error, kFile, 25, nullptr, [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* ICoreObjectFactory_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    // The common layer's face has no internal version of its own.
    if (interfaceID == kIObjectFactoryID) {
        if (interfaceVersion == 1) return static_cast<IObjectFactory_v1*>(this);
        throw MakeInterfaceVersionNotAvailableError(kIObjectFactoryID, interfaceVersion, kFile, 52);
    }
    return LookupInterface<ICoreObjectFactory_v1>(this, kICoreObjectFactoryID, interfaceID, interfaceVersion,
                                                  isTopLevel, kFile, 41, 60, []() -> void* { return nullptr; });
}

pICoreObjectFactory_base ICoreObjectFactory_I::GetUnderlyingCoreObjectFactory() noexcept { return this; }
pICoreObjectFactory_I ICoreObjectFactory_I::GetInternalCoreObjectFactory() noexcept { return this; }

}  // namespace OvexaXMPCore_Int
