#include "vx_sdk/source/runtime/vx_resource_counts.h"

vx_resource_counters& VXResourceCounters()
{
    static vx_resource_counters counters;
    return counters;
}

void AddResourceCount(vx_resource_counters& counters, uint32 kind, int64 bytes)
{
    if (bytes == 0 || kind > kVXResourceBuffers)
        return;
    counters.fCount[kind].fetch_add(bytes > 0 ? 1 : -1);
    counters.fKiB[kind].fetch_add((int32)(bytes / 1024));
}
