// Area-copy replacements: every layout gives the reference copy's bytes,
// and the layouts meant for the interleaving kernels reach them (and only
// those).

#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_reference.h"
#include "kernels/vx_kernel_suite.h"
#include "kernels/vx_kernels_area_copy.h"

namespace
{

int gInterleaveCalls = 0;

template <typename Proc, Proc* Real> struct Counting;
template <typename R, typename... A, R (*Real)(A...)> struct Counting<R(A...), Real>
{
    static R Call(A... a)
    {
        gInterleaveCalls++;
        return Real(a...);
    }
};

class AreaCopyTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gInterleaveCalls = 0;
        gVXKernelSuite.Interleave3Planes8 =
            &Counting<Interleave3Planes8Proc, &RefInterleave3Planes8>::Call;
        gVXKernelSuite.Interleave3Planes16 =
            &Counting<Interleave3Planes16Proc, &RefInterleave3Planes16>::Call;
        gVXKernelSuite.Interleave4Planes16 =
            &Counting<Interleave4Planes16Proc, &RefInterleave4Planes16>::Call;
        gVXKernelSuite.Deinterleave3Planes8 =
            &Counting<Deinterleave3Planes8Proc, &RefDeinterleave3Planes8>::Call;
        gVXKernelSuite.Deinterleave3Planes16 =
            &Counting<Deinterleave3Planes16Proc, &RefDeinterleave3Planes16>::Call;
    }
    void TearDown() override { gVXKernelSuite = gVXKernelSuiteDefaults; }
};

struct Layout
{
    const char* name;
    uint32 rows, cols, planes;
    int32 sRow, sCol, sPlane, dRow, dCol, dPlane;
    // Offsets of the first sample inside the buffers, so negative steps
    // stay inside.
    int32 sOffset, dOffset;
    bool usesInterleave;
};

// Steps in samples; the 8-bit variants of the 16-bit limits are doubled.
template <typename T>
void RunLayouts(const std::vector<Layout>& layouts,
                void (*fast)(const T*, T*, uint32, uint32, uint32, int32, int32, int32, int32,
                             int32, int32),
                void (*ref)(const T*, T*, uint32, uint32, uint32, int32, int32, int32, int32, int32,
                            int32))
{
    for (const Layout& l : layouts)
    {
        const size_t size = 4096;
        std::vector<T> src(size);
        for (size_t i = 0; i < size; i++)
            src[i] = (T)(i * 2654435761u + 17);
        std::vector<T> want(size, (T)0x5A);
        std::vector<T> got(size, (T)0x5A);
        ref(src.data() + l.sOffset, want.data() + l.dOffset, l.rows, l.cols, l.planes, l.sRow,
            l.sCol, l.sPlane, l.dRow, l.dCol, l.dPlane);
        gInterleaveCalls = 0;
        fast(src.data() + l.sOffset, got.data() + l.dOffset, l.rows, l.cols, l.planes, l.sRow,
             l.sCol, l.sPlane, l.dRow, l.dCol, l.dPlane);
        EXPECT_EQ(got, want) << l.name;
        EXPECT_EQ(gInterleaveCalls > 0, l.usesInterleave) << l.name;
        if (l.usesInterleave)
            EXPECT_EQ(gInterleaveCalls, (int)l.rows) << l.name;
    }
}

TEST_F(AreaCopyTest, EightBitLayouts)
{
    const std::vector<Layout> layouts = {
        {"interleaved to planar, 16 columns", 2, 16, 3, 64, 3, 1, 200, 1, 48, 0, 0, true},
        {"interleaved to planar, 15 columns", 2, 15, 3, 64, 3, 1, 200, 1, 48, 0, 0, false},
        {"interleaved to planar, plane step 40", 2, 16, 3, 64, 3, 1, 200, 1, 40, 0, 0, false},
        {"interleaved to planar, negative plane step", 2, 20, 3, 64, 3, 1, 100, 1, -64, 0, 400,
         true},
        {"columns as planes, split", 2, 3, 20, 64, 1, 3, 200, 32, 1, 0, 0, true},
        {"planar to interleaved", 3, 17, 3, 20, 1, 64, 60, 3, 1, 0, 0, true},
        {"planar to interleaved, columns as planes", 3, 3, 17, 200, 48, 1, 60, 1, 3, 0, 0, true},
        {"contiguous pixels", 3, 7, 3, 30, 3, 1, 40, 4, 1, 0, 1, false},
        {"contiguous pixels, no planes", 3, 7, 0, 30, 3, 1, 40, 4, 1, 0, 1, false},
        {"general", 2, 5, 2, 30, 2, 7, 40, 3, 13, 0, 0, false},
    };
    RunLayouts<uint8>(layouts, &CopyArea8Fast, &RefCopyArea8);
}

TEST_F(AreaCopyTest, SixteenBitLayouts)
{
    const std::vector<Layout> layouts = {
        {"interleaved to planar, 8 columns", 2, 8, 3, 40, 3, 1, 100, 1, 24, 0, 0, true},
        {"interleaved to planar, 7 columns", 2, 7, 3, 40, 3, 1, 100, 1, 24, 0, 0, false},
        {"interleaved to planar, plane step 20", 2, 9, 3, 40, 3, 1, 100, 1, 20, 0, 0, false},
        {"columns as planes, split", 2, 3, 9, 40, 1, 3, 100, 16, 1, 0, 0, true},
        {"planar to interleaved", 2, 9, 3, 40, 1, 16, 40, 3, 1, 0, 0, true},
        {"planar to interleaved, negative plane step", 2, 9, 3, 40, 1, -16, 40, 3, 1, 200, 0, true},
        {"columns as planes, merge", 2, 3, 9, 100, 16, 1, 40, 1, 3, 0, 0, true},
        {"four planes to quadruplets", 3, 9, 4, 60, 1, 16, 50, 4, 1, 0, 0, true},
        {"four columns as planes, merge", 3, 4, 9, 100, 24, 1, 50, 1, 4, 0, 0, true},
        {"quadruplets to four planes (reference)", 3, 9, 4, 50, 4, 1, 80, 1, 16, 0, 0, false},
        {"contiguous pixels", 3, 7, 3, 30, 3, 1, 40, 3, 1, 0, 1, false},
        {"general", 2, 5, 2, 30, 2, 7, 40, 3, 13, 0, 0, false},
    };
    RunLayouts<uint16>(layouts, &CopyArea16Fast, &RefCopyArea16);
}

TEST_F(AreaCopyTest, ThirtyTwoBitLayouts)
{
    const std::vector<Layout> layouts = {
        {"interleaved RGB, different column steps", 3, 7, 3, 30, 3, 1, 40, 4, 1, 0, 1, false},
        {"whole rows", 3, 7, 3, 21, 3, 1, 25, 3, 1, 0, 0, false},
        {"planar", 2, 5, 3, 30, 1, 8, 40, 1, 9, 0, 0, false},
        {"zero rows", 0, 5, 3, 30, 3, 1, 40, 3, 1, 0, 0, false},
    };
    RunLayouts<uint32>(layouts, &CopyArea32Fast, &RefCopyArea32);
}

TEST(InterleaveKernels, OddCountsAndZero)
{
    for (uint32 n : {0u, 1u, 15u, 17u})
    {
        std::vector<uint16> a(n + 1), b(n + 1), c(n + 1), d(n + 1);
        std::iota(a.begin(), a.end(), 100);
        std::iota(b.begin(), b.end(), 200);
        std::iota(c.begin(), c.end(), 300);
        std::iota(d.begin(), d.end(), 400);
        std::vector<uint16> out(4 * n + 4, 7);
        gVXKernelSuite.Interleave4Planes16(a.data(), b.data(), c.data(), d.data(), out.data(), n);
        for (uint32 i = 0; i < n; i++)
        {
            EXPECT_EQ(out[4 * i], a[i]);
            EXPECT_EQ(out[4 * i + 3], d[i]);
        }
        EXPECT_EQ(out[4 * n], 7);

        std::vector<uint8> in8(3 * n + 3);
        std::iota(in8.begin(), in8.end(), 1);
        std::vector<uint8> p(n + 1, 9), q(n + 1, 9), r(n + 1, 9);
        gVXKernelSuite.Deinterleave3Planes8(in8.data(), p.data(), q.data(), r.data(), n);
        std::vector<uint8> back(3 * n + 3, 0);
        gVXKernelSuite.Interleave3Planes8(p.data(), q.data(), r.data(), back.data(), n);
        EXPECT_EQ(std::memcmp(back.data(), in8.data(), 3 * n), 0);
        EXPECT_EQ(p[n], 9);
        EXPECT_EQ(r[n], 9);

        std::vector<uint16> in16(3 * n + 3);
        std::iota(in16.begin(), in16.end(), 60000);
        std::vector<uint16> p16(n + 1, 9), q16(n + 1, 9), r16(n + 1, 9);
        gVXKernelSuite.Deinterleave3Planes16(in16.data(), p16.data(), q16.data(), r16.data(), n);
        std::vector<uint16> back16(3 * n + 3, 0);
        gVXKernelSuite.Interleave3Planes16(p16.data(), q16.data(), r16.data(), back16.data(), n);
        EXPECT_EQ(std::memcmp(back16.data(), in16.data(), 6 * n), 0);
        EXPECT_EQ(q16[n], 9);
    }
}

} // namespace
