#include "kernels/vx_kernels_wavelet.h"

#include "kernels/vx_kernel_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Scratch rows with sentinels around the part the kernels may use: low
// 0..h, high -1..h-1.
struct Scratch
{
    std::vector<real32> low, high;
    explicit Scratch(uint32 h) : low(h + 3, -99.0f), high(h + 3, -99.0f) {}
    real32* Low() { return &low[0]; }
    real32* High() { return &high[1]; }
    bool SentinelsIntact(uint32 h) const
    {
        return low[h + 1] == -99.0f && low[h + 2] == -99.0f && high[h + 1] == -99.0f &&
               high[h + 2] == -99.0f;
    }
    bool Untouched() const
    {
        for (real32 v : low)
            if (v != -99.0f)
                return false;
        for (real32 v : high)
            if (v != -99.0f)
                return false;
        return true;
    }
};

struct LineCase
{
    const char* name;
    std::vector<real32> in;
    std::vector<real32> forward;
};

class WaveletLine : public ::testing::TestWithParam<LineCase>
{
};

// The same line as a row (through slot 136 / 139) and as a column (137 /
// 138), with the row also reached through the table.
TEST_P(WaveletLine, ForwardThenInverse)
{
    const LineCase& k = GetParam();
    const uint32 n = (uint32)k.in.size();
    const uint32 h = n / 2;

    for (int via = 0; via < 2; via++)
    {
        std::vector<real32> row = k.in;
        Scratch s(h + 1);
        (via ? gVXKernelSuite.WaveletForwardRows32 : RefWaveletForwardRows32)(
            row.data(), s.Low(), s.High(), 1, n, 0);
        for (uint32 i = 0; i < n; i++)
            EXPECT_FLOAT_EQ(row[i], k.forward[i]) << "row sample " << i;
        EXPECT_TRUE(s.SentinelsIntact(h + 1));
        (via ? gVXKernelSuite.WaveletInverseRows32 : RefWaveletInverseRows32)(
            row.data(), s.Low(), s.High(), 1, n, 0, false);
        for (uint32 i = 0; i < n; i++)
            EXPECT_FLOAT_EQ(row[i], k.in[i]) << "row back " << i;
    }

    // As column 1 of a 3-column block.
    std::vector<real32> block(3 * n, 5.0f);
    for (uint32 i = 0; i < n; i++)
        block[3 * i + 1] = k.in[i];
    Scratch s(h + 1);
    RefWaveletForwardColumns32(block.data() + 1, s.Low(), s.High(), n, 1, 3);
    for (uint32 i = 0; i < n; i++)
    {
        EXPECT_FLOAT_EQ(block[3 * i + 1], k.forward[i]) << "column sample " << i;
        EXPECT_EQ(block[3 * i], 5.0f);
        EXPECT_EQ(block[3 * i + 2], 5.0f);
    }
    RefWaveletInverseColumns32(block.data() + 1, s.Low(), s.High(), n, 1, 3);
    for (uint32 i = 0; i < n; i++)
        EXPECT_FLOAT_EQ(block[3 * i + 1], k.in[i]) << "column back " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveletLine,
    ::testing::Values(
        LineCase{"constant", {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f, 0, 0, 0}},
        // The right-hand extension makes the last high coefficient 1.
        LineCase{"ramp", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 2, 4, 6.25f, 0, 0, 0, 1}},
        LineCase{"two", {0.2f, 0.6f}, {0.4f, 0.4f}},
        // Odd: the last sample keeps its value.
        LineCase{"three", {0.25f, 0.75f, 0.5f}, {0.5f, 0.5f, 0.5f}},
        LineCase{"oddRamp", {0, 1, 2, 3, 4, 5, 6}, {0, 2, 4.25f, 0, 0, 1, 6}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(Wavelet, ShortLinesAreLeftAloneWithoutTouchingScratch)
{
    for (uint32 n : {0u, 1u})
    {
        real32 line[2] = {0.7f, 0.9f};
        Scratch s(2);
        RefWaveletForwardRows32(line, s.Low(), s.High(), 3, n, 0);
        RefWaveletForwardColumns32(line, s.Low(), s.High(), n, 2, 1);
        RefWaveletInverseColumns32(line, s.Low(), s.High(), n, 2, 1);
        RefWaveletInverseRows32(line, s.Low(), s.High(), 3, n, 0, true);
        EXPECT_EQ(line[0], 0.7f);
        EXPECT_EQ(line[1], 0.9f);
        EXPECT_TRUE(s.Untouched());
    }
    // rows or columns 0 with a long line.
    real32 line[4] = {1, 2, 3, 4};
    Scratch s(3);
    RefWaveletForwardRows32(line, s.Low(), s.High(), 0, 4, 4);
    RefWaveletForwardColumns32(line, s.Low(), s.High(), 4, 0, 1);
    EXPECT_EQ(line[3], 4.0f);
    EXPECT_TRUE(s.Untouched());
}

TEST(Wavelet, InverseRowsClampOnlyWhenAsked)
{
    // Coefficients whose reconstruction leaves [0, 1] at both ends.
    const real32 coeffs[4] = {0.5f, 0.5f, 1.5f, -1.5f};
    real32 a[4], b[4], c[4];
    std::copy(coeffs, coeffs + 4, a);
    std::copy(coeffs, coeffs + 4, b);
    Scratch s(3);
    RefWaveletInverseRows32(a, s.Low(), s.High(), 1, 4, 0, false);
    RefWaveletInverseRows32(b, s.Low(), s.High(), 1, 4, 0, true);
    bool above = false, below = false;
    for (int i = 0; i < 4; i++)
    {
        above |= a[i] > 1.0f;
        below |= a[i] < 0.0f;
        EXPECT_EQ(b[i], std::min(std::max(a[i], 0.0f), 1.0f)) << i;
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(below);
    // A NaN coefficient spreads to both samples of its pair; the clamp
    // takes the minimum with 1 first, so they end as 1.
    const real32 nanCoeffs[2] = {std::numeric_limits<real32>::quiet_NaN(), 0.25f};
    real32 n[2] = {nanCoeffs[0], nanCoeffs[1]}, m[2] = {nanCoeffs[0], nanCoeffs[1]};
    RefWaveletInverseRows32(n, s.Low(), s.High(), 1, 2, 0, true);
    RefWaveletInverseRows32(m, s.Low(), s.High(), 1, 2, 0, false);
    EXPECT_EQ(n[0], 1.0f);
    EXPECT_EQ(n[1], 1.0f);
    EXPECT_TRUE(std::isnan(m[0]));
    EXPECT_TRUE(std::isnan(m[1]));
    // The column inverse never clamps.
    std::copy(coeffs, coeffs + 4, c);
    RefWaveletInverseColumns32(c, s.Low(), s.High(), 4, 1, 1);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(c[i], a[i]);
}

TEST(Wavelet, NegativeRowStepWalksUpward)
{
    // Two rows stored bottom-up: row 0 is the last in memory.
    real32 data[2][4] = {{9, 9, 9, 9}, {0, 1, 2, 3}};
    Scratch s(3);
    RefWaveletForwardRows32(&data[1][0], s.Low(), s.High(), 2, 4, -4);
    // Row 0, 1, 2, 3: high {0, 1} after the right-hand extension, low
    // {0, 2.25}.
    const real32 want1[4] = {0.0f, 2.25f, 0.0f, 1.0f};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_FLOAT_EQ(data[1][i], want1[i]) << i;
        EXPECT_FLOAT_EQ(data[0][i], i < 2 ? 9.0f : 0.0f) << i;
    }
    // A column of length 2 stored bottom-up (stride -1).
    real32 col[2][1] = {{0.8f}, {0.2f}};
    RefWaveletForwardColumns32(&col[1][0], s.Low(), s.High(), 2, 1, -1);
    EXPECT_FLOAT_EQ(col[1][0], 0.5f);
    EXPECT_FLOAT_EQ(col[0][0], 0.6f);
}

TEST(Wavelet, TwoDimensionalRoundTripOnOddBlocks)
{
    for (auto [w, h] : {std::pair<uint32, uint32>{15, 17}, {17, 15}, {16, 9}})
    {
        const int32 rs = (int32)w + 3;
        std::vector<real32> img((size_t)rs * h, -5.0f), orig;
        std::mt19937 rng(w * 31 + h);
        std::uniform_real_distribution<real32> d(0.0f, 1.0f);
        for (uint32 y = 0; y < h; y++)
            for (uint32 x = 0; x < w; x++)
                img[y * rs + x] = d(rng);
        orig = img;
        Scratch s(std::max(w, h) / 2 + 1);
        RefWaveletForwardRows32(img.data(), s.Low(), s.High(), h, w, rs);
        RefWaveletForwardColumns32(img.data(), s.Low(), s.High(), h, w / 2, rs);
        RefWaveletInverseColumns32(img.data(), s.Low(), s.High(), h, w / 2, rs);
        RefWaveletInverseRows32(img.data(), s.Low(), s.High(), h, w, rs, true);
        for (size_t i = 0; i < img.size(); i++)
            ASSERT_NEAR(img[i], orig[i], 1e-6) << i; // row padding included: untouched
    }
}

} // namespace
