#include "kernels/vx_kernels_range_smooth.h"

#include "kernels/vx_kernel_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Three rows of `count` outputs with one sample of border (five rows and two
// samples for the mosaic kernel), row step odd on purpose.
struct Rows
{
    int count, border, rowStep;
    std::vector<real32> v;
    Rows(int count_, int border_, real32 fill)
        : count(count_), border(border_), rowStep(count_ + 2 * border_ + 1),
          v((size_t)(2 * border_ + 1) * (count_ + 2 * border_ + 1), fill)
    {
    }
    real32& at(int dy, int i) { return v[(size_t)(dy + border) * rowStep + border + i]; }
    real32* centre() { return &at(0, 0); }
};

double Weight(double n, double c, double s)
{
    const double t = (n - c) * s, u = 1 - t * t;
    return u > 0 ? u * u * u : 0;
}

TEST(RangeSmooth, FlatUnchangedAndCountZeroWritesNothing)
{
    for (int count : {15, 17})
    {
        Rows r(count, 2, 0.375f);
        std::vector<real32> d(count + 2, -1.0f), e(count + 2, -1.0f);
        RefRangeSmooth32(r.centre(), &d[1], count, r.rowStep, 8.0f, 0.7f);
        RefGradientRangeSmooth32(r.centre(), &e[1], count, r.rowStep, 8.0f, 0.7f);
        for (int i = 0; i < count; i++)
        {
            EXPECT_EQ(d[1 + i], 0.375f);
            EXPECT_EQ(e[1 + i], 0.375f);
        }
        EXPECT_EQ(d[0], -1.0f);
        EXPECT_EQ(d[count + 1], -1.0f);
        RefMosaicGradientRangeSmooth32(r.centre(), &d[1], count, r.rowStep, 1, 8.0f, 1.0f);
        for (int i = 0; i < count; i++)
            EXPECT_EQ(d[1 + i], 0.375f);
    }
    Rows r(3, 2, 0.5f);
    real32 d[3] = {-1, -1, -1};
    RefRangeSmooth32(r.centre(), d, 0, r.rowStep, 1, 1);
    RefGradientRangeSmooth32(r.centre(), d, 0, r.rowStep, 1, 1);
    RefMosaicGradientRangeSmooth32(r.centre(), d, 0, r.rowStep, 0, 1, 1);
    RefGuidedRangeSmooth32(r.centre(), r.centre(), r.centre(), d, d, 0, r.rowStep, 1, 1, 1);
    for (real32 v : d)
        EXPECT_EQ(v, -1.0f);
}

class RangeSmoothAmount : public ::testing::TestWithParam<real32>
{
};

TEST_P(RangeSmoothAmount, BlendsTowardTheWeightedMean)
{
    const real32 amount = GetParam();
    // Centre 0.5, scale 4 (reach 0.25): the right neighbour 0.625 counts
    // with weight (1 - 0.25)^3; the one above at exactly 0.75 has weight 0;
    // the others are far.
    Rows r(1, 1, 0.0f);
    r.at(0, 0) = 0.5f;
    r.at(0, 1) = 0.625f;
    r.at(-1, 0) = 0.75f;
    real32 d = -1;
    RefRangeSmooth32(r.centre(), &d, 1, r.rowStep, 4.0f, amount);
    const double w = Weight(0.625, 0.5, 4);
    const double mean = (0.5 + w * 0.625) / (1 + w);
    EXPECT_NEAR(d, (mean - 0.5) * amount + 0.5, 1e-7);
    if (amount == 0.0f)
    {
        EXPECT_EQ(d, 0.5f);
    }
    // Through the table: the same bits.
    real32 t = -1;
    gVXKernelSuite.RangeSmooth32(r.centre(), &t, 1, r.rowStep, 4.0f, amount);
    EXPECT_EQ(t, d);
}

INSTANTIATE_TEST_SUITE_P(Amounts, RangeSmoothAmount,
                         ::testing::Values(0.0f, 0.5f, 1.0f, 2.0f, -0.5f));

TEST(RangeSmooth, FarNeighboursLeaveTheCentre)
{
    // Every neighbour at least 1/scale away, one exactly at it.
    Rows r(1, 1, 0.9f);
    r.at(0, 0) = 0.5f;
    r.at(1, 1) = 0.25f; // exactly 1/4 below with scale 4
    for (real32 amount : {0.3f, 1.0f, 3.0f})
    {
        real32 d = -1;
        RefRangeSmooth32(r.centre(), &d, 1, r.rowStep, 4.0f, amount);
        EXPECT_EQ(d, 0.5f);
    }
}

TEST(RangeSmooth, RampKeepsItsShapeAndGradientFormAveragesItsNoise)
{
    // A ramp rising 0.3 per column (above 1/scale = 0.25), with noise on
    // the centre only.
    const int count = 15;
    Rows r(count, 1, 0.0f);
    for (int dy = -1; dy <= 1; dy++)
        for (int i = -1; i <= count; i++)
            r.at(dy, i) = 0.3f * (real32)i + 0.01f * (real32)dy;
    const real32 noise = 0.01f;
    r.at(0, 7) += noise;
    std::vector<real32> plain(count), grad(count);
    RefRangeSmooth32(r.centre(), plain.data(), count, r.rowStep, 4.0f, 1.0f);
    RefGradientRangeSmooth32(r.centre(), grad.data(), count, r.rowStep, 4.0f, 1.0f);
    for (int i = 0; i < count; i++)
    {
        if (i >= 6 && i <= 8)
            continue;
        // Up to rounding the ramp passes both.
        EXPECT_NEAR(plain[i], r.at(0, i), 2e-6) << i;
        EXPECT_NEAR(grad[i], r.at(0, i), 2e-6) << i;
    }
    // Plain form: only the rows above and below (0.01 away) take part.
    const double c = r.at(0, 7), truth = 0.3 * 7;
    const double wa = Weight(truth - 0.01, c, 4), wb = Weight(truth + 0.01, c, 4);
    EXPECT_NEAR(plain[7], (c + wa * (truth - 0.01) + wb * (truth + 0.01)) / (1 + wa + wb), 2e-6);
    // Gradient form: all eight corrected neighbours predict the truth.
    const double w = Weight(truth, c, 4);
    EXPECT_NEAR(grad[7], (c + 8 * w * truth) / (1 + 8 * w), 2e-6);
}

TEST(RangeSmooth, GuidedIgnoresPositionsTheGuideRejects)
{
    Rows g(1, 1, 0.5f), a(1, 1, 0.2f), b(1, 1, 0.8f);
    // Left position: guide far. Plane A agrees perfectly and plane B is far
    // too (its own weight and the guide's are both negative there): both
    // still excluded.
    g.at(0, -1) = 0.9f;
    a.at(0, -1) = 0.2f;
    b.at(0, -1) = 0.1f;
    // Right position: guide equal; plane A differs a little, plane B far.
    a.at(0, 1) = 0.25f;
    b.at(0, 1) = 0.1f;
    // All other positions hold the centre values of A and B.
    real32 da = -1, db = -1;
    RefGuidedRangeSmooth32(g.centre(), a.centre(), b.centre(), &da, &db, 1, g.rowStep, 4.0f, 4.0f,
                           4.0f);
    // A: centre + 6 equal neighbours (weight 1) + right (weight w).
    const double w = Weight(0.25, 0.2, 4);
    EXPECT_NEAR(da, (0.2 * 7 + w * 0.25) / (7 + w), 1e-7);
    // B: the right one is out (0.7 apart), the left one is out by the guide.
    EXPECT_FLOAT_EQ(db, 0.8f);
    EXPECT_EQ(g.at(0, 0), 0.5f); // guide not written

    // Removing the guide's objection brings the left position back in A:
    // the centre and seven neighbours at 0.2, the left one at 0.3.
    g.at(0, -1) = 0.5f;
    a.at(0, 1) = 0.2f;
    a.at(0, -1) = 0.3f;
    RefGuidedRangeSmooth32(g.centre(), a.centre(), b.centre(), &da, &db, 1, g.rowStep, 4.0f, 4.0f,
                           4.0f);
    const double wl = Weight(0.3, 0.2, 4);
    EXPECT_NEAR(da, (0.2 * 8 + wl * 0.3) / (8 + wl), 1e-7);
}

TEST(RangeSmooth, GuidedWeightsMultiplyAndEachPlaneDecidesAlone)
{
    // Three scales apart (guide 4, A 2, B 8). Right position: the guide
    // 0.1 away gives a partial weight that multiplies both planes' own
    // weights. Below: the guide agrees, A is far (out), B is near (in).
    Rows g(1, 1, 0.5f), a(1, 1, 0.2f), b(1, 1, 0.8f);
    g.at(0, 1) = 0.6f;
    a.at(0, 1) = 0.4f;
    b.at(0, 1) = 0.825f;
    a.at(1, 0) = 0.9f;
    b.at(1, 0) = 0.85f;
    real32 da = -1, db = -1;
    RefGuidedRangeSmooth32(g.centre(), a.centre(), b.centre(), &da, &db, 1, g.rowStep, 4.0f, 2.0f,
                           8.0f);
    const double wg = Weight(0.6, 0.5, 4);
    const double wAr = Weight(0.4, 0.2, 2) * wg;
    const double wBr = Weight(0.825, 0.8, 8) * wg, wBb = Weight(0.85, 0.8, 8);
    ASSERT_GT(wg, 0.1);
    ASSERT_LT(wg, 0.9);
    ASSERT_EQ(Weight(0.9, 0.2, 2), 0.0);
    // The other six positions hold the centre values with weight 1.
    EXPECT_NEAR(da, (0.2 * 7 + wAr * 0.4) / (7 + wAr), 1e-6);
    EXPECT_NEAR(db, (0.8 * 7 + wBr * 0.825 + wBb * 0.85) / (7 + wBr + wBb), 1e-6);
    real32 ta = -1, tb = -1;
    gVXKernelSuite.GuidedRangeSmooth32(g.centre(), a.centre(), b.centre(), &ta, &tb, 1, g.rowStep,
                                       4.0f, 2.0f, 8.0f);
    EXPECT_EQ(ta, da);
    EXPECT_EQ(tb, db);
}

TEST(RangeSmooth, MosaicNeighbourhoodsFollowParity)
{
    // A value at (-1, -1) is a neighbour of the quincunx grid (parity 1)
    // but not of the same-colour grid two apart (parity 0).
    for (uint32 phase : {0u, 1u})
    {
        Rows r(1, 2, 0.5f);
        r.at(-1, -1) = 0.55f;
        real32 d = -1;
        RefMosaicGradientRangeSmooth32(r.centre(), &d, 1, r.rowStep, phase, 4.0f, 1.0f);
        if (phase == 0)
        {
            EXPECT_EQ(d, 0.5f);
        }
        else
        {
            EXPECT_NE(d, 0.5f);
        }
    }
    // A plane ramp passes both neighbourhoods unchanged: the slope
    // corrections bring every neighbour back to the centre.
    for (uint32 phase : {0u, 1u})
    {
        Rows ramp(15, 2, 0.0f);
        for (int dy = -2; dy <= 2; dy++)
            for (int i = -2; i <= 16; i++)
                ramp.at(dy, i) = 0.3f + 0.02f * (real32)dy + 0.03f * (real32)i;
        real32 out[15];
        RefMosaicGradientRangeSmooth32(ramp.centre(), out, 15, ramp.rowStep, phase, 20.0f, 1.0f);
        for (int i = 0; i < 15; i++)
            EXPECT_NEAR(out[i], ramp.at(0, i), 1e-6) << "phase " << phase << " at " << i;
    }
    // Noise on the centre of a ramp steeper than 1/scale per neighbour:
    // the slope corrections bring all eight neighbours to the ramp's value
    // at the centre, so they all take part, with equal weights.
    for (uint32 phase : {0u, 1u})
    {
        Rows ramp(1, 2, 0.0f);
        for (int dy = -2; dy <= 2; dy++)
            for (int i = -2; i <= 2; i++)
                ramp.at(dy, i) = 0.4f + 0.07f * (real32)dy - 0.09f * (real32)i;
        const real32 truth = ramp.at(0, 0);
        ramp.at(0, 0) += 0.01f;
        const double c = ramp.at(0, 0), w = Weight(truth, c, 20);
        real32 d = -1;
        RefMosaicGradientRangeSmooth32(ramp.centre(), &d, 1, ramp.rowStep, phase, 20.0f, 1.0f);
        EXPECT_NEAR(d, (c + 8 * w * truth) / (1 + 8 * w), 2e-6) << "phase " << phase;
    }
    // Clamped to [0, 1]: a centre at 1.2 among neighbours at 1.1 (amount 1).
    Rows hi(3, 2, 1.1f);
    hi.at(0, 1) = 1.2f;
    Rows lo(3, 2, -0.1f);
    real32 d[3];
    RefMosaicGradientRangeSmooth32(hi.centre(), d, 3, hi.rowStep, 0, 4.0f, 1.0f);
    for (real32 v : d)
        EXPECT_EQ(v, 1.0f);
    RefMosaicGradientRangeSmooth32(lo.centre(), d, 3, lo.rowStep, 1, 4.0f, 1.0f);
    for (real32 v : d)
        EXPECT_EQ(v, 0.0f);
    // A NaN centre gives a NaN mean; the clamp takes the minimum with 1
    // first, so it ends as 1.
    hi.at(0, 1) = std::numeric_limits<real32>::quiet_NaN();
    RefMosaicGradientRangeSmooth32(hi.centre(), d, 3, hi.rowStep, 0, 4.0f, 1.0f);
    EXPECT_EQ(d[1], 1.0f);
    hi.at(0, 1) = 1.2f;
    // The slot 134 form is not clamped.
    RefGradientRangeSmooth32(hi.centre(), d, 3, hi.rowStep, 4.0f, 1.0f);
    EXPECT_GT(d[0], 1.0f);
}

TEST(RangeSmooth, TableCallsMatchRandomRows)
{
    Rows r(17, 2, 0.0f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<real32> u(0.3f, 0.7f);
    for (real32& v : r.v)
        v = u(rng);
    real32 a[17], b[17], c[17], e[17];
    gVXKernelSuite.GradientRangeSmooth32(r.centre(), a, 17, r.rowStep, 5.0f, 0.8f);
    RefGradientRangeSmooth32(r.centre(), b, 17, r.rowStep, 5.0f, 0.8f);
    gVXKernelSuite.MosaicGradientRangeSmooth32(r.centre(), c, 17, r.rowStep, 1, 5.0f, 0.8f);
    RefMosaicGradientRangeSmooth32(r.centre(), e, 17, r.rowStep, 1, 5.0f, 0.8f);
    for (int i = 0; i < 17; i++)
    {
        EXPECT_EQ(a[i], b[i]);
        EXPECT_EQ(c[i], e[i]);
    }
    real32 ga[17], gb[17], ha[17], hb[17];
    gVXKernelSuite.GuidedRangeSmooth32(r.centre(), r.centre() + 1, r.centre() + 2, ga, gb, 15,
                                       r.rowStep, 5.0f, 3.0f, 2.0f);
    RefGuidedRangeSmooth32(r.centre(), r.centre() + 1, r.centre() + 2, ha, hb, 15, r.rowStep, 5.0f,
                           3.0f, 2.0f);
    for (int i = 0; i < 15; i++)
    {
        EXPECT_EQ(ga[i], ha[i]);
        EXPECT_EQ(gb[i], hb[i]);
    }
}

} // namespace
