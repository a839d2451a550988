#include "kernels/vx_kernels_chroma_smooth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Planes of a test area with margins on every side; the five planes share
// one layout so a column step is one row step.
struct Planes
{
    uint32 rows, cols, margin;
    int32 step;
    std::vector<real32> g, a, b, oa, ob;

    Planes(uint32 r, uint32 c, uint32 m, uint32 seed, real32 spread)
        : rows(r), cols(c), margin(m), step((int32)(c + 2 * m + 1))
    {
        const size_t n = (size_t)step * (r + 2 * m) + 4;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<real32> d(0.0f, spread);
        g.resize(n);
        a.resize(n);
        b.resize(n);
        for (size_t i = 0; i < n; i++)
        {
            g[i] = 0.5f + d(rng);
            a[i] = 0.2f + d(rng);
            b[i] = -0.1f + d(rng);
        }
        oa.assign(n, -5.0f);
        ob.assign(n, -5.0f);
    }
    size_t Origin(uint32 start = 0) const { return (size_t)margin * step + margin + start; }
};

real32 Bump(real32 t, real32 s)
{
    const real32 x = (t * t) * (0.2f * s) + 1.0f;
    return (x * x) * x;
}

// Straight transcription of the weighting, one output at a time.
void RefSmooth(const Planes& p, size_t o, ptrdiff_t tap, real32 gs, real32 as, real32 bs,
               real32 ss, int32 radius, real32& outA, real32& outB)
{
    const real32 g0 = p.g[o], a0 = p.a[o], b0 = p.b[o];
    if (radius <= 0)
    {
        outA = a0;
        outB = b0;
        return;
    }
    real32 SA = a0, WA = 1.0f, SB = b0, WB = 1.0f;
    for (int32 X = 1; X <= radius; X++)
    {
        const real32 x = (real32)(X * X) * (0.2f * ss) + 1.0f;
        const real32 sp = (x * x) * x;
        if (!(sp > 0.0f))
            break;
        const ptrdiff_t ns[2] = {-(ptrdiff_t)X * tap, (ptrdiff_t)X * tap};
        for (ptrdiff_t d : ns)
        {
            const size_t n = (size_t)((ptrdiff_t)o + d);
            const real32 gw = Bump(p.g[n] - g0, gs);
            if (!(gw > 0.0f))
                continue;
            const real32 w = gw * sp;
            const real32 wa = Bump(p.a[n] - a0, as);
            if (wa > 0.0f)
            {
                SA += p.a[n] * (wa * w);
                WA += wa * w;
            }
            const real32 wb = Bump(p.b[n] - b0, bs);
            if (wb > 0.0f)
            {
                SB += p.b[n] * (wb * w);
                WB += wb * w;
            }
        }
    }
    outA = SA / WA;
    outB = SB / WB;
}

void RefClamped(const Planes& p, size_t o, ptrdiff_t tap, real32 gs, real32 as, real32 bs,
                real32 curv, real32 mix, int32 radius, double& outA, double& outB)
{
    double SA = 0, SB = 0, W = 0;
    for (int32 k = -radius; k <= radius; k++)
    {
        const real32 q = (real32)(k * k) * curv;
        const real32 T = ((1.0f - q) * mix + q) * 0.2f;
        const size_t n = (size_t)((ptrdiff_t)o + k * tap);
        const real32 dg = p.g[n] - p.g[o], da = p.a[n] - p.a[o], db = p.b[n] - p.b[o];
        const real32 s = T * ((db * db) * bs + ((dg * dg) * gs + (da * da) * as)) + 1.0f;
        const real32 w = std::max(std::min((s * s) * s, 1.0f), 0.0f);
        SA += (double)p.a[n] * w;
        SB += (double)p.b[n] * w;
        W += w;
    }
    outA = SA / W;
    outB = SB / W;
}

struct SmoothCase
{
    uint32 rows, cols, start;
    int32 radius;
    real32 gs, as, bs, ss;
};

class ChromaSmooth : public ::testing::TestWithParam<SmoothCase>
{
};

TEST_P(ChromaSmooth, MatchesReferenceBothDirections)
{
    const SmoothCase c = GetParam();
    for (int vertical = 0; vertical < 2; vertical++)
    {
        Planes p(c.rows, c.cols + c.start, (uint32)std::max(c.radius, 0), c.cols + c.radius,
                 0.6f);
        const size_t o = p.Origin(c.start);
        auto fn = vertical ? RefChromaSmoothV32 : RefChromaSmoothH32;
        fn(&p.g[o], &p.a[o], &p.b[o], &p.oa[o], &p.ob[o], c.rows, c.gs, c.as, c.bs, c.ss, c.cols,
           p.step, p.step, c.radius);
        const ptrdiff_t tap = vertical ? p.step : 1;
        for (uint32 y = 0; y < c.rows; y++)
        {
            for (uint32 x = 0; x < c.cols; x++)
            {
                const size_t at = o + (size_t)y * p.step + x;
                real32 ea, eb;
                RefSmooth(p, at, tap, c.gs, c.as, c.bs, c.ss, c.radius, ea, eb);
                ASSERT_EQ(p.oa[at], ea) << vertical << " " << y << "," << x;
                ASSERT_EQ(p.ob[at], eb) << vertical << " " << y << "," << x;
            }
            EXPECT_EQ(p.oa[o + (size_t)y * p.step + c.cols], -5.0f);
        }
        EXPECT_EQ(p.oa[o - 1], -5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromaSmooth,
                         ::testing::Values(SmoothCase{2, 15, 0, 3, -2.0f, -3.0f, -1.0f, -0.1f},
                                           SmoothCase{3, 17, 1, 2, -20.0f, -30.0f, -25.0f, -0.3f},
                                           SmoothCase{2, 15, 3, 8, -5.0f, 0.0f, -5.0f, -0.25f},
                                           SmoothCase{1, 17, 2, 0, -5.0f, -5.0f, -5.0f, -0.1f},
                                           SmoothCase{2, 15, 1, 4, 0.5f, -1.0f, -1.0f, 0.2f}));

TEST(ChromaSmoothCases, SpatialBumpEndsTheLoopEarly)
{
    // 0.2·(−0.25) = −0.05: distance 5 gives a negative bump, so any radius of
    // 5 or more acts like radius 4.
    Planes p(1, 17, 12, 3, 0.3f);
    const size_t o = p.Origin();
    std::vector<real32> r4a(17), r4b(17);
    RefChromaSmoothH32(&p.g[o], &p.a[o], &p.b[o], &p.oa[o], &p.ob[o], 1, -1.0f, -1.0f, -1.0f,
                       -0.25f, 17, p.step, p.step, 4);
    for (uint32 x = 0; x < 17; x++)
    {
        r4a[x] = p.oa[o + x];
        r4b[x] = p.ob[o + x];
    }
    RefChromaSmoothH32(&p.g[o], &p.a[o], &p.b[o], &p.oa[o], &p.ob[o], 1, -1.0f, -1.0f, -1.0f,
                       -0.25f, 17, p.step, p.step, 12);
    for (uint32 x = 0; x < 17; x++)
    {
        EXPECT_EQ(p.oa[o + x], r4a[x]);
        EXPECT_EQ(p.ob[o + x], r4b[x]);
    }
}

TEST(ChromaSmoothCases, FarGuideSkipsBothPlanesFarPlaneSkipsOnlyItself)
{
    // One row: centre at index 1, neighbours at 0 and 2, radius 1, no spatial falloff.
    real32 g[3] = {0.0f, 0.0f, 0.0f}, a[3] = {1.0f, 0.0f, 0.0f}, b[3] = {1.0f, 0.0f, 0.0f};
    real32 oa, ob;
    // Guide of the left neighbour too far (bump ≤ 0): neither plane moves
    // towards it; the right neighbour (all zero) counts with weight 1.
    g[0] = 10.0f;
    RefChromaSmoothH32(g + 1, a + 1, b + 1, &oa, &ob, 1, -1.0f, -0.01f, -0.01f, 0.0f, 1, 3, 1, 1);
    EXPECT_EQ(oa, 0.0f);
    EXPECT_EQ(ob, 0.0f);
    // Guide close, planeA too far (wa ≤ 0): A ignores it, B still averages it.
    g[0] = 0.0f;
    a[0] = 10.0f;
    RefChromaSmoothH32(g + 1, a + 1, b + 1, &oa, &ob, 1, -1.0f, -1.0f, 0.0f, 0.0f, 1, 3, 1, 1);
    EXPECT_EQ(oa, 0.0f);
    EXPECT_FLOAT_EQ(ob, 1.0f / 3.0f);
}

TEST(ChromaSmoothCases, ConstantRegionAndZeroCounts)
{
    std::vector<real32> g(40, 0.3f), a(40, 0.1f), b(40, -0.2f), oa(40, 9.0f), ob(40, 9.0f);
    RefChromaSmoothH32(&g[4], &a[4], &b[4], &oa[4], &ob[4], 1, -3.0f, -3.0f, -3.0f, -0.1f, 17, 0,
                       0, 3);
    RefChromaSmoothClampedV32(&g[4], &a[4], &b[4], &oa[22], &ob[22], 1, 1.0f, 1.0f, 1.0f, -0.1f,
                              0.5f, 15, 1, 0, 3);
    for (int i = 4; i < 21; i++)
    {
        EXPECT_FLOAT_EQ(oa[i], 0.1f);
        EXPECT_FLOAT_EQ(ob[i], -0.2f);
    }
    for (int i = 22; i < 37; i++)
    {
        EXPECT_FLOAT_EQ(oa[i], 0.1f);
        EXPECT_FLOAT_EQ(ob[i], -0.2f);
    }
    EXPECT_EQ(oa[21], 9.0f);
    EXPECT_EQ(oa[37], 9.0f);

    std::fill(oa.begin(), oa.end(), 9.0f);
    RefChromaSmoothV32(&g[4], &a[4], &b[4], &oa[4], &ob[4], 0, -3.0f, -3.0f, -3.0f, -0.1f, 17, 1,
                       1, 3);
    RefChromaSmoothClampedH32(&g[4], &a[4], &b[4], &oa[4], &ob[4], 3, 1.0f, 1.0f, 1.0f, -0.1f,
                              0.5f, 0, 1, 1, 3);
    for (real32 v : oa)
        EXPECT_EQ(v, 9.0f);
}

class ChromaSmoothClamped : public ::testing::TestWithParam<SmoothCase>
{
};

TEST_P(ChromaSmoothClamped, MatchesReferenceBothDirections)
{
    const SmoothCase c = GetParam();
    for (int vertical = 0; vertical < 2; vertical++)
    {
        Planes p(c.rows, c.cols + c.start, (uint32)c.radius, c.cols * 3 + c.radius, 0.8f);
        const size_t o = p.Origin(c.start);
        const real32 mix = 0.7f;
        auto fn = vertical ? RefChromaSmoothClampedV32 : RefChromaSmoothClampedH32;
        fn(&p.g[o], &p.a[o], &p.b[o], &p.oa[o], &p.ob[o], c.rows, c.gs, c.as, c.bs, c.ss, mix,
           c.cols, p.step, p.step, c.radius);
        const ptrdiff_t tap = vertical ? p.step : 1;
        for (uint32 y = 0; y < c.rows; y++)
            for (uint32 x = 0; x < c.cols; x++)
            {
                const size_t at = o + (size_t)y * p.step + x;
                double ea, eb;
                RefClamped(p, at, tap, c.gs, c.as, c.bs, c.ss, mix, c.radius, ea, eb);
                ASSERT_NEAR(p.oa[at], ea, 2e-6) << vertical << " " << y << "," << x;
                ASSERT_NEAR(p.ob[at], eb, 2e-6) << vertical << " " << y << "," << x;
            }
        EXPECT_EQ(p.oa[o - 1], -5.0f);
        EXPECT_EQ(p.oa[o + c.cols], -5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChromaSmoothClamped,
                         ::testing::Values(SmoothCase{2, 15, 0, 3, -2.0f, -3.0f, -1.0f, 0.1f},
                                           SmoothCase{3, 17, 1, 2, -20.0f, -30.0f, -25.0f, 0.3f},
                                           // Beyond the table radius: per-neighbour factors.
                                           SmoothCase{1, 15, 2, 70, -9.0f, -9.0f, -9.0f, 0.001f}));

TEST(ChromaSmoothClampedCases, ZeroScalesBoxAverageAndZeroRadiusCopies)
{
    const real32 g[] = {9.0f, -1.0f, 4.0f, 0.0f, 2.0f};
    const real32 a[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    const real32 b[] = {0.5f, -0.5f, 1.5f, 2.5f, 3.5f};
    real32 oa[3], ob[3];
    RefChromaSmoothClampedH32(g + 1, a + 1, b + 1, oa, ob, 1, 0.0f, 0.0f, 0.0f, 0.3f, 0.5f, 3, 5, 3,
                              1);
    for (int x = 0; x < 3; x++)
    {
        EXPECT_FLOAT_EQ(oa[x], (a[x] + a[x + 1] + a[x + 2]) / 3.0f);
        EXPECT_FLOAT_EQ(ob[x], (b[x] + b[x + 1] + b[x + 2]) / 3.0f);
    }
    RefChromaSmoothClampedV32(g, a, b, oa, ob, 1, -1.0f, -1.0f, -1.0f, 0.3f, 0.5f, 3, 5, 3, 0);
    for (int x = 0; x < 3; x++)
    {
        EXPECT_EQ(oa[x], a[x]);
        EXPECT_EQ(ob[x], b[x]);
    }
}

} // namespace
