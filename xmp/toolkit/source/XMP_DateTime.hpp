// SPDX-License-Identifier: LicenseRef-Velvane
// ISO 8601 date-time values: text form in both directions, the local time
// zone, the shift to UTC, carrying of out-of-range fields and comparison.
//
// Thread rules: the operations keep no state and touch only the records
// passed in, the system clock and the reentrant local-time functions.

#ifndef VV_XMP_DATETIME_HPP
#define VV_XMP_DATETIME_HPP

#include <string>

#include "xmp/toolkit/public/include/XMP_Const.h"

/// Writes the ISO 8601 text of `value` into `text` (the record is not
/// changed). A value with a time is normalised first. Throws XMP_Error 4
/// "Invalid time zone values" for a zone out of range; `text` then holds the
/// text without the zone.
void ConvertFromDate(const XMP_DateTimeRecord& value, std::string* text);

/// Parses ISO 8601 text (also a bare time "hh:mm..." or "Thh:mm...") into
/// `value`, which is zeroed first. Out-of-range month, day, hour, minute and
/// second are clamped. Throws XMP_Error 5 "Empty convert-from string" for a
/// null or empty text, 5 with the field's message for a number above
/// 2147483647 and 4 with a positional message for every other fault; the
/// record then holds what was parsed so far.
void ConvertToDate(XMP_StringPtr text, XMP_DateTimeRecord* value);

/// Reads a decimal number at `text[*pos]` and moves `*pos` past it. Throws
/// 4 with `errMsg` when no digit is there and 5 with `errMsg` when the
/// value exceeds 2147483647.
XMP_Int32 ParseDateNumber(XMP_StringPtr text, size_t* pos, XMP_StringPtr errMsg);

/// The current local date and time in whole seconds, with the local zone.
/// Throws 11 when the system clock or local-time conversion fails.
void CurrentDateTime(XMP_DateTimeRecord* value);

/// Gives a zone-less value the local zone in effect at its date and time
/// (daylight saving included). Throws 4 "SetTimeZone can only be used on
/// zone-less times" and 11 on clock or conversion failures.
void SetTimeZone(XMP_DateTimeRecord* value);

/// Shifts a value that has a zone to UTC; the zone fields become 0 and
/// hasZone stays set. A value without zone is left unchanged.
void ConvertToUTCTime(XMP_DateTimeRecord* value);

/// Carries out-of-range fields into range (Gregorian calendar). Fields far
/// outside the calendar saturate the year rather than overflow.
void NormalizeDateTime(XMP_DateTimeRecord* value);

/// -1 when `left` is earlier, +1 when later, 0 when equal or not comparable
/// (only one has a date, or the dates match and not both have a time).
XMP_Int32 CompareDateTime(const XMP_DateTimeRecord& left, const XMP_DateTimeRecord& right);

#endif  // VV_XMP_DATETIME_HPP
