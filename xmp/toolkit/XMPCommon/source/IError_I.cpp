// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"

#include "xmp/toolkit/XMPCommon/Interfaces/IErrorNotifier_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"
#include "xmp/toolkit/XMPCommon/Interfaces/SafeCall.h"

namespace OvexaXMPCore_Int {

namespace {
// Positions that errors raised here carry; clients match on them.
constexpr const char* kFile = "xmp/toolkit/XMPCommon/source/IError_I";
constexpr uint64 kGetCodeSafeLine = 25;
constexpr uint64 kGetDomainSafeLine = 30;
constexpr uint64 kGetSeveritySafeLine = 35;
constexpr uint64 kGetMessageSafeLine = 40;
constexpr uint64 kGetLocationSafeLine = 45;
constexpr uint64 kGetParameterSafeLine = 51;
constexpr uint64 kGetNextErrorSafeLine = 57;
constexpr uint64 kSetNextErrorSafeLine = 62;
constexpr uint64 kFindInterfaceSafeLine = 71;
constexpr uint64 kVersionUnavailableLine = 87;
constexpr uint64 kInterfaceUnavailableLine = 93;
constexpr uint64 kReportClientErrorLine = 134;
constexpr uint64 kClientExceptionLine = 140;

// Handed out when a twin cannot even make its "Unknown Exception Caught"
// report (no memory left), so that a failure never looks like success.
// Made at load, while memory is there.
const spIError_I& FallbackUnknownExceptionError() {
    static const spIError_I sError =
        MakeError(kDomainGeneral, kGECUnknownExceptionCaught, kSeverityError, kFile, 0, "Unknown Exception Caught");
    return sError;
}
[[maybe_unused]] const bool sFallbackReady = (FallbackUnknownExceptionError(), true);
}  // namespace

void* IError_I::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    return FindInterfaceInternal(interfaceID, interfaceVersion, true);
}

void* IError_I::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return CallSafe<void*>(error, nullptr, kFile, kFindInterfaceSafeLine,
                           [&] { return FindInterface(interfaceID, interfaceVersion); });
}

void* IError_I::FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel) {
    if (interfaceID == kIErrorID) {
        if (interfaceVersion == kInternalInterfaceVersion) return static_cast<IError_I*>(this);
        if (interfaceVersion == 1) return static_cast<IError_v1*>(this);
        throw MakeInterfaceVersionNotAvailableError(kIErrorID, interfaceVersion, kFile, kVersionUnavailableLine);
    }
    if (isTopLevel) throw MakeInterfaceNotAvailableError(kIErrorID, interfaceID, kFile, kInterfaceUnavailableLine);
    return nullptr;
}

pIError_base IError_I::GetUnderlyingError() const noexcept {
    return const_cast<IError_I*>(this);
}

uint32 IError_I::GetCodeSafe(pcIError_base& error) const noexcept {
    return CallSafe<uint32>(error, 0, kFile, kGetCodeSafeLine, [&] { return GetCode(); });
}

uint32 IError_I::GetDomainSafe(pcIError_base& error) const noexcept {
    return CallSafe<uint32>(error, 0, kFile, kGetDomainSafeLine, [&] { return GetDomain(); });
}

uint64 IError_I::GetSeveritySafe(pcIError_base& error) const noexcept {
    return CallSafe<uint64>(error, 0, kFile, kGetSeveritySafeLine, [&] { return GetSeverity(); });
}

pcIUTF8String_base IError_I::GetMessageSafe(pcIError_base& error) const noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kGetMessageSafeLine, [&] { return GetMessage(); });
}

pcIUTF8String_base IError_I::GetLocationSafe(pcIError_base& error) const noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kGetLocationSafeLine,
                                                   [&] { return GetLocation(); });
}

pcIUTF8String_base IError_I::GetParameterSafe(sizet index, pcIError_base& error) const noexcept {
    return CallSafeReturningObject<IUTF8String_v1>(error, kFile, kGetParameterSafeLine,
                                                   [&] { return GetParameter(index); });
}

pIError_base IError_I::GetNextErrorSafe(pcIError_base& error) const noexcept {
    return CallSafeReturningObject<IError_v1>(error, kFile, kGetNextErrorSafeLine, [&] { return GetNextError(); });
}

pIError_base IError_I::SetNextErrorSafe(pIError_base nextError, pcIError_base& error) noexcept {
    return CallSafeReturningObject<IError_v1>(error, kFile, kSetNextErrorSafeLine,
                                              [&] { return SetNextError(WrapRawArgument(nextError)); });
}

uint32 ReportClientError(uint32 domain, uint32 code, uint32 severity, const char* message,
                         pcIError_base& error) noexcept {
    error = nullptr;
    try {
        spIError_I reported = MakeError(domain, code, severity, kFile, kReportClientErrorLine, message);
        spcIError shown(reported);
        if (gErrorNotifier->Notify(shown) && static_cast<int64>(severity) < static_cast<int64>(kSeverityError))
            return 1;
        error = HandOutError(shown);
        return 0;
    } catch (const spcIError& thrown) {
        error = thrown ? HandOutError(thrown) : nullptr;
    } catch (...) {
    }
    if (error == nullptr) {
        try {
            error = HandOutError(MakeClientExceptionError(severity, kFile, kClientExceptionLine));
        } catch (...) {
            error = HandOutError(FallbackUnknownExceptionError());
        }
    }
    return 0;
}

pcIError_base HandOutError(const spcIError& error) noexcept {
    if (!error) return nullptr;
    pcIError_base underlying = error->GetUnderlyingError();
    underlying->GetInternalSharedObject()->AcquireInternal();
    return underlying;
}

pcIError_base HandOutUnknownExceptionError(const char* fileName, uint64 line) noexcept {
    try {
        return HandOutError(MakeUnknownExceptionError(fileName, line));
    } catch (...) {
        return HandOutError(FallbackUnknownExceptionError());
    }
}

}  // namespace OvexaXMPCore_Int
