// Digests that identify a negative's raw data, and the raw data unique ID.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dng/dng_area_task.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_negative.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_tag_types.h"

namespace
{

// Rows per strip of the legacy digest, and the side of a tiled-digest tile.
constexpr uint32 kLegacyDigestStripRows = 16;
constexpr int32 kNewDigestTileSide = 256;

// A 16-bit raw with a table this small holds 8-bit codes: its digest is
// taken over the codes so that the digest does not depend on the storage.
constexpr uint32 kSmallLinearizationTableBytes = 514;

dng_fingerprint DigestOfPair(const dng_fingerprint& first, const dng_fingerprint& second)
{
    dng_md5_printer printer;
    printer.Process(first.data, dng_fingerprint::kDNGFingerprintSize);
    printer.Process(second.data, dng_fingerprint::kDNGFingerprintSize);
    return printer.Result();
}

// Hashes each tile of an image on its own; tiles are fixed to the image
// origin, so the result does not depend on the host's thread count.
class dng_find_new_raw_image_digest_task : public dng_area_task
{
  public:
    dng_find_new_raw_image_digest_task(const dng_image& image, uint32 pixelType)
        : dng_area_task("dng_find_new_raw_image_digest_task"), fImage(image), fPixelType(pixelType),
          fPixelSize(TagTypeSize(pixelType))
    {
        fMinTaskArea = 1;
        const dng_rect& bounds = image.Bounds();
        fUnitCell = dng_point(std::min<int32>((int32)bounds.H(), kNewDigestTileSide),
                              std::min<int32>((int32)bounds.W(), kNewDigestTileSide));
        fMaxTileSize = fUnitCell;
    }

    void Start(uint32 threadCount, const dng_rect&, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer*) override
    {
        if (tileSize != fUnitCell)
            ThrowProgramError();

        const dng_rect& bounds = fImage.Bounds();
        fTilesAcross = (bounds.W() + (uint32)tileSize.h - 1) / (uint32)tileSize.h;
        fTilesDown = (bounds.H() + (uint32)tileSize.v - 1) / (uint32)tileSize.v;
        fTileCount = (uint64)fTilesAcross * fTilesDown;
        fTileDigests.assign((size_t)fTileCount, dng_fingerprint());

        const uint32 bufferSize = ComputeBufferSize(fPixelType, tileSize, fImage.Planes(), false);
        dng_memory_allocator& source = allocator ? *allocator : gDefaultDNGMemoryAllocator;
        const uint32 threads = std::min(threadCount, kMaxAreaTaskThreads);
        for (uint32 i = 0; i < threads; ++i)
            fBuffers[i].reset(source.Allocate(bufferSize));
    }

    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer*) override
    {
        const dng_rect& bounds = fImage.Bounds();
        const uint32 column = (uint32)(tile.l - bounds.l) / (uint32)fUnitCell.h;
        const uint32 row = (uint32)(tile.t - bounds.t) / (uint32)fUnitCell.v;

        dng_memory_block& block = *fBuffers[threadIndex];
        dng_pixel_buffer buffer(tile, 0, fImage.Planes(), fPixelType, pc_planar, block.Buffer());
        fImage.Get(buffer, edge_none);

        // Plane step x planes samples: the whole planar tile, no padding.
        dng_md5_printer printer;
        printer.Process(block.Buffer(), (uint32)buffer.fPlaneStep * fImage.Planes() * fPixelSize);
        fTileDigests[(size_t)row * fTilesAcross + column] = printer.Result();
    }

    dng_fingerprint Result() const
    {
        dng_md5_printer printer;
        for (const dng_fingerprint& digest : fTileDigests)
            printer.Process(digest.data, dng_fingerprint::kDNGFingerprintSize);
        return printer.Result();
    }

  private:
    const dng_image& fImage;
    uint32 fPixelType;
    uint32 fPixelSize;
    uint32 fTilesAcross = 0;
    uint32 fTilesDown = 0;
    uint64 fTileCount = 0;
    std::vector<dng_fingerprint> fTileDigests;
    std::unique_ptr<dng_memory_block> fBuffers[kMaxAreaTaskThreads];
};

} // namespace

// ---- Image digests ---------------------------------------------------------

dng_fingerprint dng_negative::FindImageDigest(dng_host& host, const dng_image& image)
{
    dng_md5_printer printer;

    const dng_rect& bounds = image.Bounds();
    const uint32 width = bounds.W();
    const uint32 height = bounds.H();
    const uint32 planes = image.Planes();

    // Byte samples enter the digest widened, as 16-bit values.
    const uint32 pixelType = image.PixelType() == ttByte ? (uint32)ttShort : image.PixelType();
    const uint32 pixelSize = TagTypeSize(pixelType);

    uint32 bufferSize = 0;
    if (!SafeUnsignedMult(width, kLegacyDigestStripRows, planes, &bufferSize) ||
        !SafeUnsignedMult(bufferSize, pixelSize, &bufferSize))
        Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow computing buffer size.");

    if (bufferSize == 0 || height == 0)
        return printer.Result();

    std::unique_ptr<dng_memory_block> block(host.Allocate(bufferSize));

    for (int32 top = bounds.t; top < bounds.b;)
    {
        host.SniffForAbort();

        const uint32 rows = std::min<uint32>(kLegacyDigestStripRows, (uint32)(bounds.b - top));
        const dng_rect strip(top, bounds.l, top + (int32)rows, bounds.r);

        dng_pixel_buffer buffer(strip, 0, planes, pixelType, pc_interleaved, block->Buffer());
        image.Get(buffer, edge_none);

        printer.Process(block->Buffer(), rows * (uint32)buffer.fRowStep * pixelSize);

        top += (int32)rows;
    }

    return printer.Result();
}

dng_fingerprint dng_negative::FindNewImageDigest(dng_host& host, const dng_image& image,
                                                 uint32 pixelType)
{
    dng_find_new_raw_image_digest_task task(image, pixelType);
    if (image.Bounds().NotEmpty())
        host.RunAreaTask(task, image.Bounds());
    return task.Result();
}

// ---- Raw digests -----------------------------------------------------------

const dng_image* dng_negative::RawTransparencyMask() const
{
    if (fRawTransparencyMask)
        return fRawTransparencyMask.get();
    return fTransparencyMask.get();
}

void dng_negative::FindNewRawImageDigest(dng_host& host)
{
    if (fNewRawImageDigest.IsValid())
        return;

    const dng_image& rawImage = RawImage();

    uint32 pixelType = rawImage.PixelType();
    if (pixelType == ttShort && fLinearizationInfo && fLinearizationInfo->fLinearizationTable &&
        fLinearizationInfo->fLinearizationTable->LogicalSize() < kSmallLinearizationTableBytes)
        pixelType = ttByte;

    dng_fingerprint digest = FindNewImageDigest(host, rawImage, pixelType);

    if (const dng_image* mask = RawTransparencyMask())
        digest = DigestOfPair(digest, FindNewImageDigest(host, *mask, mask->PixelType()));

    fNewRawImageDigest = digest;
}

void dng_negative::FindRawImageDigest(dng_host& host)
{
    if (fRawImageDigest.IsValid())
        return;

    const dng_image& rawImage = RawImage();

    if (rawImage.PixelType() == ttFloat || RawTransparencyMask())
    {
        FindNewRawImageDigest(host);
        fRawImageDigest = fNewRawImageDigest;
    }
    else
        fRawImageDigest = FindImageDigest(host, rawImage);
}

void dng_negative::FindRawLossyCompressedImageDigest(dng_host& host)
{
    if (fRawLossyCompressedImageDigest.IsValid())
        return;
    if (!fRawLossyCompressedImage)
        ThrowProgramError("No raw lossy compressed image");
    fRawLossyCompressedImageDigest = fRawLossyCompressedImage->FindDigest(host);
}

void dng_negative::ValidateRawImageDigest(dng_host& host)
{
    if (!fStage1Image || fIsPreview || (fRawImageDigest.IsNull() && fNewRawImageDigest.IsNull()))
        return;

    const bool isNewDigest = fNewRawImageDigest.IsValid();
    dng_fingerprint& current = isNewDigest ? fNewRawImageDigest : fRawImageDigest;
    const dng_fingerprint stored = current;

    if (fRawLossyCompressedImageDigest.IsValid() || fRawLossyCompressedImage)
    {
        FindRawLossyCompressedImageDigest(host);
        if (fRawLossyCompressedImageDigest != stored)
            fIsDamaged = true;
        return;
    }

    // A lossy compressed mask was decoded from data we no longer have
    // bit-exact, so the digest cannot be checked.
    if (fTransparencyMaskWasLossyCompressed)
        return;

    current = dng_fingerprint();
    try
    {
        if (isNewDigest)
            FindNewRawImageDigest(host);
        else
            FindRawImageDigest(host);
    }
    catch (...)
    {
        current = stored;
        throw;
    }

    if (current == stored)
        return;

    if (isNewDigest)
    {
        fIsDamaged = true;
        return;
    }

    // Older writers got the first word of the legacy digest wrong, or wrote
    // the value 8 there; such a digest still identifies the same samples.
    const bool tailAgrees = std::memcmp(current.data + 4, stored.data + 4,
                                        dng_fingerprint::kDNGFingerprintSize - 4) == 0;
    const uint32 firstWord = (uint32)stored.data[0] | ((uint32)stored.data[1] << 8) |
                             ((uint32)stored.data[2] << 16) | ((uint32)stored.data[3] << 24);
    if (!tailAgrees && firstWord != 8)
        fIsDamaged = true;
}

// ---- Raw data unique ID ----------------------------------------------------

dng_fingerprint dng_negative::RawDataUniqueID() const
{
    std::lock_guard<std::mutex> lock(fRawDataUniqueIDMutex);
    if (fRawDataUniqueID.IsValid() && !fEnhanceParams.IsEmpty())
    {
        dng_md5_printer printer;
        printer.Process(fRawDataUniqueID.data, dng_fingerprint::kDNGFingerprintSize);
        printer.Process(fEnhanceParams.Get(), fEnhanceParams.Length());
        return printer.Result();
    }
    return fRawDataUniqueID;
}

void dng_negative::SetRawDataUniqueID(const dng_fingerprint& id)
{
    std::lock_guard<std::mutex> lock(fRawDataUniqueIDMutex);
    fRawDataUniqueID = id;
}

void dng_negative::FindRawDataUniqueID(dng_host& host)
{
    if (RawDataUniqueID().IsValid())
        return;

    dng_md5_printer_le_stream stream;

    if (!fRawLossyCompressedImage || RawTransparencyMask())
    {
        FindNewRawImageDigest(host);
        stream.Put_dng_fingerprint(fNewRawImageDigest);
    }
    else
    {
        FindRawLossyCompressedImageDigest(host);
        stream.Put_dng_fingerprint(fRawLossyCompressedImageDigest);
    }

    stream.Put(fModelName.Get(), fModelName.Length());

    const dng_urational* crop[] = {&fDefaultCropSizeH,   &fDefaultCropSizeV, &fDefaultCropOriginH,
                                   &fDefaultCropOriginV, &fDefaultUserCropT, &fDefaultUserCropL,
                                   &fDefaultUserCropB,   &fDefaultUserCropR};
    for (const dng_urational* value : crop)
    {
        stream.Put_uint32(value->n);
        stream.Put_uint32(value->d);
    }

    fOpcodeList1.FingerprintToStream(stream);
    fOpcodeList2.FingerprintToStream(stream);
    fOpcodeList3.FingerprintToStream(stream);

    std::lock_guard<std::mutex> lock(fRawDataUniqueIDMutex);
    stream.Flush();
    fRawDataUniqueID = stream.Result();
}

void dng_negative::RecomputeRawDataUniqueID(dng_host& host)
{
    SetRawDataUniqueID(dng_fingerprint());
    FindRawDataUniqueID(host);
}
