// Lens warps: parameter models checked against hand-computed values, the
// stored records built here byte by byte (big-endian) and spooled back, and
// the warp filter on small images: exact copies where the mapping is the
// identity, known source positions, edge clamping, and the same output for
// any tile size and thread count.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_host.h"
#include "dng/dng_lens_correction.h"
#include "dng/dng_opcode_list.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

void ExpectCode(const std::function<void()>& call, dng_error_code code)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected " << code;
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), code);
    }
}

dng_vector Vec(std::initializer_list<real64> values)
{
    dng_vector v((uint32)values.size());
    uint32 i = 0;
    for (real64 x : values)
        v[i++] = x;
    return v;
}

// Rectilinear parameters with one plane of even coefficients kr0..kr3 and
// tangential kt0, kt1.
dng_warp_params_rectilinear Rectilinear(real64 kr0, real64 kr1, real64 kr2, real64 kr3,
                                        real64 kt0 = 0.0, real64 kt1 = 0.0,
                                        dng_point_real64 center = {0.5, 0.5})
{
    dng_warp_params_rectilinear p;
    p.fRadialParams.SetEvenPolynomial(0, Vec({kr0, kr1, kr2, kr3}));
    p.fTangentialParams[0] = Vec({kt0, kt1});
    p.fCenter = center;
    return p;
}

// --- Parameters --------------------------------------------------------------

TEST(WarpParams, DefaultRectilinearIsTheIdentity)
{
    const dng_warp_params_rectilinear p;
    EXPECT_TRUE(p.IsIdentity());
    EXPECT_TRUE(p.IsValid());
    EXPECT_EQ(p.SourceRadius(0, 0.7), 0.7);
    EXPECT_EQ(p.RadialRatio(0, 0.49), 1.0);

    struct
    {
        real64 y, expected;
    } cases[] = {{0.0, 0.0}, {0.3, 0.3}, {0.75, 0.75}, {1.0, 1.0}, {1.5, 1.0}, {7.0, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(p.InverseRadius(0, c.y), c.expected, 1e-12) << c.y;
}

TEST(WarpParams, RectilinearRatioHonoursRangeAndReciprocal)
{
    // f(r) = 1 + 0.5 r + 0.25 r^2 - 0.125 r^14.
    auto f = [](real64 r) { return 1.0 + 0.5 * r + 0.25 * r * r - 0.125 * std::pow(r, 14); };

    struct Case
    {
        const char* name;
        real64 lo, hi;
        bool reciprocal;
        real64 r;
        real64 expectedRatio;
    } cases[] = {
        {"inside the range", 0.0, 1.0, false, 0.6, f(0.6)},
        {"above the range", 0.0, 0.5, false, 0.8, f(0.5)},
        {"below the range", 0.2, 1.0, false, 0.1, f(0.2)},
        {"no reciprocal", 0.0, 1.0, false, 0.9, f(0.9)},
        {"reciprocal", 0.0, 1.0, true, 0.9, 1.0 / f(0.9)},
        {"reciprocal above the range", 0.0, 0.5, true, 0.7, 1.0 / f(0.5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_warp_params_rectilinear p;
        p.fRadialParams.fCoefficients[0][1] = 0.5;
        p.fRadialParams.fCoefficients[0][2] = 0.25;
        p.fRadialParams.fCoefficients[0][14] = -0.125;
        p.fRadialParams.fValidRange[0][0] = c.lo;
        p.fRadialParams.fValidRange[0][1] = c.hi;
        p.fRadialParams.fReciprocal = c.reciprocal;

        EXPECT_FALSE(p.IsIdentity());
        EXPECT_NEAR(p.RadialRatio(0, c.r * c.r), c.expectedRatio, 1e-14);
        EXPECT_NEAR(p.SourceRadius(0, c.r), c.r * c.expectedRatio, 1e-14);
        EXPECT_NEAR(p.fRadialParams.SourceRadius(0, c.r), c.r * c.expectedRatio, 1e-14);
    }
}

TEST(WarpParams, InverseRadiusUndoesADistortion)
{
    const dng_warp_params_rectilinear p = Rectilinear(1.0, 0.1, 0.0, 0.0);
    for (real64 r : {0.1, 0.4, 0.9})
        EXPECT_NEAR(p.InverseRadius(0, p.SourceRadius(0, r)), r, 1e-9) << r;
}

TEST(WarpParams, EvenPolynomialAndIdentityOfTheRadialModel)
{
    dng_warp_radial_polynomial poly;
    poly.fReciprocal = true;
    poly.fValidRange[1][1] = 0.5;
    poly.SetEvenPolynomial(1, Vec({2.0, 3.0, 4.0, 5.0}));

    const real64 expected[15] = {2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32 k = 0; k < 15; ++k)
        EXPECT_EQ(poly.fCoefficients[1][k], expected[k]) << k;
    EXPECT_EQ(poly.fValidRange[1][1], 1.0);
    EXPECT_FALSE(poly.fReciprocal);
    EXPECT_FALSE(poly.IsIdentity(1));
    EXPECT_TRUE(poly.IsIdentity(0));

    // Range and flag do not count for the identity test.
    poly.SetIdentity(1);
    poly.fValidRange[1][0] = 0.3;
    EXPECT_TRUE(poly.IsIdentity(1));

    for (auto call : std::vector<std::function<void()>>{
             [&] { poly.IsIdentity(4); }, [&] { poly.SetIdentity(4); },
             [&] { poly.SetEvenPolynomial(4, Vec({1, 0, 0, 0})); },
             [&] { poly.SourceRadius(4, 0.5); }})
        ExpectDngError(call, dng_error_unknown, "Bad plane");
}

TEST(WarpParams, TangentialShiftMatchesTheDecentringFormula)
{
    const dng_warp_params_rectilinear p = Rectilinear(1, 0, 0, 0, 0.01, -0.02);
    EXPECT_FALSE(p.IsIdentity());
    EXPECT_TRUE(p.IsRadialIdentity());
    EXPECT_FALSE(p.IsTangentialIdentity());

    const real64 dv = 0.3, dh = -0.4, r2 = 0.25;
    const dng_point_real64 t = p.TangentialShift(0, r2, {dv, dh}, {dv * dv, dh * dh});
    // v: kt0 (r^2 + 2 dv^2) + 2 kt1 dv dh; h: kt1 (r^2 + 2 dh^2) + 2 kt0 dv dh.
    EXPECT_NEAR(t.v, 0.01 * (0.25 + 0.18) + 2 * -0.02 * -0.12, 1e-15);
    EXPECT_NEAR(t.h, -0.02 * (0.25 + 0.32) + 2 * 0.01 * -0.12, 1e-15);
}

TEST(WarpParams, FisheyeModel)
{
    dng_warp_params_fisheye p;
    EXPECT_TRUE(p.IsValid());
    EXPECT_FALSE(p.IsIdentity());
    EXPECT_TRUE(p.IsTangentialIdentity());
    EXPECT_EQ(p.SourceRadius(0, 0.8), 0.0);

    p.fRadParams[0] = Vec({1.0, 0.0, 0.0, 0.0});
    EXPECT_NEAR(p.SourceRadius(0, 0.5), std::atan(0.5), 1e-15);
    EXPECT_NEAR(p.RadialRatio(0, 0.25), std::atan(0.5) / 0.5, 1e-15);
    EXPECT_EQ(p.RadialRatio(0, 1e-13), 1.0);

    p.fRadParams[0] = Vec({0.5, 0.25, -0.125, 0.0625});
    const real64 t = std::atan(0.7);
    EXPECT_NEAR(p.SourceRadius(0, 0.7),
                t * (0.5 + 0.25 * t * t - 0.125 * std::pow(t, 4) + 0.0625 * std::pow(t, 6)),
                1e-15);

    const dng_point_real64 gap = p.MaxSourceTangentialGap({-0.5, -0.5}, {0.5, 0.5});
    EXPECT_EQ(gap.v, 0.0);
    EXPECT_EQ(gap.h, 0.0);

    ExpectDngError([&] { p.TangentialShift(0, 0.1, {0.1, 0.2}, {0.01, 0.04}); },
                   dng_error_unknown);
    ExpectDngError([&] { p.MaxSourceRadiusGap(0.0); }, dng_error_unknown,
                   "maxDstGap must be positive.");
    ExpectDngError([&] { p.MaxSourceRadiusGap(NAN); }, dng_error_unknown,
                   "maxDstGap must be positive.");
}

TEST(WarpParams, SourceGapsBoundTheMapping)
{
    // Ratio 1 + 0.1 r^2 rises from 1 to 1.1 over the image.
    const dng_warp_params_rectilinear rect = Rectilinear(1.0, 0.1, 0.0, 0.0);
    EXPECT_NEAR(rect.MaxSourceRadiusGap(0.2), 0.2 * 1.1, 1e-12);
    EXPECT_DOUBLE_EQ(dng_warp_params_rectilinear().MaxSourceRadiusGap(0.3), 0.3);

    dng_warp_params_fisheye fish;
    fish.fRadParams[0] = Vec({1.0, 0.0, 0.0, 0.0});
    // atan is steepest at 0: the largest step of width 0.25 starts there.
    EXPECT_NEAR(fish.MaxSourceRadiusGap(0.25), std::atan(0.25), 1e-12);

    // Tangential spread over the nine sample points, kt1 only: v = 2 kt1 v h
    // spans +-2 kt1 (0.5)(0.5); h = kt1 (r^2 + 2 h^2) spans kt1 (0.5 + 0.5).
    const dng_warp_params_rectilinear tan = Rectilinear(1, 0, 0, 0, 0.0, 0.04);
    const dng_point_real64 gap = tan.MaxSourceTangentialGap({-0.5, -0.5}, {0.5, 0.5});
    EXPECT_NEAR(gap.v, 4 * 0.04 * 0.25, 1e-15);
    EXPECT_NEAR(gap.h, 0.04 * (0.5 + 0.5), 1e-15);
}

TEST(WarpParams, ExtendToPlanesCopiesPlaneZero)
{
    dng_warp_params_rectilinear p = Rectilinear(1.0, 0.2, 0.0, 0.0, 0.01, 0.02);
    p.fRadialParams.fValidRange[0][1] = 0.8;
    p.ExtendToPlanes(3);
    EXPECT_EQ(p.fPlanes, 3u);
    for (uint32 plane = 1; plane < 3; ++plane)
    {
        EXPECT_EQ(p.RadialRatio(plane, 0.5), p.RadialRatio(0, 0.5));
        EXPECT_EQ(p.fRadialParams.fValidRange[plane][1], 0.8);
        EXPECT_EQ(p.fTangentialParams[plane], p.fTangentialParams[0]);
    }
    p.ExtendToPlanes(2);
    EXPECT_EQ(p.fPlanes, 3u);

    dng_warp_params_fisheye f;
    f.fRadParams[0] = Vec({1, 2, 3, 4});
    f.ExtendToPlanes(4);
    EXPECT_EQ(f.fPlanes, 4u);
    EXPECT_EQ(f.fRadParams[3], f.fRadParams[0]);
}

TEST(WarpParams, RectilinearValidity)
{
    struct Case
    {
        const char* name;
        std::function<void(dng_warp_params_rectilinear&)> change;
        bool valid;
    } cases[] = {
        {"default", [](auto&) {}, true},
        {"four planes", [](auto& p) { p.fPlanes = 4; }, true},
        {"no planes", [](auto& p) { p.fPlanes = 0; }, false},
        {"negative range minimum", [](auto& p) { p.fRadialParams.fValidRange[0][0] = -0.1; }, false},
        {"empty range",
         [](auto& p) { p.fRadialParams.fValidRange[0][0] = p.fRadialParams.fValidRange[0][1] = 0.5; },
         false},
        {"inverted range", [](auto& p) { p.fRadialParams.fValidRange[0][0] = 0.9;
                                         p.fRadialParams.fValidRange[0][1] = 0.2; }, false},
        {"range above 1", [](auto& p) { p.fRadialParams.fValidRange[0][1] = 1.01; }, false},
        {"NaN range", [](auto& p) { p.fRadialParams.fValidRange[0][1] = NAN; }, false},
        {"bad range on plane 2",
         [](auto& p) { p.fPlanes = 3; p.fRadialParams.fValidRange[2][0] = 1.0; }, false},
        {"tangential vector too short", [](auto& p) { p.fTangentialParams[0] = Vec({0.0}); }, false},
        {"tangential vector of the third plane missing",
         [](auto& p) { p.fPlanes = 3; p.fTangentialParams[2] = dng_vector(); }, false},
        {"centre v above 1", [](auto& p) { p.fCenter.v = 1.5; }, false},
        {"centre h below 0", [](auto& p) { p.fCenter.h = -0.01; }, false},
        {"centre on the border", [](auto& p) { p.fCenter = {0.0, 1.0}; }, true},
        {"NaN centre", [](auto& p) { p.fCenter.h = NAN; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_warp_params_rectilinear p;
        c.change(p);
        EXPECT_EQ(p.IsValid(), c.valid);
    }

    // Five planes whose first four are valid cannot be answered false.
    dng_warp_params_rectilinear five;
    five.fPlanes = 5;
    ExpectDngError([&] { five.IsValid(); }, dng_error_unknown, "Bad plane");
    five.fRadialParams.fValidRange[1][0] = 2.0;
    EXPECT_FALSE(five.IsValid());
}

TEST(WarpParams, FisheyeValidity)
{
    struct Case
    {
        const char* name;
        std::function<void(dng_warp_params_fisheye&)> change;
        bool valid;
    } cases[] = {
        {"default", [](auto&) {}, true},
        {"four planes", [](auto& p) { p.fPlanes = 4; }, true},
        {"no planes", [](auto& p) { p.fPlanes = 0; }, false},
        {"five planes", [](auto& p) { p.fPlanes = 5; }, false},
        {"three coefficients", [](auto& p) { p.fRadParams[0] = Vec({1, 0, 0}); }, false},
        {"missing vector on plane 1",
         [](auto& p) { p.fPlanes = 2; p.fRadParams[1] = dng_vector(); }, false},
        {"centre out of range", [](auto& p) { p.fCenter.v = 1.25; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_warp_params_fisheye p;
        c.change(p);
        EXPECT_EQ(p.IsValid(), c.valid);
    }
}

TEST(WarpParams, PlaneOutOfRange)
{
    dng_warp_params_rectilinear p;
    p.fPlanes = 2;
    ExpectDngError([&] { p.IsRadialIdentityForPlane(2); }, dng_error_unknown,
                   "plane out of range.");
    ExpectDngError([&] { p.IsTangentialIdentityForPlane(2); }, dng_error_unknown,
                   "plane out of range.");
    ExpectDngError([&] { p.IsIdentityForPlane(3); }, dng_error_unknown, "plane out of range.");
    ExpectDngError([&] { p.ExtendToPlanes(5); }, dng_error_unknown, "Bad plane");
    EXPECT_TRUE(p.IsIdentityForPlane(1));
}

TEST(WarpParams, CopiesAreIndependent)
{
    dng_warp_params_rectilinear a = Rectilinear(1.0, 0.3, 0.0, 0.0, 0.01, 0.0, {0.25, 0.75});
    dng_warp_params_rectilinear b(a);
    b.fRadialParams.fCoefficients[0][2] = 0.0;
    b.fTangentialParams[0][0] = 0.0;
    EXPECT_EQ(a.fRadialParams.fCoefficients[0][2], 0.3);
    EXPECT_EQ(a.fTangentialParams[0][0], 0.01);
    EXPECT_EQ(b.fCenter, dng_point_real64(0.25, 0.75));

    // The plane-count constructor takes tangential vectors of its planes only.
    const dng_vector tangential[4] = {Vec({0.1, 0.2}), Vec({0.3, 0.4}), Vec({0.5, 0.6}),
                                      Vec({0.7, 0.8})};
    const dng_warp_params_rectilinear two(2, a.fRadialParams, tangential, {0.5, 0.5});
    EXPECT_EQ(two.fTangentialParams[1], tangential[1]);
    EXPECT_TRUE(two.fTangentialParams[2].IsEmpty());
    EXPECT_EQ(two.fRadialParams.fCoefficients[0][2], 0.3);
}

// --- Stored records ---------------------------------------------------------------

struct Bytes
{
    std::vector<uint8> data;

    Bytes& u32(uint32 x)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back((uint8)(x >> shift));
        return *this;
    }
    Bytes& f64(real64 x)
    {
        uint64 bits;
        std::memcpy(&bits, &x, 8);
        u32((uint32)(bits >> 32));
        return u32((uint32)bits);
    }
    Bytes& header(uint32 id, uint32 flags, uint32 version)
    {
        return u32(id).u32(version).u32(flags);
    }
};

Bytes ListOf(const std::vector<Bytes>& records)
{
    Bytes list;
    list.u32((uint32)records.size());
    for (const Bytes& r : records)
        list.data.insert(list.data.end(), r.data.begin(), r.data.end());
    return list;
}

void Parse(dng_host& host, dng_opcode_list& list, const Bytes& bytes)
{
    dng_stream stream(bytes.data.data(), (uint32)bytes.data.size());
    list.Parse(host, stream, (uint32)bytes.data.size(), 0);
}

std::vector<uint8> Spooled(dng_host& host, const dng_opcode_list& list)
{
    std::unique_ptr<dng_memory_block> block(list.Spool(host));
    const uint8* p = block->Buffer_uint8();
    return std::vector<uint8>(p, p + block->LogicalSize());
}

Bytes RectilinearRecord(uint32 planes, uint32 flags = 0)
{
    Bytes r;
    r.header(dngOpcode_WarpRectilinear, flags, 0x01030000).u32(20 + 48 * planes).u32(planes);
    for (uint32 p = 0; p < planes; ++p)
        r.f64(1.0).f64(-0.05 * (p + 1)).f64(0.01).f64(0.0).f64(0.001).f64(-0.002);
    r.f64(0.45).f64(0.55);
    return r;
}

Bytes Rectilinear2Record(uint32 planes, uint32 flags = 0, real64 rangeMin = 0.0,
                         uint32 byteCountAdjust = 0)
{
    Bytes r;
    r.header(dngOpcode_WarpRectilinear2, flags, 0x01060000)
        .u32(24 + 152 * planes + byteCountAdjust)
        .u32(planes);
    for (uint32 p = 0; p < planes; ++p)
    {
        for (uint32 k = 0; k < 15; ++k)
            r.f64(k == 0 ? 1.0 : 0.001 * k * (p + 1));
        r.f64(0.0005).f64(0.0).f64(rangeMin).f64(0.9);
    }
    r.f64(0.5).f64(0.4).u32(1);
    return r;
}

Bytes FisheyeRecord(uint32 planes, uint32 flags = 0)
{
    Bytes r;
    r.header(dngOpcode_WarpFisheye, flags, 0x01030000).u32(20 + 32 * planes).u32(planes);
    for (uint32 p = 0; p < planes; ++p)
        r.f64(1.0).f64(0.1 * p).f64(-0.02).f64(0.0);
    r.f64(0.5).f64(0.5);
    return r;
}

class WarpOpcodeTest : public ::testing::Test
{
  protected:
    dng_host fHost;
    dng_opcode_negative_state fNegative;
};

TEST_F(WarpOpcodeTest, RecordsReadAndSpoolBackUnchanged)
{
    struct Case
    {
        const char* name;
        Bytes record;
        uint32 id;
        uint32 minVersion;
    } cases[] = {
        {"WarpRectilinear, 1 plane", RectilinearRecord(1), dngOpcode_WarpRectilinear, 0x01030000},
        {"WarpRectilinear, 3 planes, optional", RectilinearRecord(3, 1), dngOpcode_WarpRectilinear,
         0x01030000},
        {"WarpRectilinear2, 1 plane", Rectilinear2Record(1), dngOpcode_WarpRectilinear2,
         0x01060000},
        {"WarpRectilinear2, 4 planes", Rectilinear2Record(4, 3), dngOpcode_WarpRectilinear2,
         0x01060000},
        {"WarpFisheye, 1 plane", FisheyeRecord(1), dngOpcode_WarpFisheye, 0x01030000},
        {"WarpFisheye, 3 planes", FisheyeRecord(3), dngOpcode_WarpFisheye, 0x01030000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes stored = ListOf({c.record});
        dng_opcode_list list(2);
        Parse(fHost, list, stored);
        ASSERT_EQ(list.Count(), 1u);
        EXPECT_EQ(list.Entry(0).OpcodeID(), c.id);
        EXPECT_EQ(list.Entry(0).MinVersion(), c.minVersion);
        EXPECT_FALSE(list.Entry(0).DoesNothing());
        EXPECT_EQ(Spooled(fHost, list), stored.data);
    }
}

TEST_F(WarpOpcodeTest, RecordFieldsLandInTheParameters)
{
    dng_opcode_list list(2);
    Parse(fHost, list, ListOf({Rectilinear2Record(2), RectilinearRecord(1), FisheyeRecord(1)}));
    ASSERT_EQ(list.Count(), 3u);

    const auto& r2 = dynamic_cast<const dng_opcode_WarpRectilinear2&>(list.Entry(0)).Params();
    EXPECT_EQ(r2.fPlanes, 2u);
    EXPECT_EQ(r2.fRadialParams.fCoefficients[1][14], 0.001 * 14 * 2);
    EXPECT_EQ(r2.fRadialParams.fValidRange[1][1], 0.9);
    EXPECT_TRUE(r2.fRadialParams.fReciprocal);
    EXPECT_EQ(r2.fTangentialParams[0][0], 0.0005);
    EXPECT_EQ(r2.fCenter, dng_point_real64(0.4, 0.5));

    const auto& r1 = dynamic_cast<const dng_opcode_WarpRectilinear&>(list.Entry(1)).Params();
    EXPECT_EQ(r1.fRadialParams.fCoefficients[0][2], -0.05);
    EXPECT_EQ(r1.fRadialParams.fCoefficients[0][4], 0.01);
    EXPECT_EQ(r1.fRadialParams.fCoefficients[0][1], 0.0);
    EXPECT_EQ(r1.fTangentialParams[0][1], -0.002);
    EXPECT_EQ(r1.fCenter, dng_point_real64(0.55, 0.45));

    const auto& f = dynamic_cast<const dng_opcode_WarpFisheye&>(list.Entry(2)).Params();
    EXPECT_EQ(f.fRadParams[0][2], -0.02);
}

TEST_F(WarpOpcodeTest, BadRecordsAreRefused)
{
    Bytes planes0, planes5, shortCount, longCount, fishPlanes5, badCentre, truncated;
    planes0.header(dngOpcode_WarpRectilinear, 0, 0x01030000).u32(20).u32(0).f64(0.5).f64(0.5);
    planes5 = RectilinearRecord(4);
    planes5.data[19] = 5;
    shortCount = RectilinearRecord(2);
    shortCount.data[15] -= 1;
    fishPlanes5 = FisheyeRecord(1);
    fishPlanes5.data[19] = 5;
    badCentre.header(dngOpcode_WarpFisheye, 0, 0x01030000).u32(52).u32(1);
    badCentre.f64(1).f64(0).f64(0).f64(0).f64(0.5).f64(1.5);
    truncated = RectilinearRecord(1);
    truncated.data.resize(truncated.data.size() - 4);

    struct Case
    {
        const char* name;
        Bytes record;
        dng_error_code code;
    } cases[] = {
        {"WarpRectilinear with no planes", planes0, dng_error_bad_format},
        {"WarpRectilinear with 5 planes", planes5, dng_error_bad_format},
        {"WarpRectilinear byte count off by one", shortCount, dng_error_bad_format},
        {"WarpRectilinear2 byte count too large", Rectilinear2Record(1, 0, 0.0, 8),
         dng_error_bad_format},
        {"WarpRectilinear2 range min = max", Rectilinear2Record(1, 0, 0.9), dng_error_bad_format},
        {"WarpRectilinear2 range min > max", Rectilinear2Record(3, 0, 0.95),
         dng_error_bad_format},
        {"WarpFisheye with 5 planes", fishPlanes5, dng_error_bad_format},
        {"WarpFisheye centre outside the image", badCentre, dng_error_bad_format},
        {"stream ends inside the record", truncated, dng_error_end_of_file},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes list = ListOf({c.record});
        dng_stream stream(list.data.data(), (uint32)list.data.size());
        dng_opcode_list opcodes(1);
        ExpectCode([&] { opcodes.Parse(fHost, stream, (uint32)list.data.size(), 0); }, c.code);
    }
}

TEST_F(WarpOpcodeTest, RectilinearWritesOnlyTheEvenCoefficients)
{
    dng_warp_params_rectilinear p = Rectilinear(1.0, 0.2, 0.3, 0.4, 0.01, 0.02, {0.25, 0.75});
    p.fRadialParams.fCoefficients[0][1] = 9.0;
    p.fRadialParams.fCoefficients[0][3] = 9.0;
    p.fRadialParams.fCoefficients[0][8] = 9.0;
    p.fRadialParams.fValidRange[0][1] = 0.5;

    std::unique_ptr<dng_opcode> op(new dng_opcode_WarpRectilinear(p, dng_opcode::kOpcodeOptional));
    EXPECT_EQ(op->MinVersion(), 0x01030000u);
    EXPECT_FALSE(op->WasReadFromFile());
    dng_opcode_list list(3);
    list.Append(op);

    Bytes expected;
    expected.u32(1).header(dngOpcode_WarpRectilinear, 1, 0x01030000).u32(68).u32(1);
    expected.f64(1.0).f64(0.2).f64(0.3).f64(0.4).f64(0.01).f64(0.02).f64(0.75).f64(0.25);
    EXPECT_EQ(Spooled(fHost, list), expected.data);

    std::unique_ptr<dng_opcode> two(new dng_opcode_WarpRectilinear2(p, 0));
    EXPECT_EQ(two->MinVersion(), 0x01060000u);
}

TEST_F(WarpOpcodeTest, ParameterConstructorsRequireValidParameters)
{
    dng_warp_params_rectilinear bad;
    bad.fCenter.v = 2.0;
    ExpectDngError([&] { dng_opcode_WarpRectilinear op(bad, 0); }, dng_error_bad_format);
    ExpectDngError([&] { dng_opcode_WarpRectilinear2 op(bad, 0); }, dng_error_bad_format);

    dng_warp_params_fisheye fish;
    fish.fPlanes = 0;
    ExpectDngError([&] { dng_opcode_WarpFisheye op(fish, 0); }, dng_error_bad_format);
}

TEST_F(WarpOpcodeTest, PlaneWarpSummaries)
{
    dng_warp_params_rectilinear p = Rectilinear(1.0, 0.1, 0.0, 0.0);
    struct Case
    {
        const char* name;
        uint32 planes;
        std::function<void(dng_warp_params_rectilinear&)> change;
        bool every, multi, nothing;
    } cases[] = {
        {"one warping plane", 1, [](auto&) {}, true, false, false},
        {"three warping planes", 3, [](auto&) {}, true, true, false},
        {"plane 1 is an identity", 3, [](auto& q) { q.fRadialParams.SetIdentity(1); }, false, true,
         false},
        {"plane 1 only shifts tangentially", 2,
         [](auto& q) { q.fRadialParams.SetIdentity(1); q.fTangentialParams[1] = Vec({0.0, 0.01}); },
         true, true, false},
        {"all identities", 2,
         [](auto& q) { q.fRadialParams.SetIdentity(0); q.fRadialParams.SetIdentity(1); }, false,
         false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_warp_params_rectilinear q = p;
        q.ExtendToPlanes(c.planes);
        c.change(q);
        dng_opcode_WarpRectilinear op(q, 0);
        EXPECT_EQ(op.EveryPlaneWarps(), c.every);
        EXPECT_EQ(op.MultiPlaneWarps(), c.multi);
        EXPECT_EQ(op.DoesNothing(), c.nothing);
    }
}

TEST_F(WarpOpcodeTest, MultiPlaneWarpMustMatchTheColourChannels)
{
    dng_warp_params_rectilinear p = Rectilinear(1.0, 0.1, 0.0, 0.0);
    p.ExtendToPlanes(3);
    dng_opcode_WarpRectilinear op(p, 0);
    dng_opcode_WarpRectilinear single(Rectilinear(1.0, 0.1, 0.0, 0.0), 0);
    struct
    {
        uint32 channels;
        bool multiSuits;
    } const cases[] = {{3, true}, {4, false}, {1, false}, {0, false}};
    for (const auto& c : cases)
    {
        fNegative.fColorChannels = c.channels;
        EXPECT_EQ(op.SuitsNegative(fNegative), c.multiSuits) << c.channels;
        EXPECT_EQ(p.IsValidForNegative(fNegative), c.multiSuits) << c.channels;
        EXPECT_TRUE(single.SuitsNegative(fNegative)) << c.channels;
    }
}

// --- The warp filter ----------------------------------------------------------------

constexpr uint32 kFloat = 11;
constexpr uint32 kShort = 3;

std::unique_ptr<dng_image> MakeImage(uint32 rows, uint32 cols, uint32 planes, uint32 type,
                                     const std::function<real64(int32, int32, uint32)>& value)
{
    auto image = std::make_unique<dng_simple_image>(dng_rect(rows, cols), planes, type,
                                                    gDefaultDNGMemoryAllocator);
    dng_pixel_buffer b = image->Buffer();
    for (int32 r = 0; r < (int32)rows; ++r)
        for (int32 c = 0; c < (int32)cols; ++c)
            for (uint32 p = 0; p < planes; ++p)
            {
                const real64 v = value(r, c, p);
                if (type == kFloat)
                    *b.DirtyPixel_real32(r, c, p) = (real32)v;
                else
                    *b.DirtyPixel_uint16(r, c, p) = (uint16)v;
            }
    return image;
}

real64 At(const dng_image& image, int32 r, int32 c, uint32 p = 0)
{
    const dng_pixel_buffer& b = static_cast<const dng_simple_image&>(image).Buffer();
    return image.PixelType() == kFloat ? *b.ConstPixel_real32(r, c, p)
                                       : *b.ConstPixel_uint16(r, c, p);
}

// A hash-like pattern in 0..1 with no structure the warp could hide.
real64 Noise(int32 r, int32 c, uint32 p)
{
    const uint32 x = (uint32)(r * 7919 + c * 104729 + p * 1299709);
    return (real64)((x * 2654435761u) >> 16) / 65536.0;
}

// Runs the filter directly, optionally with a given tile size and thread
// count, so the tiling can be varied.
class tiled_warp : public dng_filter_warp
{
  public:
    tiled_warp(const dng_image& src, dng_image& dst, const dng_opcode_negative_state& negative,
               std::unique_ptr<dng_warp_params> params, dng_point tile)
        : dng_filter_warp(src, dst, negative, std::move(params))
    {
        if (tile.v > 0)
            fMaxTileSize = tile;
        fMinTaskArea = 1;
    }
};

std::unique_ptr<dng_image> Warp(const dng_image& src, const dng_warp_params& params,
                                const dng_opcode_negative_state& negative,
                                dng_point tile = dng_point(), uint32 threads = 1)
{
    dng_host host;
    std::unique_ptr<dng_image> dst(
        host.MakeImage(src.Bounds(), src.Planes(), src.PixelType()));
    std::unique_ptr<dng_warp_params> copy;
    if (auto* r = dynamic_cast<const dng_warp_params_rectilinear*>(&params))
        copy = std::make_unique<dng_warp_params_rectilinear>(*r);
    else
        copy = std::make_unique<dng_warp_params_fisheye>(
            dynamic_cast<const dng_warp_params_fisheye&>(params));
    tiled_warp task(src, *dst, negative, std::move(copy), tile);
    task.InitializeWeights(host);
    dng_area_task::PerformThreaded(task, src.Bounds(), threads, &gDefaultDNGMemoryAllocator,
                                   nullptr, nullptr);
    return dst;
}

class WarpFilterTest : public ::testing::Test
{
  protected:
    dng_host fHost;
    dng_opcode_negative_state fNegative;
};

TEST_F(WarpFilterTest, SourcePositionsMatchTheHandFormula)
{
    // 6 x 8 image, centre (3, 4), N = 5 for square pixels; ratio 1 + 0.2 r^2.
    // With pixel aspect 2 a 12 x 8 image is 6 x 8 in square pixels, centre
    // (6, 4) in pixels, N = 5 again, vertical offsets count half.
    struct Case
    {
        const char* name;
        uint32 rows;
        uint32 defaultScaleH;
        dng_point_real64 dst, expected;
    } cases[] = {
        {"corner", 6, 1, {0, 0}, {3 - 3 * 1.2, 4 - 4 * 1.2}},
        {"right edge", 6, 1, {3, 8}, {3, 4 + 4 * 1.128}},
        {"centre", 6, 1, {3, 4}, {3, 4}},
        {"aspect 2, corner", 12, 2, {0, 0}, {6 - 6 * 1.2, 4 - 4 * 1.2}},
        {"aspect 2, below the centre", 12, 2, {10, 4}, {6 + 4 * 1.032, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fNegative.fDefaultScaleH = dng_urational(c.defaultScaleH, 1);
        auto src = MakeImage(c.rows, 8, 1, kFloat, Noise);
        std::unique_ptr<dng_image> dst(fHost.MakeImage(src->Bounds(), 1, kFloat));
        dng_filter_warp warp(*src, *dst, fNegative,
                             std::make_unique<dng_warp_params_rectilinear>(
                                 Rectilinear(1.0, 0.2, 0.0, 0.0)));
        EXPECT_DOUBLE_EQ(warp.NormRadius(), 5.0);
        const dng_point_real64 s = warp.SourcePosition(c.dst, 0);
        EXPECT_NEAR(s.v, c.expected.v, 1e-12);
        EXPECT_NEAR(s.h, c.expected.h, 1e-12);
    }
}

TEST_F(WarpFilterTest, TangentialSourcePositions)
{
    // 6 x 8, centre (3, 4), N = 5; at (0, 8): n = (-0.6, 0.8), r^2 = 1.
    const real64 kt0 = 0.01, kt1 = -0.02;
    const real64 nv = -0.6, nh = 0.8, r2 = 1.0;
    const real64 tv = kt0 * (r2 + 2 * nv * nv) + 2 * kt1 * nv * nh;
    const real64 th = kt1 * (r2 + 2 * nh * nh) + 2 * kt0 * nv * nh;

    auto src = MakeImage(6, 8, 1, kFloat, Noise);
    std::unique_ptr<dng_image> dst(fHost.MakeImage(src->Bounds(), 1, kFloat));
    {
        dng_filter_warp warp(*src, *dst, fNegative,
                             std::make_unique<dng_warp_params_rectilinear>(
                                 Rectilinear(1.0, 0.0, 0.0, 0.0, kt0, kt1)));
        const dng_point_real64 s = warp.SourcePosition({0, 8}, 0);
        EXPECT_NEAR(s.v, 0 + 5 * tv, 1e-12);
        EXPECT_NEAR(s.h, 8 + 5 * th, 1e-12);
    }
    {
        // Radial and tangential together: N (n ratio + T).
        dng_filter_warp warp(*src, *dst, fNegative,
                             std::make_unique<dng_warp_params_rectilinear>(
                                 Rectilinear(1.0, 0.2, 0.0, 0.0, kt0, kt1)));
        const dng_point_real64 s = warp.SourcePosition({0, 8}, 0);
        EXPECT_NEAR(s.v, 3 + 5 * (nv * 1.2 + tv), 1e-12);
        EXPECT_NEAR(s.h, 4 + 5 * (nh * 1.2 + th), 1e-12);
    }
}

TEST_F(WarpFilterTest, IdentityMappingCopiesExactly)
{
    // Not flagged as an identity, but f(r) = 1 + 1e-300 r^14 is 1.0 exactly,
    // so every pixel samples its own position.
    dng_warp_params_rectilinear p;
    p.fRadialParams.fCoefficients[0][14] = 1e-300;
    ASSERT_FALSE(p.IsIdentity());

    for (uint32 type : {kFloat, kShort})
    {
        SCOPED_TRACE(type);
        auto src = MakeImage(24, 20, 2, type, [&](int32 r, int32 c, uint32 pl) {
            return type == kFloat ? Noise(r, c, pl) : std::floor(Noise(r, c, pl) * 65535.0);
        });
        const auto out = Warp(*src, p, fNegative);
        for (int32 r = 0; r < 24; ++r)
            for (int32 c = 0; c < 20; ++c)
                for (uint32 pl = 0; pl < 2; ++pl)
                    ASSERT_EQ(At(*out, r, c, pl), At(*src, r, c, pl)) << r << "," << c;
    }
}

TEST_F(WarpFilterTest, ConstantImagesStayConstant)
{
    dng_warp_params_rectilinear barrel = Rectilinear(1.0, -0.15, 0.05, 0.0, 0.002, -0.001);
    dng_warp_params_fisheye fish;
    fish.fRadParams[0] = Vec({1.0, 0.1, 0.0, 0.0});
    const dng_warp_params* models[] = {&barrel, &fish};

    for (const dng_warp_params* model : models)
    {
        auto src16 = MakeImage(33, 41, 1, kShort, [](int32, int32, uint32) { return 20000.0; });
        auto out16 = Warp(*src16, *model, fNegative);
        auto srcF = MakeImage(33, 41, 1, kFloat, [](int32, int32, uint32) { return 0.375; });
        auto outF = Warp(*srcF, *model, fNegative);
        for (int32 r = 0; r < 33; ++r)
            for (int32 c = 0; c < 41; ++c)
            {
                ASSERT_EQ(At(*out16, r, c), 20000.0) << r << "," << c;
                ASSERT_NEAR(At(*outF, r, c), 0.375, 1e-6) << r << "," << c;
            }
    }
}

TEST_F(WarpFilterTest, RadialDistortionMovesRampsWhereTheFormulaSays)
{
    // 60 x 80 image, centre (30, 40), N = 50; ratio 1 + 0.2 r^2. Plane 0 is a
    // ramp across, plane 1 a ramp down, so each output sample reads back the
    // source coordinate it was taken from (to the kernel's accuracy).
    auto src = MakeImage(60, 80, 2, kFloat, [](int32 r, int32 c, uint32 p) {
        return 0.1 + (p == 0 ? c : r) / 128.0;
    });
    const auto out = Warp(*src, Rectilinear(1.0, 0.2, 0.0, 0.0), fNegative);

    real64 largestShift = 0.0;
    for (int32 r = 12; r <= 48; ++r)
        for (int32 c = 12; c <= 68; ++c)
        {
            const real64 dv = r - 30.0, dh = c - 40.0;
            const real64 ratio = 1.0 + 0.2 * (dv * dv + dh * dh) / 2500.0;
            const real64 sv = 30.0 + dv * ratio, sh = 40.0 + dh * ratio;
            largestShift = std::max(largestShift, std::fabs(sh - c));
            ASSERT_NEAR((At(*out, r, c, 0) - 0.1) * 128.0, sh, 0.1) << r << "," << c;
            ASSERT_NEAR((At(*out, r, c, 1) - 0.1) * 128.0, sv, 0.1) << r << "," << c;
        }
    EXPECT_GT(largestShift, 2.0);
}

TEST_F(WarpFilterTest, PositionsOutsideTakeTheNearestEdgeValue)
{
    // Every position maps 1.5 times as far from the centre, so the whole
    // border samples outside the image and must read the nearest edge pixel.
    dng_warp_params_rectilinear p = Rectilinear(1.5, 0.0, 0.0, 0.0);
    auto src = MakeImage(16, 12, 1, kFloat, Noise);
    const auto out = Warp(*src, p, fNegative);
    struct
    {
        int32 r, c;
    } corners[] = {{0, 0}, {0, 11}, {15, 0}, {15, 11}};
    for (const auto& k : corners)
        EXPECT_EQ(At(*out, k.r, k.c), At(*src, k.r, k.c)) << k.r << "," << k.c;
    // Bottom row, centre column: source (8 + 7 x 1.5, 6) is below the image.
    EXPECT_EQ(At(*out, 15, 6), At(*src, 15, 6));
}

TEST_F(WarpFilterTest, OutputDoesNotDependOnTilesOrThreads)
{
    dng_warp_params_rectilinear rect = Rectilinear(1.0, -0.12, 0.04, 0.0, 0.003, -0.002,
                                                   {0.45, 0.6});
    rect.ExtendToPlanes(3);
    rect.fRadialParams.fCoefficients[2][2] = -0.1;
    rect.fRadialParams.fReciprocal = true;
    dng_warp_params_fisheye fish;
    fish.fRadParams[0] = Vec({1.0, 0.15, 0.0, 0.0});
    const dng_warp_params* models[] = {&rect, &fish};

    auto src = MakeImage(70, 93, 3, kFloat, Noise);
    fNegative.fColorChannels = 3; // a three-plane warp needs three colours
    for (const dng_warp_params* model : models)
    {
        const auto reference = Warp(*src, *model, fNegative);
        struct
        {
            dng_point tile;
            uint32 threads;
        } runs[] = {{{7, 11}, 1}, {{16, 16}, 3}, {{32, 64}, 4}, {{70, 5}, 2}, {{1, 93}, 8}};
        for (const auto& run : runs)
        {
            SCOPED_TRACE(testing::Message() << run.tile.v << "x" << run.tile.h << " on "
                                            << run.threads);
            const auto out = Warp(*src, *model, fNegative, run.tile, run.threads);
            for (int32 r = 0; r < 70; ++r)
                for (int32 c = 0; c < 93; ++c)
                    for (uint32 p = 0; p < 3; ++p)
                        ASSERT_EQ(At(*out, r, c, p), At(*reference, r, c, p))
                            << r << "," << c << "," << p;
        }
    }
}

// Fisheye warps on small images, where one tile holds the optical centre
// and its source spreads to both sides of it: the source tile must hold
// whatever any destination tile maps to, and tiling must not change the
// result.
TEST_F(WarpFilterTest, FisheyeSourceTilesHoldEveryDestinationTile)
{
    struct fisheye_case
    {
        int32 rows, cols;
        real64 k0, k1, k2, k3;
        real64 centreV, centreH;
    };
    std::vector<fisheye_case> cases = {
        // Reported: failed with "Area exceeds tile size".
        {60, 467, 1.0704, -0.0173, -0.0471, -0.0091, 0.5996, 0.5688},
        {60, 467, 1.0704, -0.0173, -0.0471, -0.0091, 0.5688, 0.5996},
        {467, 60, 1.0704, -0.0173, -0.0471, -0.0091, 0.5996, 0.5688},
    };
    uint32 seed = 20261218;
    auto uniform = [&](real64 lo, real64 hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * ((seed >> 8) / 16777216.0);
    };
    for (int n = 0; n < 60; ++n)
        cases.push_back({(int32)uniform(8, 130), (int32)uniform(8, 500), uniform(0.9, 1.2),
                         uniform(-0.05, 0.05), uniform(-0.06, 0.03), uniform(-0.02, 0.02),
                         uniform(0.3, 0.7), uniform(0.3, 0.7)});

    for (const fisheye_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " kr " << c.k0 << " "
                                        << c.k1 << " " << c.k2 << " " << c.k3 << " centre "
                                        << c.centreV << " " << c.centreH);
        dng_warp_params_fisheye fish;
        fish.fRadParams[0] = Vec({c.k0, c.k1, c.k2, c.k3});
        fish.fCenter = dng_point_real64(c.centreV, c.centreH);
        ASSERT_TRUE(fish.IsValid());
        auto src = MakeImage(c.rows, c.cols, 1, kFloat, Noise);

        std::unique_ptr<dng_image> whole;
        ASSERT_NO_THROW(whole = Warp(*src, fish, fNegative, dng_point(c.rows, c.cols)));
        for (const dng_point tile : {dng_point(), dng_point(16, 16), dng_point(7, 40)})
        {
            std::unique_ptr<dng_image> tiled;
            ASSERT_NO_THROW(tiled = Warp(*src, fish, fNegative, tile, 2))
                << tile.v << "x" << tile.h;
            for (int32 r = 0; r < c.rows; ++r)
                for (int32 col = 0; col < c.cols; ++col)
                    ASSERT_EQ(At(*tiled, r, col), At(*whole, r, col)) << r << "," << col;
        }
    }
}

TEST_F(WarpFilterTest, ConstructionAndTileErrors)
{
    auto src = MakeImage(8, 8, 1, kFloat, Noise);
    std::unique_ptr<dng_image> dst(fHost.MakeImage(src->Bounds(), 1, kFloat));

    ExpectDngError(
        [&] {
            dng_filter_warp w(*src, *dst, fNegative,
                              std::make_unique<dng_warp_params_rectilinear>());
        },
        dng_error_unknown);

    dng_warp_params_rectilinear invalid = Rectilinear(1.0, 0.1, 0.0, 0.0);
    invalid.fCenter.h = 3.0;
    ExpectDngError(
        [&] {
            dng_filter_warp w(*src, *dst, fNegative,
                              std::make_unique<dng_warp_params_rectilinear>(invalid));
        },
        dng_error_bad_format);

    dng_filter_warp warp(*src, *dst, fNegative,
                         std::make_unique<dng_warp_params_rectilinear>(
                             Rectilinear(1.0, 0.1, 0.0, 0.0)));
    warp.InitializeWeights(fHost);
    ExpectDngError([&] { warp.SrcTileSize(dng_point(0, 4)); }, dng_error_unknown,
                   "Invalid tile height.");
    ExpectDngError([&] { warp.SrcTileSize(dng_point(4, -1)); }, dng_error_unknown,
                   "Invalid tile width.");
    const dng_point size = warp.SrcTileSize(dng_point(4, 4));
    EXPECT_GE(size.v, 4 + 4);
    EXPECT_LE(size.v, 8);
}

TEST_F(WarpFilterTest, SourceAreaCoversTheKernelWithinTheImage)
{
    auto src = MakeImage(40, 50, 1, kFloat, Noise);
    std::unique_ptr<dng_image> dst(fHost.MakeImage(src->Bounds(), 1, kFloat));
    dng_filter_warp warp(*src, *dst, fNegative,
                         std::make_unique<dng_warp_params_rectilinear>(
                             Rectilinear(1.0, 0.3, 0.0, 0.0)));
    warp.InitializeWeights(fHost);

    const dng_rect tile(10, 12, 18, 20);
    const dng_rect area = warp.SrcArea(tile);
    for (int32 r = tile.t; r < tile.b; ++r)
        for (int32 c = tile.l; c < tile.r; ++c)
        {
            const dng_point_real64 s = warp.SourcePosition(dng_point_real64(r, c), 0);
            EXPECT_LE(area.t, std::floor(s.v) - 1);
            EXPECT_GE(area.b, std::floor(s.v) + 3);
            EXPECT_LE(area.l, std::floor(s.h) - 1);
            EXPECT_GE(area.r, std::floor(s.h) + 3);
        }
    // The whole image never reaches outside itself.
    EXPECT_EQ(warp.SrcArea(src->Bounds()), src->Bounds());
    const dng_point tileSize = warp.SrcTileSize(dng_point(8, 8));
    EXPECT_GE(tileSize.v, (int32)area.H());
    EXPECT_GE(tileSize.h, (int32)area.W());
}

TEST_F(WarpFilterTest, ApplyReplacesTheImageOrLeavesItOnFailure)
{
    dng_opcode_WarpRectilinear op(Rectilinear(1.0, -0.1, 0.0, 0.0), 0);

    std::unique_ptr<dng_image> image = MakeImage(20, 30, 1, kShort, [](int32 r, int32 c, uint32) {
        return 1000.0 * (r % 5) + 50.0 * c;
    });
    const dng_image* before = image.get();
    op.Apply(fHost, fNegative, image);
    ASSERT_NE(image.get(), before);
    EXPECT_EQ(image->Bounds(), dng_rect(20, 30));
    EXPECT_EQ(image->PixelType(), kShort);
    EXPECT_EQ(image->Planes(), 1u);
    // The centre pixel maps onto itself.
    EXPECT_EQ(At(*image, 10, 15), 1000.0 * 0 + 50.0 * 15);

    // Five planes cannot be given per-plane models: the warp fails and the
    // image stays as it was.
    std::unique_ptr<dng_image> five = MakeImage(6, 6, 5, kFloat, Noise);
    const dng_image* fiveBefore = five.get();
    ExpectDngError([&] { op.Apply(fHost, fNegative, five); }, dng_error_unknown, "Bad plane");
    EXPECT_EQ(five.get(), fiveBefore);
}

TEST_F(WarpFilterTest, ListsSkipIdentityWarpsAndApplyTheRest)
{
    // kr = (1, 0, 0, 0), kt = (0, 0): nothing to do, the image is kept.
    Bytes identity;
    identity.header(dngOpcode_WarpRectilinear, 0, 0x01030000).u32(68).u32(1);
    identity.f64(1).f64(0).f64(0).f64(0).f64(0).f64(0).f64(0.5).f64(0.5);

    dng_opcode_list list(2);
    Parse(fHost, list, ListOf({identity}));
    ASSERT_TRUE(list.Entry(0).DoesNothing());
    std::unique_ptr<dng_image> image = MakeImage(10, 10, 1, kFloat, Noise);
    const dng_image* before = image.get();
    list.Apply(fHost, fNegative, image);
    EXPECT_EQ(image.get(), before);

    dng_opcode_list warps(2);
    Parse(fHost, warps, ListOf({FisheyeRecord(1)}));
    warps.Apply(fHost, fNegative, image);
    EXPECT_NE(image.get(), before);
    EXPECT_EQ(image->Bounds(), dng_rect(10, 10));
}

} // namespace
