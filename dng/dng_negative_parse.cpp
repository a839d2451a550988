// Filling a negative from a parsed DNG file, reading its images, and
// building stage 2 (linear) and stage 3 (demosaiced) from the raw samples.

#include <cmath>
#include <new>

#include "dng/dng_camera_profile.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_illuminant.h"
#include "dng/dng_image.h"
#include "dng/dng_info.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_memory.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_utils.h"

namespace
{

constexpr uint32 kPhotometricCFA = 32803;
constexpr uint32 kSampleFormatFloat = 3;
constexpr uint32 kCompressionJXL = 52546;
constexpr uint32 kCompressionLossyJPEG = 34892;
constexpr uint32 kDNGVersion_1_4 = 0x01040000;
constexpr uint32 kDNGVersion_1_7 = 0x01070000;

dng_shared& SharedOf(dng_info& info)
{
    if (!info.fShared)
        ThrowBadFormat();
    return *info.fShared;
}

dng_ifd& IFDAt(dng_info& info, int32 index)
{
    if (index < 0 || (uint32)index >= info.fIFD.size() || !info.fIFD[(size_t)index])
        ThrowBadFormat();
    return *info.fIFD[(size_t)index];
}

dng_ifd& MainIFD(dng_info& info)
{
    return IFDAt(info, info.fMainIndex);
}

dng_urational Hundredths(real64 value)
{
    dng_urational r;
    r.Set_real64(value, 100);
    return r;
}

// 1 to 4 usable functions, one for every plane or one per colour channel.
bool NoiseProfileFits(const dng_noise_profile& profile, uint32 channels)
{
    return profile.IsValid() &&
           (profile.NumFunctions() == 1 || profile.NumFunctions() == channels);
}

// A host block of `count` bytes read from `offset`. Both numbers come from
// the file, so the stream must hold the bytes before any memory is asked for:
// one tag claiming 4 GB must not reach the allocator.
std::unique_ptr<dng_memory_block> ReadHostBlock(dng_host& host, dng_stream& stream,
                                                uint64 offset, uint32 count)
{
    const uint64 length = stream.Length();
    if (offset > length || count > length - offset)
        ThrowEndOfFile("Metadata block runs past the end of the stream");
    std::unique_ptr<dng_memory_block> block(host.Allocate(count));
    stream.SetReadPosition(offset);
    stream.Get(block->Buffer(), count);
    return block;
}

// Floor(x + 0.5) as a size component; components are signed 32-bit.
int32 FinalSizeComponent(real64 x)
{
    const uint32 value = Floor_uint32(x + 0.5);
    if (value > 0x7FFFFFFFu)
        ThrowProgramError("Overflow in Floor_uint32");
    return (int32)value;
}

std::unique_ptr<dng_image> CloneImage(const dng_image& image)
{
    return std::unique_ptr<dng_image>(image.Clone());
}

} // namespace

// ---- Parsing ----------------------------------------------------------------

void dng_negative::Parse(dng_host& host, dng_stream& stream, dng_info& info)
{
    dng_shared& shared = SharedOf(info);
    dng_ifd& ifd0 = IFDAt(info, 0);
    dng_ifd& main = MainIFD(info);

    // The tag parser has already decoded the text; decoding it again as the
    // system encoding would turn every non-ASCII letter into two.
    fModelName.Set_UTF8_or_System(shared.fUniqueCameraModel.Get());
    fLocalName = shared.fLocalizedCameraModel;

    if (ifd0.fOrientation >= 1 && ifd0.fOrientation <= 8)
        fMetadata.SetBaseOrientation(dng_orientation::FromTIFF(ifd0.fOrientation));

    fDefaultCropSizeH = main.fDefaultCropSizeH;
    fDefaultCropSizeV = main.fDefaultCropSizeV;
    fDefaultCropOriginH = main.fDefaultCropOriginH;
    fDefaultCropOriginV = main.fDefaultCropOriginV;
    fDefaultUserCropT = main.fDefaultUserCropT;
    fDefaultUserCropL = main.fDefaultUserCropL;
    fDefaultUserCropB = main.fDefaultUserCropB;
    fDefaultUserCropR = main.fDefaultUserCropR;
    fDefaultScaleH = main.fDefaultScaleH;
    fDefaultScaleV = main.fDefaultScaleV;
    fBestQualityScale = main.fBestQualityScale;

    fBaselineNoise = Hundredths(shared.fBaselineNoise.As_real64());

    fNoiseReductionApplied =
        main.fNoiseReductionApplied.d != 0 ? main.fNoiseReductionApplied : ifd0.fNoiseReductionApplied;

    fNoiseProfile = main.fNoiseProfile.IsValid() ? main.fNoiseProfile : ifd0.fNoiseProfile;

    fBaselineExposure.Set_real64(shared.fBaselineExposure.As_real64(), 100);
    fBaselineSharpness = Hundredths(shared.fBaselineSharpness.As_real64());

    fChromaBlurRadius = main.fChromaBlurRadius;
    fAntiAliasStrength = main.fAntiAliasStrength;

    fLinearResponseLimit = Hundredths(shared.fLinearResponseLimit.As_real64());

    SetShadowScale(shared.fShadowScale);

    fColorimetricReference = shared.fColorimetricReference;
    fFloatingPoint = main.fSampleFormat[0] == kSampleFormatFloat;
    fColorChannels = shared.fCameraProfile.fColorPlanes;

    if (shared.fAnalogBalance.NotEmpty())
    {
        if (shared.fAnalogBalance.MinEntry() > 0.0)
            SetAnalogBalance(shared.fAnalogBalance);
        else
            fAnalogBalance.Clear();
    }

    bool anyCalibration = false;
    const dng_matrix* calibration[3] = {&shared.fCameraCalibration1, &shared.fCameraCalibration2,
                                        &shared.fCameraCalibration3};
    dng_matrix* target[3] = {&fCameraCalibration1, &fCameraCalibration2, &fCameraCalibration3};
    for (uint32 j = 0; j < 3; j++)
    {
        if (calibration[j]->IsEmpty())
            continue;
        dng_matrix m(*calibration[j]);
        m.Round(10000.0);
        *target[j] = m;
        anyCalibration = true;
    }
    if (anyCalibration)
        fCameraCalibrationSignature = shared.fCameraCalibrationSignature;

    if (ifd0.fProfileGainTableMap)
    {
        fProfileGainTableMap = ifd0.fProfileGainTableMap;
        shared.fCameraProfile.fProfileGainTableMap = ifd0.fProfileGainTableMap;
    }
    else
        fProfileGainTableMap = main.fProfileGainTableMap;

    const uint32 colorPlanes = shared.fCameraProfile.fColorPlanes;
    if (colorPlanes > 1 && (host.NeedsMeta() || host.NeedsImage()))
    {
        auto profile = std::make_unique<dng_camera_profile>();
        profile->Parse(stream, shared.fCameraProfile);
        if (!profile->IsValid(colorPlanes))
            ThrowBadFormat();
        profile->SetWasReadFromDNG();
        AddProfile(profile);

        for (const dng_camera_profile_info& extra : shared.fExtraCameraProfiles)
        {
            try
            {
                auto extraProfile = std::make_unique<dng_camera_profile>();
                extraProfile->Parse(stream, extra);
                if (extraProfile->IsValid(colorPlanes))
                {
                    extraProfile->SetWasReadFromDNG();
                    AddProfile(extraProfile);
                }
            }
            catch (const dng_exception& e)
            {
                if (host.IsTransientError(e.ErrorCode()))
                    throw;
            }
            catch (const std::bad_alloc&)
            {
                // Running out of memory is transient too.
                throw;
            }
            catch (...)
            {
                // A broken extra profile only loses that profile.
            }
        }

        if (!shared.fAsShotProfileName.IsEmpty())
            fAsShotProfileName = shared.fAsShotProfileName;
    }

    if (shared.fRawImageDigest.IsValid())
        fRawImageDigest = shared.fRawImageDigest;
    if (shared.fNewRawImageDigest.IsValid())
        fNewRawImageDigest = shared.fNewRawImageDigest;
    if (shared.fRawDataUniqueID.IsValid())
        SetRawDataUniqueID(shared.fRawDataUniqueID);
    if (!shared.fOriginalRawFileName.IsEmpty())
        fOriginalRawFileName = shared.fOriginalRawFileName;

    if (shared.fOriginalRawFileData.fCount != 0)
    {
        fHasOriginalRawFileData = true;
        if (host.KeepOriginalFile())
        {
            fOriginalRawFileData = ReadHostBlock(host, stream, shared.fOriginalRawFileData.fOffset,
                                                 shared.fOriginalRawFileData.fCount);
            fOriginalRawFileDigest = shared.fOriginalRawFileDigest;
            CheckEmbeddedRawFileDigest();
        }
    }

    if (shared.fDNGPrivateData.fCount != 0 && host.DNGVersionToSave() != 0)
        fDNGPrivateData = ReadHostBlock(host, stream, shared.fDNGPrivateData.fOffset,
                                        shared.fDNGPrivateData.fCount);

    fMetadata.ResetExif(info.fExif.release());

    NeedLinearizationInfo();
    fLinearizationInfo->Parse(host, stream, info);

    if (main.fPhotometricInterpretation == kPhotometricCFA)
    {
        NeedMosaicInfo();
        fMosaicInfo->Parse(host, stream, info);
    }

    if (shared.fOriginalDefaultFinalSize.h > 0 && shared.fOriginalDefaultFinalSize.v > 0)
    {
        fOriginalDefaultFinalSize = shared.fOriginalDefaultFinalSize;
        fOriginalBestQualityFinalSize = shared.fOriginalDefaultFinalSize;
        fOriginalDefaultCropSizeH = dng_urational((uint32)shared.fOriginalDefaultFinalSize.h, 1);
        fOriginalDefaultCropSizeV = dng_urational((uint32)shared.fOriginalDefaultFinalSize.v, 1);
    }
    if (shared.fOriginalBestQualityFinalSize.h > 0 && shared.fOriginalBestQualityFinalSize.v > 0)
        fOriginalBestQualityFinalSize = shared.fOriginalBestQualityFinalSize;
    if (shared.fOriginalDefaultCropSizeH.As_real64() >= 1.0 &&
        shared.fOriginalDefaultCropSizeV.As_real64() >= 1.0)
    {
        fOriginalDefaultCropSizeH = shared.fOriginalDefaultCropSizeH;
        fOriginalDefaultCropSizeV = shared.fOriginalDefaultCropSizeV;
    }

    if (shared.fDepthFormat != 0)
        fDepthFormat = shared.fDepthFormat;
    if (shared.fDepthUnits != 0)
        fDepthUnits = shared.fDepthUnits;
    if (shared.fDepthMeasureType != 0)
        fDepthMeasureType = shared.fDepthMeasureType;
    if (shared.fDepthNear.n != 0 || shared.fDepthNear.d != 0)
        fDepthNear = shared.fDepthNear;
    if (shared.fDepthFar.n != 0 || shared.fDepthFar.d != 0)
        fDepthFar = shared.fDepthFar;

    if (info.fEnhancedIndex >= 0 && !host.IgnoreEnhanced())
    {
        const dng_ifd& enhanced = IFDAt(info, info.fEnhancedIndex);

        fEnhanceParams = enhanced.fEnhanceParams;

        if (fRawBaselineSharpness.d == 0)
            fRawBaselineSharpness = fBaselineSharpness;
        if (enhanced.fBaselineSharpness.d != 0)
            fBaselineSharpness = Hundredths(enhanced.fBaselineSharpness.As_real64());

        if (fRawNoiseReductionApplied.d == 0)
            fRawNoiseReductionApplied = fNoiseReductionApplied;
        if (enhanced.fNoiseReductionApplied.d != 0)
            fNoiseReductionApplied = enhanced.fNoiseReductionApplied;

        if (!NoiseProfileFits(fRawNoiseProfile, fColorChannels))
            fRawNoiseProfile = fNoiseProfile;
        if (NoiseProfileFits(enhanced.fNoiseProfile, fColorChannels))
            fNoiseProfile = enhanced.fNoiseProfile;

        if (fRawDefaultScaleH.d == 0)
        {
            fRawDefaultScaleH = fDefaultScaleH;
            fRawDefaultScaleV = fDefaultScaleV;
        }
        if (enhanced.fDefaultScaleH.d != 0 && enhanced.fDefaultScaleV.d != 0)
        {
            fDefaultScaleH = enhanced.fDefaultScaleH;
            fDefaultScaleV = enhanced.fDefaultScaleV;
        }

        if (fRawBestQualityScale.d == 0)
            fRawBestQualityScale = fBestQualityScale;
        if (enhanced.fBestQualityScale.d != 0)
            fBestQualityScale = enhanced.fBestQualityScale;

        if (fRawDefaultCropSizeH.d == 0)
        {
            fRawDefaultCropSizeH = fDefaultCropSizeH;
            fRawDefaultCropSizeV = fDefaultCropSizeV;
            fRawDefaultCropOriginH = fDefaultCropOriginH;
            fRawDefaultCropOriginV = fDefaultCropOriginV;
        }
        if (enhanced.fDefaultCropSizeH.d != 0 && enhanced.fDefaultCropSizeV.d != 0)
        {
            fDefaultCropSizeH = enhanced.fDefaultCropSizeH;
            fDefaultCropSizeV = enhanced.fDefaultCropSizeV;
            fDefaultCropOriginH = enhanced.fDefaultCropOriginH.d != 0 ? enhanced.fDefaultCropOriginH
                                                                      : dng_urational(0, 1);
            fDefaultCropOriginV = enhanced.fDefaultCropOriginV.d != 0 ? enhanced.fDefaultCropOriginV
                                                                      : dng_urational(0, 1);
        }
    }

    if (fColorChannels != 0 && main.fImageStats.ChildCount() != 0 &&
        main.fImageStats.IsValid(fColorChannels))
        SetImageStats(main.fImageStats);
}

void dng_negative::PostParse(dng_host& host, dng_stream& stream, dng_info& info)
{
    if (!host.NeedsMeta())
        return;

    dng_shared& shared = SharedOf(info);

    SetDefaultOriginalSizes();

    if (shared.fMakerNote.fCount != 0)
    {
        fMetadata.SetMakerNoteSafety(shared.fMakerNoteSafety == 1);
        if (fMetadata.IsMakerNoteSafe() && info.fTIFFBlockOriginalOffset != ~uint64(0))
        {
            // The note's offset is relative to the original file's TIFF
            // block; a position that leaves 64 bits is a corrupt file.
            uint64 position = 0;
            if (__builtin_add_overflow(shared.fMakerNote.fOffset, info.fTIFFBlockOriginalOffset,
                                       &position) ||
                __builtin_sub_overflow(position, info.fTIFFBlockOffset, &position))
                ThrowBadFormat();
            auto block = ReadHostBlock(host, stream, position, shared.fMakerNote.fCount);
            fMetadata.SetMakerNote(block.release());
        }
    }

    if (shared.fIPTC.fCount != 0)
    {
        auto block = ReadHostBlock(host, stream, shared.fIPTC.fOffset, shared.fIPTC.fCount);
        stream.SetReadPosition(shared.fIPTC.fOffset);
        const uint64 original = stream.PositionInOriginalFile();
        fMetadata.SetIPTC(block.release(), original);
    }

    if (shared.fXMP.fCount != 0)
    {
        auto block = ReadHostBlock(host, stream, shared.fXMP.fOffset, shared.fXMP.fCount);
        fMetadata.SetEmbeddedXMP(host, block->Buffer(), shared.fXMP.fCount);
    }

    if (!shared.fBigTableDigests.empty())
    {
        dng_big_table_index index;
        const size_t count = shared.fBigTableDigests.size();
        for (size_t j = 0; j < count; j++)
        {
            // The three lists are parallel; entries past a shorter list
            // have no location.
            if (j >= shared.fBigTableOffsets.size() || j >= shared.fBigTableByteCounts.size())
                break;
            const dng_fingerprint& digest = shared.fBigTableDigests[j];
            const uint64 offset = shared.fBigTableOffsets[j];
            const uint32 byteCount = shared.fBigTableByteCounts[j];
            if (digest.IsNull() || offset == 0 || byteCount == 0)
                continue;
            dng_big_table_index_entry entry;
            entry.fByteCount = byteCount;
            entry.fOffset = offset;
            index.emplace(digest, entry);
        }
        if (!index.empty())
            fMetadata.BigTableIndex() = std::move(index);
    }
    if (!shared.fBigTableGroupIndex.empty())
    {
        dng_big_table_group_index groups;
        for (const auto& [digest, group] : shared.fBigTableGroupIndex)
            if (digest.IsValid() && group.IsValid())
                groups.emplace(digest, group);
        if (!groups.empty())
            fMetadata.BigTableGroupIndex() = std::move(groups);
    }

    if (fColorChannels != 1)
    {
        if (fColorimetricReference != 0)
        {
            fCameraNeutral.Clear();
            SetCameraWhiteXY(D50_xy_coord());
        }
        else
        {
            if (shared.fAsShotNeutral.Count() == fColorChannels)
                SetCameraNeutral(shared.fAsShotNeutral);
            if (shared.fAsShotWhiteXY.x > 0.0 && shared.fAsShotWhiteXY.y > 0.0 &&
                fCameraNeutral.IsEmpty())
                SetCameraWhiteXY(shared.fAsShotWhiteXY);
        }
    }

    const dng_image_sequence_info& sequence = shared.fImageSequenceInfo;
    if (sequence.fSequenceID.Length() >= 8 && !sequence.fSequenceType.IsEmpty())
        fMetadata.ImageSequenceInfo() = sequence;
}

// ---- Original sizes and small setters --------------------------------------

void dng_negative::SetDefaultOriginalSizes()
{
    const real64 cropH = fDefaultCropSizeH.As_real64();
    const real64 cropV = fDefaultCropSizeV.As_real64();
    const real64 scaleH = fDefaultScaleH.As_real64();
    const real64 scaleV = fDefaultScaleV.As_real64();
    const real64 bq = fBestQualityScale.As_real64();

    // Without a horizontal scale the aspect is undefined; the vertical size
    // then follows the vertical scale alone.
    const real64 aspectV = scaleH != 0.0 ? cropV * scaleV / scaleH * scaleH : cropV * scaleV;

    if (fOriginalDefaultFinalSize == dng_point())
    {
        fOriginalDefaultFinalSize.v = FinalSizeComponent(aspectV);
        fOriginalDefaultFinalSize.h = FinalSizeComponent(cropH * scaleH);
    }
    if (fOriginalBestQualityFinalSize == dng_point())
    {
        fOriginalBestQualityFinalSize.v = FinalSizeComponent(aspectV * bq);
        fOriginalBestQualityFinalSize.h = FinalSizeComponent(cropH * bq * scaleH);
    }
    if (fOriginalDefaultCropSizeH.d == 0 || fOriginalDefaultCropSizeV.d == 0)
    {
        fOriginalDefaultCropSizeH = fDefaultCropSizeH;
        fOriginalDefaultCropSizeV = fDefaultCropSizeV;
    }
}

void dng_negative::SetOriginalSizes(const dng_point& size)
{
    fOriginalDefaultFinalSize = size;
    fOriginalBestQualityFinalSize = size;
    fOriginalDefaultCropSizeH = dng_urational((uint32)size.h, 1);
    fOriginalDefaultCropSizeV = dng_urational((uint32)size.v, 1);
}

void dng_negative::ClearOriginalSizes()
{
    fOriginalDefaultFinalSize = dng_point();
    fOriginalBestQualityFinalSize = dng_point();
    fOriginalDefaultCropSizeH = dng_urational(0, 0);
    fOriginalDefaultCropSizeV = dng_urational(0, 0);
}

bool dng_negative::DefaultCropSizeChanged() const
{
    const auto same = [](const dng_urational& a, const dng_urational& b) {
        return a.n == b.n && a.d == b.d;
    };
    if (same(fDefaultCropSizeH, fOriginalDefaultCropSizeH))
        return false;
    return !same(fDefaultCropSizeV, fOriginalDefaultCropSizeV);
}

void dng_negative::SetImageStats(const dng_image_stats& stats)
{
    if (&stats != &fMetadata.ImageStats())
        fMetadata.ImageStats() = stats;
}

uint16 dng_negative::RawImageBlackLevel() const
{
    if (fRawImage)
        return fRawImageBlackLevel;
    if (fStage1Image)
        return 0;
    return fStage3BlackLevel;
}

namespace
{

// The holder is emptied either way; handing over the object already held
// must not delete it.
template <typename T> void TakeOver(std::unique_ptr<T>& field, std::unique_ptr<T>& image)
{
    if (image.get() != field.get())
        field = std::move(image);
    else
        (void)image.release();
}

} // namespace

void dng_negative::SetStage1Image(std::unique_ptr<dng_image>& image)
{
    TakeOver(fStage1Image, image);
}

void dng_negative::SetStage2Image(std::unique_ptr<dng_image>& image)
{
    TakeOver(fStage2Image, image);
}

void dng_negative::SetStage3Image(std::unique_ptr<dng_image>& image)
{
    TakeOver(fStage3Image, image);
    fFloatingPoint = fStage3Image && fStage3Image->PixelType() == ttFloat;
}

void dng_negative::SetRawLossyCompressedImage(std::unique_ptr<dng_lossy_compressed_image>& image)
{
    TakeOver(fRawLossyCompressedImage, image);
}

const dng_gain_table_map& dng_negative::ProfileGainTableMap() const
{
    if (!fProfileGainTableMap)
        ThrowProgramError("Missing profile gain table map");
    return *fProfileGainTableMap;
}

// ---- Pattern setters -------------------------------------------------------

void dng_negative::SetFujiMosaic6x6(uint32 phase)
{
    NeedMosaicInfo();
    dng_mosaic_info& info = *fMosaicInfo;

    static constexpr uint8 kBase[6][6] = {{1, 2, 1, 1, 0, 1}, {0, 1, 0, 2, 1, 2},
                                          {1, 2, 1, 1, 0, 1}, {1, 0, 1, 1, 2, 1},
                                          {2, 1, 2, 0, 1, 0}, {1, 0, 1, 1, 2, 1}};

    info.fCFAPatternSize = dng_point(6, 6);
    uint8 base[6][6];
    for (uint32 r = 0; r < 6; r++)
        for (uint32 c = 0; c < 6; c++)
            base[r][c] = info.fCFAPlaneColor[kBase[r][c]];
    for (uint32 r = 0; r < 6; r++)
        for (uint32 c = 0; c < 6; c++)
            info.fCFAPattern[r][c] = base[r][c];

    if (phase >= 36)
        ThrowProgramError("Bad phase in SetFujiMosaic6x6.");

    const uint32 shiftV = phase / 6;
    const uint32 shiftH = phase % 6;
    for (uint32 r = 0; r < 6; r++)
        for (uint32 c = 0; c < 6; c++)
            info.fCFAPattern[r][c] = base[(r + shiftV) % 6][(c + shiftH) % 6];

    info.fColorPlanes = 3;
    info.fCFALayout = 1;
}

void dng_negative::SetQuadMosaic(uint32 pattern)
{
    NeedMosaicInfo();
    dng_mosaic_info& info = *fMosaicInfo;

    const bool halvesEqual = (pattern >> 16) == (pattern & 0xFFFF);
    const bool lowBytesEqual = ((pattern >> 8) & 0xFF) == (pattern & 0xFF);
    const int32 rows = halvesEqual ? (lowBytesEqual ? 2 : 4) : 8;

    info.fCFAPatternSize = dng_point(rows, 2);
    for (int32 r = 0; r < rows; r++)
        for (int32 c = 0; c < 2; c++)
        {
            // At most 8 rows of 2 cells: shifts stay below 32.
            const uint32 shift = 2 * (uint32)(2 * r + c);
            const uint32 key = (pattern >> shift) & 3;
            info.fCFAPattern[r][c] = info.fCFAPlaneColor[key];
        }

    info.fColorPlanes = 4;
    info.fCFALayout = 1;
}

void dng_negative::SetBayerGreenSplit(uint32 split)
{
    NeedMosaicInfo();
    fMosaicInfo->fBayerGreenSplit = split;
}

bool dng_negative::SetFourColorBayer()
{
    if (fColorChannels != 3 || !fMosaicInfo || !fMosaicInfo->SetFourColorBayer())
        return false;

    fColorChannels = 4;
    if (fCameraNeutral.Count() == 3)
    {
        dng_vector n(4);
        n[0] = fCameraNeutral[0];
        n[1] = fCameraNeutral[1];
        n[2] = fCameraNeutral[2];
        n[3] = fCameraNeutral[1];
        fCameraNeutral = n;
    }
    fCameraCalibration1.Clear();
    fCameraCalibration2.Clear();
    fCameraCalibration3.Clear();
    fCameraCalibrationSignature.Clear();
    for (auto& profile : fCameraProfile)
        profile->SetFourColorBayer();
    return true;
}

// ---- Reading images --------------------------------------------------------

void dng_negative::ReadOpcodeLists(dng_host& host, dng_stream& stream, dng_info& info)
{
    const dng_ifd& ifd = MainIFD(info);
    if (ifd.fOpcodeList1Count != 0)
        fOpcodeList1.Parse(host, stream, ifd.fOpcodeList1Count, ifd.fOpcodeList1Offset);
    if (ifd.fOpcodeList2Count != 0)
        fOpcodeList2.Parse(host, stream, ifd.fOpcodeList2Count, ifd.fOpcodeList2Offset);
    if (ifd.fOpcodeList3Count != 0)
        fOpcodeList3.Parse(host, stream, ifd.fOpcodeList3Count, ifd.fOpcodeList3Offset);
}

void dng_negative::ReadStage1Image(dng_host& host, dng_stream& stream, dng_info& info)
{
    const dng_ifd& ifd = MainIFD(info);

    const dng_rect bounds(ifd.fImageLength, ifd.fImageWidth);
    fStage1Image.reset(host.MakeImage(bounds, ifd.fSamplesPerPixel, ifd.PixelType()));

    std::unique_ptr<dng_lossy_compressed_image> lossy = MakeLossyCompressedImageForIFD(host, ifd);

    const bool lossyCompression =
        ifd.fCompression == kCompressionJXL || ifd.fCompression == kCompressionLossyJPEG;
    const bool wantDigest =
        (fRawImageDigest.IsValid() || fNewRawImageDigest.IsValid()) && lossyCompression && !lossy;
    dng_fingerprint digest;

    ifd.ReadImage(host, stream, *fStage1Image, lossy ? &lossy : nullptr,
                  wantDigest ? &digest : nullptr);

    if (fStage1Image->PixelType() == ttFloat &&
        !(ifd.fCompression == kCompressionJXL && !lossy))
        fRawFloatBitDepth = ifd.fBitsPerSample[0];

    if (lossy)
        fRawLossyCompressedImage = std::move(lossy);
    if (digest.IsValid())
        fRawLossyCompressedImageDigest = digest;

    ReadOpcodeLists(host, stream, info);
}

void dng_negative::ReadEnhancedImage(dng_host& host, dng_stream& stream, dng_info& info)
{
    const dng_ifd& ifd = IFDAt(info, info.fEnhancedIndex);

    const bool saveDNG = host.DNGVersionToSave() != 0;
    const bool linear = saveDNG && host.SaveAsLinearDNG(*this);
    const bool keepRaw = saveDNG && !linear;

    const dng_rect bounds(ifd.fImageLength, ifd.fImageWidth);
    fStage3Image.reset(host.MakeImage(bounds, ifd.fSamplesPerPixel, ifd.PixelType()));

    if (keepRaw)
        fLossyCompressedEnhancedImage = MakeLossyCompressedImageForIFD(host, ifd);

    ifd.ReadImage(host, stream, *fStage3Image,
                  fLossyCompressedEnhancedImage ? &fLossyCompressedEnhancedImage : nullptr,
                  nullptr);

    const uint32 black = Floor_uint32(ifd.fBlackLevel[0][0][0] + 0.5);
    fStage3BlackLevel = (uint16)Min_uint32(black, 0xFFFF);

    if (linear)
        InstallRenderedImageProfile();

    if (keepRaw)
    {
        ReadStage1Image(host, stream, info);
        fRawImage = std::move(fStage1Image);
        return;
    }

    ReadOpcodeLists(host, stream, info);
    fLinearizationInfo.reset();
    fMosaicInfo.reset();
    fOpcodeList1.Clear();
    fOpcodeList2.Clear();
    fOpcodeList3.Clear();
    fRawImageDigest = dng_fingerprint();
    fNewRawImageDigest = dng_fingerprint();
    fRawBestQualityScale = dng_urational(0, 0);
    fRawBaselineSharpness = dng_urational(0, 0);
    fRawNoiseReductionApplied = dng_urational(0, 0);
    fRawDefaultCropSizeH = dng_urational(0, 0);
    fRawDefaultCropSizeV = dng_urational(0, 0);
    fRawDefaultCropOriginH = dng_urational(0, 0);
    fRawDefaultCropOriginV = dng_urational(0, 0);
    fRawDefaultScaleH = dng_urational(0, 0);
    fRawDefaultScaleV = dng_urational(0, 0);
    fRawNoiseProfile = dng_noise_profile();
    // The stored ID now stands for the enhanced image: fold the enhance
    // parameters in before they are dropped.
    const dng_fingerprint combined = RawDataUniqueID();
    if (combined.IsValid())
        SetRawDataUniqueID(combined);
    fEnhanceParams.Clear();
}

// ---- Stage building ---------------------------------------------------------

bool dng_negative::WillEncodeLossyMosaic(dng_host& host) const
{
    if (!host.LossyMosaicJXL() || host.DNGVersionToSave() < kDNGVersion_1_7)
        return false;
    if (!fMosaicInfo || fMosaicInfo->fCFAPatternSize != dng_point(2, 2))
        return false;
    if (fRawLossyCompressedImage &&
        fRawLossyCompressedImage->fCompressionCode == kCompressionJXL &&
        fRawLossyCompressedImage->fJXLDistance != 0.0f)
        return false;
    return true;
}

uint32 dng_negative::ChooseRawImageStage(dng_host& host) const
{
    const uint32 version = host.DNGVersionToSave();

    if (fTransparencyMask && version < kDNGVersion_1_4)
        return rawImageStagePostOpcode3;

    if (version < fOpcodeList3.MinVersion(false) || fOpcodeList3.AlwaysApply() ||
        host.PreferredSize() != 0)
        return rawImageStagePostOpcode3;

    if (host.SaveAsLinearDNG(*this))
        return version < fOpcodeList3.MinVersion(true) ? rawImageStagePostOpcode3
                                                       : rawImageStagePreOpcode3;

    if (version < fOpcodeList2.MinVersion(false) || fOpcodeList2.AlwaysApply() ||
        WillEncodeLossyMosaic(host))
        return rawImageStagePostOpcode2;

    uint32 stage = (version < fOpcodeList1.MinVersion(false) || fOpcodeList1.AlwaysApply())
                       ? rawImageStagePostOpcode1
                       : rawImageStagePreOpcode1;

    // Float raw data cannot be written before 1.4; keep it past
    // linearization where a derived negative can convert it.
    if (fStage1Image && fStage1Image->PixelType() == ttFloat && version < kDNGVersion_1_4)
        stage = rawImageStagePostOpcode2;
    return stage;
}

void dng_negative::KeepRawCopies(const dng_image& image)
{
    fRawImage = CloneImage(image);
    if (fTransparencyMask)
        fRawTransparencyMask = CloneImage(*fTransparencyMask);
    if (fDepthMap)
        fRawDepthMap = CloneImage(*fDepthMap);
}

void dng_negative::BuildStage2(dng_host& host)
{
    if (!fStage1Image)
        ThrowProgramError("Missing stage 1 image");

    if (host.DNGVersionToSave() != 0)
    {
        fRawImageStage = ChooseRawImageStage(host);
        if (host.UseReducedInterpolationSize() && fRawImageStage > rawImageStagePreOpcode1)
        {
            host.SetUseReducedInterpolationSize(false);
            host.SetReducedInterpolationSize(0);
        }
    }

    if (fRawImageStage != rawImageStagePreOpcode1)
    {
        fRawImageDigest = dng_fingerprint();
        fNewRawImageDigest = dng_fingerprint();
        fRawLossyCompressedImageDigest = dng_fingerprint();
        fRawLossyCompressedImage.reset();
        fRawFloatBitDepth = 0;
    }
    else
        KeepRawCopies(*fStage1Image);

    host.ApplyOpcodeList(fOpcodeList1, *this, fStage1Image);

    if (fRawImageStage > rawImageStagePreOpcode1)
        fOpcodeList1.Clear();
    if (fRawImageStage == rawImageStagePostOpcode1)
        KeepRawCopies(*fStage1Image);

    NeedLinearizationInfo();
    fLinearizationInfo->PostParse(host, *this);

    DoBuildStage2(host);

    fStage1Image.reset();
    if (fRawImageStage > rawImageStagePostOpcode1)
        fLinearizationInfo.reset();

    host.ApplyOpcodeList(fOpcodeList2, *this, fStage2Image);
    if (fRawImageStage > rawImageStagePostOpcode1)
        fOpcodeList2.Clear();

    PostBuildStage2(host);

    if (NeedDefloatStage2(host))
        DefloatStage2(host);

    if (fRawImageStage == rawImageStagePostOpcode2)
    {
        KeepRawCopies(*fStage2Image);
        fRawImageBlackLevel = fStage3BlackLevel;
    }
}

void dng_negative::DoBuildStage2(dng_host& host)
{
    const dng_rect& active = fLinearizationInfo->fActiveArea;
    const dng_rect bounds(active.H(), active.W());

    const uint32 srcType = fStage1Image->PixelType();
    const uint32 dstType = (srcType == ttLong || srcType == ttFloat) ? ttFloat : ttShort;

    fStage2Image.reset(host.MakeImage(bounds, fStage1Image->Planes(), dstType));
    fLinearizationInfo->Linearize(host, *this, *fStage1Image, *fStage2Image);
}

void dng_negative::PostBuildStage2(dng_host&) {}

bool dng_negative::NeedDefloatStage2(dng_host& host)
{
    const uint32 version = host.DNGVersionToSave();
    return fStage2Image && fStage2Image->PixelType() == ttFloat &&
           fRawImageStage > rawImageStagePostOpcode1 && version != 0 && version < kDNGVersion_1_4;
}

void dng_negative::DefloatStage2(dng_host&)
{
    ThrowNotYetImplemented("dng_negative::DefloatStage2");
}

void dng_negative::BuildStage3(dng_host& host, int32 srcPlane)
{
    if (!fStage2Image)
        ThrowProgramError("Missing stage 2 image");

    if (fMosaicInfo)
        fMosaicInfo->PostParse(host, *this);

    DoBuildStage3(host, srcPlane, nullptr);

    if (!host.KeepStage2())
        fStage2Image.reset();

    if (fRawImageStage >= rawImageStagePreOpcode3)
    {
        if (!host.KeepStage2())
            fMosaicInfo.reset();
    }
    else
    {
        if (fRawDefaultCropSizeH.d == 0)
        {
            fRawDefaultCropSizeH = fDefaultCropSizeH;
            fRawDefaultCropSizeV = fDefaultCropSizeV;
            fRawDefaultCropOriginH = fDefaultCropOriginH;
            fRawDefaultCropOriginV = fDefaultCropOriginV;
        }
        if (fRawDefaultScaleH.d == 0)
        {
            fRawDefaultScaleH = fDefaultScaleH;
            fRawDefaultScaleV = fDefaultScaleV;
        }
        if (fRawBestQualityScale.d == 0)
            fRawBestQualityScale = fBestQualityScale;
    }

    if (fRawToFullScaleH > 1.0)
    {
        fDefaultCropSizeH.ScaleBy(fRawToFullScaleH);
        fDefaultCropOriginH.ScaleBy(fRawToFullScaleH);
        fDefaultScaleH.ScaleBy(1.0 / fRawToFullScaleH);
        fRawToFullScaleH = 1.0;
    }
    if (fRawToFullScaleV > 1.0)
    {
        fDefaultCropSizeV.ScaleBy(fRawToFullScaleV);
        fDefaultCropOriginV.ScaleBy(fRawToFullScaleV);
        fDefaultScaleV.ScaleBy(1.0 / fRawToFullScaleV);
        fRawToFullScaleV = 1.0;
    }

    ResizeTransparencyToMatchStage3(host, false);

    if (fRawImageStage == rawImageStagePreOpcode3)
    {
        KeepRawCopies(*fStage3Image);
        fRawImageBlackLevel = fStage3BlackLevel;
    }

    host.ApplyOpcodeList(fOpcodeList3, *this, fStage3Image);
    if (fRawImageStage >= rawImageStagePostOpcode3 && !host.KeepStage2())
        fOpcodeList3.Clear();

    ResizeTransparencyToMatchStage3(host, false);
    ResizeDepthToMatchStage3(host);

    fFloatingPoint = fStage3Image && fStage3Image->PixelType() == ttFloat;
}

void dng_negative::DoBuildStage3(dng_host& host, int32 srcPlane, dng_matrix* scaleTransforms)
{
    if (!fMosaicInfo || !fMosaicInfo->IsMosaic())
    {
        fStage3Image = std::move(fStage2Image);
        return;
    }

    const uint32 srcHeight = fStage2Image->Bounds().H();
    const uint32 srcWidth = fStage2Image->Bounds().W();

    if (srcPlane < 0 && fStage2Image->Planes() >= 2)
        InterpolateStage3WithGain(host, scaleTransforms);
    else
        DoInterpolateStage3(host, srcPlane, scaleTransforms);

    const uint32 dstHeight = fStage3Image->Bounds().H();
    const uint32 dstWidth = fStage3Image->Bounds().W();
    if (srcWidth != 0)
        fRawToFullScaleH = (real64)dstWidth / (real64)srcWidth;
    if (srcHeight != 0)
        fRawToFullScaleV = (real64)dstHeight / (real64)srcHeight;
}

void dng_negative::DoInterpolateStage3(dng_host& host, int32 srcPlane, dng_matrix* scaleTransforms)
{
    const uint32 preferred =
        host.UseReducedInterpolationSize() && host.ReducedInterpolationSize() != 0
            ? host.ReducedInterpolationSize()
            : host.PreferredSize();

    const dng_point downScale =
        fMosaicInfo->ChooseDownScale(host.MinimumSize(), preferred, host.CropFactor());
    if (downScale != dng_point(1, 1))
        fIsPreview = true;

    const dng_point size = fMosaicInfo->DownScaledSize(downScale);
    fStage3Image.reset(host.MakeImage(dng_rect(size), fMosaicInfo->fColorPlanes,
                                      fStage2Image->PixelType()));

    if (srcPlane < 0 || (uint32)srcPlane >= fStage2Image->Planes())
        srcPlane = 0;

    fMosaicInfo->Interpolate(host, *this, *fStage2Image, *fStage3Image, downScale,
                             (uint32)srcPlane, scaleTransforms);
}

void dng_negative::InterpolateStage3WithGain(dng_host& host, dng_matrix* scaleTransforms)
{
    DoInterpolateStage3(host, 0, scaleTransforms);
    fStage3Gain = std::pow(2.0, fBaselineExposure.As_real64());
}
