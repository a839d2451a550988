// Small numeric helpers used throughout the DNG layer: clamping, rounding
// with range checks, and byte swapping. Everything here is inline and
// reentrant.

#pragma once

#include <cmath>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_types.h"

// ---------------------------------------------------------------------------
// Minimum, maximum, clamping

inline int32 Min_int32(int32 a, int32 b)
{
    return a < b ? a : b;
}
inline int32 Max_int32(int32 a, int32 b)
{
    return a > b ? a : b;
}
inline uint32 Min_uint32(uint32 a, uint32 b)
{
    return a < b ? a : b;
}
inline uint32 Max_uint32(uint32 a, uint32 b)
{
    return a > b ? a : b;
}
inline uint32 Min_uint32(uint32 a, uint32 b, uint32 c)
{
    return Min_uint32(Min_uint32(a, b), c);
}
inline uint32 Max_uint32(uint32 a, uint32 b, uint32 c)
{
    return Max_uint32(Max_uint32(a, b), c);
}
inline int64 Min_int64(int64 a, int64 b)
{
    return a < b ? a : b;
}
inline int64 Max_int64(int64 a, int64 b)
{
    return a > b ? a : b;
}
inline uint64 Min_uint64(uint64 a, uint64 b)
{
    return a < b ? a : b;
}
inline uint64 Max_uint64(uint64 a, uint64 b)
{
    return a > b ? a : b;
}
inline real32 Min_real32(real32 a, real32 b)
{
    return a < b ? a : b;
}
inline real32 Max_real32(real32 a, real32 b)
{
    return a > b ? a : b;
}
inline real64 Min_real64(real64 a, real64 b)
{
    return a < b ? a : b;
}
inline real64 Max_real64(real64 a, real64 b)
{
    return a > b ? a : b;
}
inline real32 Min_real32(real32 a, real32 b, real32 c)
{
    return Min_real32(Min_real32(a, b), c);
}
inline real32 Max_real32(real32 a, real32 b, real32 c)
{
    return Max_real32(Max_real32(a, b), c);
}
inline real64 Min_real64(real64 a, real64 b, real64 c)
{
    return Min_real64(Min_real64(a, b), c);
}
inline real64 Max_real64(real64 a, real64 b, real64 c)
{
    return Max_real64(Max_real64(a, b), c);
}

/// x clamped to [minimum, maximum]; the caller keeps minimum <= maximum.
inline int32 Pin_int32(int32 minimum, int32 x, int32 maximum)
{
    return Max_int32(minimum, Min_int32(x, maximum));
}
inline uint32 Pin_uint32(uint32 minimum, uint32 x, uint32 maximum)
{
    return Max_uint32(minimum, Min_uint32(x, maximum));
}
/// x clamped to 0..65535.
inline uint16 Pin_uint16(int32 x)
{
    return (uint16)Pin_int32(0, x, 65535);
}
/// x clamped to [minimum, maximum]. A NaN x gives minimum, so a bad sample
/// never leaves the range.
inline real32 Pin_real32(real32 minimum, real32 x, real32 maximum)
{
    if (!(x > minimum))
        return minimum;
    return x < maximum ? x : maximum;
}
inline real64 Pin_real64(real64 minimum, real64 x, real64 maximum)
{
    if (!(x > minimum))
        return minimum;
    return x < maximum ? x : maximum;
}
/// x clamped to 0..1 (NaN gives 0).
inline real32 Pin_real32(real32 x)
{
    return Pin_real32(0.0f, x, 1.0f);
}
inline real64 Pin_real64(real64 x)
{
    return Pin_real64(0.0, x, 1.0);
}

// ---------------------------------------------------------------------------
// Absolute values and interpolation

/// |x|; for INT32_MIN the result wraps to INT32_MIN instead of being undefined.
inline int32 Abs_int32(int32 x)
{
    return x < 0 ? (int32)(0u - (uint32)x) : x;
}
inline real32 Abs_real32(real32 x)
{
    return std::fabs(x);
}
inline real64 Abs_real64(real64 x)
{
    return std::fabs(x);
}

inline real32 Lerp_real32(real32 a, real32 b, real32 t)
{
    return a + t * (b - a);
}
inline real64 Lerp_real64(real64 a, real64 b, real64 t)
{
    return a + t * (b - a);
}

// ---------------------------------------------------------------------------
// Checked rounding

/// Rounds half away from zero: adds 0.5 to a positive value and -0.5 to any
/// other, then truncates toward zero.
/// Throws 100000 "Overflow in Round_int32" when the shifted value is not
/// strictly between -2147483649 and 2147483648 (NaN included).
inline int32 Round_int32(real64 x)
{
    const real64 y = x > 0.0 ? x + 0.5 : x - 0.5;
    if (!(y > -2147483649.0 && y < 2147483648.0))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in Round_int32");
    return (int32)y;
}

/// floor(x) as uint32, a negative value giving 0.
/// Throws 100000 "Overflow in Floor_uint32" for 2^32 or more or NaN.
inline uint32 Floor_uint32(real64 x)
{
    const real64 y = x > 0.0 ? std::floor(x) : 0.0;
    if (!(y < 4294967296.0) || std::isnan(x))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in Floor_uint32");
    return (uint32)y;
}

/// Nearest uint32 of a non-negative value (x + 0.5 floored); the errors of
/// Floor_uint32.
inline uint32 Round_uint32(real64 x)
{
    return Floor_uint32(x + 0.5);
}

// ---------------------------------------------------------------------------
// Byte swapping

inline uint16 SwapBytes16(uint16 x)
{
    return (uint16)((x << 8) | (x >> 8));
}
inline uint32 SwapBytes32(uint32 x)
{
    return __builtin_bswap32(x);
}
inline uint64 SwapBytes64(uint64 x)
{
    return __builtin_bswap64(x);
}

inline real32 SwapBytesReal32(real32 x)
{
    uint32 bits;
    std::memcpy(&bits, &x, 4);
    bits = SwapBytes32(bits);
    std::memcpy(&x, &bits, 4);
    return x;
}
inline real64 SwapBytesReal64(real64 x)
{
    uint64 bits;
    std::memcpy(&bits, &x, 8);
    bits = SwapBytes64(bits);
    std::memcpy(&x, &bits, 8);
    return x;
}

/// Swaps count 16-bit or 32-bit values in place.
inline void DoSwapBytes16(uint16* data, uint32 count)
{
    for (uint32 i = 0; i < count; ++i)
        data[i] = SwapBytes16(data[i]);
}
inline void DoSwapBytes32(uint32* data, uint32 count)
{
    for (uint32 i = 0; i < count; ++i)
        data[i] = SwapBytes32(data[i]);
}

/// True on a little-endian host (every supported build target).
constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// ---------------------------------------------------------------------------

/// Base of classes that own resources: copying and assignment are deleted so
/// ownership never silently doubles.
class dng_uncopyable
{
  protected:
    dng_uncopyable() = default;
    ~dng_uncopyable() = default;

  public:
    dng_uncopyable(const dng_uncopyable&) = delete;
    dng_uncopyable& operator=(const dng_uncopyable&) = delete;
};
