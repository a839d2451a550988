// Colour and tone kernels for 16-bit pipe pixels: each against a plain
// per-pixel formula on strided tiles of odd widths, plus the edge values
// that decide rounding, saturation and ties.

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/vx_kernel_suite.h"

namespace
{

int32 U(int16 s)
{
    return s + 32768;
}

int16 Enc(int32 u)
{
    return (int16)(u - 32768);
}

// Three planes of rows x cols with a row step larger than cols; samples
// past the columns hold a guard that no kernel may change.
struct Planes
{
    static constexpr uint32 rows = 3, cols = 17;
    static constexpr int32 step = 20;
    static constexpr int16 guard = 12345;
    std::vector<int16> p[3];

    explicit Planes(uint32 seed)
    {
        std::mt19937 rng(seed);
        for (auto& v : p)
        {
            v.assign(rows * step, guard);
            for (uint32 r = 0; r < rows; r++)
                for (uint32 c = 0; c < cols; c++)
                {
                    const uint32 pick = rng() % 8;
                    v[r * step + c] = pick == 0 ? -32768 : pick == 1 ? 32767 : (int16)rng();
                }
        }
    }
    int16& At(int k, uint32 r, uint32 c) { return p[k][r * step + c]; }
    void ExpectGuards() const
    {
        for (const auto& v : p)
            for (uint32 r = 0; r < rows; r++)
                for (uint32 c = cols; c < (uint32)step; c++)
                    ASSERT_EQ(v[r * step + c], guard);
    }
};

TEST(Tone16Kernels, RGBToGray)
{
    const int32 weights[][3] = {
        {4096, 8192, 4096}, {16384, 0, 0}, {5461, 5461, 5462}, {0, 0, 16384}, {3000, 11000, 2384}};
    for (const auto& w : weights)
    {
        Planes t(31);
        const Planes before = t;
        gVXKernelSuite.RGBToGrayS16(t.p[0].data(), t.p[1].data(), t.p[2].data(), t.rows, t.cols,
                                    t.step, w[0], w[1], w[2]);
        Planes b2 = before;
        for (uint32 r = 0; r < t.rows; r++)
            for (uint32 c = 0; c < t.cols; c++)
            {
                const int64 g = ((int64)w[0] * U(b2.At(0, r, c)) + (int64)w[1] * U(b2.At(1, r, c)) +
                                 (int64)w[2] * U(b2.At(2, r, c)) + 8192) >>
                                14;
                ASSERT_EQ(t.At(0, r, c), Enc((int32)g)) << w[0] << " " << r << "," << c;
                ASSERT_EQ(t.At(1, r, c), b2.At(1, r, c));
                ASSERT_EQ(t.At(2, r, c), b2.At(2, r, c));
            }
        t.ExpectGuards();
    }
    // Black, white and the encoded zero stay.
    for (int16 v : {(int16)-32768, (int16)32767, (int16)0})
    {
        int16 a = v, b = v, c = v;
        gVXKernelSuite.RGBToGrayS16(&a, &b, &c, 1, 1, 0, 4096, 8192, 4096);
        EXPECT_EQ(a, v);
    }
}

TEST(Tone16Kernels, ExposureRampMapsEveryRowThroughTheTable)
{
    std::vector<uint16> table(65536);
    for (uint32 i = 0; i < 65536; i++)
        table[i] = (uint16)std::min<uint32>(i * 3 / 2, 65535);
    Planes t(32);
    const Planes before = t;
    gVXKernelSuite.ExposureRampS16(t.p[0].data(), t.rows, t.cols, t.step, table.data(), 1.5, 0.0,
                                   0.0, 0.0);
    Planes b = before;
    for (uint32 r = 0; r < t.rows; r++)
        for (uint32 c = 0; c < t.cols; c++)
            ASSERT_EQ(t.At(0, r, c), Enc(table[U(b.At(0, r, c))]));
    t.ExpectGuards();

    std::vector<int16> empty = t.p[0];
    gVXKernelSuite.ExposureRampS16(empty.data(), 0, t.cols, t.step, table.data(), 1, 0, 0, 0);
    gVXKernelSuite.ExposureRampS16(empty.data(), t.rows, 0, t.step, table.data(), 1, 0, 0, 0);
    EXPECT_EQ(empty, t.p[0]);
}

uint32 RefToneMiddle(uint32 lo, uint32 mid, uint32 hi, uint32 L, uint32 H)
{
    const uint64 d = hi - lo, n = mid - lo;
    if (H >= L)
        return (uint32)(L + ((H - L) * n + d / 2) / d);
    return (uint32)(L - ((L - H) * n + d / 2) / d);
}

TEST(Tone16Kernels, RGBTone)
{
    std::vector<uint16> curve(65536), identity(65536), falling(65536);
    for (uint32 i = 0; i < 65536; i++)
    {
        const real64 x = i / 65535.0;
        curve[i] = (uint16)(65535.0 * x * x * (3 - 2 * x) + 0.5);
        identity[i] = (uint16)i;
        falling[i] = (uint16)(65535 - i);
    }
    for (const auto* table : {&curve, &identity, &falling})
    {
        Planes t(33);
        // Some ties and grey pixels.
        t.At(0, 0, 0) = t.At(1, 0, 0) = t.At(2, 0, 0) = 1000;
        t.At(0, 0, 1) = t.At(1, 0, 1) = 5000;
        t.At(2, 0, 1) = -7000;
        const Planes before = t;
        gVXKernelSuite.RGBToneS16(t.p[0].data(), t.p[1].data(), t.p[2].data(), t.rows, t.cols,
                                  t.step, table->data());
        Planes b = before;
        for (uint32 r = 0; r < t.rows; r++)
            for (uint32 c = 0; c < t.cols; c++)
            {
                uint32 v[3] = {(uint32)U(b.At(0, r, c)), (uint32)U(b.At(1, r, c)),
                               (uint32)U(b.At(2, r, c))};
                const uint32 hi = std::max({v[0], v[1], v[2]});
                const uint32 lo = std::min({v[0], v[1], v[2]});
                for (int k = 0; k < 3; k++)
                {
                    uint32 want;
                    if (v[k] == hi)
                        want = (*table)[hi];
                    else if (v[k] == lo)
                        want = (*table)[lo];
                    else
                        want = RefToneMiddle(lo, v[k], hi, (*table)[lo], (*table)[hi]);
                    ASSERT_EQ(t.At(k, r, c), Enc((int32)want)) << r << "," << c << " " << k;
                }
            }
        t.ExpectGuards();
        if (table == &identity)
            EXPECT_EQ(t.p[0], before.p[0]);
    }
    EXPECT_EQ(RefToneMiddle(0, 1, 3, 0, 2), 1u);
    EXPECT_EQ(RefToneMiddle(0, 1, 3, 2, 0), 1u);
    // The same two cases through the kernel.
    std::vector<uint16> small(65536, 0);
    small[0] = 0;
    small[3] = 2;
    int16 a = Enc(0), b = Enc(1), c = Enc(3);
    gVXKernelSuite.RGBToneS16(&a, &b, &c, 1, 1, 0, small.data());
    EXPECT_EQ(U(b), 1);
    small[0] = 2;
    small[3] = 0;
    a = Enc(0), b = Enc(1), c = Enc(3);
    gVXKernelSuite.RGBToneS16(&a, &b, &c, 1, 1, 0, small.data());
    EXPECT_EQ(U(a), 2);
    EXPECT_EQ(U(b), 1);
    EXPECT_EQ(U(c), 0);
}

TEST(Tone16Kernels, RGBToneMiddleRoundsAtEveryRemainder)
{
    // Short spans between lo and hi and small table steps meet every
    // remainder of the middle value's division, the rounding half included.
    std::vector<uint16> table(65536, 0);
    const uint32 lo = 40000;
    for (uint32 d = 1; d <= 9; d++)
        for (uint32 L : {0u, 5u, 12u})
            for (uint32 H = 0; H <= 12; H++)
                for (uint32 n = 0; n <= d; n++)
                {
                    table[lo] = (uint16)L;
                    table[lo + d] = (uint16)H;
                    int16 a = Enc((int32)(lo + n)), b = Enc((int32)(lo + d)), c = Enc((int32)lo);
                    gVXKernelSuite.RGBToneS16(&a, &b, &c, 1, 1, 0, table.data());
                    ASSERT_EQ(U(a), (int32)RefToneMiddle(lo, lo + n, lo + d, L, H))
                        << "d " << d << " n " << n << " L " << L << " H " << H;
                    ASSERT_EQ(U(b), (int32)H);
                    ASSERT_EQ(U(c), (int32)L);
                    table[lo + d] = 0;
                }
}

TEST(Tone16Kernels, YCCRoundTrip)
{
    const int32 amounts[][2] = {{2876, 1024}, {0, 0}, {5752, 2048}, {100000, 70000}};
    for (const auto& k : amounts)
    {
        Planes t(34);
        const Planes before = t;
        gVXKernelSuite.RGBToYCCS16(t.p[0].data(), t.p[1].data(), t.p[2].data(), t.rows, t.cols,
                                   t.step, k[0], k[1]);
        Planes b = before;
        for (uint32 r = 0; r < t.rows; r++)
            for (uint32 c = 0; c < t.cols; c++)
            {
                const int64 s0 = b.At(0, r, c), s1 = b.At(1, r, c), s2 = b.At(2, r, c);
                const int64 y = (295 * s0 + 729 * s1 + 512) >> 10;
                const int64 c1 = std::clamp<int64>((k[0] * (s0 - y) + 2048) >> 12, -32768, 32767);
                const int64 c2 = std::clamp<int64>((k[1] * (s2 - y) + 2048) >> 12, -32768, 32767);
                ASSERT_EQ(t.At(0, r, c), y);
                ASSERT_EQ(t.At(1, r, c), c1) << k[0];
                ASSERT_EQ(t.At(2, r, c), c2) << k[1];
            }
        t.ExpectGuards();

        Planes back = t;
        gVXKernelSuite.YCCToRGBS16(back.p[0].data(), back.p[1].data(), back.p[2].data(), back.rows,
                                   back.cols, back.step);
        for (uint32 r = 0; r < t.rows; r++)
            for (uint32 c = 0; c < t.cols; c++)
            {
                const int64 y = t.At(0, r, c), c1 = t.At(1, r, c), c2 = t.At(2, r, c);
                ASSERT_EQ(back.At(0, r, c),
                          std::clamp<int64>(y + ((5832 * c1 + 2048) >> 12), -32768, 32767));
                ASSERT_EQ(back.At(1, r, c),
                          std::clamp<int64>(y + ((-2360 * c1 + 2048) >> 12), -32768, 32767));
                ASSERT_EQ(back.At(2, r, c), std::clamp<int64>(y + 4 * c2, -32768, 32767));
            }
        back.ExpectGuards();
    }
    int16 a = 1000, b = 0, c = 0;
    gVXKernelSuite.RGBToYCCS16(&a, &b, &c, 1, 1, 0, 4096, 4096);
    EXPECT_EQ(a, 288);
    // Grey stays grey: no chroma, and back to the same three samples.
    a = b = c = -1234;
    gVXKernelSuite.RGBToYCCS16(&a, &b, &c, 1, 1, 0, 2876, 1024);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    gVXKernelSuite.YCCToRGBS16(&a, &b, &c, 1, 1, 0);
    EXPECT_EQ(a, -1234);
    EXPECT_EQ(b, -1234);
    EXPECT_EQ(c, -1234);
    // Large chroma saturates instead of wrapping.
    a = 30000, b = 32767, c = 0;
    gVXKernelSuite.YCCToRGBS16(&a, &b, &c, 1, 1, 0);
    EXPECT_EQ(a, 32767);
}

TEST(Tone16Kernels, LumaRoundsAtEveryRemainder)
{
    // A row through every first-plane sample meets every remainder of the
    // luma sum modulo 1024, the rounding half included.
    const uint32 n = 65536;
    for (int16 s1 : {(int16)0, (int16)-777, (int16)32767})
    {
        std::vector<int16> a(n), b(n, s1), c(n, 5);
        for (uint32 i = 0; i < n; i++)
            a[i] = (int16)((int32)i - 32768);
        const std::vector<int16> before = a;
        gVXKernelSuite.RGBToYCCS16(a.data(), b.data(), c.data(), 1, n, 0, 4096, 4096);
        for (uint32 i = 0; i < n; i++)
            ASSERT_EQ(a[i], (int16)((295 * (int32)before[i] + 729 * (int32)s1 + 512) >> 10))
                << before[i] << " " << s1;
    }
}

TEST(Tone16Kernels, Threshold)
{
    Planes t(35);
    t.At(0, 1, 3) = 500;
    const Planes before = t;
    gVXKernelSuite.ThresholdS16(t.p[0].data(), t.rows, t.cols, t.step, 500, -32768, 32767);
    Planes b = before;
    for (uint32 r = 0; r < t.rows; r++)
        for (uint32 c = 0; c < t.cols; c++)
            ASSERT_EQ(t.At(0, r, c), b.At(0, r, c) > 500 ? 32767 : -32768);
    EXPECT_EQ(t.At(0, 1, 3), -32768); // equal to the threshold: low
    t.ExpectGuards();
}

TEST(Tone16Kernels, ClipWarning)
{
    const int16 shadowT = -30000, highT = 30000;
    const int16 sc[3] = {1, 2, 3}, hc[3] = {4, 5, 6};
    struct Case
    {
        const char* name;
        int16 px[3];
        bool single;
        bool shadowFlag, highFlag;
        int expect; // 0 unchanged, 1 shadow colour, 2 highlight colour
    } const cases[] = {
        {"all dark", {-31000, -32768, -30000}, false, true, true, 1},
        {"all dark at the threshold", {-30000, -30000, -30000}, false, true, true, 1},
        {"single channel dark at the threshold", {-30000, 0, 0}, true, true, true, 1},
        {"one dark", {-31000, 0, 0}, false, true, true, 0},
        {"one bright", {0, 30001, 0}, false, true, true, 2},
        {"bright at threshold", {0, 30000, 0}, false, true, true, 0},
        {"shadow flag only, bright", {0, 31000, 0}, false, true, false, 0},
        {"highlight flag only, dark", {-32768, -32768, -32768}, false, false, true, 0},
        {"single channel dark", {-31000, 0, 0}, true, true, true, 1},
        {"single channel, other plane bright", {0, 32000, 0}, true, true, true, 0},
    };
    for (const Case& c : cases)
    {
        int16 a = c.px[0], b = c.px[1], d = c.px[2];
        gVXKernelSuite.ClipWarningS16(&a, &b, &d, 1, 1, 0, c.shadowFlag, c.highFlag, shadowT, highT,
                                      sc[0], sc[1], sc[2], hc[0], hc[1], hc[2], c.single);
        const int16* want = c.expect == 1 ? sc : c.expect == 2 ? hc : c.px;
        EXPECT_EQ(a, want[0]) << c.name;
        EXPECT_EQ(b, want[1]) << c.name;
        EXPECT_EQ(d, want[2]) << c.name;
    }
    // Both at once (highlight threshold below the shadow threshold): the
    // shadow colour wins.
    int16 a = -100, b = -100, d = -100;
    gVXKernelSuite.ClipWarningS16(&a, &b, &d, 1, 1, 0, true, true, 0, -200, sc[0], sc[1], sc[2],
                                  hc[0], hc[1], hc[2], false);
    EXPECT_EQ(a, 1);
    // Strided tile: guards untouched.
    Planes t(36);
    gVXKernelSuite.ClipWarningS16(t.p[0].data(), t.p[1].data(), t.p[2].data(), t.rows, t.cols,
                                  t.step, true, true, -100, 100, sc[0], sc[1], sc[2], hc[0], hc[1],
                                  hc[2], false);
    t.ExpectGuards();
}

} // namespace
