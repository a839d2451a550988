// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"
#include "xmp/toolkit/XMPCore/tests/entries_support.hpp"

namespace {

using namespace XMPUtilsImpl;
constexpr const char* kDC = kXMP_NS_DC;

// UTF-8 spellings of the quote characters used below.
#define LAQ "\xC2\xAB"          // U+00AB
#define RAQ "\xC2\xBB"          // U+00BB
#define LDQ "\xE2\x80\x9C"      // U+201C
#define RDQ "\xE2\x80\x9D"      // U+201D
#define RSQ "\xE2\x80\x99"      // U+2019
#define FWSEMI "\xEF\xBC\x9B"   // U+FF1B

std::vector<std::string> Items(const XMPMeta& meta, const char* name) {
  std::vector<std::string> items;
  const std::int32_t n = meta.CountArrayItems(kDC, name);
  for (std::int32_t i = 1; i <= n; ++i) {
    const char* v = nullptr;
    std::uint32_t len = 0;
    meta.GetArrayItem(kDC, name, i, &v, &len, nullptr);
    items.emplace_back(v, len);
  }
  return items;
}

class ArrayTextTest : public ToolkitTest {};

TEST_F(ArrayTextTest, CatenationQuotesOnlyWhatWouldNotSurvive) {
  struct Case {
    std::vector<const char*> values;
    const char* separator;
    const char* quotes;
    std::uint32_t options;
    const char* expected;
  } const cases[] = {
      {{"a", "b c", "d;e"}, "; ", LAQ RAQ, 0, "a; b c; " LAQ "d;e" RAQ},
      {{"Irving " LAQ "Bud" RAQ " Jones"}, ";", LAQ RAQ, 0, "Irving " LAQ "Bud" RAQ " Jones"},
      {{LAQ "x"}, ";", LAQ RAQ, 0, LAQ LAQ LAQ "x" RAQ},
      {{"a;b " LDQ "c" RDQ}, ";", LDQ RDQ, 0, LDQ "a;b " LDQ LDQ "c" RDQ RDQ RDQ},
      {{"a  b", "a\tb", " lead", "trail "}, ";", "\"", 0, "\"a  b\";\"a\tb\"; lead;trail "},
      {{"a,b"}, ";", "\"", 0, "\"a,b\""},
      {{"a,b"}, ";", "\"", kUtil_AllowCommas, "a,b"},
      {{"x", "y"}, FWSEMI, "\"", 0, "x" FWSEMI "y"},
      {{}, "; ", "\"", 0, ""},
  };
  for (const Case& c : cases) {
    XMPMeta meta;
    meta.SetProperty(kDC, "subject", nullptr, kXMP_PropArrayOrdered);
    for (const char* v : c.values) meta.AppendArrayItem(kDC, "subject", 0, v, 0);
    std::string out = "stale";
    CatenateArrayItems(meta, kDC, "subject", c.separator, c.quotes, c.options, &out);
    EXPECT_EQ(out, c.expected) << c.expected;
  }
}

TEST_F(ArrayTextTest, CatenationErrors) {
  XMPMeta meta;
  meta.SetLocalizedText(kDC, "title", "", "x-default", "t", 0);
  meta.AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, nullptr, kXMP_PropValueIsStruct);
  std::string out;
  struct Case {
    const char* array;
    const char* separator;
    const char* quotes;
    const char* message;
  } const cases[] = {
      {"subject", ",", "\"", "Separator can have only spaces and one semicolon"},
      {"subject", "  ", "\"", "Separator must have one semicolon"},
      {"subject", ";;", "\"", "Separator can have only one semicolon"},
      {"subject", ";", LAQ, "Mismatched quote pair"},
      {"subject", ";", LAQ RAQ RAQ, "Quoting string too long"},
      {"subject", ";", "x", "Invalid quoting character"},
      {"title", ";", "\"", "Named property must be non-alternate array"},
      {"subject", ";", "\"", "Array items must be simple"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(ThrowsXMP([&] { CatenateArrayItems(meta, kDC, c.array, c.separator, c.quotes, 0, &out); }, 4,
                          c.message));
  }
  out = "stale";
  CatenateArrayItems(meta, kDC, "missing", ";", "\"", 0, &out);
  EXPECT_EQ(out, "");
}

TEST_F(ArrayTextTest, SeparationSplitsQuotedAndPlainValues) {
  struct Case {
    const char* text;
    std::uint32_t options;
    std::vector<std::string> expected;
  } const cases[] = {
      {"a; " LAQ "b;c" RAQ " ; d", 0, {"a", "b;c", "d"}},
      {"a  b", 0, {"a", "b"}},
      {"a b", 0, {"a b"}},
      {"a ,b", 0, {"a", "b"}},
      {"a,b", kUtil_AllowCommas, {"a,b"}},
      {RSQ "ab; c", 0, {"ab; c"}},
      {LAQ "x" LAQ LAQ "y" RAQ, 0, {"x" LAQ "y"}},
      {LAQ "x" RAQ RAQ "y" RAQ, 0, {"x" RAQ "y"}},
      {LAQ "xy", 0, {"xy"}},
      {LAQ "ab" RAQ "cd", 0, {"ab", "cd"}},
      {"", 0, {}},
      {"\xE4\xB8", 0, {"\xE4\xB8"}},  // cut-off sequence stays inside the text
  };
  for (const Case& c : cases) {
    XMPMeta meta;
    SeparateArrayItems(&meta, kDC, "subject", c.options, c.text);
    EXPECT_EQ(Items(meta, "subject"), c.expected) << c.text;
  }
}

TEST_F(ArrayTextTest, SeparationKeepsMatchingOldItems) {
  XMPMeta meta;
  meta.AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, "a", 0);
  meta.SetQualifier(kDC, "subject[1]", kXMP_NS_XML, "lang", "en", 0);
  meta.AppendArrayItem(kDC, "subject", 0, "b", 0);
  SeparateArrayItems(&meta, kDC, "subject", 0, "b; a; a");
  EXPECT_EQ(Items(meta, "subject"), (std::vector<std::string>{"b", "a", "a"}));
  EXPECT_TRUE(meta.DoesPropertyExist(kDC, "subject[2]/?xml:lang"));
  EXPECT_FALSE(meta.DoesPropertyExist(kDC, "subject[3]/?xml:lang"));
  SeparateArrayItems(&meta, kDC, "subject", 0, "");
  EXPECT_TRUE(meta.DoesPropertyExist(kDC, "subject"));
  EXPECT_EQ(meta.CountArrayItems(kDC, "subject"), 0);
}

TEST_F(ArrayTextTest, SeparationFormsAndErrors) {
  XMPMeta meta;
  SeparateArrayItems(&meta, kDC, "rights", kXMP_PropArrayLangAlt, "x");
  std::uint32_t opts = 0;
  ASSERT_TRUE(meta.GetProperty(kDC, "rights", nullptr, nullptr, &opts));
  EXPECT_TRUE(opts & kXMP_PropArrayLangAlt);
  meta.AppendArrayItem(kDC, "subject", kXMP_PropIsArrayValue, "keep", 0);
  const std::string before = Picture(&meta.tree);
  EXPECT_TRUE(ThrowsXMP([&] { SeparateArrayItems(&meta, kDC, "rights", kXMP_PropArrayLangAlt, "y"); }, 102,
                        "Named property must be non-alternate array"));
  EXPECT_TRUE(ThrowsXMP([&] { SeparateArrayItems(&meta, kDC, "subject", kXMP_PropValueIsStruct, "y"); }, 103,
                        "Options can only provide array form"));
  EXPECT_TRUE(ThrowsXMP([&] { SeparateArrayItems(&meta, kDC, "subject", kXMP_PropArrayOrdered, "y"); }, 102,
                        "Mismatch of specified and existing array form"));
  EXPECT_EQ(Picture(&meta.tree), before);
}

}  // namespace
