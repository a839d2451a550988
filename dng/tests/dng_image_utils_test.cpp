// Dither table, clock and scope counter, geometry, histograms and version
// rules.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_dither.h"
#include "dng/dng_host.h"
#include "dng/dng_image_utils.h"
#include "dng/dng_memory.h"
#include "dng/dng_simple_image.h"
#include "dng/tests/dng_expect_error.h"

namespace {

TEST(DngDither, StartsWithTheGeneratorSequenceAndSkipsSmallValues)
{
    const dng_dither& dither = dng_dither::Get();
    EXPECT_EQ(&dither, &dng_dither::Get());
    const uint16* table = dither.NoiseBuffer16();
    const uint16 first[6] = {16807, 15089, 44249, 3114, 46978, 56008};
    for (uint32 i = 0; i < 6; i++)
        EXPECT_EQ(table[i], first[i]) << i;
    uint32 distinct = 0;
    std::vector<bool> seen(65536, false);
    for (uint32 i = 0; i < dng_dither::kRNGSize2D; i++)
    {
        EXPECT_GE(table[i], 255) << i;
        if (!seen[table[i]])
            distinct++;
        seen[table[i]] = true;
    }
    EXPECT_GT(distinct, 10000u); // noise, not a short cycle
}

TEST(DngTimedScope, CountsNestingUnlessDisabled)
{
    EnterTimedScope();
    EnterTimedScope();
    EXPECT_EQ(LeaveTimedScope(), 1);
    gDNGTimedScopeCountingDisabled = true;
    EnterTimedScope();
    EXPECT_EQ(LeaveTimedScope(), 0);
    gDNGTimedScopeCountingDisabled = false;
    EXPECT_EQ(LeaveTimedScope(), 0);
}

TEST(DngTickTime, IsMonotonic)
{
    const real64 a = TickTimeInSeconds();
    const real64 b = TickTimeInSeconds();
    EXPECT_GT(a, 0.0);
    EXPECT_GE(b, a);
}

TEST(DngMaxDistancePointToRect, FarthestCorner)
{
    struct Case
    {
        dng_point_real64 p;
        dng_rect_real64 r;
        real64 d;
    };
    const Case cases[] = {
        {{1.5, 2.0}, {0, 0, 3, 4}, 2.5},   // centre of 3 x 4
        {{0.0, 0.0}, {0, 0, 3, 4}, 5.0},   // at a corner
        {{-3.0, 4.0}, {0, 0, 0, 0}, 5.0},  // degenerate rectangle
        {{10.0, 10.0}, {0, 0, 3, 4}, std::sqrt(200.0)},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MaxDistancePointToRect(c.p, c.r), c.d);
}

TEST(DngMinBackwardVersion, ByCompression)
{
    EXPECT_EQ(MinBackwardVersionForCompression(7), 0x01010000u);
    EXPECT_EQ(MinBackwardVersionForCompression(1), 0x01010000u);
    EXPECT_EQ(MinBackwardVersionForCompression(34892), 0x01040000u);
    EXPECT_EQ(MinBackwardVersionForCompression(52546), 0x01070000u);
}

class HistogramAreaTest : public ::testing::Test
{
  protected:
    // 2 planes, 4 x 6; plane 1 holds row * 1000 + col (plus 1024 at (3, 5)).
    void SetUp() override
    {
        fImage = std::make_unique<dng_simple_image>(dng_rect(4, 6), 2, 3,
                                                    gDefaultDNGMemoryAllocator);
        dng_dirty_tile_buffer buffer(*fImage, fImage->Bounds());
        for (int32 r = 0; r < 4; r++)
            for (int32 c = 0; c < 6; c++)
            {
                *buffer.DirtyPixel_uint16(r, c, 0) = 7;
                *buffer.DirtyPixel_uint16(r, c, 1) = (uint16)(r * 1000 + c);
            }
        *buffer.DirtyPixel_uint16(3, 5, 1) = 1024;
        *buffer.DirtyPixel_uint16(0, 1, 1) = 1023;
    }

    dng_host fHost;
    std::unique_ptr<dng_simple_image> fImage;
};

TEST_F(HistogramAreaTest, CountsOnlySamplesUpToTheMaximum)
{
    std::vector<uint32> hist(1024, 99);
    HistogramArea(fHost, *fImage, dng_rect(0, 0, 4, 6), hist.data(), 1023, 1);
    EXPECT_EQ(hist[0], 1u);
    EXPECT_EQ(hist[1023], 1u);
    EXPECT_EQ(hist[2], 1u);
    EXPECT_EQ(hist[1], 0u); // overwritten by 1023
    uint32 total = 0;
    for (uint32 v : hist)
        total += v;
    EXPECT_EQ(total, 12u); // rows 0 and 1; rows 2 and 3 hold 2000+ and 1024
    EXPECT_EQ(hist[1005], 1u);
}

TEST_F(HistogramAreaTest, FullRangeCountsEverySampleOfTheArea)
{
    std::vector<uint32> hist(65536, 5);
    HistogramArea(fHost, *fImage, dng_rect(1, 2, 4, 6), hist.data(), 65535, 1);
    uint32 total = 0;
    for (uint32 v : hist)
        total += v;
    EXPECT_EQ(total, 12u);
    EXPECT_EQ(hist[1002], 1u);
    EXPECT_EQ(hist[3004], 1u);
    EXPECT_EQ(hist[1024], 1u);
    EXPECT_EQ(hist[3005], 0u);

    HistogramArea(fHost, *fImage, dng_rect(1, 2, 4, 6), hist.data(), 65535, 0);
    EXPECT_EQ(hist[7], 12u);
}

TEST_F(HistogramAreaTest, RejectsOtherSampleTypesAndPlanes)
{
    std::vector<uint32> hist(256);
    dng_simple_image bytes(dng_rect(2, 2), 1, 1, gDefaultDNGMemoryAllocator);
    dng_test::ExpectDngError(
        [&] { HistogramArea(fHost, bytes, bytes.Bounds(), hist.data(), 255, 0); },
        dng_error_not_yet_implemented);
    dng_test::ExpectDngError(
        [&] { HistogramArea(fHost, *fImage, fImage->Bounds(), hist.data(), 255, 2); },
        dng_error_unknown, "Bad plane in HistogramArea");
}

// Cone-space gains of an adaptation matrix: M * R * inverse(M) must be
// diagonal for a Bradford adaptation, whatever the whites.
dng_matrix ConeGains(const dng_matrix& r)
{
    const dng_matrix_3by3 m(0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685,
                            1.0296);
    return m * r * Invert(m);
}

TEST(DngMapWhiteMatrix, AdaptsOneWhiteOntoTheOther)
{
    const dng_xy_point d50(0.3457, 0.3585), d65(0.3127, 0.329), a(0.4476, 0.4074),
        f2(0.37208, 0.37529);
    const struct
    {
        const char* name;
        dng_xy_point from, to;
    } cases[] = {
        {"D50 to D50", d50, d50}, {"A to A", a, a},     {"D65 to D50", d65, d50},
        {"D50 to D65", d50, d65}, {"A to D65", a, d65}, {"F2 to A", f2, a},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dng_matrix r = MapWhiteMatrix(c.from, c.to);
        ASSERT_EQ(r.Rows(), 3u);
        ASSERT_EQ(r.Cols(), 3u);
        if (c.from == c.to)
        {
            EXPECT_TRUE(r.AlmostIdentity(1e-12));
        }

        const dng_vector mapped = r * XYtoXYZ(c.from);
        const dng_vector_3 target = XYtoXYZ(c.to);
        for (uint32 i = 0; i < 3; i++)
            EXPECT_NEAR(mapped[i], target[i], 1e-12) << i;

        EXPECT_TRUE((r * MapWhiteMatrix(c.to, c.from)).AlmostIdentity(1e-12));

        const dng_matrix gains = ConeGains(r);
        for (uint32 i = 0; i < 3; i++)
            for (uint32 j = 0; j < 3; j++)
            {
                if (i != j)
                {
                    EXPECT_NEAR(gains[i][j], 0.0, 1e-12) << i << "," << j;
                }
            }
    }
}

TEST(DngMapWhiteMatrix, MatchesTheKnownDaylightAdaptation)
{
    // Widely tabulated D65 -> D50 Bradford matrix; the whites here differ
    // from the tabulated ones in the fifth place, hence the tolerance.
    const real64 expected[3][3] = {{1.0478112, 0.0228866, -0.0501270},
                                   {0.0295424, 0.9904844, -0.0170491},
                                   {-0.0092345, 0.0150436, 0.7521316}};
    const dng_matrix r = MapWhiteMatrix(dng_xy_point(0.3127, 0.329), dng_xy_point(0.3457, 0.3585));
    for (uint32 i = 0; i < 3; i++)
        for (uint32 j = 0; j < 3; j++)
            EXPECT_NEAR(r[i][j], expected[i][j], 5e-4) << i << "," << j;
}

TEST(DngMapWhiteMatrix, LimitsEachConeGain)
{
    // A white at the green corner has a negative third cone response: as a
    // source it gets the largest gain, as a target the smallest. Deep red to
    // deep blue overflows the range in both directions.
    const dng_xy_point d50(0.3457, 0.3585), green(0.000001, 0.999999), red(0.72, 0.27),
        blue(0.15, 0.02);
    const struct
    {
        const char* name;
        dng_xy_point from, to;
        uint32 cone;
        real64 gain;
    } cases[] = {
        {"negative source cone", green, d50, 2, 10.0},
        {"negative target cone", d50, green, 2, 0.1},
        {"red to blue", red, blue, 2, 10.0},
        {"blue to red", blue, red, 2, 0.1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dng_matrix gains = ConeGains(MapWhiteMatrix(c.from, c.to));
        EXPECT_NEAR(gains[c.cone][c.cone], c.gain, 1e-9);
        for (uint32 i = 0; i < 3; i++)
        {
            EXPECT_GE(gains[i][i], 0.1 - 1e-9) << i;
            EXPECT_LE(gains[i][i], 10.0 + 1e-9) << i;
        }
    }
}

} // namespace
