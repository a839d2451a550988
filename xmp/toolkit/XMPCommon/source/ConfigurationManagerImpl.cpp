// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/ConfigurationManagerImpl.h"

#include "xmp/toolkit/XMPCommon/Interfaces/IErrorNotifier_I.h"

namespace OvexaXMPCore_Int {

ConfigurationManagerImpl::ConfigurationManagerImpl(bool multiThreaded) noexcept : fMultiThreaded(multiThreaded) {}

bool ConfigurationManagerImpl::RegisterMemoryAllocator(pIMemoryAllocator_base allocator) {
    gMemoryAllocator->SetClientAllocator(allocator);
    return true;
}

bool ConfigurationManagerImpl::RegisterErrorNotifier(pIErrorNotifier_base notifier) {
    gErrorNotifier = notifier ? notifier : GetDefaultErrorNotifier();
    return true;
}

bool ConfigurationManagerImpl::DisableMultiThreading() {
    fMultiThreaded = false;
    return true;
}

bool ConfigurationManagerImpl::IsMultiThreaded() const { return fMultiThreaded; }

}  // namespace OvexaXMPCore_Int
