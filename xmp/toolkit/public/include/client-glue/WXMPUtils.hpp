// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of the toolkit utilities. Common contract as in
// WXMPMeta.hpp. Entries that lock two objects take the locks in the order
// their comment gives; a client must not run two such calls over the same
// pair of objects in opposite roles at the same time.

#ifndef VV_WXMPUTILS_HPP
#define VV_WXMPUTILS_HPP

#include "xmp/toolkit/public/include/client-glue/WXMP_Common.hpp"

/// Options of the utilities.
inline constexpr XMP_OptionBits kUtil_AllowCommas = 0x10000000UL;
inline constexpr XMP_OptionBits kUtil_IncludeInternal = 0x0001UL;
inline constexpr XMP_OptionBits kTemplate_IncludeInternalProperties = kUtil_IncludeInternal;
inline constexpr XMP_OptionBits kTemplate_ReplaceExisting = 0x0002UL;
inline constexpr XMP_OptionBits kTemplate_ReplaceDeleteEmpty = 0x0004UL;
inline constexpr XMP_OptionBits kTemplate_AddNew = 0x0008UL;
inline constexpr XMP_OptionBits kTemplate_ClearUnnamed = 0x0010UL;
inline constexpr XMP_OptionBits kAppend_ReplaceOld = 0x0002UL;
inline constexpr XMP_OptionBits kAppend_DeleteEmpty = 0x0004UL;
inline constexpr XMP_OptionBits kRemove_IncludeAliases = 0x0800UL;

// ---- Paths and conversions (no object, no lock).

void WXMPUtils_ComposeArrayItemPath(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex,
                                    void* fullPath, SetClientStringProc setter, WXMP_Result* wResult) noexcept;
void WXMPUtils_ComposeStructFieldPath(XMP_StringPtr schemaNS, XMP_StringPtr structName,
                                      XMP_StringPtr fieldNS, XMP_StringPtr fieldName, void* fullPath,
                                      SetClientStringProc setter, WXMP_Result* wResult) noexcept;
void WXMPUtils_ConvertFromBool(XMP_Bool binValue, void* strValue, SetClientStringProc setter,
                               WXMP_Result* wResult) noexcept;
/// A null format means "" (the default format).
void WXMPUtils_ConvertFromInt(XMP_Int32 binValue, XMP_StringPtr format, void* strValue,
                              SetClientStringProc setter, WXMP_Result* wResult) noexcept;
void WXMPUtils_ConvertFromInt64(XMP_Int64 binValue, XMP_StringPtr format, void* strValue,
                                SetClientStringProc setter, WXMP_Result* wResult) noexcept;
void WXMPUtils_ConvertFromFloat(double binValue, XMP_StringPtr format, void* strValue,
                                SetClientStringProc setter, WXMP_Result* wResult) noexcept;
void WXMPUtils_ConvertFromDate(const XMP_DateTimeRecord* binValue, void* strValue,
                               SetClientStringProc setter, WXMP_Result* wResult) noexcept;
/// 4 "Empty string value" for a null or empty text. int32Result = value.
void WXMPUtils_ConvertToBool(XMP_StringPtr strValue, WXMP_Result* wResult) noexcept;
void WXMPUtils_ConvertToInt(XMP_StringPtr strValue, WXMP_Result* wResult) noexcept;
/// int64Result = value.
void WXMPUtils_ConvertToInt64(XMP_StringPtr strValue, WXMP_Result* wResult) noexcept;
/// 4 "Null output date" for a null record.
void WXMPUtils_ConvertToDate(XMP_StringPtr strValue, XMP_DateTimeRecord* binValue,
                             WXMP_Result* wResult) noexcept;
void WXMPUtils_CurrentDateTime(XMP_DateTimeRecord* time, WXMP_Result* wResult) noexcept;
void WXMPUtils_ConvertToUTCTime(XMP_DateTimeRecord* time, WXMP_Result* wResult) noexcept;
/// int32Result = -1, 0 or +1.
void WXMPUtils_CompareDateTime(const XMP_DateTimeRecord* left, const XMP_DateTimeRecord* right,
                               WXMP_Result* wResult) noexcept;

// ---- Array texts.

/// Joins the items of an unordered or ordered array of simple values. Null
/// separator means "; ", null quotes a double quote. Read lock.
void WXMPUtils_CatenateArrayItems(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                  XMP_StringPtr separator, XMP_StringPtr quotes, XMP_OptionBits options,
                                  void* catedStr, SetClientStringProc setter, WXMP_Result* wResult) noexcept;
/// Splits a text into the items of an array. 4 "Output XMP pointer is null"
/// for a null object; null text means "". Write lock.
void WXMPUtils_SeparateArrayItems(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                  XMP_OptionBits options, XMP_StringPtr catedStr, WXMP_Result* wResult) noexcept;

// ---- Bulk operations.

/// Write lock on the destination, then read lock on the template. The same
/// object as both is refused with 4 "Template and destination XMP must differ".
void WXMPUtils_ApplyTemplate(XMPMetaRef workingXMP, XMPMetaRef templateXMP, XMP_OptionBits options,
                             WXMP_Result* wResult) noexcept;
/// 4 "Output XMP pointer is null". Write lock.
void WXMPUtils_RemoveProperties(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                XMP_OptionBits options, WXMP_Result* wResult) noexcept;
/// Read lock on the source, then write lock on the destination.
/// 4 "Output XMP pointer is null", 4 "Source and destination XMP must differ".
void WXMPUtils_AppendProperties(XMPMetaRef source, XMPMetaRef dest, XMP_OptionBits options,
                                WXMP_Result* wResult) noexcept;
/// Read lock on the source (not when it is the destination), then write lock
/// on the destination. 4 "Output XMP pointer is null", 101 "Empty source
/// schema URI", 102 "Empty source root name". Null destination schema or
/// root mean the source's.
void WXMPUtils_DuplicateSubtree(XMPMetaRef source, XMPMetaRef dest, XMP_StringPtr sourceNS,
                                XMP_StringPtr sourceRoot, XMP_StringPtr destNS, XMP_StringPtr destRoot,
                                XMP_OptionBits options, WXMP_Result* wResult) noexcept;

// ---- JPEG packaging.

/// Standard packet (at most 65000 bytes), extended packet and its digest
/// (32 upper-case hex digits; both empty when everything fits) through
/// setter, in that order. 110 "Can't reduce XMP enough for JPEG file".
void WXMPUtils_PackageForJPEG(XMPMetaRef xmpRef, void* stdStr, void* extStr, void* digestStr,
                              SetClientStringProc setter, WXMP_Result* wResult) noexcept;
/// Merges the extended object back into the full one. Write lock on the
/// full object, then read lock on the extended one. 4 "Output XMP pointer is
/// null", 4 "Full and extended XMP pointers match".
void WXMPUtils_MergeFromJPEG(XMPMetaRef fullXMP, XMPMetaRef extendedXMP, WXMP_Result* wResult) noexcept;

#endif  // VV_WXMPUTILS_HPP
