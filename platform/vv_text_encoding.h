// Text-encoding conversion and Unicode collation of the host platform.
//
// The DNG layer's strings are UTF-8; legacy metadata arrives in the
// system's 8-bit encoding or in Japanese JIS X 0208 text. This adapter is
// the one place that converts between those and UTF-8 and that orders
// Unicode texts for display. It is built on ICU and never depends on the
// process locale, so the same bytes convert the same way on every machine.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/// Identifies a byte encoding the adapter converts to and from UTF-8.
typedef std::uint32_t vv_text_encoding;

/// The system encoding for legacy 8-bit text: Windows Latin-1 (code page
/// 1252), the encoding desktop programs most often left in metadata. Every
/// byte maps to some character, so converting from it never fails.
constexpr vv_text_encoding kVVTextEncodingSystemLatin1 = 0x1252;

/// Japanese JIS X 0208-1990 text. Non-ASCII bytes are taken as JIS X 0208
/// in its 8-bit EUC form first and, when that does not decode cleanly, as
/// its shifted form; text valid in neither form fails to convert.
constexpr vv_text_encoding kVVTextEncodingJIS_X0208_1990 = 0x0622;

/// The platform's encoding for the current script. Fixed (not taken from
/// the locale) so conversions are reproducible.
vv_text_encoding vv_CurrentScriptEncoding();

/// Converts `length` bytes in `encoding` to UTF-8 into `out` (replaced).
/// Characters without a mapping become a substitute character. Returns false,
/// with `out` emptied, when the encoding is unknown, the bytes are not valid
/// in it, or nothing results. Any thread; no shared state.
bool vv_ConvertToUTF8(const char* text, std::size_t length, vv_text_encoding encoding,
                      std::string& out);

/// Converts `length` bytes of UTF-8 to `encoding` into `out` (replaced).
/// Characters the encoding lacks become its substitute byte. Returns false,
/// with `out` emptied, when the encoding is unknown or nothing results.
/// Any thread; no shared state.
bool vv_ConvertFromUTF8(const char* utf8, std::size_t length, vv_text_encoding encoding,
                        std::string& out);

/// Orders two UTF-16 texts for people: canonically equivalent compositions
/// and full-/half-width forms compare equal, case and accents count,
/// punctuation is significant; with `digitsAsNumbers`, runs of digits compare
/// by numeric value ("file2" before "file10"). The order does not depend on
/// the process locale.
/// Writes the order (< 0, 0, > 0) to `order` and returns true; returns false
/// when the collation service is unavailable.
/// Thread-safe: calls are serialised by one process-wide plain mutex.
bool vv_CollateUTF16(const std::uint16_t* a, std::size_t aLength, const std::uint16_t* b,
                     std::size_t bLength, bool digitsAsNumbers, int& order);
