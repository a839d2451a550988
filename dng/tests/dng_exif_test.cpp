#include "dng/dng_exif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dng/dng_matrix.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngError;

namespace
{

using Bytes = std::vector<uint8>;

// Little-endian value encoders for building tag values.
Bytes U16(uint16 v) { return {uint8(v), uint8(v >> 8)}; }
Bytes U32(uint32 v) { return {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)}; }
Bytes Rat(uint32 n, uint32 d)
{
    Bytes b = U32(n);
    Bytes t = U32(d);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}
Bytes SRat(int32 n, int32 d) { return Rat(uint32(n), uint32(d)); }
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Keeps embedded NULs of a literal (without its terminator).
template <std::size_t N>
Bytes Text(const char (&s)[N])
{
    return Bytes(s, s + N - 1);
}
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

constexpr uint32 kIFD0 = 0;
constexpr uint64 kValueOrigin = 1000; // where the value lies in the "file"

struct Entry
{
    uint32 parent;
    uint32 code;
    uint32 type;
    uint32 count;
    Bytes value;
    bool isMainIFD = false;
};

bool Offer(dng_exif& exif, const Entry& e)
{
    dng_stream stream(e.value.data(), uint32(e.value.size()), kValueOrigin);
    TempLittleEndian littleEndian(stream);
    return exif.ParseTag(stream, nullptr, e.parent, e.isMainIFD, e.code, e.type, e.count, 0);
}

std::string Str(const dng_string& s) { return s.Get(); }

// ---------------------------------------------------------------------------
// Value setters

TEST(ExifExposureTime, EncodesAndSnapsNominalTimes)
{
    struct Case
    {
        real64 seconds;
        bool snap;
        uint32 n, d;
    };
    const Case cases[] = {
        {1.0 / 256.0, true, 1, 250}, // matches only after the 1.024 scale
        {1.0 / 64.0, true, 1, 60},   // matches only after the 16/15 scale
        {1.0 / 37.0, true, 1, 35},   // no nominal time: rounded on the 0.2 grid
        {7.3, true, 73, 10},         // rounded to tenths, no nominal match
        {0.5, false, 1, 2},
        {0.3, false, 3, 10},
        {0.1, false, 1, 10},
        {2.5, false, 25, 10},
        {4.0, false, 4, 1},
        {150.0, false, 150, 1},
        {0.333, false, 1, 3}, // within 1% of 1/3
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        dng_exif exif;
        exif.SetExposureTime(c.seconds, c.snap);
        EXPECT_EQ(exif.fExposureTime, dng_urational(c.n, c.d));
        EXPECT_TRUE(exif.fShutterSpeedValue.IsValid());
        EXPECT_NEAR(exif.fShutterSpeedValue.As_real64(), -std::log2(real64(c.n) / c.d), 1e-6);
    }

    dng_exif exif;
    exif.SetExposureTime(1.0 / 256.0, true);
    EXPECT_EQ(exif.fShutterSpeedValue, dng_srational(7965784, 1000000));
}

TEST(ExifExposureTime, OutOfRangeLeavesBothAbsent)
{
    for (real64 x : {0.0, -1.0, std::ldexp(1.0, 31), std::ldexp(1.0, -31),
                     std::numeric_limits<real64>::quiet_NaN()})
    {
        for (bool snap : {false, true})
        {
            dng_exif exif;
            exif.SetExposureTime(1.0 / 125.0, false);
            exif.SetExposureTime(x, snap);
            EXPECT_TRUE(exif.fExposureTime.NotValid()) << x;
            EXPECT_TRUE(exif.fShutterSpeedValue.NotValid()) << x;
        }
    }
    EXPECT_EQ(dng_exif::SnapExposureTime(-3.0), 0.0);
}

TEST(ExifFNumber, EncodesWithApertureValue)
{
    struct Case
    {
        real64 fs;
        dng_urational fnumber;
        dng_urational aperture;
    };
    const Case cases[] = {
        {2.8, {28, 10}, {2970854, 1000000}},
        {1.0, {1, 1}, {0, 1}},
        {16.0, {16, 1}, {8, 1}},
        {5.6, {56, 10}, {4970854, 1000000}},
        {0.95, {95, 100}, {}}, // below f/1 the APEX value is negative: absent
        {0.0, {}, {}},
        {-2.0, {}, {}},
        {40000.0, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fs);
        dng_exif exif;
        exif.SetFNumber(c.fs);
        EXPECT_EQ(exif.fFNumber, c.fnumber);
        EXPECT_EQ(exif.fApertureValue, c.aperture);
    }
}

TEST(ExifApexSetters, OnlyFillAbsentValues)
{
    dng_exif exif;
    exif.SetShutterSpeedValue(8.0); // 1/256 s snaps to 1/250
    EXPECT_EQ(exif.fExposureTime, dng_urational(1, 250));
    exif.SetShutterSpeedValue(1.0);
    EXPECT_EQ(exif.fExposureTime, dng_urational(1, 250));

    exif.SetApertureValue(3.0); // 2^1.5 = 2.83
    EXPECT_EQ(exif.fFNumber, dng_urational(28, 10));
    exif.SetApertureValue(8.0);
    EXPECT_EQ(exif.fFNumber, dng_urational(28, 10));

    EXPECT_NEAR(dng_exif::FNumberToApertureValue(dng_exif::ApertureValueToFNumber(5.0)), 5.0,
                1e-12);
}

TEST(ExifLensDistortInfo, NeedsExactlyFourValues)
{
    dng_exif exif;
    dng_vector three(3);
    exif.SetLensDistortInfo(three);
    EXPECT_FALSE(exif.HasLensDistortInfo());

    dng_vector four(4);
    four[0] = 0.5;
    four[1] = -0.25;
    four[2] = 0.0;
    four[3] = 1.0;
    exif.SetLensDistortInfo(four);
    ASSERT_TRUE(exif.HasLensDistortInfo());
    EXPECT_DOUBLE_EQ(exif.fLensDistortInfo[1].As_real64(), -0.25);
    exif.fLensDistortInfo[2].Clear();
    EXPECT_FALSE(exif.HasLensDistortInfo());
}

TEST(ExifVersion, PackedComparisons)
{
    dng_exif exif;
    EXPECT_FALSE(exif.ExifVersionAtLeast0230());
    exif.fExifVersion = 0x30323330;
    EXPECT_TRUE(exif.ExifVersionAtLeast0230());
    EXPECT_FALSE(exif.ExifVersionAtLeast0231());
    exif.SetExifVersion0231();
    EXPECT_TRUE(exif.ExifVersionAtLeast0231());
}

// ---------------------------------------------------------------------------
// Copies

TEST(ExifCopies, CloneResetAndPartialCopies)
{
    dng_exif source;
    source.fMake.Set("Maker");
    source.fCFAPattern[1][1] = 2;
    source.fGPSVersionID = 0x02030000;
    source.fGPSLatitude[2] = dng_urational(5, 1);
    source.fGPSHPositioningError = dng_urational(3, 2);
    source.fDateTimeOriginal.SetDateTime(dng_date_time(2024, 5, 6, 7, 8, 9));
    source.fDateTimeOriginalLocation = dng_date_time_location(77, 1);

    std::unique_ptr<dng_exif> clone(source.Clone());
    source.fMake.Set("Changed");
    EXPECT_EQ(Str(clone->fMake), "Maker");
    EXPECT_EQ(clone->fCFAPattern[1][1], 2);

    dng_exif gps;
    gps.CopyGPSFrom(source);
    EXPECT_EQ(gps.fGPSVersionID, 0x02030000u);
    EXPECT_EQ(gps.fGPSLatitude[2], dng_urational(5, 1));
    EXPECT_EQ(gps.fGPSHPositioningError, dng_urational(3, 2));
    EXPECT_TRUE(gps.fMake.IsEmpty());
    EXPECT_TRUE(gps.fDateTimeOriginal.NotValid());

    dng_exif dates;
    dates.CopyDateTimesFrom(source);
    EXPECT_TRUE(dates.fDateTimeOriginal.IsValid());
    EXPECT_EQ(dates.fDateTimeOriginalLocation.Offset(), 77u);
    EXPECT_EQ(dates.fGPSVersionID, 0u);

    clone->Reset();
    EXPECT_TRUE(clone->fMake.IsEmpty());
    EXPECT_EQ(clone->fCFAPattern[1][1], 255);
    EXPECT_EQ(clone->fExposureProgram, 0xFFFFFFFFu);
    EXPECT_EQ(clone->fFlashMask, 0xFFFFu);
}

// ---------------------------------------------------------------------------
// Post-parse rules

TEST(ExifPostParse, IsoFromSensitivityTagsAndExposureIndex)
{
    struct Case
    {
        const char* name;
        uint32 iso, type, rei, sos, isoSpeed;
        dng_urational exposureIndex;
        uint32 expected;
    };
    const Case cases[] = {
        {"REI for type 2", 0, 2, 6400, 0, 0, {}, 6400},
        {"REI wrong type, no EI", 0, 1, 6400, 0, 0, {}, 0},
        {"REI wrong type, EI rounds", 0, 1, 6400, 0, 0, {1996, 10}, 200},
        {"SOS for type 5", 65535, 5, 0, 800, 1600, {}, 800},
        {"ISO speed for type 6 without REI", 0, 6, 0, 0, 1250, {}, 1250},
        {"65535 left alone by EI", 65535, 0, 0, 0, 0, {100, 1}, 65535},
        {"real ISO kept", 400, 7, 6400, 6400, 6400, {100, 1}, 400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_exif exif;
        exif.fISOSpeedRatings[0] = c.iso;
        exif.fSensitivityType = c.type;
        exif.fRecommendedExposureIndex = c.rei;
        exif.fStandardOutputSensitivity = c.sos;
        exif.fISOSpeed = c.isoSpeed;
        exif.fExposureIndex = c.exposureIndex;
        exif.PostParse();
        EXPECT_EQ(exif.fISOSpeedRatings[0], c.expected);
    }
}

TEST(ExifPostParse, GpsWithoutPositionIsDropped)
{
    dng_exif empty;
    empty.fGPSVersionID = 0x02020000;
    empty.fGPSAltitudeRef = 0;
    empty.PostParse();
    EXPECT_EQ(empty.fGPSAltitudeRef, 0xFFFFFFFFu);
    EXPECT_EQ(empty.fGPSVersionID, 0u);

    dng_exif dated;
    dated.fGPSVersionID = 0x02020000;
    dated.fGPSDateStamp.Set("2024:01:01");
    dated.PostParse();
    EXPECT_EQ(dated.fGPSVersionID, 0x02020000u);

    dng_exif high;
    high.fGPSVersionID = 0x02020000;
    high.fGPSAltitudeRef = 1;
    high.fGPSAltitude = dng_urational(10, 1);
    high.PostParse();
    EXPECT_EQ(high.fGPSAltitudeRef, 1u);
    EXPECT_EQ(high.fGPSVersionID, 0x02020000u);
}

TEST(ExifPostParse, InvalidDateTimeTakesOriginal)
{
    dng_exif exif;
    exif.fDateTime.SetDateTime(dng_date_time()); // a blank date in the file
    exif.fDateTimeLocation = dng_date_time_location(10, 1);
    exif.fDateTimeOriginal.SetDateTime(dng_date_time(2023, 2, 3, 4, 5, 6));
    exif.fDateTimeOriginal.SetZone(-300);
    exif.fDateTimeOriginalLocation = dng_date_time_location(50, 1);
    exif.PostParse();
    EXPECT_EQ(exif.fDateTime.DateTime(), dng_date_time(2023, 2, 3, 4, 5, 6));
    EXPECT_EQ(exif.fDateTime.TimeZone(), -300);
    EXPECT_EQ(exif.fDateTimeLocation.Offset(), 10u);

    dng_exif valid;
    valid.fDateTime.SetDateTime(dng_date_time(2020, 1, 1, 0, 0, 0));
    valid.fDateTimeOriginal.SetDateTime(dng_date_time(2023, 2, 3, 4, 5, 6));
    valid.PostParse();
    EXPECT_EQ(valid.fDateTime.DateTime().fYear, 2020u);
}

// ---------------------------------------------------------------------------
// Tag parsing

// Values stored with a field type other than the standard one are converted
// by the stream's readers and land in the right field.
TEST(ExifParseTag, ConvertsUnexpectedFieldTypes)
{
    struct Case
    {
        const char* name;
        Entry entry;
        std::function<void(const dng_exif&)> check;
    };
    const Case cases[] = {
        {"ExposureProgram as LONG", {tcExifIFD, tcExposureProgram, ttLong, 1, U32(3)},
         [](const dng_exif& x) { EXPECT_EQ(x.fExposureProgram, 3u); }},
        {"MeteringMode as RATIONAL", {tcExifIFD, tcMeteringMode, ttRational, 1, Rat(10, 2)},
         [](const dng_exif& x) { EXPECT_EQ(x.fMeteringMode, 5u); }},
        {"MaxApertureValue as SHORT", {tcExifIFD, tcMaxApertureValue, ttShort, 1, U16(4)},
         [](const dng_exif& x) { EXPECT_EQ(x.fMaxApertureValue, dng_urational(4, 1)); }},
        {"BrightnessValue as SSHORT",
         {tcExifIFD, tcBrightnessValue, ttSShort, 1, U16(uint16(-2))},
         [](const dng_exif& x) { EXPECT_DOUBLE_EQ(x.fBrightnessValue.As_real64(), -2.0); }},
        {"ISOSpeedRatings as 5 LONGs keeps 3",
         {tcExifIFD, tcISOSpeedRatings, ttLong, 5,
          Cat({U32(100), U32(200), U32(300), U32(400), U32(500)})},
         [](const dng_exif& x) {
             EXPECT_EQ(x.fISOSpeedRatings[0], 100u);
             EXPECT_EQ(x.fISOSpeedRatings[2], 300u);
         }},
        {"SensitivityType as LONG reads 16 bits", {tcExifIFD, tcSensitivityType, ttLong, 1, U32(2)},
         [](const dng_exif& x) { EXPECT_EQ(x.fSensitivityType, 2u); }},
        {"Temperature as SSHORT raises version",
         {tcExifIFD, tcTemperature, ttSShort, 1, U16(uint16(-5))},
         [](const dng_exif& x) {
             EXPECT_DOUBLE_EQ(x.fTemperature.As_real64(), -5.0);
             EXPECT_EQ(x.fExifVersion, 0x30323331u);
         }},
        {"ExposureTime as SHORT seconds", {tcExifIFD, tcExposureTime, ttShort, 1, U16(2)},
         [](const dng_exif& x) { EXPECT_EQ(x.fExposureTime, dng_urational(2, 1)); }},
        {"FileSource as UNDEFINED byte", {tcExifIFD, tcFileSource, ttUndefined, 1, {3, 0, 0, 0}},
         [](const dng_exif& x) { EXPECT_EQ(x.fFileSource, 3u); }},
        {"ExifVersion packed", {tcExifIFD, tcExifVersion, ttUndefined, 4, Text("0230")},
         [](const dng_exif& x) { EXPECT_EQ(x.fExifVersion, 0x30323330u); }},
        {"FocalPlaneXResolution as LONG in the main sub-IFD",
         {tcFirstSubIFD, tcFocalPlaneXResolution, ttLong, 1, U32(3000), true},
         [](const dng_exif& x) { EXPECT_EQ(x.fFocalPlaneXResolution, dng_urational(3000, 1)); }},
        {"SensingMethod (EXIF code) as BYTE", {tcExifIFD, tcSensingMethodExif, ttByte, 1, {2}},
         [](const dng_exif& x) { EXPECT_EQ(x.fSensingMethod, 2u); }},
        {"GPSLatitude as SRATIONALs",
         {tcGPSInfo, tcGPSLatitude, ttSRational, 3,
          Cat({SRat(48, 1), SRat(-3, -2), SRat(-1, 2)})},
         [](const dng_exif& x) {
             EXPECT_EQ(x.fGPSLatitude[0], dng_urational(48, 1));
             EXPECT_EQ(x.fGPSLatitude[1], dng_urational(3, 2));
             EXPECT_EQ(x.fGPSLatitude[2], dng_urational(0, 1));
         }},
        {"GPSAltitudeRef as BYTE", {tcGPSInfo, tcGPSAltitudeRef, ttByte, 1, {1}},
         [](const dng_exif& x) { EXPECT_EQ(x.fGPSAltitudeRef, 1u); }},
        {"GPSDifferential as LONG", {tcGPSInfo, tcGPSDifferential, ttLong, 1, U32(1)},
         [](const dng_exif& x) { EXPECT_EQ(x.fGPSDifferential, 1u); }},
        {"GPSVersionID packed", {tcGPSInfo, tcGPSVersionID, ttByte, 4, {2, 3, 0, 0}},
         [](const dng_exif& x) { EXPECT_EQ(x.fGPSVersionID, 0x02030000u); }},
        {"RelatedImageWidth as SHORT",
         {tcInteroperabilityIFD, tcRelatedImageWidth, ttShort, 1, U16(640)},
         [](const dng_exif& x) { EXPECT_EQ(x.fRelatedImageWidth, 640u); }},
        {"InteroperabilityIndex text",
         {tcInteroperabilityIFD, tcInteroperabilityIndex, ttAscii, 4, Text("R98\0")},
         [](const dng_exif& x) { EXPECT_EQ(Str(x.fInteroperabilityIndex), "R98"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_exif exif;
        ASSERT_TRUE(Offer(exif, c.entry));
        c.check(exif);
    }
}

// Required type and count expectations refuse the entry (so the next
// handler sees it) and leave every field as it was; codes the record does
// not know are not claimed either.
TEST(ExifParseTag, RefusesEntriesItMustNotRead)
{
    const std::string hex32 = "0123456789abcdef0123456789ABCDEF";
    struct Case
    {
        const char* name;
        Entry entry;
    };
    const Case cases[] = {
        {"LensInfo count 3",
         {kIFD0, tcLensInfo, ttRational, 3, Cat({Rat(24, 1), Rat(70, 1), Rat(28, 10)})}},
        {"SubjectArea count 1", {tcExifIFD, tcSubjectArea, ttShort, 1, U16(5)}},
        {"SubjectArea count 5", {tcExifIFD, tcSubjectArea, ttShort, 5, Bytes(10, 1)}},
        {"CFAPattern count 4", {tcExifIFD, tcCFAPatternExif, ttUndefined, 4, Bytes(4, 1)}},
        {"CFAPattern 2x2 with count 9",
         {tcExifIFD, tcCFAPatternExif, ttUndefined, 9, Cat({U16(2), U16(2), Bytes(5, 1)})}},
        {"CFAPattern 9 columns",
         {tcExifIFD, tcCFAPatternExif, ttUndefined, 13, Cat({U16(9), U16(1), Bytes(9, 1)})}},
        {"ImageUniqueID 31 digits",
         {tcExifIFD, tcImageUniqueID, ttAscii, 33, Cat({Text(hex32.substr(0, 31)), Bytes(2, 0)})}},
        {"ImageUniqueID letter beyond F",
         {tcExifIFD, tcImageUniqueID, ttAscii, 33,
          Cat({Text("g123456789abcdef0123456789ABCDEF"), Bytes(1, 0)})}},
        {"ImageUniqueID as UNDEFINED",
         {tcExifIFD, tcImageUniqueID, ttUndefined, 33, Cat({Text(hex32), Bytes(1, 0)})}},
        {"ImageUniqueID count 32", {tcExifIFD, tcImageUniqueID, ttAscii, 32, Text(hex32)}},
        {"DateTimeOriginal not a date",
         {tcExifIFD, tcDateTimeOriginal, ttAscii, 20, Cat({Text("yesterday at noon!!"), {0}})}},
        {"DateTimeOriginal as BYTE",
         {tcExifIFD, tcDateTimeOriginal, ttByte, 20, Cat({Text("2024:01:02 03:04:05"), {0}})}},
        {"GPSLatitudeRef as BYTE", {tcGPSInfo, tcGPSLatitudeRef, ttByte, 2, Text("N\0")}},
        {"GPSLatitude with 2 values",
         {tcGPSInfo, tcGPSLatitude, ttRational, 2, Cat({Rat(1, 1), Rat(2, 1)})}},
        {"GPSLatitude as LONGs", {tcGPSInfo, tcGPSLatitude, ttLong, 3, Bytes(12, 1)}},
        {"GPSAltitude as SRATIONAL", {tcGPSInfo, tcGPSAltitude, ttSRational, 1, SRat(5, 1)}},
        {"GPSProcessingMethod as ASCII",
         {tcGPSInfo, tcGPSProcessingMethod, ttAscii, 12, Text("ASCII\0\0\0GPS\0")}},
        {"GPS code 32", {tcGPSInfo, 32, ttShort, 1, U16(1)}},
        {"DateTime outside IFD 0",
         {tcExifIFD, tcDateTime, ttAscii, 20, Cat({Text("2024:01:02 03:04:05"), {0}})}},
        {"MakerNote", {tcExifIFD, tcMakerNote, ttUndefined, 4, Bytes(4, 1)}},
        {"Interoperability pointer", {tcExifIFD, tcInteroperabilityIFD, ttLong, 1, U32(8)}},
        {"EXIF tag in a chained IFD", {tcFirstChainedIFD, tcExposureProgram, ttShort, 1, U16(2)}},
        {"EXIF tag in a main sub-IFD",
         {tcFirstSubIFD, tcExposureProgram, ttShort, 1, U16(2), true}},
        {"Make outside IFD 0", {tcExifIFD, tcMake, ttAscii, 2, Text("X\0")}},
        {"GPS tag in the EXIF IFD", {tcExifIFD, tcGPSAltitude, ttRational, 1, Rat(1, 1)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_exif exif;
        EXPECT_FALSE(Offer(exif, c.entry));
        const dng_exif fresh;
        EXPECT_EQ(exif.fLensInfo[0], fresh.fLensInfo[0]);
        EXPECT_EQ(exif.fSubjectAreaCount, 0u);
        EXPECT_EQ(exif.fCFARepeatRows, 0u);
        EXPECT_EQ(exif.fCFARepeatCols, 0u);
        EXPECT_EQ(exif.fCFAPattern[0][0], 255);
        EXPECT_TRUE(exif.fImageUniqueID.IsNull());
        EXPECT_TRUE(exif.fDateTimeOriginal.IsDateOnly());
        EXPECT_FALSE(exif.fDateTimeOriginalLocation.IsValid());
        EXPECT_FALSE(exif.fDateTimeLocation.IsValid());
        EXPECT_TRUE(exif.fGPSLatitudeRef.IsEmpty());
        EXPECT_TRUE(exif.fGPSLatitude[0].NotValid());
        EXPECT_TRUE(exif.fGPSAltitude.NotValid());
        EXPECT_TRUE(exif.fGPSProcessingMethod.IsEmpty());
        EXPECT_EQ(exif.fExposureProgram, 0xFFFFFFFFu);
        EXPECT_TRUE(exif.fMake.IsEmpty());
    }
}

TEST(ExifParseTag, DatesRecordWhereTheyWere)
{
    dng_exif exif;
    const Bytes date = Cat({Text("2024:01:02 03:04:05"), {0}});
    ASSERT_TRUE(Offer(exif, {kIFD0, tcDateTime, ttAscii, 20, date}));
    EXPECT_EQ(exif.fDateTime.DateTime(), dng_date_time(2024, 1, 2, 3, 4, 5));
    EXPECT_FALSE(exif.fDateTime.IsDateOnly());
    EXPECT_EQ(exif.fDateTimeLocation.Offset(), kValueOrigin);
    EXPECT_EQ(exif.fDateTimeLocation.Format(), dng_date_time_location::kFormatExifText);

    // Claimed straight from IFD 0 too.
    ASSERT_TRUE(Offer(exif, {kIFD0, tcDateTimeOriginal, ttAscii, 20, date}));
    EXPECT_TRUE(exif.fDateTimeOriginal.IsValid());
    EXPECT_EQ(exif.fDateTimeOriginalLocation.Offset(), kValueOrigin);

    // A blank date is claimed but yields an all-zero, not date-only value.
    dng_exif blank;
    ASSERT_TRUE(Offer(blank, {tcExifIFD, tcDateTimeDigitized, ttAscii, 20,
                              Cat({Text("    :  :     :  :  "), {0}})}));
    EXPECT_FALSE(blank.fDateTimeDigitized.IsDateOnly());
    EXPECT_EQ(blank.fDateTimeDigitized.DateTime(), dng_date_time());
    EXPECT_TRUE(blank.fDateTimeDigitizedLocation.IsValid());

    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcSubsecTimeOriginal, ttAscii, 4, Text("25 \0")}));
    EXPECT_EQ(Str(exif.fDateTimeOriginal.Subseconds()), "25");
}

TEST(ExifParseTag, TimeZonesAndOffsetTimes)
{
    dng_exif one;
    ASSERT_TRUE(Offer(one, {tcExifIFD, tcTimeZoneOffset, ttSShort, 1, U16(uint16(-5))}));
    EXPECT_EQ(one.fDateTimeOriginal.TimeZone(), -300);
    EXPECT_EQ(one.fDateTime.TimeZone(), dng_date_time_info::kUnknownZone);

    dng_exif two;
    ASSERT_TRUE(Offer(two, {tcExifIFD, tcTimeZoneOffset, ttSShort, 2, Cat({U16(2), U16(3)})}));
    EXPECT_EQ(two.fDateTimeOriginal.TimeZone(), 120);
    EXPECT_EQ(two.fDateTime.TimeZone(), 180);

    dng_exif overflow;
    ExpectDngError([&] { Offer(overflow, {tcExifIFD, tcTimeZoneOffset, ttSLong, 1, U32(0x7FFFFFFF)}); },
                   dng_error_overflow, "Arithmetic overflow in SafeInt32Mult");
    EXPECT_EQ(overflow.fDateTimeOriginal.TimeZone(), dng_date_time_info::kUnknownZone);

    dng_exif offset;
    offset.fExifVersion = 0x30323330;
    ASSERT_TRUE(Offer(offset, {tcExifIFD, tcOffsetTime, ttAscii, 7, Text("+09:00\0")}));
    EXPECT_EQ(offset.fDateTime.TimeZone(), 540);
    EXPECT_EQ(offset.fExifVersion, 0x30323331u);

    // A newer version is not lowered.
    offset.fExifVersion = 0x30323332;
    ASSERT_TRUE(Offer(offset, {tcExifIFD, tcOffsetTimeDigitized, ttAscii, 7, Text("-01:30\0")}));
    EXPECT_EQ(offset.fDateTimeDigitized.TimeZone(), -90);
    EXPECT_EQ(offset.fExifVersion, 0x30323332u);
}

TEST(ExifParseTag, ExposureAndApertureTags)
{
    dng_exif exif;
    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcExposureTime, ttRational, 1, Rat(1, 256)}));
    EXPECT_EQ(exif.fExposureTime, dng_urational(1, 250));
    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcShutterSpeedValue, ttSRational, 1, SRat(1, 1)}));
    EXPECT_EQ(exif.fExposureTime, dng_urational(1, 250));
    EXPECT_EQ(exif.fShutterSpeedValue, dng_srational(7965784, 1000000));

    dng_exif apex;
    ASSERT_TRUE(Offer(apex, {tcExifIFD, tcShutterSpeedValue, ttSRational, 1, SRat(6, 1)}));
    EXPECT_EQ(apex.fExposureTime, dng_urational(1, 60)); // 1/64 snaps
    ASSERT_TRUE(Offer(apex, {tcExifIFD, tcApertureValue, ttRational, 1, Rat(3, 1)}));
    EXPECT_EQ(apex.fFNumber, dng_urational(28, 10));

    // Absent APEX values (0/0) invent neither a 1 s exposure nor f/1.
    dng_exif absent;
    ASSERT_TRUE(Offer(absent, {tcExifIFD, tcShutterSpeedValue, ttSRational, 1, SRat(0, 0)}));
    ASSERT_TRUE(Offer(absent, {tcExifIFD, tcApertureValue, ttRational, 1, Rat(0, 0)}));
    EXPECT_TRUE(absent.fExposureTime.NotValid());
    EXPECT_TRUE(absent.fFNumber.NotValid());

    dng_exif zero;
    ASSERT_TRUE(Offer(zero, {tcExifIFD, tcFNumber, ttRational, 1, Rat(0, 10)}));
    EXPECT_TRUE(zero.fFNumber.NotValid());
    EXPECT_TRUE(zero.fApertureValue.NotValid());
    ASSERT_TRUE(Offer(zero, {tcExifIFD, tcFocalLength, ttRational, 1, Rat(0, 10)}));
    EXPECT_TRUE(zero.fFocalLength.NotValid());
    ASSERT_TRUE(Offer(zero, {tcExifIFD, tcSubjectDistance, ttRational, 1, Rat(35, 10)}));
    EXPECT_EQ(zero.fApproximateFocusDistance, dng_urational(35, 10));
}

TEST(ExifParseTag, StructuredValues)
{
    dng_exif exif;
    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcCFAPatternExif, ttUndefined, 8,
                             Cat({U16(2), U16(2), {0, 1, 2, 3}})}));
    EXPECT_EQ(exif.fCFARepeatCols, 2u);
    EXPECT_EQ(exif.fCFARepeatRows, 2u);
    // Column by column: column 0 holds 0, 1; column 1 holds 2, 3.
    EXPECT_EQ(exif.fCFAPattern[0][0], 0);
    EXPECT_EQ(exif.fCFAPattern[1][0], 1);
    EXPECT_EQ(exif.fCFAPattern[0][1], 2);
    EXPECT_EQ(exif.fCFAPattern[1][1], 3);

    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcCFAPatternExif, ttUndefined, 7,
                             Cat({U16(3), U16(1), {5, 6, 7}})}));
    EXPECT_EQ(exif.fCFARepeatRows, 1u);
    EXPECT_EQ(exif.fCFAPattern[0][2], 7);

    for (const std::string hex : {"0123456789abcdef0123456789abcdef",
                                  "0123456789ABCDEF0123456789ABCDEF"})
    {
        dng_exif id;
        ASSERT_TRUE(Offer(id, {tcExifIFD, tcImageUniqueID, ttAscii, 33, Cat({Text(hex), {0}})}));
        const uint8 expected[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                    0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(id.fImageUniqueID.data[i], expected[i]) << hex << " byte " << i;
    }

    ASSERT_TRUE(Offer(exif, {kIFD0, tcLensInfo, ttRational, 4,
                             Cat({Rat(24, 1), Rat(70, 1), Rat(0, 1), Rat(28, 10)})}));
    EXPECT_EQ(exif.fLensInfo[0], dng_urational(24, 1));
    EXPECT_TRUE(exif.fLensInfo[2].NotValid());
    EXPECT_EQ(exif.fLensInfo[3], dng_urational(28, 10));

    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcSubjectArea, ttShort, 3,
                             Cat({U16(10), U16(20), U16(30)})}));
    EXPECT_EQ(exif.fSubjectAreaCount, 3u);
    EXPECT_EQ(exif.fSubjectArea[2], 30u);

    // A count of 0 is claimed and reads nothing.
    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcISOSpeedRatings, ttShort, 0, {}}));
}

TEST(ExifParseTag, Texts)
{
    dng_exif exif;
    ASSERT_TRUE(Offer(exif, {kIFD0, tcCopyright, ttAscii, 12, Text("Shooter\0Ed\0\0")}));
    EXPECT_EQ(Str(exif.fCopyright), "Shooter");
    EXPECT_EQ(Str(exif.fCopyright2), "Ed");

    ASSERT_TRUE(Offer(exif, {kIFD0, tcModel, ttAscii, 8, Text("Mk II  \0")}));
    EXPECT_EQ(Str(exif.fModel), "Mk II");

    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcUserComment, ttUndefined, 13,
                             Text("ASCII\0\0\0hello")}));
    EXPECT_EQ(Str(exif.fUserComment), "hello");

    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcBatteryLevel, ttAscii, 4, Text("80%\0")}));
    EXPECT_EQ(Str(exif.fBatteryLevelText), "80%");
    EXPECT_TRUE(exif.fBatteryLevel.NotValid());
    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcBatteryLevel, ttRational, 1, Rat(3, 4)}));
    EXPECT_EQ(exif.fBatteryLevel, dng_urational(3, 4));

    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcLensModelExif, ttAscii, 1, Text("\0")}));
    EXPECT_FALSE(exif.fLensNameFromExif);
    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcLensModelExif, ttAscii, 5, Text("Zoom\0")}));
    EXPECT_TRUE(exif.fLensNameFromExif);
    EXPECT_EQ(Str(exif.fLensName), "Zoom");

    ASSERT_TRUE(Offer(exif, {tcGPSInfo, tcGPSProcessingMethod, ttUndefined, 11,
                             Text("ASCII\0\0\0GPS")}));
    EXPECT_EQ(Str(exif.fGPSProcessingMethod), "GPS");

    ASSERT_TRUE(Offer(exif, {tcExifIFD, tcCameraSerialNumberExif, ttAscii, 4, Text("123\0")}));
    EXPECT_EQ(Str(exif.fCameraSerialNumber), "123");
}

TEST(ExifParseTag, TruncatedValuesThrowEndOfFile)
{
    const Entry entries[] = {
        {tcExifIFD, tcExposureTime, ttRational, 1, U32(1)},
        {tcGPSInfo, tcGPSLatitude, ttRational, 3, Cat({Rat(1, 1), Rat(2, 1)})},
        {tcExifIFD, tcCFAPatternExif, ttUndefined, 8, Cat({U16(2), U16(2), {0, 1}})},
        {tcExifIFD, tcISOSpeedRatings, ttShort, 3, Cat({U16(100), U16(200)})},
    };
    for (const Entry& e : entries)
    {
        SCOPED_TRACE(e.code);
        dng_exif exif;
        ExpectDngError([&] { Offer(exif, e); }, dng_error_end_of_file, "dng_stream::Get");
        EXPECT_TRUE(exif.fGPSLatitude[0].NotValid());
        EXPECT_EQ(exif.fCFARepeatRows, 0u);
        EXPECT_EQ(exif.fISOSpeedRatings[0], 0u);
    }
}

} // namespace
