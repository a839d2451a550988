// SPDX-License-Identifier: LicenseRef-Velvane
// Conversions between the classic tree and the DOM, in both directions and
// round trip.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/tests/dom_io_support.h"

namespace {

using namespace vv_dom_io_test;

std::unique_ptr<XMPMeta> Classic(const std::string& packet) {
    auto meta = std::make_unique<XMPMeta>();
    ParseWhole(meta.get(), packet);
    return meta;
}

const XMP_Node* Property(const XMPMeta& meta, const std::string& name) {
    for (const XMP_Node* schema : meta.tree.children) {
        for (const XMP_Node* property : schema->children) {
            if (property->name == name) return property;
        }
    }
    return nullptr;
}

std::string QualifierNames(const XMP_Node* node) {
    std::string names;
    for (const XMP_Node* q : node->qualifiers) names += q->name + " ";
    return names;
}

TEST_F(DomIoTest, ClassicTreesBecomeOneMetadataRoot) {
    spIMetadata empty = ConvertXMPMetaToMetadata(nullptr);
    EXPECT_EQ(empty->ChildCount(), 0u);
    EXPECT_EQ(Text(empty->GetAboutURI()), "");

    std::unique_ptr<XMPMeta> meta = Classic(
        "<rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'><rdf:Description rdf:about='urn:test:1' xmlns:dc='" kXMP_NS_DC
        "' xmlns:xmp='" kXMP_NS_XMP "' xmlns:t='" + std::string(kTestNS) +
        "'><dc:format>image/tiff</dc:format><xmp:Rating>3</xmp:Rating>"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li><rdf:li xml:lang='de'>D</rdf:li><rdf:li xml:lang='fr'>F</rdf:li></rdf:Alt></dc:title>"
        "<t:link rdf:resource='http://x/'/>"
        "<t:s rdf:parseType='Resource'><t:f xml:lang='en'>v</t:f></t:s>"
        "<t:bag><rdf:Bag><rdf:li>1</rdf:li></rdf:Bag></t:bag>"
        "</rdf:Description></rdf:RDF>");
    ASSERT_GE(meta->tree.children.size(), 3u);

    spIMetadata metadata = ConvertXMPMetaToMetadata(meta.get());
    EXPECT_EQ(Text(metadata->GetAboutURI()), "urn:test:1");
    EXPECT_FALSE(metadata->HasChanged());
    EXPECT_EQ(ValueOf(Child(metadata, kXMP_NS_DC, "format")), "image/tiff");
    EXPECT_EQ(ValueOf(Child(metadata, kXMP_NS_XMP, "Rating")), "3");

    spINode title = Child(metadata, kXMP_NS_DC, "title");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->GetNodeType(), kNTArray);
    EXPECT_EQ(title->ConvertToArrayNode()->GetArrayForm(), kAFAlternative);
    EXPECT_EQ(ItemValues(title), (std::vector<std::string>{"T", "D", "F"}));
    spINode second = title->ConvertToArrayNode()->GetNodeAtIndex(2);
    EXPECT_EQ(Text(second->GetNameSpace()), kXMP_NS_DC) << "items answer with their array's name";
    EXPECT_EQ(ValueOf(second->GetQualifier(kXMP_NS_XML, kNPos, "lang", kNPos)), "de");

    spINode link = Child(metadata, kTestNS, "link");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->ConvertToSimpleNode()->IsURIType());
    EXPECT_FALSE(Child(metadata, kXMP_NS_DC, "format")->ConvertToSimpleNode()->IsURIType());

    spINode field = Child(Child(metadata, kTestNS, "s"), kTestNS, "f");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ValueOf(field->GetQualifier(kXMP_NS_XML, kNPos, "lang", kNPos)), "en");
    EXPECT_EQ(Child(metadata, kTestNS, "bag")->ConvertToArrayNode()->GetArrayForm(), kAFUnordered);
}

TEST_F(DomIoTest, InconsistentClassicNodesAreLeftOut) {
    XMPMeta meta;
    XMP_Node* schema = new XMP_Node(&meta.tree, kXMP_NS_DC, "dc:", kXMP_NodeIsSchema);
    meta.tree.children.push_back(schema);
    schema->children.push_back(new XMP_Node(schema, "dc:odd", "v", kXMP_PropArrayOrdered));
    schema->children.push_back(new XMP_Node(schema, "dc:fine", "v", 0));
    spIMetadata metadata = ConvertXMPMetaToMetadata(&meta);
    EXPECT_EQ(metadata->ChildCount(), 1u);
    EXPECT_NE(Child(metadata, kXMP_NS_DC, "fine"), nullptr);
}

TEST_F(DomIoTest, DomTreesBecomeClassicTrees) {
    spIMetadata metadata = CreateMetadata();
    metadata->SetAboutURI("urn:test:2", kNPos);
    spISimpleNode uri = Simple("link", "http://x/");
    uri->SetURIType(true);
    metadata->AppendNode(uri);

    spIArrayNode alt = CreateAlternativeArrayNode(kXMP_NS_DC, kNPos, "title", kNPos);
    for (const char* lang : {"x-default", "fr"}) {
        spISimpleNode item = Simple("title", lang, kXMP_NS_DC);
        item->InsertQualifier(Simple("lang", lang, kXMP_NS_XML));
        alt->AppendNode(item);
    }
    metadata->AppendNode(alt);
    spIArrayNode seq = CreateOrderedArrayNode(kTestNS, kNPos, "seq", kNPos);
    seq->AppendNode(Simple("seq", "1"));
    metadata->AppendNode(seq);

    // Qualifiers are iterated by name: xml:lang comes last among these but
    // must be the first classic qualifier, rdf:type right after it.
    spIStructureNode structure = CreateStructureNode(kTestNS, kNPos, "s", kNPos);
    spISimpleNode field = Simple("f", "v");
    field->InsertQualifier(Simple("a", "q1", "http://aaa.test/"));
    field->InsertQualifier(Simple("type", "T", kXMP_NS_RDF));
    field->InsertQualifier(Simple("lang", "en", kXMP_NS_XML));
    structure->AppendNode(field);
    metadata->AppendNode(structure);

    std::unique_ptr<XMPMeta> meta = ConvertMetadataToXMPMeta(metadata);
    EXPECT_EQ(meta->tree.name, "urn:test:2");
    EXPECT_TRUE(meta->tree.options & kXMP_PropValueIsStruct);

    const XMP_Node* link = Property(*meta, "ns1:link");
    ASSERT_NE(link, nullptr) << "a namespace no map knows gets a generated prefix";
    EXPECT_EQ(link->options, kXMP_PropValueIsURIRef);
    EXPECT_EQ(link->parent->value, "ns1:") << "its schema node carries the same prefix";

    const XMP_Node* title = Property(*meta, "dc:title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->options & kXMP_ArrayFormBits & ~kXMP_PropArrayLangAlt, 0xE00u);
    ASSERT_EQ(title->children.size(), 2u);
    EXPECT_EQ(title->children[1]->name, "[]");
    EXPECT_EQ(QualifierNames(title->children[1]), "xml:lang ");

    const XMP_Node* ordered = Property(*meta, "ns1:seq");
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(ordered->options, 0x600u);

    const XMP_Node* s = Property(*meta, "ns1:s");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->children.size(), 1u);
    const XMP_Node* f = s->children[0];
    EXPECT_EQ(f->name, "ns1:f");
    EXPECT_EQ(QualifierNames(f), "xml:lang rdf:type ns2:a ");
    EXPECT_EQ(f->options & (kXMP_PropHasQualNodes | kXMP_PropHasLangQual | kXMP_PropHasTypeQual), 0xD0u);
    for (const XMP_Node* q : f->qualifiers) EXPECT_TRUE(q->options & kXMP_PropIsQualNode) << q->name;
}

TEST_F(DomIoTest, CallerMapsWinOnlyForOneConversion) {
    spIMetadata metadata = CreateMetadata();
    metadata->AppendNode(Simple("format", "image/tiff", kXMP_NS_DC));
    metadata->AppendNode(Simple("p", "v"));

    spINameSpacePrefixMap map = CreateNameSpacePrefixMap();
    map->Insert("dc", kNPos, kTestNS, kNPos);  // takes the default map's "dc"
    map->Insert("elems", kNPos, kXMP_NS_DC, kNPos);
    std::unique_ptr<XMPMeta> meta = ConvertMetadataToXMPMeta(metadata, map);
    EXPECT_NE(Property(*meta, "dc:p"), nullptr);
    EXPECT_NE(Property(*meta, "elems:format"), nullptr);

    EXPECT_EQ(Text(GetDefaultNameSpacePrefixMap()->GetPrefix(kXMP_NS_DC, kNPos)), "dc");
    std::unique_ptr<XMPMeta> plain = ConvertMetadataToXMPMeta(metadata);
    EXPECT_NE(Property(*plain, "dc:format"), nullptr);
    EXPECT_NE(Property(*plain, "ns1:p"), nullptr) << "generated prefixes start again at ns1";
}

TEST_F(DomIoTest, AliasNamesMoveToTheirBaseProperties) {
    spIMetadata metadata = CreateMetadata();
    metadata->AppendNode(Simple("Software", "Tool", kXMP_NS_TIFF));  // an alias of xmp:CreatorTool
    std::unique_ptr<XMPMeta> meta = ConvertMetadataToXMPMeta(metadata);
    EXPECT_EQ(Property(*meta, "tiff:Software"), nullptr);
    const XMP_Node* base = Property(*meta, "xmp:CreatorTool");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->value, "Tool");
    EXPECT_FALSE(meta->tree.options & kXMP_TreeHasAliasNames);
}

TEST_F(DomIoTest, DomToClassicToDomKeepsTheTree) {
    for (const std::string& file : PacketFiles()) {
        SCOPED_TRACE(file);
        const std::string packet = ReadFileBytes(file);
        spIMetadata first = GetDOMImplementationRegistry()->GetParser("rdf")->Parse(packet.data(), packet.size());
        std::unique_ptr<XMPMeta> classic = ConvertMetadataToXMPMeta(first);
        spIMetadata second = ConvertXMPMetaToMetadata(classic.get());
        std::unique_ptr<XMPMeta> again = ConvertMetadataToXMPMeta(second);
        EXPECT_EQ(SchemasOf(*again), SchemasOf(*classic));
        EXPECT_EQ(second->ChildCount(), first->ChildCount());
        EXPECT_EQ(Text(second->GetAboutURI()), Text(first->GetAboutURI()));
    }
}

TEST_F(DomIoTest, ConversionErrorsPropagate) {
    XMPMeta meta;
    XMP_Node* schema = new XMP_Node(&meta.tree, kXMP_NS_DC, "dc:", kXMP_NodeIsSchema);
    meta.tree.children.push_back(schema);
    schema->children.push_back(new XMP_Node(schema, "dc:1bad", "v", 0));
    spcIError error = CatchError([&] { ConvertXMPMetaToMetadata(&meta); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetDomain(), kDomainDataModel);
    EXPECT_EQ(error->GetCode(), 102u);

    EXPECT_EQ(ConvertMetadataToXMPMeta(spINode())->tree.children.size(), 0u);
}

// An alternative array whose items carry xml:lang is alternative text in any
// namespace, not only in Dublin Core: IPTC's alt-text properties read as
// localized text after the DOM round trip that every DOM parse and
// serialisation makes.
TEST_F(DomIoTest, LanguageAlternativesKeepTheirBitOutsideDublinCore) {
    std::unique_ptr<XMPMeta> meta = Classic(
        "<x:xmpmeta xmlns:x='" kXMP_NS_Meta "'><rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'>"
        "<rdf:Description rdf:about='' xmlns:Iptc4xmpCore='" kXMP_NS_IPTCCore "' xmlns:t='" +
        std::string(kTestNS) +
        "'><Iptc4xmpCore:AltTextAccessibility><rdf:Alt><rdf:li xml:lang='x-default'>A dog</rdf:li>"
        "<rdf:li xml:lang='de'>Ein Hund</rdf:li><rdf:li xml:lang='fr'>Un chien</rdf:li></rdf:Alt>"
        "</Iptc4xmpCore:AltTextAccessibility>"
        "<t:plainAlt><rdf:Alt><rdf:li>one</rdf:li><rdf:li xml:lang='en'>two</rdf:li></rdf:Alt></t:plainAlt>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>");
    const XMP_Node* parsed = Property(*meta, "Iptc4xmpCore:AltTextAccessibility");
    ASSERT_NE(parsed, nullptr);
    ASSERT_TRUE(parsed->options & kXMP_PropArrayLangAlt) << "the RDF parser marks it";

    std::unique_ptr<XMPMeta> back = ConvertMetadataToXMPMeta(ConvertXMPMetaToMetadata(meta.get()));
    const XMP_Node* converted = Property(*back, "Iptc4xmpCore:AltTextAccessibility");
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->options, parsed->options);

    const char* actualLang = nullptr;
    const char* value = nullptr;
    uint32 actualLen = 0, valueLen = 0, options = 0;
    ASSERT_TRUE(back->GetLocalizedText(kXMP_NS_IPTCCore, "AltTextAccessibility", "", "de", &actualLang, &actualLen,
                                       &value, &valueLen, &options));
    EXPECT_EQ(std::string(value, valueLen), "Ein Hund");
    ASSERT_TRUE(back->GetLocalizedText(kXMP_NS_IPTCCore, "AltTextAccessibility", "", "x-default", &actualLang,
                                       &actualLen, &value, &valueLen, &options));
    EXPECT_EQ(std::string(value, valueLen), "A dog");

    // An alternative with an item without language stays a plain alternative.
    const XMP_Node* plain = Property(*back, "t:plainAlt");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->options & kXMP_PropArrayAlternative);
    EXPECT_FALSE(plain->options & kXMP_PropArrayLangAlt);
}

}  // namespace
