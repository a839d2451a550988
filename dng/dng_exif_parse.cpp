// Claiming directory entries for dng_exif. Values are read through the
// stream's converting readers, so a tag stored with an unusual field type
// still fills its field; only the type and count tests that guard against
// misreading a value refuse an entry. Multi-value fields are read into
// locals first so that a refused or truncated entry leaves them untouched.

#include <algorithm>
#include <cmath>

#include "dng/dng_exif.h"
#include "dng/dng_parse_utils.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_tag_types.h"

namespace
{

template <typename Member>
struct FieldEntry
{
    uint32 code;
    Member dng_exif::*field;
};

using UIntEntry = FieldEntry<uint32>;
using URationalEntry = FieldEntry<dng_urational>;
using SRationalEntry = FieldEntry<dng_srational>;
using TextEntry = FieldEntry<dng_string>;

template <typename Member, std::size_t N>
Member dng_exif::* FindField(const FieldEntry<Member> (&table)[N], uint32 code)
{
    for (const auto& entry : table)
        if (entry.code == code)
            return entry.field;
    return nullptr;
}

constexpr UIntEntry kExifUInt[] = {
    {tcExposureProgram, &dng_exif::fExposureProgram},
    {tcSelfTimerMode, &dng_exif::fSelfTimerMode},
    {tcStandardOutputSensitivity, &dng_exif::fStandardOutputSensitivity},
    {tcRecommendedExposureIndex, &dng_exif::fRecommendedExposureIndex},
    {tcISOSpeed, &dng_exif::fISOSpeed},
    {tcISOSpeedLatitudeyyy, &dng_exif::fISOSpeedLatitudeyyy},
    {tcISOSpeedLatitudezzz, &dng_exif::fISOSpeedLatitudezzz},
    {tcMeteringMode, &dng_exif::fMeteringMode},
    {tcLightSource, &dng_exif::fLightSource},
    {tcFlash, &dng_exif::fFlash},
    {tcImageNumber, &dng_exif::fImageNumber},
    {tcColorSpace, &dng_exif::fColorSpace},
    {tcPixelXDimension, &dng_exif::fPixelXDimension},
    {tcPixelYDimension, &dng_exif::fPixelYDimension},
    {tcCustomRendered, &dng_exif::fCustomRendered},
    {tcExposureMode, &dng_exif::fExposureMode},
    {tcWhiteBalance, &dng_exif::fWhiteBalance},
    {tcFocalLengthIn35mmFilm, &dng_exif::fFocalLengthIn35mmFilm},
    {tcSceneCaptureType, &dng_exif::fSceneCaptureType},
    {tcGainControl, &dng_exif::fGainControl},
    {tcContrast, &dng_exif::fContrast},
    {tcSaturation, &dng_exif::fSaturation},
    {tcSharpness, &dng_exif::fSharpness},
    {tcSubjectDistanceRange, &dng_exif::fSubjectDistanceRange},
    {tcFocalPlaneResolutionUnitExif, &dng_exif::fFocalPlaneResolutionUnit},
    {tcSensingMethodExif, &dng_exif::fSensingMethod},
};

constexpr URationalEntry kExifURational[] = {
    {tcCompressedBitsPerPixel, &dng_exif::fCompressedBitsPerPixel},
    {tcMaxApertureValue, &dng_exif::fMaxApertureValue},
    {tcDigitalZoomRatio, &dng_exif::fDigitalZoomRatio},
    {tcGamma, &dng_exif::fGamma},
    {tcExposureIndex, &dng_exif::fExposureIndex},
    {tcExposureIndexExif, &dng_exif::fExposureIndex},
    {tcFocalPlaneXResolutionExif, &dng_exif::fFocalPlaneXResolution},
    {tcFocalPlaneYResolutionExif, &dng_exif::fFocalPlaneYResolution},
};

constexpr SRationalEntry kExifSRational[] = {
    {tcBrightnessValue, &dng_exif::fBrightnessValue},
    {tcExposureBiasValue, &dng_exif::fExposureBiasValue},
};

// Environmental values arrived with EXIF 2.31: a file carrying them is at
// least that version whatever its version tag says.
constexpr URationalEntry kExif0231URational[] = {
    {tcHumidity, &dng_exif::fHumidity},
    {tcPressure, &dng_exif::fPressure},
    {tcAcceleration, &dng_exif::fAcceleration},
};

constexpr SRationalEntry kExif0231SRational[] = {
    {tcTemperature, &dng_exif::fTemperature},
    {tcWaterDepth, &dng_exif::fWaterDepth},
    {tcCameraElevationAngle, &dng_exif::fCameraElevationAngle},
};

constexpr TextEntry kExifText[] = {
    {tcLensMakeExif, &dng_exif::fLensMake},
    {tcLensSerialNumberExif, &dng_exif::fLensSerialNumber},
    {tcCameraOwnerNameExif, &dng_exif::fOwnerName},
    {tcCameraSerialNumberExif, &dng_exif::fCameraSerialNumber},
};

constexpr UIntEntry kExifPacked4[] = {
    {tcExifVersion, &dng_exif::fExifVersion},
    {tcComponentsConfiguration, &dng_exif::fComponentsConfiguration},
    {tcFlashPixVersion, &dng_exif::fFlashPixVersion},
};

constexpr TextEntry kIFD0Text[] = {
    {tcImageDescription, &dng_exif::fImageDescription},
    {tcMake, &dng_exif::fMake},
    {tcModel, &dng_exif::fModel},
    {tcSoftware, &dng_exif::fSoftware},
    {tcArtist, &dng_exif::fArtist},
    {tcCameraSerialNumberLegacy, &dng_exif::fCameraSerialNumber},
    {tcCameraSerialNumber, &dng_exif::fCameraSerialNumber},
};

constexpr TextEntry kGPSText[] = {
    {tcGPSLatitudeRef, &dng_exif::fGPSLatitudeRef},
    {tcGPSLongitudeRef, &dng_exif::fGPSLongitudeRef},
    {tcGPSSatellites, &dng_exif::fGPSSatellites},
    {tcGPSStatus, &dng_exif::fGPSStatus},
    {tcGPSMeasureMode, &dng_exif::fGPSMeasureMode},
    {tcGPSSpeedRef, &dng_exif::fGPSSpeedRef},
    {tcGPSTrackRef, &dng_exif::fGPSTrackRef},
    {tcGPSImgDirectionRef, &dng_exif::fGPSImgDirectionRef},
    {tcGPSMapDatum, &dng_exif::fGPSMapDatum},
    {tcGPSDestLatitudeRef, &dng_exif::fGPSDestLatitudeRef},
    {tcGPSDestLongitudeRef, &dng_exif::fGPSDestLongitudeRef},
    {tcGPSDestBearingRef, &dng_exif::fGPSDestBearingRef},
    {tcGPSDestDistanceRef, &dng_exif::fGPSDestDistanceRef},
    {tcGPSDateStamp, &dng_exif::fGPSDateStamp},
};

constexpr URationalEntry kGPSURational[] = {
    {tcGPSAltitude, &dng_exif::fGPSAltitude},
    {tcGPSDOP, &dng_exif::fGPSDOP},
    {tcGPSSpeed, &dng_exif::fGPSSpeed},
    {tcGPSTrack, &dng_exif::fGPSTrack},
    {tcGPSImgDirection, &dng_exif::fGPSImgDirection},
    {tcGPSDestBearing, &dng_exif::fGPSDestBearing},
    {tcGPSDestDistance, &dng_exif::fGPSDestDistance},
    {tcGPSHPositioningError, &dng_exif::fGPSHPositioningError},
};

using Triple = dng_urational[3];

struct TripleEntry
{
    uint32 code;
    Triple dng_exif::*field;
};

constexpr TripleEntry kGPSTriple[] = {
    {tcGPSLatitude, &dng_exif::fGPSLatitude},
    {tcGPSLongitude, &dng_exif::fGPSLongitude},
    {tcGPSTimeStamp, &dng_exif::fGPSTimeStamp},
    {tcGPSDestLatitude, &dng_exif::fGPSDestLatitude},
    {tcGPSDestLongitude, &dng_exif::fGPSDestLongitude},
};

constexpr TextEntry kGPSEncodedText[] = {
    {tcGPSProcessingMethod, &dng_exif::fGPSProcessingMethod},
    {tcGPSAreaInformation, &dng_exif::fGPSAreaInformation},
};

constexpr TextEntry kInteropText[] = {
    {tcInteroperabilityIndex, &dng_exif::fInteroperabilityIndex},
    {tcRelatedImageFileFormat, &dng_exif::fRelatedImageFileFormat},
};

constexpr UIntEntry kInteropUInt[] = {
    {tcRelatedImageWidth, &dng_exif::fRelatedImageWidth},
    {tcRelatedImageLength, &dng_exif::fRelatedImageLength},
};

// Four raw bytes, first byte on top: how versions and the components
// configuration are packed.
uint32 GetPacked4(dng_stream& stream)
{
    uint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | stream.Get_uint8();
    return value;
}

void ParseText(dng_stream& stream, uint32 parentCode, uint32 tagCode, uint32 tagCount,
               dng_string& s)
{
    ParseStringTag(parentCode, tagCode, stream, tagCount, s, true);
}

dng_urational ClearIfNotPositive(dng_urational r)
{
    if (r.d != 0 && r.n == 0)
        r.Clear();
    return r;
}

// LensInfo and LensSpecification: four rationals or nothing.
bool ParseLensInfo(dng_stream& stream, uint32 tagType, uint32 tagCount, dng_urational (&info)[4])
{
    if (tagCount != 4)
        return false;
    dng_urational values[4];
    for (auto& v : values)
        v = ClearIfNotPositive(stream.TagValue_urational(tagType));
    std::copy_n(values, 4, info);
    return true;
}

// The EXIF date text; `location` records where it was so that a later
// in-place update can rewrite it.
bool ParseDate(dng_stream& stream, uint32 parentCode, uint32 tagCode, uint32 tagType,
               uint32 tagCount, dng_date_time_info& info, dng_date_time_location& location)
{
    const uint64 position = stream.PositionInOriginalFile();
    dng_date_time dt;
    if (!ParseDateTimeTag(parentCode, tagCode, stream, tagType, tagCount, dt))
        return false;
    info.SetDateTime(dt);
    location = dng_date_time_location(position, dng_date_time_location::kFormatExifText);
    return true;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool dng_exif::ParseTag(dng_stream& stream, dng_shared* shared, uint32 parentCode, bool isMainIFD,
                        uint32 tagCode, uint32 tagType, uint32 tagCount, uint64 tagOffset)
{
    if (parentCode == 0 &&
        ParseIFD0Tag(stream, shared, parentCode, tagCode, tagType, tagCount, tagOffset))
        return true;

    if ((parentCode == 0 || isMainIFD) &&
        ParseMainIFDTag(stream, shared, parentCode, tagCode, tagType, tagCount, tagOffset))
        return true;

    // Some writers put EXIF values straight into IFD 0.
    if (parentCode == 0 || parentCode == tcExifIFD)
        return ParseExifTag(stream, shared, parentCode, tagCode, tagType, tagCount, tagOffset);
    if (parentCode == tcGPSInfo)
        return ParseGPSTag(stream, shared, parentCode, tagCode, tagType, tagCount, tagOffset);
    if (parentCode == tcInteroperabilityIFD)
        return ParseInteropTag(stream, shared, parentCode, tagCode, tagType, tagCount, tagOffset);
    return false;
}

bool dng_exif::ParseIFD0Tag(dng_stream& stream, dng_shared*, uint32 parentCode, uint32 tagCode,
                            uint32 tagType, uint32 tagCount, uint64)
{
    if (auto field = FindField(kIFD0Text, tagCode))
    {
        ParseText(stream, parentCode, tagCode, tagCount, this->*field);
        return true;
    }

    switch (tagCode)
    {
    case tcDateTime:
        return ParseDate(stream, parentCode, tagCode, tagType, tagCount, fDateTime,
                         fDateTimeLocation);

    case tcCopyright:
        ParseDualStringTag(parentCode, tagCode, stream, tagCount, fCopyright, fCopyright2);
        return true;

    case tcTIFF_EP_StandardID:
        fTIFFEPStandardID = GetPacked4(stream);
        return true;

    case tcLensInfo:
        return ParseLensInfo(stream, tagType, tagCount, fLensInfo);

    default:
        return false;
    }
}

bool dng_exif::ParseMainIFDTag(dng_stream& stream, dng_shared*, uint32, uint32 tagCode,
                               uint32 tagType, uint32, uint64)
{
    switch (tagCode)
    {
    case tcFocalPlaneXResolution:
        fFocalPlaneXResolution = stream.TagValue_urational(tagType);
        return true;
    case tcFocalPlaneYResolution:
        fFocalPlaneYResolution = stream.TagValue_urational(tagType);
        return true;
    case tcFocalPlaneResolutionUnit:
        fFocalPlaneResolutionUnit = stream.TagValue_uint32(tagType);
        return true;
    case tcSensingMethod:
        fSensingMethod = stream.TagValue_uint32(tagType);
        return true;
    default:
        return false;
    }
}

bool dng_exif::ParseExifTag(dng_stream& stream, dng_shared*, uint32 parentCode, uint32 tagCode,
                            uint32 tagType, uint32 tagCount, uint64)
{
    if (auto field = FindField(kExifUInt, tagCode))
    {
        this->*field = stream.TagValue_uint32(tagType);
        return true;
    }
    if (auto field = FindField(kExifURational, tagCode))
    {
        this->*field = stream.TagValue_urational(tagType);
        return true;
    }
    if (auto field = FindField(kExifSRational, tagCode))
    {
        this->*field = stream.TagValue_srational(tagType);
        return true;
    }
    if (auto field = FindField(kExif0231URational, tagCode))
    {
        this->*field = stream.TagValue_urational(tagType);
        RaiseExifVersionTo0231();
        return true;
    }
    if (auto field = FindField(kExif0231SRational, tagCode))
    {
        this->*field = stream.TagValue_srational(tagType);
        RaiseExifVersionTo0231();
        return true;
    }
    if (auto field = FindField(kExifText, tagCode))
    {
        ParseText(stream, parentCode, tagCode, tagCount, this->*field);
        return true;
    }
    if (auto field = FindField(kExifPacked4, tagCode))
    {
        this->*field = GetPacked4(stream);
        return true;
    }

    switch (tagCode)
    {
    case tcFileSource:
        fFileSource = stream.Get_uint8();
        return true;

    case tcSceneType:
        fSceneType = stream.Get_uint8();
        return true;

    case tcBatteryLevel:
        if (tagType == ttAscii)
            ParseText(stream, parentCode, tagCode, tagCount, fBatteryLevelText);
        else
            fBatteryLevel = stream.TagValue_urational(tagType);
        return true;

    case tcExposureTime:
        SetExposureTime(stream.TagValue_urational(tagType).As_real64(), true);
        return true;

    case tcFNumber:
        // A zero f-number leaves both FNumber and ApertureValue absent.
        SetFNumber(ClearIfNotPositive(stream.TagValue_urational(tagType)).As_real64());
        return true;

    case tcISOSpeedRatings:
    {
        const uint32 count = std::min<uint32>(tagCount, 3);
        uint32 values[3];
        for (uint32 i = 0; i < count; ++i)
            values[i] = stream.TagValue_uint32(tagType);
        std::copy_n(values, count, fISOSpeedRatings);
        return true;
    }

    case tcTimeZoneOffset:
    {
        // Hours east of UTC: the original time's zone, then (optionally)
        // the modification time's.
        const int32 originalZone = SafeInt32Mult(stream.TagValue_int32(tagType), 60);
        if (tagCount >= 2)
        {
            const int32 modifiedZone = SafeInt32Mult(stream.TagValue_int32(tagType), 60);
            fDateTime.SetZone(modifiedZone);
        }
        fDateTimeOriginal.SetZone(originalZone);
        return true;
    }

    case tcSensitivityType:
        fSensitivityType = stream.Get_uint16();
        return true;

    case tcDateTimeOriginal:
        return ParseDate(stream, parentCode, tagCode, tagType, tagCount, fDateTimeOriginal,
                         fDateTimeOriginalLocation);

    case tcDateTimeDigitized:
        return ParseDate(stream, parentCode, tagCode, tagType, tagCount, fDateTimeDigitized,
                         fDateTimeDigitizedLocation);

    case tcOffsetTime:
    case tcOffsetTimeOriginal:
    case tcOffsetTimeDigitized:
    {
        dng_string offset;
        ParseText(stream, parentCode, tagCode, tagCount, offset);
        dng_date_time_info& info = tagCode == tcOffsetTime           ? fDateTime
                                   : tagCode == tcOffsetTimeOriginal ? fDateTimeOriginal
                                                                     : fDateTimeDigitized;
        info.SetOffsetTime(offset);
        RaiseExifVersionTo0231();
        return true;
    }

    case tcShutterSpeedValue:
    {
        const dng_srational tv = stream.TagValue_srational(tagType);
        // An absent (0/0) APEX value must not turn into a one-second time.
        if (fExposureTime.NotValid() && tv.IsValid())
            SetExposureTime(std::pow(2.0, -tv.As_real64()), true);
        return true;
    }

    case tcApertureValue:
    {
        const dng_urational av = stream.TagValue_urational(tagType);
        if (fFNumber.NotValid() && av.IsValid())
            SetFNumber(ApertureValueToFNumber(av.As_real64()));
        return true;
    }

    case tcSubjectDistance:
        fSubjectDistance = stream.TagValue_urational(tagType);
        fApproximateFocusDistance = fSubjectDistance;
        return true;

    case tcFocalLength:
        fFocalLength = ClearIfNotPositive(stream.TagValue_urational(tagType));
        return true;

    case tcSubjectArea:
    case tcSubjectLocation:
    {
        if (tagCount < 2 || tagCount > 4)
            return false;
        uint32 values[4] = {0, 0, 0, 0};
        for (uint32 i = 0; i < tagCount; ++i)
            values[i] = stream.TagValue_uint32(tagType);
        fSubjectAreaCount = tagCount;
        std::copy_n(values, 4, fSubjectArea);
        return true;
    }

    case tcUserComment:
        ParseEncodedStringTag(parentCode, tagCode, stream, tagCount, fUserComment);
        return true;

    case tcSubsecTime:
    case tcSubsecTimeOriginal:
    case tcSubsecTimeDigitized:
    {
        dng_string subseconds;
        ParseText(stream, parentCode, tagCode, tagCount, subseconds);
        dng_date_time_info& info = tagCode == tcSubsecTime           ? fDateTime
                                   : tagCode == tcSubsecTimeOriginal ? fDateTimeOriginal
                                                                     : fDateTimeDigitized;
        info.SetSubseconds(subseconds);
        return true;
    }

    case tcCFAPatternExif:
    {
        if (tagCount < 5)
            return false;
        const uint32 cols = stream.Get_uint16();
        const uint32 rows = stream.Get_uint16();
        if (cols < 1 || cols > 8 || rows < 1 || rows > 8 || rows * cols + 4 != tagCount)
            return false;
        uint8 pattern[8][8];
        for (uint32 col = 0; col < cols; ++col)
            for (uint32 row = 0; row < rows; ++row)
                pattern[row][col] = stream.Get_uint8();
        fCFARepeatCols = cols;
        fCFARepeatRows = rows;
        for (uint32 row = 0; row < rows; ++row)
            for (uint32 col = 0; col < cols; ++col)
                fCFAPattern[row][col] = pattern[row][col];
        return true;
    }

    case tcImageUniqueID:
    {
        if (tagType != ttAscii || tagCount != 33)
            return false;
        dng_string text;
        ParseText(stream, parentCode, tagCode, tagCount, text);
        if (text.Length() != 32)
            return false;
        const char* digits = text.Get();
        dng_fingerprint id;
        for (uint32 i = 0; i < 16; ++i)
        {
            const int high = HexDigitValue(digits[2 * i]);
            const int low = HexDigitValue(digits[2 * i + 1]);
            if (high < 0 || low < 0)
                return false;
            id.data[i] = uint8(high << 4 | low);
        }
        fImageUniqueID = id;
        return true;
    }

    case tcLensSpecificationExif:
        return ParseLensInfo(stream, tagType, tagCount, fLensInfo);

    case tcLensModelExif:
        ParseText(stream, parentCode, tagCode, tagCount, fLensName);
        fLensNameFromExif = !fLensName.IsEmpty();
        return true;

    default:
        return false;
    }
}

bool dng_exif::ParseGPSTag(dng_stream& stream, dng_shared*, uint32 parentCode, uint32 tagCode,
                           uint32 tagType, uint32 tagCount, uint64)
{
    if (tagCode == tcGPSVersionID)
    {
        fGPSVersionID = GetPacked4(stream);
        return true;
    }
    if (auto field = FindField(kGPSText, tagCode))
    {
        if (tagType != ttAscii)
            return false;
        ParseText(stream, parentCode, tagCode, tagCount, this->*field);
        return true;
    }
    for (const TripleEntry& entry : kGPSTriple)
    {
        if (entry.code != tagCode)
            continue;
        if ((tagType != ttRational && tagType != ttSRational) || tagCount != 3)
            return false;
        dng_urational values[3];
        for (auto& v : values)
            v = stream.TagValue_urational(tagType);
        std::copy_n(values, 3, this->*entry.field);
        return true;
    }
    if (auto field = FindField(kGPSURational, tagCode))
    {
        if (tagType != ttRational)
            return false;
        this->*field = stream.TagValue_urational(tagType);
        return true;
    }
    if (auto field = FindField(kGPSEncodedText, tagCode))
    {
        if (tagType != ttUndefined)
            return false;
        ParseEncodedStringTag(parentCode, tagCode, stream, tagCount, this->*field);
        return true;
    }

    switch (tagCode)
    {
    case tcGPSAltitudeRef:
        fGPSAltitudeRef = stream.TagValue_uint32(tagType);
        return true;
    case tcGPSDifferential:
        fGPSDifferential = stream.TagValue_uint32(tagType);
        return true;
    default:
        return false;
    }
}

bool dng_exif::ParseInteropTag(dng_stream& stream, dng_shared*, uint32 parentCode, uint32 tagCode,
                               uint32 tagType, uint32 tagCount, uint64)
{
    if (auto field = FindField(kInteropText, tagCode))
    {
        ParseText(stream, parentCode, tagCode, tagCount, this->*field);
        return true;
    }
    if (auto field = FindField(kInteropUInt, tagCode))
    {
        this->*field = stream.TagValue_uint32(tagType);
        return true;
    }
    if (tagCode == tcInteroperabilityVersion)
    {
        fInteroperabilityVersion = GetPacked4(stream);
        return true;
    }
    return false;
}
