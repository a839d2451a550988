#include "kernels/vx_kernels_resample.h"

#include "dng/dng_reference.h"
#include "kernels/vx_kernel_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int64 kOne = int64(1) << 32;

int64 Pos(int32 index, uint32 phase, uint32 low25 = 0)
{
    return (int64)index * kOne + ((int64)phase << 25) + low25;
}

// Two-tap linear weights whose phase shows in the result: row p is
// {16384 - 128p, 128p}, 8 entries apart.
std::vector<int16> PhaseWeights16()
{
    std::vector<int16> w(128 * 8, 0);
    for (int p = 0; p < 128; p++)
    {
        w[p * 8] = (int16)(16384 - 128 * p);
        w[p * 8 + 1] = (int16)(128 * p);
    }
    return w;
}

std::vector<real32> PhaseWeights32()
{
    std::vector<real32> w(128 * 8, 0.0f);
    for (int p = 0; p < 128; p++)
    {
        w[p * 8] = 1.0f - (real32)p / 128.0f;
        w[p * 8 + 1] = (real32)p / 128.0f;
    }
    return w;
}

// Source row 0, 1000, 2000, ...: a result of 1000 * index + 1000 * p / 128
// names the index and phase that were used.
struct ClampCase
{
    const char* name;
    int64 position;
    int64 lower, upper;
    int32 wantIndex;
    uint32 wantPhase;
};

class HResampleClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(HResampleClamp, AllFourKernelsAgree)
{
    const ClampCase k = GetParam();
    std::vector<int16> src16(40);
    std::vector<real32> src32(40);
    for (int i = 0; i < 40; i++)
    {
        src16[i] = (int16)(i * 1000 - 20000);
        src32[i] = (real32)(i * 1000 - 20000);
    }
    const std::vector<int16> w16 = PhaseWeights16();
    const std::vector<real32> w32 = PhaseWeights32();
    const int32 want16 = ((k.wantIndex * 1000 - 20000) * 16384 + 1000 * 128 * (int32)k.wantPhase + 8192) >> 14;
    const real32 want32 = (real32)(k.wantIndex * 1000 - 20000) * (1.0f - (real32)k.wantPhase / 128.0f) +
                          (real32)(k.wantIndex * 1000 - 19000) * ((real32)k.wantPhase / 128.0f);

    // Three outputs at the same position (step 0) on two lines.
    int16 d16[2][3];
    real32 d32[2][3];
    RefHResampleRowsS16(src16.data(), &d16[0][0], 2, 3, 0, 3, k.position, 0, k.lower, k.upper,
                        w16.data(), 2, 8);
    for (auto& row : d16)
        for (int16 v : row)
            EXPECT_EQ(v, want16);
    RefHResamplePlanesS16(src16.data(), &d16[0][0], 3, 2, 0, 3, k.position, 0, k.lower, k.upper,
                          w16.data(), 2, 8);
    for (auto& row : d16)
        for (int16 v : row)
            EXPECT_EQ(v, want16);
    RefHResampleRows32(src32.data(), &d32[0][0], 2, 3, 0, 3, k.position, 0, k.lower, k.upper,
                       w32.data(), 2, 8);
    for (auto& row : d32)
        for (real32 v : row)
            EXPECT_FLOAT_EQ(v, want32);
    RefHResamplePlanes32(src32.data(), &d32[0][0], 3, 2, 0, 3, k.position, 0, k.lower, k.upper,
                         w32.data(), 2, 8);
    for (auto& row : d32)
        for (real32 v : row)
            EXPECT_FLOAT_EQ(v, want32);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HResampleClamp,
    ::testing::Values(
        ClampCase{"inside", Pos(10, 37), Pos(2, 0), Pos(30, 100), 10, 37},
        ClampCase{"lowBitsIgnored", Pos(10, 37, 0x1FFFFFF), Pos(2, 0), Pos(30, 100), 10, 37},
        // Below the lower limit: its index, phase 0 whatever its own phase.
        ClampCase{"belowLower", Pos(1, 90), Pos(2, 64), Pos(30, 100), 2, 0},
        ClampCase{"negative", Pos(-5, 3), Pos(2, 64), Pos(30, 100), 2, 0},
        // At the lower index itself the position keeps its own phase.
        ClampCase{"atLowerIndex", Pos(2, 90), Pos(2, 64), Pos(30, 100), 2, 90},
        // At the upper index: phases up to its phase stay, above it clamp.
        ClampCase{"atUpperBelowPhase", Pos(30, 99), Pos(2, 0), Pos(30, 100), 30, 99},
        ClampCase{"atUpperAbovePhase", Pos(30, 101), Pos(2, 0), Pos(30, 100), 30, 100},
        ClampCase{"beyondUpper", Pos(35, 5), Pos(2, 0), Pos(30, 100), 30, 100}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

TEST(HResample, PositionsStepAcrossOddRunsAndMisalignedStarts)
{
    // Half-sample steps over a ramp: output j samples 2.5 + j/2 exactly.
    const std::vector<int16> w = PhaseWeights16();
    std::vector<int16> src(64);
    for (int i = 0; i < 64; i++)
        src[i] = (int16)(i * 256);
    for (uint32 count : {15u, 17u})
    {
        std::vector<int16> dst(count + 3, 77);
        RefHResampleRowsS16(src.data(), &dst[1], 1, count, 0, 0, Pos(2, 64), kOne / 2, 0,
                            Pos(60, 0), w.data(), 2, 8);
        EXPECT_EQ(dst[0], 77);
        for (uint32 j = 0; j < count; j++)
            EXPECT_EQ(dst[1 + j], (int16)(640 + 128 * j)) << j;
        EXPECT_EQ(dst[count + 1], 77);
    }
}

TEST(HResample, RoundsHalfUpAndSaturates)
{
    // One tap per phase, weight chosen per case, on a single source sample.
    struct Case
    {
        int16 weight, sample, want;
    } cases[] = {
        {8192, -1, 0},         // -8192: -0.5 rounds up to 0
        {8193, -1, -1},        // -8193 rounds to -1
        {16384, 12345, 12345}, // unity copies
        {32767, 32767, 32767}, // about 2x: saturates high
        {32767, -32768, -32768},
        {-16384, -32768, 32767}, // -1 x -32768 = 32768: saturates
    };
    for (const Case& c : cases)
    {
        std::vector<int16> w(128 * 8, c.weight);
        const int16 src[2] = {c.sample, c.sample};
        int16 dst = 0;
        RefHResampleRowsS16(src, &dst, 1, 1, 0, 0, Pos(0, 5), 0, 0, Pos(0, 127), w.data(), 1, 8);
        EXPECT_EQ(dst, c.want) << c.weight << " x " << c.sample;
    }
}

TEST(HResample, BicubicOvershootOnStepEdgeIsClamped)
{
    // Catmull-Rom-like four taps at phase 64: {-1, 9, 9, -1} / 16.
    std::vector<int16> w(128 * 8, 0);
    for (int p = 0; p < 128; p++)
    {
        w[p * 8 + 0] = -1024;
        w[p * 8 + 1] = 9216;
        w[p * 8 + 2] = 9216;
        w[p * 8 + 3] = -1024;
    }
    const int16 src[6] = {-32768, -32768, -32768, 32767, 32767, 32767};
    int16 dst[2];
    // Index 1: taps -32768, -32768, 32767, 32767 -> midpoint. Index 2:
    // -32768, 32767, 32767, 32767 -> above 32767, clamped.
    RefHResampleRowsS16(src, dst, 1, 2, 0, 0, Pos(1, 64), kOne, 0, Pos(2, 127), w.data(), 4, 8);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 32767);
    // Index 0 of the mirrored edge falls below -32768.
    const int16 down[4] = {32767, -32768, -32768, -32768};
    RefHResampleRowsS16(down, dst, 1, 1, 0, 0, Pos(0, 64), 0, 0, Pos(0, 127), w.data(), 4, 8);
    EXPECT_EQ(dst[0], -32768);
}

TEST(HResample, TapsZeroActsAsOneAndCountZeroWritesNothing)
{
    const std::vector<int16> w = PhaseWeights16();
    const std::vector<real32> wf = PhaseWeights32();
    const int16 src[4] = {100, 200, 300, 400};
    const real32 srcf[4] = {1, 2, 3, 4};
    int16 d[2] = {7, 7};
    real32 df[2] = {7, 7};
    // Phase 0: the first weight alone is unity.
    RefHResampleRowsS16(src, d, 1, 2, 0, 0, Pos(1, 0), kOne, 0, Pos(3, 127), w.data(), 0, 8);
    EXPECT_EQ(d[0], 200);
    EXPECT_EQ(d[1], 300);
    RefHResamplePlanes32(srcf, df, 2, 1, 0, 0, Pos(1, 0), kOne, 0, Pos(3, 127), wf.data(), 0, 8);
    EXPECT_EQ(df[0], 2.0f);
    EXPECT_EQ(df[1], 3.0f);

    int16 keep[2] = {7, 7};
    real32 keepf[2] = {7, 7};
    RefHResampleRowsS16(src, keep, 0, 2, 0, 0, 0, kOne, 0, Pos(3, 0), w.data(), 2, 8);
    RefHResampleRowsS16(src, keep, 2, 0, 0, 0, 0, kOne, 0, Pos(3, 0), w.data(), 2, 8);
    RefHResamplePlanesS16(src, keep, 0, 2, 0, 0, 0, kOne, 0, Pos(3, 0), w.data(), 2, 8);
    RefHResampleRows32(srcf, keepf, 0, 2, 0, 0, 0, kOne, 0, Pos(3, 0), wf.data(), 2, 8);
    RefHResamplePlanes32(srcf, keepf, 2, 0, 0, 0, 0, kOne, 0, Pos(3, 0), wf.data(), 2, 8);
    RefVResampleRowS16(src, keep, 0, 1, w.data(), 2);
    RefVResampleRow32(srcf, keepf, 0, 1, wf.data(), 2);
    EXPECT_EQ(keep[0], 7);
    EXPECT_EQ(keep[1], 7);
    EXPECT_EQ(keepf[0], 7.0f);
    EXPECT_EQ(keepf[1], 7.0f);
}

TEST(VResample, WritesExactlyTheSpanFromAMisalignedStart)
{
    // 10 columns starting 3 samples past a 16-byte boundary.
    alignas(16) int16 dst[24];
    for (int16& v : dst)
        v = 555;
    std::vector<int16> src(3 * 16);
    for (int r = 0; r < 3; r++)
        for (int x = 0; x < 16; x++)
            src[r * 16 + x] = (int16)(r * 1000 + x);
    // {4096, 8192, 4096}: (r0 + 2 r1 + r2) / 4 = 1000 + x.
    const int16 w[3] = {4096, 8192, 4096};
    RefVResampleRowS16(src.data(), dst + 3, 10, 16, w, 3);
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(dst[i], (i >= 3 && i < 13) ? 1000 + (i - 3) : 555) << i;

    // taps 0 writes zeros; rounding adds 8192 before the shift.
    RefVResampleRowS16(src.data(), dst + 3, 10, 16, w, 0);
    for (int i = 3; i < 13; i++)
        EXPECT_EQ(dst[i], 0);
    const int16 neg[2] = {-1, -1};
    const int16 half[1] = {8192};
    const int16 more[1] = {8193};
    int16 out = 9;
    RefVResampleRowS16(neg, &out, 1, 1, half, 1);
    EXPECT_EQ(out, 0);
    RefVResampleRowS16(neg, &out, 1, 1, more, 1);
    EXPECT_EQ(out, -1);
    const int16 big[2] = {32767, 32767};
    const int16 two[2] = {16384, 16384};
    RefVResampleRowS16(big, &out, 1, 1, two, 2);
    EXPECT_EQ(out, 32767);
}

TEST(VResample, FloatSkipsZeroAndNaNWeights)
{
    const real32 inf = std::numeric_limits<real32>::infinity();
    const real32 nan = std::numeric_limits<real32>::quiet_NaN();
    // Rows: {inf, 1}, {2, NaN}, {4, 8}; rowStep 2.
    const real32 src[6] = {inf, 1.0f, 2.0f, nan, 4.0f, 8.0f};
    const real32 w[3] = {0.0f, 0.25f, 0.5f};
    real32 dst[3] = {-1, -1, -1};
    RefVResampleRow32(src, dst, 1, 2, w, 3);
    EXPECT_EQ(dst[0], 0.25f * 2.0f + 0.5f * 4.0f);
    EXPECT_EQ(dst[1], -1.0f);
    const real32 wn[3] = {nan, 0.5f, 0.25f};
    RefVResampleRow32(src + 1, dst, 1, 2, wn, 2);
    EXPECT_TRUE(std::isnan(dst[0])); // NaN sample with a real weight stays NaN
    RefVResampleRow32(src, dst, 2, 2, wn, 1);
    EXPECT_EQ(dst[0], 0.0f); // only tap is NaN-weighted: skipped
    EXPECT_EQ(dst[1], 0.0f);
    RefVResampleRow32(src, dst, 1, 2, w, 0);
    EXPECT_EQ(dst[0], 0.0f);
}

TEST(TransposeBlock, ThreeRowsOfSixteenBecomeSixteenRowsOfThree)
{
    std::vector<uint16> src(3 * 20);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 20; x++)
            src[y * 20 + x] = (uint16)(y * 100 + x);
    std::vector<uint16> dst(16 * 5, 0xFFFF);
    RefTransposeBlock16(src.data() + 1, dst.data(), 3, 16, 20, 5);
    for (int x = 0; x < 16; x++)
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(dst[x * 5 + i], i < 3 ? (uint16)(i * 100 + x + 1) : 0xFFFF) << x << "," << i;

    std::vector<uint32> s32(3 * 17), d32(17 * 3, 0);
    for (size_t i = 0; i < s32.size(); i++)
        s32[i] = 0x7FC00000u + (uint32)i; // NaN patterns survive as bits
    RefTransposeBlock32(s32.data(), d32.data(), 3, 17, 17, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 17; x++)
            EXPECT_EQ(d32[x * 3 + y], s32[y * 17 + x]);
}

// Records the area-copy calls that the transpositions make through the
// DNG layer's live table, and puts the previous entries back afterwards.
struct AreaCopyCall
{
    const void* sPtr;
    void* dPtr;
    uint32 rows, cols, planes;
    int32 steps[6];
};

std::vector<AreaCopyCall> gCopyCalls;

template <typename T>
void RecordCopy(const T* sPtr, T* dPtr, uint32 rows, uint32 cols, uint32 planes, int32 sRowStep,
                int32 sColStep, int32 sPlaneStep, int32 dRowStep, int32 dColStep, int32 dPlaneStep)
{
    gCopyCalls.push_back({sPtr, dPtr, rows, cols, planes,
                          {sRowStep, sColStep, sPlaneStep, dRowStep, dColStep, dPlaneStep}});
}

struct RecordingAreaCopies
{
    dng_suite saved = gDNGSuite;
    RecordingAreaCopies()
    {
        gCopyCalls.clear();
        gDNGSuite.CopyArea16 = &RecordCopy<uint16>;
        gDNGSuite.CopyArea32 = &RecordCopy<uint32>;
    }
    ~RecordingAreaCopies() { gDNGSuite = saved; }
};

TEST(TransposeBlock, GoesThroughTheLiveAreaCopyEntries)
{
    // One row, the source columns as columns, the source rows as planes:
    // the copy walks the source along its rows and the destination down
    // its columns, so a replaced area copy serves the transposition too.
    uint16 s16[4], d16[4];
    uint32 s32[4], d32[4];
    {
        RecordingAreaCopies recording;
        gVXKernelSuite.TransposeBlock16(s16, d16, 3, 16, 20, 5);
        gVXKernelSuite.TransposeBlock32(s32, d32, 2, 7, 9, 4);
    }
    ASSERT_EQ(gCopyCalls.size(), 2u);
    const AreaCopyCall& a = gCopyCalls[0];
    EXPECT_EQ(a.sPtr, s16);
    EXPECT_EQ(a.dPtr, d16);
    EXPECT_EQ(a.rows, 1u);
    EXPECT_EQ(a.cols, 16u);
    EXPECT_EQ(a.planes, 3u);
    const int32 want16[6] = {0, 1, 20, 0, 5, 1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(a.steps[i], want16[i]) << i;
    const AreaCopyCall& b = gCopyCalls[1];
    EXPECT_EQ(b.sPtr, s32);
    EXPECT_EQ(b.dPtr, d32);
    EXPECT_EQ(b.rows, 1u);
    EXPECT_EQ(b.cols, 7u);
    EXPECT_EQ(b.planes, 2u);
    const int32 want32[6] = {0, 1, 9, 0, 4, 1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(b.steps[i], want32[i]) << i;
}

TEST(NearestResample, TakesTheSampleUnderEachCentre)
{
    // The zoom stage's parameters for scale 2 from destination left 0:
    // step = 2^32 / 2, start = step / 2.
    std::vector<uint16> src(40);
    for (int i = 0; i < 40; i++)
        src[i] = (uint16)(1000 + i);
    const int64 step = kOne / 2;
    for (uint32 count : {15u, 17u})
    {
        std::vector<uint16> dst(2 * (count + 1), 9);
        RefNearestResampleRows16(src.data(), dst.data(), 2, count, 0, count + 1, step / 2, step, 0,
                                 Pos(39, 0));
        for (uint32 r = 0; r < 2; r++)
        {
            for (uint32 j = 0; j < count; j++)
                EXPECT_EQ(dst[r * (count + 1) + j], 1000 + j / 2);
            EXPECT_EQ(dst[r * (count + 1) + count], 9);
        }
    }
    // Limits hold the ends when the run leaves them.
    uint16 d[6];
    RefNearestResampleRows16(src.data(), d, 1, 6, 0, 0, Pos(-2, 0), kOne, Pos(1, 0), Pos(2, 0));
    const uint16 want[6] = {1001, 1001, 1001, 1001, 1002, 1002};
    for (int j = 0; j < 6; j++)
        EXPECT_EQ(d[j], want[j]) << j;
    // The limits are checked at the run's two ends only: a falling run
    // that starts above the upper limit but ends inside both limits is
    // taken unclamped.
    RefNearestResampleRows16(src.data(), d, 1, 4, 0, 0, Pos(5, 0), -kOne, Pos(0, 0), Pos(3, 0));
    const uint16 falling[4] = {1005, 1004, 1003, 1002};
    for (int j = 0; j < 4; j++)
        EXPECT_EQ(d[j], falling[j]) << j;
    // Crossed limits: the lower one wins everywhere.
    RefNearestResampleRows16(src.data(), d, 1, 6, 0, 0, Pos(0, 0), kOne, Pos(5, 0), Pos(2, 0));
    for (int j = 0; j < 6; j++)
        EXPECT_EQ(d[j], 1005) << j;
    // Count 0 writes nothing.
    d[0] = 4;
    RefNearestResampleRows16(src.data(), d, 1, 0, 0, 0, 0, kOne, 0, Pos(2, 0));
    RefNearestResampleRows16(src.data(), d, 0, 3, 0, 0, 0, kOne, 0, Pos(2, 0));
    EXPECT_EQ(d[0], 4);
}

TEST(ResampleSlots, TableCallsGiveThePortableResults)
{
    // The same call through the table and directly.
    const std::vector<int16> w = PhaseWeights16();
    std::vector<int16> src(64);
    for (int i = 0; i < 64; i++)
        src[i] = (int16)(i * 517 - 16000);
    int16 a[2][17], b[2][17];
    gVXKernelSuite.HResampleRowsS16(src.data(), a[0], 2, 17, 3, 17, Pos(1, 40), kOne * 5 / 4, 0,
                                    Pos(50, 0), w.data(), 2, 8);
    RefHResampleRowsS16(src.data(), b[0], 2, 17, 3, 17, Pos(1, 40), kOne * 5 / 4, 0, Pos(50, 0),
                        w.data(), 2, 8);
    for (int r = 0; r < 2; r++)
        for (int j = 0; j < 17; j++)
            EXPECT_EQ(a[r][j], b[r][j]);
    gVXKernelSuite.HResamplePlanesS16(src.data(), a[0], 17, 2, 3, 17, Pos(1, 40), kOne * 5 / 4, 0,
                                      Pos(50, 0), w.data(), 2, 8);
    for (int r = 0; r < 2; r++)
        for (int j = 0; j < 17; j++)
            EXPECT_EQ(a[r][j], b[r][j]);
    gVXKernelSuite.VResampleRowS16(src.data(), a[0], 15, 17, w.data() + 8 * 64, 2);
    RefVResampleRowS16(src.data(), b[0], 15, 17, w.data() + 8 * 64, 2);
    for (int j = 0; j < 15; j++)
        EXPECT_EQ(a[0][j], b[0][j]);

    uint16 n1[15], n2[15];
    gVXKernelSuite.NearestResampleRows16(reinterpret_cast<const uint16*>(src.data()), n1, 1, 15, 0,
                                         0, Pos(0, 64), kOne * 3 / 2, 0, Pos(60, 0));
    RefNearestResampleRows16(reinterpret_cast<const uint16*>(src.data()), n2, 1, 15, 0, 0,
                             Pos(0, 64), kOne * 3 / 2, 0, Pos(60, 0));
    for (int j = 0; j < 15; j++)
        EXPECT_EQ(n1[j], n2[j]);
}

} // namespace
