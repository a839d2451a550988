#include "kernels/vx_kernels_rgb_tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Tables over [0, 1] read at x·64 (66 entries).
struct Curve
{
    std::vector<real32> t;
    vx_curve_table_32 table;
    template <typename F>
    explicit Curve(F f) : t(66)
    {
        for (int i = 0; i < 66; i++)
            t[i] = (real32)f((double)i / 64.0);
        table = {t.data(), 64, 64.0f};
    }
    real32 operator()(real32 x) const { return EvaluateCurveTable(table, x); }
};

// Reference of the hue-keeping step by sorting: the smallest and largest
// channel go through the curve, the middle keeps its relative place.
void RefTone(real32 v[3], const Curve& C, bool smooth)
{
    int idx[3] = {0, 1, 2};
    std::sort(idx, idx + 3, [&](int a, int b) { return v[a] < v[b]; });
    real32 mn = v[idx[0]], mid = v[idx[1]], mx = v[idx[2]];
    const real32 t = mx - mn == 0.0f ? 0.0f : (mid - mn) / (mx - mn);
    if (smooth)
    {
        mn = mn + (1.0f - t) * (1.0f - t) * (mid - mn) * 0.5f;
        mx = mx + t * t * (mid - mx) * 0.5f;
    }
    real32 cn = C(mn), cx = C(mx);
    if (smooth)
    {
        const real32 q = 1.0f / (2.0f - t + t * t);
        const real32 a = q * (cn * (2.0f - t * t + t * t * t) - cx * (t * ((t - 1.0f) * (t - 1.0f))));
        const real32 b = q * (cn * (t * t * (t - 1.0f)) - cx * (t - 2.0f - 2.0f * t * t + t * t * t));
        cn = std::max(std::min(a, 1.0f), 0.0f);
        cx = std::max(std::min(b, 1.0f), 0.0f);
    }
    v[idx[0]] = cn;
    v[idx[1]] = (cx - cn) * t + cn;
    v[idx[2]] = cx;
}

struct Planes
{
    std::vector<real32> p[3];
    int32 step;
    Planes(uint32 rows, uint32 cols, uint32 start, uint32 seed, real32 lo, real32 hi)
        : step((int32)(cols + start + 1))
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<real32> d(lo, hi);
        for (auto& q : p)
        {
            q.resize((size_t)step * rows + start);
            for (auto& v : q)
                v = d(rng);
        }
    }
};

TEST(RgbTone, MatchesSortingReferenceOnAreas)
{
    const Curve C([](double x) { return std::sqrt(x); });
    for (bool smooth : {false, true})
        for (uint32 cols : {15u, 17u})
            for (uint32 start : {0u, 1u, 3u})
            {
                Planes p(2, cols, start, cols * 3 + start, 0.0f, 1.0f);
                const Planes orig = p;
                vx_kernel_rgb_tone_32(&p.p[0][start], &p.p[1][start], &p.p[2][start], 2, cols,
                                      p.step, &C.table, smooth);
                for (size_t i = 0; i < p.p[0].size(); i++)
                {
                    const bool inside = i >= start && (i - start) % p.step < cols;
                    real32 v[3] = {orig.p[0][i], orig.p[1][i], orig.p[2][i]};
                    if (inside)
                        RefTone(v, C, smooth);
                    for (int k = 0; k < 3; k++)
                        ASSERT_EQ(p.p[k][i], v[k]) << smooth << " " << i << " " << k;
                }
            }
}

TEST(RgbTone, GreyAndTies)
{
    const Curve C([](double x) { return x * x; });
    for (bool smooth : {false, true})
    {
        real32 r = 0.5f, g = 0.5f, b = 0.5f;
        vx_kernel_rgb_tone_32(&r, &g, &b, 1, 1, 1, &C.table, smooth);
        EXPECT_EQ(r, C(0.5f));
        EXPECT_EQ(g, r);
        EXPECT_EQ(b, r);
    }
    // Middle equal to the minimum lands on cn, equal to the maximum on cx,
    // whichever channels hold the tie.
    const real32 cases[][3] = {{0.2f, 0.2f, 0.8f}, {0.8f, 0.2f, 0.2f}, {0.2f, 0.8f, 0.2f},
                               {0.8f, 0.8f, 0.2f}, {0.2f, 0.8f, 0.8f}, {0.8f, 0.2f, 0.8f}};
    for (const auto& c : cases)
    {
        real32 v[3] = {c[0], c[1], c[2]};
        vx_kernel_rgb_tone_32(&v[0], &v[1], &v[2], 1, 1, 1, &C.table, false);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(v[k], C(c[k]), 1e-6f) << c[0] << c[1] << c[2] << " " << k;
    }
}

TEST(RgbTone, ExtendedCurveAndZeroCounts)
{
    std::vector<real32> sq(66), lin(66);
    for (int i = 0; i < 66; i++)
        sq[i] = (real32)i / 64.0f, lin[i] = 1.0f;
    vx_extended_curve_32 e;
    e.fSqrtTable = sq.data();
    e.fSqrtScale = 64.0f;
    e.fLinearTable = lin.data();
    e.fLinearScale = 64.0f;
    e.fSlopeIn = 0.0f;
    e.fSlopeOut = 0.0f;
    e.fOffsetOut = 1.0f;
    // Curve √x/4 on [0, 16]: (4, 1, 0) -> max 0.5, min 0, mid at 1/4 of the way.
    real32 r = 4.0f, g = 1.0f, b = 0.0f;
    vx_kernel_rgb_tone_extended_32(&r, &g, &b, 1, 1, 1, &e, false);
    EXPECT_NEAR(r, 0.5f, 1e-6f);
    EXPECT_NEAR(g, 0.125f, 1e-6f);
    EXPECT_EQ(b, 0.0f);

    r = 4.0f;
    vx_kernel_rgb_tone_extended_32(&r, &g, &b, 0, 1, 1, &e, false);
    vx_kernel_rgb_tone_extended_32(&r, &g, &b, 1, 0, 1, &e, false);
    vx_kernel_rgb_tone_extended_32(&r, &g, &b, -1, 1, 1, &e, false);
    EXPECT_EQ(r, 4.0f);
}

TEST(RgbToneBlend, StrengthSelectsHueOrLuminanceResult)
{
    const Curve id([](double x) { return x; });
    const Curve tone([](double x) { return std::pow(x, 0.6); });
    Planes p(1, 17, 0, 11, 0.05f, 0.6f);
    const Planes orig = p;

    // Strength 0: the smooth hue-keeping result only.
    Planes h = p;
    vx_kernel_rgb_tone_blend_32(h.p[0].data(), h.p[1].data(), h.p[2].data(), 1, 17, h.step, 0.0f,
                                &id.table, &id.table, &tone.table, nullptr, nullptr, nullptr);
    Planes ref = p;
    vx_kernel_rgb_tone_32(ref.p[0].data(), ref.p[1].data(), ref.p[2].data(), 1, 17, ref.step,
                          &tone.table, true);
    for (int i = 0; i < 17; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(h.p[k][i], ref.p[k][i], 2e-6f);

    // Strength 1: luminance-keeping: Y of the result equals Y of the curved
    // channels, and channel differences are kept.
    Planes l = p;
    vx_kernel_rgb_tone_blend_32(l.p[0].data(), l.p[1].data(), l.p[2].data(), 1, 17, l.step, 1.0f,
                                &id.table, &id.table, &tone.table, nullptr, nullptr, nullptr);
    for (int i = 0; i < 17; i++)
    {
        const real32 a[3] = {orig.p[0][i], orig.p[1][i], orig.p[2][i]};
        const real32 Yc = 0.3f * tone(a[0]) + 0.59f * tone(a[1]) + 0.11f * tone(a[2]);
        const real32 Y = 0.3f * l.p[0][i] + 0.59f * l.p[1][i] + 0.11f * l.p[2][i];
        if (std::max({l.p[0][i], l.p[1][i], l.p[2][i]}) < 0.999f)
        {
            EXPECT_NEAR(Y, Yc, 2e-6f) << i;
            EXPECT_NEAR(l.p[0][i] - l.p[1][i], a[0] - a[1], 2e-6f) << i;
        }
    }

    // Half strength: half-way between the two.
    Planes m = p;
    vx_kernel_rgb_tone_blend_32(m.p[0].data(), m.p[1].data(), m.p[2].data(), 1, 17, m.step, 0.5f,
                                &id.table, &id.table, &tone.table, nullptr, nullptr, nullptr);
    for (int i = 0; i < 17; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(m.p[k][i], 0.5f * (h.p[k][i] + l.p[k][i]), 3e-6f);
}

TEST(RgbToneBlend, LuminanceResultIsPulledIntoRangeAndCurvesApply)
{
    const Curve id([](double x) { return x; });
    const Curve lift([](double x) { return std::min(1.0, x + 0.5); });
    const Curve drop([](double x) { return std::max(0.0, x - 0.3); });
    // Pushed above 1: the largest channel ends at 1, Yc kept.
    {
        real32 r = 0.9f, g = 0.5f, b = 0.1f;
        vx_kernel_rgb_tone_blend_32(&r, &g, &b, 1, 1, 1, 1.0f, &id.table, &id.table, &lift.table,
                                    nullptr, nullptr, nullptr);
        EXPECT_NEAR(std::max({r, g, b}), 1.0f, 1e-6f);
        EXPECT_GE(std::min({r, g, b}), 0.0f);
    }
    // Pushed below 0: the smallest channel ends at 0.
    {
        real32 r = 0.9f, g = 0.5f, b = 0.1f;
        vx_kernel_rgb_tone_blend_32(&r, &g, &b, 1, 1, 1, 1.0f, &id.table, &id.table, &drop.table,
                                    nullptr, nullptr, nullptr);
        EXPECT_NEAR(std::min({r, g, b}), 0.0f, 1e-6f);
    }
    // No tone curve: pre, extras and post only.
    {
        const Curve sq([](double x) { return x * x; });
        real32 r = 0.5f, g = 0.5f, b = 0.25f;
        vx_kernel_rgb_tone_blend_32(&r, &g, &b, 1, 1, 1, 0.5f, &sq.table, &id.table, nullptr,
                                    &sq.table, nullptr, &id.table);
        EXPECT_NEAR(r, 0.0625f, 1e-4f);
        EXPECT_NEAR(g, 0.25f, 1e-6f);
        EXPECT_NEAR(b, 0.0625f, 1e-6f);
    }
    // Identity everything changes nothing; grey stays grey.
    {
        Planes p(1, 15, 1, 3, 0.0f, 1.0f);
        const Planes orig = p;
        vx_kernel_rgb_tone_blend_32(&p.p[0][1], &p.p[1][1], &p.p[2][1], 1, 15, p.step, 0.5f,
                                    &id.table, &id.table, &id.table, &id.table, &id.table,
                                    &id.table);
        for (size_t i = 0; i < p.p[0].size(); i++)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(p.p[k][i], orig.p[k][i], 3e-7f) << i;
        real32 r = 0.3f, g = 0.3f, b = 0.3f;
        vx_kernel_rgb_tone_blend_32(&r, &g, &b, 1, 1, 1, 0.5f, &id.table, &id.table, &lift.table,
                                    nullptr, nullptr, nullptr);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
        EXPECT_NEAR(r, 0.8f, 1e-6f);
    }
}

// Toe and mirror curves for the blended toe kernel.
struct ToeSet
{
    std::vector<real32> toeTable, mirrorTable;
    vx_toe_curve_32 toe;
    vx_mirror_curve_32 mirror;
    ToeSet() : toeTable(66), mirrorTable(66)
    {
        for (int i = 0; i < 66; i++)
        {
            toeTable[i] = (real32)i / 64.0f;
            mirrorTable[i] = (real32)i / 64.0f;
        }
        toe = {2.0f, 0.5f, 1.0f, toeTable.data(), 64.0f};
        mirror = {64.0f, mirrorTable.data(), 3.0f, -2.0f, 0.0f};
    }
};

TEST(RgbToneBlendToe, CurveBranches)
{
    const ToeSet s;
    // Toe: straight toe, square-root table, straight line; odd.
    EXPECT_EQ(EvaluateToeCurve(s.toe, 0.001f), 0.002f);
    EXPECT_EQ(EvaluateToeCurve(s.toe, -0.001f), -0.002f);
    EXPECT_EQ(EvaluateToeCurve(s.toe, 20.0f), 11.0f);
    EXPECT_EQ(EvaluateToeCurve(s.toe, -20.0f), -11.0f);
    // The piece boundaries belong to the straight pieces; this toe table
    // starts at 0 and near 16 reads about 1, far from the lines.
    EXPECT_EQ(EvaluateToeCurve(s.toe, 0.0031308f), 0.0031308f * 2.0f);
    EXPECT_EQ(EvaluateToeCurve(s.toe, -0.0031308f), -(0.0031308f * 2.0f));
    EXPECT_EQ(EvaluateToeCurve(s.toe, 16.0f), 9.0f);
    EXPECT_EQ(EvaluateToeCurve(s.toe, -16.0f), -9.0f);
    const real32 mid = EvaluateToeCurve(s.toe, 4.0f);
    EXPECT_NEAR(mid, std::sqrt(4.0f * 0.0625122339f - 0.000195713306f), 2e-4f);
    EXPECT_EQ(EvaluateToeCurve(s.toe, -4.0f), -mid);
    // Mirror: table on [0, 1], line above, mirrored below 0.
    EXPECT_NEAR(EvaluateMirrorCurve(s.mirror, 0.5f), 0.5f, 1e-6f);
    EXPECT_EQ(EvaluateMirrorCurve(s.mirror, 2.0f), 4.0f);
    EXPECT_NEAR(EvaluateMirrorCurve(s.mirror, -0.5f), -0.5f, 1e-6f);
    EXPECT_EQ(EvaluateMirrorCurve(s.mirror, -2.0f), -4.0f);
}

TEST(RgbToneBlendToe, StrengthAndNegativeLuminance)
{
    const ToeSet s;
    // Identity mirror tone: with strength 0 the toe result stands (through the
    // hue step, which an identity curve leaves alone up to rounding).
    real32 r = 0.001f, g = 0.002f, b = 0.0005f;
    vx_kernel_rgb_tone_blend_toe_32(&r, &g, &b, 1, 1, 1, 0.0f, &s.toe, &s.mirror, nullptr, nullptr,
                                    nullptr);
    EXPECT_NEAR(r, 0.002f, 1e-8f);
    EXPECT_NEAR(g, 0.004f, 1e-8f);
    EXPECT_NEAR(b, 0.001f, 1e-8f);

    // A tone curve that sends everything to 0 or below: Yc <= 0 makes every
    // channel Yc, with no upper limit step.
    std::vector<real32> zero(66, 0.0f);
    vx_mirror_curve_32 flat{64.0f, zero.data(), 0.0f, 0.0f, 0.0f};
    r = 0.001f, g = 0.003f, b = 0.0f;
    vx_kernel_rgb_tone_blend_toe_32(&r, &g, &b, 1, 1, 1, 1.0f, &s.toe, &flat, nullptr, nullptr,
                                    nullptr);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);

    // Values above 1 stay above 1 (no upper limit), extras apply.
    r = 20.0f, g = 20.0f, b = 20.0f;
    vx_kernel_rgb_tone_blend_toe_32(&r, &g, &b, 1, 1, 1, 1.0f, &s.toe, &s.mirror, &s.mirror,
                                    nullptr, nullptr);
    EXPECT_EQ(g, 31.0f); // toe 11, mirror 3·11 − 2
    EXPECT_EQ(b, 31.0f);
    EXPECT_EQ(r, 91.0f); // extra mirror once more
}

} // namespace
