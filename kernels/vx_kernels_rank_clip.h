// Portable 3x3 rank-clip kernels (table slots 140 and 141).
//
// Each output is the centre sample limited to the interval between the
// level-th lowest and level-th highest of the nine values of its 3x3 window,
// level counted in 1/256 steps of rank (1 to 1024; 1024 gives the median),
// with linear interpolation between neighbouring ranks. The three source
// rows address output 0 and are read at indices -1..count. level 0 or above
// 1024, or count 0, writes nothing. dst must not overlap the source rows.
// Never throw; no state; any thread.

#pragma once

#include "dng/dng_types.h"

/// Signed 16-bit samples; bounds rounded half up in 32-bit integers.
void RefRankClipS16(const int16* above, const int16* centre, const int16* below, int16* dPtr,
                    uint32 count, uint32 level);

/// Float samples; bounds in single precision.
void RefRankClip32(const real32* above, const real32* centre, const real32* below, real32* dPtr,
                   uint32 count, uint32 level);
