// JPEG XL tiles: files made by cjxl read back as djxl decodes them, our
// encoder round-trips, and the settings tables and the chunked pixel source.

#include "dng/dng_jxl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_area_task.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_read_image.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"
#include "xmp/toolkit/public/include/XMP_Const.h"
#include "dng/tests/dng_threaded_host.h"

namespace
{

using dng_test::threaded_host;

std::vector<uint8> ReadFile(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    const std::string path = std::string(root ? root : "..") + "/dng/tests/data/read_image/" + name;
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return std::vector<uint8>(std::istreambuf_iterator<char>(f), {});
}

uint32 Sample(const dng_image& image, int32 r, int32 c, uint32 p)
{
    uint16 v16 = 0;
    uint8 v8 = 0;
    const bool bytes = image.PixelType() == ttByte;
    dng_pixel_buffer buffer(dng_rect(r, c, r + 1, c + 1), p, 1, image.PixelType(), pc_interleaved,
                            bytes ? (void*)&v8 : (void*)&v16);
    image.Get(buffer);
    return bytes ? v8 : v16;
}

struct jxl_case
{
    const char* name;
    uint32 tolerance;
};

class JXLTiles : public ::testing::TestWithParam<jxl_case>
{
};

// Tiles made by cjxl decode to djxl's output (exactly when lossless), on the
// calling thread and in parallel; a lossy image keeps the stored bytes.
TEST_P(JXLTiles, DecodeLikeTheReferenceDecoder)
{
    const jxl_case& c = GetParam();
    std::vector<uint8> bytes = ReadFile(std::string(c.name) + ".tif");
    const std::vector<uint8> raw = ReadFile(std::string(c.name) + ".raw");
    for (uint32 threads : {1u, 4u})
    {
        threaded_host host(threads);
        dng_stream stream(bytes.data(), (uint32)bytes.size());
        dng_info info;
        info.Parse(host, stream);
        info.PostParse(host);
        const dng_ifd& ifd = *info.fIFD.at(0);
        ASSERT_TRUE(ifd.CanRead());

        dng_simple_image image(dng_rect(ifd.fImageLength, ifd.fImageWidth), ifd.fSamplesPerPixel,
                               ifd.PixelType(), host.Allocator());
        dng_jxl_image lossy;
        dng_read_image reader;
        reader.Read(host, ifd, stream, image, &lossy, nullptr);

        const uint32 w = image.Width(), h = image.Height(), planes = image.Planes();
        ASSERT_EQ(raw.size(), (size_t)w * h * planes * 2);
        uint32 worst = 0;
        for (uint32 r = 0; r < h; ++r)
            for (uint32 col = 0; col < w; ++col)
                for (uint32 p = 0; p < planes; ++p)
                {
                    const size_t i = (((size_t)r * w + col) * planes + p) * 2;
                    const int32 want = raw[i] | (raw[i + 1] << 8);
                    const int32 got = (int32)Sample(image, (int32)r, (int32)col, p);
                    worst = std::max<uint32>(worst, (uint32)std::abs(want - got));
                }
        EXPECT_LE(worst, c.tolerance) << c.name << " threads " << threads;

        ASSERT_EQ(lossy.fData.size(), ifd.TilesPerImage());
        for (uint32 t = 0; t < lossy.fData.size(); ++t)
        {
            ASSERT_TRUE(lossy.fData[t]);
            ASSERT_EQ(lossy.fData[t]->LogicalSize(), ifd.fTileByteCount[t]);
            EXPECT_EQ(std::memcmp(lossy.fData[t]->Buffer(), bytes.data() + ifd.fTileOffset[t],
                                  lossy.fData[t]->LogicalSize()),
                      0);
        }
        EXPECT_EQ(lossy.fImageSize, dng_point((int32)h, (int32)w));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JXLTiles,
                         ::testing::Values(jxl_case{"jxl_grey8_lossless", 0},
                                           jxl_case{"jxl_grey8_lossy", 1},
                                           jxl_case{"jxl_rgb16_lossless", 0}));

// The lossy tiles are not simply the source: the tolerance above is earned.
TEST(JXLTilesLossy, DifferFromTheirSource)
{
    const std::vector<uint8> decoded = ReadFile("jxl_grey8_lossy.raw");
    const std::vector<uint8> source = ReadFile("jxl_grey8_lossy.source.raw");
    ASSERT_EQ(decoded.size(), source.size());
    EXPECT_NE(decoded, source);
}

// ---------------------------------------------------------------------------

struct roundtrip_case
{
    uint32 planes;
    uint32 pixelType;
};

TEST(JXLEncode, LosslessRoundTrip)
{
    const roundtrip_case cases[] = {{1, ttShort}, {3, ttByte}, {1, ttByte}};
    for (const roundtrip_case& c : cases)
    {
        SCOPED_TRACE(c.planes * 100 + c.pixelType);
        threaded_host host(3);
        const dng_rect bounds(21, 35);
        dng_simple_image image(bounds, c.planes, c.pixelType, host.Allocator());
        const uint32 mask = c.pixelType == ttByte ? 0xFF : 0xFFFF;
        for (int32 r = 0; r < 21; ++r)
            for (int32 col = 0; col < 35; ++col)
                for (uint32 p = 0; p < c.planes; ++p)
                {
                    const uint32 v = (uint32)(r * 977 + col * 131 + p * 7919) & mask;
                    uint8 b = (uint8)v;
                    uint16 s = (uint16)v;
                    dng_pixel_buffer one(dng_rect(r, col, r + 1, col + 1), p, 1, c.pixelType,
                                         pc_interleaved, c.pixelType == ttByte ? (void*)&b : (void*)&s);
                    image.Put(one);
                }

        dng_memory_stream out(host.Allocator());
        dng_jxl_encode_settings settings;
        settings.fDistance = 0.0f;
        settings.fEffort = 3;
        EncodeJXLToStream(host, out, image, settings, dng_jxl_color_info());
        ASSERT_GT(out.Length(), 2u);

        std::unique_ptr<dng_memory_block> encoded(out.AsMemoryBlock(host.Allocator()));
        dng_stream in(encoded->Buffer(), encoded->LogicalSize());
        dng_jxl_decoder decoder;
        decoder.fMainBufferOnly = true;
        decoder.Decode(host, in);
        ASSERT_TRUE(decoder.fMainPixelBuffer);
        EXPECT_EQ(decoder.fWidth, 35u);
        EXPECT_EQ(decoder.fHeight, 21u);
        EXPECT_EQ(decoder.fColorChannels, c.planes);
        EXPECT_EQ(decoder.fMainPixelBuffer->fPixelType, c.pixelType);

        dng_simple_image back(bounds, c.planes, c.pixelType, host.Allocator());
        back.Put(*decoder.fMainPixelBuffer);
        EXPECT_TRUE(back.EqualArea(image, bounds, 0, c.planes));
    }
}

class cancelling_sniffer : public dng_abort_sniffer
{
protected:
    void Sniff() override { ThrowUserCanceled(); }
};

TEST(JXLEncode, CancellationIsReportedAsUserCancelled)
{
    cancelling_sniffer sniffer;
    dng_host host(nullptr, &sniffer);
    dng_simple_image image(dng_rect(8, 8), 1, ttByte, host.Allocator());
    image.SetConstant(7, image.Bounds());
    dng_memory_stream out(host.Allocator());
    dng_jxl_encode_settings settings;
    try
    {
        EncodeJXLToStream(host, out, image, settings, dng_jxl_color_info());
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_user_canceled);
        EXPECT_NE(std::string(e.what()).find("JXL encoder - user cancelled"), std::string::npos)
            << e.what();
    }
}

TEST(JXLDecode, TruncatedStreamEndsInEndOfFile)
{
    std::vector<uint8> bytes = ReadFile("jxl_grey8_lossless.tif");
    dng_host host;
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    dng_info info;
    info.Parse(host, stream);
    const dng_ifd& ifd = *info.fIFD.at(0);
    const uint32 half = (uint32)ifd.fTileByteCount[0] / 2;
    dng_stream cut(bytes.data() + ifd.fTileOffset[0], half);
    dng_jxl_decoder decoder;
    dng_test::ExpectDngException([&] { decoder.Decode(host, cut); }, dng_error_end_of_file,
                                 "dng_jxl_io_buffer", nullptr);
}

TEST(JXLDecode, GarbageIsAFormatError)
{
    std::vector<uint8> bytes(64, 0x5A);
    bytes[0] = 0xFF;
    bytes[1] = 0x0A;
    dng_host host;
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    dng_jxl_decoder decoder;
    try
    {
        decoder.Decode(host, stream);
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_TRUE(e.ErrorCode() == dng_error_bad_format || e.ErrorCode() == dng_error_end_of_file)
            << e.what();
    }
}

// ---------------------------------------------------------------------------

TEST(JXLSettings, QualityTable)
{
    const struct
    {
        uint32 quality;
        real32 distance;
        uint32 effort;
    } cases[] = {{0, 8.0f, 7}, {1, 8.0f, 7}, {2, 6.0f, 7}, {7, 1.6f, 7}, {9, 1.0f, 7},
                 {12, 0.1f, 7}, {13, 0.0f, 3}, {99, 0.0f, 3}};
    for (const auto& c : cases)
    {
        auto s = MakeJXLEncodeSettingsForQuality(c.quality);
        EXPECT_EQ(s->fDistance, c.distance) << c.quality;
        EXPECT_EQ(s->fEffort, c.effort) << c.quality;
        EXPECT_EQ(s->fDecodeSpeed, 4u);
    }
}

TEST(JXLSettings, ColorEncodingByCode)
{
    std::unique_ptr<JxlColorEncoding> e;
    MakeJXLColorEncoding(1, 1, e);
    EXPECT_EQ(e->color_space, JXL_COLOR_SPACE_GRAY);
    EXPECT_EQ(e->transfer_function, JXL_TRANSFER_FUNCTION_GAMMA);
    EXPECT_NEAR(e->gamma, 1.0 / 2.2, 1e-12);
    MakeJXLColorEncoding(4, 3, e);
    EXPECT_EQ(e->white_point, JXL_WHITE_POINT_CUSTOM);
    EXPECT_EQ(e->primaries_blue_xy[1], 0.000105);
    EXPECT_NEAR(e->gamma, 1.0 / 1.8, 1e-12);
    MakeJXLColorEncoding(0, 1, e);
    EXPECT_EQ(e->color_space, JXL_COLOR_SPACE_GRAY);
    EXPECT_EQ(e->primaries, JXL_PRIMARIES_2100);
    EXPECT_EQ(e->transfer_function, JXL_TRANSFER_FUNCTION_LINEAR);
    MakeJXLColorEncoding(7, 3, e);
    EXPECT_EQ(e->color_space, JXL_COLOR_SPACE_RGB);
}

TEST(JXLSettings, SupportsJXL)
{
    dng_host host;
    const struct
    {
        uint32 planes, type;
        bool ok;
    } cases[] = {{1, ttByte, true}, {3, ttShort, true}, {3, ttFloat, true},
                 {2, ttByte, false}, {4, ttShort, false}, {1, ttLong, false}};
    for (const auto& c : cases)
    {
        dng_simple_image image(dng_rect(2, 2), c.planes, c.type, host.Allocator());
        EXPECT_EQ(SupportsJXL(image), c.ok) << c.planes << " " << c.type;
    }
}

// ---------------------------------------------------------------------------

TEST(JXLChunkedInput, ImageRegionsAndRelease)
{
    dng_host host;
    dng_simple_image image(dng_rect(200, 300), 3, ttShort, host.Allocator());
    for (int32 r = 0; r < 200; ++r)
        for (int32 c = 0; c < 300; ++c)
            for (uint32 p = 0; p < 3; ++p)
            {
                uint16 v = (uint16)(r * 1000 + c * 3 + p);
                dng_pixel_buffer one(dng_rect(r, c, r + 1, c + 1), p, 1, ttShort, pc_interleaved, &v);
                image.Put(one);
            }
    JxlPixelFormat format{3, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    dng_jxl_chunked_input input(host.Allocator(), image, format);

    size_t rowOffset = 0;
    const void* region =
        dng_jxl_chunked_input::GetColorChannelDataAt(&input, 10, 20, 256, 128, &rowOffset);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(rowOffset, 1536u);
    EXPECT_EQ(input.LiveCount(), 1u);
    const uint16* s = (const uint16*)region;
    // Pixel (row 20 + 5, column 10 + 7), plane 2.
    EXPECT_EQ(s[5 * 768 + 7 * 3 + 2], (uint16)(25 * 1000 + 17 * 3 + 2));

    const void* empty = dng_jxl_chunked_input::GetColorChannelDataAt(&input, 0, 0, 0, 4, &rowOffset);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(rowOffset, 0u);

    dng_jxl_chunked_input::ReleaseCurrentData(&input, region);
    dng_jxl_chunked_input::ReleaseCurrentData(&input, region);
    EXPECT_EQ(input.LiveCount(), 1u);
    dng_jxl_chunked_input::ReleaseCurrentData(&input, empty);
    EXPECT_EQ(input.LiveCount(), 0u);

    JxlPixelFormat got{};
    dng_jxl_chunked_input::GetColorChannelsPixelFormat(&input, &got);
    EXPECT_EQ(got.num_channels, 3u);
    EXPECT_EQ(got.data_type, JXL_TYPE_UINT16);
    EXPECT_EQ(dng_jxl_chunked_input::GetColorChannelDataAt(nullptr, 0, 0, 1, 1, nullptr), nullptr);
}

TEST(JXLChunkedInput, BufferRegionStartsAtTheBuffersOwnCorner)
{
    uint8 data[4 * 5];
    for (uint32 i = 0; i < 20; ++i)
        data[i] = (uint8)i;
    dng_pixel_buffer buffer(dng_rect(100, 200, 104, 205), 0, 1, ttByte, pc_interleaved, data);
    JxlPixelFormat format{1, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    dng_host host;
    dng_jxl_chunked_input input(host.Allocator(), buffer, format);
    size_t rowOffset = 0;
    const uint8* region =
        (const uint8*)dng_jxl_chunked_input::GetColorChannelDataAt(&input, 1, 2, 3, 2, &rowOffset);
    EXPECT_EQ(rowOffset, 3u);
    EXPECT_EQ(region[0], data[2 * 5 + 1]);
    EXPECT_EQ(region[3 + 2], data[3 * 5 + 3]);
    dng_jxl_chunked_input::ReleaseCurrentData(&input, region);
}

// ---------------------------------------------------------------------------
// Compressed JPEG XL images: what the tiles carry.

std::unique_ptr<dng_jxl_decoder> DecodeTile(dng_host& host, const dng_memory_block& tile)
{
    dng_stream in(tile.Buffer(), tile.LogicalSize());
    auto decoder = std::make_unique<dng_jxl_decoder>();
    decoder->fMainBufferOnly = true;
    decoder->Decode(host, in);
    return decoder;
}

TEST(JXLImage, SixteenBitProxyTilesCarryTheRawDataEncoding)
{
    struct
    {
        uint32 usage;
        uint32 planes;
        JxlTransferFunction transfer;
        JxlColorSpace space;
    } cases[] = {
        // Proxy usages get the raw-data encoding; others the encoding of
        // colour-space code 0 (linear).
        {5, 1, JXL_TRANSFER_FUNCTION_SRGB, JXL_COLOR_SPACE_GRAY},
        {4, 3, JXL_TRANSFER_FUNCTION_SRGB, JXL_COLOR_SPACE_RGB},
        {0, 1, JXL_TRANSFER_FUNCTION_LINEAR, JXL_COLOR_SPACE_GRAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.usage);
        threaded_host host(2);
        dng_image_writer writer;
        dng_simple_image image(dng_rect(24, 40), c.planes, ttShort, host.Allocator());
        dng_pixel_buffer pixels = image.Buffer();
        pixels.SetConstant(image.Bounds(), 0, c.planes, 20000);
        dng_jxl_image jxl;
        jxl.Encode(host, writer, image, c.usage, nullptr);

        EXPECT_EQ(jxl.fCompressionCode, 52546u);
        EXPECT_EQ(jxl.fBitsPerSample, 16u);
        EXPECT_EQ(jxl.fImageSize, dng_point(24, 40));
        ASSERT_EQ(jxl.fData.size(), jxl.TileCount());
        ASSERT_EQ(jxl.fData.size(), 1u);
        auto decoder = DecodeTile(host, *jxl.fData[0]);
        ASSERT_TRUE(decoder->fColorEncoding);
        EXPECT_EQ(decoder->fColorEncoding->color_space, c.space);
        EXPECT_EQ(decoder->fColorEncoding->transfer_function, c.transfer);
        // Grey streams carry no primaries.
        if (c.space == JXL_COLOR_SPACE_RGB)
        {
            EXPECT_EQ(decoder->fColorEncoding->primaries, JXL_PRIMARIES_2100);
        }
        EXPECT_EQ(decoder->fColorEncoding->white_point, JXL_WHITE_POINT_D65);
    }
}

TEST(JXLImage, EncodeWithSettingsStoresFloatsAsHalvesAndRefusesOtherImages)
{
    dng_host host;
    dng_image_writer writer;
    dng_jxl_encode_settings lossless;
    lossless.fDistance = 0.0f;
    lossless.fEffort = 1;

    dng_simple_image floats(dng_rect(8, 8), 1, ttFloat, host.Allocator());
    const real32 value = 0.75f;
    uint32 valueBits;
    std::memcpy(&valueBits, &value, 4);
    dng_pixel_buffer pixels = floats.Buffer();
    pixels.SetConstant(floats.Bounds(), 0, 1, valueBits);
    dng_jxl_image jxl;
    jxl.EncodeWithSettings(host, writer, floats, lossless, nullptr);
    EXPECT_EQ(jxl.fBitsPerSample, 16u);
    EXPECT_EQ(jxl.fJXLDistance, 0.0f);
    EXPECT_EQ(jxl.fJXLEffort, 1);
    ASSERT_EQ(jxl.fData.size(), 1u);
    auto decoder = DecodeTile(host, *jxl.fData[0]);
    EXPECT_EQ(decoder->fBitsPerSample, 16u);
    EXPECT_EQ(decoder->fExponentBits, 5u);
    EXPECT_EQ(decoder->fMainPixelBuffer->ConstPixel_real32(3, 3)[0], 0.75f);

    dng_simple_image twoPlanes(dng_rect(8, 8), 2, ttByte, host.Allocator());
    dng_jxl_image refused;
    dng_test::ExpectDngError([&] { refused.EncodeWithSettings(host, writer, twoPlanes, lossless, nullptr); },
                             dng_error_unknown, "Unsupported image");
    EXPECT_TRUE(refused.fData.empty());
}

// ---------------------------------------------------------------------------
// XMP boxes

std::vector<uint8> ReadJXLFixture(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    const std::string path = std::string(root ? root : "..") + "/dng/tests/data/jxl/" + name;
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return std::vector<uint8>(std::istreambuf_iterator<char>(f), {});
}

// Files from another encoder, read for their description and for pixels:
// the information is filled from the code stream (placed where decoding
// started), a box that expands past the collection limit is passed over,
// and only buffer mode keeps the decode buffer.
TEST(JXLDecode, ForeignFilesDescribeThemselvesAndDecode)
{
    struct file_case
    {
        const char* file;
        uint32 rows, cols, planes, pixelType;
    } const cases[] = {{"grey8_bare.jxl", 12, 10, 1, ttByte},
                       {"rgb16_container.jxl", 7, 9, 3, ttShort},
                       {"grey8_huge_xml_box.jxl", 12, 10, 1, ttByte}};
    for (const file_case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<uint8> file = ReadJXLFixture(c.file);
        ASSERT_FALSE(file.empty());
        // Behind a few bytes of something else, as tiles sit in a file.
        std::vector<uint8> bytes(5, 0xAB);
        bytes.insert(bytes.end(), file.begin(), file.end());

        threaded_host host(2);
        {
            dng_stream in(bytes.data(), (uint32)bytes.size());
            in.SetReadPosition(5);
            dng_info info;
            ASSERT_TRUE(ReadJXLMetadata(host, in, info));
            EXPECT_EQ(info.fMagic, kJXLMagic);
            ASSERT_EQ(info.fIFD.size(), 1u);
            const dng_ifd& ifd = *info.fIFD[0];
            EXPECT_EQ(ifd.fImageWidth, c.cols);
            EXPECT_EQ(ifd.fImageLength, c.rows);
            EXPECT_EQ(ifd.fSamplesPerPixel, c.planes);
            EXPECT_EQ(ifd.fBitsPerSample[0], c.pixelType == ttByte ? 8u : 16u);
            EXPECT_EQ(ifd.fSampleFormat[0], 1u);
            EXPECT_EQ(ifd.fTileOffset[0], 5u);
            EXPECT_TRUE(info.fExif);
            EXPECT_TRUE(info.fShared);
            EXPECT_FALSE(info.fXMPBlock) << "an over-long box must not be collected";
        }
        for (bool bufferOnly : {false, true})
        {
            SCOPED_TRACE(bufferOnly ? "buffer mode" : "image mode");
            dng_stream in(bytes.data(), (uint32)bytes.size());
            in.SetReadPosition(5);
            dng_jxl_decoder decoder;
            decoder.fMainBufferOnly = bufferOnly;
            decoder.Decode(host, in);
            EXPECT_EQ(bool(decoder.fMainPixelBuffer), bufferOnly);
            EXPECT_EQ(bool(decoder.fMainPixelBlock), bufferOnly);
            EXPECT_EQ(bool(decoder.fMainImage), !bufferOnly);
            if (!bufferOnly)
            {
                EXPECT_EQ(decoder.fMainImage->Bounds(), dng_rect(c.rows, c.cols));
                EXPECT_EQ(decoder.fMainImage->Planes(), c.planes);
                // Sample (r, c, p) of every fixture: (3r + 2c + 40p) mod 256,
                // times 257 for 16 bits.
                for (uint32 r = 0; r < c.rows; ++r)
                    for (uint32 col = 0; col < c.cols; ++col)
                        for (uint32 p = 0; p < c.planes; ++p)
                        {
                            const uint32 v = (r * 3 + col * 2 + p * 40) % 256;
                            ASSERT_EQ(Sample(*decoder.fMainImage, (int32)r, (int32)col, p),
                                      c.pixelType == ttByte ? v : v * 257)
                                << r << "," << col << "," << p;
                        }
            }
        }
    }
}

TEST(JXLDecode, ForeignFilesReportTheirSampleFormat)
{
    // Integer and floating-point samples: the directory a reader sees must
    // say which, and the pixels must arrive in the matching type.
    struct format_case
    {
        const char* file;
        uint32 rows, cols, bits, sampleFormat, pixelType;
    } const cases[] = {{"grey8_bare.jxl", 12, 10, 8, 1, ttByte},
                       {"grey32f_container.jxl", 5, 6, 32, 3, ttFloat}};
    for (const format_case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<uint8> bytes = ReadJXLFixture(c.file);
        ASSERT_FALSE(bytes.empty());
        threaded_host host(1);
        {
            dng_stream in(bytes.data(), (uint32)bytes.size());
            dng_info info;
            ASSERT_TRUE(ReadJXLMetadata(host, in, info));
            ASSERT_EQ(info.fIFD.size(), 1u);
            const dng_ifd& ifd = *info.fIFD[0];
            EXPECT_EQ(ifd.fImageWidth, c.cols);
            EXPECT_EQ(ifd.fImageLength, c.rows);
            EXPECT_EQ(ifd.fBitsPerSample[0], c.bits);
            EXPECT_EQ(ifd.fSampleFormat[0], c.sampleFormat);
            EXPECT_EQ(ifd.fOrientation, 1u);
        }
        dng_stream in(bytes.data(), (uint32)bytes.size());
        dng_jxl_decoder decoder;
        decoder.fMainBufferOnly = true;
        decoder.Decode(host, in);
        ASSERT_TRUE(decoder.fMainPixelBuffer);
        const dng_pixel_buffer& buffer = *decoder.fMainPixelBuffer;
        ASSERT_EQ(buffer.fPixelType, c.pixelType);
        // The float file's samples as the reference decoder wrote them: a
        // big-endian PFM (header "Pf\n6 5\n1.0\n"), rows bottom to top.
        std::vector<uint8> reference;
        if (c.pixelType == ttFloat)
        {
            reference = ReadJXLFixture("grey32f_container_djxl.pfm");
            ASSERT_EQ(reference.size(), 11u + 4u * c.rows * c.cols);
        }
        for (uint32 r = 0; r < c.rows; ++r)
            for (uint32 col = 0; col < c.cols; ++col)
            {
                if (c.pixelType == ttFloat)
                {
                    const uint8* b = reference.data() + 11 + 4 * ((c.rows - 1 - r) * c.cols + col);
                    const uint32 word = (uint32(b[0]) << 24) | (uint32(b[1]) << 16) |
                                        (uint32(b[2]) << 8) | uint32(b[3]);
                    real32 expected;
                    std::memcpy(&expected, &word, 4);
                    ASSERT_EQ(*buffer.ConstPixel_real32((int32)r, (int32)col), expected)
                        << r << "," << col;
                }
                else
                {
                    // (3r + 2c) mod 256, as the fixture was made.
                    ASSERT_EQ(*buffer.ConstPixel_uint8((int32)r, (int32)col),
                              (r * 3 + col * 2) % 256)
                        << r << "," << col;
                }
            }
    }
}

TEST(JXLDecode, FirstParsableXMPBoxBecomesThePacket)
{
    const std::string first =
        "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jxl\"/></rdf:RDF></x:xmpmeta>";
    std::string second = first;
    second.replace(second.find("jxl"), 3, "dng");
    const std::string broken = "<x:xmpmeta><rdf:RDF";

    dng_host host;
    struct
    {
        std::vector<std::string> boxes;
        const std::string* want; // null: no packet
    } cases[] = {
        {{first}, &first},
        {{first, second}, &first},
        {{broken, second}, &second},
        {{broken}, nullptr},
    };
    for (const auto& c : cases)
    {
        dng_info info;
        dng_jxl_decoder decoder;
        decoder.fInfo = &info;
        for (const std::string& box : c.boxes)
            decoder.ProcessXMPBox(host, (const uint8*)box.data(), (uint32)box.size());
        if (!c.want)
        {
            EXPECT_FALSE(info.fXMPBlock);
            continue;
        }
        ASSERT_TRUE(info.fXMPBlock);
        EXPECT_EQ(std::string((const char*)info.fXMPBlock->Buffer(), info.fXMPBlock->LogicalSize()), *c.want);
    }

    // Without parse results to fill the box is ignored.
    dng_jxl_decoder alone;
    alone.ProcessXMPBox(host, (const uint8*)first.data(), (uint32)first.size());
}

} // namespace
