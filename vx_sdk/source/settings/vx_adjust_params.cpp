// The adjustment record: construction modes, clearing, applying a partial
// record, comparison, and the small whole-record operations.

#include "vx_sdk/source/settings/vx_params.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_log.h"

int32 NextGrainSeed()
{
    static std::atomic<uint32> next{
        []
        {
            const uint64 now = (uint64)std::chrono::system_clock::now().time_since_epoch().count();
            dng_md5_printer md5;
            md5.Process(&now, sizeof(now));
            const dng_fingerprint& print = md5.Result();
            uint32 seed = 0;
            std::memcpy(&seed, print.data, sizeof(seed));
            return seed;
        }()};
    uint32 seed;
    do
        seed = next.fetch_add(1);
    while (seed == 0);
    return (int32)seed;
}

vx_adjust_params::vx_adjust_params(uint32 mode)
{
    SetDefaults(mode);
}

void vx_adjust_params::SetDefaults(uint32 mode)
{
    vx_params::CurrentProcessVersion(fProcessVersion);
    fPointColors = vx_point_color_list();
    fWhiteBalance = vx_white_balance();
    fRetouch.Clear();
    fRedEye.Clear();
    for (auto& c : fCorrections)
        c.Clear();
    fGrainSeed = NextGrainSeed();
    fDepthMapInfo = std::make_shared<const vx_depth_map_info>(0);

    if (mode == 0)
    {
        SetUnset();
        return;
    }

    for (uint32 f = 0; f < kFlagCount; ++f)
        fFlags[f] = f >= kFlag_EnableToneCurve ? 1 : 0;
    for (auto& a : fLegacyAuto)
        a = 0;
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
        fValues[c] = AdjustDefaultValue(c, mode);

    vx_tone_curve curve;
    MakeStandardToneCurve(curve, mode == 1 ? 1 : 0);
    SetToneCurve(0, curve);
    MakeStandardToneCurve(curve, 0);
    SetToneCurve(1, curve);

    fPointColors.Clear();
}

void vx_adjust_params::SetUnset()
{
    fProcessVersion = kVersionUnset;
    SetWhiteBalanceMode(fWhiteBalance, kWB_NotGiven, dng_xy_point());
    for (auto& f : fFlags)
        f = 2;
    for (auto& v : fValues)
        v = kAdjustUnset;
    for (auto& a : fLegacyAuto)
        a = 0;
    fToneCurve[0].reset();
    fToneCurve[1].reset();
    fPointColors.fEntries.clear();
    fPointColors.fPresent = 0;
    fRedEye = vx_redeye_params();
    fRetouch = vx_retouch_params();
    for (auto& c : fCorrections)
        c = vx_local_correction_list();
    fCameraProfile.Clear();
    fCameraProfileDigest.Clear();
    fMissingCameraProfile.Clear();
    fMissingCameraProfileDigest.Clear();
    fLensProfileSetup.fKind = 3;
    fUpright = vx_upright_params();
    fLensBlur.Reset();
    fLensBlur.fGiven = false;
    fAutoToneDigestPV2.Clear();
    fAutoToneDigest.Clear();
    fAutoToneDigestNoSat.Clear();
    fRGBTableDigest.Clear();
    fLookTableDigest.Clear();
    fToggleStyleDigest.Clear();
    fToggleStyleAmount = 0.0;
    fDepthMapInfo = std::make_shared<const vx_depth_map_info>(0);
    fFilterList.reset();
    ResetAILook();
}

void vx_adjust_params::ResetAILook()
{
    fAILook = std::make_shared<const vx_ai_look_params>();
}

static bool InLimits(uint32 code, int32 v)
{
    return v >= vx_adjust_params::AdjustMinValue(code) &&
           v <= vx_adjust_params::AdjustMaxValue(code);
}

void vx_adjust_params::ApplyPartial(const vx_adjust_params& p)
{
    if (p.fProcessVersion != kVersionUnset)
        fProcessVersion = p.fProcessVersion;

    const vx_white_balance& pw = p.fWhiteBalance;
    if (pw.fMode != kWB_NotGiven)
    {
        if (pw.fMode != fWhiteBalance.fMode)
        {
            fWhiteBalance.fMode = pw.fMode;
            fWhiteBalance.fXY = pw.fMode == kWB_Custom ? pw.fXY : dng_xy_point();
            fWhiteBalance.fProfileDigest.Clear();
        }
        else if (pw.fMode == kWB_Custom && pw.fXY != fWhiteBalance.fXY)
        {
            fWhiteBalance.fXY = pw.fXY;
            fWhiteBalance.fProfileDigest.Clear();
        }
    }

    const bool autoTone = p.fFlags[kFlag_AutoTone] == 1;
    const bool autoGray = p.fFlags[kFlag_AutoGrayscaleMix] == 1;
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        const int32 v = p.fValues[c];
        if (v == kAdjustUnset)
        {
            bool take = false;
            if (autoTone)
            {
                if (c <= 5 || (c >= 7 && c <= 12))
                    take = true;
                else if (c == 16 || c == 17)
                    take = fProcessVersion == kVersionUnset || fProcessVersion > kPV_5_7;
            }
            else
            {
                const int32 a = LegacyAutoIndex(c);
                take = a >= 0 && p.fLegacyAuto[a] == 1;
            }
            if (IsGrayMixerCode(c) && autoGray)
                take = true;
            if (take)
                fValues[c] = v;
        }
        else if (InLimits(c, v))
        {
            fValues[c] = v;
        }
    }

    for (uint32 f = 0; f < kFlagCount; ++f)
        if (p.fFlags[f] != 2)
            fFlags[f] = p.fFlags[f] == 1 ? 1 : 0;

    if (p.fAILook && p.fAILook->fGiven)
    {
        auto copy = fAILook ? std::make_shared<vx_ai_look_params>(*fAILook)
                            : std::make_shared<vx_ai_look_params>();
        copy->fEnabled = p.fAILook->fEnabled;
        if (copy->fEnabled)
            copy->fGiven = true;
        fAILook = copy;
    }

    for (uint32 i = 0; i < 2; ++i)
    {
        const vx_tone_curve_ptr& pc = p.fToneCurve[i];
        const bool targetHasValid = fToneCurve[i] && fToneCurve[i]->SomeValid();
        if ((pc && pc->AllValid()) || !targetHasValid)
        {
            fToneCurve[i] = pc;
        }
        else if (pc && pc->SomeValid())
        {
            vx_tone_curve merged = *fToneCurve[i];
            for (uint32 l = 0; l < vx_curve::kCount; ++l)
                if (pc->fList[l].IsValid())
                    merged.fList[l] = pc->fList[l];
            SetToneCurve(i, merged);
        }
    }

    if (p.fPointColors.IsValid())
        fPointColors = p.fPointColors;

    if (!p.fCameraProfile.IsEmpty())
    {
        fCameraProfile = p.fCameraProfile;
        fCameraProfileDigest = p.fCameraProfileDigest;
        fMissingCameraProfile.Clear();
        fMissingCameraProfileDigest.Clear();
    }

    if (p.fRedEye.fPresent)
        fRedEye = p.fRedEye;
    if (p.fRetouch.fPresent)
        fRetouch = p.fRetouch;

    if (p.fLensProfileSetup.fKind <= 2)
        fLensProfileSetup = p.fLensProfileSetup;

    for (uint32 i = 0; i < 5; ++i)
        if (p.fCorrections[i].fPresent)
            fCorrections[i] = p.fCorrections[i];

    // Upright parameters carry no content of their own yet, so there is
    // nothing to merge.

    if (p.fLensBlur.fGiven)
        fLensBlur = p.fLensBlur;

    if (!p.fMissingCameraProfile.IsEmpty())
    {
        fMissingCameraProfile = p.fMissingCameraProfile;
        fMissingCameraProfileDigest = p.fMissingCameraProfileDigest;
    }

    if (p.fFilterList)
        fFilterList = p.fFilterList;
}

static bool SameTri(uint8 a, uint8 b)
{
    return (a == 2) == (b == 2) && (a == 1) == (b == 1);
}
static bool SameOne(uint8 a, uint8 b)
{
    return (a == 1) == (b == 1);
}
static bool SameBool(uint8 a, uint8 b)
{
    return (a != 0) == (b != 0);
}

static bool CurvesEqual(const vx_tone_curve_ptr& a, const vx_tone_curve_ptr& b)
{
    return a == b || (a && b && *a == *b);
}

bool vx_adjust_params::EqualAdjustments(const vx_adjust_params& o, uint32 mode,
                                        const vx_look_params* look, bool X) const
{
    const vx_adjust_params& t = *this;

    if (t.fProcessVersion != o.fProcessVersion)
        return false;

    if (mode == 3)
    {
        for (uint32 f = 0; f < kFlagCount; ++f)
            if (!SameTri(t.fFlags[f], o.fFlags[f]))
                return false;
    }
    else
    {
        if (!look && !X &&
            !SameOne(t.fFlags[kFlag_ConvertToGrayscale], o.fFlags[kFlag_ConvertToGrayscale]))
            return false;
        const uint8 tg = t.fFlags[kFlag_ConvertToGrayscale];
        const bool compareAutoGray =
            !X && ((look && look->fAdjust.fFlags[kFlag_ConvertToGrayscale] == 1) ||
                   (!look && (tg == 1 || tg == 2)));
        if (compareAutoGray &&
            !SameOne(t.fFlags[kFlag_AutoGrayscaleMix], o.fFlags[kFlag_AutoGrayscaleMix]))
            return false;
        if (!SameOne(t.fFlags[kFlag_AutoTone], o.fFlags[kFlag_AutoTone]) ||
            !SameOne(t.fFlags[kFlag_OverrideLookVignette], o.fFlags[kFlag_OverrideLookVignette]))
            return false;
        for (uint32 f = kFlag_EnableToneCurve; f < kFlagCount; ++f)
            if (!SameBool(t.fFlags[f], o.fFlags[f]))
                return false;
    }

    if (mode == 1 || mode == 3)
    {
        if (std::memcmp(t.fValues, o.fValues, sizeof(fValues)) != 0)
            return false;
        if (std::memcmp(t.fLegacyAuto, o.fLegacyAuto, sizeof(fLegacyAuto)) != 0)
            return false;
    }
    else
    {
        for (uint32 c = 0; c < kAdjustCodeCount; ++c)
        {
            if (!IsCodeInEffect(t, c, look, X))
                continue;
            const int32 a = LegacyAutoIndex(c);
            if (a >= 0)
            {
                if (t.fLegacyAuto[a] != o.fLegacyAuto[a])
                    return false;
                if (mode == 0 && t.fLegacyAuto[a])
                    continue;
            }
            if (t.fValues[c] != o.fValues[c])
                return false;
        }
    }

    // Grain in local corrections: the correction lists hold no content yet.

    if (mode == 3)
    {
        if (t.fCameraProfile != o.fCameraProfile ||
            t.fCameraProfileDigest != o.fCameraProfileDigest ||
            t.fMissingCameraProfile != o.fMissingCameraProfile ||
            t.fMissingCameraProfileDigest != o.fMissingCameraProfileDigest ||
            t.fWhiteBalance != o.fWhiteBalance)
            return false;
    }
    else if (!X)
    {
        if (mode == 0 || mode == 1)
        {
            auto effName = [](const vx_adjust_params& r) -> const dng_string& {
                return r.fMissingCameraProfile.IsEmpty() ? r.fCameraProfile
                                                         : r.fMissingCameraProfile;
            };
            auto effDigest = [](const vx_adjust_params& r) -> const dng_fingerprint&
            {
                return r.fMissingCameraProfile.IsEmpty() ? r.fCameraProfileDigest
                                                         : r.fMissingCameraProfileDigest;
            };
            if (effName(t) != effName(o) || effDigest(t) != effDigest(o))
                return false;
            if (t.fWhiteBalance.fMode != o.fWhiteBalance.fMode)
                return false;
            if ((mode == 1 || t.fWhiteBalance.fMode == kWB_Custom) &&
                t.fWhiteBalance.fXY != o.fWhiteBalance.fXY)
                return false;
        }
        else
        {
            if (t.fCameraProfile != o.fCameraProfile ||
                t.fCameraProfileDigest != o.fCameraProfileDigest)
                return false;
            if (t.fWhiteBalance.fXY != o.fWhiteBalance.fXY)
                return false;
        }
    }

    if (!(t.fAILook == o.fAILook || (t.fAILook && o.fAILook && *t.fAILook == *o.fAILook) ||
          (!t.fAILook && !o.fAILook->fEnabled) || (!o.fAILook && !t.fAILook->fEnabled)))
        return false;

    if (mode == 3 || t.fProcessVersion == kVersionUnset)
    {
        if (!CurvesEqual(t.fToneCurve[0], o.fToneCurve[0]) ||
            !CurvesEqual(t.fToneCurve[1], o.fToneCurve[1]))
            return false;
    }
    else
    {
        const uint32 i = ToneCurveIndex(2);
        if (!CurvesEqual(t.fToneCurve[i], o.fToneCurve[i]))
            return false;
    }

    if (!(t.fPointColors == o.fPointColors) &&
        !(mode == 0 && o.fFlags[kFlag_ConvertToGrayscale] == 1))
        return false;

    if (!(t.fRetouch == o.fRetouch) || !(t.fRedEye == o.fRedEye) ||
        !(t.fCorrections[0] == o.fCorrections[0]) || !(t.fCorrections[1] == o.fCorrections[1]))
        return false;

    const int32 lensEnable = t.fValues[kAdj_LensProfileEnable];
    if ((mode == 1 || mode == 3 || (lensEnable != kAdjustUnset && lensEnable != 0)) &&
        !(t.fLensProfileSetup == o.fLensProfileSetup))
        return false;

    if (mode == 1 || mode == 3)
    {
        if (!(t.fUpright == o.fUpright))
            return false;
    }
    else
    {
        const int32 up = t.fValues[kAdj_PerspectiveUpright];
        if (up >= 1 && up <= 5)
            ThrowNotYetImplemented("EqualAdjustments: upright transforms");
    }

    if ((t.fLensBlur.fActive || o.fLensBlur.fActive) && !(t.fLensBlur == o.fLensBlur))
        return false;

    if (t.fRGBTableDigest != o.fRGBTableDigest || t.fRGBTableAmount != o.fRGBTableAmount ||
        t.fLookTableDigest != o.fLookTableDigest || t.fLookTableAmount != o.fLookTableAmount)
        return false;

    if (mode == 3 &&
        (t.fAutoToneDigestPV2 != o.fAutoToneDigestPV2 || t.fAutoToneDigest != o.fAutoToneDigest ||
         t.fAutoToneDigestNoSat != o.fAutoToneDigestNoSat))
        return false;
    if ((mode == 1 || mode == 3) && (t.fToggleStyleDigest != o.fToggleStyleDigest ||
                                     t.fToggleStyleAmount != o.fToggleStyleAmount))
        return false;
    if (mode != 0 && t.fGrainSeed != o.fGrainSeed && IsCodeInEffect(t, kAdj_GrainSize, look, X))
        return false;
    if (mode == 3 && !(t.fRangeMaskMapInfo == o.fRangeMaskMapInfo ||
                       (t.fRangeMaskMapInfo && o.fRangeMaskMapInfo &&
                        *t.fRangeMaskMapInfo == *o.fRangeMaskMapInfo)))
        return false;

    if (!(t.fDepthMapInfo == o.fDepthMapInfo ||
          (t.fDepthMapInfo && o.fDepthMapInfo && *t.fDepthMapInfo == *o.fDepthMapInfo)))
        return false;

    const vx_filter_list none;
    const vx_filter_list& ta = t.fFilterList ? *t.fFilterList : none;
    const vx_filter_list& oa = o.fFilterList ? *o.fFilterList : none;
    return ta == oa;
}

void vx_adjust_params::ResetDisabledAdjustments()
{
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        const int32 g = EnableFlagIndex(c);
        if (g >= 0 && fFlags[g] == 0)
            fValues[c] = AdjustDefaultValue(c, 2);
    }
    if (fFlags[kFlag_EnableToneCurve] == 0)
    {
        ResetToneCurves(0);
        ResetToneCurves(1);
    }
    if (fFlags[kFlag_EnableGrayscaleMix] == 0)
        fFlags[kFlag_AutoGrayscaleMix] = 0;
    if (fFlags[kFlag_EnableColorAdjustments] == 0)
        fPointColors.Clear();
    if (fFlags[kFlag_EnableRetouch] == 0)
        fRetouch.Clear();
    if (fFlags[kFlag_EnableRedEye] == 0)
        fRedEye.Clear();
    if (fFlags[kFlag_EnableMaskGroupBasedCorrections] == 0)
        fCorrections[0].Clear();
    // Distraction-removal filters live in the filter list, which holds no
    // filters yet.
    for (uint32 f = kFlag_EnableToneCurve; f < kFlagCount; ++f)
        fFlags[f] = 1;
}

void vx_adjust_params::SetAllToAuto()
{
    fFlags[kFlag_AutoTone] = 1;
    const bool modern = fProcessVersion != kVersionUnset && fProcessVersion > kPV_5_7;
    for (uint32 c = 0; c <= 17; ++c)
    {
        if ((c == 16 || c == 17) && !modern)
            continue;
        if (!IsAutoCapableCode(c, *this) || !IsCodeValidForProcess(*this, c))
            continue;
        if (c == kAdj_Saturation && fValues[c] == -100)
            continue;
        fValues[c] = kAdjustUnset;
    }
}

void vx_adjust_params::SetAutoGrayscaleMix()
{
    fFlags[kFlag_AutoGrayscaleMix] = 1;
    for (uint32 c = 35; c <= 42; ++c)
        fValues[c] = kAdjustUnset;
}

void vx_adjust_params::StripImageSpecificValues()
{
    if (fWhiteBalance.fMode != kWB_Custom)
        fWhiteBalance.fXY = dng_xy_point();
    fWhiteBalance.fProfileDigest.Clear();
    fWhiteBalance.fLastCustomXY = dng_xy_point();
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        const int32 a = LegacyAutoIndex(c);
        if (a >= 0 && fLegacyAuto[a])
            fValues[c] = kAdjustUnset;
    }
}

void vx_adjust_params::ClampColorGrading()
{
    if (fValues[77] == kAdjustUnset && ((fValues[68] != kAdjustUnset && fValues[68] != 0) ||
                                        (fValues[70] != kAdjustUnset && fValues[70] != 0)))
        fValues[77] = 100;
    for (uint32 c = 67; c <= 80; ++c)
        if (!InLimits(c, fValues[c]))
            fValues[c] = AdjustDefaultValue(c, 2);
}

int32 vx_adjust_params::ValueNoteNonZero(uint32 code, uint8* flag) const
{
    const int32 v = fValues[code];
    if (flag && v != 0)
        *flag = 1;
    return v;
}

bool vx_adjust_params::IsHDREditing() const
{
    return fProcessVersion != kVersionUnset && fProcessVersion > kPV_5_7 &&
           fValues[kAdj_HDREditMode] == 1;
}

// ---- Tone curves

uint32 vx_adjust_params::ToneCurveIndex(uint32 index) const
{
    if (index == 2)
        return fProcessVersion != kVersionUnset && fProcessVersion > kPV_5_7 ? 1 : 0;
    return index ? 1 : 0;
}

const vx_tone_curve& vx_adjust_params::ToneCurve(uint32 index) const
{
    const vx_tone_curve_ptr& p = fToneCurve[ToneCurveIndex(index)];
    if (!p)
        ThrowProgramError("Accessing invalid tone curve");
    return *p;
}

void vx_adjust_params::ToneCurveCopy(vx_tone_curve& curve, uint32 index) const
{
    const vx_tone_curve_ptr& p = fToneCurve[ToneCurveIndex(index)];
    if (p)
        curve = *p;
    else
        curve.SetEmpty();
}

bool vx_adjust_params::HasToneCurve(uint32 index) const
{
    const vx_tone_curve_ptr& p = fToneCurve[ToneCurveIndex(index)];
    return p && p->SomeValid();
}

bool vx_adjust_params::IsToneCurveComplete(uint32 index) const
{
    const vx_tone_curve_ptr& p = fToneCurve[ToneCurveIndex(index)];
    return p && p->AllValid();
}

void vx_adjust_params::SetToneCurve(uint32 index, const vx_tone_curve& curve)
{
    vx_tone_curve_ptr& slot = fToneCurve[ToneCurveIndex(index)];
    if (!curve.SomeValid())
    {
        slot.reset();
        return;
    }
    if (slot && *slot == curve)
        return;
    vx_tone_curve_ptr common = FindCommonToneCurve(curve);
    slot = common ? common : std::make_shared<const vx_tone_curve>(curve);
}

void vx_adjust_params::ResetToneCurves(uint32 index)
{
    vx_tone_curve identity;
    identity.SetDefault();
    SetToneCurve(index, identity);
}

void vx_adjust_params::ClearToneCurve(uint32 index)
{
    fToneCurve[ToneCurveIndex(index)].reset();
}

bool vx_adjust_params::ToneCurvesEqual(const vx_adjust_params& other, uint32 index) const
{
    return CurvesEqual(fToneCurve[ToneCurveIndex(index)],
                       other.fToneCurve[other.ToneCurveIndex(index)]);
}

// ---- Depth map

const vx_depth_map_info& vx_adjust_params::DepthMapInfo() const
{
    if (!fDepthMapInfo)
    {
        LogEngineError("vx_sdk/source/vx_params", __LINE__, "DepthMapInfo",
                       "vx_adjust_params::DepthMapInfo - called with null info");
        Throw_dng_error((dng_error_code)0);
    }
    return *fDepthMapInfo;
}

void vx_adjust_params::SetDepthMapSourceKind(uint32 kind)
{
    if (DepthMapInfo().fKind == kind)
        return;
    auto copy = std::make_shared<vx_depth_map_info>(*fDepthMapInfo);
    copy->fKind = kind;
    fDepthMapInfo = copy;
}

void vx_adjust_params::NewDepthMapInfo(bool keepKind)
{
    const uint32 kind = keepKind ? DepthMapInfo().fKind : 0;
    fDepthMapInfo = std::make_shared<const vx_depth_map_info>(kind);
}

void vx_adjust_params::ResetDepthMapInfo()
{
    fLensBlur.Reset();
    fCorrections[1] = vx_local_correction_list();
    fCorrections[1].fPresent = true;
    fDepthMapInfo = std::make_shared<const vx_depth_map_info>(0);
}

bool vx_adjust_params::HasUsableDepthMap() const
{
    const vx_depth_map_info& info = DepthMapInfo();
    return fLensBlur.fActive && info.fTables[vx_depth_map_info::kRawDepth].IsPresent() &&
           info.fTables[vx_depth_map_info::kHighlightGuide].IsPresent();
}

bool vx_adjust_params::LensBlurActive(bool requireAmount) const
{
    return fLensBlur.fActive && (!requireAmount || fLensBlur.fAmount > 0.0);
}

void vx_adjust_params::CopyLensBlur(const vx_adjust_params& source, bool shareDepth,
                                    bool copyDepthCorrections)
{
    if (source.fLensBlur.fGiven)
        fLensBlur = source.fLensBlur;
    if (shareDepth)
        fDepthMapInfo = source.fDepthMapInfo;
    if (copyDepthCorrections && source.fCorrections[1].fPresent)
        fCorrections[1] = source.fCorrections[1];
}

void vx_adjust_params::ClearLensBlur()
{
    fLensBlur.Reset();
    fLensBlur.fGiven = false;
    fCorrections[1].fPresent = false;
}

bool vx_adjust_params::UsesDepth() const
{
    // Mask groups hold no corrections yet, so none of them needs depth.
    return fLensBlur.fActive;
}

bool vx_adjust_params::DepthFocusReady() const
{
    if (!LensBlurActive(true))
        return false;
    ThrowNotYetImplemented("DepthFocusReady: lens-blur focal data");
}

bool vx_adjust_params::ToggleHDREditMode(const vx_negative* negative)
{
    fValues[kAdj_HDREditMode] = fValues[kAdj_HDREditMode] == 1 ? 0 : 1;
    UpdateFiltersForHDR(negative);
    return fValues[kAdj_HDREditMode] == 1;
}

void vx_adjust_params::UpdateFiltersForHDR(const vx_negative* negative)
{
    if (!fFilterList)
        return;
    if (negative)
        ThrowNotYetImplemented("UpdateFiltersForHDR: negative HDR kind and filter results");
}

void vx_adjust_params::UpdateRangeMaskMapInfo(const vx_negative*)
{
    ThrowNotYetImplemented("UpdateRangeMaskMapInfo: range-mask statistics of a negative");
}

void vx_adjust_params::CopyAILook(std::shared_ptr<vx_ai_look_params>& out, bool) const
{
    // AI-look tables arrive with their area; the copy carries the flags.
    out = fAILook ? std::make_shared<vx_ai_look_params>(*fAILook)
                  : std::make_shared<vx_ai_look_params>();
}
