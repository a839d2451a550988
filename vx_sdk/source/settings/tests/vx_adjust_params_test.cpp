// Construction modes, clearing, partial application and the comparison modes
// of the adjustment record.

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/settings/vx_adjust_params.h"

namespace
{

TEST(AdjustRecord, ConstructionModes)
{
    const vx_adjust_params raw(1), rendered(2), partial(0);

    EXPECT_EQ(raw.fProcessVersion, 0x0F040000u);
    EXPECT_EQ(partial.fProcessVersion, 0xFFFFFFFFu);
    for (uint32 f = 0; f < kFlagCount; ++f)
    {
        const uint8 expected = f < 4 ? 0 : 1;
        EXPECT_EQ(raw.fFlags[f], expected) << f;
        EXPECT_EQ(rendered.fFlags[f], expected) << f;
        EXPECT_EQ(partial.fFlags[f], 2) << f;
    }
    EXPECT_EQ(raw.fWhiteBalance.fMode, 0);
    EXPECT_EQ(partial.fWhiteBalance.fMode, 10);

    // Raw data starts from the medium-contrast curve, rendered images from
    // the identity; the 2012 slot is the identity for both.
    ASSERT_TRUE(raw.fToneCurve[0] && raw.fToneCurve[1]);
    vx_tone_curve medium, identity;
    MakeStandardToneCurve(medium, 1);
    identity.SetDefault();
    EXPECT_EQ(*raw.fToneCurve[0], medium);
    EXPECT_EQ(*raw.fToneCurve[1], identity);
    EXPECT_EQ(*rendered.fToneCurve[0], identity);
    EXPECT_FALSE(partial.fToneCurve[0] || partial.fToneCurve[1]);

    EXPECT_EQ(raw.fPointColors.fPresent, 1);
    EXPECT_EQ(partial.fPointColors.fPresent, 0);
    EXPECT_TRUE(raw.fRetouch.fPresent && raw.fRedEye.fPresent && raw.fCorrections[0].fPresent);
    EXPECT_FALSE(partial.fRetouch.fPresent || partial.fRedEye.fPresent ||
                 partial.fCorrections[0].fPresent);
    EXPECT_EQ(partial.fLensProfileSetup.fKind, 3u);
    EXPECT_NE(raw.fGrainSeed, 0);
    ASSERT_TRUE(raw.fDepthMapInfo);
    EXPECT_EQ(raw.DepthMapSourceKind(), 0u);
}

TEST(AdjustRecord, SetUnsetEqualsModeZero)
{
    vx_adjust_params r(1);
    r.fCameraProfile.Set("Some Profile");
    r.fValues[7] = 125;
    r.SetUnset();
    vx_adjust_params p(0);
    p.fGrainSeed = r.fGrainSeed;
    EXPECT_TRUE(r.EqualAdjustments(p, 3));
}

TEST(AdjustRecord, ModeZeroDiffersFromModeOneExactly)
{
    vx_adjust_params a(0), b(1);
    b.fGrainSeed = a.fGrainSeed;
    EXPECT_FALSE(a.EqualAdjustments(b, 3));
}

struct apply_value_case
{
    const char* name;
    uint32 code;
    int32 value;
    uint8 autoTone;
    int32 legacyAutoIndex; // -1: none set
    uint8 autoGray;
    uint32 targetVersion;
    int32 expected;
};

TEST(AdjustRecord, ApplyPartialValues)
{
    const apply_value_case cases[] = {
        {"in limits", 7, 150, 2, -1, 2, 0x0F040000, 150},
        {"above limit", 7, 2000, 2, -1, 2, 0x0F040000, 33},
        {"below limit", 26, 4, 2, -1, 2, 0x0F040000, 33},
        {"unset without auto", 7, -999999, 2, -1, 2, 0x0F040000, 33},
        {"unset with AutoTone", 7, -999999, 1, -1, 2, 0x0F040000, -999999},
        {"unset Vibrance with AutoTone on 6.7", 16, -999999, 1, -1, 2, 0x06070000, -999999},
        {"unset Vibrance with AutoTone on 5.7", 16, -999999, 1, -1, 2, 0x05070000, 33},
        {"unset Vibrance with AutoTone on unset", 16, -999999, 1, -1, 2, 0xFFFFFFFF, -999999},
        {"unset legacy Shadows with own flag", 3, -999999, 2, 1, 2, 0x05070000, -999999},
        {"unset legacy Shadows with other flag", 3, -999999, 2, 0, 2, 0x05070000, 33},
        {"unset gray mixer with AutoGrayscaleMix", 36, -999999, 2, -1, 1, 0x0F040000, -999999},
        {"unset gray mixer without", 36, -999999, 2, -1, 2, 0x0F040000, 33},
        {"unset Clarity2012 with AutoTone", 14, -999999, 1, -1, 2, 0x0F040000, 33},
    };
    for (const auto& t : cases)
    {
        vx_adjust_params target(1);
        target.fProcessVersion = t.targetVersion;
        target.fValues[t.code] = 33;
        vx_adjust_params p(0);
        p.fValues[t.code] = t.value;
        p.fFlags[kFlag_AutoTone] = t.autoTone;
        p.fFlags[kFlag_AutoGrayscaleMix] = t.autoGray;
        if (t.legacyAutoIndex >= 0)
            p.fLegacyAuto[t.legacyAutoIndex] = 1;
        target.ApplyPartial(p);
        EXPECT_EQ(target.fValues[t.code], t.expected) << t.name;
        EXPECT_EQ(target.fLegacyAuto[1], 0) << t.name; // never taken
    }
}

TEST(AdjustRecord, ApplyPartialFlagsVersionAndProfile)
{
    vx_adjust_params target(1);
    target.fMissingCameraProfile.Set("Substitute");
    const vx_adjust_params before = target;

    vx_adjust_params nothing(0);
    target.ApplyPartial(nothing);
    EXPECT_TRUE(target.EqualAdjustments(before, 3));

    vx_adjust_params p(0);
    p.fProcessVersion = 0x05070000;
    p.fFlags[kFlag_EnableDetail] = 0;
    p.fFlags[kFlag_ConvertToGrayscale] = 1;
    p.fCameraProfile.Set("Camera Standard");
    target.ApplyPartial(p);
    EXPECT_EQ(target.fProcessVersion, 0x05070000u);
    EXPECT_EQ(target.fFlags[kFlag_EnableDetail], 0);
    EXPECT_EQ(target.fFlags[kFlag_ConvertToGrayscale], 1);
    EXPECT_EQ(target.fFlags[kFlag_EnableEffects], 1);
    EXPECT_STREQ(target.fCameraProfile.Get(), "Camera Standard");
    EXPECT_TRUE(target.fMissingCameraProfile.IsEmpty());
}

TEST(AdjustRecord, ApplyPartialWhiteBalance)
{
    vx_adjust_params target(1);
    SetWhiteBalanceMode(target.fWhiteBalance, kWB_Custom, dng_xy_point(0.31, 0.33));
    SetWhiteBalanceMode(target.fWhiteBalance, kWB_Daylight, dng_xy_point(0.33, 0.34));
    const dng_xy_point lastCustom = target.fWhiteBalance.fLastCustomXY;

    vx_adjust_params p(0);
    target.ApplyPartial(p); // mode 10: nothing
    EXPECT_EQ(target.fWhiteBalance.fMode, kWB_Daylight);
    EXPECT_EQ(target.fWhiteBalance.fXY, dng_xy_point(0.33, 0.34));

    p.fWhiteBalance.fMode = kWB_Auto;
    p.fWhiteBalance.fXY = dng_xy_point(0.4, 0.4);
    target.ApplyPartial(p);
    EXPECT_EQ(target.fWhiteBalance.fMode, kWB_Auto);
    EXPECT_EQ(target.fWhiteBalance.fXY, dng_xy_point());

    p.fWhiteBalance.fMode = kWB_Custom;
    target.ApplyPartial(p);
    EXPECT_EQ(target.fWhiteBalance.fXY, dng_xy_point(0.4, 0.4));
    EXPECT_EQ(target.fWhiteBalance.fLastCustomXY, lastCustom);

    // Custom onto custom: the same xy keeps the profile fingerprint, another
    // xy drops it.
    target.fWhiteBalance.fProfileDigest.data[0] = 7;
    target.ApplyPartial(p);
    EXPECT_FALSE(target.fWhiteBalance.fProfileDigest.IsNull());
    p.fWhiteBalance.fXY = dng_xy_point(0.38, 0.4);
    target.ApplyPartial(p);
    EXPECT_EQ(target.fWhiteBalance.fXY, dng_xy_point(0.38, 0.4));
    EXPECT_TRUE(target.fWhiteBalance.fProfileDigest.IsNull());
}

TEST(AdjustRecord, ApplyPartialToneCurvesAndPointColours)
{
    vx_adjust_params target(1);
    vx_adjust_params p(0);

    // A partial curve set with only a valid red list merges into a copy.
    vx_tone_curve partialCurve;
    partialCurve.SetEmpty();
    partialCurve.fList[vx_curve::kRed].Add(0, 10);
    partialCurve.fList[vx_curve::kRed].Add(255, 250);
    p.fToneCurve[0] = std::make_shared<const vx_tone_curve>(partialCurve);
    const vx_tone_curve_ptr old = target.fToneCurve[0];
    target.ApplyPartial(p);
    ASSERT_TRUE(target.fToneCurve[0]);
    EXPECT_EQ(target.fToneCurve[0]->fList[vx_curve::kRed], partialCurve.fList[vx_curve::kRed]);
    EXPECT_EQ(target.fToneCurve[0]->fList[vx_curve::kMaster], old->fList[vx_curve::kMaster]);
    EXPECT_EQ(old->fList[vx_curve::kRed].fPoints[0].fOutput, 0); // shared set untouched

    // An invalid point-colour list leaves the target's list alone.
    vx_point_color_entry bad;
    bad.fSrcSat = 0.5f;
    bad.fSatRange = {0.0f, 0.6f, 0.9f, 1.0f};
    p.fPointColors.fPresent = 1;
    p.fPointColors.fEntries.push_back(bad);
    target.fPointColors.fLowerLimit = -0.5f;
    target.ApplyPartial(p);
    EXPECT_EQ(target.fPointColors.Count(), 0u);
    EXPECT_EQ(target.fPointColors.fLowerLimit, -0.5f);
}

struct compare_case
{
    const char* name;
    void (*change)(vx_adjust_params& a, vx_adjust_params& b);
    bool equal[4]; // modes 0..3
};

TEST(AdjustRecord, ComparisonModes)
{
    const compare_case cases[] = {
        {"identical", [](vx_adjust_params&, vx_adjust_params&) {}, {true, true, true, true}},
        {"SharpenRadius while Sharpness 0",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fValues[25] = b.fValues[25] = 0;
             b.fValues[26] = 20;
         },
         {true, false, true, false}},
        {"grain seed without grain",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fGrainSeed += 1; },
         {true, true, true, true}},
        {"grain seed with grain",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fValues[103] = b.fValues[103] = 30;
             b.fGrainSeed += 1;
         },
         {true, false, false, false}},
        {"auto-tone digest",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fAutoToneDigest.data[0] = 1; },
         {true, true, true, false}},
        {"toggle style amount",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fToggleStyleAmount = 0.5; },
         {true, false, true, false}},
        {"white-balance mode only",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fWhiteBalance.fMode = kWB_Auto; },
         {false, false, true, false}},
        {"last custom xy only",
         [](vx_adjust_params&, vx_adjust_params& b) {
             b.fWhiteBalance.fLastCustomXY = {0.3, 0.3};
         },
         {true, true, true, false}},
        {"legacy Exposure under 15.4",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fValues[0] = 100; },
         {true, false, true, false}},
        {"automatic legacy Exposure under 5.7",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fProcessVersion = b.fProcessVersion = 0x05070000;
             a.fLegacyAuto[kAuto_Exposure] = b.fLegacyAuto[kAuto_Exposure] = 1;
             b.fValues[0] = 100;
         },
         {true, false, false, false}},
        {"Exposure2012",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fValues[7] = 100; },
         {false, false, false, false}},
        {"switched-off group flag",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fFlags[kFlag_EnableEffects] = 0; },
         {false, false, false, false}},
        {"enable flag 1 against 3",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fFlags[kFlag_EnableEffects] = 3; },
         {true, true, true, false}},
        {"old-process curve under 15.4",
         [](vx_adjust_params&, vx_adjust_params& b) { b.ResetToneCurves(0); },
         {true, true, true, false}},
        {"missing profile replaces the profile",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fCameraProfile.Set("X");
             b.fCameraProfile.Set("Y");
             b.fMissingCameraProfile.Set("X");
         },
         {true, true, false, false}},
        {"HSL under a monochrome profile",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fCameraProfile.Set("Group: camera monotone");
             b.fCameraProfile = a.fCameraProfile;
             b.fValues[50] = 30;
         },
         {true, false, true, false}},
        {"process version",
         [](vx_adjust_params&, vx_adjust_params& b) { b.fProcessVersion = 0x0B000000; },
         {false, false, false, false}},
        {"as-shot xy only",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fWhiteBalance.fXY = {0.34, 0.35};
             b.fWhiteBalance.fXY = {0.33, 0.35};
         },
         {true, false, false, false}},
        {"custom xy",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fWhiteBalance.fMode = b.fWhiteBalance.fMode = kWB_Custom;
             a.fWhiteBalance.fXY = {0.34, 0.35};
             b.fWhiteBalance.fXY = {0.33, 0.35};
         },
         {false, false, false, false}},
        {"auto gray mix while the look decides grayscale",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fFlags[kFlag_ConvertToGrayscale] = b.fFlags[kFlag_ConvertToGrayscale] = 2;
             a.fFlags[kFlag_AutoGrayscaleMix] = 0;
             b.fFlags[kFlag_AutoGrayscaleMix] = 1;
         },
         {false, false, false, false}},
        {"auto gray mix in colour",
         [](vx_adjust_params& a, vx_adjust_params& b)
         {
             a.fFlags[kFlag_ConvertToGrayscale] = b.fFlags[kFlag_ConvertToGrayscale] = 0;
             a.fFlags[kFlag_AutoGrayscaleMix] = 0;
             b.fFlags[kFlag_AutoGrayscaleMix] = 1;
         },
         {true, true, true, false}},
    };
    for (const auto& t : cases)
    {
        for (uint32 mode = 0; mode < 4; ++mode)
        {
            vx_adjust_params a(1);
            vx_adjust_params b(a);
            t.change(a, b);
            EXPECT_EQ(a.EqualAdjustments(b, mode), t.equal[mode]) << t.name << " mode " << mode;
        }
    }
}

TEST(AdjustRecord, PointColoursAgainstAMonochromeRecordWithColourIgnored)
{
    // In mode 0 a point-colour difference does not count when the other
    // record is monochrome; which side is monochrome matters.
    vx_point_color_entry e;
    e.fHueShift = 0.5f;
    const struct
    {
        uint8 thisGray, otherGray;
        bool equal[4];
    } cases[] = {{0, 1, {true, false, false, false}}, {1, 0, {false, false, false, false}}};
    for (const auto& c : cases)
    {
        for (uint32 mode = 0; mode < 4; ++mode)
        {
            vx_adjust_params a(1);
            vx_adjust_params b(a);
            a.fFlags[kFlag_ConvertToGrayscale] = c.thisGray;
            b.fFlags[kFlag_ConvertToGrayscale] = c.otherGray;
            b.fPointColors.Add(e);
            EXPECT_EQ(a.EqualAdjustments(b, mode, nullptr, true), c.equal[mode])
                << (int)c.thisGray << "/" << (int)c.otherGray << " mode " << mode;
        }
    }
}

TEST(AdjustRecord, UprightComparisonNeedsTheUprightArea)
{
    vx_adjust_params a(1);
    a.fValues[95] = 2;
    const vx_adjust_params b(a);
    EXPECT_TRUE(a.EqualAdjustments(b, 3));
    try
    {
        a.EqualAdjustments(b, 0);
        FAIL() << "expected not-yet-implemented";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_not_yet_implemented);
    }
}

TEST(AdjustRecord, ResetDisabledAdjustments)
{
    vx_adjust_params r(1);
    r.fFlags[kFlag_EnableDetail] = 0;
    r.fFlags[kFlag_EnableToneCurve] = 0;
    r.fFlags[kFlag_EnableGrayscaleMix] = 0;
    r.fFlags[kFlag_AutoGrayscaleMix] = 1;
    r.fValues[18] = 40;
    r.fValues[7] = 80;
    r.ResetDisabledAdjustments();
    EXPECT_EQ(r.fValues[25], 0); // rendered default, not 40
    EXPECT_EQ(r.fValues[32], 0);
    EXPECT_EQ(r.fValues[26], 10);
    EXPECT_EQ(r.fValues[18], 0);
    EXPECT_EQ(r.fValues[7], 80);
    EXPECT_EQ(r.fFlags[kFlag_AutoGrayscaleMix], 0);
    vx_tone_curve identity;
    identity.SetDefault();
    EXPECT_EQ(*r.fToneCurve[0], identity);
    for (uint32 f = kFlag_EnableToneCurve; f < kFlagCount; ++f)
        EXPECT_EQ(r.fFlags[f], 1) << f;
}

TEST(AdjustRecord, SetAllToAuto)
{
    vx_adjust_params r(1);
    r.fProcessVersion = 0x06070000;
    r.fValues[17] = -100;
    r.SetAllToAuto();
    EXPECT_EQ(r.fFlags[kFlag_AutoTone], 1);
    EXPECT_EQ(r.fValues[17], -100);
    EXPECT_EQ(r.fValues[16], -999999);
    for (uint32 c = 7; c <= 12; ++c)
        EXPECT_EQ(r.fValues[c], -999999) << c;
    EXPECT_EQ(r.fValues[0], 0); // not valid for 6.7
    EXPECT_EQ(r.fValues[13], 0);

    vx_adjust_params old(1);
    old.fProcessVersion = 0x05070000;
    old.SetAllToAuto();
    EXPECT_EQ(old.fValues[0], -999999);
    EXPECT_EQ(old.fValues[6], 0);
    EXPECT_EQ(old.fValues[16], 0);
}

TEST(AdjustRecord, ColourGradingCleanUp)
{
    // Blending left unset becomes 100 when either split-toning saturation is
    // set and not 0; whatever is still outside its limits (unset included)
    // takes its default.
    const int32 U = -999999;
    const struct
    {
        int32 shadowSat, highlightSat, blending, expectedBlending;
    } cases[] = {
        {20, U, U, 100},  {U, 30, U, 100}, {0, 0, U, 50},    {U, U, U, 50},
        {20, 30, 30, 30}, {0, 30, U, 100}, {20, 0, 101, 50},
    };
    for (const auto& c : cases)
    {
        vx_adjust_params r(1);
        r.fValues[68] = c.shadowSat;
        r.fValues[70] = c.highlightSat;
        r.fValues[77] = c.blending;
        r.fValues[72] = U;
        r.ClampColorGrading();
        EXPECT_EQ(r.fValues[77], c.expectedBlending)
            << c.shadowSat << "/" << c.highlightSat << "/" << c.blending;
        EXPECT_EQ(r.fValues[68], c.shadowSat == U ? 0 : c.shadowSat);
        EXPECT_EQ(r.fValues[72], 0);
    }
}

TEST(AdjustRecord, SmallOperations)
{
    vx_adjust_params r(1);
    r.fValues[77] = -999999;
    r.fValues[68] = 20;
    r.fValues[67] = 400;
    r.ClampColorGrading();
    EXPECT_EQ(r.fValues[77], 100);
    EXPECT_EQ(r.fValues[67], 0);

    r.SetAutoGrayscaleMix();
    EXPECT_EQ(r.fFlags[kFlag_AutoGrayscaleMix], 1);
    EXPECT_EQ(r.fValues[40], -999999);

    uint8 flag = 0;
    r.fValues[10] = 0;
    r.ValueNoteNonZero(10, &flag);
    EXPECT_EQ(flag, 0);
    r.fValues[10] = 5;
    EXPECT_EQ(r.ValueNoteNonZero(10, &flag), 5);
    EXPECT_EQ(flag, 1);

    EXPECT_FALSE(r.IsHDREditing());
    r.fValues[119] = 1;
    EXPECT_TRUE(r.IsHDREditing());
    r.fProcessVersion = 0xFFFFFFFF;
    EXPECT_FALSE(r.IsHDREditing());

    vx_adjust_params s(1);
    SetWhiteBalanceMode(s.fWhiteBalance, kWB_Daylight, dng_xy_point(0.33, 0.34));
    s.fWhiteBalance.fLastCustomXY = {0.3, 0.3};
    s.fLegacyAuto[kAuto_Contrast] = 1;
    s.StripImageSpecificValues();
    EXPECT_EQ(s.fWhiteBalance.fXY, dng_xy_point());
    EXPECT_EQ(s.fWhiteBalance.fLastCustomXY, dng_xy_point());
    EXPECT_EQ(s.fValues[5], -999999);
    EXPECT_EQ(s.fValues[4], 50);

    const auto shared = s.fDepthMapInfo;
    s.SetDepthMapSourceKind(0);
    EXPECT_EQ(s.fDepthMapInfo, shared);
    s.SetDepthMapSourceKind(1);
    EXPECT_NE(s.fDepthMapInfo, shared);
    EXPECT_EQ(shared->fKind, 0u);
}

} // namespace
