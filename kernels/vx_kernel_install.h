// Start-up installation of the pixel routines: restores the DNG layer's
// suite from its saved copy, picks the processor level and installs the
// routines of that level.

#pragma once

#include "dng/dng_reference.h"
#include "dng/dng_types.h"

/// Copy of gDNGSuite's initial contents (the reference routines), taken at
/// program load before any start-up code runs. Never written afterwards.
extern dng_suite dng_suite_defaults;

/// Level chosen by the last InstallKernelSuite; 0 until it has run.
/// Read only by the installer and the start-up log.
extern int32 gDNGMaxSIMD;

/// Processor features that decide the level.
struct vx_cpu_features
{
    bool sse41 = false;
    bool avx = false;     ///< AVX usable: the processor has it and the OS saves its state
    bool avx2Group = false; ///< AVX2, FMA, BMI1 and BMI2 all present, and AVX usable
};

/// Features of the processor this process runs on. Thread-safe.
vx_cpu_features CPUFeatures();

/// True when the processor has AVX and the operating system saves AVX state.
bool CPUHasAVX();

/// True when the processor has the whole AVX2 group (AVX2, FMA, BMI1, BMI2).
bool CPUHasAVX2();

/// The level start-up installs for a configuration on a processor: 0 when
/// SIMD is disabled; else 3 when maxSIMDLevel >= 3 and the AVX2 group is
/// present, else 2 when maxSIMDLevel >= 2 and AVX is, else 1 when
/// maxSIMDLevel >= 1 and SSE4.1 is, else 0. Pure; never fails.
SIMDType SelectSIMDLevel(bool enableSIMD, int32 maxSIMDLevel, const vx_cpu_features& cpu);

/// Restores gDNGSuite from dng_suite_defaults, picks the level for this
/// processor (SelectSIMDLevel) and stores it in gDNGMaxSIMD, then installs
/// the routines of that level. Every installed routine computes the same
/// results as the reference routine it replaces, so output never depends on
/// the level. Cannot fail.
///
/// Thread rules: call only while no other thread reads gDNGSuite (engine
/// start-up, before worker threads exist). Calling it again starts over from
/// the defaults.
void InstallKernelSuite(bool enableSIMD, int32 maxSIMDLevel);
