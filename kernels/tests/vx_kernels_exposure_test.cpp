#include "kernels/vx_kernels_exposure.h"

#include "dng/dng_1d_function.h"
#include "dng/dng_1d_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

class PowerFunction : public dng_1d_function
{
public:
    explicit PowerFunction(real64 g) : fGamma(g) {}
    real64 Evaluate(real64 x) const override { return std::pow(x, fGamma); }

private:
    real64 fGamma;
};

// A table built from a function; an empty one (never initialised) disables
// its step.
struct Table
{
    dng_1d_table table{1024};
    explicit Table(real64 gamma = 0.0)
    {
        if (gamma > 0.0)
        {
            PowerFunction f(gamma);
            table.Initialize(gDefaultDNGMemoryAllocator, f);
        }
    }
};

struct Rgb
{
    std::vector<real32> r, g, b;
    int32 step;
    Rgb(uint32 rows, uint32 cols, uint32 start, uint32 seed, real32 lo, real32 hi)
        : step((int32)(cols + start + 1))
    {
        const size_t n = (size_t)step * rows + start;
        r.resize(n);
        g.resize(n);
        b.resize(n);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<real32> d(lo, hi);
        for (size_t i = 0; i < n; i++)
            r[i] = d(rng), g[i] = d(rng), b[i] = d(rng);
    }
};

// The middle value keeps its relative place between the smallest and the
// largest one.
void ExpectHueKept(real32 r0, real32 g0, real32 b0, real32 r1, real32 g1, real32 b1, real32 tol)
{
    const real32 lo0 = std::min({r0, g0, b0}), hi0 = std::max({r0, g0, b0});
    const real32 lo1 = std::min({r1, g1, b1}), hi1 = std::max({r1, g1, b1});
    if (hi0 - lo0 < 1e-3f || hi1 - lo1 < 1e-3f)
        return;
    const real32 mid0 = r0 + g0 + b0 - lo0 - hi0, mid1 = r1 + g1 + b1 - lo1 - hi1;
    EXPECT_NEAR((mid1 - lo1) / (hi1 - lo1), (mid0 - lo0) / (hi0 - lo0), tol);
}

TEST(Exposure, ClipKeepsHueAndLeavesInRangePixels)
{
    struct Case
    {
        real32 gain, in[3], out[3];
    };
    const Case cases[] = {
        {1.0f, {2.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.0f}},
        {1.0f, {0.0f, 3.0f, 1.0f}, {0.0f, 1.0f, 1.0f / 3.0f}},
        {1.0f, {0.2f, 0.7f, 0.5f}, {0.2f, 0.7f, 0.5f}},
        {2.0f, {0.5f, 0.25f, 0.1f}, {1.0f, 0.5f, 0.2f}},
        {4.0f, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f}}, // grey stays grey
        {1.0f, {1.5f, 1.5f, 0.5f}, {1.0f, 1.0f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        real32 r = c.in[0], g = c.in[1], b = c.in[2];
        vx_kernel_exposure_32(&r, &g, &b, 1, 1, 1, c.gain, 0.0f, 1.0f, 1e-6f, nullptr);
        EXPECT_FLOAT_EQ(r, c.out[0]);
        EXPECT_FLOAT_EQ(g, c.out[1]);
        EXPECT_FLOAT_EQ(b, c.out[2]);
    }
    // HuePreservingClip on its own.
    real32 r = 4.0f, g = 0.0f, b = 2.0f;
    HuePreservingClip(r, g, b, 1e-6f);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.5f);
}

TEST(Exposure, ShoulderAndRawTableOnAnArea)
{
    // Raw table: t[i] = (i / 64)², read at v·64; 66 entries cover v up to 1.
    std::vector<real32> table(66);
    for (size_t i = 0; i < table.size(); i++)
        table[i] = (real32)(i * i) / 4096.0f;
    for (uint32 cols : {15u, 17u})
        for (uint32 start : {0u, 1u})
        {
            Rgb p(3, cols, start, cols + start, 0.0f, 1.4f);
            const Rgb orig = p;
            const real32 shoulder = 3.0f;
            vx_kernel_exposure_32(&p.r[start], &p.g[start], &p.b[start], (uint32)p.step, 3, cols,
                                  0.9f, 64.0f, shoulder, 1e-6f, table.data());
            for (uint32 y = 0; y < 3; y++)
            {
                for (uint32 x = 0; x < cols; x++)
                {
                    const size_t i = start + (size_t)y * p.step + x;
                    const real32 in[3] = {orig.r[i] * 0.9f, orig.g[i] * 0.9f, orig.b[i] * 0.9f};
                    const real32 out[3] = {p.r[i], p.g[i], p.b[i]};
                    const int hiAt = (int)(std::max_element(in, in + 3) - in);
                    const int loAt = (int)(std::min_element(in, in + 3) - in);
                    // Independent model of the largest and smallest value's path:
                    // clip, table (v²), shoulder.
                    const double hi = in[hiAt];
                    double vHi = std::min(hi, 1.0);
                    double vLo = std::min((double)in[loAt], 1.0);
                    auto tab = [](double v) { return (v * v); };
                    auto sh = [&](double v) {
                        return std::sqrt(v * v * shoulder / (v * v * (shoulder - 1.0) + 1.0));
                    };
                    vHi = sh(tab(vHi));
                    vLo = sh(tab(vLo));
                    EXPECT_NEAR(out[hiAt], vHi, 2e-4) << cols << " " << i;
                    EXPECT_NEAR(out[loAt], vLo, 2e-4) << cols << " " << i;
                    ExpectHueKept(in[0], in[1], in[2], out[0], out[1], out[2], 2e-3f);
                }
                // Sample after the row is untouched.
                const size_t after = start + (size_t)y * p.step + cols;
                if (after < p.r.size())
                    EXPECT_EQ(p.r[after], orig.r[after]);
            }
        }
}

TEST(Exposure, ZeroCountsWriteNothing)
{
    real32 r = 3.0f, g = 2.0f, b = 1.0f;
    Table empty;
    const real32 mask = 1.0f;
    vx_kernel_exposure_32(&r, &g, &b, 1, 0, 1, 2.0f, 1.0f, 2.0f, 1e-6f, nullptr);
    vx_kernel_exposure_curves_32(&r, &g, &b, 1, 1, 0, 2.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1e-6f, nullptr,
                                 &empty.table, &empty.table, &empty.table, &empty.table,
                                 &empty.table);
    vx_kernel_exposure_masked_32(&r, &g, &b, 1, &mask, 1, 2.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1e-6f, 0,
                                 1, nullptr, &empty.table, &empty.table, &empty.table,
                                 &empty.table, &empty.table);
    vx_kernel_exposure_hdr_32(&r, &g, &b, 1, nullptr, 1, 2.0f, 0.5f, 1.0f, 1e-6f, 1, 0,
                              &empty.table, &empty.table, &empty.table, &empty.table);
    EXPECT_EQ(r, 3.0f);
    EXPECT_EQ(g, 2.0f);
    EXPECT_EQ(b, 1.0f);
}

TEST(ExposureCurves, RollOffClipAndCurves)
{
    Table empty;
    // Roll-off with white 0.5 and rolloffScale 1: v' = v(v/0.5 + 1)/(v + 1).
    {
        real32 r = 0.3f, g = 0.2f, b = 0.1f;
        vx_kernel_exposure_curves_32(&r, &g, &b, 1, 1, 1, 1.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1e-6f,
                                     nullptr, &empty.table, &empty.table, &empty.table,
                                     &empty.table, &empty.table);
        auto ro = [](real32 v) { return v * (v / 0.5f + 1.0f) / (v + 1.0f); };
        EXPECT_FLOAT_EQ(r, ro(0.3f));
        EXPECT_FLOAT_EQ(b, ro(0.1f));
        EXPECT_FLOAT_EQ(g, ro(0.1f) + (ro(0.3f) - ro(0.1f)) * 0.5f);
    }
    // A grey pixel stays grey through the roll-off and the clip.
    {
        real32 r = 0.8f, g = 0.8f, b = 0.8f;
        vx_kernel_exposure_curves_32(&r, &g, &b, 1, 1, 1, 3.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1e-6f,
                                     nullptr, &empty.table, &empty.table, &empty.table,
                                     &empty.table, &empty.table);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
        EXPECT_EQ(r, 1.0f);
    }
    // Identity luminance and channel curves change nothing (up to the table's
    // interpolation); the final curve limits to 1.
    {
        Table id(1.0);
        Rgb p(1, 17, 0, 5, 0.0f, 1.0f);
        const Rgb orig = p;
        vx_kernel_exposure_curves_32(p.r.data(), p.g.data(), p.b.data(), 0, 1, 17, 1.0f, 0.0f,
                                     1.0f, 1.0f, 1.0f, 1e-6f, nullptr, &id.table, &id.table,
                                     &id.table, &id.table, &id.table);
        for (int i = 0; i < 17; i++)
        {
            EXPECT_NEAR(p.r[i], orig.r[i], 2e-6f);
            EXPECT_NEAR(p.g[i], orig.g[i], 2e-6f);
            EXPECT_LE(p.b[i], 1.0f);
        }
    }
    // Channel tables act only when all three have entries.
    {
        Table sq(2.0);
        real32 r = 0.5f, g = 0.5f, b = 0.5f;
        vx_kernel_exposure_curves_32(&r, &g, &b, 1, 1, 1, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1e-6f,
                                     nullptr, &empty.table, &sq.table, &sq.table, &empty.table,
                                     &empty.table);
        EXPECT_EQ(r, 0.5f);
        vx_kernel_exposure_curves_32(&r, &g, &b, 1, 1, 1, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1e-6f,
                                     nullptr, &empty.table, &sq.table, &sq.table, &sq.table,
                                     &empty.table);
        EXPECT_NEAR(r, 0.25f, 1e-6f);
        EXPECT_NEAR(b, 0.25f, 1e-6f);
    }
    // Luminance curve: gain = curve(Y)/Y with Y = (R + 2G + B)/4.
    {
        Table sq(2.0);
        real32 r = 0.2f, g = 0.4f, b = 0.6f;
        ApplyLuminanceCurve(sq.table, 1e-6f, r, g, b);
        EXPECT_NEAR(r, 0.2f * 0.4f, 1e-6f);
        EXPECT_NEAR(b, 0.6f * 0.4f, 1e-6f);
    }
}

TEST(ExposureCurves, ChannelTableIndexBeyondTheTableThrows)
{
    Table id(1.0), empty;
    real32 r = 1.0f, g = 1.0f, b = 1.0f;
    // Luminance curve of 4x lifts every channel to 4, beyond the channel tables.
    class Four : public dng_1d_function
    {
    public:
        real64 Evaluate(real64 x) const override { return 4.0 * x; }
    } four;
    dng_1d_table lift(1024);
    lift.Initialize(gDefaultDNGMemoryAllocator, four);
    try
    {
        vx_kernel_exposure_curves_32(&r, &g, &b, 1, 1, 1, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1e-6f,
                                     nullptr, &lift, &id.table, &id.table, &id.table,
                                     &empty.table);
        FAIL() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_bad_format);
    }
    // A NaN reaching a table is out of range too, not an undefined conversion.
    real32 n = std::numeric_limits<real32>::quiet_NaN();
    EXPECT_THROW(ExposureTableLookup(id.table, n), dng_exception);
    EXPECT_THROW(ExposureTableLookup(id.table, -0.01f), dng_exception);
    EXPECT_NO_THROW(ExposureTableLookup(id.table, 1.0f));
}

TEST(ExposureMasked, MaskFactorAndNullMask)
{
    EXPECT_EQ(ExposureMaskFactor(0.0f), 1.0f);
    EXPECT_EQ(ExposureMaskFactor(0.25f), 2.0f);
    EXPECT_EQ(ExposureMaskFactor(-0.5f), 0.25f);
    EXPECT_EQ(ExposureMaskFactor(16.0f), std::ldexp(1.0f, 64));
    EXPECT_EQ(ExposureMaskFactor(100.0f), std::ldexp(1.0f, 64));
    EXPECT_EQ(ExposureMaskFactor(-100.0f), std::ldexp(1.0f, -64));
    // Between stops: 2^0.5 by the quadratic, within its known error.
    EXPECT_NEAR(ExposureMaskFactor(0.125f), std::sqrt(2.0f), 5e-3f);

    Table empty;
    real32 r = 0.1f, g = 0.2f, b = 0.05f;
    const real32 mask[2] = {0.25f, 0.0f};
    vx_kernel_exposure_masked_32(&r, &g, &b, 1, mask, 1, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1e-6f, 1,
                                 1, nullptr, &empty.table, &empty.table, &empty.table,
                                 &empty.table, &empty.table);
    EXPECT_FLOAT_EQ(r, 0.2f);
    EXPECT_FLOAT_EQ(g, 0.4f);
    EXPECT_FLOAT_EQ(b, 0.1f);

    try
    {
        vx_kernel_exposure_masked_32(&r, &g, &b, 1, nullptr, 1, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                     1e-6f, 1, 1, nullptr, &empty.table, &empty.table,
                                     &empty.table, &empty.table, &empty.table);
        FAIL() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_NE(std::string(e.what()).find("Bad exposureMaskPtr"), std::string::npos);
    }
    EXPECT_FLOAT_EQ(r, 0.2f); // nothing written before the throw
}

TEST(ExposureHdr, SignsSurviveAndMagnitudesAreSymmetric)
{
    Table empty, sq(2.0);
    struct Case
    {
        real32 white, softness;
        const dng_1d_table* lum;
    };
    for (const Case c : {Case{1.0f, 1.0f, &empty.table}, Case{0.6f, 1.0f, &empty.table},
                         Case{1.0f, 0.4f, &sq.table}})
    {
        real32 pr = 0.5f, pg = 0.2f, pb = 0.1f;
        real32 nr = -0.5f, ng = 0.2f, nb = -0.1f;
        vx_kernel_exposure_hdr_32(&pr, &pg, &pb, 1, nullptr, 1, 1.5f, c.white, c.softness, 1e-6f,
                                  1, 1, &empty.table, &empty.table, &empty.table, c.lum);
        vx_kernel_exposure_hdr_32(&nr, &ng, &nb, 1, nullptr, 1, 1.5f, c.white, c.softness, 1e-6f,
                                  1, 1, &empty.table, &empty.table, &empty.table, c.lum);
        EXPECT_EQ(nr, -pr);
        EXPECT_EQ(ng, pg);
        EXPECT_EQ(nb, -pb);
        EXPECT_GT(pr, 0.0f);
    }
    // Plain gain when neither roll-off applies.
    real32 r = 0.5f, g = -0.25f, b = 0.0f;
    vx_kernel_exposure_hdr_32(&r, &g, &b, 1, nullptr, 1, 2.0f, 1.0f, 1.0f, 1e-6f, 1, 1,
                              &empty.table, &empty.table, &empty.table, &empty.table);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, -0.5f);
    // White roll-off: k = ((Y/w + 1)·Y/(Y + 1) + ε)·g/(Y + ε) with Y on magnitudes.
    // The luminance includes the gain: Y = 0.4·2.
    r = 0.4f, g = 0.4f, b = 0.4f;
    vx_kernel_exposure_hdr_32(&r, &g, &b, 1, nullptr, 1, 2.0f, 0.5f, 1.0f, 0.0f, 1, 1,
                              &empty.table, &empty.table, &empty.table, &empty.table);
    const real32 Y = 0.8f;
    EXPECT_FLOAT_EQ(r, 0.4f * ((Y / 0.5f + 1.0f) * Y / (Y + 1.0f)) * 2.0f / Y);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    // Values beyond ±1000 are clamped on the way in and out.
    r = 5000.0f, g = -5000.0f, b = 10.0f;
    vx_kernel_exposure_hdr_32(&r, &g, &b, 1, nullptr, 1, 4.0f, 1.0f, 1.0f, 1e-6f, 1, 1,
                              &empty.table, &empty.table, &empty.table, &empty.table);
    EXPECT_EQ(r, 1000.0f);
    EXPECT_EQ(g, -1000.0f);
    EXPECT_EQ(b, 40.0f);
    // Channel tables apply to magnitudes below 1 only.
    r = 0.5f, g = -0.5f, b = 2.0f;
    vx_kernel_exposure_hdr_32(&r, &g, &b, 1, nullptr, 1, 1.0f, 1.0f, 1.0f, 1e-6f, 1, 1, &sq.table,
                              &sq.table, &sq.table, &empty.table);
    EXPECT_NEAR(r, 0.25f, 1e-6f);
    EXPECT_NEAR(g, -0.25f, 1e-6f);
    EXPECT_EQ(b, 2.0f);
}

} // namespace
