#include "dng/dng_date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_tag_writer.h"

namespace
{

dng_string S(const char* text)
{
    dng_string s;
    s.Set(text);
    return s;
}

// Every test here runs under two fixed-offset zones; the text forms must not
// move with the process time zone, while the current-time helpers must
// follow it.
struct ZoneCase
{
    const char* tz;
    int32 minutes;
};

class DateTimeInZone : public testing::TestWithParam<ZoneCase>
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        fHadTZ = old != nullptr;
        if (fHadTZ)
            fOldTZ = old;
        setenv("TZ", GetParam().tz, 1);
        tzset();
    }
    void TearDown() override
    {
        if (fHadTZ)
            setenv("TZ", fOldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool fHadTZ = false;
    std::string fOldTZ;
};

INSTANTIATE_TEST_SUITE_P(Zones, DateTimeInZone,
                         testing::Values(ZoneCase{"<+0530>-5:30", 330}, ZoneCase{"<-08>8", -480}),
                         [](const auto& info) { return info.param.minutes > 0 ? "east" : "west"; });

TEST_P(DateTimeInZone, ExifParseChecksFieldRangesNotMonthLengths)
{
    struct Case
    {
        const char* text;
        bool valid;
        dng_date_time fields;
    };
    const Case cases[] = {
        {"2023:05:17 10:20:30", true, {2023, 5, 17, 10, 20, 30}},
        {"2024:02:29 23:59:59", true, {2024, 2, 29, 23, 59, 59}},
        {"2000:02:29 00:00:00", true, {2000, 2, 29, 0, 0, 0}},
        // Days that do not exist in their month still count as valid, so
        // such dates written by cameras are kept rather than dropped.
        {"2023:02:29 10:00:00", true, {2023, 2, 29, 10, 0, 0}},
        {"1900:02:29 10:00:00", true, {1900, 2, 29, 10, 0, 0}},
        {"2024:04:31 10:00:00", true, {2024, 4, 31, 10, 0, 0}},
        {"2024:02:31 10:00:00", true, {2024, 2, 31, 10, 0, 0}},
        {"2024:02:32 10:00:00", false, {2024, 2, 32, 10, 0, 0}},
        {"2024:02:00 10:00:00", false, {2024, 2, 0, 10, 0, 0}},
        {"2024:13:01 00:00:00", false, {2024, 13, 1, 0, 0, 0}},
        {"2024:05:06 24:00:00", false, {2024, 5, 6, 24, 0, 0}},
        {"2024-05-06", false, {2024, 0, 0, 0, 0, 0}}, // the dash stops the reading
        {"    :  :     :  :  ", false, {0, 0, 0, 0, 0, 0}},
        {"0000:01:01 00:00:00", false, {0, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        dng_date_time dt;
        EXPECT_EQ(dt.Parse(c.text), c.valid);
        EXPECT_EQ(dt, c.fields);
    }

    dng_date_time dt;
    try
    {
        dt.Parse("99999999999:01:01 00:00:00");
        ADD_FAILURE() << "an overflowing year must throw";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_overflow);
    }
}

TEST_P(DateTimeInZone, ISO8601DecodesAndEncodes)
{
    struct Case
    {
        const char* text;
        bool valid;
        bool dateOnly;
        dng_date_time fields;
        const char* subseconds;
        int32 zone;
        const char* encoded;
    };
    const int32 kNone = dng_date_time_info::kUnknownZone;
    const Case cases[] = {
        {"2023-05-17", true, true, {2023, 5, 17, 0, 0, 0}, "", kNone, "2023-05-17"},
        {"2023-05-17T10:20", true, false, {2023, 5, 17, 10, 20, 0}, "", kNone,
         "2023-05-17T10:20:00"},
        {"2023-05-17T10:20:30.125+02:00", true, false, {2023, 5, 17, 10, 20, 30}, "125", 120,
         "2023-05-17T10:20:30.125+02:00"},
        {"2023-05-17T10:20:30Z", true, false, {2023, 5, 17, 10, 20, 30}, "", 0,
         "2023-05-17T10:20:30Z"},
        {"2023-05-17T10:20:30-05:30", true, false, {2023, 5, 17, 10, 20, 30}, "", -330,
         "2023-05-17T10:20:30-05:30"},
        {"2023-05-17T10:20:30+09", true, false, {2023, 5, 17, 10, 20, 30}, "", 540,
         "2023-05-17T10:20:30+09:00"},
        // An out-of-range zone is kept but not written back.
        {"2023-05-17T10:20:30+16:00", true, false, {2023, 5, 17, 10, 20, 30}, "", 960,
         "2023-05-17T10:20:30"},
        // No seconds, so no fraction is taken.
        {"2023-05-17T10:20.5", true, false, {2023, 5, 17, 10, 20, 0}, "", kNone,
         "2023-05-17T10:20:00"},
        {"2023-05-17Tnoon", true, true, {2023, 5, 17, 0, 0, 0}, "", kNone, "2023-05-17"},
        {"2023-13-01", false, true, {}, "", kNone, ""},
        {"2023-02-29", true, true, {2023, 2, 29, 0, 0, 0}, "", kNone, "2023-02-29"},
        {"2023-02-30T10:00:00", true, false, {2023, 2, 30, 10, 0, 0}, "", kNone,
         "2023-02-30T10:00:00"},
        {"2023-02-32", false, true, {}, "", kNone, ""},
        {"2023-05-17T25:00:00", false, true, {}, "", kNone, ""},
        {"2023/05/17", false, true, {}, "", kNone, ""},
        {"", false, true, {}, "", kNone, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        dng_date_time_info info;
        info.SetZone(77);
        info.Decode_ISO_8601(c.text);
        EXPECT_EQ(info.IsValid(), c.valid);
        EXPECT_EQ(info.IsDateOnly(), c.dateOnly);
        EXPECT_EQ(info.DateTime(), c.fields);
        EXPECT_STREQ(info.Subseconds().Get(), c.subseconds);
        EXPECT_EQ(info.TimeZone(), c.zone);
        EXPECT_STREQ(info.Encode_ISO_8601().Get(), c.encoded);
    }
}

TEST_P(DateTimeInZone, ISO8601SkipsSubsecondsThatAreNotDigits)
{
    dng_date_time_info info;
    info.SetDateTime(dng_date_time(2024, 1, 2, 3, 4, 5));
    info.SetSubseconds(S("12a"));
    EXPECT_STREQ(info.Encode_ISO_8601().Get(), "2024-01-02T03:04:05");
}

TEST_P(DateTimeInZone, IPTCDateAndTimeForms)
{
    dng_date_time_info info;
    info.Decode_IPTC_Date("20230517");
    EXPECT_EQ(info.DateTime(), dng_date_time(2023, 5, 17, 0, 0, 0));
    EXPECT_TRUE(info.IsDateOnly());
    EXPECT_STREQ(info.Encode_IPTC_Date().Get(), "20230517");
    EXPECT_STREQ(info.Encode_IPTC_Time().Get(), ""); // date only

    struct TimeCase
    {
        const char* text;
        dng_date_time fields;
        int32 zone;
        const char* encoded;
    };
    const TimeCase times[] = {
        {"1020", {2023, 5, 17, 10, 20, 0}, dng_date_time_info::kUnknownZone, "102000"},
        {"102030", {2023, 5, 17, 10, 20, 30}, dng_date_time_info::kUnknownZone, "102030"},
        {"102030-0500", {2023, 5, 17, 10, 20, 30}, -300, "102030-0500"},
        {"102030+0000", {2023, 5, 17, 10, 20, 30}, 0, "102030+0000"},
        // Rejected forms leave the date-only value as it was.
        {"102030+1600", {2023, 5, 17, 0, 0, 0}, dng_date_time_info::kUnknownZone, ""},
        {"10203", {2023, 5, 17, 0, 0, 0}, dng_date_time_info::kUnknownZone, ""},
        {"102030*0500", {2023, 5, 17, 0, 0, 0}, dng_date_time_info::kUnknownZone, ""},
        {"10x0", {2023, 5, 17, 0, 0, 0}, dng_date_time_info::kUnknownZone, ""},
    };
    for (const TimeCase& c : times)
    {
        SCOPED_TRACE(c.text);
        dng_date_time_info t;
        t.Decode_IPTC_Date("20230517");
        t.Decode_IPTC_Time(c.text);
        EXPECT_EQ(t.DateTime(), c.fields);
        EXPECT_EQ(t.TimeZone(), c.zone);
        EXPECT_STREQ(t.Encode_IPTC_Time().Get(), c.encoded);
    }

    // Dates of other lengths are ignored; the date itself is not checked
    // until it is encoded, and then only field by field.
    dng_date_time_info bad;
    bad.Decode_IPTC_Date("2023051");
    EXPECT_EQ(bad.DateTime(), dng_date_time());
    bad.Decode_IPTC_Date("20230230");
    EXPECT_EQ(bad.DateTime(), dng_date_time(2023, 2, 30, 0, 0, 0));
    EXPECT_STREQ(bad.Encode_IPTC_Date().Get(), "20230230");
    bad.Decode_IPTC_Date("20230232");
    EXPECT_EQ(bad.DateTime(), dng_date_time(2023, 2, 32, 0, 0, 0));
    EXPECT_STREQ(bad.Encode_IPTC_Date().Get(), "");
}

// Dates whose day does not exist in the month pass through every text form
// unchanged: the EXIF tag text, ISO 8601 and the IPTC date and time.
TEST_P(DateTimeInZone, ImpossibleDaysRoundTripThroughEveryForm)
{
    struct Case
    {
        const char* exif;
        const char* iso;
        const char* iptcDate;
        const char* iptcTime;
        dng_date_time fields;
    };
    const Case cases[] = {
        {"2023:02:29 00:00:00", "2023-02-29T00:00:00", "20230229", "000000", {2023, 2, 29, 0, 0, 0}},
        {"2023:02:30 10:00:00", "2023-02-30T10:00:00", "20230230", "100000", {2023, 2, 30, 10, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.exif);

        dng_date_time exif;
        ASSERT_TRUE(exif.Parse(c.exif));
        EXPECT_EQ(exif, c.fields);
        tag_exif_date_time tag(0x9003, exif);
        EXPECT_EQ(std::string(static_cast<const char*>(tag.Data()), 19), c.exif);

        dng_date_time_info iso;
        iso.Decode_ISO_8601(c.iso);
        EXPECT_EQ(iso.DateTime(), c.fields);
        EXPECT_STREQ(iso.Encode_ISO_8601().Get(), c.iso);

        dng_date_time_info iptc;
        iptc.Decode_IPTC_Date(c.iptcDate);
        iptc.Decode_IPTC_Time(c.iptcTime);
        EXPECT_EQ(iptc.DateTime(), c.fields);
        EXPECT_STREQ(iptc.Encode_IPTC_Date().Get(), c.iptcDate);
        EXPECT_STREQ(iptc.Encode_IPTC_Time().Get(), c.iptcTime);
    }
}

TEST_P(DateTimeInZone, ExifOffsetTimeAndZoneText)
{
    struct Case
    {
        const char* text;
        int32 zone;
        const char* written;
    };
    const Case cases[] = {
        {"+05:30", 330, "+05:30"}, {"-08:00", -480, "-08:00"}, {"+00:00", 0, "+00:00"},
        {"+15:00", 900, "+15:00"}, {"+15:01", -901, "   :  "}, {"+20:00", -901, "   :  "},
        {"+05:60", -901, "   :  "}, {"05:30", -901, "   :  "},  {"+05:30 ", -901, "   :  "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        dng_date_time_info info;
        info.SetZone(60);
        info.SetOffsetTime(S(c.text));
        EXPECT_EQ(info.TimeZone(), c.zone);
        EXPECT_STREQ(info.OffsetTime().Get(), c.written);
    }

    const std::pair<int32, const char*> zones[] = {
        {0, "Z"}, {330, "+05:30"}, {-480, "-08:00"}, {900, "+15:00"}, {-900, "-15:00"},
        {901, ""}, {-901, ""}};
    for (const auto& [minutes, text] : zones)
        EXPECT_STREQ(ZoneOffsetText(minutes).Get(), text) << minutes;
}

TEST_P(DateTimeInZone, CurrentTimeFollowsTheProcessZone)
{
    dng_date_time_info info;
    info.SetSubseconds(S("42"));
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const std::time_t before = std::time(nullptr);
        CurrentDateTimeAndZone(info);
        const std::time_t after = std::time(nullptr);
        if (before != after)
            continue; // a second boundary passed; take the reading again

        EXPECT_EQ(info.TimeZone(), GetParam().minutes);
        EXPECT_FALSE(info.IsDateOnly());
        EXPECT_STREQ(info.Subseconds().Get(), "42");

        // The local fields are UTC shifted by the zone.
        const std::time_t shifted = before + (std::time_t)GetParam().minutes * 60;
        std::tm expected{};
        gmtime_r(&shifted, &expected);
        EXPECT_EQ(info.DateTime(),
                  dng_date_time(expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday,
                                expected.tm_hour, expected.tm_min, expected.tm_sec));
        return;
    }
    FAIL() << "clock kept crossing second boundaries";
}

TEST_P(DateTimeInZone, UnixTimeIsUTC)
{
    struct Case
    {
        uint32 seconds;
        dng_date_time fields;
    };
    const Case cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}},
        {4294967295u, {2106, 2, 7, 6, 28, 15}},
    };
    for (const Case& c : cases)
    {
        dng_date_time dt;
        DecodeUnixTime(c.seconds, dt);
        EXPECT_EQ(dt, c.fields) << c.seconds;
    }
}

TEST(DateTimeZoneOffset, DayChangesBetweenLocalAndUTC)
{
    auto tm = [](int year, int yday, int hour, int minute) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_yday = yday;
        t.tm_hour = hour;
        t.tm_min = minute;
        return t;
    };
    struct Case
    {
        std::tm local;
        std::tm utc;
        int32 expected;
    };
    const Case cases[] = {
        {tm(2023, 364, 23, 30), tm(2024, 0, 4, 30), -300}, // New Year's Eve, UTC already in 2024
        {tm(2024, 0, 1, 0), tm(2023, 364, 14, 0), 660},    // local already in the new year
        {tm(2024, 100, 0, 30), tm(2024, 99, 19, 0), 330},  // later day of the same year
        {tm(2024, 99, 20, 0), tm(2024, 100, 4, 0), -480},  // earlier day of the same year
        {tm(2024, 100, 12, 45), tm(2024, 100, 12, 0), 45},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalZoneOffsetMinutes(c.local, c.utc), c.expected);
}

TEST(DateTimeLocation, InvalidLocationRefusesItsFields)
{
    const dng_date_time_location none;
    EXPECT_FALSE(none.IsValid());
    for (int which = 0; which < 2; ++which)
    {
        try
        {
            if (which == 0)
                (void)none.Offset();
            else
                (void)none.Format();
            ADD_FAILURE() << "expected a throw";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        }
    }
    const dng_date_time_location at(1234, dng_date_time_location::kFormatExifText);
    EXPECT_TRUE(at.IsValid());
    EXPECT_EQ(at.Offset(), 1234u);
    EXPECT_EQ(at.Format(), 1u);
}

} // namespace
