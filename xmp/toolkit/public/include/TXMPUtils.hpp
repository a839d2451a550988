// SPDX-License-Identifier: LicenseRef-Velvane
// Client wrapper of the toolkit's static utilities: path composition, value
// conversions, JPEG packaging and bulk property operations.

#ifndef VV_TXMPUTILS_HPP
#define VV_TXMPUTILS_HPP

#include "xmp/toolkit/public/include/TXMPMeta.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPUtils.hpp"

/// Every member throws `XMP_Error` with the toolkit's id and message when the
/// entry reports a failure. The members that modify a metadata object refuse
/// a null one themselves, before calling the toolkit (id 4). Thread rules are
/// the toolkit's (see the entries' lock order).
template <class tStringObj>
class TXMPUtils {
 public:
  using Meta = TXMPMeta<tStringObj>;

  // ---- Paths.

  static void ComposeArrayItemPath(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex,
                                   tStringObj* fullPath) {
    Call(WXMPUtils_ComposeArrayItemPath, schemaNS, arrayName, itemIndex, static_cast<void*>(fullPath),
         &XMP_AssignString<tStringObj>);
  }
  static void ComposeStructFieldPath(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                     XMP_StringPtr fieldName, tStringObj* fullPath) {
    Call(WXMPUtils_ComposeStructFieldPath, schemaNS, structName, fieldNS, fieldName, static_cast<void*>(fullPath),
         &XMP_AssignString<tStringObj>);
  }

  // ---- Value conversions.

  static void ConvertFromBool(bool binValue, tStringObj* strValue) {
    Call(WXMPUtils_ConvertFromBool, static_cast<XMP_Bool>(binValue), static_cast<void*>(strValue),
         &XMP_AssignString<tStringObj>);
  }
  /// `format` is a printf format for the value; null or empty: the default.
  static void ConvertFromInt(XMP_Int32 binValue, XMP_StringPtr format, tStringObj* strValue) {
    Call(WXMPUtils_ConvertFromInt, binValue, format, static_cast<void*>(strValue), &XMP_AssignString<tStringObj>);
  }
  static void ConvertFromInt64(XMP_Int64 binValue, XMP_StringPtr format, tStringObj* strValue) {
    Call(WXMPUtils_ConvertFromInt64, binValue, format, static_cast<void*>(strValue),
         &XMP_AssignString<tStringObj>);
  }
  static void ConvertFromFloat(double binValue, XMP_StringPtr format, tStringObj* strValue) {
    Call(WXMPUtils_ConvertFromFloat, binValue, format, static_cast<void*>(strValue),
         &XMP_AssignString<tStringObj>);
  }
  static void ConvertFromDate(const XMP_DateTimeRecord& binValue, tStringObj* strValue) {
    Call(WXMPUtils_ConvertFromDate, &binValue, static_cast<void*>(strValue), &XMP_AssignString<tStringObj>);
  }
  static bool ConvertToBool(const tStringObj& strValue) {
    return Result(WXMPUtils_ConvertToBool, strValue.c_str()).int32Result != 0;
  }
  static XMP_Int32 ConvertToInt(XMP_StringPtr strValue) {
    return static_cast<XMP_Int32>(Result(WXMPUtils_ConvertToInt, strValue).int32Result);
  }
  static XMP_Int32 ConvertToInt(const tStringObj& strValue) { return ConvertToInt(strValue.c_str()); }
  static XMP_Int64 ConvertToInt64(XMP_StringPtr strValue) {
    return Result(WXMPUtils_ConvertToInt64, strValue).int64Result;
  }
  static XMP_Int64 ConvertToInt64(const tStringObj& strValue) { return ConvertToInt64(strValue.c_str()); }
  static void ConvertToDate(XMP_StringPtr strValue, XMP_DateTimeRecord* binValue) {
    Call(WXMPUtils_ConvertToDate, strValue, binValue);
  }
  static void ConvertToDate(const tStringObj& strValue, XMP_DateTimeRecord* binValue) {
    ConvertToDate(strValue.c_str(), binValue);
  }
  /// Current local time with its zone (id 11 when the clock fails).
  static void CurrentDateTime(XMP_DateTimeRecord* time) { Call(WXMPUtils_CurrentDateTime, time); }
  static void ConvertDateToUTC(XMP_DateTimeRecord* time) { Call(WXMPUtils_ConvertToUTCTime, time); }
  /// Negative, zero or positive as `left` is before, equal to or after `right`.
  static XMP_Int32 CompareDateTime(const XMP_DateTimeRecord& left, const XMP_DateTimeRecord& right) {
    return static_cast<XMP_Int32>(Result(WXMPUtils_CompareDateTime, &left, &right).int32Result);
  }

  // ---- JPEG packaging.

  /// Splits `xmpObj` into a standard packet of at most 65000 bytes, the
  /// extended XMP and its digest (both empty when everything fits).
  static void PackageForJPEG(const Meta& xmpObj, tStringObj* standardXMP, tStringObj* extendedXMP,
                             tStringObj* extendedDigest) {
    Call(WXMPUtils_PackageForJPEG, xmpObj.GetInternalRef(), static_cast<void*>(standardXMP),
         static_cast<void*>(extendedXMP), static_cast<void*>(extendedDigest), &XMP_AssignString<tStringObj>);
  }
  /// Merges the extended properties back into `fullXMP`.
  static void MergeFromJPEG(Meta* fullXMP, const Meta& extendedXMP) {
    Call(WXMPUtils_MergeFromJPEG, fullXMP != nullptr ? fullXMP->GetInternalRef() : nullptr,
         extendedXMP.GetInternalRef());
  }

  // ---- Array texts.

  static void CatenateArrayItems(const Meta& xmpObj, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                 XMP_StringPtr separator, XMP_StringPtr quotes, XMP_OptionBits options,
                                 tStringObj* catedStr) {
    Call(WXMPUtils_CatenateArrayItems, xmpObj.GetInternalRef(), schemaNS, arrayName, separator, quotes, options,
         static_cast<void*>(catedStr), &XMP_AssignString<tStringObj>);
  }
  static void SeparateArrayItems(Meta* xmpObj, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                 XMP_OptionBits options, XMP_StringPtr catedStr) {
    RequireOutput(xmpObj);
    Call(WXMPUtils_SeparateArrayItems, xmpObj->GetInternalRef(), schemaNS, arrayName, options, catedStr);
  }
  static void SeparateArrayItems(Meta* xmpObj, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                 XMP_OptionBits options, const tStringObj& catedStr) {
    SeparateArrayItems(xmpObj, schemaNS, arrayName, options, catedStr.c_str());
  }

  // ---- Bulk operations.

  static void ApplyTemplate(Meta* workingXMP, const Meta& templateXMP, XMP_OptionBits actionOptions) {
    if (workingXMP == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null working SXMPMeta pointer");
    Call(WXMPUtils_ApplyTemplate, workingXMP->GetInternalRef(), templateXMP.GetInternalRef(), actionOptions);
  }
  /// With option 1 and no property name: every property of the namespace.
  static void RemoveProperties(Meta* xmpObj, XMP_StringPtr schemaNS = nullptr, XMP_StringPtr propName = nullptr,
                               XMP_OptionBits options = 0) {
    RequireOutput(xmpObj);
    Call(WXMPUtils_RemoveProperties, xmpObj->GetInternalRef(), schemaNS, propName, options);
  }
  static void AppendProperties(const Meta& source, Meta* dest, XMP_OptionBits options = 0) {
    RequireOutput(dest);
    Call(WXMPUtils_AppendProperties, source.GetInternalRef(), dest->GetInternalRef(), options);
  }
  /// Copies the subtree at (sourceNS, sourceRoot) to (destNS, destRoot); null
  /// destination names mean the source's.
  static void DuplicateSubtree(const Meta& source, Meta* dest, XMP_StringPtr sourceNS, XMP_StringPtr sourceRoot,
                               XMP_StringPtr destNS = nullptr, XMP_StringPtr destRoot = nullptr,
                               XMP_OptionBits options = 0) {
    RequireOutput(dest);
    Call(WXMPUtils_DuplicateSubtree, source.GetInternalRef(), dest->GetInternalRef(), sourceNS, sourceRoot, destNS,
         destRoot, options);
  }

 private:
  static void RequireOutput(const Meta* xmpObj) {
    if (xmpObj == nullptr) throw XMP_Error(kXMPErr_BadParam, "Null output SXMPMeta pointer");
  }
  template <class Entry, class... Args>
  static WXMP_Result Result(Entry entry, Args... args) {
    WXMP_Result r{};
    entry(args..., &r);
    XMP_ThrowIfFailed(r);
    return r;
  }
  template <class Entry, class... Args>
  static void Call(Entry entry, Args... args) {
    (void)Result(entry, args...);
  }
};

#endif  // VV_TXMPUTILS_HPP
