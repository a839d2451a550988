// SPDX-License-Identifier: LicenseRef-Velvane
// The library's notifiers: the default one and the wrapper that reaches a
// client notifier across the boundary.

#ifndef VV_XMP_ERROR_NOTIFIER_IMPL_H
#define VV_XMP_ERROR_NOTIFIER_IMPL_H

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IErrorNotifier_I.h"

namespace OvexaXMPCore_Int {

/// Goes on exactly for recoverable errors (severity below 2, compared signed).
class DefaultErrorNotifierImpl : public IErrorNotifier_I {
public:
    constexpr DefaultErrorNotifierImpl() noexcept = default;
    bool Notify(const spcIError& error) override;
    ~DefaultErrorNotifierImpl() noexcept override = default;
};

/// Asks a client notifier through its NotifySafe; a client that throws
/// (flag set) counts as answering false. Does not own the client notifier.
class ErrorNotifierWrapperImpl_v1 : public IErrorNotifier_I, public MemoryManagedObject {
public:
    explicit ErrorNotifierWrapperImpl_v1(pIErrorNotifier_base clientNotifier) noexcept;
    bool Notify(const spcIError& error) override;
    pIErrorNotifier_base GetClientNotifier() const noexcept { return fClientNotifier; }
    ~ErrorNotifierWrapperImpl_v1() noexcept override = default;

private:
    pIErrorNotifier_base fClientNotifier;
};

}  // namespace OvexaXMPCore_Int

#endif
