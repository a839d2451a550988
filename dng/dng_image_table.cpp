#include "dng/dng_image_table.h"

#include <cstring>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_info.h"
#include "dng/dng_jxl.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"

namespace
{

constexpr uint32 kPageSize = 65536;
constexpr uint32 kDigestTileSize = 256;

constexpr uint32 kCompressionLosslessJPEG = 7;
constexpr uint32 kCompressionDeflate = 8;
constexpr uint32 kPhotometricBlackIsZero = 1;
constexpr uint32 kPhotometricRGB = 2;

bool IsImageTablePixelType(uint32 pixelType)
{
    return pixelType == ttByte || pixelType == ttShort || pixelType == ttFloat;
}

void CheckImageTableShape(uint32 width, uint32 height, uint32 planes, uint32 pixelType)
{
    if (width < 1 || width > dng_image_table::kMaxDimension)
        Throw_dng_error(dng_error_bad_format, "Invalid image table width");
    if (height < 1 || height > dng_image_table::kMaxDimension)
        Throw_dng_error(dng_error_bad_format, "Invalid image table height");
    if (planes < 1 || planes > dng_image_table::kMaxPlanes)
        Throw_dng_error(dng_error_bad_format, "Invalid image table planes");
    if (!IsImageTablePixelType(pixelType))
        Throw_dng_error(dng_error_bad_format, "Invalid image table pixel type");
}

// Refuses shapes whose pixels would need far more memory than the encoded
// bytes could plausibly describe.
void CheckImageTableExpansion(uint32 width, uint32 height, uint32 planes, uint32 pixelType,
                              uint64 encodedBytes)
{
    const uint64 pixelBytes = (uint64)width * height * planes * TagTypeSize(pixelType);
    if (pixelBytes / dng_image_table::kMaxExpansionRatio > encodedBytes)
        Throw_dng_error(dng_error_bad_format, "Image table larger than its encoded data allows");
}

std::shared_ptr<dng_memory_block> CopyToBlock(dng_host& host, const void* data, uint32 count)
{
    std::shared_ptr<dng_memory_block> block(host.Allocate(count));
    if (count)
        std::memcpy(block->Buffer(), data, count);
    return block;
}

} // namespace

// --- digest ----------------------------------------------------------------

dng_fingerprint FindNewImageDigest(dng_host& host, const dng_image& image, uint32 pixelType)
{
    const dng_rect bounds = image.Bounds();
    const uint32 width = image.Width();
    const uint32 height = image.Height();
    const uint32 planes = image.Planes();
    const uint32 sampleSize = TagTypeSize(pixelType);

    dng_md5_printer combined;
    if (width == 0 || height == 0 || planes == 0 || sampleSize == 0)
        return combined.Result();

    const uint32 tileH = std::min(height, kDigestTileSize);
    const uint32 tileW = std::min(width, kDigestTileSize);

    const uint32 bufferBytes = SafeUnsignedMult(SafeUnsignedMult(tileH, tileW), SafeUnsignedMult(planes, sampleSize));
    std::unique_ptr<dng_memory_block> buffer(host.Allocate(bufferBytes));

    for (uint32 row = 0; row < height; row += tileH)
    {
        for (uint32 col = 0; col < width; col += tileW)
        {
            host.SniffForAbort();

            const int32 top = bounds.t + (int32)row;
            const int32 left = bounds.l + (int32)col;
            const dng_rect tile(top, left, top + (int32)std::min(tileH, height - row),
                                left + (int32)std::min(tileW, width - col));

            dng_pixel_buffer pixels(tile, 0, planes, pixelType, pc_planar, buffer->Buffer());
            image.Get(pixels, edge_none);

            dng_md5_printer printer;
            printer.Process(buffer->Buffer(), (uint32)pixels.fPlaneStep * planes * sampleSize);
            const dng_fingerprint& tileDigest = printer.Result();
            combined.Process(tileDigest.data, 16);
        }
    }
    return combined.Result();
}

// --- compression infos -----------------------------------------------------

dng_image_table_compression_info::~dng_image_table_compression_info() = default;

void dng_image_table_compression_info::WriteImageTIFF(dng_host& host, dng_stream& stream,
                                                      const dng_image& image, uint32 compression,
                                                      bool halfFloat) const
{
    const uint32 planes = image.Planes();
    if (planes < 1 || planes > dng_image_table::kMaxPlanes)
        Throw_dng_error(dng_error_unknown, "Unsupported image table plane count");
    if (!IsImageTablePixelType(image.PixelType()))
        Throw_dng_error(dng_error_unknown, "Unsupported image table pixel type");

    const uint32 photometric = planes <= 2 ? kPhotometricBlackIsZero : kPhotometricRGB;

    dng_image_writer writer;
    writer.WriteTIFF(host, stream, image, photometric, compression, nullptr, nullptr, nullptr, nullptr,
                     nullptr, -1, false, true, nullptr, {}, halfFloat);
}

void dng_image_table_compression_info::EncodeImage(dng_host& host, dng_stream& stream,
                                                   const dng_image& image) const
{
    const uint32 compression =
        image.PixelType() == ttShort ? kCompressionLosslessJPEG : kCompressionDeflate;
    WriteImageTIFF(host, stream, image, compression, false);
}

dng_image_table_jxl_compression_info::dng_image_table_jxl_compression_info()
    : fEncodeSettings(std::make_unique<dng_jxl_encode_settings>())
{
    fEncodeSettings->fDistance = 1.0f;
    fEncodeSettings->fEffort = 7;
    fEncodeSettings->fDecodeSpeed = 4;
    fEncodeSettings->fKeepOriginalProfile = false;
    fEncodeSettings->fNoInternalThreads = false;
}

dng_image_table_jxl_compression_info::~dng_image_table_jxl_compression_info() = default;

uint32 dng_image_table_jxl_compression_info::Compression() const
{
    return dng_image_table::kCompressionJXL;
}

void dng_image_table_jxl_compression_info::EncodeImage(dng_host& host, dng_stream& stream,
                                                       const dng_image& image) const
{
    if (!fEncodeSettings)
        Throw_dng_error(dng_error_unknown, "Missing encode settings");
    host.SetJXLEncodeSettings(*fEncodeSettings);
    WriteImageTIFF(host, stream, image, dng_image_table::kCompressionJXL, fHalfFloat);
}

// --- image table -----------------------------------------------------------

dng_image_table::dng_image_table() : dng_big_table(&dng_image_table_cache::Get()) {}

dng_image_table::dng_image_table(const dng_image_table& other)
    : dng_big_table(other),
      fImage(other.fImage),
      fPayload(other.fPayload),
      fCompression(other.fCompression)
{
}

dng_image_table& dng_image_table::operator=(const dng_image_table& other)
{
    if (this != &other)
    {
        dng_big_table::operator=(other);
        fImage = other.fImage;
        fPayload = other.fPayload;
        fCompression = other.fCompression;
    }
    return *this;
}

dng_image_table::~dng_image_table() = default;

bool dng_image_table::IsValid() const { return !IsMissing() && fImage != nullptr; }

std::unique_ptr<dng_host> dng_image_table::MakeHost(dng_abort_sniffer* sniffer) const
{
    return std::make_unique<dng_host>(nullptr, sniffer);
}

dng_fingerprint dng_image_table::ComputeFingerprint() const
{
    if (fPayload)
    {
        dng_md5_printer_le_stream md5;
        PutStream(md5, true);
        md5.Flush();
        return md5.Result();
    }

    if (fImage)
    {
        dng_host host;
        dng_md5_printer_le_stream md5;
        md5.Put_uint32(kKind);
        md5.Put_uint32(kVersion);
        md5.Put_dng_rect(fImage->Bounds());
        md5.Put_uint32(fImage->Planes());
        md5.Put_uint32(fImage->PixelType());
        md5.Put_dng_fingerprint(FindNewImageDigest(host, *fImage, fImage->PixelType()));
        md5.Flush();
        return md5.Result();
    }

    return dng_fingerprint();
}

void dng_image_table::PutStream(dng_stream& stream, bool forFingerprint) const
{
    const dng_image_table_compression_info lossless;
    PutStream(stream, forFingerprint, lossless);
}

void dng_image_table::PutStream(dng_stream& stream, bool,
                                const dng_image_table_compression_info& info) const
{
    if (!fImage)
        Throw_dng_error(dng_error_unknown, "Invalid image table");

    std::unique_ptr<dng_host> host = MakeHost(stream.Sniffer());

    const dng_rect& bounds = fImage->Bounds();
    TempLittleEndian littleEndian(stream);
    stream.Put_uint32(kKind);
    stream.Put_uint32(kVersion);
    stream.Put_int32(bounds.t);
    stream.Put_int32(bounds.l);

    if (fPayload)
    {
        stream.Put(fPayload->Buffer(), fPayload->LogicalSize());
        return;
    }

    std::shared_ptr<const dng_image> image = fImage;
    if (bounds.t != 0 || bounds.l != 0)
    {
        const dng_point shift(SafeInt32Sub(0, bounds.t), SafeInt32Sub(0, bounds.l));
        std::shared_ptr<dng_image> moved(fImage->Clone());
        moved->Offset(shift);
        image = moved;
    }

    dng_memory_stream encoded(host->Allocator(), stream.Sniffer(), kPageSize);
    encoded.SetSwapBytes(false);
    info.EncodeImage(*host, encoded, *image);
    encoded.Flush();

    if (info.Compression() != 0)
        fPayload.reset(encoded.AsMemoryBlock(host->Allocator()));

    encoded.SetReadPosition(0);
    encoded.CopyToStream(stream, encoded.Length());
}

bool dng_image_table::GetStream(dng_stream& stream)
{
    std::unique_ptr<dng_host> host = MakeHost(stream.Sniffer());
    TempLittleEndian littleEndian(stream);

    if (stream.Get_uint32() != kKind)
        return false;
    if (stream.Get_uint32() != kVersion)
        Throw_dng_error(dng_error_bad_format, "Unknown image table version");

    const int32 top = stream.Get_int32();
    const int32 left = stream.Get_int32();

    const uint8* data = static_cast<const uint8*>(stream.Data());
    if (!data)
        Throw_dng_error(dng_error_unknown, "Not a memory stream");

    const uint64 remaining = stream.Length() - stream.Position();
    if (remaining > 0xFFFFFFFFu)
        Throw_dng_error(dng_error_unknown, "Not a memory stream");
    const uint8* start = data + stream.Position();
    const uint32 subLength = (uint32)remaining;

    dng_stream sub(start, subLength);
    sub.SetSniffer(stream.Sniffer());

    std::unique_ptr<dng_image> image;
    uint32 compression = 0;

    dng_info jxlInfo;
    if (ParseJXLHeader(*host, sub, jxlInfo, true, true))
    {
        if (jxlInfo.fIFD.empty() || !jxlInfo.fIFD[0])
            Throw_dng_error(dng_error_bad_format, "Image table without an image directory");
        const dng_ifd& ifd = *jxlInfo.fIFD[0];
        CheckImageTableShape(ifd.fImageWidth, ifd.fImageLength, ifd.fSamplesPerPixel, ifd.PixelType());

        // The code stream's own header decides what the decoder allocates, so
        // it is checked as well before any pixels are decoded.
        {
            dng_jxl_decoder probe;
            probe.fDecodePixels = false;
            sub.SetReadPosition(0);
            probe.Decode(*host, sub);
            const uint32 planes = probe.fColorChannels + probe.fExtraChannels;
            CheckImageTableShape(probe.fWidth, probe.fHeight, planes, ifd.PixelType());
            CheckImageTableExpansion(probe.fWidth, probe.fHeight, planes, ttFloat, subLength);
        }

        sub.SetReadPosition(0);
        dng_jxl_decoder decoder;
        decoder.Decode(*host, sub);
        if (!decoder.fMainImage)
            Throw_dng_error(dng_error_bad_format, "Image table code stream holds no image");
        image = std::move(decoder.fMainImage);
        CheckImageTableShape(image->Width(), image->Height(), image->Planes(), image->PixelType());
        compression = kCompressionJXL;
    }
    else
    {
        dng_info info;
        sub.SetReadPosition(0);
        info.Parse(*host, sub);
        info.PostParse(*host);
        if (info.fMagic != 42 || info.fIFD.empty() || !info.fIFD[0])
            Throw_dng_error(dng_error_bad_format, "Image table is not a TIFF file");

        const dng_ifd& ifd = *info.fIFD[0];
        const uint32 pixelType = ifd.PixelType();
        CheckImageTableShape(ifd.fImageWidth, ifd.fImageLength, ifd.fSamplesPerPixel, pixelType);
        CheckImageTableExpansion(ifd.fImageWidth, ifd.fImageLength, ifd.fSamplesPerPixel, pixelType,
                                 subLength);

        image.reset(host->MakeImage(dng_rect(ifd.fImageLength, ifd.fImageWidth), ifd.fSamplesPerPixel,
                                    pixelType));
        ifd.ReadImage(*host, sub, *image);
        compression = ifd.fCompression;
    }

    std::shared_ptr<dng_memory_block> payload;
    if (compression == kCompressionJXL)
        payload = CopyToBlock(*host, start, subLength);

    if (top != 0 || left != 0)
    {
        // Checked first so the moved bounds cannot wrap.
        SafeAdd(top, (int32)image->Height());
        SafeAdd(left, (int32)image->Width());
        image->Offset(dng_point(top, left));
    }

    fImage = std::shared_ptr<const dng_image>(std::move(image));
    fPayload = std::move(payload);
    fCompression = compression;
    return true;
}

void dng_image_table::ApplyCompression(const dng_image_table_compression_info& info,
                                       dng_abort_sniffer* sniffer)
{
    fCompression = info.Compression();
    if (!fImage || fCompression == 0 || fCompression == 1)
        return;

    std::unique_ptr<dng_host> host = MakeHost(sniffer);

    std::unique_ptr<dng_memory_block> written;
    {
        dng_memory_stream stream(host->Allocator(), sniffer, kPageSize);
        stream.SetSwapBytes(false);
        PutStream(stream, false, info);
        stream.Flush();
        written.reset(stream.AsMemoryBlock(host->Allocator()));
    }

    dng_stream readBack(written->Buffer(), written->LogicalSize());
    readBack.SetSniffer(sniffer);
    readBack.SetSwapBytes(false);
    if (!GetStream(readBack))
        Throw_dng_error(dng_error_unknown, "Image table did not read back");

    fCompression = info.Compression();
}

void dng_image_table::SetImage(std::unique_ptr<dng_image> image,
                               const dng_image_table_compression_info* info,
                               dng_abort_sniffer* sniffer)
{
    fImage = std::shared_ptr<const dng_image>(std::move(image));
    fPayload.reset();
    if (info && info->Compression() != 0)
        ApplyCompression(*info, sniffer);
    RecomputeFingerprint();
}

void dng_image_table::SetImage(const std::shared_ptr<const dng_image>& image,
                               const dng_image_table_compression_info* info,
                               dng_abort_sniffer* sniffer)
{
    if (image == fImage)
        return;
    fImage = image;
    fPayload.reset();
    if (info && info->Compression() != 0)
        ApplyCompression(*info, sniffer);
    RecomputeFingerprint();
}

void dng_image_table::Reset()
{
    *this = dng_image_table();
    RecomputeFingerprint();
}

void dng_image_table::SetContent(const std::shared_ptr<const dng_image>& image,
                                 const std::shared_ptr<dng_memory_block>& payload,
                                 uint32 compression)
{
    fImage = image;
    fPayload = payload;
    fCompression = compression;
}

// --- cache -----------------------------------------------------------------

dng_image_table_cache::dng_image_table_cache() : dng_big_table_cache(kBigTableKind_ImageTable)
{
    fContent.max_load_factor(1.0f);
}

dng_image_table_cache::~dng_image_table_cache() = default;

dng_image_table_cache& dng_image_table_cache::Get()
{
    static dng_image_table_cache cache;
    return cache;
}

void dng_image_table_cache::ClearAll(dng_lock_mutex& lock)
{
    dng_big_table_cache::ClearAll(lock);
    fContent.clear();
}

void dng_image_table_cache::InsertContent(dng_lock_mutex&, const dng_big_table& base)
{
    const auto& table = static_cast<const dng_image_table&>(base);
    fContent.try_emplace(table.Fingerprint(), content{table.fImage, table.fPayload, table.fCompression});
}

void dng_image_table_cache::RemoveContent(dng_lock_mutex&, const dng_fingerprint& fingerprint)
{
    fContent.erase(fingerprint);
}

void dng_image_table_cache::ExtractContent(dng_lock_mutex&, const dng_fingerprint& fingerprint,
                                           dng_big_table& base)
{
    auto it = fContent.find(fingerprint);
    if (it == fContent.end())
        ThrowProgramError("image table cache content missing");
    static_cast<dng_image_table&>(base).SetContent(it->second.fImage, it->second.fPayload,
                                                   it->second.fCompression);
}
