// Writing a negative as a DNG file: version and compression decisions, the
// IFD tree, the tags of every directory, and the byte layout in up to three
// passes (estimate, data, header).

#include "dng/dng_image_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dng/dng_camera_profile.h"
#include "dng/dng_camera_profile_tags.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_file_stream.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_metadata.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_noise_profile.h"
#include "dng/dng_opcode_list.h"
#include "dng/dng_preview.h"
#include "dng/dng_raw_tag_sets.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_semantic_mask.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tag_writer.h"
#include "dng/dng_xmp.h"

namespace
{

constexpr uint32 kVersion1_1 = 0x01010000;
constexpr uint32 kVersion1_3 = 0x01030000;
constexpr uint32 kVersion1_4 = 0x01040000;
constexpr uint32 kVersion1_5 = 0x01050000;
constexpr uint32 kVersion1_5Max = 0x0105FFFF;
constexpr uint32 kVersion1_6 = 0x01060000;
constexpr uint32 kVersion1_7 = 0x01070000;

constexpr uint32 kCompressionNone = 1;
constexpr uint32 kCompressionLosslessJPEG = 7;
constexpr uint32 kCompressionDeflate = 8;
constexpr uint32 kCompressionLossyJPEG = 34892;
constexpr uint32 kCompressionJXL = 52546;

constexpr uint32 kLosslessJPEGTileBytes = 128 * 1024;
constexpr uint32 kDeflateTileBytes = 512 * 1024;

constexpr uint64 kBigTIFFEstimateLimit = 0xEFFFFFFFull;
constexpr uint64 kBigTIFFLengthLimit = 0xF0000000ull;

// Tag codes of the DNG directories.
enum : uint16
{
    kTagOrientation = 274,
    kTagSubIFDs = 330,
    kTagJPEGTables = 347,
    kTagXMP = 700,
    kTagDNGVersion = 50706,
    kTagDNGBackwardVersion = 50707,
    kTagUniqueCameraModel = 50708,
    kTagLocalizedCameraModel = 50709,
    kTagBlackLevel = 50714,
    kTagDefaultScale = 50718,
    kTagDefaultCropOrigin = 50719,
    kTagDefaultCropSize = 50720,
    kTagBaselineExposure = 50730,
    kTagBaselineNoise = 50731,
    kTagBaselineSharpness = 50732,
    kTagChromaBlurRadius = 50737,
    kTagAntiAliasStrength = 50738,
    kTagShadowScale = 50739,
    kTagDNGPrivateData = 50740,
    kTagBestQualityScale = 50780,
    kTagRawDataUniqueID = 50781,
    kTagOriginalRawFileName = 50827,
    kTagOriginalRawFileData = 50828,
    kTagColorimetricReference = 50879,
    kTagExtraCameraProfiles = 50933,
    kTagNoiseReductionApplied = 50935,
    kTagRawImageDigest = 50972,
    kTagOriginalRawFileDigest = 50973,
    kTagOpcodeList1 = 51008,
    kTagOpcodeList2 = 51009,
    kTagNoiseProfile = 51041,
    kTagOpcodeList3 = 51022,
    kTagOriginalDefaultFinalSize = 51089,
    kTagOriginalBestQualityFinalSize = 51090,
    kTagOriginalDefaultCropSize = 51091,
    kTagNewRawImageDigest = 51111,
    kTagDefaultUserCrop = 51125,
    kTagDepthFormat = 51177,
    kTagDepthNear = 51178,
    kTagDepthFar = 51179,
    kTagDepthUnits = 51180,
    kTagDepthMeasureType = 51181,
    kTagEnhanceParams = 51182,
    kTagProfileGainTableMap = 52525,
    kTagSemanticName = 52526,
    kTagSemanticInstanceID = 52528,
    kTagMaskSubArea = 52536,
    kTagProfileGainTableMap2 = 52544,
    kTagGainMapMetadata = 52557,
};

uint32 CompressionVersion(uint32 compression)
{
    if (compression == kCompressionLossyJPEG)
        return kVersion1_4;
    if (compression == kCompressionJXL)
        return kVersion1_7;
    return kVersion1_1;
}

bool Valid(const dng_urational& r)
{
    return r.d != 0;
}

bool SameRational(const dng_urational& a, const dng_urational& b)
{
    return a.n == b.n && a.d == b.d;
}

uint32 RoundHalfUp(real64 x)
{
    return Floor_uint32(std::max(0.0, x + 0.5));
}

bool IsFloatPixelType(uint32 pixelType)
{
    return pixelType == ttFloat || pixelType == ttDouble;
}

uint32 PixelBytes(uint32 pixelType)
{
    const uint32 size = TagTypeSize(pixelType);
    if (size == 0)
        ThrowProgramError("Unsupported pixel type");
    return size;
}

void SetLayout(dng_ifd& ifd, const dng_lossy_compressed_image& lossy)
{
    ifd.fCompression = lossy.fCompressionCode;
    ifd.fTileWidth = (uint32)lossy.fTileSize.h;
    ifd.fTileLength = (uint32)lossy.fTileSize.v;
    ifd.fUsesStrips = lossy.fUsesStrips;
    ifd.fUsesTiles = !lossy.fUsesStrips;
    for (uint32 p = 1; p < ifd.fSamplesPerPixel; ++p)
        ifd.fBitsPerSample[p] = ifd.fBitsPerSample[0];
    ifd.fRowInterleaveFactor = lossy.fRowInterleaveFactor;
    ifd.fColumnInterleaveFactor = lossy.fColumnInterleaveFactor;
    ifd.fJXLDistance = lossy.fJXLDistance;
    ifd.fJXLEffort = lossy.fJXLEffort;
    ifd.fJXLDecodeSpeed = lossy.fJXLDecodeSpeed;
}

// One image directory the writer encodes or copies: its record, tags and
// the image (or its stored compressed form).
struct extra_image
{
    dng_ifd fIFD;
    dng_tiff_directory fDirectory;
    std::unique_ptr<dng_basic_tag_set> fBasicTags;
    const dng_image* fImage = nullptr;
    const dng_lossy_compressed_image* fLossy = nullptr;
    uint32 fFakeChannels = 1;

    uint64 DataSize() const { return fLossy ? fLossy->PaddedDataSize() : fIFD.MaxTileDataSize(); }
};

void MakeExtraImage(extra_image& extra, const dng_image& image, uint32 newSubFileType, uint32 photometric,
                    uint32 bits, bool uncompressed, uint32 maxBackwardVersion,
                    const dng_lossy_compressed_image* lossy)
{
    dng_ifd& ifd = extra.fIFD;
    ifd.fUsesNewSubFileType = true;
    ifd.fNewSubFileType = newSubFileType;
    ifd.fImageWidth = image.Bounds().W();
    ifd.fImageLength = image.Bounds().H();
    ifd.fSamplesPerPixel = image.Planes();
    for (uint32 p = 0; p < ifd.fSamplesPerPixel; ++p)
        ifd.fBitsPerSample[p] = bits;
    ifd.fPhotometricInterpretation = photometric;
    dng_image_writer::SetupExtraImageCompression(image, uncompressed, maxBackwardVersion, ifd, lossy);
    extra.fImage = &image;
    extra.fLossy = lossy;
    extra.fBasicTags = std::make_unique<dng_basic_tag_set>(extra.fDirectory, ifd);
}

// Owned tag objects of one write, released on every path.
class tag_owner
{
public:
    template <typename Tag, typename... Args>
    Tag* Add(dng_tiff_directory& directory, Args&&... args)
    {
        auto tag = std::make_unique<Tag>(std::forward<Args>(args)...);
        Tag* result = tag.get();
        directory.Add(result);
        fTags.push_back(std::move(tag));
        return result;
    }

    std::unique_ptr<dng_memory_block>& Keep(dng_memory_block* block)
    {
        fBlocks.emplace_back(block);
        return fBlocks.back();
    }

    template <typename T>
    T* KeepArray(std::vector<T> values)
    {
        auto holder = std::make_shared<std::vector<T>>(std::move(values));
        fArrays.push_back(holder);
        return holder->data();
    }

private:
    std::vector<std::unique_ptr<tiff_tag>> fTags;
    std::vector<std::unique_ptr<dng_memory_block>> fBlocks;
    std::vector<std::shared_ptr<void>> fArrays;
};

void AddText(tag_owner& tags, dng_tiff_directory& directory, uint16 code, const dng_string& text)
{
    // Non-ASCII text is stored as UTF-8 bytes.
    tags.Add<tag_string>(directory, code, text, false);
}

void AddNoiseProfile(tag_owner& tags, dng_tiff_directory& directory, const dng_noise_profile& profile)
{
    tags.Add<tag_dng_noise_profile>(directory, profile);
}

std::shared_ptr<const dng_memory_block> GainTableMapBlock(dng_host& host, const dng_gain_table_map& map,
                                                          bool version2)
{
    dng_memory_stream stream(host.Allocator());
    stream.SetSwapBytes(std::endian::native == std::endian::little);
    map.PutStream(stream, version2);
    stream.Flush();
    return std::shared_ptr<const dng_memory_block>(stream.AsMemoryBlock(host.Allocator()));
}

} // namespace

// ---------------------------------------------------------------------------

void dng_image_writer::SetupExtraImageCompression(const dng_image& image, bool uncompressed,
                                                  uint32 maxBackwardVersion, dng_ifd& ifd,
                                                  const dng_lossy_compressed_image* lossy)
{
    const bool isFloat = IsFloatPixelType(image.PixelType());
    if (isFloat)
        for (uint32 p = 0; p < ifd.fSamplesPerPixel; ++p)
            ifd.fSampleFormat[p] = 3;

    if (lossy)
    {
        SetLayout(ifd, *lossy);
        return;
    }

    if (uncompressed)
    {
        ifd.fCompression = kCompressionNone;
        ifd.fPredictor = 1;
        ifd.SetSingleStrip();
    }
    else if (isFloat)
    {
        ifd.fCompression = kCompressionDeflate;
        ifd.fPredictor = 3;
        ifd.FindTileSize(kDeflateTileBytes, 16, 16);
    }
    else if (PixelBytes(image.PixelType()) == 4)
    {
        if (maxBackwardVersion < kVersion1_4)
        {
            ifd.fCompression = kCompressionNone;
            ifd.SetSingleStrip();
        }
        else
        {
            ifd.fCompression = kCompressionDeflate;
            ifd.fPredictor = 2;
            ifd.FindTileSize(kDeflateTileBytes, 16, 16);
        }
    }
    else
    {
        ifd.fCompression = kCompressionLosslessJPEG;
        ifd.FindTileSize(kLosslessJPEGTileBytes, 16, 16);
    }
}

void dng_image_writer::WriteDNG(dng_host& host, dng_stream& stream, dng_negative& negative,
                                const dng_preview_collection* previews, uint32 maxBackwardVersion, bool uncompressed,
                                bool allowBigTIFF, const dng_image* gainMapImage,
                                const dng_lossy_compressed_image* gainMapLossy,
                                std::shared_ptr<const dng_gain_map_info> gainMapInfo, const void* gainMapProfileData,
                                uint32 gainMapProfileSize)
{
    WriteDNGWithMetadata(host, stream, negative, negative.Metadata(), previews, maxBackwardVersion, uncompressed,
                         allowBigTIFF, gainMapImage, gainMapLossy, std::move(gainMapInfo), gainMapProfileData,
                         gainMapProfileSize);
}

void dng_image_writer::WriteDNGWithMetadata(dng_host& host, dng_stream& stream, const dng_negative& negative,
                                            const dng_metadata& metadata)
{
    // Negatives are always made on the heap (dng_negative::Make), so the
    // digests the write stores land in a modifiable object.
    WriteDNGWithMetadata(host, stream, const_cast<dng_negative&>(negative), metadata, nullptr, kVersion1_7, false,
                         true, nullptr, nullptr, {}, nullptr, 0);
}

void dng_image_writer::WriteDNGWithMetadata(dng_host& host, dng_stream& stream, dng_negative& negative,
                                            const dng_metadata& metadata, const dng_preview_collection* previews,
                                            uint32 maxBackwardVersion, bool uncompressed, bool allowBigTIFF,
                                            const dng_image* gainMapImage,
                                            const dng_lossy_compressed_image* gainMapLossy,
                                            std::shared_ptr<const dng_gain_map_info> gainMapInfo,
                                            const void* gainMapProfileData, uint32 gainMapProfileSize)
{
    dng_negative& neg = negative;
    tag_owner tags;

    // 1. Metadata.
    std::unique_ptr<dng_metadata> meta(metadata.Clone(host.Allocator()));
    PrepareMetadata(host, *meta, -1, "image/dng", nullptr);

    // 2. Lossy compressed raw.
    const dng_lossy_compressed_image* lossyRaw = neg.RawLossyCompressedImage();
    bool keepLossyRaw = lossyRaw && !uncompressed && maxBackwardVersion >= CompressionVersion(lossyRaw->fCompressionCode) &&
                        (maxBackwardVersion >= kVersion1_7 || lossyRaw->fColumnInterleaveFactor == 1);
    if (!keepLossyRaw && (lossyRaw || neg.RawLossyCompressedImageDigest().IsValid()))
    {
        neg.ClearRawLossyCompressedImageDigest();
        neg.ClearRawImageDigest();
        neg.ClearNewRawImageDigest();
    }
    if (!keepLossyRaw)
        lossyRaw = nullptr;

    // 3. Raw image.
    const dng_image& rawImage = neg.RawImage();
    const uint32 pixelType = rawImage.PixelType();
    const bool isFloat = IsFloatPixelType(pixelType);
    const uint32 pixelBytes = PixelBytes(pixelType);
    const bool isInt32 = !isFloat && pixelBytes == 4;

    // 4. Raw compression.
    uint32 rawCompression;
    if (uncompressed)
        rawCompression = kCompressionNone;
    else if (lossyRaw)
        rawCompression = lossyRaw->fCompressionCode;
    else if (isFloat)
        rawCompression = kCompressionDeflate;
    else if (isInt32)
        rawCompression = maxBackwardVersion >= kVersion1_4 ? kCompressionDeflate : kCompressionNone;
    else
        rawCompression = kCompressionLosslessJPEG;

    // 5. Original sizes.
    const dng_opcode_negative_state& state = OpcodeStateOfNegative(neg);
    bool writeOriginalDefaultFinal = false, writeOriginalBestQuality = false, writeOriginalCropSize = false;
    {
        const real64 scaleH = state.fDefaultScaleH.As_real64();
        const real64 scaleV = state.fDefaultScaleV.As_real64();
        const real64 cropH = neg.DefaultCropSizeH().As_real64();
        const real64 cropV = neg.DefaultCropSizeV().As_real64();
        const real64 widthD = scaleH * cropH;
        const real64 heightD = scaleH != 0.0 ? scaleH * (cropV * scaleV / scaleH) : 0.0;
        const dng_point defaultFinal((int32)RoundHalfUp(heightD), (int32)RoundHalfUp(widthD));
        const dng_point& original = neg.OriginalDefaultFinalSize();
        const dng_point& originalBest = neg.OriginalBestQualityFinalSize();
        const dng_urational& origCropH = neg.OriginalDefaultCropSizeH();
        const dng_urational& origCropV = neg.OriginalDefaultCropSizeV();
        if (original != defaultFinal)
        {
            writeOriginalDefaultFinal = true;
            writeOriginalBestQuality = originalBest != original;
            writeOriginalCropSize = !SameRational(origCropH, dng_urational((uint32)original.h, 1)) ||
                                    !SameRational(origCropV, dng_urational((uint32)original.v, 1));
        }
        else
        {
            const real64 best = neg.BestQualityScale().As_real64();
            const dng_point bestFinal((int32)RoundHalfUp(heightD * best), (int32)RoundHalfUp(widthD * best));
            writeOriginalBestQuality = originalBest != bestFinal;
            writeOriginalCropSize = !SameRational(origCropH, neg.DefaultCropSizeH()) ||
                                    !SameRational(origCropV, neg.DefaultCropSizeV());
        }
    }

    // 6. Extra images.
    const dng_image* mask = neg.RawTransparencyMask();
    const dng_lossy_compressed_image* lossyMask = neg.LossyCompressedTransparencyMask();
    if (lossyMask && (uncompressed || maxBackwardVersion < CompressionVersion(lossyMask->fCompressionCode)))
        lossyMask = nullptr;
    if (!mask)
        lossyMask = nullptr;
    const dng_image* depth = neg.RawDepthMap() ? neg.RawDepthMap() : neg.DepthMap();
    const dng_lossy_compressed_image* lossyDepth = depth && !uncompressed ? neg.LossyCompressedDepthMap() : nullptr;
    const dng_image* enhanced = neg.Stage3Image();
    if (enhanced == &rawImage || neg.EnhanceParams().IsEmpty())
        enhanced = nullptr;
    const dng_lossy_compressed_image* lossyEnhanced =
        enhanced && !uncompressed ? neg.LossyCompressedEnhancedImage() : nullptr;

    // 7. Camera profiles.
    const bool monochrome = neg.ColorChannels() == 1;
    dng_camera_profile embedded;
    bool hasEmbedded = false;
    std::vector<const dng_camera_profile*> extraProfiles;
    bool needs16 = false, needs17 = false;
    if (!monochrome)
    {
        hasEmbedded = neg.GetProfileToEmbed(*meta, embedded);
        if (hasEmbedded)
        {
            needs16 = embedded.NeedsExtendedIlluminants();
            needs17 = embedded.NeedsTablesOrHDR();
        }
        for (uint32 i = 0; i < neg.ProfileCount(); ++i)
        {
            const dng_camera_profile& profile = neg.ProfileByIndex(i);
            if (!profile.WasReadFromDNG())
                continue;
            if (hasEmbedded && profile.Name().Matches(embedded.Name().Get(), false))
                continue;
            extraProfiles.push_back(&profile);
            needs16 = needs16 || profile.NeedsExtendedIlluminants();
            needs17 = needs17 || profile.NeedsTablesOrHDR();
        }
    }

    // 8. Gain map.
    std::unique_ptr<dng_ifd> gainMapIFD;
    dng_tiff_directory gainMapDirectory;
    std::unique_ptr<dng_basic_tag_set> gainMapTags;
    if (gainMapImage)
    {
        gainMapIFD = MakeGainMapIFD(*gainMapImage, gainMapLossy,
                                    IsFloatPixelType(gainMapImage->PixelType()) ? kCompressionDeflate
                                                                                 : kCompressionLosslessJPEG);
        gainMapTags = std::make_unique<dng_basic_tag_set>(gainMapDirectory, *gainMapIFD);
        if (gainMapInfo && gainMapInfo->fMetadata)
        {
            tags.Add<tag_owned_data_ptr>(gainMapDirectory, kTagGainMapMetadata, ttUndefined, gainMapInfo->fMetadata);
            if (gainMapProfileData && gainMapProfileSize)
                tags.Add<tag_icc_profile>(gainMapDirectory, gainMapProfileData, gainMapProfileSize);
        }
    }

    // 9. JPEG XL use.
    bool usesJXL = rawCompression == kCompressionJXL ||
                   (lossyMask && lossyMask->fCompressionCode == kCompressionJXL) ||
                   (lossyEnhanced && lossyEnhanced->fCompressionCode == kCompressionJXL) ||
                   (lossyDepth && lossyDepth->fCompressionCode == kCompressionJXL);
    for (uint32 i = 0; i < neg.SemanticMaskCount() && !usesJXL; ++i)
    {
        const auto& lossy = neg.SemanticMask(i).fLossyCompressed;
        usesJXL = lossy && lossy->fCompressionCode == kCompressionJXL;
    }
    if (!usesJXL && previews)
        for (uint32 i = 0; i < previews->Count() && !usesJXL; ++i)
            usesJXL = previews->Preview(i).fIFD.fCompression == kCompressionJXL;

    // 10. Versions.
    const dng_image_stats& stats = meta->ImageStats();
    // Statistics describe the colour planes, not the stored raw planes: a
    // mosaic raw has one plane but three colours, as the reader checks.
    const bool writeStats = ImageStatsTagWanted(stats, neg.ColorChannels());
    const bool writeSequence = ImageSequenceTagWanted(meta->ImageSequenceInfo());
    const bool gainTableV1 = neg.HasProfileGainTableMap() &&
                             neg.ProfileGainTableMap().DataType() == dng_gain_table_map::kDataType_Float32 &&
                             neg.ProfileGainTableMap().Gamma() == 1.0f;
    const bool beyond14 = gainMapImage || usesJXL || writeStats || needs17 ||
                          (neg.HasProfileGainTableMap() && !gainTableV1) || neg.ColorimetricReference() == 2 ||
                          writeSequence;

    const dng_opcode_list& list1 = neg.OpcodeList1();
    const dng_opcode_list& list2 = neg.OpcodeList2();
    const dng_opcode_list& list3 = neg.OpcodeList3();
    const dng_mosaic_info* mosaic = neg.GetMosaicInfo();
    const bool isMosaic = mosaic && mosaic->IsMosaic();

    uint32 dngVersion = beyond14 ? kVersion1_7 : kVersion1_4;
    if (list1.MinVersion(false) > kVersion1_5Max || list2.MinVersion(false) > kVersion1_5Max ||
        list3.MinVersion(false) > kVersion1_5Max || needs16 || neg.HasSemanticMask() ||
        (neg.ProfileCount() > 0 && neg.ProfileByIndex(0).HasMaskedRGBTables()) || neg.HasProfileGainTableMap())
        dngVersion = beyond14 ? kVersion1_7 : kVersion1_6;

    uint32 backward = std::max({kVersion1_1, list1.MinVersion(false), list2.MinVersion(false),
                                list3.MinVersion(false)});
    if (isMosaic && mosaic->fCFALayout > 5)
        backward = std::max(backward, kVersion1_3);
    if (isFloat || mask || (isInt32 && rawCompression == kCompressionDeflate))
        backward = std::max(backward, kVersion1_4);
    if (lossyRaw)
    {
        backward = std::max(backward, CompressionVersion(lossyRaw->fCompressionCode));
        if (lossyRaw->fColumnInterleaveFactor != 1)
            backward = std::max(backward, kVersion1_7);
    }
    if (lossyMask)
        backward = std::max(backward, CompressionVersion(lossyMask->fCompressionCode));
    if (backward > maxBackwardVersion)
        Throw_dng_error(dng_error_unknown, nullptr, "dngBackwardVersion too high");
    if ((depth || enhanced) && dngVersion <= kVersion1_5)
        dngVersion = kVersion1_5;
    dngVersion = std::max(dngVersion, backward);

    // 11. Thumbnail.
    const dng_preview* thumbnail = nullptr;
    if (previews)
    {
        uint64 best = 0;
        for (uint32 i = 0; i < previews->Count(); ++i)
        {
            const dng_preview& preview = previews->Preview(i);
            const uint32 photometric = preview.fIFD.fPhotometricInterpretation;
            if (preview.fIFD.fNewSubFileType != 1 || (photometric != 1 && photometric != 2 && photometric != 6))
                continue;
            const uint64 area = (uint64)preview.fIFD.fImageWidth * preview.fIFD.fImageLength;
            if (!thumbnail || area < best)
            {
                thumbnail = &preview;
                best = area;
            }
        }
    }

    // 12. IFD 0 opening tags.
    dng_tiff_directory ifd0;
    uint8 versionBytes[4] = {(uint8)(dngVersion >> 24), (uint8)(dngVersion >> 16), (uint8)(dngVersion >> 8),
                             (uint8)dngVersion};
    uint8 backwardBytes[4] = {(uint8)(backward >> 24), (uint8)(backward >> 16), (uint8)(backward >> 8),
                              (uint8)backward};
    tags.Add<tag_uint8_ptr>(ifd0, kTagDNGVersion, versionBytes, 4u);
    tags.Add<tag_uint8_ptr>(ifd0, kTagDNGBackwardVersion, backwardBytes, 4u);
    std::unique_ptr<dng_basic_tag_set> thumbnailTags;
    if (thumbnail)
        thumbnailTags = thumbnail->MakeTagSet(ifd0);

    // 13. Raw IFD.
    dng_tiff_directory rawSubIFD;
    dng_tiff_directory& rawDirectory = thumbnail ? rawSubIFD : ifd0;
    dng_ifd rawIFD;
    rawIFD.fUsesNewSubFileType = true;
    rawIFD.fNewSubFileType = 0;
    rawIFD.fImageWidth = rawImage.Bounds().W();
    rawIFD.fImageLength = rawImage.Bounds().H();
    rawIFD.fSamplesPerPixel = rawImage.Planes();
    rawIFD.fPhotometricInterpretation = isMosaic ? 32803 : 34892;
    rawIFD.fCompression = rawCompression;
    const uint32 patternCols = isMosaic ? (uint32)mosaic->fCFAPatternSize.h : 0;
    if (rawCompression == kCompressionDeflate && isFloat)
        rawIFD.fPredictor = patternCols == 2 ? 34894 : patternCols == 4 ? 34895 : 3;
    else if (rawCompression == kCompressionDeflate && isInt32)
        rawIFD.fPredictor = patternCols == 2 ? 34892 : patternCols == 4 ? 34893 : 2;
    else
        rawIFD.fPredictor = 1;

    uint32 bits;
    if (isFloat)
    {
        const uint32 stored = neg.RawFloatBitDepth();
        bits = (stored == 16 || stored == 24) ? stored : 32;
        for (uint32 p = 0; p < rawIFD.fSamplesPerPixel; ++p)
            rawIFD.fSampleFormat[p] = 3;
    }
    else if (pixelBytes == 2)
    {
        const dng_linearization_info* lin = neg.GetLinearizationInfo();
        bits = (lin && lin->fLinearizationTable && lin->fLinearizationTable->LogicalSize() <= 513) ? 8 : 16;
    }
    else if (pixelBytes == 1)
        bits = 8;
    else if (pixelBytes == 4)
        bits = 32;
    else
        Throw_dng_error(dng_error_unknown, nullptr, "Unsupported raw pixel type");
    for (uint32 p = 0; p < rawIFD.fSamplesPerPixel; ++p)
        rawIFD.fBitsPerSample[p] = bits;

    uint32 fakeChannels = 1;
    if (rawCompression == kCompressionLosslessJPEG && isMosaic)
    {
        fakeChannels = (patternCols == 2 || patternCols == 4) ? patternCols : 1;
        while (fakeChannels > 1 && rawIFD.fSamplesPerPixel * fakeChannels > 4)
            fakeChannels >>= 1;
    }

    if (lossyRaw)
        SetLayout(rawIFD, *lossyRaw);
    else if (rawCompression == kCompressionLossyJPEG)
        Throw_dng_error(dng_error_unknown, nullptr, "No JPEG compressed image");
    else if (rawCompression == kCompressionJXL)
        Throw_dng_error(dng_error_unknown, nullptr, "No JXL compressed image");
    else if (rawCompression == kCompressionLosslessJPEG)
        rawIFD.FindTileSize(kLosslessJPEGTileBytes);
    else if (rawCompression == kCompressionDeflate)
        rawIFD.FindTileSize(kDeflateTileBytes);
    else
        rawIFD.SetSingleStrip();

    dng_basic_tag_set rawTags(rawDirectory, rawIFD);

    // 14. IFD 0's remaining tags.
    std::vector<std::unique_ptr<tiff_dng_extended_color_profile>> extendedProfiles;
    for (const dng_camera_profile* profile : extraProfiles)
        extendedProfiles.push_back(std::make_unique<tiff_dng_extended_color_profile>(*profile, false));
    tag_big_uints* extraProfilesTag = nullptr;
    if (!extendedProfiles.empty())
        extraProfilesTag = tags.Add<tag_big_uints>(ifd0, kTagExtraCameraProfiles, (uint32)extendedProfiles.size());

    tags.Add<tag_uint16>(ifd0, kTagOrientation, (uint16)neg.ComputeOrientation(*meta).ToTIFF());
    tags.Add<tag_srational>(ifd0, kTagBaselineExposure, neg.BaselineExposureR());
    tags.Add<tag_urational>(ifd0, kTagBaselineNoise, neg.BaselineNoise());

    const dng_urational& nraPlain = neg.NoiseReductionApplied();
    const dng_urational& nraRaw = neg.RawNoiseReductionApplied();
    const dng_urational& nra = enhanced ? nraRaw : nraPlain;
    const dng_noise_profile& npPlain = neg.NoiseProfile();
    const dng_noise_profile& npRaw = neg.RawNoiseProfile();
    const dng_noise_profile& np = enhanced ? npRaw : npPlain;
    if (Valid(nra))
    {
        tags.Add<tag_urational>(rawDirectory, kTagNoiseReductionApplied, nra);
        if (&rawDirectory != &ifd0)
            tags.Add<tag_urational>(ifd0, kTagNoiseReductionApplied, nra);
    }
    if (IsValidForNegative(np, neg))
    {
        AddNoiseProfile(tags, rawDirectory, np);
        if (&rawDirectory != &ifd0)
            AddNoiseProfile(tags, ifd0, np);
    }
    const dng_urational& sharpRaw = neg.RawBaselineSharpness();
    const dng_urational& sharpPlain = neg.BaselineSharpness();
    tags.Add<tag_urational>(ifd0, kTagBaselineSharpness, (enhanced && Valid(sharpRaw)) ? sharpRaw : sharpPlain);

    // Always ASCII, whatever the text: readers look the model up by this tag
    // and expect its declared type.
    tags.Add<tag_string>(ifd0, kTagUniqueCameraModel, neg.ModelName(), true);
    if (!neg.LocalName().IsEmpty())
        AddText(tags, ifd0, kTagLocalizedCameraModel, neg.LocalName());
    tags.Add<tag_urational>(ifd0, kTagShadowScale, neg.ShadowScale());
    if (neg.ColorimetricReference() != 0)
        tags.Add<tag_uint16>(ifd0, kTagColorimetricReference, (uint16)neg.ColorimetricReference());

    // Digests.
    dng_fingerprint rawDigest;
    uint16 digestCode = maxBackwardVersion < kVersion1_4 ? kTagRawImageDigest : kTagNewRawImageDigest;
    if (lossyRaw)
    {
        neg.FindRawLossyCompressedImageDigest(host);
        rawDigest = neg.RawLossyCompressedImageDigest();
    }
    else if (!lossyMask)
    {
        if (digestCode == kTagRawImageDigest)
        {
            neg.FindRawImageDigest(host);
            rawDigest = neg.RawImageDigest();
        }
        else
        {
            neg.FindNewRawImageDigest(host);
            rawDigest = neg.NewRawImageDigest();
        }
    }
    if (rawDigest.IsValid())
        tags.Add<tag_uint8_ptr>(ifd0, digestCode, tags.KeepArray(std::vector<uint8>(rawDigest.data, rawDigest.data + 16)),
                                16u);
    neg.FindRawDataUniqueID(host);
    const dng_fingerprint uniqueID = neg.RawDataUniqueID();
    if (uniqueID.IsValid())
        tags.Add<tag_uint8_ptr>(ifd0, kTagRawDataUniqueID,
                                tags.KeepArray(std::vector<uint8>(uniqueID.data, uniqueID.data + 16)), 16u);
    if (!neg.OriginalRawFileName().IsEmpty())
        AddText(tags, ifd0, kTagOriginalRawFileName, neg.OriginalRawFileName());
    if (const dng_memory_block* original = neg.OriginalRawFileData())
    {
        tags.Add<tag_data_ptr>(ifd0, kTagOriginalRawFileData, ttUndefined, original->LogicalSize(),
                               original->Buffer());
        if (!neg.OriginalRawFileDigest().IsValid())
            neg.ComputeEmbeddedRawFileDigest();
        const dng_fingerprint digest = neg.OriginalRawFileDigest();
        tags.Add<tag_uint8_ptr>(ifd0, kTagOriginalRawFileDigest,
                                tags.KeepArray(std::vector<uint8>(digest.data, digest.data + 16)), 16u);
    }

    std::unique_ptr<tag_xmp> xmpTag;
    if (meta->GetXMP())
    {
        std::unique_ptr<dng_memory_block> packet(meta->GetXMP()->Serialize(true, 0, 4096, false, true));
        if (packet && packet->LogicalSize() > 0)
        {
            xmpTag = std::make_unique<tag_xmp>(std::move(packet));
            ifd0.Add(xmpTag.get());
        }
    }

    dng_exif blankExif;
    const dng_exif* exif = meta->GetExif() ? meta->GetExif() : &blankExif;
    dng_exif_tag_set exifTags(ifd0, *exif, meta->IsMakerNoteSafe(), meta->MakerNoteData(), meta->MakerNoteLength(),
                              true);

    if (const dng_memory_block* priv = neg.DNGPrivateData(); priv && priv->LogicalSize() > 0)
        tags.Add<tag_uint8_ptr>(ifd0, kTagDNGPrivateData, priv->Buffer_uint8(), priv->LogicalSize());

    if (writeOriginalDefaultFinal)
    {
        const dng_point& size = neg.OriginalDefaultFinalSize();
        tags.Add<tag_uint32_ptr>(ifd0, kTagOriginalDefaultFinalSize,
                                 tags.KeepArray(std::vector<uint32>{(uint32)size.h, (uint32)size.v}), 2u);
    }
    if (writeOriginalBestQuality)
    {
        const dng_point& size = neg.OriginalBestQualityFinalSize();
        tags.Add<tag_uint32_ptr>(ifd0, kTagOriginalBestQualityFinalSize,
                                 tags.KeepArray(std::vector<uint32>{(uint32)size.h, (uint32)size.v}), 2u);
    }
    if (writeOriginalCropSize)
        tags.Add<tag_urational_ptr>(
            ifd0, kTagOriginalDefaultCropSize,
            tags.KeepArray(std::vector<dng_urational>{neg.OriginalDefaultCropSizeH(), neg.OriginalDefaultCropSizeV()}), 2u);

    // Profiles and colour.
    std::unique_ptr<dng_profile_tag_set> profileTags;
    std::unique_ptr<dng_calibration_tag_set> colorTags;
    if (!monochrome)
    {
        if (hasEmbedded)
            profileTags = std::make_unique<dng_profile_tag_set>(host, ifd0, embedded);
        colorTags = std::make_unique<dng_calibration_tag_set>(ifd0, neg);
    }
    const bool profileWroteMap = profileTags && profileTags->AddedGainTableMap();
    if (neg.HasProfileGainTableMap() && !profileWroteMap)
    {
        auto block = GainTableMapBlock(host, neg.ProfileGainTableMap(), !gainTableV1);
        if (gainTableV1)
            tags.Add<tag_owned_data_ptr>(rawDirectory, kTagProfileGainTableMap, ttUndefined, block);
        else
            tags.Add<tag_owned_data_ptr>(ifd0, kTagProfileGainTableMap2, ttUndefined, block);
    }
    std::unique_ptr<tag_owned_data_ptr> sequenceTag;
    if (writeSequence)
    {
        sequenceTag = MakeImageSequenceTag(meta->ImageSequenceInfo(), host.Allocator());
        ifd0.Add(sequenceTag.get());
    }

    // Big tables.
    dng_big_table_tag_set bigTableTags(host.Allocator(), ifd0, meta->BigTableDictionary(),
                                       meta->BigTableGroupIndex());

    // Raw IFD tags.
    if (lossyRaw && lossyRaw->JPEGTables())
        tags.Add<tag_data_ptr>(rawDirectory, kTagJPEGTables, ttUndefined, lossyRaw->JPEGTables()->LogicalSize(),
                               lossyRaw->JPEGTables()->Buffer());
    const dng_urational rawScaleH = neg.RawDefaultScaleH();
    const dng_urational rawScaleV = neg.RawDefaultScaleV();
    tags.Add<tag_urational_ptr>(rawDirectory, kTagDefaultScale,
                                tags.KeepArray(std::vector<dng_urational>{
                                    Valid(rawScaleH) ? rawScaleH : state.fDefaultScaleH,
                                    Valid(rawScaleV) ? rawScaleV : state.fDefaultScaleV}),
                                2u);
    const dng_urational& rawBest = neg.RawBestQualityScale();
    tags.Add<tag_urational>(rawDirectory, kTagBestQualityScale, Valid(rawBest) ? rawBest : neg.BestQualityScale());
    const dng_urational& rcoH = neg.RawDefaultCropOriginH();
    const dng_urational& rcoV = neg.RawDefaultCropOriginV();
    const dng_urational& rcsH = neg.RawDefaultCropSizeH();
    const dng_urational& rcsV = neg.RawDefaultCropSizeV();
    tags.Add<tag_urational_ptr>(rawDirectory, kTagDefaultCropOrigin,
                                tags.KeepArray(std::vector<dng_urational>{
                                    Valid(rcoH) ? rcoH : neg.DefaultCropOriginH(),
                                    Valid(rcoV) ? rcoV : neg.DefaultCropOriginV()}),
                                2u);
    tags.Add<tag_urational_ptr>(rawDirectory, kTagDefaultCropSize,
                                tags.KeepArray(std::vector<dng_urational>{
                                    Valid(rcsH) ? rcsH : neg.DefaultCropSizeH(),
                                    Valid(rcsV) ? rcsV : neg.DefaultCropSizeV()}),
                                2u);
    {
        const dng_urational crop[4] = {neg.DefaultUserCropT(), neg.DefaultUserCropL(), neg.DefaultUserCropB(),
                                       neg.DefaultUserCropR()};
        const real64 expect[4] = {0.0, 0.0, 1.0, 1.0};
        bool isDefault = true;
        for (int i = 0; i < 4; ++i)
            isDefault = isDefault && crop[i].As_real64() == expect[i];
        if (!isDefault)
            tags.Add<tag_urational_ptr>(rawDirectory, kTagDefaultUserCrop,
                                        tags.KeepArray(std::vector<dng_urational>(crop, crop + 4)), 4u);
    }
    dng_linearization_tag_set rangeTags(rawDirectory, neg);
    std::unique_ptr<dng_mosaic_tag_set> mosaicTags;
    if (mosaic)
        mosaicTags = std::make_unique<dng_mosaic_tag_set>(rawDirectory, *mosaic);
    if (Valid(neg.ChromaBlurRadius()))
        tags.Add<tag_urational>(rawDirectory, kTagChromaBlurRadius, neg.ChromaBlurRadius());
    if (Valid(neg.AntiAliasStrength()))
        tags.Add<tag_urational>(rawDirectory, kTagAntiAliasStrength, neg.AntiAliasStrength());
    const std::pair<const dng_opcode_list*, uint16> lists[3] = {
        {&list1, kTagOpcodeList1}, {&list2, kTagOpcodeList2}, {&list3, kTagOpcodeList3}};
    for (const auto& [list, code] : lists)
    {
        if (list->IsEmpty())
            continue;
        std::unique_ptr<dng_memory_block>& block = tags.Keep(list->Spool(host));
        if (block)
            tags.Add<tag_data_ptr>(rawDirectory, code, ttUndefined, block->LogicalSize(), block->Buffer());
    }
    std::unique_ptr<tag_owned_data_ptr> statsTag;
    if (writeStats)
    {
        statsTag = MakeImageStatsTag(stats, host.Allocator());
        rawDirectory.Add(statsTag.get());
    }

    // Extra image directories in SubIFD order.
    std::vector<std::unique_ptr<extra_image>> extras;
    extra_image* maskImage = nullptr;
    if (mask)
    {
        uint32 maskBits = neg.TransparencyMaskBitDepth();
        if (maskBits == 0)
            maskBits = IsFloatPixelType(mask->PixelType()) ? 32 : 8 * PixelBytes(mask->PixelType());
        extras.push_back(std::make_unique<extra_image>());
        maskImage = extras.back().get();
        MakeExtraImage(*maskImage, *mask, 4, 4, maskBits, uncompressed, maxBackwardVersion, lossyMask);
    }
    if (depth)
    {
        extras.push_back(std::make_unique<extra_image>());
        MakeExtraImage(*extras.back(), *depth, 8, 51177, 8 * PixelBytes(depth->PixelType()), uncompressed,
                       maxBackwardVersion, lossyDepth);
        tags.Add<tag_uint16>(ifd0, kTagDepthFormat, (uint16)neg.DepthFormat());
        tags.Add<tag_urational>(ifd0, kTagDepthNear, neg.DepthNear());
        tags.Add<tag_urational>(ifd0, kTagDepthFar, neg.DepthFar());
        tags.Add<tag_uint16>(ifd0, kTagDepthUnits, (uint16)neg.DepthUnits());
        tags.Add<tag_uint16>(ifd0, kTagDepthMeasureType, (uint16)neg.DepthMeasureType());
    }
    if (enhanced)
    {
        extras.push_back(std::make_unique<extra_image>());
        extra_image& e = *extras.back();
        MakeExtraImage(e, *enhanced, 16, 34892,
                       IsFloatPixelType(enhanced->PixelType()) ? 16 : 8 * PixelBytes(enhanced->PixelType()),
                       uncompressed, maxBackwardVersion, lossyEnhanced);
        AddText(tags, e.fDirectory, kTagEnhanceParams, neg.EnhanceParams());
        if (Valid(sharpRaw) && !SameRational(sharpRaw, sharpPlain))
            tags.Add<tag_urational>(e.fDirectory, kTagBaselineSharpness, sharpPlain);
        if (!SameRational(nraRaw, nraPlain))
            tags.Add<tag_urational>(e.fDirectory, kTagNoiseReductionApplied, nraPlain);
        if (!(npPlain == npRaw))
            AddNoiseProfile(tags, e.fDirectory, npPlain);
        if (state.fStage3BlackLevel != 0)
            tags.Add<tag_uint16_ptr>(e.fDirectory, kTagBlackLevel,
                                     tags.KeepArray(std::vector<uint16>(enhanced->Planes(), state.fStage3BlackLevel)),
                                     enhanced->Planes());
        if (!SameRational(rawScaleH, state.fDefaultScaleH) || !SameRational(rawScaleV, state.fDefaultScaleV))
            tags.Add<tag_urational_ptr>(
                e.fDirectory, kTagDefaultScale,
                tags.KeepArray(std::vector<dng_urational>{state.fDefaultScaleH, state.fDefaultScaleV}), 2u);
        if (!SameRational(rawBest, neg.BestQualityScale()))
            tags.Add<tag_urational>(e.fDirectory, kTagBestQualityScale, neg.BestQualityScale());
        if (!SameRational(rcsH, neg.DefaultCropSizeH()) || !SameRational(rcsV, neg.DefaultCropSizeV()) ||
            !SameRational(rcoH, neg.DefaultCropOriginH()) || !SameRational(rcoV, neg.DefaultCropOriginV()))
        {
            tags.Add<tag_urational_ptr>(
                e.fDirectory, kTagDefaultCropSize,
                tags.KeepArray(std::vector<dng_urational>{neg.DefaultCropSizeH(), neg.DefaultCropSizeV()}), 2u);
            tags.Add<tag_urational_ptr>(
                e.fDirectory, kTagDefaultCropOrigin,
                tags.KeepArray(std::vector<dng_urational>{neg.DefaultCropOriginH(), neg.DefaultCropOriginV()}), 2u);
        }
    }
    const size_t gainMapSlot = extras.size();
    for (uint32 i = 0; i < neg.SemanticMaskCount(); ++i)
    {
        const dng_semantic_mask& sm = neg.SemanticMask(i);
        if (!sm.fMask)
            continue;
        const dng_lossy_compressed_image* lossy =
            sm.fLossyCompressed && !uncompressed &&
                    maxBackwardVersion >= CompressionVersion(sm.fLossyCompressed->fCompressionCode)
                ? sm.fLossyCompressed.get()
                : nullptr;
        extras.push_back(std::make_unique<extra_image>());
        extra_image& e = *extras.back();
        MakeExtraImage(e, *sm.fMask, 65540, 52527, 8 * PixelBytes(sm.fMask->PixelType()), uncompressed,
                       maxBackwardVersion, lossy);
        if (!sm.fSemanticName.IsEmpty())
            AddText(tags, e.fDirectory, kTagSemanticName, sm.fSemanticName);
        if (!sm.fSemanticInstanceID.IsEmpty())
            AddText(tags, e.fDirectory, kTagSemanticInstanceID, sm.fSemanticInstanceID);
        if (sm.fSemanticXMP && sm.fSemanticXMP->LogicalSize() > 0)
            tags.Add<tag_data_ptr>(e.fDirectory, kTagXMP, ttUndefined, sm.fSemanticXMP->LogicalSize(),
                                   sm.fSemanticXMP->Buffer());
        if (!sm.IsFullImage() &&
            IsConsistentMaskSubArea(sm.fMaskSubArea, sm.fMask->Bounds().W(), sm.fMask->Bounds().H()))
            tags.Add<tag_uint32_ptr>(e.fDirectory, kTagMaskSubArea, sm.fMaskSubArea, 4u);
    }

    // Previews other than the thumbnail.
    std::vector<std::pair<const dng_preview*, std::unique_ptr<dng_tiff_directory>>> otherPreviews;
    std::vector<std::unique_ptr<dng_basic_tag_set>> otherPreviewTags;
    if (previews)
        for (uint32 i = 0; i < previews->Count(); ++i)
        {
            const dng_preview& preview = previews->Preview(i);
            if (&preview == thumbnail)
                continue;
            auto directory = std::make_unique<dng_tiff_directory>();
            otherPreviewTags.push_back(preview.MakeTagSet(*directory));
            otherPreviews.emplace_back(&preview, std::move(directory));
        }

    // 15. SubIFDs in their file order.
    std::vector<dng_tiff_directory*> subIFDs;
    if (thumbnail)
        subIFDs.push_back(&rawSubIFD);
    for (size_t i = 0; i < gainMapSlot; ++i)
        subIFDs.push_back(&extras[i]->fDirectory);
    if (gainMapIFD)
        subIFDs.push_back(&gainMapDirectory);
    for (size_t i = gainMapSlot; i < extras.size(); ++i)
        subIFDs.push_back(&extras[i]->fDirectory);
    for (auto& [preview, directory] : otherPreviews)
        subIFDs.push_back(directory.get());
    tag_big_uints* subIFDsTag = nullptr;
    if (!subIFDs.empty())
        subIFDsTag = tags.Add<tag_big_uints>(ifd0, kTagSubIFDs, (uint32)subIFDs.size());

    // 16. Passes.
    auto setBigTIFF = [&](bool big)
    {
        ifd0.SetBigTIFF(big);
        exifTags.SetBigTIFF(big);
        rawTags.SetBigTIFF(big);
        if (thumbnailTags)
            thumbnailTags->SetBigTIFF(big);
        if (subIFDsTag)
            subIFDsTag->SetBigTIFF(big);
        if (extraProfilesTag)
            extraProfilesTag->SetBigTIFF(big);
        for (dng_tiff_directory* directory : subIFDs)
            directory->SetBigTIFF(big);
        for (auto& e : extras)
            e->fBasicTags->SetBigTIFF(big);
        if (gainMapTags)
            gainMapTags->SetBigTIFF(big);
        for (auto& t : otherPreviewTags)
            if (t)
                t->SetBigTIFF(big);
    };
    // Lays the directories out after the file header and returns the
    // header area's size.
    auto layout = [&](bool big) -> uint64
    {
        setBigTIFF(big);
        uint64 position = SafeAdd((uint64)(big ? 16 : 8), ifd0.Size());
        exifTags.Locate(position);
        position = SafeAdd(position, exifTags.Size());
        for (size_t i = 0; i < subIFDs.size(); ++i)
        {
            subIFDsTag->SetValue((uint32)i, position);
            position = SafeAdd(position, subIFDs[i]->Size());
        }
        return position;
    };

    uint64 headerSize = layout(false);
    uint64 nonHeader = 0;
    for (auto& profile : extendedProfiles)
        nonHeader = SafeAdd(nonHeader, profile->BlockSize() + (profile->BlockSize() & 1));
    if (thumbnail)
        nonHeader = SafeAdd(nonHeader, thumbnail->ImageDataByteCount());
    for (auto& [preview, directory] : otherPreviews)
        nonHeader = SafeAdd(nonHeader, preview->ImageDataByteCount());
    nonHeader = SafeAdd(nonHeader, lossyRaw ? lossyRaw->PaddedDataSize() : rawIFD.MaxTileDataSize());
    for (auto& e : extras)
        nonHeader = SafeAdd(nonHeader, e->DataSize());
    if (gainMapIFD)
        nonHeader = SafeAdd(nonHeader, gainMapLossy ? gainMapLossy->PaddedDataSize() : gainMapIFD->MaxTileDataSize());
    nonHeader = SafeAdd(nonHeader, bigTableTags.DataSize());

    bool big = false;
    for (;;)
    {
        big = allowBigTIFF && SafeAdd(headerSize, nonHeader) > kBigTIFFEstimateLimit;
        headerSize = layout(big);

        stream.SetWritePosition(0);
        stream.PutZeros(headerSize);

        for (size_t i = 0; i < extendedProfiles.size(); ++i)
        {
            extraProfilesTag->SetValue((uint32)i, stream.Position());
            extendedProfiles[i]->PutBlock(stream);
            if (stream.Position() & 1)
                stream.Put_uint8(0);
        }
        if (thumbnail)
            thumbnail->WriteImageData(host, *this, *thumbnailTags, stream);
        for (size_t i = 0; i < otherPreviews.size(); ++i)
            otherPreviews[i].first->WriteImageData(host, *this, *otherPreviewTags[i], stream);
        if (lossyRaw)
            lossyRaw->WriteTiles(stream, rawTags);
        else
            WriteImage(host, rawIFD, rawTags, stream, rawImage, fakeChannels);
        auto writeExtra = [&](extra_image& e)
        {
            if (e.fLossy)
                e.fLossy->WriteTiles(stream, *e.fBasicTags);
            else
                WriteImage(host, e.fIFD, *e.fBasicTags, stream, *e.fImage, 1);
        };
        for (size_t i = 0; i < gainMapSlot; ++i)
            writeExtra(*extras[i]);
        if (gainMapIFD)
        {
            if (gainMapLossy)
                gainMapLossy->WriteTiles(stream, *gainMapTags);
            else
                WriteImage(host, *gainMapIFD, *gainMapTags, stream, *gainMapImage, 1);
        }
        for (size_t i = gainMapSlot; i < extras.size(); ++i)
            writeExtra(*extras[i]);
        bigTableTags.WriteData(stream);

        const uint64 end = stream.Position();
        stream.SetLength(end);
        if (!big && end >= ((uint64)1 << 32))
        {
            if (!allowBigTIFF)
                Throw_dng_error(dng_error_image_too_big_dng);
            nonHeader = end - headerSize;
            stream.SetWritePosition(0);
            stream.SetLength(0);
            continue;
        }
        break;
    }

    const uint64 length = stream.Length();
    if (!big && length >= ((uint64)1 << 32))
        Throw_dng_error(dng_error_unknown, nullptr, "Bad maxNonHeaderSize estimate");
    const bool finalBig = big && length >= kBigTIFFLengthLimit;
    const uint64 finalHeader = layout(finalBig);

    stream.SetWritePosition(0);
    const bool bigEndian = (std::endian::native == std::endian::big) != stream.SwapBytes();
    stream.Put_uint16(bigEndian ? 0x4D4D : 0x4949);
    if (finalBig)
    {
        stream.Put_uint16(43);
        stream.Put_uint16(8);
        stream.Put_uint16(0);
        stream.Put_uint64(16);
    }
    else
    {
        stream.Put_uint16(42);
        stream.Put_uint32(8);
    }
    ifd0.Put(stream);
    exifTags.ExifIFD().Put(stream);
    exifTags.GPSIFD().Put(stream);
    for (dng_tiff_directory* directory : subIFDs)
        directory->Put(stream);
    if (stream.Position() != finalHeader)
        Throw_dng_error(dng_error_unknown, nullptr, "Header size logic error");
    stream.Flush();
}

// ---------------------------------------------------------------------------

void WriteDNGFile(dng_image_writer& writer, dng_host& host, const char* path, dng_negative& negative,
                  const dng_preview_collection* previews, uint32 maxBackwardVersion, bool uncompressed,
                  bool allowBigTIFF, bool bigEndian)
{
    WriteFileThroughTemporary(path, bigEndian, [&](dng_stream& stream) {
        writer.WriteDNG(host, stream, negative, previews, maxBackwardVersion, uncompressed, allowBigTIFF);
    });
}
