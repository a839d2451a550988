// Process-wide tally of the engine's big objects and an estimate of their
// memory, kept up to date by their constructors and destructors.

#pragma once

#include <atomic>

#include "dng/dng_types.h"

/// Kinds of counted objects.
enum : uint32
{
    kVXResourceContexts = 0,
    kVXResourceNegatives = 1,
    kVXResourceImages = 2,
    kVXResourceThreads = 3,
    kVXResourceBuffers = 4
};

struct vx_resource_counters
{
    std::atomic<int32> fCount[5] = {};
    std::atomic<int32> fKiB[5] = {};
};

/// The process-wide counters, zero at load.
vx_resource_counters& VXResourceCounters();

/// bytes > 0 counts one object of the kind in, bytes < 0 counts one out;
/// the kibibytes move by bytes / 1024 (truncated toward zero, so equal
/// amounts in and out cancel). bytes 0 or kind above 4 do nothing.
/// Thread-safe (two independent atomic additions).
void AddResourceCount(vx_resource_counters& counters, uint32 kind, int64 bytes);
