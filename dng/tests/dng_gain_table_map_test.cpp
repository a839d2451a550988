#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

const real32 kWeights[5] = {0.25f, 0.5f, 0.25f, 0.0f, 0.0f};

std::unique_ptr<dng_gain_table_map> MakeMap(uint32 dataType, real32 gamma, real32 gainMin,
                                            real32 gainMax)
{
    auto map = std::make_unique<dng_gain_table_map>(
        gDefaultDNGMemoryAllocator, dng_point(2, 3), dng_point_real64(0.5, 0.25),
        dng_point_real64(0.1, 0.2), 4, kWeights, dataType, gamma, gainMin, gainMax);
    real32* t = map->Table();
    for (uint32 i = 0; i < map->SampleCount(); ++i)
        t[i] = 0.5f + (real32)i / 8.0f;
    return map;
}

std::vector<uint8> Write(const dng_gain_table_map& map, bool version2, bool bigEndian = false)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(bigEndian);
    map.PutStream(stream, version2);
    stream.Flush();
    std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(gDefaultDNGMemoryAllocator));
    return std::vector<uint8>(block->Buffer_uint8(),
                              block->Buffer_uint8() + block->LogicalSize());
}

std::unique_ptr<dng_gain_table_map> Read(const std::vector<uint8>& bytes, bool version2,
                                         bool bigEndian = false)
{
    dng_host host;
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    stream.SetSwapBytes(bigEndian);
    return std::unique_ptr<dng_gain_table_map>(
        dng_gain_table_map::GetStream(host, stream, version2));
}

TEST(GainTableMap, FormChoiceAndSizes)
{
    struct Case
    {
        uint32 dataType;
        real32 gamma;
        bool force;
        size_t size;
    } cases[] = {
        {3, 1.0f, false, 64 + 24 * 4},   {3, 1.0f, true, 80 + 24 * 4}, {3, 2.0f, false, 80 + 24 * 4},
        {2, 1.0f, false, 80 + 24 * 2},   {1, 1.0f, false, 80 + 24 * 2}, {0, 1.0f, false, 80 + 24},
    };
    for (const Case& c : cases)
    {
        auto map = MakeMap(c.dataType, c.gamma, 0.5f, 4.0f);
        EXPECT_EQ(Write(*map, c.force).size(), c.size) << c.dataType << " " << c.gamma;
        EXPECT_EQ(map->FitsVersion1(), c.dataType == 3 && c.gamma == 1.0f);
    }
}

TEST(GainTableMap, WriteReadWriteIsByteIdentical)
{
    for (uint32 dataType : {0u, 1u, 2u, 3u})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(dataType);
            auto map = MakeMap(dataType, 1.5f, 0.5f, 4.0f);
            const std::vector<uint8> first = Write(*map, true, bigEndian);
            auto read = Read(first, true, bigEndian);
            EXPECT_EQ(Write(*read, true, bigEndian), first);
            EXPECT_EQ(read->GetFingerprint(), map->GetFingerprint());
            EXPECT_EQ(read->Points(), map->Points());
            EXPECT_EQ(read->Spacing(), map->Spacing());
            EXPECT_EQ(read->EncodedData() != nullptr, dataType != 3);

            // Decoded gains are within one code step of the originals.
            const real32 step = dataType == 0 ? 3.5f / 255 : 3.5f / 65535;
            for (uint32 i = 0; i < map->SampleCount(); ++i)
                EXPECT_NEAR(read->Table()[i], map->Table()[i], dataType == 3 ? 0 : step);
        }
    }
}

TEST(GainTableMap, IntegerEncoding)
{
    auto map = MakeMap(0, 1.0f, 1.0f, 2.0f);
    real32* t = map->Table();
    t[0] = 1.0f;
    t[1] = 2.0f;
    t[2] = 1.5f;   // 127.5 rounds away from zero
    t[3] = 100.0f; // clamped
    const std::vector<uint8> bytes = Write(*map, false);
    EXPECT_EQ(bytes[80], 0);
    EXPECT_EQ(bytes[81], 255);
    EXPECT_EQ(bytes[82], 128);
    EXPECT_EQ(bytes[83], 255);

    auto flat = MakeMap(1, 1.0f, 2.0f, 2.0f);
    const std::vector<uint8> zeros = Write(*flat, false);
    for (size_t i = 80; i < zeros.size(); ++i)
        ASSERT_EQ(zeros[i], 0);
}

TEST(GainTableMap, HalfPrecisionConversion)
{
    struct Case
    {
        real32 value;
        uint16 half;
    } cases[] = {
        {1.0f, 0x3C00},       {-2.0f, 0xC000},         {65504.0f, 0x7BFF}, {65520.0f, 0x7C00},
        {1e-10f, 0x0000},     {6.0975552e-5f, 0x03FF}, {5.96e-8f, 0x0001},
        {1.0f + 1.0f / 2048, 0x3C01}, // tie rounds up in magnitude
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DNG_FloatToHalf_RoundHalfUp(c.value), c.half) << c.value;
        if (c.half != 0x7C00 && c.value != 1.0f + 1.0f / 2048 && c.value != 1e-10f &&
            c.value != 5.96e-8f)
        {
            EXPECT_EQ(DNG_HalfToFloat_Exact(c.half), c.value);
        }
    }
    EXPECT_EQ(DNG_HalfToFloat_Exact(0x0001), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(DNG_HalfToFloat_Exact(0x7C00)));
}

TEST(GainTableMap, ReaderChecks)
{
    auto good = MakeMap(3, 2.0f, 0.5f, 4.0f);
    const std::vector<uint8> base = Write(*good, true);

    auto patched = [&](size_t offset, const void* value, size_t size) {
        std::vector<uint8> b = base;
        std::memcpy(&b[offset], value, size);
        return b;
    };
    const real32 tiny = 1e-5f, huge = 5000.0f, zero = 0.0f, nan = NAN, lowGamma = 0.1f;
    const uint32 five = 5, none = 0;
    const uint16 halfInf = 0x7C00;

    struct Case
    {
        const char* name;
        std::vector<uint8> bytes;
        const char* message;
    } cases[] = {
        {"gamma", patched(68, &lowGamma, 4), "Gamma out of range in ProfileGainTableMap2"},
        {"data type", patched(64, &five, 4), "Unsupported DataType in ProfileGainTableMap2"},
        {"gain min", patched(72, &tiny, 4), "GainMin out of range in ProfileGainTableMap2"},
        {"gain max", patched(76, &huge, 4), "GainMax out of range in ProfileGainTableMap2"},
        {"no rows", patched(0, &none, 4), nullptr},
        {"no points", patched(40, &none, 4), nullptr},
        {"zero entry", patched(80, &zero, 4), "ProfileGainTableMap entry value out of range"},
        {"nan entry", patched(84, &nan, 4), "Invalid ProfileGainTableMap entry value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_test::ExpectDngMessage([&] { Read(c.bytes, true); }, dng_error_bad_format,
                                   c.message);
    }

    auto half = MakeMap(2, 1.0f, 0.5f, 4.0f);
    std::vector<uint8> halfBytes = Write(*half, false);
    std::memcpy(&halfBytes[80], &halfInf, 2);
    dng_test::ExpectDngMessage([&] { Read(halfBytes, true); }, dng_error_bad_format,
                               "Invalid ProfileGainTableMap entry value");

    // 4096 × 4096 cells claim 16 Mi gains: refused before any allocation.
    std::vector<uint8> big = base;
    const uint32 n4096 = 4096, one = 1;
    std::memcpy(&big[0], &n4096, 4);
    std::memcpy(&big[4], &n4096, 4);
    std::memcpy(&big[40], &one, 4);
    dng_test::ExpectDngMessage([&] { Read(big, true); }, dng_error_bad_format,
                               "too many points in gain table map");

    std::vector<uint8> truncated(base.begin(), base.end() - 1);
    EXPECT_THROW(Read(truncated, true), dng_exception);

    // A first-form record reads as 32-bit floats with unit gamma and range.
    auto v1 = Read(Write(*MakeMap(3, 1.0f, 1.0f, 1.0f), false), false);
    EXPECT_TRUE(v1->FitsVersion1());
    EXPECT_EQ(v1->GainMin(), 1.0f);
}

TEST(GainTableMap, InvertedRangeAndDigest)
{
    // The range check of the constructor allows an inverted integer range,
    // which the writer must refuse.
    auto inverted = MakeMap(1, 1.0f, 2.0f, 1.0f);
    dng_test::ExpectDngMessage([&] { Write(*inverted, false); }, dng_error_unknown,
                               "Expected fGainMax >= fGainMin");

    auto a = MakeMap(3, 1.0f, 1.0f, 1.0f);
    dng_md5_printer_le_stream direct;
    a->PutStream(direct, false);
    direct.Flush();
    EXPECT_EQ(a->GetFingerprint(), direct.Result());

    dng_md5_printer withTag;
    a->AddDigest(withTag);
    dng_md5_printer expected;
    expected.Process("ProfileGainTableMap", 19);
    expected.Process(a->GetFingerprint().data, 16);
    EXPECT_EQ(withTag.Result(), expected.Result());

    auto b = MakeMap(3, 2.0f, 1.0f, 1.0f);
    EXPECT_NE(a->GetFingerprint(), b->GetFingerprint());
}

TEST(GainTableMap, ConstructorChecks)
{
    struct Case
    {
        uint32 dataType;
        real32 gamma, gainMin, gainMax;
        const char* message;
    } cases[] = {
        {4, 1, 1, 1, "Unsupported DataType"},
        {3, 9, 1, 1, "Gamma out of range"},
        {3, 1, 0, 1, "GainMin out of range"},
        {3, 1, 1, 4097, "GainMax out of range"},
    };
    for (const Case& c : cases)
        dng_test::ExpectDngMessage([&] { MakeMap(c.dataType, c.gamma, c.gainMin, c.gainMax); },
                                   dng_error_unknown, c.message);
}

} // namespace
