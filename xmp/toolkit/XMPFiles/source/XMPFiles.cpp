// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/XMPFiles/source/XMPFiles.hpp"

#include <cstdlib>
#include <memory>

#include "xmp/toolkit/XMPFiles/source/HandlerCatalog.hpp"
#include "xmp/toolkit/source/UnicodeConversions.hpp"
#include "xmp/toolkit/source/XMPFiles_IO.hpp"

bool ignoreLocalText = false;

namespace {

XMP_Int32 sXMPFilesInitCount = 0;
ProgressCallbackInfo sProgressDefault;

constexpr XMP_Uns32 kPacketScannerFlags = 0x260;
constexpr XMP_Uns32 kGenericHandlerFlags = 0xB67;

// The packet scanner and the generic fallback handler are format handlers of
// their own, not yet part of this build; choosing one is reported as such.
XMPFileHandler* NewScannerHandler(XMPFiles*) {
    XMP_Throw("Scanner_MetaHandler (packet scanning) is not yet implemented", kXMPErr_Unimplemented);
}
XMPFileHandler* NewGenericHandler(XMPFiles*) {
    XMP_Throw("Generic_MetaHandler (generic fallback handler) is not yet implemented", kXMPErr_Unimplemented);
}

XMPFileHandlerInfo ScannerInfo() {
    XMPFileHandlerInfo info;
    info.format = kXMP_UnknownFile;
    info.flags = kPacketScannerFlags;
    info.handlerCTor = &NewScannerHandler;
    return info;
}

XMPFileHandlerInfo GenericInfo() {
    XMPFileHandlerInfo info;
    info.format = kXMP_UnknownFile;
    info.flags = kGenericHandlerFlags;
    info.handlerCTor = &NewGenericHandler;
    return info;
}

// Raw image formats of cameras: their metadata belongs in sidecars or in the
// raw workflow, never in an in-place rewrite. "app" is an application package.
const char* const kRejectedExtensions[] = {"cr2", "erf", "fff", "dcr", "kdc", "mos",  "mfw", "mef", "raw",
                                           "nef", "orf", "pef", "arw", "sr2", "srf",  "sti", "3fr", "rwl",
                                           "crw", "sraw", "mos", "mrw", "nrw", "rw2", "c3f", "app"};

// Document formats whose packets are safe to find by scanning.
const char* const kLimitedScanningExtensions[] = {"txt", "text", "rtf", "htm", "html", "xhtml", "xml", "csv", "tsv",
                                                  "md",  "odt",  "ods", "odp", "odg",  "odf",   "epub", "tex"};

template <size_t N>
bool InList(const std::string& ext, const char* const (&list)[N]) {
    for (const char* item : list) {
        if (ext == item) return true;
    }
    return false;
}

// A recoverable notice: the client may let the operation answer false.
void Recoverable(GenericErrorCallback* record, XMP_Int32 id, XMP_StringPtr message, XMP_StringPtr path) {
    XMP_Error error(id, message);
    record->NotifyClient(kXMPErrSev_Recoverable, error, path);
}

// Reports to the process-wide record; every severity but 0 is raised.
void ReportDefault(XMP_ErrorSeverity severity, XMP_Error& error) {
    DefaultErrorCallback().NotifyClient(severity, error, nullptr);
}

}  // namespace

XMPFiles::ErrorCallbackInfo& DefaultErrorCallback() {
    static XMPFiles::ErrorCallbackInfo sDefault;
    return sDefault;
}

// ---------------------------------------------------------------------------
// Error records

bool XMPFiles::ErrorCallbackInfo::CallClient(XMP_StringPtr path, XMP_ErrorSeverity severity, XMP_Int32 cause,
                                             XMP_StringPtr message) const {
    if (wrapperProc == nullptr || clientProc == nullptr) return false;
    if (path == nullptr) path = filePath.c_str();
    return wrapperProc(clientProc, context, path, severity, cause, message);
}

void XMPFiles::ErrorCallbackInfo::Clear() {
    wrapperProc = nullptr;
    clientProc = nullptr;
    context = nullptr;
    limit = 1;
    notificationCount = 0;
    topSeverity = kXMPErrSev_Recoverable;
}

bool ErrorNotifyAdaptor(void* context, XMP_ErrorSeverity severity, XMP_Int32 cause, XMP_StringPtr message) {
    auto* record = static_cast<XMPFiles::ErrorCallbackInfo*>(context);
    XMP_Error error(cause, message);
    if (record == nullptr || !record->CanNotify()) {
        if (severity == kXMPErrSev_Recoverable) return true;
        throw error;
    }
    record->NotifyClient(severity, error, record->filePath.c_str());
    return true;
}

// ---------------------------------------------------------------------------
// Process start and stop

bool XMPFiles::Initialize(XMP_OptionBits options, const char* pluginFolder, const char* plugins) {
    ++sXMPFilesInitCount;
    if (sXMPFilesInitCount > 1) return true;
    try {
        if (!SXMPMeta::Initialize()) return false;
        HandlerCatalog& catalog = HandlerCatalog::Instance();
        catalog.AddLinkedInHandlers();
        SetUpUnicodeConverters();
        ignoreLocalText = (options & kXMPFiles_IgnoreLocalText) != 0;
        if (pluginFolder != nullptr) {
            XMP_Throw("XMPFiles::Initialize - plug-in handlers are not yet implemented", kXMPErr_Unimplemented);
        }
        (void)plugins;
    } catch (XMP_Error& error) {
        ReportDefault(kXMPErrSev_ProcessFatal, error);
    }
    return true;
}

void XMPFiles::Terminate() {
    --sXMPFilesInitCount;
    if (sXMPFilesInitCount != 0) {
        if (sXMPFilesInitCount < 0) sXMPFilesInitCount = 0;
        return;
    }
    try {
        HandlerCatalog::Discard();
        SXMPMeta::Terminate();
        DefaultErrorCallback().Clear();
        sProgressDefault.Clear();
    } catch (XMP_Error& error) {
        ReportDefault(kXMPErrSev_ProcessFatal, error);
    }
}

// ---------------------------------------------------------------------------
// Object lifetime

XMPFiles::XMPFiles() {
    if (sProgressDefault.clientProc != nullptr) {
        try {
            progressTracker = new XMP_ProgressTracker(sProgressDefault);
        } catch (XMP_Error& error) {
            Report(kXMPErrSev_OperationFatal, error);
        }
    }
    const ErrorCallbackInfo& defaults = DefaultErrorCallback();
    if (defaults.clientProc != nullptr) {
        errorCallback.wrapperProc = defaults.wrapperProc;
        errorCallback.clientProc = defaults.clientProc;
        errorCallback.context = defaults.context;
        errorCallback.limit = defaults.limit;
    }
}

XMPFiles::~XMPFiles() {
    delete handler;
    handler = nullptr;
    if (!filePath.empty() && fileIO != nullptr) {
        try {
            static_cast<XMPFiles_IO*>(fileIO)->Close();
        } catch (XMP_Error& error) {
            try {
                Report(kXMPErrSev_OperationFatal, error);
            } catch (...) {
            }
        } catch (...) {
        }
        delete fileIO;
    }
    fileIO = nullptr;
    delete progressTracker;
    std::free(scratchBuffer);
}

void XMPFiles::Report(XMP_ErrorSeverity severity, XMP_Error& error) {
    errorCallback.NotifyClient(severity, error, filePath.c_str());
}

void XMPFiles::ReleaseOwnStream() {
    if (filePath.empty() || fileIO == nullptr) return;
    XMP_IO* own = fileIO;
    fileIO = nullptr;
    try {
        static_cast<XMPFiles_IO*>(own)->Close();
    } catch (...) {
        delete own;
        throw;
    }
    delete own;
}

void XMPFiles::OpenOwnStream(bool readOnly) {
    fileIO = XMPFiles_IO::New_XMPFiles_IO(filePath.c_str(), readOnly, &errorCallback, nullptr);
}

void XMPFiles::ResetToClosed() {
    filePath.clear();
    errorCallback.filePath.clear();
    handler = nullptr;
    format = kXMP_UnknownFile;
    fileIO = nullptr;
    openFlags = 0;
    std::free(scratchBuffer);
    scratchBuffer = nullptr;
    scratchSize = 0;
}

// ---------------------------------------------------------------------------
// Opening

bool XMPFiles::CheckFilePath(const std::string& filePath, std::string* extension, Host_IO::FileMode* fileMode,
                             ErrorCallbackInfo* errorCallback) {
    *fileMode = Host_IO::GetFileMode(filePath.c_str());
    if (*fileMode == Host_IO::kFMode_IsFolder || *fileMode == Host_IO::kFMode_IsOther) {
        Recoverable(errorCallback, kXMPFiles_ErrPathNotAFile, "XMPFiles: path specified is not a file",
                    filePath.c_str());
        return true;
    }
    if (*fileMode == Host_IO::kFMode_DoesNotExist) return false;
    std::string stem = filePath;
    XIO::SplitFileExtension(&stem, extension, true);
    if (InList(*extension, kRejectedExtensions)) {
        Recoverable(errorCallback, kXMPFiles_ErrRejectedExtension, "XMPFiles: rejected file extension specified",
                    filePath.c_str());
        return true;
    }
    return false;
}

void XMPFiles::OpenWithInfo(const XMPFileHandlerInfo& hdlInfo, bool checkFolderWritable) {
    try {
        if (format == kXMP_UnknownFile) format = hdlInfo.format;
        if (handler == nullptr) handler = hdlInfo.handlerCTor(this);
        if (checkFolderWritable && (openFlags & kXMPFiles_OpenForUpdate) != 0 &&
            (hdlInfo.flags & kXMPFiles_FolderBasedFormat) != 0 && !handler->IsMetadataWritable()) {
            XMP_Throw("Open, file permission error", kXMPErr_FilePermission);
        }
        handler->CacheFileData();
        if (handler->hasXMP) FillPacketInfo(handler->xmpPacket, &handler->packetInfo);
    } catch (...) {
        delete handler;
        handler = nullptr;
        if ((hdlInfo.flags & kXMPFiles_HandlerOwnsFile) == 0) {
            try {
                ReleaseOwnStream();
            } catch (...) {
            }
        }
        throw;
    }
    if ((openFlags & kXMPFiles_OpenForUpdate) == 0 &&
        (hdlInfo.flags & (kXMPFiles_HandlerOwnsFile | kXMPFiles_KeepsFileOpenUntilProcessed)) == 0) {
        ReleaseOwnStream();
    }
}

bool XMPFiles::DoOpenFile(XMP_IO* clientIO, const char* path, XMP_FileFormat fileFormat, XMP_OptionBits flags) {
    if ((flags & kXMPFiles_OptimizeFileLayout) != 0 && (flags & kXMPFiles_OpenForUpdate) == 0) {
        XMP_Throw("OptimizeFileLayout requires OpenForUpdate", kXMPErr_BadParam);
    }
    if (handler != nullptr) XMP_Throw("File already open", kXMPErr_BadParam);

    ReleaseOwnStream();
    fileIO = clientIO;
    filePath = path != nullptr ? path : "";
    errorCallback.filePath = filePath;
    format = kXMP_UnknownFile;
    openFlags = flags & ~kXMPFiles_ForceGivenHandler;

    std::string extension;
    Host_IO::FileMode fileMode = Host_IO::kFMode_IsFile;  // a client stream counts as a file
    if (!filePath.empty()) {
        if (CheckFilePath(filePath, &extension, &fileMode, &errorCallback)) return false;
    }

    const XMPFileHandlerInfo* chosen = nullptr;
    XMPFileHandlerInfo fallback;
    const bool scanning = (openFlags & kXMPFiles_OpenUsePacketScanning) != 0;
    if (!scanning) {
        chosen = HandlerCatalog::Instance().ChooseHandler(this, filePath, fileFormat, openFlags);
        if (chosen == nullptr && (openFlags & kXMPFiles_OpenUseGenericFallback) != 0 &&
            (openFlags & kXMPFiles_OpenStrictly) == 0) {
            if (fileMode == Host_IO::kFMode_DoesNotExist) return false;
            fallback = GenericInfo();
            chosen = &fallback;
        }
    }

    if (chosen == nullptr) {
        if (fileMode == Host_IO::kFMode_DoesNotExist) {
            Recoverable(&errorCallback, kXMPErr_NoFile, "XMPFiles: file does not exist", filePath.c_str());
            return false;
        }
        if ((openFlags & kXMPFiles_OpenUseSmartHandler) != 0) {
            ReleaseOwnStream();
            Recoverable(&errorCallback, kXMPErr_NoFileHandler,
                        "XMPFiles: No smart file handler available to handle file", filePath.c_str());
            return false;
        }
        if ((openFlags & kXMPFiles_OpenUseGenericFallback) != 0) {
            ReleaseOwnStream();
            Recoverable(&errorCallback, kXMPErr_NoFileHandler, "XMPFiles: Generic handler not available to handle file",
                        filePath.c_str());
            return false;
        }
        if ((openFlags & kXMPFiles_OpenLimitedScanning) != 0 && !InList(extension, kLimitedScanningExtensions)) {
            ReleaseOwnStream();
            return false;
        }
        if (fileIO == nullptr) {
            fileIO = XMPFiles_IO::New_XMPFiles_IO(filePath.c_str(), (openFlags & kXMPFiles_OpenForUpdate) == 0);
            if (fileIO == nullptr) return false;
        }
        fallback = ScannerInfo();
        chosen = &fallback;
    }

    OpenWithInfo(*chosen, true);
    return true;
}

bool XMPFiles::OpenFile(XMP_IO* clientIO, XMP_FileFormat fileFormat, XMP_OptionBits flags) {
    try {
        delete progressTracker;  // progress is not reported for client streams
        progressTracker = nullptr;
        return DoOpenFile(clientIO, nullptr, fileFormat, flags);
    } catch (XMP_Error& error) {
        Report(kXMPErrSev_FileFatal, error);
    }
    return false;
}

bool XMPFiles::OpenFile(const char* path, XMP_FileFormat fileFormat, XMP_OptionBits flags) {
    try {
        if (path == nullptr || *path == 0) XMP_Throw("Empty file path", kXMPErr_BadParam);
        return DoOpenFile(nullptr, path, fileFormat, flags);
    } catch (XMP_Error& error) {
        Report(kXMPErrSev_FileFatal, error);
    }
    return false;
}

bool XMPFiles::OpenFile(const XMPFileHandlerInfo& hdlInfo, const char* path, XMP_OptionBits flags) {
    try {
        if ((flags & kXMPFiles_OptimizeFileLayout) != 0 && (flags & kXMPFiles_OpenForUpdate) == 0) {
            XMP_Throw("OptimizeFileLayout requires OpenForUpdate", kXMPErr_BadParam);
        }
        if (handler != nullptr) XMP_Throw("File already open", kXMPErr_BadParam);
        ReleaseOwnStream();
        fileIO = nullptr;
        filePath = path != nullptr ? path : "";
        errorCallback.filePath = filePath;
        format = hdlInfo.format;
        openFlags = flags & ~kXMPFiles_ForceGivenHandler;
        handler = hdlInfo.handlerCTor(this);
        if (fileIO == nullptr && (hdlInfo.flags & kXMPFiles_HandlerOwnsFile) == 0) {
            try {
                OpenOwnStream((openFlags & kXMPFiles_OpenForUpdate) == 0);
            } catch (...) {
                delete handler;
                handler = nullptr;
                throw;
            }
            if (fileIO == nullptr) {
                delete handler;
                handler = nullptr;
                return false;
            }
        }
        OpenWithInfo(hdlInfo, false);
        return true;
    } catch (XMP_Error& error) {
        Report(kXMPErrSev_FileFatal, error);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Closing

void XMPFiles::CloseFile(XMP_OptionBits closeFlags) {
    if (handler == nullptr) return;
    const bool doSafe = (openFlags & kXMPFiles_OpenForUpdate) != 0 && (closeFlags & kXMPFiles_UpdateSafely) != 0 &&
                        handler->needsUpdate;
    const XMP_OptionBits hFlags = handler->handlerFlags;
    if (doSafe && (hFlags & (kXMPFiles_HandlerOwnsFile | kXMPFiles_AllowsSafeUpdate)) == kXMPFiles_HandlerOwnsFile) {
        XMP_Error error(kXMPErr_Unavailable, "XMPFiles::CloseFile - Safe update not supported");
        Report(kXMPErrSev_FileFatal, error);
        return;  // not reached: severity 2 always raises
    }

    XMP_IO* origFileIO = fileIO;
    try {
        if (progressTracker != nullptr && !filePath.empty() && fileIO != nullptr) {
            static_cast<XMPFiles_IO*>(fileIO)->SetProgressTracker(progressTracker);
        }
        if (doSafe && (hFlags & kXMPFiles_HandlerOwnsFile) == 0) {
            XMP_IO* tempFile = origFileIO->DeriveTemp();
            if (tempFile == nullptr) XMP_Throw("XMPFiles::CloseFile, cannot create temp", kXMPErr_InternalFailure);
            if ((hFlags & kXMPFiles_CanRewrite) != 0) {
                handler->WriteTempFile(tempFile);
            } else {
                const bool reports = progressTracker != nullptr && (hFlags & kXMPFiles_ReportsProgress) != 0;
                origFileIO->Seek(0, kXMP_SeekFromStart);
                if (reports) progressTracker->BeginWork(static_cast<float>(origFileIO->Length()));
                XIO::Copy(origFileIO, tempFile, origFileIO->Length(), abortProc, abortArg);
                fileIO = tempFile;
                try {
                    handler->UpdateFile(false);
                } catch (...) {
                    fileIO = origFileIO;
                    throw;
                }
                fileIO = origFileIO;
                if (reports) progressTracker->WorkComplete();
            }
            origFileIO->AbsorbTemp();
        } else if ((openFlags & kXMPFiles_OptimizeFileLayout) != 0 || handler->needsUpdate) {
            handler->UpdateFile(doSafe);
        }
        delete handler;
        handler = nullptr;
        ReleaseOwnStream();
        ResetToClosed();
    } catch (XMP_Error& error) {
        // Keep the path for the report, then forget it.
        std::string path = filePath;
        AbandonAfterFailedClose(origFileIO);
        errorCallback.NotifyClient(kXMPErrSev_FileFatal, error, path.c_str());
    } catch (...) {
        // Anything else (out of memory, a handler's own exception) gets the
        // same clean-up: the temporary goes and the object ends closed.
        AbandonAfterFailedClose(origFileIO);
        throw;
    }
}

void XMPFiles::AbandonAfterFailedClose(XMP_IO* origFileIO) {
    fileIO = origFileIO;
    delete handler;
    handler = nullptr;
    try {
        if (fileIO != nullptr) fileIO->DeleteTemp();
    } catch (...) {
    }
    try {
        ReleaseOwnStream();
    } catch (...) {
    }
    fileIO = nullptr;
    ResetToClosed();
}

// ---------------------------------------------------------------------------
// Getting and putting XMP

bool XMPFiles::GetXMP(SXMPMeta* xmpObj, std::string* xmpPacket, XMP_StringLen* packetLength,
                      XMP_PacketInfo* packetInfo) {
    try {
        if (handler == nullptr) XMP_Throw("XMPFiles::GetXMP - No open file", kXMPErr_BadObject);

        auto fillPacketOut = [&]() {
            if (xmpPacket != nullptr) *xmpPacket = handler->xmpPacket;
            if (packetLength != nullptr) *packetLength = static_cast<XMP_StringLen>(handler->xmpPacket.size());
            if (packetInfo != nullptr) {
                if (handler->needsUpdate) {
                    XMP_PacketInfo info;
                    info.offset = -1;
                    info.length = static_cast<XMP_Int32>(handler->xmpPacket.size());
                    FillPacketInfo(handler->xmpPacket, &info);
                    *packetInfo = info;
                } else {
                    *packetInfo = handler->packetInfo;
                }
            }
        };

        if (xmpObj == nullptr && !handler->xmpProcessed && packetInfo != nullptr && !handler->xmpPacket.empty()) {
            fillPacketOut();
            return true;
        }
        if (!handler->xmpProcessed) {
            handler->ProcessXMP();
            if ((handler->handlerFlags & kXMPFiles_KeepsFileOpenUntilProcessed) != 0 &&
                (openFlags & kXMPFiles_OpenForUpdate) == 0) {
                ReleaseOwnStream();
            }
        }
        if (!handler->hasXMP) return false;
        if (xmpObj != nullptr) {
            // The client's object gets an independent copy of the file's XMP,
            // about-URI included. The classic objects of this system have no
            // DOM view, so the copy travels as a serialised packet.
            std::string copy;
            handler->xmpMeta.SerializeToBuffer(&copy, kXMP_OmitPacketWrapper, 0);
            xmpObj->Erase();
            xmpObj->ParseFromBuffer(copy.c_str(), static_cast<XMP_StringLen>(copy.size()), 0);
        }
        fillPacketOut();
        return true;
    } catch (XMP_Error& error) {
        Report(kXMPErrSev_FileFatal, error);
    }
    return false;
}

bool XMPFiles::DoPutXMP(const SXMPMeta& xmpObj, bool doIt) {
    if (handler == nullptr) XMP_Throw("XMPFiles::PutXMP - No open file", kXMPErr_BadObject);
    if ((openFlags & kXMPFiles_OpenForUpdate) == 0) XMP_Throw("XMPFiles::PutXMP - Not open for update", kXMPErr_BadObject);
    if (!handler->xmpProcessed) handler->ProcessXMP();

    XMP_PacketInfo& info = handler->packetInfo;
    const XMP_Int64 oldPacketLength = info.length == -1 ? 0 : info.length;
    const bool inPlace = oldPacketLength != 0 && info.offset != -1 && info.offset != 0;
    const XMP_OptionBits hFlags = handler->handlerFlags;

    XMP_Uns8 charForm = handler->defaultCharForm;
    if (inPlace) {
        if (charForm == kXMP_CharUnknown) charForm = info.charForm;
    } else {
        if ((hFlags & kXMPFiles_CanInjectXMP) == 0) XMP_Throw("XMPFiles::PutXMP - Can't inject XMP", kXMPErr_Unavailable);
        if (charForm == kXMP_CharUnknown) {
            XMP_Throw("XMPFiles::PutXMP - No standard character form", kXMPErr_InternalFailure);
        }
    }

    XMP_OptionBits options = handler->GetSerializeOptions() | charForm;
    if ((hFlags & kXMPFiles_NeedsReadOnlyPacket) != 0) options |= kXMP_ReadOnlyPacket;
    if (inPlace && format == kXMP_UnknownFile && !info.writable) options |= kXMP_ReadOnlyPacket;

    if ((hFlags & kXMPFiles_UsesSidecarXMP) == 0) {
        bool serialized = false;
        const bool prefersInPlace = (hFlags & kXMPFiles_PrefersInPlace) != 0;
        if ((inPlace && prefersInPlace) || (hFlags & kXMPFiles_CanExpand) == 0) {
            try {
                xmpObj.SerializeToBuffer(&handler->xmpPacket, options | kXMP_ExactPacketLength,
                                         static_cast<XMP_StringLen>(oldPacketLength));
                serialized = true;
            } catch (const XMP_Error&) {
                if (!prefersInPlace) {
                    if (doIt) throw;
                    return false;
                }
            }
        }
        if (!serialized) {
            try {
                xmpObj.SerializeToBuffer(&handler->xmpPacket, options, 0);
            } catch (const XMP_Error&) {
                if (doIt) throw;
                return false;
            }
        }
    }

    if (doIt) {
        handler->xmpMeta = xmpObj.Clone(0);
        handler->hasXMP = true;
        handler->xmpProcessed = true;
        handler->needsUpdate = true;
    }
    return true;
}

void XMPFiles::PutXMP(const SXMPMeta& xmpObj) {
    try {
        DoPutXMP(xmpObj, true);
    } catch (XMP_Error& error) {
        Report(kXMPErrSev_FileFatal, error);
    }
}

void XMPFiles::PutXMP(XMP_StringPtr xmpPacket, XMP_StringLen xmpPacketLen) {
    try {
        SXMPMeta xmpObj;
        xmpObj.SetErrorCallback(&ErrorNotifyAdaptor, &errorCallback, 1);
        xmpObj.ParseFromBuffer(xmpPacket, xmpPacketLen, 0);
        DoPutXMP(xmpObj, true);
    } catch (XMP_Error& error) {
        Report(kXMPErrSev_FileFatal, error);
    }
}

// ---------------------------------------------------------------------------
// Callbacks

void XMPFiles::SetErrorCallback(XMPFiles_ErrorCallbackWrapper wrapperProc, XMPFiles_ErrorCallbackProc clientProc,
                                void* context, XMP_Uns32 limit) {
    try {
        errorCallback.notificationCount = 0;
        errorCallback.topSeverity = kXMPErrSev_Recoverable;
        errorCallback.wrapperProc = wrapperProc;
        errorCallback.clientProc = clientProc;
        errorCallback.context = context;
        errorCallback.limit = limit;
        if (handler != nullptr) handler->SetErrorCallback(wrapperProc, clientProc, context, limit);
    } catch (XMP_Error& error) {
        Report(kXMPErrSev_OperationFatal, error);
    }
}

void XMPFiles::SetProgressCallback(const ProgressCallbackInfo& progCBInfo) {
    try {
        if (fileIO != nullptr && filePath.empty()) return;
        delete progressTracker;
        progressTracker = nullptr;
        if (progCBInfo.clientProc == nullptr) return;
        progressTracker = new XMP_ProgressTracker(progCBInfo);
        if (handler != nullptr) handler->SetProgressCallback(progCBInfo);
    } catch (XMP_Error& error) {
        Report(kXMPErrSev_OperationFatal, error);
    }
}

// ---------------------------------------------------------------------------
// Per-handler queries

namespace {

// A throw-away file object with the handler of `hdlInfo` for `filePath`.
struct ScratchFile {
    XMPFiles files;
    std::unique_ptr<XMPFileHandler> handler;

    ScratchFile(const XMPFileHandlerInfo& hdlInfo, const std::string& filePath) {
        files.filePath = filePath;
        files.errorCallback.filePath = filePath;
        files.format = hdlInfo.format;
        files.openFlags = hdlInfo.flags;
        handler.reset(hdlInfo.handlerCTor(&files));
    }
};

bool Rejected(const std::string& filePath) {
    std::string extension;
    Host_IO::FileMode mode = Host_IO::kFMode_DoesNotExist;
    return XMPFiles::CheckFilePath(filePath, &extension, &mode, &DefaultErrorCallback());
}

}  // namespace

bool XMPFiles::GetFileModDate(const XMPFileHandlerInfo& hdlInfo, const std::string& filePath,
                              XMP_DateTimeRecord* modDate) {
    try {
        if (Rejected(filePath)) return false;
        ScratchFile scratch(hdlInfo, filePath);
        std::vector<std::string> resources;
        try {
            scratch.handler->FillAssociatedResources(&resources);
        } catch (...) {
            return scratch.handler->GetFileModDate(modDate);
        }
        bool found = false;
        XMP_DateTimeRecord latest{};
        for (const std::string& path : resources) {
            XMP_DateTimeRecord date{};
            if (Host_IO::GetFileMode(path.c_str()) != Host_IO::kFMode_IsFile) continue;
            if (!Host_IO::GetModifyDate(path.c_str(), &date)) continue;
            if (!found || SXMPUtils::CompareDateTime(date, latest) > 0) latest = date;
            found = true;
        }
        if (found && modDate != nullptr) *modDate = latest;
        return found;
    } catch (XMP_Error& error) {
        ReportDefault(kXMPErrSev_OperationFatal, error);
    }
    return false;
}

bool XMPFiles::GetAssociatedResources(const XMPFileHandlerInfo& hdlInfo, const std::string& filePath,
                                      std::vector<std::string>* resourceList) {
    try {
        if (Rejected(filePath)) return false;
        ScratchFile scratch(hdlInfo, filePath);
        scratch.handler->FillAssociatedResources(resourceList);
        return true;
    } catch (XMP_Error& error) {
        ReportDefault(error.GetID() == kXMPErr_Unimplemented ? kXMPErrSev_Recoverable : kXMPErrSev_OperationFatal,
                      error);
    }
    return false;
}

bool XMPFiles::IsMetadataWritable(const XMPFileHandlerInfo& hdlInfo, const std::string& filePath, bool* writable) {
    try {
        if (Rejected(filePath)) return false;
        if (writable == nullptr) {
            XMP_Throw("Boolean parameter is required for IsMetadataWritable() API.", kXMPErr_BadParam);
        }
        *writable = false;
        ScratchFile scratch(hdlInfo, filePath);
        *writable = scratch.handler->IsMetadataWritable();
        return true;
    } catch (XMP_Error& error) {
        ReportDefault(error.GetID() == kXMPErr_Unimplemented ? kXMPErrSev_Recoverable : kXMPErrSev_OperationFatal,
                      error);
    }
    return false;
}
