#include "kernels/vx_kernels_tone_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Params
{
    real32 kLow = 1.0f, kHigh = -1.0f, detail = 0.3f, knee = -4.0f, m = 0.2f;
    real32 aLowSlope = 0.1f, aLowOffset = 0.9f, aHighSlope = 0.05f, aHighOffset = 0.7f;
    real32 cLowSlope = 0.8f, cLowOffset = -0.5f, cHighSlope = 0.6f, cHighOffset = -1.3f;
    real32 e0 = 0.4f, e1 = -0.3f, posGain = 0.25f, negGain = 0.35f, highSoft = 0.5f;
    real32 yFloor = 1e-6f, eps = 1e-5f, logFloor = -12.0f;
};

real32 Clamp(real32 x, real32 lo, real32 hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

real32 P8(real32 x)
{
    real32 y = x * x;
    y = y * y;
    return y * y;
}

// Written from the formulas, one pixel, single precision in the same order.
void RefToneMap(const Params& p, real32 s, real32& R, real32& G, real32& B)
{
    const real32 Y = (0.59f * G + 0.3f * R) + 0.11000001f * B;
    const real32 L = std::log2(Clamp(Y, 0.0f, std::ldexp(1.0f, 120)) + p.eps);
    const bool low = L <= p.knee;
    const real32 cL = low ? L * p.cLowSlope + p.cLowOffset : L * p.cHighSlope + p.cHighOffset;
    const real32 a =
        Clamp(low ? L * p.aLowSlope + p.aLowOffset : L * p.aHighSlope + p.aHighOffset, 0.0f, 1.0f);
    const real32 e = (L + s - cL) * p.detail;
    const real32 lowFade = p.kLow > 0.0f ? 1.0f - 0.5f * P8(1.0f - a) : 1.0f;
    const real32 highFade =
        p.kHigh < 0.0f && p.highSoft > 0.0f ? 1.0f - 0.5f * p.highSoft * P8(a) : 1.0f;
    real32 d = (std::min(e, 0.0f) * (1.0f - P8(a)) +
                (std::min(s, 0.0f) * p.negGain + a * p.m * p.e1) * highFade) +
               (std::max(e, 0.0f) * (1.0f - P8(1.0f - a)) +
                (std::max(s, 0.0f) * p.posGain + (1.0f - a) * p.m * p.e0) * lowFade);
    const real32 D = 2.0f * d;
    if (d > 0.0f && L > -D)
    {
        const real32 k = Clamp((D + L) / D, 0.0f, 1.0f);
        d = d - k * k * d;
    }
    if (d < 0.0f && L < p.logFloor - D)
    {
        const real32 k = Clamp((L - (p.logFloor - D)) / D, 0.0f, 1.0f);
        d = d - k * k * d;
    }
    const real32 Yn = std::max(std::exp2(Clamp(L + d, -120.0f, 120.0f)) - p.eps, 0.0f);
    const real32 gain = Yn / std::max(Y, p.yFloor);
    R = std::max(R * gain, 0.0f);
    G = std::max(G * gain, 0.0f);
    B = std::max(B * gain, 0.0f);
}

void Run235(const Params& p, real32* R, real32* G, real32* B, uint32 step, const real32* base,
            uint32 baseStep, uint32 rows, uint32 cols)
{
    vx_kernel_tone_map_32(R, G, B, step, base, baseStep, 0.0f, p.eps, p.logFloor, rows, cols,
                          nullptr, nullptr, nullptr, 1.0f / 1024.0f, p.kLow, p.kHigh, p.detail,
                          p.knee, p.m, p.aLowSlope, p.aLowOffset, p.aHighSlope, p.aHighOffset,
                          p.cLowSlope, p.cLowOffset, p.cHighSlope, p.cHighOffset, p.e0, p.e1,
                          p.posGain, p.negGain, p.highSoft, p.yFloor);
}

TEST(ToneMap, MatchesReferenceOnAreas)
{
    const Params p;
    for (uint32 cols : {15u, 17u})
        for (uint32 start : {0u, 1u})
        {
            const uint32 rows = 3;
            const uint32 step = cols + start + 2, baseStep = cols + 1;
            std::mt19937 rng(cols + start);
            std::uniform_real_distribution<real32> lin(0.0f, 1.3f), lg(-6.0f, 2.0f);
            std::vector<real32> R(step * rows + start), G(R.size()), B(R.size()),
                base(baseStep * rows);
            for (size_t i = 0; i < R.size(); i++)
            {
                // Spread over many stops so both knee sides and both fades run.
                const real32 scale = std::exp2(-14.0f * lin(rng) / 1.3f);
                R[i] = lin(rng) * scale, G[i] = lin(rng) * scale, B[i] = lin(rng) * scale;
            }
            R[start] = G[start] = B[start] = 0.0f;
            for (auto& v : base)
                v = lg(rng);
            const auto R0 = R, G0 = G, B0 = B;
            Run235(p, &R[start], &G[start], &B[start], step, base.data(), baseStep, rows, cols);
            for (uint32 y = 0; y < rows; y++)
                for (uint32 x = 0; x < step; x++)
                {
                    const size_t i = start + (size_t)y * step + x;
                    if (i >= R.size())
                        continue;
                    real32 r = R0[i], g = G0[i], b = B0[i];
                    if (x < cols)
                        RefToneMap(p, base[y * baseStep + x], r, g, b);
                    ASSERT_EQ(R[i], r) << cols << " " << y << "," << x;
                    ASSERT_EQ(G[i], g) << cols << " " << y << "," << x;
                    ASSERT_EQ(B[i], b) << cols << " " << y << "," << x;
                }
        }
}

TEST(ToneMap, NoChangeWhenAllAmountsAreZeroAndLimits)
{
    Params p;
    p.detail = 0.0f, p.m = 0.0f, p.posGain = 0.0f, p.negGain = 0.0f;
    real32 R[3] = {0.5f, 0.02f, 0.0f}, G[3] = {0.25f, 0.03f, 0.0f}, B[3] = {0.1f, 0.01f, 0.0f};
    const real32 base[3] = {-1.0f, 1.0f, 0.5f};
    Run235(p, R, G, B, 3, base, 3, 1, 3);
    EXPECT_NEAR(R[0], 0.5f, 2e-5f);
    EXPECT_NEAR(G[0], 0.25f, 2e-5f);
    EXPECT_NEAR(B[1], 0.01f, 2e-5f);
    // Y = 0 stays 0 (scaled by Y'/yFloor).
    EXPECT_EQ(R[2], 0.0f);
    EXPECT_EQ(G[2], 0.0f);

    // A pixel at or above white (L >= 0) gets no positive change: with a large
    // positive base the output luminance is not above the input.
    p = Params();
    real32 r = 2.0f, g = 2.0f, b = 2.0f;
    const real32 up = 5.0f;
    Run235(p, &r, &g, &b, 1, &up, 1, 1, 1);
    EXPECT_LE(r, 2.0f);
    // A pixel below the floor gets no negative change.
    const real32 tiny = std::exp2(p.logFloor - 1.0f);
    r = g = b = tiny;
    const real32 down = -5.0f;
    p.m = 0.0f;
    Run235(p, &r, &g, &b, 1, &down, 1, 1, 1);
    EXPECT_GE(r, tiny * 0.999f);
}

TEST(ToneMapLocal, StopMappingIsOddAndBounded)
{
    EXPECT_EQ(ToneMapStopMapping(0.0f), 0.0f);
    EXPECT_EQ(ToneMapStopMapping(-1.0f), -0.5f);
    EXPECT_EQ(ToneMapStopMapping(1.0f), 0.5f);
    EXPECT_EQ(ToneMapStopMapping(-2.0f), -0.75f);
    EXPECT_EQ(ToneMapStopMapping(100.0f), ToneMapStopMapping(16.0f));
    for (real32 x : {0.3f, 1.7f, 5.5f, 15.9f})
    {
        EXPECT_EQ(ToneMapStopMapping(-x), -ToneMapStopMapping(x));
        EXPECT_GT(ToneMapStopMapping(x), 0.0f);
        EXPECT_LT(ToneMapStopMapping(x), 1.0f);
    }
}

void Run236(const Params& p, real32* R, real32* G, real32* B, uint32 step, const real32* base,
            const real32* A, const real32* Bp, const real32* C, uint32 cols, real32 amountA,
            real32 amountB, real32 amountC, bool mono)
{
    vx_kernel_tone_map_local_32(R, G, B, step, base, step, 0.0f, p.eps, p.logFloor, A, step, Bp,
                                step, C, step, 1, cols, nullptr, nullptr, nullptr, 0.0f, amountA,
                                amountB, amountC, p.knee, 0.3f, p.aLowSlope, p.aLowOffset,
                                p.aHighSlope, p.aHighOffset, p.cLowSlope, p.cLowOffset,
                                p.cHighSlope, p.cHighOffset, 0.5f, 1.2f, p.highSoft, mono,
                                p.yFloor);
}

TEST(ToneMapLocal, PlanesModulateAmountsAndMonochrome)
{
    const Params p;
    std::vector<real32> R(17), G(17), B(17), base(17), A(17), Bp(17), C(17);
    std::mt19937 rng(9);
    std::uniform_real_distribution<real32> d(0.01f, 0.9f), s(-2.0f, 2.0f);
    for (int i = 0; i < 17; i++)
        R[i] = d(rng), G[i] = d(rng), B[i] = d(rng), base[i] = s(rng), A[i] = s(rng),
        Bp[i] = s(rng), C[i] = s(rng);
    // Null planes read as 0: the same as planes of zeros.
    std::vector<real32> zero(17, 0.0f);
    auto R1 = R, G1 = G, B1 = B, R2 = R, G2 = G, B2 = B;
    Run236(p, R1.data(), G1.data(), B1.data(), 17, base.data(), nullptr, nullptr, nullptr, 17,
           0.3f, -0.2f, 0.8f, false);
    Run236(p, R2.data(), G2.data(), B2.data(), 17, base.data(), zero.data(), zero.data(),
           zero.data(), 17, 0.3f, -0.2f, 0.8f, false);
    EXPECT_EQ(R1, R2);
    EXPECT_EQ(B1, B2);
    // Planes change the result.
    auto R3 = R, G3 = G, B3 = B;
    Run236(p, R3.data(), G3.data(), B3.data(), 17, base.data(), A.data(), Bp.data(), C.data(), 17,
           0.3f, -0.2f, 0.8f, false);
    EXPECT_NE(R3, R1);
    // Colour ratios are kept (one gain per pixel).
    for (int i = 0; i < 17; i++)
    {
        if (R3[i] > 0.0f)
        {
            EXPECT_NEAR(G3[i] / R3[i], G[i] / R[i], 1e-4f * G[i] / R[i]);
        }
    }
    // Monochrome writes one clamped value to all three planes.
    auto R4 = R, G4 = G, B4 = B;
    Run236(p, R4.data(), G4.data(), B4.data(), 17, base.data(), A.data(), Bp.data(), C.data(), 17,
           0.3f, -0.2f, 0.8f, true);
    for (int i = 0; i < 17; i++)
    {
        EXPECT_EQ(R4[i], G4[i]);
        EXPECT_EQ(G4[i], B4[i]);
        EXPECT_GE(R4[i], 0.0f);
        EXPECT_LE(R4[i], 1.0f);
    }
    // All amounts 0 (and zero planes): unchanged up to rounding.
    auto R5 = R, G5 = G, B5 = B;
    Run236(p, R5.data(), G5.data(), B5.data(), 17, base.data(), nullptr, nullptr, nullptr, 17,
           0.0f, 0.0f, 0.0f, false);
    for (int i = 0; i < 17; i++)
        EXPECT_NEAR(R5[i], R[i], 2e-5f);
    // Zero columns write nothing.
    auto R6 = R;
    Run236(p, R6.data(), G5.data(), B5.data(), 17, base.data(), nullptr, nullptr, nullptr, 0,
           0.3f, 0.3f, 0.3f, false);
    EXPECT_EQ(R6, R);
}

TEST(ToneMapUpsample, FloorWeightsGiveTheSpatialMeanAndGuideSelects)
{
    // Low-resolution 6x6 planes; output 3x5 at scale 0.5 around the centre.
    const int32 lowStep = 6;
    std::vector<real32> lowGuide(36), lowValue(36);
    for (int i = 0; i < 36; i++)
    {
        lowGuide[i] = (real32)(i % 7);
        lowValue[i] = (real32)i * 0.5f;
    }
    // Two phases; spatial weights differ per phase and tap.
    std::vector<real32> weights(2 * 2 * 16);
    for (size_t i = 0; i < weights.size(); i++)
        weights[i] = 0.1f + (real32)(i % 5) * 0.2f;
    const uint32 rows = 3, cols = 5;
    std::vector<real32> guide(rows * cols), dst(rows * cols + 1, -1.0f);

    // A guide far from every low guide value: every range weight is the floor.
    std::fill(guide.begin(), guide.end(), 1000.0f);
    vx_kernel_tone_map_upsample_32(guide.data(), lowGuide.data(), lowValue.data(), dst.data(), rows,
                                   cols, 0.5f, 1.25f, 0.5f, 1.25f, 1.0f, 3.9f, 1.0f, 3.9f,
                                   (int32)cols, lowStep, lowStep, (int32)cols, weights.data(), 32,
                                   16, 2, 0.05f, 0, 0);
    for (uint32 i = 0; i < rows; i++)
        for (uint32 j = 0; j < cols; j++)
        {
            const real32 y = std::min(std::max(i * 0.5f + 1.25f, 1.0f), 3.9f);
            const real32 x = std::min(std::max(j * 0.5f + 1.25f, 1.0f), 3.9f);
            const int fy = (int)std::floor(y), fx = (int)std::floor(x);
            const int py = (int)((y - fy) * 2), px = (int)((x - fx) * 2);
            const real32* w = &weights[py * 32 + px * 16];
            double s = 0, ws = 0;
            for (int ty = 0; ty < 4; ty++)
                for (int tx = 0; tx < 4; tx++)
                {
                    s += (double)w[ty * 4 + tx] * lowValue[(fy - 1 + ty) * lowStep + fx - 1 + tx];
                    ws += w[ty * 4 + tx];
                }
            EXPECT_NEAR(dst[i * cols + j], s / ws, 1e-4) << i << "," << j;
        }
    EXPECT_EQ(dst[rows * cols], -1.0f);

    // A guide equal to one low guide value: taps with that value dominate.
    std::fill(guide.begin(), guide.end(), 3.0f);
    vx_kernel_tone_map_upsample_32(guide.data(), lowGuide.data(), lowValue.data(), dst.data(), 1, 1,
                                   0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 5.0f, 0.0f, 5.0f, 1, lowStep,
                                   lowStep, 1, weights.data(), 32, 16, 2, 0.0f, 0, 0);
    // Window rows 1..4, cols 1..4: guide value i % 7 == 3 at i = 10 and 24.
    // Weight 1 for those taps, (1 - 0.05)^4 for distance 1 neighbours, ...
    double s = 0, ws = 0;
    for (int ty = 0; ty < 4; ty++)
        for (int tx = 0; tx < 4; tx++)
        {
            const int i = (1 + ty) * lowStep + 1 + tx;
            const double d = lowGuide[i] - 3.0;
            const double r = std::pow(std::max(1.0 - 0.05 * d * d, 0.0), 4.0);
            s += r * weights[ty * 4 + tx] * lowValue[i];
            ws += r * weights[ty * 4 + tx];
        }
    EXPECT_NEAR(dst[0], s / ws, 1e-4);
}

} // namespace
