// Contracts are in dng_lossy_compressed_image.h.

#include "dng/dng_lossy_compressed_image.h"

#include <algorithm>
#include <atomic>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_area_task.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_rect.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_jxl.h"
#include "dng/dng_md5.h"
#include "dng/dng_negative.h"
#include "dng/dng_range_parallel_task.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_tag_types.h"

namespace
{

constexpr uint32 ccLossyJPEG = 34892;
constexpr uint32 ccJXL = 52546;

constexpr uint32 kVersion_1_4 = 0x01040000;
constexpr uint32 kVersion_1_7 = 0x01070000;
constexpr uint32 kVersion_1_7_1 = 0x01070100;

uint32 CeilDiv(int32 a, int32 b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return (uint32)(((int64)a + b - 1) / b);
}

} // namespace

dng_compressed_image_tiles::dng_compressed_image_tiles() = default;

dng_compressed_image_tiles::~dng_compressed_image_tiles() = default;

namespace
{

// Workers share out the tiles through one atomic counter; the area the task
// runs over only decides how many workers start.
class dng_compressed_image_encode_task : public dng_area_task, private dng_uncopyable
{
public:
    dng_compressed_image_encode_task(dng_host& host, dng_image_writer& writer, const dng_image& image,
                                     dng_compressed_image_tiles& tiles, uint32 tileCount, const dng_ifd& ifd)
        : dng_area_task("dng_compressed_image_encode_task"), fHost(host), fWriter(writer), fImage(image),
          fTiles(tiles), fTileCount(tileCount), fIFD(ifd)
    {
        fMinTaskArea = 256;
        fUnitCell = dng_point(16, 16);
        fMaxTileSize = dng_point(16, 16);
    }

    void Process(uint32 /*threadIndex*/, const dng_rect& /*tile*/, dng_abort_sniffer* sniffer) override
    {
        const uint32 uncompressedSize =
            SafeUnsignedMult(fIFD.fTileLength, fIFD.fTileWidth, fIFD.fSamplesPerPixel, fImage.PixelSize());
        std::unique_ptr<dng_memory_block> uncompressedBuffer(fHost.Allocate(uncompressedSize));
        std::unique_ptr<dng_memory_block> compressedBuffer;
        const uint32 compressedSize = fWriter.CompressedBufferSize(fIFD, uncompressedSize);
        if (compressedSize)
            compressedBuffer.reset(fHost.Allocate(compressedSize));
        std::unique_ptr<dng_memory_block> subTileBlockBuffer;
        if (fIFD.fSubTileBlockRows > 1)
            subTileBlockBuffer.reset(fHost.Allocate(uncompressedSize));
        std::unique_ptr<dng_memory_block> tempBuffer;

        const uint32 tilesAcross = fIFD.TilesAcross();
        while (true)
        {
            const uint32 index = fNextTile.fetch_add(1);
            if (index >= fTileCount)
                break;

            dng_abort_sniffer::SniffForAbort(sniffer);
            const dng_rect tileArea = fIFD.TileArea(index / tilesAcross, index % tilesAcross);
            dng_memory_stream stream(fHost.Allocator(), sniffer, kTileStreamPageSize);
            // Usage 1: this is a worker thread, so the codecs start none.
            fWriter.WriteTileFromImage(fHost, fIFD, stream, fImage, tileArea, 1, compressedBuffer,
                                       uncompressedBuffer, subTileBlockBuffer, tempBuffer, 1);
            stream.Flush();
            fTiles.fData[index].reset(stream.AsMemoryBlock(fHost.Allocator()));
        }
    }

private:
    static constexpr uint32 kTileStreamPageSize = 65536;

    dng_host& fHost;
    dng_image_writer& fWriter;
    const dng_image& fImage;
    dng_compressed_image_tiles& fTiles;
    const uint32 fTileCount;
    const dng_ifd& fIFD;
    std::atomic<uint32> fNextTile{0};
};

} // namespace

void dng_compressed_image_tiles::EncodeTiles(dng_host& host, dng_image_writer& writer, const dng_image& image,
                                             const dng_ifd& ifd)
{
    const uint32 count = SafeUnsignedMult(ifd.TilesAcross(), ifd.TilesDown());
    fData.clear();
    fData.resize(count);
    if (count == 0)
        return;

    const uint32 threads = std::max<uint32>(1, std::min(count, host.AreaTaskThreadCount()));
    dng_compressed_image_encode_task task(host, writer, image, *this, count, ifd);
    host.RunAreaTask(task, dng_rect(0, 0, 16, SafeInt32Mult(16, (int32)std::min<uint32>(threads, 0x7FFFFFF))));
}

// ---------------------------------------------------------------------------

dng_lossy_compressed_image::dng_lossy_compressed_image() = default;

dng_lossy_compressed_image::~dng_lossy_compressed_image() = default;

void dng_lossy_compressed_image::EncodeTiles(dng_host& host, dng_image_writer& writer,
                                             const dng_image& image, const dng_ifd& ifd)
{
    dng_compressed_image_tiles::EncodeTiles(host, writer, image, ifd);

    fImageSize = dng_point((int32)ifd.fImageLength, (int32)ifd.fImageWidth);
    fTileSize = dng_point((int32)ifd.fTileLength, (int32)ifd.fTileWidth);
    fUsesStrips = !ifd.fUsesTiles;
    fCompressionCode = ifd.fCompression;
    fBitsPerSample = ifd.fBitsPerSample[0];
    fRowInterleaveFactor = ifd.fRowInterleaveFactor;
    fColumnInterleaveFactor = ifd.fColumnInterleaveFactor;
    if (ifd.fCompression == ccJXL && ifd.fJXLEncodeSettings)
    {
        fJXLDistance = ifd.fJXLEncodeSettings->fDistance;
        fJXLEffort = (int32)ifd.fJXLEncodeSettings->fEffort;
        fJXLDecodeSpeed = (int32)ifd.fJXLEncodeSettings->fDecodeSpeed;
    }
}

void dng_lossy_compressed_image::AddExtraDigests(dng_host&, std::vector<dng_fingerprint>&) const
{
}

uint32 dng_lossy_compressed_image::TileCount() const
{
    return CeilDiv(fImageSize.h, fTileSize.h) * CeilDiv(fImageSize.v, fTileSize.v);
}

uint64 dng_lossy_compressed_image::PaddedDataSize() const
{
    uint64 size = 0;
    for (const auto& tile : fData)
        if (tile)
            size += ((uint64)tile->LogicalSize() + 1) & ~uint64(1);
    return size;
}

void dng_lossy_compressed_image::WriteTiles(dng_stream& stream, dng_basic_tag_set& tags) const
{
    for (uint32 i = 0; i < (uint32)fData.size(); ++i)
    {
        const dng_memory_block* tile = fData[i].get();
        if (!tile)
            ThrowProgramError("Missing tile in dng_lossy_compressed_image::WriteTiles");
        tags.SetTileOffset(i, stream.Position());
        stream.Put(tile->Buffer(), tile->LogicalSize());
        tags.SetTileByteCount(i, tile->LogicalSize());
        if (tile->LogicalSize() & 1)
            stream.Put_uint8(0);
    }
}

dng_fingerprint dng_lossy_compressed_image::FindDigest(dng_host& host) const
{
    const uint32 count = TileCount();
    if (count > fData.size())
        ThrowProgramError("Missing tile in dng_lossy_compressed_image::FindDigest");

    std::vector<dng_fingerprint> digests(count);
    if (count > 0)
    {
        dng_range_parallel_task::params range;
        range.fStart = 0;
        range.fStop = (int32)count;
        range.fMinItemsPerTask = 1;
        dng_range_parallel_task::Do(
            host, range, "dng_lossy_compressed_image::FindDigest",
            [&](const dng_range_parallel_task::range& r)
            {
                for (int32 i = r.fBegin; i < r.fEnd; ++i)
                {
                    const dng_memory_block* tile = fData[(size_t)i].get();
                    if (!tile)
                        ThrowProgramError("Missing tile in dng_lossy_compressed_image::FindDigest");
                    dng_md5_printer printer;
                    printer.Process(tile->Buffer(), tile->LogicalSize());
                    digests[(size_t)i] = printer.Result();
                }
            });
    }

    AddExtraDigests(host, digests);

    dng_md5_printer printer;
    for (const dng_fingerprint& d : digests)
        printer.Process(d.data, (uint32)sizeof(d.data));
    return printer.Result();
}

// ---------------------------------------------------------------------------

dng_jpeg_image::dng_jpeg_image()
{
    fCompressionCode = ccLossyJPEG;
}

dng_jpeg_image::~dng_jpeg_image() = default;

void dng_jpeg_image::AddExtraDigests(dng_host&, std::vector<dng_fingerprint>& digests) const
{
    if (fJPEGTables)
    {
        dng_md5_printer printer;
        printer.Process(fJPEGTables->Buffer(), fJPEGTables->LogicalSize());
        digests.push_back(printer.Result());
    }
}

void dng_jpeg_image::Encode(dng_host& host, const dng_negative& negative, dng_image_writer& writer,
                            const dng_image& image)
{
    if (image.PixelType() != ttByte)
        ThrowProgramError("Cannot JPEG encode non-byte image");

    std::unique_ptr<dng_ifd> ifd(host.MakeIFD());
    ifd->fImageWidth = image.Width();
    ifd->fImageLength = image.Height();
    for (uint32 p = 0; p < 4; ++p)
        ifd->fBitsPerSample[p] = 8;
    ifd->fSamplesPerPixel = image.Planes();
    ifd->fCompression = ccLossyJPEG;
    ifd->fPhotometricInterpretation = 34892;
    ifd->FindTileSize(SafeUnsignedMult(512u * 512u, image.Planes()), 16, 16);
    ifd->fCompressionQuality = JPEGQualityFor(negative, image);
    EncodeTiles(host, writer, image, *ifd);
}

int32 dng_jpeg_image::JPEGQualityFor(const dng_negative& negative, const dng_image& image)
{
    // Full-size renderings and big images can afford a lower quality: their
    // artefacts are smaller relative to the picture as it is viewed.
    const dng_point size(image.Height(), image.Width());
    const bool large = (uint64)image.Width() * image.Height() > kLargeImagePixels ||
                       size == negative.OriginalDefaultFinalSize();
    if (negative.ColorimetricReference() != 0)
        return large ? 10 : 8;
    return large ? 11 : 10;
}

// ---------------------------------------------------------------------------

dng_jxl_image::dng_jxl_image()
{
    fCompressionCode = ccJXL;
}

dng_jxl_image::~dng_jxl_image() = default;

void dng_jxl_image::Encode(dng_host& host, dng_image_writer& writer, const dng_image& image,
                           uint32 usage, const dng_negative* negative)
{
    std::unique_ptr<dng_jxl_encode_settings> settings(
        host.MakeJXLEncodeSettings(usage, image, negative));
    JxlColorEncoding encoding{};
    bool useEncoding = false;
    if ((usage == 4 || usage == 5) && image.PixelType() == ttShort)
    {
        encoding = MakeJXLRawDataColorEncoding(image.Planes());
        useEncoding = true;
    }
    EncodeWithSettings(host, writer, image, *settings, useEncoding ? &encoding : nullptr);
}

void dng_jxl_image::EncodeWithSettings(dng_host& host, dng_image_writer& writer,
                                       const dng_image& image,
                                       const dng_jxl_encode_settings& settings,
                                       const JxlColorEncoding* colorEncoding)
{
    if (!SupportsJXL(image))
        ThrowProgramError("Unsupported image");
    const uint32 pixelType = image.PixelType();
    if (pixelType != ttByte && pixelType != ttShort && pixelType != ttFloat)
        ThrowProgramError("Unsupported pixel type");

    std::unique_ptr<dng_ifd> ifd(host.MakeIFD());
    ifd->fImageWidth = image.Width();
    ifd->fImageLength = image.Height();
    ifd->fSamplesPerPixel = image.Planes();
    for (uint32 p = 0; p < image.Planes() && p < dng_ifd::kMaxSamplesPerPixel; ++p)
    {
        if (pixelType == ttFloat)
        {
            ifd->fBitsPerSample[p] = 16;
            ifd->fSampleFormat[p] = 3;
        }
        else
        {
            ifd->fBitsPerSample[p] = 8 * TagTypeSize(pixelType);
        }
    }
    ifd->fCompression = ccJXL;
    ifd->fPhotometricInterpretation = 34892;
    ifd->fJXLEncodeSettings = std::make_shared<const dng_jxl_encode_settings>(settings);
    if (colorEncoding)
        ifd->fJXLColorSpaceInfo = std::make_shared<const dng_jxl_color_space_info>(*colorEncoding);
    ifd->FindTileSize(1048576, 16, 16);
    EncodeTiles(host, writer, image, *ifd);
}

// ---------------------------------------------------------------------------

std::unique_ptr<dng_lossy_compressed_image> MakeLossyCompressedImageForIFD(dng_host& host,
                                                                           const dng_ifd& ifd)
{
    const uint32 saveVersion = host.DNGVersionToSave();
    if (saveVersion == 0 || host.PreferredSize() != 0 || host.ForPreview())
        return nullptr;
    if (ifd.fColumnInterleaveFactor != 1 && saveVersion < kVersion_1_7_1)
        return nullptr;

    std::unique_ptr<dng_lossy_compressed_image> result;
    if (saveVersion >= kVersion_1_4 && ifd.IsBaselineJPEG())
        result = std::make_unique<dng_jpeg_image>();
    if (saveVersion >= kVersion_1_7 && ifd.fCompression == ccJXL)
        result = std::make_unique<dng_lossy_compressed_image>();
    if (!result)
        return nullptr;

    result->fCompressionCode = ifd.fCompression;
    result->fBitsPerSample = ifd.fBitsPerSample[0];
    result->fRowInterleaveFactor = ifd.fRowInterleaveFactor;
    result->fColumnInterleaveFactor = ifd.fColumnInterleaveFactor;
    result->fJXLDistance = ifd.fJXLDistance;
    result->fJXLEffort = ifd.fJXLEffort;
    result->fJXLDecodeSpeed = ifd.fJXLDecodeSpeed;
    return result;
}
