// Scalar helpers shared by the colour and RGB table rows of the suite.

#pragma once

#include "dng/dng_1d_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_types.h"

#include <cmath>

namespace dng_color_pvt {

// NaN lands on 1: the first comparison fails for NaN and selects 1.
inline real32 Clip01(real32 x)
{
    const real32 m = (x < 1.0f) ? x : 1.0f;
    return (0.0f > m) ? 0.0f : m;
}

// NaN becomes 0.
inline real32 AtLeastZero(real32 x) { return (x > 0.0f) ? x : 0.0f; }

// Callers pass x in [0, 1]; anything else (NaN included) is refused rather
// than read outside the table.
inline real32 Lookup(const dng_1d_table& table, real32 x)
{
    const real32* t = table.Table();
    const real32 y = x * (real32)table.Count();
    if (!(y >= 0.0f) || !(y < (real32)table.Count() + 1.0f) || t == nullptr)
        ThrowBadFormat("Index out of range.");
    const int32 i = (int32)y;
    const real32 f = y - (real32)i;
    return (1.0f - f) * t[i] + f * t[i + 1];
}

// Compresses [0, inf) into [0, 1) with 16 landing on 1, so tables built on
// [0, 1] can carry over-range values.
inline real32 ValueEncode(real32 x)
{
    x = AtLeastZero(x);
    return (x * (x + 256.0f)) / (256.0f * (x + 1.0f));
}

inline real32 ValueDecode(real32 y)
{
    y = AtLeastZero(y);
    return 16.0f * (std::sqrt(-127.0f * y + 64.0f * y * y + 64.0f) + (8.0f * y - 8.0f));
}

} // namespace dng_color_pvt
