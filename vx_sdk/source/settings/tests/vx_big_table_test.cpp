// Engine big tables: binary forms of settings and retouch tables and their
// bad inputs, the embedding limit, a round trip through the settings writer
// and reader, the digest set and the image-table update request.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_host.h"
#include "dng/dng_masked_rgb_tables.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_rect.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/runtime/vx_host.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/settings/vx_big_table.h"
#include "vx_sdk/source/settings/vx_depth_map_info.h"
#include "vx_sdk/source/settings/vx_params_io.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

const char* const kNS = kXMP_NS_VXS;

std::unique_ptr<dng_memory_block> Bytes(uint32 size, uint8 seed = 1)
{
    std::unique_ptr<dng_memory_block> block(gDefaultDNGMemoryAllocator.Allocate(size));
    for (uint32 i = 0; i < size; ++i)
        block->Buffer_uint8()[i] = (uint8)(seed + i * 7);
    return block;
}

std::shared_ptr<const dng_memory_block> Shared(uint32 size, uint8 seed = 1)
{
    return std::shared_ptr<const dng_memory_block>(Bytes(size, seed));
}

std::vector<uint8> Words(std::initializer_list<uint32> words, uint32 extraBytes = 0)
{
    std::vector<uint8> out;
    for (uint32 w : words)
        for (uint32 i = 0; i < 4; ++i)
            out.push_back((uint8)(w >> (8 * i)));
    out.insert(out.end(), extraBytes, 0x5A);
    return out;
}

std::vector<uint8> PutForm(const dng_big_table& table)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(false);
    table.PutStream(stream, false);
    stream.Flush();
    std::vector<uint8> out((size_t)stream.Length());
    stream.SetReadPosition(0);
    stream.Get(out.data(), (uint32)out.size());
    return out;
}

bool ReadForm(dng_big_table& table, const std::vector<uint8>& bytes)
{
    dng_stream stream(bytes.data(), (uint32)bytes.size());
    return table.GetStream(stream);
}

std::string ErrorOf(const std::function<void()>& f, dng_error_code* code = nullptr)
{
    try
    {
        f();
    }
    catch (const dng_exception& e)
    {
        if (code)
            *code = e.ErrorCode();
        return e.what();
    }
    return "";
}

// Collects the engine's warnings and errors for the life of the fixture.
class LogCapture
{
  public:
    LogCapture()
    {
        std::unique_ptr<dng_stream> stream =
            std::make_unique<dng_memory_stream>(gDefaultDNGMemoryAllocator);
        fStream = static_cast<dng_memory_stream*>(stream.get());
        vx_log_manager::Get().SetStream(true, stream, 7);
        vx_log_filter filter;
        filter.fWarning = filter.fError = true;
        vx_log_manager::Get().SetStreamFilter(filter, 7);
    }
    ~LogCapture() { vx_log_manager::Get().SetStreamFilter(vx_log_filter(), 7); }

    void SetInfo()
    {
        vx_log_filter filter;
        filter.fInfo = filter.fWarning = filter.fError = true;
        filter.fThreshold = 2;
        vx_log_manager::Get().SetStreamFilter(filter, 7);
    }

    std::string Text()
    {
        vx_log_manager::Get().Flush();
        std::string text((size_t)fStream->Length(), '\0');
        fStream->SetReadPosition(0);
        fStream->Get(text.data(), (uint32)text.size());
        return text;
    }

  private:
    dng_memory_stream* fStream;
};

} // namespace

TEST(SettingsTable, BinaryFormAndRoundTrip)
{
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed);
        vx_settings_table table;
        table.Set(42, Bytes(10), compressed);
        ASSERT_TRUE(table.IsValid());
        EXPECT_FALSE(table.Fingerprint().IsNull());
        EXPECT_EQ(table.UseCompression(), compressed);

        const std::vector<uint8> form = PutForm(table);
        std::vector<uint8> expected = Words({compressed ? 3u : 4u, 1, 42, 10});
        const uint8* block = table.Block().Buffer_uint8();
        expected.insert(expected.end(), block, block + 10);
        EXPECT_EQ(form, expected);

        // The fingerprint is the MD5 of the plain form whether or not the
        // binary form is compressed; digests computed with Python's hashlib.
        EXPECT_STREQ(dng_xmp::EncodeFingerprint(table.Fingerprint()).Get(),
                     compressed ? "FAF63E8A6B7109382453B604D6E1E9BF"
                                : "757694FCB7DCF0517D87BD89DB591789");

        // Through the binary form (compressed or not) into a fresh table.
        uint32 size = 0;
        std::unique_ptr<dng_memory_block> binary(
            table.EncodeAsBinary(gDefaultDNGMemoryAllocator, size));
        if (!compressed)
        {
            EXPECT_EQ(size, form.size());
        }
        dng_host host;
        vx_settings_table back(0, nullptr, compressed);
        ASSERT_TRUE(back.DecodeFromBinary(host, binary->Buffer_uint8(), size));
        EXPECT_EQ(back.FilterID(), 42u);
        ASSERT_EQ(back.Block().LogicalSize(), 10u);
        EXPECT_EQ(std::memcmp(back.Block().Buffer(), block, 10), 0);
        EXPECT_EQ(back.Fingerprint(), table.Fingerprint());
    }
}

TEST(SettingsTable, OtherFormReadsAsFalse)
{
    // A compressed table expects tag 3 and an uncompressed one tag 4; each
    // sees the other's stream as another kind of table, not as an error.
    const std::vector<uint8> tag3 = Words({3, 1, 9, 1}, 1);
    const std::vector<uint8> tag4 = Words({4, 1, 9, 1}, 1);
    vx_settings_table compressed(0, nullptr, true);
    vx_settings_table plain(0, nullptr, false);
    EXPECT_FALSE(ReadForm(compressed, tag4));
    EXPECT_FALSE(ReadForm(plain, tag3));
    EXPECT_FALSE(compressed.IsValid());
    EXPECT_TRUE(ReadForm(compressed, tag3));
    EXPECT_TRUE(ReadForm(plain, tag4));
    EXPECT_EQ(plain.FilterID(), 9u);
}

TEST(SettingsTable, BadStreams)
{
    struct Case
    {
        const char* name;
        std::vector<uint8> bytes;
        dng_error_code code;
        const char* message;
    };
    const Case cases[] = {
        {"version", Words({3, 2, 9, 1}, 1), dng_error_bad_format, "Unknown settings table version"},
        {"filter id 0", Words({3, 1, 0, 1}, 1), dng_error_bad_format, "Invalid filter id"},
        {"over 1 GiB", Words({3, 1, 9, 0x40000001}), dng_error_bad_format,
         "Settings table too large"},
        // Within the limit but longer than the stream: refused before the
        // block is allocated.
        {"past the end", Words({3, 1, 9, 0x40000000}, 3), dng_error_end_of_file, ""},
        {"truncated header", Words({3, 1}), dng_error_end_of_file, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_settings_table table(5, Shared(4), true);
        dng_error_code code = 0;
        const std::string what = ErrorOf([&] { ReadForm(table, c.bytes); }, &code);
        EXPECT_EQ(code, c.code);
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
        // The table keeps what it held.
        EXPECT_EQ(table.FilterID(), 5u);
        EXPECT_EQ(table.Block().LogicalSize(), 4u);
    }
}

TEST(SettingsTable, ValidityAndInvalidUse)
{
    struct Case
    {
        const char* name;
        uint32 filterID;
        uint32 size; // 0: no block at all
        bool valid;
    };
    const Case cases[] = {
        {"valid", 7, 3, true},
        {"filter id 0", 0, 3, false},
        {"no block", 7, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_settings_table table(c.filterID, c.size ? Shared(c.size) : nullptr);
        EXPECT_EQ(table.IsValid(), c.valid);
        if (!c.valid)
        {
            dng_error_code code = 0;
            EXPECT_NE(ErrorOf([&] { PutForm(table); }, &code)
                          .find("Invalid vx_settings_table in PutStream"),
                      std::string::npos);
            EXPECT_EQ(code, dng_error_unknown);
        }
    }
    vx_settings_table empty(3, Shared(0));
    EXPECT_FALSE(empty.IsValid());
    vx_settings_table none;
    EXPECT_NE(ErrorOf([&] { none.Block(); }).find("Invalid fBlock"), std::string::npos);
}

TEST(SettingsTable, EmbeddingLimit)
{
    struct Case
    {
        uint32 filterID;
        uint32 size;
        bool small;
        bool warns;
    };
    const Case cases[] = {
        {1, 1, true, false},
        {1, 16384, true, false},
        {1, 16385, false, false},
        {0, 16385, true, true}, // invalid: warns and answers true
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        LogCapture log;
        vx_settings_table table(c.filterID, Shared(c.size));
        EXPECT_EQ(table.IsSmallEnoughToEmbed(), c.small);
        const std::string text = log.Text();
        EXPECT_EQ(text.find("IsSmallEnoughToEmbed called with invalid contents") !=
                      std::string::npos,
                  c.warns)
            << text;
    }
}

TEST(SettingsTable, CopiesShareTheBlock)
{
    vx_settings_table a;
    a.Set(11, Bytes(8), false);
    vx_settings_table b(a);
    EXPECT_EQ(&b.Block(), &a.Block());
    EXPECT_EQ(b.Fingerprint(), a.Fingerprint());
    EXPECT_FALSE(b.IsCompressed());
    vx_settings_table c;
    c = a;
    EXPECT_EQ(&c.Block(), &a.Block());
    EXPECT_EQ(c.FilterID(), 11u);

    // A different filter id is a different table.
    vx_settings_table d;
    d.Set(12, Bytes(8), false);
    EXPECT_NE(d.Fingerprint(), a.Fingerprint());
}

TEST(SettingsTable, RoundTripThroughSettingsWriterAndReader)
{
    vx_settings_table table;
    table.Set(77, Bytes(300, 9), true);

    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    vx_xmp_params_writer writer(xmp, kNS);
    writer.Set_bigTable("CompressedSettings", table);

    vx_xmp_params_reader reader(xmp, kNS);
    vx_settings_table back(0, nullptr, true);
    ASSERT_TRUE(reader.Get_bigTable("CompressedSettings", back));
    EXPECT_EQ(back.FilterID(), 77u);
    ASSERT_EQ(back.Block().LogicalSize(), 300u);
    EXPECT_EQ(std::memcmp(back.Block().Buffer(), table.Block().Buffer(), 300), 0);
    EXPECT_EQ(back.Fingerprint(), table.Fingerprint());

    // An uncompressed reader of the same key finds the other form and
    // reports nothing.
    vx_settings_table other(0, nullptr, false);
    EXPECT_FALSE(reader.Get_bigTable("CompressedSettings", other));
    EXPECT_FALSE(other.IsValid());
}

TEST(RetouchIngestInfoTable, FormsAndErrors)
{
    vx_retouch_ingest_info_table table;
    table.Set(Bytes(5));
    ASSERT_TRUE(table.IsValid());
    EXPECT_TRUE(table.UseCompression());
    const std::vector<uint8> form = PutForm(table);
    ASSERT_EQ(form.size(), 12u + 5u);
    EXPECT_EQ(std::vector<uint8>(form.begin(), form.begin() + 12), Words({0x10001, 1, 5}));

    vx_retouch_ingest_info_table back;
    ASSERT_TRUE(ReadForm(back, form));
    EXPECT_EQ(std::memcmp(back.Block().Buffer(), table.Block().Buffer(), 5), 0);

    struct Case
    {
        const char* name;
        std::vector<uint8> bytes;
        dng_error_code code; // 0: reads as false
        const char* message;
    };
    const Case cases[] = {
        {"settings tag", Words({3, 1, 1}, 1), 0, ""},
        {"version 2", Words({0x10001, 2, 1}, 1), dng_error_bad_format,
         "Unknown retouch Info table version"},
        {"too large", Words({0x10001, 1, 0x40000001}), dng_error_bad_format,
         "Retouch Info table too large"},
        {"past the end", Words({0x10001, 1, 100}, 99), dng_error_end_of_file, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_retouch_ingest_info_table t;
        dng_error_code code = 0;
        bool result = true;
        const std::string what = ErrorOf([&] { result = ReadForm(t, c.bytes); }, &code);
        EXPECT_EQ(code, c.code);
        if (c.code == 0)
        {
            EXPECT_FALSE(result);
        }
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
        EXPECT_FALSE(t.IsValid());
    }

    vx_retouch_ingest_info_table none;
    EXPECT_NE(
        ErrorOf([&] { PutForm(none); }).find("Invalid vx_retouch_ingest_info_table in PutStream"),
        std::string::npos);
    EXPECT_NE(ErrorOf([&] { none.Block(); }).find("Invalid fBlock"), std::string::npos);
}

TEST(EngineImageTables, HostsAndUnpackedTables)
{
    vx_image_table table;
    EXPECT_NE(dynamic_cast<vx_host*>(table.MakeHost(nullptr).get()), nullptr);

    vx_packed_image_table packed;
    EXPECT_NE(dynamic_cast<vx_host*>(packed.MakeHost(nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<vx_image_table*>(packed.MakeImageTable().get()), nullptr);
    EXPECT_EQ(packed.CloneImageTable(), nullptr);
}

TEST(BigTableDigestSet, KindsAndImageTables)
{
    auto print = [](uint8 b)
    {
        dng_fingerprint f;
        f.data[0] = b;
        return f;
    };
    vx_big_table_digest_set set;
    for (uint32 kind = 0; kind <= 7; ++kind)
        set.Add(print((uint8)(kind + 1)), kind);
    for (uint32 kind = 0; kind <= 7; ++kind)
    {
        SCOPED_TRACE(kind);
        const bool image = kind == 0 || kind == 2 || kind == 4 || kind == 5;
        EXPECT_EQ(set.IsImageTable(print((uint8)(kind + 1))), image);
        EXPECT_EQ(set.Kind(print((uint8)(kind + 1))), (int64)kind);
    }
    EXPECT_EQ(set.ImageTableDigests().size(), 4u);

    // The first kind stays; a later add of an image kind does not make a
    // look table an image table.
    set.Add(print(2), kDigestKindMaskImage);
    EXPECT_EQ(set.Kind(print(2)), (int64)kDigestKindLookTable);
    EXPECT_FALSE(set.IsImageTable(print(2)));
    EXPECT_EQ(set.Count(), 8u);

    set.Add(dng_fingerprint(), kDigestKindDepthMap);
    EXPECT_EQ(set.Count(), 8u);
    EXPECT_EQ(set.Kind(print(99)), -1);
}

TEST(UpdateImageTableRequest, FlagOperations)
{
    using R = vx_update_image_table_request;
    R request;
    for (uint32 i = 0; i < R::kFlagCount; ++i)
        EXPECT_EQ(request.fFlags[i], i == R::kRemoveUnusableFilters) << i;
    for (int32 level : request.fLevels)
        EXPECT_EQ(level, 2);
    EXPECT_TRUE(request.IsEmpty());

    // IsEmpty ignores the remove-unusable-filters flag but not flag 5.
    request.fFlags[R::kRemoveUnusableFilters] = false;
    EXPECT_TRUE(request.IsEmpty());
    for (uint32 i : {0u, 1u, 2u, 3u, 4u, 5u, 7u})
    {
        R r;
        r.fFlags[i] = true;
        EXPECT_FALSE(r.IsEmpty()) << i;
    }

    R all;
    all.fFlags[R::kRemoveUnusableFilters] = false;
    all.SetAll();
    for (uint32 i = 0; i < R::kFlagCount; ++i)
        EXPECT_EQ(all.fFlags[i], i != R::kRemoveUnusableFilters) << i;

    // Clear leaves flag 5 and the remove-unusable-filters flag alone.
    all.fFlags[R::kRemoveUnusableFilters] = true;
    all.Clear();
    for (uint32 i = 0; i < R::kFlagCount; ++i)
        EXPECT_EQ(all.fFlags[i], i == R::kFlag5 || i == R::kRemoveUnusableFilters) << i;
    EXPECT_FALSE(all.IsEmpty());
}

// ---------------------------------------------------------------------------
// AI look tables

namespace
{

const real32 kMapWeights[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

vx_ai_look_table::map_ptr Map(real32 base)
{
    auto map = std::make_shared<dng_gain_table_map>(gDefaultDNGMemoryAllocator, dng_point(2, 2),
                                                    dng_point_real64(0.5, 0.5),
                                                    dng_point_real64(0.0, 0.0), 2, kMapWeights);
    for (uint32 i = 0; i < map->SampleCount(); ++i)
        map->Table()[i] = base + (real32)i / 16.0f;
    return map;
}

// A stored 2x2x2 table, header little-endian as the AI look form keeps it.
vx_ai_look_table::color_ptr ColorTable(uint8 fill, uint8 divisions = 2)
{
    std::vector<uint8> b = {1, 0, 'm', divisions, 0, 0, 0, 0};
    b.insert(b.end(), (size_t)divisions * divisions * divisions * 3, fill);
    dng_host host;
    dng_stream stream(b.data(), (uint32)b.size());
    stream.SetSwapBytes(false);
    auto table = std::make_shared<dng_masked_rgb_table>();
    table->Parse(host, stream);
    return table;
}

vx_ai_look_table::mask_ptr Mask(uint16 value)
{
    auto image =
        std::make_unique<dng_simple_image>(dng_rect(4, 4), 1, ttByte, gDefaultDNGMemoryAllocator);
    image->SetConstant(value, dng_rect(4, 4));
    auto table = std::make_shared<dng_image_table>();
    table->SetImage(std::unique_ptr<dng_image>(std::move(image)));
    return table;
}

vx_ai_look_table ValidLook(real32 sdr = 0.5f)
{
    vx_ai_look_table t;
    t.SetSDRExposure(sdr, false);
    t.SetHDRExposure(-0.25f, false);
    t.SetSDRMap(Map(1.0f), false);
    t.SetHDRMap(Map(2.0f), false);
    t.SetSDRTable(ColorTable(0x40), false);
    t.SetHDRTable(ColorTable(0x50), false);
    t.RecomputeFingerprint();
    return t;
}

} // namespace

TEST(AILookTable, RoundTripWithGroups)
{
    vx_ai_look_table t = ValidLook();
    t.SetSubjectMask(Mask(10), false);
    t.SetSubjectSDRTable(ColorTable(0x20), false);
    t.SetSubjectHDRTable(ColorTable(0x21), true);
    ASSERT_TRUE(t.IsValid());
    ASSERT_FALSE(t.Fingerprint().IsNull());

    const std::vector<uint8> form = PutForm(t);
    dng_stream stream(form.data(), (uint32)form.size());
    vx_ai_look_table back;
    ASSERT_TRUE(back.ReadFrom(stream));
    EXPECT_EQ(stream.Position(), form.size());
    EXPECT_EQ(back.SDRExposure(), 0.5f);
    EXPECT_EQ(back.HDRExposure(), -0.25f);
    ASSERT_TRUE(back.SubjectMask());
    EXPECT_FALSE(back.SkyMask());
    EXPECT_EQ(back.Fingerprint(), t.Fingerprint());
    EXPECT_EQ(PutForm(back), form);

    // The exposure offset is part of the identity.
    vx_ai_look_table other = ValidLook(0.75f);
    EXPECT_NE(other.Fingerprint(), ValidLook().Fingerprint());
}

TEST(AILookTable, GroupsAndValidity)
{
    vx_ai_look_table base = ValidLook();
    const std::vector<uint8> plain = PutForm(base);

    // An invalid subject mask leaves validity and the written form as if
    // there were no subject group.
    vx_ai_look_table invalidMask = base;
    invalidMask.SetSubjectMask(std::make_shared<dng_image_table>(), false);
    EXPECT_TRUE(invalidMask.IsValid());
    EXPECT_EQ(PutForm(invalidMask), plain);

    // A valid sky mask needs valid sky tables.
    vx_ai_look_table sky = base;
    sky.SetSkyMask(Mask(3), false);
    EXPECT_FALSE(sky.IsValid());
    sky.SetSkySDRTable(ColorTable(1), false);
    sky.SetSkyHDRTable(ColorTable(2), false);
    EXPECT_TRUE(sky.IsValid());

    vx_ai_look_table noMap = base;
    noMap.SetHDRMap(nullptr, false);
    EXPECT_FALSE(noMap.IsValid());
    EXPECT_NE(ErrorOf([&] { PutForm(noMap); }).find("Invalid vx_ai_look_table in PutStream"),
              std::string::npos);
    EXPECT_FALSE(vx_ai_look_table::IsColorTableValid(nullptr));
}

TEST(AILookTable, BadStreams)
{
    const std::vector<uint8> good = PutForm(ValidLook());
    auto withFirstCount = [&](uint32 count)
    {
        // Tag, version, two offsets, then the first map's byte count.
        std::vector<uint8> b(good.begin(), good.begin() + 16);
        const std::vector<uint8> c = Words({count});
        b.insert(b.end(), c.begin(), c.end());
        b.insert(b.end(), 8, 0);
        return b;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8> bytes;
        dng_error_code code;
        const char* logged;
    };
    const Case cases[] = {
        {"count 0", withFirstCount(0), 0, "Invalid PGTM bytes 0 -- ignoring"},
        {"count over the limit", withFirstCount(16777217), 0,
         "Invalid PGTM bytes 16777217 -- ignoring"},
        // At the limit the count is taken; this stream cannot hold it.
        {"count at the limit", withFirstCount(16777216), dng_error_end_of_file, ""},
        {"undecodable map", withFirstCount(8), 0, ""},
        {"version 2", Words({0x10000, 2}, 8), dng_error_bad_format,
         "Unknown AI Look table version"},
        {"settings tag", Words({3, 1}, 8), 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        vx_ai_look_table t;
        bool result = true;
        dng_error_code code = 0;
        const std::string what = ErrorOf([&] { result = ReadForm(t, c.bytes); }, &code);
        EXPECT_EQ(code, c.code) << what;
        if (c.code == 0)
        {
            EXPECT_FALSE(result);
            EXPECT_NE(log.Text().find(c.logged), std::string::npos);
        }
        else
        {
            EXPECT_NE(what.find(c.logged), std::string::npos) << what;
        }
        EXPECT_FALSE(t.IsValid());
    }
}

TEST(AILookTable, ReadCache)
{
    ClearAILookTableReadCache();
    const vx_ai_look_table first = ValidLook(0.0f);
    EXPECT_EQ(AILookTableReadCacheCount(), 1u);

    vx_ai_look_table found;
    ASSERT_TRUE(found.GetFromCache(first.Fingerprint()));
    EXPECT_EQ(found.Fingerprint(), first.Fingerprint());
    EXPECT_EQ(found.SDRMap(), first.SDRMap()); // shared, not decoded again

    // Nine more fill the cache; the first was used last, so the second is
    // the least recently used when an eleventh arrives.
    const vx_ai_look_table second = ValidLook(1.0f);
    for (int i = 2; i < 10; ++i)
        ValidLook((real32)i);
    ASSERT_TRUE(found.GetFromCache(first.Fingerprint()));
    EXPECT_EQ(AILookTableReadCacheCount(), 10u);
    LogCapture log;
    vx_ai_look_table info;
    log.SetInfo();
    ValidLook(10.0f);
    EXPECT_NE(log.Text().find("DeleteLRU: AI Look Table Read Cache.\n"), std::string::npos);
    EXPECT_EQ(AILookTableReadCacheCount(), 10u);
    EXPECT_TRUE(found.GetFromCache(first.Fingerprint()));
    vx_ai_look_table gone;
    EXPECT_FALSE(gone.GetFromCache(second.Fingerprint()));

    dng_md5_printer a, b;
    first.AddDigestTo(a);
    vx_ai_look_table().AddDigestTo(b); // invalid: nothing
    EXPECT_NE(a.Result(), b.Result());
    dng_md5_printer c;
    c.Process(first.Fingerprint().data, 16);
    EXPECT_EQ(a.Result(), c.Result());

    ClearAILookTableReadCache();
    EXPECT_EQ(AILookTableReadCacheCount(), 0u);
}
