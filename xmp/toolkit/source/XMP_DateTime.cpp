// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/source/XMP_DateTime.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

void CompleteFlags(XMP_DateTimeRecord* v) {
    if (v->year != 0 || v->month != 0 || v->day != 0) v->hasDate = true;
    if (v->hour != 0 || v->minute != 0 || v->second != 0 || v->nanosecond != 0) v->hasTime = true;
    if (v->zoneSign != 0 || v->zoneHour != 0 || v->zoneMinute != 0) {
        v->hasZone = true;
        v->hasTime = true;
    }
    if (v->hasZone) v->hasTime = true;
}

// Normalisation runs in 64 bits so that carries from extreme fields cannot
// overflow; the result saturates back into the record's 32-bit fields.
struct WideDateTime {
    XMP_Int64 year, month, day, hour, minute, second, nanosecond;
};

bool IsLeapYear(XMP_Int64 year) {
    if (year < 0) year = 1 - year;
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

XMP_Int64 DaysInMonth(XMP_Int64 year, XMP_Int64 month) {
    static constexpr XMP_Int64 kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month];
}

// Brings `field` into [0, range), carrying the floored quotient into `upper`.
void Carry(XMP_Int64* field, XMP_Int64 range, XMP_Int64* upper) {
    XMP_Int64 q = *field / range;
    XMP_Int64 r = *field % range;
    if (r < 0) {
        r += range;
        --q;
    }
    *field = r;
    *upper += q;
}

void FixTime(WideDateTime* w) {
    Carry(&w->hour, 24, &w->day);
    Carry(&w->minute, 60, &w->hour);
    Carry(&w->second, 60, &w->minute);
    Carry(&w->nanosecond, 1000000000, &w->second);
    Carry(&w->second, 60, &w->minute);
    Carry(&w->minute, 60, &w->hour);
    Carry(&w->hour, 24, &w->day);
}

constexpr XMP_Int64 kDaysPer400Years = 146097;

void FixDate(WideDateTime* w) {
    if (w->month <= 0 || w->month > 12) {
        XMP_Int64 m = w->month - 1;
        Carry(&m, 12, &w->year);
        w->month = m + 1;
    }

    // Whole 400-year cycles are skipped where the leap rule repeats, so that
    // huge day counts do not walk month by month.
    while (w->day <= 0) {
        if (w->day <= -kDaysPer400Years && (w->year - 400 >= 0 || w->year <= -1)) {
            XMP_Int64 cycles = (-w->day) / kDaysPer400Years;
            if (w->year >= 0) cycles = std::min(cycles, (w->year) / 400);
            w->day += cycles * kDaysPer400Years;
            w->year -= cycles * 400;
            if (cycles > 0) continue;
        }
        if (--w->month < 1) {
            w->month = 12;
            --w->year;
        }
        w->day += DaysInMonth(w->year, w->month);
    }
    for (;;) {
        if (w->day > kDaysPer400Years && (w->year >= 0 || w->year + 400 <= -1)) {
            XMP_Int64 cycles = (w->day - 1) / kDaysPer400Years;
            if (w->year < 0) cycles = std::min(cycles, (-1 - w->year) / 400);
            if (cycles > 0) {
                w->day -= cycles * kDaysPer400Years;
                w->year += cycles * 400;
                continue;
            }
        }
        const XMP_Int64 length = DaysInMonth(w->year, w->month);
        if (w->day <= length) break;
        w->day -= length;
        if (++w->month > 12) {
            w->month = 1;
            ++w->year;
        }
    }
}

XMP_Int32 Saturate(XMP_Int64 v) {
    if (v > std::numeric_limits<XMP_Int32>::max()) return std::numeric_limits<XMP_Int32>::max();
    if (v < std::numeric_limits<XMP_Int32>::min()) return std::numeric_limits<XMP_Int32>::min();
    return static_cast<XMP_Int32>(v);
}

WideDateTime Widen(const XMP_DateTimeRecord& v) {
    return {v.year, v.month, v.day, v.hour, v.minute, v.second, v.nanosecond};
}

void Narrow(const WideDateTime& w, XMP_DateTimeRecord* v) {
    v->year = Saturate(w.year);
    v->month = Saturate(w.month);
    v->day = Saturate(w.day);
    v->hour = Saturate(w.hour);
    v->minute = Saturate(w.minute);
    v->second = Saturate(w.second);
    v->nanosecond = Saturate(w.nanosecond);
}

void NormalizeWide(WideDateTime* w) {
    if (w->year == 0 && w->month == 0 && w->day == 0) {
        FixTime(w);
    } else {
        FixDate(w);
        FixTime(w);
    }
    if (w->year == 0 && w->month == 0 && w->day == 0) return;
    FixDate(w);
}

int AppendFormatted(std::string* out, const char* format, XMP_Int32 a, XMP_Int32 b = 0, XMP_Int32 c = 0,
                    XMP_Int32 d = 0, XMP_Int32 e = 0, XMP_Int32 f = 0, XMP_Int32 g = 0) {
    char buffer[100];
    int n = std::snprintf(buffer, sizeof(buffer), format, a, b, c, d, e, f, g);
    if (n > 0) out->append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof(buffer) - 1));
    return n;
}

bool AtEnd(XMP_StringPtr text, size_t pos) { return text[pos] == 0; }

bool IsOneOf(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

void ParseTime(XMP_StringPtr text, size_t pos, XMP_DateTimeRecord* value) {
    value->hasTime = true;

    XMP_Int32 hour = ParseDateNumber(text, &pos, "Invalid hour in date string");
    if (text[pos] != ':') XMP_Throw("Invalid date string, after hour", kXMPErr_BadParam);
    value->hour = hour > 23 ? 23 : hour;
    ++pos;

    XMP_Int32 minute = ParseDateNumber(text, &pos, "Invalid minute in date string");
    if (!AtEnd(text, pos) && !IsOneOf(text[pos], ":+-Z")) {
        XMP_Throw("Invalid date string, after minute", kXMPErr_BadParam);
    }
    value->minute = minute > 59 ? 59 : minute;

    if (text[pos] == ':') {
        ++pos;
        XMP_Int32 second = ParseDateNumber(text, &pos, "Invalid whole seconds in date string");
        if (!AtEnd(text, pos) && !IsOneOf(text[pos], ".+-Z")) {
            XMP_Throw("Invalid date string, after whole seconds", kXMPErr_BadParam);
        }
        value->second = second > 59 ? 59 : second;

        if (text[pos] == '.') {
            ++pos;
            const size_t digitsStart = pos;
            XMP_Int32 fraction = ParseDateNumber(text, &pos, "Invalid fractional seconds in date string");
            if (!AtEnd(text, pos) && !IsOneOf(text[pos], "+-Z")) {
                XMP_Throw("Invalid date string, after fractional second", kXMPErr_BadParam);
            }
            size_t digits = pos - digitsStart;
            XMP_Int64 ns = fraction;
            for (; digits < 9; ++digits) ns *= 10;
            for (; digits > 9 && ns != 0; --digits) ns /= 10;
            value->nanosecond = static_cast<XMP_Int32>(ns);
        }
    }

    if (AtEnd(text, pos)) return;

    value->hasZone = true;
    const char lead = text[pos];
    if (lead == 'Z') {
        if (!AtEnd(text, pos + 1)) XMP_Throw("Invalid date string, extra chars at end", kXMPErr_BadParam);
        return;
    }
    if (lead != '+' && lead != '-') XMP_Throw("Time zone must begin with 'Z', '+', or '-'", kXMPErr_BadParam);
    value->zoneSign = (lead == '+') ? kXMP_TimeEastOfUTC : kXMP_TimeWestOfUTC;
    ++pos;
    XMP_Int32 zoneHour = ParseDateNumber(text, &pos, "Invalid time zone hour in date string");
    if (text[pos] != ':') XMP_Throw("Invalid date string, after time zone hour", kXMPErr_BadParam);
    if (zoneHour >= 24) XMP_Throw("Time zone hour is out of range", kXMPErr_BadParam);
    value->zoneHour = zoneHour;
    ++pos;
    XMP_Int32 zoneMinute = ParseDateNumber(text, &pos, "Invalid time zone minute in date string");
    if (zoneMinute >= 60) XMP_Throw("Time zone minute is out of range", kXMPErr_BadParam);
    value->zoneMinute = zoneMinute;
    if (!AtEnd(text, pos)) XMP_Throw("Invalid date string, extra chars at end", kXMPErr_BadParam);
}

}  // namespace

XMP_Int32 ParseDateNumber(XMP_StringPtr text, size_t* pos, XMP_StringPtr errMsg) {
    size_t p = *pos;
    if (text[p] < '0' || text[p] > '9') XMP_Throw(errMsg, kXMPErr_BadParam);
    constexpr XMP_Int64 kLimit = std::numeric_limits<XMP_Int32>::max();
    XMP_Int64 value = 0;
    bool tooLarge = false;
    // Any number of digits is allowed; the sum stops growing once past the
    // limit so that long digit runs cannot overflow.
    for (; text[p] >= '0' && text[p] <= '9'; ++p) {
        if (!tooLarge) {
            value = value * 10 + (text[p] - '0');
            if (value > kLimit) tooLarge = true;
        }
    }
    if (tooLarge) XMP_Throw(errMsg, kXMPErr_BadValue);
    *pos = p;
    return static_cast<XMP_Int32>(value);
}

void ConvertToDate(XMP_StringPtr text, XMP_DateTimeRecord* value) {
    if (text == nullptr || *text == 0) XMP_Throw("Empty convert-from string", kXMPErr_BadValue);
    std::memset(value, 0, sizeof(*value));

    const size_t length = std::strlen(text);
    if (text[0] == 'T') {
        ParseTime(text, 1, value);
        return;
    }
    if ((length >= 2 && text[1] == ':') || (length >= 3 && text[2] == ':')) {
        ParseTime(text, 0, value);
        return;
    }

    value->hasDate = true;
    size_t pos = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        ++pos;
    }
    XMP_Int32 year = ParseDateNumber(text, &pos, "Invalid year in date string");
    value->year = negative ? -year : year;
    if (!AtEnd(text, pos) && text[pos] != '-') XMP_Throw("Invalid date string, after year", kXMPErr_BadParam);
    if (AtEnd(text, pos)) return;
    ++pos;

    XMP_Int32 month = ParseDateNumber(text, &pos, "Invalid month in date string");
    if (!AtEnd(text, pos) && text[pos] != '-') XMP_Throw("Invalid date string, after month", kXMPErr_BadParam);
    if (month < 2 && value->year != 0) month = 1;
    if (month > 12) month = 12;
    value->month = month;
    if (AtEnd(text, pos)) return;
    ++pos;

    XMP_Int32 day = ParseDateNumber(text, &pos, "Invalid day in date string");
    if (!AtEnd(text, pos) && text[pos] != 'T') XMP_Throw("Invalid date string, after day", kXMPErr_BadParam);
    value->day = day > 31 ? 31 : day;
    if (AtEnd(text, pos)) return;

    if (value->year != 0 || value->month != 0 || value->day != 0) {
        if (value->month < 1) value->month = 1;
        if (value->day < 1) value->day = 1;
    }
    ParseTime(text, pos + 1, value);
}

void ConvertFromDate(const XMP_DateTimeRecord& input, std::string* text) {
    XMP_DateTimeRecord v = input;
    CompleteFlags(&v);
    text->clear();

    if (v.month != 0) v.month = v.month < 1 ? 1 : (v.month > 12 ? 12 : v.month);
    else if (v.day != 0 || v.hasTime) v.month = 1;
    if (v.day != 0) v.day = v.day < 1 ? 1 : (v.day > 31 ? 31 : v.day);
    else if (v.hasTime) v.day = 1;

    if (v.hasTime) {
        NormalizeDateTime(&v);
        if (v.second == 0 && v.nanosecond == 0) {
            AppendFormatted(text, "%.4d-%02d-%02dT%02d:%02d", v.year, v.month, v.day, v.hour, v.minute);
        } else if (v.nanosecond == 0) {
            AppendFormatted(text, "%.4d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute,
                            v.second);
        } else {
            AppendFormatted(text, "%.4d-%02d-%02dT%02d:%02d:%02d.%09d", v.year, v.month, v.day, v.hour, v.minute,
                            v.second, v.nanosecond);
            while (!text->empty() && text->back() == '0') text->pop_back();
        }
    } else if (v.day != 0) {
        AppendFormatted(text, "%.4d-%02d-%02d", v.year, v.month, v.day);
    } else if (v.month != 0) {
        AppendFormatted(text, "%.4d-%02d", v.year, v.month);
    } else {
        AppendFormatted(text, "%.4d", v.year);
    }

    if (!v.hasZone) return;
    const bool inRange = v.zoneHour >= 0 && v.zoneHour <= 23 && v.zoneMinute >= 0 && v.zoneMinute <= 59;
    if (inRange && v.zoneSign == 0 && v.zoneHour == 0 && v.zoneMinute == 0) {
        *text += 'Z';
    } else if (inRange && (v.zoneSign == 1 || v.zoneSign == -1)) {
        AppendFormatted(text, v.zoneSign > 0 ? "+%02d:%02d" : "-%02d:%02d", v.zoneHour, v.zoneMinute);
    } else {
        XMP_Throw("Invalid time zone values", kXMPErr_BadParam);
    }
}

void NormalizeDateTime(XMP_DateTimeRecord* value) {
    WideDateTime w = Widen(*value);
    NormalizeWide(&w);
    Narrow(w, value);
}

void ConvertToUTCTime(XMP_DateTimeRecord* value) {
    if (value->year != 0 || value->month != 0 || value->day != 0) value->hasDate = true;
    if (value->hour != 0 || value->minute != 0 || value->second != 0 || value->nanosecond != 0) value->hasTime = true;

    WideDateTime w = Widen(*value);
    if (value->zoneSign == kXMP_TimeEastOfUTC || value->zoneSign == kXMP_TimeWestOfUTC) {
        value->hasTime = true;
        value->hasZone = true;
        const XMP_Int64 direction = value->zoneSign;
        w.hour -= direction * value->zoneHour;
        w.minute -= direction * value->zoneMinute;
    } else if (value->zoneHour != 0 || value->zoneMinute != 0) {
        value->hasTime = true;
        value->hasZone = true;
    } else if (value->hasZone) {
        value->hasTime = true;
    } else {
        return;
    }
    NormalizeWide(&w);
    Narrow(w, value);
    value->zoneSign = 0;
    value->zoneHour = 0;
    value->zoneMinute = 0;
}

void SetTimeZone(XMP_DateTimeRecord* value) {
    CompleteFlags(value);
    if (value->hasZone) XMP_Throw("SetTimeZone can only be used on zone-less times", kXMPErr_BadParam);

    std::tm local{};
    local.tm_isdst = -1;
    if (value->year != 0 || value->month != 0) {
        XMP_Int64 year = value->year;
        // Early years move into 1970..1973, keeping their place in the leap
        // cycle, so that the system conversion accepts them.
        if (year < 1971) year += 4 * ((1973 - year) / 4);
        if (year - 1900 > std::numeric_limits<int>::max()) {
            XMP_Throw("Failure from ANSI C mktime function", kXMPErr_ExternalFailure);
        }
        local.tm_year = static_cast<int>(year - 1900);
        local.tm_mon = static_cast<int>(std::max<XMP_Int64>(XMP_Int64{value->month} - 1, std::numeric_limits<int>::min()));
        local.tm_mday = value->day;
    } else if (value->day != 0) {
        local.tm_year = 72;
        local.tm_mon = -1;
        local.tm_mday = value->day;
    } else {
        std::time_t now = std::time(nullptr);
        std::tm today{};
        if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &today) == nullptr) {
            XMP_Throw("Failure from ANSI C time function", kXMPErr_ExternalFailure);
        }
        local.tm_year = today.tm_year;
        local.tm_mon = today.tm_mon;
        local.tm_mday = today.tm_mday;
    }
    local.tm_hour = value->hour;
    local.tm_min = value->minute;
    local.tm_sec = value->second;

    std::time_t instant = std::mktime(&local);
    if (instant == static_cast<std::time_t>(-1)) {
        XMP_Throw("Failure from ANSI C mktime function", kXMPErr_ExternalFailure);
    }

    std::tm localBreak{};
    std::tm utcBreak{};
    if (localtime_r(&instant, &localBreak) == nullptr || gmtime_r(&instant, &utcBreak) == nullptr) {
        XMP_Throw("Failure from ANSI C mktime function", kXMPErr_ExternalFailure);
    }
    const long reportedOffset = localBreak.tm_gmtoff;
    localBreak.tm_isdst = 0;
    utcBreak.tm_isdst = 0;
    std::time_t localAgain = std::mktime(&localBreak);
    std::time_t utcAgain = std::mktime(&utcBreak);
    XMP_Int64 difference = 0;
    if (localAgain == static_cast<std::time_t>(-1) || utcAgain == static_cast<std::time_t>(-1)) {
        difference = reportedOffset;
    } else {
        difference = static_cast<XMP_Int64>(localAgain) - static_cast<XMP_Int64>(utcAgain);
    }

    if (difference > 0) {
        value->zoneSign = kXMP_TimeEastOfUTC;
    } else if (difference == 0) {
        value->zoneSign = kXMP_TimeIsUTC;
    } else {
        value->zoneSign = kXMP_TimeWestOfUTC;
        difference = -difference;
    }
    value->zoneHour = static_cast<XMP_Int32>(difference / 3600);
    value->zoneMinute = static_cast<XMP_Int32>(difference / 60 - value->zoneHour * 60);
    value->hasTime = true;
    value->hasZone = true;
}

void CurrentDateTime(XMP_DateTimeRecord* value) {
    std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) XMP_Throw("Failure from ANSI C time function", kXMPErr_ExternalFailure);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        XMP_Throw("Failure from ANSI C time function", kXMPErr_ExternalFailure);
    }
    std::memset(value, 0, sizeof(*value));
    value->year = local.tm_year + 1900;
    value->month = local.tm_mon + 1;
    value->day = local.tm_mday;
    value->hour = local.tm_hour;
    value->minute = local.tm_min;
    value->second = local.tm_sec;
    value->hasDate = true;
    value->hasTime = true;
    SetTimeZone(value);
}

XMP_Int32 CompareDateTime(const XMP_DateTimeRecord& leftIn, const XMP_DateTimeRecord& rightIn) {
    XMP_DateTimeRecord left = leftIn;
    XMP_DateTimeRecord right = rightIn;
    CompleteFlags(&left);
    CompleteFlags(&right);
    if (left.hasDate != right.hasDate) return 0;
    if (left.hasZone && right.hasZone) {
        ConvertToUTCTime(&left);
        ConvertToUTCTime(&right);
    }
    auto order = [](XMP_Int32 a, XMP_Int32 b) { return a < b ? -1 : (a > b ? 1 : 0); };
    if (left.hasDate) {
        if (int r = order(left.year, right.year)) return r;
        if (int r = order(left.month, right.month)) return r;
        if (int r = order(left.day, right.day)) return r;
    }
    if (!left.hasTime || !right.hasTime) return 0;
    if (int r = order(left.hour, right.hour)) return r;
    if (int r = order(left.minute, right.minute)) return r;
    if (int r = order(left.second, right.second)) return r;
    return order(left.nanosecond, right.nanosecond);
}
