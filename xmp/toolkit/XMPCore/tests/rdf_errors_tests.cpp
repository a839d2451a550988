// SPDX-License-Identifier: LicenseRef-Velvane
// Broken RDF and broken packets: the ids and messages clients see, and what
// is kept when the client lets the parse go on.

#include <string>

#include "xmp/toolkit/XMPCore/tests/rdf_support.hpp"

namespace {

std::string Packet(const std::string& descriptionBody, const std::string& rdfAttrs = "") {
  return "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\"><rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"" + rdfAttrs +
         "><rdf:Description rdf:about=\"\" xmlns:dc=\"" kXMP_NS_DC "\" xmlns:t=\"" kXMP_NS_Host
         "test/rdf/\">" + descriptionBody + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

struct BrokenCase {
  const char* label;
  std::string packet;
  XMP_Int32 id;
  const char* message;
};

class RdfErrorsTest : public RdfTest {};

TEST_F(RdfErrorsTest, ViolationsReachTheClientWithTheirIdAndMessage) {
  const BrokenCase kCases[] = {
      {"attribute on rdf:RDF", Packet("<t:A>1</t:A>", " t:x=\"1\" xmlns:t=\"" kXMP_NS_Host "test/rdf/\""),
       kXMPErr_BadRDF, "Invalid attributes of rdf:RDF element"},
      {"duplicate property", Packet("<t:A>1</t:A><t:A>2</t:A>"), kXMPErr_BadXMP, "Duplicate property or field node"},
      {"duplicate field", Packet("<t:S rdf:parseType=\"Resource\"><t:F>1</t:F><t:F>2</t:F></t:S>"), kXMPErr_BadXMP,
       "Duplicate property or field node"},
      {"stray rdf:li", Packet("<rdf:li>x</rdf:li>"), kXMPErr_BadRDF, "Misplaced rdf:li element"},
      {"arbitrary item name", Packet("<t:A><rdf:Bag><t:item>x</t:item></rdf:Bag></t:A>"), kXMPErr_BadRDF,
       "Array items cannot have arbitrary child names"},
      {"parseType Literal", Packet("<t:A rdf:parseType=\"Literal\">x</t:A>"), kXMPErr_BadXMP,
       "ParseTypeLiteral property element not allowed"},
      {"parseType Collection", Packet("<t:A rdf:parseType=\"Collection\"/>"), kXMPErr_BadXMP,
       "ParseTypeCollection property element not allowed"},
      {"parseType other", Packet("<t:A rdf:parseType=\"Daytype\"/>"), kXMPErr_BadXMP,
       "ParseTypeOther property element not allowed"},
      {"rdf:value at top level", Packet("<rdf:value>x</rdf:value>"), kXMPErr_BadRDF, "Misplaced rdf:value element"},
      {"top-level typed node",
       "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\" xmlns:t=\"" kXMP_NS_Host "test/rdf/\"><t:Thing/></rdf:RDF>",
       kXMPErr_BadXMP, "Top level typedNode not allowed"},
      {"node element that is an RDF term",
       "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:li/></rdf:RDF>", kXMPErr_BadRDF,
       "Node element must be rdf:Description or typedNode"},
      {"two identities", "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description rdf:about=\"\" rdf:ID=\"a\"/></rdf:RDF>",
       kXMPErr_BadRDF, "Mutally exclusive about, ID, nodeID attributes"},
      {"mismatched about",
       "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description rdf:about=\"u\"/><rdf:Description rdf:about=\"v\"/>"
       "</rdf:RDF>",
       kXMPErr_BadXMP, "Mismatched top level rdf:about values"},
      {"bad node attribute", "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description rdf:resource=\"r\"/></rdf:RDF>",
       kXMPErr_BadRDF, "Invalid nodeElement attribute"},
      {"text among properties", Packet("<t:A>1</t:A>stray"), kXMPErr_BadRDF, "Expected property element node not found"},
      {"RDF term as property", Packet("<rdf:Description/>"), kXMPErr_BadRDF, "Invalid property element name"},
      {"resource element with attribute", Packet("<t:A t:x=\"1\"><rdf:Bag/></t:A>"), kXMPErr_BadRDF,
       "Nested content not allowed with rdf:resource or property attributes"},
      {"text beside a node element", Packet("<t:A><rdf:Bag/>tail</t:A>"), kXMPErr_BadRDF,
       "Invalid child of resource property element"},
      {"text before the node element", Packet("<t:A xml:lang=\"en\">x<t:B/></t:A>"), kXMPErr_BadRDF,
       "Children of resource property element must be XML elements"},
      {"element in a typed literal", Packet("<t:A rdf:datatype=\"d\">x<t:B/></t:A>"), kXMPErr_BadRDF,
       "Invalid child of literal property element"},
      {"value and resource", Packet("<t:A rdf:resource=\"r\" rdf:value=\"v\"/>"), kXMPErr_BadXMP,
       "Empty property element can't have both rdf:value and rdf:resource"},
      {"resource and nodeID", Packet("<t:A rdf:nodeID=\"n\" rdf:resource=\"r\"/>"), kXMPErr_BadRDF,
       "Empty property element can't have both rdf:resource and rdf:nodeID"},
      {"RDF term on empty element", Packet("<t:A rdf:about=\"x\"/>"), kXMPErr_BadRDF,
       "Unrecognized attribute of empty property element"},
      {"attribute without namespace", Packet("<t:A><rdf:Description plain=\"1\"/></t:A>"), kXMPErr_BadRDF,
       "XML namespace required for all elements and attributes"},
      {"bad attribute on literal", Packet("<t:A rdf:datatype=\"d\" t:q=\"1\">x</t:A>"), kXMPErr_BadRDF,
       "Invalid attribute for literal property element"},
      {"bad attribute on parseType Resource", Packet("<t:A rdf:parseType=\"Resource\" t:q=\"1\"/>"), kXMPErr_BadRDF,
       "Invalid attribute for ParseTypeResource property element"},
      {"duplicate qualifier of rdf:value",
       Packet("<t:A rdf:parseType=\"Resource\"><rdf:value xml:lang=\"en\">v</rdf:value><t:q>1</t:q></t:A>"
              "<t:B xml:lang=\"de\"><rdf:Description><rdf:value xml:lang=\"en\">v</rdf:value></rdf:Description></t:B>"),
       kXMPErr_BadXMP, "Duplicate xml:lang for rdf:value element"},
      {"malformed XML", Packet("<t:A>1</t:B>"), kXMPErr_BadXML, "XML parsing failure"},
  };
  for (const BrokenCase& c : kCases) {
    SCOPED_TRACE(c.label);
    XMPMeta meta;
    ErrorRecorder recorder;
    recorder.goOn = false;
    recorder.InstallOn(&meta);
    EXPECT_TRUE(ThrowsXMPError([&] { ParseWhole(&meta, c.packet); }, c.id, c.message));
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].id, c.id);
    EXPECT_EQ(recorder.entries[0].message, c.message);
    EXPECT_EQ(recorder.entries[0].severity, kXMPErrSev_Recoverable);
    EXPECT_EQ(meta.xmlParser, nullptr) << "a failed parse must not stay pending";
  }
}

// With the client letting the parse go on, each construct is skipped and
// the rest of the packet is kept.
TEST_F(RdfErrorsTest, RecoverySkipsOnlyTheOffendingConstruct) {
  struct Case {
    const char* label;
    std::string packet;
    const char* keptPath;     // must exist afterwards
    const char* droppedPath;  // must not exist afterwards (may be null)
  };
  const Case kCases[] = {
      {"duplicate keeps the first", Packet("<t:A>1</t:A><t:A>2</t:A><t:B>3</t:B>"), "A", nullptr},
      {"stray rdf:li", Packet("<rdf:li>x</rdf:li><t:B>3</t:B>"), "B", nullptr},
      {"parseType Literal", Packet("<t:A rdf:parseType=\"Literal\">x</t:A><t:B>3</t:B>"), "B", "A"},
      {"value and resource", Packet("<t:A rdf:resource=\"r\" rdf:value=\"v\"/><t:B>3</t:B>"), "B", "A"},
      {"mismatched about keeps later properties",
       "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\" xmlns:t=\"" kXMP_NS_Host "test/rdf/\"><rdf:Description rdf:about=\"u\"/>"
       "<rdf:Description rdf:about=\"v\"><t:B>3</t:B></rdf:Description></rdf:RDF>",
       "B", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    for (bool withClient : {true, false}) {
      XMPMeta meta;
      ErrorRecorder recorder;
      if (withClient) recorder.InstallOn(&meta);
      ParseWhole(&meta, c.packet);
      EXPECT_EQ(recorder.entries.size(), withClient ? 1u : 0u);
      EXPECT_TRUE(meta.DoesPropertyExist(kXMP_NS_Host "test/rdf/", (std::string("t:") + c.keptPath).c_str()));
      if (c.droppedPath != nullptr) {
        EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_Host "test/rdf/", (std::string("t:") + c.droppedPath).c_str()));
      }
    }
  }
  XMPMeta meta;
  ParseWhole(&meta, Packet("<t:A>1</t:A><t:A>2</t:A>"));
  const char* value = nullptr;
  ASSERT_TRUE(meta.GetProperty(kXMP_NS_Host "test/rdf/", "t:A", &value, nullptr, nullptr));
  EXPECT_STREQ(value, "1");
  std::uint32_t nameLen = 0;
  const char* name = nullptr;
  XMPMeta mismatched;
  ParseWhole(&mismatched, "<rdf:RDF xmlns:rdf=\"" kXMP_NS_RDF "\"><rdf:Description rdf:about=\"u\"/>"
                          "<rdf:Description rdf:about=\"v\"/></rdf:RDF>");
  mismatched.GetObjectName(&name, &nameLen);
  EXPECT_EQ(std::string(name, nameLen), "u");
}

TEST_F(RdfErrorsTest, PacketsWithoutUsableRDFLeaveTheObjectEmptyWithoutError) {
  const std::string kPackets[] = {
      "<x:xmpmeta xmlns:x=\"" kXMP_NS_Meta "\"/>",
      "<root><child>no rdf here</child></root>",
      "",
  };
  for (const std::string& packet : kPackets) {
    SCOPED_TRACE(packet);
    XMPMeta meta;
    ErrorRecorder recorder;
    recorder.InstallOn(&meta);
    meta.SetProperty(kXMP_NS_DC, "format", "stale", 0);
    ParseWhole(&meta, packet);
    EXPECT_TRUE(meta.tree.children.empty());
    EXPECT_TRUE(recorder.entries.empty());
  }
}

TEST_F(RdfErrorsTest, NullBufferIsRefused) {
  XMPMeta meta;
  EXPECT_TRUE(ThrowsXMPError([&] { meta.ParseFromBuffer(nullptr, 10, 0); }, kXMPErr_BadParam, "Null parse buffer"));
  EXPECT_TRUE(ThrowsXMPError([&] { meta.ParseFromBuffer(nullptr, kXMP_UseNullTermination, 0); }, kXMPErr_BadParam,
                             "Null parse buffer"));
  meta.ParseFromBuffer(nullptr, 0, 0);
  EXPECT_EQ(meta.xmlParser, nullptr);
}

}  // namespace
