// Table rows of the suite: 1-D lookups, the hue-preserving tone curve and
// the RGB tables.

#include "dng/dng_reference_rgb_table.h"

#include "dng/dng_1d_function.h"
#include "dng/dng_1d_table.h"
#include "dng/dng_matrix.h"
#include "dng/dng_memory.h"
#include "dng/dng_reference.h"
#include "dng/tests/dng_expect_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

class square_function : public dng_1d_function
{
  public:
    real64 Evaluate(real64 x) const override { return x * x; }
};

struct TableRows : ::testing::Test
{
    dng_1d_table identity{512};
    dng_1d_table square{512};

    void SetUp() override
    {
        identity.Initialize(gDefaultDNGMemoryAllocator, dng_1d_identity::Get());
        square.Initialize(gDefaultDNGMemoryAllocator, square_function());
    }
};

// Entry (ir, ig, ib) of a D^3 table whose output channel k reads input
// channel perm[k].
std::vector<uint16> Lattice(uint32 D, const int perm[3])
{
    std::vector<uint16> t(D * D * D * 4);
    for (uint32 ir = 0; ir < D; ir++)
        for (uint32 ig = 0; ig < D; ig++)
            for (uint32 ib = 0; ib < D; ib++)
            {
                const uint32 in[3] = {ir, ig, ib};
                uint16* e = &t[((ir * D + ig) * D + ib) * 4];
                for (int k = 0; k < 3; k++)
                    e[k] = (uint16)((65535 * in[perm[k]] + (D - 1) / 2) / (D - 1));
                e[3] = 0;
            }
    return t;
}

TEST_F(TableRows, Table1DClipsBeforeLookup)
{
    const real32 src[4] = {2.0f, -1.0f, 0.5f, 0.25f};
    real32 dst[4];
    gDNGSuite.Table1D(src, dst, 4, square);
    EXPECT_FLOAT_EQ(dst[0], 1.0f);
    EXPECT_EQ(dst[1], 0.0f);
    EXPECT_FLOAT_EQ(dst[2], 0.25f);
    EXPECT_FLOAT_EQ(dst[3], 0.0625f);
}

TEST_F(TableRows, RGBToneKeepsTheMiddleInProportion)
{
    struct tone_case
    {
        real32 r, g, b;
    };
    // One of each ordering, plus ties and out-of-range inputs.
    const tone_case cases[] = {{0.8f, 0.5f, 0.2f}, {0.5f, 0.2f, 0.8f}, {0.8f, 0.2f, 0.5f},
                               {0.8f, 0.4f, 0.4f}, {0.5f, 0.8f, 0.2f}, {0.2f, 0.5f, 0.8f},
                               {0.2f, 0.8f, 0.5f}, {0.6f, 0.6f, 0.6f}, {0.6f, 0.6f, 0.3f},
                               {1.5f, 0.5f, -0.5f}};
    for (const tone_case& c : cases)
    {
        real32 r = c.r, g = c.g, b = c.b;
        gDNGSuite.RGBTone(&r, &g, &b, &r, &g, &b, 1, square);

        const real32 in[3] = {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                              std::clamp(c.b, 0.0f, 1.0f)};
        const real32 out[3] = {r, g, b};
        const real32 hi = std::max({in[0], in[1], in[2]});
        const real32 lo = std::min({in[0], in[1], in[2]});
        for (int k = 0; k < 3; k++)
        {
            real32 expected;
            if (in[k] == hi)
                expected = hi * hi;
            else if (in[k] == lo)
                expected = lo * lo;
            else
                expected = lo * lo + (hi * hi - lo * lo) * (in[k] - lo) / (hi - lo);
            EXPECT_NEAR(out[k], expected, 2e-5f) << c.r << "," << c.g << "," << c.b << " ch " << k;
        }
    }
}

TEST_F(TableRows, IdentityTablesLeaveRowsUnchanged)
{
    const int keep[3] = {0, 1, 2};
    const std::vector<uint16> lattice = Lattice(5, keep);
    // Two rows of three with a row step of 4 (the gap must stay untouched).
    std::vector<real32> planes[3] = {{0.0f, 0.3f, 1.0f, 9.0f, 0.7f, 0.11f, 0.5f, 9.0f},
                                     {0.2f, 0.9f, 0.0f, 9.0f, 0.7f, 0.42f, 0.5f, 9.0f},
                                     {0.4f, 0.1f, 0.6f, 9.0f, 0.7f, 0.93f, 0.5f, 9.0f}};
    for (int variant = 0; variant < 2; variant++)
    {
        std::vector<real32> r = planes[0], g = planes[1], b = planes[2];
        if (variant == 0)
            gDNGSuite.RGBTable3D(r.data(), g.data(), b.data(), nullptr, 2, 3, 1.0f, 4, 0, 5,
                                 lattice.data(), 0, nullptr, nullptr, nullptr, nullptr, false);
        else
            gDNGSuite.RGBTable1D(r.data(), g.data(), b.data(), nullptr, 2, 3, 4, 0, &identity,
                                 &identity, &identity, 0, nullptr, nullptr, false);
        for (size_t i = 0; i < r.size(); i++)
        {
            EXPECT_NEAR(r[i], planes[0][i], 1e-5f) << variant << " " << i;
            EXPECT_NEAR(g[i], planes[1][i], 1e-5f) << variant << " " << i;
            EXPECT_NEAR(b[i], planes[2][i], 1e-5f) << variant << " " << i;
        }
    }
}

TEST_F(TableRows, PermutationLatticePermutesAndMaskBlends)
{
    const int rotate[3] = {1, 2, 0}; // out r = in g, out g = in b, out b = in r
    const std::vector<uint16> lattice = Lattice(3, rotate);
    real32 r[3] = {0.1f, 0.1f, 0.1f}, g[3] = {0.6f, 0.6f, 0.6f}, b[3] = {0.85f, 0.85f, 0.85f};
    const real32 mask[3] = {1.0f, 0.0f, 0.5f};
    gDNGSuite.RGBTable3D(r, g, b, mask, 1, 3, 1.0f, 3, 3, 3, lattice.data(), 0, nullptr,
                         nullptr, nullptr, nullptr, false);
    EXPECT_NEAR(r[0], 0.6f, 1e-5f);
    EXPECT_NEAR(g[0], 0.85f, 1e-5f);
    EXPECT_NEAR(b[0], 0.1f, 1e-5f);
    EXPECT_EQ(r[1], 0.1f);
    EXPECT_EQ(g[1], 0.6f);
    EXPECT_EQ(b[1], 0.85f);
    EXPECT_NEAR(r[2], 0.35f, 1e-5f);
    EXPECT_NEAR(g[2], 0.725f, 1e-5f);
    EXPECT_NEAR(b[2], 0.475f, 1e-5f);

    // Amount 0 returns the lookup input.
    real32 r0 = 0.1f, g0 = 0.6f, b0 = 0.85f;
    gDNGSuite.RGBTable3D(&r0, &g0, &b0, nullptr, 1, 1, 0.0f, 1, 0, 3, lattice.data(), 0,
                         nullptr, nullptr, nullptr, nullptr, false);
    EXPECT_NEAR(r0, 0.1f, 1e-6f);
    EXPECT_NEAR(b0, 0.85f, 1e-6f);
}

// Tetrahedral interpolation written out from its definition: the cube cell
// is split along the path that steps the axis of the largest fraction first,
// then the middle one. Kept in double so it is a reference, not a copy.
void ReferenceTetrahedral(const std::vector<uint16>& t, uint32 D, const double in[3],
                          double out[3])
{
    uint32 i[3];
    double f[3];
    for (int k = 0; k < 3; k++)
    {
        const double s = in[k] * (D - 1);
        i[k] = std::min((uint32)s, D - 2);
        f[k] = s - i[k];
    }
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
    auto entry = [&](uint32 dr, uint32 dg, uint32 db, int c) {
        const uint32 at = (((i[0] + dr) * D + (i[1] + dg)) * D + (i[2] + db)) * 4;
        return t[at + c] / 65535.0;
    };
    uint32 step1[3] = {0, 0, 0};
    step1[order[0]] = 1;
    uint32 step2[3] = {step1[0], step1[1], step1[2]};
    step2[order[1]] = 1;
    const double L = f[order[0]], M = f[order[1]], S = f[order[2]];
    for (int c = 0; c < 3; c++)
        out[c] = entry(0, 0, 0, c) * (1 - L) + entry(step1[0], step1[1], step1[2], c) * (L - M) +
                 entry(step2[0], step2[1], step2[2], c) * (M - S) + entry(1, 1, 1, c) * S;
}

// A lattice that no plane fits: every scheme of interpolation gives its own
// answer inside a cell, so only the tetrahedral one matches the reference.
// (A product lattice r·g·b on two divisions is reproduced exactly by
// trilinear interpolation and differs from the tetrahedral result by up to
// a few hundredths.)
TEST_F(TableRows, NonLinearLatticeInterpolatesTetrahedrally)
{
    struct lattice_case
    {
        const char* name;
        uint32 D;
        bool product;
    };
    const lattice_case cases[] = {{"product r*g*b", 2, true},
                                  {"pseudo-random 3^3", 3, false},
                                  {"pseudo-random 5^3", 5, false}};
    for (const lattice_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32 D = c.D;
        std::vector<uint16> t(D * D * D * 4);
        uint32 seed = 12345;
        for (uint32 ir = 0; ir < D; ir++)
            for (uint32 ig = 0; ig < D; ig++)
                for (uint32 ib = 0; ib < D; ib++)
                {
                    uint16* e = &t[((ir * D + ig) * D + ib) * 4];
                    for (int k = 0; k < 3; k++)
                    {
                        seed = seed * 1664525u + 1013904223u;
                        e[k] = c.product ? (uint16)(65535 * ir * ig * ib) : (uint16)(seed >> 16);
                    }
                    e[3] = 0;
                }

        // Every ordering of the fractions, ties, cell borders and a spread of
        // pseudo-random points.
        std::vector<std::array<double, 3>> points = {
            {0.7, 0.2, 0.4}, {0.2, 0.7, 0.4}, {0.4, 0.2, 0.7}, {0.2, 0.4, 0.7},
            {0.7, 0.4, 0.2}, {0.4, 0.7, 0.2}, {0.3, 0.3, 0.6}, {0.6, 0.6, 0.1},
            {0.0, 1.0, 0.5}, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}, {0.5, 0.5, 0.5}};
        for (int n = 0; n < 200; n++)
        {
            std::array<double, 3> p;
            for (double& v : p)
            {
                seed = seed * 1664525u + 1013904223u;
                v = (seed >> 8) / 16777216.0;
            }
            points.push_back(p);
        }

        double largestOffTrilinear = 0.0;
        for (const auto& p : points)
        {
            real32 r = (real32)p[0], g = (real32)p[1], b = (real32)p[2];
            const double in[3] = {r, g, b};
            gDNGSuite.RGBTable3D(&r, &g, &b, nullptr, 1, 1, 1.0f, 1, 0, D, t.data(), 0, nullptr,
                                 nullptr, nullptr, nullptr, false);
            double want[3];
            ReferenceTetrahedral(t, D, in, want);
            EXPECT_NEAR(r, want[0], 2e-6) << in[0] << " " << in[1] << " " << in[2];
            EXPECT_NEAR(g, want[1], 2e-6) << in[0] << " " << in[1] << " " << in[2];
            EXPECT_NEAR(b, want[2], 2e-6) << in[0] << " " << in[1] << " " << in[2];
            if (c.product)
                largestOffTrilinear =
                    std::max(largestOffTrilinear, std::fabs(r - in[0] * in[1] * in[2]));
        }
        // The product lattice really separates the two schemes.
        if (c.product)
            EXPECT_GT(largestOffTrilinear, 0.05);
    }
}

TEST_F(TableRows, GamutExtendAndOverrangeRestoreClippedValues)
{
    const int keep[3] = {0, 1, 2};
    const std::vector<uint16> lattice = Lattice(2, keep);
    const dng_matrix_3by3 twice(2, 2, 2);
    const dng_matrix_3by3 half(0.5, 0.5, 0.5);
    for (int32 extend : {0, 1})
    {
        // 0.65 becomes 1.3 in the table's space: clipped to 1 without the
        // extension, restored with it.
        real32 r = 0.65f, g = 0.2f, b = 0.1f;
        gDNGSuite.RGBTable3D(&r, &g, &b, nullptr, 1, 1, 1.0f, 1, 0, 2, lattice.data(), extend,
                             &twice, &half, nullptr, nullptr, false);
        EXPECT_NEAR(r, extend ? 0.65f : 0.5f, 1e-5f);
        EXPECT_NEAR(g, 0.2f, 1e-5f);
    }
    // Over-range without matrices: values beyond 16 survive through the
    // residual of the value encoding.
    real32 r = 20.0f, g = 16.0f, b = 0.5f;
    gDNGSuite.RGBTable1D(&r, &g, &b, nullptr, 1, 1, 1, 0, &identity, &identity, &identity, 0,
                         nullptr, nullptr, true);
    EXPECT_NEAR(r, 20.0f, 2e-3f);
    EXPECT_NEAR(g, 16.0f, 2e-3f);
    EXPECT_NEAR(b, 0.5f, 1e-4f);
}

TEST_F(TableRows, UnfilledTablesAndTooSmallLatticesFail)
{
    // Inputs are clipped before every lookup, so only a table without
    // samples can put a position outside it; that must fail, not read.
    const dng_1d_table empty(512);
    const int keep[3] = {0, 1, 2};
    const std::vector<uint16> lattice = Lattice(2, keep);
    real32 r = 0.5f, g = 0.5f, b = 0.5f;
    dng_test::ExpectDngError([&] { gDNGSuite.Table1D(&r, &g, 1, empty); }, dng_error_bad_format,
                             "Index out of range.");
    dng_test::ExpectDngError(
        [&] {
            gDNGSuite.RGBTable1D(&r, &g, &b, nullptr, 1, 1, 1, 0, &identity, &empty, &identity,
                                 0, nullptr, nullptr, false);
        },
        dng_error_bad_format, "Index out of range.");
    // Nothing is written for the failing pixel.
    EXPECT_EQ(r, 0.5f);
    dng_test::ExpectDngError(
        [&] {
            gDNGSuite.RGBTable3D(&r, &g, &b, nullptr, 1, 1, 1.0f, 1, 0, 1, lattice.data(), 0,
                                 nullptr, nullptr, nullptr, nullptr, false);
        },
        dng_error_unknown, "RGBTable3D needs a table of at least 2 divisions");
}

TEST(DngBlendMaskedRGBTables, WeightsBelowOneKeepInputAboveOneNormalise)
{
    // Two layers for two pixels; layer planes are r, g, b, weight, each 2
    // floats apart.
    const real32 layers[2][4][2] = {{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {0.25f, 1.0f}},
                                    {{0.0f, 0.0f}, {0.0f, 0.5f}, {0.0f, 0.0f}, {0.0f, 1.0f}}};
    const real32* base = &layers[0][0][0];
    real32 r[2] = {0.2f, 0.2f}, g[2] = {0.2f, 0.2f}, b[2] = {0.2f, 0.2f};
    BlendMaskedRGBTables(r, g, b, base, base + 2, base + 4, base + 6, 2, 2, 0, 2, 1, 2);
    EXPECT_FLOAT_EQ(r[0], 0.75f * 0.2f + 0.25f);
    EXPECT_FLOAT_EQ(g[0], 0.75f * 0.2f + 0.25f);
    // Total weight 2: the average of the layers, input ignored.
    EXPECT_FLOAT_EQ(r[1], 0.5f);
    EXPECT_FLOAT_EQ(g[1], 0.75f);
    EXPECT_FLOAT_EQ(b[1], 0.5f);

    real32 neg = -0.0f;
    BlendMaskedRGBTables(&neg, &neg, &neg, nullptr, nullptr, nullptr, nullptr, 0, 1, 0, 0, 1, 1);
    EXPECT_FALSE(std::signbit(neg));
}

} // namespace
