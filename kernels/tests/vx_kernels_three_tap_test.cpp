#include "kernels/vx_kernels_three_tap.h"

#include "kernels/vx_kernel_suite.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Blur3, WeightsCases)
{
    // A row with one sample of border on each side; its values are not
    // short binary fractions, so the products round and the order of the
    // roundings shows in the last bit.
    for (uint32 count : {15u, 17u})
    {
        std::vector<real32> src(count + 2);
        for (uint32 i = 0; i < count + 2; i++)
            src[i] = (real32)(i % 7) * 0.1371f + 0.0123f;
        struct Case
        {
            real32 w;
        } cases[] = {{0.0f}, {1.0f / 3.0f}, {0.5f}, {0.2f}};
        for (const Case& k : cases)
        {
            std::vector<real32> h(count + 2, -1.0f), v(count + 2, -1.0f);
            RefBlur3Horizontal32(&src[1], &h[1], count, k.w);
            // The same row above and below: the vertical filter gives the
            // centre times f plus twice the row times w.
            std::vector<real32> block(3 * (count + 1));
            for (int r = 0; r < 3; r++)
                for (uint32 i = 0; i < count; i++)
                    block[r * (count + 1) + i] = src[1 + i] + (r == 1 ? 0.0f : 0.5f);
            RefBlur3Vertical32(&block[count + 1], &v[1], count, (int32)count + 1, k.w);
            const real32 f = 1.0f - (k.w + k.w);
            for (uint32 i = 0; i < count; i++)
            {
                EXPECT_EQ(h[1 + i], (src[i] + src[i + 2]) * k.w + src[i + 1] * f);
                const real32 outer = src[1 + i] + 0.5f;
                EXPECT_EQ(v[1 + i], (outer + outer) * k.w + src[1 + i] * f);
                if (k.w == 0.0f)
                {
                    EXPECT_EQ(h[1 + i], src[1 + i]);
                }
                if (k.w == 0.5f)
                {
                    EXPECT_EQ(h[1 + i], (src[i] + src[i + 2]) * 0.5f);
                }
            }
            EXPECT_EQ(h[0], -1.0f);
            EXPECT_EQ(h[count + 1], -1.0f);
            EXPECT_EQ(v[0], -1.0f);
            EXPECT_EQ(v[count + 1], -1.0f);
        }
    }
}

TEST(Blur3, ConstantPassesAndCountZeroWritesNothing)
{
    std::vector<real32> src(3 * 20, 0.3f), dst(20, -1.0f);
    RefBlur3Horizontal32(&src[21], dst.data(), 17, 0.25f);
    for (int i = 0; i < 17; i++)
        EXPECT_FLOAT_EQ(dst[i], 0.3f);
    std::fill(dst.begin(), dst.end(), -1.0f);
    RefBlur3Horizontal32(&src[21], dst.data(), 0, 0.25f);
    RefBlur3Vertical32(&src[21], dst.data(), 0, 20, 0.25f);
    for (real32 v : dst)
        EXPECT_EQ(v, -1.0f);
    // Through the table, with a negative row step.
    const std::vector<real32> rows = {0.1f, 9.0f, 0.3f, 9.0f, 0.7f};
    real32 out = 0;
    gVXKernelSuite.Blur3Vertical32(&rows[2], &out, 1, -2, 0.25f);
    EXPECT_EQ(out, (0.1f + 0.7f) * 0.25f + 0.3f * 0.5f);
    gVXKernelSuite.Blur3Horizontal32(&rows[2], &out, 1, 0.5f);
    EXPECT_EQ(out, 9.0f);
}

struct DiagCase
{
    const char* name;
    real32 centre;
    real32 diagMean; // all four diagonals
    real32 limit;
    real32 want;
};

class MosaicDiagonal : public ::testing::TestWithParam<DiagCase>
{
};

TEST_P(MosaicDiagonal, StepAndClamp)
{
    const DiagCase k = GetParam();
    const uint32 count = 5;
    std::vector<real32> above(count + 2, k.diagMean), below(count + 2, k.diagMean),
        centre(count, k.centre);
    std::vector<real32> d(count + 1, -1.0f);
    // Phase 1: positions 0, 2, 4 change; 1 and 3 are copied.
    RefMosaicDiagonalSmooth32(&above[1], centre.data(), &below[1], d.data(), count, true, k.limit);
    for (uint32 i = 0; i < count; i++)
    {
        if (i % 2 == 0)
        {
            EXPECT_NEAR(d[i], k.want, 1e-6) << i;
        }
        else
        {
            EXPECT_EQ(d[i], k.centre) << i;
        }
    }
    EXPECT_EQ(d[count], -1.0f);
    // Phase 0: the other positions.
    std::vector<real32> e(count, -1.0f);
    gVXKernelSuite.MosaicDiagonalSmooth32(&above[1], centre.data(), &below[1], e.data(), count,
                                          false, k.limit);
    for (uint32 i = 0; i < count; i++)
        EXPECT_EQ(e[i], i % 2 ? d[0] : k.centre) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MosaicDiagonal,
    ::testing::Values(
        DiagCase{"equal", 0.4f, 0.4f, 0.01f, 0.4f},
        // g = 0.05 > 2 limit: the step is the limit.
        DiagCase{"limited", 0.4f, 0.5f, 0.01f, 0.41f},
        // g = 0.05 <= 2 limit: g - g^2 / (4 limit) = 0.0375.
        DiagCase{"bent", 0.4f, 0.5f, 0.05f, 0.4375f},
        // g between limit and 2 limit still bends: 0.05 - 0.0025 / 0.16.
        DiagCase{"bentBeyondLimit", 0.4f, 0.5f, 0.04f, 0.434375f},
        DiagCase{"bentDown", 0.4f, 0.3f, 0.05f, 0.3625f},
        DiagCase{"limitedDown", 0.4f, 0.3f, 0.01f, 0.39f},
        // g = -0.05 between -2 limit and -limit: -0.05 + 0.0025 / 0.16.
        DiagCase{"bentDownBeyondLimit", 0.4f, 0.3f, 0.04f, 0.365625f},
        // g = 0 takes the falling branch: only the clamp at 0 applies, so a
        // sample above 1 stays.
        DiagCase{"zeroStepAboveOne", 1.5f, 1.5f, 0.05f, 1.5f},
        DiagCase{"clampHigh", 0.999f, 1.2f, 0.05f, 1.0f},
        DiagCase{"clampLow", 0.001f, -0.2f, 0.05f, 0.0f}),
    [](const ::testing::TestParamInfo<DiagCase>& info) { return info.param.name; });

TEST(MosaicDiagonalEdge, EachDiagonalCounts)
{
    // One diagonal at a time 0.4 above the others: g = 0.4 / 8 = 0.05,
    // with limit 0.05 a rise of 0.0375.
    for (int which = 0; which < 4; which++)
    {
        real32 above[3] = {0.4f, 0.9f, 0.4f}, below[3] = {0.4f, 0.9f, 0.4f};
        const real32 centre[1] = {0.4f};
        (which < 2 ? above : below)[which % 2 ? 2 : 0] = 0.8f;
        real32 d = -1;
        RefMosaicDiagonalSmooth32(above + 1, centre, below + 1, &d, 1, true, 0.05f);
        EXPECT_NEAR(d, 0.4375f, 1e-6) << which;
    }
}

TEST(MosaicDiagonalEdge, CountOneWithPhaseZeroOnlyCopies)
{
    const real32 above[3] = {1, 1, 1}, below[3] = {1, 1, 1}, centre[1] = {0.2f};
    real32 d[2] = {-1, -1};
    RefMosaicDiagonalSmooth32(above + 1, centre, below + 1, d, 1, false, 0.1f);
    EXPECT_EQ(d[0], 0.2f);
    EXPECT_EQ(d[1], -1.0f);
    RefMosaicDiagonalSmooth32(above + 1, centre, below + 1, d + 1, 0, true, 0.1f);
    EXPECT_EQ(d[1], -1.0f);
}

} // namespace
