#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_ifd.h"
#include "dng/dng_matrix.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tag_writer.h"
#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngError;
using Bytes = std::vector<uint8>;

namespace
{

// Everything written to a fresh memory stream, as bytes.
Bytes Written(const std::function<void(dng_stream&)>& write, bool bigEndian = false,
              uint64 startPosition = 0)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    TempBigEndian order(stream, bigEndian);
    stream.SetWritePosition(startPosition);
    write(stream);
    stream.Flush();
    const uint64 end = stream.Position();
    Bytes out(end - startPosition);
    stream.SetReadPosition(startPosition);
    if (!out.empty())
        stream.Get(out.data(), (uint32)out.size());
    return out;
}

Bytes PutOf(const tiff_tag& tag, bool bigEndian = false)
{
    return Written([&](dng_stream& s) { tag.Put(s); }, bigEndian);
}

Bytes Str(const char* s, size_t n) { return Bytes(s, s + n); }

uint32 Le32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32)b[at + 3] << 24;
}

uint64 Le64(const Bytes& b, size_t at) { return Le32(b, at) | (uint64)Le32(b, at + 4) << 32; }

uint16 Le16(const Bytes& b, size_t at) { return (uint16)(b[at] | b[at + 1] << 8); }

// ---- value encoding --------------------------------------------------------

struct ValueCase
{
    const char* name;
    std::function<std::unique_ptr<tiff_tag>()> make;
    bool bigEndian;
    uint16 type;
    uint32 count;
    Bytes expected;
};

const uint16 kShorts[] = {1, 2};
const uint8 kBytes[] = {1, 2, 3};
const uint32 kLongs[] = {0x01020304};
const dng_urational kURationals[] = {{1, 2}};
const dng_srational kSRationals[] = {{-1, 3}};
const uint8 kIPTC[] = {0x1C, 0x02, 0x00};
// Row r, column c at r * 8 + c: rows "01", "23".
const uint8 kCFA[64] = {0, 1, 0, 0, 0, 0, 0, 0, 2, 3};

std::vector<ValueCase> ValueCases()
{
    return {
        {"short array big-endian", [] { return std::make_unique<tag_uint16_ptr>(1, kShorts, 2); },
         true, ttShort, 2, {0, 1, 0, 2}},
        {"short array little-endian",
         [] { return std::make_unique<tag_uint16_ptr>(1, kShorts, 2); }, false, ttShort, 2,
         {1, 0, 2, 0}},
        {"byte array big-endian unchanged",
         [] { return std::make_unique<tag_uint8_ptr>(1, kBytes, 3); }, true, ttByte, 3, {1, 2, 3}},
        {"long big-endian", [] { return std::make_unique<tag_uint32_ptr>(1, kLongs, 1); }, true,
         ttLong, 1, {1, 2, 3, 4}},
        {"rational halves swapped separately",
         [] { return std::make_unique<tag_urational_ptr>(1, kURationals, 1); }, true, ttRational,
         1, {0, 0, 0, 1, 0, 0, 0, 2}},
        {"signed rational", [] { return std::make_unique<tag_srational_ptr>(1, kSRationals, 1); },
         true, ttSRational, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3}},
        {"double swapped as a whole", [] { return std::make_unique<tag_real64>(1, 1.0); }, true,
         ttDouble, 1, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"float", [] { return std::make_unique<tag_real32>(1, 1.0f); }, true, ttFloat, 1,
         {0x3F, 0x80, 0, 0}},
        {"inline byte", [] { return std::make_unique<tag_uint8>(5, 7); }, true, ttByte, 1, {7}},
        {"inline short", [] { return std::make_unique<tag_uint16>(5, 0x0102); }, false, ttShort,
         1, {2, 1}},
        {"inline long", [] { return std::make_unique<tag_uint32>(5, 0x01020304); }, true, ttLong,
         1, {1, 2, 3, 4}},
        {"iptc padded to whole longs",
         [] { return std::make_unique<tag_iptc>(kIPTC, 3); }, true, ttLong, 1,
         {0x1C, 0x02, 0x00, 0x00}},
        {"encoded ASCII text has no terminator",
         [] { return std::make_unique<tag_encoded_text>(1, dng_string("abc")); }, true,
         ttUndefined, 11, Str("ASCII\0\0\0abc", 11)},
        {"encoded unicode text big-endian",
         [] { return std::make_unique<tag_encoded_text>(1, dng_string("\xC3\xA9")); }, true,
         ttUndefined, 10, Bytes{'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 0x00, 0xE9}},
        {"encoded unicode text little-endian",
         [] { return std::make_unique<tag_encoded_text>(1, dng_string("a\xC3\xA9")); }, false,
         ttUndefined, 12, Bytes{'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 'a', 0, 0xE9, 0x00}},
        {"ASCII string with NUL", [] { return std::make_unique<tag_string>(1, dng_string("ab")); },
         true, ttAscii, 3, Str("ab\0", 3)},
        {"non-ASCII string kept ASCII when forced",
         [] { return std::make_unique<tag_string>(1, dng_string("\xC3\xA9"), true); }, true,
         ttAscii, 3, {0xC3, 0xA9, 0}},
        {"non-ASCII string becomes BYTE",
         [] { return std::make_unique<tag_string>(1, dng_string("\xC3\xA9"), false); }, true,
         ttByte, 3, {0xC3, 0xA9, 0}},
        {"ASCII string stays ASCII unforced",
         [] { return std::make_unique<tag_string>(1, dng_string("a"), false); }, true, ttAscii, 2,
         {'a', 0}},
        {"cfa pattern column by column",
         [] { return std::make_unique<tag_cfa_pattern>(41730, 2, 2, kCFA); }, true, ttUndefined,
         8, {0, 2, 0, 2, 0, 2, 1, 3}},
        {"cfa pattern 1 row 3 columns",
         [] { return std::make_unique<tag_cfa_pattern>(41730, 1, 3, kCFA); }, false, ttUndefined,
         7, {3, 0, 1, 0, 0, 1, 0}},
        {"exif date time",
         [] { return std::make_unique<tag_exif_date_time>(306, dng_date_time(2024, 2, 29, 7, 5, 9)); },
         true, ttAscii, 20, Str("2024:02:29 07:05:09\0", 20)},
        {"big uint as LONG", [] { return std::make_unique<tag_big_uint>(1, 0xFFFFFFFFull); }, true,
         ttLong, 1, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
}

TEST(TiffTagValue, WritesTypeCountAndBytes)
{
    for (const ValueCase& c : ValueCases())
    {
        SCOPED_TRACE(c.name);
        auto tag = c.make();
        EXPECT_EQ(tag->Type(), c.type);
        EXPECT_EQ(tag->Count(), c.count);
        EXPECT_EQ(tag->Size(), c.expected.size());
        EXPECT_EQ(PutOf(*tag, c.bigEndian), c.expected);
    }
}

TEST(TiffTagValue, MatrixInRowOrderOverTenThousand)
{
    dng_matrix m(2, 3);
    const real64 values[2][3] = {{1.0, -0.5, 0.25}, {0.00005, 2.0, -1.23456}};
    for (uint32 r = 0; r < 2; ++r)
        for (uint32 c = 0; c < 3; ++c)
            m[r][c] = values[r][c];
    tag_matrix tag(50721, m);
    EXPECT_EQ(tag.Type(), ttSRational);
    EXPECT_EQ(tag.Count(), 6u);

    const Bytes out = PutOf(tag);
    const int32 expectedN[6] = {10000, -5000, 2500, 1, 20000, -12346};
    for (uint32 i = 0; i < 6; ++i)
    {
        EXPECT_EQ((int32)Le32(out, 8 * i), expectedN[i]) << i;
        EXPECT_EQ(Le32(out, 8 * i + 4), 10000u) << i;
    }

}

TEST(TiffTagValue, NoiseProfileScaleThenOffset)
{
    dng_noise_profile profile({{1.0, 2.0}, {3.0, 4.0}});
    tag_dng_noise_profile tag(profile);
    EXPECT_EQ(tag.Code(), 51041);
    EXPECT_EQ(tag.Type(), ttDouble);
    EXPECT_EQ(tag.Count(), 4u);
    const Bytes out = PutOf(tag);
    for (uint32 i = 0; i < 4; ++i)
    {
        real64 v;
        const uint64 bits = Le64(out, 8 * i);
        std::memcpy(&v, &bits, 8);
        EXPECT_EQ(v, 1.0 + i);
    }

    dng_noise_profile tooMany(std::vector<dng_noise_function>(5, {1.0, 0.0}));
    ExpectDngError([&] { tag_dng_noise_profile t(tooMany); }, dng_error_unknown,
                   "Too many noise functions in tag_dng_noise_profile.");
}

TEST(TiffTagValue, OwnedTagsKeepTheirBlocks)
{
    std::unique_ptr<dng_memory_block> packet(gDefaultDNGMemoryAllocator.Allocate(5));
    std::memcpy(packet->Buffer(), "<x/>\n", 5);
    tag_xmp xmp(std::move(packet));
    EXPECT_EQ(xmp.Code(), 700);
    EXPECT_EQ(xmp.Type(), ttByte);
    EXPECT_EQ(xmp.Count(), 5u);
    EXPECT_EQ(PutOf(xmp), Str("<x/>\n", 5));

    std::shared_ptr<dng_memory_block> shorts(gDefaultDNGMemoryAllocator.Allocate(4));
    shorts->Buffer_uint16()[0] = 1;
    shorts->Buffer_uint16()[1] = 2;
    auto owned = std::make_unique<tag_owned_data_ptr>(9, ttShort, shorts);
    std::weak_ptr<dng_memory_block> watch = shorts;
    shorts.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(owned->Count(), 2u);
    EXPECT_EQ(PutOf(*owned, true), (Bytes{0, 1, 0, 2}));
    owned.reset();
    EXPECT_TRUE(watch.expired());

    std::shared_ptr<dng_memory_block> odd(gDefaultDNGMemoryAllocator.Allocate(3));
    ExpectDngError([&] { tag_owned_data_ptr t(9, ttShort, odd); }, dng_error_unknown,
                   "Block length not a multiple of the type size");
}

TEST(TiffTagValue, BigUintsFollowTheFormAndRefuseOverflow)
{
    tag_big_uint one(273, 1ull << 32);
    tag_big_uints offsets(324, 2);
    tag_big_uints counts(325, 2, true);
    offsets.SetValue(1, 1ull << 32);
    counts.SetValue(0, 1ull << 32);

    // Classic: LONG, and values of 2^32 fail.
    EXPECT_EQ(one.Type(), ttLong);
    ExpectDngError([&] { PutOf(one); }, dng_error_unknown, "tag_big_uint overflow");
    ExpectDngError([&] { PutOf(offsets); }, dng_error_unknown, "tag_big_uints overflow");

    one.SetBigTIFF(true);
    offsets.SetBigTIFF(true);
    counts.SetBigTIFF(true);
    EXPECT_EQ(one.Type(), ttLong8);
    EXPECT_EQ(offsets.Type(), ttLong8);
    EXPECT_EQ(counts.Type(), ttLong) << "keep-32-bit stays LONG in BigTIFF form";
    EXPECT_EQ(PutOf(one), (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(offsets.Size(), 16u);
    EXPECT_EQ(Le64(PutOf(offsets), 8), 1ull << 32);
    ExpectDngError([&] { PutOf(counts); }, dng_error_unknown, "tag_big_uints overflow");

    one.SetBigTIFF(false);
    EXPECT_EQ(one.Type(), ttLong);
    ExpectDngError([&] { offsets.SetValue(2, 0); }, dng_error_unknown,
                   "tag_big_uints index out of range");
}

// ---- directory layout ------------------------------------------------------

TEST(TiffDirectory, EmptyDirectoryWritesNothing)
{
    for (bool big : {false, true})
    {
        dng_tiff_directory dir;
        dir.SetBigTIFF(big);
        dir.SetNextIFD(1234);
        EXPECT_EQ(dir.Size(), 0u);
        EXPECT_TRUE(Written([&](dng_stream& s) { dir.Put(s); }).empty());
    }
}

TEST(TiffDirectory, AddKeepsCodeOrderAndEqualCodesInAddingOrder)
{
    tag_uint16 a(300), b(100), c(200, 1), d(200, 2);
    dng_tiff_directory dir;
    for (const tiff_tag* t : {(const tiff_tag*)&a, (const tiff_tag*)&b, (const tiff_tag*)&c,
                              (const tiff_tag*)&d})
        dir.Add(t);
    dir.Add(nullptr);
    ASSERT_EQ(dir.EntryCount(), 4u);
    EXPECT_EQ(&dir.Entry(0), &b);
    EXPECT_EQ(&dir.Entry(1), &c);
    EXPECT_EQ(&dir.Entry(2), &d);
    EXPECT_EQ(&dir.Entry(3), &a);
}

struct LayoutCase
{
    const char* name;
    bool bigTIFF;
    uint16 type;
    uint32 count;
    bool inlineValue;
    uint32 paddedSize; // out-of-line bytes including the fill byte
};

class TiffDirectoryLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(TiffDirectoryLayout, ValueInEntryOrAfterTable)
{
    const LayoutCase& c = GetParam();
    std::vector<uint8> data(c.count * TagTypeSize(c.type));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8)(0xA0 + i);
    tag_data_ptr tag(42, c.type, c.count, data.data());

    dng_tiff_directory dir;
    dir.SetBigTIFF(c.bigTIFF);
    dir.SetNextIFD(0x55);
    dir.Add(&tag);

    const uint32 table = c.bigTIFF ? 36 : 18;
    const uint32 field = c.bigTIFF ? 8 : 4;
    EXPECT_EQ(dir.Size(), table + (c.inlineValue ? 0 : c.paddedSize));

    const Bytes out = Written([&](dng_stream& s) { dir.Put(s, 2); });
    ASSERT_EQ(out.size(), dir.Size());

    const uint32 valueField = c.bigTIFF ? 20 : 10;
    const uint32 nextField = table - field;
    EXPECT_EQ(c.bigTIFF ? Le64(out, nextField) : Le32(out, nextField), 0x55u);

    uint32 valueAt = valueField;
    if (!c.inlineValue)
    {
        valueAt = c.bigTIFF ? (uint32)Le64(out, valueField) : Le32(out, valueField);
        EXPECT_EQ(valueAt, table) << "offsets base 2 counts from the directory";
        EXPECT_EQ(valueAt % 2, 0u);
    }
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin() + valueAt));
    if (c.inlineValue)
    {
        for (uint32 i = data.size(); i < field; ++i)
            EXPECT_EQ(out[valueField + i], 0) << "fill of the value field";
    }
    else if (data.size() & 1)
    {
        EXPECT_EQ(out.back(), 0) << "odd value followed by a zero byte";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TiffDirectoryLayout,
    ::testing::Values(LayoutCase{"classic SHORT x2 inline", false, ttShort, 2, true, 0},
                      LayoutCase{"classic SHORT x3 out of line", false, ttShort, 3, false, 6},
                      LayoutCase{"classic BYTE x5 padded", false, ttByte, 5, false, 6},
                      LayoutCase{"classic RATIONAL out of line", false, ttRational, 1, false, 8},
                      LayoutCase{"big RATIONAL inline", true, ttRational, 1, true, 0},
                      LayoutCase{"big DOUBLE inline", true, ttDouble, 1, true, 0},
                      LayoutCase{"big LONG8 inline", true, ttLong8, 1, true, 0},
                      LayoutCase{"big BYTE x9 padded", true, ttByte, 9, false, 10}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch))
                ch = '_';
        return n;
    });

TEST(TiffDirectory, OffsetsBaseChoosesOrigin)
{
    const uint8 five[5] = {1, 2, 3, 4, 5};
    const uint16 three[3] = {7, 8, 9};
    tag_uint8_ptr a(1, five, 5);
    tag_uint16_ptr b(2, three, 3);
    tag_uint16 c(3, 4);
    dng_tiff_directory dir;
    dir.Add(&a);
    dir.Add(&b);
    dir.Add(&c);
    EXPECT_EQ(dir.Size(), 42u + 6 + 6);

    struct
    {
        uint32 base;
        uint64 explicitBase;
        uint32 firstOffset;
    } cases[] = {{0, 0, 1042}, {1, 5000, 5042}, {2, 0, 42}, {7, 5000, 42}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.base);
        const Bytes out = Written([&](dng_stream& s) { dir.Put(s, c.base, c.explicitBase); },
                                  false, 1000);
        ASSERT_EQ(out.size(), dir.Size());
        EXPECT_EQ(Le16(out, 0), 3);
        EXPECT_EQ(Le32(out, 2 + 8), c.firstOffset);
        EXPECT_EQ(Le32(out, 14 + 8), c.firstOffset + 6) << "after the padded 5-byte value";
        EXPECT_EQ(Le16(out, 26 + 8), 4) << "inline SHORT";
        EXPECT_EQ(out[42 + 5], 0);
        EXPECT_EQ(Le16(out, 48), 7);
    }
}

TEST(TiffDirectory, RefusesOffsetsThatDoNotFitClassicForm)
{
    const uint8 nine[9] = {};
    tag_uint8_ptr a(1, nine, 9);
    dng_tiff_directory dir;
    dir.Add(&a);
    ExpectDngError([&] { Written([&](dng_stream& s) { dir.Put(s, 1, 0xFFFFFFF0ull); }); },
                   dng_error_image_too_big_tiff, "Offset too large for classic TIFF");
    dir.SetNextIFD(1ull << 32);
    ExpectDngError([&] { Written([&](dng_stream& s) { dir.Put(s, 2); }); },
                   dng_error_image_too_big_tiff, "Offset too large for classic TIFF");

    dir.SetBigTIFF(true);
    const Bytes out = Written([&](dng_stream& s) { dir.Put(s, 1, 0xFFFFFFF0ull); });
    EXPECT_EQ(Le64(out, 8 + 12), 0xFFFFFFF0ull + 36);
    EXPECT_EQ(Le64(out, 28), 1ull << 32);
}

TEST(TiffDirectory, RejectsTagWritingWrongByteCount)
{
    // A tag whose count was changed after its data was laid out would shift
    // every later value; the directory notices instead of writing a corrupt
    // file.
    class ShortWriter : public tiff_tag
    {
    public:
        ShortWriter() : tiff_tag(1, ttByte, 6) {}
        void Put(dng_stream& s) const override { s.PutZeros(5); }
    } bad;
    dng_tiff_directory dir;
    dir.Add(&bad);
    ExpectDngError([&] { Written([&](dng_stream& s) { dir.Put(s); }); }, dng_error_unknown,
                   "Tag wrote a wrong number of bytes");
}

} // namespace
