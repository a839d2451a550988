// JPEG XL code streams and containers: decoding into pixel buffers or
// images (with the file's Exif and XMP boxes), encoding images or pixel
// buffers, the encode settings and colour encodings of the DNG layer, and
// the chunked pixel source the encoder pulls regions from.

#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <jxl/codestream_header.h>
#include <jxl/color_encoding.h>
#include <jxl/parallel_runner.h>
#include <jxl/types.h>

#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_orientation.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_host;
class dng_image;
class dng_info;
class dng_stream;

/// Decodes one JPEG XL stream. Set the flags, call Decode once, then take
/// the results from the members. One thread at a time; libjxl may run its
/// own workers inside Decode.
class dng_jxl_decoder
{
public:
    dng_jxl_decoder();
    virtual ~dng_jxl_decoder();

    dng_jxl_decoder(const dng_jxl_decoder&) = delete;
    dng_jxl_decoder& operator=(const dng_jxl_decoder&) = delete;

    /// Decodes from the stream's position to its end. Throws 100000 "JXL
    /// decoder - JxlDecoderMake failed"; 100018 "JXL decoder" (detail: the
    /// failing call); 100006 "JXL_DEC_ERROR" for bad data; 100011
    /// "dng_jxl_io_buffer" for a truncated stream; 100001 "unsupported plane
    /// count" for colour channels other than 1 or 3; memory and cancel
    /// errors.
    virtual void Decode(dng_host& host, dng_stream& stream);

    /// Parses an Exif box (4-byte offset field, then TIFF) into fInfo.
    virtual void ProcessExifBox(dng_host& host, const uint8* data, uint32 size);
    /// With fInfo: an XMP box that parses becomes fInfo's XMP packet
    /// unless it already has one; one that does not parse is dropped.
    /// Throws 100005 when the copy cannot be allocated.
    virtual void ProcessXMPBox(dng_host& host, const uint8* data, uint32 size);
    /// Any other box; nothing here.
    virtual void ProcessBox(dng_host& host, const dng_string& type, const uint8* data, uint32 size);

    bool fReadBoxes = false;
    bool fDecodePixels = true;
    bool fSingleThreaded = false;
    bool fMainBufferOnly = false;
    bool fUsesOriginalProfile = false;
    uint32 fHeight = 0;
    uint32 fWidth = 0;
    uint32 fColorChannels = 3;
    uint32 fBitsPerSample = 8;
    uint32 fExponentBits = 0;
    uint32 fExtraChannels = 0;
    bool fHasPreview = false;
    dng_info* fInfo = nullptr;
    dng_orientation fOrientation;
    std::unique_ptr<JxlColorEncoding> fColorEncoding;
    std::unique_ptr<dng_memory_block> fICCProfile;
    std::unique_ptr<dng_image> fMainImage;
    std::unique_ptr<dng_memory_block> fMainPixelBlock;
    std::unique_ptr<dng_pixel_buffer> fMainPixelBuffer;
    std::unique_ptr<dng_image> fAlphaImage;
    bool fAlphaPremultiplied = false;

private:
    /// With fInfo, after a successful decode: the JPEG XL magic number, the
    /// missing EXIF, shared and IFD objects, and the first IFD's size,
    /// samples, orientation and first tile offset (where decoding started).
    void DescribeCodeStream(dng_host& host, const JxlBasicInfo& info, uint64 startPosition);
};

/// The magic number a dng_info gets when it describes a JPEG XL file.
constexpr uint32 kJXLMagic = 0x40010;

/// Colour description handed to the encoder.
class dng_jxl_color_info
{
public:
    std::unique_ptr<JxlColorEncoding> fJxlColorEncoding;
    std::shared_ptr<const dng_memory_block> fICCProfile;
    real32 fIntensityTarget = 0.0f;
};

/// The colour encoding a directory's JPEG XL tiles are written with when
/// their colour is none of the DNG colour-space codes (16-bit raw and gain
/// map data). A directory shares it read-only; copy to change.
class dng_jxl_color_space_info
{
public:
    explicit dng_jxl_color_space_info(const JxlColorEncoding& encoding) : fJxlColorEncoding(encoding) {}

    JxlColorEncoding fJxlColorEncoding;
};

/// The encoding of 16-bit raw-form data (proxies, raw and gain map
/// previews): grey for one plane, else RGB; D65; BT.2100 primaries; sRGB
/// transfer; perceptual intent; every other member zero.
JxlColorEncoding MakeJXLRawDataColorEncoding(uint32 planes);

/// Runs a decoder for boxes and basic information only. False when libjxl
/// refused the data (100018); other errors pass on.
bool ReadJXLMetadata(dng_host& host, dng_stream& stream, dng_info& info);

/// Whether the stream at its position is a bare code stream (when
/// `checkCodeStream`) or a container (when `checkContainer`) whose
/// metadata reads.
bool ParseJXLHeader(dng_host& host, dng_stream& stream, dng_info& info, bool checkCodeStream,
                    bool checkContainer);

/// 1 or 3 planes of ttByte, ttShort, ttFloat or ttHalfFloat.
bool SupportsJXL(const dng_image& image);

/// Settings for a quality level 0..13 (above counts as 13, 0 as 1).
std::unique_ptr<dng_jxl_encode_settings> MakeJXLEncodeSettingsForQuality(uint32 quality);

/// Replaces `encoding` by the encoding of a DNG colour-space code (0 to 4).
void MakeJXLColorEncoding(uint32 colorSpace, uint32 planes, std::unique_ptr<JxlColorEncoding>& encoding);

/// Encodes the whole image, or the pixel buffer's area, as a bare code
/// stream at the stream's position. Throws 100000 for unsupported pixel
/// types or plane counts ("Unsupported srcPixelType in EncodeJXL",
/// "Unsupported plane count in EncodeJXL"), 100017 "JXL encoder" (detail:
/// the call) when libjxl fails, 100003 "JXL encoder - user cancelled" when
/// the host cancels.
void EncodeJXLToStream(dng_host& host, dng_stream& stream, const dng_image& image,
                       const dng_jxl_encode_settings& settings, const dng_jxl_color_info& colorInfo);
void EncodeJXLToStream(dng_host& host, dng_stream& stream, const dng_pixel_buffer& buffer,
                       const dng_jxl_encode_settings& settings, const dng_jxl_color_info& colorInfo);
/// The same, in a JPEG XL container (signature and file-type boxes, the code
/// stream in a box) when `container` is set. Metadata boxes are not written
/// here.
void EncodeJXLToStream(dng_host& host, dng_stream& stream, const dng_pixel_buffer& buffer,
                       const dng_jxl_encode_settings& settings, const dng_jxl_color_info& colorInfo,
                       bool container);

/// First error raised inside an encode's parallel runner.
struct dng_jxl_runner_state
{
    dng_host* fHost = nullptr;
    std::atomic<int32> fErrorCode{0};
};

/// libjxl's parallel-runner callback over the host's area-task threads.
JxlParallelRetCode dng_jxl_parallel_runner(void* runnerOpaque, void* jpegxlOpaque,
                                           JxlParallelRunInit init, JxlParallelRunFunction func,
                                           uint32_t startRange, uint32_t endRange);

/// Source of pixel regions for the encoder: copies a rectangle of an image
/// or pixel buffer into a new interleaved block that stays alive until
/// released. The callbacks may run on several threads at once.
class dng_jxl_chunked_input
{
public:
    dng_jxl_chunked_input(dng_memory_allocator& allocator, const dng_image& image,
                          const JxlPixelFormat& format);
    dng_jxl_chunked_input(dng_memory_allocator& allocator, const dng_pixel_buffer& buffer,
                          const JxlPixelFormat& format);
    ~dng_jxl_chunked_input();

    dng_jxl_chunked_input(const dng_jxl_chunked_input&) = delete;
    dng_jxl_chunked_input& operator=(const dng_jxl_chunked_input&) = delete;

    /// Copies the stored format; null output or opaque does nothing.
    static void GetColorChannelsPixelFormat(void* opaque, JxlPixelFormat* pixelFormat);

    /// The region (x, y, width, height) relative to the source's top left,
    /// planes interleaved; `rowOffset` receives the bytes per row. Null for
    /// a null opaque. Throws 100005 when memory runs out, 100016 on size
    /// overflow, 100000 for rectangle overflow.
    static const void* GetColorChannelDataAt(void* opaque, size_t xpos, size_t ypos, size_t xsize,
                                             size_t ysize, size_t* rowOffset);

    /// Forgets a region; unknown addresses are ignored.
    static void ReleaseCurrentData(void* opaque, const void* buffer);

    /// Regions handed out and not yet released.
    size_t LiveCount();

private:
    dng_memory_allocator& fAllocator;
    const dng_image* fImage = nullptr;
    const dng_pixel_buffer* fBuffer = nullptr;
    JxlPixelFormat fFormat;
    std::mutex fMutex;
    std::unordered_map<const void*, std::shared_ptr<dng_memory_block>> fLive;
};
