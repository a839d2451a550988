// Images kept in their compressed form: one block of compressed bytes per
// tile, with the layout and codec values that produced them, so that they can
// be digested and written into a new file without recompressing.

#pragma once

#include <memory>
#include <vector>

#include <jxl/color_encoding.h>

#include "dng/dng_fingerprint.h"
#include "dng/dng_memory.h"
#include "dng/dng_point.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_basic_tag_set;
class dng_host;
class dng_ifd;
class dng_image;
class dng_image_writer;
class dng_jxl_encode_settings;
class dng_negative;
class dng_stream;

/// The compressed tiles of one image, in tile order (strips count as
/// full-width tiles). Filled once, then only read; not locked.
class dng_compressed_image_tiles
{
public:
    dng_compressed_image_tiles();
    virtual ~dng_compressed_image_tiles();

    dng_compressed_image_tiles(const dng_compressed_image_tiles&) = delete;
    dng_compressed_image_tiles& operator=(const dng_compressed_image_tiles&) = delete;

    /// Compresses `image` tile by tile with the layout and compression of
    /// `ifd` through the writer's tile encoder, on up to min(tiles, host
    /// threads) workers; every tile block holds that tile's complete
    /// compressed bytes. Throws what the writer's tile encoder throws,
    /// 100016 when a buffer size overflows, 100005 when memory runs out,
    /// 100003 on cancellation; the tiles not encoded then stay empty.
    virtual void EncodeTiles(dng_host& host, dng_image_writer& writer, const dng_image& image,
                             const dng_ifd& ifd);

    /// One block per tile; a block's logical size is the tile's byte count.
    std::vector<std::shared_ptr<dng_memory_block>> fData;
};

/// Compressed tiles plus the values needed to write them again.
class dng_lossy_compressed_image : public dng_compressed_image_tiles
{
public:
    dng_lossy_compressed_image();
    ~dng_lossy_compressed_image() override;

    /// The base operation, then records the IFD's sizes and codec values.
    void EncodeTiles(dng_host& host, dng_image_writer& writer, const dng_image& image,
                     const dng_ifd& ifd) override;

    /// Tables shared by all tiles; none here.
    virtual const dng_memory_block* JPEGTables() const { return nullptr; }

    /// Appends digests of data beyond the tiles; nothing here.
    virtual void AddExtraDigests(dng_host& host, std::vector<dng_fingerprint>& digests) const;

    /// Tiles across times tiles down of the recorded sizes (0 for a zero
    /// tile side).
    uint32 TileCount() const;

    /// Sum of the tiles' byte counts, each rounded up to even.
    uint64 PaddedDataSize() const;

    /// Writes every tile at the stream's position in tile order, each
    /// followed by a zero byte when odd, recording offsets and byte counts
    /// (without the pad) in `tags` by tile index. Stream errors pass on;
    /// throws 100000 for a missing tile.
    void WriteTiles(dng_stream& stream, dng_basic_tag_set& tags) const;

    /// MD5 over the per-tile MD5s (tile order) and then any extra digests.
    /// Tiles are hashed on the host's threads. Throws 100000 when a tile
    /// the recorded sizes call for is missing.
    dng_fingerprint FindDigest(dng_host& host) const;

    /// Rows, columns.
    dng_point fImageSize;
    dng_point fTileSize;
    bool fUsesStrips = false;
    uint32 fCompressionCode = 0;
    uint32 fBitsPerSample = 8;
    uint32 fRowInterleaveFactor = 1;
    uint32 fColumnInterleaveFactor = 1;
    /// Below 0 while not given.
    real32 fJXLDistance = -1.0f;
    int32 fJXLEffort = -1;
    int32 fJXLDecodeSpeed = -1;
};

/// Lossy JPEG tiles with their shared tables.
class dng_jpeg_image : public dng_lossy_compressed_image
{
public:
    dng_jpeg_image();
    ~dng_jpeg_image() override;

    const dng_memory_block* JPEGTables() const override { return fJPEGTables.get(); }

    /// Appends the MD5 of the tables when there are any.
    void AddExtraDigests(dng_host& host, std::vector<dng_fingerprint>& digests) const override;

    /// Checks the image is 8-bit, lays out an IFD for lossy JPEG tiles with
    /// the quality of JPEGQualityFor and encodes through the writer's tile
    /// encoder (the base writer has none for lossy JPEG: it throws 100000).
    /// Throws 100000 "Cannot JPEG encode non-byte image" for other pixel
    /// types, 100016 when the tile target overflows, 100003 on cancellation.
    void Encode(dng_host& host, const dng_negative& negative, dng_image_writer& writer,
                const dng_image& image);

    /// The JPEG quality for encoding `image` of `negative`: an image is large
    /// above 5,000,000 pixels or at the negative's original default final
    /// size; a colorimetric (scene-referred) negative gets 10 when large,
    /// else 8; otherwise 11 when large, else 10.
    static int32 JPEGQualityFor(const dng_negative& negative, const dng_image& image);

    static constexpr uint64 kLargeImagePixels = 5000000;

    std::unique_ptr<dng_memory_block> fJPEGTables;
};

/// JPEG XL tiles.
class dng_jxl_image : public dng_lossy_compressed_image
{
public:
    dng_jxl_image();
    ~dng_jxl_image() override;

    /// Encodes with the host's settings for `usage`. Throws as
    /// EncodeWithSettings.
    void Encode(dng_host& host, dng_image_writer& writer, const dng_image& image, uint32 usage,
                const dng_negative* negative);

    /// Lays out an IFD for JPEG XL tiles of about 1 MiB (float data stored
    /// as 16-bit floats) carrying `settings` and, when given, the colour
    /// encoding, and encodes. Throws 100000 "Unsupported image" unless
    /// SupportsJXL, "Unsupported pixel type" for types other than 8/16-bit
    /// unsigned and float, and the errors of EncodeTiles and the encoder.
    void EncodeWithSettings(dng_host& host, dng_image_writer& writer, const dng_image& image,
                            const dng_jxl_encode_settings& settings,
                            const JxlColorEncoding* colorEncoding);
};

/// The container the image reader fills while reading `ifd`, when its tiles
/// could be written again unchanged by the DNG version the host saves; null
/// otherwise.
std::unique_ptr<dng_lossy_compressed_image> MakeLossyCompressedImageForIFD(dng_host& host,
                                                                           const dng_ifd& ifd);
