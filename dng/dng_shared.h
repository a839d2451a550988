// SPDX-License-Identifier: LicenseRef-Velvane
// File-wide DNG tags: the values that describe the whole file rather than
// one image (version, camera model, calibration, digests, big-table index),
// collected while the parse driver walks the directories.

#pragma once

#include <map>
#include <vector>

#include "dng/dng_camera_profile_info.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_illuminant.h"
#include "dng/dng_matrix.h"
#include "dng/dng_point.h"
#include "dng/dng_rational.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "platform/vv_format_identifiers.h"

class dng_exif;
class dng_host;
class dng_stream;

/// The calibration signature this system writes for calibrations made by the
/// maker of the camera itself; compared wherever calibration signatures are.
inline constexpr const char* kDNGMakerCalibrationSignature = VV_DNG_MAKER_CALIBRATION_SIGNATURE;

/// The image-sequence record of tag 52548.
struct dng_image_sequence_info
{
    dng_string fSequenceID;
    dng_string fSequenceType;
    dng_string fFrameInfo;
    uint32 fIndex = 0;
    uint32 fCount = 0;
    /// 0 no, 1 yes, 2 not stated.
    uint8 fFinal = 2;
};

/// The file-wide tags of one TIFF or DNG file. Created empty by the host's
/// factory, filled by the parse driver, finalised by one PostParse and then
/// only read. An engine may derive from it and replace the virtual
/// operations. One thread at a time; no locks.
class dng_shared
{
public:
    /// Location of a value left in the stream: its count (bytes unless said)
    /// and the stream position of its first byte (0 when the count is 0).
    struct data_location
    {
        uint32 fCount = 0;
        uint64 fOffset = 0;
    };

    uint64 fExifIFD = 0;
    uint64 fGPSInfo = 0;
    uint64 fInteroperabilityIFD = 0;
    uint64 fKodakDCRPrivateIFD = 0;
    uint64 fKodakKDCPrivateIFD = 0;

    /// Byte count of the XMP packet.
    data_location fXMP;
    /// Byte length of the IPTC block (count times field size).
    data_location fIPTC;
    data_location fMakerNote;

    uint32 fMakerNoteSafety = 0;

    /// Version a.b.c.d as a << 24 | b << 16 | c << 8 | d.
    uint32 fDNGVersion = 0;
    uint32 fDNGBackwardVersion = 0;

    dng_string fUniqueCameraModel;
    dng_string fLocalizedCameraModel;

    /// Receives the profile tags of IFD 0; owns the colour plane count.
    dng_camera_profile_info fCameraProfile;
    std::vector<dng_camera_profile_info> fExtraCameraProfiles;

    dng_matrix fCameraCalibration1;
    dng_matrix fCameraCalibration2;
    dng_matrix fCameraCalibration3;
    dng_string fCameraCalibrationSignature;

    dng_vector fAnalogBalance;
    dng_vector fAsShotNeutral;
    /// (0, 0) when absent.
    dng_xy_point fAsShotWhiteXY;

    dng_srational fBaselineExposure{0, 1};
    bool fHasBaselineExposure = false;
    dng_urational fBaselineNoise{1, 1};
    dng_urational fBaselineSharpness{1, 1};
    dng_urational fLinearResponseLimit{1, 1};
    dng_urational fShadowScale{1, 1};
    bool fHasShadowScale = false;

    data_location fDNGPrivateData;

    dng_fingerprint fRawImageDigest;
    dng_fingerprint fNewRawImageDigest;
    dng_fingerprint fRawDataUniqueID;

    dng_string fOriginalRawFileName;
    data_location fOriginalRawFileData;
    dng_fingerprint fOriginalRawFileDigest;

    data_location fAsShotICCProfile;
    dng_matrix fAsShotPreProfileMatrix;
    data_location fCurrentICCProfile;
    dng_matrix fCurrentPreProfileMatrix;

    uint32 fColorimetricReference = 0;

    dng_string fAsShotProfileName;

    dng_point fOriginalDefaultFinalSize;
    dng_point fOriginalBestQualityFinalSize;
    dng_urational fOriginalDefaultCropSizeH{0, 0};
    dng_urational fOriginalDefaultCropSizeV{0, 0};

    uint32 fDepthFormat = 0;
    dng_urational fDepthNear{0, 0};
    dng_urational fDepthFar{0, 0};
    uint32 fDepthUnits = 0;
    uint32 fDepthMeasureType = 0;

    /// Parallel lists of the big tables stored in the file.
    std::vector<dng_fingerprint> fBigTableDigests;
    std::vector<uint64> fBigTableOffsets;
    std::vector<uint32> fBigTableByteCounts;

    /// Key digest to table digest.
    std::map<dng_fingerprint, dng_fingerprint> fBigTableGroupIndex;

    dng_image_sequence_info fImageSequenceInfo;

    /// Byte count and position of the tag 52545 block.
    data_location fTag52545Data;

    /// Extra camera profiles beyond this many offsets are ignored: each one
    /// may re-read most of the file, so a crafted offset list would
    /// otherwise make the parse quadratic in the file size.
    static constexpr uint32 kMaxExtraCameraProfiles = 256;

    dng_shared();
    dng_shared(const dng_shared&) = delete;
    dng_shared& operator=(const dng_shared&) = delete;
    virtual ~dng_shared();

    /// Offers one directory entry, the stream positioned at its value. Parent
    /// 0 (IFD 0) goes to ParseIFD0Tag and then ParseExifTag, parent 34665 to
    /// ParseExifTag; other parents give false. `isMainIFD` and `offsetDelta`
    /// are for derived classes. A refused entry leaves every field as it
    /// was. Throws 100011 when a value lies outside the stream, 100016 when
    /// the IPTC length overflows, and what the camera profile parser throws.
    virtual bool ParseTag(dng_stream& stream, dng_exif& exif, uint32 parentCode, bool isMainIFD,
                          uint32 tagCode, uint32 tagType, uint32 tagCount, uint64 tagOffset,
                          int64 offsetDelta);

    /// Defaults and clean-up once every tag is read (versions, camera model,
    /// illuminant and white-balance consistency, out-of-range values).
    /// Nothing changes for a file without DNGVersion. Never throws.
    virtual void PostParse(dng_host& host, dng_exif& exif);

    /// False for a missing or pre-1.0 version and for calibration or analog
    /// balance values that cannot be inverted. Throws 100015 when the file
    /// says it needs a reader newer than 1.7.0.0.
    virtual bool IsValidDNG();

    /// The file-wide tags of IFD 0; other codes go to the camera profile
    /// description, whose answer is returned.
    virtual bool ParseIFD0Tag(dng_stream& stream, dng_exif& exif, uint32 parentCode, uint32 tagCode,
                              uint32 tagType, uint32 tagCount, uint64 tagOffset);

    /// MakerNote and InteroperabilityIFD (IFD 0 or the EXIF directory).
    virtual bool ParseExifTag(dng_stream& stream, dng_exif& exif, uint32 parentCode, uint32 tagCode,
                              uint32 tagType, uint32 tagCount, uint64 tagOffset);

private:
    void ClearBigTables();
};
