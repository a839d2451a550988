#include "platform/vv_safe_replace.h"
#include "platform/tests/replace_crash_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using vv_test::ReadWhole;

class SafeReplaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vv_replace_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fDir = pattern;
    }
    void TearDown() override
    {
        vv_SetReplaceStepHook({});
        std::error_code ec;
        fs::remove_all(fDir, ec);
    }
    std::string Path(const char* name) const { return fDir + "/" + name; }
    static void Put(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string fDir;
};

TEST_F(SafeReplaceTest, CommitReplacesTargetAndRunsStepsInOrder)
{
    Put(Path("a.txt"), "old");
    Put(Path("a.tmp"), "new");
    std::vector<vv_replace_step> seen;
    vv_test::ScopedReplaceHook hook([&](vv_replace_step s) {
        seen.push_back(s);
        return 0;
    });
    ASSERT_EQ(vv_CommitReplacement(Path("a.tmp"), Path("a.txt")), 0);
    EXPECT_EQ(ReadWhole(Path("a.txt")), "new");
    EXPECT_FALSE(fs::exists(Path("a.tmp")));
    const std::vector<vv_replace_step> expected(std::begin(vv_test::kAllReplaceSteps),
                                                std::end(vv_test::kAllReplaceSteps));
    EXPECT_EQ(seen, expected);
}

// A failure reported at any step leaves either the whole old or the whole
// new file under the target's name; before the rename it is the old one.
TEST_F(SafeReplaceTest, FailureAtEachStepLeavesOldOrNew)
{
    for (vv_replace_step step : vv_test::kAllReplaceSteps)
    {
        SCOPED_TRACE(vv_test::StepName(step));
        Put(Path("a.txt"), "old contents");
        Put(Path("a.tmp"), "new contents");
        vv_test::ScopedReplaceHook hook([step](vv_replace_step s) { return s == step ? EIO : 0; });
        EXPECT_EQ(vv_CommitReplacement(Path("a.tmp"), Path("a.txt")), EIO);
        const std::string now = ReadWhole(Path("a.txt"));
        if (step <= vv_replace_step::kRename)
        {
            EXPECT_EQ(now, "old contents");
            EXPECT_TRUE(fs::exists(Path("a.tmp")));
        }
        else
            EXPECT_EQ(now, "new contents");
    }
}

TEST_F(SafeReplaceTest, ProcessDyingAtEachStepLeavesOldOrNew)
{
    for (vv_replace_step step : vv_test::kAllReplaceSteps)
    {
        SCOPED_TRACE(vv_test::StepName(step));
        Put(Path("a.txt"), "old contents");
        Put(Path("a.tmp"), "new contents");
        const int status = vv_test::RunWriteDyingAt(step, [&] {
            if (vv_CommitReplacement(Path("a.tmp"), Path("a.txt")) != 0)
                throw 1;
        });
        EXPECT_EQ(status, vv_test::kDiedAtStep);
        const std::string now = ReadWhole(Path("a.txt"));
        EXPECT_TRUE(now == "old contents" || now == "new contents") << now;
        EXPECT_EQ(now, step <= vv_replace_step::kRename ? "old contents" : "new contents");
    }
}

TEST_F(SafeReplaceTest, ResolvesLinkChains)
{
    fs::create_directory(Path("sub"));
    Put(Path("sub/real.jpg"), "x");
    fs::create_symlink("sub/real.jpg", Path("rel"));   // relative to the link's folder
    fs::create_symlink(Path("rel"), Path("abs"));      // absolute, to another link
    fs::create_symlink("missing.jpg", Path("dangling"));
    fs::create_symlink("loop2", Path("loop1"));
    fs::create_symlink("loop1", Path("loop2"));

    std::string out;
    ASSERT_EQ(vv_ResolveReplaceTarget(Path("abs"), out), 0);
    EXPECT_EQ(fs::canonical(out), fs::canonical(Path("sub/real.jpg")));
    ASSERT_EQ(vv_ResolveReplaceTarget(Path("sub/real.jpg"), out), 0);
    EXPECT_EQ(out, Path("sub/real.jpg"));
    // A link to a file not made yet names the file to create.
    ASSERT_EQ(vv_ResolveReplaceTarget(Path("dangling"), out), 0);
    EXPECT_EQ(out, Path("missing.jpg"));
    EXPECT_EQ(vv_ResolveReplaceTarget(Path("loop1"), out), ELOOP);
}

TEST_F(SafeReplaceTest, FolderOf)
{
    EXPECT_EQ(vv_FolderOf("a.jpg"), ".");
    EXPECT_EQ(vv_FolderOf("/a.jpg"), "/");
    EXPECT_EQ(vv_FolderOf("/x/y/a.jpg"), "/x/y");
}

TEST_F(SafeReplaceTest, MissingTemporaryFailsWithoutTouchingTarget)
{
    Put(Path("a.txt"), "old");
    EXPECT_EQ(vv_CommitReplacement(Path("nope"), Path("a.txt")), ENOENT);
    EXPECT_EQ(ReadWhole(Path("a.txt")), "old");
}

} // namespace
