#include "dng/dng_orientation.h"

#include <gtest/gtest.h>

namespace
{

TEST(Orientation, ComponentsOfTheTIFFCodes)
{
    struct Case
    {
        uint32 code;
        bool transposes, mirrorsH, mirrorsV;
    } cases[] = {
        {1, false, false, false}, {2, false, true, false}, {3, false, true, true},
        {4, false, false, true},  {5, true, false, false}, {6, true, false, true},
        {7, true, true, true},    {8, true, true, false},
    };
    for (const Case& c : cases)
    {
        const dng_orientation o = dng_orientation::FromTIFF(c.code);
        EXPECT_EQ(o.TransposesAxes(), c.transposes) << c.code;
        EXPECT_EQ(o.MirrorsHorizontally(), c.mirrorsH) << c.code;
        EXPECT_EQ(o.MirrorsVertically(), c.mirrorsV) << c.code;
        EXPECT_EQ(o.ToTIFF(), c.code);
    }
    for (uint32 bad : {0u, 9u, 0xFFFFFFFFu})
        EXPECT_EQ(dng_orientation::FromTIFF(bad), dng_orientation());
    EXPECT_TRUE(dng_orientation().IsIdentity());
}

TEST(Orientation, ComposeAndInverse)
{
    auto tiff = [](uint32 code) { return dng_orientation::FromTIFF(code); };
    struct Case
    {
        uint32 a, b, result;
    } cases[] = {
        {6, 6, 3}, // two quarter turns clockwise
        {6, 8, 1}, // clockwise then counter-clockwise
        {6, 3, 8}, {3, 3, 1}, {2, 4, 3}, {2, 2, 1},
        {5, 5, 1}, {1, 7, 7}, {7, 1, 7}, {2, 6, 7}, // mirror, then a clockwise turn
    };
    for (const Case& c : cases)
        EXPECT_EQ(dng_orientation::Compose(tiff(c.a), tiff(c.b)).ToTIFF(), c.result)
            << c.a << " then " << c.b;

    for (uint32 code = 1; code <= 8; ++code)
    {
        const dng_orientation o = tiff(code);
        EXPECT_TRUE(dng_orientation::Compose(o, o.Inverse()).IsIdentity()) << code;
        EXPECT_TRUE(dng_orientation::Compose(o.Inverse(), o).IsIdentity()) << code;
    }
    EXPECT_EQ(tiff(6).Inverse().ToTIFF(), 8u);
}

} // namespace
