// Integer and real points: vertical coordinate first, then horizontal.
// Used for positions, sizes (rows, columns), tile sizes and phases.

#pragma once

#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_types.h"

class dng_point
{
  public:
    int32 v = 0;
    int32 h = 0;

    constexpr dng_point() = default;
    constexpr dng_point(int32 vv, int32 hh) : v(vv), h(hh) {}

    bool operator==(const dng_point&) const = default;

    /// Coordinate-wise sum and difference. Throw 100016 ("Arithmetic
    /// overflow in SafeAdd" / "... SafeInt32Sub") when a coordinate leaves
    /// int32.
    dng_point operator+(const dng_point& other) const
    {
        return dng_point(SafeAdd(v, other.v), SafeAdd(h, other.h));
    }
    dng_point operator-(const dng_point& other) const
    {
        return dng_point(SafeInt32Sub(v, other.v), SafeInt32Sub(h, other.h));
    }
};

class dng_point_real64
{
  public:
    real64 v = 0.0;
    real64 h = 0.0;

    constexpr dng_point_real64() = default;
    constexpr dng_point_real64(real64 vv, real64 hh) : v(vv), h(hh) {}
    constexpr explicit dng_point_real64(const dng_point& p) : v(p.v), h(p.h) {}

    bool operator==(const dng_point_real64&) const = default;

    dng_point_real64 operator+(const dng_point_real64& o) const { return {v + o.v, h + o.h}; }
    dng_point_real64 operator-(const dng_point_real64& o) const { return {v - o.v, h - o.h}; }
};
