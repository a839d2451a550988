#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_soft_circle.h"

TEST(SoftCircle, CoverageAtKnownDistances)
{
    const vx_soft_circle circle(10, dng_point_real64(3, -4), 2);
    struct coverage_case
    {
        real64 distance, disc, ring;
    };
    const coverage_case cases[] = {
        {0, 1, 0},          {9, 1, 1},           {9.5, 0.84375, 1}, {10, 0.5, 1},
        {10.5, 0.15625, 1}, {11, 0, 1},          {11.5, 0, 0.5},    {12, 0, 0},
        {8.5, 1, 0.5},      {20, 0, 0},
    };
    for (const coverage_case& c : cases)
    {
        // Along a diagonal, so both axes take part in the distance.
        const dng_point_real64 p(3 + c.distance * 0.6, -4 - c.distance * 0.8);
        EXPECT_NEAR(circle.DiscCoverage(p), c.disc, 1e-12) << c.distance;
        EXPECT_NEAR(circle.RingCoverage(p), c.ring, 1e-12) << c.distance;
    }

    const vx_soft_circle hard(10, dng_point_real64(0, 0), 0);
    for (real64 d : {0.0, 9.99, 10.0, 30.0})
    {
        EXPECT_EQ(hard.DiscCoverage(dng_point_real64(d, 0)), 0.0);
        EXPECT_EQ(hard.RingCoverage(dng_point_real64(d, 0)), 1.0);
    }
}

TEST(SoftCircle, Bounds)
{
    EXPECT_EQ(vx_soft_circle(10, dng_point_real64(0, 0), 2).Bounds(), dng_rect(-13, -13, 14, 14));
    EXPECT_EQ(vx_soft_circle(1.5, dng_point_real64(5.25, 7.5), 0.5).Bounds(),
              dng_rect(2, 4, 10, 12));
}

TEST(ApproximateDuration, Rounding)
{
    struct duration_case
    {
        real64 seconds;
        uint32 count;
        bool minutes;
    };
    const duration_case cases[] = {
        {0, 0, false},    {-3, 0, false},    {0.3, 1, false},  {10.4, 10, false},
        {10.5, 10, false}, {12.5, 15, false}, {57.4, 55, false}, {57.5, 1, true},
        {89, 1, true},    {90, 2, true},     {3600, 60, true},
    };
    for (const duration_case& c : cases)
    {
        const vx_approximate_duration d = RoundApproximateDuration(c.seconds);
        EXPECT_EQ(d.fCount, c.count) << c.seconds;
        EXPECT_EQ(d.fMinutes, c.minutes) << c.seconds;
    }
    try
    {
        RoundApproximateDuration(1e12);
        ADD_FAILURE() << "no overflow";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
    }
}
