#include "kernels/vx_kernel_install.h"

// Dynamic initialisation of this object happens at program load. gDNGSuite
// is constant-initialised, so it already holds the reference routines here,
// whatever the order in which translation units are initialised.
dng_suite dng_suite_defaults = gDNGSuite;

int32 gDNGMaxSIMD = 0;

vx_cpu_features CPUFeatures()
{
    // The compiler run time fills its processor record once; the query
    // itself does the CPUID and XGETBV checks (AVX counts only when the
    // operating system saves the wider registers).
    __builtin_cpu_init();
    vx_cpu_features f;
    f.sse41 = __builtin_cpu_supports("sse4.1");
    f.avx = __builtin_cpu_supports("avx");
    f.avx2Group = f.avx && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                  __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return f;
}

bool CPUHasAVX()
{
    return CPUFeatures().avx;
}

bool CPUHasAVX2()
{
    return CPUFeatures().avx2Group;
}

SIMDType SelectSIMDLevel(bool enableSIMD, int32 maxSIMDLevel, const vx_cpu_features& cpu)
{
    if (!enableSIMD)
        return kSIMDScalar;
    if (maxSIMDLevel >= kSIMDAVX2 && cpu.avx2Group)
        return kSIMDAVX2;
    if (maxSIMDLevel >= kSIMDAVX && cpu.avx)
        return kSIMDAVX;
    if (maxSIMDLevel >= kSIMDSSE41 && cpu.sse41)
        return kSIMDSSE41;
    return kSIMDScalar;
}

void InstallKernelSuite(bool enableSIMD, int32 maxSIMDLevel)
{
    // The engine's own pixel-kernel table joins this restore once it
    // exists; for now the DNG suite is the only table.
    gDNGSuite = dng_suite_defaults;

    // Slots 7 to 9 are meant to receive area copies specialised for
    // contiguous and 3-plane interleave layouts; until those exist the
    // reference copies stay, which compute the same results.

    gDNGMaxSIMD = SelectSIMDLevel(enableSIMD, maxSIMDLevel, CPUFeatures());

    // No SSE4.1 or AVX2 routines are built yet, so no level installs
    // anything: slots 43, 50 and 51 (level 1 and up) and 47 and 48 (level 3)
    // keep their reference routines. The level is still recorded so the
    // start-up log reports what the processor and configuration allow.
}
