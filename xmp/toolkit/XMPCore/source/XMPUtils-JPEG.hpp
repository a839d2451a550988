// SPDX-License-Identifier: LicenseRef-Velvane
// What the node-tree and DOM forms of JPEG packaging share: the packet
// limits, serialisation options and the digest of the extended packet.

#ifndef VV_XMPUTILS_JPEG_HPP
#define VV_XMPUTILS_JPEG_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

/// A top-level property that may move to the extended packet, with its
/// estimated serialised size.
struct MoveCandidate {
  std::uint64_t size;
  std::string schemaURI;
  std::string propName;
};

/// While the standard packet is over the limit: sorts the candidates by
/// size (stable, so among equals the one listed last moves first), moves
/// the largest through `move` until the estimate fits, and re-serialises
/// `stdXMP` into `packet`. True when `move` moved anything.
bool MoveLargestUntilFits(std::vector<MoveCandidate> candidates, const XMPMeta& stdXMP, std::string* packet,
                          const std::function<bool(const MoveCandidate&)>& move);

/// The last steps: throws kXMPErr_TooLargeForJPEG when the packet still does
/// not fit; when something moved, serialises the extended packet, records
/// its digest in the standard one and re-serialises it; pads the standard
/// packet up to the limit (at most kMaxFinalPadding); hands out the results.
void FinishJPEGPackets(XMPMeta& stdXMP, const XMPMeta& extXMP, bool moved, std::string* packet,
                       std::string* standardXMP, std::string* extendedXMP, std::string* extendedDigest);

}  // namespace XMPUtilsJPEG

#endif
