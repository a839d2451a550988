// SPDX-License-Identifier: LicenseRef-Velvane
// Format identifiers: the values by which other programs recognise the files
// and metadata this system writes, and by which its readers find metadata in
// files written by others. Each is defined here once, with the value the
// specification gives; every other source uses these names and never spells
// a value out.
//
// Whoever builds may supply other values: configure with
//   -DVV_FORMAT_IDENTIFIERS_HEADER=/path/to/replacement.h
// The replacement defines every macro below (it need not include this file);
// cmake/format_identifiers_replacement_sample.h is a complete example.
//
// Header-only, plain constants usable from C and C++ and in preprocessor
// string concatenation ("host" "path"). String macros are narrow string
// literals; sizeof of a literal counts its terminating NUL.

#ifndef VV_FORMAT_IDENTIFIERS_H
#define VV_FORMAT_IDENTIFIERS_H

#ifdef VV_FORMAT_IDENTIFIERS_REPLACEMENT
#include VV_FORMAT_IDENTIFIERS_REPLACEMENT
#else

// --- XMP --------------------------------------------------------------------

/// The host in front of every namespace path of the toolkit and of the engine
/// ("/xap/1.0/" on it is the XMP basic namespace). Ends with a slash.
#define VV_XMP_NS_HOST "http://ns.velvane.dev/"

/// Namespace of the x:xmpmeta element that wraps a packet's rdf:RDF.
#define VV_XMP_META_NS "ovexa:ns:meta/"

/// The id of the xpacket processing instruction of the XMP packet standard.
#define VV_XMP_PACKET_ID "W5M0MpCehiHzreSzNTczkc9d"

/// The toolkit's version text written as the x:xmptk attribute (the packet's
/// writer, shown by other programs).
#define VV_XMP_TOOLKIT_VERSION "Ovexa XMP Core 7.0-c000 1.000000, 0000/00/00-00:00:00        "

// --- JPEG -------------------------------------------------------------------

/// Identifier at the start of an APP14 segment (colour-transform marker).
#define VV_JPEG_APP14_IDENTIFIER "Ovexa"

/// Identifier text at the start of an APP13 segment holding image resources
/// (followed by a NUL byte in the segment).
#define VV_JPEG_APP13_IDENTIFIER "Tessary 3.0"

// --- Image resources --------------------------------------------------------

/// The four-byte type that begins every image resource of the image-editor
/// host (TIFF tag 34377, JPEG APP13, layered documents).
#define VV_IMAGE_RESOURCE_SIGNATURE "TSRY"

// --- PNG and PostScript -----------------------------------------------------

/// Keyword of the PNG iTXt chunk that carries the XMP packet.
#define VV_PNG_XMP_KEYWORD "XML:com.ovexa.xmp"

/// PostScript comment that tells which XMP packet is the document's own.
#define VV_POSTSCRIPT_XMP_HINT "%OVX_ContainsXMP:"

// --- DNG --------------------------------------------------------------------

/// Calibration signature (CameraCalibrationSignature,
/// ProfileCalibrationSignature) of calibrations made by the maker itself.
#define VV_DNG_MAKER_CALIBRATION_SIGNATURE "com.ovexa"

#endif  // VV_FORMAT_IDENTIFIERS_REPLACEMENT

// --- Derived values (the same for every set of values) ----------------------

/// Signature of a JPEG APP1 segment holding the standard XMP packet: the XMP
/// basic namespace URI and a NUL byte (sizeof counts that NUL).
#define VV_JPEG_XMP_SIGNATURE VV_XMP_NS_HOST "xap/1.0/"

/// Signature of a JPEG APP1 segment holding a portion of extended XMP: the
/// extension namespace URI and a NUL byte (sizeof counts that NUL).
#define VV_JPEG_EXTENDED_XMP_SIGNATURE VV_XMP_NS_HOST "xmp/extension/"

/// The image-resource signature as the big-endian 32-bit number that a
/// stream's Get_uint32 reads (and Put_uint32 writes) for the four bytes.
#define VV_IMAGE_RESOURCE_SIGNATURE_U32                                                    \
    ((((unsigned long)(unsigned char)VV_IMAGE_RESOURCE_SIGNATURE[0]) << 24) |              \
     (((unsigned long)(unsigned char)VV_IMAGE_RESOURCE_SIGNATURE[1]) << 16) |              \
     (((unsigned long)(unsigned char)VV_IMAGE_RESOURCE_SIGNATURE[2]) << 8) |               \
     ((unsigned long)(unsigned char)VV_IMAGE_RESOURCE_SIGNATURE[3]))

#endif  // VV_FORMAT_IDENTIFIERS_H
