// The settings record as a whole: construction, clearing, looks and presets
// attached to it, changing the process version and comparison.

#include "vx_sdk/source/settings/vx_params.h"

#include <cstdio>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "dng/dng_utils.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_utils.h"

bool vx_style_header::operator==(const vx_style_header& o) const
{
    return fName == o.fName && fShortName == o.fShortName && fSortName == o.fSortName &&
           fGroup == o.fGroup && fCluster == o.fCluster && fUUID == o.fUUID &&
           fSupportsAmount == o.fSupportsAmount && fSupportsColor == o.fSupportsColor &&
           fSupportsMonochrome == o.fSupportsMonochrome &&
           fSupportsHighDynamicRange == o.fSupportsHighDynamicRange &&
           fSupportsNormalDynamicRange == o.fSupportsNormalDynamicRange &&
           fSupportsSceneReferred == o.fSupportsSceneReferred &&
           fSupportsOutputReferred == o.fSupportsOutputReferred &&
           fRequiresRGBTables == o.fRequiresRGBTables && fShowInPresets == o.fShowInPresets &&
           fShowInQuickActions == o.fShowInQuickActions &&
           fCameraModelRestriction == o.fCameraModelRestriction && fCopyright == o.fCopyright &&
           fContactInfo == o.fContactInfo && fDescription == o.fDescription;
}

bool vx_look_params::operator==(const vx_look_params& o) const
{
    return fHeader == o.fHeader && fResolveFromList == o.fResolveFromList &&
           fAdjust.EqualAdjustments(o.fAdjust, 3);
}

bool vx_preset_params::operator==(const vx_preset_params& o) const
{
    const bool looksEqual = fLook == o.fLook || (fLook && o.fLook && *fLook == *o.fLook);
    return fHeader == o.fHeader && fAdjust.EqualAdjustments(o.fAdjust, 3) && looksEqual &&
           fLookAmount == o.fLookAmount && fAsShot == o.fAsShot &&
           fAsShotTemperature == o.fAsShotTemperature && fAsShotTint == o.fAsShotTint &&
           fISOTable == o.fISOTable;
}

vx_params::vx_params(uint32 mode) : vx_adjust_params(mode)
{
    if (mode == 0)
        Clear();
}

void vx_params::Clear()
{
    SetUnset();
    fCrop.Clear();
    fLook.reset();
    fLookAmount = 1.0;
    fPreset.reset();
    fPresetAmount = 1.0;
}

void vx_params::ClearPreset()
{
    fPreset.reset();
    fPresetAmount = 1.0;
}

real64 vx_params::QuantizeAmount(real64 amount)
{
    // NaN fails both comparisons of the clamp; it means no strength.
    const real64 a = amount == amount ? Pin_real64(0.0, amount, 2.0) : 0.0;
    return Round_int32(a * 100.0) * 0.01;
}

void vx_params::SetLook(std::shared_ptr<const vx_look_params> look, real64 amount)
{
    fLook = std::move(look);
    fLookAmount = QuantizeAmount(amount);
}

void vx_params::SetProcessVersion(uint32 version, const vx_negative* negative)
{
    if (!gVXConfig)
        ThrowProgramError("MakeSupportedVersion called without VX config");
    const uint32 target = MakeSupportedVersion(version);
    if (target == fProcessVersion)
        return;
    if (IsCurrent(target))
        ThrowNotYetImplemented(
            "SetProcessVersion: upgrade of legacy settings to the current version");
    if (negative)
        ThrowNotYetImplemented("SetProcessVersion: settings prepared for a negative");
    if (fLook && (target < kPV_10_0 || AILookEnabled()))
        TurnLookIntoProfile();

    if (target < kPV_11_0)
    {
        fValues[13] = 0;
        // Correction channels 22, 23, 24 and 1 live in the correction lists,
        // which hold no corrections yet: nothing to remove.
        ResetDepthMapInfo();
        if (target <= kPV_5_7)
        {
            for (uint32 c = 72; c <= 76; ++c)
                fValues[c] = 0;
            fValues[77] = 100;
            for (uint32 c = 78; c <= 80; ++c)
                fValues[c] = 0;
        }
    }
    fProcessVersion = target;
}

void vx_params::TurnLookIntoProfile()
{
    // The look's style is monochrome when its base profile is a camera-matching
    // monochrome profile, it converts to grayscale, or one of its tables
    // makes the image monochrome. Telling that of a table needs the style
    // library, which is not available yet.
    const vx_adjust_params& la = fLook->fAdjust;
    if (!la.fLookTableDigest.IsNull() || !la.fRGBTableDigest.IsNull())
        ThrowNotYetImplemented("vx_style::FromLook: monochrome test of a look's tables");
    const bool monochrome =
        IsMonochromeProfileName(la.fCameraProfile) || la.fFlags[kFlag_ConvertToGrayscale] == 1;

    fCameraProfile.Set("Default Profile");
    fCameraProfileDigest.Clear();
    fFlags[kFlag_ConvertToGrayscale] = monochrome ? 1 : 0;
    fLook.reset();
    fLookAmount = 1.0;
    ResetAILook();
}

void vx_params::FindUpdates(const vx_negative*, vx_update_image_table_request&,
                            vx_preflight_image_table_info*) const
{
    ThrowNotYetImplemented("FindUpdates: CollectImageTableUpdates");
}

static bool LooksEqual(const std::shared_ptr<const vx_look_params>& a,
                       const std::shared_ptr<const vx_look_params>& b)
{
    if (a == b)
        return true;
    return a && b && a->fHeader == b->fHeader && a->fResolveFromList == b->fResolveFromList &&
           a->fAdjust.EqualAdjustments(b->fAdjust, 3, nullptr, false);
}

bool vx_params::operator==(const vx_params& o) const
{
    if (!LooksEqual(fLook, o.fLook) || fLookAmount != o.fLookAmount)
        return false;
    if (!EqualAdjustments(o, 3, fLook.get(), false))
        return false;
    if (fCrop != o.fCrop || fOutputOptions != o.fOutputOptions ||
        fRenderOptions != o.fRenderOptions)
        return false;
    if (!(fPreset == o.fPreset || (fPreset && o.fPreset && *fPreset == *o.fPreset)))
        return false;
    return fPresetAmount == o.fPresetAmount;
}

bool vx_params::SameForRender(const vx_params& o, uint32 mode, bool oneChannel) const
{
    if (!LooksEqual(fLook, o.fLook) || fLookAmount != o.fLookAmount)
        return false;
    return EqualAdjustments(o, mode, fLook.get(), oneChannel);
}

namespace
{

constexpr uint32 kMaxHeaderText = 4096;

// Cuts to at most 4,096 bytes without splitting a UTF-8 character.
void CutText(dng_string& s)
{
    if (s.Length() <= kMaxHeaderText)
        return;
    std::string text(s.Get(), kMaxHeaderText + 1);
    size_t cut = kMaxHeaderText;
    while (cut > 0 && ((uint8)text[cut] & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    s.Set(text.c_str());
}

void CutLocal(dng_local_string& s)
{
    dng_string text = s.DefaultText();
    CutText(text);
    dng_local_string cut(text);
    for (uint32 i = 0; i < s.TranslationCount(); ++i)
    {
        dng_string t = s.Translation(i);
        CutText(t);
        cut.AddTranslation(s.Language(i), t);
    }
    s = cut;
}

} // namespace

void vx_style_header::Normalize(bool forUserPresets)
{
    if (forUserPresets && fGroup.DefaultText().Matches("User Presets", false))
        fGroup.Clear();
    if (fGroup.DefaultText().IsEmpty() && fGroup.TranslationCount() == 0)
        fCluster.Clear();
    for (dng_local_string* l : {&fName, &fShortName, &fSortName, &fGroup, &fDescription})
        CutLocal(*l);
    for (dng_string* t : {&fCluster, &fCopyright, &fContactInfo, &fCameraModelRestriction})
        CutText(*t);
    for (const dng_local_string* l : {&fName, &fShortName, &fSortName})
        if (l->TranslationCount() > 0)
            ThrowNotYetImplemented(
                "vx_style_header::Normalize: CleanLocalString of translated names");
}

void vx_style_header::NewUUID()
{
    NewUUIDFingerprint(fUUID);
}

static void PutText(dng_stream& stream, const char* text)
{
    stream.Put(text, (uint32)std::strlen(text));
}

void PrintLookDescription(const vx_look_params& look, real64 amount, dng_stream& stream)
{
    const vx_adjust_params& a = look.fAdjust;
    char buf[128];
    std::snprintf(buf, sizeof(buf), "LookAmount %4.2f", amount);
    PutText(stream, buf);
    if (!a.fCameraProfile.IsEmpty())
    {
        PutText(stream, "ProfileName");
        PutText(stream, a.fCameraProfile.Get());
        if (!a.fCameraProfileDigest.IsNull())
        {
            PutText(stream, "ProfileFingerprint");
            stream.Put(a.fCameraProfileDigest.data, 16);
        }
    }
    const uint8 gray = a.fFlags[kFlag_ConvertToGrayscale];
    if (gray == 1)
        PutText(stream, "ConvertToGrayscale");
    else if (gray == 0)
        PutText(stream, "NoConvertToGrayscale");

    int32 t = 0, n = 0;
    if (a.fWhiteBalance.fMode != kWB_NotGiven)
        GetIncrementalTempTint(a.fWhiteBalance, t, n);
    std::snprintf(buf, sizeof(buf), "WhiteBalance %d %d", (int)t, (int)n);
    PutText(stream, buf);

    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        const int32 v = a.fValues[c];
        if (v == kAdjustUnset || vx_adjust_params::LookSupportClass(c) == 0 ||
            v == vx_adjust_params::AdjustDefaultValue(c, 2))
            continue;
        PutText(stream, vx_adjust_params::AdjustKeyName(c));
        std::snprintf(buf, sizeof(buf), " %d", (int)v);
        PutText(stream, buf);
    }

    const vx_tone_curve_ptr& curve = a.fToneCurve[1];
    if (curve && curve->AllValid())
    {
        static const char* const kNames[4] = {"MainCurve", "RedCurve", "GreenCurve", "BlueCurve"};
        for (uint32 l = 0; l < vx_curve::kCount; ++l)
        {
            const vx_tone_point_list& list = curve->fList[l];
            if (list.IsDefault())
                continue;
            PutText(stream, kNames[l]);
            for (uint32 p = 0; p < list.fCount; ++p)
            {
                std::snprintf(buf, sizeof(buf), "TC %d %d", (int)list.fPoints[p].fInput,
                              (int)list.fPoints[p].fOutput);
                PutText(stream, buf);
            }
        }
    }

    // Mask-group and depth corrections hold nothing yet, so they print
    // nothing. Tables are held by their digests.
    if (!a.fLookTableDigest.IsNull())
        stream.Put(a.fLookTableDigest.data, 16);
    if (!a.fRGBTableDigest.IsNull())
    {
        stream.Put(a.fRGBTableDigest.data, 16);
        std::snprintf(buf, sizeof(buf), "RGB Amount %4.2f", a.fRGBTableAmount);
        PutText(stream, buf);
    }
}

dng_fingerprint LookDigest(const vx_look_params& look, real64 amount)
{
    dng_md5_printer_stream md5;
    md5.SetSwapBytes(false);
    PrintLookDescription(look, amount, md5);
    return md5.Result();
}
