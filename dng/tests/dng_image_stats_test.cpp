// Parsing and validation of the image statistics block.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dng/dng_image_stats.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_stream.h"

namespace
{

// Builds a block word by word, big-endian like the tag.
class block_builder
{
public:
    block_builder& U(uint32 v)
    {
        fWords.push_back(v);
        return *this;
    }
    block_builder& F(real32 v)
    {
        uint32 bits;
        std::memcpy(&bits, &v, 4);
        return U(bits);
    }

    // Parses the block from a little-endian stream, checking that the
    // stream's order comes back whatever happens.
    void ParseInto(dng_image_stats& stats) const
    {
        dng_memory_stream s(gDefaultDNGMemoryAllocator);
        {
            TempBigEndian big(s);
            for (uint32 w : fWords)
                s.Put_uint32(w);
        }
        s.SetReadPosition(0);
        const bool before = s.SwapBytes();
        try
        {
            stats.Parse(s);
        }
        catch (...)
        {
            EXPECT_EQ(s.SwapBytes(), before);
            throw;
        }
        EXPECT_EQ(s.SwapBytes(), before);
    }

private:
    std::vector<uint32> fWords;
};

TEST(ImageStatsTest, ParsesEveryChildKind)
{
    block_builder b;
    b.U(5);
    b.U(1).U(4).F(0.5f);
    b.U(2).U(20).U(2).F(1.0f).F(10.0f).F(2.0f).F(20.0f);
    b.U(3).U(12).F(1).F(2).F(3);
    b.U(4).U(12).F(4).F(5).F(6);
    b.U(5).U(28).U(2).F(0.1f).F(7).F(8).F(0.2f).F(9).F(10);

    dng_image_stats stats;
    b.ParseInto(stats);

    EXPECT_EQ(stats.fValues1, std::vector<real32>({0.5f}));
    ASSERT_EQ(stats.fWeightedSamples.size(), 2u);
    EXPECT_EQ(stats.fWeightedSamples[1], (dng_image_stats::weighted_sample{2.0f, 20.0f}));
    EXPECT_EQ(stats.fValues3, std::vector<real32>({1, 2, 3}));
    EXPECT_EQ(stats.fValues4, std::vector<real32>({4, 5, 6}));
    ASSERT_EQ(stats.fColorSamples.size(), 2u);
    EXPECT_EQ(stats.fColorSamples[1].value, 0.2f);
    EXPECT_EQ(stats.fColorSamples[1].planeValues, std::vector<real32>({9, 10}));
    EXPECT_EQ(stats.ChildCount(), 5u);
    EXPECT_FALSE(stats.IsValid(3)); // the colour samples have two planes
    EXPECT_FALSE(stats.IsValid(2)); // values 3 and 4 have three
}

TEST(ImageStatsTest, EmptyBlockAndRepeatedChildren)
{
    dng_image_stats stats;
    block_builder().U(0).ParseInto(stats);
    EXPECT_EQ(stats.ChildCount(), 0u);
    EXPECT_EQ(stats, dng_image_stats());

    // A later child of the same code replaces the earlier one; other members
    // keep what they had.
    stats.fValues4 = {9};
    block_builder().U(2).U(1).U(8).F(1).F(2).U(1).U(4).F(3).ParseInto(stats);
    EXPECT_EQ(stats.fValues1, std::vector<real32>({3}));
    EXPECT_EQ(stats.fValues4, std::vector<real32>({9}));
}

TEST(ImageStatsTest, MalformedBlocksNameTheirFault)
{
    struct bad_case
    {
        block_builder block;
        const char* message;
    };
    const bad_case cases[] = {
        {block_builder().U(6), "too many tags in dng_image_stats"},
        {block_builder().U(1).U(1).U(0), "child tag byte length must be > 0"},
        {block_builder().U(1).U(1).U(6), "child tag byte length expected to be multiple of 4"},
        {block_builder().U(1).U(1).U(20488), "child tag byte length too large"},
        {block_builder().U(1).U(6).U(4), "unsupported child tag code"},
        {block_builder().U(1).U(0).U(4), "unsupported child tag code"},
        {block_builder().U(1).U(2).U(4).U(0), "too few samples for weighted samples"},
        {block_builder().U(1).U(2).U(8).U(1025), "too many samples for weighted samples"},
        {block_builder().U(1).U(2).U(16).U(1), "mismatch byte length for weighted samples"},
        {block_builder().U(1).U(5).U(4).U(0), "too few samples for color samples"},
        {block_builder().U(1).U(5).U(8).U(1025), "too many samples for color samples"},
        {block_builder().U(1).U(5).U(12).U(2), "unexpected 0 plane count for color samples"},
        {block_builder().U(1).U(5).U(20).U(3), "unexpected 0 plane count for color samples"},
        {block_builder().U(1).U(5).U(8).U(2), "too large plane count for color samples"},
        {block_builder().U(1).U(5).U(4 + 4 * 6).U(1), "too large plane count for color samples"},
        {block_builder().U(1).U(5).U(32).U(2), "mismatched plane count for color samples"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        dng_image_stats stats;
        try
        {
            c.block.ParseInto(stats);
            ADD_FAILURE() << "accepted";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_bad_format);
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
        }
    }
}

TEST(ImageStatsTest, TruncatedBlockIsEndOfFile)
{
    dng_image_stats stats;
    try
    {
        block_builder().U(1).U(3).U(12).F(1).ParseInto(stats);
        ADD_FAILURE() << "accepted";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_end_of_file);
    }
}

TEST(ImageStatsTest, ValidityForAPlaneCount)
{
    using ws = dng_image_stats::weighted_sample;
    using cs = dng_image_stats::color_sample;

    struct validity_case
    {
        const char* name;
        dng_image_stats stats;
        bool valid;
    };
    auto make = [](auto f) {
        dng_image_stats s;
        f(s);
        return s;
    };
    const validity_case cases[] = {
        {"empty", dng_image_stats(), true},
        {"one value1", make([](auto& s) { s.fValues1 = {1}; }), true},
        {"two values1", make([](auto& s) { s.fValues1 = {1, 2}; }), false},
        {"values3 per plane", make([](auto& s) { s.fValues3 = {1, 2, 3}; }), true},
        {"values4 short", make([](auto& s) { s.fValues4 = {1, 2}; }), false},
        {"weighted increasing", make([](auto& s) { s.fWeightedSamples = {ws{1, 5}, ws{2, 0}}; }), true},
        {"weighted equal firsts", make([](auto& s) { s.fWeightedSamples = {ws{1, 5}, ws{1, 6}}; }), false},
        {"weighted too many", make([](auto& s) {
             for (int i = 0; i < 1025; ++i)
                 s.fWeightedSamples.push_back(ws{(real32)i, 0});
         }),
         false},
        {"color ok", make([](auto& s) { s.fColorSamples = {cs{0, {1, 2, 3}}, cs{1, {1, 2, 3}}}; }), true},
        {"color two planes", make([](auto& s) { s.fColorSamples = {cs{0, {1, 2}}}; }), false},
        {"color decreasing", make([](auto& s) { s.fColorSamples = {cs{1, {1, 2, 3}}, cs{0, {1, 2, 3}}}; }), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.stats.IsValid(3), c.valid) << c.name;

    try
    {
        dng_image_stats().IsValid(0);
        ADD_FAILURE() << "plane count 0 accepted";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_THAT(e.what(), testing::HasSubstr("Invalid plane count"));
    }
}

} // namespace
