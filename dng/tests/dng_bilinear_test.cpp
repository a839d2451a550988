// Bilinear demosaic kernels built from colour filter patterns.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_bilinear.h"
#include "dng/tests/dng_expect_error.h"

namespace {

struct Tap
{
    int32 v, h;
    uint16 w;
};

dng_bilinear_pattern Pattern(int32 rows, int32 cols, std::initializer_list<uint8> colors,
                             uint32 layout = 1)
{
    dng_bilinear_pattern p;
    p.Size = dng_point(rows, cols);
    p.Layout = layout;
    auto it = colors.begin();
    for (int32 r = 0; r < rows; r++)
        for (int32 c = 0; c < cols; c++)
            p.Colors[r][c] = *it++;
    return p;
}

void ExpectKernel(const dng_bilinear_kernel_set& set, uint32 r, uint32 c,
                  const std::vector<Tap>& taps, int32 rowStep, int32 colStep)
{
    ASSERT_EQ(set.Counts[r][c], taps.size()) << "phase " << r << "," << c;
    const dng_bilinear_kernel& k = set.Kernels[r][c];
    for (size_t j = 0; j < taps.size(); j++)
    {
        EXPECT_EQ(k.Delta[j], dng_point(taps[j].v, taps[j].h)) << "phase " << r << "," << c;
        EXPECT_EQ(set.Weights16[r][c][j], taps[j].w) << "phase " << r << "," << c << " tap " << j;
        EXPECT_EQ(set.Offsets[r][c][j], taps[j].v * rowStep + taps[j].h * colStep);
        EXPECT_EQ(set.Weights32[r][c][j], taps[j].w / 256.0f);
    }
}

// R G / G B with colours 0, 1, 2.
const dng_bilinear_pattern kRGGB = Pattern(2, 2, {0, 1, 1, 2});

TEST(DngBilinearKernelSet, BayerRedPlane)
{
    auto set = std::make_unique<dng_bilinear_kernel_set>();
    set->Build(kRGGB, 0, 10, 1);
    EXPECT_EQ(set->Scale, dng_point(1, 1));
    EXPECT_EQ(set->PatRows, 2u);
    EXPECT_EQ(set->PatCols, 2u);
    ExpectKernel(*set, 0, 0, {{0, 0, 256}}, 10, 1);
    ExpectKernel(*set, 0, 1, {{0, -1, 128}, {0, 1, 128}}, 10, 1);
    ExpectKernel(*set, 1, 0, {{-1, 0, 128}, {1, 0, 128}}, 10, 1);
    ExpectKernel(*set, 1, 1, {{-1, -1, 64}, {-1, 1, 64}, {1, -1, 64}, {1, 1, 64}}, 10, 1);
}

TEST(DngBilinearKernelSet, BayerGreenPlaneUsesDirectNeighbours)
{
    auto set = std::make_unique<dng_bilinear_kernel_set>();
    set->Build(kRGGB, 1, -7, 3); // bottom-up buffer, 3 interleaved planes
    const std::vector<Tap> cross = {{-1, 0, 64}, {0, -1, 64}, {0, 1, 64}, {1, 0, 64}};
    ExpectKernel(*set, 0, 0, cross, -7, 3);
    ExpectKernel(*set, 1, 1, cross, -7, 3);
    ExpectKernel(*set, 0, 1, {{0, 0, 256}}, -7, 3);
}

TEST(DngBilinearKernelSet, GeneralRuleSplitsBetweenRowsAndColumns)
{
    // One site of the colour in a 2 x 3 pattern: the phase diagonal to it
    // takes 1/3 from each near tap and 1/6 from each far one.
    auto set = std::make_unique<dng_bilinear_kernel_set>();
    set->Build(Pattern(2, 3, {1, 0, 0, 0, 0, 0}), 1, 100, 1);
    ExpectKernel(*set, 1, 1, {{-1, -1, 85}, {-1, 2, 43}, {1, -1, 85}, {1, 2, 43}}, 100, 1);
}

TEST(DngBilinearKernelSet, ExpandedLayoutHalvesRowOffsets)
{
    // Layout 2 doubles the rows: a 4 x 2 grid with the red site only at
    // (0, 0). Phase (1, 0) takes 3/4 from the row above and 1/4 from three
    // rows below; on the buffer's own rows those are 0 and 2.
    auto set = std::make_unique<dng_bilinear_kernel_set>();
    set->Build(Pattern(2, 2, {0, 1, 1, 2}, 2), 0, 10, 1);
    EXPECT_EQ(set->Scale, dng_point(2, 1));
    EXPECT_EQ(set->PatRows, 4u);
    EXPECT_EQ(set->PatCols, 2u);
    ExpectKernel(*set, 0, 0, {{0, 0, 256}}, 10, 1);
    ExpectKernel(*set, 1, 0, {{0, 0, 192}, {2, 0, 64}}, 10, 1);
}

TEST(DngBilinearKernelSet, EveryLayoutGivesExactUnitKernels)
{
    const dng_bilinear_pattern patterns[] = {kRGGB, Pattern(2, 2, {1, 0, 2, 1}),
                                             Pattern(2, 4, {0, 1, 2, 1, 2, 1, 0, 1}),
                                             Pattern(3, 3, {0, 1, 2, 1, 2, 0, 2, 0, 1})};
    for (const dng_bilinear_pattern& base : patterns)
        for (uint32 layout = 1; layout <= 9; layout++)
            for (uint8 colour = 0; colour < 3; colour++)
            {
                dng_bilinear_pattern p = base;
                p.Layout = layout;
                auto set = std::make_unique<dng_bilinear_kernel_set>();
                try
                {
                    set->Build(p, colour, 64, 1);
                }
                catch (const dng_exception& e)
                {
                    // Parity layouts may drop every site of a colour.
                    EXPECT_EQ(e.ErrorCode(), dng_error_bad_format);
                    continue;
                }
                const uint32 expectRows = (uint32)p.Size.v * (layout == 2 || layout == 3 ? 2 : 1);
                const uint32 expectCols = (uint32)p.Size.h * (layout == 4 || layout == 5 ? 2 : 1);
                EXPECT_EQ(set->PatRows, expectRows);
                EXPECT_EQ(set->PatCols, expectCols);
                for (uint32 r = 0; r < set->PatRows; r++)
                    for (uint32 c = 0; c < set->PatCols; c++)
                    {
                        const uint32 n = set->Counts[r][c];
                        ASSERT_GE(n, 1u);
                        ASSERT_LE(n, kMaxBilinearTaps);
                        uint32 sum = 0;
                        for (uint32 j = 0; j < n; j++)
                        {
                            sum += set->Weights16[r][c][j];
                            const dng_point& d = set->Kernels[r][c].Delta[j];
                            EXPECT_EQ(set->Offsets[r][c][j], d.v * 64 + d.h);
                            if (j > 0)
                            {
                                const dng_point& e = set->Kernels[r][c].Delta[j - 1];
                                EXPECT_TRUE(e.v < d.v || (e.v == d.v && e.h <= d.h));
                            }
                        }
                        EXPECT_EQ(sum, 256u) << "layout " << layout << " colour " << (int)colour
                                             << " phase " << r << "," << c;
                    }
            }
}

TEST(DngBilinearKernelSet, RejectsLayoutsSizesAndMissingColours)
{
    auto set = std::make_unique<dng_bilinear_kernel_set>();
    dng_bilinear_pattern p = kRGGB;
    p.Layout = 10;
    dng_test::ExpectDngError([&] { set->Build(p, 0, 1, 1); }, dng_error_unknown);
    p.Layout = 0;
    dng_test::ExpectDngError([&] { set->Build(p, 0, 1, 1); }, dng_error_unknown);
    dng_test::ExpectDngError([&] { set->Build(kRGGB, 5, 1, 1); }, dng_error_bad_format);
    p = kRGGB;
    p.Size = dng_point(9, 2);
    dng_test::ExpectDngError([&] { set->Build(p, 0, 1, 1); }, dng_error_bad_format);
}

} // namespace
