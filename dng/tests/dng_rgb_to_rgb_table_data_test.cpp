#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_1d_function.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_reference.h"
#include "dng/dng_rgb_to_rgb_table_data.h"

namespace
{

dng_ref_counted_block Lattice3D(uint32 d)
{
    dng_ref_counted_block block(d * d * d * 8);
    uint16* s = static_cast<uint16*>(block.Buffer());
    for (uint32 n = 0; n < d * d * d; ++n, s += 4)
    {
        s[0] = (uint16)(n / (d * d) * 65535 / (d - 1));
        s[1] = (uint16)(n / d % d * 65535 / (d - 1));
        s[2] = (uint16)(n % d * 65535 / (d - 1));
        s[3] = 0;
    }
    return block;
}

struct kernel_spy
{
    static inline int calls = 0;
    static inline uint32 rows = 0, cols = 0;
    static inline const void* toTable = nullptr;
    static inline const void* encode = nullptr;
    static inline real32 amount = 0;

    static void RGBTable3D(real32*, real32*, real32*, const real32*, uint32 r, uint32 c,
                           real32 a, int32, int32, uint32, const uint16*, int32,
                           const dng_matrix* to, const dng_matrix*, const dng_1d_table* enc,
                           const dng_1d_table*, bool)
    {
        ++calls;
        rows = r;
        cols = c;
        toTable = to;
        encode = enc;
        amount = a;
    }
};

dng_pixel_buffer PlanarFloat(std::vector<real32>& data, const dng_rect& area)
{
    dng_pixel_buffer buffer;
    buffer.fArea = area;
    buffer.fPlane = 0;
    buffer.fPlanes = 3;
    buffer.fColStep = 1;
    buffer.fRowStep = area.r - area.l;
    buffer.fPlaneStep = (area.r - area.l) * (area.b - area.t);
    buffer.fPixelType = 11;
    buffer.fPixelSize = 4;
    data.assign((size_t)buffer.fPlaneStep * 3, 0.0f);
    buffer.fData = data.data();
    return buffer;
}

TEST(RGBToRGBTableData, PreparesMatricesAndCurvesByPrimariesAndGamma)
{
    dng_host host;
    struct Case
    {
        uint32 primaries, gamma;
        bool matrices, curves;
    } cases[] = {
        {dng_rgb_table::kPrimaries_ProPhoto, dng_rgb_table::kGamma_Linear, false, false},
        {dng_rgb_table::kPrimaries_ProPhoto, dng_rgb_table::kGamma_Rec709, false, true},
        {dng_rgb_table::kPrimaries_sRGB, dng_rgb_table::kGamma_Linear, true, false},
        {dng_rgb_table::kPrimaries_Rec2020, dng_rgb_table::kGamma_sRGB, true, true},
    };
    for (const Case& c : cases)
    {
        dng_rgb_table table;
        table.fPrimaries = c.primaries;
        table.fGamma = c.gamma;
        table.Set(3, 3, Lattice3D(3));
        dng_rgb_to_rgb_table_data data(host, table);
        EXPECT_EQ(data.HasMatrices(), c.matrices);
        EXPECT_EQ(data.ToTableSpace().NotEmpty(), c.matrices);
        EXPECT_EQ(data.EncodeTable() != nullptr, c.curves);
        EXPECT_EQ(data.DecodeTable() != nullptr, c.curves);
        EXPECT_EQ(data.ChannelTable(0), nullptr);
        if (c.matrices)
        {
            // Into the table's primaries and back is the identity.
            const dng_matrix round = data.FromTableSpace() * data.ToTableSpace();
            for (uint32 i = 0; i < 3; ++i)
                for (uint32 j = 0; j < 3; ++j)
                    EXPECT_NEAR(round[i][j], i == j ? 1.0 : 0.0, 1e-9);
        }
    }
}

TEST(RGBToRGBTableData, OneDimensionalAmountIsBakedInEncodedSpace)
{
    dng_host host;
    // Red inverts in encoded space; green and blue are identity.
    dng_ref_counted_block block(2 * 8);
    uint16* s = static_cast<uint16*>(block.Buffer());
    s[0] = 65535, s[1] = 0, s[2] = 0, s[3] = 0;
    s[4] = 0, s[5] = 65535, s[6] = 65535, s[7] = 0;
    dng_rgb_table table;
    table.fPrimaries = dng_rgb_table::kPrimaries_ProPhoto;
    table.fGamma = dng_rgb_table::kGamma_sRGB;
    table.fAmount = 0.5;
    table.Set(1, 2, block);

    dng_rgb_to_rgb_table_data data(host, table);
    ASSERT_NE(data.ChannelTable(2), nullptr);
    EXPECT_EQ(data.EncodeTable(), nullptr);
    const dng_1d_function& srgb = dng_function_GammaEncode_sRGB::Get();
    for (real64 x : {0.05, 0.2, 0.5, 0.8})
    {
        const real64 e = srgb.Evaluate(x);
        const real64 expected = srgb.EvaluateInverse(e + ((1.0 - e) - e) * 0.5);
        EXPECT_NEAR(data.ChannelTable(0)->Interpolate((real32)x), expected, 2e-4) << x;
        EXPECT_NEAR(data.ChannelTable(1)->Interpolate((real32)x), x, 2e-4) << x;
    }
}

TEST(RGBToRGBTableData, ProcessPassesPreparedDataAndSkipsEmptyAreas)
{
    dng_host host;
    dng_rgb_table table;
    table.fPrimaries = dng_rgb_table::kPrimaries_ProPhoto;
    table.fGamma = dng_rgb_table::kGamma_Linear;
    table.fAmount = 0.75;
    table.Set(3, 2, Lattice3D(2));
    dng_rgb_to_rgb_table_data data(host, table);

    std::vector<real32> pixels;
    dng_pixel_buffer buffer = PlanarFloat(pixels, dng_rect(0, 0, 4, 5));

    dng_suite saved = gDNGSuite;
    gDNGSuite.RGBTable3D = kernel_spy::RGBTable3D;
    kernel_spy::calls = 0;
    data.Process(buffer, nullptr, 0, dng_rect(1, 1, 3, 4), 0, false);
    data.Process(buffer, nullptr, 0, dng_rect(3, 1, 1, 4), 0, false);
    gDNGSuite = saved;

    EXPECT_EQ(kernel_spy::calls, 1);
    EXPECT_EQ(kernel_spy::rows, 2u);
    EXPECT_EQ(kernel_spy::cols, 3u);
    EXPECT_EQ(kernel_spy::toTable, nullptr);
    EXPECT_EQ(kernel_spy::encode, nullptr);
    EXPECT_EQ(kernel_spy::amount, 0.75f);

    // With the real kernel an identity lattice leaves in-range colours alone.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (real32)(i % 7) / 7.0f;
    const std::vector<real32> before = pixels;
    data.Process(buffer, nullptr, 0, buffer.fArea, 0, false);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_NEAR(pixels[i], before[i], 1e-4) << i;
}

TEST(RGBToRGBTableData, FingerprintFollowsPreparedContent)
{
    dng_host host;
    auto print = [&](uint32 primaries, uint32 gamma) {
        dng_rgb_table table;
        table.fPrimaries = primaries;
        table.fGamma = gamma;
        table.Set(3, 2, Lattice3D(2));
        dng_rgb_to_rgb_table_data data(host, table);
        dng_md5_printer_stream printer;
        data.AddToFingerprint(printer);
        return printer.Result();
    };
    EXPECT_EQ(print(2, 0), print(2, 0));
    EXPECT_NE(print(2, 0), print(0, 0));
    EXPECT_NE(print(2, 0), print(2, 1));
}

} // namespace

TEST(RGBToRGBTableData, HostFactoryPreparesTheSameData)
{
    dng_host host;
    dng_rgb_table table;
    table.fPrimaries = dng_rgb_table::kPrimaries_Rec2020;
    table.fGamma = dng_rgb_table::kGamma_sRGB;
    table.Set(3, 3, Lattice3D(3));
    std::unique_ptr<dng_rgb_to_rgb_table_data> made(host.MakeRGBToRGBTableData(table));
    const dng_rgb_to_rgb_table_data direct(host, table);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->HasMatrices());
    EXPECT_TRUE(made->ToTableSpace() == direct.ToTableSpace());
    EXPECT_NE(made->EncodeTable(), nullptr);
}
