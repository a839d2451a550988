// Portable capture-sharpening kernels on 16-bit pipe rows: halo-limited
// sharpening of a luma row and the two edge-range masks.

#pragma once

#include "dng/dng_types.h"

/// The perceptual encoding of every unsigned 16-bit value (65536 floats, 0 at
/// 0 and 1 at 65535) that these kernels read. The kernels library sits below
/// the engine runtime that builds the table, so the runtime points this at its
/// table when it builds it; the kernels only read it. While it is null they
/// form each entry from its definition instead.
extern const real32* gMapLinear16toNonLinear32;

/// Parameters of the halo-limited sharpening, filled once when the stage is
/// built: the edge-mask flag, then p1 to p12.
struct vx_halo_sharpen_params
{
    bool fEdgeMask = false;
    real32 fP1 = 0.0f, fP2 = 0.0f, fP3 = 0.0f, fP4 = 0.0f, fP5 = 0.0f, fP6 = 0.0f;
    real32 fP7 = 0.0f, fP8 = 0.0f, fP9 = 0.0f, fP10 = 0.0f, fP11 = 0.0f, fP12 = 0.0f;
};

/// The sample of a perceptual value y in [0, 1] decoded back to linear and
/// re-encoded in the pipe encoding.
int16 SharpenEncode16(real32 y);

/// Sharpens one luma row: Y, the two blurs B1 and B2, the local minimum and
/// maximum Lo and Hi and the edge mask M are rows of count samples; dst may be
/// Y. mode 0 sharpens; 1 shows the detail, 2 the sharpening on mid-grey, 3 the
/// sharpened luma, 4 the edge mask; any other value sharpens as 0. Throws 100000 "Overflow in Round_int32"
/// when p3·256 does not round into 32 bits, before writing anything.
void RefHaloLimitedSharpenS16(const int16* Y, const int16* B1, const int16* B2, const int16* Lo,
                              const int16* Hi, const int16* M, int16* dst, uint32 count,
                              const vx_halo_sharpen_params* params, uint32 mode);

/// Edge mask from the perceptual difference of a local minimum row p and a
/// local maximum row q, written over q.
void RefPerceptualRangeMaskS16(const int16* p, int16* q, uint32 count, real32 gain);

/// As PerceptualRangeMaskS16 from the linear difference of the two rows.
void RefLinearRangeMaskS16(const int16* p, int16* q, uint32 count, real32 gain);
