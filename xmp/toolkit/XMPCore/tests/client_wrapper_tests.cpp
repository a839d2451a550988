// SPDX-License-Identifier: LicenseRef-Velvane
// The client wrappers over the C-level entries: values and texts travel both
// ways, failures come back as the toolkit's XMP_Error, references are
// counted right, and the wrapper-side guards fire before the toolkit runs.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "xmp/toolkit/public/include/XMP.hpp"

namespace {

class ClientWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SXMPMeta::Initialize()); }
  void TearDown() override { SXMPMeta::Terminate(); }
};

// Runs `call` and returns the XMP_Error it throws (id -1 when none).
std::pair<XMP_Int32, std::string> CaughtError(const std::function<void()>& call) {
  try {
    call();
  } catch (const XMP_Error& error) {
    EXPECT_FALSE(error.IsNotified());
    return {error.GetID(), error.GetErrMsg() != nullptr ? error.GetErrMsg() : ""};
  }
  return {-1, ""};
}

TEST_F(ClientWrapperTest, PropertyFormsRoundTrip) {
  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_XMP, "Label", std::string("red"));
  meta.SetStructField(kXMP_NS_XMP, "Thing", kXMP_NS_XMP, "Field", "inside");
  meta.AppendArrayItem(kXMP_NS_DC, "subject", kXMP_PropIsArrayValue, "one");
  meta.AppendArrayItem(kXMP_NS_DC, "subject", kXMP_PropIsArrayValue, std::string("two"));
  meta.SetLocalizedText(kXMP_NS_DC, "title", "x-default", "x-default", "Title");
  meta.SetQualifier(kXMP_NS_XMP, "Label", kXMP_NS_XML, "lang", "en");

  std::string value;
  XMP_OptionBits options = 0;
  EXPECT_TRUE(meta.GetProperty(kXMP_NS_XMP, "Label", &value, &options));
  EXPECT_EQ(value, "red");
  EXPECT_TRUE(meta.GetStructField(kXMP_NS_XMP, "Thing", kXMP_NS_XMP, "Field", &value, nullptr));
  EXPECT_EQ(value, "inside");
  EXPECT_TRUE(meta.GetArrayItem(kXMP_NS_DC, "subject", 2, &value, nullptr));
  EXPECT_EQ(value, "two");
  EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "subject"), 2);
  std::string language;
  EXPECT_TRUE(meta.GetLocalizedText(kXMP_NS_DC, "title", "x-default", "x-default", &language, &value, nullptr));
  EXPECT_EQ(value, "Title");
  EXPECT_EQ(language, "x-default");
  EXPECT_TRUE(meta.GetQualifier(kXMP_NS_XMP, "Label", kXMP_NS_XML, "lang", &value, nullptr));
  EXPECT_EQ(value, "en");

  EXPECT_TRUE(meta.DoesArrayItemExist(kXMP_NS_DC, "subject", 1));
  EXPECT_FALSE(meta.DoesArrayItemExist(kXMP_NS_DC, "subject", 3));
  EXPECT_TRUE(meta.DoesStructFieldExist(kXMP_NS_XMP, "Thing", kXMP_NS_XMP, "Field"));
  meta.DeleteArrayItem(kXMP_NS_DC, "subject", 1);
  EXPECT_EQ(meta.CountArrayItems(kXMP_NS_DC, "subject"), 1);
  meta.DeleteLocalizedText(kXMP_NS_DC, "title", "x-default", "x-default");
  EXPECT_FALSE(meta.GetLocalizedText(kXMP_NS_DC, "title", "x-default", "x-default", nullptr, &value, nullptr));
  meta.DeleteProperty(kXMP_NS_XMP, "Label");
  EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_XMP, "Label"));
  meta.Erase();
  EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_XMP, "Thing"));
}

TEST_F(ClientWrapperTest, TypedValuesRoundTrip) {
  SXMPMeta meta;
  meta.SetProperty_Bool(kXMP_NS_XMP, "B", true);
  meta.SetProperty_Int(kXMP_NS_XMP, "I", -42);
  meta.SetProperty_Int64(kXMP_NS_XMP, "L", 0x123456789LL);
  meta.SetProperty_Float(kXMP_NS_XMP, "F", 2.5);
  XMP_DateTimeRecord date{};
  date.year = 2024;
  date.month = 2;
  date.day = 29;
  date.hasDate = true;
  meta.SetProperty_Date(kXMP_NS_XMP, "D", date);

  bool b = false;
  XMP_Int32 i = 0;
  XMP_Int64 l = 0;
  double f = 0;
  XMP_DateTimeRecord d{};
  EXPECT_TRUE(meta.GetProperty_Bool(kXMP_NS_XMP, "B", &b, nullptr));
  EXPECT_TRUE(b);
  EXPECT_TRUE(meta.GetProperty_Int(kXMP_NS_XMP, "I", &i, nullptr));
  EXPECT_EQ(i, -42);
  EXPECT_TRUE(meta.GetProperty_Int64(kXMP_NS_XMP, "L", &l, nullptr));
  EXPECT_EQ(l, 0x123456789LL);
  EXPECT_TRUE(meta.GetProperty_Float(kXMP_NS_XMP, "F", &f, nullptr));
  EXPECT_EQ(f, 2.5);
  EXPECT_TRUE(meta.GetProperty_Date(kXMP_NS_XMP, "D", &d, nullptr));
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.day, 29);

  // A null out pointer still answers whether the property exists.
  EXPECT_TRUE(meta.GetProperty_Bool(kXMP_NS_XMP, "B", nullptr, nullptr));
  b = true;
  EXPECT_FALSE(meta.GetProperty_Bool(kXMP_NS_XMP, "Missing", &b, nullptr));
  EXPECT_TRUE(b);
}

TEST_F(ClientWrapperTest, ToolkitFailuresComeBackAsXMPError) {
  SXMPMeta meta;
  const struct {
    const char* what;
    std::function<void()> call;
    XMP_Int32 id;
    const char* message;
  } cases[] = {
      {"empty schema", [&] { meta.SetProperty("", "A", "x"); }, kXMPErr_BadSchema, "Empty schema namespace URI"},
      {"empty property name", [&] { meta.DoesPropertyExist(kXMP_NS_XMP, ""); }, kXMPErr_BadXPath,
       "Empty property name"},
      {"empty URI for a prefix", [&] { SXMPMeta::GetNamespacePrefix("", nullptr); }, kXMPErr_BadSchema,
       "Empty namespace URI"},
      {"lone allocator", [&] { SXMPMeta::Initialize([](std::size_t) -> void* { return nullptr; }, nullptr); },
       kXMPErr_BadParam, "The allocate/delete functions must be provided together or not at all"},
      {"empty conversion", [&] { SXMPUtils::ConvertToInt(""); }, kXMPErr_BadParam, "Empty string value"},
      {"docops without metadata", [&] { SXMPDocOps().OpenXMP(nullptr, "image/jpeg"); }, kXMPErr_BadParam,
       "Must pass SXMPMeta pointer"},
  };
  for (const auto& c : cases) {
    const auto [id, message] = CaughtError(c.call);
    EXPECT_EQ(id, c.id) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

TEST_F(ClientWrapperTest, GuardsRefuseNullOutputsBeforeTheToolkit) {
  SXMPMeta meta;
  const struct {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"RemoveProperties", [] { SXMPUtils::RemoveProperties(nullptr, kXMP_NS_XMP, "A", 0); },
       "Null output SXMPMeta pointer"},
      {"SeparateArrayItems", [] { SXMPUtils::SeparateArrayItems(nullptr, kXMP_NS_DC, "subject", 0, "a;b"); },
       "Null output SXMPMeta pointer"},
      {"SeparateArrayItems (string)",
       [] { SXMPUtils::SeparateArrayItems(nullptr, kXMP_NS_DC, "subject", 0, std::string("a;b")); },
       "Null output SXMPMeta pointer"},
      {"AppendProperties", [&] { SXMPUtils::AppendProperties(meta, nullptr, 0); }, "Null output SXMPMeta pointer"},
      {"DuplicateSubtree", [&] { SXMPUtils::DuplicateSubtree(meta, nullptr, kXMP_NS_XMP, "A"); },
       "Null output SXMPMeta pointer"},
      {"ApplyTemplate", [&] { SXMPUtils::ApplyTemplate(nullptr, meta, 0); }, "Null working SXMPMeta pointer"},
  };
  for (const auto& c : cases) {
    const auto [id, message] = CaughtError(c.call);
    EXPECT_EQ(id, kXMPErr_BadParam) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

TEST_F(ClientWrapperTest, CopiesShareAndClonesDoNot) {
  SXMPMeta original;
  original.SetProperty(kXMP_NS_XMP, "A", "1");

  SXMPMeta shared(original);
  SXMPMeta clone = original.Clone();
  shared.SetProperty(kXMP_NS_XMP, "A", "2");

  std::string value;
  original.GetProperty(kXMP_NS_XMP, "A", &value, nullptr);
  EXPECT_EQ(value, "2");
  clone.GetProperty(kXMP_NS_XMP, "A", &value, nullptr);
  EXPECT_EQ(value, "1");
  EXPECT_EQ(SXMPMeta(original.GetInternalRef()).GetInternalRef(), original.GetInternalRef());

  // Self-assignment must not drop the last reference before taking it again.
  SXMPMeta alone;
  alone.SetProperty(kXMP_NS_XMP, "B", "kept");
  SXMPMeta& self = alone;
  alone = self;
  EXPECT_TRUE(alone.GetProperty(kXMP_NS_XMP, "B", &value, nullptr));
  EXPECT_EQ(value, "kept");

  // Assignment drops the old object (the sanitizer build checks the leak).
  clone = original;
  EXPECT_EQ(clone.GetInternalRef(), original.GetInternalRef());
}

TEST_F(ClientWrapperTest, PacketsSerializeAndParseBack) {
  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_XMP, "Label", "line");
  std::string packet;
  meta.SerializeToBuffer(&packet);
  EXPECT_NE(packet.find("<?xpacket"), std::string::npos);
  std::string bare;
  meta.SerializeToBuffer(&bare, kXMP_OmitPacketWrapper, 0, "\r", " ", 1);
  EXPECT_EQ(bare.find("<?xpacket"), std::string::npos);
  EXPECT_NE(bare.find('\r'), std::string::npos);

  SXMPMeta parsed(packet.data(), static_cast<XMP_StringLen>(packet.size()));
  std::string value;
  EXPECT_TRUE(parsed.GetProperty(kXMP_NS_XMP, "Label", &value, nullptr));
  EXPECT_EQ(value, "line");

  // A failed parse inside the constructor leaves as the toolkit's error
  // and releases the new object (the sanitizer build checks the leak).
  const auto [id, message] = CaughtError([] { SXMPMeta bad(nullptr, 5); });
  EXPECT_EQ(id, kXMPErr_BadParam);
  EXPECT_EQ(message, "Null parse buffer");
}

// The client callback sees each notification through the trampoline; one
// that throws counts as "stop", which makes the parse fail.
TEST_F(ClientWrapperTest, ErrorCallbackDecidesWhetherParsingGoesOn) {
  struct Record {
    int calls = 0;
    XMP_ErrorSeverity severity = 99;
    XMP_Int32 cause = 0;
    std::string message;
    bool throws = false;
  };
  const XMPMeta_ErrorCallbackProc callback = [](void* context, XMP_ErrorSeverity severity, XMP_Int32 cause,
                                                XMP_StringPtr message) -> bool {
    auto* record = static_cast<Record*>(context);
    if (record->calls++ == 0) {
      record->severity = severity;
      record->cause = cause;
      record->message = message;
    }
    if (record->throws) throw std::runtime_error("client failure");
    return true;
  };
  const std::string broken = "<x:xmpmeta xmlns:x='" kXMP_NS_Meta "'><a></b></x:xmpmeta>";

  Record goOn;
  SXMPMeta lenient;
  lenient.SetErrorCallback(callback, &goOn, 0);
  lenient.ParseFromBuffer(broken.data(), static_cast<XMP_StringLen>(broken.size()));
  EXPECT_GE(goOn.calls, 1);
  EXPECT_EQ(goOn.severity, kXMPErrSev_Recoverable);
  EXPECT_EQ(goOn.cause, kXMPErr_BadXML);
  EXPECT_FALSE(goOn.message.empty());

  Record stop;
  stop.throws = true;
  SXMPMeta strict;
  strict.SetErrorCallback(callback, &stop, 0);
  const auto [id, message] = CaughtError(
      [&] { strict.ParseFromBuffer(broken.data(), static_cast<XMP_StringLen>(broken.size())); });
  EXPECT_EQ(stop.calls, 1);
  EXPECT_EQ(id, kXMPErr_BadXML);
}

TEST_F(ClientWrapperTest, NamespacesRegisterAndAnswerTheirPrefix) {
  std::string registered;
  EXPECT_TRUE(SXMPMeta::RegisterNamespace("http://example.invalid/ns/", "exq", &registered));
  EXPECT_EQ(registered, "exq:");
  std::string prefix = "untouched";
  EXPECT_TRUE(SXMPMeta::GetNamespacePrefix("http://example.invalid/ns/", &prefix));
  EXPECT_EQ(prefix, "exq:");
  prefix = "untouched";
  EXPECT_FALSE(SXMPMeta::GetNamespacePrefix("http://example.invalid/other/", &prefix));
  EXPECT_EQ(prefix, "untouched");
}

TEST_F(ClientWrapperTest, IteratorWalksChildrenOnlyWhenAsked) {
  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_XMP, "A", "1");
  meta.SetStructField(kXMP_NS_XMP, "S", kXMP_NS_XMP, "F", "2");

  auto walk = [&](XMP_OptionBits options) {
    std::string paths;
    SXMPIterator iter(meta, kXMP_NS_XMP, "", options);
    std::string ns;
    std::string path;
    while (iter.Next(&ns, &path, nullptr, nullptr)) paths += "[" + path + "]";
    return paths;
  };
  EXPECT_EQ(walk(kXMP_IterChildrenOnly), "[xmp:A][xmp:S]");
  EXPECT_EQ(walk(0), "[][xmp:A][xmp:S][xmp:S/xmp:F]");
}

TEST_F(ClientWrapperTest, UtilitiesComposeConvertAndPackage) {
  std::string text;
  SXMPUtils::ComposeArrayItemPath(kXMP_NS_DC, "subject", 2, &text);
  EXPECT_EQ(text, "subject[2]");
  SXMPUtils::ComposeStructFieldPath(kXMP_NS_XMP, "S", kXMP_NS_XMP, "F", &text);
  EXPECT_EQ(text, "S/xmp:F");
  SXMPUtils::ConvertFromBool(false, &text);
  EXPECT_EQ(text, "False");
  SXMPUtils::ConvertFromInt(-7, "", &text);
  EXPECT_EQ(text, "-7");
  EXPECT_TRUE(SXMPUtils::ConvertToBool(std::string("true")));
  EXPECT_EQ(SXMPUtils::ConvertToInt(std::string("-12")), -12);
  EXPECT_EQ(SXMPUtils::ConvertToInt64("9000000000"), 9000000000LL);

  XMP_DateTimeRecord early{};
  SXMPUtils::ConvertToDate("2020-01-01T10:00:00Z", &early);
  XMP_DateTimeRecord late{};
  SXMPUtils::ConvertToDate(std::string("2020-01-01T11:00:00+02:00"), &late);
  EXPECT_GT(SXMPUtils::CompareDateTime(early, late), 0);
  SXMPUtils::ConvertDateToUTC(&late);
  EXPECT_EQ(late.hour, 9);

  SXMPMeta meta;
  meta.SetProperty(kXMP_NS_XMP, "Label", "small");
  std::string standard;
  std::string extended = "untouched";
  std::string digest = "untouched";
  SXMPUtils::PackageForJPEG(meta, &standard, &extended, &digest);
  EXPECT_NE(standard.find("small"), std::string::npos);
  EXPECT_TRUE(extended.empty());
  EXPECT_TRUE(digest.empty());

  SXMPMeta copy;
  SXMPUtils::DuplicateSubtree(meta, &copy, kXMP_NS_XMP, "Label", kXMP_NS_XMP, "Copied");
  EXPECT_TRUE(copy.DoesPropertyExist(kXMP_NS_XMP, "Copied"));
  SXMPUtils::RemoveProperties(&copy, kXMP_NS_XMP, nullptr, kUtil_IncludeInternal);
  EXPECT_FALSE(copy.DoesPropertyExist(kXMP_NS_XMP, "Copied"));
}

}  // namespace
