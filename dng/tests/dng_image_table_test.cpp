#include "dng/dng_image_table.h"
#include "dng/dng_packed_image_table.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_info.h"
#include "dng/dng_jxl.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngMessage;

uint32 SampleSize(uint32 pixelType) { return TagTypeSize(pixelType); }

/// A simple image whose samples follow a smooth pattern (so lossy codecs
/// keep it recognisable) that depends on every coordinate and plane.
std::unique_ptr<dng_image> MakePatternImage(const dng_rect& bounds, uint32 planes, uint32 pixelType)
{
    auto image = std::make_unique<dng_simple_image>(bounds, planes, pixelType, gDefaultDNGMemoryAllocator);
    const uint32 rows = bounds.H();
    const uint32 cols = bounds.W();
    std::vector<uint8> data((size_t)rows * cols * planes * SampleSize(pixelType));
    dng_pixel_buffer buffer(bounds, 0, planes, pixelType, pc_interleaved, data.data());
    for (uint32 r = 0; r < rows; ++r)
        for (uint32 c = 0; c < cols; ++c)
            for (uint32 p = 0; p < planes; ++p)
            {
                const size_t index = ((size_t)r * cols + c) * planes + p;
                const uint32 v = (r * 3 + c * 2 + p * 40) % 256;
                if (pixelType == ttByte)
                    data[index] = (uint8)v;
                else if (pixelType == ttShort)
                    reinterpret_cast<uint16*>(data.data())[index] = (uint16)(v * 257);
                else
                    reinterpret_cast<float*>(data.data())[index] = (float)v / 255.0f;
            }
    image->Put(buffer);
    return image;
}

std::vector<uint8> Pixels(const dng_image& image)
{
    std::vector<uint8> data((size_t)image.Width() * image.Height() * image.Planes() *
                            SampleSize(image.PixelType()));
    dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), image.PixelType(), pc_interleaved,
                            data.data());
    image.Get(buffer);
    return data;
}

std::vector<uint8> Binary(const dng_big_table& table)
{
    uint32 size = 0;
    std::unique_ptr<dng_memory_block> block(table.EncodeAsBinary(gDefaultDNGMemoryAllocator, size));
    const uint8* p = block->Buffer_uint8();
    return std::vector<uint8>(p, p + size);
}

uint32 LE32(const std::vector<uint8>& b, size_t at)
{
    return (uint32)b[at] | ((uint32)b[at + 1] << 8) | ((uint32)b[at + 2] << 16) | ((uint32)b[at + 3] << 24);
}

void PutLE32(std::vector<uint8>& b, size_t at, uint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (uint8)(v >> (8 * i));
}

/// Reads a binary form straight through GetStream, so the result is what
/// was decoded and not content shared from the cache.
bool ReadDirect(dng_big_table& table, const std::vector<uint8>& bytes)
{
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    stream.SetSwapBytes(false);
    return table.GetStream(stream);
}

/// A minimal little-endian uncompressed TIFF: one strip, chunky planes.
std::vector<uint8> TinyTIFF(uint32 width, uint32 height, uint32 planes, uint32 bits, uint32 sampleFormat)
{
    const uint32 entries = 11;
    const uint32 ifdEnd = 8 + 2 + entries * 12 + 4;
    const uint32 bpsAt = ifdEnd;
    const uint32 fmtAt = bpsAt + planes * 2;
    const uint32 dataAt = fmtAt + planes * 2;
    const uint32 dataBytes = width * height * planes * (bits / 8);

    std::vector<uint8> b(dataAt + dataBytes, 0);
    b[0] = 'I';
    b[1] = 'I';
    b[2] = 42;
    PutLE32(b, 4, 8);
    b[8] = (uint8)entries;
    size_t at = 10;
    auto entry = [&](uint16 tag, uint16 type, uint32 count, uint32 value) {
        b[at] = (uint8)tag;
        b[at + 1] = (uint8)(tag >> 8);
        b[at + 2] = (uint8)type;
        PutLE32(b, at + 4, count);
        if (type == 3 && count == 1)
        {
            b[at + 8] = (uint8)value;
            b[at + 9] = (uint8)(value >> 8);
        }
        else
            PutLE32(b, at + 8, value);
        at += 12;
    };
    auto shortArray = [&](uint16 tag, uint32 offset, uint32 value) {
        for (uint32 p = 0; p < planes; ++p)
            b[offset + 2 * p] = (uint8)value;
        if (planes <= 2)
        {
            entry(tag, 3, planes, value | (planes == 2 ? value << 16 : 0));
        }
        else
            entry(tag, 3, planes, offset);
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    shortArray(258, bpsAt, bits);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, planes >= 3 ? 2 : 1);
    entry(273, 4, 1, dataAt);
    entry(277, 3, 1, planes);
    entry(278, 4, 1, height);
    entry(279, 4, 1, dataBytes);
    entry(284, 3, 1, 1);
    shortArray(339, fmtAt, sampleFormat);
    for (uint32 i = 0; i < dataBytes; ++i)
        b[dataAt + i] = (uint8)(i * 7);
    return b;
}

/// An image table binary form around an arbitrary payload.
std::vector<uint8> ImageTableBytes(const std::vector<uint8>& payload, int32 top = 0, int32 left = 0,
                                   uint32 kind = 2, uint32 version = 1)
{
    std::vector<uint8> b(16);
    PutLE32(b, 0, kind);
    PutLE32(b, 4, version);
    PutLE32(b, 8, (uint32)top);
    PutLE32(b, 12, (uint32)left);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

struct lossless_case
{
    const char* name;
    dng_rect bounds;
    uint32 planes;
    uint32 pixelType;
};

class ImageTableLossless : public ::testing::TestWithParam<lossless_case>
{
};

TEST_P(ImageTableLossless, BinaryFormRestoresPixelsBoundsAndFingerprint)
{
    const lossless_case& tc = GetParam();
    dng_image_table table;
    table.SetImage(MakePatternImage(tc.bounds, tc.planes, tc.pixelType));
    ASSERT_TRUE(table.IsValid());
    ASSERT_TRUE(table.Fingerprint().IsValid());
    EXPECT_EQ(table.Payload(), nullptr);
    EXPECT_EQ(table.Compression(), 0u);

    const std::vector<uint8> bytes = Binary(table);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(LE32(bytes, 0), 2u);
    EXPECT_EQ(LE32(bytes, 4), 1u);
    EXPECT_EQ((int32)LE32(bytes, 8), tc.bounds.t);
    EXPECT_EQ((int32)LE32(bytes, 12), tc.bounds.l);
    const bool tiffMagic = (bytes[16] == 'I' && bytes[17] == 'I' && bytes[18] == 42) ||
                           (bytes[16] == 'M' && bytes[17] == 'M' && bytes[19] == 42);
    EXPECT_TRUE(tiffMagic);

    dng_image_table read;
    ASSERT_TRUE(ReadDirect(read, bytes));
    ASSERT_NE(read.Image(), nullptr);
    EXPECT_NE(read.Image(), table.Image());
    EXPECT_EQ(read.Image()->Bounds(), tc.bounds);
    EXPECT_EQ(read.Image()->Planes(), tc.planes);
    EXPECT_EQ(read.Image()->PixelType(), tc.pixelType);
    EXPECT_EQ(Pixels(*read.Image()), Pixels(*table.Image()));
    EXPECT_EQ(read.ComputeFingerprint(), table.Fingerprint());
    EXPECT_EQ(read.Payload(), nullptr);

    // Through the public decoder as well (which shares cached content).
    dng_host host;
    dng_image_table decoded;
    ASSERT_TRUE(decoded.DecodeFromBinary(host, bytes.data(), (uint32)bytes.size()));
    EXPECT_EQ(decoded.Fingerprint(), table.Fingerprint());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ImageTableLossless,
    ::testing::Values(lossless_case{"Byte1", dng_rect(0, 0, 17, 23), 1, ttByte},
                      lossless_case{"Byte2Offset", dng_rect(10, 20, 110, 220), 2, ttByte},
                      lossless_case{"Short3", dng_rect(0, 0, 40, 30), 3, ttShort},
                      lossless_case{"Short4Negative", dng_rect(-5, -7, 20, 30), 4, ttShort},
                      lossless_case{"Float1Large", dng_rect(3, 4, 303, 264), 1, ttFloat},
                      lossless_case{"Float3", dng_rect(0, 0, 9, 11), 3, ttFloat}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageTable, FingerprintDependsOnPositionAndPixels)
{
    dng_image_table a;
    dng_image_table moved;
    dng_image_table other;
    a.SetImage(MakePatternImage(dng_rect(0, 0, 20, 20), 1, ttByte));
    moved.SetImage(MakePatternImage(dng_rect(1, 0, 21, 20), 1, ttByte));
    auto changed = MakePatternImage(dng_rect(0, 0, 20, 20), 1, ttByte);
    {
        uint8 v = 99;
        dng_pixel_buffer one(dng_rect(19, 19, 20, 20), 0, 1, ttByte, pc_interleaved, &v);
        changed->Put(one);
    }
    other.SetImage(std::move(changed));
    EXPECT_NE(a.Fingerprint(), moved.Fingerprint());
    EXPECT_NE(a.Fingerprint(), other.Fingerprint());

    dng_image_table again;
    again.SetImage(MakePatternImage(dng_rect(0, 0, 20, 20), 1, ttByte));
    EXPECT_EQ(again.Fingerprint(), a.Fingerprint());
}

TEST(ImageTable, JXLCompressionKeepsDecodedImageAndPayload)
{
    dng_image_table_jxl_compression_info info;
    dng_image_table table;
    table.SetImage(MakePatternImage(dng_rect(5, 6, 69, 86), 3, ttShort), &info);
    ASSERT_TRUE(table.IsValid());
    EXPECT_EQ(table.Compression(), 52546u);
    ASSERT_NE(table.Payload(), nullptr);
    EXPECT_EQ(table.Image()->Bounds(), dng_rect(5, 6, 69, 86));

    const std::vector<uint8> first = Binary(table);
    const std::vector<uint8> second = Binary(table);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 16u + table.Payload()->LogicalSize());
    EXPECT_EQ(0, std::memcmp(first.data() + 16, table.Payload()->Buffer(), table.Payload()->LogicalSize()));

    dng_image_table read;
    ASSERT_TRUE(ReadDirect(read, first));
    EXPECT_EQ(read.Compression(), 52546u);
    ASSERT_NE(read.Payload(), nullptr);
    EXPECT_EQ(read.Image()->Bounds(), table.Image()->Bounds());
    EXPECT_EQ(Pixels(*read.Image()), Pixels(*table.Image()));
    EXPECT_EQ(read.ComputeFingerprint(), table.Fingerprint());

    // Lossy, yet close to the source pattern.
    const auto source = MakePatternImage(dng_rect(5, 6, 69, 86), 3, ttShort);
    const std::vector<uint8> a = Pixels(*source);
    const std::vector<uint8> b = Pixels(*read.Image());
    const auto* sa = reinterpret_cast<const uint16*>(a.data());
    const auto* sb = reinterpret_cast<const uint16*>(b.data());
    double total = 0;
    for (size_t i = 0; i < a.size() / 2; ++i)
        total += std::abs((double)sa[i] - (double)sb[i]);
    EXPECT_LT(total / (a.size() / 2), 2000.0);
}

TEST(ImageTable, JXLFloatImagesRoundTrip)
{
    dng_image_table_jxl_compression_info info;
    dng_image_table table;
    table.SetImage(MakePatternImage(dng_rect(0, 0, 32, 48), 1, ttFloat), &info);
    ASSERT_NE(table.Payload(), nullptr);
    dng_image_table read;
    ASSERT_TRUE(ReadDirect(read, Binary(table)));
    EXPECT_EQ(read.Image()->PixelType(), ttFloat);
    EXPECT_EQ(Pixels(*read.Image()), Pixels(*table.Image()));
}

TEST(ImageTable, MissingEncodeSettingsIsRefused)
{
    dng_image_table_jxl_compression_info info;
    info.fEncodeSettings.reset();
    dng_image_table table;
    ExpectDngMessage([&] { table.SetImage(MakePatternImage(dng_rect(0, 0, 8, 8), 1, ttByte), &info); },
                     dng_error_unknown, "Missing encode settings");
}

TEST(ImageTable, SameSharedImageChangesNothing)
{
    std::shared_ptr<const dng_image> image = MakePatternImage(dng_rect(0, 0, 12, 12), 1, ttByte);
    dng_image_table table;
    table.SetImage(image);
    const dng_fingerprint fingerprint = table.Fingerprint();
    const uint32 count = dng_image_table_cache::Get().ReferenceCount(fingerprint);
    ASSERT_GT(count, 0u);

    dng_image_table_jxl_compression_info info;
    table.SetImage(image, &info);
    EXPECT_EQ(table.Fingerprint(), fingerprint);
    EXPECT_EQ(table.Compression(), 0u);
    EXPECT_EQ(table.Payload(), nullptr);
    EXPECT_EQ(dng_image_table_cache::Get().ReferenceCount(fingerprint), count);
}

TEST(ImageTable, CopiesShareContentAndResetEmpties)
{
    dng_image_table table;
    table.SetImage(MakePatternImage(dng_rect(0, 0, 10, 10), 1, ttShort));
    dng_image_table copy(table);
    EXPECT_EQ(copy.Image(), table.Image());
    EXPECT_EQ(copy.Fingerprint(), table.Fingerprint());

    copy.Reset();
    EXPECT_FALSE(copy.IsValid());
    EXPECT_TRUE(copy.Fingerprint().IsNull());
    EXPECT_EQ(copy.Image(), nullptr);
    EXPECT_TRUE(table.IsValid());

    dng_image_table empty;
    ExpectDngMessage([&] { Binary(empty); }, dng_error_unknown, "Invalid image table");
}

struct refused_case
{
    const char* name;
    uint32 width;
    uint32 height;
    uint32 planes;
    uint32 bits;
    uint32 sampleFormat;
    const char* message;
};

class ImageTableRefusedShape : public ::testing::TestWithParam<refused_case>
{
};

TEST_P(ImageTableRefusedShape, ReadingThrowsBadFormatAndKeepsTable)
{
    const refused_case& tc = GetParam();
    dng_image_table table;
    ExpectDngMessage(
        [&] { ReadDirect(table, ImageTableBytes(TinyTIFF(tc.width, tc.height, tc.planes, tc.bits, tc.sampleFormat))); },
        dng_error_bad_format, tc.message);
    EXPECT_EQ(table.Image(), nullptr);

    dng_host host;
    const std::vector<uint8> bytes = ImageTableBytes(TinyTIFF(tc.width, tc.height, tc.planes, tc.bits, tc.sampleFormat));
    EXPECT_FALSE(table.DecodeFromBinary(host, bytes.data(), (uint32)bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ImageTableRefusedShape,
                         ::testing::Values(refused_case{"TooWide", 65001, 1, 1, 8, 1, "Invalid image table width"},
                                           refused_case{"TooTall", 1, 65001, 1, 8, 1, "Invalid image table height"},
                                           refused_case{"FivePlanes", 2, 2, 5, 8, 1, "Invalid image table planes"},
                                           refused_case{"SignedInt32", 2, 2, 1, 32, 2, "Invalid image table pixel type"},
                                           refused_case{"UnsignedInt32", 2, 2, 1, 32, 1,
                                                        "Invalid image table pixel type"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageTable, TinyTIFFFixtureIsReadable)
{
    // Guards the refused-shape cases: the same fixture with an allowed shape reads.
    dng_image_table table;
    ASSERT_TRUE(ReadDirect(table, ImageTableBytes(TinyTIFF(65000, 1, 1, 8, 1), 7, -3)));
    EXPECT_EQ(table.Image()->Bounds(), dng_rect(7, -3, 8, 64997));
    ASSERT_TRUE(ReadDirect(table, ImageTableBytes(TinyTIFF(3, 2, 4, 16, 1))));
    EXPECT_EQ(table.Image()->Planes(), 4u);
    EXPECT_EQ(table.Compression(), 1u);
}

TEST(ImageTable, HeaderErrors)
{
    // Larger than a stream buffer, so a paged stream does not hold it whole.
    const std::vector<uint8> tiff = TinyTIFF(200, 200, 1, 8, 1);
    dng_image_table table;
    EXPECT_FALSE(ReadDirect(table, ImageTableBytes(tiff, 0, 0, 5)));
    ExpectDngMessage([&] { ReadDirect(table, ImageTableBytes(tiff, 0, 0, 2, 2)); }, dng_error_bad_format,
                     "Unknown image table version");

    // Origins whose moved bounds would not fit.
    EXPECT_THROW(ReadDirect(table, ImageTableBytes(tiff, 0x7FFFFFFF, 0)), dng_exception);

    // A stream that is not one memory buffer.
    {
        dng_memory_stream stream(gDefaultDNGMemoryAllocator);
        const std::vector<uint8> bytes = ImageTableBytes(tiff);
        stream.Put(bytes.data(), (uint32)bytes.size());
        stream.Flush();
        stream.SetReadPosition(0);
        stream.SetSwapBytes(false);
        ExpectDngMessage([&] { table.GetStream(stream); }, dng_error_unknown, "Not a memory stream");
    }

    // Truncated data and garbage decode to false.
    dng_host host;
    std::vector<uint8> truncated = ImageTableBytes(tiff);
    truncated.resize(truncated.size() - 3);
    EXPECT_FALSE(table.DecodeFromBinary(host, truncated.data(), (uint32)truncated.size()));
    const std::vector<uint8> garbage = ImageTableBytes(std::vector<uint8>(40, 0xA5));
    EXPECT_FALSE(table.DecodeFromBinary(host, garbage.data(), (uint32)garbage.size()));
    EXPECT_EQ(table.Image(), nullptr);
}

TEST(ImageTable, ForgedHugeImageIsRefusedBeforeAllocating)
{
    // 60000 x 60000 x 4 floats claimed by a few hundred bytes of TIFF.
    std::vector<uint8> tiff = TinyTIFF(1, 1, 4, 32, 3);
    PutLE32(tiff, 10 + 8, 60000);
    PutLE32(tiff, 22 + 8, 60000);
    dng_image_table table;
    ExpectDngMessage([&] { ReadDirect(table, ImageTableBytes(tiff)); }, dng_error_bad_format,
                     "Image table larger than its encoded data allows");
}

/// A JPEG XL container: signature, ftyp, an Exif box describing the image
/// (4-byte offset field, then TIFF) and the code stream of `image`.
std::vector<uint8> JXLContainerWithExif(const dng_image& image, const std::vector<uint8>& exifTIFF)
{
    dng_host host;
    dng_memory_stream code(host.Allocator());
    dng_jxl_encode_settings settings;
    settings.fDistance = 0.0f;
    settings.fEffort = 3;
    EncodeJXLToStream(host, code, image, settings, dng_jxl_color_info());
    std::unique_ptr<dng_memory_block> codeBytes(code.AsMemoryBlock(host.Allocator()));

    std::vector<uint8> b;
    auto box = [&](const char* type, const uint8* data, size_t size) {
        const uint32 total = (uint32)size + 8;
        for (int i = 3; i >= 0; --i)
            b.push_back((uint8)(total >> (8 * i)));
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data, data + size);
    };
    const uint8 signature[4] = {0x0D, 0x0A, 0x87, 0x0A};
    const uint8 ftyp[12] = {'j', 'x', 'l', ' ', 0, 0, 0, 0, 'j', 'x', 'l', ' '};
    std::vector<uint8> exif(4, 0);
    exif.insert(exif.end(), exifTIFF.begin(), exifTIFF.end());
    box("JXL ", signature, 4);
    box("ftyp", ftyp, 12);
    box("Exif", exif.data(), exif.size());
    box("jxlc", codeBytes->Buffer_uint8(), codeBytes->LogicalSize());
    return b;
}

TEST(ImageTable, JXLContainerContentDecodes)
{
    const auto image = MakePatternImage(dng_rect(0, 0, 12, 10), 1, ttByte);
    const std::vector<uint8> bytes = ImageTableBytes(JXLContainerWithExif(*image, TinyTIFF(10, 12, 1, 8, 1)), 4, 5);

    dng_image_table table;
    ASSERT_TRUE(ReadDirect(table, bytes));
    EXPECT_EQ(table.Compression(), 52546u);
    ASSERT_NE(table.Payload(), nullptr);
    EXPECT_EQ(table.Payload()->LogicalSize(), bytes.size() - 16);
    EXPECT_EQ(table.Image()->Bounds(), dng_rect(4, 5, 16, 15));
    const auto expected = MakePatternImage(dng_rect(4, 5, 16, 15), 1, ttByte);
    EXPECT_EQ(Pixels(*table.Image()), Pixels(*expected));

    // The code stream's own header describes the image, whatever an Exif
    // box claims.
    dng_image_table described;
    ASSERT_TRUE(ReadDirect(described, ImageTableBytes(JXLContainerWithExif(*image, TinyTIFF(10, 12, 5, 8, 1)))));
    EXPECT_EQ(described.Image()->Planes(), 1u);
    // A code stream beyond the table limits is refused before decoding.
    dng_image_table refused;
    const auto wide = MakePatternImage(dng_rect(0, 0, 2, 65001), 1, ttByte);
    ExpectDngMessage([&] { ReadDirect(refused, ImageTableBytes(JXLContainerWithExif(*wide, TinyTIFF(10, 12, 1, 8, 1)))); },
                     dng_error_bad_format, "Invalid image table width");
    EXPECT_EQ(refused.Image(), nullptr);
}

std::vector<uint8> ReadFixture(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    const std::string path = std::string(root ? root : "..") + "/dng/tests/data/jxl/" + name;
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return std::vector<uint8>(std::istreambuf_iterator<char>(f), {});
}

// Tables holding a JPEG XL file made by another encoder, with no Exif box
// to describe it: the code stream's header is the whole description.
TEST(ImageTable, ForeignJXLWithoutExifDecodes)
{
    struct foreign_case
    {
        const char* file;
        uint32 rows, cols, planes, pixelType;
    } const cases[] = {{"grey8_bare.jxl", 12, 10, 1, ttByte},
                       {"rgb16_container.jxl", 7, 9, 3, ttShort}};
    for (const foreign_case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<uint8> jxl = ReadFixture(c.file);
        ASSERT_FALSE(jxl.empty());

        // The file on its own: the information says JPEG XL and has a first
        // directory sized like the image.
        dng_host host;
        dng_stream stream(jxl.data(), (uint32)jxl.size());
        dng_info info;
        ASSERT_TRUE(ParseJXLHeader(host, stream, info, true, true));
        EXPECT_EQ(info.fMagic, kJXLMagic);
        ASSERT_FALSE(info.fIFD.empty());
        ASSERT_TRUE(info.fIFD[0]);
        EXPECT_TRUE(info.fExif && info.fShared);
        const dng_ifd& ifd = *info.fIFD[0];
        EXPECT_EQ(ifd.fImageWidth, c.cols);
        EXPECT_EQ(ifd.fImageLength, c.rows);
        EXPECT_EQ(ifd.fSamplesPerPixel, c.planes);
        EXPECT_EQ(ifd.PixelType(), c.pixelType);
        EXPECT_EQ(ifd.fTileOffset[0], 0u);

        // In a table, offset as the table says.
        dng_image_table table;
        ASSERT_TRUE(ReadDirect(table, ImageTableBytes(jxl, 3, 2)));
        EXPECT_EQ(table.Compression(), 52546u);
        ASSERT_TRUE(table.Image());
        EXPECT_EQ(table.Image()->Bounds(), dng_rect(3, 2, 3 + c.rows, 2 + c.cols));
        EXPECT_EQ(table.Image()->Planes(), c.planes);
        EXPECT_EQ(table.Image()->PixelType(), c.pixelType);
        const auto expected = MakePatternImage(table.Image()->Bounds(), c.planes, c.pixelType);
        EXPECT_EQ(Pixels(*table.Image()), Pixels(*expected));
    }
}

// --- packed image tables ---------------------------------------------------

TEST(PackedImageTable, FingerprintEqualsCarriedImageTable)
{
    std::shared_ptr<const dng_image> image = MakePatternImage(dng_rect(2, 3, 42, 53), 3, ttByte);
    dng_image_table plain;
    plain.SetImage(image);

    dng_packed_image_table packed;
    packed.SetImage(image);
    ASSERT_TRUE(packed.IsValid());
    EXPECT_EQ(packed.Fingerprint(), plain.Fingerprint());
    EXPECT_EQ(packed.ImageTableFingerprint(), plain.Fingerprint());
    EXPECT_EQ(packed.Size(), dng_point(40, 50));
    EXPECT_EQ(packed.Planes(), 3u);
    EXPECT_EQ(packed.PixelType(), (uint32)ttByte);

    dng_image_table_jxl_compression_info info;
    dng_packed_image_table lossy;
    lossy.SetImage(MakePatternImage(dng_rect(0, 0, 16, 16), 1, ttByte), &info);
    EXPECT_EQ(lossy.Fingerprint(), lossy.Table().Fingerprint());
    EXPECT_EQ(lossy.Table().Compression(), 52546u);
}

TEST(PackedImageTable, ReadKeepsBlockAndUnpackDecodes)
{
    dng_packed_image_table packed;
    packed.SetImage(MakePatternImage(dng_rect(0, 0, 30, 20), 1, ttShort));
    const std::vector<uint8> bytes = Binary(packed);

    EXPECT_EQ(LE32(bytes, 0), 5u);
    EXPECT_EQ(LE32(bytes, 4), 2u);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 8, packed.Fingerprint().data, 16));
    EXPECT_EQ(LE32(bytes, 24), 20u);
    EXPECT_EQ(LE32(bytes, 28), 30u);
    EXPECT_EQ(LE32(bytes, 40), bytes.size() - 44);
    EXPECT_EQ(bytes, Binary(packed));

    dng_packed_image_table read;
    ASSERT_TRUE(ReadDirect(read, bytes));
    EXPECT_FALSE(read.HasTable());
    ASSERT_NE(read.Block(), nullptr);
    EXPECT_EQ(read.ImageTableFingerprint(), packed.Fingerprint());
    EXPECT_EQ(read.Size(), dng_point(30, 20));
    EXPECT_EQ(read.Planes(), 1u);
    EXPECT_EQ(read.PixelType(), (uint32)ttShort);
    ExpectDngMessage([&] { read.Table(); }, dng_error_unknown, "Invalid table");
    EXPECT_EQ(Binary(read), bytes);

    read.Unpack();
    EXPECT_EQ(read.Block(), nullptr);
    ASSERT_TRUE(read.HasTable());
    EXPECT_EQ(Pixels(*read.Table().Image()), Pixels(*packed.Table().Image()));
    EXPECT_EQ(read.Table().Fingerprint(), packed.Fingerprint());
    // Written again from the unpacked table, not kept.
    EXPECT_EQ(Binary(read), bytes);
    EXPECT_EQ(read.Block(), nullptr);
    ExpectDngMessage([&] { read.Unpack(); }, dng_error_unknown, "Cannot unpack invalid block");
}

TEST(PackedImageTable, UnpackOfForeignBlockFails)
{
    dng_packed_image_table packed;
    packed.SetImage(MakePatternImage(dng_rect(0, 0, 4, 4), 1, ttByte));
    std::vector<uint8> bytes = Binary(packed);
    PutLE32(bytes, 44, 7); // the carried table's kind code
    dng_packed_image_table read;
    ASSERT_TRUE(ReadDirect(read, bytes));
    ExpectDngMessage([&] { read.Unpack(); }, dng_error_bad_format, "Could not Unpack block to vx_image_table");
    EXPECT_NE(read.Block(), nullptr);
}

struct packed_header_case
{
    const char* name;
    size_t offset;
    uint32 value;
    dng_error_code code;
    const char* message;
    const char* detail;
};

class PackedImageTableHeader : public ::testing::TestWithParam<packed_header_case>
{
};

TEST_P(PackedImageTableHeader, BadFieldIsRefusedAndTableKept)
{
    const packed_header_case& tc = GetParam();
    static const std::vector<uint8> good = [] {
        dng_packed_image_table packed;
        packed.SetImage(MakePatternImage(dng_rect(0, 0, 6, 5), 1, ttByte));
        return Binary(packed);
    }();
    std::vector<uint8> bytes = good;
    PutLE32(bytes, tc.offset, tc.value);

    dng_packed_image_table table;
    table.SetImage(MakePatternImage(dng_rect(0, 0, 3, 3), 1, ttByte));
    const dng_fingerprint before = table.ImageTableFingerprint();
    dng_test::ExpectDngException([&] { ReadDirect(table, bytes); }, tc.code, tc.message, tc.detail);
    EXPECT_EQ(table.ImageTableFingerprint(), before);
    EXPECT_TRUE(table.HasTable());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PackedImageTableHeader,
    ::testing::Values(
        packed_header_case{"Version", 4, 3, dng_error_bad_format, "Unknown packed image table version", nullptr},
        packed_header_case{"ZeroColumns", 24, 0, dng_error_bad_format, "Invalid size.h in packed image table", nullptr},
        packed_header_case{"NegativeRows", 28, 0xFFFFFFFF, dng_error_bad_format,
                           "Invalid size.v in packed image table", nullptr},
        packed_header_case{"FivePlanes", 32, 5, dng_error_bad_format, "Invalid planes in packed image table", nullptr},
        packed_header_case{"ZeroPlanes", 32, 0, dng_error_bad_format, "Invalid planes in packed image table", nullptr},
        packed_header_case{"ZeroPixelType", 36, 0, dng_error_bad_format,
                           "Invalid pixel type in packed image table", nullptr},
        packed_header_case{"HugeBlock", 40, 0xFFFFFFF0, dng_error_end_of_file, nullptr, "packed image table block"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackedImageTable, OtherKindReadsFalse)
{
    std::vector<uint8> bytes(44, 0);
    PutLE32(bytes, 0, 2);
    dng_packed_image_table table;
    EXPECT_FALSE(ReadDirect(table, bytes));
}

TEST(PackedImageTable, NullImageEmptiesButKeepsFingerprint)
{
    dng_packed_image_table packed;
    packed.SetImage(MakePatternImage(dng_rect(0, 0, 5, 5), 1, ttByte));
    const dng_fingerprint fingerprint = packed.Fingerprint();
    packed.SetImage(std::unique_ptr<dng_image>());
    EXPECT_FALSE(packed.IsValid());
    EXPECT_FALSE(packed.HasTable());
    EXPECT_TRUE(packed.ImageTableFingerprint().IsNull());
    EXPECT_EQ(packed.Size(), dng_point(0, 0));
    EXPECT_EQ(packed.Fingerprint(), fingerprint);
    ExpectDngMessage([&] { Binary(packed); }, dng_error_unknown,
                     "Called PutStream on invalid packed image table");
}

TEST(PackedImageTable, CopyDeepCopiesTableSharingImage)
{
    std::shared_ptr<const dng_image> image = MakePatternImage(dng_rect(0, 0, 7, 9), 1, ttByte);
    dng_packed_image_table packed;
    packed.SetImage(image);
    dng_packed_image_table copy(packed);
    ASSERT_TRUE(copy.HasTable());
    EXPECT_NE(&copy.Table(), &packed.Table());
    EXPECT_EQ(copy.Table().Image(), image);
    EXPECT_EQ(copy.Fingerprint(), packed.Fingerprint());

    dng_packed_image_table assigned;
    assigned = packed;
    EXPECT_NE(&assigned.Table(), &packed.Table());
    EXPECT_EQ(assigned.Table().Image(), image);

    // Setting the held image again does nothing.
    const dng_image_table* held = &packed.Table();
    packed.SetImage(image);
    EXPECT_EQ(&packed.Table(), held);
}

TEST(PackedImageTable, DecodeSharesCachedUnpackedContent)
{
    dng_packed_image_table packed;
    packed.SetImage(MakePatternImage(dng_rect(0, 0, 8, 8), 1, ttByte));
    const std::vector<uint8> bytes = Binary(packed);

    dng_host host;
    dng_packed_image_table decoded;
    ASSERT_TRUE(decoded.DecodeFromBinary(host, bytes.data(), (uint32)bytes.size()));
    EXPECT_EQ(decoded.Fingerprint(), packed.Fingerprint());
    ASSERT_TRUE(decoded.HasTable());
    EXPECT_EQ(decoded.Table().Image(), packed.Table().Image());
    EXPECT_EQ(Binary(decoded), bytes);
}

} // namespace
