#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "dng/dng_errors.h"
#include "dng/dng_look_table.h"
#include "vx_sdk/source/runtime/tests/log_test_support.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_utils.h"

namespace {

class recording_printer : public vx_text_printer
{
public:
    std::vector<std::string> lines;
    void PrintLine(const char* line) override { lines.emplace_back(line); }
    real64 AdvanceLine() override { return 0.0; }
};

// Captures what the process's log manager writes at level 0 (the warnings of
// the printer and the resource report) on a stream of its own.
class ProcessLogCapture : public testing::Test
{
protected:
    void SetUp() override
    {
        std::unique_ptr<dng_stream> stream = vx_test::MakeCaptureStream(fDevice);
        vx_log_manager::Get().SetStream(true, stream, 6);
        vx_log_manager::Get().SetShowLocation(true);
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStderr();
        vx_log_manager::Get().SetShowLocation(false);
        vx_log_manager::Get().SetStreamFilter(vx_log_filter(), 6);
    }
    std::string Logged()
    {
        vx_log_manager::Get().Flush();
        return fDevice->text;
    }

    std::shared_ptr<vx_test::captured_device> fDevice;
};

using TextPrinter = ProcessLogCapture;

TEST_F(TextPrinter, PrintsPlainSettingsPadded)
{
    recording_printer printer;
    dng_string value("text");
    std::string longKey(45, 'k');
    printer.Set_bool("Flag", true);
    printer.Set_bool("Flag", false);
    printer.Set_uint32("Count", 42);
    printer.Set_cstring("Name", "abc");
    printer.Set_string("Str", value);
    printer.Set_string("Empty", dng_string());
    printer.Set_cstring(longKey.c_str(), "v");
    std::string pad(36, ' ');
    std::vector<std::string> expected = {
        "Flag" + pad + ": yes\n", "Flag" + pad + ": no\n",  "Count" + pad.substr(1) + ": 42\n",
        "Name" + pad + ": abc\n", "Str " + pad + ": text\n", "Empty" + pad.substr(1) + ": \n",
        longKey + ": v\n",
    };
    EXPECT_EQ(printer.lines, expected);
    EXPECT_EQ(Logged(), "");
}

TEST_F(TextPrinter, LongLinesAreCut)
{
    recording_printer printer;
    std::string text(2000, 'x');
    printer.Set_cstring("Key", text.c_str());
    ASSERT_EQ(printer.lines.size(), 1u);
    EXPECT_EQ(printer.lines[0].size(), 1023u);
    EXPECT_EQ(printer.lines[0].substr(0, 42), "Key" + std::string(37, ' ') + ": ");
}

TEST_F(TextPrinter, UnprintableSettingsWarnAndIgnoredOnesStaySilent)
{
    recording_printer printer;
    // Only pointer identity crosses the interface, so the records are never
    // read; a dummy address stands for each.
    alignas(8) static char dummy[64];
    auto& curve = *reinterpret_cast<const vx_curve*>(dummy);
    auto& retouch = *reinterpret_cast<const vx_retouch_params*>(dummy);
    auto& filters = *reinterpret_cast<const vx_filter_list*>(dummy);

    printer.Remove("a");
    printer.Set_reserved("b");
    printer.Set_filters("c", filters);
    EXPECT_EQ(Logged(), "");

    printer.Set_int32("i", -1, true);
    printer.Set_real64("r", 1.5, 2, false, false);
    printer.Set_curve("c", curve, "k", "n");
    printer.Set_retouchLegacySimpleAndBrush("r", retouch);
    // Structured tables are the DNG layer's own: a look table goes straight in.
    const dng_look_table look;
    printer.Set_bigTable("t", look);
    EXPECT_TRUE(printer.lines.empty());
    std::string logged = std::regex_replace(Logged(), std::regex(":[0-9]+ \\("), ":N (");
    EXPECT_EQ(logged,
              "vx_utils:N (Set_int32): *** Warning: Set_int32 not implemented ***\n"
              "vx_utils:N (Set_real64): *** Warning: Set_real64 not implemented ***\n"
              "vx_utils:N (Set_curve): *** Warning: Set_curve not implemented ***\n"
              "vx_utils:N (Set_retouchLegacySimpleAndBrush): *** Warning: "
              "Set_retouchLegacySimpleAndBrush not implemented ***\n"
              "vx_utils:N (Set_bigTable): *** Warning: Set_bigTable not implemented ***\n");
    EXPECT_TRUE(printer.WritesDepthMapInfoStruct());
    EXPECT_FALSE(printer.WritesDepthMapInfoOnlyWhenUsed());
}

using ResourceReport = ProcessLogCapture;

TEST_F(ResourceReport, SilentWhileEveryCountIsZero)
{
    vx_resource_counters counters;
    counters.fKiB[kVXResourceImages] = 5000;
    LogResourceCounts(counters);
    EXPECT_EQ(Logged(), "");
}

void FakeTileStore(uint64& inUse, uint64& limit)
{
    inUse = 3ull * 1048576;
    limit = 2048ull * 1048576;
}

TEST_F(ResourceReport, ReportsCountsAndMegabytes)
{
    vx_resource_counters counters;
    AddResourceCount(counters, kVXResourceThreads, 1081344);
    AddResourceCount(counters, kVXResourceThreads, 1081344);
    AddResourceCount(counters, kVXResourceNegatives, 6368);
    AddResourceCount(counters, kVXResourceImages, 2 * 1048576);
    AddResourceCount(counters, kVXResourceImages, -4 * 1048576);
    SetTileStoreMemoryQuery(&FakeTileStore);
    LogResourceCounts(counters);
    SetTileStoreMemoryQuery(nullptr);
    EXPECT_EQ(Logged(),
              "Resource count and estimated mem use:\n"
              "  vx_thread:       2 (   2.062 MB)\n"
              "  vx_context:      0 (   0.000 MB)\n"
              "  vx_negative:     1 (   0.006 MB)\n"
              "  vx_image:        0 (   0.000 MB)\n"
              "  vx_image(c):     0 (   0.000 MB)\n"
              "  buffers:         0 (   0.000 MB)\n"
              "  vm:              3 /    2048 MB\n");
}

TEST(ScopedActivity, CountsActivitiesInFlight)
{
    uint32 before = vx_scoped_activity::ActivityCount();
    {
        vx_scoped_activity outer("MakeMeshWarpTransform");
        vx_scoped_activity inner("Warm up depth caches", 0);
        EXPECT_EQ(vx_scoped_activity::ActivityCount(), before + 2);
        EXPECT_STREQ(inner.Name(), "Warm up depth caches");
        EXPECT_GE(inner.StartTime(), outer.StartTime());
    }
    EXPECT_EQ(vx_scoped_activity::ActivityCount(), before);
}

struct stats_case
{
    std::vector<real64> samples;
    uint64 maxSamples;
    real64 mean, median, stddev, min, max;
};

TEST(TimingStats, ComputeStatsTable)
{
    const stats_case cases[] = {
        {{3, 1, 2}, 10, 2, 2, std::sqrt(2.0 / 3.0), 1, 3},
        {{1, 2, 3, 4}, 10, 2.5, 2.5, std::sqrt(1.25), 1, 4},
        {{1, 2, 3}, 2, 2.5, 2.5, 0.5, 2, 3},
        {{5}, 1, 5, 5, 0, 5, 5},
        {{1, 2}, 0, -1, -1, -1, -1, -1},
        {{}, 4, -1, -1, -1, -1, -1},
    };
    for (const stats_case& c : cases)
    {
        vx_timing_stats stats(c.maxSamples);
        for (real64 s : c.samples)
            stats.AddSample(s);
        real64 mean, median, stddev, min, max;
        stats.ComputeStats(mean, median, stddev, min, max);
        SCOPED_TRACE(testing::PrintToString(c.samples) + " max " + std::to_string(c.maxSamples));
        EXPECT_DOUBLE_EQ(mean, c.mean);
        EXPECT_DOUBLE_EQ(median, c.median);
        EXPECT_DOUBLE_EQ(stats.Median(), c.median);
        EXPECT_NEAR(stddev, c.stddev, 1e-12);
        EXPECT_DOUBLE_EQ(min, c.min);
        EXPECT_DOUBLE_EQ(max, c.max);
        EXPECT_LE(stats.Samples().size(), c.maxSamples);
    }

    vx_timing_stats window(2);
    for (real64 s : {1.0, 2.0, 3.0})
        window.AddSample(s);
    EXPECT_EQ(window.Samples(), (std::deque<real64>{2.0, 3.0}));
}

TEST(TimingStats, PrintOneLineAndBlock)
{
    vx_timing_stats stats(8);
    for (real64 s : {0.010, 0.030, 0.020})
        stats.AddSample(s);
    recording_printer printer;
    EXPECT_DOUBLE_EQ(stats.Print(printer, "render", true), 0.020);
    ASSERT_EQ(printer.lines.size(), 1u);
    EXPECT_EQ(printer.lines[0], "render: curr:   20 ms, mean:   20, median:   20, stddev:    8, "
                                "min:   10, max:   30, count:   3\n");

    printer.lines.clear();
    stats.Print(printer, "render", false);
    std::vector<std::string> expected = {
        "render\n",           "  current   :   20 ms\n", "  mean      :   20 ms\n",
        "  median    :   20 ms\n", "  stddev    :    8 ms\n", "  min       :   10 ms\n",
        "  max       :   30 ms\n", "  frames    :    3\n"};
    EXPECT_EQ(printer.lines, expected);
}

TEST(TimingStats, PrintOfEmptyHistoryShowsZeros)
{
    vx_timing_stats stats(8);
    recording_printer printer;
    EXPECT_EQ(stats.Print(printer, "x", true), 0.0);
    EXPECT_EQ(printer.lines.at(0), "x: curr:    0 ms, mean:    0, median:    0, stddev:    0, "
                                   "min:    0, max:    0, count:   0\n");
}

TEST(ErrorCodeNames, NamesForEveryGroup)
{
    struct name_case
    {
        uint32 code;
        const char* name;
    } cases[] = {
        {0, "dng_error_none"},
        {1, "no_string"},
        {99999, "no_string"},
        {100000, "dng_error_unknown"},
        {100003, "dng_error_user_canceled"},
        {100016, "dng_error_overflow"},
        {100018, "dng_error_jxl_decoder"},
        {100019, "no_string"},
        {199999, "no_string"},
        {200000, "dng_error_unsupported_mode"},
        {200022, "dng_error_unsupported_raw"},
        {200038, "dng_error_service_http"},
        {200039, "no_string"},
        {200040, "dng_error_service_server_not_responding"},
        {200052, "dng_error_service_blocked_region"},
        {200053, "no_string"},
        {200054, "dng_error_service_blocked_by_admin"},
        {200056, "no_string"},
        {200057, "dng_error_service_quota_exhausted"},
        {200070, "dng_error_bz2_decompression"},
        {200078, "dng_error_merge_result_too_big"},
        {200079, "no_string"},
        {0xFFFFFFFFu, "no_string"},
    };
    for (const name_case& c : cases)
        EXPECT_STREQ(DNGErrorCodeName(c.code), c.name) << c.code;

    // The DNG layer's own table agrees for its range.
    for (uint32 code = 100000; code <= 100018; ++code)
        EXPECT_STREQ(DNGErrorCodeName(code), dng_error_code_name((dng_error_code)code)) << code;
}

TEST(Fingerprints, FileNameFoldsHalves)
{
    dng_fingerprint zero;
    dng_fingerprint halves;
    dng_fingerprint mixed;
    for (uint32 i = 0; i < 16; ++i)
    {
        halves.data[i] = (uint8)(0x11 * (i % 8));
        mixed.data[i] = (uint8)(i < 8 ? 0xF0 + i : 0x0F);
    }
    struct name_case
    {
        const dng_fingerprint* fingerprint;
        const char* prefix;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {&zero, "LensDefault_", ".xmp", "LensDefault_0000000000000000.xmp"},
        {&halves, "LensDefault_", ".xmp", "LensDefault_0000000000000000.xmp"},
        {&mixed, nullptr, nullptr, "FFFEFDFCFBFAF9F8"},
        {&mixed, "p", nullptr, "pFFFEFDFCFBFAF9F8"},
    };
    for (const name_case& c : cases)
    {
        dng_string out("stale");
        FingerprintFileName(*c.fingerprint, c.prefix, c.suffix, out);
        EXPECT_STREQ(out.Get(), c.expected);
    }
}

TEST(Fingerprints, NewUUIDsAreDistinctVersionFour)
{
    dng_fingerprint a, b;
    EXPECT_EQ(&NewUUIDFingerprint(a), &a);
    NewUUIDFingerprint(b);
    EXPECT_FALSE(a.IsNull());
    EXPECT_FALSE(b.IsNull());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.data[6] >> 4, 4);
    EXPECT_EQ(a.data[8] >> 6, 2);
}

} // namespace
