// Colour matrix kernels (slots 33 to 35) against plain references on random
// planes, identity and grey, clamping and NaN; maximum-value kernels on
// strided blocks.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_matrix.h"
#include "kernels/vx_kernel_suite.h"

namespace
{

TEST(ColorMatrixKernels, SixteenBitMatchesReference)
{
    std::mt19937 rng(41);
    const uint32 rows = 3, cols = 17;
    const int32 step = 19;
    struct Matrix
    {
        int32 m[3][4];
        uint32 shift;
    };
    const Matrix matrices[] = {
        {{{16384, 0, 0, 0}, {0, 16384, 0, 0}, {0, 0, 16384, 0}}, 14},
        {{{26000, -8000, -1616, 8192}, {-3000, 22000, -2616, 8192}, {500, -9000, 24884, 8192}}, 14},
        {{{1, 1, 1, 0}, {1, 0, 0, 0}, {-1, -1, 0, 0}}, 0},
        {{{300, -40, -4, -1000}, {7, 200, 49, 50}, {3, -100, 353, 0}}, 8},
    };
    for (const Matrix& mx : matrices)
    {
        std::vector<int16> p[3];
        for (auto& v : p)
        {
            v.resize(rows * step);
            for (int16& e : v)
                e = (int16)rng();
            v[0] = 32767;
            v[1] = -32768;
        }
        const std::vector<int16> before[3] = {p[0], p[1], p[2]};
        const auto& m = mx.m;
        gVXKernelSuite.ColorMatrixS16(p[0].data(), p[1].data(), p[2].data(), rows, cols, step,
                                      m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2],
                                      m[1][3], m[2][0], m[2][1], m[2][2], m[2][3], mx.shift);
        for (uint32 r = 0; r < rows; r++)
            for (uint32 c = 0; c < (uint32)step; c++)
            {
                const size_t i = r * step + c;
                for (int k = 0; k < 3; k++)
                {
                    if (c >= cols)
                    {
                        ASSERT_EQ(p[k][i], before[k][i]);
                        continue;
                    }
                    const int64 t = (int64)m[k][0] * before[0][i] + (int64)m[k][1] * before[1][i] +
                                    (int64)m[k][2] * before[2][i] + m[k][3];
                    const int64 want = std::clamp<int64>(t >> mx.shift, -32768, 32767);
                    ASSERT_EQ(p[k][i], want) << r << "," << c << " plane " << k;
                }
            }
    }
    // Rounds toward minus infinity.
    int16 a = -1, b = 0, c = 0;
    gVXKernelSuite.ColorMatrixS16(&a, &b, &c, 1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1);
    EXPECT_EQ(a, -1);
    // Empty blocks touch nothing.
    a = 5;
    gVXKernelSuite.ColorMatrixS16(&a, &b, &c, 0, 1, 0, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0, 9, 0);
    gVXKernelSuite.ColorMatrixS16(&a, &b, &c, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0, 9, 0);
    EXPECT_EQ(a, 5);
}

TEST(ColorMatrixKernels, TableAndMatrixFrom8Bit)
{
    std::vector<uint16> table(256);
    for (uint32 i = 0; i < 256; i++)
        table[i] = (uint16)std::lround(65535.0 * std::pow(i / 255.0, 2.2));
    const int16 matrices[][9] = {
        {16384, 0, 0, 0, 16384, 0, 0, 0, 16384},
        {20000, -3000, -616, -2000, 19000, -616, 300, -5000, 21084},
        {2, 0, 0, -1, 0, 0, 1, 1, 1},
    };
    const int32 shifts[] = {14, 14, 0};
    const uint32 rows = 2, cols = 15;
    const int32 sRow = 50, sPlane = 16, dRow = 55, dPlane = 17;
    std::mt19937 rng(42);
    for (int mi = 0; mi < 3; mi++)
    {
        std::vector<uint8> src(rows * sRow);
        for (uint8& e : src)
            e = (uint8)rng();
        src[0] = 255;
        std::vector<uint16> dst(rows * dRow, 7);
        gVXKernelSuite.TableColorMatrix8To16(src.data(), dst.data(), rows, cols, sRow, dRow, sPlane,
                                             dPlane, table.data(), matrices[mi], shifts[mi]);
        const int16* m = matrices[mi];
        const int32 s = shifts[mi];
        for (uint32 r = 0; r < rows; r++)
            for (uint32 c = 0; c < cols; c++)
            {
                int64 e[3];
                for (int k = 0; k < 3; k++)
                    e[k] = table[src[r * sRow + k * sPlane + c]];
                for (int k = 0; k < 3; k++)
                {
                    const int64 half = s == 0 ? 0 : (int64)1 << (s - 1);
                    const int64 t =
                        (m[3 * k] * e[0] + m[3 * k + 1] * e[1] + m[3 * k + 2] * e[2] + half) >> s;
                    ASSERT_EQ(dst[r * dRow + k * dPlane + c], std::clamp<int64>(t, 0, 65535))
                        << mi << " " << r << "," << c << " " << k;
                }
            }
        // Samples between the planes' columns stay.
        EXPECT_EQ(dst[cols], 7);
        EXPECT_EQ(dst[dPlane + cols], 7);
    }
}

dng_matrix Matrix3x4(const real64 v[3][4])
{
    dng_matrix m(3, 4);
    for (uint32 r = 0; r < 3; r++)
        for (uint32 c = 0; c < 4; c++)
            m[r][c] = v[r][c];
    return m;
}

real32 RefMatrix32(const real32 m[3][4], int r, real32 s0, real32 s1, real32 s2)
{
    const real32 x = s0 * m[r][0] + m[r][3];
    const real32 y = s2 * m[r][2] + s1 * m[r][1];
    return x + y;
}

TEST(ColorMatrixKernels, FloatMatchesReference)
{
    const real64 values[3][4] = {
        {1.7, -0.5, -0.2, 0.01}, {-0.25, 1.5, -0.25, 0.0}, {0.05, -0.6, 1.55, -0.02}};
    const dng_matrix matrix = Matrix3x4(values);
    real32 m[3][4];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            m[r][c] = (real32)values[r][c];
    std::mt19937 rng(43);
    std::uniform_real_distribution<real32> u(-0.1f, 1.4f);
    const uint32 rows = 3, cols = 15;
    const int32 step = 17;
    const real32 nan = std::numeric_limits<real32>::quiet_NaN();
    struct Mode
    {
        bool clip, keepNegative;
    } const modes[] = {{true, false}, {false, false}, {false, true}, {true, true}};
    for (const Mode& mode : modes)
    {
        std::vector<real32> p[3];
        for (auto& v : p)
        {
            v.resize(rows * step);
            for (real32& e : v)
                e = u(rng);
        }
        p[1][3] = nan;
        const std::vector<real32> before[3] = {p[0], p[1], p[2]};
        gVXKernelSuite.ColorMatrix32(p[0].data(), p[1].data(), p[2].data(), rows, cols, step,
                                     mode.clip, mode.keepNegative, matrix);
        for (uint32 r = 0; r < rows; r++)
            for (uint32 c = 0; c < cols; c++)
            {
                const size_t i = r * step + c;
                for (int k = 0; k < 3; k++)
                {
                    real32 t = RefMatrix32(m, k, before[0][i], before[1][i], before[2][i]);
                    if (mode.clip)
                        t = std::isnan(t) ? 1.0f : std::clamp(t, 0.0f, 1.0f);
                    else if (!mode.keepNegative)
                        t = std::isnan(t) ? 0.0f : std::max(t, 0.0f);
                    if (std::isnan(t))
                        ASSERT_TRUE(std::isnan(p[k][i]));
                    else
                        ASSERT_LE(std::fabs(p[k][i] - t), 2e-7f * std::fabs(t)) << k << " " << i;
                }
            }
        EXPECT_EQ(p[0][cols], before[0][cols]);
    }

    // Edge values through an identity matrix.
    const real64 id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const dng_matrix identity = Matrix3x4(id);
    struct Case
    {
        real32 in;
        bool clip, keep;
        real32 out;
    } const cases[] = {{1.5f, true, false, 1.0f},   {-0.2f, true, false, 0.0f},
                       {nan, true, false, 1.0f},    {-0.2f, false, false, 0.0f},
                       {nan, false, false, 0.0f},   {1.5f, false, false, 1.5f},
                       {-0.2f, false, true, -0.2f}, {0.37f, true, false, 0.37f}};
    for (const Case& c : cases)
    {
        real32 a = c.in, b = 0.25f, d = 0.75f;
        gVXKernelSuite.ColorMatrix32(&a, &b, &d, 1, 1, 0, c.clip, c.keep, identity);
        EXPECT_EQ(a, c.out) << c.in << " " << c.clip << c.keep;
        if (!std::isnan(c.in)) // NaN times a zero coefficient is NaN in every row
        {
            EXPECT_EQ(b, 0.25f);
            EXPECT_EQ(d, 0.75f);
        }
    }
}

TEST(MaxValueKernels, StridedBlocks)
{
    std::vector<uint32> data(400);
    std::mt19937 rng(44);
    for (uint32& e : data)
        e = rng() % 1000;
    // A larger value outside the block must not count.
    data[399] = 4294967295u;
    std::vector<uint16> d16(data.begin(), data.end());
    std::vector<uint8> d8(data.size());
    for (size_t i = 0; i < data.size(); i++)
        d8[i] = (uint8)(data[i] % 200);
    d16[399] = 65535;
    d8[399] = 255;

    struct Block
    {
        uint32 c0, c1, c2;
        int32 s0, s1, s2, base;
    } const blocks[] = {{3, 5, 7, 100, 10, 1, 0},
                        {7, 3, 5, 1, 100, 10, 0},
                        {2, 4, 3, -100, -10, 1, 380},
                        {1, 1, 1, 0, 0, 0, 17},
                        {5, 5, 5, 60, 12, 2, 3}};
    for (const Block& b : blocks)
    {
        uint32 want32 = 0, want16 = 0, want8 = 0;
        for (uint32 i = 0; i < b.c0; i++)
            for (uint32 j = 0; j < b.c1; j++)
                for (uint32 k = 0; k < b.c2; k++)
                {
                    const int32 at = b.base + (int32)i * b.s0 + (int32)j * b.s1 + (int32)k * b.s2;
                    want32 = std::max(want32, data[at]);
                    want16 = std::max<uint32>(want16, d16[at]);
                    want8 = std::max<uint32>(want8, d8[at]);
                }
        EXPECT_EQ(
            gVXKernelSuite.MaxValueU32(data.data() + b.base, b.c0, b.c1, b.c2, b.s0, b.s1, b.s2),
            want32);
        EXPECT_EQ(
            gVXKernelSuite.MaxValue16(d16.data() + b.base, b.c0, b.c1, b.c2, b.s0, b.s1, b.s2),
            want16);
        EXPECT_EQ(gVXKernelSuite.MaxValue8(d8.data() + b.base, b.c0, b.c1, b.c2, b.s0, b.s1, b.s2),
                  want8);
    }
    // Any count of 0 gives 0 without reading (null base).
    EXPECT_EQ(gVXKernelSuite.MaxValueU32(nullptr, 0, 5, 5, 1, 1, 1), 0u);
    EXPECT_EQ(gVXKernelSuite.MaxValue16(nullptr, 5, 0, 5, 1, 1, 1), 0);
    EXPECT_EQ(gVXKernelSuite.MaxValue8(nullptr, 5, 5, 0, 1, 1, 1), 0);
    // Extremes and unsigned comparison.
    const uint32 big[3] = {2147483647u, 2147483648u, 5};
    EXPECT_EQ(gVXKernelSuite.MaxValueU32(big, 1, 1, 3, 0, 0, 1), 2147483648u);
    EXPECT_EQ(gVXKernelSuite.MaxValueU32(&data[399], 1, 1, 1, 0, 0, 0), 4294967295u);
    EXPECT_EQ(gVXKernelSuite.MaxValue16(&d16[399], 1, 1, 1, 0, 0, 0), 65535);
    EXPECT_EQ(gVXKernelSuite.MaxValue8(&d8[399], 1, 1, 1, 0, 0, 0), 255);
    const uint16 zeros[4] = {0, 0, 0, 0};
    EXPECT_EQ(gVXKernelSuite.MaxValue16(zeros, 2, 2, 1, 2, 1, 1), 0);
}

TEST(MaxValueKernels, OnePeakAtEveryPositionOfTheBlock)
{
    // A single largest sample, moved through every position of a block
    // with contiguous inner runs (first, last and the groups of eight in
    // between) and of a strided one, must be found wherever it lies.
    struct Block
    {
        uint32 c0, c1, c2;
        int32 s0, s1, s2;
    } const blocks[] = {{2, 3, 19, 70, 20, 1}, {3, 2, 9, 40, 1, 2}};
    for (const Block& b : blocks)
    {
        std::vector<uint8> d8(200, 3);
        std::vector<uint16> d16(200, 3);
        std::vector<uint32> d32(200, 3);
        for (uint32 i = 0; i < b.c0; i++)
            for (uint32 j = 0; j < b.c1; j++)
                for (uint32 k = 0; k < b.c2; k++)
                {
                    const size_t at = (size_t)(i * b.s0 + j * b.s1 + k * b.s2);
                    d8[at] = 200;
                    d16[at] = 60000;
                    d32[at] = 4000000000u;
                    EXPECT_EQ(gVXKernelSuite.MaxValue8(d8.data(), b.c0, b.c1, b.c2, b.s0, b.s1,
                                                       b.s2),
                              200)
                        << i << "," << j << "," << k;
                    EXPECT_EQ(gVXKernelSuite.MaxValue16(d16.data(), b.c0, b.c1, b.c2, b.s0, b.s1,
                                                        b.s2),
                              60000)
                        << i << "," << j << "," << k;
                    EXPECT_EQ(gVXKernelSuite.MaxValueU32(d32.data(), b.c0, b.c1, b.c2, b.s0, b.s1,
                                                         b.s2),
                              4000000000u)
                        << i << "," << j << "," << k;
                    d8[at] = 3;
                    d16[at] = 3;
                    d32[at] = 3;
                }
    }
}

} // namespace
