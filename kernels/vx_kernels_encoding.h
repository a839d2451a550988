// Sample encoding kernels (slots 39, 40, 55, 56): rewrite every sample of
// an area in place. Sample (r, c, p) lies at data + r * rowStep +
// p * planeStep + c. A count of 0 does nothing; samples outside the area
// never change. Never throw; any thread on disjoint areas.

#pragma once

#include "dng/dng_types.h"

/// x ^= 0x8000: unsigned 16-bit <-> the signed pipe encoding.
void RefFlipSign16(uint16* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                   int32 planeStep);

/// Keeps x when 0 < x <= 1; values above 1 become 1.0, everything else
/// (zero, -0.0, negatives, NaN) +0.0.
void RefClampUnit32(real32* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                    int32 planeStep);

/// Host range (0 to 32768) to 16-bit: 2o - (o >> 14) + (o >> 15), then
/// flipped to the pipe encoding when toSigned.
void RefExpand15To16(uint16* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                     int32 planeStep, bool toSigned);

/// 16-bit (pipe-encoded when fromSigned) to the host range:
/// (u >> 1) + (u > 32768).
void RefReduce16To15(uint16* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                     int32 planeStep, bool fromSigned);
