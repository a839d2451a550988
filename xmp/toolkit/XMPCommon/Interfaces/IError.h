// SPDX-License-Identifier: LicenseRef-Velvane
// The error object of the common layer and the DOM: what every failure is
// reported as, and what clients catch (as a shared pointer to a const
// IError_v1). Declaration order is the slot order clients are built against.

#ifndef VV_XMP_IERROR_H
#define VV_XMP_IERROR_H

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IVersionable.h"

namespace OvexaXMPCommon {

typedef uint32 eErrorCode;
typedef uint32 eErrorDomain;
typedef uint64 eErrorSeverity;

inline constexpr eErrorDomain kDomainGeneral = 1;
inline constexpr eErrorDomain kDomainMemory = 2;
inline constexpr eErrorDomain kDomainConfigurable = 3;
inline constexpr eErrorDomain kDomainMultiThreading = 4;
inline constexpr eErrorDomain kDomainDataModel = 100;
inline constexpr eErrorDomain kDomainParser = 101;

/// A severity below kSeverityError counts as recoverable wherever a
/// notifier's answer is consulted.
inline constexpr eErrorSeverity kSeverityWarning = 1;
inline constexpr eErrorSeverity kSeverityError = 2;
inline constexpr eErrorSeverity kSeverityFatal = 4;

// Codes of kDomainGeneral.
inline constexpr eErrorCode kGECParametersNotAsExpected = 1;
inline constexpr eErrorCode kGECVersionUnavailable = 2;
inline constexpr eErrorCode kGECInternalFailure = 4;
inline constexpr eErrorCode kGECIndexOutOfBounds = 5;
inline constexpr eErrorCode kGECUnexpectedNullPointer = 6;
inline constexpr eErrorCode kGECInterfaceUnavailable = 11;
inline constexpr eErrorCode kGECClientThrownExceptionCaught = 100;
inline constexpr eErrorCode kGECUnknownExceptionCaught = 200;
inline constexpr eErrorCode kGECNotImplemented = 10000;
// Codes of kDomainMemory.
inline constexpr eErrorCode kMMECAllocationFailure = 1;

/// Thread rule: an error takes no lock; it is built by the raising thread,
/// and holders sharing one between threads must not change it concurrently.
class IError_v1 : public virtual ISharedObject, public virtual IVersionable {
public:
    static constexpr uint64 GetInterfaceID() noexcept { return kIErrorID; }

    /// The code, meaningful within the domain.
    virtual eErrorCode GetCode() const = 0;
    /// The domain (kDomainGeneral, kDomainMemory, ...).
    virtual eErrorDomain GetDomain() const = 0;
    /// kSeverityWarning (recoverable), kSeverityError or kSeverityFatal.
    virtual eErrorSeverity GetSeverity() const = 0;
    /// The error's own message string (changed in place by SetMessage), or
    /// an empty pointer when none was set.
    virtual spcIUTF8String GetMessage() const = 0;
    /// "file:line" of the raising code, or an empty pointer.
    virtual spcIUTF8String GetLocation() const = 0;
    /// Parameter `index` (0-based). Throws domain 1, code 1 (notified) when
    /// index is not below GetParametersCount.
    virtual spcIUTF8String GetParameter(sizet index) const = 0;
    /// Number of parameters appended so far.
    virtual sizet GetParametersCount() const noexcept = 0;
    /// The next error of a chain, or an empty pointer.
    virtual spIError GetNextError() const = 0;
    /// Stores `error` (may be empty) as the next error; returns the old one.
    virtual spIError SetNextError(const spIError& error) = 0;

    /// Sets the message (`length` kNPos: up to the NUL). The string object
    /// is reused, so earlier GetMessage results show the new text. Reports
    /// no failure; on exhaustion the message stays as it was.
    virtual void SetMessage(const char* message, sizet length = kNPos) noexcept = 0;
    /// Sets the location to "fileName:lineNumber", replacing the old one.
    virtual void SetLocation(const char* fileName, uint64 lineNumber) noexcept = 0;

    /// Append one parameter as text: the text itself; a pointer as "0x" and
    /// hex digits; integers in decimal; float and double in fixed point with
    /// six decimals; bool as "true" or "false". Report no failure.
    virtual void AppendParameter(const char* parameter, sizet length) noexcept = 0;
    virtual void AppendParameter(const void* addressParameter) noexcept = 0;
    virtual void AppendParameter(const uint32& integerValue) noexcept = 0;
    virtual void AppendParameter(const uint64& integerValue) noexcept = 0;
    virtual void AppendParameter(const int32& integerValue) noexcept = 0;
    virtual void AppendParameter(const int64& integerValue) noexcept = 0;
    virtual void AppendParameter(const float& floatValue) noexcept = 0;
    virtual void AppendParameter(const double& doubleValue) noexcept = 0;
    virtual void AppendParameter(bool booleanValue) noexcept = 0;

    /// Boundary: the library-side error behind this object (itself for a
    /// library object, the wrapped object for a client proxy).
    virtual pIError_base GetUnderlyingError() const noexcept = 0;

    // Safe twins: the error out-parameter is null on success, else holds an
    // error with one pending reference for the receiver. Never throw.
    virtual uint32 GetCodeSafe(pcIError_base& error) const noexcept = 0;
    virtual uint32 GetDomainSafe(pcIError_base& error) const noexcept = 0;
    virtual uint64 GetSeveritySafe(pcIError_base& error) const noexcept = 0;
    virtual pcIUTF8String_base GetMessageSafe(pcIError_base& error) const noexcept = 0;
    virtual pcIUTF8String_base GetLocationSafe(pcIError_base& error) const noexcept = 0;
    virtual pcIUTF8String_base GetParameterSafe(sizet index, pcIError_base& error) const noexcept = 0;
    virtual pIError_base GetNextErrorSafe(pcIError_base& error) const noexcept = 0;
    virtual pIError_base SetNextErrorSafe(pIError_base nextError, pcIError_base& error) noexcept = 0;

protected:
    ~IError_v1() noexcept override = default;
};

}  // namespace OvexaXMPCommon

#endif
