// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPIterator.hpp"
#include "xmp/toolkit/XMPCore/tests/entries_support.hpp"

namespace {

struct Step {
  std::string schema, path, value;
  bool operator==(const Step& o) const { return schema == o.schema && path == o.path && value == o.value; }
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << "{" << s.schema << " | " << s.path << " | " << s.value << "}";
}

std::vector<Step> Walk(XMPIterator& iter, std::vector<std::uint32_t>* opts = nullptr) {
  std::vector<Step> steps;
  const char *s, *p, *v;
  std::uint32_t sl, pl, vl, o;
  while (iter.Next(&s, &sl, &p, &pl, &v, &vl, &o)) {
    steps.push_back({std::string(s, sl), std::string(p, pl), std::string(v, vl)});
    if (opts) opts->push_back(o);
    if (steps.size() > 100) break;
  }
  return steps;
}

class IterTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    meta_ = new XMPMeta;
    meta_->SetLocalizedText(kXMP_NS_DC, "title", "", "x-default", "Hello", 0);
  }
  void TearDown() override {
    delete meta_;
    ToolkitTest::TearDown();
  }
  XMPMeta* meta_ = nullptr;
};

TEST_F(IterTest, OptionsShapeTheWalk) {
  const std::string dc = kXMP_NS_DC;
  const std::string xml = kXMP_NS_XML;
  struct Case {
    const char* name;
    const char* schema;
    const char* prop;
    std::uint32_t options;
    std::vector<Step> expected;
  } const cases[] = {
      {"whole object", "", "", 0,
       {{dc, "", ""}, {dc, "dc:title", ""}, {dc, "dc:title[1]", "Hello"}, {dc, "dc:title[1]/?xml:lang", "x-default"}}},
      {"leaves only", "", "", kXMP_IterLeavesOnly,
       {{dc, "dc:title[1]", "Hello"}, {dc, "dc:title[1]/?xml:lang", "x-default"}}},
      {"leaf path only", "", "", kXMP_IterLeafPathOnly,
       {{dc, "", ""}, {dc, "dc:title", ""}, {"", "[1]", "Hello"}, {xml, "xml:lang", "x-default"}}},
      {"no qualifiers", "", "", kXMP_IterNoQualifiers, {{dc, "", ""}, {dc, "dc:title", ""}, {dc, "dc:title[1]", "Hello"}}},
      {"schema children only", kXMP_NS_DC, "", kXMP_IterChildrenOnly, {{dc, "dc:title", ""}}},
      {"whole object children only", "", "", kXMP_IterChildrenOnly, {{dc, "", ""}}},
      {"one property", kXMP_NS_DC, "dc:title[1]", 0,
       {{dc, "dc:title[1]", "Hello"}, {dc, "dc:title[1]/?xml:lang", "x-default"}}},
      {"property children only", kXMP_NS_DC, "dc:title", kXMP_IterChildrenOnly, {{dc, "dc:title[1]", "Hello"}}},
      {"missing schema", kXMP_NS_XMP, "", 0, {}},
      {"missing property", kXMP_NS_DC, "dc:subject", 0, {}},
  };
  for (const Case& c : cases) {
    XMPIterator iter(*meta_, c.schema, c.prop, c.options);
    EXPECT_EQ(Walk(iter), c.expected) << c.name;
  }
}

TEST_F(IterTest, OptionWordsAndLaterCallsAfterEnd) {
  XMPIterator iter(*meta_, "", "", 0);
  std::vector<std::uint32_t> opts;
  Walk(iter, &opts);
  ASSERT_EQ(opts.size(), 4u);
  EXPECT_EQ(opts[0], kXMP_NodeIsSchema);
  EXPECT_TRUE(opts[1] & kXMP_PropArrayLangAlt);
  EXPECT_TRUE(opts[2] & kXMP_PropHasLangQual);
  EXPECT_TRUE(opts[3] & kXMP_PropIsQualNode);
  EXPECT_TRUE(Walk(iter).empty());
}

TEST_F(IterTest, DeletedPropertyIsPassedOverWithItsSubtree) {
  meta_->SetProperty(kXMP_NS_DC, "format", "image/jpeg", 0);
  XMPIterator iter(*meta_, kXMP_NS_DC, "", 0);
  const char *s, *p, *v;
  std::uint32_t sl, pl, vl, o;
  ASSERT_TRUE(iter.Next(&s, &sl, &p, &pl, &v, &vl, &o));  // the schema
  ASSERT_TRUE(iter.Next(&s, &sl, &p, &pl, &v, &vl, &o));
  ASSERT_EQ(std::string(p, pl), "dc:title");
  meta_->DeleteProperty(kXMP_NS_DC, "title");
  std::vector<Step> rest = Walk(iter);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].path, "dc:format");
}

TEST_F(IterTest, SkipOptions) {
  meta_->SetProperty(kXMP_NS_DC, "format", "image/jpeg", 0);
  const char *s, *p, *v;
  std::uint32_t sl, pl, vl, o;
  for (std::uint32_t skip : {kXMP_SkipThisSubtree, kXMP_SkipThisSubtree | kXMP_SkipRemainingSiblings}) {
    XMPIterator iter(*meta_, kXMP_NS_DC, "", 0);
    iter.Next(&s, &sl, &p, &pl, &v, &vl, &o);
    iter.Next(&s, &sl, &p, &pl, &v, &vl, &o);  // dc:title
    iter.Skip(skip);
    std::vector<Step> rest = Walk(iter);
    ASSERT_EQ(rest.size(), 1u) << skip;
    EXPECT_EQ(rest[0].path, "dc:format");
  }
  XMPIterator iter(*meta_, kXMP_NS_DC, "", 0);
  iter.Next(&s, &sl, &p, &pl, &v, &vl, &o);
  iter.Next(&s, &sl, &p, &pl, &v, &vl, &o);
  iter.Next(&s, &sl, &p, &pl, &v, &vl, &o);  // dc:title[1]
  iter.Skip(kXMP_SkipRemainingSiblings);  // leaves the item list, so its qualifier is passed over too
  std::vector<Step> rest = Walk(iter);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].path, "dc:format");
}

TEST_F(IterTest, Errors) {
  EXPECT_TRUE(ThrowsXMP([&] { XMPIterator iter(*meta_, "", "", 0x1); }, 103, "Unsupported iteration kind"));
  XMPIterator iter(*meta_, "", "", 0);
  EXPECT_TRUE(ThrowsXMP([&] { iter.Skip(0); }, 103, "Must specify what to skip"));
  EXPECT_TRUE(ThrowsXMP([&] { iter.Skip(4); }, 103, "Undefined options"));
}

}  // namespace
