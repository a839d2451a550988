// Portable 16-bit table-map kernels of the pixel-kernel table.

#pragma once

#include "dng/dng_types.h"

/// Maps signed-form 16-bit samples (value - 32768) through a 65536-entry
/// unsigned table: dst[i] = table[src[i] + 32768] - 32768 in signed form.
/// src and dst may be the same buffer. Never throws; any thread.
void MapTable16Row(const int16* src, int16* dst, uint32 count, const uint16* table);

/// Maps each of `rows` rows of `cols` signed-form samples in place through
/// the table (rows rowStep samples apart). The ramp parameters are carried
/// only so the entry matches its vector siblings; the table already holds
/// the ramp. Never throws; any thread.
void RampArea16(int16* dPtr, uint32 rows, uint32 cols, int32 rowStep, const uint16* table,
                real64 slope, real64 black, real64 radius, real64 qScale);
