#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_camera_profile_info.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

/// Builds a profile stream: header, one directory at offset 8 and the
/// values that do not fit inline after it, in either byte order.
class profile_stream_builder
{
public:
    struct entry
    {
        uint16 code;
        uint16 type;
        uint32 count;
        std::vector<uint8> value; // already in the target byte order
    };

    explicit profile_stream_builder(bool bigEndian) : fBig(bigEndian) {}

    void U16(std::vector<uint8>& b, uint32 v) const
    {
        if (fBig)
            b.insert(b.end(), {(uint8)(v >> 8), (uint8)v});
        else
            b.insert(b.end(), {(uint8)v, (uint8)(v >> 8)});
    }
    void U32(std::vector<uint8>& b, uint32 v) const
    {
        if (fBig)
            b.insert(b.end(), {(uint8)(v >> 24), (uint8)(v >> 16), (uint8)(v >> 8), (uint8)v});
        else
            b.insert(b.end(), {(uint8)v, (uint8)(v >> 8), (uint8)(v >> 16), (uint8)(v >> 24)});
    }
    std::vector<uint8> SRationals(const std::vector<int32>& nums) const
    {
        std::vector<uint8> b;
        for (int32 n : nums)
        {
            U32(b, (uint32)n);
            U32(b, 10000);
        }
        return b;
    }
    std::vector<uint8> Longs(const std::vector<uint32>& values) const
    {
        std::vector<uint8> b;
        for (uint32 v : values)
            U32(b, v);
        return b;
    }

    std::vector<uint8> Build(const std::vector<entry>& entries, uint16 magic = 0x4352) const
    {
        std::vector<uint8> b = fBig ? std::vector<uint8>{'M', 'M'} : std::vector<uint8>{'I', 'I'};
        U16(b, magic);
        U32(b, 8);
        U16(b, (uint32)entries.size());
        uint32 extra = 8 + 2 + 12 * (uint32)entries.size() + 4;
        std::vector<uint8> tail;
        for (const entry& e : entries)
        {
            U16(b, e.code);
            U16(b, e.type);
            U32(b, e.count);
            if (e.value.size() <= 4)
            {
                std::vector<uint8> v = e.value;
                v.resize(4, 0);
                b.insert(b.end(), v.begin(), v.end());
            }
            else
            {
                U32(b, extra + (uint32)tail.size());
                tail.insert(tail.end(), e.value.begin(), e.value.end());
            }
        }
        U32(b, 0);
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    }

private:
    bool fBig;
};

/// Offers one tag whose value sits at offset 0 of a big-endian stream.
bool Offer(dng_camera_profile_info& info, uint32 code, uint32 type, uint32 count,
           const std::vector<uint8>& value)
{
    dng_stream stream(value.data(), (uint32)value.size());
    stream.SetSwapBytes(true);
    return info.ParseTag(stream, 0, code, type, count, 0);
}

TEST(CameraProfileInfo, ProfileStreamInEitherByteOrder)
{
    for (bool big : {true, false})
    {
        profile_stream_builder pb(big);
        std::vector<uint8> name = {'S', 't', 'd', 0};
        const std::vector<uint8> bytes = pb.Build({
            {50721, ttSRational, 9, pb.SRationals({10000, 0, 0, 0, 10000, 0, 0, 0, 10000})},
            {50936, ttAscii, 4, name},
            {50778, ttShort, 1, big ? std::vector<uint8>{0, 21} : std::vector<uint8>{21, 0}},
        });
        dng_stream stream(bytes.data(), (uint32)bytes.size());
        dng_camera_profile_info info;
        ASSERT_TRUE(info.ParseExtended(stream)) << big;
        EXPECT_EQ(info.fBigEndian, big);
        EXPECT_EQ(info.fColorPlanes, 3u);
        EXPECT_EQ(info.fColorMatrix1.Rows(), 3u);
        EXPECT_EQ(info.fColorMatrix1[1][1], 1.0);
        EXPECT_STREQ(info.fProfileName.Get(), "Std");
        EXPECT_EQ(info.fCalibrationIlluminant1, 21u);
    }

    profile_stream_builder pb(false);
    struct Case
    {
        const char* name;
        std::vector<uint8> bytes;
    } cases[] = {
        {"wrong magic", pb.Build({{50941, ttLong, 1, pb.Longs({1})}}, 0x4F52)},
        {"no entries", pb.Build({})},
        {"bad order", {'X', 'X', 0x52, 0x43, 8, 0, 0, 0, 0, 0}},
        {"offset below 8", {'I', 'I', 0x52, 0x43, 4, 0, 0, 0, 0, 0}},
        {"truncated", {'I', 'I', 0x52, 0x43, 8, 0, 0, 0, 5, 0, 1}},
    };
    for (const Case& c : cases)
    {
        dng_stream stream(c.bytes.data(), (uint32)c.bytes.size());
        dng_camera_profile_info info;
        EXPECT_FALSE(info.ParseExtended(stream)) << c.name;
    }
}

TEST(CameraProfileInfo, ColourMatrixInference)
{
    profile_stream_builder pb(true);
    const std::vector<uint8> nine = pb.SRationals({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const std::vector<uint8> eight = pb.SRationals({1, 2, 3, 4, 5, 6, 7, 8});

    dng_camera_profile_info a;
    EXPECT_FALSE(Offer(a, 50721, ttSRational, 8, eight));
    EXPECT_EQ(a.fColorPlanes, 2u);
    EXPECT_TRUE(a.fColorMatrix1.IsEmpty());

    dng_camera_profile_info b;
    EXPECT_TRUE(Offer(b, 50722, ttSRational, 9, nine));
    EXPECT_EQ(b.fColorMatrix1.Rows(), 3u);
    EXPECT_TRUE(b.fColorMatrix2.IsEmpty());
    EXPECT_TRUE(Offer(b, 50722, ttSRational, 9, nine));
    EXPECT_EQ(b.fColorMatrix2.Rows(), 3u);
    EXPECT_FALSE(Offer(b, 50721, ttShort, 9, nine));
    EXPECT_TRUE(Offer(b, 50964, ttSRational, 9, nine));
    EXPECT_EQ(b.fForwardMatrix1.Cols(), 3u);

    dng_camera_profile_info mono;
    const std::vector<uint8> three = pb.SRationals({1, 2, 3});
    EXPECT_FALSE(Offer(mono, 50721, ttSRational, 3, three)); // one plane: needs colour
}

TEST(CameraProfileInfo, TableLocationsAndCounts)
{
    profile_stream_builder pb(true);
    dng_camera_profile_info info;
    ASSERT_TRUE(Offer(info, 50937, ttLong, 3, pb.Longs({90, 30, 1})));
    const std::vector<uint8> dummy(4, 0);
    struct Case
    {
        uint32 code, type, count;
        bool taken;
    } cases[] = {
        {50938, ttFloat, 7830, true}, {50938, ttFloat, 8100, true}, {50938, ttFloat, 8000, false},
        {50938, ttLong, 8100, false}, {50940, ttFloat, 3, false},   {50940, ttFloat, 5, false},
        {50940, ttFloat, 4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offer(info, c.code, c.type, c.count, dummy), c.taken) << c.code << " " << c.count;
    EXPECT_EQ(info.fHueSatDeltas1.fCount, 8100u);
    EXPECT_EQ(info.fToneCurve.fCount, 4u);
    EXPECT_TRUE(info.fBigEndian);

    ASSERT_TRUE(Offer(info, 50981, ttLong, 2, pb.Longs({4, 2})));
    EXPECT_EQ(info.fLookTableVals, 1u);

    dng_camera_profile_info noDims;
    EXPECT_FALSE(Offer(noDims, 50982, ttFloat, 0, dummy));

    dng_camera_profile_info huge;
    ASSERT_TRUE(Offer(huge, 50937, ttLong, 3, pb.Longs({0xFFFF, 0xFFFF, 0xFFFF})));
    try
    {
        Offer(huge, 50938, ttFloat, 12, dummy);
        ADD_FAILURE() << "no overflow reported";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_overflow);
    }
}

TEST(CameraProfileInfo, DynamicRange)
{
    dng_camera_profile_info info;
    const std::vector<uint8> v1 = {0, 1, 0, 1, 0x3F, 0xC0, 0, 0}; // range 1, hint 1.5
    ASSERT_TRUE(Offer(info, 52551, ttUndefined, 8, v1));
    EXPECT_EQ(info.fProfileDynamicRange.fDynamicRange, 1u);
    EXPECT_EQ(info.fProfileDynamicRange.fHintMaxOutputValue, 1.5f);
    EXPECT_FALSE(Offer(info, 52551, ttUndefined, 7, v1));
    const std::vector<uint8> v2 = {0, 2, 0, 0, 0, 0, 0, 0};
    dng_test::ExpectDngMessage([&] { Offer(info, 52551, ttUndefined, 8, v2); },
                               dng_error_bad_format, "Unsupported version in ProfileDynamicRange");

    struct Case
    {
        uint16 version, range;
        real32 hint;
        bool valid;
    } cases[] = {{1, 0, 1.5f, false}, {1, 1, 1.5f, true}, {1, 0, 1.0f, true},
                 {2, 0, 0.0f, false}, {1, 2, 0.0f, false}};
    for (const Case& c : cases)
    {
        dng_camera_profile_dynamic_range r;
        r.fVersion = c.version;
        r.fDynamicRange = c.range;
        r.fHintMaxOutputValue = c.hint;
        EXPECT_EQ(r.IsValid(), c.valid) << c.version << " " << c.range << " " << c.hint;
    }
}

TEST(CameraProfileInfo, EmbeddedTablesAndMapsMustStayWithinTheirValue)
{
    // One masked table, 2 divisions, 8-bit samples, big-endian header.
    std::vector<uint8> rgbTables = {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 'a', 2, 0, 1, 0, 0};
    rgbTables.resize(rgbTables.size() + 24, 0x80);

    dng_camera_profile_info info;
    ASSERT_TRUE(Offer(info, 52543, ttUndefined, (uint32)rgbTables.size(), rgbTables));
    ASSERT_TRUE(info.fMaskedRGBTables);
    EXPECT_EQ(info.fMaskedRGBTables->Tables().size(), 1u);
    dng_test::ExpectDngMessage(
        [&] { Offer(info, 52543, ttUndefined, (uint32)rgbTables.size() - 1, rgbTables); },
        dng_error_bad_format, "tcRGBTables parse error");

    // The alternative form has no composite method.
    std::vector<uint8> alternative = rgbTables;
    alternative.erase(alternative.begin() + 4, alternative.begin() + 8);
    dng_camera_profile_info alt;
    EXPECT_TRUE(Offer(alt, 52539, ttUndefined, (uint32)alternative.size(), alternative));

    const real32 weights[5] = {1, 0, 0, 0, 0};
    dng_gain_table_map map(gDefaultDNGMemoryAllocator, dng_point(1, 1), dng_point_real64(1, 1),
                           dng_point_real64(0, 0), 2, weights, 0, 1.0f, 0.5f, 2.0f);
    map.Table()[0] = 1.0f;
    map.Table()[1] = 2.0f;
    dng_memory_stream out(gDefaultDNGMemoryAllocator);
    out.SetSwapBytes(true);
    map.PutStream(out, true);
    out.Flush();
    std::unique_ptr<dng_memory_block> block(out.AsMemoryBlock(gDefaultDNGMemoryAllocator));
    const std::vector<uint8> gain(block->Buffer_uint8(),
                                  block->Buffer_uint8() + block->LogicalSize());
    ASSERT_TRUE(Offer(info, 52544, ttUndefined, (uint32)gain.size(), gain));
    ASSERT_TRUE(info.fProfileGainTableMap);
    EXPECT_EQ(info.fProfileGainTableMap->NumTablePoints(), 2u);
    dng_test::ExpectDngMessage(
        [&] { Offer(info, 52544, ttUndefined, (uint32)gain.size() - 2, gain); },
        dng_error_bad_format, "tcProfileGainTableMap2 parse error");
}

} // namespace
