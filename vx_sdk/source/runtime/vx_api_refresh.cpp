#include "vx_sdk/source/runtime/vx_api_refresh.h"

#include <mutex>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_log.h"

namespace {

constexpr uint32 kDatabaseCount = 6;
constexpr uint64 kExpectedProfileCount = 100;

struct database_step
{
    uint32 bit;
    const char* name;          // the rescan, as named in messages
    const char* taskName;      // null: runs without a task of its own
    real64 taskFraction;
    bool changedWhenAsked;     // counts as changed whatever the rescan says
};

const database_step kSteps[kDatabaseCount] = {
    {kRefreshPresets, "RefreshAdjustPresets", "RefreshAdjustPresets", 0.33, false},
    {kRefreshCameraProfiles, "RefreshExternalColorProfiles", "RefreshExternalColorProfiles", 0.5,
     false},
    {kRefreshLensProfiles, "vx_lens_profile_manager::Refresh", "vx_lens_profile_manager", 1.0, false},
    {kRefreshLensProfileDefaults, "vx_lens_profile_default_manager::Refresh", nullptr, 0.0, true},
    {kRefreshModelSupport, "vx_model_support_manager::Refresh", nullptr, 0.0, true},
    {kRefreshColorEngineProfiles, "RefreshZKEProfileList", nullptr, 0.0, true},
};

struct registry
{
    std::mutex mutex;
    vx_database_refresh_proc refresh[kDatabaseCount];
    vx_profile_count_proc lensCount;
    vx_profile_count_proc cameraCount;
};

registry& Registry()
{
    static registry r;
    return r;
}

uint32 StepIndex(uint32 bit)
{
    for (uint32 i = 0; i < kDatabaseCount; ++i)
        if (kSteps[i].bit == bit)
            return i;
    Throw_dng_error(dng_error_unknown, nullptr, "Bad database bit");
}

template <class T>
T Exchange(T& slot, T value)
{
    std::lock_guard<std::mutex> lock(Registry().mutex);
    std::swap(slot, value);
    return value;
}

template <class T>
T Read(const T& slot)
{
    std::lock_guard<std::mutex> lock(Registry().mutex);
    return slot;
}

} // namespace

vx_database_refresh_proc RegisterDatabaseRefresh(uint32 database, vx_database_refresh_proc proc)
{
    return Exchange(Registry().refresh[StepIndex(database)], std::move(proc));
}

vx_profile_count_proc RegisterLensProfileCounter(vx_profile_count_proc proc)
{
    return Exchange(Registry().lensCount, std::move(proc));
}

vx_profile_count_proc RegisterCameraProfileCounter(vx_profile_count_proc proc)
{
    return Exchange(Registry().cameraCount, std::move(proc));
}

void vx_refresh_databases(dng_abort_sniffer* sniffer, uint32* changed, uint32 request)
{
    dng_sniffer_task task(sniffer, "vx_refresh_databases", 1.0);
    if (changed)
        *changed = 0;

    for (uint32 i = 0; i < kDatabaseCount; ++i)
    {
        const database_step& step = kSteps[i];
        if (!(request & step.bit))
            continue;
        vx_database_refresh_proc rescan = Read(Registry().refresh[i]);
        bool stepChanged;
        {
            dng_sniffer_task stepTask(step.taskName ? sniffer : nullptr, step.taskName,
                                      step.taskFraction);
            if (!rescan)
                ThrowNotYetImplemented(step.name);
            stepChanged = rescan(sniffer);
        }
        if ((stepChanged || step.changedWhenAsked) && changed)
            *changed |= step.bit;
    }

    if (!gVXConfig || gVXConfig->fSelfCheckProfiles)
        SelfCheckProfileCount(sniffer);
}

void SelfCheckProfileCount(dng_abort_sniffer* sniffer)
{
    vx_profile_count_proc lensCounter = Read(Registry().lensCount);
    vx_profile_count_proc cameraCounter = Read(Registry().cameraCount);
    if (!lensCounter)
        ThrowNotYetImplemented("vx_lens_profile_manager::CountProfiles");
    if (!cameraCounter)
        ThrowNotYetImplemented("CountCameraProfiles");

    // The lens manager counts in 32 bits.
    uint64 lens64 = lensCounter(sniffer);
    uint32 lens = lens64 > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32)lens64;
    uint64 camera = cameraCounter(sniffer);

    LogInfo(kLogCategoryEngine, 1, "Profile self-check: lcpCount=%u, dcpCount=%llu\n", (unsigned)lens,
            (unsigned long long)camera);
    if (lens < kExpectedProfileCount || camera < kExpectedProfileCount)
        LogEngineError(__FILE__, __LINE__, "SelfCheckProfileCount",
                       "Number of found profiles is significantly below expected value. Profiles "
                       "may not be installed or vx_sdk is not correctly configured to the path "
                       "where the profiles are located.");
}
