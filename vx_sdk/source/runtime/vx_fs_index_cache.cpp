#include "vx_sdk/source/runtime/vx_fs_index_cache.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "dng/dng_stream.h"
#include "dng/dng_string_list.h"

namespace
{

// Index files are little-endian whatever the stream was set to.
class little_endian_scope
{
public:
    explicit little_endian_scope(dng_stream& stream) : fStream(stream), fSaved(stream.SwapBytes())
    {
        fStream.SetSwapBytes(std::endian::native != std::endian::little);
    }
    ~little_endian_scope() { fStream.SetSwapBytes(fSaved); }

private:
    dng_stream& fStream;
    bool fSaved;
};

// Thrown inside RestoreCache for a malformed index and turned into "not read".
struct malformed_index
{
};

uint64 Remaining(dng_stream& stream)
{
    const uint64 length = stream.Length();
    const uint64 position = stream.Position();
    return position < length ? length - position : 0;
}

// A text of the index: length, bytes, zero byte. The length is checked
// against the limit and the bytes left before anything is allocated.
dng_string ReadIndexText(dng_stream& stream)
{
    const uint64 length = stream.Get_uint32();
    if (length + 1 > vx_fs_index_limits::kMaxTextBytes || length + 1 > Remaining(stream))
        throw malformed_index();
    std::string text((size_t)length + 1, '\0');
    stream.Get(text.data(), (uint32)length + 1);
    if (text[(size_t)length] != '\0' || text.find('\0') != (size_t)length)
        throw malformed_index();
    return dng_string(text.c_str());
}

void WriteIndexText(dng_stream& stream, const dng_string& text)
{
    stream.Put_uint32(text.Length());
    stream.Put(text.Get(), text.Length() + 1);
}

bool IsCancel(const dng_exception& e)
{
    return e.ErrorCode() == dng_error_user_canceled;
}

bool NameHasSuffix(const dng_string& name, const dng_string& suffix)
{
    return suffix.IsEmpty() || name.EndsWith(suffix.Get(), false);
}

// A relative path from an index file must not lead out of the legacy
// folder: such an entry would make the cache read any file on the disk.
bool StaysInside(const dng_string& relative)
{
    const std::string text = relative.Get();
    if (text.empty() || text[0] == '/')
        return false;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find('/', start), text.size());
        if (text.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

// Smallest serialised entry: name length, one zero byte, time, key count.
constexpr uint64 kMinEntryBytes = 4 + 1 + 8 + 4;
// Smallest key/value pair: two lengths and two zero bytes.
constexpr uint64 kMinPairBytes = 4 + 1 + 4 + 1;

}  // namespace

vx_file_system_db_cache_base::vx_file_system_db_cache_base(vx_file_system& fileSystem,
                                                           const char* suffix, bool recursive,
                                                           int32 limit)
    : fFileSystem(&fileSystem), fRecursive(recursive), fLimit(limit)
{
    if (suffix)
        fSuffix.Set(suffix);
}

vx_file_system_db_cache_base::~vx_file_system_db_cache_base() = default;

void vx_file_system_db_cache_base::AddDirectory(const vx_directory& folder, const char* token)
{
    vx_file_system_db_cache_base::folder f;
    f.fFolder.reset(folder.Clone());
    if (token)
        f.fToken.Set(token);
    fFolders.push_back(std::move(f));
}

void vx_file_system_db_cache_base::SetIndexDirectory(std::unique_ptr<vx_directory>& folder)
{
    fIndexFolder = std::move(folder);
}

void vx_file_system_db_cache_base::SetLegacyIndexDirectory(std::unique_ptr<vx_directory>& folder,
                                                           const char* pathToken)
{
    if (!pathToken || !pathToken[0])
        Throw_dng_error(dng_error_unknown, nullptr, "Bad pathToken");
    fLegacyIndexFolder = std::move(folder);
    fPathToken.Set(pathToken);
}

dng_string vx_file_system_db_cache_base::IndexFileName() const
{
    if (!fHashedIndexName)
        return dng_string("Index2.dat");

    dng_md5_printer md5;
    for (const folder& f : fFolders)
    {
        dng_string path = f.fFolder->Path();
        RemoveTrailingSlash(path);
        md5.Process(path.Get(), path.Length());
    }
    const uint8 version[4] = {(uint8)fVersion, (uint8)(fVersion >> 8), (uint8)(fVersion >> 16),
                              (uint8)(fVersion >> 24)};
    md5.Process(version, 4);
    md5.Process("qStdio", 6);
    const dng_fingerprint& digest = md5.Result();

    std::string name = "Index_";
    for (uint32 k = 0; k < 8; ++k)
    {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02X", digest.data[k] ^ digest.data[k + 8]);
        name += digits;
    }
    name += ".dat";
    return dng_string(name.c_str());
}

dng_string vx_file_system_db_cache_base::LegacyRelativePath(const dng_string& path) const
{
    if (fPathToken.IsEmpty())
        Throw_dng_error(dng_error_unknown, nullptr, "Bad token");
    const std::string text = path.Get();
    const size_t at = text.rfind(fPathToken.Get());
    std::string relative;
    if (at != std::string::npos)
    {
        const size_t start = at + fPathToken.Length() + 1;
        if (start < text.size())
            relative = text.substr(start);
    }
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return dng_string(relative.c_str());
}

void vx_file_system_db_cache_base::ReleaseObject(vx_fs_index_entry& entry)
{
    if (entry.fState == 2)
    {
        DeleteObject(entry.fObject);
        entry.fObject = nullptr;
        entry.fState = 1;
        if (fLoadedCount)
            --fLoadedCount;
    }
}

void vx_file_system_db_cache_base::ClearEntries()
{
    for (vx_fs_index_entry& e : fEntries)
        ReleaseObject(e);
    fEntries.clear();
    fLegacyRecords.clear();
}

bool vx_file_system_db_cache_base::IncrementalScanAndSave(bool restore, dng_abort_sniffer* sniffer)
{
    dng_sniffer_task task(sniffer, "IncrementalScanAndSave");
    const dng_string indexName = IndexFileName();

    if (restore)
    {
        ClearEntries();
        fFirstScan = true;

        bool legacyRead = false;
        if (fLegacyIndexFolder)
        {
            try
            {
                std::unique_ptr<vx_file> file(fLegacyIndexFolder->OpenFile("Index.dat", false, true));
                if (file)
                {
                    std::unique_ptr<dng_stream> stream(file->OpenStream(kFileAccessRead, 65536, false));
                    legacyRead = RestoreCache(*stream, fEntries, true, &fLegacyRecords, sniffer);
                }
            }
            catch (const dng_exception& e)
            {
                if (IsCancel(e))
                    throw;
            }
            catch (...)
            {
            }
        }

        bool indexRead = false;
        if (fIndexFolder)
        {
            try
            {
                std::unique_ptr<vx_file> file(fIndexFolder->OpenFile(indexName, false, true));
                if (file)
                {
                    std::unique_ptr<dng_stream> stream(file->OpenStream(kFileAccessRead, 8192, false));
                    indexRead = RestoreCache(*stream, fEntries, false, nullptr, sniffer);
                }
            }
            catch (...)
            {
                // The index is only a shortcut; a cancel here still scans.
            }
        }

        // Legacy entries were remapped, so the two lists interleave.
        if (legacyRead && indexRead && fEntries.size() >= 2 &&
            fEntries.size() != fLegacyRecords.size())
        {
            std::stable_sort(fEntries.begin(), fEntries.end(),
                             [](const vx_fs_index_entry& a, const vx_fs_index_entry& b)
                             { return std::strcmp(a.fName.Get(), b.fName.Get()) < 0; });
        }
    }

    const bool changed = Scan(sniffer);

    if (changed && fIndexFolder)
    {
        try
        {
            vx_file_ref guard(*fIndexFolder, indexName.Get());
            bool written;
            {
                std::unique_ptr<dng_stream> stream(guard.File().OpenStream(kFileAccessWrite, 8192, false));
                written = WriteIndex(*stream);
            }
            if (written)
                guard.Commit();
        }
        catch (...)
        {
            // The old index stays; the next scan reads the changed files again.
        }
    }

    return changed;
}

bool vx_file_system_db_cache_base::RestoreCache(dng_stream& stream,
                                                std::vector<vx_fs_index_entry>& entries,
                                                bool remap,
                                                std::vector<vx_fs_legacy_record>* legacyRecords,
                                                dng_abort_sniffer* sniffer)
{
    dng_sniffer_task task(sniffer, "RestoreCache");
    little_endian_scope order(stream);

    std::vector<vx_fs_index_entry> collected;
    std::vector<vx_fs_legacy_record> records;
    try
    {
        if (stream.Length() < 4 || stream.Get_uint32() != fVersion)
            return false;

        const uint32 count = stream.Get_uint32();
        if ((uint64)count * kMinEntryBytes > Remaining(stream))
            return false;

        const bool doRemap = remap && fLegacyIndexFolder && !fPathToken.IsEmpty();
        for (uint32 n = 0; n < count; ++n)
        {
            if (n % 16 == 0)
                task.Sniff();

            vx_fs_index_entry entry;
            entry.fName = ReadIndexText(stream);
            entry.fTime = stream.Get_uint64();
            entry.fState = 1;
            const uint32 pairs = stream.Get_uint32();
            if ((uint64)pairs * kMinPairBytes > Remaining(stream))
                return false;
            for (uint32 p = 0; p < pairs; ++p)
            {
                dng_string key = ReadIndexText(stream);
                dng_string value = ReadIndexText(stream);
                entry.fKeys[key] = value;
            }

            if (!doRemap)
            {
                collected.push_back(std::move(entry));
                continue;
            }

            const dng_string relative = LegacyRelativePath(entry.fName);

            dng_string candidate = fLegacyIndexFolder->Path();
            candidate.Append(relative.Get());
            std::unique_ptr<vx_file> file;
            if (!relative.IsEmpty() && StaysInside(relative))
            {
                // Not found at the new place: the entry is dropped.
                try
                {
                    file.reset(fFileSystem->OpenFile(candidate, false, true));
                }
                catch (const dng_exception& e)
                {
                    if (IsCancel(e))
                        throw;
                }
            }
            if (file)
                entry.fName = file->Path();
            if (legacyRecords)
                records.push_back({entry.fName, relative, LeafName(relative), entry.fKeys});
            if (file)
            {
                entry.fLegacy = true;
                collected.push_back(std::move(entry));
            }
        }
    }
    catch (const malformed_index&)
    {
        return false;
    }
    catch (const dng_exception& e)
    {
        if (IsCancel(e))
            throw;
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    for (vx_fs_index_entry& e : collected)
        entries.push_back(std::move(e));
    if (legacyRecords)
        for (vx_fs_legacy_record& r : records)
            legacyRecords->push_back(std::move(r));
    return true;
}

bool vx_file_system_db_cache_base::WriteIndex(dng_stream& stream)
{
    try
    {
        little_endian_scope order(stream);
        uint32 count = 0;
        for (const vx_fs_index_entry& e : fEntries)
            count += e.fLegacy ? 0 : 1;
        stream.Put_uint32(fVersion);
        stream.Put_uint32(count);
        for (const vx_fs_index_entry& e : fEntries)
        {
            if (e.fLegacy)
                continue;
            WriteIndexText(stream, e.fName);
            stream.Put_uint64(e.fTime);
            stream.Put_uint32((uint32)e.fKeys.size());
            for (const auto& [key, value] : e.fKeys)
            {
                WriteIndexText(stream, key);
                WriteIndexText(stream, value);
            }
        }
        stream.Flush();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void vx_file_system_db_cache_base::ScanDirectory(vx_directory& folder,
                                                 std::vector<scanned_file>& files, bool recurse,
                                                 uint32 depth, dng_abort_sniffer* sniffer)
{
    dng_sniffer_task task(sniffer, "ScanDirectory");

    dng_string_list names;
    dng_string_list subfolders;
    std::vector<uint64> times;
    times.reserve(5000);
    try
    {
        if (!folder.List(names, fRecursive ? &subfolders : nullptr, &times))
            return;
    }
    catch (const dng_exception& e)
    {
        if (IsCancel(e))
            throw;
        return;
    }

    const dng_string path = folder.Path();
    for (uint32 n = 0; n < names.Count(); ++n)
    {
        if (n % 256 == 0)
            task.Sniff();
        const dng_string& name = names[n];
        if (name.Get()[0] == '~' || !NameHasSuffix(name, fSuffix))
            continue;
        dng_string full = path;
        full.Append(name.Get());
        files.push_back({full, n < times.size() ? times[n] : 0});
    }

    if (!recurse || depth >= vx_fs_index_limits::kMaxScanDepth)
        return;

    for (uint32 n = 0; n < subfolders.Count(); ++n)
    {
        const dng_string& name = subfolders[n];
        if (name.Get()[0] == '~' || name.Matches(".", true) || name.Matches("..", true))
            continue;
        task.Sniff();
        try
        {
            if (depth == 0 && SkipSubdirectory(folder, name))
                continue;
            std::unique_ptr<vx_directory> sub(folder.OpenSubdirectory(name, false, false));
            if (sub)
                ScanDirectory(*sub, files, true, depth + 1, sniffer);
        }
        catch (const dng_exception& e)
        {
            if (IsCancel(e))
                throw;
        }
    }
}

bool vx_file_system_db_cache_base::Scan(dng_abort_sniffer* sniffer)
{
    dng_sniffer_task task(sniffer, "Scan");

    std::vector<scanned_file> files;
    files.reserve(std::max<size_t>(5000, fEntries.size() + 1000));
    for (folder& f : fFolders)
        ScanDirectory(*f.fFolder, files, fRecursive, 0, sniffer);
    std::stable_sort(files.begin(), files.end(), [](const scanned_file& a, const scanned_file& b)
                     { return std::strcmp(a.fPath.Get(), b.fPath.Get()) < 0; });

    bool changed = false;
    {
        dng_sniffer_task merge(sniffer, "scan-internal-process");
        std::vector<vx_fs_index_entry> merged;
        merged.reserve(std::max(fEntries.size(), files.size()));
        size_t i = 0;
        size_t j = 0;
        while (i < fEntries.size() || j < files.size())
        {
            if ((i + j) % 128 <= 1)
                merge.Sniff();

            const int order = i >= fEntries.size() ? 1
                              : j >= files.size()  ? -1
                                                   : std::strcmp(fEntries[i].fName.Get(),
                                                                 files[j].fPath.Get());
            if (order == 0)
            {
                vx_fs_index_entry& e = fEntries[i];
                if (e.fTime != files[j].fTime && !e.fLegacy)
                {
                    EntryChanging((uint32)i);
                    ReleaseObject(e);
                    e.fLastUse = 0;
                    e.fKeys.clear();
                    e.fState = 0;
                    changed = true;
                }
                e.fTime = files[j].fTime;
                merged.push_back(std::move(e));
                ++i;
                ++j;
            }
            else if (order > 0)
            {
                vx_fs_index_entry e;
                e.fName = files[j].fPath;
                e.fTime = files[j].fTime;
                merged.push_back(std::move(e));
                changed = true;
                ++j;
            }
            else
            {
                vx_fs_index_entry& e = fEntries[i];
                if (e.fLegacy)
                {
                    merged.push_back(std::move(e));
                }
                else
                {
                    EntryChanging((uint32)i);
                    ReleaseObject(e);
                    changed = true;
                }
                ++i;
            }
        }
        fEntries = std::move(merged);
    }

    if (changed || fFirstScan)
    {
        dng_sniffer_task keys(sniffer, "scan-ReadFileKeys");
        for (vx_fs_index_entry& e : fEntries)
        {
            if (e.fState != 0)
                continue;
            if (fFirstScan)
                keys.Sniff();
            std::unique_ptr<vx_file> file(fFileSystem->OpenFile(e.fName, false, false));
            ReadFileKeys(*file, e.fKeys);
            e.fState = 1;
        }
    }

    if (fKeepSortedNames && (changed || fSortedNames.size() != fEntries.size()))
        RebuildSortedNames();

    if (changed || fFirstScan)
        EntriesChanged();
    fFirstScan = false;
    return changed;
}

void vx_file_system_db_cache_base::RebuildSortedNames()
{
    std::vector<sorted_name> names;
    names.reserve(fEntries.size());
    for (uint64 n = 0; n < fEntries.size(); ++n)
    {
        const vx_fs_index_entry& e = fEntries[n];
        std::unique_ptr<vx_file> file(fFileSystem->OpenFile(e.fName, false, false));
        dng_string display;
        auto preset = e.fKeys.find(dng_string("PresetName"));
        if (preset != e.fKeys.end() && !preset->second.IsEmpty())
        {
            display = preset->second;
        }
        else
        {
            display = file->Name();
            if (!fSuffix.IsEmpty() && display.EndsWith(fSuffix.Get(), false))
            {
                std::string text = display.Get();
                text.resize(text.size() - fSuffix.Length());
                display.Set(text.c_str());
            }
        }
        names.push_back({display, n});
    }
    std::stable_sort(names.begin(), names.end(), [](const sorted_name& a, const sorted_name& b)
                     { return dng_string::Compare(a.fName, b.fName, true) < 0; });
    fSortedNames = std::move(names);
}

void* vx_file_system_db_cache_base::ObjectCopy(uint32 index)
{
    if (index >= fEntries.size())
        Throw_dng_error(dng_error_unknown, nullptr, "Bad cache entry index");

    if (fLimit == 0)
    {
        std::unique_ptr<vx_file> file(fFileSystem->OpenFile(fEntries[index].fName, false, false));
        return ReadFile(*file);
    }

    vx_fs_index_entry& entry = fEntries[index];
    if (entry.fState != 2)
    {
        if (fLimit > 0)
        {
            while (fLoadedCount > 0 && fLoadedCount >= (uint64)fLimit)
            {
                vx_fs_index_entry* oldest = nullptr;
                for (vx_fs_index_entry& e : fEntries)
                    if (e.fState == 2 && (!oldest || e.fLastUse < oldest->fLastUse))
                        oldest = &e;
                if (!oldest)
                    break;
                ReleaseObject(*oldest);
                oldest->fLastUse = 0;
            }
        }
        std::unique_ptr<vx_file> file(fFileSystem->OpenFile(entry.fName, false, false));
        entry.fObject = ReadFile(*file);
        entry.fState = 2;
        ++fLoadedCount;
    }

    entry.fLastUse = ++fUseCounter;
    return entry.fObject ? CloneObject(entry.fObject) : nullptr;
}
