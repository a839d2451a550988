// Portable three-tap and diagonal smoothing kernels (table slots 142 to
// 144), single precision. Row pointers address output 0; row steps count
// floats. A count of 0 writes nothing. Destinations must not overlap the
// rows read. Never throw; no state; any thread.

#pragma once

#include "dng/dng_types.h"

/// Copies the centre row, then moves every other sample (odd positions when
/// phase is false, even ones when it is true) toward the mean of its four
/// diagonal neighbours by a step that follows half the difference g for
/// small g and bends smoothly to +-limit at |g| = 2 * limit; a rise is
/// limited to 1, a fall to 0. Reads the rows above and below at -1..count.
/// limit must be above 0.
void RefMosaicDiagonalSmooth32(const real32* above, const real32* centre, const real32* below,
                               real32* dPtr, uint32 count, bool phase, real32 limit);

/// dst[i] = (src[i-1] + src[i+1]) * w + src[i] * (1 - 2w); reads -1..count.
void RefBlur3Horizontal32(const real32* sPtr, real32* dPtr, uint32 count, real32 w);

/// dst[i] = (below + above) * w + src[i] * (1 - 2w), the rows rowStep apart.
void RefBlur3Vertical32(const real32* sPtr, real32* dPtr, uint32 count, int32 rowStep, real32 w);
