#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "vx_sdk/source/presets/folders/vx_folders.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_log_files.h"

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the application-support root at a fresh scratch folder, so the
// "Logs" folder lives there; a private log manager receives the files.
class LogFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vx_log_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        const char* old = std::getenv(kAppSupportRootEnv);
        fOldRoot = old ? old : "";
        fHadRoot = old != nullptr;
        setenv(kAppSupportRootEnv, fRoot.c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
        fConfig.fClientName.Set("Harness");
    }

    void TearDown() override
    {
        fLog.FlushAndCloseStreams();
        if (fHadRoot)
            setenv(kAppSupportRootEnv, fOldRoot.c_str(), 1);
        else
            unsetenv(kAppSupportRootEnv);
        std::error_code ignored;
        fs::permissions(fRoot, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(fRoot, ignored);
    }

    fs::path Logs() const { return fs::path(fRoot) / "Logs"; }

    std::vector<std::string> LogFileNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Logs()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void Report(uint32 severity, uint32 level, const char* text)
    {
        fLog.Log(severity, kLogCategoryEngine, level, 0, nullptr, 0, nullptr, nullptr, nullptr,
                 "%s", text);
    }

    std::string fRoot;
    std::string fOldRoot;
    bool fHadRoot = false;
    vx_config fConfig;
    vx_log_manager fLog;
};

TEST_F(LogFilesTest, LatestAndDatedPairsAppearWithTheirLevels)
{
    fConfig.fLogLatestFiles = true;
    fConfig.fLogDatedFiles = true;
    SetUpEngineLogging(fConfig, fLog);

    std::vector<std::string> names = LogFileNames();
    ASSERT_EQ(names.size(), 4u);
    const std::regex dated(R"(Harness Log 18\.0\.0\.2389 \d{4}-\d\d-\d\d-\d{6} v[01]\.txt)");
    EXPECT_TRUE(std::regex_match(names[0], dated)) << names[0];
    EXPECT_TRUE(std::regex_match(names[1], dated)) << names[1];
    EXPECT_EQ(names[0].substr(0, names[0].size() - 6), names[1].substr(0, names[1].size() - 6));
    EXPECT_EQ(names[2], "Harness Log Latest v0.txt");
    EXPECT_EQ(names[3], "Harness Log Latest v1.txt");

    for (uint32 i = 0; i < 4; ++i)
    {
        vx_log_filter expected{true, true, true, i % 2};
        EXPECT_EQ(fLog.StreamFilter(i), expected) << i;
    }
    EXPECT_FALSE(fLog.HasStream(4));

    Report(kLogInfo, 0, "zero\n");
    Report(kLogInfo, 1, "one\n");
    Report(kLogInfo, 2, "two\n");
    fLog.FlushAndCloseStreams();
    EXPECT_EQ(ReadFile(Logs() / names[2]), "zero\n");
    EXPECT_EQ(ReadFile(Logs() / names[3]), "zero\none\n");
    EXPECT_EQ(ReadFile(Logs() / names[0]), "zero\n");
    EXPECT_EQ(ReadFile(Logs() / names[1]), "zero\none\n");
}

TEST_F(LogFilesTest, DatedPairAloneTakesFirstIndexes)
{
    fConfig.fLogDatedFiles = true;
    fConfig.fLogName.Set("Named");
    SetUpEngineLogging(fConfig, fLog);
    EXPECT_TRUE(fLog.HasStream(0));
    EXPECT_TRUE(fLog.HasStream(1));
    EXPECT_FALSE(fLog.HasStream(2));
    std::vector<std::string> names = LogFileNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind("Named Log 18.0.0.2389 ", 0), 0u) << names[0];
}

TEST_F(LogFilesTest, LatestFilesAreEmptiedOnEachStart)
{
    fConfig.fLogLatestFiles = true;
    fs::create_directories(Logs());
    std::ofstream(Logs() / "Harness Log Latest v0.txt") << "previous run\n";
    SetUpEngineLogging(fConfig, fLog);
    Report(kLogInfo, 0, "this run\n");
    fLog.FlushAndCloseStreams();
    EXPECT_EQ(ReadFile(Logs() / "Harness Log Latest v0.txt"), "this run\n");
}

TEST(LogFileNames, BaseNameFallsBackInOrder)
{
    vx_config config;
    EXPECT_EQ(LogNameBase(config), "Velvane");
    config.fClientName.Set("Client");
    EXPECT_EQ(LogNameBase(config), "Client");
    config.fLogName.Set("Log");
    EXPECT_EQ(LogNameBase(config), "Log");
}

TEST_F(LogFilesTest, UnbufferedMarkerSwitchesBufferingOff)
{
    fConfig.fLogLatestFiles = true;
    const fs::path latest = Logs() / "Harness Log Latest v0.txt";

    // Without the marker an information line waits in the stream's buffer.
    SetUpEngineLogging(fConfig, fLog);
    EXPECT_FALSE(fLog.Unbuffered());
    Report(kLogInfo, 0, "buffered\n");
    EXPECT_EQ(ReadFile(latest), "");
    fLog.FlushAndCloseStreams();

    std::ofstream(Logs() / "UnbufferedLogging").close();
    vx_log_manager log;
    SetUpEngineLogging(fConfig, log);
    EXPECT_TRUE(log.Unbuffered());
    log.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, "at once\n");
    EXPECT_EQ(ReadFile(latest), "at once\n");
    log.FlushAndCloseStreams();
}

TEST_F(LogFilesTest, VerbosityRaisesOnlyTheConsoleUpToTwo)
{
    fConfig.fLogLatestFiles = true;
    fConfig.fLogVerbosity = 5;
    fConfig.fLogShowLocation = true;
    SetUpEngineLogging(fConfig, fLog);
    EXPECT_EQ(fLog.StandardErrorFilter().fThreshold, 2u);
    EXPECT_EQ(fLog.StandardOutputFilter().fThreshold, 2u);
    EXPECT_EQ(fLog.StreamFilter(0).fThreshold, 0u);
    EXPECT_EQ(fLog.StreamFilter(1).fThreshold, 1u);

    // Level 3 reaches no output; location is on.
    CaptureStderr();
    fLog.Log(kLogWarning, kLogCategoryEngine, 3, 0, "a/b.cpp", 1, "F", "*** Warning: ", " ***\n",
             "deep");
    fLog.Log(kLogWarning, kLogCategoryEngine, 2, 0, "a/b.cpp", 1, "F", "*** Warning: ", " ***\n",
             "two");
    EXPECT_EQ(GetCapturedStderr(), "b.cpp:1 (F): *** Warning: two ***\n");
    fLog.FlushAndCloseStreams();
    EXPECT_EQ(ReadFile(Logs() / "Harness Log Latest v1.txt"), "");
}

TEST_F(LogFilesTest, MissingLogsFolderIsContained)
{
    fConfig.fLogLatestFiles = true;
    const std::string blocker = fRoot + "/file";
    std::ofstream(blocker) << "x";
    setenv(kAppSupportRootEnv, (blocker + "/root").c_str(), 1);

    CaptureStderr();
    EXPECT_NO_THROW(SetUpEngineLogging(fConfig, fLog));
    EXPECT_EQ(GetCapturedStderr(), "Could not get logging directory\nInitializeFileLogging failed\n");
    EXPECT_FALSE(fLog.HasStream(0));

    CaptureStderr();
    fLog.Log(kLogError, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, "*** Error: ", " ***\n", "e");
    EXPECT_EQ(GetCapturedStderr(), "*** Error: e ***\n");
}

TEST_F(LogFilesTest, FileThatCannotBeMadeKeepsEarlierStreams)
{
    fConfig.fLogLatestFiles = true;
    fs::create_directories(Logs() / "Harness Log Latest v1.txt");
    CaptureStderr();
    SetUpEngineLogging(fConfig, fLog);
    EXPECT_EQ(GetCapturedStderr(), "InitializeFileLogging failed\n");
    EXPECT_TRUE(fLog.HasStream(0));
    EXPECT_FALSE(fLog.HasStream(1));
}

} // namespace
