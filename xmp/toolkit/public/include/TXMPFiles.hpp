// SPDX-License-Identifier: LicenseRef-Velvane
// Client wrapper of the toolkit's file layer (reading and rewriting the XMP
// embedded in files through format handlers).
//
// The file layer has no format handlers and no entries yet: every member that
// would reach one throws XMP_Error kXMPErr_Unimplemented naming itself.
// Starting and stopping the layer is real work only once handlers exist, so
// Initialize and Terminate succeed with nothing to set up.

#ifndef VV_TXMPFILES_HPP
#define VV_TXMPFILES_HPP

#include "xmp/toolkit/public/include/TXMPMeta.hpp"

/// The toolkit's abstract byte I/O, supplied by the caller of OpenFile.
class XMP_IO;

/// Open flags.
inline constexpr XMP_OptionBits kXMPFiles_OpenForRead = 0x00000001UL;
inline constexpr XMP_OptionBits kXMPFiles_OpenForUpdate = 0x00000002UL;

/// One file opened through the file layer. Not copyable; one thread at a
/// time. Members throw `XMP_Error`; the destructor never throws.
template <class tStringObj>
class TXMPFiles {
 public:
  /// Starts the file layer; true on success.
  static bool Initialize(XMP_OptionBits options = 0) { return true; }
  /// Stops the file layer. Never throws.
  static void Terminate() noexcept {}

  /// A file object with no file open.
  TXMPFiles() = default;
  TXMPFiles(const TXMPFiles&) = delete;
  TXMPFiles& operator=(const TXMPFiles&) = delete;
  virtual ~TXMPFiles() = default;

  /// Opens `filePath` with the handler of `format` (a four-character code);
  /// false when no handler accepts the file.
  bool OpenFile(XMP_StringPtr filePath, XMP_Uns32 format = 0, XMP_OptionBits openFlags = 0) {
    throw XMP_Error(kXMPErr_Unimplemented, "TXMPFiles::OpenFile (path) is not yet implemented");
  }
  /// Opens the file behind `clientIO` (kXMPFiles_OpenForUpdate to rewrite it
  /// later); false when no handler accepts it.
  bool OpenFile(XMP_IO* clientIO, XMP_Uns32 format = 0, XMP_OptionBits openFlags = 0) {
    throw XMP_Error(kXMPErr_Unimplemented, "TXMPFiles::OpenFile (XMP_IO) is not yet implemented");
  }
  /// Writes a staged update (flags 0) and closes the file.
  void CloseFile(XMP_OptionBits closeFlags = 0) {
    throw XMP_Error(kXMPErr_Unimplemented, "TXMPFiles::CloseFile is not yet implemented");
  }
  /// Fills `xmpObj` with the file's XMP; false when the file has none.
  bool GetXMP(TXMPMeta<tStringObj>* xmpObj) {
    throw XMP_Error(kXMPErr_Unimplemented, "TXMPFiles::GetXMP is not yet implemented");
  }
  /// Stages `xmpObj` as the file's new XMP, written by CloseFile.
  void PutXMP(const TXMPMeta<tStringObj>& xmpObj) {
    throw XMP_Error(kXMPErr_Unimplemented, "TXMPFiles::PutXMP is not yet implemented");
  }
};

#endif  // VV_TXMPFILES_HPP
