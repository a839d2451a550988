// The settings record and its crop, output-option and render-option members.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_xmp.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/settings/vx_params.h"
#include "vx_sdk/source/settings/vx_params_io.h"
#include "xmp/toolkit/public/include/XMP_Const.h"

namespace
{

const char* const kNS = kXMP_NS_VXS;

vx_crop_params Crop(real64 t, real64 l, real64 b, real64 r, real64 angle = 0.0)
{
    vx_crop_params c;
    c.fTop = t;
    c.fLeft = l;
    c.fBottom = b;
    c.fRight = r;
    c.fAngle = angle;
    return c;
}

TEST(CropSettings, Validity)
{
    struct
    {
        const char* name;
        vx_crop_params crop;
        uint8 unitSquare;
        uint8 unbounded;
        bool valid;
    } cases[] = {
        {"zero crop", Crop(0, 0, 0, 0), 1, 0, false},
        {"full image", Crop(0, 0, 1, 1), 1, 0, true},
        {"flat but wide", Crop(0.5, 0.1, 0.5, 0.9), 1, 0, true},
        {"angle 45.0000004", Crop(0, 0, 1, 1, 45.0000004), 1, 0, true},
        {"angle 45.000001", Crop(0, 0, 1, 1, 45.000001), 1, 0, false},
        {"angle -45", Crop(0, 0, 1, 1, -45.0), 1, 0, true},
        {"outside the unit square", Crop(-0.1, 0, 1, 1), 1, 0, false},
        {"half outside allowed", Crop(-0.5, 0, 1.5, 1), 0, 0, true},
        {"beyond half", Crop(-0.500001, 0, 1, 1), 0, 0, false},
        {"unbounded", Crop(-7, -3, 9, 4), 0, 1, true},
        {"unbounded ignored inside the square", Crop(-7, -3, 9, 4), 1, 1, false},
        {"NaN edge", Crop(NAN, 0, 1, 1), 1, 0, false},
    };
    for (auto& c : cases)
    {
        c.crop.fConstrainToUnitSquare = c.unitSquare;
        c.crop.fUnbounded = c.unbounded;
        EXPECT_EQ(c.crop.IsValid(), c.valid) << c.name;
    }
}

TEST(CropSettings, ComparisonAndOrdering)
{
    vx_crop_params a = Crop(0.1, 0.1, 0.9, 0.9, 10.0000001),
                   b = Crop(0.1, 0.1, 0.9, 0.9, 10.0000004);
    EXPECT_EQ(a, b);
    b.fAngle = 10.0000006;
    EXPECT_NE(Crop(0.1, 0.1, 0.9, 0.9, 10.0000004), b);
    a.fWidth = 3.0001;
    b = a;
    b.fWidth = 3.0004;
    EXPECT_EQ(a, b);
    b.fSetFromExpand = 1;
    EXPECT_EQ(a, b);
    b.fConstrainToWarp = 1;
    EXPECT_NE(a, b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a.SameGeometry(b));
    EXPECT_TRUE(Crop(0.1, 0, 1, 1) < Crop(0.2, 0, 0.5, 0.5));

    // After the warp flag the unit-square flag decides before the unbounded
    // flag.
    vx_crop_params square = Crop(0.1, 0.1, 0.9, 0.9), open = square;
    square.fConstrainToUnitSquare = 1;
    square.fUnbounded = 0;
    open.fConstrainToUnitSquare = 0;
    open.fUnbounded = 1;
    EXPECT_TRUE(open < square);
    EXPECT_FALSE(square < open);

    // Halves round away from zero on both sides.
    vx_crop_params q = Crop(-0.0000025, 0.0000025, -0.0000015, 0.0000015, -45.0000005);
    q.Quantise();
    EXPECT_EQ(q.fTop, -0.000003);
    EXPECT_EQ(q.fLeft, 0.000003);
    EXPECT_EQ(q.fBottom, -0.000002);
    EXPECT_EQ(q.fRight, 0.000002);
    EXPECT_EQ(q.fAngle, -45.000001);

    vx_crop_params c = Crop(0.1, 0.2, 0.3, 0.4, 5);
    c.fUnbounded = 1;
    c.fConstrainToUnitSquare = 0;
    c.fConstrainToWarp = 1;
    c.fSetFromExpand = 1;
    c.Clear();
    EXPECT_EQ(c.fTop + c.fLeft + c.fBottom + c.fRight + c.fAngle, 0.0);
    EXPECT_EQ(c.fUnbounded, 1);
    EXPECT_EQ(c.fConstrainToUnitSquare, 0);
    EXPECT_EQ(c.fConstrainToWarp, 0);
    EXPECT_EQ(c.fSetFromExpand, 0);
}

class CropXMP : public ::testing::Test
{
  protected:
    dng_xmp fXMP{gDefaultDNGMemoryAllocator};
    vx_xmp_params_writer fWriter{fXMP, kNS};
    vx_xmp_params_reader fReader{fXMP, kNS};
    void Set(const char* k, const char* v) { fXMP.Set(kNS, k, v); }
    std::string Get(const char* k)
    {
        dng_string s;
        return fXMP.GetString(kNS, k, s) ? s.Get() : "<absent>";
    }
};

TEST_F(CropXMP, WriteAndRead)
{
    vx_crop_params c = Crop(0.1, 0.2, 0.75, 0.9, -3.25);
    c.fWidth = 3;
    c.fHeight = 2;
    c.Write(fWriter);
    EXPECT_EQ(Get("CropTop"), "0.1");
    EXPECT_EQ(Get("CropAngle"), "-3.25");
    EXPECT_EQ(Get("CropWidth"), "3");
    EXPECT_EQ(Get("CropUnit"), "3");
    EXPECT_EQ(Get("CropConstrainToUnitSquare"), "1");

    vx_crop_params back;
    back.fUnbounded = 1;
    back.fSetFromExpand = 1;
    EXPECT_TRUE(back.Read(fReader));
    EXPECT_EQ(back, c);
    EXPECT_EQ(back.fUnbounded, 0);
    EXPECT_EQ(back.fSetFromExpand, 0);

    vx_crop_params none;
    none.Write(fWriter);
    for (const char* k :
         {"CropTop", "CropLeft", "CropBottom", "CropRight", "CropAngle", "CropConstrainToWarp",
          "CropConstrainToUnitSquare", "CropWidth", "CropHeight", "CropUnit"})
        EXPECT_EQ(Get(k), "<absent>") << k;
}

TEST_F(CropXMP, ReadingRules)
{
    auto base = [&]
    {
        fXMP.RemoveProperties(kNS);
        Set("CropTop", "0");
        Set("CropLeft", "0");
        Set("CropBottom", "1");
        Set("CropRight", "1");
        Set("CropWidth", "3");
        Set("CropHeight", "2");
    };
    struct
    {
        const char* name;
        const char* key;
        const char* value;
        real64 width;
        uint8 warp;
        bool read;
    } cases[] = {
        {"no unit", nullptr, nullptr, 0.0, 0, true},
        {"unit 3", "CropUnit", "3", 3.0, 0, true},
        {"unit 4", "CropUnit", "4", 0.0, 0, true},
        {"unit -1", "CropUnit", "-1", 0.0, 0, true},
        {"height 0", "CropHeight", "0", 0.0, 0, true},
        {"warp 2", "CropConstrainToWarp", "2", 0.0, 0, true},
        {"warp 1", "CropConstrainToWarp", "1", 0.0, 1, true},
        {"edge outside", "CropTop", "-0.2", 0.0, 0, false},
        {"angle too large", "CropAngle", "50", 0.0, 0, false},
    };
    for (const auto& c : cases)
    {
        base();
        if (c.key)
            Set(c.key, c.value);
        if (std::string(c.name) == "height 0")
            Set("CropUnit", "3");
        vx_crop_params crop = Crop(0.2, 0.2, 0.4, 0.4);
        EXPECT_EQ(crop.Read(fReader), c.read) << c.name;
        if (c.read)
        {
            EXPECT_EQ(crop.fWidth, c.width) << c.name;
            EXPECT_EQ(crop.fConstrainToWarp, c.warp) << c.name;
        }
        else
        {
            EXPECT_EQ(crop, Crop(0.2, 0.2, 0.4, 0.4)) << c.name;
        }
    }
    fXMP.RemoveProperties(kNS);
    Set("CropTop", "0");
    vx_crop_params crop;
    EXPECT_FALSE(crop.Read(fReader));
}

TEST(CropSettings, TextLine)
{
    vx_crop_params c = Crop(0.1, 0.2, 0.75, 0.9, -3.25);
    c.fWidth = 3;
    c.fHeight = 2;
    dng_md5_direct_printer md5;
    c.PrintText(md5);
    // MD5 of "C 0.100000 0.200000 0.750000 0.900000 -3.250000 0 3.000 2.000",
    // computed with Python's hashlib.
    EXPECT_STREQ(dng_xmp::EncodeFingerprint(md5.Result()).Get(),
                 "F7234573E717CA5CE1C0E1C1A3FE1661");
}

// ---------------------------------------------------------------------------

TEST(OutputOptions, PixelTypes)
{
    vx_output_options o;
    EXPECT_EQ(o.fColorSpace.fKind, 2);
    EXPECT_EQ(o.fIntent, 1);
    EXPECT_EQ(o.PixelTypeCode(), 1u);
    SetPixelType_16(o);
    EXPECT_EQ(o.PixelTypeCode(), 3u);
    SetPixelType_Float(o);
    EXPECT_EQ(o.PixelTypeCode(), 11u);
    o.fBitDepth = 16;
    EXPECT_EQ(o.PixelTypeCode(), 19u);
    SetPixelType_10(o);
    EXPECT_EQ(o.fBitDepth, 10);
    EXPECT_EQ(o.fFloatingPoint, 0);
    EXPECT_THROW(SetPixelType_Integer(o, 14), dng_exception);
    EXPECT_EQ(o.fBitDepth, 10);

    vx_output_options a, b;
    b.fColorSpace.fData = std::make_shared<std::vector<uint8>>(4, 1);
    EXPECT_EQ(a, b);
    b.fGraySpace.fName.Set("Gray Gamma 2.2");
    EXPECT_NE(a, b);

    vx_size_request r;
    r.fResolution = 240;
    r.fResolutionUnit = 3;
    vx_resolution res;
    ResolutionFromSizeRequest(res, r);
    EXPECT_EQ(res.fX, 240.0);
    EXPECT_EQ(res.fUnit, 3);
}

TEST(RenderOptions, DefaultsComparisonAndClearing)
{
    vx_render_options a, b;
    EXPECT_EQ(a, b);
    b.fHooks[0] = &a;
    EXPECT_EQ(a, b);
    b.fOverlayColors[1].fRed = 0.25f; // only one overlay colour counts
    EXPECT_EQ(a, b);
    b.fOverlayColors[0].fRed = 0.25f;
    EXPECT_NE(a, b);

    // Changes in groups that take part in the comparison.
    const struct
    {
        const char* name;
        void (*change)(vx_render_options&);
        bool differs;
        bool clearedByPreview;
    } cases[] = {
        {"output kind", [](vx_render_options& r) { r.fOutputKind = 1; }, true, false},
        {"preview space", [](vx_render_options& r) { r.fPreviewSpace.fKind = 3; }, true, true},
        {"preview space data only",
         [](vx_render_options& r)
         { r.fPreviewSpace.fData = std::make_shared<std::vector<uint8>>(1, 1); },
         false, true},
        {"switch 3, seventh", [](vx_render_options& r) { r.fSwitches3[6] = 1; }, false, false},
        {"switch 3, first", [](vx_render_options& r) { r.fSwitches3[0] = 1; }, true, true},
        {"switch 3, third from last", [](vx_render_options& r) { r.fSwitches3[13] = 1; }, true,
         true},
        {"switch 3, last", [](vx_render_options& r) { r.fSwitches3[15] = 1; }, true, false},
        {"per-code byte", [](vx_render_options& r) { r.fPerCode[50] = 1; }, true, true},
        {"overlay state", [](vx_render_options& r) { r.fOverlayState[4] = 3; }, true, true},
        {"orientation", [](vx_render_options& r) { r.fBaseOrientation = 2; }, true, false},
        {"range int 2", [](vx_render_options& r) { r.fRangeInt2 = 0; }, false, false},
        {"range double", [](vx_render_options& r) { r.fRangeD = 0.5; }, true, false},
        {"values 7 first", [](vx_render_options& r) { r.fValues7[0] = 4; }, true, true},
        {"values 7 fourth", [](vx_render_options& r) { r.fValues7[3] = 1; }, true, false},
        {"switches 7 second", [](vx_render_options& r) { r.fSwitches7[1] = 0; }, false, false},
        {"watermark", [](vx_render_options& r) { r.fWatermark.fOpacity = 0.5; }, true, false},
        {"switches 8", [](vx_render_options& r) { r.fSwitches8Value = 2; }, true, true},
    };
    for (const auto& c : cases)
    {
        vx_render_options r;
        c.change(r);
        EXPECT_EQ(r != vx_render_options(), c.differs) << c.name;
        r.ClearPreviewState();
        // Clearing sets one mask value to 0 where a new record holds 3, so
        // the reference is a cleared default record.
        vx_render_options cleared;
        cleared.ClearPreviewState();
        if (c.differs)
        {
            EXPECT_EQ(r == cleared, c.clearedByPreview) << c.name;
        }
    }

    vx_render_options p;
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    p.PrintOutputKind(stream);
    EXPECT_EQ(stream.Length(), 16u);
    stream.SetReadPosition(0);
    EXPECT_EQ(stream.Get_uint32(), 4u);
    EXPECT_EQ(stream.Get_uint32(), 0u);
    EXPECT_EQ(stream.Get_uint32(), 0u);
    EXPECT_EQ(stream.Get_uint32(), 2u);
    EXPECT_FALSE(p.HasExtraPlane());
    p.fOutputKind = 2;
    EXPECT_TRUE(p.HasExtraPlane());
}

// ---------------------------------------------------------------------------

class ConfigScope
{
  public:
    ConfigScope() : fSaved(gVXConfig) { gVXConfig = &fConfig; }
    ~ConfigScope() { gVXConfig = fSaved; }
    vx_config fConfig;

  private:
    vx_config* fSaved;
};

TEST(SettingsRecord, Construction)
{
    const vx_params p(0);
    EXPECT_EQ(p.fProcessVersion, 0xFFFFFFFFu);
    EXPECT_EQ(p.fValues[7], -999999);
    EXPECT_FALSE(p.fCrop.IsValid());
    EXPECT_EQ(p.fCrop.fConstrainToUnitSquare, 1);
    EXPECT_FALSE(p.fLook || p.fPreset);
    EXPECT_EQ(p.fLookAmount, 1.0);
    EXPECT_EQ(p.fPresetAmount, 1.0);
    EXPECT_EQ(p.PresetAmount(), -1.0);

    vx_params r(1);
    r.fCrop = Crop(0.1, 0.1, 0.9, 0.9);
    r.fCrop.fUnbounded = 1;
    r.fOutputOptions.fBitDepth = 16;
    r.SetLook(std::make_shared<vx_look_params>(), 0.5);
    r.Clear();
    EXPECT_EQ(r.fCrop.fUnbounded, 1);
    EXPECT_EQ(r.fCrop.fTop, 0.0);
    EXPECT_EQ(r.fOutputOptions.fBitDepth, 16);
    EXPECT_FALSE(r.fLook);
    EXPECT_EQ(r.fLookAmount, 1.0);
    EXPECT_EQ(r.fProcessVersion, 0xFFFFFFFFu);
}

TEST(SettingsRecord, LookAmounts)
{
    const std::pair<real64, real64> cases[] = {{1.004, 1.0}, {0.125, 0.13}, {2.7, 2.0},
                                               {-0.3, 0.0},  {0.5, 0.5},    {NAN, 0.0}};
    for (const auto& c : cases)
    {
        vx_params p(1);
        p.SetLook(nullptr, c.first);
        EXPECT_DOUBLE_EQ(p.fLookAmount, c.second) << c.first;
    }
}

TEST(SettingsRecord, Comparison)
{
    vx_params a(1);
    vx_params b(a);
    EXPECT_EQ(a, b);
    b.fAdaptivePreset = true;
    EXPECT_EQ(a, b);

    auto look1 = std::make_shared<vx_look_params>();
    auto look2 = std::make_shared<vx_look_params>();
    look2->fAdjust.fGrainSeed = look1->fAdjust.fGrainSeed;
    a.SetLook(look1, 1.0);
    b.SetLook(look2, 1.0);
    EXPECT_EQ(a, b); // distinct but identical looks
    auto look3 = std::make_shared<vx_look_params>(*look2);
    look3->fHeader.fName.AddTranslation(dng_string("de"), dng_string("Name"));
    b.SetLook(look3, 1.0);
    EXPECT_NE(a, b);
    b.SetLook(look1, 0.5);
    EXPECT_NE(a, b);
    b.SetLook(look1, 1.0);

    b.fCrop = Crop(0.1, 0.1, 0.9, 0.9);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.SameForRender(b, 0, false));
    b.fCrop = a.fCrop;
    b.fRenderOptions.fOutputKind = 2;
    EXPECT_NE(a, b);
    b.fRenderOptions = a.fRenderOptions;
    auto preset = std::make_shared<vx_preset_params>();
    b.fPreset = preset;
    EXPECT_NE(a, b);
    EXPECT_EQ(b.PresetAmount(), 1.0);
    b.ClearPreset();
    EXPECT_EQ(a, b);
    b.fValues[7] = 20;
    EXPECT_FALSE(a.SameForRender(b, 0, false));
}

TEST(SettingsRecord, ProcessVersionChanges)
{
    ConfigScope config;
    vx_params p(1);
    p.fProcessVersion = 0x0B000000;
    p.fValues[13] = 40;
    p.fValues[72] = 100;
    p.fValues[77] = 30;
    p.SetProcessVersion(0x0B000000);
    EXPECT_EQ(p.fValues[13], 40);

    p.SetProcessVersion(0x06070000);
    EXPECT_EQ(p.fProcessVersion, 0x06070000u);
    EXPECT_EQ(p.fValues[13], 0);
    EXPECT_EQ(p.fValues[72], 100);

    p.SetDepthMapSourceKind(1);
    p.SetProcessVersion(0xFFFFFFFF); // targets 5.0
    EXPECT_EQ(p.fProcessVersion, 0x05000000u);
    EXPECT_EQ(p.fValues[72], 0);
    EXPECT_EQ(p.fValues[77], 100);
    EXPECT_EQ(p.DepthMapSourceKind(), 0u);

    // The upgrade to the current version is not available yet.
    try
    {
        p.SetProcessVersion(0x0F040000);
        FAIL();
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_not_yet_implemented);
    }
    EXPECT_EQ(p.fProcessVersion, 0x05000000u);

    gVXConfig = nullptr;
    EXPECT_THROW(p.SetProcessVersion(0x06070000), dng_exception);
    EXPECT_EQ(p.fProcessVersion, 0x05000000u);
}

TEST(SettingsRecord, ProcessVersionDowngradesFromTheCurrentVersion)
{
    ConfigScope config;
    const struct
    {
        uint32 target;
        int32 texture, midtoneHue, blending;
        uint32 depthKind;
    } cases[] = {
        {0x0B000000, 40, 100, 30, 1}, {0x0A000000, 0, 100, 30, 0}, {0x06070000, 0, 100, 30, 0},
        {0x05070000, 0, 0, 100, 0},   {0x05000000, 0, 0, 100, 0},
    };
    for (const auto& c : cases)
    {
        vx_params p(1);
        p.fValues[13] = 40;
        p.fValues[72] = 100;
        p.fValues[77] = 30;
        p.SetDepthMapSourceKind(1);
        p.SetProcessVersion(c.target);
        EXPECT_EQ(p.fProcessVersion, c.target);
        EXPECT_EQ(p.fValues[13], c.texture) << std::hex << c.target;
        EXPECT_EQ(p.fValues[72], c.midtoneHue) << std::hex << c.target;
        EXPECT_EQ(p.fValues[77], c.blending) << std::hex << c.target;
        EXPECT_EQ(p.DepthMapSourceKind(), c.depthKind) << std::hex << c.target;
    }
}

} // namespace

namespace
{

TEST(LookRecords, HeaderNormalize)
{
    vx_style_header h;
    h.fGroup.Set("user presets");
    h.fCluster.Set("c");
    vx_style_header other = h;
    other.Normalize(false);
    EXPECT_STREQ(other.fGroup.DefaultText().Get(), "user presets");
    h.Normalize(true);
    EXPECT_TRUE(h.fGroup.DefaultText().IsEmpty());
    EXPECT_TRUE(h.fCluster.IsEmpty());

    vx_style_header longer;
    longer.fGroup.Set("User Presets 2");
    longer.fCluster.Set("c");
    longer.Normalize(true);
    EXPECT_STREQ(longer.fCluster.Get(), "c");

    // 4,095 ASCII bytes followed by a two-byte character: the cut may not
    // split it, so 4,095 bytes remain.
    std::string text(4095, 'a');
    text += "\xC3\xA9";
    text += std::string(900, 'b');
    vx_style_header d;
    d.fDescription.Set(text.c_str());
    d.fCopyright.Set(std::string(5000, 'x').c_str());
    d.Normalize(false);
    EXPECT_EQ(d.fDescription.DefaultText().Length(), 4095u);
    EXPECT_EQ(d.fCopyright.Length(), 4096u);

    vx_style_header a, b;
    b.fName.AddTranslation(dng_string("fr"), dng_string("Nom"));
    EXPECT_NE(a, b);
}

TEST(LookRecords, LookDigest)
{
    vx_look_params look;
    look.fAdjust.fValues[8] = 20;  // Contrast2012
    look.fAdjust.fValues[25] = 70; // Sharpness: not carried by looks
    EXPECT_EQ(LookDigest(look, 0.5), LookDigest(look, 0.50001));
    EXPECT_NE(LookDigest(look, 0.5), LookDigest(look, 0.51));

    // The bytes: "LookAmount 0.50", "WhiteBalance 0 0" (white balance not
    // given), "Contrast2012 20"; MD5 computed with Python's hashlib.
    EXPECT_STREQ(dng_xmp::EncodeFingerprint(LookDigest(look, 0.5)).Get(),
                 "899C117D9D2BA3037031F75A680BDFED");
}

} // namespace
