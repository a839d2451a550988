// Three-dimensional hue/saturation/value adjustment table of camera profiles
// and looks. Cells live in a shared copy-on-write block so profiles, looks and
// render stages copy maps cheaply.

#pragma once

#include "dng/dng_fingerprint.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_types.h"

/// Value type and container; one thread per map, copies may live on other
/// threads (the shared block guards its own reference count).
class dng_hue_sat_map
{
public:
    /// One cell: hue shift (degrees), saturation scale, value scale. The
    /// identity cell is (0, 1, 1).
    struct HueSatDelta
    {
        real32 fHueShift;
        real32 fSatScale;
        real32 fValScale;
    };

    /// No divisions, empty fingerprint, no cells.
    dng_hue_sat_map() = default;

    /// An empty map assigned from `other`.
    dng_hue_sat_map(const dng_hue_sat_map& other);

    /// A valid source is copied with its fingerprint and its cells are
    /// shared; an invalid one makes this map empty.
    dng_hue_sat_map& operator=(const dng_hue_sat_map& other);

    virtual ~dng_hue_sat_map();

    /// Hue divisions ≥ 1, saturation divisions ≥ 2, value divisions ≥ 1 and
    /// a cell block.
    bool IsValid() const;

    /// Sizes the map (a value division count of 0 means 1). With the current
    /// divisions nothing changes; otherwise the cells are replaced by a new
    /// block of zeros and the fingerprint is emptied. Throws 100016 when the
    /// size overflows, 100005 when memory runs out.
    void SetDivisions(uint32 hueDivisions, uint32 satDivisions, uint32 valDivisions = 1);

    void GetDivisions(uint32& hueDivisions, uint32& satDivisions, uint32& valDivisions) const
    {
        hueDivisions = fHueDivisions;
        satDivisions = fSatDivisions;
        valDivisions = fValDivisions;
    }

    uint32 HueDivisions() const { return fHueDivisions; }
    uint32 SatDivisions() const { return fSatDivisions; }
    uint32 ValDivisions() const { return fValDivisions; }

    /// Number of cells (value × hue × saturation divisions).
    uint32 DeltaCount() const { return fDeltas.LogicalSize() / (uint32)sizeof(HueSatDelta); }

    /// Copies cell (hue, sat, val). Throws 100000 on an index out of range or
    /// without cells.
    void GetDelta(uint32 hueDiv, uint32 satDiv, uint32 valDiv, HueSatDelta& delta) const;

    /// Stores cell (hue, sat, val) after making the cells private. A
    /// saturation-0 cell never scales value: its value scale is stored as
    /// 1.0, and writing saturation 1 repairs a saturation-0 neighbour that
    /// still scales value. The fingerprint is left alone (see
    /// RenewFingerprint). Throws 100000 on an index out of range or without
    /// cells.
    void SetDelta(uint32 hueDiv, uint32 satDiv, uint32 valDiv, const HueSatDelta& delta);

    /// Read-only cell array in value, hue, saturation order (saturation
    /// fastest); null without cells.
    const HueSatDelta* GetConstDeltas() const
    {
        return static_cast<const HueSatDelta*>(fDeltas.Buffer());
    }

    /// Writable cell array (made private first); null without cells.
    HueSatDelta* SafeGetDeltas();

    /// Run-time identity of this filling of the map; empty when unassigned.
    const dng_fingerprint& RuntimeFingerprint() const { return fRuntimeFingerprint; }

    /// Gives the map a fingerprint no other filling in this process has.
    /// Thread-safe.
    void RenewFingerprint();

    /// Weighted blend `weight1` × map1 + (1 − weight1) × map2; a weight at or
    /// beyond an end returns a copy of that map. Throws 100000 when a used
    /// map is not valid or the divisions differ. Caller owns the result.
    static dng_hue_sat_map* Interpolate(const dng_hue_sat_map& map1, const dng_hue_sat_map& map2,
                                        real64 weight1);

    /// Blend of three maps with weights w1, w2 and 1 − (w1 + w2). Throws
    /// 100000 with a message naming the bad weight or map. Caller owns the
    /// result.
    static dng_hue_sat_map* Interpolate3(const dng_hue_sat_map& map1,
                                         const dng_hue_sat_map& map2,
                                         const dng_hue_sat_map& map3, real64 weight1,
                                         real64 weight2);

private:
    uint32 Index(uint32 hueDiv, uint32 satDiv, uint32 valDiv) const;
    void MakeEmpty();

    uint32 fHueDivisions = 0;
    uint32 fSatDivisions = 0;
    uint32 fValDivisions = 0;
    uint32 fHueStep = 0;
    uint32 fValStep = 0;
    dng_fingerprint fRuntimeFingerprint;
    dng_ref_counted_block fDeltas;
};
