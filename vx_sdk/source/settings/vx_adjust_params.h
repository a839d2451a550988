// The adjustment record: process version, flags, the 132 coded adjustment
// values and the members that travel with them (point colours, camera
// profile, white balance, tone curves, later-area blocks). Also the
// vocabulary of adjustment codes and the process-version helpers of the
// settings record.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "vx_sdk/source/settings/vx_later_blocks.h"
#include "vx_sdk/source/settings/vx_settings_types.h"

class vx_params_reader;
class dng_big_table_accessor;
class dng_host;
class dng_memory_block;
class vx_params_writer;
class vx_look_params;
class vx_negative;
class dng_md5_printer;
class dng_stream;

constexpr uint32 kAdjustCodeCount = 132;

/// Indices of the flag array.
enum vx_adjust_flag : uint32
{
    kFlag_ConvertToGrayscale = 0,
    kFlag_AutoGrayscaleMix,
    kFlag_AutoTone,
    kFlag_OverrideLookVignette,
    kFlag_EnableToneCurve,
    kFlag_EnableSplitToning,
    kFlag_EnableGrayscaleMix,
    kFlag_EnableColorAdjustments,
    kFlag_EnableDetail,
    kFlag_EnableLensCorrections,
    kFlag_EnableTransform,
    kFlag_EnableEffects,
    kFlag_EnableCalibration,
    kFlag_EnableRetouch,
    kFlag_EnableRedEye,
    kFlag_EnableMaskGroupBasedCorrections,
    kFlag_EnableDistractionRemoval,
    kFlagCount
};

/// The XMP key of a flag.
const char* AdjustFlagKeyName(uint32 flag);

/// Indices of the legacy automatic flags (codes 0, 3, 4, 5).
enum vx_legacy_auto : uint32
{
    kAuto_Exposure = 0,
    kAuto_Shadows,
    kAuto_Brightness,
    kAuto_Contrast,
    kLegacyAutoCount
};

/// Names of the adjustment codes used by name in the model.
enum vx_adjust_code : uint32
{
    kAdj_Exposure = 0,
    kAdj_Shadows = 3,
    kAdj_Brightness = 4,
    kAdj_Contrast = 5,
    kAdj_Exposure2012 = 7,
    kAdj_Vibrance = 16,
    kAdj_Saturation = 17,
    kAdj_Sharpness = 25,
    kAdj_SharpenRadius = 26,
    kAdj_LuminanceSmoothing = 29,
    kAdj_ColorNoiseReduction = 32,
    kAdj_LensProfileEnable = 82,
    kAdj_VignetteAmount = 84,
    kAdj_PerspectiveUpright = 95,
    kAdj_GrainAmount = 103,
    kAdj_GrainSize = 104,
    kAdj_GrainFrequency = 105,
    kAdj_PostCropVignetteAmount = 106,
    kAdj_PostCropVignetteStyle = 110,
    kAdj_HDREditMode = 119,
    kAdj_CurveRefineSaturation = 128
};

/// Process versions of the supported table.
constexpr uint32 kPV_5_0 = 0x05000000;
constexpr uint32 kPV_5_7 = 0x05070000;
constexpr uint32 kPV_6_7 = 0x06070000;
constexpr uint32 kPV_10_0 = 0x0A000000;
constexpr uint32 kPV_11_0 = 0x0B000000;
constexpr uint32 kPV_15_4 = 0x0F040000;

/// Indices of the five local-correction lists of a record.
enum : uint32
{
    kCorrectionsMaskGroup = 0,
    kCorrectionsDepth = 1,
    kCorrectionsPaint = 2,
    kCorrectionsGradient = 3,
    kCorrectionsCircularGradient = 4
};

/// Whether a preset amount scales the adjustment.
bool AdjustCodeScalesWithAmount(uint32 code);

class vx_adjust_params
{
  public:
    // ---- Fields, in order.
    uint32 fProcessVersion = kPV_15_4;
    uint8 fFlags[kFlagCount] = {};
    uint8 fLegacyAuto[kLegacyAutoCount] = {};
    int32 fValues[kAdjustCodeCount] = {};

    vx_point_color_list fPointColors;

    dng_string fCameraProfile;
    dng_fingerprint fCameraProfileDigest;
    dng_string fMissingCameraProfile;
    dng_fingerprint fMissingCameraProfileDigest;

    vx_white_balance fWhiteBalance;

    vx_tone_curve_ptr fToneCurve[2];

    vx_retouch_params fRetouch;
    vx_redeye_params fRedEye;

    /// Mask-group, depth, paint, gradient and circular-gradient lists.
    vx_local_correction_list fCorrections[5];

    vx_lens_profile_setup fLensProfileSetup;
    vx_upright_params fUpright;

    dng_fingerprint fRGBTableDigest;
    dng_fingerprint fLookTableDigest;
    real64 fRGBTableAmount = 1.0;
    real64 fLookTableAmount = 1.0;

    std::shared_ptr<const vx_ai_look_params> fAILook;

    dng_fingerprint fAutoToneDigestPV2;
    dng_fingerprint fAutoToneDigest;
    dng_fingerprint fAutoToneDigestNoSat;

    dng_fingerprint fToggleStyleDigest;
    real64 fToggleStyleAmount = 0.0;

    int32 fGrainSeed = 0;

    std::shared_ptr<const vx_range_mask_map_info> fRangeMaskMapInfo;

    vx_lens_blur_params fLensBlur;

    std::shared_ptr<const vx_depth_map_info> fDepthMapInfo;

    std::shared_ptr<const vx_filter_list> fFilterList;

    // ---- Construction and whole-record operations.

    /// Mode 0: everything unset; 1: defaults for raw data; 2: defaults for
    /// rendered images.
    explicit vx_adjust_params(uint32 mode = 1);

    vx_adjust_params(const vx_adjust_params&) = default;
    vx_adjust_params& operator=(const vx_adjust_params&) = default;

    void SetUnset();
    void ApplyPartial(const vx_adjust_params& partial);

    /// Modes 0..2 compare for rendering, 3 exactly.
    bool EqualAdjustments(const vx_adjust_params& other, uint32 mode,
                          const vx_look_params* look = nullptr, bool ignoreColor = false) const;

    bool operator==(const vx_adjust_params& o) const { return EqualAdjustments(o, 3); }
    bool operator!=(const vx_adjust_params& o) const { return !(*this == o); }

    void ResetDisabledAdjustments();
    void SetAllToAuto();
    void SetAutoGrayscaleMix();
    void StripImageSpecificValues();
    void ClampColorGrading();

    /// Cleans a look's own settings when the look is made: disabled groups
    /// reset, white balance made incremental, automatic and image-specific
    /// data dropped, the current process version.
    void NormalizeLookAdjustments();

    /// Whether a look's cleaned settings hold anything an amount can scale.
    bool LookSupportsAmount() const;

    int32 ValueNoteNonZero(uint32 code, uint8* flag = nullptr) const;
    bool IsHDREditing() const;

    bool AILookEnabled() const { return fAILook && fAILook->fEnabled; }
    void ResetAILook();

    // ---- Tone curves.

    const vx_tone_curve& ToneCurve(uint32 index) const;
    void ToneCurveCopy(vx_tone_curve& curve, uint32 index) const;
    bool HasToneCurve(uint32 index) const;
    bool IsToneCurveComplete(uint32 index) const;
    void SetToneCurve(uint32 index, const vx_tone_curve& curve);
    void ResetToneCurves(uint32 index);
    void ClearToneCurve(uint32 index);
    bool ToneCurvesEqual(const vx_adjust_params& other, uint32 index) const;

    /// Index 2 resolved by the process version.
    uint32 ToneCurveIndex(uint32 index) const;

    // ---- Point colours.

    bool PointColorsValid() const { return fPointColors.IsValid(); }
    bool PointColorsNeutral() const { return fPointColors.IsNeutral(); }
    bool PointColorsEqual(const vx_adjust_params& o) const
    {
        return fPointColors == o.fPointColors;
    }

    // ---- Depth map and lens blur (record-level accessors).

    const vx_depth_map_info& DepthMapInfo() const;
    uint32 DepthMapSourceKind() const { return DepthMapInfo().fKind; }
    void SetDepthMapSourceKind(uint32 kind);
    void NewDepthMapInfo(bool keepKind);
    void ResetDepthMapInfo();
    bool HasUsableDepthMap() const;
    bool LensBlurActive(bool requireAmount) const;
    void CopyLensBlur(const vx_adjust_params& source, bool shareDepth, bool copyDepthCorrections);
    void ClearLensBlur();
    bool HasDepthCorrections() const { return !fCorrections[1].IsEmpty(); }

    /// Destroys every depth-based correction; the list keeps its presence.
    void EmptyDepthCorrections();
    bool UsesDepth() const;
    bool DepthFocusReady() const;

    // ---- HDR editing, filters, range masks and the AI look.

    /// Flips HDREditMode and returns the new state; filters are then
    /// updated for the negative.
    bool ToggleHDREditMode(const vx_negative* negative);
    void UpdateFiltersForHDR(const vx_negative* negative);
    void UpdateRangeMaskMapInfo(const vx_negative* negative);

    /// A private copy of the AI look (a default one when there is none).
    void CopyAILook(std::shared_ptr<vx_ai_look_params>& out, bool newTable) const;

    // ---- The code vocabulary.

    static const char* AdjustKeyName(uint32 code);
    static int32 AdjustMinValue(uint32 code);
    static int32 AdjustMaxValue(uint32 code);
    static int32 AdjustDefaultValue(uint32 code, uint32 mode);
    static int32 AdjustScale(uint32 code);
    static int32 EnableFlagIndex(uint32 code);
    static uint32 LookSupportClass(uint32 code);
    static bool IsLegacyAutoCode(uint32 code);
    static int32 LegacyAutoIndex(uint32 code);
    static bool IsAutoCapableCode(uint32 code, const vx_adjust_params& record,
                                  const vx_adjust_params* modeRecord = nullptr);
    static bool IsCodeValidForProcess(const vx_adjust_params& record, uint32 code);
    static bool IsDetailCodeCurrent(uint32 code, const vx_adjust_params& record);
    static bool IsWarpCode(uint32 code);
    static void ResetWarpCodes(vx_adjust_params& record);
    static bool IsGrayMixerCode(uint32 code) { return code >= 35 && code <= 42; }
    static bool IsHSLCode(uint32 code) { return code >= 43 && code <= 66; }
    static bool IsRefreshSetCode(uint32 code);
    static int32 ExposureMinForNegative(const vx_negative* negative);
    static int32 ExposureMaxForNegative(const vx_negative* negative);
    static bool IsCodeInEffect(const vx_adjust_params& record, uint32 code,
                               const vx_look_params* look = nullptr, bool ignoreColor = false);
    static bool IsNeutralLookGrayMixer(const vx_look_params& look);

  private:
    void SetDefaults(uint32 mode);
};

/// The descriptive header shared by look and preset records.
class vx_style_header
{
  public:
    dng_local_string fName;
    dng_local_string fShortName;
    dng_local_string fSortName;
    dng_local_string fGroup;
    dng_string fCluster;
    dng_fingerprint fUUID;
    bool fSupportsAmount = true;
    bool fSupportsColor = true;
    bool fSupportsMonochrome = true;
    bool fSupportsHighDynamicRange = true;
    bool fSupportsNormalDynamicRange = true;
    bool fSupportsSceneReferred = true;
    bool fSupportsOutputReferred = true;
    bool fRequiresRGBTables = false;
    bool fShowInPresets = true;
    bool fShowInQuickActions = false;
    dng_string fCameraModelRestriction;
    dng_string fCopyright;
    dng_string fContactInfo;
    dng_local_string fDescription;

    bool operator==(const vx_style_header& o) const;
    bool operator!=(const vx_style_header& o) const { return !(*this == o); }

    /// Drops the "User Presets" group of user presets, the cluster of an
    /// ungrouped record, and cuts every text to 4,096 bytes on a character
    /// boundary. Names with translations need the runtime's local-string
    /// clean-up, which is not available yet (dng_error_not_yet_implemented).
    void Normalize(bool forUserPresets);

    void NewUUID();
};

/// A look (creative profile): its header, its own adjustments and whether
/// its tables come from the stored style list.
class vx_look_params
{
  public:
    vx_style_header fHeader;
    vx_adjust_params fAdjust{0};
    uint8 fResolveFromList = 0;

    void SetResolveFromList(bool value) { fResolveFromList = value ? 1 : 0; }

    /// Normalises the header and, unless the tables come from the style
    /// list, cleans the settings and decides SupportsAmount. A look without
    /// a UUID takes its style's fingerprint, which needs the style library
    /// (dng_error_not_yet_implemented).
    void Finish();

    /// Legacy paint and gradient corrections become mask groups; converting
    /// them is not available yet (dng_error_not_yet_implemented when a
    /// legacy list holds corrections).
    void ConvertLegacyCorrections();

    /// The look record as a serialised XMP packet; null for a look without a
    /// name. Writing the record needs the engine XMP object (not available
    /// yet: dng_error_not_yet_implemented).
    dng_memory_block* ToXMPBlock(dng_host& host, dng_big_table_accessor* accessor,
                                 real64 amount) const;

    /// Reads a look record from a serialised XMP packet. Needs the engine
    /// XMP object (not available yet: dng_error_not_yet_implemented).
    static std::shared_ptr<const vx_look_params> FromXMPBlock(dng_host& host, real64& amount,
                                                              const dng_memory_block& block,
                                                              dng_big_table_accessor* accessor);

    bool operator==(const vx_look_params& o) const;
    bool operator!=(const vx_look_params& o) const { return !(*this == o); }
};

/// One row of a preset's ISO table: an ISO value, the 132 values for it and
/// a denoise amount (above 100: none).
struct vx_preset_iso_entry
{
    uint32 fISO = 0;
    int32 fValues[kAdjustCodeCount];
    uint32 fDenoiseAmount = 0xFFFFFFFFu;

    vx_preset_iso_entry() { Init(); }
    void Init();
    bool operator==(const vx_preset_iso_entry& o) const = default;
};

/// A preset: its header, its adjustments, its own look and the as-shot
/// white it was saved with.
class vx_preset_params
{
  public:
    vx_style_header fHeader;
    vx_adjust_params fAdjust{0};
    std::shared_ptr<const vx_look_params> fLook;
    real64 fLookAmount = 1.0;
    uint8 fAsShot = 0;
    int32 fAsShotTemperature = kAdjustUnset;
    int32 fAsShotTint = kAdjustUnset;
    std::vector<vx_preset_iso_entry> fISOTable;

    bool operator==(const vx_preset_params& o) const;

    /// Prepares the preset for saving: image-specific and disabled data
    /// dropped, the camera profile made explicit, SupportsAmount decided and
    /// a disordered ISO table discarded. A preset without a UUID would take
    /// its style's fingerprint, which needs the style library
    /// (dng_error_not_yet_implemented, nothing changed).
    void Normalize();

  private:
    bool SupportsAmountNow() const;
};

/// Reads "Look" through a settings reader and finishes it; null when the
/// reader has no look to give (the XMP reader never has). Sharing a look
/// read this way needs the shared look cache of the style library
/// (dng_error_not_yet_implemented).
std::shared_ptr<const vx_look_params> ReadLookThroughReader(real64& amount,
                                                            const vx_params_reader& reader);

/// The digest of a look at an amount, over the text and bytes of
/// PrintLookDescription.
dng_fingerprint LookDigest(const vx_look_params& look, real64 amount);
void PrintLookDescription(const vx_look_params& look, real64 amount, dng_stream& stream);

/// Whether a camera-profile name (after a "Group: " prefix) is one of the
/// camera-matching monochrome profiles, letter case ignored.
bool IsMonochromeProfileName(const dng_string& name);

/// The next grain seed of the process: consecutive non-zero values, the
/// first derived from a digest of the current time.
int32 NextGrainSeed();

// ---------------------------------------------------------------------------
// White-balance operations on the block of a record.

void SetWhiteBalanceMode(vx_white_balance& wb, int32 mode, const dng_xy_point& xy);
bool WhiteBalanceModesEqual(const vx_white_balance& a, const vx_white_balance& b);
void AssignWhiteBalanceMode(vx_white_balance& dst, const vx_white_balance& src);

/// Needs the negative's whites; not available yet (throws
/// dng_error_not_yet_implemented) except for mode 10, which does nothing.
void UpdateWhiteXY(vx_white_balance& wb, const vx_negative* negative);

/// Copies a white balance to another image. A target negative is not
/// available yet: passing one throws dng_error_not_yet_implemented.
void TransferWhiteBalance(vx_white_balance& dst, const vx_white_balance& src, bool srcRendered,
                          int32 srcTemperature, int32 srcTint, const vx_negative* target);

/// xy from temperature and tint relative to D50 (a negative's as-shot white
/// is not available yet), then SetWhiteBalanceMode with `mode`.
void SetWhiteBalanceFromTempTint(vx_white_balance& wb, real64 temperature, real64 tint,
                                 bool incremental, const vx_negative* negative, int32 mode);

/// The name and the temperature and tint of the block; -999999 for a value
/// that is not set. Relative to D50.
void GetWhiteBalanceTempTint(const vx_white_balance& wb, const char*& name, int32& temperature,
                             int32& tint, bool incremental, const vx_negative* negative);

bool GetIncrementalTempTint(const vx_white_balance& wb, int32& temperature, int32& tint);
void SetIncrementalTempTint(vx_white_balance& wb, int32 temperature, int32 tint);

/// Custom from reals rounded to integers (throws "Overflow in Round_int32"),
/// relative to the negative's as-shot white: not available yet (throws
/// dng_error_not_yet_implemented).
void SetTempTintForNegative(vx_white_balance& wb, const vx_negative* negative, real64 temperature,
                            real64 tint);

/// Custom holding the same incremental values, now relative to D50. Needs
/// the negative's as-shot white: throws dng_error_not_yet_implemented.
void ConvertToIncrementalCustom(vx_white_balance& wb, const vx_negative* negative);

/// Moves the block towards `other` by `amount` (without a negative).
void BlendWhiteBalance(vx_white_balance& wb, const vx_white_balance& other,
                       const vx_negative* negative, real64 amount);

void ReadWhiteBalanceKeys(vx_white_balance& wb, const vx_params_reader& reader);
void WriteWhiteBalanceKeys(const vx_white_balance& wb, vx_params_writer& writer, bool incremental,
                           uint32 writeMode);
