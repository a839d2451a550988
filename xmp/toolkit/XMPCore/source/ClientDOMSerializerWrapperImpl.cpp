// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/ClientDOMSerializerWrapperImpl.h"

#include <utility>

#include "xmp/toolkit/XMPCommon/ImplHeaders/SharedObjectImpl.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IError_I.h"
#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INode.h"
#include "xmp/toolkit/XMPCore/source/ClientDOMParserWrapperImpl.h"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/ClientDOMSerializerWrapperImpl";

// Shared by a wrapper and its CreateEmpty copies; disposed once, after the
// last of them (see the parser wrapper).
spIClientDOMSerializer AdoptClient(pIClientDOMSerializer_base client) {
    return spIClientDOMSerializer(client, [](IClientDOMSerializer_v1* p) { p->Dispose(); },
                                  TAllocator<IClientDOMSerializer_v1>());
}

}  // namespace

ClientDOMSerializerWrapperImpl::ClientDOMSerializerWrapperImpl(spIClientDOMSerializer client)
    : fClient(std::move(client)) {}

void ClientDOMSerializerWrapperImpl::Configure() {
    pcIError_base error = nullptr;
    uint32 unknownException = 0;
    const uint32 caseSensitive = fClient->AreKeysCaseSensitive(error, unknownException);
    CheckClientReport(error, unknownException, kFile, __LINE__);
    TreatKeyAsCaseInsensitive(caseSensitive == 0);

    IConfigurable* configuration = this;
    fClient->Initialize(configuration, error, unknownException);
    CheckClientReport(error, unknownException, kFile, __LINE__);
}

spIUTF8String ClientDOMSerializerWrapperImpl::Serialize(const spINode& node, const spcINameSpacePrefixMap& map) {
    spIUTF8String output = CreateUTF8String();

    // The client sees the default prefixes, overlaid with the caller's own
    // on a copy so the process-wide map is left as it was.
    spINameSpacePrefixMap prefixes = GetDefaultNameSpacePrefixMap();
    if (map) {
        prefixes = prefixes->Clone();
        prefixes->GetInternalNameSpacePrefixMap()->Merge(map);
    }

    pcIError_base error = nullptr;
    uint32 unknownException = 0;
    IConfigurable* configuration = this;
    fClient->Serialize(node ? node->GetUnderlyingNode() : nullptr, prefixes->GetUnderlyingNameSpacePrefixMap(),
                       configuration, &ReportClientError, output->GetUnderlyingString(), error, unknownException);
    CheckClientReport(error, unknownException, kFile, __LINE__);
    return output;
}

spIUTF8String ClientDOMSerializerWrapperImpl::SerializeWithOptions(const spINode&, uint32, uint32, const char*,
                                                                   const char*, int32,
                                                                   const spcINameSpacePrefixMap&) const {
    return spIUTF8String();
}

uint32 ClientDOMSerializerWrapperImpl::ValidateValue(const uint64& key, eDataType type,
                                                     const CombinedDataValue& value) const {
    pcIError_base error = nullptr;
    uint32 unknownException = 0;
    const uint32 result = fClient->Validate(key, type, value, error, unknownException);
    CheckClientReport(error, unknownException, kFile, __LINE__);
    return result;
}

DOMSerializerImpl* ClientDOMSerializerWrapperImpl::CreateEmpty() const {
    return new ClientDOMSerializerWrapperImpl(fClient);
}

spIDOMSerializer_I CreateClientDOMSerializer(pIClientDOMSerializer_base serializer) {
    if (serializer == nullptr) {
        NotifyAndThrow(MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, __LINE__,
                                 "NULL client serializer provided"));
    }
    spIClientDOMSerializer client = AdoptClient(serializer);
    auto* wrapper = new ClientDOMSerializerWrapperImpl(std::move(client));
    spIDOMSerializer_I result = CreateSharedPointer<IDOMSerializer_I>(wrapper, kFile, __LINE__);
    wrapper->Configure();
    return result;
}

}  // namespace OvexaXMPCore_Int
