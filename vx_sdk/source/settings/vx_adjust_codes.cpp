// The table of adjustment codes and the set tests over them.

#include <cstring>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/settings/vx_adjust_params.h"

namespace
{

enum pv_rule : uint8
{
    kPVAll = 0,
    kPVLegacy = 1, // 5.0 and 5.7 only
    kPVModern = 2, // 6.7 and later
    kPVNever = 3
};

constexpr int32 kNoGroup = -1000;

struct code_info
{
    const char* fKey;
    int32 fMin;
    int32 fMax;
    int32 fDefaultRaw;
    int32 fDefaultRendered;
    int32 fScale;
    int32 fGroup;
    pv_rule fPV;
    uint8 fLook;
};

#define ROW(key, mn, mx, d1, d2, scale, group, pv, look)                                           \
    {                                                                                              \
        key, mn, mx, d1, d2, scale, group, pv, look                                                \
    }
#define TC kFlag_EnableToneCurve
#define ST kFlag_EnableSplitToning
#define GM kFlag_EnableGrayscaleMix
#define CA kFlag_EnableColorAdjustments
#define DT kFlag_EnableDetail
#define LC kFlag_EnableLensCorrections
#define TR kFlag_EnableTransform
#define EF kFlag_EnableEffects
#define CB kFlag_EnableCalibration
#define NG kNoGroup

const code_info kCodes[kAdjustCodeCount] = {
    ROW("Exposure", -400, 400, 0, 0, 100, NG, kPVLegacy, 0),
    ROW("HighlightRecovery", 0, 100, 0, 0, 1, NG, kPVLegacy, 0),
    ROW("FillLight", 0, 100, 0, 0, 1, NG, kPVLegacy, 0),
    ROW("Shadows", 0, 100, 5, 0, 1, NG, kPVLegacy, 0),
    ROW("Brightness", -150, 150, 50, 0, 1, NG, kPVLegacy, 0),
    ROW("Contrast", -50, 100, 25, 0, 1, NG, kPVLegacy, 0),
    ROW("Clarity", -100, 100, 0, 0, 1, NG, kPVLegacy, 0),
    ROW("Exposure2012", -1000, 1000, 0, 0, 100, NG, kPVModern, 2),
    ROW("Contrast2012", -100, 100, 0, 0, 1, NG, kPVModern, 2),
    ROW("Highlights2012", -100, 100, 0, 0, 1, NG, kPVModern, 2),
    ROW("Shadows2012", -100, 100, 0, 0, 1, NG, kPVModern, 2),
    ROW("Whites2012", -100, 100, 0, 0, 1, NG, kPVModern, 2),
    ROW("Blacks2012", -100, 100, 0, 0, 1, NG, kPVModern, 2),
    ROW("Texture", -100, 100, 0, 0, 1, NG, kPVModern, 2),
    ROW("Clarity2012", -100, 100, 0, 0, 1, NG, kPVModern, 2),
    ROW("Dehaze", -100, 100, 0, 0, 1, NG, kPVModern, 2),
    ROW("Vibrance", -100, 100, 0, 0, 1, NG, kPVAll, 2),
    ROW("Saturation", -100, 100, 0, 0, 1, NG, kPVAll, 2),
    ROW("ParametricShadows", -100, 100, 0, 0, 1, TC, kPVAll, 2),
    ROW("ParametricDarks", -100, 100, 0, 0, 1, TC, kPVAll, 2),
    ROW("ParametricLights", -100, 100, 0, 0, 1, TC, kPVAll, 2),
    ROW("ParametricHighlights", -100, 100, 0, 0, 1, TC, kPVAll, 2),
    ROW("ParametricShadowSplit", 10, 70, 25, 25, 1, TC, kPVAll, 2),
    ROW("ParametricMidtoneSplit", 20, 80, 50, 50, 1, TC, kPVAll, 2),
    ROW("ParametricHighlightSplit", 30, 90, 75, 75, 1, TC, kPVAll, 2),
    ROW("Sharpness", 0, 150, 40, 0, 1, DT, kPVAll, 0),
    ROW("SharpenRadius", 5, 30, 10, 10, 10, DT, kPVAll, 0),
    ROW("SharpenDetail", 0, 100, 25, 25, 1, DT, kPVAll, 0),
    ROW("SharpenEdgeMasking", 0, 100, 0, 0, 1, DT, kPVAll, 0),
    ROW("LuminanceSmoothing", 0, 100, 0, 0, 1, DT, kPVAll, 0),
    ROW("LuminanceNoiseReductionDetail", 0, 100, 50, 50, 1, DT, kPVAll, 0),
    ROW("LuminanceNoiseReductionContrast", 0, 100, 0, 0, 1, DT, kPVAll, 0),
    ROW("ColorNoiseReduction", 0, 100, 25, 0, 1, DT, kPVAll, 0),
    ROW("ColorNoiseReductionDetail", 0, 100, 50, 50, 1, DT, kPVAll, 0),
    ROW("ColorNoiseReductionSmoothness", 0, 100, 50, 50, 1, DT, kPVAll, 0),
    ROW("GrayMixerRed", -100, 100, 0, 0, 1, GM, kPVAll, 1),
    ROW("GrayMixerOrange", -100, 100, 0, 0, 1, GM, kPVAll, 1),
    ROW("GrayMixerYellow", -100, 100, 0, 0, 1, GM, kPVAll, 1),
    ROW("GrayMixerGreen", -100, 100, 0, 0, 1, GM, kPVAll, 1),
    ROW("GrayMixerAqua", -100, 100, 0, 0, 1, GM, kPVAll, 1),
    ROW("GrayMixerBlue", -100, 100, 0, 0, 1, GM, kPVAll, 1),
    ROW("GrayMixerPurple", -100, 100, 0, 0, 1, GM, kPVAll, 1),
    ROW("GrayMixerMagenta", -100, 100, 0, 0, 1, GM, kPVAll, 1),
    ROW("HueAdjustmentRed", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("HueAdjustmentOrange", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("HueAdjustmentYellow", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("HueAdjustmentGreen", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("HueAdjustmentAqua", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("HueAdjustmentBlue", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("HueAdjustmentPurple", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("HueAdjustmentMagenta", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SaturationAdjustmentRed", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SaturationAdjustmentOrange", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SaturationAdjustmentYellow", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SaturationAdjustmentGreen", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SaturationAdjustmentAqua", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SaturationAdjustmentBlue", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SaturationAdjustmentPurple", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SaturationAdjustmentMagenta", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("LuminanceAdjustmentRed", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("LuminanceAdjustmentOrange", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("LuminanceAdjustmentYellow", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("LuminanceAdjustmentGreen", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("LuminanceAdjustmentAqua", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("LuminanceAdjustmentBlue", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("LuminanceAdjustmentPurple", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("LuminanceAdjustmentMagenta", -100, 100, 0, 0, 1, CA, kPVAll, 2),
    ROW("SplitToningShadowHue", 0, 360, 0, 0, 1, ST, kPVAll, 2),
    ROW("SplitToningShadowSaturation", 0, 100, 0, 0, 1, ST, kPVAll, 2),
    ROW("SplitToningHighlightHue", 0, 360, 0, 0, 1, ST, kPVAll, 2),
    ROW("SplitToningHighlightSaturation", 0, 100, 0, 0, 1, ST, kPVAll, 2),
    ROW("SplitToningBalance", -100, 100, 0, 0, 1, ST, kPVAll, 2),
    ROW("ColorGradeMidtoneHue", 0, 360, 0, 0, 1, ST, kPVModern, 2),
    ROW("ColorGradeMidtoneSat", 0, 100, 0, 0, 1, ST, kPVModern, 2),
    ROW("ColorGradeShadowLum", -100, 100, 0, 0, 1, ST, kPVModern, 2),
    ROW("ColorGradeMidtoneLum", -100, 100, 0, 0, 1, ST, kPVModern, 2),
    ROW("ColorGradeHighlightLum", -100, 100, 0, 0, 1, ST, kPVModern, 2),
    ROW("ColorGradeBlending", 0, 100, 50, 50, 1, ST, kPVModern, 2),
    ROW("ColorGradeGlobalHue", 0, 360, 0, 0, 1, ST, kPVModern, 2),
    ROW("ColorGradeGlobalSat", 0, 100, 0, 0, 1, ST, kPVModern, 2),
    ROW("ColorGradeGlobalLum", -100, 100, 0, 0, 1, ST, kPVModern, 2),
    ROW("AutoLateralCA", 0, 1, 0, 0, 1, LC, kPVAll, 0),
    ROW("LensProfileEnable", 0, 1, 0, 0, 1, LC, kPVAll, 0),
    ROW("LensManualDistortionAmount", -100, 100, 0, 0, 1, LC, kPVAll, 0),
    ROW("VignetteAmount", -100, 100, 0, 0, 1, LC, kPVAll, 0),
    ROW("VignetteMidpoint", 0, 100, 50, 50, 1, LC, kPVAll, 0),
    ROW("DefringePurpleAmount", 0, 20, 0, 0, 1, LC, kPVAll, 0),
    ROW("DefringePurpleHueLo", 0, 90, 30, 30, 1, LC, kPVAll, 0),
    ROW("DefringePurpleHueHi", 10, 100, 70, 70, 1, LC, kPVAll, 0),
    ROW("DefringeGreenAmount", 0, 20, 0, 0, 1, LC, kPVAll, 0),
    ROW("DefringeGreenHueLo", 0, 90, 40, 40, 1, LC, kPVAll, 0),
    ROW("DefringeGreenHueHi", 10, 100, 60, 60, 1, LC, kPVAll, 0),
    ROW("Defringe", 0, 2, 0, 0, 1, LC, kPVNever, 0),
    ROW("ChromaticAberrationR", -100, 100, 0, 0, 1, LC, kPVAll, 0),
    ROW("ChromaticAberrationB", -100, 100, 0, 0, 1, LC, kPVAll, 0),
    ROW("PerspectiveUpright", 0, 5, 0, 0, 1, TR, kPVAll, 0),
    ROW("PerspectiveVertical", -100, 100, 0, 0, 1, TR, kPVAll, 0),
    ROW("PerspectiveHorizontal", -100, 100, 0, 0, 1, TR, kPVAll, 0),
    ROW("PerspectiveRotate", -100, 100, 0, 0, 10, TR, kPVAll, 0),
    ROW("PerspectiveAspect", -100, 100, 0, 0, 1, TR, kPVAll, 0),
    ROW("PerspectiveScale", 50, 150, 100, 100, 1, TR, kPVAll, 0),
    ROW("PerspectiveX", -10000, 10000, 0, 0, 100, TR, kPVAll, 0),
    ROW("PerspectiveY", -10000, 10000, 0, 0, 100, TR, kPVAll, 0),
    ROW("GrainAmount", 0, 100, 0, 0, 1, EF, kPVAll, 0),
    ROW("GrainSize", 0, 100, 25, 25, 1, EF, kPVAll, 0),
    ROW("GrainFrequency", 0, 100, 50, 50, 1, EF, kPVAll, 0),
    ROW("PostCropVignetteAmount", -100, 100, 0, 0, 1, EF, kPVAll, 1),
    ROW("PostCropVignetteMidpoint", 0, 100, 50, 50, 1, EF, kPVAll, 1),
    ROW("PostCropVignetteFeather", 0, 100, 50, 50, 1, EF, kPVAll, 1),
    ROW("PostCropVignetteRoundness", -100, 100, 0, 0, 1, EF, kPVAll, 1),
    ROW("PostCropVignetteStyle", 1, 3, 1, 1, 1, EF, kPVAll, 1),
    ROW("PostCropVignetteHighlightContrast", 0, 100, 0, 0, 1, EF, kPVAll, 1),
    ROW("ShadowTint", -100, 100, 0, 0, 1, CB, kPVAll, 0),
    ROW("RedHue", -100, 100, 0, 0, 1, CB, kPVAll, 0),
    ROW("RedSaturation", -100, 100, 0, 0, 1, CB, kPVAll, 0),
    ROW("GreenHue", -100, 100, 0, 0, 1, CB, kPVAll, 0),
    ROW("GreenSaturation", -100, 100, 0, 0, 1, CB, kPVAll, 0),
    ROW("BlueHue", -100, 100, 0, 0, 1, CB, kPVAll, 0),
    ROW("BlueSaturation", -100, 100, 0, 0, 1, CB, kPVAll, 0),
    ROW("HDREditMode", 0, 1, 0, 0, 1, NG, kPVModern, 0),
    ROW("HDRMaxValue", 100, 800, 230, 230, 100, NG, kPVModern, 0),
    ROW("SDRBrightness", -100, 100, 0, 0, 1, NG, kPVModern, 0),
    ROW("SDRContrast", -100, 100, 0, 0, 1, NG, kPVModern, 0),
    ROW("SDRClarity", -100, 100, 0, 0, 1, NG, kPVModern, 0),
    ROW("SDRHighlights", -100, 100, 0, 0, 1, NG, kPVModern, 0),
    ROW("SDRShadows", -100, 100, 0, 0, 1, NG, kPVModern, 0),
    ROW("SDRWhites", -100, 100, 0, 0, 1, NG, kPVModern, 0),
    ROW("SDRBlend", -100, 100, 0, 0, 1, NG, kPVModern, 0),
    ROW("CurveRefineSaturation", 0, 100, 100, 100, 1, NG, kPVModern, 2),
    ROW("ToneMapStrength", 0, 2, 0, 0, 1, NG, kPVModern, 1),
    ROW("ProfileGainTableMap", 0, 200, 0, 0, 1, NG, kPVModern, 2),
    ROW("RGBTables", 0, 200, 0, 0, 1, NG, kPVModern, 1),
};

#undef ROW
#undef TC
#undef ST
#undef GM
#undef CA
#undef DT
#undef LC
#undef TR
#undef EF
#undef CB
#undef NG

const code_info* Info(uint32 code)
{
    return code < kAdjustCodeCount ? &kCodes[code] : nullptr;
}

} // namespace

const char* vx_adjust_params::AdjustKeyName(uint32 code)
{
    const code_info* i = Info(code);
    return i ? i->fKey : nullptr;
}

int32 vx_adjust_params::AdjustMinValue(uint32 code)
{
    const code_info* i = Info(code);
    return i ? i->fMin : -100;
}

int32 vx_adjust_params::AdjustMaxValue(uint32 code)
{
    const code_info* i = Info(code);
    return i ? i->fMax : 100;
}

int32 vx_adjust_params::AdjustDefaultValue(uint32 code, uint32 mode)
{
    if (mode == 0)
        return kAdjustUnset;
    const code_info* i = Info(code);
    if (!i)
        return 0;
    return mode == 2 ? i->fDefaultRendered : i->fDefaultRaw;
}

int32 vx_adjust_params::AdjustScale(uint32 code)
{
    const code_info* i = Info(code);
    return i ? i->fScale : 1;
}

int32 vx_adjust_params::EnableFlagIndex(uint32 code)
{
    const code_info* i = Info(code);
    return i ? i->fGroup : kNoGroup;
}

uint32 vx_adjust_params::LookSupportClass(uint32 code)
{
    const code_info* i = Info(code);
    return i ? i->fLook : 0;
}

bool vx_adjust_params::IsLegacyAutoCode(uint32 code)
{
    return code == 0 || code == 3 || code == 4 || code == 5;
}

int32 vx_adjust_params::LegacyAutoIndex(uint32 code)
{
    switch (code)
    {
    case 0:
        return kAuto_Exposure;
    case 3:
        return kAuto_Shadows;
    case 4:
        return kAuto_Brightness;
    case 5:
        return kAuto_Contrast;
    default:
        return -1;
    }
}

// An unset version counts as newer than 5.7 wherever a rule asks "above 5.7".
static bool AboveOldProcess(uint32 version)
{
    return version == kVersionUnset || version > kPV_5_7;
}

bool vx_adjust_params::IsAutoCapableCode(uint32 code, const vx_adjust_params& record,
                                         const vx_adjust_params* modeRecord)
{
    if (code <= 5 || (code >= 7 && code <= 12))
        return true;
    if (code == 16 || code == 17)
    {
        if (!AboveOldProcess(record.fProcessVersion))
            return false;
        // The second record's kind field is its first flag-array bytes
        // packed as the record's second 32-bit field.
        if (modeRecord)
        {
            uint32 kind = 0;
            for (uint32 b = 0; b < 4; ++b)
                kind |= (uint32)modeRecord->fFlags[b] << (8 * b);
            return kind == 4;
        }
        return true;
    }
    return false;
}

bool vx_adjust_params::IsCodeValidForProcess(const vx_adjust_params& record, uint32 code)
{
    const uint32 v = record.fProcessVersion;
    if (v == kVersionUnset)
        return true;
    const code_info* i = Info(code);
    if (!i)
        return true;
    switch (i->fPV)
    {
    case kPVLegacy:
        return v <= kPV_5_7;
    case kPVModern:
        return v > kPV_5_7;
    case kPVNever:
        return false;
    default:
        return true;
    }
}

bool vx_adjust_params::IsDetailCodeCurrent(uint32 code, const vx_adjust_params& record)
{
    if (code >= 25 && code <= 34)
        return record.fProcessVersion != kVersionUnset && record.fProcessVersion >= kPV_5_7;
    return true;
}

bool vx_adjust_params::IsWarpCode(uint32 code)
{
    return code == 81 || code == 82 || code == 83 || (code >= 95 && code <= 102);
}

void vx_adjust_params::ResetWarpCodes(vx_adjust_params& record)
{
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
        if (IsWarpCode(c))
            record.fValues[c] = AdjustDefaultValue(c, 1);
}

bool vx_adjust_params::IsRefreshSetCode(uint32 code)
{
    static const uint32 kSingles[] = {0,  1,  3,  7,  15, 67,  69,  71,
                                      72, 77, 78, 93, 94, 111, 112, 121};
    for (uint32 c : kSingles)
        if (c == code)
            return true;
    return (code >= 9 && code <= 12) || (code >= 25 && code <= 31) || (code >= 43 && code <= 66) ||
           (code >= 86 && code <= 91) || (code >= 107 && code <= 109) ||
           (code >= 124 && code <= 127);
}

int32 vx_adjust_params::ExposureMinForNegative(const vx_negative* negative)
{
    if (negative)
        ThrowNotYetImplemented("ExposureMinForNegative: negative HDR and extended-exposure facts");
    return -500;
}

int32 vx_adjust_params::ExposureMaxForNegative(const vx_negative* negative)
{
    if (negative)
        ThrowNotYetImplemented("ExposureMaxForNegative: negative HDR and extended-exposure facts");
    return 500;
}

bool IsMonochromeProfileName(const dng_string& name)
{
    static const char* const kNames[] = {"Camera MONOCHROME",
                                         "Camera L Monochrome",
                                         "Camera Monotone",
                                         "Camera Hard Monotone",
                                         "Camera Soft Monotone",
                                         "Camera ACROS",
                                         "Camera BW",
                                         "Camera LEICA Monochrome",
                                         "Camera Flat Monochrome",
                                         "Camera Deep Tone Monochrome"};
    if (name.IsEmpty())
        return false;
    // A group name in front ("Group: name") does not change the profile.
    const char* text = name.Get();
    if (const char* sep = std::strstr(text, ": "))
        text = sep + 2;
    for (const char* n : kNames)
        if (dng_string::Matches(text, n, false))
            return true;
    return false;
}

static bool IsColorGroupCode(uint32 c)
{
    return c == 16 || c == 17 || (c >= 43 && c <= 66) || (c >= 86 && c <= 91) || c == 128;
}

// Whether an active local correction has a non-zero amount in a correction
// channel. The correction lists carry no corrections yet, so none has.
static bool HasActiveLocalCorrections(const vx_adjust_params&, uint32 /*channel*/)
{
    return false;
}

bool vx_adjust_params::IsNeutralLookGrayMixer(const vx_look_params& look)
{
    const vx_adjust_params& a = look.fAdjust;
    if (a.fFlags[kFlag_ConvertToGrayscale] != 1)
        return false;
    for (uint32 c = 35; c <= 42; ++c)
    {
        if (a.fValues[c] == kAdjustUnset)
            return false;
        if (look.fHeader.fSupportsAmount && a.fValues[c] != 0)
            return false;
    }
    return true;
}

// A full monochrome look needs the look table's monochrome mark; look tables
// are not carried by the record yet, so no look is one.
static bool IsFullMonochromeLook(const vx_look_params&)
{
    return false;
}

bool vx_adjust_params::IsCodeInEffect(const vx_adjust_params& r, uint32 code,
                                      const vx_look_params* look, bool ignoreColor)
{
    const int32* v = r.fValues;
    const uint8 gray = r.fFlags[kFlag_ConvertToGrayscale];

    if (code == kAdj_CurveRefineSaturation)
    {
        if (v[kAdj_Saturation] == -100)
            return false;
        vx_tone_curve curve;
        r.ToneCurveCopy(curve, 2);
        const vx_tone_point_list& master = curve.fList[vx_curve::kMaster];
        if (!master.IsValid() || master.IsDefault())
            return false;
    }

    if (ignoreColor)
    {
        if (code == 16 || code == 17 || (code >= 32 && code <= 66) || code == 81 ||
            (code >= 86 && code <= 94) || (code >= 112 && code <= 118) || code == 128)
            return false;
    }

    if (r.fProcessVersion != kVersionUnset && !IsCodeValidForProcess(r, code))
        return false;

    if (look)
    {
        const vx_adjust_params& la = look->fAdjust;
        const uint8 lookGray = la.fFlags[kFlag_ConvertToGrayscale];
        if (IsColorGroupCode(code))
        {
            if (IsMonochromeProfileName(r.fCameraProfile))
                return false;
            if (code != 17 && IsFullMonochromeLook(*look))
                return false;
            if (lookGray == 2)
                return gray != 1;
            return lookGray != 1;
        }
        if (IsGrayMixerCode(code))
        {
            if (IsMonochromeProfileName(r.fCameraProfile))
                return false;
            if (la.fValues[code] != kAdjustUnset && !IsNeutralLookGrayMixer(*look))
                return false;
            if (IsFullMonochromeLook(*look))
                return false;
            return lookGray == 1 || gray == 1;
        }
        if ((code >= 106 && code <= 109) || code == 111)
        {
            if (la.fValues[kAdj_PostCropVignetteAmount] != kAdjustUnset &&
                r.fFlags[kFlag_OverrideLookVignette] != 1)
                return false;
        }
        else if (code == kAdj_PostCropVignetteStyle)
        {
            if (la.fValues[kAdj_PostCropVignetteAmount] != kAdjustUnset)
                return true;
            return v[kAdj_PostCropVignetteAmount] != 0;
        }
    }

    if (IsColorGroupCode(code))
        return !IsMonochromeProfileName(r.fCameraProfile) && gray != 1;
    if (IsGrayMixerCode(code))
        return !IsMonochromeProfileName(r.fCameraProfile) && (gray == 1 || gray == 2);
    if (code >= 26 && code <= 28)
        return v[kAdj_Sharpness] != 0;
    const bool pv57 = r.fProcessVersion != kVersionUnset && r.fProcessVersion >= kPV_5_7;
    if (code == 30 || code == 31)
        return pv57 && v[kAdj_LuminanceSmoothing] != 0;
    if (code == 33 || code == 34)
        return pv57 && v[kAdj_ColorNoiseReduction] != 0;
    if (code == 85)
        return v[kAdj_VignetteAmount] != 0;
    if (code >= 92 && code <= 94)
        return false;
    if (code == kAdj_GrainSize || code == kAdj_GrainFrequency)
        return (v[kAdj_GrainAmount] != 0 && v[kAdj_GrainAmount] != kAdjustUnset) ||
               HasActiveLocalCorrections(r, 23);
    if (code >= 107 && code <= 110)
        return v[kAdj_PostCropVignetteAmount] != 0;
    if (code == 111)
        return (v[kAdj_PostCropVignetteStyle] == 1 || v[kAdj_PostCropVignetteStyle] == 2) &&
               v[kAdj_PostCropVignetteAmount] < 0;
    if (code >= 120 && code <= 127)
        return v[kAdj_HDREditMode] != 0;
    return true;
}

static const char* const kFlagKeys[kFlagCount] = {"ConvertToGrayscale",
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

const char* AdjustFlagKeyName(uint32 flag)
{
    return flag < kFlagCount ? kFlagKeys[flag] : nullptr;
}
