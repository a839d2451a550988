// SPDX-License-Identifier: LicenseRef-Velvane
// Client wrapper of the toolkit's metadata object: the typed, throwing face of
// the C-level WXMPMeta entries.

#ifndef VV_TXMPMETA_HPP
#define VV_TXMPMETA_HPP

#include <string>

#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/public/include/client-glue/WXMPMeta.hpp"

/// The string-assignment routine handed to every entry that produces text:
/// replaces the contents of the client string `target` (a `tStringObj*`)
/// with exactly `length` bytes of `text`. The toolkit never calls it with a
/// null target.
template <class tStringObj = std::string>
void XMP_AssignString(void* target, XMP_StringPtr text, XMP_StringLen length) {
  static_cast<tStringObj*>(target)->assign(text, length);
}

/// Turns a failure reported in an entry's result record back into the
/// exception the toolkit caught: id from the 32-bit result, message as given
/// (not copied), notified flag clear.
inline void XMP_ThrowIfFailed(const WXMP_Result& result) {
  if (result.message != nullptr) throw XMP_Error(static_cast<XMP_Int32>(result.int32Result), result.message);
}

/// Client error callback: (context, severity, cause id, message) → true to go
/// on after a recoverable error.
using XMPMeta_ErrorCallbackProc = bool (*)(void* context, XMP_ErrorSeverity severity, XMP_Int32 cause,
                                           XMP_StringPtr message);

/// One counted reference to a toolkit metadata object.
///
/// Every member throws `XMP_Error` with the toolkit's id and message when the
/// entry reports a failure; destructors never throw. Copies share the object
/// (reference counted by the toolkit); use `Clone` for an independent copy.
/// Thread rules are the toolkit's: any thread, the object serialises itself.
template <class tStringObj>
class TXMPMeta {
 public:
  // ---- Toolkit start and stop.

  /// Starts the toolkit core; both procedures or neither (else id 4).
  /// Returns the toolkit's answer.
  static bool Initialize(XMP_AllocateProc allocProc = nullptr, XMP_DeleteProc freeProc = nullptr) {
    WXMP_Result r{};
    WXMPMeta_Initialize(allocProc, freeProc, &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }
  /// Balances one Initialize. Never throws.
  static void Terminate() noexcept { WXMPMeta_Terminate(); }

  // ---- Lifetime.

  /// A new empty metadata object.
  TXMPMeta() : xmpRef_(nullptr) {
    WXMP_Result r{};
    WXMPMeta_Create(&r);
    XMP_ThrowIfFailed(r);
    xmpRef_ = static_cast<XMPMetaRef>(r.pointerResult);
  }
  /// Shares `other`'s object.
  TXMPMeta(const TXMPMeta& other) noexcept : xmpRef_(other.xmpRef_) {
    if (xmpRef_ != nullptr) WXMPMeta_AddRef(xmpRef_);
  }
  /// Shares the object behind a raw handle (adds a reference).
  explicit TXMPMeta(XMPMetaRef xmpRef) noexcept : xmpRef_(xmpRef) {
    if (xmpRef_ != nullptr) WXMPMeta_AddRef(xmpRef_);
  }
  /// A new object parsed from a complete packet (options 0). On a parse
  /// failure the new object is released before the parser's error leaves.
  TXMPMeta(XMP_StringPtr buffer, XMP_StringLen length) : TXMPMeta() {
    try {
      ParseFromBuffer(buffer, length, 0);
    } catch (...) {
      WXMPMeta_Release(xmpRef_);
      xmpRef_ = nullptr;
      throw;
    }
  }
  /// Takes `other`'s object; self-assignment keeps it alive because the new
  /// reference is added before the old one is dropped.
  TXMPMeta& operator=(const TXMPMeta& other) noexcept {
    XMPMetaRef old = xmpRef_;
    if (other.xmpRef_ != nullptr) WXMPMeta_AddRef(other.xmpRef_);
    xmpRef_ = other.xmpRef_;
    if (old != nullptr) WXMPMeta_Release(old);
    return *this;
  }
  virtual ~TXMPMeta() {
    if (xmpRef_ != nullptr) WXMPMeta_Release(xmpRef_);
  }

  /// The raw handle (still owned by this wrapper).
  XMPMetaRef GetInternalRef() const noexcept { return xmpRef_; }

  /// An independent deep copy.
  TXMPMeta Clone(XMP_OptionBits options = 0) const {
    WXMP_Result r{};
    WXMPMeta_Clone(xmpRef_, options, &r);
    XMP_ThrowIfFailed(r);
    // The clone entry hands out its copy without a reference; the raw-handle
    // constructor adds the one the wrapper owns.
    return TXMPMeta(static_cast<XMPMetaRef>(r.pointerResult));
  }

  /// Removes every property.
  void Erase() { Call(WXMPMeta_Erase, xmpRef_); }

  // ---- Namespace registry.

  /// Registers `namespaceURI`; the prefix actually registered goes to
  /// `registeredPrefix` (may be null). Returns the toolkit's answer.
  static bool RegisterNamespace(XMP_StringPtr namespaceURI, XMP_StringPtr suggestedPrefix,
                                tStringObj* registeredPrefix) {
    WXMP_Result r{};
    WXMPMeta_RegisterNamespace(namespaceURI, suggestedPrefix, registeredPrefix, &XMP_AssignString<tStringObj>,
                               &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }
  /// True when `namespaceURI` is registered; its prefix goes to
  /// `namespacePrefix` only then. Empty URI: id 101.
  static bool GetNamespacePrefix(XMP_StringPtr namespaceURI, tStringObj* namespacePrefix) {
    WXMP_Result r{};
    WXMPMeta_GetNamespacePrefix(namespaceURI, namespacePrefix, &XMP_AssignString<tStringObj>, &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }

  // ---- Reading. Out pointers may be null; they are written only when found.

  bool GetProperty(XMP_StringPtr schemaNS, XMP_StringPtr propName, tStringObj* propValue,
                   XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetProperty, xmpRef_, schemaNS, propName, static_cast<void*>(propValue), options,
                 &XMP_AssignString<tStringObj>);
  }
  bool GetArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex, tStringObj* itemValue,
                    XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetArrayItem, xmpRef_, schemaNS, arrayName, itemIndex, static_cast<void*>(itemValue),
                 options, &XMP_AssignString<tStringObj>);
  }
  bool GetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                      XMP_StringPtr fieldName, tStringObj* fieldValue, XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetStructField, xmpRef_, schemaNS, structName, fieldNS, fieldName,
                 static_cast<void*>(fieldValue), options, &XMP_AssignString<tStringObj>);
  }
  bool GetQualifier(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS, XMP_StringPtr qualName,
                    tStringObj* qualValue, XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetQualifier, xmpRef_, schemaNS, propName, qualNS, qualName,
                 static_cast<void*>(qualValue), options, &XMP_AssignString<tStringObj>);
  }
  bool GetLocalizedText(XMP_StringPtr schemaNS, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                        XMP_StringPtr specificLang, tStringObj* actualLang, tStringObj* itemValue,
                        XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetLocalizedText, xmpRef_, schemaNS, altTextName, genericLang, specificLang,
                 static_cast<void*>(actualLang), static_cast<void*>(itemValue), options,
                 &XMP_AssignString<tStringObj>);
  }
  bool GetProperty_Bool(XMP_StringPtr schemaNS, XMP_StringPtr propName, bool* propValue,
                        XMP_OptionBits* options) const {
    XMP_Bool binValue = 0;
    const bool found = Query(WXMPMeta_GetProperty_Bool, xmpRef_, schemaNS, propName, &binValue, options);
    if (found && propValue != nullptr) *propValue = binValue != 0;
    return found;
  }
  bool GetProperty_Int(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_Int32* propValue,
                       XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetProperty_Int, xmpRef_, schemaNS, propName, propValue, options);
  }
  bool GetProperty_Int64(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_Int64* propValue,
                         XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetProperty_Int64, xmpRef_, schemaNS, propName, propValue, options);
  }
  bool GetProperty_Float(XMP_StringPtr schemaNS, XMP_StringPtr propName, double* propValue,
                         XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetProperty_Float, xmpRef_, schemaNS, propName, propValue, options);
  }
  bool GetProperty_Date(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_DateTimeRecord* propValue,
                        XMP_OptionBits* options) const {
    return Query(WXMPMeta_GetProperty_Date, xmpRef_, schemaNS, propName, propValue, options);
  }

  bool DoesPropertyExist(XMP_StringPtr schemaNS, XMP_StringPtr propName) const {
    return Query(WXMPMeta_DoesPropertyExist, xmpRef_, schemaNS, propName);
  }
  bool DoesArrayItemExist(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex) const {
    return Query(WXMPMeta_DoesArrayItemExist, xmpRef_, schemaNS, arrayName, itemIndex);
  }
  bool DoesStructFieldExist(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                            XMP_StringPtr fieldName) const {
    return Query(WXMPMeta_DoesStructFieldExist, xmpRef_, schemaNS, structName, fieldNS, fieldName);
  }
  /// Item count; 0 for a missing array.
  XMP_Index CountArrayItems(XMP_StringPtr schemaNS, XMP_StringPtr arrayName) const {
    WXMP_Result r{};
    WXMPMeta_CountArrayItems(xmpRef_, schemaNS, arrayName, &r);
    XMP_ThrowIfFailed(r);
    return static_cast<XMP_Index>(r.int32Result);
  }

  // ---- Writing.

  void SetProperty(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr propValue,
                   XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetProperty, xmpRef_, schemaNS, propName, propValue, options);
  }
  void SetProperty(XMP_StringPtr schemaNS, XMP_StringPtr propName, const tStringObj& propValue,
                   XMP_OptionBits options = 0) {
    SetProperty(schemaNS, propName, propValue.c_str(), options);
  }
  void SetProperty_Bool(XMP_StringPtr schemaNS, XMP_StringPtr propName, bool propValue,
                        XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetProperty_Bool, xmpRef_, schemaNS, propName, static_cast<XMP_Bool>(propValue), options);
  }
  void SetProperty_Int(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_Int32 propValue,
                       XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetProperty_Int, xmpRef_, schemaNS, propName, propValue, options);
  }
  void SetProperty_Int64(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_Int64 propValue,
                         XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetProperty_Int64, xmpRef_, schemaNS, propName, propValue, options);
  }
  void SetProperty_Float(XMP_StringPtr schemaNS, XMP_StringPtr propName, double propValue,
                         XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetProperty_Float, xmpRef_, schemaNS, propName, propValue, options);
  }
  void SetProperty_Date(XMP_StringPtr schemaNS, XMP_StringPtr propName, const XMP_DateTimeRecord& propValue,
                        XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetProperty_Date, xmpRef_, schemaNS, propName, &propValue, options);
  }
  void AppendArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_OptionBits arrayOptions,
                       XMP_StringPtr itemValue, XMP_OptionBits itemOptions = 0) {
    Call(WXMPMeta_AppendArrayItem, xmpRef_, schemaNS, arrayName, arrayOptions, itemValue, itemOptions);
  }
  void AppendArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_OptionBits arrayOptions,
                       const tStringObj& itemValue, XMP_OptionBits itemOptions = 0) {
    AppendArrayItem(schemaNS, arrayName, arrayOptions, itemValue.c_str(), itemOptions);
  }
  void SetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                      XMP_StringPtr fieldName, XMP_StringPtr fieldValue, XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetStructField, xmpRef_, schemaNS, structName, fieldNS, fieldName, fieldValue, options);
  }
  void SetStructField(XMP_StringPtr schemaNS, XMP_StringPtr structName, XMP_StringPtr fieldNS,
                      XMP_StringPtr fieldName, const tStringObj& fieldValue, XMP_OptionBits options = 0) {
    SetStructField(schemaNS, structName, fieldNS, fieldName, fieldValue.c_str(), options);
  }
  void SetQualifier(XMP_StringPtr schemaNS, XMP_StringPtr propName, XMP_StringPtr qualNS, XMP_StringPtr qualName,
                    XMP_StringPtr qualValue, XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetQualifier, xmpRef_, schemaNS, propName, qualNS, qualName, qualValue, options);
  }
  void SetLocalizedText(XMP_StringPtr schemaNS, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                        XMP_StringPtr specificLang, XMP_StringPtr itemValue, XMP_OptionBits options = 0) {
    Call(WXMPMeta_SetLocalizedText, xmpRef_, schemaNS, altTextName, genericLang, specificLang, itemValue,
         options);
  }
  void SetLocalizedText(XMP_StringPtr schemaNS, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                        XMP_StringPtr specificLang, const tStringObj& itemValue, XMP_OptionBits options = 0) {
    SetLocalizedText(schemaNS, altTextName, genericLang, specificLang, itemValue.c_str(), options);
  }

  void DeleteProperty(XMP_StringPtr schemaNS, XMP_StringPtr propName) {
    Call(WXMPMeta_DeleteProperty, xmpRef_, schemaNS, propName);
  }
  void DeleteArrayItem(XMP_StringPtr schemaNS, XMP_StringPtr arrayName, XMP_Index itemIndex) {
    Call(WXMPMeta_DeleteArrayItem, xmpRef_, schemaNS, arrayName, itemIndex);
  }
  void DeleteLocalizedText(XMP_StringPtr schemaNS, XMP_StringPtr altTextName, XMP_StringPtr genericLang,
                           XMP_StringPtr specificLang) {
    Call(WXMPMeta_DeleteLocalizedText, xmpRef_, schemaNS, altTextName, genericLang, specificLang);
  }

  // ---- Packets.

  /// Parses (a piece of) a packet into the object.
  void ParseFromBuffer(XMP_StringPtr buffer, XMP_StringLen bufferSize, XMP_OptionBits options = 0) {
    Call(WXMPMeta_ParseFromBuffer, xmpRef_, buffer, bufferSize, options);
  }
  /// Serialises into `pktString`; an empty newline text means the
  /// serializer's default line end.
  void SerializeToBuffer(tStringObj* pktString, XMP_OptionBits options, XMP_StringLen padding,
                         XMP_StringPtr newline, XMP_StringPtr indent = "", XMP_Index baseIndent = 0) const {
    WXMP_Result r{};
    WXMPMeta_SerializeToBuffer(xmpRef_, pktString, options, padding, newline, indent, baseIndent,
                               &XMP_AssignString<tStringObj>, &r);
    XMP_ThrowIfFailed(r);
  }
  /// Short form: empty newline and indent texts, base indent 0.
  void SerializeToBuffer(tStringObj* pktString, XMP_OptionBits options = 0, XMP_StringLen padding = 0) const {
    SerializeToBuffer(pktString, options, padding, "", "", 0);
  }

  /// Installs `clientProc` (null switches notifications off). A callback that
  /// throws is treated as answering false.
  void SetErrorCallback(XMPMeta_ErrorCallbackProc clientProc, void* context = nullptr, XMP_Uns32 limit = 1) {
    Call(WXMPMeta_SetErrorCallback, xmpRef_, clientProc != nullptr ? &ErrorTrampoline : nullptr,
         reinterpret_cast<void*>(clientProc), context, limit);
  }

 private:
  template <class Entry, class... Args>
  static void Call(Entry entry, Args... args) {
    WXMP_Result r{};
    entry(args..., &r);
    XMP_ThrowIfFailed(r);
  }
  template <class Entry, class... Args>
  static bool Query(Entry entry, Args... args) {
    WXMP_Result r{};
    entry(args..., &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }

  static bool ErrorTrampoline(void* clientProc, void* context, XMP_Uns8 severity, XMP_Int32 cause,
                              XMP_StringPtr message) noexcept {
    try {
      return reinterpret_cast<XMPMeta_ErrorCallbackProc>(clientProc)(context, severity, cause, message);
    } catch (...) {
      return false;
    }
  }

  XMPMetaRef xmpRef_;
};

#endif  // VV_TXMPMETA_HPP
