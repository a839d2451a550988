#include "dng/dng_rect.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_utils.h"

namespace
{

[[noreturn, gnu::cold]] void ThrowConstructorOverflow()
{
    Throw_dng_error(dng_error_unknown, nullptr, "Overflow in dng_rect constructor");
}

// Coordinates of a moved rectangle are summed in 64 bits so that the check
// happens before anything wraps.
int32 CheckedCoordinate(int64 value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        ThrowConstructorOverflow();
    return (int32)value;
}

} // namespace

dng_rect::dng_rect(int32 tt, int32 ll, int32 bb, int32 rr) : t(tt), l(ll), b(bb), r(rr)
{
    int32 unused;
    if (!SafeInt32Sub(b, t, &unused) || !SafeInt32Sub(r, l, &unused))
        ThrowConstructorOverflow();
}

dng_rect::dng_rect(uint32 height, uint32 width)
{
    if (height > (uint32)INT32_MAX || width > (uint32)INT32_MAX)
        ThrowConstructorOverflow();
    b = (int32)height;
    r = (int32)width;
}

uint32 dng_rect::W() const
{
    if (r < l)
        return 0;
    int32 width;
    if (!SafeInt32Sub(r, l, &width))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow computing rectangle width");
    return (uint32)width;
}

uint32 dng_rect::H() const
{
    if (b < t)
        return 0;
    int32 height;
    if (!SafeInt32Sub(b, t, &height))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow computing rectangle height");
    return (uint32)height;
}

dng_point dng_rect::Size() const
{
    return dng_point(ConvertUint32ToInt32(H()), ConvertUint32ToInt32(W()));
}

dng_rect dng_rect::operator&(const dng_rect& other) const
{
    const int32 tt = Max_int32(t, other.t);
    const int32 ll = Max_int32(l, other.l);
    const int32 bb = Min_int32(b, other.b);
    const int32 rr = Min_int32(r, other.r);
    if (tt >= bb || ll >= rr)
        return dng_rect();
    return dng_rect(tt, ll, bb, rr);
}

dng_rect dng_rect::operator|(const dng_rect& other) const
{
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    return dng_rect(Min_int32(t, other.t), Min_int32(l, other.l), Max_int32(b, other.b),
                    Max_int32(r, other.r));
}

dng_rect dng_rect::operator+(const dng_point& offset) const
{
    return dng_rect(CheckedCoordinate((int64)t + offset.v), CheckedCoordinate((int64)l + offset.h),
                    CheckedCoordinate((int64)b + offset.v), CheckedCoordinate((int64)r + offset.h));
}

dng_rect dng_rect::operator-(const dng_point& offset) const
{
    return dng_rect(CheckedCoordinate((int64)t - offset.v), CheckedCoordinate((int64)l - offset.h),
                    CheckedCoordinate((int64)b - offset.v), CheckedCoordinate((int64)r - offset.h));
}

// ---------------------------------------------------------------------------

dng_rect_real64 dng_rect_real64::operator&(const dng_rect_real64& other) const
{
    dng_rect_real64 result(Max_real64(t, other.t), Max_real64(l, other.l), Min_real64(b, other.b),
                           Min_real64(r, other.r));
    if (result.b <= result.t || result.r <= result.l)
        return dng_rect_real64();
    return result;
}

dng_rect_real64 dng_rect_real64::operator|(const dng_rect_real64& other) const
{
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    return dng_rect_real64(Min_real64(t, other.t), Min_real64(l, other.l), Max_real64(b, other.b),
                           Max_real64(r, other.r));
}

dng_rect dng_rect_real64::Round() const
{
    return dng_rect(Round_int32(t), Round_int32(l), Round_int32(b), Round_int32(r));
}

dng_rect_real64 BoundsOfPoints(const dng_point_real64& a, const dng_point_real64& b,
                               const dng_point_real64& c, const dng_point_real64& d)
{
    return dng_rect_real64(Min_real64(Min_real64(a.v, b.v), Min_real64(c.v, d.v)),
                           Min_real64(Min_real64(a.h, b.h), Min_real64(c.h, d.h)),
                           Max_real64(Max_real64(a.v, b.v), Max_real64(c.v, d.v)),
                           Max_real64(Max_real64(a.h, b.h), Max_real64(c.h, d.h)));
}
