// SPDX-License-Identifier: LicenseRef-Velvane
// The built-in RDF/XML serializer of the DOM: the node is converted into a
// classic metadata object, which writes the packet.

#ifndef VV_XMP_RDF_DOM_SERIALIZER_IMPL_H
#define VV_XMP_RDF_DOM_SERIALIZER_IMPL_H

#include "xmp/toolkit/XMPCore/source/DOMSerializerImpl.h"

namespace OvexaXMPCore_Int {

// Configuration keys. Booleans unless noted; an absent key leaves the
// classic default.
/// "oPktWrap": omit the packet wrapper.
inline constexpr uint64 kRDFSerializerOmitPacketWrapper = MakeInterfaceID("oPktWrap");
/// "mRoPkt  ": read-only packet.
inline constexpr uint64 kRDFSerializerReadOnlyPacket = MakeInterfaceID("mRoPkt  ");
/// "uCompact": compact form.
inline constexpr uint64 kRDFSerializerUseCompactFormat = MakeInterfaceID("uCompact");
/// "uCanonic": canonical form.
inline constexpr uint64 kRDFSerializerUseCanonicalFormat = MakeInterfaceID("uCanonic");
/// "eThmbPad": include the thumbnail padding allowance.
inline constexpr uint64 kRDFSerializerIncludeThumbnailPad = MakeInterfaceID("eThmbPad");
/// "uExctLen": the padding is the exact packet length.
inline constexpr uint64 kRDFSerializerExactPacketLength = MakeInterfaceID("uExctLen");
/// "oFormat ": omit all formatting.
inline constexpr uint64 kRDFSerializerOmitAllFormatting = MakeInterfaceID("oFormat ");
/// "oMetaEl ": omit the x:xmpmeta element.
inline constexpr uint64 kRDFSerializerOmitXMPMetaElement = MakeInterfaceID("oMetaEl ");
/// "oRDFHash": false writes the RDF hash; true or absent writes none.
inline constexpr uint64 kRDFSerializerOmitRDFHash = MakeInterfaceID("oRDFHash");
/// "encoding" (unsigned 64-bit): character width 8 (absent), 16 or 32.
inline constexpr uint64 kRDFSerializerEncoding = MakeInterfaceID("encoding");
/// "bgEndian": big-endian for widths 16 and 32 (absent: little-endian).
inline constexpr uint64 kRDFSerializerBigEndian = MakeInterfaceID("bgEndian");
/// "padLen  " (unsigned 64-bit): padding, low 32 bits (absent: 2048).
inline constexpr uint64 kRDFSerializerPaddingLength = MakeInterfaceID("padLen  ");

class RDFDOMSerializerImpl : public virtual DOMSerializerImpl {
public:
    RDFDOMSerializerImpl() = default;

    /// The packet of `node` (a metadata root, or a node that becomes a
    /// top-level property; empty: an empty packet) as the configuration
    /// asks, with the classic default newline and indent. Namespaces take the
    /// prefixes of the default map overlaid with `map`. Conversion errors
    /// (toolkit errors) and classic errors (XMP_Error) propagate.
    spIUTF8String Serialize(const spINode& node, const spcINameSpacePrefixMap& map) override;

    /// As Serialize with exactly these classic arguments (the options also
    /// serve the alias step of the conversion); the configuration is not read.
    spIUTF8String SerializeWithOptions(const spINode& node, uint32 options, uint32 padding, const char* newline,
                                       const char* indent, int32 baseIndent,
                                       const spcINameSpacePrefixMap& map) const override;

    /// "encoding" must be an unsigned 64-bit 8, 16 or 32 (else 5, refused);
    /// every other key is accepted.
    uint32 ValidateValue(const uint64& key, eDataType type, const CombinedDataValue& value) const override;

    DOMSerializerImpl* CreateEmpty() const override;

protected:
    ~RDFDOMSerializerImpl() noexcept override = default;
};

}  // namespace OvexaXMPCore_Int

#endif
