#include "dng/dng_cie_observer.h"
#include "dng/dng_illuminant.h"

#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/tests/dng_expect_error.h"

#include <gtest/gtest.h>

using dng_test::ExpectDngError;

namespace {

TEST(DngIlluminant, LightSourceCodesGiveTheirWhites)
{
    struct light_case
    {
        uint32 code;
        real64 x, y;
    };
    const light_case cases[] = {
        {21, 0.3127, 0.329}, {10, 0.3127, 0.329},  {17, 0.4476, 0.4074}, {1, 0.3324, 0.3474},
        {0, 0.3457, 0.3585}, {7, 0.3457, 0.3585},  {200, 0.3457, 0.3585}, {23, 0.3457, 0.3585},
        {19, 0.310061, 0.31615},
    };
    for (const light_case& c : cases)
    {
        const dng_illuminant_data d(c.code);
        EXPECT_TRUE(d.IsValid()) << c.code;
        EXPECT_NEAR(d.WhiteXY().x, c.x, 1e-8) << c.code;
        EXPECT_NEAR(d.WhiteXY().y, c.y, 1e-8) << c.code;
    }
    // Studio tungsten: a warm white between 3000 and 3400 K.
    const dng_illuminant_data tungsten(24);
    EXPECT_GT(tungsten.WhiteXY().x, 0.40);
    EXPECT_LT(tungsten.WhiteXY().x, 0.43);

    const dng_illuminant_data other(255, &tungsten);
    EXPECT_EQ(other, tungsten);
    ExpectDngError([] { dng_illuminant_data d(255, nullptr); }, dng_error_unknown,
                   "Missing otherDataPtr for lsOther");
}

TEST(DngIlluminant, SetWhiteXYValidatesBeforeChanging)
{
    dng_illuminant_data d(21);
    const dng_illuminant_data before = d;
    ExpectDngError([&] { d.SetWhiteXY(dng_urational(1, 1), dng_urational(1, 3)); },
                   dng_error_bad_format, "Out-of-range x or y in dng_illuminant_data::SetWhiteXY");
    ExpectDngError([&] { d.SetWhiteXY(dng_urational(1, 0), dng_urational(1, 3)); },
                   dng_error_bad_format, "Invalid x or y in dng_illuminant_data::SetWhiteXY");
    EXPECT_EQ(d, before);

    // x + y above 1 is scaled onto x + y = 0.999999.
    d.SetWhiteXY(dng_urational(7, 10), dng_urational(5, 10));
    EXPECT_NEAR(d.WhiteXY().x + d.WhiteXY().y, 0.999999, 1e-12);
    EXPECT_NEAR(d.WhiteXY().x / d.WhiteXY().y, 0.7 / 0.5, 1e-9);
}

TEST(DngIlluminant, SpectrumArgumentsAreChecked)
{
    dng_illuminant_data d;
    const std::vector<dng_urational> two(2, dng_urational(1, 1));
    ExpectDngError([&] { d.SetSpectrum(dng_urational(0, 1), dng_urational(5, 1), two); },
                   dng_error_unknown, "Invalid minLambda");
    ExpectDngError([&] { d.SetSpectrum(dng_urational(380, 1), dng_urational(5, 0), two); },
                   dng_error_unknown, "Invalid lambdaSpacing");
    ExpectDngError([&] {
        d.SetSpectrum(dng_urational(380, 1), dng_urational(5, 1), {dng_urational(1, 1)});
    },
                   dng_error_unknown, "Too few spectral samples");
    ExpectDngError([&] {
        d.SetSpectrum(dng_urational(380, 1), dng_urational(5, 1),
                      std::vector<dng_urational>(1001, dng_urational(1, 1)));
    },
                   dng_error_unknown, "Too many spectral samples");
    EXPECT_FALSE(d.IsValid());
}

TEST(DngIlluminant, XYPayloadRoundTripsAndBadPayloadsFail)
{
    const dng_illuminant_data d(13);
    EXPECT_EQ(d.TagCount(), 18u);
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    d.Put(stream);
    stream.Flush();
    EXPECT_EQ(stream.Length(), 18u);
    stream.SetReadPosition(0);
    dng_illuminant_data back;
    back.Get(stream, 18);
    EXPECT_EQ(back, d);

    stream.SetReadPosition(0);
    ExpectDngError([&] { back.Get(stream, 17); }, dng_error_bad_format,
                   "tag count too small for illuminant xy data");

    struct payload_case
    {
        std::vector<uint8> bytes;
        const char* detail;
    };
    const payload_case cases[] = {
        {{0, 2}, "Unrecognized illuminant data type"},
        {{0, 1, 0, 0, 0x03, 0xE9}, "invalid sample count for illuminant spectrum data"},
        {{0, 1, 0, 0, 0, 1}, "invalid sample count for illuminant spectrum data"},
        {{0, 1, 0, 0, 0, 3}, "tag count too small for illuminant spectrum data"},
    };
    for (const payload_case& c : cases)
    {
        dng_memory_stream s(gDefaultDNGMemoryAllocator);
        s.SetSwapBytes(true); // payload bytes below are big-endian
        s.Put(c.bytes.data(), (uint32)c.bytes.size());
        s.Flush();
        s.SetReadPosition(0);
        dng_illuminant_data x;
        ExpectDngError([&] { x.Get(s, 30); }, dng_error_bad_format, c.detail);
    }
}

TEST(DngIlluminant, TripleWeightsFollowDistance)
{
    const dng_illuminant_data a(17), d55(20), d65(21);
    real64 w1, w2, w3;
    CalculateTripleIlluminantWeights(d55.WhiteXY(), a, d55, d65, w1, w2, w3);
    EXPECT_NEAR(w1, 0.0, 1e-6);
    EXPECT_NEAR(w2, 1.0, 1e-6);
    EXPECT_NEAR(w3, 0.0, 1e-6);

    // All three illuminants the same: one third each.
    CalculateTripleIlluminantWeights(a.WhiteXY(), d65, d65, d65, w1, w2, w3);
    EXPECT_NEAR(w1, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(w2, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(w1 + w2 + w3, 1.0, 1e-12);

    const dng_map_temp_func f;
    EXPECT_EQ(f.Evaluate(1000), 1.0);
    EXPECT_EQ(f.Evaluate(3000), 0.5);
    EXPECT_EQ(f.Evaluate(6000), 0.25);
}

// The observer table: the CIE's 5 nm values where it has them, smooth 1 nm
// rows between them whose sums match the CIE's 1 nm table (106.8569 for
// y-bar, nearly the same for x-bar and z-bar).
TEST(DngIlluminant, ObserverTableKeepsTheTabulatedValuesAndTheirSums)
{
    const real64(&observer)[kCIEObserverRows][3] = CIE1931Observer();
    for (uint32 row = 0; row < 95; ++row)
        for (uint32 k = 0; k < 3; ++k)
            ASSERT_EQ(observer[row * 5][k], CIE1931ObserverCoarse(row, k)) << row << " " << k;
    EXPECT_DOUBLE_EQ(observer[555 - 360][0], 0.5120501);
    EXPECT_DOUBLE_EQ(observer[555 - 360][1], 1.0);
    EXPECT_DOUBLE_EQ(observer[555 - 360][2], 0.005749999);

    real64 sums[3] = {0, 0, 0};
    for (uint32 row = 0; row < kCIEObserverRows; ++row)
        for (uint32 k = 0; k < 3; ++k)
        {
            ASSERT_GE(observer[row][k], 0.0) << row;
            sums[k] += observer[row][k];
        }
    EXPECT_NEAR(sums[1], 106.856895, 1e-3);
    EXPECT_NEAR(sums[0], sums[1], 0.04);
    EXPECT_NEAR(sums[2], sums[1], 0.04);
    // Between 5 nm rows the curve follows its neighbours: y-bar rises all the
    // way from 500 to 555 nm.
    for (uint32 nm = 501; nm <= 555; ++nm)
        EXPECT_GT(observer[nm - 360][1], observer[nm - 361][1]) << nm;
}

TEST(DngIlluminant, WhiteFromASpectrum)
{
    // Flat: (1/3, 1/3), whatever range it covers.
    dng_illuminant_data flat;
    flat.SetSpectrum(dng_urational(380, 1), dng_urational(5, 1),
                     std::vector<dng_urational>(81, dng_urational(7, 2)));
    EXPECT_NEAR(flat.WhiteXY().x, 1.0 / 3.0, 2e-4);
    EXPECT_NEAR(flat.WhiteXY().y, 1.0 / 3.0, 2e-4);

    // The CIE D65 spectral distribution at 10 nm from 300 nm gives the D65
    // white.
    const uint32 d65[] = {341, 32945, 202360, 370535, 399488, 449117, 466383, 520891, 499755, 546482, 827549, 914860, 934318, 866823, 1048650, 1170080, 1178120, 1148610, 1159230, 1088110, 1093540, 1078020, 1047900, 1076890, 1044050, 1040460, 1000000, 963342, 957880, 886856, 900062, 895991, 876987, 832886, 836992, 800268, 802146, 822778, 782842, 697213, 716091, 743490, 616040, 698856, 750870, 635927, 464182, 668054, 633828, 643040, 594519, 519590, 574406, 603125};
    std::vector<dng_urational> samples;
    for (uint32 v : d65)
        samples.emplace_back(v, 1000000);
    dng_illuminant_data daylight;
    daylight.SetSpectrum(dng_urational(300, 1), dng_urational(10, 1), samples);
    EXPECT_NEAR(daylight.WhiteXY().x, 0.31272, 5e-4);
    EXPECT_NEAR(daylight.WhiteXY().y, 0.32903, 5e-4);

    // No energy where z-bar lives: no usable white.
    std::vector<dng_urational> red(11, dng_urational(0, 1));
    red.back() = dng_urational(1, 1);
    dng_illuminant_data bad;
    ExpectDngError([&] { bad.SetSpectrum(dng_urational(600, 1), dng_urational(10, 1), red); },
                   dng_error_bad_format, "invalid spectrum-derived white point");
}

} // namespace
