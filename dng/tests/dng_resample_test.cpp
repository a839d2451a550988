// Resampling: the bicubic kernel, coordinate and weight tables, and the
// resampling task on constant images, ramps and across tilings/threads.

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_host.h"
#include "dng/dng_resample.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"
#include "dng/tests/dng_test_images.h"

using dng_test::ExpectDngError;

namespace {

std::unique_ptr<dng_simple_image> MakeImage(const dng_rect& bounds, uint32 planes, uint32 type)
{
    return std::make_unique<dng_simple_image>(bounds, planes, type, gDefaultDNGMemoryAllocator);
}

template <typename F>
void Fill(dng_pixel_buffer& b, F value)
{
    for (uint32 p = 0; p < b.fPlanes; p++)
        for (int32 r = b.fArea.t; r < b.fArea.b; r++)
            for (int32 c = b.fArea.l; c < b.fArea.r; c++)
            {
                const real64 v = value(r, c, p);
                switch (b.fPixelType)
                {
                    case ttByte: *b.DirtyPixel_uint8(r, c, p) = (uint8)v; break;
                    case ttShort: *b.DirtyPixel_uint16(r, c, p) = (uint16)v; break;
                    default: *b.DirtyPixel_real32(r, c, p) = (real32)v; break;
                }
            }
}

real64 At(const dng_pixel_buffer& b, int32 r, int32 c, uint32 p = 0)
{
    switch (b.fPixelType)
    {
        case ttByte: return *b.ConstPixel_uint8(r, c, p);
        case ttShort: return *b.ConstPixel_uint16(r, c, p);
        default: return *b.ConstPixel_real32(r, c, p);
    }
}

TEST(DngResampleBicubic, KernelValues)
{
    const dng_resample_function& k = dng_resample_bicubic::Get();
    EXPECT_EQ(&k, &dng_resample_bicubic::Get());
    EXPECT_DOUBLE_EQ(k.Extent(), 2.0);
    struct point
    {
        real64 x, w;
    };
    for (const point& p : {point{0.0, 1.0}, point{1.0, 0.0}, point{-1.0, 0.0}, point{2.0, 0.0},
                           point{2.5, 0.0}, point{0.5, 1.25 * 0.125 - 2.25 * 0.25 + 1.0},
                           point{-1.5, ((-0.75 * 1.5 + 3.75) * 1.5 - 6.0) * 1.5 + 3.0}})
        EXPECT_DOUBLE_EQ(k.Evaluate(p.x), p.w) << p.x;
}

TEST(DngResampleCoords, MapsCentresAndPads)
{
    dng_resample_coords same;
    same.Initialize(5, 3, 10, 10, gDefaultDNGMemoryAllocator);
    ASSERT_EQ(same.Count(), 16u);
    for (int32 i = 0; i < 10; i++)
        EXPECT_EQ(same.Coords(3 + i)[0], (i + 5) * 128);
    for (int32 i = 10; i < 16; i++)
        EXPECT_EQ(same.Coords(3 + i)[0], 14 * 128); // padding repeats the last entry

    dng_resample_coords half;
    half.Initialize(0, 0, 10, 5, gDefaultDNGMemoryAllocator);
    // Destination pixel i covers source 2i..2i+1: centre 2i + 0.5.
    for (int32 i = 0; i < 5; i++)
        EXPECT_EQ(half.Coords(i)[0], (2 * i) * 128 + 64);

    dng_resample_coords up;
    up.Initialize(0, 0, 3, 4, gDefaultDNGMemoryAllocator);
    EXPECT_EQ(up.Coords(0)[0], (int32)std::lround((0.75 * 0.5 - 0.5) * 128)); // -16
    EXPECT_EQ(up.Coords(0)[0], -16);

    dng_resample_coords huge;
    ExpectDngError([&] { huge.Initialize(0, 0, 1, 0xFFFFFFFFu, gDefaultDNGMemoryAllocator); },
                   dng_error_overflow, "Arithmetic overflow computing size for coordinate buffer");
}

TEST(DngResampleWeights, RadiusStepAndExactSums)
{
    struct weight_case
    {
        real64 scale;
        uint32 radius;
        uint32 step;
    };
    const weight_case cases[] = {
        {1.0, 2, 8}, {2.5, 2, 8}, {0.5, 4, 8}, {0.3, 7, 16}, {0.25, 8, 16}, {0.1, 20, 40},
    };
    for (const weight_case& wc : cases)
    {
        dng_resample_weights w;
        w.Initialize(wc.scale, dng_resample_bicubic::Get(), gDefaultDNGMemoryAllocator);
        EXPECT_EQ(w.Radius(), wc.radius) << wc.scale;
        EXPECT_EQ(w.Step(), wc.step) << wc.scale;
        for (uint32 p = 0; p < dng_resample_weights::kPhases; p++)
        {
            int32 sum16 = 0;
            real64 sum32 = 0;
            for (uint32 i = 0; i < w.Step(); i++)
            {
                sum16 += w.Weights16(p)[i];
                sum32 += w.Weights32(p)[i];
                if (i >= w.Width())
                {
                    ASSERT_EQ(w.Weights16(p)[i], 0);
                    ASSERT_EQ(w.Weights32(p)[i], 0.0f);
                }
            }
            ASSERT_EQ(sum16, 16384) << wc.scale << " phase " << p;
            ASSERT_NEAR(sum32, 1.0, 1e-5) << wc.scale << " phase " << p;
        }
    }

    // Equal sizes, phase 0: the centre tap only.
    dng_resample_weights one;
    one.Initialize(1.0, dng_resample_bicubic::Get(), gDefaultDNGMemoryAllocator);
    const int16* w0 = one.Weights16(0);
    EXPECT_EQ(std::vector<int16>(w0, w0 + 4), (std::vector<int16>{0, 16384, 0, 0}));
    EXPECT_EQ(one.Weights32(0)[1], 1.0f);

    // Half a pixel: symmetric taps.
    const real32* wh = one.Weights32(64);
    EXPECT_FLOAT_EQ(wh[0], wh[3]);
    EXPECT_FLOAT_EQ(wh[1], wh[2]);

    dng_resample_weights bad;
    ExpectDngError([&] { bad.Initialize(0.0, dng_resample_bicubic::Get(), gDefaultDNGMemoryAllocator); },
                   dng_error_overflow, "Arithmetic overflow computing fWeightStep");
}

TEST(DngResampleWeights2D, SumsAndLayout)
{
    dng_resample_weights_2d w;
    w.Initialize(dng_resample_bicubic::Get(), gDefaultDNGMemoryAllocator);
    EXPECT_EQ(w.Radius(), 2u);
    EXPECT_EQ(w.ColStep(), 16u);
    EXPECT_EQ(w.RowStep(), 512u);
    for (uint32 py = 0; py < 32; py++)
        for (uint32 px = 0; px < 32; px++)
        {
            int32 sum = 0;
            for (uint32 j = 0; j < 16; j++)
                sum += w.Weights16(py, px)[j];
            ASSERT_EQ(sum, 16384) << py << "," << px;
        }
    // Phase (0, 0) is the identity at window (1, 1).
    for (uint32 j = 0; j < 16; j++)
        EXPECT_EQ(w.Weights16(0, 0)[j], j == 5 ? 16384 : 0) << j;
    // Separable: phase (0, px) is the one-dimensional row in the centre row.
    dng_resample_weights one;
    one.Initialize(1.0, dng_resample_bicubic::Get(), gDefaultDNGMemoryAllocator);
    for (uint32 c = 0; c < 4; c++)
        EXPECT_NEAR(w.Weights32(0, 16)[4 + c], one.Weights32(64)[c], 1e-6);
}

// A resampling task that lets tiny areas be split and tiles be small.
class small_tile_resample : public dng_resample_task
{
  public:
    small_tile_resample(const dng_image& src, dng_image& dst, const dng_point& maxTile)
        : dng_resample_task(src, dst, src.Bounds(), dst.Bounds(), dng_resample_bicubic::Get())
    {
        fMinTaskArea = 0;
        if (maxTile.v)
            fMaxTileSize = maxTile;
    }
};

struct size_case
{
    uint32 type;
    dng_rect src;
    dng_rect dst;
};

const size_case kSizes[] = {
    {ttShort, dng_rect(40, 52), dng_rect(20, 26)},  // halve
    {ttShort, dng_rect(40, 52), dng_rect(40, 52)},  // same
    {ttShort, dng_rect(30, 20), dng_rect(71, 45)},  // enlarge, odd sizes
    {ttShort, dng_rect(64, 50), dng_rect(13, 37)},  // shrink one way, grow the other
    {ttFloat, dng_rect(40, 52), dng_rect(17, 23)},
    {ttFloat, dng_rect(21, 33), dng_rect(50, 60)},
    {ttByte, dng_rect(40, 52), dng_rect(19, 31)},
};

TEST(DngResampleTask, ConstantStaysConstant)
{
    for (const size_case& sc : kSizes)
    {
        dng_host host;
        auto src = MakeImage(sc.src, 2, sc.type);
        auto dst = MakeImage(sc.dst, 2, sc.type);
        const real64 level[2] = {sc.type == ttFloat ? 0.3 : sc.type == ttByte ? 200 : 40000,
                                 sc.type == ttFloat ? 1.0 : sc.type == ttByte ? 255 : 65535};
        Fill(const_cast<dng_pixel_buffer&>(src->Buffer()),
             [&](int32, int32, uint32 p) { return level[p]; });
        host.ResampleImage(*src, *dst);
        for (uint32 p = 0; p < 2; p++)
            for (int32 r = 0; r < sc.dst.b; r++)
                for (int32 c = 0; c < sc.dst.r; c++)
                {
                    if (sc.type == ttFloat)
                        ASSERT_NEAR(At(dst->Buffer(), r, c, p), level[p], 1e-6);
                    else
                        ASSERT_EQ(At(dst->Buffer(), r, c, p), level[p]) << r << "," << c;
                }
    }
}

TEST(DngResampleTask, RampStaysARamp)
{
    for (const size_case& sc : kSizes)
    {
        if (sc.type == ttByte)
            continue;
        dng_host host;
        auto src = MakeImage(sc.src, 1, sc.type);
        auto dst = MakeImage(sc.dst, 1, sc.type);
        const real64 full = sc.type == ttFloat ? 1.0 : 65535.0;
        // value = a + b * row + c * col, kept inside the range.
        const real64 a = 0.1 * full;
        const real64 b = 0.35 * full / sc.src.H();
        const real64 cc = 0.45 * full / sc.src.W();
        Fill(const_cast<dng_pixel_buffer&>(src->Buffer()),
             [&](int32 r, int32 c, uint32) { return a + b * r + cc * c; });
        host.ResampleImage(*src, *dst);

        const real64 sy = (real64)sc.src.H() / sc.dst.H();
        const real64 sx = (real64)sc.src.W() / sc.dst.W();
        // Away from the borders (where the edge repeat bends the ramp) the
        // bicubic reproduces a linear function up to quantisation.
        for (int32 r = 0; r < sc.dst.b; r++)
            for (int32 c = 0; c < sc.dst.r; c++)
            {
                const real64 y = sy * (r + 0.5) - 0.5;
                const real64 x = sx * (c + 0.5) - 0.5;
                const real64 margin = 2.0 / std::min(1.0, 1.0 / std::max(sy, sx)) + 1;
                if (y < margin || x < margin || y > sc.src.H() - 1 - margin ||
                    x > sc.src.W() - 1 - margin)
                    continue;
                const real64 want = a + b * y + cc * x;
                ASSERT_NEAR(At(dst->Buffer(), r, c), want, 0.002 * full)
                    << sc.src.H() << "x" << sc.src.W() << " -> " << r << "," << c;
            }
    }
}

TEST(DngResampleTask, SameSizeCopies)
{
    dng_host host;
    auto src = MakeImage(dng_rect(9, 14), 1, ttShort);
    auto dst = MakeImage(dng_rect(9, 14), 1, ttShort);
    Fill(const_cast<dng_pixel_buffer&>(src->Buffer()),
         [](int32 r, int32 c, uint32) { return (r * 7919 + c * 104729) % 65536; });
    host.ResampleImage(*src, *dst);
    for (int32 r = 0; r < 9; r++)
        for (int32 c = 0; c < 14; c++)
            ASSERT_EQ(At(dst->Buffer(), r, c), At(src->Buffer(), r, c));
}

TEST(DngResampleTask, MixedRangesUseFloat)
{
    // 8-bit into 16-bit: different pixel ranges, so the values pass through
    // float normalisation and 200 becomes 200 * 257.
    dng_host host;
    auto src = MakeImage(dng_rect(16, 16), 1, ttByte);
    auto dst = MakeImage(dng_rect(8, 8), 1, ttShort);
    Fill(const_cast<dng_pixel_buffer&>(src->Buffer()), [](int32, int32, uint32) { return 200; });
    host.ResampleImage(*src, *dst);
    for (int32 r = 0; r < 8; r++)
        for (int32 c = 0; c < 8; c++)
            ASSERT_EQ(At(dst->Buffer(), r, c), 200 * 257);
}

TEST(DngResampleTask, IdenticalForAnyTilingAndThreadCount)
{
    for (uint32 type : {(uint32)ttShort, (uint32)ttFloat})
    {
        const dng_rect srcBounds(61, 83);
        const dng_rect dstBounds(29, 47);
        dng_test::tiled_image src(srcBounds, 2, type, dng_rect(0, 0, 13, 17));
        const real64 unit = type == ttFloat ? 1.0 / 60000.0 : 1.0;
        Fill(src.Layout(), [unit](int32 r, int32 c, uint32 p) {
            return ((r * 977 + c * 331 + (int32)p * 5003) % 60000) * unit;
        });

        auto reference = MakeImage(dstBounds, 2, type);
        {
            small_tile_resample task(src, *reference, dng_point());
            dng_area_task::Perform(task, dstBounds, &gDefaultDNGMemoryAllocator, nullptr,
                                   nullptr);
        }

        struct run
        {
            dng_rect cell;
            dng_point maxTile;
            uint32 threads;
        };
        for (const run& rn : {run{dng_rect(0, 0, 5, 7), dng_point(8, 8), 1},
                              run{dng_rect(0, 0, 11, 9), dng_point(16, 8), 3},
                              run{dng_rect(0, 0, 29, 47), dng_point(), 8},
                              run{dng_rect(0, 0, 6, 40), dng_point(8, 24), 8}})
        {
            dng_test::tiled_image dst(dstBounds, 2, type, rn.cell);
            small_tile_resample task(src, dst, rn.maxTile);
            dng_area_task::PerformThreaded(task, dstBounds, rn.threads,
                                           &gDefaultDNGMemoryAllocator, nullptr, nullptr);
            EXPECT_EQ(dst.Outstanding(), 0);
            for (uint32 p = 0; p < 2; p++)
                for (int32 r = 0; r < dstBounds.b; r++)
                    for (int32 c = 0; c < dstBounds.r; c++)
                        ASSERT_EQ(At(dst.Layout(), r, c, p), At(reference->Buffer(), r, c, p))
                            << "type " << type << " threads " << rn.threads << " at " << r
                            << "," << c << "," << p;
        }
    }
}

TEST(DngResampleTask, SubRectangles)
{
    // Resampling one part of the source into one part of the destination
    // leaves the rest of the destination alone.
    dng_host host;
    auto src = MakeImage(dng_rect(20, 20), 1, ttShort);
    auto dst = MakeImage(dng_rect(20, 20), 1, ttShort);
    Fill(const_cast<dng_pixel_buffer&>(src->Buffer()),
         [](int32 r, int32, uint32) { return r < 12 ? 1000 : 9000; });
    Fill(const_cast<dng_pixel_buffer&>(dst->Buffer()), [](int32, int32, uint32) { return 7; });
    ResampleImageWithKernel(host, *src, *dst, dng_rect(0, 0, 8, 20), dng_rect(2, 4, 6, 14),
                            dng_resample_bicubic::Get());
    for (int32 r = 0; r < 20; r++)
        for (int32 c = 0; c < 20; c++)
        {
            const bool inside = r >= 2 && r < 6 && c >= 4 && c < 14;
            // The halving kernel reaches rows 3..10 of the source, all 1000.
            ASSERT_EQ(At(dst->Buffer(), r, c), inside ? 1000 : 7) << r << "," << c;
        }
}

} // namespace
