// Big tables in XMP: the storage policy, the dictionary, reading and writing
// one table through XMP properties, and lifting embedded tables out of raw
// packets before they are parsed.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_look_table.h"
#include "dng/dng_memory.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"
#include "dng/dng_xmp.h"

namespace
{

const char* const kNS = kXMP_NS_VXS;

/// Raw bytes as content and no cache, so every read goes to the XMP.
class bytes_table : public dng_big_table
{
  public:
    bytes_table() : dng_big_table(nullptr) {}
    bool IsValid() const override { return !fBytes.empty(); }
    bool GetStream(dng_stream& stream) override
    {
        fBytes.resize(stream.Length());
        stream.Get(fBytes.data(), (uint32)fBytes.size());
        return true;
    }
    void PutStream(dng_stream& stream, bool) const override
    {
        stream.Put(fBytes.data(), (uint32)fBytes.size());
    }
    uint32 Flags() const override { return fFlags; }
    void SetFlags(uint32 flags) override { fFlags = flags; }
    void SetBytes(const std::string& bytes)
    {
        fBytes.assign(bytes.begin(), bytes.end());
        RecomputeFingerprint();
    }

    std::vector<uint8> fBytes;
    uint32 fFlags = 0;
};

bytes_table Table(const std::string& content)
{
    bytes_table t;
    t.SetBytes(content);
    return t;
}

std::string Hex(const dng_fingerprint& f)
{
    return f.ToHexString().Get();
}

std::string TextForm(const dng_big_table& table)
{
    std::unique_ptr<dng_memory_block> block(table.EncodeAsString(gDefaultDNGMemoryAllocator));
    return block->Buffer_char();
}

std::vector<uint8> BinaryForm(const dng_big_table& table)
{
    uint32 size = 0;
    std::unique_ptr<dng_memory_block> block(table.EncodeAsBinary(gDefaultDNGMemoryAllocator, size));
    return std::vector<uint8>(block->Buffer_uint8(), block->Buffer_uint8() + size);
}

std::vector<uint8> Stored(const dng_big_table_dictionary& dictionary, const dng_fingerprint& f)
{
    dng_ref_counted_block block;
    if (!dictionary.GetTable(f, block))
        return {};
    const uint8* p = static_cast<const uint8*>(block.Buffer());
    return std::vector<uint8>(p, p + block.LogicalSize());
}

class keeping_storage : public dng_big_table_storage
{
  public:
    bool ReadTable(dng_big_table& table, const dng_fingerprint& fingerprint,
                   dng_memory_allocator&) override
    {
        ++fReads;
        if (fingerprint != fKnown.Fingerprint())
            return false;
        static_cast<bytes_table&>(table).SetBytes(
            std::string(fKnown.fBytes.begin(), fKnown.fBytes.end()));
        return true;
    }
    bytes_table fKnown;
    int fReads = 0;
};

// ---- dictionary ------------------------------------------------------------

TEST(BigTableDictionary, FirstFormWinsAndBlocksAreShared)
{
    dng_fingerprint a;
    a.data[0] = 1;
    dng_fingerprint b;
    b.data[0] = 2;

    dng_ref_counted_block first(4);
    std::memcpy(first.Buffer(), "one!", 4);
    dng_ref_counted_block second(4);
    std::memcpy(second.Buffer(), "two!", 4);

    dng_big_table_dictionary dictionary;
    EXPECT_FALSE(dictionary.HasTable(a));
    dictionary.AddTable(b, second);
    dictionary.AddTable(a, first);
    dictionary.AddTable(a, second);
    EXPECT_EQ(dictionary.TableCount(), 2u);

    dng_ref_counted_block out;
    ASSERT_TRUE(dictionary.GetTable(a, out));
    EXPECT_EQ(out.Buffer(), first.Buffer()) << "shared, not copied";
    EXPECT_EQ(std::memcmp(out.Buffer(), "one!", 4), 0);

    dng_fingerprint unknown;
    unknown.data[0] = 3;
    dng_ref_counted_block untouched(1);
    const void* before = untouched.Buffer();
    EXPECT_FALSE(dictionary.GetTable(unknown, untouched));
    EXPECT_EQ(untouched.Buffer(), before);

    dng_fingerprint replacement;
    EXPECT_FALSE(dictionary.GetReplacementFingerprint(a, replacement));

    // CopyTo hands entries over in fingerprint order, and the destination's
    // first-wins rule keeps what it had.
    struct order_recorder : dng_big_table_dictionary
    {
        std::vector<dng_fingerprint> fOrder;
        void AddTable(const dng_fingerprint& f, const dng_ref_counted_block& block) override
        {
            fOrder.push_back(f);
            dng_big_table_dictionary::AddTable(f, block);
        }
    } recorder;
    recorder.dng_big_table_dictionary::AddTable(b, first);
    dictionary.CopyTo(recorder);
    ASSERT_EQ(recorder.fOrder.size(), 2u);
    EXPECT_EQ(recorder.fOrder[0], a);
    EXPECT_EQ(recorder.fOrder[1], b);
    ASSERT_TRUE(recorder.GetTable(b, out));
    EXPECT_EQ(out.Buffer(), first.Buffer());
}

// ---- one table through XMP -------------------------------------------------

TEST(BigTableXMP, WriteEmbedsOneCopyPerFingerprint)
{
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    dng_big_table_storage policy;
    const bytes_table table = Table("some table content");
    const std::string name = "Table_" + Hex(table.Fingerprint());

    table.WriteToXMP(xmp, kNS, "RefA", policy);
    table.WriteToXMP(xmp, kNS, "RefB", policy);

    dng_string value;
    ASSERT_TRUE(xmp.GetString(kNS, "RefA", value));
    EXPECT_EQ(std::string(value.Get()), Hex(table.Fingerprint()));
    ASSERT_TRUE(xmp.GetString(kNS, "RefB", value));
    EXPECT_EQ(std::string(value.Get()), Hex(table.Fingerprint()));
    ASSERT_TRUE(xmp.GetString(kNS, name.c_str(), value));
    EXPECT_EQ(std::string(value.Get()), TextForm(table));

    // An existing embedded copy is left alone.
    xmp.Set(kNS, name.c_str(), "kept");
    table.WriteToXMP(xmp, kNS, "RefC", policy);
    ASSERT_TRUE(xmp.GetString(kNS, name.c_str(), value));
    EXPECT_STREQ(value.Get(), "kept");
}

TEST(BigTableXMP, WriteRemovesReferencesOfEmptyOrMissingTables)
{
    dng_big_table_storage policy;
    bytes_table empty;
    bytes_table missing = Table("content");
    missing.SetMissing(true);

    for (const bytes_table* t : {&empty, &missing})
    {
        dng_xmp xmp(gDefaultDNGMemoryAllocator);
        xmp.Set(kNS, "Ref", "stale");
        t->WriteToXMP(xmp, kNS, "Ref", policy);
        EXPECT_FALSE(xmp.Exists(kNS, "Ref"));
        EXPECT_FALSE(xmp.Exists(kNS, ("Table_" + Hex(missing.Fingerprint())).c_str()));
    }
}

TEST(BigTableXMP, FlagBitZeroKeepsTheTableOutUnderTheBasePolicy)
{
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    dng_big_table_storage policy;
    bytes_table table = Table("flagged");
    table.fFlags = 1;
    table.WriteToXMP(xmp, kNS, "Ref", policy);
    EXPECT_TRUE(xmp.Exists(kNS, "Ref"));
    EXPECT_FALSE(xmp.Exists(kNS, ("Table_" + Hex(table.Fingerprint())).c_str()));
}

TEST(BigTableXMP, ReadDecodesTheEmbeddedText)
{
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    dng_big_table_storage policy;
    const bytes_table table = Table("round trip through a packet");
    table.WriteToXMP(xmp, kNS, "Ref", policy);

    bytes_table read;
    ASSERT_TRUE(read.ReadFromXMP(xmp, kNS, table.Fingerprint()));
    EXPECT_EQ(read.fBytes, table.fBytes);
    EXPECT_EQ(read.Fingerprint(), table.Fingerprint());

    // Absent and undecodable text both fail.
    bytes_table absent;
    dng_fingerprint other;
    other.data[5] = 9;
    EXPECT_FALSE(absent.ReadFromXMP(xmp, kNS, other));
    xmp.Set(kNS, ("Table_" + Hex(table.Fingerprint())).c_str(), "0");
    bytes_table broken;
    EXPECT_FALSE(broken.ReadFromXMP(xmp, kNS, table.Fingerprint()));
}

TEST(BigTableXMP, ReadPrefersCacheThenStorage)
{
    dng_xmp empty(gDefaultDNGMemoryAllocator);

    // A look table whose content is cached needs no XMP at all.
    dng_hue_sat_map map;
    map.SetDivisions(2, 2, 1);
    map.SetDelta(0, 1, 0, dng_hue_sat_map::HueSatDelta{3.0f, 1.5f, 1.0f});
    dng_look_table cached;
    cached.SetTable(map, 0);
    ASSERT_TRUE(cached.IsValid());
    dng_look_table fromCache;
    EXPECT_TRUE(fromCache.ReadFromXMP(empty, kNS, cached.Fingerprint()));
    EXPECT_EQ(fromCache.Fingerprint(), cached.Fingerprint());

    keeping_storage storage;
    storage.fKnown = Table("held elsewhere");
    bytes_table fromStorage;
    EXPECT_TRUE(fromStorage.ReadFromXMP(empty, kNS, storage.fKnown.Fingerprint(), &storage));
    EXPECT_EQ(fromStorage.fBytes, storage.fKnown.fBytes);
    EXPECT_EQ(storage.fReads, 1);
}

TEST(BigTableXMP, ReadPassesOnCancellation)
{
    struct cancelling : dng_abort_sniffer
    {
        void Sniff() override { ThrowUserCanceled(); }
    } sniffer;
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    bytes_table table;
    dng_fingerprint f;
    f.data[1] = 1;
    try
    {
        table.ReadFromXMP(xmp, kNS, f, nullptr, &sniffer);
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_user_canceled);
    }
}

// ---- packets ---------------------------------------------------------------

const std::string kHead = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                          "<rdf:Description rdf:about=\"\" xmlns:vxs=\"" kXMP_NS_VXS
                          "\" xmlns:vxss=\"" XMP_NS_VXSS "\" xmlns:other=\"" kXMP_NS_VXS "\""
                          " vxs:Exposure=\"+0.5\"";
const std::string kTail = "</rdf:Description></rdf:RDF>";

std::string Attribute(const std::string& prefix, const dng_big_table& t, const std::string& text)
{
    return " " + prefix + ":Table_" + Hex(t.Fingerprint()) + "=\"" + text + "\"";
}

std::string Element(const std::string& prefix, const dng_big_table& t, const std::string& text)
{
    const std::string tag = prefix + ":Table_" + Hex(t.Fingerprint());
    return "<" + tag + ">" + text + "</" + tag + ">";
}

struct extract_case
{
    const char* label;
    std::string packet;
    std::vector<const bytes_table*> tables; // expected in the dictionary
    std::vector<std::string> properties;    // expected absent from the vxs namespace
    std::string expectFirstText;            // for a duplicated fingerprint
};

TEST(ExtractBigTablesFromXMP, CutsDecodesAndParses)
{
    const bytes_table a = Table("first table");
    const bytes_table b = Table("second table, a bit longer than the first");
    const std::string ta = TextForm(a);
    const std::string tb = TextForm(b);
    const std::string nameA = "Table_" + Hex(a.Fingerprint());
    const std::string nameB = "Table_" + Hex(b.Fingerprint());

    const extract_case cases[] = {
        {"no table", kHead + ">" + kTail, {}, {}, ""},
        {"attribute", kHead + Attribute("vxs", a, ta) + ">" + kTail, {&a}, {nameA}, ""},
        {"element of the saved settings",
         kHead + ">" + Element("vxss", b, tb) + kTail,
         {&b},
         {},
         ""},
        {"attribute and element",
         kHead + Attribute("vxs", a, ta) + ">" + Element("vxs", b, tb) + kTail,
         {&a, &b},
         {nameA, nameB},
         ""},
        // Another prefix for the same namespace escapes the text scan; the
        // sweep after parsing collects and removes it.
        {"other prefix", kHead + Attribute("other", a, ta) + ">" + kTail, {&a}, {nameA}, ""},
        // Fewer than 32 hex digits: left in the packet, the next one found.
        {"short digits",
         kHead + " vxs:Table_ABC=\"x\"" + Attribute("vxs", b, tb) + ">" + kTail,
         {&b},
         {nameB},
         ""},
        // Undecodable text is cut but adds nothing.
        {"undecodable text", kHead + Attribute("vxs", a, "0") + ">" + kTail, {}, {nameA}, ""},
        {"late Table_ occurrence",
         kHead + Attribute("vxs", a, ta) + ">" + kTail + "<!--Table_-->",
         {&a},
         {nameA},
         ""},
    };

    for (const extract_case& c : cases)
    {
        dng_host host;
        dng_xmp xmp(gDefaultDNGMemoryAllocator);
        dng_big_table_dictionary dictionary;
        ExtractBigTablesFromXMP(host, xmp, dictionary, c.packet.data(), (uint32)c.packet.size());

        EXPECT_EQ(dictionary.TableCount(), c.tables.size()) << c.label;
        for (const bytes_table* t : c.tables)
        {
            EXPECT_EQ(Stored(dictionary, t->Fingerprint()), BinaryForm(*t)) << c.label;
            dng_ref_counted_block block;
            ASSERT_TRUE(dictionary.GetTable(t->Fingerprint(), block)) << c.label;
            bytes_table decoded;
            EXPECT_TRUE(decoded.DecodeFromBinary(host, static_cast<const uint8*>(block.Buffer()),
                                                 block.LogicalSize()))
                << c.label;
            EXPECT_EQ(decoded.Fingerprint(), t->Fingerprint()) << c.label;
        }
        for (const std::string& name : c.properties)
        {
            EXPECT_FALSE(xmp.Exists(kNS, name.c_str())) << c.label << " " << name;
            EXPECT_FALSE(xmp.Exists(XMP_NS_VXSS, name.c_str())) << c.label << " " << name;
        }
        dng_string exposure;
        EXPECT_TRUE(xmp.GetString(kNS, "Exposure", exposure)) << c.label;
        EXPECT_STREQ(exposure.Get(), "+0.5") << c.label;
    }
}

TEST(ExtractBigTablesFromXMP, DuplicateFingerprintKeepsTheFirstForm)
{
    const bytes_table a = Table("first table");
    // Same fingerprint, different (decodable) text: the first one wins.
    const std::string packet =
        kHead + Attribute("vxs", a, TextForm(a)) + ">" + Element("vxss", a, "zzzzzzzzzz") + kTail;
    dng_host host;
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    dng_big_table_dictionary dictionary;
    ExtractBigTablesFromXMP(host, xmp, dictionary, packet.data(), (uint32)packet.size());
    EXPECT_EQ(dictionary.TableCount(), 1u);
    EXPECT_EQ(Stored(dictionary, a.Fingerprint()), BinaryForm(a));
    EXPECT_FALSE(xmp.Exists(XMP_NS_VXSS, ("Table_" + Hex(a.Fingerprint())).c_str()));
}

TEST(ExtractBigTablesFromXMP, CorruptTableTextIsKeptAsBytesButDoesNotDecode)
{
    const bytes_table a = Table("first table");
    const std::string packet = kHead + Attribute("vxs", a, "zzzzzzzzzz") + ">" + kTail;
    dng_host host;
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    dng_big_table_dictionary dictionary;
    ExtractBigTablesFromXMP(host, xmp, dictionary, packet.data(), (uint32)packet.size());
    dng_ref_counted_block block;
    ASSERT_TRUE(dictionary.GetTable(a.Fingerprint(), block));
    bytes_table decoded;
    EXPECT_FALSE(decoded.DecodeFromBinary(host, static_cast<const uint8*>(block.Buffer()),
                                          block.LogicalSize()));
}

TEST(ExtractBigTablesFromXMP, ParseErrorsPassThrough)
{
    const bytes_table a = Table("first table");
    const std::string packets[] = {
        kHead + Attribute("vxs", a, TextForm(a)) + ">" + "<unclosed>" + kTail,
        "<rdf:RDF",
        "",
    };
    for (const std::string& packet : packets)
    {
        dng_host host;
        dng_xmp xmp(gDefaultDNGMemoryAllocator);
        dng_big_table_dictionary dictionary;
        try
        {
            ExtractBigTablesFromXMP(host, xmp, dictionary, packet.data(), (uint32)packet.size());
            // An empty packet may parse to nothing; anything else must not.
            EXPECT_TRUE(packet.empty()) << packet;
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_bad_format) << packet;
        }
    }
}

} // namespace
