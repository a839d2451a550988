// Random directory entries offered to dng_exif over a memory stream: parent
// directory, tag code (mostly ones the record knows), field type, count and
// value position all come from the input. Afterwards the record's own
// invariants must hold.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"

namespace
{

constexpr uint32 kParents[] = {0, tcExifIFD, tcGPSInfo, tcInteroperabilityIFD, tcFirstSubIFD,
                               tcFirstChainedIFD, tcFirstMakerNoteIFD, 0x12345};

constexpr uint32 kCodes[] = {
    tcImageDescription, tcMake, tcModel, tcSoftware, tcDateTime, tcArtist,
    tcCameraSerialNumberLegacy, tcBatteryLevel, tcCopyright, tcExposureTime, tcFNumber,
    tcExposureProgram, tcISOSpeedRatings, tcTimeZoneOffset, tcSelfTimerMode, tcSensitivityType,
    tcStandardOutputSensitivity, tcRecommendedExposureIndex, tcISOSpeed, tcExifVersion,
    tcDateTimeOriginal, tcDateTimeDigitized, tcOffsetTime, tcOffsetTimeOriginal,
    tcOffsetTimeDigitized, tcComponentsConfiguration, tcCompressedBitsPerPixel,
    tcShutterSpeedValue, tcApertureValue, tcBrightnessValue, tcExposureBiasValue,
    tcMaxApertureValue, tcSubjectDistance, tcMeteringMode, tcLightSource, tcFlash, tcFocalLength,
    tcFocalPlaneXResolution, tcFocalPlaneResolutionUnit, tcSubjectArea, tcExposureIndex,
    tcTIFF_EP_StandardID, tcSensingMethod, tcUserComment, tcSubsecTime, tcSubsecTimeOriginal,
    tcTemperature, tcWaterDepth, tcFlashPixVersion, tcSubjectLocation, tcFileSource, tcSceneType,
    tcCFAPatternExif, tcImageUniqueID, tcCameraOwnerNameExif, tcLensSpecificationExif,
    tcLensModelExif, tcGamma, tcCameraSerialNumber, tcLensInfo, tcGPSVersionID,
    tcGPSLatitudeRef, tcGPSLatitude, tcGPSAltitudeRef, tcGPSAltitude, tcGPSTimeStamp,
    tcGPSProcessingMethod, tcGPSDateStamp, tcGPSDifferential, tcGPSHPositioningError,
    tcRelatedImageFileFormat, tcRelatedImageWidth};

constexpr size_t kEntrySize = 8;
constexpr size_t kMaxEntries = 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool bigEndian = data[0] & 1;
    const size_t entries = std::min<size_t>(data[1] % (kMaxEntries + 1), (size - 2) / kEntrySize);
    const uint8_t* table = data + 2;
    const uint8_t* values = table + entries * kEntrySize;
    const uint32 valueSize = uint32(size - 2 - entries * kEntrySize);

    dng_exif exif;
    dng_stream stream(values, valueSize, 4096);
    TempBigEndian order(stream, bigEndian);

    for (size_t i = 0; i < entries; ++i)
    {
        const uint8_t* e = table + i * kEntrySize;
        const uint32 parent = kParents[e[0] & 7];
        const bool isMain = e[0] & 8;
        const uint32 codeWord = uint32(e[1]) << 8 | e[2];
        const uint32 code = (codeWord & 0x8000) ? codeWord & 0x7FFF
                                                : kCodes[codeWord % std::size(kCodes)];
        const uint32 type = e[3] % 20;
        // Counts near 2^32 as well as small ones.
        const uint32 count = (e[4] & 0x80) ? 0xFFFFFF00u | e[5] : uint32(e[4]) << 8 | e[5];
        const uint32 offset = (uint32(e[6]) << 8 | e[7]) % (valueSize + 1);
        try
        {
            stream.SetReadPosition(offset);
            exif.ParseTag(stream, nullptr, parent, isMain, code, type, count, offset);
        }
        catch (const dng_exception&)
        {
        }
    }

    try
    {
        exif.PostParse();
    }
    catch (const dng_exception&)
    {
    }

    std::unique_ptr<dng_exif> clone(exif.Clone());
    if (clone->fSubjectAreaCount > 4 || clone->fCFARepeatRows > 8 || clone->fCFARepeatCols > 8 ||
        (clone->fSubjectAreaCount == 1) ||
        ((clone->fCFARepeatRows == 0) != (clone->fCFARepeatCols == 0)))
        std::abort();
    return 0;
}
