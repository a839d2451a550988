// SPDX-License-Identifier: LicenseRef-Velvane
// Format codes, option bits and the packet description of the toolkit's file
// layer, shared by clients, the file layer and its format handlers.

#ifndef VV_XMP_FILES_OPTIONS_H
#define VV_XMP_FILES_OPTIONS_H

#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/public/include/XMP_PacketOptions.h"

/// Four-character format code, first letter in the most significant byte.
using XMP_FileFormat = XMP_Uns32;
/// Four spaces: the format is not known.
inline constexpr XMP_FileFormat kXMP_UnknownFile = 0x20202020UL;

/// Initialisation option: skip legacy text that is neither UTF-8 nor ASCII.
inline constexpr XMP_OptionBits kXMPFiles_IgnoreLocalText = 0x00000002UL;

// Open flags.
inline constexpr XMP_OptionBits kXMPFiles_OpenForRead = 0x00000001UL;
inline constexpr XMP_OptionBits kXMPFiles_OpenForUpdate = 0x00000002UL;
inline constexpr XMP_OptionBits kXMPFiles_ForceGivenHandler = 0x00000008UL;
inline constexpr XMP_OptionBits kXMPFiles_OpenStrictly = 0x00000010UL;
inline constexpr XMP_OptionBits kXMPFiles_OpenUseSmartHandler = 0x00000020UL;
inline constexpr XMP_OptionBits kXMPFiles_OpenUsePacketScanning = 0x00000040UL;
inline constexpr XMP_OptionBits kXMPFiles_OpenLimitedScanning = 0x00000080UL;
inline constexpr XMP_OptionBits kXMPFiles_OptimizeFileLayout = 0x00000200UL;
inline constexpr XMP_OptionBits kXMPFiles_OpenUseGenericFallback = 0x00000400UL;

// Close flags.
inline constexpr XMP_OptionBits kXMPFiles_UpdateSafely = 0x00000001UL;

// Handler flags.
inline constexpr XMP_OptionBits kXMPFiles_CanInjectXMP = 0x00000001UL;
inline constexpr XMP_OptionBits kXMPFiles_CanExpand = 0x00000002UL;
inline constexpr XMP_OptionBits kXMPFiles_CanRewrite = 0x00000004UL;
inline constexpr XMP_OptionBits kXMPFiles_PrefersInPlace = 0x00000008UL;
inline constexpr XMP_OptionBits kXMPFiles_CanReconcile = 0x00000010UL;
inline constexpr XMP_OptionBits kXMPFiles_AllowsOnlyXMP = 0x00000020UL;
inline constexpr XMP_OptionBits kXMPFiles_ReturnsRawPacket = 0x00000040UL;
inline constexpr XMP_OptionBits kXMPFiles_HandlerOwnsFile = 0x00000100UL;
inline constexpr XMP_OptionBits kXMPFiles_AllowsSafeUpdate = 0x00000200UL;
inline constexpr XMP_OptionBits kXMPFiles_NeedsReadOnlyPacket = 0x00000400UL;
inline constexpr XMP_OptionBits kXMPFiles_UsesSidecarXMP = 0x00000800UL;
inline constexpr XMP_OptionBits kXMPFiles_FolderBasedFormat = 0x00001000UL;
inline constexpr XMP_OptionBits kXMPFiles_ReportsProgress = 0x00002000UL;
inline constexpr XMP_OptionBits kXMPFiles_NeedsPreloading = 0x00004000UL;
inline constexpr XMP_OptionBits kXMPFiles_KeepsFileOpenUntilProcessed = 0x00010000UL;

// Character forms of a packet; equal to the serialisation encodings.
inline constexpr XMP_Uns8 kXMP_Char8Bit = 0;
inline constexpr XMP_Uns8 kXMP_CharUnknown = 1;
inline constexpr XMP_Uns8 kXMP_Char16BitBig = 2;
inline constexpr XMP_Uns8 kXMP_Char16BitLittle = 3;
inline constexpr XMP_Uns8 kXMP_Char32BitBig = 4;
inline constexpr XMP_Uns8 kXMP_Char32BitLittle = 5;

/// Where and how a file's packet is stored.
struct XMP_PacketInfo {
    XMP_Int64 offset = -1;  ///< -1: unknown
    XMP_Int32 length = -1;  ///< -1: unknown
    XMP_Int32 padding = 0;
    XMP_Uns8 charForm = kXMP_Char8Bit;
    XMP_Bool writable = false;
    XMP_Bool hasWrapper = false;
    XMP_Uns8 pad = 0;
};

#endif  // VV_XMP_FILES_OPTIONS_H
