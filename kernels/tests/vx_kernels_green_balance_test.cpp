#include "kernels/vx_kernels_green_balance.h"

#include "kernels/vx_kernel_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct BalanceProcs
{
    decltype(&RefGreenSplitDifference32) difference;
    decltype(&RefGreenSplitBlurDiagonal32) blur;
    decltype(&RefGreenSplitHighPass32) highPass;
    decltype(&RefGreenSplitCorrect32) correct;
};

const BalanceProcs kPortable = {RefGreenSplitDifference32, RefGreenSplitBlurDiagonal32,
                                RefGreenSplitHighPass32, RefGreenSplitCorrect32};

const real32 kWeights[4] = {5912.0f / 16384.0f, 3948.0f / 16384.0f, 1144.0f / 16384.0f,
                            144.0f / 16384.0f};

struct Bounds
{
    real32 evenLower, evenUpper, oddLower, oddUpper;
};

// A mosaic with its image origin (oy, ox): green where image row + column
// is odd.
struct Image
{
    int w, h, oy, ox;
    int32 rowStep;
    std::vector<real32> v;
    Image(int w_, int h_, int oy_, int ox_, real32 fill = 0.0f)
        : w(w_), h(h_), oy(oy_), ox(ox_), rowStep(w_ + 3), v((size_t)(w_ + 3) * h_, fill)
    {
    }
    real32& at(int y, int x) { return v[(size_t)y * rowStep + x]; }
    real32 at(int y, int x) const { return v[(size_t)y * rowStep + x]; }
    const real32* ptr(int y, int x) const { return v.data() + (size_t)y * rowStep + x; }
    bool green(int y, int x) const { return ((y + oy + x + ox) & 1) != 0; }
    bool evenRow(int y) const { return ((y + oy) & 1) == 0; }
};

// The balance stage: destination = source less 7 on every side, first a copy
// of the mosaic, then the four passes.
Image RunBalance(const Image& s, const Bounds& b, const BalanceProcs& procs = kPortable)
{
    Image d(s.w - 14, s.h - 14, s.oy + 7, s.ox + 7);
    for (int y = 0; y < d.h; y++)
        for (int x = 0; x < d.w; x++)
            d.at(y, x) = s.at(y + 7, x + 7);
    const int32 bs = s.w + 1;
    std::vector<real32> p0((size_t)bs * s.h, NAN), p1((size_t)bs * s.h, NAN);
    auto phase = [&](int y, int x) { return (uint32)((y + s.oy + x + s.ox) & 1); };
    auto kind = [&](int y) { return (uint32)(s.evenRow(y) ? 1 : 0); };
    procs.difference(s.ptr(1, 1), &p0[bs + 1], s.h - 2, s.w - 2, s.rowStep, bs, phase(1, 1),
                     kind(1));
    procs.blur(&p0[4 * bs + 4], &p1[4 * bs + 4], s.h - 8, s.w - 8, bs, bs, 3, kWeights,
               phase(4, 4));
    procs.highPass(&p1[7 * bs + 7], &p0[7 * bs + 7], s.h - 14, s.w - 14, bs, bs, 3, kWeights,
                   phase(7, 7));
    procs.correct(s.ptr(7, 7), &p0[7 * bs + 7], &d.at(0, 0), d.h, d.w, s.rowStep, b.evenLower,
                  b.evenUpper, b.oddLower, b.oddUpper, bs, d.rowStep, phase(7, 7), kind(7));
    return d;
}

const Bounds kWide = {-1.0f, 1.0f, -1.0f, 1.0f};

class GreenBalanceStage : public ::testing::TestWithParam<std::tuple<int, int, int, int>>
{
};

TEST_P(GreenBalanceStage, EqualGreensPassUnchanged)
{
    const auto [w, h, oy, ox] = GetParam();
    Image s(w, h, oy, ox);
    std::mt19937 rng(3);
    std::uniform_real_distribution<real32> dist(0.0f, 1.0f);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            s.at(y, x) = s.green(y, x) ? 0.4375f : dist(rng);
    const Image d = RunBalance(s, kWide);
    for (int y = 0; y < d.h; y++)
        for (int x = 0; x < d.w; x++)
            ASSERT_EQ(d.at(y, x), s.at(y + 7, x + 7)) << x << "," << y;
}

TEST_P(GreenBalanceStage, ConstantSplitMeetsInTheMiddle)
{
    const auto [w, h, oy, ox] = GetParam();
    // Odd-row greens 0.04 above even-row greens: both kinds end at 0.42.
    Image s(w, h, oy, ox);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            s.at(y, x) = !s.green(y, x) ? 0.7f : (s.evenRow(y) ? 0.40f : 0.44f);
    const BalanceProcs table = {gVXKernelSuite.GreenSplitDifference32,
                                gVXKernelSuite.GreenSplitBlurDiagonal32,
                                gVXKernelSuite.GreenSplitHighPass32,
                                gVXKernelSuite.GreenSplitCorrect32};
    Image d = RunBalance(s, kWide, table);
    for (int y = 0; y < d.h; y++)
        for (int x = 0; x < d.w; x++)
        {
            if (d.green(y, x))
            {
                ASSERT_NEAR(d.at(y, x), 0.42f, 2e-6) << x << "," << y;
            }
            else
            {
                ASSERT_EQ(d.at(y, x), 0.7f);
            }
        }

    // Upper bound of even rows 0.01: they rise only that far; odd rows are
    // limited below by -0.005.
    d = RunBalance(s, {-1.0f, 0.01f, -0.005f, 1.0f});
    for (int y = 0; y < d.h; y++)
        for (int x = 0; x < d.w; x++)
            if (d.green(y, x))
            {
                ASSERT_NEAR(d.at(y, x), d.evenRow(y) ? 0.41f : 0.435f, 2e-6) << x << "," << y;
            }

    // Bounds of zero width leave every green as it was.
    d = RunBalance(s, {0.0f, 0.0f, 0.0f, 0.0f});
    for (int y = 0; y < d.h; y++)
        for (int x = 0; x < d.w; x++)
            ASSERT_EQ(d.at(y, x), s.at(y + 7, x + 7));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GreenBalanceStage,
                         ::testing::Values(std::make_tuple(30, 24, 0, 0),
                                           std::make_tuple(29, 31, 1, 0),
                                           std::make_tuple(31, 22, 0, 1),
                                           std::make_tuple(24, 21, 1, 1)));

TEST(GreenBalance, DifferenceSignFollowsRowKind)
{
    // 3 rows of 17 centres (phase 1: index 0 green). Diagonals sum to 2.0.
    const int n = 17, rs = n + 2;
    std::vector<real32> s(5 * rs, 0.5f), p(3 * n, -9.0f);
    for (int k = 0; k < rs; k++)
        s[2 * rs + k] = 0.3f;
    RefGreenSplitDifference32(&s[rs + 1], p.data(), 3, n, rs, n, 1, 1);
    for (int k = 0; k < n; k++)
    {
        // Row 1 (kind 0) is the middle one; green where (1 + 1 + k) is odd.
        const bool green = ((1 + 1 + k) & 1) != 0;
        EXPECT_EQ(p[n + k], green ? 2.0f * (-0.25f) + 0.3f : -9.0f) << k;
    }
    // Row 0 (kind 1) centre value 0.5 with diagonals from the rows -1
    // (0.5) and +1 (0.3): D4 / 4 - C = 1.6 * 0.25 - 0.5.
    EXPECT_EQ(p[0], (((0.5f + 0.5f) + 0.3f) + 0.3f) * 0.25f - 0.5f);
}

TEST(GreenBalance, DiagonalFiltersFollowTheirDiagonals)
{
    // A single 1 at the centre of a 15x15 plane, filtered over the 7x7
    // rectangle around it: the falling blur spreads it to (k, k) and
    // (-k, -k), the rising high pass to (k, -k) and (-k, k), each with
    // weight w(k).
    const int n = 15, c = 7, o = 4 * n + 4;
    std::vector<real32> in(n * n, 0.0f), out(n * n, -1.0f);
    in[c * n + c] = 1.0f;
    // Phase 1 at (4,4): green where (1 + y + x) is odd relative to (4,4),
    // which includes the centre.
    RefGreenSplitBlurDiagonal32(&in[o], &out[o], 7, 7, n, n, 3, kWeights, 1);
    for (int k = -3; k <= 3; k++)
    {
        const int ak = k < 0 ? -k : k;
        EXPECT_EQ(out[(c + k) * n + (c + k)], kWeights[ak]) << k;
        if (k != 0)
        {
            EXPECT_EQ(out[(c + k) * n + (c - k)], 0.0f) << k;
        }
    }
    EXPECT_EQ(out[c * n + c + 1], -1.0f); // not a green site: untouched

    std::vector<real32> hp(n * n, 2.0f);
    RefGreenSplitHighPass32(&in[o], &hp[o], 7, 7, n, n, 3, kWeights, 1);
    for (int k = -3; k <= 3; k++)
    {
        const int ak = k < 0 ? -k : k;
        EXPECT_EQ(hp[(c + k) * n + (c - k)], 2.0f - kWeights[ak]) << k;
        if (k != 0)
        {
            EXPECT_EQ(hp[(c + k) * n + (c + k)], 2.0f) << k;
        }
    }

    // Radius 0 or less: the centre times w(0), through the table as well.
    for (int32 radius : {0, -1})
    {
        std::fill(out.begin(), out.end(), -1.0f);
        gVXKernelSuite.GreenSplitBlurDiagonal32(&in[o], &out[o], 7, 7, n, n, radius, kWeights, 1);
        EXPECT_EQ(out[c * n + c], kWeights[0]) << radius;
        EXPECT_EQ(out[(c + 1) * n + c + 1], 0.0f) << radius;
        std::fill(hp.begin(), hp.end(), 2.0f);
        gVXKernelSuite.GreenSplitHighPass32(&in[o], &hp[o], 7, 7, n, n, radius, kWeights, 1);
        EXPECT_EQ(hp[c * n + c], 2.0f - kWeights[0]) << radius;
        EXPECT_EQ(hp[(c + 1) * n + c - 1], 2.0f) << radius;
    }
}

TEST(GreenBalance, CorrectClampsAndTakesUpperBoundForNaN)
{
    const int n = 15, rs = n + 2;
    std::vector<real32> s(3 * rs, 0.99f), r(n, -0.2f), d(n, -1.0f);
    // Row kind 0: c = (-D/2 + R/2) + D4/8 = -0.495 - 0.1 + 0.495 = -0.1,
    // limited to [-1, 1]; D + c = 0.89. With R = -2.2: the bound -0.5.
    RefGreenSplitCorrect32(&s[rs + 1], r.data(), d.data(), 1, n, rs, 0, 0, -0.5f, 1.0f, n, n, 0, 0);
    for (int k = 0; k < n; k++)
    {
        const real32 d4 = ((0.99f + 0.99f) + 0.99f) + 0.99f;
        EXPECT_EQ(d[k], (k & 1) ? ((0.99f * (-0.5f) + -0.2f * 0.5f) + d4 * 0.125f) + 0.99f : -1.0f)
            << k;
    }
    // Upper bound 0.5 on rows of kind 1 with a large positive c: clamped to 1.
    std::fill(r.begin(), r.end(), -4.0f);
    r[1] = NAN;
    RefGreenSplitCorrect32(&s[rs + 1], r.data(), d.data(), 1, n, rs, -0.5f, 0.5f, 0, 0, n, n, 0, 1);
    EXPECT_EQ(d[1], 1.0f); // NaN c -> upper bound 0.5 -> 1.49 -> 1
    EXPECT_EQ(d[3], 1.0f); // c = 0.99 * -0.5 + 2 + 0.495 -> 0.5 -> 1

    // A NaN green sample: c is NaN and takes the upper bound, D + c stays
    // NaN, and the clamp (minimum first) gives 1; the other greens are
    // finite.
    std::fill(r.begin(), r.end(), 0.0f);
    s[rs + 1 + 5] = NAN;
    RefGreenSplitCorrect32(&s[rs + 1], r.data(), d.data(), 1, n, rs, -0.5f, 0.5f, -0.5f, 0.5f, n, n,
                           0, 0);
    EXPECT_EQ(d[5], 1.0f);
    EXPECT_EQ(d[7], 0.99f);
}

TEST(GreenBalance, EmptyRectanglesAndLoneNonGreenSample)
{
    std::vector<real32> s(100, 0.5f), p(100, -3.0f);
    real32* c = &s[44];
    real32* o = &p[44];
    RefGreenSplitDifference32(c, o, 0, 5, 10, 10, 0, 1);
    RefGreenSplitDifference32(c, o, 5, 0, 10, 10, 0, 1);
    RefGreenSplitBlurDiagonal32(c, o, 0, 3, 10, 10, 3, kWeights, 0);
    RefGreenSplitHighPass32(c, o, 3, 0, 10, 10, 3, kWeights, 0);
    RefGreenSplitCorrect32(c, c, o, 0, 3, 10, -1, 1, -1, 1, 10, 10, 0, 1);
    // One row, one column, first sample not green (phase 0).
    RefGreenSplitDifference32(c, o, 1, 1, 10, 10, 0, 1);
    RefGreenSplitCorrect32(c, c, o, 1, 1, 10, -1, 1, -1, 1, 10, 10, 0, 1);
    for (real32 v : p)
        ASSERT_EQ(v, -3.0f);
}

} // namespace
