// Portable float kernels of the exposure stage.

#include "kernels/vx_kernels_exposure.h"

#include "dng/dng_1d_table.h"
#include "dng/dng_errors.h"
#include "dng/dng_exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <xmmintrin.h>

namespace {

inline bool HasEntries(const dng_1d_table* t)
{
    return t && t->Table();
}

// Index of a dng_1d_table position with the index test; the float compare
// comes first so a NaN or huge position never reaches the conversion.
inline int32 CheckedIndex(real32 y, uint32 count)
{
    if (!(y > -1.0f) || !(y < (real32)count + 1.0f))
        Throw_dng_error(dng_error_bad_format, nullptr, "Index out of range.");
    return (int32)y;
}

// Raw table at v·scale. The position is held at 0 below the table, where a
// negative value would otherwise index before it.
inline real32 RawTable(const real32* t, real32 scale, real32 v)
{
    real32 pos = v * scale;
    if (!(pos > 0.0f))
        pos = 0.0f;
    const int32 n = (int32)pos;
    return t[n] + (t[n + 1] - t[n]) * (pos - (real32)n);
}

// Three channels ranked ascending by value, remembering where each came from.
struct Ranked
{
    real32* p[3]; // lo, mid, hi
};

inline Ranked Rank(real32& r, real32& g, real32& b)
{
    Ranked k{{&r, &g, &b}};
    if (*k.p[1] < *k.p[0])
        std::swap(k.p[0], k.p[1]);
    if (*k.p[2] < *k.p[1])
        std::swap(k.p[1], k.p[2]);
    if (*k.p[1] < *k.p[0])
        std::swap(k.p[0], k.p[1]);
    return k;
}

inline real32 RatioBefore(real32 lo, real32 mid, real32 hi, real32 eps)
{
    return hi != lo ? (mid - lo) / std::max(hi - lo, eps) : 0.0f;
}

// Applies a curve to the largest and smallest value and places the middle
// at its former relative position.
template <typename Curve>
inline void CurveRanked(const Ranked& k, real32 eps, Curve&& curve)
{
    real32& lo = *k.p[0];
    real32& mid = *k.p[1];
    real32& hi = *k.p[2];
    const real32 t = RatioBefore(lo, mid, hi, eps);
    hi = curve(hi);
    lo = curve(lo);
    mid = lo + (hi - lo) * t;
}

inline void Clip(const Ranked& k, real32 eps)
{
    real32& lo = *k.p[0];
    real32& mid = *k.p[1];
    real32& hi = *k.p[2];
    const real32 lo2 = std::min(lo, 1.0f);
    const real32 hi2 = std::min(hi, 1.0f);
    mid = lo2 + (hi2 - lo2) * (mid - lo) / std::max(hi - lo, eps);
    lo = lo2;
    hi = hi2;
}

inline real32 ApproxDivide(real32 num, real32 den)
{
    real32 r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(den)));
    r = r * (2.0f - den * r);
    return num * r;
}

inline real32 Shoulder(real32 v, real32 shoulder)
{
    const real32 v2 = v * v;
    return std::sqrt(ApproxDivide(v2 * shoulder, v2 * (shoulder - 1.0f) + 1.0f));
}

inline real32 TableLookup(const dng_1d_table& table, real32 x)
{
    const real32 y = x * (real32)table.Count();
    const int32 n = CheckedIndex(y, table.Count());
    const real32* t = table.Table();
    return t[n] + (t[n + 1] - t[n]) * (y - (real32)n);
}

struct CurveSet
{
    real32 gain, tableScale, rolloffScale, shoulder, white, eps;
    const real32* table;
    const dng_1d_table *lum, *red, *green, *blue, *fin;
};

void ExposeCurvesPixel(real32& r, real32& g, real32& b, real32 gain, const CurveSet& c,
                       bool alwaysClip)
{
    r *= gain;
    g *= gain;
    b *= gain;
    const Ranked k = Rank(r, g, b);
    if (c.white < 1.0f)
    {
        if (*k.p[2] == *k.p[0])
        {
            const real32 u = *k.p[0] * c.rolloffScale;
            r = g = b = u * (u / c.white + 1.0f) / ((u + 1.0f) * c.rolloffScale);
        }
        else
            CurveRanked(k, c.eps, [&](real32 v) {
                const real32 u = v * c.rolloffScale;
                return u * (u / c.white + 1.0f) / ((u + 1.0f) * c.rolloffScale);
            });
    }
    if (alwaysClip || *k.p[2] > 1.0f)
        Clip(k, c.eps);
    if (c.rolloffScale > 1.0f)
        CurveRanked(k, c.eps, [&](real32 v) { return RawTable(c.table, c.tableScale, v); });
    if (c.shoulder > 1.0f)
        CurveRanked(k, c.eps, [&](real32 v) { return Shoulder(v, c.shoulder); });
    if (HasEntries(c.lum))
        ApplyLuminanceCurve(*c.lum, c.eps, r, g, b);
    if (HasEntries(c.red) && HasEntries(c.green) && HasEntries(c.blue))
    {
        r = TableLookup(*c.red, r);
        g = TableLookup(*c.green, g);
        b = TableLookup(*c.blue, b);
    }
    if (HasEntries(c.fin))
    {
        ApplyLuminanceCurve(*c.fin, c.eps, r, g, b);
        r = std::min(r, 1.0f);
        g = std::min(g, 1.0f);
        b = std::min(b, 1.0f);
    }
}

inline real32 SignedClamp1000(real32 x)
{
    return std::min(std::max(x, -1000.0f), 1000.0f);
}

} // namespace

real32 ExposureTableLookup(const dng_1d_table& table, real32 x)
{
    return TableLookup(table, x);
}

void ApplyLuminanceCurve(const dng_1d_table& table, real32 eps, real32& r, real32& g, real32& b)
{
    const real32 Y = (r + 2.0f * g + b) * 0.25f;
    const real32 y = Y * (real32)table.Count();
    const int32 n = CheckedIndex(y, table.Count());
    const real32 f = y - (real32)n;
    const real32* t = table.Table();
    const real32 gain = ((1.0f - f) * t[n] + f * t[n + 1]) / std::max(Y, eps);
    r *= gain;
    g *= gain;
    b *= gain;
}

void HuePreservingClip(real32& r, real32& g, real32& b, real32 eps)
{
    Clip(Rank(r, g, b), eps);
}

real32 ExposureMaskFactor(real32 m)
{
    // NaN is held at the lower end so the exponent stays defined.
    m = m > -16.0f ? (m < 16.0f ? m : 16.0f) : -16.0f;
    const real32 y = 4.0f * m;
    const real32 kf = std::floor(y);
    const real32 t = y - kf;
    return std::ldexp((0.33977f * t + 0.66023004f) * t + 1.0f, (int)kf);
}

void vx_kernel_exposure_32(real32* R, real32* G, real32* B, uint32 rowStep, uint32 rows,
                           uint32 cols, real32 gain, real32 tableScale, real32 shoulder,
                           real32 eps, const real32* table)
{
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 r = R[o + col] * gain, g = G[o + col] * gain, b = B[o + col] * gain;
            const Ranked k = Rank(r, g, b);
            if (*k.p[2] > 1.0f)
                Clip(k, eps);
            if (table)
                CurveRanked(k, eps, [&](real32 v) { return RawTable(table, tableScale, v); });
            if (shoulder > 1.0f)
                CurveRanked(k, eps, [&](real32 v) { return Shoulder(v, shoulder); });
            R[o + col] = r;
            G[o + col] = g;
            B[o + col] = b;
        }
    }
}

void vx_kernel_exposure_curves_32(real32* R, real32* G, real32* B, uint32 rowStep, uint32 rows,
                                  uint32 cols, real32 gain, real32 tableScale,
                                  real32 rolloffScale, real32 shoulder, real32 white,
                                  real32 eps, const real32* table, const dng_1d_table* lumTable,
                                  const dng_1d_table* redTable, const dng_1d_table* greenTable,
                                  const dng_1d_table* blueTable, const dng_1d_table* finalTable)
{
    const CurveSet c{gain,  tableScale, rolloffScale, shoulder,  white,    eps,
                     table, lumTable,   redTable,     greenTable, blueTable, finalTable};
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 r = R[o + col], g = G[o + col], b = B[o + col];
            ExposeCurvesPixel(r, g, b, gain, c, false);
            R[o + col] = r;
            G[o + col] = g;
            B[o + col] = b;
        }
    }
}

void vx_kernel_exposure_masked_32(real32* R, real32* G, real32* B, uint32 rowStep,
                                  const real32* mask, uint32 maskRowStep, real32 gain,
                                  real32 tableScale, real32 rolloffScale, real32 shoulder,
                                  real32 white, real32 eps, uint32 rows, uint32 cols,
                                  const real32* table, const dng_1d_table* lumTable,
                                  const dng_1d_table* redTable, const dng_1d_table* greenTable,
                                  const dng_1d_table* blueTable, const dng_1d_table* finalTable)
{
    if (!mask)
        Throw_dng_error(dng_error_unknown, nullptr, "Bad exposureMaskPtr");
    const CurveSet c{gain,  tableScale, rolloffScale, shoulder,  white,    eps,
                     table, lumTable,   redTable,     greenTable, blueTable, finalTable};
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rowStep;
        const real32* m = mask + (ptrdiff_t)row * maskRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 r = R[o + col], g = G[o + col], b = B[o + col];
            ExposeCurvesPixel(r, g, b, gain * ExposureMaskFactor(m[col]), c, true);
            R[o + col] = r;
            G[o + col] = g;
            B[o + col] = b;
        }
    }
}

void vx_kernel_exposure_hdr_32(real32* R, real32* G, real32* B, uint32 rowStep,
                               const real32* mask, uint32 maskRowStep, real32 gain, real32 white,
                               real32 softness, real32 eps, uint32 rows, uint32 cols,
                               const dng_1d_table* redTable, const dng_1d_table* greenTable,
                               const dng_1d_table* blueTable, const dng_1d_table* lumTable)
{
    const bool channelTables =
        HasEntries(redTable) && HasEntries(greenTable) && HasEntries(blueTable);
    const dng_1d_table* tables[3] = {redTable, greenTable, blueTable};
    real32* planes[3] = {R, G, B};
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t o = (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            const real32 g =
                mask ? gain * ExposureMaskFactor(mask[(ptrdiff_t)row * maskRowStep + col]) : gain;
            real32 mag[3];
            bool neg[3];
            for (int c = 0; c < 3; c++)
            {
                const real32 v = SignedClamp1000(planes[c][o + col]);
                neg[c] = v < 0.0f;
                mag[c] = std::fabs(v);
            }
            const real32 Y = ((mag[2] + mag[0]) + 2.0f * mag[1]) * 0.25f * g;
            real32 k;
            if (white < 1.0f)
                k = ((Y / white + 1.0f) * Y / (Y + 1.0f) + eps) * g / (Y + eps);
            else if (softness < 1.0f)
            {
                const real32 E = Y - 1.0f;
                k = ((std::sqrt(4.0f * Y / softness + E * E) + E) * 0.5f * softness + eps) * g /
                    (Y + eps);
            }
            else
                k = g;
            for (int c = 0; c < 3; c++)
                mag[c] *= k;
            if (channelTables)
                for (int c = 0; c < 3; c++)
                    if (mag[c] < 1.0f)
                        mag[c] = TableLookup(*tables[c], mag[c]);
            if (HasEntries(lumTable))
            {
                const real32 L = ((mag[2] + mag[0]) + 2.0f * mag[1]) * 0.25f;
                if (L < 1.0f)
                {
                    const real32 s = TableLookup(*lumTable, L) / std::max(L, eps);
                    for (int c = 0; c < 3; c++)
                        mag[c] *= s;
                }
            }
            for (int c = 0; c < 3; c++)
                planes[c][o + col] = SignedClamp1000(neg[c] ? -mag[c] : mag[c]);
        }
    }
}
