// Reads profile streams written by dng/tests/tools/make_profile_stream_fixture.py,
// a writer independent of ours, so a byte-order or layout fault shared by
// our reader and writer cannot hide. The expectations repeat the script's
// values.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_camera_profile_info.h"
#include "dng/dng_stream.h"

namespace
{

std::vector<uint8> ReadFixture(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    std::ifstream f(std::string(root ? root : ".") + "/dng/tests/data/profiles/" + name,
                    std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    return std::vector<uint8>(std::istreambuf_iterator<char>(f),
                              std::istreambuf_iterator<char>());
}

typedef std::vector<int32> ratios; // in 1/10000, row-major; empty = no matrix

const ratios kCM1 = {6000, -1000, -500, -4000, 12000, 2000, -500, 1500, 5500};
const ratios kCM2 = {8000, -2000, -1000, -4500, 12500, 1500, -1000, 2000, 7000};
const ratios kCM3 = {9000, -3000, -1500, -5000, 13000, 1000, -1500, 2500, 8500};
const ratios kFM1 = {7000, 2000, 500, 3000, 7000, 0, 0, -1000, 8000};

struct map_expect
{
    uint32 count;
    real32 step; // sample i holds i * step
};

struct profile_case
{
    const char* file;
    bool bigEndian;
    const char* name;
    const char* uniqueModel;
    const char* copyright;
    const char* groupName;
    uint32 illuminants[3];
    ratios colorMatrices[3];
    ratios forwardMatrix1;
    uint32 embedPolicy;
    uint32 hues, sats, vals;
    map_expect hueSat[3];
    uint32 hueSatEncoding;
    uint32 lookHues, lookSats, lookVals;
    map_expect look;
    uint32 lookEncoding;
    std::vector<real32> toneCurve;
    dng_srational exposureOffset;
    uint32 blackRender;
    uint16 dynamicRange;
    real32 hintMax;
};

const profile_case kCases[] = {
    {"two_illuminants_be.dcp", true, "Fixture Standard", "Fixture Camera One", "CC0", "",
     {17, 21, 0}, {kCM1, kCM2, {}}, kFM1, 3, 6, 2, 1,
     {{36, 0.25f}, {18, -0.5f}, {0, 0.0f}}, 0, 0, 0, 0, {0, 0.0f}, 0,
     {0.0f, 0.0f, 0.5f, 0.625f, 1.0f, 1.0f}, {-50, 100}, 1, 1, 4.0f},
    {"three_illuminants_le.dcp", false, "Triple", "", "", "Fixtures",
     {17, 21, 255}, {kCM1, kCM2, kCM3}, {}, 0, 8, 4, 1,
     {{96, 0.125f}, {0, 0.0f}, {96, 0.0625f}}, 1, 4, 4, 2, {96, 0.5f}, 1,
     {0.0f, 0.0f, 1.0f, 1.0f}, {0, 100}, 0, 0, 0.0f},
};

void ExpectMatrix(const dng_matrix& m, const ratios& want, const char* what)
{
    if (want.empty())
    {
        EXPECT_TRUE(m.IsEmpty()) << what;
        return;
    }
    ASSERT_EQ(m.Rows(), 3u) << what;
    ASSERT_EQ(m.Cols(), 3u) << what;
    for (uint32 i = 0; i < 9; i++)
        EXPECT_DOUBLE_EQ(m[i / 3][i % 3], want[i] / 10000.0) << what << " entry " << i;
}

// A recorded location must point at the script's samples, read in the
// recorded byte order.
void ExpectSamples(const std::vector<uint8>& file, bool bigEndian,
                   const dng_camera_profile_data_location& where,
                   const std::vector<real32>& want, const char* what)
{
    ASSERT_EQ(where.fCount, want.size()) << what;
    if (want.empty())
        return;
    dng_stream stream(file.data(), (uint32)file.size());
    stream.SetSwapBytes(bigEndian);
    stream.SetReadPosition(where.fDataOffset);
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(stream.Get_real32(), want[i]) << what << " sample " << i;
}

std::vector<real32> Ramp(const map_expect& m)
{
    std::vector<real32> v(m.count);
    for (uint32 i = 0; i < m.count; i++)
        v[i] = (real32)(i * (double)m.step);
    return v;
}

TEST(CameraProfileStream, IndependentlyWrittenStreamsParseToTheirValues)
{
    for (const profile_case& c : kCases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<uint8> file = ReadFixture(c.file);
        ASSERT_FALSE(file.empty());
        dng_stream stream(file.data(), (uint32)file.size());
        dng_camera_profile_info info;
        ASSERT_TRUE(info.ParseExtended(stream));

        EXPECT_EQ(info.fBigEndian, c.bigEndian);
        EXPECT_EQ(info.fColorPlanes, 3u);
        EXPECT_STREQ(info.fProfileName.Get(), c.name);
        EXPECT_STREQ(info.fUniqueCameraModel.Get(), c.uniqueModel);
        EXPECT_STREQ(info.fProfileCopyright.Get(), c.copyright);
        EXPECT_STREQ(info.fProfileGroupName.Get(), c.groupName);

        EXPECT_EQ(info.fCalibrationIlluminant1, c.illuminants[0]);
        EXPECT_EQ(info.fCalibrationIlluminant2, c.illuminants[1]);
        EXPECT_EQ(info.fCalibrationIlluminant3, c.illuminants[2]);
        ExpectMatrix(info.fColorMatrix1, c.colorMatrices[0], "ColorMatrix1");
        ExpectMatrix(info.fColorMatrix2, c.colorMatrices[1], "ColorMatrix2");
        ExpectMatrix(info.fColorMatrix3, c.colorMatrices[2], "ColorMatrix3");
        ExpectMatrix(info.fForwardMatrix1, c.forwardMatrix1, "ForwardMatrix1");
        EXPECT_TRUE(info.fForwardMatrix2.IsEmpty());
        EXPECT_TRUE(info.fReductionMatrix1.IsEmpty());
        EXPECT_EQ(info.fEmbedPolicy, c.embedPolicy);

        EXPECT_EQ(info.fProfileHues, c.hues);
        EXPECT_EQ(info.fProfileSats, c.sats);
        EXPECT_EQ(info.fProfileVals, c.vals);
        ExpectSamples(file, c.bigEndian, info.fHueSatDeltas1, Ramp(c.hueSat[0]), "map 1");
        ExpectSamples(file, c.bigEndian, info.fHueSatDeltas2, Ramp(c.hueSat[1]), "map 2");
        ExpectSamples(file, c.bigEndian, info.fHueSatDeltas3, Ramp(c.hueSat[2]), "map 3");
        EXPECT_EQ(info.fHueSatMapEncoding, c.hueSatEncoding);
        EXPECT_EQ(info.fLookTableHues, c.lookHues);
        EXPECT_EQ(info.fLookTableSats, c.lookSats);
        EXPECT_EQ(info.fLookTableVals, c.lookVals);
        ExpectSamples(file, c.bigEndian, info.fLookTable, Ramp(c.look), "look table");
        EXPECT_EQ(info.fLookTableEncoding, c.lookEncoding);
        ExpectSamples(file, c.bigEndian, info.fToneCurve, c.toneCurve, "tone curve");

        EXPECT_EQ(info.fBaselineExposureOffset.n, c.exposureOffset.n);
        EXPECT_EQ(info.fBaselineExposureOffset.d, c.exposureOffset.d);
        EXPECT_EQ(info.fDefaultBlackRender, c.blackRender);
        EXPECT_EQ(info.fProfileDynamicRange.fVersion, 1);
        EXPECT_EQ(info.fProfileDynamicRange.fDynamicRange, c.dynamicRange);
        EXPECT_EQ(info.fProfileDynamicRange.fHintMaxOutputValue, c.hintMax);
        EXPECT_FALSE(info.fMaskedRGBTables);
        EXPECT_FALSE(info.fProfileGainTableMap);
    }
}

TEST(CameraProfileStream, CustomIlluminantCarriesItsWhite)
{
    const std::vector<uint8> file = ReadFixture("three_illuminants_le.dcp");
    ASSERT_FALSE(file.empty());
    dng_stream stream(file.data(), (uint32)file.size());
    dng_camera_profile_info info;
    ASSERT_TRUE(info.ParseExtended(stream));
    ASSERT_TRUE(info.fIlluminantData3.IsValid());
    EXPECT_EQ(info.fIlluminantData3.Type(), 0u);
    EXPECT_DOUBLE_EQ(info.fIlluminantData3.WhiteXY().x, 0.31);
    EXPECT_DOUBLE_EQ(info.fIlluminantData3.WhiteXY().y, 0.33);
    EXPECT_FALSE(info.fIlluminantData1.IsValid());
    EXPECT_FALSE(info.fIlluminantData2.IsValid());
}

TEST(CameraProfileStream, TruncatedStreamsAreRefusedNotOverread)
{
    // Cutting inside the directory or a value must end in false, however
    // far the reader got.
    const std::vector<uint8> file = ReadFixture("two_illuminants_be.dcp");
    ASSERT_FALSE(file.empty());
    for (size_t keep : {size_t(7), size_t(9), size_t(60), file.size() / 2, file.size() - 1})
    {
        const std::vector<uint8> cut(file.begin(), file.begin() + (std::ptrdiff_t)keep);
        dng_stream stream(cut.data(), (uint32)cut.size());
        dng_camera_profile_info info;
        EXPECT_FALSE(info.ParseExtended(stream)) << keep;
    }
}

} // namespace
