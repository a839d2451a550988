// The Rec. 709 output space: sRGB matrices, the Rec. 709 encoding and its
// own compact display profile.

#include "dng/dng_color_space.h"

#include "dng/dng_illuminant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

uint32 BE32(const uint8* p)
{
    return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3];
}

uint16 BE16(const uint8* p) { return uint16(p[0] << 8 | p[1]); }

real64 S15(const uint8* p) { return int32(BE32(p)) / 65536.0; }

std::string Sig(const uint8* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

TEST(DngSpaceRec709, KeepsTheSRGBMatricesWithTheRec709Encoding)
{
    const dng_color_space& space = dng_space_Rec709::Get();
    EXPECT_EQ(&space, &dng_space_Rec709::Get());
    EXPECT_NE(dynamic_cast<const dng_space_sRGB*>(&space), nullptr);
    EXPECT_EQ(&space.GammaFunction(), &dng_function_GammaEncode_Rec709::Get());
    EXPECT_NE(&space.GammaFunction(), &dng_space_sRGB::Get().GammaFunction());

    const dng_matrix& to = space.MatrixToPCS();
    const dng_matrix& from = space.MatrixFromPCS();
    EXPECT_TRUE(to == dng_space_sRGB::Get().MatrixToPCS());

    EXPECT_TRUE((to * from).AlmostIdentity(1e-9));
    EXPECT_TRUE((from * to).AlmostIdentity(1e-9));

    const dng_vector white = to * dng_vector_3(1.0, 1.0, 1.0);
    const dng_vector_3 pcs = PCStoXYZ();
    for (uint32 i = 0; i < 3; i++)
        EXPECT_NEAR(white[i], pcs[i], 1e-12) << i;
}

class DngSpaceRec709Profile : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(dng_space_Rec709::Get().ICCProfile(fSize, fData)); }

    // Tag data of entry i of the tag table, bounds-checked.
    const uint8* Tag(uint32 i, uint32* length = nullptr) const
    {
        const uint8* entry = fData + 132 + 12 * i;
        const uint32 offset = BE32(entry + 4), size = BE32(entry + 8);
        EXPECT_EQ(offset % 4, 0u);
        EXPECT_LE(uint64(offset) + size, fSize);
        if (length)
            *length = size;
        return fData + offset;
    }

    uint32 fSize = 0;
    const uint8* fData = nullptr;
};

TEST_F(DngSpaceRec709Profile, HeaderDescribesAVersion4DisplayProfile)
{
    ASSERT_EQ(fSize, 504u);
    EXPECT_EQ(BE32(fData), 504u);
    EXPECT_EQ(BE32(fData + 8), 0x04000000u);
    EXPECT_EQ(Sig(fData + 12), "mntr");
    EXPECT_EQ(Sig(fData + 16), "RGB ");
    EXPECT_EQ(Sig(fData + 20), "XYZ ");
    const uint16 date[6] = {2022, 1, 31, 14, 32, 4};
    for (uint32 i = 0; i < 6; i++)
        EXPECT_EQ(BE16(fData + 24 + 2 * i), date[i]) << i;
    EXPECT_EQ(Sig(fData + 36), "acsp");
    EXPECT_EQ(Sig(fData + 40), "APPL");
    EXPECT_EQ(BE32(fData + 48), 0u); // no manufacturer
    EXPECT_EQ(BE32(fData + 64), 1u); // relative colorimetric
    EXPECT_NEAR(S15(fData + 68), 0.9642, 1e-4);
    EXPECT_NEAR(S15(fData + 76), 0.8249, 1e-4);

    // The same bytes on every call.
    uint32 size = 0;
    const uint8* data = nullptr;
    ASSERT_TRUE(dng_space_Rec709::Get().ICCProfile(size, data));
    EXPECT_EQ(data, fData);
}

TEST_F(DngSpaceRec709Profile, TagsInOrderWithTheirValues)
{
    ASSERT_EQ(fSize, 504u);
    ASSERT_EQ(BE32(fData + 128), 9u);
    const char* order[9] = {"cprt", "desc", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
    for (uint32 i = 0; i < 9; i++)
        EXPECT_EQ(Sig(fData + 132 + 12 * i), order[i]) << i;

    uint32 length = 0;
    const uint8* desc = Tag(1, &length);
    ASSERT_EQ(Sig(desc), "mluc");
    std::string text;
    const uint32 start = BE32(desc + 24), bytes = BE32(desc + 20);
    ASSERT_LE(uint64(start) + bytes, length);
    for (uint32 i = start; i + 1 < start + bytes; i += 2)
        text += char(BE16(desc + i));
    EXPECT_EQ(text, "Rec. 709");
    EXPECT_EQ(Sig(Tag(0)), "mluc");

    const struct
    {
        uint32 tag;
        real64 x, y, z;
    } xyz[] = {
        {2, 0.9505, 1.0, 1.0891},
        {3, 0.4361, 0.2225, 0.0139},
        {4, 0.3851, 0.7169, 0.0971},
        {5, 0.1431, 0.0606, 0.7139},
    };
    for (const auto& c : xyz)
    {
        SCOPED_TRACE(order[c.tag]);
        const uint8* t = Tag(c.tag, &length);
        ASSERT_EQ(Sig(t), "XYZ ");
        EXPECT_EQ(length, 20u);
        EXPECT_NEAR(S15(t + 8), c.x, 1e-4);
        EXPECT_NEAR(S15(t + 12), c.y, 1e-4);
        EXPECT_NEAR(S15(t + 16), c.z, 1e-4);
    }

    // One curve shared by all three channels.
    EXPECT_EQ(BE32(fData + 132 + 12 * 6 + 4), BE32(fData + 132 + 12 * 7 + 4));
    EXPECT_EQ(BE32(fData + 132 + 12 * 6 + 4), BE32(fData + 132 + 12 * 8 + 4));
}

TEST_F(DngSpaceRec709Profile, CurveDecodesWhatTheSpaceEncodes)
{
    ASSERT_EQ(fSize, 504u);
    uint32 length = 0;
    const uint8* curve = Tag(6, &length);
    ASSERT_EQ(Sig(curve), "para");
    ASSERT_EQ(length, 32u);
    EXPECT_EQ(BE16(curve + 8), 3u);

    const real64 expected[5] = {2.2222, 0.90967, 0.09033, 0.22222, 0.08124};
    real64 p[5];
    for (uint32 i = 0; i < 5; i++)
    {
        p[i] = S15(curve + 12 + 4 * i);
        EXPECT_NEAR(p[i], expected[i], 5e-5) << i; // the listed values are rounded
    }

    // Type 3: (a x + b)^g from d upwards, c x below.
    const dng_1d_function& encode = dng_space_Rec709::Get().GammaFunction();
    for (real64 linear : {0.0, 0.005, 0.018, 0.05, 0.2, 0.5, 0.9, 1.0})
    {
        const real64 e = encode.Evaluate(linear);
        const real64 decoded = e >= p[4] ? std::pow(p[1] * e + p[2], p[0]) : p[3] * e;
        EXPECT_NEAR(decoded, linear, 2e-4) << linear;
    }
}

} // namespace
