// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/tests/classic_support.hpp"

namespace {

struct PathCase {
  const char* schema;
  const char* path;
  // Steps after the schema step, as (text, options); empty when an error is expected.
  std::vector<std::pair<std::string, std::uint32_t>> steps;
  XMP_Int32 errorId;
  const char* error;
};

class ClassicPathTest : public ClassicTest {};

TEST_F(ClassicPathTest, ExpansionTable) {
  const PathCase cases[] = {
      {kTestNS, "ns:a/ns:b", {{"ns:a", 1}, {"ns:b", 1}}, 0, nullptr},
      {kTestNS, "a", {{"ns:a", 1}}, 0, nullptr},
      {kTestNS, "ns:a[3]", {{"ns:a", 1}, {"[3]", 3}}, 0, nullptr},
      {kTestNS, "ns:a/*[3]", {{"ns:a", 1}, {"[3]", 3}}, 0, nullptr},
      {kTestNS, "ns:a/[3]", {{"ns:a", 1}, {"[3]", 3}}, 0, nullptr},
      {kTestNS, "ns:a[0]", {{"ns:a", 1}, {"[0]", 3}}, 0, nullptr},
      {kTestNS, "ns:a[last()]/ns:f", {{"ns:a", 1}, {"[last()]", 4}, {"ns:f", 1}}, 0, nullptr},
      {kTestNS, "ns:a[ns:f='it''s']", {{"ns:a", 1}, {"[ns:f='it''s']", 6}}, 0, nullptr},
      {kTestNS, "ns:a[?ns:q=\"v\"]", {{"ns:a", 1}, {"[?ns:q=\"v\"]", 5}}, 0, nullptr},
      {kTestNS, "ns:a[@xml:lang='EN-us']", {{"ns:a", 1}, {"[?xml:lang='EN-us']", 5}}, 0, nullptr},
      {kTestNS, "ns:a/?ns:q", {{"ns:a", 1}, {"?ns:q", 2}}, 0, nullptr},
      {kTestNS, "ns:a/@xml:lang", {{"ns:a", 1}, {"?xml:lang", 2}}, 0, nullptr},
      {kXMP_NS_XMP, "xmp:Author", {{"xmp:Author", 1 | kStep_AliasRoot}}, 0, nullptr},
      {kXMP_NS_XMP, "Authors[1]", {{"xmp:Authors", 1 | kStep_AliasRoot}, {"[1]", 3}}, 0, nullptr},
      {kTestNS, "ns:caf\xC3\xA9/ns:a\xC2\xB7-1", {{"ns:caf\xC3\xA9", 1}, {"ns:a\xC2\xB7-1", 1}}, 0, nullptr},
      {kTestNS, "ns:\xC2\xB7" "a", {}, 102, "Bad XML name"},
      {kTestNS, "ns:a/ns:b\xEF\xBF\xBE", {}, 102, "Bad XML name"},

      {kTestNS, "", {}, 102, "Empty initial XPath step"},
      {kTestNS, "/ns:a", {}, 102, "Empty initial XPath step"},
      {"", "ns:a", {}, 101, "Schema namespace URI is required"},
      {kTestNS, "?ns:a", {}, 102, "Top level name must not be a qualifier"},
      {kTestNS, "@xml:lang", {}, 102, "Top level name must not be a qualifier"},
      {kXMP_NS_Host "test/unknown/", "a", {}, 101, "Unregistered schema namespace URI"},
      {kTestNS, "other:a", {}, 101, "Schema namespace URI and prefix mismatch"},
      {kTestNS, "ns:1a", {}, 102, "Bad XML name"},
      {kTestNS, "ns:", {}, 102, "Empty XML name"},
      {kTestNS, "ns:a*", {}, 102, "Missing '[' after '*'"},
      {kTestNS, "ns:a/*b", {}, 102, "Missing '[' after '*'"},
      {kTestNS, "ns:a[3", {}, 102, "Missing ']' for integer array index"},
      {kTestNS, "ns:a[3x]", {}, 102, "Missing ']' for integer array index"},
      {kTestNS, "ns:a[ns:f", {}, 102, "Missing ']' or '=' for array index"},
      {kTestNS, "ns:a[]", {}, 102, "Invalid non-numeric array index"},
      {kTestNS, "ns:a[last]", {}, 102, "Invalid non-numeric array index"},
      {kTestNS, "ns:a[ns:f=x]", {}, 102, "Invalid quote in array selector"},
      {kTestNS, "ns:a[ns:f='x]", {}, 102, "No terminating quote for array selector"},
      {kTestNS, "ns:a[ns:f='x'y]", {}, 102, "Missing ']' for array index"},
      {kTestNS, "ns:a[@ns:f='x']", {}, 102, "Only xml:lang allowed with '@'"},
      {kTestNS, "ns:a/@ns:q", {}, 102, "Only xml:lang allowed with '@'"},
      {kTestNS, "ns:a//ns:b", {}, 102, "Empty XPath step"},
      {kTestNS, "ns:a/", {}, 102, "Empty XPath step"},
      {kTestNS, "ns:a/b", {}, 102, "Ill-formed qualified name"},
      {kTestNS, "ns:a/:b", {}, 102, "Ill-formed qualified name"},
      {kTestNS, "ns:a/?", {}, 102, "Empty qualified name"},
      {kTestNS, "ns:a/zz:b", {}, 102, "Unknown namespace prefix for qualified name"},
      {kTestNS, "ns:a/ns:b c", {}, 102, "Bad XML name"},
      {kTestNS, "ns:a[zz:f='1']", {}, 102, "Unknown namespace prefix for qualified name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    XMP_ExpandedXPath path;
    if (c.error) {
      EXPECT_TRUE(ThrowsXMP([&] { ParseXPath(c.schema, c.path, &path); }, c.errorId, c.error));
      continue;
    }
    ParseXPath(c.schema, c.path, &path);
    ASSERT_EQ(path.size(), c.steps.size() + 1);
    EXPECT_EQ(path[0].text, c.schema);
    EXPECT_EQ(path[0].options, kXMP_NodeIsSchema);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(path[i + 1].text, c.steps[i].first);
      EXPECT_EQ(path[i + 1].options, c.steps[i].second);
    }
  }
}

TEST_F(ClassicPathTest, SplitSelectorUndoublesQuotes) {
  std::string name, value;
  SplitSelector("[ns:f='it''s']", &name, &value);
  EXPECT_EQ(name, "ns:f");
  EXPECT_EQ(value, "it's");
  SplitSelector("[?xml:lang=\"a\"\"b\"]", &name, &value);
  EXPECT_EQ(name, "xml:lang");
  EXPECT_EQ(value, "a\"b");
}

// Tests that walk a real tree.
class ClassicLookupTest : public ClassicTest {
 protected:
  XMP_Node root{nullptr, "", 0};

  XMP_Node* Locate(const char* path, bool create, std::uint32_t leafOptions = 0) {
    XMP_ExpandedXPath expanded;
    ParseXPath(kTestNS, path, &expanded);
    return LocateNode(&root, expanded, create, leafOptions);
  }

  static bool NoImplicitLeft(const XMP_Node* node) {
    if (node->options & kXMP_NodeNewImplicit) return false;
    for (const XMP_Node* q : node->qualifiers)
      if (!NoImplicitLeft(q)) return false;
    for (const XMP_Node* c : node->children)
      if (!NoImplicitLeft(c)) return false;
    return true;
  }
};

TEST_F(ClassicLookupTest, CreatingLookupBuildsStructuresAndLeaf) {
  XMP_Node* leaf = Locate("ns:s/ns:f/ns:g", true, kXMP_PropValueIsURIRef);
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(root.children.size(), 1u);
  const XMP_Node* schema = root.children[0];
  EXPECT_EQ(schema->name, kTestNS);
  EXPECT_EQ(schema->value, "ns:");
  EXPECT_EQ(schema->options, kXMP_NodeIsSchema);
  EXPECT_EQ(schema->children[0]->options, kXMP_PropValueIsStruct);
  EXPECT_EQ(schema->children[0]->children[0]->options, kXMP_PropValueIsStruct);
  EXPECT_EQ(leaf->name, "ns:g");
  EXPECT_EQ(leaf->options, kXMP_PropValueIsURIRef);
  EXPECT_TRUE(NoImplicitLeft(&root));

  // Found again without creation, and existing nodes get no leaf options.
  EXPECT_EQ(Locate("ns:s/ns:f/ns:g", false), leaf);
  EXPECT_EQ(Locate("ns:s/ns:f/ns:g", true, kXMP_PropIsArrayValue), leaf);
  EXPECT_EQ(leaf->options, kXMP_PropValueIsURIRef);
}

TEST_F(ClassicLookupTest, FailedCreatingLookupLeavesTreeUnchanged) {
  EXPECT_TRUE(ThrowsXMP([&] { Locate("ns:s/ns:f[1]", true); }, 102, "Indexing applied to non-array"));
  EXPECT_TRUE(root.children.empty());

  ASSERT_NE(Locate("ns:x", true), nullptr);
  Locate("ns:x", false)->value = "simple";
  const std::string before = Picture(&root);
  EXPECT_TRUE(ThrowsXMP([&] { Locate("ns:s/ns:f[1]", true); }, 102, "Indexing applied to non-array"));
  EXPECT_TRUE(ThrowsXMP([&] { Locate("ns:x/ns:y", true); }, 102, "Named children only allowed for schemas and structs"));
  EXPECT_TRUE(ThrowsXMP([&] { Locate("ns:t/ns:u[ns:f='x']", true); }, 102, "Indexing applied to non-array"));
  EXPECT_EQ(Picture(&root), before);
}

TEST_F(ClassicLookupTest, ArrayIndexing) {
  XMP_Node* array = Locate("ns:a", true, kXMP_PropIsArrayValue);
  array->children.push_back(new XMP_Node(array, "[]", "one", 0));

  EXPECT_TRUE(ThrowsXMP([&] { Locate("ns:a[0]", false); }, 102, "Array index must be larger than zero"));
  EXPECT_TRUE(ThrowsXMP([&] { Locate("ns:a[2147483648]", false); }, 102, "Array index overflow"));
  EXPECT_EQ(Locate("ns:a[2147483647]", true), nullptr);
  EXPECT_EQ(Locate("ns:a[last()]", false)->value, "one");

  EXPECT_EQ(Locate("ns:a[3]", true), nullptr);
  EXPECT_EQ(array->children.size(), 1u);
  XMP_Node* second = Locate("ns:a[2]", true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(array->children.size(), 2u);
  EXPECT_EQ(second->name, "[]");
  EXPECT_EQ(second->options, 0u);

  XMP_Node* empty = Locate("ns:e", true, kXMP_PropIsArrayValue);
  EXPECT_EQ(Locate("ns:e[last()]", true), nullptr);
  EXPECT_TRUE(empty->children.empty());
}

TEST_F(ClassicLookupTest, Selectors) {
  XMP_Node* array = Locate("ns:a", true, kXMP_PropIsArrayValue | kXMP_PropArrayOrdered);
  for (const char* lang : {"fr", "en-US"}) {
    auto* item = new XMP_Node(array, "[]", std::string("text-") + lang, kXMP_PropHasQualNodes | kXMP_PropHasLangQual);
    item->qualifiers.push_back(new XMP_Node(item, "xml:lang", lang, kXMP_PropIsQualNode));
    item->qualifiers.push_back(new XMP_Node(item, "ns:q", lang, kXMP_PropIsQualNode));
    array->children.push_back(item);
  }
  EXPECT_EQ(Locate("ns:a[@xml:lang='EN-us']", false)->value, "text-en-US");
  EXPECT_EQ(Locate("ns:a[?ns:q='fr']", false)->value, "text-fr");
  EXPECT_EQ(Locate("ns:a[?ns:q='de']", true), nullptr);
  EXPECT_TRUE(ThrowsXMP([&] { Locate("ns:a[ns:f='x']", false); }, 102, "Field selector must be used on array of struct"));

  XMP_Node* structs = Locate("ns:b", true, kXMP_PropIsArrayValue);
  for (const char* v : {"it's", "other"}) {
    auto* item = new XMP_Node(structs, "[]", kXMP_PropValueIsStruct);
    item->children.push_back(new XMP_Node(item, "ns:f", v, 0));
    structs->children.push_back(item);
  }
  EXPECT_EQ(Locate("ns:b[ns:f='it''s']/ns:f", false)->value, "it's");
  EXPECT_EQ(Locate("ns:b[ns:f=\"other\"]", false), structs->children[1]);

  Locate("ns:c", true)->value = "simple";
  EXPECT_TRUE(ThrowsXMP([&] { Locate("ns:c[@xml:lang='en']", false); }, 102, "Indexing applied to non-array"));
}

TEST_F(ClassicLookupTest, QualifierCreationKeepsLangAndTypeFirst) {
  XMP_Node* prop = Locate("ns:p", true);
  prop->value = "v";
  Locate("ns:p/?ns:z", true);
  Locate("ns:p/?rdf:type", true);
  Locate("ns:p/@xml:lang", true);
  ASSERT_EQ(prop->qualifiers.size(), 3u);
  EXPECT_EQ(prop->qualifiers[0]->name, "xml:lang");
  EXPECT_EQ(prop->qualifiers[1]->name, "rdf:type");
  EXPECT_EQ(prop->qualifiers[2]->name, "ns:z");
  EXPECT_EQ(prop->options, kXMP_PropHasQualNodes | kXMP_PropHasLangQual | kXMP_PropHasTypeQual);
  for (const XMP_Node* q : prop->qualifiers) EXPECT_EQ(q->options, kXMP_PropIsQualNode);
}

TEST_F(ClassicLookupTest, DirectChildLookupOnUnsettledNodes) {
  auto* fresh = new XMP_Node(&root, "ns:n", kXMP_NodeNewImplicit);
  root.children.push_back(fresh);
  EXPECT_TRUE(ThrowsXMP([&] { LocateChildNode(fresh, "ns:c", false); }, 9,
                        "Parent is new implicit node, but createNodes is false"));
  fresh->options |= kXMP_PropIsArrayValue;
  EXPECT_TRUE(ThrowsXMP([&] { LocateChildNode(fresh, "ns:c", true); }, 102, "Named children not allowed for arrays"));
  fresh->options = kXMP_NodeNewImplicit;
  EXPECT_NE(LocateChildNode(fresh, "ns:c", true), nullptr);
  EXPECT_EQ(fresh->options, kXMP_NodeNewImplicit | kXMP_PropValueIsStruct);
}

TEST_F(ClassicLookupTest, ReadingLookupNeverRemovesWhatOthersMade) {
  XMP_Node* schema = LocateSchemaNode(&root, kTestNS, true);  // left unsettled by its maker
  EXPECT_EQ(Locate("ns:missing", false), nullptr);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0], schema);
  EXPECT_EQ(schema->options, kXMP_NodeIsSchema);
}

TEST_F(ClassicLookupTest, SchemaPrefixFromProvider) {
  struct Ctx {
    const char* prefix;
  } ctx{"mine:"};
  auto provider = [](void* c, const char*, const char** prefix, std::uint32_t* len) {
    *prefix = static_cast<Ctx*>(c)->prefix;
    *len = 5;
    return true;
  };
  XMP_Node* schema = LocateSchemaNode(&root, kTestNS, true, nullptr, provider, &ctx);
  EXPECT_EQ(schema->value, "mine:");
  EXPECT_EQ(schema->options, kXMP_NodeIsSchema | kXMP_NodeNewImplicit);
  EXPECT_EQ(LocateSchemaNode(&root, kTestNS, false), schema);
}

TEST_F(ClassicLookupTest, NamespaceOfNodes) {
  XMP_Node* field = Locate("ns:s/other:f", true);
  const XMP_Node* schema = root.children[0];
  XMP_Node item(nullptr, "[]", 0);
  XMP_Node stray(nullptr, "zz:x", 0);
  struct Case {
    const XMP_Node* node;
    std::string uri, local;
  } cases[] = {{schema, kTestNS, "ns:"}, {field, kOtherNS, "f"}, {&item, "", ""}, {&stray, "", ""}};
  for (const auto& c : cases) {
    const char *uri, *local;
    std::uint32_t uriLen, localLen;
    GetNodeNamespaceAndLocalName(c.node, &uri, &uriLen, &local, &localLen);
    EXPECT_EQ(std::string(uri, uriLen), c.uri);
    EXPECT_EQ(std::string(local, localLen), c.local);
    GetNodeNamespaceURI(c.node, &uri, &uriLen);
    EXPECT_EQ(std::string(uri, uriLen), c.uri);
  }
}

}  // namespace
