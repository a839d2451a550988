// Portable hue-keeping RGB tone kernels.

#include "kernels/vx_kernels_rgb_tone.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

inline real32 TableAt(const real32* t, real32 pos)
{
    const int32 i = (int32)pos;
    return t[i] + (t[i + 1] - t[i]) * (pos - (real32)i);
}

template <typename Curve>
inline void ToneStep(real32& r, real32& g, real32& b, bool smooth, Curve&& C)
{
    const real32 hiGB = b > g ? b : g;
    const real32 loGB = g < b ? g : b;
    const real32 m = std::max(loGB, r);
    const bool rIsMin = loGB > r;
    const bool hiIsGB = hiGB > m;
    real32 mn = rIsMin ? r : loGB;
    real32 mx = hiIsGB ? hiGB : m;
    const real32 mid = std::min(m, hiGB);

    const real32 range = mx - mn;
    const real32 t = (range == 0.0f || std::isnan(range)) ? 0.0f : (mid - mn) / range;

    if (smooth)
    {
        const real32 u = 1.0f - t;
        mn = mn + u * u * (mid - mn) * 0.5f;
        mx = mx + t * t * (mid - mx) * 0.5f;
    }
    real32 cn = C(mn);
    real32 cx = C(mx);
    if (smooth)
    {
        const real32 t2 = t * t;
        const real32 t3 = t2 * t;
        const real32 tm1 = t - 1.0f;
        const real32 q = 1.0f / (2.0f - t + t2);
        const real32 cn2 = q * (cn * (2.0f - t2 + t3) - cx * (t * (tm1 * tm1)));
        const real32 cx2 = q * (cn * (t2 * tm1) - cx * (t - 2.0f - 2.0f * t2 + t3));
        cn = std::max(std::min(cn2, 1.0f), 0.0f);
        cx = std::max(std::min(cx2, 1.0f), 0.0f);
    }
    const real32 cm = (cx - cn) * t + cn;

    const real32 vHi = hiIsGB ? cx : cm;
    const real32 vM = hiIsGB ? cm : cx;
    const real32 vLo = rIsMin ? vM : cn;
    const real32 nr = r < loGB ? cn : vM;
    const real32 ng = g < b ? vLo : vHi;
    const real32 nb = b > g ? vHi : vLo;
    r = nr;
    g = ng;
    b = nb;
}

template <typename Curve>
void ToneArea(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols, int32 rowStep,
              bool smooth, Curve&& C)
{
    for (int32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 r = p0[o + col], g = p1[o + col], b = p2[o + col];
            ToneStep(r, g, b, smooth, C);
            p0[o + col] = r;
            p1[o + col] = g;
            p2[o + col] = b;
        }
    }
}

inline real32 Luma(real32 a0, real32 a1, real32 a2)
{
    return 0.3f * a0 + 0.59f * a1 + 0.11f * a2;
}

} // namespace

real32 EvaluateToeCurve(const vx_toe_curve_32& c, real32 x)
{
    const real32 ax = std::fabs(x);
    real32 y;
    if (ax <= 0.0031308f)
        y = ax * c.fToeSlope;
    else if (ax >= 16.0f)
        y = c.fSlope * ax + c.fOffset;
    else if (ax > 0.0031308f)
    {
        const real32 arg =
            std::max(std::min(ax * 0.0625122339f - 0.000195713306f, 1.0f), 0.0f);
        y = TableAt(c.fTable, std::sqrt(arg) * c.fTableScale);
    }
    else
        return x; // not a number
    return x < 0.0f ? -y : y;
}

real32 EvaluateMirrorCurve(const vx_mirror_curve_32& c, real32 v)
{
    if (v >= 0.0f && v <= 1.0f)
        return TableAt(c.fTable, v * c.fTableScale);
    if (v > 1.0f)
        return c.fSlope * v + c.fOffset;
    if (v >= -1.0f)
        return c.fMirror - TableAt(c.fTable, -v * c.fTableScale);
    if (v < -1.0f)
        return c.fMirror - (c.fOffset - c.fSlope * v);
    return v; // not a number: no table read
}

void vx_kernel_rgb_tone_32(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols,
                           int32 rowStep, const vx_curve_table_32* table, bool smooth)
{
    ToneArea(p0, p1, p2, rows, cols, rowStep, smooth,
             [table](real32 x) { return EvaluateCurveTable(*table, x); });
}

void vx_kernel_rgb_tone_extended_32(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols,
                                    int32 rowStep, const vx_extended_curve_32* curve,
                                    bool smooth)
{
    ToneArea(p0, p1, p2, rows, cols, rowStep, smooth,
             [curve](real32 x) { return EvaluateExtendedCurve(*curve, x); });
}

void vx_kernel_rgb_tone_blend_32(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols,
                                 int32 rowStep, real32 strength, const vx_curve_table_32* pre,
                                 const vx_curve_table_32* post, const vx_curve_table_32* tone,
                                 const vx_curve_table_32* extra0,
                                 const vx_curve_table_32* extra1,
                                 const vx_curve_table_32* extra2)
{
    const vx_curve_table_32* extra[3] = {extra0, extra1, extra2};
    const auto toneCurve = [tone](real32 x) { return EvaluateCurveTable(*tone, x); };
    for (int32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 a[3] = {EvaluateCurveTable(*pre, p0[o + col]),
                           EvaluateCurveTable(*pre, p1[o + col]),
                           EvaluateCurveTable(*pre, p2[o + col])};
            real32 h[3] = {a[0], a[1], a[2]};
            if (tone && strength < 1.0f)
                ToneStep(h[0], h[1], h[2], true, toneCurve);
            real32 v[3] = {h[0], h[1], h[2]};
            if (tone && strength > 0.0f)
            {
                const real32 Y = Luma(a[0], a[1], a[2]);
                const real32 Yc = Luma(toneCurve(a[0]), toneCurve(a[1]), toneCurve(a[2]));
                real32 l[3];
                for (int k = 0; k < 3; k++)
                    l[k] = a[k] + (Yc - Y);
                const real32 lo = std::min(l[0], std::min(l[1], l[2]));
                if (!(lo >= 0.0f) || std::isnan(l[0]) || std::isnan(l[1]) || std::isnan(l[2]))
                {
                    const real32 s = Yc / (Yc - lo);
                    for (int k = 0; k < 3; k++)
                        l[k] = s * (l[k] - Yc) + Yc;
                }
                const real32 hi = std::max(l[0], std::max(l[1], l[2]));
                if (hi > 1.0f)
                {
                    const real32 s = (1.0f - Yc) / (hi - Yc);
                    for (int k = 0; k < 3; k++)
                        l[k] = (l[k] - Yc) * s + Yc;
                }
                for (int k = 0; k < 3; k++)
                    v[k] = strength < 1.0f ? h[k] + (l[k] - h[k]) * strength : l[k];
            }
            for (int k = 0; k < 3; k++)
                if (extra[k])
                    v[k] = EvaluateCurveTable(*extra[k], v[k]);
            p0[o + col] = EvaluateCurveTable(*post, v[0]);
            p1[o + col] = EvaluateCurveTable(*post, v[1]);
            p2[o + col] = EvaluateCurveTable(*post, v[2]);
        }
    }
}

void vx_kernel_rgb_tone_blend_toe_32(real32* p0, real32* p1, real32* p2, int32 rows, uint32 cols,
                                     int32 rowStep, real32 strength, const vx_toe_curve_32* pre,
                                     const vx_mirror_curve_32* tone,
                                     const vx_mirror_curve_32* extra0,
                                     const vx_mirror_curve_32* extra1,
                                     const vx_mirror_curve_32* extra2)
{
    const vx_mirror_curve_32* extra[3] = {extra0, extra1, extra2};
    const auto toneCurve = [tone](real32 x) { return EvaluateMirrorCurve(*tone, x); };
    for (int32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 a[3] = {EvaluateToeCurve(*pre, p0[o + col]), EvaluateToeCurve(*pre, p1[o + col]),
                           EvaluateToeCurve(*pre, p2[o + col])};
            real32 h[3] = {a[0], a[1], a[2]};
            if (tone && strength < 1.0f)
                ToneStep(h[0], h[1], h[2], true, toneCurve);
            real32 v[3] = {h[0], h[1], h[2]};
            if (tone && strength > 0.0f)
            {
                const real32 Y = Luma(a[0], a[1], a[2]);
                const real32 Yc = Luma(toneCurve(a[0]), toneCurve(a[1]), toneCurve(a[2]));
                real32 l[3];
                for (int k = 0; k < 3; k++)
                    l[k] = a[k] + (Yc - Y);
                const real32 lo = std::min(l[0], std::min(l[1], l[2]));
                if (lo < 0.0f)
                {
                    const real32 s = Yc > 0.0f ? Yc / (Yc - lo) : 0.0f;
                    for (int k = 0; k < 3; k++)
                        l[k] = s * (l[k] - Yc) + Yc;
                }
                for (int k = 0; k < 3; k++)
                    v[k] = h[k] + (l[k] - h[k]) * strength;
            }
            for (int k = 0; k < 3; k++)
                if (extra[k])
                    v[k] = EvaluateMirrorCurve(*extra[k], v[k]);
            p0[o + col] = v[0];
            p1[o + col] = v[1];
            p2[o + col] = v[2];
        }
    }
}
