// Rescanning the settings databases while the engine runs (presets, camera
// profiles, lens profiles, lens profile defaults, model support data, the
// colour engine's profiles), and the check that enough lens and camera
// profiles are installed.
//
// The databases live in libraries above the runtime, so each registers its
// rescan and counter here; a database whose library has not registered is
// reported as not available when a refresh asks for it.

#pragma once

#include <functional>

#include "dng/dng_types.h"

class dng_abort_sniffer;

/// Request and changed bits of vx_refresh_databases, in the order the
/// databases are rescanned.
enum : uint32
{
    kRefreshPresets = 1,
    kRefreshCameraProfiles = 2,
    kRefreshLensProfiles = 4,
    kRefreshLensProfileDefaults = 8,
    kRefreshModelSupport = 16,
    kRefreshColorEngineProfiles = 32,
    kRefreshAllDatabases = 63
};

/// A database rescan with the caller's sniffer (may be null); true when
/// something changed. The three last databases count as changed whenever
/// they are asked for, so their answer is not used.
using vx_database_refresh_proc = std::function<bool(dng_abort_sniffer* sniffer)>;

/// A profile counter with the caller's sniffer (may be null).
using vx_profile_count_proc = std::function<uint64(dng_abort_sniffer* sniffer)>;

/// Installs the rescan of one database (`database` is exactly one of the six
/// bits; anything else throws 100000 "Bad database bit"); an empty
/// procedure removes it. Returns the previous one. Any thread, but not while
/// a refresh runs.
vx_database_refresh_proc RegisterDatabaseRefresh(uint32 database, vx_database_refresh_proc proc);

/// Install the lens profile counter and the camera profile counter that the
/// self-check reads; an empty procedure removes it. Return the previous one.
/// Same thread rules.
vx_profile_count_proc RegisterLensProfileCounter(vx_profile_count_proc proc);
vx_profile_count_proc RegisterCameraProfileCounter(vx_profile_count_proc proc);

/// Rescans the requested databases in bit order and reports which changed.
/// `changed` (may be null) is set to 0 first and then receives each bit as
/// its database reports a change (always for 8, 16 and 32). Then, when the
/// engine is stopped or its configuration asks for it (fSelfCheckProfiles),
/// runs SelfCheckProfileCount. The whole call is one task "vx_refresh_databases"
/// on the sniffer; the first three rescans are nested tasks of their own.
///
/// Errors: a rescan's exception (a cancel, 100003, included) ends the open
/// tasks and passes on; `changed` keeps the bits set before. A requested
/// database without a registered rescan throws 100001 naming the rescan.
/// Runs on the caller's thread; each database guards its own state.
void vx_refresh_databases(dng_abort_sniffer* sniffer, uint32* changed, uint32 request);

/// Counts the lens and camera profiles, writes the information line
/// "Profile self-check: lcpCount=%u, dcpCount=%llu" (level 1) and, when
/// either count is below 100, an engine error saying that profiles may not
/// be installed. A low count does not throw. Throws 100001 naming the
/// counter when one is not registered.
void SelfCheckProfileCount(dng_abort_sniffer* sniffer);
