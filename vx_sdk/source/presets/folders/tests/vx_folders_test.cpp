#include "vx_sdk/source/presets/folders/vx_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "dng/dng_exceptions.h"

namespace fs = std::filesystem;

namespace {

bool IsDir(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string gOverridePath;

bool ReadOverride(uint32 index, std::string& path)
{
    if (index != kSupportSettings)
        return false;
    path = gOverridePath;
    return true;
}

// A scratch tree standing in for the user's folders, with the override
// variable cleared so the real home is never touched.
class FoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vx_folders_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        fRoot = tmpl;
        fs::create_directories(fRoot + "/user");
        fs::create_directories(fRoot + "/local");
        unsetenv(kAppSupportRootEnv);
        SetSystemFolders(fRoot.c_str(), (fRoot + "/user").c_str(), (fRoot + "/caches").c_str(),
                         (fRoot + "/tmp").c_str(), (fRoot + "/res").c_str(), "", (fRoot + "/home").c_str(),
                         (fRoot + "/local/").c_str(), (fRoot + "/lib").c_str());
    }
    void TearDown() override
    {
        SetSupportFolderOverrideReader(nullptr);
        SetSystemFoldersQuery(nullptr);
        unsetenv(kAppSupportRootEnv);
        ClearSystemFolders();
        fs::remove_all(fRoot);
    }
    std::string fRoot;
};

} // namespace

TEST_F(FoldersTest, GettersReturnStoredPathsWithOneTrailingSlash)
{
    struct
    {
        const char* (*getter)();
        std::string expected;
    } cases[] = {
        {TemporaryFolder, fRoot + "/tmp/"},          {CachesFolder, fRoot + "/caches/"},
        {HomeFolder, fRoot + "/home/"},              {LibraryFolder, fRoot + "/lib/"},
        {UserAppSupportFolder, fRoot + "/user/"},    {LocalAppSupportFolder, fRoot + "/local/"},
        {ResourcesFolder, fRoot + "/res/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.getter(), c.expected);
}

TEST_F(FoldersTest, EmptyCacheIsFilledByTheRegisteredQueryOnce)
{
    static int calls;
    calls = 0;
    ClearSystemFolders();
    SetSystemFoldersQuery([] {
        ++calls;
        SetSystemFolders("/b", "/u", "/c", "/t", "/r", "/d", "/h", nullptr, "/l");
    });
    EXPECT_STREQ(TemporaryFolder(), "/t/");
    EXPECT_STREQ(LocalAppSupportFolder(), "/");  // a missing path becomes "/"
    EXPECT_STREQ(HomeFolder(), "/h/");
    EXPECT_EQ(calls, 1);
}

TEST_F(FoldersTest, BuiltInQueryFollowsXdgVariables)
{
    ClearSystemFolders();
    std::string saved = getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "";
    setenv("XDG_CACHE_HOME", "/xdg/cache", 1);
    EXPECT_STREQ(CachesFolder(), "/xdg/cache/");
    // A relative value is not a valid XDG path and falls back to the home.
    ClearSystemFolders();
    setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_EQ(std::string(CachesFolder()), std::string(HomeFolder()) + ".cache/");
    if (saved.empty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

TEST_F(FoldersTest, RootIsFoundOnlyWhenPresentAndMadeOnlyWithCreate)
{
    std::string root = fRoot + "/user/Ovexa/Velvane/";
    EXPECT_EQ(GetAppSupportRoot(false, true), "");
    EXPECT_FALSE(IsDir(fRoot + "/user/Ovexa"));
    EXPECT_EQ(GetAppSupportRoot(true, true), root);
    EXPECT_TRUE(IsDir(root));
    EXPECT_EQ(GetAppSupportRoot(false, true), root);
    // The machine-wide root is separate and absent here.
    EXPECT_EQ(GetAppSupportRoot(false, false), "");
}

TEST_F(FoldersTest, RootFailsQuietlyWhenAppSupportIsMissingOrAFile)
{
    SetSystemFolders("", (fRoot + "/missing").c_str(), "", "/t", "", "", "", "", "");
    EXPECT_EQ(GetAppSupportRoot(true, true), "");
    fs::create_directories(fRoot + "/user2");
    { FILE* f = fopen((fRoot + "/user2/Ovexa").c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
    SetSystemFolders("", (fRoot + "/user2").c_str(), "", "/t", "", "", "", "", "");
    EXPECT_EQ(GetAppSupportRoot(true, true), "");
}

TEST_F(FoldersTest, EnvironmentVariableReplacesTheUserRoot)
{
    std::string scratch = fRoot + "/env/a/b";
    setenv(kAppSupportRootEnv, scratch.c_str(), 1);
    EXPECT_EQ(GetAppSupportRoot(false, true), "");
    EXPECT_EQ(GetAppSupportRoot(true, true), scratch + "/");
    EXPECT_EQ(GetAppSupportFolder(kSupportLogs, true, true, false), scratch + "/Logs/");
    EXPECT_FALSE(IsDir(fRoot + "/user/Ovexa"));
}

TEST_F(FoldersTest, SupportFoldersByIndex)
{
    std::string root = fRoot + "/user/Ovexa/Velvane/";
    EXPECT_EQ(GetAppSupportFolder(kSupportSettings, false, true, false), "");
    EXPECT_FALSE(IsDir(root));
    const struct
    {
        uint32 index;
        const char* name;
    } cases[] = {{0, "Settings"}, {4, "GPU"}, {8, "Logs"}, {12, "UI"}, {15, "ModelZoo"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetAppSupportFolder(c.index, true, true, false), root + c.name + "/") << c.index;
        EXPECT_TRUE(IsDir(root + c.name)) << c.index;
    }
    EXPECT_EQ(GetAppSupportFolder(16, true, true, false), "");
    EXPECT_EQ(SupportFolderName(16), nullptr);
}

TEST_F(FoldersTest, OverrideAppliesOnlyToUserDomainWithoutIgnore)
{
    std::string root = fRoot + "/user/Ovexa/Velvane/";
    gOverridePath = fRoot + "/custom";
    fs::create_directories(gOverridePath);
    SetSupportFolderOverrideReader(ReadOverride);
    EXPECT_EQ(GetAppSupportFolder(kSupportSettings, true, true, false), gOverridePath + "/");
    EXPECT_FALSE(IsDir(root));  // the override makes nothing
    EXPECT_EQ(GetAppSupportFolder(kSupportSettings, true, true, true), root + "Settings/");
    EXPECT_EQ(GetAppSupportFolder(kSupportCurves, true, true, false), root + "Curves/");

    gOverridePath = fRoot + "/nowhere";
    try
    {
        GetAppSupportFolder(kSupportSettings, true, true, false);
        FAIL() << "a missing override folder must raise";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), 200010);
    }
}
