// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/RDFDOMParserImpl.h"

#include <memory>

#include "xmp/toolkit/XMPCore/source/MetadataConverterUtilsImpl.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace OvexaXMPCore_Int {

namespace {

constexpr const char* kFile = "xmp/toolkit/XMPCore/source/RDFDOMParserImpl";

// Keeps the caller's record's notification count in step with the parsing
// object's, however the parse ends.
class NotificationCountSync {
public:
    NotificationCountSync(XMPMeta::ErrorCallbackInfo* record, XMPMeta* meta) : fRecord(record), fMeta(meta) {}
    ~NotificationCountSync() {
        if (fRecord != nullptr) fRecord->notificationCount = fMeta->errorCallback.notificationCount;
    }
    NotificationCountSync(const NotificationCountSync&) = delete;
    NotificationCountSync& operator=(const NotificationCountSync&) = delete;

private:
    XMPMeta::ErrorCallbackInfo* fRecord;
    XMPMeta* fMeta;
};

bool ReadFlag(const RDFDOMParserImpl& parser, uint64 key) {
    bool value = false;
    return parser.GetParameter(key, value) && value;
}

}  // namespace

spINode RDFDOMParserImpl::ParseToNode(const char* buffer, sizet bufferLength) {
    // The classic core counts in 32 bits and reads its all-ones count as
    // "up to the NUL": a longer buffer would be cut or overrun, not parsed.
    if (bufferLength != kNPos && bufferLength >= kXMP_UseNullTermination) {
        spIError_I error = MakeError(kDomainGeneral, kGECParametersNotAsExpected, kSeverityError, kFile, __LINE__,
                                     "Parse buffer is too large");
        error->AppendParameter(static_cast<uint64>(bufferLength));
        NotifyAndThrow(error);
    }

    auto meta = std::make_unique<XMPMeta>();
    auto* record = static_cast<XMPMeta::ErrorCallbackInfo*>(fClassicErrorCallback);
    if (record != nullptr && record->wrapperProc == nullptr) record = nullptr;
    if (record != nullptr) {
        meta->SetErrorCallback(record->wrapperProc, record->clientProc, record->context, record->limit);
        meta->errorCallback.notificationCount = record->notificationCount;
    }

    uint32 options = 0;
    if (ReadFlag(*this, kRDFParserRequireXMPMeta)) options |= kXMP_InsistOnXMPMetaElement;
    if (ReadFlag(*this, kRDFParserStrictAliasing)) options |= kXMP_CheckAliasedValues;

    try {
        {
            NotificationCountSync sync(record, meta.get());
            meta->ParseFromBuffer(buffer, static_cast<uint32>(bufferLength), options);
        }
        return ConvertXMPMetaToMetadata(meta.get());
    } catch (const XMP_Error& classic) {
        uint32 domain = 0;
        uint32 code = 0;
        MapErrorToDomainCode(classic.GetID(), &domain, &code);
        NotifyAndThrow(MakeError(domain, code, kSeverityError, kFile, __LINE__, "XMP Error caught"));
    }
}

void RDFDOMParserImpl::SetErrorCallbackInfo(void* errorCallbackInfo) { fClassicErrorCallback = errorCallbackInfo; }

uint32 RDFDOMParserImpl::ValidateValue(const uint64&, eDataType, const CombinedDataValue&) const { return 0; }

DOMParserImpl* RDFDOMParserImpl::CreateEmpty() const { return new RDFDOMParserImpl(); }

}  // namespace OvexaXMPCore_Int
