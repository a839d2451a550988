#include <algorithm>
#include <bit>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_bad_pixels.h"
#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_info.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_misc_opcodes.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_preview.h"
#include "dng/dng_raw_tag_sets.h"
#include "dng/dng_shared.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tag_writer.h"

namespace
{

class test_negative : public dng_negative
{
public:
    explicit test_negative(dng_host& host) : dng_negative(host) {}
    using dng_negative::fStage1Image;
    using dng_negative::fNoiseReductionApplied;
    using dng_negative::fDefaultUserCropB;
    using dng_negative::fDefaultUserCropT;
    using dng_negative::fDefaultUserCropL;
    using dng_negative::fDefaultUserCropR;
    using dng_negative::fBaselineNoise;
    using dng_negative::fBaselineSharpness;
    using dng_negative::fChromaBlurRadius;
    using dng_negative::fAntiAliasStrength;
    using dng_negative::fBestQualityScale;
    using dng_negative::fOriginalRawFileName;
    using dng_negative::fOpcodeList1;
    using dng_negative::fOpcodeList3;
};

std::unique_ptr<dng_image> MakeImage(dng_host& host, uint32 rows, uint32 cols, uint32 planes, uint32 type)
{
    auto image = std::make_unique<dng_simple_image>(dng_rect(rows, cols), planes, type, host.Allocator());
    dng_pixel_buffer buffer(image->Bounds(), 0, planes, type, 1, nullptr);
    std::vector<uint32> storage((size_t)rows * cols * planes + 1);
    buffer.fData = storage.data();
    uint32 seed = 12345;
    for (uint32 r = 0; r < rows; ++r)
        for (uint32 c = 0; c < cols; ++c)
            for (uint32 p = 0; p < planes; ++p)
            {
                seed = seed * 1103515245u + 12345u;
                const uint32 value = (seed >> 8) & 0x3FFF;
                if (type == ttShort)
                    *buffer.DirtyPixel_uint16(r, c, p) = (uint16)value;
                else if (type == ttByte)
                    *buffer.DirtyPixel_uint8(r, c, p) = (uint8)value;
                else if (type == ttLong)
                    *buffer.DirtyPixel_uint32(r, c, p) = value * 99991u;
                else
                    *buffer.DirtyPixel_real32(r, c, p) = (real32)value / 16383.0f;
            }
    image->Put(buffer);
    return image;
}

bool SameImage(const dng_image& a, const dng_image& b)
{
    if (a.Bounds() != b.Bounds() || a.Planes() != b.Planes() || a.PixelType() != b.PixelType())
        return false;
    const uint32 size = TagTypeSize(a.PixelType());
    const size_t bytes = (size_t)a.Bounds().W() * a.Bounds().H() * a.Planes() * size;
    std::vector<uint8> da(bytes), db(bytes);
    dng_pixel_buffer ba(a.Bounds(), 0, a.Planes(), a.PixelType(), 1, da.data());
    dng_pixel_buffer bb(b.Bounds(), 0, b.Planes(), b.PixelType(), 1, db.data());
    a.Get(ba);
    b.Get(bb);
    return da == db;
}

struct written_file
{
    std::vector<uint8> bytes;
    std::unique_ptr<dng_info> info;
};

written_file Write(dng_host& host, dng_negative& negative, uint32 maxBackward = 0x01070000,
                   bool uncompressed = false, const dng_preview_collection* previews = nullptr)
{
    dng_memory_stream stream(host.Allocator());
    dng_image_writer writer;
    writer.WriteDNG(host, stream, negative, previews, maxBackward, uncompressed);
    written_file file;
    file.bytes.resize((size_t)stream.Length());
    stream.SetReadPosition(0);
    stream.Get(file.bytes.data(), (uint32)file.bytes.size());
    file.info = std::make_unique<dng_info>();
    dng_stream in(file.bytes.data(), (uint32)file.bytes.size());
    file.info->Parse(host, in);
    file.info->PostParse(host);
    return file;
}

std::unique_ptr<dng_image> ReadIFDImage(dng_host& host, const written_file& file, const dng_ifd& ifd)
{
    auto image = std::make_unique<dng_simple_image>(dng_rect(ifd.fImageLength, ifd.fImageWidth),
                                                    ifd.fSamplesPerPixel, ifd.PixelType(), host.Allocator());
    dng_stream in(file.bytes.data(), (uint32)file.bytes.size());
    in.SetSwapBytes((file.bytes.at(0) == 'M') != (std::endian::native == std::endian::big));
    ifd.ReadImage(host, in, *image);
    return image;
}

std::unique_ptr<dng_image> ReadMain(dng_host& host, const written_file& file)
{
    return ReadIFDImage(host, file, *file.info->fIFD.at(file.info->fMainIndex));
}

// ---- Raw image round trip, compression and versions --------------------------

struct raw_case
{
    const char* name;
    uint32 pixelType;
    uint32 planes;
    bool bayer;
    uint32 maxBackward;
    bool uncompressed;
    uint32 compression;
    uint32 predictor;
    uint32 minBackward;
};

const raw_case kRawCases[] = {
    {"16-bit Bayer, lossless JPEG", ttShort, 1, true, 0x01070000, false, 7, 1, 0x01010000},
    {"16-bit linear 3 planes", ttShort, 3, false, 0x01070000, false, 7, 1, 0x01010000},
    {"8-bit linear", ttByte, 1, false, 0x01070000, false, 7, 1, 0x01010000},
    {"16-bit forced uncompressed", ttShort, 1, true, 0x01070000, true, 1, 1, 0x01010000},
    {"float Bayer, deflate", ttFloat, 1, true, 0x01070000, false, 8, 34894, 0x01040000},
    {"32-bit integer, deflate", ttLong, 1, false, 0x01070000, false, 8, 2, 0x01040000},
    {"32-bit integer below 1.4 stays uncompressed", ttLong, 1, false, 0x01030000, false, 1, 1, 0x01010000},
};

class WriteDNGRawTest : public ::testing::TestWithParam<raw_case>
{
};

TEST_P(WriteDNGRawTest, RoundTripsStage1AndChoosesCompression)
{
    const raw_case& c = GetParam();
    dng_host host;
    test_negative negative(host);
    negative.SetModelName("Round Trip Camera");
    negative.SetColorChannels(c.bayer ? 3 : c.planes);
    negative.fStage1Image = MakeImage(host, 70, 90, c.planes, c.pixelType);
    if (c.bayer)
    {
        negative.SetColorKeys(0, 1, 2);
        negative.SetBayerMosaic(1);
    }
    written_file file = Write(host, negative, c.maxBackward, c.uncompressed);

    ASSERT_GE(file.info->fMainIndex, 0);
    const dng_ifd& ifd = *file.info->fIFD.at(file.info->fMainIndex);
    EXPECT_EQ(ifd.fCompression, c.compression);
    EXPECT_EQ(ifd.fPredictor, c.predictor);
    EXPECT_EQ(ifd.fPhotometricInterpretation, c.bayer ? 32803u : 34892u);
    EXPECT_EQ(file.info->fShared->fDNGBackwardVersion, c.minBackward);
    EXPECT_GE(file.info->fShared->fDNGVersion, std::max<uint32>(c.minBackward, 0x01040000));
    std::unique_ptr<dng_image> back = ReadMain(host, file);
    EXPECT_TRUE(SameImage(*negative.fStage1Image, *back)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteDNGRawTest, ::testing::ValuesIn(kRawCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(WriteDNG, BackwardVersionAboveMaximumThrows)
{
    dng_host host;
    test_negative negative(host);
    negative.SetModelName("Float Camera");
    negative.SetColorChannels(1);
    negative.fStage1Image = MakeImage(host, 8, 8, 1, ttFloat);
    try
    {
        Write(host, negative, 0x01030000);
        FAIL() << "no error";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
    }
}

// A file written through the temporary-file path replaces the target and
// passes an independent validator when one is installed.
TEST(WriteDNG, FileReplacesTargetAndValidates)
{
    dng_host host;
    test_negative negative(host);
    negative.SetModelName("File Camera");
    negative.SetColorChannels(3);
    negative.SetColorKeys(0, 1, 2);
    negative.SetBayerMosaic(1);
    negative.fStage1Image = MakeImage(host, 64, 96, 1, ttShort);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vv_write_dng_" + std::to_string(::getpid()) + ".dng")).string();
    {
        FILE* old = std::fopen(path.c_str(), "wb");
        ASSERT_NE(old, nullptr);
        std::fputs("old", old);
        std::fclose(old);
    }
    dng_image_writer writer;
    WriteDNGFile(writer, host, path.c_str(), negative);
    EXPECT_GT(std::filesystem::file_size(path), 64u * 96u / 4);

    if (std::system("command -v exiftool >/dev/null 2>&1") == 0)
    {
        const std::string command = "exiftool -validate -warning -a -s \"" + path + "\" 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            output += line;
        ::pclose(pipe);
        EXPECT_EQ(output.find("Error"), std::string::npos) << output;
        EXPECT_NE(output.find("Validate"), std::string::npos) << output;
    }
    std::filesystem::remove(path);
}

// ---- Tag content read back ---------------------------------------------------

// A Bayer negative whose rendering hints and opcode lists all differ from the
// defaults, so a dropped or misrouted tag shows up when the file is read back.
void FillHints(test_negative& negative, dng_host& host)
{
    negative.SetModelName("Hint Camera");
    negative.SetColorChannels(3);
    negative.SetColorKeys(0, 1, 2);
    negative.SetBayerMosaic(1);
    negative.SetDefaultCropOrigin(dng_urational(4, 1), dng_urational(6, 1));
    negative.SetDefaultCropSize(dng_urational(60, 1), dng_urational(50, 1));
    negative.fDefaultUserCropT = dng_urational(1, 10);
    negative.fDefaultUserCropL = dng_urational(1, 5);
    negative.fDefaultUserCropB = dng_urational(9, 10);
    negative.fDefaultUserCropR = dng_urational(4, 5);
    negative.fBaselineNoise = dng_urational(80, 100);
    negative.fBaselineSharpness = dng_urational(150, 100);
    negative.fChromaBlurRadius = dng_urational(3, 2);
    negative.fAntiAliasStrength = dng_urational(50, 100);
    negative.fBestQualityScale = dng_urational(2, 1);
    negative.fOriginalRawFileName.Set("HINT0001.RAW");
    std::unique_ptr<dng_opcode> bad = std::make_unique<dng_opcode_FixBadPixelsConstant>(0, 1);
    negative.fOpcodeList1.Append(bad);
    std::unique_ptr<dng_opcode> trim = std::make_unique<dng_opcode_TrimBounds>(dng_rect(2, 3, 40, 50));
    negative.fOpcodeList3.Append(trim);
    negative.fStage1Image = MakeImage(host, 70, 90, 1, ttShort);
}

std::vector<uint8> Spool(dng_host& host, const dng_opcode_list& list)
{
    dng_memory_stream stream(host.Allocator());
    list.FingerprintToStream(stream);
    std::vector<uint8> bytes((size_t)stream.Length());
    stream.SetReadPosition(0);
    if (!bytes.empty())
        stream.Get(bytes.data(), (uint32)bytes.size());
    return bytes;
}

TEST(WriteDNGContent, HintsAndOpcodeListsSurviveARoundTrip)
{
    dng_host host;
    test_negative negative(host);
    FillHints(negative, host);
    written_file file = Write(host, negative);

    // What the file says, straight from the directory parser.
    ASSERT_GE(file.info->fMainIndex, 0);
    const dng_ifd& raw = *file.info->fIFD.at(file.info->fMainIndex);
    const dng_shared& shared = *file.info->fShared;
    EXPECT_EQ(raw.fDefaultUserCropT.n * 10, raw.fDefaultUserCropT.d * 1);
    EXPECT_EQ(raw.fDefaultUserCropR.n * 5, raw.fDefaultUserCropR.d * 4);
    EXPECT_DOUBLE_EQ(raw.fChromaBlurRadius.As_real64(), 1.5);
    EXPECT_DOUBLE_EQ(shared.fBaselineNoise.As_real64(), 0.8);
    EXPECT_STREQ(shared.fOriginalRawFileName.Get(), "HINT0001.RAW");
    EXPECT_GT(raw.fOpcodeList1Count, 0u);
    EXPECT_EQ(raw.fOpcodeList2Count, 0u);
    EXPECT_GT(raw.fOpcodeList3Count, 0u);

    // The same file parsed into a fresh negative gives back every hint.
    std::unique_ptr<dng_negative> back(host.MakeNegative());
    dng_stream in(file.bytes.data(), (uint32)file.bytes.size());
    back->Parse(host, in, *file.info);
    back->ReadOpcodeLists(host, in, *file.info);

    using getter = const dng_urational& (dng_negative::*)() const;
    const std::pair<const char*, getter> kHints[] = {
        {"DefaultCropSizeH", &dng_negative::DefaultCropSizeH},
        {"DefaultCropSizeV", &dng_negative::DefaultCropSizeV},
        {"DefaultCropOriginH", &dng_negative::DefaultCropOriginH},
        {"DefaultCropOriginV", &dng_negative::DefaultCropOriginV},
        {"DefaultUserCropT", &dng_negative::DefaultUserCropT},
        {"DefaultUserCropL", &dng_negative::DefaultUserCropL},
        {"DefaultUserCropB", &dng_negative::DefaultUserCropB},
        {"DefaultUserCropR", &dng_negative::DefaultUserCropR},
        {"BaselineNoise", &dng_negative::BaselineNoise},
        {"BaselineSharpness", &dng_negative::BaselineSharpness},
        {"ChromaBlurRadius", &dng_negative::ChromaBlurRadius},
        {"AntiAliasStrength", &dng_negative::AntiAliasStrength},
        {"BestQualityScale", &dng_negative::BestQualityScale},
    };
    for (const auto& [name, get] : kHints)
        EXPECT_DOUBLE_EQ((back.get()->*get)().As_real64(), (negative.*get)().As_real64()) << name;
    EXPECT_STREQ(back->OriginalRawFileName().Get(), "HINT0001.RAW");
    EXPECT_STREQ(back->ModelName().Get(), "Hint Camera");

    const std::pair<const dng_opcode_list*, const dng_opcode_list*> lists[] = {
        {&negative.OpcodeList1(), &back->OpcodeList1()},
        {&negative.OpcodeList2(), &back->OpcodeList2()},
        {&negative.OpcodeList3(), &back->OpcodeList3()},
    };
    for (const auto& [written, read] : lists)
    {
        ASSERT_EQ(read->Count(), written->Count()) << written->Stage();
        for (uint32 i = 0; i < read->Count(); ++i)
            EXPECT_EQ(read->Entry(i).OpcodeID(), written->Entry(i).OpcodeID());
        EXPECT_EQ(Spool(host, *read), Spool(host, *written)) << written->Stage();
    }
}

// Decodes the first lossless JPEG tile of a written Bayer raw with the
// independent decoder of the test tools and compares it with the source
// samples (zero padded beyond the image, as the writer pads).
TEST(WriteDNGContent, LosslessJPEGTileDecodesIndependently)
{
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 not available";
    const char* root = std::getenv("VV_SOURCE_DIR");
    const std::filesystem::path tools = root ? std::filesystem::path(root) / "dng/tests/tools"
                                             : std::filesystem::path(__FILE__).parent_path() / "tools";
    ASSERT_TRUE(std::filesystem::exists(tools / "t81_lossless_encoder.py")) << tools;

    dng_host host;
    test_negative negative(host);
    negative.SetColorChannels(3);
    negative.SetColorKeys(0, 1, 2);
    negative.SetBayerMosaic(1);
    negative.fStage1Image = MakeImage(host, 70, 90, 1, ttShort);
    written_file file = Write(host, negative);
    const dng_ifd& ifd = *file.info->fIFD.at(file.info->fMainIndex);
    ASSERT_EQ(ifd.fCompression, 7u);
    ASSERT_GT(ifd.fTileWidth, 0u);
    ASSERT_GT(ifd.fTileLength, 0u);
    const uint64 offset = ifd.fTileOffset[0];
    const uint64 count = ifd.fTileByteCount[0];
    ASSERT_LE(offset + count, file.bytes.size());

    const dng_rect area(0, 0, (int32)ifd.fTileLength, (int32)ifd.fTileWidth);
    std::vector<uint16> samples((size_t)ifd.fTileLength * ifd.fTileWidth);
    dng_pixel_buffer buffer(area, 0, 1, ttShort, 1, samples.data());
    negative.fStage1Image->Get(buffer, edge_zero);

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vv_ljpeg_tile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        FILE* f = std::fopen((dir / "tile.ljpg").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.bytes.data() + offset, 1, (size_t)count, f);
        std::fclose(f);
        f = std::fopen((dir / "tile.raw").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (uint16 v : samples)
        {
            const uint8 le[2] = {(uint8)(v & 0xFF), (uint8)(v >> 8)};
            std::fwrite(le, 1, 2, f);
        }
        std::fclose(f);
    }
    // Frame and scan parameters come from the stream itself, so the check
    // also covers the header the writer produced.
    const std::string script = R"PY(
import struct, sys
sys.path.insert(0, sys.argv[1])
import t81_lossless_encoder as t
data = open(sys.argv[2], 'rb').read()
raw = open(sys.argv[3], 'rb').read()
pos, restart = 2, 0
while True:
    marker = data[pos + 1]
    length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
    body = data[pos + 4:pos + 2 + length]
    if marker == 0xC3:
        precision, height, width, ncomp = body[0], *struct.unpack('>HH', body[1:5]), body[5]
    if marker == 0xDD:
        restart = struct.unpack('>H', body[0:2])[0]
    if marker == 0xDA:
        sel = body[1 + 2 * body[0]]
        break
    pos += 2 + length
samples = list(struct.unpack('<%dH' % (len(raw) // 2), raw))
assert len(samples) == width * height * ncomp, (width, height, ncomp)
t.self_check(data, samples, width, height, ncomp, precision, sel, None, restart // width if restart else 0)
)PY";
    {
        FILE* f = std::fopen((dir / "check.py").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    const std::string command = "python3 \"" + (dir / "check.py").string() + "\" \"" + tools.string() + "\" \"" +
                                (dir / "tile.ljpg").string() + "\" \"" + (dir / "tile.raw").string() + "\" 2>&1";
    const int status = std::system(command.c_str());
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 0);
}

// The smallest qualifying preview becomes IFD 0's thumbnail; the raw image
// then moves to the first SubIFD and the other preview follows it.
TEST(WriteDNGContent, SmallestPreviewBecomesThumbnail)
{
    dng_host host;
    test_negative negative(host);
    negative.SetModelName("Preview Camera");
    negative.SetColorChannels(3);
    negative.SetColorKeys(0, 1, 2);
    negative.SetBayerMosaic(1);
    negative.fStage1Image = MakeImage(host, 70, 90, 1, ttShort);

    dng_preview_collection previews;
    std::shared_ptr<const dng_image> images[2];
    const dng_point sizes[2] = {dng_point(48, 64), dng_point(16, 24)};
    for (int i = 0; i < 2; ++i)
    {
        auto preview = std::make_unique<dng_image_preview>();
        images[i] = MakeImage(host, (uint32)sizes[i].v, (uint32)sizes[i].h, 3, ttByte);
        preview->fImage = images[i];
        preview->PrepareIFD(host, *images[i]);
        previews.Append(preview.release());
    }
    written_file file = Write(host, negative, 0x01070000, false, &previews);

    const auto& ifds = file.info->fIFD;
    ASSERT_GE(ifds.size(), 3u);
    EXPECT_EQ(ifds[0]->fNewSubFileType, 1u);
    EXPECT_EQ(ifds[0]->fImageWidth, 24u);
    EXPECT_EQ(ifds[0]->fImageLength, 16u);
    EXPECT_EQ(file.info->fMainIndex, 1);
    EXPECT_EQ(ifds[1]->fNewSubFileType, 0u);
    EXPECT_EQ(ifds[2]->fNewSubFileType, 1u);
    EXPECT_EQ(ifds[2]->fImageWidth, 64u);

    EXPECT_TRUE(SameImage(*images[1], *ReadIFDImage(host, file, *ifds[0])));
    EXPECT_TRUE(SameImage(*images[0], *ReadIFDImage(host, file, *ifds[2])));
    EXPECT_TRUE(SameImage(*negative.fStage1Image, *ReadMain(host, file)));
}

// The first profile read from a DNG is embedded in IFD 0; the other profiles
// read from a DNG are written as extra camera profiles, in the negative's
// order; a profile that was not read from a DNG stays out of the file.
TEST(WriteDNGContent, EmbeddedAndExtraCameraProfiles)
{
    dng_host host;
    test_negative negative(host);
    negative.SetModelName("Profile Camera");
    negative.SetColorChannels(3);
    negative.SetColorKeys(0, 1, 2);
    negative.SetBayerMosaic(1);
    negative.fStage1Image = MakeImage(host, 32, 32, 1, ttShort);

    struct profile_case
    {
        const char* name;
        bool readFromDNG;
        real64 diagonal;
    } const kProfiles[] = {{"Alpha", true, 1.0}, {"Gamma", false, 0.7}, {"Beta", true, 0.9}, {"Delta", true, 0.8}};
    for (const auto& c : kProfiles)
    {
        auto profile = std::make_unique<dng_camera_profile>();
        profile->SetName(c.name);
        profile->SetCalibrationIlluminant1(21);
        profile->SetColorMatrix1(dng_matrix_3by3(c.diagonal, 1.0, 1.1));
        profile->SetWasReadFromDNG(c.readFromDNG);
        negative.AddProfile(profile);
    }
    ASSERT_EQ(negative.ProfileCount(), 4u);
    written_file file = Write(host, negative);

    const dng_shared& shared = *file.info->fShared;
    EXPECT_STREQ(shared.fCameraProfile.fProfileName.Get(), "Alpha");
    ASSERT_EQ(shared.fExtraCameraProfiles.size(), 2u);
    EXPECT_STREQ(shared.fExtraCameraProfiles[0].fProfileName.Get(), "Beta");
    EXPECT_STREQ(shared.fExtraCameraProfiles[1].fProfileName.Get(), "Delta");

    std::unique_ptr<dng_negative> back(host.MakeNegative());
    dng_stream in(file.bytes.data(), (uint32)file.bytes.size());
    back->Parse(host, in, *file.info);
    ASSERT_EQ(back->ProfileCount(), 3u);
    const char* const expected[] = {"Alpha", "Beta", "Delta"};
    for (uint32 i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(back->ProfileByIndex(i).Name().Get(), expected[i]);
        EXPECT_TRUE(back->ProfileByIndex(i).WasReadFromDNG());
    }
}

// Type of `code` in IFD 0 of a classic TIFF file, or 0 when absent.
uint32 IFD0TagType(const std::vector<uint8>& bytes, uint16 code)
{
    const bool big = bytes.at(0) == 'M';
    auto u16 = [&](size_t at) {
        return big ? (uint32)(bytes.at(at) << 8 | bytes.at(at + 1))
                   : (uint32)(bytes.at(at) | bytes.at(at + 1) << 8);
    };
    auto u32 = [&](size_t at) {
        return big ? (u16(at) << 16 | u16(at + 2)) : (u16(at) | u16(at + 2) << 16);
    };
    EXPECT_EQ(u16(2), 42u) << "not a classic TIFF";
    const size_t ifd = u32(4);
    for (uint32 i = 0; i < u16(ifd); ++i)
        if (u16(ifd + 2 + 12 * i) == code)
            return u16(ifd + 2 + 12 * i + 2);
    return 0;
}

// A mosaic raw has one stored plane but three colours: its statistics are
// kept per colour plane, as the reader checks them, and must not be dropped.
// UniqueCameraModel stays ASCII even with text beyond ASCII.
TEST(WriteDNGContent, MosaicImageStatsAndCameraModelType)
{
    dng_image_stats stats;
    stats.fValues1 = {0.25f};
    stats.fValues3 = {0.1f, 0.2f, 0.3f};
    dng_image_stats::color_sample sample;
    sample.value = 0.5f;
    sample.planeValues = {0.4f, 0.5f, 0.6f};
    stats.fColorSamples = {sample};
    ASSERT_TRUE(stats.IsValid(3));
    ASSERT_FALSE(stats.IsValid(1));

    struct model_case
    {
        const char* model;
        uint32 localizedType;
    } const cases[] = {{"Plain Camera", 2}, {"Caméra Ünique", 1}};
    for (const model_case& c : cases)
    {
        SCOPED_TRACE(c.model);
        dng_host host;
        test_negative negative(host);
        FillHints(negative, host);
        negative.SetModelName(c.model);
        negative.SetLocalName(c.model);
        negative.SetImageStats(stats);
        auto profile = std::make_unique<dng_camera_profile>();
        profile->SetName("Stats");
        profile->SetCalibrationIlluminant1(21);
        profile->SetColorMatrix1(dng_matrix_3by3(0.9, 1.0, 1.1));
        profile->SetWasReadFromDNG(true);
        negative.AddProfile(profile);
        written_file file = Write(host, negative);

        EXPECT_EQ(IFD0TagType(file.bytes, 50708), 2u) << "UniqueCameraModel must be ASCII";
        EXPECT_EQ(IFD0TagType(file.bytes, 50709), c.localizedType);

        ASSERT_GE(file.info->fMainIndex, 0);
        const dng_ifd& raw = *file.info->fIFD.at(file.info->fMainIndex);
        EXPECT_EQ(raw.fSamplesPerPixel, 1u);
        EXPECT_EQ(raw.fImageStats, stats) << "tag 52550 dropped or changed";

        std::unique_ptr<dng_negative> back(host.MakeNegative());
        dng_stream in(file.bytes.data(), (uint32)file.bytes.size());
        back->Parse(host, in, *file.info);
        ASSERT_EQ(back->ColorChannels(), 3u);
        EXPECT_EQ(back->Metadata().ImageStats(), stats);
        // A reader refuses the tag in any other type and keeps the text.
        EXPECT_STREQ(file.info->fShared->fUniqueCameraModel.Get(), c.model);
        EXPECT_STREQ(back->ModelName().Get(), c.model);
    }
}

// ---- Raw tag sets -------------------------------------------------------------

TEST(RawTagSets, WhiteLevelTypeFollowsItsRange)
{
    struct white_case
    {
        uint32 white;
        uint16 type;
    } cases[] = {{65535, ttShort}, {65536, ttLong}};
    for (const auto& c : cases)
    {
        dng_host host;
        test_negative negative(host);
        negative.fStage1Image = MakeImage(host, 4, 4, 3, ttShort);
        negative.SetWhiteLevel(c.white);
        dng_tiff_directory directory;
        dng_linearization_tag_set tags(directory, negative);
        dng_memory_stream stream(host.Allocator());
        directory.Put(stream);
        // The entry for WhiteLevel: find it in the written entry table.
        stream.SetReadPosition(0);
        const uint16 count = stream.Get_uint16();
        bool found = false;
        for (uint16 i = 0; i < count; ++i)
        {
            const uint16 code = stream.Get_uint16();
            const uint16 type = stream.Get_uint16();
            const uint32 n = stream.Get_uint32();
            stream.Get_uint32();
            if (code == 50717)
            {
                found = true;
                EXPECT_EQ(type, c.type) << c.white;
                EXPECT_EQ(n, 3u);
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(RawTagSets, MosaicGreenSplitOnlyForThreeColourBayer)
{
    for (uint32 colors : {3u, 4u})
    {
        dng_mosaic_info info;
        info.fCFAPatternSize = dng_point(2, 2);
        info.fColorPlanes = colors;
        info.fBayerGreenSplit = 7;
        dng_tiff_directory directory;
        dng_mosaic_tag_set tags(directory, info);
        dng_host host;
        dng_memory_stream stream(host.Allocator());
        directory.Put(stream);
        stream.SetReadPosition(0);
        const uint16 count = stream.Get_uint16();
        bool split = false;
        for (uint16 i = 0; i < count; ++i)
        {
            split = split || stream.Get_uint16() == 50733;
            stream.SetReadPosition(stream.Position() + 10);
        }
        EXPECT_EQ(split, colors == 3) << colors;
    }
    dng_mosaic_info empty;
    dng_tiff_directory directory;
    dng_mosaic_tag_set tags(directory, empty);
    EXPECT_EQ(directory.Size(), 0u);
}

TEST(RawTagSets, BigTablesPadOddLengths)
{
    dng_host host;
    dng_big_table_dictionary dictionary;
    dng_fingerprint a, b;
    a.data[0] = 1;
    b.data[0] = 2;
    dng_ref_counted_block odd(5), even(4);
    std::memset(odd.Buffer(), 0xAB, 5);
    std::memset(even.Buffer(), 0xCD, 4);
    dictionary.AddTable(a, odd);
    dictionary.AddTable(b, even);
    dng_tiff_directory directory;
    dng_big_table_tag_set tags(host.Allocator(), directory, dictionary, {});
    EXPECT_EQ(tags.DataSize(), 10u);
    dng_memory_stream stream(host.Allocator());
    stream.PutZeros(2);
    tags.WriteData(stream);
    EXPECT_EQ(stream.Position(), 12u);

    dng_big_table_dictionary none;
    dng_tiff_directory emptyDirectory;
    dng_big_table_tag_set noTags(host.Allocator(), emptyDirectory, none, {});
    EXPECT_EQ(emptyDirectory.Size(), 0u);
}

} // namespace
