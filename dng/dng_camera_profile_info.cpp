#include "dng/dng_camera_profile_info.h"

#include <algorithm>
#include <bit>

#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_parse_utils.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_tag_types.h"

namespace
{

constexpr uint16 kProfileStreamMagic = 0x4352;

// A profile stream is small; a directory beyond this many entries is not one.
constexpr uint32 kMaxProfileStreamEntries = 4096;

bool IsBigEndian(const dng_stream& stream)
{
    return stream.SwapBytes() == (std::endian::native == std::endian::little);
}

void SetBigEndian(dng_stream& stream, bool bigEndian)
{
    stream.SetSwapBytes(bigEndian == (std::endian::native == std::endian::little));
}

void CheckValueExtent(dng_stream& stream, uint64 tagOffset, uint32 tagCount,
                      const char* message)
{
    if (stream.Position() > tagOffset + tagCount)
        Throw_dng_error(dng_error_bad_format, message);
}

} // namespace

bool dng_camera_profile_dynamic_range::IsValid() const
{
    if (fVersion != 1 || fDynamicRange > 1)
        return false;
    return fDynamicRange == 1 || fHintMaxOutputValue <= 1.0f;
}

void dng_camera_profile_dynamic_range::PutStream(dng_stream& stream) const
{
    stream.Put_uint16(fVersion);
    stream.Put_uint16(fDynamicRange);
    stream.Put_real32(fHintMaxOutputValue);
}

dng_camera_profile_info::dng_camera_profile_info() = default;
dng_camera_profile_info::dng_camera_profile_info(const dng_camera_profile_info&) = default;
dng_camera_profile_info& dng_camera_profile_info::operator=(const dng_camera_profile_info&) =
    default;
dng_camera_profile_info::~dng_camera_profile_info() = default;

bool dng_camera_profile_info::ParseMapData(dng_stream& stream, uint32 tagType, uint32 tagCount,
                                           uint64 tagOffset, uint32 hues, uint32 sats,
                                           uint32 vals,
                                           dng_camera_profile_data_location& location)
{
    if (!CheckTagType(0, 0, tagType, ttFloat))
        return false;
    if (sats == 0)
        return false;
    // Maps may omit the grey axis (saturation index 0).
    const uint32 withoutGrey = SafeUnsignedMult(SafeUnsignedMult(hues, sats - 1, vals), 3u);
    if (tagCount != withoutGrey)
    {
        const uint32 full = SafeUnsignedMult(SafeUnsignedMult(hues, sats, vals), 3u);
        if (tagCount != full)
            return false;
    }
    fBigEndian = IsBigEndian(stream);
    location.fDataOffset = tagOffset;
    location.fCount = tagCount;
    return true;
}

bool dng_camera_profile_info::ParseTag(dng_stream& stream, uint32 parentCode, uint32 tagCode,
                                       uint32 tagType, uint32 tagCount, uint64 tagOffset)
{
    auto colorMatrix = [&](dng_matrix& target, bool second) {
        const bool wasUnknown = fColorPlanes == 0;
        if (!CheckTagType(parentCode, tagCode, tagType, ttSRational))
            return false;
        if (fColorPlanes == 0)
            fColorPlanes = std::min<uint32>(tagCount / 3, 4);
        if (!CheckColorImage(parentCode, tagCode, fColorPlanes))
            return false;
        dng_matrix m;
        if (!ParseMatrixTag(parentCode, tagCode, stream, tagType, tagCount, fColorPlanes, 3, m))
            return false;
        // A lone second matrix is the profile's only matrix.
        (second && wasUnknown ? fColorMatrix1 : target) = m;
        return true;
    };
    auto planesBy3 = [&](dng_matrix& target) {
        if (!CheckTagType(parentCode, tagCode, tagType, ttSRational))
            return false;
        if (!CheckColorImage(parentCode, tagCode, fColorPlanes))
            return false;
        return ParseMatrixTag(parentCode, tagCode, stream, tagType, tagCount, 3, fColorPlanes,
                              target);
    };
    auto shortValue = [&](uint32& target) {
        if (!CheckTagType(parentCode, tagCode, tagType, ttShort) ||
            !CheckTagCount(parentCode, tagCode, tagCount, 1))
            return false;
        target = stream.TagValue_uint32(tagType);
        return true;
    };
    auto longValue = [&](uint32& target) {
        if (!CheckTagType(parentCode, tagCode, tagType, ttLong) ||
            !CheckTagCount(parentCode, tagCode, tagCount, 1))
            return false;
        target = stream.TagValue_uint32(tagType);
        return true;
    };
    auto text = [&](dng_string& target) {
        if (!CheckTagType(parentCode, tagCode, tagType, ttAscii, ttByte))
            return false;
        ParseStringTag(parentCode, tagCode, stream, tagCount, target, false);
        return true;
    };
    auto illuminantData = [&](dng_illuminant_data& target) {
        if (!CheckTagType(parentCode, tagCode, tagType, ttUndefined) ||
            !CheckTagCount(parentCode, tagCode, tagCount, 2, 10000))
            return false;
        dng_illuminant_data data;
        data.Get(stream, tagCount);
        target = data;
        return true;
    };
    auto dims = [&](uint32& hues, uint32& sats, uint32& vals) {
        if (!CheckTagType(parentCode, tagCode, tagType, ttLong) ||
            !CheckTagCount(parentCode, tagCode, tagCount, 2, 3))
            return false;
        hues = stream.TagValue_uint32(tagType);
        sats = stream.TagValue_uint32(tagType);
        vals = tagCount >= 3 ? stream.TagValue_uint32(tagType) : 1;
        return true;
    };

    switch (tagCode)
    {
        case tcUniqueCameraModel:
            if (!CheckTagType(parentCode, tagCode, tagType, ttAscii))
                return false;
            ParseStringTag(parentCode, tagCode, stream, tagCount, fUniqueCameraModel, true);
            return true;

        case tcColorMatrix1:
            return colorMatrix(fColorMatrix1, false);
        case tcColorMatrix2:
            return colorMatrix(fColorMatrix2, true);
        case tcColorMatrix3:
            return colorMatrix(fColorMatrix3, false);

        case tcForwardMatrix1:
            return planesBy3(fForwardMatrix1);
        case tcForwardMatrix2:
            return planesBy3(fForwardMatrix2);
        case tcForwardMatrix3:
            return planesBy3(fForwardMatrix3);
        case tcReductionMatrix1:
            return planesBy3(fReductionMatrix1);
        case tcReductionMatrix2:
            return planesBy3(fReductionMatrix2);
        case tcReductionMatrix3:
            return planesBy3(fReductionMatrix3);

        case tcCalibrationIlluminant1:
            return shortValue(fCalibrationIlluminant1);
        case tcCalibrationIlluminant2:
            return shortValue(fCalibrationIlluminant2);
        case tcCalibrationIlluminant3:
            return shortValue(fCalibrationIlluminant3);

        case tcIlluminantData1:
            return illuminantData(fIlluminantData1);
        case tcIlluminantData2:
            return illuminantData(fIlluminantData2);
        case tcIlluminantData3:
            return illuminantData(fIlluminantData3);

        case tcProfileCalibrationSignature:
            return text(fProfileCalibrationSignature);
        case tcProfileName:
            return text(fProfileName);
        case tcProfileCopyright:
            return text(fProfileCopyright);
        case tcProfileGroupName:
            return text(fProfileGroupName);

        case tcProfileEmbedPolicy:
            return longValue(fEmbedPolicy);

        case tcProfileHueSatMapDims:
            return dims(fProfileHues, fProfileSats, fProfileVals);
        case tcProfileHueSatMapData1:
            return ParseMapData(stream, tagType, tagCount, tagOffset, fProfileHues, fProfileSats,
                                fProfileVals, fHueSatDeltas1);
        case tcProfileHueSatMapData2:
            return ParseMapData(stream, tagType, tagCount, tagOffset, fProfileHues, fProfileSats,
                                fProfileVals, fHueSatDeltas2);
        case tcProfileHueSatMapData3:
            return ParseMapData(stream, tagType, tagCount, tagOffset, fProfileHues, fProfileSats,
                                fProfileVals, fHueSatDeltas3);
        case tcProfileHueSatMapEncoding:
            return longValue(fHueSatMapEncoding);

        case tcProfileLookTableDims:
            return dims(fLookTableHues, fLookTableSats, fLookTableVals);
        case tcProfileLookTableData:
            return ParseMapData(stream, tagType, tagCount, tagOffset, fLookTableHues,
                                fLookTableSats, fLookTableVals, fLookTable);
        case tcProfileLookTableEncoding:
            return longValue(fLookTableEncoding);

        case tcProfileToneCurve:
            if (!CheckTagType(parentCode, tagCode, tagType, ttFloat))
                return false;
            if (tagCount < 4 || (tagCount & 1))
                return false;
            fBigEndian = IsBigEndian(stream);
            fToneCurve.fDataOffset = tagOffset;
            fToneCurve.fCount = tagCount;
            return true;

        case tcBaselineExposureOffset:
            if (!CheckTagType(parentCode, tagCode, tagType, ttSRational) ||
                !CheckTagCount(parentCode, tagCode, tagCount, 1))
                return false;
            fBaselineExposureOffset = stream.TagValue_srational(tagType);
            return true;

        case tcDefaultBlackRender:
            return longValue(fDefaultBlackRender);
        case tcProfile52549:
            return longValue(fTag52549Value);

        case tcMaskedRGBTablesAlternative:
        case tcRGBTables:
        {
            if (!CheckTagType(parentCode, tagCode, tagType, ttUndefined))
                return false;
            dng_host host;
            std::shared_ptr<const dng_masked_rgb_tables> tables(ParseMaskedRGBTables(
                host, stream, tagCode == tcMaskedRGBTablesAlternative));
            CheckValueExtent(stream, tagOffset, tagCount, "tcRGBTables parse error");
            fMaskedRGBTables = tables;
            return true;
        }

        case tcProfileGainTableMap2:
        {
            if (!CheckTagType(parentCode, tagCode, tagType, ttUndefined))
                return false;
            dng_host host;
            std::shared_ptr<const dng_gain_table_map> map(
                dng_gain_table_map::GetStream(host, stream, true));
            CheckValueExtent(stream, tagOffset, tagCount, "tcProfileGainTableMap2 parse error");
            fProfileGainTableMap = map;
            return true;
        }

        case tcProfileDynamicRange:
        {
            if (!CheckTagType(parentCode, tagCode, tagType, ttUndefined) ||
                !CheckTagCount(parentCode, tagCode, tagCount, 8))
                return false;
            const uint16 version = stream.Get_uint16();
            if (version != 1)
                Throw_dng_error(dng_error_bad_format, "Unsupported version in ProfileDynamicRange");
            dng_camera_profile_dynamic_range range;
            range.fVersion = 1;
            range.fDynamicRange = stream.Get_uint16();
            range.fHintMaxOutputValue = stream.Get_real32();
            fProfileDynamicRange = range;
            return true;
        }

        default:
            return false;
    }
}

bool dng_camera_profile_info::ParseExtended(dng_stream& stream)
{
    try
    {
        const uint64 start = stream.Position();
        const uint16 order = stream.Get_uint16();
        if (order != 0x4949 && order != 0x4D4D)
            return false;
        SetBigEndian(stream, order == 0x4D4D);
        fBigEndian = order == 0x4D4D;

        if (stream.Get_uint16() != kProfileStreamMagic)
            return false;

        const uint32 offset = stream.Get_uint32();
        (void)SafeUint32Sub(offset, 8);

        stream.SetReadPosition(SafeAdd(start, (uint64)offset));
        const uint32 entries = stream.Get_uint16();
        if (entries == 0)
            return false;
        if (entries > kMaxProfileStreamEntries)
            return false;

        for (uint32 i = 0; i < entries; ++i)
        {
            stream.SetReadPosition(SafeAdd(start, (uint64)offset + 2 + 12 * (uint64)i));
            const uint32 code = stream.Get_uint16();
            const uint32 type = stream.Get_uint16();
            const uint32 count = stream.Get_uint32();
            const uint64 bytes = SafeUnsignedMult((uint64)count, (uint64)TagTypeSize(type));
            uint64 valueOffset = stream.Position();
            if (bytes > 4)
                valueOffset = SafeAdd(start, (uint64)stream.Get_uint32());
            stream.SetReadPosition(valueOffset);
            (void)ParseTag(stream, 0, code, type, count, valueOffset);
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}
