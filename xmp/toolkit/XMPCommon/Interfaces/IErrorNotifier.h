// SPDX-License-Identifier: LicenseRef-Velvane
// Receiver of errors before they are thrown; clients may register their own.
// Notifiers are not reference-counted: whoever registers one keeps it alive.

#ifndef VV_XMP_IERROR_NOTIFIER_H
#define VV_XMP_IERROR_NOTIFIER_H

#include "xmp/toolkit/XMPCommon/Interfaces/XMPCommonFwdDeclarations.h"

namespace OvexaXMPCommon {

class IErrorNotifier_v1 {
public:
    /// Shown every error before it is raised; true asks to go on where the
    /// raising code consults the answer. Called from any thread.
    virtual bool Notify(const spcIError& error) = 0;

protected:
    virtual ~IErrorNotifier_v1() noexcept = default;

public:
    /// Boundary form: sets `exceptionThrown` to 0, asks Notify and returns
    /// its answer as 0 or 1; if anything is thrown, the flag becomes 1 and
    /// the result 0. Never throws.
    virtual uint32 NotifySafe(pcIError_base error, uint32& exceptionThrown) noexcept = 0;
};

}  // namespace OvexaXMPCommon

#endif
