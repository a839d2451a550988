// SPDX-License-Identifier: LicenseRef-Velvane
// The file layer's front end: one XMPFiles object per open file, the
// process-wide start and stop of the layer, and the per-handler queries of the
// plug-in layer.

#ifndef VV_XMPFILES_HPP
#define VV_XMPFILES_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "xmp/toolkit/XMPFiles/source/XMPFileHandler.hpp"
#include "xmp/toolkit/public/include/XMP_FilesOptions.h"
#include "xmp/toolkit/public/include/XMP_IO.hpp"
#include "xmp/toolkit/source/XIO.hpp"
#include "xmp/toolkit/source/XMLParserAdapter.hpp"
#include "xmp/toolkit/source/XMP_LibUtils.hpp"
#include "xmp/toolkit/source/XMP_ProgressTracker.hpp"

/// The flag set by kXMPFiles_IgnoreLocalText at initialisation.
extern bool ignoreLocalText;

/// One file opened through a format handler.
///
/// Member operations report failures to the object's error callback and
/// raise them (severity 2 for open, close, get and put; 1 for the callback
/// setters); recoverable problems (severity 0) may be absorbed by the client,
/// and the operation then answers false. One thread at a time: the C-level
/// entries hold `lock` for writing during each call.
class XMPFiles {
public:
    /// The error-callback record of one object (limit 1 by default).
    class ErrorCallbackInfo : public GenericErrorCallback {
    public:
        XMPFiles_ErrorCallbackWrapper wrapperProc = nullptr;
        XMPFiles_ErrorCallbackProc clientProc = nullptr;
        void* context = nullptr;
        std::string filePath;

        ErrorCallbackInfo() { limit = 1; }
        bool CanNotify() const override { return clientProc != nullptr; }
        bool CallClient(XMP_StringPtr path, XMP_ErrorSeverity severity, XMP_Int32 cause,
                        XMP_StringPtr message) const override;
        /// Back to a new record: no procedures, limit 1, count 0, top severity 0.
        void Clear();
    };

    /// Starts the layer (counted: only the first call works). Starts the
    /// classic core and the handler registry. A plug-in folder needs the
    /// plug-in layer, which is not built: 8 (raised). Failures are reported
    /// to the default record with severity 3 and raised.
    static bool Initialize(XMP_OptionBits options, const char* pluginFolder = nullptr,
                           const char* plugins = nullptr);
    /// Balances one Initialize; the last one ends the registry and the core.
    static void Terminate();

    XMPFiles();
    /// Destroys the handler and closes a file the object opened itself.
    /// Never throws.
    ~XMPFiles();
    XMPFiles(const XMPFiles&) = delete;
    XMPFiles& operator=(const XMPFiles&) = delete;

    /// Opens the file behind a client stream (not owned). Answers false when
    /// no handler serves it (after recoverable notices). Throws 4
    /// "OptimizeFileLayout requires OpenForUpdate", 4 "File already open",
    /// and every handler failure (severity 2).
    bool OpenFile(XMP_IO* clientIO, XMP_FileFormat format = kXMP_UnknownFile, XMP_OptionBits openFlags = 0);
    /// Opens a path with the registry's choice of handler (the client
    /// wrapper's path form). Same errors, plus the path notices 111, 117, 118.
    bool OpenFile(const char* filePath, XMP_FileFormat format = kXMP_UnknownFile, XMP_OptionBits openFlags = 0);
    /// Opens a path with the handler `hdlInfo` chosen by the caller.
    bool OpenFile(const XMPFileHandlerInfo& hdlInfo, const char* filePath, XMP_OptionBits openFlags);

    /// Writes a committed update (in place, or with kXMPFiles_UpdateSafely
    /// through a temporary that replaces the file only on success) and closes.
    /// After a failure the object is closed and a safely updated file keeps
    /// its old content. Throws 2 "XMPFiles::CloseFile - Safe update not
    /// supported" (object stays open), 9 "XMPFiles::CloseFile, cannot create temp".
    void CloseFile(XMP_OptionBits closeFlags = 0);

    /// Hands out the file's XMP: a copy into `xmpObj`, and/or the packet and
    /// its description. False when the file has none. Throws 3
    /// "XMPFiles::GetXMP - No open file".
    bool GetXMP(SXMPMeta* xmpObj = nullptr, std::string* xmpPacket = nullptr, XMP_StringLen* packetLength = nullptr,
                XMP_PacketInfo* packetInfo = nullptr);

    /// Stages new XMP (an independent copy) for CloseFile. Throws 3
    /// "XMPFiles::PutXMP - No open file", 3 "XMPFiles::PutXMP - Not open for
    /// update", 2 "XMPFiles::PutXMP - Can't inject XMP", 9 "XMPFiles::PutXMP -
    /// No standard character form", and serialisation errors.
    void PutXMP(const SXMPMeta& xmpObj);
    /// The same with a packet, parsed first (parse errors raised).
    void PutXMP(XMP_StringPtr xmpPacket, XMP_StringLen xmpPacketLen = kXMP_UseNullTermination);

    /// Installs the client's error procedure (null: none) and resets the counts.
    void SetErrorCallback(XMPFiles_ErrorCallbackWrapper wrapperProc, XMPFiles_ErrorCallbackProc clientProc,
                          void* context, XMP_Uns32 limit);
    /// Installs progress reporting for own files (ignored with a client stream).
    void SetProgressCallback(const ProgressCallbackInfo& progCBInfo);

    /// The latest modification date of the handler's associated files.
    static bool GetFileModDate(const XMPFileHandlerInfo& hdlInfo, const std::string& filePath,
                               XMP_DateTimeRecord* modDate);
    /// The files that make up the document at `filePath`.
    static bool GetAssociatedResources(const XMPFileHandlerInfo& hdlInfo, const std::string& filePath,
                                       std::vector<std::string>* resourceList);
    /// Whether the metadata at `filePath` may be written. Throws 4 "Boolean
    /// parameter is required for IsMetadataWritable() API." for a null out.
    static bool IsMetadataWritable(const XMPFileHandlerInfo& hdlInfo, const std::string& filePath, bool* writable);

    /// True when the path is rejected (not a file, or a refused extension);
    /// the extension (lower case) and the kind come back.
    static bool CheckFilePath(const std::string& filePath, std::string* extension, Host_IO::FileMode* fileMode,
                              ErrorCallbackInfo* errorCallback);

    // The state below is shared with the registry and the format handlers.
    XMP_Int32 clientRefCount = 0;
    XMP_SharedLock lock;
    XMP_FileFormat format = kXMP_UnknownFile;
    XMP_IO* fileIO = nullptr;
    XMP_OptionBits openFlags = 0;
    XMPFileHandler* handler = nullptr;
    void* scratchBuffer = nullptr;
    XMP_Uns32 scratchSize = 0;
    XMP_AbortProc abortProc = nullptr;
    void* abortArg = nullptr;
    XMP_ProgressTracker* progressTracker = nullptr;
    ErrorCallbackInfo errorCallback;
    std::string filePath;

    /// Closes and deletes the stream when the object opened it itself.
    void ReleaseOwnStream();
    /// Opens the own stream of `filePath` (read-only unless opened for update).
    void OpenOwnStream(bool readOnly);

private:
    bool DoOpenFile(XMP_IO* clientIO, const char* filePath, XMP_FileFormat format, XMP_OptionBits openFlags);
    bool DoPutXMP(const SXMPMeta& xmpObj, bool doIt);
    void OpenWithInfo(const XMPFileHandlerInfo& hdlInfo, bool checkFolderWritable);
    void ResetToClosed();
    /// After a failed close: drop the handler and any temporary, end closed.
    void AbandonAfterFailedClose(XMP_IO* origFileIO);
    void Report(XMP_ErrorSeverity severity, XMP_Error& error);
};

/// The error procedure of the file layer's metadata objects; `context` is an
/// XMPFiles::ErrorCallbackInfo.
bool ErrorNotifyAdaptor(void* context, XMP_ErrorSeverity severity, XMP_Int32 cause, XMP_StringPtr message);

/// The process-wide record the static queries and start-up report to.
XMPFiles::ErrorCallbackInfo& DefaultErrorCallback();

#endif  // VV_XMPFILES_HPP
