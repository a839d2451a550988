#include "dng/dng_color_space.h"

#include "dng/dng_illuminant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

struct space_case
{
    const char* name;
    const dng_color_space& (*get)();
    bool linear;
};

const space_case kRGBSpaces[] = {
    {"sRGB", dng_space_sRGB::Get, false},
    {"OvexaRGB", dng_space_OvexaRGB::Get, false},
    {"ColorMatch", dng_space_ColorMatch::Get, false},
    {"DisplayP3", dng_space_DisplayP3::Get, false},
    {"Rec2020", dng_space_Rec2020::Get, false},
    {"ProPhoto", dng_space_ProPhoto::Get, false},
    {"sRGB_Linear", dng_space_sRGB_Linear::Get, true},
    {"OvexaRGB_Linear", dng_space_OvexaRGB_Linear::Get, true},
    {"ProPhoto_Linear", dng_space_ProPhoto_Linear::Get, true},
    {"Rec2020_Linear", dng_space_Rec2020_Linear::Get, true},
    {"LinearP3", dng_space_LinearP3::Get, true},
    {"fakeRGB", dng_space_fakeRGB::Get, true},
};

TEST(DngColorSpace, RGBSpacesMapWhiteToD50AndInvert)
{
    const dng_vector_3 pcs = PCStoXYZ();
    for (const space_case& c : kRGBSpaces)
    {
        SCOPED_TRACE(c.name);
        const dng_color_space& space = c.get();
        ASSERT_EQ(space.MatrixToPCS().Rows(), 3u);
        ASSERT_EQ(space.MatrixToPCS().Cols(), 3u);
        EXPECT_FALSE(space.IsMonochrome());

        const dng_vector white = space.MatrixToPCS() * dng_vector_3(1, 1, 1);
        for (uint32 k = 0; k < 3; k++)
            EXPECT_NEAR(white[k], pcs[k], 1e-12);

        EXPECT_TRUE((space.MatrixToPCS() * space.MatrixFromPCS()).AlmostIdentity(1e-9));
        EXPECT_TRUE((space.MatrixFromPCS() * space.MatrixToPCS()).AlmostIdentity(1e-9));
        EXPECT_EQ(space.GammaFunction().IsIdentity(), c.linear);
        // Same instance on every call.
        EXPECT_EQ(&space, &c.get());
    }
}

TEST(DngColorSpace, GreySpacesScaleTheWhiteAndReadBackY)
{
    const dng_color_space* greys[] = {&dng_space_GrayGamma18::Get(), &dng_space_GrayGamma22::Get(),
                                      &dng_space_Gray_Linear::Get()};
    const dng_vector_3 pcs = PCStoXYZ();
    for (const dng_color_space* space : greys)
    {
        ASSERT_TRUE(space->IsMonochrome());
        dng_matrix g(1, 1);
        g[0][0] = 0.25;
        const dng_matrix xyz = space->MatrixToPCS() * g;
        for (uint32 k = 0; k < 3; k++)
            EXPECT_DOUBLE_EQ(xyz[k][0], 0.25 * pcs[k]);
        const dng_vector back = space->MatrixFromPCS() * dng_vector_3(0.3, 0.6, 0.9);
        ASSERT_EQ(back.Count(), 1u);
        EXPECT_EQ(back[0], 0.6);
    }
    EXPECT_TRUE(dng_space_Gray_Linear::Get().GammaFunction().IsIdentity());
    EXPECT_NEAR(dng_space_GrayGamma22::Get().GammaFunction().Evaluate(0.5),
                dng_function_GammaEncode_2_2::Get().Evaluate(0.5), 0);
}

TEST(DngColorSpace, SiblingsShareMatricesNotEncodings)
{
    EXPECT_TRUE(dng_space_sRGB_Linear::Get().MatrixToPCS().AlmostEqual(
        dng_space_sRGB::Get().MatrixToPCS(), 1e-15));
    EXPECT_TRUE(dng_space_Rec2020_Linear::Get().MatrixToPCS().AlmostEqual(
        dng_space_Rec2020::Get().MatrixToPCS(), 1e-15));
    EXPECT_TRUE(dng_space_fakeRGB::Get().MatrixToPCS().AlmostEqual(
        dng_space_OvexaRGB::Get().MatrixToPCS(), 1e-15));

    // The Rec. 2020 encoding: linear segment below beta, power above.
    const dng_1d_function& rec2020 = dng_space_Rec2020::Get().GammaFunction();
    EXPECT_NEAR(rec2020.Evaluate(0.01), 0.045, 1e-12);
    EXPECT_NEAR(rec2020.Evaluate(1.0), 1.0, 1e-9);
    EXPECT_EQ(&dng_space_sRGB::Get().GammaFunction(), &dng_function_GammaEncode_sRGB::Get());
    EXPECT_EQ(&dng_space_ColorMatch::Get().GammaFunction(), &dng_function_GammaEncode_1_8::Get());
    EXPECT_EQ(&dng_space_ProPhoto::Get().GammaFunction(), &dng_function_GammaEncode_1_8::Get());

    uint32 size = 7;
    const uint8* data = reinterpret_cast<const uint8*>(&size);
    EXPECT_FALSE(dng_space_fakeRGB::Get().ICCProfile(size, data));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, nullptr);
}

uint32 BE32(const uint8* p) { return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]; }

real64 S15(const uint8* p) { return int32(BE32(p)) / 65536.0; }

struct icc_case
{
    const char* name;
    const dng_color_space& (*get)();
    uint32 version;
    const char* description;
    const char* curveType;  // "curv" or "para"
    uint32 curveCount;      // curv entries (1: a gamma follows)
    uint16 gamma256;        // when curveCount is 1
    real64 whiteX;
};

TEST(DngColorSpace, BuiltInProfilesDescribeTheSpace)
{
    const icc_case cases[] = {
        {"sRGB", dng_space_sRGB::Get, 0x02100000, "sRGB IEC61966-2.1", "curv", 1024, 0, 0.9505},
        {"Ovexa", dng_space_OvexaRGB::Get, 0x02100000, "Ovexa RGB (1998)", "curv", 1, 563, 0.9505},
        {"ColorMatch", dng_space_ColorMatch::Get, 0x02100000, "ColorMatch RGB", "curv", 1, 461,
         0.9642},
        {"P3", dng_space_DisplayP3::Get, 0x04000000, "Display P3", "para", 0, 0, 0.9505},
        {"Rec2020", dng_space_Rec2020::Get, 0x04000000, "Rec. 2020", "para", 0, 0, 0.9505},
        {"ProPhoto", dng_space_ProPhoto::Get, 0x02100000, "ProPhoto RGB", "curv", 1, 461, 0.9642},
        {"Grey18", dng_space_GrayGamma18::Get, 0x02100000, "Gray Gamma 1.8", "curv", 1, 461, 0.9505},
        {"Grey22", dng_space_GrayGamma22::Get, 0x02100000, "Gray Gamma 2.2", "curv", 1, 563, 0.9505},
        {"sRGBLin", dng_space_sRGB_Linear::Get, 0x02400000,
         "sRGB IEC61966-2.1 (Linear RGB Profile)", "curv", 1, 256, 0.9505},
        {"GreyLin", dng_space_Gray_Linear::Get, 0x02100000, "Gray Gamma 1.0", "curv", 1, 256, 0.9505},
        {"P3Lin", dng_space_LinearP3::Get, 0x02100000, "Linear P3", "curv", 1, 256, 0.9505},
    };
    for (const icc_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dng_color_space& space = c.get();
        uint32 size = 0;
        const uint8* p = nullptr;
        ASSERT_TRUE(space.ICCProfile(size, p));
        ASSERT_GE(size, 132u);
        EXPECT_EQ(BE32(p), size);
        EXPECT_EQ(BE32(p + 8), c.version);
        EXPECT_EQ(std::memcmp(p + 12, "mntr", 4), 0);
        EXPECT_EQ(std::memcmp(p + 16, space.IsMonochrome() ? "GRAY" : "RGB ", 4), 0);
        EXPECT_EQ(std::memcmp(p + 20, "XYZ ", 4), 0);
        EXPECT_EQ(std::memcmp(p + 36, "acsp", 4), 0);

        std::map<std::string, std::pair<const uint8*, uint32>> tags;
        const uint32 count = BE32(p + 128);
        ASSERT_LE(132 + 12 * count, size);
        for (uint32 i = 0; i < count; i++)
        {
            const uint8* e = p + 132 + 12 * i;
            const uint32 off = BE32(e + 4), len = BE32(e + 8);
            ASSERT_EQ(off % 4, 0u);
            ASSERT_LE(uint64(off) + len, size);
            tags[std::string(reinterpret_cast<const char*>(e), 4)] = {p + off, len};
        }
        ASSERT_TRUE(tags.count("desc") && tags.count("cprt") && tags.count("wtpt"));
        EXPECT_NEAR(S15(tags["wtpt"].first + 8), c.whiteX, 1e-4);

        // The description, in either text encoding.
        const auto [desc, descLen] = tags["desc"];
        std::string text;
        if (c.version >= 0x04000000)
            for (uint32 i = 28; i + 1 < descLen; i += 2)
                text += char(desc[i + 1]);
        else
            text = std::string(reinterpret_cast<const char*>(desc + 12));
        EXPECT_EQ(text, c.description);

        const char* trc = space.IsMonochrome() ? "kTRC" : "rTRC";
        ASSERT_TRUE(tags.count(trc));
        const uint8* curve = tags[trc].first;
        EXPECT_EQ(std::memcmp(curve, c.curveType, 4), 0);
        if (std::strcmp(c.curveType, "curv") == 0)
        {
            ASSERT_EQ(BE32(curve + 8), c.curveCount);
            if (c.curveCount == 1)
                EXPECT_EQ(uint32(curve[12]) << 8 | curve[13], c.gamma256);
            else
                // Mid-grey of the sampled sRGB curve decodes to about 0.214.
                EXPECT_NEAR((uint32(curve[12 + 2 * 511]) << 8 | curve[13 + 2 * 511]) / 65535.0,
                            0.2140, 2e-3);
        }
        else
        {
            EXPECT_TRUE(tags.count("chad"));
        }

        if (!space.IsMonochrome())
        {
            // Colorants are the primaries: together they give the white.
            real64 sumX = 0;
            for (const char* sig : {"rXYZ", "gXYZ", "bXYZ"})
            {
                ASSERT_TRUE(tags.count(sig)) << sig;
                sumX += S15(tags[sig].first + 8);
            }
            EXPECT_NEAR(sumX, 0.9642, 5e-3);
        }
    }
}

} // namespace
