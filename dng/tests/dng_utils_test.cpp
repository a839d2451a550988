#include "dng/dng_utils.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

TEST(Utils, RoundInt32RoundsHalvesAwayFromZeroWithinRange)
{
    const struct
    {
        real64 x;
        int32 expected;
    } cases[] = {{2.5, 3},
                 {-2.5, -3},
                 {0.0, 0},
                 {-0.0, 0},
                 {0.49999, 0},
                 {-0.5, -1},
                 {2147483647.4, 2147483647},
                 {-2147483648.4, std::numeric_limits<int32>::min()}};
    for (const auto& c : cases)
        EXPECT_EQ(Round_int32(c.x), c.expected) << c.x;

    for (real64 bad : {2147483647.5, -2147483648.5, std::nan(""), HUGE_VAL})
        ExpectDngError([bad] { Round_int32(bad); }, dng_error_unknown, "Overflow in Round_int32");
}

TEST(Utils, FloorUint32ClampsNegativesAndRejectsTooLarge)
{
    EXPECT_EQ(Floor_uint32(-5.5), 0u);
    EXPECT_EQ(Floor_uint32(3.99), 3u);
    EXPECT_EQ(Floor_uint32(4294967295.99), 4294967295u);
    EXPECT_EQ(Round_uint32(2.5), 3u);
    for (real64 bad : {4294967296.0, std::nan("")})
        ExpectDngError([bad] { Floor_uint32(bad); }, dng_error_unknown, "Overflow in Floor_uint32");
}

TEST(Utils, PinKeepsNaNInsideTheRange)
{
    EXPECT_EQ(Pin_real32(std::nanf("")), 0.0f);
    EXPECT_EQ(Pin_real64(0.0, std::nan(""), 5.0), 0.0);
    EXPECT_EQ(Pin_real64(-1.0, 7.0, 5.0), 5.0);
    EXPECT_EQ(Pin_uint16(-3), 0);
    EXPECT_EQ(Pin_uint16(70000), 65535);
    EXPECT_EQ(Pin_int32(2, 1, 4), 2);
    EXPECT_EQ(Abs_int32(-7), 7);
}

TEST(Utils, ByteSwapping)
{
    EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
    EXPECT_EQ(SwapBytes64(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(SwapBytesReal64(SwapBytesReal64(1.25)), 1.25);
    uint32 words[2] = {0x11223344u, 0xAABBCCDDu};
    DoSwapBytes32(words, 2);
    EXPECT_EQ(words[1], 0xDDCCBBAAu);
}

} // namespace
