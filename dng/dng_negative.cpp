#include "dng/dng_negative.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dng/dng_color_spec.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tone_curve.h"
#include "dng/dng_utils.h"

namespace
{

// Stored balances, neutrals and whites are multiples of this step.
constexpr real64 kBalanceScale = 1000000.0;

// Plane index of the linearization setters: all four for a negative plane.
void PlaneRange(int32 plane, uint32& first, uint32& last)
{
    if (plane < 0)
    {
        first = 0;
        last = dng_linearization_info::kMaxPlanes - 1;
        return;
    }
    if ((uint32)plane >= dng_linearization_info::kMaxPlanes)
        ThrowProgramError("Bad plane");
    first = last = (uint32)plane;
}

dng_urational AsMillionths(real64 value)
{
    return dng_urational((uint32)Round_int32(value * kBalanceScale), (uint32)kBalanceScale);
}

// Carries the marks of a replaced profile over to the one replacing it.
void MergeProfileFlags(const dng_camera_profile& old, dng_camera_profile& replacement)
{
    if (old.WasReadFromDNG())
        replacement.SetWasReadFromDNG(true);
    if (!old.WasReadFromDisk())
        replacement.SetWasReadFromDisk(false);
}

} // namespace

dng_negative* dng_negative::Make(dng_host& host)
{
    std::unique_ptr<dng_negative> negative(new dng_negative(host));
    negative->Initialize();
    return negative.release();
}

dng_negative::dng_negative(dng_host& host) : fAllocator(host.Allocator()), fMetadata(host) {}

dng_negative::~dng_negative()
{
    // Profiles first; the members then go in reverse declaration order.
    fCameraProfile.clear();
}

void dng_negative::Initialize() {}

// ---- Characteristics -----------------------------------------------------

void dng_negative::SetShadowScale(const dng_urational& scale)
{
    if (scale.d == 0)
        return;
    const real64 value = scale.As_real64();
    if (value > 0.0 && value <= 1.0)
        fShadowScale = scale;
}

// ---- Colour balance ------------------------------------------------------

void dng_negative::SetAnalogBalance(const dng_vector& balance)
{
    const real64 smallest = balance.MinEntry();
    if (balance.NotEmpty() && smallest > 0.0)
    {
        dng_vector scaled(balance);
        scaled.Scale(1.0 / smallest);
        scaled.Round(kBalanceScale);
        fAnalogBalance = scaled;
    }
    else
        fAnalogBalance.Clear();
}

real64 dng_negative::AnalogBalance(uint32 channel) const
{
    return channel < fAnalogBalance.Count() ? fAnalogBalance[channel] : 1.0;
}

dng_urational dng_negative::AnalogBalanceRational(uint32 channel) const
{
    return AsMillionths(AnalogBalance(channel));
}

void dng_negative::SetCameraNeutral(const dng_vector& neutral)
{
    const real64 largest = neutral.MaxEntry();
    if (neutral.NotEmpty() && largest > 0.0)
    {
        dng_vector scaled(neutral);
        scaled.Scale(1.0 / largest);
        scaled.Round(kBalanceScale);
        fCameraNeutral = scaled;
    }
    else
        fCameraNeutral.Clear();
}

dng_urational dng_negative::CameraNeutralRational(uint32 channel) const
{
    if (channel >= fCameraNeutral.Count())
        ThrowProgramError("Bad camera neutral channel");
    return AsMillionths(fCameraNeutral[channel]);
}

void dng_negative::SetCameraWhiteXY(const dng_xy_point& white)
{
    if (white.x > 0.0 && white.y > 0.0)
    {
        const int32 x = Round_int32(white.x * kBalanceScale);
        const int32 y = Round_int32(white.y * kBalanceScale);
        fCameraWhiteXY = dng_xy_point(x / kBalanceScale, y / kBalanceScale);
    }
    else
        fCameraWhiteXY = dng_xy_point();
}

void dng_negative::CameraWhiteXYRational(dng_urational& x, dng_urational& y) const
{
    x = AsMillionths(fCameraWhiteXY.x);
    y = AsMillionths(fCameraWhiteXY.y);
}

void dng_negative::SetCameraCalibration1(const dng_matrix& m)
{
    dng_matrix rounded(m);
    rounded.Round(10000.0);
    fCameraCalibration1 = rounded;
}

void dng_negative::SetCameraCalibration2(const dng_matrix& m)
{
    dng_matrix rounded(m);
    rounded.Round(10000.0);
    fCameraCalibration2 = rounded;
}

// ---- Metadata ------------------------------------------------------------

std::unique_ptr<dng_metadata> dng_negative::CloneMetadata() const
{
    return std::unique_ptr<dng_metadata>(fMetadata.Clone(fAllocator));
}

dng_orientation dng_negative::ComputeOrientation(const dng_metadata& metadata) const
{
    return metadata.BaseOrientation();
}

// ---- Profiles ------------------------------------------------------------

void dng_negative::AddProfile(std::unique_ptr<dng_camera_profile>& profile)
{
    if (!profile)
        return;

    // Reserve first so that the append below cannot fail after older
    // profiles have been removed.
    try
    {
        fCameraProfile.reserve(fCameraProfile.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        ThrowMemoryFull();
    }
    catch (const std::length_error&)
    {
        ThrowMemoryFull();
    }

    if (profile->Name().IsEmpty())
        profile->SetName("Embedded");

    const dng_fingerprint& render = profile->RenderFingerprint();

    if (!fCameraProfile.empty())
    {
        dng_camera_profile& first = *fCameraProfile.front();
        if (first.Name().Matches("Embedded", true) && first.RenderFingerprint() == render)
        {
            MergeProfileFlags(first, *profile);
            fCameraProfile.erase(fCameraProfile.begin());
        }
    }

    for (auto it = fCameraProfile.begin(); it != fCameraProfile.end(); ++it)
    {
        dng_camera_profile& listed = **it;
        if (listed.RenderFingerprint() == render && listed.Name() == profile->Name())
        {
            MergeProfileFlags(listed, *profile);
            fCameraProfile.erase(it);
            break;
        }
    }

    fCameraProfile.push_back(std::move(profile));
}

void dng_negative::ClearProfiles()
{
    fCameraProfile.clear();
}

const dng_camera_profile& dng_negative::ProfileByIndex(uint32 index) const
{
    if (index >= fCameraProfile.size())
        ThrowProgramError("Bad profile index");
    return *fCameraProfile[index];
}

void dng_negative::GetProfileInfoList(std::vector<dng_profile_info_record>& list) const
{
    list.clear();
    list.reserve(fCameraProfile.size());
    for (size_t i = 0; i < fCameraProfile.size(); ++i)
        list.push_back(MakeProfileInfoRecord(*fCameraProfile[i], (int32)i));
}

bool dng_negative::GetProfileByInfo(const dng_profile_info_record& record,
                                    dng_camera_profile& profile) const
{
    // A record from elsewhere may carry an index this list does not have.
    if (record.fIndex < 0 || (size_t)record.fIndex >= fCameraProfile.size())
        return false;
    profile = *fCameraProfile[(size_t)record.fIndex];
    return true;
}

bool dng_negative::FindProfileInInfoList(const std::vector<dng_profile_info_record>& list,
                                         const dng_profile_id& id, dng_camera_profile& profile,
                                         bool useDefault, const bool* dynamicRange) const
{
    if (list.empty())
        return false;

    const auto tryEach = [&](auto&& matches) {
        for (const dng_profile_info_record& record : list)
            if (matches(record) && GetProfileByInfo(record, profile))
                return true;
        return false;
    };

    const dng_string& name = id.Name();
    const dng_fingerprint& fingerprint = id.Fingerprint();

    if (HasProfileGroupPrefix(name))
    {
        const dng_string group = StripProfileGroupPrefix(name);
        const bool wantHDR = dynamicRange ? *dynamicRange : false;
        if (tryEach([&](const dng_profile_info_record& r) {
                return r.fGroupName == group && r.fHighDynamicRange == wantHDR;
            }))
            return true;
        if (tryEach([&](const dng_profile_info_record& r) { return r.fGroupName == group; }))
            return true;
    }

    if (!name.IsEmpty() && fingerprint.IsValid())
    {
        if (tryEach([&](const dng_profile_info_record& r) {
                return r.fName == name && r.fFingerprint == fingerprint;
            }))
            return true;
    }

    if (!name.IsEmpty())
    {
        if (tryEach([&](const dng_profile_info_record& r) { return r.fName == name; }))
            return true;
        if (tryEach([&](const dng_profile_info_record& r) {
                return r.fName.Matches(name.Get(), false);
            }))
            return true;
    }
    else if (fingerprint.IsValid())
    {
        if (tryEach([&](const dng_profile_info_record& r) { return r.fFingerprint == fingerprint; }))
            return true;
    }

    if (!name.IsEmpty())
    {
        dng_string baseName;
        int32 version = 0;
        SplitCameraProfileName(name, baseName, version);

        const dng_profile_info_record* best = nullptr;
        int32 bestVersion = 0;
        for (const dng_profile_info_record& record : list)
        {
            if (!record.fName.StartsWith(baseName.Get(), false))
                continue;
            dng_string recordBase;
            int32 recordVersion = 0;
            SplitCameraProfileName(record.fName, recordBase, recordVersion);
            if (!recordBase.Matches(baseName.Get(), false))
                continue;
            if (!best || recordVersion > bestVersion)
            {
                best = &record;
                bestVersion = recordVersion;
            }
        }
        if (best && GetProfileByInfo(*best, profile))
            return true;
    }

    if (useDefault)
        return GetProfileByInfo(list.front(), profile);

    return false;
}

bool dng_negative::FindDefaultProfileInInfoList(const std::vector<dng_profile_info_record>& list,
                                                const dng_metadata&, dng_camera_profile& profile,
                                                bool) const
{
    if (list.empty())
        return false;
    for (const dng_profile_info_record& record : list)
        if (record.fWasReadFromDNG && GetProfileByInfo(record, profile))
            return true;
    for (const dng_profile_info_record& record : list)
        if (record.fEmbeddable && GetProfileByInfo(record, profile))
            return true;
    return GetProfileByInfo(list.front(), profile);
}

bool dng_negative::GetProfileByID(const dng_profile_id& id, dng_camera_profile& profile,
                                  bool useDefault, const bool* dynamicRange) const
{
    if (fColorChannels == 1)
        return false;
    std::vector<dng_profile_info_record> list;
    GetProfileInfoList(list);
    return FindProfileInInfoList(list, id, profile, useDefault, dynamicRange);
}

bool dng_negative::GetProfileToEmbed(const dng_metadata& metadata, dng_camera_profile& profile,
                                     bool flag) const
{
    if (fColorChannels == 1)
        return false;
    std::vector<dng_profile_info_record> list;
    GetProfileInfoList(list);
    return FindDefaultProfileInInfoList(list, metadata, profile, flag);
}

std::unique_ptr<dng_color_spec> dng_negative::MakeColorSpec(const dng_profile_id& id,
                                                            bool allowStubbed) const
{
    dng_camera_profile profile;
    const bool found = GetProfileByID(id, profile, true, nullptr);
    return std::make_unique<dng_color_spec>(*this, found ? &profile : nullptr, allowStubbed);
}

real64 dng_negative::TotalBaselineExposure(const dng_profile_id& id) const
{
    real64 total = fBaselineExposure.As_real64();
    dng_camera_profile profile;
    if (GetProfileByID(id, profile, true, nullptr))
        total += profile.BaselineExposureOffset().As_real64();
    return total;
}

// ---- Raw layout records --------------------------------------------------

void dng_negative::NeedLinearizationInfo()
{
    if (!fLinearizationInfo)
        fLinearizationInfo = MakeLinearizationInfo();
}

void dng_negative::NeedMosaicInfo()
{
    if (!fMosaicInfo)
        fMosaicInfo = MakeMosaicInfo();
}

std::unique_ptr<dng_linearization_info> dng_negative::MakeLinearizationInfo()
{
    return std::make_unique<dng_linearization_info>();
}

std::unique_ptr<dng_mosaic_info> dng_negative::MakeMosaicInfo()
{
    return std::make_unique<dng_mosaic_info>();
}

void dng_negative::SetActiveArea(const dng_rect& area)
{
    NeedLinearizationInfo();
    fLinearizationInfo->fActiveArea = area;
}

void dng_negative::SetMaskedAreas(uint32 count, const dng_rect* areas)
{
    NeedLinearizationInfo();
    const uint32 stored = std::min(count, dng_linearization_info::kMaxMaskedAreas);
    fLinearizationInfo->fMaskedAreaCount = stored;
    for (uint32 i = 0; i < stored; ++i)
        fLinearizationInfo->fMaskedArea[i] = areas[i];
}

void dng_negative::SetLinearization(std::unique_ptr<dng_memory_block>& table)
{
    NeedLinearizationInfo();
    if (table.get() == fLinearizationInfo->fLinearizationTable.get())
    {
        (void)table.release();
        return;
    }
    fLinearizationInfo->fLinearizationTable = std::move(table);
}

void dng_negative::SetBlackLevel(real64 black, int32 plane)
{
    uint32 first, last;
    PlaneRange(plane, first, last);
    NeedLinearizationInfo();
    dng_linearization_info& info = *fLinearizationInfo;
    info.fBlackLevelRepeatRows = 1;
    info.fBlackLevelRepeatCols = 1;
    for (uint32 p = first; p <= last; ++p)
        info.fBlackLevel[0][0][p] = black;
    info.RoundBlackLevels();
}

void dng_negative::SetQuadBlacks(real64 black0, real64 black1, real64 black2, real64 black3,
                                 int32 plane)
{
    uint32 first, last;
    PlaneRange(plane, first, last);
    NeedLinearizationInfo();
    dng_linearization_info& info = *fLinearizationInfo;
    info.fBlackLevelRepeatRows = 2;
    info.fBlackLevelRepeatCols = 2;
    for (uint32 p = first; p <= last; ++p)
    {
        info.fBlackLevel[0][0][p] = black0;
        info.fBlackLevel[0][1][p] = black1;
        info.fBlackLevel[1][0][p] = black2;
        info.fBlackLevel[1][1][p] = black3;
    }
    info.RoundBlackLevels();
}

void dng_negative::SetBlackPattern6x6(const real64* values, int32 plane)
{
    uint32 first, last;
    PlaneRange(plane, first, last);
    NeedLinearizationInfo();
    dng_linearization_info& info = *fLinearizationInfo;
    info.fBlackLevelRepeatRows = 6;
    info.fBlackLevelRepeatCols = 6;
    for (uint32 p = first; p <= last; ++p)
        for (uint32 r = 0; r < 6; ++r)
            for (uint32 c = 0; c < 6; ++c)
                info.fBlackLevel[r][c][p] = values[r * 6 + c];
    info.RoundBlackLevels();
}

void dng_negative::SetBlackLevelDelta(bool horizontal, const real64* deltas, uint32 count)
{
    if (count == 0)
    {
        if (fLinearizationInfo)
        {
            if (horizontal)
                fLinearizationInfo->fBlackLevelDeltaH.reset();
            else
                fLinearizationInfo->fBlackLevelDeltaV.reset();
        }
        return;
    }

    const uint32 bytes = SafeUnsignedMult(count, (uint32)sizeof(real64));
    NeedLinearizationInfo();
    std::unique_ptr<dng_memory_block> block(fAllocator.Allocate(bytes));
    std::memcpy(block->Buffer(), deltas, bytes);
    if (horizontal)
        fLinearizationInfo->fBlackLevelDeltaH = std::move(block);
    else
        fLinearizationInfo->fBlackLevelDeltaV = std::move(block);
    fLinearizationInfo->RoundBlackLevels();
}

void dng_negative::SetBlackLevelDeltaH(const real64* deltas, uint32 count)
{
    SetBlackLevelDelta(true, deltas, count);
}

void dng_negative::SetBlackLevelDeltaV(const real64* deltas, uint32 count)
{
    SetBlackLevelDelta(false, deltas, count);
}

void dng_negative::SetWhiteLevel(uint32 white, int32 plane)
{
    uint32 first, last;
    PlaneRange(plane, first, last);
    NeedLinearizationInfo();
    for (uint32 p = first; p <= last; ++p)
        fLinearizationInfo->fWhiteLevel[p] = (real64)white;
}

uint32 dng_negative::WhiteLevel(uint32 plane) const
{
    if (fLinearizationInfo)
    {
        if (plane >= dng_linearization_info::kMaxPlanes)
            ThrowProgramError("Bad plane");
        return Floor_uint32(std::max(0.0, fLinearizationInfo->fWhiteLevel[plane] + 0.5));
    }
    return RawImage().PixelType() == ttFloat ? 1 : 65535;
}

void dng_negative::SetColorKeys(uint8 color0, uint8 color1, uint8 color2, uint8 color3)
{
    NeedMosaicInfo();
    fMosaicInfo->fCFAPlaneColor[0] = color0;
    fMosaicInfo->fCFAPlaneColor[1] = color1;
    fMosaicInfo->fCFAPlaneColor[2] = color2;
    fMosaicInfo->fCFAPlaneColor[3] = color3;
}

void dng_negative::SetBayerMosaic(uint32 phase)
{
    NeedMosaicInfo();
    dng_mosaic_info& info = *fMosaicInfo;
    const uint8 k0 = info.fCFAPlaneColor[0];
    const uint8 k1 = info.fCFAPlaneColor[1];
    const uint8 k2 = info.fCFAPlaneColor[2];

    info.fCFAPatternSize = dng_point(2, 2);
    const uint8 patterns[4][2][2] = {
        {{k1, k0}, {k2, k1}},
        {{k0, k1}, {k1, k2}},
        {{k2, k1}, {k1, k0}},
        {{k1, k2}, {k0, k1}},
    };
    if (phase < 4)
        for (uint32 r = 0; r < 2; ++r)
            for (uint32 c = 0; c < 2; ++c)
                info.fCFAPattern[r][c] = patterns[phase][r][c];
    info.fColorPlanes = 3;
    info.fCFALayout = 1;
}

void dng_negative::SetStaggeredMosaic(uint32 phase)
{
    NeedMosaicInfo();
    dng_mosaic_info& info = *fMosaicInfo;
    const uint8 k0 = info.fCFAPlaneColor[0];
    const uint8 k1 = info.fCFAPlaneColor[1];
    const uint8 k2 = info.fCFAPlaneColor[2];

    info.fCFAPatternSize = dng_point(2, 4);
    const uint8 patterns[2][2][4] = {
        {{k0, k1, k2, k1}, {k2, k1, k0, k1}},
        {{k2, k1, k0, k1}, {k0, k1, k2, k1}},
    };
    if (phase < 2)
        for (uint32 r = 0; r < 2; ++r)
            for (uint32 c = 0; c < 4; ++c)
                info.fCFAPattern[r][c] = patterns[phase][r][c];
    info.fColorPlanes = 3;
    info.fCFALayout = 2;
}

dng_rect dng_negative::DefaultCropArea() const
{
    const int32 left = Round_int32(fDefaultCropOriginH.As_real64() * fRawToFullScaleH);
    const int32 top = Round_int32(fDefaultCropOriginV.As_real64() * fRawToFullScaleV);
    const int32 width = Round_int32(fDefaultCropSizeH.As_real64() * fRawToFullScaleH);
    const int32 height = Round_int32(fDefaultCropSizeV.As_real64() * fRawToFullScaleV);

    dng_rect area(top, left, SafeAdd(top, height), SafeAdd(left, width));

    if (fStage3Image)
    {
        const dng_rect& bounds = fStage3Image->Bounds();
        const int32 imageHeight = (int32)bounds.H();
        const int32 imageWidth = (int32)bounds.W();
        if (area.r > imageWidth)
        {
            const int32 shift = SafeInt32Sub(area.r, imageWidth);
            area.l = SafeInt32Sub(area.l, shift);
            area.r = imageWidth;
        }
        if (area.b > imageHeight)
        {
            const int32 shift = SafeInt32Sub(area.b, imageHeight);
            area.t = SafeInt32Sub(area.t, shift);
            area.b = imageHeight;
        }
    }
    return area;
}

// ---- Images --------------------------------------------------------------

const dng_image& dng_negative::RawImage() const
{
    if (fRawImage)
        return *fRawImage;
    if (fStage1Image)
        return *fStage1Image;
    if (fUnflattenedStage3Image)
        return *fUnflattenedStage3Image;
    if (fStage3Image)
        return *fStage3Image;
    ThrowProgramError("dng_negative::RawImage with no raw image");
}

// ---- Embedded raw file ---------------------------------------------------

void dng_negative::SetOriginalRawFileData(std::unique_ptr<dng_memory_block>& data)
{
    fOriginalRawFileData = std::move(data);
    fHasOriginalRawFileData = fOriginalRawFileData != nullptr;
}

namespace
{
dng_fingerprint DigestOf(const dng_memory_block& block)
{
    dng_md5_printer printer;
    printer.Process(block.Buffer(), block.LogicalSize());
    return printer.Result();
}
} // namespace

void dng_negative::ComputeEmbeddedRawFileDigest()
{
    if (fOriginalRawFileDigest.IsNull() && fOriginalRawFileData)
        fOriginalRawFileDigest = DigestOf(*fOriginalRawFileData);
}

void dng_negative::CheckEmbeddedRawFileDigest()
{
    if (fOriginalRawFileDigest.IsValid() && fOriginalRawFileData)
        if (DigestOf(*fOriginalRawFileData) != fOriginalRawFileDigest)
            fIsDamaged = true;
}

// ---- Operations of the parsing and stage-building code -------------------

bool dng_negative::CanApplyBlackLevelsDuringRead(dng_host&) const
{
    return false;
}
