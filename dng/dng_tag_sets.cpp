// Contracts are in dng_tag_sets.h.

#include "dng/dng_tag_sets.h"

#include <cstdio>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image_stats.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"

namespace
{

// Compression code of JPEG XL tiles.
constexpr uint32 kCompressionJXL = 52546;

// A short list of 16-bit values: the first `count` entries of a per-sample
// array of the IFD, whose entries beyond the array repeat its last one (the
// parser enforces that repetition when it reads such lists).
std::vector<uint16> PerSample(const uint32* values, uint32 arraySize, uint32 count)
{
    std::vector<uint16> out(count);
    for (uint32 i = 0; i < count; ++i)
        out[i] = (uint16)values[i < arraySize ? i : arraySize - 1];
    return out;
}

bool FitsShort(uint32 v) { return v <= 0xFFFF; }
bool FitsByte(uint32 v) { return v <= 0xFF; }

} // namespace

// ---- dng_basic_tag_set -----------------------------------------------------

dng_basic_tag_set::dng_basic_tag_set(dng_tiff_directory& directory, const dng_ifd& info)
{
    const bool strips = info.fUsesStrips;
    const uint32 samples = info.fSamplesPerPixel;
    fTileCount = info.TilesPerImage();

    auto add = [&](std::unique_ptr<tiff_tag> tag, bool condition) {
        if (condition)
            directory.Add(tag.get());
        fTags.push_back(std::move(tag));
    };

    fBitsPerSampleData.assign(samples, (uint16)info.fBitsPerSample[0]);
    fExtraSamplesData =
        PerSample(info.fExtraSamples, dng_ifd::kMaxSamplesPerPixel, info.fExtraSamplesCount);
    fSampleFormatData = PerSample(info.fSampleFormat, dng_ifd::kMaxSamplesPerPixel, samples);
    fSubTileBlockSizeData[0] = (uint16)info.fSubTileBlockRows;
    fSubTileBlockSizeData[1] = (uint16)info.fSubTileBlockCols;

    const uint32 bits = info.fBitsPerSample[0];
    const bool jxl = info.fCompression == kCompressionJXL;

    add(std::make_unique<tag_uint32>(tcNewSubFileType, info.fNewSubFileType), true);
    add(std::make_unique<tag_uint32>(tcImageWidth, info.fImageWidth), true);
    add(std::make_unique<tag_uint32>(tcImageLength, info.fImageLength), true);
    add(std::make_unique<tag_uint16_ptr>(tcBitsPerSample, fBitsPerSampleData.data(), samples),
        true);
    add(std::make_unique<tag_uint16>(tcCompression, (uint16)info.fCompression), true);
    add(std::make_unique<tag_uint16>(tcPhotometricInterpretation,
                                     (uint16)info.fPhotometricInterpretation),
        true);
    add(std::make_unique<tag_uint16>(tcFillOrder, 1), bits != 8 && bits != 16 && bits != 32);
    add(std::make_unique<tag_uint16>(tcSamplesPerPixel, (uint16)samples), true);
    add(std::make_unique<tag_uint32>(tcRowsPerStrip, info.fTileLength), strips);
    add(std::make_unique<tag_uint32>(tcTileWidth, info.fTileWidth), !strips);
    add(std::make_unique<tag_uint32>(tcTileLength, info.fTileLength), !strips);

    auto offsets =
        std::make_unique<tag_big_uints>(strips ? tcStripOffsets : tcTileOffsets, fTileCount);
    fTileOffsets = offsets.get();
    add(std::move(offsets), true);

    auto counts = std::make_unique<tag_big_uints>(strips ? tcStripByteCounts : tcTileByteCounts,
                                                  fTileCount, info.fCompression != 1);
    fTileByteCounts = counts.get();
    add(std::move(counts), true);

    // The IFD's own value rather than a constant 1: the tile count above
    // includes one set of tiles per plane for planar data, and the file must
    // say so for a reader to find them.
    add(std::make_unique<tag_uint16>(tcPlanarConfiguration, (uint16)info.fPlanarConfiguration),
        true);
    add(std::make_unique<tag_uint16>(tcPredictor, (uint16)info.fPredictor), info.fPredictor != 1);
    add(std::make_unique<tag_uint16_ptr>(tcExtraSamples, fExtraSamplesData.data(),
                                         (uint32)fExtraSamplesData.size()),
        info.fExtraSamplesCount != 0);
    add(std::make_unique<tag_uint16_ptr>(tcSampleFormat, fSampleFormatData.data(), samples),
        info.fSampleFormat[0] != 1);
    add(std::make_unique<tag_uint16>(tcRowInterleaveFactor, (uint16)info.fRowInterleaveFactor),
        info.fRowInterleaveFactor != 1);
    add(std::make_unique<tag_uint16>(tcColumnInterleaveFactor,
                                     (uint16)info.fColumnInterleaveFactor),
        info.fColumnInterleaveFactor != 1);
    add(std::make_unique<tag_uint16_ptr>(tcSubTileBlockSize, fSubTileBlockSizeData, 2),
        info.fSubTileBlockRows != 1 || info.fSubTileBlockCols != 1);
    add(std::make_unique<tag_real32>(tcJXLDistance, info.fJXLDistance),
        jxl && info.fJXLDistance >= 0.0f);
    add(std::make_unique<tag_uint32>(tcJXLEffort, (uint32)info.fJXLEffort),
        jxl && info.fJXLEffort > 0);
    add(std::make_unique<tag_uint32>(tcJXLDecodeSpeed, (uint32)info.fJXLDecodeSpeed),
        jxl && info.fJXLDecodeSpeed > 0);
}

dng_basic_tag_set::~dng_basic_tag_set() = default;

void dng_basic_tag_set::SetTileOffset(uint32 index, uint64 offset)
{
    fTileOffsets->SetValue(index, offset);
}

void dng_basic_tag_set::SetTileByteCount(uint32 index, uint64 count)
{
    fTileByteCounts->SetValue(index, count);
}

void dng_basic_tag_set::SetBigTIFF(bool isBigTIFF)
{
    fTileOffsets->SetBigTIFF(isBigTIFF);
    fTileByteCounts->SetBigTIFF(isBigTIFF);
}

// ---- dng_exif_tag_set ------------------------------------------------------

template <typename Tag, typename... Args>
void dng_exif_tag_set::AddTag(dng_tiff_directory& directory, Args&&... args)
{
    auto tag = std::make_unique<Tag>(std::forward<Args>(args)...);
    directory.Add(tag.get());
    fTags.push_back(std::move(tag));
}

dng_exif_tag_set::dng_exif_tag_set(dng_tiff_directory& mainDirectory, const dng_exif& exif,
                                   bool makerNoteSafe, const void* makerNoteData,
                                   uint32 makerNoteLength, bool insideDNG)
    : fExifLink(tcExifIFD), fGPSLink(tcGPSInfo)
{
    const bool haveMakerNote = makerNoteSafe && makerNoteData && makerNoteLength;

    AddMainTags(mainDirectory, exif, insideDNG);
    if (haveMakerNote)
        AddTag<tag_uint16>(mainDirectory, tcMakerNoteSafety, (uint16)1);

    AddExifTags(exif, makerNoteSafe, makerNoteData, makerNoteLength, exif.fDateTime.IsValid());
    AddGPSTags(exif);

    if (fExifIFD.Size() != 0 && !fAddedExifLink)
    {
        mainDirectory.Add(&fExifLink);
        fAddedExifLink = true;
    }
    if (fGPSIFD.Size() != 0 && !fAddedGPSLink)
    {
        mainDirectory.Add(&fGPSLink);
        fAddedGPSLink = true;
    }
}

dng_exif_tag_set::~dng_exif_tag_set() = default;

void dng_exif_tag_set::AddMainTags(dng_tiff_directory& dir, const dng_exif& exif, bool insideDNG)
{
    auto text = [&](uint16 code, const dng_string& s) {
        if (!s.IsEmpty())
            AddTag<tag_string>(dir, code, s, true);
    };

    text(tcImageDescription, exif.fImageDescription);
    text(tcMake, exif.fMake);
    text(tcModel, exif.fModel);
    text(tcSoftware, exif.fSoftware);
    if (exif.fDateTime.IsValid())
        AddTag<tag_exif_date_time>(dir, tcDateTime, exif.fDateTime.DateTime());
    text(tcArtist, exif.fArtist);
    text(tcCopyright, exif.fCopyright);

    if (!insideDNG)
        return;

    if (exif.fImageNumber != 0xFFFFFFFF)
        AddTag<tag_uint32>(dir, tcImageNumber, exif.fImageNumber);
    if (FitsShort(exif.fSelfTimerMode))
        AddTag<tag_uint16>(dir, tcSelfTimerMode, (uint16)exif.fSelfTimerMode);
    if (!exif.fBatteryLevelText.IsEmpty())
        AddTag<tag_string>(dir, tcBatteryLevel, exif.fBatteryLevelText, true);
    else if (exif.fBatteryLevel.d != 0)
        AddTag<tag_urational>(dir, tcBatteryLevel, exif.fBatteryLevel);
    if (exif.fLensInfo[0].d != 0 && exif.fLensInfo[1].d != 0)
        AddTag<tag_urational_ptr>(dir, tcLensInfo, exif.fLensInfo, 4u);
    text(tcCameraSerialNumber, exif.fCameraSerialNumber);
}

void dng_exif_tag_set::AddExifTags(const dng_exif& exif, bool makerNoteSafe,
                                   const void* makerNoteData, uint32 makerNoteLength,
                                   bool dateTimeAdded)
{
    dng_tiff_directory& dir = fExifIFD;
    const bool v230 = exif.ExifVersionAtLeast0230();
    const bool v231 = exif.ExifVersionAtLeast0231();

    auto text = [&](uint16 code, const dng_string& s, bool condition = true) {
        if (condition && !s.IsEmpty())
            AddTag<tag_string>(dir, code, s, true);
    };
    auto urat = [&](uint16 code, const dng_urational& r, bool condition = true) {
        if (condition && r.d != 0)
            AddTag<tag_urational>(dir, code, r);
    };
    auto srat = [&](uint16 code, const dng_srational& r, bool condition = true) {
        if (condition && r.d != 0)
            AddTag<tag_srational>(dir, code, r);
    };
    auto short16 = [&](uint16 code, uint32 v) {
        if (FitsShort(v))
            AddTag<tag_uint16>(dir, code, (uint16)v);
    };
    auto undefinedByte = [&](uint16 code, uint32 v, uint8& storage) {
        if (FitsByte(v))
        {
            storage = (uint8)v;
            AddTag<tag_data_ptr>(dir, code, (uint16)ttUndefined, 1u, &storage);
        }
    };

    if (exif.fExifVersion != 0)
    {
        for (uint32 i = 0; i < 4; ++i)
            fExifVersionData[i] = (uint8)(exif.fExifVersion >> (24 - 8 * i));
        AddTag<tag_data_ptr>(dir, tcExifVersion, (uint16)ttUndefined, 4u, fExifVersionData);
    }

    urat(tcExposureTime, exif.fExposureTime);
    srat(tcShutterSpeedValue, exif.fShutterSpeedValue);
    urat(tcFNumber, exif.fFNumber);
    urat(tcApertureValue, exif.fApertureValue);
    srat(tcBrightnessValue, exif.fBrightnessValue);
    srat(tcExposureBiasValue, exif.fExposureBiasValue);
    urat(tcMaxApertureValue, exif.fMaxApertureValue);
    urat(tcSubjectDistance, exif.fSubjectDistance);
    urat(tcFocalLength, exif.fFocalLength);

    if (exif.fISOSpeedRatings[0] != 0)
        AddTag<tag_uint16>(dir, tcISOSpeedRatings,
                           (uint16)(exif.fISOSpeedRatings[0] > 0xFFFF ? 0xFFFF
                                                                      : exif.fISOSpeedRatings[0]));

    short16(tcFlash, exif.fFlash);
    short16(tcExposureProgram, exif.fExposureProgram);
    short16(tcMeteringMode, exif.fMeteringMode);
    short16(tcLightSource, exif.fLightSource);
    short16(tcSensingMethodExif, exif.fSensingMethod);
    if (exif.fFocalLengthIn35mmFilm != 0)
        short16(tcFocalLengthIn35mmFilm, exif.fFocalLengthIn35mmFilm);

    undefinedByte(tcFileSource, exif.fFileSource, fFileSourceData);
    undefinedByte(tcSceneType, exif.fSceneType, fSceneTypeData);

    if (exif.fCFARepeatRows != 0 && exif.fCFARepeatCols != 0)
        AddTag<tag_cfa_pattern>(dir, tcCFAPatternExif, exif.fCFARepeatRows, exif.fCFARepeatCols,
                                &exif.fCFAPattern[0][0]);

    short16(tcCustomRendered, exif.fCustomRendered);
    short16(tcExposureMode, exif.fExposureMode);
    short16(tcWhiteBalance, exif.fWhiteBalance);
    short16(tcSceneCaptureType, exif.fSceneCaptureType);
    short16(tcGainControl, exif.fGainControl);
    short16(tcContrast, exif.fContrast);
    short16(tcSaturation, exif.fSaturation);
    short16(tcSharpness, exif.fSharpness);
    short16(tcSubjectDistanceRange, exif.fSubjectDistanceRange);

    urat(tcDigitalZoomRatio, exif.fDigitalZoomRatio);
    urat(tcExposureIndexExif, exif.fExposureIndex);

    if (exif.fColorSpace == 1 || exif.fColorSpace == 0xFFFF)
        AddTag<tag_uint16>(dir, tcColorSpace, (uint16)exif.fColorSpace);

    urat(tcFocalPlaneXResolutionExif, exif.fFocalPlaneXResolution);
    urat(tcFocalPlaneYResolutionExif, exif.fFocalPlaneYResolution);
    short16(tcFocalPlaneResolutionUnitExif, exif.fFocalPlaneResolutionUnit);

    if (exif.fSubjectAreaCount != 0)
    {
        const uint32 n = exif.fSubjectAreaCount > 4 ? 4 : exif.fSubjectAreaCount;
        for (uint32 i = 0; i < n; ++i)
            fSubjectAreaData[i] = (uint16)exif.fSubjectArea[i];
        AddTag<tag_uint16_ptr>(dir, tcSubjectArea, fSubjectAreaData, n);
    }

    const bool originalAdded = exif.fDateTimeOriginal.IsValid();
    const bool digitizedAdded = exif.fDateTimeDigitized.IsValid();
    if (originalAdded)
        AddTag<tag_exif_date_time>(dir, tcDateTimeOriginal, exif.fDateTimeOriginal.DateTime());
    if (digitizedAdded)
        AddTag<tag_exif_date_time>(dir, tcDateTimeDigitized, exif.fDateTimeDigitized.DateTime());

    text(tcSubsecTime, exif.fDateTime.Subseconds(), dateTimeAdded);
    text(tcSubsecTimeOriginal, exif.fDateTimeOriginal.Subseconds(), originalAdded);
    text(tcSubsecTimeDigitized, exif.fDateTimeDigitized.Subseconds(), digitizedAdded);

    if (makerNoteSafe && makerNoteData && makerNoteLength)
        AddTag<tag_data_ptr>(dir, tcMakerNote, (uint16)ttUndefined, makerNoteLength,
                             makerNoteData);

    if (!exif.fUserComment.IsEmpty())
        AddTag<tag_encoded_text>(dir, tcUserComment, exif.fUserComment);

    if (exif.fImageUniqueID.IsValid())
    {
        for (uint32 i = 0; i < 16; ++i)
            std::snprintf(fImageUniqueIDData + 2 * i, 3, "%02X", exif.fImageUniqueID.data[i]);
        fImageUniqueIDData[32] = 0;
        AddTag<tag_data_ptr>(dir, tcImageUniqueID, (uint16)ttAscii, 33u, fImageUniqueIDData);
    }

    if (v230 && exif.fSensitivityType != 0)
        short16(tcSensitivityType, exif.fSensitivityType);

    const bool sensitivity =
        v230 && exif.fSensitivityType != 0 && exif.fISOSpeedRatings[0] != 0;
    auto long32 = [&](uint16 code, uint32 v, bool condition) {
        if (condition && v != 0)
            AddTag<tag_uint32>(dir, code, v);
    };
    long32(tcStandardOutputSensitivity, exif.fStandardOutputSensitivity, sensitivity);
    long32(tcRecommendedExposureIndex, exif.fRecommendedExposureIndex, sensitivity);
    long32(tcISOSpeed, exif.fISOSpeed, sensitivity);
    const bool latitude = sensitivity && exif.fISOSpeed != 0 && exif.fISOSpeedLatitudeyyy != 0 &&
                          exif.fISOSpeedLatitudezzz != 0;
    long32(tcISOSpeedLatitudeyyy, exif.fISOSpeedLatitudeyyy, latitude);
    long32(tcISOSpeedLatitudezzz, exif.fISOSpeedLatitudezzz, latitude);

    text(tcCameraOwnerNameExif, exif.fOwnerName, v230);
    text(tcCameraSerialNumberExif, exif.fCameraSerialNumber, v230);
    if (v230 && exif.fLensInfo[0].d != 0 && exif.fLensInfo[1].d != 0)
        AddTag<tag_urational_ptr>(dir, tcLensSpecificationExif, exif.fLensInfo, 4u);
    text(tcLensMakeExif, exif.fLensMake, v230);
    text(tcLensModelExif, exif.fLensName, v230);
    text(tcLensSerialNumberExif, exif.fLensSerialNumber, v230);

    auto offsetTime = [&](uint16 code, const dng_date_time_info& dt) {
        if (v231 && dt.IsValid() && dt.IsValidZone())
            AddTag<tag_string>(dir, code, dt.OffsetTime(), true);
    };
    offsetTime(tcOffsetTime, exif.fDateTime);
    offsetTime(tcOffsetTimeOriginal, exif.fDateTimeOriginal);
    offsetTime(tcOffsetTimeDigitized, exif.fDateTimeDigitized);

    srat(tcTemperature, exif.fTemperature, v231);
    urat(tcHumidity, exif.fHumidity, v231);
    urat(tcPressure, exif.fPressure, v231);
    srat(tcWaterDepth, exif.fWaterDepth, v231);
    urat(tcAcceleration, exif.fAcceleration, v231);
    srat(tcCameraElevationAngle, exif.fCameraElevationAngle, v231);
}

void dng_exif_tag_set::AddGPSTags(const dng_exif& exif)
{
    dng_tiff_directory& dir = fGPSIFD;

    auto text = [&](uint16 code, const dng_string& s) {
        if (!s.IsEmpty())
            AddTag<tag_string>(dir, code, s, true);
    };
    auto urat = [&](uint16 code, const dng_urational& r) {
        if (r.d != 0)
            AddTag<tag_urational>(dir, code, r);
    };
    auto position = [&](uint16 refCode, const dng_string& ref, uint16 code,
                        const dng_urational* triple) {
        if (!ref.IsEmpty() && triple[0].d != 0)
        {
            AddTag<tag_string>(dir, refCode, ref, true);
            AddTag<tag_urational_ptr>(dir, code, triple, 3u);
        }
    };

    if (exif.fGPSVersionID != 0)
    {
        for (uint32 i = 0; i < 4; ++i)
            fGPSVersionData[i] = (uint8)(exif.fGPSVersionID >> (24 - 8 * i));
        AddTag<tag_uint8_ptr>(dir, tcGPSVersionID, fGPSVersionData, 4u);
    }

    position(tcGPSLatitudeRef, exif.fGPSLatitudeRef, tcGPSLatitude, exif.fGPSLatitude);
    position(tcGPSLongitudeRef, exif.fGPSLongitudeRef, tcGPSLongitude, exif.fGPSLongitude);

    if (FitsByte(exif.fGPSAltitudeRef))
        AddTag<tag_uint8>(dir, tcGPSAltitudeRef, (uint8)exif.fGPSAltitudeRef);
    urat(tcGPSAltitude, exif.fGPSAltitude);
    if (exif.fGPSTimeStamp[0].d != 0)
        AddTag<tag_urational_ptr>(dir, tcGPSTimeStamp, exif.fGPSTimeStamp, 3u);

    text(tcGPSSatellites, exif.fGPSSatellites);
    text(tcGPSStatus, exif.fGPSStatus);
    text(tcGPSMeasureMode, exif.fGPSMeasureMode);
    urat(tcGPSDOP, exif.fGPSDOP);
    text(tcGPSSpeedRef, exif.fGPSSpeedRef);
    urat(tcGPSSpeed, exif.fGPSSpeed);
    text(tcGPSTrackRef, exif.fGPSTrackRef);
    urat(tcGPSTrack, exif.fGPSTrack);
    text(tcGPSImgDirectionRef, exif.fGPSImgDirectionRef);
    urat(tcGPSImgDirection, exif.fGPSImgDirection);
    text(tcGPSMapDatum, exif.fGPSMapDatum);

    position(tcGPSDestLatitudeRef, exif.fGPSDestLatitudeRef, tcGPSDestLatitude,
             exif.fGPSDestLatitude);
    position(tcGPSDestLongitudeRef, exif.fGPSDestLongitudeRef, tcGPSDestLongitude,
             exif.fGPSDestLongitude);

    text(tcGPSDestBearingRef, exif.fGPSDestBearingRef);
    urat(tcGPSDestBearing, exif.fGPSDestBearing);
    text(tcGPSDestDistanceRef, exif.fGPSDestDistanceRef);
    urat(tcGPSDestDistance, exif.fGPSDestDistance);

    if (!exif.fGPSProcessingMethod.IsEmpty())
        AddTag<tag_encoded_text>(dir, tcGPSProcessingMethod, exif.fGPSProcessingMethod);
    if (!exif.fGPSAreaInformation.IsEmpty())
        AddTag<tag_encoded_text>(dir, tcGPSAreaInformation, exif.fGPSAreaInformation);
    text(tcGPSDateStamp, exif.fGPSDateStamp);
    if (FitsShort(exif.fGPSDifferential))
        AddTag<tag_uint16>(dir, tcGPSDifferential, (uint16)exif.fGPSDifferential);
    if (exif.ExifVersionAtLeast0230())
        urat(tcGPSHPositioningError, exif.fGPSHPositioningError);
}

uint64 dng_exif_tag_set::Size() const { return SafeAdd(fExifIFD.Size(), fGPSIFD.Size()); }

void dng_exif_tag_set::Locate(uint64 offset)
{
    fExifLink.Set(offset);
    fGPSLink.Set(SafeAdd(offset, fExifIFD.Size()));
}

void dng_exif_tag_set::SetBigTIFF(bool isBigTIFF)
{
    fExifIFD.SetBigTIFF(isBigTIFF);
    fGPSIFD.SetBigTIFF(isBigTIFF);
    fExifLink.SetBigTIFF(isBigTIFF);
    fGPSLink.SetBigTIFF(isBigTIFF);
}

// ---- Generated blocks ------------------------------------------------------

namespace
{

constexpr uint32 kMaxStatsValues = 16;

std::unique_ptr<tag_owned_data_ptr> TagFromStream(uint16 code, dng_memory_stream& stream,
                                                  dng_memory_allocator& allocator)
{
    std::shared_ptr<const dng_memory_block> block(stream.AsMemoryBlock(allocator));
    return std::make_unique<tag_owned_data_ptr>(code, (uint16)ttUndefined, std::move(block));
}

void PutValues(dng_stream& stream, uint32 code, const std::vector<real32>& values)
{
    if (values.empty())
        return;
    if (values.size() > kMaxStatsValues)
        Throw_dng_error(dng_error_unknown, nullptr, "values vector too large");
    stream.Put_uint32(code);
    stream.Put_uint32(4 * (uint32)values.size());
    for (real32 v : values)
        stream.Put_real32(v);
}

} // namespace

std::unique_ptr<tag_owned_data_ptr> MakeImageStatsTag(const dng_image_stats& stats,
                                                      dng_memory_allocator& allocator)
{
    // Check every limit before writing anything.
    for (const auto* list : {&stats.fValues1, &stats.fValues3, &stats.fValues4})
        if (list->size() > kMaxStatsValues)
            Throw_dng_error(dng_error_unknown, nullptr, "values vector too large");
    if (stats.fWeightedSamples.size() > dng_image_stats::kMaxSamples ||
        stats.fColorSamples.size() > dng_image_stats::kMaxSamples)
        Throw_dng_error(dng_error_unknown, nullptr, "samples vector too large");

    dng_memory_stream stream(allocator, nullptr, 64 * 1024);
    TempBigEndian bigEndian(stream);

    stream.Put_uint32(stats.ChildCount());

    PutValues(stream, 1, stats.fValues1);

    if (!stats.fWeightedSamples.empty())
    {
        const uint32 n = (uint32)stats.fWeightedSamples.size();
        stream.Put_uint32(2);
        stream.Put_uint32(8 * n + 4);
        stream.Put_uint32(n);
        for (const auto& s : stats.fWeightedSamples)
        {
            stream.Put_real32(s.first);
            stream.Put_real32(s.second);
        }
    }

    PutValues(stream, 3, stats.fValues3);
    PutValues(stream, 4, stats.fValues4);

    if (!stats.fColorSamples.empty())
    {
        const uint32 n = (uint32)stats.fColorSamples.size();
        uint64 length = 4;
        for (const auto& s : stats.fColorSamples)
            length += 4 * (uint64)s.planeValues.size() + 4;
        if (length > 0xFFFFFFFFull)
            Throw_dng_error(dng_error_unknown, nullptr, "samples vector too large");
        stream.Put_uint32(5);
        stream.Put_uint32((uint32)length);
        stream.Put_uint32(n);
        for (const auto& s : stats.fColorSamples)
        {
            stream.Put_real32(s.value);
            for (real32 v : s.planeValues)
                stream.Put_real32(v);
        }
    }

    return TagFromStream(tcImageStats, stream, allocator);
}

std::unique_ptr<tag_owned_data_ptr> MakeImageSequenceTag(const dng_image_sequence_info& info,
                                                         dng_memory_allocator& allocator)
{
    dng_memory_stream stream(allocator, nullptr, 64 * 1024);
    TempBigEndian bigEndian(stream);

    stream.Put_cstring(info.fSequenceID.Get());
    stream.Put_cstring(info.fSequenceType.Get());
    stream.Put_cstring(info.fFrameInfo.Get());
    stream.Put_uint32(info.fIndex);
    stream.Put_uint32(info.fCount);
    stream.Put_uint8(info.fFinal);

    return TagFromStream(tcImageSequenceInfo, stream, allocator);
}

bool ImageStatsTagWanted(const dng_image_stats& stats, uint32 planes)
{
    return stats.IsValid(planes) && stats.ChildCount() != 0;
}

bool ImageSequenceTagWanted(const dng_image_sequence_info& info)
{
    return info.fSequenceID.Length() >= 8 && !info.fSequenceType.IsEmpty();
}
