// Overflow-checked integer operations and conversions. Every size, count
// and offset derived from file data or image geometry goes through these so
// that hostile input ends in an orderly dng_exception instead of a wrapped
// value.
//
// Throwing forms raise through Throw_dng_error with a null message and a
// detail naming the operation (code 100016 unless stated otherwise).
// Boolean forms answer true and write the result, or answer false and leave
// the result untouched; no exception leaves them.
// Everything here is reentrant and may be called from any thread.

#pragma once

#include "dng/dng_exceptions.h"
#include "dng/dng_types.h"

// ---------------------------------------------------------------------------
// Addition and subtraction

/// a + b. Throws 100016 "Arithmetic overflow in SafeAdd" outside int32.
int32 SafeAdd(int32 a, int32 b);
/// a + b. Throws 100016 "Arithmetic overflow in SafeAdd" on carry.
uint32 SafeAdd(uint32 a, uint32 b);
/// a + b. Throws 100016 "Arithmetic overflow in SafeAdd" on carry.
uint64 SafeAdd(uint64 a, uint64 b);
/// a + b into *result; false on carry.
bool SafeAdd(uint32 a, uint32 b, uint32* result);

/// a - b. Throws 100016 "Arithmetic overflow in SafeInt32Sub" outside int32.
int32 SafeInt32Sub(int32 a, int32 b);
/// a - b into *result; false when the difference leaves int32.
bool SafeInt32Sub(int32 a, int32 b, int32* result);
/// a - b. Throws 100016 "Arithmetic overflow in SafeInt32Sub" when a < b
/// (the detail is shared with the signed form).
uint32 SafeUint32Sub(uint32 a, uint32 b);

// ---------------------------------------------------------------------------
// Multiplication

/// a * b. Throws 100016 "Arithmetic overflow in SafeInt32Mult" outside int32.
int32 SafeInt32Mult(int32 a, int32 b);

/// Products of 32-bit unsigned factors, each step checked in turn; a zero
/// factor short-circuits its step.
/// Throw 100016 "Arithmetic overflow in SafeUnsignedMult".
uint32 SafeUnsignedMult(uint32 a, uint32 b);
uint32 SafeUnsignedMult(uint32 a, uint32 b, uint32 c);
uint32 SafeUnsignedMult(uint32 a, uint32 b, uint32 c, uint32 d);

/// a * b (and (a * b) * c) into *result; false on overflow.
bool SafeUnsignedMult(uint32 a, uint32 b, uint32* result);
bool SafeUnsignedMult(uint32 a, uint32 b, uint32 c, uint32* result);

/// a * b in 64 bits; a zero first factor never fails.
/// Throws 100016 "Arithmetic overflow in SafeUnsignedMult".
uint64 SafeUnsignedMult(uint64 a, uint64 b);

// ---------------------------------------------------------------------------
// Division and rounding up

/// a / b rounded up, computed without an intermediate sum that could
/// overflow. Throws 100000 "Division by zero" when b is 0.
uint32 SafeUint32DivideUp(uint32 a, uint32 b);

/// The smallest multiple of multiple_of at or above value.
/// Throws 100000 "multiple_of is zero in RoundUpUint32ToMultiple" when
/// multiple_of is 0, 100016 "Arithmetic overflow in SafeAdd" when the result
/// does not fit 32 bits.
uint32 RoundUpUint32ToMultiple(uint32 value, uint32 multiple_of);
/// Boolean form of the above; false for a zero multiple or overflow.
bool RoundUpUint32ToMultiple(uint32 value, uint32 multiple_of, uint32* result);

// ---------------------------------------------------------------------------
// Conversions

/// value into *result when it is not negative; false otherwise.
bool ConvertInt32ToUint32(int32 value, uint32* result);
/// Throws 100016 "Arithmetic overflow in ConvertUint32ToInt32" above 2^31 - 1.
int32 ConvertUint32ToInt32(uint32 value);
/// Truncation toward zero. Throws 100016
/// "Arithmetic overflow in ConvertDoubleToInt32" unless
/// -2147483649 < x < 2147483648 (NaN fails).
int32 ConvertDoubleToInt32(real64 x);
/// Truncation toward zero. Throws 100016
/// "Arithmetic overflow in ConvertDoubleToUint32" unless 0 <= x < 2^32
/// (the test is on x itself, so -0.5 fails; NaN fails).
uint32 ConvertDoubleToUint32(real64 x);
/// Nearest float; values beyond the float range become infinities.
real32 ConvertDoubleToFloat(real64 x);

// ---------------------------------------------------------------------------
// Checked value types

class dng_safe_uint32;

/// A signed 32-bit value whose arithmetic is checked.
/// Arithmetic overflow throws 100016 "Overflow in dng_safe_int32".
class dng_safe_int32
{
  public:
    constexpr dng_safe_int32() = default;
    constexpr explicit dng_safe_int32(int32 value) : fValue(value) {}
    /// Throws 100000 "Overflow in Set_uint32" above 2^31 - 1.
    explicit dng_safe_int32(const dng_safe_uint32& value);

    constexpr int32 Get() const { return fValue; }

    dng_safe_int32 operator+(const dng_safe_int32& other) const;
    dng_safe_int32 operator-(const dng_safe_int32& other) const;
    dng_safe_int32 operator*(const dng_safe_int32& other) const;
    dng_safe_int32& operator+=(const dng_safe_int32& other) { return *this = *this + other; }
    dng_safe_int32& operator-=(const dng_safe_int32& other) { return *this = *this - other; }
    dng_safe_int32& operator*=(const dng_safe_int32& other) { return *this = *this * other; }

    bool operator==(const dng_safe_int32&) const = default;

  private:
    int32 fValue = 0;
};

/// An unsigned 32-bit value whose arithmetic is checked.
/// Overflow (and a negative difference) throws 100016
/// "Overflow in dng_safe_uint32".
class dng_safe_uint32
{
  public:
    constexpr dng_safe_uint32() = default;
    constexpr explicit dng_safe_uint32(uint32 value) : fValue(value) {}
    /// Throws 100016 "Overflow in dng_safe_uint32" for a negative value.
    explicit dng_safe_uint32(const dng_safe_int32& value);

    constexpr uint32 Get() const { return fValue; }

    dng_safe_uint32 operator+(const dng_safe_uint32& other) const;
    dng_safe_uint32 operator-(const dng_safe_uint32& other) const;
    dng_safe_uint32 operator*(const dng_safe_uint32& other) const;
    dng_safe_uint32& operator+=(const dng_safe_uint32& other) { return *this = *this + other; }
    dng_safe_uint32& operator-=(const dng_safe_uint32& other) { return *this = *this - other; }
    dng_safe_uint32& operator*=(const dng_safe_uint32& other) { return *this = *this * other; }

    bool operator==(const dng_safe_uint32&) const = default;

  private:
    uint32 fValue = 0;
};
