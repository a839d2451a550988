// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "xmp/toolkit/source/XMP_DateTime.hpp"

namespace {

XMP_DateTimeRecord Parse(const char* text) {
    XMP_DateTimeRecord value;
    ConvertToDate(text, &value);
    return value;
}

std::string Format(const XMP_DateTimeRecord& value) {
    std::string text;
    ConvertFromDate(value, &text);
    return text;
}

XMP_DateTimeRecord Make(XMP_Int32 y, XMP_Int32 mo, XMP_Int32 d, XMP_Int32 h = 0, XMP_Int32 mi = 0,
                        XMP_Int32 s = 0, XMP_Int32 ns = 0) {
    XMP_DateTimeRecord v{};
    v.year = y;
    v.month = mo;
    v.day = d;
    v.hour = h;
    v.minute = mi;
    v.second = s;
    v.nanosecond = ns;
    return v;
}

XMP_DateTimeRecord WithZone(XMP_DateTimeRecord v, XMP_Int8 sign, XMP_Int32 h, XMP_Int32 m) {
    v.zoneSign = sign;
    v.zoneHour = h;
    v.zoneMinute = m;
    return v;
}

TEST(DateTime, TextToValueToText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"2004", "2004"},
        {"2004-05", "2004-05"},
        {"2004-05-06", "2004-05-06"},
        {"2004-13-40", "2004-12-31"},
        {"0000-00", "0000"},  // month stays 0 when the year is 0
        {"2004-00", "2004-01"},
        {"-0044-03-15", "-0044-03-15"},
        {"10:30", "0000-01-01T10:30"},
        {"T10:30:15", "0000-01-01T10:30:15"},
        {"2004-05-06T10:30", "2004-05-06T10:30"},
        {"2004-05-06T10:30:00.5+01:00", "2004-05-06T10:30:00.5+01:00"},
        {"2004-05-06T10:30:07.1234567891Z", "2004-05-06T10:30:07.123456789Z"},
        {"2004-05-06T25:61:61", "2004-05-06T23:59:59"},
        {"2004-05-06T10:30-08:30", "2004-05-06T10:30-08:30"},
        {"2004-05-06T10:30:00.000000000Z", "2004-05-06T10:30Z"},
        {"00002004-0005-0006", "2004-05-06"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(Parse(c.in)), c.out) << c.in;
    }
}

TEST(DateTime, ParsedFields) {
    XMP_DateTimeRecord v = Parse("2004-05-06T10:30:00.5+01:00");
    EXPECT_TRUE(v.hasDate && v.hasTime && v.hasZone);
    EXPECT_EQ(v.nanosecond, 500000000);
    EXPECT_EQ(v.zoneSign, kXMP_TimeEastOfUTC);
    EXPECT_EQ(v.zoneHour, 1);

    v = Parse("10:30");
    EXPECT_FALSE(v.hasDate);
    EXPECT_TRUE(v.hasTime);
    EXPECT_EQ(v.year, 0);
    EXPECT_EQ(v.month, 0);

    v = Parse("2004");
    EXPECT_EQ(v.month, 0);
    EXPECT_EQ(v.day, 0);
    EXPECT_FALSE(v.hasTime);
}

TEST(DateTime, ParseErrors) {
    struct Case {
        const char* in;
        XMP_Int32 id;
        const char* message;
    } cases[] = {
        {"", kXMPErr_BadValue, "Empty convert-from string"},
        {nullptr, kXMPErr_BadValue, "Empty convert-from string"},
        {"x", kXMPErr_BadParam, "Invalid year in date string"},
        {"2147483648", kXMPErr_BadValue, "Invalid year in date string"},
        {"99999999999999999999999999", kXMPErr_BadValue, "Invalid year in date string"},
        {"2004/05", kXMPErr_BadParam, "Invalid date string, after year"},
        {"2004-05x", kXMPErr_BadParam, "Invalid date string, after month"},
        {"2004-05-06 10:30", kXMPErr_BadParam, "Invalid date string, after day"},
        {"2004-05-06T10", kXMPErr_BadParam, "Invalid date string, after hour"},
        {"2004-05-06T10:3x", kXMPErr_BadParam, "Invalid date string, after minute"},
        {"2004-05-06T10:30:1x", kXMPErr_BadParam, "Invalid date string, after whole seconds"},
        {"2004-05-06T10:30:10.5x", kXMPErr_BadParam, "Invalid date string, after fractional second"},
        {"2004-05-06T10:30:10.", kXMPErr_BadParam, "Invalid fractional seconds in date string"},
        {"2004-05-06T10:30Zx", kXMPErr_BadParam, "Invalid date string, extra chars at end"},
        {"2004-05-06T10:30+24:00", kXMPErr_BadParam, "Time zone hour is out of range"},
        {"2004-05-06T10:30+01:60", kXMPErr_BadParam, "Time zone minute is out of range"},
        {"2004-05-06T10:30+01", kXMPErr_BadParam, "Invalid date string, after time zone hour"},
        {"2004-05-06T10:30+01:00:00", kXMPErr_BadParam, "Invalid date string, extra chars at end"},
        {"2004-05-06T:30", kXMPErr_BadParam, "Invalid hour in date string"},
    };
    for (const Case& c : cases) {
        XMP_DateTimeRecord v;
        try {
            ConvertToDate(c.in, &v);
            ADD_FAILURE() << "no error for " << (c.in ? c.in : "(null)");
        } catch (const XMP_Error& e) {
            EXPECT_EQ(e.GetID(), c.id) << c.in;
            EXPECT_STREQ(e.GetErrMsg(), c.message) << (c.in ? c.in : "(null)");
        }
    }
}

TEST(DateTime, FormattingNormalisesCarries) {
    struct Case {
        XMP_DateTimeRecord value;
        const char* out;
    } cases[] = {
        {Make(2004, 2, 28, 23, 59, 59, 1500000000), "2004-02-29T00:00:00.5"},
        {Make(2003, 2, 28, 23, 59, 59, 1500000000), "2003-03-01T00:00:00.5"},
        {Make(2000, 1, 1, 0, -1), "1999-12-31T23:59"},
        {Make(2004, 0, 0), "2004"},
        {Make(2004, 14, 0), "2004-12"},
        {Make(1900, 3, 0, 1), "1900-03-01T01:00"},
        {Make(2000, 3, 1, -24), "2000-02-29T00:00"},
        {Make(1900, 3, 1, -24), "1900-02-28T00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.value), c.out);
}

TEST(DateTime, InvalidZoneValuesKeepTheTextWithoutZone) {
    struct Case {
        XMP_Int8 sign;
        XMP_Int32 hour;
        XMP_Int32 minute;
    } cases[] = {{0, 2, 0}, {1, 24, 0}, {-1, 0, 60}, {2, 1, 0}, {1, -1, 0}};
    for (const Case& c : cases) {
        XMP_DateTimeRecord v = WithZone(Make(2004, 5, 6, 10, 30), c.sign, c.hour, c.minute);
        std::string text;
        try {
            ConvertFromDate(v, &text);
            ADD_FAILURE() << "no error";
        } catch (const XMP_Error& e) {
            EXPECT_EQ(e.GetID(), kXMPErr_BadParam);
            EXPECT_STREQ(e.GetErrMsg(), "Invalid time zone values");
        }
        EXPECT_EQ(text, "2004-05-06T10:30");
    }
}

TEST(DateTime, ConversionToUTC) {
    struct Case {
        XMP_DateTimeRecord value;
        const char* out;
    } cases[] = {
        {WithZone(Make(2004, 12, 31, 20, 0), -1, 5, 0), "2005-01-01T01:00Z"},
        {WithZone(Make(2004, 3, 1, 0, 15), +1, 1, 30), "2004-02-29T22:45Z"},
        {WithZone(Make(2004, 5, 6, 10, 0), 0, 0, 0), "2004-05-06T10:00"},  // no zone: unchanged
        {WithZone(Make(0, 0, 0, 20, 0), -1, 5, 0), "-0001-12-01T01:00Z"},
    };
    for (const Case& c : cases) {
        XMP_DateTimeRecord v = c.value;
        ConvertToUTCTime(&v);
        EXPECT_EQ(v.zoneHour, 0);
        EXPECT_EQ(v.zoneMinute, 0);
        EXPECT_EQ(Format(v), c.out);
    }
    // The time-only value gains a date from the carried day.
    XMP_DateTimeRecord t = WithZone(Make(0, 0, 0, 20, 0), -1, 5, 0);
    ConvertToUTCTime(&t);
    EXPECT_EQ(t.year, -1);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 1);
    EXPECT_TRUE(t.hasZone);
}

TEST(DateTime, Comparison) {
    struct Case {
        const char* left;
        const char* right;
        XMP_Int32 result;
    } cases[] = {
        {"2004-05-06", "2004-05-07", -1},
        {"2004-06-01", "2004-05-31", 1},
        {"2004-05-06", "2004-05-06T10:00", 0},   // one without time
        {"2004-05-06", "10:00", 0},              // one without date
        {"10:00+01:00", "09:30Z", -1},           // 09:00 UTC vs 09:30 UTC
        {"2004-05-06T10:00+02:00", "2004-05-06T08:00Z", 0},
        {"2004-05-06T10:00:00.25", "2004-05-06T10:00:00.5", -1},
        {"2004-05-06T23:30-01:00", "2004-05-07T00:15Z", 1},
        {"2004-05-06T10:00+02:00", "2004-05-06T09:00", 1},  // one zone: fields compared as they are
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareDateTime(Parse(c.left), Parse(c.right)), c.result) << c.left << " vs " << c.right;
        EXPECT_EQ(CompareDateTime(Parse(c.right), Parse(c.left)), -c.result) << c.right << " vs " << c.left;
    }
}

TEST(DateTime, NormalisationOfExtremeFieldsTerminatesAndStaysInRange) {
    XMP_DateTimeRecord v = Make(2004, 1, 1);
    v.day = 2147483647;
    v.hour = 2147483647;
    v.nanosecond = 2147483647;
    NormalizeDateTime(&v);
    EXPECT_GE(v.month, 1);
    EXPECT_LE(v.month, 12);
    EXPECT_GE(v.day, 1);
    EXPECT_LE(v.day, 31);
    EXPECT_LT(v.hour, 24);
    EXPECT_GT(v.year, 2004 + 5000000);

    // 400 Gregorian years are 146097 days in either direction.
    XMP_DateTimeRecord back = Make(2400, 3, 1 - 146097);
    NormalizeDateTime(&back);
    EXPECT_EQ(Format(back), "2000-03-01");
    XMP_DateTimeRecord ahead = Make(-801, 3, 1 + 146097);
    NormalizeDateTime(&ahead);
    EXPECT_EQ(Format(ahead), "-0401-03-01");
}

class LocalZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        hadTZ_ = old != nullptr;
        if (hadTZ_) oldTZ_ = old;
    }
    void TearDown() override {
        if (hadTZ_) setenv("TZ", oldTZ_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    static void UseZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool hadTZ_ = false;
    std::string oldTZ_;
};

TEST_F(LocalZone, SetTimeZoneUsesTheOffsetInEffectAtTheDate) {
    struct Case {
        const char* tz;
        XMP_DateTimeRecord value;
        const char* out;
    } cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", Make(2004, 1, 15, 12, 0), "2004-01-15T12:00+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Make(2004, 7, 15, 12, 0), "2004-07-15T12:00+02:00"},
        {"EST5EDT,M3.2.0,M11.1.0", Make(2010, 7, 1, 8, 0), "2010-07-01T08:00-04:00"},
        {"IST-5:30", Make(2010, 7, 1, 8, 0), "2010-07-01T08:00+05:30"},
        {"UTC0", Make(2010, 7, 1, 8, 0), "2010-07-01T08:00Z"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", Make(1900, 7, 15, 12, 0), "1900-07-15T12:00+02:00"},
    };
    for (const Case& c : cases) {
        UseZone(c.tz);
        XMP_DateTimeRecord v = c.value;
        SetTimeZone(&v);
        EXPECT_EQ(Format(v), c.out) << c.tz;
    }
}

TEST_F(LocalZone, SetTimeZoneRefusesZonedValues) {
    XMP_DateTimeRecord v = Parse("2004-05-06T10:00Z");
    try {
        SetTimeZone(&v);
        FAIL() << "no error";
    } catch (const XMP_Error& e) {
        EXPECT_EQ(e.GetID(), kXMPErr_BadParam);
        EXPECT_STREQ(e.GetErrMsg(), "SetTimeZone can only be used on zone-less times");
    }
}

TEST_F(LocalZone, CurrentDateTimeCarriesLocalZone) {
    UseZone("IST-5:30");
    XMP_DateTimeRecord now;
    CurrentDateTime(&now);
    EXPECT_TRUE(now.hasDate && now.hasTime && now.hasZone);
    EXPECT_EQ(now.zoneSign, kXMP_TimeEastOfUTC);
    EXPECT_EQ(now.zoneHour, 5);
    EXPECT_EQ(now.zoneMinute, 30);
    EXPECT_EQ(now.nanosecond, 0);

    // Converted to UTC it matches the system's UTC clock to within a minute.
    ConvertToUTCTime(&now);
    std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    XMP_DateTimeRecord sys = Make(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    sys.hasZone = true;
    XMP_DateTimeRecord earlier = sys;
    earlier.minute -= 1;
    NormalizeDateTime(&earlier);
    EXPECT_NE(CompareDateTime(now, earlier), -1);
    XMP_DateTimeRecord later = sys;
    later.minute += 1;
    NormalizeDateTime(&later);
    EXPECT_NE(CompareDateTime(now, later), 1);
}

}  // namespace
