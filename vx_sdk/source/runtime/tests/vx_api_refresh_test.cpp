#include "vx_sdk/source/runtime/vx_api_refresh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/tests/log_test_support.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_log.h"

namespace {

constexpr uint32 kAllBits[] = {kRefreshPresets,           kRefreshCameraProfiles, kRefreshLensProfiles,
                               kRefreshLensProfileDefaults, kRefreshModelSupport, kRefreshColorEngineProfiles};

const char* const kSelfCheckError =
    "*** Error: Number of found profiles is significantly below expected value. Profiles may not "
    "be installed or vx_sdk is not correctly configured to the path where the profiles are "
    "located. ***\n";

// Records the task brackets it is given.
class recording_sniffer : public dng_abort_sniffer
{
public:
    void Sniff() override {}
    void StartTask(const char* name, real64 fraction) override
    {
        fEvents.push_back(std::string("start ") + (name ? name : "") + " " + std::to_string(fraction).substr(0, 4));
    }
    void EndTask() override { fEvents.push_back("end"); }

    std::vector<std::string> fEvents;
};

// Registers a rescan for every database that records its call and answers
// from fReportsChange, plus both profile counters; captures the log.
class Refresh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32 bit : kAllBits)
            fPrevious.push_back(RegisterDatabaseRefresh(bit, [this, bit](dng_abort_sniffer* sniffer) {
                fCalls.push_back(bit);
                fSniffers.push_back(sniffer);
                if (bit == fFailing)
                    ThrowUserCanceled();
                return (fReportsChange & bit) != 0;
            }));
        fPreviousLens = RegisterLensProfileCounter([this](dng_abort_sniffer*) { return fLens; });
        fPreviousCamera = RegisterCameraProfileCounter([this](dng_abort_sniffer* sniffer) {
            fCameraSniffer = sniffer;
            return fCamera;
        });
        std::unique_ptr<dng_stream> stream = vx_test::MakeCaptureStream(fLog);
        vx_log_manager::Get().SetStream(true, stream, 6);
        vx_log_filter filter;
        filter.fInfo = filter.fWarning = filter.fError = true;
        filter.fThreshold = 2;
        vx_log_manager::Get().SetStreamFilter(filter, 6);
        fSavedConfig = gVXConfig;
        gVXConfig = nullptr;
    }

    void TearDown() override
    {
        gVXConfig = fSavedConfig;
        vx_log_manager::Get().SetStreamFilter(vx_log_filter(), 6);
        for (size_t i = 0; i < fPrevious.size(); ++i)
            RegisterDatabaseRefresh(kAllBits[i], fPrevious[i]);
        RegisterLensProfileCounter(fPreviousLens);
        RegisterCameraProfileCounter(fPreviousCamera);
    }

    std::string Log()
    {
        vx_log_manager::Get().Flush();
        std::string text = fLog->text.substr(fConsumed);
        fConsumed = fLog->text.size();
        return text;
    }

    std::vector<uint32> fCalls;
    std::vector<dng_abort_sniffer*> fSniffers;
    dng_abort_sniffer* fCameraSniffer = nullptr;
    uint32 fReportsChange = 0;
    uint32 fFailing = 0;
    uint64 fLens = 150;
    uint64 fCamera = 600;
    std::shared_ptr<vx_test::captured_device> fLog;
    size_t fConsumed = 0;

private:
    std::vector<vx_database_refresh_proc> fPrevious;
    vx_profile_count_proc fPreviousLens, fPreviousCamera;
    vx_config* fSavedConfig = nullptr;
};

TEST_F(Refresh, RescansTheRequestedDatabasesInOrderAndReportsChanges)
{
    const struct
    {
        uint32 request;
        uint32 reportsChange;
        std::vector<uint32> calls;
        uint32 changed;
    } cases[] = {
        {0, 63, {}, 0},
        {1, 1, {1}, 1},
        {2, 0, {2}, 0},
        {3, 2, {1, 2}, 2},
        {4, 4, {4}, 4},
        {4, 0, {4}, 0},
        // The last three count as changed whenever they are asked for.
        {8, 0, {8}, 8},
        {48, 0, {16, 32}, 48},
        {63, 5, {1, 2, 4, 8, 16, 32}, 61},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.request);
        fCalls.clear();
        fReportsChange = c.reportsChange;
        uint32 changed = 0xFFFF;
        vx_refresh_databases(nullptr, &changed, c.request);
        EXPECT_EQ(fCalls, c.calls);
        EXPECT_EQ(changed, c.changed);
    }
    vx_refresh_databases(nullptr, nullptr, 63);  // the changed bits are optional
}

TEST_F(Refresh, TasksBracketTheFirstThreeRescans)
{
    recording_sniffer sniffer;
    uint32 changed = 0;
    vx_refresh_databases(&sniffer, &changed, 63);
    EXPECT_EQ(sniffer.fEvents,
              (std::vector<std::string>{"start vx_refresh_databases 1.00", "start RefreshAdjustPresets 0.33",
                                        "end", "start RefreshExternalColorProfiles 0.50", "end",
                                        "start vx_lens_profile_manager 1.00", "end", "end"}));
    for (dng_abort_sniffer* s : fSniffers)
        EXPECT_EQ(s, &sniffer);
    EXPECT_EQ(fCameraSniffer, &sniffer);
}

TEST_F(Refresh, AFailingRescanClosesItsTasksAndKeepsEarlierBits)
{
    recording_sniffer sniffer;
    fReportsChange = 63;
    fFailing = kRefreshLensProfiles;
    uint32 changed = 0;
    try
    {
        vx_refresh_databases(&sniffer, &changed, 63);
        FAIL() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_user_canceled);
    }
    EXPECT_EQ(changed, 3u);
    EXPECT_EQ(fCalls, (std::vector<uint32>{1, 2, 4}));
    // Outer task and the three rescans' tasks, each closed again.
    EXPECT_EQ(sniffer.fEvents.back(), "end");
    EXPECT_EQ(std::count(sniffer.fEvents.begin(), sniffer.fEvents.end(), "end"), 4);
    EXPECT_EQ(sniffer.fEvents[5], "start vx_lens_profile_manager 1.00");
    EXPECT_EQ(Log(), "");  // no self-check after a failure
}

TEST_F(Refresh, ADatabaseWithoutRescanIsReportedNotAvailable)
{
    vx_database_refresh_proc saved = RegisterDatabaseRefresh(kRefreshCameraProfiles, nullptr);
    fReportsChange = 1;
    uint32 changed = 0;
    try
    {
        vx_refresh_databases(nullptr, &changed, 3);
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_not_yet_implemented);
        EXPECT_NE(std::string(e.what()).find("RefreshExternalColorProfiles"), std::string::npos);
    }
    EXPECT_EQ(changed, 1u);
    RegisterDatabaseRefresh(kRefreshCameraProfiles, saved);

    EXPECT_THROW(RegisterDatabaseRefresh(3, nullptr), dng_exception);
    EXPECT_THROW(RegisterDatabaseRefresh(64, nullptr), dng_exception);
}

TEST_F(Refresh, SelfCheckWarnsBelowOneHundredProfiles)
{
    const struct
    {
        uint64 lens, camera;
        bool error;
    } cases[] = {{100, 100, false}, {99, 100, true}, {100, 99, true}, {0, 0, true}, {5000, 12000000000ull, false}};
    for (const auto& c : cases)
    {
        fLens = c.lens;
        fCamera = c.camera;
        vx_refresh_databases(nullptr, nullptr, 0);
        std::string expected = "Profile self-check: lcpCount=" + std::to_string(c.lens) +
                               ", dcpCount=" + std::to_string(c.camera) + "\n";
        if (c.error)
            expected += kSelfCheckError;
        EXPECT_EQ(Log(), expected) << c.lens << " " << c.camera;
    }
}

TEST_F(Refresh, SelfCheckRunsWhenStoppedOrConfigured)
{
    vx_config config;
    const struct
    {
        bool started;
        bool selfCheck;
        bool runs;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases)
    {
        config.fSelfCheckProfiles = c.selfCheck;
        gVXConfig = c.started ? &config : nullptr;
        vx_refresh_databases(nullptr, nullptr, kRefreshLensProfileDefaults);
        EXPECT_EQ(Log().find("Profile self-check") != std::string::npos, c.runs)
            << c.started << c.selfCheck;
    }
    gVXConfig = nullptr;
}

TEST_F(Refresh, SelfCheckWithoutCountersIsNotAvailable)
{
    vx_profile_count_proc lens = RegisterLensProfileCounter(nullptr);
    EXPECT_THROW(vx_refresh_databases(nullptr, nullptr, 0), dng_exception);
    RegisterLensProfileCounter(lens);
    vx_profile_count_proc camera = RegisterCameraProfileCounter(nullptr);
    try
    {
        SelfCheckProfileCount(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_not_yet_implemented);
        EXPECT_NE(std::string(e.what()).find("CountCameraProfiles"), std::string::npos);
    }
    RegisterCameraProfileCounter(camera);
    EXPECT_EQ(Log(), "");
}

} // namespace
