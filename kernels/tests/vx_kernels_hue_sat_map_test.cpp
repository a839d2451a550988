#include "kernels/vx_kernels_hue_sat_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

struct Map
{
    uint32 hueDivs, satDivs, valDivs;
    std::vector<real32> data;

    Map(uint32 h, uint32 s, uint32 v, real32 shift, real32 satScale, real32 valScale)
        : hueDivs(h), satDivs(s), valDivs(v),
          data(((size_t)v * (h + 1) * s + 2) * 8, std::numeric_limits<real32>::quiet_NaN())
    {
        // Two NaN entries past the end: a read beyond the table, even one
        // with weight 0, turns the pixel into NaN.
        for (uint32 vi = 0; vi < v; vi++)
            for (uint32 hi = 0; hi <= h; hi++)
                for (uint32 si = 0; si < s; si++)
                    Set(vi, hi, si, shift, satScale, valScale);
    }
    void Set(uint32 v, uint32 h, uint32 s, real32 shift, real32 sat, real32 val)
    {
        real32* e = &data[(size_t)HueSatMapEntryIndex(v, h, s, hueDivs, satDivs) * 8];
        e[0] = shift;
        e[1] = sat;
        e[2] = val;
    }
};

struct Pixels
{
    std::vector<real32> r, g, b;
    explicit Pixels(size_t n) : r(n), g(n), b(n) {}
};

Pixels RandomPixels(size_t n, uint32 seed, real32 lo, real32 hi)
{
    Pixels p(n);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<real32> d(lo, hi);
    for (size_t i = 0; i < n; i++)
    {
        p.r[i] = d(rng);
        p.g[i] = d(rng);
        p.b[i] = d(rng);
    }
    // A few greys and pure primaries among them.
    if (n > 4)
    {
        p.r[0] = p.g[0] = p.b[0] = 0.4f;
        p.r[1] = 1.0f, p.g[1] = 0.0f, p.b[1] = 0.0f;
        p.r[2] = 0.0f, p.g[2] = 0.0f, p.b[2] = 0.0f;
    }
    return p;
}

void Run152(Pixels& p, size_t start, uint32 count, const Map& m, real32 amount, bool over)
{
    RefHueSatMap32(&p.r[start], &p.g[start], &p.b[start], count, m.hueDivs, m.satDivs, amount,
                   m.data.data(), over);
}

void Run153(Pixels& p, size_t start, uint32 count, const Map& m, real32 scale, real32 amount,
            bool over, const real32* enc = nullptr, const real32* dec = nullptr)
{
    RefHueSatValMap32(&p.r[start], &p.g[start], &p.b[start], count, m.hueDivs, m.satDivs, scale,
                      amount, m.valDivs, m.data.data(), enc, dec, over);
}

// The HSV round trip works relative to the pixel's value v = max(R, G, B):
// every channel is rebuilt as v times a factor, so its rounding is measured
// in units in the last place of v. The hue lives on a 0-to-6 scale, so its own
// rounding is up to 8 such units; an identity map may cost that and nothing
// more (a wrong interpolation weight or a skipped entry costs far more).
void ExpectWithinValueUlps(const Pixels& got, const Pixels& want, size_t start, size_t count,
                           real32 ulps)
{
    for (size_t i = start; i < start + count; i++)
    {
        const real32 v = std::max(want.r[i], std::max(want.g[i], want.b[i]));
        const real32 tol = ulps * (std::nextafter(v, 2.0f * v + 1.0f) - v);
        EXPECT_NEAR(got.r[i], want.r[i], tol) << i;
        EXPECT_NEAR(got.g[i], want.g[i], tol) << i;
        EXPECT_NEAR(got.b[i], want.b[i], tol) << i;
        // The largest channel comes back exactly.
        EXPECT_EQ(std::max(got.r[i], std::max(got.g[i], got.b[i])), v) << i;
    }
}

TEST(HueSatMap, IdentityMapAndZeroAmountChangeNothing)
{
    for (uint32 count : {15u, 17u})
        for (size_t start : {0u, 1u, 3u})
        {
            const Pixels orig = RandomPixels(start + count + 1, count, 0.0f, 1.0f);
            const Map identity(6, 3, 2, 0.0f, 1.0f, 1.0f);
            const Map strong(6, 3, 2, 0.7f, 0.3f, 1.8f);
            for (int k = 0; k < 4; k++)
            {
                Pixels p = orig;
                if (k == 0)
                    Run152(p, start, count, identity, 1.0f, false);
                else if (k == 1)
                    Run152(p, start, count, strong, 0.0f, true);
                else if (k == 2)
                    Run153(p, start, count, identity, 1.0f, 1.0f, false);
                else
                    Run153(p, start, count, strong, 1.0f, 0.0f, false);
                ExpectWithinValueUlps(p, orig, start, count, 16.0f);
                // Samples outside the run are untouched.
                EXPECT_EQ(p.r[start + count], orig.r[start + count]);
                if (start > 0)
                {
                    EXPECT_EQ(p.g[start - 1], orig.g[start - 1]);
                }
            }
        }
}

TEST(HueSatMap, ShiftsAndScalesOfPurePrimaries)
{
    struct Case
    {
        real32 shift, sat, val;
        real32 in[3];
        real32 out[3];
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}},   // red + 60° = yellow
        {2.0f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},   // red + 120° = green
        {0.0f, 0.5f, 1.0f, {1.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.5f}},   // half saturation
        {0.0f, 1.0f, 0.5f, {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}},   // half value
        {0.0f, 0.0f, 1.0f, {0.8f, 0.2f, 0.4f}, {0.8f, 0.8f, 0.8f}},   // grey at V'
        {0.0f, -3.0f, 1.0f, {0.8f, 0.2f, 0.4f}, {0.8f, 0.8f, 0.8f}},  // scale < 0 limited
        {-0.5f, 1.0f, 1.0f, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.5f}},  // wraps below 0
        {0.0f, 1.0f, 2.0f, {0.8f, 0.4f, 0.4f}, {1.0f, 0.5f, 0.5f}},   // value capped at 1
        {0.0f, 1.0f, 1.5f, {0.4f, 0.4f, 0.4f}, {0.6f, 0.6f, 0.6f}},   // grey stays grey
        {0.0f, 2.0f, 1.0f, {0.5f, 0.3f, 0.1f}, {0.5f, 0.25f, 0.0f}},  // S' 1.6 limited to 1
    };
    for (const Case& c : cases)
        for (int slot = 152; slot <= 153; slot++)
        {
            const Map m(6, 2, 2, c.shift, c.sat, c.val);
            Pixels p(1);
            p.r[0] = c.in[0], p.g[0] = c.in[1], p.b[0] = c.in[2];
            if (slot == 152)
                Run152(p, 0, 1, m, 1.0f, false);
            else
                Run153(p, 0, 1, m, 1.0f, 1.0f, false);
            EXPECT_NEAR(p.r[0], c.out[0], 2e-6f) << slot << " shift " << c.shift;
            EXPECT_NEAR(p.g[0], c.out[1], 2e-6f) << slot << " shift " << c.shift;
            EXPECT_NEAR(p.b[0], c.out[2], 2e-6f) << slot << " shift " << c.shift;
        }
}

TEST(HueSatMap, InterpolatesAlongHueSaturationAndValue)
{
    // Hue divisions 6: value scale 1 + hue row index / 10 at full saturation.
    Map m(6, 2, 2, 0.0f, 1.0f, 1.0f);
    for (uint32 v = 0; v < 2; v++)
        for (uint32 h = 0; h <= 6; h++)
        {
            m.Set(v, h, 0, 0.0f, 1.0f, 1.0f);
            m.Set(v, h, 1, 0.0f, 1.0f, 0.5f + 0.05f * (real32)(h % 6) + 0.1f * (real32)v);
        }
    // Pixel (0.5, 0.125, 0): h = 0.25 (sector 0, a quarter of the way to row
    // 1), s = 1, v = 0.5.
    Pixels p(2);
    p.r[0] = 0.5f, p.g[0] = 0.125f, p.b[0] = 0.0f;
    p.r[1] = 0.5f, p.g[1] = 0.125f, p.b[1] = 0.0f;
    Run152(p, 0, 1, m, 1.0f, false);
    // scale = 0.5 + 0.25·0.05 = 0.5125 -> V' = 0.25625, hue and saturation kept.
    EXPECT_NEAR(p.r[0], 0.25625f, 1e-6f);
    EXPECT_NEAR(p.g[0], 0.0640625f, 1e-6f);
    EXPECT_NEAR(p.b[0], 0.0f, 1e-7f);
    // Slot 153 with value scale 1: vc = 0.5 -> half-way between value rows.
    Run153(p, 1, 1, m, 1.0f, 1.0f, false);
    EXPECT_NEAR(p.r[1], 0.5f * 0.5625f, 1e-6f);
}

TEST(HueSatMap, OverrangeKeepsValuesAboveOne)
{
    const Map m(6, 2, 2, 0.0f, 1.0f, 2.0f);
    Pixels p(2);
    p.r[0] = 0.8f, p.g[0] = 0.4f, p.b[0] = -0.2f; // negative raised to 0 first
    p.r[1] = 0.8f, p.g[1] = 0.4f, p.b[1] = -0.2f;
    Run152(p, 0, 1, m, 1.0f, true);
    EXPECT_NEAR(p.r[0], 1.6f, 1e-6f);
    EXPECT_NEAR(p.g[0], 0.8f, 1e-6f);
    EXPECT_EQ(p.b[0], 0.0f);
    Run152(p, 1, 1, m, 1.0f, false);
    EXPECT_NEAR(p.r[1], 1.0f, 1e-6f);
}

TEST(HueSatMap, OverrangeValueMapRoundTripsThroughCompression)
{
    const Map identity(6, 2, 3, 0.0f, 1.0f, 1.0f);
    Pixels p(5);
    const real32 in[5][3] = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {4.0f, 2.0f, 1.0f}, {0.3f, 0.6f, 0.9f},
        {100.0f, 50.0f, 0.5f}};
    for (int i = 0; i < 5; i++)
        p.r[i] = in[i][0], p.g[i] = in[i][1], p.b[i] = in[i][2];
    Run153(p, 0, 5, identity, 1.0f, 1.0f, true);
    EXPECT_EQ(p.r[0], 0.0f);
    for (int i = 1; i < 5; i++)
    {
        EXPECT_NEAR(p.r[i], in[i][0], 2e-5f * std::max(1.0f, in[i][0])) << i;
        EXPECT_NEAR(p.g[i], in[i][1], 2e-5f * std::max(1.0f, in[i][1])) << i;
        EXPECT_NEAR(p.b[i], in[i][2], 2e-5f * std::max(1.0f, in[i][2])) << i;
    }
}

TEST(HueSatMap, EncodedValueAxisSelectsDivisionBySRGBValue)
{
    // Value rows: scale 0.5 at v = 0, 1.0 at v = 1. A pixel of linear value
    // 0.2 encodes to about 0.484, so its scale is about 0.742 in the encoded
    // domain; without the tables it is 0.6 on the linear value.
    Map m(1, 2, 2, 0.0f, 1.0f, 1.0f);
    for (uint32 v = 0; v < 2; v++)
        for (uint32 h = 0; h <= 1; h++)
            for (uint32 s = 0; s < 2; s++)
                m.Set(v, h, s, 0.0f, 1.0f, v == 0 ? 0.5f : 1.0f);

    // Only the presence of the two tables matters; their entries are not read.
    const real32 enc[2] = {0.0f, 1.0f}, dec[2] = {0.0f, 1.0f};

    Pixels p(2);
    p.r[0] = p.g[0] = p.b[0] = 0.2f;
    p.r[1] = p.g[1] = p.b[1] = 0.2f;
    Run153(p, 0, 1, m, 1.0f, 1.0f, false, enc, dec);
    Run153(p, 1, 1, m, 1.0f, 1.0f, false);
    const real32 e = HueSatValEncodeSRGB(0.2f);
    EXPECT_NEAR(e, 0.4845f, 2e-3f);
    const real32 scale = 0.5f + 0.5f * e;
    EXPECT_NEAR(p.r[0], HueSatValDecodeSRGB(scale * e), 1e-6f);
    EXPECT_EQ(p.r[0], p.b[0]);
    EXPECT_NEAR(p.r[1], 0.2f * 0.6f, 1e-6f);
    // The decoding undoes the encoding closely.
    for (real32 x : {0.001f, 0.05f, 0.2f, 0.5f, 0.9f, 1.0f, 2.0f})
        EXPECT_NEAR(HueSatValDecodeSRGB(HueSatValEncodeSRGB(x)), x, 2e-3f * std::max(x, 0.05f))
            << x;
}

TEST(HueSatMap, NegativeAndNaNPixelsStayInsideTheTable)
{
    // Without the overrange flag a pixel whose channels are all negative has
    // negative positions; they are held at 0 rather than reading before the
    // table (the sanitizer build checks the reads).
    const Map m(6, 3, 3, 0.1f, 1.2f, 0.9f);
    Pixels p(3);
    p.r[0] = -0.5f, p.g[0] = -0.2f, p.b[0] = -0.9f;
    const real32 nan = std::numeric_limits<real32>::quiet_NaN();
    p.r[1] = nan, p.g[1] = 0.5f, p.b[1] = 0.2f;
    p.r[2] = nan, p.g[2] = nan, p.b[2] = nan;
    Pixels q = p;
    Run152(p, 0, 3, m, 1.0f, false);
    Run153(q, 0, 3, m, 1.0f, 1.0f, false);
    EXPECT_TRUE(std::isfinite(p.r[0]));
    EXPECT_TRUE(std::isfinite(q.r[0]));
}

TEST(HueSatMap, HueThatIsNotANumberLeavesThePixelAsTheFirstStepMadeIt)
{
    // A NaN hue shift makes the shifted hue NaN while the saturation stays
    // above 0: the pixel is written back after the raise to 0 and, for the
    // value map, after the compression (which is not undone).
    const real32 nan = std::numeric_limits<real32>::quiet_NaN();
    const Map m(6, 2, 2, nan, 1.0f, 1.0f);
    auto compress = [](real32 x) { return (x * 0.00390625f + 1.0f) * x / (x + 1.0f); };
    struct Case
    {
        bool over;
        real32 in[3];
    };
    const Case cases[] = {{true, {0.8f, -0.2f, 3.0f}}, {false, {0.8f, 0.2f, 0.4f}}};
    for (const Case& c : cases)
    {
        Pixels p(1), q(1);
        p.r[0] = q.r[0] = c.in[0], p.g[0] = q.g[0] = c.in[1], p.b[0] = q.b[0] = c.in[2];
        Run152(p, 0, 1, m, 1.0f, c.over);
        Run153(q, 0, 1, m, 1.0f, 1.0f, c.over);
        const real32* in = c.in;
        for (int k = 0; k < 3; k++)
        {
            const real32 raised = c.over ? std::max(in[k], 0.0f) : in[k];
            const real32 got152 = k == 0 ? p.r[0] : (k == 1 ? p.g[0] : p.b[0]);
            const real32 got153 = k == 0 ? q.r[0] : (k == 1 ? q.g[0] : q.b[0]);
            EXPECT_EQ(got152, raised) << c.over << " " << k;
            EXPECT_EQ(got153, c.over ? compress(raised) : raised) << c.over << " " << k;
        }
    }
}

TEST(HueSatMap, ZeroCountWritesNothing)
{
    const Map m(6, 2, 2, 1.0f, 0.5f, 0.5f);
    Pixels p(1);
    p.r[0] = 0.9f, p.g[0] = 0.1f, p.b[0] = 0.3f;
    Run152(p, 0, 0, m, 1.0f, false);
    Run153(p, 0, 0, m, 1.0f, 1.0f, false);
    EXPECT_EQ(p.r[0], 0.9f);
    EXPECT_EQ(p.g[0], 0.1f);
}

} // namespace
