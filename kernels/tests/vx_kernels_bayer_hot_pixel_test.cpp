#include "kernels/vx_kernels_bayer_hot_pixel.h"

#include "kernels/vx_kernel_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// A 5-row window over a flat 16-bit mosaic with room for two samples of
// margin on each side; (row 2, column 2 + k) is destination sample k.
struct Window
{
    int count;
    int stride;
    std::vector<uint16> v;
    Window(int count_, uint16 fill) : count(count_), stride(count_ + 4), v(5 * (count_ + 4), fill) {}
    uint16& at(int dy, int k) { return v[(size_t)(dy + 2) * stride + 2 + k]; } // dy -2..2, k -2..count+1
    std::vector<uint16> Run(int32 phase, uint16 bright, uint16 dark)
    {
        std::vector<uint16> out(count, 0xBEEF), viaTable(count, 0xBEEF);
        RefBayerHotPixel16(&at(-2, 0), &at(-1, 0), &at(0, 0), &at(1, 0), &at(2, 0), out.data(),
                           count, phase, bright, dark);
        gVXKernelSuite.BayerHotPixel16(&at(-2, 0), &at(-1, 0), &at(0, 0), &at(1, 0), &at(2, 0),
                                       viaTable.data(), count, phase, bright, dark);
        EXPECT_EQ(out, viaTable);
        return out;
    }
};

struct Spot
{
    int dy, dx;
    uint16 value;
};

struct HotCase
{
    const char* name;
    uint16 flat;
    int32 phase;            // phase of the row's first sample; the centre is sample 7
    std::vector<Spot> spots; // relative to the centre
    uint16 bright, dark;
    uint16 want; // centre result
};

class BayerHotPixel : public ::testing::TestWithParam<HotCase>
{
};

TEST_P(BayerHotPixel, Centre)
{
    const HotCase& k = GetParam();
    for (int count : {15, 17})
    {
        Window w(count, k.flat);
        for (const Spot& s : k.spots)
            w.at(s.dy, 7 + s.dx) = s.value;
        const std::vector<uint16> out = w.Run(k.phase, k.bright, k.dark);
        EXPECT_EQ(out[7], k.want) << "count " << count;
        // Everything but the centre is copied from row 0 (the spots are
        // not hot themselves in these cases unless the centre is).
        for (int i = 0; i < count; i++)
            if (i != 7)
            {
                EXPECT_EQ(out[i], w.at(0, i)) << "sample " << i;
            }
    }
}

// Phase 0: sample 7 is green (0 + 7 odd); phase 1: non-green.
INSTANTIATE_TEST_SUITE_P(
    Cases, BayerHotPixel,
    ::testing::Values(
        HotCase{"flat", 3000, 0, {}, 8000, 6000, 3000},
        // A lone bright green 10000 above its surroundings: the largest
        // diagonal green replaces it.
        HotCase{"hotGreen", 2000, 0, {{0, 0, 12000}, {-1, 1, 2300}, {1, -1, 2100}}, 8000, 6000, 2300},
        // Not above the threshold: c = A is never bright.
        HotCase{"atThreshold", 2000, 0, {{0, 0, 12000}}, 12000, 6000, 12000},
        // A neighbour at exactly c - A blocks the test.
        HotCase{"neighbourAtLimit", 2000, 0, {{0, 0, 12000}, {2, 0, 4000}}, 8000, 6000, 12000},
        // Non-green: the largest of the four same-colour direct neighbours
        // two away, not the corners.
        HotCase{"hotNonGreen", 2000, 1, {{0, 0, 15000}, {0, 2, 2600}, {-2, -2, 2900}}, 8000, 6000, 2600},
        // Direct neighbours raised as much: a real point of light stays.
        HotCase{"pointOfLight", 2000, 0,
                {{0, 0, 12000}, {0, -1, 12000}, {0, 1, 12000}, {-1, 0, 12000}, {1, 0, 12000}},
                8000, 6000, 12000},
        // Direct neighbours raised by 1800: S4 - E = 7200 stays below
        // q = 7500 only because E takes the middle pair of the six samples
        // of the rows above and below (2000 + 2000, not 1500 + 2000).
        HotCase{"middlePairs", 2000, 0,
                {{0, 0, 12000}, {0, -1, 3800}, {0, 1, 3800}, {-1, 0, 3800}, {1, 0, 3800},
                 {-1, -2, 1000}, {1, 2, 1500}},
                8000, 6000, 2000},
        // The median of nine is the fifth smallest: with four diagonal
        // greens at 3000 it is 3000 (q = 6750), not 2000 (q = 7500), and
        // S4 - E = 15000 - 8000 = 7000 is not below q.
        HotCase{"medianOfNine", 2000, 0,
                {{0, 0, 12000}, {-1, -1, 3000}, {-1, 1, 3000}, {1, -1, 3000}, {1, 1, 3000},
                 {0, -1, 3750}, {0, 1, 3750}, {-1, 0, 3750}, {1, 0, 3750}},
                8000, 6000, 12000},
        // A dead sample: the smallest of its four diagonal greens.
        HotCase{"deadGreen", 20000, 0, {{0, 0, 1000}, {1, 1, 19000}}, 8000, 6000, 19000},
        // A neighbour at exactly c + B blocks the dark test.
        HotCase{"deadBlocked", 20000, 0, {{0, 0, 1000}, {0, 2, 7000}}, 8000, 6000, 1000},
        // Lowered direct neighbours: a real dark spot stays.
        HotCase{"darkSpot", 20000, 1,
                {{0, 0, 1000}, {0, -1, 1000}, {0, 1, 1000}, {-1, 0, 1000}, {1, 0, 1000}},
                8000, 6000, 1000}),
    [](const ::testing::TestParamInfo<HotCase>& info) { return info.param.name; });

TEST(BayerHotPixelBlock, BrightTwoByTwoBlockStays)
{
    Window w(17, 2000);
    for (int dy = 0; dy < 2; dy++)
        for (int dx = 0; dx < 2; dx++)
            w.at(dy, 7 + dx) = 12000;
    for (int32 phase : {0, 1})
    {
        const std::vector<uint16> out = w.Run(phase, 8000, 6000);
        EXPECT_EQ(out[7], 12000);
        EXPECT_EQ(out[8], 12000);
    }
}

// The rules as stated, with plain sorts, for one sample of a window.
uint16 ExpectedHotPixel(Window& w, int k, int32 phase, int bright, int dark)
{
    auto R = [&](int dy, int dx) { return (int)w.at(dy, k + dx); };
    const int c = R(0, 0);
    std::vector<int> n4, far4;
    if (((phase + k) & 1) != 0)
    {
        n4 = {R(-1, -1), R(-1, 1), R(1, -1), R(1, 1)};
        far4 = {R(-2, 0), R(2, 0), R(0, -2), R(0, 2)};
    }
    else
    {
        n4 = {R(0, -2), R(0, 2), R(-2, 0), R(2, 0)};
        far4 = {R(-2, -2), R(-2, 2), R(2, -2), R(2, 2)};
    }
    std::vector<int> n8 = n4;
    n8.insert(n8.end(), far4.begin(), far4.end());
    std::vector<int> nine = n8;
    nine.push_back(c);
    std::sort(nine.begin(), nine.end());
    const int median = nine[4];
    auto middlePair = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v[2] + v[3];
    };
    const int s2 = middlePair({R(-1, -2), R(-1, 0), R(-1, 2), R(1, -2), R(1, 0), R(1, 2)});
    const int s3 = middlePair({R(-2, -1), R(0, -1), R(2, -1), R(-2, 1), R(0, 1), R(2, 1)});
    const int s4 = R(0, -1) + R(0, 1) + R(-1, 0) + R(1, 0);
    auto upToEven = [](int v) { return v % 2 != 0 ? v + 1 : v; };
    const int e = upToEven(upToEven(s3) + s2);
    const int q = (int)std::floor((3.0 * (c - median) + 2.0) / 4.0);
    const int lo8 = *std::min_element(n8.begin(), n8.end());
    const int hi8 = *std::max_element(n8.begin(), n8.end());
    if (c > bright && hi8 < c - bright && s4 - e < q)
        return (uint16)*std::max_element(n4.begin(), n4.end());
    if (lo8 > c + dark && e - s4 < -q)
        return (uint16)*std::min_element(n4.begin(), n4.end());
    return (uint16)c;
}

// Small values and thresholds put many windows right at the boundaries of
// the tests (equal to c - A, S4 - E equal to q, odd sums), where rounding
// and strictness decide.
TEST(BayerHotPixelBlock, RandomNearThresholdWindowsFollowTheRules)
{
    std::mt19937 rng(31);
    int hot = 0, dead = 0;
    for (int trial = 0; trial < 3000; trial++)
    {
        const int count = trial % 2 ? 15 : 17;
        const int base = 100 + (int)(rng() % 20);
        Window w(count, 0);
        for (uint16& v : w.v)
            v = (uint16)(base + (int)(rng() % 13) - 6);
        // A few centres well above or below their surroundings.
        for (int i = 0; i < count; i += 3)
            w.at(0, i) = (uint16)(base + (int)(rng() % 81) - 40);
        const int32 phase = (int32)(rng() % 2);
        const uint16 bright = (uint16)(8 + rng() % 16), dark = (uint16)(8 + rng() % 16);
        const std::vector<uint16> out = w.Run(phase, bright, dark);
        for (int k = 0; k < count; k++)
        {
            const uint16 want = ExpectedHotPixel(w, k, phase, bright, dark);
            ASSERT_EQ(out[k], want) << "trial " << trial << " sample " << k;
            if (want > w.at(0, k))
                dead++;
            if (want < w.at(0, k))
                hot++;
        }
    }
    // Both replacements must actually happen, or the comparison shows little.
    EXPECT_GT(hot, 200);
    EXPECT_GT(dead, 200);
}

TEST(BayerHotPixelBlock, CountZeroWritesNothing)
{
    Window w(15, 2000);
    w.at(0, 0) = 60000;
    uint16 out[4] = {7, 7, 7, 7};
    RefBayerHotPixel16(&w.at(-2, 0), &w.at(-1, 0), &w.at(0, 0), &w.at(1, 0), &w.at(2, 0), out + 1,
                       0, 0, 8000, 6000);
    for (uint16 v : out)
        EXPECT_EQ(v, 7);
}

struct GainCase
{
    uint16 in;
    uint32 gain;
    uint32 shift;
    bool clip;
    uint16 want;
};

class BayerRowGain : public ::testing::TestWithParam<GainCase>
{
};

TEST_P(BayerRowGain, BothKernels)
{
    const GainCase k = GetParam();
    // Slot 10: the gain on even positions only; odd ones get gain 1.0.
    for (uint32 count : {15u, 17u})
    {
        std::vector<uint16> buf(count + 2, 0x5A5A);
        uint16* row = &buf[1]; // not aligned to the buffer's start
        for (uint32 i = 0; i < count; i++)
            row[i] = k.in;
        gVXKernelSuite.BayerRowGain16(row, k.gain, 1u << k.shift, count, k.shift, k.clip);
        for (uint32 i = 0; i < count; i++)
            EXPECT_EQ(row[i], (i & 1) ? k.in : k.want) << i;
        EXPECT_EQ(buf[0], 0x5A5A);
        EXPECT_EQ(buf[count + 1], 0x5A5A);

        std::vector<uint16> a(count, k.in), b(count, k.in);
        (count == 15 ? RefBayerRowPairGain16 : gVXKernelSuite.BayerRowPairGain16)(
            a.data(), b.data(), 1u << k.shift, k.gain, count, k.shift, k.clip ? 1 : 0);
        for (uint32 i = 0; i < count; i++)
        {
            EXPECT_EQ(a[i], k.in);
            EXPECT_EQ(b[i], k.want);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BayerRowGain,
    ::testing::Values(GainCase{40000, 2u << 14, 14, true, 65535},
                      GainCase{40000, 2u << 14, 14, false, (uint16)((80000u) & 0xFFFF)},
                      GainCase{1, 3, 1, true, 2},     // (3 + 1) >> 1: rounds half up
                      GainCase{3, 1, 2, false, 1},    // (3 + 2) >> 2
                      GainCase{65535, 0, 5, true, 0}, // rounding term alone shifts out
                      GainCase{2, 3u << 29, 30, true, 3}, // 3 * 2^30 + 2^29 stays below 2^32
                      // 65535 * 65537 + 1 wraps to 0 modulo 2^32 before the
                      // shift, so even the clip sees 0.
                      GainCase{65535, 65537, 1, true, 0}));

TEST(BayerRowGainEdge, CountZeroTouchesNothing)
{
    uint16 a[2] = {100, 200}, b[2] = {300, 400};
    RefBayerRowGain16(a, 5 << 4, 5 << 4, 0, 4, true);
    RefBayerRowPairGain16(a, b, 5 << 4, 5 << 4, 0, 4, 1);
    EXPECT_EQ(a[0], 100);
    EXPECT_EQ(a[1], 200);
    EXPECT_EQ(b[0], 300);
    EXPECT_EQ(b[1], 400);
}

} // namespace
