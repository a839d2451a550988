// SPDX-License-Identifier: LicenseRef-Velvane
// The DOM-backed metadata object, its node operations and path lookups, its
// localized text, iterator and utilities.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPCommon/Interfaces/IError.h"
#include "xmp/toolkit/XMPCore/Interfaces/IArrayNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/INameSpacePrefixMap_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/ISimpleNode_I.h"
#include "xmp/toolkit/XMPCore/Interfaces/IStructureNode_I.h"
#include "xmp/toolkit/XMPCore/source/XMPDocOps2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPIterator2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"
#include "xmp/toolkit/XMPCore/tests/entries_support.hpp"
#include "xmp/toolkit/XMPFiles/source/FormatSupport/MD5.h"
#include "xmp/toolkit/public/include/XMP_PacketOptions.h"

using namespace OvexaXMPCore;
using OvexaXMPCore_Int::CreateSimpleNode;

namespace {

// A test namespace of its own (not on the configurable namespace host): the
// DOM orders nodes by namespace, and the expectations below rely on it
// sorting before the standard namespaces.
constexpr const char* kNS = "http://ns.example.test/dom/";
constexpr const char* kDC = kXMP_NS_DC;

template <typename F>
::testing::AssertionResult Throws(F&& f, XMP_Int32 id, const std::string& message) {
  try {
    f();
  } catch (const XMP_Error& e) {
    const std::string got = e.GetErrMsg() ? e.GetErrMsg() : "";
    if (e.GetID() == id && got == message) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "threw " << e.GetID() << " \"" << got << "\"";
  }
  return ::testing::AssertionFailure() << "did not throw";
}

// An XMPMeta2 with the namespace prefix "ns" registered and the switch on.
class DomMetaTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    sUseDOMBackedClasses = 1;
    XMPMeta::RegisterNamespace(kNS, "ns", nullptr, nullptr);
  }

  XMP_ExpandedXPath Path(const char* path, const char* ns = kNS) {
    XMP_ExpandedXPath expanded;
    ParseXPath(ns, path, &expanded);
    return expanded;
  }
  DomNode Find(const char* path, const char* ns = kNS) {
    DomNode node;
    FindDomNode(meta_.metadata, Path(path, ns), &node);
    return node;
  }
  std::string Value(const DomNode& node) { return DomText(DomSimpleValue(node)); }
  std::string Get(const char* path, const char* ns = kNS) { return Prop(meta_, ns, path); }
  spIArrayNode Array(const char* path) { return Find(path)->ConvertToArrayNode(); }
  // Array ns:<name> of simple items "1".."count".
  void MakeArray(const char* name, int count, std::uint32_t form = kXMP_PropArrayOrdered) {
    meta_.SetProperty(kNS, name, nullptr, form | kXMP_PropIsArrayValue);
    for (int i = 1; i <= count; ++i) meta_.AppendArrayItem(kNS, name, 0, std::to_string(i).c_str(), 0);
  }
  // Alternatives array ns:<name> with (language, value) items in this order.
  void AltText(const char* name, const std::vector<std::pair<const char*, const char*>>& items) {
    meta_.SetProperty(kNS, name, nullptr, kXMP_PropArrayAlternative);
    for (const auto& [lang, value] : items) {
      meta_.AppendArrayItem(kNS, name, 0, value, 0);
      const std::string last = std::string(name) + "[last()]";
      meta_.SetQualifier(kNS, last.c_str(), kXMP_NS_XML, "lang", lang, 0);
    }
  }
  std::vector<std::string> Items(const char* path, const char* ns = kNS) {
    std::vector<std::string> out;
    for (spINodeIterator it = DomChildIterator(Find(path, ns)); it; it = it->Next()) out.push_back(Value(it->GetNode()));
    return out;
  }

  XMPMeta2 meta_;
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Node operations

TEST_F(DomMetaTest, ValueAssignmentCleansChecksAndShapes) {
  const std::string xml = kXMP_NS_XML;
  struct Case {
    const char* name;
    DomNode node;
    const char* value;
    std::uint32_t options;
    const char* stored;      // expected value afterwards, when no error
    XMP_Int32 errorId;       // 0: none
    const char* errorText;
  } const cases[] = {
      {"control bytes become spaces", CreateSimpleNode(kNS, kNPos, "a", kNPos, "old", kNPos), "a\x07" "b\x7f", 0,
       "a b ", 0, nullptr},
      {"tab, line feed and return stay", CreateSimpleNode(kNS, kNPos, "a", kNPos, "old", kNPos), "a\tb\nc\r", 0,
       "a\tb\nc\r", 0, nullptr},
      {"U+FFFF refused", CreateSimpleNode(kNS, kNPos, "a", kNPos, "old", kNPos), "x\xEF\xBF\xBF", 0, "old", 205,
       "U+FFFE and U+FFFF are not allowed in XML"},
      {"language qualifier canonicalised", CreateSimpleNode(xml.c_str(), kNPos, "lang", kNPos, "", 0), "EN-us",
       kXMP_PropIsQualNode, "en-US", 0, nullptr},
      {"language kept without the qualifier bit", CreateSimpleNode(xml.c_str(), kNPos, "lang", kNPos, "", 0), "EN-us", 0,
       "EN-us", 0, nullptr},
      {"value with composite options", CreateSimpleNode(kNS, kNPos, "a", kNPos, "old", kNPos), "v",
       kXMP_PropValueIsStruct, "old", 102, "Composite nodes can't have values"},
      {"value on a structure", OvexaXMPCore_Int::CreateStructureNode(kNS, kNPos, "s", kNPos), "v", 0, nullptr, 102,
       "Composite nodes can't have values"},
      {"array form onto a structure", OvexaXMPCore_Int::CreateStructureNode(kNS, kNPos, "s", kNPos), nullptr,
       kXMP_PropIsArrayValue, nullptr, 102, "Requested and existing composite form mismatch"},
      {"structure form onto an array", OvexaXMPCore_Int::CreateOrderedArrayNode(kNS, kNPos, "a", kNPos), nullptr,
       kXMP_PropValueIsStruct, nullptr, 102, "Requested and existing composite form mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.errorId != 0) {
      EXPECT_TRUE(Throws([&] { AssignDomNodeValue(c.node, c.value, c.options); }, c.errorId, c.errorText));
    } else {
      AssignDomNodeValue(c.node, c.value, c.options);
    }
    if (c.stored != nullptr) {
      EXPECT_EQ(Value(c.node), c.stored);
    }
  }

  // No value empties an array, items and qualifiers, and keeps its form.
  MakeArray("arr", 2);
  meta_.SetQualifier(kNS, "arr", kNS, "q", "x", 0);
  AssignDomNodeValue(Find("arr"), nullptr, 0);
  EXPECT_EQ(DomChildCount(Find("arr")), 0u);
  EXPECT_EQ(DomNodeOptions(Find("arr")), kXMP_PropIsArrayValue | kXMP_PropArrayOrdered);
  AssignDomNodeValue(DomNode(), "ignored", 0);  // an empty handle is no error
}

TEST_F(DomMetaTest, ArrayItemPlacement) {
  struct Case {
    std::int32_t index;
    std::uint32_t location;
    Strings expected;  // empty: error below
    const char* error;
  } const cases[] = {
      {4, 0, {"1", "2", "3", "v"}, nullptr},
      {4, kXMP_ItemInsertBefore, {"1", "2", "3", "v"}, nullptr},
      {4, kXMP_ItemInsertAfter, {}, "Can't insert before or after implicit new item"},
      {3, kXMP_ItemInsertAfter, {"1", "2", "3", "v"}, nullptr},
      {2, kXMP_ItemInsertAfter, {"1", "2", "v", "3"}, nullptr},
      {2, kXMP_ItemInsertBefore, {"1", "v", "2", "3"}, nullptr},
      {0, kXMP_ItemInsertAfter, {"v", "1", "2", "3"}, nullptr},
      {0, 0, {}, "Array index out of bounds"},
      {5, 0, {}, "Array index out of bounds"},
      {-1, 0, {"1", "2", "v"}, nullptr},
      {2, 0, {"1", "v", "3"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " location " << c.location);
    meta_.DeleteProperty(kNS, "arr");
    MakeArray("arr", 3);
    if (c.error != nullptr) {
      EXPECT_TRUE(Throws([&] { PlaceDomArrayItem(Array("arr"), c.index, "v", c.location); }, kXMPErr_BadIndex, c.error));
      EXPECT_EQ(Items("arr"), (Strings{"1", "2", "3"}));
    } else {
      PlaceDomArrayItem(Array("arr"), c.index, "v", c.location);
      EXPECT_EQ(Items("arr"), c.expected);
    }
  }
}

TEST_F(DomMetaTest, NewItemsFollowTheFirstItem) {
  const std::uint32_t ordered = kXMP_PropIsArrayValue | kXMP_PropArrayOrdered;
  const std::uint32_t alternative = ordered | kXMP_PropArrayAlternative;
  struct Case {
    const char* name;
    std::function<DomNode()> firstItem;
    std::uint32_t options;
    eNodeType kind;  // kNTNone: "Array has to be homogeneous"
    eArrayForm form;
  } const cases[] = {
      {"alternative asked, ordered held", [] { return DomNode(OvexaXMPCore_Int::CreateOrderedArrayNode(kNS, kNPos, "i", kNPos)); },
       alternative, kNTArray, kAFOrdered},
      {"ordered asked, alternative held",
       [] { return DomNode(OvexaXMPCore_Int::CreateAlternativeArrayNode(kNS, kNPos, "i", kNPos)); }, ordered, kNTNone,
       kAFNone},
      {"simple asked, structures held", [] { return DomNode(OvexaXMPCore_Int::CreateStructureNode(kNS, kNPos, "i", kNPos)); },
       0, kNTNone, kAFNone},
      {"structure asked, structures held",
       [] { return DomNode(OvexaXMPCore_Int::CreateStructureNode(kNS, kNPos, "i", kNPos)); }, kXMP_PropValueIsStruct,
       kNTStructure, kAFNone},
      {"simple asked, simple held", [] { return DomNode(CreateSimpleNode(kNS, kNPos, "i", kNPos, "x", kNPos)); }, 0,
       kNTSimple, kAFNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spIArrayNode array = OvexaXMPCore_Int::CreateOrderedArrayNode(kNS, kNPos, "arr", kNPos);
    array->AppendNode(c.firstItem());
    if (c.kind == kNTNone) {
      EXPECT_TRUE(Throws([&] { MakeDomArrayItem(array, c.options); }, kXMPErr_BadXPath, "Array has to be homogeneous"));
      continue;
    }
    DomNode item = MakeDomArrayItem(array, c.options);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetNodeType(), c.kind);
    EXPECT_EQ(DomLocalName(item), "arr");
    if (c.kind == kNTArray) {
      EXPECT_EQ(item->ConvertToArrayNode()->GetArrayForm(), c.form);
    }
  }
  // The array bit wins over the structure bit in a new node.
  EXPECT_EQ(MakeDomNode(kNS, "n", kXMP_PropValueIsStruct | kXMP_PropIsArrayValue)->GetNodeType(), kNTArray);
  EXPECT_FALSE(MakeDomNode(kNS, "n", kXMP_PropArrayLangAlt));
}

TEST_F(DomMetaTest, DerivedOptionBits) {
  meta_.SetProperty(kNS, "alt", nullptr, kXMP_PropArrayAlternative);
  meta_.SetProperty(kNS, "bag", nullptr, kXMP_PropIsArrayValue);
  meta_.SetStructField(kNS, "s", kNS, "f", "v", 0);
  meta_.SetLocalizedText(kNS, "lt", nullptr, "en", "hi", 0);
  meta_.SetQualifier(kNS, "s/ns:f", kXMP_NS_RDF, "type", "t", 0);
  struct Case {
    const char* path;
    std::uint32_t options;
  } const cases[] = {
      {"alt", kXMP_PropIsArrayValue | kXMP_PropArrayOrdered | kXMP_PropArrayAlternative | kXMP_PropArrayLangAlt},
      {"bag", kXMP_PropIsArrayValue},
      {"s", kXMP_PropValueIsStruct},
      {"s/ns:f", kXMP_PropHasQualNodes | kXMP_PropHasTypeQual},
      {"s/ns:f/?rdf:type", kXMP_PropIsQualNode},
      {"lt[1]", kXMP_PropHasQualNodes | kXMP_PropHasLangQual},
      {"lt", kXMP_PropIsArrayValue | kXMP_PropArrayOrdered | kXMP_PropArrayAlternative | kXMP_PropArrayLangAlt},
  };
  for (const Case& c : cases) {
    std::uint32_t options = 0xDEAD;
    EXPECT_TRUE(meta_.GetProperty(kNS, c.path, nullptr, nullptr, &options)) << c.path;
    EXPECT_EQ(options, c.options) << c.path;
  }
  EXPECT_EQ(DomNodeOptions(meta_.metadata), 0u);
  EXPECT_EQ(DomNodeOptions(DomNode()), 0u);
  // An item without language takes the alt-text bit away.
  meta_.AppendArrayItem(kNS, "alt", 0, "plain", 0);
  EXPECT_EQ(DomNodeOptions(Find("alt")) & kXMP_PropArrayLangAlt, 0u);
}

TEST_F(DomMetaTest, NamedChildrenAndQualifiedNames) {
  MakeArray("arr", 1);
  meta_.SetProperty(kNS, "p", "v", 0);
  EXPECT_TRUE(Throws([&] { LocateDomChild(Find("arr"), "x", kNS, true); }, kXMPErr_BadXPath,
                     "Named children not allowed for arrays"));
  std::uint64_t position = 0;
  DomNode found = LocateDomChild(meta_.metadata, "p", kNS, false, &position);
  ASSERT_TRUE(found);
  EXPECT_EQ(Value(found), "v");
  EXPECT_EQ(position, 2u);
  EXPECT_FALSE(LocateDomChild(meta_.metadata, "q", kNS, false));
  DomNode made = LocateDomChild(meta_.metadata, "q", kNS, true);
  ASSERT_TRUE(made);
  EXPECT_TRUE(meta_.DoesPropertyExist(kNS, "q"));
  EXPECT_FALSE(LocateDomChild(Find("p"), "x", kNS, true)) << "a simple parent takes no children";

  std::string ns, local;
  SplitDomQualifiedName("ns:name", OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap(), &ns, &local);
  EXPECT_EQ(ns, kNS);
  EXPECT_EQ(local, "name");
  SplitDomQualifiedName("ns", OvexaXMPCore_Int::GetDefaultNameSpacePrefixMap(), &ns, &local);
  EXPECT_EQ(ns, kNS) << "without a colon the whole text is the prefix";
  EXPECT_EQ(local, "ns");
}

// ---------------------------------------------------------------------------
// Path resolution

TEST_F(DomMetaTest, CreatingLookups) {
  DomNode node;
  std::int32_t position = 0;
  meta_.SetProperty(kNS, "empty", nullptr, kXMP_PropIsArrayValue);
  ASSERT_TRUE(LocateDomNode(meta_.metadata, Path("empty[1]"), true, 0, &node, &position));
  EXPECT_EQ(position, 1);
  EXPECT_EQ(node->GetIndex(), 1u);
  EXPECT_EQ(DomChildCount(Find("empty")), 1u);

  // An index beyond the end takes back what the call made ...
  EXPECT_FALSE(LocateDomNode(meta_.metadata, Path("fresh[3]"), true, 0, &node));
  EXPECT_FALSE(meta_.DoesPropertyExist(kNS, "fresh"));
  // ... and leaves an existing array as it was.
  MakeArray("one", 1);
  EXPECT_FALSE(LocateDomNode(meta_.metadata, Path("one[3]"), true, 0, &node));
  EXPECT_EQ(Items("one"), Strings{"1"});

  MakeArray("three", 3);
  ASSERT_TRUE(LocateDomNode(meta_.metadata, Path("three[last()]"), false, 0, &node, &position));
  EXPECT_EQ(Value(node), "3");
  EXPECT_EQ(position, 3);
  position = 0;
  EXPECT_FALSE(LocateDomNode(meta_.metadata, Path("empty2[last()]"), false, 0, &node, &position));
  meta_.SetProperty(kNS, "empty2", nullptr, kXMP_PropIsArrayValue);
  EXPECT_FALSE(LocateDomNode(meta_.metadata, Path("empty2[last()]"), false, 0, &node, &position));
  EXPECT_EQ(position, 1);
  ASSERT_TRUE(LocateDomNode(meta_.metadata, Path("empty2[last()]"), true, 0, &node, &position));
  EXPECT_EQ(node->GetIndex(), 1u);
  EXPECT_EQ(DomChildCount(Find("empty2")), 1u);

  // Missing containers take their shape from the next step, the leaf from
  // the leaf options.
  ASSERT_TRUE(LocateDomNode(meta_.metadata, Path("s/ns:f"), true, kXMP_PropIsArrayValue, &node));
  EXPECT_EQ(DomNodeOptions(Find("s")), kXMP_PropValueIsStruct);
  EXPECT_EQ(DomNodeOptions(Find("s/ns:f")), kXMP_PropIsArrayValue);
  ASSERT_TRUE(LocateDomNode(meta_.metadata, Path("list[1]"), true, 0, &node));
  EXPECT_EQ(DomNodeOptions(Find("list")), kXMP_PropIsArrayValue | kXMP_PropArrayOrdered);
  meta_.SetProperty(kNS, "simple", "v", 0);
  EXPECT_FALSE(LocateDomNode(meta_.metadata, Path("simple/ns:f"), true, 0, &node));

  // With skip 1 the lookup stops at the parent.
  ASSERT_TRUE(LocateDomNode(meta_.metadata, Path("three[2]"), false, 0, &node, nullptr, 1));
  EXPECT_EQ(DomLocalName(node), "three");
}

TEST_F(DomMetaTest, LookupErrorsAndQuietFailures) {
  MakeArray("arr", 2);
  meta_.SetProperty(kNS, "simple", "v", 0);
  meta_.SetProperty(kNS, "empty", nullptr, kXMP_PropIsArrayValue);
  DomNode node;
  const auto locate = [&](const char* path) { return LocateDomNode(meta_.metadata, Path(path), false, 0, &node); };
  const auto find = [&](const char* path) { return FindDomNode(meta_.metadata, Path(path), &node); };
  struct Case {
    const char* name;
    std::function<bool()> call;
    const char* error;  // null: returns false without error
  } const cases[] = {
      {"locate index 0", [&] { return locate("arr[0]"); }, "Array index must be larger than one"},
      {"find index 0", [&] { return find("arr[0]"); }, "Array index must be larger than one"},
      {"locate index on a simple node", [&] { return locate("simple[1]"); }, "Indexing applied to non-array"},
      {"find index on a simple node", [&] { return find("simple[1]"); }, "Indexes allowed for arrays only"},
      {"find last of an empty array", [&] { return find("empty[last()]"); }, "Array index overflow"},
      {"find field of an array", [&] { return find("arr/ns:f"); }, "Named children only allowed for schemas and structs"},
      {"find qualifier selector on a simple node", [&] { return find("simple[?ns:q='x']"); },
       "Indexes allowed for arrays only"},
      {"find field selector on a simple node", [&] { return find("simple[ns:f='x']"); }, nullptr},
      {"locate field selector over simple items", [&] { return locate("arr[ns:f='x']"); }, nullptr},
      {"find field selector over simple items", [&] { return find("arr[ns:f='x']"); }, nullptr},
      {"locate field of a simple node", [&] { return locate("simple/ns:f"); }, nullptr},
      {"find index past the end", [&] { return find("arr[3]"); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error != nullptr) {
      EXPECT_TRUE(Throws(c.call, kXMPErr_BadXPath, c.error));
    } else {
      EXPECT_FALSE(c.call());
    }
  }

  // Selectors find items by qualifier and by field, byte for byte.
  meta_.SetQualifier(kNS, "arr[2]", kNS, "q", "Two", 0);
  std::int32_t position = 0;
  ASSERT_TRUE(FindDomNode(meta_.metadata, Path("arr[?ns:q='Two']"), &node, nullptr, &position));
  EXPECT_EQ(Value(node), "2");
  EXPECT_EQ(position, 2);
  EXPECT_FALSE(find("arr[?ns:q='two']"));
  meta_.AppendArrayItem(kNS, "structs", kXMP_PropIsArrayValue, nullptr, kXMP_PropValueIsStruct);
  meta_.SetStructField(kNS, "structs[1]", kNS, "f", "x", 0);
  ASSERT_TRUE(find("structs[ns:f='x']"));
  EXPECT_EQ(DomNodeOptions(node), kXMP_PropValueIsStruct);

  // Only the schema step: the root itself.
  XMP_ExpandedXPath schemaOnly{XPathStep(kNS, kXMP_NodeIsSchema)};
  ASSERT_TRUE(FindDomNode(meta_.metadata, schemaOnly, &node));
  EXPECT_EQ(node->GetUnderlyingNode(), meta_.metadata->GetUnderlyingNode());
  EXPECT_TRUE(Throws([&] { LocateDomNode(meta_.metadata, XMP_ExpandedXPath{}, false, 0, &node); }, kXMPErr_BadXPath,
                     "Empty XPath"));
}

TEST_F(DomMetaTest, AliasesReachTheirBase) {
  // xmp:Author names dc:creator[1], pdf:Title the x-default item of dc:title.
  meta_.SetProperty(kXMP_NS_XMP, "Author", "Ann", 0);
  EXPECT_EQ(Get("creator[1]", kDC), "Ann");
  EXPECT_EQ(DomNodeOptions(Find("creator", kDC)), kXMP_PropIsArrayValue | kXMP_PropArrayOrdered);
  EXPECT_EQ(Get("Author", kXMP_NS_XMP), "Ann");

  meta_.AppendArrayItem(kDC, "creator", 0, "Bob", 0);
  meta_.DeleteProperty(kXMP_NS_XMP, "Author");
  EXPECT_EQ(Items("creator", kDC), Strings{"Bob"}) << "deleting through the alias takes the first item";
  XMPUtilsImpl::RemoveProperties(&meta_, kXMP_NS_XMP, "Author", 0);
  EXPECT_EQ(meta_.CountArrayItems(kDC, "creator"), 0);

  meta_.SetProperty(kXMP_NS_PDF, "Title", "T", 0);
  EXPECT_EQ(Get("title[?xml:lang='x-default']", kDC), "T");
  EXPECT_EQ(Get("Title", kXMP_NS_PDF), "T");

  // The x-default qualifier goes onto an unlabelled first item; a labelled
  // one refuses it with the node layer's own error.
  meta_.DeleteProperty(kDC, "title");
  meta_.AppendArrayItem(kDC, "title", kXMP_PropArrayAlternative, "plain", 0);
  meta_.SetProperty(kXMP_NS_PDF, "Title", "labelled", 0);
  EXPECT_EQ(Get("title[1]/?xml:lang", kDC), "x-default");
  EXPECT_EQ(Get("title[1]", kDC), "labelled");
  meta_.DeleteProperty(kDC, "title");
  meta_.AppendArrayItem(kDC, "title", kXMP_PropArrayAlternative, "bonjour", 0);
  meta_.SetQualifier(kDC, "title[1]", kXMP_NS_XML, "lang", "fr", 0);
  EXPECT_THROW(meta_.SetProperty(kXMP_NS_PDF, "Title", "x", 0), OvexaXMPCommon::spcIError);
  EXPECT_FALSE(meta_.GetProperty(kXMP_NS_PDF, "Title", nullptr, nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// The metadata object

TEST_F(DomMetaTest, PropertyAccess) {
  meta_.SetProperty(kNS, "simple", "v", 0);
  MakeArray("arr", 2);
  meta_.SetStructField(kNS, "s", kNS, "f", "fv", 0);

  EXPECT_FALSE(meta_.GetProperty(kNS, "simple[1]", nullptr, nullptr, nullptr));
  EXPECT_TRUE(Throws([&] { meta_.DoesPropertyExist(kNS, "simple[1]"); }, kXMPErr_BadXPath,
                     "Indexes allowed for arrays only"));

  // Composite nodes: found, options given, value outputs untouched.
  const char* value = "untouched";
  std::uint32_t len = 99;
  std::uint32_t options = 0;
  EXPECT_TRUE(meta_.GetProperty(kNS, "s", &value, &len, &options));
  EXPECT_STREQ(value, "untouched");
  EXPECT_EQ(len, 99u);
  EXPECT_EQ(options, kXMP_PropValueIsStruct);

  EXPECT_EQ(Get("s/ns:f"), "fv");
  EXPECT_EQ(Get("arr[last()]"), "2");
  EXPECT_TRUE(meta_.DoesArrayItemExist(kNS, "arr", 2));

  meta_.SetArrayItem(kNS, "arr", 1, "one", 0);
  EXPECT_EQ(Items("arr"), (Strings{"one", "2"}));
  EXPECT_TRUE(Throws([&] { meta_.SetArrayItem(kNS, "simple", 1, "x", 0); }, kXMPErr_BadXPath,
                     "Specified array does not exist"));
  EXPECT_TRUE(Throws([&] { meta_.AppendArrayItem(kNS, "simple", 0, "x", 0); }, kXMPErr_BadXPath,
                     "The named property is not an array"));
  EXPECT_TRUE(Throws([&] { meta_.AppendArrayItem(kNS, "none", 0, "x", 0); }, kXMPErr_BadOptions,
                     "Explicit arrayOptions required to create new array"));
  EXPECT_TRUE(Throws([&] { meta_.AppendArrayItem(kNS, "none", kXMP_PropValueIsStruct, "x", 0); }, kXMPErr_BadOptions,
                     "Only array form flags allowed for arrayOptions"));
  EXPECT_TRUE(Throws([&] { meta_.SetQualifier(kNS, "none", kNS, "q", "x", 0); }, kXMPErr_BadXPath,
                     "Specified property does not exist"));
  EXPECT_TRUE(Throws([&] { meta_.CountArrayItems(kNS, "simple"); }, kXMPErr_BadXPath,
                     "The named property is not an array"));
  EXPECT_EQ(meta_.CountArrayItems(kNS, "none"), 0);

  // Deletion: a qualifier, an array item by position, a field, a property.
  meta_.SetQualifier(kNS, "simple", kNS, "q", "qv", 0);
  meta_.DeleteQualifier(kNS, "simple", kNS, "q");
  EXPECT_EQ(DomNodeOptions(Find("simple")), 0u);
  meta_.DeleteArrayItem(kNS, "arr", 1);
  EXPECT_EQ(Items("arr"), Strings{"2"});
  meta_.DeleteStructField(kNS, "s", kNS, "f");
  EXPECT_EQ(DomChildCount(Find("s")), 0u);
  meta_.DeleteProperty(kNS, "simple");
  EXPECT_FALSE(meta_.DoesPropertyExist(kNS, "simple"));
  meta_.DeleteProperty(kNS, "simple");  // missing: nothing happens

  meta_.Erase();
  EXPECT_FALSE(meta_.GetProperty(kNS, "arr", nullptr, nullptr, nullptr));
  EXPECT_EQ(DomChildCount(meta_.metadata), 0u);
}

TEST_F(DomMetaTest, WholeObjectOperations) {
  // The classic object would order the items of an unordered array.
  MakeArray("bag", 0, 0);
  meta_.AppendArrayItem(kNS, "bag", 0, "z", 0);
  meta_.AppendArrayItem(kNS, "bag", 0, "a", 0);
  meta_.Sort();
  EXPECT_EQ(Items("bag"), (Strings{"z", "a"}));
  meta_.SetProperty(kNS, "a", "first", 0);

  XMPMeta classic;
  EXPECT_TRUE(Throws([&] { meta_.Clone(&classic, 0); }, kXMPErr_BadParam, "Null clone pointer"));
  EXPECT_TRUE(Throws([&] { meta_.Clone(nullptr, 0); }, kXMPErr_BadParam, "Null clone pointer"));
  XMPMeta2 target;
  EXPECT_TRUE(Throws([&] { meta_.Clone(&target, 1); }, kXMPErr_BadOptions, "No options are defined yet"));
  target.SetProperty(kNS, "old", "x", 0);
  meta_.Clone(&target, 0);
  EXPECT_EQ(Prop(target, kNS, "a"), "first");
  EXPECT_FALSE(target.DoesPropertyExist(kNS, "old"));
  target.SetProperty(kNS, "a", "changed", 0);
  EXPECT_EQ(Get("a"), "first") << "the clone is a deep copy";
  meta_.Clone(&meta_, 0);
  EXPECT_EQ(Get("a"), "first") << "cloning onto itself keeps the properties";

  const char* name = nullptr;
  std::uint32_t len = 0;
  meta_.SetObjectName("about:\xC3\xA9");
  meta_.GetObjectName(&name, &len);
  EXPECT_EQ(std::string(name, len), "about:\xC3\xA9");
  EXPECT_TRUE(Throws([&] { meta_.SetObjectName("bad\xC3"); }, kXMPErr_BadParam, "Invalid UTF-8 sequence length"));
  meta_.GetObjectName(&name, &len);
  EXPECT_EQ(std::string(name, len), "about:\xC3\xA9");
}

TEST_F(DomMetaTest, ParsingAndSerialising) {
  meta_.SetProperty(kNS, "p", "v & w", 0);
  meta_.AppendArrayItem(kNS, "arr", kXMP_PropIsArrayValue, "i1", 0);
  meta_.SetLocalizedText(kNS, "lt", nullptr, "de", "Hallo", 0);
  std::string packet;
  meta_.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper, 0, nullptr, nullptr, 0);
  EXPECT_NE(packet.find("v &amp; w"), std::string::npos);

  // In two pieces, the first of which comes with a null buffer too.
  XMPMeta2 parsed;
  const std::size_t half = packet.size() / 2;
  parsed.ParseFromBuffer(nullptr, 5, kXMP_MorePiecesFollow);
  parsed.ParseFromBuffer(packet.data(), static_cast<std::uint32_t>(half), kXMP_MorePiecesFollow);
  parsed.ParseFromBuffer(packet.data() + half, static_cast<std::uint32_t>(packet.size() - half), 0);
  EXPECT_EQ(Prop(parsed, kNS, "p"), "v & w");
  EXPECT_EQ(Prop(parsed, kNS, "arr[1]"), "i1");
  EXPECT_EQ(Prop(parsed, kNS, "lt[?xml:lang='de']"), "Hallo");

  // A failed parse keeps the metadata and drops the gathered text, so the
  // next packet parses on its own.
  std::uint32_t refusals = 0;
  parsed.SetErrorCallback([](void* proc, void*, std::uint8_t, std::int32_t, const char*) {
    ++*static_cast<std::uint32_t*>(proc);
    return false;
  }, &refusals, nullptr, 0);
  parsed.ParseFromBuffer("<rdf:RDF xmlns:rdf='" kXMP_NS_RDF "'><a>", kXMP_UseNullTermination, kXMP_MorePiecesFollow);
  EXPECT_THROW(parsed.ParseFromBuffer("</b></rdf:RDF>", kXMP_UseNullTermination, 0), OvexaXMPCommon::spcIError);
  EXPECT_EQ(refusals, 1u);
  EXPECT_EQ(Prop(parsed, kNS, "p"), "v & w");
  parsed.ParseFromBuffer(packet.c_str(), kXMP_UseNullTermination, 0);
  EXPECT_EQ(Prop(parsed, kNS, "arr[1]"), "i1");

  // Serialising errors are those of the classic writer.
  EXPECT_TRUE(Throws([&] { meta_.SerializeToBuffer(&packet, kXMP_ReadOnlyPacket | kXMP_OmitPacketWrapper, 0, "", "", 0); },
                     kXMPErr_BadOptions, "Inconsistent options for read-only packet"));
}

TEST_F(DomMetaTest, DumpShowsSchemasPropertiesAndQualifiers) {
  meta_.SetProperty(kNS, "p", "v", 0);
  meta_.SetLocalizedText(kDC, "title", nullptr, "x-default", "T", 0);
  meta_.SetProperty(kNS, "q", "w", 0);
  std::string dump;
  meta_.DumpObject([](void* out, const char* text, std::uint32_t len) -> std::int32_t {
    static_cast<std::string*>(out)->append(text, len);
    return 0;
  }, &dump);
  const std::string expected = std::string("Dumping XMPMeta object \"\"  (0x0)\n"
                                           "\n   ns:  ") + kNS + "  (0x80000000 : schema)\n"
                               "      ns:p = \"v\"\n"
                               "      ns:q = \"w\"\n"
                               "\n   dc:  " kXMP_NS_DC "  (0x80000000 : schema)\n"
                               "      dc:title  (0x1E00 : isLangAlt isAlt isOrdered isArray)\n"
                               "         [1] = \"T\"  (0x50 : hasLang hasQual)\n"
                               "               ? xml:lang = \"x-default\"  (0x20 : isQual)\n";
  EXPECT_EQ(dump, expected);

  // A non-zero answer stops the whole dump.
  int calls = 0;
  meta_.DumpObject([](void* count, const char*, std::uint32_t) -> std::int32_t {
    ++*static_cast<int*>(count);
    return 1;
  }, &calls);
  EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------------------
// Localized text

TEST_F(DomMetaTest, LocalizedTextChoices) {
  // x-default first with A, fr second with B.
  AltText("lt", {{"x-default", "A"}, {"fr", "B"}});
  struct Case {
    const char* generic;
    const char* specific;
    const char* lang;  // null: not found
    const char* value;
  } const cases[] = {
      {"de", "de-DE", "x-default", "A"},
      {"fr", "fr-CA", "fr", "B"},
      {nullptr, "FR", "fr", "B"},
      {nullptr, "x-default", "x-default", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.specific);
    const char* lang = nullptr;
    const char* value = nullptr;
    std::uint32_t langLen = 0, valueLen = 0, options = 0;
    ASSERT_TRUE(meta_.GetLocalizedText(kNS, "lt", c.generic, c.specific, &lang, &langLen, &value, &valueLen, &options));
    EXPECT_EQ(std::string(lang, langLen), c.lang);
    EXPECT_EQ(std::string(value, valueLen), c.value);
    EXPECT_EQ(options, kXMP_PropHasQualNodes | kXMP_PropHasLangQual);
  }

  meta_.SetProperty(kNS, "emptyAlt", nullptr, kXMP_PropArrayAlternative);
  EXPECT_FALSE(meta_.GetLocalizedText(kNS, "emptyAlt", nullptr, "en", nullptr, nullptr, nullptr, nullptr, nullptr));
  MakeArray("seq", 1);
  meta_.SetProperty(kNS, "simple", "v", 0);
  for (const char* path : {"seq", "simple"}) {
    EXPECT_TRUE(Throws([&] { meta_.GetLocalizedText(kNS, path, nullptr, "en", nullptr, nullptr, nullptr, nullptr, nullptr); },
                       kXMPErr_BadXPath, "Localized text array is not alt-text"))
        << path;
  }
  meta_.DeleteLocalizedText(kNS, "emptyAlt", nullptr, "en");
  EXPECT_EQ(meta_.CountArrayItems(kNS, "emptyAlt"), 0);
}

TEST_F(DomMetaTest, LocalizedTextKeepsItemOrder) {
  // A missing array: x-default first, then the specific language.
  meta_.SetLocalizedText(kNS, "lt", nullptr, "fr", "B", 0);
  EXPECT_EQ(Get("lt[1]/?xml:lang"), "x-default");
  EXPECT_EQ(Get("lt[2]/?xml:lang"), "fr");
  meta_.SetLocalizedText(kNS, "only", nullptr, "x-default", "X", 0);
  EXPECT_EQ(meta_.CountArrayItems(kNS, "only"), 1);

  // fr first, x-default second, the same value: setting x-default updates
  // both where they stand; deleting x-default takes its twin too.
  AltText("rev", {{"fr", "same"}, {"x-default", "same"}});
  meta_.SetLocalizedText(kNS, "rev", nullptr, "x-default", "new", 0);
  EXPECT_EQ(Items("rev"), (Strings{"new", "new"}));
  EXPECT_EQ(Get("rev[2]/?xml:lang"), "x-default");
  meta_.DeleteLocalizedText(kNS, "rev", nullptr, "x-default");
  EXPECT_EQ(meta_.CountArrayItems(kNS, "rev"), 0);

  // Different values: only the x-default item goes.
  AltText("two", {{"fr", "B"}, {"x-default", "A"}});
  meta_.DeleteLocalizedText(kNS, "two", nullptr, "x-default");
  EXPECT_EQ(Items("two"), Strings{"B"});
  // Deleting fr takes an x-default twin in first place with it.
  AltText("twin", {{"x-default", "T"}, {"fr", "T"}, {"de", "D"}});
  meta_.DeleteLocalizedText(kNS, "twin", nullptr, "fr");
  EXPECT_EQ(Items("twin"), Strings{"D"});

  // The chooser accepts a language in any place; setting needs it first.
  meta_.SetProperty(kNS, "late", nullptr, kXMP_PropArrayAlternative);
  meta_.AppendArrayItem(kNS, "late", 0, "v", 0);
  meta_.SetQualifier(kNS, "late[1]", kNS, "other", "o", 0);
  meta_.SetQualifier(kNS, "late[1]", kXMP_NS_XML, "lang", "en", 0);
  EXPECT_TRUE(meta_.GetLocalizedText(kNS, "late", "en", "en-US", nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Throws([&] { meta_.SetLocalizedText(kNS, "late", nullptr, "en", "w", 0); }, kXMPErr_BadXPath,
                     "Language qualifier must be first"));
}

// ---------------------------------------------------------------------------
// Iterator

std::vector<std::string> Walk(const XMPMeta& meta, const char* ns, const char* prop, std::uint32_t options) {
  XMPIterator2 iter(meta, ns, prop, options);
  std::vector<std::string> out;
  const char *schema, *path, *value;
  std::uint32_t schemaLen, pathLen, valueLen, opts;
  while (iter.Next(&schema, &schemaLen, &path, &pathLen, &value, &valueLen, &opts)) {
    out.push_back(std::string(schema, schemaLen) + "|" + std::string(path, pathLen) + "|" + std::string(value, valueLen));
  }
  return out;
}

TEST_F(DomMetaTest, IteratorWalksTheDom) {
  meta_.SetProperty(kNS, "p", "v", 0);
  meta_.SetQualifier(kNS, "p", kNS, "q", "qv", 0);
  meta_.AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, "s1", 0);
  const std::string ns = kNS;
  const std::string dc = kDC;

  // Schemas in byte order of their URIs.
  const std::vector<std::string> whole = Walk(meta_, nullptr, nullptr, 0);
  const std::vector<std::string> expected =
      dc < ns ? std::vector<std::string>{dc + "||", dc + "|dc:subject|", dc + "|dc:subject[1]|s1", ns + "||",
                                         ns + "|ns:p|v", ns + "|ns:p/?ns:q|qv"}
              : std::vector<std::string>{ns + "||", ns + "|ns:p|v", ns + "|ns:p/?ns:q|qv", dc + "||",
                                         dc + "|dc:subject|", dc + "|dc:subject[1]|s1"};
  EXPECT_EQ(whole, expected);

  EXPECT_EQ(Walk(meta_, kDC, "subject", kXMP_IterLeafPathOnly),
            (std::vector<std::string>{dc + "|dc:subject|", "|[1]|s1"}));
  EXPECT_EQ(Walk(meta_, kNS, nullptr, kXMP_IterLeavesOnly | kXMP_IterNoQualifiers),
            (std::vector<std::string>{ns + "|ns:p|v"}));
  EXPECT_TRUE(Walk(meta_, kXMP_NS_PDF, nullptr, 0).empty());

  sUseDOMBackedClasses = 0;
  EXPECT_TRUE(Throws([&] { XMPIterator2 iter(meta_, nullptr, nullptr, 0); }, kXMPErr_BadOptions,
                     "Unsupported iteration kind"));
  sUseDOMBackedClasses = 1;
  XMPMeta classic;
  EXPECT_THROW(XMPIterator2(classic, nullptr, nullptr, 0), std::bad_cast);
}

// ---------------------------------------------------------------------------
// Document operations

void AddEvent(XMPMeta* meta, const char* action, const char* instanceID, const char* changed, const char* when = nullptr) {
  constexpr const char* kMM = kXMP_NS_XMP_MM;
  constexpr const char* kEvt = kXMP_NS_XMP_ResourceEvent;
  meta->AppendArrayItem(kMM, "History", kXMP_PropArrayOrdered, nullptr, kXMP_PropValueIsStruct);
  meta->SetStructField(kMM, "History[last()]", kEvt, "action", action, 0);
  if (instanceID) meta->SetStructField(kMM, "History[last()]", kEvt, "instanceID", instanceID, 0);
  if (changed) meta->SetStructField(kMM, "History[last()]", kEvt, "changed", changed, 0);
  if (when) meta->SetStructField(kMM, "History[last()]", kEvt, "when", when, 0);
}

TEST_F(DomMetaTest, DocumentOperationsReadTheDomHistory) {
  const char* metadata[] = {"/metadata"};
  struct Case {
    const char* name;
    std::vector<std::array<const char*, 3>> events;  // action, instance ID, changed
    std::int8_t changedSinceA;
    const char* lastChangedIn;
  } const cases[] = {
      {"newest save is A", {{"created", "C", nullptr}, {"saved", "A", "/content"}}, 0, "C"},
      {"modified after A", {{"saved", "A", "/content"}, {"modified", nullptr, nullptr}}, -1, "<none>"},
      {"converted after A", {{"saved", "A", "/content"}, {"converted", nullptr, nullptr}}, 1, "<none>"},
      {"metadata saved after A", {{"saved", "A", "/content"}, {"saved", "B", "/metadata;/content"}}, 1, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XMPMeta2 meta;
    meta.clientRefs = 1;
    for (const auto& e : c.events) AddEvent(&meta, e[0], e[1], e[2]);
    XMPDocOps2 ops;
    ops.OpenXMP(&meta, "", "", nullptr);
    EXPECT_EQ(ops.PartChangedSince("A", metadata, 1), c.changedSinceA);
    const char* id = nullptr;
    std::uint32_t len = 0;
    EXPECT_EQ(ops.FindPartChangeInstance(metadata, 1, &id, &len) ? std::string(id, len) : "<none>", c.lastChangedIn);
  }

  // A classic object attached: the queries refuse it.
  XMPMeta classic;
  classic.clientRefs = 1;
  XMPDocOps2 ops;
  ops.OpenXMP(&classic, "", "", nullptr);
  EXPECT_TRUE(Throws([&] { ops.PartChangedSince("A", metadata, 1); }, kXMPErr_BadObject,
                     "Must call NewXMP or OpenXMP first"));
}

TEST_F(DomMetaTest, DocumentOperationsWriteAndThinTheDomHistory) {
  meta_.clientRefs = 1;
  AddEvent(&meta_, "saved", "old", "/a", "2020-01-01T00:00:00Z");
  {
    // A file newer than the last save was changed outside.
    XMPDocOps2 ops;
    XMP_DateTimeRecord newer{};
    newer.year = 2021;
    newer.month = newer.day = 1;
    newer.hasDate = 1;
    ops.OpenXMP(&meta_, "", "", &newer);
    ASSERT_EQ(meta_.CountArrayItems(kXMP_NS_XMP_MM, "History"), 2);
    EXPECT_EQ(Get("History[2]/stEvt:action", kXMP_NS_XMP_MM), "modified");
  }
  meta_.DeleteProperty(kXMP_NS_XMP_MM, "History");

  // Three equal saves keep the oldest and the newest.
  XMPDocOps2 ops;
  ops.OpenXMP(&meta_, "", "", nullptr);
  const char* parts[] = {"/metadata"};
  for (int i = 0; i < 3; ++i) {
    ops.NoteChangedParts(parts, 1);
    ops.PrepareForSave("", "", nullptr, 0);
  }
  EXPECT_EQ(meta_.CountArrayItems(kXMP_NS_XMP_MM, "History"), 2);
  const std::string newest = Get("InstanceID", kXMP_NS_XMP_MM);
  EXPECT_EQ(ops.PartChangedSince(newest.c_str(), parts, 1), 0);

  // A long JPEG history: simple changed lists get the "/" rule only.
  XMPMeta2 jpeg;
  jpeg.clientRefs = 1;
  jpeg.SetProperty(kDC, "format", "image/jpeg", 0);
  for (int i = 0; i < 50; ++i) {
    AddEvent(&jpeg, "saved", "x", "/a");
    AddEvent(&jpeg, "saved", "y", "/b;/;/c");
  }
  {
    XMPDocOps2 jpegOps;
    jpegOps.OpenXMP(&jpeg, "image/jpeg", "", nullptr);
    jpegOps.NoteChangedParts(parts, 1);
    jpegOps.PrepareForSave("image/jpeg", "", nullptr, 0);
  }
  EXPECT_EQ(Prop(jpeg, kXMP_NS_XMP_MM, "History[2]/stEvt:changed"), "/");
  EXPECT_EQ(jpeg.CountArrayItems(kXMP_NS_XMP_MM, "History"), 101);
}

// ---------------------------------------------------------------------------
// Utilities

TEST_F(DomMetaTest, ArrayTextUtilities) {
  meta_.AppendArrayItem(kNS, "arr", kXMP_PropIsArrayValue, "a", 0);
  meta_.AppendArrayItem(kNS, "arr", 0, "b;c", 0);
  meta_.SetQualifier(kNS, "arr[1]", kNS, "q", "kept", 0);
  std::string text;
  XMPUtilsImpl::CatenateArrayItems(meta_, kNS, "arr", "; ", "\"", 0, &text);
  EXPECT_EQ(text, "a; \"b;c\"");

  // Items whose value comes back keep their qualifiers.
  XMPUtilsImpl::SeparateArrayItems(&meta_, kNS, "arr", 0, "x; a");
  EXPECT_EQ(Items("arr"), (Strings{"x", "a"}));
  EXPECT_EQ(Get("arr[2]/?ns:q"), "kept");
  EXPECT_FALSE(meta_.DoesPropertyExist(kNS, "arr[1]/?ns:q"));

  XMPUtilsImpl::SeparateArrayItems(&meta_, kNS, "fresh", kXMP_PropArrayOrdered, "1, 2");
  EXPECT_EQ(DomNodeOptions(Find("fresh")), kXMP_PropIsArrayValue | kXMP_PropArrayOrdered);
  EXPECT_TRUE(Throws([&] { XMPUtilsImpl::SeparateArrayItems(&meta_, kNS, "none", 0, "1"); }, kXMPErr_BadXPath,
                     "Failure creating array node"));
  EXPECT_FALSE(meta_.DoesPropertyExist(kNS, "none"));

  meta_.AppendArrayItem(kNS, "alt", kXMP_PropArrayAlternative, "a", 0);
  EXPECT_TRUE(Throws([&] { XMPUtilsImpl::CatenateArrayItems(meta_, kNS, "alt", "; ", "\"", 0, &text); },
                     kXMPErr_BadParam, "Named property must be non-alternate array"));
  XMPMeta classic;
  EXPECT_THROW(XMPUtilsImpl::CatenateArrayItems(classic, kNS, "arr", "; ", "\"", 0, &text), std::bad_cast);
}

TEST_F(DomMetaTest, RemovingProperties) {
  meta_.SetProperty(kNS, "a", "1", 0);
  meta_.SetProperty(kNS, "b", "2", 0);
  meta_.SetProperty(kDC, "format", "f", 0);
  MakeArray("arr", 2);

  XMPUtilsImpl::RemoveProperties(&meta_, kNS, "arr[1]", 0);
  EXPECT_EQ(Items("arr"), Strings{"2"});
  XMPUtilsImpl::RemoveProperties(&meta_, kDC, "format", 0);
  EXPECT_EQ(Get("format", kDC), "f") << "internal without kUtil_IncludeInternal";
  XMPUtilsImpl::RemoveProperties(&meta_, kNS, "", 0);
  EXPECT_EQ(DomChildCount(meta_.metadata), 1u);
  XMPUtilsImpl::RemoveProperties(&meta_, "", "", 0);
  EXPECT_EQ(DomChildCount(meta_.metadata), 0u);

  XMPMeta classic;
  classic.SetProperty(kNS, "a", "1", 0);
  XMPUtilsImpl::RemoveProperties(&classic, kNS, "a", kUtil_IncludeInternal);
  EXPECT_TRUE(classic.DoesPropertyExist(kNS, "a")) << "a classic object is left alone";

  XMPMeta2 other;
  XMPUtilsImpl::RemoveProperties(&other, kNS, "", 0);  // nothing to remove is no error
}

TEST_F(DomMetaTest, MergingProperties) {
  XMPMeta2 source;
  source.SetProperty(kNS, "a", "new", 0);
  source.AppendArrayItem(kNS, "arr", kXMP_PropIsArrayValue, "x", 0);
  source.AppendArrayItem(kNS, "arr", 0, "y", 0);
  source.AppendArrayItem(kNS, "alt", kXMP_PropArrayAlternative, "D", 0);
  source.SetQualifier(kNS, "alt[1]", kXMP_NS_XML, "lang", "x-default", 0);
  source.AppendArrayItem(kNS, "alt", 0, "F", 0);
  source.SetQualifier(kNS, "alt[2]", kXMP_NS_XML, "lang", "fr", 0);
  source.SetProperty(kNS, "e", "", 0);
  source.SetProperty(kDC, "format", "internal", 0);

  struct Case {
    const char* name;
    std::uint32_t options;
    const char* a;
    Strings arr;
    Strings alt;
    bool keepsE;
  } const cases[] = {
      {"add only", 0, "old", {"y", "x"}, {"old", "F"}, true},
      {"replace", kAppend_ReplaceOld, "new", {"x", "y"}, {"D", "F"}, true},
      {"replace, drop empty", kAppend_ReplaceOld | kAppend_DeleteEmpty, "new", {"x", "y"}, {"D", "F"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meta_.Erase();
    meta_.SetProperty(kNS, "a", "old", 0);
    meta_.AppendArrayItem(kNS, "arr", kXMP_PropIsArrayValue, "y", 0);
    meta_.SetLocalizedText(kNS, "alt", nullptr, "x-default", "old", 0);
    meta_.SetProperty(kNS, "e", "kept", 0);
    XMPUtilsImpl::AppendProperties(source, &meta_, c.options);
    EXPECT_EQ(Get("a"), c.a);
    EXPECT_EQ(Items("arr"), c.arr);
    EXPECT_EQ(Items("alt"), c.alt);
    EXPECT_EQ(meta_.DoesPropertyExist(kNS, "e"), c.keepsE);
    EXPECT_FALSE(meta_.DoesPropertyExist(kDC, "format")) << "internal properties stay out";
  }

  // A template clears what it does not name, internal properties excepted.
  meta_.Erase();
  meta_.SetProperty(kNS, "a", "1", 0);
  meta_.SetProperty(kNS, "gone", "2", 0);
  meta_.SetProperty(kDC, "format", "f", 0);
  XMPUtilsImpl::ApplyTemplate(&meta_, source, kTemplate_ClearUnnamed | kTemplate_AddNew);
  EXPECT_FALSE(meta_.DoesPropertyExist(kNS, "gone"));
  EXPECT_EQ(Get("a"), "1");
  EXPECT_EQ(Items("arr"), (Strings{"x", "y"}));
  EXPECT_EQ(Get("format", kDC), "f");

  XMPMeta classic;
  EXPECT_THROW(XMPUtilsImpl::AppendProperties(classic, &meta_, 0), std::bad_cast);
}

TEST_F(DomMetaTest, DuplicatingSubtrees) {
  MakeArray("arr", 2);
  meta_.SetQualifier(kNS, "arr", kNS, "q", "qv", 0);
  meta_.SetStructField(kNS, "s", kNS, "f", "fv", 0);

  XMPUtilsImpl::DuplicateSubtree(meta_, &meta_, kNS, "arr", kNS, "copy", 0);
  EXPECT_EQ(Items("copy"), (Strings{"1", "2"}));
  EXPECT_EQ(Get("copy/?ns:q"), "qv");
  EXPECT_EQ(DomNodeOptions(Find("copy")), DomNodeOptions(Find("arr")));
  meta_.SetArrayItem(kNS, "copy", 1, "changed", 0);
  EXPECT_EQ(Get("arr[1]"), "1") << "a deep copy";

  EXPECT_TRUE(Throws([&] { XMPUtilsImpl::DuplicateSubtree(meta_, &meta_, kNS, "missing", kNS, "x", 0); },
                     kXMPErr_BadXPath, "Can't find source subtree"));
  EXPECT_TRUE(Throws([&] { XMPUtilsImpl::DuplicateSubtree(meta_, &meta_, kNS, "arr", kNS, "s", 0); }, kXMPErr_BadXPath,
                     "Destination subtree must not exist"));
  EXPECT_TRUE(Throws([&] { XMPUtilsImpl::DuplicateSubtree(meta_, &meta_, kNS, "s", kNS, "s/ns:inner", 0); },
                     kXMPErr_BadXPath, "Destination subtree is within the source subtree"));

  // A structure spread over a tree, and a tree gathered into a structure.
  XMPMeta2 spread;
  XMPUtilsImpl::DuplicateSubtree(meta_, &spread, kNS, "s", "*", nullptr, 0);
  EXPECT_EQ(Prop(spread, kNS, "f"), "fv");
  EXPECT_TRUE(Throws([&] { XMPUtilsImpl::DuplicateSubtree(meta_, &spread, kNS, "s", "*", nullptr, 0); },
                     kXMPErr_BadXPath, "Destination tree must be empty"));
  EXPECT_TRUE(Throws([&] { XMPUtilsImpl::DuplicateSubtree(meta_, &spread, kNS, "arr", "*", nullptr, kXMP_ClearExisting); },
                     kXMPErr_BadXPath, "Source must be an existing struct"));

  XMPMeta2 gathered;
  gathered.SetProperty(kNS, "box", nullptr, kXMP_PropValueIsStruct);
  XMPUtilsImpl::DuplicateSubtree(spread, &gathered, "*", nullptr, kNS, "box", 0);
  EXPECT_EQ(Prop(gathered, kNS, "box/ns:f"), "fv");
  EXPECT_TRUE(Throws([&] { XMPUtilsImpl::DuplicateSubtree(spread, &gathered, "*", nullptr, kNS, "box", 0); },
                     kXMPErr_BadXPath, "Destination must be an empty struct"));

  XMPMeta classic;
  XMPUtilsImpl::DuplicateSubtree(meta_, &classic, kNS, "arr", kNS, "copy", 0);
  EXPECT_FALSE(classic.DoesPropertyExist(kNS, "copy")) << "a classic destination is left alone";
}


TEST_F(DomMetaTest, JpegPackagingSplitsAndMergesBack) {
  meta_.SetProperty(kXMP_NS_XMP, "Rating", "3", 0);
  meta_.SetProperty(kXMP_NS_VXS, "Exposure", "+0.5", 0);
  meta_.SetProperty(kXMP_NS_VXS, "Curve", std::string(5000, 'c').c_str(), 0);
  meta_.SetProperty(kXMP_NS_Tessary, "History", std::string(5000, 'h').c_str(), 0);
  meta_.SetProperty(kXMP_NS_XMP, "Nickname", std::string(40000, 'n').c_str(), 0);
  meta_.SetProperty(kDC, "source", std::string(25000, 's').c_str(), 0);
  meta_.SetProperty(kXMP_NS_XMP, "Thumbnails", std::string(70000, 't').c_str(), 0);

  std::string stdPkt, extPkt, digest;
  XMPUtilsImpl::PackageForJPEG(meta_, &stdPkt, &extPkt, &digest);
  EXPECT_LE(stdPkt.size(), 65000u);
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, extPkt.data(), static_cast<std::uint32_t>(extPkt.size()));
  std::uint8_t d[16];
  MD5Final(d, &ctx);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02X", d[i]);
  EXPECT_EQ(digest, hex);
  EXPECT_EQ(Get("Thumbnails", kXMP_NS_XMP).size(), 70000u) << "the given object is untouched";

  XMPMeta2 standard;
  standard.ParseFromBuffer(stdPkt.data(), static_cast<std::uint32_t>(stdPkt.size()), 0);
  XMPMeta2 extended;
  extended.ParseFromBuffer(extPkt.data(), static_cast<std::uint32_t>(extPkt.size()), 0);
  EXPECT_EQ(Prop(standard, kXMP_NS_XMP_Note, "HasExtendedXMP"), digest);
  // Thumbnails dropped; settings, then editor history, then the largest
  // remaining property moved; the rest stays.
  EXPECT_FALSE(standard.DoesPropertyExist(kXMP_NS_XMP, "Thumbnails"));
  EXPECT_FALSE(extended.DoesPropertyExist(kXMP_NS_XMP, "Thumbnails"));
  EXPECT_EQ(Prop(extended, kXMP_NS_VXS, "Exposure"), "+0.5");
  EXPECT_TRUE(extended.DoesPropertyExist(kXMP_NS_Tessary, "History"));
  EXPECT_TRUE(extended.DoesPropertyExist(kXMP_NS_XMP, "Nickname"));
  EXPECT_TRUE(standard.DoesPropertyExist(kDC, "source"));
  EXPECT_EQ(Prop(standard, kXMP_NS_XMP, "Rating"), "3");

  XMPUtilsImpl::MergeFromJPEG(&standard, extended);
  EXPECT_FALSE(standard.DoesPropertyExist(kXMP_NS_XMP_Note, "HasExtendedXMP"));
  EXPECT_EQ(Prop(standard, kXMP_NS_VXS, "Curve"), std::string(5000, 'c'));
}

}  // namespace
