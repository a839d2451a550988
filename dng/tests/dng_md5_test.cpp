// MD5 printers and printer streams against RFC 1321 and an independent
// implementation's digests.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_md5.h"
#include "dng/dng_string.h"

namespace
{

std::string Hex(const dng_fingerprint& f)
{
    char text[33];
    f.ToUtf8HexString(text);
    return text;
}

std::string DigestOf(const std::string& message)
{
    dng_md5_direct_printer printer;
    printer.Process(message.data(), (uint32)message.size());
    return Hex(printer.Result());
}

// Deterministic input shared with the oracle: x = x * 1664525 + 1013904223
// (mod 2^32) from seed 12345, each byte the top 8 bits of x. The expected
// digest below was computed once with Python's hashlib over the same bytes:
//   x = 12345; out = bytearray(n)
//   for i in range(n): x = (x*1664525 + 1013904223) & 0xffffffff; out[i] = x >> 24
//   hashlib.md5(out).hexdigest().upper()   # n = 5 * 1024 * 1024 + 123
std::vector<uint8> Generated(size_t n)
{
    std::vector<uint8> out(n);
    uint32 x = 12345;
    for (auto& b : out)
    {
        x = x * 1664525u + 1013904223u;
        b = (uint8)(x >> 24);
    }
    return out;
}

constexpr size_t kLargeSize = 5 * 1024 * 1024 + 123;
constexpr const char* kLargeDigest = "A5018CA8A619EC33CBE10E100C44B89E";

// Chunk sizes from 0 to 70000 so that pieces start and end at every offset
// inside a 64-byte block and inside the 8 KiB stream buffer.
class chunker
{
public:
    uint32 Next(size_t left)
    {
        fState = fState * 22695477u + 1u;
        uint32 n = (fState >> 8) % 70001u;
        if ((fState & 3) == 0)
            n %= 130; // many small pieces too
        return (uint32)std::min<size_t>(n, left);
    }

private:
    uint32 fState = 99;
};

TEST(MD5Test, RFC1321Vectors)
{
    struct vector_case
    {
        const char* message;
        const char* digest;
    };
    const vector_case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestOf(c.message), c.digest) << '"' << c.message << '"';
}

TEST(MD5Test, PaddingBoundaries)
{
    // Lengths around the 56-byte padding threshold and the block size; the
    // digests come from Python's hashlib over n bytes of 'a'.
    struct length_case
    {
        size_t n;
        const char* digest;
    };
    const length_case cases[] = {
        {55, "EF1772B6DFF9A122358552954AD0DF65"},  {56, "3B0C8AC703F828B04C6C197006D17218"},
        {63, "B06521F39153D618550606BE297466D5"},  {64, "014842D480B571495A4A0363793F7367"},
        {65, "C743A45E0D2E6A95CB859ADAE0248435"},  {119, "8A7BD0732ED6A28CE75F6DABC90E1613"},
        {120, "5F61C0CCAD4CAC44C75FF505E1F1E537"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(DigestOf(std::string(c.n, 'a')), c.digest);

        // Byte-at-a-time feeding takes the buffered path for every byte.
        dng_md5_printer printer;
        for (size_t i = 0; i < c.n; ++i)
            printer.ProcessByte('a');
        EXPECT_EQ(Hex(printer.Result()), c.digest);
    }
}

TEST(MD5Test, ResultIsStableUntilReset)
{
    dng_md5_printer printer;
    printer.Process("abc", 3);
    const dng_fingerprint first = printer.Result();
    printer.Process("more", 4);
    EXPECT_EQ(printer.Result(), first);

    printer.Reset();
    EXPECT_EQ(Hex(printer.Result()), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(MD5Test, ProcessUInt64FeedsLittleEndianBytes)
{
    dng_md5_printer a;
    a.ProcessUInt64(0x0807060504030201ull);
    dng_md5_printer b;
    const uint8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    b.Process(bytes, 8);
    EXPECT_EQ(a.Result(), b.Result());
}

TEST(MD5Test, LargeInputInRandomChunksMatchesTheOracle)
{
    const std::vector<uint8> data = Generated(kLargeSize);

    // Straight from memory.
    {
        dng_md5_direct_printer printer;
        chunker sizes;
        for (size_t pos = 0; pos < data.size();)
        {
            const uint32 n = sizes.Next(data.size() - pos);
            printer.Process(data.data() + pos, n);
            pos += n;
        }
        EXPECT_EQ(Hex(printer.Result()), kLargeDigest);
    }

    // Through the stream's buffer.
    {
        dng_md5_printer_stream stream;
        chunker sizes;
        for (size_t pos = 0; pos < data.size();)
        {
            const uint32 n = sizes.Next(data.size() - pos);
            stream.Put(data.data() + pos, n);
            pos += n;
        }
        EXPECT_EQ(stream.Length(), data.size());
        EXPECT_EQ(Hex(stream.Result()), kLargeDigest);
    }

    // Stream writes and direct Process calls mixed: the bytes must reach the
    // digest in the order they were issued.
    {
        dng_md5_printer_le_stream stream;
        dng_md5_printer& printer = stream;
        chunker sizes;
        bool viaStream = true;
        for (size_t pos = 0; pos < data.size(); viaStream = !viaStream)
        {
            const uint32 n = sizes.Next(data.size() - pos);
            if (viaStream)
                stream.Put(data.data() + pos, n);
            else
                printer.Process(data.data() + pos, n);
            pos += n;
        }
        EXPECT_EQ(Hex(printer.Result()), kLargeDigest);
    }
}

TEST(MD5StreamTest, TypedWritesEnterTheDigestInTheStreamsByteOrder)
{
    // hashlib.md5(b'\x01\x00\x00\x00') and hashlib.md5(b'\x00\x00\x00\x01').
    const char* kLittle = "4352D88A78AA39750BF70CD6F27BCAA5";
    const char* kBig = "F1450306517624A57EAFBBF8ED995985";

    dng_md5_printer_le_stream le;
    le.Put_uint32(1);
    EXPECT_EQ(Hex(le.Result()), kLittle);

    dng_md5_printer_stream be;
    be.SetSwapBytes(kHostIsLittleEndian);
    be.Put_uint32(1);
    EXPECT_EQ(Hex(be.Result()), kBig);
}

TEST(MD5StreamTest, OnlySequentialWritingIsAllowed)
{
    auto expectUnknown = [](auto&& f) {
        try
        {
            f();
            ADD_FAILURE() << "no exception";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        }
    };

    dng_md5_printer_stream s;
    s.Put("0123456789", 10);
    s.Flush();

    uint8 byte;
    s.SetReadPosition(0);
    expectUnknown([&] { s.Get(&byte, 1); });
    expectUnknown([&] { s.SetLength(3); });
    EXPECT_NO_THROW(s.SetLength(10));

    s.SetWritePosition(2);
    s.Put("x", 1);
    expectUnknown([&] { s.Flush(); });
}

TEST(MD5FingerprintTest, DigestTextFormsRoundTrip)
{
    const dng_fingerprint digest = [] {
        dng_md5_printer p;
        p.Process("abc", 3);
        return p.Result();
    }();
    char text[33];
    digest.ToUtf8HexString(text);
    EXPECT_STREQ(text, "900150983CD24FB0D6963F7D28E17F72");

    dng_fingerprint parsed;
    parsed.FromUtf8HexString("900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(parsed, digest);
    EXPECT_FALSE(parsed.IsNull());
}

TEST(MD5FingerprintTest, StringHashIsTheCollapsedDigestOfTheText)
{
    dng_string s;
    s.Set("abc");
    dng_md5_printer p;
    p.Process("abc", 3);
    EXPECT_EQ(dng_string_hash()(s), (size_t)p.Result().Collapse32());
    EXPECT_NE(dng_string_hash()(s), dng_string_hash()(dng_string()));
}

} // namespace
