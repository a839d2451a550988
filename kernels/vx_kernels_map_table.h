// Portable 16-bit table-map kernels (slots 0 and 1).

#pragma once

#include "dng/dng_types.h"

/// dst[i] = table[src[i]] for i < count. dst may be src; partially
/// overlapping rows are not allowed. Never throws; any thread.
void RefMapTable16(const uint16* src, uint16* dst, uint32 count, const uint16* table);

/// Pipe-encoded samples (unsigned value - 32768) through a 65536-entry
/// unsigned table: dst[i] = table[src[i] + 32768] - 32768. Same aliasing
/// rules as RefMapTable16.
void RefMapTableS16(const int16* src, int16* dst, uint32 count, const uint16* table);
