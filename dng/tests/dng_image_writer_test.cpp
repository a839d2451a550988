#include "dng/dng_image_writer.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/tests/replace_crash_support.h"

#include "dng/dng_area_task.h"
#include "dng/dng_color_space.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_jxl.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_negative.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_metadata.h"
#include "dng/dng_packbits_lzw.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_string_list.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tag_writer.h"
#include "dng/dng_xmp.h"
#include "dng/tests/dng_expect_error.h"
#include "platform/vv_format_identifiers.h"

namespace
{

using dng_test::ExpectDngError;

class threaded_host : public dng_host
{
public:
    explicit threaded_host(uint32 threads, dng_abort_sniffer* sniffer = nullptr)
        : dng_host(nullptr, sniffer), fThreads(threads)
    {
    }
    void RunAreaTask(dng_area_task& task, const dng_rect& area, dng_area_task_progress* progress) override
    {
        dng_area_task::PerformThreaded(task, area, fThreads, &Allocator(), Sniffer(), progress);
    }
    uint32 AreaTaskThreadCount() override { return fThreads; }

private:
    uint32 fThreads;
};

// Deterministic content with noise in every bit, so that predictors and
// compressors see real work and any misplaced sample shows.
std::unique_ptr<dng_simple_image> MakeImage(uint32 width, uint32 height, uint32 planes, uint32 pixelType,
                                            bool halfExact = false)
{
    auto image = std::make_unique<dng_simple_image>(dng_rect(height, width), planes, pixelType,
                                                    gDefaultDNGMemoryAllocator);
    dng_pixel_buffer buffer = image->Buffer();
    uint32 state = 12345;
    for (uint32 r = 0; r < height; ++r)
        for (uint32 c = 0; c < width; ++c)
            for (uint32 p = 0; p < planes; ++p)
            {
                state = state * 1103515245u + 12345u;
                const uint32 noise = (state >> 16) & 0xFF;
                const uint32 smooth = (r * 7 + c * 3 + p * 50) & 0xFF;
                switch (pixelType)
                {
                case ttByte:
                    *buffer.DirtyPixel_uint8(r, c, p) = (uint8)(smooth ^ (noise & 0x0F));
                    break;
                case ttShort:
                    *buffer.DirtyPixel_uint16(r, c, p) = (uint16)((smooth << 8) | noise);
                    break;
                default:
                {
                    real32 v = (real32)smooth / 64.0f - 1.5f;
                    if (!halfExact)
                        v += (real32)noise / 65536.0f;
                    *buffer.DirtyPixel_real32(r, c, p) = v;
                }
                }
            }
    return image;
}

std::vector<uint8> StreamBytes(dng_memory_stream& stream)
{
    stream.Flush();
    std::vector<uint8> bytes((size_t)stream.Length());
    stream.SetReadPosition(0);
    if (!bytes.empty())
        stream.Get(bytes.data(), (uint32)bytes.size());
    return bytes;
}

struct tiff_options
{
    bool bigEndian = false;
    bool halfFloat = false;
    bool transparency = false;
    bool allowBigTIFF = true;
    const dng_metadata* metadata = nullptr;
    const void* profile = nullptr;
    uint32 profileSize = 0;
    const dng_memory_block* resources = nullptr;
    const dng_resolution* resolution = nullptr;
};

std::vector<uint8> WriteTIFFBytes(dng_host& host, const dng_image& image, uint32 photometric, uint32 compression,
                                  const tiff_options& options = {}, dng_image_writer* writer = nullptr)
{
    dng_image_writer plainWriter;
    dng_image_writer& w = writer ? *writer : plainWriter;
    dng_memory_stream stream(host.Allocator());
    stream.SetSwapBytes((std::endian::native == std::endian::big) != options.bigEndian);
    w.WriteTIFFWithProfile(host, stream, image, photometric, compression, options.metadata, options.profile,
                           options.profileSize, options.resolution, nullptr, options.resources, -1,
                           options.transparency, options.allowBigTIFF, nullptr, {}, options.halfFloat, nullptr, 0);
    return StreamBytes(stream);
}

struct parsed_tiff
{
    std::unique_ptr<dng_info> info;
    const dng_ifd& IFD() const { return *info->fIFD.at(0); }
};

parsed_tiff Parse(dng_host& host, const std::vector<uint8>& bytes)
{
    parsed_tiff result;
    result.info = std::make_unique<dng_info>();
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    result.info->Parse(host, stream);
    result.info->PostParse(host);
    return result;
}

std::unique_ptr<dng_image> ReadBack(dng_host& host, const std::vector<uint8>& bytes)
{
    parsed_tiff parsed = Parse(host, bytes);
    const dng_ifd& ifd = parsed.IFD();
    auto image = std::make_unique<dng_simple_image>(dng_rect(ifd.fImageLength, ifd.fImageWidth),
                                                    ifd.fSamplesPerPixel, ifd.PixelType(), host.Allocator());
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    stream.SetSwapBytes((bytes.at(0) == 'M') != (std::endian::native == std::endian::big));
    ifd.ReadImage(host, stream, *image);
    return image;
}

// Samples of both images as doubles, plane by plane; false and a message at
// the first difference.
::testing::AssertionResult SamePixels(const dng_image& expected, const dng_image& actual)
{
    if (expected.Bounds() != actual.Bounds() || expected.Planes() != actual.Planes())
        return ::testing::AssertionFailure() << "shape differs";
    const dng_rect area = expected.Bounds();
    auto sample = [&](const dng_image& image, std::vector<uint8>& storage, int32 r, int32 c, uint32 p) -> double
    {
        (void)storage;
        dng_pixel_buffer one(dng_rect(r, c, r + 1, c + 1), p, 1, image.PixelType(), 1, nullptr);
        uint8 value[8] = {};
        one.fData = value;
        image.Get(one);
        switch (image.PixelType())
        {
        case ttByte:
            return value[0];
        case ttShort:
            return *(uint16*)value;
        default:
            return *(real32*)value;
        }
    };
    std::vector<uint8> a, b;
    for (int32 r = area.t; r < area.b; ++r)
        for (int32 c = area.l; c < area.r; ++c)
            for (uint32 p = 0; p < expected.Planes(); ++p)
            {
                const double x = sample(expected, a, r, c, p);
                const double y = sample(actual, b, r, c, p);
                if (x != y)
                    return ::testing::AssertionFailure()
                           << "row " << r << " col " << c << " plane " << p << ": " << x << " vs " << y;
            }
    return ::testing::AssertionSuccess();
}

// --- independent tools --------------------------------------------------

bool HaveTool(const char* name)
{
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class temp_dir
{
public:
    temp_dir()
    {
        char pattern[] = "/tmp/dng_image_writer_test_XXXXXX";
        fPath = ::mkdtemp(pattern);
    }
    ~temp_dir()
    {
        std::error_code ec;
        std::filesystem::remove_all(fPath, ec);
    }
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

void SaveBytes(const std::string& path, const std::vector<uint8>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

std::vector<uint8> LoadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunTool(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Capture(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char chunk[512];
        while (size_t n = std::fread(chunk, 1, sizeof(chunk), pipe))
            output.append(chunk, n);
        ::pclose(pipe);
    }
    return output;
}

// ---------------------------------------------------------------------------
// Whole TIFF files: pixels survive every compression, byte order and thread
// count, as our reader and the system's TIFF tools see them.

struct tiff_case
{
    const char* name;
    uint32 pixelType;
    uint32 planes;
    uint32 photometric;
    uint32 compression;
    bool halfFloat;
    bool bigEndian;
    uint32 threads;
};

const tiff_case kTIFFCases[] = {
    {"rgb8_none", ttByte, 3, 2, 1, false, false, 1},
    {"rgb8_lzw", ttByte, 3, 2, 5, false, false, 4},
    {"rgb8_deflate_be", ttByte, 3, 2, 8, false, true, 4},
    // (8-bit grey and RGB with compression 7 read as baseline JPEG.)
    {"graya8_ljpeg", ttByte, 2, 1, 7, false, false, 1},
    {"rgb16_none_be", ttShort, 3, 2, 1, false, true, 1},
    {"rgb16_lzw", ttShort, 3, 2, 5, false, false, 4},
    {"rgb16_lzw_be", ttShort, 3, 2, 5, false, true, 1},
    {"rgb16_deflate", ttShort, 3, 2, 8, false, false, 1},
    {"rgba16_deflate", ttShort, 4, 2, 8, false, false, 4},
    {"rgb16_ljpeg", ttShort, 3, 2, 7, false, false, 4},
    {"rgbf_none", ttFloat, 3, 2, 1, false, false, 1},
    {"rgbf_deflate", ttFloat, 3, 2, 8, false, false, 4},
    {"rgbf_lzw_be", ttFloat, 3, 2, 5, false, true, 1},
    {"rgbf_deflate_half", ttFloat, 3, 2, 8, true, false, 4},
    {"grayf_deflate_half_be", ttFloat, 1, 1, 8, true, true, 1},
};

class TIFFRoundTrip : public ::testing::TestWithParam<tiff_case>
{
};

TEST_P(TIFFRoundTrip, PixelsReadBackEqual)
{
    const tiff_case& tc = GetParam();
    threaded_host host(tc.threads);
    // Odd width; several strips for every sample size.
    auto image = MakeImage(257, 300, tc.planes, tc.pixelType, tc.halfFloat);
    tiff_options options;
    options.bigEndian = tc.bigEndian;
    options.halfFloat = tc.halfFloat;
    const std::vector<uint8> bytes = WriteTIFFBytes(host, *image, tc.photometric, tc.compression, options);

    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[0], tc.bigEndian ? 'M' : 'I');
    const parsed_tiff parsed = Parse(host, bytes);
    const dng_ifd& ifd = parsed.IFD();
    EXPECT_EQ(ifd.fCompression, tc.compression);
    EXPECT_EQ(ifd.fBitsPerSample[0], tc.halfFloat ? 16u : 8u * TagTypeSize(tc.pixelType));
    EXPECT_EQ(ifd.fSampleFormat[0], tc.pixelType == ttFloat ? 3u : 1u);
    const uint32 expectedPredictor =
        tc.compression == 5 || tc.compression == 8 ? (tc.pixelType == ttFloat ? 3u : 2u) : 1u;
    EXPECT_EQ(ifd.fPredictor, expectedPredictor);

    EXPECT_TRUE(SamePixels(*image, *ReadBack(host, bytes)));

    // The same file written on one thread is the same file.
    if (tc.threads > 1)
    {
        dng_host single;
        EXPECT_EQ(WriteTIFFBytes(single, *image, tc.photometric, tc.compression, options), bytes);
    }
}

TEST_P(TIFFRoundTrip, SystemToolsSeeTheSamePixels)
{
    const tiff_case& tc = GetParam();
    if (tc.compression == 7)
        GTEST_SKIP() << "the system TIFF tools do not decode lossless JPEG";
    if (!HaveTool("tiffcp") || !HaveTool("tiffcmp"))
        GTEST_SKIP() << "tiffcp/tiffcmp not installed";

    dng_host host;
    auto image = MakeImage(257, 300, tc.planes, tc.pixelType, tc.halfFloat);
    tiff_options options;
    options.bigEndian = tc.bigEndian;
    options.halfFloat = tc.halfFloat;
    temp_dir dir;
    SaveBytes(dir.File("written.tif"), WriteTIFFBytes(host, *image, tc.photometric, tc.compression, options));
    tiff_options plainOptions = options;
    SaveBytes(dir.File("plain.tif"), WriteTIFFBytes(host, *image, tc.photometric, 1, plainOptions));

    ASSERT_EQ(RunTool("tiffcp -c none " + dir.File("written.tif") + " " + dir.File("copy.tif")), 0);
    EXPECT_EQ(RunTool("tiffcmp " + dir.File("copy.tif") + " " + dir.File("plain.tif")), 0);

    // Our reader agrees with the tools' decoding of the copy.
    if (!tc.halfFloat)
    {
        EXPECT_TRUE(SamePixels(*image, *ReadBack(host, LoadBytes(dir.File("copy.tif")))));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TIFFRoundTrip, ::testing::ValuesIn(kTIFFCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TIFFWriter, ExifToolFindsNoErrors)
{
    if (!HaveTool("exiftool"))
        GTEST_SKIP() << "exiftool not installed";
    dng_host host;
    temp_dir dir;
    const dng_resolution resolution{dng_urational(300, 1), dng_urational(300, 1), 2};
    // EXIF, XMP, IPTC and image resources in the second case.
    dng_metadata metadata(host);
    metadata.GetExif()->fArtist.Set("Ann");
    metadata.GetExif()->fMake.Set("CamCo");
    metadata.GetXMP()->SetLocalizedText(kXMP_NS_DC, "rights", dng_string("(c) Ann"));
    metadata.GetXMP()->SetBoolean(kXMP_NS_XMP_Rights, "Marked", true);
    metadata.GetXMP()->Set(kXMP_NS_Tessary, "City", "Oslo");
    struct
    {
        uint32 pixelType, planes, compression;
        bool bigEndian;
        const dng_metadata* metadata;
    } cases[] = {{ttByte, 3, 5, false, nullptr},
                 {ttShort, 3, 8, true, &metadata},
                 {ttFloat, 3, 8, false, nullptr},
                 {ttShort, 4, 1, false, &metadata}};
    for (const auto& c : cases)
    {
        auto image = MakeImage(64, 40, c.planes, c.pixelType);
        tiff_options options;
        options.bigEndian = c.bigEndian;
        options.resolution = &resolution;
        options.metadata = c.metadata;
        const std::string path = dir.File("v.tif");
        SaveBytes(path, WriteTIFFBytes(host, *image, 2, c.compression, options));
        const std::string report = Capture("exiftool -validate -warning -error -a " + path);
        SCOPED_TRACE(report);
        EXPECT_NE(report.find("Validate"), std::string::npos);
        // Warnings name TIFF features outside the baseline (LZW, deflate,
        // extra samples); errors would be structural.
        EXPECT_EQ(report.find("Error"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// Directory contents of written files.

TEST(TIFFWriter, ExtraSamplesFollowThePhotometricColourCount)
{
    dng_host host;
    struct
    {
        uint32 planes, photometric;
        bool transparency;
        uint32 extraCount, firstExtra;
    } cases[] = {
        {3, 2, false, 0, 0}, {4, 2, false, 1, 0}, {4, 2, true, 1, 1},
        {2, 1, true, 1, 1},  {2, 1, false, 1, 0}, {4, 5, true, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.planes << " planes, photometric " << c.photometric);
        auto image = MakeImage(20, 10, c.planes, ttByte);
        tiff_options options;
        options.transparency = c.transparency;
        const std::vector<uint8> bytes = WriteTIFFBytes(host, *image, c.photometric, 8, options);
        const parsed_tiff parsed = Parse(host, bytes);
        EXPECT_EQ(parsed.IFD().fExtraSamplesCount, c.extraCount);
        if (c.extraCount)
        {
            EXPECT_EQ(parsed.IFD().fExtraSamples[0], c.firstExtra);
        }
    }
}

// Minimal classic-TIFF directory walker, for tags our parser keeps no
// record of.
struct raw_entry
{
    uint16 type = 0;
    uint32 count = 0;
    uint32 valueOffset = 0;
};

bool FindTag(const std::vector<uint8>& bytes, uint16 code, raw_entry& entry)
{
    const bool be = bytes.at(0) == 'M';
    auto u16 = [&](size_t at) { return be ? (uint16)(bytes.at(at) << 8 | bytes.at(at + 1)) : (uint16)(bytes.at(at) | bytes.at(at + 1) << 8); };
    auto u32 = [&](size_t at)
    { return be ? (uint32)u16(at) << 16 | u16(at + 2) : (uint32)u16(at) | (uint32)u16(at + 2) << 16; };
    const uint32 ifd = u32(4);
    const uint16 n = u16(ifd);
    for (uint32 i = 0; i < n; ++i)
    {
        const size_t at = ifd + 2 + 12 * i;
        if (u16(at) == code)
        {
            entry.type = u16(at + 2);
            entry.count = u32(at + 4);
            entry.valueOffset = u32(at + 8);
            return true;
        }
    }
    return false;
}

TEST(TIFFWriter, ImageResourcesArePaddedAndOmittedWhenEmpty)
{
    dng_host host;
    auto image = MakeImage(8, 8, 3, ttByte);
    raw_entry entry;

    EXPECT_FALSE(FindTag(WriteTIFFBytes(host, *image, 2, 1), 34377, entry));

    std::unique_ptr<dng_memory_block> resources(host.Allocate(5));
    std::memcpy(resources->Buffer(), "abcde", 5);
    tiff_options options;
    options.resources = resources.get();
    const std::vector<uint8> bytes = WriteTIFFBytes(host, *image, 2, 1, options);
    ASSERT_TRUE(FindTag(bytes, 34377, entry));
    EXPECT_EQ(entry.type, ttByte);
    ASSERT_EQ(entry.count, 6u);
    EXPECT_EQ(std::string((const char*)&bytes[entry.valueOffset], 6), std::string("abcde\0", 6));
    EXPECT_EQ(entry.valueOffset % 2, 0u);
}

TEST(TIFFWriter, ProfileResolutionAndClassicHeader)
{
    dng_host host;
    auto image = MakeImage(8, 8, 3, ttShort);
    const uint8 profile[7] = {1, 2, 3, 4, 5, 6, 7};
    const dng_resolution resolution{dng_urational(72, 1), dng_urational(96, 1), 2};
    tiff_options options;
    options.profile = profile;
    options.profileSize = sizeof(profile);
    options.resolution = &resolution;
    const std::vector<uint8> bytes = WriteTIFFBytes(host, *image, 2, 8, options);

    // Small files are classic even when BigTIFF is allowed.
    EXPECT_EQ(bytes[2], 42);
    EXPECT_EQ(bytes[4], 8);

    raw_entry entry;
    ASSERT_TRUE(FindTag(bytes, 34675, entry));
    EXPECT_EQ(entry.count, 7u);
    EXPECT_EQ(std::memcmp(&bytes[entry.valueOffset], profile, 7), 0);
    const parsed_tiff parsed = Parse(host, bytes);
    EXPECT_EQ(parsed.IFD().fXResolution, 72.0);
    EXPECT_EQ(parsed.IFD().fYResolution, 96.0);
    EXPECT_EQ(parsed.IFD().fResolutionUnit, 2u);
}

TEST(TIFFWriter, UpdateExifColorSpaceRecognisesOnlyTheSRGBProfile)
{
    dng_host host;
    dng_image_writer writer;
    uint32 srgbSize = 0;
    const uint8* srgb = nullptr;
    ASSERT_TRUE(dng_space_sRGB::Get().ICCProfile(srgbSize, srgb));
    std::vector<uint8> altered(srgb, srgb + srgbSize);
    altered.back() ^= 1;

    struct
    {
        const void* data;
        uint32 size;
        uint32 expected;
    } cases[] = {
        {srgb, srgbSize, 1}, {altered.data(), srgbSize, 65535}, {srgb, srgbSize - 1, 65535},
        {nullptr, srgbSize, 1234}, {srgb, 0, 1234},
    };
    for (const auto& c : cases)
    {
        dng_metadata metadata(host);
        metadata.GetExif()->fColorSpace = 1234;
        writer.UpdateExifColorSpace(metadata, c.data, c.size);
        EXPECT_EQ(metadata.GetExif()->fColorSpace, c.expected);
    }
}

TEST(TIFFWriter, Errors)
{
    dng_host host;
    dng_image_writer writer;
    auto image = MakeImage(8, 8, 3, ttByte);
    dng_memory_stream stream(host.Allocator());

    for (uint32 compression : {2u, 34892u, 32773u})
        ExpectDngError([&] { writer.WriteTIFF(host, stream, *image, 2, compression); }, dng_error_unknown,
                       "Unsupported compression");

    ExpectDngError([&] { writer.EncodeJPEGImage(host, *image, stream, 8); }, dng_error_unknown, "No JPEG encoder");

    auto twoPlanes = MakeImage(4, 4, 2, ttByte);
    ExpectDngError([&] { MakeGainMapIFD(*twoPlanes, nullptr, 8); }, dng_error_unknown,
                   "Invalid image plane count for MakeGainMapIFD");

    dng_ifd ifd;
    ifd.fCompression = 5;
    EXPECT_THROW(writer.CompressedBufferSize(ifd, 0x80000000u), dng_exception);
}

// Classic or BigTIFF: a stream that keeps only its first megabyte and a
// writer whose image data is just a length let the decision run on files of
// more than 4 GiB without writing them.
class sparse_stream : public dng_stream
{
public:
    std::vector<uint8> fHead = std::vector<uint8>(1 << 20);
    uint64 fEnd = 0;

protected:
    uint64 DoGetLength() override { return fEnd; }
    void DoRead(void* data, uint32 count, uint64 offset) override
    {
        std::memset(data, 0, count);
        for (uint32 i = 0; i < count && offset + i < fHead.size(); ++i)
            ((uint8*)data)[i] = fHead[offset + i];
    }
    void DoSetLength(uint64 length) override { fEnd = length; }
    void DoWrite(const void* data, uint32 count, uint64 offset) override
    {
        for (uint32 i = 0; i < count && offset + i < fHead.size(); ++i)
            fHead[offset + i] = ((const uint8*)data)[i];
        fEnd = std::max(fEnd, offset + count);
    }
};

class length_only_writer : public dng_image_writer
{
public:
    explicit length_only_writer(uint64 dataBytes) : fDataBytes(dataBytes) {}
    void WriteImage(dng_host&, const dng_ifd&, dng_basic_tag_set& tags, dng_stream& stream, const dng_image&,
                    uint32, dng_fingerprint*) override
    {
        fDataStart = stream.Position();
        tags.SetTileOffset(0, stream.Position());
        tags.SetTileByteCount(0, fDataBytes);
        stream.SetWritePosition(stream.Position() + fDataBytes - 1);
        stream.Put_uint8(0);
    }
    uint64 fDataBytes;
    uint64 fDataStart = 0;
};

TEST(TIFFWriter, ClassicOrBigTIFFByEstimateAndFinalLength)
{
    dng_host host;
    // 70000 x 70000 16-bit: the estimate alone passes 4 GiB.
    const dng_image huge(dng_rect(70000, 70000), 1, ttShort);
    auto write = [&](uint64 dataBytes, bool allowBigTIFF, sparse_stream& stream)
    {
        length_only_writer writer(dataBytes);
        writer.WriteTIFFWithProfile(host, stream, huge, 1, 1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, -1,
                                    false, allowBigTIFF, nullptr, {}, false, nullptr, 0);
        return writer.fDataStart;
    };

    // Small data: classic, but after the space reserved for the BigTIFF
    // directories, with zeros in between.
    sparse_stream classicOnly, considered;
    const uint64 classicStart = write(1000, false, classicOnly);
    const uint64 consideredStart = write(1000, true, considered);
    for (sparse_stream* s : {&classicOnly, &considered})
    {
        EXPECT_EQ(s->fHead[2], 42);
        EXPECT_EQ(s->fHead[4], 8);
    }
    EXPECT_GT(consideredStart, classicStart);
    for (uint64 i = classicStart; i < consideredStart; ++i)
        EXPECT_EQ(considered.fHead[i], 0) << i;

    // Data past 0xFEFFFFFF: BigTIFF when allowed, else an error.
    sparse_stream big;
    write(0x100000000ull, true, big);
    EXPECT_EQ(big.fHead[2], 43);
    EXPECT_EQ(big.fHead[4], 8);
    EXPECT_EQ(big.fHead[8], 16);

    sparse_stream refused;
    ExpectDngError([&] { write(0x100000000ull, false, refused); }, dng_error_image_too_big_tiff);
}

TEST(TIFFWriter, GainMapGoesToASubIFD)
{
    dng_host host;
    dng_image_writer writer;
    auto image = MakeImage(64, 32, 3, ttShort);
    auto gainMap = MakeImage(16, 8, 1, ttByte);
    auto info = std::make_shared<dng_gain_map_info>();
    std::shared_ptr<dng_memory_block> metadataBlock(host.Allocate(3));
    std::memcpy(metadataBlock->Buffer(), "GMD", 3);
    info->fMetadata = metadataBlock;
    const uint8 profile[4] = {9, 8, 7, 6};

    dng_memory_stream stream(host.Allocator());
    writer.WriteTIFF(host, stream, *image, 2, 8, nullptr, nullptr, nullptr, nullptr, nullptr, -1, false, true,
                     gainMap.get(), info, false, profile, sizeof(profile));
    const std::vector<uint8> bytes = StreamBytes(stream);

    raw_entry subIFDs;
    ASSERT_TRUE(FindTag(bytes, 330, subIFDs));
    ASSERT_EQ(subIFDs.count, 1u);
    // Read the gain map's directory through a copy whose first IFD is it.
    std::vector<uint8> shifted = bytes;
    std::memcpy(&shifted[4], &subIFDs.valueOffset, 4);
    raw_entry entry;
    ASSERT_TRUE(FindTag(shifted, 254, entry));
    EXPECT_EQ(entry.valueOffset, 32u);
    ASSERT_TRUE(FindTag(shifted, 262, entry));
    EXPECT_EQ(entry.valueOffset & 0xFFFF, 52553u);
    ASSERT_TRUE(FindTag(shifted, 52557, entry));
    EXPECT_EQ(entry.count, 3u);
    EXPECT_EQ(std::memcmp(&entry.valueOffset, "GMD", 3), 0);
    ASSERT_TRUE(FindTag(shifted, 34675, entry));
    EXPECT_EQ(entry.count, 4u);
    ASSERT_TRUE(FindTag(shifted, 317, entry));
    EXPECT_EQ(entry.valueOffset & 0xFFFF, 2u);

    // Both images read back.
    EXPECT_TRUE(SamePixels(*image, *ReadBack(host, bytes)));
    EXPECT_TRUE(SamePixels(*gainMap, *ReadBack(host, shifted)));
}

TEST(TIFFWriter, LosslessJXLTilesReadBack)
{
    threaded_host host(4);
    dng_jxl_encode_settings lossless;
    lossless.fDistance = 0.0f;
    lossless.fEffort = 1;
    host.SetJXLEncodeSettings(lossless);
    // One tile: the 4 MiB target covers the whole image.
    auto image = MakeImage(700, 200, 3, ttByte);
    const std::vector<uint8> bytes = WriteTIFFBytes(host, *image, 2, 52546);
    const parsed_tiff parsed = Parse(host, bytes);
    EXPECT_EQ(parsed.IFD().fCompression, 52546u);
    EXPECT_TRUE(parsed.IFD().fUsesTiles);
    EXPECT_TRUE(SamePixels(*image, *ReadBack(host, bytes)));
}

// ---------------------------------------------------------------------------
// Image data: tiles, padding, threads.

struct written_image
{
    std::vector<uint8> bytes;
    std::vector<uint64> offsets;
    std::vector<uint64> counts;
    dng_fingerprint digest;
};

written_image WriteData(dng_host& host, const dng_ifd& ifd, const dng_image& image, dng_image_writer& writer,
                        bool withDigest = false)
{
    dng_tiff_directory directory;
    dng_basic_tag_set tags(directory, ifd);
    dng_memory_stream stream(host.Allocator());
    stream.Put_uint32(0); // data must not start at 0
    written_image result;
    writer.WriteImage(host, ifd, tags, stream, image, 1, withDigest ? &result.digest : nullptr);
    result.bytes = StreamBytes(stream);
    for (uint32 i = 0; i < tags.TileCount(); ++i)
    {
        result.offsets.push_back(tags.TileOffsetsTag().Value(i));
        result.counts.push_back(tags.TileByteCountsTag().Value(i));
    }
    return result;
}

std::unique_ptr<dng_ifd> TiledIFD(const dng_image& image, uint32 compression, uint32 predictor, uint32 tileSize)
{
    auto ifd = std::make_unique<dng_ifd>();
    ifd->fImageWidth = image.Width();
    ifd->fImageLength = image.Height();
    ifd->fSamplesPerPixel = image.Planes();
    ifd->fPhotometricInterpretation = image.Planes() == 1 ? 1 : 2;
    for (uint32 p = 0; p < image.Planes(); ++p)
    {
        ifd->fBitsPerSample[p] = 8 * TagTypeSize(image.PixelType());
        ifd->fSampleFormat[p] = image.PixelType() == ttFloat ? 3 : 1;
    }
    ifd->fCompression = compression;
    ifd->fPredictor = predictor;
    ifd->fUsesTiles = true;
    ifd->fTileWidth = tileSize;
    ifd->fTileLength = tileSize;
    return ifd;
}

// A whole TIFF around a directory and its tiles, built the way the writer
// builds its own, for layouts WriteTIFF does not choose by itself.
std::vector<uint8> WrapAsTIFF(dng_host& host, const dng_ifd& ifd, const dng_image& image, dng_image_writer& writer)
{
    dng_tiff_directory directory;
    dng_basic_tag_set tags(directory, ifd);
    dng_memory_stream stream(host.Allocator());
    const uint64 reserve = 8 + directory.Size();
    stream.SetWritePosition(reserve);
    writer.WriteImage(host, ifd, tags, stream, image);
    stream.SetWritePosition(0);
    stream.Put_uint16(0x4949);
    stream.Put_uint16(42);
    stream.Put_uint32(8);
    directory.Put(stream);
    return StreamBytes(stream);
}

// A JPEG XL image stored as one tile with a known colour space is a whole
// JPEG XL file, in a container; tiles of a larger image, or of data with no
// colour space, are bare code streams. A colour description set on the host
// wins over the one the directory implies.
TEST(ImageData, JXLTileFormAndColourDescription)
{
    static const uint8 kContainer[12] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    struct form_case
    {
        const char* name;
        uint32 tileSize;
        int32 colorSpace;
        bool hostColour;
        bool container;
        JxlTransferFunction transfer;
        uint32 threads;
    } const cases[] = {
        {"one tile, sRGB", 64, 2, false, true, JXL_TRANSFER_FUNCTION_SRGB, 1},
        {"one tile, code 4", 64, 4, false, true, JXL_TRANSFER_FUNCTION_GAMMA, 1},
        {"one tile, no colour space", 64, 9, false, false, JXL_TRANSFER_FUNCTION_LINEAR, 1},
        {"four tiles, sRGB", 16, 2, false, false, JXL_TRANSFER_FUNCTION_SRGB, 1},
        {"one tile, host colour", 64, 2, true, true, JXL_TRANSFER_FUNCTION_PQ, 1},
        {"four tiles, host colour", 16, 2, true, false, JXL_TRANSFER_FUNCTION_PQ, 1},
        // Tiles encoded on worker threads get a host of their own, which
        // must carry the caller's colour description too.
        {"four tiles, host colour, threads", 16, 2, true, false, JXL_TRANSFER_FUNCTION_PQ, 4},
    };
    auto image = MakeImage(20, 30, 3, ttByte);
    for (const form_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        threaded_host host(c.threads);
        dng_jxl_encode_settings lossless;
        lossless.fDistance = 0.0f;
        lossless.fEffort = 1;
        host.SetJXLEncodeSettings(lossless);
        if (c.hostColour)
        {
            auto info = std::make_shared<dng_jxl_color_info>();
            info->fJxlColorEncoding = std::make_unique<JxlColorEncoding>();
            MakeJXLColorEncoding(2, 3, info->fJxlColorEncoding);
            info->fJxlColorEncoding->transfer_function = JXL_TRANSFER_FUNCTION_PQ;
            host.SetJXLColorInfo(info);
        }
        auto ifd = TiledIFD(*image, 52546, 1, c.tileSize);
        ifd->fPreviewInfo.fColorSpace = c.colorSpace;
        dng_image_writer writer;
        const written_image data = WriteData(host, *ifd, *image, writer);
        ASSERT_EQ(data.offsets.size(), c.tileSize >= 30 ? 1u : 4u);
        for (size_t t = 0; t < data.offsets.size(); ++t)
        {
            const uint8* tile = data.bytes.data() + data.offsets[t];
            ASSERT_GE(data.counts[t], 12u);
            EXPECT_EQ(std::memcmp(tile, kContainer, 12) == 0, c.container) << "tile " << t;
            if (!c.container)
                EXPECT_TRUE(tile[0] == 0xFF && tile[1] == 0x0A) << "tile " << t;

            dng_stream in(tile, (uint32)data.counts[t]);
            dng_jxl_decoder decoder;
            decoder.fDecodePixels = false;
            decoder.Decode(host, in);
            ASSERT_TRUE(decoder.fColorEncoding);
            EXPECT_EQ(decoder.fColorEncoding->transfer_function, c.transfer) << "tile " << t;
        }
    }
}

TEST(ImageData, TiledImagesRoundTripWithEdgePadding)
{
    struct
    {
        uint32 pixelType, planes, compression, predictor, threads;
    } cases[] = {
        {ttByte, 3, 1, 1, 1},  {ttByte, 3, 5, 2, 4},  {ttShort, 3, 8, 2, 4},
        {ttShort, 1, 7, 1, 3}, {ttFloat, 3, 8, 3, 4}, {ttShort, 3, 5, 2, 1},
    };
    temp_dir dir;
    const bool tools = HaveTool("tiffcp") && HaveTool("tiffcmp");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.pixelType << " compression " << c.compression);
        threaded_host host(c.threads);
        dng_image_writer writer;
        // 100 x 70 in 32 x 32 tiles: the last column and row are partial.
        auto image = MakeImage(100, 70, c.planes, c.pixelType);
        auto ifd = TiledIFD(*image, c.compression, c.predictor, 32);
        const std::vector<uint8> bytes = WrapAsTIFF(host, *ifd, *image, writer);
        EXPECT_TRUE(SamePixels(*image, *ReadBack(host, bytes)));

        if (tools && c.compression != 7)
        {
            auto plainIFD = TiledIFD(*image, 1, 1, 32);
            SaveBytes(dir.File("tiled.tif"), bytes);
            SaveBytes(dir.File("plain.tif"), WrapAsTIFF(host, *plainIFD, *image, writer));
            ASSERT_EQ(RunTool("tiffcp -c none " + dir.File("tiled.tif") + " " + dir.File("copy.tif")), 0);
            EXPECT_EQ(RunTool("tiffcmp " + dir.File("copy.tif") + " " + dir.File("plain.tif")), 0);
        }
    }
}

TEST(ImageData, SubTileBlocksAndInterleavingReadBack)
{
    struct
    {
        uint32 compression, predictor, blockRows, blockCols, rowFactor, colFactor, threads;
    } cases[] = {
        // Readers undo sub-tile blocks for uncompressed and lossless JPEG data.
        {1, 1, 2, 2, 1, 1, 1}, {7, 1, 2, 4, 1, 1, 4}, {8, 2, 1, 1, 2, 2, 4}, {5, 2, 1, 1, 2, 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "compression " << c.compression << " blocks " << c.blockRows << "x"
                                        << c.blockCols << " interleave " << c.rowFactor << "x" << c.colFactor);
        threaded_host host(c.threads);
        dng_image_writer writer;
        auto image = MakeImage(64, 64, 1, ttShort);
        auto ifd = TiledIFD(*image, c.compression, c.predictor, 32);
        ifd->fSubTileBlockRows = c.blockRows;
        ifd->fSubTileBlockCols = c.blockCols;
        ifd->fRowInterleaveFactor = c.rowFactor;
        ifd->fColumnInterleaveFactor = c.colFactor;
        const std::vector<uint8> bytes = WrapAsTIFF(host, *ifd, *image, writer);
        const parsed_tiff parsed = Parse(host, bytes);
        EXPECT_EQ(parsed.IFD().fSubTileBlockRows, c.blockRows);
        EXPECT_EQ(parsed.IFD().fRowInterleaveFactor, c.rowFactor);
        EXPECT_TRUE(SamePixels(*image, *ReadBack(host, bytes)));

        // The stored layout is not the plain one.
        auto plainIFD = TiledIFD(*image, c.compression, c.predictor, 32);
        EXPECT_NE(WrapAsTIFF(host, *plainIFD, *image, writer), bytes);
    }
}

TEST(ImageData, OddPiecesArePaddedToEvenOffsets)
{
    dng_host host;
    dng_image_writer writer;
    // 15 x 15 one-byte images with varying content give odd and even LZW
    // lengths.
    auto image = MakeImage(45, 90, 1, ttByte);
    auto ifd = TiledIFD(*image, 5, 1, 16);
    ifd->fTileWidth = 45;
    ifd->fTileLength = 15;
    ifd->fUsesTiles = false;
    ifd->fUsesStrips = true;
    const written_image written = WriteData(host, *ifd, *image, writer);
    bool sawOdd = false;
    for (size_t i = 0; i < written.offsets.size(); ++i)
    {
        EXPECT_EQ(written.offsets[i] % 2, 0u) << i;
        if (written.counts[i] & 1)
        {
            sawOdd = true;
            EXPECT_EQ(written.bytes.at(written.offsets[i] + written.counts[i]), 0) << i;
        }
        const uint64 end = written.offsets[i] + written.counts[i] + (written.counts[i] & 1);
        EXPECT_EQ(i + 1 < written.offsets.size() ? written.offsets[i + 1] : written.bytes.size(), end);
    }
    EXPECT_TRUE(sawOdd) << "the fixture should produce an odd-length strip";
}

TEST(ImageData, ThreadCountDoesNotChangeBytesOrDigest)
{
    auto image = MakeImage(200, 150, 3, ttShort);
    for (uint32 compression : {5u, 7u, 8u})
    {
        SCOPED_TRACE(compression);
        auto ifd = TiledIFD(*image, compression, compression == 7 ? 1 : 2, 32);
        dng_image_writer writer;
        dng_host single;
        const written_image reference = WriteData(single, *ifd, *image, writer, true);
        EXPECT_FALSE(reference.digest.IsNull());
        for (uint32 threads : {2u, 8u})
        {
            threaded_host host(threads);
            const written_image threaded = WriteData(host, *ifd, *image, writer, true);
            EXPECT_EQ(threaded.bytes, reference.bytes);
            EXPECT_EQ(threaded.offsets, reference.offsets);
            EXPECT_EQ(threaded.counts, reference.counts);
            EXPECT_EQ(threaded.digest, reference.digest);
        }
    }
}

TEST(ImageData, SixteenBitSamplesStoredAsEightBits)
{
    dng_host host;
    dng_image_writer writer;
    auto image = MakeImage(10, 4, 1, ttShort);
    dng_pixel_buffer pixels = image->Buffer();
    for (int32 r = 0; r < 4; ++r)
        for (int32 c = 0; c < 10; ++c)
            *pixels.DirtyPixel_uint16(r, c) &= 0xFF;
    for (uint32 compression : {1u, 7u})
    {
        auto ifd = TiledIFD(*image, compression, 1, 16);
        ifd->fBitsPerSample[0] = 8;
        ifd->SetSingleStrip();
        const written_image written = WriteData(host, *ifd, *image, writer);
        if (compression == 1)
        {
            ASSERT_EQ(written.counts.at(0), 40u);
            const uint8* data = &written.bytes[written.offsets[0]];
            for (int32 r = 0; r < 4; ++r)
                for (int32 c = 0; c < 10; ++c)
                    EXPECT_EQ(data[r * 10 + c], *image->Buffer().ConstPixel_uint16(r, c) & 0xFF);
        }
        else
        {
            // The lossless JPEG frame header names an 8-bit precision.
            const uint8* data = &written.bytes[written.offsets[0]];
            const std::vector<uint8> sof3 = {0xFF, 0xC3};
            auto it = std::search(data, data + written.counts[0], sof3.begin(), sof3.end());
            ASSERT_NE(it, data + written.counts[0]);
            EXPECT_EQ(it[4], 8);
        }
    }
}

class failing_writer : public dng_image_writer
{
public:
    void WriteTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_pixel_buffer& buffer,
                   std::unique_ptr<dng_memory_block>& compressedBuffer, uint32 usage) override
    {
        if (buffer.fArea.t == 64 && buffer.fArea.l == 32)
            Throw_dng_error(dng_error_bad_format, nullptr, "tile failure");
        ++fTiles;
        dng_image_writer::WriteTile(host, ifd, stream, buffer, compressedBuffer, usage);
    }
    std::atomic<int32> fTiles{0};
};

TEST(ImageData, FailureInOneTileReachesTheCaller)
{
    auto image = MakeImage(256, 256, 1, ttByte);
    auto ifd = TiledIFD(*image, 8, 2, 32);
    for (uint32 threads : {1u, 2u, 8u})
    {
        SCOPED_TRACE(threads);
        threaded_host host(threads);
        failing_writer writer;
        dng_tiff_directory directory;
        dng_basic_tag_set tags(directory, *ifd);
        dng_memory_stream stream(host.Allocator());
        try
        {
            writer.WriteImage(host, *ifd, tags, stream, *image);
            ADD_FAILURE() << "no exception";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_bad_format);
        }
        // Tile 17 failed: nothing from it on is recorded as written.
        for (uint32 i = 17; i < tags.TileCount(); ++i)
            EXPECT_EQ(tags.TileByteCountsTag().Value(i), 0u) << i;
        EXPECT_LT(writer.fTiles.load(), 64);
    }
}

class cancelling_sniffer : public dng_abort_sniffer
{
public:
    bool ThreadSafe() const override { return true; }
    void Sniff() override
    {
        if (++fCalls > 3)
            Throw_dng_error(dng_error_user_canceled);
    }
    std::atomic<int32> fCalls{0};
};

TEST(ImageData, CancellationStopsTheWrite)
{
    auto image = MakeImage(256, 256, 1, ttByte);
    for (uint32 threads : {1u, 4u})
    {
        cancelling_sniffer sniffer;
        threaded_host host(threads, &sniffer);
        dng_image_writer writer;
        auto ifd = TiledIFD(*image, 8, 2, 32);
        ExpectDngError([&] { WriteData(host, *ifd, *image, writer); }, dng_error_user_canceled);
    }
}

// ---------------------------------------------------------------------------
// Building blocks.

// ---------------------------------------------------------------------------
// Compressed tile containers filled through the writer's tile encoder.

TEST(CompressedTiles, EncodeTilesHoldsTheTilesTheWriterWritesOnAnyThreadCount)
{
    struct
    {
        uint32 compression, predictor, blockRows;
        bool strips;
    } cases[] = {{8, 2, 1, false}, {7, 1, 1, false}, {5, 2, 2, false}, {8, 2, 1, true}};
    auto image = MakeImage(100, 70, 3, ttShort);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "compression " << c.compression << " strips " << c.strips);
        auto ifd = TiledIFD(*image, c.compression, c.predictor, 32);
        ifd->fSubTileBlockRows = ifd->fSubTileBlockCols = c.blockRows;
        if (c.strips)
        {
            ifd->fUsesTiles = false;
            ifd->fUsesStrips = true;
            ifd->fTileWidth = image->Width();
            ifd->fTileLength = 16;
        }
        dng_image_writer writer;
        dng_host single;
        const written_image reference = WriteData(single, *ifd, *image, writer);
        ASSERT_EQ(reference.counts.size(), ifd->TilesAcross() * ifd->TilesDown());

        for (uint32 threads : {1u, 3u, 64u})
        {
            threaded_host host(threads);
            dng_compressed_image_tiles tiles;
            tiles.EncodeTiles(host, writer, *image, *ifd);
            ASSERT_EQ(tiles.fData.size(), reference.counts.size()) << threads;
            for (size_t i = 0; i < tiles.fData.size(); ++i)
            {
                ASSERT_TRUE(tiles.fData[i]) << i;
                const uint8* want = &reference.bytes[reference.offsets[i]];
                const std::vector<uint8> got((const uint8*)tiles.fData[i]->Buffer(),
                                             (const uint8*)tiles.fData[i]->Buffer() + tiles.fData[i]->LogicalSize());
                EXPECT_EQ(got, std::vector<uint8>(want, want + reference.counts[i])) << "tile " << i;
            }
        }
    }
}

TEST(CompressedTiles, EncodeFailureLeavesTheOtherTilesEmpty)
{
    auto image = MakeImage(256, 256, 1, ttByte);
    auto ifd = TiledIFD(*image, 8, 2, 32);
    for (uint32 threads : {1u, 4u})
    {
        SCOPED_TRACE(threads);
        threaded_host host(threads);
        failing_writer writer;
        dng_compressed_image_tiles tiles;
        // Worker threads hand on only the code.
        try
        {
            tiles.EncodeTiles(host, writer, *image, *ifd);
            ADD_FAILURE() << "no exception";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_bad_format);
        }
        ASSERT_EQ(tiles.fData.size(), 64u);
        // Tile 17 is the one that fails.
        EXPECT_FALSE(tiles.fData[17]);
        if (threads == 1)
        {
            for (size_t i = 0; i < 17; ++i)
                EXPECT_TRUE(tiles.fData[i]) << i;
            for (size_t i = 18; i < 64; ++i)
                EXPECT_FALSE(tiles.fData[i]) << i;
        }
    }
}

// Records the quality and layout lossy JPEG tiles are asked for and writes
// a stand-in for each tile.
class lossy_jpeg_writer : public dng_image_writer
{
public:
    void WriteTile(dng_host&, const dng_ifd& ifd, dng_stream& stream, dng_pixel_buffer& buffer,
                   std::unique_ptr<dng_memory_block>&, uint32) override
    {
        fQuality = ifd.fCompressionQuality;
        fCompression = ifd.fCompression;
        stream.Put_uint8((uint8)buffer.fArea.t);
    }
    std::atomic<int32> fQuality{-1};
    std::atomic<uint32> fCompression{0};
};

TEST(CompressedTiles, JPEGQualityFollowsSizeAndColorimetricReference)
{
    dng_host host;
    std::unique_ptr<dng_negative> negative(dng_negative::Make(host));
    negative->SetOriginalSizes(dng_point(40, 60));

    const dng_simple_image atFinalSize(dng_rect(40, 60), 1, ttByte, host.Allocator());
    const dng_simple_image small(dng_rect(41, 60), 1, ttByte, host.Allocator());
    const dng_simple_image threshold(dng_rect(2000, 2500), 1, ttByte, host.Allocator());
    const dng_simple_image aboveThreshold(dng_rect(141, 35461), 1, ttByte, host.Allocator());
    struct
    {
        const dng_image* image;
        uint32 colorimetric;
        int32 quality;
    } cases[] = {
        {&small, 0, 10},          {&atFinalSize, 0, 11}, {&threshold, 0, 10}, {&aboveThreshold, 0, 11},
        {&small, 1, 8},           {&atFinalSize, 1, 10}, {&aboveThreshold, 1, 10},
    };
    for (const auto& c : cases)
    {
        negative->SetColorimetricReference(c.colorimetric);
        EXPECT_EQ(dng_jpeg_image::JPEGQualityFor(*negative, *c.image), c.quality)
            << c.image->Width() << "x" << c.image->Height() << " colorimetric " << c.colorimetric;
    }

    // Encode hands that quality to the tile writer with every tile.
    negative->SetColorimetricReference(1);
    lossy_jpeg_writer writer;
    dng_jpeg_image jpeg;
    jpeg.Encode(host, *negative, writer, small);
    EXPECT_EQ(writer.fQuality.load(), 8);
    EXPECT_EQ(writer.fCompression.load(), 34892u);
    EXPECT_EQ(jpeg.fData.size(), jpeg.TileCount());
    EXPECT_EQ(jpeg.fImageSize, dng_point(41, 60));
}

TEST(CompressedTiles, JPEGEncodeErrors)
{
    dng_host host;
    std::unique_ptr<dng_negative> negative(dng_negative::Make(host));
    dng_image_writer writer;
    dng_jpeg_image jpeg;
    const dng_simple_image shorts(dng_rect(16, 16), 1, ttShort, host.Allocator());
    ExpectDngError([&] { jpeg.Encode(host, *negative, writer, shorts); }, dng_error_unknown,
                   "Cannot JPEG encode non-byte image");
    // The base writer has no lossy JPEG tile encoder.
    const dng_simple_image bytes(dng_rect(16, 16), 1, ttByte, host.Allocator());
    ExpectDngError([&] { jpeg.Encode(host, *negative, writer, bytes); }, dng_error_unknown,
                   "Unsupported compression");
}

TEST(LZW, KnownStreamsAndRoundTrips)
{
    dng_lzw_compressor lzw;
    uint8 out[64];
    std::memset(out, 0xFF, sizeof(out));
    EXPECT_EQ(lzw.Compress(nullptr, 0, out, sizeof(out)), 3u);
    EXPECT_EQ(std::vector<uint8>(out, out + 3), (std::vector<uint8>{0x80, 0x40, 0x40}));

    // Clear, 'A' (65), End: 100000000 001000001 100000001.
    // The bits after the last code are zero whatever the buffer held.
    const uint8 a = 'A';
    std::memset(out, 0xFF, sizeof(out));
    EXPECT_EQ(lzw.Compress(&a, 1, out, sizeof(out)), 4u);
    EXPECT_EQ(std::vector<uint8>(out, out + 4), (std::vector<uint8>{0x80, 0x10, 0x60, 0x20}));

    dng_test::ExpectDngMessage([&] { lzw.Compress(&a, 1, out, 2); }, dng_error_overflow,
                               "Compression output buffer overflow");

    // Random data fills the table past every width change and through
    // several table resets; runs and a short text cover the other paths.
    std::vector<std::vector<uint8>> inputs;
    std::vector<uint8> noise(200000);
    uint32 state = 7;
    for (auto& b : noise)
        b = (uint8)((state = state * 1664525u + 1013904223u) >> 24);
    inputs.push_back(noise);
    inputs.push_back(std::vector<uint8>(100000, 0xAB));
    inputs.push_back(std::vector<uint8>{'a', 'b', 'a', 'b', 'a', 'b', 'a'});
    for (const auto& input : inputs)
    {
        std::vector<uint8> packed(input.size() * 2 + 1024);
        const uint32 n = lzw.Compress(input.data(), (uint32)input.size(), packed.data(), (uint32)packed.size());
        std::vector<uint8> unpacked(input.size());
        dng_lzw_decoder decoder;
        ASSERT_TRUE(decoder.Decode(packed.data(), unpacked.data(), (int32)n, (int32)unpacked.size()));
        EXPECT_EQ(unpacked, input);
    }
}

TEST(FloatConversion, HalfFloat)
{
    struct
    {
        float value;
        uint16 half;
    } cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1e10f, 0x7C00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -26), 0x8000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01}, // a tie rounds away from zero
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DNGFloatToHalf(std::bit_cast<uint32>(c.value)), c.half) << c.value;

    const uint16 nan = DNGFloatToHalf(std::bit_cast<uint32>(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0);
}

TEST(FloatConversion, TwentyFourBitFloat)
{
    struct
    {
        uint32 bits;
        uint8 bytes[3];
    } cases[] = {
        {std::bit_cast<uint32>(1.0f), {0x3F, 0x00, 0x00}},
        {std::bit_cast<uint32>(-2.0f), {0xC0, 0x00, 0x00}},
        {std::bit_cast<uint32>(std::numeric_limits<float>::infinity()), {0x7F, 0x00, 0x00}},
        {std::bit_cast<uint32>(1.5f), {0x3F, 0x80, 0x00}},
        {std::bit_cast<uint32>(std::ldexp(1.0f, 100)), {0x7F, 0xFF, 0xFF}}, // beyond range
        {std::bit_cast<uint32>(std::ldexp(1.0f, -100)), {0x00, 0x00, 0x00}},
        {0x7FC00000u, {0x7F, 0x80, 0x00}},                                     // quiet NaN
        {0x7F80007Fu, {0x7F, 0x00, 0x00}},                                     // payload below the kept bits
        {0x7FFFFFFEu, {0x7F, 0x7F, 0xFF}},                                     // stays a NaN
        {0x7FFFFFFFu, {0x7F, 0xFF, 0xFF}},
    };
    for (const auto& c : cases)
    {
        uint8 out[3];
        DNGFloatToFP24(c.bits, out);
        EXPECT_EQ(std::vector<uint8>(out, out + 3), std::vector<uint8>(c.bytes, c.bytes + 3)) << std::hex << c.bits;
    }
}

TEST(Predictor, HorizontalDifferencing)
{
    dng_host host;
    dng_image_writer writer;
    struct
    {
        uint32 predictor, planes;
        std::vector<uint16> row, expected;
    } cases[] = {
        {2, 1, {10, 12, 11, 30}, {10, 2, 0xFFFF, 19}},
        {2, 2, {1, 100, 3, 90, 6, 95}, {1, 100, 2, 0xFFF6, 3, 5}},
        // Two columns apart: the same colour of a two-colour CFA row.
        {34892, 1, {5, 50, 7, 40, 8, 45}, {5, 50, 2, 0xFFF6, 1, 5}},
        {34893, 1, {1, 2, 3, 4, 11, 12, 13, 14}, {1, 2, 3, 4, 10, 10, 10, 10}},
        {2, 1, {42}, {42}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint16> data = c.row;
        dng_pixel_buffer buffer(dng_rect(1, (int32)(data.size() / c.planes)), 0, c.planes, ttShort, 1, data.data());
        dng_ifd ifd;
        ifd.fPredictor = c.predictor;
        std::unique_ptr<dng_memory_block> temp;
        writer.EncodePredictor(host, ifd, buffer, temp);
        EXPECT_EQ(data, c.expected) << c.predictor;
    }

    // 8-bit wraps as well.
    std::vector<uint8> bytes = {200, 10, 250};
    dng_pixel_buffer buffer(dng_rect(1, 3), 0, 1, ttByte, 1, bytes.data());
    dng_ifd ifd;
    ifd.fPredictor = 2;
    std::unique_ptr<dng_memory_block> temp;
    writer.EncodePredictor(host, ifd, buffer, temp);
    EXPECT_EQ(bytes, (std::vector<uint8>{200, 66, 240}));
}

TEST(Predictor, FloatingPointByteplanes)
{
    dng_host host;
    dng_image_writer writer;
    // Two one-plane samples 0x11223344 and 0x55667788: byte planes
    // 11 55 | 22 66 | 33 77 | 44 88, then each byte minus its left neighbour.
    std::vector<uint32> data = {0x11223344u, 0x55667788u};
    dng_pixel_buffer buffer(dng_rect(1, 2), 0, 1, ttFloat, 1, data.data());
    dng_ifd ifd;
    ifd.fPredictor = 3;
    std::unique_ptr<dng_memory_block> temp;
    writer.EncodePredictor(host, ifd, buffer, temp);
    const uint8 expected[8] = {0x11, 0x44, 0xCD, 0x44, 0xCD, 0x44, 0xCD, 0x44};
    EXPECT_EQ(std::memcmp(data.data(), expected, 8), 0);
    ASSERT_TRUE(temp);
    EXPECT_GE(temp->LogicalSize(), 8u);
}

TEST(Predictor, Errors)
{
    dng_host host;
    dng_image_writer writer;
    std::vector<real32> floats(4);
    std::vector<uint8> bytes(4);
    std::unique_ptr<dng_memory_block> temp;
    dng_ifd ifd;

    dng_pixel_buffer floatBuffer(dng_rect(1, 4), 0, 1, ttFloat, 1, floats.data());
    ifd.fPredictor = 2;
    EXPECT_THROW(writer.EncodePredictor(host, ifd, floatBuffer, temp), dng_exception);

    dng_pixel_buffer byteBuffer(dng_rect(1, 4), 0, 1, ttByte, 1, bytes.data());
    ifd.fPredictor = 3;
    EXPECT_THROW(writer.EncodePredictor(host, ifd, byteBuffer, temp), dng_exception);
    ifd.fPredictor = 7;
    EXPECT_THROW(writer.EncodePredictor(host, ifd, byteBuffer, temp), dng_exception);

    dng_pixel_buffer negative(dng_rect(1, 4), 0, 1, ttFloat, 1, floats.data());
    negative.fRowStep = -4;
    ifd.fPredictor = 3;
    ExpectDngError([&] { writer.EncodePredictor(host, ifd, negative, temp); }, dng_error_unknown,
                   "Row step may not be negative");
}

TEST(ImageWriter, CompressedBufferSizes)
{
    dng_image_writer writer;
    dng_ifd ifd;
    struct
    {
        uint32 compression, bits, n, expected;
    } cases[] = {
        {1, 16, 1000, 0},    {5, 8, 1000, 3024},  {7, 8, 1000, 2000},  {7, 16, 1000, 0},
        {8, 16, 1000, 1067}, {52546, 8, 1000, 0}, {8, 8, 256000, 257064},
    };
    for (const auto& c : cases)
    {
        ifd.fCompression = c.compression;
        ifd.fBitsPerSample[0] = c.bits;
        EXPECT_EQ(writer.CompressedBufferSize(ifd, c.n), c.expected) << c.compression;
    }
}

// ---------------------------------------------------------------------------
// Metadata preparation.

class PrepareMetadataTest : public ::testing::Test
{
protected:
    // A record with something in every group.
    std::unique_ptr<dng_metadata> Make()
    {
        auto m = std::make_unique<dng_metadata>(fHost);
        dng_xmp& xmp = *m->GetXMP();
        xmp.SetLocalizedText(kXMP_NS_DC, "rights", dng_string("(c) Owner"));
        xmp.SetLocalizedText(kXMP_NS_DC, "title", dng_string("Title"));
        xmp.SetLocalizedText(kXMP_NS_DC, "description", dng_string("About"));
        dng_string_list creators;
        creators.Insert(0, dng_string("Ann"));
        xmp.SetStringList(kXMP_NS_DC, "creator", creators, false);
        dng_string_list keywords;
        keywords.Insert(0, dng_string("boat"));
        xmp.SetStringList(kXMP_NS_DC, "subject", keywords, true);
        xmp.Set(kXMP_NS_XMP, "Rating", "3");
        xmp.Set(kXMP_NS_XMP, "Label", "Red");
        xmp.Set(kXMP_NS_Tessary, "City", "Oslo");
        xmp.Set(kXMP_NS_VXS, "Exposure2012", "+0.50");
        xmp.Set(XMP_NS_MWG_RS, "Note", "face");
        xmp.Set(kXMP_NS_XMP_MM, "DocumentID", "xmp.did:1234");
        xmp.SetBoolean(kXMP_NS_XMP_Rights, "Marked", true);

        dng_exif& exif = *m->GetExif();
        exif.fMake.Set("CamCo");
        exif.fArtist.Set("Ann");
        exif.fCopyright.Set("(c) Exif");
        exif.fImageDescription.Set("Exif about");
        exif.fExifVersion = 0x30323330; // "0230"

        dng_memory_block* note = fHost.Allocate(4);
        std::memcpy(note->Buffer(), "NOTE", 4);
        m->SetMakerNote(note);
        m->SetMakerNoteSafety(true);
        return m;
    }

    static bool Has(const dng_metadata& m, const char* ns, const char* path)
    {
        return m.GetXMP()->Exists(ns, path);
    }

    dng_host fHost;
    dng_image_writer fWriter;
};

TEST_F(PrepareMetadataTest, SubsetsKeepAndRemoveGroups)
{
    struct
    {
        int32 subset;
        bool rights, rating, city, develop, people, title, artist, make, makerNote;
        const char* exifCopyright;
    } cases[] = {
        // The synchronisation lets the XMP rights text win over EXIF's.
        {-1, true, true, true, true, true, true, true, true, true, "(c) Owner"},
        {0, false, false, false, false, false, false, false, false, false, ""},
        {0x1, true, false, false, false, false, false, false, false, false, "(c) Owner"},
        {0x40 | 0x200, false, true, false, false, false, true, false, false, false, ""},
        {0x2 | 0x8 | 0x20 | 0x400, false, false, false, true, true, false, true, true, false, ""},
        {-1 & ~0x4, true, true, false, true, true, true, true, true, false, "(c) Owner"},
        {-1 & ~0x8, true, true, true, true, true, true, true, false, false, "(c) Owner"},
        {-1 & ~0x20, true, true, true, false, true, true, true, true, true, "(c) Owner"},
        {-1 & ~0x1, false, true, true, true, true, true, true, true, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "subset " << c.subset);
        auto m = Make();
        fWriter.PrepareMetadata(fHost, *m, c.subset, "image/tiff", nullptr);
        EXPECT_EQ(Has(*m, kXMP_NS_DC, "rights"), c.rights);
        EXPECT_EQ(Has(*m, kXMP_NS_XMP, "Rating"), c.rating);
        EXPECT_EQ(Has(*m, kXMP_NS_Tessary, "City"), c.city);
        EXPECT_EQ(Has(*m, kXMP_NS_VXS, "Exposure2012"), c.develop);
        EXPECT_EQ(Has(*m, XMP_NS_MWG_RS, "Note"), c.people);
        EXPECT_EQ(Has(*m, kXMP_NS_DC, "title"), c.title);
        // Document identity always stays.
        EXPECT_TRUE(Has(*m, kXMP_NS_XMP_MM, "DocumentID"));
        EXPECT_EQ(m->GetExif()->fArtist.Matches("Ann", true), c.artist);
        EXPECT_EQ(m->GetExif()->fMake.Matches("CamCo", true), c.make);
        EXPECT_EQ(m->MakerNote() != nullptr, c.makerNote);
        EXPECT_EQ(m->IsMakerNoteSafe(), c.makerNote);
        EXPECT_STREQ(m->GetExif()->fCopyright.Get() ? m->GetExif()->fCopyright.Get() : "", c.exifCopyright);
        EXPECT_EQ(m->GetExif()->fExifVersion, 0x30323331u);
    }
}

TEST_F(PrepareMetadataTest, VersionSoftwareAndDestination)
{
    auto m = Make();
    m->GetExif()->fExifVersion = 0x30323332; // "0232" stays
    m->GetXMP()->Set(kXMP_NS_TIFF, "Orientation", "6");
    m->GetXMP()->Set(XMP_NS_DNG, "Private", "x");
    m->GetXMP()->Set(XMP_NS_VXD, "Default", "y");
    fWriter.PrepareMetadata(fHost, *m, -1, "image/tiff", "Velvane 1.0");
    EXPECT_EQ(m->GetExif()->fExifVersion, 0x30323332u);
    EXPECT_TRUE(m->GetExif()->fSoftware.Matches("Velvane 1.0", true));
    dng_string tool;
    ASSERT_TRUE(m->GetXMP()->GetString(kXMP_NS_XMP, "CreatorTool", tool));
    EXPECT_TRUE(tool.Matches("Velvane 1.0", true));
    EXPECT_FALSE(Has(*m, kXMP_NS_TIFF, "Orientation"));
    EXPECT_FALSE(Has(*m, XMP_NS_DNG, "Private"));
    EXPECT_FALSE(Has(*m, XMP_NS_VXD, "Default"));

    // A TIFF gets IPTC rebuilt from XMP, padded to whole LONGs; a DNG none.
    EXPECT_GT(m->IPTCLength(), 0u);
    EXPECT_EQ(m->IPTCLength() % 4, 0u);

    auto d = Make();
    d->GetXMP()->Set(XMP_NS_VXD, "Default", "y");
    fWriter.PrepareMetadata(fHost, *d, -1, "image/dng", nullptr);
    EXPECT_EQ(d->IPTCLength(), 0u);
    EXPECT_TRUE(Has(*d, XMP_NS_VXD, "Default"));
}

TEST_F(PrepareMetadataTest, WithoutXMPOrExifNothingChanges)
{
    auto m = Make();
    m->ResetXMP(nullptr);
    fWriter.PrepareMetadata(fHost, *m, 0, "image/tiff", "Velvane");
    EXPECT_TRUE(m->GetExif()->fMake.Matches("CamCo", true));
    EXPECT_TRUE(m->GetExif()->fSoftware.IsEmpty());
    EXPECT_NE(m->MakerNote(), nullptr);
}

TEST_F(PrepareMetadataTest, TIFFEmbedsThePreparedCopyOnly)
{
    auto m = Make();
    auto image = MakeImage(16, 8, 3, ttByte);
    tiff_options options;
    options.metadata = m.get();
    dng_memory_stream stream(fHost.Allocator());
    fWriter.WriteTIFFWithProfile(fHost, stream, *image, 2, 1, m.get(), nullptr, 0, nullptr, nullptr, nullptr, 0x1,
                                 false, true, nullptr, {}, false, nullptr, 0);
    const std::vector<uint8> bytes = StreamBytes(stream);

    // The caller's record is untouched.
    EXPECT_TRUE(Has(*m, XMP_NS_MWG_RS, "Note"));
    EXPECT_NE(m->MakerNote(), nullptr);

    raw_entry xmpTag;
    ASSERT_TRUE(FindTag(bytes, 700, xmpTag));
    const std::string packet((const char*)&bytes[xmpTag.valueOffset], xmpTag.count);
    EXPECT_NE(packet.find("(c) Owner"), std::string::npos);
    EXPECT_EQ(packet.find("Oslo"), std::string::npos);
    raw_entry resources;
    ASSERT_TRUE(FindTag(bytes, 34377, resources));
    const std::string block((const char*)&bytes[resources.valueOffset], resources.count);
    // The rights flag travels as resource 1034 (0x040A).
    EXPECT_EQ(block.substr(0, 12), std::string(VV_IMAGE_RESOURCE_SIGNATURE "\x04\x0A\0\0\0\0\0\x01", 12));
}

// ---------------------------------------------------------------------------
// Files on disk.

TEST(TIFFFile, ReplacesTheTargetOnlyOnSuccess)
{
    dng_host host;
    dng_image_writer writer;
    temp_dir dir;
    const std::string path = dir.File("out.tif");
    auto image = MakeImage(30, 20, 3, ttShort);

    WriteTIFFFile(writer, host, path.c_str(), *image, 2, 8);
    const std::vector<uint8> first = LoadBytes(path);
    EXPECT_TRUE(SamePixels(*image, *ReadBack(host, first)));

    // A failing write leaves the existing file and no temporary behind.
    EXPECT_THROW(WriteTIFFFile(writer, host, path.c_str(), *image, 2, 34892), dng_exception);
    EXPECT_EQ(LoadBytes(path), first);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // A folder that cannot be written to is reported as such.
    ExpectDngError([&] { WriteTIFFFile(writer, host, (dir.File("missing") + "/x.tif").c_str(), *image, 2, 1); },
                   dng_error_open_file, "Cannot create a temporary file");
}

// The target's path names the complete old file or the complete new one
// whatever goes wrong: the writer failing at its n-th write, a failure at any
// step of the commit, or the process dying between steps.
TEST(TIFFFile, ReplacementIsAllOrNothing)
{
    temp_dir dir;
    const std::string path = dir.File("photo.tif");
    const std::vector<uint8> oldBytes(5000, 0x11);
    std::vector<uint8> newBytes(70000);
    for (size_t i = 0; i < newBytes.size(); ++i)
        newBytes[i] = (uint8)(i * 7);
    auto writeNew = [&](int failAt) {
        WriteFileThroughTemporary(path.c_str(), false, [&](dng_stream& stream) {
            for (int piece = 0; piece < 7; ++piece)
            {
                if (piece == failAt)
                    Throw_dng_error(dng_error_write_file, nullptr, "injected");
                stream.Put(&newBytes[(size_t)piece * 10000], 10000);
            }
        });
    };
    auto onlyTarget = [&] { return std::distance(std::filesystem::directory_iterator(dir.Path()), {}) == 1; };

    for (int failAt = 0; failAt < 7; ++failAt)
    {
        SCOPED_TRACE(failAt);
        SaveBytes(path, oldBytes);
        EXPECT_THROW(writeNew(failAt), dng_exception);
        EXPECT_EQ(LoadBytes(path), oldBytes);
        EXPECT_TRUE(onlyTarget());
    }
    for (vv_replace_step step : vv_test::kAllReplaceSteps)
    {
        SCOPED_TRACE(vv_test::StepName(step));
        SaveBytes(path, oldBytes);
        {
            vv_test::ScopedReplaceHook hook([step](vv_replace_step s) { return s == step ? EIO : 0; });
            EXPECT_THROW(writeNew(-1), dng_exception);
        }
        const auto now = LoadBytes(path);
        EXPECT_TRUE(now == oldBytes || now == newBytes);
        EXPECT_TRUE(onlyTarget());

        SaveBytes(path, oldBytes);
        EXPECT_EQ(vv_test::RunWriteDyingAt(step, [&] { writeNew(-1); }), vv_test::kDiedAtStep);
        const auto afterCrash = LoadBytes(path);
        EXPECT_TRUE(afterCrash == (step <= vv_replace_step::kRename ? oldBytes : newBytes));
        vv_test::RemoveAllBut(dir.Path(), "photo.tif");
    }
}

TEST(TIFFFile, WritingThroughALinkKeepsTheLink)
{
    dng_host host;
    dng_image_writer writer;
    temp_dir dir;
    std::filesystem::create_directory(dir.File("store"));
    const std::string real = dir.File("store/real.tif");
    const std::string link = dir.File("link.tif");
    SaveBytes(real, std::vector<uint8>(100, 1));
    std::filesystem::create_symlink("store/real.tif", link);
    auto image = MakeImage(16, 8, 3, ttByte);

    WriteTIFFFile(writer, host, link.c_str(), *image, 2, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "store/real.tif");
    EXPECT_TRUE(SamePixels(*image, *ReadBack(host, LoadBytes(real))));
    // No temporary left beside the link or the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("store")), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

} // namespace

namespace
{

// A chain of links (relative, then absolute) that ends at a file not made
// yet: the file is created where the last link points, in that link's
// folder, and every link stays a link. A permission of the file replaced is
// kept.
TEST(TIFFFile, WritingThroughALinkChainCreatesOrReplacesTheFileAtItsEnd)
{
    temp_dir dir;
    std::filesystem::create_directory(dir.File("a"));
    std::filesystem::create_directory(dir.File("b"));
    // first -> a/second (relative to first's folder) -> <dir>/b/final.tif
    std::filesystem::create_symlink("a/second", dir.File("first"));
    std::filesystem::create_symlink(dir.File("b/final.tif"), dir.File("a/second"));
    auto write = [&](uint8 value) {
        WriteFileThroughTemporary(dir.File("first").c_str(), false, [&](dng_stream& stream) {
            const std::vector<uint8> bytes(300, value);
            stream.Put(bytes.data(), (uint32)bytes.size());
        });
    };
    write(7);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("first")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("a/second")));
    EXPECT_EQ(LoadBytes(dir.File("b/final.tif")), std::vector<uint8>(300, 7));

    std::filesystem::permissions(dir.File("b/final.tif"), std::filesystem::perms::owner_read |
                                                              std::filesystem::perms::owner_write);
    write(9);
    EXPECT_EQ(LoadBytes(dir.File("b/final.tif")), std::vector<uint8>(300, 9));
    EXPECT_EQ(std::filesystem::status(dir.File("b/final.tif")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("first")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("b")), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("a")), {}), 1);
}

} // namespace
