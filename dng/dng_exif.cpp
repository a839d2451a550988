#include "dng/dng_exif.h"

#include <algorithm>
#include <cmath>

#include "dng/dng_matrix.h"
#include "dng/dng_utils.h"

namespace
{

// Shutter times that cameras actually offer, longest first. Matching walks
// the table in this order, so where two entries overlap within the 2%
// tolerance the longer one wins.
constexpr real64 kNominalExposureTimes[] = {
    30.0,           25.0,           20.0,           15.0,           13.0,
    10.0,           8.0,            6.0,            5.0,            4.0,
    3.2,            3.0,            2.5,            2.0,            1.6,
    1.5,            1.3,            1.0,            0.8,            0.7,
    0.6,            0.5,            0.4,            0.3,            0.25,
    1.0 / 5.0,      1.0 / 6.0,      1.0 / 8.0,      1.0 / 10.0,     1.0 / 13.0,
    1.0 / 15.0,     1.0 / 20.0,     1.0 / 25.0,     1.0 / 30.0,     1.0 / 40.0,
    1.0 / 45.0,     1.0 / 50.0,     1.0 / 60.0,     1.0 / 80.0,     1.0 / 90.0,
    1.0 / 100.0,    1.0 / 125.0,    1.0 / 160.0,    1.0 / 180.0,    1.0 / 200.0,
    1.0 / 250.0,    1.0 / 320.0,    1.0 / 350.0,    1.0 / 400.0,    1.0 / 500.0,
    1.0 / 640.0,    1.0 / 750.0,    1.0 / 800.0,    1.0 / 1000.0,   1.0 / 1250.0,
    1.0 / 1500.0,   1.0 / 1600.0,   1.0 / 2000.0,   1.0 / 2500.0,   1.0 / 3000.0,
    1.0 / 3200.0,   1.0 / 4000.0,   1.0 / 5000.0,   1.0 / 6000.0,   1.0 / 6400.0,
    1.0 / 8000.0,   1.0 / 10000.0,  1.0 / 12000.0,  1.0 / 12800.0,  1.0 / 16000.0,
};

static_assert(sizeof(kNominalExposureTimes) / sizeof(kNominalExposureTimes[0]) == 70);

bool MatchNominal(real64 v, real64& nominal)
{
    for (real64 t : kNominalExposureTimes)
    {
        if (v >= 0.98 * t && v <= 1.02 * t)
        {
            nominal = t;
            return true;
        }
    }
    return false;
}

// Many cameras label times on a power-of-two scale (1/64 for "1/60",
// 1/256 for "1/250"); the scaled retries catch those.
bool MatchWithScale(real64 x, real64& nominal)
{
    if (x >= 0.1)
        return MatchNominal(x, nominal);
    if (x >= 0.01)
        return MatchNominal(x, nominal) || MatchNominal(x * 1.0666666666666667, nominal);
    return MatchNominal(x, nominal) || MatchNominal(x * 1.024, nominal);
}

real64 RoundExposureTime(real64 x)
{
    if (x >= 10.0)
        return std::floor(x + 0.5);
    if (x >= 0.5)
        return std::floor(10.0 * x + 0.5) * 0.1;

    real64 n;
    if (x >= 0.05)
        n = 1.0;
    else if (x >= 0.007692307692307693)
        n = 0.2;
    else if (x >= 0.0013333333333333333)
        n = 0.1;
    else if (x >= 0.0007692307692307692)
        n = 0.02;
    else if (x >= 6.666666666666667e-05)
        n = 0.01;
    else
        n = 0.001;
    return n / std::floor(n / x + 0.5);
}

} // namespace

dng_exif::dng_exif()
{
    for (auto& row : fCFAPattern)
        std::fill(std::begin(row), std::end(row), uint8(255));
}

dng_exif::~dng_exif() = default;

dng_exif* dng_exif::Clone() const
{
    return new dng_exif(*this);
}

void dng_exif::Reset()
{
    // Only the base part: a derived engine class resets its own fields.
    dng_exif::operator=(dng_exif());
}

void dng_exif::CopyDateTimesFrom(const dng_exif& other)
{
    fDateTimeOriginal = other.fDateTimeOriginal;
    fDateTimeOriginalLocation = other.fDateTimeOriginalLocation;
    fDateTimeDigitized = other.fDateTimeDigitized;
    fDateTimeDigitizedLocation = other.fDateTimeDigitizedLocation;
    fDateTime = other.fDateTime;
    fDateTimeLocation = other.fDateTimeLocation;
}

void dng_exif::CopyGPSFrom(const dng_exif& other)
{
    fGPSVersionID = other.fGPSVersionID;
    fGPSLatitudeRef = other.fGPSLatitudeRef;
    std::copy_n(other.fGPSLatitude, 3, fGPSLatitude);
    fGPSLongitudeRef = other.fGPSLongitudeRef;
    std::copy_n(other.fGPSLongitude, 3, fGPSLongitude);
    fGPSAltitudeRef = other.fGPSAltitudeRef;
    fGPSAltitude = other.fGPSAltitude;
    std::copy_n(other.fGPSTimeStamp, 3, fGPSTimeStamp);
    fGPSSatellites = other.fGPSSatellites;
    fGPSStatus = other.fGPSStatus;
    fGPSMeasureMode = other.fGPSMeasureMode;
    fGPSDOP = other.fGPSDOP;
    fGPSSpeedRef = other.fGPSSpeedRef;
    fGPSSpeed = other.fGPSSpeed;
    fGPSTrackRef = other.fGPSTrackRef;
    fGPSTrack = other.fGPSTrack;
    fGPSImgDirectionRef = other.fGPSImgDirectionRef;
    fGPSImgDirection = other.fGPSImgDirection;
    fGPSMapDatum = other.fGPSMapDatum;
    fGPSDestLatitudeRef = other.fGPSDestLatitudeRef;
    std::copy_n(other.fGPSDestLatitude, 3, fGPSDestLatitude);
    fGPSDestLongitudeRef = other.fGPSDestLongitudeRef;
    std::copy_n(other.fGPSDestLongitude, 3, fGPSDestLongitude);
    fGPSDestBearingRef = other.fGPSDestBearingRef;
    fGPSDestBearing = other.fGPSDestBearing;
    fGPSDestDistanceRef = other.fGPSDestDistanceRef;
    fGPSDestDistance = other.fGPSDestDistance;
    fGPSProcessingMethod = other.fGPSProcessingMethod;
    fGPSAreaInformation = other.fGPSAreaInformation;
    fGPSDateStamp = other.fGPSDateStamp;
    fGPSDifferential = other.fGPSDifferential;
    fGPSHPositioningError = other.fGPSHPositioningError;
}

real64 dng_exif::SnapExposureTime(real64 x)
{
    if (x <= 0.0)
        return 0.0;

    real64 nominal = 0.0;
    if (MatchWithScale(x, nominal))
        return nominal;

    x = RoundExposureTime(x);
    if (MatchWithScale(x, nominal))
        return nominal;
    return x;
}

void dng_exif::SetExposureTime(real64 x, bool snap)
{
    fExposureTime.Clear();
    fShutterSpeedValue.Clear();

    if (snap)
        x = SnapExposureTime(x);

    // Written so that NaN fails too.
    if (!(x >= std::ldexp(1.0, -30) && x <= std::ldexp(1.0, 30)))
        return;

    if (x >= 100.0)
    {
        fExposureTime.Set_real64(x, 1);
    }
    else if (x >= 1.0)
    {
        fExposureTime.Set_real64(x, 10);
        fExposureTime.ReduceByFactor(10);
    }
    else if (x <= 0.1)
    {
        fExposureTime = dng_urational(1, Floor_uint32(1.0 / x + 0.5));
    }
    else
    {
        fExposureTime.Set_real64(x, 100);
        fExposureTime.ReduceByFactor(10);
        for (uint32 k = 2; k <= 9; ++k)
        {
            const real64 ratio = (1.0 / k) / x;
            if (ratio >= 0.99 && ratio <= 1.01)
            {
                fExposureTime = dng_urational(1, k);
                break;
            }
        }
    }

    fShutterSpeedValue.Set_real64(-std::log2(fExposureTime.As_real64()), 1000000);
    fShutterSpeedValue.ReduceByFactor(10);
}

void dng_exif::SetShutterSpeedValue(real64 apex)
{
    if (fExposureTime.NotValid())
        SetExposureTime(std::pow(2.0, -apex), true);
}

dng_urational dng_exif::EncodeFNumber(real64 fs)
{
    dng_urational result;
    if (fs > 10.0)
    {
        result.Set_real64(fs, 1);
    }
    else
    {
        result.Set_real64(fs, fs >= 1.0 ? 10 : 100);
        result.ReduceByFactor(10);
    }
    return result;
}

void dng_exif::SetFNumber(real64 fs)
{
    fFNumber.Clear();
    fApertureValue.Clear();

    if (!(fs > 0.0 && fs <= 32768.0))
        return;

    fFNumber = EncodeFNumber(fs);

    const real64 av = 2.0 * std::log2(fFNumber.As_real64());
    if (av >= 0.0 && av <= 99.99)
    {
        fApertureValue.Set_real64(av, 1000000);
        fApertureValue.ReduceByFactor(10);
    }
}

void dng_exif::SetApertureValue(real64 apex)
{
    if (fFNumber.NotValid())
        SetFNumber(ApertureValueToFNumber(apex));
}

real64 dng_exif::ApertureValueToFNumber(real64 apex)
{
    return std::pow(2.0, apex / 2.0);
}

real64 dng_exif::FNumberToApertureValue(real64 fs)
{
    return 2.0 * std::log(fs) / std::log(2.0);
}

bool dng_exif::HasLensDistortInfo() const
{
    return std::all_of(std::begin(fLensDistortInfo), std::end(fLensDistortInfo),
                       [](const dng_srational& r) { return r.IsValid(); });
}

void dng_exif::SetLensDistortInfo(const dng_vector& params)
{
    if (params.Count() != 4)
        return;

    // Converted into a copy first so a value that does not fit leaves the
    // old parameters whole.
    dng_srational values[4];
    for (uint32 i = 0; i < 4; ++i)
        values[i].Set_real64(params[i], 0);
    std::copy_n(values, 4, fLensDistortInfo);
}

void dng_exif::RaiseExifVersionTo0231()
{
    if (!ExifVersionAtLeast0231())
        SetExifVersion0231();
}

void dng_exif::PostParse()
{
    if (fDateTime.NotValid() && fDateTimeOriginal.IsValid())
        fDateTime = fDateTimeOriginal; // the location record stays where DateTime was

    if (fISOSpeedRatings[0] == 0 || fISOSpeedRatings[0] == 65535)
    {
        const uint32 t = fSensitivityType;
        if (fRecommendedExposureIndex != 0 && (t == 2 || t == 4 || t == 6 || t == 7))
            fISOSpeedRatings[0] = fRecommendedExposureIndex;
        else if (fStandardOutputSensitivity != 0 && (t == 1 || t == 4 || t == 5 || t == 7))
            fISOSpeedRatings[0] = fStandardOutputSensitivity;
        else if (fISOSpeed != 0 && (t == 3 || t == 5 || t == 6 || t == 7))
            fISOSpeedRatings[0] = fISOSpeed;
    }

    if (fISOSpeedRatings[0] == 0 && fExposureIndex.IsValid())
        fISOSpeedRatings[0] = Floor_uint32(std::max(0.0, fExposureIndex.As_real64() + 0.5));

    if (fGPSAltitude.NotValid())
        fGPSAltitudeRef = 0xFFFFFFFF;

    if (fGPSLatitude[0].NotValid() && fGPSLongitude[0].NotValid() && fGPSAltitude.NotValid() &&
        fGPSTimeStamp[0].NotValid() && fGPSDateStamp.IsEmpty())
    {
        fGPSVersionID = 0;
    }
}
