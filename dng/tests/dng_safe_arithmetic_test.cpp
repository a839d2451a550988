#include "dng/dng_safe_arithmetic.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

namespace
{

constexpr int32 kMin32 = std::numeric_limits<int32>::min();
constexpr int32 kMax32 = std::numeric_limits<int32>::max();
constexpr uint32 kMaxU32 = std::numeric_limits<uint32>::max();
constexpr uint64 kMaxU64 = std::numeric_limits<uint64>::max();

using dng_test::ExpectDngError;

struct ThrowCase
{
    const char* name;
    std::function<void()> call;
    dng_error_code code;
    const char* detail;
};

TEST(SafeArithmetic, OverflowsThrowWithTheOperationsDetail)
{
    const char* add = "Arithmetic overflow in SafeAdd";
    const char* sub = "Arithmetic overflow in SafeInt32Sub";
    const char* mult = "Arithmetic overflow in SafeUnsignedMult";
    const ThrowCase cases[] = {
        {"int add max+1", [] { SafeAdd(kMax32, 1); }, dng_error_overflow, add},
        {"int add min-1", [] { SafeAdd(kMin32, -1); }, dng_error_overflow, add},
        {"uint add carry", [] { SafeAdd(kMaxU32, 1u); }, dng_error_overflow, add},
        {"uint64 add carry", [] { SafeAdd(kMaxU64, (uint64)1); }, dng_error_overflow, add},
        {"sub min-1", [] { SafeInt32Sub(kMin32, 1); }, dng_error_overflow, sub},
        {"sub 0-min", [] { SafeInt32Sub(0, kMin32); }, dng_error_overflow, sub},
        {"uint sub below zero", [] { SafeUint32Sub(3, 4); }, dng_error_overflow, sub},
        {"mult 2^16*2^16", [] { SafeUnsignedMult(65536u, 65536u); }, dng_error_overflow, mult},
        {"mult 3 factors", [] { SafeUnsignedMult(65536u, 256u, 256u); }, dng_error_overflow, mult},
        {"mult 4 factors", [] { SafeUnsignedMult(2u, 65536u, 256u, 256u); }, dng_error_overflow,
         mult},
        {"mult 64", [] { SafeUnsignedMult((uint64)1 << 32, (uint64)1 << 32); }, dng_error_overflow,
         mult},
        {"int32 mult", [] { SafeInt32Mult(65536, 32768); }, dng_error_overflow,
         "Arithmetic overflow in SafeInt32Mult"},
        {"int32 mult min*-1", [] { SafeInt32Mult(kMin32, -1); }, dng_error_overflow,
         "Arithmetic overflow in SafeInt32Mult"},
        {"divide by zero", [] { SafeUint32DivideUp(5, 0); }, dng_error_unknown, "Division by zero"},
        {"round up multiple 0", [] { RoundUpUint32ToMultiple(5, 0); }, dng_error_unknown,
         "multiple_of is zero in RoundUpUint32ToMultiple"},
        {"round up overflow", [] { RoundUpUint32ToMultiple(kMaxU32, 2); }, dng_error_overflow, add},
        {"uint to int", [] { ConvertUint32ToInt32(0x80000000u); }, dng_error_overflow,
         "Arithmetic overflow in ConvertUint32ToInt32"},
        {"double to int 2^31", [] { ConvertDoubleToInt32(2147483648.0); }, dng_error_overflow,
         "Arithmetic overflow in ConvertDoubleToInt32"},
        {"double to int low", [] { ConvertDoubleToInt32(-2147483649.0); }, dng_error_overflow,
         "Arithmetic overflow in ConvertDoubleToInt32"},
        {"double to int NaN", [] { ConvertDoubleToInt32(std::nan("")); }, dng_error_overflow,
         "Arithmetic overflow in ConvertDoubleToInt32"},
        {"double to uint -0.5", [] { ConvertDoubleToUint32(-0.5); }, dng_error_overflow,
         "Arithmetic overflow in ConvertDoubleToUint32"},
        {"double to uint 2^32", [] { ConvertDoubleToUint32(4294967296.0); }, dng_error_overflow,
         "Arithmetic overflow in ConvertDoubleToUint32"},
        {"double to uint NaN", [] { ConvertDoubleToUint32(std::nan("")); }, dng_error_overflow,
         "Arithmetic overflow in ConvertDoubleToUint32"},
        {"safe uint from negative", [] { dng_safe_uint32 x(dng_safe_int32(-1)); },
         dng_error_overflow, "Overflow in dng_safe_uint32"},
        {"safe int from big uint", [] { dng_safe_int32 x(dng_safe_uint32(0x80000000u)); },
         dng_error_unknown, "Overflow in Set_uint32"},
        {"safe uint add", [] { dng_safe_uint32(kMaxU32) + dng_safe_uint32(1); }, dng_error_overflow,
         "Overflow in dng_safe_uint32"},
        {"safe uint sub", [] { dng_safe_uint32(1) - dng_safe_uint32(2); }, dng_error_overflow,
         "Overflow in dng_safe_uint32"},
        {"safe uint mult", [] { dng_safe_uint32(65536) * dng_safe_uint32(65536); },
         dng_error_overflow, "Overflow in dng_safe_uint32"},
        {"safe int add", [] { dng_safe_int32(kMax32) + dng_safe_int32(1); }, dng_error_overflow,
         "Overflow in dng_safe_int32"},
    };
    for (const ThrowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectDngError(c.call, c.code, c.detail);
    }
}

TEST(SafeArithmetic, ResultsAtTheEdgesOfTheRange)
{
    EXPECT_EQ(SafeAdd(-1, -2147483647), kMin32);
    EXPECT_EQ(SafeAdd(kMax32, kMin32), -1);
    EXPECT_EQ(SafeAdd(kMaxU32 - 1, 1u), kMaxU32);
    EXPECT_EQ(SafeAdd(kMaxU64 - 5, (uint64)5), kMaxU64);
    EXPECT_EQ(SafeInt32Sub(-1, kMin32), kMax32);
    EXPECT_EQ(SafeInt32Sub(kMin32, -1), kMin32 + 1);
    EXPECT_EQ(SafeUint32Sub(4, 4), 0u);
    EXPECT_EQ(SafeUnsignedMult(0u, kMaxU32), 0u);
    EXPECT_EQ(SafeUnsignedMult(65535u, 65537u), kMaxU32);
    // A zero later factor also short-circuits an earlier large product.
    EXPECT_EQ(SafeUnsignedMult(65536u, 0u, 65536u), 0u);
    EXPECT_EQ(SafeUnsignedMult(2u, 3u, 5u, 7u), 210u);
    EXPECT_EQ(SafeUnsignedMult((uint64)0, kMaxU64), 0u);
    EXPECT_EQ(SafeUnsignedMult((uint64)1 << 32, (uint64)0xFFFFFFFF), 0xFFFFFFFF00000000ull);
    EXPECT_EQ(SafeInt32Mult(-65536, 32768), kMin32);
}

TEST(SafeArithmetic, DivideUpAndRoundUp)
{
    const struct
    {
        uint32 a, b, quotient;
    } divides[] = {
        {0, 7, 0}, {7, 7, 1}, {8, 7, 2}, {kMaxU32, 1, kMaxU32}, {kMaxU32, 2, 0x80000000u}};
    for (const auto& c : divides)
        EXPECT_EQ(SafeUint32DivideUp(c.a, c.b), c.quotient) << c.a << "/" << c.b;

    const struct
    {
        uint32 value, multiple, result;
    } rounds[] = {
        {0, 16, 0}, {1, 16, 16}, {16, 16, 16}, {17, 16, 32}, {4294967294u, 2, 4294967294u}};
    for (const auto& c : rounds)
    {
        EXPECT_EQ(RoundUpUint32ToMultiple(c.value, c.multiple), c.result) << c.value;
        uint32 out = 0;
        EXPECT_TRUE(RoundUpUint32ToMultiple(c.value, c.multiple, &out));
        EXPECT_EQ(out, c.result);
    }
}

TEST(SafeArithmetic, BooleanFormsLeaveTheResultUntouchedOnFailure)
{
    constexpr uint32 kSentinel = 0xDEADBEEF;
    uint32 u = kSentinel;
    EXPECT_FALSE(SafeAdd(kMaxU32, 1u, &u));
    EXPECT_FALSE(SafeUnsignedMult(65536u, 65536u, &u));
    EXPECT_FALSE(SafeUnsignedMult(256u, 256u, 65536u, &u));
    EXPECT_FALSE(RoundUpUint32ToMultiple(kMaxU32, 2, &u));
    EXPECT_FALSE(RoundUpUint32ToMultiple(5, 0, &u));
    EXPECT_FALSE(ConvertInt32ToUint32(-1, &u));
    EXPECT_EQ(u, kSentinel);

    int32 i = 12345;
    EXPECT_FALSE(SafeInt32Sub(kMin32, 1, &i));
    EXPECT_EQ(i, 12345);

    EXPECT_TRUE(SafeAdd(1u, 2u, &u));
    EXPECT_EQ(u, 3u);
    EXPECT_TRUE(SafeUnsignedMult(256u, 256u, 256u, &u));
    EXPECT_EQ(u, 16777216u);
    EXPECT_TRUE(SafeInt32Sub(-1, kMin32, &i));
    EXPECT_EQ(i, kMax32);
    EXPECT_TRUE(ConvertInt32ToUint32(kMax32, &u));
    EXPECT_EQ(u, (uint32)kMax32);
}

TEST(SafeArithmetic, DoubleConversionsTruncateTowardZero)
{
    EXPECT_EQ(ConvertDoubleToInt32(-2147483648.9), kMin32);
    EXPECT_EQ(ConvertDoubleToInt32(2147483647.9), kMax32);
    EXPECT_EQ(ConvertDoubleToInt32(-1.9), -1);
    EXPECT_EQ(ConvertDoubleToUint32(4294967295.9), kMaxU32);
    EXPECT_EQ(ConvertDoubleToUint32(0.0), 0u);
    EXPECT_EQ(ConvertUint32ToInt32(0x7FFFFFFF), kMax32);

    EXPECT_EQ(ConvertDoubleToFloat(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ConvertDoubleToFloat(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ConvertDoubleToFloat(3.4028234663852886e38), std::numeric_limits<float>::max());
    EXPECT_EQ(ConvertDoubleToFloat(0.1), 0.1f);
}

TEST(SafeArithmetic, CheckedValueTypesConvertBothWays)
{
    EXPECT_EQ(dng_safe_uint32(dng_safe_int32(kMax32)).Get(), (uint32)kMax32);
    EXPECT_EQ(dng_safe_int32(dng_safe_uint32(0x7FFFFFFFu)).Get(), kMax32);
    dng_safe_uint32 x(10);
    x *= dng_safe_uint32(3);
    x -= dng_safe_uint32(30);
    EXPECT_EQ(x.Get(), 0u);
    dng_safe_int32 y(-5);
    y -= dng_safe_int32(kMax32 - 10);
    EXPECT_EQ(y.Get(), -5 - (kMax32 - 10));
}

} // namespace
