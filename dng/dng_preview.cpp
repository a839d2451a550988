// SPDX-License-Identifier: LicenseRef-Velvane

#include "dng/dng_preview.h"

#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_jxl.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "platform/vv_format_identifiers.h"

namespace {

// Compression codes of the preview directories.
constexpr uint32 kCompressionJPEG = 7;
constexpr uint32 kCompressionDeflate = 8;
constexpr uint32 kCompressionLossyJPEG = 34892;
constexpr uint32 kCompressionJXL = 52546;

// Photometric interpretations.
constexpr uint32 kPhotometricBlackIsZero = 1;
constexpr uint32 kPhotometricRGB = 2;
constexpr uint32 kPhotometricTransparencyMask = 4;
constexpr uint32 kPhotometricYCbCr = 6;
constexpr uint32 kPhotometricLinearRaw = 34892;
constexpr uint32 kPhotometricDepth = 51177;
constexpr uint32 kPhotometricSemanticMask = 52527;
constexpr uint32 kPhotometricGainMap = 52553;

// Predictors.
constexpr uint32 kPredictorNone = 1;
constexpr uint32 kPredictorHorizontal = 2;
constexpr uint32 kPredictorFloatingPoint = 3;

// NewSubFileType values.
constexpr uint32 kSubFilePreview = 1;
constexpr uint32 kSubFileAltPreview = 65537;
constexpr uint32 kSubFileTransparencyMask = 5;
constexpr uint32 kSubFileDepthMap = 9;
constexpr uint32 kSubFileFullDepthMap = 8;
constexpr uint32 kSubFileSemanticMask = 65541;
constexpr uint32 kSubFileFullSemanticMask = 65540;
constexpr uint32 kSubFileGainMap = 33;

// Encode kinds of the host's JPEG XL settings factory.
constexpr uint32 kJXLKindRawPreview = 5;
constexpr uint32 kJXLKindMask = 9;
constexpr uint32 kJXLKindDepth = 11;
constexpr uint32 kJXLKindSemanticMask = 13;
constexpr uint32 kJXLKindPreview = 15;

// Tile targets: per sample for integer data, a fixed size for float data.
constexpr uint32 kTileBytesPerSample = 262144;
constexpr uint32 kFloatTileBytes = 524288;
constexpr uint32 kTileCell = 16;

// Tags the preview tag sets add.
constexpr uint16 kTagYCbCrCoefficients = 529;
constexpr uint16 kTagYCbCrSubSampling = 530;
constexpr uint16 kTagYCbCrPositioning = 531;
constexpr uint16 kTagReferenceBlackWhite = 532;
constexpr uint16 kTagBlackLevel = 50714;
constexpr uint16 kTagWhiteLevel = 50717;
constexpr uint16 kTagPreviewApplicationName = 50966;
constexpr uint16 kTagPreviewApplicationVersion = 50967;
constexpr uint16 kTagPreviewSettingsName = 50968;
constexpr uint16 kTagPreviewSettingsDigest = 50969;
constexpr uint16 kTagPreviewColorSpace = 50970;
constexpr uint16 kTagPreviewDateTime = 50971;
constexpr uint16 kTagOpcodeList2 = 51009;
constexpr uint16 kTagRawToPreviewGain = 51112;
constexpr uint16 kTagCacheVersion = 51114;
constexpr uint16 kTagSemanticName = 52526;
constexpr uint16 kTagSemanticInstanceID = 52528;
constexpr uint16 kTagMaskSubArea = 52536;
constexpr uint16 kTagGainMapMetadata = 52557;

// Float raw data is stored as half floats.
constexpr uint32 kFloatStoredBits = 16;
// White level of float data in a raw preview.
constexpr uint32 kFloatWhiteLevel = 32768;

// Image-resource thumbnail layout.
constexpr uint32 kResourceSignature = VV_IMAGE_RESOURCE_SIGNATURE_U32;
constexpr uint16 kThumbnailResourceID = 1036;
constexpr uint32 kThumbnailHeaderBytes = 28;
constexpr uint16 kThumbnailBitsPerPixel = 24;

} // namespace

// ---------------------------------------------------------------------------
// dng_preview

dng_preview::dng_preview() = default;

dng_preview::~dng_preview() = default;

void dng_preview::PrepareIFD(dng_host& /*host*/, const dng_image& image)
{
    fIFD.fNewSubFileType = fInfo.fIsPrimary ? kSubFilePreview : kSubFileAltPreview;

    fIFD.fImageWidth = image.Bounds().W();
    fIFD.fImageLength = image.Bounds().H();

    const uint32 planes = image.Planes();
    // The record has room for this many samples; more would overrun it.
    if (planes == 0 || planes > dng_ifd::kMaxSamplesPerPixel)
        ThrowProgramError("Unsupported plane count for a preview");

    fIFD.fSamplesPerPixel = planes;
    fIFD.fPhotometricInterpretation = planes == 1 ? kPhotometricBlackIsZero : kPhotometricRGB;

    const uint32 bits = image.PixelSize() * 8;
    const uint32 format = image.PixelType() == ttFloat ? 3 : 1;
    for (uint32 i = 0; i < planes; ++i)
    {
        fIFD.fBitsPerSample[i] = bits;
        fIFD.fSampleFormat[i] = format;
    }

    fIFD.SetSingleStrip();
}

std::unique_ptr<dng_basic_tag_set> dng_preview::MakeTagSet(dng_tiff_directory& directory) const
{
    return std::make_unique<dng_preview_tag_set>(directory, *this, fIFD);
}

void dng_preview::WriteImageData(dng_host& host, dng_image_writer& writer, dng_basic_tag_set& tagSet,
                                 dng_stream& stream) const
{
    if (fCompressedTiles.empty())
    {
        if (!fImage)
            ThrowProgramError("Preview has no image data");
        writer.WriteImage(host, fIFD, tagSet, stream, *fImage, 1, nullptr);
        return;
    }

    for (uint32 i = 0; i < (uint32)fCompressedTiles.size(); ++i)
    {
        const dng_memory_block& tile = *fCompressedTiles[i];
        tagSet.SetTileOffset(i, stream.Position());
        stream.Put(tile.Buffer(), tile.LogicalSize());
        tagSet.SetTileByteCount(i, tile.LogicalSize());
        if (tile.LogicalSize() & 1)
            stream.Put_uint8(0);
    }
}

uint64 dng_preview::ImageDataByteCount() const
{
    if (fCompressedTiles.empty())
        return fIFD.MaxTileDataSize();

    uint64 total = 0;
    for (const auto& tile : fCompressedTiles)
    {
        const uint64 length = tile->LogicalSize();
        total = SafeAdd(total, length + (length & 1));
    }
    return total;
}

void dng_preview::CompressImage(dng_host& host, dng_image_writer& writer)
{
    switch (fIFD.fCompression)
    {
    case kCompressionDeflate:
    case kCompressionLossyJPEG:
    case kCompressionJXL:
        break;
    default:
        return;
    }
    // Already compressed, or made from encoded data.
    if (!fImage && !fCompressedTiles.empty())
        return;
    if (!fImage)
        ThrowProgramError("Preview has no image data");

    // The preview keeps its image until every tile is encoded, so a failed
    // encode leaves it writable as it was.
    dng_compressed_image_tiles tiles;
    tiles.EncodeTiles(host, writer, *fImage, fIFD);
    fCompressedTiles.assign(tiles.fData.begin(), tiles.fData.end());
    fImage.reset();
}

void dng_preview::SetJXLSettings(dng_host& host, const dng_image& image, uint32 kind, bool baseFactory)
{
    std::unique_ptr<dng_jxl_encode_settings> settings;
    if (baseFactory)
    {
        dng_host fresh;
        settings.reset(fresh.dng_host::MakeJXLEncodeSettings(kind, image));
    }
    else
    {
        settings.reset(host.MakeJXLEncodeSettings(kind, image));
    }

    // A JPEG XL preview is the file's main rendering: never traded for speed.
    if (fFastEncode && kind != kJXLKindPreview)
        settings->fEffort = 1;

    fIFD.fJXLDistance = settings->fDistance;
    fIFD.fJXLEffort = (int32)settings->fEffort;
    fIFD.fJXLDecodeSpeed = (int32)settings->fDecodeSpeed;
    fIFD.fJXLEncodeSettings = std::move(settings);
}

bool dng_preview::UseJXL(const dng_image& image) const
{
    return fJXLAllowed && SupportsJXL(image);
}

void dng_preview::SetMaskCompression(dng_host& host, const dng_image& image, uint32 kind)
{
    fIFD.FindTileSize(kTileBytesPerSample * fIFD.fSamplesPerPixel, kTileCell, kTileCell);
    if (UseJXL(image))
    {
        fIFD.fCompression = kCompressionJXL;
        fIFD.fPredictor = kPredictorNone;
        SetJXLSettings(host, image, kind, false);
    }
    else
    {
        fIFD.fCompression = kCompressionDeflate;
        fIFD.fPredictor = kPredictorHorizontal;
    }
}

// ---------------------------------------------------------------------------
// dng_jpeg_preview

class dng_jpeg_preview::jpeg_compression_scope
{
public:
    // The preview is never created const (it only becomes const once shared),
    // so changing its record for the scope is sound.
    explicit jpeg_compression_scope(const dng_jpeg_preview& preview)
        : fIFD(const_cast<dng_ifd&>(preview.fIFD))
    {
        fIFD.fCompression = kCompressionLossyJPEG;
    }
    ~jpeg_compression_scope() { fIFD.fCompression = kCompressionJPEG; }

    jpeg_compression_scope(const jpeg_compression_scope&) = delete;
    jpeg_compression_scope& operator=(const jpeg_compression_scope&) = delete;

private:
    dng_ifd& fIFD;
};

void dng_jpeg_preview::PrepareIFD(dng_host& host, const dng_image& image)
{
    dng_preview::PrepareIFD(host, image);

    if (fIFD.fSamplesPerPixel != 1)
    {
        fIFD.fPhotometricInterpretation = kPhotometricYCbCr;
        fIFD.fYCbCrSubSampleH = 1;
        fIFD.fYCbCrSubSampleV = 1;
        // A fresh record holds 0, which is no valid positioning; TIFF's
        // default is 1 (centred).
        if (fIFD.fYCbCrPositioning == 0)
            fIFD.fYCbCrPositioning = 1;
    }
    fIFD.fCompression = kCompressionJPEG;
}

std::unique_ptr<dng_basic_tag_set> dng_jpeg_preview::MakeTagSet(dng_tiff_directory& directory) const
{
    return std::make_unique<dng_jpeg_preview_tag_set>(directory, *this, fIFD);
}

void dng_jpeg_preview::WriteImageData(dng_host& host, dng_image_writer& writer, dng_basic_tag_set& tagSet,
                                      dng_stream& stream) const
{
    jpeg_compression_scope scope(*this);
    dng_preview::WriteImageData(host, writer, tagSet, stream);
}

uint64 dng_jpeg_preview::ImageDataByteCount() const
{
    jpeg_compression_scope scope(*this);
    return dng_preview::ImageDataByteCount();
}

void dng_jpeg_preview::CompressImage(dng_host& host, dng_image_writer& writer)
{
    jpeg_compression_scope scope(*this);
    dng_preview::CompressImage(host, writer);
}

void dng_jpeg_preview::SetCompressedData(dng_memory_block* block)
{
    std::shared_ptr<const dng_memory_block> held(block);
    fImage.reset();
    fCompressedTiles.clear();
    fCompressedTiles.push_back(std::move(held));
}

const dng_memory_block& dng_jpeg_preview::CompressedData() const
{
    if (fCompressedTiles.size() != 1 || !fCompressedTiles[0])
        ThrowProgramError("No compressed data");
    return *fCompressedTiles[0];
}

void dng_jpeg_preview::SpoolThumbnailResource(dng_stream& stream) const
{
    const dng_memory_block& jpeg = CompressedData();
    const uint32 length = jpeg.LogicalSize();
    const uint32 width = fIFD.fImageWidth;
    const uint32 height = fIFD.fImageLength;

    // Sizes of an uncompressed 24-bit image with rows padded to 4 bytes; a
    // reader uses them only to budget memory, but they must not wrap.
    const uint64 rowBits = SafeAdd(SafeUnsignedMult((uint64)width, (uint64)kThumbnailBitsPerPixel), (uint64)31);
    const uint64 bytesPerRow = (rowBits / 8) & ~uint64(3);
    const uint64 totalSize = SafeUnsignedMult(bytesPerRow, (uint64)height);
    if (bytesPerRow > 0xFFFFFFFFu || totalSize > 0xFFFFFFFFu)
        ThrowOverflow("Thumbnail too large for an image resource");

    stream.Put_uint32(kResourceSignature);
    stream.Put_uint16(kThumbnailResourceID);
    stream.Put_uint16(0);
    stream.Put_uint32(SafeAdd(length, kThumbnailHeaderBytes));
    stream.Put_uint32(1);
    stream.Put_uint32(width);
    stream.Put_uint32(height);
    stream.Put_uint32((uint32)bytesPerRow);
    stream.Put_uint32((uint32)totalSize);
    stream.Put_uint32(length);
    stream.Put_uint16(kThumbnailBitsPerPixel);
    stream.Put_uint16(1);
    stream.Put(jpeg.Buffer(), length);
    if (length & 1)
        stream.Put_uint8(0);
}

// ---------------------------------------------------------------------------
// dng_jxl_preview

void dng_jxl_preview::PrepareIFD(dng_host& host, const dng_image& image)
{
    dng_preview::PrepareIFD(host, image);

    fIFD.fCompression = kCompressionJXL;
    fIFD.fPredictor = kPredictorNone;
    SetJXLSettings(host, image, kJXLKindPreview, false);
    fIFD.fPreviewInfo = fInfo;
}

// ---------------------------------------------------------------------------
// dng_raw_preview

void dng_raw_preview::PrepareIFD(dng_host& host, const dng_image& image)
{
    dng_preview::PrepareIFD(host, image);

    fIFD.fNewSubFileType = kSubFilePreview;
    fIFD.fPhotometricInterpretation = kPhotometricLinearRaw;

    const bool useJXL = UseJXL(image);
    uint32 tileBytes = 0;

    if (image.PixelType() == ttFloat)
    {
        if (useJXL)
        {
            fIFD.fCompression = kCompressionJXL;
            fIFD.fPredictor = kPredictorNone;
        }
        else
        {
            fIFD.fCompression = kCompressionDeflate;
            fIFD.fPredictor = kPredictorFloatingPoint;
            fIFD.fCompressionQuality = fCompressionQuality;
        }
        for (uint32 i = 0; i < fIFD.fSamplesPerPixel; ++i)
            fIFD.fBitsPerSample[i] = kFloatStoredBits;
        tileBytes = kFloatTileBytes;
    }
    else
    {
        if (useJXL)
        {
            fIFD.fCompression = kCompressionJXL;
            fIFD.fPredictor = kPredictorNone;
        }
        else
        {
            fIFD.fCompression = kCompressionLossyJPEG;
            fIFD.fCompressionQuality = fCompressionQuality;
        }
        tileBytes = kTileBytesPerSample * fIFD.fSamplesPerPixel;
    }

    fIFD.FindTileSize(tileBytes, kTileCell, kTileCell);

    if (useJXL)
    {
        SetJXLSettings(host, image, kJXLKindRawPreview, true);
        // 16-bit raw data has no DNG colour-space code of its own.
        if (image.PixelType() == ttShort)
            fIFD.fJXLColorSpaceInfo =
                std::make_shared<const dng_jxl_color_space_info>(MakeJXLRawDataColorEncoding(image.Planes()));
    }
}

std::unique_ptr<dng_basic_tag_set> dng_raw_preview::MakeTagSet(dng_tiff_directory& directory) const
{
    return std::make_unique<dng_raw_preview_tag_set>(directory, *this, fIFD);
}

// ---------------------------------------------------------------------------
// dng_hdr_gain_map_preview

void dng_hdr_gain_map_preview::PrepareIFD(dng_host& host, const dng_image& image)
{
    dng_raw_preview::PrepareIFD(host, image);

    fIFD.fNewSubFileType = kSubFileGainMap;
    fIFD.fPhotometricInterpretation = kPhotometricGainMap;
}

std::unique_ptr<dng_basic_tag_set> dng_hdr_gain_map_preview::MakeTagSet(dng_tiff_directory& directory) const
{
    return std::make_unique<dng_hdr_gain_map_preview_tag_set>(directory, *this, fIFD);
}

// ---------------------------------------------------------------------------
// Masks and depth

void dng_mask_preview::PrepareIFD(dng_host& host, const dng_image& image)
{
    dng_preview::PrepareIFD(host, image);

    fIFD.fNewSubFileType = kSubFileTransparencyMask;
    fIFD.fPhotometricInterpretation = kPhotometricTransparencyMask;
    SetMaskCompression(host, image, kJXLKindMask);
    if (fIFD.fCompression == kCompressionDeflate)
        fIFD.fCompressionQuality = fCompressionQuality;
}

std::unique_ptr<dng_basic_tag_set> dng_mask_preview::MakeTagSet(dng_tiff_directory& directory) const
{
    return std::make_unique<dng_basic_tag_set>(directory, fIFD);
}

void dng_depth_preview::PrepareIFD(dng_host& host, const dng_image& image)
{
    dng_preview::PrepareIFD(host, image);

    fIFD.fNewSubFileType = fFullResolution ? kSubFileFullDepthMap : kSubFileDepthMap;
    fIFD.fPhotometricInterpretation = kPhotometricDepth;
    SetMaskCompression(host, image, kJXLKindDepth);
    if (fIFD.fCompression == kCompressionDeflate)
        fIFD.fCompressionQuality = fCompressionQuality;
}

std::unique_ptr<dng_basic_tag_set> dng_depth_preview::MakeTagSet(dng_tiff_directory& directory) const
{
    return std::make_unique<dng_basic_tag_set>(directory, fIFD);
}

void dng_semantic_mask_preview::PrepareIFD(dng_host& host, const dng_image& image)
{
    dng_preview::PrepareIFD(host, image);

    fIFD.fNewSubFileType = fFullResolution ? kSubFileFullSemanticMask : kSubFileSemanticMask;
    fIFD.fPhotometricInterpretation = kPhotometricSemanticMask;
    SetMaskCompression(host, image, kJXLKindSemanticMask);
    if (fIFD.fCompression == kCompressionDeflate)
        fIFD.fCompressionQuality = fCompressionQuality;
}

std::unique_ptr<dng_basic_tag_set> dng_semantic_mask_preview::MakeTagSet(dng_tiff_directory& directory) const
{
    fNameTag = std::make_unique<tag_string>(kTagSemanticName, fName, false);
    fInstanceIDTag = std::make_unique<tag_string>(kTagSemanticInstanceID, fInstanceID, false);
    fMaskSubAreaTag = std::make_unique<tag_uint32_ptr>(kTagMaskSubArea, fMaskSubArea, 4);

    directory.Add(fNameTag.get());
    directory.Add(fInstanceIDTag.get());
    directory.Add(fMaskSubAreaTag.get());

    return std::make_unique<dng_basic_tag_set>(directory, fIFD);
}

// ---------------------------------------------------------------------------
// Tag sets

dng_preview_tag_set::dng_preview_tag_set(dng_tiff_directory& directory, const dng_preview& preview,
                                         const dng_ifd& ifd)
    : dng_basic_tag_set(directory, ifd)
{
    const dng_preview_info& info = preview.fInfo;

    if (!info.fApplicationName.IsEmpty())
        AddTag<tag_string>(directory, kTagPreviewApplicationName, info.fApplicationName, false);
    if (!info.fApplicationVersion.IsEmpty())
        AddTag<tag_string>(directory, kTagPreviewApplicationVersion, info.fApplicationVersion, false);
    if (!info.fSettingsName.IsEmpty())
        AddTag<tag_string>(directory, kTagPreviewSettingsName, info.fSettingsName, false);
    if (!info.fSettingsDigest.IsNull())
    {
        std::memcpy(fSettingsDigest, info.fSettingsDigest.data, sizeof(fSettingsDigest));
        AddTag<tag_uint8_ptr>(directory, kTagPreviewSettingsDigest, fSettingsDigest, 16);
    }
    if (info.fColorSpace != -1)
        AddTag<tag_uint32>(directory, kTagPreviewColorSpace, (uint32)info.fColorSpace);
    if (!info.fDateTime.IsEmpty())
        AddTag<tag_string>(directory, kTagPreviewDateTime, info.fDateTime, true);
    if (info.fRawToPreviewGain != 1.0)
        AddTag<tag_real64>(directory, kTagRawToPreviewGain, info.fRawToPreviewGain);
    if (info.fCacheVersion != 0)
        AddTag<tag_uint32>(directory, kTagCacheVersion, info.fCacheVersion);
}

dng_preview_tag_set::~dng_preview_tag_set() = default;

dng_jpeg_preview_tag_set::dng_jpeg_preview_tag_set(dng_tiff_directory& directory, const dng_jpeg_preview& preview,
                                                   const dng_ifd& ifd)
    : dng_preview_tag_set(directory, preview, ifd)
{
    if (ifd.fPhotometricInterpretation != kPhotometricYCbCr)
        return;

    fCoefficients[0] = dng_urational(299, 1000);
    fCoefficients[1] = dng_urational(587, 1000);
    fCoefficients[2] = dng_urational(114, 1000);
    AddTag<tag_urational_ptr>(directory, kTagYCbCrCoefficients, fCoefficients, 3);

    fSubSampling[0] = (uint16)ifd.fYCbCrSubSampleH;
    fSubSampling[1] = (uint16)ifd.fYCbCrSubSampleV;
    AddTag<tag_uint16_ptr>(directory, kTagYCbCrSubSampling, fSubSampling, 2);

    AddTag<tag_uint16>(directory, kTagYCbCrPositioning, (uint16)ifd.fYCbCrPositioning);

    const uint32 referenceBlackWhite[6] = {0, 255, 128, 255, 128, 255};
    for (uint32 i = 0; i < 6; ++i)
        fReferenceBlackWhite[i] = dng_urational(referenceBlackWhite[i], 1);
    AddTag<tag_urational_ptr>(directory, kTagReferenceBlackWhite, fReferenceBlackWhite, 6);
}

dng_raw_preview_tag_set::dng_raw_preview_tag_set(dng_tiff_directory& directory, const dng_raw_preview& preview,
                                                 const dng_ifd& ifd)
    : dng_preview_tag_set(directory, preview, ifd)
{
    if (preview.fOpcodeList2Data)
    {
        AddTag<tag_data_ptr>(directory, kTagOpcodeList2, ttUndefined, preview.fOpcodeList2Data->LogicalSize(),
                             preview.fOpcodeList2Data->Buffer());
    }

    // The preview holds four black levels; more samples cannot be described.
    const uint32 samples = std::min<uint32>(ifd.fSamplesPerPixel, 4);

    if (ifd.fSampleFormat[0] == 3)
    {
        for (uint32 i = 0; i < samples; ++i)
            fWhiteLevel[i] = kFloatWhiteLevel;
        AddTag<tag_uint32_ptr>(directory, kTagWhiteLevel, fWhiteLevel, samples);
    }
    else if (samples > 0)
    {
        bool anyBlack = false;
        for (uint32 i = 0; i < samples; ++i)
        {
            fBlackLevel[i] = dng_urational(Round_uint32(preview.fBlackLevel[i]), 1);
            anyBlack |= preview.fBlackLevel[i] != 0.0;
        }
        if (anyBlack)
            AddTag<tag_urational_ptr>(directory, kTagBlackLevel, fBlackLevel, samples);
    }
}

dng_hdr_gain_map_preview_tag_set::dng_hdr_gain_map_preview_tag_set(dng_tiff_directory& directory,
                                                                   const dng_hdr_gain_map_preview& preview,
                                                                   const dng_ifd& ifd)
    : dng_preview_tag_set(directory, preview, ifd)
{
    if (preview.fGainMapMetadata)
    {
        AddTag<tag_data_ptr>(directory, kTagGainMapMetadata, ttUndefined,
                             preview.fGainMapMetadata->LogicalSize(), preview.fGainMapMetadata->Buffer());
    }
}

// ---------------------------------------------------------------------------
// dng_preview_collection

void dng_preview_collection::Append(dng_preview* preview)
{
    if (preview)
        fPreviews.push_back(std::shared_ptr<const dng_preview>(preview));
}

const dng_preview& dng_preview_collection::Preview(uint32 index) const
{
    if (index >= fPreviews.size())
        ThrowProgramError("Bad index in dng_preview_collection::Preview");
    return *fPreviews[index];
}
