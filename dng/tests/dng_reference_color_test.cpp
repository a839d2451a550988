// Matrix colour rows of the suite.

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_hue_sat_map.h"
#include "dng/dng_memory.h"
#include "dng/dng_rect.h"
#include "dng/dng_matrix.h"
#include "dng/dng_reference.h"

namespace {

constexpr real32 kNaN = std::numeric_limits<real32>::quiet_NaN();

dng_matrix Matrix(uint32 rows, uint32 cols, std::initializer_list<real64> entries)
{
    dng_matrix m(rows, cols);
    auto it = entries.begin();
    for (uint32 r = 0; r < rows; r++)
        for (uint32 c = 0; c < cols; c++)
            m[r][c] = *it++;
    return m;
}

TEST(DngSuiteColour, CameraPlanesAreLimitedToWhiteThenClipped)
{
    dng_vector white(3);
    white[0] = 0.5;
    white[1] = 1.0;
    white[2] = 1.0;
    const dng_matrix m = Matrix(3, 3, {1, 0, 0, 0, 2, 0, -1, 0, 1});
    const real32 a[3] = {0.8f, kNaN, 0.1f};
    const real32 b[3] = {0.3f, 0.2f, 0.9f};
    const real32 c[3] = {0.9f, 0.0f, 1.0f};
    real32 r[3], g[3], bl[3];
    gDNGSuite.ABCtoRGB(a, b, c, r, g, bl, 3, white, m);
    // Sample 0: a limited to 0.5.
    EXPECT_EQ(r[0], 0.5f);
    EXPECT_FLOAT_EQ(g[0], 0.6f);
    EXPECT_FLOAT_EQ(bl[0], 0.4f);
    // Sample 1: NaN becomes the white; -0.5 clips to 0.
    EXPECT_EQ(r[1], 0.5f);
    EXPECT_EQ(bl[1], 0.0f);
    // Sample 2: 1.8 clips to 1.
    EXPECT_EQ(g[2], 1.0f);
    EXPECT_FLOAT_EQ(bl[2], 0.9f);

    dng_vector white4(4);
    white4[0] = white4[1] = white4[2] = 1.0;
    white4[3] = 0.5;
    const dng_matrix m4 = Matrix(3, 4, {0.25, 0.25, 0.25, 0.5, 0, 0, 0, 2, 0, 0, 0, -1});
    const real32 a4 = 0.4f, b4 = 0.4f, c4 = 0.4f, d4 = 0.9f;
    gDNGSuite.ABCDtoRGB(&a4, &b4, &c4, &d4, r, g, bl, 1, white4, m4);
    EXPECT_FLOAT_EQ(r[0], 0.55f); // 0.3 + 0.5 * 0.5
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(bl[0], 0.0f);
}

TEST(DngSuiteColour, RGBtoRGBInPlaceWithAndWithoutOverrange)
{
    // A channel rotation: read-before-write matters when dst is src.
    const dng_matrix rotate = Matrix(3, 3, {0, 1, 0, 0, 0, 1, 1, 0, 0});
    for (bool overrange : {false, true})
    {
        real32 r[2] = {1.5f, kNaN};
        real32 g[2] = {-0.25f, 0.5f};
        real32 b[2] = {0.75f, 0.25f};
        gDNGSuite.RGBtoRGB(r, g, b, r, g, b, 2, rotate, overrange);
        EXPECT_EQ(r[0], overrange ? -0.25f : 0.0f);
        EXPECT_EQ(g[0], 0.75f);
        EXPECT_EQ(b[0], overrange ? 1.5f : 1.0f);
        // A NaN channel spoils every output (0 x NaN is NaN); clipping
        // turns NaN into 1.
        for (real32 v : {r[1], g[1], b[1]})
        {
            if (overrange)
                EXPECT_TRUE(std::isnan(v));
            else
                EXPECT_EQ(v, 1.0f);
        }
    }
}

TEST(DngSuiteColour, RGBtoGrayWeighsInColumnOrder)
{
    const dng_matrix m = Matrix(1, 3, {0.25, 0.5, 0.25});
    const real32 r[2] = {1.0f, 2.0f};
    const real32 g[2] = {0.5f, 2.0f};
    const real32 b[2] = {0.0f, 2.0f};
    real32 gray[2];
    gDNGSuite.RGBtoGray(r, g, b, gray, 2, m, false);
    EXPECT_EQ(gray[0], 0.5f);
    EXPECT_EQ(gray[1], 1.0f);
    gDNGSuite.RGBtoGray(r, g, b, gray, 2, m, true);
    EXPECT_EQ(gray[1], 2.0f);
}

} // namespace

namespace {

// A map whose every cell is the same, filled directly so nothing is
// adjusted on the way in.
dng_hue_sat_map UniformMap(uint32 h, uint32 s, uint32 v, real32 hueShift, real32 satScale,
                           real32 valScale)
{
    dng_hue_sat_map map;
    map.SetDivisions(h, s, v);
    dng_hue_sat_map::HueSatDelta* cells = map.SafeGetDeltas();
    for (uint32 i = 0; i < map.DeltaCount(); i++)
        cells[i] = {hueShift, satScale, valScale};
    return map;
}

struct hsv_case
{
    const char* what;
    uint32 h, s, v;
    real32 hueShift, satScale, valScale;
    bool valueEncoding;
    real32 in[3];
    real32 out[3];
};

TEST(DngSuiteColour, HueSatMapShiftsAndScales)
{
    const hsv_case cases[] = {
        {"identity 2-D", 6, 3, 1, 0, 1, 1, false, {0.7f, 0.2f, 0.4f}, {0.7f, 0.2f, 0.4f}},
        {"identity 3-D", 6, 3, 4, 0, 1, 1, false, {0.1f, 0.5f, 0.3f}, {0.1f, 0.5f, 0.3f}},
        {"identity encoded", 4, 2, 2, 0, 1, 1, true, {3.0f, 0.5f, 0.0f}, {3.0f, 0.5f, 0.0f}},
        {"red to green", 6, 2, 1, 120, 1, 1, false, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"green to red backwards", 6, 2, 1, -120, 1, 1, false, {0.0f, 0.5f, 0.0f},
         {0.5f, 0.0f, 0.0f}},
        {"one hue division ignores hue", 1, 2, 1, 60, 1, 1, false, {0.8f, 0.4f, 0.4f},
         {0.8f, 0.8f, 0.4f}},
        {"desaturate and darken", 3, 2, 1, 0, 0.5f, 0.5f, false, {0.8f, 0.4f, 0.4f},
         {0.4f, 0.3f, 0.3f}},
        {"saturation capped at 1", 3, 2, 1, 0, 4, 1, false, {0.8f, 0.4f, 0.4f},
         {0.8f, 0.0f, 0.0f}},
        {"grey keeps no hue", 6, 2, 1, 1e30f, 1, 0.5f, false, {0.6f, 0.6f, 0.6f},
         {0.3f, 0.3f, 0.3f}},
        {"value clipped", 6, 2, 1, 0, 1, 2, false, {0.9f, 0.45f, 0.0f}, {1.0f, 0.5f, 0.0f}},
        {"negative channel stays in the map", 6, 2, 1, 0, 1, 1, false, {-0.5f, -0.2f, -0.9f},
         {0.0f, 0.0f, 0.0f}},
    };
    for (const hsv_case& c : cases)
    {
        const dng_hue_sat_map map =
            UniformMap(c.h, c.s, c.v, c.hueShift, c.satScale, c.valScale);
        real32 r = c.in[0], g = c.in[1], b = c.in[2];
        gDNGSuite.HueSatMap(&r, &g, &b, &r, &g, &b, 1, map, nullptr, nullptr, c.valueEncoding);
        EXPECT_NEAR(r, c.out[0], 1e-4f) << c.what;
        EXPECT_NEAR(g, c.out[1], 1e-4f) << c.what;
        EXPECT_NEAR(b, c.out[2], 1e-4f) << c.what;
    }
}

TEST(DngSuiteColour, HueSatMapInterpolatesCellsAndRejectsBadHues)
{
    // Value scale 1 at hue cell 0 (red), 0.5 at cell 1 (yellow-green), 2
    // saturation divisions: a hue halfway between gives 0.75.
    dng_hue_sat_map map;
    map.SetDivisions(6, 2, 1);
    dng_hue_sat_map::HueSatDelta* cells = map.SafeGetDeltas();
    for (uint32 h = 0; h < 6; h++)
        for (uint32 s = 0; s < 2; s++)
            cells[h * 2 + s] = {0.0f, 1.0f, h == 1 ? 0.5f : 1.0f};
    // Hue 0.5 sextant (orange): h * 6/6 = 0.5 -> halfway between cells 0 and 1.
    real32 r = 1.0f, g = 0.5f, b = 0.0f;
    gDNGSuite.HueSatMap(&r, &g, &b, &r, &g, &b, 1, map, nullptr, nullptr, false);
    EXPECT_NEAR(r, 0.75f, 1e-5f);
    EXPECT_NEAR(g, 0.375f, 1e-5f);
    EXPECT_NEAR(b, 0.0f, 1e-6f);

    const dng_hue_sat_map infinite =
        UniformMap(6, 2, 1, std::numeric_limits<real32>::infinity(), 1, 1);
    real32 out[3][2] = {}; // planes r, g, b of two samples
    const real32 rs[2] = {0.5f, 1.0f}, gs[2] = {0.5f, 0.0f}, bs[2] = {0.5f, 0.0f};
    try
    {
        gDNGSuite.HueSatMap(rs, gs, bs, out[0], out[1], out[2], 2, infinite, nullptr, nullptr,
                            false);
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_NE(std::string(e.what()).find("Unexpected NaN or Inf"), std::string::npos);
    }
    // The grey sample before the failing one was written.
    EXPECT_EQ(out[0][0], 0.5f);

    dng_hue_sat_map empty;
    real32 x = 0.5f;
    EXPECT_THROW(gDNGSuite.HueSatMap(&x, &x, &x, &x, &x, &x, 1, empty, nullptr, nullptr, false),
                 dng_exception);
}

} // namespace

TEST(DngSuiteColour, GainTableMapInterpolatesGridAndTablePoints)
{
    // A 2 x 2 grid over a 4 x 4 area, two table points per grid point; only
    // red drives the weighted input.
    const real32 weights[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    dng_gain_table_map map(gDefaultDNGMemoryAllocator, dng_point(2, 2), dng_point_real64(1.0, 1.0),
                           dng_point_real64(0.0, 0.0), 2, weights);
    const real32 gains[2][2][2] = {{{1, 2}, {1, 3}}, {{2, 2}, {2, 4}}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (int z = 0; z < 2; ++z)
                map.Table()[r * map.RowStep() + c * map.ColStep() + z] = gains[r][c][z];

    // Row 1, column 2: u = 0.625, v = 0.375; red 0.25 sits halfway between
    // the table points. Worked by hand: gain 2.1171875.
    const real32 sR[1] = {0.25f}, sG[1] = {0.1f}, sB[1] = {0.5f};
    struct Case
    {
        bool overrange;
        real32 b;
    } cases[] = {{false, 1.0f}, {true, 0.5f * 2.1171875f}};
    for (const Case& c : cases)
    {
        real32 dR[1], dG[1], dB[1];
        gDNGSuite.GainTableMap(sR, sG, sB, dR, dG, dB, 1, 1, 2, dng_rect(4u, 4u), map, 1.0f,
                               c.overrange);
        EXPECT_FLOAT_EQ(dR[0], 0.25f * 2.1171875f);
        EXPECT_FLOAT_EQ(dG[0], 0.1f * 2.1171875f);
        EXPECT_FLOAT_EQ(dB[0], c.b);
    }
}
