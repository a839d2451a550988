// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/tests/classic_support.hpp"

namespace {

using LangItems = std::vector<std::pair<std::string, std::string>>;  // (language, value)

class ClassicLocalizedTest : public ClassicTest {
 protected:
  XMPMeta meta;

  // Builds ns:t as an alt-text array holding exactly these items, in order.
  void Build(const LangItems& items) {
    meta.Erase();
    meta.SetProperty(kTestNS, "ns:t", nullptr, kXMP_PropArrayLangAlt);
    for (const auto& [lang, value] : items) {
      meta.AppendArrayItem(kTestNS, "ns:t", 0, value.c_str(), 0);
      meta.SetQualifier(kTestNS, "ns:t[last()]", kXMP_NS_XML, "lang", lang.c_str(), 0);
    }
  }

  LangItems Read() {
    LangItems out;
    XMP_ExpandedXPath path;
    ParseXPath(kTestNS, "ns:t", &path);
    const XMP_Node* array = LocateNode(&meta.tree, path, false);
    for (const XMP_Node* item : array->children) out.emplace_back(item->qualifiers[0]->value, item->value);
    return out;
  }
};

struct SetCase {
  LangItems before;
  const char* generic;
  const char* specific;
  const char* value;
  LangItems after;
};

TEST_F(ClassicLocalizedTest, SettingKeepsDefaultInStep) {
  const SetCase cases[] = {
      {{{"x-default", "A"}, {"en-US", "A"}, {"fr", "B"}}, "", "en-US", "C", {{"x-default", "C"}, {"en-US", "C"}, {"fr", "B"}}},
      {{{"x-default", "A"}, {"en-US", "A"}, {"fr", "B"}}, "", "fr", "D", {{"x-default", "A"}, {"en-US", "A"}, {"fr", "D"}}},
      {{{"x-default", "A"}, {"en-US", "A"}, {"de", "B"}}, "", "x-default", "Z", {{"x-default", "Z"}, {"en-US", "Z"}, {"de", "B"}}},
      {{{"en-US", "A"}}, "", "en-US", "B", {{"x-default", "B"}, {"en-US", "B"}}},
      {{{"x-default", "X"}, {"en-US", "U"}, {"en-AU", "V"}}, "en", "en-GB", "N",
       {{"x-default", "X"}, {"en-US", "U"}, {"en-AU", "V"}, {"en-GB", "N"}}},
      {{{"x-default", "A"}, {"en-US", "A"}}, "en", "en-GB", "N", {{"x-default", "N"}, {"en-US", "N"}}},
      {{{"x-default", "A"}, {"en-US", "B"}}, "en", "en-GB", "N", {{"x-default", "A"}, {"en-US", "N"}}},
      {{{"x-default", "A"}}, "", "de-DE", "B", {{"x-default", "B"}, {"de-DE", "B"}}},
      {{{"x-default", "A"}, {"fr", "F"}}, "", "de", "N", {{"x-default", "A"}, {"fr", "F"}, {"de", "N"}}},
      {{{"x-default", "A"}, {"en-US", "A"}}, "", "EN-us", "C", {{"x-default", "C"}, {"en-US", "C"}}},
      {{{"en", "A"}, {"x-default", "B"}, {"fr", "C"}}, "", "fr", "X", {{"x-default", "B"}, {"en", "A"}, {"fr", "X"}}},
      {{{"fr", "F"}}, "", "de", "N", {{"fr", "F"}, {"de", "N"}}},
      {{}, "", "x-default", "Q", {{"x-default", "Q"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.specific << " := " << c.value);
    Build(c.before);
    meta.SetLocalizedText(kTestNS, "ns:t", c.generic, c.specific, c.value, 0);
    EXPECT_EQ(Read(), c.after);
  }
}

TEST_F(ClassicLocalizedTest, SettingOnAMissingArrayCreatesIt) {
  meta.SetLocalizedText(kTestNS, "ns:new", "", "en-US", "V", 0);
  const char *lang, *value;
  std::uint32_t langLen, valueLen, opts;
  ASSERT_TRUE(meta.GetProperty(kTestNS, "ns:new", &value, &valueLen, &opts));
  EXPECT_EQ(opts, 0x1E00u);
  ASSERT_TRUE(meta.GetLocalizedText(kTestNS, "ns:new", "", "x-default", &lang, &langLen, &value, &valueLen, &opts));
  EXPECT_EQ(std::string(value, valueLen), "V");
  EXPECT_EQ(opts, kXMP_PropHasQualNodes | kXMP_PropHasLangQual);
  EXPECT_EQ(meta.CountArrayItems(kTestNS, "ns:new"), 2);

  // A refused value changes nothing, not even by creating the array.
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetLocalizedText(kTestNS, "ns:other", "", "en", "\xEF\xBF\xBF", 0); }, 205,
                        "U+FFFE and U+FFFF are not allowed in XML"));
  EXPECT_FALSE(meta.DoesPropertyExist(kTestNS, "ns:other"));
}

struct GetCase {
  LangItems items;
  const char* generic;
  const char* specific;
  const char* lang;   // null: nothing chosen
  const char* value;
};

TEST_F(ClassicLocalizedTest, ChoosingForReading) {
  const GetCase cases[] = {
      {{{"x-default", "A"}, {"en-US", "B"}}, "en", "fr-FR", "en-US", "B"},
      {{{"x-default", "A"}, {"en-US", "B"}}, "de", "fr-FR", "x-default", "A"},
      {{{"en-US", "U"}, {"fr", "F"}}, "de", "de-DE", "en-US", "U"},
      {{{"x-default", "A"}, {"en-US", "B"}}, "", "EN-us", "en-US", "B"},
      {{{"x-default", "A"}, {"en", "B"}, {"en-GB", "C"}}, "EN", "en-AU", "en", "B"},
      {{{"x-default", "A"}, {"eng", "B"}}, "en", "en-AU", "x-default", "A"},
      {{}, "", "x-default", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.generic << "/" << c.specific);
    Build(c.items);
    const char *lang = nullptr, *value = nullptr;
    std::uint32_t langLen = 0, valueLen = 0, opts = 0;
    const bool found = meta.GetLocalizedText(kTestNS, "ns:t", c.generic, c.specific, &lang, &langLen, &value,
                                             &valueLen, &opts);
    ASSERT_EQ(found, c.lang != nullptr);
    if (found) {
      EXPECT_EQ(std::string(lang, langLen), c.lang);
      EXPECT_EQ(std::string(value, valueLen), c.value);
    }
  }
  const char *lang, *value;
  std::uint32_t langLen, valueLen, opts;
  EXPECT_FALSE(meta.GetLocalizedText(kTestNS, "ns:none", "", "en", &lang, &langLen, &value, &valueLen, &opts));
}

struct DeleteCase {
  const char* generic;
  const char* specific;
  LangItems after;
};

TEST_F(ClassicLocalizedTest, Deleting) {
  const LangItems start = {{"x-default", "A"}, {"en-US", "A"}, {"fr", "B"}};
  const DeleteCase cases[] = {
      {"", "en-US", {{"fr", "B"}}},
      {"", "fr", {{"x-default", "A"}, {"en-US", "A"}}},
      {"en", "en-GB", start},
      {"", "x-default", {{"fr", "B"}}},
      {"", "de", start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.specific);
    Build(start);
    meta.DeleteLocalizedText(kTestNS, "ns:t", c.generic, c.specific);
    EXPECT_EQ(Read(), c.after);
  }
  Build({{"en", "A"}});
  meta.DeleteLocalizedText(kTestNS, "ns:t", "", "en");
  EXPECT_TRUE(meta.DoesPropertyExist(kTestNS, "ns:t"));  // an emptied array stays
  meta.DeleteLocalizedText(kTestNS, "ns:none", "", "en");
}

TEST_F(ClassicLocalizedTest, ArraysThatAreNotAltText) {
  Build({{"x-default", "A"}});
  meta.SetArrayItem(kTestNS, "ns:t", 1, nullptr, kXMP_PropValueIsStruct | kXMP_ClearExisting);
  meta.SetQualifier(kTestNS, "ns:t[1]", kXMP_NS_XML, "lang", "x-default", 0);
  const char *lang, *value;
  std::uint32_t langLen, valueLen, opts;
  const char* notSimple = "Alt-text array item is not simple";
  EXPECT_TRUE(ThrowsXMP([&] { meta.GetLocalizedText(kTestNS, "ns:t", "", "en", &lang, &langLen, &value, &valueLen, &opts); },
                        102, notSimple));
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetLocalizedText(kTestNS, "ns:t", "", "en", "v", 0); }, 102, notSimple));
  EXPECT_TRUE(ThrowsXMP([&] { meta.DeleteLocalizedText(kTestNS, "ns:t", "", "en"); }, 102, notSimple));

  meta.SetProperty(kTestNS, "ns:s", "plain", 0);
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetLocalizedText(kTestNS, "ns:s", "", "en", "v", 0); }, 102,
                        "Localized text array is not alt-text"));
  meta.AppendArrayItem(kTestNS, "ns:bag", kXMP_PropIsArrayValue, "i", 0);
  EXPECT_TRUE(ThrowsXMP([&] { meta.GetLocalizedText(kTestNS, "ns:bag", "", "en", &lang, &langLen, &value, &valueLen, &opts); },
                        102, "Localized text array is not alt-text"));
  meta.AppendArrayItem(kTestNS, "ns:alt", kXMP_PropArrayAlternative, "i", 0);
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetLocalizedText(kTestNS, "ns:alt", "", "en", "v", 0); }, 102,
                        "Localized text array is not alt-text"));
}

}  // namespace
