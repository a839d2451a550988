// One camera colour profile: matrices per calibration illuminant,
// hue/saturation maps, look table, tone curve, gain table map, masked RGB
// tables and the identity data (names, policies, signatures) by which the
// engine lists, matches and embeds it.

#pragma once

#include <memory>

#include "dng/dng_camera_profile_info.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_hue_sat_map.h"
#include "dng/dng_illuminant.h"
#include "dng/dng_matrix.h"
#include "dng/dng_rational.h"
#include "dng/dng_string.h"
#include "dng/dng_tone_curve.h"
#include "dng/dng_types.h"

class dng_1d_table;
class dng_camera_profile;
class dng_gain_table_map;
class dng_masked_rgb_tables;
class dng_memory_allocator;
class dng_stream;

/// Summary of one profile of a negative, used to match profile requests.
struct dng_profile_info_record
{
    dng_string fName;
    dng_fingerprint fFingerprint;
    dng_string fGroupName;
    bool fHighDynamicRange = false;
    dng_fingerprint fRenderFingerprint;
    bool fEmbeddable = false;
    bool fWasReadFromDNG = false;
    bool fWasReadFromDisk = false;
    /// For profiles read from disk: the profile's UniqueID; null otherwise.
    dng_fingerprint fFileIdentity;
    dng_string fExtraName;
    uint32 fSource = 0;
    /// Position in the negative's profile list; negative = none.
    int32 fIndex = -1;

    /// Every field equal.
    bool operator==(const dng_profile_info_record& other) const;
    bool operator!=(const dng_profile_info_record& other) const { return !(*this == other); }
};

/// A camera profile. A value type: copies share strings, tables and
/// hue/saturation deltas and copy matrices and curves. One thread at a time
/// per object (the cached fingerprints are filled lazily, even through const
/// access); copies may live on other threads.
///
/// Every setter of a field that takes part in a fingerprint clears both
/// cached fingerprints.
class dng_camera_profile
{
  public:
    dng_camera_profile();
    dng_camera_profile(const dng_camera_profile& other);
    dng_camera_profile& operator=(const dng_camera_profile& other);
    virtual ~dng_camera_profile();

    // ---- Identity ----------------------------------------------------------

    const dng_string& Name() const { return fName; }
    void SetName(const char* name);
    void SetName(const dng_string& name);

    const dng_string& ProfileGroupName() const { return fGroupName; }
    void SetProfileGroupName(const dng_string& name);

    const dng_string& Copyright() const { return fCopyright; }
    void SetCopyright(const dng_string& copyright);

    /// 0 allow copying, 1 embed if used, 2 never embed, 3 no restrictions.
    uint32 EmbedPolicy() const { return fEmbedPolicy; }
    void SetEmbedPolicy(uint32 policy);

    const dng_string& ProfileCalibrationSignature() const { return fProfileCalibrationSignature; }
    void SetProfileCalibrationSignature(const dng_string& signature);

    const dng_string& UniqueCameraModelRestriction() const { return fUniqueCameraModelRestriction; }
    void SetUniqueCameraModelRestriction(const dng_string& model);

    bool WasReadFromDNG() const { return fWasReadFromDNG; }
    void SetWasReadFromDNG(bool state = true) { fWasReadFromDNG = state; }
    bool WasReadFromDisk() const { return fWasReadFromDisk; }
    void SetWasReadFromDisk(bool state = true) { fWasReadFromDisk = state; }
    bool WasStubbed() const { return fWasStubbed; }

    // ---- Illuminants and matrices ----------------------------------------

    uint32 CalibrationIlluminant1() const { return fCalibrationIlluminant1; }
    uint32 CalibrationIlluminant2() const { return fCalibrationIlluminant2; }
    uint32 CalibrationIlluminant3() const { return fCalibrationIlluminant3; }
    void SetCalibrationIlluminant1(uint32 light);
    void SetCalibrationIlluminant2(uint32 light);
    void SetCalibrationIlluminant3(uint32 light);

    const dng_illuminant_data& IlluminantData1() const { return fIlluminantData1; }
    const dng_illuminant_data& IlluminantData2() const { return fIlluminantData2; }
    const dng_illuminant_data& IlluminantData3() const { return fIlluminantData3; }
    void SetIlluminantData1(const dng_illuminant_data& data);
    void SetIlluminantData2(const dng_illuminant_data& data);
    void SetIlluminantData3(const dng_illuminant_data& data);

    const dng_matrix& ColorMatrix1() const { return fColorMatrix1; }
    const dng_matrix& ColorMatrix2() const { return fColorMatrix2; }
    const dng_matrix& ColorMatrix3() const { return fColorMatrix3; }
    const dng_matrix& ForwardMatrix1() const { return fForwardMatrix1; }
    const dng_matrix& ForwardMatrix2() const { return fForwardMatrix2; }
    const dng_matrix& ForwardMatrix3() const { return fForwardMatrix3; }
    const dng_matrix& ReductionMatrix1() const { return fReductionMatrix1; }
    const dng_matrix& ReductionMatrix2() const { return fReductionMatrix2; }
    const dng_matrix& ReductionMatrix3() const { return fReductionMatrix3; }

    /// Copies the XYZ-to-camera matrix through NormalizeColorMatrix. Throws
    /// 100000 "Overflow in Round_int32" for entries beyond int32 after
    /// scaling by 10000.
    void SetColorMatrix1(const dng_matrix& m);
    void SetColorMatrix2(const dng_matrix& m);
    void SetColorMatrix3(const dng_matrix& m);

    /// Copies the camera-to-XYZ(D50) matrix rounded to 1/10000 (no
    /// scaling). Rounding overflow as SetColorMatrix1.
    void SetForwardMatrix1(const dng_matrix& m);
    void SetForwardMatrix2(const dng_matrix& m);
    void SetForwardMatrix3(const dng_matrix& m);

    /// Copies the dimensionality-reduction matrix rounded to 1/10000.
    void SetReductionMatrix1(const dng_matrix& m);
    void SetReductionMatrix2(const dng_matrix& m);
    void SetReductionMatrix3(const dng_matrix& m);

    /// Matrix 1 has 3 columns and more than one row.
    bool HasColorMatrix1() const;
    /// Matrix 2 has 3 columns and as many rows as matrix 1.
    bool HasColorMatrix2() const;
    /// Matrix 3 has 3 columns and as many rows as matrices 1 and 2.
    bool HasColorMatrix3() const;

    /// 1 when illuminant 2 is 0 or matrix 2 does not fit; 3 when in addition
    /// illuminant 3 is set and matrix 3 fits; else 2.
    uint32 IlluminantCount() const;

    // ---- Tables and rendering data ---------------------------------------

    const dng_hue_sat_map& HueSatDeltas1() const { return fHueSatDeltas1; }
    const dng_hue_sat_map& HueSatDeltas2() const { return fHueSatDeltas2; }
    const dng_hue_sat_map& HueSatDeltas3() const { return fHueSatDeltas3; }
    void SetHueSatDeltas1(const dng_hue_sat_map& map);
    void SetHueSatDeltas2(const dng_hue_sat_map& map);
    void SetHueSatDeltas3(const dng_hue_sat_map& map);

    /// 0 linear, 1 sRGB-gamma encoded value axis.
    uint32 HueSatMapEncoding() const { return fHueSatMapEncoding; }
    void SetHueSatMapEncoding(uint32 encoding);

    const dng_hue_sat_map& LookTable() const { return fLookTable; }
    void SetLookTable(const dng_hue_sat_map& table);
    uint32 LookTableEncoding() const { return fLookTableEncoding; }
    void SetLookTableEncoding(uint32 encoding);

    /// Stops, denominator 100.
    const dng_srational& BaselineExposureOffset() const { return fBaselineExposureOffset; }
    void SetBaselineExposureOffset(real64 stops);

    /// 0 automatic, 1 none.
    uint32 DefaultBlackRender() const { return fDefaultBlackRender; }
    void SetDefaultBlackRender(uint32 value);

    const dng_profile_tone_curve& ToneCurve() const { return fToneCurve; }
    void SetToneCurve(const dng_profile_tone_curve& curve);

    uint32 Tag52549() const { return fTag52549; }
    void SetTag52549(uint32 value);

    bool HasProfileGainTableMap() const { return fProfileGainTableMap != nullptr; }
    const std::shared_ptr<const dng_gain_table_map>& ProfileGainTableMap() const
    {
        return fProfileGainTableMap;
    }
    /// Replaces the shared map; the cached fingerprints are cleared since
    /// the map is part of them.
    void SetProfileGainTableMap(const std::shared_ptr<const dng_gain_table_map>& map);

    bool HasMaskedRGBTables() const { return fMaskedRGBTables != nullptr; }
    /// Throws 100000 "Missing masked RGBTables" when the profile has none.
    const std::shared_ptr<const dng_masked_rgb_tables>& MaskedRGBTables() const;
    void SetMaskedRGBTables(const std::shared_ptr<const dng_masked_rgb_tables>& tables);

    /// The profile's record, or the process-wide default (version 1,
    /// standard range, hint 0) when it has none.
    const dng_camera_profile_dynamic_range& ProfileDynamicRange() const;
    /// True when the profile carries a record of its own.
    bool HasProfileDynamicRange() const { return fDynamicRange != nullptr; }
    /// Stores a copy in a new shared record.
    void SetProfileDynamicRange(const dng_camera_profile_dynamic_range& range);

    /// The dynamic range of ProfileDynamicRange is not 0.
    bool IsHighDynamicRange() const;

    /// Illuminant 1 or 2 is custom (255) with a positive white
    /// chromaticity, or the profile uses three illuminants.
    bool NeedsExtendedIlluminants() const;

    /// A gain table map or masked RGB tables, or a dynamic-range record of
    /// version 1 with range 1.
    bool NeedsTablesOrHDR() const;

    // ---- Identity digests, validity, reading -----------------------------

    /// MD5 over the profile's colour data, and unless `renderDataOnly` its
    /// name, group name, embed policy and copyright. Not cached. Throws what
    /// the gain table map's and masked tables' digests throw.
    dng_fingerprint CalculateFingerprint(bool renderDataOnly) const;

    /// The full fingerprint, computed and cached on first use.
    const dng_fingerprint& Fingerprint() const;
    /// The render-data fingerprint, computed and cached on first use.
    const dng_fingerprint& RenderFingerprint() const;

    /// MD5 of the full fingerprint followed by the bytes of the camera-model
    /// restriction.
    dng_fingerprint UniqueID() const;

    /// Whether the matrices fit `channels` colour channels, are invertible
    /// and, for three illuminants, form a consistent set. Never throws.
    bool IsValid(uint32 channels) const;

    /// Fills the profile from a parsed description; its map, look table and
    /// tone curve values are read now from `stream` (the stream it was
    /// parsed from). Throws 100000 "Too many tone curve points", 100016
    /// when a map's size overflows, 100011 when a table lies beyond the
    /// stream's end, and stream errors. Fields set before a failure stay
    /// set; the cached fingerprints are cleared in any case.
    void Parse(dng_stream& stream, const dng_camera_profile_info& info);

    /// Reads a stand-alone profile stream from the stream's position. False
    /// when it is not one or any step fails (the profile may then be partly
    /// filled). Never throws.
    bool ParseExtended(dng_stream& stream);

    // ---- Rendering helpers ------------------------------------------------

    /// The hue/saturation map for a white: map 1 alone, or the blend of the
    /// maps by colour temperature (two illuminants) or triple weights (three
    /// illuminants); null when map 1 is not usable. Throws 100000 "Bad hue
    /// sat map deltas 1 or 2" / "Bad hue sat map deltas 1 or 2 or 3" when a
    /// map the blend needs is not usable.
    std::unique_ptr<dng_hue_sat_map> HueSatMapForWhite(const dng_xy_point& white) const;

    /// Computes and keeps both fingerprints, then drops the maps, the look
    /// table and the tone curve. Matrices stay.
    void Stub();

    /// Turns a valid three-channel profile into a four-colour Bayer one: each
    /// colour matrix gains a fourth row equal to its second; forward and
    /// reduction matrices are cleared. Throws 100000 when the profile is not
    /// valid for 3 channels.
    virtual void SetFourColorBayer();

  protected:
    void ClearFingerprints();

    dng_string fName;
    dng_string fGroupName;
    std::shared_ptr<const dng_camera_profile_dynamic_range> fDynamicRange;

    uint32 fCalibrationIlluminant1 = 0;
    uint32 fCalibrationIlluminant2 = 0;
    uint32 fCalibrationIlluminant3 = 0;

    dng_illuminant_data fIlluminantData1;
    dng_illuminant_data fIlluminantData2;
    dng_illuminant_data fIlluminantData3;

    dng_matrix fColorMatrix1;
    dng_matrix fColorMatrix2;
    dng_matrix fColorMatrix3;
    dng_matrix fForwardMatrix1;
    dng_matrix fForwardMatrix2;
    dng_matrix fForwardMatrix3;
    dng_matrix fReductionMatrix1;
    dng_matrix fReductionMatrix2;
    dng_matrix fReductionMatrix3;

    // Caches; null means not yet computed.
    mutable dng_fingerprint fFingerprint;
    mutable dng_fingerprint fRenderFingerprint;

    dng_string fCopyright;
    uint32 fEmbedPolicy = 0;

    dng_hue_sat_map fHueSatDeltas1;
    dng_hue_sat_map fHueSatDeltas2;
    dng_hue_sat_map fHueSatDeltas3;
    uint32 fHueSatMapEncoding = 0;

    dng_hue_sat_map fLookTable;
    uint32 fLookTableEncoding = 0;

    dng_srational fBaselineExposureOffset{0, 100};
    uint32 fDefaultBlackRender = 0;

    dng_profile_tone_curve fToneCurve;

    uint32 fTag52549 = 0;

    dng_string fProfileCalibrationSignature;
    dng_string fUniqueCameraModelRestriction;

    bool fWasReadFromDNG = false;
    bool fWasReadFromDisk = false;
    bool fWasStubbed = false;

    std::shared_ptr<const dng_gain_table_map> fProfileGainTableMap;
    std::shared_ptr<const dng_masked_rgb_tables> fMaskedRGBTables;
};

/// Scales a colour matrix so that the largest entry of matrix × D50 white
/// is 1 (left alone when already within 0.99 .. 1.01 or not positive), then
/// rounds every entry to 1/10000. Empty matrices and matrices without 3
/// columns are only rounded. Throws 100000 "Overflow in Round_int32".
void NormalizeColorMatrix(dng_matrix& m);

/// Rescales the rows of a non-empty forward matrix so the all-ones camera
/// vector maps exactly onto the D50 white. Throws 100007 when a row sums to
/// zero or the matrix does not have 3 rows.
void NormalizeForwardMatrix(dng_matrix& m);

/// Splits a profile name into its base name and a version number from the
/// " vN", " beta" and " beta N" suffixes and the "VLN d.d" form. Names of
/// five characters or fewer are their own base, version 0.
void SplitCameraProfileName(const dng_string& name, dng_string& baseName, int32& version);

/// For encoding 1 (sRGB) fills `encodeTable` and `decodeTable` with 4096
/// entry tables of the sRGB gamma encoding and its inverse; for any other
/// encoding both end up null. Allocation errors pass through.
void BuildHueSatMapEncodingTables(dng_memory_allocator& allocator, uint32 encoding,
                                  std::unique_ptr<dng_1d_table>& encodeTable,
                                  std::unique_ptr<dng_1d_table>& decodeTable, bool subSample);

/// Colour temperature (kelvin) of an EXIF light-source code; code 255 takes
/// the temperature of the illuminant data's white. 0 for codes without a
/// temperature and for custom data without a valid white. Never throws.
real64 IlluminantToTemperature(uint32 light, const dng_illuminant_data& data);

/// The summary record of a profile at `index` of a negative's list; caches
/// the profile's fingerprints. Source is 1.
dng_profile_info_record MakeProfileInfoRecord(const dng_camera_profile& profile, int32 index);
