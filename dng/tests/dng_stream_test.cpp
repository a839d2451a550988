// Buffering, byte order, field-type conversion and the devices of
// dng_stream.

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_file_stream.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_point.h"
#include "dng/dng_rational.h"
#include "dng/dng_rect.h"
#include "dng/dng_stream.h"
#include "dng/dng_stream_double_buffered.h"

namespace
{

using testing::HasSubstr;

std::vector<uint8> Pattern(size_t n)
{
    std::vector<uint8> v(n);
    uint32 x = 7;
    for (auto& b : v)
    {
        x = x * 1103515245u + 12345u;
        b = (uint8)(x >> 16);
    }
    return v;
}

// Runs f, expecting a dng_exception with `code`; returns its text.
std::string ExpectError(dng_error_code code, const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), code) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no exception, expected " << code;
    return {};
}

// A device over a vector that records every raw transfer, so tests can see
// which bytes went through the buffer and which went straight to the device.
class recording_stream : public dng_stream
{
public:
    explicit recording_stream(std::vector<uint8> bytes = {}, uint32 bufferSize = 8192)
        : dng_stream(nullptr, bufferSize), fBytes(std::move(bytes))
    {
    }

    struct transfer
    {
        uint64 offset;
        uint32 count;
        bool operator==(const transfer&) const = default;
    };

    std::vector<uint8> fBytes;
    std::vector<transfer> fReads;
    std::vector<transfer> fWrites;

protected:
    uint64 DoGetLength() override { return fBytes.size(); }
    void DoRead(void* data, uint32 count, uint64 offset) override
    {
        ASSERT_LE(offset + count, fBytes.size());
        fReads.push_back({offset, count});
        std::memcpy(data, fBytes.data() + offset, count);
    }
    void DoSetLength(uint64 length) override { fBytes.resize(length); }
    void DoWrite(const void* data, uint32 count, uint64 offset) override
    {
        fWrites.push_back({offset, count});
        if (fBytes.size() < offset + count)
            fBytes.resize(offset + count);
        std::memcpy(fBytes.data() + offset, data, count);
    }
};

std::vector<uint8> ReadAll(dng_stream& s)
{
    s.Flush();
    std::vector<uint8> out(s.Length());
    s.SetReadPosition(0);
    if (!out.empty())
        s.Get(out.data(), (uint32)out.size());
    return out;
}

// ---------------------------------------------------------------------------
// Field types through the converting readers

struct field_case
{
    const char* name;
    uint32 type;
    std::function<void(dng_stream&)> write;
    real64 real;
    uint32 u32;
    int32 i32;
    uint64 u64;
    dng_urational ur;
    dng_srational sr;
    bool rationalsOverflow = false;
};

std::vector<field_case> FieldCases()
{
    return {
        {"BYTE", 1, [](dng_stream& s) { s.Put_uint8(200); }, 200, 200, 200, 200, {200, 1}, {2000000, 10000}},
        {"ASCII", 2, [](dng_stream& s) { s.Put_uint8('A'); }, 0, 0, 0, 0, {0, 1}, {0, 10000}},
        {"SHORT", 3, [](dng_stream& s) { s.Put_uint16(48879); }, 48879, 48879, 48879, 48879, {48879, 1}, {4887900, 100}},
        {"LONG", 4, [](dng_stream& s) { s.Put_uint32(3000000); }, 3000000, 3000000, 3000000, 3000000, {3000000, 1}, {3000000, 1}},
        {"RATIONAL", 5, [](dng_stream& s) { s.Put_uint32(3); s.Put_uint32(4); }, 0.75, 1, 1, 1, {3, 4}, {7500, 10000}},
        {"SBYTE", 6, [](dng_stream& s) { s.Put_int8(-5); }, -5, 0, -5, 0, {0, 1}, {-50000, 10000}},
        {"UNDEFINED", 7, [](dng_stream& s) { s.Put_uint8(9); }, 0, 0, 0, 0, {0, 1}, {0, 10000}},
        {"SSHORT", 8, [](dng_stream& s) { s.Put_int16(-1234); }, -1234, 0, -1234, 0, {0, 1}, {-1234000, 1000}},
        {"SLONG", 9, [](dng_stream& s) { s.Put_int32(-70000); }, -70000, 0, -70000, 0, {0, 1}, {-7000000, 100}},
        {"SRATIONAL", 10, [](dng_stream& s) { s.Put_int32(-3); s.Put_int32(-4); }, 0.75, 1, 1, 1, {3, 4}, {-3, -4}},
        {"FLOAT", 11, [](dng_stream& s) { s.Put_real32(1.5f); }, 1.5, 2, 2, 2, {15000, 10000}, {15000, 10000}},
        {"DOUBLE", 12, [](dng_stream& s) { s.Put_real64(-2.25); }, -2.25, 0, -2, 0, {0, 1}, {-22500, 10000}},
        {"IFD", 13, [](dng_stream& s) { s.Put_uint32(0x12345678); }, 305419896, 305419896, 305419896, 305419896, {305419896, 1}, {305419896, 1}},
        {"type 14", 14, [](dng_stream& s) { s.Put_uint16(0x4142); }, 0, 0, 0, 0, {0, 1}, {0, 10000}},
        {"type 15", 15, [](dng_stream& s) { s.Put_uint64(77); }, 0, 0, 0, 0, {0, 1}, {0, 10000}},
        {"LONG8", 16, [](dng_stream& s) { s.Put_uint64(5000000000ull); }, 5e9, 4294967295u, 2147483647, 5000000000ull, {0, 0}, {0, 0}, true},
        {"SLONG8", 17, [](dng_stream& s) { s.Put_int64(-7); }, -7, 0, -7, 0, {0, 1}, {-70000, 10000}},
        {"IFD8", 18, [](dng_stream& s) { s.Put_uint64(42); }, 42, 42, 42, 42, {420000, 10000}, {420000, 10000}},
        {"type 19", 19, [](dng_stream& s) { s.Put_uint16(3); }, 0, 0, 0, 0, {0, 1}, {0, 10000}},
    };
}

class FieldTypeTest : public testing::TestWithParam<bool>
{
};

TEST_P(FieldTypeTest, EveryFieldTypeReadsBackThroughEachReader)
{
    const bool bigEndian = GetParam();

    for (const field_case& c : FieldCases())
    {
        SCOPED_TRACE(c.name);

        dng_memory_stream s(gDefaultDNGMemoryAllocator);
        TempBigEndian order(s, bigEndian);
        c.write(s);
        s.Flush();

        const uint32 size = TagTypeSize(c.type);
        ASSERT_EQ(s.Length(), size);
        // Types without a numeric reading must not move the position.
        const bool numeric = !(c.type == 2 || c.type == 7 || c.type == 14 || c.type == 15 || c.type == 19);
        const uint64 consumed = numeric ? size : 0;

        s.SetReadPosition(0);
        EXPECT_EQ(s.TagValue_real64(c.type), c.real);
        EXPECT_EQ(s.Position(), consumed);

        s.SetReadPosition(0);
        EXPECT_EQ(s.TagValue_uint32(c.type), c.u32);
        s.SetReadPosition(0);
        EXPECT_EQ(s.TagValue_int32(c.type), c.i32);
        s.SetReadPosition(0);
        EXPECT_EQ(s.TagValue_uint64(c.type), c.u64);

        if (c.rationalsOverflow)
        {
            s.SetReadPosition(0);
            ExpectError(dng_error_overflow, [&] { s.TagValue_urational(c.type); });
            s.SetReadPosition(0);
            ExpectError(dng_error_overflow, [&] { s.TagValue_srational(c.type); });
            continue;
        }

        s.SetReadPosition(0);
        const dng_urational ur = s.TagValue_urational(c.type);
        EXPECT_EQ(ur.n, c.ur.n);
        EXPECT_EQ(ur.d, c.ur.d);

        s.SetReadPosition(0);
        const dng_srational sr = s.TagValue_srational(c.type);
        EXPECT_EQ(sr.n, c.sr.n);
        EXPECT_EQ(sr.d, c.sr.d);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, FieldTypeTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST(TagValueTest, RationalConversionsFromOtherTypes)
{
    struct rational_case
    {
        uint32 type;
        std::function<void(dng_stream&)> write;
        uint32 n;
        uint32 d;
    };
    const rational_case cases[] = {
        // Four multiplications by ten at most: 1/3 keeps four digits.
        {12, [](dng_stream& s) { s.Put_real64(0.3333333); }, 3333, 10000},
        {12, [](dng_stream& s) { s.Put_real64(2500000.0); }, 2500000, 1},
        {10, [](dng_stream& s) { s.Put_int32(-3); s.Put_int32(4); }, 0, 1},
        {10, [](dng_stream& s) { s.Put_int32(-3); s.Put_int32(-4); }, 3, 4},
        // -2^31 / -1 negates exactly through unsigned arithmetic.
        {10, [](dng_stream& s) { s.Put_int32(INT32_MIN); s.Put_int32(-1); }, 2147483648u, 1},
    };
    for (const auto& c : cases)
    {
        dng_memory_stream s(gDefaultDNGMemoryAllocator);
        c.write(s);
        s.SetReadPosition(0);
        const dng_urational r = s.TagValue_urational(c.type);
        EXPECT_EQ(r.n, c.n);
        EXPECT_EQ(r.d, c.d);
    }
}

TEST(TagValueTest, NonFiniteValuesDoNotEscapeTheIntegerReaders)
{
    dng_memory_stream s(gDefaultDNGMemoryAllocator);
    s.Put_real32(std::nanf(""));
    s.Put_real64(1e300);
    s.Put_real64(-1e300);
    s.SetReadPosition(0);
    EXPECT_EQ(s.TagValue_uint32(11), 0u);
    EXPECT_EQ(s.TagValue_uint32(12), 4294967295u);
    EXPECT_EQ(s.TagValue_int32(12), INT32_MIN);
    s.SetReadPosition(0);
    EXPECT_EQ(s.TagValue_int32(11), 0);
}

TEST(TagTypeSizeTest, KnownAndUnknownTypes)
{
    const uint32 expected[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 2, 8, 8, 8, 8, 2, 0};
    for (uint32 t = 0; t < 21; ++t)
        EXPECT_EQ(TagTypeSize(t), expected[t]) << t;
    EXPECT_EQ(TagTypeSize(0xFFFFFFFF), 0u);
}

// ---------------------------------------------------------------------------
// Byte layout of typed writes

TEST(StreamByteOrderTest, TypedWritesProduceTheExpectedBytes)
{
    struct layout_case
    {
        const char* name;
        std::function<void(dng_stream&)> write;
        std::vector<uint8> big;
        std::vector<uint8> little;
    };
    dng_fingerprint f;
    for (int i = 0; i < 16; ++i)
        f.data[i] = (uint8)(i + 1);
    const std::vector<uint8> fpBytes(f.data, f.data + 16);

    const layout_case cases[] = {
        {"uint16", [](dng_stream& s) { s.Put_uint16(0x0102); }, {1, 2}, {2, 1}},
        {"uint32", [](dng_stream& s) { s.Put_uint32(0x01020304); }, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"uint64", [](dng_stream& s) { s.Put_uint64(0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"real32", [](dng_stream& s) { s.Put_real32(1.0f); }, {0x3F, 0x80, 0, 0}, {0, 0, 0x80, 0x3F}},
        {"real64", [](dng_stream& s) { s.Put_real64(-2.0); }, {0xC0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"point h then v", [](dng_stream& s) { s.Put_dng_point(dng_point(1, 2)); }, {0, 0, 0, 2, 0, 0, 0, 1}, {2, 0, 0, 0, 1, 0, 0, 0}},
        {"rect", [](dng_stream& s) { s.Put_dng_rect(dng_rect(1, 2, 3, 4)); },
         {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}},
        {"fingerprint never swapped", [&](dng_stream& s) { s.Put_dng_fingerprint(f); }, fpBytes, fpBytes},
        {"uint32 array", [](dng_stream& s) { const uint32 a[2] = {0x01020304, 0x05060708}; s.Put_uint32_array(a, 8); },
         {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
        {"uint64 array", [](dng_stream& s) { const uint64 a[1] = {0x0102030405060708ull}; s.Put_uint64_array(a, 8); },
         {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"cstring keeps its NUL", [](dng_stream& s) { s.Put_cstring("ab"); }, {'a', 'b', 0}, {'a', 'b', 0}},
    };

    for (const auto& c : cases)
    {
        for (const bool big : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (big ? " big" : " little"));
            dng_memory_stream s(gDefaultDNGMemoryAllocator);
            TempBigEndian order(s, big);
            c.write(s);
            EXPECT_EQ(ReadAll(s), big ? c.big : c.little);
        }
    }
}

TEST(StreamByteOrderTest, TempBigEndianRestoresOrderWhenAnExceptionLeaves)
{
    const uint8 bytes[2] = {1, 2};
    dng_stream s(bytes, 2);
    ASSERT_FALSE(s.SwapBytes());
    try
    {
        TempBigEndian big(s);
        EXPECT_EQ(s.Get_uint16(), 0x0102);
        {
            TempLittleEndian little(s);
            EXPECT_EQ(s.SwapBytes(), !kHostIsLittleEndian);
        }
        EXPECT_EQ(s.SwapBytes(), kHostIsLittleEndian);
        s.Get_uint16(); // past the end
        FAIL() << "read past the end did not throw";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_end_of_file);
    }
    EXPECT_FALSE(s.SwapBytes());
}

// ---------------------------------------------------------------------------
// Buffering

TEST(StreamBufferTest, SmallBufferRequestsGetTwoBlocks)
{
    recording_stream s({}, 100);
    EXPECT_EQ(s.BufferSize(), 8192u);
}

TEST(StreamBufferTest, ValuesStraddlingTheBufferEdgeReadCorrectly)
{
    const std::vector<uint8> bytes = Pattern(3 * 8192 + 11);
    auto be32 = [&](size_t p) {
        return (uint32)bytes[p] << 24 | (uint32)bytes[p + 1] << 16 | (uint32)bytes[p + 2] << 8 | bytes[p + 3];
    };
    auto le64 = [&](size_t p) {
        uint64 v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | bytes[p + i];
        return v;
    };

    for (const size_t p : {8189u, 8190u, 8191u, 16383u, 3u * 8192 + 7})
    {
        SCOPED_TRACE(p);
        recording_stream s(bytes);
        // Load the window whose end is the first block edge after p, so the
        // value starts in the buffer and ends in the next refill.
        const size_t edge = (p / 4096 + 1) * 4096;
        s.SetReadPosition(edge >= 8192 ? edge - 8192 : 0);
        s.Get_uint8();
        s.SetReadPosition(p);
        {
            TempBigEndian big(s);
            EXPECT_EQ(s.Get_uint32(), be32(p));
        }
        if (p + 8 <= bytes.size())
        {
            s.SetReadPosition(p);
            TempLittleEndian little(s);
            EXPECT_EQ(s.Get_uint64(), le64(p));
        }
    }

    // A sequential scan in big-endian order sees every 16-bit value.
    recording_stream s(bytes);
    TempBigEndian big(s);
    s.SetReadPosition(1); // odd start: every other value straddles a block edge
    for (size_t p = 1; p + 2 <= bytes.size(); p += 2)
        ASSERT_EQ(s.Get_uint16(), (uint16)(bytes[p] << 8 | bytes[p + 1])) << p;
    // Device reads are block aligned and no larger than the buffer.
    for (const auto& r : s.fReads)
    {
        EXPECT_EQ(r.offset % 4096, 0u);
        EXPECT_LE(r.count, 8192u);
    }
}

TEST(StreamBufferTest, ReadPastTheEndCopiesTheTailAndThrows)
{
    const std::vector<uint8> bytes = Pattern(10000);
    recording_stream s(bytes);

    s.SetReadPosition(9998);
    uint8 out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ExpectError(dng_error_end_of_file, [&] { s.Get(out, 4); });
    EXPECT_EQ(out[0], bytes[9998]);
    EXPECT_EQ(out[1], bytes[9999]);
    EXPECT_EQ(s.Position(), 10000u);

    // The earlier bytes still come from the device, not from stale state.
    s.SetReadPosition(100);
    uint8 again[4];
    s.Get(again, 4);
    EXPECT_EQ(std::vector<uint8>(again, again + 4), std::vector<uint8>(bytes.begin() + 100, bytes.begin() + 104));

    // A read larger than the buffer bypasses it but ends the same way: the
    // bytes before the end arrive and the position stops at the end.
    s.SetReadPosition(0);
    std::vector<uint8> big(20000, 0xEE);
    ExpectError(dng_error_end_of_file, [&] { s.Get(big.data(), 20000); });
    EXPECT_EQ(std::vector<uint8>(big.begin(), big.begin() + 10000), bytes);
    EXPECT_EQ(big[10000], 0xEE);
    EXPECT_EQ(s.Position(), 10000u);

    s.SetReadPosition(10000);
    ExpectError(dng_error_end_of_file, [&] { s.SetReadPosition(10001); });
    ExpectError(dng_error_end_of_file, [&] { s.Get_uint8(); });

    // Positions near 2^64 fail cleanly instead of wrapping.
    s.SetWritePosition(~uint64(0) - 1);
    ExpectError(dng_error_end_of_file, [&] { s.Get_uint32(); });
}

TEST(StreamBufferTest, LargeReadsGoStraightToTheDevice)
{
    const std::vector<uint8> bytes = Pattern(50000);
    recording_stream s(bytes);
    s.SetReadPosition(123);
    std::vector<uint8> out(30000);
    s.Get(out.data(), 30000);
    EXPECT_EQ(out, std::vector<uint8>(bytes.begin() + 123, bytes.begin() + 30123));
    ASSERT_EQ(s.fReads.size(), 1u);
    EXPECT_EQ(s.fReads[0], (recording_stream::transfer{123, 30000}));
}

TEST(StreamBufferTest, LargePutWritesDirectlyUpToABlockBoundary)
{
    recording_stream s;
    s.SetWritePosition(100);
    const std::vector<uint8> data = Pattern(10000);
    s.Put(data.data(), 10000);

    ASSERT_EQ(s.fWrites.size(), 1u);
    EXPECT_EQ(s.fWrites[0], (recording_stream::transfer{100, 8092}));
    EXPECT_EQ(s.Length(), 10100u);

    s.Flush();
    ASSERT_EQ(s.fWrites.size(), 2u);
    EXPECT_EQ(s.fWrites[1], (recording_stream::transfer{8192, 1908}));
    EXPECT_EQ(std::vector<uint8>(s.fBytes.begin() + 100, s.fBytes.end()), data);
}

TEST(StreamBufferTest, WriteCrossingTheBufferLimitFlushesAWholeWindow)
{
    recording_stream s;
    const std::vector<uint8> data = Pattern(8200);
    s.Put(data.data(), 10);
    s.Put(data.data() + 10, 8190); // ends 8 bytes past the buffer's limit
    ASSERT_EQ(s.fWrites.size(), 1u);
    EXPECT_EQ(s.fWrites[0], (recording_stream::transfer{0, 8192}));
    s.Flush();
    ASSERT_EQ(s.fWrites.size(), 2u);
    EXPECT_EQ(s.fWrites[1], (recording_stream::transfer{8192, 8}));
    EXPECT_EQ(s.fBytes, data);
}

// Random interleavings of writes, reads, seeks and flushes against a plain
// byte vector: whatever the buffer state, the stream must read back what the
// model holds.
TEST(StreamBufferTest, RandomTransfersAgreeWithAByteModel)
{
    for (const uint32 bufferSize : {8192u, 10000u, 65536u})
    {
        SCOPED_TRACE(bufferSize);
        recording_stream s({}, bufferSize);
        std::vector<uint8> model;
        uint32 rng = 2024;
        auto next = [&](uint32 n) {
            rng = rng * 1664525u + 1013904223u;
            return n == 0 ? 0 : (rng >> 8) % n;
        };
        const std::vector<uint8> source = Pattern(70000);

        for (int step = 0; step < 3000; ++step)
        {
            const uint32 op = next(10);
            const uint64 length = model.size();
            if (op < 4)
            {
                const uint32 at = next((uint32)length + 1);
                const uint32 n = next(4) == 0 ? next(40000) : next(300);
                const uint32 from = next(30000);
                s.SetWritePosition(at);
                s.Put(source.data() + from, n);
                if (model.size() < (size_t)at + n)
                    model.resize((size_t)at + n);
                std::memcpy(model.data() + at, source.data() + from, n);
            }
            else if (op < 5)
            {
                const uint32 at = next((uint32)length + 1);
                const uint32 n = next(9000);
                s.SetWritePosition(at);
                s.PutZeros(n);
                if (model.size() < (size_t)at + n)
                    model.resize((size_t)at + n);
                std::fill(model.begin() + at, model.begin() + at + n, 0);
            }
            else if (op < 9)
            {
                if (length == 0)
                    continue;
                const uint32 at = next((uint32)length);
                const uint32 n = next((uint32)(length - at) + 1);
                std::vector<uint8> out(n);
                s.SetReadPosition(at);
                s.Get(out.data(), n);
                ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin() + at)) << "step " << step;
            }
            else
            {
                s.Flush();
            }
            ASSERT_EQ(s.Length(), model.size());
        }
        s.Flush();
        EXPECT_EQ(s.fBytes, model);
    }
}

TEST(StreamBufferTest, WritesNeverLeaveStaleBytesInTheReadWindow)
{
    recording_stream s(std::vector<uint8>(20000, 0xAA));
    s.SetReadPosition(0);
    s.Get_uint8(); // window [0, 8192) now clean in the buffer

    // Three whole blocks: written straight to the device with nothing left
    // to buffer, so the old clean window would otherwise survive.
    const std::vector<uint8> fresh = Pattern(12288);
    s.SetWritePosition(0);
    s.Put(fresh.data(), 12288);
    EXPECT_EQ(s.fWrites.size(), 1u);
    s.SetReadPosition(0);
    std::vector<uint8> back(8192);
    s.Get(back.data(), 8192);
    EXPECT_EQ(back, std::vector<uint8>(fresh.begin(), fresh.begin() + 8192));

    // Shrinking the length drops the bytes past the new end from the window.
    s.SetReadPosition(0);
    s.Get_uint8();
    s.SetLength(10);
    s.SetReadPosition(8);
    ExpectError(dng_error_end_of_file, [&] { s.Get_uint32(); });
}

TEST(StreamBufferTest, ReadsSeeUnflushedWrites)
{
    recording_stream s;
    s.Put_uint32(0x11223344);
    s.Put_uint16(0x5566);
    EXPECT_TRUE(s.fWrites.empty());
    s.SetReadPosition(2);
    EXPECT_EQ(s.Get_uint32(), kHostIsLittleEndian ? 0x55661122u : 0x33445566u);
}

TEST(StreamBufferTest, CancelFromTheSnifferPropagatesFromDeviceTransfers)
{
    struct cancel_sniffer : dng_abort_sniffer
    {
        void Sniff() override { ThrowUserCanceled(); }
    } sniffer;

    recording_stream s(Pattern(100));
    s.SetSniffer(&sniffer);
    ExpectError(dng_error_user_canceled, [&] { s.Get_uint8(); });
    EXPECT_TRUE(s.fReads.empty());
    {
        TempStreamSniffer none(s, nullptr);
        EXPECT_NO_THROW(s.Get_uint8());
    }
    EXPECT_EQ(s.Sniffer(), &sniffer);

    s.SetWritePosition(0);
    s.Put_uint8(1);
    ExpectError(dng_error_user_canceled, [&] { s.Flush(); });
    EXPECT_TRUE(s.fWrites.empty());
}

TEST(StreamBufferTest, ContiguousReadHintSizesTheBufferForTheReadAndRestoresIt)
{
    recording_stream s(Pattern(4 << 20));
    {
        // 3 MiB at offset 100: the aligned span of 3 MiB + 4 KiB is split into
        // four equal block-aligned pieces.
        dng_stream_contiguous_read_hint hint(s, gDefaultDNGMemoryAllocator, 100, 3 << 20);
        EXPECT_EQ(s.BufferSize(), 790528u);
        s.SetReadPosition(100);
        std::vector<uint8> out(100000);
        s.Get(out.data(), 100000);
        ASSERT_EQ(s.fReads.size(), 1u);
        EXPECT_EQ(s.fReads[0].count, 790528u);
    }
    EXPECT_EQ(s.BufferSize(), 8192u);

    // Short reads leave the buffer alone.
    dng_stream_contiguous_read_hint small(s, gDefaultDNGMemoryAllocator, 0, 4 * 8192);
    EXPECT_EQ(s.BufferSize(), 8192u);
}

TEST(StreamBufferTest, SetBufferSizeKeepsTheOldBufferWhenAllocationFails)
{
    struct failing_allocator : dng_memory_allocator
    {
        dng_memory_block* Allocate(uint32) override { ThrowMemoryFull(); }
    } failing;

    recording_stream s(Pattern(100));
    s.SetBufferSize(failing, 65536);
    EXPECT_EQ(s.BufferSize(), 8192u);
    EXPECT_NO_THROW(s.Get_uint32());
}

// ---------------------------------------------------------------------------
// Strings, zeros, arrays

TEST(StreamValueTest, GetCstringTruncatesButConsumesTheWholeString)
{
    const uint8 bytes[] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x00, 0x47};
    dng_stream s(bytes, sizeof(bytes));
    char buffer[4] = {'x', 'x', 'x', 'x'};
    s.Get_cstring(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), std::string("ABC\0", 4));
    EXPECT_EQ(s.Position(), 7u);

    char rest[8];
    ExpectError(dng_error_end_of_file, [&] { s.Get_cstring(rest, 8); });
}

TEST(StreamValueTest, ZerosAndAlignmentPadding)
{
    for (const uint64 count : {0ull, 1ull, 4095ull, 4096ull, 10000ull})
    {
        SCOPED_TRACE(count);
        dng_memory_stream s(gDefaultDNGMemoryAllocator);
        s.Put_uint8(0xFF);
        s.PutZeros(count);
        s.Put_uint8(0xFF);
        std::vector<uint8> expected(count + 2, 0);
        expected.front() = expected.back() = 0xFF;
        EXPECT_EQ(ReadAll(s), expected);
    }

    dng_memory_stream s(gDefaultDNGMemoryAllocator);
    s.Put_uint8(1);
    s.PadAlign2();
    EXPECT_EQ(s.Position(), 2u);
    s.PadAlign2();
    EXPECT_EQ(s.Position(), 2u);
    s.PadAlign4();
    EXPECT_EQ(s.Position(), 4u);
    s.Put_uint8(1);
    s.PadAlign4();
    EXPECT_EQ(s.Length(), 8u);
}

TEST(StreamValueTest, ArrayWritesCheckTheirByteCount)
{
    dng_memory_stream s(gDefaultDNGMemoryAllocator);
    const uint64 words[2] = {1, 2};
    EXPECT_THAT(ExpectError(dng_error_unknown, [&] { s.Put_uint32_array((const uint32*)words, 6); }),
                HasSubstr("countMul4 must be a multiple 4"));
    EXPECT_THAT(ExpectError(dng_error_unknown, [&] { s.Put_uint64_array(words, 12); }),
                HasSubstr("countMul8 must be a multiple 8"));
    // An empty write past the end must not claim bytes that were never put.
    s.SetWritePosition(50);
    s.Put_uint32_array(nullptr, 0);
    EXPECT_EQ(s.Length(), 0u);
}

TEST(StreamValueTest, FixedMemoryStreamIsReadInPlaceAndRefusesWrites)
{
    const std::vector<uint8> bytes = Pattern(64);
    dng_stream s(bytes.data(), (uint32)bytes.size(), 1000);
    EXPECT_EQ(s.Data(), bytes.data());
    EXPECT_EQ(s.Length(), 64u);
    s.SetReadPosition(10);
    EXPECT_EQ(s.PositionInOriginalFile(), 1010u);
    ExpectError(dng_error_unknown, [&] { s.Put_uint8(0); });
    EXPECT_EQ(bytes, Pattern(64));

    recording_stream device(bytes);
    EXPECT_EQ(device.PositionInOriginalFile(), dng_stream::kDNGStreamInvalidOffset);
}

// ---------------------------------------------------------------------------
// Whole-stream operations

TEST(StreamCopyTest, AsMemoryBlockPrefixesZeros)
{
    const std::vector<uint8> bytes = Pattern(5000);
    dng_memory_stream s(gDefaultDNGMemoryAllocator);
    s.Put(bytes.data(), 5000);
    std::unique_ptr<dng_memory_block> block(s.AsMemoryBlock(gDefaultDNGMemoryAllocator, 3));
    ASSERT_EQ(block->LogicalSize(), 5003u);
    EXPECT_EQ(std::vector<uint8>(block->Buffer_uint8(), block->Buffer_uint8() + 3), std::vector<uint8>(3, 0));
    EXPECT_EQ(std::vector<uint8>(block->Buffer_uint8() + 3, block->Buffer_uint8() + 5003), bytes);

    dng_memory_stream empty(gDefaultDNGMemoryAllocator);
    std::unique_ptr<dng_memory_block> none(empty.AsMemoryBlock(gDefaultDNGMemoryAllocator));
    EXPECT_EQ(none->LogicalSize(), 0u);

    // Fresh blocks full of junk show whether the prefix of an empty stream
    // is cleared too.
    struct junk_allocator : dng_memory_allocator
    {
        dng_memory_block* Allocate(uint32 size) override
        {
            dng_memory_block* block = dng_memory_allocator::Allocate(size);
            std::memset(block->Buffer(), 0xA5, size);
            return block;
        }
    } junk;
    std::unique_ptr<dng_memory_block> prefixOnly(empty.AsMemoryBlock(junk, 4));
    ASSERT_EQ(prefixOnly->LogicalSize(), 4u);
    EXPECT_EQ(std::vector<uint8>(prefixOnly->Buffer_uint8(), prefixOnly->Buffer_uint8() + 4), std::vector<uint8>(4, 0));
}

TEST(StreamCopyTest, CopyToStreamMovesBothPositions)
{
    const std::vector<uint8> bytes = Pattern(160000);
    // Around the small-copy limit and well past the 64 KiB chunk.
    for (const uint64 count : {uint64(0), uint64(1000), uint64(1024), uint64(1025), uint64(150000)})
    {
        SCOPED_TRACE(count);
        recording_stream src(bytes);
        dng_memory_stream dst(gDefaultDNGMemoryAllocator);
        dst.Put_uint8(0xAB);
        src.SetReadPosition(7);
        src.CopyToStream(dst, count);
        EXPECT_EQ(src.Position(), 7 + count);
        EXPECT_EQ(dst.Position(), 1 + count);
        std::vector<uint8> expected{0xAB};
        expected.insert(expected.end(), bytes.begin() + 7, bytes.begin() + 7 + count);
        EXPECT_EQ(ReadAll(dst), expected);
    }

    recording_stream src(bytes);
    dng_memory_stream dst(gDefaultDNGMemoryAllocator);
    src.SetReadPosition(100000);
    ExpectError(dng_error_end_of_file, [&] { src.CopyToStream(dst, 70000); });
}

TEST(StreamCopyTest, DuplicateStreamMakesAnExactCopy)
{
    const std::vector<uint8> bytes = Pattern(70000);
    for (const size_t destLength : {0u, 10u, 200000u})
    {
        SCOPED_TRACE(destLength);
        dng_memory_stream src(gDefaultDNGMemoryAllocator);
        src.Put(bytes.data(), (uint32)bytes.size());
        recording_stream dst(std::vector<uint8>(destLength, 0x55));
        src.DuplicateStream(dst);
        EXPECT_EQ(dst.fBytes, bytes);
        EXPECT_EQ(dst.Length(), bytes.size());
    }
}

TEST(StreamCopyTest, DoubleBufferedStreamReadsTheWrappedStream)
{
    const std::vector<uint8> bytes = Pattern(30000);
    recording_stream inner(bytes);
    dng_stream_double_buffered outer(inner, 8192);
    EXPECT_EQ(outer.Length(), bytes.size());
    TempBigEndian big(outer);
    outer.SetReadPosition(8190);
    EXPECT_EQ(outer.Get_uint32(), (uint32)bytes[8190] << 24 | (uint32)bytes[8191] << 16 |
                                      (uint32)bytes[8192] << 8 | bytes[8193]);
    outer.SetReadPosition(29999);
    ExpectError(dng_error_end_of_file, [&] { outer.Get_uint16(); });
}

// ---------------------------------------------------------------------------
// Memory and file devices

TEST(MemoryStreamTest, PagesGrowWithTheLengthAndAreKeptWhenItShrinks)
{
    dng_memory_stream s(gDefaultDNGMemoryAllocator, nullptr, 65536);
    const std::vector<uint8> page = Pattern(65536);
    s.Put(page.data(), 65536);
    s.Flush();
    EXPECT_EQ(s.PageCount(), 1u);
    s.Put_uint8(7);
    s.Flush();
    EXPECT_EQ(s.PageCount(), 2u);

    s.SetLength(0);
    EXPECT_EQ(s.PageCount(), 2u);
    s.SetReadPosition(0);
    ExpectError(dng_error_end_of_file, [&] { s.Get_uint8(); });
}

TEST(MemoryStreamTest, PageListGrowsGeometrically)
{
    dng_memory_stream s(gDefaultDNGMemoryAllocator, nullptr, 72);
    s.SetLength(32 * 72);
    EXPECT_EQ(s.PageListCapacity(), 32u);
    s.SetLength(32 * 72 + 1);
    EXPECT_EQ(s.PageCount(), 33u);
    EXPECT_EQ(s.PageListCapacity(), 64u);
}

TEST(MemoryStreamTest, LengthLimitStopsGrowthWhenBytesReachThePages)
{
    dng_memory_stream s(gDefaultDNGMemoryAllocator);
    s.fLengthLimit = 1000;
    const std::vector<uint8> bytes = Pattern(1001);
    s.Put(bytes.data(), 1001);
    EXPECT_THAT(ExpectError(dng_error_end_of_file, [&] { s.Flush(); }),
                HasSubstr("dng_memory_stream::fLengthLimit"));

    dng_memory_stream ok(gDefaultDNGMemoryAllocator);
    ok.fLengthLimit = 1000;
    ok.Put(bytes.data(), 1000);
    EXPECT_EQ(ReadAll(ok), std::vector<uint8>(bytes.begin(), bytes.begin() + 1000));
}

TEST(MemoryStreamTest, LargeCopyFlushesFirstAndGoesPageByPage)
{
    dng_memory_stream src(gDefaultDNGMemoryAllocator, nullptr, 4096);
    const std::vector<uint8> bytes = Pattern(100000);
    src.Put(bytes.data(), 100000);
    src.SetWritePosition(99990);
    src.Put_uint32(0xDEADBEEF); // still in the dirty buffer
    std::vector<uint8> expected = ReadAll(src);
    ASSERT_NE(expected, bytes);

    src.SetWritePosition(99990);
    src.Put_uint32(0xCAFEF00D);
    src.SetReadPosition(0);
    recording_stream dst;
    src.CopyToStream(dst, 100000);
    dst.Flush();
    EXPECT_EQ(src.Position(), 100000u);
    std::memcpy(expected.data() + 99990, "\x0D\xF0\xFE\xCA", 4);
    if (!kHostIsLittleEndian)
        std::memcpy(expected.data() + 99990, "\xCA\xFE\xF0\x0D", 4);
    EXPECT_EQ(dst.fBytes, expected);

    src.SetReadPosition(1);
    ExpectError(dng_error_end_of_file, [&] { src.CopyToStream(dst, 100000); });
}

class FileStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fPath = testing::TempDir() + "dng_stream_test_XXXXXX";
        const int fd = mkstemp(fPath.data());
        ASSERT_GE(fd, 0);
        close(fd);
    }
    void TearDown() override { std::remove(fPath.c_str()); }

    std::string fPath;
};

TEST_F(FileStreamTest, MemoryAndFileStreamsAgreeOnTheSameWrites)
{
    const std::vector<uint8> bytes = Pattern(50000);
    auto writeAll = [&](dng_stream& s) {
        s.Put(bytes.data(), 3);
        s.Put_uint32(0x01020304);
        s.PutZeros(5000);
        s.Put(bytes.data(), 20000); // larger than the buffer
        s.SetWritePosition(9);
        s.Put_uint16(0xABCD); // overwrite inside the written range
        s.SetWritePosition(s.Length());
        s.Put_cstring("tail");
        s.PadAlign4();
        s.Put(bytes.data() + 1000, 30000);
        s.Flush();
    };

    dng_memory_stream mem(gDefaultDNGMemoryAllocator, nullptr, 4096);
    writeAll(mem);
    {
        dng_file_stream out(fPath.c_str(), true);
        writeAll(out);
        EXPECT_EQ(out.Length(), mem.Length());
    }

    dng_file_stream in(fPath.c_str());
    EXPECT_EQ(in.Length(), mem.Length());
    EXPECT_EQ(ReadAll(in), ReadAll(mem));

    // Typed reads at the same scattered positions agree as well.
    TempBigEndian b1(in);
    TempBigEndian b2(mem);
    for (const uint64 p : {uint64(0), uint64(3), uint64(8191), uint64(20001), mem.Length() - 4})
    {
        in.SetReadPosition(p);
        mem.SetReadPosition(p);
        EXPECT_EQ(in.Get_uint32(), mem.Get_uint32()) << p;
    }
}

TEST_F(FileStreamTest, OpenAndReadErrors)
{
    const std::string missing = fPath + "-missing";
    ExpectError(dng_error_open_file, [&] { dng_file_stream s(missing.c_str()); });

    dng_file_stream s(fPath.c_str());
    EXPECT_EQ(s.Length(), 0u);
    ExpectError(dng_error_end_of_file, [&] { s.Get_uint8(); });
    ExpectError(dng_error_unknown, [&] { s.SetLength(5); });
}

} // namespace
