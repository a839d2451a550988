// The writer of TIFF-structured files: rendered images as TIFF or BigTIFF,
// the image data of any directory (strips or tiles, predictors, LZW,
// deflate, lossless JPEG and JPEG XL compression, spread over the host's
// area-task threads while the tiles stay in file order), and the
// preparation of the metadata copy that a saved file embeds.
//
// A writer has no state: make one on the stack per save. Every step is a
// virtual operation so that a subclass can replace one of them (for example
// the tile encoder) and change every file the writer produces.
//
// Thread rules: one thread uses a writer at a time; worker threads are
// started only by DoWriteTiles, through the host.
#pragma once
#include <functional>
#include <memory>
#include "dng/dng_fingerprint.h"
#include "dng/dng_memory.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_basic_tag_set;
class dng_color_space;
class dng_host;
class dng_ifd;
class dng_image;
class dng_jpeg_preview;
class dng_lossy_compressed_image;
class dng_metadata;
class dng_negative;
class dng_pixel_buffer;
class dng_preview_collection;
class dng_rect;
class dng_resolution;
class dng_stream;

/// Gain map description handed to the TIFF writer with an HDR gain map
/// image: the gain map's metadata block (may be null), written as tag 52557
/// of the gain map's directory.
struct dng_gain_map_info
{
    std::shared_ptr<const dng_memory_block> fMetadata;
};

/// TIFF LZW encoder (codes most significant bit first, Clear 256,
/// End-of-Information 257, 9 to 12 bit codes with the early width change).
class dng_lzw_compressor : private dng_uncopyable
{
public:
    dng_lzw_compressor();

    /// Compresses `count` bytes into `dst` (at most `dstCapacity` bytes) and
    /// returns the output byte count. The output is Clear, the codes and
    /// End-of-Information; a table about to hand out code 4093 is reset with
    /// a Clear code instead. Throws dng_error_overflow (100016)
    /// "Compression output buffer overflow" when the output would not fit.
    uint32 Compress(const uint8* src, uint32 count, uint8* dst, uint32 dstCapacity);

private:
    struct node
    {
        int16 fFinal;
        int16 fSonEven;
        int16 fSonOdd;
        int16 fBrother;
    };

    static constexpr uint32 kTableSize = 4096;

    void ResetTable();
    void PutCode(uint32 code, uint32 width);

    node fTable[kTableSize];
    uint32 fNextCode = 0;
    uint32 fCodeWidth = 0;

    uint8* fDst = nullptr;
    uint32 fDstCapacity = 0;
    uint64 fBitCount = 0;
};

/// Converts one 32-bit float to a 16-bit half float (round to nearest, ties
/// away from zero; 65520 and above become infinity).
uint16 DNGFloatToHalf(uint32 bits);

/// Converts one 32-bit float to the 24-bit float form (1 sign bit, 7
/// exponent bits with bias 63, 16 mantissa bits; truncating). The three
/// bytes are sign|exponent, mantissa high, mantissa low.
void DNGFloatToFP24(uint32 bits, uint8* dst);

/// Builds the directory record of an HDR gain map image: NewSubFileType 32,
/// photometric 52553, one or three planes. With `lossyImage` its
/// compression and layout are copied; otherwise `compression` is used with
/// one strip (1) or 128 KiB strips (others; deflate also gets predictor 3
/// for float data, else 2). Throws dng_error_unknown "Invalid image plane
/// count for MakeGainMapIFD" for other plane counts. The caller owns the
/// result.
std::unique_ptr<dng_ifd> MakeGainMapIFD(const dng_image& gainMap, const dng_lossy_compressed_image* lossyImage,
                                        uint32 compression);

class dng_image_writer : private dng_uncopyable
{
public:
    dng_image_writer();
    virtual ~dng_image_writer();

    /// JPEG encoding entry for subclasses that have a JPEG encoder. The base
    /// throws dng_error_unknown (100000) "No JPEG encoder".
    virtual void EncodeJPEGImage(dng_host& host, const dng_image& image, dng_stream& stream, uint32 quality);

    /// Writes every strip or tile of `image` as `ifd` describes at the
    /// stream's position and stores their absolute offsets and byte counts
    /// (without the pad byte an odd piece gets) in `basicTags`. With `digest`
    /// it receives the MD5 over the MD5s of the written tiles in tile order.
    /// `fakeChannels` above 1 stores that many neighbouring pixels as the
    /// planes of one pixel. Throws the compression errors listed at
    /// WriteTile and EncodePredictor, 100003 on cancellation, stream errors.
    /// After a failure the stream holds the tiles written so far.
    virtual void WriteImage(dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& basicTags, dng_stream& stream,
                            const dng_image& image, uint32 fakeChannels = 1, dng_fingerprint* digest = nullptr);

    /// Writes `image` as a TIFF file to `stream` with the colour space's ICC
    /// profile (none for a null space or one without a profile); otherwise
    /// as WriteTIFFWithProfile.
    void WriteTIFF(dng_host& host, dng_stream& stream, const dng_image& image, uint32 photometricInterpretation,
                   uint32 compression, const dng_metadata* metadata = nullptr, const dng_color_space* space = nullptr,
                   const dng_resolution* resolution = nullptr, const dng_jpeg_preview* thumbnail = nullptr,
                   const dng_memory_block* imageResources = nullptr, int32 metadataSubset = -1,
                   bool hasTransparency = false, bool allowBigTIFF = true, const dng_image* gainMapImage = nullptr,
                   std::shared_ptr<const dng_gain_map_info> gainMapInfo = {}, bool useHalfFloat = false,
                   const void* gainMapProfileData = nullptr, uint32 gainMapProfileSize = 0);

    /// Writes `image` as a TIFF file: header, main directory with the
    /// image-structure tags, resolution, ICC profile, XMP, IPTC, image
    /// resources and EXIF/GPS directories, an optional gain map directory,
    /// then the image data. Compressions 1, 5, 7, 8 and 52546 are accepted.
    /// The caller's metadata is not changed (a prepared copy is embedded).
    /// The file is classic TIFF unless `allowBigTIFF` is set and the data
    /// ends past 0xFEFFFFFF. Throws dng_error_image_too_big_tiff (100014)
    /// after writing the data when a classic file would pass 4 GiB and
    /// BigTIFF is not allowed; the errors of WriteImage, PrepareMetadata and
    /// the tag sets; stream errors. On failure the stream keeps what was
    /// written.
    virtual void WriteTIFFWithProfile(dng_host& host, dng_stream& stream, const dng_image& image,
                                      uint32 photometricInterpretation, uint32 compression,
                                      const dng_metadata* metadata, const void* profileData, uint32 profileSize,
                                      const dng_resolution* resolution, const dng_jpeg_preview* thumbnail,
                                      const dng_memory_block* imageResources, int32 metadataSubset,
                                      bool hasTransparency, bool allowBigTIFF, const dng_image* gainMapImage,
                                      std::shared_ptr<const dng_gain_map_info> gainMapInfo, bool useHalfFloat,
                                      const void* gainMapProfileData, uint32 gainMapProfileSize);

    /// Writes a DNG file from a negative with `metadata` and the defaults of
    /// WriteDNG's options. As the full form below.
    virtual void WriteDNGWithMetadata(dng_host& host, dng_stream& stream, const dng_negative& negative,
                                      const dng_metadata& metadata);

    /// Brings the EXIF record and the XMP of `metadata` into agreement,
    /// stamps `software` (may be null), records the document operation for
    /// `dstMIME`, keeps only the groups `metadataSubset` selects (-1: all;
    /// other negative values: clear bits remove groups; 0 or more: set bits
    /// keep groups) and adapts IPTC and the XMP to the destination type
    /// ("image/dng", "image/tiff", ...). A metadata object without XMP or
    /// EXIF is left alone. XMP toolkit and allocation errors propagate; the
    /// metadata may then be partly changed.
    virtual void PrepareMetadata(dng_host& host, dng_metadata& metadata, int32 metadataSubset, const char* dstMIME,
                                 const char* software);

    /// Sets the EXIF ColorSpace to 1 when the profile is byte for byte the
    /// built-in sRGB profile, else to 65535. Does nothing without EXIF, a
    /// profile or a size.
    virtual void UpdateExifColorSpace(dng_metadata& metadata, const void* profileData, uint32 profileSize);

    /// Bytes of the compression output buffer for `uncompressedSize` bytes
    /// of one tile: LZW 2n + 1024, lossless JPEG of 8-bit data 2n, deflate
    /// n + n / 256 + 64, else 0. Throws 100016 on overflow.
    virtual uint32 CompressedBufferSize(const dng_ifd& ifd, uint32 uncompressedSize);

    /// Applies the IFD's predictor in place. Throws dng_error_unknown for an
    /// unknown predictor or a sample type the predictor does not support,
    /// and "Row step may not be negative". `tempBuffer` may be replaced by a
    /// larger block from the host.
    virtual void EncodePredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& buffer,
                                 std::unique_ptr<dng_memory_block>& tempBuffer);

    /// Swaps the bytes of every 16- or 32-bit sample of the buffer's rows.
    virtual void ByteSwapBuffer(dng_host& host, dng_pixel_buffer& buffer);

    /// Compresses one prepared tile buffer and writes it at the stream's
    /// position. `usage` is 1 on a worker thread. Throws dng_error_overflow
    /// "Compression output buffer overflow", dng_error_memory for a deflate
    /// failure, dng_error_unknown for an unsupported compression.
    virtual void WriteTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_pixel_buffer& buffer,
                           std::unique_ptr<dng_memory_block>& compressedBuffer, uint32 usage);

    /// Fetches `tileArea` of the image into the uncompressed buffer (zeros
    /// or repeated edges outside the image), reorders sub-tile blocks,
    /// converts floats to 16 or 24 bits, applies the predictor and calls
    /// WriteTile.
    virtual void WriteTileFromImage(dng_host& host, const dng_ifd& ifd, dng_stream& stream, const dng_image& image,
                                    const dng_rect& tileArea, uint32 fakeChannels,
                                    std::unique_ptr<dng_memory_block>& compressedBuffer,
                                    std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                                    std::unique_ptr<dng_memory_block>& subTileBlockBuffer,
                                    std::unique_ptr<dng_memory_block>& tempBuffer, uint32 usage);

    /// Encodes the tiles on the host's area-task threads and writes them in
    /// tile order. The first failure stops every thread and reaches the
    /// caller once.
    virtual void DoWriteTiles(dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& basicTags, dng_stream& stream,
                              const dng_image& image, uint32 fakeChannels, uint32 tilesDown, uint32 tilesAcross,
                              uint32 compressedSize, uint32 uncompressedSize, dng_fingerprint* digest);

    // ---- DNG files (dng_image_writer_dng.cpp) -----------------------------

    /// Writes `negative` as a DNG file with its own metadata; see the full
    /// WriteDNGWithMetadata.
    void WriteDNG(dng_host& host, dng_stream& stream, dng_negative& negative,
                  const dng_preview_collection* previews = nullptr, uint32 maxBackwardVersion = 0x01070000,
                  bool uncompressed = false, bool allowBigTIFF = true, const dng_image* gainMapImage = nullptr,
                  const dng_lossy_compressed_image* gainMapLossy = nullptr,
                  std::shared_ptr<const dng_gain_map_info> gainMapInfo = {}, const void* gainMapProfileData = nullptr,
                  uint32 gainMapProfileSize = 0);

    /// Writes `negative` as a complete DNG file embedding a prepared copy of
    /// `metadata`: IFD 0 (thumbnail when `previews` has one), the raw IFD,
    /// transparency mask, depth map, enhanced image, gain map, semantic
    /// masks and further previews as SubIFDs, extra camera profiles, opcode
    /// lists and big tables. DNGBackwardVersion never exceeds
    /// `maxBackwardVersion`; `uncompressed` stores the images the writer
    /// encodes itself without compression; `allowBigTIFF` permits BigTIFF
    /// once the file reaches 4 GiB. Missing digests are computed and stored
    /// in the negative, stale ones cleared. Throws dng_error_unknown
    /// "dngBackwardVersion too high", "No JPEG compressed image", "No JXL
    /// compressed image", "Header size logic error", "Bad maxNonHeaderSize
    /// estimate", "Overflow in Floor_uint32"; dng_error_image_too_big_dng
    /// (100013) when a classic file passes 4 GiB without BigTIFF (the stream
    /// then holds a partial file); the errors of the image data path, the
    /// tag sets and metadata preparation. Caller's thread only; tiles may be
    /// compressed on the host's threads.
    virtual void WriteDNGWithMetadata(dng_host& host, dng_stream& stream, dng_negative& negative,
                                      const dng_metadata& metadata, const dng_preview_collection* previews,
                                      uint32 maxBackwardVersion, bool uncompressed, bool allowBigTIFF,
                                      const dng_image* gainMapImage, const dng_lossy_compressed_image* gainMapLossy,
                                      std::shared_ptr<const dng_gain_map_info> gainMapInfo,
                                      const void* gainMapProfileData, uint32 gainMapProfileSize);

    /// Chooses the layout of an extra image's directory (mask, depth,
    /// enhanced, semantic mask): copied from `lossy` when given, else
    /// uncompressed, deflate (float; 32-bit from backward version 1.4) or
    /// lossless JPEG tiles. Float sources get SampleFormat 3.
    static void SetupExtraImageCompression(const dng_image& image, bool uncompressed, uint32 maxBackwardVersion,
                                           dng_ifd& ifd, const dng_lossy_compressed_image* lossy);

    // ---- end of the DNG file block -----------------------------------------

    /// Rearranges the buffer's rows into SubTileBlockSize blocks, block
    /// after block.
    void ReorderSubTileBlocks(const dng_ifd& ifd, const dng_pixel_buffer& buffer,
                              std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                              std::unique_ptr<dng_memory_block>& subTileBlockBuffer);
};

/// Writes a whole file through `write`, into a temporary beside `path`
/// that replaces the target only when everything succeeded (the target
/// keeps its permission bits); on any failure the temporary is removed and
/// the target is left as it was. Throws 100008 for an empty path or when no
/// temporary can be made, 100010 when the written size on disk falls short
/// or the target cannot be replaced, and whatever `write` throws.
void WriteFileThroughTemporary(const char* path, bool bigEndian,
                               const std::function<void(dng_stream&)>& write);

/// Writes a TIFF file at `path` through a temporary file in the same folder
/// that replaces `path` only when the whole write succeeded; on failure the
/// temporary is removed and an existing file at `path` is untouched. Takes
/// the arguments of WriteTIFF after the stream. Throws 100008 when the
/// temporary cannot be created, 100010 when writing or replacing fails, and
/// the writer's errors.
void WriteTIFFFile(dng_image_writer& writer, dng_host& host, const char* path, const dng_image& image,
                   uint32 photometricInterpretation, uint32 compression, const dng_metadata* metadata = nullptr,
                   const dng_color_space* space = nullptr, const dng_resolution* resolution = nullptr,
                   int32 metadataSubset = -1, bool hasTransparency = false, bool allowBigTIFF = true,
                   bool useHalfFloat = false, bool bigEndian = false);

/// Writes `negative` as a DNG file at `path` through a temporary file in the
/// same folder that replaces `path` only when the whole write succeeded; an
/// existing file is untouched on failure. Options as WriteDNG. Throws 100008
/// when the temporary cannot be created, 100010 when writing or replacing
/// fails, and the writer's errors.
void WriteDNGFile(dng_image_writer& writer, dng_host& host, const char* path, dng_negative& negative,
                  const dng_preview_collection* previews = nullptr, uint32 maxBackwardVersion = 0x01070000,
                  bool uncompressed = false, bool allowBigTIFF = true, bool bigEndian = false);
