// The adjustment-code vocabulary against an independently kept table.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vx_sdk/source/settings/vx_adjust_params.h"

namespace
{

enum pv_kind
{
    kAll,
    kOld,
    kNew,
    kNever
};

struct code_row
{
    uint32 code;
    const char* key;
    int32 min;
    int32 max;
    int32 defaultRaw;
    int32 defaultRendered;
    int32 scale;
    const char* enableFlag;
    pv_kind pv;
    uint32 lookClass;
};

// One row per code: key, limits, raw and rendered defaults, scale, enable
// flag, process versions and look class.
const code_row kTable[] = {
    {0, "Exposure", -400, 400, 0, 0, 100, "none", kOld, 0},
    {1, "HighlightRecovery", 0, 100, 0, 0, 1, "none", kOld, 0},
    {2, "FillLight", 0, 100, 0, 0, 1, "none", kOld, 0},
    {3, "Shadows", 0, 100, 5, 0, 1, "none", kOld, 0},
    {4, "Brightness", -150, 150, 50, 0, 1, "none", kOld, 0},
    {5, "Contrast", -50, 100, 25, 0, 1, "none", kOld, 0},
    {6, "Clarity", -100, 100, 0, 0, 1, "none", kOld, 0},
    {7, "Exposure2012", -1000, 1000, 0, 0, 100, "none", kNew, 2},
    {8, "Contrast2012", -100, 100, 0, 0, 1, "none", kNew, 2},
    {9, "Highlights2012", -100, 100, 0, 0, 1, "none", kNew, 2},
    {10, "Shadows2012", -100, 100, 0, 0, 1, "none", kNew, 2},
    {11, "Whites2012", -100, 100, 0, 0, 1, "none", kNew, 2},
    {12, "Blacks2012", -100, 100, 0, 0, 1, "none", kNew, 2},
    {13, "Texture", -100, 100, 0, 0, 1, "none", kNew, 2},
    {14, "Clarity2012", -100, 100, 0, 0, 1, "none", kNew, 2},
    {15, "Dehaze", -100, 100, 0, 0, 1, "none", kNew, 2},
    {16, "Vibrance", -100, 100, 0, 0, 1, "none", kAll, 2},
    {17, "Saturation", -100, 100, 0, 0, 1, "none", kAll, 2},
    {18, "ParametricShadows", -100, 100, 0, 0, 1, "EnableToneCurve", kAll, 2},
    {19, "ParametricDarks", -100, 100, 0, 0, 1, "EnableToneCurve", kAll, 2},
    {20, "ParametricLights", -100, 100, 0, 0, 1, "EnableToneCurve", kAll, 2},
    {21, "ParametricHighlights", -100, 100, 0, 0, 1, "EnableToneCurve", kAll, 2},
    {22, "ParametricShadowSplit", 10, 70, 25, 25, 1, "EnableToneCurve", kAll, 2},
    {23, "ParametricMidtoneSplit", 20, 80, 50, 50, 1, "EnableToneCurve", kAll, 2},
    {24, "ParametricHighlightSplit", 30, 90, 75, 75, 1, "EnableToneCurve", kAll, 2},
    {25, "Sharpness", 0, 150, 40, 0, 1, "EnableDetail", kAll, 0},
    {26, "SharpenRadius", 5, 30, 10, 10, 10, "EnableDetail", kAll, 0},
    {27, "SharpenDetail", 0, 100, 25, 25, 1, "EnableDetail", kAll, 0},
    {28, "SharpenEdgeMasking", 0, 100, 0, 0, 1, "EnableDetail", kAll, 0},
    {29, "LuminanceSmoothing", 0, 100, 0, 0, 1, "EnableDetail", kAll, 0},
    {30, "LuminanceNoiseReductionDetail", 0, 100, 50, 50, 1, "EnableDetail", kAll, 0},
    {31, "LuminanceNoiseReductionContrast", 0, 100, 0, 0, 1, "EnableDetail", kAll, 0},
    {32, "ColorNoiseReduction", 0, 100, 25, 0, 1, "EnableDetail", kAll, 0},
    {33, "ColorNoiseReductionDetail", 0, 100, 50, 50, 1, "EnableDetail", kAll, 0},
    {34, "ColorNoiseReductionSmoothness", 0, 100, 50, 50, 1, "EnableDetail", kAll, 0},
    {35, "GrayMixerRed", -100, 100, 0, 0, 1, "EnableGrayscaleMix", kAll, 1},
    {36, "GrayMixerOrange", -100, 100, 0, 0, 1, "EnableGrayscaleMix", kAll, 1},
    {37, "GrayMixerYellow", -100, 100, 0, 0, 1, "EnableGrayscaleMix", kAll, 1},
    {38, "GrayMixerGreen", -100, 100, 0, 0, 1, "EnableGrayscaleMix", kAll, 1},
    {39, "GrayMixerAqua", -100, 100, 0, 0, 1, "EnableGrayscaleMix", kAll, 1},
    {40, "GrayMixerBlue", -100, 100, 0, 0, 1, "EnableGrayscaleMix", kAll, 1},
    {41, "GrayMixerPurple", -100, 100, 0, 0, 1, "EnableGrayscaleMix", kAll, 1},
    {42, "GrayMixerMagenta", -100, 100, 0, 0, 1, "EnableGrayscaleMix", kAll, 1},
    {43, "HueAdjustmentRed", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {44, "HueAdjustmentOrange", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {45, "HueAdjustmentYellow", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {46, "HueAdjustmentGreen", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {47, "HueAdjustmentAqua", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {48, "HueAdjustmentBlue", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {49, "HueAdjustmentPurple", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {50, "HueAdjustmentMagenta", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {51, "SaturationAdjustmentRed", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {52, "SaturationAdjustmentOrange", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {53, "SaturationAdjustmentYellow", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {54, "SaturationAdjustmentGreen", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {55, "SaturationAdjustmentAqua", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {56, "SaturationAdjustmentBlue", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {57, "SaturationAdjustmentPurple", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {58, "SaturationAdjustmentMagenta", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {59, "LuminanceAdjustmentRed", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {60, "LuminanceAdjustmentOrange", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {61, "LuminanceAdjustmentYellow", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {62, "LuminanceAdjustmentGreen", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {63, "LuminanceAdjustmentAqua", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {64, "LuminanceAdjustmentBlue", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {65, "LuminanceAdjustmentPurple", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {66, "LuminanceAdjustmentMagenta", -100, 100, 0, 0, 1, "EnableColorAdjustments", kAll, 2},
    {67, "SplitToningShadowHue", 0, 360, 0, 0, 1, "EnableSplitToning", kAll, 2},
    {68, "SplitToningShadowSaturation", 0, 100, 0, 0, 1, "EnableSplitToning", kAll, 2},
    {69, "SplitToningHighlightHue", 0, 360, 0, 0, 1, "EnableSplitToning", kAll, 2},
    {70, "SplitToningHighlightSaturation", 0, 100, 0, 0, 1, "EnableSplitToning", kAll, 2},
    {71, "SplitToningBalance", -100, 100, 0, 0, 1, "EnableSplitToning", kAll, 2},
    {72, "ColorGradeMidtoneHue", 0, 360, 0, 0, 1, "EnableSplitToning", kNew, 2},
    {73, "ColorGradeMidtoneSat", 0, 100, 0, 0, 1, "EnableSplitToning", kNew, 2},
    {74, "ColorGradeShadowLum", -100, 100, 0, 0, 1, "EnableSplitToning", kNew, 2},
    {75, "ColorGradeMidtoneLum", -100, 100, 0, 0, 1, "EnableSplitToning", kNew, 2},
    {76, "ColorGradeHighlightLum", -100, 100, 0, 0, 1, "EnableSplitToning", kNew, 2},
    {77, "ColorGradeBlending", 0, 100, 50, 50, 1, "EnableSplitToning", kNew, 2},
    {78, "ColorGradeGlobalHue", 0, 360, 0, 0, 1, "EnableSplitToning", kNew, 2},
    {79, "ColorGradeGlobalSat", 0, 100, 0, 0, 1, "EnableSplitToning", kNew, 2},
    {80, "ColorGradeGlobalLum", -100, 100, 0, 0, 1, "EnableSplitToning", kNew, 2},
    {81, "AutoLateralCA", 0, 1, 0, 0, 1, "EnableLensCorrections", kAll, 0},
    {82, "LensProfileEnable", 0, 1, 0, 0, 1, "EnableLensCorrections", kAll, 0},
    {83, "LensManualDistortionAmount", -100, 100, 0, 0, 1, "EnableLensCorrections", kAll, 0},
    {84, "VignetteAmount", -100, 100, 0, 0, 1, "EnableLensCorrections", kAll, 0},
    {85, "VignetteMidpoint", 0, 100, 50, 50, 1, "EnableLensCorrections", kAll, 0},
    {86, "DefringePurpleAmount", 0, 20, 0, 0, 1, "EnableLensCorrections", kAll, 0},
    {87, "DefringePurpleHueLo", 0, 90, 30, 30, 1, "EnableLensCorrections", kAll, 0},
    {88, "DefringePurpleHueHi", 10, 100, 70, 70, 1, "EnableLensCorrections", kAll, 0},
    {89, "DefringeGreenAmount", 0, 20, 0, 0, 1, "EnableLensCorrections", kAll, 0},
    {90, "DefringeGreenHueLo", 0, 90, 40, 40, 1, "EnableLensCorrections", kAll, 0},
    {91, "DefringeGreenHueHi", 10, 100, 60, 60, 1, "EnableLensCorrections", kAll, 0},
    {92, "Defringe", 0, 2, 0, 0, 1, "EnableLensCorrections", kNever, 0},
    {93, "ChromaticAberrationR", -100, 100, 0, 0, 1, "EnableLensCorrections", kAll, 0},
    {94, "ChromaticAberrationB", -100, 100, 0, 0, 1, "EnableLensCorrections", kAll, 0},
    {95, "PerspectiveUpright", 0, 5, 0, 0, 1, "EnableTransform", kAll, 0},
    {96, "PerspectiveVertical", -100, 100, 0, 0, 1, "EnableTransform", kAll, 0},
    {97, "PerspectiveHorizontal", -100, 100, 0, 0, 1, "EnableTransform", kAll, 0},
    {98, "PerspectiveRotate", -100, 100, 0, 0, 10, "EnableTransform", kAll, 0},
    {99, "PerspectiveAspect", -100, 100, 0, 0, 1, "EnableTransform", kAll, 0},
    {100, "PerspectiveScale", 50, 150, 100, 100, 1, "EnableTransform", kAll, 0},
    {101, "PerspectiveX", -10000, 10000, 0, 0, 100, "EnableTransform", kAll, 0},
    {102, "PerspectiveY", -10000, 10000, 0, 0, 100, "EnableTransform", kAll, 0},
    {103, "GrainAmount", 0, 100, 0, 0, 1, "EnableEffects", kAll, 0},
    {104, "GrainSize", 0, 100, 25, 25, 1, "EnableEffects", kAll, 0},
    {105, "GrainFrequency", 0, 100, 50, 50, 1, "EnableEffects", kAll, 0},
    {106, "PostCropVignetteAmount", -100, 100, 0, 0, 1, "EnableEffects", kAll, 1},
    {107, "PostCropVignetteMidpoint", 0, 100, 50, 50, 1, "EnableEffects", kAll, 1},
    {108, "PostCropVignetteFeather", 0, 100, 50, 50, 1, "EnableEffects", kAll, 1},
    {109, "PostCropVignetteRoundness", -100, 100, 0, 0, 1, "EnableEffects", kAll, 1},
    {110, "PostCropVignetteStyle", 1, 3, 1, 1, 1, "EnableEffects", kAll, 1},
    {111, "PostCropVignetteHighlightContrast", 0, 100, 0, 0, 1, "EnableEffects", kAll, 1},
    {112, "ShadowTint", -100, 100, 0, 0, 1, "EnableCalibration", kAll, 0},
    {113, "RedHue", -100, 100, 0, 0, 1, "EnableCalibration", kAll, 0},
    {114, "RedSaturation", -100, 100, 0, 0, 1, "EnableCalibration", kAll, 0},
    {115, "GreenHue", -100, 100, 0, 0, 1, "EnableCalibration", kAll, 0},
    {116, "GreenSaturation", -100, 100, 0, 0, 1, "EnableCalibration", kAll, 0},
    {117, "BlueHue", -100, 100, 0, 0, 1, "EnableCalibration", kAll, 0},
    {118, "BlueSaturation", -100, 100, 0, 0, 1, "EnableCalibration", kAll, 0},
    {119, "HDREditMode", 0, 1, 0, 0, 1, "none", kNew, 0},
    {120, "HDRMaxValue", 100, 800, 230, 230, 100, "none", kNew, 0},
    {121, "SDRBrightness", -100, 100, 0, 0, 1, "none", kNew, 0},
    {122, "SDRContrast", -100, 100, 0, 0, 1, "none", kNew, 0},
    {123, "SDRClarity", -100, 100, 0, 0, 1, "none", kNew, 0},
    {124, "SDRHighlights", -100, 100, 0, 0, 1, "none", kNew, 0},
    {125, "SDRShadows", -100, 100, 0, 0, 1, "none", kNew, 0},
    {126, "SDRWhites", -100, 100, 0, 0, 1, "none", kNew, 0},
    {127, "SDRBlend", -100, 100, 0, 0, 1, "none", kNew, 0},
    {128, "CurveRefineSaturation", 0, 100, 100, 100, 1, "none", kNew, 2},
    {129, "ToneMapStrength", 0, 2, 0, 0, 1, "none", kNew, 1},
    {130, "ProfileGainTableMap", 0, 200, 0, 0, 1, "none", kNew, 2},
    {131, "RGBTables", 0, 200, 0, 0, 1, "none", kNew, 1},
};

// The flag array in its stored order.
const char* const kFlagNames[17] = {"ConvertToGrayscale",
                                    "AutoGrayscaleMix",
                                    "AutoTone",
                                    "OverrideLookVignette",
                                    "EnableToneCurve",
                                    "EnableSplitToning",
                                    "EnableGrayscaleMix",
                                    "EnableColorAdjustments",
                                    "EnableDetail",
                                    "EnableLensCorrections",
                                    "EnableTransform",
                                    "EnableEffects",
                                    "EnableCalibration",
                                    "EnableRetouch",
                                    "EnableRedEye",
                                    "EnableMaskGroupBasedCorrections",
                                    "EnableDistractionRemoval"};

int32 FlagIndexOf(const char* name)
{
    for (int32 i = 0; i < 17; ++i)
        if (std::strcmp(name, kFlagNames[i]) == 0)
            return i;
    return -1000;
}

vx_adjust_params RecordWithVersion(uint32 version)
{
    vx_adjust_params r(1);
    r.fProcessVersion = version;
    return r;
}

TEST(AdjustCodes, TableMatchesEveryCode)
{
    ASSERT_EQ(sizeof(kTable) / sizeof(kTable[0]), (size_t)kAdjustCodeCount);
    const vx_adjust_params v50 = RecordWithVersion(0x05000000);
    const vx_adjust_params v57 = RecordWithVersion(0x05070000);
    const vx_adjust_params v67 = RecordWithVersion(0x06070000);
    const vx_adjust_params v154 = RecordWithVersion(0x0F040000);
    for (const code_row& row : kTable)
    {
        SCOPED_TRACE(row.key);
        const uint32 c = row.code;
        ASSERT_NE(vx_adjust_params::AdjustKeyName(c), nullptr);
        EXPECT_STREQ(vx_adjust_params::AdjustKeyName(c), row.key);
        EXPECT_EQ(vx_adjust_params::AdjustMinValue(c), row.min);
        EXPECT_EQ(vx_adjust_params::AdjustMaxValue(c), row.max);
        EXPECT_EQ(vx_adjust_params::AdjustDefaultValue(c, 0), -999999);
        EXPECT_EQ(vx_adjust_params::AdjustDefaultValue(c, 1), row.defaultRaw);
        EXPECT_EQ(vx_adjust_params::AdjustDefaultValue(c, 2), row.defaultRendered);
        EXPECT_EQ(vx_adjust_params::AdjustScale(c), row.scale);
        EXPECT_EQ(vx_adjust_params::EnableFlagIndex(c),
                  std::strcmp(row.enableFlag, "none") == 0 ? -1000 : FlagIndexOf(row.enableFlag));
        EXPECT_EQ(vx_adjust_params::LookSupportClass(c), row.lookClass);

        const bool old = row.pv == kAll || row.pv == kOld;
        const bool modern = row.pv == kAll || row.pv == kNew;
        EXPECT_EQ(vx_adjust_params::IsCodeValidForProcess(v50, c), old);
        EXPECT_EQ(vx_adjust_params::IsCodeValidForProcess(v57, c), old);
        EXPECT_EQ(vx_adjust_params::IsCodeValidForProcess(v67, c), modern);
        EXPECT_EQ(vx_adjust_params::IsCodeValidForProcess(v154, c), modern);
        EXPECT_TRUE(vx_adjust_params::IsCodeValidForProcess(RecordWithVersion(0xFFFFFFFF), c));
    }
}

TEST(AdjustCodes, ConstructionModesUseTheTableDefaults)
{
    for (uint32 mode : {0u, 1u, 2u})
    {
        const vx_adjust_params r(mode);
        for (const code_row& row : kTable)
        {
            const int32 expected = mode == 0   ? -999999
                                   : mode == 1 ? row.defaultRaw
                                               : row.defaultRendered;
            EXPECT_EQ(r.fValues[row.code], expected) << row.key << " mode " << mode;
        }
    }
}

TEST(AdjustCodes, CodesBeyondTheTable)
{
    for (uint32 c : {132u, 200u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(vx_adjust_params::AdjustKeyName(c), nullptr);
        EXPECT_EQ(vx_adjust_params::AdjustMinValue(c), -100);
        EXPECT_EQ(vx_adjust_params::AdjustMaxValue(c), 100);
        EXPECT_EQ(vx_adjust_params::AdjustDefaultValue(c, 1), 0);
        EXPECT_EQ(vx_adjust_params::AdjustDefaultValue(c, 0), -999999);
        EXPECT_EQ(vx_adjust_params::AdjustScale(c), 1);
        EXPECT_EQ(vx_adjust_params::EnableFlagIndex(c), -1000);
        EXPECT_EQ(vx_adjust_params::LookSupportClass(c), 0u);
        EXPECT_TRUE(vx_adjust_params::IsCodeValidForProcess(RecordWithVersion(0x06070000), c));
    }
}

TEST(AdjustCodes, SetTests)
{
    const vx_adjust_params v57 = RecordWithVersion(0x05070000);
    const vx_adjust_params v67 = RecordWithVersion(0x06070000);
    const vx_adjust_params unset = RecordWithVersion(0xFFFFFFFF);
    for (uint32 c = 0; c < 140; ++c)
    {
        const bool legacy = c == 0 || c == 3 || c == 4 || c == 5;
        EXPECT_EQ(vx_adjust_params::IsLegacyAutoCode(c), legacy) << c;
        const bool autoAlways = c <= 5 || (c >= 7 && c <= 12);
        const bool autoModern = autoAlways || c == 16 || c == 17;
        EXPECT_EQ(vx_adjust_params::IsAutoCapableCode(c, v57), autoAlways) << c;
        EXPECT_EQ(vx_adjust_params::IsAutoCapableCode(c, v67), autoModern) << c;
        EXPECT_EQ(vx_adjust_params::IsAutoCapableCode(c, unset), autoModern) << c;
        EXPECT_EQ(vx_adjust_params::IsWarpCode(c),
                  c == 81 || c == 82 || c == 83 || (c >= 95 && c <= 102))
            << c;
        EXPECT_EQ(vx_adjust_params::IsGrayMixerCode(c), c >= 35 && c <= 42) << c;
        EXPECT_EQ(vx_adjust_params::IsHSLCode(c), c >= 43 && c <= 66) << c;
        const bool detail = c >= 25 && c <= 34;
        EXPECT_EQ(vx_adjust_params::IsDetailCodeCurrent(c, RecordWithVersion(0x05000000)), !detail)
            << c;
        EXPECT_EQ(vx_adjust_params::IsDetailCodeCurrent(c, unset), !detail) << c;
        EXPECT_TRUE(vx_adjust_params::IsDetailCodeCurrent(c, v57)) << c;
    }

    const uint32 refresh[] = {0,  1,  3,   7,   9,   10,  11,  12,  15,  25,  26,  27, 28,
                              29, 30, 31,  43,  44,  45,  46,  47,  48,  49,  50,  51, 52,
                              53, 54, 55,  56,  57,  58,  59,  60,  61,  62,  63,  64, 65,
                              66, 67, 69,  71,  72,  77,  78,  86,  87,  88,  89,  90, 91,
                              93, 94, 107, 108, 109, 111, 112, 121, 124, 125, 126, 127};
    for (uint32 c = 0; c < 140; ++c)
    {
        bool in = false;
        for (uint32 r : refresh)
            in = in || r == c;
        EXPECT_EQ(vx_adjust_params::IsRefreshSetCode(c), in) << c;
    }

    EXPECT_EQ(vx_adjust_params::ExposureMinForNegative(nullptr), -500);
    EXPECT_EQ(vx_adjust_params::ExposureMaxForNegative(nullptr), 500);
}

TEST(AdjustCodes, ResetWarpCodesRestoresRawDefaults)
{
    vx_adjust_params r(2);
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
        r.fValues[c] = 7;
    vx_adjust_params::ResetWarpCodes(r);
    EXPECT_EQ(r.fValues[100], 100); // PerspectiveScale
    EXPECT_EQ(r.fValues[82], 0);
    EXPECT_EQ(r.fValues[84], 7); // VignetteAmount is not a warp code
}

struct in_effect_case
{
    const char* name;
    uint32 code;
    uint32 setCode; // 999: nothing
    int32 setValue;
    int32 grayscale;
    bool expected;
};

TEST(AdjustCodes, CodeInEffectWithoutLook)
{
    const in_effect_case cases[] = {
        {"SharpenRadius with Sharpness 0", 26, 25, 0, 0, false},
        {"SharpenRadius with Sharpness 40", 26, 999, 0, 0, true},
        {"GrainSize with GrainAmount 0", 104, 999, 0, 0, false},
        {"GrainSize with GrainAmount 10", 104, 103, 10, 0, true},
        {"GrainSize with GrainAmount unset", 104, 103, -999999, 0, false},
        {"VignetteMidpoint without vignette", 85, 999, 0, 0, false},
        {"VignetteMidpoint with vignette", 85, 84, -20, 0, true},
        {"Defringe never", 92, 999, 0, 0, false},
        {"HSL in colour", 43, 999, 0, 0, true},
        {"HSL in grayscale", 43, 999, 0, 1, false},
        {"gray mixer in colour", 35, 999, 0, 0, false},
        {"gray mixer in grayscale", 35, 999, 0, 1, true},
        {"gray mixer with look deciding", 35, 999, 0, 2, true},
        {"SDR codes without HDR editing", 121, 999, 0, 0, false},
        {"SDR codes with HDR editing", 121, 119, 1, 0, true},
        {"vignette style with negative amount", 111, 106, -30, 0, true},
        {"vignette style with positive amount", 111, 106, 30, 0, false},
        {"legacy Shadows under 15.4", 3, 999, 0, 0, false},
        {"Exposure2012 under 15.4", 7, 999, 0, 0, true},
        {"CurveRefineSaturation with the identity curve", 128, 999, 0, 0, false},
        {"CurveRefineSaturation with Saturation -100", 128, 17, -100, 0, false},
    };
    for (const auto& t : cases)
    {
        vx_adjust_params r(1);
        r.fFlags[kFlag_ConvertToGrayscale] = (uint8)t.grayscale;
        if (t.setCode != 999)
            r.fValues[t.setCode] = t.setValue;
        EXPECT_EQ(vx_adjust_params::IsCodeInEffect(r, t.code), t.expected) << t.name;
    }
}

TEST(AdjustCodes, CodeInEffectWithALookAndColourFlag)
{
    vx_adjust_params r(1);
    vx_look_params look;
    look.fAdjust.fValues[106] = -20;
    EXPECT_FALSE(vx_adjust_params::IsCodeInEffect(r, 107, &look));
    r.fFlags[kFlag_OverrideLookVignette] = 1;
    r.fValues[106] = -10;
    EXPECT_TRUE(vx_adjust_params::IsCodeInEffect(r, 107, &look));
    EXPECT_TRUE(vx_adjust_params::IsCodeInEffect(r, 110, &look));

    look.fAdjust.fFlags[kFlag_ConvertToGrayscale] = 1;
    EXPECT_FALSE(vx_adjust_params::IsCodeInEffect(r, 43, &look));
    EXPECT_TRUE(vx_adjust_params::IsCodeInEffect(r, 36, &look));
    look.fAdjust.fValues[36] = 20; // a gray mixer of its own, not neutral
    EXPECT_FALSE(vx_adjust_params::IsCodeInEffect(r, 36, &look));

    EXPECT_TRUE(vx_adjust_params::IsCodeInEffect(r, 60));
    EXPECT_FALSE(vx_adjust_params::IsCodeInEffect(r, 60, nullptr, true));
    EXPECT_FALSE(vx_adjust_params::IsCodeInEffect(r, 81, nullptr, true));
}

} // namespace
