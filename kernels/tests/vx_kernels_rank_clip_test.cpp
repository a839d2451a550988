#include "kernels/vx_kernels_rank_clip.h"

#include "kernels/vx_kernel_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

// One 3x3 window centred on output 0 (rows of three samples: -1, 0, +1).
struct WindowCase
{
    const char* name;
    int16 above[3], centre[3], below[3];
    uint32 level;
    int16 want;
};

class RankClipWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(RankClipWindow, BothKernels)
{
    const WindowCase& k = GetParam();
    int16 d16 = 12345;
    RefRankClipS16(k.above + 1, k.centre + 1, k.below + 1, &d16, 1, k.level);
    EXPECT_EQ(d16, k.want);
    int16 t16 = 12345;
    gVXKernelSuite.RankClipS16(k.above + 1, k.centre + 1, k.below + 1, &t16, 1, k.level);
    EXPECT_EQ(t16, k.want);

    // The float kernel agrees wherever the 16-bit bounds need no rounding.
    if ((k.level & 255) == 0)
    {
        real32 a[3], c[3], b[3], d32 = -1;
        for (int i = 0; i < 3; i++)
        {
            a[i] = k.above[i];
            c[i] = k.centre[i];
            b[i] = k.below[i];
        }
        RefRankClip32(a + 1, c + 1, b + 1, &d32, 1, k.level);
        EXPECT_EQ(d32, (real32)k.want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankClipWindow,
    ::testing::Values(
        WindowCase{"median", {1, 2, 3}, {4, 9, 5}, {6, 7, 8}, 1024, 5},
        WindowCase{"secondLargest", {1, 2, 3}, {4, 9, 5}, {6, 7, 8}, 256, 8},
        WindowCase{"spikeDown", {10, 20, 30}, {40, -900, 50}, {60, 70, 80}, 256, 10},
        WindowCase{"tiedLargestStays", {1, 9, 3}, {4, 9, 5}, {6, 7, 8}, 256, 9},
        WindowCase{"insideStays", {1, 2, 3}, {4, 5, 9}, {6, 7, 8}, 256, 5},
        // Level 128: half way between the largest and the next, rounded
        // half up.
        WindowCase{"halfRank", {0, 0, 0}, {0, 3, 0}, {0, 0, 0}, 128, 2},
        WindowCase{"halfRankLow", {3, 3, 3}, {3, 0, 3}, {3, 3, 3}, 128, 2},
        WindowCase{"halfRankNegative", {-1, -1, -1}, {-1, 0, -1}, {-1, -1, -1}, 128, 0},
        WindowCase{"negativesSortBelow", {-5, 300, -7}, {2, -32768, 4}, {1, 32767, 0}, 1024, 1},
        WindowCase{"extremes", {32767, 32767, 32767}, {32767, -32768, 32767}, {32767, 32767, 32767},
                   256, 32767}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST(RankClip, InvalidLevelsAndCountZeroWriteNothing)
{
    const int16 row[5] = {1, 50, 2, 3, 4};
    const real32 rowf[5] = {1, 50, 2, 3, 4};
    for (uint32 level : {0u, 1025u, 2000u})
    {
        int16 d[3] = {-7, -7, -7};
        real32 df[3] = {-7, -7, -7};
        RefRankClipS16(row + 1, row + 1, row + 1, d, 3, level);
        RefRankClip32(rowf + 1, rowf + 1, rowf + 1, df, 3, level);
        for (int i = 0; i < 3; i++)
        {
            EXPECT_EQ(d[i], -7) << level;
            EXPECT_EQ(df[i], -7.0f) << level;
        }
    }
    int16 d = -7;
    real32 df = -7;
    RefRankClipS16(row + 1, row + 1, row + 1, &d, 0, 256);
    RefRankClip32(rowf + 1, rowf + 1, rowf + 1, &df, 0, 256);
    EXPECT_EQ(d, -7);
    EXPECT_EQ(df, -7.0f);
}

TEST(RankClip, FloatFractionalLevelInterpolatesBetweenRanks)
{
    // Level 384: m = 1, c = 128. Window 0..8 with the centre 8: upper bound
    // is the mean of s[7] and s[6] = 6.5; lower the mean of s[1] and s[2].
    const real32 above[3] = {0, 1, 2}, centre[3] = {3, 8, 4}, below[3] = {5, 6, 7};
    real32 d = 0;
    RefRankClip32(above + 1, centre + 1, below + 1, &d, 1, 384);
    EXPECT_EQ(d, 6.5f);
    const real32 low[3] = {3, 0, 4};
    RefRankClip32(above + 1, low + 1, below + 1, &d, 1, 384);
    EXPECT_EQ(d, 0.5f); // window 0, 0, 1, ...: (s[1] + s[2]) / 2
    // Whole ranks ignore the next rank even when it is infinite.
    const real32 inf = std::numeric_limits<real32>::infinity();
    const real32 a2[3] = {inf, inf, inf}, c2[3] = {inf, 1, 2}, b2[3] = {3, 4, 5};
    RefRankClip32(a2 + 1, c2 + 1, b2 + 1, &d, 1, 1024);
    EXPECT_EQ(d, 5.0f);
}

TEST(RankClip, RowsMatchASortedWindowOnOddCounts)
{
    // A brute-force reading of the definition over random rows.
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> u(-32768, 32767);
    for (uint32 count : {15u, 17u})
        for (uint32 level : {1u, 100u, 256u, 300u, 700u, 1023u, 1024u})
        {
            std::vector<int16> rows[3];
            for (auto& r : rows)
            {
                r.resize(count + 3);
                for (auto& v : r)
                    v = (int16)u(rng);
            }
            std::vector<int16> dst(count + 2, 77);
            RefRankClipS16(&rows[0][2], &rows[1][2], &rows[2][2], &dst[1], count, level);
            EXPECT_EQ(dst[0], 77);
            EXPECT_EQ(dst[count + 1], 77);
            const int m = (int)(level >> 8), c = (int)(level & 255);
            for (uint32 i = 0; i < count; i++)
            {
                int s[9], n = 0;
                for (auto& r : rows)
                    for (int dx = -1; dx <= 1; dx++)
                        s[n++] = r[2 + i + dx];
                std::sort(s, s + 9);
                const int lo = (s[m] * (256 - c) + (m < 8 ? s[m + 1] : 0) * c + 128) >> 8;
                const int hi = (s[8 - m] * (256 - c) + (m < 8 ? s[7 - m] : 0) * c + 128) >> 8;
                const int want = std::max(std::min((int)rows[1][2 + i], hi), lo);
                ASSERT_EQ(dst[1 + i], want) << "count " << count << " level " << level << " i " << i;
            }
        }
}

} // namespace
