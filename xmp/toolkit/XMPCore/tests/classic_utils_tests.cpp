// SPDX-License-Identifier: LicenseRef-Velvane

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "xmp/toolkit/XMPCore/tests/classic_support.hpp"

namespace {

class ClassicUtilsTest : public ClassicTest {};

TEST_F(ClassicUtilsTest, ComposingPaths) {
  std::string path;
  XMPUtils::ComposeArrayItemPath(kTestNS, "ns:a", 3, &path);
  EXPECT_EQ(path, "ns:a[3]");
  XMPUtils::ComposeArrayItemPath(kTestNS, "ns:a", -1, &path);
  EXPECT_EQ(path, "ns:a[last()]");
  XMPUtils::ComposeArrayItemPath(kTestNS, "ns:a", 0, &path);
  EXPECT_EQ(path, "ns:a[0]");
  path = "kept";
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ComposeArrayItemPath(kTestNS, "ns:a", -2, &path); }, 4, "Array index out of bounds"));
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ComposeArrayItemPath(kTestNS, "ns:a[", 1, &path); }, 102,
                        "Missing ']' or '=' for array index"));
  EXPECT_EQ(path, "kept");

  XMPUtils::ComposeStructFieldPath(kTestNS, "ns:s", kOtherNS, "f", &path);
  EXPECT_EQ(path, "ns:s/other:f");
  XMPUtils::ComposeStructFieldPath(kTestNS, "ns:s[2]", kOtherNS, "other:f", &path);
  EXPECT_EQ(path, "ns:s[2]/other:f");
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ComposeStructFieldPath(kTestNS, "ns:s", kOtherNS, "f/other:g", &path); }, 102,
                        "The fieldName must be simple"));
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ComposeStructFieldPath(kTestNS, "ns:s", kOtherNS, "ns:f", &path); }, 101,
                        "Schema namespace URI and prefix mismatch"));

  XMPUtils::ComposeQualifierPath(kTestNS, "ns:p", kXMP_NS_XML, "lang", &path);
  EXPECT_EQ(path, "ns:p/?xml:lang");
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ComposeQualifierPath(kTestNS, "ns:p", kOtherNS, "q[1]", &path); }, 102,
                        "The qualifier name must be simple"));
}

TEST_F(ClassicUtilsTest, BooleanTexts) {
  const std::pair<const char*, bool> good[] = {{"TRUE", true}, {"T", true}, {"1", true}, {"true", true},
                                               {"False", false}, {"f", false}, {"0", false}};
  for (const auto& [text, value] : good) EXPECT_EQ(XMPUtils::ConvertToBool(text), value) << text;
  for (const char* bad : {"yes", " true", "true ", "2"}) {
    EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertToBool(bad); }, 4, "Invalid Boolean string")) << bad;
  }
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertToBool(""); }, 5, "Empty convert-from string"));
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertToBool(nullptr); }, 5, "Empty convert-from string"));
  std::string s;
  XMPUtils::ConvertFromBool(false, &s);
  EXPECT_EQ(s, "False");
}

TEST_F(ClassicUtilsTest, IntegerTexts) {
  const std::pair<const char*, std::int64_t> good32[] = {
      {"0x1F", 31}, {"-17", -17}, {" 12", 12}, {"+5", 5}, {"0xFFFFFFFF", -1},
      {"2147483647", 2147483647}, {"-2147483648", -2147483648LL}, {"007", 7}};
  for (const auto& [text, value] : good32) EXPECT_EQ(XMPUtils::ConvertToInt(text), value) << text;
  for (const char* bad : {"0X1F", "12 ", "1.5", "abc", "-", "0x", "0x1G", "2147483648", "0x100000000", " "}) {
    EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertToInt(bad); }, 4, "Invalid integer string")) << bad;
  }
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertToInt(""); }, 5, "Empty convert-from string"));

  EXPECT_EQ(XMPUtils::ConvertToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(XMPUtils::ConvertToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(XMPUtils::ConvertToInt64("0xFFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(XMPUtils::ConvertToInt64("3000000000"), 3000000000LL);
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertToInt64("9223372036854775808"); }, 4, "Invalid integer string"));
}

TEST_F(ClassicUtilsTest, FormattingNumbers) {
  struct Case {
    std::string (*format)();
    const char* expected;
  } cases[] = {
      {[] { std::string s; XMPUtils::ConvertFromInt(-42, "", &s); return s; }, "-42"},
      {[] { std::string s; XMPUtils::ConvertFromInt(255, "%04X", &s); return s; }, "00FF"},
      {[] { std::string s; XMPUtils::ConvertFromInt64(-9000000000LL, "", &s); return s; }, "-9000000000"},
      {[] { std::string s; XMPUtils::ConvertFromFloat(1.5, "", &s); return s; }, "1.500000"},
      {[] { std::string s; XMPUtils::ConvertFromFloat(0.25, "%.1e", &s); return s; }, "2.5e-01"},
      {[] { std::string s; XMPUtils::ConvertFromInt(7, "x%dx%%", &s); return s; }, "x7x%"},
      {[] { std::string s; XMPUtils::ConvertFromInt(1, "%030d-tail", &s); return s; }, "000000000000000000000000000001-"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format(), c.expected);

  std::string s = "kept";
  for (const char* bad : {"%s", "%d%d", "plain", "%lld", "%"}) {
    EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertFromInt(1, bad, &s); }, 4, "Invalid format string")) << bad;
  }
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertFromInt64(1, "%d", &s); }, 4, "Invalid format string"));
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertFromFloat(1, "%d", &s); }, 4, "Invalid format string"));
  EXPECT_EQ(s, "kept");
}

TEST_F(ClassicUtilsTest, FloatTexts) {
  const std::pair<const char*, double> good[] = {{"1.5", 1.5}, {" -2e3", -2000.0}, {"0x10", 16.0}, {"+.5", 0.5}};
  for (const auto& [text, value] : good) EXPECT_EQ(XMPUtils::ConvertToFloat(text), value) << text;
  EXPECT_TRUE(std::isinf(XMPUtils::ConvertToFloat("inf")));
  EXPECT_TRUE(std::isnan(XMPUtils::ConvertToFloat("nan")));
  for (const char* bad : {"1,5", "1.5 ", "1e999", "x", "."}) {
    EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertToFloat(bad); }, 4, "Invalid float string")) << bad;
  }
  EXPECT_TRUE(ThrowsXMP([&] { XMPUtils::ConvertToFloat(""); }, 5, "Empty convert-from string"));
}

TEST_F(ClassicUtilsTest, TrimmingSpaces) {
  const std::pair<const char*, const char*> cases[] = {
      {" \t a b \r\n", "a b"}, {"\t\n\r ", ""}, {"", ""}, {"x", "x"}, {"\fx\f", "\fx\f"}};
  for (const auto& [in, out] : cases) {
    std::string s = in;
    XMPUtils::TrimSpaces(&s);
    EXPECT_EQ(s, out);
  }
}

// Number texts must not follow the process locale. The test builds a locale
// whose decimal point is a comma (compiled into a private folder, so the
// machine's set of locales is not touched) and converts under it.
class ClassicLocaleTest : public ClassicTest {
 protected:
  void SetUp() override {
    ClassicTest::SetUp();
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vv_classic_locale_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) {
      ::setenv("LOCPATH", dir.c_str(), 1);
      haveCommaLocale_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    dir_ = dir;
  }
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ClassicTest::TearDown();
  }
  bool haveCommaLocale_ = false;
  std::filesystem::path dir_;
};

TEST_F(ClassicLocaleTest, ConversionsIgnoreTheProcessLocale) {
  if (!haveCommaLocale_) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "no decimal-comma locale (run scripts/install-deps)";
    GTEST_SKIP() << "no way to build a decimal-comma locale here (localedef and locale sources)";
  }
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

  EXPECT_EQ(XMPUtils::ConvertToFloat("1.5"), 1.5);
  EXPECT_TRUE(ThrowsXMP([] { XMPUtils::ConvertToFloat("1,5"); }, 4, "Invalid float string"));
  std::string s;
  XMPUtils::ConvertFromFloat(1.5, "", &s);
  EXPECT_EQ(s, "1.500000");
  XMPUtils::ConvertFromFloat(2.25, "%.2f", &s);
  EXPECT_EQ(s, "2.25");

  XMPMeta meta;
  meta.SetProperty_Float(kTestNS, "ns:f", 0.5, 0);
  double f = 0;
  ASSERT_TRUE(meta.GetProperty_Float(kTestNS, "ns:f", &f, nullptr));
  EXPECT_EQ(f, 0.5);

  // The process locale is the same afterwards.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
  EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",");
}

}  // namespace
