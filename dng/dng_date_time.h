// Calendar dates and times as EXIF, XMP and IPTC metadata carry them, and
// their textual forms.
//
// Decoders never throw on malformed text: they leave a cleared or partly
// filled value. Encoders give an empty string for a value that is not valid.

#pragma once

#include <ctime>

#include "dng/dng_string.h"
#include "dng/dng_types.h"

/// A date and time of day. All fields 0 is the empty value.
class dng_date_time
{
public:
    uint32 fYear = 0;
    uint32 fMonth = 0;
    uint32 fDay = 0;
    uint32 fHour = 0;
    uint32 fMinute = 0;
    uint32 fSecond = 0;

    dng_date_time() = default;
    dng_date_time(uint32 year, uint32 month, uint32 day, uint32 hour, uint32 minute,
                  uint32 second)
        : fYear(year), fMonth(month), fDay(day), fHour(hour), fMinute(minute), fSecond(second)
    {
    }

    /// Year 1..9999, month 1..12, day 1..31 (not checked against the
    /// month), hour 0..23, minute 0..59, second 0..59.
    bool IsValid() const;
    bool NotValid() const { return !IsValid(); }

    /// Sets all six fields to 0.
    void Clear() { *this = dng_date_time(); }

    /// Reads the EXIF form "YYYY:MM:DD hh:mm:ss": for each field in turn, a
    /// run of blanks and colons is skipped, then digits are read; a field
    /// without digits is 0 and does not move the reading on. The fields are
    /// stored even when the result is invalid. Returns IsValid().
    /// Throws 100016 when a digit run overflows 32 bits.
    bool Parse(const char* text);

    bool operator==(const dng_date_time&) const = default;
};

/// A date, optionally with time of day, fractional seconds and a zone.
class dng_date_time_info
{
public:
    /// Date only, all zero, no subseconds, zone unknown (-901).
    dng_date_time_info() = default;

    /// Back to the state of a new value.
    void Clear() { *this = dng_date_time_info(); }

    /// The validity of the date and time fields.
    bool IsValid() const { return fDateTime.IsValid(); }
    bool NotValid() const { return !IsValid(); }

    /// Only the date part is known.
    bool IsDateOnly() const { return fDateOnly; }

    const dng_date_time& DateTime() const { return fDateTime; }

    /// Sets the date and the time of day and clears the date-only flag.
    void SetDateTime(const dng_date_time& dt)
    {
        fDateTime = dt;
        fDateOnly = false;
    }

    /// Sets the date fields; the time and the date-only flag are kept.
    void SetDate(uint32 year, uint32 month, uint32 day)
    {
        fDateTime.fYear = year;
        fDateTime.fMonth = month;
        fDateTime.fDay = day;
    }

    /// Sets the time of day and clears the date-only flag.
    void SetTime(uint32 hour, uint32 minute, uint32 second);

    /// Decimal digits of the fractional second; empty when unknown.
    const dng_string& Subseconds() const { return fSubseconds; }
    void SetSubseconds(const dng_string& subseconds) { fSubseconds = subseconds; }

    /// Offset from UTC in minutes; only -900..900 counts as a known zone.
    int32 TimeZone() const { return fTimeZone; }
    void SetZone(int32 minutes) { fTimeZone = minutes; }
    bool IsValidZone() const { return fTimeZone >= -kMaxZoneMinutes && fTimeZone <= kMaxZoneMinutes; }

    /// Reads XMP's ISO 8601 form: "YYYY-MM-DD", optionally followed by
    /// "Thh:mm[:ss[.fraction]]" and a zone ("Z" or "+hh:mm"/"-hh:mm"). A bad
    /// date or time clears the whole value; a missing or unreadable time
    /// leaves a date-only value.
    void Decode_ISO_8601(const char* text);

    /// "YYYY-MM-DD", plus "Thh:mm:ss", ".fraction" and the zone when known.
    dng_string Encode_ISO_8601() const;

    /// Reads IPTC's CCYYMMDD (exactly 8 characters) into the date fields.
    void Decode_IPTC_Date(const char* text);
    /// CCYYMMDD of a valid value.
    dng_string Encode_IPTC_Date() const;

    /// Reads IPTC's HHMM, HHMMSS or HHMMSS±HHMM; a zone beyond 15 hours
    /// rejects the whole text. Other lengths change nothing.
    void Decode_IPTC_Time(const char* text);
    /// HHMMSS plus ±HHMM when the zone is known; empty for an invalid or
    /// date-only value.
    dng_string Encode_IPTC_Time() const;

    /// Reads EXIF's time-offset text "±hh:mm" (hours 00-19); anything else, or
    /// an offset beyond 15 hours, leaves the zone unknown.
    void SetOffsetTime(const dng_string& offset);
    /// "±hh:mm", or "   :  " when the zone is unknown.
    dng_string OffsetTime() const;

    static constexpr int32 kMaxZoneMinutes = 900;
    static constexpr int32 kUnknownZone = -901;

private:
    bool fDateOnly = true;
    dng_date_time fDateTime;
    dng_string fSubseconds;
    int32 fTimeZone = kUnknownZone;
};

/// Where in the original file a date was stored, so digests can skip it.
class dng_date_time_location
{
public:
    /// Format 1: the 20-byte EXIF date text.
    static constexpr uint32 kFormatExifText = 1;

    dng_date_time_location() = default;
    dng_date_time_location(uint64 offset, uint32 format) : fOffset(offset), fFormat(format) {}

    bool IsValid() const { return fOffset != kInvalidOffset; }

    /// Throw 100000 when the location is not valid.
    uint64 Offset() const;
    uint32 Format() const;

private:
    static constexpr uint64 kInvalidOffset = ~uint64(0);
    uint64 fOffset = kInvalidOffset;
    uint32 fFormat = 0;
};

/// The current local date and time (seconds resolution) and the local zone
/// offset; clears the date-only flag and keeps the subseconds.
/// Thread-safe: the broken-down-time conversions are serialised by one
/// process-wide mutex.
void CurrentDateTimeAndZone(dng_date_time_info& info);

/// The local zone offset in minutes implied by the local and UTC broken-down
/// forms of one instant (a day change between them is taken into account).
int32 LocalZoneOffsetMinutes(const std::tm& local, const std::tm& utc);

/// UTC date and time of `seconds` since 1970; all fields 0 when the platform
/// cannot convert. Thread-safe as above.
void DecodeUnixTime(uint32 seconds, dng_date_time& dt);

/// ISO 8601 text of a zone offset in minutes: "Z" for 0, "+hh:mm" or
/// "-hh:mm", empty outside -900..900.
dng_string ZoneOffsetText(int32 offsetMinutes);
