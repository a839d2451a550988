// The settings record as a whole: construction, clearing, looks and presets
// attached to it, changing the process version and comparison.

#include "vx_sdk/source/settings/vx_params.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_utils.h"
#include "vx_sdk/source/runtime/vx_config.h"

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
           fAsShotTemperature == o.fAsShotTemperature && fAsShotTint == o.fAsShotTint;
}

vx_params::vx_params(uint32 mode)
    : vx_adjust_params(mode)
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
        ThrowNotYetImplemented("SetProcessVersion: upgrade of legacy settings to the current version");
    if (fLook && (target < kPV_10_0 || AILookEnabled()))
        ThrowNotYetImplemented("SetProcessVersion: turning a look into the camera profile");
    if (negative)
        ThrowNotYetImplemented("SetProcessVersion: settings prepared for a negative");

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
    if (fCrop != o.fCrop || fOutputOptions != o.fOutputOptions || fRenderOptions != o.fRenderOptions)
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
