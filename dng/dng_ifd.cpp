#include "dng/dng_ifd.h"
#include "dng/dng_read_image.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_parse_utils.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_utils.h"

// ---------------------------------------------------------------------------

dng_ifd::dng_ifd()
{
    std::memset(fCFAPattern, 255, sizeof(fCFAPattern));
}

dng_ifd::~dng_ifd() = default;

dng_ifd* dng_ifd::Clone() const
{
    return new dng_ifd(*this);
}

namespace
{

bool StreamIsBigEndian(const dng_stream& stream)
{
    constexpr bool hostBigEndian = std::endian::native == std::endian::big;
    return stream.SwapBytes() != hostBigEndian;
}

// The end of a value, for checks that a reader stayed inside it.
uint64 ValueEnd(uint64 tagOffset, uint32 tagCount)
{
    return SafeAdd(tagOffset, (uint64)tagCount);
}

} // namespace

void dng_ifd::ReadTileInfo(dng_stream& stream, uint32 tagType, uint32 tagCount,
                           uint64 tagOffset, uint32& type, uint32& count, uint64& offset,
                           uint64* values)
{
    type = tagType;
    count = tagCount;
    offset = tagOffset;
    // Longer lists are read later, straight from the file, by their users.
    if (tagCount >= 1 && tagCount <= kMaxTileInfo)
    {
        for (uint32 j = 0; j < tagCount; j++)
            values[j] = stream.TagValue_uint64(tagType);
    }
}

std::shared_ptr<const dng_memory_block> dng_ifd::ReadBlock(dng_host& host, dng_stream& stream,
                                                           uint32 tagCount, uint64 tagOffset)
{
    // The size comes from the file: make sure the file holds it before
    // asking for memory.
    if (ValueEnd(tagOffset, tagCount) > stream.Length())
        ThrowEndOfFile("Tag value runs past the end of the stream");
    std::shared_ptr<dng_memory_block> block(host.Allocate(tagCount));
    if (tagCount != 0)
        stream.Get(block->Buffer(), tagCount);
    return block;
}

bool dng_ifd::ParseGainTableMap(dng_host& host, dng_stream& stream, uint32 tagCount,
                                uint64 tagOffset, bool version2)
{
    std::unique_ptr<dng_gain_table_map> map(dng_gain_table_map::GetStream(host, stream, version2));
    if (map)
    {
        // The second form wins whatever the order in which both appear.
        if (version2 || !fProfileGainTableMap || fProfileGainTableMapVersion == 1)
        {
            fProfileGainTableMap = std::move(map);
            fProfileGainTableMapVersion = version2 ? 2 : 1;
        }
    }
    if (stream.Position() > ValueEnd(tagOffset, tagCount))
        ThrowBadFormat(version2 ? "tcProfileGainTableMap2 parse error"
                                : "tcProfileGainTableMap parse error");
    return true;
}

bool dng_ifd::ParseTag(dng_host& host, dng_stream& stream, uint32 parentCode, uint32 tagCode,
                       uint32 tagType, uint32 tagCount, uint64 tagOffset)
{
    switch (tagCode)
    {
    case tcNewSubFileType:
    {
        fUsesNewSubFileType = true;
        fNewSubFileType = stream.TagValue_uint32(tagType);
        fPreviewInfo.fIsPrimary = (fNewSubFileType == kPreviewImage);
        if (fNewSubFileType == kEnhancedImage)
        {
            // An enhanced image states its own scale and crop or none.
            fDefaultScaleH = dng_urational(0, 0);
            fDefaultScaleV = dng_urational(0, 0);
            fBestQualityScale = dng_urational(0, 0);
            fDefaultCropOriginH = dng_urational(0, 0);
            fDefaultCropOriginV = dng_urational(0, 0);
        }
        return true;
    }

    case tcImageWidth:
        fImageWidth = stream.TagValue_uint32(tagType);
        return true;

    case tcImageLength:
        fImageLength = stream.TagValue_uint32(tagType);
        return true;

    case tcBitsPerSample:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 1, 0x0FFFF))
            return false;
        for (uint32 j = 0; j < tagCount; j++)
        {
            const uint32 bits = Min_uint32(stream.TagValue_uint32(tagType), 32);
            if (j < kMaxSamplesPerPixel)
                fBitsPerSample[j] = bits;
            else if (bits != fBitsPerSample[kMaxSamplesPerPixel - 1])
                ThrowBadFormat("BitsPerSample not equal for all samples");
        }
        return true;
    }

    case tcCompression:
    {
        fCompression = stream.TagValue_uint32(tagType);
        if (fCompression == 0)
            fCompression = 1;
        return true;
    }

    case tcPhotometricInterpretation:
        fPhotometricInterpretation = stream.TagValue_uint32(tagType);
        return true;

    case tcFillOrder:
        fFillOrder = stream.TagValue_uint32(tagType);
        return true;

    case tcStripOffsets:
        fUsesStrips = true;
        ReadTileInfo(stream, tagType, tagCount, tagOffset, fTileOffsetsType, fTileOffsetsCount,
                     fTileOffsetsOffset, fTileOffset);
        return true;

    case tcOrientation:
        fOrientationType = tagType;
        fOrientationOffset = stream.PositionInOriginalFile();
        fOrientationBigEndian = StreamIsBigEndian(stream);
        fOrientation = stream.TagValue_uint32(tagType);
        return true;

    case tcSamplesPerPixel:
        fSamplesPerPixel = stream.TagValue_uint32(tagType);
        return true;

    case tcRowsPerStrip:
        fUsesStrips = true;
        fTileLength = stream.TagValue_uint32(tagType);
        return true;

    case tcStripByteCounts:
        fUsesStrips = true;
        ReadTileInfo(stream, tagType, tagCount, tagOffset, fTileByteCountsType,
                     fTileByteCountsCount, fTileByteCountsOffset, fTileByteCount);
        return true;

    case tcXResolution:
        fXResolution = stream.TagValue_real64(tagType);
        return true;

    case tcYResolution:
        fYResolution = stream.TagValue_real64(tagType);
        return true;

    case tcPlanarConfiguration:
        fPlanarConfiguration = stream.TagValue_uint32(tagType);
        return true;

    case tcResolutionUnit:
        fResolutionUnit = stream.TagValue_uint32(tagType);
        return true;

    case tcPredictor:
        fPredictor = stream.TagValue_uint32(tagType);
        return true;

    case tcTileWidth:
        fUsesTiles = true;
        fTileWidth = stream.TagValue_uint32(tagType);
        return true;

    case tcTileLength:
        fUsesTiles = true;
        fTileLength = stream.TagValue_uint32(tagType);
        return true;

    case tcTileOffsets:
        fUsesTiles = true;
        ReadTileInfo(stream, tagType, tagCount, tagOffset, fTileOffsetsType, fTileOffsetsCount,
                     fTileOffsetsOffset, fTileOffset);
        return true;

    case tcTileByteCounts:
        fUsesTiles = true;
        ReadTileInfo(stream, tagType, tagCount, tagOffset, fTileByteCountsType,
                     fTileByteCountsCount, fTileByteCountsOffset, fTileByteCount);
        return true;

    case tcSubIFDs:
        fSubIFDsType = tagType;
        fSubIFDsCount = tagCount;
        fSubIFDsOffset = tagOffset;
        return true;

    case tcExtraSamples:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 1, fSamplesPerPixel))
            return false;
        fExtraSamplesCount = tagCount;
        for (uint32 j = 0; j < tagCount; j++)
        {
            const uint32 x = stream.TagValue_uint32(tagType);
            if (j < kMaxSamplesPerPixel)
                fExtraSamples[j] = x;
        }
        return true;
    }

    case tcSampleFormat:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, fSamplesPerPixel))
            return false;
        for (uint32 j = 0; j < tagCount; j++)
        {
            const uint32 x = stream.TagValue_uint32(tagType);
            if (j < kMaxSamplesPerPixel)
                fSampleFormat[j] = x;
            else if (x != fSampleFormat[kMaxSamplesPerPixel - 1])
                ThrowBadFormat("SampleFormat not equal for all samples");
        }
        return true;
    }

    case tcJPEGTables:
        fJPEGTablesCount = tagCount;
        fJPEGTablesOffset = tagOffset;
        return true;

    case tcJPEGInterchangeFormat:
        fJPEGInterchangeFormat = stream.TagValue_uint64(tagType);
        return true;

    case tcJPEGInterchangeFormatLength:
        fJPEGInterchangeFormatLength = stream.TagValue_uint32(tagType);
        return true;

    case tcYCbCrCoefficients:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 3))
            return false;
        fYCbCrCoefficientR = stream.TagValue_real64(tagType);
        fYCbCrCoefficientG = stream.TagValue_real64(tagType);
        fYCbCrCoefficientB = stream.TagValue_real64(tagType);
        return true;
    }

    case tcYCbCrSubSampling:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
            return false;
        fYCbCrSubSampleH = stream.TagValue_uint32(tagType);
        fYCbCrSubSampleV = stream.TagValue_uint32(tagType);
        return true;
    }

    case tcYCbCrPositioning:
        fYCbCrPositioning = stream.TagValue_uint32(tagType);
        return true;

    case tcReferenceBlackWhite:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 6))
            return false;
        for (real64& x : fReferenceBlackWhite)
            x = stream.TagValue_real64(tagType);
        return true;
    }

    case tcXMP:
    {
        // Only a semantic mask keeps its own packet; everywhere else the
        // packet belongs to the file and the shared object takes it.
        if (fNewSubFileType != kSemanticMask)
            return false;
        if (!CheckTagCount(parentCode, tagCode, tagCount, 0, kMaxSemanticXMPBytes))
            return false;
        fSemanticXMP = ReadBlock(host, stream, tagCount, tagOffset);
        return true;
    }

    case tcCFARepeatPatternDim:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
            return false;
        fCFARepeatPatternRows = stream.TagValue_uint32(tagType);
        fCFARepeatPatternCols = stream.TagValue_uint32(tagType);
        return true;
    }

    case tcCFAPattern:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttByte))
            return false;
        if (!CheckTagCount(parentCode, tagCode, tagCount,
                           SafeUnsignedMult(fCFARepeatPatternRows, fCFARepeatPatternCols)))
            return false;
        if (fCFARepeatPatternRows < 1 || fCFARepeatPatternRows > kMaxCFAPattern ||
            fCFARepeatPatternCols < 1 || fCFARepeatPatternCols > kMaxCFAPattern)
            return false;
        for (uint32 row = 0; row < fCFARepeatPatternRows; row++)
            for (uint32 col = 0; col < fCFARepeatPatternCols; col++)
                fCFAPattern[row][col] = stream.Get_uint8();
        return true;
    }

    case tcCFAPlaneColor:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttByte))
            return false;
        if (!CheckTagCount(parentCode, tagCode, tagCount, 3, 4))
            return false;
        for (uint32 j = 0; j < kMaxColorPlanes; j++)
            fCFAPlaneColor[j] = (j < tagCount) ? stream.Get_uint8() : 255;
        return true;
    }

    case tcCFALayout:
        fCFALayout = stream.TagValue_uint32(tagType);
        return true;

    case tcLinearizationTable:
        fLinearizationTableType = tagType;
        fLinearizationTableCount = tagCount;
        fLinearizationTableOffset = tagOffset;
        return true;

    case tcBlackLevelRepeatDim:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
            return false;
        fBlackLevelRepeatRows = stream.TagValue_uint32(tagType);
        fBlackLevelRepeatCols = stream.TagValue_uint32(tagType);
        return true;
    }

    case tcBlackLevel:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount,
                           SafeUnsignedMult(fBlackLevelRepeatRows, fBlackLevelRepeatCols,
                                            fSamplesPerPixel)))
            return false;
        if (fBlackLevelRepeatRows < 1 || fBlackLevelRepeatRows > kMaxBlackPattern ||
            fBlackLevelRepeatCols < 1 || fBlackLevelRepeatCols > kMaxBlackPattern ||
            fSamplesPerPixel < 1 || fSamplesPerPixel > kMaxColorPlanes)
            return false;
        for (uint32 row = 0; row < fBlackLevelRepeatRows; row++)
            for (uint32 col = 0; col < fBlackLevelRepeatCols; col++)
                for (uint32 n = 0; n < fSamplesPerPixel; n++)
                    fBlackLevel[row][col][n] = stream.TagValue_real64(tagType);
        return true;
    }

    case tcBlackLevelDeltaH:
        fBlackLevelDeltaHType = tagType;
        fBlackLevelDeltaHCount = tagCount;
        fBlackLevelDeltaHOffset = tagOffset;
        return true;

    case tcBlackLevelDeltaV:
        fBlackLevelDeltaVType = tagType;
        fBlackLevelDeltaVCount = tagCount;
        fBlackLevelDeltaVOffset = tagOffset;
        return true;

    case tcWhiteLevel:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, fSamplesPerPixel))
            return false;
        for (uint32 j = 0; j < tagCount && j < kMaxColorPlanes; j++)
            fWhiteLevel[j] = stream.TagValue_real64(tagType);
        return true;
    }

    case tcDefaultScale:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
            return false;
        fDefaultScaleH = stream.TagValue_urational(tagType);
        fDefaultScaleV = stream.TagValue_urational(tagType);
        return true;
    }

    case tcDefaultCropOrigin:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
            return false;
        fDefaultCropOriginH = stream.TagValue_urational(tagType);
        fDefaultCropOriginV = stream.TagValue_urational(tagType);
        return true;
    }

    case tcDefaultCropSize:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
            return false;
        fDefaultCropSizeH = stream.TagValue_urational(tagType);
        fDefaultCropSizeV = stream.TagValue_urational(tagType);
        return true;
    }

    case tcBaselineSharpness:
    {
        // Outside an enhanced image this is the file-wide value.
        if (fNewSubFileType != kEnhancedImage)
            return false;
        fBaselineSharpness = stream.TagValue_urational(tagType);
        return true;
    }

    case tcBayerGreenSplit:
        fBayerGreenSplit = stream.TagValue_uint32(tagType);
        return true;

    case tcChromaBlurRadius:
        fChromaBlurRadius = stream.TagValue_urational(tagType);
        return true;

    case tcAntiAliasStrength:
        fAntiAliasStrength = stream.TagValue_urational(tagType);
        return true;

    case tcBestQualityScale:
        fBestQualityScale = stream.TagValue_urational(tagType);
        return true;

    case tcActiveArea:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 4))
            return false;
        fActiveArea.t = stream.TagValue_int32(tagType);
        fActiveArea.l = stream.TagValue_int32(tagType);
        fActiveArea.b = stream.TagValue_int32(tagType);
        fActiveArea.r = stream.TagValue_int32(tagType);
        return true;
    }

    case tcMaskedAreas:
    {
        if (tagCount % 4 != 0)
            return false;
        fMaskedAreaCount = Min_uint32(tagCount / 4, kMaxMaskedAreas);
        for (uint32 j = 0; j < fMaskedAreaCount; j++)
        {
            fMaskedArea[j].t = stream.TagValue_int32(tagType);
            fMaskedArea[j].l = stream.TagValue_int32(tagType);
            fMaskedArea[j].b = stream.TagValue_int32(tagType);
            fMaskedArea[j].r = stream.TagValue_int32(tagType);
        }
        return true;
    }

    case tcNoiseReductionApplied:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttRational))
            return false;
        if (!CheckTagCount(parentCode, tagCode, tagCount, 1))
            return false;
        fNoiseReductionApplied = stream.TagValue_urational(tagType);
        return true;
    }

    case tcPreviewApplicationName:
        ParseStringTag(parentCode, tagCode, stream, tagCount, fPreviewInfo.fApplicationName,
                       false);
        return true;

    case tcPreviewApplicationVersion:
        ParseStringTag(parentCode, tagCode, stream, tagCount, fPreviewInfo.fApplicationVersion,
                       false);
        return true;

    case tcPreviewSettingsName:
        ParseStringTag(parentCode, tagCode, stream, tagCount, fPreviewInfo.fSettingsName, false);
        return true;

    case tcPreviewSettingsDigest:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttByte))
            return false;
        if (!CheckTagCount(parentCode, tagCode, tagCount, dng_fingerprint::kDNGFingerprintSize))
            return false;
        stream.Get(fPreviewInfo.fSettingsDigest.data, dng_fingerprint::kDNGFingerprintSize);
        return true;
    }

    case tcPreviewColorSpace:
        fPreviewInfo.fColorSpace = (int32)stream.TagValue_uint32(tagType);
        return true;

    case tcPreviewDateTime:
        ParseStringTag(parentCode, tagCode, stream, tagCount, fPreviewInfo.fDateTime, false);
        return true;

    case tcSubTileBlockSize:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 2))
            return false;
        fSubTileBlockRows = stream.TagValue_uint32(tagType);
        fSubTileBlockCols = stream.TagValue_uint32(tagType);
        return true;
    }

    case tcRowInterleaveFactor:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 1))
            return false;
        fRowInterleaveFactor = stream.TagValue_uint32(tagType);
        return true;
    }

    case tcOpcodeList1:
        fOpcodeList1Count = tagCount;
        fOpcodeList1Offset = tagOffset;
        return true;

    case tcOpcodeList2:
        fOpcodeList2Count = tagCount;
        fOpcodeList2Offset = tagOffset;
        return true;

    case tcOpcodeList3:
        fOpcodeList3Count = tagCount;
        fOpcodeList3Offset = tagOffset;
        return true;

    case tcNoiseProfile:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttDouble))
            return false;
        if (tagCount == 0 || tagCount % 2 != 0)
            return false;
        const uint32 functions = Min_uint32(tagCount / 2, kMaxNoiseFunctions);
        std::vector<dng_noise_function> list;
        list.reserve(functions);
        for (uint32 j = 0; j < functions; j++)
        {
            const real64 scale = stream.TagValue_real64(tagType);
            const real64 offset = stream.TagValue_real64(tagType);
            list.emplace_back(scale, offset);
        }
        fNoiseProfile = dng_noise_profile(std::move(list));
        return true;
    }

    case tcRawToPreviewGain:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 1))
            return false;
        fPreviewInfo.fRawToPreviewGain = stream.TagValue_real64(tagType);
        return true;
    }

    case tcCacheVersion:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 1))
            return false;
        fPreviewInfo.fCacheVersion = stream.TagValue_uint32(tagType);
        return true;
    }

    case tcDefaultUserCrop:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 4))
            return false;
        fDefaultUserCropT = stream.TagValue_urational(tagType);
        fDefaultUserCropL = stream.TagValue_urational(tagType);
        fDefaultUserCropB = stream.TagValue_urational(tagType);
        fDefaultUserCropR = stream.TagValue_urational(tagType);
        return true;
    }

    case tcEnhanceParams:
        ParseStringTag(parentCode, tagCode, stream, tagCount, fEnhanceParams, false);
        return true;

    case tcProfileGainTableMap:
    case tcProfileGainTableMap2:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttUndefined))
            return false;
        return ParseGainTableMap(host, stream, tagCount, tagOffset,
                                 tagCode == tcProfileGainTableMap2);
    }

    case tcSemanticName:
        ParseStringTag(parentCode, tagCode, stream, tagCount, fSemanticName, false);
        return true;

    case tcSemanticInstanceID:
        ParseStringTag(parentCode, tagCode, stream, tagCount, fSemanticInstanceID, false);
        return true;

    case tcMaskSubArea:
        for (uint32& x : fMaskSubArea)
            x = stream.TagValue_uint32(tagType);
        return true;

    case tcColumnInterleaveFactor:
    {
        if (!CheckTagCount(parentCode, tagCode, tagCount, 1))
            return false;
        fColumnInterleaveFactor = stream.TagValue_uint32(tagType);
        return true;
    }

    case tcImageStats:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttUndefined))
            return false;
        fImageStats.Parse(stream);
        return true;
    }

    case tcJXLDistance:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttFloat))
            return false;
        fJXLDistance = stream.Get_real32();
        return true;
    }

    case tcJXLEffort:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttLong))
            return false;
        fJXLEffort = stream.Get_int32();
        return true;
    }

    case tcJXLDecodeSpeed:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttLong))
            return false;
        fJXLDecodeSpeed = stream.Get_int32();
        return true;
    }

    case tcGainMapMetadata:
    {
        if (!CheckTagType(parentCode, tagCode, tagType, ttUndefined))
            return false;
        if (tagCount > kMaxGainMapMetadataBytes)
            ThrowBadFormat("Gain map metadata block too large");
        fGainMapMetadata = ReadBlock(host, stream, tagCount, tagOffset);
        return true;
    }

    default:
        return false;
    }
}

// ---------------------------------------------------------------------------

real64 dng_ifd::DefaultWhiteLevel() const
{
    if (fSampleFormat[0] == 3)
        return 1.0;
    return std::ldexp(1.0, (int)Min_uint32(fBitsPerSample[0], 32)) - 1.0;
}

void dng_ifd::PostParse()
{
    if (fSamplesPerPixel == 1)
        fPlanarConfiguration = 1;

    if (fTileWidth == 0)
        fTileWidth = fImageWidth;
    if (fTileLength == 0)
        fTileLength = fImageLength;
    // Some writers store a huge RowsPerStrip (2^31 + 1 and the like) to say
    // "one strip"; strips never reach past the image, so clamp it rather
    // than let it overflow every strip rectangle.
    if (fUsesStrips && !fUsesTiles && fImageLength != 0 && fTileLength > fImageLength)
        fTileLength = fImageLength;

    const dng_rect imageBounds(fImageLength, fImageWidth);
    if (fActiveArea.IsEmpty())
        fActiveArea = imageBounds;

    if (fNewSubFileType != kEnhancedImage)
    {
        if (fDefaultCropSizeH.d == 0)
            fDefaultCropSizeH = dng_urational(fActiveArea.W(), 1);
        if (fDefaultCropSizeV.d == 0)
            fDefaultCropSizeV = dng_urational(fActiveArea.H(), 1);
    }

    const real64 defaultWhite = DefaultWhiteLevel();
    for (real64& white : fWhiteLevel)
    {
        if (white < 0.0)
            white = defaultWhite;
    }

    const real64 antiAlias = fAntiAliasStrength.As_real64();
    if (antiAlias < 0.0 || antiAlias > 1.0)
        fAntiAliasStrength = dng_urational(1, 1);

    // Masked areas only make sense as a set; one bad area drops them all.
    for (uint32 j = 0; j < fMaskedAreaCount; j++)
    {
        const dng_rect& area = fMaskedArea[j];
        bool bad = area.IsEmpty() || (area & imageBounds) != area ||
                   (area & fActiveArea).NotEmpty();
        for (uint32 k = 0; k < j && !bad; k++)
            bad = (area & fMaskedArea[k]).NotEmpty();
        if (bad)
        {
            fMaskedAreaCount = 0;
            break;
        }
    }

    if (fNoiseProfile.NumFunctions() != 0 && !fNoiseProfile.IsValid())
        fNoiseProfile = dng_noise_profile();
}

// ---------------------------------------------------------------------------

uint32 dng_ifd::TileByteCount(const dng_rect& tileArea) const
{
    if (fCompression != 1)
        return 0;

    const uint32 width = tileArea.W();
    const uint32 height = tileArea.H();

    uint32 bits = SafeUnsignedMult(width, fBitsPerSample[0]);
    if (fPlanarConfiguration == 1)
        bits = SafeUnsignedMult(bits, fSamplesPerPixel);

    uint32 rowBytes = SafeUint32DivideUp(bits, 8);
    if (fPlanarConfiguration == 100000)
        rowBytes = SafeUnsignedMult(rowBytes, fSamplesPerPixel);

    return SafeUnsignedMult(rowBytes, height);
}

uint64 dng_ifd::MaxTileDataSize() const
{
    const uint64 bits = SafeUnsignedMult(SafeUnsignedMult((uint64)fTileWidth, (uint64)fSamplesPerPixel),
                                         (uint64)fBitsPerSample[0]);
    uint64 bytes = SafeUnsignedMult(bits / 8 + (bits % 8 != 0 ? 1 : 0), (uint64)fTileLength);
    bytes = SafeAdd(bytes, bytes & 1);

    if (fCompression == 8)
        bytes = SafeAdd(bytes, bytes / 256 + 12);
    else if (fCompression != 1)
        bytes = SafeAdd(bytes, bytes / 4 + 1024);

    return SafeUnsignedMult(bytes, (uint64)TilesPerImage());
}

uint32 dng_ifd::PixelType() const
{
    if (fSampleFormat[0] == 3)
        return ttFloat;
    if (fBitsPerSample[0] <= 8)
        return ttByte;
    if (fBitsPerSample[0] <= 16)
        return ttShort;
    return ttLong;
}

bool dng_ifd::IsBaselineJPEG() const
{
    if (fBitsPerSample[0] != 8 || fSampleFormat[0] != 1)
        return false;
    if (fCompression == 34892)
        return true;
    if (fCompression != 7)
        return false;
    switch (fPhotometricInterpretation)
    {
    case 6:
        return fSamplesPerPixel == 3 && fPlanarConfiguration == 1;
    case 2:
        return fSamplesPerPixel == 3 || fSamplesPerPixel == 4;
    case 1:
        return fSamplesPerPixel == 1;
    default:
        return false;
    }
}

bool dng_ifd::CanRead() const
{
    dng_read_image reader;
    return reader.IsReadable(*this);
}

void dng_ifd::ReadImage(dng_host& host, dng_stream& stream, dng_image& image,
                        std::unique_ptr<dng_lossy_compressed_image>* lossyImage,
                        dng_fingerprint* lossyDigest) const
{
    dng_read_image reader;
    reader.Read(host, *this, stream, image, lossyImage ? lossyImage->get() : nullptr, lossyDigest);
}

// ---------------------------------------------------------------------------

uint32 dng_ifd::TilesAcross() const
{
    if (fTileWidth == 0)
        return 0;
    return (uint32)(((uint64)fImageWidth + fTileWidth - 1) / fTileWidth);
}

uint32 dng_ifd::TilesDown() const
{
    if (fTileLength == 0)
        return 0;
    return (uint32)(((uint64)fImageLength + fTileLength - 1) / fTileLength);
}

uint32 dng_ifd::TilesPerImage() const
{
    uint32 total = SafeUnsignedMult(TilesAcross(), TilesDown());
    if (fPlanarConfiguration == 2)
        total = SafeUnsignedMult(total, fSamplesPerPixel);
    return total;
}

dng_rect dng_ifd::TileArea(uint32 rowIndex, uint32 colIndex) const
{
    const int32 tileLength = ConvertUint32ToInt32(fTileLength);
    const int32 tileWidth = ConvertUint32ToInt32(fTileWidth);

    dng_rect r;
    r.t = SafeInt32Mult(ConvertUint32ToInt32(rowIndex), tileLength);
    r.l = SafeInt32Mult(ConvertUint32ToInt32(colIndex), tileWidth);
    r.b = SafeAdd(r.t, tileLength);
    r.r = SafeAdd(r.l, tileWidth);

    // The last strip may be shorter than RowsPerStrip; tiles are padded.
    if (fUsesStrips)
        r.b = Min_int32(r.b, ConvertUint32ToInt32(fImageLength));
    return r;
}

void dng_ifd::SetSingleStrip()
{
    fTileWidth = fImageWidth;
    fTileLength = fImageLength;
    fUsesTiles = false;
    fUsesStrips = true;
}

namespace
{

// Bytes of one pixel as written: whole bytes per sample.
uint32 BytesPerPixel(const dng_ifd& ifd)
{
    return SafeUnsignedMult((ifd.fBitsPerSample[0] + 7) / 8, ifd.fSamplesPerPixel);
}

uint32 CheckedDivide(uint32 a, uint32 b)
{
    if (b == 0)
        Throw_dng_error(dng_error_unknown, nullptr, "Division by zero");
    return a / b;
}

} // namespace

void dng_ifd::FindTileSize(uint32 bytesPerTile, uint32 cellH, uint32 cellV)
{
    const uint32 pixels = CheckedDivide(bytesPerTile, BytesPerPixel(*this));
    const uint32 side = Floor_uint32(std::sqrt((real64)pixels) + 0.5);

    if (Min_uint32(fImageWidth, side) == 0)
        Throw_dng_error(dng_error_unknown, nullptr,
                        "Bad number of tiles across in dng_ifd::FindTileSize");

    fTileWidth = Min_uint32(fImageWidth, side, kMaxTileSide);
    const uint32 tilesAcross = SafeUint32DivideUp(fImageWidth, fTileWidth);
    fTileWidth = Min_uint32(
        fImageWidth,
        RoundUpUint32ToMultiple(SafeUint32DivideUp(fImageWidth, tilesAcross), cellH));

    uint32 rows = Min_uint32(CheckedDivide(pixels, fTileWidth), fImageLength);
    rows = Pin_uint32(1, rows, kMaxTileSide);
    const uint32 tilesDown = SafeUint32DivideUp(fImageLength, rows);
    fTileLength = Min_uint32(
        fImageLength,
        RoundUpUint32ToMultiple(SafeUint32DivideUp(fImageLength, tilesDown), cellV));

    fUsesTiles = true;
    fUsesStrips = false;
}

void dng_ifd::FindStripSize(uint32 bytesPerStrip, uint32 cellV)
{
    fTileWidth = fImageWidth;

    const uint32 pixels = CheckedDivide(bytesPerStrip, BytesPerPixel(*this));
    uint32 rows = Min_uint32(CheckedDivide(pixels, fImageWidth), fImageLength);
    rows = Max_uint32(rows, 1);

    const uint32 strips = SafeUint32DivideUp(fImageLength, rows);
    fTileLength = Min_uint32(
        fImageLength, RoundUpUint32ToMultiple(SafeUint32DivideUp(fImageLength, strips), cellV));

    fUsesTiles = false;
    fUsesStrips = true;
}
