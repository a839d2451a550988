// The monotonic clock in seconds, for deadlines and poll intervals.

#pragma once

#include <chrono>

#include "dng/dng_types.h"

inline real64 VXMonotonicSeconds()
{
    using namespace std::chrono;
    return duration<real64>(steady_clock::now().time_since_epoch()).count();
}
