// SPDX-License-Identifier: LicenseRef-Velvane
// C-level entries of the metadata object.

#include "xmp/toolkit/public/include/client-glue/WXMPMeta.hpp"

#include <string>

#include "xmp/toolkit/XMPCore/source/WXMP_Frame.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta.hpp"
#include "xmp/toolkit/XMPCore/source/XMPMeta2.hpp"

namespace {

XMPMeta* AsMeta(XMPMetaRef ref) { return reinterpret_cast<XMPMeta*>(ref); }

// Typed reads write the client's value only when the property was found.
template <class Value, class Read>
void TypedGet(XMPMetaRef xmpRef, const char* schemaNS, const char* propName, Value* propValue,
              XMP_OptionBits* options, WXMP_Result* wResult, Read read) {
  WXMP_Run(wResult, [&] {
    XMPMeta* meta = AsMeta(xmpRef);
    SharedLockGuard guard(&meta->lock, false);
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    Value dummyValue{};
    XMP_OptionBits dummyOptions = 0;
    const bool found = read(meta, propValue != nullptr ? propValue : &dummyValue,
                            options != nullptr ? options : &dummyOptions);
    wResult->int32Result = found;
  });
}

template <class Write>
void WriteEntry(XMPMetaRef xmpRef, WXMP_Result* wResult, Write write) {
  WXMP_Run(wResult, [&] {
    XMPMeta* meta = AsMeta(xmpRef);
    SharedLockGuard guard(&meta->lock, true);
    write(meta);
  });
}

template <class Read>
void ReadEntry(XMPMetaRef xmpRef, WXMP_Result* wResult, Read read) {
  WXMP_Run(wResult, [&] {
    const XMPMeta* meta = AsMeta(xmpRef);
    SharedLockGuard guard(const_cast<XMP_SharedLock*>(&meta->lock), false);
    read(meta);
  });
}

}  // namespace

void WXMPMeta_Initialize(XMP_AllocateProc allocProc, XMP_DeleteProc freeProc, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    if ((allocProc == nullptr) != (freeProc == nullptr)) {
      XMP_ThrowError(kXMPErr_BadParam, "The allocate/delete functions must be provided together or not at all");
    }
    wResult->int32Result = XMPMeta::Initialize();
  });
}

void WXMPMeta_Terminate() noexcept { XMPMeta::Terminate(); }

void WXMPMeta_Create(WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    XMPMeta* meta = sUseDOMBackedClasses ? new XMPMeta2 : new XMPMeta;
    meta->clientRefs = 1;
    wResult->pointerResult = meta;
  });
}

void WXMPMeta_AddRef(XMPMetaRef xmpRef) noexcept {
  XMPMeta* meta = AsMeta(xmpRef);
  meta->lock.Acquire(true);
  ++meta->clientRefs;
  meta->lock.Release();
}

void WXMPMeta_Release(XMPMetaRef xmpRef) noexcept { WXMP_ReleaseCounted(AsMeta(xmpRef)); }

void WXMPMeta_Clone(XMPMetaRef xmpRef, XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    const bool domBacked = sUseDOMBackedClasses && dynamic_cast<const XMPMeta2*>(meta) != nullptr;
    XMPMeta* clone = domBacked ? new XMPMeta2 : new XMPMeta;
    try {
      meta->Clone(clone, options);
    } catch (...) {
      delete clone;
      throw;
    }
    wResult->pointerResult = clone;
  });
}

void WXMPMeta_Erase(XMPMetaRef xmpRef, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) { meta->Erase(); });
}

void WXMPMeta_GetDOMMetadata(XMPMetaRef xmpRef, WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    const auto* domMeta = sUseDOMBackedClasses ? dynamic_cast<const XMPMeta2*>(meta) : nullptr;
    if (domMeta != nullptr) {
      wResult->pointerResult = domMeta->metadata.get();
    } else {
      wResult->pointerResult = nullptr;
      wResult->message = "Not Available";
    }
  });
}

void WXMPMeta_RegisterNamespace(XMP_StringPtr namespaceURI, XMP_StringPtr suggestedPrefix, void* actualPrefix,
                                SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    WXMP_CheckText(namespaceURI, kXMPErr_BadSchema, "Empty namespace URI");
    WXMP_CheckText(suggestedPrefix, kXMPErr_BadSchema, "Empty suggested prefix");
    const char* prefix = nullptr;
    XMP_StringLen prefixLen = 0;
    const bool asSuggested = XMPMeta::RegisterNamespace(namespaceURI, suggestedPrefix, &prefix, &prefixLen);
    wResult->int32Result = asSuggested;
    if (prefix != nullptr) WXMP_SetText(setter, actualPrefix, prefix, prefixLen);
  });
}

void WXMPMeta_GetNamespacePrefix(XMP_StringPtr namespaceURI, void* namespacePrefix, SetClientStringProc setter,
                                 WXMP_Result* wResult) noexcept {
  WXMP_Run(wResult, [&] {
    WXMP_CheckText(namespaceURI, kXMPErr_BadSchema, "Empty namespace URI");
    const char* prefix = nullptr;
    XMP_StringLen prefixLen = 0;
    const bool found = XMPMeta::GetNamespacePrefix(namespaceURI, &prefix, &prefixLen);
    wResult->int32Result = found;
    if (found) WXMP_SetText(setter, namespacePrefix, prefix, prefixLen);
  });
}

void WXMPMeta_GetProperty(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, void* propValue,
                          XMP_OptionBits* options, SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    XMP_OptionBits dummy = 0;
    const char* value = nullptr;
    XMP_StringLen len = 0;
    const bool found = meta->GetProperty(schemaNS, propName, &value, &len, options != nullptr ? options : &dummy);
    wResult->int32Result = found;
    if (found) WXMP_SetText(setter, propValue, value, len);
  });
}

void WXMPMeta_GetArrayItem(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex,
                           void* itemValue, XMP_OptionBits* options, SetClientStringProc setter,
                           WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(arrayName);
    XMP_OptionBits dummy = 0;
    const char* value = nullptr;
    XMP_StringLen len = 0;
    const bool found =
        meta->GetArrayItem(schemaNS, arrayName, itemIndex, &value, &len, options != nullptr ? options : &dummy);
    wResult->int32Result = found;
    if (found) WXMP_SetText(setter, itemValue, value, len);
  });
}

void WXMPMeta_GetStructField(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                             XMP_StringPtr fieldNS, XMP_StringPtr fieldName, void* fieldValue,
                             XMP_OptionBits* options, SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckStructName(structName);
    WXMP_CheckFieldNS(fieldNS);
    WXMP_CheckFieldName(fieldName);
    XMP_OptionBits dummy = 0;
    const char* value = nullptr;
    XMP_StringLen len = 0;
    const bool found = meta->GetStructField(schemaNS, structName, fieldNS, fieldName, &value, &len,
                                            options != nullptr ? options : &dummy);
    wResult->int32Result = found;
    if (found) WXMP_SetText(setter, fieldValue, value, len);
  });
}

void WXMPMeta_GetQualifier(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS,
                           XMP_StringPtr qualName, void* qualValue, XMP_OptionBits* options,
                           SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    WXMP_CheckQualNS(qualNS);
    WXMP_CheckQualName(qualName);
    XMP_OptionBits dummy = 0;
    const char* value = nullptr;
    XMP_StringLen len = 0;
    const bool found = meta->GetQualifier(schemaNS, propName, qualNS, qualName, &value, &len,
                                          options != nullptr ? options : &dummy);
    wResult->int32Result = found;
    if (found) WXMP_SetText(setter, qualValue, value, len);
  });
}

void WXMPMeta_SetProperty(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr propValue,
                          XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    meta->SetProperty(schemaNS, propName, propValue, options);
  });
}

void WXMPMeta_AppendArrayItem(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                              XMP_OptionBits arrayOptions, XMP_StringPtr itemValue, XMP_OptionBits itemOptions,
                              WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(arrayName);
    meta->AppendArrayItem(schemaNS, arrayName, arrayOptions, itemValue, itemOptions);
  });
}

void WXMPMeta_SetStructField(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                             XMP_StringPtr fieldNS, XMP_StringPtr fieldName, XMP_StringPtr fieldValue,
                             XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckStructName(structName);
    WXMP_CheckFieldNS(fieldNS);
    WXMP_CheckFieldName(fieldName);
    meta->SetStructField(schemaNS, structName, fieldNS, fieldName, fieldValue, options);
  });
}

void WXMPMeta_SetQualifier(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS,
                           XMP_StringPtr qualName, XMP_StringPtr qualValue, XMP_OptionBits options,
                           WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    WXMP_CheckQualNS(qualNS);
    WXMP_CheckQualName(qualName);
    meta->SetQualifier(schemaNS, propName, qualNS, qualName, qualValue, options);
  });
}

void WXMPMeta_DeleteProperty(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                             WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    meta->DeleteProperty(schemaNS, propName);
  });
}

void WXMPMeta_DeleteArrayItem(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex,
                              WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(arrayName);
    meta->DeleteArrayItem(schemaNS, arrayName, itemIndex);
  });
}

void WXMPMeta_DoesPropertyExist(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    wResult->int32Result = meta->DoesPropertyExist(schemaNS, propName);
  });
}

void WXMPMeta_DoesArrayItemExist(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                                 XMP_Index itemIndex, WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(arrayName);
    wResult->int32Result = meta->DoesArrayItemExist(schemaNS, arrayName, itemIndex);
  });
}

void WXMPMeta_DoesStructFieldExist(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr structName,
                                   XMP_StringPtr fieldNS, XMP_StringPtr fieldName, WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckStructName(structName);
    WXMP_CheckFieldNS(fieldNS);
    WXMP_CheckFieldName(fieldName);
    wResult->int32Result = meta->DoesStructFieldExist(schemaNS, structName, fieldNS, fieldName);
  });
}

void WXMPMeta_CountArrayItems(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr arrayName,
                              WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(arrayName);
    wResult->int32Result = static_cast<XMP_Uns32>(meta->CountArrayItems(schemaNS, arrayName));
  });
}

void WXMPMeta_GetLocalizedText(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr altTextName,
                               XMP_StringPtr genericLang, XMP_StringPtr specificLang, void* actualLang,
                               void* itemValue, XMP_OptionBits* options, SetClientStringProc setter,
                               WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(altTextName);
    WXMP_CheckSpecificLang(specificLang);
    XMP_OptionBits dummy = 0;
    const char* lang = nullptr;
    XMP_StringLen langLen = 0;
    const char* value = nullptr;
    XMP_StringLen valueLen = 0;
    const bool found = meta->GetLocalizedText(schemaNS, altTextName, WXMP_OrEmpty(genericLang), specificLang, &lang,
                                              &langLen, &value, &valueLen, options != nullptr ? options : &dummy);
    wResult->int32Result = found;
    if (found) {
      WXMP_SetText(setter, actualLang, lang, langLen);
      WXMP_SetText(setter, itemValue, value, valueLen);
    }
  });
}

void WXMPMeta_SetLocalizedText(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr altTextName,
                               XMP_StringPtr genericLang, XMP_StringPtr specificLang, XMP_StringPtr itemValue,
                               XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(altTextName);
    WXMP_CheckSpecificLang(specificLang);
    meta->SetLocalizedText(schemaNS, altTextName, WXMP_OrEmpty(genericLang), specificLang, WXMP_OrEmpty(itemValue),
                           options);
  });
}

void WXMPMeta_DeleteLocalizedText(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr altTextName,
                                  XMP_StringPtr genericLang, XMP_StringPtr specificLang,
                                  WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckArrayName(altTextName);
    WXMP_CheckSpecificLang(specificLang);
    meta->DeleteLocalizedText(schemaNS, altTextName, WXMP_OrEmpty(genericLang), specificLang);
  });
}

void WXMPMeta_GetProperty_Bool(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                               XMP_Bool* propValue, XMP_OptionBits* options, WXMP_Result* wResult) noexcept {
  TypedGet(xmpRef, schemaNS, propName, propValue, options, wResult,
           [&](XMPMeta* meta, XMP_Bool* out, XMP_OptionBits* opts) {
             bool value = false;
             const bool found = meta->GetProperty_Bool(schemaNS, propName, &value, opts);
             if (found) *out = value;
             return found;
           });
}

void WXMPMeta_GetProperty_Int(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                              XMP_Int32* propValue, XMP_OptionBits* options, WXMP_Result* wResult) noexcept {
  TypedGet(xmpRef, schemaNS, propName, propValue, options, wResult,
           [&](XMPMeta* meta, XMP_Int32* out, XMP_OptionBits* opts) {
             return meta->GetProperty_Int(schemaNS, propName, out, opts);
           });
}

void WXMPMeta_GetProperty_Int64(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                XMP_Int64* propValue, XMP_OptionBits* options, WXMP_Result* wResult) noexcept {
  TypedGet(xmpRef, schemaNS, propName, propValue, options, wResult,
           [&](XMPMeta* meta, XMP_Int64* out, XMP_OptionBits* opts) {
             return meta->GetProperty_Int64(schemaNS, propName, out, opts);
           });
}

void WXMPMeta_GetProperty_Float(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, double* propValue,
                                XMP_OptionBits* options, WXMP_Result* wResult) noexcept {
  TypedGet(xmpRef, schemaNS, propName, propValue, options, wResult,
           [&](XMPMeta* meta, double* out, XMP_OptionBits* opts) {
             return meta->GetProperty_Float(schemaNS, propName, out, opts);
           });
}

void WXMPMeta_GetProperty_Date(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                               XMP_DateTimeRecord* propValue, XMP_OptionBits* options, WXMP_Result* wResult) noexcept {
  TypedGet(xmpRef, schemaNS, propName, propValue, options, wResult,
           [&](XMPMeta* meta, XMP_DateTimeRecord* out, XMP_OptionBits* opts) {
             return meta->GetProperty_Date(schemaNS, propName, out, opts);
           });
}

void WXMPMeta_SetProperty_Bool(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_Bool propValue,
                               XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    meta->SetProperty_Bool(schemaNS, propName, propValue != 0, options);
  });
}

void WXMPMeta_SetProperty_Int(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_Int32 propValue,
                              XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    meta->SetProperty_Int(schemaNS, propName, propValue, options);
  });
}

void WXMPMeta_SetProperty_Int64(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                                XMP_Int64 propValue, XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    meta->SetProperty_Int64(schemaNS, propName, propValue, options);
  });
}

void WXMPMeta_SetProperty_Float(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName, double propValue,
                                XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    meta->SetProperty_Float(schemaNS, propName, propValue, options);
  });
}

void WXMPMeta_SetProperty_Date(XMPMetaRef xmpRef, XMP_StringPtr schemaNS, XMP_StringPtr propName,
                               const XMP_DateTimeRecord* propValue, XMP_OptionBits options,
                               WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) {
    WXMP_CheckSchema(schemaNS);
    WXMP_CheckPropName(propName);
    if (propValue == nullptr) XMP_ThrowError(kXMPErr_BadParam, "Null date pointer");
    meta->SetProperty_Date(schemaNS, propName, *propValue, options);
  });
}

void WXMPMeta_ParseFromBuffer(XMPMetaRef xmpRef, XMP_StringPtr buffer, XMP_StringLen bufferSize,
                              XMP_OptionBits options, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult, [&](XMPMeta* meta) { meta->ParseFromBuffer(buffer, bufferSize, options); });
}

void WXMPMeta_SerializeToBuffer(XMPMetaRef xmpRef, void* pktString, XMP_OptionBits options, XMP_StringLen padding,
                                XMP_StringPtr newline, XMP_StringPtr indent, XMP_Index baseIndent,
                                SetClientStringProc setter, WXMP_Result* wResult) noexcept {
  ReadEntry(xmpRef, wResult, [&](const XMPMeta* meta) {
    std::string packet;
    meta->SerializeToBuffer(&packet, options, padding, WXMP_OrEmpty(newline), WXMP_OrEmpty(indent), baseIndent);
    WXMP_SetText(setter, pktString, packet.data(), static_cast<XMP_StringLen>(packet.size()));
  });
}

void WXMPMeta_SetErrorCallback(XMPMetaRef xmpRef, WXMP_ErrorCallbackWrapper wrapperProc, void* clientProc,
                               void* context, XMP_Uns32 limit, WXMP_Result* wResult) noexcept {
  WriteEntry(xmpRef, wResult,
             [&](XMPMeta* meta) { meta->SetErrorCallback(wrapperProc, clientProc, context, limit); });
}
