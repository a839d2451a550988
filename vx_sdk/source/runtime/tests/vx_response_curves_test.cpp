#include <gtest/gtest.h>

#include <cmath>

#include "dng/dng_orientation.h"
#include "vx_sdk/source/runtime/vx_response_curves.h"

TEST(ResponseCurves, SignedSquareBlendStepsAndInverse)
{
    EXPECT_EQ(SignedSquareBlendSteps(0.6, 0.0), 0.6);
    EXPECT_EQ(SignedSquareBlendSteps(0.6, -1.0), 0.6);
    // k = 1 is two half steps: x * (|x|/2 + 1/2), twice.
    const real64 half = 0.6 * (0.3 + 0.5);
    EXPECT_DOUBLE_EQ(SignedSquareBlendSteps(0.6, 1.0), half * (std::fabs(half) * 0.5 + 0.5));
    EXPECT_DOUBLE_EQ(SignedSquareBlendSteps(-0.6, 1.0), -SignedSquareBlendSteps(0.6, 1.0));

    for (real64 k : {0.0, 0.2, 0.5, 0.479251614151, 1.0, 1.2, 2.3})
        for (real64 x : {-1.0, -0.7, -0.1, 0.0, 0.25, 0.9, 1.0})
        {
            const real64 y = SignedSquareBlendSteps(x, k);
            EXPECT_NEAR(SignedSquareBlendStepsInverse(y, k), x, 1e-12) << "x=" << x << " k=" << k;
        }
}

TEST(ResponseCurves, QuadraticThroughThreePoints)
{
    struct points
    {
        real64 yMinus, y0, yPlus;
    };
    const points cases[] = {{-2, 0.288086, 2.538086}, {0, 0.5, 1}, {3, 1, -0.5}, {-1, 0.2, 4}};
    for (const points& c : cases)
    {
        EXPECT_DOUBLE_EQ(QuadraticThrough3(-1, c.yMinus, c.y0, c.yPlus), c.yMinus);
        EXPECT_DOUBLE_EQ(QuadraticThrough3(0, c.yMinus, c.y0, c.yPlus), c.y0);
        EXPECT_DOUBLE_EQ(QuadraticThrough3(1, c.yMinus, c.y0, c.yPlus), c.yPlus);
        for (real64 t : {-0.9, -0.3, 0.0, 0.4, 0.95})
        {
            const real64 y = QuadraticThrough3(t, c.yMinus, c.y0, c.yPlus);
            EXPECT_NEAR(QuadraticThrough3Inverse(y, c.yMinus, c.y0, c.yPlus), t, 1e-9);
        }
    }
    // A straight line takes the linear branch.
    EXPECT_DOUBLE_EQ(QuadraticThrough3Inverse(0.75, 0, 0.5, 1), 0.5);
}

TEST(ResponseCurves, HueDifferenceAndChannelGain)
{
    EXPECT_FLOAT_EQ(HueDifference6(5.5f, 0.5f), -1.0f);
    EXPECT_FLOAT_EQ(HueDifference6(0.5f, 5.5f), 1.0f);
    EXPECT_FLOAT_EQ(HueDifference6(3.0f, 0.0f), -3.0f);
    EXPECT_FLOAT_EQ(HueDifference6(0.0f, 3.0f), -3.0f);
    EXPECT_FLOAT_EQ(HueDifference6(2.0f, 1.0f), 1.0f);

    real32 g = 0, o = 0;
    SplitChannelGain(0.5f, 2.0f, 2.0f, 3.0f, 0.0f, g, o);  // t = 1
    EXPECT_FLOAT_EQ(g, 3.0f);
    EXPECT_FLOAT_EQ(o, 1.0f);
}

TEST(ResponseCurves, BrushFalloffRadii)
{
    real64 E = 0, r75 = 0, r30 = 0;
    BrushFalloffRadii(0.0, E, r75, r30);
    EXPECT_EQ(E, 1.0);
    // Feather 0: P = q^2 with q = 1 - r^18, so P(r) = L at r = (1 - sqrt L)^(1/18).
    EXPECT_NEAR(r75, std::pow(1.0 - std::sqrt(0.75), 1.0 / 18), 1e-4);
    EXPECT_NEAR(r30, std::pow(1.0 - std::sqrt(0.3), 1.0 / 18), 1e-4);

    for (real64 f : {0.0, 0.25, 0.5, 0.8, 1.0})
    {
        BrushFalloffRadii(f, E, r75, r30);
        real64 n = 1 - f;
        for (int i = 0; i < 3; ++i)
            n = n * (n + 1) / 2;
        EXPECT_DOUBLE_EQ(E, n);
        EXPECT_GT(r75, 0.0);
        EXPECT_LT(r75, r30) << f;
        EXPECT_LT(r30, 1.0);

        // A repeated call reads the cache and gives the same radii.
        real64 E2 = 0, r75b = 0, r30b = 0;
        BrushFalloffRadii(f, E2, r75b, r30b);
        EXPECT_EQ(r75b, r75);
        EXPECT_EQ(r30b, r30);

        real64 scale = 0, exponent = 0;
        BrushRadiusScale(50.0, f, scale, exponent);
        EXPECT_DOUBLE_EQ(scale, 50.0 / r30);
        EXPECT_EQ(exponent, E);
    }
}

TEST(ResponseCurves, FeatherExponents)
{
    real32 e = 0, p = 0;
    EllipseFeatherExponents(0.0f, e, p);
    EXPECT_FLOAT_EQ(e, 128.0f);
    EXPECT_FLOAT_EQ(p, 2.0f);
    EllipseFeatherExponents(0.25f, e, p);
    EXPECT_FLOAT_EQ(e, std::exp2(7.0f - 3.25f));
    MaskFeatherExponents(0.25f, e, p);
    EXPECT_FLOAT_EQ(e, 4.0f);
    EXPECT_FLOAT_EQ(p, 1.75f);
}

TEST(ResponseCurves, AmountCurveAndSaturatingAdd)
{
    struct amount_case
    {
        real64 a, t, expected;
    };
    const amount_case amounts[] = {
        {0.5, -1, 0},   {0.5, 0, 0},   {0.5, 0.5, 0.25}, {0.5, 1, 0.5},
        {0.5, 2, 2.0 / 3}, {-0.5, 2, -2.0 / 3}, {1, 3, 1},   {0.2, 1e9, 1.0},
    };
    for (const amount_case& c : amounts)
        EXPECT_NEAR(AmountCurve(c.a, c.t), c.expected, 1e-8) << c.a << " " << c.t;

    struct add_case
    {
        real64 b, x, expected;
    };
    const add_case adds[] = {
        {1.2, 0.5, 1.2}, {-0.3, 0.5, 0.2}, {0.5, 1, 1}, {0.5, 0.5, 0.5 + 0.25 / 0.75},
        {-0.5, -1, -1}, {0.5, -0.5, 0.0}, {-0.5, -0.5, -0.5 - 0.25 / 0.75},
    };
    for (size_t i = 0; i < std::size(adds); ++i)
        EXPECT_NEAR(SaturatingAdd(adds[i].b, adds[i].x), adds[i].expected, 1e-12) << i;
    // Positions within [-1, 1] never pass the bound.
    for (real64 b : {0.1, 0.5, 0.9})
        for (real64 x : {0.5, 0.99, 1.0})
        {
            EXPECT_LE(SaturatingAdd(b, x), 1.0);
            EXPECT_GE(SaturatingAdd(-b, -x), -1.0);
        }
}

TEST(ResponseCurves, ScaleAndShiftSettings)
{
    const vx_setting_range centred{-100, 0, 100};
    const vx_setting_range offCentre{0, 25, 100};
    const vx_setting_range lowNeutral{0, 0, 100};
    const vx_setting_range highNeutral{0, 100, 100};

    struct scale_case
    {
        const vx_setting_range* R;
        real64 v, t, expected;
    };
    const scale_case cases[] = {
        {&centred, 40, 0, 0},       {&centred, 40, 1, 40},   {&centred, 40, 0.5, 20},
        {&centred, -40, 0.5, -20},  {&centred, 0, 3, 0},     {&centred, 250, 1, 100},
        {&offCentre, 60, 0, 25},    {&offCentre, 60, 1, 60}, {&offCentre, 25, 0.5, 25},
        {&lowNeutral, 50, 0.5, 25}, {&lowNeutral, 50, 0, 0}, {&highNeutral, 50, 0.5, 75},
        {&centred, -300, 1, -100},
    };
    for (const scale_case& c : cases)
        EXPECT_NEAR(ScaleSettingByAmount(*c.R, c.v, c.t), c.expected, 1e-9)
            << c.v << " at " << c.t;

    // Above 1 the value moves toward the end of the range but stays inside.
    const real64 pushed = ScaleSettingByAmount(offCentre, 60, 5);
    EXPECT_GT(pushed, 60);
    EXPECT_LE(pushed, 100);

    // Control at its neutral value: unchanged, even outside the range.
    EXPECT_EQ(ShiftSettingByControl(centred, offCentre, 150, 25, 1), 150);
    // Control at full strength on a centred value saturates at the end.
    EXPECT_NEAR(ShiftSettingByControl(centred, centred, 0, 100, 1), 100, 1e-9);
    EXPECT_NEAR(ShiftSettingByControl(centred, centred, 0, 50, 1), 50, 1e-9);
    EXPECT_NEAR(ShiftSettingByControl(centred, centred, 0, 50, 0.5), 25, 1e-9);
    EXPECT_NEAR(ShiftSettingByControl(centred, centred, 50, -50, 1), 0, 1e-9);
    EXPECT_NEAR(ShiftSettingByControl(centred, centred, 50, 50, 0), 50, 1e-9);
}

TEST(ResponseCurves, Checkerboard)
{
    struct board_case
    {
        uint32 tiff;
        real64 scale;
        int32 level, offV, offH;
    };
    // Image of 300 rows by 400 columns.
    const board_case cases[] = {
        {1, 1, 3, 0, 0},         {1, 2, 4, 0, 0},         {2, 1, 3, 0, 400 + 8},
        {4, 1, 3, 300 + 8, 0},   {3, 2, 4, 616, 816},     {1, 1.5, 3, 0, 0},
    };
    for (const board_case& c : cases)
    {
        const dng_orientation o = dng_orientation::FromTIFF(c.tiff);
        vx_checkerboard_params params;
        params.fPreviewField = 77;
        SetupCheckerboard(params, o, 300, 400, c.scale);
        EXPECT_EQ(params.fPreviewField, 77);
        EXPECT_EQ(params.fSecond, 6);
        EXPECT_EQ(params.fLevel, c.level) << c.tiff;
        EXPECT_EQ(params.fOffsetV, c.offV) << c.tiff;
        EXPECT_EQ(params.fOffsetH, c.offH) << c.tiff;
    }
    // A transposing mirrored orientation takes the other side.
    for (uint32 code = 5; code <= 8; ++code)
    {
        const dng_orientation o = dng_orientation::FromTIFF(code);
        vx_checkerboard_params params;
        SetupCheckerboard(params, o, 300, 400, 1);
        EXPECT_EQ(params.fOffsetH, o.MirrorsHorizontally() ? 300 + 8 : 0) << code;
        EXPECT_EQ(params.fOffsetV, o.MirrorsVertically() ? 400 + 8 : 0) << code;
    }
}
