// SPDX-License-Identifier: LicenseRef-Velvane
// The configuration manager of the common layer (extended by the core's).

#ifndef VV_XMP_CONFIGURATION_MANAGER_IMPL_H
#define VV_XMP_CONFIGURATION_MANAGER_IMPL_H

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IConfigurationManager_I.h"

namespace OvexaXMPCore_Int {

class ConfigurationManagerImpl : public virtual IConfigurationManager_I,
                                 public virtual SharedObjectImpl,
                                 public MemoryManagedObject {
public:
    /// `multiThreaded` is the initial value of the multi-threading flag.
    explicit ConfigurationManagerImpl(bool multiThreaded) noexcept;

    bool RegisterMemoryAllocator(pIMemoryAllocator_base allocator) override;
    bool RegisterErrorNotifier(pIErrorNotifier_base notifier) override;
    bool DisableMultiThreading() override;
    bool IsMultiThreaded() const override;

protected:
    ~ConfigurationManagerImpl() noexcept override = default;

    bool fMultiThreaded;
};

}  // namespace OvexaXMPCore_Int

#endif
