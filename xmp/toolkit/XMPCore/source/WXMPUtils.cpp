// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of the toolkit utilities.

#include "xmp/toolkit/public/include/client-glue/WXMPUtils.hpp"

#include <string>

#include "xmp/toolkit/XMPCore/source/WXMP_Frame.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils-FileInfo.hpp"
#include "xmp/toolkit/XMPCore/source/XMPUtils.hpp"
#include "xmp/toolkit/source/XMP_DateTime.hpp"

namespace {

XMPMeta* AsMeta(XMPMetaRef ref) { return reinterpret_cast<XMPMeta*>(ref); }

void SetString(SetClientStringProc setter, void* clientString, const std::string& text) {
  WXMP_SetText(setter, clientString, text.data(), static_cast<XMP_StringLen>(text.size()));
}

void CheckOutput(XMPMetaRef ref) {
  if (ref == nullptr) XMP_ThrowError(kXMPErr_BadParam, "Output XMP pointer is null");
}

void CheckDate(const void* record) {
  if (record == nullptr) XMP_ThrowError(kXMPErr_BadParam, "Null output date");
}

void CheckConvertText(const char* text) { WXMP_CheckText(text, kXMPErr_BadParam, "Empty string value"); }

}  // namespace

void WXMPUtils_ComposeArrayItemPath(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex,
                                    void* fullPath, SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(arrayName);
    std::string path;
    XMPUtils::ComposeArrayItemPath(schemaNS, arrayName, itemIndex, &path);
    SetString(setter, fullPath, path);
  });
}

void WXMPUtils_ComposeStructFieldPath(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                                      XMP_StringPtr fieldName, void* fullPath, SetClientStringProc setter,
                                      WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckStructName(structName);
    WXMP_CheckFieldNS(fieldNS);
    WXMP_CheckFieldName(fieldName);
    std::string path;
    XMPUtils::ComposeStructFieldPath(schemaNS, structName, fieldNS, fieldName, &path);
    SetString(setter, fullPath, path);
  });
}

void WXMPUtils_ConvertFromBool(XMP_Bool binValue, void* strValue, SetClientStringProc setter,
                               WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    std::string text;
    XMPUtils::ConvertFromBool(binValue != 0, &text);
    SetString(setter, strValue, text);
  });
}

void WXMPUtils_ConvertFromInt(XMP_Int32 binValue, XMP_StringPtr format, void* strValue, SetClientStringProc setter,
                              WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    std::string text;
    XMPUtils::ConvertFromInt(binValue, WXMP_OrEmpty(format), &text);
    SetString(setter, strValue, text);
  });
}

void WXMPUtils_ConvertFromInt64(XMP_Int64 binValue, XMP_StringPtr format, void* strValue,
                                SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    std::string text;
    XMPUtils::ConvertFromInt64(binValue, WXMP_OrEmpty(format), &text);
    SetString(setter, strValue, text);
  });
}

void WXMPUtils_ConvertFromFloat(double binValue, XMP_StringPtr format, void* strValue, SetClientStringProc setter,
                                WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    std::string text;
    XMPUtils::ConvertFromFloat(binValue, WXMP_OrEmpty(format), &text);
    SetString(setter, strValue, text);
  });
}

void WXMPUtils_ConvertFromDate(const XMP_DateTimeRecord* binValue, void* strValue, SetClientStringProc setter,
                               WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    if (binValue == nullptr) XMP_ThrowError(kXMPErr_BadParam, "Null date pointer");
    std::string text;
    ConvertFromDate(*binValue, &text);
    SetString(setter, strValue, text);
  });
}

void WXMPUtils_ConvertToBool(XMP_StringPtr strValue, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckConvertText(strValue);
    wResult->int32Result = XMPUtils::ConvertToBool(strValue);
  });
}

void WXMPUtils_ConvertToInt(XMP_StringPtr strValue, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckConvertText(strValue);
    wResult->int32Result = static_cast<XMP_Uns32>(XMPUtils::ConvertToInt(strValue));
  });
}

void WXMPUtils_ConvertToInt64(XMP_StringPtr strValue, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckConvertText(strValue);
    wResult->int64Result = XMPUtils::ConvertToInt64(strValue);
  });
}

void WXMPUtils_ConvertToDate(XMP_StringPtr strValue, XMP_DateTimeRecord* binValue, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckDate(binValue);
    ConvertToDate(strValue, binValue);
  });
}

void WXMPUtils_CurrentDateTime(XMP_DateTimeRecord* time, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckDate(time);
    CurrentDateTime(time);
  });
}

void WXMPUtils_ConvertToUTCTime(XMP_DateTimeRecord* time, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckDate(time);
    ConvertToUTCTime(time);
  });
}

void WXMPUtils_CompareDateTime(const XMP_DateTimeRecord* left, const XMP_DateTimeRecord* right,
                               WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    if (left == nullptr || right == nullptr) XMP_ThrowError(kXMPErr_BadParam, "Null date pointer");
    wResult->int32Result = static_cast<XMP_Uns32>(CompareDateTime(*left, *right));
  });
}

void WXMPUtils_CatenateArrayItems(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                  XMP_StringPtr separator, XMP_StringPtr quotes, XMP_OptionBits options,
                                  void* catedStr, SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(arrayName);
    if (separator == nullptr) separator = "; ";
    if (quotes == nullptr) quotes = "\"";
    XMPMeta* meta = AsMeta(xmpRef);
    SharedLockGuard guard(&meta->lock, false);
    std::string text;
    XMPUtilsImpl::CatenateArrayItems(*meta, schemaNS, arrayName, separator, quotes, options, &text);
    SetString(setter, catedStr, text);
  });
}

void WXMPUtils_SeparateArrayItems(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                  XMP_OptionBits options, XMP_StringPtr catedStr, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckOutput(xmpRef);
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(arrayName);
    XMPMeta* meta = AsMeta(xmpRef);
    SharedLockGuard guard(&meta->lock, true);
    XMPUtilsImpl::SeparateArrayItems(meta, schemaNS, arrayName, options, WXMP_OrEmpty(catedStr));
  });
}

void WXMPUtils_ApplyTemplate(XMPMetaRef workingXMP, XMPMetaRef templateXMP, XMP_OptionBits options,
                             WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    // The lock is not reentrant: one object in both roles would deadlock.
    if (workingXMP == templateXMP) XMP_ThrowError(kXMPErr_BadParam, "Template and destination XMP must differ");
    XMPMeta* working = AsMeta(workingXMP);
    const XMPMeta* templ = AsMeta(templateXMP);
    SharedLockGuard workingGuard(&working->lock, true);
    SharedLockGuard templateGuard(const_cast<XMP_SharedLock*>(&templ->lock), false);
    XMPUtilsImpl::ApplyTemplate(working, *templ, options);
  });
}

void WXMPUtils_RemoveProperties(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckOutput(xmpRef);
    XMPMeta* meta = AsMeta(xmpRef);
    SharedLockGuard guard(&meta->lock, true);
    XMPUtilsImpl::RemoveProperties(meta, WXMP_OrEmpty(schemaNS), WXMP_OrEmpty(propName), options);
  });
}

void WXMPUtils_AppendProperties(XMPMetaRef source, XMPMetaRef dest, XMP_OptionBits options,
                                WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckOutput(dest);
    if (source == dest) XMP_ThrowError(kXMPErr_BadParam, "Source and destination XMP must differ");
    const XMPMeta* src = AsMeta(source);
    XMPMeta* dst = AsMeta(dest);
    SharedLockGuard sourceGuard(const_cast<XMP_SharedLock*>(&src->lock), false);
    SharedLockGuard destGuard(&dst->lock, true);
    XMPUtilsImpl::AppendProperties(*src, dst, options);
  });
}

void WXMPUtils_DuplicateSubtree(XMPMetaRef source, XMPMetaRef dest, XMP_StringPtr sourceNS, XMP_StringPtr sourceRoot,
                                XMP_StringPtr destNS, XMP_StringPtr destRoot, XMP_OptionBits options,
                                WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckOutput(dest);
    WXMP_CheckText(sourceNS, kXMPErr_BadSchema, "Empty source schema URI");
    WXMP_CheckText(sourceRoot, kXMPErr_BadXPath, "Empty source root name");
    if (destNS == nullptr) destNS = sourceNS;
    if (destRoot == nullptr) destRoot = sourceRoot;
    const XMPMeta* src = AsMeta(source);
    XMPMeta* dst = AsMeta(dest);
    SharedLockGuard sourceGuard;
    if (source != dest) sourceGuard.Acquire(const_cast<XMP_SharedLock*>(&src->lock), false);
    SharedLockGuard destGuard(&dst->lock, true);
    XMPUtilsImpl::DuplicateSubtree(*src, dst, sourceNS, sourceRoot, destNS, destRoot, options);
  });
}

void WXMPUtils_PackageForJPEG(XMPMetaRef xmpRef, void* stdStr, void* extStr, void* digestStr,
                              SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    const XMPMeta* meta = AsMeta(xmpRef);
    SharedLockGuard guard(const_cast<XMP_SharedLock*>(&meta->lock), false);
    std::string standardPacket;
    std::string extendedPacket;
    std::string digest;
    XMPUtilsImpl::PackageForJPEG(*meta, &standardPacket, &extendedPacket, &digest);
    SetString(setter, stdStr, standardPacket);
    SetString(setter, extStr, extendedPacket);
    SetString(setter, digestStr, digest);
  });
}

void WXMPUtils_MergeFromJPEG(XMPMetaRef fullXMP, XMPMetaRef extendedXMP, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    CheckOutput(fullXMP);
    if (fullXMP == extendedXMP) XMP_ThrowError(kXMPErr_BadParam, "Full and extended XMP pointers match");
    XMPMeta* full = AsMeta(fullXMP);
    const XMPMeta* extended = AsMeta(extendedXMP);
    SharedLockGuard fullGuard(&full->lock, true);
    SharedLockGuard extGuard(const_cast<XMP_SharedLock*>(&extended->lock), false);
    XMPUtilsImpl::MergeFromJPEG(full, *extended);
  });
}
