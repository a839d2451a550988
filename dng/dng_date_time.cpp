#include "dng/dng_date_time.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"

namespace
{

// The C library's broken-down-time routines share one static result.
std::mutex gDateTimeMutex;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number the way the date texts are read: leading white space is
// skipped and at least one digit is needed. A value beyond 32 bits does not
// read, so hostile digit runs simply fail to match.
bool ScanUnsigned(const char*& p, uint32& value)
{
    const char* q = p;
    while (*q == ' ' || (*q >= '\t' && *q <= '\r'))
        ++q;
    if (!IsDigit(*q))
        return false;
    uint64 v = 0;
    while (IsDigit(*q))
    {
        v = v * 10 + (uint64)(*q - '0');
        if (v > 0xFFFFFFFFu)
            return false;
        ++q;
    }
    value = (uint32)v;
    p = q;
    return true;
}

// Exactly `width` digits.
bool ReadDigits(const char* p, uint32 width, uint32& value)
{
    value = 0;
    for (uint32 i = 0; i < width; ++i)
    {
        if (!IsDigit(p[i]))
            return false;
        value = value * 10 + (uint32)(p[i] - '0');
    }
    return true;
}

dng_string MakeString(const char* text)
{
    dng_string s;
    s.Set(text);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------

bool dng_date_time::IsValid() const
{
    // The day is deliberately not checked against the month: cameras and other
    // programs write dates such as 2023:02:29, and rejecting them would drop
    // the value from the metadata on the next synchronisation.
    return fYear >= 1 && fYear <= 9999 && fMonth >= 1 && fMonth <= 12 && fDay >= 1 && fDay <= 31 &&
           fHour <= 23 && fMinute <= 59 && fSecond <= 59;
}

bool dng_date_time::Parse(const char* text)
{
    uint32* fields[6] = {&fYear, &fMonth, &fDay, &fHour, &fMinute, &fSecond};
    const char* p = text ? text : "";
    for (uint32* field : fields)
    {
        while (*p == ' ' || *p == ':')
            ++p;
        uint32 value = 0;
        while (IsDigit(*p))
        {
            value = SafeAdd(SafeUnsignedMult(value, 10u), (uint32)(*p - '0'));
            ++p;
        }
        *field = value;
    }
    return IsValid();
}

// ---------------------------------------------------------------------------

void dng_date_time_info::SetTime(uint32 hour, uint32 minute, uint32 second)
{
    fDateOnly = false;
    fDateTime.fHour = hour;
    fDateTime.fMinute = minute;
    fDateTime.fSecond = second;
}

void dng_date_time_info::Decode_ISO_8601(const char* text)
{
    Clear();
    if (!text || !*text)
        return;

    const char* p = text;
    uint32 year, month, day;
    if (!ScanUnsigned(p, year) || *p++ != '-' || !ScanUnsigned(p, month) || *p++ != '-' ||
        !ScanUnsigned(p, day))
        return;
    SetDate(year, month, day);
    if (!IsValid())
    {
        Clear();
        return;
    }

    const char* t = std::strchr(text, 'T');
    if (!t)
        return;

    p = t + 1;
    uint32 hour, minute, second = 0;
    if (!ScanUnsigned(p, hour) || *p++ != ':' || !ScanUnsigned(p, minute))
        return;
    bool haveSeconds = false;
    if (*p == ':')
    {
        const char* q = p + 1;
        haveSeconds = ScanUnsigned(q, second);
        if (!haveSeconds)
            second = 0;
    }
    SetTime(hour, minute, second);
    if (!IsValid())
    {
        Clear();
        return;
    }

    if (haveSeconds)
    {
        if (const char* dot = std::strchr(t, '.'))
        {
            const char* digits = dot + 1;
            uint32 n = 0;
            while (IsDigit(digits[n]))
                ++n;
            if (n)
                fSubseconds.Append(std::string(digits, n).c_str());
        }
    }

    for (const char* z = t + 1; *z; ++z)
    {
        if (*z == 'Z')
        {
            fTimeZone = 0;
            break;
        }
        if (*z == '+' || *z == '-')
        {
            const char* q = z + 1;
            uint32 hours, minutes = 0;
            if (!ScanUnsigned(q, hours))
                continue;
            if (*q == ':')
            {
                const char* r = q + 1;
                if (!ScanUnsigned(r, minutes))
                    minutes = 0;
            }
            // Kept unchecked (a zone beyond 15 hours just is not encoded), but
            // only when it is representable.
            const int64 offset = (int64)hours * 60 + minutes;
            if (offset <= INT32_MAX)
                fTimeZone = *z == '-' ? -(int32)offset : (int32)offset;
            break;
        }
    }
}

dng_string dng_date_time_info::Encode_ISO_8601() const
{
    if (!IsValid())
        return dng_string();
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%04u-%02u-%02u", fDateTime.fYear,
                          fDateTime.fMonth, fDateTime.fDay);
    dng_string result = MakeString(buffer);
    if (fDateOnly)
        return result;

    std::snprintf(buffer, sizeof(buffer), "T%02u:%02u:%02u", fDateTime.fHour, fDateTime.fMinute,
                  fDateTime.fSecond);
    result.Append(buffer);

    if (!fSubseconds.IsEmpty())
    {
        bool digitsOnly = true;
        for (const char* s = fSubseconds.Get(); *s; ++s)
            digitsOnly = digitsOnly && IsDigit(*s);
        if (digitsOnly)
        {
            result.Append(".");
            result.Append(fSubseconds.Get());
        }
    }

    if (IsValidZone())
        result.Append(ZoneOffsetText(fTimeZone).Get());
    return result;
}

void dng_date_time_info::Decode_IPTC_Date(const char* text)
{
    if (!text || std::strlen(text) != 8)
        return;
    uint32 year, month, day;
    if (ReadDigits(text, 4, year) && ReadDigits(text + 4, 2, month) && ReadDigits(text + 6, 2, day))
        SetDate(year, month, day);
}

dng_string dng_date_time_info::Encode_IPTC_Date() const
{
    if (!IsValid())
        return dng_string();
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%04u%02u%02u", fDateTime.fYear, fDateTime.fMonth,
                  fDateTime.fDay);
    return MakeString(buffer);
}

void dng_date_time_info::Decode_IPTC_Time(const char* text)
{
    if (!text)
        return;
    const std::size_t length = std::strlen(text);
    uint32 hour, minute, second;
    if (length == 4)
    {
        if (ReadDigits(text, 2, hour) && ReadDigits(text + 2, 2, minute))
            SetTime(hour, minute, 0);
    }
    else if (length == 6)
    {
        if (ReadDigits(text, 2, hour) && ReadDigits(text + 2, 2, minute) &&
            ReadDigits(text + 4, 2, second))
            SetTime(hour, minute, second);
    }
    else if (length == 11 && (text[6] == '+' || text[6] == '-'))
    {
        uint32 zoneHours, zoneMinutes;
        if (!ReadDigits(text, 2, hour) || !ReadDigits(text + 2, 2, minute) ||
            !ReadDigits(text + 4, 2, second) || !ReadDigits(text + 7, 2, zoneHours) ||
            !ReadDigits(text + 9, 2, zoneMinutes))
            return;
        int32 zone = (int32)(zoneHours * 60 + zoneMinutes);
        if (text[6] == '-')
            zone = -zone;
        if (zone < -kMaxZoneMinutes || zone > kMaxZoneMinutes)
            return;
        SetTime(hour, minute, second);
        fTimeZone = zone;
    }
}

dng_string dng_date_time_info::Encode_IPTC_Time() const
{
    if (!IsValid() || fDateOnly)
        return dng_string();
    char buffer[48];
    int n = std::snprintf(buffer, sizeof(buffer), "%02u%02u%02u", fDateTime.fHour,
                          fDateTime.fMinute, fDateTime.fSecond);
    if (IsValidZone())
    {
        const uint32 a = (uint32)(fTimeZone < 0 ? -fTimeZone : fTimeZone);
        std::snprintf(buffer + n, sizeof(buffer) - (std::size_t)n, "%c%02u%02u",
                      fTimeZone < 0 ? '-' : '+', a / 60, a % 60);
    }
    return MakeString(buffer);
}

void dng_date_time_info::SetOffsetTime(const dng_string& offset)
{
    fTimeZone = kUnknownZone;
    const char* s = offset.Get();
    if (offset.Length() != 6)
        return;
    if ((s[0] != '+' && s[0] != '-') || (s[1] != '0' && s[1] != '1') || !IsDigit(s[2]) ||
        s[3] != ':' || s[4] < '0' || s[4] > '5' || !IsDigit(s[5]))
        return;
    const int32 hours = (s[1] - '0') * 10 + (s[2] - '0');
    const int32 minutes = (s[4] - '0') * 10 + (s[5] - '0');
    const int32 zone = (s[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    if (zone >= -kMaxZoneMinutes && zone <= kMaxZoneMinutes)
        fTimeZone = zone;
}

dng_string dng_date_time_info::OffsetTime() const
{
    if (!IsValidZone())
        return MakeString("   :  ");
    const int32 a = fTimeZone < 0 ? -fTimeZone : fTimeZone;
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%c%02d:%02d", fTimeZone < 0 ? '-' : '+', a / 60,
                  a % 60);
    return MakeString(buffer);
}

// ---------------------------------------------------------------------------

uint64 dng_date_time_location::Offset() const
{
    if (!IsValid())
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid dng_date_time_location");
    return fOffset;
}

uint32 dng_date_time_location::Format() const
{
    if (!IsValid())
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid dng_date_time_location");
    return fFormat;
}

// ---------------------------------------------------------------------------

int32 LocalZoneOffsetMinutes(const std::tm& local, const std::tm& utc)
{
    int32 d = (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    const bool localLater = local.tm_year > utc.tm_year ||
                            (local.tm_year == utc.tm_year && local.tm_yday > utc.tm_yday);
    const bool localEarlier = local.tm_year < utc.tm_year ||
                              (local.tm_year == utc.tm_year && local.tm_yday < utc.tm_yday);
    if (localLater)
        while (d < 0)
            d += 1440;
    else if (localEarlier)
        while (d > 0)
            d -= 1440;
    return d;
}

void CurrentDateTimeAndZone(dng_date_time_info& info)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
    {
        std::lock_guard<std::mutex> lock(gDateTimeMutex);
        if (const std::tm* t = std::localtime(&now))
            local = *t;
        if (const std::tm* t = std::gmtime(&now))
            utc = *t;
    }
    info.SetDateTime(dng_date_time((uint32)(local.tm_year + 1900), (uint32)(local.tm_mon + 1),
                                   (uint32)local.tm_mday, (uint32)local.tm_hour,
                                   (uint32)local.tm_min, (uint32)local.tm_sec));
    info.SetZone(LocalZoneOffsetMinutes(local, utc));
}

void DecodeUnixTime(uint32 seconds, dng_date_time& dt)
{
    const std::time_t t = (std::time_t)seconds;
    std::lock_guard<std::mutex> lock(gDateTimeMutex);
    const std::tm* utc = std::gmtime(&t);
    if (!utc)
    {
        dt.Clear();
        return;
    }
    dt = dng_date_time((uint32)(utc->tm_year + 1900), (uint32)(utc->tm_mon + 1),
                       (uint32)utc->tm_mday, (uint32)utc->tm_hour, (uint32)utc->tm_min,
                       (uint32)utc->tm_sec);
}

dng_string ZoneOffsetText(int32 offsetMinutes)
{
    if (offsetMinutes < -dng_date_time_info::kMaxZoneMinutes ||
        offsetMinutes > dng_date_time_info::kMaxZoneMinutes)
        return dng_string();
    if (offsetMinutes == 0)
        return MakeString("Z");
    const int32 a = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', a / 60,
                  a % 60);
    return MakeString(buffer);
}
