// SPDX-License-Identifier: LicenseRef-Velvane
// The DOM's configuration manager: the common layer's one, under its own
// identifier.

#ifndef VV_XMP_ICORE_CONFIGURATION_MANAGER_H
#define VV_XMP_ICORE_CONFIGURATION_MANAGER_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurationManager.h"
#include "xmp/toolkit/XMPCore/Interfaces/XMPCoreFwdDeclarations.h"

namespace OvexaXMPCore {

class ICoreConfigurationManager_v1 : public virtual IConfigurationManager_v1 {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kICoreConfigurationManagerID; }
    static constexpr uint32 GetInterfaceVersion() noexcept { return 1; }

    virtual pICoreConfigurationManager_base GetUnderlyingCoreConfigurationManager() noexcept = 0;
    virtual OvexaXMPCore_Int::pICoreConfigurationManager_I GetInternalCoreConfigurationManager() noexcept = 0;

protected:
    ~ICoreConfigurationManager_v1() noexcept override = default;
};

}  // namespace OvexaXMPCore

#endif
