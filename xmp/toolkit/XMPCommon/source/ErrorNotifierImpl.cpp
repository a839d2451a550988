// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/ErrorNotifierImpl.h"

#include "xmp/toolkit/XMPCommon/Interfaces/IError.h"
#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"

namespace OvexaXMPCore_Int {

namespace {
// Constant-initialised so that errors raised by other files' static
// initialisers already find a notifier, and never destroyed for those
// raised by static destructors.
union NeverDestroyed {
    constexpr NeverDestroyed() : fNotifier() {}
    ~NeverDestroyed() {}
    DefaultErrorNotifierImpl fNotifier;
};
constinit NeverDestroyed sDefaultErrorNotifier;
}  // namespace

IErrorNotifier_v1* gErrorNotifier = &sDefaultErrorNotifier.fNotifier;

IErrorNotifier_v1* GetDefaultErrorNotifier() noexcept { return &sDefaultErrorNotifier.fNotifier; }

bool DefaultErrorNotifierImpl::Notify(const spcIError& error) {
    if (!error) return false;
    return static_cast<int64>(error->GetSeverity()) < static_cast<int64>(kSeverityError);
}

ErrorNotifierWrapperImpl_v1::ErrorNotifierWrapperImpl_v1(pIErrorNotifier_base clientNotifier) noexcept
    : fClientNotifier(clientNotifier) {}

bool ErrorNotifierWrapperImpl_v1::Notify(const spcIError& error) {
    if (fClientNotifier == nullptr) return false;
    uint32 exceptionThrown = 0;
    uint32 answer = fClientNotifier->NotifySafe(error.get(), exceptionThrown);
    return answer != 0 && exceptionThrown == 0;
}

uint32 IErrorNotifier_I::NotifySafe(pcIError_base error, uint32& exceptionThrown) noexcept {
    exceptionThrown = 0;
    try {
        spcIError held = WrapRawArgument(error);
        return Notify(held) ? 1 : 0;
    } catch (...) {
        exceptionThrown = 1;
        return 0;
    }
}

}  // namespace OvexaXMPCore_Int
