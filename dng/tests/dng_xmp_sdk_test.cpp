// The XMP toolkit adapter: namespaces, lazy metadata, the per-operation error
// policies, size-targeted serialisation and JPEG packaging.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_string.h"
#include "dng/dng_string_list.h"
#include "dng/dng_xmp_sdk.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

const char* const kNS = kXMP_NS_XMP;

std::string Prop(const dng_xmp_sdk& sdk, const char* ns, const char* path)
{
    dng_string s;
    return sdk.GetString(ns, path, s) ? std::string(s.Get()) : std::string("<none>");
}

std::string Packet(const std::string& body)
{
    return "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\"><rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"" kXMP_NS_XMP "\" xmlns:dc=\"" kXMP_NS_DC "\">" +
           body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

void ParseInto(dng_xmp_sdk& sdk, const std::string& packet)
{
    dng_host host;
    sdk.Parse(host, packet.data(), static_cast<uint32>(packet.size()));
}

TEST(dng_xmp_sdk, RegistersTheEngineNamespacesAndExtraOnes)
{
    dng_xmp_sdk::TerminateSDK();
    const dng_xmp_namespace extra[] = {{"http://example.invalid/extra/", "extraq"}, {nullptr, nullptr}};
    dng_xmp_sdk::InitializeSDK(extra, "Velvane test");
    ASSERT_TRUE(dng_xmp_sdk::IsSDKReady());

    const struct
    {
        const char* uri;
        const char* prefix;
    } cases[] = {
        {XMP_NS_VXX, "vxx:"},         {XMP_NS_VXSS, "vxss:"},       {XMP_NS_VXD, "vxd:"},
        {XMP_NS_VXLCP, "vxlcp:"},     {XMP_NS_VFS, "vfs:"},         {XMP_NS_BZ, "bz:"},
        {XMP_NS_STCAMERA, "stCamera:"}, {XMP_NS_DNG, "dng:"},       {XMP_NS_PANORAMA, "panorama:"},
        {XMP_NS_GPANO, "GPano:"},     {XMP_NS_MWG_RS, "mwg-rs:"},   {XMP_NS_HDRGM, "hdrgm:"},
        {XMP_NS_HDRGAINMAP, "HDRGainMap:"}, {XMP_NS_APDI, "apdi:"}, {XMP_NS_HDR_METADATA, "hdr_metadata:"},
        {XMP_NS_DCTERMS, "dcterms:"}, {kXMP_NS_VXS, "vxs:"},        {"http://example.invalid/extra/", "extraq:"},
    };
    dng_xmp_sdk sdk;
    sdk.NeedMeta();
    for (const auto& c : cases)
    {
        dng_string prefix;
        EXPECT_TRUE(sdk.GetNamespacePrefix(c.uri, prefix)) << c.uri;
        EXPECT_STREQ(prefix.Get(), c.prefix) << c.uri;
    }

    // A second start is a no-op; a stop makes the next use start again.
    dng_xmp_sdk::InitializeSDK();
    dng_xmp_sdk::TerminateSDK();
    EXPECT_FALSE(dng_xmp_sdk::IsSDKReady());
    dng_xmp_sdk later;
    later.MakeMeta();
    EXPECT_TRUE(dng_xmp_sdk::IsSDKReady());
}

TEST(dng_xmp_sdk, PrefixLookupNeedsAnObjectAndAnswersEmptyForUnknownURIs)
{
    dng_xmp_sdk sdk;
    dng_string prefix;
    prefix.Set("before");
    EXPECT_FALSE(sdk.GetNamespacePrefix(kXMP_NS_DC, prefix));
    EXPECT_STREQ(prefix.Get(), "before");
    sdk.NeedMeta();
    EXPECT_TRUE(sdk.GetNamespacePrefix("http://example.invalid/unregistered/", prefix));
    EXPECT_STREQ(prefix.Get(), "");
    EXPECT_FALSE(sdk.GetNamespacePrefix("", prefix));
}

TEST(dng_xmp_sdk, ParseReplacesTheObjectAndReportsMalformedXMPAsBadFormat)
{
    dng_xmp_sdk sdk;
    ParseInto(sdk, Packet("<xmp:Label>one</xmp:Label>"));
    EXPECT_EQ(Prop(sdk, kNS, "Label"), "one");
    ParseInto(sdk, Packet("<xmp:Rating>3</xmp:Rating>"));
    EXPECT_EQ(Prop(sdk, kNS, "Label"), "<none>");

    // Text that is not well-formed XML cannot be read past its fault.
    const std::string broken[] = {
        Packet("<xmp:Label>one</xmp:Rating>"),
        Packet("<xmp:Label>one</xmp:Label><xmp:Open>"),
    };
    for (const std::string& packet : broken)
    {
        ExpectDngError([&] { ParseInto(sdk, packet); }, dng_error_bad_format);
        EXPECT_FALSE(sdk.HasMeta());
        ParseInto(sdk, Packet(""));
    }

    // The NUL-terminated length sentinel must not let the toolkit read past
    // the buffer.
    const char tiny[2] = {'<', 'x'};
    dng_host host;
    ExpectDngError([&] { sdk.Parse(host, tiny, kXMP_UseNullTermination); }, dng_error_bad_format);
    EXPECT_FALSE(sdk.HasMeta());
}

// Packets of other programs: a node the toolkit skips (here RDF it cannot
// express) leaves every other property readable, as other programs read it;
// invalid UTF-8 is repaired rather than ending the parse.
TEST(dng_xmp_sdk, SkippableNodesAndInvalidUTF8LeaveTheRestReadable)
{
    const std::string packets[] = {
        Packet("<rdf:li>stray item</rdf:li><xmp:Label>kept</xmp:Label><xmp:Rating>4</xmp:Rating>"),
        Packet("<xmp:Nested><rdf:Bag><rdf:li><rdf:Seq/></rdf:li></rdf:Bag></xmp:Nested>"
               "<xmp:Label>kept</xmp:Label><xmp:Rating>4</xmp:Rating>"),
        Packet("<xmp:Bad rdf:parseType='Unknown'><xmp:x>1</xmp:x></xmp:Bad>"
               "<xmp:Label>kept</xmp:Label><xmp:Rating>4</xmp:Rating>"),
        Packet("<xmp:Label>kept</xmp:Label><xmp:Odd>a\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80</xmp:Odd>"
               "<xmp:Rating>4</xmp:Rating>"),
    };
    for (const std::string& packet : packets)
    {
        SCOPED_TRACE(packet);
        dng_xmp_sdk sdk;
        ParseInto(sdk, packet);
        EXPECT_EQ(Prop(sdk, kNS, "Label"), "kept");
        EXPECT_EQ(Prop(sdk, kNS, "Rating"), "4");
    }
    dng_xmp_sdk sdk;
    ParseInto(sdk, packets[3]);
    EXPECT_EQ(Prop(sdk, kNS, "Odd"), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Namespaces that others publish are registered under their published URIs,
// so that other programs know the properties written in them.
TEST(dng_xmp_sdk, PublishedSchemasUseTheirPublishersURIs)
{
    const struct
    {
        const char* uri;
        const char* published;
        const char* prefix;
    } cases[] = {
        {XMP_NS_GPANO, "http://ns.google.com/photos/1.0/panorama/", "GPano:"},
        {XMP_NS_MWG_RS, "http://www.metadataworkinggroup.com/schemas/regions/", "mwg-rs:"},
        {XMP_NS_HDRGAINMAP, "http://ns.apple.com/HDRGainMap/1.0/", "HDRGainMap:"},
        {XMP_NS_APDI, "http://ns.apple.com/pixeldatainfo/1.0/", "apdi:"},
        {XMP_NS_DCTERMS, "http://purl.org/dc/terms/", "dcterms:"},
    };
    dng_xmp_sdk sdk;
    sdk.NeedMeta();
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.uri, c.published);
        dng_string prefix;
        EXPECT_TRUE(sdk.GetNamespacePrefix(c.published, prefix));
        EXPECT_STREQ(prefix.Get(), c.prefix) << c.published;
    }

    // A packet of another program using them reads under our names.
    ParseInto(sdk, "<x:xmpmeta xmlns:x='urn:another-program:meta/'><rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'>"
                   "<rdf:Description rdf:about='' xmlns:GPano='http://ns.google.com/photos/1.0/panorama/'"
                   " GPano:ProjectionType='equirectangular'/></rdf:RDF></x:xmpmeta>");
    EXPECT_EQ(Prop(sdk, XMP_NS_GPANO, "ProjectionType"), "equirectangular");
}

// What we write in those namespaces reads under their standard names in an
// outside reader (given the rdf:RDF element: the wrapper element is ours).
TEST(dng_xmp_sdk, OutsideReadersKnowWhatWeWriteInPublishedSchemas)
{
    if (std::system("command -v exiftool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "exiftool not installed";
    dng_xmp_sdk sdk;
    sdk.Set(XMP_NS_GPANO, "ProjectionType", "equirectangular");
    SXMPMeta& meta = sdk.GetPrivateMeta();
    meta.AppendArrayItem(XMP_NS_MWG_RS, "Regions/mwg-rs:RegionList", kXMP_PropIsArrayValue, nullptr,
                         kXMP_PropValueIsStruct);
    meta.SetStructField(XMP_NS_MWG_RS, "Regions/mwg-rs:RegionList[1]", XMP_NS_MWG_RS, "Name", "Face");
    meta.SetStructField(XMP_NS_MWG_RS, "Regions/mwg-rs:RegionList[1]", XMP_NS_MWG_RS, "Type", "Face");

    dng_memory_allocator& allocator = gDefaultDNGMemoryAllocator;
    std::unique_ptr<dng_memory_block> block(sdk.Serialize(allocator, false, 0, 0, false, false));
    ASSERT_NE(block, nullptr);
    const std::string text(block->Buffer_char(), block->LogicalSize());
    const size_t from = text.find("<rdf:RDF");
    const size_t to = text.find("</rdf:RDF>");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const std::string path = ::testing::TempDir() + "dng_xmp_published_" + std::to_string(getpid()) + ".xmp";
    {
        std::ofstream out(path, std::ios::binary);
        out << text.substr(from, to + 10 - from);
    }
    std::string report;
    if (FILE* pipe = popen(("exiftool -G1 -s '" + path + "'").c_str(), "r"))
    {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            report.append(buffer, got);
        pclose(pipe);
    }
    std::remove(path.c_str());
    EXPECT_NE(report.find("[XMP-GPano]     ProjectionType                  : equirectangular"), std::string::npos)
        << report;
    EXPECT_NE(report.find("[XMP-mwg-rs]    RegionName                      : Face"), std::string::npos) << report;
    EXPECT_NE(report.find("[XMP-mwg-rs]    RegionType                      : Face"), std::string::npos) << report;
}

TEST(dng_xmp_sdk, ParseRethrowsErrorsTheHostCallsTransient)
{
    class transient_host : public dng_host
    {
    public:
        bool IsTransientError(dng_error_code) override { return true; }
    };
    transient_host host;
    dng_xmp_sdk sdk;
    const std::string packet = Packet("<xmp:Label>one</xmp:Rating>");
    ExpectDngError([&] { sdk.Parse(host, packet.data(), static_cast<uint32>(packet.size())); }, dng_error_unknown);
    EXPECT_FALSE(sdk.HasMeta());
}

// Each policy on a toolkit failure (here: an empty namespace URI).
TEST(dng_xmp_sdk, ToolkitFailuresFollowEachOperationsPolicy)
{
    dng_xmp_sdk sdk;
    sdk.Set(kNS, "Label", "x");
    dng_string s;
    s.Set("untouched");

    EXPECT_FALSE(sdk.Exists("", "Label"));              // silent
    sdk.RemoveUnreadableArray("", "Label");              // silent
    EXPECT_FALSE(sdk.GetString("", "Label", s));         // quiet
    EXPECT_FALSE(sdk.GetStructField("", "S", kNS, "F", s));
    EXPECT_FALSE(sdk.GetLocalizedText("", "Label", s));
    EXPECT_FALSE(sdk.IsEmptyString("", "Label"));
    EXPECT_FALSE(sdk.IsEmptyArray("", "Label"));
    EXPECT_EQ(sdk.CountArrayItems("", "Label"), 0);
    EXPECT_STREQ(s.Get(), "untouched");
    sdk.Remove("", "Label");                             // lenient
    dng_string_list list;
    EXPECT_FALSE(sdk.GetStringList("", "Label", list));  // lenient
    EXPECT_EQ(Prop(sdk, kNS, "Label"), "x");

    const struct
    {
        const char* what;
        std::function<void()> call;
    } fatal[] = {
        {"Set", [&] { sdk.Set("", "Label", "y"); }},
        {"SetStructField", [&] { sdk.SetStructField(kNS, "S", "", "F", "y"); }},
        {"AppendArrayItem", [&] { sdk.AppendArrayItem(kNS, "", "y"); }},
        {"ComposeArrayItemPath", [&] { sdk.ComposeArrayItemPath("", "A", 1, s); }},
        {"ComposeStructFieldPath", [&] { sdk.ComposeStructFieldPath(kNS, "S", kNS, "", s); }},
    };
    for (const auto& c : fatal)
    {
        SCOPED_TRACE(c.what);
        ExpectDngError(c.call, dng_error_unknown);
    }
}

TEST(dng_xmp_sdk, ReadsWithoutAnObjectAnswerAbsentAndCreateNothing)
{
    dng_xmp_sdk sdk;
    dng_string s;
    dng_string_list list;
    EXPECT_FALSE(sdk.Exists(kNS, "A"));
    EXPECT_FALSE(sdk.HasNameSpace(kNS));
    EXPECT_FALSE(sdk.GetString(kNS, "A", s));
    EXPECT_FALSE(sdk.GetStringList(kNS, "A", list));
    EXPECT_EQ(sdk.CountArrayItems(kNS, "A"), 0);
    EXPECT_TRUE(sdk.IteratePaths([](const char*, const char*, void*) { return false; }, nullptr, kNS, nullptr,
                                 false));
    sdk.Remove(kNS, "A");
    sdk.ComposeArrayItemPath(kNS, "A", 2, s);
    EXPECT_STREQ(s.Get(), "A[2]");
    std::unique_ptr<dng_memory_block> block(sdk.Serialize(gDefaultDNGMemoryAllocator, true, 0, 0, false, false));
    EXPECT_EQ(block, nullptr);
    EXPECT_FALSE(sdk.HasMeta());
}

TEST(dng_xmp_sdk, SetReplacesACompositePropertyOnTheSecondAttempt)
{
    dng_xmp_sdk sdk;
    sdk.AppendArrayItem(kNS, "Label", "item", true);
    sdk.Set(kNS, "Label", "plain");
    EXPECT_EQ(Prop(sdk, kNS, "Label"), "plain");
    EXPECT_EQ(sdk.CountArrayItems(kNS, "Label"), 0);
}

TEST(dng_xmp_sdk, EmptyStringAndEmptyArrayTests)
{
    dng_xmp_sdk sdk;
    ParseInto(sdk, Packet("<xmp:Empty></xmp:Empty><xmp:Text>t</xmp:Text>"
                          "<xmp:NoItems><rdf:Bag/></xmp:NoItems>"
                          "<xmp:OneEmpty><rdf:Seq><rdf:li/></rdf:Seq></xmp:OneEmpty>"
                          "<xmp:TwoEmpty><rdf:Seq><rdf:li/><rdf:li/></rdf:Seq></xmp:TwoEmpty>"
                          "<xmp:OneText><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></xmp:OneText>"
                          "<xmp:StructItem><rdf:Bag><rdf:li rdf:parseType=\"Resource\"/></rdf:Bag></xmp:StructItem>"));
    const struct
    {
        const char* path;
        bool emptyString;
        bool emptyArray;
    } cases[] = {
        {"Empty", true, false},     {"Text", false, false},     {"NoItems", false, true},
        {"OneEmpty", false, true},  {"TwoEmpty", false, false}, {"OneText", false, false},
        {"StructItem", false, false}, {"Missing", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(sdk.IsEmptyString(kNS, c.path), c.emptyString) << c.path;
        EXPECT_EQ(sdk.IsEmptyArray(kNS, c.path), c.emptyArray) << c.path;
    }
}

TEST(dng_xmp_sdk, LocalizedTextFallsBackToAnEmptySimpleValue)
{
    dng_xmp_sdk sdk;
    ParseInto(sdk, Packet("<xmp:Empty></xmp:Empty><xmp:Text>t</xmp:Text>"
                          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt></dc:title>"));
    dng_string s;
    s.Set("before");
    EXPECT_TRUE(sdk.GetLocalizedText(kNS, "Empty", s));
    EXPECT_STREQ(s.Get(), "");
    s.Set("before");
    EXPECT_FALSE(sdk.GetLocalizedText(kNS, "Text", s));
    EXPECT_FALSE(sdk.GetLocalizedText(kNS, "Missing", s));
    EXPECT_STREQ(s.Get(), "before");
    EXPECT_TRUE(sdk.GetLocalizedText(kXMP_NS_DC, "title", s));
    EXPECT_STREQ(s.Get(), "T");
}

TEST(dng_xmp_sdk, LocalStringsKeepTheirTranslations)
{
    dng_xmp_sdk sdk;
    dng_local_string written;
    written.SetDefaultText(dng_string("Default\r\ntext"));
    written.AddTranslation(dng_string("de-DE"), dng_string("Deutsch"));
    written.AddTranslation(dng_string("fr-FR"), dng_string("Fran\xC3\xA7" "ais"));
    sdk.SetLocalString(kXMP_NS_DC, "title", written);

    dng_local_string read;
    ASSERT_TRUE(sdk.GetLocalString(kXMP_NS_DC, "title", read));
    EXPECT_STREQ(read.DefaultText().Get(), "Default\ntext");
    ASSERT_EQ(read.TranslationCount(), 2u);
    EXPECT_STREQ(read.Language(0).Get(), "de-DE");
    EXPECT_STREQ(read.Translation(1).Get(), "Fran\xC3\xA7" "ais");

    dng_local_string missing;
    EXPECT_FALSE(sdk.GetLocalString(kXMP_NS_DC, "description", missing));
}

TEST(dng_xmp_sdk, StringListsAreNormalisedAndAnEmptyListRemoves)
{
    dng_xmp_sdk sdk;
    dng_string_list list;
    list.Insert(0, dng_string("a\r\nb"));
    list.Insert(1, dng_string("c\x01" "d"));
    sdk.SetStringList(kNS, "List", list, false);

    dng_string_list read;
    ASSERT_TRUE(sdk.GetStringList(kNS, "List", read));
    ASSERT_EQ(read.Count(), 2u);
    EXPECT_STREQ(read[0].Get(), "a\nb");
    EXPECT_STREQ(read[1].Get(), "cd");

    dng_string_list empty;
    sdk.SetStringList(kNS, "List", empty, true);
    EXPECT_FALSE(sdk.Exists(kNS, "List"));
}

class counting_sniffer : public dng_abort_sniffer
{
public:
    explicit counting_sniffer(int cancelAt) : fCancelAt(cancelAt) {}
    void Sniff() override
    {
        if (fCalls++ == fCancelAt)
            ThrowUserCanceled();
    }
    int fCalls = 0;
    int fCancelAt;
};

TEST(dng_xmp_sdk, StringListsPollTheSnifferEvery1024Items)
{
    dng_xmp_sdk sdk;
    SXMPMeta& meta = sdk.GetPrivateMeta();
    for (int j = 0; j < 2500; ++j)
        meta.AppendArrayItem(kNS, "Big", kXMP_PropArrayOrdered, "x");

    const struct
    {
        int cancelAt;
        int polls;
        bool result;
        uint32 count;
    } cases[] = {{-1, 3, true, 2500}, {1, 2, true, 1024}, {0, 1, false, 0}};
    for (const auto& c : cases)
    {
        counting_sniffer sniffer(c.cancelAt);
        dng_string_list list;
        EXPECT_EQ(sdk.GetStringList(kNS, "Big", list, &sniffer), c.result) << c.cancelAt;
        EXPECT_EQ(sniffer.fCalls, c.polls) << c.cancelAt;
        EXPECT_EQ(list.Count(), c.count) << c.cancelAt;
    }
}

TEST(dng_xmp_sdk, UnreadableArraysAreRemoved)
{
    dng_xmp_sdk sdk;
    ParseInto(sdk, Packet("<xmp:Texts><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></xmp:Texts>"
                          "<xmp:Structs><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmp:F>1</xmp:F></rdf:li>"
                          "</rdf:Bag></xmp:Structs><xmp:Simple>s</xmp:Simple>"));
    for (const char* path : {"Texts", "Structs", "Simple", "Missing"})
        sdk.RemoveUnreadableArray(kNS, path);
    EXPECT_TRUE(sdk.Exists(kNS, "Texts"));
    EXPECT_FALSE(sdk.Exists(kNS, "Structs"));
    EXPECT_FALSE(sdk.Exists(kNS, "Simple"));
}

TEST(dng_xmp_sdk, IterationStopsOnRequestAndMapsCallbackFailures)
{
    dng_xmp_sdk sdk;
    sdk.Set(kNS, "A", "1");
    sdk.Set(kNS, "B", "2");
    std::string seen;
    EXPECT_TRUE(sdk.IteratePaths(
        [](const char*, const char* path, void* data) {
            *static_cast<std::string*>(data) += std::string("[") + path + "]";
            return true;
        },
        &seen, kNS, nullptr, true));
    EXPECT_EQ(seen, "[xmp:A][xmp:B]");
    EXPECT_FALSE(sdk.IteratePaths([](const char*, const char*, void*) { return false; }, nullptr, kNS, nullptr,
                                  true));

    ExpectDngError(
        [&] {
            sdk.IteratePaths([](const char*, const char*, void*) -> bool { throw std::runtime_error("x"); },
                             nullptr, kNS, nullptr, true);
        },
        dng_error_unknown);
    ExpectDngError(
        [&] {
            sdk.IteratePaths([](const char*, const char*, void*) -> bool { throw std::bad_alloc(); }, nullptr,
                             kNS, nullptr, true);
        },
        dng_error_memory);
    // A cancel keeps its code.
    ExpectDngError(
        [&] {
            sdk.IteratePaths([](const char*, const char*, void*) -> bool { ThrowUserCanceled(); }, nullptr, kNS,
                             nullptr, true);
        },
        dng_error_user_canceled);

    EXPECT_TRUE(sdk.HasNameSpace(kNS));
    sdk.RemoveProperties(kNS);
    EXPECT_FALSE(sdk.HasNameSpace(kNS));
}

TEST(dng_xmp_sdk, CopiesAreDeepAndTakeMetaMovesTheObject)
{
    dng_xmp_sdk original;
    original.Set(kNS, "A", "1");
    dng_xmp_sdk copy(original);
    copy.Set(kNS, "A", "2");
    EXPECT_EQ(Prop(original, kNS, "A"), "1");

    dng_xmp_sdk target;
    target.DuplicateSubtree(copy, kNS, "A", kNS, "Copied");
    EXPECT_EQ(Prop(target, kNS, "Copied"), "2");

    target.TakeMeta(&copy);
    EXPECT_FALSE(copy.HasMeta());
    EXPECT_EQ(Prop(target, kNS, "A"), "2");
    target.TakeMeta(nullptr);
    EXPECT_FALSE(target.HasMeta());
}

// Serialised length with a given pad; the padding is what the trims adjust.
uint32 SerializedSize(const dng_xmp_sdk& sdk, bool asPacket, uint32 target, uint32 pad, bool forJPEG)
{
    std::unique_ptr<dng_memory_block> block(
        sdk.Serialize(gDefaultDNGMemoryAllocator, asPacket, target, pad, forJPEG, false));
    return block ? block->LogicalSize() : 0;
}

TEST(dng_xmp_sdk, SerializeMeetsTargetsAndTrimsPaddingForJPEG)
{
    dng_xmp_sdk sdk;
    sdk.Set(kNS, "Label", "small");

    std::unique_ptr<dng_memory_block> bare(sdk.Serialize(gDefaultDNGMemoryAllocator, false, 0, 0, false, false));
    ASSERT_NE(bare, nullptr);
    const std::string bareText(bare->Buffer_char(), bare->LogicalSize());
    EXPECT_EQ(bareText.find("<?xpacket"), std::string::npos);

    EXPECT_EQ(SerializedSize(sdk, true, 5000, 100, false), 5000u);
    // A target too small for the XMP silently falls back to the pad.
    const uint32 padded = SerializedSize(sdk, true, 0, 100, false);
    EXPECT_EQ(SerializedSize(sdk, true, 10, 100, false), padded);

    // Near the limit: the JPEG trim takes off exactly the excess.
    sdk.Set(kNS, "Big", std::string(64000, 'x').c_str());
    const uint32 minimal = SerializedSize(sdk, true, 0, 1, false);
    ASSERT_LT(minimal, 65504u);
    ASSERT_GT(minimal + 2047, 65504u);
    EXPECT_GT(SerializedSize(sdk, true, 0, 2048, false), 65504u);
    EXPECT_EQ(SerializedSize(sdk, true, 0, 2048, true), 65504u);

    // Over the limit even unpadded: the trim drops to the least padding and
    // never grows the packet (a pad of 0 would mean the default 2048).
    sdk.Set(kNS, "Big", std::string(66000, 'x').c_str());
    const uint32 over = SerializedSize(sdk, true, 0, 1, false);
    ASSERT_GT(over, 65504u);
    EXPECT_EQ(SerializedSize(sdk, true, 0, 300, true), over);
    EXPECT_LT(SerializedSize(sdk, true, 0, 300, true), SerializedSize(sdk, true, 0, 300, false));
}

TEST(dng_xmp_sdk, PackageForJPEGSplitsOnlyWhatDoesNotFit)
{
    dng_xmp_sdk sdk;
    sdk.Set(kNS, "Label", "small");
    std::unique_ptr<dng_memory_block> stdBlock;
    std::unique_ptr<dng_memory_block> extBlock(gDefaultDNGMemoryAllocator.Allocate(3));
    dng_memory_block* const sentinel = extBlock.get();
    dng_string digest;
    digest.Set("before");
    sdk.PackageForJPEG(gDefaultDNGMemoryAllocator, stdBlock, extBlock, digest);
    ASSERT_NE(stdBlock, nullptr);
    EXPECT_EQ(extBlock.get(), sentinel);
    EXPECT_STREQ(digest.Get(), "before");

    for (int j = 0; j < 40; ++j)
        sdk.Set(kXMP_NS_VXS, ("Table_" + std::to_string(j)).c_str(), std::string(4000, 'a' + j % 26).c_str());
    sdk.PackageForJPEG(gDefaultDNGMemoryAllocator, stdBlock, extBlock, digest);
    EXPECT_LE(stdBlock->LogicalSize(), 65000u);
    ASSERT_NE(extBlock.get(), sentinel);
    EXPECT_EQ(digest.Length(), 32u);

    // The extended part merges back into a standard-only object.
    dng_xmp_sdk standard;
    ParseInto(standard, std::string(stdBlock->Buffer_char(), stdBlock->LogicalSize()));
    dng_xmp_sdk extended;
    ParseInto(extended, std::string(extBlock->Buffer_char(), extBlock->LogicalSize()));
    standard.MergeFromJPEG(&extended);
    standard.MergeFromJPEG(nullptr);
    for (int j = 0; j < 40; ++j)
        EXPECT_TRUE(standard.Exists(kXMP_NS_VXS, ("Table_" + std::to_string(j)).c_str())) << j;
}

TEST(dng_xmp_sdk, DocumentOperationsRecordFormatAndHistory)
{
    dng_xmp_sdk untouched;
    untouched.DocOpsOpenXMP("");
    EXPECT_FALSE(untouched.HasMeta());

    dng_xmp_sdk sdk;
    sdk.DocOpsOpenXMP("image/x-raw");
    EXPECT_EQ(Prop(sdk, kXMP_NS_DC, "format"), "image/x-raw");
    sdk.DocOpsPrepareForSave("image/x-raw", "image/dng", true);
    EXPECT_EQ(Prop(sdk, kXMP_NS_DC, "format"), "image/dng");
    EXPECT_GT(sdk.CountArrayItems(kXMP_NS_XMP_MM, "History"), 0);
    const int32 events = sdk.CountArrayItems(kXMP_NS_XMP_MM, "History");
    sdk.DocOpsUpdateMetadata("image/dng");
    EXPECT_EQ(Prop(sdk, kXMP_NS_DC, "format"), "image/dng");
    EXPECT_GE(sdk.CountArrayItems(kXMP_NS_XMP_MM, "History"), events);
}

} // namespace
