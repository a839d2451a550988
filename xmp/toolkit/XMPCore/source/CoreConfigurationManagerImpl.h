// SPDX-License-Identifier: LicenseRef-Velvane
// The DOM core's configuration manager: the common layer's manager under
// its own interface identifier, one per process.
//
// Thread rules: the process-wide pointer is read and replaced without a
// lock; make it before other threads use the toolkit.

#ifndef VV_XMP_CORE_CONFIGURATION_MANAGER_IMPL_H
#define VV_XMP_CORE_CONFIGURATION_MANAGER_IMPL_H

#include "xmp/toolkit/XMPCommon/ImplHeaders/ConfigurationManagerImpl.h"
#include "xmp/toolkit/XMPCore/Interfaces/ICoreConfigurationManager_I.h"

namespace OvexaXMPCore_Int {

class CoreConfigurationManagerImpl : public virtual ICoreConfigurationManager_I,
                                     public virtual ConfigurationManagerImpl {
public:
    /// Starts with multi-threading on.
    CoreConfigurationManagerImpl() noexcept;

protected:
    ~CoreConfigurationManagerImpl() noexcept override = default;
};

/// The process-wide manager, made on first use (multi-threading on).
/// Throws std::bad_alloc when it cannot be made.
spICoreConfigurationManager_I GetCoreConfigurationManager();

/// Drops the process's pointer (toolkit shut-down); the manager dies with
/// its last holder and the next GetCoreConfigurationManager makes a new one.
void DestroyCoreConfigurationManager() noexcept;

}  // namespace OvexaXMPCore_Int

#endif
