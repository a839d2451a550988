#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image_stats.h"
#include "dng/dng_matrix.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tag_writer.h"
#include "dng/tests/dng_expect_error.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

using dng_test::ExpectDngError;
using Bytes = std::vector<uint8>;

namespace
{

const tiff_tag* FindTag(const dng_tiff_directory& dir, uint16 code)
{
    for (uint32 i = 0; i < dir.EntryCount(); ++i)
        if (dir.Entry(i).Code() == code)
            return &dir.Entry(i);
    return nullptr;
}

// The bytes a tag writes, big-endian.
Bytes ValueOf(const tiff_tag& tag)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    TempBigEndian order(stream);
    tag.Put(stream);
    stream.Flush();
    Bytes out((size_t)stream.Length());
    stream.SetReadPosition(0);
    if (!out.empty())
        stream.Get(out.data(), (uint32)out.size());
    return out;
}

std::string TextOf(const tiff_tag& tag)
{
    const Bytes b = ValueOf(tag);
    return std::string(b.begin(), b.end());
}

// ---- basic tag set ---------------------------------------------------------

struct BasicCase
{
    const char* name;
    uint32 bits;
    uint32 compression;
    bool strips;
    bool bigTIFF;
    std::function<void(dng_ifd&)> tweak;
    std::vector<uint16> present;
    std::vector<uint16> absent;
    uint16 offsetsType;
    uint16 countsType;
};

class TestIfd : public dng_ifd
{
};

void SetupImage(dng_ifd& ifd, uint32 bits, uint32 compression, bool strips)
{
    ifd.fImageWidth = 64;
    ifd.fImageLength = 48;
    ifd.fSamplesPerPixel = 3;
    for (uint32& b : ifd.fBitsPerSample)
        b = bits;
    ifd.fCompression = compression;
    ifd.fPhotometricInterpretation = 2;
    ifd.fUsesStrips = strips;
    ifd.fUsesTiles = !strips;
    ifd.fTileWidth = strips ? 64 : 32;
    ifd.fTileLength = strips ? 16 : 16;
}

std::vector<BasicCase> BasicCases()
{
    auto none = [](dng_ifd&) {};
    return {
        {"8-bit strips", 8, 1, true, false, none, {278, 273, 279, 284}, {266, 322, 323, 324, 325, 317, 338, 339}, ttLong, ttLong},
        {"16-bit tiles", 16, 1, false, false, none, {322, 323, 324, 325}, {266, 278, 273, 279}, ttLong, ttLong},
        {"12-bit gets fill order", 12, 1, false, false, none, {266}, {}, ttLong, ttLong},
        {"uncompressed BigTIFF", 16, 1, false, true, none, {}, {}, ttLong8, ttLong8},
        {"compressed BigTIFF keeps LONG counts", 16, 7, false, true, none, {}, {}, ttLong8, ttLong},
        {"JPEG XL tags", 16, 52546, false, false,
         [](dng_ifd& i) { i.fJXLDistance = 0.0f; i.fJXLEffort = 7; i.fJXLDecodeSpeed = 0; },
         {52553, 52554}, {52555}, ttLong, ttLong},
        {"JPEG XL defaults leave tags out", 16, 52546, false, false,
         [](dng_ifd& i) { i.fJXLDistance = -1.0f; i.fJXLEffort = 0; i.fJXLDecodeSpeed = 2; },
         {52555}, {52553, 52554}, ttLong, ttLong},
        {"JPEG XL values without JPEG XL compression", 16, 7, false, false,
         [](dng_ifd& i) { i.fJXLDistance = 1.0f; i.fJXLEffort = 7; i.fJXLDecodeSpeed = 2; },
         {}, {52553, 52554, 52555}, ttLong, ttLong},
        {"optional structure tags", 16, 1, false, false,
         [](dng_ifd& i) {
             i.fPredictor = 2;
             i.fExtraSamplesCount = 1;
             i.fExtraSamples[0] = 2;
             i.fSampleFormat[0] = i.fSampleFormat[1] = i.fSampleFormat[2] = 3;
             i.fRowInterleaveFactor = 2;
             i.fColumnInterleaveFactor = 2;
             i.fSubTileBlockRows = 2;
         },
         {317, 338, 339, 50975, 52547, 50974}, {}, ttLong, ttLong},
    };
}

TEST(BasicTagSet, AddsTagsByCondition)
{
    for (const BasicCase& c : BasicCases())
    {
        SCOPED_TRACE(c.name);
        TestIfd ifd;
        SetupImage(ifd, c.bits, c.compression, c.strips);
        c.tweak(ifd);

        dng_tiff_directory dir;
        dng_basic_tag_set set(dir, ifd);
        set.SetBigTIFF(c.bigTIFF);
        dir.SetBigTIFF(c.bigTIFF);

        for (uint16 code : {254, 256, 257, 258, 259, 262, 277, 284})
            EXPECT_NE(FindTag(dir, code), nullptr) << code;
        for (uint16 code : c.present)
            EXPECT_NE(FindTag(dir, code), nullptr) << code;
        for (uint16 code : c.absent)
            EXPECT_EQ(FindTag(dir, code), nullptr) << code;

        EXPECT_EQ(set.TileCount(), ifd.TilesPerImage());
        EXPECT_EQ(set.TileOffsetsTag().Code(), c.strips ? 273 : 324);
        EXPECT_EQ(set.TileByteCountsTag().Code(), c.strips ? 279 : 325);
        EXPECT_EQ(set.TileOffsetsTag().Count(), ifd.TilesPerImage());
        EXPECT_EQ(set.TileOffsetsTag().Type(), c.offsetsType);
        EXPECT_EQ(set.TileByteCountsTag().Type(), c.countsType);

        const Bytes bits = ValueOf(*FindTag(dir, 258));
        EXPECT_EQ(bits, (Bytes{0, (uint8)c.bits, 0, (uint8)c.bits, 0, (uint8)c.bits}));
        if (const tiff_tag* fill = FindTag(dir, 266))
        {
            EXPECT_EQ(ValueOf(*fill), (Bytes{0, 1}));
        }
        if (const tiff_tag* rows = FindTag(dir, 278))
        {
            EXPECT_EQ(ValueOf(*rows), (Bytes{0, 0, 0, 16}));
        }
        if (const tiff_tag* format = FindTag(dir, 339))
        {
            EXPECT_EQ(ValueOf(*format), (Bytes{0, 3, 0, 3, 0, 3}));
        }
        if (const tiff_tag* block = FindTag(dir, 50974))
        {
            EXPECT_EQ(ValueOf(*block), (Bytes{0, 2, 0, 1}));
        }
        if (const tiff_tag* distance = FindTag(dir, 52553))
        {
            EXPECT_EQ(distance->Type(), ttFloat);
        }
    }
}

TEST(BasicTagSet, StoresTileOffsetsAndCounts)
{
    TestIfd ifd;
    SetupImage(ifd, 16, 1, false);
    dng_tiff_directory dir;
    dng_basic_tag_set set(dir, ifd);
    ASSERT_EQ(set.TileCount(), 6u);
    for (uint32 i = 0; i < 6; ++i)
    {
        set.SetTileOffset(i, 1000 + i);
        set.SetTileByteCount(i, 3072);
    }
    const Bytes offsets = ValueOf(set.TileOffsetsTag());
    ASSERT_EQ(offsets.size(), 24u);
    EXPECT_EQ(offsets[23], (uint8)(1005 & 0xFF));
    ExpectDngError([&] { set.SetTileOffset(6, 0); }, dng_error_unknown,
                   "tag_big_uints index out of range");
}

// ---- EXIF tag set: which tags appear ---------------------------------------

struct ExifCase
{
    const char* name;
    std::function<void(dng_exif&)> setup;
    bool insideDNG;
    bool makerNoteSafe;
    std::vector<uint16> mainPresent, mainAbsent, exifPresent, exifAbsent, gpsPresent;
    size_t exifEntries; // SIZE_MAX: not checked
    size_t gpsEntries;
};

constexpr size_t kAny = SIZE_MAX;

dng_date_time_info MakeDate(uint32 y, uint32 mo, uint32 d, int32 zone, const char* subsec)
{
    dng_date_time_info info;
    info.SetDateTime(dng_date_time(y, mo, d, 10, 20, 30));
    info.SetZone(zone);
    info.SetSubseconds(dng_string(subsec));
    return info;
}

std::vector<ExifCase> ExifCases()
{
    return {
        {"only GPS altitude", [](dng_exif& e) { e.fGPSAltitude = {100, 1}; }, false, false,
         {34853}, {34665}, {}, {}, {6}, 0, 1},
        {"empty record", [](dng_exif&) {}, true, false, {}, {34665, 34853, 50741}, {}, {}, {}, 0,
         0},
        {"ISO clamped", [](dng_exif& e) { e.fISOSpeedRatings[0] = 100000; }, false, false, {}, {},
         {34855}, {}, {}, 1, 0},
        {"battery text wins inside DNG",
         [](dng_exif& e) {
             e.fBatteryLevelText.Set("80%");
             e.fBatteryLevel = {4, 5};
         },
         true, false, {33423}, {}, {}, {}, {}, 0, 0},
        {"battery level only inside DNG",
         [](dng_exif& e) {
             e.fBatteryLevelText.Set("80%");
             e.fBatteryLevel = {4, 5};
             e.fImageNumber = 3;
             e.fSelfTimerMode = 0;
             e.fLensInfo[0] = {24, 1};
             e.fLensInfo[1] = {70, 1};
             e.fCameraSerialNumber.Set("123");
         },
         false, false, {}, {33423, 37393, 34859, 50736, 50735}, {}, {}, {}, 0, 0},
        {"EXIF 2.21 writes no 2.3 tags",
         [](dng_exif& e) {
             e.fExifVersion = 0x30323231;
             e.fCameraSerialNumber.Set("123");
             e.fOwnerName.Set("me");
             e.fLensMake.Set("lens maker");
             e.fLensName.Set("lens");
             e.fLensSerialNumber.Set("9");
             e.fLensInfo[0] = {24, 1};
             e.fLensInfo[1] = {70, 1};
             e.fSensitivityType = 2;
             e.fISOSpeedRatings[0] = 100;
             e.fStandardOutputSensitivity = 100;
             e.fTemperature = {20, 1};
             e.fGPSHPositioningError = {5, 1};
         },
         true, false, {50735, 50736}, {},
         {36864, 34855},
         {42032, 42033, 42034, 42035, 42036, 42037, 34864, 34865, 37888}, {}, 2, 0},
        {"EXIF 2.3 writes 2.3 but not 2.31 tags",
         [](dng_exif& e) {
             e.fExifVersion = 0x30323330;
             e.fCameraSerialNumber.Set("123");
             e.fSensitivityType = 2;
             e.fISOSpeedRatings[0] = 100;
             e.fISOSpeed = 100;
             e.fISOSpeedLatitudeyyy = 50;
             e.fTemperature = {20, 1};
             e.fDateTime = MakeDate(2020, 1, 2, 60, "");
             e.fGPSHPositioningError = {5, 1};
         },
         false, false, {306}, {50735},
         {42033, 34864, 34867}, {34868, 34869, 37888, 36880, 37520}, {31}, kAny, 1},
        {"maker note needs the safety flag", [](dng_exif&) {}, true, false, {}, {50741}, {},
         {37500}, {}, 0, 0},
        {"safe maker note", [](dng_exif&) {}, true, true, {50741, 34665}, {}, {37500}, {}, {},
         1, 0},
        {"zone beyond 15 hours writes no offset",
         [](dng_exif& e) {
             e.SetExifVersion0231();
             e.fDateTime = MakeDate(2021, 5, 6, 901, "12");
             e.fDateTimeOriginal = MakeDate(2021, 5, 6, -420, "");
         },
         false, false, {306}, {}, {36867, 37520, 36881}, {36880, 37521, 36868}, {}, kAny, 0},
        {"sub-seconds need a valid date",
         [](dng_exif& e) {
             e.fDateTime.SetSubseconds(dng_string("5"));
             e.fDateTimeOriginal.SetSubseconds(dng_string("5"));
         },
         false, false, {}, {306}, {}, {37520, 37521}, {}, 0, 0},
        {"colour space 1 or 65535 only", [](dng_exif& e) { e.fColorSpace = 2; }, false, false,
         {}, {}, {}, {40961}, {}, 0, 0},
        {"uncalibrated colour space", [](dng_exif& e) { e.fColorSpace = 0xFFFF; }, false, false,
         {}, {}, {40961}, {}, {}, 1, 0},
        {"GPS position needs reference and value",
         [](dng_exif& e) {
             e.fGPSLatitudeRef.Set("N");
             e.fGPSLongitude[0] = {8, 1};
             e.fGPSSpeedRef.Set("K");
             e.fGPSTrack = {90, 1};
         },
         false, false, {}, {}, {}, {}, {12, 15}, 0, 2},
        {"absent values stay out",
         [](dng_exif& e) {
             e.fExposureTime = {1, 0};
             e.fFileSource = 256;
             e.fFlash = 0x10000;
             e.fFocalLengthIn35mmFilm = 0;
             e.fSubjectAreaCount = 0;
         },
         false, false, {}, {}, {}, {}, {}, 0, 0},
    };
}

TEST(ExifTagSet, AddsTagsByCondition)
{
    const uint8 makerNote[3] = {1, 2, 3};
    for (const ExifCase& c : ExifCases())
    {
        SCOPED_TRACE(c.name);
        dng_exif exif;
        c.setup(exif);
        dng_tiff_directory main;
        dng_exif_tag_set set(main, exif, c.makerNoteSafe, makerNote, 3, c.insideDNG);

        for (uint16 code : c.mainPresent)
            EXPECT_NE(FindTag(main, code), nullptr) << "main " << code;
        for (uint16 code : c.mainAbsent)
            EXPECT_EQ(FindTag(main, code), nullptr) << "main " << code;
        for (uint16 code : c.exifPresent)
            EXPECT_NE(FindTag(set.ExifIFD(), code), nullptr) << "exif " << code;
        for (uint16 code : c.exifAbsent)
            EXPECT_EQ(FindTag(set.ExifIFD(), code), nullptr) << "exif " << code;
        for (uint16 code : c.gpsPresent)
            EXPECT_NE(FindTag(set.GPSIFD(), code), nullptr) << "gps " << code;
        if (c.exifEntries != kAny)
        {
            EXPECT_EQ(set.ExifIFD().EntryCount(), c.exifEntries);
        }
        if (c.gpsEntries != kAny)
        {
            EXPECT_EQ(set.GPSIFD().EntryCount(), c.gpsEntries);
        }

        // A link appears exactly when its directory has entries.
        EXPECT_EQ(FindTag(main, 34665) != nullptr, set.ExifIFD().EntryCount() != 0);
        EXPECT_EQ(FindTag(main, 34853) != nullptr, set.GPSIFD().EntryCount() != 0);
    }
}

TEST(ExifTagSet, ValueForms)
{
    dng_exif exif;
    exif.fISOSpeedRatings[0] = 100000;
    exif.fBatteryLevelText.Set("80%");
    exif.fBatteryLevel = {4, 5};
    exif.SetExifVersion0231();
    exif.fDateTime = MakeDate(2021, 5, 6, 330, "");
    exif.fDateTimeOriginal = MakeDate(2021, 5, 6, -420, "");
    for (uint32 i = 0; i < 16; ++i)
        exif.fImageUniqueID.data[i] = (uint8)(i == 0 ? 0x01 : i == 1 ? 0xAB : i);
    exif.fGPSVersionID = 0x02030000;
    exif.fGPSAltitudeRef = 1;

    dng_tiff_directory main;
    dng_exif_tag_set set(main, exif, false, nullptr, 0, true);

    EXPECT_EQ(ValueOf(*FindTag(set.ExifIFD(), 34855)), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(FindTag(main, 33423)->Type(), ttAscii);
    EXPECT_EQ(TextOf(*FindTag(main, 33423)), std::string("80%", 4));
    EXPECT_EQ(TextOf(*FindTag(main, 306)), std::string("2021:05:06 10:20:30", 20));
    EXPECT_EQ(TextOf(*FindTag(set.ExifIFD(), 36880)), std::string("+05:30", 7));
    EXPECT_EQ(TextOf(*FindTag(set.ExifIFD(), 36881)), std::string("-07:00", 7));
    EXPECT_EQ(TextOf(*FindTag(set.ExifIFD(), 36864)), "0231");
    EXPECT_EQ(TextOf(*FindTag(set.ExifIFD(), 42016)),
              std::string("01AB02030405060708090A0B0C0D0E0F", 33));
    EXPECT_EQ(ValueOf(*FindTag(set.GPSIFD(), 0)), (Bytes{2, 3, 0, 0}));
    EXPECT_EQ(FindTag(set.GPSIFD(), 5)->Type(), ttByte);
}

TEST(ExifTagSet, LocatePlacesGpsAfterExif)
{
    dng_exif exif;
    exif.fExposureTime = {1, 100};
    exif.fMake.Set("maker");
    exif.fGPSAltitude = {5, 1};
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        dng_tiff_directory main;
        dng_exif_tag_set set(main, exif, false, nullptr, 0, false);
        set.SetBigTIFF(big);
        EXPECT_EQ(set.ExifLink().Type(), big ? ttLong8 : ttLong);
        EXPECT_EQ(set.Size(), set.ExifIFD().Size() + set.GPSIFD().Size());
        EXPECT_EQ(set.ExifIFD().Size(), big ? 36u : 18u + 8u);
        set.Locate(5000);
        EXPECT_EQ(set.ExifLink().Value(), 5000u);
        EXPECT_EQ(set.GPSLink().Value(), 5000u + set.ExifIFD().Size());
        EXPECT_EQ(FindTag(main, 34665), &set.ExifLink());
    }
}

// ---- generated blocks ------------------------------------------------------

dng_image_stats FullStats()
{
    dng_image_stats s;
    s.fValues1 = {0.5f};
    s.fWeightedSamples = {{0.1f, 2.0f}, {0.2f, 3.0f}};
    s.fValues3 = {1.0f, 2.0f, 3.0f};
    s.fValues4 = {4.0f, 5.0f, 6.0f};
    s.fColorSamples = {{0.25f, {1.0f, 2.0f, 3.0f}}, {0.75f, {4.0f, 5.0f, 6.0f}}};
    return s;
}

dng_image_stats Reparse(const tiff_tag& tag)
{
    const Bytes bytes = ValueOf(tag);
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    dng_image_stats parsed;
    parsed.Parse(stream);
    EXPECT_EQ(stream.Position(), bytes.size()) << "block fully consumed";
    return parsed;
}

TEST(ImageStatsTag, RoundTripsThroughTheParser)
{
    std::vector<dng_image_stats> cases(5, dng_image_stats());
    cases[0] = FullStats();
    cases[1].fValues1 = {1.0f};
    cases[2].fColorSamples = {{1.0f, {2.0f}}};
    cases[3].fValues3 = std::vector<real32>(16, 1.5f);
    cases[4].fWeightedSamples.resize(1024);
    for (uint32 i = 0; i < 1024; ++i)
        cases[4].fWeightedSamples[i] = {(real32)i, 1.0f};

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        auto tag = MakeImageStatsTag(cases[i], gDefaultDNGMemoryAllocator);
        EXPECT_EQ(tag->Code(), 52550);
        EXPECT_EQ(tag->Type(), ttUndefined);
        EXPECT_EQ(tag->Count(), ValueOf(*tag).size());
        EXPECT_EQ(Reparse(*tag), cases[i]);
    }
}

TEST(ImageStatsTag, RefusesListsBeyondTheLimits)
{
    dng_image_stats values;
    values.fValues3 = std::vector<real32>(17, 1.0f);
    ExpectDngError([&] { MakeImageStatsTag(values, gDefaultDNGMemoryAllocator); },
                   dng_error_unknown, "values vector too large");

    dng_image_stats weighted;
    weighted.fWeightedSamples.resize(1025);
    ExpectDngError([&] { MakeImageStatsTag(weighted, gDefaultDNGMemoryAllocator); },
                   dng_error_unknown, "samples vector too large");

    dng_image_stats colors;
    colors.fColorSamples.resize(1025);
    ExpectDngError([&] { MakeImageStatsTag(colors, gDefaultDNGMemoryAllocator); },
                   dng_error_unknown, "samples vector too large");
}

TEST(ImageStatsTag, WantedOnlyWhenValidAndNotEmpty)
{
    EXPECT_TRUE(ImageStatsTagWanted(FullStats(), 3));
    EXPECT_FALSE(ImageStatsTagWanted(FullStats(), 2));
    EXPECT_FALSE(ImageStatsTagWanted(dng_image_stats(), 3));
    dng_test::ExpectDngMessage([] { ImageStatsTagWanted(dng_image_stats(), 0); },
                               dng_error_unknown, "Invalid plane count");
}

TEST(ImageSequenceTag, BlockReadsBackThroughTheSharedParser)
{
    dng_image_sequence_info info;
    info.fSequenceID.Set("sequence-0001");
    info.fSequenceType.Set("burst");
    info.fIndex = 7;
    info.fCount = 9;
    info.fFinal = 1;
    auto tag = MakeImageSequenceTag(info, gDefaultDNGMemoryAllocator);
    EXPECT_EQ(tag->Code(), 52548);
    EXPECT_EQ(tag->Type(), ttUndefined);

    const Bytes bytes = ValueOf(*tag);
    Bytes expected;
    for (const char* s : {"sequence-0001", "burst", ""})
        expected.insert(expected.end(), s, s + std::strlen(s) + 1);
    expected.insert(expected.end(), {0, 0, 0, 7, 0, 0, 0, 9, 1});
    EXPECT_EQ(bytes, expected);

    // Whatever the stream's byte order, the numbers are big-endian.
    dng_memory_stream little(gDefaultDNGMemoryAllocator);
    TempLittleEndian order(little);
    tag->Put(little);
    little.Flush();
    Bytes littleBytes(bytes.size());
    little.SetReadPosition(0);
    little.Get(littleBytes.data(), (uint32)littleBytes.size());
    EXPECT_EQ(littleBytes, expected);

    dng_stream stream(bytes.data(), (uint32)bytes.size());
    dng_shared shared;
    dng_exif exif;
    ASSERT_TRUE(shared.ParseTag(stream, exif, 0, true, 52548, ttUndefined, tag->Count(), 0, 0));
    EXPECT_EQ(shared.fImageSequenceInfo.fSequenceID, info.fSequenceID);
    EXPECT_EQ(shared.fImageSequenceInfo.fSequenceType, info.fSequenceType);
    EXPECT_EQ(shared.fImageSequenceInfo.fIndex, 7u);
    EXPECT_EQ(shared.fImageSequenceInfo.fCount, 9u);
    EXPECT_EQ(shared.fImageSequenceInfo.fFinal, 1);
}

TEST(ImageSequenceTag, WantedRule)
{
    struct
    {
        const char* id;
        const char* type;
        bool wanted;
    } cases[] = {{"12345678", "burst", true}, {"1234567", "burst", false}, {"12345678", "", false}};
    for (const auto& c : cases)
    {
        dng_image_sequence_info info;
        info.fSequenceID.Set(c.id);
        info.fSequenceType.Set(c.type);
        EXPECT_EQ(ImageSequenceTagWanted(info), c.wanted) << c.id << " " << c.type;
    }
}

// ---- whole files -----------------------------------------------------------

// A record with a value in every field the EXIF tag set writes, in the forms
// the parser produces, so that a written and re-read record compares equal.
dng_exif FullExif()
{
    dng_exif e;
    e.fImageDescription.Set("A test image");
    e.fMake.Set("Velvane");
    e.fModel.Set("Test Model");
    e.fSoftware.Set("tagwrite 1.0");
    e.fArtist.Set("Tester");
    e.fCopyright.Set("nobody");
    e.fUserComment.Set("Comment \xC3\xBC\xE2\x82\xAC");
    e.fDateTime = MakeDate(2024, 2, 29, 330, "25");
    e.fDateTimeOriginal = MakeDate(2024, 2, 28, -420, "5");
    e.fDateTimeDigitized = MakeDate(2024, 2, 27, 0, "75");
    e.SetExifVersion0231();
    e.SetExposureTime(1.0 / 125.0);
    e.SetFNumber(2.8);
    e.fBrightnessValue = {3, 2};
    e.fExposureBiasValue = {-1, 3};
    e.fMaxApertureValue = {3, 1};
    e.fSubjectDistance = {25, 10};
    e.fApproximateFocusDistance = e.fSubjectDistance;
    e.fFocalLength = {50, 1};
    e.fISOSpeedRatings[0] = 200;
    e.fFlash = 0x19;
    e.fExposureProgram = 2;
    e.fMeteringMode = 5;
    e.fLightSource = 1;
    e.fSensingMethod = 2;
    e.fFocalLengthIn35mmFilm = 75;
    e.fFileSource = 3;
    e.fSceneType = 1;
    e.fCFARepeatRows = 2;
    e.fCFARepeatCols = 3;
    const uint8 cfa[2][3] = {{0, 1, 2}, {1, 2, 0}};
    for (uint32 r = 0; r < 2; ++r)
        for (uint32 c = 0; c < 3; ++c)
            e.fCFAPattern[r][c] = cfa[r][c];
    e.fCustomRendered = 0;
    e.fExposureMode = 1;
    e.fWhiteBalance = 0;
    e.fSceneCaptureType = 2;
    e.fGainControl = 0;
    e.fContrast = 1;
    e.fSaturation = 2;
    e.fSharpness = 0;
    e.fSubjectDistanceRange = 3;
    e.fDigitalZoomRatio = {1, 1};
    e.fExposureIndex = {200, 1};
    e.fColorSpace = 1;
    e.fFocalPlaneXResolution = {4000, 1};
    e.fFocalPlaneYResolution = {4001, 1};
    e.fFocalPlaneResolutionUnit = 3;
    e.fSubjectAreaCount = 4;
    const uint32 area[4] = {10, 20, 30, 40};
    std::copy_n(area, 4, e.fSubjectArea);
    for (uint32 i = 0; i < 16; ++i)
        e.fImageUniqueID.data[i] = (uint8)(0xF0 + i);
    e.fSensitivityType = 2;
    e.fStandardOutputSensitivity = 200;
    e.fRecommendedExposureIndex = 210;
    e.fISOSpeed = 220;
    e.fISOSpeedLatitudeyyy = 100;
    e.fISOSpeedLatitudezzz = 400;
    e.fOwnerName.Set("Owner");
    e.fCameraSerialNumber.Set("SN-42");
    e.fLensInfo[0] = {24, 1};
    e.fLensInfo[1] = {70, 1};
    e.fLensInfo[2] = {28, 10};
    e.fLensInfo[3] = {4, 1};
    e.fLensMake.Set("Lens Maker");
    e.fLensName.Set("24-70mm");
    e.fLensNameFromExif = true;
    e.fLensSerialNumber.Set("L-7");
    e.fTemperature = {-5, 1};
    e.fHumidity = {40, 1};
    e.fPressure = {1013, 1};
    e.fWaterDepth = {-3, 1};
    e.fAcceleration = {2, 10};
    e.fCameraElevationAngle = {-45, 1};
    e.fImageNumber = 42;
    e.fSelfTimerMode = 10;
    e.fBatteryLevelText.Set("85%");

    e.fGPSVersionID = 0x02030000;
    e.fGPSLatitudeRef.Set("N");
    e.fGPSLatitude[0] = {47, 1};
    e.fGPSLatitude[1] = {30, 1};
    e.fGPSLatitude[2] = {1234, 100};
    e.fGPSLongitudeRef.Set("E");
    e.fGPSLongitude[0] = {8, 1};
    e.fGPSLongitude[1] = {15, 1};
    e.fGPSLongitude[2] = {0, 1};
    e.fGPSAltitudeRef = 0;
    e.fGPSAltitude = {500, 1};
    e.fGPSTimeStamp[0] = {12, 1};
    e.fGPSTimeStamp[1] = {34, 1};
    e.fGPSTimeStamp[2] = {56, 1};
    e.fGPSSatellites.Set("5");
    e.fGPSStatus.Set("A");
    e.fGPSMeasureMode.Set("3");
    e.fGPSDOP = {15, 10};
    e.fGPSSpeedRef.Set("K");
    e.fGPSSpeed = {10, 1};
    e.fGPSTrackRef.Set("T");
    e.fGPSTrack = {90, 1};
    e.fGPSImgDirectionRef.Set("M");
    e.fGPSImgDirection = {180, 1};
    e.fGPSMapDatum.Set("WGS-84");
    e.fGPSDestLatitudeRef.Set("S");
    e.fGPSDestLatitude[0] = {1, 1};
    e.fGPSDestLatitude[1] = {2, 1};
    e.fGPSDestLatitude[2] = {3, 1};
    e.fGPSDestLongitudeRef.Set("W");
    e.fGPSDestLongitude[0] = {4, 1};
    e.fGPSDestLongitude[1] = {5, 1};
    e.fGPSDestLongitude[2] = {6, 1};
    e.fGPSDestBearingRef.Set("T");
    e.fGPSDestBearing = {45, 1};
    e.fGPSDestDistanceRef.Set("K");
    e.fGPSDestDistance = {3, 1};
    e.fGPSProcessingMethod.Set("GPS");
    e.fGPSAreaInformation.Set("Somewhere");
    e.fGPSDateStamp.Set("2024:02:29");
    e.fGPSDifferential = 0;
    e.fGPSHPositioningError = {5, 1};
    return e;
}

void ExpectSameDate(const char* name, const dng_date_time_info& a, const dng_date_time_info& b)
{
    EXPECT_EQ(a.DateTime(), b.DateTime()) << name;
    EXPECT_EQ(a.Subseconds(), b.Subseconds()) << name;
    EXPECT_EQ(a.TimeZone(), b.TimeZone()) << name;
}

// Field-by-field equality of everything the record holds except where the
// dates were found in the file.
void ExpectSameExif(const dng_exif& a, const dng_exif& b)
{
#define SAME(f) EXPECT_TRUE(a.f == b.f) << #f
#define SAME_ARRAY(f)                                                                              \
    for (size_t i = 0; i < std::size(a.f); ++i)                                                    \
    EXPECT_TRUE(a.f[i] == b.f[i]) << #f << "[" << i << "]"
    SAME(fImageDescription); SAME(fMake); SAME(fModel); SAME(fSoftware); SAME(fArtist);
    SAME(fCopyright); SAME(fCopyright2); SAME(fUserComment);
    ExpectSameDate("DateTime", a.fDateTime, b.fDateTime);
    ExpectSameDate("DateTimeOriginal", a.fDateTimeOriginal, b.fDateTimeOriginal);
    ExpectSameDate("DateTimeDigitized", a.fDateTimeDigitized, b.fDateTimeDigitized);
    SAME(fTIFFEPStandardID); SAME(fExifVersion); SAME(fFlashPixVersion);
    SAME(fExposureTime); SAME(fFNumber); SAME(fShutterSpeedValue); SAME(fApertureValue);
    SAME(fBrightnessValue); SAME(fExposureBiasValue); SAME(fMaxApertureValue); SAME(fFocalLength);
    SAME(fDigitalZoomRatio); SAME(fExposureIndex); SAME(fSubjectDistance); SAME(fGamma);
    SAME(fBatteryLevel); SAME(fBatteryLevelText);
    SAME(fExposureProgram); SAME(fMeteringMode); SAME(fLightSource); SAME(fFlash);
    SAME(fSensingMethod); SAME(fColorSpace); SAME(fFileSource); SAME(fSceneType);
    SAME(fCustomRendered); SAME(fExposureMode); SAME(fWhiteBalance); SAME(fSceneCaptureType);
    SAME(fGainControl); SAME(fContrast); SAME(fSaturation); SAME(fSharpness);
    SAME(fSubjectDistanceRange); SAME(fSelfTimerMode); SAME(fImageNumber);
    SAME(fFocalLengthIn35mmFilm); SAME_ARRAY(fISOSpeedRatings); SAME(fSensitivityType);
    SAME(fStandardOutputSensitivity); SAME(fRecommendedExposureIndex); SAME(fISOSpeed);
    SAME(fISOSpeedLatitudeyyy); SAME(fISOSpeedLatitudezzz);
    SAME(fSubjectAreaCount); SAME_ARRAY(fSubjectArea);
    SAME(fFocalPlaneXResolution); SAME(fFocalPlaneYResolution); SAME(fFocalPlaneResolutionUnit);
    SAME(fCFARepeatRows); SAME(fCFARepeatCols);
    for (uint32 r = 0; r < a.fCFARepeatRows; ++r)
        for (uint32 c = 0; c < a.fCFARepeatCols; ++c)
            EXPECT_EQ(a.fCFAPattern[r][c], b.fCFAPattern[r][c]) << r << "," << c;
    SAME(fImageUniqueID);
    SAME(fGPSVersionID); SAME(fGPSLatitudeRef); SAME_ARRAY(fGPSLatitude); SAME(fGPSLongitudeRef);
    SAME_ARRAY(fGPSLongitude); SAME(fGPSAltitudeRef); SAME(fGPSAltitude);
    SAME_ARRAY(fGPSTimeStamp); SAME(fGPSSatellites); SAME(fGPSStatus); SAME(fGPSMeasureMode);
    SAME(fGPSDOP); SAME(fGPSSpeedRef); SAME(fGPSSpeed); SAME(fGPSTrackRef); SAME(fGPSTrack);
    SAME(fGPSImgDirectionRef); SAME(fGPSImgDirection); SAME(fGPSMapDatum);
    SAME(fGPSDestLatitudeRef); SAME_ARRAY(fGPSDestLatitude); SAME(fGPSDestLongitudeRef);
    SAME_ARRAY(fGPSDestLongitude); SAME(fGPSDestBearingRef); SAME(fGPSDestBearing);
    SAME(fGPSDestDistanceRef); SAME(fGPSDestDistance); SAME(fGPSProcessingMethod);
    SAME(fGPSAreaInformation); SAME(fGPSDateStamp); SAME(fGPSDifferential);
    SAME(fGPSHPositioningError);
    SAME(fCameraSerialNumber); SAME_ARRAY(fLensInfo); SAME(fLensID); SAME(fLensMake);
    SAME(fLensName); SAME(fLensSerialNumber); SAME(fLensNameFromExif);
    SAME(fApproximateFocusDistance); SAME(fFlashCompensation); SAME(fOwnerName); SAME(fFirmware);
    SAME(fTemperature); SAME(fHumidity); SAME(fPressure); SAME(fWaterDepth); SAME(fAcceleration);
    SAME(fCameraElevationAngle);
#undef SAME
#undef SAME_ARRAY
}

// A minimal ICC profile: a 128-byte header and a table with one white point.
Bytes MinimalICC()
{
    Bytes p(164, 0);
    auto be32 = [&](size_t at, uint32 v) {
        for (int i = 0; i < 4; ++i)
            p[at + i] = (uint8)(v >> (24 - 8 * i));
    };
    be32(0, 164);
    be32(8, 0x02100000);
    std::memcpy(&p[12], "mntr", 4);
    std::memcpy(&p[16], "GRAY", 4);
    std::memcpy(&p[20], "XYZ ", 4);
    std::memcpy(&p[36], "acsp", 4);
    be32(68, 0x0000F6D6);
    be32(72, 0x00010000);
    be32(76, 0x0000D32D);
    be32(128, 1);
    std::memcpy(&p[132], "wtpt", 4);
    be32(136, 144);
    be32(140, 20);
    std::memcpy(&p[144], "XYZ ", 4);
    be32(152, 0x0000F6D6);
    be32(156, 0x00010000);
    be32(160, 0x0000D32D);
    return p;
}

const char kXMPPacket[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"" VV_XMP_PACKET_ID "\"?>"
    "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>image/tiff</dc:format>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// IPTC-IIM: record 1 coded character set is not needed; one record-2
// caption, odd length so that the LONG padding shows.
const uint8 kIPTCBlock[] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04,
                            0x1C, 0x02, 0x78, 0x00, 0x03, 'a', 'b', 'c'};

// One written file: every tag class in one main directory, the EXIF and GPS
// directories of a full record, and a 4 by 2 grey image.
struct WrittenTiff
{
    Bytes bytes;
    dng_exif exif;
    Bytes pixels;
};

constexpr uint32 kWidth = 4;
constexpr uint32 kHeight = 2;

WrittenTiff WriteFullTiff(bool bigTIFF, bool bigEndian)
{
    WrittenTiff out;
    out.exif = FullExif();
    for (uint32 i = 0; i < kWidth * kHeight; ++i)
        out.pixels.push_back((uint8)(i * 30));

    TestIfd ifd;
    ifd.fImageWidth = kWidth;
    ifd.fImageLength = kHeight;
    ifd.fBitsPerSample[0] = 8;
    ifd.fSamplesPerPixel = 1;
    ifd.fPhotometricInterpretation = 1;
    ifd.fUsesStrips = true;
    ifd.fTileWidth = kWidth;
    ifd.fTileLength = kHeight;

    dng_tiff_directory main;
    dng_basic_tag_set basic(main, ifd);
    const uint8 makerNote[5] = {'V', 'V', 0, 1, 2};
    dng_exif_tag_set exifSet(main, out.exif, true, makerNote, 5, true);

    // Tag classes the two sets do not use themselves.
    tag_urational xRes(282, dng_urational(72, 1));
    tag_urational yRes(283, dng_urational(72, 1));
    tag_uint16 resUnit(296, 2);
    std::unique_ptr<dng_memory_block> xmpBlock(
        gDefaultDNGMemoryAllocator.Allocate(sizeof(kXMPPacket) - 1));
    std::memcpy(xmpBlock->Buffer(), kXMPPacket, sizeof(kXMPPacket) - 1);
    tag_xmp xmp(std::move(xmpBlock));
    tag_iptc iptc(kIPTCBlock, sizeof(kIPTCBlock));
    const Bytes icc = MinimalICC();
    tag_icc_profile iccTag(icc.data(), (uint32)icc.size());
    const uint16 pageShorts[2] = {0, 1};
    tag_uint16_ptr pageTag(297, pageShorts, 2);
    const uint32 longs[2] = {0x01020304, 5};
    tag_uint32_ptr privateLongs(65003, longs, 2);
    dng_matrix m(3, 3);
    m[0][0] = 1.0;
    m[1][1] = 0.5;
    m[2][2] = -0.25;
    tag_matrix matrix(50721, m);
    tag_dng_noise_profile noise(dng_noise_profile({{1e-5, 2e-6}}));
    tag_real32 float32(65000, 1.5f);
    tag_real64 float64(65001, -2.25);
    tag_big_uint bigUint(65002, 77);
    dng_image_stats stats;
    stats.fValues1 = {0.5f};
    auto statsTag = MakeImageStatsTag(stats, gDefaultDNGMemoryAllocator);
    dng_image_sequence_info sequence;
    sequence.fSequenceID.Set("0123456789");
    sequence.fSequenceType.Set("burst");
    auto sequenceTag = MakeImageSequenceTag(sequence, gDefaultDNGMemoryAllocator);

    for (const tiff_tag* t : {(const tiff_tag*)&xRes, (const tiff_tag*)&yRes,
                              (const tiff_tag*)&resUnit, (const tiff_tag*)&xmp,
                              (const tiff_tag*)&iptc, (const tiff_tag*)&iccTag,
                              (const tiff_tag*)&pageTag, (const tiff_tag*)&privateLongs,
                              (const tiff_tag*)&matrix, (const tiff_tag*)&noise,
                              (const tiff_tag*)&float32, (const tiff_tag*)&float64,
                              (const tiff_tag*)&bigUint, (const tiff_tag*)statsTag.get(),
                              (const tiff_tag*)sequenceTag.get()})
        main.Add(t);

    // Choose the form on every directory and tag, then lay out.
    main.SetBigTIFF(bigTIFF);
    basic.SetBigTIFF(bigTIFF);
    exifSet.SetBigTIFF(bigTIFF);
    bigUint.SetBigTIFF(bigTIFF);

    const uint64 header = bigTIFF ? 16 : 8;
    const uint64 exifAt = header + main.Size();
    const uint64 dataAt = exifAt + exifSet.Size();
    exifSet.Locate(exifAt);
    basic.SetTileOffset(0, dataAt);
    basic.SetTileByteCount(0, out.pixels.size());

    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    TempBigEndian order(stream, bigEndian);
    stream.Put_uint16(bigEndian ? 0x4D4D : 0x4949);
    if (bigTIFF)
    {
        stream.Put_uint16(43);
        stream.Put_uint16(8);
        stream.Put_uint16(0);
        stream.Put_uint64(header);
    }
    else
    {
        stream.Put_uint16(42);
        stream.Put_uint32((uint32)header);
    }
    main.Put(stream);
    EXPECT_EQ(stream.Position(), exifAt);
    exifSet.ExifIFD().Put(stream);
    exifSet.GPSIFD().Put(stream);
    EXPECT_EQ(stream.Position(), dataAt);
    stream.Put(out.pixels.data(), (uint32)out.pixels.size());
    stream.Flush();

    out.bytes.resize((size_t)stream.Length());
    stream.SetReadPosition(0);
    stream.Get(out.bytes.data(), (uint32)out.bytes.size());
    return out;
}

// What the test-side directory walker found.
struct ParsedTiff
{
    TestIfd ifd;
    dng_exif exif;
    dng_shared shared;
    std::vector<uint64> outOfLineOffsets;
    std::vector<uint16> mainCodes;
    uint32 unclaimed = 0;
};

// Walks IFD 0 and the EXIF and GPS directories the way the parse driver
// does: each entry is offered to the IFD, then the EXIF record, then the
// shared record, with the stream positioned at its value.
void ParseTiff(const Bytes& file, ParsedTiff& parsed)
{
    dng_host host;
    dng_stream stream(file.data(), (uint32)file.size());
    stream.SetSwapBytes(file[0] == 'M');
    stream.SetReadPosition(2);
    const uint16 magic = stream.Get_uint16();
    ASSERT_TRUE(magic == 42 || magic == 43);
    const bool big = magic == 43;
    if (big)
    {
        ASSERT_EQ(stream.Get_uint16(), 8);
        ASSERT_EQ(stream.Get_uint16(), 0);
    }
    const uint64 ifd0 = big ? stream.Get_uint64() : stream.Get_uint32();

    auto walk = [&](uint64 offset, uint32 parentCode) {
        stream.SetReadPosition(offset);
        const uint64 count = big ? stream.Get_uint64() : stream.Get_uint16();
        for (uint64 i = 0; i < count; ++i)
        {
            const uint64 entry = offset + (big ? 8 + 20 * i : 2 + 12 * i);
            stream.SetReadPosition(entry);
            const uint16 code = stream.Get_uint16();
            const uint16 type = stream.Get_uint16();
            const uint64 n = big ? stream.Get_uint64() : stream.Get_uint32();
            const uint64 size = n * TagTypeSize(type);
            uint64 valueAt = stream.Position();
            if (size > (big ? 8u : 4u))
            {
                valueAt = big ? stream.Get_uint64() : stream.Get_uint32();
                parsed.outOfLineOffsets.push_back(valueAt);
            }
            if (parentCode == 0)
                parsed.mainCodes.push_back(code);

            stream.SetReadPosition(valueAt);
            if (parsed.ifd.ParseTag(host, stream, parentCode, code, type, (uint32)n, valueAt))
                continue;
            stream.SetReadPosition(valueAt);
            if (parsed.exif.ParseTag(stream, &parsed.shared, parentCode, true, code, type,
                                     (uint32)n, valueAt))
                continue;
            stream.SetReadPosition(valueAt);
            if (parsed.shared.ParseTag(stream, parsed.exif, parentCode, true, code, type,
                                       (uint32)n, valueAt, 0))
                continue;
            ++parsed.unclaimed;
        }
    };

    walk(ifd0, 0);
    ASSERT_NE(parsed.shared.fExifIFD, 0u);
    ASSERT_NE(parsed.shared.fGPSInfo, 0u);
    walk(parsed.shared.fExifIFD, tcExifIFD);
    walk(parsed.shared.fGPSInfo, tcGPSInfo);
}

struct FileForm
{
    bool bigTIFF;
    bool bigEndian;
};

class WrittenTiffFile : public ::testing::TestWithParam<FileForm>
{
protected:
    WrittenTiff written = WriteFullTiff(GetParam().bigTIFF, GetParam().bigEndian);
};

TEST_P(WrittenTiffFile, ReparsesIntoTheSameRecords)
{
    ParsedTiff parsed;
    ASSERT_NO_FATAL_FAILURE(ParseTiff(written.bytes, parsed));

    ExpectSameExif(written.exif, parsed.exif);

    EXPECT_EQ(parsed.ifd.fImageWidth, kWidth);
    EXPECT_EQ(parsed.ifd.fImageLength, kHeight);
    EXPECT_EQ(parsed.ifd.fBitsPerSample[0], 8u);
    EXPECT_EQ(parsed.ifd.fPhotometricInterpretation, 1u);
    EXPECT_EQ(parsed.ifd.fTileLength, kHeight);
    EXPECT_EQ(parsed.ifd.fTileByteCount[0], written.pixels.size());
    EXPECT_EQ(parsed.ifd.fTileOffsetsType, GetParam().bigTIFF ? ttLong8 : ttLong);
    ASSERT_LE(parsed.ifd.fTileOffset[0] + written.pixels.size(), written.bytes.size());
    EXPECT_TRUE(std::equal(written.pixels.begin(), written.pixels.end(),
                           written.bytes.begin() + parsed.ifd.fTileOffset[0]));
    ASSERT_EQ(parsed.ifd.fNoiseProfile.NumFunctions(), 1u);
    EXPECT_EQ(parsed.ifd.fNoiseProfile.NoiseFunction(0).fScale, 1e-5);
    EXPECT_EQ(parsed.ifd.fImageStats.fValues1, std::vector<real32>{0.5f});

    EXPECT_EQ(parsed.shared.fXMP.fCount, sizeof(kXMPPacket) - 1);
    EXPECT_EQ(std::memcmp(written.bytes.data() + parsed.shared.fXMP.fOffset, kXMPPacket,
                          sizeof(kXMPPacket) - 1),
              0);
    EXPECT_EQ(parsed.shared.fIPTC.fCount, 16u);
    EXPECT_EQ(parsed.shared.fMakerNote.fCount, 5u);
    EXPECT_EQ(parsed.shared.fMakerNoteSafety, 1u);
    EXPECT_EQ(parsed.shared.fImageSequenceInfo.fSequenceID, dng_string("0123456789"));
    ASSERT_EQ(parsed.shared.fCameraProfile.fColorMatrix1.Rows(), 3u);
    EXPECT_EQ(parsed.shared.fCameraProfile.fColorMatrix1[2][2], -0.25);
}

TEST_P(WrittenTiffFile, EveryOutOfLineValueStartsEven)
{
    ParsedTiff parsed;
    ASSERT_NO_FATAL_FAILURE(ParseTiff(written.bytes, parsed));
    EXPECT_GT(parsed.outOfLineOffsets.size(), 20u);
    for (uint64 offset : parsed.outOfLineOffsets)
        EXPECT_EQ(offset % 2, 0u) << offset;
    for (size_t i = 1; i < parsed.mainCodes.size(); ++i)
        EXPECT_LE(parsed.mainCodes[i - 1], parsed.mainCodes[i]) << "entries sorted";
}

// A scratch folder this test made; removed with its files afterwards.
class ScratchDir
{
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/vv_tagwrite_XXXXXX";
        if (mkdtemp(pattern))
            fPath = pattern;
    }
    ~ScratchDir()
    {
        for (const std::string& f : fFiles)
            std::remove(f.c_str());
        if (!fPath.empty())
            rmdir(fPath.c_str());
    }
    std::string Write(const char* name, const Bytes& bytes)
    {
        const std::string path = fPath + "/" + name;
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            fFiles.push_back(path);
        }
        return path;
    }
    bool Ok() const { return !fPath.empty(); }

private:
    std::string fPath;
    std::vector<std::string> fFiles;
};

bool HaveTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a fixed command on a path made by this test; returns its output and
// exit status.
std::string RunTool(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
    {
        status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

TEST_P(WrittenTiffFile, TiffdumpReadsIt)
{
    if (!HaveTool("tiffdump"))
        GTEST_SKIP() << "tiffdump not installed";
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Write("image.tif", written.bytes);
    int status = 0;
    const std::string out = RunTool("tiffdump '" + path + "'", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    for (const char* expected : {"ImageWidth (256) LONG (4) 1<4>", "Make (271) ASCII (2) 8<Velvane\\0>",
                                 "34665", "34853", "33723", "50721"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

TEST_P(WrittenTiffFile, ExiftoolValidatesIt)
{
    if (!HaveTool("exiftool"))
        GTEST_SKIP() << "exiftool not installed";
    ScratchDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path =
        dir.Write(GetParam().bigTIFF ? "image.btf" : "image.tif", written.bytes);
    int status = 0;
    const std::string out =
        RunTool("exiftool -validate -warning -error -a -G1 -s '" + path + "'", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_NE(out.find("Validate"), std::string::npos) << out;
    const std::string values =
        RunTool("exiftool -s -s -s -n -ISO -Make -LensModel '" + path + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(values, "200\nVelvane\n24-70mm\n");
    // The tool reads the GPS directory of BigTIFF files with the wrong tag
    // table, so the GPS value is checked in classic files only.
    if (!GetParam().bigTIFF)
    {
        EXPECT_EQ(RunTool("exiftool -s -s -s -n -GPSAltitude -GPSLatitude '" + path + "'", status),
                  "500\n47.5034277777778\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, WrittenTiffFile,
                         ::testing::Values(FileForm{false, false}, FileForm{false, true},
                                           FileForm{true, false}, FileForm{true, true}),
                         [](const auto& info) {
                             return std::string(info.param.bigTIFF ? "BigTIFF" : "Classic") +
                                    (info.param.bigEndian ? "BigEndian" : "LittleEndian");
                         });

} // namespace
