// Process versions, tone curves, point colours, white balance and size
// requests.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "dng/dng_string_list.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_white_balance.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"

namespace
{

// Installs an engine configuration for one test and removes it afterwards.
class ConfigScope
{
  public:
    explicit ConfigScope(bool install) : fSaved(gVXConfig)
    {
        gVXConfig = install ? &fConfig : nullptr;
    }
    ~ConfigScope() { gVXConfig = fSaved; }
    vx_config fConfig;

  private:
    vx_config* fSaved;
};

// A settings reader over a plain key/value map.
class MapReader : public vx_params_reader
{
  public:
    std::map<std::string, std::string> fValues;

    bool Exists(const char* k) const override { return fValues.count(k) != 0; }
    bool GetString(const char* k, dng_string& s) const override
    {
        auto it = fValues.find(k);
        if (it == fValues.end())
            return false;
        s.Set(it->second.c_str());
        return true;
    }
    bool Get_int32(const char* k, int32& x) const override
    {
        auto it = fValues.find(k);
        int v = 0;
        if (it == fValues.end() || std::sscanf(it->second.c_str(), "%d", &v) != 1)
            return false;
        x = v;
        return true;
    }
    bool GetStringList(const char*, dng_string_list&) const override { return false; }
    bool GetBoolean(const char*, bool&) const override { return false; }
    bool Get_uint32(const char*, uint32&) const override { return false; }
    bool Get_real64(const char*, real64&) const override { return false; }
    bool GetFingerprint(const char*, dng_fingerprint&) const override { return false; }
    bool Get_toneCurve(const char*, vx_tone_curve&) const override { return false; }
    bool Get_piecewiseCurve(const char*, dng_piecewise_linear&) const override { return false; }
    bool Get_pointColors(const char*, vx_point_color_list&) const override { return false; }
    bool Get_colorVariance(const char*, std::vector<real32>&) const override { return false; }
    bool Get_redEyeInfo(const char*, vx_redeye_params&) const override { return false; }
    bool Get_lensBlur(const char*, vx_lens_blur_params&) const override { return false; }
    bool Get_depthMapInfo(const char*, vx_depth_map_info&) const override { return false; }
    bool UsesDepthMapInfoStruct() const override { return true; }
    bool Get_aiLook(const char*, vx_ai_look_params&) const override { return false; }
    bool Get_retouchInfo(const char*, vx_retouch_params&) const override { return false; }
    bool Get_retouchAreas(const char*, vx_retouch_params&, int32) const override { return false; }
    bool Get_removeAreas(const char*, vx_retouch_params&, int32) const override { return false; }
    bool Get_localCorrection(const char*, vx_local_correction_list&) const override
    {
        return false;
    }
    bool Get_rangeMaskMapInfo(const char*, vx_range_mask_map_info&) const override { return false; }
    bool Get_look(const char*, vx_look_params&) const override { return false; }
    bool Get_reserved(const char*) const override { return false; }
    bool ReadFilters(const char*, vx_filter_list&) const override { return false; }
    bool HasFilters(const char*) const override { return false; }
    bool Get_bigTable(const char*, dng_big_table&) const override { return false; }
    bool Get_embeddedBigTable(const dng_fingerprint&, dng_big_table&) const override
    {
        return false;
    }
};

// A settings writer that records what it was told.
class MapWriter : public vx_text_printer
{
  public:
    std::map<std::string, std::string> fValues;
    std::vector<std::string> fRemoved;

    void Remove(const char* k) override
    {
        fValues.erase(k);
        fRemoved.push_back(k);
    }
    void Set_cstring(const char* k, const char* t) override { fValues[k] = t; }
    void Set_uint32(const char* k, uint32 v) override { fValues[k] = std::to_string(v); }
    void Set_int32(const char* k, int32 v, bool plus) override
    {
        fValues[k] = (plus && v > 0 ? "+" : "") + std::to_string(v);
    }
    void PrintLine(const char*) override {}
    real64 AdvanceLine() override { return 0.0; }
};

// ---------------------------------------------------------------------------

struct snap_case
{
    uint32 in;
    uint32 out;
};

TEST(ProcessVersions, Snapping)
{
    ConfigScope config(true);
    const snap_case cases[] = {
        {0xFFFFFFFF, 0x05000000},
        {0x04000000, 0x05000000},
        {0x05000000, 0x05000000},
        {0x05090000, 0x05070000},
        {0x06080000, 0x06070000},
        {0x09090000, 0x06070000},
        {0x0A000001, 0x0A000000},
        {0x0C000000, 0x0B000000},
        {0x0F030000, 0x0B000000},
        {0x0F040000, 0x0F040000},
        {0x0F050000, 0x0F040000},
        {0x20000000, 0x0F040000},
        // The last value of each band.
        {0x0506FFFF, 0x05000000},
        {0x0606FFFF, 0x05070000},
        {0x09FFFFFF, 0x06070000},
        {0x0AFFFFFF, 0x0A000000},
        {0x0F03FFFF, 0x0B000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vx_params::MakeSupportedVersion(c.in), c.out) << std::hex << c.in;
    const std::vector<uint32> all = vx_params::SupportedProcessVersions();
    const std::vector<uint32> expected = {0x05000000, 0x05070000, 0x06070000,
                                          0x0A000000, 0x0B000000, 0x0F040000};
    EXPECT_EQ(all, expected);
    for (uint32 v : expected)
        EXPECT_TRUE(vx_params::IsSupportedProcessVersion(v));
    EXPECT_FALSE(vx_params::IsSupportedProcessVersion(0x06060000));
}

struct generation_case
{
    uint32 version;
    uint32 generation;
    uint32 year;
};

TEST(ProcessVersions, GenerationsAndYears)
{
    const generation_case cases[] = {
        {0xFFFFFFFF, 1, 2003}, {0x00000000, 1, 2003}, {0x05000000, 1, 2003}, {0x05070000, 2, 2010},
        {0x06060000, 2, 2010}, {0x06070000, 3, 2012}, {0x0A000000, 4, 2017}, {0x0B000000, 5, 2018},
        {0x0F030000, 5, 2018}, {0x0F040000, 6, 2023}, {0x10000000, 6, 2023},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(vx_params::ProcessGeneration(c.version), c.generation) << std::hex << c.version;
        EXPECT_EQ(vx_params::ProcessVersionYear(c.version), c.year) << std::hex << c.version;
    }
    const std::pair<uint32, uint32> years[] = {
        {2000, 0x05000000}, {2010, 0x05070000}, {2011, 0x05070000},
        {2012, 0x06070000}, {2016, 0x06070000}, {2017, 0x0A000000},
        {2022, 0x0B000000}, {2023, 0x0F040000}, {2040, 0x0F040000}};
    for (const auto& y : years)
    {
        uint32 v = 0;
        vx_params::SetProcessVersionFromYear(v, y.first);
        EXPECT_EQ(v, y.second) << y.first;
    }
    uint32 v = 0;
    vx_params::SetProcessGeneration(v, 3);
    EXPECT_EQ(v, 0x06070000u);
    vx_params::SetProcessGeneration(v, 9);
    EXPECT_EQ(v, 0x0F040000u);
}

struct read_case
{
    const char* text; // null: key absent
    bool makeSupported;
    uint32 expected;
};

TEST(ProcessVersions, ReadingTheKey)
{
    ConfigScope config(true);
    config.fConfig.fNewestProcessVersion = 0x0B000000;
    const read_case cases[] = {
        {"6.6", false, 0x06070000},       {"11.0", false, 0x0B000000},
        {"15.4.1", false, 0x0F040100},    {"15.4.1", true, 0x0F040000},
        {"300.2", false, 0xFF020000},     {"  5.7  ", false, 0x05070000},
        {"   ", false, 0x0B000000},       {"abc", false, 0x0B000000},
        {"1.2.3.4.5", false, 0x0B000000}, {"7", false, 0x07000000},
    };
    for (const auto& c : cases)
    {
        MapReader reader;
        reader.fValues["ProcessVersion"] = c.text;
        uint32 v = 0;
        EXPECT_TRUE(vx_params::ReadProcessVersion(v, reader, false, c.makeSupported)) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
    }

    MapReader legacy;
    legacy.fValues["RenderVersion"] = "5.7";
    uint32 v = 0;
    EXPECT_TRUE(vx_params::ReadProcessVersion(v, legacy, false, false));
    EXPECT_EQ(v, 0x05070000u);

    MapReader none;
    v = 123;
    EXPECT_FALSE(vx_params::ReadProcessVersion(v, none, false, false));
    EXPECT_EQ(v, 123u);
    EXPECT_FALSE(vx_params::ReadProcessVersion(v, none, true, false));
    EXPECT_EQ(v, 0x05000000u);
}

TEST(ProcessVersions, WithoutConfiguration)
{
    ConfigScope config(false);
    uint32 v = 0;
    EXPECT_EQ(vx_params::CurrentProcessVersion(v), 0x0F040000u);
    auto expectMessage = [](auto fn, const char* message)
    {
        try
        {
            fn();
            ADD_FAILURE() << "no exception for " << message;
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), dng_error_unknown);
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    };
    expectMessage([] { vx_params::MakeSupportedVersion(0x05070000); },
                  "MakeSupportedVersion called without VX config");
    expectMessage([&] { vx_params::SetCurrent(v); }, "Bad VX config in SetCurrent");
    expectMessage([] { vx_params::IsCurrentOrNewer(0x05070000); },
                  "Bad VX config in IsCurrentOrNewer");
    expectMessage([] { vx_params::CheckInternalTable(); },
                  "Called CheckInternalTable without valid VX config");
    // A malformed key falls back to the current version, which needs the
    // configuration too.
    MapReader reader;
    reader.fValues["ProcessVersion"] = "x";
    expectMessage([&] { vx_params::ReadProcessVersion(v, reader, false, false); },
                  "Bad VX config in SetCurrent");
}

TEST(ProcessVersions, CurrentTests)
{
    ConfigScope config(true);
    EXPECT_FALSE(vx_params::IsCurrentOrNewer(0xFFFFFFFF));
    EXPECT_TRUE(vx_params::IsCurrentOrNewer(0x0F040000));
    EXPECT_FALSE(vx_params::IsCurrentOrNewer(0x0B000000));
    EXPECT_TRUE(vx_params::IsCurrent(0x0F040000));
    config.fConfig.fNewestProcessVersion = 0x04000000;
    EXPECT_THROW(vx_params::CheckInternalTable(), dng_exception);
}

TEST(ProcessVersions, WritingAndGuessing)
{
    const std::pair<uint32, const char*> cases[] = {{0x05000000, "5.0"},   {0x05070000, "5.7"},
                                                    {0x0A000000, "10.0"},  {0x0F040000, "15.4"},
                                                    {0x05070100, "5.7.1"}, {0x05070001, "5.7.0.1"}};
    for (const auto& c : cases)
    {
        MapWriter w;
        vx_params::WriteProcessVersion(c.first, w);
        EXPECT_EQ(w.fValues["ProcessVersion"], c.second);
    }
    MapWriter w;
    w.fValues["ProcessVersion"] = "5.7";
    vx_params::WriteProcessVersion(0xFFFFFFFF, w);
    EXPECT_EQ(w.fValues.count("ProcessVersion"), 0u);
    vx_params::WriteSettingsVersion(w, "Version");
    EXPECT_EQ(w.fValues["Version"], "18.0");

    EXPECT_EQ(vx_params::ParseVersionText(""), 0xFFFFFFFFu);
    EXPECT_EQ(vx_params::ParseVersionText("7"), 0x07000000u);

    MapReader r;
    EXPECT_EQ(vx_params::GuessProcessVersionFromKeys(r), 0x0F040000u);
    r.fValues["Exposure"] = "+0.5";
    EXPECT_EQ(vx_params::GuessProcessVersionFromKeys(r), 0x05070000u);
    r.fValues["FillLight"] = "10";
    EXPECT_EQ(vx_params::GuessProcessVersionFromKeys(r), 0x05000000u);
}

TEST(ProcessVersions, DigestLine)
{
    ConfigScope config(true);
    dng_md5_direct_printer md5;
    vx_params::PrintProcessVersion(0x05070000, md5);
    // MD5 of the text "ProcessVersion 84344832", computed with Python's
    // hashlib.
    EXPECT_STREQ(dng_xmp::EncodeFingerprint(md5.Result()).Get(),
                 "6516B23D3CBF0181A8E196D0A8C05201");
}

// ---------------------------------------------------------------------------
// Tone curves

vx_tone_point_list Points(std::initializer_list<std::pair<int32, int32>> pts)
{
    vx_tone_point_list l;
    for (const auto& p : pts)
        l.Add(p.first, p.second);
    return l;
}

TEST(ToneCurves, PointListValidity)
{
    const struct
    {
        const char* name;
        vx_tone_point_list list;
        bool valid;
    } cases[] = {
        {"identity", Points({{0, 0}, {255, 255}}), true},
        {"one point", Points({{0, 0}}), false},
        {"repeated input", Points({{0, 0}, {128, 100}, {128, 140}, {255, 255}}), false},
        {"decreasing input", Points({{0, 0}, {200, 100}, {100, 140}}), false},
        {"input 500", Points({{0, 0}, {500, 255}}), true},
        {"input 600", Points({{0, 0}, {600, 255}}), false},
        {"negative output", Points({{0, -1}, {255, 255}}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.list.IsValid(), c.valid) << c.name;

    vx_tone_point_list full;
    for (int32 i = 0; i < 20; ++i)
        full.Add(i * 10, i * 10);
    EXPECT_TRUE(full.IsValid());
    EXPECT_FALSE(full.Add(300, 300));
}

TEST(ToneCurves, SlotsOfTheRecord)
{
    vx_adjust_params r(1);
    r.fProcessVersion = 0x05070000;
    EXPECT_EQ(&r.ToneCurve(2), r.fToneCurve[0].get());
    r.fProcessVersion = 0x06070000;
    EXPECT_EQ(&r.ToneCurve(2), r.fToneCurve[1].get());
    r.fProcessVersion = 0xFFFFFFFF;
    EXPECT_EQ(&r.ToneCurve(2), r.fToneCurve[0].get());

    // Equal standard curves share one object across records.
    const vx_adjust_params other(1);
    EXPECT_EQ(r.fToneCurve[0], other.fToneCurve[0]);

    // Storing an equal set keeps the shared object.
    const vx_tone_curve_ptr before = r.fToneCurve[1];
    vx_tone_curve same = *before;
    r.SetToneCurve(1, same);
    EXPECT_EQ(r.fToneCurve[1], before);

    vx_tone_curve invalid;
    for (auto& l : invalid.fList)
        l = Points({{0, 0}, {128, 128}, {128, 200}, {255, 255}});
    r.SetToneCurve(1, invalid);
    EXPECT_FALSE(r.fToneCurve[1]);
    EXPECT_THROW(r.ToneCurve(1), dng_exception);
    vx_tone_curve copy;
    copy.SetDefault();
    r.ToneCurveCopy(copy, 1);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_FALSE(r.HasToneCurve(1));

    vx_tone_curve custom;
    custom.SetDefault();
    custom.fList[0] = Points({{0, 10}, {128, 140}, {255, 250}});
    r.SetToneCurve(1, custom);
    EXPECT_TRUE(r.IsToneCurveComplete(1));
    EXPECT_FALSE(r.ToneCurvesEqual(other, 1));
    r.ResetToneCurves(1);
    EXPECT_TRUE(r.ToneCurvesEqual(other, 1));
}

// ---------------------------------------------------------------------------
// Point colours

vx_point_color_entry GoodEntry()
{
    vx_point_color_entry e;
    e.fSrcHue = 2.0f;
    e.fSrcSat = 0.5f;
    e.fSrcLum = 0.2f;
    e.fHueShift = 0.1f;
    e.fRangeAmount = 0.5f;
    e.fHueRange = {0.0f, 0.2f, 0.8f, 1.0f};
    e.fSatRange = {0.0f, 0.3f, 0.7f, 1.0f};
    e.fLumRange = {0.0f, 0.3f, 0.7f, 1.0f};
    return e;
}

TEST(PointColors, EntryValidity)
{
    EXPECT_TRUE(vx_point_color_list::IsValidEntry(GoodEntry()));
    const struct
    {
        const char* name;
        void (*change)(vx_point_color_entry&);
    } bad[] = {
        {"hue above 6", [](vx_point_color_entry& e) { e.fSrcHue = 6.5f; }},
        {"shift above 1", [](vx_point_color_entry& e) { e.fLumShift = 1.5f; }},
        {"variance below -1", [](vx_point_color_entry& e) { e.fVariance = -1.5f; }},
        {"range amount", [](vx_point_color_entry& e) { e.fRangeAmount = 2.0f; }},
        {"range not increasing", [](vx_point_color_entry& e) { e.fHueRange.fLowerFull = 0.9f; }},
        {"saturation outside full range",
         [](vx_point_color_entry& e) {
             e.fSatRange = {0.0f, 0.6f, 0.9f, 1.0f};
         }},
        // 0.2 linear is about 0.48 in sRGB, above the full range.
        {"encoded luminance outside",
         [](vx_point_color_entry& e) {
             e.fLumRange = {0.0f, 0.1f, 0.3f, 1.0f};
         }},
        {"NaN", [](vx_point_color_entry& e) { e.fSrcSat = NAN; }},
    };
    for (const auto& b : bad)
    {
        vx_point_color_entry e = GoodEntry();
        b.change(e);
        EXPECT_FALSE(vx_point_color_list::IsValidEntry(e)) << b.name;
        vx_point_color_list list;
        list.Add(e);
        EXPECT_EQ(list.Count(), 0u) << b.name;
    }
}

TEST(PointColors, ListOperations)
{
    vx_point_color_list list;
    EXPECT_FALSE(list.IsValid());
    EXPECT_TRUE(list.IsNeutral());
    list.Add(GoodEntry());
    EXPECT_EQ(list.fPresent, 1);
    EXPECT_TRUE(list.IsValid());
    EXPECT_FALSE(list.IsNeutral());

    vx_point_color_entry e = GoodEntry();
    e.fHueShift = 0.8f;
    list.Add(e);
    list.ScaleEntry(1, 2.0);
    EXPECT_FLOAT_EQ(list.fEntries[1].fHueShift, 1.0f);
    list.ScaleEntry(0, 0.5);
    EXPECT_FLOAT_EQ(list.fEntries[0].fHueShift, 0.05f);

    vx_point_color_entry zero = GoodEntry();
    zero.fHueShift = 0.0f;
    list.Add(zero);
    list.ScaleEntry(2, 3.0);
    EXPECT_TRUE(vx_point_color_list::EntriesEqual(list.fEntries[2], zero));

    vx_point_color_list other = list;
    EXPECT_TRUE(other == list);
    other.fEntries[2].fLumRange.fUpperZero = 0.9f;
    EXPECT_FALSE(other == list);

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.fPresent, 1);
}

// ---------------------------------------------------------------------------
// White balance

TEST(WhiteBalance, TemperatureTintRoundTrip)
{
    const dng_xy_point d50 = D50_xy_coord();
    // A cold white with a strong green tint lands outside the chromaticity
    // triangle (x + y > 1); reading it back clamps it into the triangle, so
    // only real chromaticities are expected to return.
    int32 checked = 0;
    for (int32 t : {2000, 2850, 4000, 5000, 5500, 6500, 7500, 10000, 20000, 50000})
    {
        for (int32 n : {-150, -40, -10, 0, 10, 75, 150})
        {
            const dng_xy_point xy = TemperatureTintToXY(t, n, false, d50);
            if (xy.x + xy.y >= 1.0)
                continue;
            ++checked;
            int32 t2 = 0, n2 = 0;
            XYToTemperatureTint(xy, t2, n2, false, d50);
            EXPECT_LE(std::abs(t2 - t), 1) << t << "/" << n;
            EXPECT_LE(std::abs(n2 - n), 0.1) << t << "/" << n;
        }
    }
    EXPECT_GE(checked, 60);
}

TEST(WhiteBalance, ModesAndNames)
{
    for (int32 m = 0; m <= 8; ++m)
        EXPECT_EQ(WhiteBalanceModeFromName(WhiteBalanceModeName(m)), m);
    EXPECT_STREQ(WhiteBalanceModeName(9), "As Shot");
    EXPECT_EQ(WhiteBalanceModeName(10), nullptr);
    EXPECT_EQ(WhiteBalanceModeFromName("daylight"), 10);
    EXPECT_EQ(WhiteBalanceModeFromName(nullptr), 10);

    vx_white_balance wb;
    SetWhiteBalanceMode(wb, kWB_Custom, dng_xy_point(0.31, 0.33));
    SetWhiteBalanceMode(wb, kWB_Custom, dng_xy_point());
    EXPECT_EQ(wb.fXY, dng_xy_point(0.31, 0.33));
    SetWhiteBalanceMode(wb, kWB_Daylight, dng_xy_point());
    EXPECT_EQ(wb.fLastCustomXY, dng_xy_point(0.31, 0.33));
    SetWhiteBalanceMode(wb, kWB_Custom, dng_xy_point());
    EXPECT_EQ(wb.fXY, dng_xy_point(0.31, 0.33));
    wb.fProfileDigest.data[3] = 1;
    SetWhiteBalanceMode(wb, kWB_NotGiven, dng_xy_point(0.3, 0.3));
    EXPECT_EQ(wb, (vx_white_balance{kWB_NotGiven, {}, {}, {}}));

    // Presets sit on the temperature slider's steps.
    const dng_xy_point daylight = StandardIlluminantWhiteXY(kWB_Daylight);
    int32 t = 0, n = 0;
    XYToTemperatureTint(daylight, t, n, false, D50_xy_coord());
    EXPECT_EQ(t % 50, 0);
    EXPECT_FALSE(StandardIlluminantWhiteXY(kWB_Custom).IsValid());
}

TEST(WhiteBalance, CustomAndIncrementalForms)
{
    vx_white_balance wb;
    SetIncrementalTempTint(wb, 20, -10);
    EXPECT_EQ(wb.fMode, kWB_Custom);
    int32 t = 0, n = 0;
    EXPECT_TRUE(GetIncrementalTempTint(wb, t, n));
    EXPECT_EQ(t, 20);
    EXPECT_EQ(n, -10);

    const char* name = nullptr;
    GetWhiteBalanceTempTint(wb, name, t, n, false, nullptr);
    EXPECT_STREQ(name, "Custom");
    EXPECT_EQ(t, Round_int32(LocalAmountToTemperature(20)));

    vx_white_balance shot;
    EXPECT_TRUE(GetIncrementalTempTint(shot, t, n));
    EXPECT_EQ(t, 0);
    GetWhiteBalanceTempTint(shot, name, t, n, false, nullptr);
    EXPECT_EQ(t, -999999); // no xy

    vx_white_balance day;
    SetWhiteBalanceMode(day, kWB_Daylight, StandardIlluminantWhiteXY(kWB_Daylight));
    GetWhiteBalanceTempTint(day, name, t, n, true, nullptr);
    EXPECT_STREQ(name, "Custom");
    GetWhiteBalanceTempTint(day, name, t, n, false, nullptr);
    EXPECT_STREQ(name, "Daylight");

    // Blending halfway between 0/0 and 40/20 moves towards the other side.
    vx_white_balance a, b;
    SetIncrementalTempTint(a, 0, 0);
    SetIncrementalTempTint(b, 40, 20);
    BlendWhiteBalance(a, b, nullptr, 1.0);
    EXPECT_TRUE(GetIncrementalTempTint(a, t, n));
    EXPECT_EQ(t, 40);
    EXPECT_EQ(n, 20);
    SetIncrementalTempTint(a, 0, 0);
    BlendWhiteBalance(a, b, nullptr, 0.5);
    GetIncrementalTempTint(a, t, n);
    EXPECT_EQ(t, 20);
    EXPECT_EQ(n, 10);

    // From 50/-20 towards 40/20 at full and half amount: the look's offset
    // saturates towards the range end instead of adding linearly.
    struct blend_case
    {
        int32 bt, bn;
        real64 amount;
        int32 t, n;
    };
    for (const blend_case& c : {blend_case{50, -20, 1.0, 79, 0}, blend_case{50, -20, 0.5, 67, -10},
                                blend_case{-60, 30, 1.0, -20, 48}})
    {
        SetIncrementalTempTint(a, c.bt, c.bn);
        BlendWhiteBalance(a, b, nullptr, c.amount);
        GetIncrementalTempTint(a, t, n);
        EXPECT_EQ(t, c.t) << c.bt << "/" << c.bn << " x" << c.amount;
        EXPECT_EQ(n, c.n) << c.bt << "/" << c.bn << " x" << c.amount;
    }
}

TEST(WhiteBalance, ReadingKeys)
{
    const dng_xy_point d50 = D50_xy_coord();
    {
        MapReader r;
        r.fValues = {{"Temperature", "5500"}, {"Tint", "+10"}};
        vx_white_balance wb;
        ReadWhiteBalanceKeys(wb, r);
        EXPECT_EQ(wb.fMode, kWB_Custom);
        EXPECT_EQ(wb.fXY, TemperatureTintToXY(5500, 10, false, d50));
        r.fValues["WhiteBalance"] = "Daylight";
        vx_white_balance wb2;
        ReadWhiteBalanceKeys(wb2, r);
        EXPECT_EQ(wb2.fMode, kWB_Daylight);
        EXPECT_EQ(wb2.fXY, wb.fXY);
    }
    {
        MapReader r;
        r.fValues = {{"IncrementalTemperature", "-20"}, {"IncrementalTint", "+5"}};
        vx_white_balance wb;
        ReadWhiteBalanceKeys(wb, r);
        EXPECT_EQ(wb.fXY, TemperatureTintToXY(-20, 5, true, d50));

        // A named mode next to incremental keys alone is taken with a zero
        // xy, so an As Shot block written incrementally reads back without
        // an xy; Custom falls back to the xy just read.
        r.fValues["WhiteBalance"] = "As Shot";
        vx_white_balance shot;
        ReadWhiteBalanceKeys(shot, r);
        EXPECT_EQ(shot.fMode, kWB_AsShot);
        EXPECT_FALSE(shot.fXY.IsValid());
        r.fValues["WhiteBalance"] = "Custom";
        vx_white_balance custom;
        ReadWhiteBalanceKeys(custom, r);
        EXPECT_EQ(custom.fMode, kWB_Custom);
        EXPECT_EQ(custom.fXY, TemperatureTintToXY(-20, 5, true, d50));
    }
    {
        MapReader r;
        r.fValues = {{"Temperature", "4000"}, {"IncrementalTint", "50"}};
        vx_white_balance wb;
        ReadWhiteBalanceKeys(wb, r);
        EXPECT_EQ(wb.fXY,
                  TemperatureTintToXY(4000, Round_int32(LocalAmountToTint(50)), false, d50));
    }
    {
        MapReader r;
        r.fValues = {{"WhiteBalance", "Moonlight"}};
        vx_white_balance wb;
        SetWhiteBalanceMode(wb, kWB_Shade, dng_xy_point(0.3, 0.31));
        const vx_white_balance before = wb;
        ReadWhiteBalanceKeys(wb, r);
        EXPECT_EQ(wb, before);
        r.fValues["WhiteBalance"] = "Auto";
        ReadWhiteBalanceKeys(wb, r);
        EXPECT_EQ(wb.fMode, kWB_Auto);
        EXPECT_FALSE(wb.fXY.IsValid());
    }
}

TEST(WhiteBalance, WritingKeys)
{
    {
        vx_white_balance shot;
        MapWriter w;
        WriteWhiteBalanceKeys(shot, w, true, 0);
        EXPECT_EQ(w.fValues["WhiteBalance"], "As Shot");
        EXPECT_EQ(w.fValues["IncrementalTemperature"], "0");
        EXPECT_EQ(w.fValues["IncrementalTint"], "0");
        EXPECT_NE(std::find(w.fRemoved.begin(), w.fRemoved.end(), "Temperature"), w.fRemoved.end());
    }
    {
        vx_white_balance day;
        SetWhiteBalanceMode(day, kWB_Daylight, StandardIlluminantWhiteXY(kWB_Daylight));
        MapWriter w;
        WriteWhiteBalanceKeys(day, w, true, 0);
        EXPECT_EQ(w.fValues["WhiteBalance"], "Custom");
    }
    {
        vx_white_balance wb;
        SetWhiteBalanceMode(wb, kWB_Auto, TemperatureTintToXY(5000, 12, false, D50_xy_coord()));
        MapWriter w;
        WriteWhiteBalanceKeys(wb, w, false, 0);
        EXPECT_EQ(w.fValues["Temperature"], "5000");
        EXPECT_EQ(w.fValues["Tint"], "+12");
        EXPECT_EQ(w.fValues["AutoWhiteVersion"], "134348800");
        MapWriter quiet;
        WriteWhiteBalanceKeys(wb, quiet, false, 2);
        EXPECT_EQ(quiet.fValues.count("WhiteBalance"), 0u);
        EXPECT_EQ(quiet.fValues["Temperature"], "5000");
    }
    {
        vx_white_balance none;
        none.fMode = kWB_NotGiven;
        MapWriter w;
        WriteWhiteBalanceKeys(none, w, false, 0);
        EXPECT_TRUE(w.fValues.empty());
        EXPECT_TRUE(w.fRemoved.empty());
    }
}

TEST(WhiteBalance, TransferWithoutNegative)
{
    vx_white_balance dst, src;
    SetWhiteBalanceMode(dst, kWB_Custom, dng_xy_point(0.31, 0.33));
    SetWhiteBalanceMode(src, kWB_Custom, dng_xy_point(0.35, 0.36));
    TransferWhiteBalance(dst, src, false, -999999, -999999, nullptr);
    EXPECT_EQ(dst.fXY, dng_xy_point(0.35, 0.36));
    EXPECT_EQ(dst.fLastCustomXY, dng_xy_point(0.31, 0.33));
    src.fMode = kWB_Auto;
    TransferWhiteBalance(dst, src, false, -999999, -999999, nullptr);
    EXPECT_EQ(dst.fMode, kWB_Auto);
    EXPECT_FALSE(dst.fXY.IsValid());
}

// ---------------------------------------------------------------------------
// Size requests

TEST(SizeRequest, Normalisation)
{
    const struct
    {
        const char* name;
        void (*setup)(vx_size_request&);
        void (*check)(const vx_size_request&);
    } cases[] = {
        {"defaults stay", [](vx_size_request&) {},
         [](const vx_size_request& r)
         {
             EXPECT_EQ(r, vx_size_request());
             EXPECT_EQ(r.fValue1, 1000.0);
         }},
        {"pixel count 0", [](vx_size_request& r) { r.fPixelCount = 0; },
         [](const vx_size_request& r) { EXPECT_EQ(r.fPixelCount, 5000000u); }},
        {"pixel count above the limit", [](vx_size_request& r) { r.fPixelCount = 1ull << 40; },
         [](const vx_size_request& r) { EXPECT_EQ(r.fPixelCount, 1000000u); }},
        {"resolution 5000", [](vx_size_request& r) { r.fResolution = 5000; },
         [](const vx_size_request& r) { EXPECT_EQ(r.fResolution, 999.0); }},
        {"resolution -1", [](vx_size_request& r) { r.fResolution = -1; },
         [](const vx_size_request& r) { EXPECT_EQ(r.fResolution, 300.0); }},
        {"percentage 1500", [](vx_size_request& r) { r.fPercentage = 1500; },
         [](const vx_size_request& r) { EXPECT_EQ(r.fPercentage, 999.9); }},
        {"mode 7", [](vx_size_request& r) { r.fMode = 7; },
         [](const vx_size_request& r) { EXPECT_EQ(r.fMode, 0u); }},
        {"bad units",
         [](vx_size_request& r)
         {
             r.fSizeUnit = 9;
             r.fResolutionUnit = 1;
         },
         [](const vx_size_request& r)
         {
             EXPECT_EQ(r.fSizeUnit, 1);
             EXPECT_EQ(r.fResolutionUnit, 2);
         }},
        {"long side",
         [](vx_size_request& r)
         {
             r.fMode = 2;
             r.fValue1 = 3000;
             r.fValue2 = 2000;
         },
         [](const vx_size_request& r) { EXPECT_EQ(r.fValue2, 3000.0); }},
        {"pixels rounded and limited",
         [](vx_size_request& r)
         {
             r.fValue1 = 1234.5;
             r.fValue2 = 70000;
         },
         [](const vx_size_request& r)
         {
             EXPECT_EQ(r.fValue1, 1235.0);
             EXPECT_EQ(r.fValue2, 65000.0);
         }},
        {"value 2 zero takes value 1",
         [](vx_size_request& r)
         {
             r.fValue1 = 640;
             r.fValue2 = 0;
         },
         [](const vx_size_request& r) { EXPECT_EQ(r.fValue2, 640.0); }},
        {"inches at 300 per inch, large",
         [](vx_size_request& r)
         {
             r.fSizeUnit = 2;
             r.fValue1 = 500;
         },
         [](const vx_size_request& r) { EXPECT_NEAR(r.fValue1, 65000.0 / 300.0, 1e-9); }},
        {"inches at 300 per inch, small",
         [](vx_size_request& r)
         {
             r.fSizeUnit = 2;
             r.fValue1 = 0.001;
         },
         [](const vx_size_request& r) { EXPECT_NEAR(r.fValue1, 1.0 / 300.0, 1e-12); }},
        {"centimetres at 300 per inch",
         [](vx_size_request& r)
         {
             r.fSizeUnit = 3;
             r.fValue1 = 900;
             r.fValue2 = 0.0001;
         },
         [](const vx_size_request& r)
         {
             EXPECT_NEAR(r.fValue1, 65000.0 * 2.54 / 300.0, 1e-9);
             EXPECT_NEAR(r.fValue2, 2.54 / 300.0, 1e-12);
         }},
        {"inches at 100 per centimetre",
         [](vx_size_request& r)
         {
             r.fSizeUnit = 2;
             r.fResolutionUnit = 3;
             r.fResolution = 100;
             r.fValue1 = 900;
         },
         [](const vx_size_request& r) { EXPECT_NEAR(r.fValue1, 65000.0 / 254.0, 1e-9); }},
        {"centimetres at 10 per inch, capped",
         [](vx_size_request& r)
         {
             r.fSizeUnit = 3;
             r.fResolution = 10;
             r.fValue1 = 5000;
         },
         [](const vx_size_request& r) { EXPECT_EQ(r.fValue1, 999.999); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vx_size_request r;
        InitSizeRequest(r);
        c.setup(r);
        NormalizeSizeRequest(r, 1000000);
        c.check(r);
    }
}

TEST(SizeRequest, Equality)
{
    vx_size_request a, b;
    b.fValue1 = 2000;
    b.fMode = 3;
    EXPECT_EQ(a, b); // resize off: sizes do not matter
    a.fResize = b.fResize = 1;
    EXPECT_NE(a, b);
    b.fMode = 0;
    EXPECT_NE(a, b);
    b.fValue1 = 1000;
    EXPECT_EQ(a, b);
    a.fMode = b.fMode = 2;
    b.fValue2 = 5;
    EXPECT_EQ(a, b); // long side compares value 1 only
    a.fMode = b.fMode = 5;
    b.fValue1 = 7;
    EXPECT_EQ(a, b);
    b.fPercentage = 50;
    EXPECT_NE(a, b);
    b = a;
    b.fResolution = 240;
    EXPECT_NE(a, b);
    b = a;
    b.fReserved = 1;
    EXPECT_NE(a, b);
}

} // namespace
