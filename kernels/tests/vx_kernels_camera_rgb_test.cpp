// Camera-to-RGB kernels on random tiles with clipped highlights, against
// plain per-pixel references written out here from the formulas: 16-bit
// exact, float within 2e-7 relative. Also identity and grey behaviour,
// in-place permutations and empty tiles.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/vx_kernel_suite.h"

namespace
{

// ---- references ------------------------------------------------------------------

struct Params16
{
    uint32 w[3]; // wA, wB, wC (Q12)
    uint32 g, h; // clip (16-bit), gain (Q15)
    int32 m[3][4];
    uint32 s;
};

int32 IntMatrix(const Params16& p, int row, const int64 x[4], int n)
{
    int64 sum = (int64)1 << (p.s - 1);
    for (int k = 0; k < n; k++)
        sum += (int64)p.m[row][k] * x[k];
    return (int32)(sum >> p.s); // the test matrices never leave 32 bits
}

void Reference16(const Params16& p, int n, const uint16 in[4], uint16 out[3])
{
    const bool hl = !(p.h == 32768 && p.g == 65535);
    int64 x[4];
    for (int k = 0; k < n - 1; k++)
        x[k] = ((int64)in[k] * p.w[k] + 2048) >> 12;
    x[n - 1] = in[n - 1];
    if (!hl)
    {
        for (int k = 0; k < n - 1; k++)
            x[k] = std::min<int64>(x[k], 65535);
        for (int r = 0; r < 3; r++)
            out[r] = (uint16)std::clamp<int32>(IntMatrix(p, r, x, n), 0, 65535);
        return;
    }
    const int64 g = p.g, h = p.h;
    const int64 Z = 2147450880LL / h;
    const int64 MB = std::min<int64>((p.w[1] * 65535LL + 2048) >> 12, Z);
    const int64 MC = n == 4 ? std::min<int64>((p.w[2] * 65535LL + 2048) >> 12, Z) : 0;
    const int64 ret = (h << 15) / g;
    int64 E = 0;
    bool clipped = false;
    for (int k = 0; k < n - 1; k++)
    {
        if (x[k] <= g)
            continue;
        clipped = true;
        const int64 t = std::min(x[k], Z);
        int64 e;
        if (n == 3)
        {
            if (k == 0 && t > MB)
                e = 3 * MB - 65535 - 2 * g + 6 * (t - MB);
            else if (t > 65535)
                e = 3 * t - 65535 - 2 * g;
            else
                e = 2 * (t - g);
        }
        else
        {
            if (k == 0 && t > MB)
                e = 12 * (t - MB) + 6 * (MB - MC) + 4 * MC - 65535 - 3 * g;
            else if (k <= 1 && t > MC)
                e = 6 * (t - MC) + 4 * MC - 65535 - 3 * g;
            else if (t > 65535)
                e = 4 * t - 65535 - 3 * g;
            else
                e = 3 * (t - g);
        }
        E += e;
    }
    const int64 u = x[n - 1];
    if (u > g)
        clipped = true;
    if (n == 3)
        E += u > g ? 2 * (u - g) + 3 : 3;
    else
        E += u > g ? 3 * (u - g) + 6 : 6;
    int64 xc[4];
    for (int k = 0; k < n; k++)
        xc[k] = std::min(x[k], g);
    const int64 N = n == 3 ? 6 : 12;
    // floor(E / N): with a gain above one E can be negative.
    const int64 k = E >= 0 ? E / N : -((-E + N - 1) / N);
    const int64 q = std::max<int64>(h + ((k * ret + 16384) >> 15), 0);
    int64 y[3];
    for (int r = 0; r < 3; r++)
    {
        int64 y0 = IntMatrix(p, r, xc, n);
        if (y0 > g)
            clipped = true;
        y0 = std::clamp<int64>(y0, 0, g);
        y[r] = std::min<int64>((y0 * q + 16384) >> 15, 65535);
    }
    if (clipped)
    {
        const int64 spread =
            std::max({std::llabs(y[0] - y[1]), std::llabs(y[0] - y[2]), std::llabs(y[1] - y[2])});
        int64 cap[4];
        for (int k = 0; k < n - 1; k++)
            cap[k] = std::min<int64>(x[k], 131070);
        cap[n - 1] = u;
        for (int r = 0; r < 3; r++)
        {
            const int64 V = std::clamp<int64>(IntMatrix(p, r, cap, n), 0, Z);
            const int64 U = (V * h + 16384) >> 15;
            if (U > y[r])
                y[r] = std::min({y[r] + spread, U, (int64)65535});
        }
    }
    for (int r = 0; r < 3; r++)
        out[r] = (uint16)y[r];
}

struct Params32
{
    real32 w[3];
    real32 clip, gain;
    real32 m[3][4];
};

real32 FloatMatrix(const real32 m[4], const real32 x[4], int n)
{
    real32 sum = m[0] * x[0];
    for (int k = 1; k < n; k++)
        sum += m[k] * x[k];
    return sum;
}

void Reference32(const Params32& p, int n, const real32 in[4], real32 out[3])
{
    real32 x[4];
    for (int k = 0; k < n - 1; k++)
        x[k] = in[k] * p.w[k];
    x[n - 1] = in[n - 1];
    if (p.gain == 1.0f && p.clip == 1.0f)
    {
        for (int k = 0; k < n - 1; k++)
            x[k] = std::min(x[k], 1.0f);
        for (int r = 0; r < 3; r++)
            out[r] = std::max(std::min(FloatMatrix(p.m[r], x, n), 1.0f), 0.0f);
        return;
    }
    const real32 c3 = 0.333333343f, c6 = -0.166666657f, c12 = -0.0833333433f;
    const real32 clip = p.clip, wB = p.w[1], wC = p.w[2];
    real32 E = 0;
    bool clipped = false;
    for (int k = 0; k < n - 1; k++)
    {
        if (!(x[k] > clip))
            continue;
        clipped = true;
        const real32 t = std::min(x[k], 1.0f / p.gain);
        if (n == 3)
        {
            const real32 K1 = c6 - clip * c3;
            const real32 K2 = (-0.5f * wB + c6) - clip * c3;
            if (k == 0 && t > wB)
                E += t + K2;
            else if (t > 1.0f)
                E += 0.5f * t + K1;
            else
                E += (t - clip) * c3;
        }
        else
        {
            const real32 K1 = -0.25f * clip + c12;
            const real32 K2 = wC * c3 + K1;
            const real32 K3 = ((wB - wC) * 0.5f - wB) + K2;
            if (k == 0 && t > wB)
                E += t + K3;
            else if (k <= 1 && t > wC)
                E += (t - wC) * 0.5f + K2;
            else if (t > 1.0f)
                E += t * c3 + K1;
            else
                E += (t - clip) * 0.25f;
        }
    }
    const real32 u = x[n - 1];
    if (u > clip)
    {
        clipped = true;
        E += (u - clip) * (n == 3 ? c3 : 0.25f);
    }
    real32 xc[4];
    for (int k = 0; k < n - 1; k++)
        xc[k] = x[k] > clip ? clip : x[k];
    xc[n - 1] = std::min(clip, u);
    const real32 f = (E * p.gain) * (1.0f / clip) + p.gain;
    real32 y[3];
    for (int r = 0; r < 3; r++)
    {
        real32 y0 = FloatMatrix(p.m[r], xc, n);
        if (y0 > clip)
        {
            clipped = true;
            y0 = clip;
        }
        if (y0 < 0)
            y0 = 0;
        y[r] = std::min(f * y0, 1.0f);
    }
    if (clipped)
    {
        const real32 spread =
            std::max({std::fabs(y[0] - y[1]), std::fabs(y[0] - y[2]), std::fabs(y[1] - y[2])});
        real32 cap[4];
        for (int k = 0; k < n - 1; k++)
            cap[k] = std::min(x[k], 2.0f);
        cap[n - 1] = u;
        for (int r = 0; r < 3; r++)
        {
            real32 gm[4];
            for (int k = 0; k < n; k++)
                gm[k] = p.m[r][k] * p.gain;
            const real32 U = FloatMatrix(gm, cap, n);
            if (U > y[r])
                y[r] = std::min(std::min(y[r] + spread, 1.0f), U);
        }
    }
    for (int r = 0; r < 3; r++)
        out[r] = y[r];
}

// ---- kernel calls over a tile --------------------------------------------------

void Run16(const Params16& p, int n, const int16* const in[4], int16* const out[3], uint32 rows,
           uint32 cols, int32 srcStep, int32 dstStep)
{
    if (n == 3)
        gVXKernelSuite.ABCToRGBS16(in[0], in[1], in[2], out[0], out[1], out[2], rows, cols, srcStep,
                                   dstStep, p.w[0], p.w[1], p.g, p.h, p.m[0][0], p.m[0][1],
                                   p.m[0][2], p.m[1][0], p.m[1][1], p.m[1][2], p.m[2][0], p.m[2][1],
                                   p.m[2][2], p.s);
    else
        gVXKernelSuite.ABCDToRGBS16(
            in[0], in[1], in[2], in[3], out[0], out[1], out[2], rows, cols, srcStep, dstStep,
            p.w[0], p.w[1], p.w[2], p.g, p.h, p.m[0][0], p.m[0][1], p.m[0][2], p.m[0][3], p.m[1][0],
            p.m[1][1], p.m[1][2], p.m[1][3], p.m[2][0], p.m[2][1], p.m[2][2], p.m[2][3], p.s);
}

void Run32(const Params32& p, int n, const real32* const in[4], real32* const out[3], uint32 rows,
           uint32 cols, int32 srcStep, int32 dstStep)
{
    if (n == 3)
        gVXKernelSuite.ABCToRGB32(in[0], in[1], in[2], out[0], out[1], out[2], rows, cols, srcStep,
                                  dstStep, p.w[0], p.w[1], p.clip, p.gain, p.m[0][0], p.m[0][1],
                                  p.m[0][2], p.m[1][0], p.m[1][1], p.m[1][2], p.m[2][0], p.m[2][1],
                                  p.m[2][2]);
    else
        gVXKernelSuite.ABCDToRGB32(
            in[0], in[1], in[2], in[3], out[0], out[1], out[2], rows, cols, srcStep, dstStep,
            p.w[0], p.w[1], p.w[2], p.clip, p.gain, p.m[0][0], p.m[0][1], p.m[0][2], p.m[0][3],
            p.m[1][0], p.m[1][1], p.m[1][2], p.m[1][3], p.m[2][0], p.m[2][1], p.m[2][2], p.m[2][3]);
}

// Channel values with many clipped and saturated samples.
uint16 RandomSample(std::mt19937& rng)
{
    switch (rng() % 5)
    {
    case 0:
        return 65535;
    case 1:
        return (uint16)(60000 + rng() % 5536);
    default:
        return (uint16)rng();
    }
}

// Matrices with negative entries whose rows sum to 1 (a grey camera pixel
// stays grey), scaled for the 16-bit kernels the way the stage does.
const real32 kMatrix3[3][4] = {
    {1.62f, -0.48f, -0.14f, 0}, {-0.21f, 1.45f, -0.24f, 0}, {0.03f, -0.55f, 1.52f, 0}};
const real32 kMatrix4[3][4] = {
    {1.3f, -0.2f, 0.1f, -0.2f}, {-0.1f, 1.2f, -0.3f, 0.2f}, {0.05f, -0.35f, 1.1f, 0.2f}};

Params16 Make16(int n, uint32 wA, uint32 wB, uint32 wC, uint32 g, uint32 h)
{
    Params16 p{};
    p.w[0] = wA;
    p.w[1] = wB;
    p.w[2] = wC;
    p.g = g;
    p.h = h;
    p.s = 12;
    const real32(*m)[4] = n == 3 ? kMatrix3 : kMatrix4;
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < n; k++)
            p.m[r][k] = (int32)std::lround(m[r][k] * 4096.0f);
    return p;
}

Params32 To32(const Params16& p, int n)
{
    Params32 f{};
    for (int k = 0; k < 3; k++)
        f.w[k] = (real32)p.w[k] * (1.0f / 4096.0f);
    f.clip = (real32)p.g / 65535.0f;
    f.gain = (real32)p.h * (1.0f / 32768.0f);
    const real32(*m)[4] = n == 3 ? kMatrix3 : kMatrix4;
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 4; k++)
            f.m[r][k] = m[r][k];
    return f;
}

struct Setting
{
    const char* name;
    uint32 wA, wB, wC, g, h;
};

const Setting kSettings[] = {
    {"no highlight processing", 9000, 6100, 4900, 65535, 32768},
    {"gain above one", 9000, 6100, 4900, 65535, 45000},
    {"clip below full scale", 8200, 5000, 4300, 50000, 32768},
    {"gain and clip", 11000, 7000, 5000, 40000, 52000},
    {"gain below one", 7000, 6000, 4500, 60000, 20000},
    // The cap 65535 / gain lies far below the clip level: clipped channels
    // add negative excess.
    {"gain near two", 9000, 6100, 4900, 65535, 62000},
};

bool NearRel(real32 got, real32 want)
{
    return std::fabs(got - want) <= 2e-7f * std::max(std::fabs(got), std::fabs(want));
}

TEST(CameraToRGBKernels, SixteenBitMatchesReferenceExactly)
{
    std::mt19937 rng(11);
    const uint32 rows = 4, cols = 17;
    const int32 srcStep = 19, dstStep = 18;
    for (int n : {3, 4})
        for (const Setting& s : kSettings)
        {
            const Params16 p = Make16(n, s.wA, s.wB, s.wC, s.g, s.h);
            std::vector<int16> inPlanes[4], outPlanes[3];
            for (auto& v : inPlanes)
            {
                v.resize(rows * srcStep);
                for (int16& e : v)
                    e = (int16)(RandomSample(rng) ^ 0x8000);
            }
            for (auto& v : outPlanes)
                v.assign(rows * dstStep, 0x1234);
            const int16* in[4] = {inPlanes[0].data(), inPlanes[1].data(), inPlanes[2].data(),
                                  inPlanes[3].data()};
            int16* out[3] = {outPlanes[0].data(), outPlanes[1].data(), outPlanes[2].data()};
            Run16(p, n, in, out, rows, cols, srcStep, dstStep);
            for (uint32 r = 0; r < rows; r++)
                for (uint32 c = 0; c < (uint32)dstStep; c++)
                {
                    if (c >= cols)
                    {
                        for (int k = 0; k < 3; k++)
                            ASSERT_EQ(outPlanes[k][r * dstStep + c], 0x1234);
                        continue;
                    }
                    uint16 px[4];
                    for (int k = 0; k < n; k++)
                        px[k] = (uint16)(inPlanes[k][r * srcStep + c] ^ 0x8000);
                    uint16 want[3];
                    Reference16(p, n, px, want);
                    for (int k = 0; k < 3; k++)
                        ASSERT_EQ((uint16)(outPlanes[k][r * dstStep + c] ^ 0x8000), want[k])
                            << s.name << " n=" << n << " pixel " << px[0] << "," << px[1] << ","
                            << px[2] << "," << px[3] << " out " << k;
                }
        }
}

TEST(CameraToRGBKernels, FloatMatchesReference)
{
    std::mt19937 rng(12);
    const uint32 rows = 3, cols = 15;
    const int32 srcStep = 15, dstStep = 16;
    for (int n : {3, 4})
        for (const Setting& s : kSettings)
        {
            const Params32 p = To32(Make16(n, s.wA, s.wB, s.wC, s.g, s.h), n);
            std::vector<real32> inPlanes[4], outPlanes[3];
            for (auto& v : inPlanes)
            {
                v.resize(rows * srcStep);
                for (real32& e : v)
                    e = (real32)RandomSample(rng) / 65535.0f * 1.02f;
            }
            for (auto& v : outPlanes)
                v.assign(rows * dstStep, -3.0f);
            const real32* in[4] = {inPlanes[0].data(), inPlanes[1].data(), inPlanes[2].data(),
                                   inPlanes[3].data()};
            real32* out[3] = {outPlanes[0].data(), outPlanes[1].data(), outPlanes[2].data()};
            Run32(p, n, in, out, rows, cols, srcStep, dstStep);
            for (uint32 r = 0; r < rows; r++)
                for (uint32 c = 0; c < cols; c++)
                {
                    real32 px[4];
                    for (int k = 0; k < n; k++)
                        px[k] = inPlanes[k][r * srcStep + c];
                    real32 want[3];
                    Reference32(p, n, px, want);
                    for (int k = 0; k < 3; k++)
                        ASSERT_TRUE(NearRel(outPlanes[k][r * dstStep + c], want[k]))
                            << s.name << " n=" << n << " out " << k << ": "
                            << outPlanes[k][r * dstStep + c] << " vs " << want[k];
                }
            EXPECT_EQ(outPlanes[0][dstStep - 1], -3.0f);
        }
}

TEST(CameraToRGBKernels, IdentityAndGrey)
{
    // Unit multipliers and the identity matrix without highlight
    // processing give back the input.
    Params16 id{};
    id.w[0] = id.w[1] = id.w[2] = 4096;
    id.g = 65535;
    id.h = 32768;
    id.s = 12;
    for (int r = 0; r < 3; r++)
        id.m[r][r] = 4096;
    std::vector<int16> a, b, c;
    for (int32 v = -32768; v <= 32767; v += 251)
    {
        a.push_back((int16)v);
        b.push_back((int16)(-1 - v));
        c.push_back((int16)(v / 3));
    }
    std::vector<int16> r(a.size()), g(a.size()), bl(a.size());
    const int16* in[4] = {a.data(), b.data(), c.data(), nullptr};
    int16* out[3] = {r.data(), g.data(), bl.data()};
    Run16(id, 3, in, out, 1, (uint32)a.size(), 0, 0);
    EXPECT_EQ(r, a);
    EXPECT_EQ(g, b);
    EXPECT_EQ(bl, c);

    // A grey camera pixel (equal channels after white balance) stays grey,
    // with and without highlight processing, also when saturated.
    for (int n : {3, 4})
        for (const Setting& s : kSettings)
        {
            Params32 p = To32(Make16(n, s.wA, s.wB, s.wC, s.g, s.h), n);
            for (real32 level : {0.1f, 0.5f, 0.9f, 1.0f, 3.0f})
            {
                // Without highlight processing the unit channel is not
                // capped, so grey holds only up to full scale.
                if (level > 1.0f && s.h == 32768 && s.g == 65535)
                    continue;
                real32 px[4] = {level / p.w[0], level / p.w[1], level / p.w[2], level};
                px[n - 1] = level;
                const real32* in32[4] = {&px[0], &px[1], &px[2], &px[3]};
                real32 o[3];
                real32* out32[3] = {&o[0], &o[1], &o[2]};
                Run32(p, n, in32, out32, 1, 1, 0, 0);
                EXPECT_NEAR(o[0], o[1], 2e-6f) << s.name << " n=" << n << " " << level;
                EXPECT_NEAR(o[1], o[2], 2e-6f) << s.name << " n=" << n << " " << level;
            }
        }
}

TEST(CameraToRGBKernels, InPlacePermutationsAndEmptyTiles)
{
    std::mt19937 rng(13);
    const uint32 cols = 17;
    for (const Setting& s : kSettings)
    {
        const Params16 p = Make16(3, s.wA, s.wB, s.wC, s.g, s.h);
        std::vector<int16> planes[3];
        for (auto& v : planes)
        {
            v.resize(cols);
            for (int16& e : v)
                e = (int16)(RandomSample(rng) ^ 0x8000);
        }
        std::vector<int16> sep[3];
        for (auto& v : sep)
            v.assign(cols, 0);
        const int16* in[4] = {planes[0].data(), planes[1].data(), planes[2].data(), nullptr};
        int16* out[3] = {sep[0].data(), sep[1].data(), sep[2].data()};
        Run16(p, 3, in, out, 1, cols, 0, 0);

        // Outputs written over the inputs in another order.
        std::vector<int16> mem[3] = {planes[0], planes[1], planes[2]};
        const int16* inP[4] = {mem[0].data(), mem[1].data(), mem[2].data(), nullptr};
        int16* outP[3] = {mem[2].data(), mem[0].data(), mem[1].data()};
        Run16(p, 3, inP, outP, 1, cols, 0, 0);
        EXPECT_EQ(mem[2], sep[0]) << s.name;
        EXPECT_EQ(mem[0], sep[1]) << s.name;
        EXPECT_EQ(mem[1], sep[2]) << s.name;

        std::vector<int16> untouched(cols, 77);
        int16* outZ[3] = {untouched.data(), untouched.data(), untouched.data()};
        Run16(p, 3, in, outZ, 0, cols, 0, 0);
        Run16(p, 3, in, outZ, 1, 0, 0, 0);
        EXPECT_EQ(untouched, std::vector<int16>(cols, 77));
    }
}

TEST(CameraToRGBKernels, HighlightExamples)
{
    // No highlight processing: an overflowing multiplied channel is capped
    // before the matrix.
    Params16 id{};
    id.w[0] = 8192;
    id.w[1] = 4096;
    id.g = 65535;
    id.h = 32768;
    id.s = 12;
    for (int r = 0; r < 3; r++)
        id.m[r][r] = 4096;
    const uint16 px[4] = {40000, 1000, 2000, 0};
    uint16 out[3];
    Reference16(id, 3, px, out);
    EXPECT_EQ(out[0], 65535);
    const int16 a = (int16)(40000 ^ 0x8000), b = (int16)(1000 ^ 0x8000), c = (int16)(2000 ^ 0x8000);
    int16 r, g, bl;
    gVXKernelSuite.ABCToRGBS16(&a, &b, &c, &r, &g, &bl, 1, 1, 0, 0, 8192, 4096, 65535, 32768, 4096,
                               0, 0, 0, 4096, 0, 0, 0, 4096, 12);
    EXPECT_EQ((uint16)(r ^ 0x8000), 65535);
    EXPECT_EQ((uint16)(g ^ 0x8000), 1000);
    EXPECT_EQ((uint16)(bl ^ 0x8000), 2000);

    // A pixel below clip everywhere gets q = h: the gain alone.
    const int16 lo = (int16)(10000 ^ 0x8000);
    gVXKernelSuite.ABCToRGBS16(&lo, &lo, &lo, &r, &g, &bl, 1, 1, 0, 0, 4096, 4096, 65535, 49152,
                               4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 12);
    EXPECT_EQ((uint16)(r ^ 0x8000), 15000);
    EXPECT_EQ((uint16)(bl ^ 0x8000), 15000);
}

} // namespace
