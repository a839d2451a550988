// Looks and presets on their way into storage: finishing a look (clean-up
// and SupportsAmount), normalising a preset, the look-to-profile change of
// process version, and the operations that still wait for later areas.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/settings/vx_big_table.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

dng_error_code CodeOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const dng_exception& e)
    {
        return e.ErrorCode();
    }
    return 0;
}

bool IsSet(int32 v)
{
    return v != kAdjustUnset;
}

dng_fingerprint Print(uint8 b)
{
    dng_fingerprint f;
    f.data[0] = b;
    f.data[15] = 3;
    return f;
}

// A look as a reader would deliver it, with a UUID so finishing can complete.
vx_look_params Look()
{
    vx_look_params look;
    look.fHeader.fName.Set("Look");
    look.fHeader.fUUID = Print(1);
    look.fAdjust.fWhiteBalance.fMode = kWB_NotGiven;
    return look;
}

vx_preset_params Preset()
{
    vx_preset_params p;
    p.fHeader.fName.Set("Preset");
    p.fHeader.fUUID = Print(2);
    return p;
}

} // namespace

TEST(LookFinish, SupportsAmount)
{
    struct Case
    {
        const char* name;
        std::function<void(vx_look_params&)> edit;
        bool supports;
    };
    const Case cases[] = {
        {"nothing set", [](vx_look_params&) {}, false},
        {"Contrast2012 away from default", [](vx_look_params& l) { l.fAdjust.fValues[8] = 20; },
         true},
        {"Contrast2012 at default", [](vx_look_params& l) { l.fAdjust.fValues[8] = 0; }, false},
        // Sharpness is not carried by looks: cleaned away.
        {"class 0 code", [](vx_look_params& l) { l.fAdjust.fValues[25] = 70; }, false},
        {"incremental white balance",
         [](vx_look_params& l) { SetIncrementalTempTint(l.fAdjust.fWhiteBalance, 10, 0); }, true},
        {"neutral incremental white balance",
         [](vx_look_params& l) { SetIncrementalTempTint(l.fAdjust.fWhiteBalance, 0, 0); }, false},
        {"tone curve",
         [](vx_look_params& l)
         {
             vx_tone_curve c;
             MakeStandardToneCurve(c, 2);
             l.fAdjust.SetToneCurve(1, c);
         },
         true},
        {"identity tone curve",
         [](vx_look_params& l)
         {
             vx_tone_curve c;
             c.SetDefault();
             l.fAdjust.SetToneCurve(1, c);
         },
         false},
        // A look table that is not at hand cannot scale anything.
        {"unknown look table", [](vx_look_params& l) { l.fAdjust.fLookTableDigest = Print(9); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_look_params look = Look();
        c.edit(look);
        look.Finish();
        EXPECT_EQ(look.fHeader.fSupportsAmount, c.supports);
    }

    // A look that does not support an amount stays so.
    vx_look_params off = Look();
    off.fHeader.fSupportsAmount = false;
    off.fAdjust.fValues[8] = 20;
    off.Finish();
    EXPECT_FALSE(off.fHeader.fSupportsAmount);
}

TEST(LookFinish, CleansTheSettings)
{
    vx_look_params look = Look();
    vx_adjust_params& a = look.fAdjust;
    a.fProcessVersion = kPV_5_0;
    a.fFlags[kFlag_ConvertToGrayscale] = 1;
    a.fFlags[kFlag_AutoTone] = 1;
    a.fValues[16] = 30; // Vibrance: gone in a grayscale look
    a.fValues[8] = 20;  // Contrast2012 stays
    a.fValues[106] = 0; // no vignette: 106-111 unset
    a.fValues[107] = 50;
    a.fGrainSeed = 77;
    a.fMissingCameraProfile.Set("Missing");
    a.fLegacyAuto[0] = 1;
    a.SetToneCurve(0, vx_tone_curve());
    look.Finish();

    EXPECT_EQ(a.fProcessVersion, kPV_15_4);
    EXPECT_EQ(a.fFlags[kFlag_AutoTone], 2);
    EXPECT_EQ(a.fValues[16], kAdjustUnset);
    EXPECT_EQ(a.fValues[8], 20);
    EXPECT_EQ(a.fValues[106], kAdjustUnset);
    EXPECT_EQ(a.fValues[107], kAdjustUnset);
    EXPECT_EQ(a.fGrainSeed, 0);
    EXPECT_TRUE(a.fMissingCameraProfile.IsEmpty());
    EXPECT_EQ(a.fLegacyAuto[0], 0);
    EXPECT_FALSE(a.fToneCurve[0]);
    EXPECT_EQ(a.fLensProfileSetup.fKind, 3u);

    // A vignette amount keeps its companions, filling unset ones.
    vx_look_params v = Look();
    v.fAdjust.fValues[106] = -20;
    v.Finish();
    EXPECT_EQ(v.fAdjust.fValues[106], -20);
    EXPECT_EQ(v.fAdjust.fValues[107], vx_adjust_params::AdjustDefaultValue(107, 2));

    // Grayscale "not given" becomes colour for a colour profile.
    vx_look_params g = Look();
    g.fAdjust.fFlags[kFlag_ConvertToGrayscale] = 2;
    g.Finish();
    EXPECT_EQ(g.fAdjust.fFlags[kFlag_ConvertToGrayscale], 0);
}

TEST(LookFinish, StubbedLooksAndMissingServices)
{
    // A look whose tables come from the list keeps its settings untouched.
    vx_look_params stub = Look();
    stub.SetResolveFromList(true);
    stub.fAdjust.fValues[25] = 70;
    stub.fHeader.fUUID = dng_fingerprint();
    stub.Finish();
    EXPECT_EQ(stub.fAdjust.fValues[25], 70);

    // A look without a UUID needs the style library for one.
    vx_look_params noUUID = Look();
    noUUID.fHeader.fUUID = dng_fingerprint();
    EXPECT_EQ(CodeOf([&] { noUUID.Finish(); }), dng_error_not_yet_implemented);

    vx_look_params legacy = Look();
    legacy.ConvertLegacyCorrections(); // nothing to convert
    legacy.fAdjust.fCorrections[kCorrectionsPaint].fPresent = true;
    legacy.ConvertLegacyCorrections(); // present but empty

    dng_host host;
    vx_look_params unnamed;
    EXPECT_EQ(unnamed.ToXMPBlock(host, nullptr, 1.0), nullptr);
    EXPECT_EQ(CodeOf([&] { Look().ToXMPBlock(host, nullptr, 1.0); }),
              dng_error_not_yet_implemented);
    std::unique_ptr<dng_memory_block> block(host.Allocate(4));
    real64 amount = 0.0;
    EXPECT_EQ(CodeOf([&] { vx_look_params::FromXMPBlock(host, amount, *block, nullptr); }),
              dng_error_not_yet_implemented);
}

TEST(LookFinish, ReadThroughXMPReaderGivesNoLook)
{
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    xmp.Set(kXMP_NS_VXS, "Look", "x");
    vx_xmp_params_reader reader(xmp, kXMP_NS_VXS);
    real64 amount = 0.7;
    EXPECT_EQ(ReadLookThroughReader(amount, reader), nullptr);
    EXPECT_EQ(amount, 0.7);
}

TEST(PresetNormalize, CameraProfileAndGrayscale)
{
    struct Case
    {
        const char* name;
        bool ownLook;
        const char* profile;
        uint8 gray;
        const char* wantProfile;
        uint8 wantGray;
    };
    const Case cases[] = {
        {"own look", true, "Camera Vivid", 1, "", 2},
        {"empty name, gray 0", false, "", 0, "Default Profile", 0},
        {"empty name, gray 2", false, "", 2, "", 2},
        {"named, gray 2", false, "Camera Vivid", 2, "Camera Vivid", 0},
        {"named, gray 1", false, "Camera Vivid", 1, "Camera Vivid", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_preset_params p = Preset();
        if (c.ownLook)
            p.fLook = std::make_shared<vx_look_params>(Look());
        p.fAdjust.fCameraProfile.Set(c.profile);
        p.fAdjust.fCameraProfileDigest = Print(5);
        p.fAdjust.fFlags[kFlag_ConvertToGrayscale] = c.gray;
        p.Normalize();
        EXPECT_STREQ(p.fAdjust.fCameraProfile.Get(), c.wantProfile);
        EXPECT_EQ(p.fAdjust.fFlags[kFlag_ConvertToGrayscale], c.wantGray);
        if (c.ownLook)
        {
            EXPECT_TRUE(p.fAdjust.fCameraProfileDigest.IsNull());
        }
    }
}

TEST(PresetNormalize, ValuesFlagsAndImageData)
{
    vx_preset_params p = Preset();
    vx_adjust_params& a = p.fAdjust;
    a.fValues[8] = 20;
    a.fValues[kAdj_Exposure] = 50;
    a.fLegacyAuto[vx_adjust_params::LegacyAutoIndex(kAdj_Exposure)] = 1;
    a.fFlags[kFlag_EnableToneCurve] = 0;
    a.SetToneCurve(1, vx_tone_curve());
    a.fFlags[kFlag_EnableDetail] = 0;
    a.fValues[25] = 40; // Sharpness, a detail code
    a.fFlags[kFlag_EnableEffects] = 1;
    a.fValues[130] = 5;
    a.fGrainSeed = 9;
    a.fLookTableDigest = Print(3);
    a.fWhiteBalance.fMode = kWB_Daylight;
    a.fWhiteBalance.fXY = dng_xy_point(0.3, 0.3);
    a.fWhiteBalance.fProfileDigest = Print(4);
    p.Normalize();

    EXPECT_EQ(a.fValues[8], 20);
    EXPECT_EQ(a.fValues[kAdj_Exposure], kAdjustUnset);
    EXPECT_EQ(a.fValues[25], kAdjustUnset);
    EXPECT_EQ(a.fValues[130], kAdjustUnset);
    EXPECT_FALSE(a.fToneCurve[0] || a.fToneCurve[1]);
    for (uint32 f = kFlag_EnableToneCurve; f <= kFlag_EnableDistractionRemoval; ++f)
        EXPECT_EQ(a.fFlags[f], 2) << f;
    EXPECT_EQ(a.fGrainSeed, 0);
    EXPECT_TRUE(a.fLookTableDigest.IsNull());
    EXPECT_EQ(a.fWhiteBalance.fXY, dng_xy_point(0.0, 0.0));
    EXPECT_TRUE(a.fWhiteBalance.fProfileDigest.IsNull());
    EXPECT_TRUE(p.fHeader.fSupportsAmount); // Contrast2012 scales

    // Custom white balance keeps its chromaticity.
    vx_preset_params custom = Preset();
    custom.fAdjust.fWhiteBalance.fMode = kWB_Custom;
    custom.fAdjust.fWhiteBalance.fXY = dng_xy_point(0.31, 0.32);
    custom.Normalize();
    EXPECT_EQ(custom.fAdjust.fWhiteBalance.fXY, dng_xy_point(0.31, 0.32));
}

TEST(PresetNormalize, OverrideLookVignette)
{
    struct Case
    {
        int32 amount;
        uint8 before;
        uint8 after;
    };
    const Case cases[] = {
        {kAdjustUnset, 1, 2}, {-10, 0, 1}, {0, 2, 0}, {0, 1, 1}, {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.amount << " " << (int)c.before);
        vx_preset_params p = Preset();
        p.fAdjust.fValues[106] = c.amount;
        p.fAdjust.fFlags[kFlag_OverrideLookVignette] = c.before;
        p.Normalize();
        EXPECT_EQ(p.fAdjust.fFlags[kFlag_OverrideLookVignette], c.after);
    }
}

TEST(PresetNormalize, AsShotAndSupportsAmount)
{
    struct Case
    {
        const char* name;
        int32 mode;
        uint8 asShot;
        int32 temperature;
        bool keepsAsShot;
        bool supports;
    };
    const Case cases[] = {
        {"daylight, both as-shot set", kWB_Daylight, 0, 5000, true, true},
        {"daylight, as-shot flag", kWB_Daylight, 1, 5000, false, true},
        {"as shot mode", kWB_AsShot, 0, 5000, false, false},
        {"not given", kWB_NotGiven, 0, 5000, false, false},
        {"daylight, none set", kWB_Daylight, 0, kAdjustUnset, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_preset_params p = Preset();
        p.fAdjust.fWhiteBalance.fMode = c.mode;
        p.fAsShot = c.asShot;
        p.fAsShotTemperature = c.temperature;
        p.fAsShotTint = c.temperature == kAdjustUnset ? kAdjustUnset : 10;
        p.Normalize();
        EXPECT_EQ(IsSet(p.fAsShotTemperature), c.keepsAsShot && c.temperature != kAdjustUnset);
        EXPECT_EQ(p.fHeader.fSupportsAmount, c.supports);
    }

    // A look that supports an amount carries the preset's support.
    vx_preset_params withLook = Preset();
    withLook.fLook = std::make_shared<vx_look_params>(Look());
    withLook.Normalize();
    EXPECT_TRUE(withLook.fHeader.fSupportsAmount);
}

TEST(PresetNormalize, ISOTable)
{
    auto row = [](uint32 iso, int32 v25)
    {
        vx_preset_iso_entry e;
        e.fISO = iso;
        e.fValues[25] = v25;
        return e;
    };
    vx_preset_iso_entry fresh;
    EXPECT_EQ(fresh.fISO, 0u);
    EXPECT_EQ(fresh.fValues[131], kAdjustUnset);
    EXPECT_EQ((int32)fresh.fDenoiseAmount, -1);

    struct Case
    {
        const char* name;
        std::vector<uint32> isos;
        bool kept;
    };
    const Case cases[] = {
        {"increasing", {100, 400, 1600}, true},
        {"repeated", {100, 400, 400}, false},
        {"decreasing", {400, 100}, false},
        {"zero ISO", {0, 100}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_preset_params p = Preset();
        for (uint32 iso : c.isos)
            p.fISOTable.push_back(row(iso, 500)); // above Sharpness's limit
        p.Normalize();
        ASSERT_EQ(p.fISOTable.size(), c.kept ? c.isos.size() : 0u);
        for (const auto& e : p.fISOTable)
        {
            EXPECT_EQ(e.fValues[25], vx_adjust_params::AdjustMaxValue(25));
            EXPECT_EQ(e.fValues[26], kAdjustUnset);
        }
    }

    vx_preset_params a = Preset(), b = Preset();
    b.fISOTable.push_back(row(100, 1));
    EXPECT_FALSE(a == b);
}

TEST(PresetNormalize, WithoutUUIDChangesNothing)
{
    vx_preset_params p = Preset();
    p.fHeader.fUUID = dng_fingerprint();
    p.fAdjust.fGrainSeed = 5;
    EXPECT_EQ(CodeOf([&] { p.Normalize(); }), dng_error_not_yet_implemented);
    EXPECT_EQ(p.fAdjust.fGrainSeed, 5);
}

// ---------------------------------------------------------------------------

class LookToProfile : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fSaved = gVXConfig;
        gVXConfig = &fConfig;
    }
    void TearDown() override { gVXConfig = fSaved; }

    vx_config fConfig;
    vx_config* fSaved = nullptr;
};

TEST_F(LookToProfile, BelowVersion10)
{
    struct Case
    {
        const char* name;
        const char* baseProfile;
        uint8 lookGray;
        uint8 wantGray;
    };
    const Case cases[] = {
        {"colour look", "Camera Vivid", 0, 0},
        {"grayscale look", "Camera Vivid", 1, 1},
        {"monochrome base profile", "Camera Monotone", 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_params p(1);
        p.fProcessVersion = kPV_11_0;
        p.fCameraProfile.Set("Something");
        p.fCameraProfileDigest = Print(7);
        auto look = std::make_shared<vx_look_params>(Look());
        look->fAdjust.fCameraProfile.Set(c.baseProfile);
        look->fAdjust.fFlags[kFlag_ConvertToGrayscale] = c.lookGray;
        p.SetLook(look, 0.5);
        p.SetProcessVersion(kPV_6_7);
        EXPECT_EQ(p.fProcessVersion, kPV_6_7);
        EXPECT_FALSE(p.fLook);
        EXPECT_EQ(p.fLookAmount, 1.0);
        EXPECT_STREQ(p.fCameraProfile.Get(), "Default Profile");
        EXPECT_TRUE(p.fCameraProfileDigest.IsNull());
        EXPECT_EQ(p.fFlags[kFlag_ConvertToGrayscale], c.wantGray);
    }
}

TEST_F(LookToProfile, KeptAtVersion10AndTablesWait)
{
    vx_params p(1);
    p.fProcessVersion = kPV_11_0;
    auto look = std::make_shared<vx_look_params>(Look());
    p.SetLook(look, 1.0);
    p.SetProcessVersion(kPV_10_0);
    EXPECT_EQ(p.fLook, look);

    // Whether a look's table makes the image monochrome is the style
    // library's to say.
    auto tabled = std::make_shared<vx_look_params>(Look());
    tabled->fAdjust.fRGBTableDigest = Print(8);
    p.SetLook(tabled, 1.0);
    EXPECT_EQ(CodeOf([&] { p.SetProcessVersion(kPV_6_7); }), dng_error_not_yet_implemented);
    EXPECT_EQ(p.fProcessVersion, kPV_10_0);
    EXPECT_EQ(p.fLook, tabled);
}

TEST(SettingsRecordLook, CodeInEffectAndUpdates)
{
    vx_params p(1);
    p.fValues[16] = 30; // Vibrance: a colour code
    EXPECT_TRUE(p.IsCodeInEffect(16, false));
    EXPECT_FALSE(p.IsCodeInEffect(16, true));

    vx_update_image_table_request request;
    EXPECT_EQ(CodeOf([&] { p.FindUpdates(nullptr, request, nullptr); }),
              dng_error_not_yet_implemented);
}
