#include "dng/dng_1d_table.h"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_1d_function.h"
#include "dng/dng_memory.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

// Records where it was evaluated.
class probe_function : public dng_1d_function
{
public:
    explicit probe_function(std::function<real64(real64)> f) : fF(std::move(f)) {}
    real64 Evaluate(real64 x) const override
    {
        fCalls.push_back(x);
        return fF(x);
    }
    mutable std::vector<real64> fCalls;

private:
    std::function<real64(real64)> fF;
};

TEST(Table1D, CountMustBeAPowerOfTwoOfAtLeast512)
{
    const struct
    {
        uint32 count;
        const char* error;
    } cases[] = {{256, "count must be at least kMinTableSize"},
                 {511, "count must be at least kMinTableSize"},
                 {0, "count must be at least kMinTableSize"},
                 {768, "count must be power of 2"},
                 {4097, "count must be power of 2"},
                 {512, nullptr},
                 {1024, nullptr},
                 {4096, nullptr}};
    for (const auto& c : cases)
    {
        if (c.error)
            ExpectDngError([&] { dng_1d_table t(c.count); }, dng_error_unknown, c.error);
        else
        {
            dng_1d_table t(c.count);
            EXPECT_EQ(t.Count(), c.count);
            EXPECT_EQ(t.Table(), nullptr);
        }
    }
}

TEST(Table1D, FullFillSamplesEveryEntryAndGuard)
{
    dng_1d_table t(512);
    const dng_1d_function& srgb = dng_function_GammaEncode_sRGB::Get();
    t.Initialize(gDefaultDNGMemoryAllocator, srgb, false);
    const real32* s = t.Table();
    for (uint32 i = 0; i <= 512; i++)
        EXPECT_EQ(s[i], (real32)srgb.Evaluate(i / 512.0)) << i;
    EXPECT_EQ(s[513], s[512]);

    // Values beyond float become infinities rather than undefined casts.
    probe_function huge([](real64) { return 1e300; });
    t.Initialize(gDefaultDNGMemoryAllocator, huge, false);
    EXPECT_TRUE(std::isinf(t.Table()[3]));
}

TEST(Table1D, AdaptiveFillOfIdentityEvaluatesEvery16thEntryOnly)
{
    dng_1d_table t(4096);
    probe_function id([](real64 x) { return x; });
    t.Initialize(gDefaultDNGMemoryAllocator, id, true);
    EXPECT_EQ(id.fCalls.size(), 257u);
    for (real64 x : id.fCalls)
        EXPECT_EQ(std::fmod(x * 4096.0, 16.0), 0.0) << x;
    const real32* s = t.Table();
    for (uint32 i = 0; i <= 4096; i++)
        ASSERT_NEAR(s[i], i / 4096.0, 1e-6) << i;
    EXPECT_EQ(s[4097], 1.0f);
}

TEST(Table1D, AdaptiveFillRefinesOnlyWhereTheFunctionBends)
{
    dng_1d_table t(4096);
    probe_function kink([](real64 x) { return x < 0.5 ? 0.0 : 1.0; });
    t.Initialize(gDefaultDNGMemoryAllocator, kink, true);

    // Off the every-16th-entry grid it is evaluated only beside the kink.
    size_t refined = 0;
    for (real64 x : kink.fCalls)
        if (std::fmod(x * 4096.0, 16.0) != 0.0)
        {
            refined++;
            EXPECT_LT(std::abs(x - 0.5), 16.0 / 4096.0) << x;
        }
    EXPECT_GE(refined, 4u);
    EXPECT_EQ(kink.fCalls.size(), 257u + refined);

    // The jump is resolved to the exact entry.
    EXPECT_EQ(t.Table()[2047], 0.0f);
    EXPECT_EQ(t.Table()[2048], 1.0f);
}

TEST(Table1D, TablesMatchTheirFunctionsWithinTolerance)
{
    const dng_1d_function* functions[] = {
        &dng_function_GammaEncode_sRGB::Get(), &dng_function_GammaEncode_2_2::Get(),
        &dng_function_GammaEncode_Rec709::Get(), &dng_tone_curve_vln3_default::Get()};
    for (const dng_1d_function* f : functions)
    {
        dng_1d_table full(1024);
        dng_1d_table adaptive(1024);
        full.Initialize(gDefaultDNGMemoryAllocator, *f, false);
        adaptive.Initialize(gDefaultDNGMemoryAllocator, *f, true);
        for (uint32 i = 0; i <= 1024; i++)
        {
            const real64 y = f->Evaluate(i / 1024.0);
            EXPECT_NEAR(full.Table()[i], y, 1e-7);
            EXPECT_NEAR(adaptive.Table()[i], y, 1.0 / 256.0);
        }
        // Interpolation between entries tracks the function.
        for (real32 x = 0.0f; x <= 1.0f; x += 0.0371f)
            EXPECT_NEAR(full.Interpolate(x), f->Evaluate(x), 2e-3) << x;
    }
}

TEST(Table1D, InterpolateRangeAndGuard)
{
    dng_1d_table t(512);
    probe_function square([](real64 x) { return x * x; });
    t.Initialize(gDefaultDNGMemoryAllocator, square, false);
    EXPECT_EQ(t.Interpolate(1.0f), t.Table()[512]);
    EXPECT_EQ(t.Interpolate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(t.Interpolate(1.5f / 512.0f), 0.5f * (t.Table()[1] + t.Table()[2]));
    // Just above 1 still reads the guard; a whole entry further is refused.
    EXPECT_EQ(t.Interpolate(1.0f + 0.5f / 512.0f), t.Table()[512]);
    ExpectDngError([&] { t.Interpolate(1.0f + 1.0f / 512.0f); }, dng_error_bad_format,
                   "Index out of range.");
    // Less than one entry below 0 truncates to the first span and extrapolates
    // along it; a whole entry below is refused.
    EXPECT_FLOAT_EQ(t.Interpolate(-0.5f / 512.0f), -0.5f * t.Table()[1]);
    EXPECT_FLOAT_EQ(t.Interpolate(-0.25f / 512.0f), -0.25f * t.Table()[1]);
    ExpectDngError([&] { t.Interpolate(-1.0f / 512.0f); }, dng_error_bad_format,
                   "Index out of range.");
    ExpectDngError([&] { t.Interpolate(-0.01f); }, dng_error_bad_format, "Index out of range.");
    ExpectDngError([&] { t.Interpolate(NAN); }, dng_error_bad_format, "Index out of range.");
}

TEST(Table1D, Expand16)
{
    std::vector<uint16> table16(65536);

    dng_1d_table id(4096);
    id.Initialize(gDefaultDNGMemoryAllocator, dng_1d_identity::Get(), true);
    id.Expand16(table16.data());
    for (uint32 j = 0; j < 65536; j++)
        ASSERT_EQ(table16[j], j) << j;

    dng_1d_table srgb(512);
    const dng_1d_function& f = dng_function_GammaEncode_sRGB::Get();
    srgb.Initialize(gDefaultDNGMemoryAllocator, f, false);
    srgb.Expand16(table16.data());
    for (uint32 j = 0; j < 65536; j += 97)
        EXPECT_NEAR(table16[j], f.Evaluate(j / 65535.0) * 65535.0, 65535.0 * 2e-3) << j;
    EXPECT_EQ(table16[65535], 65535);
}

class failing_allocator : public dng_memory_allocator
{
public:
    dng_memory_block* Allocate(uint32) override
    {
        Throw_dng_error(dng_error_memory);
    }
};

TEST(Table1D, RefillReplacesAndFailedRefillKeepsPreviousSamples)
{
    dng_1d_table t(512);
    t.Initialize(gDefaultDNGMemoryAllocator, dng_1d_identity::Get(), false);
    const real32* before = t.Table();
    failing_allocator failing;
    ExpectDngError([&] { t.Initialize(failing, dng_function_GammaEncode_sRGB::Get(), false); },
                   dng_error_memory);
    EXPECT_EQ(t.Table(), before);
    EXPECT_EQ(t.Table()[256], 0.5f);

    t.Initialize(gDefaultDNGMemoryAllocator, dng_function_GammaEncode_sRGB::Get(), false);
    EXPECT_NEAR(t.Table()[256], dng_function_GammaEncode_sRGB::Get().Evaluate(0.5), 1e-7);
}

} // namespace
