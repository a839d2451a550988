// Local three-colour camera-to-RGB kernels (slots 84 to 86) against plain
// references: pedestal, soft highlight blend, temperature/tint table
// lookup, white-balance-only mode.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/vx_kernel_suite.h"

namespace
{

struct LocalParams
{
    real32 wA, wB, clip, d;
    bool unclamped;
    real32 m[3][3];
};

real32 Sq(real32 v)
{
    return v * v;
}

real32 RefAxis(real32 v)
{
    if (v == 0.0f || std::isnan(v))
        return 0.0f;
    v = std::min(v, 16.0f);
    v = std::max(v, -16.0f);
    if (v < 0)
    {
        const real32 n = std::floor(v), f = v - n;
        return ((0.339769989f * f + 0.660230041f) * f + 1.0f) * std::exp2(n) - 1.0f;
    }
    const real32 n = std::floor(-v), f = -v - n;
    return ((-0.339769989f * f - 0.660230041f) * f - 1.0f) * std::exp2(n) + 1.0f;
}

real32 RefLookup(const std::vector<real32>& t, real32 tau, real32 kappa, real32 S, int32 W)
{
    const real32 yT = (RefAxis(tau) * 0.5f + 0.5f) * S;
    const real32 yK = (RefAxis(kappa) * 0.5f + 0.5f) * S;
    const int32 rT = (int32)yT, cK = (int32)yK;
    const real32 fT = yT - rT, fK = yK - cK;
    const int32 i0 = rT * W + cK, i1 = i0 + W;
    const real32 p0 = (t[i0 + 1] - t[i0]) * fK + t[i0];
    const real32 p1 = (t[i1 + 1] - t[i1]) * fK + t[i1];
    return (p1 - p0) * fT + p0;
}

bool Zero(real32 v)
{
    return v == 0.0f || std::isnan(v);
}

// Slots 84 and 85: h holds the channel factors (defaults 1, wB/wA, 1/wA).
void RefLocalRGB(const LocalParams& p, const real32 in[3], const real32 h[3], real32 out[3])
{
    const real32 I = p.d == 1.0f ? 0.0f : -1.0f / (p.d - 1.0f);
    const real32 O = -p.d * I;
    real32 a = (in[0] * I + O) * h[0], b = (in[1] * I + O) * h[1], c = (in[2] * I + O) * h[2];
    const real32 Q = 1.0f / p.wA;
    if (Q < 1.0f)
    {
        const real32 J = p.clip * 0.25f;
        const real32 wa = Sq(std::max((a - J * h[0]) / (h[0] - J * h[0]), 0.0f));
        const real32 wb = Sq(std::max((b - J * h[1]) / (h[1] - J * h[1]), 0.0f));
        const real32 m = std::max(a, b);
        const real32 a2 = wa * (m - a) + a, b2 = wb * (m - b) + b;
        const real32 wc = Sq(std::max((c - J * h[2]) * (1.0f / (h[2] - J * h[2])), 0.0f));
        c = (std::max((a2 + b2) * 0.5f, c) - c) * wc + c;
        a = a2;
        b = b2;
    }
    for (int r = 0; r < 3; r++)
    {
        real32 v = p.d + ((p.m[r][0] * (1 - p.d)) * a + (p.m[r][1] * (1 - p.d)) * b +
                          (p.m[r][2] * (1 - p.d)) * c);
        if (!p.unclamped)
            v = std::max(std::min(v, 1.0f), 0.0f);
        out[r] = v;
    }
}

bool NearRel(real32 got, real32 want)
{
    if (got == want)
        return true;
    return std::fabs(got - want) <= 2e-7f * std::max(std::fabs(got), std::fabs(want));
}

const LocalParams kParams[] = {
    {2.1f,
     1.4f,
     1.0f,
     0.0f,
     false,
     {{1.6f, -0.5f, -0.1f}, {-0.2f, 1.4f, -0.2f}, {0.0f, -0.5f, 1.5f}}},
    {1.9f,
     1.2f,
     0.8f,
     0.05f,
     false,
     {{1.5f, -0.4f, -0.1f}, {-0.3f, 1.5f, -0.2f}, {0.1f, -0.6f, 1.5f}}},
    {1.7f,
     1.1f,
     0.9f,
     0.02f,
     true,
     {{1.5f, -0.4f, -0.1f}, {-0.3f, 1.5f, -0.2f}, {0.1f, -0.6f, 1.5f}}},
    // wA = 1: no blend.
    {1.0f,
     1.0f,
     1.0f,
     0.0f,
     false,
     {{1.2f, -0.1f, -0.1f}, {-0.1f, 1.2f, -0.1f}, {0.0f, -0.2f, 1.2f}}},
};

void CallLocal(const LocalParams& p, const real32* a, const real32* b, const real32* c, real32* r,
               real32* g, real32* bl, uint32 rows, uint32 cols, int32 ss, int32 ds)
{
    gVXKernelSuite.ABCToRGBLocal32(a, b, c, r, g, bl, rows, cols, ss, ds,
                                   p.unclamped ? 0x101 : 0x100, p.wA, p.wB, p.clip, p.d, p.m[0][0],
                                   p.m[0][1], p.m[0][2], p.m[1][0], p.m[1][1], p.m[1][2], p.m[2][0],
                                   p.m[2][1], p.m[2][2]);
}

void CallTempTint(const LocalParams& p, const real32* a, const real32* b, const real32* c,
                  const real32* temp, const real32* tint, real32* r, real32* g, real32* bl,
                  uint32 rows, uint32 cols, int32 ss, int32 ds, int32 ts, int32 ks,
                  const std::vector<real32>* tabs, real32 S, int32 W)
{
    gVXKernelSuite.ABCToRGBLocalTempTint32(
        a, b, c, temp, tint, r, g, bl, rows, cols, ss, ds, ts, ks, p.unclamped ? 1 : 0, p.wA, p.wB,
        p.clip, p.d, p.m[0][0], p.m[0][1], p.m[0][2], p.m[1][0], p.m[1][1], p.m[1][2], p.m[2][0],
        p.m[2][1], p.m[2][2], tabs[0].data(), tabs[1].data(), tabs[2].data(), S, W);
}

struct Tile
{
    uint32 rows = 3, cols = 17;
    int32 srcStep = 18, dstStep = 20, tStep = 19;
    std::vector<real32> in[3], out[3], temp, tint;
    std::vector<real32> tabs[3];
    real32 S = 32.0f;
    int32 W = 34;

    explicit Tile(uint32 seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<real32> u(0.0f, 1.1f);
        for (auto& v : in)
        {
            v.resize(rows * srcStep);
            for (real32& e : v)
                e = u(rng);
        }
        for (auto& v : out)
            v.assign(rows * dstStep, -9.0f);
        const real32 amounts[] = {0.0f,  0.0f,   0.3f,
                                  -0.7f, 2.5f,   -4.0f,
                                  20.0f, -30.0f, std::numeric_limits<real32>::quiet_NaN(),
                                  16.0f, -16.0f};
        temp.resize(rows * tStep);
        tint.resize(rows * tStep);
        for (size_t i = 0; i < temp.size(); i++)
        {
            temp[i] = amounts[rng() % 11];
            tint[i] = amounts[rng() % 11];
        }
        std::uniform_real_distribution<real32> f(0.3f, 1.2f);
        for (auto& t : tabs)
        {
            t.resize((size_t)(S + 1) * W);
            for (real32& e : t)
                e = f(rng);
        }
    }
};

TEST(LocalCameraToRGBKernels, NoCorrectionMatchesReference)
{
    for (const LocalParams& p : kParams)
    {
        Tile t(21);
        CallLocal(p, t.in[0].data(), t.in[1].data(), t.in[2].data(), t.out[0].data(),
                  t.out[1].data(), t.out[2].data(), t.rows, t.cols, t.srcStep, t.dstStep);
        const real32 h[3] = {1.0f, (1.0f / p.wA) * p.wB, 1.0f / p.wA};
        for (uint32 r = 0; r < t.rows; r++)
            for (uint32 c = 0; c < t.cols; c++)
            {
                const real32 px[3] = {t.in[0][r * t.srcStep + c], t.in[1][r * t.srcStep + c],
                                      t.in[2][r * t.srcStep + c]};
                real32 want[3];
                RefLocalRGB(p, px, h, want);
                for (int k = 0; k < 3; k++)
                    ASSERT_TRUE(NearRel(t.out[k][r * t.dstStep + c], want[k]))
                        << k << ": " << t.out[k][r * t.dstStep + c] << " vs " << want[k];
            }
        // Nothing past the columns.
        EXPECT_EQ(t.out[0][t.dstStep * t.rows - 1], -9.0f);
    }
}

TEST(LocalCameraToRGBKernels, TemperatureAndTintMatchReference)
{
    for (const LocalParams& p : kParams)
    {
        Tile t(22);
        CallTempTint(p, t.in[0].data(), t.in[1].data(), t.in[2].data(), t.temp.data(),
                     t.tint.data(), t.out[0].data(), t.out[1].data(), t.out[2].data(), t.rows,
                     t.cols, t.srcStep, t.dstStep, t.tStep, t.tStep, t.tabs, t.S, t.W);
        for (uint32 r = 0; r < t.rows; r++)
            for (uint32 c = 0; c < t.cols; c++)
            {
                const real32 tau = t.temp[r * t.tStep + c], kappa = t.tint[r * t.tStep + c];
                real32 h[3] = {1.0f, (1.0f / p.wA) * p.wB, 1.0f / p.wA};
                if (!(Zero(tau) && Zero(kappa)))
                    for (int k = 0; k < 3; k++)
                        h[k] = RefLookup(t.tabs[k], tau, kappa, t.S, t.W);
                const real32 px[3] = {t.in[0][r * t.srcStep + c], t.in[1][r * t.srcStep + c],
                                      t.in[2][r * t.srcStep + c]};
                real32 want[3];
                RefLocalRGB(p, px, h, want);
                for (int k = 0; k < 3; k++)
                    ASSERT_TRUE(NearRel(t.out[k][r * t.dstStep + c], want[k]))
                        << "tau " << tau << " kappa " << kappa << " out " << k << ": "
                        << t.out[k][r * t.dstStep + c] << " vs " << want[k];
            }

        // Without planes every pixel uses the defaults: the same as the
        // kernel for tiles without corrections.
        Tile none(23);
        CallTempTint(p, none.in[0].data(), none.in[1].data(), none.in[2].data(), nullptr, nullptr,
                     none.out[0].data(), none.out[1].data(), none.out[2].data(), none.rows,
                     none.cols, none.srcStep, none.dstStep, 0, 0, none.tabs, none.S, none.W);
        Tile plain(23);
        CallLocal(p, plain.in[0].data(), plain.in[1].data(), plain.in[2].data(),
                  plain.out[0].data(), plain.out[1].data(), plain.out[2].data(), plain.rows,
                  plain.cols, plain.srcStep, plain.dstStep);
        for (int k = 0; k < 3; k++)
            for (size_t i = 0; i < none.out[k].size(); i++)
                ASSERT_TRUE(NearRel(none.out[k][i], plain.out[k][i])) << k << " " << i;
    }
}

TEST(LocalCameraToRGBKernels, PedestalOfOneAndUnclamped)
{
    LocalParams p = kParams[0];
    p.d = 1.0f;
    p.unclamped = true;
    const real32 in[3] = {0.3f, 0.7f, 1.5f};
    real32 out[3];
    CallLocal(p, &in[0], &in[1], &in[2], &out[0], &out[1], &out[2], 1, 1, 0, 0);
    for (real32 v : out)
        EXPECT_EQ(v, 1.0f);

    // Above full scale the blend weight passes 1 and, unclamped, so do the
    // outputs; clamped they stay in range.
    p = kParams[0];
    p.unclamped = true;
    const real32 hot[3] = {1.6f, 0.9f, 0.2f};
    CallLocal(p, &hot[0], &hot[1], &hot[2], &out[0], &out[1], &out[2], 1, 1, 0, 0);
    EXPECT_GT(std::max({out[0], out[1], out[2]}), 1.0f);
    EXPECT_LT(std::min({out[0], out[1], out[2]}), 0.0f);
    p.unclamped = false;
    CallLocal(p, &hot[0], &hot[1], &hot[2], &out[0], &out[1], &out[2], 1, 1, 0, 0);
    for (real32 v : out)
    {
        EXPECT_LE(v, 1.0f);
        EXPECT_GE(v, 0.0f);
    }
}

TEST(LocalCameraToRGBKernels, TemperatureAndTintPlanesHaveTheirOwnRowSteps)
{
    // The same amounts, the tint plane stored with another row step than
    // the temperature plane: each pointer must advance by its own step.
    Tile t(26);
    const int32 kStep = 23;
    std::vector<real32> tint(t.rows * kStep, 0.0f);
    for (uint32 r = 0; r < t.rows; r++)
        for (uint32 c = 0; c < t.cols; c++)
            tint[r * kStep + c] = t.tint[r * t.tStep + c];
    Tile same = t, apart = t;
    CallTempTint(kParams[0], t.in[0].data(), t.in[1].data(), t.in[2].data(), t.temp.data(),
                 t.tint.data(), same.out[0].data(), same.out[1].data(), same.out[2].data(), t.rows,
                 t.cols, t.srcStep, t.dstStep, t.tStep, t.tStep, t.tabs, t.S, t.W);
    CallTempTint(kParams[0], t.in[0].data(), t.in[1].data(), t.in[2].data(), t.temp.data(),
                 tint.data(), apart.out[0].data(), apart.out[1].data(), apart.out[2].data(), t.rows,
                 t.cols, t.srcStep, t.dstStep, t.tStep, kStep, t.tabs, t.S, t.W);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(apart.out[k], same.out[k]) << k;

    Tile wbSame = t, wbApart = t;
    for (Tile* w : {&wbSame, &wbApart})
        gVXKernelSuite.ABCLocalWBOnly32(
            t.in[0].data(), t.in[1].data(), t.in[2].data(), t.temp.data(),
            w == &wbSame ? t.tint.data() : tint.data(), w->out[0].data(), w->out[1].data(),
            w->out[2].data(), t.rows, t.cols, t.srcStep, t.dstStep, t.tStep,
            w == &wbSame ? t.tStep : kStep, 0, 0.03f, 2.0f, 1.4f, t.tabs[0].data(),
            t.tabs[1].data(), t.tabs[2].data(), t.S, t.W, 1);
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(wbApart.out[k], wbSame.out[k]) << k;
}

TEST(LocalCameraToRGBKernels, WhiteBalanceOnly)
{
    Tile t(24);
    const real32 wA = 2.2f, wB = 1.3f, d = 0.04f;
    // Zero amounts everywhere: each channel passes through (up to the
    // rounding of d + (1 - d) x').
    std::vector<real32> zero(t.temp.size(), 0.0f);
    gVXKernelSuite.ABCLocalWBOnly32(
        t.in[0].data(), t.in[1].data(), t.in[2].data(), zero.data(), zero.data(), t.out[0].data(),
        t.out[1].data(), t.out[2].data(), t.rows, t.cols, t.srcStep, t.dstStep, t.tStep, t.tStep, 1,
        d, wA, wB, t.tabs[0].data(), t.tabs[1].data(), t.tabs[2].data(), t.S, t.W, 1);
    for (int k = 0; k < 3; k++)
        for (uint32 r = 0; r < t.rows; r++)
            for (uint32 c = 0; c < t.cols; c++)
                EXPECT_NEAR(t.out[k][r * t.dstStep + c], t.in[k][r * t.srcStep + c], 3e-7f);

    // With amounts: each channel is scaled by its local factor over the
    // reference one, pedestal kept.
    Tile u(25);
    gVXKernelSuite.ABCLocalWBOnly32(u.in[0].data(), u.in[1].data(), u.in[2].data(), u.temp.data(),
                                    u.tint.data(), u.out[0].data(), u.out[1].data(),
                                    u.out[2].data(), u.rows, u.cols, u.srcStep, u.dstStep, u.tStep,
                                    u.tStep, 0, d, wA, wB, u.tabs[0].data(), u.tabs[1].data(),
                                    u.tabs[2].data(), u.S, u.W, 1);
    for (uint32 r = 0; r < u.rows; r++)
        for (uint32 c = 0; c < u.cols; c++)
        {
            const real32 tau = u.temp[r * u.tStep + c], kappa = u.tint[r * u.tStep + c];
            real32 k[3] = {1.0f, 1.0f, 1.0f};
            if (!(Zero(tau) && Zero(kappa)))
            {
                k[0] = RefLookup(u.tabs[0], tau, kappa, u.S, u.W);
                k[1] = RefLookup(u.tabs[1], tau, kappa, u.S, u.W) * wA / wB;
                k[2] = RefLookup(u.tabs[2], tau, kappa, u.S, u.W) * wA;
            }
            for (int ch = 0; ch < 3; ch++)
            {
                const real32 x = (u.in[ch][r * u.srcStep + c] - d) / (1 - d);
                const real32 want = std::max(std::min(d + (1 - d) * x * k[ch], 1.0f), 0.0f);
                EXPECT_NEAR(u.out[ch][r * u.dstStep + c], want, 2e-6f * std::max(1.0f, want))
                    << ch << " tau " << tau << " kappa " << kappa;
            }
        }

    // apply = 0 copies and reads neither amounts nor tables.
    Tile v(26);
    gVXKernelSuite.ABCLocalWBOnly32(v.in[0].data(), v.in[1].data(), v.in[2].data(), nullptr,
                                    nullptr, v.out[0].data(), v.out[1].data(), v.out[2].data(),
                                    v.rows, v.cols, v.srcStep, v.srcStep, 0, 0, 0, d, wA, wB,
                                    nullptr, nullptr, nullptr, v.S, v.W, 0);
    for (int ch = 0; ch < 3; ch++)
        for (uint32 r = 0; r < v.rows; r++)
            for (uint32 c = 0; c < v.cols; c++)
                EXPECT_EQ(v.out[ch][r * v.srcStep + c], v.in[ch][r * v.srcStep + c]);
}

} // namespace
