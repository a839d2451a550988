// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of the configuration manager.

#ifndef VV_XMP_ICONFIGURATION_MANAGER_I_H
#define VV_XMP_ICONFIGURATION_MANAGER_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurationManager.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"

namespace OvexaXMPCore_Int {

class IConfigurationManager_I : public virtual IConfigurationManager_v1,
                                public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    // Lookup: kIConfigurationManagerID version 1 or kInternalInterfaceVersion.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    pIConfigurationManager_base GetUnderlyingConfigurationManager() noexcept override;
    uint32 RegisterMemoryAllocatorSafe(pIMemoryAllocator_base allocator, pcIError_base& error) noexcept override;
    /// Wraps a non-null client notifier so the library reaches it only
    /// through its NotifySafe, then registers the wrapper.
    uint32 RegisterErrorNotifierSafe(pIErrorNotifier_base notifier, pcIError_base& error) noexcept override;
    uint32 DisableMultiThreadingSafe(pcIError_base& error) noexcept override;
    uint32 IsMultiThreadedSafe(pcIError_base& error) const noexcept override;

protected:
    ~IConfigurationManager_I() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
