// Interpolation, resampling, vignette and mapping routines of the suite.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_reference.h"

namespace {

constexpr real32 kNaN = std::numeric_limits<real32>::quiet_NaN();

TEST(DngSuiteInterpolate, Row16RoundsHalfUpAndCyclesPhases)
{
    // Phase 0 copies the centre; phase 1 averages the two neighbours.
    const uint32 counts[2] = {1, 2};
    const int32 off0[1] = {0};
    const int32 off1[2] = {-1, 1};
    const int32* offsets[2] = {off0, off1};
    const uint16 w0[1] = {256};
    const uint16 w1[2] = {128, 128};
    const uint16* weights[2] = {w0, w1};

    const uint16 src[5] = {1, 2, 10, 20, 65535};
    uint16 dst[3] = {};
    gDNGSuite.InterpolateRow16(src + 1, dst, 3, 1, 2, counts, offsets, weights, 0);
    EXPECT_EQ(dst[0], 6);     // (1 + 10) / 2 = 5.5
    EXPECT_EQ(dst[1], 10);    // one tap of 256 copies
    EXPECT_EQ(dst[2], 32773); // (10 + 65535) / 2 = 32772.5

    // With a source shift of 1 two outputs share a source pixel.
    const int32 offR[2] = {0, 1};
    const int32* offsetsR[2] = {off0, offR};
    const uint16 srcS[3] = {4, 8, 16};
    uint16 dstS[4] = {};
    gDNGSuite.InterpolateRow16(srcS, dstS, 4, 0, 2, counts, offsetsR, weights, 1);
    const uint16 expected[4] = {4, 6, 8, 12};
    for (uint32 j = 0; j < 4; j++)
        EXPECT_EQ(dstS[j], expected[j]) << j;

    const real32 fw0[1] = {1.0f};
    const real32 fw1[2] = {0.5f, 0.5f};
    const real32* fWeights[2] = {fw0, fw1};
    const real32 srcF[3] = {4.0f, 8.0f, 16.0f};
    real32 dstF[4] = {};
    gDNGSuite.InterpolateRow32(srcF, dstF, 4, 0, 2, counts, offsetsR, fWeights, 1);
    for (uint32 j = 0; j < 4; j++)
        EXPECT_EQ(dstF[j], (real32)expected[j]) << j;
}

TEST(DngSuiteResample, Vertical16RoundsAndLimits)
{
    struct Case
    {
        int16 w0, w1;
        uint32 wCount;
        uint32 pixelRange;
        uint16 row0[2], row1[2]; // row1 is read first (negative row step)
        uint16 out[2];
    };
    const Case cases[] = {
        {8192, 8192, 2, 65535, {201, 65535}, {100, 0}, {151, 32768}}, // halves round up
        {0, -16384, 2, 65535, {5, 0}, {9, 9}, {0, 0}},                // negative total gives 0
        {32767, 0, 2, 65535, {0, 0}, {60000, 65535}, {65535, 65535}}, // above range
        {32767, 0, 2, 1000, {0, 0}, {60000, 10}, {1000, 20}},         // own pixel range
        {16384, 0, 0, 65535, {1, 1}, {1, 1}, {0, 0}},                 // no taps: zeros
    };
    for (const Case& c : cases)
    {
        const uint16 src[4] = {c.row0[0], c.row0[1], c.row1[0], c.row1[1]};
        const int16 w[2] = {c.w0, c.w1};
        uint16 dst[2] = {7, 7};
        gDNGSuite.ResampleVertical16(src + 2, dst, 2, -2, w, c.wCount, c.pixelRange);
        EXPECT_EQ(dst[0], c.out[0]) << c.w0 << " " << c.pixelRange;
        EXPECT_EQ(dst[1], c.out[1]) << c.w0 << " " << c.pixelRange;
    }
}

TEST(DngSuiteResample, Horizontal16PicksPixelAndPhaseFromTheCoordinate)
{
    // wStep 2, two taps: phase 0 = (1, 0), phase 64 = (1/2, 1/2).
    std::vector<int16> w(2 * 128, 0);
    w[0] = 16384;
    w[2 * 64] = 8192;
    w[2 * 64 + 1] = 8192;
    const uint16 src[5] = {7, 100, 201, 65535, 0};
    const int32 coords[3] = {-128, 64, 256};
    uint16 dst[3] = {};
    gDNGSuite.ResampleHorizontal16(src + 1, dst, 3, coords, w.data(), 2, 2, 65535);
    EXPECT_EQ(dst[0], 7);     // pixel before src
    EXPECT_EQ(dst[1], 151);   // (100 + 201) / 2 rounded up
    EXPECT_EQ(dst[2], 65535);
    gDNGSuite.ResampleHorizontal16(src + 1, dst, 3, coords, w.data(), 2, 2, 1000);
    EXPECT_EQ(dst[2], 1000);
}

TEST(DngSuiteResample, FloatFormsClipToUnitRangeWithNaNAsOne)
{
    // Columns: a plain weighted sum, overrange, underrange, NaN.
    const real32 rows[3][4] = {{0.4f, 2.0f, -1.0f, kNaN}, {0.8f, 2.0f, -1.0f, 0.0f},
                               {0.0f, 2.0f, -1.0f, 0.0f}};
    const real32 w[3] = {0.25f, 0.5f, 0.25f};
    real32 dst[4] = {};
    gDNGSuite.ResampleVertical32(&rows[0][0], dst, 4, 4, w, 3);
    EXPECT_FLOAT_EQ(dst[0], 0.5f);
    EXPECT_EQ(dst[1], 1.0f);
    EXPECT_EQ(dst[2], 0.0f);
    EXPECT_EQ(dst[3], 1.0f);

    // Horizontal: phase 0 weights (0.25, 0.5, 0.25), wStep 3.
    std::vector<real32> hw(3 * 128, 0.0f);
    hw[0] = 0.25f;
    hw[1] = 0.5f;
    hw[2] = 0.25f;
    const real32 src[6] = {0.4f, 0.8f, 0.0f, 3.0f, 3.0f, 3.0f};
    const int32 coords[2] = {0, 3 * 128};
    real32 out[2] = {};
    gDNGSuite.ResampleHorizontal32(src, out, 2, coords, hw.data(), 3, 3);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 1.0f);
}

TEST(DngSuiteVignette, RadialMaskIndexesBySquaredRadius)
{
    // tBits 4: 17 entries, entry i at squared radius i/16 of the unit circle.
    uint16 table[17];
    for (uint32 i = 0; i < 17; i++)
        table[i] = (uint16)(i * 100);
    // Positions in 16.16 with a unit radius at 2^16 pixels' worth: a step of
    // 2^31 moves half the radius. Row 0 sits half a radius above the centre.
    const int64 half = int64(1) << 31;
    uint16 mask[2 * 5] = {};
    gDNGSuite.MakeRadialMask16(mask, 2, 4, 5, 0, -half, half, half, 4, table);
    const uint16 expected[2][4] = {{400, 800, 1600, 1600}, {0, 400, 1600, 1600}};
    for (uint32 r = 0; r < 2; r++)
        for (uint32 c = 0; c < 4; c++)
            EXPECT_EQ(mask[r * 5 + c], expected[r][c]) << r << c;
    EXPECT_EQ(mask[4], 0); // beyond cols: untouched
}

TEST(DngSuiteVignette, MultiplyByMask16RoundsAndSaturates)
{
    struct Case
    {
        uint16 value; // unsigned; stored offset-signed
        uint16 mask;  // 12 fraction bits
        uint16 out;
    };
    const Case cases[] = {
        {1000, 4096, 1000}, {65535, 4096, 65535}, {1001, 2048, 501},
        {40000, 8192, 65535}, {0, 65535, 0},      {65535, 65535, 65535},
    };
    const uint32 n = sizeof(cases) / sizeof(cases[0]);
    // Two planes share one mask row; the plane step runs backwards.
    std::vector<int16> samples(2 * n);
    std::vector<uint16> mask(n);
    for (uint32 i = 0; i < n; i++)
    {
        samples[i] = samples[n + i] = (int16)(cases[i].value ^ 0x8000);
        mask[i] = cases[i].mask;
    }
    gDNGSuite.MultiplyByMask16(samples.data() + n, mask.data(), 1, n, 2, (int32)(2 * n),
                               -(int32)n, (int32)n, 12);
    for (uint32 i = 0; i < n; i++)
    {
        EXPECT_EQ((uint16)(samples[i] ^ 0x8000), cases[i].out) << i;
        EXPECT_EQ((uint16)(samples[n + i] ^ 0x8000), cases[i].out) << i;
    }
}

TEST(DngSuiteVignette, MultiplyByMask32KeepsBlackAndClipsOnlyAbove)
{
    // mBits 8: 256 is a gain of 1.
    real32 plain[4] = {0.5f, -0.5f, 0.9f, kNaN};
    const uint16 m[4] = {128, 256, 512, 256};
    gDNGSuite.MultiplyByMask32(plain, m, 1, 4, 1, 4, 4, 4, 8, 0);
    EXPECT_EQ(plain[0], 0.25f);
    EXPECT_EQ(plain[1], -0.5f);
    EXPECT_EQ(plain[2], 1.0f);
    EXPECT_EQ(plain[3], 1.0f);

    // Black level 0.2: the black stays put, gains act on the rest.
    real32 lifted[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    const uint16 m2[4] = {512, 128, 256, 512};
    gDNGSuite.MultiplyByMask32(lifted, m2, 1, 4, 1, 4, 4, 4, 8, 13107);
    EXPECT_NEAR(lifted[0], 0.2f, 1e-6f);
    EXPECT_NEAR(lifted[1], 0.4f, 1e-6f);
    EXPECT_NEAR(lifted[2], 1.0f, 1e-6f);
    EXPECT_NEAR(lifted[3], 1.0f, 1e-6f);
}

TEST(DngSuiteMap, MapArea16VisitsExactlyTheArea)
{
    std::vector<uint16> map(65536);
    for (uint32 i = 0; i < 65536; i++)
        map[i] = (uint16)(65535 - i);
    // 2 rows x 3 columns x 2 planes interleaved; map planes x rows x the
    // first two columns only.
    uint16 data[12];
    for (uint32 i = 0; i < 12; i++)
        data[i] = (uint16)i;
    gDNGSuite.MapArea16(data, 2, 2, 2, 1, 6, 2, map.data());
    for (uint32 r = 0; r < 2; r++)
        for (uint32 c = 0; c < 3; c++)
            for (uint32 p = 0; p < 2; p++)
            {
                const uint32 i = r * 6 + c * 2 + p;
                EXPECT_EQ(data[i], c < 2 ? 65535 - i : i) << i;
            }
}

TEST(DngSuiteMap, PolynomialIsOddSymmetricAndClipped)
{
    struct Case
    {
        uint32 degree;
        real32 c[7];
        real32 x;
        real32 y;
    };
    const Case cases[] = {
        {0, {0.25f}, 0.9f, 0.25f},
        {0, {3.0f}, 0.1f, 1.0f},
        {1, {0.1f, 2.0f}, 0.25f, 0.6f},
        {1, {0.1f, 2.0f}, -0.75f, -1.0f},
        {1, {0.0f, 1.0f}, kNaN, 1.0f},
        {2, {0.0f, 0.5f, 1.0f}, -0.5f, -0.5f},
        {3, {0.0f, 0.0f, 0.0f, 1.0f}, -0.5f, -0.125f},
        {4, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, -0.5f, -0.0625f},
        {5, {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, -0.5f, 0.46875f},
        {5, {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, 0.5f, 0.53125f},
        {6, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, -0.5f, -0.25f},
        {6, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.5f, 0.25f},
    };
    for (const Case& c : cases)
    {
        real32 v = c.x;
        gDNGSuite.MapPolynomial32(&v, 1, 1, 1, 1, 1, c.c, c.degree, 0);
        EXPECT_FLOAT_EQ(v, c.y) << "degree " << c.degree << " x " << c.x;
    }
}

TEST(DngSuiteMap, PolynomialHonoursPitchAndBlackLevel)
{
    // 3 x 3 with row step 4; pitch 2 in both directions processes the
    // corners only.
    real32 data[12];
    for (real32& v : data)
        v = 0.4f;
    const real32 c[2] = {0.0f, 2.0f};
    gDNGSuite.MapPolynomial32(data, 2 * 4, 3, 3, 2, 2, c, 1, 13107); // black 0.2
    for (uint32 r = 0; r < 3; r++)
        for (uint32 col = 0; col < 4; col++)
        {
            const bool processed = (r % 2 == 0) && (col % 2 == 0) && col < 3;
            // (0.4 - 0.2) / 0.8 = 0.25, doubled to 0.5, back to 0.5 * 0.8 + 0.2.
            EXPECT_NEAR(data[r * 4 + col], processed ? 0.6f : 0.4f, 1e-6f) << r << col;
        }
}

} // namespace
