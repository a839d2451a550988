// The negative: colour balance setters, profile list maintenance and
// profile lookup, the raw-layout setters and queries, and the embedded raw
// file digest.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_camera_profile.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_memory.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

class test_negative : public dng_negative
{
  public:
    explicit test_negative(dng_host& host, uint32 channels = 3) : dng_negative(host)
    {
        SetColorChannels(channels);
    }
    void SetStage3(dng_image* image) { fStage3Image.reset(image); }
    void SetStage1(dng_image* image) { fStage1Image.reset(image); }
    std::string ProfileName(uint32 index) const { return ProfileByIndex(index).Name().Get(); }
};

// A valid three-colour profile; `tint` varies its render data.
std::unique_ptr<dng_camera_profile> Profile(const char* name, real64 tint = 0.0)
{
    auto profile = std::make_unique<dng_camera_profile>();
    if (name)
        profile->SetName(name);
    profile->SetCalibrationIlluminant1(21);
    profile->SetColorMatrix1(
        dng_matrix_3by3(0.8 + tint, -0.2, 0.0, -0.4, 1.25, 0.15, 0.0, 0.15, 0.7));
    return profile;
}

class NegativeTest : public ::testing::Test
{
  protected:
    dng_host host;
    test_negative negative{host};

    void Add(std::unique_ptr<dng_camera_profile> profile) { negative.AddProfile(profile); }
};

// ---- Colour balance -------------------------------------------------------

TEST_F(NegativeTest, AnalogBalanceAndNeutralAreNormalised)
{
    struct Case
    {
        std::vector<real64> input;
        std::vector<real64> balance; // empty = cleared
        std::vector<real64> neutral;
    };
    const Case cases[] = {
        {{2, 4, 8}, {1, 2, 4}, {0.25, 0.5, 1}},
        {{0.5, 1.0, 0.25}, {2, 4, 1}, {0.5, 1, 0.25}},
        {{2, 4}, {1, 2}, {0.5, 1}},
        {{0, 1, 1}, {}, {0, 1, 1}},
        {{-1, -2, -3}, {}, {}},
        {{3, 3, 3.0000004}, {1, 1, 1}, {1, 1, 1}},
        {{}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case with " << c.input.size() << " entries, first "
                                        << (c.input.empty() ? 0.0 : c.input[0]));
        dng_vector input;
        if (!c.input.empty())
        {
            input = dng_vector((uint32)c.input.size());
            for (uint32 i = 0; i < input.Count(); ++i)
                input[i] = c.input[i];
        }
        negative.SetAnalogBalance(input);
        negative.SetCameraNeutral(input);
        for (uint32 i = 0; i < 4; ++i)
            EXPECT_NEAR(negative.AnalogBalance(i), i < c.balance.size() ? c.balance[i] : 1.0,
                        1e-12);
        ASSERT_EQ(negative.CameraNeutral().Count(), c.neutral.size());
        for (uint32 i = 0; i < c.neutral.size(); ++i)
            EXPECT_NEAR(negative.CameraNeutral()[i], c.neutral[i], 1e-12);
    }
}

TEST_F(NegativeTest, BalanceValuesAreRoundedToMillionths)
{
    negative.SetAnalogBalance(dng_vector_3(1.0, 1.23456789, 3.0));
    EXPECT_EQ(negative.AnalogBalanceRational(1), dng_urational(1234568, 1000000));
    EXPECT_EQ(negative.AnalogBalanceRational(3), dng_urational(1000000, 1000000));

    negative.SetCameraNeutral(dng_vector_3(0.5, 1.0, 0.1234564));
    EXPECT_EQ(negative.CameraNeutralRational(2), dng_urational(123456, 1000000));
    ExpectDngError([&] { (void)negative.CameraNeutralRational(3); }, dng_error_unknown,
                   "Bad camera neutral channel");

    struct Case
    {
        dng_xy_point input;
        dng_xy_point stored;
    };
    const Case whites[] = {
        {{0.3457, 0.3585}, {0.3457, 0.3585}},
        {{0.31271234, 0.32905678}, {0.312712, 0.329057}},
        {{0.3457, 0.0}, {0.0, 0.0}},
        {{-0.3, 0.3}, {0.0, 0.0}},
    };
    for (const Case& c : whites)
    {
        negative.SetCameraWhiteXY(c.input);
        EXPECT_EQ(negative.CameraWhiteXY(), c.stored);
    }
    negative.SetCameraWhiteXY(dng_xy_point(0.312712, 0.329057));
    dng_urational x, y;
    negative.CameraWhiteXYRational(x, y);
    EXPECT_EQ(x, dng_urational(312712, 1000000));
    EXPECT_EQ(y, dng_urational(329057, 1000000));
}

TEST_F(NegativeTest, RoundingOverflowLeavesValuesUnchanged)
{
    negative.SetAnalogBalance(dng_vector_3(1, 2, 3));
    negative.SetCameraWhiteXY(dng_xy_point(0.3, 0.3));
    const dng_xy_point white = negative.CameraWhiteXY();

    ExpectDngError([&] { negative.SetAnalogBalance(dng_vector_3(1, 2, 1e10)); },
                   dng_error_unknown, "Overflow in Round_int32");
    ExpectDngError([&] { negative.SetCameraWhiteXY(dng_xy_point(0.3, 1e10)); },
                   dng_error_unknown, "Overflow in Round_int32");
    ExpectDngError([&] { negative.SetCameraCalibration1(dng_matrix_3by3(1e10, 1, 1)); },
                   dng_error_unknown, "Overflow in Round_int32");

    EXPECT_EQ(negative.AnalogBalance(2), 3.0);
    EXPECT_EQ(negative.CameraWhiteXY(), white);
    EXPECT_TRUE(negative.CameraCalibration1().IsEmpty());

    negative.SetCameraCalibration2(dng_matrix_3by3(1.00004, 0.99996, 1.00005));
    EXPECT_EQ(negative.CameraCalibration2(), dng_matrix_3by3(1.0, 1.0, 1.0001));
}

// ---- Profile list ---------------------------------------------------------

TEST_F(NegativeTest, AddProfileNamesReplacesAndAppends)
{
    std::unique_ptr<dng_camera_profile> nothing;
    negative.AddProfile(nothing);
    EXPECT_EQ(negative.ProfileCount(), 0u);

    auto unnamed = Profile(nullptr);
    unnamed->SetWasReadFromDNG(true);
    negative.AddProfile(unnamed);
    EXPECT_EQ(unnamed, nullptr);
    ASSERT_EQ(negative.ProfileCount(), 1u);
    EXPECT_EQ(negative.ProfileName(0), "Embedded");

    Add(Profile("Other", 0.01));
    Add(Profile("Twin", 0.02));
    ASSERT_EQ(negative.ProfileCount(), 3u);

    // Same render data as the first "Embedded" profile: it takes its place
    // and keeps its read-from-DNG mark.
    Add(Profile("Camera Standard"));
    ASSERT_EQ(negative.ProfileCount(), 3u);
    EXPECT_EQ(negative.ProfileName(0), "Other");
    EXPECT_EQ(negative.ProfileName(2), "Camera Standard");
    EXPECT_TRUE(negative.ProfileByIndex(2).WasReadFromDNG());

    // Same name and render data: the listed one goes, the new one is last.
    auto twin = Profile("Twin", 0.02);
    twin->SetWasReadFromDisk(true);
    negative.AddProfile(twin);
    ASSERT_EQ(negative.ProfileCount(), 3u);
    EXPECT_EQ(negative.ProfileName(1), "Camera Standard");
    EXPECT_EQ(negative.ProfileName(2), "Twin");
    EXPECT_FALSE(negative.ProfileByIndex(2).WasReadFromDisk());

    // Same name, other render data: both stay.
    Add(Profile("Twin", 0.03));
    EXPECT_EQ(negative.ProfileCount(), 4u);

    ExpectDngError([&] { (void)negative.ProfileByIndex(4); }, dng_error_unknown,
                   "Bad profile index");
    negative.ClearProfiles();
    EXPECT_EQ(negative.ProfileCount(), 0u);
}

TEST_F(NegativeTest, InfoListMirrorsTheProfiles)
{
    Add(Profile("A"));
    auto b = Profile("B", 0.01);
    b->SetEmbedPolicy(2);
    negative.AddProfile(b);
    std::vector<dng_profile_info_record> list(5);
    negative.GetProfileInfoList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].fIndex, 1);
    EXPECT_EQ(list[1].fSource, 1u);
    EXPECT_FALSE(list[1].fEmbeddable);
    EXPECT_TRUE(list[0].fEmbeddable);
    EXPECT_EQ(list[0].fFingerprint, negative.ProfileByIndex(0).Fingerprint());

    dng_camera_profile out;
    dng_profile_info_record foreign = list[0];
    foreign.fIndex = -1;
    EXPECT_FALSE(negative.GetProfileByInfo(foreign, out));
    foreign.fIndex = 7;
    EXPECT_FALSE(negative.GetProfileByInfo(foreign, out));
}

struct LookupCase
{
    const char* id;
    bool useDefault;
    const bool* hdrWish;
    const char* expected; // null = not found
};

class ProfileLookupTest : public NegativeTest
{
  protected:
    void SetUp() override
    {
        struct Listed
        {
            const char* name;
            const char* group;
            bool hdr;
        };
        const Listed listed[] = {
            {"Portrait", "Looks", false}, {"Portrait HDR", "Looks", true},
            {"Landscape", "", false},     {"Landscape v3", "", false},
            {"Neutral", "", false},       {"Group: ", "", false},
        };
        real64 tint = 0.0;
        for (const Listed& l : listed)
        {
            auto p = Profile(l.name, tint += 0.01);
            p->SetProfileGroupName(dng_string(l.group));
            if (l.hdr)
            {
                dng_camera_profile_dynamic_range range;
                range.fDynamicRange = 1;
                p->SetProfileDynamicRange(range);
            }
            negative.AddProfile(p);
        }
    }

    std::string Find(const dng_profile_id& id, bool useDefault, const bool* wish)
    {
        dng_camera_profile out;
        if (!negative.GetProfileByID(id, out, useDefault, wish))
            return "<none>";
        return out.Name().Get();
    }
};

TEST_F(ProfileLookupTest, ByNameGroupAndVersion)
{
    static const bool kHDR = true;
    static const bool kSDR = false;
    const LookupCase cases[] = {
        {"Neutral", false, nullptr, "Neutral"},
        {"neutral", false, nullptr, "Neutral"},
        {"Group: Looks", false, nullptr, "Portrait"},
        {"Group: Looks", false, &kSDR, "Portrait"},
        {"Group: Looks", false, &kHDR, "Portrait HDR"},
        {"Group: ", false, nullptr, "Group: "},
        {"Group: Missing", false, nullptr, nullptr},
        {"Landscape v2", false, nullptr, "Landscape v3"},
        {"Landscape", false, nullptr, "Landscape"},
        {"Unknown", false, nullptr, nullptr},
        {"Unknown", true, nullptr, "Portrait"},
        {"", true, nullptr, "Portrait"},
    };
    for (const LookupCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Find(dng_profile_id(c.id), c.useDefault, c.hdrWish),
                  c.expected ? c.expected : "<none>");
    }
}

TEST_F(ProfileLookupTest, ByFingerprint)
{
    const dng_fingerprint neutral = negative.ProfileByIndex(4).Fingerprint();
    const dng_fingerprint other = negative.ProfileByIndex(0).Fingerprint();
    // Name and fingerprint together pick the record having both; a name
    // that disagrees with the fingerprint still matches by name.
    EXPECT_EQ(Find(dng_profile_id(dng_string(), neutral), false, nullptr), "Neutral");
    EXPECT_EQ(Find(dng_profile_id(dng_string("Neutral"), neutral), false, nullptr), "Neutral");
    EXPECT_EQ(Find(dng_profile_id(dng_string("Neutral"), other), false, nullptr), "Neutral");
    dng_fingerprint unknown;
    std::memset(unknown.data, 0x5a, sizeof(unknown.data));
    EXPECT_EQ(Find(dng_profile_id(dng_string(), unknown), false, nullptr), "<none>");
}

TEST_F(NegativeTest, EmbedChoiceAndMonochrome)
{
    auto never = Profile("Never", 0.01);
    never->SetEmbedPolicy(2);
    negative.AddProfile(never);
    Add(Profile("Allowed", 0.02));
    auto fromFile = Profile("From file", 0.03);
    fromFile->SetWasReadFromDNG(true);
    negative.AddProfile(fromFile);

    dng_camera_profile out;
    ASSERT_TRUE(negative.GetProfileToEmbed(negative.Metadata(), out));
    EXPECT_STREQ(out.Name().Get(), "From file");

    std::vector<dng_profile_info_record> list;
    negative.GetProfileInfoList(list);
    list.pop_back();
    ASSERT_TRUE(negative.FindDefaultProfileInInfoList(list, negative.Metadata(), out, false));
    EXPECT_STREQ(out.Name().Get(), "Allowed");
    list.pop_back();
    ASSERT_TRUE(negative.FindDefaultProfileInInfoList(list, negative.Metadata(), out, false));
    EXPECT_STREQ(out.Name().Get(), "Never");
    list.clear();
    EXPECT_FALSE(negative.FindDefaultProfileInInfoList(list, negative.Metadata(), out, false));

    negative.SetColorChannels(1);
    EXPECT_FALSE(negative.GetProfileToEmbed(negative.Metadata(), out));
    EXPECT_FALSE(negative.GetProfileByID(dng_profile_id("Allowed"), out));
}

TEST_F(NegativeTest, TotalBaselineExposureAddsTheProfileOffset)
{
    negative.SetBaselineExposure(0.5);
    EXPECT_EQ(negative.TotalBaselineExposure(dng_profile_id("Any")), 0.5);
    auto p = Profile("Bright");
    p->SetBaselineExposureOffset(0.25);
    negative.AddProfile(p);
    EXPECT_EQ(negative.TotalBaselineExposure(dng_profile_id("Other")), 0.75);
}

// ---- Raw layout -------------------------------------------------------------

TEST_F(NegativeTest, BlackLevelSettersSetPatternAndPlanes)
{
    negative.SetQuadBlacks(10, 11, 12, 13, 2);
    const dng_linearization_info* info = negative.GetLinearizationInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fBlackLevelRepeatRows, 2u);
    EXPECT_EQ(info->fBlackLevel[1][0][2], 12.0);
    EXPECT_EQ(info->fBlackLevel[1][0][1], 0.0);

    negative.SetBlackLevel(64.5, -1);
    EXPECT_EQ(info->fBlackLevelRepeatRows, 1u);
    EXPECT_EQ(info->fBlackLevelRepeatCols, 1u);
    for (uint32 p = 0; p < 4; ++p)
        EXPECT_EQ(info->fBlackLevel[0][0][p], 64.5);

    real64 pattern[36];
    for (uint32 i = 0; i < 36; ++i)
        pattern[i] = 100 + i;
    negative.SetBlackPattern6x6(pattern, 0);
    EXPECT_EQ(info->fBlackLevelRepeatCols, 6u);
    EXPECT_EQ(info->fBlackLevel[4][5][0], 129.0);
    EXPECT_EQ(info->fBlackLevel[4][5][3], 0.0);

    negative.SetWhiteLevel(4000, 3);
    EXPECT_EQ(negative.WhiteLevel(3), 4000u);
    EXPECT_EQ(negative.WhiteLevel(0), 65535u);
}

TEST_F(NegativeTest, AreasAndDeltas)
{
    const dng_rect areas[6] = {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3},
                               {3, 3, 4, 4}, {4, 4, 5, 5}, {5, 5, 6, 6}};
    negative.SetMaskedAreas(6, areas);
    negative.SetActiveArea(dng_rect(2, 3, 40, 50));
    const dng_linearization_info* info = negative.GetLinearizationInfo();
    EXPECT_EQ(info->fMaskedAreaCount, 4u);
    EXPECT_EQ(info->fMaskedArea[3], areas[3]);
    EXPECT_EQ(info->fActiveArea, dng_rect(2, 3, 40, 50));

    const real64 deltas[3] = {0.5, -0.25, 1.0};
    negative.SetBlackLevelDeltaV(deltas, 3);
    ASSERT_EQ(info->DeltaVCount(), 3u);
    EXPECT_EQ(info->fBlackLevelDeltaV->Buffer_real64()[1], -0.25);
    negative.SetBlackLevelDeltaV(nullptr, 0);
    EXPECT_EQ(info->DeltaVCount(), 0u);

    std::unique_ptr<dng_memory_block> table(host.Allocate(4));
    dng_memory_block* raw = table.get();
    negative.SetLinearization(table);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(info->fLinearizationTable.get(), raw);

    test_negative fresh(host);
    fresh.SetBlackLevelDeltaH(nullptr, 0);
    EXPECT_EQ(fresh.GetLinearizationInfo(), nullptr);
}

TEST_F(NegativeTest, LayoutSetterErrors)
{
    const real64 one = 1.0;
    ExpectDngError([&] { negative.SetBlackLevelDeltaH(&one, 0x20000000u); }, dng_error_overflow,
                   "Arithmetic overflow in SafeUnsignedMult");
    ExpectDngError([&] { negative.SetBlackLevel(1.0, 4); }, dng_error_unknown, "Bad plane");
    ExpectDngError([&] { negative.SetWhiteLevel(1, 7); }, dng_error_unknown, "Bad plane");
    ExpectDngError([&] { (void)negative.WhiteLevel(); }, dng_error_unknown,
                   "dng_negative::RawImage with no raw image");

    negative.NeedLinearizationInfo();
    negative.GetLinearizationInfo()->fWhiteLevel[0] = 4294967296.0;
    ExpectDngError([&] { (void)negative.WhiteLevel(0); }, dng_error_unknown,
                   "Overflow in Floor_uint32");

    negative.SetDefaultCropOrigin(dng_urational(2000000000, 1), dng_urational(0, 1));
    negative.SetRawToFullScale(2.0, 1.0);
    ExpectDngError([&] { (void)negative.DefaultCropArea(); }, dng_error_unknown,
                   "Overflow in Round_int32");
}

TEST_F(NegativeTest, WhiteLevelWithoutRecordFollowsTheRawImage)
{
    negative.SetStage1(new dng_simple_image(dng_rect(2, 2), 1, ttShort, host.Allocator()));
    EXPECT_EQ(negative.WhiteLevel(), 65535u);
    negative.SetStage1(new dng_simple_image(dng_rect(2, 2), 1, ttFloat, host.Allocator()));
    EXPECT_EQ(negative.WhiteLevel(), 1u);

    negative.NeedLinearizationInfo();
    negative.GetLinearizationInfo()->fWhiteLevel[1] = 4095.6;
    EXPECT_EQ(negative.WhiteLevel(1), 4096u);
    negative.GetLinearizationInfo()->fWhiteLevel[1] = -3.0;
    EXPECT_EQ(negative.WhiteLevel(1), 0u);
}

TEST_F(NegativeTest, MosaicPhases)
{
    enum : uint8 { R = 0, G = 1, B = 2 };
    struct Case
    {
        bool staggered;
        uint32 phase;
        uint8 cells[2][4];
    };
    const Case cases[] = {
        {false, 0, {{G, R}, {B, G}}},
        {false, 1, {{R, G}, {G, B}}},
        {false, 2, {{B, G}, {G, R}}},
        {false, 3, {{G, B}, {R, G}}},
        {true, 0, {{R, G, B, G}, {B, G, R, G}}},
        {true, 1, {{B, G, R, G}, {R, G, B, G}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.staggered << " phase " << c.phase);
        test_negative neg(host);
        neg.SetColorKeys(R, G, B);
        c.staggered ? neg.SetStaggeredMosaic(c.phase) : neg.SetBayerMosaic(c.phase);
        const dng_mosaic_info& info = *neg.GetMosaicInfo();
        const int32 cols = c.staggered ? 4 : 2;
        EXPECT_EQ(info.fCFAPatternSize, dng_point(2, cols));
        EXPECT_EQ(info.fColorPlanes, 3u);
        EXPECT_EQ(info.fCFALayout, c.staggered ? 2u : 1u);
        for (int32 r = 0; r < 2; ++r)
            for (int32 col = 0; col < cols; ++col)
                EXPECT_EQ(info.fCFAPattern[r][col], c.cells[r][col]) << r << "," << col;
    }

    // An unknown phase sets the shape but writes no cells.
    negative.SetColorKeys(R, G, B);
    negative.SetBayerMosaic(1);
    negative.SetBayerMosaic(9);
    EXPECT_EQ(negative.GetMosaicInfo()->fCFAPattern[1][1], B);
}

TEST_F(NegativeTest, ShadowScaleAcceptsOnlyUnitInterval)
{
    struct Case
    {
        dng_urational input;
        bool stored;
    };
    const Case cases[] = {{{1, 2}, true},  {{1, 1}, true},  {{3, 2}, false},
                          {{0, 1}, false}, {{1, 0}, false}, {{1, 4}, true}};
    for (const Case& c : cases)
    {
        const dng_urational before = negative.ShadowScale();
        negative.SetShadowScale(c.input);
        EXPECT_EQ(negative.ShadowScale(), c.stored ? c.input : before)
            << c.input.n << "/" << c.input.d;
    }
}

TEST_F(NegativeTest, DefaultCropAreaFitsTheStage3Image)
{
    struct Case
    {
        int32 imageSize; // 0 = no stage 3 image
        real64 scale;
        dng_rect expected;
    };
    const Case cases[] = {
        {0, 1.0, dng_rect(10, 10, 110, 110)},
        {105, 1.0, dng_rect(5, 5, 105, 105)},
        {200, 1.0, dng_rect(10, 10, 110, 110)},
        {0, 0.5, dng_rect(5, 5, 55, 55)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.imageSize);
        test_negative neg(host);
        neg.SetDefaultCropOrigin(dng_urational(10, 1), dng_urational(10, 1));
        neg.SetDefaultCropSize(dng_urational(100, 1), dng_urational(100, 1));
        neg.SetRawToFullScale(c.scale, c.scale);
        if (c.imageSize)
            neg.SetStage3(new dng_simple_image(dng_rect(c.imageSize, c.imageSize), 3, ttShort,
                                               host.Allocator()));
        EXPECT_EQ(neg.DefaultCropArea(), c.expected);
    }
}

TEST_F(NegativeTest, EmbeddedRawFileDigest)
{
    std::unique_ptr<dng_memory_block> data(host.Allocate(8));
    std::memcpy(data->Buffer(), "rawbytes", 8);
    dng_memory_block* bytes = data.get();
    negative.SetOriginalRawFileData(data);

    negative.CheckEmbeddedRawFileDigest(); // no digest yet: nothing to check
    EXPECT_FALSE(negative.IsDamaged());

    negative.ComputeEmbeddedRawFileDigest();
    const dng_fingerprint digest = negative.OriginalRawFileDigest();
    ASSERT_TRUE(digest.IsValid());
    negative.CheckEmbeddedRawFileDigest();
    EXPECT_FALSE(negative.IsDamaged());

    bytes->Buffer_char()[0] = 'R';
    negative.ComputeEmbeddedRawFileDigest(); // keeps the digest as read
    EXPECT_EQ(negative.OriginalRawFileDigest(), digest);
    negative.CheckEmbeddedRawFileDigest();
    EXPECT_TRUE(negative.IsDamaged());
    EXPECT_EQ(negative.OriginalRawFileDigest(), digest);
}

TEST_F(NegativeTest, HostMakesNegativesThatOpcodesSee)
{
    std::unique_ptr<dng_negative> made(host.MakeNegative());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->RawImageStage(), (uint32)rawImageStageNone);
    EXPECT_EQ(made->ShadowScale(), dng_urational(1, 1));
    made->fStage3BlackLevel = 17;
    made->SetRawToFullScale(2.0, 3.0);
    const dng_opcode_negative_state& state = OpcodeStateOfNegative(*made);
    EXPECT_EQ(state.fStage3BlackLevel, 17);
    EXPECT_EQ(state.fRawToFullScaleV, 3.0);
}

} // namespace
