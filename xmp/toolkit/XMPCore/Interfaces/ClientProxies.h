// SPDX-License-Identifier: LicenseRef-Velvane
// Client half of the boundary for the common interfaces. Client code never
// holds a library object directly: it holds a proxy that implements the
// public interface by calling the object's safe twins, and raises every error
// a twin reports again on the client side, as a thrown shared pointer to a
// const IError_v1 holding an error proxy. A proxy takes one reference on the
// object it wraps (taking over the pending reference a twin handed out) and
// gives it back when the last shared pointer to the proxy goes. Proxies add
// no locking; their Acquire and Release do nothing.

#ifndef VV_XMP_CLIENT_PROXIES_H
#define VV_XMP_CLIENT_PROXIES_H

#include <memory>

#include "xmp/toolkit/XMPCommon/Interfaces/IError.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String.h"

namespace OvexaXMPCommon {

class IErrorProxy : public virtual IError_v1 {
public:
    /// Wraps `error` (never null) and takes a reference on it.
    explicit IErrorProxy(pIError_base error) noexcept;
    /// Gives the wrapped object's reference back.
    ~IErrorProxy() noexcept override;
    IErrorProxy(const IErrorProxy&) = delete;
    IErrorProxy& operator=(const IErrorProxy&) = delete;

    void Acquire() const noexcept override;
    void Release() const noexcept override;
    OvexaXMPCommon_Int::pISharedObject_I GetInternalSharedObject() const noexcept override;

    eErrorCode GetCode() const override;
    eErrorDomain GetDomain() const override;
    eErrorSeverity GetSeverity() const override;
    spcIUTF8String GetMessage() const override;
    spcIUTF8String GetLocation() const override;
    spcIUTF8String GetParameter(sizet index) const override;
    sizet GetParametersCount() const noexcept override;
    spIError GetNextError() const override;
    /// Hands the wrapped object of `error` (null for an empty pointer) on.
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

    /// The wrapped library object.
    pIError_base GetUnderlyingError() const noexcept override;

    uint32 GetCodeSafe(pcIError_base& error) const noexcept override;
    uint32 GetDomainSafe(pcIError_base& error) const noexcept override;
    uint64 GetSeveritySafe(pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetMessageSafe(pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetLocationSafe(pcIError_base& error) const noexcept override;
    pcIUTF8String_base GetParameterSafe(sizet index, pcIError_base& error) const noexcept override;
    pIError_base GetNextErrorSafe(pcIError_base& error) const noexcept override;
    pIError_base SetNextErrorSafe(pIError_base nextError, pcIError_base& error) noexcept override;

    /// The wrapped object seen through another interface (a library pointer).
    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;

private:
    pIError_base fWrapped;
};

class IUTF8StringProxy : public virtual IUTF8String_v1, public std::enable_shared_from_this<IUTF8StringProxy> {
public:
    /// Wraps `string` (never null) and takes a reference on it. Make proxies
    /// only through MakeSharedString: changing operations return the proxy's
    /// own shared pointer.
    explicit IUTF8StringProxy(pIUTF8String_base string) noexcept;
    ~IUTF8StringProxy() noexcept override;
    IUTF8StringProxy(const IUTF8StringProxy&) = delete;
    IUTF8StringProxy& operator=(const IUTF8StringProxy&) = delete;

    void Acquire() const noexcept override;
    void Release() const noexcept override;
    OvexaXMPCommon_Int::pISharedObject_I GetInternalSharedObject() const noexcept override;

    // Changing operations return this proxy's own shared pointer; they throw
    // std::bad_weak_ptr when no shared pointer owns the proxy any more.
    spIUTF8String Append(const char* buf, sizet count) override;
    spIUTF8String Append(const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) override;
    spIUTF8String Assign(const char* buf, sizet count) override;
    spIUTF8String Assign(const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) override;
    spIUTF8String Insert(sizet pos, const char* buf, sizet count) override;
    spIUTF8String Insert(sizet pos, const spcIUTF8String& src, sizet srcPos = 0, sizet count = kNPos) override;
    spIUTF8String Erase(sizet pos = 0, sizet count = kNPos) override;
    void Resize(sizet size) override;
    spIUTF8String Replace(sizet pos, sizet count, const char* buf, sizet srcCount) override;
    spIUTF8String Replace(sizet pos, sizet count, const spcIUTF8String& src, sizet srcPos = 0,
                          sizet srcCount = kNPos) override;
    sizet Copy(char* buf, sizet len, sizet pos = 0) const override;
    sizet Find(const char* buf, sizet pos, sizet count) const override;
    sizet Find(const spcIUTF8String& src, sizet pos = 0, sizet count = kNPos) const override;
    sizet RFind(const char* buf, sizet pos, sizet count) const override;
    sizet RFind(const spcIUTF8String& src, sizet pos = kNPos, sizet count = kNPos) const override;
    int32 Compare(sizet pos, sizet len, const char* buf, sizet count) const override;
    int32 Compare(sizet pos, sizet len, const spcIUTF8String& src, sizet srcPos, sizet srcCount) const override;
    /// A new string, wrapped in a proxy of its own.
    spIUTF8String Substr(sizet pos = 0, sizet count = kNPos) const override;
    bool Empty() const override;
    const char* CStr() const noexcept override;
    void Clear() noexcept override;
    sizet Size() const noexcept override;

    /// The wrapped library object.
    pIUTF8String_base GetUnderlyingString() const noexcept override;

    pIUTF8String_base AssignSafe(const char* buf, sizet count, pcIError_base& error) noexcept override;
    pIUTF8String_base AssignSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                 pcIError_base& error) noexcept override;
    pIUTF8String_base AppendSafe(const char* buf, sizet count, pcIError_base& error) noexcept override;
    pIUTF8String_base AppendSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                 pcIError_base& error) noexcept override;
    pIUTF8String_base InsertSafe(sizet pos, const char* buf, sizet count, pcIError_base& error) noexcept override;
    pIUTF8String_base InsertSafe(sizet pos, pcIUTF8String_base src, sizet srcPos, sizet count,
                                 pcIError_base& error) noexcept override;
    pIUTF8String_base EraseSafe(sizet pos, sizet count, pcIError_base& error) noexcept override;
    void ResizeSafe(sizet size, pcIError_base& error) noexcept override;
    pIUTF8String_base ReplaceSafe(sizet pos, sizet count, const char* buf, sizet srcCount,
                                  pcIError_base& error) noexcept override;
    pIUTF8String_base ReplaceSafe(sizet pos, sizet count, pcIUTF8String_base src, sizet srcPos, sizet srcCount,
                                  pcIError_base& error) noexcept override;
    sizet CopySafe(char* buf, sizet len, sizet pos, pcIError_base& error) const noexcept override;
    sizet FindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept override;
    sizet FindSafe(pcIUTF8String_base src, sizet pos, sizet count, pcIError_base& error) const noexcept override;
    sizet RFindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept override;
    sizet RFindSafe(pcIUTF8String_base src, sizet pos, sizet count, pcIError_base& error) const noexcept override;
    int32 CompareSafe(sizet pos, sizet len, const char* buf, sizet count, pcIError_base& error) const noexcept override;
    int32 CompareSafe(sizet pos, sizet len, pcIUTF8String_base src, sizet srcPos, sizet srcCount,
                      pcIError_base& error) const noexcept override;
    pIUTF8String_base SubstrSafe(sizet pos, sizet count, pcIError_base& error) const noexcept override;
    /// Asks the wrapped object's Empty directly; `error` is left as it is.
    uint32 EmptySafe(pcIError_base& error) const noexcept override;

    void* FindInterface(uint64 interfaceID, uint32 interfaceVersion) override;
    void* FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept override;

private:
    spIUTF8String ReturnSelf(pIUTF8String_base returnedSelf);
    pIUTF8String_base fWrapped;
};

/// A new error proxy around `error` (taking a reference on it) owned by a
/// new shared pointer; null gives an empty pointer. Throws std::bad_alloc.
spIError MakeSharedError(pIError_base error);
spIError MakeSharedError(pcIError_base error);

/// A new string proxy around `string` (taking a reference on it) owned by a
/// new shared pointer; null gives an empty pointer. Throws std::bad_alloc.
spIUTF8String MakeSharedString(pIUTF8String_base string);
spIUTF8String MakeSharedString(pcIUTF8String_base string);

/// Throws `error`, wrapped as by MakeSharedError, as a shared pointer to a
/// const IError_v1. If the proxy cannot be made, that failure is thrown.
[[noreturn]] void ThrowSharedError(pcIError_base error);

/// Calls a twin returning a raw string: rethrows its error through
/// ThrowSharedError, else wraps the result with MakeSharedString.
template <typename Object>
spIUTF8String CallSafeReturningString(const Object* object,
                                      pcIUTF8String_base (Object::*safeOperation)(pcIError_base&) const noexcept) {
    pcIError_base error = nullptr;
    pcIUTF8String_base result = (object->*safeOperation)(error);
    if (error != nullptr) ThrowSharedError(error);
    return MakeSharedString(result);
}

/// The same for twins taking an index.
template <typename Object>
spIUTF8String CallSafeReturningString(const Object* object,
                                      pcIUTF8String_base (Object::*safeOperation)(sizet, pcIError_base&)
                                          const noexcept,
                                      sizet index) {
    pcIError_base error = nullptr;
    pcIUTF8String_base result = (object->*safeOperation)(index, error);
    if (error != nullptr) ThrowSharedError(error);
    return MakeSharedString(result);
}

}  // namespace OvexaXMPCommon

#endif
