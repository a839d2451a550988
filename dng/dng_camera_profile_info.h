// The camera profile tags of a DNG directory or of a stand-alone profile
// stream, collected while parsing. Large tables (hue/saturation maps, look
// table, tone curve) are only located here and read later by the profile.

#pragma once

#include <memory>

#include "dng/dng_illuminant.h"
#include "dng/dng_matrix.h"
#include "dng/dng_rational.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_gain_table_map;
class dng_masked_rgb_tables;
class dng_stream;

/// Dynamic-range description of a profile.
class dng_camera_profile_dynamic_range
{
public:
    uint16 fVersion = 1;
    uint16 fDynamicRange = 0; // 0 standard, 1 high
    real32 fHintMaxOutputValue = 0.0f;

    /// Version 1, range 0 or 1, and for standard range a hint of at most 1.
    bool IsValid() const;

    /// Version, range and hint in the stream's byte order.
    void PutStream(dng_stream& stream) const;
};

/// Position and count of a table value left in the stream.
struct dng_camera_profile_data_location
{
    uint64 fDataOffset = 0;
    uint32 fCount = 0;
};

/// Plain, copyable record of a profile's tags.
class dng_camera_profile_info
{
public:
    dng_camera_profile_info();
    dng_camera_profile_info(const dng_camera_profile_info&);
    dng_camera_profile_info& operator=(const dng_camera_profile_info&);
    ~dng_camera_profile_info();

    /// Takes one tag when it is a profile tag of acceptable type and count
    /// (the stream positioned at its value); false otherwise, with nothing
    /// changed. Throws 100006 for an unsupported dynamic-range version or
    /// an RGB tables / gain table map value that overruns its extent (and
    /// their own format errors), 100016 when map dimensions overflow.
    bool ParseTag(dng_stream& stream, uint32 parentCode, uint32 tagCode, uint32 tagType,
                  uint32 tagCount, uint64 tagOffset);

    /// Reads a whole profile stream from the stream's position. False when
    /// it is not one or reading fails (the record may then hold some tags);
    /// never throws.
    bool ParseExtended(dng_stream& stream);

    bool fBigEndian = false;
    uint32 fColorPlanes = 0;

    uint32 fCalibrationIlluminant1 = 0;
    uint32 fCalibrationIlluminant2 = 0;
    uint32 fCalibrationIlluminant3 = 0;

    dng_illuminant_data fIlluminantData1;
    dng_illuminant_data fIlluminantData2;
    dng_illuminant_data fIlluminantData3;

    dng_matrix fColorMatrix1;
    dng_matrix fColorMatrix2;
    dng_matrix fColorMatrix3;
    dng_matrix fForwardMatrix1;
    dng_matrix fForwardMatrix2;
    dng_matrix fForwardMatrix3;
    dng_matrix fReductionMatrix1;
    dng_matrix fReductionMatrix2;
    dng_matrix fReductionMatrix3;

    dng_string fProfileCalibrationSignature;
    dng_string fProfileName;
    dng_string fProfileCopyright;
    uint32 fEmbedPolicy = 0;

    uint32 fProfileHues = 0;
    uint32 fProfileSats = 0;
    uint32 fProfileVals = 0;
    dng_camera_profile_data_location fHueSatDeltas1;
    dng_camera_profile_data_location fHueSatDeltas2;
    dng_camera_profile_data_location fHueSatDeltas3;
    uint32 fHueSatMapEncoding = 0;

    uint32 fLookTableHues = 0;
    uint32 fLookTableSats = 0;
    uint32 fLookTableVals = 0;
    dng_camera_profile_data_location fLookTable;
    uint32 fLookTableEncoding = 0;

    dng_srational fBaselineExposureOffset{0, 100};
    uint32 fDefaultBlackRender = 0;

    dng_camera_profile_data_location fToneCurve;

    uint32 fTag52549Value = 0;

    dng_string fUniqueCameraModel;

    std::shared_ptr<const dng_gain_table_map> fProfileGainTableMap;
    dng_camera_profile_dynamic_range fProfileDynamicRange;
    dng_string fProfileGroupName;
    std::shared_ptr<const dng_masked_rgb_tables> fMaskedRGBTables;

private:
    bool ParseMapData(dng_stream& stream, uint32 tagType, uint32 tagCount, uint64 tagOffset,
                      uint32 hues, uint32 sats, uint32 vals,
                      dng_camera_profile_data_location& location);
};
