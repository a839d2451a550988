// Starting and stopping the engine.
//
// Start-up and termination are ordered tables of steps. The runtime fills in
// the steps whose objects it owns; every other engine library registers its
// own steps at a position between them, so adding a subsystem never means
// editing this code. A subsystem that is not linked simply has no step.

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dng/dng_types.h"

class vx_config;

/// Starts the engine from the client's record (null: every default). Runs
/// the start steps in ascending position and returns once all of them have.
///
/// Throws dng_exception 100000 "vx_sdk initialized twice" when the engine is
/// already started (nothing changes). Any error of a step passes on after
/// the start-failure steps have run and the configuration was deleted, so
/// the engine ends stopped; objects that earlier steps made stay.
///
/// Call on one thread, never concurrently with vx_sdk_terminate or with
/// engine work.
void vx_sdk_initialize(const vx_config* client);

/// Stops the engine: runs the stop steps in ascending position, then
/// deletes the configuration and clears gVXConfig.
///
/// Throws dng_exception 100000 "vx_sdk terminated without initialization"
/// while the engine is stopped. An error of a step passes on and leaves the
/// later steps undone (the engine stays started). Same thread rules as
/// vx_sdk_initialize.
void vx_sdk_terminate();

/// True between a successful vx_sdk_initialize and vx_sdk_terminate.
bool vx_sdk_is_initialized();

/// Positions of the start steps. Neighbouring positions are 100 apart so
/// that a subsystem can register just before or after any of them; steps of
/// equal position run in registration order.
enum vx_engine_start_position : uint32
{
    kStartPlatformHooks = 250, ///< folder queries, report sink
    kStartResourceCounters = 300,
    kStartAllocator = 400,
    kStartSharedObjects = 500, ///< function objects, colour spaces, tables
    kStartFileSystem = 600,
    kStartConfigUpdate = 700, ///< marker files once files can be read
    kStartPixelKernels = 800,
    kStartLogging = 900,
    kStartHyperThreading = 1000,
    kStartThreadingSwitch = 1100,
    kStartDispatchQueues = 1200,
    kStartBanner = 1300,
    kStartXMPToolkit = 1400,
    kStartColorEngineThreading = 1500,
    kStartProfileManagers = 1600,
    kStartFingerprintCache = 1700,
    kStartTileCaches = 1800,
    kStartRetouchCache = 1900,
    kStartDefaultManager = 2000,
    kStartLensBlurCache = 2100,
    kStartNegativeCache = 2200,
    kStartBigTableCache = 2300,
    kStartLookParamsCache = 2400,
    kStartProcessVersionCheck = 2500,
    kStartMergeCache = 2600,
    kStartCircularGradient = 2700,
    kStartRedEyeDetector = 2800,
    kStartMachineDescription = 2900,
    kStartGPU = 3000,
    kStartMLMasking = 3100,
    kStartZIVModels = 3200,
    kStartPatchMatch = 3300,
    kStartAIModels = 3400,
    kStartImageAnalysis = 3500,
    kStartEnhanceLoader = 3600,
    kStartMaskNames = 3700,
    kStartCodecVersions = 3800,
    kStartMLModelVersions = 3900,
    kStartLensBlurDigests = 4000,
    kStartModelVersionLines = 4100
};

/// Positions of the stop steps, same rules.
enum vx_engine_stop_position : uint32
{
    kStopAsyncTasks = 200,
    kStopToneStageCache = 300,
    kStopContextCache = 400,
    kStopEnhanceLoader = 500,
    kStopImageAnalysis = 600,
    kStopTimeRecorders = 700,
    kStopCircularGradient = 800,
    kStopMergeCache = 900,
    kStopGPUBackgroundWork = 1000,
    kStopLookParamsCache = 1100,
    kStopBuiltInProfiles = 1200,
    kStopBigTableRegistry = 1300,
    kStopBigTableCache = 1400,
    kStopNegativeCache = 1500,
    kStopDefaultManager = 1600,
    kStopRetouchCache = 1700,
    kStopLensBlurCache = 1800,
    kStopTableCaches = 1900,
    kStopTileCaches = 2000,
    kStopFingerprintCache = 2100,
    kStopPatchMatch = 2200,
    kStopImagingModule = 2300,
    kStopMLMasking = 2400,
    kStopGPU = 2500,
    kStopContentCredentials = 2600,
    kStopAIModels = 2700,
    kStopProfileManagers = 2800,
    kStopColorEngine = 2900,
    kStopRenderBuffer = 3000,
    kStopToneTables = 3100,
    kStopXMPToolkit = 3200,
    kStopRedEyeDetector = 3300,
    kStopColorSpaceCaches = 3400,
    kStopResourceReport = 3500,
    kStopFarewell = 3600,
    kStopLog = 3700,
    kStopFileSystem = 3800,
    kStopDispatchQueues = 3900,
    kStopAllocator = 4000,
    kStopPlatformHooks = 4100
};

/// A start step. It may change the configuration (start-up owns it until
/// the last step has run).
using vx_engine_start_proc = std::function<void(vx_config& config)>;

/// A stop step, given the running configuration.
using vx_engine_stop_proc = std::function<void(const vx_config& config)>;

/// Clean-up after a start-up that failed, run in ascending position before
/// the configuration is deleted. Must not throw (an exception is dropped so
/// that the start-up's own error reaches the caller).
using vx_engine_cleanup_proc = std::function<void()>;

/// Add a step under a name unique within its table. Registering a name that
/// is already present replaces that step's position and procedure, so a
/// subsystem can register from several places without running twice. An
/// empty procedure or name throws 100000.
///
/// Thread rules: any thread, but not while vx_sdk_initialize or
/// vx_sdk_terminate runs (they work on a copy taken when they begin).
void RegisterEngineStartStep(uint32 position, const char* name, vx_engine_start_proc proc);
void RegisterEngineStopStep(uint32 position, const char* name, vx_engine_stop_proc proc);
void RegisterEngineStartFailureStep(uint32 position, const char* name, vx_engine_cleanup_proc proc);

/// Removes the named step from every table; true when one was removed.
bool UnregisterEngineStep(const char* name);

/// The step names of each table in the order they run.
std::vector<std::string> EngineStartStepNames();
std::vector<std::string> EngineStopStepNames();
std::vector<std::string> EngineStartFailureStepNames();

/// Registers one start step (and optionally a stop step) when a static
/// object of this type is constructed. Note that the linker keeps such an
/// object only when its translation unit is otherwise referenced.
struct vx_engine_step_registrar
{
    vx_engine_step_registrar(uint32 startPosition, const char* startName,
                             vx_engine_start_proc start, uint32 stopPosition = 0,
                             const char* stopName = nullptr, vx_engine_stop_proc stop = {});
};
