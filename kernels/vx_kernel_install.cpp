#include "kernels/vx_kernel_install.h"

#include "kernels/vx_kernel_suite.h"
#include "kernels/vx_kernels_area_copy.h"

// The compiler run time's processor record (libgcc): filled once by
// __cpu_indicator_init, which __builtin_cpu_init calls.
extern "C"
{
    struct vx_cpu_model_record
    {
        unsigned int fVendor;
        unsigned int fType;
        unsigned int fSubtype;
        unsigned int fFeatures[1];
    };
    extern vx_cpu_model_record __cpu_model;
}

// Dynamic initialisation of this object happens at program load. gDNGSuite
// is constant-initialised, so it already holds the reference routines here,
// whatever the order in which translation units are initialised.
dng_suite dng_suite_defaults = gDNGSuite;

int32 gDNGMaxSIMD = 0;

uint32 CPUFeatureWord()
{
    __builtin_cpu_init();
    return __cpu_model.fFeatures[0];
}

bool CPUHasAVX()
{
    return (CPUFeatureWord() & kCPUFeatureAVX) != 0;
}

bool CPUHasAVX2()
{
    return (CPUFeatureWord() & kCPUFeatureAVX2Group) == kCPUFeatureAVX2Group;
}

uint8 BaselineSIMDLevel()
{
    static const uint8 baseline = (uint8)kSIMDSSE41;
    return baseline;
}

void QueryCompilerVersion(uint32& major, uint32& minor, uint32& buildDate)
{
    major = 0;
    minor = 0;
    buildDate = 0;
}

SIMDType SelectSIMDLevel(bool enabled, int32 requestedLevel, uint32 featureWord)
{
    if (!enabled)
        return kSIMDScalar;
    if (requestedLevel >= kSIMDAVX2 && (featureWord & kCPUFeatureAVX2Group) == kCPUFeatureAVX2Group)
        return kSIMDAVX2;
    if (requestedLevel >= kSIMDAVX && (featureWord & kCPUFeatureAVX) != 0)
        return kSIMDAVX;
    if (requestedLevel <= 0)
        return kSIMDScalar;
    // No processor test guards the baseline: every supported processor
    // has it.
    return BaselineSIMDLevel();
}

void InstallKernelSuiteForFeatures(bool enabled, int32 requestedLevel, uint32 featureWord)
{
    gVXKernelSuite = gVXKernelSuiteDefaults;
    gDNGSuite = dng_suite_defaults;

    // The replacements fall back to the reference copies for every layout
    // they do not handle, so they are right on every processor.
    gDNGSuite.CopyArea8 = &CopyArea8Fast;
    gDNGSuite.CopyArea16 = &CopyArea16Fast;
    gDNGSuite.CopyArea32 = &CopyArea32Fast;

    gDNGMaxSIMD = SelectSIMDLevel(enabled, requestedLevel, featureWord);

    // The SSE4.1 (level 1 and up), AVX (level 2 and up) and AVX2 (level 3)
    // variant sets are installed here, in that order, each whole before the
    // next. None is built yet: every level keeps the portable kernels and
    // the reference DNG routines, which compute the same results, while the
    // level itself is still recorded and logged.
}

void InstallKernelSuite(bool enabled, int32 requestedLevel)
{
    InstallKernelSuiteForFeatures(enabled, requestedLevel, CPUFeatureWord());
}
