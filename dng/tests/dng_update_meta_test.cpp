// In-place metadata update of TIFF and DNG files: the image bytes and the
// other directories stay put, a re-parse (ours and ExifTool) shows the new
// values, unchanged metadata leaves the file byte for byte as it was, and a
// failed update leaves the file as it was.
//
// Fixtures come from tests/tools/make_update_fixtures.py.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/tests/replace_crash_support.h"

#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_exif.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_metadata.h"
#include "dng/dng_negative.h"
#include "dng/dng_orientation.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_shared.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"
#include "dng/dng_string_list.h"
#include "dng/dng_update_meta.h"
#include "dng/dng_xmp.h"
#include "xmp/toolkit/public/include/XMP_Const.h"
#include "platform/vv_format_identifiers.h"

namespace
{

using Bytes = std::vector<uint8>;

Bytes LoadFixture(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    std::ifstream f(std::string(root ? root : ".") + "/dng/tests/data/update/" + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    Bytes bytes(std::istreambuf_iterator<char>(f), {});
    // The fixtures' image resources carry a placeholder type; stamp the
    // signature this build uses over it (tools/make_update_fixtures.py).
    static const uint8 kPlaceholder[4] = {'@', 'I', 'R', '@'};
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, kPlaceholder, 4) == 0)
            std::memcpy(bytes.data() + i, VV_IMAGE_RESOURCE_SIGNATURE, 4);
    return bytes;
}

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

Bytes Slice(const Bytes& file, uint64 offset, uint64 count)
{
    if (offset > file.size() || count > file.size() - offset)
        return {};
    return Bytes(file.begin() + (std::ptrdiff_t)offset, file.begin() + (std::ptrdiff_t)(offset + count));
}

// A negative whose orientation hook can fail.
class test_negative : public dng_negative
{
public:
    explicit test_negative(dng_host& host) : dng_negative(host) {}
    bool fFailOrientation = false;

    dng_orientation ComputeOrientation(const dng_metadata& metadata) const override
    {
        if (fFailOrientation)
            Throw_dng_error(dng_error_user_canceled);
        return dng_negative::ComputeOrientation(metadata);
    }
};

// What our parser sees in a file.
struct parsed_file
{
    dng_host host;
    dng_info info;
    Bytes bytes;

    explicit parsed_file(const Bytes& file) : bytes(file)
    {
        dng_stream stream(bytes.data(), (uint32)bytes.size());
        info.Parse(host, stream);
        info.PostParse(host);
    }

    const dng_shared& Shared() const { return *info.fShared; }
    const dng_exif& Exif() const { return *info.fExif; }

    Bytes XMPBytes() const { return Slice(bytes, Shared().fXMP.fOffset, Shared().fXMP.fCount); }

    std::string Title() const
    {
        const Bytes packet = XMPBytes();
        if (packet.empty())
            return "<none>";
        dng_xmp xmp(host.Allocator());
        xmp.Parse(const_cast<dng_host&>(host), packet.data(), (uint32)packet.size());
        dng_string title;
        if (!xmp.GetLocalizedText(kXMP_NS_DC, "title", title))
            return "<none>";
        return title.Get();
    }

    // MD5 over the strips of IFD 0 and of the chained IFDs.
    dng_fingerprint ImageDigest() const
    {
        dng_md5_printer md5;
        auto add = [&](const dng_ifd& ifd) {
            for (uint32 i = 0; i < ifd.fTileOffsetsCount; ++i)
            {
                const Bytes strip = Slice(bytes, ifd.fTileOffset[i], ifd.fTileByteCount[i]);
                EXPECT_FALSE(strip.empty());
                md5.Process(strip.data(), (uint32)strip.size());
            }
        };
        add(*info.fIFD[0]);
        for (const auto& ifd : info.fChainedIFD)
            add(*ifd);
        return md5.Result();
    }
};

// Metadata as the engine would hold it after reading the file.
std::unique_ptr<dng_metadata> ReadMetadata(dng_host& host, const Bytes& file)
{
    parsed_file parsed(file);
    auto metadata = std::make_unique<dng_metadata>(host);
    metadata->ResetExif(parsed.info.fExif->Clone());
    metadata->ResetOriginalExif(parsed.info.fExif->Clone());
    const Bytes packet = parsed.XMPBytes();
    if (!packet.empty())
        metadata->GetXMP()->Parse(host, packet.data(), (uint32)packet.size());
    const Bytes iptc = Slice(file, parsed.Shared().fIPTC.fOffset, parsed.Shared().fIPTC.fCount);
    if (!iptc.empty())
    {
        dng_memory_block* block = host.Allocate((uint32)iptc.size());
        std::memcpy(block->Buffer(), iptc.data(), iptc.size());
        metadata->SetIPTC(block);
    }
    return metadata;
}

// The artist as an editor changes it: in XMP, which the update syncs into
// EXIF.
void SetArtist(dng_metadata& metadata, const char* artist)
{
    dng_string_list creators;
    creators.Insert(0, dng_string(artist));
    metadata.GetXMP()->SetStringList(kXMP_NS_DC, "creator", creators);
}

Bytes StreamBytes(dng_memory_stream& stream)
{
    stream.Flush();
    Bytes out((size_t)stream.Length());
    stream.SetReadPosition(0);
    stream.Get(out.data(), (uint32)out.size());
    return out;
}

// Runs the update on an in-memory copy of `file`; the stream is returned so
// that a failure can be inspected.
Bytes Update(dng_host& host, const Bytes& file, const dng_negative& negative, const dng_metadata& metadata)
{
    dng_memory_stream stream(host.Allocator());
    stream.Put(file.data(), (uint32)file.size());
    stream.Flush();
    UpdateTIFFMetadataInPlace(host, stream, negative, metadata);
    return StreamBytes(stream);
}

// Where two files differ, for failure messages.
std::string DiffSummary(const Bytes& a, const Bytes& b)
{
    std::string out;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n && out.size() < 600; ++i)
        if (a[i] != b[i])
        {
            size_t j = i;
            while (j < n && a[j] != b[j])
                ++j;
            out += "[" + std::to_string(i) + "," + std::to_string(j) + ") ";
            out += std::string(a.begin() + (std::ptrdiff_t)i, a.begin() + (std::ptrdiff_t)std::min(j, i + 40)) + " | ";
            out += std::string(b.begin() + (std::ptrdiff_t)i, b.begin() + (std::ptrdiff_t)std::min(j, i + 40)) + "\n";
            i = j;
        }
    return out;
}

uint64 FindResourceDigest(const Bytes& file)
{
    static const uint8 kHeader[] = {(uint8)VV_IMAGE_RESOURCE_SIGNATURE[0], (uint8)VV_IMAGE_RESOURCE_SIGNATURE[1],
                                    (uint8)VV_IMAGE_RESOURCE_SIGNATURE[2], (uint8)VV_IMAGE_RESOURCE_SIGNATURE[3],
                                    0x04, 0x25, 0, 0, 0, 0, 0, 16};
    for (size_t i = 0; i + sizeof kHeader + 16 <= file.size(); ++i)
        if (std::memcmp(file.data() + i, kHeader, sizeof kHeader) == 0)
            return i + sizeof kHeader;
    return 0;
}

class UpdateTest : public ::testing::Test
{
protected:
    dng_host host;
    test_negative negative{host};
};

// ---------------------------------------------------------------------------
// Main paths over every fixture: XMP grown and shrunk, artist, the image
// bytes keep their digest and the chained IFD stays where it was.

struct edit_case
{
    const char* fixture;
    bool grow;
};

class UpdateEditTest : public UpdateTest, public ::testing::WithParamInterface<edit_case>
{
};

TEST_P(UpdateEditTest, NewValuesReparseAndImageBytesStay)
{
    const edit_case& c = GetParam();
    const Bytes fixture = LoadFixture(c.fixture);
    ASSERT_EQ(parsed_file(fixture).Title(), "Old title");
    // Start from a file that already holds a long packet.
    auto longTitle = ReadMetadata(host, fixture);
    longTitle->GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string(std::string(3000, 'l').c_str()));
    const Bytes original = Update(host, fixture, negative, *longTitle);
    const parsed_file before(original);

    auto metadata = ReadMetadata(host, original);
    SetArtist(*metadata, "New Artist");
    const std::string title = c.grow ? std::string(9000, 'g') : std::string("Short");
    metadata->GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string(title.c_str()));

    const Bytes updated = Update(host, original, negative, *metadata);
    const parsed_file after(updated);

    EXPECT_GE(updated.size(), original.size());
    EXPECT_EQ(after.Exif().fArtist.Get(), std::string("New Artist"));
    EXPECT_EQ(after.Title(), title);
    EXPECT_EQ(after.ImageDigest(), before.ImageDigest());
    ASSERT_EQ(after.info.fChainedIFD.size(), 1u);
    EXPECT_EQ(after.info.fChainedIFD[0]->fTileOffset[0], before.info.fChainedIFD[0]->fTileOffset[0]);

    // The private tag keeps its data at its old place.
    const std::string kPrivate = "private data that stays";
    const auto at = std::search(original.begin(), original.end(), kPrivate.begin(), kPrivate.end());
    ASSERT_NE(at, original.end());
    EXPECT_EQ(Slice(fixture, (uint64)(at - original.begin()), kPrivate.size()), Slice(updated, (uint64)(at - original.begin()), kPrivate.size()));
    EXPECT_EQ(Slice(updated, (uint64)(at - original.begin()), kPrivate.size()), Bytes(kPrivate.begin(), kPrivate.end()));

    if (c.grow)
    {
        // The packet went to the end on an even offset; its old bytes are zeroed.
        EXPECT_GT(after.Shared().fXMP.fOffset, original.size() - 1);
        EXPECT_EQ(after.Shared().fXMP.fOffset % 2, 0u);
        const Bytes oldPlace = Slice(updated, before.Shared().fXMP.fOffset, before.Shared().fXMP.fCount);
        EXPECT_EQ(oldPlace, Bytes(before.Shared().fXMP.fCount, 0));
    }
    else
    {
        // The serialiser pads to the old size: same place, same count.
        EXPECT_EQ(after.Shared().fXMP.fOffset, before.Shared().fXMP.fOffset);
        EXPECT_EQ(after.Shared().fXMP.fCount, before.Shared().fXMP.fCount);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UpdateEditTest,
                         ::testing::Values(edit_case{"tiff_ii.tif", true}, edit_case{"tiff_ii.tif", false},
                                           edit_case{"tiff_mm.tif", true}, edit_case{"tiff_mm.tif", false},
                                           edit_case{"dng_mm.dng", true}, edit_case{"dng_mm.dng", false},
                                           edit_case{"bigtiff_ii.tif", true},
                                           edit_case{"bigtiff_ii.tif", false}));

// ---------------------------------------------------------------------------
// Unchanged metadata: once a file holds what the metadata says, a second
// update changes no byte; an edit of the same serialised size stays in place.

TEST_F(UpdateTest, SecondUpdateWithSameMetadataChangesNothing)
{
    for (const char* name : {"tiff_ii.tif", "tiff_mm.tif", "dng_mm.dng", "bigtiff_ii.tif"})
    {
        SCOPED_TRACE(name);
        const Bytes original = LoadFixture(name);
        // The first pass brings the file's packet into the serialiser's own
        // form (namespace order); from then on the packet is stable.
        const Bytes zeroth = Update(host, original, negative, *ReadMetadata(host, original));
        const Bytes first = Update(host, zeroth, negative, *ReadMetadata(host, zeroth));
        const Bytes second = Update(host, first, negative, *ReadMetadata(host, first));
        EXPECT_EQ(second.size(), first.size());
        EXPECT_TRUE(second == first) << DiffSummary(first, second);

        // A title edit that serialises to the old size: overwritten in place.
        auto metadata = ReadMetadata(host, first);
        metadata->GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string("Odd title"));
        const Bytes third = Update(host, first, negative, *metadata);
        EXPECT_EQ(third.size(), first.size());
        const parsed_file a(first), b(third);
        EXPECT_EQ(b.Shared().fXMP.fOffset, a.Shared().fXMP.fOffset);
        EXPECT_EQ(b.Title(), "Odd title");
        // Only the packet, the IPTC block rebuilt from it and the digest of
        // that block change, each at its old place.
        EXPECT_EQ(b.Shared().fIPTC.fOffset, a.Shared().fIPTC.fOffset);
        auto inside = [](size_t i, uint64 offset, uint64 count) { return i >= offset && i < offset + count; };
        const uint64 digestAt = FindResourceDigest(first);
        size_t differing = 0;
        for (size_t i = 0; i < first.size(); ++i)
            if (first[i] != third[i])
            {
                ++differing;
                EXPECT_TRUE(inside(i, a.Shared().fXMP.fOffset, a.Shared().fXMP.fCount) ||
                            inside(i, a.Shared().fIPTC.fOffset, a.Shared().fIPTC.fCount) ||
                            (digestAt != 0 && inside(i, digestAt, 16)))
                    << i;
            }
        EXPECT_GT(differing, 0u);
    }
}

// ---------------------------------------------------------------------------
// IPTC: a TIFF gets a block rebuilt from XMP (bytes never swapped, even in a
// big-endian file) and its digest in the image resources; a DNG loses the
// block and the resource digest becomes zeros; a DNG gets its raw-data ID.

TEST_F(UpdateTest, IPTCBlockAndDigestResource)
{
    {
        const Bytes original = LoadFixture("tiff_mm.tif");
        auto metadata = ReadMetadata(host, original);
        metadata->GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string("Headline title"));
        const Bytes updated = Update(host, original, negative, *metadata);
        const parsed_file after(updated);
        const Bytes iptc = Slice(updated, after.Shared().fIPTC.fOffset, after.Shared().fIPTC.fCount);
        ASSERT_GE(iptc.size(), 4u);
        EXPECT_EQ(iptc.size() % 4, 0u);
        // Datasets start with the marker byte: a swapped LONG run would not.
        EXPECT_EQ(iptc[0], 0x1C);
        const uint8 record2[] = {0x1C, 0x02};
        EXPECT_NE(std::search(iptc.begin(), iptc.end(), std::begin(record2), std::end(record2)), iptc.end());
        const uint64 digestAt = FindResourceDigest(updated);
        ASSERT_NE(digestAt, 0u);
        dng_md5_printer md5;
        md5.Process(iptc.data(), (uint32)iptc.size());
        EXPECT_EQ(Slice(updated, digestAt, 16), Bytes(md5.Result().data, md5.Result().data + 16));
    }
    {
        const Bytes original = LoadFixture("dng_mm.dng");
        ASSERT_NE(FindResourceDigest(original), 0u);
        dng_fingerprint id;
        for (uint32 i = 0; i < 16; ++i)
            id.data[i] = (uint8)(0xA0 + i);
        negative.SetRawDataUniqueID(id);
        const Bytes updated = Update(host, original, negative, *ReadMetadata(host, original));
        const parsed_file after(updated);
        EXPECT_EQ(after.Shared().fIPTC.fCount, 0u);
        EXPECT_EQ(Slice(updated, FindResourceDigest(updated), 16), Bytes(16, 0));
        EXPECT_EQ(after.Shared().fRawDataUniqueID, id);
    }
}

// ---------------------------------------------------------------------------
// EXIF and GPS values, including a directory that appears and one that goes.

TEST_F(UpdateTest, ExifAndGPSDirectoriesAppearAndDisappear)
{
    {
        // tiff_ii has no GPS directory; IFD 0 gains the link and moves.
        const Bytes original = LoadFixture("tiff_ii.tif");
        auto metadata = ReadMetadata(host, original);
        dng_exif& exif = *metadata->GetExif();
        exif.fGPSVersionID = 0x02030000;
        exif.fGPSLatitudeRef.Set("S");
        exif.fGPSLatitude[0] = dng_urational(33, 1);
        exif.fGPSLatitude[1] = dng_urational(52, 1);
        exif.fGPSLatitude[2] = dng_urational(0, 1);
        exif.fUserComment.Set("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x93\xB7");
        exif.fDateTimeOriginal.SetZone(120);
        const Bytes updated = Update(host, original, negative, *metadata);
        const parsed_file before(original), after(updated);
        EXPECT_NE(after.Shared().fGPSInfo, 0u);
        // IFD 0 gained the link, moved to the end and the header points there.
        EXPECT_EQ(Slice(updated, 0, 4), Slice(original, 0, 4));
        uint32 first = 0;
        std::memcpy(&first, updated.data() + 4, 4);
        EXPECT_GE(first, original.size());
        EXPECT_EQ(after.Exif().fGPSLatitudeRef.Get(), std::string("S"));
        EXPECT_EQ(after.Exif().fGPSLatitude[1].As_real64(), 52.0);
        EXPECT_EQ(after.Exif().fUserComment.Get(), exif.fUserComment.Get() + std::string());
        EXPECT_EQ(after.Exif().fDateTimeOriginal.TimeZone(), 120);
        EXPECT_EQ(after.ImageDigest(), before.ImageDigest());
    }
    {
        // tiff_mm loses every GPS value: the directory and its link go.
        const Bytes original = LoadFixture("tiff_mm.tif");
        const parsed_file before(original);
        ASSERT_NE(before.Shared().fGPSInfo, 0u);
        auto metadata = ReadMetadata(host, original);
        dng_exif& exif = *metadata->GetExif();
        exif.fGPSVersionID = 0;
        exif.fGPSLatitudeRef.Clear();
        exif.fGPSLatitude[0] = dng_urational();
        metadata->ResetOriginalExif(nullptr);
        metadata->GetXMP()->Remove(kXMP_NS_EXIF, "GPSLatitude");
        metadata->GetXMP()->Remove(kXMP_NS_EXIF, "GPSVersionID");
        const Bytes updated = Update(host, original, negative, *metadata);
        const parsed_file after(updated);
        EXPECT_EQ(after.Shared().fGPSInfo, 0u);
        // GPS directory of the fixture: 3 entries at its old offset, now zeros.
        const uint64 size = 3 * 12 + 6;
        EXPECT_EQ(Slice(updated, before.Shared().fGPSInfo, size), Bytes(size, 0));
    }
}

TEST_F(UpdateTest, BigTIFFRationalCountOneIsInline)
{
    const Bytes original = LoadFixture("bigtiff_ii.tif");
    auto metadata = ReadMetadata(host, original);
    metadata->GetExif()->fGPSAltitude = dng_urational(123, 2);
    metadata->GetExif()->fGPSAltitudeRef = 1;
    const Bytes updated = Update(host, original, negative, *metadata);
    const parsed_file after(updated);
    EXPECT_EQ(after.Exif().fGPSAltitude.n, 123u);
    EXPECT_EQ(after.Exif().fGPSAltitude.d, 2u);
    EXPECT_EQ(after.Exif().fGPSAltitudeRef, 1u);
    // Entry of tag 6 in the GPS directory: code, type 5, count 1, then the
    // two words inline.
    const uint8 entry[] = {6, 0, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 123, 0, 0, 0, 2, 0, 0, 0};
    const Bytes dir = Slice(updated, after.Shared().fGPSInfo, 8 + 20 * 8);
    EXPECT_NE(std::search(dir.begin(), dir.end(), std::begin(entry), std::end(entry)), dir.end());
}

// ---------------------------------------------------------------------------
// Big tables: a table of the dictionary is appended once and indexed.

TEST_F(UpdateTest, BigTableIsAppendedAndIndexed)
{
    const Bytes original = LoadFixture("tiff_ii.tif");
    auto metadata = ReadMetadata(host, original);
    dng_ref_counted_block table(40);
    for (uint32 i = 0; i < 40; ++i)
        static_cast<uint8*>(table.Buffer())[i] = (uint8)(i * 7);
    dng_fingerprint digest, key;
    digest.data[0] = 0x11;
    key.data[0] = 0x22;
    metadata->BigTableDictionary().AddTable(digest, table);
    metadata->BigTableGroupIndex()[key] = digest;

    const Bytes updated = Update(host, original, negative, *metadata);
    const parsed_file after(updated);
    ASSERT_EQ(after.Shared().fBigTableDigests.size(), 1u);
    EXPECT_EQ(after.Shared().fBigTableDigests[0], digest);
    ASSERT_EQ(after.Shared().fBigTableByteCounts.size(), 1u);
    EXPECT_EQ(after.Shared().fBigTableByteCounts[0], 40u);
    EXPECT_EQ(Slice(updated, after.Shared().fBigTableOffsets[0], 40),
              Bytes(static_cast<uint8*>(table.Buffer()), static_cast<uint8*>(table.Buffer()) + 40));
    ASSERT_EQ(after.Shared().fBigTableGroupIndex.count(key), 1u);
    EXPECT_EQ(after.Shared().fBigTableGroupIndex.at(key), digest);

    // Already indexed: a second update appends nothing.
    EXPECT_EQ(Update(host, updated, negative, *metadata).size(), updated.size());
}

// ---------------------------------------------------------------------------
// Failures: bad headers, a classic file that would pass 4 GiB, an error in
// the middle of the update. The stream is left as it was.

TEST_F(UpdateTest, BadHeadersAreRejected)
{
    struct header_case
    {
        const char* name;
        Bytes bytes;
        dng_error_code code;
    };
    const header_case cases[] = {
        {"byte order", {'X', 'X', 42, 0, 8, 0, 0, 0}, dng_error_bad_format},
        {"magic", {'I', 'I', 44, 0, 8, 0, 0, 0}, dng_error_bad_format},
        {"offset size", {'I', 'I', 43, 0, 4, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, dng_error_bad_format},
        {"reserved", {'I', 'I', 43, 0, 8, 0, 1, 0, 16, 0, 0, 0, 0, 0, 0, 0}, dng_error_bad_format},
        {"entry count",
         {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
         dng_error_bad_format},
        {"truncated directory", {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 5, 1, 0}, dng_error_end_of_file},
        {"directory past the end", {'I', 'I', 42, 0, 0xF0, 0, 0, 0}, dng_error_end_of_file},
    };
    auto metadata = std::make_unique<dng_metadata>(host);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_memory_stream stream(host.Allocator());
        stream.Put(c.bytes.data(), (uint32)c.bytes.size());
        stream.Flush();
        ExpectCode([&] { UpdateTIFFMetadataInPlace(host, stream, negative, *metadata); }, c.code);
        EXPECT_EQ(StreamBytes(stream), c.bytes);
    }
}

TEST_F(UpdateTest, OutOfLineEntryWithoutOffsetIsRejected)
{
    Bytes file = LoadFixture("tiff_ii.tif");
    // The XMP entry of IFD 0 (code 700, type BYTE): its data offset becomes 0.
    const uint8 entry[] = {0xBC, 0x02, 0x01, 0x00};
    auto at = std::search(file.begin(), file.end(), std::begin(entry), std::end(entry));
    ASSERT_NE(at, file.end());
    std::fill(at + 8, at + 12, 0);
    auto metadata = ReadMetadata(host, LoadFixture("tiff_ii.tif"));
    metadata->GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string(std::string(2000, 'x').c_str()));

    dng_memory_stream stream(host.Allocator());
    stream.Put(file.data(), (uint32)file.size());
    stream.Flush();
    try
    {
        UpdateTIFFMetadataInPlace(host, stream, negative, *metadata);
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_NE(std::string(e.what()).find("Expected fTagOffset"), std::string::npos) << e.what();
    }
    EXPECT_EQ(StreamBytes(stream), file);
}

// A file of a given logical length whose first bytes are a fixture and the
// rest zeros; writes past the fixture are kept sparse.
class sparse_stream : public dng_stream
{
public:
    sparse_stream(const Bytes& head, uint64 length) : dng_stream(nullptr, 8192, 0), fHead(head), fLen(length) {}

    Bytes fHead;
    uint64 fLen;
    std::map<uint64, uint8> fTail;

protected:
    uint64 DoGetLength() override { return fLen; }
    void DoRead(void* data, uint32 count, uint64 offset) override
    {
        if (offset + count > fLen)
            ThrowEndOfFile();
        uint8* p = static_cast<uint8*>(data);
        for (uint32 i = 0; i < count; ++i)
        {
            const uint64 at = offset + i;
            auto it = fTail.find(at);
            p[i] = at < fHead.size() ? fHead[at] : it != fTail.end() ? it->second : 0;
        }
    }
    void DoWrite(const void* data, uint32 count, uint64 offset) override
    {
        const uint8* p = static_cast<const uint8*>(data);
        for (uint32 i = 0; i < count; ++i)
        {
            if (offset + i < fHead.size())
                fHead[offset + i] = p[i];
            else
                fTail[offset + i] = p[i];
        }
        fLen = std::max<uint64>(fLen, offset + count);
    }
    void DoSetLength(uint64 length) override
    {
        fLen = length;
        fTail.erase(fTail.lower_bound(length), fTail.end());
    }
};

TEST_F(UpdateTest, ClassicFileThatWouldPassFourGiBIsCutBack)
{
    const struct
    {
        const char* fixture;
        dng_error_code code;
    } cases[] = {{"tiff_ii.tif", dng_error_image_too_big_tiff}, {"dng_mm.dng", dng_error_image_too_big_dng}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const Bytes original = LoadFixture(c.fixture);
        auto metadata = ReadMetadata(host, original);
        metadata->GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string(std::string(2000, 'x').c_str()));
        sparse_stream stream(original, 0xFFFFFFF0u);
        ExpectCode([&] { UpdateTIFFMetadataInPlace(host, stream, negative, *metadata); }, c.code);
        EXPECT_EQ(stream.fLen, 0xFFFFFFF0u);
        EXPECT_TRUE(stream.fTail.empty());
        EXPECT_EQ(stream.fHead, original);
    }
}

TEST_F(UpdateTest, FailureMidwayLeavesStreamAndFileAsTheyWere)
{
    const Bytes original = LoadFixture("tiff_mm.tif");
    auto metadata = ReadMetadata(host, original);
    SetArtist(*metadata, "Someone Else Entirely");
    metadata->GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string(std::string(3000, 'y').c_str()));
    negative.fFailOrientation = true;

    dng_memory_stream stream(host.Allocator());
    stream.Put(original.data(), (uint32)original.size());
    stream.Flush();
    ExpectCode([&] { UpdateTIFFMetadataInPlace(host, stream, negative, *metadata); }, dng_error_user_canceled);
    EXPECT_EQ(StreamBytes(stream), original);

    // The file form: the original stays, no temporary is left behind.
    char dir[] = "/tmp/vv_update_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/image.tif";
    {
        std::ofstream(path, std::ios::binary).write((const char*)original.data(), (std::streamsize)original.size());
    }
    ExpectCode([&] { UpdateTIFFMetadataFile(host, path.c_str(), negative, *metadata); }, dng_error_user_canceled);
    {
        std::ifstream f(path, std::ios::binary);
        EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(f), {}), original);
    }
    // Success through the file form replaces the file.
    negative.fFailOrientation = false;
    UpdateTIFFMetadataFile(host, path.c_str(), negative, *metadata);
    {
        std::ifstream f(path, std::ios::binary);
        const parsed_file after(Bytes(std::istreambuf_iterator<char>(f), {}));
        EXPECT_EQ(after.Exif().fArtist.Get(), std::string("Someone Else Entirely"));
    }
    size_t entries = 0;
    if (DIR* d = opendir(dir))
    {
        while (dirent* e = readdir(d))
            entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 1u);
    std::remove(path.c_str());
    rmdir(dir);
}

// Updating through a symbolic link replaces the file it names; the link
// stays a link and no temporary is left in either folder. A process dying
// at any step of the replacement leaves the old or the new file whole.
TEST_F(UpdateTest, FileUpdateThroughALinkKeepsTheLinkAndIsAllOrNothing)
{
    const Bytes original = LoadFixture("tiff_mm.tif");
    auto metadata = ReadMetadata(host, original);
    SetArtist(*metadata, "Through A Link");
    char dir[] = "/tmp/vv_update_link_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string store = std::string(dir) + "/store";
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
    const std::string real = store + "/image.tif";
    const std::string link = std::string(dir) + "/link.tif";
    auto put = [&] {
        std::ofstream(real, std::ios::binary | std::ios::trunc)
            .write((const char*)original.data(), (std::streamsize)original.size());
    };
    auto load = [&] {
        std::ifstream f(real, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    };
    put();
    ASSERT_EQ(symlink("store/image.tif", link.c_str()), 0);
    UpdateTIFFMetadataFile(host, link.c_str(), negative, *metadata);
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    const Bytes updated = load();
    EXPECT_EQ(parsed_file(updated).Exif().fArtist.Get(), std::string("Through A Link"));

    for (vv_replace_step step : vv_test::kAllReplaceSteps)
    {
        SCOPED_TRACE(vv_test::StepName(step));
        put();
        EXPECT_EQ(vv_test::RunWriteDyingAt(step, [&] { UpdateTIFFMetadataFile(host, link.c_str(), negative, *metadata); }),
                  vv_test::kDiedAtStep);
        EXPECT_EQ(load(), step <= vv_replace_step::kRename ? original : updated);
        vv_test::RemoveAllBut(store, "image.tif");
    }
    vv_test::RemoveAllBut(dir, "");
    rmdir(dir);
}

// The updated file is a new file that took the old one's place: it keeps
// the old one's permissions, whatever they were.
TEST_F(UpdateTest, FileUpdateKeepsThePermissions)
{
    const Bytes original = LoadFixture("tiff_mm.tif");
    auto metadata = ReadMetadata(host, original);
    SetArtist(*metadata, "Mode Kept");
    char dir[] = "/tmp/vv_update_mode_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/image.tif";
    for (mode_t mode : {0600, 0640, 0604, 0755})
    {
        SCOPED_TRACE(mode);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write((const char*)original.data(), (std::streamsize)original.size());
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        UpdateTIFFMetadataFile(host, path.c_str(), negative, *metadata);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        std::ifstream f(path, std::ios::binary);
        const Bytes updated((std::istreambuf_iterator<char>(f)), {});
        EXPECT_EQ(parsed_file(updated).Exif().fArtist.Get(), std::string("Mode Kept"));
    }
    unlink(path.c_str());
    rmdir(dir);
}

// ---------------------------------------------------------------------------
// ExifTool, an independent reader, sees the updated values.

std::string RunExifTool(const std::string& args, const std::string& path)
{
    const std::string command = "exiftool -m -s3 " + args + " '" + path + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST_F(UpdateTest, ExifToolReadsTheUpdatedFile)
{
    if (std::system("exiftool -ver >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool not installed";
    for (const char* name : {"tiff_mm.tif", "dng_mm.dng"})
    {
        SCOPED_TRACE(name);
        const Bytes original = LoadFixture(name);
        auto metadata = ReadMetadata(host, original);
        SetArtist(*metadata, "Exif Tool Check");
        metadata->GetExif()->fUserComment.Set("K\xC3\xB6ln \xF0\x9F\x93\xB7");
        metadata->GetXMP()->SetLocalizedText(kXMP_NS_DC, "title", dng_string(std::string(1500, 'z').c_str()));
        const Bytes updated = Update(host, original, negative, *metadata);

        char path[] = "/tmp/vv_update_exiftool_XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, updated.data(), updated.size()), (ssize_t)updated.size());
        close(fd);
        EXPECT_EQ(RunExifTool("-IFD0:Artist", path), "Exif Tool Check\n");
        EXPECT_EQ(RunExifTool("-ExifVersion", path), "0231\n");
        EXPECT_EQ(RunExifTool("-UserComment", path), "K\xC3\xB6ln \xF0\x9F\x93\xB7\n");
        const std::string xmp = RunExifTool("-b -XMP", path);
        EXPECT_NE(xmp.find(std::string(1500, 'z')), std::string::npos);
        // A TIFF carries a rebuilt IPTC block, a DNG none.
        const std::string iptc = RunExifTool("-IPTC:all", path);
        if (std::string(name) == "dng_mm.dng")
            EXPECT_EQ(iptc, "");
        else
            EXPECT_NE(iptc, "");
        // The file as a whole is sound: ExifTool reports no error or warning,
        // but for image resources whose signature (this build's format
        // identifier) is not the one it knows.
        std::string report = RunExifTool("-Error -Warning", path);
        const std::string signature = std::string("\"") + VV_IMAGE_RESOURCE_SIGNATURE + "\"";
        for (size_t at = report.find(signature); at != std::string::npos; at = report.find(signature))
        {
            const size_t begin = report.rfind('\n', at);
            const size_t end = report.find('\n', at);
            report.erase(begin == std::string::npos ? 0 : begin + 1,
                         end == std::string::npos ? std::string::npos : end - (begin == std::string::npos ? 0 : begin + 1) + 1);
        }
        EXPECT_EQ(report, "");
        unlink(path);
    }
}

} // namespace
