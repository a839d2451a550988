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

} // namespace
