// Camera-to-RGB kernels.
//
// Highlight reconstruction: a channel above the clip level adds to an
// excess that brightens the pixel's matrix image of its clipped channels;
// the excess of a channel rises with slope 1/n from the clip level and
// steps up each time it passes the multiplier of a weaker channel (where
// that channel saturates as well). Clipped pixels then get part of their
// colour back from the gain-scaled matrix image of the unclipped values.
// The 16-bit form does the same in integers scaled by N = 6 (3 channels)
// or 12 (4 channels).

#include "kernels/vx_kernels_camera_rgb.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

// The single-precision constants of the excess slopes.
constexpr real32 kC3 = 0.333333343f;    // nearest float to 1/3
constexpr real32 kC6 = -0.166666657f;   // -(0.5 - kC3)
constexpr real32 kC12 = -0.0833333433f; // -(kC3 - 0.25)

inline uint32 Unsigned16(int16 s)
{
    return (uint32)(uint16)s ^ 0x8000u;
}

inline int16 Signed16(uint32 v)
{
    return (int16)(uint16)(v ^ 0x8000u);
}

// 32-bit two's-complement multiply-add without undefined overflow.
inline int32 Wrap(uint32 v)
{
    return (int32)v;
}

template <int N> struct vx_int_matrix
{
    int32 m[3][N];
    uint32 shift;

    // (2^(s-1) + sum) >> s, signed.
    int32 Apply(int r, const uint32 x[N]) const
    {
        uint32 sum = 1u << (shift - 1);
        for (int k = 0; k < N; k++)
            sum += (uint32)m[r][k] * x[k];
        return Wrap(sum) >> shift;
    }
};

template <int N> struct vx_float_matrix
{
    real32 m[3][N];

    real32 Apply(int r, const real32 x[N]) const
    {
        real32 sum = m[r][0] * x[0];
        for (int k = 1; k < N; k++)
            sum += m[r][k] * x[k];
        return sum;
    }
};

inline real32 Spread(const real32 y[3])
{
    return std::max(std::max(std::fabs(y[0] - y[1]), std::fabs(y[0] - y[2])),
                    std::fabs(y[1] - y[2]));
}

inline uint32 Spread(const uint32 y[3])
{
    auto diff = [](uint32 p, uint32 q) { return p > q ? p - q : q - p; };
    return std::max(std::max(diff(y[0], y[1]), diff(y[0], y[2])), diff(y[1], y[2]));
}

// ---- float form ---------------------------------------------------------------

template <int N> struct vx_float_highlights
{
    real32 w[N - 1]; // multipliers of the non-unit channels, descending
    real32 clip, gain;
    real32 invGain, invClip;
    real32 k1, k2, k3;
    vx_float_matrix<N> matrix, gainMatrix;

    vx_float_highlights(const real32* wIn, real32 clipIn, real32 gainIn,
                        const vx_float_matrix<N>& m)
        : clip(clipIn), gain(gainIn), matrix(m)
    {
        for (int k = 0; k < N - 1; k++)
            w[k] = wIn[k];
        invGain = 1.0f / gain;
        invClip = 1.0f / clip;
        if (N == 3)
        {
            k1 = kC6 - clip * kC3;
            k2 = (-0.5f * w[1] + kC6) - clip * kC3;
            k3 = 0.0f;
        }
        else
        {
            k1 = -0.25f * clip + kC12;
            k2 = w[2] * kC3 + k1;
            k3 = ((w[1] - w[2]) * 0.5f - w[1]) + k2;
        }
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < N; k++)
                gainMatrix.m[r][k] = m.m[r][k] * gain;
    }

    // Excess of multiplied channel k (0 = A) at t = min(value, 1/gain).
    real32 Excess(int k, real32 t) const
    {
        if (N == 3)
        {
            if (k == 0 && t > w[1])
                return t + k2;
            if (t > 1.0f)
                return 0.5f * t + k1;
            return (t - clip) * kC3;
        }
        if (k == 0 && t > w[1])
            return t + k3;
        if (k <= 1 && t > w[2])
            return (t - w[2]) * 0.5f + k2;
        if (t > 1.0f)
            return t * kC3 + k1;
        return (t - clip) * 0.25f;
    }

    // x: the multiplied channels and the unit value, not capped.
    // clampNegative: raise negative matrix outputs to 0 (off only for the
    // unclamped local four-colour stage).
    void Process(const real32 x[N], real32 out[3], bool clampNegative = true) const
    {
        const real32 unitTerm = N == 3 ? kC3 : 0.25f;
        real32 excess = 0.0f;
        bool clipped = false;
        real32 xc[N];
        for (int k = 0; k < N - 1; k++)
        {
            if (x[k] > clip)
            {
                excess += Excess(k, std::min(x[k], invGain));
                clipped = true;
                xc[k] = clip;
            }
            else
                xc[k] = x[k];
        }
        const real32 u = x[N - 1];
        if (u > clip)
        {
            excess += (u - clip) * unitTerm;
            clipped = true;
        }
        xc[N - 1] = std::min(clip, u);

        real32 y[3];
        for (int r = 0; r < 3; r++)
        {
            real32 y0 = matrix.Apply(r, xc);
            if (y0 > clip)
            {
                clipped = true;
                y0 = clip;
            }
            if (clampNegative && y0 < 0.0f)
                y0 = 0.0f;
            y[r] = y0;
        }
        const real32 f = (excess * gain) * invClip + gain;
        for (int r = 0; r < 3; r++)
            y[r] = std::min(f * y[r], 1.0f);

        if (clipped)
        {
            const real32 spread = Spread(y);
            real32 capped[N];
            for (int k = 0; k < N - 1; k++)
                capped[k] = std::min(x[k], 2.0f);
            capped[N - 1] = u;
            for (int r = 0; r < 3; r++)
            {
                const real32 up = gainMatrix.Apply(r, capped);
                if (up > y[r])
                    y[r] = std::min(std::min(y[r] + spread, 1.0f), up);
            }
        }
        for (int r = 0; r < 3; r++)
            out[r] = y[r];
    }
};

template <int N>
void CameraToRGB32(const real32* const in[N], real32* const out[3], uint32 rows, uint32 cols,
                   int32 srcRowStep, int32 dstRowStep, const real32* w, real32 clip, real32 gain,
                   const vx_float_matrix<N>& matrix)
{
    if (rows == 0 || cols == 0)
        return;
    const bool highlights = !(gain == 1.0f && clip == 1.0f);
    const vx_float_highlights<N> hl(w, clip, gain, matrix);
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t so = (ptrdiff_t)row * srcRowStep;
        const ptrdiff_t dO = (ptrdiff_t)row * dstRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 x[N];
            for (int k = 0; k < N; k++)
                x[k] = in[k][so + col];
            real32 y[3];
            if (!highlights)
            {
                for (int k = 0; k < N - 1; k++)
                    x[k] = std::min(x[k] * w[k], 1.0f);
                for (int r = 0; r < 3; r++)
                    y[r] = std::max(std::min(matrix.Apply(r, x), 1.0f), 0.0f);
            }
            else
            {
                for (int k = 0; k < N - 1; k++)
                    x[k] = x[k] * w[k];
                hl.Process(x, y);
            }
            for (int r = 0; r < 3; r++)
                out[r][dO + col] = y[r];
        }
    }
}

// ---- 16-bit form --------------------------------------------------------------

template <int N>
void CameraToRGBS16(const int16* const in[N], int16* const out[3], uint32 rows, uint32 cols,
                    int32 srcRowStep, int32 dstRowStep, const uint32* w, uint32 g, uint32 h,
                    const vx_int_matrix<N>& matrix)
{
    if (rows == 0 || cols == 0)
        return;
    const bool highlights = !(h == 32768 && g == 65535);
    const int64 unitCount = N == 3 ? 6 : 12;
    uint32 z = 0, mb = 0, mc = 0, ret = 0;
    if (highlights)
    {
        // z: the value the gain maps to 65535.
        z = 2147450880u / h;
        mb = std::min((w[1] * 65535u + 2048u) >> 12, z);
        mc = N == 4 ? std::min((w[2] * 65535u + 2048u) >> 12, z) : 0;
        ret = (h << 15) / g;
    }
    const int32 gs = (int32)g;
    const int32 zs = (int32)z;

    // The excess is kept signed and 64-bit: with a gain above one the cap
    // z lies below the clip level, so a clipped channel's term is negative
    // (as in the float form), and it must lower the brightening instead of
    // wrapping into a huge one.
    const int64 g64 = g, mb64 = mb, mc64 = mc;
    auto excess = [&](int k, int64 t) -> int64
    {
        if (N == 3)
        {
            if (k == 0 && t > mb64)
                return 3 * mb64 - 65535 - 2 * g64 + 6 * (t - mb64);
            if (t > 65535)
                return 3 * t - 65535 - 2 * g64;
            return 2 * (t - g64);
        }
        if (k == 0 && t > mb64)
            return 12 * (t - mb64) + 6 * (mb64 - mc64) + 4 * mc64 - 65535 - 3 * g64;
        if (k <= 1 && t > mc64)
            return 6 * (t - mc64) + 4 * mc64 - 65535 - 3 * g64;
        if (t > 65535)
            return 4 * t - 65535 - 3 * g64;
        return 3 * (t - g64);
    };

    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t so = (ptrdiff_t)row * srcRowStep;
        const ptrdiff_t dO = (ptrdiff_t)row * dstRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            uint32 x[N];
            for (int k = 0; k < N; k++)
                x[k] = Unsigned16(in[k][so + col]);
            for (int k = 0; k < N - 1; k++)
                x[k] = (x[k] * w[k] + 2048u) >> 12;
            uint32 y[3];
            if (!highlights)
            {
                for (int k = 0; k < N - 1; k++)
                    x[k] = std::min(x[k], 65535u);
                for (int r = 0; r < 3; r++)
                    y[r] = (uint32)std::clamp(matrix.Apply(r, x), 0, 65535);
            }
            else
            {
                int64 e = 0;
                bool clipped = false;
                uint32 xc[N];
                for (int k = 0; k < N - 1; k++)
                {
                    if ((int32)x[k] > gs)
                    {
                        e += excess(k, (int32)x[k] > zs ? z : x[k]);
                        clipped = true;
                    }
                    xc[k] = std::min(x[k], g);
                }
                const uint32 u = x[N - 1];
                if ((int32)u > gs)
                {
                    e += (N == 3 ? 2 : 3) * ((int64)u - g64) + unitCount / 2;
                    clipped = true;
                }
                else
                    e += unitCount / 2;
                xc[N - 1] = std::min(u, g);

                // floor(e / N), then the brightening factor in Q15; 64-bit
                // products leave no room for wrapping even with the clip
                // level near one half.
                const int64 k = e >= 0 ? e / unitCount : -((-e + unitCount - 1) / unitCount);
                const int64 q = std::max<int64>((int64)h + ((k * (int64)ret + 16384) >> 15), 0);
                for (int r = 0; r < 3; r++)
                {
                    int32 y0 = matrix.Apply(r, xc);
                    if (y0 > gs)
                        clipped = true;
                    if (y0 >= gs)
                        y0 = gs;
                    if (y0 <= 0)
                        y0 = 0;
                    y[r] = (uint32)std::min<int64>(((int64)y0 * q + 16384) >> 15, 65535);
                }
                if (clipped)
                {
                    const uint32 spread = Spread(y);
                    uint32 capped[N];
                    for (int c = 0; c < N - 1; c++)
                        capped[c] = std::min(x[c], 131070u);
                    capped[N - 1] = u;
                    for (int r = 0; r < 3; r++)
                    {
                        const uint32 v = (uint32)std::clamp(matrix.Apply(r, capped), 0, zs);
                        const uint32 up = (v * h + 16384u) >> 15;
                        if (up > y[r])
                            y[r] = std::min(std::min(y[r] + spread, up), 65535u);
                    }
                }
            }
            for (int r = 0; r < 3; r++)
                out[r][dO + col] = Signed16(y[r]);
        }
    }
}

// ---- local white balance ---------------------------------------------------------

// The saturating exponential map of a temperature or tint amount onto a
// table axis: about 1 - 2^-v for positive and 2^v - 1 for negative v,
// inside (-1, 1).
inline real32 AxisMap(real32 v)
{
    if (v == 0.0f || std::isnan(v))
        return 0.0f;
    v = std::max(std::min(v, 16.0f), -16.0f);
    if (v < 0.0f)
    {
        const real32 n = std::floor(v);
        const real32 f = v - n;
        const real32 p = std::ldexp(1.0f, (int)n);
        return ((0.339769989f * f + 0.660230041f) * f + 1.0f) * p - 1.0f;
    }
    const real32 wv = -v;
    const real32 n = std::floor(wv);
    const real32 f = wv - n;
    const real32 p = std::ldexp(1.0f, (int)n);
    return ((-0.339769989f * f - 0.660230041f) * f - 1.0f) * p + 1.0f;
}

struct vx_grid_point
{
    int32 index;   // rT * W + cK
    real32 fT, fK; // fractions along temperature and tint
};

inline vx_grid_point GridPoint(real32 tau, real32 kappa, real32 scale, int32 width)
{
    const real32 yT = (AxisMap(tau) * 0.5f + 0.5f) * scale;
    const real32 yK = (AxisMap(kappa) * 0.5f + 0.5f) * scale;
    const int32 iT = (int32)yT;
    const int32 iK = (int32)yK;
    return {iT * width + iK, yT - (real32)iT, yK - (real32)iK};
}

inline real32 Bilinear(const real32* t, const vx_grid_point& p, int32 width)
{
    const int32 i0 = p.index;
    const int32 i1 = i0 + width;
    const real32 p0 = (t[i0 + 1] - t[i0]) * p.fK + t[i0];
    const real32 p1 = (t[i1 + 1] - t[i1]) * p.fK + t[i1];
    return (p1 - p0) * p.fT + p0;
}

inline bool IsZeroAmount(real32 v)
{
    return v == 0.0f || std::isnan(v);
}

struct vx_pedestal
{
    real32 d, scale, offset;
    explicit vx_pedestal(real32 pedestal) : d(pedestal)
    {
        scale = pedestal == 1.0f ? 0.0f : -1.0f / (pedestal - 1.0f);
        offset = -pedestal * scale;
    }
    real32 Remove(real32 x) const { return x * scale + offset; }
};

inline real32 Square(real32 v)
{
    return v * v;
}

inline real32 ClampUnit(real32 v)
{
    return std::max(std::min(v, 1.0f), 0.0f);
}

// Soft pull of the two strongest channels toward each other (and of the
// unit channel toward their mean) as they approach saturation. hA, hB, hC
// are the channels' own scales, which set where the pull starts (a quarter
// of the clip level) and where it reaches 1 (full scale).
inline void SoftBlend(real32& a, real32& b, real32& c, real32 j, real32 hA, real32 hB, real32 hC)
{
    const real32 wa = Square(std::max((a - j * hA) / (hA - j * hA), 0.0f));
    const real32 wb = Square(std::max((b - j * hB) / (hB - j * hB), 0.0f));
    const real32 m = std::max(a, b);
    const real32 a2 = wa * (m - a) + a;
    const real32 b2 = wb * (m - b) + b;
    const real32 wc = Square(std::max((c - j * hC) * (1.0f / (hC - j * hC)), 0.0f));
    c = (std::max((a2 + b2) * 0.5f, c) - c) * wc + c;
    a = a2;
    b = b2;
}

struct vx_local_rgb
{
    real32 q, rB, j;
    vx_pedestal ped;
    bool clampOut;
    vx_float_matrix<3> scaled; // m * (1 - d)

    vx_local_rgb(real32 wA, real32 wB, real32 clip, real32 pedestal, int32 unclamped,
                 const vx_float_matrix<3>& m)
        : ped(pedestal)
    {
        q = 1.0f / wA;
        rB = q * wB;
        j = clip * 0.25f;
        clampOut = (unclamped & 0xFF) == 0;
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++)
                scaled.m[r][k] = m.m[r][k] * (1.0f - pedestal);
    }

    void Output(const real32 x[3], real32 out[3]) const
    {
        for (int r = 0; r < 3; r++)
        {
            const real32 v = ped.d + scaled.Apply(r, x);
            out[r] = clampOut ? ClampUnit(v) : v;
        }
    }
};

vx_float_matrix<3> Matrix3(real32 m0A, real32 m0B, real32 m0C, real32 m1A, real32 m1B, real32 m1C,
                           real32 m2A, real32 m2B, real32 m2C)
{
    return {{{m0A, m0B, m0C}, {m1A, m1B, m1C}, {m2A, m2B, m2C}}};
}

} // namespace

void RefABCToRGBS16(const int16* a, const int16* b, const int16* c, int16* r, int16* g, int16* bl,
                    uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep, uint32 wA,
                    uint32 wB, uint32 clip, uint32 gain, int32 m0A, int32 m0B, int32 m0C, int32 m1A,
                    int32 m1B, int32 m1C, int32 m2A, int32 m2B, int32 m2C, uint32 shift)
{
    const int16* const in[3] = {a, b, c};
    int16* const out[3] = {r, g, bl};
    const uint32 w[2] = {wA, wB};
    const vx_int_matrix<3> m = {{{m0A, m0B, m0C}, {m1A, m1B, m1C}, {m2A, m2B, m2C}}, shift};
    CameraToRGBS16<3>(in, out, rows, cols, srcRowStep, dstRowStep, w, clip, gain, m);
}

void RefABCToRGB32(const real32* a, const real32* b, const real32* c, real32* r, real32* g,
                   real32* bl, uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep,
                   real32 wA, real32 wB, real32 clip, real32 gain, real32 m0A, real32 m0B,
                   real32 m0C, real32 m1A, real32 m1B, real32 m1C, real32 m2A, real32 m2B,
                   real32 m2C)
{
    const real32* const in[3] = {a, b, c};
    real32* const out[3] = {r, g, bl};
    const real32 w[2] = {wA, wB};
    CameraToRGB32<3>(in, out, rows, cols, srcRowStep, dstRowStep, w, clip, gain,
                     Matrix3(m0A, m0B, m0C, m1A, m1B, m1C, m2A, m2B, m2C));
}

void RefABCDToRGBS16(const int16* a, const int16* b, const int16* c, const int16* d, int16* r,
                     int16* g, int16* bl, uint32 rows, uint32 cols, int32 srcRowStep,
                     int32 dstRowStep, uint32 wA, uint32 wB, uint32 wC, uint32 clip, uint32 gain,
                     int32 m0A, int32 m0B, int32 m0C, int32 m0D, int32 m1A, int32 m1B, int32 m1C,
                     int32 m1D, int32 m2A, int32 m2B, int32 m2C, int32 m2D, uint32 shift)
{
    const int16* const in[4] = {a, b, c, d};
    int16* const out[3] = {r, g, bl};
    const uint32 w[3] = {wA, wB, wC};
    const vx_int_matrix<4> m = {{{m0A, m0B, m0C, m0D}, {m1A, m1B, m1C, m1D}, {m2A, m2B, m2C, m2D}},
                                shift};
    CameraToRGBS16<4>(in, out, rows, cols, srcRowStep, dstRowStep, w, clip, gain, m);
}

void RefABCDToRGB32(const real32* a, const real32* b, const real32* c, const real32* d, real32* r,
                    real32* g, real32* bl, uint32 rows, uint32 cols, int32 srcRowStep,
                    int32 dstRowStep, real32 wA, real32 wB, real32 wC, real32 clip, real32 gain,
                    real32 m0A, real32 m0B, real32 m0C, real32 m0D, real32 m1A, real32 m1B,
                    real32 m1C, real32 m1D, real32 m2A, real32 m2B, real32 m2C, real32 m2D)
{
    const real32* const in[4] = {a, b, c, d};
    real32* const out[3] = {r, g, bl};
    const real32 w[3] = {wA, wB, wC};
    const vx_float_matrix<4> m = {
        {{m0A, m0B, m0C, m0D}, {m1A, m1B, m1C, m1D}, {m2A, m2B, m2C, m2D}}};
    CameraToRGB32<4>(in, out, rows, cols, srcRowStep, dstRowStep, w, clip, gain, m);
}

namespace
{

// Without temperature and tint maps the gains are the fixed (1, rB, q);
// kMapped settles that at compile time, so the plain form pays neither for
// the map look-ups nor for multiplying by one.
template <bool kMapped>
void ABCToRGBLocalRows(const vx_local_rgb& p, const real32* a, const real32* b, const real32* c,
                       const real32* temperature, const real32* tint, real32* r, real32* g,
                       real32* bl, uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep,
                       int32 temperatureRowStep, int32 tintRowStep, const real32* tabA,
                       const real32* tabB, const real32* tabC, real32 gridScale, int32 gridWidth)
{
    const bool blend = p.q < 1.0f;
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t so = (ptrdiff_t)row * srcRowStep;
        const ptrdiff_t dO = (ptrdiff_t)row * dstRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 hA = 1.0f, hB = p.rB, hC = p.q;
            if constexpr (kMapped)
            {
                const real32 tau = temperature ? temperature[col] : 0.0f;
                const real32 kappa = tint ? tint[col] : 0.0f;
                if (!(IsZeroAmount(tau) && IsZeroAmount(kappa)))
                {
                    const vx_grid_point gp = GridPoint(tau, kappa, gridScale, gridWidth);
                    hA = Bilinear(tabA, gp, gridWidth);
                    hB = Bilinear(tabB, gp, gridWidth);
                    hC = Bilinear(tabC, gp, gridWidth);
                }
            }
            real32 x[3] = {p.ped.Remove(a[so + col]) * hA, p.ped.Remove(b[so + col]) * hB,
                           p.ped.Remove(c[so + col]) * hC};
            if (blend)
                SoftBlend(x[0], x[1], x[2], p.j, hA, hB, hC);
            real32 y[3];
            p.Output(x, y);
            r[dO + col] = y[0];
            g[dO + col] = y[1];
            bl[dO + col] = y[2];
        }
        if constexpr (kMapped)
        {
            if (temperature)
                temperature += temperatureRowStep;
            if (tint)
                tint += tintRowStep;
        }
    }
}

} // namespace

void RefABCToRGBLocal32(const real32* a, const real32* b, const real32* c, real32* r, real32* g,
                        real32* bl, uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep,
                        int32 unclamped, real32 wA, real32 wB, real32 clip, real32 pedestal,
                        real32 m0A, real32 m0B, real32 m0C, real32 m1A, real32 m1B, real32 m1C,
                        real32 m2A, real32 m2B, real32 m2C)
{
    if (rows == 0 || cols == 0)
        return;
    const vx_local_rgb p(wA, wB, clip, pedestal, unclamped,
                         Matrix3(m0A, m0B, m0C, m1A, m1B, m1C, m2A, m2B, m2C));
    ABCToRGBLocalRows<false>(p, a, b, c, nullptr, nullptr, r, g, bl, rows, cols, srcRowStep,
                             dstRowStep, 0, 0, nullptr, nullptr, nullptr, 0.0f, 0);
}

void RefABCToRGBLocalTempTint32(const real32* a, const real32* b, const real32* c,
                                const real32* temperature, const real32* tint, real32* r, real32* g,
                                real32* bl, uint32 rows, uint32 cols, int32 srcRowStep,
                                int32 dstRowStep, int32 temperatureRowStep, int32 tintRowStep,
                                int32 unclamped, real32 wA, real32 wB, real32 clip, real32 pedestal,
                                real32 m0A, real32 m0B, real32 m0C, real32 m1A, real32 m1B,
                                real32 m1C, real32 m2A, real32 m2B, real32 m2C, const real32* tabA,
                                const real32* tabB, const real32* tabC, real32 gridScale,
                                int32 gridWidth)
{
    if (rows == 0 || cols == 0)
        return;
    const vx_local_rgb p(wA, wB, clip, pedestal, unclamped,
                         Matrix3(m0A, m0B, m0C, m1A, m1B, m1C, m2A, m2B, m2C));
    ABCToRGBLocalRows<true>(p, a, b, c, temperature, tint, r, g, bl, rows, cols, srcRowStep,
                            dstRowStep, temperatureRowStep, tintRowStep, tabA, tabB, tabC,
                            gridScale, gridWidth);
}

void RefABCLocalWBOnly32(const real32* a, const real32* b, const real32* c,
                         const real32* temperature, const real32* tint, real32* aOut, real32* bOut,
                         real32* cOut, uint32 rows, uint32 cols, int32 srcRowStep, int32 dstRowStep,
                         int32 temperatureRowStep, int32 tintRowStep, int32 unclamped,
                         real32 pedestal, real32 wA, real32 wB, const real32* tabA,
                         const real32* tabB, const real32* tabC, real32 gridScale, int32 gridWidth,
                         int32 apply)
{
    if (rows == 0 || cols == 0)
        return;
    if (apply == 0)
    {
        for (uint32 row = 0; row < rows; row++)
        {
            const ptrdiff_t so = (ptrdiff_t)row * srcRowStep;
            const ptrdiff_t dO = (ptrdiff_t)row * dstRowStep;
            for (uint32 col = 0; col < cols; col++)
            {
                const real32 x0 = a[so + col], x1 = b[so + col], x2 = c[so + col];
                aOut[dO + col] = x0;
                bOut[dO + col] = x1;
                cOut[dO + col] = x2;
            }
        }
        return;
    }
    const vx_pedestal ped(pedestal);
    const bool clampOut = (unclamped & 0xFF) == 0;
    const real32 v = 1.0f / wA;
    const real32 bRef = 1.0f / (v * wB);
    const real32 d = pedestal;
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t so = (ptrdiff_t)row * srcRowStep;
        const ptrdiff_t dO = (ptrdiff_t)row * dstRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            const real32 tau = temperature ? temperature[col] : 0.0f;
            const real32 kappa = tint ? tint[col] : 0.0f;
            real32 h = 1.0f, jB = wB * v, jC = v;
            if (!(IsZeroAmount(tau) && IsZeroAmount(kappa)))
            {
                const vx_grid_point gp = GridPoint(tau, kappa, gridScale, gridWidth);
                h = Bilinear(tabA, gp, gridWidth);
                jB = Bilinear(tabB, gp, gridWidth);
                jC = Bilinear(tabC, gp, gridWidth);
            }
            const real32 xa = ped.Remove(a[so + col]);
            const real32 xb = ped.Remove(b[so + col]);
            const real32 xc = ped.Remove(c[so + col]);
            real32 y[3] = {d - (xa * (d - 1.0f)) * h, d - (jB * bRef) * (xb * (d - 1.0f)),
                           d - (xc * (wA * (d - 1.0f))) * jC};
            if (clampOut)
                for (real32& e : y)
                    e = ClampUnit(e);
            aOut[dO + col] = y[0];
            bOut[dO + col] = y[1];
            cOut[dO + col] = y[2];
        }
        if (temperature)
            temperature += temperatureRowStep;
        if (tint)
            tint += tintRowStep;
    }
}
