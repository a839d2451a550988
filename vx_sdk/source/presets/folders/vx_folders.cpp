#include "vx_sdk/source/presets/folders/vx_folders.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <mutex>
#include <vector>

#include "dng/dng_exceptions.h"

namespace {

struct folder_cache
{
    std::string fBundleContents;
    std::string fUserAppSupport;
    std::string fCaches;
    std::string fTemporary;
    std::string fResources;
    std::string fDocuments;
    std::string fHome;
    std::string fLocalAppSupport;
    std::string fLibrary;
};

// Recursive because a registered query fills the cache by calling
// SetSystemFolders while a getter holds the lock.
std::recursive_mutex& CacheMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

folder_cache& Cache()
{
    static folder_cache cache;
    return cache;
}

std::atomic<vx_system_folders_query> gQuery{nullptr};
std::atomic<vx_support_override_reader> gOverrideReader{nullptr};

std::string WithSlash(const char* path)
{
    std::string s = path ? path : "";
    if (s.empty() || s.back() != '/')
        s.push_back('/');
    return s;
}

std::string HomeFromSystem()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// The XDG rules ignore relative paths in these variables.
std::string XdgOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : fallback;
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return "/";
    std::string path(buffer.data(), (size_t)n);
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

void QueryXdgFolders()
{
    std::string home = HomeFromSystem();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    std::string dataDirs = XdgOr("XDG_DATA_DIRS", "/usr/local/share");
    std::string local = dataDirs.substr(0, dataDirs.find(':'));
    if (local.empty())
        local = "/usr/local/share";
    std::string resources = ExecutableFolder();
    size_t slash = resources.size() > 1 ? resources.rfind('/', resources.size() - 2) : std::string::npos;
    std::string contents = slash == std::string::npos || slash == 0 ? resources : resources.substr(0, slash);
    std::string temporary = XdgOr("TMPDIR", "/tmp");
    SetSystemFolders(contents.c_str(),
                     XdgOr("XDG_DATA_HOME", home + "/.local/share").c_str(),
                     XdgOr("XDG_CACHE_HOME", home + "/.cache").c_str(),
                     temporary.c_str(),
                     resources.c_str(),
                     XdgOr("XDG_DOCUMENTS_DIR", home + "/Documents").c_str(),
                     home.c_str(),
                     local.c_str(),
                     XdgOr("XDG_CONFIG_HOME", home + "/.config").c_str());
}

const char* Get(std::string folder_cache::*entry)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    if (Cache().fTemporary.empty())
    {
        vx_system_folders_query query = gQuery.load();
        (query ? query : QueryXdgFolders)();
        // A query that stored nothing would make every getter ask again.
        if (Cache().fTemporary.empty())
            Cache().fTemporary.assign(1, '/');
    }
    return (Cache().*entry).c_str();
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Opens or makes one folder level; "" when it is missing (without create),
// is not a folder, or cannot be made. A concurrent creator is not a failure.
std::string SubFolder(const std::string& parent, const char* name, bool create)
{
    std::string path = parent + name;
    if (path.back() != '/')
        path.push_back('/');
    if (IsFolder(path))
        return path;
    if (!create)
        return std::string();
    if (mkdir(path.c_str(), 0775) == 0 || (errno == EEXIST && IsFolder(path)))
        return path;
    return std::string();
}

// Makes every missing level of an absolute path.
bool MakeFolders(const std::string& path)
{
    for (size_t pos = 1; pos <= path.size(); ++pos)
    {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string level = path.substr(0, pos);
        if (IsFolder(level))
            continue;
        if (mkdir(level.c_str(), 0775) != 0 && !(errno == EEXIST && IsFolder(level)))
            return false;
    }
    return IsFolder(path);
}

const char* const kSupportFolderNames[kSupportFolderCount] = {
    "Settings", "ImportedSettings", "Curves", "CameraProfiles", "GPU", "LocalCorrections",
    "LensProfiles", "LensProfileDefaults", "Logs", "ModelSupport", "Workflow", "SaveOptions",
    "UI", "GenAI", "SkinBlemish", "ModelZoo"};

} // namespace

void SetSystemFolders(const char* bundleContents, const char* userAppSupport, const char* caches,
                      const char* temporary, const char* resources, const char* documents,
                      const char* home, const char* localAppSupport, const char* library)
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    folder_cache& c = Cache();
    c.fBundleContents = WithSlash(bundleContents);
    c.fUserAppSupport = WithSlash(userAppSupport);
    c.fCaches = WithSlash(caches);
    c.fTemporary = WithSlash(temporary);
    c.fResources = WithSlash(resources);
    c.fDocuments = WithSlash(documents);
    c.fHome = WithSlash(home);
    c.fLocalAppSupport = WithSlash(localAppSupport);
    c.fLibrary = WithSlash(library);
}

void ClearSystemFolders()
{
    std::lock_guard<std::recursive_mutex> lock(CacheMutex());
    Cache() = folder_cache();
}

void SetSystemFoldersQuery(vx_system_folders_query query)
{
    gQuery.store(query);
}

const char* TemporaryFolder() { return Get(&folder_cache::fTemporary); }
const char* CachesFolder() { return Get(&folder_cache::fCaches); }
const char* HomeFolder() { return Get(&folder_cache::fHome); }
const char* LibraryFolder() { return Get(&folder_cache::fLibrary); }
const char* UserAppSupportFolder() { return Get(&folder_cache::fUserAppSupport); }
const char* LocalAppSupportFolder() { return Get(&folder_cache::fLocalAppSupport); }
const char* ResourcesFolder() { return Get(&folder_cache::fResources); }

void SetSupportFolderOverrideReader(vx_support_override_reader reader)
{
    gOverrideReader.store(reader);
}

const char* SupportFolderName(uint32 index)
{
    return index < kSupportFolderCount ? kSupportFolderNames[index] : nullptr;
}

std::string GetAppSupportRoot(bool create, bool userDomain)
{
    try
    {
        if (userDomain)
        {
            const char* root = std::getenv(kAppSupportRootEnv);
            if (root && *root)
            {
                std::string path = WithSlash(root);
                if (IsFolder(path) || (create && path[0] == '/' && MakeFolders(path)))
                    return path;
                return std::string();
            }
        }
        std::string base = userDomain ? UserAppSupportFolder() : LocalAppSupportFolder();
        if (!IsFolder(base))
            return std::string();
        std::string vendor = SubFolder(base, "Ovexa", create);
        if (vendor.empty())
            return std::string();
        return SubFolder(vendor, "Velvane", create);
    }
    catch (...)
    {
        return std::string();
    }
}

std::string GetAppSupportFolder(uint32 index, bool create, bool userDomain, bool ignoreOverride)
{
    bool hasOverride = index == kSupportSettings || index == kSupportImportedSettings ||
                       index == kSupportCameraProfiles || index == kSupportLensProfiles;
    vx_support_override_reader reader = gOverrideReader.load();
    if (!ignoreOverride && userDomain && hasOverride && reader)
    {
        std::string path;
        if (reader(index, path) && !path.empty())
        {
            path = WithSlash(path.c_str());
            if (!IsFolder(path))
                Throw_dng_error(200010, "Directory not found", path.c_str());
            return path;
        }
    }
    // The root comes first, so a bad index still leaves the product folders made.
    std::string root = GetAppSupportRoot(create, userDomain);
    if (root.empty())
        return std::string();
    const char* name = SupportFolderName(index);
    if (!name)
        return std::string();
    try
    {
        return SubFolder(root, name, create);
    }
    catch (...)
    {
        return std::string();
    }
}
