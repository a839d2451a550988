// Portable hue/saturation(/value) map kernels.

#include "kernels/vx_kernels_hue_sat_map.h"

#include <algorithm>
#include <cmath>

namespace {

struct HSV
{
    real32 h, s, v;
};

inline HSV ToHSV(real32 r, real32 g, real32 b)
{
    const real32 v = std::max(r, std::max(g, b));
    const real32 delta = v - std::min(r, std::min(g, b));
    HSV x{0.0f, 0.0f, v};
    if (delta > 0.0f)
    {
        if (v == r)
        {
            x.h = (g - b) / delta;
            if (x.h < 0.0f)
                x.h += 6.0f;
        }
        else if (v == g)
            x.h = (b - r) / delta + 2.0f;
        else
            x.h = (r - g) / delta + 4.0f;
        x.s = delta / v;
    }
    return x;
}

// Index position on an axis of `divisions` cells: whole part limited to
// [0, maxIndex], fraction relative to it. A negative or NaN position (only
// from negative inputs without the overrange flag) is held at 0 so every
// read stays inside the table.
inline void AxisPosition(real32 pos, uint32 maxIndex, uint32& i, real32& f)
{
    if (!(pos > 0.0f))
        pos = 0.0f;
    const real32 whole = std::trunc(pos);
    i = whole >= (real32)maxIndex ? maxIndex : (uint32)whole;
    f = pos - (real32)i;
}

struct Fields
{
    real32 hueShift, satScale, valScale;
};

// Interpolates along hue within one value division at saturation index s.
inline Fields HueLerp(const real32* map, uint32 v, uint32 hi, real32 hf, uint32 s,
                      uint32 hueDivs, uint32 satDivs)
{
    const real32* e0 = map + (size_t)HueSatMapEntryIndex(v, hi, s, hueDivs, satDivs) *
                                 kHueSatMapEntryFloats;
    const real32* e1 = map + (size_t)HueSatMapEntryIndex(v, hi + 1, s, hueDivs, satDivs) *
                                 kHueSatMapEntryFloats;
    const real32 w0 = 1.0f - hf;
    return {e0[0] * w0 + e1[0] * hf, e0[1] * w0 + e1[1] * hf, e0[2] * w0 + e1[2] * hf};
}

inline Fields Lerp(const Fields& a, const Fields& b, real32 f)
{
    const real32 w0 = 1.0f - f;
    return {a.hueShift * w0 + b.hueShift * f, a.satScale * w0 + b.satScale * f,
            a.valScale * w0 + b.valScale * f};
}

// Converts (h', S', V') back to RGB. Returns false when the hue is not a number.
inline bool FromHSV(real32 h, real32 S, real32 V, real32& r, real32& g, real32& b)
{
    real32 x = std::fmod(h, 6.0f);
    if (x < 0.0f)
        x += 6.0f;
    if (std::isnan(x))
        return false;
    const real32 nf = std::floor(x);
    const int32 n = (int32)nf;
    const real32 f = x - nf;
    const real32 p = V * (1.0f - S);
    const real32 q = V * (1.0f - S * f);
    const real32 t = V * ((f - 1.0f) * S + 1.0f);
    switch (n)
    {
        case 1: r = q; g = V; b = p; break;
        case 2: r = p; g = V; b = t; break;
        case 3: r = p; g = q; b = V; break;
        case 4: r = t; g = p; b = V; break;
        case 5: r = V; g = p; b = q; break;
        default: r = V; g = t; b = p; break; // 0, and 6 from a tiny negative hue
    }
    return true;
}

inline real32 Compress(real32 x)
{
    return (x * 0.00390625f + 1.0f) * x / (x + 1.0f);
}

inline real32 Expand(real32 y)
{
    const real32 ym1 = y - 1.0f;
    return (std::sqrt(y * 0.015625f + ym1 * ym1) + ym1) * 128.0f;
}

} // namespace

real32 HueSatValEncodeSRGB(real32 x)
{
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x <= 1.0f)
    {
        const real32 P =
            ((((-2933.796f * x + 17194.686f) * x + 27859.484f) * x + 2824.8418f) * x + 24.51809f) *
                x -
            0.018882371f;
        const real32 Q = ((34216.645f * x + 10431.28f) * x + 329.89874f) * x + 1.0f;
        return P / Q;
    }
    return 0.43958333f * x + 0.5604167f;
}

real32 HueSatValDecodeSRGB(real32 y)
{
    if (y <= 0.040449936f)
        return y * 0.07739938f;
    if (y <= 1.0f)
        return ((((((-0.12352849f * y + 0.41711086f) * y - 0.630521f) * y + 0.81013817f) * y +
                  0.490754f) *
                     y +
                 0.035080373f) *
                    y +
                0.0008571991f);
    return 2.2748816f * y - 1.2748816f;
}

void RefHueSatMap32(real32* R, real32* G, real32* B, uint32 count, uint32 hueDivs,
                    uint32 satDivs, real32 a, const real32* map, bool overrange)
{
    const real32 hScale = hueDivs >= 2 ? (real32)hueDivs * 0.16666667f : 0.0f;
    const uint32 hMax = hueDivs > 0 ? hueDivs - 1 : 0;
    const real32 sMul = (real32)(satDivs - 1);
    for (uint32 i = 0; i < count; i++)
    {
        real32 r = R[i], g = G[i], b = B[i];
        if (overrange)
        {
            r = std::max(r, 0.0f);
            g = std::max(g, 0.0f);
            b = std::max(b, 0.0f);
        }
        const HSV x = ToHSV(r, g, b);

        uint32 hi, si;
        real32 hf, sf;
        AxisPosition(x.h * hScale, hMax, hi, hf);
        AxisPosition(x.s * sMul, satDivs - 2, si, sf);

        const Fields f = Lerp(HueLerp(map, 0, hi, hf, si, hueDivs, satDivs),
                              HueLerp(map, 0, hi, hf, si + 1, hueDivs, satDivs), sf);

        real32 V = std::max((f.valScale - 1.0f) * a + 1.0f, 0.0f) * x.v;
        const real32 S = std::min(std::max((f.satScale - 1.0f) * a + 1.0f, 0.0f) * x.s, 1.0f);
        const real32 h = f.hueShift * a + x.h;
        if (!overrange)
            V = std::min(V, 1.0f);

        if (S <= 0.0f)
        {
            R[i] = G[i] = B[i] = V;
            continue;
        }
        if (!FromHSV(h, S, V, r, g, b))
        {
            r = R[i], g = G[i], b = B[i];
            if (overrange)
            {
                r = std::max(r, 0.0f);
                g = std::max(g, 0.0f);
                b = std::max(b, 0.0f);
            }
        }
        R[i] = r;
        G[i] = g;
        B[i] = b;
    }
}

void RefHueSatValMap32(real32* R, real32* G, real32* B, uint32 count, uint32 hueDivs,
                       uint32 satDivs, real32 c, real32 a, uint32 valDivs, const real32* map,
                       const real32* encodeTable, const real32* decodeTable, bool overrange)
{
    const bool encoded = encodeTable && decodeTable;
    const real32 hScale = hueDivs >= 2 ? (real32)hueDivs * 0.16666667f : 0.0f;
    const uint32 hMax = hueDivs > 0 ? hueDivs - 1 : 0;
    const real32 sMul = (real32)(satDivs - 1);
    const real32 vMul = (real32)(valDivs - 1);
    for (uint32 i = 0; i < count; i++)
    {
        real32 r = R[i], g = G[i], b = B[i];
        if (overrange)
        {
            r = std::max(r, 0.0f);
            g = std::max(g, 0.0f);
            b = std::max(b, 0.0f);
        }
        if (overrange)
        {
            r = Compress(r);
            g = Compress(g);
            b = Compress(b);
        }
        const HSV x = ToHSV(r, g, b);

        real32 vc = std::min(x.v * c, 1.0f);
        if (encoded)
            vc = HueSatValEncodeSRGB(std::max(vc, 0.0f));

        uint32 hi, si, vi;
        real32 hf, sf, vf;
        AxisPosition(x.h * hScale, hMax, hi, hf);
        AxisPosition(x.s * sMul, satDivs - 2, si, sf);
        AxisPosition(vc * vMul, valDivs - 2, vi, vf);

        const Fields s0 = Lerp(HueLerp(map, vi, hi, hf, si, hueDivs, satDivs),
                               HueLerp(map, vi + 1, hi, hf, si, hueDivs, satDivs), vf);
        const Fields s1 = Lerp(HueLerp(map, vi, hi, hf, si + 1, hueDivs, satDivs),
                               HueLerp(map, vi + 1, hi, hf, si + 1, hueDivs, satDivs), vf);
        const Fields f = Lerp(s0, s1, sf);

        const real32 base = encoded ? HueSatValEncodeSRGB(x.v) : x.v;
        real32 V = std::max((f.valScale - 1.0f) * a + 1.0f, 0.0f) * base;
        const real32 S = std::min(std::max((f.satScale - 1.0f) * a + 1.0f, 0.0f) * x.s, 1.0f);
        const real32 h = f.hueShift * a + x.h;
        if (!overrange)
            V = std::min(V, 1.0f);
        if (encoded)
            V = HueSatValDecodeSRGB(overrange ? V : std::max(V, 0.0f));

        if (S <= 0.0f)
            r = g = b = V;
        else if (!FromHSV(h, S, V, r, g, b))
        {
            // The slot's contract leaves such a pixel as the first step made
            // it, compressed and not expanded again; every form of the slot
            // must agree on that.
            R[i] = r;
            G[i] = g;
            B[i] = b;
            continue;
        }
        if (overrange)
        {
            r = Expand(r);
            g = Expand(g);
            b = Expand(b);
        }
        R[i] = r;
        G[i] = g;
        B[i] = b;
    }
}
