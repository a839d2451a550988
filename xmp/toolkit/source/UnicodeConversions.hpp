// SPDX-License-Identifier: LicenseRef-Velvane
// Conversions between UTF-8, UTF-16 and UTF-32 (both byte orders) and of
// single code points. Every routine validates its input and throws
// XMP_Error 4 on malformed text; nothing is ever replaced silently.
//
// Thread rules: SetUpUnicodeConverters runs once before any conversion (a
// second call is harmless); afterwards every routine is reentrant.

#ifndef VV_XMP_UNICODE_CONVERSIONS_HPP
#define VV_XMP_UNICODE_CONVERSIONS_HPP

#include <cstddef>
#include <string>

#include "xmp/toolkit/public/include/XMP_Const.h"

using UTF8Unit = XMP_Uns8;
using UTF16Unit = XMP_Uns16;
using UTF32Unit = XMP_Uns32;

// Text converters: (source, source units, destination, destination capacity,
// out source units read, out destination units written). They stop early,
// without error, when the destination has no room for the next code point or
// the source ends inside one; the counts say where to go on.
using UTF8_to_UTF16_Proc = void (*)(const UTF8Unit*, size_t, UTF16Unit*, size_t, size_t*, size_t*);
using UTF8_to_UTF32_Proc = void (*)(const UTF8Unit*, size_t, UTF32Unit*, size_t, size_t*, size_t*);
using UTF16_to_UTF8_Proc = void (*)(const UTF16Unit*, size_t, UTF8Unit*, size_t, size_t*, size_t*);
using UTF32_to_UTF8_Proc = void (*)(const UTF32Unit*, size_t, UTF8Unit*, size_t, size_t*, size_t*);
using UTF16_to_UTF32_Proc = void (*)(const UTF16Unit*, size_t, UTF32Unit*, size_t, size_t*, size_t*);
using UTF32_to_UTF16_Proc = void (*)(const UTF32Unit*, size_t, UTF16Unit*, size_t, size_t*, size_t*);

// Single code points: (code point, destination, capacity, out units written)
// and (source, units, out code point, out units read).
using CodePoint_to_UTF16_Proc = void (*)(UTF32Unit, UTF16Unit*, size_t, size_t*);
using CodePoint_from_UTF16_Proc = void (*)(const UTF16Unit*, size_t, UTF32Unit*, size_t*);

extern UTF8_to_UTF16_Proc UTF8ToUTF16BE, UTF8ToUTF16LE, UTF8ToUTF16Native;
extern UTF8_to_UTF32_Proc UTF8ToUTF32BE, UTF8ToUTF32LE, UTF8ToUTF32Native;
extern UTF16_to_UTF8_Proc UTF16BEToUTF8, UTF16LEToUTF8, UTF16NativeToUTF8;
extern UTF32_to_UTF8_Proc UTF32BEToUTF8, UTF32LEToUTF8, UTF32NativeToUTF8;
extern UTF16_to_UTF32_Proc UTF16BEToUTF32BE, UTF16BEToUTF32LE, UTF16LEToUTF32BE, UTF16LEToUTF32LE;
extern UTF32_to_UTF16_Proc UTF32BEToUTF16BE, UTF32BEToUTF16LE, UTF32LEToUTF16BE, UTF32LEToUTF16LE;
extern CodePoint_to_UTF16_Proc CodePointToUTF16BE, CodePointToUTF16LE;
extern CodePoint_from_UTF16_Proc CodePointFromUTF16BE, CodePointFromUTF16LE;

/// Fills the converter table for the host's byte order. Idempotent.
void SetUpUnicodeConverters();

/// Encodes one code point as UTF-8. Writes nothing (0 bytes) when the form
/// does not fit. Throws 4 "Bad UTF-32 - out of range" above 0x10FFFF and
/// "Bad UTF-32 - surrogate code point" for 0xD800..0xDFFF.
void CodePointToUTF8(UTF32Unit cp, UTF8Unit* utf8Out, size_t capacity, size_t* bytesWritten);

/// Decodes one code point from UTF-8. Reads nothing (0 bytes) when the
/// source ends inside the character. Throws 4 "Invalid UTF-8 sequence
/// length" for a bad lead byte or an overlong form, "Invalid UTF-8 data
/// byte", "Bad UTF-8 - surrogate code point" and "Bad UTF-8 - out of range".
void CodePointFromUTF8(const UTF8Unit* utf8In, size_t utf8Len, UTF32Unit* cp, size_t* bytesRead);

/// Converts whole UTF-8 text into UTF-16 bytes of the chosen order; `out` is
/// cleared first. Throws 4 for malformed text and 205 "Incomplete Unicode at
/// end of string" when the text ends inside a character (partial output).
void ToUTF16(const UTF8Unit* utf8In, size_t utf8Len, std::string* out, bool bigEndian);

/// As ToUTF16, giving UTF-32 bytes.
void ToUTF32(const UTF8Unit* utf8In, size_t utf8Len, std::string* out, bool bigEndian);

/// Converts UTF-16 units stored in the chosen byte order into UTF-8; `out` is
/// cleared first. Same errors as ToUTF16.
void FromUTF16(const UTF16Unit* utf16In, size_t utf16Len, std::string* out, bool bigEndian);

#endif  // VV_XMP_UNICODE_CONVERSIONS_HPP
