// SPDX-License-Identifier: LicenseRef-Velvane
// The DOM parsers and serializers: the RDF pair over the packet corpus and
// its configuration, the placement actions of the parser base, and the
// registry that hands the pair out.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "xmp/toolkit/XMPCore/source/RDFDOMParserImpl.h"
#include "xmp/toolkit/XMPCore/source/RDFDOMSerializerImpl.h"
#include "xmp/toolkit/XMPCore/tests/dom_io_support.h"

namespace {

using namespace vv_dom_io_test;

spIDOMParser RdfParser() { return GetDOMImplementationRegistry()->GetParser("rdf"); }
spIDOMSerializer RdfSerializer() { return GetDOMImplementationRegistry()->GetSerializer("rdf"); }

spIMetadata ParseText(const std::string& packet, const spIDOMParser& parser = RdfParser()) {
    return parser->Parse(packet.data(), packet.size());
}

std::string SerializeText(const spINode& node, const spIDOMSerializer& serializer = RdfSerializer(),
                          const spcINameSpacePrefixMap& map = spcINameSpacePrefixMap()) {
    spIUTF8String text = serializer->Serialize(node, map);
    return std::string(text->CStr(), text->Size());
}

// ---- the RDF pair over the corpus --------------------------------------------

TEST_F(DomIoTest, CorpusPacketsGiveTheClassicPropertySet) {
    const std::vector<std::string> files = PacketFiles();
    ASSERT_GE(files.size(), 8u) << "packet corpus missing from " << PacketDir();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string packet = ReadFileBytes(file);
        XMPMeta classic;
        ParseWhole(&classic, packet);

        spIMetadata metadata = ParseText(packet);
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(Text(metadata->GetAboutURI()), classic.tree.name);
        EXPECT_FALSE(metadata->HasChanged());
        sizet properties = 0;
        for (const XMP_Node* schema : classic.tree.children) properties += schema->children.size();
        EXPECT_EQ(metadata->ChildCount(), properties);

        // The DOM has no language-alternative mark: compare without it.
        std::unique_ptr<XMPMeta> back = ConvertMetadataToXMPMeta(metadata);
        EXPECT_EQ(SchemasOf(*back, kXMP_PropArrayLangAlt), SchemasOf(classic, kXMP_PropArrayLangAlt));
        EXPECT_EQ(back->tree.name, classic.tree.name);

        // What the DOM serializer writes reads back as the same properties.
        XMPMeta reread;
        ParseWhole(&reread, SerializeText(metadata));
        EXPECT_EQ(SchemasOf(reread), SchemasOf(classic));
    }
}

TEST_F(DomIoTest, RdfParserReportsClassicFailuresAsToolkitErrors) {
    struct Case {
        const char* what;
        std::string packet;
        sizet length;
        uint32 domain;
        uint32 code;
    };
    const std::string rdfOpen = "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\">";
    const std::string badXML = rdfOpen + "<a></b></rdf:RDF>";
    const std::string badRDF = rdfOpen + "<rdf:Description><rdf:li>x</rdf:li></rdf:Description></rdf:RDF>";
    const Case cases[] = {
        {"malformed XML", badXML, badXML.size(), 101, 1},
        {"bad RDF", badRDF, badRDF.size(), 101, 2},
        {"null buffer", std::string(), 10, 1, 1},
    };
    // The client refuses to go on, so recoverable problems end the parse.
    ErrorRecorder recorder;
    recorder.goOn = false;
    XMPMeta owner;
    recorder.InstallOn(&owner);
    spIDOMParser parser = RdfParser();
    parser->GetInternalDOMParser()->SetErrorCallbackInfo(&owner.errorCallback);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fNotifier.fSeen.clear();
        const char* buffer = c.packet.empty() ? nullptr : c.packet.data();
        spcIError error = CatchError([&] { parser->Parse(buffer, c.length); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), c.domain);
        EXPECT_EQ(error->GetCode(), c.code);
        EXPECT_EQ(error->GetSeverity(), kSeverityError);
        EXPECT_EQ(Text(error->GetMessage()), "XMP Error caught");
        ASSERT_EQ(fNotifier.fSeen.size(), 1u);
        EXPECT_EQ(fNotifier.fSeen[0], error);
    }
    EXPECT_EQ(recorder.entries.size(), 2u);

    // The classic core counts in 32 bits: a longer buffer is refused, not cut.
    const char text[] = "<rdf:RDF/>";
    spcIError tooLong = CatchError([&] { parser->Parse(text, sizet{1} << 32); });
    ASSERT_NE(tooLong, nullptr);
    EXPECT_EQ(tooLong->GetDomain(), kDomainGeneral);
    EXPECT_EQ(tooLong->GetCode(), kGECParametersNotAsExpected);
}

TEST_F(DomIoTest, RdfParserTakesNulTerminatedText) {
    const std::string packet = ReadFileBytes(PacketDir() + "bare.xmp");
    spIMetadata metadata = RdfParser()->Parse(packet.c_str(), kNPos);
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(ValueOf(Child(metadata, kXMP_NS_DC, "format")), "image/tiff");
}

TEST_F(DomIoTest, RdfParserKeysRequireTheWrapperAndStrictAliases) {
    const std::string bare = ReadFileBytes(PacketDir() + "bare.xmp");  // no x:xmpmeta element
    const std::string conflicting = "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description xmlns:xmp=\"" kXMP_NS_XMP
                                    "\" xmlns:tiff=\"" kXMP_NS_TIFF "\" xmp:CreatorTool=\"base\" tiff:Software=\"alias\"/>"
                                    "</rdf:RDF>";

    XMPMeta classic;
    ParseWhole(&classic, bare);
    sizet properties = 0;
    for (const XMP_Node* schema : classic.tree.children) properties += schema->children.size();
    ASSERT_GT(properties, 0u);

    spIDOMParser parser = RdfParser();
    EXPECT_EQ(ParseText(bare, parser)->ChildCount(), properties);
    EXPECT_EQ(ValueOf(Child(ParseText(conflicting, parser), kXMP_NS_XMP, "CreatorTool")), "base");

    parser->SetParameter(kRDFParserRequireXMPMeta, true);
    EXPECT_EQ(ParseText(bare, parser)->ChildCount(), 0u) << "the packet lacks the wrapper element";
    parser->SetParameter(kRDFParserRequireXMPMeta, false);
    EXPECT_EQ(ParseText(bare, parser)->ChildCount(), properties);

    parser->SetParameter(kRDFParserStrictAliasing, true);
    spcIError error = CatchError([&] { ParseText(conflicting, parser); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), 101u);  // classic "bad XMP"
    EXPECT_EQ(error->GetCode(), 3u);
}

TEST_F(DomIoTest, RdfParserReportsThroughTheStoredClassicCallback) {
    ErrorRecorder recorder;
    XMPMeta owner;
    owner.SetErrorCallback(&ErrorRecorder::Wrapper, reinterpret_cast<void*>(&ErrorRecorder::Wrapper), &recorder, 10);
    owner.errorCallback.notificationCount = 5;

    spIDOMParser parser = RdfParser();
    parser->GetInternalDOMParser()->SetErrorCallbackInfo(&owner.errorCallback);
    // An unknown rdf:parseType is recoverable: the client is asked and goes on.
    const std::string packet = "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description xmlns:dc=\"" kXMP_NS_DC
                               "\"><dc:format rdf:parseType=\"Odd\">x</dc:format></rdf:Description></rdf:RDF>";
    ParseText(packet, parser);
    ASSERT_FALSE(recorder.entries.empty());
    EXPECT_EQ(owner.errorCallback.notificationCount, 5u + recorder.entries.size());

    // A failing parse still carries the count back.
    recorder.goOn = false;
    const std::size_t before = recorder.entries.size();
    EXPECT_NE(CatchError([&] { ParseText(packet, parser); }), nullptr);
    EXPECT_EQ(recorder.entries.size(), before + 1);
    EXPECT_EQ(owner.errorCallback.notificationCount, 5u + recorder.entries.size());
}

// ---- the RDF serializer's configuration ------------------------------------------

spIMetadata SmallTree() {
    spIMetadata metadata = CreateMetadata();
    metadata->AppendNode(Simple("format", "image/tiff", kXMP_NS_DC));
    return metadata;
}

TEST_F(DomIoTest, RdfSerializerBuildsClassicOptionsFromItsKeys) {
    const std::string plain = SerializeText(SmallTree());
    EXPECT_EQ(plain.rfind("<?xpacket begin=", 0), 0u) << plain;
    EXPECT_NE(plain.find("<x:xmpmeta"), std::string::npos);
    EXPECT_NE(plain.find("\n   "), std::string::npos) << "classic newline and three-blank indent";

    struct Case {
        const char* what;
        std::function<void(IDOMSerializer_v1&)> configure;
        std::function<bool(const std::string&)> holds;
    };
    const Case cases[] = {
        {"oPktWrap", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerOmitPacketWrapper, true); },
         [](const std::string& t) { return t.find("<?xpacket") == std::string::npos; }},
        {"oPktWrap false", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerOmitPacketWrapper, false); },
         [](const std::string& t) { return t.find("<?xpacket") == 0; }},
        {"mRoPkt", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerReadOnlyPacket, true); },
         [](const std::string& t) { return t.find("<?xpacket end=\"r\"?>") != std::string::npos; }},
        {"uCompact", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerUseCompactFormat, true); },
         [](const std::string& t) { return t.find("dc:format=\"image/tiff\"") != std::string::npos; }},
        {"oFormat", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerOmitAllFormatting, true); },
         [](const std::string& t) { return t.find('\n') == std::string::npos; }},
        {"oMetaEl", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerOmitXMPMetaElement, true); },
         [](const std::string& t) { return t.find("x:xmpmeta") == std::string::npos; }},
        {"padLen 100 (2048 by default)",
         [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerPaddingLength, static_cast<uint64>(100)); },
         [&](const std::string& t) { return t.size() + 1948 == plain.size(); }},
        {"oRDFHash false", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerOmitRDFHash, false); },
         [&](const std::string& t) { return t.find("rdfhash") != std::string::npos && plain.find("rdfhash") == std::string::npos; }},
        {"encoding 16", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerEncoding, static_cast<uint64>(16)); },
         [](const std::string& t) { return t.size() > 2 && t[0] == '<' && t[1] == '\0'; }},
        {"encoding 16 big-endian",
         [](IDOMSerializer_v1& s) {
             s.SetParameter(kRDFSerializerEncoding, static_cast<uint64>(16));
             s.SetParameter(kRDFSerializerBigEndian, true);
         },
         [](const std::string& t) { return t.size() > 2 && t[0] == '\0' && t[1] == '<'; }},
        {"encoding 32 big-endian",
         [](IDOMSerializer_v1& s) {
             s.SetParameter(kRDFSerializerEncoding, static_cast<uint64>(32));
             s.SetParameter(kRDFSerializerBigEndian, true);
         },
         [](const std::string& t) { return t.size() > 4 && t.compare(0, 4, std::string("\0\0\0<", 4)) == 0; }},
        {"encoding 32", [](IDOMSerializer_v1& s) { s.SetParameter(kRDFSerializerEncoding, static_cast<uint64>(32)); },
         [](const std::string& t) { return t.size() > 4 && t.compare(0, 4, std::string("<\0\0\0", 4)) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spIDOMSerializer serializer = RdfSerializer();
        c.configure(*serializer);
        const std::string text = SerializeText(SmallTree(), serializer);
        EXPECT_TRUE(c.holds(text)) << text.substr(0, 300);
    }
}

TEST_F(DomIoTest, OnlyTheSerializerChecksTheEncodingValue) {
    spIDOMSerializer serializer = RdfSerializer();
    for (uint64 width : {8u, 16u, 32u}) EXPECT_NO_THROW(serializer->SetParameter(kRDFSerializerEncoding, width));
    const std::vector<std::function<void()>> refused = {
        [&] { serializer->SetParameter(kRDFSerializerEncoding, static_cast<uint64>(12)); },
        [&] { serializer->SetParameter(kRDFSerializerEncoding, true); },
        [&] { serializer->SetParameter(kRDFSerializerEncoding, static_cast<int64>(16)); },
    };
    for (const auto& attempt : refused) {
        spcIError error = CatchError(attempt);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetCode(), 5u);
    }
    uint64 kept = 0;
    EXPECT_TRUE(serializer->GetParameter(kRDFSerializerEncoding, kept));
    EXPECT_EQ(kept, 32u);

    spIDOMParser parser = RdfParser();
    EXPECT_NO_THROW(parser->SetParameter(kRDFSerializerEncoding, static_cast<uint64>(12)));
    EXPECT_NO_THROW(parser->SetParameter(MakeInterfaceID("anything"), 1.5));
}

TEST_F(DomIoTest, SerializeWithOptionsUsesExactlyTheGivenArguments) {
    spIDOMSerializer serializer = RdfSerializer();
    serializer->SetParameter(kRDFSerializerUseCompactFormat, true);  // not read here
    spIUTF8String text = serializer->GetInternalDOMSerializer()->SerializeWithOptions(
        SmallTree(), kXMP_OmitPacketWrapper, 0, "\r", "\t", 1, spcINameSpacePrefixMap());
    const std::string packet(text->CStr(), text->Size());
    EXPECT_EQ(packet.rfind("\t<x:xmpmeta", 0), 0u) << packet;
    EXPECT_NE(packet.find("\r\t\t"), std::string::npos);
    EXPECT_NE(packet.find("<dc:format>image/tiff</dc:format>"), std::string::npos) << "not compact";
}

// ---- parsing into an existing tree -------------------------------------------------

// A parser whose parse result is set by the test; fresh copies of the result
// come back on every parse.
class CannedParser : public DOMParserImpl {
public:
    explicit CannedParser(std::function<spINode()> make) : fMake(std::move(make)) {}
    spINode ParseToNode(const char*, sizet) override { return fMake ? fMake() : spINode(); }
    DOMParserImpl* CreateEmpty() const override { return new CannedParser(fMake); }

private:
    std::function<spINode()> fMake;
};

std::shared_ptr<CannedParser> Canned(std::function<spINode()> make) {
    return CreateSharedPointer<CannedParser>(new CannedParser(std::move(make)), "test", __LINE__);
}

spINode RootOf(std::initializer_list<const char*> names) {
    spIMetadata root = CreateMetadata();
    for (const char* name : names) root->AppendNode(Simple(name, name));
    return root;
}

spIArrayNode ArrayOf(std::initializer_list<const char*> values) {
    spIArrayNode array = CreateOrderedArrayNode(kTestNS, kNPos, "list", kNPos);
    for (const char* value : values) array->AppendNode(Simple("list", value));
    return array;
}

TEST_F(DomIoTest, ParseWrapsNodesThatAreNoMetadataRoot) {
    spINode root = RootOf({"a", "b"});
    spIMetadata same = Canned([&] { return root; })->Parse("", 0);
    EXPECT_EQ(same.get(), root->ConvertToMetadata().get()) << "a root result is returned itself";

    const std::vector<std::function<spINode()>> others = {
        [] { return Simple("one", "1"); },
        [] { return ArrayOf({"x"}); },
        [] { return CreateStructureNode(kTestNS, kNPos, "s", kNPos); },
    };
    for (const auto& make : others) {
        spINode node = make();
        spIMetadata wrapped = Canned([&] { return node; })->Parse("", 0);
        ASSERT_NE(wrapped, nullptr);
        EXPECT_EQ(wrapped->ChildCount(), 1u);
        EXPECT_EQ(node->GetParent(), spINode(wrapped));
    }
    EXPECT_EQ(Canned(nullptr)->Parse("", 0), nullptr);
}

TEST_F(DomIoTest, ParseWithActionPlacesAResultAtTheContextNode) {
    struct Case {
        const char* what;
        eActionType action;
        std::function<spINode()> result;
        std::vector<std::string> expected;  // item values, or names of the structure's fields
    };
    const Case arrayCases[] = {
        {"append to array", 0, [] { return Simple("list", "new"); }, {"a", "b", "c", "new"}},
        {"replace children of array", 1, [] { return Simple("list", "new"); }, {"new"}},
        {"append-or-replace on array", 2, [] { return Simple("list", "new"); }, {"new"}},
        {"low 8 bits only", 256, [] { return Simple("list", "new"); }, {"a", "b", "c", "new"}},
    };
    for (const Case& c : arrayCases) {
        SCOPED_TRACE(c.what);
        spIArrayNode array = ArrayOf({"a", "b", "c"});
        array->InsertQualifier(Simple("note", "q"));
        spINode context = array;
        Canned(c.result)->ParseWithAction("", 0, c.action, context);
        EXPECT_EQ(context, spINode(array)) << "only action 5 replaces the handle";
        EXPECT_EQ(ItemValues(array), c.expected);
        EXPECT_EQ(array->HasQualifiers(), c.action % 256 == 0) << "clearing takes the qualifiers too";
    }

    const Case insertCases[] = {
        {"insert before item 2", 3, [] { return RootOf({"p", "q"}); }, {"a", "p", "q", "b", "c"}},
        {"insert after item 2", 4, [] { return RootOf({"p", "q"}); }, {"a", "b", "p", "q", "c"}},
    };
    for (const Case& c : insertCases) {
        SCOPED_TRACE(c.what);
        spIArrayNode array = ArrayOf({"a", "b", "c"});
        spINode second = array->GetNodeAtIndex(2);
        Canned(c.result)->ParseWithAction("", 0, c.action, second);
        EXPECT_EQ(ItemValues(array), c.expected);
        EXPECT_EQ(second->GetIndex(), c.action == 3 ? 4u : 2u);
    }
}

TEST_F(DomIoTest, ParseWithActionOnStructuresAppendsReplacesAndMerges) {
    spIStructureNode target = CreateStructureNode(kTestNS, kNPos, "s", kNPos);
    target->AppendNode(Simple("a", "old"));

    spIMetadata parsedRoot;
    auto parser = Canned([&] {
        parsedRoot = RootOf({"b", "c", "d"})->ConvertToMetadata();
        return parsedRoot;
    });
    spINode context = target;
    parser->ParseWithAction("", 0, 0, context);
    EXPECT_EQ(target->ChildCount(), 4u);
    EXPECT_EQ(parsedRoot->ChildCount(), 0u) << "each property is taken out of the parsed root";

    auto merger = Canned([] { return RootOf({"a", "e"}); });
    merger->ParseWithAction("", 0, 2, context);
    EXPECT_EQ(target->ChildCount(), 5u);
    EXPECT_EQ(ValueOf(Child(target, kTestNS, "a")), "a");

    // Replacing needs a field of each name; fields replaced before the
    // missing one stay replaced.
    target->ReplaceNode(Simple("a", "old"));
    spcIError error = CatchError([&] { Canned([] { return RootOf({"a", "z"}); })->ParseWithAction("", 0, 1, context); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), kDomainDataModel);
    EXPECT_EQ(error->GetCode(), 5u);
    EXPECT_EQ(Text(error->GetMessage()), "no such node exists with the specified qualified name");
    EXPECT_EQ(ValueOf(Child(target, kTestNS, "a")), "a");
}

// The handle is the caller's to have replaced (action 5): the interface takes
// it by modifiable reference, so no const handle is ever written through.
static_assert(std::is_same_v<decltype(&IDOMParser_v1::ParseWithAction),
                             void (IDOMParser_v1::*)(const char*, sizet, eActionType, spINode&)>);
static_assert(!std::is_invocable_v<decltype(&IDOMParser_v1::ParseWithAction), IDOMParser_v1&, const char*, sizet,
                                   eActionType, const spINode&>,
              "a const handle cannot be handed to ParseWithAction");

TEST_F(DomIoTest, ParseWithActionReplaceSetsTheCallersHandle) {
    spIArrayNode array = ArrayOf({"a", "b"});
    spINode loose = Simple("loose", "x");
    spINode parsed = Simple("list", "new");
    auto parser = Canned([&] { return parsed; });

    spINode handle = loose;
    parser->ParseWithAction("", 0, 5, handle);
    EXPECT_EQ(handle, parsed);

    handle = array->GetNodeAtIndex(1);
    parser->ParseWithAction("", 0, 5, handle);
    EXPECT_EQ(handle, parsed);
    EXPECT_EQ(ItemValues(array), (std::vector<std::string>{"a", "b"})) << "the tree is not changed";

    spINode structureItem = CreateStructureNode(kTestNS, kNPos, "list", kNPos);
    spIArrayNode structures = CreateOrderedArrayNode(kTestNS, kNPos, "list", kNPos);
    structures->AppendNode(structureItem);
    handle = structureItem;
    spcIError error = CatchError([&] { parser->ParseWithAction("", 0, 5, handle); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), kDomainDataModel);
    EXPECT_EQ(error->GetCode(), 6u);
    EXPECT_EQ(Parameters(*error), (std::vector<std::string>{"4", "1"}));
    EXPECT_EQ(handle, structureItem);
}

TEST_F(DomIoTest, ParseWithActionRefusesUnfitContexts) {
    struct Case {
        const char* what;
        eActionType action;
        std::function<spINode()> context;
        uint32 domain;
        uint32 code;
        const char* message;
        std::vector<std::string> parameters;
    };
    const Case cases[] = {
        {"no context, append", 0, [] { return spINode(); }, 101, 4, "Context Node is invalid", {}},
        {"no context, insert", 3, [] { return spINode(); }, 101, 4, "Context Node is invalid", {}},
        {"simple context", 1, [] { return Simple("s", "v"); }, 101, 5, "Context Node is non composite", {"1"}},
        {"insert at a non-item", 4, [] { return spINode(CreateStructureNode(kTestNS, kNPos, "s", kNPos)); }, 101, 6,
         "Context Node's Parent is non array node", {}},
        {"unknown action", 6, [] { return spINode(); }, 1, 10000, "Not yet implemented", {"6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fNotifier.fSeen.clear();
        spINode context = c.context();
        spcIError error = CatchError([&] { Canned([] { return Simple("x", "1"); })->ParseWithAction("", 0, c.action, context); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetDomain(), c.domain);
        EXPECT_EQ(error->GetCode(), c.code);
        EXPECT_EQ(Text(error->GetMessage()), c.message);
        EXPECT_EQ(Parameters(*error), c.parameters);
        EXPECT_EQ(fNotifier.fSeen.size(), 1u);
    }

    // Nothing parsed: nothing to place, whatever the context.
    for (eActionType action : {0u, 3u, 5u, 9u}) {
        spINode none;
        EXPECT_NO_THROW(Canned(nullptr)->ParseWithAction("", 0, action, none)) << action;
        EXPECT_EQ(none, nullptr);
    }
}

// ---- the registry -----------------------------------------------------------------

TEST_F(DomIoTest, RegistryHandsOutIndependentClones) {
    spIDOMImplementationRegistry_I registry = GetDOMImplementationRegistry();
    EXPECT_EQ(GetDOMImplementationRegistry(), registry);

    spIDOMParser first = registry->GetParser("rdf");
    spIDOMParser second = registry->GetParser("rdf");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    first->SetParameter(kRDFParserRequireXMPMeta, true);
    EXPECT_EQ(second->Size(), 0u);
    EXPECT_EQ(registry->GetParser("rdf")->Size(), 0u);
    EXPECT_EQ(first->Clone()->Size(), 1u) << "a clone copies the configuration";

    EXPECT_NE(registry->GetSerializer("rdf"), nullptr);
    EXPECT_EQ(registry->GetParser("RDF"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(registry->GetSerializer("xml"), nullptr);

    auto other = Canned(nullptr);
    EXPECT_FALSE(registry->RegisterParser("rdf", spIDOMParser_I(other)));
    EXPECT_NE(dynamic_cast<RDFDOMParserImpl*>(registry->GetParser("rdf").get()), nullptr);
    EXPECT_TRUE(registry->RegisterParser("canned", spIDOMParser_I(other)));
    EXPECT_NE(dynamic_cast<CannedParser*>(registry->GetParser("canned").get()), nullptr);

    DestroyDOMImplementationRegistry();
    spIDOMImplementationRegistry_I fresh = GetDOMImplementationRegistry();
    EXPECT_NE(fresh, registry);
    EXPECT_EQ(fresh->GetParser("canned"), nullptr);
    EXPECT_NE(fresh->GetParser("rdf"), nullptr);
}

TEST_F(DomIoTest, CloneCopiesRestrictionsAsWellAsValues) {
    spIDOMSerializer serializer = RdfSerializer();
    IDOMSerializer_I* internal = serializer->GetInternalDOMSerializer();
    internal->TreatKeyAsCaseInsensitive(true);
    const uint64 allowed[] = {kRDFSerializerUseCompactFormat, kRDFSerializerEncoding};
    internal->SetAllowedKeys(allowed, 2);
    serializer->SetParameter(MakeInterfaceID("UCOMPACT"), true);

    spIDOMSerializer clone = serializer->Clone();
    bool compact = false;
    EXPECT_TRUE(clone->GetParameter(MakeInterfaceID("uCompAct"), compact)) << "keys still fold case";
    EXPECT_TRUE(compact);
    spcIError error = CatchError([&] { clone->SetParameter(kRDFSerializerReadOnlyPacket, true); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetCode(), 1u) << "the allowed keys came along";
    EXPECT_NE(SerializeText(SmallTree(), clone).find("dc:format=\"image/tiff\""), std::string::npos);
}

}  // namespace
