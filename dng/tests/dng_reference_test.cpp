// Reference routines of the memory and area families, called through the
// table as every caller does.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_lossless_jpeg.h"
#include "dng/dng_reference.h"
#include "dng/tests/dng_expect_error.h"

namespace {

constexpr real32 kInf = std::numeric_limits<real32>::infinity();
constexpr real32 kNaN = std::numeric_limits<real32>::quiet_NaN();

TEST(DngSuiteTable, SlotsHoldTheirRoutinesInOrder)
{
    // The initializer is positional: a swapped pair would compile silently
    // when the two slots share a signature.
    const void* expected[kDNGSuiteSlotCount] = {
        (void*)RefZeroBytes,          (void*)RefCopyBytes,         (void*)RefSwapBytes16,
        (void*)RefSwapBytes32,        (void*)RefSetArea8,          (void*)RefSetArea16,
        (void*)RefSetArea32,          (void*)RefCopyArea8,         (void*)RefCopyArea16,
        (void*)RefCopyArea32,         (void*)RefCopyArea8_16,      (void*)RefCopyArea8_S16,
        (void*)RefCopyArea8_32,       (void*)RefCopyArea16_S16,    (void*)RefCopyArea16_32,
        (void*)RefCopyArea8_R32,      (void*)RefCopyArea16_R32,    (void*)RefCopyAreaS16_R32,
        (void*)RefCopyAreaR32_8,      (void*)RefCopyAreaR32_16,    (void*)RefCopyAreaR32_S16,
        (void*)RefRepeatArea8,        (void*)RefRepeatArea16,      (void*)RefRepeatArea32,
        (void*)RefShiftRight16,       (void*)RefInterpolateRow16,  (void*)RefInterpolateRow32,
        (void*)RefABCtoRGB,           (void*)RefABCDtoRGB,         (void*)RefHueSatMap,
        (void*)RefRGBtoGray,          (void*)RefRGBtoRGB,          (void*)RefTable1D,
        (void*)RefRGBTone,            (void*)RefResampleVertical16, (void*)RefResampleVertical32,
        (void*)RefResampleHorizontal16, (void*)RefResampleHorizontal32, (void*)RefEqualBytes,
        (void*)RefEqualArea8,         (void*)RefEqualArea16,       (void*)RefEqualArea32,
        (void*)RefMakeRadialMask16,   (void*)RefMultiplyByMask16,  (void*)RefMultiplyByMask32,
        (void*)RefMapArea16,          (void*)RefMapPolynomial32,   (void*)DecodeLosslessJPEG,
        (void*)EncodeLosslessJPEG,    (void*)RefGainTableMap,      (void*)RefRGBTable3D,
        (void*)RefRGBTable1D,
    };
    void* actual[kDNGSuiteSlotCount];
    std::memcpy(actual, &gDNGSuite, sizeof(actual));
    for (uint32 slot = 0; slot < kDNGSuiteSlotCount; slot++)
        EXPECT_EQ(actual[slot], expected[slot]) << "slot " << slot;
}

TEST(DngSuiteBytes, ZeroCopySwapAndCompare)
{
    uint8 a[7] = {1, 2, 3, 4, 5, 6, 7};
    uint8 b[7] = {};
    gDNGSuite.CopyBytes(a, b, 7);
    EXPECT_TRUE(gDNGSuite.EqualBytes(a, b, 7));
    b[6] = 9;
    EXPECT_FALSE(gDNGSuite.EqualBytes(a, b, 7));
    EXPECT_TRUE(gDNGSuite.EqualBytes(a, b, 6));
    EXPECT_TRUE(gDNGSuite.EqualBytes(nullptr, nullptr, 0));
    gDNGSuite.ZeroBytes(a + 1, 5);
    const uint8 zeroed[7] = {1, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(std::memcmp(a, zeroed, 7), 0);

    uint16 s16[3] = {0x1234, 0xFF00, 0x0001};
    gDNGSuite.SwapBytes16(s16, 3);
    EXPECT_EQ(s16[0], 0x3412);
    EXPECT_EQ(s16[1], 0x00FF);
    EXPECT_EQ(s16[2], 0x0100);
    uint32 s32[2] = {0x12345678u, 0xFF000001u};
    gDNGSuite.SwapBytes32(s32, 2);
    EXPECT_EQ(s32[0], 0x78563412u);
    EXPECT_EQ(s32[1], 0x010000FFu);
}

TEST(DngSuiteArea, SetAreaFollowsNegativeStepsAndLeavesGaps)
{
    // 3 rows x 3 cols x 2 planes, interleaved, addressed bottom-up (row step
    // -6 from the last row); only columns 0 and 2 (col step 2) are set.
    std::vector<uint16> buf(18, 7);
    gDNGSuite.SetArea16(buf.data() + 12, 0xABCD, 3, 2, 2, -6, 4, 1);
    for (uint32 r = 0; r < 3; r++)
        for (uint32 c = 0; c < 3; c++)
            for (uint32 p = 0; p < 2; p++)
                EXPECT_EQ(buf[r * 6 + c * 2 + p], c == 1 ? 7 : 0xABCD) << r << c << p;

    // A plane step of 0 rewrites the same sample; counts of 0 write nothing.
    uint32 one[2] = {0, 0};
    gDNGSuite.SetArea32(one, 5, 1, 1, 4, 0, 0, 0);
    EXPECT_EQ(one[0], 5u);
    EXPECT_EQ(one[1], 0u);
    uint8 untouched = 3;
    gDNGSuite.SetArea8(&untouched, 9, 0, 1, 1, 1, 1, 1);
    gDNGSuite.SetArea8(&untouched, 9, 1, 0, 1, 1, 1, 1);
    gDNGSuite.SetArea8(&untouched, 9, 1, 1, 0, 1, 1, 1);
    EXPECT_EQ(untouched, 3);
}

TEST(DngSuiteArea, CopyTransposesAndFlipsWithItsOwnSteps)
{
    // A 2 x 3 planar source copied into a 3 x 2 destination with rows and
    // columns swapped and the destination's rows running upward.
    const uint8 src[6] = {1, 2, 3, 4, 5, 6};
    uint8 dst[6] = {};
    gDNGSuite.CopyArea8(src, dst + 4, 2, 3, 1, 3, 1, 0, 1, -2, 0);
    // Source row r lands in destination column r, source column c in
    // destination row 2 - c.
    const uint8 expected[6] = {3, 6, 2, 5, 1, 4};
    EXPECT_EQ(std::memcmp(dst, expected, 6), 0);
}

TEST(DngSuiteArea, WideningAndSignedConversions)
{
    const uint8 s8[3] = {0, 128, 255};
    uint16 d16[3];
    gDNGSuite.CopyArea8_16(s8, d16, 1, 3, 1, 3, 1, 1, 3, 1, 1);
    EXPECT_EQ(d16[2], 255);
    uint32 d32[3];
    gDNGSuite.CopyArea8_32(s8, d32, 1, 3, 1, 3, 1, 1, 3, 1, 1);
    EXPECT_EQ(d32[1], 128u);

    int16 ds[3];
    gDNGSuite.CopyArea8_S16(s8, ds, 1, 3, 1, 3, 1, 1, 3, 1, 1);
    EXPECT_EQ(ds[0], -32768);
    EXPECT_EQ(ds[1], -32640);
    EXPECT_EQ(ds[2], -32513);

    const uint16 s16[4] = {0, 32768, 65535, 1};
    int16 dS16[4];
    gDNGSuite.CopyArea16_S16(s16, dS16, 1, 4, 1, 4, 1, 1, 4, 1, 1);
    EXPECT_EQ(dS16[0], -32768);
    EXPECT_EQ(dS16[1], 0);
    EXPECT_EQ(dS16[2], 32767);
    EXPECT_EQ(dS16[3], -32767);
    // The same routine maps signed back to unsigned.
    uint16 back[4];
    gDNGSuite.CopyArea16_S16((const uint16*)dS16, (int16*)back, 1, 4, 1, 4, 1, 1, 4, 1, 1);
    EXPECT_EQ(std::memcmp(back, s16, sizeof(back)), 0);

    uint32 d1632[2];
    gDNGSuite.CopyArea16_32(s16 + 2, d1632, 1, 2, 1, 2, 1, 1, 2, 1, 1);
    EXPECT_EQ(d1632[0], 65535u);
    EXPECT_EQ(d1632[1], 1u);
}

TEST(DngSuiteArea, IntegerToFloatUsesTheRangeReciprocal)
{
    const uint8 s8[2] = {255, 51};
    real32 f[2];
    gDNGSuite.CopyArea8_R32(s8, f, 1, 2, 1, 2, 1, 1, 2, 1, 1, 255);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 51.0f * (1.0f / 255.0f));

    const uint16 s16[2] = {65535, 1000};
    gDNGSuite.CopyArea16_R32(s16, f, 1, 2, 1, 2, 1, 1, 2, 1, 1, 65535);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 1000.0f * (1.0f / 65535.0f));

    const int16 sS16[2] = {-32768, 32767};
    gDNGSuite.CopyAreaS16_R32(sS16, f, 1, 2, 1, 2, 1, 1, 2, 1, 1, 65535);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 1.0f);
}

TEST(DngSuiteArea, FloatToIntegerClipsAndRoundsHalfUp)
{
    const real32 halfStep = 0.5f / 65535.0f; // nearest float: rounds up to 1
    struct Case
    {
        real32 in;
        uint16 out16;
        uint8 out8;
    };
    const Case cases[] = {
        {1.0f, 65535, 255},   {1.5f, 65535, 255},   {kInf, 65535, 255}, {0.0f, 0, 0},
        {-0.0f, 0, 0},        {-3.0f, 0, 0},        {-kInf, 0, 0},      {kNaN, 0, 0},
        {halfStep, 1, 0},     {0.5f, 32768, 128},   {0.25f, 16384, 64},
    };
    for (const Case& c : cases)
    {
        uint16 d16 = 7;
        uint8 d8 = 7;
        int16 dS = 7;
        gDNGSuite.CopyAreaR32_16(&c.in, &d16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 65535);
        gDNGSuite.CopyAreaR32_8(&c.in, &d8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 255);
        gDNGSuite.CopyAreaR32_S16(&c.in, &dS, 1, 1, 1, 1, 1, 1, 1, 1, 1, 65535);
        EXPECT_EQ(d16, c.out16) << c.in;
        EXPECT_EQ(d8, c.out8) << c.in;
        EXPECT_EQ((uint16)dS, (uint16)(c.out16 ^ 0x8000)) << c.in;
    }
}

TEST(DngSuiteArea, RepeatTilesThePatternFromItsPhase)
{
    // 2 x 2 pattern (a b / c d), phase (1, 0) over 3 x 3: rows c d c / a b a / c d c.
    const uint8 pattern[2 * 5] = {'a', 'b', 0, 0, 0, 'c', 'd', 0, 0, 0};
    uint8 dst[3 * 5] = {};
    gDNGSuite.RepeatArea8(pattern, dst, 3, 3, 1, 5, 1, 0, 2, 2, 1, 0);
    const char* rows[3] = {"cdc", "aba", "cdc"};
    for (uint32 r = 0; r < 3; r++)
        for (uint32 c = 0; c < 3; c++)
            EXPECT_EQ(dst[r * 5 + c], (uint8)rows[r][c]) << r << c;

    // Same pattern with 2 planes in 16-bit, phase (0, 1), 1 row x 3 columns.
    const uint16 p16[4] = {10, 11, 20, 21}; // 1 x 2 pixels, 2 planes each
    uint16 d16[6] = {};
    gDNGSuite.RepeatArea16(p16, d16, 1, 3, 2, 4, 2, 1, 1, 2, 0, 1);
    const uint16 e16[6] = {20, 21, 10, 11, 20, 21};
    EXPECT_EQ(std::memcmp(d16, e16, sizeof(e16)), 0);
}

TEST(DngSuiteArea, ShiftRightIsLogicalAndClearsWideShifts)
{
    struct Case
    {
        uint32 shift;
        uint16 out;
    };
    const Case cases[] = {{0, 0xF0F1}, {4, 0x0F0F}, {15, 1}, {16, 0}, {31, 0}};
    for (const Case& c : cases)
    {
        uint16 v[2] = {0xF0F1, 0xF0F1};
        gDNGSuite.ShiftRight16(v, 1, 2, 1, 2, 1, 1, c.shift);
        EXPECT_EQ(v[0], c.out) << c.shift;
        EXPECT_EQ(v[1], c.out) << c.shift;
    }
}

TEST(DngSuiteArea, EqualityFindsTheLastDifferenceAcrossLayouts)
{
    // a is planar 2 x 3 x 2, b the same samples interleaved and bottom-up.
    uint32 a[12];
    uint32 b[12];
    for (uint32 r = 0; r < 2; r++)
        for (uint32 c = 0; c < 3; c++)
            for (uint32 p = 0; p < 2; p++)
            {
                a[p * 6 + r * 3 + c] = r * 100 + c * 10 + p;
                b[(1 - r) * 6 + c * 2 + p] = r * 100 + c * 10 + p;
            }
    EXPECT_TRUE(gDNGSuite.EqualArea32(a, b + 6, 2, 3, 2, 3, 1, 6, -6, 2, 1));
    b[5] ^= 1; // row 1 (stored first), column 2, plane 1: the last sample compared
    EXPECT_FALSE(gDNGSuite.EqualArea32(a, b + 6, 2, 3, 2, 3, 1, 6, -6, 2, 1));
    EXPECT_TRUE(gDNGSuite.EqualArea32(a, b + 6, 0, 3, 2, 3, 1, 6, -6, 2, 1));
    EXPECT_TRUE(gDNGSuite.EqualArea32(a, b + 6, 2, 3, 0, 3, 1, 6, -6, 2, 1));

    const uint8 x8[3] = {1, 2, 3};
    const uint8 y8[3] = {1, 2, 4};
    EXPECT_TRUE(gDNGSuite.EqualArea8(x8, y8, 1, 2, 1, 3, 1, 1, 3, 1, 1));
    EXPECT_FALSE(gDNGSuite.EqualArea8(x8, y8, 1, 3, 1, 3, 1, 1, 3, 1, 1));
    const uint16 x16[2] = {5, 6};
    const uint16 y16[2] = {6, 5};
    EXPECT_TRUE(gDNGSuite.EqualArea16(x16, y16 + 1, 1, 2, 1, 2, 1, 1, 2, -1, 1));
    EXPECT_FALSE(gDNGSuite.EqualArea16(x16, y16, 1, 2, 1, 2, 1, 1, 2, 1, 1));
}

} // namespace
