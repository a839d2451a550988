// Proxy encoding, lossy raw compression and proxy conversion of a negative.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dng/dng_bit_depth.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_image_utils.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_interleave.h"
#include "dng/dng_jxl.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_misc_opcodes.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_proxy.h"
#include "dng/dng_semantic_mask.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_utils.h"

namespace
{

constexpr uint32 ccJXL = 52546;
constexpr uint32 kVersion_1_7 = 0x01070000;
constexpr uint32 piLinearRaw = 34892;

// Largest proxy side, and the pixel count of a square of that side.
constexpr uint32 kMaxProxySize = 65000;
constexpr uint64 kMaxProxyCount = (uint64)kMaxProxySize * kMaxProxySize;

// JPEG XL usage codes handed to the host's settings factory.
enum : uint32
{
    kUsageLossyMosaic = 0,
    kUsageMosaicRaw = 1,
    kUsageProxyLinearRaw = 2,
    kUsageLinearRaw = 3,
    kUsageProxyRaw = 4,
    kUsageReducedProxyRaw = 5,
    kUsageProxyEnhanced = 6,
    kUsageEnhanced = 7,
    kUsageProxyTransparency = 9,
    kUsageTransparency = 10,
    kUsageProxyDepth = 11,
    kUsageDepth = 12,
    kUsageProxySemantic = 13,
    kUsageSemantic = 14
};

// A reader older than the first version that knows JPEG XL could not read
// what the compressors would write.
bool CompressionAllowed(dng_host& host)
{
    const uint32 version = host.DNGVersionToSave();
    return version == 0 || version >= MinBackwardVersionForCompression(ccJXL);
}

bool IsJXL(const dng_lossy_compressed_image* image)
{
    return image && image->fCompressionCode == ccJXL;
}

int32 CheckedInt32(uint64 value)
{
    if (value > 0x7FFFFFFFull)
        ThrowProgramError("Overflow in dng_rect constructor");
    return (int32)value;
}

std::unique_ptr<dng_jxl_image> EncodeJXL(dng_host& host, dng_image_writer& writer,
                                         const dng_image& image, uint32 usage,
                                         const dng_negative& negative)
{
    auto jxl = std::make_unique<dng_jxl_image>();
    jxl->Encode(host, writer, image, usage, &negative);
    return jxl;
}

} // namespace

// ---------------------------------------------------------------------------
// Proxy encoding

std::unique_ptr<dng_image> dng_negative::EncodeRawProxy(dng_host& host, const dng_image& srcImage,
                                                        const dng_rect& area, bool isSceneReferred,
                                                        bool useJXL, real64* dstBlackLevel,
                                                        real64 srcBlackLevel,
                                                        dng_opcode_list& opcodeList) const
{
    if (srcImage.PixelType() != ttShort)
        return nullptr;

    const uint32 planes = srcImage.Planes();
    if (planes > dng_encode_proxy_task::kMaxPlanes)
        ThrowProgramError("Too many planes in EncodeRawProxy");

    const uint32 height = area.H();
    const uint32 width = area.W();

    // Clip the brightest and darkest 0.001 % so single hot or dead pixels
    // do not stretch the code range.
    const int32 clipCount = Round_int32((real64)height * (real64)width * 0.00001);
    const uint64 clip = (uint64)std::max<int32>(clipCount, 0);

    real64 lower[dng_encode_proxy_task::kMaxPlanes] = {};
    real64 upper[dng_encode_proxy_task::kMaxPlanes] = {};
    {
        std::vector<uint32> histogram(65536);
        for (uint32 p = 0; p < planes; ++p)
        {
            HistogramArea(host, srcImage, area, histogram.data(), 65535, p);

            uint32 hi = 65535;
            uint64 sum = 0;
            for (; hi > 255; --hi)
            {
                sum += histogram[hi];
                if (sum > clip)
                    break;
            }

            const uint32 loLimit = hi - 255;
            uint32 lo = 0;
            sum = 0;
            for (; lo < loLimit; ++lo)
            {
                sum += histogram[lo];
                if (sum > clip)
                    break;
            }

            lower[p] = lo / 65535.0;
            upper[p] = hi / 65535.0;
        }
    }

    std::unique_ptr<dng_base_proxy_curve> curve;
    if (useJXL)
        curve = std::make_unique<dng_jxl_proxy_curve>();
    else
        curve = std::make_unique<dng_jpeg_proxy_curve>();
    const real64 dstMax = useJXL ? 65535.0 : 255.0;

    for (uint32 p = 0; p < 4; ++p)
        dstBlackLevel[p] = 0.0;

    if (srcBlackLevel > 0.0 && isSceneReferred)
    {
        for (uint32 p = 0; p < planes; ++p)
        {
            if (lower[p] < srcBlackLevel)
            {
                upper[p] = std::min(1.0, std::max(upper[p], srcBlackLevel +
                                                                 4.0 * (srcBlackLevel - lower[p])));
                const real64 e = curve->EncodeSceneReferred((srcBlackLevel - lower[p]) /
                                                            (upper[p] - srcBlackLevel));
                dstBlackLevel[p] = std::min(0.2 * dstMax, std::ceil(e / (e + 1.0) * dstMax));
            }
        }
    }

    std::unique_ptr<dng_image> dstImage(
        host.MakeImage(srcImage.Bounds(), planes, useJXL ? (uint32)ttShort : (uint32)ttByte));

    {
        dng_encode_proxy_task task(host, srcImage, *dstImage, lower, upper, srcBlackLevel, dstMax,
                                   isSceneReferred, dstBlackLevel, *curve);
        host.RunAreaTask(task, srcImage.Bounds());
    }

    const real64 scale = 1.0 - srcBlackLevel;
    const dng_rect opcodeArea(0, 0, (int32)height, (int32)width);
    for (uint32 p = 0; p < planes; ++p)
    {
        real64 s;
        real64 a0;
        if (lower[p] >= srcBlackLevel)
        {
            s = (upper[p] - lower[p]) / scale;
            a0 = (lower[p] - srcBlackLevel) / scale;
        }
        else
        {
            s = (upper[p] - srcBlackLevel) / scale;
            a0 = 0.0;
        }

        real64 coefficients[4];
        uint32 degree;
        if (isSceneReferred)
        {
            const real64 k = curve->SceneReferredLinearWeight();
            degree = 3;
            coefficients[0] = a0;
            coefficients[1] = k * s;
            coefficients[2] = 0.0;
            coefficients[3] = (1.0 - k) * s;
        }
        else
        {
            const real64 k = curve->OutputReferredLinearWeight();
            degree = 2;
            coefficients[0] = a0;
            coefficients[1] = k * s;
            coefficients[2] = (1.0 - k) * s;
        }

        std::unique_ptr<dng_opcode> opcode = std::make_unique<dng_opcode_MapPolynomial>(
            dng_area_spec(opcodeArea, p, 1, 1, 1), degree, coefficients);
        opcodeList.Append(opcode);
    }

    return dstImage;
}

std::unique_ptr<dng_image> dng_negative::EncodeStage3Proxy(dng_host& host,
                                                           const dng_image& srcImage,
                                                           dng_opcode_list& opcodeList,
                                                           real64* dstBlackLevel) const
{
    const uint32 version = host.DNGVersionToSave();
    const bool useJXL =
        SupportsJXL(srcImage) &&
        (version == 0 || version >= MinBackwardVersionForCompression(ccJXL));
    return EncodeRawProxy(host, srcImage, srcImage.Bounds(), fColorimetricReference == 0, useJXL,
                          dstBlackLevel, fStage3BlackLevel / 65535.0, opcodeList);
}

// ---------------------------------------------------------------------------
// Lossy compression before saving

void dng_negative::MakeLossyCompressedRawImage(dng_host& host, dng_image_writer& writer,
                                               bool forProxy)
{
    if (!CompressionAllowed(host))
        return;

    if (!fRawLossyCompressedImage)
    {
        const dng_image& raw = RawImage();
        const uint32 version = host.DNGVersionToSave();

        if (fMosaicInfo && fMosaicInfo->IsMosaic())
        {
            // Each pattern phase is a smooth image of its own; mixed
            // together they would look like noise to the encoder.
            const dng_point pattern = fMosaicInfo->fCFAPatternSize;
            if (version >= kVersion_1_7 && pattern.v >= 2 && pattern.h >= 2 &&
                (uint32)pattern.v < raw.Height() && (uint32)pattern.h < raw.Width() &&
                raw.Planes() == 1 && raw.PixelType() == ttShort)
            {
                std::unique_ptr<dng_image> blocks(
                    host.MakeImage(raw.Bounds(), raw.Planes(), raw.PixelType()));
                Interleave2D(host, raw, *blocks, (uint32)pattern.v, (uint32)pattern.h, true);

                std::unique_ptr<dng_jxl_image> jxl =
                    EncodeJXL(host, writer, *blocks, kUsageMosaicRaw, *this);
                jxl->fRowInterleaveFactor = (uint32)pattern.v;
                jxl->fColumnInterleaveFactor = (uint32)pattern.h;

                fRawLossyCompressedImage = std::move(jxl);
                fRawLossyCompressedImageDigest = dng_fingerprint();
                fRawImageDigest = dng_fingerprint();
                fNewRawImageDigest = dng_fingerprint();
            }
        }
        else if (SupportsJXL(raw) && (raw.PixelType() != ttFloat || fRawFloatBitDepth == 16))
        {
            fRawLossyCompressedImage = EncodeJXL(
                host, writer, raw, forProxy ? kUsageProxyLinearRaw : kUsageLinearRaw, *this);
            fRawLossyCompressedImageDigest = dng_fingerprint();
            fRawImageDigest = dng_fingerprint();
            fNewRawImageDigest = dng_fingerprint();
        }
    }

    if (!fLossyCompressedEnhancedImage && !fEnhanceParams.IsEmpty() && fStage3Image &&
        &RawImage() != fStage3Image.get() && SupportsJXL(*fStage3Image) &&
        (fStage3Image->PixelType() == ttShort || forProxy))
    {
        fLossyCompressedEnhancedImage = EncodeJXL(
            host, writer, *fStage3Image, forProxy ? kUsageProxyEnhanced : kUsageEnhanced, *this);
    }

    CompressTransparencyMask(host, writer, forProxy);
    CompressDepthMap(host, writer, forProxy);
    CompressSemanticMasks(host, writer, forProxy);
}

void dng_negative::CompressTransparencyMask(dng_host& host, dng_image_writer& writer,
                                            bool forProxy)
{
    if (!CompressionAllowed(host) || fLossyCompressedTransparencyMask)
        return;

    const dng_image* mask = RawTransparencyMask();
    if (!mask || !SupportsJXL(*mask))
        return;
    if (mask->PixelType() == ttFloat && TransparencyMaskBitDepth() != 16)
        return;

    fLossyCompressedTransparencyMask = EncodeJXL(
        host, writer, *mask, forProxy ? kUsageProxyTransparency : kUsageTransparency, *this);
    fRawImageDigest = dng_fingerprint();
    fNewRawImageDigest = dng_fingerprint();
}

void dng_negative::CompressDepthMap(dng_host& host, dng_image_writer& writer, bool forProxy)
{
    if (!CompressionAllowed(host) || fLossyCompressedDepthMap)
        return;

    const dng_image* depth = fRawDepthMap ? fRawDepthMap.get() : fDepthMap.get();
    if (!depth || !SupportsJXL(*depth) || depth->PixelType() == ttFloat)
        return;

    fLossyCompressedDepthMap =
        EncodeJXL(host, writer, *depth, forProxy ? kUsageProxyDepth : kUsageDepth, *this);
}

void dng_negative::CompressSemanticMasks(dng_host& host, dng_image_writer& writer, bool forProxy)
{
    if (!CompressionAllowed(host))
        return;

    for (const std::shared_ptr<dng_semantic_mask>& record : fSemanticMasks)
    {
        if (!record || record->fLossyCompressed || !record->fMask)
            continue;
        const dng_image& mask = *record->fMask;
        if (!SupportsJXL(mask) || (!forProxy && mask.PixelType() == ttFloat))
            continue;
        record->fLossyCompressed = std::shared_ptr<const dng_lossy_compressed_image>(
            EncodeJXL(host, writer, mask, forProxy ? kUsageProxySemantic : kUsageSemantic, *this)
                .release());
    }
}

// ---------------------------------------------------------------------------
// Lossy JPEG XL mosaic

void dng_negative::EncodeLossyMosaic(dng_host& host, dng_image_writer& writer)
{
    if (!host.LossyMosaicJXL() || host.DNGVersionToSave() < kVersion_1_7)
        return;
    if (!fMosaicInfo || fMosaicInfo->fCFAPatternSize != dng_point(2, 2))
        return;
    if (IsJXL(fRawLossyCompressedImage.get()) && fRawLossyCompressedImage->fJXLDistance != 0.0f)
        return;

    const dng_image& raw = RawImage();
    if (raw.Planes() != 1 || raw.PixelType() != ttShort || raw.Height() <= 1 || raw.Width() <= 1)
        return;

    const uint32 height = raw.Height();
    const uint32 width = raw.Width();

    // The tiles of one pattern phase decide the padding: every phase block
    // of the de-interleaved image must be made of whole tiles.
    uint32 tileWidth;
    uint32 tileLength;
    {
        std::unique_ptr<dng_ifd> phase(host.MakeIFD());
        phase->fImageWidth = (width + 1) / 2;
        phase->fImageLength = (height + 1) / 2;
        phase->fSamplesPerPixel = 1;
        phase->fBitsPerSample[0] = 16;
        phase->FindTileSize(1048576, 16, 16);
        tileWidth = phase->fTileWidth;
        tileLength = phase->fTileLength;
    }
    if (tileWidth == 0 || tileLength == 0)
        ThrowProgramError("Bad tile size in EncodeLossyMosaic");

    const uint64 phaseH = (height + 1ull) / 2;
    const uint64 phaseW = (width + 1ull) / 2;
    const int32 paddedH =
        CheckedInt32(2ull * tileLength * ((phaseH + tileLength - 1) / tileLength));
    const int32 paddedW = CheckedInt32(2ull * tileWidth * ((phaseW + tileWidth - 1) / tileWidth));
    const int32 top = (paddedH - (int32)height) / 2;
    const int32 left = (paddedW - (int32)width) / 2;
    const dng_rect placement(top, left, CheckedInt32((uint64)top + height),
                             CheckedInt32((uint64)left + width));

    if ((uint32)paddedH != height || (uint32)paddedW != width)
    {
        std::unique_ptr<dng_image> padded(
            host.MakeImage(dng_rect(0, 0, paddedH, paddedW), 1, ttShort));
        {
            dng_lossy_mosaic_task task(raw, *padded, top - raw.Bounds().t,
                                       left - raw.Bounds().l);
            host.RunAreaTask(task, padded->Bounds());
        }
        fRawImage = std::move(padded);
        SetActiveArea(placement);
        SetBlackLevel(fRawImageBlackLevel, -1);
    }

    real64 black[4];
    std::unique_ptr<dng_image> encoded = EncodeRawProxy(
        host, RawImage(), placement, true, true, black, fRawImageBlackLevel / 65535.0, fOpcodeList2);
    fRawImage = std::move(encoded);

    const int32 blackCode = Round_int32(black[0]);
    SetBlackLevel(blackCode, -1);

    const dng_image& proxy = RawImage();
    std::unique_ptr<dng_image> blocks(
        host.MakeImage(proxy.Bounds(), proxy.Planes(), proxy.PixelType()));
    Interleave2D(host, proxy, *blocks, 2, 2, true);

    std::unique_ptr<dng_ifd> ifd(host.MakeIFD());
    ifd->fNewSubFileType = 0;
    ifd->fCompression = ccJXL;
    ifd->fPhotometricInterpretation = piLinearRaw;
    ifd->fSamplesPerPixel = 1;
    ifd->fBitsPerSample[0] = 16;
    ifd->fImageLength = (uint32)paddedH;
    ifd->fImageWidth = (uint32)paddedW;
    ifd->fUsesTiles = true;
    ifd->fTileWidth = tileWidth;
    ifd->fTileLength = tileLength;
    std::unique_ptr<dng_jxl_encode_settings> settings(
        host.MakeJXLEncodeSettings(kUsageLossyMosaic, *blocks, this));
    ifd->fJXLEncodeSettings = std::shared_ptr<const dng_jxl_encode_settings>(settings.release());
    // The grey / D65 / sRGB-transfer colour encoding this data is written
    // with travels on the IFD once the tile writer defines its colour
    // record; until then the writer's default applies.

    auto jxl = std::make_unique<dng_jxl_image>();
    jxl->EncodeTiles(host, writer, *blocks, *ifd);
    jxl->fRowInterleaveFactor = 2;
    jxl->fColumnInterleaveFactor = 2;
    fRawLossyCompressedImage = std::move(jxl);

    fRawLossyCompressedImageDigest = dng_fingerprint();
    fRawImageDigest = dng_fingerprint();
    fNewRawImageDigest = dng_fingerprint();
}

// ---------------------------------------------------------------------------
// Proxy conversion

void dng_negative::AdjustGainMapForStage3(dng_host&)
{
}

void dng_negative::InstallRenderedImageProfile()
{
}

void dng_negative::ConvertToProxy(dng_host& host, dng_image_writer& writer, uint32 proxySize,
                                  uint64 proxyCount)
{
    if (proxySize == 0)
        proxySize = kMaxProxySize;
    if (proxyCount == 0)
        proxyCount = (uint64)proxySize * proxySize;
    const bool reduced = proxySize < kMaxProxySize || proxyCount < kMaxProxyCount;

    if (reduced)
    {
        fMetadata.SetMakerNoteSafety(false);
        fMetadata.ClearMakerNote();
        fDNGPrivateData.reset();
    }

    if (fDefaultCropSizeH.As_real64() > fRawDefaultCropSizeH.As_real64() &&
        fDefaultCropSizeV.As_real64() > fRawDefaultCropSizeV.As_real64())
    {
        ClearOriginalSizes();
        SetDefaultOriginalSizes();
    }

    const uint32 version = host.DNGVersionToSave();
    const bool jxlAllowed =
        (fColorChannels == 1 || fColorChannels == 3) && (version == 0 || version >= kVersion_1_7);
    const real64 aspect = (fDefaultScaleH.As_real64() / fRawToFullScaleH) /
                          (fDefaultScaleV.As_real64() / fRawToFullScaleV);
    const bool nonSquare = aspect > 1.01 || aspect < 0.99;

    const dng_rect cropArea = DefaultCropArea();
    const dng_rect stage3Bounds = fStage3Image ? fStage3Image->Bounds() : dng_rect();

    bool keepRaw = false;
    if (fRawImage)
    {
        const dng_image& raw = *fRawImage;
        const uint32 type = raw.PixelType();
        keepRaw = raw.Bounds() == cropArea && raw.Height() <= proxySize &&
                  raw.Width() <= proxySize &&
                  (uint64)raw.Height() * raw.Width() <= proxyCount && fRawToFullScaleH == 1.0 &&
                  fRawToFullScaleV == 1.0 && !nonSquare && fEnhanceParams.IsEmpty() &&
                  (!fMosaicInfo || !fMosaicInfo->IsMosaic()) &&
                  (type == ttByte || type == ttShort || type == ttFloat);
        if (keepRaw)
        {
            const dng_lossy_compressed_image* compressed = fRawLossyCompressedImage.get();
            if (type != ttFloat || (fRawFloatBitDepth == 16 && jxlAllowed))
            {
                if (jxlAllowed)
                    keepRaw = IsJXL(compressed) && compressed->fJXLDistance != 0.0f;
                else
                    keepRaw = dynamic_cast<const dng_jpeg_image*>(compressed) != nullptr;
            }
            else
            {
                keepRaw = fRawFloatBitDepth == 16 &&
                          !(IsJXL(compressed) && compressed->fJXLDistance == 0.0f);
            }
        }
    }

    if (!keepRaw)
    {
        if (!fStage3Image)
            ThrowProgramError("Missing stage3 image");

        AdjustGainMapForStage3(host);
        InstallRenderedImageProfile();

        fRawImage.reset();
        fRawLossyCompressedImage.reset();
        fLinearizationInfo.reset();
        fMosaicInfo.reset();
        fLossyCompressedEnhancedImage.reset();
        fRawBestQualityScale = dng_urational(0, 0);
        fRawDefaultCropSizeH = dng_urational(0, 0);
        fRawDefaultCropSizeV = dng_urational(0, 0);
        fRawDefaultCropOriginH = dng_urational(0, 0);
        fRawDefaultCropOriginV = dng_urational(0, 0);
        fRawDefaultScaleH = dng_urational(0, 0);
        fRawDefaultScaleV = dng_urational(0, 0);
        fRawImageBlackLevel = 0;
        fRawFloatBitDepth = 0;
        fOpcodeList1.Clear();
        fOpcodeList2.Clear();
        fOpcodeList3.Clear();
        fRawImageDigest = dng_fingerprint();
        fNewRawImageDigest = dng_fingerprint();
        fRawLossyCompressedImageDigest = dng_fingerprint();
        fEnhanceParams.Clear();

        // Cut everything down to the default crop.
        if (cropArea != stage3Bounds)
        {
            fStage3Image->Trim(cropArea);
            if (fTransparencyMask)
            {
                fTransparencyMask->Trim(cropArea);
                fRawTransparencyMask.reset();
                fLossyCompressedTransparencyMask.reset();
            }
            if (fDepthMap)
            {
                fDepthMap->Trim(cropArea);
                fRawDepthMap.reset();
                fLossyCompressedDepthMap.reset();
            }
            if (fProfileGainTableMap)
            {
                const dng_gain_table_map& old = *fProfileGainTableMap;
                const real64 oldH = stage3Bounds.H();
                const real64 oldW = stage3Bounds.W();
                const real64 cropH = cropArea.H();
                const real64 cropW = cropArea.W();

                dng_point_real64 origin;
                origin.v = (old.Origin().v * oldH + stage3Bounds.t - cropArea.t) / cropH;
                origin.h = (old.Origin().h * oldW + stage3Bounds.l - cropArea.l) / cropW;
                dng_point_real64 spacing = old.Spacing();
                if (old.Points().v > 1)
                    spacing.v *= oldH / cropH;
                if (old.Points().h > 1)
                    spacing.h *= oldW / cropW;

                real32 gainMin = old.GainMin();
                real32 gainMax = old.GainMax();
                const real32* values = old.Table();
                const bool keepEncoded = old.DataType() == dng_gain_table_map::kDataType_UInt8 &&
                                         old.EncodedData() != nullptr;
                if (!keepEncoded)
                {
                    for (uint32 i = 0; i < old.SampleCount(); ++i)
                    {
                        gainMin = std::min(gainMin, values[i]);
                        gainMax = std::max(gainMax, values[i]);
                    }
                }

                auto map = std::make_shared<dng_gain_table_map>(
                    fAllocator, old.Points(), spacing, origin, old.NumTablePoints(),
                    old.MapInputWeights(), old.DataType(), old.Gamma(), gainMin, gainMax);
                std::memcpy(map->Table(), values, old.TableByteSize());
                fProfileGainTableMap = std::move(map);
            }
        }
        fDefaultCropOriginH = dng_urational(0, 1);
        fDefaultCropOriginV = dng_urational(0, 1);

        // Target size.
        const real64 cropH = fDefaultCropSizeH.As_real64();
        const real64 cropV = fDefaultCropSizeV.As_real64();
        const real64 aspectRatio =
            cropH / (cropV * fDefaultScaleV.As_real64() / fDefaultScaleH.As_real64());

        uint32 targetW;
        uint32 targetH;
        if (aspectRatio >= 1.0)
        {
            targetW = proxySize;
            targetH = (uint32)std::max<int32>(1, Round_int32(proxySize / aspectRatio));
        }
        else
        {
            targetH = proxySize;
            targetW = (uint32)std::max<int32>(1, Round_int32(proxySize * aspectRatio));
        }

        const uint32 finalH = Floor_uint32(cropV * fDefaultScaleV.As_real64() + 0.5);
        const uint32 finalW = Floor_uint32(cropH * fDefaultScaleH.As_real64() + 0.5);
        targetH = std::min(targetH, finalH);
        targetW = std::min(targetW, finalW);

        if ((uint64)targetW * targetH > proxyCount)
        {
            if (aspectRatio >= 1.0)
            {
                targetW = Floor_uint32(std::sqrt((real64)proxyCount * aspectRatio));
                targetH = (uint32)std::max<int32>(1, Round_int32(targetW / aspectRatio));
            }
            else
            {
                targetH = Floor_uint32(std::sqrt((real64)proxyCount / aspectRatio));
                targetW = (uint32)std::max<int32>(1, Round_int32(targetH * aspectRatio));
            }
        }

        const uint64 cropPixels = (uint64)cropArea.W() * cropArea.H();
        if ((uint64)targetW * targetH < cropPixels || nonSquare)
        {
            std::unique_ptr<dng_image> resized(host.MakeImage(
                dng_rect(0, 0, CheckedInt32(targetH), CheckedInt32(targetW)),
                fStage3Image->Planes(), fStage3Image->PixelType()));
            host.ResampleImage(*fStage3Image, *resized);
            fStage3Image = std::move(resized);

            fDefaultCropSizeH = dng_urational(targetW, 1);
            fDefaultCropSizeV = dng_urational(targetH, 1);
            fDefaultScaleH = dng_urational(1, 1);
            fDefaultScaleV = dng_urational(1, 1);
            fBestQualityScale = dng_urational(1, 1);
            fRawToFullScaleH = 1.0;
            fRawToFullScaleV = 1.0;
        }
        else if (fRawToFullScaleH != 1.0 || fRawToFullScaleV != 1.0)
        {
            fDefaultCropSizeH = dng_urational(cropArea.W(), 1);
            fDefaultCropSizeV = dng_urational(cropArea.H(), 1);
            fDefaultScaleH = dng_urational(1, 1);
            fDefaultScaleV = dng_urational(1, 1);
            fBestQualityScale = dng_urational(1, 1);
            fRawToFullScaleH = 1.0;
            fRawToFullScaleV = 1.0;
        }

        // Float data keep only what a 16-bit float file can hold.
        if (RawImage().PixelType() == ttFloat && fRawFloatBitDepth != 16)
        {
            std::unique_ptr<dng_image> limited(
                host.MakeImage(fStage3Image->Bounds(), fStage3Image->Planes(), ttFloat));
            LimitFloatBitDepth(host, *fStage3Image, *limited, 16, 32768.0f);
            fRawImage = std::move(limited);
            fRawImageBlackLevel = 0;
            fRawFloatBitDepth = 16;
            NeedLinearizationInfo();
            for (uint32 p = 0; p < dng_linearization_info::kMaxPlanes; ++p)
                fLinearizationInfo->fWhiteLevel[p] = 32768.0;
        }
    }

    if (!fRawLossyCompressedImage)
    {
        const uint32 usage = reduced ? kUsageReducedProxyRaw : kUsageProxyRaw;

        // Replaces the raw by the proxy encoding of stage 3; the opcode
        // list 2 polynomials and these black levels decode it again.
        auto installStage3Proxy = [&](bool eightBitWhite) {
            if (!fStage3Image)
                ThrowProgramError("Missing stage3 image");
            real64 black[4];
            std::unique_ptr<dng_image> proxy =
                EncodeStage3Proxy(host, *fStage3Image, fOpcodeList2, black);
            if (!proxy)
                return;
            const uint32 planes = proxy->Planes();
            fRawImage = std::move(proxy);
            fRawImageBlackLevel = 0;
            NeedLinearizationInfo();
            if (eightBitWhite)
                for (uint32 p = 0; p < dng_linearization_info::kMaxPlanes; ++p)
                    fLinearizationInfo->fWhiteLevel[p] = 255.0;
            for (uint32 p = 0; p < planes; ++p)
                SetBlackLevel(black[p], (int32)p);
        };

        std::unique_ptr<dng_lossy_compressed_image> compressed;
        if (jxlAllowed)
        {
            if (RawImage().PixelType() != ttFloat)
                installStage3Proxy(false);
            compressed = EncodeJXL(host, writer, RawImage(), usage, *this);
        }
        else
        {
            if (RawImage().PixelType() == ttShort)
                installStage3Proxy(true);
            if (RawImage().PixelType() == ttByte)
            {
                auto jpeg = std::make_unique<dng_jpeg_image>();
                jpeg->Encode(host, *this, writer, RawImage());
                compressed = std::move(jpeg);
            }
        }
        fRawLossyCompressedImage = std::move(compressed);
    }

    ResizeTransparencyToMatchStage3(host, true);
    if (fRawTransparencyMask && fTransparencyMask &&
        (fRawTransparencyMask->Bounds() != fTransparencyMask->Bounds() ||
         fRawTransparencyMask->PixelType() != ttByte))
    {
        fRawTransparencyMask.reset(fTransparencyMask->Clone());
        fLossyCompressedTransparencyMask.reset();
    }
    CompressTransparencyMask(host, writer, true);

    ResizeDepthToMatchStage3(host);
    if (fRawDepthMap && fDepthMap &&
        (fRawDepthMap->Width() > fDepthMap->Width() || fRawDepthMap->Height() > fDepthMap->Height()))
    {
        fRawDepthMap.reset();
        fLossyCompressedDepthMap.reset();
    }
    CompressDepthMap(host, writer, true);

    ResizeSemanticMasksForProxy(host, writer, stage3Bounds, cropArea);

    RecomputeRawDataUniqueID(host);
}

void dng_negative::ResizeSemanticMasksForProxy(dng_host& host, dng_image_writer& writer,
                                               const dng_rect& stage3Bounds,
                                               const dng_rect& cropArea)
{
    if (fSemanticMasks.empty())
        return;
    if (!fStage3Image)
        ThrowProgramError("Missing stage3 image");

    const dng_rect current = fStage3Image->Bounds();
    const bool same = stage3Bounds == cropArea;
    const bool cropIsCurrentSize = current.Size() == cropArea.Size();

    for (const std::shared_ptr<dng_semantic_mask>& record : fSemanticMasks)
    {
        if (!record || !record->fMask)
            ThrowProgramError("Missing mask");
        const dng_image& mask = *record->fMask;

        if (mask.Width() <= current.W() && mask.Height() <= current.H() && same &&
            mask.PixelType() == ttByte)
            continue;

        const bool consistent =
            IsConsistentMaskSubArea(record->fMaskSubArea, mask.Width(), mask.Height());

        std::unique_ptr<dng_image> result;
        if (consistent || !same)
        {
            std::unique_ptr<dng_image> full(host.MakeImage(
                stage3Bounds, 1, cropIsCurrentSize ? (uint32)ttByte : mask.PixelType()));
            if (consistent)
            {
                // A mask of part of the image: put it in place on an empty
                // full-size image first, so the crop below cuts the right
                // part of it.
                const uint32* area = record->fMaskSubArea;
                std::unique_ptr<dng_image> whole(host.MakeImage(
                    dng_rect(0, 0, CheckedInt32(area[3]), CheckedInt32(area[2])), 1,
                    mask.PixelType()));
                whole->SetConstant(0, whole->Bounds());
                std::unique_ptr<dng_image> moved(mask.Clone());
                moved->Offset(dng_point(CheckedInt32(area[0]), CheckedInt32(area[1])));
                whole->CopyArea(*moved, moved->Bounds(), 0, 1);
                host.ResampleImage(*whole, *full);
            }
            else
            {
                host.ResampleImage(mask, *full);
            }
            full->Trim(cropArea);
            if (!cropIsCurrentSize)
            {
                std::unique_ptr<dng_image> resized(host.MakeImage(current, 1, ttByte));
                host.ResampleImage(*full, *resized);
                full = std::move(resized);
            }
            result = std::move(full);
        }
        else
        {
            result.reset(host.MakeImage(current, 1, ttByte));
            host.ResampleImage(mask, *result);
        }

        record->fMask = std::shared_ptr<const dng_image>(result.release());
        for (uint32& value : record->fMaskSubArea)
            value = 0;
        record->fLossyCompressed.reset();
    }

    CompressSemanticMasks(host, writer, true);
}
