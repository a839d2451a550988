#include "kernels/vx_kernels_symmetric_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Independent integer reference: explicit loops over both tap sides.
int16 RefBlurAt(const std::vector<int16>& buf, ptrdiff_t centre, ptrdiff_t tap, uint32 radius,
                const std::vector<int16>& w)
{
    int64 sum = (int64)w[0] * buf[centre];
    for (uint32 k = 1; k <= radius; k++)
    {
        sum += (int64)w[k] * buf[centre - (ptrdiff_t)k * tap];
        sum += (int64)w[k] * buf[centre + (ptrdiff_t)k * tap];
    }
    return (int16)(uint16)(uint32)(int32)((sum + 8192) >> 14);
}

// Weights summing to 16384 for a radius, falling with distance.
std::vector<int16> FallingWeights(uint32 radius)
{
    std::vector<int16> w(radius + 1);
    int32 rest = 16384;
    for (uint32 k = radius; k >= 1; k--)
    {
        w[k] = (int16)(16384 / (4 * (radius + 1)) / k + 7 * k);
        rest -= 2 * w[k];
    }
    w[0] = (int16)rest;
    return w;
}

struct BlurShape
{
    uint32 rows, cols, radius;
    uint32 start; // misaligns the first sample
};

class SymmetricBlurS16 : public ::testing::TestWithParam<BlurShape>
{
};

TEST_P(SymmetricBlurS16, RowsAndColumnsMatchReference)
{
    const BlurShape s = GetParam();
    const std::vector<int16> w = FallingWeights(s.radius);
    const int32 step = (int32)(s.cols + 2 * s.radius + 3);
    const uint32 bufRows = s.rows + 2 * s.radius;
    std::mt19937 rng(s.cols * 31 + s.radius);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16> src(s.start + (size_t)step * bufRows + s.radius + 8);
    for (auto& v : src)
        v = (int16)dist(rng);

    const int16 sentinel = 0x5a5a;
    const int32 dStep = (int32)s.cols + 1;
    std::vector<int16> dst(s.start + (size_t)dStep * s.rows + 1, sentinel);

    // Row pass: centre of the first output at (radius, radius).
    const ptrdiff_t origin = s.start + (ptrdiff_t)s.radius * step + s.radius;
    RefSymmetricBlurRowsS16(src.data() + origin, dst.data() + s.start, s.rows, s.cols, step,
                            dStep, s.radius, w.data());
    for (uint32 y = 0; y < s.rows; y++)
    {
        for (uint32 x = 0; x < s.cols; x++)
            ASSERT_EQ(dst[s.start + y * dStep + x],
                      RefBlurAt(src, origin + (ptrdiff_t)y * step + x, 1, s.radius, w))
                << y << "," << x;
        EXPECT_EQ(dst[s.start + y * dStep + s.cols], sentinel);
    }

    std::fill(dst.begin(), dst.end(), sentinel);
    RefSymmetricBlurColumnsS16(src.data() + origin, dst.data() + s.start, s.rows, s.cols, step,
                               dStep, s.radius, w.data());
    for (uint32 y = 0; y < s.rows; y++)
    {
        for (uint32 x = 0; x < s.cols; x++)
            ASSERT_EQ(dst[s.start + y * dStep + x],
                      RefBlurAt(src, origin + (ptrdiff_t)y * step + x, step, s.radius, w))
                << y << "," << x;
        EXPECT_EQ(dst[s.start + y * dStep + s.cols], sentinel);
    }
    for (uint32 i = 0; i < s.start; i++)
        EXPECT_EQ(dst[i], sentinel);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SymmetricBlurS16,
                         ::testing::Values(BlurShape{3, 15, 0, 0}, BlurShape{2, 17, 1, 1},
                                           BlurShape{4, 15, 2, 3}, BlurShape{3, 17, 5, 1},
                                           BlurShape{2, 33, 6, 0}, BlurShape{5, 8, 9, 2},
                                           BlurShape{1, 1, 3, 1}));

TEST(SymmetricBlurS16Cases, ImpulseConstantAndWrap)
{
    // Radius 1, weights 8192/4096: an impulse spreads as 4096, 8192, 4096.
    {
        const int16 w[] = {8192, 4096};
        const int16 src[] = {0, 0, 16384, 0, 0};
        int16 dst[3];
        RefSymmetricBlurRowsS16(src + 1, dst, 1, 3, 5, 3, 1, w);
        EXPECT_EQ(dst[0], 4096);
        EXPECT_EQ(dst[1], 8192);
        EXPECT_EQ(dst[2], 4096);
    }
    // The noise-reduction weights keep a constant row constant.
    {
        const int16 w[] = {6554, 4096, 819};
        std::vector<int16> src(21, -12345);
        std::vector<int16> dst(17);
        RefSymmetricBlurRowsS16(src.data() + 2, dst.data(), 1, 17, 21, 17, 2, w);
        for (int16 v : dst)
            EXPECT_EQ(v, -12345);
    }
    // Exact halves round up, also below zero (an arithmetic shift, not a
    // division): 1 and -1 under the centre weight 8192 give sums of
    // +-8192, and 3 gives 24576. Random data almost never lands on a half.
    {
        const int16 w[] = {8192, 4096};
        const int16 src[] = {0, 1, 0, -1, 0, 3, 0};
        int16 dst[5];
        RefSymmetricBlurRowsS16(src + 1, dst, 1, 5, 7, 5, 1, w);
        const int16 want[] = {1, 0, 0, 1, 2};
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(dst[i], want[i]) << i;
        int16 col[5];
        RefSymmetricBlurColumnsS16(src + 1, col, 5, 1, 1, 1, 1, w);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(col[i], want[i]) << i;
    }
    // Weights whose sum leaves the range wrap instead of saturating.
    {
        const int16 w[] = {32767, -8192};
        const int16 src[] = {0, 32767, 0};
        int16 dst[1];
        RefSymmetricBlurRowsS16(src + 1, dst, 1, 1, 3, 1, 1, w);
        const int32 sum = 32767 * 32767;
        EXPECT_EQ(dst[0], (int16)(uint16)(uint32)((sum + 8192) >> 14));
        EXPECT_LT(dst[0], 0); // wrapped
    }
}

TEST(SymmetricBlurS16Cases, ColumnPassWithNegativeStepAndZeroCounts)
{
    const int16 w[] = {8192, 4096};
    // Three stored rows; a negative source step walks them bottom-up.
    const int16 src[] = {100, 200, 300, 400, 500, 600, 700, 800, 900};
    int16 dst[3] = {};
    RefSymmetricBlurColumnsS16(src + 3, dst, 1, 3, -3, 3, 1, w);
    EXPECT_EQ(dst[0], 400);
    EXPECT_EQ(dst[1], 500);

    int16 untouched[4] = {7, 7, 7, 7};
    RefSymmetricBlurRowsS16(src + 1, untouched, 0, 3, 3, 3, 1, w);
    RefSymmetricBlurColumnsS16(src + 3, untouched, 1, 0, 3, 3, 1, w);
    for (int16 v : untouched)
        EXPECT_EQ(v, 7);
}

// ---------------------------------------------------------------------------
// Detail sharpening

struct SharpenCase
{
    int16 p, q, r;
    int32 a, t, c, d, e, f;
    int16 expected;
};

class DetailSharpen : public ::testing::TestWithParam<SharpenCase>
{
};

TEST_P(DetailSharpen, SampleResult)
{
    const SharpenCase k = GetParam();
    // 17 copies so any multi-sample path sees the same case at every position.
    std::vector<int16> P(17, k.p), Q(17, k.q), R(17, k.r), D(18, 0x1111);
    RefDetailSharpenS16(P.data(), Q.data(), R.data(), D.data() + 1, 17, k.a, k.t, k.c, k.d, k.e,
                        k.f);
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(D[i + 1], k.expected) << i;
    EXPECT_EQ(D[0], 0x1111);
    // In place over P gives the same.
    RefDetailSharpenS16(P.data(), Q.data(), R.data(), P.data(), 17, k.a, k.t, k.c, k.d, k.e, k.f);
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(P[i], k.expected) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetailSharpen,
    ::testing::Values(
        // Plain gain: u = 1000 passes through.
        SharpenCase{0, 0, 1000, 256, 0, 256, 0, 0, 0, 1000},
        // Dead zone of 300.
        SharpenCase{0, 0, 1000, 256, 300, 256, 0, 0, 0, 700},
        // |F| <= t leaves g.
        SharpenCase{500, 0, 700, 256, 300, 256, 0, 0, 0, 500},
        // Negative detail with a dead zone.
        SharpenCase{0, 0, -1000, 256, 300, 256, 0, 0, 0, -700},
        // Highlight roll-off above 24576.
        SharpenCase{24000, 0, 25000, 256, 0, 256, 0, 0, 0, 24948},
        // z exactly 24576 is already compressed: 4576 becomes 4575.
        SharpenCase{20000, 0, 24576, 256, 0, 256, 0, 0, 0, 24575},
        // Shadow roll-off: a step of 1000 at -30000 becomes 676.
        SharpenCase{-30000, 0, -29000, 256, 0, 256, 0, 0, 0, -30000 + 676},
        // Just above the shadow knee (unsigned 4268): no roll-off.
        SharpenCase{-28500, 0, -27500, 256, 0, 256, 0, 0, 0, -27500},
        // Blend c = 0 takes Q as the base of the detail: u = r - q.
        SharpenCase{0, 1000, 1500, 256, 0, 0, 0, 0, 0, 500},
        // Flat smoothing: |u| = 100 < e = 1000, k = min((64·900 + 16) >> 5, 256) = 256,
        // s = 100, g = 0 + ((100·d + 128) >> 8) with d = 128 -> 50; then w = 100.
        SharpenCase{0, 0, 100, 256, 0, 256, 128, 1000, 64, 150},
        // Not flat: |u| >= e leaves g = p.
        SharpenCase{0, 0, 2000, 256, 0, 256, 256, 1000, 64, 2000},
        // A detail of -65535 saturates to -32768: white falls to the middle.
        SharpenCase{32767, 0, -32768, 256, 0, 256, 0, 0, 0, -1},
        // Half gain of a saturated detail: without the clamp u would be -65535.
        SharpenCase{32767, 0, -32768, 128, 0, 256, 0, 0, 0, 16383}));

TEST(DetailSharpenCases, ZeroCountWritesNothing)
{
    int16 p = 1, q = 2, r = 3, d = 99;
    RefDetailSharpenS16(&p, &q, &r, &d, 0, 256, 0, 256, 0, 0, 0);
    EXPECT_EQ(d, 99);
}

// ---------------------------------------------------------------------------
// Float blurs

real32 RefFloatTap(const real32* c, ptrdiff_t tap, uint32 radius, const real32* w)
{
    double sum = (double)w[0] * c[0];
    for (uint32 k = 1; k <= radius; k++)
        sum += (double)w[k] * ((double)c[-(ptrdiff_t)k * tap] + (double)c[(ptrdiff_t)k * tap]);
    return (real32)sum;
}

class SymmetricBlur32 : public ::testing::TestWithParam<BlurShape>
{
};

TEST_P(SymmetricBlur32, RowsAndColumnsMatchReference)
{
    const BlurShape s = GetParam();
    std::vector<real32> w(s.radius + 1);
    for (uint32 k = 0; k <= s.radius; k++)
        w[k] = 1.0f / (real32)(k + 2);
    const int32 step = (int32)(s.cols + 2 * s.radius + 1);
    std::mt19937 rng(s.cols + 7 * s.radius);
    std::uniform_real_distribution<real32> dist(-1.0f, 2.0f);
    std::vector<real32> src(s.start + (size_t)step * (s.rows + 2 * s.radius) + 4);
    for (auto& v : src)
        v = dist(rng);
    const ptrdiff_t origin = s.start + (ptrdiff_t)s.radius * step + s.radius;
    const int32 dStep = (int32)s.cols + 2;
    std::vector<real32> dst(s.start + (size_t)dStep * s.rows, -7.0f);

    for (int pass = 0; pass < 2; pass++)
    {
        std::fill(dst.begin(), dst.end(), -7.0f);
        const ptrdiff_t tap = pass == 0 ? 1 : step;
        if (pass == 0)
            RefSymmetricBlurRows32(src.data() + origin, dst.data() + s.start, s.rows, s.cols, step,
                                   dStep, s.radius, w.data());
        else
            RefSymmetricBlurColumns32(src.data() + origin, dst.data() + s.start, s.rows, s.cols,
                                      step, dStep, s.radius, w.data());
        for (uint32 y = 0; y < s.rows; y++)
        {
            for (uint32 x = 0; x < s.cols; x++)
            {
                const real32 expect =
                    RefFloatTap(src.data() + origin + (ptrdiff_t)y * step + x, tap, s.radius, w.data());
                ASSERT_NEAR(dst[s.start + y * dStep + x], expect,
                            1e-5f * (1.0f + std::fabs(expect)) * (real32)(s.radius + 1))
                    << pass << ": " << y << "," << x;
            }
            EXPECT_EQ(dst[s.start + y * dStep + s.cols], -7.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SymmetricBlur32,
                         ::testing::Values(BlurShape{3, 15, 0, 1}, BlurShape{2, 17, 1, 0},
                                           BlurShape{3, 15, 3, 3}, BlurShape{2, 17, 5, 2},
                                           BlurShape{2, 19, 12, 1}));

TEST(SymmetricBlur32Cases, CopyAndQuarterWeights)
{
    const real32 src[] = {1.0f, 5.0f, 2.0f, 8.0f, 3.0f};
    real32 dst[5];
    const real32 one[] = {1.0f};
    RefSymmetricBlurRows32(src, dst, 1, 5, 5, 5, 0, one);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(dst[i], src[i]);

    const real32 quarter[] = {0.5f, 0.25f};
    RefSymmetricBlurRows32(src + 1, dst, 1, 3, 5, 3, 1, quarter);
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(dst[i], (src[i] + 2.0f * src[i + 1] + src[i + 2]) / 4.0f);

    real32 untouched = 3.0f;
    RefSymmetricBlurColumns32(src + 1, &untouched, 0, 1, 1, 1, 0, one);
    EXPECT_EQ(untouched, 3.0f);
}

// Axis-clamped blur: layout (row, axis position, column) with column step 1.
real32 RefAxis(const std::vector<real32>& s, uint32 row, int64 a, uint32 col, uint32 n,
               int32 rowStep, int32 axisStep, uint32 radius, const real32* w)
{
    auto at = [&](int64 p) {
        p = std::min(std::max(p, (int64)0), (int64)n - 1);
        return (double)s[(size_t)row * rowStep + (size_t)p * axisStep + col];
    };
    double sum = w[0] * at(a);
    for (uint32 k = 1; k <= radius; k++)
        sum += (double)w[k] * (at(a - k) + at(a + k));
    return (real32)sum;
}

TEST(SymmetricBlurAxisClamped32, EdgesRepeatAndMatchReference)
{
    struct Case
    {
        uint32 rows, cols, n, radius;
    };
    for (const Case c : {Case{2, 15, 16, 8}, Case{1, 17, 1, 3}, Case{3, 15, 5, 2}, Case{2, 3, 7, 0}})
    {
        const int32 axisStep = (int32)c.cols + 1;
        const int32 rowStep = axisStep * (int32)c.n + 2;
        std::vector<real32> src((size_t)rowStep * c.rows), dst((size_t)rowStep * c.rows, -9.0f);
        std::mt19937 rng(c.n);
        std::uniform_real_distribution<real32> dist(0.0f, 1.0f);
        for (auto& v : src)
            v = dist(rng);
        std::vector<real32> w(c.radius + 1);
        for (uint32 k = 0; k <= c.radius; k++)
            w[k] = 0.3f / (real32)(k + 1);
        RefSymmetricBlurAxisClamped32(src.data(), dst.data(), c.rows, c.cols, c.n, rowStep,
                                      axisStep, rowStep, axisStep, c.radius, w.data());
        for (uint32 r = 0; r < c.rows; r++)
            for (uint32 a = 0; a < c.n; a++)
            {
                for (uint32 x = 0; x < c.cols; x++)
                {
                    const real32 expect =
                        RefAxis(src, r, a, x, c.n, rowStep, axisStep, c.radius, w.data());
                    ASSERT_NEAR(dst[(size_t)r * rowStep + (size_t)a * axisStep + x], expect, 1e-5f)
                        << c.n << " " << r << " " << a << " " << x;
                }
                EXPECT_EQ(dst[(size_t)r * rowStep + (size_t)a * axisStep + c.cols], -9.0f);
            }
        if (c.n == 1)
        {
            // One position: every output is (w0 + 2Σw)·src.
            real32 total = w[0];
            for (uint32 k = 1; k <= c.radius; k++)
                total += 2.0f * w[k];
            EXPECT_NEAR(dst[3], total * src[3], 1e-6f);
        }
    }
}

} // namespace
