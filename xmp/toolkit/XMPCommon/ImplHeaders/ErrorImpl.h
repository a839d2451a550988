// SPDX-License-Identifier: LicenseRef-Velvane
// The error object.

#ifndef VV_XMP_ERROR_IMPL_H
#define VV_XMP_ERROR_IMPL_H

#include <vector>

#include "xmp/toolkit/XMPCommon/ImplHeaders/MemoryManagedObject.h"
#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"

namespace OvexaXMPCore_Int {

// Takes no lock: built by the raising thread; holders sharing one error
// between threads must not change it concurrently.
class ErrorImpl : public virtual IError_I, public virtual SharedObjectImpl, public MemoryManagedObject {
public:
    ErrorImpl(eErrorDomain domain, eErrorCode code, eErrorSeverity severity) noexcept;

    eErrorCode GetCode() const override;
    eErrorDomain GetDomain() const override;
    eErrorSeverity GetSeverity() const override;
    spcIUTF8String GetMessage() const override;
    spcIUTF8String GetLocation() const override;
    spcIUTF8String GetParameter(sizet index) const override;
    sizet GetParametersCount() const noexcept override;
    spIError GetNextError() const override;
    spIError SetNextError(const spIError& error) override;
    void SetMessage(const char* message, sizet length = kNPos) noexcept override;
    void SetLocation(const char* fileName, uint64 lineNumber) noexcept override;
    void AppendParameter(const char* parameter, sizet length) noexcept override;
    void AppendParameter(const void* addressParameter) noexcept override;
    void AppendParameter(const uint32& integerValue) noexcept override;
    void AppendParameter(const uint64& integerValue) noexcept override;
    void AppendParameter(const int32& integerValue) noexcept override;
    void AppendParameter(const int64& integerValue) noexcept override;
    void AppendParameter(const float& floatValue) noexcept override;
    void AppendParameter(const double& doubleValue) noexcept override;
    void AppendParameter(bool booleanValue) noexcept override;

protected:
    ~ErrorImpl() noexcept override = default;

private:
    eErrorCode fCode;
    eErrorDomain fDomain;
    eErrorSeverity fSeverity;
    spIUTF8String fLocation;
    spIUTF8String fMessage;
    std::vector<spcIUTF8String, TAllocator<spcIUTF8String>> fParameters;
    spIError fNextError;
};

/// The texts that AppendParameter stores, shared with the configurable
/// store's error reports. Locale-independent.
tstring FormatPointerParameter(const void* value);
tstring FormatDoubleParameter(double value);

}  // namespace OvexaXMPCore_Int

#endif
