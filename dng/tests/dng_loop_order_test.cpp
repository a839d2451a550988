#include "dng/dng_loop_order.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// A loop description over two sample arrays; pointers are kept as sample
// indexes into the arrays so the visited pairs can be compared.
struct Loops
{
    int64 s, d;
    uint32 count[3];
    int32 sStep[3];
    int32 dStep[3];
};

std::vector<std::pair<int64, int64>> Visited(const Loops& x)
{
    std::vector<std::pair<int64, int64>> pairs;
    for (uint32 i = 0; i < x.count[0]; ++i)
        for (uint32 j = 0; j < x.count[1]; ++j)
            for (uint32 k = 0; k < x.count[2]; ++k)
                pairs.emplace_back(
                    x.s + (int64)i * x.sStep[0] + (int64)j * x.sStep[1] + (int64)k * x.sStep[2],
                    x.d + (int64)i * x.dStep[0] + (int64)j * x.dStep[1] + (int64)k * x.dStep[2]);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Runs the two-buffer form over real arrays of 16-bit source and 32-bit
// destination samples, so pointer moves are checked in bytes.
Loops Optimize(const Loops& in)
{
    static uint16 src[4096];
    static uint32 dst[4096];
    const void* sPtr = src + in.s;
    void* dPtr = dst + in.d;
    Loops out = in;
    OptimizeOrder(sPtr, dPtr, sizeof(uint16), sizeof(uint32), out.count[0], out.count[1],
                  out.count[2], out.sStep[0], out.sStep[1], out.sStep[2], out.dStep[0],
                  out.dStep[1], out.dStep[2]);
    out.s = static_cast<const uint16*>(sPtr) - src;
    out.d = static_cast<uint32*>(dPtr) - dst;
    return out;
}

struct OrderCase
{
    const char* name;
    Loops in;
    Loops expected;
};

TEST(LoopOrder, RewritesToTheExpectedLoops)
{
    const OrderCase cases[] = {
        {"contiguous plane merges into one run",
         {0, 0, {1, 10, 20}, {200, 20, 1}, {200, 20, 1}},
         {0, 0, {1, 1, 200}, {200, 20, 1}, {200, 20, 1}}},
        {"bottom-up rows become top-down",
         {180, 180, {1, 10, 20}, {200, -20, 1}, {200, -20, 1}},
         {0, 0, {1, 1, 200}, {200, 20, 1}, {200, 20, 1}}},
        {"interleaved RGB: planes innermost, then merged",
         {0, 0, {3, 10, 20}, {1, 60, 3}, {1, 60, 3}},
         {0, 0, {1, 1, 600}, {60, 3, 1}, {60, 3, 1}}},
        {"padded rows keep the row loop",
         {0, 0, {1, 4, 5}, {0, 8, 1}, {0, 8, 1}},
         {0, 0, {1, 4, 5}, {0, 8, 1}, {0, 8, 1}}},
        {"count-1 loop goes outermost whatever its step",
         {0, 0, {4, 1, 5}, {5, 0, 1}, {5, 0, 1}},
         {0, 0, {1, 1, 20}, {0, 5, 1}, {0, 5, 1}}},
        {"interleaved source, planar destination: the destination leads",
         {0, 0, {3, 4, 5}, {1, 15, 3}, {20, 5, 1}},
         {0, 0, {3, 1, 20}, {1, 15, 3}, {20, 5, 1}}},
        {"planar source with the larger span leads",
         {0, 0, {3, 4, 5}, {40, 5, 1}, {1, 15, 3}},
         {0, 0, {3, 1, 20}, {40, 5, 1}, {1, 15, 3}}},
        {"only the leading buffer's negative step is turned",
         {0, 45, {1, 10, 5}, {0, 5, 1}, {0, -5, 1}},
         {45, 0, {1, 10, 5}, {0, -5, 1}, {0, 5, 1}}},
    };
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Loops out = Optimize(c.in);
        EXPECT_EQ(out.s, c.expected.s);
        EXPECT_EQ(out.d, c.expected.d);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(out.count[k], c.expected.count[k]) << "loop " << k;
            if (out.count[k] > 1)
            {
                EXPECT_EQ(out.sStep[k], c.expected.sStep[k]) << "loop " << k;
                EXPECT_EQ(out.dStep[k], c.expected.dStep[k]) << "loop " << k;
            }
        }
        EXPECT_EQ(Visited(out), Visited(c.in));
    }
}

TEST(LoopOrder, EveryLayoutKeepsItsSamplePairs)
{
    // All orders and signs of a 2 x 3 x 4 block in both buffers, laid out
    // independently: whatever the rewrite, the same pairs are visited and
    // the leading buffer ends with non-negative steps, smallest innermost.
    const uint32 counts[3] = {2, 3, 4};
    const int32 perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& sp : perms)
        for (const auto& dp : perms)
            for (int signs = 0; signs < 8; ++signs)
            {
                Loops in{};
                int32 sStride = 1, dStride = 1;
                for (int k = 2; k >= 0; --k)
                {
                    const int32 sl = sp[k], dl = dp[k];
                    in.sStep[sl] = sStride;
                    sStride *= (int32)counts[sl];
                    in.dStep[dl] = dStride;
                    dStride *= (int32)counts[dl] + 1; // padded destination
                }
                for (int k = 0; k < 3; ++k)
                {
                    in.count[k] = counts[k];
                    if (signs & (1 << k))
                    {
                        in.s += (int64)(counts[k] - 1) * in.sStep[k];
                        in.sStep[k] = -in.sStep[k];
                        in.d += (int64)(counts[k] - 1) * in.dStep[k];
                        in.dStep[k] = -in.dStep[k];
                    }
                }
                const Loops out = Optimize(in);
                ASSERT_EQ(Visited(out), Visited(in));
                for (int k = 0; k < 3; ++k)
                {
                    if (out.count[k] > 1)
                    {
                        EXPECT_GE(out.dStep[k], 0);
                    }
                }
                if (out.count[1] > 1 && out.count[2] > 1)
                {
                    EXPECT_LE(out.dStep[2], out.dStep[1]);
                }
            }
}

TEST(LoopOrder, SingleBufferForms)
{
    static uint8 buffer[256];
    const void* sPtr = buffer + 9 * 20;
    uint32 c0 = 1, c1 = 10, c2 = 20;
    int32 s0 = 200, s1 = -20, s2 = 1;
    OptimizeOrder(sPtr, 1, c0, c1, c2, s0, s1, s2);
    EXPECT_EQ(sPtr, buffer);
    EXPECT_EQ(c2, 200u);
    EXPECT_EQ(c0 * c1, 1u);
    EXPECT_EQ(s2, 1);

    void* dPtr = buffer;
    uint32 d0 = 3, d1 = 2, d2 = 4;
    int32 t0 = 1, t1 = 12, t2 = 3;
    OptimizeOrder(dPtr, 1, d0, d1, d2, t0, t1, t2);
    EXPECT_EQ(dPtr, buffer);
    EXPECT_EQ(d2, 24u);
    EXPECT_EQ(t2, 1);
}

} // namespace
