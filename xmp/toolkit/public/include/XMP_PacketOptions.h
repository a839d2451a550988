// SPDX-License-Identifier: LicenseRef-Velvane
// Option bits of packet parsing and serialisation.

#ifndef VV_XMP_PACKET_OPTIONS_H
#define VV_XMP_PACKET_OPTIONS_H

#include <cstdint>

// ---- Parsing

/// Only an rdf:RDF inside an x:xmpmeta (or x:xapmeta) element counts; without
/// one the object stays empty and no error is raised. The wrapper is known by
/// its local name, in whatever namespace another program wrote it.
inline constexpr std::uint32_t kXMP_InsistOnXMPMetaElement = 0x0001UL;
/// The buffer is not the last piece of the packet.
inline constexpr std::uint32_t kXMP_MorePiecesFollow = 0x0002UL;
/// A property present under an alias name and its base name must agree.
inline constexpr std::uint32_t kXMP_CheckAliasedValues = 0x0004UL;

// ---- Serialisation

inline constexpr std::uint32_t _XMP_LittleEndian_Bit = 0x0001UL;
inline constexpr std::uint32_t _XMP_UTF16_Bit = 0x0002UL;
inline constexpr std::uint32_t _XMP_UTF32_Bit = 0x0004UL;
inline constexpr std::uint32_t kXMP_EncodingMask = 0x0007UL;
inline constexpr std::uint32_t kXMP_EncodeUTF8 = 0UL;
inline constexpr std::uint32_t kXMP_EncodeUTF16Big = _XMP_UTF16_Bit;
inline constexpr std::uint32_t kXMP_EncodeUTF16Little = _XMP_UTF16_Bit | _XMP_LittleEndian_Bit;
inline constexpr std::uint32_t kXMP_EncodeUTF32Big = _XMP_UTF32_Bit;
inline constexpr std::uint32_t kXMP_EncodeUTF32Little = _XMP_UTF32_Bit | _XMP_LittleEndian_Bit;

/// No xpacket processing instructions and no padding.
inline constexpr std::uint32_t kXMP_OmitPacketWrapper = 0x0010UL;
/// The trailer marks the packet read-only; no padding.
inline constexpr std::uint32_t kXMP_ReadOnlyPacket = 0x0020UL;
/// Simple unqualified properties become attributes of rdf:Description.
inline constexpr std::uint32_t kXMP_UseCompactFormat = 0x0040UL;
/// Nested rdf:Description elements instead of rdf:parseType="Resource"
/// (ignored with kXMP_UseCompactFormat).
inline constexpr std::uint32_t kXMP_UseCanonicalFormat = 0x0080UL;
/// Extra padding so that a thumbnail can be added in place later.
inline constexpr std::uint32_t kXMP_IncludeThumbnailPad = 0x0100UL;
/// The padding argument is the exact size of the whole output in bytes.
inline constexpr std::uint32_t kXMP_ExactPacketLength = 0x0200UL;
/// Newline becomes one blank and the indent empty.
inline constexpr std::uint32_t kXMP_OmitAllFormatting = 0x0800UL;
/// No x:xmpmeta element; no padding.
inline constexpr std::uint32_t kXMP_OmitXMPMetaElement = 0x1000UL;
/// An MD5 digest of the rdf:RDF text as an attribute of x:xmpmeta.
inline constexpr std::uint32_t kXMP_AddRDFDigest = 0x2000UL;

#endif  // VV_XMP_PACKET_OPTIONS_H
