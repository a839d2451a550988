// Portable 16-bit Bayer mosaic kernels: hot and dead sample removal (slot 2)
// and fixed-point row gains (slots 10 and 11). Never throw; no state; any
// thread. A count of 0 touches nothing.

#pragma once

#include "dng/dng_types.h"

/// One destination row from the five source rows -2..+2 around it (each
/// pointing at the row's first handled column; columns -2..count+1 are
/// read). Copies row 0, then replaces a sample that stands out from all
/// eight nearest same-colour neighbours by more than `bright` (above) or
/// `dark` (below) while its four direct neighbours do not follow it, by the
/// largest (hot) or smallest (dead) of its four nearest same-colour
/// neighbours. Green sites are where (phase + index) is odd. The destination
/// must not overlap the source rows.
void RefBayerHotPixel16(const uint16* sPtr0, const uint16* sPtr1, const uint16* sPtr2,
                        const uint16* sPtr3, const uint16* sPtr4, uint16* dPtr, uint32 count,
                        int32 phase, uint16 bright, uint16 dark);

/// In place: row[i] = (row[i] * gain + 2^(shift-1)) >> shift in wrapping
/// unsigned 32-bit arithmetic, gain alternating between gainEven (even i)
/// and gainOdd; limited to 65535 when `clip`, else truncated to 16 bits.
/// shift is 1 to 31.
void RefBayerRowGain16(uint16* dPtr, uint32 gainEven, uint32 gainOdd, uint32 count, uint32 shift,
                       bool clip);

/// The same for two whole rows, each with its own gain.
void RefBayerRowPairGain16(uint16* dPtr0, uint16* dPtr1, uint32 gain0, uint32 gain1, uint32 count,
                           uint32 shift, uint8 clip);
