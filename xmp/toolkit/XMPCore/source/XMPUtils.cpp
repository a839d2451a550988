// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPCore/source/XMPUtils.hpp"

#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "xmp/toolkit/XMPCore/source/XMPCore_Impl.hpp"
#include "xmp/toolkit/XMPCore/source/XMPCore_Services.hpp"

namespace {

// The "C" locale, made once; used per call so the process locale (and the
// locale other threads see) is never touched.
locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Formats under the "C" locale on this thread only.
class ScopedCLocale {
 public:
  ScopedCLocale() : previous_(uselocale(CLocale())) {}
  ~ScopedCLocale() { uselocale(previous_); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_;
};

enum class FormatKind { Int, Int64, Float };

// A caller's format reaches snprintf with our value: it must hold exactly one
// conversion of the value's type, or the call would read arguments that do
// not exist.
bool FormatFits(const char* format, FormatKind kind) {
  int conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    std::string length;
    while (*p == 'l' || *p == 'h' || *p == 'L' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'q') length += *p++;
    if (*p == '\0') return false;
    bool ok = false;
    switch (kind) {
      case FormatKind::Int:
        ok = length.empty() && std::strchr("diouxX", *p) != nullptr;
        break;
      case FormatKind::Int64:
        ok = length == "ll" && std::strchr("diouxX", *p) != nullptr;
        break;
      case FormatKind::Float:
        ok = (length.empty() || length == "l") && std::strchr("fFeEgGaA", *p) != nullptr;
        break;
    }
    if (!ok) return false;
    ++conversions;
  }
  return conversions == 1;
}

template <typename T>
void FormatValue(T value, const char* format, const char* defaultFormat, FormatKind kind, std::size_t limit,
                 std::string* out) {
  const char* fmt = (format == nullptr || *format == '\0') ? defaultFormat : format;
  if (!FormatFits(fmt, kind)) XMP_ThrowError(kXMPErr_BadParam, "Invalid format string");
  char buffer[64];
  int written;
  {
    ScopedCLocale cLocale;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    written = std::snprintf(buffer, limit + 1, fmt, value);
#pragma GCC diagnostic pop
  }
  if (written < 0) XMP_ThrowError(kXMPErr_BadParam, "Invalid format string");
  out->assign(buffer);
}

void CheckNotEmpty(const char* text) {
  if (text == nullptr || *text == '\0') XMP_ThrowError(kXMPErr_BadValue, "Empty convert-from string");
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads a whole integer text into a value of `bits` width (32 or 64).
std::int64_t ReadInteger(const char* text, unsigned bits) {
  CheckNotEmpty(text);
  const std::uint64_t unsignedMax = (bits == 64) ? std::numeric_limits<std::uint64_t>::max()
                                                 : std::numeric_limits<std::uint32_t>::max();
  const char* p = text;

  if (p[0] == '0' && p[1] == 'x') {
    p += 2;
    std::uint64_t value = 0;
    int digits = 0;
    for (int d; (d = HexDigit(*p)) >= 0; ++p, ++digits) {
      if (value > (unsignedMax >> 4)) XMP_ThrowError(kXMPErr_BadParam, "Invalid integer string");
      value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    if (digits == 0 || *p != '\0') XMP_ThrowError(kXMPErr_BadParam, "Invalid integer string");
    if (bits == 32) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int64_t>(value);
  }

  while (IsCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  const std::uint64_t limit = (unsignedMax >> 1) + (negative ? 1 : 0);
  std::uint64_t value = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
    const auto d = static_cast<std::uint64_t>(*p - '0');
    if (value > (limit - d) / 10) XMP_ThrowError(kXMPErr_BadParam, "Invalid integer string");
    value = value * 10 + d;
  }
  if (digits == 0 || *p != '\0') XMP_ThrowError(kXMPErr_BadParam, "Invalid integer string");
  if (negative) return (value == (std::uint64_t{1} << 63)) ? std::numeric_limits<std::int64_t>::min()
                                                           : -static_cast<std::int64_t>(value);
  return static_cast<std::int64_t>(value);
}

}  // namespace

// ---------------------------------------------------------------------------

bool XMPUtils::Initialize() {
  if (sWhitespaceSet == nullptr) sWhitespaceSet = new std::string(" \t\n\r");
  return true;
}

void XMPUtils::Terminate() {
  delete sWhitespaceSet;
  sWhitespaceSet = nullptr;
}

void XMPUtils::ComposeArrayItemPath(const char* schemaNS, const char* arrayName, std::int32_t itemIndex,
                                    std::string* fullPath) {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, arrayName, &path);
  if (itemIndex < -1) XMP_ThrowError(kXMPErr_BadParam, "Array index out of bounds");
  std::string result(arrayName);
  if (itemIndex == -1) {
    result += "[last()]";
  } else {
    result += '[';
    result += std::to_string(itemIndex);
    result += ']';
  }
  fullPath->swap(result);
}

namespace {

void ComposeNamedChild(const char* schemaNS, const char* parentPath, const char* childNS, const char* childName,
                       const char* separator, const char* notSimpleMessage, std::string* fullPath) {
  XMP_ExpandedXPath path;
  ParseXPath(schemaNS, parentPath, &path);
  XMP_ExpandedXPath childPath;
  ParseXPath(childNS, childName, &childPath);
  if (childPath.size() != 2) XMP_ThrowError(kXMPErr_BadXPath, notSimpleMessage);
  std::string result(parentPath);
  result += separator;
  result += childPath[1].text;
  fullPath->swap(result);
}

}  // namespace

void XMPUtils::ComposeStructFieldPath(const char* schemaNS, const char* structName, const char* fieldNS,
                                      const char* fieldName, std::string* fullPath) {
  ComposeNamedChild(schemaNS, structName, fieldNS, fieldName, "/", "The fieldName must be simple", fullPath);
}

void XMPUtils::ComposeQualifierPath(const char* schemaNS, const char* propName, const char* qualNS,
                                    const char* qualName, std::string* fullPath) {
  ComposeNamedChild(schemaNS, propName, qualNS, qualName, "/?", "The qualifier name must be simple", fullPath);
}

void XMPUtils::ConvertFromBool(bool binValue, std::string* strValue) { strValue->assign(binValue ? "True" : "False"); }

void XMPUtils::ConvertFromInt(std::int32_t binValue, const char* format, std::string* strValue) {
  FormatValue(binValue, format, "%d", FormatKind::Int, 31, strValue);
}

void XMPUtils::ConvertFromInt64(std::int64_t binValue, const char* format, std::string* strValue) {
  FormatValue(static_cast<long long>(binValue), format, "%lld", FormatKind::Int64, 31, strValue);
}

void XMPUtils::ConvertFromFloat(double binValue, const char* format, std::string* strValue) {
  FormatValue(binValue, format, "%f", FormatKind::Float, 63, strValue);
}

bool XMPUtils::ConvertToBool(const char* strValue) {
  CheckNotEmpty(strValue);
  std::string lower(strValue);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (lower == "true" || lower == "t" || lower == "1") return true;
  if (lower == "false" || lower == "f" || lower == "0") return false;
  XMP_ThrowError(kXMPErr_BadParam, "Invalid Boolean string");
}

std::int32_t XMPUtils::ConvertToInt(const char* strValue) { return static_cast<std::int32_t>(ReadInteger(strValue, 32)); }

std::int64_t XMPUtils::ConvertToInt64(const char* strValue) { return ReadInteger(strValue, 64); }

double XMPUtils::ConvertToFloat(const char* strValue) {
  CheckNotEmpty(strValue);
  char* end = nullptr;
  const int savedErrno = errno;
  errno = 0;
  const double result = strtod_l(strValue, &end, CLocale());
  const bool rangeError = (errno == ERANGE);
  errno = savedErrno;
  if (rangeError || end == strValue || *end != '\0') XMP_ThrowError(kXMPErr_BadParam, "Invalid float string");
  return result;
}

void XMPUtils::TrimSpaces(std::string* value) {
  const char* set = (sWhitespaceSet != nullptr) ? sWhitespaceSet->c_str() : " \t\n\r";
  const std::size_t first = value->find_first_not_of(set);
  if (first == std::string::npos) {
    value->clear();
    return;
  }
  const std::size_t last = value->find_last_not_of(set);
  value->erase(last + 1);
  value->erase(0, first);
}
