// Turns the stored image data of one parsed image file directory (strips or
// tiles, any compression and predictor the DNG layer knows) into the pixels
// of a dng_image, decoding tiles on the host's worker threads when that pays.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_memory.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_host;
class dng_ifd;
class dng_image;
class dng_lossy_compressed_image;
class dng_pixel_buffer;
class dng_stream;

/// Reader of one directory's image data. Made on the stack for one
/// IsReadable or Read call; subclasses replace the lossy JPEG decoder
/// (DecodeLossyJPEGTile) and may take over tile dispatch (ReadTile).
///
/// Thread rules: one thread calls Read; Read itself may run ReadTile on
/// several of the host's threads at once, each with its own buffers and
/// stream, so overrides of the tile operations must not share state.
class dng_read_image : private dng_uncopyable
{
public:
    /// Largest image width or length Read accepts.
    static constexpr uint32 kMaxImageSide = 130000;

    dng_read_image();
    virtual ~dng_read_image();

    /// Whether `ifd` describes data this reader can decode: a non-empty
    /// size, consistent sample depths and formats, one of strips or tiles,
    /// complete offsets and byte counts, and a readable compression,
    /// predictor and depth (IsTileReadable). Changes nothing; throws only
    /// 100016 when the tile count does not fit 32 bits.
    virtual bool IsReadable(const dng_ifd& ifd);

    /// Reads the image data of `ifd` from `stream` into `image`, which has
    /// the directory's bounds, planes and pixel type.
    ///
    /// With `lossyImage` (baseline, lossy JPEG and JPEG XL data only; else
    /// ignored) the compressed tiles and the JPEG tables are stored in it.
    /// With `digest`, one MD5 over the per-tile MD5s of the compressed data
    /// (then over the JPEG tables) is written there. Give at most one.
    ///
    /// Throws 100006 "dng_read_image::Read image too large" for a side above
    /// 130000; 100006 (no text) for offsets or byte counts outside the
    /// stream, zero byte counts, unreadable compressions, depths, layouts
    /// or predictors and data that does not decode to the expected size;
    /// 100005 when memory runs out; 100016 on size overflow; 100011 for
    /// truncated JPEG data; 100003 when the host's sniffer cancels. Codec
    /// errors pass through. Tiles already decoded stay in the image.
    virtual void Read(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                      dng_lossy_compressed_image* lossyImage, dng_fingerprint* digest);

protected:
    /// Compression 1 at the stream's position into `tileArea`. Returns false
    /// for a bit depth it does not handle. Throws 100006 without an
    /// uncompressed buffer.
    virtual bool ReadUncompressedTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream,
                                      dng_image& image, const dng_rect& tileArea, uint32 plane,
                                      uint32 planes, std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                                      std::unique_ptr<dng_memory_block>& subTileBlockBuffer);

    /// Decodes one complete JPEG stream of `byteCount` bytes at `data` into
    /// `tileArea`. This class has no such decoder: throws 100000 "Missing
    /// lossy JPEG decoder".
    virtual void DecodeLossyJPEGTile(dng_host& host, dng_image& image, const dng_rect& tileArea,
                                     uint32 plane, uint32 planes, uint32 photometricInterpretation,
                                     uint32 byteCount, uint8* data, bool usingMultipleThreads);

    /// Baseline and lossy JPEG tiles; merges the directory's JPEG tables in
    /// front of the tile when there are any. Throws 100011 for a tile under
    /// 3 bytes or tables of 1 to 3 bytes.
    virtual bool ReadJPEGTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                              const dng_rect& tileArea, uint32 plane, uint32 planes, uint32 tileByteCount,
                              uint8* jpegDataInMemory, bool usingMultipleThreads);

    /// Lossless JPEG tiles at the stream's position.
    virtual bool ReadLosslessJPEGTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream,
                                      dng_image& image, const dng_rect& tileArea, uint32 plane,
                                      uint32 planes, uint32 tileByteCount,
                                      std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                                      std::unique_ptr<dng_memory_block>& subTileBlockBuffer);

    /// JPEG XL tiles, from `jxlDataInMemory` or else the stream. Throws
    /// 100000 when the decoded size, pixel type or planes do not match the
    /// tile and image.
    virtual bool ReadJXL(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                         const dng_rect& tileArea, uint32 tileByteCount, const uint8* jxlDataInMemory,
                         bool usingMultipleThreads);

    /// Compression, depth, sample format and predictor test.
    virtual bool IsTileReadable(const dng_ifd& ifd);

    /// Whether tiles of this compression are decoded from an in-memory copy.
    virtual bool UsesCompressedBuffer(const dng_ifd& ifd);

    /// Swaps 2- or 4-byte samples of `buffer`'s rows in place.
    virtual void ByteSwapBuffer(dng_host& host, dng_pixel_buffer& buffer);

    /// Undoes predictors 1, 2, 34892 and 34893 on integer samples; throws
    /// 100006 for any other predictor or pixel type.
    virtual void UndoPredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& buffer);

    /// Decodes one tile (or one band of an uncompressed tile) by
    /// compression. `compressedBuffer` holds the tile's bytes or is empty,
    /// in which case they are read at the stream's position. Throws 100006
    /// for an unknown compression or a tile operation returning false.
    virtual void ReadTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                          const dng_rect& tileArea, uint32 plane, uint32 planes, uint32 tileByteCount,
                          std::shared_ptr<dng_memory_block>& compressedBuffer,
                          std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                          std::unique_ptr<dng_memory_block>& subTileBlockBuffer,
                          bool usingMultipleThreads);

    /// Reads all tiles on the host's threads: file reads serialised, decoding
    /// in parallel.
    virtual void DoReadTiles(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                             dng_lossy_compressed_image* lossyImage, dng_fingerprint* tileDigest,
                             uint32 outerSamples, uint32 innerSamples, uint32 tilesDown,
                             uint32 tilesAcross, const uint64* tileOffset, const uint32* tileByteCount,
                             uint32 compressedSize, uint32 uncompressedSize);

    friend class dng_read_tiles_task;

private:
    bool ReadCompressedSamples(dng_host& host, const dng_ifd& ifd, dng_image& image,
                               const dng_rect& tileArea, uint32 plane, uint32 planes,
                               uint32 tileByteCount, const uint8* compressed, bool streamSwapsBytes,
                               std::unique_ptr<dng_memory_block>& uncompressedBuffer);

    std::unique_ptr<dng_memory_block> fJPEGTables;
};
