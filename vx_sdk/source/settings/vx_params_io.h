// How settings describe themselves without touching XMP: the flat settings
// reader (the writer interface is the runtime's vx_params_writer), the
// structured reader and writer for nested values, and their XMP
// implementations over one namespace of a dng_xmp object.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"
#include "vx_sdk/source/runtime/vx_utils.h"
#include "vx_sdk/source/settings/vx_later_blocks.h"
#include "vx_sdk/source/settings/vx_settings_types.h"

class dng_abort_sniffer;
class dng_big_table;
class dng_big_table_storage;
class dng_local_string;
class dng_string_list;
class dng_xmp;

/// Reads settings by key. Every read answers whether it found and stored a
/// value; on false the target is unchanged unless noted.
class vx_params_reader
{
  public:
    virtual ~vx_params_reader() = default;

    virtual bool Exists(const char* key) const = 0;
    virtual bool GetString(const char* key, dng_string& s) const = 0;
    virtual bool GetStringList(const char* key, dng_string_list& list) const = 0;
    virtual bool GetBoolean(const char* key, bool& x) const = 0;
    virtual bool Get_int32(const char* key, int32& x) const = 0;
    virtual bool Get_uint32(const char* key, uint32& x) const = 0;
    virtual bool Get_real64(const char* key, real64& x) const = 0;
    virtual bool GetFingerprint(const char* key, dng_fingerprint& print) const = 0;
    virtual bool Get_toneCurve(const char* key, vx_tone_curve& curve) const = 0;
    virtual bool Get_piecewiseCurve(const char* key, dng_piecewise_linear& curve) const = 0;
    virtual bool Get_pointColors(const char* key, vx_point_color_list& list) const = 0;
    virtual bool Get_colorVariance(const char* key, std::vector<real32>& variance) const = 0;
    virtual bool Get_redEyeInfo(const char* key, vx_redeye_params& params) const = 0;
    virtual bool Get_lensBlur(const char* key, vx_lens_blur_params& params) const = 0;
    virtual bool Get_depthMapInfo(const char* key, vx_depth_map_info& info) const = 0;
    virtual bool UsesDepthMapInfoStruct() const = 0;
    virtual bool Get_aiLook(const char* key, vx_ai_look_params& params) const = 0;
    virtual bool Get_retouchInfo(const char* key, vx_retouch_params& params) const = 0;
    virtual bool Get_retouchAreas(const char* key, vx_retouch_params& params,
                                  int32 option) const = 0;
    virtual bool Get_removeAreas(const char* key, vx_retouch_params& params,
                                 int32 option) const = 0;
    virtual bool Get_localCorrection(const char* key, vx_local_correction_list& list) const = 0;
    virtual bool Get_rangeMaskMapInfo(const char* key, vx_range_mask_map_info& info) const = 0;
    virtual bool Get_look(const char* key, vx_look_params& look) const = 0;
    virtual bool Get_reserved(const char* key) const = 0;
    virtual bool ReadFilters(const char* key, vx_filter_list& filters) const = 0;
    virtual bool HasFilters(const char* key) const = 0;
    virtual bool Get_bigTable(const char* key, dng_big_table& table) const = 0;
    virtual bool Get_embeddedBigTable(const dng_fingerprint& print, dng_big_table& table) const = 0;
};

/// Flat settings read from one namespace of an XMP object. Lives on the
/// caller's stack for one read and owns nothing.
class vx_xmp_params_reader : public vx_params_reader, private dng_uncopyable
{
  public:
    dng_big_table_storage* fTableStorage = nullptr;
    dng_abort_sniffer* fSniffer = nullptr;
    const dng_xmp* fXMP = nullptr;
    const char* fNamespace = nullptr;
    const char* fPrefix = nullptr;

    vx_xmp_params_reader(const dng_xmp& xmp, const char* ns, const char* prefix = nullptr)
        : fXMP(&xmp), fNamespace(ns), fPrefix(prefix)
    {
    }

    bool Exists(const char* key) const override;
    bool GetString(const char* key, dng_string& s) const override;
    bool GetStringList(const char* key, dng_string_list& list) const override;
    bool GetBoolean(const char* key, bool& x) const override;
    bool Get_int32(const char* key, int32& x) const override;
    bool Get_uint32(const char* key, uint32& x) const override;
    bool Get_real64(const char* key, real64& x) const override;
    bool GetFingerprint(const char* key, dng_fingerprint& print) const override;
    bool Get_toneCurve(const char* key, vx_tone_curve& curve) const override;
    bool Get_piecewiseCurve(const char* key, dng_piecewise_linear& curve) const override;
    bool Get_pointColors(const char* key, vx_point_color_list& list) const override;
    bool Get_colorVariance(const char* key, std::vector<real32>& variance) const override;
    bool Get_redEyeInfo(const char* key, vx_redeye_params& params) const override;
    bool Get_lensBlur(const char* key, vx_lens_blur_params& params) const override;
    bool Get_depthMapInfo(const char* key, vx_depth_map_info& info) const override;
    bool UsesDepthMapInfoStruct() const override { return true; }
    bool Get_aiLook(const char* key, vx_ai_look_params& params) const override;
    bool Get_retouchInfo(const char* key, vx_retouch_params& params) const override;
    bool Get_retouchAreas(const char* key, vx_retouch_params& params, int32 option) const override;
    bool Get_removeAreas(const char* key, vx_retouch_params& params, int32 option) const override;
    bool Get_localCorrection(const char* key, vx_local_correction_list& list) const override;
    bool Get_rangeMaskMapInfo(const char* key, vx_range_mask_map_info& info) const override;
    bool Get_look(const char* key, vx_look_params& look) const override;
    bool Get_reserved(const char*) const override { return false; }
    bool ReadFilters(const char* key, vx_filter_list& filters) const override;
    bool HasFilters(const char* key) const override;
    bool Get_bigTable(const char* key, dng_big_table& table) const override;
    bool Get_embeddedBigTable(const dng_fingerprint& print, dng_big_table& table) const override;

    /// The prefix followed by the key.
    dng_string Path(const char* key) const;

  private:
    bool ReadPointCurve(const char* path, vx_tone_point_list& list) const;
};

/// Flat settings written into one namespace of an XMP object.
class vx_xmp_params_writer : public vx_params_writer
{
  public:
    dng_xmp* fXMP = nullptr;
    const char* fNamespace = nullptr;
    const char* fPrefix = nullptr;

    vx_xmp_params_writer(dng_xmp& xmp, const char* ns, const char* prefix = nullptr,
                         vx_big_table_storage* storage = nullptr)
        : fXMP(&xmp), fNamespace(ns), fPrefix(prefix)
    {
        fBigTableStorage = storage;
    }

    void Remove(const char* key) override;
    void Set_cstring(const char* key, const char* text) override;
    void Set_uint32(const char* key, uint32 value) override;
    void Set_int32(const char* key, int32 value, bool usePlus) override;
    void Set_real64(const char* key, real64 value, uint32 places, bool trim, bool usePlus) override;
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
    void Set_filters(const char* key, const vx_filter_list& filters) override;
    void Set_bigTable(const char* key, const vx_big_table& table) override;

    /// Any big table (image tables are not vx_big_table): its fingerprint
    /// under the key, its text form embedded unless the storage keeps it.
    void Set_bigTable(const char* key, const dng_big_table& table);

    /// Writes a string list as a bag or an ordered sequence.
    void SetStringList(const char* key, const dng_string_list& list, bool bag);

    dng_string Path(const char* key) const;
};

// ---------------------------------------------------------------------------
// Structured values

/// Closes one nested level when destroyed.
class vx_structured_pop
{
  public:
    virtual ~vx_structured_pop() = default;
};

using vx_structured_pop_holder = std::unique_ptr<vx_structured_pop>;

class vx_structured_writer
{
  public:
    virtual ~vx_structured_writer() = default;

    virtual vx_structured_pop* BeginStruct(const char* name) = 0;
    virtual vx_structured_pop* BeginArrayItem(uint32 index) = 0;
    virtual vx_structured_pop* BeginArray(const char* name) = 0;
    virtual void WriteString(const char* name, const dng_string& s) = 0;
    virtual void WriteLocalizedText(const char* name, const dng_local_string& s) = 0;
    virtual void WriteStringList(const char* name, const dng_string_list& list, bool bag) = 0;
    virtual void WriteText(const char* name, const char* text) = 0;
    virtual void WriteReal(const char* name, uint32 places, bool trim, bool usePlus, real64 x);
    virtual void WriteInteger(const char* name, int32 x, bool usePlus);
    virtual void WriteUnsigned(const char* name, uint32 x);
    virtual void WriteReference(const char* name, real64 x) = 0;
    virtual void WriteIdentifier(const char* name, const dng_string& s) = 0;
    virtual void WriteBoolean(const char* name, bool x);
    virtual void WriteBigTable(const char* name, const dng_big_table& table) = 0;
};

class vx_structured_reader
{
  public:
    virtual ~vx_structured_reader() = default;

    virtual bool ReadString(const char* name, dng_string& s) = 0;
    virtual bool ReadLocalizedText(const char* name, dng_local_string& s) = 0;
    virtual bool ReadStringList(const char* name, dng_string_list& list) = 0;
    virtual bool ReadReal(const char* name, real64& x);
    virtual bool ReadInteger(const char* name, int32& x);
    virtual bool ReadUnsigned(const char* name, uint32& x);
    virtual bool ReadBoolean(const char* name, bool& x);
    virtual bool ReadBigTable(const char* name, dng_big_table& table) = 0;
    virtual bool ReadEmbeddedBigTable(const dng_fingerprint& print, dng_big_table& table) = 0;
    virtual bool BeginArray(const char* name, vx_structured_pop_holder& pop) = 0;
    virtual bool BeginStruct(const char* name, vx_structured_pop_holder& pop) = 0;
    virtual uint32 CountArrayItems() = 0;
    virtual bool BeginArrayItem(uint32 index, vx_structured_pop_holder& pop) = 0;
};

/// Removes the last path of its stack when destroyed.
class vx_xmp_path_stack_pop : public vx_structured_pop
{
  public:
    explicit vx_xmp_path_stack_pop(std::vector<dng_string>& stack) : fStack(&stack) {}
    ~vx_xmp_path_stack_pop() override;

  private:
    std::vector<dng_string>* fStack;
};

class vx_xmp_structured_writer : public vx_structured_writer, private dng_uncopyable
{
  public:
    dng_big_table_storage* fTableStorage;
    dng_xmp* fXMP;
    const char* fNamespace;
    std::vector<dng_string> fPathStack;

    vx_xmp_structured_writer(dng_xmp& xmp, const char* ns, const char* rootName,
                             dng_big_table_storage* storage = nullptr);

    vx_structured_pop* BeginStruct(const char* name) override;
    vx_structured_pop* BeginArrayItem(uint32 index) override;
    vx_structured_pop* BeginArray(const char* name) override;
    void WriteString(const char* name, const dng_string& s) override;
    void WriteLocalizedText(const char* name, const dng_local_string& s) override;
    void WriteStringList(const char* name, const dng_string_list& list, bool bag) override;
    void WriteText(const char* name, const char* text) override;
    void WriteReference(const char*, real64) override {}
    void WriteIdentifier(const char*, const dng_string&) override {}
    void WriteBigTable(const char* name, const dng_big_table& table) override;

  private:
    dng_string FieldPath(const char* name) const;
};

class vx_xmp_structured_reader : public vx_structured_reader, private dng_uncopyable
{
  public:
    dng_big_table_storage* fTableStorage;
    dng_abort_sniffer* fSniffer = nullptr;
    const dng_xmp* fXMP;
    const char* fNamespace;
    std::vector<dng_string> fPathStack;

    vx_xmp_structured_reader(const dng_xmp& xmp, const char* ns, const char* rootName,
                             dng_big_table_storage* storage = nullptr);

    bool ReadString(const char* name, dng_string& s) override;
    bool ReadLocalizedText(const char* name, dng_local_string& s) override;
    bool ReadStringList(const char* name, dng_string_list& list) override;
    bool ReadBigTable(const char* name, dng_big_table& table) override;
    bool ReadEmbeddedBigTable(const dng_fingerprint& print, dng_big_table& table) override;
    bool BeginArray(const char* name, vx_structured_pop_holder& pop) override;
    bool BeginStruct(const char* name, vx_structured_pop_holder& pop) override;
    uint32 CountArrayItems() override;
    bool BeginArrayItem(uint32 index, vx_structured_pop_holder& pop) override;

  private:
    dng_string FieldPath(const char* name) const;
};

/// Formats a real as the settings store it: "%0.*f" (with a plus sign for a
/// positive value when asked), then with `trim` trailing zeros and one
/// trailing point removed.
dng_string FormatSettingsReal(real64 x, uint32 places, bool trim, bool usePlus);
