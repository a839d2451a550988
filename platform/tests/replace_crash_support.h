// Test support: runs a file write in a child process that dies at a chosen
// step of the commit, as a crash or power cut would stop it there.

#pragma once

#include "platform/vv_safe_replace.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace vv_test
{

constexpr vv_replace_step kAllReplaceSteps[] = {vv_replace_step::kSyncTemporary, vv_replace_step::kSyncFolderBefore,
                                                vv_replace_step::kRename, vv_replace_step::kSyncFolderAfter};

/// Exit status of a child that reached `step` and died there.
constexpr int kDiedAtStep = 77;

/// Forks; the child runs `write` and dies (exit 77, no clean-up, no
/// destructors) on reaching `step`; exits 0 when the write finished without
/// reaching it and 1 when it threw. Answers the child's exit status.
inline int RunWriteDyingAt(vv_replace_step step, const std::function<void()>& write)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        vv_SetReplaceStepHook([step](vv_replace_step at) {
            if (at == step)
                ::_exit(kDiedAtStep);
            return 0;
        });
        try
        {
            write();
        }
        catch (...)
        {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// Sets the process's hook for the life of the object.
struct ScopedReplaceHook
{
    explicit ScopedReplaceHook(std::function<int(vv_replace_step)> hook) { vv_SetReplaceStepHook(std::move(hook)); }
    ~ScopedReplaceHook() { vv_SetReplaceStepHook({}); }
};

/// Removes what a dead writer left in `folder` (its temporaries), keeping
/// `keep` (a leaf name).
inline void RemoveAllBut(const std::string& folder, const std::string& keep)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename() != keep)
            std::filesystem::remove_all(entry.path(), ec);
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline const char* StepName(vv_replace_step step)
{
    switch (step)
    {
    case vv_replace_step::kSyncTemporary:
        return "sync temporary";
    case vv_replace_step::kSyncFolderBefore:
        return "sync folder before";
    case vv_replace_step::kRename:
        return "rename";
    case vv_replace_step::kSyncFolderAfter:
        return "sync folder after";
    }
    return "?";
}

} // namespace vv_test
