// Linearization: parsing, black rounding, the stage 2 conversion formula
// over black patterns, deltas and tables, and the chosen stage 3 black.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_memory.h"
#include "dng/dng_negative.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"
#include "dng/tests/dng_test_images.h"
#include "dng/tests/dng_threaded_host.h"

using dng_test::ExpectDngError;

namespace {

using dng_test::threaded_host;

constexpr int32 kRawRows = 9;
constexpr int32 kRawCols = 13;
// The active area is offset so that pattern phases and delta indexes must
// be counted from the stage 2 origin, not the raw origin.
const dng_rect kActive(1, 3, 9, 13);

std::unique_ptr<dng_simple_image> MakeImage(const dng_rect& bounds, uint32 type, uint32 planes = 1)
{
    return std::make_unique<dng_simple_image>(bounds, planes, type, gDefaultDNGMemoryAllocator);
}

// Raw value at (row, col): spreads over most of the 0..white range so that
// clipping at both ends and the middle are all exercised.
uint32 RawValue(int32 row, int32 col, uint32 maxValue)
{
    return (uint32)((row * 131 + col * 977 + (row * col) * 29) % (maxValue + 1));
}

void FillRaw(dng_simple_image& image, uint32 maxValue, real32 floatScale = 1.0f)
{
    const dng_pixel_buffer& b = image.Buffer();
    for (int32 r = b.fArea.t; r < b.fArea.b; r++)
        for (int32 c = b.fArea.l; c < b.fArea.r; c++)
        {
            const uint32 v = RawValue(r, c, maxValue);
            dng_pixel_buffer& m = const_cast<dng_pixel_buffer&>(b);
            switch (b.fPixelType)
            {
                case ttByte: *m.DirtyPixel_uint8(r, c) = (uint8)v; break;
                case ttShort: *m.DirtyPixel_uint16(r, c) = (uint16)v; break;
                case ttLong: *m.DirtyPixel_uint32(r, c) = v; break;
                default: *m.DirtyPixel_real32(r, c) = (real32)v * floatScale; break;
            }
        }
}

std::unique_ptr<dng_memory_block> Block(const std::vector<real64>& values)
{
    std::unique_ptr<dng_memory_block> block(
        gDefaultDNGMemoryAllocator.Allocate((uint32)values.size() * 8));
    std::memcpy(block->Buffer(), values.data(), values.size() * 8);
    return block;
}

struct formula_case
{
    const char* name;
    uint32 srcType;
    uint32 dstType;
    uint32 repeatRows;
    uint32 repeatCols;
    std::vector<real64> black; // repeatRows x repeatCols, row-major
    bool deltaH;
    bool deltaV;
    std::vector<uint16> linTable;
    real64 white;
    uint16 dstBlack;
    bool forceClip;
};

// The conversion written out directly in double precision: the reference
// the fixed-point and table paths must match.
real64 Expected(const formula_case& fc, const dng_linearization_info& info, int32 dstRow,
                int32 dstCol, uint32 raw, real32 floatRaw)
{
    const real64 range = fc.white - info.MaxBlackLevel(0);
    real64 black = info.fBlackLevel[dstRow % fc.repeatRows][dstCol % fc.repeatCols][0];
    if (fc.deltaH)
        black += info.fBlackLevelDeltaH->Buffer_real64()[dstCol];
    if (fc.deltaV)
        black += info.fBlackLevelDeltaV->Buffer_real64()[dstRow];

    if (fc.srcType == ttFloat)
        return ((real64)floatRaw - black) / range; // never clipped

    real64 lin = raw;
    if (!fc.linTable.empty())
        lin = fc.linTable[std::min<size_t>(raw, fc.linTable.size() - 1)];
    real64 x = (lin - black) / range;

    const bool oneTableLookup = fc.srcType != ttLong && fc.repeatRows == 1 &&
                                fc.repeatCols == 1 && !fc.deltaH && !fc.deltaV;
    // The integer path with black tables keeps values below the kept black
    // (only the 16-bit range limits them); the other paths clip x itself.
    const bool integerBlackPath =
        fc.srcType != ttLong && !oneTableLookup && fc.dstType == ttShort;
    if (fc.srcType == ttLong || (!oneTableLookup && !integerBlackPath) ||
        (oneTableLookup && fc.forceClip))
        x = std::min(1.0, std::max(0.0, x));
    if (fc.dstType == ttFloat)
        return x;
    const real64 K = 65535.0 - fc.dstBlack;
    const real64 B = fc.srcType == ttLong ? 0.0 : fc.dstBlack;
    return std::min(65535.0, std::max(0.0, x * (fc.srcType == ttLong ? 65535.0 : K) + B));
}

class LinearizationFormula : public ::testing::TestWithParam<formula_case>
{
};

TEST_P(LinearizationFormula, Stage2FollowsTheFormula)
{
    const formula_case& fc = GetParam();
    dng_host host;
    dng_linearization_info info;
    info.fActiveArea = kActive;
    info.fBlackLevelRepeatRows = fc.repeatRows;
    info.fBlackLevelRepeatCols = fc.repeatCols;
    for (uint32 r = 0; r < fc.repeatRows; r++)
        for (uint32 c = 0; c < fc.repeatCols; c++)
            info.fBlackLevel[r][c][0] = fc.black[r * fc.repeatCols + c];
    if (fc.deltaH)
    {
        std::vector<real64> d;
        for (uint32 j = 0; j < kActive.W(); j++)
            d.push_back(((j % 3) * 1.5 - 1.0) * fc.white / 4095.0);
        info.fBlackLevelDeltaH = Block(d);
    }
    if (fc.deltaV)
    {
        std::vector<real64> d;
        for (uint32 j = 0; j < kActive.H(); j++)
            d.push_back(j * 2.25 * fc.white / 4095.0);
        info.fBlackLevelDeltaV = Block(d);
    }
    if (!fc.linTable.empty())
    {
        info.fLinearizationTable.reset(
            gDefaultDNGMemoryAllocator.Allocate((uint32)fc.linTable.size() * 2));
        std::memcpy(info.fLinearizationTable->Buffer(), fc.linTable.data(), fc.linTable.size() * 2);
    }
    info.fWhiteLevel[0] = fc.white;
    info.RoundBlackLevels();

    const uint32 maxRaw = fc.srcType == ttByte ? 255 : 4095;
    const real32 floatScale = 1.0f / 4095.0f;
    auto src = MakeImage(dng_rect(kRawRows, kRawCols), fc.srcType);
    FillRaw(*src, maxRaw, floatScale);
    auto dst = MakeImage(dng_rect(kActive.H(), kActive.W()), fc.dstType);

    dng_linearize_image task(host, info, fc.dstBlack, fc.forceClip, *src, *dst);
    host.RunAreaTask(task, kActive);

    const real64 tolerance = fc.dstType == ttShort ? 1.0 : 2.0e-5;
    for (int32 r = 0; r < (int32)kActive.H(); r++)
        for (int32 c = 0; c < (int32)kActive.W(); c++)
        {
            const uint32 raw = RawValue(r + kActive.t, c + kActive.l, maxRaw);
            const real64 want = Expected(fc, info, r, c, raw, (real32)raw * floatScale);
            const real64 got = fc.dstType == ttShort
                                   ? (real64)*dst->Buffer().ConstPixel_uint16(r, c)
                                   : (real64)*dst->Buffer().ConstPixel_real32(r, c);
            ASSERT_NEAR(got, want, tolerance) << fc.name << " at " << r << "," << c;
        }
}

const std::vector<uint16> kShortTable = {0, 40, 90, 150, 300, 600, 1200, 2400, 3000};

INSTANTIATE_TEST_SUITE_P(
    Cases, LinearizationFormula,
    ::testing::Values(
        formula_case{"one_black", ttShort, ttShort, 1, 1, {64}, false, false, {}, 4095, 0, true},
        formula_case{"one_black_kept_black", ttShort, ttShort, 1, 1, {64}, false, false, {}, 4095,
                     1028, true},
        formula_case{"one_black_unclipped", ttShort, ttShort, 1, 1, {200}, false, false, {}, 4000,
                     2000, false},
        formula_case{"pattern_2x2", ttShort, ttShort, 2, 2, {60, 64.5, 70.25, 58}, false, false, {},
                     4095, 0, true},
        formula_case{"pattern_rows_only", ttShort, ttShort, 2, 1, {60, 80}, false, false, {}, 4095,
                     512, true},
        formula_case{"deltas_h_and_v", ttShort, ttShort, 1, 1, {50}, true, true, {}, 4095, 0,
                     true},
        formula_case{"pattern_and_deltas_float", ttShort, ttFloat, 2, 2, {60, 64, 70, 58}, true,
                     true, {}, 4095, 0, true},
        formula_case{"delta_v_only", ttShort, ttShort, 1, 1, {32}, false, true, {}, 4095, 0, true},
        formula_case{"lin_table_short", ttShort, ttShort, 1, 1, {20}, false, false, kShortTable,
                     3000, 0, true},
        formula_case{"lin_table_pattern", ttShort, ttShort, 2, 2, {10, 20, 30, 40}, false, false,
                     kShortTable, 3000, 0, true},
        formula_case{"byte_source", ttByte, ttShort, 1, 1, {16}, false, false, {}, 255, 0, true},
        formula_case{"byte_source_pattern", ttByte, ttFloat, 2, 2, {16, 12, 8, 4}, false, false,
                     {}, 255, 0, true},
        formula_case{"long_source", ttLong, ttShort, 2, 2, {60, 64, 70, 58}, false, false, {},
                     4095, 0, true},
        formula_case{"long_source_float", ttLong, ttFloat, 1, 1, {100}, false, true, {}, 4095, 0,
                     true},
        formula_case{"float_source", ttFloat, ttFloat, 2, 2, {0.01, 0.02, 0.03, 0.5}, false, false,
                     {}, 1.0, 0, true},
        formula_case{"float_source_deltas", ttFloat, ttFloat, 1, 1, {0.02}, true, true, {}, 1.0, 0,
                     true}),
    [](const ::testing::TestParamInfo<formula_case>& info) { return std::string(info.param.name); });

// Small fixture: a 1 x N row of 16-bit raw values linearized with one black.
std::vector<real64> LinearizeRow(const std::vector<uint32>& raw, uint32 srcType, uint32 dstType,
                                 const std::function<void(dng_linearization_info&)>& setUp,
                                 uint16 dstBlack = 0, bool forceClip = true)
{
    dng_host host;
    dng_linearization_info info;
    const dng_rect bounds(1, (uint32)raw.size());
    info.fActiveArea = bounds;
    setUp(info);
    auto src = MakeImage(bounds, srcType);
    for (size_t j = 0; j < raw.size(); j++)
    {
        dng_pixel_buffer& b = const_cast<dng_pixel_buffer&>(src->Buffer());
        if (srcType == ttShort)
            *b.DirtyPixel_uint16(0, (int32)j) = (uint16)raw[j];
        else if (srcType == ttLong)
            *b.DirtyPixel_uint32(0, (int32)j) = raw[j];
        else
            *b.DirtyPixel_real32(0, (int32)j) = (real32)raw[j] / 1000.0f;
    }
    auto dst = MakeImage(bounds, dstType);
    dng_linearize_image task(host, info, dstBlack, forceClip, *src, *dst);
    host.RunAreaTask(task, bounds);
    std::vector<real64> out;
    for (size_t j = 0; j < raw.size(); j++)
        out.push_back(dstType == ttShort ? *dst->Buffer().ConstPixel_uint16(0, (int32)j)
                                         : *dst->Buffer().ConstPixel_real32(0, (int32)j));
    return out;
}

TEST(DngLinearize, EdgeValues)
{
    // Black maps to exactly 0 and white to exactly 65535 by one lookup.
    auto out = LinearizeRow({64, 4095, 0, 5000}, ttShort, ttShort, [](dng_linearization_info& i) {
        i.fBlackLevel[0][0][0] = 64;
        i.fWhiteLevel[0] = 4095;
    });
    EXPECT_EQ(out, (std::vector<real64>{0, 65535, 0, 65535}));

    // A two-column black pattern goes through the fixed-point path; results
    // are rounded, and samples below their column's black clamp to 0.
    out = LinearizeRow({100, 101, 64, 63}, ttShort, ttShort, [](dng_linearization_info& i) {
        i.fBlackLevelRepeatCols = 2;
        i.fBlackLevel[0][0][0] = 64;
        i.fBlackLevel[0][1][0] = 64.5;
        i.fWhiteLevel[0] = 4096;
        i.RoundBlackLevels();
    });
    const real64 range = 4096 - 64.5;
    EXPECT_EQ(out[0], std::round(36 / range * 65535));
    EXPECT_EQ(out[1], std::round(36.5 / range * 65535));
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);

    // Float source: no clamping, so a sample below black goes negative.
    out = LinearizeRow({10, 500}, ttFloat, ttFloat, [](dng_linearization_info& i) {
        i.fBlackLevel[0][0][0] = 0.1;
        i.fWhiteLevel[0] = 1.0;
    });
    EXPECT_LT(out[0], 0.0);
    EXPECT_NEAR(out[0], (0.01 - 0.1) / 0.9, 1e-3);

    // 32-bit source: clamped to [0, 1]; 16-bit output ignores the kept black.
    out = LinearizeRow({10, 70000, 5000}, ttLong, ttShort, [](dng_linearization_info& i) {
        i.fBlackLevel[0][0][0] = 100;
        i.fWhiteLevel[0] = 10100;
    });
    EXPECT_EQ(out, (std::vector<real64>{0, 65535, std::trunc(0.49f * 65535.0f + 0.5f)}));

    // A table shorter than the raw range maps larger values to its last entry.
    out = LinearizeRow({0, 1, 2, 3, 60000}, ttShort, ttFloat, [](dng_linearization_info& i) {
        std::vector<uint16> t = {0, 100, 200};
        i.fLinearizationTable.reset(gDefaultDNGMemoryAllocator.Allocate(6));
        std::memcpy(i.fLinearizationTable->Buffer(), t.data(), 6);
        i.fWhiteLevel[0] = 200;
    });
    EXPECT_EQ(out, (std::vector<real64>{0, 0.5, 1, 1, 1}));

    // All-zero per-row deltas with black 0 on a float source: the row table
    // is dropped and the output is the scaled sample.
    out = LinearizeRow({250}, ttFloat, ttFloat, [](dng_linearization_info& i) {
        i.fBlackLevelDeltaV = Block({0.0});
        i.fWhiteLevel[0] = 0.5;
    });
    EXPECT_FLOAT_EQ((real32)out[0], 0.25f / 0.5f);
}

TEST(DngLinearize, PlaneTablesFollowTheBlackLayout)
{
    dng_host host;
    auto src16 = MakeImage(dng_rect(4, 4), ttShort);
    auto srcF = MakeImage(dng_rect(4, 4), ttFloat);
    auto dst16 = MakeImage(dng_rect(4, 4), ttShort);
    auto dstF = MakeImage(dng_rect(4, 4), ttFloat);

    dng_linearization_info info;
    info.fActiveArea = dng_rect(4, 4);
    info.fBlackLevel[0][0][0] = 10;
    {
        dng_linearize_plane plane(host, info, 0, true, *src16, *dst16, 0);
        EXPECT_EQ(plane.Black1DRows(), 0u);
        EXPECT_EQ(plane.Black2DRows(), 0u);
        EXPECT_FALSE(plane.FloatMath());
    }
    {
        // A float source keeps its one black in a one-row table.
        dng_linearize_plane plane(host, info, 0, true, *srcF, *dstF, 0);
        EXPECT_EQ(plane.Black1DRows(), 1u);
        EXPECT_FALSE(plane.HasLookupTable());
        EXPECT_TRUE(plane.FloatMath());
    }
    info.fBlackLevelRepeatRows = 2;
    info.fBlackLevelRepeatCols = 2;
    {
        dng_linearize_plane plane(host, info, 0, true, *src16, *dst16, 0);
        EXPECT_EQ(plane.Black2DRows(), 2u);
        EXPECT_EQ(plane.Black2DCols(), 2u);
        EXPECT_EQ(plane.Black1DRows(), 0u);
    }
    info.fBlackLevelDeltaH = Block({1, 2, 3, 4});
    {
        dng_linearize_plane plane(host, info, 0, true, *src16, *dst16, 0);
        EXPECT_EQ(plane.Black2DCols(), 4u);
    }
}

TEST(DngLinearize, RefusesBadSetUps)
{
    dng_host host;
    auto src16 = MakeImage(dng_rect(4, 4), ttShort);
    auto srcF = MakeImage(dng_rect(4, 4), ttFloat);
    auto src8s = MakeImage(dng_rect(4, 4), ttSByte);
    auto dst16 = MakeImage(dng_rect(4, 4), ttShort);
    auto dst32 = MakeImage(dng_rect(4, 4), ttLong);

    dng_linearization_info info;
    info.fActiveArea = dng_rect(4, 4);

    // Unsupported type combinations.
    ExpectDngError([&] { dng_linearize_plane(host, info, 0, true, *srcF, *dst16, 0); },
                   dng_error_unknown);
    ExpectDngError([&] { dng_linearize_plane(host, info, 0, true, *src8s, *dst16, 0); },
                   dng_error_unknown);
    ExpectDngError([&] { dng_linearize_plane(host, info, 0, true, *src16, *dst32, 0); },
                   dng_error_unknown);

    // White not above the largest black.
    info.fBlackLevel[0][0][0] = 4095;
    info.fWhiteLevel[0] = 4095;
    ExpectDngError([&] { dng_linearize_plane(host, info, 0, true, *src16, *dst16, 0); },
                   dng_error_bad_format);
    info.fBlackLevel[0][0][0] = 0;

    // Delta tables that do not match the active area.
    info.fBlackLevelDeltaH = Block({1, 2, 3});
    ExpectDngError([&] { dng_linearize_plane(host, info, 0, true, *src16, *dst16, 0); },
                   dng_error_bad_format);
    info.fBlackLevelDeltaH.reset();
    info.fBlackLevelDeltaV = Block({1, 2, 3, 4, 5});
    ExpectDngError([&] { dng_linearize_plane(host, info, 0, true, *src16, *dst16, 0); },
                   dng_error_bad_format);
}

TEST(DngLinearizationInfo, MaxBlackLevelAndRounding)
{
    dng_linearization_info info;
    info.fBlackLevelRepeatRows = 2;
    info.fBlackLevelRepeatCols = 2;
    info.fBlackLevel[0][0][1] = 10;
    info.fBlackLevel[0][1][1] = 12;
    info.fBlackLevel[1][0][1] = 11;
    info.fBlackLevel[1][1][1] = 9;
    // Column maxima: col 0 -> max(1, 5) = 5, col 1 -> max(-2, 0) = 0.
    info.fBlackLevelDeltaH = Block({1, -2, 5, 0});
    // Row maxima: row 0 -> 3, row 1 -> -1.
    info.fBlackLevelDeltaV = Block({3, -1});
    // Candidates: 10+5+3, 12+0+3, 11+5-1, 9+0-1 -> 18.
    EXPECT_DOUBLE_EQ(info.MaxBlackLevel(1), 18.0);
    EXPECT_DOUBLE_EQ(info.MaxBlackLevel(0), 8.0); // deltas alone: 5 + 3

    info.fBlackLevelRepeatCols = 0;
    ExpectDngError([&] { info.MaxBlackLevel(0); }, dng_error_unknown,
                   "Bad fBlackLevelRepeatCols in dng_linearization_info::MaxBlackLevel");
    info.fBlackLevelRepeatCols = 2;

    // Rounding: black to 1/256 (negative gives 0), deltas signed.
    info.fBlackLevel[0][0][0] = 1.0 / 512.0 + 1.0 / 256.0;
    info.fBlackLevel[0][1][0] = -3.0;
    info.fBlackLevelDeltaV = Block({-0.3, 0.7});
    info.RoundBlackLevels();
    EXPECT_EQ(info.fBlackDenominator, 256u);
    EXPECT_DOUBLE_EQ(info.fBlackLevel[0][0][0], 2.0 / 256.0);
    EXPECT_DOUBLE_EQ(info.fBlackLevel[0][1][0], 0.0);
    EXPECT_DOUBLE_EQ(info.fBlackLevelDeltaV->Buffer_real64()[0], -77.0 / 256.0);

    // Large blacks lower the denominator: 256 * 1e7 is past the limit, 128
    // * 1e7 is not.
    info.fBlackLevel[1][1][3] = 1.0e7 + 0.3;
    info.RoundBlackLevels();
    EXPECT_EQ(info.fBlackDenominator, 128u);
    EXPECT_DOUBLE_EQ(info.fBlackLevel[1][1][3], 1.0e7 + 38.0 / 128.0);
    info.fBlackLevel[1][1][3] = 5.0e9;
    dng_test::ExpectDngError([&] { info.RoundBlackLevels(); }, dng_error_unknown,
                             "Overflow in Floor_uint32");
}

TEST(DngLinearizationInfo, Stage3BlackLevelChoice)
{
    struct choice_case
    {
        bool canApply;
        uint32 colorimetric;
        bool mosaic;
        real64 black;
        real64 white;
        uint16 before;
        uint16 expected;
    };
    const choice_case cases[] = {
        {true, 0, false, 256, 4096, 0, (uint16)(256.0 / 4096.0 * 65535.0 + 0.5)},
        {true, 0, true, 256, 4096, 0, (uint16)(256.0 / 4096.0 * 65535.0 + 0.5)},
        {true, 0, true, 10, 4096, 0, 1028},   // mosaic keeps at least 1028
        {true, 0, true, 0, 4096, 0, 1028},    // zero included
        {true, 0, false, 0, 4096, 7, 0},      // non-mosaic: computed value
        {true, 0, false, 2000, 4096, 0, (uint16)(0.2 * 65535.0 + 0.5)}, // capped
        {false, 0, true, 256, 4096, 77, 77},  // kept as it was
        {true, 1, true, 256, 4096, 33, 33},   // output-referred: kept
    };
    for (const choice_case& cc : cases)
    {
        dng_host host;
        dng_linearization_info info;
        info.fActiveArea = dng_rect(2, 2);
        info.fBlackLevel[0][0][0] = cc.black;
        info.fWhiteLevel[0] = cc.white;
        auto src = MakeImage(dng_rect(2, 2), ttShort);
        FillRaw(*src, 4095);
        auto dst = MakeImage(dng_rect(2, 2), ttShort);
        dng_linearize_options options;
        options.fCanApplyBlackLevelsDuringRead = cc.canApply;
        options.fColorimetricReference = cc.colorimetric;
        options.fIsMosaic = cc.mosaic;
        options.fStage3BlackLevel = cc.before;
        info.Linearize(host, options, *src, *dst);
        EXPECT_EQ(options.fStage3BlackLevel, cc.expected)
            << cc.canApply << cc.colorimetric << cc.mosaic << " " << cc.black;
    }
}

// The preserved level must equal what a linearization that may apply black
// during the read stores, for mosaic and non-mosaic negatives alike.
TEST(DngLinearizationInfo, PreservedBlackLevelMatchesLinearize)
{
    struct preserved_case
    {
        bool mosaic;
        real64 black;
        real64 white;
    };
    const preserved_case cases[] = {
        {false, 256, 4096}, {true, 256, 4096}, {true, 10, 4096},
        {false, 0, 4096},   {false, 3000, 4096},
    };
    for (const preserved_case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mosaic << " " << c.black);
        dng_host host;
        std::unique_ptr<dng_negative> negative(host.MakeNegative());
        if (c.mosaic)
            negative->NeedMosaicInfo();

        dng_linearization_info info;
        info.fActiveArea = dng_rect(2, 2);
        info.fBlackLevel[0][0][0] = c.black;
        info.fWhiteLevel[0] = c.white;
        auto src = MakeImage(dng_rect(2, 2), ttShort);
        FillRaw(*src, 4095);
        auto dst = MakeImage(dng_rect(2, 2), ttShort);
        dng_linearize_options options;
        options.fCanApplyBlackLevelsDuringRead = true;
        options.fIsMosaic = c.mosaic;
        info.Linearize(host, options, *src, *dst);

        const uint16 preserved = info.ComputePreservedBlackLevel(*negative, 1);
        EXPECT_EQ(preserved, options.fStage3BlackLevel);
        if (c.mosaic)
            EXPECT_GE(preserved, 1028);
    }

    // The mosaic floor is exactly 1028, applied to small and zero levels and
    // only to mosaics; a non-mosaic keeps its own small level.
    struct floor_case
    {
        bool mosaic;
        real64 black; // over a white of 4096
        uint16 expected;
    };
    const floor_case floors[] = {
        {true, 10, 1028},  {true, 0, 1028},    {false, 10, 160}, // 10 / 4096 * 65535 + 0.5
        {true, 64, 1028},  {false, 64, 1024},  {true, 65, 1040}, // 65 / 4096 * 65535 = 1039.98
    };
    for (const floor_case& c : floors)
    {
        SCOPED_TRACE(testing::Message() << "floor " << c.mosaic << " " << c.black);
        dng_host host;
        std::unique_ptr<dng_negative> negative(host.MakeNegative());
        if (c.mosaic)
            negative->NeedMosaicInfo();
        dng_linearization_info info;
        info.fBlackLevel[0][0][0] = c.black;
        info.fWhiteLevel[0] = 4096;
        EXPECT_EQ(info.ComputePreservedBlackLevel(*negative, 1), c.expected);
    }

    // Only the first `planes` planes count.
    dng_host host;
    std::unique_ptr<dng_negative> negative(host.MakeNegative());
    dng_linearization_info info;
    info.fBlackLevel[0][0][1] = 1024;
    info.fWhiteLevel[1] = 4096;
    EXPECT_EQ(info.ComputePreservedBlackLevel(*negative, 1), 0);
    EXPECT_EQ(info.ComputePreservedBlackLevel(*negative, 2), 13107);
    info.fBlackLevel[0][0][1] = 512;
    EXPECT_EQ(info.ComputePreservedBlackLevel(*negative, 2), 8192);
    // A plane whose black reaches its white does not count.
    info.fBlackLevel[0][0][1] = 5000;
    EXPECT_EQ(info.ComputePreservedBlackLevel(*negative, 2), 0);
}

// What the DNG writer reads back: black values and deltas as rationals over
// the rounding denominator.
TEST(DngLinearizationInfo, WriterAccessorsUseTheBlackDenominator)
{
    dng_linearization_info info;
    info.fBlackLevelRepeatRows = 2;
    info.fBlackLevelRepeatCols = 2;
    info.fBlackLevel[0][1][2] = 64.5;
    info.fBlackLevel[1][0][0] = 1.0e7 + 0.25; // forces denominator 128
    EXPECT_EQ(info.RowDeltaCount(), 0u);
    EXPECT_EQ(info.ColumnDeltaCount(), 0u);
    EXPECT_EQ(info.RowDelta(0), dng_srational(0, 1));
    EXPECT_EQ(info.ColumnDelta(5), dng_srational(0, 1));

    info.fBlackLevelDeltaV = Block({-1.5, 0.25, 2.0});
    info.fBlackLevelDeltaH = Block({0.75, -0.125});
    info.RoundBlackLevels();
    ASSERT_EQ(info.fBlackDenominator, 128u);

    EXPECT_EQ(info.RowDeltaCount(), 3u);
    EXPECT_EQ(info.ColumnDeltaCount(), 2u);
    EXPECT_EQ(info.PatternBlack(0, 1, 2), dng_urational(64 * 128 + 64, 128));
    EXPECT_EQ(info.PatternBlack(1, 0, 0), dng_urational(1280000000u + 32, 128));
    EXPECT_EQ(info.PatternBlack(1, 1, 3), dng_urational(0, 128));
    EXPECT_EQ(info.RowDelta(0), dng_srational(-192, 128));
    EXPECT_EQ(info.RowDelta(2), dng_srational(256, 128));
    EXPECT_EQ(info.ColumnDelta(1), dng_srational(-16, 128));

    const char* const kDelta = "Black level delta index out of range";
    const char* const kPattern = "Black pattern index out of range";
    ExpectDngError([&] { info.RowDelta(3); }, dng_error_unknown, kDelta);
    ExpectDngError([&] { info.ColumnDelta(2); }, dng_error_unknown, kDelta);
    ExpectDngError([&] { info.PatternBlack(8, 0, 0); }, dng_error_unknown, kPattern);
    ExpectDngError([&] { info.PatternBlack(0, 0, 4); }, dng_error_unknown, kPattern);
}

TEST(DngLinearizationInfo, PostParseAndNegativeCalls)
{
    dng_linearization_info info;
    info.PostParse(dng_rect(5, 7));
    EXPECT_EQ(info.fActiveArea, dng_rect(5, 7));
    info.PostParse(dng_rect(9, 9));
    EXPECT_EQ(info.fActiveArea, dng_rect(5, 7));
}

// The directory and its out-of-line values in one little-endian stream.
struct parse_fixture
{
    std::vector<uint8> bytes;
    dng_info info;

    parse_fixture()
    {
        info.fIFD.push_back(std::make_unique<dng_ifd>());
        info.fMainIndex = 0;
    }
    dng_ifd& IFD() { return *info.fIFD[0]; }

    template <typename T>
    uint64 Append(const std::vector<T>& values)
    {
        const uint64 at = bytes.size();
        bytes.resize(bytes.size() + values.size() * sizeof(T));
        std::memcpy(bytes.data() + at, values.data(), values.size() * sizeof(T));
        return at;
    }

    void Parse(dng_linearization_info& lin)
    {
        dng_host host;
        dng_stream stream(bytes.data(), (uint32)bytes.size());
        lin.Parse(host, stream, info);
    }
};

TEST(DngLinearizationInfo, ParseReadsTablesAndRounds)
{
    parse_fixture f;
    f.IFD().fActiveArea = dng_rect(1, 1, 3, 4);
    f.IFD().fMaskedAreaCount = 1;
    f.IFD().fMaskedArea[0] = dng_rect(0, 0, 1, 4);
    f.IFD().fLinearizationTableCount = 3;
    f.IFD().fLinearizationTableOffset = f.Append(std::vector<uint16>{5, 600, 7000});
    f.IFD().fBlackLevelRepeatRows = 2;
    f.IFD().fBlackLevelRepeatCols = 1;
    f.IFD().fBlackLevel[1][0][0] = 100.001;
    f.IFD().fBlackLevelDeltaHType = ttDouble;
    f.IFD().fBlackLevelDeltaHCount = 3;
    f.IFD().fBlackLevelDeltaHOffset = f.Append(std::vector<real64>{0.5, -0.25, 1.0 / 3.0});
    f.IFD().fBlackLevelDeltaVType = ttShort;
    f.IFD().fBlackLevelDeltaVCount = 2;
    f.IFD().fBlackLevelDeltaVOffset = f.Append(std::vector<uint16>{2, 3});
    for (real64& w : f.IFD().fWhiteLevel)
        w = 4000;

    dng_linearization_info lin;
    f.Parse(lin);
    EXPECT_EQ(lin.fActiveArea, dng_rect(1, 1, 3, 4));
    EXPECT_EQ(lin.fMaskedAreaCount, 1u);
    EXPECT_EQ(lin.fMaskedArea[0], dng_rect(0, 0, 1, 4));
    ASSERT_TRUE(lin.fLinearizationTable);
    EXPECT_EQ(lin.fLinearizationTable->LogicalSize(), 6u);
    EXPECT_EQ(lin.fLinearizationTable->Buffer_uint16()[2], 7000);
    EXPECT_EQ(lin.fBlackLevelRepeatRows, 2u);
    EXPECT_DOUBLE_EQ(lin.fBlackLevel[1][0][0], 25600.0 / 256.0); // rounded to 1/256
    ASSERT_EQ(lin.DeltaHCount(), 3u);
    EXPECT_DOUBLE_EQ(lin.fBlackLevelDeltaH->Buffer_real64()[2], 85.0 / 256.0);
    ASSERT_EQ(lin.DeltaVCount(), 2u);
    EXPECT_DOUBLE_EQ(lin.fBlackLevelDeltaV->Buffer_real64()[1], 3.0);
    EXPECT_DOUBLE_EQ(lin.fWhiteLevel[3], 4000.0);
}

TEST(DngLinearizationInfo, ParseRefusesBadInput)
{
    struct bad_case
    {
        uint32 rows, cols;
        const char* detail;
    };
    for (const bad_case& bc : {bad_case{0, 1, "Invalid fBlackLevelRepeatRows"},
                               bad_case{9, 1, "Invalid fBlackLevelRepeatRows"},
                               bad_case{9, 9, "Invalid fBlackLevelRepeatRows"},
                               bad_case{1, 0, "Invalid fBlackLevelRepeatCols"},
                               bad_case{1, 9, "Invalid fBlackLevelRepeatCols"}})
    {
        parse_fixture f;
        f.IFD().fBlackLevelRepeatRows = bc.rows;
        f.IFD().fBlackLevelRepeatCols = bc.cols;
        dng_linearization_info lin;
        ExpectDngError([&] { f.Parse(lin); }, dng_error_unknown, bc.detail);
    }

    // Tables claiming more than the stream holds are refused before any
    // allocation of their claimed size.
    {
        parse_fixture f;
        f.Append(std::vector<uint16>{1, 2});
        f.IFD().fLinearizationTableCount = 0x40000000;
        dng_linearization_info lin;
        ExpectDngError([&] { f.Parse(lin); }, dng_error_end_of_file);
    }
    {
        parse_fixture f;
        f.Append(std::vector<real64>{1.0});
        f.IFD().fBlackLevelDeltaVType = ttDouble;
        f.IFD().fBlackLevelDeltaVCount = 2;
        dng_linearization_info lin;
        ExpectDngError([&] { f.Parse(lin); }, dng_error_end_of_file);
    }
    {
        parse_fixture f;
        f.info.fMainIndex = -1;
        dng_linearization_info lin;
        ExpectDngError([&] { f.Parse(lin); }, dng_error_bad_format);
    }
}

TEST(DngLinearize, TiledImagesAndThreadsGiveTheSameResult)
{
    // Raw tiles of 5 x 6 and stage 2 tiles of 4 x 4, offset by the active
    // area, force tiles that respect both patterns.
    const dng_rect raw(24, 30);
    const dng_rect active(3, 2, 23, 29);
    dng_linearization_info info;
    info.fActiveArea = active;
    info.fBlackLevelRepeatRows = 2;
    info.fBlackLevelRepeatCols = 2;
    info.fBlackLevel[0][0][0] = 60;
    info.fBlackLevel[0][1][0] = 61;
    info.fBlackLevel[1][0][0] = 62;
    info.fBlackLevel[1][1][0] = 63;
    info.fWhiteLevel[0] = 4095;

    dng_test::tiled_image src(raw, 1, ttShort, dng_rect(0, 0, 5, 6));
    for (int32 r = 0; r < raw.b; r++)
        for (int32 c = 0; c < raw.r; c++)
            *src.Layout().DirtyPixel_uint16(r, c) = (uint16)RawValue(r, c, 4095);

    auto reference = MakeImage(dng_rect(active.H(), active.W()), ttShort);
    {
        dng_host host;
        dng_linearize_image task(host, info, 0, true, src, *reference);
        host.RunAreaTask(task, active);
    }
    for (uint32 threads : {1u, 3u, 8u})
    {
        threaded_host host(threads);
        dng_test::tiled_image dst(dng_rect(active.H(), active.W()), 1, ttShort,
                                  dng_rect(0, 0, 4, 4));
        dng_linearize_image task(host, info, 0, true, src, dst);
        host.RunAreaTask(task, active, nullptr);
        EXPECT_EQ(dst.Outstanding(), 0);
        for (int32 r = 0; r < (int32)active.H(); r++)
            for (int32 c = 0; c < (int32)active.W(); c++)
                ASSERT_EQ(*dst.Layout().ConstPixel_uint16(r, c),
                          *reference->Buffer().ConstPixel_uint16(r, c))
                    << threads << " threads at " << r << "," << c;
    }
}

} // namespace
