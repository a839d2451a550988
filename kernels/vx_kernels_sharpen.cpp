// Portable capture-sharpening kernels.

#include "kernels/vx_kernels_sharpen.h"

#include "dng/dng_errors.h"
#include "dng/dng_exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

const real32* gMapLinear16toNonLinear32 = nullptr;

namespace {

// 1/65535 as the single-precision 65537/2^32.
constexpr real32 kInv65535 = (real32)(65537.0 / 4294967296.0);

inline uint32 Unsigned(int16 s)
{
    return (uint32)(uint16)((uint16)s ^ 0x8000u);
}

inline real32 Limit01(real32 x)
{
    return std::max(std::min(x, 1.0f), 0.0f);
}

inline real32 Pow4(real32 x)
{
    const real32 x2 = x * x;
    return x2 * x2;
}

inline real32 Pow16(real32 x)
{
    const real32 x4 = Pow4(x);
    const real32 x8 = x4 * x4;
    return x8 * x8;
}

// The runtime builds the table before any sharpening stage runs; should a
// kernel still be reached without it, the entry is formed from its
// definition (the same single-precision steps), so these kernels never fail
// for want of it.
inline real32 PerceptualEntry(const real32* T, uint32 u)
{
    if (T)
        return T[u];
    const real32 v = (std::sqrt((real32)u * kInv65535 + 0.00390625f) - 0.0625f) * 1.0644512f;
    return std::min(std::max(v, 0.0f), 1.0f);
}

inline int16 MaskSample(real32 c)
{
    const real32 f = ((c * c) * (c * c)) * (c * 65535.0f) + 0.5f;
    // Limited in float first so NaN and huge values never reach the conversion.
    int32 n;
    if (!(f >= 1.0f))
        n = 0;
    else if (f >= 65535.0f)
        n = 65535;
    else
        n = (int32)f;
    return (int16)(n - 32768);
}

inline real32 MaskCurve(real32 delta, real32 a)
{
    real32 c = delta * a / ((1.0f - delta) + delta * a);
    c = (2.0f - c) * c;
    c = (2.0f - c) * c;
    return c;
}

} // namespace

int16 SharpenEncode16(real32 y)
{
    const real32 a = 0.9394512f * y + 0.0625f;
    const real32 f = (a * a - 0.00390625f) * 65535.0f + 0.5f;
    // At y = 1 the rounding can land a hair above 65535; white must not wrap.
    int32 n;
    if (!(f >= 0.0f))
        n = 0;
    else if (f >= 65535.0f)
        n = 65535;
    else
        n = (int32)f;
    return (int16)(n - 32768);
}

void RefHaloLimitedSharpenS16(const int16* Y, const int16* B1, const int16* B2, const int16* Lo,
                              const int16* Hi, const int16* M, int16* dst, uint32 count,
                              const vx_halo_sharpen_params* params, uint32 mode)
{
    const vx_halo_sharpen_params& p = *params;
    const real64 scaled = (real64)p.fP3 * 256.0;
    const real64 rounded = scaled < 0.0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in Round_int32");
    const int64 N = (int64)rounded;

    if (count == 0)
        return;

    if (mode == 4 && !p.fEdgeMask)
    {
        std::fill(dst, dst + count, (int16)32767);
        return;
    }

    const real32* T = gMapLinear16toNonLinear32;
    auto t = [T](int16 s) { return PerceptualEntry(T, Unsigned(s)); };

    for (uint32 i = 0; i < count; i++)
    {
        const int16 y = Y[i], b1 = B1[i], b2 = B2[i], lo = Lo[i], hi = Hi[i], mk = M[i];

        if (mode == 4)
        {
            const real32 m = (real32)Unsigned(mk) * kInv65535;
            dst[i] = SharpenEncode16(Limit01((1.0f - m) * p.fP1 + m));
            continue;
        }

        if (mode == 1)
        {
            const real32 c = t(b2);
            const real32 d = (c - t(b1)) * p.fP8 + (t(y) - c);
            const real32 s = (d < 0.0f || std::isnan(d)) ? -1.0f : 1.0f;
            const real32 x = d * s;
            real32 tt = x * p.fP12;
            tt = tt / ((1.0f - x) + tt);
            dst[i] = SharpenEncode16(Limit01(s * 0.5f * tt * (2.0f - tt) + 0.5f));
            continue;
        }

        real32 m = 1.0f;
        if (p.fEdgeMask)
        {
            const real32 m0 = (real32)Unsigned(mk) * kInv65535;
            m = (1.0f - m0) * p.fP1 + m0;
        }

        // Halo reference: a value between B1 and B2 steered by the luma.
        const int32 D = (int32)b1 - (int32)b2;
        const int64 U = ((((int64)b2 - (int64)y) * N + 128) >> 8) + D;
        const int32 Bp = (int32)std::min(std::max(U, (int64)std::min(D, 0)), (int64)std::max(D, 0));
        const int16 Z = (int16)((int32)b1 - Bp);

        const real32 tY = t(y), tB1 = t(b1), tB2 = t(b2), tZ = t(Z);
        const real32 a1 = 1.0f - m * p.fP2;
        const real32 d0 = (tB1 - tB2) + (tB2 - tZ) * a1;
        const real32 d = ((1.0f - 0.9375f * a1) * (tY - tB1) - d0) * p.fP8 + d0;
        const real32 s = d < 0.0f ? -1.0f : 1.0f;
        const real32 x = d * s;

        real32 W0 = 1.0f, W1 = 1.0f;
        if (mode != 2)
        {
            const real32 c = tB2;
            const real32 g = 2.0f * (2.0f - c) * c - 1.0f;
            const real32 gp = std::max(g, 0.0f);
            const real32 A0 = Pow4(1.0f - Pow4(g));
            const real32 oneMinusGp4 = 1.0f - Pow4(gp);
            const real32 A1 = oneMinusGp4 * oneMinusGp4;
            const real32 k = s * 0.5f * (1.0f - Pow16(1.0f - x)) + 0.5f;
            const real32 A2 = (A0 - A1) * k + A1;
            W0 = (1.0f - A0) * p.fP9 + A0;
            W1 = (1.0f - A2) * p.fP9 + A2;
        }
        const real32 b = mode == 2 ? 0.5f : tY;

        const real32 r = x * p.fP7 / ((1.0f - x) + x * p.fP7);
        const real32 F = Pow16(1.0f - r);
        const real32 G = 1.0f - F;
        const real32 K = G * G + (G * (2.0f - p.fP10) + p.fP10) * F;

        const real32 tLo = t(lo), tHi = t(hi);
        const real32 q = Pow4(tLo - tHi + 1.0f);
        const real32 R = (((q + p.fP11) - p.fP11 * q) * p.fP5 + 1.0f) * W1;
        const real32 low = (tLo - tB1) * R;
        const real32 high = (tHi - tB1) * R;

        real32 delta = m * p.fP4 * W0 * (tB1 - tZ) * (1.0f - 0.5f * q);
        delta = std::max(std::min(delta, high), low);

        const real32 v = Limit01(delta + b);
        const real32 out = Limit01(s * p.fP6 * G * W1 * std::min(v, 1.0f - v) * K + v);
        dst[i] = SharpenEncode16(out);
    }
}

void RefPerceptualRangeMaskS16(const int16* p, int16* q, uint32 count, real32 a)
{
    const real32* T = gMapLinear16toNonLinear32;
    for (uint32 i = 0; i < count; i++)
    {
        const real32 delta = PerceptualEntry(T, Unsigned(q[i])) - PerceptualEntry(T, Unsigned(p[i]));
        q[i] = MaskSample(MaskCurve(delta, a));
    }
}

void RefLinearRangeMaskS16(const int16* p, int16* q, uint32 count, real32 a)
{
    for (uint32 i = 0; i < count; i++)
    {
        const int32 diff = (int32)Unsigned(q[i]) - (int32)Unsigned(p[i]);
        const real32 delta = (real32)diff * kInv65535;
        q[i] = MaskSample(MaskCurve(delta, a));
    }
}
