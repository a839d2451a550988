// Integer and real rectangles. Rows t..b-1 and columns l..r-1 belong to a
// rectangle (bottom and right exclusive). Plain values, copied freely.
//
// The overflow rules here keep image geometry computed from file data from
// wrapping around: a rectangle whose height or width does not fit int32
// cannot be built.

#pragma once

#include "dng/dng_point.h"
#include "dng/dng_types.h"

class dng_rect
{
  public:
    int32 t = 0;
    int32 l = 0;
    int32 b = 0;
    int32 r = 0;

    constexpr dng_rect() = default;

    /// Throws 100000 "Overflow in dng_rect constructor" when b - t or r - l
    /// does not fit int32. Empty and inverted rectangles are allowed.
    dng_rect(int32 tt, int32 ll, int32 bb, int32 rr);

    /// (0, 0, height, width). Throws 100000 "Overflow in dng_rect
    /// constructor" when either exceeds 2^31 - 1.
    dng_rect(uint32 height, uint32 width);

    /// (0, 0, size.v, size.h).
    explicit dng_rect(const dng_point& size) : dng_rect(0, 0, size.v, size.h) {}

    /// Width r - l, or 0 when r < l. Throws 100000 "Overflow computing
    /// rectangle width" when the difference does not fit int32.
    uint32 W() const;
    /// Height b - t, or 0 when b < t. Throws 100000 "Overflow computing
    /// rectangle height" when the difference does not fit int32.
    uint32 H() const;

    bool IsEmpty() const { return t >= b || l >= r; }
    bool NotEmpty() const { return !IsEmpty(); }
    bool IsZero() const { return t == 0 && l == 0 && b == 0 && r == 0; }
    bool NotZero() const { return !IsZero(); }

    bool operator==(const dng_rect&) const = default;

    dng_point TopLeft() const { return dng_point(t, l); }
    dng_point BottomRight() const { return dng_point(b, r); }
    /// (H, W) as a point; the errors of H and W, and 100016 when either
    /// exceeds int32 (impossible for a constructed rectangle).
    dng_point Size() const;

    /// Intersection: the larger top/left, the smaller bottom/right; the
    /// all-zero rectangle when that is empty.
    dng_rect operator&(const dng_rect& other) const;
    /// Bounding box: an empty operand yields the other operand unchanged
    /// (the first one checked first).
    dng_rect operator|(const dng_rect& other) const;
    dng_rect& operator&=(const dng_rect& other) { return *this = *this & other; }
    dng_rect& operator|=(const dng_rect& other) { return *this = *this | other; }

    /// Moved by a point. Throws 100000 "Overflow in dng_rect constructor"
    /// when a coordinate or the extent leaves int32.
    dng_rect operator+(const dng_point& offset) const;
    dng_rect operator-(const dng_point& offset) const;
    dng_rect& operator+=(const dng_point& offset) { return *this = *this + offset; }
    dng_rect& operator-=(const dng_point& offset) { return *this = *this - offset; }
};

class dng_rect_real64
{
  public:
    real64 t = 0.0;
    real64 l = 0.0;
    real64 b = 0.0;
    real64 r = 0.0;

    constexpr dng_rect_real64() = default;
    constexpr dng_rect_real64(real64 tt, real64 ll, real64 bb, real64 rr)
        : t(tt), l(ll), b(bb), r(rr)
    {
    }
    explicit dng_rect_real64(const dng_rect& rect) : t(rect.t), l(rect.l), b(rect.b), r(rect.r) {}

    real64 W() const { return r > l ? r - l : 0.0; }
    real64 H() const { return b > t ? b - t : 0.0; }

    bool IsEmpty() const { return t >= b || l >= r; }
    bool NotEmpty() const { return !IsEmpty(); }
    bool IsZero() const { return t == 0.0 && l == 0.0 && b == 0.0 && r == 0.0; }

    bool operator==(const dng_rect_real64&) const = default;

    /// Same rules as the integer forms.
    dng_rect_real64 operator&(const dng_rect_real64& other) const;
    dng_rect_real64 operator|(const dng_rect_real64& other) const;

    /// Each coordinate through Round_int32 (halves away from zero), then the
    /// checked constructor. Throws 100000 "Overflow in Round_int32" or
    /// "Overflow in dng_rect constructor".
    dng_rect Round() const;
};

/// The smallest real rectangle holding the four points.
dng_rect_real64 BoundsOfPoints(const dng_point_real64& a, const dng_point_real64& b,
                               const dng_point_real64& c, const dng_point_real64& d);
