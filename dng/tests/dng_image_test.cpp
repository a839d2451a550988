#include "dng/dng_image.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_simple_image.h"
#include "dng/tests/dng_expect_error.h"
#include "dng/tests/dng_test_images.h"

using dng_test::ExpectDngError;
using dng_test::tiled_image;

namespace
{

const dng_rect kBounds(3, -2, 8, 5); // 5 rows, 7 columns
constexpr uint32 kPlanes = 3;
constexpr uint16 kUntouched = 0xBEEF;

uint16 ImageValue(int32 r, int32 c, uint32 p)
{
    return (uint16)((r - kBounds.t) * 64 + (c - kBounds.l) * 4 + p + 1);
}

int32 Mod(int32 a, int32 m)
{
    return ((a % m) + m) % m;
}

// Where a position outside the bounds takes its pixel from, straight from
// the meaning of the options: the border band of `repeat` rows (columns)
// repeated periodically, anchored at the band; wrap takes columns modulo
// the width.
int32 SourceRow(int32 y, int32 repeatV)
{
    if (y < kBounds.t)
        return kBounds.t + Mod(y - kBounds.t, repeatV);
    if (y >= kBounds.b)
        return kBounds.b - repeatV + Mod(y - (kBounds.b - repeatV), repeatV);
    return y;
}

int32 SourceCol(int32 x, int32 repeatH, bool wrap)
{
    const int32 width = kBounds.r - kBounds.l;
    if (wrap && (x < kBounds.l || x >= kBounds.r))
        return kBounds.l + Mod(x - kBounds.l, width);
    if (x < kBounds.l)
        return kBounds.l + Mod(x - kBounds.l, repeatH);
    if (x >= kBounds.r)
        return kBounds.r - repeatH + Mod(x - (kBounds.r - repeatH), repeatH);
    return x;
}

uint16 Expected(uint32 edge, int32 y, int32 x, uint32 p, uint32 lastPlane, int32 repeatV,
                int32 repeatH)
{
    const bool inside = y >= kBounds.t && y < kBounds.b && x >= kBounds.l && x < kBounds.r;
    if (inside)
        return ImageValue(y, x, p);
    switch (edge)
    {
    case edge_none:
        return kUntouched;
    case edge_zero:
        return 0;
    case edge_repeat_zero_last:
        if (p == lastPlane)
            return 0;
        [[fallthrough]];
    case edge_repeat:
        return ImageValue(SourceRow(y, repeatV), SourceCol(x, repeatH, false), p);
    default:
        return ImageValue(SourceRow(y, repeatV), SourceCol(x, 1, true), p);
    }
}

std::unique_ptr<dng_image> MakeImage(bool tiled)
{
    std::unique_ptr<dng_image> image;
    dng_pixel_buffer layout;
    if (tiled)
    {
        auto t = std::make_unique<tiled_image>(
            kBounds, kPlanes, 3,
            dng_rect(kBounds.t - 1, kBounds.l - 2, kBounds.t + 2, kBounds.l + 1));
        layout = t->Layout();
        image = std::move(t);
    }
    else
    {
        auto s =
            std::make_unique<dng_simple_image>(kBounds, kPlanes, 3, gDefaultDNGMemoryAllocator);
        layout = s->Buffer();
        image = std::move(s);
    }
    for (int32 r = kBounds.t; r < kBounds.b; ++r)
        for (int32 c = kBounds.l; c < kBounds.r; ++c)
            for (uint32 p = 0; p < kPlanes; ++p)
                *layout.DirtyPixel_uint16(r, c, p) = ImageValue(r, c, p);
    return image;
}

struct EdgeCase
{
    uint32 edge;
    int32 repeatV;
    int32 repeatH;
};

// Every edge option over buffers that surround the image, cut its corners,
// lie wholly outside on each side, or lie inside, on a single-tile and a
// multi-tile image, with the buffer planes in two positions.
TEST(ImageGet, EdgeOptionsFillOutsideTheBounds)
{
    const EdgeCase edges[] = {
        {edge_none, 1, 1},   {edge_zero, 1, 1},   {edge_repeat, 1, 1},
        {edge_repeat, 2, 2}, {edge_repeat, 2, 3}, {edge_repeat_zero_last, 2, 2},
        {edge_wrap, 1, 1},
    };
    const dng_rect areas[] = {
        dng_rect(-4, -20, 15, 20), // surrounds the image, wraps twice
        dng_rect(1, -4, 5, 1),     // top-left corner
        dng_rect(6, 2, 11, 9),     // bottom-right corner
        dng_rect(4, -30, 6, -25),  // left, outside
        dng_rect(-3, 0, 1, 3),     // above, outside
        dng_rect(2, 5, 4, 7),      // right above, touching nothing
        dng_rect(4, -1, 7, 4),     // inside
        dng_rect(2, -3, 4, 6),     // one row above, reaching both sides
    };

    for (bool tiled : {false, true})
        for (const EdgeCase& e : edges)
            for (const dng_rect& area : areas)
                for (uint32 firstPlane : {0u, 1u})
                {
                    SCOPED_TRACE(testing::Message()
                                 << "tiled " << tiled << " edge " << e.edge << " repeat "
                                 << e.repeatV << "x" << e.repeatH << " area " << area.t << ","
                                 << area.l << "," << area.b << "," << area.r << " plane "
                                 << firstPlane);
                    std::unique_ptr<dng_image> image = MakeImage(tiled);
                    const uint32 planes = kPlanes - firstPlane;
                    std::vector<uint16> mem((size_t)area.W() * area.H() * planes, kUntouched);
                    dng_pixel_buffer buffer(area, firstPlane, planes, 3, pc_row_interleaved,
                                            mem.data());

                    image->Get(buffer, e.edge, e.repeatV, e.repeatH);

                    int failures = 0;
                    for (int32 y = area.t; y < area.b && failures < 5; ++y)
                        for (int32 x = area.l; x < area.r; ++x)
                            for (uint32 p = firstPlane; p < kPlanes; ++p)
                            {
                                const uint16 want =
                                    Expected(e.edge, y, x, p, kPlanes - 1, e.repeatV, e.repeatH);
                                const uint16 got = *buffer.ConstPixel_uint16(y, x, p);
                                if (got != want && ++failures < 5)
                                    ADD_FAILURE() << "(" << y << "," << x << "," << p << ") got "
                                                  << got << " want " << want;
                            }
                    if (tiled)
                    {
                        EXPECT_EQ(static_cast<tiled_image&>(*image).Outstanding(), 0);
                    }
                }
}

TEST(ImageGet, WrapTakesColumnsFromTheOppositeSide)
{
    // Ten columns: one left of the image and eleven left of it both show
    // the last column.
    dng_simple_image image(dng_rect(0, 0, 2, 10), 1, 1, gDefaultDNGMemoryAllocator);
    dng_pixel_buffer pixels = image.Buffer();
    for (int32 c = 0; c < 10; ++c)
        for (int32 r = 0; r < 2; ++r)
            *pixels.DirtyPixel_uint8(r, c) = (uint8)(r * 10 + c);
    std::vector<uint8> mem(2 * 12);
    dng_pixel_buffer buffer(dng_rect(0, -11, 2, 1), 0, 1, 1, pc_interleaved, mem.data());
    image.Get(buffer, edge_wrap);
    for (int32 r = 0; r < 2; ++r)
    {
        EXPECT_EQ(*buffer.ConstPixel_uint8(r, -1), r * 10 + 9);
        EXPECT_EQ(*buffer.ConstPixel_uint8(r, -11), r * 10 + 9);
        EXPECT_EQ(*buffer.ConstPixel_uint8(r, -10), r * 10 + 0);
    }
}

TEST(ImageGet, RejectedEdgeOptionsAfterReadingTheInside)
{
    std::unique_ptr<dng_image> image = MakeImage(false);
    std::vector<uint16> mem(9 * 3, kUntouched);
    dng_pixel_buffer inside(dng_rect(4, 0, 7, 3), 0, 3, 3, pc_interleaved, mem.data());
    ExpectDngError([&] { image->Get(inside, 5); }, dng_error_not_yet_implemented,
                   "Unsupported edge option");
    EXPECT_EQ(*inside.ConstPixel_uint16(5, 1, 2), ImageValue(5, 1, 2));

    ExpectDngError([&] { image->Get(inside, 6); }, dng_error_not_yet_implemented,
                   "Unsupported edge option");
    image->Get(inside, 9); // nothing outside: an unknown option is never looked at

    std::vector<uint16> outsideMem(4 * 3);
    dng_pixel_buffer outside(dng_rect(0, 0, 2, 2), 0, 3, 3, pc_interleaved, outsideMem.data());
    ExpectDngError([&] { image->Get(outside, 9); }, dng_error_unknown);
}

TEST(ImagePut, WritesOnlyInsideTheBoundsAndPlanes)
{
    for (bool tiled : {false, true})
    {
        std::unique_ptr<dng_image> image = MakeImage(tiled);
        // Four planes starting at plane 1: only planes 1 and 2 exist.
        const dng_rect area(1, -5, 6, 2);
        std::vector<uint16> mem((size_t)area.W() * area.H() * 4, 7);
        dng_pixel_buffer buffer(area, 1, 4, 3, pc_planar, mem.data());
        image->Put(buffer);

        std::vector<uint16> back((size_t)kBounds.W() * kBounds.H() * kPlanes);
        dng_pixel_buffer all(kBounds, 0, kPlanes, 3, pc_interleaved, back.data());
        image->Get(all);
        for (int32 r = kBounds.t; r < kBounds.b; ++r)
            for (int32 c = kBounds.l; c < kBounds.r; ++c)
                for (uint32 p = 0; p < kPlanes; ++p)
                {
                    const bool written = r < 6 && c < 2 && p >= 1;
                    EXPECT_EQ(*all.ConstPixel_uint16(r, c, p), written ? 7 : ImageValue(r, c, p))
                        << tiled << " " << r << "," << c << "," << p;
                }

        // A buffer whose first plane the image lacks writes nothing.
        dng_pixel_buffer beyond(area, 3, 1, 3, pc_planar, mem.data());
        image->Put(beyond);
    }
}

TEST(ImageCopy, CopyEqualAndSetConstantAcrossTilePatterns)
{
    std::unique_ptr<dng_image> src = MakeImage(false);
    tiled_image dst(kBounds, kPlanes, 3, dng_rect(0, -3, 2, 0));
    dst.SetConstant(5, kBounds);
    EXPECT_FALSE(dst.EqualArea(*src, kBounds, 0, kPlanes));

    const dng_rect area(4, -1, 8, 4);
    dst.CopyArea(*src, area, 1, 0, 2);
    for (int32 r = kBounds.t; r < kBounds.b; ++r)
        for (int32 c = kBounds.l; c < kBounds.r; ++c)
            for (uint32 p = 0; p < kPlanes; ++p)
            {
                const bool copied = r >= 4 && c >= -1 && c < 4 && p < 2;
                EXPECT_EQ(*dst.Layout().ConstPixel_uint16(r, c, p),
                          copied ? ImageValue(r, c, p + 1) : 5);
            }

    dst.CopyArea(*src, kBounds, 0, kPlanes);
    EXPECT_TRUE(dst.EqualArea(*src, kBounds, 0, kPlanes));
    EXPECT_TRUE(src->EqualArea(dst, kBounds, 0, kPlanes));
    *dst.Layout().DirtyPixel_uint16(7, 4, 2) ^= 1;
    EXPECT_FALSE(src->EqualArea(dst, kBounds, 0, kPlanes));
    EXPECT_TRUE(src->EqualArea(dst, kBounds, 0, 2));
    EXPECT_EQ(dst.Outstanding(), 0);

    ExpectDngError([&] { dst.CopyArea(*src, kBounds, 2, 0, 2); }, dng_error_unknown,
                   "CopyArea: src planes range");
    EXPECT_EQ(dst.Outstanding(), 0);
}

TEST(ImageBase, ConstructionLimitsAndUnsupportedOperations)
{
    struct Case
    {
        dng_rect bounds;
        uint32 planes, pixelType;
        const char* message; // null: accepted
    } cases[] = {
        {dng_rect(1u, 130000u), 1, 1, nullptr},
        {dng_rect(130000u, 1u), 1, 1, nullptr},
        {dng_rect(1u, 130001u), 1, 1, "dng_image bounds too large"},
        {dng_rect(130001u, 1u), 1, 1, "dng_image bounds too large"},
        {dng_rect(1u, 1u), 0, 1, ""},
        {dng_rect(1u, 1u), 1, 0, ""},
        {dng_rect(5, 5, 5, 9), 1, 1, ""},
    };
    for (const Case& c : cases)
    {
        auto make = [&] { tiled_image image(c.bounds, c.planes, c.pixelType, c.bounds); };
        if (!c.message)
            make();
        else
            ExpectDngError(make, dng_error_bad_format, *c.message ? c.message : nullptr);
    }

    tiled_image image(kBounds, 1, 3, kBounds);
    EXPECT_EQ(image.PixelRange(), 65535u);
    image.SetPixelType(8);
    EXPECT_EQ(image.PixelType(), 8u);
    ExpectDngError([&] { image.SetPixelType(11); }, dng_error_unknown,
                   "Cannot change pixel size for existing image");

    image.Trim(kBounds);
    image.Rotate(dng_orientation());
    image.Offset(dng_point());
    ExpectDngError([&] { image.Clone(); }, dng_error_unknown,
                   "Clone is not supported by this dng_image subclass");
    ExpectDngError([&] { image.Trim(dng_rect(1u, 1u)); }, dng_error_unknown,
                   "Trim is not support by this dng_image subclass");
    ExpectDngError([&] { image.Rotate(dng_orientation::FromTIFF(2)); }, dng_error_unknown,
                   "Rotate is not support by this dng_image subclass");
    ExpectDngError([&] { image.Offset(dng_point(0, 1)); }, dng_error_unknown,
                   "Offset is not support by this dng_image subclass");
}

} // namespace
