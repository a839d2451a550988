#include "kernels/vx_kernels_curve_table.h"

#include "dng/dng_errors.h"
#include "dng/dng_exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(CurveTable16, MapsStoredBitsInPlaceWithinTheArea)
{
    std::vector<uint16> identity(65536), reverse(65536);
    for (uint32 i = 0; i < 65536; i++)
    {
        identity[i] = (uint16)i;
        reverse[i] = (uint16)(65535 - i);
    }
    for (uint32 cols : {15u, 17u})
        for (uint32 start : {0u, 1u})
        {
            const int32 step = (int32)cols + 2;
            std::vector<int16> data(start + (size_t)step * 3);
            std::mt19937 rng(cols);
            for (auto& v : data)
                v = (int16)(rng() & 0xffff);
            const std::vector<int16> orig = data;
            vx_kernel_map_table_16(reinterpret_cast<uint16*>(&data[start]), 3, cols, step,
                                   identity.data());
            EXPECT_EQ(data, orig);
            vx_kernel_map_table_16(reinterpret_cast<uint16*>(&data[start]), 3, cols, step,
                                   reverse.data());
            for (size_t i = 0; i < data.size(); i++)
            {
                const bool inside = i >= start && (i - start) % step < cols;
                // The table is indexed by the stored bits: 65535 - u is ~s.
                EXPECT_EQ(data[i], inside ? (int16)~orig[i] : orig[i]) << i;
            }
        }
    uint16 x = 5;
    vx_kernel_map_table_16(&x, 0, 1, 1, reverse.data());
    EXPECT_EQ(x, 5);
}

TEST(CurveTable32, InterpolatesAndChecksTheIndex)
{
    // t[i] = i², largest valid index 4, scale 4: positions 0 to 4.
    const real32 t[6] = {0.0f, 1.0f, 4.0f, 9.0f, 16.0f, 25.0f};
    const vx_curve_table_32 table{t, 4, 4.0f};
    struct Case
    {
        real32 in, out;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{0.125f, 0.5f}, Case{0.5f, 4.0f}, Case{0.6f, 6.0f},
                         Case{1.0f, 16.0f}, Case{1.2f, 23.2f}, Case{-0.2f, -0.8f}})
    {
        real32 x = c.in;
        vx_kernel_map_table_32(&x, 1, 1, 1, &table);
        EXPECT_FLOAT_EQ(x, c.out) << c.in;
    }
    // Beyond the largest index, or below -1/scale, or NaN: 100006.
    for (real32 bad : {1.25f, 2.0f, -0.25f, -1.0f, std::numeric_limits<real32>::quiet_NaN()})
    {
        real32 row[3] = {0.5f, bad, 0.5f};
        try
        {
            vx_kernel_map_table_32(row, 1, 3, 3, &table);
            FAIL() << bad;
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_bad_format);
            EXPECT_NE(std::string(e.what()).find("Index out of range."), std::string::npos);
        }
        EXPECT_EQ(row[0], 4.0f); // written before the failure
        EXPECT_EQ(row[2], 0.5f); // not reached
    }
}

TEST(CurveTable32, IdentityTableChangesNothingOnOddRows)
{
    std::vector<real32> t(1026);
    for (size_t i = 0; i < t.size(); i++)
        t[i] = (real32)i / 1024.0f;
    const vx_curve_table_32 table{t.data(), 1024, 1024.0f};
    std::vector<real32> data(2 + 17 * 2);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (real32)((i * 37) % 101) / 100.0f;
    const std::vector<real32> orig = data;
    vx_kernel_map_table_32(&data[1], 2, 15, 17, &table);
    for (size_t i = 0; i < data.size(); i++)
        EXPECT_NEAR(data[i], orig[i], 1.2e-7f) << i;
}

// Extended curve with tables that show which branch ran: the square-root
// table holds u, the linear table holds 10 + w.
struct Extended
{
    std::vector<real32> sq, lin;
    vx_extended_curve_32 c;
    Extended() : sq(66), lin(66)
    {
        for (size_t i = 0; i < 66; i++)
        {
            sq[i] = (real32)i / 64.0f;
            lin[i] = 10.0f + (real32)i / 64.0f;
        }
        c.fSlopeIn = 0.01f;
        c.fOffsetIn = 0.5f;
        c.fSlopeOut = 2.0f;
        c.fOffsetOut = -30.0f;
        c.fSqrtTable = sq.data();
        c.fSqrtScale = 64.0f;
        c.fLinearTable = lin.data();
        c.fLinearScale = 64.0f;
        c.fMirror = 0.25f;
    }
};

TEST(ExtendedCurve, EachBranch)
{
    const Extended e;
    struct Case
    {
        real32 in, out;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {4.0f, 0.5f},                      // √4/4
        {16.0f, 1.0f},                     // branch 1 at its end
        {20.0f, 10.7f},                    // w = 0.7, linear table
        {60.0f, 90.0f},                    // w = 1.1 >= 1: straight line
        {-4.0f, 0.25f - 0.5f},             // mirror minus the positive branch
        {-16.0f, 0.25f - 1.0f},            // branch 3
        {-20.0f, 0.25f - 10.7f},           // w = 0.5 + 0.2
        {-60.0f, 0.25f - 90.0f},           // w = 1.1: c = -30 - 2·(-60), mirrored
    };
    for (const Case& k : cases)
    {
        real32 x = k.in;
        vx_kernel_map_extended_curve_32(&x, 1, 1, 1, &e.c);
        EXPECT_NEAR(x, k.out, 2e-5f) << k.in;
    }
}

TEST(Correlation, Cases)
{
    std::vector<real32> a(19), b(19), z(19, 0.0f);
    for (int i = 0; i < 19; i++)
    {
        a[i] = (real32)(i % 5) - 1.5f;
        b[i] = 2.0f * a[i];
    }
    real32 out = -9.0f;
    EXPECT_TRUE(vx_kernel_correlation_32(a.data(), b.data(), 19, &out));
    EXPECT_NEAR(out, 1.0f, 1e-5f);
    for (int i = 0; i < 19; i++)
        b[i] = -a[i];
    EXPECT_TRUE(vx_kernel_correlation_32(a.data(), b.data(), 17, &out));
    EXPECT_NEAR(out, -1.0f, 1e-5f);

    // Against a double reference on random runs of odd lengths.
    std::mt19937 rng(4);
    std::uniform_real_distribution<real32> d(-1.0f, 1.0f);
    for (uint32 n : {1u, 7u, 8u, 15u, 17u, 100u})
    {
        std::vector<real32> x(n), y(n);
        double sxx = 0, syy = 0, sxy = 0;
        for (uint32 i = 0; i < n; i++)
        {
            x[i] = d(rng), y[i] = d(rng) + 0.3f * x[i];
            sxx += (double)x[i] * x[i], syy += (double)y[i] * y[i], sxy += (double)x[i] * y[i];
        }
        EXPECT_TRUE(vx_kernel_correlation_32(x.data(), y.data(), n, &out));
        EXPECT_NEAR(out, sxy / std::sqrt(sxx * syy), 1e-5) << n;
    }

    out = -9.0f;
    EXPECT_FALSE(vx_kernel_correlation_32(a.data(), b.data(), 0, &out));
    EXPECT_EQ(out, 0.0f);
    out = -9.0f;
    EXPECT_FALSE(vx_kernel_correlation_32(a.data(), z.data(), 19, &out));
    EXPECT_EQ(out, 0.0f);
    out = -9.0f;
    EXPECT_TRUE(vx_kernel_correlation_32(z.data(), a.data(), 19, &out));
    EXPECT_EQ(out, 0.0f);
}

} // namespace
