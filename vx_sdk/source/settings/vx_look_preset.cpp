// Finishing looks and normalising presets before they are stored, the
// clean-up of a look's own settings, and the ways a look travels (XMP block,
// settings reader).

#include <algorithm>

#include "dng/dng_exceptions.h"
#include "dng/dng_look_table.h"
#include "dng/dng_rgb_table.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"

namespace
{

constexpr uint32 kEnableFlagFirst = kFlag_EnableToneCurve;
constexpr uint32 kEnableFlagLast = kFlag_EnableDistractionRemoval;

bool IsSet(int32 v)
{
    return v != kAdjustUnset;
}

bool IsMaterialWhiteBalanceMode(int32 mode)
{
    return mode != kWB_AsShot && mode != kWB_Auto && mode != kWB_NotGiven;
}

bool ToneCurveHasEffect(const vx_tone_curve_ptr& curve)
{
    return curve && curve->SomeValid() && !curve->IsDefault();
}

bool PointColorsHaveEffect(const vx_point_color_list& list)
{
    return list.fPresent && list.IsValid() && !list.IsNeutral();
}

// A table referred to by digest is usable when its content is at hand in
// the table cache.
real64 MinAmount(const dng_look_table& t)
{
    return t.MinAmount();
}
real64 MaxAmount(const dng_look_table& t)
{
    return t.MaxAmount();
}
real64 MinAmount(const dng_rgb_table& t)
{
    return t.fMinAmount;
}
real64 MaxAmount(const dng_rgb_table& t)
{
    return t.fMaxAmount;
}

template <class Table> bool TableAllowsAmount(const dng_fingerprint& digest)
{
    if (digest.IsNull())
        return false;
    Table table;
    return table.GetFromCache(digest) && table.IsValid() && MaxAmount(table) > MinAmount(table);
}

} // namespace

bool AdjustCodeScalesWithAmount(uint32 code)
{
    return code <= 21 || code == 25 || code == 29 || code == 32 || (code >= 35 && code <= 66) ||
           code == 68 || code == 70 || (code >= 73 && code <= 76) || code == 79 || code == 80 ||
           code == 103 || code == 106 || (code >= 121 && code <= 127) || code == 130;
}

// ---------------------------------------------------------------------------
// A look's own settings

void vx_adjust_params::EmptyDepthCorrections()
{
    const bool present = fCorrections[kCorrectionsDepth].fPresent;
    fCorrections[kCorrectionsDepth] = vx_local_correction_list();
    fCorrections[kCorrectionsDepth].fPresent = present;
}

void vx_adjust_params::NormalizeLookAdjustments()
{
    ResetDisabledAdjustments();

    uint8& gray = fFlags[kFlag_ConvertToGrayscale];
    if (gray == 2 && !IsMonochromeProfileName(fCameraProfile))
        gray = 0;

    if (fWhiteBalance.fMode != kWB_NotGiven)
    {
        int32 t = 0, n = 0;
        if (GetIncrementalTempTint(fWhiteBalance, t, n))
            SetIncrementalTempTint(fWhiteBalance, t, n);
        else
        {
            fWhiteBalance = vx_white_balance();
            fWhiteBalance.fMode = kWB_NotGiven;
        }
    }

    fFlags[kFlag_AutoGrayscaleMix] = 2;
    fFlags[kFlag_AutoTone] = 2;
    fFlags[kFlag_OverrideLookVignette] = 2;

    for (uint32 c = 67; c <= 80; ++c)
        if (IsSet(fValues[c]))
        {
            ClampColorGrading();
            break;
        }

    std::fill(std::begin(fLegacyAuto), std::end(fLegacyAuto), 0);
    const bool noVignette = !IsSet(fValues[106]) || fValues[106] == 0;
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        int32& v = fValues[c];
        if (LookSupportClass(c) == 0)
            v = kAdjustUnset;
        if (gray == 1 && (c == 16 || c == 17 || (c >= 43 && c <= 66) || c == 128))
            v = kAdjustUnset;
        if (c >= 106 && c <= 111)
        {
            if (noVignette)
                v = kAdjustUnset;
            else if (!IsSet(v))
                v = AdjustDefaultValue(c, 2);
        }
    }

    // Local corrections hold no masks yet, so there are no empty mask lists
    // to remove and no mask groups to rebuild.

    vx_params::CurrentProcessVersion(fProcessVersion);
    fToneCurve[0].reset();
    fMissingCameraProfile.Clear();
    fMissingCameraProfileDigest.Clear();
    fRedEye.fPresent = false;
    fRetouch.fPresent = false;
    fLensProfileSetup.fKind = 3;
    fUpright = vx_upright_params();
    fDepthMapInfo = std::make_shared<const vx_depth_map_info>(0);
    fCorrections[1] = vx_local_correction_list();
    fLensBlur.Reset();
    fAutoToneDigestPV2.Clear();
    fAutoToneDigest.Clear();
    fAutoToneDigestNoSat.Clear();
    fToggleStyleDigest.Clear();
    fToggleStyleAmount = 0.0;
    fGrainSeed = 0;
    fRangeMaskMapInfo.reset();
}

bool vx_adjust_params::LookSupportsAmount() const
{
    int32 t = 0, n = 0;
    if (fWhiteBalance.fMode != kWB_NotGiven && GetIncrementalTempTint(fWhiteBalance, t, n) &&
        (t != 0 || n != 0))
        return true;

    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        const int32 v = fValues[c];
        if (!IsSet(v) || v == AdjustDefaultValue(c, 2))
            continue;
        const uint32 cls = LookSupportClass(c);
        if (cls == 2 || (cls == 1 && AdjustCodeScalesWithAmount(c)))
            return true;
    }

    if (ToneCurveHasEffect(fToneCurve[1]) || PointColorsHaveEffect(fPointColors))
        return true;
    if (fCorrections[0].fPresent && !fCorrections[0].IsEmpty())
        return true;
    return TableAllowsAmount<dng_look_table>(fLookTableDigest) ||
           TableAllowsAmount<dng_rgb_table>(fRGBTableDigest);
}

// ---------------------------------------------------------------------------
// Looks

void vx_look_params::Finish()
{
    fHeader.Normalize(false);
    if (fResolveFromList)
        return;

    fAdjust.NormalizeLookAdjustments();
    fHeader.fSupportsAmount = fHeader.fSupportsAmount && fAdjust.LookSupportsAmount();

    if (fHeader.fUUID.IsNull())
        ThrowNotYetImplemented("vx_look_params::Finish: vx_style::Fingerprint of the look");
}

void vx_look_params::ConvertLegacyCorrections()
{
    if (fResolveFromList)
        return;
    for (uint32 i : {kCorrectionsPaint, kCorrectionsGradient, kCorrectionsCircularGradient})
        if (fAdjust.fCorrections[i].fPresent && !fAdjust.fCorrections[i].IsEmpty())
            ThrowNotYetImplemented("vx_look_params::ConvertLegacyCorrections: legacy corrections");
}

dng_memory_block* vx_look_params::ToXMPBlock(dng_host&, dng_big_table_accessor*, real64) const
{
    if (fHeader.fName.DefaultText().IsEmpty())
        return nullptr;
    ThrowNotYetImplemented("vx_look_params::ToXMPBlock: vx_xmp look record");
}

std::shared_ptr<const vx_look_params>
vx_look_params::FromXMPBlock(dng_host&, real64&, const dng_memory_block&, dng_big_table_accessor*)
{
    // Deliberately not inside the catch-all of the operation: a missing
    // reader must not pass for a block that holds no look.
    ThrowNotYetImplemented("vx_look_params::FromXMPBlock: vx_xmp::ReadLook");
}

std::shared_ptr<const vx_look_params> ReadLookThroughReader(real64& amount,
                                                            const vx_params_reader& reader)
{
    auto look = std::make_shared<vx_look_params>();
    if (!reader.Get_look("Look", *look))
        return nullptr;
    look->Finish();
    ThrowNotYetImplemented("ReadLookThroughReader: vx_look_params_sptr_cache::Update");
    (void)amount;
}

// ---------------------------------------------------------------------------
// Presets

void vx_preset_iso_entry::Init()
{
    fISO = 0;
    std::fill(std::begin(fValues), std::end(fValues), kAdjustUnset);
    fDenoiseAmount = 0xFFFFFFFFu;
}

bool vx_preset_params::SupportsAmountNow() const
{
    if (fLook && fLook->fHeader.fSupportsAmount)
        return true;
    const vx_adjust_params& a = fAdjust;
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
        if (IsSet(a.fValues[c]) && a.fValues[c] != vx_adjust_params::AdjustDefaultValue(c, 2) &&
            AdjustCodeScalesWithAmount(c))
            return true;
    if (ToneCurveHasEffect(a.fToneCurve[0]) || ToneCurveHasEffect(a.fToneCurve[1]))
        return true;
    if (PointColorsHaveEffect(a.fPointColors))
        return true;
    if (IsMaterialWhiteBalanceMode(a.fWhiteBalance.fMode) &&
        (fAsShot || (IsSet(fAsShotTemperature) && IsSet(fAsShotTint))))
        return true;
    if (!a.fCorrections[kCorrectionsMaskGroup].IsEmpty() ||
        !a.fCorrections[kCorrectionsDepth].IsEmpty())
        return true;
    // Filters hold no effect yet: the filter list is always empty.
    return a.LensBlurActive(true);
}

void vx_preset_params::Normalize()
{
    // The UUID of a preset without one comes from its style, which needs the
    // style library; refuse before anything changes.
    if (fHeader.fUUID.IsNull())
        ThrowNotYetImplemented("vx_preset_params::Normalize: vx_style::Fingerprint of the preset");

    fHeader.Normalize(true);

    vx_adjust_params& a = fAdjust;
    int32* v = a.fValues;

    a.fLookTableDigest.Clear();
    a.fRGBTableDigest.Clear();
    v[129] = v[130] = v[131] = kAdjustUnset;
    a.fMissingCameraProfile.Clear();
    a.fMissingCameraProfileDigest.Clear();
    a.fRedEye.fPresent = false;
    a.fRetouch.fPresent = false;
    a.fAutoToneDigestPV2.Clear();
    a.fAutoToneDigest.Clear();
    a.fAutoToneDigestNoSat.Clear();
    a.fToggleStyleDigest.Clear();
    a.fToggleStyleAmount = 0.0;
    a.fGrainSeed = 0;
    a.fRangeMaskMapInfo.reset();
    a.NewDepthMapInfo(false);
    a.EmptyDepthCorrections();
    a.fLensBlur.Reset();

    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        const int32 g = vx_adjust_params::EnableFlagIndex(c);
        if (g >= 0 && a.fFlags[g] == 0)
            v[c] = kAdjustUnset;
    }
    if (a.fFlags[kFlag_EnableToneCurve] == 0)
    {
        a.fToneCurve[0].reset();
        a.fToneCurve[1].reset();
    }
    if (a.fFlags[kFlag_EnableColorAdjustments] == 0)
        a.fPointColors.fPresent = 0;
    if (a.fFlags[kFlag_EnableMaskGroupBasedCorrections] == 0)
        a.fCorrections[kCorrectionsMaskGroup].fPresent = false;

    for (uint32 f = kEnableFlagFirst; f <= kEnableFlagLast; ++f)
        a.fFlags[f] = 2;

    // Correction lists, upright parameters and guided segments hold no
    // content yet, so their clean-ups have nothing to do.

    uint8& gray = a.fFlags[kFlag_ConvertToGrayscale];
    if (fLook)
    {
        a.fCameraProfile.Clear();
        a.fCameraProfileDigest.Clear();
        gray = 2;
    }
    else if (!(a.fCameraProfile.IsEmpty() && gray == 2))
    {
        if (a.fCameraProfile.IsEmpty())
        {
            a.fCameraProfile.Set("Default Profile");
            a.fCameraProfileDigest.Clear();
        }
        if (gray == 2)
            gray = 0;
    }

    uint8& vignette = a.fFlags[kFlag_OverrideLookVignette];
    if (!IsSet(v[106]))
        vignette = 2;
    else if (v[106] != 0)
        vignette = 1;
    else if (vignette == 2)
        vignette = 0;

    if (a.fWhiteBalance.fMode != kWB_Custom)
        a.fWhiteBalance.fXY = dng_xy_point(0.0, 0.0);
    a.fWhiteBalance.fProfileDigest.Clear();
    a.fWhiteBalance.fLastCustomXY = dng_xy_point(0.0, 0.0);

    for (uint32 c : {0u, 3u, 4u, 5u})
    {
        const int32 i = vx_adjust_params::LegacyAutoIndex(c);
        if (i >= 0 && a.fLegacyAuto[i] == 1)
            v[c] = kAdjustUnset;
    }

    if (a.fProcessVersion > kPV_5_7 && IsSet(v[67]) && IsSet(v[68]) && IsSet(v[69]) &&
        IsSet(v[70]) && IsSet(v[71]))
        a.ClampColorGrading();

    if ((IsSet(fAsShotTemperature) || IsSet(fAsShotTint)) &&
        (fAsShot || !IsMaterialWhiteBalanceMode(a.fWhiteBalance.fMode)))
        fAsShotTemperature = fAsShotTint = kAdjustUnset;

    if (fHeader.fSupportsAmount)
        fHeader.fSupportsAmount = SupportsAmountNow();

    bool ordered = true;
    for (size_t i = 0; i < fISOTable.size() && ordered; ++i)
        ordered = fISOTable[i].fISO != 0 && (i == 0 || fISOTable[i].fISO > fISOTable[i - 1].fISO);
    if (!ordered)
        fISOTable.clear();
    for (vx_preset_iso_entry& row : fISOTable)
        for (uint32 c = 0; c < kAdjustCodeCount; ++c)
            if (IsSet(row.fValues[c]))
                row.fValues[c] = std::clamp(row.fValues[c], vx_adjust_params::AdjustMinValue(c),
                                            vx_adjust_params::AdjustMaxValue(c));
}
