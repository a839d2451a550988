// Rewrites the three nested loops of a pixel operation (outermost first,
// normally planes, rows, columns) so that the innermost loop has the
// smallest step, the leading buffer's steps are non-negative, and loops that
// are contiguous in memory merge into one longer loop. The rewritten loops
// visit exactly the same samples and keep every source/destination pairing.
//
// Counts are at least 1; steps are in samples and may be negative; pointers
// address the first sample visited and are moved when a loop is turned
// around. Reentrant; allocates nothing.

#pragma once

#include "dng/dng_types.h"

/// Two-buffer form. The buffer with the larger span leads (the destination
/// on a tie): its negative steps are turned around (both buffers' steps of
/// that loop change sign, the other buffer's may stay negative) and its
/// steps decide the order.
void OptimizeOrder(const void*& sPtr, void*& dPtr, uint32 sPixelSize, uint32 dPixelSize,
                   uint32& count0, uint32& count1, uint32& count2, int32& sStep0, int32& sStep1,
                   int32& sStep2, int32& dStep0, int32& dStep1, int32& dStep2);

/// Source-only form.
void OptimizeOrder(const void*& sPtr, uint32 sPixelSize, uint32& count0, uint32& count1,
                   uint32& count2, int32& sStep0, int32& sStep1, int32& sStep2);

/// Destination-only form.
void OptimizeOrder(void*& dPtr, uint32 dPixelSize, uint32& count0, uint32& count1, uint32& count2,
                   int32& dStep0, int32& dStep1, int32& dStep2);
