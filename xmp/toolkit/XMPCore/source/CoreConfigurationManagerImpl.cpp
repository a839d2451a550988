// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/CoreConfigurationManagerImpl.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/CoreConfigurationManagerImpl";

// A function-local static: its destructor releases the process's pointer
// once more at exit.
spICoreConfigurationManager_I& Manager() {
    static spICoreConfigurationManager_I manager;
    return manager;
}

}  // namespace

CoreConfigurationManagerImpl::CoreConfigurationManagerImpl() noexcept : ConfigurationManagerImpl(true) {}

spICoreConfigurationManager_I GetCoreConfigurationManager() {
    spICoreConfigurationManager_I& manager = Manager();
    if (!manager) {
        manager = CreateSharedPointer<ICoreConfigurationManager_I>(new CoreConfigurationManagerImpl(), kFile, __LINE__);
    }
    return manager;
}

void DestroyCoreConfigurationManager() noexcept { Manager().reset(); }

}  // namespace OvexaXMPCore_Int
