// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/source/XIO.hpp"

#include <algorithm>
#include <memory>

#include "xmp/toolkit/source/Host_IO.hpp"
#include "xmp/toolkit/source/XMP_LibUtils.hpp"

namespace {

// One buffer per copy or move, never more.
constexpr XMP_Uns32 kCopyPieceSize = 65536;

}  // namespace

void XMP_ThrowEnforce(XMP_StringPtr message) {
    XMP_AssertNotifyProc proc = nullptr;
    void* context = nullptr;
    XMP_GetAssertNotify(&proc, &context);
    if (proc != nullptr) {
        try {
            proc(context, message);
        } catch (...) {
            // The report must not replace the failure it reports.
        }
    }
    throw XMP_Error(kXMPErr_EnforceFailure, message);
}

namespace XIO {

void SplitLeafName(std::string* path, std::string* leafName) {
    const size_t size = path->size();
    if (size == 0) {
        leafName->clear();
        return;
    }
    if (size == 1) {
        if ((*path)[0] == '/') path->clear();
        leafName->clear();
        return;
    }
    if (path->back() == '/') path->pop_back();
    const size_t slash = path->rfind('/');
    if (slash == std::string::npos) {
        *leafName = *path;
        path->clear();
    } else {
        *leafName = path->substr(slash + 1);
        path->erase(slash);
    }
}

void SplitFileExtension(std::string* path, std::string* extension, bool lowerCase) {
    extension->clear();
    const size_t dot = path->rfind('.');
    if (dot == std::string::npos) return;
    *extension = path->substr(dot + 1);
    if (lowerCase) {
        for (char& c : *extension) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    path->erase(dot);
}

void ReplaceTextFile(XMP_IO* textFile, const std::string& newContent, bool doSafeUpdate) {
    const XMP_Int64 newContentSize = static_cast<XMP_Int64>(newContent.size());
    if (!(newContentSize <= static_cast<XMP_Int64>(0xFFFFFFFFULL))) {
        XMP_ThrowEnforce(
            "XMP_Enforce failed: (newContentSize <= (XMP_Int64)0xFFFFFFFFULL) in xmp/toolkit/source/XIO at line 138");
    }
    const auto size32 = static_cast<XMP_Uns32>(newContentSize);
    if (doSafeUpdate) {
        XMP_IO* temp = textFile->DeriveTemp();
        temp->Write(newContent.data(), size32);
        textFile->AbsorbTemp();
        return;
    }
    const XMP_Int64 oldSize = textFile->Length();
    if (newContentSize > oldSize) {
        textFile->Seek(0, kXMP_SeekFromEnd);
        const std::string spaces(static_cast<size_t>(newContentSize - oldSize), ' ');
        textFile->Write(spaces.data(), static_cast<XMP_Uns32>(spaces.size()));
    }
    textFile->Seek(0, kXMP_SeekFromStart);
    textFile->Write(newContent.data(), size32);
    if (newContentSize < oldSize) textFile->Truncate(newContentSize);
}

void Copy(XMP_IO* sourceFile, XMP_IO* destFile, XMP_Int64 length, XMP_AbortProc abortProc, void* abortArg) {
    if (length <= 0) return;
    const auto buffer = std::make_unique<XMP_Uns8[]>(kCopyPieceSize);
    while (length > 0) {
        if (abortProc != nullptr && abortProc(abortArg)) XMP_Throw("XIO::Copy, user abort", kXMPErr_UserAbort);
        const auto piece = static_cast<XMP_Uns32>(std::min<XMP_Int64>(length, kCopyPieceSize));
        sourceFile->Read(buffer.get(), piece, true);
        destFile->Write(buffer.get(), piece);
        length -= piece;
    }
}

void Move(XMP_IO* srcFile, XMP_Int64 srcOffset, XMP_IO* dstFile, XMP_Int64 dstOffset, XMP_Int64 length,
          XMP_AbortProc abortProc, void* abortArg) {
    if (length <= 0) return;
    const auto buffer = std::make_unique<XMP_Uns8[]>(kCopyPieceSize);
    if (dstOffset < srcOffset) {
        // Front to back: each piece is read before the destination can reach it.
        while (length > 0) {
            if (abortProc != nullptr && abortProc(abortArg)) XMP_Throw("XIO::Move - User abort", kXMPErr_UserAbort);
            const auto piece = static_cast<XMP_Uns32>(std::min<XMP_Int64>(length, kCopyPieceSize));
            srcFile->Seek(srcOffset, kXMP_SeekFromStart);
            srcFile->Read(buffer.get(), piece, true);
            dstFile->Seek(dstOffset, kXMP_SeekFromStart);
            dstFile->Write(buffer.get(), piece);
            srcOffset += piece;
            dstOffset += piece;
            length -= piece;
        }
    } else {
        // Back to front, for the mirror reason.
        srcOffset += length;
        dstOffset += length;
        while (length > 0) {
            if (abortProc != nullptr && abortProc(abortArg)) XMP_Throw("XIO::Move - User abort", kXMPErr_UserAbort);
            const auto piece = static_cast<XMP_Uns32>(std::min<XMP_Int64>(length, kCopyPieceSize));
            srcOffset -= piece;
            dstOffset -= piece;
            srcFile->Seek(srcOffset, kXMP_SeekFromStart);
            srcFile->Read(buffer.get(), piece, true);
            dstFile->Seek(dstOffset, kXMP_SeekFromStart);
            dstFile->Write(buffer.get(), piece);
            length -= piece;
        }
    }
}

}  // namespace XIO

void GetMatchingChildren(std::vector<std::string>& matchingChildList, const std::string& rootPath,
                         const std::vector<std::string>& patternList, bool includeFolders, bool includeFiles,
                         bool prefixRootPath) {
    std::vector<std::string> names;
    Host_IO::FolderRef folder = Host_IO::noFolderRef;
    try {
        folder = Host_IO::OpenFolder(rootPath.c_str());
        std::string child;
        while (Host_IO::GetNextChild(folder, &child)) {
            bool keep = true;
            if (!(includeFolders && includeFiles)) {
                const Host_IO::FileMode mode = Host_IO::GetChildMode(rootPath.c_str(), child.c_str());
                if (includeFolders) {
                    keep = mode == Host_IO::kFMode_IsFolder;
                } else if (includeFiles) {
                    keep = mode == Host_IO::kFMode_IsFile;
                } else {
                    keep = false;
                }
            }
            if (keep) names.push_back(child);
        }
    } catch (const XMP_Error&) {
        // What was listed so far is still used.
    }
    try {
        Host_IO::CloseFolder(folder);
    } catch (const XMP_Error&) {
    }

    std::sort(names.begin(), names.end());
    if (patternList.empty()) return;
    const bool needSlash = rootPath.empty() || rootPath.back() != '/';
    try {
        for (const std::string& name : names) {
            for (const std::string& pattern : patternList) {
                if (!MatchSimplePattern(pattern.c_str(), name.c_str())) continue;
                matchingChildList.push_back(prefixRootPath ? rootPath + (needSlash ? "/" : "") + name : name);
                break;
            }
        }
    } catch (const XMP_Error&) {
    }
}

void GetMatchingChildren(std::vector<std::string>& matchingChildList, const std::string& rootPath,
                         const std::string& pattern, bool includeFolders, bool includeFiles, bool prefixRootPath) {
    GetMatchingChildren(matchingChildList, rootPath, std::vector<std::string>{pattern}, includeFolders, includeFiles,
                        prefixRootPath);
}

void NotifyClientOrThrow(GenericErrorCallback* errorCallback, XMP_ErrorSeverity severity, XMP_Error& error) {
    if (errorCallback != nullptr) {
        errorCallback->NotifyClient(severity, error);
    } else if (severity != kXMPErrSev_Recoverable) {
        throw error;
    }
}
