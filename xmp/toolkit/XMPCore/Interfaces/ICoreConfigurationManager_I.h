// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of the core configuration manager.

#ifndef VV_XMP_ICORE_CONFIGURATION_MANAGER_I_H
#define VV_XMP_ICORE_CONFIGURATION_MANAGER_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurationManager_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICoreConfigurationManager.h"

namespace OvexaXMPCore_Int {

class ICoreConfigurationManager_I : public virtual ICoreConfigurationManager_v1,
                                    public virtual IConfigurationManager_I {
public:
    pICoreConfigurationManager_base GetUnderlyingCoreConfigurationManager() noexcept override;
    pICoreConfigurationManager_I GetInternalCoreConfigurationManager() noexcept override;

    /// Answers kICoreConfigurationManagerID, then what the common layer's
    /// configuration manager answers (kIConfigurationManagerID).
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

protected:
    ~ICoreConfigurationManager_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
