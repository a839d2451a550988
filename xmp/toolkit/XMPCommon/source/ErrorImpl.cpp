// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCommon/ImplHeaders/ErrorImpl.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "xmp/toolkit/XMPCommon/Interfaces/IErrorNotifier_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"

namespace OvexaXMPCore_Int {

namespace {
constexpr const char* kErrorImplFile = "xmp/toolkit/XMPCommon/source/ErrorImpl";
constexpr uint64 kGetParameterLine = 68;
constexpr uint64 kCreateErrorLine = 192;

template <typename Number>
tstring FormatInteger(Number value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return tstring(buffer, result.ptr);
}
}  // namespace

tstring FormatPointerParameter(const void* value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), reinterpret_cast<std::uintptr_t>(value), 16);
    tstring text("0x");
    text.append(buffer, result.ptr);
    return text;
}

tstring FormatDoubleParameter(double value) {
    // Fixed point of a huge double needs over 300 digits.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return tstring();
    return tstring(buffer, result.ptr);
}

ErrorImpl::ErrorImpl(eErrorDomain domain, eErrorCode code, eErrorSeverity severity) noexcept
    : fCode(code), fDomain(domain), fSeverity(severity) {}

eErrorCode ErrorImpl::GetCode() const { return fCode; }
eErrorDomain ErrorImpl::GetDomain() const { return fDomain; }
eErrorSeverity ErrorImpl::GetSeverity() const { return fSeverity; }
spcIUTF8String ErrorImpl::GetMessage() const { return fMessage; }
spcIUTF8String ErrorImpl::GetLocation() const { return fLocation; }

spcIUTF8String ErrorImpl::GetParameter(sizet index) const {
    if (index < fParameters.size()) return fParameters[index];
    spIError_I error = MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kErrorImplFile,
                                 kGetParameterLine, "Parameter to IError::GetParamater() is out of range");
    error->AppendParameter(static_cast<uint64>(fParameters.size()));
    error->AppendParameter(static_cast<uint64>(index));
    NotifyAndThrow(error);
}

sizet ErrorImpl::GetParametersCount() const noexcept { return fParameters.size(); }
spIError ErrorImpl::GetNextError() const { return fNextError; }

spIError ErrorImpl::SetNextError(const spIError& error) {
    spIError previous = std::move(fNextError);
    fNextError = error;
    return previous;
}

// The text setters have no way to report exhaustion; they leave the error
// as it was instead.
void ErrorImpl::SetMessage(const char* message, sizet length) noexcept {
    try {
        if (fMessage)
            fMessage->Assign(message, length);
        else
            fMessage = CreateUTF8String(message, length);
    } catch (...) {
    }
}

void ErrorImpl::SetLocation(const char* fileName, uint64 lineNumber) noexcept {
    try {
        tstring text(fileName ? fileName : "");
        text.push_back(':');
        text.append(FormatInteger(lineNumber));
        if (fLocation)
            fLocation->Assign(text.data(), text.size());
        else
            fLocation = CreateUTF8String(text.data(), text.size());
    } catch (...) {
    }
}

void ErrorImpl::AppendParameter(const char* parameter, sizet length) noexcept {
    try {
        fParameters.push_back(CreateUTF8String(parameter, length));
    } catch (...) {
    }
}

namespace {
template <typename Vector>
void AppendText(Vector& parameters, const tstring& text) noexcept {
    try {
        parameters.push_back(CreateUTF8String(text.data(), text.size()));
    } catch (...) {
    }
}
}  // namespace

void ErrorImpl::AppendParameter(const void* addressParameter) noexcept {
    try {
        AppendText(fParameters, FormatPointerParameter(addressParameter));
    } catch (...) {
    }
}

void ErrorImpl::AppendParameter(const uint32& integerValue) noexcept {
    try {
        AppendText(fParameters, FormatInteger(integerValue));
    } catch (...) {
    }
}

void ErrorImpl::AppendParameter(const uint64& integerValue) noexcept {
    try {
        AppendText(fParameters, FormatInteger(integerValue));
    } catch (...) {
    }
}

void ErrorImpl::AppendParameter(const int32& integerValue) noexcept {
    try {
        AppendText(fParameters, FormatInteger(integerValue));
    } catch (...) {
    }
}

void ErrorImpl::AppendParameter(const int64& integerValue) noexcept {
    try {
        AppendText(fParameters, FormatInteger(integerValue));
    } catch (...) {
    }
}

void ErrorImpl::AppendParameter(const float& floatValue) noexcept {
    try {
        AppendText(fParameters, FormatDoubleParameter(floatValue));
    } catch (...) {
    }
}

void ErrorImpl::AppendParameter(const double& doubleValue) noexcept {
    try {
        AppendText(fParameters, FormatDoubleParameter(doubleValue));
    } catch (...) {
    }
}

void ErrorImpl::AppendParameter(bool booleanValue) noexcept {
    AppendParameter(booleanValue ? "true" : "false", kNPos);
}

spIError_I CreateError(eErrorDomain domain, eErrorCode code, eErrorSeverity severity) {
    return CreateSharedPointer<IError_I>(new ErrorImpl(domain, code, severity), kErrorImplFile, kCreateErrorLine);
}

spIError_I MakeError(eErrorDomain domain, eErrorCode code, eErrorSeverity severity, const char* fileName,
                     uint64 line, const char* message) {
    spIError_I error = CreateError(domain, code, severity);
    error->SetLocation(fileName, line);
    if (message) error->SetMessage(message, kNPos);
    return error;
}

spIError_I MakeUnknownExceptionError(const char* fileName, uint64 line) {
    return MakeError(kDomainGeneral, kGECUnknownExceptionCaught, kSeverityError, fileName, line,
                     "Unknown Exception Caught");
}

spIError_I MakeClientExceptionError(eErrorSeverity severity, const char* fileName, uint64 line) {
    return MakeError(kDomainGeneral, kGECClientThrownExceptionCaught, severity, fileName, line,
                     "Client Code raised an exception");
}

spIError_I MakeInterfaceNotAvailableError(uint64 ownID, uint64 requestedID, const char* fileName, uint64 line) {
    spIError_I error = MakeError(kDomainGeneral, kGECInterfaceUnavailable, kSeverityError, fileName, line,
                                 "Requested Interface is not available");
    error->AppendParameter(ownID);
    error->AppendParameter(requestedID);
    return error;
}

spIError_I MakeInterfaceVersionNotAvailableError(uint64 interfaceID, uint32 version, const char* fileName,
                                                 uint64 line) {
    spIError_I error = MakeError(kDomainGeneral, kGECVersionUnavailable, kSeverityError, fileName, line,
                                 "Requested Interface Version is not available");
    error->AppendParameter(interfaceID);
    error->AppendParameter(version);
    return error;
}

bool NotifyError(const spcIError& error) noexcept {
    try {
        return gErrorNotifier->Notify(error);
    } catch (...) {
        return false;
    }
}

void NotifyAndThrow(const spIError_I& error) {
    spcIError thrown(error);
    NotifyError(thrown);
    throw thrown;
}

void AppendStringParameter(const spIError_I& error, const spcIUTF8String& string) noexcept {
    if (!error) return;
    if (string)
        error->AppendParameter(string->CStr(), string->Size());
    else
        error->AppendParameter("", 0);
}

}  // namespace OvexaXMPCore_Int
