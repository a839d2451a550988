// Mosaic description: parsing, four-colour Bayer, reduction choices and
// sizes, and both demosaic paths on small RGGB images.

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_matrix.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_shared.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngError;

namespace {

// R G / G B with colour codes 0, 1, 2 and a 100 x 120 crop.
dng_mosaic_info RGGB()
{
    dng_mosaic_info m;
    m.fCFAPatternSize = dng_point(2, 2);
    m.fCFAPattern[0][0] = 0;
    m.fCFAPattern[0][1] = 1;
    m.fCFAPattern[1][0] = 1;
    m.fCFAPattern[1][1] = 2;
    m.fColorPlanes = 3;
    m.fCFAPlaneColor[0] = 0;
    m.fCFAPlaneColor[1] = 1;
    m.fCFAPlaneColor[2] = 2;
    m.fStage2Size = dng_point(100, 120);
    m.fDefaultCropPixels = dng_point(100, 120);
    return m;
}

std::unique_ptr<dng_simple_image> MakeImage(const dng_rect& bounds, uint32 planes, uint32 type)
{
    return std::make_unique<dng_simple_image>(bounds, planes, type, gDefaultDNGMemoryAllocator);
}

TEST(DngMosaicInfo, SetFourColorBayer)
{
    struct four_case
    {
        uint8 pattern[4]; // (0,0) (0,1) (1,0) (1,1)
        bool ok;
        int32 row, col;   // the cell that takes the new colour
    };
    const four_case cases[] = {
        {{0, 1, 1, 2}, true, 1, 0},  // red at (0,0)
        {{1, 0, 2, 1}, true, 1, 1},  // red at (0,1)
        {{1, 2, 0, 1}, true, 0, 0},  // red at (1,0)
        {{2, 1, 1, 0}, true, 0, 1},  // red at (1,1)
        {{0, 1, 2, 1}, false, 0, 0}, // greens in one column
        {{1, 1, 0, 2}, false, 0, 0}, // greens in one row
    };
    for (const four_case& fc : cases)
    {
        dng_mosaic_info m = RGGB();
        m.fCFAPattern[0][0] = fc.pattern[0];
        m.fCFAPattern[0][1] = fc.pattern[1];
        m.fCFAPattern[1][0] = fc.pattern[2];
        m.fCFAPattern[1][1] = fc.pattern[3];
        const dng_mosaic_info before = m;
        EXPECT_EQ(m.SetFourColorBayer(), fc.ok);
        if (!fc.ok)
        {
            EXPECT_EQ(m.fColorPlanes, 3u);
            EXPECT_EQ(std::memcmp(m.fCFAPattern, before.fCFAPattern, sizeof(m.fCFAPattern)), 0);
            continue;
        }
        EXPECT_EQ(m.fColorPlanes, 4u);
        EXPECT_EQ(m.fCFAPlaneColor[3], 3); // smallest code not used by 0, 1, 2
        EXPECT_EQ(m.fCFAPattern[fc.row][fc.col], 3);
        int greens = 0;
        for (int r = 0; r < 2; r++)
            for (int c = 0; c < 2; c++)
                greens += m.fCFAPattern[r][c] == 1;
        EXPECT_EQ(greens, 1);
    }

    dng_mosaic_info three = RGGB();
    three.fCFAPatternSize = dng_point(2, 4);
    EXPECT_FALSE(three.SetFourColorBayer());

    // The new code skips every code already in use.
    dng_mosaic_info codes = RGGB();
    codes.fCFAPlaneColor[0] = 1;
    codes.fCFAPlaneColor[1] = 0;
    codes.fCFAPlaneColor[2] = 3;
    codes.fCFAPattern[0][0] = 1;
    codes.fCFAPattern[0][1] = 0;
    codes.fCFAPattern[1][0] = 0;
    codes.fCFAPattern[1][1] = 3;
    ASSERT_TRUE(codes.SetFourColorBayer());
    EXPECT_EQ(codes.fCFAPlaneColor[3], 2);
}

TEST(DngMosaicInfo, CoverageMinimumAndSizes)
{
    const dng_mosaic_info m = RGGB();
    EXPECT_FALSE(m.DownScaleCoversAllColors(dng_point(1, 1)));
    EXPECT_FALSE(m.DownScaleCoversAllColors(dng_point(1, 2))); // one row: no blue at row 0
    EXPECT_TRUE(m.DownScaleCoversAllColors(dng_point(2, 2)));
    EXPECT_TRUE(m.DownScaleCoversAllColors(dng_point(3, 5)));
    EXPECT_FALSE(m.DownScaleCoversAllColors(dng_point(0, 4)));

    // A one-row pattern of three colours: two columns see only two of them.
    dng_mosaic_info rows = RGGB();
    rows.fCFAPatternSize = dng_point(1, 3);
    rows.fCFAPattern[0][0] = 0;
    rows.fCFAPattern[0][1] = 1;
    rows.fCFAPattern[0][2] = 2;
    EXPECT_FALSE(rows.DownScaleCoversAllColors(dng_point(1, 2)));
    EXPECT_TRUE(rows.DownScaleCoversAllColors(dng_point(1, 3)));

    struct size_case
    {
        dng_point factor;
        dng_point size;
        bool meets50;
    };
    const size_case sizes[] = {
        {dng_point(1, 1), dng_point(100, 120), true},
        {dng_point(2, 2), dng_point(50, 60), true},
        {dng_point(3, 3), dng_point(33, 40), false},    // (100 + 1) / 3, (120 + 1) / 3
        {dng_point(2, 3), dng_point(50, 40), true},
        {dng_point(64, 64), dng_point(2, 2), false},
        {dng_point(200, 1), dng_point(0, 0), false},
        {dng_point(65, 2), dng_point(0, 0), false},
        {dng_point(2, 65), dng_point(0, 0), false},
        {dng_point(0, 2), dng_point(0, 0), false},
    };
    for (const size_case& sc : sizes)
    {
        EXPECT_EQ(m.DownScaledSize(sc.factor), sc.size) << sc.factor.v << "x" << sc.factor.h;
        EXPECT_EQ(m.DownScaleMeetsMinimum(sc.factor, 50), sc.meets50)
            << sc.factor.v << "x" << sc.factor.h;
    }
    // 64 is allowed, and the reduced size is never below 1.
    EXPECT_TRUE(m.DownScaleMeetsMinimum(dng_point(64, 64), 1));
    EXPECT_EQ(m.DownScaledSize(dng_point(64, 64)), dng_point(2, 2));

    // Layout stretches the full size.
    struct layout_case
    {
        uint32 layout;
        dng_point scale;
    };
    for (const layout_case& lc : {layout_case{1, dng_point(1, 1)}, layout_case{2, dng_point(2, 1)},
                                  layout_case{3, dng_point(2, 1)}, layout_case{4, dng_point(1, 2)},
                                  layout_case{5, dng_point(1, 2)}, layout_case{6, dng_point(1, 1)},
                                  layout_case{9, dng_point(1, 1)}})
    {
        dng_mosaic_info l = RGGB();
        l.fCFALayout = lc.layout;
        EXPECT_EQ(l.LayoutScale(), lc.scale);
        EXPECT_EQ(l.DownScaledSize(dng_point(1, 1)),
                  dng_point(100 * lc.scale.v, 120 * lc.scale.h));
    }
}

TEST(DngMosaicInfo, ChooseDownScale)
{
    struct choose_case
    {
        real64 aspect;
        dng_point crop;
        uint32 minSize, prefSize;
        real64 cropFactor;
        dng_point expected;
    };
    const choose_case cases[] = {
        {1.0, dng_point(4000, 6000), 0, 0, 1.0, dng_point(1, 1)},      // no preferred size
        {1.0, dng_point(4000, 6000), 0, 5000, 1.0, dng_point(1, 1)},   // full size is closer
        {1.0, dng_point(4000, 6000), 0, 3000, 1.0, dng_point(2, 2)},   // 3000 exactly
        {1.0, dng_point(4000, 6000), 0, 1600, 1.0, dng_point(4, 4)},   // 1500 beats 2000
        {1.0, dng_point(4000, 6000), 0, 1750, 1.0, dng_point(4, 4)},   // 2000 vs 1500: tie moves on
        {1.0, dng_point(4000, 6000), 2500, 100, 1.0, dng_point(2, 2)}, // minimum stops at 2
        {1.0, dng_point(4000, 6000), 4000, 100, 1.0, dng_point(1, 1)}, // (2, 2) below minimum
        {1.0, dng_point(4000, 6000), 0, 1500, 2.0, dng_point(8, 8)},   // 750 after crop factor
        {1.0, dng_point(4000, 6000), 0, 1, 1.0, dng_point(64, 64)},    // stops at the limit
        {2.0, dng_point(2000, 6000), 0, 1500, 1.0, dng_point(8, 4)},   // v steps by 2; (2, 1) lacks blue
        {0.5, dng_point(4000, 3000), 0, 1000, 1.0, dng_point(4, 8)},   // h steps by 2
    };
    for (const choose_case& cc : cases)
    {
        dng_mosaic_info m = RGGB();
        m.fPixelAspect = cc.aspect;
        m.fDefaultCropPixels = cc.crop;
        EXPECT_EQ(m.ChooseDownScale(cc.minSize, cc.prefSize, cc.cropFactor), cc.expected)
            << "aspect " << cc.aspect << " min " << cc.minSize << " pref " << cc.prefSize;
    }

    // With a vertical step of 2 only (2, 1), (4, 2), ... are tried; a
    // one-colour pattern accepts (2, 1).
    dng_mosaic_info mono = RGGB();
    mono.fCFAPatternSize = dng_point(1, 1);
    mono.fColorPlanes = 1;
    mono.fPixelAspect = 2.0;
    mono.fDefaultCropPixels = dng_point(2000, 1000);
    EXPECT_EQ(mono.ChooseDownScale(0, 1000, 1.0), dng_point(2, 1));
    EXPECT_EQ(mono.ChooseDownScale(0, 500, 1.0), dng_point(4, 2));

    dng_mosaic_info none;
    EXPECT_EQ(none.ChooseDownScale(0, 100, 1.0), dng_point(1, 1));
}

TEST(DngFastInterpolator, RGGBBlocksAverageEachColour)
{
    dng_host host;
    dng_mosaic_info m = RGGB();
    m.fStage2Size = dng_point(6, 8);
    auto src = MakeImage(dng_rect(6, 8), 1, ttShort);
    dng_pixel_buffer& s = const_cast<dng_pixel_buffer&>(src->Buffer());
    for (int32 r = 0; r < 6; r++)
        for (int32 c = 0; c < 8; c++)
            *s.DirtyPixel_uint16(r, c) = (uint16)(1000 * (r % 2) + 100 * (c % 2) + r * 8 + c);

    auto dst = MakeImage(dng_rect(3, 4), 3, ttShort);
    dng_matrix transforms[3];
    m.Interpolate(host, *src, *dst, dng_point(2, 2), 0, transforms);
    for (int32 r = 0; r < 3; r++)
        for (int32 c = 0; c < 4; c++)
        {
            const uint32 red = *s.ConstPixel_uint16(2 * r, 2 * c);
            const uint32 g1 = *s.ConstPixel_uint16(2 * r, 2 * c + 1);
            const uint32 g2 = *s.ConstPixel_uint16(2 * r + 1, 2 * c);
            const uint32 blue = *s.ConstPixel_uint16(2 * r + 1, 2 * c + 1);
            EXPECT_EQ(*dst->Buffer().ConstPixel_uint16(r, c, 0), red);
            EXPECT_EQ(*dst->Buffer().ConstPixel_uint16(r, c, 1), (g1 + g2 + 1) / 2);
            EXPECT_EQ(*dst->Buffer().ConstPixel_uint16(r, c, 2), blue);
        }
    for (const dng_matrix& t : transforms)
    {
        ASSERT_EQ(t.Rows(), 3u);
        EXPECT_DOUBLE_EQ(t[0][0], 0.5);
        EXPECT_DOUBLE_EQ(t[1][1], 0.5);
        EXPECT_DOUBLE_EQ(t[2][2], 1.0);
        EXPECT_DOUBLE_EQ(t[0][1], 0.0);
    }

    // A (1, 1) interpolation leaves the transforms alone.
    dng_matrix untouched[3];
    auto full = MakeImage(dng_rect(6, 8), 3, ttShort);
    m.Interpolate(host, *src, *full, dng_point(1, 1), 0, untouched);
    EXPECT_TRUE(untouched[0].IsEmpty());

    // A factor whose block misses a colour gives that plane 0.
    auto strip = MakeImage(dng_rect(6, 8), 3, ttShort);
    m.InterpolateDownScaled(host, *src, *strip, dng_point(1, 1), 0);
    EXPECT_EQ(*strip->Buffer().ConstPixel_uint16(0, 0, 2), 0);
    EXPECT_EQ(*strip->Buffer().ConstPixel_uint16(0, 0, 0), *s.ConstPixel_uint16(0, 0));
}

TEST(DngMosaicInfo, FlatFieldStaysFlat)
{
    struct flat_case
    {
        uint32 type;
        uint32 layout;
        dng_point downScale;
        dng_point size;
    };
    const flat_case cases[] = {
        {ttShort, 1, dng_point(1, 1), dng_point(37, 45)},
        {ttFloat, 1, dng_point(1, 1), dng_point(37, 45)},
        {ttShort, 1, dng_point(2, 2), dng_point(19, 23)},
        {ttShort, 1, dng_point(4, 6), dng_point(10, 8)},
        {ttShort, 2, dng_point(1, 1), dng_point(74, 45)},
        {ttShort, 4, dng_point(1, 1), dng_point(37, 90)},
        {ttShort, 1, dng_point(1, 1), dng_point(300, 290)}, // several sub-tiles
    };
    for (const flat_case& fc : cases)
    {
        dng_host host;
        dng_mosaic_info m = RGGB();
        m.fCFALayout = fc.layout;
        m.fStage2Size = dng_point(fc.size.v / m.LayoutScale().v, fc.size.h / m.LayoutScale().h);
        if (fc.downScale != dng_point(1, 1))
            m.fStage2Size = dng_point(37, 45);
        auto src = MakeImage(dng_rect(m.fStage2Size), 1, fc.type);
        auto dst = MakeImage(dng_rect(m.DownScaledSize(fc.downScale)), 3, fc.type);
        dng_pixel_buffer& s = const_cast<dng_pixel_buffer&>(src->Buffer());
        for (int32 r = 0; r < s.fArea.b; r++)
            for (int32 c = 0; c < s.fArea.r; c++)
                if (fc.type == ttShort)
                    *s.DirtyPixel_uint16(r, c) = 23456;
                else
                    *s.DirtyPixel_real32(r, c) = 0.5f;

        m.Interpolate(host, *src, *dst, fc.downScale, 0, nullptr);

        const dng_pixel_buffer& d = dst->Buffer();
        for (int32 r = 0; r < d.fArea.b; r++)
            for (int32 c = 0; c < d.fArea.r; c++)
                for (uint32 p = 0; p < 3; p++)
                {
                    if (fc.type == ttShort)
                        ASSERT_EQ(*d.ConstPixel_uint16(r, c, p), 23456)
                            << "layout " << fc.layout << " at " << r << "," << c << "," << p;
                    else
                        ASSERT_FLOAT_EQ(*d.ConstPixel_real32(r, c, p), 0.5f)
                            << r << "," << c << "," << p;
                }
    }
}

TEST(DngMosaicInfo, FullSizeKeepsSampledColoursAndAveragesMissingOnes)
{
    // Each colour on its own constant level: the interpolation must give
    // every plane its own level everywhere inside the image.
    dng_host host;
    dng_mosaic_info m = RGGB();
    m.fStage2Size = dng_point(10, 12);
    auto src = MakeImage(dng_rect(10, 12), 1, ttShort);
    dng_pixel_buffer& s = const_cast<dng_pixel_buffer&>(src->Buffer());
    const uint16 level[3] = {1000, 20000, 50000};
    for (int32 r = 0; r < 10; r++)
        for (int32 c = 0; c < 12; c++)
            *s.DirtyPixel_uint16(r, c) = level[m.fCFAPattern[r % 2][c % 2]];
    auto dst = MakeImage(dng_rect(10, 12), 3, ttShort);
    m.InterpolateFullSize(host, *src, *dst, 0);
    for (int32 r = 0; r < 10; r++)
        for (int32 c = 0; c < 12; c++)
            for (uint32 p = 0; p < 3; p++)
                ASSERT_EQ(*dst->Buffer().ConstPixel_uint16(r, c, p), level[p])
                    << r << "," << c << "," << p;

    // Mixed sample types are not a case the row routines serve.
    auto dstF = MakeImage(dng_rect(10, 12), 3, ttFloat);
    ExpectDngError([&] { m.InterpolateFullSize(host, *src, *dstF, 0); },
                   dng_error_not_yet_implemented);
}

// A main directory with a CFA pattern, plus the shared plane count.
struct cfa_info
{
    dng_info info;
    cfa_info(uint32 rows, uint32 cols, uint32 planes, uint32 photometric = 32803)
    {
        info.fIFD.push_back(std::make_unique<dng_ifd>());
        info.fMainIndex = 0;
        info.fShared = std::make_unique<dng_shared>();
        info.fShared->fCameraProfile.fColorPlanes = planes;
        dng_ifd& ifd = *info.fIFD[0];
        ifd.fPhotometricInterpretation = photometric;
        ifd.fCFARepeatPatternRows = rows;
        ifd.fCFARepeatPatternCols = cols;
        for (uint32 r = 0; r < 8; r++)
            for (uint32 c = 0; c < 8; c++)
                ifd.fCFAPattern[r][c] = (uint8)((r + 2 * c) % 3);
        ifd.fCFALayout = 2;
        ifd.fBayerGreenSplit = 250;
    }
};

TEST(DngMosaicInfo, Parse)
{
    dng_host host;
    const uint8 none = 0;
    dng_stream stream(&none, 1);
    {
        cfa_info f(2, 4, 3);
        dng_mosaic_info m;
        m.Parse(host, stream, f.info);
        EXPECT_EQ(m.fCFAPatternSize, dng_point(2, 4));
        EXPECT_EQ(m.fCFAPattern[1][3], (1 + 6) % 3);
        EXPECT_EQ(m.fColorPlanes, 3u);
        EXPECT_EQ(m.fCFAPlaneColor[2], 2);
        EXPECT_EQ(m.fCFALayout, 2u);
        EXPECT_EQ(m.fBayerGreenSplit, 250u);
        EXPECT_TRUE(m.IsMosaic());
    }
    {
        cfa_info f(2, 2, 3, 34892); // linear raw: not a mosaic
        dng_mosaic_info m;
        m.Parse(host, stream, f.info);
        EXPECT_FALSE(m.IsMosaic());
    }
    struct bad_case
    {
        uint32 rows, cols, planes;
        dng_error_code code;
        const char* detail;
    };
    for (const bad_case& bc :
         {bad_case{9, 2, 3, dng_error_unknown, "Invalid fCFAPatternSize.v"},
          bad_case{0, 2, 3, dng_error_unknown, "Invalid fCFAPatternSize.v"},
          bad_case{9, 9, 3, dng_error_unknown, "Invalid fCFAPatternSize.v"},
          bad_case{2, 9, 3, dng_error_unknown, "Invalid fCFAPatternSize.h"},
          bad_case{2, 2, 5, dng_error_bad_format, nullptr}})
    {
        cfa_info f(bc.rows, bc.cols, bc.planes);
        dng_mosaic_info m;
        ExpectDngError([&] { m.Parse(host, stream, f.info); }, bc.code, bc.detail);
    }
}

TEST(DngMosaicInfo, PostParseValues)
{
    dng_mosaic_info m;
    m.PostParse(dng_point(30, 40), 27.5, 38.49, 2.0, 1.0);
    EXPECT_EQ(m.fStage2Size, dng_point(30, 40));
    EXPECT_EQ(m.fDefaultCropPixels, dng_point(28, 38));
    EXPECT_DOUBLE_EQ(m.fPixelAspect, 2.0);
    ExpectDngError([&] { m.PostParse(dng_point(1, 1), 3.0e9, 1.0, 1.0, 1.0); }, dng_error_unknown,
                   "Overflow in Round_int32");
    EXPECT_FALSE(m.AllowsPreservedBlack());
}

} // namespace
