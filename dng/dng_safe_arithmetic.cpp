#include "dng/dng_safe_arithmetic.h"

#include <cmath>
#include <limits>

namespace
{

// Kept out of line so the checked operations inline to a single overflow
// test on the hot path.
[[noreturn, gnu::cold]] void Overflow(const char* detail)
{
    Throw_dng_error(dng_error_overflow, nullptr, detail);
}

constexpr const char* kAdd = "Arithmetic overflow in SafeAdd";
constexpr const char* kSub = "Arithmetic overflow in SafeInt32Sub";
constexpr const char* kMult = "Arithmetic overflow in SafeUnsignedMult";

bool Mult32(uint32 a, uint32 b, uint32* result)
{
    if (a == 0 || b == 0)
    {
        *result = 0;
        return true;
    }
    const uint64 product = (uint64)a * b;
    if (product > 0xFFFFFFFFull)
        return false;
    *result = (uint32)product;
    return true;
}

} // namespace

int32 SafeAdd(int32 a, int32 b)
{
    int32 result;
    if (__builtin_add_overflow(a, b, &result))
        Overflow(kAdd);
    return result;
}

uint32 SafeAdd(uint32 a, uint32 b)
{
    uint32 result;
    if (__builtin_add_overflow(a, b, &result))
        Overflow(kAdd);
    return result;
}

uint64 SafeAdd(uint64 a, uint64 b)
{
    uint64 result;
    if (__builtin_add_overflow(a, b, &result))
        Overflow(kAdd);
    return result;
}

bool SafeAdd(uint32 a, uint32 b, uint32* result)
{
    uint32 sum;
    if (__builtin_add_overflow(a, b, &sum))
        return false;
    *result = sum;
    return true;
}

int32 SafeInt32Sub(int32 a, int32 b)
{
    int32 result;
    if (__builtin_sub_overflow(a, b, &result))
        Overflow(kSub);
    return result;
}

bool SafeInt32Sub(int32 a, int32 b, int32* result)
{
    int32 difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return false;
    *result = difference;
    return true;
}

uint32 SafeUint32Sub(uint32 a, uint32 b)
{
    if (a < b)
        Overflow(kSub);
    return a - b;
}

int32 SafeInt32Mult(int32 a, int32 b)
{
    int32 result;
    if (__builtin_mul_overflow(a, b, &result))
        Overflow("Arithmetic overflow in SafeInt32Mult");
    return result;
}

uint32 SafeUnsignedMult(uint32 a, uint32 b)
{
    uint32 result;
    if (!Mult32(a, b, &result))
        Overflow(kMult);
    return result;
}

uint32 SafeUnsignedMult(uint32 a, uint32 b, uint32 c)
{
    return SafeUnsignedMult(SafeUnsignedMult(a, b), c);
}

uint32 SafeUnsignedMult(uint32 a, uint32 b, uint32 c, uint32 d)
{
    return SafeUnsignedMult(SafeUnsignedMult(SafeUnsignedMult(a, b), c), d);
}

bool SafeUnsignedMult(uint32 a, uint32 b, uint32* result)
{
    return Mult32(a, b, result);
}

bool SafeUnsignedMult(uint32 a, uint32 b, uint32 c, uint32* result)
{
    uint32 ab;
    if (!Mult32(a, b, &ab))
        return false;
    return Mult32(ab, c, result);
}

uint64 SafeUnsignedMult(uint64 a, uint64 b)
{
    if (a == 0)
        return 0;
    uint64 result;
    if (__builtin_mul_overflow(a, b, &result))
        Overflow(kMult);
    return result;
}

uint32 SafeUint32DivideUp(uint32 a, uint32 b)
{
    if (b == 0)
        Throw_dng_error(dng_error_unknown, nullptr, "Division by zero");
    return a == 0 ? 0 : (a - 1) / b + 1;
}

uint32 RoundUpUint32ToMultiple(uint32 value, uint32 multiple_of)
{
    if (multiple_of == 0)
        Throw_dng_error(dng_error_unknown, nullptr,
                        "multiple_of is zero in RoundUpUint32ToMultiple");
    const uint32 remainder = value % multiple_of;
    if (remainder == 0)
        return value;
    return SafeAdd(value, multiple_of - remainder);
}

bool RoundUpUint32ToMultiple(uint32 value, uint32 multiple_of, uint32* result)
{
    if (multiple_of == 0)
        return false;
    const uint32 remainder = value % multiple_of;
    if (remainder == 0)
    {
        *result = value;
        return true;
    }
    return SafeAdd(value, multiple_of - remainder, result);
}

bool ConvertInt32ToUint32(int32 value, uint32* result)
{
    if (value < 0)
        return false;
    *result = (uint32)value;
    return true;
}

int32 ConvertUint32ToInt32(uint32 value)
{
    if (value > 0x7FFFFFFFu)
        Overflow("Arithmetic overflow in ConvertUint32ToInt32");
    return (int32)value;
}

int32 ConvertDoubleToInt32(real64 x)
{
    if (!(x > -2147483649.0 && x < 2147483648.0))
        Overflow("Arithmetic overflow in ConvertDoubleToInt32");
    return (int32)x;
}

uint32 ConvertDoubleToUint32(real64 x)
{
    if (!(x >= 0.0 && x < 4294967296.0))
        Overflow("Arithmetic overflow in ConvertDoubleToUint32");
    return (uint32)x;
}

real32 ConvertDoubleToFloat(real64 x)
{
    constexpr real64 kMax = std::numeric_limits<real32>::max();
    if (x > kMax)
        return std::numeric_limits<real32>::infinity();
    if (x < -kMax)
        return -std::numeric_limits<real32>::infinity();
    return (real32)x;
}

// ---------------------------------------------------------------------------

dng_safe_int32::dng_safe_int32(const dng_safe_uint32& value)
{
    if (value.Get() > 0x7FFFFFFFu)
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in Set_uint32");
    fValue = (int32)value.Get();
}

dng_safe_int32 dng_safe_int32::operator+(const dng_safe_int32& other) const
{
    int32 result;
    if (__builtin_add_overflow(fValue, other.fValue, &result))
        Overflow("Overflow in dng_safe_int32");
    return dng_safe_int32(result);
}

dng_safe_int32 dng_safe_int32::operator-(const dng_safe_int32& other) const
{
    int32 result;
    if (__builtin_sub_overflow(fValue, other.fValue, &result))
        Overflow("Overflow in dng_safe_int32");
    return dng_safe_int32(result);
}

dng_safe_int32 dng_safe_int32::operator*(const dng_safe_int32& other) const
{
    int32 result;
    if (__builtin_mul_overflow(fValue, other.fValue, &result))
        Overflow("Overflow in dng_safe_int32");
    return dng_safe_int32(result);
}

dng_safe_uint32::dng_safe_uint32(const dng_safe_int32& value)
{
    if (value.Get() < 0)
        Overflow("Overflow in dng_safe_uint32");
    fValue = (uint32)value.Get();
}

dng_safe_uint32 dng_safe_uint32::operator+(const dng_safe_uint32& other) const
{
    uint32 result;
    if (__builtin_add_overflow(fValue, other.fValue, &result))
        Overflow("Overflow in dng_safe_uint32");
    return dng_safe_uint32(result);
}

dng_safe_uint32 dng_safe_uint32::operator-(const dng_safe_uint32& other) const
{
    uint32 result;
    if (__builtin_sub_overflow(fValue, other.fValue, &result))
        Overflow("Overflow in dng_safe_uint32");
    return dng_safe_uint32(result);
}

dng_safe_uint32 dng_safe_uint32::operator*(const dng_safe_uint32& other) const
{
    uint32 result;
    if (__builtin_mul_overflow(fValue, other.fValue, &result))
        Overflow("Overflow in dng_safe_uint32");
    return dng_safe_uint32(result);
}
