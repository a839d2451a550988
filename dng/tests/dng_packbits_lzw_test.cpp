#include "dng/dng_packbits_lzw.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_stream.h"

namespace
{

typedef std::vector<uint8> bytes;

bytes ReadFile(const std::string& relative)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    std::ifstream f(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
    EXPECT_TRUE(f.good()) << relative;
    return bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Guard bytes after the destination catch writes past dstCount.
constexpr size_t kGuard = 16;
constexpr uint8 kGuardByte = 0xE7;

struct expand_result
{
    bool ok;
    bytes out;
    bool guardIntact;
};

expand_result PackBits(const bytes& in, int32 dstCount)
{
    bytes buffer((size_t)(dstCount > 0 ? dstCount : 0) + kGuard, kGuardByte);
    dng_stream stream(in.data(), (uint32)in.size());
    expand_result r;
    r.ok = ExpandPackBits(stream, buffer.data(), dstCount);
    r.out.assign(buffer.begin(), buffer.end() - kGuard);
    r.guardIntact = std::all_of(buffer.end() - kGuard, buffer.end(),
                                [](uint8 b) { return b == kGuardByte; });
    return r;
}

expand_result Lzw(const bytes& in, int32 dstCount)
{
    bytes buffer((size_t)(dstCount > 0 ? dstCount : 0) + kGuard, kGuardByte);
    dng_lzw_decoder decoder;
    expand_result r;
    r.ok = decoder.Decode(in.data(), buffer.data(), (int32)in.size(), dstCount);
    r.out.assign(buffer.begin(), buffer.end() - kGuard);
    r.guardIntact = std::all_of(buffer.end() - kGuard, buffer.end(),
                                [](uint8 b) { return b == kGuardByte; });
    return r;
}

// Packs LZW codes most significant bit first, switching widths the way a
// TIFF writer does (one code early), so tests can state code sequences.
class lzw_writer
{
public:
    void Code(uint32 code, uint32 width)
    {
        fAcc = (fAcc << width) | code;
        fCount += width;
        while (fCount >= 8)
        {
            fCount -= 8;
            fOut.push_back((uint8)(fAcc >> fCount));
        }
    }
    bytes Finish()
    {
        if (fCount)
            fOut.push_back((uint8)(fAcc << (8 - fCount)));
        fCount = 0;
        return fOut;
    }

private:
    uint64 fAcc = 0;
    uint32 fCount = 0;
    bytes fOut;
};

} // namespace

TEST(PackBits, FixturesFromAnIndependentWriter)
{
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const std::string base = "dng/tests/data/strips/packbits_strip" + std::to_string(i);
        const bytes in = ReadFile(base + ".strip");
        const bytes expected = ReadFile(base + ".raw");
        ASSERT_FALSE(expected.empty());
        const expand_result r = PackBits(in, (int32)expected.size());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.out, expected);
    }
}

TEST(PackBits, RunsMustFitExactly)
{
    const struct
    {
        const char* what;
        bytes in;
        int32 dstCount;
        bool ok;
        bytes out;
    } cases[] = {
        {"literal then repeat", {0x02, 'a', 'b', 'c', 0xFE, 'x'}, 6, true,
         {'a', 'b', 'c', 'x', 'x', 'x'}},
        {"repeat overshoots", {0x02, 'a', 'b', 'c', 0xFE, 'x'}, 5, false, {}},
        {"literal overshoots", {0x03, 'a', 'b', 'c', 'd'}, 3, false, {}},
        {"-128 repeats 129 times", {0x80, 'z'}, 129, true, bytes(129, 'z')},
        {"nothing wanted", {}, 0, true, {}},
        {"negative count", {}, -4, true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const expand_result r = PackBits(c.in, c.dstCount);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_TRUE(r.guardIntact);
        if (c.ok)
        {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

TEST(PackBits, ShortInputIsEndOfFile)
{
    for (const bytes& in : {bytes{0x04, 'a', 'b'}, bytes{0xFD}, bytes{0x00, 'a'}})
    {
        bytes out(8);
        dng_stream stream(in.data(), (uint32)in.size());
        try
        {
            ExpandPackBits(stream, out.data(), 8);
            ADD_FAILURE() << "no exception";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_end_of_file);
        }
    }
}

TEST(Lzw, FixturesFromAnIndependentWriter)
{
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const std::string base = "dng/tests/data/strips/lzw_strip" + std::to_string(i);
        const bytes in = ReadFile(base + ".strip");
        const bytes expected = ReadFile(base + ".raw");
        ASSERT_FALSE(expected.empty());
        const expand_result r = Lzw(in, (int32)expected.size());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.out, expected);
        EXPECT_TRUE(r.guardIntact);

        // A shorter destination stops in the middle of the data (and of a
        // string) with success and without writing past it.
        const int32 shorter = (int32)expected.size() / 2 + 1;
        const expand_result half = Lzw(in, shorter);
        EXPECT_TRUE(half.ok);
        EXPECT_TRUE(half.guardIntact);
        EXPECT_TRUE(std::equal(half.out.begin(), half.out.end(), expected.begin()));
    }
}

TEST(Lzw, CodeSequences)
{
    const struct
    {
        const char* what;
        std::vector<uint32> codes; // all 9 bits wide
        int32 dstCount;
        bool ok;
        bytes out;
    } cases[] = {
        {"clear, literals, end", {256, 'a', 'b', 'c', 257}, 3, true, {'a', 'b', 'c'}},
        {"end before the output is full", {256, 'a', 257}, 5, true, {'a'}},
        {"first code above the end code", {256, 300, 257}, 4, false, {}},
        // 258 = "ab", 259 = "ba"; 260 is used before it is defined: "ab"+"a".
        {"strings and the undefined code", {'a', 'b', 258, 260, 257}, 7, true,
         {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
        {"string cut by the destination", {'a', 'b', 258, 257}, 3, true, {'a', 'b', 'a'}},
        // Before the clear 259 = "bc"; after it 259 is undefined again and
        // decodes like the previous code plus its first byte.
        {"clear in the middle resets the table", {'a', 'b', 'c', 256, 'd', 259, 257}, 6, true,
         {'a', 'b', 'c', 'd', 'd', 'd'}},
        {"input runs out", {'a', 'b'}, 8, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        lzw_writer w;
        for (uint32 code : c.codes)
            w.Code(code, 9);
        const expand_result r = Lzw(w.Finish(), c.dstCount);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_TRUE(r.guardIntact);
        if (c.ok)
        {
            ASSERT_LE(c.out.size(), r.out.size());
            EXPECT_EQ(bytes(r.out.begin(), r.out.begin() + (long)c.out.size()), c.out);
        }
    }

    const expand_result negative = Lzw({0x80, 0x00}, -1);
    EXPECT_FALSE(negative.ok);
}

TEST(Lzw, CodeWidthGrowsOneCodeEarly)
{
    // Literal codes only: each one after the first defines a table entry.
    // Entry 510 is defined by the 253rd code after the first, which makes
    // the next free code 511 and the following codes 10 bits wide; 1023 and
    // 2047 switch to 11 and 12 bits.
    lzw_writer w;
    bytes expected;
    uint32 nextFree = 258;
    uint32 width = 9;
    const uint32 total = 2100;
    for (uint32 i = 0; i < total; ++i)
    {
        const uint8 b = (uint8)(i * 7 + i / 256);
        w.Code(b, width);
        expected.push_back(b);
        if (i > 0)
        {
            ++nextFree;
            if (nextFree == (1u << width) - 1 && width < 12)
                ++width;
        }
    }
    EXPECT_EQ(width, 12u);
    w.Code(257, width);
    const expand_result r = Lzw(w.Finish(), (int32)expected.size() + 10);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.out.begin()));
}
