// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of the metadata object.
//
// Common contract of every entry here (unless noted): no exception leaves the
// entry; failures are reported in the WXMP_Result passed last (see
// WXMP_Common.hpp). Text arguments are NUL-terminated UTF-8. Texts handed
// back go through `setter` and only when the client string pointer is
// non-null. Null option or value out-pointers are allowed. Object pointers
// must be non-null. Thread rules: any thread may call any entry; each entry
// takes the object's own lock (read for queries, write for changes). A
// setter or error callback must not call back into an entry that needs the
// same object's write lock.
//
// Argument checks (first failing one wins): empty or null schema
// 101 "Empty schema namespace URI", property name 102 "Empty property name",
// array name 102 "Empty array name", struct name 102 "Empty struct name",
// field namespace 101 "Empty field namespace URI", field name
// 102 "Empty field name", qualifier namespace 101 "Empty qualifier namespace
// URI", qualifier name 102 "Empty qualifier name", specific language
// 4 "Empty specific language".

#ifndef VV_WXMPMETA_HPP
#define VV_WXMPMETA_HPP

#include "xmp/toolkit/public/include/client-glue/WXMP_Common.hpp"

// ---- Toolkit start and stop (not thread-safe against other entries).

/// Starts the toolkit (counted). `allocProc`/`freeProc` must be both given or
/// both null (else 4 "The allocate/delete functions must be provided together
/// or not at all"); they are not used. int32Result = success.
void WXMPMeta_Initialize(XMP_AllocateProc allocProc, XMP_DeleteProc freeProc,
                         WXMP_Result* wResult) noexcept;
/// Balances one WXMPMeta_Initialize. No record; never fails.
void WXMPMeta_Terminate() noexcept;

// ---- Object lifetime.

/// New empty metadata object in pointerResult, client count 1.
void WXMPMeta_Create(WXMP_Result* wResult) noexcept;
/// Adds one client reference.
void WXMPMeta_AddRef(XMPMetaRef xmpRef) noexcept;
/// Drops one client reference; the object is destroyed when none is left.
void WXMPMeta_Release(XMPMetaRef xmpRef) noexcept;
/// New object in pointerResult holding a copy of the tree, with count 0: the
/// client adds the first reference with WXMPMeta_AddRef.
void WXMPMeta_Clone(XMPMetaRef xmpRef, XMP_OptionBits options, WXMP_Result* wResult) noexcept;
/// Removes every property.
void WXMPMeta_Erase(XMPMetaRef xmpRef, WXMP_Result* wResult) noexcept;
/// DOM metadata behind the object; always "Not Available" (id 0, null
/// pointerResult) for the classic objects of this system.
void WXMPMeta_GetDOMMetadata(XMPMetaRef xmpRef, WXMP_Result* wResult) noexcept;

// ---- Namespace registry (no object).

/// int32Result = suggested prefix taken unchanged; the registered prefix via
/// setter. 101 "Empty namespace URI", 101 "Empty suggested prefix".
void WXMPMeta_RegisterNamespace(XMP_StringPtr namespaceURI, XMP_StringPtr suggestedPrefix,
                                void* actualPrefix, SetClientStringProc setter,
                                WXMP_Result* wResult) noexcept;
/// int32Result = found; prefix via setter. 101 "Empty namespace URI".
void WXMPMeta_GetNamespacePrefix(XMP_StringPtr namespaceURI, void* namespacePrefix,
                                 SetClientStringProc setter, WXMP_Result* wResult) noexcept;

// ---- Property access. int32Result = found / exists.

void WXMPMeta_GetProperty(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                          void* propValue, XMP_OptionBits* options, SetClientStringProc setter,
                          WXMP_Result* wResult) noexcept;
void WXMPMeta_GetArrayItem(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                           XMP_Index itemIndex, void* itemValue, XMP_OptionBits* options,
                           SetClientStringProc setter, WXMP_Result* wResult) noexcept;
void WXMPMeta_GetStructField(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                             XMP_StringPtr fieldNS, XMP_StringPtr fieldName, void* fieldValue,
                             XMP_OptionBits* options, SetClientStringProc setter,
                             WXMP_Result* wResult) noexcept;
void WXMPMeta_GetQualifier(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                           XMP_StringPtr qualNS, XMP_StringPtr qualName, void* qualValue,
                           XMP_OptionBits* options, SetClientStringProc setter,
                           WXMP_Result* wResult) noexcept;
void WXMPMeta_SetProperty(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                          XMP_StringPtr propValue, XMP_OptionBits options, WXMP_Result* wResult) noexcept;
void WXMPMeta_AppendArrayItem(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                              XMP_OptionBits arrayOptions, XMP_StringPtr itemValue,
                              XMP_OptionBits itemOptions, WXMP_Result* wResult) noexcept;
void WXMPMeta_SetStructField(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                             XMP_StringPtr fieldNS, XMP_StringPtr fieldName, XMP_StringPtr fieldValue,
                             XMP_OptionBits options, WXMP_Result* wResult) noexcept;
void WXMPMeta_SetQualifier(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                           XMP_StringPtr qualNS, XMP_StringPtr qualName, XMP_StringPtr qualValue,
                           XMP_OptionBits options, WXMP_Result* wResult) noexcept;
void WXMPMeta_DeleteProperty(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                             WXMP_Result* wResult) noexcept;
void WXMPMeta_DeleteArrayItem(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                              XMP_Index itemIndex, WXMP_Result* wResult) noexcept;
void WXMPMeta_DoesPropertyExist(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                WXMP_Result* wResult) noexcept;
void WXMPMeta_DoesArrayItemExist(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                 XMP_Index itemIndex, WXMP_Result* wResult) noexcept;
void WXMPMeta_DoesStructFieldExist(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                                   XMP_StringPtr fieldNS, XMP_StringPtr fieldName,
                                   WXMP_Result* wResult) noexcept;
/// int32Result = item count (0 for a missing array).
void WXMPMeta_CountArrayItems(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                              WXMP_Result* wResult) noexcept;

// ---- Alternative-language text. A null generic language means "".

/// Hands out the chosen item's language, then its value, via setter.
void WXMPMeta_GetLocalizedText(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr altTextName,
                               XMP_StringPtr genericLang, XMP_StringPtr specificLang,
                               void* actualLang, void* itemValue, XMP_OptionBits* options,
                               SetClientStringProc setter, WXMP_Result* wResult) noexcept;
/// A null value means "".
void WXMPMeta_SetLocalizedText(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr altTextName,
                               XMP_StringPtr genericLang, XMP_StringPtr specificLang,
                               XMP_StringPtr itemValue, XMP_OptionBits options,
                               WXMP_Result* wResult) noexcept;
void WXMPMeta_DeleteLocalizedText(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr altTextName,
                                  XMP_StringPtr genericLang, XMP_StringPtr specificLang,
                                  WXMP_Result* wResult) noexcept;

// ---- Typed values. The value out-pointer is written only when found.

void WXMPMeta_GetProperty_Bool(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                               XMP_Bool* propValue, XMP_OptionBits* options, WXMP_Result* wResult) noexcept;
void WXMPMeta_GetProperty_Int(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                              XMP_Int32* propValue, XMP_OptionBits* options, WXMP_Result* wResult) noexcept;
void WXMPMeta_GetProperty_Int64(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                XMP_Int64* propValue, XMP_OptionBits* options, WXMP_Result* wResult) noexcept;
void WXMPMeta_GetProperty_Float(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                double* propValue, XMP_OptionBits* options, WXMP_Result* wResult) noexcept;
void WXMPMeta_GetProperty_Date(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                               XMP_DateTimeRecord* propValue, XMP_OptionBits* options,
                               WXMP_Result* wResult) noexcept;
void WXMPMeta_SetProperty_Bool(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                               XMP_Bool propValue, XMP_OptionBits options, WXMP_Result* wResult) noexcept;
void WXMPMeta_SetProperty_Int(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                              XMP_Int32 propValue, XMP_OptionBits options, WXMP_Result* wResult) noexcept;
void WXMPMeta_SetProperty_Int64(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                XMP_Int64 propValue, XMP_OptionBits options, WXMP_Result* wResult) noexcept;
void WXMPMeta_SetProperty_Float(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                double propValue, XMP_OptionBits options, WXMP_Result* wResult) noexcept;
void WXMPMeta_SetProperty_Date(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                               const XMP_DateTimeRecord* propValue, XMP_OptionBits options,
                               WXMP_Result* wResult) noexcept;

// ---- Packets.

/// Parses (a piece of) a packet into the object. The buffer is handed on as is.
void WXMPMeta_ParseFromBuffer(XMPMetaRef xmpRef, XMP_StringPtr buffer, XMP_StringLen bufferSize,
                              XMP_OptionBits options, WXMP_Result* wResult) noexcept;
/// Serialises the object; the packet goes through setter. Null newline or
/// indent mean "".
void WXMPMeta_SerializeToBuffer(XMPMetaRef xmpRef, void* pktString, XMP_OptionBits options,
                                XMP_StringLen padding, XMP_StringPtr newline, XMP_StringPtr indent,
                                XMP_Index baseIndent, SetClientStringProc setter,
                                WXMP_Result* wResult) noexcept;
/// Installs the client error callback (null clientProc switches it off).
void WXMPMeta_SetErrorCallback(XMPMetaRef xmpRef, WXMP_ErrorCallbackWrapper wrapperProc,
                               void* clientProc, void* context, XMP_Uns32 limit,
                               WXMP_Result* wResult) noexcept;

#endif  // VV_WXMPMETA_HPP
