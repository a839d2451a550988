#include "vx_sdk/source/runtime/vx_file_system.h"

#include "platform/vv_safe_replace.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/presets/folders/vx_folders.h"

namespace {

std::atomic<vx_file_system*> gFileSystem{nullptr};
vx_base_file_system* gStartupFileSystem = nullptr;

vx_file_time MakeFileTime(int64 seconds, uint32 nanoseconds)
{
    return ((uint64)(uint32)seconds << 32) | nanoseconds;
}

std::string Str(const dng_string& s) { return std::string(s.Get(), s.Length()); }

// A trailing "/" is dropped before asking, so that a regular file at a folder
// path reads as "exists, not a folder" instead of "missing".
bool StatPath(const std::string& path, struct stat& info)
{
    if (path.size() > 1 && path.back() == '/')
        return stat(path.substr(0, path.size() - 1).c_str(), &info) == 0;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

// A path ending with "/" must be a folder, any other a regular file.
bool KindMatches(const std::string& path, const struct stat& info)
{
    return path.back() == '/' ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

// Result of the file and subfolder steps when they report instead of raise.
struct step_result
{
    bool found = false;
    std::string path;
};

step_result FileStep(const std::string& folder, const char* name, bool create, bool quiet, bool raise)
{
    step_result result;
    std::string path = folder + (name ? name : "");
    struct stat info;
    if (!StatPath(path, info))
    {
        if (create)
        {
            if (std::FILE* f = std::fopen(path.c_str(), "w+"))
            {
                std::fclose(f);
                result.found = true;
                result.path = path;
                return result;
            }
            if (raise)
                Throw_dng_error(dng_error_create_file_failed, "Create file failed", path.c_str());
            return result;
        }
        if (raise)
            Throw_dng_error(dng_error_file_not_found, "File not found", path.c_str());
        return result;
    }
    if (!S_ISREG(info.st_mode))
    {
        if (raise)
            Throw_dng_error(dng_error_not_a_file, "Not a file");
        return result;
    }
    // "photo.jpg/" names a folder, and no folder is there: opening it as the
    // file would give a file whose name is empty.
    if (path.back() == '/')
    {
        if (raise)
            Throw_dng_error(dng_error_file_not_found, "File not found", path.c_str());
        return result;
    }
    result.found = true;
    result.path = path;
    return result;
}

void ReportCreateFailure(const std::string& candidate, const std::string& parent, int error, int attempt)
{
    // Written straight to standard error: the log may not exist yet when the
    // folders it lives in are being made.
    struct stat info;
    if (!parent.empty() && stat(parent.c_str(), &info) == 0)
        std::fprintf(stderr,
                     "ERROR: Failed to create directory (%s), errno %d, attempt %d,parent directory "
                     "(%s) has permissions %o\n",
                     candidate.c_str(), error, attempt, parent.c_str(), (unsigned)info.st_mode);
    else
        std::fprintf(stderr, "ERROR: Failed to create directory (%s), errno %d, attempt %d\n",
                     candidate.c_str(), error, attempt);
}

step_result SubfolderStep(const std::string& parent, const char* name, bool create, bool quiet, bool raise)
{
    step_result result;
    std::string path = parent + (name ? name : "");
    if (path.empty() || path.back() != '/')
        path.push_back('/');

    auto folderTest = [&](const struct stat& info) -> bool {
        if (S_ISDIR(info.st_mode))
        {
            result.found = true;
            result.path = path;
            return true;
        }
        if (raise)
            Throw_dng_error(dng_error_directory_not_found, "Directory not found", path.c_str());
        return false;
    };

    struct stat info;
    if (StatPath(path, info))
    {
        folderTest(info);
        return result;
    }
    if (!create)
    {
        if (raise)
            Throw_dng_error(dng_error_directory_not_found, "Directory not found", path.c_str());
        return result;
    }
    if (mkdir(path.c_str(), 0775) == 0)
    {
        result.found = true;
        result.path = path;
        return result;
    }
    int error = errno;
    int attempt = 1;
    if (error == EEXIST)
    {
        // Someone else made it between our status call and mkdir.
        attempt = 2;
        if (StatPath(path, info))
        {
            if (folderTest(info))
                std::fprintf(stderr, "INFO: MakeDirectoryRef success on attempt 2: %s\n", path.c_str());
            return result;
        }
        if (mkdir(path.c_str(), 0775) == 0)
        {
            std::fprintf(stderr, "INFO: MakeDirectoryRef success on attempt 2: %s\n", path.c_str());
            result.found = true;
            result.path = path;
            return result;
        }
        error = errno;
    }
    ReportCreateFailure(path, parent, error, attempt);
    if (raise)
        Throw_dng_error(dng_error_create_directory_failed, "Create directory failed", path.c_str());
    return result;
}

vx_file_time StatxTime(const std::string& path, bool birth)
{
    struct statx info;
    unsigned mask = birth ? STATX_BTIME : STATX_MTIME;
    if (path.empty() || statx(AT_FDCWD, path.c_str(), 0, mask, &info) != 0)
        return 0;
    if (!(info.stx_mask & mask))
        return 0;
    const struct statx_timestamp& t = birth ? info.stx_btime : info.stx_mtime;
    return MakeFileTime(t.tv_sec, t.tv_nsec);
}

std::string SpecialPath(uint32 which)
{
    switch (which)
    {
        case kUserApplicationSupport: return UserAppSupportFolder();
        case kLocalApplicationSupport: return LocalAppSupportFolder();
        case kApplicationResources: return ResourcesFolder();
        case kTemporary: return TemporaryFolder();
        case kHome: return HomeFolder();
        default: return std::string();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Path helpers

void EnsureTrailingSlash(dng_string& path)
{
    if (!path.EndsWith("/", true))
        path.Append("/");
}

void RemoveTrailingSlash(dng_string& path)
{
    std::string s = Str(path);
    if (!s.empty() && s.back() == '/')
    {
        s.pop_back();
        path.Set(s.c_str());
    }
}

dng_string ParentPath(const dng_string& path)
{
    std::string s = Str(path);
    size_t slash = s.size() >= 2 ? s.rfind('/', s.size() - 2) : std::string::npos;
    if (slash == std::string::npos)
        Throw_dng_error(dng_error_unknown, nullptr, "No parent directory found");
    return dng_string(s.substr(0, slash + 1).c_str());
}

dng_string LeafName(const dng_string& path)
{
    std::string s = Str(path);
    if (!s.empty() && s.back() == '/')
        return dng_string();
    size_t slash = s.rfind('/');
    return dng_string(slash == std::string::npos ? s.c_str() : s.c_str() + slash + 1);
}

namespace {

// Offset of the extension's dot, or npos.
size_t ExtensionDot(const std::string& s, uint32 maxLength)
{
    size_t window = (size_t)maxLength + 1;
    size_t first = s.size() > window ? s.size() - window : 0;
    size_t dot = s.rfind('.');
    return dot != std::string::npos && dot >= first ? dot : std::string::npos;
}

} // namespace

dng_string GetExtension(const dng_string& name, uint32 maxLength)
{
    std::string s = Str(name);
    size_t dot = ExtensionDot(s, maxLength);
    return dot == std::string::npos ? dng_string() : dng_string(s.c_str() + dot + 1);
}

dng_string ReplaceExtension(const dng_string& name, const char* newExtension, uint32 maxLength)
{
    std::string s = Str(name);
    size_t dot = ExtensionDot(s, maxLength);
    if (dot != std::string::npos)
        s.resize(dot);
    s += newExtension ? newExtension : "";
    return dng_string(s.c_str());
}

// ---------------------------------------------------------------------------
// vx_file_system

vx_file_system::vx_file_system() { gFileSystem.store(this); }

vx_file_system::~vx_file_system()
{
    vx_file_system* self = this;
    gFileSystem.compare_exchange_strong(self, nullptr);
}

vx_file_system* vx_file_system::Get() { return gFileSystem.load(); }

vx_directory* vx_file_system::OpenDirectory(const char* path, bool quiet)
{
    return OpenDirectory(dng_string(path), quiet);
}

vx_file* vx_file_system::OpenFile(const char* path, bool create, bool quiet)
{
    return OpenFile(dng_string(path), create, quiet);
}

bool vx_file_system::FileExists(const char* path)
{
    try
    {
        delete OpenFile(dng_string(path), false, true);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void InitializeFileSystem()
{
    if (!gStartupFileSystem)
        gStartupFileSystem = new vx_base_file_system;
}

void TerminateFileSystem()
{
    delete gStartupFileSystem;
    gStartupFileSystem = nullptr;
}

// ---------------------------------------------------------------------------
// vx_directory convenience forms

vx_file* vx_directory::OpenFile(const dng_string& name, bool create, bool quiet)
{
    return OpenFile(name.Get(), create, quiet);
}

bool vx_directory::FileExists(const char* name)
{
    try
    {
        delete OpenFile(name, false, true);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool vx_directory::FileExists(const dng_string& name) { return FileExists(name.Get()); }

bool vx_directory::FindFile(const char* name, std::unique_ptr<vx_file>& result)
{
    vx_file* found = nullptr;
    if (!FindFile(name, found))
        return false;
    result.reset(found);
    return true;
}

bool vx_directory::FindFile(const dng_string& name, std::unique_ptr<vx_file>& result)
{
    return FindFile(name.Get(), result);
}

vx_directory* vx_directory::OpenSubdirectory(const dng_string& name, bool create, bool quiet)
{
    return OpenSubdirectory(name.Get(), create, quiet);
}

bool vx_directory::FindSubdirectory(const char* name, std::unique_ptr<vx_directory>& result)
{
    vx_directory* found = nullptr;
    if (!FindSubdirectory(name, found))
        return false;
    result.reset(found);
    return true;
}

bool vx_directory::FindSubdirectory(const dng_string& name, std::unique_ptr<vx_directory>& result)
{
    return FindSubdirectory(name.Get(), result);
}

// ---------------------------------------------------------------------------
// vx_base_file_system

vx_directory* vx_base_file_system::SpecialDirectory(uint32 which, bool create, bool quiet)
{
    try
    {
        if (which > kHome)
            Throw_dng_error(dng_error_unknown, nullptr, "Unknown special directory");
        std::string path;
        switch (which)
        {
            case kUserPreferences:
                path = SubfolderStep(LibraryFolder(), "Preferences", create, quiet, true).path;
                break;
            case kEngineCaches:
                path = SubfolderStep(CachesFolder(), "Ovexa Velvane", create, quiet, true).path;
                break;
            case kEngineCaches2:
                path = SubfolderStep(CachesFolder(), "Ovexa Velvane 2", create, quiet, true).path;
                break;
            case kBigTableGroupCache:
                path = SubfolderStep(CachesFolder(), "Ovexa Velvane BigTableGroupCache", create, quiet, true).path;
                break;
            default:
                path = SpecialPath(which);
                break;
        }
        struct stat info;
        if (!StatPath(path, info) || !KindMatches(path, info))
            Throw_dng_error(dng_error_directory_not_found, "Directory not found", "<special>");
        return new vx_base_directory(dng_string(path.c_str()));
    }
    catch (...)
    {
        if (quiet)
            return nullptr;
        throw;
    }
}

vx_directory* vx_base_file_system::OpenDirectory(const dng_string& path, bool quiet)
{
    try
    {
        dng_string p = path;
        EnsureTrailingSlash(p);
        std::string s = Str(p);
        struct stat info;
        if (path.IsEmpty() || !StatPath(s, info) || !S_ISDIR(info.st_mode))
            Throw_dng_error(dng_error_directory_not_found, "Directory not found", s.c_str());
        return new vx_base_directory(p);
    }
    catch (...)
    {
        if (quiet)
            return nullptr;
        throw;
    }
}

vx_file* vx_base_file_system::OpenFile(const dng_string& path, bool create, bool quiet)
{
    std::string s = Str(path);
    step_result r = FileStep(std::string(), s.c_str(), create, quiet, true);
    return new vx_base_file(dng_string(r.path.c_str()));
}

vx_file_time vx_base_file_system::CurrentTime()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return MakeFileTime(now.tv_sec, (uint32)now.tv_usec * 1000u);
}

// ---------------------------------------------------------------------------
// vx_base_directory

vx_base_directory::vx_base_directory(const dng_string& path) : fPath(path) { EnsureTrailingSlash(fPath); }

vx_directory* vx_base_directory::Clone() const { return new vx_base_directory(fPath); }

vx_file* vx_base_directory::OpenFile(const char* name, bool create, bool quiet)
{
    step_result r = FileStep(Str(fPath), name, create, quiet, true);
    return new vx_base_file(dng_string(r.path.c_str()));
}

bool vx_base_directory::FindFile(const char* name, vx_file*& result)
{
    step_result r = FileStep(Str(fPath), name, false, true, false);
    if (!r.found)
        return false;
    result = new vx_base_file(dng_string(r.path.c_str()));
    return true;
}

vx_directory* vx_base_directory::OpenSubdirectory(const char* name, bool create, bool quiet)
{
    step_result r = SubfolderStep(Str(fPath), name, create, quiet, true);
    return new vx_base_directory(dng_string(r.path.c_str()));
}

bool vx_base_directory::FindSubdirectory(const char* name, vx_directory*& result)
{
    step_result r = SubfolderStep(Str(fPath), name, false, true, false);
    if (!r.found)
        return false;
    result = new vx_base_directory(dng_string(r.path.c_str()));
    return true;
}

bool vx_base_directory::List(dng_string_list& files, dng_string_list* subdirectories,
                             std::vector<uint64>* modificationTimes)
{
    std::string folder = Str(fPath);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    while (dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        dng_string leaf(name);
        if (modificationTimes)
        {
            struct stat info;
            if (stat((folder + name).c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
            {
                if (subdirectories)
                    subdirectories->Insert(subdirectories->Count(), leaf);
                continue;
            }
            modificationTimes->push_back(MakeFileTime(info.st_mtim.tv_sec, (uint32)info.st_mtim.tv_nsec));
            files.Insert(files.Count(), leaf);
        }
        else if (entry->d_type == DT_DIR)
        {
            if (subdirectories)
                subdirectories->Insert(subdirectories->Count(), leaf);
        }
        else
        {
            files.Insert(files.Count(), leaf);
        }
    }
    return true;
}

bool vx_base_directory::SameAs(const vx_directory& other) const
{
    return Str(fPath) == Str(other.Path());
}

dng_string vx_base_directory::NativePath(const vx_directory& directory)
{
    const auto* base = dynamic_cast<const vx_base_directory*>(&directory);
    if (!base)
        Throw_dng_error(dng_error_unknown, nullptr, "directory cast invalid");
    return base->fPath;
}

// ---------------------------------------------------------------------------
// vx_base_file

vx_base_file::vx_base_file(const dng_string& path) : fPath(path) {}

dng_stream* vx_base_file::OpenStream(uint32 access, uint32 bufferSize, bool allowPlatformBackEnd)
{
    // The platform back end is served by the standard one here: this system
    // has no second file interface with different semantics.
    return new vx_base_file_stream(fPath.Get(), access, bufferSize, false);
}

vx_directory* vx_base_file::Parent() const { return new vx_base_directory(ParentPath(fPath)); }

dng_string vx_base_file::Name() const { return LeafName(fPath); }

void vx_base_file::Delete(bool quiet)
{
    if (unlink(fPath.Get()) != 0)
        Throw_dng_error(dng_error_delete_file_failed, "Delete file failed");
}

vx_file_time vx_base_file::CreationTime() const { return StatxTime(Str(fPath), true); }

vx_file_time vx_base_file::ModificationTime() const { return StatxTime(Str(fPath), false); }

void vx_base_file::ReplaceWith(vx_file& source)
{
    // A link stays a link: the file it names is what gets replaced.
    std::string target;
    if (vv_ResolveReplaceTarget(Str(fPath), target) != 0)
        Throw_dng_error(dng_error_write_access_denied, "Write access denied");
    std::string from = Str(source.Path());
    struct stat info;
    if (stat(target.c_str(), &info) == 0)
    {
        // Best effort: the replacement should look like the file it replaces.
        (void)chmod(from.c_str(), info.st_mode & 07777);
        char acl[4096];
        ssize_t n = getxattr(target.c_str(), "system.posix_acl_access", acl, sizeof(acl));
        if (n > 0)
            (void)setxattr(from.c_str(), "system.posix_acl_access", acl, (size_t)n, 0);
    }
    // Durable before it takes the old file's place, and in one rename.
    if (vv_CommitReplacement(from, target) != 0)
        Throw_dng_error(dng_error_write_access_denied, "Write access denied");
}

bool vx_base_file::SameAs(const vx_file& other) const { return Str(fPath) == Str(other.Path()); }

dng_string vx_base_file::NativePath(const vx_file& file)
{
    const auto* base = dynamic_cast<const vx_base_file*>(&file);
    if (!base)
        Throw_dng_error(dng_error_unknown, nullptr, "file cast invalid");
    return base->fPath;
}

// ---------------------------------------------------------------------------
// vx_base_file_stream

vx_base_file_stream::vx_base_file_stream(const char* path, uint32 access, uint32 bufferSize, bool quiet)
    : dng_stream(nullptr, bufferSize, 0), fAccess(access)
{
    static const char* const kModes[] = {"r", "r", "r+", "w+"};
    if (access > kFileAccessWrite)
        Throw_dng_error(dng_error_unknown, nullptr, "unsupported fileAccess enum");
    fFile = std::fopen(path, kModes[access]);
    if (!fFile)
    {
        if (access >= kFileAccessReadWrite)
            Throw_dng_error(dng_error_write_access_denied, "Write access denied", path);
        Throw_dng_error(dng_error_file_not_found, "File not found", path);
    }
    if (access == kFileAccessWrite)
    {
        try
        {
            DoSetLength(0);
        }
        catch (...)
        {
            std::fclose(fFile);
            throw;
        }
    }
}

vx_base_file_stream::vx_base_file_stream(std::FILE* file, uint32 bufferSize)
    : dng_stream(nullptr, bufferSize, 0), fFile(file), fOwnsHandle(false), fAccess(kFileAccessReadWrite)
{
}

vx_base_file_stream::~vx_base_file_stream()
{
    if (fOwnsHandle && fFile)
        std::fclose(fFile);
}

uint64 vx_base_file_stream::DoGetLength()
{
    struct stat info;
    if (std::fflush(fFile) != 0 || fstat(fileno(fFile), &info) != 0)
        Throw_dng_error(dng_error_read_file, nullptr, "Unable to get stream length");
    return (uint64)info.st_size;
}

void vx_base_file_stream::DoRead(void* data, uint32 count, uint64 offset)
{
    if (offset > (uint64)INT64_MAX || fseeko(fFile, (off_t)offset, SEEK_SET) != 0)
        Throw_dng_error(dng_error_read_file, nullptr, "Unable to read from stream");
    if (std::fread(data, 1, count, fFile) != count)
    {
        std::clearerr(fFile);
        Throw_dng_error(dng_error_access_denied, "Access denied", "Unable to read from stream");
    }
}

void vx_base_file_stream::DoSetLength(uint64 length)
{
    if (fAccess < kFileAccessReadWrite)
        Throw_dng_error(dng_error_write_access_denied, "Write access denied", "Unable to write to stream");
    if (length > (uint64)INT64_MAX)
        Throw_dng_error(dng_error_write_file, nullptr, "Unable to set stream length");
    if (DoGetLength() == length)
        return;
    off_t position = ftello(fFile);
    if (position < 0)
        Throw_dng_error(dng_error_write_file);
    // Growing is done at once, also when nothing is written at the new end,
    // so the file always holds the length the stream reports.
    if (std::fflush(fFile) != 0 || ftruncate(fileno(fFile), (off_t)length) != 0)
        Throw_dng_error(dng_error_write_file);
    if (!(length != 0 && (uint64)position < length))
    {
        if (fseeko(fFile, 0, SEEK_END) != 0)
            Throw_dng_error(dng_error_write_file);
    }
}

void vx_base_file_stream::DoWrite(const void* data, uint32 count, uint64 offset)
{
    if (fAccess < kFileAccessReadWrite)
        Throw_dng_error(dng_error_write_access_denied, "Write access denied", "Unable to write to stream");
    if (offset > (uint64)INT64_MAX || fseeko(fFile, (off_t)offset, SEEK_SET) != 0 ||
        std::fwrite(data, 1, count, fFile) != count || std::fflush(fFile) != 0)
    {
        std::clearerr(fFile);
        Throw_dng_error(dng_error_write_file, nullptr, "Unable to write to stream");
    }
}

// ---------------------------------------------------------------------------
// vx_file_ref

vx_file_ref::vx_file_ref(vx_directory& folder, const char* name)
{
    Make(folder.Path(), dng_string(name));
}

vx_file_ref::vx_file_ref(vx_directory* folder, const dng_string& name)
{
    if (folder)
    {
        Make(folder->Path(), name);
        return;
    }
    dng_string parent = ParentPath(name);
    struct stat info;
    if (!StatPath(Str(parent), info) || !S_ISDIR(info.st_mode))
        Throw_dng_error(dng_error_directory_not_found, "Directory not found", parent.Get());
    Make(parent, LeafName(name));
}

void vx_file_ref::Make(const dng_string& folderPath, const dng_string& name)
{
    dng_string folder = folderPath;
    EnsureTrailingSlash(folder);
    std::string target = Str(folder) + Str(name);

    // Replacing a link would turn it into a plain file: write to where it
    // points instead.
    {
        std::string resolved;
        if (vv_ResolveReplaceTarget(target, resolved) != 0)
            Throw_dng_error(dng_error_create_file_failed, "Create file failed", target.c_str());
        target = resolved;
    }
    struct stat info;
    bool exists = StatPath(target, info);
    if (exists && !S_ISREG(info.st_mode))
        Throw_dng_error(dng_error_not_a_file, "Not a file");
    if (LeafName(dng_string(target.c_str())).IsEmpty())
        Throw_dng_error(dng_error_create_file_failed, "Create file failed", target.c_str());

    // A hidden sibling, so the final rename stays within one file system.
    // O_EXCL keeps us from reusing anything that already exists; the mode
    // goes through the umask like any new file.
    std::random_device seed;
    std::mt19937_64 random(((uint64)seed() << 32) ^ seed() ^ (uint64)getpid());
    // The target's extension stays the last suffix, so code that picks a
    // format by the name sees the same one in the temporary.
    const std::string leaf = Str(LeafName(dng_string(target.c_str())));
    const size_t dot = leaf.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? leaf.substr(0, dot) : leaf;
    const std::string extension = hasExtension ? leaf.substr(dot) : std::string();
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt)
    {
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), ".vxtmp-%012llx", (unsigned long long)(random() & 0xFFFFFFFFFFFFull));
        temp = Str(ParentPath(dng_string(target.c_str()))) + "." + stem + suffix + extension;
        fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        Throw_dng_error(dng_error_create_file_failed, "Create file failed", target.c_str());

    // The old contents go into the temporary below: it must not let anyone
    // read them who cannot read the file itself.
    if (exists && fchmod(fd, info.st_mode & 07777) != 0)
    {
        close(fd);
        unlink(temp.c_str());
        Throw_dng_error(dng_error_create_file_failed, "Create file failed", target.c_str());
    }
    bool copied = true;
    if (exists)
    {
        // Writers that open the file read-write expect the old contents.
        int in = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        copied = in >= 0;
        char buffer[65536];
        while (copied)
        {
            ssize_t n = read(in, buffer, sizeof(buffer));
            if (n == 0)
                break;
            if (n < 0 || write(fd, buffer, (size_t)n) != n)
                copied = false;
        }
        if (in >= 0)
            close(in);
    }
    close(fd);
    if (!copied)
    {
        unlink(temp.c_str());
        Throw_dng_error(dng_error_read_file, nullptr, target.c_str());
    }
    fFile.reset(new vx_base_file(dng_string(temp.c_str())));
    fTarget.reset(new vx_base_file(dng_string(target.c_str())));
}

void vx_file_ref::Commit()
{
    if (!fDeleteOnFailure)
        return;
    fTarget->ReplaceWith(*fFile);
    fDeleteOnFailure = false;
    fFile = std::move(fTarget);
}

vx_file_ref::~vx_file_ref()
{
    if (fDeleteOnFailure && fFile)
    {
        try
        {
            fFile->Delete(true);
        }
        catch (...)
        {
        }
    }
}
