// Settings blocks that belong to later engine areas (red eye, spots, local
// corrections, lens blur, AI look, range-mask statistics, filters, lens
// profiles, upright, looks). Each holds here only what the settings record
// needs of it today: its default state, presence, copy and equality. Their
// contents arrive with their own areas; until then reading non-default data
// for one of them throws dng_error_not_yet_implemented naming the block.

#pragma once

#include <memory>

#include "dng/dng_1d_function.h"
#include "dng/dng_big_table.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "vx_sdk/source/settings/vx_depth_map_info.h"

/// A block with a presence flag and (for now) never any content.
struct vx_empty_list_block
{
    bool fPresent = false;

    bool IsEmpty() const { return true; }
    void Clear() { fPresent = true; }
    bool operator==(const vx_empty_list_block&) const { return true; }
};

class vx_redeye_params : public vx_empty_list_block
{
};
class vx_retouch_params : public vx_empty_list_block
{
};
class vx_local_correction_list : public vx_empty_list_block
{
};
class vx_filter_list : public vx_empty_list_block
{
};

class vx_lens_blur_params
{
  public:
    bool fGiven = true;
    bool fActive = false;
    real64 fAmount = 0.0;

    void Reset() { *this = vx_lens_blur_params(); }
    bool operator==(const vx_lens_blur_params& o) const
    {
        return fActive == o.fActive && fAmount == o.fAmount;
    }
};

class vx_ai_look_params
{
  public:
    bool fEnabled = false;
    bool fGiven = false;

    bool operator==(const vx_ai_look_params& o) const { return fEnabled == o.fEnabled; }
};

class vx_range_mask_map_info
{
  public:
    bool operator==(const vx_range_mask_map_info&) const { return true; }
};

/// Lens-profile setup: kind 0..2 when given, 3 for "not given".
struct vx_lens_profile_setup
{
    uint32 fKind = 0;
    bool operator==(const vx_lens_profile_setup& o) const { return fKind == o.fKind; }
};

struct vx_upright_params
{
    bool operator==(const vx_upright_params&) const { return true; }
};

/// Piecewise curve as the settings writer receives it.
class vx_piecewise_function : public dng_piecewise_linear
{
};

/// Engine-side names of the big-table base and its storage policy.
class vx_big_table : public dng_big_table
{
  public:
    using dng_big_table::dng_big_table;
};
class vx_big_table_storage : public dng_big_table_storage
{
};
