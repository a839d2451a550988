// Row and column interleaving between normal and block layouts.

#include <memory>

#include <gtest/gtest.h>

#include "dng/dng_host.h"
#include "dng/dng_interleave.h"
#include "dng/dng_memory.h"
#include "dng/dng_simple_image.h"
#include "dng/tests/dng_expect_error.h"

namespace {

std::unique_ptr<dng_simple_image> MakeImage(uint32 h, uint32 w, uint32 planes, uint32 type = 3)
{
    auto image =
        std::make_unique<dng_simple_image>(dng_rect(h, w), planes, type, gDefaultDNGMemoryAllocator);
    image->SetConstant(0, image->Bounds());
    return image;
}

// A distinct value per pixel and plane (fits 16 bits for the sizes used).
uint16 Value(int32 r, int32 c, uint32 p, uint32 w)
{
    return (uint16)(((uint32)r * w + (uint32)c) * 2 + p);
}

void FillPattern(dng_simple_image& image)
{
    dng_dirty_tile_buffer buffer(image, image.Bounds());
    for (int32 r = 0; r < (int32)image.Height(); r++)
        for (int32 c = 0; c < (int32)image.Width(); c++)
            for (uint32 p = 0; p < image.Planes(); p++)
                *buffer.DirtyPixel_uint16(r, c, p) = Value(r, c, p, image.Width());
}

uint16 At(const dng_simple_image& image, int32 r, int32 c, uint32 p)
{
    dng_const_tile_buffer buffer(image, image.Bounds());
    return *buffer.ConstPixel_uint16(r, c, p);
}

// Where pixel (y, x) of the normal layout sits in the block layout.
int32 BlockPos(int32 y, uint32 size, uint32 factor)
{
    const int32 band = y % (int32)factor;
    const int32 base = (int32)(size / factor);
    const int32 extra = (int32)(size % factor);
    return band * base + std::min(band, extra) + y / (int32)factor;
}

struct Case
{
    uint32 h, w, rowFactor, colFactor;
    uint32 effRow, effCol; // factors as applied
};

class Interleave2DTest : public ::testing::TestWithParam<Case>
{
  protected:
    dng_host fHost;
};

TEST_P(Interleave2DTest, SplitsIntoBlocksAndBack)
{
    const Case c = GetParam();
    auto normal = MakeImage(c.h, c.w, 2);
    FillPattern(*normal);
    auto blocks = MakeImage(c.h, c.w, 2);
    Interleave2D(fHost, *normal, *blocks, c.rowFactor, c.colFactor, true);

    dng_const_tile_buffer got(*blocks, blocks->Bounds());
    for (int32 y = 0; y < (int32)c.h; y++)
        for (int32 x = 0; x < (int32)c.w; x++)
        {
            const int32 by = BlockPos(y, c.h, c.effRow);
            const int32 bx = BlockPos(x, c.w, c.effCol);
            for (uint32 p = 0; p < 2; p++)
                ASSERT_EQ(*got.ConstPixel_uint16(by, bx, p), Value(y, x, p, c.w))
                    << "pixel " << y << "," << x << " plane " << p;
        }

    auto back = MakeImage(c.h, c.w, 2);
    Interleave2D(fHost, *blocks, *back, c.rowFactor, c.colFactor, false);
    EXPECT_TRUE(back->EqualArea(*normal, normal->Bounds(), 0, 2));
}

INSTANTIATE_TEST_SUITE_P(Factors, Interleave2DTest,
                         ::testing::Values(Case{7, 5, 2, 3, 2, 3},      // uneven bands
                                           Case{7, 5, 1, 1, 1, 1},      // plain copy
                                           Case{7, 5, 7, 9, 1, 1},      // factors >= size
                                           Case{6, 4, 2, 2, 2, 2},      // Bayer split
                                           Case{6, 4, 0, 2, 1, 2},      // zero factor
                                           Case{600, 530, 3, 2, 3, 2})); // several tiles

TEST(Interleave2D, SevenRowsInTwoBands)
{
    dng_host host;
    auto normal = MakeImage(7, 1, 1);
    FillPattern(*normal);
    auto blocks = MakeImage(7, 1, 1);
    Interleave2D(host, *normal, *blocks, 2, 1, true);
    const int32 sourceRows[7] = {0, 2, 4, 6, 1, 3, 5};
    for (int32 r = 0; r < 7; r++)
        EXPECT_EQ(At(*blocks, r, 0, 0), Value(sourceRows[r], 0, 0, 1)) << r;
}

TEST(Interleave2D, RejectsMismatchedImages)
{
    dng_host host;
    auto base = MakeImage(4, 4, 2);
    auto otherSize = MakeImage(4, 5, 2);
    auto otherPlanes = MakeImage(4, 4, 1);
    auto otherType = MakeImage(4, 4, 2, 1);
    for (auto* other : {&otherSize, &otherPlanes, &otherType})
        dng_test::ExpectDngError([&] { Interleave2D(host, *base, **other, 2, 2, true); },
                                 dng_error_unknown, "Mismatched src and dst in Interleave2D");
}

} // namespace
