#include "vx_sdk/source/runtime/vx_platform_queries.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "vx_sdk/source/presets/folders/vx_folders.h"

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string UserHomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string Expand(std::string path, const std::string& home)
{
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/'))
        path = home + path.substr(1);
    // The folder cache adds its own separator.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ExecutableFolder()
{
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return std::string();
    std::string path(buffer.data(), (size_t)n);
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string ParentOfResourceFolder(const std::string& resources)
{
    // Only slashes strictly inside the text count, so "/" or "name/" keep
    // their whole text.
    if (resources.size() < 3)
        return resources;
    size_t slash = resources.find_last_of('/', resources.size() - 2);
    if (slash == std::string::npos || slash == 0)
        return resources;
    return resources.substr(0, slash);
}

vx_system_folders CollectSystemFolders()
{
    vx_system_folders folders;
    std::string home = Expand(UserHomeFolder(), std::string());
    folders.fHome = home;
    folders.fUserAppSupport = Expand(EnvOr("XDG_DATA_HOME", home + "/.local/share"), home);
    folders.fCaches = Expand(EnvOr("XDG_CACHE_HOME", home + "/.cache"), home);
    folders.fTemporary = Expand(EnvOr("TMPDIR", "/tmp"), home);
    folders.fResources = ExecutableFolder();
    folders.fBundleParent = ParentOfResourceFolder(folders.fResources);
    folders.fDocuments = Expand(EnvOr("XDG_DOCUMENTS_DIR", home + "/Documents"), home);
    std::string dataDirs = EnvOr("XDG_DATA_DIRS", "/usr/local/share");
    folders.fLocalAppSupport = Expand(dataDirs.substr(0, dataDirs.find(':')), home);
    if (folders.fLocalAppSupport.empty())
        folders.fLocalAppSupport = "/usr/local/share";
    folders.fLibrary = Expand(EnvOr("XDG_CONFIG_HOME", home + "/.config"), home);
    return folders;
}

uint64 GetPhysicalMemory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return (uint64)pages * (uint64)pageSize;
}

void QuerySystemFolders()
{
    vx_system_folders f = CollectSystemFolders();
    SetSystemFolders(f.fBundleParent.c_str(), f.fUserAppSupport.c_str(), f.fCaches.c_str(),
                     f.fTemporary.c_str(), f.fResources.c_str(), f.fDocuments.c_str(),
                     f.fHome.c_str(), f.fLocalAppSupport.c_str(), f.fLibrary.c_str());
}
