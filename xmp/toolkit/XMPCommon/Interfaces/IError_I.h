// SPDX-License-Identifier: LicenseRef-Velvane
// Library-side face of the error object, the makers of errors and the usual
// way of raising one (make, locate, describe, notify, throw).

#ifndef VV_XMP_IERROR_I_H
#define VV_XMP_IERROR_I_H

#include "xmp/toolkit/XMPCommon/Interfaces/IError.h"
#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"

namespace OvexaXMPCore_Int {

class IError_I : public virtual IError_v1, public virtual OvexaXMPCommon_Int::ISharedObject_I {
public:
    // Lookup: kIErrorID version 1 or kInternalInterfaceVersion.
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;
    /// This object through `interfaceID`/`interfaceVersion`, null for an
    /// unknown interface unless `isTopLevel` (then it throws like
    /// FindInterface does).
    virtual void* FindInterfaceInternal(uint64 interfaceID, uint32 interfaceVersion, bool isTopLevel = false);

    pIError_base GetUnderlyingError() const noexcept override;
    uint32 GetCodeSafe(pcIError_base& error) const noexcept override;
    uint32 GetDomainSafe(pcIError_base& error) const noexcept override;
    uint64 GetSeveritySafe(pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetMessageSafe(pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetLocationSafe(pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetParameterSafe(sizet index, pcIError_base& error) const noexcept override;
    pIError_base GetNextErrorSafe(pcIError_base& error) const noexcept override;
    pIError_base SetNextErrorSafe(pIError_base nextError, pcIError_base& error) noexcept override;

protected:
    ~IError_I() noexcept override = default;
};

/// A new error (no message, location, parameters or next error). Throws
/// std::bad_alloc when no memory is left.
spIError_I CreateError(eErrorDomain domain, eErrorCode code, eErrorSeverity severity);

/// CreateError, then SetLocation(fileName, line), then SetMessage(message).
spIError_I MakeError(eErrorDomain domain, eErrorCode code, eErrorSeverity severity, const char* fileName,
                     uint64 line, const char* message);

// Errors of the safe-call protocol and of interface lookup.
spIError_I MakeUnknownExceptionError(const char* fileName, uint64 line);
spIError_I MakeClientExceptionError(eErrorSeverity severity, const char* fileName, uint64 line);
spIError_I MakeInterfaceNotAvailableError(uint64 ownID, uint64 requestedID, const char* fileName, uint64 line);
spIError_I MakeInterfaceVersionNotAvailableError(uint64 interfaceID, uint32 version, const char* fileName,
                                                 uint64 line);

/// Shows `error` to the registered notifier and returns its answer; a
/// notifier that throws counts as answering false.
bool NotifyError(const spcIError& error) noexcept;

/// Shows `error` to the registered notifier, then throws it as a shared
/// pointer to a const IError_v1 whatever the answer.
[[noreturn]] void NotifyAndThrow(const spIError_I& error);

/// Appends the text of `string` (may be empty: appends "") as a parameter.
void AppendStringParameter(const spIError_I& error, const spcIUTF8String& string) noexcept;

/// The error-report callback handed to client code: makes the error, shows
/// it to the notifier and answers 1 (go on) when the notifier answers true
/// for a recoverable severity; otherwise 0 with the error (one pending
/// reference) in `error`. Never throws.
uint32 ReportClientError(uint32 domain, uint32 code, uint32 severity, const char* message,
                         pcIError_base& error) noexcept;

}  // namespace OvexaXMPCore_Int

#endif
