#include "dng/dng_image_writer.h"

#include "platform/vv_safe_replace.h"

#include <functional>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "dng/dng_area_task.h"
#include "dng/dng_color_space.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_file_stream.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_interleave.h"
#include "dng/dng_jxl.h"
#include "dng/dng_lossless_jpeg.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_metadata.h"
#include "dng/dng_mutex.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_preview.h"
#include "dng/dng_rect.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_string_list.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tag_writer.h"
#include "dng/dng_xmp.h"
#include "platform/vv_format_identifiers.h"

namespace
{

constexpr uint32 kCompressionNone = 1;
constexpr uint32 kCompressionLZW = 5;
constexpr uint32 kCompressionLosslessJPEG = 7;
constexpr uint32 kCompressionDeflate = 8;
constexpr uint32 kCompressionLossyJPEG = 34892;
constexpr uint32 kCompressionJXL = 52546;

constexpr uint32 kPredictorNone = 1;
constexpr uint32 kPredictorHorizontal = 2;
constexpr uint32 kPredictorFloatingPoint = 3;
constexpr uint32 kPredictorHorizontalX2 = 34892;
constexpr uint32 kPredictorHorizontalX4 = 34893;
constexpr uint32 kPredictorFloatingPointX2 = 34894;
constexpr uint32 kPredictorFloatingPointX4 = 34895;

constexpr uint32 kPhotometricGainMap = 52553;
constexpr uint16 kTagGainMapMetadata = 52557;
constexpr uint16 kTagImageResources = 34377;
constexpr uint16 kTagSubIFDs = 330;
constexpr uint16 kTagXResolution = 282;
constexpr uint16 kTagYResolution = 283;
constexpr uint16 kTagResolutionUnit = 296;

// Uncompressed data is written in bands of at most this many bytes, so a
// huge single strip never needs a whole-strip buffer.
constexpr uint32 kUncompressedBandBytes = 128 * 1024;
constexpr uint32 kStripTargetBytes = 128 * 1024;
constexpr uint32 kJXLTileTargetBytes = 4 * 1024 * 1024;
constexpr uint32 kTileStreamPageSize = 64 * 1024;

// Classic TIFF can address this much; beyond it a file that may be BigTIFF
// becomes BigTIFF.
constexpr uint64 kClassicEstimateLimit = 0xFEFFFFFEull;
constexpr uint64 kClassicLengthLimit = 0xFEFFFFFFull;

bool IsFloatingPointPredictor(uint32 predictor)
{
    return predictor == kPredictorFloatingPoint || predictor == kPredictorFloatingPointX2 ||
           predictor == kPredictorFloatingPointX4;
}

uint32 PixelSizeOfType(uint32 pixelType)
{
    const uint32 size = TagTypeSize(pixelType);
    if (size == 0)
        ThrowProgramError("Unsupported pixel type");
    return size;
}

// Samples of one buffer row (the buffer is always interleaved here).
uint32 RowSamples(const dng_pixel_buffer& buffer)
{
    return SafeUnsignedMult(buffer.fArea.W(), buffer.fPlanes);
}

uint32 BufferBytes(const dng_pixel_buffer& buffer)
{
    if (buffer.fRowStep < 0)
        ThrowProgramError("Row step may not be negative");
    return SafeUnsignedMult((uint32)buffer.fRowStep, buffer.fArea.H(), buffer.fPixelSize);
}

void FreeMakerNote(dng_metadata& metadata)
{
    metadata.SetMakerNoteSafety(false);
    metadata.ClearMakerNote();
}

} // namespace

// ---------------------------------------------------------------------------
// Sample conversions

uint16 DNGFloatToHalf(uint32 bits)
{
    const uint32 sign = (bits >> 16) & 0x8000;
    const int32 exponent = (int32)((bits >> 23) & 0xFF);
    uint32 mantissa = bits & 0x7FFFFF;

    if (exponent == 255)
    {
        // A NaN whose payload lives only in the low bits turns into
        // infinity; that is what truncating the mantissa gives.
        return (uint16)(sign | 0x7C00 | (mantissa >> 13));
    }

    if (exponent <= 112)
    {
        if (exponent < 102)
            return (uint16)sign;
        uint32 m = (mantissa + 0x800000) >> (113 - exponent);
        if (m & 0x1000)
            m += 0x2000;
        return (uint16)(sign | (m >> 13));
    }

    int32 halfExponent = exponent - 112;
    if (mantissa & 0x1000)
    {
        mantissa += 0x2000;
        if (mantissa & 0x800000)
        {
            mantissa = 0;
            ++halfExponent;
        }
    }
    if (halfExponent > 30)
        return (uint16)(sign | 0x7C00);
    return (uint16)(sign | ((uint32)halfExponent << 10) | (mantissa >> 13));
}

void DNGFloatToFP24(uint32 bits, uint8* dst)
{
    const uint32 sign = (bits >> 31) & 1;
    const int32 exponent = (int32)((bits >> 23) & 0xFF);
    uint32 mantissa = bits & 0x7FFFFF;

    uint32 field;
    if (exponent == 255)
    {
        field = 127;
        // Truncation must not turn a NaN into infinity.
        if (mantissa != 0x7FFFFF && ((mantissa >> 7) & 0xFFFF) == 0xFFFF)
            mantissa &= ~(1u << 22);
    }
    else if (exponent > 191)
    {
        field = 127;
        mantissa = 0x7FFFFF;
    }
    else if (exponent > 64)
    {
        field = (uint32)(exponent - 64);
    }
    else
    {
        field = 0;
        mantissa = exponent < 49 ? 0 : (mantissa + 0x800000) >> (65 - exponent);
    }

    dst[0] = (uint8)((sign << 7) | field);
    dst[1] = (uint8)((mantissa >> 15) & 0xFF);
    dst[2] = (uint8)((mantissa >> 7) & 0xFF);
}

// ---------------------------------------------------------------------------
// dng_lzw_compressor

dng_lzw_compressor::dng_lzw_compressor()
{
    ResetTable();
}

void dng_lzw_compressor::ResetTable()
{
    for (uint32 i = 0; i < kTableSize; ++i)
    {
        fTable[i].fFinal = (int16)(i & 0xFF);
        fTable[i].fSonEven = -1;
        fTable[i].fSonOdd = -1;
        fTable[i].fBrother = -1;
    }
    fNextCode = 258;
    fCodeWidth = 9;
}

void dng_lzw_compressor::PutCode(uint32 code, uint32 width)
{
    for (uint32 i = width; i-- > 0;)
    {
        const uint64 byteIndex = fBitCount >> 3;
        if (byteIndex >= fDstCapacity)
            Throw_dng_error(dng_error_overflow, "Compression output buffer overflow");
        // A fresh byte starts at zero so that the padding bits after the
        // last code are zero whatever the buffer held before.
        if ((fBitCount & 7) == 0)
            fDst[byteIndex] = 0;
        if (code & (1u << i))
            fDst[byteIndex] |= (uint8)(0x80 >> (fBitCount & 7));
        ++fBitCount;
    }
}

uint32 dng_lzw_compressor::Compress(const uint8* src, uint32 count, uint8* dst, uint32 dstCapacity)
{
    ResetTable();
    fDst = dst;
    fDstCapacity = dstCapacity;
    fBitCount = 0;

    PutCode(256, fCodeWidth);

    if (count > 0)
    {
        uint32 current = src[0];
        for (uint32 i = 1; i < count; ++i)
        {
            const uint8 b = src[i];
            int32 child = (b & 1) ? fTable[current].fSonOdd : fTable[current].fSonEven;
            while (child >= 0 && (uint8)fTable[child].fFinal != b)
                child = fTable[child].fBrother;
            if (child >= 0)
            {
                current = (uint32)child;
                continue;
            }

            PutCode(current, fCodeWidth);
            if (fNextCode > 4092)
            {
                PutCode(256, fCodeWidth);
                ResetTable();
            }
            else
            {
                const uint32 code = fNextCode++;
                node& added = fTable[code];
                added.fFinal = b;
                added.fSonEven = -1;
                added.fSonOdd = -1;
                int16& first = (b & 1) ? fTable[current].fSonOdd : fTable[current].fSonEven;
                added.fBrother = first;
                first = (int16)code;
                if (code == (1u << fCodeWidth) - 1 && fCodeWidth < 12)
                    ++fCodeWidth;
            }
            current = b;
        }
        PutCode(current, fCodeWidth);

        // The decoder adds one more entry after the last code; the width of
        // End-of-Information follows that entry.
        const uint32 code = fNextCode++;
        if (code == (1u << fCodeWidth) - 1 && fCodeWidth < 12)
            ++fCodeWidth;
    }

    PutCode(257, fCodeWidth);
    return (uint32)((fBitCount + 7) >> 3);
}

// ---------------------------------------------------------------------------
// MakeGainMapIFD

std::unique_ptr<dng_ifd> MakeGainMapIFD(const dng_image& gainMap, const dng_lossy_compressed_image* lossyImage,
                                        uint32 compression)
{
    const uint32 planes = gainMap.Planes();
    if (planes != 1 && planes != 3)
        ThrowProgramError("Invalid image plane count for MakeGainMapIFD");

    auto ifd = std::make_unique<dng_ifd>();
    ifd->fUsesNewSubFileType = true;
    ifd->fNewSubFileType = 32;
    ifd->fImageWidth = gainMap.Bounds().W();
    ifd->fImageLength = gainMap.Bounds().H();
    ifd->fSamplesPerPixel = planes;
    const uint32 bits = 8 * PixelSizeOfType(gainMap.PixelType());
    for (uint32 p = 0; p < planes; ++p)
    {
        ifd->fBitsPerSample[p] = bits;
        if (gainMap.PixelType() == ttFloat)
            ifd->fSampleFormat[p] = 3;
    }
    ifd->fPhotometricInterpretation = kPhotometricGainMap;
    ifd->fExtraSamplesCount = 0;

    if (lossyImage)
    {
        ifd->fCompression = lossyImage->fCompressionCode;
        ifd->fTileWidth = (uint32)lossyImage->fTileSize.h;
        ifd->fTileLength = (uint32)lossyImage->fTileSize.v;
        ifd->fUsesStrips = lossyImage->fUsesStrips;
        ifd->fUsesTiles = !lossyImage->fUsesStrips;
        for (uint32 p = 1; p < planes; ++p)
            ifd->fBitsPerSample[p] = lossyImage->fBitsPerSample;
        ifd->fRowInterleaveFactor = lossyImage->fRowInterleaveFactor;
        ifd->fColumnInterleaveFactor = lossyImage->fColumnInterleaveFactor;
        ifd->fJXLDistance = lossyImage->fJXLDistance;
        ifd->fJXLEffort = lossyImage->fJXLEffort;
        ifd->fJXLDecodeSpeed = lossyImage->fJXLDecodeSpeed;
        return ifd;
    }

    ifd->fCompression = compression;
    if (compression == kCompressionNone)
    {
        ifd->SetSingleStrip();
    }
    else
    {
        ifd->FindStripSize(kStripTargetBytes, 16);
        if (compression == kCompressionDeflate)
            ifd->fPredictor = gainMap.PixelType() == ttFloat ? kPredictorFloatingPoint : kPredictorHorizontal;
    }
    return ifd;
}

// ---------------------------------------------------------------------------
// dng_write_tiles_task

class dng_write_tiles_task : public dng_area_task, private dng_uncopyable
{
public:
    dng_write_tiles_task(dng_image_writer& writer, dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& basicTags,
                         dng_stream& stream, const dng_image& image, uint32 fakeChannels, uint32 tilesDown,
                         uint32 tilesAcross, uint32 compressedSize, uint32 uncompressedSize, bool computeDigest)
        : dng_area_task("dng_write_tiles_task"), fWriter(writer), fHost(host), fIFD(ifd), fBasicTags(basicTags),
          fStream(stream), fImage(image), fFakeChannels(fakeChannels), fTilesDown(tilesDown),
          fTilesAcross(tilesAcross), fCompressedSize(compressedSize), fUncompressedSize(uncompressedSize),
          fMutex("dng_write_tiles_task", 0x70000000), fComputeDigest(computeDigest)
    {
        fMinTaskArea = 256;
        fUnitCell = dng_point(16, 16);
        fMaxTileSize = dng_point(16, 16);
    }

    void Process(uint32 /*threadIndex*/, const dng_rect& /*tile*/, dng_abort_sniffer* sniffer) override
    {
        try
        {
            ProcessTiles(sniffer);
        }
        catch (...)
        {
            fMutex.Lock();
            const bool alreadyFailed = fTaskFailed;
            fTaskFailed = true;
            if (!alreadyFailed)
                fCondition.Broadcast();
            fMutex.Unlock();
            throw;
        }
    }

    const dng_fingerprint& Digest() { return fDigestPrinter.Result(); }

private:
    void ProcessTiles(dng_abort_sniffer* sniffer)
    {
        std::unique_ptr<dng_memory_block> compressedBuffer;
        std::unique_ptr<dng_memory_block> uncompressedBuffer;
        std::unique_ptr<dng_memory_block> subTileBlockBuffer;
        std::unique_ptr<dng_memory_block> tempBuffer;
        if (fCompressedSize)
            compressedBuffer.reset(fHost.Allocate(fCompressedSize));
        if (fUncompressedSize)
            uncompressedBuffer.reset(fHost.Allocate(fUncompressedSize));
        if (fIFD.fSubTileBlockRows >= 2 && fUncompressedSize)
            subTileBlockBuffer.reset(fHost.Allocate(fUncompressedSize));

        const uint32 tileCount = fTilesDown * fTilesAcross;
        while (true)
        {
            const uint32 index = fNextTile.fetch_add(1);
            if (index >= tileCount)
                return;

            // Encode outside any lock; this is the parallel part.
            dng_memory_stream tileStream(fHost.Allocator(), sniffer, kTileStreamPageSize);
            EncodeTile(index, tileStream, sniffer, compressedBuffer, uncompressedBuffer,
                       subTileBlockBuffer, tempBuffer);
            const uint64 byteCount = tileStream.Length();
            std::unique_ptr<dng_memory_block> tileData(tileStream.AsMemoryBlock(fHost.Allocator()));

            dng_fingerprint tileDigest;
            if (fComputeDigest)
            {
                dng_md5_printer printer;
                printer.Process(tileData->Buffer(), (uint32)byteCount);
                tileDigest = printer.Result();
            }

            fMutex.Lock();
            while (!fTaskFailed && fNextTileToWrite != index)
                fCondition.Wait(fMutex);
            const bool failed = fTaskFailed;
            fMutex.Unlock();
            if (failed)
                return;

            WriteEncodedTile(index, *tileData, byteCount, tileDigest, sniffer);

            fMutex.Lock();
            if (fTaskFailed)
            {
                fMutex.Unlock();
                return;
            }
            ++fNextTileToWrite;
            fCondition.Broadcast();
            fMutex.Unlock();
        }
    }

    // One tile into its own memory stream, on a host of this thread's own
    // that carries the task host's JPEG XL settings and colour description.
    void EncodeTile(uint32 index, dng_memory_stream& tileStream, dng_abort_sniffer* sniffer,
                    std::unique_ptr<dng_memory_block>& compressedBuffer,
                    std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                    std::unique_ptr<dng_memory_block>& subTileBlockBuffer,
                    std::unique_ptr<dng_memory_block>& tempBuffer)
    {
        dng_abort_sniffer::SniffForAbort(sniffer);
        const dng_rect tileArea = fIFD.TileArea(index / fTilesAcross, index % fTilesAcross);
        tileStream.SetSwapBytes(fStream.SwapBytes());
        {
            dng_host threadHost(&fHost.Allocator(), sniffer);
            if (fHost.JXLEncodeSettings())
                threadHost.SetJXLEncodeSettings(*fHost.JXLEncodeSettings());
            threadHost.SetJXLColorInfo(fHost.JXLColorInfo());
            fWriter.WriteTileFromImage(threadHost, fIFD, tileStream, fImage, tileArea, fFakeChannels,
                                       compressedBuffer, uncompressedBuffer, subTileBlockBuffer,
                                       tempBuffer, 1);
        }
        tileStream.Flush();
    }

    // Only the thread whose turn it is calls this: the stream, the tag
    // arrays and the digest printer are its own until it hands on.
    void WriteEncodedTile(uint32 index, const dng_memory_block& tileData, uint64 byteCount,
                          const dng_fingerprint& tileDigest, dng_abort_sniffer* sniffer)
    {
        dng_abort_sniffer::SniffForAbort(sniffer);
        fBasicTags.SetTileOffset(index, fStream.Position());
        fStream.Put(tileData.Buffer(), (uint32)byteCount);
        fBasicTags.SetTileByteCount(index, byteCount);
        if (byteCount & 1)
            fStream.Put_uint8(0);
        if (fComputeDigest)
            fDigestPrinter.Process(tileDigest.data, dng_fingerprint::kDNGFingerprintSize);
    }

    dng_image_writer& fWriter;
    dng_host& fHost;
    const dng_ifd& fIFD;
    dng_basic_tag_set& fBasicTags;
    dng_stream& fStream;
    const dng_image& fImage;
    const uint32 fFakeChannels;
    const uint32 fTilesDown;
    const uint32 fTilesAcross;
    const uint32 fCompressedSize;
    const uint32 fUncompressedSize;

    std::atomic<uint32> fNextTile{0};
    dng_mutex fMutex;
    dng_condition fCondition;
    bool fTaskFailed = false;
    uint32 fNextTileToWrite = 0;

    const bool fComputeDigest;
    dng_md5_direct_printer fDigestPrinter;
};

// ---------------------------------------------------------------------------
// dng_image_writer

dng_image_writer::dng_image_writer() = default;

dng_image_writer::~dng_image_writer() = default;

void dng_image_writer::EncodeJPEGImage(dng_host& /*host*/, const dng_image& /*image*/, dng_stream& /*stream*/,
                                       uint32 /*quality*/)
{
    ThrowProgramError("No JPEG encoder");
}

uint32 dng_image_writer::CompressedBufferSize(const dng_ifd& ifd, uint32 uncompressedSize)
{
    switch (ifd.fCompression)
    {
    case kCompressionLZW:
        return SafeAdd(SafeUnsignedMult(uncompressedSize, 2u), 1024u);
    case kCompressionLosslessJPEG:
        return ifd.fBitsPerSample[0] <= 8 ? SafeUnsignedMult(uncompressedSize, 2u) : 0;
    case kCompressionDeflate:
        return SafeAdd(SafeAdd(uncompressedSize, uncompressedSize / 256), 64u);
    default:
        return 0;
    }
}

void dng_image_writer::ByteSwapBuffer(dng_host& /*host*/, dng_pixel_buffer& buffer)
{
    if (buffer.fPixelSize != 2 && buffer.fPixelSize != 4)
        return;
    if (buffer.fRowStep < 0)
        ThrowProgramError("Row step may not be negative");
    const uint32 count = SafeUnsignedMult((uint32)buffer.fRowStep, buffer.fArea.H());
    if (buffer.fPixelSize == 2)
    {
        uint16* p = (uint16*)buffer.fData;
        for (uint32 i = 0; i < count; ++i)
            p[i] = SwapBytes16(p[i]);
    }
    else
    {
        uint32* p = (uint32*)buffer.fData;
        for (uint32 i = 0; i < count; ++i)
            p[i] = SwapBytes32(p[i]);
    }
}

namespace
{

template <typename T>
void DifferenceRows(dng_pixel_buffer& buffer, uint32 factor)
{
    const uint32 unit = buffer.fPlanes * factor;
    const uint32 units = buffer.fArea.W() / factor;
    if (units < 2)
        return;
    const uint32 used = SafeUnsignedMult(units, unit);
    for (int32 row = buffer.fArea.t; row < buffer.fArea.b; ++row)
    {
        T* p = (T*)buffer.DirtyPixel(row, buffer.fArea.l, 0);
        for (uint32 i = used - 1; i >= unit; --i)
            p[i] = (T)(p[i] - p[i - unit]);
    }
}

} // namespace

void dng_image_writer::EncodePredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& buffer,
                                       std::unique_ptr<dng_memory_block>& tempBuffer)
{
    uint32 factor = 1;
    switch (ifd.fPredictor)
    {
    case kPredictorNone:
        return;

    case kPredictorHorizontal:
    case kPredictorHorizontalX2:
    case kPredictorHorizontalX4:
    {
        factor = ifd.fPredictor == kPredictorHorizontal ? 1 : ifd.fPredictor == kPredictorHorizontalX2 ? 2 : 4;
        const bool integer = buffer.fPixelType != ttFloat && buffer.fPixelType != ttHalfFloat &&
                             buffer.fPixelType != ttDouble;
        if (integer && buffer.fPixelSize == 1)
            DifferenceRows<uint8>(buffer, factor);
        else if (integer && buffer.fPixelSize == 2)
            DifferenceRows<uint16>(buffer, factor);
        else if (integer && buffer.fPixelSize == 4)
            DifferenceRows<uint32>(buffer, factor);
        else
            ThrowProgramError("Unsupported sample type for the horizontal predictor");
        return;
    }

    case kPredictorFloatingPoint:
    case kPredictorFloatingPointX2:
    case kPredictorFloatingPointX4:
    {
        factor = ifd.fPredictor == kPredictorFloatingPoint ? 1 : ifd.fPredictor == kPredictorFloatingPointX2 ? 2 : 4;
        const uint32 size = buffer.fPixelSize;
        if (size != 2 && size != 3 && size != 4)
            ThrowProgramError("Unsupported sample size for the floating-point predictor");
        if (buffer.fRowStep < 0)
            ThrowProgramError("Row step may not be negative");

        const uint32 needed = SafeUnsignedMult((uint32)buffer.fRowStep, size);
        if (!tempBuffer || tempBuffer->LogicalSize() < needed)
            tempBuffer.reset(host.Allocate(needed));

        const uint32 n = RowSamples(buffer);
        const uint32 total = SafeUnsignedMult(n, size);
        const uint32 stride = buffer.fPlanes * factor;
        uint8* tmp = tempBuffer->Buffer_uint8();
        for (int32 row = buffer.fArea.t; row < buffer.fArea.b; ++row)
        {
            uint8* p = (uint8*)buffer.DirtyPixel(row, buffer.fArea.l, 0);
            for (uint32 k = 0; k < size; ++k)
            {
                // Byte plane k holds byte k of every sample counting from the
                // most significant; 3-byte floats are already in that order.
                const uint32 memoryByte =
                    (size == 3 || std::endian::native == std::endian::big) ? k : size - 1 - k;
                uint8* plane = tmp + (size_t)k * n;
                for (uint32 j = 0; j < n; ++j)
                    plane[j] = p[(size_t)j * size + memoryByte];
            }
            for (uint32 i = total; i-- > stride;)
                tmp[i] = (uint8)(tmp[i] - tmp[i - stride]);
            std::memcpy(p, tmp, total);
        }
        return;
    }

    default:
        ThrowProgramError("Unsupported predictor");
    }
}

void dng_image_writer::ReorderSubTileBlocks(const dng_ifd& ifd, const dng_pixel_buffer& buffer,
                                            std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                                            std::unique_ptr<dng_memory_block>& subTileBlockBuffer)
{
    const uint32 blockRows = ifd.fSubTileBlockRows;
    const uint32 blockCols = ifd.fSubTileBlockCols;
    if (blockRows == 0 || blockCols == 0)
        ThrowProgramError("Bad sub-tile block size");
    if (!uncompressedBuffer || !subTileBlockBuffer)
        ThrowProgramError("Missing sub-tile block buffer");

    const uint32 pixelBytes = SafeUnsignedMult(buffer.fPixelSize, buffer.fPlanes);
    const uint32 rowBytes = SafeUnsignedMult(buffer.fArea.W(), pixelBytes);
    const uint32 blockRowBytes = SafeUnsignedMult(blockCols, pixelBytes);
    const uint32 rows = buffer.fArea.H();
    const uint32 cols = buffer.fArea.W();
    if (SafeUnsignedMult(rowBytes, rows) > subTileBlockBuffer->LogicalSize())
        ThrowProgramError("Sub-tile block buffer too small");

    const uint8* src = uncompressedBuffer->Buffer_uint8();
    uint8* dst = subTileBlockBuffer->Buffer_uint8();
    for (uint32 row = 0; row + blockRows <= rows; row += blockRows)
    {
        for (uint32 col = 0; col + blockCols <= cols; col += blockCols)
        {
            for (uint32 k = 0; k < blockRows; ++k)
            {
                std::memcpy(dst, src + (size_t)(row + k) * rowBytes + (size_t)col * pixelBytes, blockRowBytes);
                dst += blockRowBytes;
            }
        }
    }

    std::memcpy(uncompressedBuffer->Buffer(), subTileBlockBuffer->Buffer(), uncompressedBuffer->LogicalSize());
}

void dng_image_writer::WriteTileFromImage(dng_host& host, const dng_ifd& ifd, dng_stream& stream,
                                          const dng_image& image, const dng_rect& tileArea, uint32 fakeChannels,
                                          std::unique_ptr<dng_memory_block>& compressedBuffer,
                                          std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                                          std::unique_ptr<dng_memory_block>& subTileBlockBuffer,
                                          std::unique_ptr<dng_memory_block>& tempBuffer, uint32 usage)
{
    const uint32 planes = image.Planes();
    const uint32 pixelSize = PixelSizeOfType(image.PixelType());
    const uint32 needed = SafeUnsignedMult(SafeUnsignedMult(tileArea.W(), tileArea.H()), planes, pixelSize);
    if (!uncompressedBuffer || uncompressedBuffer->LogicalSize() < needed)
        ThrowProgramError("Tile buffer too small");

    dng_pixel_buffer buffer(tileArea, 0, planes, image.PixelType(), 1, uncompressedBuffer->Buffer());

    // Lossy encoders spend fewer bits on repeated edges than on a hard step
    // to zero.
    bool repeatEdges = ifd.fCompression == kCompressionLossyJPEG;
    if (ifd.fCompression == kCompressionJXL)
        repeatEdges = !ifd.fJXLEncodeSettings || ifd.fJXLEncodeSettings->fDistance != 0.0f;
    image.Get(buffer, repeatEdges ? edge_repeat : edge_zero);

    if (ifd.fSubTileBlockRows > 1)
        ReorderSubTileBlocks(ifd, buffer, uncompressedBuffer, subTileBlockBuffer);

    if (ifd.fSampleFormat[0] == 3 && buffer.fPixelType == ttFloat)
    {
        const uint32 count = SafeUnsignedMult((uint32)buffer.fRowStep, buffer.fArea.H());
        const uint32* src = (const uint32*)buffer.fData;
        if (ifd.fBitsPerSample[0] == 16)
        {
            // In place: each output sample lies at or before its input.
            uint16* dst = (uint16*)buffer.fData;
            for (uint32 i = 0; i < count; ++i)
            {
                const uint32 bits = src[i];
                dst[i] = DNGFloatToHalf(bits);
            }
            buffer.fPixelType = ttHalfFloat;
            buffer.fPixelSize = 2;
        }
        else if (ifd.fBitsPerSample[0] == 24)
        {
            const bool storedOrder = stream.SwapBytes() || IsFloatingPointPredictor(ifd.fPredictor);
            uint8* dst = (uint8*)buffer.fData;
            for (uint32 i = 0; i < count; ++i)
            {
                const uint32 bits = src[i];
                uint8 bytes[3];
                DNGFloatToFP24(bits, bytes);
                uint8* out = dst + (size_t)i * 3;
                out[0] = storedOrder ? bytes[0] : bytes[2];
                out[1] = bytes[1];
                out[2] = storedOrder ? bytes[2] : bytes[0];
            }
            buffer.fPixelType = ttUndefined;
            buffer.fPixelSize = 3;
        }
    }

    EncodePredictor(host, ifd, buffer, tempBuffer);

    if (fakeChannels > 1)
    {
        buffer.fPlanes *= fakeChannels;
        buffer.fColStep *= (int32)fakeChannels;
        buffer.fArea.r = buffer.fArea.l + (int32)(buffer.fArea.W() / fakeChannels);
    }

    WriteTile(host, ifd, stream, buffer, compressedBuffer, usage);
}

void dng_image_writer::WriteTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_pixel_buffer& buffer,
                                 std::unique_ptr<dng_memory_block>& compressedBuffer, uint32 usage)
{
    switch (ifd.fCompression)
    {
    case kCompressionNone:
    {
        if (ifd.fBitsPerSample[0] == 8 && buffer.fPixelSize == 2)
        {
            const uint32 count = SafeUnsignedMult((uint32)std::max<int32>(buffer.fRowStep, 0), buffer.fArea.H());
            const uint16* src = (const uint16*)buffer.fData;
            uint8 chunk[4096];
            for (uint32 done = 0; done < count;)
            {
                const uint32 n = std::min<uint32>(count - done, sizeof(chunk));
                for (uint32 i = 0; i < n; ++i)
                    chunk[i] = (uint8)(src[done + i] & 0xFF);
                stream.Put(chunk, n);
                done += n;
            }
            return;
        }
        const uint32 bytes = BufferBytes(buffer);
        if (stream.SwapBytes())
            ByteSwapBuffer(host, buffer);
        stream.Put(buffer.fData, bytes);
        return;
    }

    case kCompressionLZW:
    case kCompressionDeflate:
    {
        const uint32 bytes = BufferBytes(buffer);
        if (stream.SwapBytes() && !IsFloatingPointPredictor(ifd.fPredictor))
            ByteSwapBuffer(host, buffer);
        if (!compressedBuffer)
            ThrowProgramError("Missing compression buffer");
        uint8* out = compressedBuffer->Buffer_uint8();
        const uint32 capacity = compressedBuffer->LogicalSize();
        uint32 outBytes = 0;
        if (ifd.fCompression == kCompressionLZW)
        {
            auto lzw = std::make_unique<dng_lzw_compressor>();
            outBytes = lzw->Compress((const uint8*)buffer.fData, bytes, out, capacity);
        }
        else
        {
            const int level = ifd.fCompressionQuality >= 1 && ifd.fCompressionQuality <= 9
                                  ? ifd.fCompressionQuality
                                  : Z_DEFAULT_COMPRESSION;
            uLongf destLength = capacity;
            const int result = compress2(out, &destLength, (const Bytef*)buffer.fData, bytes, level);
            if (result == Z_BUF_ERROR)
                Throw_dng_error(dng_error_overflow, "Compression output buffer overflow");
            if (result != Z_OK)
                ThrowMemoryFull("zlib compression failed");
            if (destLength > capacity)
                Throw_dng_error(dng_error_overflow, "Compression output buffer overflow");
            outBytes = (uint32)destLength;
        }
        stream.Put(out, outBytes);
        return;
    }

    case kCompressionLosslessJPEG:
    {
        dng_pixel_buffer samples(buffer);
        if (buffer.fPixelSize == 1)
        {
            const uint32 count = BufferBytes(buffer);
            if (!compressedBuffer || compressedBuffer->LogicalSize() < SafeUnsignedMult(count, 2u))
                ThrowProgramError("Missing compression buffer");
            const uint8* src = (const uint8*)buffer.fData;
            uint16* dst = compressedBuffer->Buffer_uint16();
            for (uint32 i = 0; i < count; ++i)
                dst[i] = src[i];
            samples.fData = dst;
            samples.fPixelType = ttShort;
            samples.fPixelSize = 2;
        }
        else if (buffer.fPixelSize != 2)
        {
            ThrowProgramError("Unsupported sample size for lossless JPEG");
        }
        EncodeLosslessJPEG((const uint16*)samples.fData, samples.fArea.H(), samples.fArea.W(), samples.fPlanes,
                           ifd.fBitsPerSample[0], samples.fRowStep, samples.fColStep, stream);
        return;
    }

    case kCompressionJXL:
    {
        dng_jxl_encode_settings settings;
        settings.fDistance = 1.0f;
        settings.fEffort = 7;
        settings.fDecodeSpeed = 4;
        settings.fKeepOriginalProfile = false;
        if (ifd.fJXLEncodeSettings)
            settings = *ifd.fJXLEncodeSettings;
        else if (host.JXLEncodeSettings())
            settings = *host.JXLEncodeSettings();
        settings.fNoInternalThreads = usage != 0;

        // The host's colour description wins; then the directory's own
        // encoding; then the one its colour-space code names.
        const uint32 colorSpace =
            ifd.fPreviewInfo.fColorSpace < 0 ? 0 : (uint32)ifd.fPreviewInfo.fColorSpace;
        dng_jxl_color_info ownColorInfo;
        const dng_jxl_color_info* colorInfo = host.JXLColorInfo().get();
        if (!colorInfo)
        {
            if (ifd.fJXLColorSpaceInfo)
                ownColorInfo.fJxlColorEncoding =
                    std::make_unique<JxlColorEncoding>(ifd.fJXLColorSpaceInfo->fJxlColorEncoding);
            else
                MakeJXLColorEncoding(colorSpace, buffer.fPlanes, ownColorInfo.fJxlColorEncoding);
            colorInfo = &ownColorInfo;
        }
        // A whole image in one tile with a known colour space is a complete
        // JPEG XL file and goes in a container; tiles of a larger image are
        // bare code streams.
        const bool container = ifd.TilesAcross() == 1 && ifd.TilesDown() == 1 && colorSpace <= 4;
        EncodeJXLToStream(host, stream, buffer, settings, *colorInfo, container);
        return;
    }

    default:
        ThrowProgramError("Unsupported compression");
    }
}

void dng_image_writer::DoWriteTiles(dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& basicTags,
                                    dng_stream& stream, const dng_image& image, uint32 fakeChannels,
                                    uint32 tilesDown, uint32 tilesAcross, uint32 compressedSize,
                                    uint32 uncompressedSize, dng_fingerprint* digest)
{
    const uint32 tiles = SafeUnsignedMult(tilesDown, tilesAcross);
    const uint32 threads = std::max<uint32>(1, std::min(tiles, host.AreaTaskThreadCount()));
    dng_write_tiles_task task(*this, host, ifd, basicTags, stream, image, fakeChannels, tilesDown, tilesAcross,
                              compressedSize, uncompressedSize, digest != nullptr);
    host.RunAreaTask(task, dng_rect(0, 0, 16, SafeInt32Mult(16, (int32)std::min<uint32>(threads, 0x7FFFFFF))));
    if (digest)
        *digest = task.Digest();
}

void dng_image_writer::WriteImage(dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& basicTags,
                                  dng_stream& stream, const dng_image& image, uint32 fakeChannels,
                                  dng_fingerprint* digest)
{
    if (ifd.fRowInterleaveFactor > 1 || ifd.fColumnInterleaveFactor > 1)
    {
        std::unique_ptr<dng_image> interleaved(host.MakeImage(image.Bounds(), image.Planes(), image.PixelType()));
        Interleave2D(host, image, *interleaved, ifd.fRowInterleaveFactor, ifd.fColumnInterleaveFactor, true);
        std::unique_ptr<dng_ifd> plain(ifd.Clone());
        plain->fRowInterleaveFactor = 1;
        plain->fColumnInterleaveFactor = 1;
        WriteImage(host, *plain, basicTags, stream, *interleaved, fakeChannels, digest);
        return;
    }

    const uint32 pixelSize = PixelSizeOfType(image.PixelType());
    const uint32 tileRowBytes = SafeUnsignedMult(ifd.fTileWidth, image.Planes(), pixelSize);
    if (tileRowBytes == 0 || ifd.fTileLength == 0)
        ThrowProgramError("Bad tile layout");

    uint32 subTileLength = ifd.fTileLength;
    if (ifd.TileByteCount(ifd.TileArea(0, 0)) != 0)
    {
        const uint32 blockRows = std::max<uint32>(1, ifd.fSubTileBlockRows);
        subTileLength = std::min(kUncompressedBandBytes / tileRowBytes, ifd.fTileLength);
        subTileLength = std::max(subTileLength, blockRows);
        subTileLength = subTileLength / blockRows * blockRows;
    }

    const uint32 uncompressedSize = SafeUnsignedMult(tileRowBytes, subTileLength);
    const uint32 compressedSize = CompressedBufferSize(ifd, uncompressedSize);

    const uint32 tilesAcross = ifd.TilesAcross();
    const uint32 tilesDown = ifd.TilesDown();
    const uint32 tileCount = SafeUnsignedMult(tilesAcross, tilesDown);

    if (tileCount > 1 && host.AreaTaskThreadCount() > 1 && subTileLength == ifd.fTileLength &&
        ifd.fCompression != kCompressionNone)
    {
        DoWriteTiles(host, ifd, basicTags, stream, image, fakeChannels, tilesDown, tilesAcross, compressedSize,
                     uncompressedSize, digest);
        return;
    }

    std::unique_ptr<dng_memory_block> compressedBuffer;
    std::unique_ptr<dng_memory_block> uncompressedBuffer;
    std::unique_ptr<dng_memory_block> subTileBlockBuffer;
    std::unique_ptr<dng_memory_block> tempBuffer;
    if (compressedSize)
        compressedBuffer.reset(host.Allocate(compressedSize));
    if (uncompressedSize)
        uncompressedBuffer.reset(host.Allocate(uncompressedSize));
    if (ifd.fSubTileBlockRows > 1 && uncompressedSize)
        subTileBlockBuffer.reset(host.Allocate(uncompressedSize));

    dng_md5_direct_printer imagePrinter;

    auto writeBands = [&](dng_stream& out, const dng_rect& tileArea)
    {
        const uint32 tileHeight = tileArea.H();
        const uint32 bands = (tileHeight + subTileLength - 1) / subTileLength;
        for (uint32 band = 0; band < bands; ++band)
        {
            host.SniffForAbort();
            dng_rect bandArea = tileArea;
            bandArea.t = tileArea.t + (int32)(band * subTileLength);
            bandArea.b = band + 1 == bands ? tileArea.b : bandArea.t + (int32)subTileLength;
            WriteTileFromImage(host, ifd, out, image, bandArea, fakeChannels, compressedBuffer, uncompressedBuffer,
                               subTileBlockBuffer, tempBuffer, 0);
        }
    };

    for (uint32 row = 0; row < tilesDown; ++row)
    {
        for (uint32 col = 0; col < tilesAcross; ++col)
        {
            const uint32 index = row * tilesAcross + col;
            const dng_rect tileArea = ifd.TileArea(row, col);
            const uint64 start = stream.Position();
            basicTags.SetTileOffset(index, start);

            uint64 byteCount = 0;
            if (digest)
            {
                dng_memory_stream tileStream(host.Allocator(), nullptr, kTileStreamPageSize);
                tileStream.SetSwapBytes(stream.SwapBytes());
                writeBands(tileStream, tileArea);
                tileStream.Flush();
                byteCount = tileStream.Length();
                std::unique_ptr<dng_memory_block> data(tileStream.AsMemoryBlock(host.Allocator()));
                dng_md5_printer printer;
                printer.Process(data->Buffer(), (uint32)byteCount);
                imagePrinter.Process(printer.Result().data, dng_fingerprint::kDNGFingerprintSize);
                stream.Put(data->Buffer(), (uint32)byteCount);
            }
            else
            {
                writeBands(stream, tileArea);
                byteCount = stream.Position() - start;
            }

            basicTags.SetTileByteCount(index, byteCount);
            if (byteCount & 1)
                stream.Put_uint8(0);
        }
    }

    if (digest)
        *digest = imagePrinter.Result();
}

// ---------------------------------------------------------------------------
// TIFF files

void dng_image_writer::UpdateExifColorSpace(dng_metadata& metadata, const void* profileData, uint32 profileSize)
{
    dng_exif* exif = metadata.GetExif();
    if (!exif || !profileData || profileSize == 0)
        return;

    uint32 srgbSize = 0;
    const uint8* srgbData = nullptr;
    const bool isSRGB = dng_space_sRGB::Get().ICCProfile(srgbSize, srgbData) && srgbData &&
                        srgbSize == profileSize && std::memcmp(srgbData, profileData, profileSize) == 0;
    exif->fColorSpace = isSRGB ? 1 : 65535;
}

void dng_image_writer::WriteTIFF(dng_host& host, dng_stream& stream, const dng_image& image,
                                 uint32 photometricInterpretation, uint32 compression, const dng_metadata* metadata,
                                 const dng_color_space* space, const dng_resolution* resolution,
                                 const dng_jpeg_preview* thumbnail, const dng_memory_block* imageResources,
                                 int32 metadataSubset, bool hasTransparency, bool allowBigTIFF,
                                 const dng_image* gainMapImage, std::shared_ptr<const dng_gain_map_info> gainMapInfo,
                                 bool useHalfFloat, const void* gainMapProfileData, uint32 gainMapProfileSize)
{
    uint32 profileSize = 0;
    const uint8* profileData = nullptr;
    if (space && !space->ICCProfile(profileSize, profileData))
    {
        profileSize = 0;
        profileData = nullptr;
    }

    WriteTIFFWithProfile(host, stream, image, photometricInterpretation, compression, metadata, profileData,
                         profileSize, resolution, thumbnail, imageResources, metadataSubset, hasTransparency,
                         allowBigTIFF, gainMapImage, std::move(gainMapInfo), useHalfFloat, gainMapProfileData,
                         gainMapProfileSize);
}

namespace
{

uint32 ColorChannelsForPhotometric(uint32 photometric)
{
    switch (photometric)
    {
    case 1:
        return 1;
    case 2:
        return 3;
    case 5:
        return 4;
    case 8:
    case 9:
        return 3;
    default:
        return 0;
    }
}

void PutImageResource(dng_stream& stream, uint16 id, const void* data, uint32 length)
{
    stream.Put(VV_IMAGE_RESOURCE_SIGNATURE, 4);
    stream.Put_uint16(id);
    stream.Put_uint16(0);
    stream.Put_uint32(length);
    if (length)
        stream.Put(data, length);
    if (length & 1)
        stream.Put_uint8(0);
}

} // namespace

void dng_image_writer::WriteTIFFWithProfile(
    dng_host& host, dng_stream& stream, const dng_image& image, uint32 photometricInterpretation,
    uint32 compression, const dng_metadata* metadata, const void* profileData, uint32 profileSize,
    const dng_resolution* resolution, const dng_jpeg_preview* thumbnail, const dng_memory_block* imageResources,
    int32 metadataSubset, bool hasTransparency, bool allowBigTIFF, const dng_image* gainMapImage,
    std::shared_ptr<const dng_gain_map_info> gainMapInfo, bool useHalfFloat, const void* gainMapProfileData,
    uint32 gainMapProfileSize)
{
    switch (compression)
    {
    case kCompressionNone:
    case kCompressionLZW:
    case kCompressionLosslessJPEG:
    case kCompressionDeflate:
    case kCompressionJXL:
        break;
    default:
        ThrowProgramError("Unsupported compression");
    }

    // 1. A private, prepared copy of the metadata.
    std::unique_ptr<dng_metadata> copy;
    if (metadata)
    {
        copy.reset(metadata->Clone(host.Allocator()));
        PrepareMetadata(host, *copy, metadataSubset, "image/tiff", nullptr);
        UpdateExifColorSpace(*copy, profileData, profileSize);
    }

    // 2-5. The main image's directory record.
    const uint32 planes = image.Planes();
    if (planes == 0 || planes > dng_ifd::kMaxSamplesPerPixel)
        ThrowProgramError("Unsupported plane count");
    const bool isFloat = image.PixelType() == ttFloat;

    dng_ifd ifd;
    ifd.fUsesNewSubFileType = true;
    ifd.fNewSubFileType = 0;
    ifd.fImageWidth = image.Bounds().W();
    ifd.fImageLength = image.Bounds().H();
    ifd.fSamplesPerPixel = planes;
    const uint32 bits = (isFloat && useHalfFloat) ? 16 : 8 * PixelSizeOfType(image.PixelType());
    for (uint32 p = 0; p < planes; ++p)
        ifd.fBitsPerSample[p] = bits;
    ifd.fPhotometricInterpretation = photometricInterpretation;
    ifd.fCompression = compression;

    if (compression == kCompressionNone)
        ifd.SetSingleStrip();
    else if (compression == kCompressionJXL)
        ifd.FindTileSize(kJXLTileTargetBytes, 16, 16);
    else
        ifd.FindStripSize(kStripTargetBytes, 16);

    if (compression != kCompressionNone && compression != kCompressionLosslessJPEG && compression != kCompressionJXL)
        ifd.fPredictor = isFloat ? kPredictorFloatingPoint : kPredictorHorizontal;

    const uint32 colorChannels = ColorChannelsForPhotometric(photometricInterpretation);
    if (colorChannels && planes > colorChannels)
    {
        ifd.fExtraSamplesCount = planes - colorChannels;
        for (uint32 i = 0; i < ifd.fExtraSamplesCount; ++i)
            ifd.fExtraSamples[i] = 0;
        if (hasTransparency)
            ifd.fExtraSamples[0] = 1;
    }

    if (isFloat)
        for (uint32 p = 0; p < planes; ++p)
            ifd.fSampleFormat[p] = 3;

    // 6. Main directory.
    dng_tiff_directory mainIFD;
    dng_basic_tag_set basicTags(mainIFD, ifd);

    // 7. Gain map.
    std::unique_ptr<dng_ifd> gainMapIFD;
    dng_tiff_directory gainMapDirectory;
    std::unique_ptr<dng_basic_tag_set> gainMapTags;
    std::unique_ptr<tag_owned_data_ptr> gainMapMetadataTag;
    std::unique_ptr<tag_icc_profile> gainMapProfileTag;
    if (gainMapImage && gainMapInfo && gainMapInfo->fMetadata)
    {
        const uint32 gainCompression =
            gainMapImage->PixelType() == ttFloat && compression != kCompressionDeflate ? kCompressionNone : compression;
        gainMapIFD = MakeGainMapIFD(*gainMapImage, nullptr, gainCompression);
        gainMapTags = std::make_unique<dng_basic_tag_set>(gainMapDirectory, *gainMapIFD);
        gainMapMetadataTag =
            std::make_unique<tag_owned_data_ptr>(kTagGainMapMetadata, ttUndefined, gainMapInfo->fMetadata);
        gainMapDirectory.Add(gainMapMetadataTag.get());
        if (gainMapProfileData && gainMapProfileSize)
        {
            gainMapProfileTag = std::make_unique<tag_icc_profile>(gainMapProfileData, gainMapProfileSize);
            gainMapDirectory.Add(gainMapProfileTag.get());
        }
    }

    // 8. Resolution, profile, XMP, IPTC.
    std::unique_ptr<tag_urational> xResolutionTag;
    std::unique_ptr<tag_urational> yResolutionTag;
    std::unique_ptr<tag_uint16> resolutionUnitTag;
    if (resolution)
    {
        xResolutionTag = std::make_unique<tag_urational>(kTagXResolution, resolution->fXResolution);
        yResolutionTag = std::make_unique<tag_urational>(kTagYResolution, resolution->fYResolution);
        resolutionUnitTag = std::make_unique<tag_uint16>(kTagResolutionUnit, resolution->fResolutionUnit);
        mainIFD.Add(xResolutionTag.get());
        mainIFD.Add(yResolutionTag.get());
        mainIFD.Add(resolutionUnitTag.get());
    }

    std::unique_ptr<tag_icc_profile> profileTag;
    if (profileData && profileSize)
    {
        profileTag = std::make_unique<tag_icc_profile>(profileData, profileSize);
        mainIFD.Add(profileTag.get());
    }

    std::unique_ptr<tag_xmp> xmpTag;
    if (copy && copy->GetXMP())
    {
        std::unique_ptr<dng_memory_block> packet(copy->GetXMP()->Serialize(true, 0, 4096, false, true));
        if (packet && packet->LogicalSize() > 0)
        {
            xmpTag = std::make_unique<tag_xmp>(std::move(packet));
            mainIFD.Add(xmpTag.get());
        }
    }

    std::unique_ptr<tag_iptc> iptcTag;
    if (copy && copy->IPTCLength() > 0)
    {
        iptcTag = std::make_unique<tag_iptc>(copy->IPTCData(), copy->IPTCLength());
        mainIFD.Add(iptcTag.get());
    }

    // 9. Image resources, big-endian whatever the file's order.
    std::unique_ptr<dng_memory_block> resourceBlock;
    std::unique_ptr<tag_uint8_ptr> resourceTag;
    {
        dng_memory_stream resources(host.Allocator(), nullptr, kTileStreamPageSize);
        resources.SetSwapBytes(std::endian::native == std::endian::little);

        const dng_xmp* xmp = copy ? copy->GetXMP() : nullptr;
        bool marked = false;
        if (xmp && xmp->GetBoolean(kXMP_NS_XMP_Rights, "Marked", marked))
        {
            const uint8 flag = marked ? 1 : 0;
            PutImageResource(resources, 1034, &flag, 1);
        }
        dng_string webStatement;
        if (xmp && xmp->GetString(kXMP_NS_XMP_Rights, "WebStatement", webStatement))
        {
            dng_memory_data text;
            const uint32 length = webStatement.Get_SystemEncoding(text);
            if (length > 0)
                PutImageResource(resources, 1035, text.Buffer(), length);
        }
        if (thumbnail)
            thumbnail->SpoolThumbnailResource(resources);
        if (copy && copy->IPTCLength() > 0)
        {
            const dng_fingerprint iptcDigest = copy->IPTCDigest(true);
            if (iptcDigest.IsValid())
                PutImageResource(resources, 1061, iptcDigest.data, dng_fingerprint::kDNGFingerprintSize);
        }
        if (imageResources && imageResources->LogicalSize() > 0)
        {
            resources.Put(imageResources->Buffer(), imageResources->LogicalSize());
            if (imageResources->LogicalSize() & 1)
                resources.Put_uint8(0);
        }

        resources.Flush();
        if (resources.Length() > 0)
        {
            resourceBlock.reset(resources.AsMemoryBlock(host.Allocator()));
            resourceTag = std::make_unique<tag_uint8_ptr>(kTagImageResources, resourceBlock->Buffer_uint8(),
                                                          resourceBlock->LogicalSize());
            mainIFD.Add(resourceTag.get());
        }
    }

    // 10. EXIF and GPS.
    dng_exif blankExif;
    const dng_exif* exif = copy && copy->GetExif() ? copy->GetExif() : &blankExif;
    const bool makerNoteSafe = copy ? copy->IsMakerNoteSafe() : false;
    const void* makerNoteData = copy ? copy->MakerNoteData() : nullptr;
    const uint32 makerNoteLength = copy ? copy->MakerNoteLength() : 0;
    dng_exif_tag_set exifTags(mainIFD, *exif, makerNoteSafe, makerNoteData, makerNoteLength, false);

    // 11. Link to the gain map.
    std::unique_ptr<tag_big_uints> subIFDsTag;
    if (gainMapIFD)
    {
        subIFDsTag = std::make_unique<tag_big_uints>(kTagSubIFDs, 1);
        mainIFD.Add(subIFDsTag.get());
    }

    // 12. Size estimate and the BigTIFF decision.
    auto setBigTIFF = [&](bool big)
    {
        mainIFD.SetBigTIFF(big);
        basicTags.SetBigTIFF(big);
        exifTags.SetBigTIFF(big);
        if (subIFDsTag)
            subIFDsTag->SetBigTIFF(big);
        gainMapDirectory.SetBigTIFF(big);
        if (gainMapTags)
            gainMapTags->SetBigTIFF(big);
    };

    setBigTIFF(false);
    const uint64 classicHeader =
        SafeAdd(SafeAdd(SafeAdd((uint64)8, mainIFD.Size()), exifTags.Size()), gainMapDirectory.Size());
    uint64 dataEstimate = ifd.MaxTileDataSize();
    if (gainMapIFD)
        dataEstimate = SafeAdd(dataEstimate, gainMapIFD->MaxTileDataSize());

    const bool considerBigTIFF = allowBigTIFF && SafeAdd(classicHeader, dataEstimate) > kClassicEstimateLimit;
    uint64 reserve = classicHeader;
    if (considerBigTIFF)
    {
        setBigTIFF(true);
        reserve = SafeAdd(SafeAdd(SafeAdd((uint64)16, mainIFD.Size()), exifTags.Size()), gainMapDirectory.Size());
    }

    // 13. Image data after the reserved header area.
    stream.SetWritePosition(reserve);
    WriteImage(host, ifd, basicTags, stream, image, 1, nullptr);
    if (gainMapIFD)
        WriteImage(host, *gainMapIFD, *gainMapTags, stream, *gainMapImage, 1, nullptr);

    // 14. Final form.
    const uint64 end = stream.Position();
    if (end >= ((uint64)1 << 32) && !considerBigTIFF)
        Throw_dng_error(dng_error_image_too_big_tiff);
    stream.SetLength(end);
    const bool bigTIFF = considerBigTIFF && stream.Length() > kClassicLengthLimit;
    setBigTIFF(bigTIFF);

    // 15. Header and directories.
    stream.SetWritePosition(0);
    const bool bigEndian = (std::endian::native == std::endian::big) != stream.SwapBytes();
    stream.Put_uint16(bigEndian ? 0x4D4D : 0x4949);
    if (bigTIFF)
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

    const uint64 mainOffset = stream.Position();
    const uint64 exifOffset = SafeAdd(mainOffset, mainIFD.Size());
    const uint64 gainMapOffset = SafeAdd(exifOffset, exifTags.Size());
    exifTags.Locate(exifOffset);
    if (subIFDsTag)
        subIFDsTag->SetValue(0, gainMapOffset);

    mainIFD.Put(stream);
    exifTags.ExifIFD().Put(stream);
    exifTags.GPSIFD().Put(stream);
    gainMapDirectory.Put(stream);

    if (stream.Position() < reserve)
        stream.PutZeros(reserve - stream.Position());
    stream.Flush();
}

// ---------------------------------------------------------------------------
// Metadata preparation

namespace
{

constexpr int32 kMetadataSubsetAll = -1;

enum : uint32
{
    kMetadataCopyright = 0x1,
    kMetadataContact = 0x2,
    kMetadataLocation = 0x4,
    kMetadataCameraInfo = 0x8,
    kMetadataKeywords = 0x10,
    kMetadataDevelop = 0x20,
    kMetadataRating = 0x40,
    kMetadataLabel = 0x80,
    kMetadataDescription = 0x100,
    kMetadataTitle = 0x200,
    kMetadataPeople = 0x400,
    kMetadataDates = 0x800
};

const char* const kContactFields[] = {"CiEmailWork", "CiAdrExtadr", "CiAdrCity", "CiAdrRegion",
                                      "CiAdrPcode",  "CiAdrCtry",   "CiTelWork", "CiUrlWork"};

void ClearGPS(dng_exif& exif)
{
    const dng_exif blank;
    exif.CopyGPSFrom(blank);
}

// Copies a default-language text from the saved XMP when present and not
// empty, and optionally into an EXIF text.
void CopyLocalizedTextProperty(const dng_xmp& saved, dng_xmp& xmp, const char* ns, const char* path,
                               dng_string* exifText = nullptr)
{
    dng_string text;
    if (saved.GetLocalizedText(ns, path, text) && !text.IsEmpty())
    {
        xmp.SetLocalizedText(ns, path, text);
        if (exifText)
            *exifText = text;
    }
}

void CopyStringProperty(const dng_xmp& saved, dng_xmp& xmp, const char* ns, const char* path)
{
    dng_string text;
    if (saved.GetString(ns, path, text) && !text.IsEmpty())
        xmp.SetString(ns, path, text);
}

void CopyStringListProperty(const dng_xmp& saved, dng_xmp& xmp, const char* ns, const char* path, bool isBag)
{
    dng_string_list list;
    if (saved.GetStringList(ns, path, list) && list.Count() > 0)
        xmp.SetStringList(ns, path, list, isBag);
}

void RemoveClearedGroups(dng_metadata& metadata, dng_xmp& xmp, dng_exif& exif, uint32 subset)
{
    if (!(subset & kMetadataKeywords))
    {
        xmp.Remove(kXMP_NS_DC, "subject");
        xmp.Remove(XMP_NS_BZ, "hierarchicalSubject");
    }
    if (!(subset & kMetadataLocation))
    {
        ClearGPS(exif);
        FreeMakerNote(metadata);
        xmp.Remove(kXMP_NS_Tessary, "City");
        xmp.Remove(kXMP_NS_Tessary, "State");
        xmp.Remove(kXMP_NS_Tessary, "Country");
        xmp.Remove(kXMP_NS_IPTCCore, "Location");
        xmp.Remove(kXMP_NS_IPTCCore, "CountryCode");
        xmp.Remove(kXMP_NS_IPTCExt, "LocationCreated");
        xmp.Remove(kXMP_NS_IPTCExt, "LocationShown");
    }
    if (!(subset & kMetadataContact))
    {
        xmp.Remove(kXMP_NS_DC, "creator");
        exif.fArtist.Clear();
        xmp.Remove(kXMP_NS_Tessary, "AuthorsPosition");
        xmp.Remove(kXMP_NS_IPTCCore, "CreatorContactInfo");
    }
    if (!(subset & kMetadataCopyright))
    {
        xmp.Remove(kXMP_NS_DC, "rights");
        xmp.Remove(kXMP_NS_XMP_Rights, "UsageTerms");
        xmp.Remove(kXMP_NS_XMP_Rights, "WebStatement");
        xmp.Remove(kXMP_NS_XMP_Rights, "Marked");
        exif.fCopyright.Clear();
        exif.fCopyright2.Clear();
    }
    if (!(subset & kMetadataRating))
        xmp.Remove(kXMP_NS_XMP, "Rating");
    if (!(subset & kMetadataLabel))
        xmp.Remove(kXMP_NS_XMP, "Label");
    if (!(subset & kMetadataDescription))
    {
        xmp.Remove(kXMP_NS_DC, "description");
        exif.fImageDescription.Clear();
    }
    if (!(subset & kMetadataTitle))
        xmp.Remove(kXMP_NS_DC, "title");
    if (!(subset & kMetadataPeople))
        xmp.RemoveProperties(XMP_NS_MWG_RS);
}

void KeepGroups(dng_metadata& metadata, dng_xmp& xmp, dng_exif& exif, const dng_xmp& savedXMP,
                const dng_exif& savedExif, uint32 subset)
{
    xmp.RemoveProperties(nullptr);
    exif.Reset();
    FreeMakerNote(metadata);
    exif.fExifVersion = savedExif.fExifVersion;

    CopyStringProperty(savedXMP, xmp, kXMP_NS_XMP_MM, "OriginalDocumentID");
    CopyStringProperty(savedXMP, xmp, kXMP_NS_XMP_MM, "DocumentID");
    CopyStringProperty(savedXMP, xmp, kXMP_NS_XMP_MM, "InstanceID");
    CopyStringProperty(savedXMP, xmp, kXMP_NS_XMP, "MetadataDate");
    xmp.MergeNamespaceFrom(savedXMP, XMP_NS_HDR_METADATA);
    xmp.MergeNamespaceFrom(savedXMP, XMP_NS_HDRGM);
    xmp.MergeNamespaceFrom(savedXMP, XMP_NS_HDRGAINMAP);

    if (subset & kMetadataCameraInfo)
    {
        exif = savedExif;
        // GPS depends on the location bit alone.
        ClearGPS(exif);
        xmp.MergeNamespaceFrom(savedXMP, kXMP_NS_EXIF);
        xmp.MergeNamespaceFrom(savedXMP, kXMP_NS_ExifEX);
        xmp.MergeNamespaceFrom(savedXMP, kXMP_NS_EXIF_Aux);
    }
    if (subset & kMetadataDates)
        exif.CopyDateTimesFrom(savedExif);
    if (subset & kMetadataLocation)
    {
        exif.CopyGPSFrom(savedExif);
        CopyStringProperty(savedXMP, xmp, kXMP_NS_Tessary, "City");
        CopyStringProperty(savedXMP, xmp, kXMP_NS_Tessary, "State");
        CopyStringProperty(savedXMP, xmp, kXMP_NS_Tessary, "Country");
        CopyStringProperty(savedXMP, xmp, kXMP_NS_IPTCCore, "Location");
        CopyStringProperty(savedXMP, xmp, kXMP_NS_IPTCCore, "CountryCode");
        xmp.CopyPropertyFrom(savedXMP, kXMP_NS_IPTCExt, "LocationCreated");
        xmp.CopyPropertyFrom(savedXMP, kXMP_NS_IPTCExt, "LocationShown");
    }
    if (subset & kMetadataDevelop)
        xmp.MergeNamespaceFrom(savedXMP, kXMP_NS_VXS);
    if (subset & kMetadataCopyright)
    {
        CopyLocalizedTextProperty(savedXMP, xmp, kXMP_NS_DC, "rights", &exif.fCopyright);
        CopyLocalizedTextProperty(savedXMP, xmp, kXMP_NS_XMP_Rights, "UsageTerms");
        CopyStringProperty(savedXMP, xmp, kXMP_NS_XMP_Rights, "WebStatement");
        bool marked = false;
        if (savedXMP.GetBoolean(kXMP_NS_XMP_Rights, "Marked", marked))
            xmp.SetBoolean(kXMP_NS_XMP_Rights, "Marked", marked);
    }
    if (subset & kMetadataContact)
    {
        CopyStringListProperty(savedXMP, xmp, kXMP_NS_DC, "creator", false);
        exif.fArtist = savedExif.fArtist;
        CopyStringProperty(savedXMP, xmp, kXMP_NS_Tessary, "AuthorsPosition");
        for (const char* field : kContactFields)
        {
            dng_string value;
            if (savedXMP.GetStructField(kXMP_NS_IPTCCore, "CreatorContactInfo", kXMP_NS_IPTCCore, field, value) &&
                !value.IsEmpty())
                xmp.SetStructField(kXMP_NS_IPTCCore, "CreatorContactInfo", kXMP_NS_IPTCCore, field, value);
        }
    }
    if (subset & kMetadataKeywords)
    {
        CopyStringListProperty(savedXMP, xmp, kXMP_NS_DC, "subject", true);
        CopyStringListProperty(savedXMP, xmp, XMP_NS_BZ, "hierarchicalSubject", true);
    }
    if (subset & kMetadataRating)
        CopyStringProperty(savedXMP, xmp, kXMP_NS_XMP, "Rating");
    if (subset & kMetadataLabel)
        CopyStringProperty(savedXMP, xmp, kXMP_NS_XMP, "Label");
    if (subset & kMetadataDescription)
    {
        CopyLocalizedTextProperty(savedXMP, xmp, kXMP_NS_DC, "description");
        exif.fImageDescription = savedExif.fImageDescription;
    }
    if (subset & kMetadataTitle)
        CopyLocalizedTextProperty(savedXMP, xmp, kXMP_NS_DC, "title");
    if (subset & kMetadataPeople)
        xmp.MergeNamespaceFrom(savedXMP, XMP_NS_MWG_RS);
}

void RemoveGroupsOnly(dng_metadata& metadata, dng_xmp& xmp, dng_exif& exif, const dng_exif& savedExif,
                      uint32 subset)
{
    if (!(subset & kMetadataDevelop))
    {
        xmp.RemoveProperties(kXMP_NS_VXS);
        xmp.RemoveProperties(XMP_NS_VXSS);
        xmp.RemoveProperties(XMP_NS_VXX);
        xmp.Remove(kXMP_NS_XMP_MM, "History");
    }
    if (!(subset & kMetadataCameraInfo))
    {
        exif.Reset();
        exif.fImageDescription = savedExif.fImageDescription;
        exif.fSoftware = savedExif.fSoftware;
        exif.fArtist = savedExif.fArtist;
        exif.fCopyright = savedExif.fCopyright;
        exif.fCopyright2 = savedExif.fCopyright2;
        exif.CopyDateTimesFrom(savedExif);
        exif.fExifVersion = savedExif.fExifVersion;
        exif.fImageUniqueID = savedExif.fImageUniqueID;
        exif.CopyGPSFrom(savedExif);
        xmp.RemoveProperties(kXMP_NS_EXIF);
        xmp.RemoveProperties(kXMP_NS_ExifEX);
        xmp.RemoveProperties(kXMP_NS_EXIF_Aux);
        xmp.RemoveProperties(XMP_NS_PANORAMA);
        xmp.RemoveProperties(XMP_NS_GPANO);
        FreeMakerNote(metadata);
        xmp.Remove(kXMP_NS_XMP_MM, "History");
    }
}

} // namespace

void dng_image_writer::PrepareMetadata(dng_host& host, dng_metadata& metadata, int32 metadataSubset,
                                       const char* dstMIME, const char* software)
{
    dng_xmp* xmp = metadata.GetXMP();
    dng_exif* exif = metadata.GetExif();
    if (!xmp || !exif)
        return;

    if (software)
    {
        exif->fSoftware.Set(software);
        xmp->Set(kXMP_NS_XMP, "CreatorTool", software);
    }

    xmp->DocOpsPrepareForSave(metadata.SourceMIME().Get(), dstMIME, true);

    if (!exif->ExifVersionAtLeast0231())
    {
        exif->SetExifVersion0231();
        xmp->Set(kXMP_NS_EXIF, "ExifVersion", "0231");
    }

    ClearGPS(*exif);
    xmp->SyncWithExif(*exif, metadata.GetOriginalExif(), false, true);
    for (const char* ns : {kXMP_NS_DC, kXMP_NS_XMP, kXMP_NS_Tessary, kXMP_NS_IPTCCore, kXMP_NS_XMP_Rights,
                           (const char*)XMP_NS_BZ})
        xmp->RemoveEmptyProperties(ns);

    if (metadataSubset != kMetadataSubsetAll)
    {
        const std::unique_ptr<dng_xmp> savedXMP(xmp->Clone());
        const dng_exif savedExif(*exif);
        const uint32 subset = (uint32)metadataSubset;
        if (metadataSubset < 0)
            RemoveGroupsOnly(metadata, *xmp, *exif, savedExif, subset);
        else
            KeepGroups(metadata, *xmp, *exif, *savedXMP, savedExif, subset);
        RemoveClearedGroups(metadata, *xmp, *exif, subset);
    }

    const bool toDNG = std::strcmp(dstMIME ? dstMIME : "", "image/dng") == 0;
    if (toDNG)
        metadata.ClearIPTC();
    else
        metadata.RebuildIPTC(host.Allocator(), std::strcmp(dstMIME ? dstMIME : "", "image/tiff") == 0);

    xmp->ClearOrientation();
    xmp->ClearImageInfo();
    xmp->RemoveProperties(XMP_NS_DNG);
    if (!toDNG)
    {
        xmp->RemoveProperties(XMP_NS_VXD);
        xmp->RemoveProperties(XMP_NS_VXLCP);
    }
    xmp->ClearIPTCDigest();
    xmp->Remove(kXMP_NS_Tessary, "SidecarForExtension");
    xmp->Remove(kXMP_NS_Tessary, "EmbeddedXMPDigest");
}

// ---------------------------------------------------------------------------
// Whole files

void WriteFileThroughTemporary(const char* path, bool bigEndian,
                               const std::function<void(dng_stream&)>& write)
{
    if (!path || !*path)
        Throw_dng_error(dng_error_open_file, nullptr, "Empty path");

    // Writing through a symbolic link replaces the file it names; the link
    // itself stays.
    std::string target;
    if (vv_ResolveReplaceTarget(path, target) != 0)
        Throw_dng_error(dng_error_open_file, nullptr, "Cannot resolve the target file");

    // The temporary lives beside the target so that the final rename stays
    // on one file system and is atomic.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        Throw_dng_error(dng_error_open_file, nullptr, "Cannot create a temporary file");
    // mkstemp makes the file private; give it the mode the target has, or
    // an ordinary one for a new file.
    struct stat targetInfo;
    const mode_t mode = ::stat(target.c_str(), &targetInfo) == 0 ? (targetInfo.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);
    ::close(fd);

    try
    {
        uint64 length = 0;
        {
            dng_file_stream stream(temp.c_str(), true);
            stream.SetSwapBytes((std::endian::native == std::endian::big) != bigEndian);
            write(stream);
            stream.Flush();
            length = stream.Length();
        }
        // Closing the file may still lose buffered bytes (a full disk); the
        // size on disk tells.
        struct stat written;
        if (::stat(temp.c_str(), &written) != 0 || (uint64)written.st_size != length)
            Throw_dng_error(dng_error_write_file, nullptr, "Incomplete temporary file");
        if (vv_CommitReplacement(temp, target) != 0)
        {
            // A failed sync after the rename leaves the new file in place:
            // it is complete, but its durability is not assured.
            Throw_dng_error(dng_error_write_file, nullptr, "Cannot replace the target file");
        }
    }
    catch (...)
    {
        ::unlink(temp.c_str());
        throw;
    }
}

void WriteTIFFFile(dng_image_writer& writer, dng_host& host, const char* path, const dng_image& image,
                   uint32 photometricInterpretation, uint32 compression, const dng_metadata* metadata,
                   const dng_color_space* space, const dng_resolution* resolution, int32 metadataSubset,
                   bool hasTransparency, bool allowBigTIFF, bool useHalfFloat, bool bigEndian)
{
    WriteFileThroughTemporary(path, bigEndian, [&](dng_stream& stream) {
        writer.WriteTIFF(host, stream, image, photometricInterpretation, compression, metadata, space,
                         resolution, nullptr, nullptr, metadataSubset, hasTransparency, allowBigTIFF, nullptr,
                         {}, useHalfFloat);
    });
}
