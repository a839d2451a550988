// The image reader against TIFF files made by independent tools (see
// tests/tools/make_read_image_fixtures.py) and against hand-built
// directories for the rules and failures.

#include "dng/dng_read_image.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_area_task.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tag_writer.h"
#include "dng/tests/dng_expect_error.h"
#include "dng/tests/dng_threaded_host.h"

namespace
{

using dng_test::threaded_host;

std::string DataPath(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    return std::string(root ? root : "..") + "/dng/tests/data/read_image/" + name;
}

std::vector<uint8> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return std::vector<uint8>(std::istreambuf_iterator<char>(f), {});
}

struct parsed_file
{
    std::vector<uint8> bytes;
    std::unique_ptr<dng_stream> stream;
    dng_info info;
    const dng_ifd& IFD() const { return *info.fIFD.at(0); }
};

std::unique_ptr<parsed_file> ParseFile(dng_host& host, const std::string& name)
{
    auto file = std::make_unique<parsed_file>();
    file->bytes = ReadFile(DataPath(name));
    file->stream = std::make_unique<dng_stream>(file->bytes.data(), (uint32)file->bytes.size());
    file->info.Parse(host, *file->stream);
    file->info.PostParse(host);
    return file;
}

std::unique_ptr<dng_simple_image> ReadWhole(dng_host& host, parsed_file& file,
                                            dng_fingerprint* digest = nullptr,
                                            dng_lossy_compressed_image* lossy = nullptr)
{
    const dng_ifd& ifd = file.IFD();
    auto image = std::make_unique<dng_simple_image>(
        dng_rect(ifd.fImageLength, ifd.fImageWidth), ifd.fSamplesPerPixel, ifd.PixelType(),
        host.Allocator());
    dng_read_image reader;
    reader.Read(host, ifd, *file.stream, *image, lossy, digest);
    return image;
}

// Sample (row, col, plane) of an image as a double, whatever its type.
double SampleAt(const dng_image& image, int32 row, int32 col, uint32 plane)
{
    uint8 storage[8] = {};
    dng_pixel_buffer buffer(dng_rect(row, col, row + 1, col + 1), plane, 1, image.PixelType(),
                            pc_interleaved, storage);
    image.Get(buffer);
    switch (image.PixelType())
    {
    case ttByte:
        return storage[0];
    case ttShort:
    {
        uint16 v;
        std::memcpy(&v, storage, 2);
        return v;
    }
    case ttLong:
    {
        uint32 v;
        std::memcpy(&v, storage, 4);
        return v;
    }
    default:
    {
        real32 v;
        std::memcpy(&v, storage, 4);
        return v;
    }
    }
}

// Expected samples: .raw files hold uint16 (or float32 for float pictures),
// little-endian, rows of width x planes.
std::vector<double> LoadExpected(const std::string& name, bool isFloat)
{
    const std::vector<uint8> raw = ReadFile(DataPath(name));
    std::vector<double> values;
    const size_t size = isFloat ? 4 : 2;
    for (size_t i = 0; i + size <= raw.size(); i += size)
    {
        if (isFloat)
        {
            real32 v;
            std::memcpy(&v, &raw[i], 4);
            values.push_back(v);
        }
        else
        {
            values.push_back(raw[i] | (raw[i + 1] << 8));
        }
    }
    return values;
}

void ExpectImageEquals(const dng_image& image, const std::vector<double>& expected,
                       double tolerance, const std::string& what)
{
    const uint32 w = image.Width(), h = image.Height(), planes = image.Planes();
    ASSERT_EQ(expected.size(), (size_t)w * h * planes) << what;
    uint32 mismatches = 0;
    for (uint32 r = 0; r < h; ++r)
        for (uint32 c = 0; c < w; ++c)
            for (uint32 p = 0; p < planes; ++p)
            {
                const double want = expected[((size_t)r * w + c) * planes + p];
                const double got = SampleAt(image, (int32)r, (int32)c, p);
                if (std::fabs(want - got) > tolerance && mismatches++ < 5)
                    ADD_FAILURE() << what << " at " << r << "," << c << "," << p << ": " << got
                                  << " != " << want;
            }
}

// ---------------------------------------------------------------------------

struct stored_case
{
    const char* file;
    const char* expected;
    bool isFloat;
};

class StoredForms : public ::testing::TestWithParam<stored_case>
{
};

// Every stored form of a picture reads back as the same samples, on the
// calling thread and on four threads.
TEST_P(StoredForms, ReadsTheSameSamples)
{
    const stored_case& c = GetParam();
    const std::vector<double> expected = LoadExpected(c.expected, c.isFloat);
    for (uint32 threads : {1u, 4u})
    {
        threaded_host host(threads);
        auto file = ParseFile(host, c.file);
        ASSERT_TRUE(file->IFD().CanRead()) << c.file;
        auto image = ReadWhole(host, *file);
        ExpectImageEquals(*image, expected, 0.0,
                          std::string(c.file) + " threads " + std::to_string(threads));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StoredForms,
    ::testing::Values(stored_case{"grey_strips_none.tif", "grey.raw", false},
                      // RowsPerStrip 2^31 + 1 for a single strip, as some
                      // writers store it.
                      stored_case{"grey_strips_rows_huge.tif", "grey.raw", false},
                      stored_case{"grey_tiles_none_be.tif", "grey.raw", false},
                      stored_case{"grey_tiles_ljpeg.tif", "grey.raw", false},
                      stored_case{"grey_strips_ljpeg.tif", "grey.raw", false},
                      stored_case{"grey_tiles_deflate_p1.tif", "grey.raw", false},
                      stored_case{"grey_tiles_deflate_p2.tif", "grey.raw", false},
                      stored_case{"grey_tiles_deflate_p34892.tif", "grey.raw", false},
                      stored_case{"grey_tiles_deflate_p34893_be.tif", "grey.raw", false},
                      stored_case{"grey_strips_olddeflate_p2.tif", "grey.raw", false},
                      stored_case{"grey_strips_lzw.tif", "grey.raw", false},
                      stored_case{"grey_tiles_lzw_p2.tif", "grey.raw", false},
                      stored_case{"grey_strips_packbits.tif", "grey.raw", false},
                      stored_case{"rgb_tiles_deflate_p2.tif", "rgb.raw", false},
                      stored_case{"rgb_tiles_deflate_p34892.tif", "rgb.raw", false},
                      stored_case{"rgb_planar_strips_deflate.tif", "rgb.raw", false},
                      stored_case{"rgb_tiles_ljpeg.tif", "rgb.raw", false},
                      stored_case{"float_strips_none.tif", "float.raw", true},
                      stored_case{"float_strips_none_half_be.tif", "float.raw", true},
                      stored_case{"float_tiles_deflate_p1_be.tif", "float.raw", true},
                      stored_case{"float_tiles_deflate_p3.tif", "float.raw", true},
                      stored_case{"float_tiles_deflate_p34894.tif", "float.raw", true},
                      stored_case{"float_tiles_deflate_p34895.tif", "float.raw", true},
                      stored_case{"float_tiles_deflate_p3_half.tif", "float.raw", true}));

// ---------------------------------------------------------------------------

// The digest covers the stored tiles in index order, whichever thread read
// them, and is the MD5 of the per-tile MD5s.
TEST(ReadImageDigest, IsTheMD5OfTileMD5sOnAnyThreadCount)
{
    dng_host plain;
    auto file = ParseFile(plain, "grey_tiles_deflate_p2.tif");
    const dng_ifd& ifd = file->IFD();

    dng_md5_printer combined;
    for (uint32 i = 0; i < ifd.TilesPerImage(); ++i)
    {
        dng_md5_printer tile;
        tile.Process(file->bytes.data() + ifd.fTileOffset[i], (uint32)ifd.fTileByteCount[i]);
        combined.Process(tile.Result().data, 16);
    }
    const dng_fingerprint expected = combined.Result();

    for (uint32 threads : {1u, 3u})
    {
        threaded_host host(threads);
        dng_fingerprint digest;
        ReadWhole(host, *file, &digest);
        EXPECT_EQ(digest, expected) << threads;
    }
}

// Two tiles are decoded at the same time on worker threads: the first two
// decodes wait for each other, which only succeeds when they overlap.
class rendezvous_reader : public dng_read_image
{
public:
    std::mutex fMutex;
    std::condition_variable fCondition;
    uint32 fArrived = 0;
    bool fMet = false;
    bool fAllOnWorkers = true;

protected:
    void ReadTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                  const dng_rect& tileArea, uint32 plane, uint32 planes, uint32 tileByteCount,
                  std::shared_ptr<dng_memory_block>& compressedBuffer,
                  std::unique_ptr<dng_memory_block>& uncompressedBuffer,
                  std::unique_ptr<dng_memory_block>& subTileBlockBuffer,
                  bool usingMultipleThreads) override
    {
        {
            std::unique_lock<std::mutex> lock(fMutex);
            fAllOnWorkers = fAllOnWorkers && usingMultipleThreads;
            if (++fArrived <= 2)
            {
                fCondition.notify_all();
                fCondition.wait_for(lock, std::chrono::seconds(10), [this] { return fArrived >= 2; });
                fMet = fMet || fArrived >= 2;
            }
        }
        dng_read_image::ReadTile(host, ifd, stream, image, tileArea, plane, planes, tileByteCount,
                                 compressedBuffer, uncompressedBuffer, subTileBlockBuffer,
                                 usingMultipleThreads);
    }
};

TEST(ReadImageThreads, CompressedTilesDecodeConcurrently)
{
    threaded_host host(4);
    auto file = ParseFile(host, "grey_tiles_deflate_p2.tif");
    const dng_ifd& ifd = file->IFD();
    dng_simple_image image(dng_rect(ifd.fImageLength, ifd.fImageWidth), 1, ifd.PixelType(),
                           host.Allocator());
    rendezvous_reader reader;
    reader.Read(host, ifd, *file->stream, image, nullptr, nullptr);
    EXPECT_TRUE(reader.fMet);
    EXPECT_TRUE(reader.fAllOnWorkers);
    ExpectImageEquals(image, LoadExpected("grey.raw", false), 0.0, "rendezvous");
}

// ---------------------------------------------------------------------------

// A small in-memory file: `data` at offset 8 (the first 8 bytes are filler).
struct memory_file
{
    std::vector<uint8> bytes;
    std::unique_ptr<dng_stream> stream;
    std::unique_ptr<dng_ifd> ifd;

    explicit memory_file(const std::vector<uint8>& data, bool bigEndian = false)
    {
        bytes.assign(8, 0);
        bytes.insert(bytes.end(), data.begin(), data.end());
        stream = std::make_unique<dng_stream>(bytes.data(), (uint32)bytes.size());
        stream->SetSwapBytes(bigEndian);
        ifd = std::make_unique<dng_ifd>();
        ifd->fUsesStrips = true;
        ifd->fPlanarConfiguration = 1;
        ifd->fTileOffsetsCount = 1;
        ifd->fTileByteCountsCount = 1;
        ifd->fTileOffset[0] = 8;
        ifd->fTileByteCount[0] = data.size();
    }

    void Strip(uint32 width, uint32 height, uint32 bits, uint32 format = 1)
    {
        ifd->fImageWidth = width;
        ifd->fImageLength = height;
        ifd->fTileWidth = width;
        ifd->fTileLength = height;
        ifd->fBitsPerSample[0] = bits;
        ifd->fSampleFormat[0] = format;
    }

    std::unique_ptr<dng_simple_image> Read(dng_host& host)
    {
        auto image = std::make_unique<dng_simple_image>(
            dng_rect(ifd->fImageLength, ifd->fImageWidth), ifd->fSamplesPerPixel,
            ifd->PixelType(), host.Allocator());
        dng_read_image reader;
        reader.Read(host, *ifd, *stream, *image, nullptr, nullptr);
        return image;
    }
};

TEST(ReadImageUncompressed, TwelveBitOddWidthEndsWithATwoByteSample)
{
    // Row of 3 samples: 0xABC, 0x123, 0xFED -> AB C1 23 FE D0.
    memory_file file({0xAB, 0xC1, 0x23, 0xFE, 0xD0, 0x45, 0x67, 0x89, 0x01, 0x20});
    file.Strip(3, 2, 12);
    dng_host host;
    auto image = file.Read(host);
    const double want[2][3] = {{0xABC, 0x123, 0xFED}, {0x456, 0x789, 0x012}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(SampleAt(*image, r, c, 0), want[r][c]) << r << "," << c;
}

TEST(ReadImageUncompressed, HalfAndFP24SpecialValues)
{
    struct special
    {
        std::vector<uint8> bytes;
        uint32 bits;
        bool bigEndian;
        std::vector<float> want;
    };
    const float maxFP24 = [] {
        uint32 bits = 0x5F7FFF80u;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }();
    const special cases[] = {
        // +inf, -inf, NaN, smallest denormal (2^-24), 1.0 as little-endian halves.
        {{0x00, 0x7C, 0x00, 0xFC, 0x01, 0x7E, 0x01, 0x00, 0x00, 0x3C},
         16, false, {65504.0f, -65504.0f, 0.0f, std::ldexp(1.0f, -24), 1.0f}},
        // The same big-endian.
        {{0x7C, 0x00, 0xFC, 0x00, 0x7E, 0x01, 0x00, 0x01, 0x3C, 0x00},
         16, true, {65504.0f, -65504.0f, 0.0f, std::ldexp(1.0f, -24), 1.0f}},
        // FP24 big-endian: +inf, -inf, NaN, 1.0 (exp 63), smallest denormal
        // (2^-62 * 2^-16).
        {{0x7F, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x7F, 0x00, 0x01, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x01},
         24, true, {maxFP24, -maxFP24, 0.0f, 1.0f, std::ldexp(1.0f, -78)}},
        // FP24 little-endian (exponent byte last): 1.0 and -2.0.
        {{0x00, 0x00, 0x3F, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x3F},
         24, false, {1.0f, -2.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const special& c : cases)
    {
        memory_file file(c.bytes, c.bigEndian);
        file.Strip(5, 1, c.bits, 3);
        dng_host host;
        auto image = file.Read(host);
        for (uint32 i = 0; i < 5; ++i)
            EXPECT_EQ(SampleAt(*image, 0, (int32)i, 0), c.want[i])
                << "bits " << c.bits << " sample " << i;
    }
}

TEST(ReadImageInterleaved, RowFactorIsReassembled)
{
    // Stored rows are original rows 0, 2, 1, 3.
    memory_file file({0, 1, 20, 21, 10, 11, 30, 31});
    file.Strip(2, 4, 8);
    file.ifd->fRowInterleaveFactor = 2;
    dng_host host;
    auto image = file.Read(host);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(SampleAt(*image, r, c, 0), r * 10 + c) << r << "," << c;
}

TEST(ReadImageUncompressed, SampleBitShiftAppliesToSixteenBitSamplesOnly)
{
    // Little-endian 16-bit samples 0x1234 and 0xFFF0.
    memory_file file({0x34, 0x12, 0xF0, 0xFF});
    file.Strip(2, 1, 16);
    file.ifd->fSampleBitShift = 4;
    dng_host host;
    auto image = file.Read(host);
    EXPECT_EQ(SampleAt(*image, 0, 0, 0), 0x123);
    EXPECT_EQ(SampleAt(*image, 0, 1, 0), 0xFFF);

    // 8-bit data cannot be shifted by the reader.
    memory_file bytes({0x10, 0x20});
    bytes.Strip(2, 1, 8);
    bytes.ifd->fSampleBitShift = 1;
    dng_test::ExpectDngError([&] { bytes.Read(host); }, dng_error_not_yet_implemented);
}

// Records the JPEG stream each tile would be decoded from.
class capturing_jpeg_reader : public dng_read_image
{
public:
    std::vector<std::vector<uint8>> fStreams;

    void DecodeLossyJPEGTile(dng_host&, dng_image&, const dng_rect&, uint32, uint32, uint32,
                             uint32 byteCount, uint8* data, bool) override
    {
        fStreams.emplace_back(data, data + byteCount);
    }
};

TEST(ReadImageJPEG, FirstByteIsPatchedOnlyWhenAsked)
{
    const std::vector<uint8> tile = {0x00, 0xD8, 0xAA, 0xBB, 0xCC};
    for (const bool patch : {false, true})
    {
        memory_file file(tile);
        file.Strip(4, 4, 8);
        file.ifd->fCompression = 34892;
        file.ifd->fPatchFirstJPEGByte = patch;
        dng_host host;
        dng_simple_image image(dng_rect(4, 4), 1, ttByte, host.Allocator());
        capturing_jpeg_reader reader;
        reader.Read(host, *file.ifd, *file.stream, image, nullptr, nullptr);
        ASSERT_EQ(reader.fStreams.size(), 1u);
        std::vector<uint8> want = tile;
        if (patch)
            want[0] = 0xFF;
        EXPECT_EQ(reader.fStreams[0], want) << "patch " << patch;
    }
}

// ---------------------------------------------------------------------------

TEST(ReadImageErrors, RefusedInputsFailWithTheirCodes)
{
    struct error_case
    {
        const char* name;
        std::vector<uint8> data;
        std::function<void(dng_ifd&)> setup;
        dng_error_code code;
        const char* message;
    };
    const std::vector<uint8> eight(8, 1);
    // zlib streams of bytes 1..4 (half of what a 2 x 4 strip needs) and 1..8.
    const std::vector<uint8> deflatedShort = {0x78, 0x9C, 0x63, 0x64, 0x62, 0x66,
                                              0x01, 0x00, 0x00, 0x18, 0x00, 0x0B};
    const std::vector<uint8> deflated = {0x78, 0x9C, 0x63, 0x64, 0x62, 0x66, 0x61, 0x65,
                                         0x63, 0xE7, 0x00, 0x00, 0x00, 0x80, 0x00, 0x25};
    const error_case cases[] = {
        {"too wide", eight, [](dng_ifd& i) { i.fImageWidth = 130001; i.fTileWidth = 130001; },
         dng_error_bad_format, "dng_read_image::Read image too large"},
        {"offset past end", eight, [](dng_ifd& i) { i.fCompression = 8; i.fTileOffset[0] = 16; },
         dng_error_bad_format, nullptr},
        {"zero byte count", eight, [](dng_ifd& i) { i.fCompression = 8; i.fTileByteCount[0] = 0; },
         dng_error_bad_format, nullptr},
        {"tile end past stream", eight, [](dng_ifd& i) { i.fCompression = 8; i.fTileOffset[0] = 12; },
         dng_error_bad_format, nullptr},
        {"short deflate", deflatedShort, [](dng_ifd& i) { i.fCompression = 8; }, dng_error_bad_format,
         nullptr},
        {"garbage lzw", eight, [](dng_ifd& i) { i.fCompression = 5; }, dng_error_bad_format, nullptr},
        {"unknown compression", eight, [](dng_ifd& i) { i.fCompression = 3; }, dng_error_bad_format,
         nullptr},
        {"bad predictor", deflated, [](dng_ifd& i) { i.fCompression = 8; i.fPredictor = 7; },
         dng_error_bad_format, nullptr},
        {"jpeg tables of 2 bytes", eight,
         [](dng_ifd& i) { i.fCompression = 34892; i.fJPEGTablesCount = 2; i.fJPEGTablesOffset = 8; },
         dng_error_end_of_file, nullptr},
        {"lossy jpeg decoder", eight, [](dng_ifd& i) { i.fCompression = 34892; },
         dng_error_not_yet_implemented, "Missing lossy JPEG decoder"},
        {"many tiles, offsets outside the file", eight,
         [](dng_ifd& i) {
             i.fImageWidth = 100000; i.fImageLength = 100000;
             i.fTileWidth = 1; i.fTileLength = 100000; i.fCompression = 8;
             i.fTileOffsetsType = ttLong; i.fTileOffsetsOffset = 8;
             i.fTileOffsetsCount = 100000;
         },
         dng_error_bad_format, nullptr},
    };
    for (const error_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        memory_file file(c.data);
        file.Strip(2, 4, 8);
        c.setup(*file.ifd);
        dng_host host;
        auto image = std::make_unique<dng_simple_image>(dng_rect(4, 2), 1, ttByte, host.Allocator());
        dng_read_image reader;
        try
        {
            reader.Read(host, *file.ifd, *file.stream, *image, nullptr, nullptr);
            ADD_FAILURE() << "no exception";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), c.code) << e.what();
            if (c.message)
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(ReadImageReadable, LayoutAndCodecRules)
{
    struct readable_case
    {
        const char* name;
        std::function<void(dng_ifd&)> setup;
        bool readable;
    };
    const readable_case cases[] = {
        {"plain 8-bit strip", [](dng_ifd&) {}, true},
        {"no width", [](dng_ifd& i) { i.fImageWidth = 0; }, false},
        {"both strips and tiles", [](dng_ifd& i) { i.fUsesTiles = true; }, false},
        {"mixed depths", [](dng_ifd& i) { i.fSamplesPerPixel = 2; i.fBitsPerSample[1] = 16; }, false},
        {"planar value 3", [](dng_ifd& i) { i.fPlanarConfiguration = 3; }, false},
        {"sample format 2", [](dng_ifd& i) { i.fSampleFormat[0] = 2; }, false},
        {"7-bit uncompressed", [](dng_ifd& i) { i.fBitsPerSample[0] = 7; }, false},
        {"12-bit uncompressed", [](dng_ifd& i) { i.fBitsPerSample[0] = 12; }, true},
        {"deflate 12-bit", [](dng_ifd& i) { i.fCompression = 8; i.fBitsPerSample[0] = 12; }, false},
        {"deflate float predictor 3",
         [](dng_ifd& i) { i.fCompression = 8; i.fBitsPerSample[0] = 32; i.fSampleFormat[0] = 3; i.fPredictor = 3; },
         true},
        {"deflate float predictor 2",
         [](dng_ifd& i) { i.fCompression = 8; i.fBitsPerSample[0] = 32; i.fSampleFormat[0] = 3; i.fPredictor = 2; },
         false},
        {"packbits float",
         [](dng_ifd& i) { i.fCompression = 32773; i.fBitsPerSample[0] = 32; i.fSampleFormat[0] = 3; },
         false},
        {"lossless jpeg 16-bit", [](dng_ifd& i) { i.fCompression = 7; i.fBitsPerSample[0] = 16; }, true},
        {"lossy jpeg", [](dng_ifd& i) { i.fCompression = 34892; }, false},
        {"jxl 2 samples",
         [](dng_ifd& i) { i.fCompression = 52546; i.fSamplesPerPixel = 2; i.fBitsPerSample[1] = 8; },
         false},
        {"jxl grey", [](dng_ifd& i) { i.fCompression = 52546; }, true},
        {"several strips without counts",
         [](dng_ifd& i) { i.fCompression = 8; i.fTileLength = 2; i.fTileOffsetsCount = 2; }, false},
    };
    for (const readable_case& c : cases)
    {
        memory_file file(std::vector<uint8>(8, 0));
        file.Strip(2, 4, 8);
        c.setup(*file.ifd);
        dng_read_image reader;
        EXPECT_EQ(reader.IsReadable(*file.ifd), c.readable) << c.name;
    }
}

// ---------------------------------------------------------------------------

TEST(LossyCompressedImage, PaddedSizeWriteAndDigest)
{
    dng_jpeg_image image;
    image.fImageSize = dng_point(1, 3);
    image.fTileSize = dng_point(1, 1);
    dng_host host;
    const uint32 sizes[3] = {5, 6, 7};
    for (uint32 i = 0; i < 3; ++i)
    {
        std::shared_ptr<dng_memory_block> block(host.Allocate(sizes[i]));
        std::memset(block->Buffer(), (int)(i + 1), sizes[i]);
        image.fData.push_back(block);
    }
    EXPECT_EQ(image.PaddedDataSize(), 20u);

    std::vector<dng_fingerprint> pieces;
    for (const auto& tile : image.fData)
    {
        dng_md5_printer one;
        one.Process(tile->Buffer(), tile->LogicalSize());
        pieces.push_back(one.Result());
    }
    auto combine = [&pieces] {
        dng_md5_printer combined;
        for (const dng_fingerprint& d : pieces)
            combined.Process(d.data, 16);
        return combined.Result();
    };
    EXPECT_EQ(image.FindDigest(host), combine());

    image.fJPEGTables.reset(host.Allocate(4));
    std::memset(image.fJPEGTables->Buffer(), 9, 4);
    dng_md5_printer tables;
    tables.Process(image.fJPEGTables->Buffer(), 4);
    pieces.push_back(tables.Result());
    EXPECT_EQ(image.FindDigest(host), combine());

    dng_ifd ifd;
    ifd.fImageWidth = 3;
    ifd.fImageLength = 1;
    ifd.fTileWidth = 1;
    ifd.fTileLength = 1;
    ifd.fUsesTiles = true;
    ifd.fCompression = 34892;
    dng_tiff_directory directory;
    dng_basic_tag_set tags(directory, ifd);
    dng_memory_stream stream(host.Allocator());
    stream.Put_uint8(0xAA);
    stream.Put_uint8(0xBB);
    image.WriteTiles(stream, tags);
    EXPECT_EQ(stream.Length(), 22u);
    const uint64 wantOffset[3] = {2, 8, 14};
    for (uint32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(tags.TileOffsetsTag().Value(i), wantOffset[i]);
        EXPECT_EQ(tags.TileByteCountsTag().Value(i), sizes[i]);
    }
}

TEST(LossyCompressedImage, FactoryFollowsTheSaveVersion)
{
    dng_ifd jxl;
    jxl.fCompression = 52546;
    jxl.fBitsPerSample[0] = 16;
    jxl.fJXLDistance = 0.5f;
    dng_host host;
    EXPECT_EQ(MakeLossyCompressedImageForIFD(host, jxl), nullptr);
    host.SetSaveDNGVersion(0x01060000);
    EXPECT_EQ(MakeLossyCompressedImageForIFD(host, jxl), nullptr);
    host.SetSaveDNGVersion(0x01070000);
    auto made = MakeLossyCompressedImageForIFD(host, jxl);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->fCompressionCode, 52546u);
    EXPECT_EQ(made->fBitsPerSample, 16u);
    EXPECT_EQ(made->fJXLDistance, 0.5f);
    host.SetForPreview(true);
    EXPECT_EQ(MakeLossyCompressedImageForIFD(host, jxl), nullptr);
}

} // namespace
