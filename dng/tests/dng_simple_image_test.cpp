#include "dng/dng_simple_image.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngError;

namespace
{

// A 2-plane 16-bit image whose samples name their position.
std::unique_ptr<dng_simple_image> MakeImage(const dng_rect& bounds)
{
    auto image = std::make_unique<dng_simple_image>(bounds, 2, 3, gDefaultDNGMemoryAllocator);
    dng_pixel_buffer buffer = image->Buffer();
    for (int32 r = bounds.t; r < bounds.b; ++r)
        for (int32 c = bounds.l; c < bounds.r; ++c)
            for (uint32 p = 0; p < 2; ++p)
                *buffer.DirtyPixel_uint16(r, c, p) =
                    (uint16)((r - bounds.t) * 256 + (c - bounds.l) * 2 + p);
    return image;
}

uint16 Sample(const dng_image& image, int32 r, int32 c, uint32 p)
{
    uint16 value = 0;
    dng_pixel_buffer one(dng_rect(r, c, r + 1, c + 1), p, 1, 3, pc_interleaved, &value);
    image.Get(one);
    return value;
}

uint16 Original(int32 r, int32 c, uint32 p)
{
    return (uint16)(r * 256 + c * 2 + p);
}

TEST(SimpleImage, TrimAndOffsetOnlyMoveTheDescription)
{
    auto image = MakeImage(dng_rect(0, 0, 100, 100));
    image->Trim(dng_rect(10, 20, 30, 60));
    EXPECT_EQ(image->Bounds(), dng_rect(0, 0, 20, 40));
    EXPECT_EQ(Sample(*image, 0, 0, 1), Original(10, 20, 1));
    EXPECT_EQ(Sample(*image, 19, 39, 0), Original(29, 59, 0));

    const void* before = image->Buffer().ConstPixel(0, 0, 0);
    image->Offset(dng_point(5, -7));
    EXPECT_EQ(image->Bounds(), dng_rect(5, -7, 25, 33));
    EXPECT_EQ(image->Buffer().ConstPixel(5, -7, 0), before);
    EXPECT_EQ(Sample(*image, 5, -7, 1), Original(10, 20, 1));

    ExpectDngError([&] { image->Offset(dng_point(0x7FFFFFF0, 0)); }, dng_error_unknown,
                   "Overflow in dng_rect constructor");
}

// Rotating by each orientation must show pixel (r, c) as the stored pixel
// the orientation's definition names, and rotating twice must equal one
// rotation by the composition.
TEST(SimpleImage, RotateMatchesOrientationAndComposition)
{
    const dng_rect bounds(4, 6, 6, 9); // 2 rows, 3 columns, not at the origin
    const int32 H = 2, W = 3;
    for (uint32 code = 1; code <= 8; ++code)
    {
        SCOPED_TRACE(code);
        const dng_orientation o = dng_orientation::FromTIFF(code);
        auto image = MakeImage(bounds);
        image->Rotate(o);

        const int32 newH = o.TransposesAxes() ? W : H;
        const int32 newW = o.TransposesAxes() ? H : W;
        EXPECT_EQ(image->Bounds(), dng_rect(4, 6, 4 + newH, 6 + newW));

        for (int32 r = 0; r < newH; ++r)
            for (int32 c = 0; c < newW; ++c)
            {
                int32 sr = o.TransposesAxes() ? c : r;
                int32 sc = o.TransposesAxes() ? r : c;
                if (o.MirrorsVertically())
                    sr = H - 1 - sr;
                if (o.MirrorsHorizontally())
                    sc = W - 1 - sc;
                EXPECT_EQ(Sample(*image, 4 + r, 6 + c, 1), Original(sr, sc, 1)) << r << "," << c;
            }

        for (uint32 second = 1; second <= 8; ++second)
        {
            const dng_orientation b = dng_orientation::FromTIFF(second);
            auto twice = MakeImage(bounds);
            twice->Rotate(o);
            twice->Rotate(b);
            auto once = MakeImage(bounds);
            once->Rotate(dng_orientation::Compose(o, b));
            ASSERT_EQ(twice->Bounds(), once->Bounds()) << second;
            EXPECT_TRUE(twice->EqualArea(*once, once->Bounds(), 0, 2)) << "then " << second;
        }
    }
}

TEST(SimpleImage, WrappedBufferSharesMemoryAndCloneCopies)
{
    std::vector<uint8> memory(3 * 4, 0);
    dng_pixel_buffer caller(dng_rect(2, 2, 5, 6), 0, 1, 1, pc_interleaved, memory.data());
    dng_simple_image wrapped(caller, gDefaultDNGMemoryAllocator);
    EXPECT_EQ(wrapped.Bounds(), caller.fArea);

    uint8 value = 42;
    dng_pixel_buffer one(dng_rect(3, 4, 4, 5), 0, 1, 1, pc_interleaved, &value);
    wrapped.Put(one);
    EXPECT_EQ(memory[1 * 4 + 2], 42);

    std::unique_ptr<dng_image> clone(wrapped.Clone());
    EXPECT_TRUE(clone->EqualArea(wrapped, wrapped.Bounds(), 0, 1));
    memory[0] = 9;
    EXPECT_FALSE(clone->EqualArea(wrapped, wrapped.Bounds(), 0, 1));
    EXPECT_EQ(Sample(*clone, 3, 4, 0), 42);
}

TEST(SimpleImage, PixelTypeAndAllocationFailures)
{
    auto image = MakeImage(dng_rect(0, 0, 2, 2));
    image->SetPixelType(8);
    EXPECT_EQ(image->Buffer().fPixelType, 8u);
    ExpectDngError([&] { image->SetPixelType(11); }, dng_error_unknown,
                   "Cannot change pixel size for existing image");
    EXPECT_EQ(image->Buffer().fPixelType, 8u);

    // 130000 x 130000 float samples: past 32 bits.
    ExpectDngError(
        [] { dng_simple_image(dng_rect(130000u, 130000u), 1, 11, gDefaultDNGMemoryAllocator); },
        dng_error_overflow, "Arithmetic overflow computing buffer size");
}

} // namespace
