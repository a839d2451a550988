// The metadata holder: IPTC block ownership and digests, the digest-driven
// IPTC merge and the rebuild from XMP, orientation synchronisation, deep
// copies, embedded XMP, the EXIF block, and noise-profile comparison.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dng/dng_big_table.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_metadata.h"
#include "dng/dng_noise_profile.h"
#include "dng/dng_preview.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_stream.h"
#include "dng/dng_string_list.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_xmp.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;
using Bytes = std::vector<uint8>;

// ---------------------------------------------------------------------------
// Helpers

std::unique_ptr<dng_memory_block> Block(const Bytes& bytes)
{
    std::unique_ptr<dng_memory_block> block(gDefaultDNGMemoryAllocator.Allocate((uint32)bytes.size()));
    if (!bytes.empty())
        std::memcpy(block->Buffer(), bytes.data(), bytes.size());
    return block;
}

Bytes Contents(const void* data, uint32 length)
{
    const uint8* p = static_cast<const uint8*>(data);
    return Bytes(p, p + length);
}

Bytes IPTCBytes(const dng_metadata& metadata)
{
    return Contents(metadata.IPTCData(), metadata.IPTCLength());
}

// One IIM dataset: marker, record, dataset, big-endian length, data.
void Dataset(Bytes& out, uint8 record, uint8 dataset, const std::string& data)
{
    out.push_back(0x1C);
    out.push_back(record);
    out.push_back(dataset);
    out.push_back((uint8)(data.size() >> 8));
    out.push_back((uint8)(data.size() & 0xFF));
    out.insert(out.end(), data.begin(), data.end());
}

// The character-set record (UTF-8) and the record-version dataset (4).
Bytes IIMHeader()
{
    Bytes out;
    Dataset(out, 1, 90, "\x1B%G");
    Dataset(out, 2, 0, std::string("\x00\x04", 2));
    return out;
}

// Record-2 datasets in the order a writer emits them.
Bytes IIMBody()
{
    Bytes out;
    Dataset(out, 2, 5, "Harbour at dawn");
    Dataset(out, 2, 10, "3");
    Dataset(out, 2, 25, "boats");
    Dataset(out, 2, 25, "fog");
    Dataset(out, 2, 80, "A. Person");
    Dataset(out, 2, 90, "Kiel");
    Dataset(out, 2, 116, "(c) A. Person");
    Dataset(out, 2, 120, "Line one\rline two");
    return out;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Hex(const dng_fingerprint& print)
{
    char text[33];
    print.ToUtf8HexString(text);
    return text;
}

dng_fingerprint MD5(const Bytes& bytes)
{
    dng_md5_printer printer;
    printer.Process(bytes.data(), (uint32)bytes.size());
    return printer.Result();
}

std::string Keywords(const dng_xmp& xmp)
{
    dng_string_list list;
    xmp.GetStringList(kXMP_NS_Tessary, "Keywords", list);
    std::string out;
    for (uint32 i = 0; i < list.Count(); ++i)
        out += (i ? "," : "") + std::string(list[i].Get());
    return out;
}

void SetKeywords(dng_xmp& xmp, std::initializer_list<const char*> words)
{
    dng_string_list list;
    for (const char* w : words)
    {
        dng_string s;
        s.Set(w);
        list.Insert(list.Count(), s);
    }
    xmp.SetStringList(kXMP_NS_Tessary, "Keywords", list, true);
}

std::string Packet(const std::string& description)
{
    return "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\">"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:tessary=\"" kXMP_NS_Tessary
           "\" " +
           description + "/></rdf:RDF></x:xmpmeta>";
}

class MetadataTest : public ::testing::Test
{
protected:
    dng_host host;
    dng_metadata metadata{host};

    dng_xmp& XMP() { return *metadata.GetXMP(); }
};

// ---------------------------------------------------------------------------
// IPTC block ownership

TEST_F(MetadataTest, IPTCBlockOwnershipAndOffset)
{
    EXPECT_EQ(metadata.IPTCData(), nullptr);
    EXPECT_EQ(metadata.IPTCLength(), 0u);
    EXPECT_EQ(metadata.IPTCOffset(), ~uint64(0));

    dng_memory_block* block = Block({0x1C, 2, 5, 0, 1, 'x'}).release();
    metadata.SetIPTC(block, 1234);
    EXPECT_EQ(metadata.IPTCData(), block->Buffer());
    EXPECT_EQ(metadata.IPTCLength(), 6u);
    EXPECT_EQ(metadata.IPTCOffset(), 1234u);

    // Handing over the block already held keeps it (no double delete) and
    // forgets the offset.
    metadata.SetIPTC(block);
    EXPECT_EQ(metadata.IPTCData(), block->Buffer());
    EXPECT_EQ(metadata.IPTCOffset(), ~uint64(0));

    metadata.SetIPTC(Block({1, 2}).release(), 99);
    metadata.ClearIPTC();
    EXPECT_EQ(metadata.IPTCData(), nullptr);
    EXPECT_EQ(metadata.IPTCOffset(), ~uint64(0));

    // A stored offset is not reported without a block.
    metadata.SetIPTC(nullptr, 77);
    EXPECT_EQ(metadata.IPTCOffset(), ~uint64(0));
}

TEST_F(MetadataTest, IPTCDigestLeavesOutAtMostThreeTrailingZeros)
{
    const std::string kEmptyMD5 = "D41D8CD98F00B204E9800998ECF8427E";
    const Bytes body = {0x1C, 2, 5, 0, 2, 'a', 'b'};
    struct Case
    {
        const char* name;
        Bytes block;
        std::string whole;    // MD5 over everything; "" for the null print
        std::string unpadded; // MD5 without trailing padding
    };
    const Case cases[] = {
        {"no block", {}, "", ""},
        {"one zero", {0}, "", kEmptyMD5},
        {"two zeros", {0, 0}, "", kEmptyMD5},
        {"no padding", body, Hex(MD5(body)), Hex(MD5(body))},
        {"one pad", Concat(body, {0}), "", Hex(MD5(body))},
        {"three pads", Concat(body, {0, 0, 0}), "", Hex(MD5(body))},
        {"four zeros", Concat(body, {0, 0, 0, 0}), "", Hex(MD5(Concat(body, {0})))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.block.empty())
            metadata.ClearIPTC();
        else
            metadata.SetIPTC(Block(c.block).release());
        const std::string whole = c.whole.empty() && !c.block.empty() ? Hex(MD5(c.block)) : c.whole;
        EXPECT_EQ(metadata.IPTCDigest(true).IsNull() ? "" : Hex(metadata.IPTCDigest(true)), whole);
        EXPECT_EQ(metadata.IPTCDigest(false).IsNull() ? "" : Hex(metadata.IPTCDigest(false)), c.unpadded);
    }
}

// ---------------------------------------------------------------------------
// IIM blocks built by hand go into XMP and come back byte for byte.

TEST_F(MetadataTest, HandBuiltIIMBlocksSpoolBackIdentical)
{
    struct Case
    {
        const char* name;
        Bytes block;
    };
    const Case cases[] = {
        {"with character set", Concat(IIMHeader(), IIMBody())},
        {"without character set", IIMBody()},
    };
    const Bytes expected = Concat(IIMHeader(), IIMBody());

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_metadata m(host);
        m.SetIPTC(Block(c.block).release(), 500);
        m.SynchronizeMetadata();

        // Merged into XMP and dropped, so that saving rebuilds it.
        EXPECT_EQ(m.IPTCLength(), 0u);
        EXPECT_EQ(Keywords(*m.GetXMP()), "boats,fog");
        EXPECT_EQ(m.GetXMP()->GetIPTCDigest(), MD5(c.block));

        m.RebuildIPTC(gDefaultDNGMemoryAllocator, false);
        EXPECT_EQ(IPTCBytes(m), expected);
        EXPECT_EQ(m.IPTCOffset(), ~uint64(0));
        EXPECT_EQ(m.GetXMP()->GetIPTCDigest(), MD5(expected));

        // Padded for a TIFF tag: the same bytes, then zeros to a multiple
        // of four; the digest covers the padding.
        m.RebuildIPTC(gDefaultDNGMemoryAllocator, true);
        Bytes padded = expected;
        while (padded.size() % 4)
            padded.push_back(0);
        EXPECT_EQ(IPTCBytes(m), padded);
        EXPECT_EQ(m.GetXMP()->GetIPTCDigest(), MD5(padded));
    }
}

TEST_F(MetadataTest, RebuildWithoutIPTCValuesRemovesBlockAndDigest)
{
    metadata.SetIPTC(Block(Concat(IIMHeader(), IIMBody())).release());
    XMP().SetIPTCDigest(MD5({1, 2, 3}));
    XMP().Set(kXMP_NS_DC, "format", "image/tiff");

    metadata.RebuildIPTC(gDefaultDNGMemoryAllocator, true);

    EXPECT_EQ(metadata.IPTCLength(), 0u);
    EXPECT_FALSE(XMP().Exists(kXMP_NS_Tessary, "LegacyIPTCDigest"));
}

// ---------------------------------------------------------------------------
// The read-time merge decided by the stored digest.

TEST_F(MetadataTest, IPTCMergeFollowsTheStoredDigest)
{
    const Bytes block = Concat(IIMHeader(), IIMBody());
    const Bytes padded = Concat(block, {0, 0});

    enum Stored
    {
        kNoDigest,
        kWholeDigest,
        kUnpaddedDigest,
        kOtherDigest
    };
    struct Case
    {
        const char* name;
        Bytes block;
        Stored stored;
        bool xmpHasKeywords;
        std::string keywords; // XMP keywords afterwards
        bool blockKept;
    };
    const Case cases[] = {
        {"unchanged since last merge", block, kWholeDigest, true, "sea", true},
        {"unchanged but stored unpadded", padded, kUnpaddedDigest, true, "sea", true},
        {"edited by another program", block, kOtherDigest, true, "boats,fog", false},
        {"first merge, XMP has keywords", block, kNoDigest, true, "sea", false},
        {"first merge, XMP has none", block, kNoDigest, false, "boats,fog", false},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_metadata m(host);
        dng_xmp& xmp = *m.GetXMP();
        m.SetIPTC(Block(c.block).release());
        if (c.xmpHasKeywords)
            SetKeywords(xmp, {"sea"});
        switch (c.stored)
        {
        case kNoDigest:
            break;
        case kWholeDigest:
            xmp.SetIPTCDigest(MD5(c.block));
            break;
        case kUnpaddedDigest:
            xmp.SetIPTCDigest(MD5(block));
            break;
        case kOtherDigest:
            xmp.SetIPTCDigest(MD5({9, 9, 9}));
            break;
        }

        xmp.SyncIPTCWithDigest(m);

        EXPECT_EQ(Keywords(xmp), c.keywords);
        EXPECT_EQ(m.IPTCLength() != 0, c.blockKept);
        // Whatever was decided, the stored digest is now the whole block's.
        EXPECT_EQ(xmp.GetIPTCDigest(), MD5(c.block));
        if (c.blockKept)
        {
            EXPECT_EQ(IPTCBytes(m), c.block);
            EXPECT_FALSE(xmp.Exists(kXMP_NS_DC, "title"));
        }
    }
}

TEST_F(MetadataTest, IPTCMergeWithoutBlockClearsAndKeepsXMP)
{
    metadata.SetIPTC(Block({}).release(), 42);
    XMP().SetIPTCDigest(MD5({1}));
    XMP().SyncIPTCWithDigest(metadata);
    EXPECT_EQ(metadata.IPTCData(), nullptr);
    EXPECT_EQ(XMP().GetIPTCDigest(), MD5({1}));
}

TEST_F(MetadataTest, IPTCMergeOfDamagedBlockThrowsEndOfFile)
{
    Bytes damaged;
    Dataset(damaged, 2, 5, "title");
    damaged[4] = 200; // the length now runs past the block
    metadata.SetIPTC(Block(damaged).release());
    ExpectDngError([&] { XMP().SyncIPTCWithDigest(metadata); }, dng_error_end_of_file, "dng_stream::Get");
}

// ---------------------------------------------------------------------------
// Orientation

TEST_F(MetadataTest, OrientationSyncDecidesBetweenXMPAndBase)
{
    struct Case
    {
        const char* xmpText; // nullptr: absent
        bool master;
        bool hasBase;
        uint32 expectBase;
        uint32 expectXMP;
    };
    const Case cases[] = {
        {"6", true, true, 6, 6},      // master XMP wins over a base
        {"6", false, false, 6, 6},    // XMP fills a missing base
        {"6", false, true, 3, 3},     // base wins when XMP is not master
        {nullptr, true, true, 3, 3},  // nothing in XMP: base written
        {"9", true, true, 3, 3},      // out of range counts as absent
        {nullptr, false, false, 1, 1} // neither: the default goes to XMP
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.xmpText ? c.xmpText : "none") + (c.master ? " master" : "") +
                     (c.hasBase ? " base" : ""));
        dng_metadata m(host);
        if (c.xmpText)
            m.GetXMP()->Set(kXMP_NS_TIFF, "Orientation", c.xmpText);
        if (c.hasBase)
            m.SetBaseOrientation(dng_orientation::FromTIFF(3));

        m.GetXMP()->SyncOrientation(m, c.master);

        EXPECT_EQ(m.BaseOrientation().ToTIFF(), c.expectBase);
        EXPECT_EQ(m.GetXMP()->GetOrientation().ToTIFF(), c.expectXMP);
    }
}

TEST_F(MetadataTest, ApplyOrientationComposesAndWritesXMP)
{
    metadata.SetBaseOrientation(dng_orientation::FromTIFF(6));
    const dng_orientation turn = dng_orientation::FromTIFF(6);
    metadata.ApplyOrientation(turn);

    const dng_orientation expected = dng_orientation::Compose(dng_orientation::FromTIFF(6), turn);
    EXPECT_EQ(metadata.BaseOrientation(), expected);
    EXPECT_EQ(metadata.BaseOrientation().ToTIFF(), 3u); // two quarter turns
    EXPECT_EQ(XMP().GetOrientation(), expected);
}

// ---------------------------------------------------------------------------
// Whole-metadata synchronisation

TEST_F(MetadataTest, SynchronizeNeedsExif)
{
    metadata.ResetExif(nullptr);
    ExpectDngError([&] { metadata.SynchronizeMetadata(); }, dng_error_unknown,
                   "Expected valid fExif field in dng_metadata::SynchronizeMetadata");
}

TEST_F(MetadataTest, SynchronizeKeepsOriginalExifAndReconcilesXMP)
{
    metadata.GetExif()->fModel.Set("Model X");
    metadata.SetBaseOrientation(dng_orientation::FromTIFF(8));
    XMP().AppendArrayItem(kXMP_NS_Tessary, "SupplementalCategories", nullptr, true, true);

    metadata.SynchronizeMetadata();

    ASSERT_NE(metadata.GetOriginalExif(), nullptr);
    EXPECT_NE(metadata.GetOriginalExif(), metadata.GetExif());
    EXPECT_STREQ(metadata.GetOriginalExif()->fModel.Get(), "Model X");
    EXPECT_FALSE(XMP().Exists(kXMP_NS_Tessary, "SupplementalCategories"));
    EXPECT_EQ(XMP().GetOrientation().ToTIFF(), 8u);

    // A second run keeps the record taken the first time.
    const dng_exif* original = metadata.GetOriginalExif();
    metadata.GetExif()->fModel.Set("Changed");
    metadata.SynchronizeMetadata();
    EXPECT_EQ(metadata.GetOriginalExif(), original);
    EXPECT_STREQ(original->fModel.Get(), "Model X");
}

TEST_F(MetadataTest, UpdateDateTimeToNowWritesEXIFAndXMP)
{
    setenv("TZ", "UTC", 1);
    tzset();
    metadata.UpdateDateTimeToNow();
    EXPECT_TRUE(metadata.GetExif()->fDateTime.IsValid());
    EXPECT_TRUE(XMP().Exists(kXMP_NS_TIFF, "DateTime"));
    EXPECT_TRUE(XMP().Exists(kXMP_NS_XMP, "MetadataDate"));
}

// ---------------------------------------------------------------------------
// Deep copies

TEST_F(MetadataTest, CloneIsDeep)
{
    metadata.SetBaseOrientation(dng_orientation::FromTIFF(5));
    metadata.SetMakerNoteSafety(true);
    metadata.SetMakerNote(Block({7, 7, 7}).release());
    metadata.GetExif()->fMake.Set("Maker");
    XMP().Set(kXMP_NS_DC, "format", "image/x-test");
    metadata.SetSourceMIME("image/x-test");
    metadata.SetEmbeddedXMPDigest(MD5({4}));
    metadata.SetXMP(metadata.GetXMP(), true, true);
    dng_ref_counted_block table(4);
    metadata.BigTableDictionary().AddTable(MD5({5}), table);
    metadata.BigTableIndex()[MD5({6})] = {10, 20};
    metadata.BigTableGroupIndex()[MD5({6})] = MD5({7});
    metadata.ImageSequenceInfo().fIndex = 3;
    metadata.SynchronizeMetadata(); // makes the original EXIF record
    metadata.SetIPTC(Block({0x1C, 2, 5, 0, 1, 'a'}).release(), 64);

    std::unique_ptr<dng_metadata> copy(metadata.Clone(gDefaultDNGMemoryAllocator));

    // Nothing owned is shared.
    EXPECT_NE(copy->GetExif(), metadata.GetExif());
    EXPECT_NE(copy->GetOriginalExif(), metadata.GetOriginalExif());
    EXPECT_NE(copy->GetXMP(), metadata.GetXMP());
    EXPECT_NE(copy->IPTCData(), metadata.IPTCData());
    EXPECT_NE(copy->MakerNoteData(), metadata.MakerNoteData());

    // Change every original; the copy keeps what it had.
    static_cast<uint8*>(const_cast<void*>(metadata.IPTCData()))[5] = 'z';
    const_cast<uint8*>(metadata.MakerNote()->Buffer_uint8())[0] = 0;
    metadata.GetExif()->fMake.Set("Other");
    XMP().Set(kXMP_NS_DC, "format", "image/other");
    metadata.BigTableIndex().clear();
    metadata.ImageSequenceInfo().fIndex = 9;

    EXPECT_EQ(IPTCBytes(*copy), (Bytes{0x1C, 2, 5, 0, 1, 'a'}));
    EXPECT_EQ(copy->IPTCOffset(), 64u);
    EXPECT_EQ(Contents(copy->MakerNoteData(), copy->MakerNoteLength()), (Bytes{7, 7, 7}));
    EXPECT_TRUE(copy->IsMakerNoteSafe());
    EXPECT_STREQ(copy->GetExif()->fMake.Get(), "Maker");
    EXPECT_STREQ(copy->GetOriginalExif()->fMake.Get(), "Maker");
    dng_string format;
    ASSERT_TRUE(copy->GetXMP()->GetString(kXMP_NS_DC, "format", format));
    EXPECT_STREQ(format.Get(), "image/x-test");
    EXPECT_EQ(copy->BaseOrientation().ToTIFF(), 5u);
    EXPECT_TRUE(copy->HasBaseOrientation());
    EXPECT_TRUE(copy->XMPIsMaster());
    EXPECT_TRUE(copy->XMPIsNewer());
    EXPECT_STREQ(copy->SourceMIME().Get(), "image/x-test");
    EXPECT_EQ(copy->EmbeddedXMPDigest(), MD5({4}));
    EXPECT_TRUE(copy->BigTableDictionary().HasTable(MD5({5})));
    EXPECT_EQ(copy->BigTableIndex().size(), 1u);
    EXPECT_EQ(copy->BigTableIndex().at(MD5({6})), (dng_big_table_index_entry{10, 20}));
    EXPECT_EQ(copy->BigTableGroupIndex().at(MD5({6})), MD5({7}));
    EXPECT_EQ(copy->ImageSequenceInfo().fIndex, 3u);
}

// ---------------------------------------------------------------------------
// Embedded XMP

// A host whose XMP factory fails with a chosen error.
class failing_xmp_host : public dng_host
{
public:
    explicit failing_xmp_host(dng_error_code code) : fCode(code) {}
    dng_xmp* MakeXMP() override { Throw_dng_error(fCode); }

private:
    dng_error_code fCode;
};

TEST_F(MetadataTest, EmbeddedXMPIsTakenInWithItsDigest)
{
    const std::string packet =
        Packet("dc:format=\"image/x-raw\" tessary:SidecarForExtension=\"raw\" tessary:EmbeddedXMPDigest=\"1\"");
    dng_xmp* before = metadata.GetXMP();
    metadata.SetXMP(before, true, true);

    metadata.SetEmbeddedXMP(host, packet.data(), (uint32)packet.size());

    EXPECT_NE(metadata.GetXMP(), before);
    EXPECT_EQ(metadata.EmbeddedXMPDigest(), MD5(Bytes(packet.begin(), packet.end())));
    EXPECT_TRUE(XMP().Exists(kXMP_NS_DC, "format"));
    EXPECT_FALSE(XMP().Exists(kXMP_NS_Tessary, "SidecarForExtension"));
    EXPECT_FALSE(XMP().Exists(kXMP_NS_Tessary, "EmbeddedXMPDigest"));
    EXPECT_FALSE(metadata.XMPIsMaster());
    EXPECT_FALSE(metadata.XMPIsNewer());
}

TEST_F(MetadataTest, EmbeddedXMPThatFailsLeavesXMPAndNullDigest)
{
    XMP().Set(kXMP_NS_DC, "format", "kept");
    metadata.SetEmbeddedXMPDigest(MD5({1}));
    dng_xmp* before = metadata.GetXMP();

    const std::string broken = "<x:xmpmeta><rdf:RDF";
    metadata.SetEmbeddedXMP(host, broken.data(), (uint32)broken.size());
    EXPECT_EQ(metadata.GetXMP(), before);
    EXPECT_TRUE(metadata.EmbeddedXMPDigest().IsNull());
    EXPECT_TRUE(XMP().Exists(kXMP_NS_DC, "format"));

    // Failures that are not transient give false; transient ones pass.
    const std::string packet = Packet("dc:format=\"x\"");
    failing_xmp_host badFormat(dng_error_bad_format);
    EXPECT_FALSE(metadata.ParseXMPWithBigTables(badFormat, packet.data(), (uint32)packet.size(), false, false));
    EXPECT_EQ(metadata.GetXMP(), before);

    for (dng_error_code code : {dng_error_user_canceled, dng_error_memory})
    {
        failing_xmp_host transient(code);
        ExpectDngError([&] { metadata.SetEmbeddedXMP(transient, packet.data(), (uint32)packet.size()); }, code);
        EXPECT_EQ(metadata.GetXMP(), before);
    }
}

TEST_F(MetadataTest, ParsedXMPFlagsAreStoredAndKnownTablesKept)
{
    dng_ref_counted_block table(8);
    metadata.BigTableDictionary().AddTable(MD5({3}), table);

    const std::string packet = Packet("dc:format=\"x\"");
    ASSERT_TRUE(metadata.ParseXMPWithBigTables(host, packet.data(), (uint32)packet.size(), true, false));
    EXPECT_TRUE(metadata.XMPIsMaster());
    EXPECT_FALSE(metadata.XMPIsNewer());
    ASSERT_TRUE(metadata.ParseXMPWithBigTables(host, packet.data(), (uint32)packet.size(), false, true));
    EXPECT_FALSE(metadata.XMPIsMaster());
    EXPECT_TRUE(metadata.XMPIsNewer());
    EXPECT_TRUE(metadata.BigTableDictionary().HasTable(MD5({3})));
    EXPECT_EQ(metadata.BigTableDictionary().TableCount(), 1u);
}

// ---------------------------------------------------------------------------
// The EXIF block

struct parsed_entry
{
    uint16 code = 0;
    uint16 type = 0;
    uint32 count = 0;
    uint64 valueOffset = 0; // where the value lies
};

// Reads the classic little-endian directory at `offset`.
std::vector<parsed_entry> ReadIFD(dng_stream& stream, uint64 offset, uint32* next = nullptr)
{
    std::vector<parsed_entry> entries;
    stream.SetReadPosition(offset);
    const uint16 count = stream.Get_uint16();
    for (uint16 i = 0; i < count; ++i)
    {
        parsed_entry e;
        e.code = stream.Get_uint16();
        e.type = stream.Get_uint16();
        e.count = stream.Get_uint32();
        const uint64 field = stream.Position();
        const uint32 size = e.count * TagTypeSize(e.type);
        e.valueOffset = size <= 4 ? field : stream.Get_uint32();
        stream.SetReadPosition(field + 4);
        entries.push_back(e);
    }
    if (next)
        *next = stream.Get_uint32();
    return entries;
}

const parsed_entry* Find(const std::vector<parsed_entry>& entries, uint16 code)
{
    for (const parsed_entry& e : entries)
        if (e.code == code)
            return &e;
    return nullptr;
}

uint32 ValueOf(dng_stream& stream, const parsed_entry& e)
{
    stream.SetReadPosition(e.valueOffset);
    return stream.TagValue_uint32(e.type);
}

TEST_F(MetadataTest, ExifBlockReparsesThroughExifParsing)
{
    dng_exif& exif = *metadata.GetExif();
    exif.fMake.Set("Maker");
    exif.fModel.Set("Model 7");
    exif.fExposureTime = dng_urational(1, 250);
    exif.fFNumber = dng_urational(28, 10);
    exif.fISOSpeedRatings[0] = 400;
    const Bytes iptc = Concat(IIMHeader(), IIMBody());
    metadata.SetIPTC(Block(iptc).release());

    dng_resolution resolution;
    resolution.fXResolution = dng_urational(300, 1);
    resolution.fYResolution = dng_urational(240, 1);
    resolution.fResolutionUnit = 2;

    std::unique_ptr<dng_memory_block> block(
        metadata.BuildExifBlock(gDefaultDNGMemoryAllocator, &resolution, true, nullptr, 0));
    ASSERT_GT(block->LogicalSize(), 8u);

    dng_stream stream(block->Buffer(), block->LogicalSize());
    EXPECT_EQ(stream.Get_uint16(), 0x4949);
    EXPECT_EQ(stream.Get_uint16(), 42);
    EXPECT_EQ(stream.Get_uint32(), 8u);

    uint32 next = 1;
    const std::vector<parsed_entry> ifd0 = ReadIFD(stream, 8, &next);
    EXPECT_EQ(next, 0u);
    for (size_t i = 1; i < ifd0.size(); ++i)
        EXPECT_LT(ifd0[i - 1].code, ifd0[i].code);

    // Resolution and IPTC as given.
    const parsed_entry* x = Find(ifd0, 282);
    ASSERT_NE(x, nullptr);
    stream.SetReadPosition(x->valueOffset);
    EXPECT_EQ(stream.TagValue_urational(x->type), dng_urational(300, 1));
    const parsed_entry* unit = Find(ifd0, 296);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(ValueOf(stream, *unit), 2u);
    const parsed_entry* iptcEntry = Find(ifd0, 33723);
    ASSERT_NE(iptcEntry, nullptr);
    EXPECT_EQ(iptcEntry->count, (iptc.size() + 3) / 4);
    EXPECT_EQ(Contents(block->Buffer_uint8() + iptcEntry->valueOffset, (uint32)iptc.size()), iptc);

    // Every entry of IFD 0 and the EXIF directory through the EXIF parser.
    dng_exif parsed;
    auto offer = [&](const std::vector<parsed_entry>& entries, uint32 parent) {
        for (const parsed_entry& e : entries)
        {
            stream.SetReadPosition(e.valueOffset);
            parsed.ParseTag(stream, nullptr, parent, parent == 0, e.code, e.type, e.count, e.valueOffset);
        }
    };
    offer(ifd0, 0);
    const parsed_entry* link = Find(ifd0, tcExifIFD);
    ASSERT_NE(link, nullptr);
    const uint32 exifOffset = ValueOf(stream, *link);
    EXPECT_EQ(exifOffset % 2, 0u);
    offer(ReadIFD(stream, exifOffset), tcExifIFD);

    EXPECT_STREQ(parsed.fMake.Get(), "Maker");
    EXPECT_STREQ(parsed.fModel.Get(), "Model 7");
    EXPECT_EQ(parsed.fExposureTime, dng_urational(1, 250));
    EXPECT_EQ(parsed.fFNumber, dng_urational(28, 10));
    EXPECT_EQ(parsed.fISOSpeedRatings[0], 400u);
}

TEST_F(MetadataTest, ExifBlockPrefixAndEmptyForms)
{
    // Nothing to say: only the prefix bytes.
    std::unique_ptr<dng_memory_block> empty(metadata.BuildExifBlock(gDefaultDNGMemoryAllocator, nullptr, true,
                                                                    nullptr, 4));
    EXPECT_EQ(Contents(empty->Buffer(), empty->LogicalSize()), (Bytes{0, 0, 0, 0}));

    // The JPEG XL / AVIF form: four zero bytes, then the TIFF header.
    metadata.GetExif()->fModel.Set("M");
    std::unique_ptr<dng_memory_block> jxl(metadata.BuildExifBlock(gDefaultDNGMemoryAllocator, nullptr, false,
                                                                  nullptr, 4));
    std::unique_ptr<dng_memory_block> jpeg(metadata.BuildExifBlock(gDefaultDNGMemoryAllocator, nullptr, false,
                                                                   nullptr, 0));
    ASSERT_GT(jxl->LogicalSize(), 8u);
    EXPECT_EQ(Contents(jxl->Buffer(), 6), (Bytes{0, 0, 0, 0, 'I', 'I'}));
    EXPECT_EQ(Contents(jxl->Buffer_uint8() + 4, jxl->LogicalSize() - 4), Contents(jpeg->Buffer(), jpeg->LogicalSize()));
}

TEST_F(MetadataTest, ExifBlockCarriesThumbnailInIFD1)
{
    metadata.GetExif()->fModel.Set("Model");
    const Bytes jpegBytes = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
    dng_jpeg_preview preview;
    preview.SetCompressedData(Block(jpegBytes).release());

    std::unique_ptr<dng_memory_block> block(
        metadata.BuildExifBlock(gDefaultDNGMemoryAllocator, nullptr, false, &preview, 0));
    dng_stream stream(block->Buffer(), block->LogicalSize());

    uint32 next = 0;
    ReadIFD(stream, 8, &next);
    ASSERT_NE(next, 0u);
    uint32 after = 1;
    const std::vector<parsed_entry> ifd1 = ReadIFD(stream, next, &after);
    EXPECT_EQ(after, 0u);

    const struct
    {
        uint16 code;
        uint32 value;
    } expected[] = {{259, 6}, {296, 2}, {514, (uint32)jpegBytes.size()}};
    for (const auto& e : expected)
    {
        const parsed_entry* entry = Find(ifd1, e.code);
        ASSERT_NE(entry, nullptr) << e.code;
        EXPECT_EQ(ValueOf(stream, *entry), e.value) << e.code;
    }
    const parsed_entry* xres = Find(ifd1, 282);
    ASSERT_NE(xres, nullptr);
    stream.SetReadPosition(xres->valueOffset);
    EXPECT_EQ(stream.TagValue_urational(xres->type), dng_urational(72, 1));

    const uint32 offset = ValueOf(stream, *Find(ifd1, 513));
    ASSERT_EQ(offset + jpegBytes.size(), block->LogicalSize());
    EXPECT_EQ(Contents(block->Buffer_uint8() + offset, (uint32)jpegBytes.size()), jpegBytes);

    dng_jpeg_preview noData;
    ExpectDngError([&] { metadata.BuildExifBlock(gDefaultDNGMemoryAllocator, nullptr, false, &noData, 0); },
                   dng_error_unknown, "No compressed data");
}

// ---------------------------------------------------------------------------
// Noise profiles

TEST(NoiseProfileTest, ValidityAndEqualityAsATable)
{
    using F = dng_noise_function;
    struct Case
    {
        const char* name;
        std::vector<F> functions;
        bool valid;
        bool validFor3; // for a three-channel negative
    };
    const Case cases[] = {
        {"empty", {}, false, false},
        {"one", {F(1e-4, 1e-6)}, true, true},
        {"three", {F(1, 0), F(2, 0), F(3, 0)}, true, true},
        {"four", {F(1, 0), F(2, 0), F(3, 0), F(4, 0)}, true, false},
        {"five", {F(1, 0), F(1, 0), F(1, 0), F(1, 0), F(1, 0)}, false, false},
        {"zero scale", {F(0, 1)}, false, false},
        {"negative offset", {F(1, -1e-9)}, false, false},
        {"two", {F(1, 0), F(2, 0)}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dng_noise_profile profile(c.functions);
        EXPECT_EQ(profile.IsValid(), c.valid);
        EXPECT_EQ(IsValidForColorChannels(profile, 3), c.validFor3);
    }

    // Equality over every pair: invalid profiles are all alike; valid ones
    // must match function by function.
    for (const Case& a : cases)
    {
        for (const Case& b : cases)
        {
            SCOPED_TRACE(std::string(a.name) + " vs " + b.name);
            const bool expected = (!a.valid && !b.valid) || (a.valid && b.valid && a.functions == b.functions);
            EXPECT_EQ(dng_noise_profile(a.functions) == dng_noise_profile(b.functions), expected);
        }
    }
    EXPECT_FALSE(dng_noise_profile({F(1, 0)}) == dng_noise_profile({F(1, 1e-300)}));
}

TEST(NoiseProfileTest, OneFunctionServesEveryPlaneAndOthersStopAtTheirCount)
{
    using F = dng_noise_function;
    const dng_noise_profile single({F(1, 2)});
    for (uint32 plane : {0u, 1u, 3u, 100u})
        EXPECT_EQ(single.NoiseFunction(plane), F(1, 2)) << plane;

    const dng_noise_profile three({F(1, 0), F(2, 0), F(3, 0)});
    EXPECT_EQ(three.NoiseFunction(2), F(3, 0));
    ExpectDngError([&] { three.NoiseFunction(3); }, dng_error_unknown,
                   "Bad plane index argument for NoiseFunction ().");
    ExpectDngError([&] { dng_noise_profile().NoiseFunction(0); }, dng_error_unknown,
                   "Bad plane index argument for NoiseFunction ().");
}

} // namespace
