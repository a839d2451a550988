#include "dng/dng_rect.h"

#include <limits>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

constexpr int32 kMin32 = std::numeric_limits<int32>::min();
constexpr int32 kMax32 = std::numeric_limits<int32>::max();

TEST(Rect, ConstructorRejectsExtentsBeyondInt32)
{
    ExpectDngError([] { dng_rect r(kMin32, 0, 1, 1); }, dng_error_unknown,
                   "Overflow in dng_rect constructor");
    ExpectDngError([] { dng_rect r(0, -2, 1, kMax32); }, dng_error_unknown,
                   "Overflow in dng_rect constructor");
    ExpectDngError([] { dng_rect r(0x80000000u, 1u); }, dng_error_unknown,
                   "Overflow in dng_rect constructor");

    const dng_rect inverted(5, 0, 2, 3);
    EXPECT_TRUE(inverted.IsEmpty());
    EXPECT_EQ(inverted.H(), 0u);
    EXPECT_EQ(dng_rect(3u, 4u), dng_rect(0, 0, 3, 4));
}

TEST(Rect, WidthAndHeight)
{
    EXPECT_EQ(dng_rect(10, 20, 30, 25).W(), 5u);
    EXPECT_EQ(dng_rect(10, 20, 30, 25).H(), 20u);
    EXPECT_EQ(dng_rect(0, 5, 1, 2).W(), 0u);

    // Such a rectangle cannot be constructed, but the fields are public and
    // geometry code fills them directly.
    dng_rect wide;
    wide.l = kMin32;
    wide.r = kMax32;
    ExpectDngError([&] { wide.W(); }, dng_error_unknown, "Overflow computing rectangle width");
    dng_rect tall;
    tall.t = -2;
    tall.b = kMax32;
    ExpectDngError([&] { tall.H(); }, dng_error_unknown, "Overflow computing rectangle height");
}

TEST(Rect, IntersectionAndUnion)
{
    const dng_rect a(0, 0, 10, 10);
    const dng_rect b(5, 5, 20, 8);
    const dng_rect empty(3, 3, 3, 9);

    EXPECT_EQ(a & b, dng_rect(5, 5, 10, 8));
    EXPECT_EQ(a & dng_rect(10, 0, 20, 10), dng_rect()) << "touching along an edge";
    EXPECT_EQ(a & dng_rect(50, 50, 60, 60), dng_rect());

    EXPECT_EQ(a | b, dng_rect(0, 0, 20, 10));
    EXPECT_EQ(empty | b, b);
    EXPECT_EQ(b | empty, b);
    const dng_rect otherEmpty(7, 1, 2, 2);
    EXPECT_EQ(empty | otherEmpty, otherEmpty) << "the second operand unchanged";

    dng_rect c = a;
    c &= b;
    EXPECT_EQ(c, dng_rect(5, 5, 10, 8));
    EXPECT_TRUE(dng_rect().IsZero());
    EXPECT_FALSE(c.IsZero());
}

TEST(Rect, OffsetIsChecked)
{
    EXPECT_EQ(dng_rect(1, 2, 3, 4) + dng_point(10, -20), dng_rect(11, -18, 13, -16));
    EXPECT_EQ(dng_rect(1, 2, 3, 4) - dng_point(1, 2), dng_rect(0, 0, 2, 2));
    ExpectDngError([] { dng_rect(0, 0, 10, 10) + dng_point(kMax32 - 5, 0); }, dng_error_unknown,
                   "Overflow in dng_rect constructor");
    ExpectDngError([] { dng_rect(0, 0, 10, 10) - dng_point(0, kMin32); }, dng_error_unknown,
                   "Overflow in dng_rect constructor");
    EXPECT_EQ(dng_rect(2, 3, 12, 8).Size(), dng_point(10, 5));
}

TEST(Point, ArithmeticIsChecked)
{
    EXPECT_EQ(dng_point(1, 2) + dng_point(3, 4), dng_point(4, 6));
    EXPECT_EQ(dng_point(1, 2) - dng_point(3, 4), dng_point(-2, -2));
    ExpectDngError([] { dng_point(kMax32, 0) + dng_point(1, 0); }, dng_error_overflow,
                   "Arithmetic overflow in SafeAdd");
    ExpectDngError([] { dng_point(0, kMin32) - dng_point(0, 1); }, dng_error_overflow,
                   "Arithmetic overflow in SafeInt32Sub");
}

TEST(RectReal64, RoundUsesHalfAwayFromZero)
{
    EXPECT_EQ(dng_rect_real64(2.5, -2.5, 0.0, 7.49).Round(), dng_rect(3, -3, 0, 7));
    ExpectDngError([] { dng_rect_real64(0, 0, 3e9, 1).Round(); }, dng_error_unknown,
                   "Overflow in Round_int32");
    ExpectDngError([] { dng_rect_real64(-2e9, 0, 2e9, 1).Round(); }, dng_error_unknown,
                   "Overflow in dng_rect constructor");
}

TEST(RectReal64, SetOperationsAndBounds)
{
    const dng_rect_real64 a(0, 0, 1, 1);
    const dng_rect_real64 b(0.5, 0.5, 2, 2);
    EXPECT_EQ(a & b, dng_rect_real64(0.5, 0.5, 1, 1));
    EXPECT_EQ(a & dng_rect_real64(1, 0, 2, 1), dng_rect_real64());
    EXPECT_EQ(a | b, dng_rect_real64(0, 0, 2, 2));
    EXPECT_EQ(dng_rect_real64(1, 1, 1, 5) | b, b);
    EXPECT_TRUE(dng_rect_real64().IsZero());

    const dng_rect_real64 bounds =
        BoundsOfPoints(dng_point_real64(3, -1), dng_point_real64(-2, 4), dng_point_real64(0.5, 0.5),
                       dng_point_real64(1, 9));
    EXPECT_EQ(bounds, dng_rect_real64(-2, -1, 3, 9));
}

} // namespace
