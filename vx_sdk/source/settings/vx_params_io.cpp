#include "vx_sdk/source/settings/vx_params_io.h"

#include <cstdio>
#include <cstring>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_string_list.h"
#include "dng/dng_utils.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/runtime/vx_host.h"
#include "vx_sdk/source/runtime/vx_log.h"

static const char* const kXMPSource = "vx_sdk/source/vx_xmp";

dng_string FormatSettingsReal(real64 x, uint32 places, bool trim, bool usePlus)
{
    char buf[64];
    // Keep the field within the buffer whatever the caller asks for.
    const int p = (int)Min_uint32(places, 20);
    if (usePlus && x > 0.0)
        std::snprintf(buf, sizeof(buf), "+%0.*f", p, x);
    else
        std::snprintf(buf, sizeof(buf), "%0.*f", p, x);
    if (trim && std::strchr(buf, '.'))
    {
        size_t n = std::strlen(buf);
        while (n > 0 && buf[n - 1] == '0')
            buf[--n] = 0;
        if (n > 0 && buf[n - 1] == '.')
            buf[--n] = 0;
    }
    return dng_string(buf);
}

static dng_string JoinPath(const char* prefix, const char* key)
{
    dng_string s;
    if (prefix)
        s.Set(prefix);
    s.Append(key);
    return s;
}

static void AppendString(dng_string_list& list, const char* text)
{
    list.Insert(list.Count(), dng_string(text));
}

// ---------------------------------------------------------------------------
// Reader

dng_string vx_xmp_params_reader::Path(const char* key) const
{
    return JoinPath(fPrefix, key);
}

bool vx_xmp_params_reader::Exists(const char* key) const
{
    return fXMP->Exists(fNamespace, Path(key).Get());
}

bool vx_xmp_params_reader::GetString(const char* key, dng_string& s) const
{
    dng_abort_sniffer::SniffForAbort(fSniffer);
    return fXMP->GetString(fNamespace, Path(key).Get(), s);
}

bool vx_xmp_params_reader::GetStringList(const char* key, dng_string_list& list) const
{
    dng_abort_sniffer::SniffForAbort(fSniffer);
    dng_string_list items;
    if (!fXMP->GetStringList(fNamespace, Path(key).Get(), items, fSniffer))
        return false;
    list.Clear();
    for (uint32 i = 0; i < items.Count(); ++i)
        list.Insert(list.Count(), items[i]);
    return true;
}

bool vx_xmp_params_reader::GetBoolean(const char* key, bool& x) const
{
    return fXMP->GetBoolean(fNamespace, Path(key).Get(), x);
}

bool vx_xmp_params_reader::Get_int32(const char* key, int32& x) const
{
    return fXMP->Get_int32(fNamespace, Path(key).Get(), x);
}

bool vx_xmp_params_reader::Get_uint32(const char* key, uint32& x) const
{
    return fXMP->Get_uint32(fNamespace, Path(key).Get(), x);
}

bool vx_xmp_params_reader::Get_real64(const char* key, real64& x) const
{
    return fXMP->Get_real64(fNamespace, Path(key).Get(), x);
}

bool vx_xmp_params_reader::GetFingerprint(const char* key, dng_fingerprint& print) const
{
    return fXMP->GetFingerprint(fNamespace, Path(key).Get(), print);
}

bool vx_xmp_params_reader::ReadPointCurve(const char* path, vx_tone_point_list& list) const
{
    dng_string_list items;
    if (!fXMP->GetStringList(fNamespace, path, items, fSniffer))
        return false;
    vx_tone_point_list result;
    for (uint32 i = 0; i < items.Count(); ++i)
    {
        int input = -1;
        int output = -1;
        std::sscanf(items[i].Get(), "%d, %d", &input, &output);
        if (input < 0 || output < 0)
            break;
        if (result.fCount < vx_tone_point_list::kMaxPoints)
        {
            result.fPoints[result.fCount].fInput = input;
            result.fPoints[result.fCount].fOutput = output;
        }
        // Counting past the end makes an overlong curve invalid, so it is
        // not read at all rather than silently cut.
        if (result.fCount < 0xFFFFFFFF)
            ++result.fCount;
    }
    if (!result.IsValid())
        return false;
    list = result;
    return true;
}

bool vx_xmp_params_reader::Get_toneCurve(const char* key, vx_tone_curve& curve) const
{
    static const char* const kSuffix[vx_curve::kCount] = {"", "Red", "Green", "Blue"};
    dng_string paths[vx_curve::kCount];
    for (uint32 i = 0; i < vx_curve::kCount; ++i)
    {
        paths[i] = Path(key);
        paths[i].Append(kSuffix[i]);
    }

    if (curve.AllValid())
    {
        vx_tone_point_list tmp[vx_curve::kCount];
        bool got[vx_curve::kCount];
        for (uint32 i = 0; i < vx_curve::kCount; ++i)
        {
            tmp[i].SetDefault();
            got[i] = ReadPointCurve(paths[i].Get(), tmp[i]);
        }
        if (!got[0])
            return false;
        curve.fList[0] = tmp[0];
        const bool allChannels = got[1] && got[2] && got[3];
        for (uint32 i = 1; i < vx_curve::kCount; ++i)
        {
            if (allChannels)
                curve.fList[i] = tmp[i];
            else
                curve.fList[i].SetDefault();
        }
        return true;
    }

    bool any = false;
    for (uint32 i = 0; i < vx_curve::kCount; ++i)
    {
        vx_tone_point_list tmp;
        if (ReadPointCurve(paths[i].Get(), tmp))
        {
            curve.fList[i] = tmp;
            any = true;
        }
        else
        {
            curve.fList[i].SetEmpty();
        }
    }
    return any;
}

bool vx_xmp_params_reader::Get_piecewiseCurve(const char* key, dng_piecewise_linear& curve) const
{
    dng_string_list items;
    if (!fXMP->GetStringList(fNamespace, Path(key).Get(), items, fSniffer))
        return false;
    dng_piecewise_linear f;
    for (uint32 i = 0; i < items.Count(); ++i)
    {
        double x = -1.0;
        double y = -1.0;
        if (std::sscanf(items[i].Get(), "%lf, %lf", &x, &y) != 2)
            break;
        f.Add(x, y);
    }
    if (f.X.size() < 2)
        return false;
    curve.X = f.X;
    curve.Y = f.Y;
    return true;
}

static const char* const kPointColorFormat =
    "%lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf";

// Positions in the 20-float entry of the 19 stored numbers: the variance
// (float 7) travels in its own array.
static const uint32 kPointColorSlots[19] = {0,  1,  2,  3,  4,  5,  7,  8,  9, 10,
                                            11, 12, 13, 14, 15, 16, 17, 18, 19};

bool vx_xmp_params_reader::Get_pointColors(const char* key, vx_point_color_list& list) const
{
    dng_string_list items;
    if (!fXMP->GetStringList(fNamespace, Path(key).Get(), items, fSniffer))
        return false;
    std::vector<vx_point_color_entry> kept;
    for (uint32 i = 0; i < items.Count(); ++i)
    {
        double v[19];
        for (double& d : v)
            d = -1.0;
        const int n = std::sscanf(items[i].Get(), kPointColorFormat, &v[0], &v[1], &v[2], &v[3],
                                  &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                                  &v[13], &v[14], &v[15], &v[16], &v[17], &v[18]);
        if (n < 19)
            break;
        real32 f[20] = {};
        for (uint32 k = 0; k < 19; ++k)
            f[kPointColorSlots[k]] = (real32)v[k];
        f[6] = 0.0f;
        vx_point_color_entry e;
        e.SetFloats(f);
        if (vx_point_color_list::IsValidEntry(e))
            kept.push_back(e);
    }
    if (!kept.empty())
    {
        const vx_point_color_list fresh;
        list.fEntries = std::move(kept);
        list.fPresent = 1;
        list.fLowerLimit = fresh.fLowerLimit;
        list.fUpperLimit = fresh.fUpperLimit;
        return true;
    }
    if (items.Count() == 1)
    {
        list.fEntries.clear();
        list.fPresent = 1;
        return true;
    }
    return false;
}

bool vx_xmp_params_reader::Get_colorVariance(const char* key, std::vector<real32>& variance) const
{
    dng_string_list items;
    if (!fXMP->GetStringList(fNamespace, Path(key).Get(), items, fSniffer))
        return false;
    std::vector<real32> values;
    for (uint32 i = 0; i < items.Count(); ++i)
    {
        double v = -50.0;
        if (std::sscanf(items[i].Get(), "%lf", &v) != 1)
            break;
        values.push_back((real32)v);
    }
    if (values.empty())
        return false;
    variance = std::move(values);
    return true;
}

// The later blocks: an absent key reads as "not given"; content cannot be
// read until the block's own area exists.
[[noreturn]] static void ThrowBlockNotReady(const char* block)
{
    ThrowNotYetImplemented(block);
}

bool vx_xmp_params_reader::Get_redEyeInfo(const char* key, vx_redeye_params&) const
{
    dng_abort_sniffer::SniffForAbort(fSniffer);
    if (!Exists(key))
        return false;
    ThrowBlockNotReady("reading red-eye spots (RedEyeInfo)");
}

bool vx_xmp_params_reader::Get_lensBlur(const char* key, vx_lens_blur_params&) const
{
    dng_abort_sniffer::SniffForAbort(fSniffer);
    if (!Exists(key))
        return false;
    ThrowBlockNotReady("reading lens blur settings (LensBlur)");
}

bool vx_xmp_params_reader::Get_depthMapInfo(const char* key, vx_depth_map_info& info) const
{
    dng_abort_sniffer::SniffForAbort(fSniffer);
    if (!Exists(key))
        return false;
    vx_xmp_structured_reader reader(*fXMP, fNamespace, Path(key).Get(), fTableStorage);
    reader.fSniffer = fSniffer;
    try
    {
        return info.ReadFromStructure(reader);
    }
    catch (const dng_exception& e)
    {
        info = vx_depth_map_info();
        if (e.ErrorCode() == dng_error_bad_format)
            return false;
        throw;
    }
}

bool vx_xmp_params_reader::Get_aiLook(const char* key, vx_ai_look_params&) const
{
    dng_abort_sniffer::SniffForAbort(fSniffer);
    if (!Exists(key))
        return false;
    ThrowBlockNotReady("reading the AI look");
}

bool vx_xmp_params_reader::Get_retouchInfo(const char* key, vx_retouch_params&) const
{
    dng_abort_sniffer::SniffForAbort(fSniffer);
    if (!Exists(key))
        return false;
    ThrowBlockNotReady("reading retouch spots (RetouchInfo)");
}

bool vx_xmp_params_reader::Get_retouchAreas(const char* key, vx_retouch_params&, int32) const
{
    if (!Exists(key))
        return false;
    ThrowBlockNotReady("reading retouch areas");
}

bool vx_xmp_params_reader::Get_removeAreas(const char* key, vx_retouch_params& params,
                                           int32 option) const
{
    return Get_retouchAreas(key, params, option);
}

bool vx_xmp_params_reader::Get_localCorrection(const char* key, vx_local_correction_list&) const
{
    if (!Exists(key))
        return false;
    ThrowBlockNotReady("reading local corrections");
}

bool vx_xmp_params_reader::Get_rangeMaskMapInfo(const char* key, vx_range_mask_map_info&) const
{
    if (!Exists(key))
        return false;
    ThrowBlockNotReady("reading range-mask map info");
}

bool vx_xmp_params_reader::Get_look(const char*, vx_look_params&) const
{
    LogEngineWarning(kXMPSource, __LINE__, "Get_look", "Get_look not implemented");
    return false;
}

bool vx_xmp_params_reader::ReadFilters(const char* key, vx_filter_list&) const
{
    if (!Exists(key))
        return false;
    ThrowBlockNotReady("reading the filter list");
}

bool vx_xmp_params_reader::HasFilters(const char* key) const
{
    if (!Exists(key))
        return false;
    vx_xmp_structured_reader reader(*fXMP, fNamespace, Path(key).Get());
    vx_structured_pop_holder pop;
    reader.BeginArray("Filters", pop);
    return reader.CountArrayItems() > 0;
}

bool vx_xmp_params_reader::Get_bigTable(const char* key, dng_big_table& table) const
{
    dng_fingerprint print;
    if (!GetFingerprint(key, print) || print.IsNull())
        return false;
    if (Get_embeddedBigTable(print, table))
        return true;
    table.SetMissing(true);
    return false;
}

bool vx_xmp_params_reader::Get_embeddedBigTable(const dng_fingerprint& print,
                                                dng_big_table& table) const
{
    // ReadFromXMP tries the cache, the storage and the embedded text in turn.
    return table.ReadFromXMP(*fXMP, fNamespace, print, fTableStorage, fSniffer);
}

// ---------------------------------------------------------------------------
// Writer

dng_string vx_xmp_params_writer::Path(const char* key) const
{
    return JoinPath(fPrefix, key);
}

void vx_xmp_params_writer::Remove(const char* key)
{
    fXMP->Remove(fNamespace, Path(key).Get());
}

void vx_xmp_params_writer::Set_cstring(const char* key, const char* text)
{
    fXMP->Set(fNamespace, Path(key).Get(), text);
}

void vx_xmp_params_writer::Set_uint32(const char* key, uint32 value)
{
    fXMP->Set_uint32(fNamespace, Path(key).Get(), value);
}

void vx_xmp_params_writer::Set_int32(const char* key, int32 value, bool usePlus)
{
    fXMP->Set_int32(fNamespace, Path(key).Get(), value, usePlus);
}

void vx_xmp_params_writer::Set_real64(const char* key, real64 value, uint32 places, bool trim,
                                      bool usePlus)
{
    fXMP->Set(fNamespace, Path(key).Get(), FormatSettingsReal(value, places, trim, usePlus).Get());
}

void vx_xmp_params_writer::Set_bool(const char* key, bool value)
{
    fXMP->SetBoolean(fNamespace, Path(key).Get(), value);
}

void vx_xmp_params_writer::Set_string(const char* key, const dng_string& value)
{
    fXMP->SetString(fNamespace, Path(key).Get(), value);
}

void vx_xmp_params_writer::SetStringList(const char* key, const dng_string_list& list)
{
    SetStringList(key, list, false);
}

void vx_xmp_params_writer::SetStringList(const char* key, const dng_string_list& list, bool bag)
{
    fXMP->SetStringList(fNamespace, Path(key).Get(), list, bag);
}

void vx_xmp_params_writer::SetFingerprint(const char* key, const dng_fingerprint& value)
{
    if (value.IsNull())
        Remove(key);
    else
        fXMP->SetFingerprint(fNamespace, Path(key).Get(), value);
}

void vx_xmp_params_writer::Set_curve(const char* key, const vx_curve& curve, const char* nameKey,
                                     const char* curveName)
{
    if (curveName && *curveName && nameKey)
        Set_string(nameKey, dng_string(curveName));
    static const char* const kSuffix[vx_curve::kCount] = {"", "Red", "Green", "Blue"};
    for (uint32 i = 0; i < vx_curve::kCount; ++i)
    {
        const vx_tone_point_list& l = curve.fList[i];
        if (!l.IsValid())
            continue;
        dng_string_list items;
        for (uint32 k = 0; k < l.fCount; ++k)
        {
            char buf[32];
            std::snprintf(buf, sizeof(buf), "%d, %d", (int)l.fPoints[k].fInput,
                          (int)l.fPoints[k].fOutput);
            AppendString(items, buf);
        }
        dng_string path(key);
        path.Append(kSuffix[i]);
        SetStringList(path.Get(), items, false);
    }
}

void vx_xmp_params_writer::Set_piecewise(const char* key, const vx_piecewise_function& f)
{
    if (f.X.size() != f.Y.size() || f.X.size() < 2)
        return;
    dng_string_list items;
    for (size_t i = 0; i < f.X.size(); ++i)
    {
        char buf[128];
        std::snprintf(buf, sizeof(buf), "%.6lf, %.6lf", f.X[i], f.Y[i]);
        AppendString(items, buf);
    }
    SetStringList(key, items, false);
}

void vx_xmp_params_writer::Set_point_colors(const char* key, const vx_point_color_list& list)
{
    dng_string_list items;
    auto appendValues = [&](const real32(&f)[20], bool allMinusOne)
    {
        std::string text;
        for (uint32 k = 0; k < 19; ++k)
        {
            char buf[64];
            std::snprintf(buf, sizeof(buf), "%lf",
                          allMinusOne ? -1.0 : (double)f[kPointColorSlots[k]]);
            if (k)
                text += ", ";
            text += buf;
        }
        AppendString(items, text.c_str());
    };
    for (const auto& e : list.fEntries)
    {
        real32 f[20];
        e.GetFloats(f);
        appendValues(f, false);
    }
    if (list.fEntries.empty() && list.fPresent)
    {
        const real32 none[20] = {};
        appendValues(none, true);
    }
    SetStringList(key, items, false);
}

void vx_xmp_params_writer::Set_color_variance(const char* key, const vx_point_color_list& list)
{
    dng_string_list items;
    char buf[64];
    for (const auto& e : list.fEntries)
    {
        std::snprintf(buf, sizeof(buf), "%lf", (double)e.fVariance);
        AppendString(items, buf);
    }
    if (list.fEntries.empty() && list.fPresent)
    {
        std::snprintf(buf, sizeof(buf), "%lf", -50.0);
        AppendString(items, buf);
    }
    SetStringList(key, items, false);
}

void vx_xmp_params_writer::Set_redeye(const char* key, const vx_redeye_params& params)
{
    if (params.IsEmpty())
        Remove(key);
}

void vx_xmp_params_writer::Set_lensBlur(const char*, const vx_lens_blur_params& params)
{
    // An inactive lens blur writes nothing; its active form belongs to the
    // lens-blur area.
    if (params.fActive)
        ThrowNotYetImplemented("writing lens blur settings (LensBlur)");
}

void vx_xmp_params_writer::Set_depthMapInfo(const char* key, const vx_depth_map_info& info)
{
    // Start from nothing so that tables no longer present leave no field.
    Remove(key);
    vx_xmp_structured_writer writer(*fXMP, fNamespace, Path(key).Get(), fBigTableStorage);
    if (!info.WriteToStructure(writer))
        Remove(key);
}

void vx_xmp_params_writer::Set_aiLook(const char* key, const vx_ai_look_params& params)
{
    if (!params.fEnabled && !params.fGiven)
    {
        Remove(key);
        return;
    }
    ThrowNotYetImplemented("writing the AI look");
}

void vx_xmp_params_writer::Set_retouchLegacySimpleOnly(const char* key, const vx_retouch_params& p)
{
    if (p.IsEmpty())
        Remove(key);
}

void vx_xmp_params_writer::Set_retouchLegacySimpleAndBrush(const char* key,
                                                           const vx_retouch_params& p)
{
    if (p.IsEmpty())
        Remove(key);
}

void vx_xmp_params_writer::Set_retouchCurrent(const char* key, const vx_retouch_params& p)
{
    if (p.IsEmpty())
        Remove(key);
}

void vx_xmp_params_writer::Set_localCorrection(const char* key, const vx_local_correction_list& l)
{
    if (l.IsEmpty())
        Remove(key);
}

void vx_xmp_params_writer::Set_rangeMaskMapInfo(const char* key, const vx_range_mask_map_info&)
{
    Remove(key);
}

void vx_xmp_params_writer::Set_look(const char*, const vx_look_params&)
{
    LogEngineWarning(kXMPSource, __LINE__, "Set_look", "Set_look not implemented");
}

void vx_xmp_params_writer::Set_filters(const char*, const vx_filter_list&) {}

void vx_xmp_params_writer::Set_bigTable(const char* key, const dng_big_table& table)
{
    dng_big_table_storage defaultStorage;
    dng_big_table_storage& storage = fBigTableStorage ? *fBigTableStorage : defaultStorage;
    table.WriteToXMP(*fXMP, fNamespace, Path(key).Get(), storage);
}

// ---------------------------------------------------------------------------
// Structured writer and reader

vx_xmp_path_stack_pop::~vx_xmp_path_stack_pop()
{
    if (!fStack->empty())
        fStack->pop_back();
}

void vx_structured_writer::WriteReal(const char* name, uint32 places, bool trim, bool usePlus,
                                     real64 x)
{
    WriteText(name, FormatSettingsReal(x, places, trim, usePlus).Get());
}

void vx_structured_writer::WriteInteger(const char* name, int32 x, bool usePlus)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), usePlus && x > 0 ? "+%d" : "%d", (int)x);
    WriteText(name, buf);
}

void vx_structured_writer::WriteUnsigned(const char* name, uint32 x)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%u", (unsigned)x);
    WriteText(name, buf);
}

void vx_structured_writer::WriteBoolean(const char* name, bool x)
{
    WriteText(name, x ? "true" : "false");
}

vx_xmp_structured_writer::vx_xmp_structured_writer(dng_xmp& xmp, const char* ns,
                                                   const char* rootName,
                                                   dng_big_table_storage* storage)
    : fTableStorage(storage), fXMP(&xmp), fNamespace(ns)
{
    fPathStack.emplace_back(rootName);
}

dng_string vx_xmp_structured_writer::FieldPath(const char* name) const
{
    dng_string s;
    fXMP->ComposeStructFieldPath(fNamespace, fPathStack.back().Get(), fNamespace, name, s);
    return s;
}

vx_structured_pop* vx_xmp_structured_writer::BeginStruct(const char* name)
{
    fPathStack.push_back(FieldPath(name));
    return new vx_xmp_path_stack_pop(fPathStack);
}

vx_structured_pop* vx_xmp_structured_writer::BeginArray(const char* name)
{
    return BeginStruct(name);
}

vx_structured_pop* vx_xmp_structured_writer::BeginArrayItem(uint32 index)
{
    dng_string item;
    fXMP->ComposeArrayItemPath(fNamespace, fPathStack.back().Get(), (int32)index, item);
    fXMP->AppendArrayItem(fNamespace, fPathStack.back().Get(), nullptr, false, true);
    fPathStack.push_back(item);
    return new vx_xmp_path_stack_pop(fPathStack);
}

void vx_xmp_structured_writer::WriteString(const char* name, const dng_string& s)
{
    fXMP->SetStructField(fNamespace, fPathStack.back().Get(), fNamespace, name, s);
}

void vx_xmp_structured_writer::WriteLocalizedText(const char* name, const dng_local_string& s)
{
    fXMP->SetLocalString(fNamespace, FieldPath(name).Get(), s);
}

void vx_xmp_structured_writer::WriteStringList(const char* name, const dng_string_list& list,
                                               bool bag)
{
    fXMP->SetStringList(fNamespace, FieldPath(name).Get(), list, bag);
}

void vx_xmp_structured_writer::WriteText(const char* name, const char* text)
{
    fXMP->SetStructField(fNamespace, fPathStack.back().Get(), fNamespace, name, text);
}

void vx_xmp_structured_writer::WriteBigTable(const char* name, const dng_big_table& table)
{
    dng_big_table_storage defaultStorage;
    table.WriteToXMP(*fXMP, fNamespace, FieldPath(name).Get(),
                     fTableStorage ? *fTableStorage : defaultStorage);
}

vx_xmp_structured_reader::vx_xmp_structured_reader(const dng_xmp& xmp, const char* ns,
                                                   const char* rootName,
                                                   dng_big_table_storage* storage)
    : fTableStorage(storage), fXMP(&xmp), fNamespace(ns)
{
    fPathStack.emplace_back(rootName);
}

dng_string vx_xmp_structured_reader::FieldPath(const char* name) const
{
    dng_string s;
    fXMP->ComposeStructFieldPath(fNamespace, fPathStack.back().Get(), fNamespace, name, s);
    return s;
}

bool vx_xmp_structured_reader::ReadString(const char* name, dng_string& s)
{
    return fXMP->GetStructField(fNamespace, fPathStack.back().Get(), fNamespace, name, s);
}

bool vx_xmp_structured_reader::ReadLocalizedText(const char* name, dng_local_string& s)
{
    return fXMP->GetLocalString(fNamespace, FieldPath(name).Get(), s);
}

bool vx_xmp_structured_reader::ReadStringList(const char* name, dng_string_list& list)
{
    return fXMP->GetStringList(fNamespace, FieldPath(name).Get(), list, fSniffer);
}

bool vx_structured_reader::ReadReal(const char* name, real64& x)
{
    dng_string s;
    double v = 0.0;
    if (!ReadString(name, s) || std::sscanf(s.Get(), "%lf", &v) != 1)
        return false;
    x = v;
    return true;
}

bool vx_structured_reader::ReadInteger(const char* name, int32& x)
{
    dng_string s;
    int v = 0;
    if (!ReadString(name, s) || std::sscanf(s.Get(), "%d", &v) != 1)
        return false;
    x = v;
    return true;
}

bool vx_structured_reader::ReadUnsigned(const char* name, uint32& x)
{
    dng_string s;
    unsigned v = 0;
    if (!ReadString(name, s) || std::sscanf(s.Get(), "%u", &v) != 1)
        return false;
    x = v;
    return true;
}

bool vx_structured_reader::ReadBoolean(const char* name, bool& x)
{
    dng_string s;
    if (!ReadString(name, s))
        return false;
    if (s.Matches("true", false))
    {
        x = true;
        return true;
    }
    if (s.Matches("false", false))
    {
        x = false;
        return true;
    }
    return false;
}

bool vx_xmp_structured_reader::ReadBigTable(const char* name, dng_big_table& table)
{
    dng_string text;
    if (!ReadString(name, text))
        return false;
    const dng_fingerprint print = dng_xmp::DecodeFingerprint(text);
    if (print.IsNull())
        return false;
    if (ReadEmbeddedBigTable(print, table))
        return true;
    table.SetMissing(true);
    return false;
}

bool vx_xmp_structured_reader::ReadEmbeddedBigTable(const dng_fingerprint& print,
                                                    dng_big_table& table)
{
    return table.ReadFromXMP(*fXMP, fNamespace, print, fTableStorage, fSniffer);
}

bool vx_xmp_structured_reader::BeginStruct(const char* name, vx_structured_pop_holder& pop)
{
    pop.reset();
    fPathStack.push_back(FieldPath(name));
    pop.reset(new vx_xmp_path_stack_pop(fPathStack));
    return true;
}

bool vx_xmp_structured_reader::BeginArray(const char* name, vx_structured_pop_holder& pop)
{
    return BeginStruct(name, pop);
}

uint32 vx_xmp_structured_reader::CountArrayItems()
{
    try
    {
        const int32 n = fXMP->CountArrayItems(fNamespace, fPathStack.back().Get());
        return n > 0 ? (uint32)n : 0;
    }
    catch (...)
    {
        return 0;
    }
}

bool vx_xmp_structured_reader::BeginArrayItem(uint32 index, vx_structured_pop_holder& pop)
{
    pop.reset();
    dng_string item;
    fXMP->ComposeArrayItemPath(fNamespace, fPathStack.back().Get(), (int32)index, item);
    fPathStack.push_back(item);
    pop.reset(new vx_xmp_path_stack_pop(fPathStack));
    return true;
}
