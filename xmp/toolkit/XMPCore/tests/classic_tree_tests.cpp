// SPDX-License-Identifier: LicenseRef-Velvane

#include <memory>

#include "xmp/toolkit/XMPCore/tests/classic_support.hpp"

namespace {

struct OptionCase {
  std::uint32_t in;
  bool withValue;
  std::uint32_t out;       // when no error
  const char* error;       // 103 message, or null
};

TEST(ClassicOptions, CheckSetOptionsCompletesOrRefuses) {
  const OptionCase cases[] = {
      {0, true, 0, nullptr},
      {kXMP_PropArrayLangAlt, false, 0x1E00, nullptr},
      {kXMP_PropArrayAlternative, false, 0xE00, nullptr},
      {kXMP_PropArrayOrdered, false, 0x600, nullptr},
      {kXMP_ClearExisting | kXMP_PropValueIsURIRef, true, kXMP_ClearExisting | kXMP_PropValueIsURIRef, nullptr},
      {kXMP_ItemInsertBefore, true, 0, "Unrecognized option flags"},
      {kXMP_PropHasQualNodes, true, 0, "Unrecognized option flags"},
      {kXMP_NodeIsSchema, false, 0, "Unrecognized option flags"},
      {kXMP_PropValueIsStruct | kXMP_PropArrayOrdered, false, 0, "IsStruct and IsArray options are mutually exclusive"},
      {kXMP_PropValueIsURIRef | kXMP_PropIsArrayValue, false, 0, "Structs and arrays can't have \"value\" options"},
      {kXMP_PropValueIsStruct, true, 0, "Structs and arrays can't have string values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const char* value = c.withValue ? "v" : nullptr;
    if (c.error) {
      EXPECT_TRUE(ThrowsXMP([&] { CheckSetOptions(c.in, value); }, kXMPErr_BadOptions, c.error));
    } else {
      EXPECT_EQ(CheckSetOptions(c.in, value), c.out);
    }
  }
}

TEST(ClassicOptions, CanonicalLanguageTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"DE-de", "de-DE"},     {"EN-Latn-US", "en-latn-us"}, {"i-klingon", "i-klingon"},
      {"FR", "fr"},           {"x-default", "x-default"},   {"zh-HANS-cn", "zh-hans-cn"},
      {"en-us-X-Y", "en-US-x-y"}, {"", ""},                  {"-", "-"},
  };
  for (const auto& [in, out] : cases) {
    std::string tag = in;
    CanonicalizeLangTag(&tag);
    EXPECT_EQ(tag, out) << in;
  }
}

// Builds an array of language-tagged simple items.
std::unique_ptr<XMP_Node> LangArray(const std::vector<std::pair<std::string, std::string>>& items,
                                    std::uint32_t arrayOptions) {
  auto array = std::make_unique<XMP_Node>(nullptr, "ns:a", arrayOptions);
  for (const auto& [lang, value] : items) {
    auto* item = new XMP_Node(array.get(), "[]", value, 0);
    array->children.push_back(item);
    if (!lang.empty()) {
      item->options |= kXMP_PropHasQualNodes | kXMP_PropHasLangQual;
      item->qualifiers.push_back(new XMP_Node(item, "xml:lang", lang, kXMP_PropIsQualNode));
    }
  }
  return array;
}

TEST(ClassicTree, OrderLangAltMovesDefaultFirstAndSyncsPair) {
  auto two = LangArray({{"en", "A"}, {"x-default", "B"}}, 0x1E00);
  OrderLangAltItems(two.get());
  EXPECT_EQ(two->children[0]->qualifiers[0]->value, "x-default");
  EXPECT_EQ(two->children[0]->value, "B");
  EXPECT_EQ(two->children[1]->value, "B");

  auto three = LangArray({{"en", "A"}, {"fr", "C"}, {"x-default", "B"}}, 0x1E00);
  OrderLangAltItems(three.get());
  EXPECT_EQ(three->children[0]->value, "B");
  EXPECT_EQ(three->children[1]->value, "C");
  EXPECT_EQ(three->children[2]->value, "A");

  auto untagged = LangArray({{"en", "A"}, {"", "B"}, {"x-default", "C"}}, 0x1E00);
  const std::string before = Picture(untagged.get());
  EXPECT_TRUE(ThrowsXMP([&] { OrderLangAltItems(untagged.get()); }, kXMPErr_BadXMP,
                        "AltText array items must have an xml:lang qualifier"));
  EXPECT_EQ(Picture(untagged.get()), before);
}

TEST(ClassicTree, MarkAltTextOnlyForTaggedSimpleItems) {
  auto empty = LangArray({}, 0xE00);
  MarkAltTextArray(empty.get());
  EXPECT_EQ(empty->options, 0xE00u);

  auto untagged = LangArray({{"", "A"}}, 0xE00);
  MarkAltTextArray(untagged.get());
  EXPECT_EQ(untagged->options, 0xE00u);

  auto tagged = LangArray({{"en", "A"}, {"x-default", "B"}}, 0xE00);
  MarkAltTextArray(tagged.get());
  EXPECT_EQ(tagged->options, 0x1E00u);
  EXPECT_EQ(tagged->children[0]->qualifiers[0]->value, "x-default");
}

TEST(ClassicTree, CopySkipsEmptyNodesEvenWithQualifiers) {
  XMP_Node source(nullptr, "ns:s", kXMP_PropValueIsStruct);
  auto* emptyField = new XMP_Node(&source, "ns:e", kXMP_PropHasQualNodes);
  emptyField->qualifiers.push_back(new XMP_Node(emptyField, "ns:q", "qv", kXMP_PropIsQualNode));
  source.children.push_back(emptyField);
  source.children.push_back(new XMP_Node(&source, "ns:f", "fv", 0));

  XMP_Node parent(nullptr, "", 0);
  XMP_Node* copy = CopySubtree(&source, &parent, true);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->children.size(), 1u);
  EXPECT_EQ(copy->children[0]->name, "ns:f");
  EXPECT_EQ(copy->children[0]->parent, copy);

  XMP_Node* full = CopySubtree(&source, &parent, false);
  EXPECT_EQ(Picture(full), Picture(&source));
  EXPECT_EQ(parent.children.size(), 2u);

  XMP_Node emptyStruct(nullptr, "ns:z", kXMP_PropValueIsStruct);
  EXPECT_EQ(CopySubtree(&emptyStruct, &parent, true), nullptr);
  EXPECT_EQ(parent.children.size(), 2u);
}

TEST(ClassicTree, RemovingLangQualifierClearsFlags) {
  XMP_Node prop(nullptr, "ns:p", "v", kXMP_PropHasQualNodes | kXMP_PropHasLangQual | kXMP_PropHasTypeQual);
  prop.qualifiers.push_back(new XMP_Node(&prop, "xml:lang", "en", kXMP_PropIsQualNode));
  prop.qualifiers.push_back(new XMP_Node(&prop, "rdf:type", "t", kXMP_PropIsQualNode));

  RemoveSubtree(prop.qualifiers.begin());
  EXPECT_EQ(prop.options, kXMP_PropHasQualNodes | kXMP_PropHasTypeQual);
  RemoveSubtree(prop.qualifiers.begin());
  EXPECT_EQ(prop.options, 0u);
  EXPECT_TRUE(prop.qualifiers.empty());
}

TEST(ClassicTree, DropEmptySchemaOnlyWhenEmpty) {
  XMP_Node root(nullptr, "", 0);
  auto* full = new XMP_Node(&root, kTestNS, "ns:", kXMP_NodeIsSchema);
  full->children.push_back(new XMP_Node(full, "ns:a", "1", 0));
  auto* empty = new XMP_Node(&root, kOtherNS, "other:", kXMP_NodeIsSchema);
  root.children = {full, empty};

  DropEmptySchema(full);
  DropEmptySchema(empty);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0], full);

  ClearNode(&root);
  EXPECT_TRUE(root.children.empty());
}

}  // namespace
