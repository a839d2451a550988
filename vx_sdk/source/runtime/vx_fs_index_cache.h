// A cache of the files of one kind found in a set of folders: each file's
// modification time and a few text keys read from it, kept across runs in an
// index file so that a later run reads only new and changed files, plus a
// bounded number of loaded objects kept in memory.

#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"
#include "vx_sdk/source/runtime/vx_file_system.h"

class dng_abort_sniffer;
class dng_stream;

/// Limits of index files and scans. An index holds paths and short texts;
/// 8192 bytes bounds one of them with room to spare. Folder trees of lens
/// and preset collections are a few levels deep; the depth limit stops
/// folder links that loop back from recursing without end.
struct vx_fs_index_limits
{
    static constexpr uint32 kMaxTextBytes = 8192;  ///< a text plus its zero byte
    static constexpr uint32 kMaxScanDepth = 32;    ///< subfolder levels below a scanned folder
};

/// Byte-order comparison of texts.
struct vx_string_byte_less
{
    bool operator()(const dng_string& a, const dng_string& b) const
    {
        return std::strcmp(a.Get(), b.Get()) < 0;
    }
};

using vx_fs_keys = std::map<dng_string, dng_string, vx_string_byte_less>;

/// One known file.
struct vx_fs_index_entry
{
    dng_string fName;      ///< full path
    uint64 fTime = 0;      ///< modification time at the last scan
    int32 fState = 0;      ///< 0 keys not read, 1 keys read, 2 object loaded too
    vx_fs_keys fKeys;
    uint64 fLastUse = 0;   ///< use counter at the last request, 0 when none
    void* fObject = nullptr;  ///< loaded object (subclass type) in state 2
    bool fLegacy = false;  ///< came from a legacy index
};

/// One record of a legacy index as read.
struct vx_fs_legacy_record
{
    dng_string fName;
    dng_string fRelativePath;
    dng_string fLeafName;
    vx_fs_keys fKeys;
};

/// Common base of the file lists. One thread at a time per instance.
class vx_file_system_db_cache_base : private dng_uncopyable
{
public:
    struct sorted_name
    {
        dng_string fName;
        uint64 fEntryIndex;
    };

    struct folder
    {
        std::unique_ptr<vx_directory> fFolder;
        dng_string fToken;
    };

    struct scanned_file
    {
        dng_string fPath;
        uint64 fTime;
    };

    /// `suffix` (may be null or empty: every file) selects files by name
    /// ending, ignoring ASCII case. `limit` is the most loaded objects kept:
    /// 0 keeps none, -1 keeps all. `fileSystem` is not owned.
    vx_file_system_db_cache_base(vx_file_system& fileSystem, const char* suffix, bool recursive,
                                 int32 limit);

    /// Subclasses call ClearEntries in their own destructor, while their
    /// DeleteObject still works.
    virtual ~vx_file_system_db_cache_base();

    /// Adds a copy of `folder` to scan, with a token for the subclass.
    void AddDirectory(const vx_directory& folder, const char* token);

    /// Takes `folder` over (the pointer is emptied) as the index folder.
    void SetIndexDirectory(std::unique_ptr<vx_directory>& folder);

    /// Takes `folder` over as the folder of an older index. Throws 100000
    /// "Bad pathToken" when `pathToken` is null or empty.
    void SetLegacyIndexDirectory(std::unique_ptr<vx_directory>& folder, const char* pathToken);

    /// The name of the index file in the index folder.
    dng_string IndexFileName() const;

    /// Restores the indexes when `restore` is set, rescans the folders and
    /// rewrites the index when the entries changed. Returns true when they
    /// changed. A damaged or foreign index is ignored; a failed index write
    /// is swallowed and leaves the old index in place. Cancellation (100003)
    /// propagates except while the current index is read; a file that
    /// vanishes before its keys are read throws the file-system error.
    bool IncrementalScanAndSave(bool restore, dng_abort_sniffer* sniffer);

    /// Merges the folders' files into the entries and reads new keys;
    /// returns true when the entries changed.
    bool Scan(dng_abort_sniffer* sniffer);

    /// Appends the matching files of `folder` (and its subfolders when
    /// `recurse`) to `files`. Unlistable folders add nothing; subfolders
    /// that cannot be opened are skipped; cancellation propagates.
    void ScanDirectory(vx_directory& folder, std::vector<scanned_file>& files, bool recurse,
                       uint32 depth, dng_abort_sniffer* sniffer);

    /// Reads an index. Returns false (nothing appended) for a short,
    /// foreign-version or malformed one; cancellation propagates. With
    /// `remap`, entries are moved below the legacy folder (dropped when not
    /// found there) and, when `legacyRecords` is given, a record of every
    /// entry read is appended to it.
    bool RestoreCache(dng_stream& stream, std::vector<vx_fs_index_entry>& entries, bool remap,
                      std::vector<vx_fs_legacy_record>* legacyRecords,
                      dng_abort_sniffer* sniffer);

    /// Writes the non-legacy entries; false when anything failed.
    bool WriteIndex(dng_stream& stream);

    /// A new copy of the entry's object for the caller, or null. Loads the
    /// object (file errors propagate), keeping at most `limit` loaded and
    /// releasing the least recently used first.
    void* ObjectCopy(uint32 index);

    /// Releases every loaded object and empties entries and legacy records.
    void ClearEntries();

    /// The text after the last path token in `path`, less the token and one
    /// more character, with "\" turned into "/"; empty when the token does
    /// not occur. Throws 100000 "Bad token" without a token.
    dng_string LegacyRelativePath(const dng_string& path) const;

    // Configuration for subclasses; set before the first scan.
    uint32 fVersion = 3;
    bool fHashedIndexName = false;
    bool fKeepSortedNames = true;

    // State for subclasses to read.
    bool fFirstScan = true;
    std::vector<sorted_name> fSortedNames;
    std::vector<vx_fs_index_entry> fEntries;
    std::vector<vx_fs_legacy_record> fLegacyRecords;
    uint64 fLoadedCount = 0;
    uint64 fUseCounter = 0;

protected:
    /// Told before the object of a changed or vanished entry is released.
    virtual void EntryChanging(uint32 /*entryIndex*/) {}

    /// Told after a scan that changed anything and after the first scan.
    virtual void EntriesChanged() {}

    /// Fills `keys` from the file.
    virtual void ReadFileKeys(vx_file& file, vx_fs_keys& keys) = 0;

    /// A new object read from the file.
    virtual void* ReadFile(vx_file& file) = 0;

    virtual void* CloneObject(const void* object) = 0;

    /// Accepts null.
    virtual void DeleteObject(void* object) = 0;

    /// Leaves the first-level subfolder `name` of `folder` out of the scan.
    virtual bool SkipSubdirectory(vx_directory& /*folder*/, const dng_string& /*name*/)
    {
        return false;
    }

private:
    void ReleaseObject(vx_fs_index_entry& entry);
    void RebuildSortedNames();

    vx_file_system* fFileSystem;
    std::vector<folder> fFolders;
    std::unique_ptr<vx_directory> fIndexFolder;
    std::unique_ptr<vx_directory> fLegacyIndexFolder;
    dng_string fPathToken;
    dng_string fSuffix;
    bool fRecursive;
    int64 fLimit;
};

/// The typed cache: objects of type T, copied and deleted as T.
template <typename T>
class vx_file_system_db_cache : public vx_file_system_db_cache_base
{
public:
    using vx_file_system_db_cache_base::vx_file_system_db_cache_base;

    ~vx_file_system_db_cache() override { ClearEntries(); }

    /// A new copy of the entry's object, or null.
    std::unique_ptr<T> Object(uint32 index)
    {
        return std::unique_ptr<T>(static_cast<T*>(ObjectCopy(index)));
    }

protected:
    void* CloneObject(const void* object) override
    {
        return object ? new T(*static_cast<const T*>(object)) : nullptr;
    }
    void DeleteObject(void* object) override { delete static_cast<T*>(object); }
};
