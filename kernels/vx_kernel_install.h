// Start-up installation of the pixel kernels: restores the kernel table and
// the DNG layer's routine table from their defaults, puts the area-copy
// replacements into the DNG table, picks the processor level and installs
// the variant sets of that level.

#pragma once

#include "dng/dng_reference.h"
#include "dng/dng_types.h"

/// Copy of gDNGSuite's initial contents (the reference routines), taken at
/// program load before any start-up code runs. Never written afterwards.
extern dng_suite dng_suite_defaults;

/// Level chosen by the last InstallKernelSuite; 0 until it has run.
/// Read only by the installer and the start-up log.
extern int32 gDNGMaxSIMD;

/// Bits of the compiler run time's first processor feature word that the
/// level choice reads.
constexpr uint32 kCPUFeatureAVX = 1u << 9;
constexpr uint32 kCPUFeatureAVX2 = 1u << 10;
constexpr uint32 kCPUFeatureFMA = 1u << 14;
constexpr uint32 kCPUFeatureBMI1 = 1u << 16;
constexpr uint32 kCPUFeatureBMI2 = 1u << 17;
/// The AVX2 group: AVX2, FMA, BMI1 and BMI2, all of which level 3 needs.
constexpr uint32 kCPUFeatureAVX2Group =
    kCPUFeatureAVX2 | kCPUFeatureFMA | kCPUFeatureBMI1 | kCPUFeatureBMI2;

/// The processor's first feature word, after the run time has filled its
/// processor record (done once; later calls only read). Thread-safe.
uint32 CPUFeatureWord();

/// True when the processor has AVX and the operating system saves its state.
bool CPUHasAVX();

/// True when every feature of the AVX2 group is present.
bool CPUHasAVX2();

/// The level every supported processor reaches (SSE4.1): 1. Initialised
/// once, thread-safely, on first use. The JPEG codec takes it as its own
/// vector level.
uint8 BaselineSIMDLevel();

/// Version and build date of the compiler vendor whose version start-up
/// reports; this build reports 0, 0, 0.
void QueryCompilerVersion(uint32& major, uint32& minor, uint32& buildDate);

/// The level start-up installs: 0 when SIMD is disabled or the request is 0
/// or less; 3 for a request of 3 or more with the whole AVX2 group; 2 for a
/// request of 2 or more with AVX; otherwise the baseline level. Pure.
SIMDType SelectSIMDLevel(bool enabled, int32 requestedLevel, uint32 featureWord);

/// Restores gVXKernelSuite and gDNGSuite from their defaults, puts the
/// area-copy replacements into DNG entries 7 to 9 (at every level), stores
/// the level for this processor in gDNGMaxSIMD and installs the variant
/// sets of that level. Cannot fail.
///
/// Thread rules: call only while no other thread reads either table (engine
/// start-up, before worker threads render). Calling it again starts over
/// from the defaults, so a later start ends with exactly its own level's
/// tables.
void InstallKernelSuite(bool enabled, int32 requestedLevel);

/// InstallKernelSuite for a given processor feature word instead of the
/// running processor's; lets tests walk every processor kind.
void InstallKernelSuiteForFeatures(bool enabled, int32 requestedLevel, uint32 featureWord);
