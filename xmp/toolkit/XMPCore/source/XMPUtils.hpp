// SPDX-License-Identifier: LicenseRef-Velvane
// Path composition and value conversions of the classic core.

#ifndef VV_XMPUTILS_HPP
#define VV_XMPUTILS_HPP

#include <cstdint>
#include <string>

/// Static utilities. All are reentrant; none changes the process locale, and
/// number texts always use '.' as the decimal point whatever the locale is.
/// Every failure is an XMP_Error; a failing call leaves its output alone.
class XMPUtils {
 public:
  /// Creates the process-wide whitespace set if it does not exist. Always true.
  static bool Initialize();
  /// Deletes the whitespace set.
  static void Terminate();

  /// Path of item `itemIndex` (1-based, -1 for "[last()]") of an array.
  /// Throws the path errors of the array path and 4 "Array index out of
  /// bounds" for indexes below -1. Index 0 is composed unchanged.
  static void ComposeArrayItemPath(const char* schemaNS, const char* arrayName, std::int32_t itemIndex,
                                   std::string* fullPath);
  /// Path of a structure field; the field name gets the field namespace's
  /// registered prefix. Throws 102 "The fieldName must be simple".
  static void ComposeStructFieldPath(const char* schemaNS, const char* structName, const char* fieldNS,
                                     const char* fieldName, std::string* fullPath);
  /// Path of a qualifier ("/?prefix:name"). Throws 102 "The qualifier name
  /// must be simple".
  static void ComposeQualifierPath(const char* schemaNS, const char* propName, const char* qualNS,
                                   const char* qualName, std::string* fullPath);

  /// "True" or "False".
  static void ConvertFromBool(bool binValue, std::string* strValue);
  /// Formats with a printf format holding exactly one conversion for the
  /// type ("%d", "%lld" and "%f" when empty). Results are cut to 31 bytes
  /// (integers) and 63 bytes (float). Throws 4 "Invalid format string" for a
  /// format with no conversion, several, or one of another type.
  static void ConvertFromInt(std::int32_t binValue, const char* format, std::string* strValue);
  static void ConvertFromInt64(std::int64_t binValue, const char* format, std::string* strValue);
  static void ConvertFromFloat(double binValue, const char* format, std::string* strValue);

  /// "true", "t", "1" / "false", "f", "0" in any ASCII case. Throws
  /// 5 "Empty convert-from string" and 4 "Invalid Boolean string".
  static bool ConvertToBool(const char* strValue);
  /// Decimal (leading white space and a sign accepted) or "0x" hexadecimal,
  /// with nothing after the number. Hexadecimal is read as an unsigned
  /// number of the width and kept bit for bit. Throws 5 "Empty convert-from
  /// string" and 4 "Invalid integer string" (also for numbers beyond the
  /// width).
  static std::int32_t ConvertToInt(const char* strValue);
  static std::int64_t ConvertToInt64(const char* strValue);
  /// C-locale number syntax. Throws 5 "Empty convert-from string" and
  /// 4 "Invalid float string" (trailing characters, range errors).
  static double ConvertToFloat(const char* strValue);

  /// Strips space, tab, line feed and carriage return from both ends.
  static void TrimSpaces(std::string* value);
};

#endif  // VV_XMPUTILS_HPP
