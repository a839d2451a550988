// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/ClientDOMParserWrapperImpl.h"

#include <utility>

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ClientProxies.h"
#include "xmp/toolkit/XMPCore/Interfaces/INode_I.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/ClientDOMParserWrapperImpl";

// The client is told through its own Dispose, never deleted by us. Shared by
// a wrapper and every wrapper CreateEmpty makes from it, so the object is
// disposed once, after the last of them: disposing it per wrapper would leave
// the registered wrapper calling a dead object after the first clone died.
spIClientDOMParser AdoptClient(pIClientDOMParser_base client) {
    return spIClientDOMParser(client, [](IClientDOMParser_v1* p) { p->Dispose(); }, TAllocator<IClientDOMParser_v1>());
}

}  // namespace

void CheckClientReport(pcIError_base error, uint32 unknownExceptionCaught, const char* file, uint64 line) {
    if (error != nullptr) {
        spIError wrapped;
        try {
            // Taking the error over consumes the one reference the client was
            // handed; no separate Release follows, it would free the error
            // while the wrapper still holds it.
            wrapped = MakeSharedError(error);
        } catch (...) {
            error->Acquire();
            error->Release();
            throw;
        }
        throw spcIError(std::move(wrapped));
    }
    if (unknownExceptionCaught != 0) {
        NotifyAndThrow(MakeError(kDomainGeneral, kGECUnknownExceptionCaught, kSeverityError, file, line,
                                 "Unknown Exception caught in the client code"));
    }
}

ClientDOMParserWrapperImpl::ClientDOMParserWrapperImpl(spIClientDOMParser client) : fClient(std::move(client)) {}

void ClientDOMParserWrapperImpl::Configure() {
    pcIError_base error = nullptr;
    uint32 unknownException = 0;
    const uint32 caseSensitive = fClient->AreKeysCaseSensitive(error, unknownException);
    CheckClientReport(error, unknownException, kFile, __LINE__);
    TreatKeyAsCaseInsensitive(caseSensitive == 0);

    IConfigurable* configuration = this;
    fClient->Initialize(configuration, error, unknownException);
    CheckClientReport(error, unknownException, kFile, __LINE__);
}

spINode ClientDOMParserWrapperImpl::ParseToNode(const char* buffer, sizet bufferLength) {
    pcIError_base error = nullptr;
    uint32 unknownException = 0;
    IConfigurable* configuration = this;
    pINode_base parsed = fClient->Parse(buffer, bufferLength, configuration, &ReportClientError, error,
                                        unknownException);
    // Held before the report is checked, so a node returned together with an
    // error is released rather than leaked.
    spINode node = INode_I::MakeShared(parsed);
    CheckClientReport(error, unknownException, kFile, __LINE__);
    return node;
}

uint32 ClientDOMParserWrapperImpl::ValidateValue(const uint64& key, eDataType type,
                                                 const CombinedDataValue& value) const {
    pcIError_base error = nullptr;
    uint32 unknownException = 0;
    const uint32 result = fClient->Validate(key, type, value, error, unknownException);
    CheckClientReport(error, unknownException, kFile, __LINE__);
    return result;
}

DOMParserImpl* ClientDOMParserWrapperImpl::CreateEmpty() const { return new ClientDOMParserWrapperImpl(fClient); }

spIDOMParser_I CreateClientDOMParser(pIClientDOMParser_base parser) {
    if (parser == nullptr) {
        NotifyAndThrow(MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, __LINE__,
                                 "NULL client parser provided"));
    }
    spIClientDOMParser client = AdoptClient(parser);
    auto* wrapper = new ClientDOMParserWrapperImpl(std::move(client));
    spIDOMParser_I result = CreateSharedPointer<IDOMParser_I>(wrapper, kFile, __LINE__);
    wrapper->Configure();
    return result;
}

}  // namespace OvexaXMPCore_Int
