// Float bit-depth limiting: the two reductions on single values, and the
// image task that applies them with a scale.

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "dng/dng_bit_depth.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_simple_image.h"
#include "dng/tests/dng_expect_error.h"

namespace {

constexpr real32 kInf = std::numeric_limits<real32>::infinity();
constexpr real32 kNaN = std::numeric_limits<real32>::quiet_NaN();

// Bitwise equality, so that -0 and +0 are told apart.
::testing::AssertionResult SameBits(real32 got, real32 want)
{
    if (std::memcmp(&got, &want, 4) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << " (signbit " << std::signbit(got)
                                         << "), want " << want << " (signbit "
                                         << std::signbit(want) << ")";
}

struct Case
{
    real32 in;
    real32 out;
};

TEST(LimitFloatToHalf, RoundsTiesAwayAndClampsOverflow)
{
    const Case cases[] = {
        {1.0f, 1.0f},
        {1.0f + 0x1p-11f, 1.0f + 0x1p-10f}, // exactly halfway: away from zero
        {-(1.0f + 0x1p-11f), -(1.0f + 0x1p-10f)},
        {1.0f + 0x1p-12f, 1.0f},
        {65519.0f, 65504.0f},
        {65520.0f, 65504.0f},
        {kInf, 65504.0f},
        {-kInf, -65504.0f},
        {1.0e30f, 65504.0f},
        {kNaN, 0.0f},
        {-kNaN, 0.0f},
        {0x1p-26f, 0.0f},
        {-0x1p-26f, -0.0f},
        {0x1p-25f, 0x1p-24f},      // tie at the bottom of the subnormals
        {3.0f * 0x1p-26f, 0x1p-24f},
        {5.0f * 0x1p-25f, 3.0f * 0x1p-24f}, // 2.5 units rounds away to 3
        {0x1p-14f, 0x1p-14f},
        {0x1p-14f - 0x1p-30f, 0x1p-14f}, // rounds up into the normal range
        {0.0f, 0.0f},
        {-0.0f, -0.0f},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(LimitFloatToHalf(c.in), c.out)) << "in " << c.in;
}

TEST(LimitFloatTo24, TruncatesTowardZero)
{
    const Case cases[] = {
        {1.0f + 0x1p-17f, 1.0f},
        {1.0f + 0x1p-16f, 1.0f + 0x1p-16f},
        {-(1.0f + 0x1p-16f + 0x1p-17f), -(1.0f + 0x1p-16f)},
        {-1.5f, -1.5f},
        {0x1p-70f, 0x1p-70f},
        {1.25f * 0x1p-78f, 0x1p-78f},
        {0x1p-79f, 0.0f},
        {-0x1p-79f, -0.0f},
        {(1.0f + 0x1p-10f) * 0x1p-63f, (1.0f + 0x1p-10f) * 0x1p-63f}, // subnormal, kept
        {(1.0f + 0x1p-20f) * 0x1p-63f, 0x1p-63f},                     // subnormal, cut
        {0x1p64f, 0x1.ffffp63f},
        {-kInf, -0x1.ffffp63f},
        {kNaN, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(LimitFloatTo24(c.in), c.out)) << "in " << c.in;
}

class LimitFloatBitDepthTest : public ::testing::Test
{
  protected:
    std::unique_ptr<dng_simple_image> MakeImage(uint32 planes, uint32 pixelType = 11)
    {
        auto image = std::make_unique<dng_simple_image>(dng_rect(3, 5), planes, pixelType,
                                                        gDefaultDNGMemoryAllocator);
        image->SetConstant(0, image->Bounds());
        return image;
    }

    static void Fill(dng_simple_image& image, const real32* values, uint32 count)
    {
        dng_dirty_tile_buffer buffer(image, image.Bounds());
        uint32 k = 0;
        for (int32 r = 0; r < 3; r++)
            for (int32 c = 0; c < 5; c++)
                for (uint32 p = 0; p < image.Planes(); p++)
                    *buffer.DirtyPixel_real32(r, c, p) = values[k++ % count];
    }

    static real32 At(const dng_simple_image& image, int32 r, int32 c, uint32 p)
    {
        dng_const_tile_buffer buffer(image, image.Bounds());
        return *buffer.ConstPixel_real32(r, c, p);
    }

    dng_host fHost;
};

TEST_F(LimitFloatBitDepthTest, ScalesThenReducesEveryPlane)
{
    const real32 values[4] = {0.5f, 1.0f + 0x1p-11f, 40000.0f, -0.25f};
    for (uint32 planes : {1u, 3u})
    {
        struct Run
        {
            uint32 depth;
            real32 scale;
        };
        for (const Run run : {Run{32, 2.0f}, Run{16, 1.0f}, Run{16, 2.0f}, Run{24, 1.0f}})
        {
            auto src = MakeImage(planes);
            auto dst = MakeImage(planes);
            Fill(*src, values, 4);
            LimitFloatBitDepth(fHost, *src, *dst, run.depth, run.scale);
            uint32 k = 0;
            for (int32 r = 0; r < 3; r++)
                for (int32 c = 0; c < 5; c++)
                    for (uint32 p = 0; p < planes; p++)
                    {
                        real32 want = values[k++ % 4] * run.scale;
                        if (run.depth == 16)
                            want = LimitFloatToHalf(want);
                        else if (run.depth == 24)
                            want = LimitFloatTo24(want);
                        EXPECT_TRUE(SameBits(At(*dst, r, c, p), want))
                            << planes << " planes, depth " << run.depth << " scale " << run.scale;
                    }
        }
    }
}

TEST_F(LimitFloatBitDepthTest, InPlaceAtFullDepthChangesNothing)
{
    const real32 values[3] = {0.1f, 1.0f + 0x1p-20f, -3.0f};
    auto image = MakeImage(3);
    Fill(*image, values, 3);
    LimitFloatBitDepth(fHost, *image, *image, 32, 1.0f);
    EXPECT_TRUE(SameBits(At(*image, 0, 0, 0), 0.1f));
    EXPECT_TRUE(SameBits(At(*image, 0, 0, 1), 1.0f + 0x1p-20f));
    EXPECT_TRUE(SameBits(At(*image, 2, 4, 2), values[(3 * 5 * 3 - 1) % 3]));

    LimitFloatBitDepth(fHost, *image, *image, 16, 1.0f);
    EXPECT_TRUE(SameBits(At(*image, 0, 0, 1), 1.0f));
}

TEST_F(LimitFloatBitDepthTest, RejectsImagesItCannotReadAsFloats)
{
    auto floats = MakeImage(3);
    auto shorts = MakeImage(3, 3);
    auto onePlane = MakeImage(1);
    for (auto* pair : {&shorts, &onePlane})
        dng_test::ExpectDngError([&] { LimitFloatBitDepth(fHost, **pair, *floats, 16, 1.0f); },
                                 dng_error_unknown,
                                 "Mismatched src and dst in LimitFloatBitDepth");
}

} // namespace
