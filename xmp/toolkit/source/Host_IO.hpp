// SPDX-License-Identifier: LicenseRef-Velvane
// Thin wrappers over the POSIX file and folder calls used by the file layer.
// Every failure becomes one XMP_Error with a fixed id and message; nothing is
// retried. Paths are UTF-8. Nothing here locks: handles belong to one thread.

#ifndef VV_XMP_HOST_IO_HPP
#define VV_XMP_HOST_IO_HPP

#include <dirent.h>

#include <string>

#include "xmp/toolkit/public/include/XMP_Const.h"
#include "xmp/toolkit/public/include/XMP_IO.hpp"

/// The file layer's names for two ids of XMP_Const.h: a path that names
/// something other than a file, and a file extension the layer refuses.
inline constexpr XMP_Int32 kXMPFiles_ErrPathNotAFile = kXMPErr_FilePathNotAFile;
inline constexpr XMP_Int32 kXMPFiles_ErrRejectedExtension = kXMPErr_RejectedFileExtension;

namespace Host_IO {

/// A POSIX descriptor; noFileRef means no file.
using FileRef = int;
inline constexpr FileRef noFileRef = -1;
/// A directory stream; noFolderRef means no folder.
using FolderRef = DIR*;
inline constexpr FolderRef noFolderRef = nullptr;

/// Kinds answered by GetFileMode.
using FileMode = XMP_Uns8;
inline constexpr FileMode kFMode_DoesNotExist = 0;
inline constexpr FileMode kFMode_IsFile = 1;
inline constexpr FileMode kFMode_IsFolder = 2;
inline constexpr FileMode kFMode_IsOther = 3;

/// True when the status call succeeds for `path`.
bool Exists(const char* path);
/// Existing file or folder: write access granted; existing other: false;
/// absent: true, or with `checkCreationPossible` the answer for the parent
/// folder ("." for a bare name). Never throws.
bool Writable(const char* path, bool checkCreationPossible = false);
/// The kind of `path` (regular file, folder, other, absent).
FileMode GetFileMode(const char* path);
/// The kind of `folderPath` + "/" + `childName` (no second "/").
FileMode GetChildMode(const char* folderPath, const char* childName);

/// Creates an absent file exclusively (mode 0644) and closes it: true. An
/// existing regular file: false, untouched. Throws 9 "Host_IO::Create, path
/// exists but is not a file" or 9 "Host_IO::Create, cannot create file".
bool Create(const char* path);
/// The first free name `sourcePath`+"._nn_" (nn from 00 to 99), or "" when
/// all 100 exist. The name is only a candidate: CreateTemp claims it.
std::string MakeTempPath(const char* sourcePath);
/// Creates and returns a new empty file beside `sourcePath` named as by
/// MakeTempPath. The name is claimed with an exclusive create, so a file that
/// appears under a candidate name meanwhile is never reused or followed.
/// Throws 9 "Host_IO::CreateTemp, cannot create temp file path" when no name
/// is free.
std::string CreateTemp(const char* sourcePath);

/// Opens an existing file read-only or read-write (never creates); an absent
/// file gives noFileRef without error. Throws 112 "Host_IO::Open, file
/// permission error", 11 "Host_IO::Open, other failure", 11 "Host_IO::Open,
/// fstat failed." (read-write), 112 when the owner-write bit is clear.
FileRef Open(const char* path, bool readOnly);
/// Closes `file`; noFileRef is ignored. Throws 11 "Host_IO::Close, close failure".
void Close(FileRef file);

/// Exchanges the files at `pathA` and `pathB` through a third free name; a
/// failure restores both names before it is raised. Throws 9 "Cannot create
/// temp file path" and the Rename failures.
void SwapData(const char* pathA, const char* pathB);
/// Renames; `newPath` must not exist, and an entry that appears there
/// meanwhile is never replaced. Throws 9 "Host_IO::Rename, new path
/// exists", 11 "Host_IO::Rename, rename failure".
void Rename(const char* oldPath, const char* newPath);
/// Deletes a file or an empty folder; an absent path is not an error. Throws
/// 11 "Host_IO::Delete, unlink failure", 11 "Host_IO::Delete, rmdir failure",
/// 11 "Host_IO::Delete, can't delete 'other' file".
void Delete(const char* path);

/// Moves the descriptor's position; returns it. Throws 9 "Host_IO::Seek,
/// Invalid seek mode" (mode above 2), 11 "Host_IO::Seek, lseek failure".
XMP_Int64 Seek(FileRef file, XMP_Int64 offset, XMP_SeekMode mode);
/// Reads up to `count` bytes (fewer at the end). Throws 7 "Host_IO::Read,
/// request too large" above 0x7FFFFFFF, 114 "Host_IO::Read, read failure".
XMP_Uns32 Read(FileRef file, void* buffer, XMP_Uns32 count);
/// Writes all `count` bytes. Throws 7 "Host_IO::Write, request too large",
/// 113 "Host_IO::Write, disk full", 115 "Host_IO::Write, write failure".
void Write(FileRef file, const void* buffer, XMP_Uns32 count);
/// The file length; the position is kept. Throws 11 "Host_IO::Length, lseek failure".
XMP_Int64 Length(FileRef file);
/// Truncates or extends. Throws 11 "Host_IO::SetEOF, ftruncate failure".
void SetEOF(FileRef file, XMP_Int64 length);

/// False unless `path` is a file or folder; fills `modifyDate` (when given)
/// with the last modification time in UTC.
bool GetModifyDate(const char* path, XMP_DateTimeRecord* modifyDate);

/// A folder handle; absent: noFolderRef. Throws 11 "Host_IO::OpenFolder,
/// path is not a folder", 11 "Host_IO::OpenFolder, opendir failed".
FolderRef OpenFolder(const char* folderPath);
/// Closes a handle; noFolderRef is ignored. Throws 11 "Host_IO::CloseFolder, closedir failed".
void CloseFolder(FolderRef folder);
/// The next entry not starting with "."; false at the end or for a null or
/// bad handle. Throws 11 "Host_IO::GetNextChild, readdir_r failed".
bool GetNextChild(FolderRef folder, std::string* childName);

}  // namespace Host_IO

#endif  // VV_XMP_HOST_IO_HPP
