#include "kernels/vx_kernels_sharpen.h"

#include "dng/dng_errors.h"
#include "dng/dng_exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The perceptual table built here from its definition, independently of the
// engine runtime's copy.
class SharpenKernels : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static std::vector<real32> table(65536);
        const real32 k = (real32)(65537.0 / 4294967296.0);
        for (uint32 i = 0; i < 65536; i++)
        {
            const real32 v = (std::sqrt((real32)i * k + 1.0f / 256.0f) - 0.0625f) * 1.0644512f;
            table[i] = std::min(std::max(v, 0.0f), 1.0f);
        }
        gMapLinear16toNonLinear32 = table.data();
    }
    static void TearDownTestSuite() { gMapLinear16toNonLinear32 = nullptr; }

    static real32 T(int16 s) { return gMapLinear16toNonLinear32[(uint16)(s + 32768)]; }
};

int16 Encode(real32 y)
{
    const real32 a = 0.9394512f * y + 0.0625f;
    const real32 f = (a * a - 0.00390625f) * 65535.0f + 0.5f;
    const int32 n = f >= 65535.0f ? 65535 : (f <= 0.0f ? 0 : (int32)f);
    return (int16)(n - 32768);
}

real32 Lim(real32 x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

real32 Sq(real32 x)
{
    return x * x;
}

// One sample of the halo-limited sharpening, transcribed step by step.
int16 RefSample(int16 Y, int16 B1, int16 B2, int16 Lo, int16 Hi, int16 M,
                const vx_halo_sharpen_params& p, int32 mode, const real32* tab)
{
    auto T = [tab](int32 s) { return tab[(uint16)(s + 32768)]; };
    const real32 k = (real32)(65537.0 / 4294967296.0);
    const int32 N = (int32)std::lround((double)p.fP3 * 256.0);
    if (mode == 1)
    {
        const real32 c = T(B2);
        const real32 d = (c - T(B1)) * p.fP8 + (T(Y) - c);
        const real32 s = (d < 0.0f || d != d) ? -1.0f : 1.0f;
        const real32 x = d * s;
        real32 t = x * p.fP12;
        t = t / ((1.0f - x) + t);
        return Encode(Lim(s * 0.5f * t * (2.0f - t) + 0.5f));
    }
    if (mode == 4)
    {
        if (!p.fEdgeMask)
            return 32767;
        const real32 m = (real32)(M + 32768) * k;
        return Encode(Lim((1.0f - m) * p.fP1 + m));
    }
    real32 m = 1.0f;
    if (p.fEdgeMask)
    {
        const real32 m0 = (real32)(M + 32768) * k;
        m = (1.0f - m0) * p.fP1 + m0;
    }
    const int32 D = B1 - B2;
    const int32 U = (((B2 - Y) * N + 128) >> 8) + D;
    const int32 Bp = std::min(std::max(U, std::min(D, 0)), std::max(D, 0));
    const int32 Z = B1 - Bp;
    const real32 a1 = 1.0f - m * p.fP2;
    const real32 d0 = (T(B1) - T(B2)) + (T(B2) - T(Z)) * a1;
    const real32 d = ((1.0f - 0.9375f * a1) * (T(Y) - T(B1)) - d0) * p.fP8 + d0;
    const real32 s = d < 0.0f ? -1.0f : 1.0f;
    const real32 x = d * s;
    real32 W0 = 1.0f, W1 = 1.0f;
    if (mode != 2)
    {
        const real32 c = T(B2);
        const real32 g = 2.0f * (2.0f - c) * c - 1.0f;
        const real32 gp = g > 0.0f ? g : 0.0f;
        const real32 A0 = Sq(Sq(1.0f - Sq(Sq(g))));
        const real32 A1 = Sq(1.0f - Sq(Sq(gp)));
        const real32 kk = s * 0.5f * (1.0f - Sq(Sq(Sq(Sq(1.0f - x))))) + 0.5f;
        const real32 A2 = (A0 - A1) * kk + A1;
        W0 = (1.0f - A0) * p.fP9 + A0;
        W1 = (1.0f - A2) * p.fP9 + A2;
    }
    const real32 b = mode == 2 ? 0.5f : T(Y);
    const real32 r = x * p.fP7 / ((1.0f - x) + x * p.fP7);
    const real32 F = Sq(Sq(Sq(Sq(1.0f - r))));
    const real32 G = 1.0f - F;
    const real32 K = G * G + (G * (2.0f - p.fP10) + p.fP10) * F;
    const real32 q = Sq(Sq(T(Lo) - T(Hi) + 1.0f));
    const real32 R = (((q + p.fP11) - p.fP11 * q) * p.fP5 + 1.0f) * W1;
    const real32 low = (T(Lo) - T(B1)) * R;
    const real32 high = (T(Hi) - T(B1)) * R;
    real32 dl = m * p.fP4 * W0 * (T(B1) - T(Z)) * (1.0f - 0.5f * q);
    dl = std::max(std::min(dl, high), low);
    const real32 v = Lim(dl + b);
    return Encode(Lim(s * p.fP6 * G * W1 * std::min(v, 1.0f - v) * K + v));
}

vx_halo_sharpen_params SomeParams(bool edge)
{
    vx_halo_sharpen_params p;
    p.fEdgeMask = edge;
    p.fP1 = 0.2f, p.fP2 = 0.6f, p.fP3 = 1.7f, p.fP4 = 1.4f, p.fP5 = 0.8f, p.fP6 = 0.5f;
    p.fP7 = 3.0f, p.fP8 = 0.7f, p.fP9 = 0.3f, p.fP10 = 0.6f, p.fP11 = 0.4f, p.fP12 = 5.0f;
    return p;
}

struct Rows
{
    std::vector<int16> Y, B1, B2, Lo, Hi, M;
    explicit Rows(uint32 n, uint32 seed) : Y(n), B1(n), B2(n), Lo(n), Hi(n), M(n)
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> base(-30000, 30000), off(-3000, 3000);
        for (uint32 i = 0; i < n; i++)
        {
            const int c = base(rng);
            auto cl = [](int v) { return (int16)std::min(std::max(v, -32768), 32767); };
            Y[i] = cl(c + off(rng));
            B1[i] = cl(c + off(rng) / 3);
            B2[i] = cl(c + off(rng) / 6);
            Lo[i] = cl(std::min({(int)B1[i], (int)Y[i]}) - std::abs(off(rng)));
            Hi[i] = cl(std::max({(int)B1[i], (int)Y[i]}) + std::abs(off(rng)));
            M[i] = (int16)base(rng);
        }
    }
};

TEST_F(SharpenKernels, HaloLimitedMatchesReferenceInEveryMode)
{
    for (bool edge : {false, true})
        for (int32 mode : {0, 1, 2, 3, 4, 7, -1})
            for (uint32 n : {15u, 17u})
            {
                const Rows r(n + 1, n * 10 + mode);
                const vx_halo_sharpen_params p = SomeParams(edge);
                std::vector<int16> dst(n + 2, 0x2222);
                RefHaloLimitedSharpenS16(&r.Y[1], &r.B1[1], &r.B2[1], &r.Lo[1], &r.Hi[1], &r.M[1],
                                         &dst[1], n, &p, mode);
                for (uint32 i = 1; i <= n; i++)
                    ASSERT_EQ(dst[i], RefSample(r.Y[i], r.B1[i], r.B2[i], r.Lo[i], r.Hi[i], r.M[i], p,
                                                mode, gMapLinear16toNonLinear32))
                        << edge << " mode " << mode << " at " << i;
                EXPECT_EQ(dst[0], 0x2222);
                EXPECT_EQ(dst[n + 1], 0x2222);

                // In place over Y gives the same.
                std::vector<int16> y = r.Y;
                RefHaloLimitedSharpenS16(&y[1], &r.B1[1], &r.B2[1], &r.Lo[1], &r.Hi[1], &r.M[1],
                                         &y[1], n, &p, mode);
                for (uint32 i = 1; i <= n; i++)
                    ASSERT_EQ(y[i], dst[i]);
            }
}

TEST_F(SharpenKernels, FlatInputsAndMaskView)
{
    const vx_halo_sharpen_params p = SomeParams(false);
    for (int16 v : {(int16)-32768, (int16)-20000, (int16)0, (int16)12345, (int16)32767})
    {
        const int16 lo = (int16)std::max(v - 100, -32768), hi = (int16)std::min(v + 100, 32767);
        int16 out = 0;
        // Y = B1 = B2: no detail; the output is the base.
        RefHaloLimitedSharpenS16(&v, &v, &v, &lo, &hi, &v, &out, 1, &p, 0);
        EXPECT_EQ(out, Encode(T(v))) << v;
        RefHaloLimitedSharpenS16(&v, &v, &v, &lo, &hi, &v, &out, 1, &p, 2);
        EXPECT_EQ(out, Encode(0.5f)) << v;
        RefHaloLimitedSharpenS16(&v, &v, &v, &lo, &hi, &v, &out, 1, &p, 4);
        EXPECT_EQ(out, 32767);
    }
    // The encoding never wraps white to black.
    EXPECT_EQ(SharpenEncode16(1.0f), 32767);
    EXPECT_EQ(SharpenEncode16(0.0f), -32768);
}

TEST_F(SharpenKernels, HaloLimitStopsAtTheLocalMaximum)
{
    // Luma below both blurs puts the halo reference at B2, and a huge amount
    // asks for a step far beyond the local maximum: it stops at high, the
    // distance from B1 to Hi (R = 1 with p5 = 0 and unit tonal weights).
    vx_halo_sharpen_params p = SomeParams(false);
    p.fP4 = 50.0f, p.fP5 = 0.0f, p.fP6 = 0.0f, p.fP9 = 1.0f;
    const int16 Y = -3500, B1 = 0, B2 = -3000, Lo = -4000, Hi = 500, M = 0;
    int16 out;
    RefHaloLimitedSharpenS16(&Y, &B1, &B2, &Lo, &Hi, &M, &out, 1, &p, 0);
    EXPECT_EQ(out, Encode(Lim(T(Y) + (T(Hi) - T(B1)))));
    // A smaller amount stays below the limit.
    p.fP4 = 0.01f;
    int16 small;
    RefHaloLimitedSharpenS16(&Y, &B1, &B2, &Lo, &Hi, &M, &small, 1, &p, 0);
    EXPECT_GT(small, Y);
    EXPECT_LT(small, out);
}

TEST_F(SharpenKernels, OverflowThrowsBeforeWriting)
{
    vx_halo_sharpen_params p = SomeParams(true);
    p.fP3 = 1e10f;
    int16 v = 100, out = 7;
    try
    {
        RefHaloLimitedSharpenS16(&v, &v, &v, &v, &v, &v, &out, 1, &p, 0);
        FAIL() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_NE(std::string(e.what()).find("Overflow in Round_int32"), std::string::npos);
    }
    EXPECT_EQ(out, 7);
    // A count of 0 writes nothing.
    p.fP3 = 1.0f;
    RefHaloLimitedSharpenS16(&v, &v, &v, &v, &v, &v, &out, 0, &p, 4);
    EXPECT_EQ(out, 7);
}

real32 RefMask(real32 delta, real32 a)
{
    real32 c = delta * a / ((1.0f - delta) + delta * a);
    c = (2.0f - c) * c;
    c = (2.0f - c) * c;
    const real32 f = c * c * (c * c) * (c * 65535.0f) + 0.5f;
    if (!(f >= 0.0f))
        return -32768;
    return (real32)(std::min((int32)std::min(f, 70000.0f), 65535) - 32768);
}

TEST_F(SharpenKernels, RangeMasks)
{
    for (uint32 n : {15u, 17u})
    {
        const Rows r(n, n);
        std::vector<int16> qP = r.Hi, qL = r.Hi;
        RefPerceptualRangeMaskS16(r.Lo.data(), qP.data(), n, 2.5f);
        RefLinearRangeMaskS16(r.Lo.data(), qL.data(), n, 2.5f);
        for (uint32 i = 0; i < n; i++)
        {
            EXPECT_EQ(qP[i], (int16)RefMask(T(r.Hi[i]) - T(r.Lo[i]), 2.5f)) << i;
            const real32 dl = (real32)((int32)r.Hi[i] - (int32)r.Lo[i]) *
                              (real32)(65537.0 / 4294967296.0);
            EXPECT_EQ(qL[i], (int16)RefMask(dl, 2.5f)) << i;
        }
    }
    // p = q gives black; a = 1 with the full range gives white; a = 0 gives
    // black everywhere, also where 0/0 makes NaN.
    int16 lo[3] = {-32768, 100, -32768}, q[3] = {32767, 100, 32767};
    RefPerceptualRangeMaskS16(lo, q, 2, 1.0f);
    EXPECT_EQ(q[0], 32767);
    EXPECT_EQ(q[1], -32768);
    for (auto fn : {RefPerceptualRangeMaskS16, RefLinearRangeMaskS16})
    {
        int16 qq[3] = {32767, 100, 0};
        fn(lo, qq, 3, 0.0f);
        EXPECT_EQ(qq[0], -32768);
        EXPECT_EQ(qq[1], -32768);
        EXPECT_EQ(qq[2], -32768);
        int16 keep = 5;
        fn(lo, &keep, 0, 1.0f);
        EXPECT_EQ(keep, 5);
    }
}

TEST(SharpenKernelsWithoutTable, EntriesFormedFromTheDefinitionMatchTheTable)
{
    ASSERT_EQ(gMapLinear16toNonLinear32, nullptr);
    std::vector<real32> table(65536);
    const real32 k = (real32)(65537.0 / 4294967296.0);
    for (uint32 i = 0; i < 65536; i++)
        table[i] = std::min(
            std::max((std::sqrt((real32)i * k + 1.0f / 256.0f) - 0.0625f) * 1.0644512f, 0.0f),
            1.0f);

    // Six input rows reaching both ends of the table, with a spread between.
    const uint32 n = 17;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16> rows[6];
    for (auto& r : rows)
    {
        r.resize(n);
        for (auto& v : r)
            v = (int16)dist(rng);
        r[0] = -32768;
        r[1] = 32767;
    }
    vx_halo_sharpen_params p;
    p.fEdgeMask = true;
    p.fP1 = 0.3f, p.fP2 = 0.5f, p.fP3 = 0.7f, p.fP4 = 1.5f, p.fP5 = 0.4f, p.fP6 = 0.2f;
    p.fP7 = 2.0f, p.fP8 = 0.8f, p.fP9 = 0.25f, p.fP10 = 0.5f, p.fP11 = 0.1f, p.fP12 = 3.0f;

    // Every output of the table-reading kernels, with the given table pointer.
    auto run = [&](const real32* tab) {
        gMapLinear16toNonLinear32 = tab;
        std::vector<int16> all;
        for (uint32 mode = 0; mode < 5; mode++)
        {
            std::vector<int16> out(n, 0x1234);
            RefHaloLimitedSharpenS16(rows[0].data(), rows[1].data(), rows[2].data(),
                                     rows[3].data(), rows[4].data(), rows[5].data(), out.data(),
                                     n, &p, mode);
            all.insert(all.end(), out.begin(), out.end());
        }
        std::vector<int16> mask = rows[2];
        RefPerceptualRangeMaskS16(rows[1].data(), mask.data(), n, 2.5f);
        all.insert(all.end(), mask.begin(), mask.end());
        gMapLinear16toNonLinear32 = nullptr;
        return all;
    };
    const std::vector<int16> without = run(nullptr);
    const std::vector<int16> with = run(table.data());
    ASSERT_EQ(without.size(), with.size());
    for (size_t i = 0; i < with.size(); i++)
        EXPECT_EQ(without[i], with[i]) << i;
    // The comparison means something only if the outputs vary.
    EXPECT_NE(std::count(with.begin(), with.end(), with[0]), (std::ptrdiff_t)with.size());
}

} // namespace
