// Checks and readers used by the TIFF/DNG tag handlers.
//
// Every function takes the parent directory code and the tag code first;
// they name the tag for diagnostics only. The checks answer without side
// effects and never throw. The parsers read from the stream's current
// position and throw what the stream throws (100011 past the end, 100003 on
// cancel); a count larger than what is left in the stream fails with 100011
// before anything is allocated.

#pragma once

#include "dng/dng_types.h"

class dng_stream;
class dng_string;
class dng_date_time;
class dng_matrix;
class dng_vector;

/// True when `tagType` equals one of the accepted types (unused slots hold 0).
bool CheckTagType(uint32 parentCode, uint32 tagCode, uint32 tagType, uint16 validType0,
                  uint16 validType1 = 0, uint16 validType2 = 0, uint16 validType3 = 0);

/// True when minCount <= tagCount <= max(minCount, maxCount), so a maxCount
/// of 0 asks for exactly minCount.
bool CheckTagCount(uint32 parentCode, uint32 tagCode, uint32 tagCount, uint32 minCount,
                   uint32 maxCount = 0);

/// More than one colour plane.
bool CheckColorImage(uint32 parentCode, uint32 tagCode, uint32 colorPlanes);

/// NewSubFileType 0 (the main image).
bool CheckMainIFD(uint32 parentCode, uint32 tagCode, uint32 newSubFileType);

/// NewSubFileType 0 (main image) or 16 (enhanced image).
bool CheckRawIFD(uint32 parentCode, uint32 tagCode, uint32 newSubFileType);

/// PhotometricInterpretation 32803 (colour filter array) or 34892 (linear raw).
bool CheckCFAOrLinearRaw(uint32 parentCode, uint32 tagCode, uint32 photometricInterpretation);

/// PhotometricInterpretation 32803 (colour filter array).
bool CheckCFA(uint32 parentCode, uint32 tagCode, uint32 photometricInterpretation);

/// Reads `tagCount` bytes of ASCII text: the text ends at the first NUL, is
/// kept as UTF-8 when valid and converted from the system encoding
/// otherwise, and loses trailing blanks when `trimBlanks`. A count of 0 or
/// 0xFFFFFFFF empties `s` and reads nothing.
void ParseStringTag(uint32 parentCode, uint32 tagCode, dng_stream& stream, uint32 tagCount,
                    dng_string& s, bool trimBlanks = true);

/// Reads `tagCount` bytes holding up to two NUL-separated texts: `s1` gets
/// the first; `s2` the text after the first NUL that follows a non-NUL byte
/// and lies before the last byte, else it is emptied. Both lose trailing
/// blanks. A count of 0 or 0xFFFFFFFF empties both and reads nothing.
void ParseDualStringTag(uint32 parentCode, uint32 tagCode, dng_stream& stream,
                        uint32 tagCount, dng_string& s1, dng_string& s2);

/// Reads a text prefixed by an 8-byte character code ("ASCII", "UNICODE",
/// "JIS", compared without case): UTF-16 in the stream's byte order, ASCII
/// or UTF-8, or JIS X 0208. Under any other code only printable ASCII text is
/// kept; anything else empties `s`. Fewer than 8 bytes empty `s`. Trailing
/// blanks are removed.
void ParseEncodedStringTag(uint32 parentCode, uint32 tagCode, dng_stream& stream,
                           uint32 tagCount, dng_string& s);

/// Reads rows x columns values of `tagType`, row by row, into `m`. False,
/// with nothing read, when tagCount differs from rows x columns; a shape
/// outside 1..4 by 1..4 throws 100000 before anything is read.
bool ParseMatrixTag(uint32 parentCode, uint32 tagCode, dng_stream& stream, uint32 tagType,
                    uint32 tagCount, uint32 rows, uint32 columns, dng_matrix& m);

/// Reads `count` values of `tagType` into `v`. False, with nothing read, when
/// tagCount differs from count; a count outside 1..4 throws 100000 before
/// anything is read.
bool ParseVectorTag(uint32 parentCode, uint32 tagCode, dng_stream& stream, uint32 tagType,
                    uint32 tagCount, uint32 count, dng_vector& v);

/// Reads an EXIF date-time text (type ASCII or 0, count at least 20; else
/// false with nothing read). True with `dt` set when the 20 bytes read as a
/// valid date and time; otherwise `dt` is cleared and the answer is true only
/// for the "not set" forms made of blanks, zeros and colons. Throws 100016
/// when a digit run of the text overflows 32 bits.
bool ParseDateTimeTag(uint32 parentCode, uint32 tagCode, dng_stream& stream, uint32 tagType,
                      uint32 tagCount, dng_date_time& dt);
