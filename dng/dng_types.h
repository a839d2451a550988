// Fixed-width numeric types shared by the DNG layer and the engine.

#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int8_t int8;
typedef std::int16_t int16;
typedef std::int32_t int32;
typedef std::int64_t int64;

typedef std::uint8_t uint8;
typedef std::uint16_t uint16;
typedef std::uint32_t uint32;
typedef std::uint64_t uint64;

typedef float real32;
typedef double real64;

static_assert(sizeof(real32) == 4 && sizeof(real64) == 8, "IEEE single and double required");
