#include "dng/dng_tone_curve.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_md5.h"
#include "dng/dng_profile_id.h"
#include "dng/dng_spline.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

dng_profile_tone_curve Curve(std::vector<dng_point_real64> points)
{
    dng_profile_tone_curve c;
    c.fCoord = std::move(points);
    return c;
}

TEST(ProfileToneCurve, Validity)
{
    const struct
    {
        const char* name;
        std::vector<dng_point_real64> points; // (v, h)
        bool valid;
    } cases[] = {
        {"identity", {{0, 0}, {1, 1}}, true},
        {"inclusive bounds", {{0, 0}, {0.3, 0.5}, {1, 1}}, true},
        {"repeated input", {{0, 0}, {0.4, 0.5}, {0.6, 0.5}, {1, 1}}, false},
        {"decreasing input", {{0, 0.5}, {1, 0.2}}, false},
        {"one point", {{0.5, 0.5}}, false},
        {"empty", {}, false},
        {"input above 1", {{0, 0}, {1, 1.01}}, false},
        {"output below 0", {{-0.1, 0}, {1, 1}}, false},
        {"NaN", {{0, 0}, {NAN, 0.5}, {1, 1}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Curve(c.points).IsValid(), c.valid) << c.name;

    dng_profile_tone_curve fresh;
    EXPECT_TRUE(fresh.IsValid());
    ASSERT_EQ(fresh.fCoord.size(), 2u);
    EXPECT_EQ(fresh.fCoord[1].h, 1.0);
    fresh.SetNull();
    EXPECT_TRUE(fresh.IsNull());
    EXPECT_FALSE(fresh.IsValid());
}

TEST(ProfileToneCurve, SolveFeedsInputsAsXAndOutputsAsY)
{
    dng_spline_solver solver;
    solver.Add(0.9, 0.9); // stale point must be dropped
    Curve({{0, 0}, {0.7, 0.25}, {1, 1}}).Solve(solver);
    EXPECT_EQ(solver.X, (std::vector<real64>{0, 0.25, 1}));
    EXPECT_EQ(solver.Y, (std::vector<real64>{0, 0.7, 1}));
    EXPECT_EQ(solver.S.size(), 3u);
    EXPECT_DOUBLE_EQ(solver.Evaluate(0.25), 0.7);

    dng_profile_tone_curve empty;
    empty.SetNull();
    dng_test::ExpectDngError([&] { empty.Solve(solver); }, dng_error_unknown, "Too few points");
}

TEST(ProfileGroupPrefix, DetectAndStrip)
{
    const struct
    {
        const char* name;
        bool grouped;
        const char* stripped;
    } cases[] = {
        {"Group: Portraits", true, "Portraits"},
        {"Group: ", false, "Group: "},
        {"group: Portraits", false, "group: Portraits"},
        {"Group:Portraits", false, "Group:Portraits"},
        {"Grou", false, "Grou"},
        {"", false, ""},
        {"Group: x", true, "x"},
    };
    for (const auto& c : cases)
    {
        const dng_string name(c.name);
        EXPECT_EQ(HasProfileGroupPrefix(name), c.grouped) << c.name;
        EXPECT_STREQ(StripProfileGroupPrefix(name).Get(), c.stripped) << c.name;
    }
}

// Captures the bytes fed into a digest.
class recording_printer : public dng_md5_printer
{
public:
    void Process(const void* data, uint32 count) override
    {
        fBytes.append((const char*)data, count);
        dng_md5_printer::Process(data, count);
    }
    std::string fBytes;
};

TEST(ProfileId, AddToDigestFeedsTagNameAndFingerprint)
{
    dng_fingerprint fp;
    for (uint32 i = 0; i < 16; i++)
        fp.data[i] = (uint8)(0xA0 + i);
    std::string fpBytes((const char*)fp.data, 16);

    const struct
    {
        dng_profile_id id;
        std::string bytes;
    } cases[] = {
        {dng_profile_id(), "DCPI"},
        {dng_profile_id("Standard"), "DCPIStandard"},
        {dng_profile_id(dng_string(), fp), "DCPI" + fpBytes},
        {dng_profile_id(dng_string("Vivid"), fp), "DCPIVivid" + fpBytes},
    };
    for (const auto& c : cases)
    {
        recording_printer r;
        c.id.AddToDigest(r);
        EXPECT_EQ(r.fBytes, c.bytes);

        dng_md5_printer plain;
        plain.Process(c.bytes.data(), (uint32)c.bytes.size());
        EXPECT_EQ(r.Result(), plain.Result());
    }
}

} // namespace
