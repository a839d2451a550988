// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/Interfaces/ClientProxies.h"

#include "xmp/toolkit/XMPCommon/Interfaces/ISharedObject_I.h"

namespace OvexaXMPCommon {

namespace {

// The forwarding rule: a twin that reported an error has its error raised
// again on this side of the boundary; otherwise its result stands. The error
// is taken by reference: in Checked(twin(..., error), error) the order in
// which the two arguments are evaluated is unspecified.
template <typename R>
R Checked(R result, const pcIError_base& error) {
    if (error != nullptr) ThrowSharedError(error);
    return result;
}

void Checked(const pcIError_base& error) {
    if (error != nullptr) ThrowSharedError(error);
}

pIUTF8String_base Underlying(const spcIUTF8String& string) noexcept {
    return string ? string->GetUnderlyingString() : nullptr;
}

}  // namespace

// ---- factories -------------------------------------------------------------

spIError MakeSharedError(pIError_base error) {
    if (error == nullptr) return spIError();
    // A failing control-block allocation deletes the proxy, which gives the
    // reference back before the failure propagates.
    return spIError(new IErrorProxy(error));
}

spIError MakeSharedError(pcIError_base error) { return MakeSharedError(const_cast<pIError_base>(error)); }

spIUTF8String MakeSharedString(pIUTF8String_base string) {
    if (string == nullptr) return spIUTF8String();
    return std::shared_ptr<IUTF8StringProxy>(new IUTF8StringProxy(string));
}

spIUTF8String MakeSharedString(pcIUTF8String_base string) {
    return MakeSharedString(const_cast<pIUTF8String_base>(string));
}

void ThrowSharedError(pcIError_base error) { throw spcIError(MakeSharedError(error)); }

// ---- error proxy -----------------------------------------------------------

IErrorProxy::IErrorProxy(pIError_base error) noexcept : fWrapped(error) { fWrapped->Acquire(); }

IErrorProxy::~IErrorProxy() noexcept { fWrapped->Release(); }

// The proxy lives exactly as long as the client's shared pointer to it.
void IErrorProxy::Acquire() const noexcept {}
void IErrorProxy::Release() const noexcept {}

OvexaXMPCommon_Int::pISharedObject_I IErrorProxy::GetInternalSharedObject() const noexcept {
    return fWrapped->GetInternalSharedObject();
}

eErrorCode IErrorProxy::GetCode() const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->GetCodeSafe(error), error);
}

eErrorDomain IErrorProxy::GetDomain() const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->GetDomainSafe(error), error);
}

eErrorSeverity IErrorProxy::GetSeverity() const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->GetSeveritySafe(error), error);
}

spcIUTF8String IErrorProxy::GetMessage() const {
    return CallSafeReturningString<IError_v1>(fWrapped, &IError_v1::GetMessageSafe);
}

spcIUTF8String IErrorProxy::GetLocation() const {
    return CallSafeReturningString<IError_v1>(fWrapped, &IError_v1::GetLocationSafe);
}

spcIUTF8String IErrorProxy::GetParameter(sizet index) const {
    return CallSafeReturningString<IError_v1>(fWrapped, &IError_v1::GetParameterSafe, index);
}

sizet IErrorProxy::GetParametersCount() const noexcept { return fWrapped->GetParametersCount(); }

spIError IErrorProxy::GetNextError() const {
    pcIError_base error = nullptr;
    pIError_base next = fWrapped->GetNextErrorSafe(error);
    Checked(error);
    return MakeSharedError(next);
}

spIError IErrorProxy::SetNextError(const spIError& nextError) {
    pcIError_base error = nullptr;
    pIError_base previous =
        fWrapped->SetNextErrorSafe(nextError ? nextError->GetUnderlyingError() : nullptr, error);
    Checked(error);
    return MakeSharedError(previous);
}

void IErrorProxy::SetMessage(const char* message, sizet length) noexcept { fWrapped->SetMessage(message, length); }

void IErrorProxy::SetLocation(const char* fileName, uint64 lineNumber) noexcept {
    fWrapped->SetLocation(fileName, lineNumber);
}

void IErrorProxy::AppendParameter(const char* parameter, sizet length) noexcept {
    fWrapped->AppendParameter(parameter, length);
}
void IErrorProxy::AppendParameter(const void* addressParameter) noexcept { fWrapped->AppendParameter(addressParameter); }
void IErrorProxy::AppendParameter(const uint32& integerValue) noexcept { fWrapped->AppendParameter(integerValue); }
void IErrorProxy::AppendParameter(const uint64& integerValue) noexcept { fWrapped->AppendParameter(integerValue); }
void IErrorProxy::AppendParameter(const int32& integerValue) noexcept { fWrapped->AppendParameter(integerValue); }
void IErrorProxy::AppendParameter(const int64& integerValue) noexcept { fWrapped->AppendParameter(integerValue); }
void IErrorProxy::AppendParameter(const float& floatValue) noexcept { fWrapped->AppendParameter(floatValue); }
void IErrorProxy::AppendParameter(const double& doubleValue) noexcept { fWrapped->AppendParameter(doubleValue); }
void IErrorProxy::AppendParameter(bool booleanValue) noexcept { fWrapped->AppendParameter(booleanValue); }

pIError_base IErrorProxy::GetUnderlyingError() const noexcept { return fWrapped; }

uint32 IErrorProxy::GetCodeSafe(pcIError_base& error) const noexcept { return fWrapped->GetCodeSafe(error); }
uint32 IErrorProxy::GetDomainSafe(pcIError_base& error) const noexcept { return fWrapped->GetDomainSafe(error); }
uint64 IErrorProxy::GetSeveritySafe(pcIError_base& error) const noexcept { return fWrapped->GetSeveritySafe(error); }
pcIUTF8String_base IErrorProxy::GetMessageSafe(pcIError_base& error) const noexcept {
    return fWrapped->GetMessageSafe(error);
}
pcIUTF8String_base IErrorProxy::GetLocationSafe(pcIError_base& error) const noexcept {
    return fWrapped->GetLocationSafe(error);
}
pcIUTF8String_base IErrorProxy::GetParameterSafe(sizet index, pcIError_base& error) const noexcept {
    return fWrapped->GetParameterSafe(index, error);
}
pIError_base IErrorProxy::GetNextErrorSafe(pcIError_base& error) const noexcept {
    return fWrapped->GetNextErrorSafe(error);
}
pIError_base IErrorProxy::SetNextErrorSafe(pIError_base nextError, pcIError_base& error) noexcept {
    return fWrapped->SetNextErrorSafe(nextError, error);
}

void* IErrorProxy::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    pcIError_base error = nullptr;
    return Checked(fWrapped->FindInterfaceSafe(interfaceID, interfaceVersion, error), error);
}

void* IErrorProxy::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion, pcIError_base& error) noexcept {
    return fWrapped->FindInterfaceSafe(interfaceID, interfaceVersion, error);
}

// ---- string proxy ----------------------------------------------------------

IUTF8StringProxy::IUTF8StringProxy(pIUTF8String_base string) noexcept : fWrapped(string) { fWrapped->Acquire(); }

IUTF8StringProxy::~IUTF8StringProxy() noexcept { fWrapped->Release(); }

void IUTF8StringProxy::Acquire() const noexcept {}
void IUTF8StringProxy::Release() const noexcept {}

OvexaXMPCommon_Int::pISharedObject_I IUTF8StringProxy::GetInternalSharedObject() const noexcept {
    return fWrapped->GetInternalSharedObject();
}

// A changing twin hands its own object back with a pending reference. Taking
// that reference over and then giving it back leaves both counts where they
// were; a bare Release would leave the pending count raised, and a later
// receiver's Acquire would then take over a reference nobody handed it.
spIUTF8String IUTF8StringProxy::ReturnSelf(pIUTF8String_base returnedSelf) {
    if (returnedSelf != nullptr) {
        returnedSelf->Acquire();
        returnedSelf->Release();
    }
    return shared_from_this();
}

spIUTF8String IUTF8StringProxy::Append(const char* buf, sizet count) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->AppendSafe(buf, count, error), error));
}

spIUTF8String IUTF8StringProxy::Append(const spcIUTF8String& src, sizet srcPos, sizet count) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->AppendSafe(Underlying(src), srcPos, count, error), error));
}

spIUTF8String IUTF8StringProxy::Assign(const char* buf, sizet count) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->AssignSafe(buf, count, error), error));
}

spIUTF8String IUTF8StringProxy::Assign(const spcIUTF8String& src, sizet srcPos, sizet count) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->AssignSafe(Underlying(src), srcPos, count, error), error));
}

spIUTF8String IUTF8StringProxy::Insert(sizet pos, const char* buf, sizet count) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->InsertSafe(pos, buf, count, error), error));
}

spIUTF8String IUTF8StringProxy::Insert(sizet pos, const spcIUTF8String& src, sizet srcPos, sizet count) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->InsertSafe(pos, Underlying(src), srcPos, count, error), error));
}

spIUTF8String IUTF8StringProxy::Erase(sizet pos, sizet count) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->EraseSafe(pos, count, error), error));
}

void IUTF8StringProxy::Resize(sizet size) {
    pcIError_base error = nullptr;
    fWrapped->ResizeSafe(size, error);
    Checked(error);
}

spIUTF8String IUTF8StringProxy::Replace(sizet pos, sizet count, const char* buf, sizet srcCount) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->ReplaceSafe(pos, count, buf, srcCount, error), error));
}

spIUTF8String IUTF8StringProxy::Replace(sizet pos, sizet count, const spcIUTF8String& src, sizet srcPos,
                                        sizet srcCount) {
    pcIError_base error = nullptr;
    return ReturnSelf(Checked(fWrapped->ReplaceSafe(pos, count, Underlying(src), srcPos, srcCount, error), error));
}

sizet IUTF8StringProxy::Copy(char* buf, sizet len, sizet pos) const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->CopySafe(buf, len, pos, error), error);
}

sizet IUTF8StringProxy::Find(const char* buf, sizet pos, sizet count) const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->FindSafe(buf, pos, count, error), error);
}

sizet IUTF8StringProxy::Find(const spcIUTF8String& src, sizet pos, sizet count) const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->FindSafe(Underlying(src), pos, count, error), error);
}

sizet IUTF8StringProxy::RFind(const char* buf, sizet pos, sizet count) const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->RFindSafe(buf, pos, count, error), error);
}

sizet IUTF8StringProxy::RFind(const spcIUTF8String& src, sizet pos, sizet count) const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->RFindSafe(Underlying(src), pos, count, error), error);
}

int32 IUTF8StringProxy::Compare(sizet pos, sizet len, const char* buf, sizet count) const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->CompareSafe(pos, len, buf, count, error), error);
}

int32 IUTF8StringProxy::Compare(sizet pos, sizet len, const spcIUTF8String& src, sizet srcPos,
                                sizet srcCount) const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->CompareSafe(pos, len, Underlying(src), srcPos, srcCount, error), error);
}

spIUTF8String IUTF8StringProxy::Substr(sizet pos, sizet count) const {
    pcIError_base error = nullptr;
    pIUTF8String_base result = fWrapped->SubstrSafe(pos, count, error);
    Checked(error);
    return MakeSharedString(result);
}

bool IUTF8StringProxy::Empty() const {
    pcIError_base error = nullptr;
    return Checked(fWrapped->EmptySafe(error), error) != 0;
}

const char* IUTF8StringProxy::CStr() const noexcept { return fWrapped->CStr(); }
void IUTF8StringProxy::Clear() noexcept { fWrapped->Clear(); }
sizet IUTF8StringProxy::Size() const noexcept { return fWrapped->Size(); }

pIUTF8String_base IUTF8StringProxy::GetUnderlyingString() const noexcept { return fWrapped; }

pIUTF8String_base IUTF8StringProxy::AssignSafe(const char* buf, sizet count, pcIError_base& error) noexcept {
    return fWrapped->AssignSafe(buf, count, error);
}
pIUTF8String_base IUTF8StringProxy::AssignSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                               pcIError_base& error) noexcept {
    return fWrapped->AssignSafe(src, srcPos, count, error);
}
pIUTF8String_base IUTF8StringProxy::AppendSafe(const char* buf, sizet count, pcIError_base& error) noexcept {
    return fWrapped->AppendSafe(buf, count, error);
}
pIUTF8String_base IUTF8StringProxy::AppendSafe(pcIUTF8String_base src, sizet srcPos, sizet count,
                                               pcIError_base& error) noexcept {
    return fWrapped->AppendSafe(src, srcPos, count, error);
}
pIUTF8String_base IUTF8StringProxy::InsertSafe(sizet pos, const char* buf, sizet count,
                                               pcIError_base& error) noexcept {
    return fWrapped->InsertSafe(pos, buf, count, error);
}
pIUTF8String_base IUTF8StringProxy::InsertSafe(sizet pos, pcIUTF8String_base src, sizet srcPos, sizet count,
                                               pcIError_base& error) noexcept {
    return fWrapped->InsertSafe(pos, src, srcPos, count, error);
}
pIUTF8String_base IUTF8StringProxy::EraseSafe(sizet pos, sizet count, pcIError_base& error) noexcept {
    return fWrapped->EraseSafe(pos, count, error);
}
void IUTF8StringProxy::ResizeSafe(sizet size, pcIError_base& error) noexcept { fWrapped->ResizeSafe(size, error); }
pIUTF8String_base IUTF8StringProxy::ReplaceSafe(sizet pos, sizet count, const char* buf, sizet srcCount,
                                                pcIError_base& error) noexcept {
    return fWrapped->ReplaceSafe(pos, count, buf, srcCount, error);
}
pIUTF8String_base IUTF8StringProxy::ReplaceSafe(sizet pos, sizet count, pcIUTF8String_base src, sizet srcPos,
                                                sizet srcCount, pcIError_base& error) noexcept {
    return fWrapped->ReplaceSafe(pos, count, src, srcPos, srcCount, error);
}
sizet IUTF8StringProxy::CopySafe(char* buf, sizet len, sizet pos, pcIError_base& error) const noexcept {
    return fWrapped->CopySafe(buf, len, pos, error);
}
sizet IUTF8StringProxy::FindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept {
    return fWrapped->FindSafe(buf, pos, count, error);
}
sizet IUTF8StringProxy::FindSafe(pcIUTF8String_base src, sizet pos, sizet count,
                                 pcIError_base& error) const noexcept {
    return fWrapped->FindSafe(src, pos, count, error);
}
sizet IUTF8StringProxy::RFindSafe(const char* buf, sizet pos, sizet count, pcIError_base& error) const noexcept {
    return fWrapped->RFindSafe(buf, pos, count, error);
}
sizet IUTF8StringProxy::RFindSafe(pcIUTF8String_base src, sizet pos, sizet count,
                                  pcIError_base& error) const noexcept {
    return fWrapped->RFindSafe(src, pos, count, error);
}
int32 IUTF8StringProxy::CompareSafe(sizet pos, sizet len, const char* buf, sizet count,
                                    pcIError_base& error) const noexcept {
    return fWrapped->CompareSafe(pos, len, buf, count, error);
}
int32 IUTF8StringProxy::CompareSafe(sizet pos, sizet len, pcIUTF8String_base src, sizet srcPos, sizet srcCount,
                                    pcIError_base& error) const noexcept {
    return fWrapped->CompareSafe(pos, len, src, srcPos, srcCount, error);
}
pIUTF8String_base IUTF8StringProxy::SubstrSafe(sizet pos, sizet count, pcIError_base& error) const noexcept {
    return fWrapped->SubstrSafe(pos, count, error);
}

uint32 IUTF8StringProxy::EmptySafe(pcIError_base&) const noexcept { return fWrapped->Empty() ? 1u : 0u; }

void* IUTF8StringProxy::FindInterface(uint64 interfaceID, uint32 interfaceVersion) {
    pcIError_base error = nullptr;
    return Checked(fWrapped->FindInterfaceSafe(interfaceID, interfaceVersion, error), error);
}

void* IUTF8StringProxy::FindInterfaceSafe(uint64 interfaceID, uint32 interfaceVersion,
                                          pcIError_base& error) noexcept {
    return fWrapped->FindInterfaceSafe(interfaceID, interfaceVersion, error);
}

}  // namespace OvexaXMPCommon
