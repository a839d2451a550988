// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/tests/classic_support.hpp"

namespace {

class ClassicMetaTest : public ClassicTest {
 protected:
  XMPMeta meta;

  struct Sink {
    std::string text;
    int calls = 0;
    int failAt = -1;  // call number that answers non-zero
  };
  static XMP_Int32 Collect(void* ref, XMP_StringPtr buffer, XMP_StringLen size) {
    auto* sink = static_cast<Sink*>(ref);
    if (sink->calls++ == sink->failAt) return 1;
    sink->text.append(buffer, size);
    return 0;
  }
  std::string Dump() {
    Sink sink;
    meta.DumpObject(Collect, &sink);
    return sink.text;
  }
};

TEST_F(ClassicMetaTest, DumpOfEmptyObjectIsOneLine) {
  EXPECT_EQ(Dump(), "Dumping XMPMeta object \"\"  (0x0)\n");
  Sink sink;
  sink.failAt = 0;
  meta.DumpObject(Collect, &sink);
  EXPECT_EQ(sink.calls, 1);
}

TEST_F(ClassicMetaTest, DumpLines) {
  meta.SetObjectName("obj\r");
  meta.SetProperty(kXMP_NS_DC, "dc:a", "a", 0);
  meta.SetProperty(kXMP_NS_DC, "dc:u", "x\ty\r", kXMP_PropValueIsURIRef);
  meta.AppendArrayItem(kXMP_NS_DC, "dc:list", kXMP_PropArrayOrdered, "i", 0);
  meta.SetQualifier(kXMP_NS_DC, "dc:list[1]", kXMP_NS_XML, "lang", "en", 0);
  EXPECT_EQ(Dump(),
            "Dumping XMPMeta object \"obj<0D>\"  (0x0)\n"
            "\n"
            "   dc:  " kXMP_NS_DC "  (0x80000000 : schema)\n"
            "      dc:a = \"a\"\n"
            "      dc:u = \"x\ty<0D>\"  (0x2 : URI)\n"
            "      dc:list  (0x600 : isOrdered isArray)\n"
            "         [1] = \"i\"  (0x50 : hasLang hasQual)\n"
            "               ? xml:lang = \"en\"  (0x20 : isQual)\n");
}

TEST_F(ClassicMetaTest, DumpFlagsBrokenTrees) {
  meta.SetProperty(kTestNS, "ns:arr", nullptr, kXMP_PropIsArrayValue);
  meta.SetStructField(kTestNS, "ns:s", kTestNS, "f", "v", 0);
  XMP_Node* schema = meta.tree.children[0];
  XMP_Node* array = schema->children[0];
  XMP_Node* structure = schema->children[1];
  array->children.push_back(new XMP_Node(array, "ns:bad", "b", 0));
  structure->children.push_back(new XMP_Node(structure, "[]", "c", 0));
  structure->options |= kXMP_PropHasLangQual;

  const std::string dump = Dump();
  EXPECT_NE(dump.find("** bad item name =>          [1] = \"b\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("** bad field name =>          [] = \"c\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(0x140 : isStruct hasLang)  ** bad lang flag **\n"), std::string::npos) << dump;
}

TEST_F(ClassicMetaTest, SortPutsTreeInCanonicalOrder) {
  meta.SetProperty(kTestNS, "ns:z", "1", 0);
  meta.SetProperty(kTestNS, "ns:b", "2", 0);
  meta.SetProperty(kXMP_NS_DC, "dc:x", "3", 0);  // "dc:" sorts before "ns:"
  for (const char* v : {"b", "a"}) meta.AppendArrayItem(kTestNS, "ns:bag", kXMP_PropIsArrayValue, v, 0);
  meta.SetArrayItem(kTestNS, "ns:bag", 1, nullptr, kXMP_PropValueIsStruct | kXMP_ClearExisting | kXMP_ItemInsertBefore);
  for (const char* v : {"b", "a"}) meta.AppendArrayItem(kTestNS, "ns:seq", kXMP_PropArrayOrdered, v, 0);
  for (const char* lang : {"fr", "de", "x-default"}) meta.SetLocalizedText(kTestNS, "ns:alt", "", lang, lang, 0);
  meta.SetQualifier(kTestNS, "ns:b", kOtherNS, "q", "1", 0);
  meta.SetQualifier(kTestNS, "ns:b", kXMP_NS_RDF, "type", "t", 0);
  meta.SetQualifier(kTestNS, "ns:b", kTestNS, "a", "2", 0);

  meta.Sort();
  auto names = [](const XMP_Node* n) {
    std::string s;
    for (const XMP_Node* c : n->children) s += (c->name == "[]" ? c->value.empty() ? "{}" : c->value : c->name) + " ";
    return s;
  };
  ASSERT_EQ(meta.tree.children.size(), 2u);
  EXPECT_EQ(meta.tree.children[0]->name, kXMP_NS_DC);
  const XMP_Node* ns = meta.tree.children[1];
  EXPECT_EQ(names(ns), "ns:alt ns:b ns:bag ns:seq ns:z ");
  EXPECT_EQ(names(ns->children[2]), "a b {} ");
  EXPECT_EQ(names(ns->children[3]), "b a ");
  std::string langs;
  for (const XMP_Node* item : ns->children[0]->children) langs += item->qualifiers[0]->value + " ";
  EXPECT_EQ(langs, "x-default de fr ");
  std::string quals;
  for (const XMP_Node* q : ns->children[1]->qualifiers) quals += q->name + " ";
  EXPECT_EQ(quals, "rdf:type ns:a other:q ");
}

TEST_F(ClassicMetaTest, SortKeepsUntaggedAltItemsInsideTheArray) {
  meta.SetProperty(kTestNS, "ns:alt", nullptr, kXMP_PropArrayLangAlt);
  meta.AppendArrayItem(kTestNS, "ns:alt", 0, "untagged", 0);
  meta.AppendArrayItem(kTestNS, "ns:alt", 0, "b", 0);
  meta.SetQualifier(kTestNS, "ns:alt[2]", kXMP_NS_XML, "lang", "fr", 0);
  meta.Sort();
  EXPECT_EQ(meta.CountArrayItems(kTestNS, "ns:alt"), 2);
  const char* v;
  std::uint32_t len;
  meta.GetArrayItem(kTestNS, "ns:alt", 1, &v, &len, nullptr);
  EXPECT_EQ(std::string(v, len), "b");
}

bool CountingWrapper(void* clientProc, void* context, std::uint8_t, std::int32_t, const char*) {
  ++*static_cast<int*>(context);
  return clientProc != nullptr;
}

TEST_F(ClassicMetaTest, CloneCopiesTreeNameAndCallback) {
  int calls = 0;
  meta.SetObjectName("source");
  meta.SetProperty(kTestNS, "ns:a", "1", 0);
  meta.SetStructField(kTestNS, "ns:s", kTestNS, "f", "", 0);
  meta.SetErrorCallback(CountingWrapper, &calls, &calls, 5);

  XMPMeta target;
  target.SetProperty(kOtherNS, "other:old", "x", 0);
  target.clientRefs = 3;
  meta.Clone(&target, 0);
  EXPECT_EQ(Picture(&target.tree), Picture(&meta.tree));
  EXPECT_EQ(target.clientRefs, 3);
  EXPECT_EQ(target.errorCallback.limit, 5u);
  EXPECT_EQ(target.errorCallback.context, &calls);
  EXPECT_TRUE(target.errorCallback.CanNotify());
  EXPECT_TRUE(target.errorCallback.CallClient(nullptr, 0, 4, "m"));
  EXPECT_EQ(calls, 1);

  // The copy is independent of its source.
  target.SetProperty(kTestNS, "ns:a", "2", 0);
  const char* v;
  std::uint32_t len;
  meta.GetProperty(kTestNS, "ns:a", &v, &len, nullptr);
  EXPECT_EQ(std::string(v, len), "1");

  EXPECT_TRUE(ThrowsXMP([&] { meta.Clone(nullptr, 0); }, 4, "Null clone pointer"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.Clone(&target, 1); }, 103, "No options are defined yet"));
  meta.Clone(&meta, 0);
  EXPECT_TRUE(meta.DoesPropertyExist(kTestNS, "ns:a"));
}

TEST_F(ClassicMetaTest, EraseAndObjectName) {
  int calls = 0;
  meta.SetErrorCallback(CountingWrapper, &calls, &calls, 2);
  meta.SetObjectName("caf\xC3\xA9");
  meta.SetProperty(kTestNS, "ns:a", "1", 0);
  for (const char* bad : {"x\xC3", "\xFFx", "\xED\xA0\x80"}) {
    EXPECT_THROW(meta.SetObjectName(bad), XMP_Error) << bad;
  }
  const char* name;
  std::uint32_t len;
  meta.GetObjectName(&name, &len);
  EXPECT_EQ(std::string(name, len), "caf\xC3\xA9");

  meta.Erase();
  meta.GetObjectName(&name, &len);
  EXPECT_EQ(len, 0u);
  EXPECT_TRUE(meta.tree.children.empty());
  EXPECT_EQ(meta.errorCallback.limit, 2u);
  EXPECT_TRUE(meta.errorCallback.CanNotify());
}

TEST_F(ClassicMetaTest, ErrorNotificationFollowsTheLimit) {
  XMPMeta fresh;
  EXPECT_EQ(fresh.errorCallback.limit, 1u);
  EXPECT_FALSE(fresh.errorCallback.CanNotify());

  int calls = 0;
  meta.SetErrorCallback(CountingWrapper, &calls, &calls, 1);
  auto notify = [&](std::uint8_t severity) {
    XMP_Error error(kXMPErr_BadXML, "XML parsing failure");
    meta.errorCallback.NotifyClient(severity, error);
  };
  notify(0);  // told, accepted, goes on
  EXPECT_EQ(calls, 1);
  notify(0);  // over the limit: not told, goes on
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(notify(1), XMP_Error);  // higher severity is told again and fails
  EXPECT_EQ(calls, 2);

  meta.ResetErrorCallbackLimit(0);
  for (int i = 0; i < 3; ++i) notify(0);
  EXPECT_EQ(calls, 5);
}

// ---------------------------------------------------------------------------
// Alias registry

std::string PathText(const XMP_ExpandedXPath& path) {
  std::string s;
  for (const XPathStep& step : path) s += step.text + "#" + std::to_string(step.options) + " ";
  return s;
}

class ClassicAliasTest : public ClassicTest {};

TEST_F(ClassicAliasTest, StoredActualPaths) {
  XMPMeta::RegisterAlias(kXMP_NS_PDF, "Subject", kXMP_NS_DC, "description", kXMP_PropArrayLangAlt);
  XMPMeta::RegisterAlias(kXMP_NS_PDF, "Keywords", kXMP_NS_DC, "subject", kXMP_PropArrayOrdered);
  const auto& map = *sRegisteredAliases;
  EXPECT_EQ(PathText(map.at("xmp:Author")), kXMP_NS_DC "#2147483648 dc:creator#1537 [1]#3 ");
  EXPECT_EQ(PathText(map.at("xmp:Authors")), kXMP_NS_DC "#2147483648 dc:creator#1 ");
  EXPECT_EQ(PathText(map.at("pdf:Title")), kXMP_NS_DC "#2147483648 dc:title#7681 [?xml:lang=\"x-default\"]#5 ");
  EXPECT_EQ(map.at("pdf:Keywords")[1].options & kXMP_ArrayFormBits, 0x600u);
}

TEST_F(ClassicAliasTest, ReRegistrationMustAgree) {
  const std::string before = PathText(sRegisteredAliases->at("xmp:Author"));
  XMPMeta::RegisterAlias(kXMP_NS_XMP, "Author", kXMP_NS_DC, "creator", kXMP_PropArrayOrdered);
  EXPECT_EQ(PathText(sRegisteredAliases->at("xmp:Author")), before);

  struct Case {
    const char* actual;
    std::uint32_t form;
    const char* error;
  } cases[] = {
      {"creator", 0, "Mismatch with existing alias array form"},
      {"title", kXMP_PropArrayOrdered, "Mismatch with existing actual name"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(ThrowsXMP([&] { XMPMeta::RegisterAlias(kXMP_NS_XMP, "Author", kXMP_NS_DC, c.actual, c.form); }, 4, c.error));
  }
  EXPECT_TRUE(ThrowsXMP([&] { XMPMeta::RegisterAlias(kXMP_NS_XMP, "Authors", kXMP_NS_DC, "subject", 0); }, 4,
                        "Mismatch with existing actual name"));
  EXPECT_EQ(PathText(sRegisteredAliases->at("xmp:Author")), before);
}

TEST_F(ClassicAliasTest, ChainsAndRefusals) {
  const std::size_t count = sRegisteredAliases->size();
  XMPMeta::RegisterAlias(kTestNS, "whole", kXMP_NS_XMP, "Authors", 0);
  EXPECT_EQ(PathText(sRegisteredAliases->at("ns:whole")), kXMP_NS_DC "#2147483648 dc:creator#1 ");
  XMPMeta::RegisterAlias(kTestNS, "first", kXMP_NS_XMP, "Authors", kXMP_PropArrayOrdered);
  EXPECT_EQ(PathText(sRegisteredAliases->at("ns:first")), kXMP_NS_DC "#2147483648 dc:creator#1537 [1]#3 ");

  struct Case {
    const char* aliasName;
    const char* actualNS;
    const char* actualName;
    std::uint32_t form;
    XMP_Int32 id;
    const char* error;
  } cases[] = {
      {"item", kXMP_NS_XMP, "Author", kXMP_PropArrayOrdered, 4, "Can't alias an array item to an array item"},
      {"st", kXMP_NS_DC, "creator", kXMP_PropValueIsStruct, 103, "Only array form flags are allowed"},
      {"bits", kXMP_NS_DC, "creator", kXMP_PropHasQualNodes, 103, "Unrecognized option flags"},
      {"deep", kXMP_NS_DC, "creator/dc:x", 0, 102, "Alias and actual property names must be simple"},
      {"un", kXMP_NS_Host "test/unknown/", "x", 0, 101, "Unregistered schema namespace URI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aliasName);
    EXPECT_TRUE(ThrowsXMP([&] { XMPMeta::RegisterAlias(kTestNS, c.aliasName, c.actualNS, c.actualName, c.form); },
                          c.id, c.error));
  }
  EXPECT_EQ(sRegisteredAliases->size(), count + 2);
}

TEST_F(ClassicAliasTest, EarlierItemAliasFollowsANewAlias) {
  XMPMeta::RegisterAlias(kTestNS, "early", kTestNS, "later", kXMP_PropArrayOrdered);
  XMPMeta::RegisterAlias(kTestNS, "later", kXMP_NS_DC, "creator", 0);
  EXPECT_EQ(PathText(sRegisteredAliases->at("ns:early")), kXMP_NS_DC "#2147483648 dc:creator#1537 [1]#3 ");

  XMPMeta::RegisterAlias(kTestNS, "wholeEarly", kTestNS, "target", 0);
  const std::size_t count = sRegisteredAliases->size();
  EXPECT_TRUE(ThrowsXMP([&] { XMPMeta::RegisterAlias(kTestNS, "target", kXMP_NS_DC, "title", 0); }, 4,
                        "Can't alias an array item to an array item"));
  EXPECT_EQ(sRegisteredAliases->size(), count);
}

}  // namespace
