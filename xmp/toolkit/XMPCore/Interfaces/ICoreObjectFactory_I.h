// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of the core object factory.

#ifndef VV_XMP_ICORE_OBJECT_FACTORY_I_H
#define VV_XMP_ICORE_OBJECT_FACTORY_I_H

#include "xmp/toolkit/XMPCore/Interfaces/ICoreObjectFactory.h"

namespace OvexaXMPCore_Int {

class ICoreObjectFactory_I : public ICoreObjectFactory_v1 {
public:
    /// Answers kIObjectFactoryID in version 1 only (its IObjectFactory_v1
    /// view), then kICoreObjectFactoryID in version 1 or
    /// kInternalInterfaceVersion.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    pICoreObjectFactory_base GetUnderlyingCoreObjectFactory() noexcept override;
    pICoreObjectFactory_I GetInternalCoreObjectFactory() noexcept override;

protected:
    ~ICoreObjectFactory_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
