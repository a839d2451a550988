#include "dng/dng_rational.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

TEST(Rational, UnsignedSetChoosesTheDenominatorFromTheValue)
{
    const struct
    {
        real64 x;
        uint32 dd;
        uint32 n, d;
    } cases[] = {
        {0.5, 0, 536870912, 1073741824},
        {100000.0, 0, 100000, 1},
        {1.5, 0, 49152, 32768},
        {32768.0, 0, 32768, 1},
        {1.0, 0, 32768, 32768},
        {-1.0, 0, 0, 1073741824},
        {0.0, 0, 0, 1073741824},
        {2.5, 10, 25, 10},
        {0.26, 100, 26, 100},
        {4294967295.4, 1, 4294967295u, 1},
    };
    for (const auto& c : cases)
    {
        dng_urational r;
        r.Set_real64(c.x, c.dd);
        EXPECT_EQ(r, dng_urational(c.n, c.d)) << c.x << " got " << r.n << "/" << r.d;
    }
}

TEST(Rational, SignedSetRoundsHalvesAwayFromZero)
{
    const struct
    {
        real64 x;
        int32 dd;
        int32 n, d;
    } cases[] = {
        {-0.25, 0, -268435456, 1073741824}, {-1.5, 0, -49152, 32768}, {0.0, 0, 0, 1073741824},
        {-40000.0, 0, -40000, 1},           {-2.5, 1, -3, 1},         {2.5, 1, 3, 1},
    };
    for (const auto& c : cases)
    {
        dng_srational r;
        r.Set_real64(c.x, c.dd);
        EXPECT_EQ(r, dng_srational(c.n, c.d)) << c.x << " got " << r.n << "/" << r.d;
    }
}

TEST(Rational, SetOverflowFailsAndKeepsTheOldValue)
{
    dng_urational u(7, 3);
    ExpectDngError([&] { u.Set_real64(4294967296.0, 1); }, dng_error_unknown,
                   "Overflow in Floor_uint32");
    ExpectDngError([&] { u.Set_real64(std::nan(""), 0); }, dng_error_unknown,
                   "Overflow in Floor_uint32");
    EXPECT_EQ(u, dng_urational(7, 3));

    dng_srational s(-7, 3);
    ExpectDngError([&] { s.Set_real64(2147483648.0, 1); }, dng_error_unknown,
                   "Overflow in Round_int32");
    ExpectDngError([&] { s.Set_real64(-2147483649.0, 1); }, dng_error_unknown,
                   "Overflow in Round_int32");
    EXPECT_EQ(s, dng_srational(-7, 3));
    s.Set_real64(-2147483648.0, 1);
    EXPECT_EQ(s.n, std::numeric_limits<int32>::min());
}

TEST(Rational, AsRealTreatsZeroDenominatorAsAbsent)
{
    EXPECT_EQ(dng_urational(5, 0).As_real64(), 0.0);
    EXPECT_EQ(dng_srational(-5, 0).As_real64(), 0.0);
    EXPECT_EQ(dng_urational(4294967295u, 2).As_real64(), 2147483647.5);
    EXPECT_EQ(dng_srational(-3, 4).As_real64(), -0.75);
    EXPECT_EQ(dng_srational(3, -4).As_real64(), -0.75);
    EXPECT_FALSE(dng_urational().IsValid());
}

TEST(Rational, ReduceByFactorNeedsBothTermsDivisible)
{
    dng_urational u(40, 16);
    u.ReduceByFactor(2);
    EXPECT_EQ(u, dng_urational(5, 2));

    dng_urational zero(0, 8);
    zero.ReduceByFactor(2);
    EXPECT_EQ(zero, dng_urational(0, 1));

    dng_urational absent(6, 0);
    absent.ReduceByFactor(2);
    EXPECT_EQ(absent, dng_urational(6, 0));

    dng_srational s(-12, 18);
    s.ReduceByFactor(3);
    EXPECT_EQ(s, dng_srational(-4, 6));

    // A negative factor must not spin on an absent value.
    dng_srational sabsent(0, 0);
    sabsent.ReduceByFactor(-2);
    EXPECT_EQ(sabsent, dng_srational(0, 0));
}

TEST(Rational, ScaleByIsExactWherePossible)
{
    const struct
    {
        uint32 n, d;
        real64 x;
        uint32 rn, rd;
    } cases[] = {
        {1, 3, 3.0, 1, 1},  // denominator divisible by the factor
        {6, 4, 0.5, 3, 4},  // reduced to 3/2, then the denominator doubles
        {1, 3, 0.1, 1, 30}, // 1/x whole: denominator times 10
        {2, 3, 1.5, 1, 1},  // inexact: 32768/32768 reduced by 2
        {5, 7, 1.0, 5, 7},  // unchanged
        {12, 4, 1.0, 3, 1}, // normalised to a whole number
        {4, 1, 0.5, 2, 1},  // numerator divisible by 2
        {3, 0, 2.0, 3, 0},  // absent stays absent
        {3, 5, 0.0, 0, 1},  // non-positive factor gives 0/1
        {3, 5, -2.0, 0, 1},
    };
    for (const auto& c : cases)
    {
        dng_urational r(c.n, c.d);
        r.ScaleBy(c.x);
        EXPECT_EQ(r, dng_urational(c.rn, c.rd))
            << c.n << "/" << c.d << " * " << c.x << " got " << r.n << "/" << r.d;
    }
}

TEST(Rational, ScaleByBeyondTheRangeFails)
{
    // 4e9 * 2 does not fit: the whole-number path falls back to the
    // inexact one, whose Set_real64 overflows.
    dng_urational r(4000000000u, 1);
    ExpectDngError([&] { r.ScaleBy(2.0); }, dng_error_unknown, "Overflow in Floor_uint32");
    dng_urational s(1, 1);
    ExpectDngError([&] { s.ScaleBy(1e10); }, dng_error_unknown, "Overflow in Floor_uint32");
}

} // namespace
