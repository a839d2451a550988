// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/source/XMPFiles_IO.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "platform/vv_safe_replace.h"

#include "xmp/toolkit/source/XIO.hpp"

XMPFiles_IO* XMPFiles_IO::New_XMPFiles_IO(const char* filePath, bool readOnly, GenericErrorCallback* errorCallback,
                                          XMP_ProgressTracker* progressTracker) {
    try {
        const Host_IO::FileMode mode = Host_IO::GetFileMode(filePath);
        if (mode != Host_IO::kFMode_IsFile && mode != Host_IO::kFMode_DoesNotExist) {
            XMP_Throw("New_XMPFiles_IO, path must be a file or not exist", kXMPFiles_ErrPathNotAFile);
        }
        if (mode == Host_IO::kFMode_IsFile) {
            const Host_IO::FileRef fd = Host_IO::Open(filePath, readOnly);
            if (fd != Host_IO::noFileRef) {
                try {
                    Host_IO::Seek(fd, 0, kXMP_SeekFromStart);
                    return new XMPFiles_IO(fd, filePath, readOnly, errorCallback, progressTracker);
                } catch (...) {
                    try {
                        Host_IO::Close(fd);
                    } catch (const XMP_Error&) {
                    }
                    throw;
                }
            }
        }
    } catch (XMP_Error& error) {
        if (errorCallback == nullptr) throw;
        errorCallback->NotifyClient(kXMPErrSev_FileFatal, error, filePath);
    }
    if (errorCallback != nullptr && errorCallback->CanNotify()) {
        XMP_Error error(kXMPErr_NoFile, "New_XMPFiles_IO, file does not exist");
        errorCallback->NotifyClient(kXMPErrSev_Recoverable, error, filePath);
    }
    return nullptr;
}

XMPFiles_IO::XMPFiles_IO(Host_IO::FileRef fileRef, const char* filePath, bool readOnly,
                         GenericErrorCallback* errorCallback, XMP_ProgressTracker* progressTracker)
    : readOnly(readOnly),
      filePath(filePath),
      fileRef(fileRef),
      currOffset(0),
      currLength(Host_IO::Length(fileRef)),
      isTemp(false),
      derivedTemp(nullptr),
      progressTracker(progressTracker),
      errorCallback(errorCallback) {}

XMPFiles_IO::~XMPFiles_IO() {
    try {
        if (derivedTemp != nullptr) DeleteTemp();
    } catch (...) {
    }
    try {
        if (fileRef != Host_IO::noFileRef) {
            const Host_IO::FileRef fd = fileRef;
            fileRef = Host_IO::noFileRef;
            Host_IO::Close(fd);
        }
        if (isTemp && !filePath.empty()) Host_IO::Delete(filePath.c_str());
    } catch (XMP_Error& error) {
        if (errorCallback != nullptr) {
            try {
                errorCallback->NotifyClient(kXMPErrSev_Recoverable, error, filePath.c_str());
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

void XMPFiles_IO::Report(XMP_Error& error, const std::string& path) {
    if (errorCallback == nullptr) throw error;
    errorCallback->NotifyClient(kXMPErrSev_FileFatal, error, path.c_str());
    throw error;  // severity 2 always throws; kept for the compiler's sake
}

XMP_Uns32 XMPFiles_IO::Read(void* buffer, XMP_Uns32 count, bool readAll) {
    try {
        const XMP_Int64 available = currLength - currOffset;
        if (static_cast<XMP_Int64>(count) > available) {
            if (readAll) XMP_Throw("XMPFiles_IO::Read, not enough data", kXMPErr_EnforceFailure);
            count = available > 0 ? static_cast<XMP_Uns32>(available) : 0;
        }
        const XMP_Uns32 amountRead = Host_IO::Read(fileRef, buffer, count);
        if (amountRead != count) {
            XMP_ThrowEnforce("XMP_Enforce failed: (amountRead == count) in xmp/toolkit/source/XMPFiles_IO at line 194");
        }
        currOffset += count;
        return count;
    } catch (XMP_Error& error) {
        Report(error, filePath);
    }
}

void XMPFiles_IO::Write(const void* buffer, XMP_Uns32 count) {
    try {
        if (readOnly) XMP_Throw("New_XMPFiles_IO, write not permitted on read only file", kXMPErr_FilePermission);
        try {
            Host_IO::Write(fileRef, buffer, count);
            if (progressTracker != nullptr) progressTracker->AddWorkDone(static_cast<float>(count));
        } catch (...) {
            // Part of the data may have landed: take position and length from
            // the file so later calls see its real state.
            try {
                currOffset = Host_IO::Seek(fileRef, 0, kXMP_SeekFromCurrent);
                currLength = Host_IO::Length(fileRef);
            } catch (...) {
            }
            throw;
        }
        currOffset += count;
        currLength = std::max(currLength, currOffset);
    } catch (XMP_Error& error) {
        Report(error, filePath);
    }
}

XMP_Int64 XMPFiles_IO::Seek(XMP_Int64 offset, XMP_SeekMode mode) {
    try {
        XMP_Int64 newOffset = offset;
        if (mode == kXMP_SeekFromCurrent) {
            newOffset = currOffset + offset;
        } else if (mode == kXMP_SeekFromEnd) {
            newOffset = currLength + offset;
        }
        if (!(newOffset >= 0)) {
            XMP_ThrowEnforce("XMP_Enforce failed: (newOffset >= 0) in xmp/toolkit/source/XMPFiles_IO at line 256");
        }
        if (newOffset > currLength) {
            if (readOnly) XMP_Throw("XMPFiles_IO::Seek, read-only seek beyond EOF", kXMPErr_EnforceFailure);
            Host_IO::SetEOF(fileRef, newOffset);
            currLength = newOffset;
            currOffset = Host_IO::Seek(fileRef, 0, kXMP_SeekFromEnd);
        } else {
            // The absolute target is used whatever the mode: the descriptor's
            // own idea of the position may differ from ours after an error.
            currOffset = Host_IO::Seek(fileRef, newOffset, kXMP_SeekFromStart);
        }
        return currOffset;
    } catch (XMP_Error& error) {
        Report(error, filePath);
    }
}

XMP_Int64 XMPFiles_IO::Length() { return currLength; }

void XMPFiles_IO::Truncate(XMP_Int64 length) {
    try {
        if (readOnly) XMP_Throw("New_XMPFiles_IO, truncate not permitted on read only file", kXMPErr_FilePermission);
        if (!(length <= this->currLength)) {
            XMP_ThrowEnforce(
                "XMP_Enforce failed: (length <= this->currLength) in xmp/toolkit/source/XMPFiles_IO at line 304");
        }
        Host_IO::SetEOF(fileRef, length);
        currLength = length;
        currOffset = std::min(currOffset, length);
        Host_IO::Seek(fileRef, currOffset, kXMP_SeekFromStart);
    } catch (XMP_Error& error) {
        Report(error, filePath);
    }
}

XMP_IO* XMPFiles_IO::DeriveTemp() {
    try {
        if (derivedTemp != nullptr) return derivedTemp;
        if (readOnly) XMP_Throw("XMPFiles_IO::DeriveTemp, can't derive from read-only", kXMPErr_InternalFailure);
        // Beside the file a link names, so that the link stays a link and
        // the final rename does not cross file systems.
        std::string target;
        if (vv_ResolveReplaceTarget(filePath, target) != 0) {
            XMP_Throw("XMPFiles_IO::DeriveTemp, can't open temp file", kXMPErr_InternalFailure);
        }
        const std::string tempPath = Host_IO::CreateTemp(target.c_str());
        // The copy replaces the file, so it must not widen who may read it.
        struct stat info {};
        if (::fstat(fileRef, &info) == 0) ::chmod(tempPath.c_str(), info.st_mode & 07777);
        XMPFiles_IO* temp = nullptr;
        try {
            temp = New_XMPFiles_IO(tempPath.c_str(), false, nullptr, nullptr);
        } catch (...) {
            Host_IO::Delete(tempPath.c_str());
            throw;
        }
        if (temp == nullptr) {
            Host_IO::Delete(tempPath.c_str());
            XMP_Throw("XMPFiles_IO::DeriveTemp, can't open temp file", kXMPErr_InternalFailure);
        }
        temp->isTemp = true;
        temp->progressTracker = progressTracker;
        derivedTemp = temp;
        return derivedTemp;
    } catch (XMP_Error& error) {
        Report(error, filePath);
    }
}

void XMPFiles_IO::AbsorbTemp() {
    try {
        if (derivedTemp == nullptr) XMP_Throw("XMPFiles_IO::AbsorbTemp, no temp to absorb", kXMPErr_InternalFailure);
        std::string target;
        if (vv_ResolveReplaceTarget(filePath, target) != 0) {
            XMP_Throw("Host_IO::Rename, rename failure", kXMPErr_ExternalFailure);
        }
        Close();
        derivedTemp->Close();
        // One rename onto the file: at every moment its path names the whole
        // old or the whole new content.
        if (vv_CommitReplacement(derivedTemp->filePath, target) != 0) {
            XMP_Throw("Host_IO::Rename, rename failure", kXMPErr_ExternalFailure);
        }
        DeleteTemp();
        fileRef = Host_IO::Open(filePath.c_str(), false);
        if (fileRef == Host_IO::noFileRef) XMP_Throw("Host_IO::Open, other failure", kXMPErr_ExternalFailure);
        currLength = Host_IO::Length(fileRef);
        currOffset = 0;
    } catch (XMP_Error& error) {
        Report(error, filePath);
    }
}

void XMPFiles_IO::DeleteTemp() {
    if (derivedTemp == nullptr) return;
    XMPFiles_IO* temp = derivedTemp;
    derivedTemp = nullptr;
    std::string tempPath = temp->filePath;
    try {
        if (temp->fileRef != Host_IO::noFileRef) {
            const Host_IO::FileRef fd = temp->fileRef;
            temp->fileRef = Host_IO::noFileRef;
            Host_IO::Close(fd);
        }
        if (!temp->filePath.empty()) {
            Host_IO::Delete(temp->filePath.c_str());
            temp->filePath.clear();
        }
        delete temp;
    } catch (XMP_Error& error) {
        delete temp;  // its file is gone or will be deleted by its destructor
        Report(error, tempPath);
    }
}

void XMPFiles_IO::Close() {
    if (fileRef == Host_IO::noFileRef) return;
    const Host_IO::FileRef fd = fileRef;
    fileRef = Host_IO::noFileRef;
    try {
        Host_IO::Close(fd);
    } catch (XMP_Error& error) {
        Report(error, filePath);
    }
}
