// EXIF, TIFF/EP, GPS and interoperability values of one image, plus the
// camera and lens values that maker notes or XMP supply.
//
// Absent values: a rational with denominator 0, an enumerated field of
// 0xFFFFFFFF, an empty text. Four-byte versions are packed big-end first
// (EXIF version "0231" is 0x30323331).

#pragma once

#include "dng/dng_date_time.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_rational.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_shared;
class dng_stream;
class dng_vector;

/// One image's EXIF record. Copyable by value; an engine may derive from it
/// and override the virtual parsing hooks. Used by one thread at a time.
class dng_exif
{
public:
    dng_string fImageDescription;
    dng_string fMake;
    dng_string fModel;
    dng_string fSoftware;
    dng_string fArtist;
    dng_string fCopyright;
    dng_string fCopyright2;
    dng_string fUserComment;

    dng_date_time_info fDateTime;
    dng_date_time_location fDateTimeLocation;
    dng_date_time_info fDateTimeOriginal;
    dng_date_time_location fDateTimeOriginalLocation;
    dng_date_time_info fDateTimeDigitized;
    dng_date_time_location fDateTimeDigitizedLocation;

    uint32 fTIFFEPStandardID = 0;
    uint32 fExifVersion = 0;
    uint32 fFlashPixVersion = 0;

    dng_urational fExposureTime;
    dng_urational fFNumber;
    dng_srational fShutterSpeedValue;
    dng_urational fApertureValue;
    dng_srational fBrightnessValue;
    dng_srational fExposureBiasValue;
    dng_urational fMaxApertureValue;
    dng_urational fFocalLength;
    dng_urational fDigitalZoomRatio;
    dng_urational fExposureIndex;
    dng_urational fSubjectDistance;
    dng_urational fGamma;
    dng_urational fBatteryLevel;
    dng_string fBatteryLevelText;

    uint32 fExposureProgram = 0xFFFFFFFF;
    uint32 fMeteringMode = 0xFFFFFFFF;
    uint32 fLightSource = 0xFFFFFFFF;
    uint32 fFlash = 0xFFFFFFFF;
    /// Which parts of fFlash are known: bit 0 fired, bits 1-2 return, bits
    /// 3-4 mode, bit 5 function, bit 6 red-eye.
    uint32 fFlashMask = 0xFFFF;
    uint32 fSensingMethod = 0xFFFFFFFF;
    uint32 fColorSpace = 0xFFFFFFFF;
    uint32 fFileSource = 0xFFFFFFFF;
    uint32 fSceneType = 0xFFFFFFFF;
    uint32 fCustomRendered = 0xFFFFFFFF;
    uint32 fExposureMode = 0xFFFFFFFF;
    uint32 fWhiteBalance = 0xFFFFFFFF;
    uint32 fSceneCaptureType = 0xFFFFFFFF;
    uint32 fGainControl = 0xFFFFFFFF;
    uint32 fContrast = 0xFFFFFFFF;
    uint32 fSaturation = 0xFFFFFFFF;
    uint32 fSharpness = 0xFFFFFFFF;
    uint32 fSubjectDistanceRange = 0xFFFFFFFF;
    uint32 fSelfTimerMode = 0xFFFFFFFF;
    uint32 fImageNumber = 0xFFFFFFFF;

    uint32 fFocalLengthIn35mmFilm = 0;
    uint32 fISOSpeedRatings[3] = {0, 0, 0};
    uint32 fSensitivityType = 0;
    uint32 fStandardOutputSensitivity = 0;
    uint32 fRecommendedExposureIndex = 0;
    uint32 fISOSpeed = 0;
    uint32 fISOSpeedLatitudeyyy = 0;
    uint32 fISOSpeedLatitudezzz = 0;

    /// Number of valid fSubjectArea entries: 0, or 2 to 4.
    uint32 fSubjectAreaCount = 0;
    uint32 fSubjectArea[4] = {0, 0, 0, 0};

    uint32 fComponentsConfiguration = 0;
    dng_urational fCompressedBitsPerPixel;
    uint32 fPixelXDimension = 0;
    uint32 fPixelYDimension = 0;

    dng_urational fFocalPlaneXResolution;
    dng_urational fFocalPlaneYResolution;
    uint32 fFocalPlaneResolutionUnit = 0xFFFFFFFF;

    /// 0 (no pattern) or 1 to 8.
    uint32 fCFARepeatRows = 0;
    uint32 fCFARepeatCols = 0;
    /// Indexed [row][column].
    uint8 fCFAPattern[8][8];

    dng_fingerprint fImageUniqueID;

    uint32 fGPSVersionID = 0;
    dng_string fGPSLatitudeRef;
    dng_urational fGPSLatitude[3];
    dng_string fGPSLongitudeRef;
    dng_urational fGPSLongitude[3];
    uint32 fGPSAltitudeRef = 0xFFFFFFFF;
    dng_urational fGPSAltitude;
    dng_urational fGPSTimeStamp[3];
    dng_string fGPSSatellites;
    dng_string fGPSStatus;
    dng_string fGPSMeasureMode;
    dng_urational fGPSDOP;
    dng_string fGPSSpeedRef;
    dng_urational fGPSSpeed;
    dng_string fGPSTrackRef;
    dng_urational fGPSTrack;
    dng_string fGPSImgDirectionRef;
    dng_urational fGPSImgDirection;
    dng_string fGPSMapDatum;
    dng_string fGPSDestLatitudeRef;
    dng_urational fGPSDestLatitude[3];
    dng_string fGPSDestLongitudeRef;
    dng_urational fGPSDestLongitude[3];
    dng_string fGPSDestBearingRef;
    dng_urational fGPSDestBearing;
    dng_string fGPSDestDistanceRef;
    dng_urational fGPSDestDistance;
    dng_string fGPSProcessingMethod;
    dng_string fGPSAreaInformation;
    dng_string fGPSDateStamp;
    uint32 fGPSDifferential = 0xFFFFFFFF;
    dng_urational fGPSHPositioningError;

    dng_string fInteroperabilityIndex;
    uint32 fInteroperabilityVersion = 0;
    dng_string fRelatedImageFileFormat;
    uint32 fRelatedImageWidth = 0;
    uint32 fRelatedImageLength = 0;

    dng_string fCameraSerialNumber;
    /// Minimum and maximum focal length, then the largest apertures
    /// (f-numbers) at those two focal lengths.
    dng_urational fLensInfo[4];
    dng_string fLensID;
    dng_string fLensMake;
    dng_string fLensName;
    dng_string fLensSerialNumber;
    bool fLensNameFromExif = false;
    dng_urational fApproximateFocusDistance;
    dng_srational fFlashCompensation;
    dng_string fOwnerName;
    dng_string fFirmware;

    dng_srational fTemperature;
    dng_urational fHumidity;
    dng_urational fPressure;
    dng_srational fWaterDepth;
    dng_urational fAcceleration;
    dng_srational fCameraElevationAngle;

    dng_string fTitle;
    dng_srational fLensDistortInfo[4];
    dng_urational fNeutralDensityFactor;

    /// Every field at its absent value.
    dng_exif();
    dng_exif(const dng_exif&) = default;
    dng_exif& operator=(const dng_exif&) = default;
    virtual ~dng_exif();

    /// A new heap copy of every field; the caller owns it.
    virtual dng_exif* Clone() const;

    /// Offers one directory entry, the stream positioned at its value.
    /// Dispatches by parent code (0 IFD 0, 34665 EXIF, 34853 GPS, 40965
    /// interoperability; `isMainIFD` also admits the main image's own
    /// directory) and returns true when the entry was taken. A refused entry
    /// leaves every field unchanged. `shared` and `tagOffset` are passed on
    /// for derived classes and not used here. Throws 100011 when a value
    /// runs past the stream's end and 100016 on arithmetic overflow.
    virtual bool ParseTag(dng_stream& stream, dng_shared* shared, uint32 parentCode,
                          bool isMainIFD, uint32 tagCode, uint32 tagType, uint32 tagCount,
                          uint64 tagOffset);

    /// Fix-ups once every tag is read: a missing DateTime taken from
    /// DateTimeOriginal, ISO from the sensitivity tags or the exposure
    /// index, and GPS fields of an image without position dropped.
    virtual void PostParse();

    /// Back to the state of a new object.
    void Reset();

    /// Copies the three dates with their location records.
    void CopyDateTimesFrom(const dng_exif& other);

    /// Copies every GPS field and nothing else.
    void CopyGPSFrom(const dng_exif& other);

    /// Replaces fDateTime; fDateTimeLocation is kept.
    void SetDateTime(const dng_date_time_info& dt) { fDateTime = dt; }

    /// Sets fExposureTime and fShutterSpeedValue from seconds, optionally
    /// snapped to a nominal shutter time. Out-of-range input (outside 2^-30
    /// to 2^30 seconds, or not a number) leaves both absent.
    void SetExposureTime(real64 seconds, bool snap = true);

    /// From an APEX shutter value, only while fExposureTime is absent.
    void SetShutterSpeedValue(real64 apex);

    /// Sets fFNumber and fApertureValue; outside 0 < fs <= 32768 both
    /// become absent.
    void SetFNumber(real64 fs);

    /// From an APEX aperture value, only while fFNumber is absent.
    void SetApertureValue(real64 apex);

    bool ExifVersionAtLeast0230() const { return fExifVersion >= 0x30323330; }
    bool ExifVersionAtLeast0231() const { return fExifVersion >= 0x30323331; }
    void SetExifVersion0231() { fExifVersion = 0x30323331; }

    /// All four fLensDistortInfo values present.
    bool HasLensDistortInfo() const;

    /// Stores exactly four values; any other size changes nothing. Throws
    /// 100000 for values too large for a signed rational.
    void SetLensDistortInfo(const dng_vector& params);

    /// The nominal shutter time nearest to `seconds`; 0 for zero or less.
    static real64 SnapExposureTime(real64 seconds);

    /// An f-number as a short decimal fraction (28/10 for 2.8).
    static dng_urational EncodeFNumber(real64 fs);

    static real64 ApertureValueToFNumber(real64 apex);
    static real64 FNumberToApertureValue(real64 fs);

    /// The per-directory parsers behind ParseTag; same arguments, true when
    /// the entry was taken. Each accepts the entry whatever the parent code:
    /// ParseTag does the directory selection.
    virtual bool ParseIFD0Tag(dng_stream& stream, dng_shared* shared, uint32 parentCode,
                              uint32 tagCode, uint32 tagType, uint32 tagCount, uint64 tagOffset);
    virtual bool ParseMainIFDTag(dng_stream& stream, dng_shared* shared, uint32 parentCode,
                                 uint32 tagCode, uint32 tagType, uint32 tagCount,
                                 uint64 tagOffset);
    virtual bool ParseExifTag(dng_stream& stream, dng_shared* shared, uint32 parentCode,
                              uint32 tagCode, uint32 tagType, uint32 tagCount, uint64 tagOffset);
    virtual bool ParseGPSTag(dng_stream& stream, dng_shared* shared, uint32 parentCode,
                             uint32 tagCode, uint32 tagType, uint32 tagCount, uint64 tagOffset);
    virtual bool ParseInteropTag(dng_stream& stream, dng_shared* shared, uint32 parentCode,
                                 uint32 tagCode, uint32 tagType, uint32 tagCount,
                                 uint64 tagOffset);

private:
    // Raises fExifVersion to 0231 when it is older; tags introduced by that
    // version imply it.
    void RaiseExifVersionTo0231();
};
