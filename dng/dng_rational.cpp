#include "dng/dng_rational.h"

#include <cmath>

#include "dng/dng_exceptions.h"

real64 dng_srational::As_real64() const
{
    return d ? (real64)n / (real64)d : 0.0;
}

void dng_srational::Set_real64(real64 x, int32 dd)
{
    if (dd == 0)
    {
        const real64 y = std::fabs(x);
        dd = y >= 32768.0 ? 1 : y >= 1.0 ? 32768 : 1073741824;
    }
    real64 t = (real64)dd * x;
    t = t > 0.0 ? t + 0.5 : t - 0.5;
    if (!(t > -2147483649.0 && t < 2147483648.0))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in Round_int32");
    n = (int32)t;
    d = dd;
}

void dng_srational::ReduceByFactor(int32 f)
{
    // Factors below 2 never shrink the terms; a negative one would loop
    // forever on an absent value (d = 0 passes "d >= f").
    if (f < 2)
        return;
    while (n % f == 0 && d >= f && d % f == 0)
    {
        n /= f;
        d /= f;
    }
}

real64 dng_urational::As_real64() const
{
    return d ? (real64)n / (real64)d : 0.0;
}

namespace
{

uint32 FloorUint32OrThrow(real64 t)
{
    if (!(t < 4294967296.0))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in Floor_uint32");
    return (uint32)t;
}

} // namespace

void dng_urational::Set_real64(real64 x, uint32 dd)
{
    if (dd == 0)
        dd = x >= 32768.0 ? 1 : x >= 1.0 ? 32768 : 1073741824;
    real64 t = (real64)dd * x + 0.5;
    if (std::isnan(t))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in Floor_uint32");
    if (t < 0.0)
        t = 0.0;
    n = FloorUint32OrThrow(t);
    d = dd;
}

void dng_urational::ReduceByFactor(uint32 f)
{
    if (f <= 1)
        return;
    while (n % f == 0 && d >= f && d % f == 0)
    {
        n /= f;
        d /= f;
    }
}

void dng_urational::ScaleBy(real64 x)
{
    if (!(x > 0.0))
    {
        n = 0;
        d = 1;
        return;
    }
    if (d == 0)
        return;

    if (d > 1 && n % d == 0)
    {
        n /= d;
        d = 1;
    }
    ReduceByFactor(2);
    ReduceByFactor(3);
    ReduceByFactor(5);

    bool exact = x == 1.0;
    if (x > 1.0)
    {
        const uint32 f = FloorUint32OrThrow(x + 0.5);
        if ((real64)f == x)
        {
            if (d % f == 0)
            {
                d /= f;
                exact = true;
            }
            else if ((uint64)n * f <= 0xFFFFFFFFull)
            {
                n *= f;
                exact = true;
            }
        }
    }
    else if (x < 1.0)
    {
        const uint32 f = FloorUint32OrThrow(1.0 / x + 0.5);
        if (1.0 / (real64)f == x)
        {
            if (n % f == 0)
            {
                n /= f;
                exact = true;
            }
            else if ((uint64)d * f <= 0xFFFFFFFFull)
            {
                d *= f;
                exact = true;
            }
        }
    }

    if (!exact)
        Set_real64(((real64)n / (real64)d) * x, 0);

    ReduceByFactor(2);
}
