#include "vx_sdk/source/runtime/vx_white_balance.h"

#include <cmath>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_temperature.h"

namespace
{

TEST(WhiteBalanceSlider, PositionsAtKnownTemperatures)
{
    const struct { real64 kelvin; int32 position; } cases[] = {
        {2000, 0},    {5000, 60},   {7900, 118},  {10000, 139}, {17000, 167},
        {50000, 200}, {60000, 200}, {1500, 0},    {7950, 119},  {12750, 150},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemperatureToSliderPosition(c.kelvin), c.position) << c.kelvin;
}

TEST(WhiteBalanceSlider, TemperaturesAtPositionsAndRoundTrip)
{
    const struct { int32 position; real64 kelvin; } cases[] = {
        {0, 2000}, {60, 5000}, {118, 7900}, {139, 10000}, {150, 12750}, {167, 17000},
        {168, 18000}, {200, 50000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderPositionToTemperature(c.position), c.kelvin) << c.position;
    for (int32 p = 0; p <= 200; ++p)
        EXPECT_EQ(TemperatureToSliderPosition(SliderPositionToTemperature(p)), p) << p;
}

TEST(WhiteBalanceLocal, AmountScalesAtKnownPointsAndInverse)
{
    EXPECT_DOUBLE_EQ(LocalAmountToTemperature(-100), 2000.0);
    EXPECT_DOUBLE_EQ(LocalAmountToTemperature(0), 5000.0);
    EXPECT_DOUBLE_EQ(LocalAmountToTemperature(100), 50000.0);
    EXPECT_DOUBLE_EQ(LocalAmountToTemperature(500), 50000.0);
    EXPECT_NEAR(TemperatureToLocalAmount(5000), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(TemperatureToLocalAmount(1000), -100.0);
    EXPECT_DOUBLE_EQ(TemperatureToLocalAmount(90000), 100.0);

    EXPECT_DOUBLE_EQ(LocalAmountToTint(-100), -150.0);
    EXPECT_DOUBLE_EQ(LocalAmountToTint(0), kLocalTintOrigin);
    EXPECT_DOUBLE_EQ(LocalAmountToTint(100), 150.0);
    EXPECT_NEAR(TintToLocalAmount(kLocalTintOrigin), 0.0, 1e-9);

    for (real64 a = -100; a <= 100; a += 12.5)
    {
        EXPECT_NEAR(TemperatureToLocalAmount(LocalAmountToTemperature(a)), a, 1e-6) << a;
        EXPECT_NEAR(TintToLocalAmount(LocalAmountToTint(a)), a, 1e-3) << a;
    }
}

TEST(WhiteBalanceLocal, RelativeAndCombine)
{
    const struct { real64 a, r, relative; int32 rounded; int32 back; } cases[] = {
        {50, 20, 37.5, 38, 50},
        {-20, 20, -100.0 / 3.0, -33, -20},
        {20, 20, 0, 0, 20},
        {-40, 0, -40, -40, -40},
        {100, 30, 100, 100, 100},
        {-100, 30, -100, -100, -100},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(RelativeLocalAmount(c.a, c.r), c.relative, 1e-9) << c.a << " " << c.r;
        EXPECT_EQ(CombineLocalAmount(c.rounded, c.r), c.back) << c.a << " " << c.r;
    }
    EXPECT_EQ(CombineLocalAmount(500, 20), 100);
}

TEST(WhiteBalanceXY, GlobalConversionsRoundTrip)
{
    const struct { real64 temperature, tint; } cases[] = {
        {2000, 0}, {3200, -20}, {5000, 10}, {6500, 0}, {9000, 40}, {25000, -150}, {50000, 150},
    };
    const dng_xy_point d50 = D50_xy_coord();
    for (const auto& c : cases)
    {
        const dng_xy_point xy = TemperatureTintToXY(c.temperature, c.tint, false, d50);
        int32 t = 0;
        int32 n = 0;
        XYToTemperatureTint(xy, t, n, false, d50);
        EXPECT_NEAR(t, c.temperature, 1) << c.temperature;
        EXPECT_NEAR(n, c.tint, 1) << c.temperature;
    }

    // Out-of-range inputs clamp rather than extrapolate.
    const dng_xy_point cold = TemperatureTintToXY(1000, -400, false, d50);
    const dng_xy_point limit = TemperatureTintToXY(2000, -150, false, d50);
    EXPECT_EQ(cold, limit);
}

TEST(WhiteBalanceXY, LocalModeIsRelativeToReference)
{
    const dng_xy_point reference = TemperatureToXY(4000, 15);

    // Zero amounts hand back the reference bit for bit.
    EXPECT_EQ(TemperatureTintToXY(0, 0, true, reference), reference);

    int32 t = 7;
    int32 n = 7;
    XYToTemperatureTint(reference, t, n, true, reference);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(n, 0);

    const struct { real64 temperature, tint; } whites[] = {
        {2500, -40}, {6000, 30}, {12000, 0}, {4000, 80},
    };
    for (const auto& w : whites)
    {
        const dng_xy_point xy = TemperatureToXY(w.temperature, w.tint);
        XYToTemperatureTint(xy, t, n, true, reference);
        EXPECT_GE(t, -100);
        EXPECT_LE(t, 100);
        const dng_xy_point back = TemperatureTintToXY(t, n, true, reference);

        // Both sides rounded to whole amounts: compare on the amount scale.
        int32 a0, b0, a1, b1;
        XYToLocalAmounts(xy, a0, b0);
        XYToLocalAmounts(back, a1, b1);
        EXPECT_NEAR(a1, a0, 1) << w.temperature;
        EXPECT_NEAR(b1, b0, 1) << w.temperature;
    }

    // Absolute amounts of the 5000 K white of tint origin are zero.
    int32 at = 9;
    int32 an = 9;
    XYToLocalAmounts(TemperatureToXY(5000, kLocalTintOrigin), at, an);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(an, 0);
}

TEST(WhiteBalanceXY, QuantizeSnapsToSliderSteps)
{
    const dng_xy_point d50 = D50_xy_coord();
    const struct { real64 temperature, tint; real64 snapped; } cases[] = {
        {5020, 5, 5000}, {8040, 0, 8000}, {11130, -10, 11250}, {5000, 0, 5000},
    };
    for (const auto& c : cases)
    {
        const dng_xy_point q = QuantizeTemperatureTint(c.temperature, c.tint);
        int32 t = 0;
        int32 n = 0;
        XYToTemperatureTint(q, t, n, false, d50);
        EXPECT_NEAR(t, c.snapped, 1) << c.temperature;
        EXPECT_NEAR(n, c.tint, 1) << c.temperature;
        // Quantizing is idempotent.
        const dng_xy_point q2 = QuantizeWhiteBalanceXY(false, q);
        EXPECT_NEAR(q2.x, q.x, 1e-4);
        EXPECT_NEAR(q2.y, q.y, 1e-4);
    }
}

TEST(WhiteBalanceColorRecord, FromHSV)
{
    for (real64 u : {0.0, 0.25, 1.0})
    {
        vx_color_record record;
        ColorRecordFromHSV(record, 0x1FF, 0.3, 0.0, 1.0, u);
        EXPECT_NEAR(record.fRed, 1.0, 1e-4);
        EXPECT_NEAR(record.fGreen, 1.0, 1e-4);
        EXPECT_NEAR(record.fBlue, 1.0, 1e-4);
        EXPECT_NEAR(record.fWeight1, 0.4 + 0.6 * u, 1e-3);
        EXPECT_NEAR(record.fWeight2, 1.0, 1e-3);
        EXPECT_EQ(record.fFlag, 0xFF);
    }

    // Mix 1 forces both weights to 1 whatever the colour.
    vx_color_record red;
    ColorRecordFromHSV(red, 0, 0.0, 1.0, 1.0, 1.0);
    EXPECT_FLOAT_EQ(red.fWeight1, 1.0f);
    EXPECT_FLOAT_EQ(red.fWeight2, 1.0f);

    // A saturated red stays reddest in ProPhoto and a hue of 1 does not wrap
    // back to red.
    ColorRecordFromHSV(red, 0, 0.0, 1.0, 1.0, 0.0);
    EXPECT_GT(red.fRed, red.fGreen);
    EXPECT_GT(red.fRed, red.fBlue);
    vx_color_record end;
    ColorRecordFromHSV(end, 0, 1.0, 1.0, 1.0, 0.0);
    EXPECT_GT(end.fBlue, 0.0f);

    // Black gives zero luminance weights.
    vx_color_record black;
    ColorRecordFromHSV(black, 0, 0.5, 1.0, 0.0, 0.0);
    EXPECT_FLOAT_EQ(black.fRed, 0.0f);
    EXPECT_NEAR(black.fWeight1, 0.7, 1e-6);
    EXPECT_NEAR(black.fWeight2, 0.0, 1e-6);

    EXPECT_THROW(ColorRecordFromHSV(black, 0, std::nan(""), 1.0, 1.0, 0.0), dng_exception);
}

TEST(WhiteBalanceSlider, FarOutOfRangeThrowsOverflow)
{
    try
    {
        TemperatureToSliderPosition(1e12);
        FAIL() << "no throw";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
    }
}

}  // namespace
