#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_camera_profile.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_negative.h"
#include "dng/dng_semantic_mask.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

/// One stored table: header fields, then d³ × 3 samples of `sampleBytes`
/// each, all bytes `fill` unless `samples` is given.
std::vector<uint8> StoredTable(const std::string& name, uint8 d, uint8 pixelType, uint8 gamma,
                               uint8 primaries, uint8 gamut,
                               const std::vector<uint8>& samples = {})
{
    std::vector<uint8> b;
    b.push_back((uint8)(name.size() >> 8)); // big-endian header (stream order)
    b.push_back((uint8)name.size());
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), {d, pixelType, gamma, primaries, gamut});
    const size_t bytes = pixelType == 0 ? 1 : pixelType == 1 ? 2 : 4;
    if (!samples.empty())
        b.insert(b.end(), samples.begin(), samples.end());
    else
        b.insert(b.end(), (size_t)d * d * d * 3 * bytes, 0x40);
    return b;
}

std::vector<uint8> StoredSet(uint32 count, uint32 method, const std::vector<std::vector<uint8>>& tables,
                             bool withMethod = true)
{
    std::vector<uint8> b = {(uint8)(count >> 24), (uint8)(count >> 16), (uint8)(count >> 8),
                            (uint8)count};
    if (withMethod)
        b.insert(b.end(), {(uint8)(method >> 24), (uint8)(method >> 16), (uint8)(method >> 8),
                           (uint8)method});
    for (const auto& t : tables)
        b.insert(b.end(), t.begin(), t.end());
    return b;
}

std::unique_ptr<dng_masked_rgb_tables> Parse(const std::vector<uint8>& bytes,
                                             bool withoutMethod = false)
{
    dng_host host;
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    stream.SetSwapBytes(true); // big-endian
    return ParseMaskedRGBTables(host, stream, withoutMethod);
}

std::vector<uint8> Write(const dng_masked_rgb_tables& set)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(true);
    set.PutStream(stream);
    stream.Flush();
    std::unique_ptr<dng_memory_block> block(stream.AsMemoryBlock(gDefaultDNGMemoryAllocator));
    return std::vector<uint8>(block->Buffer_uint8(),
                              block->Buffer_uint8() + block->LogicalSize());
}

TEST(MaskedRGBTables, ReadsAndWritesBackStoredBytes)
{
    std::vector<uint8> floats;
    for (uint32 i = 0; i < 8 * 3; ++i)
    {
        const real32 v = (real32)i / 23.0f;
        uint8 le[4];
        std::memcpy(le, &v, 4);
        floats.insert(floats.end(), le, le + 4);
    }
    std::vector<uint8> eight(8 * 3, 1);
    eight[0] = 255;
    const std::vector<uint8> stored = StoredSet(
        3, 1,
        {StoredTable("Sky", 2, 0, 1, 4, 0, eight), StoredTable("", 2, 2, 0, 2, 1, floats),
         StoredTable("Person", 3, 1, 4, 3, 0)});

    auto set = Parse(stored);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->CompositeMethod(), 1u);
    ASSERT_EQ(set->Tables().size(), 3u);

    const dng_masked_rgb_table& sky = *set->Tables()[0];
    EXPECT_STREQ(sky.SemanticName().Get(), "Sky");
    EXPECT_EQ(sky.Table().fPrimaries, dng_rgb_table::kPrimaries_ProPhoto);
    EXPECT_EQ(sky.Table().fGamma, dng_rgb_table::kGamma_sRGB);
    EXPECT_EQ(sky.Table().SampleData()[0], 65535);
    EXPECT_EQ(sky.Table().SampleData()[1], 257);
    EXPECT_EQ(sky.Table().SampleData()[3], 0);
    EXPECT_FALSE(sky.Table().Fingerprint().IsNull());

    const dng_masked_rgb_table& background = *set->Tables()[1];
    EXPECT_EQ(background.Table().fPrimaries, dng_rgb_table::kPrimaries_P3);
    EXPECT_EQ(background.Table().fGamutProcessing, 1u);
    EXPECT_EQ(background.Table().SampleData()[4 * 7 + 2], 65535); // 23/23
    EXPECT_EQ(set->Tables()[2]->Table().fPrimaries, dng_rgb_table::kPrimaries_Rec2020);
    EXPECT_EQ(set->Tables()[2]->Table().SampleData()[0], 0x4040);

    EXPECT_EQ(Write(*set), stored);

    // The form without a composite method reads with method 0.
    auto noMethod = Parse(StoredSet(1, 0, {StoredTable("a", 2, 0, 0, 0, 0)}, false), true);
    EXPECT_EQ(noMethod->CompositeMethod(), 0u);
    EXPECT_EQ(Parse(StoredSet(0, 0, {})), nullptr);
}

TEST(MaskedRGBTables, ReaderErrors)
{
    struct Case
    {
        const char* name;
        std::vector<uint8> bytes;
        dng_error_code code;
        const char* message;
    } cases[] = {
        {"21 tables", StoredSet(21, 0, {}), dng_error_bad_format, "RGBTables: numTables too large"},
        {"method 2", StoredSet(1, 2, {}), dng_error_bad_format,
         "RGBTables: invalid composite method"},
        {"divisions 1", StoredSet(1, 0, {StoredTable("a", 1, 0, 0, 0, 0)}), dng_error_bad_format,
         "Invalid Divisions in RGBTables"},
        {"divisions 33", StoredSet(1, 0, {StoredTable("a", 33, 0, 0, 0, 0)}),
         dng_error_bad_format, "Invalid Divisions in RGBTables"},
        {"pixel type 3", StoredSet(1, 0, {StoredTable("a", 2, 3, 0, 0, 0)}), dng_error_bad_format,
         "Invalid PixelType in RGBTables"},
        {"gamma 5", StoredSet(1, 0, {StoredTable("a", 2, 0, 5, 0, 0)}), dng_error_unknown,
         "Unexpected GammaEncoding value"},
        {"primaries 5", StoredSet(1, 0, {StoredTable("a", 2, 0, 0, 5, 0)}), dng_error_unknown,
         "unsupported ColorPrimaries value"},
        {"gamut 2", StoredSet(1, 0, {StoredTable("a", 2, 0, 0, 0, 2)}), dng_error_unknown,
         "Unexpected GamutExtension value"},
        {"two backgrounds",
         StoredSet(2, 0, {StoredTable("", 2, 0, 0, 0, 0), StoredTable("", 2, 0, 0, 0, 0)}),
         dng_error_bad_format, "Only one table in RGBTables can have empty semantic name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_test::ExpectDngMessage([&] { Parse(c.bytes); }, c.code, c.message);
    }

    std::vector<uint8> truncated = StoredSet(1, 0, {StoredTable("a", 32, 2, 0, 0, 0)});
    truncated.resize(truncated.size() - 1);
    EXPECT_THROW(Parse(truncated), dng_exception);

    // 32 divisions pass.
    EXPECT_TRUE(Parse(StoredSet(1, 0, {StoredTable("a", 32, 0, 0, 0, 0)})));
}

dng_rgb_table Lattice(uint32 d, uint16 value)
{
    dng_ref_counted_block block(d * d * d * 8);
    uint16* s = static_cast<uint16*>(block.Buffer());
    for (uint32 i = 0; i < d * d * d * 4; ++i)
        s[i] = (i % 4 == 3) ? 0 : value;
    dng_rgb_table table;
    table.Set(3, d, block);
    return table;
}

TEST(MaskedRGBTables, InMemoryTablesEncodeByPixelType)
{
    struct Case
    {
        uint32 pixelType;
        uint16 value;
        std::vector<uint8> first; // first sample's bytes
    } cases[] = {
        {0, 65535, {255}},
        {0, 128, {0}},
        {0, 129, {1}},
        {1, 0x1234, {0x34, 0x12}},
        {2, 65535, {0x00, 0x00, 0x80, 0x3F}},
    };
    for (const Case& c : cases)
    {
        dng_string name;
        name.Set("m");
        auto table = std::make_shared<dng_masked_rgb_table>(name, c.pixelType, Lattice(2, c.value));
        dng_masked_rgb_tables set({table}, 0);
        const std::vector<uint8> bytes = Write(set);
        const size_t samples = 4 + 4 + 2 + 1 + 5;
        ASSERT_GE(bytes.size(), samples + c.first.size());
        EXPECT_EQ(std::vector<uint8>(bytes.begin() + samples,
                                     bytes.begin() + samples + c.first.size()),
                  c.first)
            << c.pixelType << " " << c.value;
    }
}

TEST(MaskedRGBTables, ValidationOfConstructedSets)
{
    dng_string name;
    name.Set("x");
    dng_test::ExpectDngMessage(
        [&] { dng_masked_rgb_table(name, 0, dng_rgb_table()); }, dng_error_bad_format,
        "Invalid Divisions in RGBTables");
    dng_test::ExpectDngMessage([&] { dng_masked_rgb_table(name, 3, Lattice(2, 0)); },
                               dng_error_bad_format, "Invalid PixelType in RGBTables");
    dng_test::ExpectDngMessage([&] { dng_masked_rgb_table(name, 0, Lattice(33, 0)); },
                               dng_error_bad_format, "Invalid Divisions in RGBTables");

    dng_rgb_table oneD;
    dng_ref_counted_block block(2 * 8);
    std::memset(block.Buffer(), 0, 16);
    oneD.Set(1, 2, block);
    dng_test::ExpectDngMessage([&] { dng_masked_rgb_table(name, 0, oneD); }, dng_error_unknown,
                               "RGBTables must have dimension value of 3");

    auto good = std::make_shared<dng_masked_rgb_table>(name, 0, Lattice(2, 0));
    std::vector<std::shared_ptr<const dng_masked_rgb_table>> many(21, good);
    dng_test::ExpectDngMessage([&] { dng_masked_rgb_tables(many, 0); }, dng_error_bad_format,
                               "Too many tables in RGBTables");
    dng_test::ExpectDngMessage([&] { dng_masked_rgb_tables({good, nullptr}, 0); },
                               dng_error_unknown, "Invalid table pointer in RGBTables");
}

TEST(MaskedRGBTables, FingerprintCoversNamePrecisionTableAndMethod)
{
    auto print = [](const char* name, uint32 pixelType, uint16 value, uint32 method) {
        dng_string s;
        s.Set(name);
        auto t = std::make_shared<dng_masked_rgb_table>(s, pixelType, Lattice(2, value));
        dng_masked_rgb_tables set({t}, method);
        dng_md5_printer_le_stream printer;
        set.FingerprintToStream(printer);
        return printer.Result();
    };
    const dng_fingerprint base = print("a", 0, 100, 0);
    EXPECT_EQ(base, print("a", 0, 100, 0));
    EXPECT_NE(base, print("b", 0, 100, 0));
    EXPECT_NE(base, print("a", 1, 100, 0));
    EXPECT_NE(base, print("a", 0, 101, 0));
    EXPECT_NE(base, print("a", 0, 100, 1));
}

// ---------------------------------------------------------------------------
// Pairing a profile's tables with a negative's masks

class masked_negative : public dng_negative
{
public:
    explicit masked_negative(dng_host& host) : dng_negative(host) { Initialize(); }

    void AddMask(const char* name, bool withImage)
    {
        auto mask = std::make_shared<dng_semantic_mask>();
        mask->fSemanticName.Set(name);
        if (withImage)
            mask->fMask = std::make_shared<dng_simple_image>(dng_rect(2, 2), 1, ttByte,
                                                             gDefaultDNGMemoryAllocator);
        fSemanticMasks.push_back(mask);
    }
};

std::shared_ptr<const dng_masked_rgb_table> Named(const char* name, uint16 value)
{
    dng_string text;
    text.Set(name);
    return std::make_shared<dng_masked_rgb_table>(text, 1, Lattice(2, value));
}

struct render_case
{
    const char* what;
    uint32 method;
    std::vector<const char*> tables; // "" is the background
    std::vector<std::pair<const char*, bool>> masks; // name, has an image
    std::vector<const char*> entries;                // table names kept, in order
    uint32 backgroundIndex;
    const char* error; // null when it builds
};

TEST(MaskedRGBTableRenderData, PairsTablesWithMasksByName)
{
    const render_case cases[] = {
        {"independent: first mask of a name, unmatched table left out", 0, {"sky", "skin", ""},
         {{"sky", true}, {"sky", false}, {"water", true}}, {"sky"}, 1, nullptr},
        {"sequential: background gets an entry at its place", 1, {"sky", "", "skin"},
         {{"skin", true}, {"sky", true}}, {"sky", "", "skin"}, 1, nullptr},
        {"sequential without background, every mask has an image", 1, {"sky"}, {{"sky", true}},
         {"sky"}, 1, nullptr},
        {"sequential: a mask without image needs a background table", 1, {"sky"},
         {{"sky", false}}, {}, 0, "inconsistent background table info for sequential"},
    };
    dng_host host;
    for (const render_case& c : cases)
    {
        SCOPED_TRACE(c.what);
        masked_negative negative(host);
        for (const auto& [name, image] : c.masks)
            negative.AddMask(name, image);
        std::vector<std::shared_ptr<const dng_masked_rgb_table>> tables;
        for (const char* name : c.tables)
            tables.push_back(Named(name, (uint16)(tables.size() * 1000)));
        dng_camera_profile profile;
        profile.SetMaskedRGBTables(std::make_shared<dng_masked_rgb_tables>(tables, c.method));

        if (c.error)
        {
            dng_test::ExpectDngError([&] { dng_masked_rgb_table_render_data data(negative, profile); },
                                     dng_error_unknown, c.error);
            continue;
        }
        dng_masked_rgb_table_render_data data(negative, profile);
        EXPECT_EQ(data.fSequential, c.method == 1);
        ASSERT_EQ(data.fEntries.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            EXPECT_STREQ(data.fEntries[i].fTable->SemanticName().Get(), c.entries[i]);
            // The mask handed over is the negative's first of that name.
            if (*c.entries[i])
                EXPECT_TRUE(data.fEntries[i].fMask.fMask != nullptr) << i;
        }
        EXPECT_EQ(data.fBackgroundIndex, c.backgroundIndex);
        EXPECT_TRUE(data.fFingerprint.IsNull());

        data.PrepareTableData(host);
        EXPECT_EQ(data.fTableData.size(), data.fEntries.size());
        EXPECT_EQ(data.fBackgroundTableData != nullptr, data.fBackgroundTable != nullptr);
    }

    // No tables at all: nothing to pair.
    masked_negative negative(host);
    negative.AddMask("sky", true);
    dng_camera_profile bare;
    dng_masked_rgb_table_render_data none(negative, bare);
    EXPECT_TRUE(none.fEntries.empty());
    EXPECT_FALSE(none.fSequential);
    EXPECT_FALSE(none.fBackgroundTable);
}

} // namespace
