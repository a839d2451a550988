// The engine's file system: folders and files as plain path holders over the
// POSIX file interface, a buffered file stream, the process-wide instance,
// and a write guard that publishes a file only once its writer succeeded.
//
// Paths are UTF-8 bytes and "/" is the only separator the path helpers know.
// Folder paths always end with "/". Nothing stays open between operations.

#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "dng/dng_errors.h"
#include "dng/dng_stream.h"
#include "dng/dng_string.h"
#include "dng/dng_string_list.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

/// Engine error codes raised by the file system.
enum : dng_error_code
{
    dng_error_access_denied = 200007,
    dng_error_write_access_denied = 200008,
    dng_error_file_not_found = 200009,
    dng_error_directory_not_found = 200010,
    dng_error_not_a_file = 200011,
    dng_error_create_file_failed = 200013,
    dng_error_create_directory_failed = 200014,
    dng_error_delete_file_failed = 200015
};

/// Seconds since 1970-01-01 UTC in the high 32 bits, nanoseconds within the
/// second in the low 32 bits; 0 means unknown. Compare only for equality.
using vx_file_time = uint64;

/// Access of a file stream.
enum vx_file_access : uint32
{
    kFileAccessRead = 0,       ///< existing file, read only ("r"); 1 is the same
    kFileAccessReadWrite = 2,  ///< existing file, read and write ("r+")
    kFileAccessWrite = 3       ///< created or emptied, read and write ("w+")
};

/// Special folders of vx_file_system::SpecialDirectory.
enum vx_special_directory : uint32
{
    kUserApplicationSupport = 0,
    kLocalApplicationSupport = 1,
    kApplicationResources = 2,
    kUserPreferences = 3,     ///< "Preferences" in the user's library folder
    kEngineCaches = 4,        ///< "Ovexa Velvane" in the caches folder
    kEngineCaches2 = 5,       ///< "Ovexa Velvane 2" in the caches folder
    kBigTableGroupCache = 6,  ///< "Ovexa Velvane BigTableGroupCache" in the caches folder
    kTemporary = 7,
    kHome = 8
};

class vx_file;
class vx_directory;

// ---------------------------------------------------------------------------
// Path helpers

/// Appends "/" unless the text already ends with one.
void EnsureTrailingSlash(dng_string& path);

/// Removes one final "/" if present.
void RemoveTrailingSlash(dng_string& path);

/// The text up to and including the last "/" before the final character
/// ("/a/b/c.txt" → "/a/b/", "/a/b/" → "/a/", "/x" → "/"). Throws 100000
/// "No parent directory found" when there is none.
dng_string ParentPath(const dng_string& path);

/// The text after the last "/"; the whole text without one; empty when the
/// text ends with "/".
dng_string LeafName(const dng_string& path);

/// The extension of a name: the text after the last "." among its final
/// maxLength + 1 characters; empty when there is none ("a.tiff" with 4 →
/// "tiff", "a.jpeg2" → "").
dng_string GetExtension(const dng_string& name, uint32 maxLength = 4);

/// The name cut at the dot GetExtension finds (when there is one) with
/// newExtension (which carries its own dot) appended.
dng_string ReplaceExtension(const dng_string& name, const char* newExtension, uint32 maxLength = 4);

// ---------------------------------------------------------------------------
// Interfaces. Every returned folder, file or stream is a new object owned by
// the caller. Objects belong to one thread at a time and hold no locks.

/// The whole file system. Constructing one makes it the process-wide file
/// system; destroying it clears that reference.
class vx_file_system : private dng_uncopyable
{
public:
    vx_file_system();
    virtual ~vx_file_system();

    /// The special folder `which` (vx_special_directory). For 3 to 6 the
    /// subfolder is made when `create` is set. Throws 200010 "Directory not
    /// found" ("<special>") when the folder is missing or not a folder, and
    /// 100000 "Unknown special directory" above 8. With `quiet` every failure
    /// returns null instead.
    virtual vx_directory* SpecialDirectory(uint32 which, bool create, bool quiet) = 0;

    /// The existing folder at `path` ("/" appended when missing). Throws
    /// 200010 "Directory not found" (path); with `quiet` returns null instead.
    virtual vx_directory* OpenDirectory(const dng_string& path, bool quiet) = 0;

    /// The regular file at `path`. A missing file throws 200009 "File not
    /// found" or, with `create`, is made empty (failure: 200013 "Create file
    /// failed"). Something that is not a regular file throws 200011 "Not a
    /// file".
    virtual vx_file* OpenFile(const dng_string& path, bool create, bool quiet) = 0;

    /// The wall clock as a file time (microsecond resolution).
    virtual vx_file_time CurrentTime() = 0;

    /// The same with a zero-terminated path.
    vx_directory* OpenDirectory(const char* path, bool quiet);
    vx_file* OpenFile(const char* path, bool create, bool quiet);

    /// True when OpenFile(path, false, true) succeeds; never throws.
    bool FileExists(const char* path);

    /// The process-wide file system, not owned by the caller; null outside
    /// the engine's life. Any thread.
    static vx_file_system* Get();
};

/// One folder.
class vx_directory : private dng_uncopyable
{
public:
    vx_directory() = default;
    virtual ~vx_directory() = default;

    /// A new object for the same folder.
    virtual vx_directory* Clone() const = 0;

    /// The file `name` in this folder (see vx_file_system::OpenFile for the
    /// errors, with the full path as detail).
    virtual vx_file* OpenFile(const char* name, bool create, bool quiet) = 0;

    /// True with a new object in `result` when `name` is an existing regular
    /// file; false (result untouched) otherwise. Never throws for a missing
    /// or wrong-kind entry.
    virtual bool FindFile(const char* name, vx_file*& result) = 0;

    /// The subfolder `name`, made (mode 0775) when `create` is set and it is
    /// missing; a concurrent creator is tolerated. Throws 200010 "Directory
    /// not found" when missing or not a folder, 200014 "Create directory
    /// failed" when it cannot be made.
    virtual vx_directory* OpenSubdirectory(const char* name, bool create, bool quiet) = 0;

    /// As FindFile, for subfolders.
    virtual bool FindSubdirectory(const char* name, vx_directory*& result) = 0;

    /// The full path, ending with "/".
    virtual dng_string Path() const = 0;

    /// Appends the leaf names of the entries (without "." and "..") in the
    /// platform's order: folders to `subdirectories` (skipped when null),
    /// everything else to `files`. With `modificationTimes` each file's time
    /// is appended in parallel, links are followed and unreadable entries
    /// (dangling links) are left out; without it the entry type the listing
    /// reports decides. False, lists untouched, when the folder cannot be
    /// read.
    virtual bool List(dng_string_list& files, dng_string_list* subdirectories,
                      std::vector<uint64>* modificationTimes) = 0;

    /// Byte-equal paths.
    virtual bool SameAs(const vx_directory& other) const = 0;

    /// Convenience forms over the operations above.
    vx_file* OpenFile(const dng_string& name, bool create, bool quiet);
    /// True when OpenFile(name, false, true) returns; never throws.
    bool FileExists(const char* name);
    bool FileExists(const dng_string& name);
    /// When found, `result` takes the new object; otherwise it keeps what it held.
    bool FindFile(const char* name, std::unique_ptr<vx_file>& result);
    bool FindFile(const dng_string& name, std::unique_ptr<vx_file>& result);
    vx_directory* OpenSubdirectory(const dng_string& name, bool create, bool quiet);
    bool FindSubdirectory(const char* name, std::unique_ptr<vx_directory>& result);
    bool FindSubdirectory(const dng_string& name, std::unique_ptr<vx_directory>& result);
};

/// One file.
class vx_file : private dng_uncopyable
{
public:
    vx_file() = default;
    virtual ~vx_file() = default;

    /// A new stream on the file with a buffer of `bufferSize` bytes. Access
    /// 0 and 1 need an existing file (200009 "File not found"), 2 and 3 a
    /// writable one (200008 "Write access denied"); above 3 throws 100000
    /// "unsupported fileAccess enum". Access 3 empties the file.
    virtual dng_stream* OpenStream(uint32 access, uint32 bufferSize, bool allowPlatformBackEnd) = 0;

    /// The folder that holds the file.
    virtual vx_directory* Parent() const = 0;

    /// The file name without folder.
    virtual dng_string Name() const = 0;

    /// Removes the file; failure throws 200015 "Delete file failed".
    virtual void Delete(bool quiet) = 0;

    /// The full path.
    virtual dng_string Path() const = 0;

    /// Birth time where the file system records one (statx), else 0; 0 when
    /// the status cannot be read.
    virtual vx_file_time CreationTime() const = 0;

    /// Modification time; 0 when the status cannot be read.
    virtual vx_file_time ModificationTime() const = 0;

    /// Moves `source` into this file's place in one step (rename). The
    /// source first takes this file's permission bits and access-control
    /// list when this file exists (failures there are ignored). A failed
    /// rename throws 200008 "Write access denied".
    virtual void ReplaceWith(vx_file& source) = 0;

    /// Byte-equal paths.
    virtual bool SameAs(const vx_file& other) const = 0;
};

// ---------------------------------------------------------------------------
// The POSIX implementation

class vx_base_file_system : public vx_file_system
{
public:
    vx_directory* SpecialDirectory(uint32 which, bool create, bool quiet) override;
    vx_directory* OpenDirectory(const dng_string& path, bool quiet) override;
    vx_file* OpenFile(const dng_string& path, bool create, bool quiet) override;
    vx_file_time CurrentTime() override;

    using vx_file_system::OpenDirectory;
    using vx_file_system::OpenFile;
};

class vx_base_directory : public vx_directory
{
public:
    /// No disk check; "/" is appended when missing.
    explicit vx_base_directory(const dng_string& path);

    vx_directory* Clone() const override;
    vx_file* OpenFile(const char* name, bool create, bool quiet) override;
    bool FindFile(const char* name, vx_file*& result) override;
    vx_directory* OpenSubdirectory(const char* name, bool create, bool quiet) override;
    bool FindSubdirectory(const char* name, vx_directory*& result) override;
    dng_string Path() const override { return fPath; }
    bool List(dng_string_list& files, dng_string_list* subdirectories,
              std::vector<uint64>* modificationTimes) override;
    bool SameAs(const vx_directory& other) const override;

    using vx_directory::FindFile;
    using vx_directory::FindSubdirectory;
    using vx_directory::OpenFile;
    using vx_directory::OpenSubdirectory;

    /// The stored path of a folder of this implementation; any other object
    /// throws 100000 "directory cast invalid".
    static dng_string NativePath(const vx_directory& directory);

private:
    dng_string fPath;
};

class vx_base_file : public vx_file
{
public:
    /// No disk check.
    explicit vx_base_file(const dng_string& path);

    dng_stream* OpenStream(uint32 access, uint32 bufferSize, bool allowPlatformBackEnd) override;
    vx_directory* Parent() const override;
    dng_string Name() const override;
    void Delete(bool quiet) override;
    dng_string Path() const override { return fPath; }
    vx_file_time CreationTime() const override;
    vx_file_time ModificationTime() const override;
    void ReplaceWith(vx_file& source) override;
    bool SameAs(const vx_file& other) const override;

    /// The stored path of a file of this implementation; any other object
    /// throws 100000 "file cast invalid".
    static dng_string NativePath(const vx_file& file);

private:
    dng_string fPath;
};

/// A dng_stream over one open file. Reads and writes go straight to the
/// file at the requested offset (each write is flushed to the kernel, so a
/// full disk surfaces as an error of the write, not at close). The stream
/// does not flush its dng_stream buffer at destruction: writers Flush first.
class vx_base_file_stream : public dng_stream
{
public:
    /// Opens `path` with `access` (see vx_file::OpenStream) and owns the file.
    vx_base_file_stream(const char* path, uint32 access, uint32 bufferSize, bool quiet);

    /// A non-owning read-write stream over a file another owner keeps open.
    vx_base_file_stream(std::FILE* file, uint32 bufferSize);

    ~vx_base_file_stream() override;

protected:
    uint64 DoGetLength() override;
    void DoRead(void* data, uint32 count, uint64 offset) override;
    void DoSetLength(uint64 length) override;
    void DoWrite(const void* data, uint32 count, uint64 offset) override;

private:
    int32 fForkRef = -1;
    std::FILE* fFile = nullptr;
    bool fOwnsHandle = true;
    uint32 fAccess = kFileAccessRead;
};

// ---------------------------------------------------------------------------
// The process-wide instance

/// Makes the engine's vx_base_file_system (which becomes vx_file_system::Get)
/// unless one made here already exists. Engine start-up only.
void InitializeFileSystem();

/// Deletes the instance InitializeFileSystem made, if any. Engine
/// termination only.
void TerminateFileSystem();

// ---------------------------------------------------------------------------
// Write guard

/// Guards one write of a file so that a failed writer leaves neither a new
/// file nor a half-written one. The writer writes into a temporary file in
/// the target's folder (File()), which starts as a copy of the existing
/// target, so read-write access sees the old contents. Commit() moves the
/// temporary into the target's place in one rename; a guard destroyed
/// without Commit() removes the temporary and leaves the target as it was.
/// Belongs to the writing thread.
class vx_file_ref : private dng_uncopyable
{
public:
    /// The target `name` in `folder`. Throws 200011 "Not a file" when the
    /// target exists but is not a regular file, 200013 "Create file failed"
    /// when no temporary can be made in the folder, and read errors of the
    /// copy.
    vx_file_ref(vx_directory& folder, const char* name);

    /// With a folder, `name` is a name in it; without one it is a full path
    /// (its folder must exist: 200010 "Directory not found" otherwise).
    vx_file_ref(vx_directory* folder, const dng_string& name);

    /// Removes the temporary unless committed; never throws.
    ~vx_file_ref();

    /// The file to write before Commit (the temporary), the target after.
    vx_file& File() { return *fFile; }

    /// The writer succeeded: flushes the temporary to disk and renames it
    /// onto the target, which takes the old target's permission bits. Throws
    /// 200008 "Write access denied" when the rename fails (the temporary is
    /// then removed by the destructor). A second call does nothing.
    void Commit();

    bool Committed() const { return !fDeleteOnFailure; }

private:
    void Make(const dng_string& folderPath, const dng_string& name);

    std::unique_ptr<vx_file> fFile;
    std::unique_ptr<vx_file> fTarget;
    bool fDeleteOnFailure = true;
};
