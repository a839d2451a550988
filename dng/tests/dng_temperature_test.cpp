#include "dng/dng_temperature.h"

#include <gtest/gtest.h>

namespace {

TEST(DngTemperature, D65IsAbout6504KelvinWithNoTint)
{
    real64 temperature = 0, tint = 0;
    XYtoTemperature(dng_xy_point(0.3127, 0.3290), temperature, tint);
    EXPECT_NEAR(temperature, 6504, 5);
    // D65 sits slightly on the green side of the black-body locus.
    EXPECT_NEAR(tint, -10, 3);
    const dng_xy_point back = TemperatureToXY(temperature, tint);
    EXPECT_NEAR(back.x, 0.3127, 1e-4);
    EXPECT_NEAR(back.y, 0.3290, 1e-4);
}

TEST(DngTemperature, RoundTripsAcrossTheTable)
{
    // Includes exact table lines (2000 K = 500 mired, 10000 K = 100 mired)
    // and points between them, with both tint signs. Strong green tints at
    // the warm end fall outside the chromaticity diagram, so stay modest.
    const real64 temperatures[] = {1700, 2000, 2856, 3200, 5003, 6504, 10000, 25000};
    const real64 tints[] = {-10, 0, 25};
    for (real64 t : temperatures)
        for (real64 tint : tints)
        {
            const dng_xy_point xy = TemperatureToXY(t, tint);
            real64 t2 = 0, tint2 = 0;
            XYtoTemperature(xy, t2, tint2);
            EXPECT_NEAR(t2, t, t * 1e-6) << t << " K, tint " << tint;
            EXPECT_NEAR(tint2, tint, 1e-6) << t << " K, tint " << tint;
        }
}

TEST(DngTemperature, KnownWhitesAndTintSign)
{
    real64 t = 0, tint = 0;
    // Standard light A is a black body at about 2856 K.
    XYtoTemperature(dng_xy_point(0.4476, 0.4074), t, tint);
    EXPECT_NEAR(t, 2856, 10);
    EXPECT_NEAR(tint, 0, 3);

    // Moving the white towards green (larger y) gives a negative tint.
    real64 tGreen = 0, tintGreen = 0;
    XYtoTemperature(dng_xy_point(0.3127, 0.3400), tGreen, tintGreen);
    EXPECT_LT(tintGreen, -10);
}

TEST(DngTemperature, LimitsAndDegenerateInputs)
{
    real64 t = 0, tint = 0;
    // Far beyond the warm end and the cold end.
    XYtoTemperature(dng_xy_point(0.7, 0.29), t, tint);
    EXPECT_EQ(t, kMinTemperature);
    XYtoTemperature(dng_xy_point(0.15, 0.05), t, tint);
    EXPECT_LE(t, kMaxTemperature);
    EXPECT_GE(t, kMinTemperature);
    // Zero and out-of-range inputs must still give finite values.
    XYtoTemperature(dng_xy_point(0, 0), t, tint);
    EXPECT_TRUE(std::isfinite(t) && std::isfinite(tint));

    const dng_xy_point hot = TemperatureToXY(1e9, 0);
    const dng_xy_point limit = TemperatureToXY(kMaxTemperature, 0);
    EXPECT_EQ(hot, limit);
    const dng_xy_point cold = TemperatureToXY(100, 0);
    EXPECT_EQ(cold, TemperatureToXY(kMinTemperature, 0));
}

} // namespace
