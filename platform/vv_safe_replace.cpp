#include "platform/vv_safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace {

std::function<int(vv_replace_step)>& Hook()
{
    static std::function<int(vv_replace_step)> hook;
    return hook;
}

int RunHook(vv_replace_step step)
{
    const auto& hook = Hook();
    return hook ? hook(step) : 0;
}

constexpr int kMaxLinks = 40;

} // namespace

void vv_SetReplaceStepHook(std::function<int(vv_replace_step)> hook) { Hook() = std::move(hook); }

std::string vv_FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

int vv_ResolveReplaceTarget(const std::string& path, std::string& resolved)
{
    std::string current = path;
    for (int links = 0;; ++links)
    {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        {
            resolved = current;
            return 0;
        }
        if (links == kMaxLinks)
            return ELOOP;
        std::vector<char> buffer((size_t)info.st_size > 0 ? (size_t)info.st_size + 1 : 4096);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return errno;
        if ((size_t)n >= buffer.size())
            return ENAMETOOLONG; // the link changed under us; do not guess
        std::string content(buffer.data(), (size_t)n);
        if (content.empty())
            return ENOENT;
        if (content[0] == '/')
            current = content;
        else
        {
            const size_t slash = current.rfind('/');
            current = slash == std::string::npos ? content : current.substr(0, slash + 1) + content;
        }
    }
}

int vv_SyncDescriptor(int fd)
{
    for (;;)
    {
        if (::fsync(fd) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

int vv_SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = vv_SyncDescriptor(fd);
    ::close(fd);
    // Some file systems refuse to sync a folder; nothing more can be done.
    if (err == EINVAL || err == EROFS)
        err = 0;
    return err;
}

int vv_CommitReplacement(const std::string& temporary, const std::string& target)
{
    if (int err = RunHook(vv_replace_step::kSyncTemporary))
        return err;
    {
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return errno;
        const int err = vv_SyncDescriptor(fd);
        ::close(fd);
        if (err)
            return err;
    }

    if (int err = RunHook(vv_replace_step::kSyncFolderBefore))
        return err;
    if (int err = vv_SyncFolder(vv_FolderOf(temporary)))
        return err;

    if (int err = RunHook(vv_replace_step::kRename))
        return err;
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return errno;

    if (int err = RunHook(vv_replace_step::kSyncFolderAfter))
        return err;
    return vv_SyncFolder(vv_FolderOf(target));
}
