// SPDX-License-Identifier: LicenseRef-Velvane
// The abstract base of every format handler, the registry entry that makes
// one, and the packet analysis shared with the handlers.

#ifndef VV_XMPFILE_HANDLER_HPP
#define VV_XMPFILE_HANDLER_HPP

#include <array>
#include <string>
#include <vector>

#include "xmp/toolkit/public/include/TXMPMeta.hpp"
#include "xmp/toolkit/public/include/TXMPUtils.hpp"
#include "xmp/toolkit/public/include/XMP_FilesOptions.h"
#include "xmp/toolkit/public/include/XMP_IO.hpp"
#include "xmp/toolkit/source/Host_IO.hpp"
#include "xmp/toolkit/source/XMP_ProgressTracker.hpp"

using SXMPMeta = TXMPMeta<std::string>;
using SXMPUtils = TXMPUtils<std::string>;

class XMPFiles;
class XMPFileHandler;

/// Check of a file format: (format, path, stream or null, parent) → accepts.
using CheckFileFormatProc = bool (*)(XMP_FileFormat format, const std::string& filePath, XMP_IO* fileRef,
                                     XMPFiles* parent);
/// Check of a folder format: (format, root, grandparent, parent, leaf, parent object).
using CheckFolderFormatProc = bool (*)(XMP_FileFormat format, const std::string& rootPath, const std::string& gpName,
                                       const std::string& parentName, const std::string& leafName, XMPFiles* parent);
/// Makes the handler for an XMPFiles object (owned by the caller).
using XMPFileHandlerCTor = XMPFileHandler* (*)(XMPFiles* parent);

/// One registry entry: a format, its handler flags, a check and a factory.
/// Folder entries use `folderCheckProc`, the others `checkProc`.
struct XMPFileHandlerInfo {
    XMP_FileFormat format = kXMP_UnknownFile;
    XMP_OptionBits flags = 0;
    CheckFileFormatProc checkProc = nullptr;
    CheckFolderFormatProc folderCheckProc = nullptr;
    XMPFileHandlerCTor handlerCTor = nullptr;
};

/// A client's error procedure: (context, file path, severity, error id,
/// message) → true to let a recoverable error pass.
using XMPFiles_ErrorCallbackProc = bool (*)(void* context, XMP_StringPtr filePath, XMP_ErrorSeverity severity,
                                            XMP_Int32 cause, XMP_StringPtr message);
/// Toolkit-side caller of the client procedure (same answer).
using XMPFiles_ErrorCallbackWrapper = bool (*)(XMPFiles_ErrorCallbackProc clientProc, void* context,
                                               XMP_StringPtr filePath, XMP_ErrorSeverity severity, XMP_Int32 cause,
                                               XMP_StringPtr message);

/// The base of every format handler. A handler caches what it needs at open
/// (CacheFileData), hands the XMP to the front end, and writes it back
/// (UpdateFile in place, WriteTempFile into a whole new file). It belongs to
/// one XMPFiles object and is used under that object's lock.
class XMPFileHandler {
public:
    explicit XMPFileHandler(XMPFiles* parent = nullptr);
    virtual ~XMPFileHandler();
    XMPFileHandler(const XMPFileHandler&) = delete;
    XMPFileHandler& operator=(const XMPFileHandler&) = delete;

    /// The parent file's modification date. Throws 9 for handlers that own
    /// the file, use sidecars or folders, and for client streams.
    virtual bool GetFileModDate(XMP_DateTimeRecord* modDate);
    /// Appends the files holding metadata (the parent's path). Same errors.
    virtual void FillMetadataFiles(std::vector<std::string>* metadataFiles);
    /// Appends the files of the document (the parent's path). Same errors.
    virtual void FillAssociatedResources(std::vector<std::string>* resourceList);
    /// Whether the parent's path can be written. Same errors.
    virtual bool IsMetadataWritable();
    /// Reads what the handler needs from the file: xmpPacket, packetInfo, hasXMP.
    virtual void CacheFileData() = 0;
    /// Parses the cached packet into xmpMeta once. Throws 9 "Reconciling file
    /// handlers must implement ProcessXMP" for reconciling handlers.
    virtual void ProcessXMP();
    virtual bool FillRecordList() { return false; }
    virtual XMP_OptionBits GetSerializeOptions() { return kXMP_UseCompactFormat; }
    /// Writes xmpPacket into the parent's stream.
    virtual void UpdateFile(bool doSafeUpdate) = 0;
    /// Writes a complete new file into `tempRef`.
    virtual void WriteTempFile(XMP_IO* tempRef) = 0;
    virtual void SetErrorCallback(XMPFiles_ErrorCallbackWrapper wrapperProc, XMPFiles_ErrorCallbackProc clientProc,
                                  void* context, XMP_Uns32 limit) {}
    virtual void SetProgressCallback(const ProgressCallbackInfo& progCBInfo) {}

    XMPFiles* parent;
    XMP_OptionBits handlerFlags = 0;
    XMP_Uns8 defaultCharForm = kXMP_CharUnknown;
    bool hasXMP = false;
    bool xmpProcessed = false;
    bool needsUpdate = false;
    XMP_PacketInfo packetInfo;
    std::string xmpPacket;
    SXMPMeta xmpMeta;
    std::vector<std::array<XMP_Uns8, 32>> recordList;
};

/// Fills the character form, wrapper, writability and padding of `info`
/// from the packet text (offset and length untouched).
void FillPacketInfo(const std::string& packet, XMP_PacketInfo* info);

/// Reads the packet described by the handler's packetInfo from the parent's
/// stream into xmpPacket. Throws 203 "ReadXMPPacket - No XMP packet" for a
/// zero length, and the stream's errors.
void ReadXMPPacket(XMPFileHandler* handler);

#endif  // VV_XMPFILE_HANDLER_HPP
