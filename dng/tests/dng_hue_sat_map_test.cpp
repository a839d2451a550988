#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

#include "dng/dng_hue_sat_map.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using Delta = dng_hue_sat_map::HueSatDelta;

dng_hue_sat_map FilledMap(uint32 h, uint32 s, uint32 v, real32 base)
{
    dng_hue_sat_map map;
    map.SetDivisions(h, s, v);
    Delta* d = map.SafeGetDeltas();
    for (uint32 i = 0; i < map.DeltaCount(); ++i)
        d[i] = Delta{base + (real32)i, 1.0f + base, 1.0f};
    map.RenewFingerprint();
    return map;
}

TEST(RefCountedBlock, CopiesShareUntilWritten)
{
    dng_ref_counted_block a(16);
    std::memset(a.Buffer(), 7, 16);
    dng_ref_counted_block b(a);
    EXPECT_EQ(a.Buffer(), b.Buffer());
    EXPECT_EQ(a.ShareCount(), 2u);

    b.EnsureWriteable();
    ASSERT_NE(a.Buffer(), b.Buffer());
    static_cast<uint8*>(b.Buffer())[0] = 9;
    EXPECT_EQ(static_cast<const uint8*>(a.Buffer())[0], 7);
    EXPECT_EQ(static_cast<const uint8*>(b.Buffer())[15], 7);
    EXPECT_EQ(a.ShareCount(), 1u);
    EXPECT_EQ(b.LogicalSize(), 16u);

    const void* before = a.Buffer();
    a.EnsureWriteable();
    EXPECT_EQ(a.Buffer(), before);

    a = a;
    EXPECT_EQ(a.Buffer(), before);
    a.Allocate(0);
    EXPECT_EQ(a.Buffer(), nullptr);
    EXPECT_EQ(a.LogicalSize(), 0u);
}

TEST(HueSatMap, SetDivisionsZeroesAndKeepsWhenUnchanged)
{
    dng_hue_sat_map map;
    map.SetDivisions(90, 30, 0);
    EXPECT_EQ(map.ValDivisions(), 1u);
    ASSERT_EQ(map.DeltaCount(), 90u * 30u);
    EXPECT_TRUE(map.RuntimeFingerprint().IsNull());
    for (uint32 i = 0; i < map.DeltaCount(); ++i)
        ASSERT_EQ(map.GetConstDeltas()[i].fSatScale, 0.0f);

    map.SetDelta(3, 4, 0, Delta{1, 2, 3});
    map.RenewFingerprint();
    const dng_fingerprint fp = map.RuntimeFingerprint();
    map.SetDivisions(90, 30, 1);
    Delta d;
    map.GetDelta(3, 4, 0, d);
    EXPECT_EQ(d.fValScale, 3.0f);
    EXPECT_EQ(map.RuntimeFingerprint(), fp);

    map.RenewFingerprint();
    EXPECT_NE(map.RuntimeFingerprint(), fp);
}

// A size that cannot be allocated must leave the old counts and block in
// place; counts describing a larger block than the one held would send every
// later lookup past its end.
TEST(HueSatMap, FailedSetDivisionsChangesNothing)
{
    dng_hue_sat_map map = FilledMap(4, 3, 2, 5.0f);
    const dng_fingerprint fp = map.RuntimeFingerprint();
    const void* block = map.GetConstDeltas();

    for (const auto& [h, s, v] : {std::tuple<uint32, uint32, uint32>{65536, 65536, 1},
                                  {1u << 20, 1u << 10, 16}, {4096, 4096, 4096}})
    {
        EXPECT_ANY_THROW(map.SetDivisions(h, s, v)) << h << "x" << s << "x" << v;
        EXPECT_EQ(map.HueDivisions(), 4u);
        EXPECT_EQ(map.SatDivisions(), 3u);
        EXPECT_EQ(map.ValDivisions(), 2u);
        EXPECT_EQ(map.DeltaCount(), 24u);
        EXPECT_EQ(map.GetConstDeltas(), block);
        EXPECT_EQ(map.RuntimeFingerprint(), fp);
        Delta d;
        map.GetDelta(3, 2, 1, d);
        EXPECT_EQ(d.fHueShift, 5.0f + 23.0f);
    }
}

TEST(HueSatMap, GreyAxisNeverScalesValue)
{
    dng_hue_sat_map map;
    map.SetDivisions(4, 3, 2);
    Delta d;

    map.SetDelta(1, 0, 1, Delta{5, 0.5f, 2.0f});
    map.GetDelta(1, 0, 1, d);
    EXPECT_EQ(d.fHueShift, 5.0f);
    EXPECT_EQ(d.fSatScale, 0.5f);
    EXPECT_EQ(d.fValScale, 1.0f);

    // A saturation-0 cell that still scales value is repaired from its
    // saturation-1 neighbour; one that does not is left alone.
    map.SafeGetDeltas()[1 * 12 + 2 * 3 + 0] = Delta{0, 0, 0.8f};
    map.SetDelta(2, 1, 1, Delta{5, 1.2f, 0.9f});
    map.GetDelta(2, 0, 1, d);
    EXPECT_EQ(d.fHueShift, 5.0f);
    EXPECT_EQ(d.fSatScale, 1.2f);
    EXPECT_EQ(d.fValScale, 1.0f);

    map.SetDelta(1, 1, 1, Delta{7, 3, 3});
    map.GetDelta(1, 0, 1, d);
    EXPECT_EQ(d.fHueShift, 5.0f);
}

TEST(HueSatMap, IndexErrorsAndInvalidAssignment)
{
    dng_hue_sat_map map;
    Delta d{};
    dng_test::ExpectDngError([&] { map.GetDelta(0, 0, 0, d); }, dng_error_unknown);
    map.SetDivisions(4, 3, 2);
    dng_test::ExpectDngError([&] { map.GetDelta(4, 0, 0, d); }, dng_error_unknown);
    dng_test::ExpectDngError([&] { map.SetDelta(0, 3, 0, d); }, dng_error_unknown);
    dng_test::ExpectDngError([&] { map.SetDelta(0, 0, 2, d); }, dng_error_unknown);
    EXPECT_TRUE(map.IsValid());

    dng_hue_sat_map oneSat;
    oneSat.SetDivisions(4, 1, 1);
    EXPECT_FALSE(oneSat.IsValid());
    map = oneSat;
    EXPECT_FALSE(map.IsValid());
    EXPECT_EQ(map.HueDivisions(), 0u);
    EXPECT_EQ(map.GetConstDeltas(), nullptr);
}

TEST(HueSatMap, CopyIsIndependentAfterWrite)
{
    dng_hue_sat_map a = FilledMap(3, 2, 1, 0);
    dng_hue_sat_map b(a);
    EXPECT_EQ(a.GetConstDeltas(), b.GetConstDeltas());
    EXPECT_EQ(a.RuntimeFingerprint(), b.RuntimeFingerprint());
    b.SetDelta(0, 1, 0, Delta{99, 1, 1});
    Delta d;
    a.GetDelta(0, 1, 0, d);
    EXPECT_EQ(d.fHueShift, 1.0f);
}

TEST(HueSatMap, InterpolateTwoMaps)
{
    const dng_hue_sat_map a = FilledMap(2, 2, 1, 0);
    const dng_hue_sat_map b = FilledMap(2, 2, 1, 10);
    const dng_hue_sat_map invalid;
    const dng_hue_sat_map other = FilledMap(3, 2, 1, 0);

    std::unique_ptr<dng_hue_sat_map> r(dng_hue_sat_map::Interpolate(a, invalid, 1.0));
    EXPECT_EQ(r->GetConstDeltas(), a.GetConstDeltas());
    r.reset(dng_hue_sat_map::Interpolate(invalid, b, -0.5));
    EXPECT_EQ(r->RuntimeFingerprint(), b.RuntimeFingerprint());

    dng_test::ExpectDngError([&] { delete dng_hue_sat_map::Interpolate(a, other, 0.5); },
                             dng_error_unknown);
    dng_test::ExpectDngError([&] { delete dng_hue_sat_map::Interpolate(a, invalid, 0.5); },
                             dng_error_unknown);

    r.reset(dng_hue_sat_map::Interpolate(a, b, 0.25));
    Delta d;
    r->GetDelta(1, 1, 0, d);
    EXPECT_FLOAT_EQ(d.fHueShift, 0.25f * 3 + 0.75f * 13);
    EXPECT_FLOAT_EQ(d.fSatScale, 0.25f * 1 + 0.75f * 11);

    std::unique_ptr<dng_hue_sat_map> again(dng_hue_sat_map::Interpolate(a, b, 0.25));
    std::unique_ptr<dng_hue_sat_map> swapped(dng_hue_sat_map::Interpolate(b, a, 0.75));
    EXPECT_EQ(r->RuntimeFingerprint(), again->RuntimeFingerprint());
    EXPECT_NE(r->RuntimeFingerprint(), swapped->RuntimeFingerprint());
    EXPECT_FALSE(r->RuntimeFingerprint().IsNull());
}

TEST(HueSatMap, InterpolateThreeMaps)
{
    const dng_hue_sat_map a = FilledMap(2, 2, 1, 0);
    const dng_hue_sat_map b = FilledMap(2, 2, 1, 10);
    const dng_hue_sat_map c = FilledMap(2, 2, 1, 20);
    const dng_hue_sat_map invalid;
    const dng_hue_sat_map other = FilledMap(3, 2, 1, 0);

    struct Case
    {
        const dng_hue_sat_map* m1;
        const dng_hue_sat_map* m2;
        const dng_hue_sat_map* m3;
        real64 w1, w2;
        const char* message;
    } cases[] = {
        {&invalid, &b, &c, 1.0, 0.0, "map1 is not valid"},
        {&a, &invalid, &c, 0.0, 1.0, "map2 is not valid"},
        {&a, &b, &invalid, 0.0, 0.0, "map3 is not valid"},
        {&a, &b, &c, -0.1, 0.5, "Invalid weight1"},
        {&a, &b, &c, 0.5, -0.1, "Invalid weight2"},
        {&a, &b, &c, 0.5, 0.7, "Invalid weight3"},
        {&a, &invalid, &c, 0.3, 0.3, "map2 is not valid"},
        {&a, &b, &other, 0.3, 0.3, "map1, map2, map3 have different sizes"},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.message);
        dng_test::ExpectDngMessage(
            [&] { delete dng_hue_sat_map::Interpolate3(*t.m1, *t.m2, *t.m3, t.w1, t.w2); },
            dng_error_unknown, t.message);
    }

    std::unique_ptr<dng_hue_sat_map> r(dng_hue_sat_map::Interpolate3(a, b, c, 0, 0));
    EXPECT_EQ(r->GetConstDeltas(), c.GetConstDeltas());

    r.reset(dng_hue_sat_map::Interpolate3(a, b, c, 0.5, 0.25));
    Delta d;
    r->GetDelta(0, 0, 0, d);
    EXPECT_FLOAT_EQ(d.fHueShift, 0.25f * 20 + (0.5f * 0 + 0.25f * 10));
    std::unique_ptr<dng_hue_sat_map> again(dng_hue_sat_map::Interpolate3(a, b, c, 0.5, 0.25));
    EXPECT_EQ(r->RuntimeFingerprint(), again->RuntimeFingerprint());
}

} // namespace
