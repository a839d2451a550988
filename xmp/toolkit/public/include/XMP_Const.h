// SPDX-License-Identifier: LicenseRef-Velvane
// Basic types, error ids, the toolkit exception and the namespace URIs shared
// by every library of the XMP toolkit.

#ifndef VV_XMP_CONST_H
#define VV_XMP_CONST_H

#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/vv_format_identifiers.h"

// ---------------------------------------------------------------------------
// Basic types

using XMP_Int8 = std::int8_t;
using XMP_Int16 = std::int16_t;
using XMP_Int32 = std::int32_t;
using XMP_Int64 = std::int64_t;

using XMP_Uns8 = std::uint8_t;
using XMP_Uns16 = std::uint16_t;
using XMP_Uns32 = std::uint32_t;
using XMP_Uns64 = std::uint64_t;

using XMP_Bool = XMP_Uns8;

/// UTF-8 text, NUL-terminated unless a length travels with it.
using XMP_StringPtr = const char*;
/// Byte length of a text; handed out as 32 bits.
using XMP_StringLen = XMP_Uns32;
/// Array index; 1-based, -1 names the last item.
using XMP_Index = XMP_Int32;
using XMP_OptionBits = XMP_Uns32;

using XMP_Status = XMP_Uns32;

/// Sentinel length meaning "up to the terminating NUL".
inline constexpr XMP_StringLen kXMP_UseNullTermination = 0xFFFFFFFFUL;
inline constexpr XMP_Index kXMP_ArrayLastItem = -1;
inline constexpr XMP_OptionBits kXMP_NoOptions = 0;

// ---------------------------------------------------------------------------
// Date-time

/// A date-time value as ISO 8601 knows it: it may stop after the year, month,
/// day or minute, may carry fractional seconds and may carry a time zone.
struct XMP_DateTimeRecord {
    XMP_Int32 year;        ///< 0 means none; negative years allowed
    XMP_Int32 month;       ///< 1..12, 0 means none
    XMP_Int32 day;         ///< 1..31, 0 means none
    XMP_Int32 hour;        ///< 0..23
    XMP_Int32 minute;      ///< 0..59
    XMP_Int32 second;      ///< 0..59
    XMP_Bool hasDate;
    XMP_Bool hasTime;
    XMP_Bool hasZone;
    XMP_Int8 zoneSign;     ///< -1 west of UTC, 0 UTC, +1 east of UTC
    XMP_Int32 zoneHour;    ///< 0..23
    XMP_Int32 zoneMinute;  ///< 0..59
    XMP_Int32 nanosecond;  ///< 0..999999999
};

inline constexpr XMP_Int8 kXMP_TimeWestOfUTC = -1;
inline constexpr XMP_Int8 kXMP_TimeIsUTC = 0;
inline constexpr XMP_Int8 kXMP_TimeEastOfUTC = +1;

// ---------------------------------------------------------------------------
// Error ids

enum : XMP_Int32 {
    // Generic
    kXMPErr_Unknown = 0,
    kXMPErr_TBD = 1,
    kXMPErr_Unavailable = 2,
    kXMPErr_BadObject = 3,
    kXMPErr_BadParam = 4,
    kXMPErr_BadValue = 5,
    kXMPErr_AssertFailure = 6,
    kXMPErr_EnforceFailure = 7,
    kXMPErr_Unimplemented = 8,
    kXMPErr_InternalFailure = 9,
    kXMPErr_Deprecated = 10,
    kXMPErr_ExternalFailure = 11,
    kXMPErr_UserAbort = 12,
    kXMPErr_StdException = 13,
    kXMPErr_UnknownException = 14,
    kXMPErr_NoMemory = 15,
    kXMPErr_ProgressAbort = 16,

    // Data model
    kXMPErr_BadSchema = 101,
    kXMPErr_BadXPath = 102,
    kXMPErr_BadOptions = 103,
    kXMPErr_BadIndex = 104,
    kXMPErr_BadIterPosition = 105,
    kXMPErr_BadParse = 106,
    kXMPErr_BadSerialize = 107,
    kXMPErr_BadFileFormat = 108,
    kXMPErr_NoFileHandler = 109,
    kXMPErr_TooLargeForJPEG = 110,
    kXMPErr_NoFile = 111,
    kXMPErr_FilePermission = 112,
    kXMPErr_DiskSpace = 113,
    kXMPErr_ReadError = 114,
    kXMPErr_WriteError = 115,
    kXMPErr_BadBlockFormat = 116,
    kXMPErr_FilePathNotAFile = 117,
    kXMPErr_RejectedFileExtension = 118,

    // Parsing and packet content
    kXMPErr_BadXML = 201,
    kXMPErr_BadRDF = 202,
    kXMPErr_BadXMP = 203,
    kXMPErr_EmptyIterator = 204,
    kXMPErr_BadUnicode = 205,
};

/// Severity of a notification to a client's error callback.
enum : XMP_Uns8 {
    kXMPErrSev_Recoverable = 0,
    kXMPErrSev_OperationFatal = 1,
    kXMPErrSev_FileFatal = 2,
    kXMPErrSev_ProcessFatal = 3,
};
using XMP_ErrorSeverity = XMP_Uns8;

/// The one exception type of the toolkit.
///
/// The message must be a static text (a literal, or a text that outlives every
/// handler); the exception never owns or frees it. Copying is cheap and cannot
/// throw, so handlers may rethrow by value.
class XMP_Error : public std::exception {
public:
    XMP_Error(XMP_Int32 id, XMP_StringPtr msg) noexcept : id_(id), errMsg_(msg), notified_(false) {}

    /// The numeric error id (one of kXMPErr_...).
    XMP_Int32 GetID() const noexcept { return id_; }
    /// The message; may be null when a caller built the error that way.
    XMP_StringPtr GetErrMsg() const noexcept { return errMsg_; }
    /// True once the error has been reported to a client's error callback.
    bool IsNotified() const noexcept { return notified_ != 0; }
    void SetNotified() noexcept { notified_ = 1; }

    const char* what() const noexcept override { return errMsg_ != nullptr ? errMsg_ : ""; }

private:
    XMP_Int32 id_;
    XMP_StringPtr errMsg_;
    XMP_Bool notified_;
};

/// Throws an XMP_Error with the given id and static message.
#define XMP_Throw(msg, id) throw XMP_Error((id), (msg))

// ---------------------------------------------------------------------------
// Namespace URIs

/// The single host on which every namespace of the toolkit and of the engine
/// lives. Toolkit namespaces are this host followed by their path. The value
/// is a format identifier (platform/vv_format_identifiers.h).
#define kXMP_NS_Host VV_XMP_NS_HOST

// Namespaces published by standards bodies.
#define kXMP_NS_XML "http://www.w3.org/XML/1998/namespace"
#define kXMP_NS_RDF "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
#define kXMP_NS_DC "http://purl.org/dc/elements/1.1/"
#define kXMP_NS_ExifEX "http://cipa.jp/exif/1.0/"
#define kXMP_NS_IPTCCore "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"
#define kXMP_NS_IPTCExt "http://iptc.org/std/Iptc4xmpExt/2008-02-29/"
#define kXMP_NS_PLUS "http://ns.useplus.org/ldf/xmp/1.0/"
#define kXMP_NS_PDFA_Schema "http://www.aiim.org/pdfa/ns/schema#"
#define kXMP_NS_PDFA_Property "http://www.aiim.org/pdfa/ns/property#"
#define kXMP_NS_PDFA_Type "http://www.aiim.org/pdfa/ns/type#"
#define kXMP_NS_PDFA_Field "http://www.aiim.org/pdfa/ns/field#"
#define kXMP_NS_PDFA_ID "http://www.aiim.org/pdfa/ns/id/"
#define kXMP_NS_PDFA_Extension "http://www.aiim.org/pdfa/ns/extension/"
#define kXMP_NS_PDFX_ID "http://www.npes.org/pdfx/ns/id/"

// Namespaces on the toolkit's own host.
#define kXMP_NS_XMP kXMP_NS_Host "xap/1.0/"
#define kXMP_NS_PDF kXMP_NS_Host "pdf/1.3/"
#define kXMP_NS_Tessary kXMP_NS_Host "tessary/1.0/"
#define kXMP_NS_Album kXMP_NS_Host "album/1.0/"
#define kXMP_NS_EXIF kXMP_NS_Host "exif/1.0/"
#define kXMP_NS_EXIF_Aux kXMP_NS_Host "exif/1.0/aux/"
#define kXMP_NS_TIFF kXMP_NS_Host "tiff/1.0/"
#define kXMP_NS_PNG kXMP_NS_Host "png/1.0/"
#define kXMP_NS_JPEG kXMP_NS_Host "jpeg/1.0/"
#define kXMP_NS_JP2K kXMP_NS_Host "jp2k/1.0/"
#define kXMP_NS_VXS kXMP_NS_Host "velvane-settings/1.0/"
#define kXMP_NS_ASF kXMP_NS_Host "asf/1.0/"
#define kXMP_NS_WAV kXMP_NS_Host "xmp/wav/1.0/"
#define kXMP_NS_VideoFoundation kXMP_NS_Host "video-foundation-settings/1.0/"
#define kXMP_NS_StockPhoto kXMP_NS_Host "StockPhoto/1.0/"
#define kXMP_NS_CreatorAtom kXMP_NS_Host "creatorAtom/1.0/"
#define kXMP_NS_Transient kXMP_NS_Host "xmp/transient/1.0/"
#define kXMP_NS_XMP_Rights kXMP_NS_Host "xap/1.0/rights/"
#define kXMP_NS_XMP_MM kXMP_NS_Host "xap/1.0/mm/"
#define kXMP_NS_XMP_BJ kXMP_NS_Host "xap/1.0/bj/"
#define kXMP_NS_XMP_Note kXMP_NS_Host "xmp/note/"
#define kXMP_NS_DM kXMP_NS_Host "xmp/1.0/DynamicMedia/"
#define kXMP_NS_Script kXMP_NS_Host "xmp/1.0/Script/"
#define kXMP_NS_BWF kXMP_NS_Host "bwf/bext/1.0/"
#define kXMP_NS_AEScart kXMP_NS_Host "aes/cart/"
#define kXMP_NS_RIFFINFO kXMP_NS_Host "riff/info/"
#define kXMP_NS_XMP_PagedFile kXMP_NS_Host "xap/1.0/t/pg/"
#define kXMP_NS_XMP_Text kXMP_NS_Host "xap/1.0/t/"
#define kXMP_NS_XMP_Graphics kXMP_NS_Host "xap/1.0/g/"
#define kXMP_NS_XMP_Image kXMP_NS_Host "xap/1.0/g/img/"
#define kXMP_NS_XMP_Font kXMP_NS_Host "xap/1.0/sType/Font#"
#define kXMP_NS_XMP_Dimensions kXMP_NS_Host "xap/1.0/sType/Dimensions#"
#define kXMP_NS_XMP_ResourceEvent kXMP_NS_Host "xap/1.0/sType/ResourceEvent#"
#define kXMP_NS_XMP_ResourceRef kXMP_NS_Host "xap/1.0/sType/ResourceRef#"
#define kXMP_NS_XMP_ST_Version kXMP_NS_Host "xap/1.0/sType/Version#"
#define kXMP_NS_XMP_ST_Job kXMP_NS_Host "xap/1.0/sType/Job#"
#define kXMP_NS_XMP_ManifestItem kXMP_NS_Host "xap/1.0/sType/ManifestItem#"
#define kXMP_NS_XMP_IdentifierQual kXMP_NS_Host "xmp/Identifier/qual/1.0/"
#define kXMP_NS_DICOM kXMP_NS_Host "DICOM/"
#define kXMP_NS_PDFX kXMP_NS_Host "pdfx/1.3/"
#define kXMP_NS_iX kXMP_NS_Host "iX/1.0/"
#define kXMP_NS_iXML kXMP_NS_Host "ixml/1.0/"
// The content-repository namespaces have no standards-body URI; they sit on
// our host like the toolkit's own.
#define kXMP_NS_VR kXMP_NS_Host "jcr/vr/1.0"
#define kXMP_NS_DAM kXMP_NS_Host "dam/1.0"

/// Namespace of the x:xmpmeta wrapper element written around a packet. On
/// reading, a wrapper element named xmpmeta in any namespace is accepted.
#define kXMP_NS_Meta VV_XMP_META_NS

/// Former Dublin Core namespace (the element-set URI without "elements/");
/// packets using it are read as kXMP_NS_DC.
#define kXMP_NS_OldDC "http://purl.org/dc/1.1/"

#endif  // VV_XMP_CONST_H
