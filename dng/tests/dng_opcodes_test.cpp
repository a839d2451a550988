// Opcode lists and opcodes: stored forms built here byte by byte (big-endian)
// must read and spool back unchanged; pixel results on small images are
// compared with values worked out by hand.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_bad_pixels.h"
#include "dng/dng_gain_map.h"
#include "dng/dng_host.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_misc_opcodes.h"
#include "dng/dng_opcode_list.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_vignette_opcode.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

// For errors whose text belongs to a lower layer.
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

// Big-endian byte builder.
struct Bytes
{
    std::vector<uint8> data;

    Bytes& u32(uint32 x)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back((uint8)(x >> shift));
        return *this;
    }
    Bytes& u16(uint16 x)
    {
        data.push_back((uint8)(x >> 8));
        data.push_back((uint8)x);
        return *this;
    }
    Bytes& f32(real32 x)
    {
        uint32 bits;
        std::memcpy(&bits, &x, 4);
        return u32(bits);
    }
    Bytes& f64(real64 x)
    {
        uint64 bits;
        std::memcpy(&bits, &x, 8);
        u32((uint32)(bits >> 32));
        return u32((uint32)bits);
    }
    Bytes& append(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    // Opcode header: ID, version, flags.
    Bytes& header(uint32 id, uint32 flags = 0, uint32 version = kOpcodeVersion_1_3)
    {
        return u32(id).u32(version).u32(flags);
    }
    Bytes& area(int32 t, int32 l, int32 b, int32 r, uint32 plane = 0, uint32 planes = 1,
                uint32 rowPitch = 1, uint32 colPitch = 1)
    {
        return u32(t).u32(l).u32(b).u32(r).u32(plane).u32(planes).u32(rowPitch).u32(colPitch);
    }
};

Bytes ListOf(const std::vector<Bytes>& records)
{
    Bytes list;
    list.u32((uint32)records.size());
    for (const Bytes& r : records)
        list.append(r);
    return list;
}

void Parse(dng_host& host, dng_opcode_list& list, const Bytes& bytes, uint32 byteCount)
{
    dng_stream stream(bytes.data.data(), (uint32)bytes.data.size());
    list.Parse(host, stream, byteCount, 0);
}

void Parse(dng_host& host, dng_opcode_list& list, const Bytes& bytes)
{
    Parse(host, list, bytes, (uint32)bytes.data.size());
}

std::vector<uint8> Spooled(dng_host& host, const dng_opcode_list& list)
{
    std::unique_ptr<dng_memory_block> block(list.Spool(host));
    if (!block)
        return {};
    const uint8* p = block->Buffer_uint8();
    return std::vector<uint8>(p, p + block->LogicalSize());
}

// --- Stored records --------------------------------------------------------

Bytes GainMapRecord()
{
    Bytes r;
    r.header(dngOpcode_GainMap, dng_opcode::kOpcodeOptional).u32(76 + 4 * 2 * 2 * 1);
    r.area(0, 0, 4, 4);
    r.u32(2).u32(2).f64(1.0).f64(1.0).f64(0.0).f64(0.0).u32(1);
    r.f32(1.0f).f32(2.0f).f32(3.0f).f32(4.0f);
    return r;
}

Bytes PolynomialRecord()
{
    Bytes r;
    r.header(dngOpcode_MapPolynomial).u32(44 + 8 * 3).area(0, 0, 2, 2, 0, 1, 1, 1);
    r.u32(3).f64(0.0).f64(1.5).f64(0.0).f64(0.0);
    return r;
}

Bytes DeltaPerRowRecord()
{
    Bytes r;
    r.header(dngOpcode_DeltaPerRow).u32(36 + 4 * 2).area(0, 0, 4, 3, 0, 1, 2, 1);
    r.u32(2).f32(100.0f).f32(-50.0f);
    return r;
}

Bytes ScalePerColumnRecord()
{
    Bytes r;
    r.header(dngOpcode_ScalePerColumn).u32(36 + 4 * 3).area(0, 0, 2, 3, 0, 1, 1, 1);
    r.u32(3).f32(1.0f).f32(2.0f).f32(0.5f);
    return r;
}

Bytes BadPixelListRecord()
{
    Bytes r;
    // Written sorted, so the spooled copy matches byte for byte.
    r.header(dngOpcode_FixBadPixelsList).u32(12 + 8 * 2 + 16 * 1).u32(1).u32(2).u32(1);
    r.u32(3).u32(4).u32(7).u32(2);
    r.u32(10).u32(10).u32(12).u32(11);
    return r;
}

Bytes TrimBoundsRecord()
{
    Bytes r;
    r.header(dngOpcode_TrimBounds).u32(16).u32(1).u32(2).u32(5).u32(6);
    return r;
}

Bytes VignetteRecord()
{
    Bytes r;
    r.header(dngOpcode_FixVignetteRadial).u32(56);
    r.f64(0.5).f64(-0.25).f64(0.0).f64(0.125).f64(0.0).f64(0.25).f64(0.75);
    return r;
}

Bytes MapTableRecord()
{
    Bytes r;
    r.header(dngOpcode_MapTable).u32(36 + 2 * 3).area(0, 0, 2, 2).u32(3).u16(7).u16(9).u16(65535);
    return r;
}

Bytes BadPixelConstantRecord()
{
    Bytes r;
    r.header(dngOpcode_FixBadPixelsConstant).u32(8).u32(0).u32(3);
    return r;
}

Bytes UnknownRecord(uint32 flags)
{
    Bytes r;
    r.header(200, flags).u32(5).u32(0xDEADBEEF);
    r.data.push_back(0x42);
    return r;
}

struct RecordCase
{
    const char* name;
    Bytes (*make)();
    uint32 id;
};

Bytes UnknownOptional()
{
    return UnknownRecord(dng_opcode::kOpcodeOptional);
}

const RecordCase kRecordCases[] = {
    {"GainMap", GainMapRecord, dngOpcode_GainMap},
    {"MapPolynomial", PolynomialRecord, dngOpcode_MapPolynomial},
    {"DeltaPerRow", DeltaPerRowRecord, dngOpcode_DeltaPerRow},
    {"ScalePerColumn", ScalePerColumnRecord, dngOpcode_ScalePerColumn},
    {"FixBadPixelsList", BadPixelListRecord, dngOpcode_FixBadPixelsList},
    {"TrimBounds", TrimBoundsRecord, dngOpcode_TrimBounds},
    {"FixVignetteRadial", VignetteRecord, dngOpcode_FixVignetteRadial},
    {"MapTable", MapTableRecord, dngOpcode_MapTable},
    {"FixBadPixelsConstant", BadPixelConstantRecord, dngOpcode_FixBadPixelsConstant},
    {"Unknown", UnknownOptional, 200},
};

// --- Images ----------------------------------------------------------------

std::unique_ptr<dng_image> MakeImage(uint32 rows, uint32 cols, uint32 planes, uint32 pixelType)
{
    return std::unique_ptr<dng_image>(new dng_simple_image(dng_rect(rows, cols), planes, pixelType,
                                                           gDefaultDNGMemoryAllocator));
}

dng_pixel_buffer Pixels(const dng_image& image)
{
    return static_cast<const dng_simple_image&>(image).Buffer();
}

void Fill16(dng_image& image, uint16 (*value)(int32 row, int32 col))
{
    dng_pixel_buffer b = Pixels(image);
    for (int32 r = b.fArea.t; r < b.fArea.b; ++r)
        for (int32 c = b.fArea.l; c < b.fArea.r; ++c)
            for (uint32 p = 0; p < b.fPlanes; ++p)
                *b.DirtyPixel_uint16(r, c, p) = value(r, c);
}

void FillFloat(dng_image& image, real32 value)
{
    dng_pixel_buffer b = Pixels(image);
    for (int32 r = b.fArea.t; r < b.fArea.b; ++r)
        for (int32 c = b.fArea.l; c < b.fArea.r; ++c)
            for (uint32 p = 0; p < b.fPlanes; ++p)
                *b.DirtyPixel_real32(r, c, p) = value;
}

uint16 At16(const dng_image& image, int32 r, int32 c, uint32 p = 0)
{
    return *Pixels(image).ConstPixel_uint16(r, c, p);
}

real32 AtFloat(const dng_image& image, int32 r, int32 c, uint32 p = 0)
{
    return *Pixels(image).ConstPixel_real32(r, c, p);
}

// Applies one opcode through a list of the given stage.
void ApplyOne(dng_host& host, dng_opcode_negative_state& negative, const Bytes& record,
              std::unique_ptr<dng_image>& image, uint32 stage = 1)
{
    dng_opcode_list list(stage);
    Parse(host, list, ListOf({record}));
    list.Apply(host, negative, image);
}

class OpcodeTest : public ::testing::Test
{
  protected:
    dng_host fHost;
    dng_opcode_negative_state fNegative;
};

// --- Stored form -----------------------------------------------------------

TEST_F(OpcodeTest, EveryKnownRecordSpoolsBackUnchanged)
{
    for (const RecordCase& c : kRecordCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes bytes = ListOf({c.make(), UnknownRecord(0)});
        dng_opcode_list list(2);
        Parse(fHost, list, bytes);
        ASSERT_EQ(list.Count(), 2u);
        EXPECT_EQ(list.Entry(0).OpcodeID(), c.id);
        EXPECT_EQ(list.Entry(0).Stage(), 2u);
        EXPECT_TRUE(list.Entry(0).WasReadFromFile());
        EXPECT_EQ(Spooled(fHost, list), bytes.data);
    }
}

TEST_F(OpcodeTest, ListByteCountMustMatchWhatTheOpcodesRead)
{
    Bytes bytes = ListOf({TrimBoundsRecord()});
    dng_opcode_list list(1);
    for (uint32 byteCount : {(uint32)bytes.data.size() - 4, (uint32)bytes.data.size() + 4})
        dng_test::ExpectDngError([&] { Parse(fHost, list, bytes, byteCount); },
                                 dng_error_bad_format, "Error parsing opcode list");

    // A count promising more opcodes than the bytes hold runs into the end.
    Bytes more = bytes;
    more.data[3] = 2;
    ExpectCode([&] { Parse(fHost, list, more); }, dng_error_end_of_file);

    // An empty list is just a zero count.
    Parse(fHost, list, Bytes().u32(0));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Spool(fHost), nullptr);
}

TEST_F(OpcodeTest, ParameterByteCountsAreChecked)
{
    struct Case
    {
        const char* name;
        Bytes record;
        dng_error_code code;
    };
    auto patchCount = [](Bytes r, uint32 count) {
        Bytes patched;
        patched.u32(count);
        std::copy(patched.data.begin(), patched.data.end(), r.data.begin() + 12);
        return r;
    };
    const Case cases[] = {
        {"trim", patchCount(TrimBoundsRecord(), 20), dng_error_bad_format},
        {"gain map", patchCount(GainMapRecord(), 80), dng_error_bad_format},
        {"polynomial", patchCount(PolynomialRecord(), 52), dng_error_bad_format},
        {"delta", patchCount(DeltaPerRowRecord(), 48), dng_error_bad_format},
        {"map table", patchCount(MapTableRecord(), 44), dng_error_bad_format},
        {"bad pixels", patchCount(BadPixelListRecord(), 40), dng_error_bad_format},
        {"constant", patchCount(BadPixelConstantRecord(), 12), dng_error_bad_format},
        {"vignette", patchCount(VignetteRecord(), 48), dng_error_bad_format},
        // An unknown opcode claiming more bytes than exist fails before
        // allocating them.
        {"unknown", patchCount(UnknownRecord(1), 0xFFFFFFF0), dng_error_end_of_file},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_opcode_list list(1);
        ExpectDngError([&] { Parse(fHost, list, ListOf({c.record})); }, c.code);
    }
}

TEST_F(OpcodeTest, BadFieldsAreRefused)
{
    struct Case
    {
        const char* name;
        Bytes record;
        dng_error_code code;
    };
    Bytes vignetteCentre;
    vignetteCentre.header(dngOpcode_FixVignetteRadial).u32(56);
    vignetteCentre.f64(1).f64(0).f64(0).f64(0).f64(0).f64(1.5).f64(0.5);

    Bytes zeroPitch;
    zeroPitch.header(dngOpcode_MapTable).u32(38).area(0, 0, 2, 2, 0, 1, 0, 1).u32(1).u16(1);

    Bytes emptyArea;
    emptyArea.header(dngOpcode_MapTable).u32(38).area(2, 0, 2, 2).u32(1).u16(1);

    Bytes deltaCount;
    deltaCount.header(dngOpcode_DeltaPerRow).u32(40).area(0, 0, 4, 3).u32(1).f32(1);

    Bytes degree9;
    degree9.header(dngOpcode_MapPolynomial).u32(44 + 72).area(0, 0, 2, 2).u32(9);
    for (int i = 0; i < 10; ++i)
        degree9.f64(0);

    Bytes zeroSpacing;
    zeroSpacing.header(dngOpcode_GainMap).u32(76 + 16).area(0, 0, 4, 4);
    zeroSpacing.u32(2).u32(2).f64(0.0).f64(1.0).f64(0.0).f64(0.0).u32(1);
    for (int i = 0; i < 4; ++i)
        zeroSpacing.f32(1);

    Bytes hugeGainMap;
    hugeGainMap.header(dngOpcode_GainMap).u32(76).area(0, 0, 4, 4);
    hugeGainMap.u32(30000).u32(30000).f64(1.0).f64(1.0).f64(0.0).f64(0.0).u32(1);

    Bytes hugeList;
    hugeList.header(dngOpcode_FixBadPixelsList).u32(12 + 8 * 0x10000000u).u32(0).u32(0x10000000u).u32(0);

    Bytes overflowList;
    overflowList.header(dngOpcode_FixBadPixelsList).u32(12).u32(0).u32(0x40000000u).u32(0);

    const Case cases[] = {
        {"vignette centre", vignetteCentre, dng_error_bad_format},
        {"zero pitch", zeroPitch, dng_error_bad_format},
        {"empty area", emptyArea, dng_error_bad_format},
        {"delta count", deltaCount, dng_error_bad_format},
        {"degree 9", degree9, dng_error_bad_format},
        {"zero spacing", zeroSpacing, dng_error_bad_format},
        {"gain map larger than the stream", hugeGainMap, dng_error_end_of_file},
        {"bad pixel list larger than the stream", hugeList, dng_error_end_of_file},
        {"bad pixel count overflow", overflowList, dng_error_overflow},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_opcode_list list(1);
        ExpectCode([&] { Parse(fHost, list, ListOf({c.record})); }, c.code);
    }
}

// --- Applying lists --------------------------------------------------------

TEST_F(OpcodeTest, UnknownOpcodesAreSkippedWhenOptionalAndFailOtherwise)
{
    auto image = MakeImage(2, 2, 1, 3);
    Fill16(*image, [](int32, int32) -> uint16 { return 5; });

    dng_opcode_list optional(1);
    Parse(fHost, optional, ListOf({UnknownRecord(dng_opcode::kOpcodeOptional)}));
    optional.Apply(fHost, fNegative, image);
    EXPECT_EQ(At16(*image, 1, 1), 5);

    dng_opcode_list required(1);
    Parse(fHost, required, ListOf({UnknownRecord(0)}));
    ExpectDngError([&] { required.Apply(fHost, fNegative, image); }, dng_error_bad_format);
}

TEST_F(OpcodeTest, NewerVersionsAreSkippedOrRefused)
{
    struct Case
    {
        uint32 version;
        uint32 flags;
        bool fromFile;
        int expect; // 1 applied, 0 skipped, -1 throws
    };
    const Case cases[] = {
        {0x01070100, 0, true, 1},
        {0x01070101, dng_opcode::kOpcodeOptional, true, 0},
        {0x01070101, 0, true, -1},
        {0x01070101, 0, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        std::unique_ptr<dng_opcode> opcode;
        Bytes record;
        record.header(dngOpcode_TrimBounds, c.flags, c.version).u32(16).u32(0).u32(0).u32(1).u32(1);
        if (c.fromFile)
        {
            dng_stream stream(record.data.data() + 4, (uint32)record.data.size() - 4);
            TempBigEndian big(stream);
            opcode.reset(new dng_opcode_TrimBounds(stream));
        }
        else
        {
            // Built in memory: the version test does not apply.
            struct Newer : dng_opcode
            {
                Newer() : dng_opcode(99, 0x01070101, 0) {}
                void Apply(dng_host&, dng_opcode_negative_state&, std::unique_ptr<dng_image>&) override {}
            };
            opcode.reset(new Newer);
        }
        const dng_rect bounds(2, 2);
        if (c.expect < 0)
            ExpectDngError([&] { opcode->AboutToApply(fHost, fNegative, bounds, 1); },
                           dng_error_bad_format);
        else
            EXPECT_EQ(opcode->AboutToApply(fHost, fNegative, bounds, 1), c.expect == 1);
    }
}

TEST_F(OpcodeTest, PreviewSkippableOpcodesAreLeftOutOfPreviews)
{
    Bytes record;
    record.header(dngOpcode_TrimBounds, dng_opcode::kOpcodePreviewSkippable)
        .u32(16).u32(0).u32(0).u32(1).u32(2);

    for (bool preview : {false, true})
    {
        SCOPED_TRACE(preview);
        dng_host host;
        host.SetForPreview(preview);
        dng_opcode_negative_state negative;
        auto image = MakeImage(3, 3, 1, 3);
        ApplyOne(host, negative, record, image);
        EXPECT_EQ(negative.fIsPreview, preview);
        EXPECT_EQ(image->Bounds(), preview ? dng_rect(3, 3) : dng_rect(1, 2));
    }
}

TEST_F(OpcodeTest, ListBookkeeping)
{
    dng_opcode_list list(3);
    EXPECT_EQ(list.MinVersion(true), 0u);

    Bytes optionalNew;
    optionalNew.header(300, dng_opcode::kOpcodeOptional, 0x01060000).u32(0);
    Bytes requiredOld;
    requiredOld.header(301, 0, 0x01040000).u32(0);
    Parse(fHost, list, ListOf({optionalNew, requiredOld}));
    EXPECT_EQ(list.MinVersion(true), 0x01060000u);
    EXPECT_EQ(list.MinVersion(false), 0x01040000u);

    dng_test::ExpectDngError([&] { list.Remove(2); }, dng_error_unknown,
                             "Index out of range in dng_opcode_list::Remove");
    list.Remove(1);
    EXPECT_EQ(list.MinVersion(false), 0u);

    // Scales of 1 or with a zero denominator change nothing; 0/2 fails.
    list.Scale(dng_urational(3, 3));
    list.Scale(dng_urational(5, 0));
    dng_test::ExpectDngError([&] { list.Scale(dng_urational(0, 2)); }, dng_error_unknown,
                             "Bad scale factor in dng_opcode_list::Scale");

    std::unique_ptr<dng_image> none;
    dng_test::ExpectDngError([&] { list.Apply(fHost, fNegative, none); }, dng_error_unknown,
                             "Bad image in dng_opcode_list::Apply");

    // An opcode with ID 0 makes the list always-apply: no stored form.
    dng_opcode_list always(1);
    Bytes zero;
    zero.header(0, dng_opcode::kOpcodeOptional).u32(0);
    Parse(fHost, always, ListOf({zero, zero}));
    EXPECT_TRUE(always.AlwaysApply());
    ExpectDngError([&] { always.Spool(fHost); }, dng_error_unknown);
    always.Remove(0);
    EXPECT_TRUE(always.AlwaysApply());
    always.Remove(0);
    EXPECT_FALSE(always.AlwaysApply());
}

TEST_F(OpcodeTest, FingerprintSkipsParametersOfIdZero)
{
    dng_opcode_list list(1);
    Bytes zero;
    zero.header(0, 1).u32(4).u32(7);
    Parse(fHost, list, ListOf({zero, TrimBoundsRecord()}));

    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    TempBigEndian big(stream);
    list.FingerprintToStream(stream);
    std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(gDefaultDNGMemoryAllocator));

    Bytes expected;
    expected.u32(2).header(0, 1).append(TrimBoundsRecord());
    ASSERT_EQ(block->LogicalSize(), expected.data.size());
    EXPECT_EQ(0, std::memcmp(block->Buffer(), expected.data.data(), expected.data.size()));
}

// --- Area spec -------------------------------------------------------------

TEST(AreaSpecTest, AffectedArea)
{
    struct Case
    {
        dng_rect area;
        uint32 rowPitch, colPitch;
        dng_rect tile;
        dng_rect expected;
    };
    const Case cases[] = {
        // Rows 0..9 every third; a tile over rows 4..19 selects rows 6 and 9.
        {dng_rect(0, 0, 10, 10), 3, 1, dng_rect(4, 0, 20, 10), dng_rect(6, 0, 10, 10)},
        {dng_rect(0, 0, 10, 10), 1, 4, dng_rect(0, 1, 10, 9), dng_rect(0, 4, 10, 9)},
        {dng_rect(0, 0, 10, 10), 3, 1, dng_rect(10, 0, 20, 10), dng_rect()},
        // Between two selected rows.
        {dng_rect(0, 0, 10, 10), 5, 1, dng_rect(1, 0, 4, 10), dng_rect()},
        {dng_rect(), 1, 1, dng_rect(1, 2, 3, 4), dng_rect(1, 2, 3, 4)},
    };
    for (const Case& c : cases)
    {
        const dng_area_spec spec(c.area, 0, 1, c.rowPitch, c.colPitch);
        EXPECT_EQ(spec.AffectedArea(c.tile), c.expected);
    }
}

TEST(AreaSpecTest, ReadReducesPitchesAndScales)
{
    Bytes bytes;
    bytes.area(0, 0, 4, 6, 1, 2, 9, 2);
    dng_stream stream(bytes.data.data(), (uint32)bytes.data.size());
    TempBigEndian big(stream);
    dng_area_spec spec;
    spec.Read(stream);
    EXPECT_EQ(spec.RowPitch(), 4u);
    EXPECT_EQ(spec.RowCount(), 1u);
    EXPECT_EQ(spec.ColumnCount(), 3u);

    spec.Scale(dng_urational(1, 2));
    EXPECT_EQ(spec.ScaledArea(), dng_rect(0, 0, 2, 3));
    dng_test::ExpectDngError([&] { spec.Scale(dng_urational(0, 1)); }, dng_error_unknown,
                             "invalid scale in dng_area_spec::Scale");
}

// --- Pixel results ---------------------------------------------------------

TEST_F(OpcodeTest, TrimBoundsTrimsOrRefuses)
{
    auto image = MakeImage(8, 8, 1, 3);
    ApplyOne(fHost, fNegative, TrimBoundsRecord(), image);
    EXPECT_EQ(image->Bounds(), dng_rect(4, 4));

    Bytes outside;
    outside.header(dngOpcode_TrimBounds).u32(16).u32(0).u32(0).u32(5).u32(9);
    ExpectDngError([&] { ApplyOne(fHost, fNegative, outside, image); }, dng_error_bad_format);
    EXPECT_EQ(image->Bounds(), dng_rect(4, 4));
}

TEST_F(OpcodeTest, MapTableMapsEveryValue)
{
    // Two entries: 0 maps to 10, everything from 1 upward to 20.
    Bytes record;
    record.header(dngOpcode_MapTable).u32(40).area(0, 0, 2, 3, 0, 1, 1, 2).u32(2).u16(10).u16(20);
    auto image = MakeImage(3, 3, 1, 3);
    Fill16(*image, [](int32 r, int32 c) -> uint16 { return (uint16)(r * 3 + c); });
    ApplyOne(fHost, fNegative, record, image);

    const uint16 expected[3][3] = {{10, 1, 20}, {20, 4, 20}, {6, 7, 8}};
    for (int32 r = 0; r < 3; ++r)
        for (int32 c = 0; c < 3; ++c)
            EXPECT_EQ(At16(*image, r, c), expected[r][c]) << r << "," << c;
}

TEST_F(OpcodeTest, MapTableKeepsBlackAtLaterStages)
{
    // Identity-like table doubling values; at stage 2 with black 1000 the
    // black value stays black.
    std::vector<uint16> table(65536);
    for (uint32 i = 0; i < 65536; ++i)
        table[i] = (uint16)Min_uint32(i * 2, 65535);
    dng_opcode_MapTable opcode(fHost, dng_area_spec(dng_rect(1, 1)), table.data(), 65536);
    opcode.SetStage(2);
    fNegative.fStage3BlackLevel = 1000;

    auto image = MakeImage(1, 1, 1, 3);
    Fill16(*image, [](int32, int32) -> uint16 { return 1000; });
    opcode.Apply(fHost, fNegative, image);
    EXPECT_EQ(At16(*image, 0, 0), 1000);

    dng_test::ExpectDngError(
        [&] { dng_opcode_MapTable(fHost, dng_area_spec(), table.data(), 0); }, dng_error_unknown);
}

TEST_F(OpcodeTest, MapPolynomialDegreeAndValues)
{
    const real64 c[4] = {0.5, 1.0, 0.0, 0.0};
    dng_opcode_MapPolynomial fromParameters(dng_area_spec(dng_rect(1, 1)), 3, c);
    EXPECT_EQ(fromParameters.Degree(), 1u);

    // A caller's degree above 8 is refused before any coefficient is read.
    const real64 ten[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ExpectDngError([&] { dng_opcode_MapPolynomial(dng_area_spec(dng_rect(1, 1)), 9, ten); },
                   dng_error_unknown, "MapPolynomial degree above 8");
    EXPECT_EQ(dng_opcode_MapPolynomial(dng_area_spec(dng_rect(1, 1)), 8, ten).Degree(), 0u);

    dng_opcode_list list(1);
    Parse(fHost, list, ListOf({PolynomialRecord()}));
    EXPECT_EQ(static_cast<dng_opcode_MapPolynomial&>(list.Entry(0)).Degree(), 3u);

    // 1.5 x at stage 1 on 16-bit samples: 1000 becomes 1500, 50000 clips.
    auto image = MakeImage(2, 2, 1, 3);
    Fill16(*image, [](int32 r, int32) -> uint16 { return r ? 50000 : 1000; });
    list.Apply(fHost, fNegative, image);
    EXPECT_EQ(At16(*image, 0, 0), 1500);
    EXPECT_EQ(At16(*image, 0, 1), 1500);
    EXPECT_EQ(At16(*image, 1, 1), 65535);

    auto bytes = MakeImage(1, 1, 1, 1);
    ExpectDngError([&] { list.Apply(fHost, fNegative, bytes); }, dng_error_bad_format);
}

TEST_F(OpcodeTest, DeltaPerRowAddsScaledValues)
{
    // Rows 0 and 2 of columns 0..2 get +100 and -50 (16-bit units).
    auto image = MakeImage(4, 4, 1, 3);
    Fill16(*image, [](int32 r, int32) -> uint16 { return r == 0 ? 65500 : 1000; });
    ApplyOne(fHost, fNegative, DeltaPerRowRecord(), image);

    const uint16 expected[4][4] = {{65535, 65535, 65535, 65500},
                                   {1000, 1000, 1000, 1000},
                                   {950, 950, 950, 1000},
                                   {1000, 1000, 1000, 1000}};
    for (int32 r = 0; r < 4; ++r)
        for (int32 c = 0; c < 4; ++c)
            EXPECT_EQ(At16(*image, r, c), expected[r][c]) << r << "," << c;
}

TEST_F(OpcodeTest, ScalePerColumnKeepsBlack)
{
    fNegative.fStage3BlackLevel = 4096;
    const real32 black = 4096.0f / 65535.0f;
    auto image = MakeImage(2, 3, 1, 11);
    FillFloat(*image, black);
    dng_pixel_buffer b = Pixels(*image);
    *b.DirtyPixel_real32(1, 0) = 0.5f;
    *b.DirtyPixel_real32(1, 1) = 0.5f;
    *b.DirtyPixel_real32(1, 2) = 0.5f;

    ApplyOne(fHost, fNegative, ScalePerColumnRecord(), image, 2);

    const real32 scales[3] = {1.0f, 2.0f, 0.5f};
    for (int32 c = 0; c < 3; ++c)
    {
        EXPECT_FLOAT_EQ(AtFloat(*image, 0, c), black);
        EXPECT_NEAR(AtFloat(*image, 1, c), std::min((0.5f - black) * scales[c] + black, 1.0f),
                    1e-6);
    }
}

TEST_F(OpcodeTest, GainMapInterpolatesBilinearly)
{
    dng_opcode_list list(1);
    Parse(fHost, list, ListOf({GainMapRecord()}));
    const dng_gain_map& map = static_cast<dng_opcode_GainMap&>(list.Entry(0)).GainMap();

    // Grid points at 0 and 1 of a 4x4 image; gains 1 2 / 3 4.
    const dng_rect bounds(4, 4);
    struct Case
    {
        int32 row, col;
        real32 gain;
    };
    // Pixel centre (y + 0.5) / 4 is the grid position.
    const Case cases[] = {
        {0, 0, 1.0f + 1.0f * 0.125f + 2.0f * 0.125f},
        {1, 2, 1.0f + 1.0f * 0.625f + 2.0f * 0.375f},
        {3, 3, 1.0f + 1.0f * 0.875f + 2.0f * 0.875f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(map.GainAt(c.row, c.col, 0, bounds), c.gain, 1e-6)
            << c.row << "," << c.col;

    // The middle of the image gets the average of the four gains.
    EXPECT_NEAR(map.GainAt(2, 2, 0, dng_rect(0, 0, 5, 5)), 2.5f, 1e-6);

    auto image = MakeImage(4, 4, 1, 11);
    FillFloat(*image, 0.25f);
    list.Apply(fHost, fNegative, image);
    for (int32 r = 0; r < 4; ++r)
        for (int32 c = 0; c < 4; ++c)
            EXPECT_NEAR(AtFloat(*image, r, c),
                        std::min(0.25f * map.GainAt(r, c, 0, bounds), 1.0f), 1e-6);
}

TEST_F(OpcodeTest, GainMapEdgesPlanesAndBlack)
{
    // One grid point per plane: constant gains whatever spacing and origin
    // say; the third image plane reuses the last map plane.
    std::unique_ptr<dng_gain_map> map(new dng_gain_map(
        gDefaultDNGMemoryAllocator, dng_point(1, 1), dng_point_real64(1, 1),
        dng_point_real64(0, 0), 2));
    map->Entry(0, 0, 0) = 2.0f;
    map->Entry(0, 0, 1) = 8.0f;
    dng_opcode_GainMap opcode(dng_area_spec(dng_rect(0, 0, 3, 3), 0, 3), map);

    auto image = MakeImage(3, 3, 3, 11);
    FillFloat(*image, 0.2f);
    opcode.Apply(fHost, fNegative, image);
    EXPECT_FLOAT_EQ(AtFloat(*image, 1, 1, 0), 0.4f);
    EXPECT_FLOAT_EQ(AtFloat(*image, 1, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(AtFloat(*image, 2, 2, 2), 1.0f);

    // At stage 2 the black level stays black whatever the gain.
    fNegative.fStage3BlackLevel = 2000;
    opcode.SetStage(2);
    const real32 black = 2000.0f / 65535.0f;
    FillFloat(*image, black);
    opcode.Apply(fHost, fNegative, image);
    EXPECT_NEAR(AtFloat(*image, 0, 0, 0), black, 1e-7);
}

TEST_F(OpcodeTest, GainMapIsContinuousAcrossTiles)
{
    // Wider than one processing tile (256), so segments restart per tile.
    std::unique_ptr<dng_gain_map> map(new dng_gain_map(
        gDefaultDNGMemoryAllocator, dng_point(3, 4), dng_point_real64(0.4, 0.3),
        dng_point_real64(0.1, 0.05), 1));
    for (uint32 r = 0; r < 3; ++r)
        for (uint32 c = 0; c < 4; ++c)
            map->Entry(r, c, 0) = 1.0f + 0.1f * (real32)(r * 4 + c);
    const dng_rect bounds(5, 600);
    dng_opcode_GainMap opcode(dng_area_spec(bounds, 0, 1, 2, 3), map);
    const dng_gain_map& gains = opcode.GainMap();

    auto image = MakeImage(5, 600, 1, 11);
    FillFloat(*image, 0.5f);
    opcode.Apply(fHost, fNegative, image);
    for (int32 r = 0; r < 5; ++r)
        for (int32 c = 0; c < 600; ++c)
        {
            const bool selected = r % 2 == 0 && c % 3 == 0;
            const real32 expected =
                selected ? std::min(0.5f * gains.GainAt(r, c, 0, bounds), 1.0f) : 0.5f;
            ASSERT_NEAR(AtFloat(*image, r, c), expected, 2e-5) << r << "," << c;
        }
}

TEST_F(OpcodeTest, FixBadPixelsConstant)
{
    // Phase 0: (0, 0) is a diagonal site. Value 0 marks bad pixels.
    auto image = MakeImage(6, 6, 1, 3);
    Fill16(*image, [](int32 r, int32 c) -> uint16 { return (uint16)(100 + 10 * r + c); });
    dng_pixel_buffer b = Pixels(*image);
    *b.DirtyPixel_uint16(2, 2) = 0; // diagonal site
    *b.DirtyPixel_uint16(3, 3) = 0; // one of its diagonal neighbours
    *b.DirtyPixel_uint16(2, 3) = 0; // axial site

    dng_opcode_FixBadPixelsConstant opcode(0x10000, 0);
    opcode.Apply(fHost, fNegative, image);

    // (2,2): neighbours 111, 113, 131 usable -> (355 + 1) / 3 = 118.
    EXPECT_EQ(At16(*image, 2, 2), 118);
    // (3,3): (2,2) is bad too; 124, 142, 144 -> (410 + 1) / 3 = 137.
    EXPECT_EQ(At16(*image, 3, 3), 137);
    // (2,3): axial neighbours 103, 143, 121, 125 -> 123.
    EXPECT_EQ(At16(*image, 2, 3), 123);
    EXPECT_EQ(At16(*image, 1, 1), 111);

    // Phase 1 makes (0, 0) an axial site.
    auto axial = MakeImage(6, 6, 1, 3);
    Fill16(*axial, [](int32 r, int32 c) -> uint16 { return (uint16)(100 + 10 * r + c); });
    dng_pixel_buffer a = Pixels(*axial);
    *a.DirtyPixel_uint16(2, 2) = 7;
    dng_opcode_FixBadPixelsConstant phase1(7, 1);
    phase1.Apply(fHost, fNegative, axial);
    EXPECT_EQ(At16(*axial, 2, 2), (102 + 142 + 120 + 124 + 2) / 4);

    auto planes = MakeImage(6, 6, 2, 3);
    ExpectDngError([&] { opcode.Apply(fHost, fNegative, planes); }, dng_error_bad_format);
}

TEST_F(OpcodeTest, FixBadPixelsListMarginsAndRules)
{
    struct Case
    {
        std::vector<dng_point> points;
        std::vector<dng_rect> rects;
        int32 margin;
    };
    const Case margins[] = {
        {{}, {dng_rect(4, 4, 5, 5)}, 4},
        {{dng_point(4, 4)}, {}, 2},
        {{dng_point(4, 4)}, {dng_rect(8, 8, 9, 9)}, 6},
        {{}, {}, 0},
    };
    for (const Case& c : margins)
    {
        std::unique_ptr<dng_bad_pixel_set> set(new dng_bad_pixel_set);
        for (auto& p : c.points)
            set->AddPoint(p);
        for (auto& r : c.rects)
            set->AddRect(r);
        dng_opcode_FixBadPixelsList opcode(set, 0);
        EXPECT_EQ(opcode.SourceArea(dng_rect(10, 10, 20, 20), dng_rect(100, 100)),
                  dng_rect(10 - c.margin, 10 - c.margin, 20 + c.margin, 20 + c.margin));
    }

    // Points two columns apart are neighbours; three apart are not.
    std::unique_ptr<dng_bad_pixel_set> set(new dng_bad_pixel_set);
    set->AddPoint(dng_point(5, 5));
    set->AddPoint(dng_point(5, 7));
    set->AddPoint(dng_point(9, 5));
    set->AddPoint(dng_point(9, 8));
    dng_opcode_FixBadPixelsList opcode(set, 0);
    EXPECT_FALSE(opcode.NoBadNeighbour(0, 2));
    EXPECT_FALSE(opcode.NoBadNeighbour(1, 2));
    EXPECT_TRUE(opcode.NoBadNeighbour(2, 2));
    EXPECT_TRUE(opcode.NoBadNeighbour(3, 2));
}

TEST_F(OpcodeTest, FixBadPixelsListRepairsFlatAndRampImages)
{
    // A flat image: every rule must give back the flat value.
    std::unique_ptr<dng_bad_pixel_set> set(new dng_bad_pixel_set);
    set->AddPoint(dng_point(10, 10));                 // lone
    set->AddPoint(dng_point(0, 3));                   // at the edge: clustered
    set->AddPoint(dng_point(15, 15));                 // two apart: clustered
    set->AddPoint(dng_point(15, 17));
    set->AddRect(dng_rect(4, 20, 12, 21));            // one column
    set->AddRect(dng_rect(25, 3, 26, 14));            // one row
    set->AddRect(dng_rect(30, 30, 33, 33));           // block
    dng_opcode_FixBadPixelsList opcode(set, 2);

    auto image = MakeImage(40, 40, 1, 3);
    Fill16(*image, [](int32, int32) -> uint16 { return 1234; });
    dng_pixel_buffer b = Pixels(*image);
    const auto& pixels = opcode.BadPixels();
    for (uint32 i = 0; i < pixels.PointCount(); ++i)
        *b.DirtyPixel_uint16(pixels.Point(i).v, pixels.Point(i).h) = 60000;
    for (uint32 i = 0; i < pixels.RectCount(); ++i)
        b.SetConstant(pixels.Rect(i), 0, 1, 9);

    opcode.Apply(fHost, fNegative, image);
    for (int32 r = 0; r < 40; ++r)
        for (int32 c = 0; c < 40; ++c)
            ASSERT_EQ(At16(*image, r, c), 1234) << r << "," << c;

    // A vertical ramp: a bad column away from the edges is rebuilt exactly
    // (the horizontal direction has no gradient).
    std::unique_ptr<dng_bad_pixel_set> column(new dng_bad_pixel_set);
    column->AddRect(dng_rect(2, 6, 10, 7));
    dng_opcode_FixBadPixelsList columnOpcode(column, 0);
    auto ramp = MakeImage(12, 12, 1, 3);
    Fill16(*ramp, [](int32 r, int32 c) -> uint16 { return c == 6 ? 0 : (uint16)(1000 + 100 * r); });
    columnOpcode.Apply(fHost, fNegative, ramp);
    for (int32 r = 2; r < 10; ++r)
        EXPECT_EQ(At16(*ramp, r, 6), 1000 + 100 * r) << r;

    // A clustered point with no usable neighbour keeps its value.
    std::unique_ptr<dng_bad_pixel_set> alone(new dng_bad_pixel_set);
    alone->AddPoint(dng_point(0, 0));
    alone->AddRect(dng_rect(0, 0, 3, 3));
    dng_opcode_FixBadPixelsList aloneOpcode(alone, 1);
    auto tiny = MakeImage(3, 3, 1, 3);
    Fill16(*tiny, [](int32 r, int32 c) -> uint16 { return (uint16)(r * 3 + c); });
    aloneOpcode.Apply(fHost, fNegative, tiny);
    EXPECT_EQ(At16(*tiny, 0, 0), 0);
}

// ---- Bad-pixel direction rules on images with structure ---------------------
//
// A reference of the directional repairs written out from their tables. On
// flat or ramp images every direction agrees, so only an image with curved,
// direction-dependent detail shows a wrong gradient term or a wrong choice.

namespace badpix
{

// |V(r1,c1) - V(r2,c2)|
struct term
{
    int r1, c1, r2, c2;
    int weight = 1;
};

struct direction
{
    int er1, ec1, er2, ec2; // the estimate's two samples
    bool withDetail;        // the vertical detail term 2a is added
    std::vector<term> gradient;
};

using sample_fn = std::function<int32(int dr, int dc)>;

int64 Choose(const std::vector<direction>& dirs, const sample_fn& V, int32 detail)
{
    std::vector<int64> grad;
    for (const direction& d : dirs)
    {
        int64 g = 0;
        for (const term& t : d.gradient)
            g += (int64)t.weight * std::abs(V(t.r1, t.c1) - V(t.r2, t.c2));
        grad.push_back(g);
    }
    const int64 g = *std::min_element(grad.begin(), grad.end());
    const int64 limit = g + g / 2;
    int64 sum = 0;
    int64 n = 0;
    for (size_t i = 0; i < dirs.size(); ++i)
        if (grad[i] <= limit)
        {
            sum += V(dirs[i].er1, dirs[i].ec1) + V(dirs[i].er2, dirs[i].ec2) +
                   (dirs[i].withDetail ? 2 * (int64)detail : 0);
            ++n;
        }
    return (sum + n) / (2 * n);
}

const std::vector<direction> kLoneDiagonal = {
    {-1, 1, 1, -1, false, {{0, 1, 2, -1}, {-1, 0, 1, -2}, {-2, 1, 0, -1}, {-1, 1, 1, -1}, {-2, 0, 0, -2}, {-1, 2, 1, 0}, {0, 2, 2, 0}}},
    {-2, 0, 2, 0, false, {{-2, 0, 2, 0}, {-1, -1, 1, -1}, {-2, 1, 0, 1}, {-1, 1, 1, 1}, {0, -1, -2, -1}, {0, -1, 2, -1}, {0, 1, 2, 1}}},
    {-1, -1, 1, 1, false, {{0, -2, 2, 0}, {-1, -2, 1, 0}, {-2, 0, 0, 2}, {-1, -1, 1, 1}, {0, 1, -2, -1}, {1, 2, -1, 0}, {0, -1, 2, 1}}},
    {0, -2, 0, 2, false, {{1, -1, 1, 1}, {-1, 2, -1, 0}, {-1, -1, -1, 1}, {0, -2, 0, 2}, {-1, -2, -1, 0}, {1, -2, 1, 0}, {1, 0, 1, 2}}},
};

const std::vector<direction> kLoneAxial = {
    {-2, 2, 2, -2, false, {{0, 2, 2, 0}, {-2, 0, 0, -2}, {-1, 0, 1, -2}, {-2, 1, 0, -1}, {0, 1, 2, -1}, {-1, 2, 1, 0}, {-1, 1, 1, -1}, {-2, 2, 2, -2}}},
    {-2, 0, 2, 0, false, {{0, 1, 2, 1}, {0, -1, -2, -1}, {-1, -1, 1, -1}, {-2, 1, 0, 1}, {-2, 0, 2, 0}, {-1, 1, 1, 1}, {-1, 0, 1, 0}, {0, -1, 2, -1}}},
    {-2, -2, 2, 2, false, {{-2, -2, 2, 2}, {0, 1, -2, -1}, {-1, -2, 1, 0}, {-2, 0, 0, 2}, {0, -1, 2, 1}, {-1, 0, 1, 2}, {-1, -1, 1, 1}, {0, -2, 2, 0}}},
    {0, -2, 0, 2, false, {{1, 0, 1, 2}, {-1, -2, -1, 0}, {-1, 2, -1, 0}, {-1, -1, -1, 1}, {1, -1, 1, 1}, {0, -2, 0, 2}, {0, -1, 0, 1}, {1, -2, 1, 0}}},
};

const std::vector<direction> kColumnAxial = {
    {0, -2, 0, 2, false, {{1, 1, 1, -1}, {0, 2, 0, -2}, {-1, 2, -1, -2}, {-1, 1, -1, -1}, {1, 2, 1, -2}}},
    {-2, -2, 2, 2, false, {{3, 1, 1, -1}, {2, 2, -2, -2}, {0, 1, -2, -1}, {-1, 1, -3, -1}, {2, 1, 0, -1}, {1, 1, -1, -1}}},
    {-2, 2, 2, -2, false, {{1, -1, -1, 1}, {2, -2, -2, 2}, {0, -1, -2, 1}, {-1, -1, -3, 1}, {2, -1, 0, 1}, {3, -1, 1, 1}}},
    {-4, -2, 4, 2, false, {{2, 1, -2, -1}, {3, 1, -1, -1}, {-4, -1, 0, 1}, {1, 1, -3, -1}, {0, -1, 4, 1}, {4, 2, -4, -2}}},
    {-4, 2, 4, -2, false, {{2, -1, -2, 1}, {3, -1, -1, 1}, {-4, 1, 0, -1}, {1, -1, -3, 1}, {0, 1, 4, -1}, {4, -2, -4, 2}}},
    {-2, -4, 2, 4, false, {{1, 2, -1, -2}, {-1, -1, 1, 3}, {0, 3, -2, -1}, {-1, -3, 1, 1}, {2, 1, 0, -3}, {2, 4, -2, -4}}},
    {-2, 4, 2, -4, false, {{1, -2, -1, 2}, {-1, 3, 1, -1}, {0, -3, -2, 1}, {-1, 1, 1, -3}, {2, -1, 0, 3}, {2, -4, -2, 4}}},
};

const std::vector<direction> kColumnDiagonal = {
    {0, -2, 0, 2, false, {{-2, 1, -2, -1}, {-1, 1, -1, -1}, {0, 1, 0, -1}, {0, 2, 0, -2, 2}, {2, 1, 2, -1}, {1, 1, 1, -1}}},
    {-1, -1, 1, 1, true, {{1, 1, -2, -2}, {1, 1, -1, -1}, {0, 1, -2, -1}, {-1, 1, -3, -1}, {2, 1, 0, -1}, {2, 2, -1, -1}, {3, 1, 1, -1}}},
    {-1, 1, 1, -1, true, {{1, -1, -2, 2}, {1, -1, -1, 1}, {0, -1, -2, 1}, {-1, -1, -3, 1}, {2, -1, 0, 1}, {2, -2, -1, 1}, {3, -1, 1, 1}}},
    {-3, -1, 3, 1, true, {{3, -1, 0, -2}, {3, 1, -3, -1}, {-2, -1, 4, 1}, {-4, -1, 2, 1}, {2, 2, -1, 1}, {1, -1, -2, -2}, {0, 2, -3, 1}}},
    {-3, 1, 3, -1, true, {{3, 1, 0, 2}, {3, -1, -3, 1}, {-2, 1, 4, -1}, {-4, 1, 2, -1}, {2, -2, -1, -1}, {1, 1, -2, 2}, {0, -2, -3, -1}}},
    {-1, -3, 1, 3, true, {{-1, -4, 1, 2}, {1, 3, -1, -3}, {-1, -2, 1, 4}, {1, 1, 0, -2}, {1, -1, 0, -4}, {0, 4, -1, 1}, {0, 2, -1, -1}}},
    {-1, 3, 1, -3, true, {{-1, 4, 1, -2}, {1, -1, 0, 2}, {1, 1, 0, 4}, {0, -4, -1, -1}, {0, -2, -1, 1}, {-1, 2, 1, -4}, {1, -3, -1, 3}}},
};

bool Diagonal(int32 row, int32 col, uint32 phase)
{
    return ((row + col + (int32)phase + (int32)(phase / 2)) & 1) == 0;
}

int64 Lone(const sample_fn& V, bool diagonal)
{
    return Choose(diagonal ? kLoneDiagonal : kLoneAxial, V, 0);
}

int64 Column(const sample_fn& V, bool diagonal)
{
    if (!diagonal)
    {
        const int64 lo = std::min(V(0, -2), V(0, 2));
        const int64 hi = std::max(V(0, -2), V(0, 2));
        return std::clamp(Choose(kColumnAxial, V, 0), lo, hi);
    }
    int64 a = 4 * (V(-2, -2) + V(-2, 2) + V(2, -2) + V(2, 2)) + 8 * (V(0, -2) + V(0, 2)) -
              (V(-3, -3) + V(-3, -1) + V(-3, 1) + V(-3, 3)) - (V(3, -3) + V(3, -1) + V(3, 1) + V(3, 3)) -
              3 * (V(-1, -3) + V(-1, -1) + V(-1, 1) + V(-1, 3) + V(1, -3) + V(1, -1) + V(1, 1) + V(1, 3)) + 16;
    a = a >= 0 ? a / 32 : -((-a + 31) / 32); // floor division
    const int64 lowest = std::min({V(-1, -1), V(-1, 1), V(1, -1), V(1, 1)});
    const int64 highest = std::max({V(-1, -1), V(-1, 1), V(1, -1), V(1, 1)});
    const int64 lo = std::clamp<int64>(a + lowest, 0, 65535);
    const int64 hi = std::clamp<int64>(a + highest, 0, 65535);
    return std::clamp(Choose(kColumnDiagonal, V, (int32)a), lo, hi);
}

// Curved and direction-dependent: no two directions see the same gradient.
uint16 Structured(int32 r, int32 c)
{
    const uint32 x = (uint32)(r * 7919 + c * 104729) * 2654435761u;
    return (uint16)(8000 + 40 * r * r + c * c * c / 2 + 90 * r * c % 2000 + (x >> 22));
}

} // namespace badpix

TEST_F(OpcodeTest, FixBadPixelsDirectionRulesOnStructuredImages)
{
    using namespace badpix;
    constexpr int32 kSize = 28;
    for (uint32 phase = 0; phase < 4; ++phase)
    {
        SCOPED_TRACE(testing::Message() << "phase " << phase);

        // Lone points, at least three apart and two inside the edges.
        std::unique_ptr<dng_bad_pixel_set> points(new dng_bad_pixel_set);
        for (int32 r = 2; r < kSize - 2; r += 3)
            for (int32 c = 2 + (r % 2); c < kSize - 2; c += 4)
                points->AddPoint(dng_point(r, c));
        // Bad columns, and bad rows in another image, five apart so that
        // each is repaired by its own shape rule and never reads another.
        std::unique_ptr<dng_bad_pixel_set> column(new dng_bad_pixel_set);
        std::unique_ptr<dng_bad_pixel_set> row(new dng_bad_pixel_set);
        for (int32 x = 5; x <= 20; x += 5)
        {
            column->AddRect(dng_rect(4, x, kSize - 4, x + 1));
            row->AddRect(dng_rect(x, 4, x + 1, kSize - 4));
        }

        struct shape
        {
            const char* name;
            std::unique_ptr<dng_bad_pixel_set>& set;
        } shapes[] = {{"points", points}, {"column", column}, {"row", row}};
        for (shape& sh : shapes)
        {
            SCOPED_TRACE(sh.name);
            std::vector<std::pair<dng_point, int64>> expected;
            for (uint32 i = 0; i < sh.set->PointCount(); ++i)
            {
                const dng_point p = sh.set->Point(i);
                const sample_fn V = [&](int dr, int dc) { return (int32)Structured(p.v + dr, p.h + dc); };
                expected.push_back({p, Lone(V, Diagonal(p.v, p.h, phase))});
            }
            for (uint32 i = 0; i < sh.set->RectCount(); ++i)
            {
                const dng_rect rect = sh.set->Rect(i);
                const bool isColumn = rect.W() == 1;
                for (int32 r = rect.t; r < rect.b; ++r)
                    for (int32 c = rect.l; c < rect.r; ++c)
                    {
                        // A row is repaired as a column of the transposed image.
                        const sample_fn V = [&](int dr, int dc) {
                            return (int32)(isColumn ? Structured(r + dr, c + dc) : Structured(r + dc, c + dr));
                        };
                        expected.push_back({dng_point(r, c), Column(V, Diagonal(r, c, phase))});
                    }
            }
            ASSERT_FALSE(expected.empty());

            auto image = MakeImage(kSize, kSize, 1, 3);
            Fill16(*image, Structured);
            dng_pixel_buffer b = Pixels(*image);
            for (const auto& [p, value] : expected)
                *b.DirtyPixel_uint16(p.v, p.h) = 65535;

            dng_opcode_FixBadPixelsList opcode(sh.set, phase);
            opcode.Apply(fHost, fNegative, image);
            for (const auto& [p, value] : expected)
                EXPECT_EQ(At16(*image, p.v, p.h), value) << p.v << "," << p.h;
            // Pixels not on the list are untouched.
            int32 changed = 0;
            for (int32 r = 0; r < kSize; ++r)
                for (int32 c = 0; c < kSize; ++c)
                    changed += At16(*image, r, c) != Structured(r, c);
            int32 expectedChanged = 0;
            for (const auto& [p, value] : expected)
                expectedChanged += value != Structured(p.v, p.h);
            EXPECT_EQ(changed, expectedChanged);
        }
    }
}

TEST_F(OpcodeTest, FixVignetteRadialTableAndGains)
{
    dng_vignette_radial_params params({1.0, 0.0, 0.0, 0.0, 0.0}, dng_point_real64(0.5, 0.5));
    dng_opcode_FixVignetteRadial opcode(params, 0);

    auto image = MakeImage(200, 300, 1, 11);
    FillFloat(*image, 0.25f);
    opcode.Apply(fHost, fNegative, image);

    // Largest gain 2 leaves 14 fractional bits; entry 0 is gain 1.
    EXPECT_EQ(opcode.GainFractionBits(), 14u);
    EXPECT_EQ(opcode.GainTable()[0], 1u << 14);

    // Gain 1 + r^2 with r = hypot(dy, dx) / hypot(100, 150).
    const real64 R2 = 100.0 * 100.0 + 150.0 * 150.0;
    for (auto [r, c] : {std::pair{0, 0}, {100, 150}, {199, 299}, {50, 20}})
    {
        const real64 dy = r + 0.5 - 100.0;
        const real64 dx = c + 0.5 - 150.0;
        const real64 expected = 0.25 * (1.0 + (dy * dy + dx * dx) / R2);
        EXPECT_NEAR(AtFloat(*image, r, c), expected, 2e-4) << r << "," << c;
    }

    // All-zero coefficients do nothing, so the list never applies them.
    dng_opcode_FixVignetteRadial none(dng_vignette_radial_params(), 0);
    EXPECT_TRUE(none.DoesNothing());
    EXPECT_FALSE(none.AboutToApply(fHost, fNegative, dng_rect(2, 2), 1));

    ExpectDngError(
        [] { dng_opcode_FixVignetteRadial({{1.0, 2.0}, dng_point_real64(0.5, 0.5)}, 0); },
        dng_error_bad_format);

    // Black stays black at stage 2.
    fNegative.fStage3BlackLevel = 3000;
    opcode.SetStage(2);
    const real32 black = 3000.0f / 65535.0f;
    FillFloat(*image, black);
    opcode.Apply(fHost, fNegative, image);
    EXPECT_NEAR(AtFloat(*image, 0, 0), black, 1e-6);

    auto doubles = MakeImage(4, 4, 5, 11);
    ExpectDngError([&] { opcode.Apply(fHost, fNegative, doubles); }, dng_error_unknown);
}

} // namespace
