// Merging of masked-table outputs at the mask values that matter: none, half
// and full coverage, alone and overlapping. A wrong remainder or a missing
// normalisation shows up as a tint or a brightness step at mask edges.

#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_reference_rgb_table.h"

namespace
{

constexpr real32 kIn[3] = {0.2f, 0.4f, 0.6f};
constexpr real32 kA[3] = {1.0f, 0.5f, 0.0f}; // first table's output
constexpr real32 kB[3] = {0.0f, 1.0f, 0.25f}; // second table's output

struct blend_case
{
    uint32 layers;
    real32 weightA, weightB;
    real32 want[3];
};

const blend_case kCases[] = {
    // One table: the input is kept where the mask is 0, replaced where it
    // is 1, and mixed half and half in between.
    {1, 0.0f, 0.0f, {0.2f, 0.4f, 0.6f}},
    {1, 0.5f, 0.0f, {0.6f, 0.45f, 0.3f}},
    {1, 1.0f, 0.0f, {1.0f, 0.5f, 0.0f}},
    // Two tables.
    {2, 0.0f, 0.0f, {0.2f, 0.4f, 0.6f}},
    {2, 0.5f, 0.0f, {0.6f, 0.45f, 0.3f}},
    {2, 0.0f, 1.0f, {0.0f, 1.0f, 0.25f}},
    // Halves that add up to full coverage leave nothing of the input.
    {2, 0.5f, 0.5f, {0.5f, 0.75f, 0.125f}},
    // Above full coverage the outputs are averaged by their weights.
    {2, 1.0f, 1.0f, {0.5f, 0.75f, 0.125f}},
    {2, 0.5f, 1.0f, {1.0f / 3.0f, 1.25f / 1.5f, 0.25f / 1.5f}},
    {2, 1.0f, 0.5f, {2.0f / 3.0f, 1.0f / 1.5f, 0.125f / 1.5f}},
};

TEST(MaskedTableBlend, MaskValuesNoneHalfAndFull)
{
    // All cases in one call, one per column on two rows (second row the
    // first row's cases again in reverse), so row and plane steps matter.
    constexpr uint32 kCols = sizeof(kCases) / sizeof(kCases[0]);
    constexpr int32 kRowStep = kCols + 3;       // padded image rows
    constexpr int32 kLayerRowStep = kCols + 1; // padded layer rows
    constexpr int32 kPlaneStep = 2 * kLayerRowStep;

    for (uint32 layers : {1u, 2u})
    {
        SCOPED_TRACE(layers);
        real32 r[2 * kRowStep], g[2 * kRowStep], b[2 * kRowStep];
        real32 planes[2 * 4 * kPlaneStep] = {};
        std::vector<const blend_case*> used[2];
        for (const blend_case& c : kCases)
            if (c.layers == layers)
                used[0].push_back(&c);
        used[1].assign(used[0].rbegin(), used[0].rend());
        const uint32 cols = (uint32)used[0].size();

        for (uint32 row = 0; row < 2; row++)
            for (uint32 col = 0; col < cols; col++)
            {
                const blend_case& c = *used[row][col];
                const int32 io = row * kRowStep + col;
                r[io] = kIn[0];
                g[io] = kIn[1];
                b[io] = kIn[2];
                const real32 weights[2] = {c.weightA, c.weightB};
                const real32* outputs[2] = {kA, kB};
                for (uint32 l = 0; l < layers; l++)
                    for (uint32 p = 0; p < 4; p++)
                        planes[(4 * l + p) * kPlaneStep + row * kLayerRowStep + col] =
                            p < 3 ? outputs[l][p] : weights[l];
            }

        BlendMaskedRGBTables(r, g, b, planes, planes + kPlaneStep, planes + 2 * kPlaneStep,
                             planes + 3 * kPlaneStep, layers, kRowStep, kLayerRowStep,
                             kPlaneStep, 2, cols);

        for (uint32 row = 0; row < 2; row++)
            for (uint32 col = 0; col < cols; col++)
            {
                const blend_case& c = *used[row][col];
                const int32 io = row * kRowStep + col;
                SCOPED_TRACE(testing::Message() << "weights " << c.weightA << ", " << c.weightB
                                                << " row " << row);
                EXPECT_NEAR(r[io], c.want[0], 1e-6f);
                EXPECT_NEAR(g[io], c.want[1], 1e-6f);
                EXPECT_NEAR(b[io], c.want[2], 1e-6f);
            }
    }
}

} // namespace
