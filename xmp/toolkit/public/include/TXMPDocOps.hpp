// SPDX-License-Identifier: LicenseRef-Velvane
// Client wrapper of the toolkit's document-operations service (identifiers
// and change history of a document's metadata).

#ifndef VV_TXMPDOCOPS_HPP
#define VV_TXMPDOCOPS_HPP

#include "xmp/toolkit/public/include/TXMPMeta.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPDocOps.hpp"

/// One service object, used for one open-change-save sequence over one
/// metadata object. Not copyable; one thread at a time. Members throw
/// `XMP_Error` as the toolkit reports it; the destructor never throws.
template <class tStringObj>
class TXMPDocOps {
 public:
  TXMPDocOps() : docRef_(nullptr) {
    WXMP_Result r{};
    WXMPDocOps_Create(&r);
    XMP_ThrowIfFailed(r);
    docRef_ = static_cast<XMPDocOpsRef>(r.pointerResult);
  }
  TXMPDocOps(const TXMPDocOps&) = delete;
  TXMPDocOps& operator=(const TXMPDocOps&) = delete;
  virtual ~TXMPDocOps() {
    if (docRef_ != nullptr) WXMPDocOps_Release(docRef_);
  }

  /// Process-wide software agent of every saved history event. Call once at
  /// start-up, before any document operation; not thread-safe.
  static void SetSoftwareAgent(XMP_StringPtr agent) {
    WXMP_Result r{};
    WXMPDocOps_SetSoftwareAgent(agent, &r);
    XMP_ThrowIfFailed(r);
  }

  /// Attaches `xmpObj` (null: id 4 "Must pass SXMPMeta pointer"). Null MIME
  /// type or path mean none; `fileDate` may be null.
  void OpenXMP(TXMPMeta<tStringObj>* xmpObj, XMP_StringPtr mimeType, XMP_StringPtr filePath = nullptr,
               const XMP_DateTimeRecord* fileDate = nullptr, XMP_OptionBits options = 0) {
    WXMP_Result r{};
    WXMPDocOps_OpenXMP(docRef_, xmpObj != nullptr ? xmpObj->GetInternalRef() : nullptr, mimeType, filePath,
                       fileDate, options, &r);
    XMP_ThrowIfFailed(r);
  }
  /// Notes changed parts ("/" for everything, "/metadata", ...).
  void NoteChangedParts(const XMP_StringPtr* parts, XMP_Uns32 count) {
    WXMP_Result r{};
    WXMPDocOps_NoteChangedParts(docRef_, parts, count, &r);
    XMP_ThrowIfFailed(r);
  }
  /// Updates the attached metadata's identifiers, dates and history.
  void PrepareForSave(XMP_StringPtr mimeType, XMP_StringPtr filePath = nullptr,
                      const XMP_DateTimeRecord* date = nullptr, XMP_OptionBits options = 0) {
    WXMP_Result r{};
    WXMPDocOps_PrepareForSave(docRef_, mimeType, filePath, date, options, &r);
    XMP_ThrowIfFailed(r);
  }

 private:
  XMPDocOpsRef docRef_;
};

#endif  // VV_TXMPDOCOPS_HPP
