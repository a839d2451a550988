// Contracts are in dng_read_image.h.

#include "dng/dng_read_image.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "dng/dng_area_task.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_image_spooler.h"
#include "dng/dng_interleave.h"
#include "dng/dng_jxl.h"
#include "dng/dng_lossless_jpeg.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_md5.h"
#include "dng/dng_mutex.h"
#include "dng/dng_packbits_lzw.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"

namespace
{

constexpr uint32 ccUncompressed = 1;
constexpr uint32 ccLZW = 5;
constexpr uint32 ccJPEG = 7;
constexpr uint32 ccDeflate = 8;
constexpr uint32 ccPackBits = 32773;
constexpr uint32 ccOldDeflate = 32946;
constexpr uint32 ccLossyJPEG = 34892;
constexpr uint32 ccJXL = 52546;

constexpr uint32 cpNullPredictor = 1;
constexpr uint32 cpHorizontalDifference = 2;
constexpr uint32 cpFloatingPoint = 3;
constexpr uint32 cpHorizontalDifferenceX2 = 34892;
constexpr uint32 cpHorizontalDifferenceX4 = 34893;
constexpr uint32 cpFloatingPointX2 = 34894;
constexpr uint32 cpFloatingPointX4 = 34895;

constexpr uint32 kBandBytes = 128 * 1024;
constexpr uint32 kMaxThreadedTileBytes = 1024 * 1024;
constexpr uint32 kReadTilesLockLevel = 0x70000000;

bool IsFloatingPointPredictor(uint32 predictor)
{
    return predictor == cpFloatingPoint || predictor == cpFloatingPointX2 ||
           predictor == cpFloatingPointX4;
}

uint32 PredictorFactor(uint32 predictor)
{
    switch (predictor)
    {
    case cpHorizontalDifferenceX2:
    case cpFloatingPointX2:
        return 2;
    case cpHorizontalDifferenceX4:
    case cpFloatingPointX4:
        return 4;
    default:
        return 1;
    }
}

uint32 FloatBits(real32 x)
{
    uint32 bits;
    std::memcpy(&bits, &x, 4);
    return bits;
}

real32 BitsFloat(uint32 bits)
{
    real32 x;
    std::memcpy(&x, &bits, 4);
    return x;
}

// Half float to float. Infinities clamp to the largest half value and NaNs
// become +0 so that later arithmetic on raw data stays finite.
real32 HalfToFloat(uint16 half)
{
    const uint32 sign = (uint32)(half >> 15) << 31;
    int32 exponent = (half >> 10) & 0x1F;
    uint32 mantissa = half & 0x3FF;
    if (exponent == 0x1F)
    {
        if (mantissa != 0)
            return 0.0f;
        return BitsFloat(sign | FloatBits(65504.0f));
    }
    if (exponent == 0)
    {
        if (mantissa == 0)
            return BitsFloat(sign);
        while (!(mantissa & 0x400))
        {
            mantissa <<= 1;
            exponent--;
        }
        exponent++;
        mantissa &= 0x3FF;
    }
    return BitsFloat(sign | ((uint32)(exponent + 112) << 23) | (mantissa << 13));
}

// 24-bit float (sign, 7-bit exponent, 16-bit mantissa) to float, with the
// same clamping rules as the half conversion.
real32 FP24ToFloat(const uint8* bytes, bool exponentFirst)
{
    uint8 e, m1, m0;
    if (exponentFirst)
    {
        e = bytes[0];
        m1 = bytes[1];
        m0 = bytes[2];
    }
    else
    {
        e = bytes[2];
        m1 = bytes[1];
        m0 = bytes[0];
    }
    const uint32 sign = (uint32)(e >> 7) << 31;
    int32 exponent = e & 0x7F;
    uint32 mantissa = ((uint32)m1 << 8) | m0;
    if (exponent == 0x7F)
    {
        if (mantissa != 0)
            return 0.0f;
        return BitsFloat(sign | 0x5F7FFF80u);
    }
    if (exponent == 0)
    {
        if (mantissa == 0)
            return BitsFloat(sign);
        while (!(mantissa & 0x10000))
        {
            mantissa <<= 1;
            exponent--;
        }
        exponent++;
        mantissa &= 0xFFFF;
    }
    return BitsFloat(sign | ((uint32)(exponent + 64) << 23) | (mantissa << 7));
}

void EnsureBuffer(dng_host& host, std::unique_ptr<dng_memory_block>& buffer, uint32 size)
{
    if (!buffer || buffer->LogicalSize() < size)
    {
        buffer.reset();
        buffer.reset(host.Allocate(size));
    }
}

// Bytes from `count` values of a TIFF field type at `offset`, checked against
// the stream before anything is allocated for them.
void CheckValueArray(dng_stream& stream, uint32 type, uint32 count, uint64 offset)
{
    const uint32 size = TagTypeSize(type);
    if (size == 0)
        ThrowBadFormat();
    const uint64 bytes = (uint64)size * count;
    if (offset > stream.Length() || bytes > stream.Length() - offset)
        ThrowBadFormat();
}

// Unpacks big-endian, most-significant-bit-first samples of `bits` bits;
// every row starts on a byte boundary.
template <typename T>
void UnpackBits(dng_stream& stream, T* dst, uint32 rows, uint32 samplesPerRow, uint32 bits)
{
    const uint64 rowBits = (uint64)samplesPerRow * bits;
    const uint32 rowBytes = (uint32)((rowBits + 7) / 8);
    std::vector<uint8> row(rowBytes + 8, 0);
    for (uint32 r = 0; r < rows; ++r)
    {
        stream.Get(row.data(), rowBytes);
        uint64 bitPos = 0;
        for (uint32 s = 0; s < samplesPerRow; ++s)
        {
            uint64 acc = 0;
            const uint64 byte = bitPos >> 3;
            for (uint32 k = 0; k < 5; ++k)
                acc = (acc << 8) | row[byte + k];
            const uint32 shift = (uint32)(40 - (bitPos & 7) - bits);
            *dst++ = (T)((acc >> shift) & ((uint64(1) << bits) - 1));
            bitPos += bits;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------

class dng_read_tiles_task : public dng_area_task, private dng_uncopyable
{
public:
    dng_read_tiles_task(dng_read_image& reader, dng_host& host, const dng_ifd& ifd,
                        dng_stream& stream, dng_image& image, dng_lossy_compressed_image* lossyImage,
                        dng_fingerprint* tileDigest, uint32 outerSamples, uint32 innerSamples,
                        uint32 tilesDown, uint32 tilesAcross, const uint64* tileOffset,
                        const uint32* tileByteCount, uint32 compressedSize, uint32 uncompressedSize)
        : dng_area_task("dng_read_tiles_task"), fReader(reader), fHost(host), fIFD(ifd),
          fStream(stream), fImage(image), fLossyImage(lossyImage), fTileDigest(tileDigest),
          fOuterSamples(outerSamples), fInnerSamples(innerSamples), fTilesDown(tilesDown),
          fTilesAcross(tilesAcross), fTileOffset(tileOffset), fTileByteCount(tileByteCount),
          fCompressedSize(compressedSize), fUncompressedSize(uncompressedSize),
          fMutex("dng_read_tiles_task", kReadTilesLockLevel)
    {
        fMinTaskArea = 256;
        fUnitCell = dng_point(16, 16);
        fMaxTileSize = dng_point(16, 16);
    }

    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override
    {
        dng_host host(&fHost.Allocator(), sniffer);

        std::shared_ptr<dng_memory_block> compressedBuffer;
        std::unique_ptr<dng_memory_block> uncompressedBuffer;
        std::unique_ptr<dng_memory_block> subTileBlockBuffer;
        if (!fLossyImage && fCompressedSize)
            compressedBuffer.reset(host.Allocate(fCompressedSize));
        if (fUncompressedSize)
            uncompressedBuffer.reset(host.Allocate(fUncompressedSize));

        const uint32 tileCount = fOuterSamples * fTilesDown * fTilesAcross;
        for (;;)
        {
            uint32 index;
            std::shared_ptr<dng_memory_block> tileData;
            {
                dng_lock_mutex lock(&fMutex);
                if (fNextTileIndex == tileCount)
                    return;
                index = fNextTileIndex++;
                tileData = FetchTile(host, index, compressedBuffer);
            }
            DecodeTile(host, index, tileData, uncompressedBuffer, subTileBlockBuffer, sniffer);
        }
    }

private:
    // Called with the mutex held: the file stream is shared.
    std::shared_ptr<dng_memory_block> FetchTile(dng_host& host, uint32 index,
                                                std::shared_ptr<dng_memory_block>& compressedBuffer)
    {
        // The stream's sniffer belongs to the calling thread.
        TempStreamSniffer noSniffer(fStream, nullptr);
        const uint32 byteCount = fTileByteCount[index];
        fStream.SetReadPosition(fTileOffset[index]);
        if (fLossyImage)
        {
            std::shared_ptr<dng_memory_block> block(host.Allocate(byteCount));
            fLossyImage->fData[index] = block;
            fStream.Get(block->Buffer(), byteCount);
            return block;
        }
        fStream.Get(compressedBuffer->Buffer(), byteCount);
        return compressedBuffer;
    }

    void DecodeTile(dng_host& host, uint32 index, std::shared_ptr<dng_memory_block>& tileData,
                    std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                    std::unique_ptr<dng_memory_block>& subTileBlockBuffer, dng_abort_sniffer* sniffer)
    {
        dng_abort_sniffer::SniffForAbort(sniffer);
        const uint32 byteCount = fTileByteCount[index];
        if (fTileDigest)
        {
            dng_md5_printer printer;
            printer.Process(tileData->Buffer(), byteCount);
            fTileDigest[index] = printer.Result();
        }
        dng_stream tileStream(tileData->Buffer(), byteCount);
        tileStream.SetSwapBytes(fStream.SwapBytes());

        const uint32 perGroup = fTilesDown * fTilesAcross;
        const uint32 group = index / perGroup;
        const uint32 row = (index % perGroup) / fTilesAcross;
        const uint32 col = index % fTilesAcross;
        const dng_rect tileArea = fIFD.TileArea(row, col);
        fReader.ReadTile(host, fIFD, tileStream, fImage, tileArea, group, fInnerSamples, byteCount,
                         tileData, uncompressedBuffer, subTileBlockBuffer, true);
    }

    dng_read_image& fReader;
    dng_host& fHost;
    const dng_ifd& fIFD;
    dng_stream& fStream;
    dng_image& fImage;
    dng_lossy_compressed_image* fLossyImage;
    dng_fingerprint* fTileDigest;
    uint32 fOuterSamples;
    uint32 fInnerSamples;
    uint32 fTilesDown;
    uint32 fTilesAcross;
    const uint64* fTileOffset;
    const uint32* fTileByteCount;
    uint32 fCompressedSize;
    uint32 fUncompressedSize;
    dng_mutex fMutex;
    uint32 fNextTileIndex = 0;
};

// ---------------------------------------------------------------------------

dng_read_image::dng_read_image() = default;

dng_read_image::~dng_read_image() = default;

bool dng_read_image::IsReadable(const dng_ifd& ifd)
{
    if (ifd.fImageWidth == 0 || ifd.fImageLength == 0)
        return false;
    if (ifd.fSamplesPerPixel == 0)
        return false;
    if (ifd.fBitsPerSample[0] == 0)
        return false;

    const uint32 checked = std::min(ifd.fSamplesPerPixel, dng_ifd::kMaxSamplesPerPixel);
    for (uint32 j = 1; j < checked; ++j)
    {
        if (ifd.fBitsPerSample[j] != ifd.fBitsPerSample[0])
            return false;
        if (ifd.fSampleFormat[j] != ifd.fSampleFormat[0])
            return false;
    }

    if (ifd.fPlanarConfiguration != pc_interleaved && ifd.fPlanarConfiguration != pc_planar &&
        ifd.fPlanarConfiguration != pc_row_interleaved)
        return false;

    if (ifd.fUsesStrips == ifd.fUsesTiles)
        return false;

    const uint32 tileCount = ifd.TilesPerImage();
    if (tileCount == 0)
        return false;

    const uint32 uncompressedBytes = ifd.TileByteCount(ifd.TileArea(0, 0));
    if (tileCount == 1)
    {
        if (uncompressedBytes == 0 && ifd.fTileByteCount[0] == 0)
            return false;
    }
    else
    {
        if (ifd.fTileOffsetsCount != tileCount)
            return false;
        if (uncompressedBytes == 0 && ifd.fTileByteCountsCount != tileCount)
            return false;
    }

    return IsTileReadable(ifd);
}

bool dng_read_image::IsTileReadable(const dng_ifd& ifd)
{
    const uint32 format = ifd.fSampleFormat[0];
    if (format != 1 && format != 3)
        return false;
    const bool isFloat = format == 3;
    const uint32 bits = ifd.fBitsPerSample[0];
    const uint32 predictor = ifd.fPredictor;

    switch (ifd.fCompression)
    {
    case ccUncompressed:
        if (isFloat)
            return bits == 16 || bits == 24 || bits == 32;
        return bits >= 8 && bits <= 32;

    case ccLZW:
    case ccDeflate:
    case ccPackBits:
    case ccOldDeflate:
        if (isFloat)
        {
            if (ifd.fCompression == ccPackBits)
                return false;
            if (predictor != cpNullPredictor && !IsFloatingPointPredictor(predictor))
                return false;
            return bits == 16 || bits == 24 || bits == 32;
        }
        if (predictor != cpNullPredictor && predictor != cpHorizontalDifference &&
            predictor != cpHorizontalDifferenceX2 && predictor != cpHorizontalDifferenceX4)
            return false;
        return bits == 8 || bits == 16 || bits == 32;

    case ccJPEG:
        if (isFloat)
            return false;
        if (ifd.IsBaselineJPEG())
            return true;
        return bits >= 8 && bits <= 16;

    case ccJXL:
        if (ifd.fSamplesPerPixel != 1 && ifd.fSamplesPerPixel != 3)
            return false;
        if (isFloat)
            return bits >= 16 && bits <= 32;
        return bits >= 8 && bits <= 16;

    default:
        return false;
    }
}

bool dng_read_image::UsesCompressedBuffer(const dng_ifd& ifd)
{
    switch (ifd.fCompression)
    {
    case ccLZW:
    case ccDeflate:
    case ccPackBits:
    case ccOldDeflate:
    case ccLossyJPEG:
    case ccJXL:
        return true;
    case ccJPEG:
        return ifd.IsBaselineJPEG();
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------

void dng_read_image::Read(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                          dng_lossy_compressed_image* lossyImage, dng_fingerprint* digest)
{
    if (ifd.fImageWidth > kMaxImageSide || ifd.fImageLength > kMaxImageSide)
        Throw_dng_error(dng_error_bad_format, "dng_read_image::Read image too large");

    if (ifd.fRowInterleaveFactor > 1 || ifd.fColumnInterleaveFactor > 1)
    {
        std::unique_ptr<dng_image> temp(
            host.MakeImage(image.Bounds(), image.Planes(), image.PixelType()));
        std::unique_ptr<dng_ifd> plain(ifd.Clone());
        plain->fRowInterleaveFactor = 1;
        plain->fColumnInterleaveFactor = 1;
        Read(host, *plain, stream, *temp, lossyImage, digest);
        Interleave2D(host, *temp, image, ifd.fRowInterleaveFactor, ifd.fColumnInterleaveFactor,
                     false);
        return;
    }

    const bool planar = ifd.fPlanarConfiguration == pc_planar;
    const uint32 innerSamples = planar ? 1 : ifd.fSamplesPerPixel;
    const uint32 outerSamples = planar ? ifd.fSamplesPerPixel : 1;
    const uint32 tilesAcross = ifd.TilesAcross();
    const uint32 tilesDown = ifd.TilesDown();
    const uint32 tileCount = SafeUnsignedMult(tilesAcross, tilesDown, outerSamples);
    if (tileCount == 0)
        return;

    const uint64 streamLength = stream.Length();

    // Offsets: long lists come from the file, short ones were kept by the
    // parser. The file must hold every declared value before anything is
    // sized by the count.
    std::vector<uint64> tileOffset(0);
    if (tileCount > dng_ifd::kMaxTileInfo)
    {
        CheckValueArray(stream, ifd.fTileOffsetsType, tileCount, ifd.fTileOffsetsOffset);
        tileOffset.resize(tileCount);
        stream.SetReadPosition(ifd.fTileOffsetsOffset);
        for (uint32 i = 0; i < tileCount; ++i)
            tileOffset[i] = stream.TagValue_uint64(ifd.fTileOffsetsType);
    }
    else
    {
        tileOffset.assign(ifd.fTileOffset, ifd.fTileOffset + tileCount);
    }
    for (uint64 offset : tileOffset)
        if (offset >= streamLength)
            ThrowBadFormat();

    const dng_rect firstTile = ifd.TileArea(0, 0);
    const uint32 uncompressedTileBytes = ifd.TileByteCount(firstTile);
    const uint32 subTileRows = std::max<uint32>(ifd.fSubTileBlockRows, 1);

    uint32 bandRows;
    uint32 uncompressedSize = 0;
    uint32 maxTileByteCount = 0;
    std::vector<uint32> tileByteCount;

    if (uncompressedTileBytes != 0)
    {
        const uint32 bytesPerRow =
            SafeUnsignedMult(ifd.fTileWidth, innerSamples, TagTypeSize(ifd.PixelType()));
        if (bytesPerRow == 0)
            ThrowBadFormat();
        bandRows = std::min(kBandBytes / bytesPerRow, ifd.fTileLength);
        bandRows = std::max(bandRows, subTileRows);
        bandRows -= bandRows % subTileRows;
        uncompressedSize = SafeUnsignedMult(bandRows, bytesPerRow);
    }
    else
    {
        bandRows = ifd.fTileLength;
        tileByteCount.resize(0);
        if (tileCount > dng_ifd::kMaxTileInfo)
        {
            CheckValueArray(stream, ifd.fTileByteCountsType, tileCount, ifd.fTileByteCountsOffset);
            tileByteCount.resize(tileCount);
            stream.SetReadPosition(ifd.fTileByteCountsOffset);
            for (uint32 i = 0; i < tileCount; ++i)
            {
                const uint64 count = stream.TagValue_uint64(ifd.fTileByteCountsType);
                if (count > 0xFFFFFFFFu)
                    ThrowBadFormat();
                tileByteCount[i] = (uint32)count;
            }
        }
        else
        {
            tileByteCount.resize(tileCount);
            for (uint32 i = 0; i < tileCount; ++i)
            {
                if (ifd.fTileByteCount[i] > 0xFFFFFFFFu)
                    ThrowBadFormat();
                tileByteCount[i] = (uint32)ifd.fTileByteCount[i];
            }
        }
        for (uint32 count : tileByteCount)
        {
            if (count == 0 || count > streamLength)
                ThrowBadFormat();
            maxTileByteCount = std::max(maxTileByteCount, count);
        }
    }

    const bool usesCompressedBuffer = UsesCompressedBuffer(ifd);
    const uint32 compressedSize = usesCompressedBuffer ? maxTileByteCount : 0;
    if (usesCompressedBuffer && uncompressedTileBytes != 0)
        ThrowBadFormat();

    if (lossyImage)
    {
        if (ifd.IsBaselineJPEG() || ifd.fCompression == ccJXL)
        {
            lossyImage->fImageSize = dng_point((int32)ifd.fImageLength, (int32)ifd.fImageWidth);
            lossyImage->fTileSize = dng_point((int32)ifd.fTileLength, (int32)ifd.fTileWidth);
            lossyImage->fUsesStrips = ifd.fUsesStrips;
            lossyImage->fData.resize(tileCount);
        }
        else
        {
            lossyImage = nullptr;
        }
    }

    fJPEGTables.reset();
    if (ifd.fJPEGTablesCount && ifd.fJPEGTablesOffset && ifd.IsBaselineJPEG())
    {
        if (ifd.fJPEGTablesOffset > streamLength ||
            ifd.fJPEGTablesCount > streamLength - ifd.fJPEGTablesOffset)
            ThrowEndOfFile();
        fJPEGTables.reset(host.Allocate(ifd.fJPEGTablesCount));
        stream.SetReadPosition(ifd.fJPEGTablesOffset);
        stream.Get(fJPEGTables->Buffer(), ifd.fJPEGTablesCount);
    }

    std::vector<dng_fingerprint> tileDigest;
    if (digest)
        tileDigest.resize(tileCount);

    // Contiguity: a file whose tiles follow each other closely is read
    // through one large stream buffer.
    {
        uint64 lowest = ~uint64(0);
        uint64 highest = 0;
        uint64 sum = 0;
        bool inOrder = true;
        for (uint32 index = 0; index < tileCount; ++index)
        {
            uint64 count;
            if (uncompressedTileBytes != 0)
            {
                const uint32 perGroup = tilesDown * tilesAcross;
                const uint32 row = (index % perGroup) / tilesAcross;
                const uint32 col = index % tilesAcross;
                count = ifd.TileByteCount(ifd.TileArea(row, col));
            }
            else
            {
                count = tileByteCount[index];
            }
            const uint64 offset = tileOffset[index];
            if (offset < highest)
                inOrder = false;
            const uint64 end = offset + count;
            lowest = std::min(lowest, offset);
            highest = std::max(highest, end);
            sum += count;
        }
        if (highest > streamLength)
            ThrowBadFormat();
        const uint64 span = highest - lowest;
        const bool contiguous = inOrder && sum >= span * 9 / 10;
        dng_stream_contiguous_read_hint hint(stream, host.Allocator(), tileOffset[0],
                                             contiguous ? span : 0);

        if (tileCount >= 2 && host.AreaTaskThreadCount() >= 2 && maxTileByteCount >= 1 &&
            maxTileByteCount <= kMaxThreadedTileBytes && bandRows == ifd.fTileLength &&
            ifd.fCompression != ccUncompressed)
        {
            DoReadTiles(host, ifd, stream, image, lossyImage, digest ? tileDigest.data() : nullptr,
                        outerSamples, innerSamples, tilesDown, tilesAcross, tileOffset.data(),
                        tileByteCount.data(), maxTileByteCount, uncompressedSize);
        }
        else
        {
            std::unique_ptr<dng_memory_block> uncompressedBuffer;
            std::unique_ptr<dng_memory_block> subTileBlockBuffer;
            std::shared_ptr<dng_memory_block> compressedBuffer;
            if (uncompressedSize)
                uncompressedBuffer.reset(host.Allocate(uncompressedSize));
            if (!lossyImage && compressedSize)
            {
                compressedBuffer.reset(host.Allocate(compressedSize));
            }
            else if (digest)
            {
                // Uncompressed bands are hashed as stored, and never exceed the
                // band buffer.
                const uint32 size = std::max(maxTileByteCount, uncompressedSize);
                if (size)
                    compressedBuffer.reset(host.Allocate(size));
            }

            for (uint32 group = 0, index = 0; group < outerSamples; ++group)
            {
                for (uint32 row = 0; row < tilesDown; ++row)
                {
                    for (uint32 col = 0; col < tilesAcross; ++col, ++index)
                    {
                        const dng_rect tileArea = ifd.TileArea(row, col);
                        stream.SetReadPosition(tileOffset[index]);

                        for (int32 top = tileArea.t; top < tileArea.b;)
                        {
                            host.SniffForAbort();
                            dng_rect bandArea = tileArea;
                            bandArea.t = top;
                            bandArea.b = (int32)std::min<int64>((int64)top + bandRows, tileArea.b);
                            top = bandArea.b;

                            const uint32 byteCount = uncompressedTileBytes != 0
                                                         ? ifd.TileByteCount(bandArea)
                                                         : tileByteCount[index];

                            if (lossyImage)
                            {
                                std::shared_ptr<dng_memory_block> block(host.Allocate(byteCount));
                                lossyImage->fData[index] = block;
                                stream.Get(block->Buffer(), byteCount);
                                stream.SetReadPosition(tileOffset[index]);
                                ReadTile(host, ifd, stream, image, bandArea, group, innerSamples,
                                         byteCount, block, uncompressedBuffer, subTileBlockBuffer,
                                         false);
                            }
                            else if (digest || usesCompressedBuffer)
                            {
                                const uint64 start = stream.Position();
                                if (byteCount)
                                {
                                    stream.Get(compressedBuffer->Buffer(), byteCount);
                                    if (digest)
                                    {
                                        dng_md5_direct_printer printer;
                                        printer.Process(compressedBuffer->Buffer(), byteCount);
                                        tileDigest[index] = printer.Result();
                                    }
                                }
                                // Codecs that read the file stream themselves
                                // must find the bytes just hashed.
                                if (!usesCompressedBuffer)
                                    stream.SetReadPosition(start);
                                ReadTile(host, ifd, stream, image, bandArea, group, innerSamples,
                                         byteCount, compressedBuffer, uncompressedBuffer,
                                         subTileBlockBuffer, false);
                            }
                            else
                            {
                                std::shared_ptr<dng_memory_block> none;
                                ReadTile(host, ifd, stream, image, bandArea, group, innerSamples,
                                         byteCount, none, uncompressedBuffer, subTileBlockBuffer,
                                         false);
                            }
                        }
                    }
                }
            }
        }
    }

    if (digest)
    {
        if (fJPEGTables && fJPEGTables->LogicalSize())
        {
            dng_md5_printer printer;
            printer.Process(fJPEGTables->Buffer(), fJPEGTables->LogicalSize());
            tileDigest.push_back(printer.Result());
        }
        dng_md5_printer printer;
        for (const dng_fingerprint& d : tileDigest)
            printer.Process(d.data, (uint32)sizeof(d.data));
        *digest = printer.Result();
    }

    if (lossyImage)
    {
        if (auto* jpeg = dynamic_cast<dng_jpeg_image*>(lossyImage))
            jpeg->fJPEGTables = std::move(fJPEGTables);
    }
    fJPEGTables.reset();
}

// ---------------------------------------------------------------------------

void dng_read_image::ReadTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream,
                              dng_image& image, const dng_rect& tileArea, uint32 plane,
                              uint32 planes, uint32 tileByteCount,
                              std::shared_ptr<dng_memory_block>& compressedBuffer,
                              std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                              std::unique_ptr<dng_memory_block>& subTileBlockBuffer,
                              bool usingMultipleThreads)
{
    bool ok = false;
    switch (ifd.fCompression)
    {
    case ccUncompressed:
        ok = ReadUncompressedTile(host, ifd, stream, image, tileArea, plane, planes,
                                  uncompressedBuffer, subTileBlockBuffer);
        break;

    case ccLZW:
    case ccDeflate:
    case ccPackBits:
    case ccOldDeflate:
    {
        std::unique_ptr<dng_memory_block> fromStream;
        const uint8* data;
        if (compressedBuffer)
        {
            data = compressedBuffer->Buffer_uint8();
        }
        else
        {
            fromStream.reset(host.Allocate(tileByteCount));
            stream.Get(fromStream->Buffer(), tileByteCount);
            data = fromStream->Buffer_uint8();
        }
        ok = ReadCompressedSamples(host, ifd, image, tileArea, plane, planes, tileByteCount, data,
                                   stream.SwapBytes(), uncompressedBuffer);
        break;
    }

    case ccJPEG:
        if (ifd.IsBaselineJPEG())
            ok = ReadJPEGTile(host, ifd, stream, image, tileArea, plane, planes, tileByteCount,
                              compressedBuffer ? compressedBuffer->Buffer_uint8() : nullptr,
                              usingMultipleThreads);
        else
            ok = ReadLosslessJPEGTile(host, ifd, stream, image, tileArea, plane, planes,
                                      tileByteCount, uncompressedBuffer, subTileBlockBuffer);
        break;

    case ccLossyJPEG:
        ok = ReadJPEGTile(host, ifd, stream, image, tileArea, plane, planes, tileByteCount,
                          compressedBuffer ? compressedBuffer->Buffer_uint8() : nullptr,
                          usingMultipleThreads);
        break;

    case ccJXL:
        if (plane != 0)
            Throw_dng_error(dng_error_unknown, "Unexpected plane in ReadTile for ccJXL");
        if (planes != 1 && planes != 3)
            Throw_dng_error(dng_error_unknown, "Unexpected planes in ReadTile for ccJXL");
        ok = ReadJXL(host, ifd, stream, image, tileArea, tileByteCount,
                     compressedBuffer ? compressedBuffer->Buffer_uint8() : nullptr,
                     usingMultipleThreads);
        break;

    default:
        break;
    }
    if (!ok)
        ThrowBadFormat();
}

// ---------------------------------------------------------------------------

bool dng_read_image::ReadUncompressedTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream,
                                          dng_image& image, const dng_rect& tileArea, uint32 plane,
                                          uint32 planes,
                                          std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                                          std::unique_ptr<dng_memory_block>& subTileBlockBuffer)
{
    if (!uncompressedBuffer)
        ThrowBadFormat();

    uint32 rows = tileArea.H();
    uint32 samplesPerRow = tileArea.W();
    if (ifd.fPlanarConfiguration == pc_row_interleaved)
        rows = SafeUnsignedMult(rows, planes);
    else
        samplesPerRow = SafeUnsignedMult(samplesPerRow, planes);
    const uint32 samples = SafeUnsignedMult(rows, samplesPerRow);

    const uint32 bits = ifd.fBitsPerSample[0];
    const bool isFloat = ifd.fSampleFormat[0] == 3;

    uint32 pixelType;
    if (bits == 8)
        pixelType = ttByte;
    else if (bits == 16 && !isFloat)
        pixelType = ttShort;
    else if ((bits == 16 || bits == 24) && isFloat)
        pixelType = ttFloat;
    else if (bits == 32)
        pixelType = image.PixelType();
    else if (bits > 8 && bits < 16 && !isFloat)
        pixelType = ttShort;
    else if (bits > 16 && bits < 32 && !isFloat)
        pixelType = ttLong;
    else
        return false;

    const uint32 sampleSize = TagTypeSize(pixelType);
    if (sampleSize == 0)
        return false;
    EnsureBuffer(host, uncompressedBuffer, SafeUnsignedMult(samples, sampleSize));
    uint8* data = uncompressedBuffer->Buffer_uint8();

    if (bits == 8)
    {
        stream.Get(data, samples);
    }
    else if (bits == 16 && !isFloat)
    {
        stream.Get(data, samples * 2);
        if (stream.SwapBytes())
            DoSwapBytes16((uint16*)data, samples);
    }
    else if (bits == 16)
    {
        stream.Get(data, samples * 2);
        const uint16* src = (const uint16*)data;
        real32* dst = (real32*)data;
        const bool swap = stream.SwapBytes();
        for (uint32 i = samples; i-- > 0;)
        {
            const uint16 h = swap ? SwapBytes16(src[i]) : src[i];
            dst[i] = HalfToFloat(h);
        }
    }
    else if (bits == 24)
    {
        stream.Get(data, samples * 3);
        real32* dst = (real32*)data;
        const bool bigEndian = stream.SwapBytes();
        for (uint32 i = samples; i-- > 0;)
            dst[i] = FP24ToFloat(data + (size_t)i * 3, bigEndian);
    }
    else if (bits == 32)
    {
        stream.Get(data, samples * 4);
        if (stream.SwapBytes())
            DoSwapBytes32((uint32*)data, samples);
    }
    else if (bits < 16)
    {
        UnpackBits(stream, (uint16*)data, rows, samplesPerRow, bits);
    }
    else
    {
        UnpackBits(stream, (uint32*)data, rows, samplesPerRow, bits);
    }

    dng_pixel_buffer buffer(tileArea, plane, planes, pixelType, ifd.fPlanarConfiguration, data);
    if (ifd.fSampleBitShift)
        buffer.ShiftRight(ifd.fSampleBitShift);
    if (ifd.fSubTileBlockRows > 1)
        SubTileBlocksToRaster(host, ifd, buffer, subTileBlockBuffer);
    image.Put(buffer);
    return true;
}

// ---------------------------------------------------------------------------

bool dng_read_image::ReadCompressedSamples(dng_host& host, const dng_ifd& ifd, dng_image& image,
                                           const dng_rect& tileArea, uint32 plane, uint32 planes,
                                           uint32 tileByteCount, const uint8* compressed,
                                           bool streamSwapsBytes,
                                           std::unique_ptr<dng_memory_block>& uncompressedBuffer)
{
    const uint32 bits = ifd.fBitsPerSample[0];
    const bool isFloat = ifd.fSampleFormat[0] == 3;
    const uint32 bytesPerSample = bits / 8;

    uint32 pixelType;
    if (isFloat)
    {
        if (bits != 16 && bits != 24 && bits != 32)
            ThrowBadFormat();
        pixelType = ttFloat;
    }
    else if (bits == 8)
        pixelType = ttByte;
    else if (bits == 16)
        pixelType = ttShort;
    else if (bits == 32)
        pixelType = ttLong;
    else
        ThrowBadFormat();

    const uint32 width = tileArea.W();
    const uint32 height = tileArea.H();
    const uint32 sampleCount = SafeUnsignedMult(width, planes, height);
    const uint32 expected = SafeUnsignedMult(sampleCount, bytesPerSample);
    if (expected > (uint32)INT32_MAX)
        ThrowBadFormat();

    dng_pixel_buffer buffer(tileArea, plane, planes, pixelType, pc_interleaved, nullptr);
    buffer.fPixelSize = bytesPerSample;

    const bool fpPredictor = IsFloatingPointPredictor(ifd.fPredictor);
    const uint32 rowBytes = SafeUnsignedMult((uint32)buffer.fRowStep, bytesPerSample);
    uint32 bufferSize = expected;
    if (fpPredictor)
        bufferSize = SafeAdd(bufferSize, rowBytes);
    if (isFloat)
        bufferSize = std::max(bufferSize, SafeUnsignedMult(sampleCount, 4));
    EnsureBuffer(host, uncompressedBuffer, bufferSize);

    uint8* start = uncompressedBuffer->Buffer_uint8();
    uint8* data = fpPredictor ? start + rowBytes : start;

    switch (ifd.fCompression)
    {
    case ccPackBits:
    {
        dng_stream packed(compressed, tileByteCount);
        if (!ExpandPackBits(packed, data, (int32)expected))
            ThrowBadFormat();
        break;
    }
    case ccDeflate:
    case ccOldDeflate:
    {
        uLongf produced = expected;
        const int result = uncompress(data, &produced, compressed, tileByteCount);
        if (result == Z_MEM_ERROR)
            ThrowMemoryFull();
        // A stream damaged only after its last byte of output still counts.
        if ((result != Z_OK && result != Z_DATA_ERROR) || produced != expected)
            ThrowBadFormat();
        break;
    }
    case ccLZW:
    {
        dng_lzw_decoder decoder;
        if (!decoder.Decode(compressed, data, (int32)std::min<uint32>(tileByteCount, INT32_MAX),
                            (int32)expected))
            ThrowBadFormat();
        break;
    }
    default:
        return false;
    }

    if (fpPredictor)
    {
        const uint32 factor = PredictorFactor(ifd.fPredictor);
        const uint32 rowSamples = (width / factor) * planes * factor;
        const uint32 rowDataBytes = rowSamples * bytesPerSample;
        const uint32 stride = planes * factor;
        for (uint32 r = 0; r < height; ++r)
        {
            uint8* src = data + (size_t)r * rowBytes;
            for (uint32 i = stride; i < rowDataBytes; ++i)
                src[i] = (uint8)(src[i] + src[i - stride]);
            uint8* dst = src - rowBytes;
            for (uint32 s = 0; s < rowSamples; ++s)
            {
                if (bytesPerSample == 2)
                {
                    const uint16 v = (uint16)((src[s] << 8) | src[rowSamples + s]);
                    std::memcpy(dst + (size_t)s * 2, &v, 2);
                }
                else if (bytesPerSample == 4)
                {
                    const uint32 v = ((uint32)src[s] << 24) | ((uint32)src[rowSamples + s] << 16) |
                                     ((uint32)src[2 * rowSamples + s] << 8) |
                                     src[3 * rowSamples + s];
                    std::memcpy(dst + (size_t)s * 4, &v, 4);
                }
                else if (bytesPerSample == 3)
                {
                    dst[s * 3 + 0] = src[s];
                    dst[s * 3 + 1] = src[rowSamples + s];
                    dst[s * 3 + 2] = src[2 * rowSamples + s];
                }
                else
                {
                    dst[s] = src[s];
                }
            }
        }
        data = start;
    }
    else
    {
        buffer.fData = data;
        if (streamSwapsBytes)
            ByteSwapBuffer(host, buffer);
        UndoPredictor(host, ifd, buffer);
    }
    buffer.fData = data;

    if (isFloat && bytesPerSample == 2)
    {
        const uint16* src = (const uint16*)data;
        real32* dst = (real32*)data;
        for (uint32 i = sampleCount; i-- > 0;)
            dst[i] = HalfToFloat(src[i]);
        buffer.fPixelSize = 4;
    }
    else if (isFloat && bytesPerSample == 3)
    {
        const bool exponentFirst = streamSwapsBytes || fpPredictor;
        real32* dst = (real32*)data;
        for (uint32 i = sampleCount; i-- > 0;)
            dst[i] = FP24ToFloat(data + (size_t)i * 3, exponentFirst);
        buffer.fPixelSize = 4;
    }

    image.Put(buffer);
    return true;
}

void dng_read_image::ByteSwapBuffer(dng_host&, dng_pixel_buffer& buffer)
{
    const uint32 count = SafeUnsignedMult((uint32)buffer.fRowStep, buffer.fArea.H());
    if (buffer.fPixelSize == 2)
        DoSwapBytes16((uint16*)buffer.fData, count);
    else if (buffer.fPixelSize == 4)
        DoSwapBytes32((uint32*)buffer.fData, count);
}

namespace
{

template <typename T>
void UndoHorizontalDifference(dng_pixel_buffer& buffer, uint32 stride, uint32 rowSamples)
{
    const uint32 rows = buffer.fArea.H();
    for (uint32 r = 0; r < rows; ++r)
    {
        T* row = (T*)buffer.fData + (size_t)r * (uint32)buffer.fRowStep;
        for (uint32 i = stride; i < rowSamples; ++i)
            row[i] = (T)(row[i] + row[i - stride]);
    }
}

} // namespace

void dng_read_image::UndoPredictor(dng_host&, const dng_ifd& ifd, dng_pixel_buffer& buffer)
{
    switch (ifd.fPredictor)
    {
    case cpNullPredictor:
        return;
    case cpHorizontalDifference:
    case cpHorizontalDifferenceX2:
    case cpHorizontalDifferenceX4:
    {
        const uint32 factor = PredictorFactor(ifd.fPredictor);
        const uint32 stride = buffer.fPlanes * factor;
        const uint32 rowSamples = (buffer.fArea.W() / factor) * stride;
        switch (buffer.fPixelType)
        {
        case ttByte:
            UndoHorizontalDifference<uint8>(buffer, stride, rowSamples);
            return;
        case ttShort:
            UndoHorizontalDifference<uint16>(buffer, stride, rowSamples);
            return;
        case ttLong:
            UndoHorizontalDifference<uint32>(buffer, stride, rowSamples);
            return;
        default:
            ThrowBadFormat();
        }
    }
    default:
        ThrowBadFormat();
    }
}

// ---------------------------------------------------------------------------

void dng_read_image::DecodeLossyJPEGTile(dng_host&, dng_image&, const dng_rect&, uint32, uint32,
                                         uint32, uint32, uint8*, bool)
{
    // Decoding baseline (DCT) JPEG is the JPEG codec's job; this reader only
    // gathers the complete stream for it.
    Throw_dng_error(dng_error_not_yet_implemented, "Missing lossy JPEG decoder",
                    "baseline JPEG tile decoding (JPEG codec)");
}

bool dng_read_image::ReadJPEGTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream,
                                  dng_image& image, const dng_rect& tileArea, uint32 plane,
                                  uint32 planes, uint32 tileByteCount, uint8* jpegDataInMemory,
                                  bool usingMultipleThreads)
{
    const uint32 tablesSize = fJPEGTables ? fJPEGTables->LogicalSize() : 0;

    if (jpegDataInMemory && tablesSize == 0)
    {
        if (tileByteCount != 0 && ifd.fPatchFirstJPEGByte)
            jpegDataInMemory[0] = 0xFF;
        DecodeLossyJPEGTile(host, image, tileArea, plane, planes, ifd.fPhotometricInterpretation,
                            tileByteCount, jpegDataInMemory, usingMultipleThreads);
        return true;
    }

    if (tileByteCount < 3)
        ThrowEndOfFile();
    if (tablesSize != 0 && tablesSize < 4)
        ThrowEndOfFile();

    // Tables without their end-of-image marker, then the tile without its
    // start-of-image marker, make one complete stream.
    const uint32 skip = tablesSize ? 2 : 0;
    const uint32 total = SafeAdd(tablesSize ? tablesSize - 2 : 0u, tileByteCount - skip);
    std::unique_ptr<dng_memory_block> block(host.Allocate(total));
    uint8* dst = block->Buffer_uint8();
    if (tablesSize)
        std::memcpy(dst, fJPEGTables->Buffer(), tablesSize - 2);
    uint8* tileDst = dst + (tablesSize ? tablesSize - 2 : 0);
    if (jpegDataInMemory)
    {
        // The file stream has already moved past bytes held in memory.
        std::memcpy(tileDst, jpegDataInMemory + skip, tileByteCount - skip);
    }
    else
    {
        if (skip)
        {
            const uint64 position = stream.Position();
            if (position > ~uint64(0) - skip)
                ThrowEndOfFile();
            stream.SetReadPosition(position + skip);
        }
        stream.Get(tileDst, tileByteCount - skip);
    }

    if (ifd.fPatchFirstJPEGByte)
        dst[0] = 0xFF;
    DecodeLossyJPEGTile(host, image, tileArea, plane, planes, ifd.fPhotometricInterpretation, total,
                        dst, usingMultipleThreads);
    return true;
}

bool dng_read_image::ReadLosslessJPEGTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream,
                                          dng_image& image, const dng_rect& tileArea, uint32 plane,
                                          uint32 planes, uint32 tileByteCount,
                                          std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                                          std::unique_ptr<dng_memory_block>& subTileBlockBuffer)
{
    if (tileArea.IsEmpty())
        return true;

    const uint32 width = tileArea.W();
    const uint32 height = tileArea.H();
    const uint32 subTileRows = std::max<uint32>(ifd.fSubTileBlockRows, 1);
    const uint32 bytesPerRow = SafeUnsignedMult(width, planes, 2);
    if (bytesPerRow == 0)
        ThrowBadFormat();
    uint32 bandRows = std::min(kBandBytes / bytesPerRow, height);
    bandRows = std::max(bandRows, subTileRows);
    bandRows -= bandRows % subTileRows;
    EnsureBuffer(host, uncompressedBuffer, SafeUnsignedMult(bandRows, bytesPerRow));

    dng_image_spooler spooler(host, ifd, image, tileArea, plane, planes, *uncompressedBuffer,
                              subTileBlockBuffer);
    const uint32 decodedSize = SafeUnsignedMult(SafeUnsignedMult(width, height), planes, 2);
    const uint64 end = SafeAdd(stream.Position(), (uint64)tileByteCount);
    DecodeLosslessJPEG(stream, spooler, decodedSize, decodedSize, ifd.fLosslessJPEGBug16, end);
    return true;
}

bool dng_read_image::ReadJXL(dng_host& host, const dng_ifd&, dng_stream& stream, dng_image& image,
                             const dng_rect& tileArea, uint32 tileByteCount,
                             const uint8* jxlDataInMemory, bool usingMultipleThreads)
{
    dng_jxl_decoder decoder;
    decoder.fMainBufferOnly = true;
    decoder.fReadBoxes = false;
    decoder.fSingleThreaded = usingMultipleThreads;

    if (jxlDataInMemory)
    {
        dng_stream memory(jxlDataInMemory, tileByteCount);
        decoder.Decode(host, memory);
    }
    else
    {
        decoder.Decode(host, stream);
    }

    dng_pixel_buffer* buffer = decoder.fMainPixelBuffer.get();
    if (!buffer)
        Throw_dng_error(dng_error_unknown, "missing fMainPixelBuffer in ReadJXL");
    if (buffer->fArea.H() != tileArea.H() || buffer->fArea.W() != tileArea.W())
        Throw_dng_error(dng_error_unknown, "mismatch tile size in ReadJXL");
    if (buffer->fPixelType != image.PixelType())
        Throw_dng_error(dng_error_unknown, "mismatch pixel type in ReadJXL");
    if (buffer->fPlanes != image.Planes())
        Throw_dng_error(dng_error_unknown, "mismatch plane count in ReadJXL");

    buffer->fArea = tileArea;
    image.Put(*buffer);
    return true;
}

// ---------------------------------------------------------------------------

void dng_read_image::DoReadTiles(dng_host& host, const dng_ifd& ifd, dng_stream& stream,
                                 dng_image& image, dng_lossy_compressed_image* lossyImage,
                                 dng_fingerprint* tileDigest, uint32 outerSamples,
                                 uint32 innerSamples, uint32 tilesDown, uint32 tilesAcross,
                                 const uint64* tileOffset, const uint32* tileByteCount,
                                 uint32 compressedSize, uint32 uncompressedSize)
{
    const uint32 tileCount = SafeUnsignedMult(outerSamples, tilesDown, tilesAcross);
    const uint32 threads = std::min(tileCount, host.AreaTaskThreadCount());

    dng_read_tiles_task task(*this, host, ifd, stream, image, lossyImage, tileDigest, outerSamples,
                             innerSamples, tilesDown, tilesAcross, tileOffset, tileByteCount,
                             compressedSize, uncompressedSize);

    // One 16 x 16 piece per thread: the pieces only start the workers, the
    // tiles are shared out through the task's counter.
    const dng_rect area(16u, SafeUnsignedMult(16u, threads));
    host.RunAreaTask(task, area);
}
