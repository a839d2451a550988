#include "platform/vv_text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

struct ConversionCase
{
    const char* name;
    std::string input;
    vv_text_encoding encoding;
    bool ok;
    std::string expected;
};

// Expected bytes were produced independently with iconv.
const ConversionCase kToUTF8Cases[] = {
    {"latin1_accent", "caf\xE9", kVVTextEncodingSystemLatin1, true, "caf\xC3\xA9"},
    {"latin1_euro", "\x80", kVVTextEncodingSystemLatin1, true, "\xE2\x82\xAC"},
    {"jis_euc_form", "\xC6\xFC\xCB\xDC\xB8\xEC", kVVTextEncodingJIS_X0208_1990, true,
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"jis_shifted_form", "\x93\xFA\x96\x7B\x8C\xEA", kVVTextEncodingJIS_X0208_1990, true,
     "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"jis_mixed_ascii", "A\xC6\xFC", kVVTextEncodingJIS_X0208_1990, true, "A\xE6\x97\xA5"},
    {"jis_invalid_in_both_forms", "\xFF\xFF", kVVTextEncodingJIS_X0208_1990, false, ""},
    {"jis_truncated_pair", "\xC6\xFC\xC6", kVVTextEncodingJIS_X0208_1990, false, ""},
    {"unknown_encoding", "abc", 0x7777, false, ""},
    {"empty_input", "", kVVTextEncodingSystemLatin1, false, ""},
};

class ToUTF8 : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(ToUTF8, ConvertsOrFails)
{
    const ConversionCase& c = GetParam();
    std::string out = "stale";
    EXPECT_EQ(vv_ConvertToUTF8(c.input.data(), c.input.size(), c.encoding, out), c.ok);
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Encodings, ToUTF8, testing::ValuesIn(kToUTF8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FromUTF8, Latin1RoundTripAndSubstitution)
{
    std::string out;
    const std::string text = "caf\xC3\xA9\xE2\x82\xAC";
    ASSERT_TRUE(vv_ConvertFromUTF8(text.data(), text.size(), kVVTextEncodingSystemLatin1, out));
    EXPECT_EQ(out, "caf\xE9\x80");

    // A character the encoding lacks still yields one substitute byte
    // rather than failing the whole text.
    const std::string cjk = "a\xE6\x97\xA5";
    ASSERT_TRUE(vv_ConvertFromUTF8(cjk.data(), cjk.size(), kVVTextEncodingSystemLatin1, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_NE((unsigned char)out[1], 0xE6);

    EXPECT_FALSE(vv_ConvertFromUTF8("abc", 3, 0x7777, out));
    EXPECT_TRUE(out.empty());
}

std::u16string U(const char16_t* s) { return std::u16string(s); }

int Collate(const std::u16string& a, const std::u16string& b, bool numbers)
{
    int order = 99;
    EXPECT_TRUE(vv_CollateUTF16((const std::uint16_t*)a.data(), a.size(),
                                (const std::uint16_t*)b.data(), b.size(), numbers, order));
    return order;
}

struct CollateCase
{
    const char16_t* a;
    const char16_t* b;
    bool numbers;
    int sign;
};

TEST(Collate, HonoursTheOptions)
{
    const CollateCase cases[] = {
        {u"file2", u"file10", true, -1},
        {u"file2", u"file10", false, 1},
        {u"e\u0301", u"\u00E9", false, 0}, // composed and decomposed forms are equal
        {u"\uFF21", u"A", false, 0},       // full-width and ASCII letters are equal
        {u"a", u"A", false, -1},           // case still counts
        {u"a-b", u"ab", false, -1},        // punctuation is significant (sorts before letters)
        {u"abc", u"abd", false, -1},
    };
    for (const CollateCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const int order = Collate(U(c.a), U(c.b), c.numbers);
        EXPECT_EQ((order > 0) - (order < 0), c.sign);
        const int reverse = Collate(U(c.b), U(c.a), c.numbers);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    }
}

TEST(Collate, ConcurrentCallersSeeConsistentResults)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([t, &failures] {
            const std::u16string a = u"file2", b = u"file10";
            for (int i = 0; i < 200; ++i)
            {
                int order = 0;
                const bool numbers = (i + t) % 2 == 0;
                if (!vv_CollateUTF16((const std::uint16_t*)a.data(), a.size(),
                                     (const std::uint16_t*)b.data(), b.size(), numbers, order) ||
                    (order < 0) != numbers)
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

} // namespace
