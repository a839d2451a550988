// SPDX-License-Identifier: LicenseRef-Velvane

#include "dng/dng_shared.h"

#include <algorithm>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_parse_utils.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"

namespace {

// The file-wide tags; kept here because no other handler takes them.
enum : uint32
{
    kTagXMP = 700,
    kTagKodakDCRPrivateIFD = 33424,
    kTagIPTC = 33723,
    kTagExifIFD = 34665,
    kTagGPSInfo = 34853,
    kTagMakerNote = 37500,
    kTagInteroperabilityIFD = 40965,
    kTagDNGVersion = 50706,
    kTagDNGBackwardVersion = 50707,
    kTagUniqueCameraModel = 50708,
    kTagLocalizedCameraModel = 50709,
    kTagCameraCalibration1 = 50723,
    kTagCameraCalibration2 = 50724,
    kTagAnalogBalance = 50727,
    kTagAsShotNeutral = 50728,
    kTagAsShotWhiteXY = 50729,
    kTagBaselineExposure = 50730,
    kTagBaselineNoise = 50731,
    kTagBaselineSharpness = 50732,
    kTagLinearResponseLimit = 50734,
    kTagShadowScale = 50739,
    kTagDNGPrivateData = 50740,
    kTagMakerNoteSafety = 50741,
    kTagRawDataUniqueID = 50781,
    kTagOriginalRawFileName = 50827,
    kTagOriginalRawFileData = 50828,
    kTagAsShotICCProfile = 50831,
    kTagAsShotPreProfileMatrix = 50832,
    kTagCurrentICCProfile = 50833,
    kTagCurrentPreProfileMatrix = 50834,
    kTagColorimetricReference = 50879,
    kTagCameraCalibrationSignature = 50931,
    kTagExtraCameraProfiles = 50933,
    kTagAsShotProfileName = 50934,
    kTagRawImageDigest = 50972,
    kTagOriginalRawFileDigest = 50973,
    kTagOriginalDefaultFinalSize = 51089,
    kTagOriginalBestQualityFinalSize = 51090,
    kTagOriginalDefaultCropSize = 51091,
    kTagNewRawImageDigest = 51111,
    kTagDepthFormat = 51177,
    kTagDepthNear = 51178,
    kTagDepthFar = 51179,
    kTagDepthUnits = 51180,
    kTagDepthMeasureType = 51181,
    kTagCameraCalibration3 = 52530,
    kTagBigTableDigests = 52540,
    kTagBigTableOffsets = 52541,
    kTagBigTableByteCounts = 52542,
    kTagBlock52545 = 52545,
    kTagImageSequenceInfo = 52548,
    kTagBigTableGroupIndex = 52556,
    kTagKodakKDCPrivateIFD = 65024
};

constexpr uint32 kParentIFD0 = 0;
constexpr uint32 kParentExifIFD = 34665;

constexpr uint32 kVersion1_0 = 0x01000000;
constexpr uint32 kMaxReadableBackwardVersion = 0x01070000;

constexpr uint32 kDigestBytes = 16;
constexpr uint32 kMaxDigestListBytes = 4294967280u;
constexpr uint32 kMinImageSequenceBytes = 21;
constexpr uint32 kMaxImageSequenceBytes = 1048576;

constexpr uint32 kIlluminantStandardA = 17;
constexpr uint32 kIlluminantD65 = 21;
constexpr uint32 kIlluminantOther = 255;

dng_shared::data_location Locate(uint32 count, uint64 position)
{
    return {count, count != 0 ? position : 0};
}

// Refuses, before anything is allocated, a list whose bytes cannot all lie
// in the rest of the stream.
void CheckFitsInStream(dng_stream& stream, uint64 bytes)
{
    const uint64 length = stream.Length();
    const uint64 position = stream.Position();
    if (position > length || bytes > length - position)
        ThrowEndOfFile("big-table list runs past the end of the stream");
}

dng_fingerprint ReadDigest(dng_stream& stream)
{
    dng_fingerprint print;
    stream.Get(print.data, kDigestBytes);
    return print;
}

bool ParseDigestTag(dng_stream& stream, uint32 parentCode, uint32 tagCode, uint32 tagType,
                    uint32 tagCount, dng_fingerprint& print)
{
    if (!CheckTagType(parentCode, tagCode, tagType, ttByte) ||
        !CheckTagCount(parentCode, tagCode, tagCount, kDigestBytes))
        return false;
    print = ReadDigest(stream);
    return true;
}

// Square calibration matrices of the colour plane count.
bool ParseCalibrationTag(dng_stream& stream, uint32 parentCode, uint32 tagCode, uint32 tagType,
                         uint32 tagCount, uint32 planes, dng_matrix& m)
{
    CheckTagType(parentCode, tagCode, tagType, ttSRational);
    if (!CheckColorImage(parentCode, tagCode, planes))
        return false;
    uint32 expected = 0;
    if (!SafeUnsignedMult(planes, planes, &expected) ||
        !CheckTagCount(parentCode, tagCode, tagCount, expected))
        return false;
    return ParseMatrixTag(parentCode, tagCode, stream, tagType, tagCount, planes, planes, m);
}

bool ParsePreProfileMatrixTag(dng_stream& stream, uint32 parentCode, uint32 tagCode, uint32 tagType,
                              uint32 tagCount, uint32 planes, dng_matrix& m)
{
    CheckTagType(parentCode, tagCode, tagType, ttSRational);
    if (!CheckColorImage(parentCode, tagCode, planes))
        return false;
    uint32 threeRows = 0;
    const bool fitsThree = SafeUnsignedMult(3u, planes, &threeRows);
    const uint32 rows = fitsThree && tagCount == threeRows ? 3 : planes;
    uint32 expected = 0;
    if (!SafeUnsignedMult(rows, planes, &expected) ||
        !CheckTagCount(parentCode, tagCode, tagCount, expected))
        return false;
    return ParseMatrixTag(parentCode, tagCode, stream, tagType, tagCount, rows, planes, m);
}

bool ParseStringTagOf(dng_stream& stream, uint32 parentCode, uint32 tagCode, uint32 tagType,
                      uint32 tagCount, dng_string& s, bool asciiOnly, bool trimBlanks)
{
    if (asciiOnly)
        CheckTagType(parentCode, tagCode, tagType, ttAscii);
    else
        CheckTagType(parentCode, tagCode, tagType, ttAscii, ttByte);
    ParseStringTag(parentCode, tagCode, stream, tagCount, s, trimBlanks);
    return true;
}

// A NUL-terminated text of at most `maxBytes` bytes (terminator included).
dng_string ReadCString(dng_stream& stream, uint32 maxBytes)
{
    std::vector<char> buffer(maxBytes + 1u, '\0');
    stream.Get_cstring(buffer.data(), maxBytes + 1u);
    dng_string s;
    s.Set_UTF8_or_System(buffer.data());
    return s;
}

bool IsSquareOf(const dng_matrix& m, uint32 planes)
{
    return m.Rows() == planes && m.Cols() == planes;
}

bool Invertible(const dng_matrix& m)
{
    try
    {
        (void)Invert(m);
        return true;
    }
    catch (const dng_exception& e)
    {
        if (e.ErrorCode() != dng_error_matrix_math)
            throw;
        return false;
    }
}

} // namespace

dng_shared::dng_shared() = default;

dng_shared::~dng_shared() = default;

bool dng_shared::ParseTag(dng_stream& stream, dng_exif& exif, uint32 parentCode, bool /*isMainIFD*/,
                          uint32 tagCode, uint32 tagType, uint32 tagCount, uint64 tagOffset,
                          int64 /*offsetDelta*/)
{
    if (parentCode == kParentIFD0)
    {
        if (ParseIFD0Tag(stream, exif, parentCode, tagCode, tagType, tagCount, tagOffset))
            return true;
        // A refused IFD-0 tag may have been partly read.
        stream.SetReadPosition(tagOffset);
        return ParseExifTag(stream, exif, parentCode, tagCode, tagType, tagCount, tagOffset);
    }
    if (parentCode == kParentExifIFD)
        return ParseExifTag(stream, exif, parentCode, tagCode, tagType, tagCount, tagOffset);
    return false;
}

bool dng_shared::ParseIFD0Tag(dng_stream& stream, dng_exif& /*exif*/, uint32 parentCode, uint32 tagCode,
                              uint32 tagType, uint32 tagCount, uint64 tagOffset)
{
    const uint32 planes = fCameraProfile.fColorPlanes;

    switch (tagCode)
    {
        case kTagXMP:
            CheckTagType(parentCode, tagCode, tagType, ttByte, ttUndefined);
            fXMP = Locate(tagCount, tagOffset);
            return true;

        case kTagKodakDCRPrivateIFD:
        case kTagKodakKDCPrivateIFD:
            CheckTagType(parentCode, tagCode, tagType, ttLong, ttIFD);
            CheckTagCount(parentCode, tagCode, tagCount, 1);
            (tagCode == kTagKodakDCRPrivateIFD ? fKodakDCRPrivateIFD : fKodakKDCPrivateIFD) =
                stream.TagValue_uint64(tagType);
            return true;

        case kTagIPTC:
        {
            CheckTagType(parentCode, tagCode, tagType, ttLong, ttAscii, ttUndefined);
            const uint32 length = SafeUnsignedMult(tagCount, TagTypeSize(tagType));
            fIPTC = Locate(length, tagOffset);
            return true;
        }

        case kTagExifIFD:
        case kTagGPSInfo:
            CheckTagType(parentCode, tagCode, tagType, ttLong, ttIFD, ttLong8, ttIFD8);
            CheckTagCount(parentCode, tagCode, tagCount, 1);
            (tagCode == kTagExifIFD ? fExifIFD : fGPSInfo) = stream.TagValue_uint64(tagType);
            return true;

        case kTagDNGVersion:
        case kTagDNGBackwardVersion:
        {
            CheckTagType(parentCode, tagCode, tagType, ttByte);
            CheckTagCount(parentCode, tagCode, tagCount, 4);
            uint32 version = 0;
            for (int j = 0; j < 4; ++j)
                version = (version << 8) | stream.Get_uint8();
            (tagCode == kTagDNGVersion ? fDNGVersion : fDNGBackwardVersion) = version;
            return true;
        }

        case kTagUniqueCameraModel:
            return ParseStringTagOf(stream, parentCode, tagCode, tagType, tagCount, fUniqueCameraModel,
                                    true, true);
        case kTagLocalizedCameraModel:
            return ParseStringTagOf(stream, parentCode, tagCode, tagType, tagCount,
                                    fLocalizedCameraModel, false, true);

        case kTagCameraCalibration1:
            return ParseCalibrationTag(stream, parentCode, tagCode, tagType, tagCount, planes,
                                       fCameraCalibration1);
        case kTagCameraCalibration2:
            return ParseCalibrationTag(stream, parentCode, tagCode, tagType, tagCount, planes,
                                       fCameraCalibration2);
        case kTagCameraCalibration3:
            return ParseCalibrationTag(stream, parentCode, tagCode, tagType, tagCount, planes,
                                       fCameraCalibration3);

        case kTagAnalogBalance:
        case kTagAsShotNeutral:
        {
            CheckTagType(parentCode, tagCode, tagType, ttRational);
            // A plain TIFF has no profile tags to say how many planes there
            // are, so the white balance itself tells.
            if (fCameraProfile.fColorPlanes == 0 && fDNGVersion == 0)
                fCameraProfile.fColorPlanes = std::min<uint32>(tagCount, 4);
            const uint32 n = fCameraProfile.fColorPlanes;
            if (!CheckColorImage(parentCode, tagCode, n) || !CheckTagCount(parentCode, tagCode, tagCount, n))
                return false;
            return ParseVectorTag(parentCode, tagCode, stream, tagType, tagCount, n,
                                  tagCode == kTagAnalogBalance ? fAnalogBalance : fAsShotNeutral);
        }

        case kTagAsShotWhiteXY:
            CheckTagType(parentCode, tagCode, tagType, ttRational);
            if (!CheckColorImage(parentCode, tagCode, planes) || !CheckTagCount(parentCode, tagCode, tagCount, 2))
                return false;
            fAsShotWhiteXY.x = stream.TagValue_real64(tagType);
            fAsShotWhiteXY.y = stream.TagValue_real64(tagType);
            return true;

        case kTagBaselineExposure:
            CheckTagType(parentCode, tagCode, tagType, ttSRational);
            CheckTagCount(parentCode, tagCode, tagCount, 1);
            fBaselineExposure = stream.TagValue_srational(tagType);
            fHasBaselineExposure = true;
            return true;

        case kTagBaselineNoise:
        case kTagBaselineSharpness:
        case kTagLinearResponseLimit:
        case kTagShadowScale:
        case kTagDepthNear:
        case kTagDepthFar:
        {
            CheckTagType(parentCode, tagCode, tagType, ttRational);
            CheckTagCount(parentCode, tagCode, tagCount, 1);
            const dng_urational r = stream.TagValue_urational(tagType);
            switch (tagCode)
            {
                case kTagBaselineNoise: fBaselineNoise = r; break;
                case kTagBaselineSharpness: fBaselineSharpness = r; break;
                case kTagLinearResponseLimit: fLinearResponseLimit = r; break;
                case kTagShadowScale:
                    fShadowScale = r;
                    fHasShadowScale = true;
                    break;
                case kTagDepthNear: fDepthNear = r; break;
                default: fDepthFar = r; break;
            }
            return true;
        }

        case kTagDNGPrivateData:
            CheckTagType(parentCode, tagCode, tagType, ttByte);
            fDNGPrivateData = Locate(tagCount, tagOffset);
            return true;

        case kTagMakerNoteSafety:
        case kTagColorimetricReference:
        case kTagDepthFormat:
        case kTagDepthUnits:
        case kTagDepthMeasureType:
        {
            CheckTagType(parentCode, tagCode, tagType, ttShort);
            CheckTagCount(parentCode, tagCode, tagCount, 1);
            const uint32 x = stream.TagValue_uint32(tagType);
            switch (tagCode)
            {
                case kTagMakerNoteSafety: fMakerNoteSafety = x; break;
                case kTagColorimetricReference: fColorimetricReference = x; break;
                case kTagDepthFormat: fDepthFormat = x; break;
                case kTagDepthUnits: fDepthUnits = x; break;
                default: fDepthMeasureType = x; break;
            }
            return true;
        }

        case kTagRawDataUniqueID:
            return ParseDigestTag(stream, parentCode, tagCode, tagType, tagCount, fRawDataUniqueID);
        case kTagRawImageDigest:
            return ParseDigestTag(stream, parentCode, tagCode, tagType, tagCount, fRawImageDigest);
        case kTagOriginalRawFileDigest:
            return ParseDigestTag(stream, parentCode, tagCode, tagType, tagCount, fOriginalRawFileDigest);
        case kTagNewRawImageDigest:
            return ParseDigestTag(stream, parentCode, tagCode, tagType, tagCount, fNewRawImageDigest);

        case kTagOriginalRawFileName:
            return ParseStringTagOf(stream, parentCode, tagCode, tagType, tagCount, fOriginalRawFileName,
                                    false, true);
        case kTagCameraCalibrationSignature:
            return ParseStringTagOf(stream, parentCode, tagCode, tagType, tagCount,
                                    fCameraCalibrationSignature, false, true);
        case kTagAsShotProfileName:
            return ParseStringTagOf(stream, parentCode, tagCode, tagType, tagCount, fAsShotProfileName,
                                    false, true);

        case kTagOriginalRawFileData:
        case kTagAsShotICCProfile:
        case kTagCurrentICCProfile:
        {
            CheckTagType(parentCode, tagCode, tagType, ttUndefined);
            const data_location where = Locate(tagCount, tagOffset);
            if (tagCode == kTagOriginalRawFileData)
                fOriginalRawFileData = where;
            else if (tagCode == kTagAsShotICCProfile)
                fAsShotICCProfile = where;
            else
                fCurrentICCProfile = where;
            return true;
        }

        case kTagAsShotPreProfileMatrix:
            return ParsePreProfileMatrixTag(stream, parentCode, tagCode, tagType, tagCount, planes,
                                            fAsShotPreProfileMatrix);
        case kTagCurrentPreProfileMatrix:
            return ParsePreProfileMatrixTag(stream, parentCode, tagCode, tagType, tagCount, planes,
                                            fCurrentPreProfileMatrix);

        case kTagExtraCameraProfiles:
        {
            CheckTagType(parentCode, tagCode, tagType, ttLong, ttLong8);
            const uint32 used = std::min(tagCount, kMaxExtraCameraProfiles);
            for (uint32 j = 0; j < used; ++j)
            {
                const uint64 profileOffset = stream.TagValue_uint64(tagType);
                const uint64 next = stream.Position();
                stream.SetReadPosition(profileOffset);
                dng_camera_profile_info profile;
                if (profile.ParseExtended(stream))
                    fExtraCameraProfiles.push_back(profile);
                stream.SetReadPosition(next);
            }
            return true;
        }

        case kTagOriginalDefaultFinalSize:
        case kTagOriginalBestQualityFinalSize:
        {
            CheckTagType(parentCode, tagCode, tagType, ttShort, ttLong);
            if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
                return false;
            dng_point& size =
                tagCode == kTagOriginalDefaultFinalSize ? fOriginalDefaultFinalSize : fOriginalBestQualityFinalSize;
            const int32 h = static_cast<int32>(stream.TagValue_uint32(tagType));
            const int32 v = static_cast<int32>(stream.TagValue_uint32(tagType));
            size = dng_point(v, h);
            return true;
        }

        case kTagOriginalDefaultCropSize:
        {
            CheckTagType(parentCode, tagCode, tagType, ttShort, ttLong, ttRational);
            if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
                return false;
            const dng_urational h = stream.TagValue_urational(tagType);
            const dng_urational v = stream.TagValue_urational(tagType);
            fOriginalDefaultCropSizeH = h;
            fOriginalDefaultCropSizeV = v;
            return true;
        }

        case kTagBigTableDigests:
        {
            if (!CheckTagType(parentCode, tagCode, tagType, ttByte) ||
                !CheckTagCount(parentCode, tagCode, tagCount, kDigestBytes, kMaxDigestListBytes))
                return false;
            const uint32 n = tagCount / kDigestBytes;
            CheckFitsInStream(stream, uint64(n) * kDigestBytes);
            std::vector<dng_fingerprint> digests;
            digests.reserve(n);
            for (uint32 j = 0; j < n; ++j)
                digests.push_back(ReadDigest(stream));
            fBigTableDigests = std::move(digests);
            fBigTableOffsets.assign(n, 0);
            fBigTableByteCounts.assign(n, 0);
            return true;
        }

        case kTagBigTableOffsets:
        {
            if (!CheckTagType(parentCode, tagCode, tagType, ttLong, ttLong8) || fBigTableDigests.empty() ||
                tagCount != fBigTableDigests.size())
                return false;
            CheckFitsInStream(stream, uint64(tagCount) * TagTypeSize(tagType));
            const uint64 length = stream.Length();
            std::vector<uint64> offsets(tagCount, 0);
            for (uint32 j = 0; j < tagCount; ++j)
            {
                offsets[j] = stream.TagValue_uint64(tagType);
                if (offsets[j] >= length)
                {
                    ClearBigTables();
                    return false;
                }
            }
            fBigTableOffsets = std::move(offsets);
            return true;
        }

        case kTagBigTableByteCounts:
        {
            if (!CheckTagType(parentCode, tagCode, tagType, ttLong, ttLong8) || fBigTableOffsets.empty() ||
                tagCount != fBigTableOffsets.size())
                return false;
            CheckFitsInStream(stream, uint64(tagCount) * TagTypeSize(tagType));
            const uint64 length = stream.Length();
            std::vector<uint32> counts(tagCount, 0);
            for (uint32 j = 0; j < tagCount; ++j)
            {
                const uint64 count = stream.TagValue_uint64(tagType);
                if (count > 0xFFFFFFFFull)
                    continue;
                counts[j] = static_cast<uint32>(count);
                const uint64 offset = fBigTableOffsets[j];
                if (offset > length || count > length - offset)
                {
                    ClearBigTables();
                    return false;
                }
            }
            fBigTableByteCounts = std::move(counts);
            return true;
        }

        case kTagBlock52545:
            CheckTagType(parentCode, tagCode, tagType, ttUndefined);
            fTag52545Data = {tagCount, stream.Position()};
            return true;

        case kTagImageSequenceInfo:
        {
            if (!CheckTagType(parentCode, tagCode, tagType, ttUndefined) ||
                !CheckTagCount(parentCode, tagCode, tagCount, kMinImageSequenceBytes, kMaxImageSequenceBytes))
                return false;
            dng_image_sequence_info info;
            info.fSequenceID = ReadCString(stream, tagCount);
            info.fSequenceType = ReadCString(stream, tagCount);
            info.fFrameInfo = ReadCString(stream, tagCount);
            TempBigEndian bigEndian(stream);
            info.fIndex = stream.Get_uint32();
            info.fCount = stream.Get_uint32();
            info.fFinal = stream.Get_uint8();
            fImageSequenceInfo = info;
            return true;
        }

        case kTagBigTableGroupIndex:
        {
            if (!CheckTagType(parentCode, tagCode, tagType, ttByte) ||
                !CheckTagCount(parentCode, tagCode, tagCount, 2 * kDigestBytes, kMaxDigestListBytes))
                return false;
            const uint32 n = tagCount / (2 * kDigestBytes);
            CheckFitsInStream(stream, uint64(n) * 2 * kDigestBytes);
            fBigTableGroupIndex.clear();
            for (uint32 j = 0; j < n; ++j)
            {
                const dng_fingerprint key = ReadDigest(stream);
                const dng_fingerprint table = ReadDigest(stream);
                fBigTableGroupIndex.emplace(key, table);
            }
            return true;
        }

        default:
            return fCameraProfile.ParseTag(stream, parentCode, tagCode, tagType, tagCount, tagOffset);
    }
}

bool dng_shared::ParseExifTag(dng_stream& stream, dng_exif& /*exif*/, uint32 parentCode, uint32 tagCode,
                              uint32 tagType, uint32 tagCount, uint64 tagOffset)
{
    if (parentCode != kParentIFD0 && parentCode != kParentExifIFD)
        return false;

    switch (tagCode)
    {
        case kTagMakerNote:
            CheckTagType(parentCode, tagCode, tagType, ttUndefined);
            fMakerNote = Locate(tagCount, tagOffset);
            return true;

        case kTagInteroperabilityIFD:
            CheckTagType(parentCode, tagCode, tagType, ttLong, ttIFD);
            CheckTagCount(parentCode, tagCode, tagCount, 1);
            fInteroperabilityIFD = stream.TagValue_uint64(tagType);
            return true;

        default:
            return false;
    }
}

void dng_shared::ClearBigTables()
{
    fBigTableDigests.clear();
    fBigTableOffsets.clear();
    fBigTableByteCounts.clear();
}

void dng_shared::PostParse(dng_host& /*host*/, dng_exif& /*exif*/)
{
    if (fDNGVersion == 0)
        return;

    dng_camera_profile_info& profile = fCameraProfile;

    // Files written before 1.0 always meant standard light A and D65.
    if (fDNGVersion < kVersion1_0)
    {
        profile.fCalibrationIlluminant1 = kIlluminantStandardA;
        profile.fCalibrationIlluminant2 = kIlluminantD65;
        profile.fCalibrationIlluminant3 = kIlluminantD65;
        fDNGVersion = kVersion1_0;
    }

    {
        const uint32 stored = fDNGBackwardVersion;
        uint32 raised = stored != 0 ? stored : (fDNGVersion & 0xFFFF0000u);
        raised = std::max(raised, kVersion1_0);
        if (stored == 0 || stored < kVersion1_0 || raised > fDNGVersion)
            fDNGBackwardVersion = std::min(raised, fDNGVersion);
    }

    if (fUniqueCameraModel.IsEmpty())
        fUniqueCameraModel.Set("Digital Negative");

    if (profile.fColorPlanes == 0)
        profile.fColorPlanes = 1;

    if (profile.fCalibrationIlluminant3 != 0 && profile.fColorMatrix3.IsEmpty())
        profile.fCalibrationIlluminant3 = 0;
    if (profile.fCalibrationIlluminant3 == 0)
    {
        profile.fColorMatrix3.Clear();
        profile.fForwardMatrix3.Clear();
        profile.fReductionMatrix3.Clear();
        profile.fHueSatDeltas3 = dng_camera_profile_data_location();
    }

    const uint32 planes = profile.fColorPlanes;
    if (planes > 1)
    {
        const uint32 ill1 = profile.fCalibrationIlluminant1;
        const uint32 ill2 = profile.fCalibrationIlluminant2;
        // A second matrix only helps when it describes a different light.
        bool dropSecond = ill1 == 0 || ill2 == 0 || (ill1 == ill2 && ill1 != kIlluminantOther);
        if (ill1 == kIlluminantOther && ill2 == kIlluminantOther)
        {
            const dng_xy_point& w1 = profile.fIlluminantData1.WhiteXY();
            const dng_xy_point& w2 = profile.fIlluminantData2.WhiteXY();
            if (w1.x == w2.x && w1.y == w2.y)
                dropSecond = true;
        }
        if (dropSecond)
            profile.fColorMatrix2.Clear();

        if (fColorimetricReference == 1 || fColorimetricReference == 2)
        {
            fAsShotNeutral.Clear();
            fAsShotWhiteXY = dng_xy_point(0.3457, 0.3585);
        }
        else if (fAsShotNeutral.NotEmpty() && fAsShotWhiteXY.x > 0.0 && fAsShotWhiteXY.y > 0.0)
        {
            fAsShotWhiteXY = dng_xy_point();
        }

        if (ill1 == kIlluminantStandardA && ill2 == kIlluminantD65 && profile.fCalibrationIlluminant3 == 0 &&
            IsSquareOf(fCameraCalibration1, planes) && IsSquareOf(fCameraCalibration2, planes) &&
            fCameraCalibration3.IsEmpty() && fCameraCalibrationSignature.IsEmpty() &&
            profile.fProfileCalibrationSignature.IsEmpty())
        {
            fCameraCalibrationSignature.Set(kDNGMakerCalibrationSignature);
            profile.fProfileCalibrationSignature.Set(kDNGMakerCalibrationSignature);
        }
    }

    const dng_urational one(1, 1);
    if (fBaselineNoise.As_real64() <= 0.0)
        fBaselineNoise = one;
    if (fBaselineSharpness.As_real64() <= 0.0)
        fBaselineSharpness = one;
    if (fShadowScale.As_real64() <= 0.0)
        fShadowScale = one;
    const real64 limit = fLinearResponseLimit.As_real64();
    if (limit < 0.5 || limit > 1.0)
        fLinearResponseLimit = one;
}

bool dng_shared::IsValidDNG()
{
    if (fDNGVersion < kVersion1_0)
        return false;

    if (fDNGBackwardVersion > kMaxReadableBackwardVersion)
        Throw_dng_error(dng_error_unsupported_dng, nullptr, "the file needs a newer DNG reader");

    const uint32 planes = fCameraProfile.fColorPlanes;
    if (planes <= 1)
        return true;

    for (const dng_matrix* m : {&fCameraCalibration1, &fCameraCalibration2, &fCameraCalibration3})
    {
        if (m->Rows() == 0 && m->Cols() == 0)
            continue;
        if (!IsSquareOf(*m, planes) || !Invertible(*m))
            return false;
    }

    if (fAnalogBalance.NotEmpty() && !Invertible(fAnalogBalance.AsDiagonal()))
        return false;

    return true;
}
