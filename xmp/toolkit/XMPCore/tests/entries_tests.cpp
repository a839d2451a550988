// SPDX-License-Identifier: LicenseRef-Velvane

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "xmp/toolkit/XMPCore/tests/entries_support.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPDocOps.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPIterator.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPMeta.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPUtils.hpp"

namespace {

constexpr const char* kDC = kXMP_NS_DC;

void BadAllocSetter(void*, const char*, std::uint32_t) { throw std::bad_alloc(); }
void IntSetter(void*, const char*, std::uint32_t) { throw 42; }

// Every bad argument comes back as an error record, never as an exception,
// and no text is handed out.
TEST_P(EntriesTest, BadArgumentsGiveErrorRecords) {
  std::string out;
  XMP_DateTimeRecord date{};
  struct Case {
    const char* name;
    std::function<void(WXMP_Result*)> call;
    XMP_Uns32 id;
    const char* message;
  } const cases[] = {
      {"get, null schema and empty name",
       [&](WXMP_Result* r) { WXMPMeta_GetProperty(meta_, nullptr, "", &out, nullptr, CountingSetter, r); }, 101,
       "Empty schema namespace URI"},
      {"get, empty name", [&](WXMP_Result* r) { WXMPMeta_GetProperty(meta_, kDC, "", &out, nullptr, CountingSetter, r); },
       102, "Empty property name"},
      {"array item", [&](WXMP_Result* r) { WXMPMeta_GetArrayItem(meta_, kDC, nullptr, 1, &out, nullptr, CountingSetter, r); },
       102, "Empty array name"},
      {"struct field",
       [&](WXMP_Result* r) { WXMPMeta_GetStructField(meta_, kDC, "s", "", "f", &out, nullptr, CountingSetter, r); }, 101,
       "Empty field namespace URI"},
      {"struct name", [&](WXMP_Result* r) { WXMPMeta_SetStructField(meta_, kDC, "", kDC, "f", "v", 0, r); }, 102,
       "Empty struct name"},
      {"qualifier name", [&](WXMP_Result* r) { WXMPMeta_SetQualifier(meta_, kDC, "format", kDC, "", "v", 0, r); }, 102,
       "Empty qualifier name"},
      {"specific language",
       [&](WXMP_Result* r) {
         WXMPMeta_GetLocalizedText(meta_, kDC, "title", nullptr, "", &out, &out, nullptr, CountingSetter, r);
       },
       4, "Empty specific language"},
      {"bad path from the operation", [&](WXMP_Result* r) { WXMPMeta_SetProperty(meta_, kDC, "a[", "v", 0, r); }, 102,
       nullptr},
      {"register namespace", [&](WXMP_Result* r) { WXMPMeta_RegisterNamespace("", "p", &out, CountingSetter, r); }, 101,
       "Empty namespace URI"},
      {"initialize with one allocator", [&](WXMP_Result* r) { WXMPMeta_Initialize([](std::size_t) -> void* { return nullptr; }, nullptr, r); },
       4, "The allocate/delete functions must be provided together or not at all"},
      {"iteration kind", [&](WXMP_Result* r) { WXMPIterator_Create(meta_, nullptr, nullptr, 0x1, r); }, 103,
       "Unsupported iteration kind"},
      {"separate into nothing", [&](WXMP_Result* r) { WXMPUtils_SeparateArrayItems(nullptr, kDC, "x", 0, "a", r); }, 4,
       "Output XMP pointer is null"},
      {"catenate, bad separator",
       [&](WXMP_Result* r) { WXMPUtils_CatenateArrayItems(meta_, kDC, "subject", ",", nullptr, 0, &out, CountingSetter, r); },
       4, "Separator can have only spaces and one semicolon"},
      {"append onto itself", [&](WXMP_Result* r) { WXMPUtils_AppendProperties(meta_, meta_, 0, r); }, 4,
       "Source and destination XMP must differ"},
      {"template onto itself", [&](WXMP_Result* r) { WXMPUtils_ApplyTemplate(meta_, meta_, 0, r); }, 4,
       "Template and destination XMP must differ"},
      {"duplicate, no source root",
       [&](WXMP_Result* r) { WXMPUtils_DuplicateSubtree(meta_, meta_, kDC, "", nullptr, nullptr, 0, r); }, 102,
       "Empty source root name"},
      {"remove name without namespace", [&](WXMP_Result* r) { WXMPUtils_RemoveProperties(meta_, nullptr, "dc:format", 0, r); },
       4, "Property name requires schema namespace"},
      {"convert empty", [&](WXMP_Result* r) { WXMPUtils_ConvertToInt(nullptr, r); }, 4, "Empty string value"},
      {"convert garbage", [&](WXMP_Result* r) { WXMPUtils_ConvertToBool("maybe", r); }, 4, "Invalid Boolean string"},
      {"null date", [&](WXMP_Result* r) { WXMPUtils_CurrentDateTime(nullptr, r); }, 4, "Null output date"},
      {"bad date text", [&](WXMP_Result* r) { WXMPUtils_ConvertToDate("", &date, r); }, 5, nullptr},
      {"setter throws bad_alloc",
       [&](WXMP_Result* r) { WXMPMeta_GetProperty(meta_, kDC, "format", &out, nullptr, BadAllocSetter, r); }, 13, nullptr},
      {"setter throws an int",
       [&](WXMP_Result* r) { WXMPMeta_GetProperty(meta_, kDC, "format", &out, nullptr, IntSetter, r); }, 14,
       "Caught unknown exception"},
  };
  for (const Case& c : cases) {
    WXMP_Result r{};
    gSetterCalls = 0;
    c.call(&r);
    ASSERT_NE(r.message, nullptr) << c.name;
    EXPECT_EQ(r.int32Result, c.id) << c.name;
    if (c.message != nullptr) {
      EXPECT_STREQ(r.message, c.message) << c.name;
    }
    const bool xmpError = c.id != 13 && c.id != 14;
    EXPECT_EQ(r.pointerResult != nullptr, xmpError) << c.name;
    if (xmpError) {
      EXPECT_STREQ(static_cast<const char*>(r.pointerResult), "XMP") << c.name;
    }
    EXPECT_EQ(gSetterCalls, 0) << c.name;
  }
}

TEST_P(EntriesTest, ResultsAndSetterCalls) {
  std::string value = "unchanged";
  WXMP_Result r{};
  WXMPMeta_GetProperty(meta_, kDC, "format", &value, nullptr, CountingSetter, &r);
  EXPECT_EQ(r.message, nullptr);
  EXPECT_EQ(r.int32Result, 1u);
  EXPECT_EQ(value, "image/jpeg");

  // Missing property: no setter call, typed value untouched.
  r = WXMP_Result{};
  gSetterCalls = 0;
  WXMPMeta_GetProperty(meta_, kDC, "rights", &value, nullptr, CountingSetter, &r);
  EXPECT_EQ(r.message, nullptr);
  EXPECT_EQ(r.int32Result, 0u);
  EXPECT_EQ(gSetterCalls, 0);
  XMP_Bool flag = 7;
  WXMPMeta_GetProperty_Bool(meta_, kDC, "rights", &flag, nullptr, &r);
  EXPECT_EQ(flag, 7);

  // A null client string still runs the operation.
  r = WXMP_Result{};
  WXMPMeta_GetProperty(meta_, kDC, "format", nullptr, nullptr, CountingSetter, &r);
  EXPECT_EQ(r.int32Result, 1u);
  EXPECT_EQ(gSetterCalls, 0);

  r = WXMP_Result{};
  WXMPMeta_GetDOMMetadata(meta_, &r);
  if (GetParam()) {
    EXPECT_EQ(r.message, nullptr);
    EXPECT_NE(r.pointerResult, nullptr);
  } else {
    EXPECT_STREQ(r.message, "Not Available");
    EXPECT_EQ(r.pointerResult, nullptr);
  }
  EXPECT_EQ(r.int32Result, 0u);

  r = WXMP_Result{};
  WXMPUtils_ConvertToInt64("-12345678901", &r);
  EXPECT_EQ(r.int64Result, -12345678901LL);

  std::string cated;
  r = WXMP_Result{};
  WXMPMeta_AppendArrayItem(meta_, kDC, "subject", 0, "b c", 0, &r);
  WXMPUtils_CatenateArrayItems(meta_, kDC, "subject", nullptr, nullptr, 0, &cated, SetStdString, &r);
  EXPECT_EQ(r.message, nullptr);
  EXPECT_EQ(cated, "a; b c");
}

TEST_P(EntriesTest, IteratorEntriesDeliverAllThreeTexts) {
  WXMP_Result r{};
  WXMPIterator_Create(meta_, kDC, "subject", 0, &r);
  ASSERT_EQ(r.message, nullptr);
  auto iter = static_cast<XMPIteratorRef>(r.pointerResult);
  std::string schema, path, value;
  XMP_OptionBits options = 0;
  WXMPIterator_Next(iter, &schema, &path, &value, &options, SetStdString, &r);
  EXPECT_EQ(r.int32Result, 1u);
  EXPECT_EQ(path, "dc:subject");
  WXMPIterator_Next(iter, &schema, &path, &value, nullptr, SetStdString, &r);
  EXPECT_EQ(schema, kDC);
  EXPECT_EQ(path, "dc:subject[1]");
  EXPECT_EQ(value, "a");
  WXMPIterator_Next(iter, &schema, &path, &value, nullptr, SetStdString, &r);
  EXPECT_EQ(r.int32Result, 0u);
  WXMPIterator_Release(iter);
}

TEST_P(EntriesTest, CloneStartsWithoutReferences) {
  WXMP_Result r{};
  WXMPMeta_Clone(meta_, 0, &r);
  ASSERT_EQ(r.message, nullptr);
  auto clone = static_cast<XMPMetaRef>(r.pointerResult);
  EXPECT_EQ(reinterpret_cast<XMPMeta*>(clone)->clientRefs, 0);
  EXPECT_EQ(Prop(*reinterpret_cast<XMPMeta*>(clone), kDC, "format"), "image/jpeg");
  WXMPMeta_Release(clone);  // destroyed although never added to; checked by the sanitizer build
  WXMPMeta_AddRef(meta_);
  WXMPMeta_Release(meta_);
  EXPECT_EQ(reinterpret_cast<XMPMeta*>(meta_)->clientRefs, 1);
}

INSTANTIATE_TEST_SUITE_P(Classic, EntriesTest, ::testing::Values(false));

}  // namespace
