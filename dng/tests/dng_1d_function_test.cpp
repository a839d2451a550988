#include "dng/dng_1d_function.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"

namespace
{

struct known_point
{
    const char* name;
    std::function<const dng_1d_function&()> function;
    real64 x;
    real64 y;
    real64 tolerance;
};

const dng_1d_function& Cicp7()
{
    static const dng_function_GammaEncode_CICP_7 f;
    return f;
}

class GammaKnownPoints : public ::testing::TestWithParam<known_point>
{
};

TEST_P(GammaKnownPoints, EncodesAndDecodes)
{
    const known_point& c = GetParam();
    const dng_1d_function& f = c.function();
    EXPECT_NEAR(f.Evaluate(c.x), c.y, c.tolerance) << c.name << " at " << c.x;
    EXPECT_NEAR(f.EvaluateInverse(c.y), c.x, std::max(c.tolerance, 1e-9))
        << c.name << " inverse at " << c.y;
}

const known_point kKnownPoints[] = {
    {"sRGB", dng_function_GammaEncode_sRGB::Get, 0.0, 0.0, 0.0},
    {"sRGB", dng_function_GammaEncode_sRGB::Get, 0.0031308, 0.0031308 * 12.92, 0.0},
    {"sRGB", dng_function_GammaEncode_sRGB::Get, 0.18, 0.4613561295, 1e-9},
    {"sRGB", dng_function_GammaEncode_sRGB::Get, 1.0, 1.0, 4e-16},
    {"1.8", dng_function_GammaEncode_1_8::Get, 0.0, 0.0, 0.0},
    {"1.8", dng_function_GammaEncode_1_8::Get, 0.00082118790552, 0.019310851, 1e-8},
    {"1.8", dng_function_GammaEncode_1_8::Get, 0.5, 0.6803950000871885, 1e-12},
    {"1.8", dng_function_GammaEncode_1_8::Get, 1.0, 1.0, 0.0},
    {"2.2", dng_function_GammaEncode_2_2::Get, 0.0, 0.0, 0.0},
    {"2.2", dng_function_GammaEncode_2_2::Get, 0.0034800731, 0.0763027458, 1e-8},
    {"2.2", dng_function_GammaEncode_2_2::Get, 0.5, 0.7297400528407231, 1e-12},
    {"2.2", dng_function_GammaEncode_2_2::Get, 1.0, 1.0, 0.0},
    {"Rec709", dng_function_GammaEncode_Rec709::Get, 0.0, 0.0, 0.0},
    {"Rec709", dng_function_GammaEncode_Rec709::Get, 0.018, 0.081, 1e-15},
    {"Rec709", dng_function_GammaEncode_Rec709::Get, 0.0180539685108078,
     0.0180539685108078 * 4.5, 0.0},
    {"Rec709", dng_function_GammaEncode_Rec709::Get, 0.5, 0.7054355530556176, 1e-12},
    {"Rec709", dng_function_GammaEncode_Rec709::Get, 1.0, 1.0, 1e-15},
    {"CICP7", Cicp7, 0.0, 0.0, 0.0},
    {"CICP7", Cicp7, 0.02, 0.08, 1e-15},
    {"CICP7", Cicp7, 1.0, 1.0, 1e-15},
};

INSTANTIATE_TEST_SUITE_P(Table, GammaKnownPoints, ::testing::ValuesIn(kKnownPoints));

TEST(GammaEncodings, RoundTripOverUnitRangeAndAreIncreasing)
{
    const struct
    {
        const char* name;
        const dng_1d_function& f;
        real64 tolerance;
    } cases[] = {
        {"sRGB", dng_function_GammaEncode_sRGB::Get(), 1e-12},
        // The toes invert through the generic secant search.
        {"1.8", dng_function_GammaEncode_1_8::Get(), 1e-7},
        {"2.2", dng_function_GammaEncode_2_2::Get(), 1e-7},
        {"Rec709", dng_function_GammaEncode_Rec709::Get(), 1e-12},
        {"CICP7", Cicp7(), 1e-12},
    };
    for (const auto& c : cases)
    {
        real64 previous = -1.0;
        for (int i = 0; i <= 2000; i++)
        {
            const real64 x = std::pow(i / 2000.0, 3.0);
            const real64 y = c.f.Evaluate(x);
            EXPECT_GT(y, previous) << c.name << " x=" << x;
            previous = y;
            EXPECT_NEAR(c.f.EvaluateInverse(y), x, c.tolerance) << c.name << " x=" << x;
        }
    }
}

TEST(GammaEncodings, TwoPartBranchesOutsideUnitRange)
{
    const dng_1d_function& f = dng_function_GammaEncode_Rec709::Get();
    EXPECT_DOUBLE_EQ(f.Evaluate(-0.5), -0.5 * 4.5);
    EXPECT_DOUBLE_EQ(f.Evaluate(2.0), 1.099296826809443 * std::pow(2.0, 0.45) - 0.099296826809443);
    EXPECT_NEAR(f.EvaluateInverse(f.Evaluate(2.0)), 2.0, 1e-12);
    EXPECT_FALSE(f.IsIdentity());
    EXPECT_EQ(&dng_function_GammaEncode_Rec709::Get(), &f);
    const dng_function_GammaEncode_Rec709 explicitRec709(1.099296826809443, 0.0180539685108078,
                                                         4.5, 0.45);
    for (real64 x : {0.01, 0.3, 0.9})
        EXPECT_EQ(explicitRec709.Evaluate(x), f.Evaluate(x));
}

TEST(GammaEncodings, ToesMeetPowerLawContinuously)
{
    const struct
    {
        const dng_1d_function& f;
        real64 T;
        real64 power;
    } cases[] = {
        {dng_function_GammaEncode_1_8::Get(), 0.00082118790552, 1.0 / 1.8},
        {dng_function_GammaEncode_2_2::Get(), 0.0034800731, 1.0 / 2.2},
    };
    for (const auto& c : cases)
    {
        const real64 below = c.f.Evaluate(c.T * (1.0 - 1e-9));
        const real64 above = c.f.Evaluate(c.T * (1.0 + 1e-9));
        EXPECT_NEAR(below, above, 1e-9);
        // Slope 32 at zero keeps the curve finite there.
        EXPECT_NEAR(c.f.Evaluate(1e-9) / 1e-9, 32.0, 1e-3);
    }
}

// Counts evaluations and returns a fixed table of values.
class fixed_function : public dng_1d_function
{
public:
    explicit fixed_function(std::function<real64(real64)> f) : fF(std::move(f)) {}
    real64 Evaluate(real64 x) const override
    {
        fCalls++;
        return fF(x);
    }
    mutable int fCalls = 0;

private:
    std::function<real64(real64)> fF;
};

TEST(DefaultInverse, SecantSearch)
{
    fixed_function flat([](real64) { return 0.25; });
    EXPECT_EQ(flat.EvaluateInverse(0.7), 1.0);
    EXPECT_EQ(flat.fCalls, 2);

    fixed_function square([](real64 x) { return x * x; });
    EXPECT_NEAR(square.EvaluateInverse(0.25), 0.5, 1e-9);
    EXPECT_LE(square.fCalls, 32);

    // Out-of-range targets clamp to the interval rather than run away.
    EXPECT_EQ(square.EvaluateInverse(4.0), 1.0);
}

TEST(Combinators, ConcatenateClampsBetweenStagesButNotInInverse)
{
    fixed_function over([](real64) { return 1.5; });
    fixed_function under([](real64) { return -0.2; });
    fixed_function record([](real64 x) { return x; });

    dng_1d_concatenate a(over, record);
    EXPECT_EQ(a.Evaluate(0.3), 1.0);
    dng_1d_concatenate b(under, record);
    EXPECT_EQ(b.Evaluate(0.3), 0.0);

    // Second's inverse (identity 2.0) reaches the first unclamped.
    const dng_1d_function& id = dng_1d_identity::Get();
    const dng_function_GammaEncode_TwoPart twice(1.0, 10.0, 2.0, 1.0);
    dng_1d_concatenate c(twice, id);
    EXPECT_DOUBLE_EQ(c.EvaluateInverse(2.0), 1.0);
    dng_1d_concatenate d(id, twice);
    EXPECT_DOUBLE_EQ(d.EvaluateInverse(3.0), 1.5);

    EXPECT_TRUE(dng_1d_concatenate(id, id).IsIdentity());
    EXPECT_FALSE(dng_1d_concatenate(id, twice).IsIdentity());
}

TEST(Combinators, InverseSwapsDirections)
{
    const dng_1d_function& s = dng_function_GammaEncode_sRGB::Get();
    dng_1d_inverse inv(s);
    EXPECT_DOUBLE_EQ(inv.Evaluate(0.5), s.EvaluateInverse(0.5));
    EXPECT_DOUBLE_EQ(inv.EvaluateInverse(0.5), s.Evaluate(0.5));
    EXPECT_FALSE(inv.IsIdentity());
    EXPECT_TRUE(dng_1d_inverse(dng_1d_identity::Get()).IsIdentity());
    EXPECT_EQ(&dng_1d_identity::Get(), &dng_1d_identity::Get());
}

TEST(PiecewiseLinear, EvaluatesSearchesAndExtrapolatesInverse)
{
    dng_piecewise_linear f;
    f.Add(0.0, 0.0);
    f.Add(0.5, 0.5);
    f.Add(0.5, 0.7);
    f.Add(1.0, 1.0);

    EXPECT_EQ(f.Evaluate(0.5), 0.7); // first probe hits index 2 exactly
    EXPECT_EQ(f.Evaluate(2.0), 1.0);
    EXPECT_EQ(f.Evaluate(-1.0), 0.0);
    EXPECT_DOUBLE_EQ(f.Evaluate(0.25), 0.25);
    EXPECT_DOUBLE_EQ(f.Evaluate(0.75), 0.85);
    EXPECT_NEAR(f.EvaluateInverse(2.0), 0.5 + 0.5 * (2.0 - 0.7) / 0.3, 1e-12);
    EXPECT_NEAR(f.EvaluateInverse(-0.5), -0.5, 1e-12);
    EXPECT_DOUBLE_EQ(f.EvaluateInverse(0.85), 0.75);
    EXPECT_DOUBLE_EQ(f.EvaluateInverse(0.6), 0.5); // vertical segment of Y
    EXPECT_FALSE(f.IsIdentity());

    dng_piecewise_linear flat;
    flat.Add(0.0, 0.3);
    flat.Add(1.0, 0.3);
    EXPECT_DOUBLE_EQ(flat.EvaluateInverse(0.3), 0.5); // mean of the X ends

    dng_piecewise_linear id;
    id.Add(0.0, 0.0);
    id.Add(1.0, 1.0);
    EXPECT_TRUE(id.IsIdentity());
    id.Reset();
    EXPECT_TRUE(id.X.empty());
}

TEST(PiecewiseLinear, EqualityAndFingerprintData)
{
    dng_piecewise_linear a;
    dng_piecewise_linear b;
    a.Add(0.0, 0.1);
    a.Add(1.0, 0.9);
    b.Add(0.0, 0.1);
    EXPECT_NE(a, b);
    b.Add(1.0, 0.9);
    EXPECT_EQ(a, b);
    b.Y[1] = std::numeric_limits<real64>::quiet_NaN();
    a.Y[1] = b.Y[1];
    EXPECT_NE(a, b);

    auto bytesOf = [](const dng_piecewise_linear& f) {
        dng_memory_stream stream(gDefaultDNGMemoryAllocator);
        f.PutFingerprintData(stream);
        stream.Flush();
        const uint64 length = stream.Length();
        std::string name(20, '\0');
        stream.SetReadPosition(0);
        stream.Get(name.data(), 20);
        std::vector<real64> values;
        for (uint64 i = 20; i < length; i += 8)
            values.push_back(stream.Get_real64());
        return std::make_pair(name, values);
    };

    dng_piecewise_linear c;
    c.Add(0.25, 0.5);
    auto one = bytesOf(c);
    EXPECT_EQ(one.first, "dng_piecewise_linear");
    EXPECT_TRUE(one.second.empty()); // one point: name only

    c.Add(0.75, 1.0);
    auto two = bytesOf(c);
    EXPECT_EQ(two.second, (std::vector<real64>{0.25, 0.5, 0.75, 1.0}));
}

TEST(ExposureRamp, ToeLineAndLimit)
{
    const real64 slope = 1.0 / 0.9;
    dng_function_exposure_ramp ramp(1.0, 0.1, 0.02);
    EXPECT_NEAR(ramp.fRadius, 0.01, 1e-15);
    EXPECT_NEAR(ramp.fQScale, slope / 0.04, 1e-9);
    EXPECT_EQ(ramp.Evaluate(0.09), 0.0);
    EXPECT_NEAR(ramp.Evaluate(0.1), slope * 0.01 / 4.0, 1e-12);
    EXPECT_NEAR(ramp.Evaluate(0.11), 0.01 * slope, 1e-12); // toe meets the line
    EXPECT_EQ(ramp.Evaluate(2.0), 1.0);

    dng_function_exposure_ramp over(1.0, 0.1, 0.02, true);
    EXPECT_NEAR(over.Evaluate(2.0), 1.9 / 0.9, 1e-12);

    dng_function_exposure_ramp noToe(1.0, 0.1, 0.0);
    EXPECT_EQ(noToe.fQScale, 0.0);
    EXPECT_EQ(noToe.Evaluate(0.1), 0.0);
    EXPECT_NEAR(noToe.Evaluate(0.55), 0.5, 1e-12);
    EXPECT_NEAR(ramp.EvaluateInverse(0.5), 0.55, 1e-9);
}

TEST(DefaultToneCurve, ListedRowsAndLookup)
{
    const real32* forward = dng_tone_curve_vln3_default::ForwardTable();
    const real32* inverse = dng_tone_curve_vln3_default::InverseTable();
    const struct
    {
        uint32 i;
        real32 forward;
        real32 inverse;
    } rows[] = {{0, 0.0f, 0.0f},         {1, 0.00078f, 0.00121f},   {2, 0.0016f, 0.00237f},
                {64, 0.10433f, 0.04292f}, {512, 0.80486f, 0.23787f}, {960, 0.99009f, 0.7436f},
                {1023, 0.99987f, 0.99291f}, {1024, 1.0f, 1.0f}};
    for (const auto& r : rows)
    {
        EXPECT_EQ(forward[r.i], r.forward) << r.i;
        EXPECT_EQ(inverse[r.i], r.inverse) << r.i;
    }

    for (uint32 i = 1; i < dng_tone_curve_vln3_default::kTableEntries; i++)
    {
        ASSERT_GT(forward[i], forward[i - 1]) << i;
        ASSERT_GT(inverse[i], inverse[i - 1]) << i;
        // Stored with five decimals.
        EXPECT_NEAR(forward[i] * 100000.0, std::round(forward[i] * 100000.0), 1e-2);
    }

    const dng_1d_function& curve = dng_tone_curve_vln3_default::Get();
    EXPECT_DOUBLE_EQ(curve.Evaluate(0.5), (real64)0.80486f);
    EXPECT_DOUBLE_EQ(curve.Evaluate(1.0), 1.0);
    EXPECT_DOUBLE_EQ(curve.EvaluateInverse(1.0), 1.0);
    // Outside [0, 1] the end intervals extrapolate.
    EXPECT_GT(curve.Evaluate(1.5), 1.0);
    EXPECT_LT(curve.Evaluate(-0.01), 0.0);

    // The inverse table really inverts the forward curve.
    for (real64 x = 0.0; x <= 1.0; x += 1.0 / 97.0)
        EXPECT_NEAR(curve.EvaluateInverse(curve.Evaluate(x)), x, 2e-3) << x;
}

} // namespace
