// SPDX-License-Identifier: LicenseRef-Velvane
// The built-in RDF/XML parser of the DOM: the classic core parses the packet
// and its tree is converted into a new metadata root.

#ifndef VV_XMP_RDF_DOM_PARSER_IMPL_H
#define VV_XMP_RDF_DOM_PARSER_IMPL_H

#include "xmp/toolkit/XMPCore/source/DOMParserImpl.h"

namespace OvexaXMPCore_Int {

/// Configuration keys, both read as booleans (absent: false).
/// "rqMetaEl": the packet must have the x:xmpmeta element.
inline constexpr uint64 kRDFParserRequireXMPMeta = MakeInterfaceID("rqMetaEl");
/// "sctAlias": strict aliasing (alias and base values must agree).
inline constexpr uint64 kRDFParserStrictAliasing = MakeInterfaceID("sctAlias");

class RDFDOMParserImpl : public virtual DOMParserImpl {
public:
    RDFDOMParserImpl() = default;

    /// Parses `buffer` (`bufferLength` bytes, kNPos: up to the NUL; UTF-8,
    /// UTF-16 or UTF-32 as the classic core detects) into a new metadata
    /// root. A classic failure becomes a toolkit error of the domain and code
    /// the classic id maps to, message "XMP Error caught". A length the
    /// classic core cannot take (4 GiB - 1 or more, other than kNPos) throws
    /// domain 1 code 1. A stored error-callback record is consulted as the
    /// classic object's callback and its notification count kept up to date,
    /// also when the parse fails.
    spINode ParseToNode(const char* buffer, sizet bufferLength) override;

    /// `errorCallbackInfo`: an XMPMeta::ErrorCallbackInfo, or null.
    void SetErrorCallbackInfo(void* errorCallbackInfo) override;

    /// Every key and value is accepted.
    uint32 ValidateValue(const uint64& key, eDataType type, const CombinedDataValue& value) const override;

    DOMParserImpl* CreateEmpty() const override;

protected:
    ~RDFDOMParserImpl() noexcept override = default;

private:
    void* fClassicErrorCallback = nullptr;
};

}  // namespace OvexaXMPCore_Int

#endif
