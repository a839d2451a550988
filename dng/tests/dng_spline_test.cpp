#include "dng/dng_spline.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

template <typename Solver>
void Build(Solver& s, const std::vector<std::pair<real64, real64>>& points)
{
    for (const auto& p : points)
        s.Add(p.first, p.second);
    s.Solve();
}

// Largest excursion of the spline outside the [min, max] of the two control
// values of each segment.
real64 WorstOvershoot(const dng_spline_solver& s)
{
    real64 worst = 0.0;
    for (size_t k = 1; k < s.X.size(); k++)
    {
        const real64 lo = std::min(s.Y[k - 1], s.Y[k]);
        const real64 hi = std::max(s.Y[k - 1], s.Y[k]);
        for (int i = 1; i < 200; i++)
        {
            const real64 x = s.X[k - 1] + (s.X[k] - s.X[k - 1]) * i / 200.0;
            const real64 y = s.Evaluate(x);
            worst = std::max(worst, std::max(lo - y, y - hi));
        }
    }
    return worst;
}

const std::vector<std::pair<real64, real64>> kStep = {
    {0.0, 0.0}, {0.2, 0.0}, {0.4, 0.0}, {0.5, 1.0}, {0.7, 1.0}, {1.0, 1.0}};

TEST(Spline, TooFewPointsFailsForBothSolvers)
{
    dng_spline_solver natural;
    dng_monotone_spline_solver monotone;
    ExpectDngError([&] { natural.Solve(); }, dng_error_unknown, "Too few points");
    natural.Add(0.5, 0.5);
    monotone.Add(0.5, 0.5);
    ExpectDngError([&] { natural.Solve(); }, dng_error_unknown, "Too few points");
    ExpectDngError([&] { monotone.Solve(); }, dng_error_unknown, "Too few points");
}

TEST(Spline, TwoPointsAreAStraightLine)
{
    dng_spline_solver natural;
    dng_monotone_spline_solver monotone;
    Build(natural, {{0.0, 0.0}, {1.0, 1.0}});
    Build(monotone, {{0.2, 0.1}, {0.6, 0.9}});
    EXPECT_TRUE(natural.IsIdentity());
    EXPECT_FALSE(monotone.IsIdentity());
    for (real64 x : {0.0, 0.3, 0.77, 1.0})
        EXPECT_NEAR(natural.Evaluate(x), x, 1e-15);
    for (real64 x : {0.25, 0.4, 0.5})
        EXPECT_NEAR(monotone.Evaluate(x), 0.1 + 2.0 * (x - 0.2), 1e-14);
    ASSERT_EQ(monotone.S.size(), 2u);
    EXPECT_NEAR(monotone.S[0], 2.0, 1e-14);
    EXPECT_NEAR(monotone.S[1], 2.0, 1e-14);
}

TEST(Spline, NaturalSplineInterpolatesWithContinuousCurvatureAndFreeEnds)
{
    dng_spline_solver s;
    Build(s, {{0.0, 0.0}, {0.25, 0.4}, {0.5, 0.55}, {0.8, 0.9}, {1.0, 1.0}});

    for (size_t k = 0; k < s.X.size(); k++)
        EXPECT_DOUBLE_EQ(s.Evaluate(s.X[k]), s.Y[k]);

    // Second derivative from the slope on either side of each interior knot
    // agrees, and vanishes at both ends.
    const real64 h = 1e-6;
    for (size_t k = 1; k + 1 < s.X.size(); k++)
    {
        const real64 x = s.X[k];
        const real64 left = (s.EvaluateSlope(x) - s.EvaluateSlope(x - h)) / h;
        const real64 right = (s.EvaluateSlope(x + h) - s.EvaluateSlope(x)) / h;
        EXPECT_NEAR(left, right, 1e-3 * std::max(1.0, std::abs(left))) << "knot " << k;
        EXPECT_EQ(s.EvaluateSlope(x), s.S[k]);
        // Value continuity around the knot matches the slope.
        EXPECT_NEAR((s.Evaluate(x + h) - s.Evaluate(x - h)) / (2 * h), s.S[k], 1e-6);
    }
    EXPECT_NEAR((s.EvaluateSlope(h) - s.EvaluateSlope(0.0)) / h, 0.0, 1e-3);
    EXPECT_NEAR((s.EvaluateSlope(1.0) - s.EvaluateSlope(1.0 - h)) / h, 0.0, 1e-3);

    // Collinear points reproduce the line exactly.
    dng_spline_solver line;
    Build(line, {{0.0, 0.1}, {0.3, 0.25}, {0.4, 0.3}, {1.0, 0.6}});
    for (real64 x = 0.0; x <= 1.0; x += 0.05)
        EXPECT_NEAR(line.Evaluate(x), 0.1 + 0.5 * x, 1e-12);
}

TEST(Spline, ExtrapolationFlagsContinueAlongEndSlopes)
{
    dng_spline_solver s;
    Build(s, {{0.0, 0.0}, {0.5, 0.8}, {1.0, 1.0}});
    EXPECT_EQ(s.Evaluate(1.2), 1.0);
    EXPECT_EQ(s.Evaluate(-0.5), 0.0);
    s.fExtrapolateAbove = true;
    s.fExtrapolateBelow = true;
    EXPECT_DOUBLE_EQ(s.Evaluate(1.2), 1.0 + 0.2 * s.EvaluateSlope(1.0));
    EXPECT_DOUBLE_EQ(s.Evaluate(-0.5), -0.5 * s.EvaluateSlope(0.0));
    EXPECT_GT(s.EvaluateSlope(0.0), 1.0);
}

TEST(Spline, MonotoneSolverDoesNotOvershootOnStepDataWhereNaturalDoes)
{
    dng_spline_solver natural;
    dng_monotone_spline_solver monotone;
    Build(natural, kStep);
    Build(monotone, kStep);

    // The natural spline rings around the step; that is the fault the
    // monotone solver exists to avoid.
    EXPECT_GT(WorstOvershoot(natural), 0.01);
    EXPECT_LE(WorstOvershoot(monotone), 1e-15);

    // Flat stretches stay exactly flat.
    for (real64 x : {0.05, 0.3, 0.39, 0.55, 0.9})
        EXPECT_NEAR(monotone.Evaluate(x), x < 0.45 ? 0.0 : 1.0, 1e-15) << x;
    EXPECT_EQ(monotone.S[1], 0.0);
    EXPECT_EQ(monotone.S[2], 0.0);
    EXPECT_EQ(monotone.S[3], 0.0);

    // Non-decreasing everywhere.
    real64 previous = monotone.Evaluate(0.0);
    for (int i = 1; i <= 1000; i++)
    {
        const real64 y = monotone.Evaluate(i / 1000.0);
        EXPECT_GE(y, previous - 1e-15);
        previous = y;
    }
}

TEST(Spline, MonotoneSolverCases)
{
    // Steep data whose averaged slopes would overshoot get limited.
    dng_monotone_spline_solver steep;
    Build(steep, {{0.0, 0.0}, {0.1, 0.0001}, {0.2, 0.9}, {1.0, 1.0}});
    EXPECT_LE(WorstOvershoot(steep), 1e-15);

    // A peak: neither neighbouring segment rises above it.
    dng_monotone_spline_solver peak;
    Build(peak, {{0.0, 0.0}, {0.3, 0.9}, {0.5, 1.0}, {1.0, 0.0}});
    EXPECT_EQ(peak.S[2], 0.0);
    EXPECT_LE(WorstOvershoot(peak), 1e-15);

    // Equal x values do not divide by zero.
    dng_monotone_spline_solver twin;
    Build(twin, {{0.0, 0.0}, {0.5, 0.2}, {0.5, 0.6}, {1.0, 1.0}});
    for (real64 s : twin.S)
        EXPECT_TRUE(std::isfinite(s));
    EXPECT_TRUE(std::isfinite(twin.Evaluate(0.25)));
    EXPECT_TRUE(std::isfinite(twin.Evaluate(0.75)));

    // Reset empties points and slopes.
    twin.Reset();
    EXPECT_TRUE(twin.X.empty());
    EXPECT_TRUE(twin.S.empty());
}

} // namespace
