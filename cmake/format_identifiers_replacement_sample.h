// SPDX-License-Identifier: LicenseRef-Velvane
// A replacement for the values of platform/vv_format_identifiers.h, for the
// check that nothing in the tree depends on the default values: every value
// differs from the default (lengths too, where a length could be assumed).
//
// Build and test with it in a second build folder:
//   cmake -S . -B build-identifiers -G Ninja -DCMAKE_BUILD_TYPE=Release
//         -DVV_FORMAT_IDENTIFIERS_HEADER=cmake/format_identifiers_replacement_sample.h
//   cmake --build build-identifiers
//   ctest --test-dir build-identifiers -LE benchmark
//
// A replacement defines every macro of the default block; the derived values
// at the end of vv_format_identifiers.h follow from these.

#ifndef VV_FORMAT_IDENTIFIERS_REPLACEMENT_SAMPLE_H
#define VV_FORMAT_IDENTIFIERS_REPLACEMENT_SAMPLE_H

#define VV_XMP_NS_HOST "urn:x-identifier-check:host/"
#define VV_XMP_META_NS "urn:x-identifier-check:packet-wrapper/"
#define VV_XMP_PACKET_ID "IdentifierCheckPacket0001"
#define VV_XMP_TOOLKIT_VERSION "Identifier Check Toolkit 0.1"
#define VV_JPEG_APP14_IDENTIFIER "IdChk"
#define VV_JPEG_APP13_IDENTIFIER "Identifier Check 1.0"
#define VV_IMAGE_RESOURCE_SIGNATURE "ICHK"
#define VV_PNG_XMP_KEYWORD "XML:check.identifier.xmp"
#define VV_POSTSCRIPT_XMP_HINT "%ICHK_ContainsXMP:"
#define VV_DNG_MAKER_CALIBRATION_SIGNATURE "check.identifier.calibration"

#endif
