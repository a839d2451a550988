#include "vx_sdk/source/runtime/vx_api.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "dng/dng_1d_function.h"
#include "dng/dng_big_table.h"
#include "dng/dng_color_space.h"
#include "dng/dng_dither.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_xmp_sdk.h"
#include "kernels/vx_kernel_install.h"
#include "vx_sdk/source/presets/folders/vx_folders.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_dispatch.h"
#include "vx_sdk/source/runtime/vx_file_system.h"
#include "vx_sdk/source/runtime/vx_host.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_log_files.h"
#include "vx_sdk/source/runtime/vx_memory.h"
#include "vx_sdk/source/runtime/vx_mp_support.h"
#include "vx_sdk/source/runtime/vx_platform_queries.h"
#include "vx_sdk/source/runtime/vx_resource_counts.h"
#include "vx_sdk/source/runtime/vx_runtime_log.h"
#include "vx_sdk/source/runtime/vx_time_recorder.h"
#include "vx_sdk/source/runtime/vx_utils.h"

namespace
{

template <typename Proc> struct step
{
    uint32 fPosition;
    std::string fName;
    Proc fProc;
};

struct step_tables
{
    std::mutex fMutex;
    std::vector<step<vx_engine_start_proc>> fStart;
    std::vector<step<vx_engine_stop_proc>> fStop;
    std::vector<step<vx_engine_cleanup_proc>> fFailure;
};

void RegisterBuiltInSteps(step_tables& tables);

step_tables& Tables()
{
    static step_tables* tables = []
    {
        auto* made = new step_tables;
        RegisterBuiltInSteps(*made);
        return made;
    }();
    return *tables;
}

template <typename Proc>
void AddStep(std::vector<step<Proc>>& table, uint32 position, const char* name, Proc proc)
{
    if (!name || !*name || !proc)
        Throw_dng_error(dng_error_unknown, "engine step needs a name and a procedure");
    std::erase_if(table, [&](const step<Proc>& s) { return s.fName == name; });
    // Insert after every step of the same position: equal positions keep
    // their registration order.
    auto at = std::upper_bound(table.begin(), table.end(), position,
                               [](uint32 p, const step<Proc>& s) { return p < s.fPosition; });
    table.insert(at, step<Proc>{position, name, std::move(proc)});
}

template <typename Proc> std::vector<std::string> Names(const std::vector<step<Proc>>& table)
{
    std::vector<std::string> names;
    for (const auto& s : table)
        names.push_back(s.fName);
    return names;
}

// ---------------------------------------------------------------------------
// The runtime's own steps

vx_runtime_report_sink gPreviousReportSink = nullptr;
dng_string gAllocatorName;

void InstallPlatformHooks(vx_config&)
{
    SetSystemFoldersQuery(&QuerySystemFolders);
    SetSupportFolderOverrideReader(&ReadSupportFolderOverride);
}

void InstallReportSink(vx_config&)
{
    vx_runtime_report_sink previous = SetRuntimeReportSink(&RuntimeReportToLog);
    // After a failed start-up the log's sink is still installed; the sink
    // to restore at termination is the one from before the first attempt.
    if (previous != &RuntimeReportToLog)
        gPreviousReportSink = previous;
}

void ResetResourceCounters(vx_config&)
{
    vx_resource_counters& counters = VXResourceCounters();
    for (uint32 kind = 0; kind < 5; ++kind)
    {
        counters.fCount[kind].store(0);
        counters.fKiB[kind].store(0);
    }
}

void MakeEngineAllocator(vx_config&)
{
    gEngineAllocatorHandle = MakeBaselineMemoryAllocator(gAllocatorName);
    gEngineAllocator = gEngineAllocatorHandle.get();
}

// Built before any engine thread exists, so that no worker pays for (or
// races on) the first construction.
void BuildSharedObjects(vx_config&)
{
    (void)dng_1d_identity::Get();
    (void)dng_function_GammaEncode_sRGB::Get();
    (void)dng_function_GammaEncode_1_8::Get();
    (void)dng_function_GammaEncode_2_2::Get();
    (void)dng_function_GammaEncode_Rec709::Get();
    (void)dng_space_fakeRGB::Get();
    (void)dng_space_ColorMatch::Get();
    (void)dng_space_sRGB::Get();
    (void)dng_space_OvexaRGB::Get();
    (void)dng_space_ProPhoto::Get();
    (void)dng_space_GrayGamma18::Get();
    (void)dng_space_GrayGamma22::Get();
    (void)dng_space_sRGB_Linear::Get();
    (void)dng_space_OvexaRGB_Linear::Get();
    (void)dng_space_ProPhoto_Linear::Get();
    (void)dng_space_Gray_Linear::Get();
    (void)dng_space_DisplayP3::Get();
    (void)dng_space_LinearP3::Get();
    (void)dng_space_Rec709::Get();
    (void)dng_space_Rec2020::Get();
    (void)dng_space_Rec2020_Linear::Get();
    (void)dng_dither::Get();
    (void)IsSandboxed();
}

void StartFileSystem(vx_config&)
{
    InitializeFileSystem();
}

struct download_marker
{
    const char* fFile;
    const char* fWarning;
    bool vx_config::*fSwitch;
    int fClears; // 3: all three switches, 2: the VLN pair, 1: on demand only
};

void UpdateVxConfigIfNecessaryAfterFileSystemWasInitialized(vx_config& config)
{
    std::string root = GetAppSupportRoot(true, true);
    vx_file_system* fs = vx_file_system::Get();
    if (root.empty() || !fs)
        return;
    std::unique_ptr<vx_directory> folder(fs->OpenDirectory(root.c_str(), true));
    if (!folder)
        return;

    static const download_marker markers[] = {
        {"SimDisableCloudDownload",
         "Special file 'SimDisableCloudDownload' found -- disabling Cloud Download",
         &vx_config::fAllowCloudModelDownload, 3},
        {"SimDisableVLNTypeCloudDownload",
         "Special file 'SimDisableVLNTypeCloudDownload' found -- disabling VLN Type Cloud Download",
         &vx_config::fAllowVLNTypeOfCloudModelDownload, 2},
        {"SimDisableVLNTypeCloudDownloadOnDemand",
         "Special file 'SimDisableVLNTypeCloudDownloadOnDemand' found -- disabling VLN Type Cloud "
         "Download On Demand feature",
         &vx_config::fAllowVLNTypeOfCloudModelDownloadOnDemand, 1},
    };
    for (const download_marker& marker : markers)
    {
        if (!(config.*marker.fSwitch) || !folder->FileExists(marker.fFile))
            continue;
        LogEngineWarning(__FILE__, __LINE__,
                         "UpdateVxConfigIfNecessaryAfterFileSystemWasInitialized", "%s",
                         marker.fWarning);
        if (marker.fClears >= 3)
            config.fAllowCloudModelDownload = false;
        if (marker.fClears >= 2)
            config.fAllowVLNTypeOfCloudModelDownload = false;
        config.fAllowVLNTypeOfCloudModelDownloadOnDemand = false;
    }
}

void InstallPixelKernels(vx_config& config)
{
    InstallKernelSuite(config.fAllowSIMD, (int32)config.fMaxSIMDLevel);
}

void StartLogging(vx_config& config)
{
    SetUpEngineLogging(config, vx_log_manager::Get());
}

void DisableHyperThreading(vx_config& config)
{
    if (config.fDisableHyperThreading)
        LogEngineWarning(__FILE__, __LINE__, "DisableHyperThreading",
                         "DisableHyperThreading feature not available on this platform");
}

void SetThreadingSwitch(vx_config& config)
{
    gUseDispatchThreading = config.fUseDispatch;
}

void StartDispatchQueues(vx_config&)
{
    vx_dispatch_queue::Initialize();
}

void LogBanner(vx_config& config)
{
    char version[32];
    std::snprintf(version, sizeof(version), "%u.%u", kVXVersionMajor, kVXVersionMinor);
    char build[16];
    std::snprintf(build, sizeof(build), "%u", kVXVersionBuild);
    LogInfo(kLogCategoryEngine, 0, "vx_sdk_initialize: %s, version %sx%s, %s, %s\n",
            config.fClientDescription.Get(), version, build, "64-bit", "Release");
    if (!config.fHostName.IsEmpty())
        LogInfo(kLogCategoryEngine, 0, "Velvane Plugin Host: %s %s\n", config.fHostName.Get(),
                config.fHostVersion.Get());
    LogInfo(kLogCategoryEngine, 1, "gDNGMaxSIMD: %d\n", (int)gDNGMaxSIMD);
    LogInfo(kLogCategoryEngine, 1, "Memory allocator: %s\n", gAllocatorName.Get());
    LogInfo(kLogCategoryEngine, 1, "libdispatch threading: %s\n",
            gUseDispatchThreading ? "yes" : "no");
    LogInfo(kLogCategoryEngine, 1, "thread type: %s\n",
            gUseDispatchThreading ? "dispatch" : "direct/native");
}

void StartXMPToolkit(vx_config& config)
{
    std::vector<dng_xmp_namespace> extra;
    if (config.fExtraXMPNamespaces)
    {
        for (const char* const* pair = config.fExtraXMPNamespaces; pair[0]; pair += 2)
            extra.push_back({pair[0], pair[1]});
    }
    extra.push_back({nullptr, nullptr});
    dng_xmp_sdk::InitializeSDK(extra.data(), config.fClientDescription.IsEmpty()
                                                 ? nullptr
                                                 : config.fClientDescription.Get());
}

std::string OSProductVersion()
{
    struct utsname name;
    if (uname(&name) != 0 || name.release[0] == 0)
        return "unavailable";
    return std::string(name.sysname) + " " + name.release;
}

std::string CPUBrand()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line))
    {
        if (line.rfind("model name", 0) != 0)
            continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            break;
        size_t start = line.find_first_not_of(" \t", colon + 1);
        if (start == std::string::npos)
            break;
        return line.substr(start);
    }
    return "unavailable";
}

void LogMachineDescription(vx_config&)
{
    LogInfo(kLogCategoryEngine, 1, "OS: %s\n", OSProductVersion().c_str());
    LogInfo(kLogCategoryEngine, 1, "CPU: %s\n", CPUBrand().c_str());
    LogInfo(kLogCategoryEngine, 1, "MPProcessorCount (hyperthreading = false): %u\n",
            MPProcessorCount(false));
    LogInfo(kLogCategoryEngine, 1, "MPProcessorCount (hyperthreading = true): %u\n",
            MPProcessorCount(true));
    LogInfo(kLogCategoryEngine, 1, "MPThreadCount: %u\n", GetMaxWorkerThreads());
    LogInfo(kLogCategoryEngine, 1, "std::thread::hardware_concurrency: %u\n",
            std::thread::hardware_concurrency());
    LogInfo(kLogCategoryEngine, 1, "AVX support: %s\n", CPUHasAVX() ? "yes" : "no");
    LogInfo(kLogCategoryEngine, 1, "AVX2 support: %s\n", CPUHasAVX2() ? "yes" : "no");
    LogInfo(kLogCategoryEngine, 1, "AVX512 support: %s\n", "no");
    LogInfo(kLogCategoryEngine, 1, "System physical RAM: %.0lf GB\n",
            (double)GetPhysicalMemory() / 1024.0 / 1024.0 / 1024.0);
}

void LocalizeMaskNames(vx_config& config)
{
    LocalizeDefaultMaskNames(config);
}

void LogCompiler(vx_config&)
{
    uint32 major = 0, minor = 0, buildDate = 0;
    QueryCompilerVersion(major, minor, buildDate);
    LogInfo(kLogCategoryEngine, 1, "Intel Compiler: %s\n", major != 0 ? "yes" : "no");
    if (major != 0)
    {
        LogInfo(kLogCategoryEngine, 1, "Intel Compiler Version: %u.%u\n", major, minor);
        LogInfo(kLogCategoryEngine, 1, "Intel Compiler Build Date: %u\n", buildDate);
    }
}

// Stop steps.

void WaitForAsync(const vx_config&)
{
    WaitForAsyncTasks(nullptr, 0.05);
}

void StopTimeRecorders(const vx_config&)
{
    DestroyTimeRecorderManager();
}

void FlushTableCaches(const vx_config&)
{
    FlushBigTableCaches();
}

void StopXMPToolkit(const vx_config&)
{
    dng_xmp_sdk::TerminateSDK();
}

void ReportResourceCounts(const vx_config&)
{
    LogResourceCounts(VXResourceCounters());
}

void LogFarewell(const vx_config&)
{
    LogInfo(kLogCategoryEngine, 0, "vx_sdk_terminate\n");
}

void CloseLog(const vx_config&)
{
    vx_log_manager::Get().FlushAndCloseStreams();
}

void StopFileSystem(const vx_config&)
{
    TerminateFileSystem();
}

void StopDispatchQueues(const vx_config&)
{
    vx_dispatch_queue::Terminate();
}

void ReleaseEngineAllocator(const vx_config&)
{
    gEngineAllocator = nullptr;
    gEngineAllocatorHandle.reset();
}

void RemovePlatformHooks(const vx_config&)
{
    SetSupportFolderOverrideReader(nullptr);
    SetRuntimeReportSink(gPreviousReportSink);
    gPreviousReportSink = nullptr;
}

void RegisterBuiltInSteps(step_tables& t)
{
    AddStep<vx_engine_start_proc>(t.fStart, kStartPlatformHooks, "SetSystemFoldersQuery",
                                  InstallPlatformHooks);
    AddStep<vx_engine_start_proc>(t.fStart, kStartPlatformHooks, "SetRuntimeReportSink",
                                  InstallReportSink);
    AddStep<vx_engine_start_proc>(t.fStart, kStartResourceCounters, "ResetResourceCounters",
                                  ResetResourceCounters);
    AddStep<vx_engine_start_proc>(t.fStart, kStartAllocator, "MakeBaselineMemoryAllocator",
                                  MakeEngineAllocator);
    AddStep<vx_engine_start_proc>(t.fStart, kStartSharedObjects, "BuildSharedObjects",
                                  BuildSharedObjects);
    AddStep<vx_engine_start_proc>(t.fStart, kStartFileSystem, "InitializeFileSystem",
                                  StartFileSystem);
    AddStep<vx_engine_start_proc>(t.fStart, kStartConfigUpdate,
                                  "UpdateVxConfigIfNecessaryAfterFileSystemWasInitialized",
                                  UpdateVxConfigIfNecessaryAfterFileSystemWasInitialized);
    AddStep<vx_engine_start_proc>(t.fStart, kStartPixelKernels, "InstallPixelKernels",
                                  InstallPixelKernels);
    AddStep<vx_engine_start_proc>(t.fStart, kStartLogging, "SetUpEngineLogging", StartLogging);
    AddStep<vx_engine_start_proc>(t.fStart, kStartHyperThreading, "DisableHyperThreading",
                                  DisableHyperThreading);
    AddStep<vx_engine_start_proc>(t.fStart, kStartThreadingSwitch, "gUseDispatchThreading",
                                  SetThreadingSwitch);
    AddStep<vx_engine_start_proc>(t.fStart, kStartDispatchQueues, "vx_dispatch_queue::Initialize",
                                  StartDispatchQueues);
    AddStep<vx_engine_start_proc>(t.fStart, kStartBanner, "LogBanner", LogBanner);
    AddStep<vx_engine_start_proc>(t.fStart, kStartXMPToolkit, "dng_xmp_sdk::InitializeSDK",
                                  StartXMPToolkit);
    AddStep<vx_engine_start_proc>(t.fStart, kStartMachineDescription, "LogMachineDescription",
                                  LogMachineDescription);
    AddStep<vx_engine_start_proc>(t.fStart, kStartMaskNames, "LocalizeDefaultMaskNames",
                                  LocalizeMaskNames);
    AddStep<vx_engine_start_proc>(t.fStart, kStartCodecVersions, "LogCompiler", LogCompiler);

    AddStep<vx_engine_stop_proc>(t.fStop, kStopAsyncTasks, "WaitForAsyncTasks", WaitForAsync);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopTimeRecorders, "DestroyTimeRecorderManager",
                                 StopTimeRecorders);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopTableCaches, "FlushBigTableCaches",
                                 FlushTableCaches);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopXMPToolkit, "dng_xmp_sdk::TerminateSDK",
                                 StopXMPToolkit);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopResourceReport, "LogResourceCounts",
                                 ReportResourceCounts);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopFarewell, "LogFarewell", LogFarewell);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopLog, "vx_log_manager::FlushAndCloseStreams",
                                 CloseLog);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopFileSystem, "TerminateFileSystem", StopFileSystem);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopDispatchQueues, "vx_dispatch_queue::Terminate",
                                 StopDispatchQueues);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopAllocator, "ReleaseEngineAllocator",
                                 ReleaseEngineAllocator);
    AddStep<vx_engine_stop_proc>(t.fStop, kStopPlatformHooks, "RemovePlatformHooks",
                                 RemovePlatformHooks);

    AddStep<vx_engine_cleanup_proc>(t.fFailure, kStopTableCaches, "FlushBigTableCaches",
                                    [] { FlushBigTableCaches(); });
    // Without this a start-up that failed after the queues were made could
    // never be retried: the next attempt would find them still set up.
    AddStep<vx_engine_cleanup_proc>(t.fFailure, kStopDispatchQueues, "vx_dispatch_queue::Terminate",
                                    [] { vx_dispatch_queue::Terminate(); });
}

} // namespace

void RegisterEngineStartStep(uint32 position, const char* name, vx_engine_start_proc proc)
{
    step_tables& t = Tables();
    std::lock_guard<std::mutex> lock(t.fMutex);
    AddStep(t.fStart, position, name, std::move(proc));
}

void RegisterEngineStopStep(uint32 position, const char* name, vx_engine_stop_proc proc)
{
    step_tables& t = Tables();
    std::lock_guard<std::mutex> lock(t.fMutex);
    AddStep(t.fStop, position, name, std::move(proc));
}

void RegisterEngineStartFailureStep(uint32 position, const char* name, vx_engine_cleanup_proc proc)
{
    step_tables& t = Tables();
    std::lock_guard<std::mutex> lock(t.fMutex);
    AddStep(t.fFailure, position, name, std::move(proc));
}

bool UnregisterEngineStep(const char* name)
{
    if (!name)
        return false;
    step_tables& t = Tables();
    std::lock_guard<std::mutex> lock(t.fMutex);
    auto named = [&](const auto& s) { return s.fName == name; };
    size_t removed = std::erase_if(t.fStart, named) + std::erase_if(t.fStop, named) +
                     std::erase_if(t.fFailure, named);
    return removed != 0;
}

std::vector<std::string> EngineStartStepNames()
{
    step_tables& t = Tables();
    std::lock_guard<std::mutex> lock(t.fMutex);
    return Names(t.fStart);
}

std::vector<std::string> EngineStopStepNames()
{
    step_tables& t = Tables();
    std::lock_guard<std::mutex> lock(t.fMutex);
    return Names(t.fStop);
}

std::vector<std::string> EngineStartFailureStepNames()
{
    step_tables& t = Tables();
    std::lock_guard<std::mutex> lock(t.fMutex);
    return Names(t.fFailure);
}

vx_engine_step_registrar::vx_engine_step_registrar(uint32 startPosition, const char* startName,
                                                   vx_engine_start_proc start, uint32 stopPosition,
                                                   const char* stopName, vx_engine_stop_proc stop)
{
    RegisterEngineStartStep(startPosition, startName, std::move(start));
    if (stopName)
        RegisterEngineStopStep(stopPosition, stopName, std::move(stop));
}

bool vx_sdk_is_initialized()
{
    return gVXConfig != nullptr;
}

void vx_sdk_initialize(const vx_config* client)
{
    if (gVXConfig)
        Throw_dng_error(dng_error_unknown, "vx_sdk initialized twice");

    std::vector<step<vx_engine_start_proc>> steps;
    std::vector<step<vx_engine_cleanup_proc>> cleanup;
    {
        step_tables& t = Tables();
        std::lock_guard<std::mutex> lock(t.fMutex);
        steps = t.fStart;
        cleanup = t.fFailure;
    }

    auto config = std::make_unique<vx_config>();
    if (client)
        *config = *client;
    config->FinalizeIdentity();
    gVXConfig = config.release();

    try
    {
        for (auto& s : steps)
            s.fProc(*gVXConfig);
    }
    catch (...)
    {
        for (auto& s : cleanup)
        {
            try
            {
                s.fProc();
            }
            catch (...)
            {
            }
        }
        delete gVXConfig;
        gVXConfig = nullptr;
        throw;
    }
}

void vx_sdk_terminate()
{
    if (!gVXConfig)
        Throw_dng_error(dng_error_unknown, "vx_sdk terminated without initialization");

    std::vector<step<vx_engine_stop_proc>> steps;
    {
        step_tables& t = Tables();
        std::lock_guard<std::mutex> lock(t.fMutex);
        steps = t.fStop;
    }

    for (auto& s : steps)
        s.fProc(*gVXConfig);

    delete gVXConfig;
    gVXConfig = nullptr;
    gUseDispatchThreading = false;
}
