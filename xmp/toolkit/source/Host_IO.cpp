// SPDX-License-Identifier: LicenseRef-Velvane

#include "xmp/toolkit/source/Host_IO.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

Host_IO::FileMode ModeOf(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return Host_IO::kFMode_IsFile;
    if (S_ISDIR(info.st_mode)) return Host_IO::kFMode_IsFolder;
    return Host_IO::kFMode_IsOther;
}

std::string TempCandidate(const char* sourcePath, int serial) {
    std::string candidate(sourcePath);
    candidate += "._";
    candidate += static_cast<char>('0' + serial / 10);
    candidate += static_cast<char>('0' + serial % 10);
    candidate += '_';
    return candidate;
}

// Creates `path` only if nothing at all is there, without following a
// symbolic link planted under the name. Answers errno (0 on success).
int CreateExclusive(const char* path) {
    const int fd = ::open(path, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

constexpr int kTempNameCount = 100;

}  // namespace

namespace Host_IO {

bool Exists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0;
}

bool Writable(const char* path, bool checkCreationPossible) {
    struct stat info {};
    if (::stat(path, &info) == 0) {
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return false;
        return ::access(path, W_OK) == 0;
    }
    if (!checkCreationPossible) return true;
    const std::string full(path);
    const size_t slash = full.rfind('/');
    std::string parent;
    if (slash == std::string::npos) {
        parent = ".";
    } else if (slash == 0) {
        parent = "/";
    } else {
        parent = full.substr(0, slash);
    }
    return Writable(parent.c_str(), true);
}

FileMode GetFileMode(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0) return kFMode_DoesNotExist;
    return ModeOf(info);
}

FileMode GetChildMode(const char* folderPath, const char* childName) {
    std::string full(folderPath);
    if (full.empty() || full.back() != '/') full += '/';
    full += childName;
    return GetFileMode(full.c_str());
}

bool Create(const char* path) {
    const FileMode mode = GetFileMode(path);
    if (mode == kFMode_IsFile) return false;
    if (mode != kFMode_DoesNotExist) XMP_Throw("Host_IO::Create, path exists but is not a file", kXMPErr_InternalFailure);
    if (CreateExclusive(path) != 0) XMP_Throw("Host_IO::Create, cannot create file", kXMPErr_InternalFailure);
    return true;
}

std::string MakeTempPath(const char* sourcePath) {
    for (int serial = 0; serial < kTempNameCount; ++serial) {
        std::string candidate = TempCandidate(sourcePath, serial);
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0) return candidate;
    }
    return std::string();
}

std::string CreateTemp(const char* sourcePath) {
    // Each candidate is claimed by an exclusive create rather than by a
    // separate existence check, so no other process can slip a file or link
    // in between and have us write into it.
    for (int serial = 0; serial < kTempNameCount; ++serial) {
        std::string candidate = TempCandidate(sourcePath, serial);
        const int err = CreateExclusive(candidate.c_str());
        if (err == 0) return candidate;
        if (err != EEXIST) XMP_Throw("Host_IO::Create, cannot create file", kXMPErr_InternalFailure);
    }
    XMP_Throw("Host_IO::CreateTemp, cannot create temp file path", kXMPErr_InternalFailure);
}

FileRef Open(const char* path, bool readOnly) {
    const int fd = ::open(path, (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return noFileRef;
        if (errno == EACCES || errno == EPERM || errno == EROFS) {
            XMP_Throw("Host_IO::Open, file permission error", kXMPErr_FilePermission);
        }
        XMP_Throw("Host_IO::Open, other failure", kXMPErr_ExternalFailure);
    }
    if (!readOnly) {
        // Root may open any file for writing; the owner-write bit still says
        // whether the file is meant to be changed.
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            ::close(fd);
            XMP_Throw("Host_IO::Open, fstat failed.", kXMPErr_ExternalFailure);
        }
        if ((info.st_mode & S_IWUSR) == 0) {
            ::close(fd);
            XMP_Throw("Host_IO::Open, file permission error", kXMPErr_FilePermission);
        }
    }
    return fd;
}

void Close(FileRef file) {
    if (file == noFileRef) return;
    if (::close(file) != 0) XMP_Throw("Host_IO::Close, close failure", kXMPErr_ExternalFailure);
}

void Rename(const char* oldPath, const char* newPath) {
    if (Exists(newPath)) XMP_Throw("Host_IO::Rename, new path exists", kXMPErr_InternalFailure);
    // The no-replace form closes the window between the check above and the
    // rename; file systems without it fall back to the plain call.
    int rc = ::renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, RENAME_NOREPLACE);
    if (rc != 0 && errno == EEXIST) XMP_Throw("Host_IO::Rename, new path exists", kXMPErr_InternalFailure);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = ::rename(oldPath, newPath);
    if (rc != 0) XMP_Throw("Host_IO::Rename, rename failure", kXMPErr_ExternalFailure);
}

void SwapData(const char* pathA, const char* pathB) {
    // One atomic exchange where the file system offers it, so neither path
    // is ever without a file; the three-rename form only as a fallback.
    if (::renameat2(AT_FDCWD, pathA, AT_FDCWD, pathB, RENAME_EXCHANGE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) XMP_Throw("Host_IO::Rename, rename failure", kXMPErr_ExternalFailure);
    const std::string tmp = MakeTempPath(pathA);
    if (tmp.empty()) XMP_Throw("Cannot create temp file path", kXMPErr_InternalFailure);
    Rename(pathA, tmp.c_str());
    try {
        Rename(pathB, pathA);
    } catch (...) {
        Rename(tmp.c_str(), pathA);
        throw;
    }
    try {
        Rename(tmp.c_str(), pathB);
    } catch (...) {
        Rename(pathA, pathB);
        Rename(tmp.c_str(), pathA);
        throw;
    }
}

void Delete(const char* path) {
    struct stat info {};
    if (::lstat(path, &info) != 0) return;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
        if (::unlink(path) != 0) XMP_Throw("Host_IO::Delete, unlink failure", kXMPErr_ExternalFailure);
    } else if (S_ISDIR(info.st_mode)) {
        if (::rmdir(path) != 0) XMP_Throw("Host_IO::Delete, rmdir failure", kXMPErr_ExternalFailure);
    } else {
        XMP_Throw("Host_IO::Delete, can't delete 'other' file", kXMPErr_ExternalFailure);
    }
}

XMP_Int64 Seek(FileRef file, XMP_Int64 offset, XMP_SeekMode mode) {
    int whence = SEEK_SET;
    switch (mode) {
        case kXMP_SeekFromStart: whence = SEEK_SET; break;
        case kXMP_SeekFromCurrent: whence = SEEK_CUR; break;
        case kXMP_SeekFromEnd: whence = SEEK_END; break;
        default: XMP_Throw("Host_IO::Seek, Invalid seek mode", kXMPErr_InternalFailure);
    }
    const off_t pos = ::lseek(file, static_cast<off_t>(offset), whence);
    if (pos == static_cast<off_t>(-1)) XMP_Throw("Host_IO::Seek, lseek failure", kXMPErr_ExternalFailure);
    return static_cast<XMP_Int64>(pos);
}

XMP_Uns32 Read(FileRef file, void* buffer, XMP_Uns32 count) {
    if (count > 0x7FFFFFFFU) XMP_Throw("Host_IO::Read, request too large", kXMPErr_EnforceFailure);
    ssize_t got = 0;
    do {
        got = ::read(file, buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) XMP_Throw("Host_IO::Read, read failure", kXMPErr_ReadError);
    return static_cast<XMP_Uns32>(got);
}

void Write(FileRef file, const void* buffer, XMP_Uns32 count) {
    if (count > 0x7FFFFFFFU) XMP_Throw("Host_IO::Write, request too large", kXMPErr_EnforceFailure);
    const auto* bytes = static_cast<const char*>(buffer);
    XMP_Uns32 done = 0;
    while (done < count) {
        const ssize_t put = ::write(file, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put < 0 && errno == ENOSPC) XMP_Throw("Host_IO::Write, disk full", kXMPErr_DiskSpace);
            XMP_Throw("Host_IO::Write, write failure", kXMPErr_WriteError);
        }
        done += static_cast<XMP_Uns32>(put);
    }
}

XMP_Int64 Length(FileRef file) {
    const off_t here = ::lseek(file, 0, SEEK_CUR);
    if (here == static_cast<off_t>(-1)) XMP_Throw("Host_IO::Length, lseek failure", kXMPErr_ExternalFailure);
    const off_t end = ::lseek(file, 0, SEEK_END);
    if (end == static_cast<off_t>(-1)) XMP_Throw("Host_IO::Length, lseek failure", kXMPErr_ExternalFailure);
    if (::lseek(file, here, SEEK_SET) == static_cast<off_t>(-1)) {
        XMP_Throw("Host_IO::Length, lseek failure", kXMPErr_ExternalFailure);
    }
    return static_cast<XMP_Int64>(end);
}

void SetEOF(FileRef file, XMP_Int64 length) {
    if (length < 0 || ::ftruncate(file, static_cast<off_t>(length)) != 0) {
        XMP_Throw("Host_IO::SetEOF, ftruncate failure", kXMPErr_ExternalFailure);
    }
}

bool GetModifyDate(const char* path, XMP_DateTimeRecord* modifyDate) {
    struct stat info {};
    if (::stat(path, &info) != 0) return false;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return false;
    if (modifyDate == nullptr) return true;
    const time_t seconds = info.st_mtime;
    struct tm parts {};
    if (::gmtime_r(&seconds, &parts) == nullptr) return false;
    modifyDate->year = parts.tm_year + 1900;
    modifyDate->month = parts.tm_mon + 1;
    modifyDate->day = parts.tm_mday;
    modifyDate->hour = parts.tm_hour;
    modifyDate->minute = parts.tm_min;
    modifyDate->second = parts.tm_sec;
    modifyDate->nanosecond = 0;
    modifyDate->hasDate = true;
    modifyDate->hasTime = true;
    modifyDate->hasZone = true;
    modifyDate->zoneSign = kXMP_TimeIsUTC;
    modifyDate->zoneHour = 0;
    modifyDate->zoneMinute = 0;
    return true;
}

FolderRef OpenFolder(const char* folderPath) {
    const FileMode mode = GetFileMode(folderPath);
    if (mode == kFMode_DoesNotExist) return noFolderRef;
    if (mode != kFMode_IsFolder) XMP_Throw("Host_IO::OpenFolder, path is not a folder", kXMPErr_ExternalFailure);
    DIR* folder = ::opendir(folderPath);
    if (folder == nullptr) XMP_Throw("Host_IO::OpenFolder, opendir failed", kXMPErr_ExternalFailure);
    return folder;
}

void CloseFolder(FolderRef folder) {
    if (folder == noFolderRef) return;
    if (::closedir(folder) != 0) XMP_Throw("Host_IO::CloseFolder, closedir failed", kXMPErr_ExternalFailure);
}

bool GetNextChild(FolderRef folder, std::string* childName) {
    if (folder == noFolderRef) return false;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno == 0) return false;
            if (errno == EBADF) return false;
            XMP_Throw("Host_IO::GetNextChild, readdir_r failed", kXMPErr_ExternalFailure);
        }
        if (entry->d_name[0] == '.') continue;
        if (childName != nullptr) childName->assign(entry->d_name);
        return true;
    }
}

}  // namespace Host_IO
