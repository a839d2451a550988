// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/tests/classic_support.hpp"

namespace {

class ClassicPropertyTest : public ClassicTest {
 protected:
  XMPMeta meta;

  std::string Get(const char* path, std::uint32_t* options = nullptr, const char* ns = kTestNS) {
    const char* value = nullptr;
    std::uint32_t size = 0;
    if (!meta.GetProperty(ns, path, &value, &size, options)) return "<missing>";
    return std::string(value, size);
  }

  std::vector<std::string> Items(const char* path) {
    std::vector<std::string> out;
    const std::int32_t n = meta.CountArrayItems(kTestNS, path);
    for (std::int32_t i = 1; i <= n; ++i) {
      const char* v;
      std::uint32_t len;
      meta.GetArrayItem(kTestNS, path, i, &v, &len, nullptr);
      out.emplace_back(v, len);
    }
    return out;
  }
};

TEST_F(ClassicPropertyTest, SimpleValuesAndOptions) {
  meta.SetProperty(kTestNS, "ns:a", "one", 0);
  meta.SetProperty(kTestNS, "ns:u", "http://x", kXMP_PropValueIsURIRef);
  std::uint32_t opts = 99;
  EXPECT_EQ(Get("ns:a", &opts), "one");
  EXPECT_EQ(opts, 0u);
  EXPECT_EQ(Get("u", &opts), "http://x");
  EXPECT_EQ(opts, kXMP_PropValueIsURIRef);
  EXPECT_EQ(Get("ns:missing"), "<missing>");
  EXPECT_TRUE(meta.DoesPropertyExist(kTestNS, "ns:a"));
  EXPECT_FALSE(meta.DoesPropertyExist(kTestNS, "ns:zz/ns:y"));

  meta.SetProperty(kTestNS, "ns:a", "two", 0);
  EXPECT_EQ(Get("ns:a"), "two");

  // Control characters become blanks; tab, line feed and CR stay.
  meta.SetProperty(kTestNS, "ns:c", "a\fb\x01" "c\td\ne\rf\x7F", 0);
  EXPECT_EQ(Get("ns:c"), "a b c\td\ne\rf ");
}

TEST_F(ClassicPropertyTest, FailedSetsLeaveTreeAsItWas) {
  meta.SetProperty(kTestNS, "ns:a", "old", 0);
  const std::string before = Picture(&meta.tree);
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kTestNS, "ns:a", "bad\xEF\xBF\xBF", 0); }, 205,
                        "U+FFFE and U+FFFF are not allowed in XML"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kTestNS, "ns:s/ns:f", "bad\xEF\xBF\xBE", 0); }, 205,
                        "U+FFFE and U+FFFF are not allowed in XML"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kTestNS, "ns:s/ns:f", "\xC3", 0); }, 205,
                        "Incomplete Unicode at end of string"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kTestNS, "ns:s", "v", kXMP_PropValueIsStruct); }, 103,
                        "Structs and arrays can't have string values"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kOtherNS, "ns:s", "v", 0); }, 101,
                        "Schema namespace URI and prefix mismatch"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kTestNS, "ns:a", nullptr, 0); }, 102,
                        "Composite nodes can't have values"));
  EXPECT_EQ(Picture(&meta.tree), before);
  EXPECT_EQ(meta.tree.children.size(), 1u);
}

TEST_F(ClassicPropertyTest, CompositeForms) {
  meta.SetProperty(kTestNS, "ns:arr", nullptr, kXMP_PropIsArrayValue);
  std::uint32_t opts = 0;
  EXPECT_EQ(Get("ns:arr", &opts), "");
  EXPECT_EQ(opts, kXMP_PropIsArrayValue);
  EXPECT_EQ(meta.CountArrayItems(kTestNS, "ns:arr"), 0);

  meta.SetStructField(kTestNS, "ns:s", kOtherNS, "f", "fv", 0);
  meta.SetQualifier(kTestNS, "ns:s", kOtherNS, "q", "qv", 0);
  EXPECT_EQ(Get("ns:s/other:f"), "fv");

  // Re-setting the same form empties the structure but keeps its qualifiers.
  meta.SetProperty(kTestNS, "ns:s", nullptr, kXMP_PropValueIsStruct);
  EXPECT_FALSE(meta.DoesStructFieldExist(kTestNS, "ns:s", kOtherNS, "f"));
  EXPECT_EQ(Get("ns:s/?other:q"), "qv");

  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kTestNS, "ns:arr", nullptr, kXMP_PropValueIsStruct); }, 102,
                        "Requested and existing composite form mismatch"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kTestNS, "ns:arr", "v", 0); }, 102,
                        "Composite nodes can't have values"));

  meta.AppendArrayItem(kTestNS, "ns:arr", 0, "i", 0);
  meta.SetQualifier(kTestNS, "ns:arr", kOtherNS, "q", "qv", 0);
  meta.SetProperty(kTestNS, "ns:arr", "plain", kXMP_ClearExisting);
  EXPECT_EQ(Get("ns:arr", &opts), "plain");
  EXPECT_EQ(opts, 0u);
  EXPECT_FALSE(meta.DoesPropertyExist(kTestNS, "ns:arr/?other:q"));
}

TEST_F(ClassicPropertyTest, ClearExistingKeepsAQualifierAQualifier) {
  meta.SetProperty(kTestNS, "ns:p", "v", 0);
  meta.SetQualifier(kTestNS, "ns:p", kOtherNS, "q", "old", 0);
  meta.SetQualifier(kTestNS, "ns:p", kOtherNS, "q", "new", kXMP_ClearExisting);
  std::uint32_t opts = 0;
  EXPECT_EQ(Get("ns:p/?other:q", &opts), "new");
  EXPECT_EQ(opts, kXMP_PropIsQualNode);
  meta.DeleteQualifier(kTestNS, "ns:p", kOtherNS, "q");
  EXPECT_EQ(Get("ns:p", &opts), "v");
  EXPECT_EQ(opts, 0u);
}

TEST_F(ClassicPropertyTest, Qualifiers) {
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetQualifier(kTestNS, "ns:p", kXMP_NS_XML, "lang", "en", 0); }, 102,
                        "Specified property does not exist"));
  meta.SetProperty(kTestNS, "ns:p", "v", 0);
  meta.SetQualifier(kTestNS, "ns:p", kXMP_NS_XML, "lang", "EN-gb", 0);
  const char* value;
  std::uint32_t len, opts;
  ASSERT_TRUE(meta.GetQualifier(kTestNS, "ns:p", kXMP_NS_XML, "lang", &value, &len, &opts));
  EXPECT_EQ(std::string(value, len), "en-GB");
  Get("ns:p", &opts);
  EXPECT_EQ(opts, kXMP_PropHasQualNodes | kXMP_PropHasLangQual);

  meta.DeleteQualifier(kTestNS, "ns:p", kXMP_NS_XML, "lang");
  Get("ns:p", &opts);
  EXPECT_EQ(opts, 0u);
  EXPECT_TRUE(ThrowsXMP([&] { meta.GetQualifier(kTestNS, "ns:p", kXMP_NS_XML, "lang/xml:x", &value, &len, &opts); },
                        102, "The qualifier name must be simple"));
}

struct PlaceCase {
  std::int32_t index;
  std::uint32_t location;
  std::vector<std::string> result;  // empty when an error is expected
  const char* error;
};

TEST_F(ClassicPropertyTest, PlacingArrayItems) {
  const PlaceCase cases[] = {
      {4, 0, {"a", "b", "c", "x"}, nullptr},
      {4, kXMP_ItemInsertAfter, {}, "Can't insert before or after implicit new item"},
      {3, kXMP_ItemInsertAfter, {"a", "b", "c", "x"}, nullptr},
      {0, kXMP_ItemInsertAfter, {"x", "a", "b", "c"}, nullptr},
      {5, 0, {}, "Array index out of bounds"},
      {0, 0, {}, "Array index out of bounds"},
      {-2, 0, {}, "Array index out of bounds"},
      {-1, 0, {"a", "b", "x"}, nullptr},
      {1, 0, {"x", "b", "c"}, nullptr},
      {2, kXMP_ItemInsertBefore, {"a", "x", "b", "c"}, nullptr},
      {2, kXMP_ItemInsertAfter, {"a", "b", "x", "c"}, nullptr},
      {4, kXMP_ItemInsertBefore, {"a", "b", "c", "x"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "index " << c.index << " location " << c.location);
    meta.Erase();
    for (const char* v : {"a", "b", "c"}) meta.AppendArrayItem(kTestNS, "ns:arr", kXMP_PropArrayOrdered, v, 0);
    if (c.error) {
      EXPECT_TRUE(ThrowsXMP([&] { meta.SetArrayItem(kTestNS, "ns:arr", c.index, "x", c.location); }, 104, c.error));
      EXPECT_EQ(Items("ns:arr"), (std::vector<std::string>{"a", "b", "c"}));
    } else {
      meta.SetArrayItem(kTestNS, "ns:arr", c.index, "x", c.location);
      EXPECT_EQ(Items("ns:arr"), c.result);
    }
  }
  // A new item whose value is refused is not left behind.
  const std::vector<std::string> before = Items("ns:arr");
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetArrayItem(kTestNS, "ns:arr", -1, "\xEF\xBF\xBF", kXMP_ItemInsertBefore); }, 205,
                        "U+FFFE and U+FFFF are not allowed in XML"));
  EXPECT_EQ(Items("ns:arr"), before);
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetArrayItem(kTestNS, "ns:none", 1, "x", 0); }, 102,
                        "Specified array does not exist"));
}

TEST_F(ClassicPropertyTest, AppendingItems) {
  EXPECT_TRUE(ThrowsXMP([&] { meta.AppendArrayItem(kTestNS, "ns:arr", 0, "x", 0); }, 103,
                        "Explicit arrayOptions required to create new array"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.AppendArrayItem(kTestNS, "ns:arr", kXMP_ItemInsertBefore, "x", 0); }, 103,
                        "Unrecognized option flags"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.AppendArrayItem(kTestNS, "ns:arr", kXMP_PropValueIsStruct, "x", 0); }, 103,
                        "Only array form flags allowed for arrayOptions"));
  // A refused item does not leave a new, empty array behind.
  EXPECT_TRUE(ThrowsXMP([&] { meta.AppendArrayItem(kTestNS, "ns:arr", kXMP_PropIsArrayValue, "x", 0x40); }, 103,
                        "Unrecognized option flags"));
  EXPECT_TRUE(meta.tree.children.empty());

  meta.AppendArrayItem(kTestNS, "ns:arr", kXMP_PropArrayAlternative, "first", 0);
  meta.AppendArrayItem(kTestNS, "ns:arr", 0, "second", 0);
  std::uint32_t opts = 0;
  Get("ns:arr", &opts);
  EXPECT_EQ(opts, 0xE00u);
  EXPECT_EQ(Items("ns:arr"), (std::vector<std::string>{"first", "second"}));

  meta.SetProperty(kTestNS, "ns:simple", "v", 0);
  EXPECT_TRUE(ThrowsXMP([&] { meta.AppendArrayItem(kTestNS, "ns:simple", kXMP_PropIsArrayValue, "x", 0); }, 102,
                        "The named property is not an array"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.CountArrayItems(kTestNS, "ns:simple"); }, 102, "The named property is not an array"));
  EXPECT_EQ(meta.CountArrayItems(kTestNS, "ns:missing"), 0);
}

TEST_F(ClassicPropertyTest, ItemReadsAndDeletes) {
  for (const char* v : {"a", "b", "c"}) meta.AppendArrayItem(kTestNS, "ns:arr", kXMP_PropIsArrayValue, v, 0);
  const char* value;
  std::uint32_t len;
  ASSERT_TRUE(meta.GetArrayItem(kTestNS, "ns:arr", -1, &value, &len, nullptr));
  EXPECT_EQ(std::string(value, len), "c");
  EXPECT_FALSE(meta.GetArrayItem(kTestNS, "ns:arr", 4, &value, &len, nullptr));
  EXPECT_TRUE(ThrowsXMP([&] { meta.GetArrayItem(kTestNS, "ns:arr", 0, &value, &len, nullptr); }, 102,
                        "Array index must be larger than zero"));
  EXPECT_TRUE(ThrowsXMP([&] { meta.DoesArrayItemExist(kTestNS, "ns:arr", 0); }, 102,
                        "Array index must be larger than zero"));
  EXPECT_FALSE(meta.DoesArrayItemExist(kTestNS, "ns:arr", 9));
  EXPECT_TRUE(ThrowsXMP([&] { meta.DeleteArrayItem(kTestNS, "ns:arr", -2); }, 4, "Array index out of bounds"));

  meta.DeleteArrayItem(kTestNS, "ns:arr", 2);
  EXPECT_EQ(Items("ns:arr"), (std::vector<std::string>{"a", "c"}));
  meta.DeleteArrayItem(kTestNS, "ns:arr", 7);  // missing: nothing happens
  meta.DeleteProperty(kTestNS, "ns:arr");
  EXPECT_TRUE(meta.tree.children.empty());  // last property took its schema along
}

TEST_F(ClassicPropertyTest, StructFields) {
  meta.SetStructField(kTestNS, "ns:s", kTestNS, "ns:f", "1", 0);
  meta.SetStructField(kTestNS, "ns:s", kOtherNS, "g", "2", 0);
  EXPECT_EQ(Get("ns:s/ns:f"), "1");
  const char* value;
  std::uint32_t len, opts;
  ASSERT_TRUE(meta.GetStructField(kTestNS, "ns:s", kOtherNS, "other:g", &value, &len, &opts));
  EXPECT_EQ(std::string(value, len), "2");
  Get("ns:s", &opts);
  EXPECT_EQ(opts, kXMP_PropValueIsStruct);
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetStructField(kTestNS, "ns:s", kOtherNS, "g/other:h", "x", 0); }, 102,
                        "The fieldName must be simple"));

  meta.DeleteStructField(kTestNS, "ns:s", kTestNS, "f");
  EXPECT_FALSE(meta.DoesStructFieldExist(kTestNS, "ns:s", kTestNS, "f"));
  EXPECT_TRUE(meta.DoesStructFieldExist(kTestNS, "ns:s", kOtherNS, "g"));
}

TEST_F(ClassicPropertyTest, TypedValues) {
  meta.SetProperty_Bool(kTestNS, "ns:b", true, 0);
  meta.SetProperty_Int(kTestNS, "ns:i", -17, 0);
  meta.SetProperty_Int64(kTestNS, "ns:l", 9223372036854775807LL, 0);
  meta.SetProperty_Float(kTestNS, "ns:f", 1.5, 0);
  EXPECT_EQ(Get("ns:b"), "True");
  EXPECT_EQ(Get("ns:i"), "-17");
  EXPECT_EQ(Get("ns:l"), "9223372036854775807");
  EXPECT_EQ(Get("ns:f"), "1.500000");

  bool b = false;
  std::int32_t i = 0;
  std::int64_t l = 0;
  double f = 0;
  EXPECT_TRUE(meta.GetProperty_Bool(kTestNS, "ns:b", &b, nullptr));
  EXPECT_TRUE(b);
  EXPECT_TRUE(meta.GetProperty_Int(kTestNS, "ns:i", &i, nullptr));
  EXPECT_EQ(i, -17);
  EXPECT_TRUE(meta.GetProperty_Int64(kTestNS, "ns:l", &l, nullptr));
  EXPECT_EQ(l, 9223372036854775807LL);
  EXPECT_TRUE(meta.GetProperty_Float(kTestNS, "ns:f", &f, nullptr));
  EXPECT_EQ(f, 1.5);

  i = 5;
  EXPECT_FALSE(meta.GetProperty_Int(kTestNS, "ns:missing", &i, nullptr));
  EXPECT_EQ(i, 5);

  XMP_DateTimeRecord date{};
  date.year = 2024;
  date.month = 5;
  date.day = 6;
  meta.SetProperty_Date(kTestNS, "ns:d", date, 0);
  EXPECT_EQ(Get("ns:d"), "2024-05-06");
  XMP_DateTimeRecord back{};
  EXPECT_TRUE(meta.GetProperty_Date(kTestNS, "ns:d", &back, nullptr));
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.day, 6);
  EXPECT_TRUE(back.hasDate);

  meta.SetProperty(kTestNS, "ns:big", "3000000000", 0);
  EXPECT_TRUE(ThrowsXMP([&] { meta.GetProperty_Int(kTestNS, "ns:big", &i, nullptr); }, 5, "Overflow condition"));
  meta.SetProperty(kTestNS, "ns:padded", " 42\t\n", 0);
  EXPECT_TRUE(meta.GetProperty_Int(kTestNS, "ns:padded", &i, nullptr));
  EXPECT_EQ(i, 42);
  meta.SetProperty(kTestNS, "ns:tb", "true ", 0);
  EXPECT_TRUE(ThrowsXMP([&] { meta.GetProperty_Bool(kTestNS, "ns:tb", &b, nullptr); }, 4, "Invalid Boolean string"));
  meta.SetProperty(kTestNS, "ns:arr", nullptr, kXMP_PropIsArrayValue);
  EXPECT_TRUE(ThrowsXMP([&] { meta.GetProperty_Float(kTestNS, "ns:arr", &f, nullptr); }, 102, "Property must be simple"));
}

TEST_F(ClassicPropertyTest, AliasesResolveToTheirActuals) {
  meta.SetProperty(kXMP_NS_XMP, "xmp:Author", "Ann", 0);
  std::uint32_t opts = 0;
  EXPECT_EQ(Get("dc:creator", &opts, kXMP_NS_DC), "");
  EXPECT_EQ(opts, kXMP_PropIsArrayValue | kXMP_PropArrayOrdered);
  EXPECT_EQ(Get("dc:creator[1]", nullptr, kXMP_NS_DC), "Ann");
  EXPECT_EQ(Get("xmp:Author", nullptr, kXMP_NS_XMP), "Ann");
  EXPECT_TRUE(meta.DoesPropertyExist(kXMP_NS_XMP, "Authors[1]"));
  EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_XMP, "xmp:Author/?xml:lang"));
  ASSERT_EQ(meta.tree.children.size(), 1u);
  EXPECT_EQ(meta.tree.children[0]->name, kXMP_NS_DC);

  meta.SetProperty(kXMP_NS_PDF, "pdf:Title", "T", 0);
  const char *lang, *value;
  std::uint32_t langLen, valueLen;
  ASSERT_TRUE(meta.GetLocalizedText(kXMP_NS_DC, "dc:title", "", "x-default", &lang, &langLen, &value, &valueLen, &opts));
  EXPECT_EQ(std::string(lang, langLen), "x-default");
  EXPECT_EQ(std::string(value, valueLen), "T");

  meta.DeleteProperty(kXMP_NS_XMP, "xmp:Author");
  EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "dc:creator"), 0);

  // A failing creation through an alias takes back everything it made.
  meta.Erase();
  EXPECT_TRUE(ThrowsXMP([&] { meta.SetProperty(kXMP_NS_PDF, "pdf:Title[1]", "x", 0); }, 102,
                        "Indexing applied to non-array"));
  EXPECT_TRUE(meta.tree.children.empty());
  meta.SetProperty(kXMP_NS_XMP, "xmp:Authors", nullptr, kXMP_PropArrayOrdered);
  meta.DeleteProperty(kXMP_NS_XMP, "xmp:Authors");
  EXPECT_TRUE(meta.tree.children.empty());
}

}  // namespace
