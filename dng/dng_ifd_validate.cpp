// The rules a DNG reader applies before trusting one directory.

#include "dng/dng_exceptions.h"
#include "dng/dng_ifd.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_shared.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_utils.h"

namespace
{

constexpr uint32 kVersion_1_1 = 0x01010000;
constexpr uint32 kVersion_1_2 = 0x01020000;
constexpr uint32 kVersion_1_7 = 0x01070000;

// PhotometricInterpretation values.
constexpr uint32 piBlackIsZero = 1;
constexpr uint32 piRGB = 2;
constexpr uint32 piTransparencyMask = 4;
constexpr uint32 piYCbCr = 6;
constexpr uint32 piCFA = 32803;
constexpr uint32 piLinearRaw = 34892;
constexpr uint32 piDepth = 51177;
constexpr uint32 piPhotometricMask = 52527;
constexpr uint32 piRawGainMap = 52553;

// Compression values.
constexpr uint32 ccUncompressed = 1;
constexpr uint32 ccJPEG = 7;
constexpr uint32 ccDeflate = 8;
constexpr uint32 ccDeflateAlt = 9;
constexpr uint32 ccLossyJPEG = 34892;
constexpr uint32 ccJXL = 52546;

bool IsRaw(uint32 photometric)
{
    return photometric == piCFA || photometric == piLinearRaw || photometric == piRawGainMap;
}

bool InRange(uint32 x, uint32 lo, uint32 hi)
{
    return x >= lo && x <= hi;
}

bool IsKnownSubFileType(uint32 type)
{
    switch (type)
    {
    case 0:
    case 1:
    case 4:
    case 5:
    case 8:
    case 9:
    case 16:
    case 32:
    case 33:
    case 0x10001:
    case 0x10004:
        return true;
    default:
        return false;
    }
}

bool PhotometricFitsKind(const dng_ifd& ifd, uint32 colorPlanes)
{
    const uint32 pi = ifd.fPhotometricInterpretation;
    switch (ifd.fNewSubFileType)
    {
    case 4:
    case 5:
        return pi == piTransparencyMask;
    case 8:
    case 9:
        return pi == piDepth;
    case 32:
    case 33:
        return pi == piRawGainMap && (ifd.fSamplesPerPixel == 1 || ifd.fSamplesPerPixel == 3);
    case 0x10004:
        return pi == piPhotometricMask && ifd.fSamplesPerPixel == 1 &&
               ifd.fBitsPerSample[0] == 8;
    default:
        break;
    }

    const bool isMain = ifd.fNewSubFileType == 0;
    switch (pi)
    {
    case piBlackIsZero:
    case piRGB:
    case piYCbCr:
        return !isMain;
    case piCFA:
        return isMain && colorPlanes > 1;
    case piLinearRaw:
        return true;
    default:
        return false;
    }
}

bool SamplesFitPhotometric(const dng_ifd& ifd, bool isFloat, uint32 colorPlanes)
{
    const uint32 spp = ifd.fSamplesPerPixel;
    switch (ifd.fPhotometricInterpretation)
    {
    case piRGB:
    case piYCbCr:
        return !isFloat && spp == 3;
    case piCFA:
        return InRange(spp, 1, 5);
    case piLinearRaw:
        return spp == colorPlanes;
    case piRawGainMap:
        return !isFloat && InRange(spp, 1, 3);
    case piTransparencyMask:
        return spp == 1;
    case piBlackIsZero:
    case piDepth:
    case piPhotometricMask:
        return !isFloat && spp == 1;
    default:
        return false;
    }
}

bool BitsFit(const dng_ifd& ifd, bool isFloat)
{
    const bool raw = IsRaw(ifd.fPhotometricInterpretation);
    const uint32 samples = Min_uint32(ifd.fSamplesPerPixel, dng_ifd::kMaxSamplesPerPixel);
    for (uint32 j = 0; j < samples; j++)
    {
        const uint32 bits = ifd.fBitsPerSample[j];
        bool ok;
        if (isFloat)
            ok = bits == 16 || bits == 24 || bits == 32;
        else if (raw)
            ok = InRange(bits, 8, 32);
        else
            ok = bits == 8 || bits == 16;
        if (!ok || bits != ifd.fBitsPerSample[0])
            return false;
    }
    for (uint32 j = samples; j < dng_ifd::kMaxSamplesPerPixel; j++)
    {
        if (ifd.fBitsPerSample[j] != 0)
            return false;
    }
    return true;
}

bool CompressionFits(const dng_ifd& ifd)
{
    const uint32 pi = ifd.fPhotometricInterpretation;
    const uint32 bits = ifd.fBitsPerSample[0];
    switch (ifd.fCompression)
    {
    case ccUncompressed:
    case ccDeflate:
    case ccDeflateAlt:
        return true;
    case ccJPEG:
        return pi != piRGB && bits <= 16;
    case ccLossyJPEG:
        return (pi == piLinearRaw || pi == piRawGainMap || pi == piPhotometricMask) && bits == 8;
    case ccJXL:
    {
        const bool piOk = pi == piBlackIsZero || pi == piRGB || pi == piTransparencyMask ||
                          pi == piCFA || pi == piLinearRaw || pi == piDepth ||
                          pi == piPhotometricMask || pi == piRawGainMap;
        return piOk && InRange(bits, 8, 16);
    }
    default:
        return false;
    }
}

bool PredictorFits(const dng_ifd& ifd, bool isFloat)
{
    const uint32 p = ifd.fPredictor;
    if (p == 1)
        return true;
    if (ifd.fCompression != ccDeflate)
        return false;
    if (isFloat)
        return p == 3 || p == 34894 || p == 34895;
    return p == 2 || p == 34892 || p == 34893;
}

} // namespace

bool dng_ifd::IsValidDNG(const dng_shared& shared, uint32 parentCode) const
{
    const uint32 colorPlanes = shared.fCameraProfile.fColorPlanes;
    const uint32 backwardVersion = shared.fDNGBackwardVersion;

    const dng_rect imageBounds(fImageLength, fImageWidth);

    const bool isFloat = fSampleFormat[0] == 3;
    const bool isMain = fNewSubFileType == 0;
    const bool isEnhanced = fNewSubFileType == kEnhancedImage;

    if (!fUsesNewSubFileType || !IsKnownSubFileType(fNewSubFileType))
        return false;

    if (!InRange(fImageWidth, 1, 65000) || !InRange(fImageLength, 1, 65000))
        return false;

    if (!PhotometricFitsKind(*this, colorPlanes))
        return false;

    if (fNewSubFileType == 32 && shared.fColorimetricReference == 0)
        return false;

    if (!SamplesFitPhotometric(*this, isFloat, colorPlanes))
        return false;

    if (!BitsFit(*this, isFloat))
        return false;

    if (!CompressionFits(*this) || !PredictorFits(*this, isFloat))
        return false;

    if (fFillOrder != 1 || fPlanarConfiguration != 1 || fExtraSamplesCount != 0)
        return false;

    const uint32 samples = Min_uint32(fSamplesPerPixel, kMaxSamplesPerPixel);
    for (uint32 j = 0; j < samples; j++)
    {
        if (fSampleFormat[j] != (isFloat ? 3u : 1u))
            return false;
    }

    if (fOrientation > 9)
        return false;

    if (fUsesStrips == fUsesTiles)
        return false;
    {
        const uint32 tiles = SafeUnsignedMult(SafeUint32DivideUp(fImageWidth, fTileWidth),
                                              SafeUint32DivideUp(fImageLength, fTileLength));
        if (fTileOffsetsCount != tiles || fTileByteCountsCount != tiles)
            return false;
    }

    if (fPhotometricInterpretation == piCFA && !IsValidCFA(shared, parentCode))
        return false;

    if (fActiveArea.IsEmpty() || (fActiveArea & imageBounds) != fActiveArea)
        return false;
    if (fActiveArea != imageBounds && backwardVersion < kVersion_1_1)
        return false;

    const bool hasLinearization = fLinearizationTableType != 0 || fLinearizationTableCount != 0;
    if (hasLinearization)
    {
        if (fLinearizationTableType != ttShort || fLinearizationTableCount == 1 ||
            fLinearizationTableCount > 65536 || isFloat || fBitsPerSample[0] > 16)
            return false;
    }

    if (!InRange(fBlackLevelRepeatRows, 1, kMaxBlackPattern) ||
        !InRange(fBlackLevelRepeatCols, 1, kMaxBlackPattern))
        return false;

    const uint32 activeWidth = fActiveArea.W();
    const uint32 activeHeight = fActiveArea.H();

    if (fBlackLevelDeltaHCount != 0 && fBlackLevelDeltaHCount != activeWidth)
        return false;
    if (fBlackLevelDeltaVCount != 0 && fBlackLevelDeltaVCount != activeHeight)
        return false;

    {
        const real64 limit = hasLinearization ? 65535.0 : DefaultWhiteLevel();
        const uint32 planes = Min_uint32(fSamplesPerPixel, kMaxColorPlanes);
        for (uint32 j = 0; j < planes; j++)
        {
            if (!(fWhiteLevel[j] >= 1.0))
                return false;
            if (!isFloat && fWhiteLevel[j] > limit)
                return false;
        }
    }

    // Every slot is checked, used or not, so that a later change of the
    // sample count cannot expose a black level at or above white.
    for (uint32 row = 0; row < kMaxBlackPattern; row++)
        for (uint32 col = 0; col < kMaxBlackPattern; col++)
            for (uint32 n = 0; n < kMaxColorPlanes; n++)
            {
                if (!(fBlackLevel[row][col][n] < fWhiteLevel[n]))
                    return false;
            }

    {
        const auto checkScale = [&](const dng_urational& r, bool atLeastOne) {
            if (isEnhanced && r.d == 0)
                return true;
            const real64 x = r.As_real64();
            return atLeastOne ? x >= 1.0 : x > 0.0;
        };
        if (!checkScale(fDefaultScaleH, false) || !checkScale(fDefaultScaleV, false) ||
            !checkScale(fBestQualityScale, true))
            return false;
    }

    const real64 originH = fDefaultCropOriginH.As_real64();
    const real64 originV = fDefaultCropOriginV.As_real64();
    if (!(originH >= 0.0) || !(originH < activeWidth) || !(originV >= 0.0) ||
        !(originV < activeHeight))
        return false;

    const real64 sizeH = fDefaultCropSizeH.As_real64();
    const real64 sizeV = fDefaultCropSizeV.As_real64();
    if (!isEnhanced || fDefaultCropSizeH.d != 0 || fDefaultCropSizeV.d != 0)
    {
        if (!(sizeH > 0.0) || !(sizeH <= activeWidth) || !(sizeV > 0.0) ||
            !(sizeV <= activeHeight))
            return false;
    }

    if (originH + sizeH > activeWidth || originV + sizeV > activeHeight)
        return false;

    {
        const real64 t = fDefaultUserCropT.As_real64();
        const real64 l = fDefaultUserCropL.As_real64();
        const real64 b = fDefaultUserCropB.As_real64();
        const real64 r = fDefaultUserCropR.As_real64();
        if (!(t >= 0.0) || !(l >= 0.0) || !(b <= 1.0) || !(r <= 1.0) || !(t < b) || !(l < r))
            return false;

        if (!isMain && !isEnhanced)
        {
            if (Round_int32(originH) != 0 || Round_int32(originV) != 0)
                return false;
            if ((int64)Round_int32(sizeH) != (int64)fImageWidth ||
                (int64)Round_int32(sizeV) != (int64)fImageLength)
                return false;
        }
        if (!isMain && (t != 0.0 || l != 0.0 || b != 1.0 || r != 1.0))
            return false;
    }

    if (fRowInterleaveFactor == 0)
        return false;
    if (fRowInterleaveFactor != 1 &&
        (fRowInterleaveFactor > fImageLength || backwardVersion < kVersion_1_2))
        return false;

    if (fColumnInterleaveFactor == 0)
        return false;
    if (fColumnInterleaveFactor != 1 &&
        (fColumnInterleaveFactor > fImageWidth || backwardVersion < kVersion_1_7))
        return false;

    if (fSubTileBlockRows == 0)
        return false;
    if (fSubTileBlockRows == 1)
    {
        if (fSubTileBlockCols != 1)
            return false;
    }
    else
    {
        if (fSubTileBlockRows > fTileLength || fSubTileBlockCols == 0 ||
            fSubTileBlockCols > fTileWidth || fTileLength % fSubTileBlockRows != 0 ||
            fTileWidth % fSubTileBlockCols != 0 || backwardVersion < kVersion_1_2)
            return false;
    }

    return true;
}

bool dng_ifd::IsValidCFA(const dng_shared& shared, uint32 /*parentCode*/) const
{
    const uint32 colorPlanes = shared.fCameraProfile.fColorPlanes;

    if (!InRange(fCFARepeatPatternRows, 1, kMaxCFAPattern) ||
        !InRange(fCFARepeatPatternCols, 1, kMaxCFAPattern))
        return false;

    // The plane colour table has room for four planes; a profile claiming
    // more cannot be matched against it.
    if (!InRange(colorPlanes, 1, kMaxColorPlanes))
        return false;

    bool planeSeen[kMaxColorPlanes] = {};
    for (uint32 row = 0; row < fCFARepeatPatternRows; row++)
        for (uint32 col = 0; col < fCFARepeatPatternCols; col++)
        {
            bool found = false;
            for (uint32 plane = 0; plane < colorPlanes; plane++)
            {
                if (fCFAPattern[row][col] == fCFAPlaneColor[plane])
                {
                    planeSeen[plane] = true;
                    found = true;
                }
            }
            if (!found)
                return false;
        }

    for (uint32 plane = 0; plane < colorPlanes; plane++)
    {
        if (!planeSeen[plane])
            return false;
    }

    return InRange(fCFALayout, 1, 9);
}
