// The two rational types in which TIFF stores fractions. A denominator of 0
// marks an absent value; conversions to real give 0 for it.

#pragma once

#include "dng/dng_types.h"

/// Signed rational: numerator and denominator int32.
class dng_srational
{
  public:
    int32 n = 0;
    int32 d = 0;

    constexpr dng_srational() = default;
    constexpr dng_srational(int32 numerator, int32 denominator) : n(numerator), d(denominator) {}

    void Clear() { n = d = 0; }
    bool IsValid() const { return d != 0; }
    bool NotValid() const { return !IsValid(); }

    bool operator==(const dng_srational& other) const { return n == other.n && d == other.d; }
    bool operator!=(const dng_srational& other) const { return !(*this == other); }

    /// n / d as a double; 0 when d is 0.
    real64 As_real64() const;

    /// Stores round(x * dd) / dd, halves away from zero. dd = 0 lets the
    /// setter choose: 1 for |x| >= 32768, 32768 for |x| >= 1, else 2^30.
    /// Throws 100000 "Overflow in Round_int32" when the scaled value does
    /// not fit int32 (or x is NaN); the value is left unchanged then.
    void Set_real64(real64 x, int32 dd = 0);

    /// Divides both terms by f while the numerator is a multiple of f and
    /// the denominator is a multiple of f and at least f. Factors below 2
    /// leave the value unchanged.
    void ReduceByFactor(int32 f);
};

/// Unsigned rational: numerator and denominator uint32.
class dng_urational
{
  public:
    uint32 n = 0;
    uint32 d = 0;

    constexpr dng_urational() = default;
    constexpr dng_urational(uint32 numerator, uint32 denominator) : n(numerator), d(denominator) {}

    void Clear() { n = d = 0; }
    bool IsValid() const { return d != 0; }
    bool NotValid() const { return !IsValid(); }

    bool operator==(const dng_urational& other) const { return n == other.n && d == other.d; }
    bool operator!=(const dng_urational& other) const { return !(*this == other); }

    /// n / d as a double; 0 when d is 0.
    real64 As_real64() const;

    /// Stores floor(x * dd + 0.5) / dd, values at or below 0 giving 0.
    /// dd = 0 lets the setter choose: 1 for x >= 32768, 32768 for x >= 1,
    /// else 2^30. Throws 100000 "Overflow in Floor_uint32" when the scaled
    /// value reaches 2^32 (or is NaN); the value is left unchanged then.
    void Set_real64(real64 x, uint32 dd = 0);

    /// As the signed form, in unsigned arithmetic; factors below 2 leave the
    /// value unchanged.
    void ReduceByFactor(uint32 f);

    /// Multiplies the value by x, exactly when x or 1/x is a whole number
    /// and the result fits; otherwise through Set_real64. x <= 0 gives 0/1;
    /// an absent value (d = 0) stays absent.
    /// Throws 100000 "Overflow in Floor_uint32" for absurd factors; the value
    /// may already be reduced (an equal value) then.
    void ScaleBy(real64 x);
};
