// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xmp/toolkit/source/UnicodeConversions.hpp"

namespace {

class Unicode : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpUnicodeConverters(); }

    static const UTF8Unit* U8(const std::string& s) { return reinterpret_cast<const UTF8Unit*>(s.data()); }

    // Expects an XMP_Error with the id and message from `call`.
    template <typename Call>
    static void ExpectError(Call call, XMP_Int32 id, const char* message) {
        try {
            call();
            ADD_FAILURE() << "no error, expected " << message;
        } catch (const XMP_Error& e) {
            EXPECT_EQ(e.GetID(), id);
            EXPECT_STREQ(e.GetErrMsg(), message);
        }
    }
};

// Mixed ASCII, 2-, 3- and 4-byte characters, including the BMP edges.
const std::string kSamples[] = {
    "",
    "plain ASCII",
    "caf\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD",            // é € U+FFFD
    "A\xF0\x9F\x98\x80z",                               // U+1F600
    "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80\xED\x9F\xBF\xEE\x80\x80",  // U+10FFFF U+10000 U+D7FF U+E000
};

TEST_F(Unicode, UTF16RoundTripsInBothByteOrders) {
    for (const std::string& sample : kSamples) {
        for (bool bigEndian : {true, false}) {
            std::string utf16;
            ToUTF16(U8(sample), sample.size(), &utf16, bigEndian);
            ASSERT_EQ(utf16.size() % 2, 0u);
            std::string back;
            FromUTF16(reinterpret_cast<const UTF16Unit*>(utf16.data()), utf16.size() / 2, &back, bigEndian);
            EXPECT_EQ(back, sample) << "bigEndian=" << bigEndian;
        }
    }
}

TEST_F(Unicode, UTF32RoundTripsInBothByteOrders) {
    for (const std::string& sample : kSamples) {
        for (bool bigEndian : {true, false}) {
            std::string utf32;
            ToUTF32(U8(sample), sample.size(), &utf32, bigEndian);
            ASSERT_EQ(utf32.size() % 4, 0u);
            const size_t units = utf32.size() / 4;
            std::vector<UTF8Unit> back(units * 4 + 1);
            size_t read = 0;
            size_t written = 0;
            (bigEndian ? UTF32BEToUTF8 : UTF32LEToUTF8)(reinterpret_cast<const UTF32Unit*>(utf32.data()), units,
                                                        back.data(), back.size(), &read, &written);
            EXPECT_EQ(read, units);
            EXPECT_EQ(std::string(back.begin(), back.begin() + written), sample);
        }
    }
}

TEST_F(Unicode, KnownEncodings) {
    const std::string text = "A\xF0\x9F\x98\x80";
    std::string be;
    std::string le;
    ToUTF16(U8(text), text.size(), &be, true);
    ToUTF16(U8(text), text.size(), &le, false);
    EXPECT_EQ(be, std::string("\x00\x41\xD8\x3D\xDE\x00", 6));
    EXPECT_EQ(le, std::string("\x41\x00\x3D\xD8\x00\xDE", 6));

    std::string be32;
    ToUTF32(U8(text), text.size(), &be32, true);
    EXPECT_EQ(be32, std::string("\x00\x00\x00\x41\x00\x01\xF6\x00", 8));
}

TEST_F(Unicode, UTF16ToUTF32AcrossByteOrders) {
    // "é" and U+1F600 as big-endian UTF-16.
    const UTF16Unit source16BE[] = {0xE900, 0x3DD8, 0x00DE};
    struct Case {
        UTF16_to_UTF32_Proc proc;
        bool outBigEndian;
    } cases[] = {{UTF16BEToUTF32BE, true}, {UTF16BEToUTF32LE, false}};
    for (const Case& c : cases) {
        UTF32Unit out[4] = {};
        size_t read = 0;
        size_t written = 0;
        c.proc(source16BE, 3, out, 4, &read, &written);
        ASSERT_EQ(written, 2u);
        EXPECT_EQ(read, 3u);
        const UTF32Unit expected0 = c.outBigEndian ? 0xE9000000u : 0xE9u;
        const UTF32Unit expected1 = c.outBigEndian ? 0x00F60100u : 0x1F600u;
        EXPECT_EQ(out[0], expected0);
        EXPECT_EQ(out[1], expected1);
    }
}

TEST_F(Unicode, MalformedUTF8IsRefused) {
    struct Case {
        std::string bytes;
        XMP_Int32 id;
        const char* message;
    } cases[] = {
        {"ab\xE2", kXMPErr_BadUnicode, "Incomplete Unicode at end of string"},
        {"\xED\xA0\x80", kXMPErr_BadParam, "Bad UTF-8 - surrogate code point"},
        {"\xF4\x90\x80\x80", kXMPErr_BadParam, "Bad UTF-8 - out of range"},
        {"\x80", kXMPErr_BadParam, "Invalid UTF-8 sequence length"},
        {"\xF8\x88\x80\x80\x80", kXMPErr_BadParam, "Invalid UTF-8 sequence length"},
        {"\xC3\x28", kXMPErr_BadParam, "Invalid UTF-8 data byte"},
        // Overlong forms of NUL, '/' and U+FFFF.
        {std::string("\xC0\x80", 2), kXMPErr_BadParam, "Invalid UTF-8 sequence length"},
        {"\xE0\x80\xAF", kXMPErr_BadParam, "Invalid UTF-8 sequence length"},
        {"\xF0\x8F\xBF\xBF", kXMPErr_BadParam, "Invalid UTF-8 sequence length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string out;
        ExpectError([&] { ToUTF16(U8(c.bytes), c.bytes.size(), &out, true); }, c.id, c.message);
        ExpectError([&] { ToUTF32(U8(c.bytes), c.bytes.size(), &out, false); }, c.id, c.message);
    }
}

TEST_F(Unicode, LoneSurrogatesAreRefused) {
    struct Case {
        std::vector<UTF16Unit> unitsBE;  // values as they read in big-endian order
        XMP_Int32 id;
        const char* message;
    } cases[] = {
        {{0xDC00}, kXMPErr_BadParam, "Bad UTF-16 - leading low surrogate"},
        {{0xD800, 0x0041}, kXMPErr_BadParam, "Bad UTF-16 - missing low surrogate"},
        {{0x0041, 0xD800}, kXMPErr_BadUnicode, "Incomplete Unicode at end of string"},
    };
    for (const Case& c : cases) {
        for (bool bigEndian : {true, false}) {
            SCOPED_TRACE(c.message);
            std::vector<UTF16Unit> units;
            for (UTF16Unit u : c.unitsBE) {
                // Store the value in the requested byte order on this host.
                const UTF8Unit bytes[2] = {static_cast<UTF8Unit>(bigEndian ? u >> 8 : u & 0xFF),
                                           static_cast<UTF8Unit>(bigEndian ? u & 0xFF : u >> 8)};
                UTF16Unit stored;
                std::memcpy(&stored, bytes, 2);
                units.push_back(stored);
            }
            std::string out;
            ExpectError([&] { FromUTF16(units.data(), units.size(), &out, bigEndian); }, c.id, c.message);
        }
    }
}

TEST_F(Unicode, UTF32OutOfRangeAndSurrogatesAreRefused) {
    struct Case {
        UTF32Unit value;
        const char* message;
    } cases[] = {
        {0x110000, "Bad UTF-32 - out of range"},
        {0xD800, "Bad UTF-32 - surrogate code point"},
        {0xDFFF, "Bad UTF-32 - surrogate code point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        UTF8Unit out8[8];
        UTF16Unit out16[4];
        size_t read = 0;
        size_t written = 0;
        ExpectError([&] { UTF32NativeToUTF8(&c.value, 1, out8, 8, &read, &written); }, kXMPErr_BadParam, c.message);
        ExpectError([&] { UTF32LEToUTF16LE(&c.value, 1, out16, 4, &read, &written); }, kXMPErr_BadParam, c.message);
        ExpectError([&] { CodePointToUTF16BE(c.value, out16, 4, &written); }, kXMPErr_BadParam, c.message);
    }
}

TEST_F(Unicode, ConvertersStopWhereRoomOrInputRunsOut) {
    const std::string text = "ab\xF0\x9F\x98\x80";
    UTF16Unit out[3];
    size_t read = 0;
    size_t written = 0;
    // A supplementary character needs two units; with one left it stays unwritten.
    UTF8ToUTF16Native(U8(text), text.size(), out, 3, &read, &written);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(written, 2u);

    // A character cut off by the source count stops before it.
    UTF16Unit roomy[8];
    UTF8ToUTF16Native(U8(text), text.size() - 1, roomy, 8, &read, &written);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(written, 2u);

    // UTF-8 output without room for a 3-byte form.
    const UTF16Unit euro = 0x20AC;
    UTF8Unit small[2];
    UTF16NativeToUTF8(&euro, 1, small, 2, &read, &written);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(written, 0u);
}

TEST_F(Unicode, SingleCodePoints) {
    UTF32Unit cp = 0;
    size_t used = 0;
    const UTF8Unit euro[] = {0xE2, 0x82, 0xAC};
    CodePointFromUTF8(euro, 3, &cp, &used);
    EXPECT_EQ(cp, 0x20ACu);
    EXPECT_EQ(used, 3u);
    CodePointFromUTF8(euro, 2, &cp, &used);
    EXPECT_EQ(used, 0u);

    UTF8Unit buf[4];
    CodePointToUTF8(0x1F600, buf, 3, &used);
    EXPECT_EQ(used, 0u);
    CodePointToUTF8(0x1F600, buf, 4, &used);
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(buf[0], 0xF0);

    UTF16Unit units[2];
    CodePointToUTF16BE(0x1F600, units, 1, &used);
    EXPECT_EQ(used, 0u);
    CodePointToUTF16LE(0x1F600, units, 2, &used);
    ASSERT_EQ(used, 2u);
    CodePointFromUTF16LE(units, 1, &cp, &used);
    EXPECT_EQ(used, 0u);  // high surrogate alone
    CodePointFromUTF16LE(units, 2, &cp, &used);
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(cp, 0x1F600u);
}

TEST_F(Unicode, LongTextCrossesChunkBoundaries) {
    // Enough 3-byte characters to need several passes of the local buffer,
    // with multi-unit characters landing on the seams.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += (i % 7 == 0) ? "\xF0\x9F\x98\x80" : "\xE2\x82\xAC";
    std::string utf16;
    ToUTF16(U8(text), text.size(), &utf16, false);
    std::string back;
    FromUTF16(reinterpret_cast<const UTF16Unit*>(utf16.data()), utf16.size() / 2, &back, false);
    EXPECT_EQ(back, text);
}

}  // namespace
