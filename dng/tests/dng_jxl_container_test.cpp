#include "dng/dng_jxl_container.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_host.h"
#include "dng/dng_image_table.h"
#include "dng/dng_jxl.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;
using dng_test::ExpectDngMessage;

using bytes = std::vector<uint8>;

void AppendBE32(bytes& b, uint32 v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back((uint8)(v >> (8 * i)));
}

void AppendBE64(bytes& b, uint64 v)
{
    for (int i = 7; i >= 0; --i)
        b.push_back((uint8)(v >> (8 * i)));
}

/// A box with a 32-bit size word (or the given size word when not 0xFFFFFFFF).
void AppendBox(bytes& b, const char* type, const bytes& content, uint32 sizeWord = 0xFFFFFFFF)
{
    AppendBE32(b, sizeWord == 0xFFFFFFFF ? (uint32)content.size() + 8 : sizeWord);
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), content.begin(), content.end());
}

const bytes kSignatureContent = {0x0D, 0x0A, 0x87, 0x0A};
const bytes kFtypContent = {'j', 'x', 'l', ' ', 0, 0, 0, 0, 'j', 'x', 'l', ' '};

bytes Container(const bytes& tail = {})
{
    bytes b;
    AppendBox(b, "JXL ", kSignatureContent);
    AppendBox(b, "ftyp", kFtypContent);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

void ParseBytes(dng_bmff_io& io, const bytes& data)
{
    dng_host host;
    dng_stream stream(data.data(), (uint32)data.size());
    io.Parse(host, stream);
}

bytes WriteBytes(dng_bmff_io& io)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    io.Write(stream);
    std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(gDefaultDNGMemoryAllocator));
    return bytes(block->Buffer_uint8(), block->Buffer_uint8() + block->LogicalSize());
}

bytes Content(const dng_bmff_box& box)
{
    if (!box.fContent)
        return {};
    return bytes(box.fContent->Buffer_uint8(), box.fContent->Buffer_uint8() + box.fContent->LogicalSize());
}

dng_fingerprint Fingerprint(uint8 seed)
{
    dng_fingerprint f;
    for (uint32 i = 0; i < 16; ++i)
        f.data[i] = (uint8)(seed + i);
    return f;
}

bytes BigTableBoxContent(const dng_fingerprint& f, const bytes& table, uint32 version = 1)
{
    bytes b;
    AppendBE32(b, version);
    b.insert(b.end(), f.data, f.data + 16);
    b.insert(b.end(), table.begin(), table.end());
    return b;
}

dng_ref_counted_block Block(const bytes& b)
{
    dng_ref_counted_block block((uint32)b.size());
    if (!b.empty())
        std::memcpy(block.Buffer(), b.data(), b.size());
    return block;
}

TEST(BMFFParse, ReadsBoxesWithSizesOffsetsAndContent)
{
    bytes tail;
    AppendBox(tail, "jxlc", {0xFF, 0x0A, 1, 2, 3});
    AppendBE32(tail, 1);
    tail.insert(tail.end(), {'b', 'i', 'g', ' '});
    AppendBE64(tail, 16 + 3);
    tail.insert(tail.end(), {7, 8, 9});
    AppendBox(tail, "rest", {4, 5, 6, 7}, 0);
    const bytes file = Container(tail);

    dng_bmff_io io;
    ParseBytes(io, file);
    ASSERT_EQ(io.Boxes().size(), 5u);

    struct expected
    {
        const char* type;
        int32 sizeField;
        uint64 boxSize;
        uint64 offset;
        bytes content;
    };
    const expected want[] = {{"JXL ", 12, 12, 0, kSignatureContent},
                             {"ftyp", 20, 20, 12, kFtypContent},
                             {"jxlc", 13, 13, 32, {0xFF, 0x0A, 1, 2, 3}},
                             {"big ", 1, 19, 45, {7, 8, 9}},
                             {"rest", 0, 12, 64, {4, 5, 6, 7}}};
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(want[i].type);
        const dng_bmff_box& box = *io.Boxes()[i];
        EXPECT_STREQ(box.fType.Get(), want[i].type);
        EXPECT_EQ(box.fSizeField, want[i].sizeField);
        EXPECT_EQ(box.fBoxSize, want[i].boxSize);
        EXPECT_EQ(box.fOffset, want[i].offset);
        EXPECT_EQ(Content(box), want[i].content);
    }

    // Written back byte for byte, including the 64-bit and to-the-end forms.
    EXPECT_EQ(WriteBytes(io), file);

    // Parse appends.
    ParseBytes(io, file);
    EXPECT_EQ(io.Boxes().size(), 10u);
}

TEST(BMFFParse, FirstBoxTypeDecidesAcceptance)
{
    struct first_case
    {
        bytes file;
        bool accepted;
    };
    bytes ftypFirst;
    AppendBox(ftypFirst, "ftyp", {'h', 'e', 'i', 'c'});
    bytes other;
    AppendBox(other, "abcd", {1, 2, 3});
    bytes lower;
    AppendBox(lower, "jxl ", kSignatureContent);
    const first_case cases[] = {{Container(), true}, {ftypFirst, true}, {other, false}, {lower, false},
                                {bytes{0, 0, 0}, false}};
    for (const first_case& c : cases)
    {
        dng_bmff_io io;
        if (c.accepted)
            EXPECT_NO_THROW(ParseBytes(io, c.file));
        else
            ExpectDngMessage([&] { ParseBytes(io, c.file); }, dng_error_bad_format, "Not a JPEG XL container");
    }
}

TEST(BMFFParse, MalformedSizesAreRefused)
{
    struct size_case
    {
        const char* name;
        bytes tail;
        dng_error_code code;
        const char* message;
        const char* detail;
    };
    bytes small64;
    AppendBE32(small64, 1);
    small64.insert(small64.end(), {'b', 'a', 'd', ' '});
    AppendBE64(small64, 15);
    bytes small32;
    AppendBE32(small32, 7);
    small32.insert(small32.end(), {'b', 'a', 'd', ' '});
    bytes pastEnd;
    AppendBE32(pastEnd, 0xFFFFFFF0);
    pastEnd.insert(pastEnd.end(), {'b', 'i', 'g', ' ', 1, 2});
    bytes huge64;
    AppendBE32(huge64, 1);
    huge64.insert(huge64.end(), {'b', 'i', 'g', ' '});
    AppendBE64(huge64, ~(uint64)0);
    bytes cutHeader = {0, 0, 0, 9, 'a'};

    const size_case cases[] = {
        {"64-bit too small", small64, dng_error_unknown, "Box 64-bit length too small", nullptr},
        {"32-bit too small", small32, dng_error_unknown, "Box 32-bit length too small", nullptr},
        {"past the end", pastEnd, dng_error_end_of_file, nullptr, "BMFF box runs past the end of the stream"},
        {"64-bit past the end", huge64, dng_error_end_of_file, nullptr,
         "BMFF box runs past the end of the stream"},
    };
    for (const size_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_bmff_io io;
        dng_test::ExpectDngException([&] { ParseBytes(io, Container(c.tail)); }, c.code, c.message, c.detail);
        // Boxes read before the failure stay.
        EXPECT_EQ(io.Boxes().size(), 2u);
    }

    dng_bmff_io io;
    EXPECT_THROW(ParseBytes(io, Container(cutHeader)), dng_exception);
}

class skipping_io : public dng_bmff_io
{
public:
    bool KeepBox(const dng_string& type, uint64 boxSize) override
    {
        fAsked.push_back(std::string(type.Get()) + ":" + std::to_string(boxSize));
        return !type.Matches("skip", true);
    }
    std::vector<std::string> fAsked;
};

TEST(BMFFParse, KeepBoxFilterSkipsContentButCountsOffsets)
{
    bytes tail;
    AppendBox(tail, "skip", bytes(100, 1));
    AppendBox(tail, "keep", {5});
    skipping_io io;
    ParseBytes(io, Container(tail));
    ASSERT_EQ(io.Boxes().size(), 3u);
    EXPECT_STREQ(io.Boxes()[2]->fType.Get(), "keep");
    EXPECT_EQ(io.Boxes()[2]->fOffset, 32u + 108u);
    EXPECT_EQ(io.fAsked, (std::vector<std::string>{"JXL :12", "ftyp:20", "skip:108", "keep:9"}));
}

TEST(BMFFWrite, SizeFieldsNullBoxesAndBadTypes)
{
    dng_host host;
    dng_bmff_io io;
    auto made = std::make_shared<dng_bmff_box>();
    made->fType.Set("abcd");
    made->fContent.reset(host.Allocate(3));
    std::memset(made->fContent->Buffer(), 9, 3);
    auto empty = std::make_shared<dng_bmff_box>();
    empty->fType.Set("none");
    empty->fSizeField = 1;
    io.Boxes() = {made, nullptr, empty};

    bytes want;
    AppendBox(want, "abcd", {9, 9, 9});
    AppendBE32(want, 1);
    want.insert(want.end(), {'n', 'o', 'n', 'e'});
    AppendBE64(want, 16);
    EXPECT_EQ(WriteBytes(io), want);

    for (const char* type : {"abc", "abcde", ""})
    {
        made->fType.Set(type);
        ExpectDngMessage([&] { WriteBytes(io); }, dng_error_unknown, "name length wrong size");
    }
}

class BigTableBoxes : public ::testing::Test
{
protected:
    /// Boxes: signature, ftyp, then the given "btbl" contents in order.
    void Load(const std::vector<bytes>& contents)
    {
        bytes tail;
        for (const bytes& c : contents)
            AppendBox(tail, "btbl", c);
        ParseBytes(fIO, Container(tail));
    }

    std::vector<bytes> BigTableContents()
    {
        dng_bmff_io back;
        ParseBytes(back, WriteBytes(fIO));
        std::vector<bytes> result;
        for (const auto& box : back.Boxes())
            if (box->fType.Matches("btbl", true))
                result.push_back(Content(*box));
        return result;
    }

    dng_host fHost;
    dng_bmff_io fIO;
    const bytes fTableA = {1, 2, 3};
    const bytes fTableB = {4, 5};
};

TEST_F(BigTableBoxes, DuplicatesAndNullFingerprintsAreDropped)
{
    const bytes a = BigTableBoxContent(Fingerprint(1), fTableA);
    const bytes again = BigTableBoxContent(Fingerprint(1), fTableB);
    const bytes null = BigTableBoxContent(dng_fingerprint(), fTableA);
    Load({a, again, null});
    fIO.UpdateBigTableBoxes(fHost, {{Fingerprint(1), Block(fTableA)}}, false);
    EXPECT_EQ(BigTableContents(), std::vector<bytes>{a});
}

TEST_F(BigTableBoxes, MalformedBoxesAreLeftAlone)
{
    const bytes headerOnly = BigTableBoxContent(Fingerprint(2), {});
    ASSERT_EQ(headerOnly.size(), 20u);
    const bytes version2 = BigTableBoxContent(Fingerprint(3), fTableA, 2);
    Load({headerOnly, version2});
    fIO.UpdateBigTableBoxes(fHost, {}, true);
    EXPECT_EQ(BigTableContents(), (std::vector<bytes>{headerOnly, version2}));
}

TEST_F(BigTableBoxes, UnreferencedBoxesGoOnlyWhenAsked)
{
    const bytes stale = BigTableBoxContent(Fingerprint(9), fTableB);
    for (bool remove : {false, true})
    {
        SCOPED_TRACE(remove);
        dng_bmff_io io;
        bytes tail;
        AppendBox(tail, "btbl", stale);
        ParseBytes(io, Container(tail));
        io.UpdateBigTableBoxes(fHost, {}, remove);
        dng_bmff_io back;
        ParseBytes(back, WriteBytes(io));
        EXPECT_EQ(back.Boxes().size(), remove ? 2u : 3u);
    }
}

TEST_F(BigTableBoxes, MissingTablesAreAppendedInKeyOrder)
{
    const bytes present = BigTableBoxContent(Fingerprint(5), fTableA);
    Load({present});
    fIO.UpdateBigTableBoxes(fHost,
                            {{Fingerprint(7), Block(fTableB)},
                             {Fingerprint(5), Block(fTableA)},
                             {Fingerprint(6), dng_ref_counted_block()}},
                            true);
    ASSERT_EQ(fIO.Boxes().size(), 5u);
    EXPECT_EQ(fIO.Boxes()[3]->fSizeField, -1);
    EXPECT_EQ(BigTableContents(),
              (std::vector<bytes>{present, BigTableBoxContent(Fingerprint(6), {}),
                                  BigTableBoxContent(Fingerprint(7), fTableB)}));

    // Idempotent once in step.
    const bytes before = WriteBytes(fIO);
    fIO.UpdateBigTableBoxes(fHost,
                            {{Fingerprint(7), Block(fTableB)}, {Fingerprint(5), Block(fTableA)}}, true);
    EXPECT_EQ(fIO.Boxes().size(), 5u);
    // Fingerprint 6 has only a header, so its box is not examined and stays.
    EXPECT_EQ(WriteBytes(fIO), before);
}

std::string TempPath(const char* suffix)
{
    char pattern[] = "/tmp/vv_jxl_container_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
        close(fd);
    std::remove(pattern);
    return std::string(pattern) + suffix;
}

bool HaveDecoderTool() { return std::system("command -v djxl >/dev/null 2>&1") == 0; }

TEST(JXLContainerFile, BigTableBoxSurvivesAndFileStillDecodes)
{
    dng_host host;
    dng_simple_image image(dng_rect(24, 32), 3, ttByte, host.Allocator());
    image.SetConstant(100, image.Bounds());

    dng_memory_stream codestream(host.Allocator());
    dng_jxl_encode_settings settings;
    settings.fEffort = 3;
    EncodeJXLToStream(host, codestream, image, settings, dng_jxl_color_info());
    std::unique_ptr<dng_memory_block> code(codestream.AsMemoryBlock(host.Allocator()));

    // A real big table travels in the box.
    dng_image_table table;
    table.SetImage(std::shared_ptr<const dng_image>(image.Clone()));
    uint32 tableSize = 0;
    std::unique_ptr<dng_memory_block> tableBytes(table.EncodeAsBinary(host.Allocator(), tableSize));
    dng_ref_counted_block stored(tableSize);
    std::memcpy(stored.Buffer(), tableBytes->Buffer(), tableSize);

    dng_bmff_io io;
    ParseBytes(io, Container());
    auto jxlc = std::make_shared<dng_bmff_box>();
    jxlc->fType.Set("jxlc");
    jxlc->fContent = std::move(code);
    io.Boxes().push_back(jxlc);
    io.UpdateBigTableBoxes(host, {{table.Fingerprint(), stored}}, true);
    const bytes file = WriteBytes(io);

    // Our own decoder reads the container.
    {
        dng_stream in(file.data(), (uint32)file.size());
        dng_jxl_decoder decoder;
        decoder.Decode(host, in);
        EXPECT_EQ(decoder.fWidth, 32u);
        EXPECT_EQ(decoder.fHeight, 24u);
    }

    // The box reads back and its bytes decode to the same table.
    dng_bmff_io back;
    ParseBytes(back, file);
    ASSERT_EQ(back.Boxes().size(), 4u);
    const dng_bmff_box& box = *back.Boxes()[3];
    ASSERT_STREQ(box.fType.Get(), "btbl");
    const bytes content = Content(box);
    ASSERT_EQ(content.size(), 20u + tableSize);
    EXPECT_EQ(0, std::memcmp(content.data() + 4, table.Fingerprint().data, 16));
    dng_image_table read;
    ASSERT_TRUE(read.DecodeFromBinary(host, content.data() + 20, tableSize));
    EXPECT_EQ(read.Fingerprint(), table.Fingerprint());

    if (!HaveDecoderTool())
        GTEST_SKIP() << "djxl is not installed";
    const std::string input = TempPath(".jxl");
    const std::string output = TempPath(".ppm");
    {
        std::ofstream out(input, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), (std::streamsize)file.size());
    }
    const std::string command = "djxl '" + input + "' '" + output + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream decoded(output, std::ios::binary | std::ios::ate);
    const std::streamoff decodedSize = decoded ? (std::streamoff)decoded.tellg() : 0;
    std::remove(input.c_str());
    std::remove(output.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Header plus 24 x 32 RGB pixels.
    EXPECT_GT(decodedSize, 24 * 32 * 3);
}

} // namespace
