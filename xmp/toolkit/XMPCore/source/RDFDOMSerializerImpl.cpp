// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/RDFDOMSerializerImpl.h"

#include <string>

#include "xmp/toolkit/XMPCommon/Interfaces/IUTF8String_I.h"
#include "xmp/toolkit/XMPCore/source/MetadataConverterUtilsImpl.h"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"

namespace OvexaXMPCore_Int {

namespace {

constexpr uint32 kValueRefused = 5;

struct FlagOption {
    uint64 key;
    uint32 option;
};

constexpr FlagOption kFlagOptions[] = {
    {kRDFSerializerOmitPacketWrapper, kXMP_OmitPacketWrapper},
    {kRDFSerializerReadOnlyPacket, kXMP_ReadOnlyPacket},
    {kRDFSerializerUseCompactFormat, kXMP_UseCompactFormat},
    {kRDFSerializerUseCanonicalFormat, kXMP_UseCanonicalFormat},
    {kRDFSerializerIncludeThumbnailPad, kXMP_IncludeThumbnailPad},
    {kRDFSerializerExactPacketLength, kXMP_ExactPacketLength},
    {kRDFSerializerOmitAllFormatting, kXMP_OmitAllFormatting},
    {kRDFSerializerOmitXMPMetaElement, kXMP_OmitXMPMetaElement},
};

constexpr uint64 kDefaultPadding = 2048;

}  // namespace

spIUTF8String RDFDOMSerializerImpl::Serialize(const spINode& node, const spcINameSpacePrefixMap& map) {
    std::unique_ptr<XMPMeta> meta = ConvertMetadataToXMPMeta(node, map, 0);

    uint32 options = 0;
    for (const FlagOption& flag : kFlagOptions) {
        bool value = false;
        if (GetParameter(flag.key, value) && value) options |= flag.option;
    }
    bool omitHash = true;
    if (GetParameter(kRDFSerializerOmitRDFHash, omitHash) && !omitHash) options |= kXMP_AddRDFDigest;

    uint64 width = 8;
    GetParameter(kRDFSerializerEncoding, width);
    bool bigEndian = false;
    GetParameter(kRDFSerializerBigEndian, bigEndian);
    if (width == 16) options |= bigEndian ? kXMP_EncodeUTF16Big : kXMP_EncodeUTF16Little;
    if (width == 32) options |= bigEndian ? kXMP_EncodeUTF32Big : kXMP_EncodeUTF32Little;

    uint64 padding = kDefaultPadding;
    GetParameter(kRDFSerializerPaddingLength, padding);

    std::string packet;
    meta->SerializeToBuffer(&packet, options, static_cast<uint32>(padding), "", "", 0);
    return CreateUTF8String(packet.data(), packet.size());
}

spIUTF8String RDFDOMSerializerImpl::SerializeWithOptions(const spINode& node, uint32 options, uint32 padding,
                                                         const char* newline, const char* indent, int32 baseIndent,
                                                         const spcINameSpacePrefixMap& map) const {
    std::unique_ptr<XMPMeta> meta = ConvertMetadataToXMPMeta(node, map, options);
    std::string packet;
    meta->SerializeToBuffer(&packet, options, padding, newline, indent, baseIndent);
    return CreateUTF8String(packet.data(), packet.size());
}

uint32 RDFDOMSerializerImpl::ValidateValue(const uint64& key, eDataType type, const CombinedDataValue& value) const {
    if (key != kRDFSerializerEncoding) return 0;
    if (type != kDataTypeUint64) return kValueRefused;
    const uint64 width = value.uint64Value;
    return width == 8 || width == 16 || width == 32 ? 0 : kValueRefused;
}

DOMSerializerImpl* RDFDOMSerializerImpl::CreateEmpty() const { return new RDFDOMSerializerImpl(); }

}  // namespace OvexaXMPCore_Int
