#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_string.h"
#include "vx_sdk/source/runtime/vx_bzip2.h"
#include "vx_sdk/source/runtime/vx_file_system.h"

namespace {

// bz2.compress(b"Velvane model blob 0123456789\n" * 200), made with Python.
const uint8 kBlob[] = {
    0x42, 0x5a, 0x68, 0x39, 0x31, 0x41, 0x59, 0x26, 0x53, 0x59, 0xa9, 0x7d,
    0x58, 0xe8, 0x00, 0x05, 0xdb, 0xdb, 0x80, 0x00, 0x10, 0x40, 0x00, 0x7f,
    0xe0, 0x01, 0x00, 0x36, 0x07, 0x81, 0x00, 0x30, 0x00, 0xb8, 0x0a, 0x34,
    0x64, 0x0d, 0x1a, 0x64, 0x68, 0x51, 0xa3, 0x20, 0x68, 0xd3, 0x23, 0x40,
    0xa5, 0x52, 0x00, 0x64, 0xd1, 0xa6, 0x6a, 0x66, 0x22, 0xd4, 0x45, 0xb0,
    0x8b, 0x61, 0x17, 0x51, 0x17, 0x61, 0x17, 0x71, 0x17, 0x81, 0x17, 0x91,
    0x17, 0xa1, 0x16, 0x62, 0x2d, 0x04, 0x5e, 0xc4, 0x5a, 0x88, 0xb5, 0x11,
    0x60, 0x45, 0x81, 0x16, 0x82, 0x2c, 0x84, 0x58, 0x11, 0x70, 0x22, 0xdc,
    0x45, 0xf4, 0x45, 0xf8, 0x45, 0x90, 0x8b, 0xb0, 0x8b, 0x81, 0x16, 0xe2,
    0x2c, 0x08, 0xb2, 0x11, 0x7f, 0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0xa9,
    0x7d, 0x58, 0xe8};

std::string ExpectedText()
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "Velvane model blob 0123456789\n";
    return text;
}

class Bzip2Extract : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/vx_bzip2_test_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        fDir = dir;
        fPath = fDir + "/blob.bin";
    }
    void TearDown() override
    {
        unlink(fPath.c_str());
        rmdir(fDir.c_str());
    }

    bool FileExists() const
    {
        struct stat st;
        return stat(fPath.c_str(), &st) == 0;
    }

    std::string FileText() const
    {
        std::ifstream in(fPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    int32 ExtractCode(const std::vector<uint8>& data, uint32 maxSize)
    {
        vx_base_file file(dng_string(fPath.c_str()));
        try
        {
            DecompressBzip2ToFile(gDefaultDNGMemoryAllocator, data.data(), (uint32)data.size(),
                                  maxSize, file);
        }
        catch (const dng_exception& e)
        {
            EXPECT_NE(std::string(e.what()).find("bzip2 decompression failed"), std::string::npos)
                << e.what();
            return e.ErrorCode();
        }
        return 0;
    }

    std::string fDir;
    std::string fPath;
};

} // namespace

TEST_F(Bzip2Extract, RoundTripsPythonBlob)
{
    const std::string expected = ExpectedText();
    vx_base_file file(dng_string(fPath.c_str()));
    const uint32 written = DecompressBzip2ToFile(gDefaultDNGMemoryAllocator, kBlob,
                                                 sizeof kBlob, 0xF00000, file);
    EXPECT_EQ(written, expected.size());
    EXPECT_EQ(FileText(), expected);

    // Exactly the needed capacity is enough; the file is emptied first.
    const uint32 again = DecompressBzip2ToFile(gDefaultDNGMemoryAllocator, kBlob, sizeof kBlob,
                                               (uint32)expected.size(), file);
    EXPECT_EQ(again, expected.size());
    EXPECT_EQ(FileText(), expected);
}

TEST_F(Bzip2Extract, BadInputThrowsAndWritesNothing)
{
    const std::vector<uint8> blob(std::begin(kBlob), std::end(kBlob));
    std::vector<uint8> corrupt = blob;
    corrupt[sizeof kBlob / 2] ^= 0x5A;
    std::vector<uint8> badMagic = blob;
    badMagic[0] = 'X';
    const std::vector<uint8> truncated(blob.begin(), blob.end() - 10);

    struct bad_case
    {
        const char* name;
        const std::vector<uint8>* data;
        uint32 maxSize;
    };
    const std::vector<uint8> empty;
    const bad_case cases[] = {
        {"oversized output", &blob, (uint32)ExpectedText().size() - 1},
        {"zero capacity", &blob, 0},
        {"corrupt block", &corrupt, 0xF00000},
        {"bad magic", &badMagic, 0xF00000},
        {"truncated", &truncated, 0xF00000},
        {"empty", &empty, 0xF00000},
    };
    for (const bad_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractCode(*c.data, c.maxSize), dng_error_unknown);
        EXPECT_FALSE(FileExists());
    }
}
