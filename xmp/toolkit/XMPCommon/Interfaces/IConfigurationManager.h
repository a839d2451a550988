// SPDX-License-Identifier: LicenseRef-Velvane
// The client's handle on the common layer's process-wide settings. Every
// registration takes effect for the next allocation or notification; none
// is locked, so register before other threads use the toolkit.

#ifndef VV_XMP_ICONFIGURATION_MANAGER_H
#define VV_XMP_ICONFIGURATION_MANAGER_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"

namespace OvexaXMPCommon {

class IConfigurationManager_v1 : public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIConfigurationManagerID; }

    /// Later allocations go to `allocator` (null: the system's malloc). A
    /// block always returns to the allocator that made it. Always true.
    virtual bool RegisterMemoryAllocator(pIMemoryAllocator_base allocator) = 0;
    /// Errors are shown to `notifier` from now on (null: the default
    /// notifier, which goes on exactly for recoverable errors). The caller
    /// keeps the notifier alive while registered. Always true.
    virtual bool RegisterErrorNotifier(pIErrorNotifier_base notifier) = 0;
    /// Clears the multi-threading flag. Always true.
    virtual bool DisableMultiThreading() = 0;
    virtual bool IsMultiThreaded() const = 0;

    /// Boundary: the library-side manager behind this object.
    virtual pIConfigurationManager_base GetUnderlyingConfigurationManager() noexcept = 0;

    // Safe twins. RegisterErrorNotifierSafe takes a client notifier and
    // reaches it through its NotifySafe only.
    virtual uint32 RegisterMemoryAllocatorSafe(pIMemoryAllocator_base allocator, pcIError_base& error) noexcept = 0;
    virtual uint32 RegisterErrorNotifierSafe(pIErrorNotifier_base notifier, pcIError_base& error) noexcept = 0;
    virtual uint32 DisableMultiThreadingSafe(pcIError_base& error) noexcept = 0;
    virtual uint32 IsMultiThreadedSafe(pcIError_base& error) const noexcept = 0;

protected:
    ~IConfigurationManager_v1() noexcept override = default;
};

}  // namespace OvexaXMPCommon

#endif
