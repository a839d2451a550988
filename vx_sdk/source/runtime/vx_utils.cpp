#include "vx_sdk/source/runtime/vx_utils.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_log.h"
#include "vx_sdk/source/runtime/vx_runtime_clock_pvt.h"

namespace {

constexpr const char* kUtilsSource = "vx_sdk/source/vx_utils";

void WarnNotImplemented(const char* operation)
{
    LogEngineWarning(kUtilsSource, __LINE__, operation, "%s not implemented", operation);
}

std::atomic<vx_tile_store_memory_query> gTileStoreMemoryQuery{nullptr};

std::atomic<uint32> gActivityCount{0};

} // namespace

// ---- Text printer -----------------------------------------------------------

void vx_text_printer::PrintFormatted(const char* format, ...)
{
    // Lines longer than the buffer are cut, never grown: the printers draw
    // into fixed-width overlays.
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0)
        line[0] = 0;
    PrintLine(line);
}

void vx_text_printer::Set_cstring(const char* key, const char* text)
{
    PrintFormatted(fStringFormat, key, text ? text : "");
}

void vx_text_printer::Set_uint32(const char* key, uint32 value)
{
    PrintFormatted(fUnsignedFormat, key, value);
}

void vx_text_printer::Set_bool(const char* key, bool value)
{
    PrintFormatted(fBoolFormat, key, value ? "yes" : "no");
}

void vx_text_printer::Set_string(const char* key, const dng_string& value)
{
    PrintFormatted(fStringFormat, key, value.Get());
}

void vx_text_printer::Set_int32(const char*, int32, bool) { WarnNotImplemented("Set_int32"); }

void vx_text_printer::Set_real64(const char*, real64, uint32, bool, bool)
{
    WarnNotImplemented("Set_real64");
}

void vx_text_printer::SetStringList(const char*, const dng_string_list&)
{
    WarnNotImplemented("SetStringList");
}

void vx_text_printer::SetFingerprint(const char*, const dng_fingerprint&)
{
    WarnNotImplemented("SetFingerprint");
}

void vx_text_printer::Set_curve(const char*, const vx_curve&, const char*, const char*)
{
    WarnNotImplemented("Set_curve");
}

void vx_text_printer::Set_piecewise(const char*, const vx_piecewise_function&)
{
    WarnNotImplemented("Set_piecewise");
}

void vx_text_printer::Set_point_colors(const char*, const vx_point_color_list&)
{
    WarnNotImplemented("Set_point_colors");
}

void vx_text_printer::Set_color_variance(const char*, const vx_point_color_list&)
{
    WarnNotImplemented("Set_color_variance");
}

void vx_text_printer::Set_redeye(const char*, const vx_redeye_params&)
{
    WarnNotImplemented("Set_redeye");
}

void vx_text_printer::Set_lensBlur(const char*, const vx_lens_blur_params&)
{
    WarnNotImplemented("Set_lensBlur");
}

void vx_text_printer::Set_depthMapInfo(const char*, const vx_depth_map_info&)
{
    WarnNotImplemented("Set_depthMapInfo");
}

void vx_text_printer::Set_aiLook(const char*, const vx_ai_look_params&)
{
    WarnNotImplemented("Set_aiLook");
}

void vx_text_printer::Set_retouchLegacySimpleOnly(const char*, const vx_retouch_params&)
{
    WarnNotImplemented("Set_retouchLegacySimpleOnly");
}

void vx_text_printer::Set_retouchLegacySimpleAndBrush(const char*, const vx_retouch_params&)
{
    WarnNotImplemented("Set_retouchLegacySimpleAndBrush");
}

void vx_text_printer::Set_retouchCurrent(const char*, const vx_retouch_params&)
{
    WarnNotImplemented("Set_retouchCurrent");
}

void vx_text_printer::Set_localCorrection(const char*, const vx_local_correction_list&)
{
    WarnNotImplemented("Set_localCorrection");
}

void vx_text_printer::Set_rangeMaskMapInfo(const char*, const vx_range_mask_map_info&)
{
    WarnNotImplemented("Set_rangeMaskMapInfo");
}

void vx_text_printer::Set_look(const char*, const vx_look_params&) { WarnNotImplemented("Set_look"); }

void vx_text_printer::Set_bigTable(const char*, const dng_big_table&)
{
    WarnNotImplemented("Set_bigTable");
}

// ---- Resource report --------------------------------------------------------

void SetTileStoreMemoryQuery(vx_tile_store_memory_query query) { gTileStoreMemoryQuery.store(query); }

void LogResourceCounts(const vx_resource_counters& counters)
{
    int32 count[5];
    real64 mb[5];
    bool any = false;
    for (uint32 kind = 0; kind < 5; ++kind)
    {
        count[kind] = counters.fCount[kind].load();
        mb[kind] = counters.fKiB[kind].load() / 1024.0;
        any = any || count[kind] != 0;
    }
    if (!any)
        return;

    uint64 inUse = 0;
    uint64 limit = 0;
    if (vx_tile_store_memory_query query = gTileStoreMemoryQuery.load())
        query(inUse, limit);

    LogInfo(kLogCategoryEngine, 0,
            "Resource count and estimated mem use:\n"
            "  vx_thread:   %5d (%8.3f MB)%s\n"
            "  vx_context:  %5d (%8.3f MB)%s\n"
            "  vx_negative: %5d (%8.3f MB)%s\n"
            "  vx_image:    %5d (%8.3f MB)%s\n"
            "  vx_image(c): %5d (%8.3f MB)%s\n"
            "  buffers:     %5d (%8.3f MB)%s\n"
            "  vm:          %5.0f / %7.0f MB\n",
            (int)count[kVXResourceThreads], mb[kVXResourceThreads], "",
            (int)count[kVXResourceContexts], mb[kVXResourceContexts], "",
            (int)count[kVXResourceNegatives], mb[kVXResourceNegatives], "",
            (int)count[kVXResourceImages], std::max(mb[kVXResourceImages], 0.0), "", 0, 0.0, "",
            (int)count[kVXResourceBuffers], mb[kVXResourceBuffers], "", inUse / 1048576.0,
            limit / 1048576.0);
}

// ---- Scoped activity --------------------------------------------------------

vx_scoped_activity::vx_scoped_activity(const char* name, int32 tag)
    : fName(name), fStartTime(VXMonotonicSeconds()), fTag(tag)
{
    gActivityCount.fetch_add(1);
}

vx_scoped_activity::~vx_scoped_activity() { gActivityCount.fetch_sub(1); }

uint32 vx_scoped_activity::ActivityCount() { return gActivityCount.load(); }

// ---- Timing statistics ------------------------------------------------------

void vx_timing_stats::AddSample(real64 seconds)
{
    fSamples.push_back(seconds);
    if (fSamples.size() > fMaxSamples)
        fSamples.pop_front();
}

void vx_timing_stats::ComputeStats(real64& mean, real64& median, real64& stddev, real64& min,
                                   real64& max) const
{
    if (fSamples.empty())
    {
        mean = median = stddev = min = max = -1.0;
        return;
    }
    std::vector<real64> v(fSamples.begin(), fSamples.end());
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    median = (v[(n - 1) / 2] + v[n / 2]) / 2.0;
    real64 sum = 0.0;
    for (real64 x : v)
        sum += x;
    mean = sum / (real64)n;
    real64 squares = 0.0;
    for (real64 x : v)
        squares += (x - mean) * (x - mean);
    stddev = std::sqrt(squares / (real64)n);
    min = v.front();
    max = v.back();
}

real64 vx_timing_stats::Median() const
{
    real64 mean, median, stddev, min, max;
    ComputeStats(mean, median, stddev, min, max);
    return median;
}

real64 vx_timing_stats::Print(vx_text_printer& printer, const char* label, bool oneLine) const
{
    real64 current = fSamples.empty() ? -1.0 : fSamples.back();
    real64 mean, median, stddev, min, max;
    ComputeStats(mean, median, stddev, min, max);
    current = std::max(current, 0.0);
    real64 ms[6] = {current, mean, median, stddev, min, max};
    for (real64& value : ms)
        value = std::max(value, 0.0) * 1000.0;
    unsigned count = (unsigned)fSamples.size();

    char line[2048];
    if (oneLine)
    {
        std::snprintf(line, sizeof(line),
                      "%s: curr: %4.0lf ms, mean: %4.0lf, median: %4.0lf, stddev: %4.0lf, min: "
                      "%4.0lf, max: %4.0lf, count: %3u\n",
                      label, ms[0], ms[1], ms[2], ms[3], ms[4], ms[5], count);
        printer.PrintLine(line);
    }
    else
    {
        static const char* const kNames[6] = {"current", "mean", "median", "stddev", "min", "max"};
        std::snprintf(line, sizeof(line), "%s\n", label);
        printer.PrintLine(line);
        for (int i = 0; i < 6; ++i)
        {
            std::snprintf(line, sizeof(line), "  %-10s: %4.0lf ms\n", kNames[i], ms[i]);
            printer.PrintLine(line);
        }
        std::snprintf(line, sizeof(line), "  %-10s: %4u\n", "frames", count);
        printer.PrintLine(line);
    }
    return current;
}

// ---- Error code names and fingerprints -------------------------------------

namespace {

const char* const kDNGCodeNames[] = {
    "dng_error_unknown",          "dng_error_not_yet_implemented", "dng_error_silent",
    "dng_error_user_canceled",    "dng_error_host_insufficient",   "dng_error_memory",
    "dng_error_bad_format",       "dng_error_matrix_math",         "dng_error_open_file",
    "dng_error_read_file",        "dng_error_write_file",          "dng_error_end_of_file",
    "dng_error_file_is_damaged",  "dng_error_image_too_big_dng",   "dng_error_image_too_big_tiff",
    "dng_error_unsupported_dng",  "dng_error_overflow",            "dng_error_jxl_encoder",
    "dng_error_jxl_decoder",
};

// Indexed by code - 200000; null marks numbers the engine never assigned.
const char* const kEngineCodeNames[] = {
    "dng_error_unsupported_mode",
    "dng_error_unsupported_depth",
    "dng_error_unsupported_compression",
    "dng_error_unsupported_size",
    "dng_error_psd_no_composite",
    "dng_error_unsupported_layers",
    "dng_error_unsupported_transparency",
    "dng_error_access_denied",
    "dng_error_write_access_denied",
    "dng_error_file_not_found",
    "dng_error_directory_not_found",
    "dng_error_not_a_file",
    "dng_error_not_a_directory",
    "dng_error_create_file_failed",
    "dng_error_create_directory_failed",
    "dng_error_delete_file_failed",
    "dng_error_file_name_too_long",
    "dng_error_no_scratch_system",
    "dng_error_no_adjust_params_in_xmp",
    "dng_error_skip_file",
    "dng_error_image_too_big_jpeg",
    "dng_error_image_too_big_psd",
    "dng_error_unsupported_raw",
    "dng_error_opengl",
    "dng_error_gpu",
    "dng_error_gpu_device_removed",
    "dng_error_profile_not_installed",
    "dng_error_h265_not_supported",
    "dng_error_h265_app_backgrounded",
    "dng_error_zip_no_profiles_or_presets",
    "dng_error_zip_password_protected",
    "dng_error_all_items_already_imported",
    "dng_error_enhance_cannot_be_applied",
    "dng_error_enhance_estimate_too_long",
    "dng_error_selection_has_no_result",
    "dng_error_no_valid_model_zoo_paths_found",
    "dng_error_ml_model_not_loaded",
    "dng_error_ml_model_could_not_be_downloaded",
    "dng_error_service_http",
    nullptr, // 200039
    "dng_error_service_server_not_responding",
    "dng_error_service_too_many_requests",
    "dng_error_service_no_connection",
    "dng_error_service_forbidden",
    "dng_error_service_no_kis_info",
    "dng_error_service_unauthorized",
    "dng_error_service_bad_request",
    "dng_error_service_internal_server_error",
    "dng_error_service_bad_gateway",
    "dng_error_service_invalid_scope",
    "dng_error_service_kis_token_invalid",
    "dng_error_service_proxy_credentials_invalid",
    "dng_error_service_blocked_region",
    nullptr, // 200053
    "dng_error_service_blocked_by_admin",
    "dng_error_service_blocked_due_to_violation",
    nullptr, // 200056
    "dng_error_service_quota_exhausted",
    "dng_error_service_profile_denied",
    "dng_error_service_nsfw",
    "dng_error_service_unsupported_client_version",
    "dng_error_service_unsupported_image",
    "dng_error_remove_cannot_be_applied_transparent",
    "dng_error_content_credentials_apply_failed",
    "dng_error_content_credentials_apply_failed_offline",
    "dng_error_content_credentials_apply_failed_unsupported_region",
    "dng_error_lock_file_would_block",
    "dng_error_lock_file_unknown",
    "dng_error_unsupported_filter",
    "dng_error_qe_test_failure",
    "dng_error_bz2_decompression",
    "dng_error_merge_unknown",
    "dng_error_merge_insufficient_metadata",
    "dng_error_merge_inconsistent_sources",
    "dng_error_merge_not_enough_sources",
    "dng_error_merge_too_many_sources",
    "dng_error_merge_camera_param_estimation",
    "dng_error_merge_invalid_warp",
    "dng_error_merge_result_too_big",
};

static_assert(std::size(kDNGCodeNames) == 19);
static_assert(std::size(kEngineCodeNames) == 79);

} // namespace

const char* DNGErrorCodeName(uint32 code)
{
    const char* name = nullptr;
    if (code == 0)
        name = "dng_error_none";
    else if (code >= 100000 && code - 100000 < std::size(kDNGCodeNames))
        name = kDNGCodeNames[code - 100000];
    else if (code >= 200000 && code - 200000 < std::size(kEngineCodeNames))
        name = kEngineCodeNames[code - 200000];
    return name ? name : "no_string";
}

void FingerprintFileName(const dng_fingerprint& fingerprint, const char* prefix,
                         const char* suffix, dng_string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string name = prefix ? prefix : "";
    for (uint32 i = 0; i < 8; ++i)
    {
        uint8 folded = fingerprint.data[i] ^ fingerprint.data[i + 8];
        name += kHex[folded >> 4];
        name += kHex[folded & 15];
    }
    if (suffix)
        name += suffix;
    out.Set(name.c_str());
}

dng_fingerprint& NewUUIDFingerprint(dng_fingerprint& out)
{
    out.Clear();
    uint8 bytes[16];
    size_t have = 0;
    while (have < sizeof(bytes))
    {
        ssize_t n = getrandom(bytes + have, sizeof(bytes) - have, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            Throw_dng_error(dng_error_unknown, "NewUUIDFingerprint: no random source");
        }
        have += (size_t)n;
    }
    // Version 4 (random) and the RFC 4122 variant, in the UUID's byte order.
    bytes[6] = (uint8)((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (uint8)((bytes[8] & 0x3F) | 0x80);
    for (uint32 i = 0; i < 16; ++i)
        out.data[i] = bytes[i];
    return out;
}
