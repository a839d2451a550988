// Area conversions (slots 41 to 54) and sample encodings (39, 40, 55, 56):
// per-sample results at the ends of each range, strided areas of odd
// widths that must not touch samples outside them, in-place narrowing and
// dither addressing.

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/vx_kernel_suite.h"
#include "kernels/vx_kernels_convert.h"
#include "kernels/vx_kernels_encoding.h"

namespace
{

// An area of rows x cols x planes inside a larger buffer filled with a
// guard value; rows and planes have gaps, so a kernel that writes past a
// row or plane end changes a guard sample.
struct AreaShape
{
    uint32 rows, cols, planes;
    int32 rowStep, planeStep, offset;
    size_t Size() const { return (size_t)offset + (size_t)rows * rowStep + 4; }
    size_t Index(uint32 r, uint32 c, uint32 p) const
    {
        return (size_t)offset + (size_t)r * rowStep + (size_t)p * planeStep + c;
    }
};

// Source and destination shapes of different strides, odd widths, and a
// misaligned start.
const AreaShape kShapes[][2] = {
    {{2, 15, 2, 40, 17, 1}, {2, 15, 2, 37, 18, 3}},
    {{3, 17, 1, 19, 0, 0}, {3, 17, 1, 21, 0, 1}},
    {{1, 1, 3, 9, 3, 1}, {1, 1, 3, 10, 3, 0}},
};

template <typename S, typename D, typename Call, typename Expect>
void CheckArea(const std::vector<S>& values, D guard, Call call, Expect expect)
{
    for (const auto& shape : kShapes)
    {
        const AreaShape& ss = shape[0];
        const AreaShape& ds = shape[1];
        std::vector<S> src(ss.Size(), values[0]);
        size_t k = 0;
        for (uint32 r = 0; r < ss.rows; r++)
            for (uint32 p = 0; p < ss.planes; p++)
                for (uint32 c = 0; c < ss.cols; c++)
                    src[ss.Index(r, c, p)] = values[k++ % values.size()];
        std::vector<D> dst(ds.Size(), guard);
        call(src.data() + ss.offset, dst.data() + ds.offset, ss.rows, ss.cols, ss.planes,
             ss.rowStep, ds.rowStep, ss.planeStep, ds.planeStep);
        std::vector<D> want(ds.Size(), guard);
        for (uint32 r = 0; r < ss.rows; r++)
            for (uint32 p = 0; p < ss.planes; p++)
                for (uint32 c = 0; c < ss.cols; c++)
                    want[ds.Index(r, c, p)] = expect(src[ss.Index(r, c, p)], r, c);
        ASSERT_EQ(std::memcmp(dst.data(), want.data(), dst.size() * sizeof(D)), 0)
            << "cols " << ss.cols;

        // A count of 0 writes nothing.
        std::vector<D> untouched(ds.Size(), guard);
        call(src.data() + ss.offset, untouched.data() + ds.offset, 0, ss.cols, ss.planes,
             ss.rowStep, ds.rowStep, ss.planeStep, ds.planeStep);
        call(src.data() + ss.offset, untouched.data() + ds.offset, ss.rows, 0, ss.planes,
             ss.rowStep, ds.rowStep, ss.planeStep, ds.planeStep);
        call(src.data() + ss.offset, untouched.data() + ds.offset, ss.rows, ss.cols, 0, ss.rowStep,
             ds.rowStep, ss.planeStep, ds.planeStep);
        ASSERT_EQ(untouched, std::vector<D>(ds.Size(), guard));
    }
}

std::vector<uint8> All8()
{
    std::vector<uint8> v(256);
    for (uint32 i = 0; i < 256; i++)
        v[i] = (uint8)(i * 37);
    return v;
}

std::vector<uint16> Mixed16()
{
    std::vector<uint16> v = {0, 1, 255, 256, 257, 32767, 32768, 32769, 65279, 65280, 65534, 65535};
    std::mt19937 rng(5);
    for (int i = 0; i < 40; i++)
        v.push_back((uint16)rng());
    return v;
}

std::vector<int16> Signed(const std::vector<uint16>& u)
{
    std::vector<int16> s(u.size());
    for (size_t i = 0; i < u.size(); i++)
        s[i] = (int16)(u[i] ^ 0x8000);
    return s;
}

// Floats inside 0 to 1 (callers' contract for the unlimited narrowings),
// including the rounding midpoints of 16-bit and 8-bit values.
std::vector<real32> UnitFloats()
{
    std::vector<real32> v = {
        0.0f,  1.0f,      0.5f, 1.0f / 65535.0f, 32767.5f / 65535.0f, 254.5f / 255.0f,
        0.25f, 0.999999f, 1e-9f};
    std::mt19937 rng(9);
    std::uniform_real_distribution<real32> u(0.0f, 1.0f);
    for (int i = 0; i < 40; i++)
        v.push_back(u(rng));
    return v;
}

TEST(ConvertKernels, IntegerWideningAndNarrowing)
{
    const std::vector<uint16> u = Mixed16();
    const std::vector<int16> s = Signed(u);
    CheckArea<uint8, int16>(
        All8(), (int16)0x5A5A, [](auto... a) { gVXKernelSuite.Convert8ToS16(a...); },
        [](uint8 v, uint32, uint32) { return (int16)(v * 257 - 32768); });
    CheckArea<uint8, uint16>(
        All8(), (uint16)0x5A5A, [](auto... a) { gVXKernelSuite.Convert8To16(a...); },
        [](uint8 v, uint32, uint32) { return (uint16)(v * 257); });
    CheckArea<int16, uint8>(
        s, (uint8)0x5A, [](auto... a) { gVXKernelSuite.ConvertS16To8(a...); },
        [](int16 v, uint32, uint32) { return (uint8)((v + 32768) / 256); });
    CheckArea<uint16, uint8>(
        u, (uint8)0x5A, [](auto... a) { gVXKernelSuite.Convert16To8(a...); },
        [](uint16 v, uint32, uint32) { return (uint8)(v / 256); });
}

TEST(ConvertKernels, IntegerEdgeValues)
{
    struct Case
    {
        uint8 v;
        int16 s;
    } const to16[] = {{0, -32768}, {255, 32767}, {128, 128}};
    for (const Case& c : to16)
    {
        int16 out = 0;
        gVXKernelSuite.Convert8ToS16(&c.v, &out, 1, 1, 1, 0, 0, 0, 0);
        EXPECT_EQ(out, c.s) << (int)c.v;
    }
    const uint16 in[] = {65535, 255, 256};
    const uint8 want[] = {255, 0, 1};
    uint8 out[3];
    gVXKernelSuite.Convert16To8(in, out, 1, 3, 1, 0, 0, 0, 0);
    EXPECT_EQ(std::vector<uint8>(out, out + 3), std::vector<uint8>(want, want + 3));
}

TEST(ConvertKernels, IntegerToFloatUsesOneReciprocal)
{
    const std::vector<uint16> u = Mixed16();
    const real32 k16 = 1.0f / 65535.0f;
    const real32 k8 = 1.0f / 255.0f;
    CheckArea<uint8, real32>(
        All8(), -7.0f, [](auto... a) { gVXKernelSuite.Convert8To32(a..., 255); },
        [k8](uint8 v, uint32, uint32) { return (real32)v * k8; });
    CheckArea<uint16, real32>(
        u, -7.0f, [](auto... a) { gVXKernelSuite.Convert16To32(a..., 65535); },
        [k16](uint16 v, uint32, uint32) { return (real32)v * k16; });
    CheckArea<int16, real32>(
        Signed(u), -7.0f, [](auto... a) { gVXKernelSuite.ConvertS16To32(a..., 65535); },
        [k16](int16 v, uint32, uint32) { return (real32)(v + 32768) * k16; });

    const int16 ends[] = {-32768, 32767};
    real32 f[2];
    gVXKernelSuite.ConvertS16To32(ends, f, 1, 2, 1, 0, 0, 0, 0, 65535);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 65535.0f * (1.0f / 65535.0f));
}

TEST(ConvertKernels, FloatToInteger)
{
    const std::vector<real32> x = UnitFloats();
    auto round16 = [](real32 v) { return (uint32)(int32)(v * 65535.0f + 0.5f); };
    CheckArea<real32, uint16>(
        x, (uint16)0x5A5A, [](auto... a) { gVXKernelSuite.Convert32To16(a..., 65535); },
        [&](real32 v, uint32, uint32) { return (uint16)round16(v); });
    CheckArea<real32, int16>(
        x, (int16)0x5A5A, [](auto... a) { gVXKernelSuite.Convert32ToS16(a..., 65535); },
        [&](real32 v, uint32, uint32) { return (int16)((int32)round16(v) - 32768); });
    CheckArea<real32, uint8>(
        x, (uint8)0x5A, [](auto... a) { gVXKernelSuite.Convert32To8(a..., 255); },
        [](real32 v, uint32, uint32) { return (uint8)(int32)(v * 255.0f + 0.5f); });

    struct Case
    {
        real32 x;
        uint16 u;
    } const cases[] = {{1.0f, 65535}, {0.5f, 32768}, {0.0f, 0}, {-0.2f, 52430}};
    for (const Case& c : cases)
    {
        uint16 out = 1;
        gVXKernelSuite.Convert32To16(&c.x, &out, 1, 1, 1, 0, 0, 0, 0, 65535);
        EXPECT_EQ(out, c.u) << c.x;
    }
    // Outside the contract but defined: NaN and huge values give the low
    // bits of the processor's out-of-range result, 0.
    const real32 wild[] = {std::numeric_limits<real32>::quiet_NaN(), 1e30f, -1e30f};
    uint16 wildOut[3] = {1, 1, 1};
    gVXKernelSuite.Convert32To16(wild, wildOut, 1, 3, 1, 0, 0, 0, 0, 65535);
    EXPECT_EQ(wildOut[0], 0);
    EXPECT_EQ(wildOut[1], 0);
    EXPECT_EQ(wildOut[2], 0);
}

TEST(ConvertKernels, NarrowingInPlaceEqualsSeparateBuffer)
{
    const std::vector<real32> x = UnitFloats();
    const uint32 rows = 3, cols = 17;
    const int32 rowStep = 20;
    std::vector<real32> tile(rows * rowStep + 4);
    for (size_t i = 0; i < tile.size(); i++)
        tile[i] = x[i % x.size()];

    std::vector<int16> separate(rows * rowStep * 2);
    gVXKernelSuite.Convert32ToS16(tile.data() + 2, separate.data(), rows, cols, 1, rowStep,
                                  rowStep * 2, 0, 0, 65535);

    // The 16-bit rows laid over the float rows, each starting 8 bytes
    // before its source row.
    std::vector<real32> mem = tile;
    int16* over = reinterpret_cast<int16*>(mem.data());
    gVXKernelSuite.Convert32ToS16(mem.data() + 2, over, rows, cols, 1, rowStep, rowStep * 2, 0, 0,
                                  65535);
    for (uint32 r = 0; r < rows; r++)
        for (uint32 c = 0; c < cols; c++)
            EXPECT_EQ(over[r * rowStep * 2 + c], separate[r * rowStep * 2 + c]) << r << " " << c;

    // The same for the 8-bit narrowing of pipe samples.
    std::vector<uint16> u = Mixed16();
    std::vector<uint8> sep8(u.size());
    gVXKernelSuite.ConvertS16To8(reinterpret_cast<const int16*>(u.data()) + 1, sep8.data(), 1,
                                 (uint32)u.size() - 1, 1, 0, 0, 0, 0);
    std::vector<uint16> mem16 = u;
    uint8* over8 = reinterpret_cast<uint8*>(mem16.data());
    gVXKernelSuite.ConvertS16To8(reinterpret_cast<const int16*>(mem16.data()) + 1, over8, 1,
                                 (uint32)u.size() - 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(std::memcmp(over8, sep8.data(), u.size() - 1), 0);

    // The dithered narrowing of pipe samples, long enough for the groups
    // of sixteen and eight and the tail, laid over its own source.
    std::vector<uint16> pattern(128 * 128);
    for (size_t i = 0; i < pattern.size(); i++)
        pattern[i] = (uint16)(i * 40503u + 11);
    std::vector<uint16> long16(90);
    for (size_t i = 0; i < long16.size(); i++)
        long16[i] = u[(i * 5) % u.size()];
    const uint32 n = (uint32)long16.size() - 3;
    std::vector<uint8> sepD(n);
    gVXKernelSuite.DitherS16To8(reinterpret_cast<const int16*>(long16.data()) + 3, pattern.data(),
                                sepD.data(), 1, n, 1, 0, 0, 0, 0, 128, 9, 70, 127);
    std::vector<uint16> memD = long16;
    uint8* overD = reinterpret_cast<uint8*>(memD.data()) + 4;
    gVXKernelSuite.DitherS16To8(reinterpret_cast<const int16*>(memD.data()) + 3, pattern.data(),
                                overD, 1, n, 1, 0, 0, 0, 0, 128, 9, 70, 127);
    EXPECT_EQ(std::memcmp(overD, sepD.data(), n), 0);
    for (uint32 c = 0; c < n; c++)
        ASSERT_EQ(sepD[c], (uint8)(((uint32)(long16[c + 3] ^ 0x8000) * 255 +
                                    pattern[9 * 128 + ((70 + c) & 127)]) >>
                                   16))
            << c;
}

// A 4 x 4 dither pattern (stride 8, mask 3) whose entries all differ, so
// a wrong row, column, origin or mask picks a different value.
std::vector<uint16> DitherPattern()
{
    std::vector<uint16> d(4 * 8, 0);
    for (uint32 r = 0; r < 4; r++)
        for (uint32 c = 0; c < 4; c++)
            d[r * 8 + c] = (uint16)(4099 * (r * 4 + c) + 255);
    return d;
}

TEST(ConvertKernels, DitherAddressingAndResults)
{
    const std::vector<uint16> pattern = DitherPattern();
    const uint32 row0 = 6, col0 = 5;
    auto entry = [&](uint32 r, uint32 c)
    { return (uint32)pattern[((row0 + r) & 3) * 8 + ((col0 + c) & 3)]; };
    const std::vector<uint16> u = Mixed16();
    CheckArea<uint16, uint8>(
        u, (uint8)0x5A,
        [&](const uint16* s, uint8* d, uint32 rows, uint32 cols, uint32 planes, int32 sr, int32 dr,
            int32 sp, int32 dp)
        {
            gVXKernelSuite.Dither16To8(s, pattern.data(), d, rows, cols, planes, sr, dr, sp, dp, 8,
                                       row0, col0, 3);
        },
        [&](uint16 v, uint32 r, uint32 c)
        { return (uint8)(((uint64)v * 255 + entry(r, c)) >> 16); });
    CheckArea<int16, uint8>(
        Signed(u), (uint8)0x5A,
        [&](const int16* s, uint8* d, uint32 rows, uint32 cols, uint32 planes, int32 sr, int32 dr,
            int32 sp, int32 dp)
        {
            gVXKernelSuite.DitherS16To8(s, pattern.data(), d, rows, cols, planes, sr, dr, sp, dp, 8,
                                        row0, col0, 3);
        },
        [&](int16 v, uint32 r, uint32 c)
        { return (uint8)(((uint64)(v + 32768) * 255 + entry(r, c)) >> 16); });
    const std::vector<real32> x = UnitFloats();
    CheckArea<real32, uint8>(
        x, (uint8)0x5A,
        [&](const real32* s, uint8* d, uint32 rows, uint32 cols, uint32 planes, int32 sr, int32 dr,
            int32 sp, int32 dp)
        {
            gVXKernelSuite.Dither32To8(s, pattern.data(), d, rows, cols, planes, sr, dr, sp, dp,
                                       255, 8, row0, col0, 3);
        },
        [&](real32 v, uint32 r, uint32 c)
        { return (uint8)(int32)(v * 255.0f + (real32)entry(r, c) / 65536.0f); });
    CheckArea<real32, uint16>(
        x, (uint16)0x5A5A,
        [&](const real32* s, uint16* d, uint32 rows, uint32 cols, uint32 planes, int32 sr, int32 dr,
            int32 sp, int32 dp)
        {
            gVXKernelSuite.Dither32To16(s, pattern.data(), d, rows, cols, planes, sr, dr, sp, dp, 8,
                                        row0, col0, 3);
        },
        [&](real32 v, uint32 r, uint32 c)
        { return (uint16)(int32)(v * 65535.0f + (real32)entry(r, c) / 65536.0f); });
}

TEST(ConvertKernels, FullDitherPatternAcrossItsWrap)
{
    // The stages' 128 x 128 pattern, with a row that crosses the pattern's
    // right edge, so long linear runs and the wrap are both exercised.
    std::vector<uint16> pattern(128 * 128);
    for (size_t i = 0; i < pattern.size(); i++)
        pattern[i] = (uint16)(i * 40503u + 7);
    const uint32 rows = 3, cols = 61, row0 = 126, col0 = 100;
    auto entry = [&](uint32 r, uint32 c)
    { return (uint32)pattern[((row0 + r) & 127) * 128 + ((col0 + c) & 127)]; };
    std::vector<real32> x = UnitFloats();
    x.push_back(1.5f);
    x.push_back(-0.5f);
    x.push_back(std::numeric_limits<real32>::quiet_NaN());
    std::vector<real32> src(rows * 64);
    std::vector<uint16> u(rows * 64);
    for (size_t i = 0; i < src.size(); i++)
    {
        src[i] = x[(i * 7) % x.size()];
        u[i] = (uint16)(i * 2654435761u >> 7);
    }
    std::vector<uint16> d16(rows * 64, 1);
    std::vector<uint8> d8(rows * 64, 1), e8(rows * 64, 1), f8(rows * 64, 1);
    gVXKernelSuite.Dither32To16(src.data(), pattern.data(), d16.data(), rows, cols, 1, 64, 64, 0, 0,
                                128, row0, col0, 127);
    gVXKernelSuite.Dither32To8(src.data(), pattern.data(), d8.data(), rows, cols, 1, 64, 64, 0, 0,
                               255, 128, row0, col0, 127);
    gVXKernelSuite.Dither16To8(u.data(), pattern.data(), e8.data(), rows, cols, 1, 64, 64, 0, 0,
                               128, row0, col0, 127);
    gVXKernelSuite.DitherS16To8(reinterpret_cast<const int16*>(u.data()), pattern.data(), f8.data(),
                                rows, cols, 1, 64, 64, 0, 0, 128, row0, col0, 127);
    for (uint32 r = 0; r < rows; r++)
        for (uint32 c = 0; c < 64; c++)
        {
            const size_t i = r * 64 + c;
            if (c >= cols)
            {
                ASSERT_EQ(d16[i], 1);
                ASSERT_EQ(d8[i], 1);
                continue;
            }
            const real32 add = (real32)entry(r, c) / 65536.0f;
            const real32 v16 = src[i] * 65535.0f + add;
            const int64 t = std::isnan(v16) ? -1 : (int64)v16;
            ASSERT_EQ(d16[i], t < 0 ? 0 : std::min<int64>(t, 65535)) << r << "," << c;
            const real32 v8 = src[i] * 255.0f + add;
            const uint8 want8 = std::isnan(v8) || v8 <= -2147483648.0f || v8 >= 2147483648.0f
                                    ? 0
                                    : (uint8)(int32)v8;
            ASSERT_EQ(d8[i], want8) << r << "," << c;
            ASSERT_EQ(e8[i], (uint8)(((uint64)u[i] * 255 + entry(r, c)) >> 16));
            ASSERT_EQ(f8[i], (uint8)(((uint64)(u[i] ^ 0x8000) * 255 + entry(r, c)) >> 16));
        }
}

TEST(ConvertKernels, DitherEdgeValues)
{
    struct Case
    {
        uint16 u;
        uint16 d;
        uint8 out;
    } const cases[] = {
        {65535, 0, 254}, {65535, 65535, 255}, {257, 65535, 1}, {257, 0, 0}, {0, 65535, 0}};
    for (const Case& c : cases)
    {
        const int16 s = (int16)(c.u ^ 0x8000);
        uint8 out = 9;
        gVXKernelSuite.DitherS16To8(&s, &c.d, &out, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0);
        EXPECT_EQ(out, c.out) << c.u << " " << c.d;
    }
    // The float-to-16-bit dither limits its result, NaN included.
    const real32 x[] = {1.5f, -0.5f, std::numeric_limits<real32>::quiet_NaN(), 1.0f};
    const uint16 d = 65535;
    uint16 out[4];
    gVXKernelSuite.Dither32To16(x, &d, out, 1, 4, 1, 0, 0, 0, 0, 1, 0, 0, 0);
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 65535);

    // Far above the range (products of 2^31 and more, infinity) the limit
    // is still 65535, far below it 0; a row of 13 takes both the
    // eight-at-a-time part and the one-by-one tail.
    const real32 inf = std::numeric_limits<real32>::infinity();
    const real32 far[] = {40000.0f, 1e30f, inf, -inf, -1e30f, 65536.0f, 0.5f};
    std::vector<real32> row(13);
    for (size_t i = 0; i < row.size(); i++)
        row[i] = far[i % 7];
    std::vector<uint16> got(row.size(), 1);
    const std::vector<uint16> zeros(row.size(), 0);
    gVXKernelSuite.Dither32To16(row.data(), zeros.data(), got.data(), 1, (uint32)row.size(), 1, 0,
                                0, 0, 0, 16, 0, 0, 15);
    for (size_t i = 0; i < row.size(); i++)
    {
        const real32 v = row[i];
        const uint16 want = v > 0.5f ? 65535 : (v < 0.0f ? 0 : (uint16)(int32)(v * 65535.0f));
        EXPECT_EQ(got[i], want) << i << " " << v;
    }
}

template <typename T, typename Call, typename Expect>
void CheckInPlace(const std::vector<T>& values, Call call, Expect expect)
{
    for (const auto& shape : kShapes)
    {
        const AreaShape& a = shape[0];
        // Guards between rows and planes hold the first value, which each
        // kernel would change.
        std::vector<T> data(a.Size(), values[0]);
        std::vector<bool> inside(a.Size(), false);
        size_t k = 0;
        for (uint32 r = 0; r < a.rows; r++)
            for (uint32 p = 0; p < a.planes; p++)
                for (uint32 c = 0; c < a.cols; c++)
                {
                    data[a.Index(r, c, p)] = values[k++ % values.size()];
                    inside[a.Index(r, c, p)] = true;
                }
        std::vector<T> before = data;
        call(data.data() + a.offset, a.rows, a.cols, a.planes, a.rowStep, a.planeStep);
        for (size_t i = 0; i < data.size(); i++)
        {
            const T want = inside[i] ? expect(before[i]) : before[i];
            ASSERT_EQ(std::memcmp(&data[i], &want, sizeof(T)), 0) << "cols " << a.cols << " @" << i;
        }
        std::vector<T> zero = before;
        call(zero.data() + a.offset, a.rows, 0, a.planes, a.rowStep, a.planeStep);
        call(zero.data() + a.offset, 0, a.cols, a.planes, a.rowStep, a.planeStep);
        ASSERT_EQ(std::memcmp(zero.data(), before.data(), zero.size() * sizeof(T)), 0);
    }
}

TEST(EncodingKernels, FlipSignAndHostRange)
{
    const std::vector<uint16> u = Mixed16();
    CheckInPlace(
        u, [](auto... a) { gVXKernelSuite.FlipSign16(a...); },
        [](uint16 v) { return (uint16)(v ^ 0x8000); });

    std::vector<uint16> host;
    for (uint32 o = 0; o <= 32768; o += 997)
        host.push_back((uint16)o);
    for (uint16 o : {1, 16383, 16384, 32767, 32768})
        host.push_back(o);
    auto expand = [](uint16 o) -> uint16
    {
        if (o == 0)
            return 0;
        if (o < 16384)
            return (uint16)(2 * o);
        if (o < 32768)
            return (uint16)(2 * o - 1);
        return 65535;
    };
    CheckInPlace(
        host, [](auto... a) { gVXKernelSuite.Expand15To16(a..., false); }, expand);
    CheckInPlace(
        host, [](auto... a) { gVXKernelSuite.Expand15To16(a..., true); },
        [&](uint16 o) { return (uint16)(expand(o) ^ 0x8000); });
    auto reduce = [](uint16 v) { return (uint16)(v / 2 + (v > 32768 ? 1 : 0)); };
    CheckInPlace(
        u, [](auto... a) { gVXKernelSuite.Reduce16To15(a..., false); }, reduce);
    CheckInPlace(
        u, [](auto... a) { gVXKernelSuite.Reduce16To15(a..., true); },
        [&](uint16 s) { return reduce((uint16)(s ^ 0x8000)); });

    struct Case
    {
        uint16 in;
        bool sign;
        uint16 out;
    } const reduceCases[] = {{65535, false, 32768}, {32769, false, 16385}, {32768, false, 16384},
                             {1, false, 0},         {0x0000, true, 16384}, {0x8000, true, 0},
                             {0x0001, true, 16385}, {0x7FFF, true, 32768}};
    for (const Case& c : reduceCases)
    {
        uint16 v = c.in;
        gVXKernelSuite.Reduce16To15(&v, 1, 1, 1, 0, 0, c.sign);
        EXPECT_EQ(v, c.out) << c.in << " " << c.sign;
    }
    // The two host conversions are not exact inverses.
    uint16 v = 16384;
    gVXKernelSuite.Expand15To16(&v, 1, 1, 1, 0, 0, false);
    gVXKernelSuite.Reduce16To15(&v, 1, 1, 1, 0, 0, false);
    EXPECT_EQ(v, 16383);
}

TEST(EncodingKernels, ClampUnit)
{
    const real32 nan = std::numeric_limits<real32>::quiet_NaN();
    const std::vector<real32> x = {1.0f,  1.0000001f, 0.5f,
                                   -0.0f, -5.0f,      nan,
                                   3.0f,  1e-30f,     std::numeric_limits<real32>::infinity(),
                                   0.0f};
    CheckInPlace(
        x, [](auto... a) { gVXKernelSuite.ClampUnit32(a...); },
        [](real32 v)
        {
            if (v > 1.0f)
                return 1.0f;
            if (v > 0.0f)
                return v;
            return 0.0f; // also for NaN and -0.0: the bit pattern must be +0.0
        });
}

} // namespace
