// SPDX-License-Identifier: LicenseRef-Velvane
// What the node-tree and DOM forms of JPEG packaging share: the packet
// limits, serialisation options and the digest of the extended packet.

#ifndef VV_XMPUTILS_JPEG_HPP
#define VV_XMPUTILS_JPEG_HPP

#include <cstddef>
#include <cstdint>
#include <string>

#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/public/include/XMP_PacketOptions.h"

class XMPMeta;

namespace XMPUtilsJPEG {

// A JPEG APP1 segment holds a little under 64 KiB; this leaves room for the
// segment header and the namespace signature.
constexpr std::size_t kStdPacketLimit = 65000;
constexpr std::size_t kMaxFinalPadding = 2047;
constexpr const char* kDigestPlaceholder = "123456789-123456789-123456789-12";
constexpr const char* kTrailer = "<?xpacket end=\"w\"?>";
constexpr std::size_t kTrailerLen = 19;
constexpr std::uint32_t kStdOptions = kXMP_OmitAllFormatting | kXMP_UseCompactFormat;
constexpr std::uint32_t kExtOptions = kXMP_OmitAllFormatting | kXMP_UseCompactFormat | kXMP_OmitPacketWrapper;

/// The standard packet: compact, unformatted, padding 1.
void SerializeStandard(const XMPMeta& meta, std::string* out);

/// MD5 of the bytes as 32 upper-case hex digits.
std::string DigestText(const std::string& bytes);

}  // namespace XMPUtilsJPEG

#endif
