// SPDX-License-Identifier: LicenseRef-Velvane
// Packet serialisation: wrapper, padding and exact sizes, encodings, option
// errors, and the RDF layouts.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "xmp/toolkit/XMPCore/source/ParseRDF.hpp"
#include "xmp/toolkit/XMPCore/tests/rdf_support.hpp"

namespace {

#define kT kXMP_NS_Host "test/rdf/"

const std::string kHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"" VV_XMP_PACKET_ID "\"?>";
const std::string kMetaStart = "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta
                               "\" x:xmptk=\"" VV_XMP_TOOLKIT_VERSION "\">";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

class RdfSerializeTest : public RdfTest {
 protected:
  void SetUp() override {
    RdfTest::SetUp();
    XMPMeta::RegisterNamespace(kT, "t", nullptr, nullptr);
  }
};

TEST_F(RdfSerializeTest, EmptyObjectGivesTheStandardPacket) {
  XMPMeta meta;
  const std::string expectedBody = kHeader + "\n" + kMetaStart + "\n   <rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF
                                   "\">\n      <rdf:Description rdf:about=\"\"/>\n   </rdf:RDF>\n</x:xmpmeta>\n";
  std::string padding;
  for (int i = 0; i < 20; ++i) padding += std::string(100, ' ') + "\n";
  padding += std::string(27, ' ') + "\n";
  EXPECT_EQ(Serialize(meta, 0), expectedBody + padding + "<?xpacket end=\"w\"?>");
  EXPECT_EQ(Serialize(meta, kXMP_ReadOnlyPacket), expectedBody + "<?xpacket end=\"r\"?>");
  EXPECT_EQ(Serialize(meta, kXMP_OmitPacketWrapper),
            kMetaStart + "\n   <rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF
                         "\">\n      <rdf:Description rdf:about=\"\"/>\n   </rdf:RDF>\n</x:xmpmeta>\n");
}

TEST_F(RdfSerializeTest, InconsistentOptionsAreRefusedBeforeWriting) {
  struct Case {
    std::uint32_t options;
    std::uint32_t padding;
    const char* message;
  };
  const Case kCases[] = {
      {_XMP_UTF16_Bit | _XMP_UTF32_Bit, 0, "Can't use both _XMP_UTF16_Bit and _XMP_UTF32_Bit"},
      {_XMP_LittleEndian_Bit, 0, "Can't use _XMP_LittleEndian_Bit by itself"},
      {kXMP_ExactPacketLength | kXMP_OmitPacketWrapper, 4000, "Inconsistent options for exact size serialize"},
      {kXMP_ExactPacketLength | kXMP_IncludeThumbnailPad, 4000, "Inconsistent options for exact size serialize"},
      {kXMP_ExactPacketLength | kXMP_EncodeUTF16Little, 4001, "Exact size must be a multiple of the Unicode element"},
      {kXMP_ExactPacketLength | kXMP_EncodeUTF32Big, 4002, "Exact size must be a multiple of the Unicode element"},
      {kXMP_ReadOnlyPacket | kXMP_OmitPacketWrapper, 0, "Inconsistent options for read-only packet"},
      {kXMP_ReadOnlyPacket | kXMP_IncludeThumbnailPad, 0, "Inconsistent options for read-only packet"},
      {kXMP_OmitPacketWrapper | kXMP_IncludeThumbnailPad, 0, "Inconsistent options for non-packet serialize"},
      {kXMP_OmitXMPMetaElement | kXMP_AddRDFDigest, 0, "Inconsistent options for x:xmpmeta serialize"},
      {0, 0x10000000, "Outrageously large padding size"},
  };
  XMPMeta meta;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    std::string out = "stale";
    EXPECT_TRUE(ThrowsXMPError([&] { meta.SerializeToBuffer(&out, c.options, c.padding, "", "", 0); },
                               kXMPErr_BadOptions, c.message));
    EXPECT_TRUE(out.empty());
  }
}

TEST_F(RdfSerializeTest, ExactLengthGivesExactlyTheRequestedSize) {
  XMPMeta meta;
  meta.SetProperty(kT, "t:Name", "value", 0);
  for (std::uint32_t encoding : {kXMP_EncodeUTF8, kXMP_EncodeUTF16Big, kXMP_EncodeUTF16Little, kXMP_EncodeUTF32Little}) {
    const std::size_t unpadded = Serialize(meta, kXMP_ReadOnlyPacket | encoding).size();
    const std::size_t unit = encoding == kXMP_EncodeUTF8 ? 1 : (encoding & _XMP_UTF16_Bit) ? 2 : 4;
    for (std::size_t extra : {std::size_t{0}, unit, 2 * unit, 100 * unit, 101 * unit, 102 * unit, 5000 * unit}) {
      SCOPED_TRACE("encoding " + std::to_string(encoding) + ", extra " + std::to_string(extra));
      const auto size = static_cast<std::uint32_t>(unpadded + extra);
      std::string out;
      meta.SerializeToBuffer(&out, kXMP_ExactPacketLength | encoding, size, "", "", 0);
      EXPECT_EQ(out.size(), size);
      XMPMeta reread;
      ParseWhole(&reread, out);
      EXPECT_EQ(TreePicture(&reread.tree), TreePicture(&meta.tree));
    }
    const auto tooSmall = static_cast<std::uint32_t>(unpadded - unit);
    EXPECT_TRUE(ThrowsXMPError(
        [&] { Serialize(meta, kXMP_ExactPacketLength | encoding, tooSmall); }, kXMPErr_BadSerialize,
        "Can't fit into specified packet size"));
  }
  // Padding shorter than the newline is written as blanks only.
  std::string out;
  const std::string unpadded = [&] {
    std::string text;
    meta.SerializeToBuffer(&text, kXMP_ReadOnlyPacket, 0, "\r\n", "", 0);
    return text;
  }();
  meta.SerializeToBuffer(&out, kXMP_ExactPacketLength, static_cast<std::uint32_t>(unpadded.size() + 1), "\r\n", "", 0);
  EXPECT_EQ(out.size(), unpadded.size() + 1);
  EXPECT_NE(out.find("</x:xmpmeta>\r\n <?xpacket end=\"w\"?>"), std::string::npos);
}

TEST_F(RdfSerializeTest, WideEncodingsCarryTheMarkAndWidePadding) {
  XMPMeta meta;
  const std::string le = Serialize(meta, kXMP_EncodeUTF16Little);
  EXPECT_EQ(le.substr(0, 4), std::string("<\0?\0", 4));
  const std::string beginLE("b\0e\0g\0i\0n\0=\0\"\0", 14);
  ASSERT_NE(le.find(beginLE), std::string::npos);
  EXPECT_EQ(le.substr(le.find(beginLE) + beginLE.size(), 2), "\xFF\xFE");
  EXPECT_NE(le.find(std::string(" \0 \0 \0 \0", 8)), std::string::npos);
  EXPECT_EQ(le.size(), Serialize(meta, kXMP_ReadOnlyPacket | kXMP_EncodeUTF16Little).size() + 2 * 2048);
  const std::string be32 = Serialize(meta, kXMP_EncodeUTF32Big);
  EXPECT_EQ(be32.substr(0, 4), std::string("\0\0\0<", 4));
  EXPECT_EQ(be32.size() % 4, 0u);
}

TEST_F(RdfSerializeTest, ThumbnailPaddingUnlessThumbnailsExist) {
  XMPMeta meta;
  const std::size_t plain = Serialize(meta, 0).size();
  EXPECT_EQ(Serialize(meta, kXMP_IncludeThumbnailPad).size(), plain + 10000);
  meta.SetProperty(kXMP_NS_XMP, "Thumbnails", nullptr, kXMP_PropIsArrayValue);
  const std::size_t withThumbs = Serialize(meta, 0).size();
  EXPECT_EQ(Serialize(meta, kXMP_IncludeThumbnailPad).size(), withThumbs);
}

TEST_F(RdfSerializeTest, ValuesAreEscapedForContentAndAttributes) {
  XMPMeta meta;
  meta.SetProperty(kT, "t:V", "a<b & \"q\"\tz", 0);
  const std::string plain = Serialize(meta, kXMP_OmitPacketWrapper);
  EXPECT_NE(plain.find("<t:V>a&lt;b &amp; \"q\"&#x9;z</t:V>"), std::string::npos) << plain;
  const std::string compact = Serialize(meta, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat);
  EXPECT_NE(compact.find("t:V=\"a&lt;b &amp; &quot;q&quot;&#x9;z\"/>"), std::string::npos) << compact;
  XMPMeta reread;
  ParseWhole(&reread, compact);
  const char* value = nullptr;
  ASSERT_TRUE(reread.GetProperty(kT, "t:V", &value, nullptr, nullptr));
  EXPECT_STREQ(value, "a<b & \"q\"\tz");
}

TEST_F(RdfSerializeTest, LayoutsOfStructuresArraysAndQualifiers) {
  XMPMeta meta;
  meta.SetStructField(kT, "t:S", kT, "Simple", "1", 0);
  meta.AppendArrayItem(kT, "t:S/t:List", kXMP_PropArrayOrdered, "x", 0);
  meta.SetProperty(kT, "t:Empty", nullptr, kXMP_PropArrayOrdered);
  meta.SetProperty(kT, "t:Q", "value", 0);
  meta.SetQualifier(kT, "t:Q", kXMP_NS_DC, "source", "scan", 0);
  meta.SetProperty(kXMP_NS_DC, "format", "f", 0);
  meta.SetStructField(kXMP_NS_DC, "x", kT, "Field", "2", 0);

  const std::string compact = Serialize(meta, kXMP_UseCompactFormat | kXMP_OmitPacketWrapper);
  EXPECT_NE(compact.find("<t:S>\n    <rdf:Description\n     t:Simple=\"1\">\n    <t:List>"), std::string::npos) << compact;
  EXPECT_NE(compact.find("<t:Empty>\n    <rdf:Seq/>\n   </t:Empty>"), std::string::npos) << compact;
  EXPECT_EQ(Count(compact, "xmlns:t="), 1u);

  const std::string plain = Serialize(meta, kXMP_OmitPacketWrapper);
  EXPECT_NE(plain.find("<t:Q rdf:parseType=\"Resource\">\n            <rdf:value>value</rdf:value>\n"
                       "            <dc:source>scan</dc:source>\n         </t:Q>"),
            std::string::npos)
      << plain;
  const std::string canonical = Serialize(meta, kXMP_UseCanonicalFormat | kXMP_OmitPacketWrapper);
  EXPECT_NE(canonical.find("<t:Q>\n            <rdf:Description>\n               <rdf:value>value</rdf:value>\n"),
            std::string::npos)
      << canonical;
  EXPECT_EQ(Count(canonical, "rdf:parseType"), 0u);

  XMPMeta onlyAttrs;
  onlyAttrs.SetProperty(kT, "t:A", "1", 0);
  onlyAttrs.SetProperty(kXMP_NS_DC, "format", "f", 0);
  const std::string attrs = Serialize(onlyAttrs, kXMP_UseCompactFormat | kXMP_OmitPacketWrapper);
  EXPECT_NE(attrs.find("dc:format=\"f\"/>\n"), std::string::npos) << attrs;
  EXPECT_EQ(attrs.find("</rdf:Description>"), std::string::npos);
}

TEST_F(RdfSerializeTest, TreesRDFCannotExpressAreRefused) {
  XMPMeta meta;
  meta.SetProperty(kT, "t:Q", "value", 0);
  XMP_Node* prop = meta.tree.children[0]->children[0];
  AddQualifierNode(prop, "rdf:resource", "r");
  AddQualifierNode(prop, "t:other", "o");
  EXPECT_TRUE(ThrowsXMPError([&] { Serialize(meta, 0); }, kXMPErr_BadRDF,
                             "Can't mix rdf:resource and general qualifiers"));

  XMPMeta structure;
  structure.SetStructField(kT, "t:S", kT, "List", nullptr, kXMP_PropIsArrayValue);
  AddQualifierNode(structure.tree.children[0]->children[0], "rdf:resource", "r");
  EXPECT_TRUE(ThrowsXMPError([&] { Serialize(structure, 0); }, kXMPErr_BadRDF,
                             "Can't mix rdf:resource and complex fields"));
  EXPECT_TRUE(ThrowsXMPError([&] { Serialize(structure, kXMP_UseCompactFormat); }, kXMPErr_BadRDF,
                             "Can't mix rdf:resource qualifier and element fields"));
}

TEST_F(RdfSerializeTest, BaseIndentNewlineAndIndentTexts) {
  XMPMeta meta;
  meta.SetProperty(kT, "t:A", "1", 0);
  std::string out;
  meta.SerializeToBuffer(&out, kXMP_ReadOnlyPacket, 0, "\r\n", "\t", 1);
  EXPECT_EQ(out.substr(0, 1 + kHeader.size() + 2), "\t" + kHeader + "\r\n");
  EXPECT_NE(out.find("\r\n\t\t\t\t<t:A>1</t:A>\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 20), "\t<?xpacket end=\"r\"?>");

  meta.SerializeToBuffer(&out, kXMP_OmitAllFormatting | kXMP_ReadOnlyPacket, 0, "\r\n", "\t", 0);
  EXPECT_EQ(out.find('\n'), std::string::npos);
  EXPECT_EQ(out.find('\t'), std::string::npos);
  XMPMeta reread;
  ParseWhole(&reread, out);
  EXPECT_EQ(TreePicture(&reread.tree), TreePicture(&meta.tree));
}

TEST_F(RdfSerializeTest, DigestCoversExactlyTheRDFText) {
  if (!HaveTool("md5sum")) GTEST_SKIP() << "md5sum not installed";
  XMPMeta meta;
  meta.SetProperty(kT, "t:A", "1", 0);
  const std::string out = Serialize(meta, kXMP_AddRDFDigest | kXMP_OmitPacketWrapper);
  const std::size_t hashPos = out.find(" rdfhash=\"");
  ASSERT_NE(hashPos, std::string::npos) << out;
  const std::string digest = out.substr(hashPos + 10, 32);
  EXPECT_EQ(out.substr(hashPos + 42, 13), "\" merged=\"0\">");
  const std::size_t rdfStart = out.find("<rdf:RDF");
  const std::size_t rdfEnd = out.find("</rdf:RDF>") + 10;
  std::string expected;
  const std::string path = ::testing::TempDir() + "rdf_digest_" + std::to_string(getpid());
  std::ofstream(path, std::ios::binary) << out.substr(rdfStart, rdfEnd - rdfStart);
  ASSERT_EQ(RunCommand("md5sum '" + path + "' | cut -c1-32 | tr a-f A-F", &expected), 0);
  std::remove(path.c_str());
  EXPECT_EQ(digest + "\n", expected);
}

}  // namespace
