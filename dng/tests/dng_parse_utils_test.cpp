#include "dng/dng_parse_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dng/dng_date_time.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_matrix.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"

namespace
{

constexpr uint32 kParent = 0;
constexpr uint32 kTag = 271;

std::vector<uint8> B(const std::string& s) { return std::vector<uint8>(s.begin(), s.end()); }

TEST(TagChecks, TypesCountsAndImageKinds)
{
    EXPECT_TRUE(CheckTagType(kParent, kTag, 3, 3, 4));
    EXPECT_TRUE(CheckTagType(kParent, kTag, 4, 3, 4));
    EXPECT_FALSE(CheckTagType(kParent, kTag, 5, 3, 4));
    EXPECT_TRUE(CheckTagType(kParent, kTag, 12, 1, 3, 4, 12));

    struct CountCase
    {
        uint32 count, minimum, maximum;
        bool ok;
    };
    const CountCase counts[] = {
        {2, 2, 0, true},  {1, 2, 0, false}, {3, 2, 0, false}, {1, 1, 4, true},
        {4, 1, 4, true},  {5, 1, 4, false}, {0, 1, 4, false}, {3, 3, 1, true},
        {0xFFFFFFFF, 1, 0xFFFFFFFF, true},
    };
    for (const CountCase& c : counts)
        EXPECT_EQ(CheckTagCount(kParent, kTag, c.count, c.minimum, c.maximum), c.ok)
            << c.count << " in " << c.minimum << ".." << c.maximum;

    EXPECT_TRUE(CheckColorImage(kParent, kTag, 3));
    EXPECT_FALSE(CheckColorImage(kParent, kTag, 1));
    EXPECT_TRUE(CheckMainIFD(kParent, kTag, 0));
    EXPECT_FALSE(CheckMainIFD(kParent, kTag, 16));
    EXPECT_TRUE(CheckRawIFD(kParent, kTag, 16));
    EXPECT_FALSE(CheckRawIFD(kParent, kTag, 1));
    EXPECT_TRUE(CheckCFAOrLinearRaw(kParent, kTag, 34892));
    EXPECT_FALSE(CheckCFAOrLinearRaw(kParent, kTag, 2));
    EXPECT_TRUE(CheckCFA(kParent, kTag, 32803));
    EXPECT_FALSE(CheckCFA(kParent, kTag, 34892));
}

TEST(StringTags, SingleAndDualTexts)
{
    struct Case
    {
        std::string bytes;
        uint32 count;
        bool trim;
        const char* expected;
    };
    const Case cases[] = {
        {"Model", 5, true, "Model"},          // no final NUL: all five kept
        {std::string("Ab\0cd", 5), 5, true, "Ab"},
        {"Model   ", 8, true, "Model"},
        {"Model   ", 8, false, "Model   "},
        {"caf\xE9", 4, true, "caf\xC3\xA9"},  // not UTF-8: system encoding
        {"caf\xC3\xA9", 5, true, "caf\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const auto data = B(c.bytes + "trailing");
        dng_stream stream(data.data(), (uint32)data.size());
        dng_string s;
        ParseStringTag(kParent, kTag, stream, c.count, s, c.trim);
        EXPECT_STREQ(s.Get(), c.expected);
        EXPECT_EQ(stream.Position(), c.count);
    }

    for (uint32 count : {0u, 0xFFFFFFFFu})
    {
        const auto data = B("abc");
        dng_stream stream(data.data(), (uint32)data.size());
        dng_string s;
        s.Set("old");
        ParseStringTag(kParent, kTag, stream, count, s);
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(stream.Position(), 0u);
    }

    struct DualCase
    {
        std::string bytes;
        const char* first;
        const char* second;
    };
    const DualCase duals[] = {
        {std::string("abc\0def\0", 8), "abc", "def"},
        {std::string("abc \0def \0", 10), "abc", "def"},
        {std::string("abc\0", 4), "abc", ""},
        {std::string("abc", 3), "abc", ""},
        {std::string("\0\0xyz", 5), "", ""}, // the NUL must follow text
        {std::string("a\0b", 3), "a", "b"},
    };
    for (const DualCase& c : duals)
    {
        SCOPED_TRACE(c.first);
        const auto data = B(c.bytes);
        dng_stream stream(data.data(), (uint32)data.size());
        dng_string s1, s2;
        s2.Set("stale");
        ParseDualStringTag(kParent, kTag, stream, (uint32)data.size(), s1, s2);
        EXPECT_STREQ(s1.Get(), c.first);
        EXPECT_STREQ(s2.Get(), c.second);
    }
}

TEST(StringTags, EncodedTexts)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool bigEndian;
        const char* expected;
    };
    const Case cases[] = {
        {"ascii_lower_case_code", std::string("ascii\0\0\0Hello  ", 15), false, "Hello"},
        {"unicode_little", std::string("UNICODE\0A\0\xE9\0", 12), false, "A\xC3\xA9"},
        {"unicode_big", std::string("UNICODE\0\0A\0\xE9", 12), true, "A\xC3\xA9"},
        {"unicode_mark", std::string("UNICODE\0\xFE\xFF\0A", 12), false, "A"},
        {"jis", std::string("JIS\0\0\0\0\0\xC6\xFC\xCB\xDC", 12), false,
         "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"unknown_printable", std::string("\0\0\0\0\0\0\0\0text", 12), false, "text"},
        {"unknown_control", std::string("\0\0\0\0\0\0\0\0te\x01t", 12), false, ""},
        {"unknown_after_nul", std::string("\0\0\0\0\0\0\0\0ok\0\x01", 12), false, "ok"},
        {"too_short", std::string("ASCII\0\0", 7), false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto data = B(c.bytes);
        dng_stream stream(data.data(), (uint32)data.size());
        stream.SetSwapBytes(c.bigEndian != !kHostIsLittleEndian);
        dng_string s;
        s.Set("stale");
        ParseEncodedStringTag(kParent, kTag, stream, (uint32)data.size(), s);
        EXPECT_STREQ(s.Get(), c.expected);
    }
}

TEST(StringTags, CountsBeyondTheStreamFailBeforeAllocating)
{
    const auto data = B("short");
    for (int which = 0; which < 3; ++which)
    {
        SCOPED_TRACE(which);
        dng_stream stream(data.data(), (uint32)data.size());
        dng_string a, b;
        try
        {
            if (which == 0)
                ParseStringTag(kParent, kTag, stream, 0xFFFFFFFE, a);
            else if (which == 1)
                ParseDualStringTag(kParent, kTag, stream, 0x80000000, a, b);
            else
                ParseEncodedStringTag(kParent, kTag, stream, 0xFFFFFFF0, a);
            ADD_FAILURE() << "expected end of file";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_end_of_file);
        }
    }
}

TEST(DateTimeTag, ParsesOrRecognisesUnsetDates)
{
    struct Case
    {
        std::string text;
        uint32 type;
        uint32 count;
        bool result;
        dng_date_time expected;
    };
    const Case cases[] = {
        {"2023:05:17 10:20:30", 2, 20, true, {2023, 5, 17, 10, 20, 30}},
        {"2023:05:17 10:20:30", 0, 20, true, {2023, 5, 17, 10, 20, 30}},
        {"    :  :     :  :  ", 2, 20, true, {}},
        {"0000:00:00 00:00:00", 2, 20, true, {}},
        {std::string("0000:00:00\0xyz", 14), 2, 20, true, {}}, // only up to the NUL counts
        {"2023:02:29 10:20:30", 2, 20, true, {2023, 2, 29, 10, 20, 30}}, // day not checked against month
        {"2023:02:32 10:20:30", 2, 20, false, {}},
        {"garbage text here!!", 2, 20, false, {}},
        {"2023:05:17 10:20:30", 3, 20, false, {}},
        {"2023:05:17 10:20:30", 2, 19, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string bytes = c.text;
        bytes.resize(20, '\0');
        const auto data = B(bytes);
        dng_stream stream(data.data(), (uint32)data.size());
        dng_date_time dt(1, 1, 1, 1, 1, 1);
        EXPECT_EQ(ParseDateTimeTag(kParent, kTag, stream, c.type, c.count, dt), c.result);
        if (c.result)
        {
            EXPECT_EQ(dt, c.expected);
        }
    }
}

TEST(NumericTags, MatrixAndVector)
{
    // Six big-endian SHORT values.
    const std::vector<uint8> data = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};
    dng_stream stream(data.data(), (uint32)data.size());
    stream.SetSwapBytes(kHostIsLittleEndian);

    dng_matrix m;
    EXPECT_FALSE(ParseMatrixTag(kParent, kTag, stream, 3, 5, 2, 3, m));
    EXPECT_EQ(stream.Position(), 0u);
    EXPECT_TRUE(m.IsEmpty());

    ASSERT_TRUE(ParseMatrixTag(kParent, kTag, stream, 3, 6, 2, 3, m));
    ASSERT_EQ(m.Rows(), 2u);
    ASSERT_EQ(m.Cols(), 3u);
    EXPECT_EQ(m[0][0], 1.0);
    EXPECT_EQ(m[0][2], 3.0);
    EXPECT_EQ(m[1][0], 4.0);
    EXPECT_EQ(m[1][2], 6.0);

    stream.SetReadPosition(0);
    dng_vector v;
    EXPECT_FALSE(ParseVectorTag(kParent, kTag, stream, 3, 3, 2, v));
    EXPECT_EQ(stream.Position(), 0u);
    ASSERT_TRUE(ParseVectorTag(kParent, kTag, stream, 3, 3, 3, v));
    ASSERT_EQ(v.Count(), 3u);
    EXPECT_EQ(v[2], 3.0);
}

} // namespace
