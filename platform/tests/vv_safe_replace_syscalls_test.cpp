// The commit's durability rests on system calls the step hook cannot see: a
// commit that skipped an fsync would still pass every hook-based test. This
// binary puts its own fsync and rename in front of the C library's (the
// platform library is linked statically, so its calls land here) and records
// what reaches the kernel, in order.

#include "platform/vv_safe_replace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

bool gRecording = false;
std::vector<std::string> gCalls;

std::string PathOfDescriptor(int fd)
{
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, (size_t)n) : "?";
}

} // namespace

extern "C" int fsync(int fd)
{
    if (gRecording)
        gCalls.push_back("fsync " + PathOfDescriptor(fd));
    return (int)::syscall(SYS_fsync, fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    if (gRecording)
        gCalls.push_back(std::string("rename ") + from + " -> " + to);
    return (int)::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to);
}

namespace
{

namespace fs = std::filesystem;

TEST(SafeReplaceSyscalls, TemporaryAndFolderReachTheDiskBeforeTheOneRename)
{
    char pattern[] = "/tmp/vv_replace_sys_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // The kernel reports descriptors by their canonical path.
    const std::string dir = fs::canonical(pattern).string();
    const std::string target = dir + "/photo.jpg";
    const std::string temp = dir + "/.photo.tmp.jpg";
    std::ofstream(target) << "old";
    std::ofstream(temp) << "new";

    gCalls.clear();
    gRecording = true;
    const int err = vv_CommitReplacement(temp, target);
    gRecording = false;
    ASSERT_EQ(err, 0);

    const std::vector<std::string> expected = {
        "fsync " + temp,                  // the new bytes
        "fsync " + dir,                   // the temporary's entry
        "rename " + temp + " -> " + target, // one step: old or new, never neither
        "fsync " + dir,                   // the rename itself
    };
    EXPECT_EQ(gCalls, expected);

    std::ifstream in(target);
    std::string now;
    in >> now;
    EXPECT_EQ(now, "new");
    fs::remove_all(dir);
}

TEST(SafeReplaceSyscalls, ATargetInAnotherFolderSyncsThatFolderAfterTheRename)
{
    char pattern[] = "/tmp/vv_replace_sys_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = fs::canonical(pattern).string();
    fs::create_directory(dir + "/a");
    fs::create_directory(dir + "/b");
    const std::string temp = dir + "/a/t.tmp";
    const std::string target = dir + "/b/t.txt";
    std::ofstream(temp) << "new";

    gCalls.clear();
    gRecording = true;
    const int err = vv_CommitReplacement(temp, target);
    gRecording = false;
    ASSERT_EQ(err, 0);
    const std::vector<std::string> expected = {
        "fsync " + temp,
        "fsync " + dir + "/a",
        "rename " + temp + " -> " + target,
        "fsync " + dir + "/b",
    };
    EXPECT_EQ(gCalls, expected);
    fs::remove_all(dir);
}

} // namespace
