// Contracts are in dng_jxl.h.
//
// The installed libjxl offers whole-frame encoding only; the encoder below
// asks the chunked pixel source for the whole frame as one region and
// drains the encoder's output into the stream, so the region callbacks stay
// the single way pixels reach libjxl.

#include "dng/dng_jxl.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/parallel_runner.h>
#include <jxl/resizable_parallel_runner.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_image.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_exif.h"
#include "dng/dng_shared.h"
#include "dng/dng_range_parallel_task.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_xmp.h"

namespace
{

constexpr uint32 kInputBufferSize = 17825792;
constexpr uint32 kInputChunk = 8388608;
constexpr uint32 kMinICCProfileSize = 132;
constexpr uint64 kMaxBoxSize = 134217728;
constexpr uint32 kBoxDrainSize = 65536;
// Pixel memory up to this size comes as a memory block; above it, raw memory
// with room to align the data.
constexpr uint64 kMaxPixelBlockBytes = uint64(1) << 31;
constexpr uint32 kRawPixelSlack = 160;
constexpr uintptr_t kRawPixelAlign = 32;
constexpr uint32 kOutputChunk = 1024 * 1024;

void* JxlAlloc(void* opaque, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return nullptr;
    try
    {
        return static_cast<dng_memory_allocator*>(opaque)->DoMalloc((uint32)size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void JxlFree(void* opaque, void* address)
{
    if (address)
        static_cast<dng_memory_allocator*>(opaque)->DoFree(address);
}

JxlMemoryManager MakeMemoryManager(dng_host& host)
{
    JxlMemoryManager manager;
    manager.opaque = &host.Allocator();
    manager.alloc = JxlAlloc;
    manager.free = JxlFree;
    return manager;
}

[[noreturn]] void ThrowDecoder(const char* call)
{
    Throw_dng_error(dng_error_jxl_decoder, "JXL decoder", call);
}

struct decoder_guard
{
    JxlDecoder* fDecoder = nullptr;
    void* fRunner = nullptr;
    ~decoder_guard()
    {
        if (fDecoder)
            JxlDecoderDestroy(fDecoder);
        if (fRunner)
            JxlResizableParallelRunnerDestroy(fRunner);
    }
};

struct image_out_state
{
    dng_pixel_buffer* fBuffer = nullptr;
    uint32 fPlanes = 0;
    uint32 fPixelType = 0;
};

void ImageOutCallback(void* opaque, size_t x, size_t y, size_t count, const void* pixels)
{
    auto* state = static_cast<image_out_state*>(opaque);
    const dng_rect area((int32)y, (int32)x, (int32)y + 1, (int32)(x + count));
    dng_pixel_buffer src(area, 0, state->fPlanes, state->fPixelType, pc_interleaved,
                         const_cast<void*>(pixels));
    state->fBuffer->CopyArea(src, area, 0, 0, state->fPlanes);
}

dng_string BoxTypeString(const JxlBoxType& type)
{
    char text[5] = {type[0], type[1], type[2], type[3], 0};
    dng_string s;
    s.Set(text);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------

dng_jxl_decoder::dng_jxl_decoder() = default;

dng_jxl_decoder::~dng_jxl_decoder() = default;

void dng_jxl_decoder::Decode(dng_host& host, dng_stream& stream)
{
    JxlMemoryManager manager = MakeMemoryManager(host);
    decoder_guard guard;
    guard.fDecoder = JxlDecoderCreate(&manager);
    if (!guard.fDecoder)
        Throw_dng_error(dng_error_unknown, "JXL decoder - JxlDecoderMake failed");
    JxlDecoder* dec = guard.fDecoder;

    if (JxlDecoderSetKeepOrientation(dec, JXL_TRUE) != JXL_DEC_SUCCESS)
        ThrowDecoder("JxlDecoderSetKeepOrientation");

    guard.fRunner = JxlResizableParallelRunnerCreate(&manager);
    if (!guard.fRunner)
        ThrowDecoder("JxlDecoderSetParallelRunner");
    JxlResizableParallelRunnerSetThreads(guard.fRunner,
                                         fSingleThreaded ? 1 : std::max<uint32>(1, host.AreaTaskThreadCount()));
    if (JxlDecoderSetParallelRunner(dec, JxlResizableParallelRunner, guard.fRunner) !=
        JXL_DEC_SUCCESS)
        ThrowDecoder("JxlDecoderSetParallelRunner");

    int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING;
    if (fDecodePixels)
        events |= JXL_DEC_FRAME | JXL_DEC_FULL_IMAGE;
    if (fReadBoxes)
        events |= JXL_DEC_BOX;
    if (JxlDecoderSubscribeEvents(dec, events) != JXL_DEC_SUCCESS)
        ThrowDecoder("JxlDecoderSubscribeEvents");
    if (JxlDecoderSetDecompressBoxes(dec, JXL_TRUE) != JXL_DEC_SUCCESS)
        ThrowDecoder("JxlDecoderSetDecompressBoxes");

    // The input buffer holds the unconsumed bytes followed by the next chunk.
    const uint64 startPosition = stream.Position();
    const uint64 streamEnd = stream.Length();
    const uint32 bufferSize =
        (uint32)std::min<uint64>(kInputBufferSize, std::max<uint64>(streamEnd - std::min(streamEnd, stream.Position()), 1));
    std::unique_ptr<dng_memory_block> input(host.Allocate(bufferSize));
    uint8* inputData = input->Buffer_uint8();
    uint32 inputCount = 0;
    bool inputClosed = false;

    JxlBasicInfo info;
    std::memset(&info, 0, sizeof(info));
    bool haveBasicInfo = false;
    image_out_state outState;
    // Pixel memory above what a memory block can hold (image mode only).
    std::unique_ptr<uint8, decltype(&std::free)> rawPixels(nullptr, &std::free);

    std::vector<uint8> box;
    size_t boxFilled = 0;
    bool boxActive = false;
    // A box that decompresses past the collection limit is drained into this
    // scratch buffer and dropped; the rest of the file still decodes.
    bool boxSkipping = false;
    std::vector<uint8> boxDrain;
    JxlBoxType boxType = {0, 0, 0, 0};

    auto finishBox = [&]()
    {
        if (!boxActive)
            return;
        boxActive = false;
        const size_t unused = JxlDecoderReleaseBoxBuffer(dec);
        if (boxSkipping)
        {
            boxSkipping = false;
            box.clear();
            box.shrink_to_fit();
            return;
        }
        const size_t size = box.size() - std::min(unused, box.size());
        const uint32 size32 = (uint32)std::min<size_t>(size, 0xFFFFFFFFu);
        if (std::memcmp(boxType, "xml ", 4) == 0 || std::memcmp(boxType, "XML ", 4) == 0)
            ProcessXMPBox(host, box.data(), size32);
        else if (std::memcmp(boxType, "Exif", 4) == 0)
            ProcessExifBox(host, box.data(), size32);
        else
            ProcessBox(host, BoxTypeString(boxType), box.data(), size32);
        box.clear();
    };

    for (;;)
    {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        switch (status)
        {
        case JXL_DEC_SUCCESS:
            finishBox();
            if (haveBasicInfo && fInfo)
                DescribeCodeStream(host, info, startPosition);
            return;

        case JXL_DEC_ERROR:
            Throw_dng_error(dng_error_bad_format, "JXL_DEC_ERROR");

        case JXL_DEC_NEED_MORE_INPUT:
        {
            const uint32 unconsumed = (uint32)JxlDecoderReleaseInput(dec);
            if (stream.Position() >= streamEnd)
            {
                // A box reader may wait for a further box: telling it the
                // input ended lets it finish. Anything else is truncated.
                if (inputClosed || !fReadBoxes)
                    Throw_dng_error(dng_error_end_of_file, "dng_jxl_io_buffer");
                if (JxlDecoderSetInput(dec, inputData + (inputCount - unconsumed), unconsumed) !=
                    JXL_DEC_SUCCESS)
                    ThrowDecoder("JxlDecoderSetInput");
                JxlDecoderCloseInput(dec);
                inputClosed = true;
                break;
            }
            const uint32 chunk = (uint32)std::min<uint64>(streamEnd - stream.Position(), kInputChunk);
            uint8* keep = inputData + (inputCount - unconsumed);
            if ((uint64)inputCount + chunk > bufferSize)
            {
                std::memmove(inputData, keep, unconsumed);
                keep = inputData;
            }
            const uint32 chunkRoom = bufferSize - (uint32)(keep - inputData) - unconsumed;
            const uint32 toRead = std::min(chunk, chunkRoom);
            stream.Get(keep + unconsumed, toRead);
            inputCount = (uint32)(keep - inputData) + unconsumed + toRead;
            if (JxlDecoderSetInput(dec, keep, unconsumed + toRead) != JXL_DEC_SUCCESS)
                ThrowDecoder("JxlDecoderSetInput");
            break;
        }

        case JXL_DEC_BASIC_INFO:
            if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS)
                ThrowDecoder("JxlDecoderGetBasicInfo");
            haveBasicInfo = true;
            fWidth = info.xsize;
            fHeight = info.ysize;
            fColorChannels = info.num_color_channels;
            fBitsPerSample = info.bits_per_sample;
            fExponentBits = info.exponent_bits_per_sample;
            fExtraChannels = info.num_extra_channels;
            fHasPreview = info.have_preview != 0;
            fUsesOriginalProfile = info.uses_original_profile != 0;
            fOrientation = dng_orientation::FromTIFF((uint32)info.orientation);
            break;

        case JXL_DEC_COLOR_ENCODING:
        {
            JxlColorEncoding encoding;
            if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                                   &encoding) == JXL_DEC_SUCCESS)
            {
                fColorEncoding = std::make_unique<JxlColorEncoding>(encoding);
            }
            else
            {
                size_t size = 0;
                if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
                    JXL_DEC_SUCCESS)
                    ThrowDecoder("JxlDecoderGetICCProfileSize");
                if (size >= kMinICCProfileSize && size <= 0xFFFFFFFFu)
                {
                    std::unique_ptr<dng_memory_block> icc(host.Allocate((uint32)size));
                    if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                                       icc->Buffer_uint8(), size) != JXL_DEC_SUCCESS)
                        ThrowDecoder("JxlDecoderGetColorAsICCProfile");
                    fICCProfile = std::move(icc);
                }
            }
            break;
        }

        case JXL_DEC_FRAME:
        {
            JxlFrameHeader header;
            if (JxlDecoderGetFrameHeader(dec, &header) != JXL_DEC_SUCCESS)
                ThrowDecoder("JxlDecoderGetFrameHeader");
            break;
        }

        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
        {
            if (fColorChannels != 1 && fColorChannels != 3)
                Throw_dng_error(dng_error_not_yet_implemented, "unsupported plane count");
            const bool alpha = info.alpha_bits != 0 && !fMainBufferOnly;
            const uint32 planes = fColorChannels + (alpha ? 1 : 0);
            JxlPixelFormat format;
            uint32 pixelType;
            if (fExponentBits != 0)
            {
                format.data_type = JXL_TYPE_FLOAT;
                pixelType = ttFloat;
            }
            else if (fBitsPerSample <= 8)
            {
                format.data_type = JXL_TYPE_UINT8;
                pixelType = ttByte;
            }
            else
            {
                format.data_type = JXL_TYPE_UINT16;
                pixelType = ttShort;
            }
            format.num_channels = planes;
            format.endianness = JXL_NATIVE_ENDIAN;
            format.align = 0;

            const dng_rect bounds(0, 0, (int32)fHeight, (int32)fWidth);
            // Sized in 64 bits: a large image must not wrap to a small block.
            const uint64 bytes = SafeUnsignedMult(
                SafeUnsignedMult((uint64)fHeight, (uint64)TagTypeSize(pixelType)),
                SafeUnsignedMult((uint64)planes, (uint64)fWidth));
            fMainPixelBuffer.reset();
            fMainPixelBlock.reset();
            rawPixels.reset();
            void* pixels = nullptr;
            if (bytes <= kMaxPixelBlockBytes)
            {
                fMainPixelBlock.reset(host.Allocate((uint32)bytes));
                pixels = fMainPixelBlock->Buffer();
            }
            else
            {
                // Callers of the buffer mode take over a memory block.
                if (fMainBufferOnly)
                    Throw_dng_error(dng_error_unknown,
                                    "Expected dng_memory_block use for pixel buffer JXL decode");
                rawPixels.reset(static_cast<uint8*>(
                    std::malloc(SafeAdd(bytes, (uint64)kRawPixelSlack))));
                if (!rawPixels)
                    Throw_dng_error(dng_error_memory);
                const uintptr_t at = reinterpret_cast<uintptr_t>(rawPixels.get());
                pixels = reinterpret_cast<void*>((at + kRawPixelAlign - 1) &
                                                 ~(uintptr_t)(kRawPixelAlign - 1));
            }
            fMainPixelBuffer = std::make_unique<dng_pixel_buffer>(
                bounds, 0, planes, pixelType, pc_row_interleaved, pixels);

            if (!fMainBufferOnly)
            {
                fMainImage.reset(host.MakeImage(bounds, fColorChannels, pixelType));
                if (alpha)
                {
                    fAlphaImage.reset(host.MakeImage(bounds, 1, pixelType));
                    fAlphaPremultiplied = info.alpha_premultiplied != 0;
                }
            }

            outState.fBuffer = fMainPixelBuffer.get();
            outState.fPlanes = planes;
            outState.fPixelType = pixelType;
            if (JxlDecoderSetImageOutCallback(dec, &format, ImageOutCallback, &outState) !=
                JXL_DEC_SUCCESS)
                ThrowDecoder("JxlDecoderSetImageOutCallback");
            break;
        }

        case JXL_DEC_FULL_IMAGE:
            if (!fMainBufferOnly && fMainImage && fMainPixelBuffer)
            {
                dng_pixel_buffer colour = *fMainPixelBuffer;
                colour.fPlanes = fColorChannels;
                fMainImage->Put(colour);
                if (fAlphaImage)
                {
                    const uint32 planes = fMainPixelBuffer->fPlanes;
                    if (planes != 2 && planes != 4)
                        Throw_dng_error(dng_error_unknown,
                                        "Unsupported plane count in dng_stage_put_alpha_buffer");
                    dng_pixel_buffer alpha = *fMainPixelBuffer;
                    alpha.fData = fMainPixelBuffer->DirtyPixel(fMainPixelBuffer->fArea.t,
                                                               fMainPixelBuffer->fArea.l, planes - 1);
                    alpha.fPlane = 0;
                    alpha.fPlanes = 1;
                    fAlphaImage->Put(alpha);
                }
                // The images hold the pixels now; the decode buffer is as
                // large again and no caller of image mode reads it.
                fMainPixelBuffer.reset();
                fMainPixelBlock.reset();
                rawPixels.reset();
            }
            break;

        case JXL_DEC_BOX:
        {
            finishBox();
            if (JxlDecoderGetBoxType(dec, boxType, JXL_TRUE) != JXL_DEC_SUCCESS)
                ThrowDecoder("JxlDecoderGetBoxType");
            uint64_t rawSize = 0;
            if (JxlDecoderGetBoxSizeRaw(dec, &rawSize) != JXL_DEC_SUCCESS)
                ThrowDecoder("JxlDecoderGetBoxSizeRaw");
            if (std::memcmp(boxType, "jxlc", 4) == 0 || rawSize > kMaxBoxSize)
                break;
            boxSkipping = false;
            box.assign(4096, 0);
            boxFilled = 0;
            if (JxlDecoderSetBoxBuffer(dec, box.data(), box.size()) != JXL_DEC_SUCCESS)
                ThrowDecoder("JxlDecoderSetBoxBuffer");
            boxActive = true;
            break;
        }

        case JXL_DEC_BOX_NEED_MORE_OUTPUT:
        {
            const size_t unused = JxlDecoderReleaseBoxBuffer(dec);
            if (boxSkipping || box.size() >= kMaxBoxSize)
            {
                // A compressed box can expand far beyond its stored size:
                // past the limit it is read through and dropped.
                if (!boxSkipping)
                {
                    boxSkipping = true;
                    box.clear();
                    box.shrink_to_fit();
                    boxDrain.resize(kBoxDrainSize);
                }
                if (JxlDecoderSetBoxBuffer(dec, boxDrain.data(), boxDrain.size()) !=
                    JXL_DEC_SUCCESS)
                    ThrowDecoder("JxlDecoderSetBoxBuffer");
                break;
            }
            boxFilled = box.size() - unused;
            box.resize(box.size() * 2);
            if (JxlDecoderSetBoxBuffer(dec, box.data() + boxFilled, box.size() - boxFilled) !=
                JXL_DEC_SUCCESS)
                ThrowDecoder("JxlDecoderSetBoxBuffer");
            break;
        }

        default:
            Throw_dng_error(dng_error_bad_format, "unhandled jxl decoder status");
        }
    }
}

void dng_jxl_decoder::DescribeCodeStream(dng_host& host, const JxlBasicInfo& info,
                                          uint64 startPosition)
{
    // Marks the information as describing a JPEG XL file and gives it the
    // directory a TIFF file would have, so callers can size and place the
    // image without decoding it.
    fInfo->fMagic = kJXLMagic;
    if (!fInfo->fExif)
        fInfo->fExif.reset(host.MakeExif());
    if (!fInfo->fShared)
        fInfo->fShared.reset(host.MakeShared());
    if (fInfo->fIFD.empty() || !fInfo->fIFD[0])
    {
        std::unique_ptr<dng_ifd> ifd(host.MakeIFD());
        if (fInfo->fIFD.empty())
            fInfo->fIFD.push_back(std::move(ifd));
        else
            fInfo->fIFD[0] = std::move(ifd);
    }

    dng_ifd& ifd = *fInfo->fIFD[0];
    ifd.fImageWidth = info.xsize;
    ifd.fImageLength = info.ysize;
    ifd.fSamplesPerPixel = info.num_color_channels;
    for (uint32 i = 0; i < dng_ifd::kMaxSamplesPerPixel; ++i)
    {
        ifd.fBitsPerSample[i] = info.bits_per_sample;
        ifd.fSampleFormat[i] = info.exponent_bits_per_sample != 0 ? 3 : 1;
    }
    ifd.fOrientation = (uint32)info.orientation;
    ifd.fTileOffset[0] = startPosition;
}

void dng_jxl_decoder::ProcessExifBox(dng_host& host, const uint8* data, uint32 size)
{
    if (!fInfo || size < 5)
        return;
    dng_stream tiff(data + 4, size - 4);
    fInfo->Parse(host, tiff);
}

void dng_jxl_decoder::ProcessXMPBox(dng_host& host, const uint8* data, uint32 size)
{
    if (!fInfo)
        return;
    try
    {
        dng_xmp check(host.Allocator());
        check.Parse(host, data, size);
    }
    catch (...)
    {
        return;
    }
    if (fInfo->fXMPBlock)
        return;
    std::unique_ptr<dng_memory_block> block(host.Allocate(size));
    if (size)
        std::memcpy(block->Buffer(), data, size);
    fInfo->fXMPBlock = std::move(block);
}

void dng_jxl_decoder::ProcessBox(dng_host&, const dng_string&, const uint8*, uint32)
{
}

// ---------------------------------------------------------------------------

bool ReadJXLMetadata(dng_host& host, dng_stream& stream, dng_info& info)
{
    dng_jxl_decoder decoder;
    decoder.fReadBoxes = true;
    decoder.fDecodePixels = false;
    decoder.fInfo = &info;
    try
    {
        decoder.Decode(host, stream);
    }
    catch (const dng_exception& e)
    {
        if (e.ErrorCode() == dng_error_jxl_decoder)
            return false;
        throw;
    }
    return true;
}

bool ParseJXLHeader(dng_host& host, dng_stream& stream, dng_info& info, bool checkCodeStream,
                    bool checkContainer)
{
    const uint64 start = stream.Position();
    const uint64 length = stream.Length();
    const uint64 remaining = length - std::min(length, start);
    if (checkCodeStream && remaining >= 2)
    {
        uint8 sig[2];
        stream.Get(sig, 2);
        stream.SetReadPosition(start);
        if (sig[0] == 0xFF && sig[1] == 0x0A && ReadJXLMetadata(host, stream, info))
            return true;
        stream.SetReadPosition(start);
    }
    if (checkContainer && remaining >= 12)
    {
        static const uint8 kSignature[12] = {0, 0, 0, 0x0C, 0x4A, 0x58, 0x4C, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
        uint8 sig[12];
        stream.Get(sig, 12);
        if (std::memcmp(sig, kSignature, 12) == 0)
        {
            stream.SetReadPosition(start);
            return ReadJXLMetadata(host, stream, info);
        }
    }
    return false;
}

bool SupportsJXL(const dng_image& image)
{
    const uint32 planes = image.Planes();
    if (planes != 1 && planes != 3)
        return false;
    const uint32 type = image.PixelType();
    return type == ttByte || type == ttShort || type == ttFloat || type == ttHalfFloat;
}

std::unique_ptr<dng_jxl_encode_settings> MakeJXLEncodeSettingsForQuality(uint32 quality)
{
    static const real32 kDistance[13] = {8.0f, 6.0f, 5.0f, 4.0f, 3.0f, 2.0f, 1.6f,
                                         1.3f, 1.0f, 0.7f, 0.4f, 0.1f, 0.0f};
    quality = std::clamp<uint32>(quality, 1, 13);
    auto settings = std::make_unique<dng_jxl_encode_settings>();
    settings->fDistance = kDistance[quality - 1];
    settings->fEffort = quality >= 13 ? 3 : 7;
    settings->fDecodeSpeed = 4;
    settings->fKeepOriginalProfile = false;
    settings->fNoInternalThreads = false;
    return settings;
}

JxlColorEncoding MakeJXLRawDataColorEncoding(uint32 planes)
{
    JxlColorEncoding encoding{};
    encoding.color_space = planes == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    encoding.white_point = JXL_WHITE_POINT_D65;
    encoding.primaries = JXL_PRIMARIES_2100;
    encoding.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    encoding.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    return encoding;
}

void MakeJXLColorEncoding(uint32 colorSpace, uint32 planes, std::unique_ptr<JxlColorEncoding>& encoding)
{
    auto e = std::make_unique<JxlColorEncoding>();
    std::memset(e.get(), 0, sizeof(JxlColorEncoding));
    e->rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    e->white_point = JXL_WHITE_POINT_D65;
    switch (colorSpace)
    {
    case 1:
        e->color_space = JXL_COLOR_SPACE_GRAY;
        e->primaries = JXL_PRIMARIES_SRGB;
        e->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
        e->gamma = 1.0 / 2.2;
        break;
    case 2:
        e->color_space = JXL_COLOR_SPACE_RGB;
        e->primaries = JXL_PRIMARIES_SRGB;
        e->transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
        break;
    case 3:
        e->color_space = JXL_COLOR_SPACE_RGB;
        e->primaries = JXL_PRIMARIES_CUSTOM;
        e->primaries_red_xy[0] = 0.64;
        e->primaries_red_xy[1] = 0.33;
        e->primaries_green_xy[0] = 0.21;
        e->primaries_green_xy[1] = 0.71;
        e->primaries_blue_xy[0] = 0.15;
        e->primaries_blue_xy[1] = 0.06;
        e->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
        e->gamma = 1.0 / 2.2;
        break;
    case 4:
        e->color_space = JXL_COLOR_SPACE_RGB;
        e->white_point = JXL_WHITE_POINT_CUSTOM;
        e->white_point_xy[0] = 0.3457;
        e->white_point_xy[1] = 0.3585;
        e->primaries = JXL_PRIMARIES_CUSTOM;
        e->primaries_red_xy[0] = 0.734699;
        e->primaries_red_xy[1] = 0.265301;
        e->primaries_green_xy[0] = 0.159597;
        e->primaries_green_xy[1] = 0.840403;
        e->primaries_blue_xy[0] = 0.036598;
        e->primaries_blue_xy[1] = 0.000105;
        e->transfer_function = JXL_TRANSFER_FUNCTION_GAMMA;
        e->gamma = 1.0 / 1.8;
        break;
    default:
        e->color_space = planes == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
        e->primaries = JXL_PRIMARIES_2100;
        e->transfer_function = JXL_TRANSFER_FUNCTION_LINEAR;
        break;
    }
    encoding = std::move(e);
}

// ---------------------------------------------------------------------------

JxlParallelRetCode dng_jxl_parallel_runner(void* runnerOpaque, void* jpegxlOpaque,
                                           JxlParallelRunInit init, JxlParallelRunFunction func,
                                           uint32_t startRange, uint32_t endRange)
{
    auto* state = static_cast<dng_jxl_runner_state*>(runnerOpaque);
    dng_host& host = *state->fHost;
    const uint32 threads = std::max<uint32>(1, host.AreaTaskThreadCount());
    const int initResult = init(jpegxlOpaque, threads);
    if (initResult != 0)
        return initResult;
    if (endRange <= startRange)
        return 0;
    try
    {
        dng_range_parallel_task::params range;
        range.fStart = (int32)startRange;
        range.fStop = (int32)endRange;
        range.fMinItemsPerTask = 1;
        range.fMaxThreads = threads;
        dng_range_parallel_task::Do(host, range, "dng_jxl_parallel_runner_task",
                                    [&](const dng_range_parallel_task::range& r)
                                    {
                                        dng_abort_sniffer::SniffForAbort(r.fSniffer);
                                        for (int32 i = r.fBegin; i < r.fEnd; ++i)
                                            func(jpegxlOpaque, (uint32_t)i, r.fIndex % threads);
                                    });
    }
    catch (const dng_exception& e)
    {
        int32 expected = 0;
        state->fErrorCode.compare_exchange_strong(expected, e.ErrorCode());
        return -1;
    }
    catch (...)
    {
        int32 expected = 0;
        state->fErrorCode.compare_exchange_strong(expected, dng_error_unknown);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------

dng_jxl_chunked_input::dng_jxl_chunked_input(dng_memory_allocator& allocator,
                                             const dng_image& image, const JxlPixelFormat& format)
    : fAllocator(allocator), fImage(&image), fFormat(format)
{
}

dng_jxl_chunked_input::dng_jxl_chunked_input(dng_memory_allocator& allocator,
                                             const dng_pixel_buffer& buffer,
                                             const JxlPixelFormat& format)
    : fAllocator(allocator), fBuffer(&buffer), fFormat(format)
{
}

dng_jxl_chunked_input::~dng_jxl_chunked_input() = default;

void dng_jxl_chunked_input::GetColorChannelsPixelFormat(void* opaque, JxlPixelFormat* pixelFormat)
{
    if (!opaque || !pixelFormat)
        return;
    *pixelFormat = static_cast<dng_jxl_chunked_input*>(opaque)->fFormat;
}

const void* dng_jxl_chunked_input::GetColorChannelDataAt(void* opaque, size_t xpos, size_t ypos,
                                                          size_t xsize, size_t ysize,
                                                          size_t* rowOffset)
{
    if (!opaque)
        return nullptr;
    auto* self = static_cast<dng_jxl_chunked_input*>(opaque);
    if (xpos > INT32_MAX || ypos > INT32_MAX || xsize > INT32_MAX || ysize > INT32_MAX)
        ThrowOverflow("Arithmetic overflow in SafeAdd");

    int32 top = (int32)ypos;
    int32 left = (int32)xpos;
    uint32 planes;
    uint32 pixelType;
    if (self->fBuffer)
    {
        top = SafeAdd(top, self->fBuffer->fArea.t);
        left = SafeAdd(left, self->fBuffer->fArea.l);
        planes = self->fBuffer->fPlanes;
        pixelType = self->fBuffer->fPixelType;
    }
    else
    {
        planes = self->fImage->Planes();
        pixelType = self->fImage->PixelType();
    }
    const dng_rect area(top, left, SafeAdd(top, (int32)ysize), SafeAdd(left, (int32)xsize));
    const uint32 width = area.W();
    const uint32 height = area.H();
    const uint32 rowStep = SafeUnsignedMult(planes, width);
    const uint32 pixelSize = self->fBuffer ? self->fBuffer->fPixelSize : TagTypeSize(pixelType);
    const uint32 bytes = SafeUnsignedMult(rowStep, height, pixelSize);

    std::shared_ptr<dng_memory_block> block(self->fAllocator.Allocate(bytes));
    if (bytes)
    {
        dng_pixel_buffer dst;
        if (self->fBuffer)
            dst = *self->fBuffer;
        dst.fArea = area;
        dst.fPlane = 0;
        dst.fPlanes = planes;
        dst.fColStep = (int32)planes;
        dst.fPlaneStep = 1;
        dst.fRowStep = (int32)rowStep;
        dst.fPixelType = pixelType;
        dst.fPixelSize = pixelSize;
        dst.fData = block->Buffer();
        dst.fDirty = true;
        if (self->fBuffer)
            dst.CopyArea(*self->fBuffer, area, 0, 0, planes);
        else
            self->fImage->Get(dst, edge_none, 1, 1);
    }
    if (rowOffset)
        *rowOffset = (size_t)pixelSize * rowStep;

    const void* address = block->Buffer();
    std::lock_guard<std::mutex> lock(self->fMutex);
    self->fLive[address] = std::move(block);
    return address;
}

void dng_jxl_chunked_input::ReleaseCurrentData(void* opaque, const void* buffer)
{
    if (!opaque)
        return;
    auto* self = static_cast<dng_jxl_chunked_input*>(opaque);
    std::shared_ptr<dng_memory_block> dropped;
    std::lock_guard<std::mutex> lock(self->fMutex);
    auto it = self->fLive.find(buffer);
    if (it != self->fLive.end())
    {
        dropped = std::move(it->second);
        self->fLive.erase(it);
    }
}

size_t dng_jxl_chunked_input::LiveCount()
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fLive.size();
}

// ---------------------------------------------------------------------------

namespace
{

struct encoder_guard
{
    JxlEncoder* fEncoder = nullptr;
    ~encoder_guard()
    {
        if (fEncoder)
            JxlEncoderDestroy(fEncoder);
    }
};

[[noreturn]] void ThrowEncoder(const dng_jxl_runner_state& state, const char* call)
{
    const int32 code = state.fErrorCode.load();
    if (code == dng_error_user_canceled)
        Throw_dng_error(dng_error_user_canceled, "JXL encoder - user cancelled", call);
    Throw_dng_error(code != 0 ? code : dng_error_jxl_encoder, "JXL encoder", call);
}

void EncodeRegion(dng_host& host, dng_stream& stream, uint32 width, uint32 height, uint32 planes,
                  uint32 pixelType, uint32 pixelSize, dng_jxl_chunked_input* (*makeSource)(void*, const JxlPixelFormat&),
                  void* sourceArg, const dng_jxl_encode_settings& settings,
                  const dng_jxl_color_info& colorInfo, bool container)
{
    if (pixelType == ttFloat && pixelSize == 2)
        pixelType = ttHalfFloat;
    switch (pixelType)
    {
    case ttByte:
        if (pixelSize != 1)
            ThrowProgramError("unexpected ttByte pixel size");
        break;
    case ttShort:
        if (pixelSize != 2)
            ThrowProgramError("unexpected ttShort pixel size");
        break;
    case ttHalfFloat:
        if (pixelSize != 2)
            ThrowProgramError("unexpected ttHalfFloat pixel size");
        break;
    case ttFloat:
        if (pixelSize != 4)
            ThrowProgramError("unexpected ttFlaot pixel size");
        break;
    default:
        ThrowProgramError("Unsupported srcPixelType in EncodeJXL");
    }
    if (planes < 1 || planes > 4)
        ThrowProgramError("Unsupported plane count in EncodeJXL");

    JxlMemoryManager manager = MakeMemoryManager(host);
    encoder_guard guard;
    guard.fEncoder = JxlEncoderCreate(&manager);
    if (!guard.fEncoder)
        ThrowProgramError("JXL encoder - JxlEncoderMake failed");
    JxlEncoder* enc = guard.fEncoder;

    dng_jxl_runner_state state;
    state.fHost = &host;
    if (!settings.fNoInternalThreads &&
        JxlEncoderSetParallelRunner(enc, dng_jxl_parallel_runner, &state) != JXL_ENC_SUCCESS)
        ThrowEncoder(state, "JxlEncoderSetParallelRunner");
    if (JxlEncoderUseContainer(enc, container ? JXL_TRUE : JXL_FALSE) != JXL_ENC_SUCCESS)
        ThrowEncoder(state, "JxlEncoderUseContainer");

    const bool lossless = settings.fDistance <= 0.0f;
    const bool hasAlpha = planes == 2 || planes == 4;

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = width;
    info.ysize = height;
    info.intrinsic_xsize = width;
    info.intrinsic_ysize = height;
    const bool isFloat = pixelType == ttFloat || pixelType == ttHalfFloat;
    info.bits_per_sample = isFloat ? pixelSize * 8 : std::min<uint32>(pixelSize * 8, 16);
    info.exponent_bits_per_sample = pixelType == ttHalfFloat ? 5 : pixelType == ttFloat ? 8 : 0;
    info.intensity_target = colorInfo.fIntensityTarget;
    info.uses_original_profile =
        (lossless || settings.fKeepOriginalProfile || !colorInfo.fJxlColorEncoding) ? JXL_TRUE
                                                                                   : JXL_FALSE;
    info.num_color_channels = hasAlpha ? planes - 1 : planes;
    if (hasAlpha)
    {
        info.num_extra_channels = 1;
        info.alpha_bits = info.bits_per_sample;
        info.alpha_exponent_bits = info.exponent_bits_per_sample;
    }
    if (JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS)
        ThrowEncoder(state, "JxlEncoderSetBasicInfo");

    if (colorInfo.fJxlColorEncoding)
    {
        if (JxlEncoderSetColorEncoding(enc, colorInfo.fJxlColorEncoding.get()) != JXL_ENC_SUCCESS)
            ThrowEncoder(state, "JxlEncoderSetColorEncoding");
    }
    else if (colorInfo.fICCProfile && colorInfo.fICCProfile->LogicalSize())
    {
        if (JxlEncoderSetICCProfile(enc, colorInfo.fICCProfile->Buffer_uint8(),
                                    colorInfo.fICCProfile->LogicalSize()) != JXL_ENC_SUCCESS)
            ThrowEncoder(state, "JxlEncoderSetICCProfile");
    }
    else if (!colorInfo.fICCProfile)
    {
        // A grey frame cannot carry an RGB encoding; the sRGB white point,
        // primaries and transfer apply to both.
        JxlColorEncoding encoding;
        JxlColorEncodingSetToSRGB(&encoding, info.num_color_channels == 1 ? JXL_TRUE : JXL_FALSE);
        encoding.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
        if (JxlEncoderSetColorEncoding(enc, &encoding) != JXL_ENC_SUCCESS)
            ThrowEncoder(state, "JxlEncoderSetColorEncoding");
    }

    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (!frame)
        ThrowProgramError("JXL encoder - JxlEncoderFrameSettingsCreate failed");
    if (lossless)
    {
        if (JxlEncoderSetFrameLossless(frame, JXL_TRUE) != JXL_ENC_SUCCESS)
            ThrowEncoder(state, "JxlEncoderSetFrameLossless");
    }
    else if (JxlEncoderSetFrameDistance(frame, settings.fDistance) != JXL_ENC_SUCCESS)
    {
        ThrowEncoder(state, "JxlEncoderSetFrameDistance");
    }
    if (JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT,
                                         (int64_t)settings.fEffort) != JXL_ENC_SUCCESS)
        ThrowEncoder(state, "JxlEncoderFrameSettingsSetOption");
    if (!lossless)
    {
        if (JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_DECODING_SPEED,
                                             (int64_t)settings.fDecodeSpeed) != JXL_ENC_SUCCESS)
            ThrowEncoder(state, "JxlEncoderFrameSettingsSetOption");
        if (JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_PATCHES, 0) !=
            JXL_ENC_SUCCESS)
            ThrowEncoder(state, "JxlEncoderFrameSettingsSetOption-Patches");
        if (settings.fDistance > 0.02f)
        {
            if (JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_GABORISH, 1) !=
                JXL_ENC_SUCCESS)
                ThrowEncoder(state, "JxlEncoderFrameSettingsSetOption-Gaborish");
            if (JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EPF, 3) !=
                JXL_ENC_SUCCESS)
                ThrowEncoder(state, "JxlEncoderFrameSettingsSetOption-EPF");
        }
    }

    JxlPixelFormat format;
    format.num_channels = planes;
    format.data_type = pixelType == ttByte    ? JXL_TYPE_UINT8
                       : pixelType == ttShort ? JXL_TYPE_UINT16
                       : pixelType == ttFloat ? JXL_TYPE_FLOAT
                                              : JXL_TYPE_FLOAT16;
    format.endianness = JXL_NATIVE_ENDIAN;
    format.align = 0;

    // Whole-frame form of the chunked input: the frame is one region.
    std::unique_ptr<dng_jxl_chunked_input> source(makeSource(sourceArg, format));
    size_t rowOffset = 0;
    const void* pixels =
        dng_jxl_chunked_input::GetColorChannelDataAt(source.get(), 0, 0, width, height, &rowOffset);
    const size_t frameBytes = rowOffset * height;
    const JxlEncoderStatus added = JxlEncoderAddImageFrame(frame, &format, pixels, frameBytes);
    dng_jxl_chunked_input::ReleaseCurrentData(source.get(), pixels);
    if (added != JXL_ENC_SUCCESS)
        ThrowEncoder(state, "JxlEncoderAddChunkedFrame-main");
    JxlEncoderCloseInput(enc);

    std::vector<uint8> output(kOutputChunk);
    for (;;)
    {
        try
        {
            host.SniffForAbort();
        }
        catch (const dng_exception& e)
        {
            int32 expected = 0;
            state.fErrorCode.compare_exchange_strong(expected, e.ErrorCode());
            ThrowEncoder(state, "JxlEncoderSetOutputProcessor-main");
        }
        uint8* next = output.data();
        size_t avail = output.size();
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc, &next, &avail);
        const size_t produced = output.size() - avail;
        if (produced)
            stream.Put(output.data(), (uint32)produced);
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            ThrowEncoder(state, "JxlEncoderSetOutputProcessor-main");
    }
    stream.Flush();
}

struct image_source
{
    dng_host* fHost;
    const dng_image* fImage;
};

struct buffer_source
{
    dng_host* fHost;
    const dng_pixel_buffer* fBuffer;
};

dng_jxl_chunked_input* MakeImageSource(void* arg, const JxlPixelFormat& format)
{
    auto* s = static_cast<image_source*>(arg);
    return new dng_jxl_chunked_input(s->fHost->Allocator(), *s->fImage, format);
}

dng_jxl_chunked_input* MakeBufferSource(void* arg, const JxlPixelFormat& format)
{
    auto* s = static_cast<buffer_source*>(arg);
    return new dng_jxl_chunked_input(s->fHost->Allocator(), *s->fBuffer, format);
}

} // namespace

void EncodeJXLToStream(dng_host& host, dng_stream& stream, const dng_image& image,
                       const dng_jxl_encode_settings& settings, const dng_jxl_color_info& colorInfo)
{
    image_source source{&host, &image};
    EncodeRegion(host, stream, image.Width(), image.Height(), image.Planes(), image.PixelType(),
                 TagTypeSize(image.PixelType()), MakeImageSource, &source, settings, colorInfo,
                 false);
}

void EncodeJXLToStream(dng_host& host, dng_stream& stream, const dng_pixel_buffer& buffer,
                       const dng_jxl_encode_settings& settings, const dng_jxl_color_info& colorInfo)
{
    EncodeJXLToStream(host, stream, buffer, settings, colorInfo, false);
}

void EncodeJXLToStream(dng_host& host, dng_stream& stream, const dng_pixel_buffer& buffer,
                       const dng_jxl_encode_settings& settings, const dng_jxl_color_info& colorInfo,
                       bool container)
{
    buffer_source source{&host, &buffer};
    EncodeRegion(host, stream, buffer.fArea.W(), buffer.fArea.H(), buffer.fPlanes,
                 buffer.fPixelType, buffer.fPixelSize, MakeBufferSource, &source, settings,
                 colorInfo, container);
}
