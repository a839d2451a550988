#include "dng/dng_camera_profile.h"

#include <cmath>
#include <cstring>

#include "dng/dng_1d_function.h"
#include "dng/dng_1d_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_md5.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_temperature.h"
#include "dng/dng_utils.h"

namespace
{

// Tone curves are stored as pairs of floats; anything this long is not a
// real curve and would only cost memory.
constexpr uint32 kMaxToneCurveValues = 16386;

constexpr real64 kForwardMatrixWhiteTolerance = 0.01;

const dng_camera_profile_dynamic_range& DefaultDynamicRange()
{
    static const dng_camera_profile_dynamic_range kDefault;
    return kDefault;
}

bool HasThreeColumnsAndRows(const dng_matrix& m, uint32 rows)
{
    return m.Cols() == 3 && m.Rows() == rows;
}

bool IsChannelsBy3(const dng_matrix& m, uint32 channels)
{
    return m.Rows() == channels && m.Cols() == 3;
}

bool Is3ByChannels(const dng_matrix& m, uint32 channels)
{
    return m.Rows() == 3 && m.Cols() == channels;
}

void PutString(dng_stream& stream, const dng_string& s)
{
    if (s.Length())
        stream.Put(s.Get(), s.Length());
}

// The SRATIONAL form in which a directory stores a matrix.
void PutMatrix(dng_stream& stream, const dng_matrix& m)
{
    for (uint32 r = 0; r < m.Rows(); ++r)
        for (uint32 c = 0; c < m.Cols(); ++c)
        {
            stream.Put_int32(Round_int32(m[r][c] * 10000.0));
            stream.Put_int32(10000);
        }
}

void PutHueSatMap(dng_stream& stream, const dng_hue_sat_map& map)
{
    stream.Put_uint32(map.HueDivisions());
    stream.Put_uint32(map.SatDivisions());
    stream.Put_uint32(map.ValDivisions());
    const dng_hue_sat_map::HueSatDelta* cells = map.GetConstDeltas();
    const uint32 count = map.DeltaCount();
    for (uint32 i = 0; i < count; ++i)
    {
        stream.Put_real32(cells[i].fHueShift);
        stream.Put_real32(cells[i].fSatScale);
        stream.Put_real32(cells[i].fValScale);
    }
}

void PutIlluminantSet(dng_stream& stream, uint32 light, const dng_matrix& color,
                      const dng_matrix& forward, const dng_matrix& reduction, uint32 channels)
{
    stream.Put_uint16((uint16)light);
    PutMatrix(stream, color);
    if (Is3ByChannels(forward, channels))
        PutMatrix(stream, forward);
    if (channels > 3 && reduction.Rows() * reduction.Cols() == channels * 3)
        PutMatrix(stream, reduction);
}

bool ForwardMatrixMapsWhite(const dng_matrix& forward, uint32 channels)
{
    dng_vector ones;
    ones.SetIdentity(channels);
    const dng_vector white = forward * ones;
    const dng_vector_3 pcs = PCStoXYZ();
    for (uint32 i = 0; i < 3; ++i)
        if (!(std::fabs(white[i] - pcs[i]) <= kForwardMatrixWhiteTolerance))
            return false;
    return true;
}

bool ColorMatrixInvertible(const dng_matrix& color, const dng_matrix& reduction)
{
    try
    {
        if (reduction.NotEmpty())
            (void)Invert(color, reduction);
        else
            (void)Invert(color);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// A comparison involving NaN counts as "different".
bool SameWhite(const dng_xy_point& a, const dng_xy_point& b)
{
    return a.x == b.x && a.y == b.y;
}

void ReadHueSatMap(dng_stream& stream, bool bigEndian, const dng_camera_profile_data_location& at,
                   uint32 hues, uint32 sats, uint32 vals, dng_hue_sat_map& map)
{
    const uint32 withoutGrey =
        SafeUnsignedMult(SafeUnsignedMult(hues, SafeUint32Sub(sats, 1u), vals), 3u);
    const bool skipGrey = at.fCount == withoutGrey;

    // The info checked the count against the divisions; make sure the values
    // are really there before sizing the map after them.
    const uint64 bytes = SafeUnsignedMult((uint64)at.fCount, (uint64)4);
    const uint64 length = stream.Length();
    if (at.fDataOffset > length || bytes > length - at.fDataOffset)
        ThrowEndOfFile("hue/saturation map beyond the end of the stream");

    TempBigEndian order(stream, bigEndian);
    stream.SetReadPosition(at.fDataOffset);

    dng_hue_sat_map result;
    result.SetDivisions(hues, sats, vals);
    const uint32 valCount = result.ValDivisions();
    for (uint32 v = 0; v < valCount; ++v)
        for (uint32 h = 0; h < hues; ++h)
            for (uint32 s = skipGrey ? 1 : 0; s < sats; ++s)
            {
                dng_hue_sat_map::HueSatDelta delta;
                delta.fHueShift = stream.Get_real32();
                delta.fSatScale = stream.Get_real32();
                delta.fValScale = stream.Get_real32();
                result.SetDelta(h, s, v, delta);
            }
    result.RenewFingerprint();
    map = result;
}

} // namespace

// ---- dng_profile_info_record -------------------------------------------------

bool dng_profile_info_record::operator==(const dng_profile_info_record& other) const
{
    return fName == other.fName && fFingerprint == other.fFingerprint &&
           fGroupName == other.fGroupName && fHighDynamicRange == other.fHighDynamicRange &&
           fRenderFingerprint == other.fRenderFingerprint && fEmbeddable == other.fEmbeddable &&
           fWasReadFromDNG == other.fWasReadFromDNG && fWasReadFromDisk == other.fWasReadFromDisk &&
           fFileIdentity == other.fFileIdentity && fExtraName == other.fExtraName &&
           fSource == other.fSource && fIndex == other.fIndex;
}

// ---- construction ------------------------------------------------------------

dng_camera_profile::dng_camera_profile()
{
    // A curve object starts as the identity; a profile starts with none.
    fToneCurve.SetNull();
}

dng_camera_profile::dng_camera_profile(const dng_camera_profile& other) = default;
dng_camera_profile& dng_camera_profile::operator=(const dng_camera_profile& other) = default;
dng_camera_profile::~dng_camera_profile() = default;

void dng_camera_profile::ClearFingerprints()
{
    fFingerprint.Clear();
    fRenderFingerprint.Clear();
}

// ---- setters -----------------------------------------------------------------

void dng_camera_profile::SetName(const char* name)
{
    fName.Set(name);
    ClearFingerprints();
}

void dng_camera_profile::SetName(const dng_string& name)
{
    fName = name;
    ClearFingerprints();
}

void dng_camera_profile::SetProfileGroupName(const dng_string& name)
{
    fGroupName = name;
    ClearFingerprints();
}

void dng_camera_profile::SetCopyright(const dng_string& copyright)
{
    fCopyright = copyright;
    ClearFingerprints();
}

void dng_camera_profile::SetEmbedPolicy(uint32 policy)
{
    fEmbedPolicy = policy;
    ClearFingerprints();
}

void dng_camera_profile::SetProfileCalibrationSignature(const dng_string& signature)
{
    fProfileCalibrationSignature = signature;
    ClearFingerprints();
}

void dng_camera_profile::SetUniqueCameraModelRestriction(const dng_string& model)
{
    // Only UniqueID depends on it, and that is not cached.
    fUniqueCameraModelRestriction = model;
}

void dng_camera_profile::SetCalibrationIlluminant1(uint32 light)
{
    fCalibrationIlluminant1 = light;
    ClearFingerprints();
}

void dng_camera_profile::SetCalibrationIlluminant2(uint32 light)
{
    fCalibrationIlluminant2 = light;
    ClearFingerprints();
}

void dng_camera_profile::SetCalibrationIlluminant3(uint32 light)
{
    fCalibrationIlluminant3 = light;
    ClearFingerprints();
}

void dng_camera_profile::SetIlluminantData1(const dng_illuminant_data& data)
{
    fIlluminantData1 = data;
    ClearFingerprints();
}

void dng_camera_profile::SetIlluminantData2(const dng_illuminant_data& data)
{
    fIlluminantData2 = data;
    ClearFingerprints();
}

void dng_camera_profile::SetIlluminantData3(const dng_illuminant_data& data)
{
    fIlluminantData3 = data;
    ClearFingerprints();
}

void dng_camera_profile::SetColorMatrix1(const dng_matrix& m)
{
    dng_matrix copy(m);
    NormalizeColorMatrix(copy);
    fColorMatrix1 = copy;
    ClearFingerprints();
}

void dng_camera_profile::SetColorMatrix2(const dng_matrix& m)
{
    dng_matrix copy(m);
    NormalizeColorMatrix(copy);
    fColorMatrix2 = copy;
    ClearFingerprints();
}

void dng_camera_profile::SetColorMatrix3(const dng_matrix& m)
{
    dng_matrix copy(m);
    NormalizeColorMatrix(copy);
    fColorMatrix3 = copy;
    ClearFingerprints();
}

namespace
{
void SetRounded(dng_matrix& target, const dng_matrix& m)
{
    dng_matrix copy(m);
    copy.Round(10000.0);
    target = copy;
}
} // namespace

void dng_camera_profile::SetForwardMatrix1(const dng_matrix& m)
{
    SetRounded(fForwardMatrix1, m);
    ClearFingerprints();
}

void dng_camera_profile::SetForwardMatrix2(const dng_matrix& m)
{
    SetRounded(fForwardMatrix2, m);
    ClearFingerprints();
}

void dng_camera_profile::SetForwardMatrix3(const dng_matrix& m)
{
    SetRounded(fForwardMatrix3, m);
    ClearFingerprints();
}

void dng_camera_profile::SetReductionMatrix1(const dng_matrix& m)
{
    SetRounded(fReductionMatrix1, m);
    ClearFingerprints();
}

void dng_camera_profile::SetReductionMatrix2(const dng_matrix& m)
{
    SetRounded(fReductionMatrix2, m);
    ClearFingerprints();
}

void dng_camera_profile::SetReductionMatrix3(const dng_matrix& m)
{
    SetRounded(fReductionMatrix3, m);
    ClearFingerprints();
}

void dng_camera_profile::SetHueSatDeltas1(const dng_hue_sat_map& map)
{
    fHueSatDeltas1 = map;
    ClearFingerprints();
}

void dng_camera_profile::SetHueSatDeltas2(const dng_hue_sat_map& map)
{
    fHueSatDeltas2 = map;
    ClearFingerprints();
}

void dng_camera_profile::SetHueSatDeltas3(const dng_hue_sat_map& map)
{
    fHueSatDeltas3 = map;
    ClearFingerprints();
}

void dng_camera_profile::SetHueSatMapEncoding(uint32 encoding)
{
    fHueSatMapEncoding = encoding;
    ClearFingerprints();
}

void dng_camera_profile::SetLookTable(const dng_hue_sat_map& table)
{
    fLookTable = table;
    ClearFingerprints();
}

void dng_camera_profile::SetLookTableEncoding(uint32 encoding)
{
    fLookTableEncoding = encoding;
    ClearFingerprints();
}

void dng_camera_profile::SetBaselineExposureOffset(real64 stops)
{
    fBaselineExposureOffset.Set_real64(stops, 100);
    ClearFingerprints();
}

void dng_camera_profile::SetDefaultBlackRender(uint32 value)
{
    fDefaultBlackRender = value;
    ClearFingerprints();
}

void dng_camera_profile::SetToneCurve(const dng_profile_tone_curve& curve)
{
    fToneCurve = curve;
    ClearFingerprints();
}

void dng_camera_profile::SetTag52549(uint32 value)
{
    fTag52549 = value;
    ClearFingerprints();
}

void dng_camera_profile::SetProfileGainTableMap(
    const std::shared_ptr<const dng_gain_table_map>& map)
{
    fProfileGainTableMap = map;
    // The map takes part in both fingerprints; a cached value computed
    // without it would misidentify the profile.
    ClearFingerprints();
}

const std::shared_ptr<const dng_masked_rgb_tables>& dng_camera_profile::MaskedRGBTables() const
{
    if (!fMaskedRGBTables)
        Throw_dng_error(dng_error_unknown, "Missing masked RGBTables");
    return fMaskedRGBTables;
}

void dng_camera_profile::SetMaskedRGBTables(
    const std::shared_ptr<const dng_masked_rgb_tables>& tables)
{
    fMaskedRGBTables = tables;
    ClearFingerprints();
}

const dng_camera_profile_dynamic_range& dng_camera_profile::ProfileDynamicRange() const
{
    return fDynamicRange ? *fDynamicRange : DefaultDynamicRange();
}

void dng_camera_profile::SetProfileDynamicRange(const dng_camera_profile_dynamic_range& range)
{
    fDynamicRange = std::make_shared<const dng_camera_profile_dynamic_range>(range);
    ClearFingerprints();
}

// ---- queries -----------------------------------------------------------------

bool dng_camera_profile::HasColorMatrix1() const
{
    return fColorMatrix1.Cols() == 3 && fColorMatrix1.Rows() > 1;
}

bool dng_camera_profile::HasColorMatrix2() const
{
    return HasThreeColumnsAndRows(fColorMatrix2, fColorMatrix1.Rows());
}

bool dng_camera_profile::HasColorMatrix3() const
{
    return HasThreeColumnsAndRows(fColorMatrix3, fColorMatrix1.Rows()) &&
           fColorMatrix3.Rows() == fColorMatrix2.Rows();
}

uint32 dng_camera_profile::IlluminantCount() const
{
    if (fCalibrationIlluminant2 == 0 || !HasColorMatrix2())
        return 1;
    if (fCalibrationIlluminant3 != 0 && HasColorMatrix3())
        return 3;
    return 2;
}

bool dng_camera_profile::IsHighDynamicRange() const
{
    return ProfileDynamicRange().fDynamicRange != 0;
}

bool dng_camera_profile::NeedsExtendedIlluminants() const
{
    if (fCalibrationIlluminant1 == 255 && fIlluminantData1.WhiteXY().IsValid())
        return true;
    if (fCalibrationIlluminant2 == 255 && fIlluminantData2.WhiteXY().IsValid())
        return true;
    return IlluminantCount() == 3;
}

bool dng_camera_profile::NeedsTablesOrHDR() const
{
    if (fProfileGainTableMap || fMaskedRGBTables)
        return true;
    return fDynamicRange && fDynamicRange->fVersion == 1 && fDynamicRange->fDynamicRange == 1;
}

// ---- fingerprints ------------------------------------------------------------

dng_fingerprint dng_camera_profile::CalculateFingerprint(bool renderDataOnly) const
{
    dng_md5_printer_le_stream printer;

    if (fColorMatrix1.Cols() == 3 && fColorMatrix1.Rows() >= 2)
    {
        const uint32 channels = fColorMatrix1.Rows();

        PutIlluminantSet(printer, fCalibrationIlluminant1, fColorMatrix1, fForwardMatrix1,
                         fReductionMatrix1, channels);

        const bool hasMatrix2 = HasThreeColumnsAndRows(fColorMatrix2, channels);
        const bool hasMatrix3 = hasMatrix2 && HasThreeColumnsAndRows(fColorMatrix3, channels);
        if (hasMatrix2)
        {
            PutIlluminantSet(printer, fCalibrationIlluminant2, fColorMatrix2, fForwardMatrix2,
                             fReductionMatrix2, channels);
            if (hasMatrix3)
                PutIlluminantSet(printer, fCalibrationIlluminant3, fColorMatrix3, fForwardMatrix3,
                                 fReductionMatrix3, channels);
        }

        if (!renderDataOnly)
        {
            PutString(printer, fName);
            PutString(printer, fGroupName);
        }

        PutString(printer, fProfileCalibrationSignature);

        if (!renderDataOnly)
        {
            printer.Put_uint32(fEmbedPolicy);
            PutString(printer, fCopyright);
        }

        bool wroteMap = false;
        if (fHueSatDeltas1.IsValid())
        {
            PutHueSatMap(printer, fHueSatDeltas1);
            wroteMap = true;
        }
        if (fHueSatDeltas2.IsValid() && hasMatrix2)
        {
            PutHueSatMap(printer, fHueSatDeltas2);
            wroteMap = true;
        }
        if (fHueSatDeltas3.IsValid() && hasMatrix3)
        {
            PutHueSatMap(printer, fHueSatDeltas3);
            wroteMap = true;
        }
        if (wroteMap && fHueSatMapEncoding != 0)
            printer.Put_uint32(fHueSatMapEncoding);

        if (fLookTable.IsValid())
        {
            PutHueSatMap(printer, fLookTable);
            if (fLookTableEncoding != 0)
                printer.Put_uint32(fLookTableEncoding);
        }

        if (fBaselineExposureOffset.d != 0 && fBaselineExposureOffset.As_real64() != 0.0)
            printer.Put_real64(fBaselineExposureOffset.As_real64());

        if (fDefaultBlackRender != 0)
            printer.Put_uint32(fDefaultBlackRender);

        if (fToneCurve.IsValid())
            for (const dng_point_real64& point : fToneCurve.fCoord)
            {
                printer.Put_real32((real32)point.h);
                printer.Put_real32((real32)point.v);
            }

        if (fTag52549 != 0)
            printer.Put_uint32(fTag52549);
    }

    if (fProfileGainTableMap)
        printer.Put_dng_fingerprint(fProfileGainTableMap->GetFingerprint());

    const dng_camera_profile_dynamic_range& range = ProfileDynamicRange();
    if (range.fDynamicRange != 0)
    {
        printer.Put("hdr", 3);
        if (range.fHintMaxOutputValue != 1.0f)
            printer.Put_real32(range.fHintMaxOutputValue);
    }

    if (fMaskedRGBTables)
    {
        dng_md5_printer_le_stream tablesPrinter;
        fMaskedRGBTables->FingerprintToStream(tablesPrinter);
        tablesPrinter.Flush();
        printer.Put_dng_fingerprint(tablesPrinter.Result());
    }

    return printer.Result();
}

const dng_fingerprint& dng_camera_profile::Fingerprint() const
{
    if (fFingerprint.IsNull())
        fFingerprint = CalculateFingerprint(false);
    return fFingerprint;
}

const dng_fingerprint& dng_camera_profile::RenderFingerprint() const
{
    if (fRenderFingerprint.IsNull())
        fRenderFingerprint = CalculateFingerprint(true);
    return fRenderFingerprint;
}

dng_fingerprint dng_camera_profile::UniqueID() const
{
    dng_md5_printer_le_stream printer;
    printer.Put_dng_fingerprint(Fingerprint());
    PutString(printer, fUniqueCameraModelRestriction);
    return printer.Result();
}

// ---- validity ----------------------------------------------------------------

bool dng_camera_profile::IsValid(uint32 channels) const
{
    try
    {
        if (channels == 1)
            return true;

        const uint32 c = channels;

        if (!IsChannelsBy3(fColorMatrix1, c))
            return false;
        if (!fColorMatrix2.IsEmpty() && !IsChannelsBy3(fColorMatrix2, c))
            return false;
        if (!fColorMatrix3.IsEmpty() && !IsChannelsBy3(fColorMatrix3, c))
            return false;
        if (!fColorMatrix3.IsEmpty() && fColorMatrix2.IsEmpty())
            return false;

        const bool hasColor3 = fColorMatrix3.NotEmpty();

        auto forwardOk = [&](const dng_matrix& f)
        { return f.IsEmpty() || (Is3ByChannels(f, c) && ForwardMatrixMapsWhite(f, c)); };
        if (!forwardOk(fForwardMatrix1) || !forwardOk(fForwardMatrix2))
            return false;
        if (!forwardOk(fForwardMatrix3) || (fForwardMatrix3.NotEmpty() && !hasColor3))
            return false;

        auto reductionOk = [&](const dng_matrix& r) { return r.IsEmpty() || Is3ByChannels(r, c); };
        if (!reductionOk(fReductionMatrix1) || !reductionOk(fReductionMatrix2))
            return false;
        if (!reductionOk(fReductionMatrix3) || (fReductionMatrix3.NotEmpty() && !hasColor3))
            return false;

        if (!ColorMatrixInvertible(fColorMatrix1, fReductionMatrix1))
            return false;
        if (fColorMatrix2.NotEmpty() && !ColorMatrixInvertible(fColorMatrix2, fReductionMatrix2))
            return false;
        if (hasColor3 && !ColorMatrixInvertible(fColorMatrix3, fReductionMatrix3))
            return false;

        if (IlluminantCount() != 3)
            return true;

        if (fCalibrationIlluminant1 == 0 || fCalibrationIlluminant2 == 0 ||
            fCalibrationIlluminant3 == 0)
            return false;

        const dng_xy_point white1 =
            dng_illuminant_data(fCalibrationIlluminant1, &fIlluminantData1).WhiteXY();
        const dng_xy_point white2 =
            dng_illuminant_data(fCalibrationIlluminant2, &fIlluminantData2).WhiteXY();
        const dng_xy_point white3 =
            dng_illuminant_data(fCalibrationIlluminant3, &fIlluminantData3).WhiteXY();
        if (SameWhite(white1, white2) || SameWhite(white1, white3) || SameWhite(white2, white3))
            return false;

        if (!HasColorMatrix1() || !HasColorMatrix2() || !HasColorMatrix3())
            return false;

        auto allOrNone = [](bool a, bool b, bool d) { return (a && b && d) || (!a && !b && !d); };
        if (!allOrNone(fForwardMatrix1.NotEmpty(), fForwardMatrix2.NotEmpty(),
                       fForwardMatrix3.NotEmpty()))
            return false;
        if (!allOrNone(fReductionMatrix1.NotEmpty(), fReductionMatrix2.NotEmpty(),
                       fReductionMatrix3.NotEmpty()))
            return false;
        if (!allOrNone(fHueSatDeltas1.IsValid(), fHueSatDeltas2.IsValid(),
                       fHueSatDeltas3.IsValid()))
            return false;

        return true;
    }
    catch (...)
    {
        return false;
    }
}

// ---- reading -----------------------------------------------------------------

void dng_camera_profile::Parse(dng_stream& stream, const dng_camera_profile_info& info)
{
    // Every step below changes identity data; clearing once up front keeps
    // the caches empty whatever step fails.
    ClearFingerprints();

    fUniqueCameraModelRestriction = info.fUniqueCameraModel;

    if (!info.fProfileName.IsEmpty())
        fName = info.fProfileName;

    fCopyright = info.fProfileCopyright;
    fEmbedPolicy = info.fEmbedPolicy;
    fCalibrationIlluminant1 = info.fCalibrationIlluminant1;

    auto readSet = [&](const dng_matrix& color, const dng_matrix& forward,
                       const dng_matrix& reduction, uint32 light, const dng_illuminant_data& data,
                       dng_matrix& colorOut, dng_matrix& forwardOut, dng_matrix& reductionOut,
                       dng_illuminant_data& dataOut)
    {
        dng_matrix normalized(color);
        NormalizeColorMatrix(normalized);
        colorOut = normalized;
        if (forward.Rows() != 0 && forward.Cols() != 0)
            SetRounded(forwardOut, forward);
        if (reduction.Rows() != 0 && reduction.Cols() != 0)
            SetRounded(reductionOut, reduction);
        if (light == 255)
            dataOut = data;
        ClearFingerprints();
    };

    readSet(info.fColorMatrix1, info.fForwardMatrix1, info.fReductionMatrix1,
            info.fCalibrationIlluminant1, info.fIlluminantData1, fColorMatrix1, fForwardMatrix1,
            fReductionMatrix1, fIlluminantData1);

    if (info.fColorMatrix2.NotEmpty())
    {
        fCalibrationIlluminant2 = info.fCalibrationIlluminant2;
        readSet(info.fColorMatrix2, info.fForwardMatrix2, info.fReductionMatrix2,
                info.fCalibrationIlluminant2, info.fIlluminantData2, fColorMatrix2, fForwardMatrix2,
                fReductionMatrix2, fIlluminantData2);
    }

    // A third set is only meaningful with a third light source; without one
    // it is dropped, whichever of the file's profiles it came with.
    if (info.fColorMatrix3.NotEmpty() && info.fCalibrationIlluminant3 != 0)
    {
        fCalibrationIlluminant3 = info.fCalibrationIlluminant3;
        readSet(info.fColorMatrix3, info.fForwardMatrix3, info.fReductionMatrix3,
                info.fCalibrationIlluminant3, info.fIlluminantData3, fColorMatrix3, fForwardMatrix3,
                fReductionMatrix3, fIlluminantData3);
    }

    fProfileCalibrationSignature = info.fProfileCalibrationSignature;

    auto readMap = [&](const dng_camera_profile_data_location& at, uint32 hues, uint32 sats,
                       uint32 vals, dng_hue_sat_map& target)
    {
        if (at.fDataOffset == 0 || at.fCount == 0)
            return;
        ReadHueSatMap(stream, info.fBigEndian, at, hues, sats, vals, target);
        ClearFingerprints();
    };
    readMap(info.fHueSatDeltas1, info.fProfileHues, info.fProfileSats, info.fProfileVals,
            fHueSatDeltas1);
    readMap(info.fHueSatDeltas2, info.fProfileHues, info.fProfileSats, info.fProfileVals,
            fHueSatDeltas2);
    if (info.fCalibrationIlluminant3 != 0)
        readMap(info.fHueSatDeltas3, info.fProfileHues, info.fProfileSats, info.fProfileVals,
                fHueSatDeltas3);
    readMap(info.fLookTable, info.fLookTableHues, info.fLookTableSats, info.fLookTableVals,
            fLookTable);

    if ((info.fToneCurve.fCount & 1) == 0)
    {
        const uint32 count = info.fToneCurve.fCount;
        if (count >= kMaxToneCurveValues)
            Throw_dng_error(dng_error_unknown, "Too many tone curve points");
        dng_profile_tone_curve curve;
        curve.SetNull();
        if (count != 0)
        {
            TempBigEndian order(stream, info.fBigEndian);
            stream.SetReadPosition(info.fToneCurve.fDataOffset);
            curve.fCoord.resize(count / 2);
            for (dng_point_real64& point : curve.fCoord)
            {
                point.h = stream.Get_real32();
                point.v = stream.Get_real32();
            }
        }
        fToneCurve = curve;
        ClearFingerprints();
    }

    fTag52549 = info.fTag52549Value;
    fHueSatMapEncoding = info.fHueSatMapEncoding;
    fLookTableEncoding = info.fLookTableEncoding;

    fBaselineExposureOffset.Set_real64(info.fBaselineExposureOffset.As_real64(), 100);

    fDefaultBlackRender = info.fDefaultBlackRender;
    fProfileGainTableMap = info.fProfileGainTableMap;
    fGroupName = info.fProfileGroupName;
    SetProfileDynamicRange(info.fProfileDynamicRange);
    fMaskedRGBTables = info.fMaskedRGBTables;

    ClearFingerprints();
}

bool dng_camera_profile::ParseExtended(dng_stream& stream)
{
    try
    {
        dng_camera_profile_info info;
        if (!info.ParseExtended(stream))
            return false;
        Parse(stream, info);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// ---- rendering helpers -------------------------------------------------------

std::unique_ptr<dng_hue_sat_map>
dng_camera_profile::HueSatMapForWhite(const dng_xy_point& white) const
{
    if (!fHueSatDeltas1.IsValid())
        return nullptr;

    if (!fHueSatDeltas2.IsValid())
        return std::make_unique<dng_hue_sat_map>(fHueSatDeltas1);

    if (IlluminantCount() == 3)
    {
        if (!fHueSatDeltas3.IsValid())
            Throw_dng_error(dng_error_unknown, "Bad hue sat map deltas 1 or 2 or 3");

        const dng_illuminant_data light1(fCalibrationIlluminant1, &fIlluminantData1);
        const dng_illuminant_data light2(fCalibrationIlluminant2, &fIlluminantData2);
        const dng_illuminant_data light3(fCalibrationIlluminant3, &fIlluminantData3);
        real64 w1 = 0.0;
        real64 w2 = 0.0;
        real64 w3 = 0.0;
        CalculateTripleIlluminantWeights(white, light1, light2, light3, w1, w2, w3);
        return std::unique_ptr<dng_hue_sat_map>(
            dng_hue_sat_map::Interpolate3(fHueSatDeltas1, fHueSatDeltas2, fHueSatDeltas3, w1, w2));
    }

    const real64 t1 = IlluminantToTemperature(fCalibrationIlluminant1, fIlluminantData1);
    const real64 t2 = IlluminantToTemperature(fCalibrationIlluminant2, fIlluminantData2);
    if (t1 <= 0.0 || t2 <= 0.0 || t1 == t2)
        return std::make_unique<dng_hue_sat_map>(fHueSatDeltas1);

    const bool reverse = t1 > t2;
    const real64 lo = reverse ? t2 : t1;
    const real64 hi = reverse ? t1 : t2;

    real64 temperature = 0.0;
    real64 tint = 0.0;
    XYtoTemperature(white, temperature, tint);

    real64 g;
    if (temperature <= lo)
        g = 1.0;
    else if (temperature >= hi)
        g = 0.0;
    else
        g = (1.0 / temperature - 1.0 / hi) / (1.0 / lo - 1.0 / hi);

    const real64 weight1 = reverse ? 1.0 - g : g;
    return std::unique_ptr<dng_hue_sat_map>(
        dng_hue_sat_map::Interpolate(fHueSatDeltas1, fHueSatDeltas2, weight1));
}

void dng_camera_profile::Stub()
{
    (void)Fingerprint();
    (void)RenderFingerprint();

    // Assigning an empty map empties the target; the fingerprints cached
    // above deliberately survive.
    const dng_hue_sat_map empty;
    fHueSatDeltas1 = empty;
    fHueSatDeltas2 = empty;
    fHueSatDeltas3 = empty;
    fLookTable = empty;
    fToneCurve.SetNull();
    fWasStubbed = true;
}

void dng_camera_profile::SetFourColorBayer()
{
    if (!IsValid(3))
        ThrowProgramError();

    auto widen = [](dng_matrix& m)
    {
        if (m.IsEmpty())
            return;
        dng_matrix four(4, 3);
        for (uint32 r = 0; r < 3; ++r)
            for (uint32 c = 0; c < 3; ++c)
                four[r][c] = m[r][c];
        for (uint32 c = 0; c < 3; ++c)
            four[3][c] = m[1][c];
        m = four;
    };
    widen(fColorMatrix1);
    widen(fColorMatrix2);
    widen(fColorMatrix3);

    fForwardMatrix1.Clear();
    fForwardMatrix2.Clear();
    fForwardMatrix3.Clear();
    fReductionMatrix1.Clear();
    fReductionMatrix2.Clear();
    fReductionMatrix3.Clear();

    // The matrices are identity data: a cached digest of the three-colour
    // form would no longer describe this profile.
    ClearFingerprints();
}

// ---- free functions ----------------------------------------------------------

void NormalizeColorMatrix(dng_matrix& m)
{
    if (m.Cols() == 3 && m.Rows() != 0)
    {
        const dng_vector coord = m * PCStoXYZ();
        const real64 maxCoord = coord.MaxEntry();
        if (maxCoord > 0.0 && (maxCoord < 0.99 || maxCoord > 1.01))
            m.Scale(1.0 / maxCoord);
    }
    m.Round(10000.0);
}

void NormalizeForwardMatrix(dng_matrix& m)
{
    if (m.IsEmpty())
        return;
    dng_vector ones;
    ones.SetIdentity(m.Cols());
    const dng_vector rowSums = m * ones;
    const dng_matrix pcs = PCStoXYZ().AsDiagonal();
    m = pcs * Invert(rowSums.AsDiagonal()) * m;
}

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool EndsWithNoCase(const std::string& s, size_t length, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (length < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char a = s[length - n + i];
        char b = suffix[i];
        if (a >= 'A' && a <= 'Z')
            a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (char)(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

void SplitCameraProfileName(const dng_string& name, dng_string& baseName, int32& version)
{
    const std::string text(name.Get(), name.Length());
    std::string base = text;
    version = 0;
    const size_t length = text.size();

    if (length == 7 && text.compare(0, 4, "VLN ") == 0)
    {
        if (IsDigit(text[4]) && text[5] == '.' && IsDigit(text[6]))
            base = "VLN";
        version = 10 * (int32)(text[4] - '0') + (int32)(text[6] - '0');
        baseName.Set(base.c_str());
        return;
    }

    if (length > 5)
    {
        if (EndsWithNoCase(text, length, " beta"))
        {
            base.resize(length - 5);
            version -= 10;
        }
        else if (length > 7 && IsDigit(text[length - 1]) &&
                 EndsWithNoCase(text, length - 1, " beta "))
        {
            base.resize(length - 7);
            version += (int32)(text[length - 1] - '0') - 10;
        }

        const size_t b = base.size();
        if (b >= 4 && IsDigit(text[b - 1]) && EndsWithNoCase(text, b - 1, " v"))
        {
            version += 100 * (int32)(text[b - 1] - '0');
            base.resize(b - 3);
        }
    }

    baseName.Set(base.c_str());
}

void BuildHueSatMapEncodingTables(dng_memory_allocator& allocator, uint32 encoding,
                                  std::unique_ptr<dng_1d_table>& encodeTable,
                                  std::unique_ptr<dng_1d_table>& decodeTable, bool subSample)
{
    encodeTable.reset();
    decodeTable.reset();
    if (encoding != 1)
        return;

    const dng_1d_function& gamma = dng_function_GammaEncode_sRGB::Get();
    const dng_1d_inverse inverse(gamma);

    auto encode = std::make_unique<dng_1d_table>(4096);
    encode->Initialize(allocator, gamma, subSample);
    auto decode = std::make_unique<dng_1d_table>(4096);
    decode->Initialize(allocator, inverse, subSample);

    encodeTable = std::move(encode);
    decodeTable = std::move(decode);
}

real64 IlluminantToTemperature(uint32 light, const dng_illuminant_data& data)
{
    switch (light)
    {
    case 1:
    case 4:
    case 9:
    case 18:
    case 20:
        return 5500.0;
    case 2:
    case 14:
        return 4150.0;
    case 3:
    case 17:
        return 2850.0;
    case 10:
    case 19:
    case 21:
        return 6500.0;
    case 11:
    case 22:
        return 7500.0;
    case 12:
        return 6400.0;
    case 13:
        return 5050.0;
    case 15:
        return 3525.0;
    case 16:
        return 2925.0;
    case 23:
        return 5000.0;
    case 24:
        return 3200.0;
    case 255:
    {
        if (!data.WhiteXY().IsValid())
            return 0.0;
        real64 temperature = 0.0;
        real64 tint = 0.0;
        XYtoTemperature(data.WhiteXY(), temperature, tint);
        return temperature;
    }
    default:
        return 0.0;
    }
}

dng_profile_info_record MakeProfileInfoRecord(const dng_camera_profile& profile, int32 index)
{
    dng_profile_info_record record;
    record.fName = profile.Name();
    record.fFingerprint = profile.Fingerprint();
    record.fGroupName = profile.ProfileGroupName();
    record.fHighDynamicRange = profile.IsHighDynamicRange();
    record.fRenderFingerprint = profile.RenderFingerprint();
    const uint32 policy = profile.EmbedPolicy();
    record.fEmbeddable = profile.WasReadFromDNG() || policy == 0 || policy == 1 || policy == 3;
    record.fWasReadFromDNG = profile.WasReadFromDNG();
    record.fWasReadFromDisk = profile.WasReadFromDisk();
    if (profile.WasReadFromDisk())
        record.fFileIdentity = profile.UniqueID();
    record.fSource = 1;
    record.fIndex = index;
    return record;
}
