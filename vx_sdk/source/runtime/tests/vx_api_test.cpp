#include <gtest/gtest.h>
#include <jxl/decode.h>
#include <jxl/encode.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dng/dng_exceptions.h"
#include "dng/dng_xmp_sdk.h"
#include "kernels/vx_kernel_install.h"
#include "vx_sdk/source/presets/folders/vx_folders.h"
#include "vx_sdk/source/runtime/tests/log_test_support.h"
#include "vx_sdk/source/runtime/tests/runtime_test_support.h"
#include "vx_sdk/source/runtime/vx_api.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_file_system.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_memory.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"

namespace fs = std::filesystem;

namespace
{

// What a probe step sees of the engine's process-wide state.
struct engine_state
{
    bool allocator;
    bool fileSystem;
    bool xmpReady;
    bool config;

    bool operator==(const engine_state&) const = default;
};

engine_state Snapshot()
{
    return {gEngineAllocator != nullptr, vx_file_system::Get() != nullptr,
            dng_xmp_sdk::IsSDKReady(), gVXConfig != nullptr};
}

std::string CodeAndText(const dng_exception& e)
{
    return std::to_string(e.ErrorCode()) + " " + e.what();
}

class EngineApiTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(gVXConfig, nullptr) << "engine left running by an earlier test";
        fRoot = fs::temp_directory_path() /
                ("vx_api_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fRoot);
        fs::create_directories(fRoot);
        const char* old = std::getenv(kAppSupportRootEnv);
        fHadRoot = old != nullptr;
        if (old)
            fOldRoot = old;
        setenv(kAppSupportRootEnv, (fRoot.string() + "/").c_str(), 1);
    }

    void TearDown() override
    {
        for (const std::string& name : fRegistered)
            UnregisterEngineStep(name.c_str());
        if (gVXConfig)
            vx_sdk_terminate();
        if (fHadRoot)
            setenv(kAppSupportRootEnv, fOldRoot.c_str(), 1);
        else
            unsetenv(kAppSupportRootEnv);
        fs::remove_all(fRoot);
    }

    void StartProbe(uint32 position, const std::string& name, vx_engine_start_proc proc)
    {
        RegisterEngineStartStep(position, name.c_str(), std::move(proc));
        fRegistered.push_back(name);
    }

    void StopProbe(uint32 position, const std::string& name, vx_engine_stop_proc proc)
    {
        RegisterEngineStopStep(position, name.c_str(), std::move(proc));
        fRegistered.push_back(name);
    }

    void Touch(const char* name) { std::ofstream(fRoot / name).flush(); }

    fs::path fRoot;
    bool fHadRoot = false;
    std::string fOldRoot;
    std::vector<std::string> fRegistered;
};

TEST_F(EngineApiTest, MisuseThrowsAndChangesNothing)
{
    try
    {
        vx_sdk_terminate();
        FAIL() << "terminate without start-up did not throw";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_NE(std::string(e.what()).find("vx_sdk terminated without initialization"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(vx_sdk_is_initialized());

    vx_config client;
    client.fClientName.Set("first");
    vx_sdk_initialize(&client);
    vx_config* first = gVXConfig;
    ASSERT_NE(first, nullptr);

    vx_config other;
    other.fClientName.Set("second");
    try
    {
        vx_sdk_initialize(&other);
        FAIL() << "second start-up did not throw";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
        EXPECT_NE(std::string(e.what()).find("vx_sdk initialized twice"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(gVXConfig, first);
    EXPECT_STREQ(gVXConfig->fClientName.Get(), "first");
}

TEST_F(EngineApiTest, StepsSeeTheStateOfTheirPosition)
{
    struct probe
    {
        uint32 position;
        bool start;
        engine_state expected;
    };
    // Each probe sits just before or after the step that changes one part of
    // the state, so a step out of order shows up as a wrong snapshot.
    const probe probes[] = {
        {kStartAllocator - 50, true, {false, false, false, true}},
        {kStartAllocator + 50, true, {true, false, false, true}},
        {kStartFileSystem + 50, true, {true, true, false, true}},
        {kStartXMPToolkit + 50, true, {true, true, true, true}},
        {kStopXMPToolkit - 50, false, {true, true, true, true}},
        {kStopXMPToolkit + 50, false, {true, true, false, true}},
        {kStopFileSystem + 50, false, {true, false, false, true}},
        {kStopAllocator + 50, false, {false, false, false, true}},
    };
    // The XMP toolkit may already be running for other tests of this process.
    dng_xmp_sdk::TerminateSDK();

    std::vector<engine_state> seen(std::size(probes));
    for (size_t i = 0; i < std::size(probes); ++i)
    {
        std::string name = "probe " + std::to_string(i);
        if (probes[i].start)
            StartProbe(probes[i].position, name, [&seen, i](vx_config&) { seen[i] = Snapshot(); });
        else
            StopProbe(probes[i].position, name,
                      [&seen, i](const vx_config&) { seen[i] = Snapshot(); });
    }

    vx_sdk_initialize(nullptr);
    EXPECT_TRUE(gUseDispatchThreading); // the default configuration dispatches
    vx_sdk_terminate();
    EXPECT_EQ(Snapshot(), (engine_state{false, false, false, false}));
    EXPECT_FALSE(gUseDispatchThreading);

    for (size_t i = 0; i < std::size(probes); ++i)
        EXPECT_EQ(seen[i], probes[i].expected) << "probe at " << probes[i].position;
}

TEST_F(EngineApiTest, RegistrationKeepsOrderAndReplacesByName)
{
    std::vector<std::string> ran;
    auto record = [&ran](const char* tag)
    { return [&ran, tag](vx_config&) { ran.push_back(tag); }; };
    StartProbe(kStartBanner + 10, "b", record("b"));
    StartProbe(kStartBanner + 10, "c", record("c"));
    StartProbe(kStartBanner + 5, "a", record("a"));
    // Same name again: moves and replaces, never runs twice.
    StartProbe(kStartBanner + 20, "b", record("b2"));

    std::vector<std::string> names = EngineStartStepNames();
    auto at = [&](const char* name)
    { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("LogBanner"), at("a"));
    EXPECT_LT(at("a"), at("c"));
    EXPECT_LT(at("c"), at("b"));
    EXPECT_LT(at("b"), at("dng_xmp_sdk::InitializeSDK"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "b"), 1);

    vx_sdk_initialize(nullptr);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "c", "b2"}));
    vx_sdk_terminate();

    EXPECT_TRUE(UnregisterEngineStep("a"));
    EXPECT_FALSE(UnregisterEngineStep("a"));
    names = EngineStartStepNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "a"), 0);

    for (const char* bad : {"", static_cast<const char*>(nullptr)})
        EXPECT_THROW(RegisterEngineStartStep(100, bad, record("x")), dng_exception);
    EXPECT_THROW(RegisterEngineStopStep(100, "empty", vx_engine_stop_proc()), dng_exception);
}

TEST_F(EngineApiTest, BuiltInStepsRunInTheirFixedOrder)
{
    const std::vector<std::vector<std::string>> chains = {
        {"SetSystemFoldersQuery", "ResetResourceCounters", "MakeBaselineMemoryAllocator",
         "BuildSharedObjects", "InitializeFileSystem",
         "UpdateVxConfigIfNecessaryAfterFileSystemWasInitialized", "InstallPixelKernels",
         "SetUpEngineLogging", "DisableHyperThreading", "gUseDispatchThreading",
         "vx_dispatch_queue::Initialize", "LogBanner", "dng_xmp_sdk::InitializeSDK",
         "LogMachineDescription", "LocalizeDefaultMaskNames", "LogCompiler"},
        {"WaitForAsyncTasks", "DestroyTimeRecorderManager", "FlushBigTableCaches",
         "dng_xmp_sdk::TerminateSDK", "LogResourceCounts", "LogFarewell",
         "vx_log_manager::FlushAndCloseStreams", "TerminateFileSystem",
         "vx_dispatch_queue::Terminate", "ReleaseEngineAllocator", "RemovePlatformHooks"},
    };
    const std::vector<std::string> tables[] = {EngineStartStepNames(), EngineStopStepNames()};
    for (size_t t = 0; t < 2; ++t)
    {
        std::vector<std::string> builtIn;
        for (const std::string& name : tables[t])
            if (std::find(chains[t].begin(), chains[t].end(), name) != chains[t].end())
                builtIn.push_back(name);
        EXPECT_EQ(builtIn, chains[t]) << "table " << t;
    }
}

TEST_F(EngineApiTest, FailedStartUpEndsStoppedAndCanBeRetried)
{
    struct failure
    {
        uint32 position;
        dng_error_code code;
    };
    // Before and after the dispatch queues exist: both must leave an engine
    // that starts cleanly next time.
    const failure failures[] = {{kStartAllocator + 10, dng_error_bad_format},
                                {kStartDispatchQueues + 10, dng_error_memory}};
    for (const failure& f : failures)
    {
        SCOPED_TRACE(f.position);
        bool cleaned = false;
        RegisterEngineStartFailureStep(kStopTableCaches + 1, "test cleanup",
                                       [&] { cleaned = true; });
        fRegistered.push_back("test cleanup");
        StartProbe(f.position, "fails",
                   [&](vx_config&) { Throw_dng_error(f.code, "probe failure"); });
        try
        {
            vx_sdk_initialize(nullptr);
            FAIL() << "start-up did not fail";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), f.code) << CodeAndText(e);
        }
        EXPECT_EQ(gVXConfig, nullptr);
        EXPECT_TRUE(cleaned);

        ASSERT_TRUE(UnregisterEngineStep("fails"));
        EXPECT_NO_THROW(vx_sdk_initialize(nullptr));
        EXPECT_NO_THROW(vx_sdk_terminate());
    }
}

TEST_F(EngineApiTest, MarkerFilesClearDownloadSwitches)
{
    struct marker_case
    {
        const char* file;
        bool cloud, vln, onDemand;          // switches given
        bool cloudOut, vlnOut, onDemandOut; // switches after start-up
    };
    const marker_case cases[] = {
        {"SimDisableCloudDownload", true, true, true, false, false, false},
        {"SimDisableVLNTypeCloudDownload", true, true, true, true, false, false},
        {"SimDisableVLNTypeCloudDownloadOnDemand", true, true, true, true, true, false},
        // A cloud marker with the cloud switch already off changes nothing.
        {"SimDisableCloudDownload", false, true, true, false, true, true},
        // The VLN marker clears a VLN switch given without the cloud switch.
        {"SimDisableVLNTypeCloudDownload", false, true, false, false, false, false},
        {nullptr, true, true, true, true, true, true},
    };
    for (const marker_case& c : cases)
    {
        SCOPED_TRACE(c.file ? c.file : "(no marker)");
        for (const auto& entry : fs::directory_iterator(fRoot))
            fs::remove_all(entry.path());
        if (c.file)
            Touch(c.file);

        vx_config client;
        client.fAllowCloudModelDownload = c.cloud;
        client.fAllowVLNTypeOfCloudModelDownload = c.vln;
        client.fAllowVLNTypeOfCloudModelDownloadOnDemand = c.onDemand;
        vx_sdk_initialize(&client);
        EXPECT_EQ(gVXConfig->fAllowCloudModelDownload, c.cloudOut);
        EXPECT_EQ(gVXConfig->fAllowVLNTypeOfCloudModelDownload, c.vlnOut);
        EXPECT_EQ(gVXConfig->fAllowVLNTypeOfCloudModelDownloadOnDemand, c.onDemandOut);
        // The client's own record is never touched.
        EXPECT_EQ(client.fAllowCloudModelDownload, c.cloud);
        vx_sdk_terminate();
    }
}

TEST_F(EngineApiTest, BannerWarningsAndFarewellReachTheLog)
{
    std::shared_ptr<vx_test::captured_device> device;
    std::string captured;
    // The log's streams are closed by termination: the probe copies what the
    // stream holds just before that.
    StartProbe(kStartLogging + 10, "attach",
               [&](vx_config&)
               {
                   std::unique_ptr<dng_stream> stream = vx_test::MakeCaptureStream(device);
                   vx_log_manager::Get().SetStream(true, stream, 7);
                   vx_log_manager::Get().SetStreamFilter({true, true, true, 2}, 7);
               });
    StopProbe(kStopLog - 10, "collect",
              [&](const vx_config&)
              {
                  vx_log_manager::Get().Flush();
                  captured = device->text;
              });
    Touch("SimDisableCloudDownload");

    vx_config client;
    client.fClientName.Set("Harness");
    client.fHostName.Set("TestHost");
    client.fHostVersion.Set("2.5");
    client.fDisableHyperThreading = true;
    client.fAllowCloudModelDownload = true;
    vx_sdk_initialize(&client);
    std::string description = gVXConfig->fClientDescription.Get();
    vx_sdk_terminate();
    EXPECT_TRUE(device->destroyed);

    const std::string expected[] = {
        "vx_sdk_initialize: " + description + ", version 18.0x2389, 64-bit, Release\n",
        "Velvane Plugin Host: TestHost 2.5\n",
        "*** Warning: DisableHyperThreading feature not available on this platform ***\n",
        "libdispatch threading: yes\n",
        "thread type: dispatch\n",
        "Memory allocator: baseline (vx_memory_allocator)\n",
        "AVX512 support: no\n",
        "Intel Compiler: no\n",
        "JXL Support: enabled\n",
        "JXL encoder version: " + std::to_string(JxlEncoderVersion()) + "\n",
        "JXL decoder version: " + std::to_string(JxlDecoderVersion()) + "\n",
        // The installed level and the processor's answers, as this
        // processor gives them.
        "gDNGMaxSIMD: " + std::to_string((int)SelectSIMDLevel(true, 4, CPUFeatureWord())) + "\n",
        std::string("AVX support: ") + (CPUHasAVX() ? "yes" : "no") + "\n",
        std::string("AVX2 support: ") + (CPUHasAVX2() ? "yes" : "no") + "\n",
        "vx_sdk_terminate\n",
    };
    for (const std::string& line : expected)
        EXPECT_NE(captured.find(line), std::string::npos) << "missing: " << line << "in:\n"
                                                          << captured;
    // The marker warning is written before the probe's stream is attached
    // (files are read before the log is set up), so only its effect shows.
    EXPECT_EQ(captured.find("vx_sdk_initialize"), captured.rfind("vx_sdk_initialize: "));
}

TEST_F(EngineApiTest, RuntimeReportsGoToTheLogWhileTheEngineRuns)
{
    vx_test::report_capture capture;
    auto report = [] { RuntimeReport(kVXRuntimeWarning, "vx_api_test", "probe", "runtime line"); };

    // A failed attempt first: the sink to restore is still the one from
    // before it.
    StartProbe(kStartLogging + 10, "fails", [](vx_config&) { ThrowBadFormat("probe"); });
    EXPECT_THROW(vx_sdk_initialize(nullptr), dng_exception);
    ASSERT_TRUE(UnregisterEngineStep("fails"));
    capture.Take();

    vx_sdk_initialize(nullptr);
    report();
    EXPECT_TRUE(capture.Take().empty()) << "the engine's log did not take the report";
    vx_sdk_terminate();

    report();
    std::vector<vx_test::report> after = capture.Take();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].message, "runtime line");
}

TEST_F(EngineApiTest, RepeatedCyclesRunClean)
{
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        SCOPED_TRACE(cycle);
        vx_config client;
        client.fUseDispatch = cycle % 2 == 0;
        vx_sdk_initialize(&client);
        EXPECT_TRUE(vx_sdk_is_initialized());
        EXPECT_EQ(gUseDispatchThreading, client.fUseDispatch);
        EXPECT_NE(vx_file_system::Get(), nullptr);
        vx_sdk_terminate();
        EXPECT_FALSE(vx_sdk_is_initialized());
        EXPECT_EQ(gEngineAllocator, nullptr);
        EXPECT_EQ(vx_file_system::Get(), nullptr);
    }
}

} // namespace
