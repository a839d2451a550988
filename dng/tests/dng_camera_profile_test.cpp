// Camera profiles: fingerprints (byte layout checked against digests computed
// outside our code), validity rules, reading from parsed descriptions and
// profile streams, the hue/saturation blend, stubbing and the name rules.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_1d_table.h"
#include "dng/dng_camera_profile.h"
#include "dng/dng_camera_profile_tags.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_info.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_negative.h"
#include "dng/dng_rgb_table.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_temperature.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;
using dng_test::ExpectDngMessage;
using Delta = dng_hue_sat_map::HueSatDelta;

typedef std::vector<int32> ratios; // 1/10000, row-major

dng_matrix Matrix(uint32 rows, uint32 cols, const ratios& r)
{
    dng_matrix m(rows, cols);
    for (uint32 i = 0; i < rows; ++i)
        for (uint32 j = 0; j < cols; ++j)
            m[i][j] = r[i * cols + j] / 10000.0;
    return m;
}

// Three colour matrices whose largest D50 response already lies in
// 0.99 .. 1.01, so the setters only round them.
const ratios kCM1 = {5000, -1000, 0, -2000, 11100, 1000, 0, 1000, 6000};
const ratios kCM2 = {6000, -1500, 0, -2500, 11500, 1000, 0, 500, 7000};
const ratios kCM3 = {7000, -2000, 0, -3000, 11900, 1000, 0, 800, 8000};

// Maps all cells of a map to distinct values derived from `base`.
dng_hue_sat_map Map(uint32 hues, uint32 sats, uint32 vals, real32 base)
{
    dng_hue_sat_map map;
    map.SetDivisions(hues, sats, vals);
    for (uint32 v = 0; v < vals; ++v)
        for (uint32 h = 0; h < hues; ++h)
            for (uint32 s = 0; s < sats; ++s)
                map.SetDelta(h, s, v, Delta{base + h, 1.0f + 0.01f * s, s ? 1.0f + base : 1.0f});
    map.RenewFingerprint();
    return map;
}

bool SameCells(const dng_hue_sat_map& a, const dng_hue_sat_map& b)
{
    if (a.DeltaCount() != b.DeltaCount() || a.HueDivisions() != b.HueDivisions() ||
        a.SatDivisions() != b.SatDivisions() || a.ValDivisions() != b.ValDivisions())
        return false;
    for (uint32 i = 0; i < a.DeltaCount(); ++i)
    {
        const Delta& x = a.GetConstDeltas()[i];
        const Delta& y = b.GetConstDeltas()[i];
        if (x.fHueShift != y.fHueShift || x.fSatScale != y.fSatScale || x.fValScale != y.fValScale)
            return false;
    }
    return true;
}

dng_profile_tone_curve Curve(std::initializer_list<std::pair<real64, real64>> points)
{
    dng_profile_tone_curve curve;
    curve.SetNull();
    for (const auto& [h, v] : points)
    {
        dng_point_real64 p;
        p.h = h;
        p.v = v;
        curve.fCoord.push_back(p);
    }
    return curve;
}

// A two-illuminant profile with maps, look table and the other rendering
// fields set, so every fingerprint step has something to hash.
dng_camera_profile TwoIlluminantProfile()
{
    dng_camera_profile p;
    p.SetName("Base");
    p.SetProfileGroupName(dng_string("Group"));
    p.SetCopyright(dng_string("Copyright"));
    p.SetEmbedPolicy(1);
    p.SetProfileCalibrationSignature(dng_string("Signature"));
    p.SetCalibrationIlluminant1(17);
    p.SetCalibrationIlluminant2(21);
    p.SetColorMatrix1(Matrix(3, 3, kCM1));
    p.SetColorMatrix2(Matrix(3, 3, kCM2));
    p.SetHueSatDeltas1(Map(4, 3, 1, 0.5f));
    p.SetHueSatDeltas2(Map(4, 3, 1, 1.5f));
    p.SetHueSatMapEncoding(1);
    p.SetLookTable(Map(2, 2, 2, 3.0f));
    p.SetToneCurve(Curve({{0.0, 0.0}, {0.5, 0.6}, {1.0, 1.0}}));
    return p;
}

std::vector<uint8> ReadFixture(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    std::ifstream f(std::string(root ? root : ".") + "/dng/tests/data/profiles/" + name,
                    std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    return std::vector<uint8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string Hex(const dng_fingerprint& f)
{
    return f.ToHexString().Get();
}

// ---- fingerprints ----------------------------------------------------------

TEST(CameraProfileFingerprint, ByteLayoutMatchesIndependentDigests)
{
    // Digests computed with Python's hashlib over the layout: illuminant as
    // uint16, the matrix as SRATIONAL pairs over 10000, the name, the embed
    // policy; all little-endian.
    dng_camera_profile p;
    p.SetName("N");
    p.SetEmbedPolicy(2);
    p.SetCalibrationIlluminant1(21);
    p.SetColorMatrix1(Matrix(3, 3, kCM1));
    EXPECT_EQ(Hex(p.CalculateFingerprint(false)), "2292B5ED0BD399E03CCD4ECE4E06F552");
    EXPECT_EQ(Hex(p.CalculateFingerprint(true)), "769C93F1ABF9D07F3A9DD0236D0CE39A");

    // Without a usable colour matrix 1 only the tail steps contribute.
    struct tail_case
    {
        const char* label;
        bool hdr;
        real32 hint;
        const char* digest;
    };
    const tail_case cases[] = {
        {"standard range adds nothing (MD5 of no bytes)", false, 0.0f,
         "D41D8CD98F00B204E9800998ECF8427E"},
        {"HDR with hint 1.0 adds only \"hdr\"", true, 1.0f, "4CCDCBC7EC60819CFB8BCA1C20862B69"},
        {"HDR with the default hint adds \"hdr\" and 0.0f", true, 0.0f,
         "3C355D178BE13D14E14C0F512886FC58"},
    };
    for (const tail_case& c : cases)
    {
        dng_camera_profile empty;
        empty.SetName("ignored without matrices");
        empty.SetColorMatrix1(Matrix(1, 3, {10000, 0, 0}));
        if (c.hdr)
        {
            dng_camera_profile_dynamic_range range;
            range.fDynamicRange = 1;
            range.fHintMaxOutputValue = c.hint;
            empty.SetProfileDynamicRange(range);
        }
        EXPECT_EQ(Hex(empty.Fingerprint()), c.digest) << c.label;
    }
}

TEST(CameraProfileFingerprint, IdentityFieldsChangeOnlyTheFullFingerprint)
{
    const dng_camera_profile base = TwoIlluminantProfile();

    struct change
    {
        const char* label;
        std::function<void(dng_camera_profile&)> apply;
        bool renderChanges;
    };
    const change changes[] = {
        {"name", [](dng_camera_profile& p) { p.SetName("Other"); }, false},
        {"group name", [](dng_camera_profile& p) { p.SetProfileGroupName(dng_string("G2")); },
         false},
        {"embed policy", [](dng_camera_profile& p) { p.SetEmbedPolicy(2); }, false},
        {"copyright", [](dng_camera_profile& p) { p.SetCopyright(dng_string("(c)")); }, false},
        {"calibration signature",
         [](dng_camera_profile& p) { p.SetProfileCalibrationSignature(dng_string("S2")); }, true},
        {"illuminant 2", [](dng_camera_profile& p) { p.SetCalibrationIlluminant2(23); }, true},
        {"colour matrix 2", [](dng_camera_profile& p) { p.SetColorMatrix2(Matrix(3, 3, kCM3)); },
         true},
        {"hue/sat map 2", [](dng_camera_profile& p) { p.SetHueSatDeltas2(Map(4, 3, 1, 9.0f)); },
         true},
        {"map encoding", [](dng_camera_profile& p) { p.SetHueSatMapEncoding(0); }, true},
        {"look table encoding", [](dng_camera_profile& p) { p.SetLookTableEncoding(1); }, true},
        {"baseline exposure offset",
         [](dng_camera_profile& p) { p.SetBaselineExposureOffset(-0.5); }, true},
        {"default black render", [](dng_camera_profile& p) { p.SetDefaultBlackRender(1); }, true},
        {"tone curve",
         [](dng_camera_profile& p) {
             p.SetToneCurve(Curve({{0.0, 0.0}, {1.0, 0.9}}));
         },
         true},
        {"tag 52549", [](dng_camera_profile& p) { p.SetTag52549(7); }, true},
        {"forward matrix 1",
         [](dng_camera_profile& p) {
             p.SetForwardMatrix1(Matrix(3, 3, {6000, 3000, 643, 2500, 7000, 500, 0, 1000, 7251}));
         },
         true},
    };

    for (const change& c : changes)
    {
        dng_camera_profile changed(base);
        // Take the cached values first: a setter must invalidate them.
        (void)changed.Fingerprint();
        (void)changed.RenderFingerprint();
        c.apply(changed);
        EXPECT_NE(changed.Fingerprint(), base.Fingerprint()) << c.label;
        if (c.renderChanges)
            EXPECT_NE(changed.RenderFingerprint(), base.RenderFingerprint()) << c.label;
        else
            EXPECT_EQ(changed.RenderFingerprint(), base.RenderFingerprint()) << c.label;
    }
}

TEST(CameraProfileFingerprint, IgnoredDataDoesNotCount)
{
    struct change
    {
        const char* label;
        std::function<void(dng_camera_profile&)> apply;
        std::function<void(dng_camera_profile&)> equivalent; // may be empty
    };
    const change changes[] = {
        // Map 3 only counts with a usable third matrix.
        {"map 3 without matrix 3",
         [](dng_camera_profile& p) { p.SetHueSatDeltas3(Map(4, 3, 1, 7.0f)); },
         {}},
        // A reduction matrix only counts for more than three channels.
        {"reduction matrix of a 3-channel profile",
         [](dng_camera_profile& p) { p.SetReductionMatrix1(Matrix(3, 3, kCM2)); },
         {}},
        {"zero baseline exposure offset",
         [](dng_camera_profile& p) { p.SetBaselineExposureOffset(0.0); },
         {}},
        // An invalid tone curve hashes like no curve.
        {"tone curve with equal inputs",
         [](dng_camera_profile& p) {
             p.SetToneCurve(Curve({{0.0, 0.0}, {0.5, 0.5}, {0.5, 0.6}, {1.0, 1.0}}));
         },
         [](dng_camera_profile& p) { p.SetToneCurve(Curve({})); }},
    };
    for (const change& c : changes)
    {
        dng_camera_profile changed = TwoIlluminantProfile();
        c.apply(changed);
        dng_camera_profile reference = TwoIlluminantProfile();
        if (c.equivalent)
            c.equivalent(reference);
        EXPECT_EQ(changed.Fingerprint(), reference.Fingerprint()) << c.label;
    }
}

TEST(CameraProfileFingerprint, GainTableMapAndUniqueID)
{
    dng_camera_profile p = TwoIlluminantProfile();
    const dng_fingerprint before = p.Fingerprint();

    const real32 weights[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    auto map = std::make_shared<dng_gain_table_map>(gDefaultDNGMemoryAllocator, dng_point(2, 2),
                                                    dng_point_real64(0.5, 0.5),
                                                    dng_point_real64(0.0, 0.0), 2, weights);
    map->Table()[0] = 2.0f;
    p.SetProfileGainTableMap(map);
    EXPECT_NE(p.Fingerprint(), before) << "a cached digest must not hide the new map";
    EXPECT_NE(p.RenderFingerprint(), TwoIlluminantProfile().RenderFingerprint());

    dng_camera_profile a = TwoIlluminantProfile();
    dng_camera_profile b = TwoIlluminantProfile();
    a.SetUniqueCameraModelRestriction(dng_string("Camera A"));
    b.SetUniqueCameraModelRestriction(dng_string("Camera B"));
    EXPECT_EQ(a.Fingerprint(), b.Fingerprint());
    EXPECT_NE(a.UniqueID(), b.UniqueID());
    EXPECT_NE(a.UniqueID(), a.Fingerprint());
    b.SetUniqueCameraModelRestriction(dng_string("Camera A"));
    EXPECT_EQ(a.UniqueID(), b.UniqueID());
}

// ---- matrices --------------------------------------------------------------

TEST(CameraProfileMatrices, ColorMatrixSetterScalesOnlyOutsideTheBand)
{
    // Row 2 · D50 white = 1.005 in the first case and 1.2 in the second.
    const dng_vector_3 d50 = PCStoXYZ();
    struct scale_case
    {
        real64 response;
        bool scaled;
    };
    for (const scale_case c :
         {scale_case{1.005, false}, scale_case{1.2, true}, scale_case{0.95, true}})
    {
        dng_matrix m(3, 3);
        m[0][0] = 0.3;
        m[1][1] = c.response; // row 2 responds with c.response to Y = 1
        m[2][2] = 0.4;
        dng_camera_profile p;
        p.SetColorMatrix1(m);
        const dng_vector response = p.ColorMatrix1() * d50;
        if (c.scaled)
            EXPECT_NEAR(response.MaxEntry(), 1.0, 1e-4) << c.response;
        else
            EXPECT_NEAR(response.MaxEntry(), c.response, 1e-4) << c.response;
        // Every entry is a multiple of 1/10000.
        for (uint32 r = 0; r < 3; ++r)
            for (uint32 k = 0; k < 3; ++k)
                EXPECT_NEAR(p.ColorMatrix1()[r][k] * 10000.0,
                            std::round(p.ColorMatrix1()[r][k] * 10000.0), 1e-6);
    }
}

TEST(CameraProfileMatrices, NormalizeForwardMatrixMapsOnesOntoD50)
{
    dng_matrix f = Matrix(3, 3, {6000, 2000, 1000, 3000, 6000, 500, 0, 1000, 6000});
    NormalizeForwardMatrix(f);
    dng_vector ones;
    ones.SetIdentity(3);
    const dng_vector white = f * ones;
    const dng_vector_3 d50 = PCStoXYZ();
    for (uint32 i = 0; i < 3; ++i)
        EXPECT_NEAR(white[i], d50[i], 1e-12);
}

TEST(CameraProfileMatrices, IlluminantCountAndExtendedNeeds)
{
    struct count_case
    {
        const char* label;
        uint32 lights[3];
        int matrices; // colour matrices 1..n set
        uint32 count;
        bool extended;
    };
    const count_case cases[] = {
        {"one matrix", {21, 17, 0}, 1, 1, false},
        {"second illuminant unset", {21, 0, 0}, 2, 1, false},
        {"two", {21, 17, 0}, 2, 2, false},
        {"third illuminant unset", {21, 17, 0}, 3, 2, false},
        {"third matrix missing", {21, 17, 23}, 2, 2, false},
        {"three", {21, 17, 23}, 3, 3, true},
    };
    const ratios* matrices[3] = {&kCM1, &kCM2, &kCM3};
    for (const count_case& c : cases)
    {
        dng_camera_profile p;
        p.SetCalibrationIlluminant1(c.lights[0]);
        p.SetCalibrationIlluminant2(c.lights[1]);
        p.SetCalibrationIlluminant3(c.lights[2]);
        for (int i = 0; i < c.matrices; ++i)
        {
            const dng_matrix m = Matrix(3, 3, *matrices[i]);
            i == 0 ? p.SetColorMatrix1(m) : i == 1 ? p.SetColorMatrix2(m) : p.SetColorMatrix3(m);
        }
        EXPECT_EQ(p.IlluminantCount(), c.count) << c.label;
        EXPECT_EQ(p.NeedsExtendedIlluminants(), c.extended) << c.label;
    }

    // A custom first illuminant with a chromaticity needs the extended tags.
    dng_camera_profile custom;
    custom.SetCalibrationIlluminant1(255);
    dng_illuminant_data data;
    data.SetWhiteXY(dng_urational(3100, 10000), dng_urational(3300, 10000));
    custom.SetIlluminantData1(data);
    EXPECT_TRUE(custom.NeedsExtendedIlluminants());
    custom.SetIlluminantData1(dng_illuminant_data());
    EXPECT_FALSE(custom.NeedsExtendedIlluminants());
}

TEST(CameraProfileMatrices, TablesOrHDRNeeds)
{
    dng_camera_profile p;
    EXPECT_FALSE(p.NeedsTablesOrHDR());
    EXPECT_FALSE(p.IsHighDynamicRange());
    dng_camera_profile_dynamic_range range;
    p.SetProfileDynamicRange(range);
    EXPECT_FALSE(p.NeedsTablesOrHDR());
    range.fDynamicRange = 1;
    p.SetProfileDynamicRange(range);
    EXPECT_TRUE(p.NeedsTablesOrHDR());
    EXPECT_TRUE(p.IsHighDynamicRange());

    ExpectDngMessage([&] { (void)p.MaskedRGBTables(); }, dng_error_unknown,
                     "Missing masked RGBTables");
}

// ---- validity --------------------------------------------------------------

// A valid three-illuminant profile to break one rule at a time.
dng_camera_profile TripleProfile()
{
    dng_camera_profile p;
    p.SetCalibrationIlluminant1(17);
    p.SetCalibrationIlluminant2(21);
    p.SetCalibrationIlluminant3(23);
    p.SetColorMatrix1(Matrix(3, 3, kCM1));
    p.SetColorMatrix2(Matrix(3, 3, kCM2));
    p.SetColorMatrix3(Matrix(3, 3, kCM3));
    return p;
}

TEST(CameraProfileValidity, Rules)
{
    // Forward matrix whose row sums equal D50 exactly; `delta` moves row 3.
    auto forward = [](real64 delta)
    {
        dng_matrix f(3, 3);
        const dng_vector_3 d50 = PCStoXYZ();
        for (uint32 r = 0; r < 3; ++r)
        {
            f[r][r] = d50[r] * 0.5;
            f[r][(r + 1) % 3] = d50[r] * 0.5;
        }
        f[2][2] += delta;
        return f;
    };

    struct validity_case
    {
        const char* label;
        std::function<dng_camera_profile()> make;
        uint32 channels;
        bool valid;
    };
    const validity_case cases[] = {
        {"one channel, whatever the matrices", [] { return dng_camera_profile(); }, 1, true},
        {"one matrix",
         []
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(3, 3, kCM1));
             return p;
         },
         3, true},
        {"no matrix", [] { return dng_camera_profile(); }, 3, false},
        {"matrix for another channel count",
         []
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(3, 3, kCM1));
             return p;
         },
         4, false},
        {"singular matrix 1",
         []
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(3, 3, {5000, 5000, 0, 5000, 5000, 0, 0, 0, 9000}));
             return p;
         },
         3, false},
        {"matrix 3 without matrix 2",
         []
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(3, 3, kCM1));
             p.SetColorMatrix3(Matrix(3, 3, kCM3));
             return p;
         },
         3, false},
        {"forward matrix within 0.01 of D50",
         [&]
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(3, 3, kCM1));
             p.SetForwardMatrix1(forward(0.0));
             dng_matrix f = forward(0.0);
             f[2][2] += 0.0099;
             p.SetForwardMatrix2(f);
             return p;
         },
         3, true},
        {"forward matrix 0.011 off in one component",
         [&]
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(3, 3, kCM1));
             p.SetForwardMatrix1(forward(0.011));
             return p;
         },
         3, false},
        {"forward matrix 3 without matrix 3",
         [&]
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(3, 3, kCM1));
             p.SetForwardMatrix3(forward(0.0));
             return p;
         },
         3, false},
        {"reduction matrix of the wrong shape",
         []
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(3, 3, kCM1));
             p.SetReductionMatrix1(Matrix(2, 3, {1, 2, 3, 4, 5, 6}));
             return p;
         },
         3, false},
        {"four channels with a reduction matrix",
         []
         {
             dng_camera_profile p;
             p.SetColorMatrix1(Matrix(
                 4, 3, {5000, -1000, 0, -2000, 11100, 1000, 0, 1000, 6000, -2000, 11000, 1000}));
             p.SetReductionMatrix1(
                 Matrix(3, 4, {10000, 0, 0, 0, 0, 5000, 0, 5000, 0, 0, 10000, 0}));
             return p;
         },
         4, true},
        {"three illuminants", [] { return TripleProfile(); }, 3, true},
        {"three illuminants, two with the same white",
         []
         {
             dng_camera_profile p = TripleProfile();
             // Daylight and flash share one white chromaticity.
             p.SetCalibrationIlluminant2(1);
             p.SetCalibrationIlluminant3(4);
             return p;
         },
         3, false},
        {"three illuminants, only forward matrices 1 and 2",
         [&]
         {
             dng_camera_profile p = TripleProfile();
             p.SetForwardMatrix1(forward(0.0));
             p.SetForwardMatrix2(forward(0.0));
             return p;
         },
         3, false},
        {"three illuminants, all forward matrices",
         [&]
         {
             dng_camera_profile p = TripleProfile();
             p.SetForwardMatrix1(forward(0.0));
             p.SetForwardMatrix2(forward(0.0));
             p.SetForwardMatrix3(forward(0.0));
             return p;
         },
         3, true},
        {"three illuminants, maps 1 and 3 only",
         []
         {
             dng_camera_profile p = TripleProfile();
             p.SetHueSatDeltas1(Map(2, 2, 1, 0.0f));
             p.SetHueSatDeltas3(Map(2, 2, 1, 0.0f));
             return p;
         },
         3, false},
    };
    for (const validity_case& c : cases)
        EXPECT_EQ(c.make().IsValid(c.channels), c.valid) << c.label;
}

// ---- reading ---------------------------------------------------------------

TEST(CameraProfileReading, TwoIlluminantStream)
{
    const std::vector<uint8> bytes = ReadFixture("two_illuminants_be.dcp");
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    dng_camera_profile p;
    ASSERT_TRUE(p.ParseExtended(stream));

    EXPECT_STREQ(p.Name().Get(), "Fixture Standard");
    EXPECT_STREQ(p.Copyright().Get(), "CC0");
    EXPECT_STREQ(p.UniqueCameraModelRestriction().Get(), "Fixture Camera One");
    EXPECT_EQ(p.EmbedPolicy(), 3u);
    EXPECT_EQ(p.CalibrationIlluminant1(), 17u);
    EXPECT_EQ(p.CalibrationIlluminant2(), 21u);
    EXPECT_EQ(p.IlluminantCount(), 2u);
    EXPECT_EQ(p.BaselineExposureOffset(), dng_srational(-50, 100));
    EXPECT_EQ(p.DefaultBlackRender(), 1u);
    EXPECT_TRUE(p.IsHighDynamicRange());
    EXPECT_EQ(p.ProfileDynamicRange().fHintMaxOutputValue, 4.0f);

    // Stored matrices are normalised: matrix 1's largest D50 response is
    // 0.979, outside the band, so it is scaled up to 1.
    EXPECT_NEAR((p.ColorMatrix1() * PCStoXYZ()).MaxEntry(), 1.0, 1e-4);
    EXPECT_NEAR(p.ForwardMatrix1()[0][0], 0.7, 1e-12);

    // Map 1 is stored whole: cell i holds i * 0.25.
    const dng_hue_sat_map& map1 = p.HueSatDeltas1();
    ASSERT_TRUE(map1.IsValid());
    Delta d;
    map1.GetDelta(5, 1, 0, d); // cell index 11 → values 33..35
    EXPECT_EQ(d.fHueShift, 33 * 0.25f);
    EXPECT_EQ(d.fSatScale, 34 * 0.25f);
    EXPECT_EQ(d.fValScale, 35 * 0.25f);

    // Map 2 omits saturation 0: its saturation-0 cells take the hue shift and
    // saturation scale of their saturation-1 neighbour with value scale 1.
    const dng_hue_sat_map& map2 = p.HueSatDeltas2();
    ASSERT_TRUE(map2.IsValid());
    for (uint32 h = 0; h < 6; ++h)
    {
        Delta grey;
        Delta one;
        map2.GetDelta(h, 0, 0, grey);
        map2.GetDelta(h, 1, 0, one);
        EXPECT_EQ(one.fHueShift, (3 * h) * -0.5f) << h;
        EXPECT_EQ(grey.fHueShift, one.fHueShift) << h;
        EXPECT_EQ(grey.fSatScale, one.fSatScale) << h;
        EXPECT_EQ(grey.fValScale, 1.0f) << h;
    }

    ASSERT_EQ(p.ToneCurve().fCoord.size(), 3u);
    EXPECT_EQ(p.ToneCurve().fCoord[1].h, 0.5);
    EXPECT_EQ(p.ToneCurve().fCoord[1].v, 0.625);

    // The fixture's forward matrix sends white to (0.95, 1, 0.7), too far
    // from D50: the profile is refused until it is removed.
    EXPECT_FALSE(p.IsValid(3));
    p.SetForwardMatrix1(dng_matrix());
    EXPECT_TRUE(p.IsValid(3));
}

TEST(CameraProfileReading, ThreeIlluminantStreamLacksMap2)
{
    const std::vector<uint8> bytes = ReadFixture("three_illuminants_le.dcp");
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    dng_camera_profile p;
    ASSERT_TRUE(p.ParseExtended(stream));
    EXPECT_STREQ(p.Name().Get(), "Triple");
    EXPECT_STREQ(p.ProfileGroupName().Get(), "Fixtures");
    EXPECT_EQ(p.IlluminantCount(), 3u);
    EXPECT_EQ(p.IlluminantData3().WhiteXY(), dng_xy_point(0.31, 0.33));
    EXPECT_TRUE(p.LookTable().IsValid());
    EXPECT_EQ(p.LookTableEncoding(), 1u);
    EXPECT_FALSE(p.HueSatDeltas2().IsValid());
    // Maps 1 and 3 without map 2 break the all-or-none rule.
    EXPECT_FALSE(p.IsValid(3));
}

TEST(CameraProfileReading, BadStreamsAreRefused)
{
    std::vector<uint8> bytes = ReadFixture("two_illuminants_be.dcp");
    const std::vector<std::vector<uint8>> inputs = {
        {},
        {'M', 'M', 0x43, 0x52},
        std::vector<uint8>(bytes.begin(), bytes.begin() + bytes.size() / 2),
        std::vector<uint8>(64, 0xFF),
    };
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        dng_stream stream(inputs[i].data(), (uint32)inputs[i].size());
        dng_camera_profile p;
        EXPECT_FALSE(p.ParseExtended(stream)) << i;
    }
}

TEST(CameraProfileReading, ParseRules)
{
    // Big-endian floats 0, 0, 1, 1, then padding: a curve (0, 0), (1, 1).
    std::vector<uint8> bytes(32, 0);
    bytes[8] = bytes[12] = 0x3F;
    bytes[9] = bytes[13] = 0x80;
    dng_stream data(bytes.data(), (uint32)bytes.size());

    dng_camera_profile_info info;
    info.fBigEndian = true;
    info.fColorMatrix1 = Matrix(3, 3, kCM1);
    info.fCalibrationIlluminant1 = 21;
    info.fBaselineExposureOffset = dng_srational(1, 3);

    {
        // An odd count keeps the curve the profile had.
        dng_camera_profile p;
        p.SetToneCurve(Curve({{0.0, 0.1}, {1.0, 0.9}}));
        dng_camera_profile_info odd(info);
        odd.fToneCurve = {0, 3};
        p.Parse(data, odd);
        EXPECT_EQ(p.ToneCurve(), Curve({{0.0, 0.1}, {1.0, 0.9}}));
        EXPECT_EQ(p.BaselineExposureOffset(), dng_srational(33, 100));
    }
    {
        dng_camera_profile p;
        dng_camera_profile_info even(info);
        even.fToneCurve = {0, 4};
        p.Parse(data, even);
        EXPECT_EQ(p.ToneCurve(), Curve({{0.0, 0.0}, {1.0, 1.0}}));
    }
    {
        dng_camera_profile p;
        dng_camera_profile_info huge(info);
        huge.fToneCurve = {0, 16386};
        ExpectDngMessage([&] { p.Parse(data, huge); }, dng_error_unknown,
                         "Too many tone curve points");
        // Fields read before the failure stay.
        EXPECT_EQ(p.CalibrationIlluminant1(), 21u);
    }
    {
        // A third set without a third light source is dropped whole, so no
        // later user sees a third illuminant that cannot be placed.
        dng_camera_profile_info three(info);
        three.fColorMatrix2 = Matrix(3, 3, kCM1);
        three.fCalibrationIlluminant2 = 17;
        three.fColorMatrix3 = Matrix(3, 3, kCM1);
        three.fForwardMatrix3 = Matrix(3, 3, kCM1);
        // One hue, two saturations, one value: six floats from byte 4.
        three.fProfileHues = 1;
        three.fProfileSats = 2;
        three.fProfileVals = 1;
        three.fHueSatDeltas3 = {4, 6};
        for (uint32 light3 : {0u, 14u})
        {
            SCOPED_TRACE(light3);
            three.fCalibrationIlluminant3 = light3;
            dng_camera_profile p;
            p.Parse(data, three);
            EXPECT_EQ(p.ColorMatrix3().IsEmpty(), light3 == 0);
            EXPECT_EQ(p.ForwardMatrix3().IsEmpty(), light3 == 0);
            EXPECT_EQ(p.IlluminantCount(), light3 == 0 ? 2u : 3u);
            EXPECT_EQ(p.HueSatDeltas3().IsValid(), light3 != 0);
        }
    }
    {
        // A map whose values would lie beyond the stream is refused before
        // the map is sized.
        dng_camera_profile p;
        dng_camera_profile_info beyond(info);
        beyond.fProfileHues = 90;
        beyond.fProfileSats = 30;
        beyond.fProfileVals = 30;
        beyond.fHueSatDeltas1 = {4, 90 * 30 * 30 * 3};
        try
        {
            p.Parse(data, beyond);
            ADD_FAILURE() << "no exception";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_end_of_file);
        }
    }
}

// ---- rendering helpers -----------------------------------------------------

TEST(CameraProfileHueSat, MapForWhite)
{
    // Daylight (5500 K) first, tungsten (2850 K) second.
    dng_camera_profile p;
    p.SetCalibrationIlluminant1(1);
    p.SetCalibrationIlluminant2(3);
    p.SetColorMatrix1(Matrix(3, 3, kCM1));
    p.SetColorMatrix2(Matrix(3, 3, kCM2));
    EXPECT_EQ(p.HueSatMapForWhite(D50_xy_coord()), nullptr) << "no map 1";

    const dng_hue_sat_map map1 = Map(3, 2, 1, 0.0f);
    const dng_hue_sat_map map2 = Map(3, 2, 1, 10.0f);
    p.SetHueSatDeltas1(map1);
    for (real64 kelvin : {2000.0, 5000.0, 9000.0})
    {
        auto only = p.HueSatMapForWhite(TemperatureToXY(kelvin, 0.0));
        ASSERT_NE(only, nullptr);
        EXPECT_TRUE(SameCells(*only, map1)) << kelvin;
    }

    p.SetHueSatDeltas2(map2);
    auto tungsten = p.HueSatMapForWhite(TemperatureToXY(2700.0, 0.0));
    ASSERT_NE(tungsten, nullptr);
    EXPECT_TRUE(SameCells(*tungsten, map2));
    auto daylight = p.HueSatMapForWhite(TemperatureToXY(6000.0, 0.0));
    EXPECT_TRUE(SameCells(*daylight, map1));

    // Halfway in inverse temperature gives the midpoint of the two maps.
    const real64 mid = 2.0 / (1.0 / 2850.0 + 1.0 / 5500.0);
    auto between = p.HueSatMapForWhite(TemperatureToXY(mid, 0.0));
    Delta d;
    between->GetDelta(1, 1, 0, d);
    EXPECT_NEAR(d.fHueShift, 6.0, 1e-3); // (1 + 11) / 2

    // A third illuminant with map 3 missing cannot be blended.
    p.SetCalibrationIlluminant3(21);
    p.SetColorMatrix3(Matrix(3, 3, kCM3));
    ExpectDngMessage([&] { (void)p.HueSatMapForWhite(D50_xy_coord()); }, dng_error_unknown,
                     "Bad hue sat map deltas 1 or 2 or 3");
}

TEST(CameraProfileHueSat, IlluminantTemperatures)
{
    dng_illuminant_data custom;
    custom.SetWhiteXY(dng_urational(3457, 10000), dng_urational(3585, 10000));
    EXPECT_EQ(IlluminantToTemperature(1, custom), 5500.0);
    EXPECT_EQ(IlluminantToTemperature(3, custom), 2850.0);
    EXPECT_EQ(IlluminantToTemperature(23, custom), 5000.0);
    EXPECT_EQ(IlluminantToTemperature(7, custom), 0.0);
    EXPECT_NEAR(IlluminantToTemperature(255, custom), 5000.0, 30.0);
    EXPECT_EQ(IlluminantToTemperature(255, dng_illuminant_data()), 0.0);
}

TEST(CameraProfileHueSat, EncodingTables)
{
    std::unique_ptr<dng_1d_table> encode;
    std::unique_ptr<dng_1d_table> decode;
    BuildHueSatMapEncodingTables(gDefaultDNGMemoryAllocator, 1, encode, decode, false);
    ASSERT_NE(encode, nullptr);
    ASSERT_NE(decode, nullptr);
    // sRGB encoding of 0.5 and its inverse.
    EXPECT_NEAR(encode->Interpolate(0.5f), 0.735357f, 1e-4);
    EXPECT_NEAR(decode->Interpolate(0.735357f), 0.5f, 1e-4);

    BuildHueSatMapEncodingTables(gDefaultDNGMemoryAllocator, 0, encode, decode, false);
    EXPECT_EQ(encode, nullptr);
    EXPECT_EQ(decode, nullptr);
}

TEST(CameraProfileStub, KeepsIdentityDropsTables)
{
    dng_camera_profile p = TwoIlluminantProfile();
    const dng_camera_profile original = TwoIlluminantProfile();
    p.Stub();
    EXPECT_TRUE(p.WasStubbed());
    EXPECT_FALSE(p.HueSatDeltas1().IsValid());
    EXPECT_FALSE(p.HueSatDeltas2().IsValid());
    EXPECT_FALSE(p.LookTable().IsValid());
    EXPECT_TRUE(p.ToneCurve().IsNull());
    EXPECT_EQ(p.ColorMatrix1(), original.ColorMatrix1());
    EXPECT_EQ(p.Fingerprint(), original.Fingerprint());
    EXPECT_EQ(p.RenderFingerprint(), original.RenderFingerprint());
    // Recomputing from what is left gives another digest: the cache is what
    // keeps the identity.
    EXPECT_NE(p.CalculateFingerprint(false), original.Fingerprint());
}

TEST(CameraProfileFourColor, RepeatsGreenRow)
{
    dng_camera_profile p = TwoIlluminantProfile();
    p.SetForwardMatrix1(Matrix(3, 3, {4822, 4821, 0, 0, 5000, 5000, 4126, 0, 4125}));
    const dng_matrix three = p.ColorMatrix1();
    const dng_fingerprint before = p.Fingerprint();
    p.SetFourColorBayer();
    ASSERT_EQ(p.ColorMatrix1().Rows(), 4u);
    ASSERT_EQ(p.ColorMatrix2().Rows(), 4u);
    for (uint32 c = 0; c < 3; ++c)
    {
        EXPECT_EQ(p.ColorMatrix1()[3][c], three[1][c]);
        EXPECT_EQ(p.ColorMatrix1()[0][c], three[0][c]);
    }
    EXPECT_TRUE(p.ForwardMatrix1().IsEmpty());
    EXPECT_TRUE(p.ReductionMatrix1().IsEmpty());
    EXPECT_TRUE(p.IsValid(4));
    EXPECT_NE(p.Fingerprint(), before);

    dng_camera_profile invalid;
    ExpectDngError([&] { invalid.SetFourColorBayer(); }, dng_error_unknown);
}

TEST(CameraProfileNames, SplitCameraProfileName)
{
    struct name_case
    {
        const char* name;
        const char* base;
        int32 version;
    };
    const name_case cases[] = {
        {"Vivid", "Vivid", 0},
        {"A v2", "A v2", 0}, // five characters or fewer
        {"Camera Neutral v2", "Camera Neutral", 200},
        {"Camera Neutral v2 beta", "Camera Neutral", 190},
        {"Camera Neutral V3 BETA", "Camera Neutral", 290},
        {"Camera Neutral beta 3", "Camera Neutral", -7},
        {"Camera Neutral v2 beta 3", "Camera Neutral", 193},
        {"Standard beta", "Standard", -10},
        {"VLN 4.4", "VLN", 44},
        // Not digit-point-digit: the full name stays, the version still
        // comes from the character codes.
        {"VLN abc", "VLN abc", 10 * ('a' - '0') + ('c' - '0')},
    };
    for (const name_case& c : cases)
    {
        dng_string base;
        int32 version = 12345;
        SplitCameraProfileName(dng_string(c.name), base, version);
        EXPECT_STREQ(base.Get(), c.base) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
    }
}

TEST(CameraProfileInfoRecord, FieldsFromProfile)
{
    struct record_case
    {
        uint32 policy;
        bool fromDNG;
        bool fromDisk;
        bool embeddable;
    };
    const record_case cases[] = {
        {0, false, false, true}, {1, false, false, true},  {2, false, false, false},
        {3, false, true, true},  {4, false, false, false}, {2, true, false, true},
    };
    for (const record_case& c : cases)
    {
        dng_camera_profile p = TwoIlluminantProfile();
        p.SetEmbedPolicy(c.policy);
        p.SetWasReadFromDNG(c.fromDNG);
        p.SetWasReadFromDisk(c.fromDisk);
        p.SetUniqueCameraModelRestriction(dng_string("Model"));
        const dng_profile_info_record r = MakeProfileInfoRecord(p, 3);
        EXPECT_EQ(r.fEmbeddable, c.embeddable) << c.policy;
        EXPECT_EQ(r.fFingerprint, p.Fingerprint());
        EXPECT_EQ(r.fRenderFingerprint, p.RenderFingerprint());
        EXPECT_EQ(r.fFileIdentity, c.fromDisk ? p.UniqueID() : dng_fingerprint());
        EXPECT_EQ(r.fIndex, 3);
        EXPECT_EQ(r.fSource, 1u);
        EXPECT_STREQ(r.fGroupName.Get(), "Group");
        EXPECT_EQ(r, MakeProfileInfoRecord(p, 3));
        EXPECT_NE(r, MakeProfileInfoRecord(p, 4));
    }
}

// ---- writing: tag sets and stand-alone profile blocks ----------------------

std::shared_ptr<const dng_gain_table_map> GainMap()
{
    const real32 weights[5] = {0.25f, 0.5f, 0.25f, 0.0f, 0.0f};
    auto map = std::make_shared<dng_gain_table_map>(gDefaultDNGMemoryAllocator, dng_point(2, 3),
                                                    dng_point_real64(0.5, 0.25),
                                                    dng_point_real64(0.0, 0.0), 2, weights);
    for (uint32 i = 0; i < map->SampleCount(); ++i)
        map->Table()[i] = 1.0f + 0.125f * i;
    return map;
}

std::shared_ptr<const dng_masked_rgb_tables> MaskedTables()
{
    uint16 nominal[4096];
    dng_rgb_table::ComputeNominal(2, nominal);
    dng_ref_counted_block samples(8 * 8);
    uint16* s = static_cast<uint16*>(samples.Buffer());
    for (uint32 n = 0; n < 8; ++n, s += 4)
    {
        s[0] = nominal[n / 4];
        s[1] = nominal[n / 2 % 2];
        s[2] = nominal[n % 2];
        s[3] = 0;
    }
    static_cast<uint16*>(samples.Buffer())[0] = 1000; // not the identity
    dng_rgb_table table;
    table.Set(3, 2, samples);
    // 16-bit storage keeps every sample, so the table reads back equal.
    auto one = std::make_shared<const dng_masked_rgb_table>(
        dng_string(""), dng_masked_rgb_table::kPixelType_UInt16, table);
    return std::make_shared<const dng_masked_rgb_tables>(
        std::vector<std::shared_ptr<const dng_masked_rgb_table>>{one}, 0);
}

// Everything a profile can carry, on three illuminants with a custom third.
dng_camera_profile RichProfile()
{
    dng_camera_profile p = TripleProfile();
    p.SetName("Profil \xC3\xA9tendu v2"); // not pure ASCII: written as BYTE
    p.SetProfileGroupName(dng_string("Group"));
    p.SetCopyright(dng_string("Copyright"));
    p.SetProfileCalibrationSignature(dng_string("Signature"));
    p.SetEmbedPolicy(1);
    p.SetUniqueCameraModelRestriction(dng_string("Camera Model"));
    p.SetCalibrationIlluminant3(255);
    dng_illuminant_data custom;
    custom.SetWhiteXY(dng_urational(3100, 10000), dng_urational(3300, 10000));
    p.SetIlluminantData3(custom);
    const dng_matrix forward = Matrix(3, 3, {4822, 4821, 0, 0, 5000, 5000, 4126, 0, 4125});
    p.SetForwardMatrix1(forward);
    p.SetForwardMatrix2(forward);
    p.SetForwardMatrix3(forward);
    p.SetHueSatDeltas1(Map(6, 3, 2, 0.5f));
    p.SetHueSatDeltas2(Map(6, 3, 2, 1.5f));
    p.SetHueSatDeltas3(Map(6, 3, 2, 2.5f));
    p.SetHueSatMapEncoding(1);
    p.SetLookTable(Map(4, 2, 3, 3.0f));
    p.SetLookTableEncoding(1);
    p.SetBaselineExposureOffset(-0.35);
    p.SetDefaultBlackRender(1);
    p.SetToneCurve(Curve({{0.0, 0.0}, {0.25, 0.3}, {1.0, 1.0}}));
    p.SetTag52549(5);
    dng_camera_profile_dynamic_range range;
    range.fDynamicRange = 1;
    range.fHintMaxOutputValue = 2.5f;
    p.SetProfileDynamicRange(range);
    p.SetProfileGainTableMap(GainMap());
    p.SetMaskedRGBTables(MaskedTables());
    return p;
}

// A four-channel profile with reduction matrices.
dng_camera_profile FourChannelProfile()
{
    dng_camera_profile p;
    p.SetName("Four");
    p.SetCalibrationIlluminant1(17);
    p.SetCalibrationIlluminant2(21);
    const ratios cm = {5000, -1000, 0, -2000, 11100, 1000, 0, 1000, 6000, -2000, 11000, 1000};
    const ratios rm = {10000, 0, 0, 0, 0, 5000, 0, 5000, 0, 0, 10000, 0};
    p.SetColorMatrix1(Matrix(4, 3, cm));
    p.SetColorMatrix2(Matrix(4, 3, cm));
    p.SetReductionMatrix1(Matrix(3, 4, rm));
    p.SetReductionMatrix2(Matrix(3, 4, rm));
    return p;
}

std::vector<uint8> WriteBlock(const tiff_dng_extended_color_profile& directory, bool bigEndian)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(bigEndian == (std::endian::native == std::endian::little));
    directory.PutBlock(stream);
    stream.Flush();
    EXPECT_EQ(stream.Length(), directory.BlockSize());
    std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(gDefaultDNGMemoryAllocator));
    return std::vector<uint8>(block->Buffer_uint8(), block->Buffer_uint8() + block->LogicalSize());
}

TEST(CameraProfileTags, ExtendedProfileBlockReadsBackWithEqualFingerprints)
{
    struct round_trip
    {
        const char* label;
        std::function<dng_camera_profile()> make;
        uint32 channels;
    };
    const round_trip cases[] = {
        {"three illuminants with every table", RichProfile, 3},
        {"two illuminants", TwoIlluminantProfile, 3},
        {"four channels with reduction matrices", FourChannelProfile, 4},
    };
    for (const round_trip& c : cases)
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(c.label) + (bigEndian ? ", big-endian" : ", little-endian"));
            const dng_camera_profile written = c.make();
            const tiff_dng_extended_color_profile directory(written, true);
            const std::vector<uint8> bytes = WriteBlock(directory, bigEndian);
            ASSERT_GE(bytes.size(), 8u);
            EXPECT_EQ(bytes[0], bigEndian ? 'M' : 'I');

            dng_stream stream(bytes.data(), (uint32)bytes.size());
            dng_camera_profile read;
            ASSERT_TRUE(read.ParseExtended(stream));
            EXPECT_EQ(read.Fingerprint(), written.Fingerprint());
            EXPECT_EQ(read.RenderFingerprint(), written.RenderFingerprint());
            EXPECT_EQ(read.UniqueID(), written.UniqueID());
            EXPECT_STREQ(read.Name().Get(), written.Name().Get());
            EXPECT_EQ(read.IsValid(c.channels), written.IsValid(c.channels));
            EXPECT_TRUE(read.IsValid(c.channels));
        }

    // The image writer leaves the model restriction out; a renamed profile
    // then differs in its full fingerprint only.
    dng_camera_profile renamed = RichProfile();
    renamed.SetName("Renamed");
    const tiff_dng_extended_color_profile directory(renamed, false);
    const std::vector<uint8> bytes = WriteBlock(directory, false);
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    dng_camera_profile read;
    ASSERT_TRUE(read.ParseExtended(stream));
    EXPECT_TRUE(read.UniqueCameraModelRestriction().IsEmpty());
    EXPECT_EQ(read.Fingerprint(), renamed.Fingerprint());
    EXPECT_NE(read.Fingerprint(), RichProfile().Fingerprint());
    EXPECT_EQ(read.RenderFingerprint(), RichProfile().RenderFingerprint());
}

std::set<uint16> Codes(const dng_tiff_directory& directory)
{
    std::set<uint16> codes;
    for (uint32 i = 0; i < directory.EntryCount(); ++i)
        codes.insert(directory.Entry(i).Code());
    return codes;
}

TEST(CameraProfileTags, DecisionSteps)
{
    struct step_case
    {
        const char* label;
        std::function<void(dng_camera_profile&)> change;
        std::vector<uint16> present;
        std::vector<uint16> absent;
    };
    const step_case cases[] = {
        {"3-channel forward matrix, no reduction matrix",
         [](dng_camera_profile& p)
         {
             p.SetForwardMatrix1(Matrix(3, 3, {4822, 4821, 0, 0, 5000, 5000, 4126, 0, 4125}));
             p.SetReductionMatrix1(Matrix(3, 3, kCM2));
         },
         {50964, 50941},
         {50725}},
        {"custom illuminant without valid data",
         [](dng_camera_profile& p) { p.SetCalibrationIlluminant1(255); },
         {50778},
         {52533}},
        {"only map 2",
         [](dng_camera_profile& p) { p.SetHueSatDeltas1(dng_hue_sat_map()); },
         {50937, 50939, 51107},
         {50938}},
        {"zero offset, invalid curve, default range",
         [](dng_camera_profile& p)
         {
             p.SetBaselineExposureOffset(0.0);
             p.SetToneCurve(Curve({{0.0, 0.0}, {0.5, 0.4}, {0.5, 0.6}, {1.0, 1.0}}));
             p.SetProfileDynamicRange(dng_camera_profile_dynamic_range());
         },
         {50721, 50722},
         {51109, 50940, 52551, 52544, 52543, 52549, 51110}},
        {"offset, black render, tag 52549",
         [](dng_camera_profile& p)
         {
             p.SetBaselineExposureOffset(-0.5);
             p.SetDefaultBlackRender(1);
             p.SetTag52549(1);
         },
         {51109, 51110, 52549, 50940},
         {}},
    };
    for (const step_case& c : cases)
    {
        dng_camera_profile p = TwoIlluminantProfile();
        c.change(p);
        dng_host host;
        dng_tiff_directory directory;
        dng_profile_tag_set tags(host, directory, p);
        const std::set<uint16> codes = Codes(directory);
        for (uint16 code : c.present)
            EXPECT_EQ(codes.count(code), 1u) << c.label << ": " << code;
        for (uint16 code : c.absent)
            EXPECT_EQ(codes.count(code), 0u) << c.label << ": " << code;
        EXPECT_FALSE(tags.AddedGainTableMap()) << c.label;
    }

    // Only map 2 counts: the dimensions are map 2's.
    dng_camera_profile onlyMap2 = TwoIlluminantProfile();
    onlyMap2.SetHueSatDeltas1(dng_hue_sat_map());
    onlyMap2.SetHueSatDeltas2(Map(5, 2, 1, 0.0f));
    dng_host host;
    dng_tiff_directory directory;
    dng_profile_tag_set tags(host, directory, onlyMap2);
    for (uint32 i = 0; i < directory.EntryCount(); ++i)
        if (directory.Entry(i).Code() == 50937)
        {
            const uint32* dims = static_cast<const uint32*>(
                static_cast<const tag_data_ptr&>(directory.Entry(i)).Data());
            EXPECT_EQ(dims[0], 5u);
            EXPECT_EQ(dims[1], 2u);
            EXPECT_EQ(dims[2], 1u);
        }

    // Colour matrix 1 with one row: nothing at all, not even the name.
    dng_camera_profile oneRow = TwoIlluminantProfile();
    oneRow.SetColorMatrix1(Matrix(1, 3, {10000, 0, 0}));
    dng_tiff_directory empty;
    dng_profile_tag_set none(host, empty, oneRow);
    EXPECT_EQ(empty.EntryCount(), 0u);

    // The gain table map is flagged for the image writer.
    dng_camera_profile withMap = TwoIlluminantProfile();
    withMap.SetProfileGainTableMap(GainMap());
    dng_tiff_directory mapDirectory;
    dng_profile_tag_set mapTags(host, mapDirectory, withMap);
    EXPECT_TRUE(mapTags.AddedGainTableMap());
    EXPECT_EQ(Codes(mapDirectory).count(52544), 1u);
}

class calibration_negative : public dng_negative
{
  public:
    calibration_negative(dng_host& host, uint32 channels) : dng_negative(host)
    {
        SetColorChannels(channels);
    }
    using dng_negative::fCameraCalibration3;
    using dng_negative::fLinearResponseLimit;
};

// Writes the directory as IFD 0 of a little TIFF (with a ColorMatrix1 of
// `channels` rows so the reader knows the plane count) and parses it back.
std::unique_ptr<dng_info> WriteAndParse(dng_tiff_directory& directory, uint32 channels)
{
    dng_matrix colorMatrix(channels, 3);
    for (uint32 r = 0; r < channels; ++r)
        colorMatrix[r][r % 3] = 1.0;
    tag_matrix colorMatrixTag(50721, colorMatrix);
    directory.Add(&colorMatrixTag);

    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(std::endian::native == std::endian::big);
    stream.Put_uint16(0x4949);
    stream.Put_uint16(42);
    stream.Put_uint32(8);
    directory.Put(stream);
    stream.Flush();

    dng_host host;
    auto info = std::make_unique<dng_info>();
    stream.SetReadPosition(0);
    info->Parse(host, stream);
    info->PostParse(host);
    return info;
}

TEST(CameraProfileTags, CalibrationTagsReadBack)
{
    dng_host host;

    // Three channels with everything set: the third calibration has the
    // wrong size and the white xy yields to the neutral.
    calibration_negative full(host, 3);
    full.SetCameraCalibration1(Matrix(3, 3, {10000, 0, 0, 0, 9000, 0, 0, 0, 11000}));
    full.SetCameraCalibration2(Matrix(3, 3, {12000, 0, 0, 0, 10000, 0, 0, 0, 8000}));
    full.fCameraCalibration3 = Matrix(2, 2, {10000, 0, 0, 10000});
    full.SetCameraCalibrationSignature("Velvane calibration");
    full.SetAsShotProfileName("Velvane Standard");
    full.SetAnalogBalance(dng_vector_3(1.0, 1.5, 1.25));
    full.SetCameraNeutral(dng_vector_3(0.5, 1.0, 0.625));
    full.SetCameraWhiteXY(dng_xy_point(0.31, 0.33));
    full.fLinearResponseLimit = dng_urational(9, 10);

    dng_tiff_directory directory;
    dng_calibration_tag_set tags(directory, full);
    const std::set<uint16> codes = Codes(directory);
    EXPECT_EQ(codes, (std::set<uint16>{50723, 50724, 50727, 50728, 50734, 50931, 50934}));

    const std::unique_ptr<dng_info> info = WriteAndParse(directory, 3);
    const dng_shared& shared = *info->fShared;
    EXPECT_TRUE(shared.fCameraCalibration1 == full.CameraCalibration1());
    EXPECT_TRUE(shared.fCameraCalibration2 == full.CameraCalibration2());
    EXPECT_TRUE(shared.fCameraCalibration3.IsEmpty());
    EXPECT_STREQ(shared.fCameraCalibrationSignature.Get(), "Velvane calibration");
    EXPECT_STREQ(shared.fAsShotProfileName.Get(), "Velvane Standard");
    ASSERT_EQ(shared.fAnalogBalance.Count(), 3u);
    EXPECT_DOUBLE_EQ(shared.fAnalogBalance[1], 1.5);
    EXPECT_DOUBLE_EQ(shared.fAnalogBalance[2], 1.25);
    ASSERT_EQ(shared.fAsShotNeutral.Count(), 3u);
    EXPECT_DOUBLE_EQ(shared.fAsShotNeutral[0], 0.5);
    EXPECT_DOUBLE_EQ(shared.fAsShotNeutral[2], 0.625);
    EXPECT_EQ(shared.fLinearResponseLimit.n * 10, shared.fLinearResponseLimit.d * 9);
}

TEST(CameraProfileTags, CalibrationTagChoices)
{
    struct calibration_case
    {
        const char* label;
        uint32 channels;
        std::function<void(calibration_negative&)> setUp;
        std::set<uint16> expected;
    };
    const calibration_case cases[] = {
        {"one channel writes nothing", 1,
         [](calibration_negative& n)
         {
             n.SetAsShotProfileName("Mono");
             n.SetCameraCalibration1(Matrix(1, 1, {10000}));
         },
         {}},
        {"white xy without a neutral", 3,
         [](calibration_negative& n) { n.SetCameraWhiteXY(dng_xy_point(0.3457, 0.3585)); },
         {50727, 50729, 50734}},
        {"signature needs a written matrix", 3,
         [](calibration_negative& n)
         {
             n.SetCameraCalibrationSignature("Orphan");
             n.SetCameraCalibration1(Matrix(4, 4, std::vector<int32>(16, 2500)));
         },
         {50727, 50734}},
        {"third matrix alone carries the signature", 3,
         [](calibration_negative& n)
         {
             n.fCameraCalibration3 = Matrix(3, 3, {10000, 0, 0, 0, 10000, 0, 0, 0, 10000});
             n.SetCameraCalibrationSignature("Third");
         },
         {50727, 50734, 50931, 52530}},
        {"four channels, balance defaults to one", 4, [](calibration_negative&) {},
         {50727, 50734}},
    };
    for (const calibration_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        dng_host host;
        calibration_negative negative(host, c.channels);
        c.setUp(negative);
        dng_tiff_directory directory;
        dng_calibration_tag_set tags(directory, negative);
        EXPECT_EQ(Codes(directory), c.expected);
        if (c.expected.empty())
            continue;

        const std::unique_ptr<dng_info> info = WriteAndParse(directory, c.channels);
        const dng_shared& shared = *info->fShared;
        ASSERT_EQ(shared.fAnalogBalance.Count(), c.channels);
        for (uint32 i = 0; i < c.channels; ++i)
            EXPECT_DOUBLE_EQ(shared.fAnalogBalance[i], 1.0);
        if (c.expected.count(50729))
        {
            EXPECT_DOUBLE_EQ(shared.fAsShotWhiteXY.x, 0.3457);
            EXPECT_DOUBLE_EQ(shared.fAsShotWhiteXY.y, 0.3585);
        }
        if (c.expected.count(52530))
            EXPECT_TRUE(shared.fCameraCalibration3 == negative.CameraCalibration3());
    }

    // More channels than the tag set has room for.
    dng_host host;
    calibration_negative five(host, 5);
    dng_tiff_directory directory;
    ExpectDngError([&] { dng_calibration_tag_set tags(directory, five); }, dng_error_unknown,
                   "Bad color channel count");
    EXPECT_EQ(directory.EntryCount(), 0u);
}

} // namespace
