// Shared utilities of the engine: the settings-writer interface and its text
// printer, the resource-count report, scoped activities, timing statistics,
// error code names and fingerprint helpers.

#pragma once

#include <deque>

#include "dng/dng_fingerprint.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "vx_sdk/source/runtime/vx_resource_counts.h"

class dng_string_list;

// Record types of the settings model; only pointers and references cross
// this interface.
class vx_curve;
class vx_piecewise_function;
class vx_point_color_list;
class vx_redeye_params;
class vx_lens_blur_params;
class vx_depth_map_info;
class vx_ai_look_params;
class vx_retouch_params;
class vx_local_correction_list;
class vx_range_mask_map_info;
class vx_look_params;
class vx_filter_list;
class dng_big_table;
class dng_big_table_storage;

/// Receives a develop-settings record one setting at a time; the key is the
/// setting's name. Each writer decides what to keep. Used by one thread at a
/// time.
class vx_params_writer
{
public:
    vx_params_writer() = default;
    virtual ~vx_params_writer() = default;

    vx_params_writer(const vx_params_writer&) = delete;
    vx_params_writer& operator=(const vx_params_writer&) = delete;

    virtual void Remove(const char* key) = 0;
    virtual void Set_cstring(const char* key, const char* text) = 0;
    virtual void Set_uint32(const char* key, uint32 value) = 0;
    virtual void Set_int32(const char* key, int32 value, bool showPlusSign) = 0;
    virtual void Set_real64(const char* key, real64 value, uint32 places, bool option1,
                            bool option2) = 0;
    virtual void Set_bool(const char* key, bool value) = 0;
    virtual void Set_string(const char* key, const dng_string& value) = 0;
    virtual void SetStringList(const char* key, const dng_string_list& list) = 0;
    virtual void SetFingerprint(const char* key, const dng_fingerprint& value) = 0;
    virtual void Set_curve(const char* key, const vx_curve& curve, const char* nameKey,
                           const char* curveName) = 0;
    virtual void Set_piecewise(const char* key, const vx_piecewise_function& function) = 0;
    virtual void Set_point_colors(const char* key, const vx_point_color_list& list) = 0;
    virtual void Set_color_variance(const char* key, const vx_point_color_list& list) = 0;
    virtual void Set_redeye(const char* key, const vx_redeye_params& params) = 0;
    virtual void Set_lensBlur(const char* key, const vx_lens_blur_params& params) = 0;
    virtual void Set_depthMapInfo(const char* key, const vx_depth_map_info& info) = 0;

    /// True: the depth-map record is written as one value through
    /// Set_depthMapInfo; false: field by field through the plain setters.
    virtual bool WritesDepthMapInfoStruct() const { return true; }

    /// False: the depth-map record is written even when nothing uses it.
    virtual bool WritesDepthMapInfoOnlyWhenUsed() const { return false; }

    virtual void Set_aiLook(const char* key, const vx_ai_look_params& params) = 0;
    virtual void Set_retouchLegacySimpleOnly(const char* key, const vx_retouch_params& params) = 0;
    virtual void Set_retouchLegacySimpleAndBrush(const char* key,
                                                 const vx_retouch_params& params) = 0;
    virtual void Set_retouchCurrent(const char* key, const vx_retouch_params& params) = 0;
    virtual void Set_localCorrection(const char* key, const vx_local_correction_list& list) = 0;
    virtual void Set_rangeMaskMapInfo(const char* key, const vx_range_mask_map_info& info) = 0;
    virtual void Set_look(const char* key, const vx_look_params& look) = 0;
    virtual void Set_reserved(const char* key) = 0;
    virtual void Set_filters(const char* key, const vx_filter_list& filters) = 0;
    virtual void Set_bigTable(const char* key, const dng_big_table& table) = 0;

protected:
    /// Where structured tables go; not owned. Null for the text printer.
    dng_big_table_storage* fBigTableStorage = nullptr;
};

/// Turns plain settings into "key: value\n" lines (the key left-aligned in
/// 40 columns, each line cut to 1023 characters) and hands each line to the
/// subclass. Structured and signed or real settings are not printed: each
/// logs the engine warning "<operation> not implemented". Removals, the
/// reserved slot and the filter list are ignored silently. Never throws
/// beyond what PrintLine throws.
class vx_text_printer : public vx_params_writer
{
public:
    vx_text_printer() = default;

    void Remove(const char*) override {}
    void Set_cstring(const char* key, const char* text) override;
    void Set_uint32(const char* key, uint32 value) override;
    void Set_int32(const char* key, int32 value, bool showPlusSign) override;
    void Set_real64(const char* key, real64 value, uint32 places, bool option1,
                    bool option2) override;
    void Set_bool(const char* key, bool value) override;
    void Set_string(const char* key, const dng_string& value) override;
    void SetStringList(const char* key, const dng_string_list& list) override;
    void SetFingerprint(const char* key, const dng_fingerprint& value) override;
    void Set_curve(const char* key, const vx_curve& curve, const char* nameKey,
                   const char* curveName) override;
    void Set_piecewise(const char* key, const vx_piecewise_function& function) override;
    void Set_point_colors(const char* key, const vx_point_color_list& list) override;
    void Set_color_variance(const char* key, const vx_point_color_list& list) override;
    void Set_redeye(const char* key, const vx_redeye_params& params) override;
    void Set_lensBlur(const char* key, const vx_lens_blur_params& params) override;
    void Set_depthMapInfo(const char* key, const vx_depth_map_info& info) override;
    void Set_aiLook(const char* key, const vx_ai_look_params& params) override;
    void Set_retouchLegacySimpleOnly(const char* key, const vx_retouch_params& params) override;
    void Set_retouchLegacySimpleAndBrush(const char* key, const vx_retouch_params& params) override;
    void Set_retouchCurrent(const char* key, const vx_retouch_params& params) override;
    void Set_localCorrection(const char* key, const vx_local_correction_list& list) override;
    void Set_rangeMaskMapInfo(const char* key, const vx_range_mask_map_info& info) override;
    void Set_look(const char* key, const vx_look_params& look) override;
    void Set_reserved(const char*) override {}
    void Set_filters(const char*, const vx_filter_list&) override {}
    void Set_bigTable(const char* key, const dng_big_table& table) override;

    /// Outputs one finished line (it carries its own "\n").
    virtual void PrintLine(const char* line) = 0;

    /// Moves the output position down one line and returns the new one.
    virtual real64 AdvanceLine() = 0;

protected:
    /// printf formats of the three printed kinds; subclasses may change them.
    const char* fUnsignedFormat = "%-40s: %u\n";
    const char* fBoolFormat = "%-40s: %s\n";
    const char* fStringFormat = "%-40s: %s\n";

private:
    void PrintFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

/// The tile store's virtual-memory figures (bytes in use, limit) for the
/// resource report; the render code registers its query. Without one, or
/// while it answers nothing, both are 0.
using vx_tile_store_memory_query = void (*)(uint64& inUse, uint64& limit);
void SetTileStoreMemoryQuery(vx_tile_store_memory_query query);

/// Logs the resource report (one information line block, category 1,
/// level 0) when any of the five counts is not zero; silent otherwise, even
/// when a kibibyte total is not zero. Engine termination.
void LogResourceCounts(const vx_resource_counters& counters);

/// Marks a named piece of work for its lifetime and keeps a process-wide
/// count of activities in flight. The name is not copied (a literal).
class vx_scoped_activity : private dng_uncopyable
{
public:
    vx_scoped_activity(const char* name, int32 tag = 0);
    ~vx_scoped_activity();

    const char* Name() const { return fName; }
    real64 StartTime() const { return fStartTime; }
    int32 Tag() const { return fTag; }

    /// Activities in flight in the process.
    static uint32 ActivityCount();

private:
    const char* fName;
    real64 fStartTime;
    int32 fTag;
};

/// A bounded history of durations in seconds, oldest dropped first. No lock:
/// the owner serialises AddSample with the readers.
class vx_timing_stats
{
public:
    explicit vx_timing_stats(uint64 maxSamples) : fMaxSamples(maxSamples) {}

    void AddSample(real64 seconds);

    /// Population statistics of the history; every output is -1 when it is
    /// empty. The median of an even count is the mean of the middle two.
    void ComputeStats(real64& mean, real64& median, real64& stddev, real64& min,
                      real64& max) const;

    real64 Median() const;

    /// Prints the newest sample and the statistics in milliseconds (negative
    /// figures shown as 0), on one line or as a block of lines, through the
    /// printer's PrintLine; returns the newest sample in seconds, at least 0.
    real64 Print(vx_text_printer& printer, const char* label, bool oneLine) const;

    const std::deque<real64>& Samples() const { return fSamples; }

private:
    std::deque<real64> fSamples;
    uint64 fMaxSamples;
};

/// The symbolic name of an engine error code ("dng_error_overflow"); codes
/// without a name give "no_string". Never null.
const char* DNGErrorCodeName(uint32 code);

/// out = prefix (when not null) + 16 upper-case hex digits of the digest's
/// two halves XORed together + suffix (when not null).
void FingerprintFileName(const dng_fingerprint& fingerprint, const char* prefix,
                         const char* suffix, dng_string& out);

/// Fills the fingerprint with a new random (version 4) UUID and returns it.
/// Throws 100000 when the system has no random source.
dng_fingerprint& NewUUIDFingerprint(dng_fingerprint& out);
