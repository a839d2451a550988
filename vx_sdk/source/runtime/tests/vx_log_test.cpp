#include <gtest/gtest.h>

#include <regex>
#include <ostream>
#include <string>
#include <thread>

#include "vx_sdk/source/runtime/tests/log_test_support.h"
#include "vx_sdk/source/runtime/tests/runtime_test_support.h"
#include "vx_sdk/source/runtime/vx_log.h"

using vx_test::captured_device;
using vx_test::MakeCaptureStream;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

vx_log_filter AllUpTo(uint32 threshold)
{
    vx_log_filter filter;
    filter.fInfo = filter.fWarning = filter.fError = true;
    filter.fThreshold = threshold;
    return filter;
}

// A private manager whose stream 0 takes everything up to level 3, so each
// test sees exactly the line the manager built.
class LogManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::unique_ptr<dng_stream> stream = MakeCaptureStream(fDevice);
        fLog.SetStream(true, stream, 0);
        fLog.SetStreamFilter(AllUpTo(3), 0);
    }

    std::string Written()
    {
        fLog.Flush();
        return fDevice->text;
    }

    vx_log_manager fLog;
    std::shared_ptr<captured_device> fDevice;
};

struct line_case
{
    const char* name;
    bool showLocation;
    uint32 severity;
    uint32 indent;
    const char* path;
    int32 line;
    const char* function;
    const char* prefix;
    const char* suffix;
    const char* message;
    const char* expected;
};

const line_case kLineCases[] = {
    {"information line", false, kLogInfo, 0, nullptr, 0, nullptr, nullptr, nullptr, "Memory: %s\n",
     "Memory: x\n"},
    {"error with location", true, kLogError, 0, "vx_sdk/source/vx_api.cpp", 12, "Start",
     "*** Error: ", " ***\n", "bad %s", "vx_api.cpp:12 (Start): *** Error: bad x ***\n"},
    {"backslash path cut", true, kLogWarning, 0, "C:\\src\\vx_api.cpp", 7, "F", "*** Warning: ",
     " ***\n", "w%s", "vx_api.cpp:7 (F): *** Warning: wx ***\n"},
    {"path without separator", true, kLogError, 0, "vx_api.cpp", 3, "F", "*** Error: ", " ***\n",
     "%s", "vx_api.cpp:3 (F): *** Error: x ***\n"},
    {"path without function shows whole path", true, kLogError, 0, "vx_sdk/source/vx_api.cpp", 9,
     nullptr, "*** Error: ", " ***\n", "%s", "vx_sdk/source/vx_api.cpp:9: *** Error: x ***\n"},
    {"function without path shows no location", true, kLogError, 0, nullptr, 9, "F", "*** Error: ",
     " ***\n", "%s", "*** Error: x ***\n"},
    {"location switched off", false, kLogError, 0, "a/b.cpp", 9, "F", "*** Error: ", " ***\n", "%s",
     "*** Error: x ***\n"},
    {"message newline merged into suffix", false, kLogError, 0, nullptr, 0, nullptr,
     "*** Error: ", " ***\n", "%s\n", "*** Error: x ***\n"},
    {"empty suffix drops nothing", false, kLogError, 0, nullptr, 0, nullptr, "*** Error: ", "",
     "%s\n", "*** Error: x\n"},
    {"suffix without newline drops nothing", false, kLogError, 0, nullptr, 0, nullptr, nullptr,
     " !", "%s\n", "x\n !"},
    {"indent before prefix", true, kLogWarning, 3, "p.cpp", 1, "F", "*** GPU Warning: ", " ***\n",
     "%s", "p.cpp:1 (F):    *** GPU Warning: x ***\n"},
    {"absent format gives empty message", false, kLogError, 0, nullptr, 0, nullptr,
     "*** GL Error: ", " ***\n", nullptr, "*** GL Error:  ***\n"},
};

// Keeps test listings readable: the default printer dumps the case's bytes,
// pointers included, which differ from run to run.
void PrintTo(const line_case& c, std::ostream* os)
{
    *os << c.name;
}

class LogLineFormat : public LogManagerTest, public testing::WithParamInterface<line_case>
{
};

TEST_P(LogLineFormat, BuildsLineInFixedOrder)
{
    const line_case& c = GetParam();
    fLog.SetShowLocation(c.showLocation);
    CaptureStderr();
    // The format is a runtime value here, as it is for callers that pass
    // their own format strings through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    fLog.Log(c.severity, kLogCategoryEngine, 0, c.indent, c.path, c.line, c.function, c.prefix,
             c.suffix, c.message, "x");
#pragma GCC diagnostic pop
    GetCapturedStderr();
    EXPECT_EQ(Written(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, LogLineFormat, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<line_case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum((unsigned char)ch))
                                     ch = '_';
                             return name;
                         });

TEST_F(LogManagerTest, TimestampComesFirst)
{
    setenv("TZ", "UTC", 1);
    tzset();
    fLog.SetShowTimestamp(true);
    fLog.SetShowLocation(true);
    fLog.Log(kLogInfo, kLogCategoryEngine, 0, 0, "a/b.cpp", 5, "F", nullptr, nullptr, "hi\n");
    std::string line = Written();
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ: b\.cpp:5 \(F\): hi\n)")))
        << line;
}

TEST_F(LogManagerTest, LongMessageIsCutButPrefixAndSuffixStayWhole)
{
    std::string message(9000, 'm');
    CaptureStderr();
    fLog.Log(kLogError, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, "*** Error: ", " ***\n",
             "%s", message.c_str());
    GetCapturedStderr();
    EXPECT_EQ(Written(), "*** Error: " + std::string(8191, 'm') + " ***\n");
}

TEST_F(LogManagerTest, SeverityAboveErrorWritesAndFlushesNothing)
{
    fLog.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, "kept\n");
    CaptureStderr();
    fLog.Log(3, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, "*** Error: ", " ***\n", "x");
    EXPECT_EQ(GetCapturedStderr(), "");
    // The earlier information line is still only in the stream's buffer.
    EXPECT_EQ(fDevice->text, "");
    EXPECT_EQ(Written(), "kept\n");
}

TEST_F(LogManagerTest, InformationStaysBufferedWarningsFlushAtOnce)
{
    fLog.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, "a\n");
    EXPECT_EQ(fDevice->text, "");
    CaptureStderr();
    fLog.Log(kLogWarning, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, "*** Warning: ", " ***\n",
             "b");
    EXPECT_EQ(GetCapturedStderr(), "*** Warning: b ***\n");
    EXPECT_EQ(fDevice->text, "a\n*** Warning: b ***\n");
}

TEST(LogFilter, AcceptsBySeverityAndThreshold)
{
    struct filter_case
    {
        vx_log_filter filter;
        uint32 severity;
        uint32 level;
        bool expected;
    } cases[] = {
        {AllUpTo(0), kLogInfo, 0, true},
        {AllUpTo(0), kLogInfo, 1, false},
        {AllUpTo(1), kLogError, 1, true},
        {AllUpTo(2), kLogWarning, 3, false},
        {{false, true, true, 2}, kLogInfo, 0, false},
        {{true, false, true, 2}, kLogWarning, 0, false},
        {{true, true, false, 2}, kLogError, 0, false},
        {AllUpTo(3), 3, 0, false},
    };
    for (const filter_case& c : cases)
        EXPECT_EQ(c.filter.Accepts(c.severity, c.level), c.expected)
            << "severity " << c.severity << " level " << c.level << " threshold "
            << c.filter.fThreshold;
}

TEST(LogManager, DefaultsSendOnlyWarningsAndErrorsToStandardError)
{
    vx_log_manager log;
    CaptureStdout();
    CaptureStderr();
    log.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, "info\n");
    log.Log(kLogWarning, kLogCategoryGPU, 1, 0, nullptr, 0, nullptr, "*** GPU Warning: ", " ***\n",
            "level one");
    log.Log(kLogError, kLogCategoryDisplay, 0, 0, nullptr, 0, nullptr, "*** GL Error: ", " ***\n",
            "shown");
    EXPECT_EQ(GetCapturedStderr(), "*** GL Error: shown ***\n");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(log.StandardOutputFilter(), vx_log_filter());
    EXPECT_EQ(log.StreamFilter(7), vx_log_filter());
}

TEST(LogManager, IncreaseVerbosityStopsAtTwo)
{
    vx_log_manager log;
    log.SetStreamFilter(AllUpTo(1), 3);
    const uint32 expectedStdErr[] = {1, 2, 2};
    for (uint32 expected : expectedStdErr)
    {
        log.IncreaseVerbosity();
        EXPECT_EQ(log.StandardErrorFilter().fThreshold, expected);
        EXPECT_EQ(log.StandardOutputFilter().fThreshold, expected);
    }
    EXPECT_EQ(log.StreamFilter(3).fThreshold, 2u);
    EXPECT_TRUE(log.StandardErrorFilter().fError);
    EXPECT_FALSE(log.StandardErrorFilter().fInfo);
}

TEST(LogManager, BadStreamIndexChangesNothing)
{
    vx_log_manager log;
    std::shared_ptr<captured_device> device;
    std::unique_ptr<dng_stream> stream = MakeCaptureStream(device);
    CaptureStderr();
    log.SetStream(true, stream, 8);
    EXPECT_EQ(GetCapturedStderr(), "Invalid streamIndex 8\n");
    EXPECT_NE(stream, nullptr);

    CaptureStderr();
    log.SetStreamFilter(AllUpTo(2), 8);
    EXPECT_EQ(GetCapturedStderr(), "Invalid streamIndex 8");
    for (uint32 i = 0; i < vx_log_manager::kStreamCount; ++i)
        EXPECT_EQ(log.StreamFilter(i), vx_log_filter());
}

TEST(LogManager, SetStreamDisabledKeepsSlotAndLeavesStreamWithCaller)
{
    vx_log_manager log;
    std::shared_ptr<captured_device> first, second;
    std::unique_ptr<dng_stream> a = MakeCaptureStream(first);
    std::unique_ptr<dng_stream> b = MakeCaptureStream(second);
    log.SetStream(true, a, 2);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(log.StreamFilter(2), AllUpTo(0));

    log.SetStream(false, b, 2);
    EXPECT_NE(b, nullptr);
    EXPECT_TRUE(log.HasStream(2));
    EXPECT_FALSE(log.StreamFilter(2).fInfo);
    EXPECT_FALSE(first->destroyed);
}

TEST(LogManager, ReplacingStreamFlushesAndDestroysOldOne)
{
    vx_log_manager log;
    std::shared_ptr<captured_device> first, second;
    std::unique_ptr<dng_stream> a = MakeCaptureStream(first);
    std::unique_ptr<dng_stream> b = MakeCaptureStream(second);
    log.SetStream(true, a, 0);
    log.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, "old\n");
    log.SetStream(true, b, 0);
    EXPECT_TRUE(first->destroyed);
    EXPECT_EQ(first->text, "old\n");
    log.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, "new\n");
    log.Flush();
    EXPECT_EQ(second->text, "new\n");
}

TEST(LogManager, FailingStreamIsReportedAndNeverThrows)
{
    vx_log_manager log;
    std::shared_ptr<captured_device> bad, good;
    std::unique_ptr<dng_stream> a = MakeCaptureStream(bad);
    std::unique_ptr<dng_stream> b = MakeCaptureStream(good);
    log.SetStream(true, a, 0);
    log.SetStream(true, b, 1);
    bad->failWrites = true;

    // A flush failure names the stream; the other streams still flush.
    CaptureStderr();
    log.Log(kLogWarning, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, "*** Warning: ", " ***\n",
            "w");
    EXPECT_EQ(GetCapturedStderr(), "*** Warning: w ***\nCan't flush log stream index 0\n");
    EXPECT_EQ(good->text, "*** Warning: w ***\n");

    // A write that fails inside Log is reported and the mutex is released.
    std::string big(8000, 'b');
    CaptureStderr();
    EXPECT_NO_THROW(log.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, big.c_str(),
                            nullptr, "%s", big.c_str()));
    EXPECT_NE(GetCapturedStderr().find("vx_log_manager::Log failed"), std::string::npos);
    CaptureStderr();
    vx_test::Bounded([&] { std::thread([&] { log.Flush(); }).join(); });
    EXPECT_EQ(GetCapturedStderr(), "Can't flush log stream index 0\n");

    CaptureStderr();
    log.CloseStreams();
    EXPECT_EQ(GetCapturedStderr(), "Can't flush log stream index 0\n");
    EXPECT_TRUE(bad->destroyed);
    EXPECT_TRUE(good->destroyed);
    EXPECT_FALSE(log.HasStream(0));
}

TEST(LogManager, AfterCloseReportsStillReachStandardError)
{
    vx_log_manager log;
    std::shared_ptr<captured_device> device;
    std::unique_ptr<dng_stream> stream = MakeCaptureStream(device);
    log.SetStream(true, stream, 0);
    log.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, "last\n");
    log.FlushAndCloseStreams();
    EXPECT_EQ(device->text, "last\n");
    EXPECT_TRUE(device->destroyed);

    CaptureStderr();
    log.Log(kLogError, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, "*** Error: ", " ***\n", "e");
    EXPECT_EQ(GetCapturedStderr(), "*** Error: e ***\n");
}

TEST(LogManager, RuntimeReportsBecomeEngineReports)
{
    std::shared_ptr<captured_device> device;
    std::unique_ptr<dng_stream> stream = MakeCaptureStream(device);
    vx_log_manager& log = vx_log_manager::Get();
    log.SetStream(true, stream, 5);
    log.SetShowLocation(true);
    CaptureStderr();
    RuntimeReportToLog(kVXRuntimeError, "vx_mp_support", "Terminate", "join failed\n");
    RuntimeReportToLog(kVXRuntimeWarning, "vx_dispatch", "Start", "ignored");
    RuntimeReportToLog(kVXRuntimeInfo, "vx_dispatch", "Start", "note\n");
    GetCapturedStderr();
    log.SetShowLocation(false);
    log.Flush();
    log.SetStreamFilter(vx_log_filter(), 5);
    EXPECT_EQ(device->text, "vx_mp_support:0 (Terminate): *** Error: join failed ***\n"
                            "vx_dispatch:0 (Start): *** Warning: ignored ***\n"
                            "note\n");
}

TEST(LogManager, LinesFromManyThreadsNeverInterleave)
{
    vx_log_manager log;
    std::shared_ptr<captured_device> device;
    std::unique_ptr<dng_stream> stream = MakeCaptureStream(device);
    log.SetStream(true, stream, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            std::string body(200, (char)('a' + t));
            for (int i = 0; i < 200; ++i)
                log.Log(kLogInfo, kLogCategoryEngine, 0, 0, nullptr, 0, nullptr, nullptr, nullptr,
                        "%s\n", body.c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    log.Flush();
    ASSERT_EQ(device->text.size(), 4u * 200u * 201u);
    for (size_t at = 0; at < device->text.size(); at += 201)
    {
        std::string line = device->text.substr(at, 201);
        EXPECT_EQ(line, std::string(200, line[0]) + "\n");
    }
}

} // namespace
