// Drives an arbitrary XMP packet through the develop-settings reader: every
// flat key form (numbers, flags, process version, white balance, tone curves,
// point colours, colour variance, piecewise curves) and the structured
// reader. What is read must satisfy the model's own validity rules, and what
// was read must write back. Only dng_exception may leave a read, and only the
// not-yet-implemented code from a settings block of a later area.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_memory.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

const char* const kNS = kXMP_NS_VXS;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Runs one read of a later-area block: absent is fine, present must say
// "not yet implemented" and nothing else.
template <class F> void LaterBlock(F read)
{
    try
    {
        read();
    }
    catch (const dng_exception& e)
    {
        Check(e.ErrorCode() == dng_error_not_yet_implemented);
    }
}

void ReadEverything(const dng_xmp& xmp)
{
    vx_xmp_params_reader reader(xmp, kNS);

    uint32 version = 0;
    vx_params::ReadProcessVersion(version, reader, true, true);
    Check(vx_params::IsSupportedProcessVersion(version));
    (void)vx_params::GuessProcessVersionFromKeys(reader);
    (void)vx_params::HasAdjustKeys(reader);

    vx_adjust_params record(0);
    for (uint32 c = 0; c < kAdjustCodeCount; ++c)
    {
        int32 v = 0;
        if (reader.Get_int32(vx_adjust_params::AdjustKeyName(c), v))
            record.fValues[c] = v;
        real64 r = 0;
        (void)reader.Get_real64(vx_adjust_params::AdjustKeyName(c), r);
    }
    for (uint32 f = 0; f < kFlagCount; ++f)
    {
        bool b = false;
        if (reader.GetBoolean(AdjustFlagKeyName(f), b))
            record.fFlags[f] = b ? 1 : 0;
    }

    ReadWhiteBalanceKeys(record.fWhiteBalance, reader);
    Check(record.fWhiteBalance.fMode >= 0 && record.fWhiteBalance.fMode <= 10);

    static const char* const kCurves[2] = {"ToneCurve", "ToneCurvePV2012"};
    for (uint32 i = 0; i < 2; ++i)
    {
        for (bool startComplete : {false, true})
        {
            vx_tone_curve curve;
            if (startComplete)
                curve.SetDefault();
            else
                curve.SetEmpty();
            if (reader.Get_toneCurve(kCurves[i], curve))
                Check(curve.SomeValid());
            for (const auto& l : curve.fList)
                Check(l.fCount == 0 || l.IsValid());
            record.SetToneCurve(i, curve);
        }
    }

    vx_point_color_list colors;
    if (reader.Get_pointColors("PointColors", colors))
    {
        Check(colors.fPresent == 1);
        Check(colors.IsValid());
    }
    std::vector<real32> variance;
    (void)reader.Get_colorVariance("ColorVariance", variance);

    dng_piecewise_linear pw;
    if (reader.Get_piecewiseCurve("Curve", pw))
        Check(pw.X.size() >= 2 && pw.X.size() == pw.Y.size());

    dng_fingerprint print;
    (void)reader.GetFingerprint("LookTableDigest", print);

    vx_redeye_params redeye;
    vx_lens_blur_params blur;
    vx_ai_look_params ai;
    vx_local_correction_list corrections;
    vx_retouch_params retouch;
    vx_filter_list filters;
    vx_depth_map_info depth;
    LaterBlock([&] { reader.Get_redEyeInfo("RedEyeInfo", redeye); });
    LaterBlock([&] { reader.Get_lensBlur("LensBlur", blur); });
    LaterBlock([&] { reader.Get_aiLook("AILook", ai); });
    LaterBlock([&] { reader.Get_localCorrection("MaskGroupBasedCorrections", corrections); });
    LaterBlock([&] { reader.Get_retouchInfo("RetouchInfo", retouch); });
    LaterBlock([&] { reader.Get_retouchAreas("RetouchAreas", retouch, 0); });
    LaterBlock([&] { reader.ReadFilters("FilterList", filters); });
    LaterBlock([&] { reader.Get_depthMapInfo("DepthMapInfo", depth); });
    Check(depth.fKind <= 2);
    (void)reader.HasFilters("FilterList");

    // The structured reader over whatever nesting the packet has.
    vx_xmp_structured_reader sr(xmp, kNS, "Look");
    dng_string s;
    (void)sr.ReadString("Name", s);
    vx_structured_pop_holder pop;
    sr.BeginArray("Spots", pop);
    const uint32 count = sr.CountArrayItems();
    for (uint32 i = 1; i <= count && i <= 64; ++i)
    {
        vx_structured_pop_holder item;
        sr.BeginArrayItem(i, item);
        int32 v = 0;
        bool b = false;
        real64 r = 0;
        (void)sr.ReadInteger("SpotType", v);
        (void)sr.ReadBoolean("Enabled", b);
        (void)sr.ReadReal("Radius", r);
    }
    pop.reset();
    Check(sr.fPathStack.size() == 1);

    // What was read writes back.
    dng_xmp out(gDefaultDNGMemoryAllocator);
    vx_xmp_params_writer writer(out, kNS);
    vx_params::WriteProcessVersion(version, writer);
    WriteWhiteBalanceKeys(record.fWhiteBalance, writer, false, 0);
    for (uint32 i = 0; i < 2; ++i)
        if (record.fToneCurve[i])
            writer.Set_curve(kCurves[i], *record.fToneCurve[i], nullptr, nullptr);
    writer.Set_point_colors("PointColors", colors);
    writer.Set_color_variance("ColorVariance", colors);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    static vx_config config;
    gVXConfig = &config;

    dng_host host;
    dng_xmp xmp(gDefaultDNGMemoryAllocator);
    try
    {
        xmp.Parse(host, data, (uint32)size);
    }
    catch (const dng_exception&)
    {
        return 0;
    }
    ReadEverything(xmp);
    return 0;
}
