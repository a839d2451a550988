// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side notifiers and the process-wide registered one.

#ifndef VV_XMP_IERROR_NOTIFIER_I_H
#define VV_XMP_IERROR_NOTIFIER_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IErrorNotifier.h"

namespace OvexaXMPCore_Int {

class IErrorNotifier_I : public IErrorNotifier_v1 {
public:
    /// Wraps `error` so that it is held for the call, asks Notify, and turns
    /// a throw into the flag 1 and the answer 0.
    uint32 NotifySafe(pcIError_base error, uint32& exceptionThrown) noexcept override;

protected:
    ~IErrorNotifier_I() noexcept override = default;
};

/// The registered notifier; never null (the default one at load). Written
/// only by RegisterErrorNotifier, without a lock.
extern IErrorNotifier_v1* gErrorNotifier;

/// The static default notifier: true exactly for severities below 2.
IErrorNotifier_v1* GetDefaultErrorNotifier() noexcept;

}  // namespace OvexaXMPCore_Int

#endif
