// Segment search shared by the piecewise functions and the splines.

#pragma once

#include <vector>

#include "dng/dng_types.h"

// Binary search for the segment [lo-1, lo] of keys holding v, where v lies
// strictly inside the key range. Stops early on an exact hit.
inline uint32 SearchSegment(const std::vector<real64>& keys, real64 v, bool& exact)
{
    exact = false;
    uint32 lo = 1;
    uint32 hi = (uint32)keys.size() - 1;
    while (lo < hi)
    {
        const uint32 mid = (lo + hi) >> 1;
        if (v == keys[mid])
        {
            exact = true;
            return mid;
        }
        if (v > keys[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
