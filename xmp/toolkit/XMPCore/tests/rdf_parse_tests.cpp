// SPDX-License-Identifier: LicenseRef-Velvane
// Packet parsing: encoding detection, clean-up of careless UTF-8, the trees
// the RDF forms build, and the normalisation after a parse.

#include <string>

#include "xmp/toolkit/XMPCore/source/XMPMeta_Parse_pvt.h"
#include "xmp/toolkit/XMPCore/tests/rdf_support.hpp"

namespace {

#define kT kXMP_NS_Host "test/rdf/"

std::string Wrap(const std::string& descriptionAttrsAndBody, const std::string& about = "") {
  return "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description rdf:about=\"" + about +
         "\" xmlns:t=\"" kT "\" xmlns:dc=\"" kXMP_NS_DC "\" xmlns:exif=\"" kXMP_NS_EXIF "\" xmlns:xmpDM=\"" kXMP_NS_DM
         "\" xmlns:xmpMM=\"" kXMP_NS_XMP_MM "\" xmlns:ex=\"" kXMP_NS_Host "test/types#\"" +
         descriptionAttrsAndBody + "</rdf:Description></rdf:RDF>";
}

std::string Value(const XMPMeta& meta, const char* ns, const char* path) {
  const char* value = nullptr;
  if (!meta.GetProperty(ns, path, &value, nullptr, nullptr)) return "<missing>";
  return value;
}

std::uint32_t Options(const XMPMeta& meta, const char* ns, const char* path) {
  std::uint32_t options = 0;
  meta.GetProperty(ns, path, nullptr, nullptr, &options);
  return options;
}

class RdfParseTest : public RdfTest {};

TEST_F(RdfParseTest, EncodingIsDetectedFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    std::uint32_t expected;
  };
  const Case kCases[] = {
      {std::string("<", 1), kXMP_EncodeUTF8},
      {std::string("<?xpacket", 9), kXMP_EncodeUTF8},
      {std::string("\xEF\xBB\xBF<", 4), kXMP_EncodeUTF8},
      {std::string("\0<\0?", 4), kXMP_EncodeUTF16Big},
      {std::string("\0\0\0<", 4), kXMP_EncodeUTF32Big},
      {std::string("\0\0", 2), kXMP_EncodeUTF16Big},
      {std::string("\xFE\xFF\0<", 4), kXMP_EncodeUTF16Big},
      {std::string("\xFF\xFE<\0", 4), kXMP_EncodeUTF16Little},
      {std::string("\xFF\xFE\0\0", 4), kXMP_EncodeUTF32Little},
      {std::string("<\0?\0", 4), kXMP_EncodeUTF16Little},
      {std::string("<\0\0\0", 4), kXMP_EncodeUTF32Little},
      {std::string("<\0\0", 3), kXMP_EncodeUTF16Little},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(DetectPacketEncoding(reinterpret_cast<const XMP_Uns8*>(c.bytes.data()), c.bytes.size()), c.expected);
  }
}

TEST_F(RdfParseTest, CarelessUTF8IsRepairedTheSameWayWholeOrInPieces) {
  struct Case {
    std::string raw;
    std::string expected;
  };
  const Case kCases[] = {
      {"it\x92s", "it\xE2\x80\x99s"},        // Windows-1252 quote
      {"a\x81z", "a z"},                      // undefined in that code page
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},     // Latin-1 letters
      {"ctl\x01\x7F", "ctl  "},               // controls become blanks
      {"x&#x1;y&#x41;z", "x y z"},            // two-digit references blanked
      {"a&#xA;b&#x9;c", "a\nb\tc"},           // except line breaks and tabs
      {"caf\xC3\xA9 \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xF0\x9F\x93\xB7"},  // good UTF-8 untouched
      {"cut \xE2\x82", "cut \xC3\xA2\xE2\x80\x9A"},  // sequence cut off by the end
  };
  for (const Case& c : kCases) {
    const std::string packet = Wrap("><t:V>" + c.raw + "</t:V>");
    for (std::size_t piece : {packet.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
      SCOPED_TRACE(testing::PrintToString(c.raw) + " pieces of " + std::to_string(piece));
      XMPMeta meta;
      ParseInPieces(&meta, packet, piece);
      EXPECT_EQ(Value(meta, kT, "t:V"), c.expected);
    }
  }
}

TEST_F(RdfParseTest, ReferencesBeyondTwoDigitsReachTheXMLParser) {
  XMPMeta meta;
  ParseInPieces(&meta, Wrap("><t:V>&#x20AC;x</t:V>"), 4);
  EXPECT_EQ(Value(meta, kT, "t:V"), "\xE2\x82\xAC" "x");
  XMPMeta malformed;
  ErrorRecorder recorder;
  recorder.InstallOn(&malformed);
  ParseWhole(&malformed, Wrap("><t:V>&#x;</t:V>"));
  ASSERT_FALSE(recorder.entries.empty()) << "an empty reference is left for the XML parser to refuse";
  EXPECT_EQ(recorder.entries[0].id, kXMPErr_BadXML);
}

TEST_F(RdfParseTest, RDFFormsBuildTheExpectedNodes) {
  XMPMeta meta;
  ParseWhole(&meta, ReadFileBytes(PacketDir() + "structs.xmp"));
  EXPECT_EQ(Options(meta, kT, "t:Described"), kXMP_PropValueIsStruct);
  EXPECT_EQ(Value(meta, kT, "t:Described/f:Width"), "640");
  EXPECT_EQ(Value(meta, kT, "t:Typed/?rdf:type"), kXMP_NS_Host "test/types#Thing");
  EXPECT_EQ(Options(meta, kT, "t:Typed/?rdf:type"), kXMP_PropIsQualNode | kXMP_PropValueIsURIRef);
  EXPECT_EQ(Value(meta, kT, "t:AttrStruct/f:Two"), "2");
  EXPECT_EQ(Value(meta, kT, "t:AttrStruct/?xml:lang"), "it");
  EXPECT_EQ(Value(meta, kT, "t:Nested/f:Inner/f:Deep"), "deep value");
  EXPECT_EQ(Value(meta, kT, "t:Items[2]/f:Name"), "item two");

  XMPMeta values;
  ParseWhole(&values, ReadFileBytes(PacketDir() + "values.xmp"));
  EXPECT_EQ(Value(values, kT, "t:Link"), "http://example.com/a?b=1&c=2");
  EXPECT_EQ(Options(values, kT, "t:Link"), kXMP_PropValueIsURIRef);
  EXPECT_EQ(Value(values, kT, "t:ValueAttr"), "from attribute");
  EXPECT_EQ(Value(values, kT, "t:Folded"), "folded value");
  EXPECT_EQ(Value(values, kT, "t:Folded/?q:Source"), "camera");
  EXPECT_EQ(Value(values, kT, "t:FoldedLang/?xml:lang"), "en");
  EXPECT_EQ(Options(values, kT, "t:FoldedLang"), kXMP_PropHasQualNodes | kXMP_PropHasLangQual);
  EXPECT_EQ(values.CountArrayItems(kT, "t:FoldedArray"), 1);
  EXPECT_EQ(Value(values, kT, "t:FoldedArray/?q:Count"), "1");

  XMPMeta arrays;
  ParseWhole(&arrays, ReadFileBytes(PacketDir() + "arrays.xmp"));
  EXPECT_EQ(Value(arrays, kT, "t:Numbered[1]"), "third written first");
  EXPECT_EQ(arrays.CountArrayItems(kT, "t:NoItems"), 0);
  EXPECT_EQ(Options(arrays, kXMP_NS_DC, "dc:title") & kXMP_PropArrayLangAlt, kXMP_PropArrayLangAlt);
  EXPECT_EQ(Value(arrays, kXMP_NS_DC, "dc:title[1]"), "Notes") << "x-default moves first";
  EXPECT_EQ(Value(arrays, kXMP_NS_DC, "dc:title[3]/?xml:lang"), "fr-FR");
  EXPECT_EQ(Options(arrays, kT, "t:Choices") & kXMP_PropArrayLangAlt, 0u);

  // Five attributes make an empty element even with content beside them.
  XMPMeta many;
  ErrorRecorder recorder;
  recorder.InstallOn(&many);
  ParseWhole(&many, Wrap("><t:A t:a=\"1\" t:b=\"2\" t:c=\"3\" t:d=\"4\" t:e=\"5\">text</t:A>"));
  ASSERT_EQ(recorder.entries.size(), 1u);
  EXPECT_EQ(recorder.entries[0].message, "Nested content not allowed with rdf:resource or property attributes");
}

TEST_F(RdfParseTest, TopLevelAboutValuesMergeAndPropertyAttributesBecomeProperties) {
  XMPMeta meta;
  ParseWhole(&meta, "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\" xmlns:t=\"" kT "\">"
                    "<rdf:Description rdf:about=\"\" t:A=\"1\"/><rdf:Description rdf:about=\"doc\" t:B=\"2\"/>"
                    "<rdf:Description rdf:about=\"doc\"><t:C>3</t:C></rdf:Description></rdf:RDF>");
  const char* name = nullptr;
  std::uint32_t len = 0;
  meta.GetObjectName(&name, &len);
  EXPECT_EQ(std::string(name, len), "doc");
  EXPECT_EQ(Value(meta, kT, "t:A") + Value(meta, kT, "t:B") + Value(meta, kT, "t:C"), "123");
  ASSERT_EQ(meta.tree.children.size(), 1u);
  EXPECT_EQ(meta.tree.children[0]->options, kXMP_NodeIsSchema) << "the implicit mark is cleared";
}

TEST_F(RdfParseTest, RootElementChoiceAndTheXMPMetaRequirement) {
  const std::string rdfA = "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description xmlns:t=\"" kT "\" t:A=\"a\"/></rdf:RDF>";
  const std::string rdfB = "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description xmlns:t=\"" kT "\" t:A=\"b\"/></rdf:RDF>";
  const std::string meta = "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\">";
  struct Case {
    std::string packet;
    std::uint32_t options;
    const char* expected;
  };
  const Case kCases[] = {
      {"<w>" + rdfA + rdfB + "</w>", 0, "a"},
      {"<w>" + rdfA + meta + rdfB + "</x:xmpmeta></w>", 0, "b"},
      {"<w>" + rdfA + meta + rdfB + "</x:xmpmeta></w>", kXMP_InsistOnXMPMetaElement, "b"},
      {rdfA, kXMP_InsistOnXMPMetaElement, "<missing>"},
      {meta + rdfA + "</x:xmpmeta>", kXMP_InsistOnXMPMetaElement, "a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.packet);
    XMPMeta parsed;
    ParseWhole(&parsed, c.packet, c.options);
    EXPECT_EQ(Value(parsed, kT, "t:A"), c.expected);
  }
}

TEST_F(RdfParseTest, DublinCoreSimplePropertiesBecomeArrays) {
  XMPMeta meta;
  ParseWhole(&meta, Wrap(" dc:title=\"T\" dc:creator=\"\" dc:subject=\"s\" dc:format=\"f\">"));
  EXPECT_EQ(Value(meta, kXMP_NS_DC, "dc:title[1]"), "T");
  EXPECT_EQ(Value(meta, kXMP_NS_DC, "dc:title[1]/?xml:lang"), "x-default");
  EXPECT_EQ(Options(meta, kXMP_NS_DC, "dc:title"), kXMP_ArrayFormBits);
  EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "dc:creator"), 0);
  EXPECT_EQ(Options(meta, kXMP_NS_DC, "dc:creator"), kXMP_PropIsArrayValue | kXMP_PropArrayOrdered);
  EXPECT_EQ(Options(meta, kXMP_NS_DC, "dc:subject"), kXMP_PropIsArrayValue);
  EXPECT_EQ(Value(meta, kXMP_NS_DC, "dc:format"), "f");

  XMPMeta ordered;
  ParseWhole(&ordered, Wrap("><dc:subject><rdf:Seq><rdf:li>a</rdf:li></rdf:Seq></dc:subject>"
                            "<dc:description><rdf:Alt><rdf:li>kept</rdf:li><rdf:li/>"
                            "<rdf:li rdf:parseType=\"Resource\"><t:F>x</t:F></rdf:li></rdf:Alt></dc:description>"));
  EXPECT_EQ(Options(ordered, kXMP_NS_DC, "dc:subject"), kXMP_PropIsArrayValue);
  EXPECT_EQ(ordered.CountArrayItems(kXMP_NS_DC, "dc:description"), 1);
  EXPECT_EQ(Value(ordered, kXMP_NS_DC, "dc:description[1]/?xml:lang"), "x-repair");
  EXPECT_EQ(Options(ordered, kXMP_NS_DC, "dc:description"), kXMP_ArrayFormBits);
}

TEST_F(RdfParseTest, UUIDShapedAboutBecomesTheInstanceID) {
  struct Case {
    const char* about;
    bool moves;
  };
  const Case kCases[] = {
      {"uuid:anything", true},
      {"0b8f6a6e-5d1a-4c57-9b7a-1f0e2d3c4b5a", true},
      {"0B8F6A6E-5D1A-4C57-9B7A-1F0E2D3C4B5A", false},
      {"0b8f6a6e-5d1a-4c57-9b7a-1f0e2d3c4b5", false},
      {"doc", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.about);
    XMPMeta meta;
    ParseWhole(&meta, Wrap("><xmpMM:InstanceID>old</xmpMM:InstanceID>", c.about));
    const char* name = nullptr;
    std::uint32_t len = 0;
    meta.GetObjectName(&name, &len);
    EXPECT_EQ(Value(meta, kXMP_NS_XMP_MM, "xmpMM:InstanceID"), c.moves ? c.about : "old");
    EXPECT_EQ(std::string(name, len), c.moves ? "" : c.about);
  }
}

TEST_F(RdfParseTest, DynamicMediaCopyrightMergesIntoRights) {
  struct Case {
    const char* rights;  // dc:rights body, or null for none
    const char* expected;
  };
  const Case kCases[] = {
      {nullptr, "\n\nC"},
      {"<rdf:li xml:lang=\"x-default\">R</rdf:li>", "R\n\nC"},
      {"<rdf:li xml:lang=\"x-default\">R&#xA;&#xA;Old</rdf:li>", "R\n\nC"},
      {"<rdf:li xml:lang=\"x-default\">C</rdf:li>", "C"},
      {"<rdf:li xml:lang=\"en\">E</rdf:li>", "E\n\nC"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    std::string body = "><xmpDM:copyright>C</xmpDM:copyright>";
    if (c.rights != nullptr) body += std::string("<dc:rights><rdf:Alt>") + c.rights + "</rdf:Alt></dc:rights>";
    XMPMeta meta;
    ParseWhole(&meta, Wrap(body));
    EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_DM, "xmpDM:copyright"));
    EXPECT_EQ(Value(meta, kXMP_NS_DC, "dc:rights[?xml:lang='x-default']"), c.expected);
  }
}

TEST_F(RdfParseTest, ExifRepairs) {
  XMPMeta meta;
  ParseWhole(&meta, Wrap("><exif:GPSTimeStamp>10:20:30Z</exif:GPSTimeStamp>"
                         "<exif:DateTimeOriginal>2024-05-06T07:08:09</exif:DateTimeOriginal>"
                         "<exif:UserComment xml:lang=\"de\">Kommentar</exif:UserComment>"));
  EXPECT_EQ(Value(meta, kXMP_NS_EXIF, "exif:GPSTimeStamp"), "2024-05-06T10:20:30Z");
  EXPECT_EQ(Options(meta, kXMP_NS_EXIF, "exif:UserComment"), kXMP_ArrayFormBits);
  EXPECT_EQ(Value(meta, kXMP_NS_EXIF, "exif:UserComment[1]"), "Kommentar");
  EXPECT_EQ(Value(meta, kXMP_NS_EXIF, "exif:UserComment[1]/?xml:lang"), "de");

  XMPMeta unreadable;
  ParseWhole(&unreadable, Wrap("><exif:GPSTimeStamp>not a time</exif:GPSTimeStamp>"));
  EXPECT_EQ(Value(unreadable, kXMP_NS_EXIF, "exif:GPSTimeStamp"), "not a time");
}

TEST_F(RdfParseTest, AliasesMoveToTheirBaseProperties) {
  const std::string aliases = ReadFileBytes(PacketDir() + "aliases.xmp");
  XMPMeta meta;
  ParseWhole(&meta, aliases);
  EXPECT_EQ(Value(meta, kXMP_NS_DC, "dc:creator[1]"), "Alias Author");
  EXPECT_EQ(Value(meta, kXMP_NS_XMP, "xmp:CreatorTool"), "Alias Tool");
  EXPECT_EQ(Value(meta, kXMP_NS_DC, "dc:title[?xml:lang='x-default']"), "Alias Title");
  for (const XMP_Node* schema : meta.tree.children) {
    EXPECT_NE(schema->name, kXMP_NS_PDF) << "an emptied alias schema is removed";
    EXPECT_NE(schema->name, kXMP_NS_TIFF);
  }

  const std::string conflicting = "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description xmlns:xmp=\"" kXMP_NS_XMP
                                  "\" xmlns:tiff=\"" kXMP_NS_TIFF "\" xmp:CreatorTool=\"base\" tiff:Software=\"alias\"/>"
                                  "</rdf:RDF>";
  XMPMeta lenient;
  ParseWhole(&lenient, conflicting);
  EXPECT_EQ(Value(lenient, kXMP_NS_XMP, "xmp:CreatorTool"), "base");
  XMPMeta strict;
  EXPECT_TRUE(ThrowsXMPError([&] { ParseWhole(&strict, conflicting, kXMP_CheckAliasedValues); }, kXMPErr_BadXMP,
                             "Mismatch between alias and base nodes"));
}

}  // namespace
