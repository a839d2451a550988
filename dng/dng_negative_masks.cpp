// A negative's companion images: the transparency mask, the depth map and
// the semantic masks, as read from their directories and as resampled to
// the stage 3 size.

#include <memory>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_negative.h"
#include "dng/dng_semantic_mask.h"
#include "dng/dng_tag_types.h"

namespace
{

// More masks than this in one file is not a real photograph.
constexpr size_t kMaxSemanticMasks = 100;

constexpr uint32 kCompressionLosslessJPEG = 7;
constexpr uint32 kCompressionLossyJPEG = 34892;
constexpr uint32 kCompressionJXL = 52546;

const dng_ifd& CompanionIFD(const dng_info& info, int64 index)
{
    // The info's indices come from the file; an index it does not hold is a
    // reader error, not a crash.
    if (index < 0 || (uint64)index >= info.fIFD.size() || !info.fIFD[(size_t)index])
        ThrowProgramError("Bad companion image index");
    return *info.fIFD[(size_t)index];
}

std::unique_ptr<dng_image> MakeCompanionImage(dng_host& host, const dng_ifd& ifd, uint32 planes)
{
    const dng_rect bounds(ifd.fImageLength, ifd.fImageWidth);
    return std::unique_ptr<dng_image>(host.MakeImage(bounds, planes, ifd.PixelType()));
}

uint64 PixelCount(const dng_rect& bounds)
{
    return (uint64)bounds.W() * bounds.H();
}

} // namespace

// ---- Reading ---------------------------------------------------------------

void dng_negative::ReadTransparencyMask(dng_host& host, dng_stream& stream, dng_info& info)
{
    if (info.fMaskIndex == -1)
        return;

    const dng_ifd& ifd = CompanionIFD(info, info.fMaskIndex);

    std::unique_ptr<dng_image> mask = MakeCompanionImage(host, ifd, 1);
    std::unique_ptr<dng_lossy_compressed_image> lossy = MakeLossyCompressedImageForIFD(host, ifd);

    ifd.ReadImage(host, stream, *mask, lossy ? &lossy : nullptr, nullptr);

    // Nothing is replaced until the read succeeded.
    fTransparencyMask = std::move(mask);
    fLossyCompressedTransparencyMask = std::move(lossy);
    fRawTransparencyMaskBitDepth = ifd.fBitsPerSample[0];
    fTransparencyMaskWasLossyCompressed =
        ifd.fCompression == kCompressionJXL || ifd.fCompression == kCompressionLossyJPEG;
}

void dng_negative::ReadDepthMap(dng_host& host, dng_stream& stream, dng_info& info)
{
    if (info.fDepthIndex == -1)
        return;

    const dng_ifd& ifd = CompanionIFD(info, info.fDepthIndex);

    std::unique_ptr<dng_image> depth = MakeCompanionImage(host, ifd, 1);
    std::unique_ptr<dng_lossy_compressed_image> lossy = MakeLossyCompressedImageForIFD(host, ifd);

    ifd.ReadImage(host, stream, *depth, lossy ? &lossy : nullptr, nullptr);

    fDepthMap = std::move(depth);
    fLossyCompressedDepthMap = std::move(lossy);
    fHasDepthMap = true;
}

void dng_negative::ReadSemanticMasks(dng_host& host, dng_stream& stream, dng_info& info)
{
    if (info.fSemanticMaskIndices.size() > kMaxSemanticMasks)
        ThrowProgramError("Too many semantic masks");

    std::vector<std::shared_ptr<dng_semantic_mask>> masks;
    masks.reserve(info.fSemanticMaskIndices.size());

    for (uint32 index : info.fSemanticMaskIndices)
    {
        const dng_ifd& ifd = CompanionIFD(info, index);

        std::unique_ptr<dng_image> image = MakeCompanionImage(host, ifd, 1);
        std::unique_ptr<dng_lossy_compressed_image> lossy =
            MakeLossyCompressedImageForIFD(host, ifd);

        if (ifd.fCompression == kCompressionLosslessJPEG)
        {
            // Some writers label lossy JPEG masks as lossless JPEG: when the
            // stream does not decode as lossless, read it again as lossy.
            lossy.reset();
            try
            {
                ifd.ReadImage(host, stream, *image, nullptr, nullptr);
            }
            catch (const dng_exception& error)
            {
                if (error.ErrorCode() != dng_error_bad_format)
                    throw;
                std::unique_ptr<dng_ifd> lossyIFD(ifd.Clone());
                lossyIFD->fCompression = kCompressionLossyJPEG;
                lossy = MakeLossyCompressedImageForIFD(host, *lossyIFD);
                lossyIFD->ReadImage(host, stream, *image, lossy ? &lossy : nullptr, nullptr);
            }
        }
        else
            ifd.ReadImage(host, stream, *image, lossy ? &lossy : nullptr, nullptr);

        auto record = std::make_shared<dng_semantic_mask>();
        record->fSemanticName = ifd.fSemanticName;
        record->fSemanticInstanceID = ifd.fSemanticInstanceID;
        record->fSemanticXMP = ifd.fSemanticXMP;
        for (uint32 i = 0; i < 4; ++i)
            record->fMaskSubArea[i] = ifd.fMaskSubArea[i];
        if (!IsConsistentMaskSubArea(record->fMaskSubArea, image->Width(), image->Height()))
            for (uint32& value : record->fMaskSubArea)
                value = 0;
        record->fMask = std::shared_ptr<const dng_image>(image.release());
        record->fLossyCompressed =
            std::shared_ptr<const dng_lossy_compressed_image>(lossy.release());

        masks.push_back(std::move(record));
    }

    fSemanticMasks.swap(masks);
}

// ---- Resampling to the stage 3 size ----------------------------------------

void dng_negative::ResizeTransparencyToMatchStage3(dng_host& host, bool convertTo8Bit)
{
    if (!fTransparencyMask || !fStage3Image)
        return;

    const dng_rect& bounds = fStage3Image->Bounds();
    const bool needConversion = convertTo8Bit && fTransparencyMask->PixelType() != ttByte;
    if (fTransparencyMask->Bounds() == bounds && !needConversion)
        return;

    // Keep the mask as read for a DNG to be saved.
    if (!convertTo8Bit && host.DNGVersionToSave() != 0 && !fRawTransparencyMask)
        fRawTransparencyMask.reset(fTransparencyMask->Clone());

    std::unique_ptr<dng_image> resized(
        host.MakeImage(bounds, 1, convertTo8Bit ? (uint32)ttByte : fTransparencyMask->PixelType()));
    host.ResampleImage(*fTransparencyMask, *resized);
    fTransparencyMask = std::move(resized);

    if (convertTo8Bit || !fRawTransparencyMask)
        fRawTransparencyMaskBitDepth = fRawTransparencyMask ? 8 : 0;

    fLossyCompressedTransparencyMask.reset();
}

bool dng_negative::NeedFlattenTransparency(dng_host&)
{
    return false;
}

void dng_negative::FlattenTransparency(dng_host&)
{
    ThrowNotYetImplemented("FlattenTransparency");
}

void dng_negative::ResizeDepthToMatchStage3(dng_host& host)
{
    if (!fDepthMap || !fStage3Image)
        return;

    const dng_rect& bounds = fStage3Image->Bounds();
    if (fDepthMap->Bounds() == bounds)
        return;

    // Upsampling invents detail: keep the smaller original for saving.
    if (!fRawDepthMap && PixelCount(fDepthMap->Bounds()) < PixelCount(bounds))
        fRawDepthMap.reset(fDepthMap->Clone());

    std::unique_ptr<dng_image> resized(host.MakeImage(bounds, 1, fDepthMap->PixelType()));
    host.ResampleImage(*fDepthMap, *resized);
    fDepthMap = std::move(resized);
}

void dng_negative::ResizeSemanticMasksToMatchStage3(dng_host& host)
{
    if (fSemanticMasks.empty() || !fStage3Image)
        return;

    const dng_rect& bounds = fStage3Image->Bounds();

    for (const std::shared_ptr<dng_semantic_mask>& record : fSemanticMasks)
    {
        if (!record || !record->fMask || record->fMask->Bounds() == bounds)
            continue;

        const dng_image& mask = *record->fMask;
        std::unique_ptr<dng_image> resized(host.MakeImage(bounds, mask.Planes(), mask.PixelType()));
        host.ResampleImage(mask, *resized);
        record->fMask = std::shared_ptr<const dng_image>(resized.release());
    }
}

// ---- Accessors -------------------------------------------------------------

void dng_negative::SetTransparencyMask(std::unique_ptr<dng_image>& mask, uint32 bitDepth)
{
    if (mask.get() == fTransparencyMask.get())
        (void)mask.release();
    else
        fTransparencyMask = std::move(mask);
    fRawTransparencyMaskBitDepth = bitDepth;
}

void dng_negative::ClearTransparencyMask()
{
    fTransparencyMask.reset();
    fRawTransparencyMask.reset();
    fRawTransparencyMaskBitDepth = 0;
}

uint32 dng_negative::TransparencyMaskBitDepth() const
{
    if (fRawTransparencyMaskBitDepth != 0)
        return fRawTransparencyMaskBitDepth;

    const dng_image* mask =
        fRawTransparencyMask ? fRawTransparencyMask.get() : fTransparencyMask.get();
    if (!mask)
        return 0;

    switch (mask->PixelType())
    {
    case ttByte:
        return 8;
    case ttShort:
        return 16;
    case ttFloat:
        return 32;
    default:
        ThrowProgramError("Unsupported transparency mask pixel type");
    }
}

const dng_image* dng_negative::UnflattenedStage3Image() const
{
    if (fUnflattenedStage3Image)
        return fUnflattenedStage3Image.get();
    return fStage3Image.get();
}

void dng_negative::SetDepthMap(std::unique_ptr<dng_image>& depthMap)
{
    if (depthMap.get() == fDepthMap.get())
        (void)depthMap.release();
    else
        fDepthMap = std::move(depthMap);
    fHasDepthMap = fDepthMap != nullptr;
}

const dng_semantic_mask& dng_negative::SemanticMask(uint32 index) const
{
    if (index >= fSemanticMasks.size() || !fSemanticMasks[index])
        ThrowProgramError("non-existent index in SemanticMask");
    return *fSemanticMasks[index];
}

dng_semantic_mask& dng_negative::SemanticMask(uint32 index)
{
    if (index >= fSemanticMasks.size() || !fSemanticMasks[index])
        ThrowProgramError("non-existent index in SemanticMask");
    return *fSemanticMasks[index];
}
