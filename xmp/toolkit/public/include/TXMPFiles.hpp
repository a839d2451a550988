// SPDX-License-Identifier: LicenseRef-Velvane
// Client wrapper of the toolkit's file layer (reading and rewriting the XMP
// embedded in files through format handlers): the typed, throwing face of the
// C-level WXMPFiles entries.

#ifndef VV_TXMPFILES_HPP
#define VV_TXMPFILES_HPP

#include "xmp/toolkit/public/include/TXMPMeta.hpp"
#include "xmp/toolkit/public/include/XMP_FilesOptions.h"
#include "xmp/toolkit/public/include/XMP_IO.hpp"
#include "xmp/toolkit/public/include/client-glue/WXMPFiles.hpp"

/// One file opened through the file layer. Not copyable. Members throw
/// `XMP_Error` with the layer's id and message; the destructor never throws.
/// One thread at a time per object (the layer locks each call).
template <class tStringObj>
class TXMPFiles {
 public:
  /// Starts the file layer (counted; it also starts the toolkit core). True
  /// on success; failures throw.
  static bool Initialize(XMP_OptionBits options = 0) {
    WXMP_Result r{};
    WXMPFiles_Initialize(options, &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }
  /// Balances one Initialize. Never throws.
  static void Terminate() noexcept { WXMPFiles_Terminate(); }

  /// A file object with no file open.
  TXMPFiles() {
    WXMP_Result r{};
    WXMPFiles_CTor(&r);
    XMP_ThrowIfFailed(r);
    filesRef_ = static_cast<XMPFilesRef>(r.pointerResult);
  }
  TXMPFiles(const TXMPFiles&) = delete;
  TXMPFiles& operator=(const TXMPFiles&) = delete;
  virtual ~TXMPFiles() { WXMPFiles_DecrementRefCount(filesRef_); }

  /// Opens `filePath` with the handler of `format` (kXMP_UnknownFile: chosen
  /// by extension and content). False when no handler serves the file.
  bool OpenFile(XMP_StringPtr filePath, XMP_FileFormat format = kXMP_UnknownFile, XMP_OptionBits openFlags = 0) {
    WXMP_Result r{};
    WXMPFiles_OpenFile(filesRef_, filePath, format, openFlags, &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }
  /// Opens the file behind `clientIO` (not owned; must outlive the open
  /// file); kXMPFiles_OpenForUpdate to rewrite it later. False when no
  /// handler serves it.
  bool OpenFile(XMP_IO* clientIO, XMP_FileFormat format = kXMP_UnknownFile, XMP_OptionBits openFlags = 0) {
    WXMP_Result r{};
    WXMPFiles_OpenFile(filesRef_, clientIO, format, openFlags, &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }
  /// Writes a staged update (kXMPFiles_UpdateSafely: through a temporary
  /// copy) and closes the file.
  void CloseFile(XMP_OptionBits closeFlags = 0) {
    WXMP_Result r{};
    WXMPFiles_CloseFile(filesRef_, closeFlags, &r);
    XMP_ThrowIfFailed(r);
  }
  /// Fills `xmpObj` with a copy of the file's XMP; false when it has none.
  bool GetXMP(TXMPMeta<tStringObj>* xmpObj) {
    WXMP_Result r{};
    WXMPFiles_GetXMP(filesRef_, xmpObj != nullptr ? xmpObj->GetInternalRef() : nullptr, &r);
    XMP_ThrowIfFailed(r);
    return r.int32Result != 0;
  }
  /// Stages a copy of `xmpObj` as the file's new XMP, written by CloseFile.
  void PutXMP(const TXMPMeta<tStringObj>& xmpObj) {
    WXMP_Result r{};
    WXMPFiles_PutXMP(filesRef_, xmpObj.GetInternalRef(), nullptr, 0, &r);
    XMP_ThrowIfFailed(r);
  }
  /// Stages a packet (parsed first) as the file's new XMP.
  void PutXMP(XMP_StringPtr xmpPacket, XMP_StringLen xmpLength = kXMP_UseNullTermination) {
    WXMP_Result r{};
    WXMPFiles_PutXMP(filesRef_, nullptr, xmpPacket, xmpLength, &r);
    XMP_ThrowIfFailed(r);
  }

 private:
  XMPFilesRef filesRef_ = nullptr;
};

#endif  // VV_TXMPFILES_HPP
