#include "dng/dng_fingerprint.h"

#include <set>
#include <string>
#include <unordered_set>

#include <gtest/gtest.h>

#include "dng/dng_string.h"

namespace
{

dng_fingerprint FromBytes(std::initializer_list<uint8> bytes)
{
    dng_fingerprint f;
    uint32 i = 0;
    for (uint8 b : bytes)
        f.data[i++] = b;
    return f;
}

std::string Hex(const dng_fingerprint& f)
{
    char text[33];
    f.ToUtf8HexString(text);
    return text;
}

TEST(Fingerprint, NullEqualityAndUnsignedOrder)
{
    dng_fingerprint null;
    EXPECT_TRUE(null.IsNull());
    const dng_fingerprint a = FromBytes({0x7F});
    const dng_fingerprint b = FromBytes({0x80});
    const dng_fingerprint c = FromBytes({0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_FALSE(a.IsNull());
    EXPECT_TRUE(a < b) << "0x80 sorts after 0x7F";
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < c) << "the last byte decides when the rest are equal";
    EXPECT_FALSE(a < a);
    EXPECT_NE(a, c);
    EXPECT_EQ(a, FromBytes({0x7F}));

    dng_fingerprint copy;
    copy.Assign(c);
    copy.Assign(copy);
    EXPECT_EQ(copy, c);
    copy.Clear();
    EXPECT_TRUE(copy.IsNull());
}

TEST(Fingerprint, Collapse32XorsLittleEndianWordsThenSwaps)
{
    const dng_fingerprint f =
        FromBytes({0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0, 0xFF, 0, 0, 0});
    // Words 0x04030201 ^ 0x40302010 ^ 0 ^ 0x000000FF = 0x443322EE.
    EXPECT_EQ(f.Collapse32(), 0xEE223344u);
    EXPECT_EQ(dng_fingerprint_hash()(f), 0xEE223344u);

    std::unordered_set<dng_fingerprint, dng_fingerprint_hash> set{f, dng_fingerprint(), f};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Fingerprint, HexTextRoundTrip)
{
    EXPECT_EQ(Hex(dng_fingerprint()), std::string(32, '0'));
    const dng_fingerprint f = FromBytes(
        {0x00, 0x1F, 0xA0, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 1, 2, 3, 4});
    EXPECT_EQ(Hex(f), "001FA0FF123456789ABCDEF001020304");

    dng_fingerprint parsed;
    parsed.FromUtf8HexString("001fa0ff123456789ABCDEF001020304");
    EXPECT_EQ(parsed, f);
}

TEST(Fingerprint, MalformedHexTextGivesNull)
{
    const char* bad[] = {
        nullptr,
        "001FA0FF123456789ABCDEF00102030",   // 31
        "001FA0FF123456789ABCDEF0010203040", // 33
        "001FA0FF123456789ABCDEF00102030G",  // non-hex last digit
        "",
    };
    for (const char* text : bad)
    {
        dng_fingerprint f = FromBytes({1, 2, 3});
        f.FromUtf8HexString(text);
        EXPECT_TRUE(f.IsNull()) << (text ? text : "(null)");
    }
}

TEST(Fingerprint, FromHexDigitsReportsBadPairs)
{
    dng_fingerprint f;
    EXPECT_TRUE(f.FromHexDigits("ffffffffffffffffffffffffffffff00"));
    EXPECT_EQ(f.data[0], 0xFF);
    EXPECT_EQ(f.data[15], 0x00);
    EXPECT_FALSE(f.FromHexDigits("00zz0000000000000000000000000000"));
    EXPECT_EQ(f.data[0], 0x00) << "bytes before the bad pair are already replaced";
    EXPECT_EQ(f.data[1], 0xFF);
}

TEST(Fingerprint, DngStringForms)
{
    const dng_fingerprint f = FromBytes({0xAB, 0xCD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01});
    const dng_string text = f.ToHexString();
    EXPECT_STREQ(text.Get(), "ABCD0000000000000000000000000001");

    dng_fingerprint parsed;
    EXPECT_TRUE(parsed.FromHexString(text));
    EXPECT_EQ(parsed, f);

    dng_string shortText;
    shortText.Set("ABCD00000000000"); // 15 characters: refused before parsing
    dng_fingerprint untouched = f;
    EXPECT_FALSE(untouched.FromHexString(shortText));
    EXPECT_EQ(untouched, f);

    dng_string partial;
    partial.Set("0102030405060708090A"); // 20 characters: runs into the end
    dng_fingerprint p;
    EXPECT_FALSE(p.FromHexString(partial));
    EXPECT_EQ(p.data[9], 0x0A) << "pairs before the end were stored";
}

} // namespace
