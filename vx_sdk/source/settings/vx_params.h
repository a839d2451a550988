// One image's complete develop settings: the adjustment part followed by the
// crop, output and render options, the attached look and the remembered
// preset. A plain value: copied on every edit and handed read-only to
// renders; looks and presets are shared, never changed through a record.

#pragma once

#include <memory>
#include <vector>

#include "vx_sdk/source/settings/vx_adjust_params.h"
#include "vx_sdk/source/settings/vx_settings_options.h"

class vx_update_image_table_request;
struct vx_preflight_image_table_info;

class vx_params : public vx_adjust_params
{
  public:
    using vx_adjust_params::IsCodeInEffect;

    vx_crop_params fCrop;
    vx_output_options fOutputOptions;
    vx_render_options fRenderOptions;
    std::shared_ptr<const vx_look_params> fLook;
    real64 fLookAmount = 1.0;
    std::shared_ptr<const vx_preset_params> fPreset;
    real64 fPresetAmount = 1.0;
    bool fAdaptivePreset = false;
    bool fResolveTreatment = false;
    bool fAdaptiveMonochrome = false;
    bool fResolveEmbedded = false;

    /// Mode 0: an unset (patch) record; 1: raw defaults; 2: rendered
    /// defaults.
    explicit vx_params(uint32 mode);

    vx_params(const vx_params&) = default;
    vx_params& operator=(const vx_params&) = default;

    void Clear();
    void ClearPreset();

    /// Attaches a look (or none) at an amount clamped to 0..2 and kept to
    /// hundredths.
    void SetLook(std::shared_ptr<const vx_look_params> look, real64 amount);

    /// The preset amount, or -1 when no preset is remembered.
    real64 PresetAmount() const { return fPreset ? fPresetAmount : -1.0; }

    /// Moves the settings to another process version. Without a negative;
    /// passing one throws dng_error_not_yet_implemented.
    void SetProcessVersion(uint32 version, const vx_negative* negative = nullptr);

    bool operator==(const vx_params& o) const;
    bool operator!=(const vx_params& o) const { return !(*this == o); }

    /// Equality of what a render with the comparison mode depends on.
    /// `oneChannel`: the negative has a single colour channel.
    bool SameForRender(const vx_params& o, uint32 mode, bool oneChannel) const;

    /// Whether the adjustment is in effect with this record's look.
    /// `oneChannel`: the negative has a single colour channel.
    bool IsCodeInEffect(uint32 code, bool oneChannel) const
    {
        return vx_adjust_params::IsCodeInEffect(*this, code, fLook.get(), oneChannel);
    }

    /// Searches which image tables need computing for these settings. The
    /// search itself is not available yet (dng_error_not_yet_implemented).
    void FindUpdates(const vx_negative* negative, vx_update_image_table_request& request,
                     vx_preflight_image_table_info* info) const;

    void SetFilterList(std::shared_ptr<const vx_filter_list> list)
    {
        fFilterList = std::move(list);
    }

    /// The amount stored for a look or preset: clamped to 0..2, nearest
    /// hundredth with halves away from zero.
    static real64 QuantizeAmount(real64 amount);

  private:
    /// Replaces the attached look by the default camera profile, keeping
    /// whether it made the image monochrome.
    void TurnLookIntoProfile();

  public:
    static uint32 CurrentProcessVersion(uint32& version);
    static void SetCurrent(uint32& version);
    static bool IsCurrent(uint32 version);
    static bool IsCurrentOrNewer(uint32 version);
    static bool IsSupportedProcessVersion(uint32 version);
    static uint32 MakeSupportedVersion(uint32 version);
    static void SupportedVersionOrSame(uint32& out, uint32 version, bool makeSupported);
    static std::vector<uint32> SupportedProcessVersions();
    static uint32 ProcessGeneration(uint32 version);
    static void SetProcessGeneration(uint32& version, uint32 generation);
    static uint32 ProcessVersionYear(uint32 version);
    static void SetProcessVersionFromYear(uint32& version, uint32 year);
    static void CheckInternalTable();
    static bool ReadProcessVersion(uint32& version, const vx_params_reader& reader,
                                   bool setWhenMissing, bool makeSupported);
    static void WriteProcessVersion(uint32 version, vx_params_writer& writer);
    static uint32 GuessProcessVersionFromKeys(const vx_params_reader& reader);
    static void PrintProcessVersion(uint32 version, dng_md5_printer& printer);
    static uint32 ParseVersionText(const char* text);
    static uint32 CurrentSettingsVersion() { return 0x12000000; }
    static void WriteSettingsVersion(vx_params_writer& writer, const char* key);

    /// True as soon as the reader holds any adjustment key.
    static bool HasAdjustKeys(const vx_params_reader& reader);
};
