// Area copies of the DNG routine table specialised for the layouts the
// engine copies most, and the row interleaving kernels they use (slots 66
// to 70).

#pragma once

#include "dng/dng_types.h"

/// out[3i] = a[i], out[3i+1] = b[i], out[3i+2] = c[i] for i < count.
void RefInterleave3Planes8(const uint8* a, const uint8* b, const uint8* c, uint8* out,
                           uint32 count);
/// As RefInterleave3Planes8 on 16-bit samples.
void RefInterleave3Planes16(const uint16* a, const uint16* b, const uint16* c, uint16* out,
                            uint32 count);
/// out[4i + k] = plane k's sample i for the four planes a, b, c, d.
void RefInterleave4Planes16(const uint16* a, const uint16* b, const uint16* c, const uint16* d,
                            uint16* out, uint32 count);
/// a[i] = in[3i], b[i] = in[3i+1], c[i] = in[3i+2] for i < count.
void RefDeinterleave3Planes8(const uint8* in, uint8* a, uint8* b, uint8* c, uint32 count);
/// As RefDeinterleave3Planes8 on 16-bit samples.
void RefDeinterleave3Planes16(const uint16* in, uint16* a, uint16* b, uint16* c, uint32 count);

/// Replacements of DNG entries 7, 8 and 9: same arguments and results as
/// the reference area copies, faster for pixels stored contiguously on both
/// sides and for three- (and, 16-bit, four-) plane changes between planar
/// and interleaved rows. Every other layout goes to the reference copy
/// unchanged. Source and destination must not overlap. Never throw.
void CopyArea8Fast(const uint8* sPtr, uint8* dPtr, uint32 rows, uint32 cols, uint32 planes,
                   int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep, int32 dColStep,
                   int32 dPlaneStep);
void CopyArea16Fast(const uint16* sPtr, uint16* dPtr, uint32 rows, uint32 cols, uint32 planes,
                    int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,
                    int32 dColStep, int32 dPlaneStep);
void CopyArea32Fast(const uint32* sPtr, uint32* dPtr, uint32 rows, uint32 cols, uint32 planes,
                    int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,
                    int32 dColStep, int32 dPlaneStep);
