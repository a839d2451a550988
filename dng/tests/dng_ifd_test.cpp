#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_point.h"
#include "dng/dng_shared.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngError;

namespace
{

// Directories are copied only through Clone; a test subclass gets plain
// value semantics back so that cases can start from a fresh one.
class TestIfd : public dng_ifd
{
};

// Writes directory values in either byte order and offers them to an IFD the
// way the parse driver does: stream positioned at the value.
class IfdTagTest : public ::testing::TestWithParam<bool>
{
protected:
    dng_host host;
    dng_memory_stream stream{gDefaultDNGMemoryAllocator};
    TestIfd ifd;
    uint64 valueOffset = 0;

    void SetUp() override { stream.SetSwapBytes(GetParam()); }

    void PutValue(uint32 type, real64 v)
    {
        switch (type)
        {
        case ttByte:
        case ttUndefined:
        case ttAscii:
            stream.Put_uint8((uint8)v);
            break;
        case ttShort:
            stream.Put_uint16((uint16)v);
            break;
        case ttSShort:
            stream.Put_int16((int16)v);
            break;
        case ttLong:
        case ttIFD:
            stream.Put_uint32((uint32)(int64)v);
            break;
        case ttSLong:
            stream.Put_int32((int32)v);
            break;
        case ttRational:
        case ttSRational:
            // Whole numbers over 1, everything else in thousandths.
            if (v == std::floor(v))
            {
                stream.Put_int32((int32)v);
                stream.Put_uint32(1);
            }
            else
            {
                stream.Put_int32((int32)std::lround(v * 1000.0));
                stream.Put_uint32(1000);
            }
            break;
        case ttFloat:
            stream.Put_real32((real32)v);
            break;
        case ttDouble:
            stream.Put_real64(v);
            break;
        case ttLong8:
        case ttIFD8:
            stream.Put_uint64((uint64)v);
            break;
        default:
            FAIL() << "no writer for type " << type;
        }
    }

    // Appends the value and parses it; `count` defaults to the value count.
    bool Parse(uint32 code, uint32 type, const std::vector<real64>& values,
               std::optional<uint32> count = std::nullopt)
    {
        stream.SetWritePosition(stream.Length());
        valueOffset = stream.Position();
        for (real64 v : values)
            PutValue(type, v);
        stream.Flush();
        stream.SetReadPosition(valueOffset);
        return ifd.ParseTag(host, stream, 0, code, type, count.value_or((uint32)values.size()),
                            valueOffset);
    }

    bool ParseText(uint32 code, uint32 type, const std::string& bytes)
    {
        std::vector<real64> values;
        for (char c : bytes)
            values.push_back((uint8)c);
        return Parse(code, type, values);
    }

    // Appends bytes written by `write` and parses them as one entry whose
    // count defaults to the bytes written.
    bool ParseWritten(uint32 code, uint32 type, std::optional<uint32> count,
                      const std::function<void(dng_stream&)>& write)
    {
        stream.SetWritePosition(stream.Length());
        valueOffset = stream.Position();
        write(stream);
        const uint32 written = (uint32)(stream.Position() - valueOffset);
        stream.Flush();
        stream.SetReadPosition(valueOffset);
        return ifd.ParseTag(host, stream, 0, code, type, count.value_or(written), valueOffset);
    }
};

INSTANTIATE_TEST_SUITE_P(ByteOrder, IfdTagTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Big" : "Little"; });

struct ReadCase
{
    const char* name;
    uint32 code;
    uint32 type;
    std::vector<real64> values;
    std::function<real64(const dng_ifd&)> field;
    real64 expected;
};

// Stored types other than the expected one go through the converting readers.
TEST_P(IfdTagTest, ValuesOfAnyNumericTypeAreConverted)
{
    const ReadCase cases[] = {
        {"width short", tcImageWidth, ttShort, {100}, [](auto& i) { return i.fImageWidth; }, 100},
        {"width rational", tcImageWidth, ttRational, {70000}, [](auto& i) { return i.fImageWidth; }, 70000},
        {"length double", tcImageLength, ttDouble, {50}, [](auto& i) { return i.fImageLength; }, 50},
        {"bits long", tcBitsPerSample, ttLong, {12, 12, 12}, [](auto& i) { return i.fBitsPerSample[2]; }, 12},
        {"bits limited", tcBitsPerSample, ttShort, {40}, [](auto& i) { return i.fBitsPerSample[0]; }, 32},
        {"compression zero", tcCompression, ttShort, {0}, [](auto& i) { return i.fCompression; }, 1},
        {"compression long", tcCompression, ttLong, {8}, [](auto& i) { return i.fCompression; }, 8},
        {"orientation long", tcOrientation, ttLong, {6}, [](auto& i) { return i.fOrientation; }, 6},
        {"spp byte", tcSamplesPerPixel, ttByte, {3}, [](auto& i) { return i.fSamplesPerPixel; }, 3},
        {"xres double", tcXResolution, ttDouble, {300.5}, [](auto& i) { return i.fXResolution; }, 300.5},
        {"yres rational", tcYResolution, ttRational, {72}, [](auto& i) { return i.fYResolution; }, 72},
        {"rows per strip", tcRowsPerStrip, ttShort, {16}, [](auto& i) { return i.fTileLength + 1000 * i.fUsesStrips; }, 1016},
        {"tile width", tcTileWidth, ttShort, {256}, [](auto& i) { return i.fTileWidth + 1000 * i.fUsesTiles; }, 1256},
        {"jpeg format", tcJPEGInterchangeFormat, ttLong8, {4096}, [](auto& i) { return (real64)i.fJPEGInterchangeFormat; }, 4096},
        {"ycbcr sub", tcYCbCrSubSampling, ttLong, {2, 1}, [](auto& i) { return i.fYCbCrSubSampleH * 10 + i.fYCbCrSubSampleV; }, 21},
        {"refbw long", tcReferenceBlackWhite, ttLong, {0, 255, 128, 255, 128, 255}, [](auto& i) { return i.fReferenceBlackWhite[5]; }, 255},
        {"cfa dim long", tcCFARepeatPatternDim, ttLong, {2, 3}, [](auto& i) { return i.fCFARepeatPatternRows * 10 + i.fCFARepeatPatternCols; }, 23},
        {"white short", tcWhiteLevel, ttShort, {4095}, [](auto& i) { return i.fWhiteLevel[0]; }, 4095},
        {"scale long", tcDefaultScale, ttLong, {2, 1}, [](auto& i) { return i.fDefaultScaleH.As_real64(); }, 2},
        {"crop origin short", tcDefaultCropOrigin, ttShort, {8, 6}, [](auto& i) { return i.fDefaultCropOriginV.As_real64(); }, 6},
        {"crop size rational", tcDefaultCropSize, ttRational, {99.5, 40}, [](auto& i) { return i.fDefaultCropSizeH.As_real64(); }, 99.5},
        {"green split short", tcBayerGreenSplit, ttShort, {300}, [](auto& i) { return i.fBayerGreenSplit; }, 300},
        {"anti alias", tcAntiAliasStrength, ttRational, {0.5}, [](auto& i) { return i.fAntiAliasStrength.As_real64(); }, 0.5},
        {"active area signed", tcActiveArea, ttSLong, {-2, 4, 50, 100}, [](auto& i) { return i.fActiveArea.t; }, -2},
        {"nr applied", tcNoiseReductionApplied, ttRational, {0.25}, [](auto& i) { return i.fNoiseReductionApplied.As_real64(); }, 0.25},
        {"color space", tcPreviewColorSpace, ttShort, {2}, [](auto& i) { return i.fPreviewInfo.fColorSpace; }, 2},
        {"sub tile block", tcSubTileBlockSize, ttShort, {2, 4}, [](auto& i) { return i.fSubTileBlockRows * 10 + i.fSubTileBlockCols; }, 24},
        {"row interleave", tcRowInterleaveFactor, ttShort, {2}, [](auto& i) { return i.fRowInterleaveFactor; }, 2},
        {"column interleave", tcColumnInterleaveFactor, ttLong, {3}, [](auto& i) { return i.fColumnInterleaveFactor; }, 3},
        {"preview gain", tcRawToPreviewGain, ttRational, {1.5}, [](auto& i) { return i.fPreviewInfo.fRawToPreviewGain; }, 1.5},
        {"cache version", tcCacheVersion, ttShort, {7}, [](auto& i) { return i.fPreviewInfo.fCacheVersion; }, 7},
        {"user crop", tcDefaultUserCrop, ttRational, {0.1, 0.2, 0.9, 0.8}, [](auto& i) { return i.fDefaultUserCropR.As_real64(); }, 0.8},
        {"mask sub area", tcMaskSubArea, ttLong, {1, 2, 3, 4}, [](auto& i) { return i.fMaskSubArea[3]; }, 4},
        {"jxl distance", tcJXLDistance, ttFloat, {1.5}, [](auto& i) { return i.fJXLDistance; }, 1.5},
        {"jxl effort signed", tcJXLEffort, ttLong, {-1.0}, [](auto& i) { return i.fJXLEffort; }, -1},
        {"jxl speed", tcJXLDecodeSpeed, ttLong, {3}, [](auto& i) { return i.fJXLDecodeSpeed; }, 3},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ifd = TestIfd();
        ASSERT_TRUE(Parse(c.code, c.type, c.values));
        EXPECT_DOUBLE_EQ(c.field(ifd), c.expected);
    }
}

struct RefuseCase
{
    const char* name;
    uint32 code;
    uint32 type;
    std::vector<real64> values;
    std::optional<uint32> count;
};

// A violated requirement leaves the entry for the next handler: nothing of
// the value is consumed.
TEST_P(IfdTagTest, BrokenRequirementsRefuseTheEntryUnread)
{
    const RefuseCase cases[] = {
        {"unknown code", tcMake, ttAscii, {65, 0}, {}},
        {"bits count 0", tcBitsPerSample, ttShort, {8}, 0u},
        {"extra samples beyond spp", tcExtraSamples, ttShort, {0, 0}, {}},
        {"sample format not spp", tcSampleFormat, ttShort, {1, 1}, {}},
        {"ycbcr coefficients", tcYCbCrCoefficients, ttRational, {1, 1}, {}},
        {"ycbcr subsampling", tcYCbCrSubSampling, ttShort, {2}, {}},
        {"refbw", tcReferenceBlackWhite, ttRational, {0, 1, 2, 3, 4}, {}},
        {"xmp outside a mask", tcXMP, ttByte, {60, 120}, {}},
        {"cfa dim count", tcCFARepeatPatternDim, ttShort, {2, 2, 2}, {}},
        {"cfa pattern short", tcCFAPattern, ttShort, {0}, {}},
        {"plane color count 2", tcCFAPlaneColor, ttByte, {0, 1}, {}},
        {"plane color count 5", tcCFAPlaneColor, ttByte, {0, 1, 2, 3, 4}, {}},
        {"plane color short", tcCFAPlaneColor, ttShort, {0, 1, 2}, {}},
        {"black dim count", tcBlackLevelRepeatDim, ttShort, {2}, {}},
        {"black level count", tcBlackLevel, ttShort, {0, 0}, {}},
        {"white count", tcWhiteLevel, ttShort, {255, 255}, {}},
        {"default scale", tcDefaultScale, ttRational, {1}, {}},
        {"crop origin", tcDefaultCropOrigin, ttShort, {1, 2, 3}, {}},
        {"crop size", tcDefaultCropSize, ttShort, {1}, {}},
        {"sharpness outside enhanced", tcBaselineSharpness, ttRational, {2}, {}},
        {"active area", tcActiveArea, ttShort, {0, 0, 10}, {}},
        {"masked areas", tcMaskedAreas, ttShort, {0, 0, 1, 1, 2, 2}, {}},
        {"nr applied type", tcNoiseReductionApplied, ttShort, {1}, {}},
        {"nr applied count", tcNoiseReductionApplied, ttRational, {1, 1}, {}},
        {"digest count", tcPreviewSettingsDigest, ttByte, std::vector<real64>(15, 1), {}},
        {"digest type", tcPreviewSettingsDigest, ttUndefined, std::vector<real64>(16, 1), {}},
        {"sub tile block", tcSubTileBlockSize, ttShort, {2}, {}},
        {"row interleave", tcRowInterleaveFactor, ttShort, {2, 2}, {}},
        {"column interleave", tcColumnInterleaveFactor, ttShort, {2, 2}, {}},
        {"noise odd", tcNoiseProfile, ttDouble, {1, 2, 3}, {}},
        {"noise empty", tcNoiseProfile, ttDouble, {1, 2}, 0u},
        {"noise type", tcNoiseProfile, ttRational, {1, 2}, {}},
        {"preview gain", tcRawToPreviewGain, ttDouble, {1, 2}, {}},
        {"cache version", tcCacheVersion, ttLong, {1, 2}, {}},
        {"user crop", tcDefaultUserCrop, ttRational, {0, 0, 1}, {}},
        {"gain table map type", tcProfileGainTableMap, ttByte, {0}, {}},
        {"gain table map 2 type", tcProfileGainTableMap2, ttLong, {0}, {}},
        {"image stats type", tcImageStats, ttByte, {0}, {}},
        {"jxl distance type", tcJXLDistance, ttDouble, {1}, {}},
        {"jxl effort type", tcJXLEffort, ttShort, {1}, {}},
        {"jxl speed type", tcJXLDecodeSpeed, ttSLong, {1}, {}},
        {"gain map metadata type", tcGainMapMetadata, ttByte, {0}, {}},
    };
    for (const RefuseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ifd = TestIfd();
        EXPECT_FALSE(Parse(c.code, c.type, c.values, c.count));
        EXPECT_EQ(stream.Position(), valueOffset);
    }
}

TEST_P(IfdTagTest, MalformedValuesEndTheParse)
{
    ExpectDngError([&] { Parse(tcBitsPerSample, ttShort, {16, 16, 16, 16, 16, 16, 8}); },
                   dng_error_bad_format, "BitsPerSample not equal for all samples");
    ifd = TestIfd();
    ifd.fSamplesPerPixel = 6;
    ExpectDngError([&] { Parse(tcSampleFormat, ttShort, {1, 1, 1, 1, 1, 3}); },
                   dng_error_bad_format, "SampleFormat not equal for all samples");
    ExpectDngError([&] { Parse(tcGainMapMetadata, ttUndefined, {0}, 4194305u); },
                   dng_error_bad_format, "Gain map metadata block too large");

    // Pattern sizes are products of file values; overflow is an error, not
    // a wrap-around that happens to match the count.
    ifd.fCFARepeatPatternRows = 65536;
    ifd.fCFARepeatPatternCols = 65536;
    ExpectDngError([&] { Parse(tcCFAPattern, ttByte, {0}, 0u); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");
    ifd.fBlackLevelRepeatRows = 65536;
    ifd.fBlackLevelRepeatCols = 256;
    ifd.fSamplesPerPixel = 256;
    ExpectDngError([&] { Parse(tcBlackLevel, ttShort, {0}, 0u); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");
}

TEST_P(IfdTagTest, ValuesOutsideTheStreamFailBeforeAllocating)
{
    ifd.fNewSubFileType = dng_ifd::kSemanticMask;
    ExpectDngError([&] { Parse(tcXMP, ttUndefined, {60}, dng_ifd::kMaxSemanticXMPBytes); },
                   dng_error_end_of_file, "Tag value runs past the end of the stream");
    EXPECT_FALSE(ifd.fSemanticXMP);
    ExpectDngError([&] { Parse(tcGainMapMetadata, ttUndefined, {1, 2}, 3u); },
                   dng_error_end_of_file, "Tag value runs past the end of the stream");
    EXPECT_FALSE(ifd.fGainMapMetadata);
    try
    {
        Parse(tcWhiteLevel, ttLong, {}, 1u);
        ADD_FAILURE() << "read past the end";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_end_of_file);
    }
}

TEST_P(IfdTagTest, ColorFilterPattern)
{
    ASSERT_TRUE(Parse(tcCFARepeatPatternDim, ttShort, {2, 2}));
    ASSERT_TRUE(Parse(tcCFAPattern, ttByte, {0, 1, 1, 2}));
    EXPECT_EQ(ifd.fCFAPattern[0][0], 0);
    EXPECT_EQ(ifd.fCFAPattern[0][1], 1);
    EXPECT_EQ(ifd.fCFAPattern[1][0], 1);
    EXPECT_EQ(ifd.fCFAPattern[1][1], 2);
    EXPECT_EQ(ifd.fCFAPattern[2][2], 255);

    ASSERT_TRUE(Parse(tcCFAPlaneColor, ttByte, {2, 1, 0}));
    const uint8 expectedPlanes[4] = {2, 1, 0, 255};
    EXPECT_EQ(0, std::memcmp(ifd.fCFAPlaneColor, expectedPlanes, 4));
    ASSERT_TRUE(Parse(tcCFAPlaneColor, ttByte, {0, 1, 2, 3}));
    EXPECT_EQ(ifd.fCFAPlaneColor[3], 3);

    // Dimensions beyond the fixed pattern and counts that do not match the
    // dimensions leave the pattern as it was.
    dng_ifd fresh;
    for (auto dims : {std::vector<real64>{9, 1}, std::vector<real64>{2, 2}})
    {
        ifd = TestIfd();
        ASSERT_TRUE(Parse(tcCFARepeatPatternDim, ttShort, dims));
        EXPECT_FALSE(Parse(tcCFAPattern, ttByte, std::vector<real64>(9, 0)));
        EXPECT_EQ(0, std::memcmp(ifd.fCFAPattern, fresh.fCFAPattern, sizeof(fresh.fCFAPattern)));
    }
}

TEST_P(IfdTagTest, BlackLevelsFillRowColumnSample)
{
    ASSERT_TRUE(Parse(tcSamplesPerPixel, ttShort, {2}));
    ASSERT_TRUE(Parse(tcBlackLevelRepeatDim, ttShort, {2, 1}));
    ASSERT_TRUE(Parse(tcBlackLevel, ttRational, {1, 2, 3.5, 4}));
    EXPECT_EQ(ifd.fBlackLevel[0][0][0], 1.0);
    EXPECT_EQ(ifd.fBlackLevel[0][0][1], 2.0);
    EXPECT_EQ(ifd.fBlackLevel[1][0][0], 3.5);
    EXPECT_EQ(ifd.fBlackLevel[1][0][1], 4.0);

    // A matching count with an unusable repeat size is still refused.
    ifd = TestIfd();
    ASSERT_TRUE(Parse(tcBlackLevelRepeatDim, ttShort, {9, 1}));
    EXPECT_FALSE(Parse(tcBlackLevel, ttShort, std::vector<real64>(9, 5)));
    EXPECT_EQ(ifd.fBlackLevel[0][0][0], 0.0);
}

TEST_P(IfdTagTest, StripAndTileListsAreLocatedAndShortOnesRead)
{
    ASSERT_TRUE(Parse(tcStripOffsets, ttLong8, {8, 0x100000000}));
    EXPECT_TRUE(ifd.fUsesStrips);
    EXPECT_EQ(ifd.fTileOffsetsType, (uint32)ttLong8);
    EXPECT_EQ(ifd.fTileOffsetsCount, 2u);
    EXPECT_EQ(ifd.fTileOffsetsOffset, valueOffset);
    EXPECT_EQ(ifd.fTileOffset[1], 0x100000000ull);

    ASSERT_TRUE(Parse(tcStripByteCounts, ttShort, {10, 20}));
    EXPECT_EQ(ifd.fTileByteCount[1], 20u);

    ifd = TestIfd();
    ASSERT_TRUE(Parse(tcTileOffsets, ttLong, std::vector<real64>(33, 77)));
    EXPECT_TRUE(ifd.fUsesTiles);
    EXPECT_EQ(ifd.fTileOffsetsCount, 33u);
    EXPECT_EQ(ifd.fTileOffsetsOffset, valueOffset);
    EXPECT_EQ(ifd.fTileOffset[0], 0u);

    ASSERT_TRUE(Parse(tcSubIFDs, ttIFD, {100, 200, 300}));
    EXPECT_EQ(ifd.fSubIFDsCount, 3u);
    EXPECT_EQ(ifd.fSubIFDsType, (uint32)ttIFD);
    EXPECT_EQ(ifd.fSubIFDsOffset, valueOffset);

    ASSERT_TRUE(Parse(tcOpcodeList2, ttUndefined, {1, 2, 3, 4, 5}));
    EXPECT_EQ(ifd.fOpcodeList2Count, 5u);
    EXPECT_EQ(ifd.fOpcodeList2Offset, valueOffset);
    ASSERT_TRUE(Parse(tcLinearizationTable, ttShort, {0, 10, 20}));
    EXPECT_EQ(ifd.fLinearizationTableCount, 3u);
    EXPECT_EQ(ifd.fLinearizationTableOffset, valueOffset);
}

TEST_P(IfdTagTest, MaskedAreasAndNoiseProfileKeepAtMostFour)
{
    std::vector<real64> areas;
    for (int j = 0; j < 5; j++)
        areas.insert(areas.end(), {0.0 + j, 1.0 + j, 2.0 + j, 3.0 + j});
    ASSERT_TRUE(Parse(tcMaskedAreas, ttShort, areas));
    EXPECT_EQ(ifd.fMaskedAreaCount, 4u);
    EXPECT_EQ(ifd.fMaskedArea[3], dng_rect(3, 4, 5, 6));

    ASSERT_TRUE(Parse(tcNoiseProfile, ttDouble, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(ifd.fNoiseProfile.NumFunctions(), 4u);
    EXPECT_EQ(ifd.fNoiseProfile.NoiseFunction(3), dng_noise_function(7, 8));
    ASSERT_TRUE(Parse(tcNoiseProfile, ttDouble, {0.5, 0.25}));
    EXPECT_EQ(ifd.fNoiseProfile.NumFunctions(), 1u);
}

TEST_P(IfdTagTest, SubFileTypeDecidesWhatTheDirectoryTakes)
{
    ASSERT_TRUE(Parse(tcNewSubFileType, ttLong, {0}));
    EXPECT_TRUE(ifd.fUsesNewSubFileType);
    EXPECT_FALSE(ifd.fPreviewInfo.fIsPrimary);
    ASSERT_TRUE(Parse(tcNewSubFileType, ttLong, {1}));
    EXPECT_TRUE(ifd.fPreviewInfo.fIsPrimary);

    ASSERT_TRUE(Parse(tcNewSubFileType, ttLong, {16}));
    EXPECT_EQ(ifd.fDefaultScaleH, dng_urational(0, 0));
    EXPECT_EQ(ifd.fBestQualityScale, dng_urational(0, 0));
    EXPECT_EQ(ifd.fDefaultCropOriginV, dng_urational(0, 0));
    ASSERT_TRUE(Parse(tcBaselineSharpness, ttRational, {1.5}));
    EXPECT_EQ(ifd.fBaselineSharpness.As_real64(), 1.5);

    ifd = TestIfd();
    ASSERT_TRUE(Parse(tcNewSubFileType, ttLong, {dng_ifd::kSemanticMask}));
    ASSERT_TRUE(ParseText(tcXMP, ttUndefined, "<x/>"));
    ASSERT_TRUE(ifd.fSemanticXMP);
    EXPECT_EQ(std::string(ifd.fSemanticXMP->Buffer_char(), ifd.fSemanticXMP->LogicalSize()),
              "<x/>");
}

TEST_P(IfdTagTest, TextsDigestsAndBlocks)
{
    ASSERT_TRUE(ParseText(tcPreviewApplicationName, ttAscii, std::string("Dev  \0", 6)));
    EXPECT_STREQ(ifd.fPreviewInfo.fApplicationName.Get(), "Dev  ");
    ASSERT_TRUE(ParseText(tcPreviewDateTime, ttByte, "2026-01-02"));
    EXPECT_STREQ(ifd.fPreviewInfo.fDateTime.Get(), "2026-01-02");
    ASSERT_TRUE(ParseText(tcSemanticName, ttAscii, std::string("Sky\0", 4)));
    EXPECT_STREQ(ifd.fSemanticName.Get(), "Sky");

    std::vector<real64> digest;
    for (int j = 0; j < 16; j++)
        digest.push_back(j + 1);
    ASSERT_TRUE(Parse(tcPreviewSettingsDigest, ttByte, digest));
    EXPECT_EQ(ifd.fPreviewInfo.fSettingsDigest.data[15], 16);

    ASSERT_TRUE(Parse(tcJPEGTables, ttUndefined, {1, 2, 3}));
    EXPECT_EQ(ifd.fJPEGTablesCount, 3u);
    EXPECT_EQ(ifd.fJPEGTablesOffset, valueOffset);

    ASSERT_TRUE(Parse(tcGainMapMetadata, ttUndefined, {9, 8, 7}));
    ASSERT_TRUE(ifd.fGainMapMetadata);
    ASSERT_EQ(ifd.fGainMapMetadata->LogicalSize(), 3u);
    EXPECT_EQ(ifd.fGainMapMetadata->Buffer_uint8()[2], 7);
}

TEST_P(IfdTagTest, OrientationRemembersWhereAndHowItWasStored)
{
    ASSERT_TRUE(Parse(tcOrientation, ttShort, {8}));
    EXPECT_EQ(ifd.fOrientation, 8u);
    EXPECT_EQ(ifd.fOrientationType, (uint32)ttShort);
    EXPECT_EQ(ifd.fOrientationBigEndian, GetParam());
    // The stream does not know its place in a file, so neither does the IFD.
    EXPECT_EQ(ifd.fOrientationOffset, ~uint64(0));
}

std::unique_ptr<dng_gain_table_map> MakeGainMap(real32 gamma)
{
    const real32 weights[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    auto map = std::make_unique<dng_gain_table_map>(
        gDefaultDNGMemoryAllocator, dng_point(2, 2), dng_point_real64(0.5, 0.5),
        dng_point_real64(0.0, 0.0), 2, weights, dng_gain_table_map::kDataType_Float32, gamma);
    for (uint32 i = 0; i < map->SampleCount(); ++i)
        map->Table()[i] = 1.0f + (real32)i;
    return map;
}

TEST_P(IfdTagTest, SecondGainTableMapFormWinsInEitherOrder)
{
    const auto first = MakeGainMap(1.0f);
    const auto second = MakeGainMap(0.5f);
    const auto parseMap = [&](const dng_gain_table_map& map, bool version2) {
        return ParseWritten(version2 ? tcProfileGainTableMap2 : tcProfileGainTableMap,
                            ttUndefined, std::nullopt,
                            [&](dng_stream& s) { map.PutStream(s, version2); });
    };

    ifd = TestIfd();
    ASSERT_TRUE(parseMap(*second, true));
    ASSERT_TRUE(parseMap(*first, false));
    EXPECT_EQ(ifd.fProfileGainTableMapVersion, 2u);
    EXPECT_EQ(ifd.fProfileGainTableMap->Gamma(), 0.5f);

    ifd = TestIfd();
    ASSERT_TRUE(parseMap(*first, false));
    EXPECT_EQ(ifd.fProfileGainTableMapVersion, 1u);
    ASSERT_TRUE(parseMap(*second, true));
    EXPECT_EQ(ifd.fProfileGainTableMapVersion, 2u);
    EXPECT_EQ(ifd.fProfileGainTableMap->Gamma(), 0.5f);
}

TEST_P(IfdTagTest, GainTableMapLongerThanItsCountIsAnError)
{
    const auto map = MakeGainMap(1.0f);
    for (bool version2 : {false, true})
    {
        ifd = TestIfd();
        ExpectDngError(
            [&] {
                ParseWritten(version2 ? tcProfileGainTableMap2 : tcProfileGainTableMap,
                             ttUndefined, 4, [&](dng_stream& s) { map->PutStream(s, version2); });
            },
            dng_error_bad_format,
            version2 ? "tcProfileGainTableMap2 parse error" : "tcProfileGainTableMap parse error");
    }
}

// ---------------------------------------------------------------------------

TEST(IfdPostParse, MinimalDirectoryGetsItsDefaults)
{
    dng_ifd ifd;
    ifd.fImageWidth = 100;
    ifd.fImageLength = 50;
    ifd.fPlanarConfiguration = 2;
    ifd.PostParse();
    EXPECT_EQ(ifd.fPlanarConfiguration, 1u);
    EXPECT_EQ(ifd.fTileWidth, 100u);
    EXPECT_EQ(ifd.fTileLength, 50u);
    EXPECT_EQ(ifd.fActiveArea, dng_rect(0, 0, 50, 100));
    EXPECT_EQ(ifd.fDefaultCropSizeH, dng_urational(100, 1));
    EXPECT_EQ(ifd.fDefaultCropSizeV, dng_urational(50, 1));
    for (real64 white : ifd.fWhiteLevel)
        EXPECT_EQ(white, 0.0);
}

TEST(IfdPostParse, DefaultsDependOnTheImage)
{
    struct Case
    {
        const char* name;
        std::function<void(dng_ifd&)> setup;
        std::function<void(const dng_ifd&)> check;
    };
    const Case cases[] = {
        {"32-bit white", [](dng_ifd& i) { i.fBitsPerSample[0] = 32; },
         [](const dng_ifd& i) { EXPECT_EQ(i.fWhiteLevel[3], 4294967295.0); }},
        {"float white", [](dng_ifd& i) { i.fBitsPerSample[0] = 16; i.fSampleFormat[0] = 3; },
         [](const dng_ifd& i) { EXPECT_EQ(i.fWhiteLevel[0], 1.0); }},
        {"given white kept", [](dng_ifd& i) { i.fBitsPerSample[0] = 12; i.fWhiteLevel[0] = 4000; },
         [](const dng_ifd& i) {
             EXPECT_EQ(i.fWhiteLevel[0], 4000.0);
             EXPECT_EQ(i.fWhiteLevel[1], 4095.0);
         }},
        {"active area sets crop", [](dng_ifd& i) { i.fActiveArea = dng_rect(2, 4, 40, 90); },
         [](const dng_ifd& i) {
             EXPECT_EQ(i.fDefaultCropSizeH, dng_urational(86, 1));
             EXPECT_EQ(i.fDefaultCropSizeV, dng_urational(38, 1));
         }},
        {"enhanced keeps crop unset", [](dng_ifd& i) { i.fNewSubFileType = 16; },
         [](const dng_ifd& i) { EXPECT_EQ(i.fDefaultCropSizeH.d, 0u); }},
        {"anti alias above one", [](dng_ifd& i) { i.fAntiAliasStrength = dng_urational(3, 2); },
         [](const dng_ifd& i) { EXPECT_EQ(i.fAntiAliasStrength, dng_urational(1, 1)); }},
        {"planar kept with samples", [](dng_ifd& i) { i.fSamplesPerPixel = 3; i.fPlanarConfiguration = 2; },
         [](const dng_ifd& i) { EXPECT_EQ(i.fPlanarConfiguration, 2u); }},
        {"disjoint masked areas kept",
         [](dng_ifd& i) {
             i.fActiveArea = dng_rect(0, 10, 50, 100);
             i.fMaskedAreaCount = 2;
             i.fMaskedArea[0] = dng_rect(0, 0, 25, 10);
             i.fMaskedArea[1] = dng_rect(25, 0, 50, 10);
         },
         [](const dng_ifd& i) { EXPECT_EQ(i.fMaskedAreaCount, 2u); }},
        {"overlapping masked areas dropped",
         [](dng_ifd& i) {
             i.fActiveArea = dng_rect(0, 10, 50, 100);
             i.fMaskedAreaCount = 2;
             i.fMaskedArea[0] = dng_rect(0, 0, 30, 10);
             i.fMaskedArea[1] = dng_rect(25, 0, 50, 10);
         },
         [](const dng_ifd& i) { EXPECT_EQ(i.fMaskedAreaCount, 0u); }},
        {"masked area over active area dropped",
         [](dng_ifd& i) {
             i.fActiveArea = dng_rect(0, 10, 50, 100);
             i.fMaskedAreaCount = 1;
             i.fMaskedArea[0] = dng_rect(0, 0, 50, 11);
         },
         [](const dng_ifd& i) { EXPECT_EQ(i.fMaskedAreaCount, 0u); }},
        {"masked area outside image dropped",
         [](dng_ifd& i) {
             i.fActiveArea = dng_rect(0, 10, 50, 100);
             i.fMaskedAreaCount = 1;
             i.fMaskedArea[0] = dng_rect(0, -4, 50, 0);
         },
         [](const dng_ifd& i) { EXPECT_EQ(i.fMaskedAreaCount, 0u); }},
        {"bad noise profile emptied",
         [](dng_ifd& i) { i.fNoiseProfile = dng_noise_profile({{0.0, 1.0}}); },
         [](const dng_ifd& i) { EXPECT_EQ(i.fNoiseProfile.NumFunctions(), 0u); }},
        {"good noise profile kept",
         [](dng_ifd& i) { i.fNoiseProfile = dng_noise_profile({{1e-5, 0.0}, {2e-5, 1e-7}}); },
         [](const dng_ifd& i) { EXPECT_EQ(i.fNoiseProfile.NumFunctions(), 2u); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_ifd ifd;
        ifd.fImageWidth = 100;
        ifd.fImageLength = 50;
        c.setup(ifd);
        ifd.PostParse();
        c.check(ifd);
    }
}

TEST(IfdPostParse, SizesBeyondSignedCoordinatesFail)
{
    dng_ifd ifd;
    ifd.fImageWidth = 0x80000000u;
    ifd.fImageLength = 10;
    ExpectDngError([&] { ifd.PostParse(); }, dng_error_unknown, "Overflow in dng_rect constructor");

    dng_ifd wide;
    wide.fImageWidth = 10;
    wide.fImageLength = 10;
    wide.fActiveArea.b = 10;
    wide.fActiveArea.l = -2147483647 - 1;
    wide.fActiveArea.r = 2147483647;
    ExpectDngError([&] { wide.PostParse(); }, dng_error_unknown,
                   "Overflow computing rectangle width");
}

// ---------------------------------------------------------------------------

TEST(IfdGeometry, TileCountsAndAreas)
{
    dng_ifd ifd;
    ifd.fImageWidth = 1000;
    ifd.fImageLength = 300;
    ifd.fTileWidth = 256;
    ifd.fTileLength = 128;
    ifd.fUsesTiles = true;
    EXPECT_EQ(ifd.TilesAcross(), 4u);
    EXPECT_EQ(ifd.TilesDown(), 3u);
    EXPECT_EQ(ifd.TilesPerImage(), 12u);
    ifd.fSamplesPerPixel = 3;
    ifd.fPlanarConfiguration = 2;
    EXPECT_EQ(ifd.TilesPerImage(), 36u);
    // Tiles are padded past the image; strips stop at its last row.
    EXPECT_EQ(ifd.TileArea(2, 3), dng_rect(256, 768, 384, 1024));
    ifd.fUsesTiles = false;
    ifd.fUsesStrips = true;
    EXPECT_EQ(ifd.TileArea(2, 0), dng_rect(256, 0, 300, 256));

    ifd.fTileWidth = 0;
    EXPECT_EQ(ifd.TilesAcross(), 0u);

    dng_ifd huge;
    huge.fImageWidth = huge.fImageLength = 0xFFFFFFFFu;
    huge.fTileWidth = huge.fTileLength = 1;
    EXPECT_EQ(huge.TilesAcross(), 0xFFFFFFFFu);
    ExpectDngError([&] { huge.TilesPerImage(); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");
    ExpectDngError([&] { huge.MaxTileDataSize(); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");
    ExpectDngError([&] { huge.TileArea(0x80000000u, 0); }, dng_error_overflow,
                   "Arithmetic overflow in ConvertUint32ToInt32");
}

TEST(IfdGeometry, TileByteCount)
{
    struct Case
    {
        uint32 compression, bits, samples, planar;
        dng_rect area;
        uint32 expected;
    };
    const Case cases[] = {
        {1, 16, 3, 1, dng_rect(0, 0, 10, 7), 7 * 6 * 10},
        {1, 12, 1, 1, dng_rect(0, 0, 2, 3), 5 * 2}, // 36 bits round up to 5 bytes
        {1, 12, 3, 2, dng_rect(0, 0, 2, 3), 5 * 2}, // one plane per tile
        {1, 12, 3, 100000, dng_rect(0, 0, 2, 3), 15 * 2},
        {1, 8, 1, 1, dng_rect(5, 5, 4, 4), 0},
        {7, 16, 3, 1, dng_rect(0, 0, 10, 7), 0},
    };
    for (const Case& c : cases)
    {
        dng_ifd ifd;
        ifd.fCompression = c.compression;
        ifd.fBitsPerSample[0] = c.bits;
        ifd.fSamplesPerPixel = c.samples;
        ifd.fPlanarConfiguration = c.planar;
        EXPECT_EQ(ifd.TileByteCount(c.area), c.expected) << c.bits << " " << c.planar;
    }

    dng_ifd big;
    big.fBitsPerSample[0] = 32;
    big.fSamplesPerPixel = 4;
    ExpectDngError([&] { big.TileByteCount(dng_rect(0, 0, 65536, 65536)); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");
}

TEST(IfdGeometry, MaxTileDataSizeAddsCompressionSlack)
{
    dng_ifd ifd;
    ifd.fImageWidth = 20;
    ifd.fImageLength = 20;
    ifd.fTileWidth = 10;
    ifd.fTileLength = 10;
    ifd.fBitsPerSample[0] = 12;
    ifd.fSamplesPerPixel = 1;
    // 10 * 12 bits = 15 bytes a row, 150 a tile; four tiles.
    EXPECT_EQ(ifd.MaxTileDataSize(), 150u * 4);
    ifd.fCompression = 8;
    EXPECT_EQ(ifd.MaxTileDataSize(), (150u + 0 + 12) * 4);
    ifd.fCompression = 7;
    EXPECT_EQ(ifd.MaxTileDataSize(), (150u + 37 + 1024) * 4);
    ifd.fTileLength = 3; // odd: 45 bytes become 46
    ifd.fCompression = 1;
    EXPECT_EQ(ifd.MaxTileDataSize(), 46u * 2 * 7);
}

TEST(IfdGeometry, FindTileAndStripSize)
{
    dng_ifd ifd;
    ifd.fImageWidth = 6000;
    ifd.fImageLength = 4000;
    ifd.fBitsPerSample[0] = 16;
    ifd.fSamplesPerPixel = 3;
    ifd.FindTileSize(1048576, 16, 16);
    EXPECT_EQ(ifd.fTileWidth, 400u);
    EXPECT_EQ(ifd.fTileLength, 400u);
    EXPECT_EQ(ifd.TilesAcross(), 15u);
    EXPECT_EQ(ifd.TilesDown(), 10u);
    EXPECT_TRUE(ifd.fUsesTiles);
    EXPECT_FALSE(ifd.fUsesStrips);

    // A small image is one tile whatever the target.
    dng_ifd small;
    small.fImageWidth = 30;
    small.fImageLength = 20;
    small.fBitsPerSample[0] = 8;
    small.FindTileSize(1048576, 16, 16);
    EXPECT_EQ(small.fTileWidth, 30u);
    EXPECT_EQ(small.fTileLength, 20u);

    ifd.FindStripSize(1048576, 16);
    EXPECT_EQ(ifd.fTileWidth, 6000u);
    // 29 rows fit the target: 138 strips of 29 rows, rounded up to 32.
    EXPECT_EQ(ifd.fTileLength, 32u);
    EXPECT_TRUE(ifd.fUsesStrips);
    EXPECT_FALSE(ifd.fUsesTiles);

    // A row larger than the target still makes strips of one cell.
    ifd.FindStripSize(100, 1);
    EXPECT_EQ(ifd.fTileLength, 1u);

    dng_ifd empty;
    empty.fBitsPerSample[0] = 8;
    empty.fImageLength = 10;
    ExpectDngError([&] { empty.FindTileSize(); }, dng_error_unknown,
                   "Bad number of tiles across in dng_ifd::FindTileSize");
    ExpectDngError([&] { empty.FindStripSize(); }, dng_error_unknown, "Division by zero");
    dng_ifd noSamples;
    noSamples.fImageWidth = noSamples.fImageLength = 10;
    ExpectDngError([&] { noSamples.FindTileSize(); }, dng_error_unknown, "Division by zero");
}

TEST(IfdGeometry, PixelTypeAndBaselineJPEG)
{
    struct PixelCase
    {
        uint32 bits, format, expected;
    };
    for (const PixelCase& c : {PixelCase{8, 1, ttByte}, PixelCase{12, 1, ttShort},
                               PixelCase{16, 1, ttShort}, PixelCase{24, 1, ttLong},
                               PixelCase{16, 3, ttFloat}})
    {
        dng_ifd ifd;
        ifd.fBitsPerSample[0] = c.bits;
        ifd.fSampleFormat[0] = c.format;
        EXPECT_EQ(ifd.PixelType(), c.expected) << c.bits << "/" << c.format;
    }

    struct JpegCase
    {
        uint32 compression, photometric, samples, planar, bits;
        bool expected;
    };
    const JpegCase jpegCases[] = {
        {34892, 32803, 1, 1, 8, true}, {7, 6, 3, 1, 8, true},  {7, 6, 3, 2, 8, false},
        {7, 2, 4, 1, 8, true},         {7, 2, 1, 1, 8, false}, {7, 1, 1, 1, 8, true},
        {7, 1, 3, 1, 8, false},        {7, 32803, 1, 1, 8, false}, {7, 1, 1, 1, 16, false},
        {1, 1, 1, 1, 8, false},
    };
    for (const JpegCase& c : jpegCases)
    {
        dng_ifd ifd;
        ifd.fCompression = c.compression;
        ifd.fPhotometricInterpretation = c.photometric;
        ifd.fSamplesPerPixel = c.samples;
        ifd.fPlanarConfiguration = c.planar;
        ifd.fBitsPerSample[0] = c.bits;
        EXPECT_EQ(ifd.IsBaselineJPEG(), c.expected)
            << c.compression << " " << c.photometric << " " << c.samples;
    }
}

TEST(Ifd, CloneCopiesValuesAndSharesBlocks)
{
    dng_host host;
    dng_ifd ifd;
    ifd.fImageWidth = 42;
    ifd.fSemanticName.Set("Sky");
    ifd.fNoiseProfile = dng_noise_profile({{1e-5, 1e-6}});
    ifd.fGainMapMetadata.reset(host.Allocate(8));
    std::unique_ptr<dng_ifd> copy(ifd.Clone());
    EXPECT_EQ(copy->fImageWidth, 42u);
    EXPECT_STREQ(copy->fSemanticName.Get(), "Sky");
    EXPECT_EQ(copy->fNoiseProfile.NumFunctions(), 1u);
    EXPECT_EQ(copy->fGainMapMetadata.get(), ifd.fGainMapMetadata.get());
    ifd.fSemanticName.Set("Sea");
    EXPECT_STREQ(copy->fSemanticName.Get(), "Sky");
}

TEST(Ifd, HostMakesPlainDirectoriesThatHoldNoReadableImage)
{
    dng_host host;
    std::unique_ptr<dng_ifd> ifd(host.MakeIFD());
    ASSERT_TRUE(ifd);
    EXPECT_EQ(ifd->fCompression, 1u);
    EXPECT_EQ(ifd->fCFAPattern[7][7], 255);
    // A fresh directory has no size, samples or data offsets.
    EXPECT_FALSE(ifd->CanRead());
}

// ---------------------------------------------------------------------------

// A 1000 x 600 12-bit Bayer main image in 256-pixel tiles, valid as it is;
// each case changes what it is about before PostParse.
struct Validity
{
    TestIfd ifd;
    dng_shared shared;

    Validity()
    {
        shared.fCameraProfile.fColorPlanes = 3;
        shared.fDNGBackwardVersion = 0x01010000;
        ifd.fUsesNewSubFileType = true;
        ifd.fImageWidth = 1000;
        ifd.fImageLength = 600;
        ifd.fBitsPerSample[0] = 12;
        ifd.fPhotometricInterpretation = 32803;
        ifd.fCFARepeatPatternRows = 2;
        ifd.fCFARepeatPatternCols = 2;
        ifd.fCFAPattern[0][0] = 0;
        ifd.fCFAPattern[0][1] = 1;
        ifd.fCFAPattern[1][0] = 1;
        ifd.fCFAPattern[1][1] = 2;
        ifd.fUsesTiles = true;
        ifd.fTileWidth = 256;
        ifd.fTileLength = 256;
    }

    void MakeRGB(uint32 bits)
    {
        ifd.fPhotometricInterpretation = 2;
        ifd.fSamplesPerPixel = 3;
        for (uint32 j = 0; j < 3; j++)
            ifd.fBitsPerSample[j] = bits;
    }

    void MakeLinearRaw(uint32 bits, bool isFloat)
    {
        ifd.fPhotometricInterpretation = 34892;
        ifd.fSamplesPerPixel = 3;
        for (uint32 j = 0; j < 3; j++)
        {
            ifd.fBitsPerSample[j] = bits;
            ifd.fSampleFormat[j] = isFloat ? 3 : 1;
        }
    }

    void Finish()
    {
        ifd.PostParse();
        ifd.fTileOffsetsCount = ifd.fTileByteCountsCount = ifd.TilesAcross() * ifd.TilesDown();
    }
};

TEST(IfdValidity, RulesAsATable)
{
    struct Case
    {
        const char* name;
        std::function<void(Validity&)> before;
        bool expected;
        std::function<void(Validity&)> after = nullptr;
    };
    const Case cases[] = {
        {"bayer main", [](Validity&) {}, true},
        {"no subfile type", [](Validity& v) { v.ifd.fUsesNewSubFileType = false; }, false},
        {"unknown subfile type", [](Validity& v) { v.ifd.fNewSubFileType = 2; }, false},
        {"65000 square", [](Validity& v) { v.ifd.fImageWidth = v.ifd.fImageLength = 65000; }, true},
        {"65001 wide", [](Validity& v) { v.ifd.fImageWidth = 65001; }, false},
        {"rgb main", [](Validity& v) { v.MakeRGB(8); }, false},
        {"rgb preview", [](Validity& v) { v.MakeRGB(8); v.ifd.fNewSubFileType = 1; }, true},
        {"12-bit rgb preview", [](Validity& v) { v.MakeRGB(12); v.ifd.fNewSubFileType = 1; }, false},
        {"cfa preview", [](Validity& v) { v.ifd.fNewSubFileType = 1; }, false},
        {"cfa with one-plane profile", [](Validity& v) { v.shared.fCameraProfile.fColorPlanes = 1; }, false},
        {"cfa six samples", [](Validity& v) { v.ifd.fSamplesPerPixel = 6; }, false},
        {"float linear raw 24", [](Validity& v) { v.MakeLinearRaw(24, true); }, true},
        {"float linear raw 20", [](Validity& v) { v.MakeLinearRaw(20, true); }, false},
        {"linear raw plane mismatch", [](Validity& v) { v.MakeLinearRaw(16, false); v.shared.fCameraProfile.fColorPlanes = 4; }, false},
        {"mixed bits", [](Validity& v) { v.MakeLinearRaw(16, false); v.ifd.fBitsPerSample[2] = 12; }, false},
        {"bits beyond samples", [](Validity& v) { v.ifd.fBitsPerSample[1] = 12; }, false},
        {"mixed sample formats", [](Validity& v) { v.MakeLinearRaw(16, false); v.ifd.fSampleFormat[1] = 3; }, false},
        {"deflate predictor 34893 integer", [](Validity& v) { v.ifd.fCompression = 8; v.ifd.fPredictor = 34893; }, true},
        {"deflate predictor 34893 float", [](Validity& v) { v.MakeLinearRaw(32, true); v.ifd.fCompression = 8; v.ifd.fPredictor = 34893; }, false},
        {"deflate predictor 34894 float", [](Validity& v) { v.MakeLinearRaw(32, true); v.ifd.fCompression = 8; v.ifd.fPredictor = 34894; }, true},
        {"predictor without deflate", [](Validity& v) { v.ifd.fPredictor = 2; }, false},
        {"jpeg cfa", [](Validity& v) { v.ifd.fCompression = 7; }, true},
        {"jpeg rgb preview", [](Validity& v) { v.MakeRGB(8); v.ifd.fNewSubFileType = 1; v.ifd.fCompression = 7; }, false},
        {"lossy jpeg cfa", [](Validity& v) { v.ifd.fCompression = 34892; }, false},
        {"lossy jpeg linear raw", [](Validity& v) { v.MakeLinearRaw(8, false); v.ifd.fCompression = 34892; }, true},
        {"jxl 12-bit cfa", [](Validity& v) { v.ifd.fCompression = 52546; }, true},
        {"jxl 32-bit cfa", [](Validity& v) { v.ifd.fBitsPerSample[0] = 32; v.ifd.fCompression = 52546; }, false},
        {"unknown compression", [](Validity& v) { v.ifd.fCompression = 5; }, false},
        {"fill order", [](Validity& v) { v.ifd.fFillOrder = 2; }, false},
        {"extra samples", [](Validity& v) { v.ifd.fExtraSamplesCount = 1; }, false},
        {"orientation 9", [](Validity& v) { v.ifd.fOrientation = 9; }, true},
        {"orientation 10", [](Validity& v) { v.ifd.fOrientation = 10; }, false},
        {"strips and tiles", [](Validity& v) { v.ifd.fUsesStrips = true; }, false},
        {"too few tile columns", [](Validity&) {}, false,
         [](Validity& v) { v.ifd.fTileOffsetsCount = v.ifd.fTileByteCountsCount = 3 * 3; }},
        {"byte counts differ", [](Validity&) {}, false, [](Validity& v) { v.ifd.fTileByteCountsCount--; }},
        {"cfa value outside planes", [](Validity& v) { v.ifd.fCFAPattern[1][1] = 3; }, false},
        {"active area needs 1.1", [](Validity& v) { v.ifd.fActiveArea = dng_rect(2, 2, 598, 998); v.shared.fDNGBackwardVersion = 0x01000000; }, false},
        {"active area with 1.1", [](Validity& v) { v.ifd.fActiveArea = dng_rect(2, 2, 598, 998); }, true},
        {"active area outside", [](Validity& v) { v.ifd.fActiveArea = dng_rect(0, 0, 601, 1000); }, false},
        {"linearization table", [](Validity& v) { v.ifd.fLinearizationTableType = ttShort; v.ifd.fLinearizationTableCount = 4096; }, true},
        {"linearization single entry", [](Validity& v) { v.ifd.fLinearizationTableType = ttShort; v.ifd.fLinearizationTableCount = 1; }, false},
        {"linearization long", [](Validity& v) { v.ifd.fLinearizationTableType = ttLong; v.ifd.fLinearizationTableCount = 4096; }, false},
        {"black repeat 9", [](Validity& v) { v.ifd.fBlackLevelRepeatRows = 9; }, false},
        {"delta h per column", [](Validity& v) { v.ifd.fBlackLevelDeltaHCount = 1000; }, true},
        {"delta h short", [](Validity& v) { v.ifd.fBlackLevelDeltaHCount = 999; }, false},
        {"delta v long", [](Validity& v) { v.ifd.fBlackLevelDeltaVCount = 601; }, false},
        {"white 4095", [](Validity& v) { v.ifd.fWhiteLevel[0] = 4095; }, true},
        {"white 4096", [](Validity& v) { v.ifd.fWhiteLevel[0] = 4096; }, false},
        {"white 4096 linearized", [](Validity& v) { v.ifd.fWhiteLevel[0] = 4096; v.ifd.fLinearizationTableType = ttShort; v.ifd.fLinearizationTableCount = 256; }, true},
        {"white below one", [](Validity& v) { v.ifd.fWhiteLevel[0] = 0.5; }, false},
        {"black equal white", [](Validity& v) { v.ifd.fBlackLevel[0][0][0] = 4095; }, false},
        {"unused black slot equal white", [](Validity& v) { v.ifd.fBlackLevel[7][7][3] = 4095; }, false},
        {"zero scale", [](Validity& v) { v.ifd.fDefaultScaleV = dng_urational(0, 1); }, false},
        {"best quality below one", [](Validity& v) { v.ifd.fBestQualityScale = dng_urational(1, 2); }, false},
        {"crop origin at width", [](Validity& v) { v.ifd.fDefaultCropOriginH = dng_urational(1000, 1); }, false},
        {"crop past active area", [](Validity& v) { v.ifd.fDefaultCropOriginH = dng_urational(10, 1); }, false},
        {"crop inside", [](Validity& v) { v.ifd.fDefaultCropOriginH = dng_urational(10, 1); v.ifd.fDefaultCropSizeH = dng_urational(990, 1); }, true},
        {"zero crop size", [](Validity& v) { v.ifd.fDefaultCropSizeV = dng_urational(0, 1); }, false},
        {"user crop on main", [](Validity& v) { v.ifd.fDefaultUserCropB = dng_urational(1, 2); }, true},
        {"user crop on preview", [](Validity& v) { v.MakeRGB(8); v.ifd.fNewSubFileType = 1; v.ifd.fDefaultUserCropB = dng_urational(1, 2); }, false},
        {"user crop inverted", [](Validity& v) { v.ifd.fDefaultUserCropT = dng_urational(1, 1); }, false},
        {"preview crop must be whole image", [](Validity& v) { v.MakeRGB(8); v.ifd.fNewSubFileType = 1; v.ifd.fDefaultCropSizeH = dng_urational(998, 1); }, false},
        {"row interleave with 1.1", [](Validity& v) { v.ifd.fRowInterleaveFactor = 2; }, false},
        {"row interleave with 1.2", [](Validity& v) { v.ifd.fRowInterleaveFactor = 2; v.shared.fDNGBackwardVersion = 0x01020000; }, true},
        {"row interleave zero", [](Validity& v) { v.ifd.fRowInterleaveFactor = 0; }, false},
        {"column interleave with 1.2", [](Validity& v) { v.ifd.fColumnInterleaveFactor = 2; v.shared.fDNGBackwardVersion = 0x01020000; }, false},
        {"column interleave with 1.7", [](Validity& v) { v.ifd.fColumnInterleaveFactor = 2; v.shared.fDNGBackwardVersion = 0x01070000; }, true},
        {"sub tile blocks", [](Validity& v) { v.ifd.fSubTileBlockRows = v.ifd.fSubTileBlockCols = 2; v.shared.fDNGBackwardVersion = 0x01020000; }, true},
        {"sub tile blocks uneven", [](Validity& v) { v.ifd.fSubTileBlockRows = 3; v.ifd.fSubTileBlockCols = 2; v.shared.fDNGBackwardVersion = 0x01020000; }, false},
        {"sub tile rows 1 cols 2", [](Validity& v) { v.ifd.fSubTileBlockCols = 2; }, false},
        {"gain map image needs colorimetric reference",
         [](Validity& v) { v.ifd.fNewSubFileType = 32; v.ifd.fPhotometricInterpretation = 52553; v.ifd.fBitsPerSample[0] = 16; }, false},
        {"gain map image",
         [](Validity& v) { v.ifd.fNewSubFileType = 32; v.ifd.fPhotometricInterpretation = 52553; v.ifd.fBitsPerSample[0] = 16; v.shared.fColorimetricReference = 1; }, true},
        {"semantic mask",
         [](Validity& v) { v.ifd.fNewSubFileType = 0x10004; v.ifd.fPhotometricInterpretation = 52527; v.ifd.fBitsPerSample[0] = 8; }, true},
        {"semantic mask 16-bit",
         [](Validity& v) { v.ifd.fNewSubFileType = 0x10004; v.ifd.fPhotometricInterpretation = 52527; v.ifd.fBitsPerSample[0] = 16; }, false},
        {"transparency mask",
         [](Validity& v) { v.ifd.fNewSubFileType = 4; v.ifd.fPhotometricInterpretation = 4; v.ifd.fBitsPerSample[0] = 8; }, true},
        {"depth map as mask",
         [](Validity& v) { v.ifd.fNewSubFileType = 8; v.ifd.fPhotometricInterpretation = 4; v.ifd.fBitsPerSample[0] = 8; }, false},
        {"enhanced with unset scale and crop",
         [](Validity& v) {
             v.MakeLinearRaw(16, true);
             v.ifd.fNewSubFileType = 16;
             v.ifd.fDefaultScaleH = v.ifd.fDefaultScaleV = v.ifd.fBestQualityScale = dng_urational(0, 0);
             v.ifd.fDefaultCropOriginH = v.ifd.fDefaultCropOriginV = dng_urational(0, 0);
         }, true},
        {"enhanced with user crop",
         [](Validity& v) { v.MakeLinearRaw(16, true); v.ifd.fNewSubFileType = 16; v.ifd.fDefaultUserCropR = dng_urational(1, 2); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Validity v;
        c.before(v);
        v.Finish();
        if (c.after)
            c.after(v);
        EXPECT_EQ(v.ifd.IsValidDNG(v.shared, 0), c.expected);
    }
}

TEST(IfdValidity, SizesThatCannotBeCheckedThrow)
{
    Validity v;
    v.Finish();
    v.ifd.fTileWidth = 0;
    ExpectDngError([&] { v.ifd.IsValidDNG(v.shared, 0); }, dng_error_unknown, "Division by zero");

    Validity wide;
    wide.ifd.fImageWidth = 0x80000000u;
    ExpectDngError([&] { wide.ifd.IsValidDNG(wide.shared, 0); }, dng_error_unknown,
                   "Overflow in dng_rect constructor");
}

TEST(IfdValidity, ColorFilterArray)
{
    struct Case
    {
        const char* name;
        std::function<void(Validity&)> change;
        bool expected;
    };
    const Case cases[] = {
        {"bayer", [](Validity&) {}, true},
        {"no rows", [](Validity& v) { v.ifd.fCFARepeatPatternRows = 0; }, false},
        {"nine columns", [](Validity& v) { v.ifd.fCFARepeatPatternCols = 9; }, false},
        {"no colour planes", [](Validity& v) { v.shared.fCameraProfile.fColorPlanes = 0; }, false},
        {"more planes than colours", [](Validity& v) { v.shared.fCameraProfile.fColorPlanes = 5; }, false},
        {"plane never used", [](Validity& v) { v.ifd.fCFAPattern[1][1] = 1; }, false},
        {"remapped plane colours",
         [](Validity& v) {
             v.ifd.fCFAPlaneColor[0] = 2;
             v.ifd.fCFAPlaneColor[2] = 0;
         },
         true},
        {"four colours",
         [](Validity& v) {
             v.shared.fCameraProfile.fColorPlanes = 4;
             v.ifd.fCFAPlaneColor[3] = 3;
             v.ifd.fCFAPattern[1][1] = 3;
             v.ifd.fCFARepeatPatternCols = 3;
             v.ifd.fCFAPattern[0][2] = 2;
             v.ifd.fCFAPattern[1][2] = 0;
         },
         true},
        {"layout 9", [](Validity& v) { v.ifd.fCFALayout = 9; }, true},
        {"layout 10", [](Validity& v) { v.ifd.fCFALayout = 10; }, false},
        {"layout 0", [](Validity& v) { v.ifd.fCFALayout = 0; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Validity v;
        c.change(v);
        EXPECT_EQ(v.ifd.IsValidCFA(v.shared, 0), c.expected);
    }
}

} // namespace
