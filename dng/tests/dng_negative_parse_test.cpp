// Reading small CFA raw files into a negative and building its stages. The
// files are made by tests/tools/make_negative_fixtures.py, an independent
// writer; the .raw files beside them hold the samples as written.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_file_stream.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_shared.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngException;

namespace
{

void ExpectDngCode(const std::function<void()>& call, dng_error_code code)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected " << code;
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), code) << e.what();
    }
}

constexpr int32 kSize = 32;
constexpr real64 kBlack = 1000.0;
constexpr real64 kWhite = 15000.0;

std::string DataPath(const std::string& name)
{
    const char* root = std::getenv("VV_SOURCE_DIR");
    return std::string(root ? root : "..") + "/dng/tests/data/negative/" + name;
}

std::vector<uint16> ReadSamples(const std::string& name)
{
    std::ifstream in(DataPath(name), std::ios::binary);
    std::vector<uint16> samples(kSize * kSize);
    for (uint16& s : samples)
    {
        unsigned char b[2];
        in.read(reinterpret_cast<char*>(b), 2);
        s = (uint16)(b[0] | (b[1] << 8));
    }
    EXPECT_TRUE(in.good()) << name;
    return samples;
}

// Exposes the fields the stage checks look at.
class negative_probe : public dng_negative
{
  public:
    explicit negative_probe(dng_host& host) : dng_negative(host) {}
    using dng_negative::fAnalogBalance;
    using dng_negative::fBaselineExposure;
    using dng_negative::fBaselineSharpness;
    using dng_negative::fEnhanceParams;
    using dng_negative::fRawBaselineSharpness;
    using dng_negative::fDefaultCropSizeH;
    using dng_negative::fNoiseProfile;
    using dng_negative::fOpcodeList1;
    using dng_negative::fOpcodeList2;
    using dng_negative::fOpcodeList3;
    using dng_negative::fRawImage;
    using dng_negative::fRawImageStage;
    using dng_negative::fShadowScale;
    using dng_negative::fStage1Image;
    using dng_negative::fStage2Image;
    using dng_negative::fFloatingPoint;
    using dng_negative::fRawToFullScaleH;
    using dng_negative::fRawToFullScaleV;
};

class probe_host : public dng_host
{
  public:
    dng_negative* MakeNegative() override
    {
        auto* negative = new negative_probe(*this);
        negative->Initialize();
        return negative;
    }
};

// One file opened, parsed into an info and ready for a negative.
struct reader
{
    probe_host host;
    std::unique_ptr<dng_file_stream> stream;
    dng_info info;
    std::unique_ptr<negative_probe> negative;

    explicit reader(const std::string& name, bool mustBeValid = true)
    {
        stream = std::make_unique<dng_file_stream>(DataPath(name).c_str());
        info.Parse(host, *stream);
        info.PostParse(host);
        if (mustBeValid)
            EXPECT_TRUE(info.IsValidDNG()) << name;
        negative.reset(static_cast<negative_probe*>(host.MakeNegative()));
    }

    void Parse()
    {
        negative->Parse(host, *stream, info);
        negative->PostParse(host, *stream, info);
    }

    void Read()
    {
        Parse();
        negative->ReadStage1Image(host, *stream, info);
    }

    dng_shared& Shared() { return *info.fShared; }
    dng_ifd& Main() { return *info.fIFD[(size_t)info.fMainIndex]; }
};

const dng_pixel_buffer& BufferOf(const dng_image* image)
{
    EXPECT_NE(image, nullptr);
    return static_cast<const dng_simple_image&>(*image).Buffer();
}

uint16 Linear16(real64 sample)
{
    const real64 x = std::clamp((sample - kBlack) / (kWhite - kBlack), 0.0, 1.0);
    return (uint16)std::lround(x * 65535.0);
}

// ---- Parsing ----------------------------------------------------------------

TEST(NegativeParse, FillsTheNegativeFromTheFile)
{
    reader r("cfa_plain.dng");
    r.Parse();
    const negative_probe& n = *r.negative;

    EXPECT_STREQ(n.ModelName().Get(), "Velvane Test CFA");
    EXPECT_EQ(n.ColorChannels(), 3u);
    EXPECT_EQ(n.ProfileCount(), 1u);
    EXPECT_TRUE(n.ProfileByIndex(0).WasReadFromDNG());
    EXPECT_TRUE(n.Metadata().HasBaseOrientation());
    EXPECT_EQ(r.info.fExif, nullptr);
    EXPECT_NE(n.Metadata().GetExif(), nullptr);

    // As-shot neutral (0.5, 1, 0.7) is kept with its largest entry at 1.
    ASSERT_EQ(n.CameraNeutral().Count(), 3u);
    EXPECT_DOUBLE_EQ(n.CameraNeutral()[0], 0.5);
    EXPECT_DOUBLE_EQ(n.CameraNeutral()[1], 1.0);
    EXPECT_DOUBLE_EQ(n.CameraNeutral()[2], 0.7);
    EXPECT_FALSE(n.HasCameraWhiteXY());

    const dng_linearization_info* lin = n.GetLinearizationInfo();
    ASSERT_NE(lin, nullptr);
    EXPECT_DOUBLE_EQ(lin->fBlackLevel[0][0][0], kBlack);
    EXPECT_DOUBLE_EQ(lin->fWhiteLevel[0], kWhite);

    const dng_mosaic_info* mosaic = n.GetMosaicInfo();
    ASSERT_NE(mosaic, nullptr);
    EXPECT_EQ(mosaic->fCFAPatternSize, dng_point(2, 2));
    EXPECT_EQ(mosaic->fCFAPattern[0][0], 0);
    EXPECT_EQ(mosaic->fCFAPattern[0][1], 1);
    EXPECT_EQ(mosaic->fCFAPattern[1][0], 1);
    EXPECT_EQ(mosaic->fCFAPattern[1][1], 2);

    // Original sizes default to the crop, which defaults to the image.
    EXPECT_EQ(n.OriginalDefaultFinalSize(), dng_point(kSize, kSize));
    EXPECT_EQ(n.OriginalBestQualityFinalSize(), dng_point(kSize, kSize));
    EXPECT_FALSE(n.DefaultCropSizeChanged());
}

// Values of the shared and main directories changed before the negative
// reads them, and what the negative must make of them.
struct tag_case
{
    const char* name;
    std::function<void(reader&)> change;
    std::function<void(const negative_probe&)> check;
};

TEST(NegativeParse, TagRulesTable)
{
    const std::vector<tag_case> cases = {
        {"shadow scale above 1 keeps the default",
         [](reader& r) { r.Shared().fShadowScale = dng_urational(3, 2); },
         [](const negative_probe& n) {
             EXPECT_EQ(n.fShadowScale.n, 1u);
             EXPECT_EQ(n.fShadowScale.d, 1u);
         }},
        {"shadow scale in range is taken",
         [](reader& r) { r.Shared().fShadowScale = dng_urational(1, 2); },
         [](const negative_probe& n) { EXPECT_DOUBLE_EQ(n.fShadowScale.As_real64(), 0.5); }},
        {"analog balance is divided by its smallest entry",
         [](reader& r) {
             dng_vector v(3);
             v[0] = 2;
             v[1] = 4;
             v[2] = 8;
             r.Shared().fAnalogBalance = v;
         },
         [](const negative_probe& n) {
             ASSERT_EQ(n.fAnalogBalance.Count(), 3u);
             EXPECT_DOUBLE_EQ(n.fAnalogBalance[0], 1.0);
             EXPECT_DOUBLE_EQ(n.fAnalogBalance[1], 2.0);
             EXPECT_DOUBLE_EQ(n.fAnalogBalance[2], 4.0);
         }},
        {"analog balance with a zero entry is cleared",
         [](reader& r) {
             dng_vector v(3);
             v[0] = 0;
             v[1] = 1;
             v[2] = 1;
             r.Shared().fAnalogBalance = v;
         },
         [](const negative_probe& n) { EXPECT_TRUE(n.fAnalogBalance.IsEmpty()); }},
        {"colorimetric reference gives the D50 white and no neutral",
         [](reader& r) { r.Shared().fColorimetricReference = 1; },
         [](const negative_probe& n) {
             EXPECT_FALSE(n.HasCameraNeutral());
             EXPECT_DOUBLE_EQ(n.CameraWhiteXY().x, 0.3457);
             EXPECT_DOUBLE_EQ(n.CameraWhiteXY().y, 0.3585);
         }},
        {"a neutral of the wrong length is ignored; the as-shot white is used",
         [](reader& r) {
             dng_vector v(2);
             v[0] = 0.5;
             v[1] = 1.0;
             r.Shared().fAsShotNeutral = v;
             r.Shared().fAsShotWhiteXY = dng_xy_point(0.31, 0.33);
         },
         [](const negative_probe& n) {
             EXPECT_FALSE(n.HasCameraNeutral());
             EXPECT_DOUBLE_EQ(n.CameraWhiteXY().x, 0.31);
             EXPECT_DOUBLE_EQ(n.CameraWhiteXY().y, 0.33);
         }},
        {"the as-shot white is ignored when a neutral was set",
         [](reader& r) { r.Shared().fAsShotWhiteXY = dng_xy_point(0.31, 0.33); },
         [](const negative_probe& n) {
             EXPECT_TRUE(n.HasCameraNeutral());
             EXPECT_FALSE(n.HasCameraWhiteXY());
         }},
        {"a monochrome negative gets no white balance",
         [](reader& r) { r.Shared().fCameraProfile.fColorPlanes = 1; },
         [](const negative_probe& n) {
             EXPECT_EQ(n.ColorChannels(), 1u);
             EXPECT_FALSE(n.HasCameraNeutral());
             EXPECT_FALSE(n.HasCameraWhiteXY());
             EXPECT_EQ(n.ProfileCount(), 0u);
         }},
        {"five noise functions in the raw directory fall back to IFD 0's",
         [](reader& r) {
             // A copy of the raw directory becomes the main one, so IFD 0
             // and the main directory can differ.
             r.info.fIFD.emplace_back(r.Main().Clone());
             r.info.fMainIndex = 1;
             r.info.fIFD[0]->fNoiseProfile =
                 dng_noise_profile(std::vector<dng_noise_function>(1, {3e-4, 2e-6}));
             r.Main().fNoiseProfile =
                 dng_noise_profile(std::vector<dng_noise_function>(5, {1e-4, 1e-6}));
         },
         [](const negative_probe& n) {
             ASSERT_EQ(n.fNoiseProfile.NumFunctions(), 1u);
             EXPECT_DOUBLE_EQ(n.fNoiseProfile.NoiseFunction(0).fScale, 3e-4);
         }},
        {"a valid noise profile in the raw directory is taken",
         [](reader& r) {
             r.Main().fNoiseProfile =
                 dng_noise_profile(std::vector<dng_noise_function>(3, {2e-4, 1e-6}));
         },
         [](const negative_probe& n) {
             ASSERT_EQ(n.fNoiseProfile.NumFunctions(), 3u);
             EXPECT_DOUBLE_EQ(n.fNoiseProfile.NoiseFunction(2).fScale, 2e-4);
         }},
        {"baseline exposure is kept in hundredths",
         [](reader& r) { r.Shared().fBaselineExposure = dng_srational(-1234567, 1000000); },
         [](const negative_probe& n) {
             EXPECT_EQ(n.fBaselineExposure.n, -123);
             EXPECT_EQ(n.fBaselineExposure.d, 100);
         }},
        {"original default final size sets the original crop sizes",
         [](reader& r) { r.Shared().fOriginalDefaultFinalSize = dng_point(20, 30); },
         [](const negative_probe& n) {
             EXPECT_EQ(n.OriginalDefaultFinalSize(), dng_point(20, 30));
             EXPECT_EQ(n.OriginalBestQualityFinalSize(), dng_point(20, 30));
             EXPECT_TRUE(n.DefaultCropSizeChanged());
         }},
    };

    for (const tag_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        reader r("cfa_plain.dng");
        c.change(r);
        r.Parse();
        c.check(*r.negative);
    }
}

// ---- Stage 1 ----------------------------------------------------------------

TEST(NegativeParse, Stage1HoldsTheWrittenSamples)
{
    const std::vector<uint16> expected = ReadSamples("cfa_plain.raw");
    for (const char* file : {"cfa_plain.dng", "cfa_ljpeg.dng"})
    {
        SCOPED_TRACE(file);
        reader r(file);
        r.Read();
        const dng_image* stage1 = r.negative->Stage1Image();
        ASSERT_NE(stage1, nullptr);
        EXPECT_EQ(stage1->Bounds(), dng_rect(kSize, kSize));
        EXPECT_EQ(stage1->PixelType(), (uint32)ttShort);
        const dng_pixel_buffer& b = BufferOf(stage1);
        for (int32 row = 0; row < kSize; row++)
            for (int32 col = 0; col < kSize; col++)
                ASSERT_EQ(*b.ConstPixel_uint16(row, col), expected[(size_t)(row * kSize + col)])
                    << row << "," << col;
        EXPECT_TRUE(r.negative->fOpcodeList1.IsEmpty());
    }
}

// The main directory stands in for an enhanced one: the enhanced reading
// rules only look at the directory the info names.
TEST(NegativeParse, EnhancedImageReplacesTheRawDescription)
{
    const std::vector<uint16> samples = ReadSamples("cfa_plain.raw");
    struct save_case
    {
        uint32 version;
        bool linear;
    };
    for (const save_case c : {save_case{0, false}, save_case{0x01040000, false},
                              save_case{0x01040000, true}})
    {
        SCOPED_TRACE(std::to_string(c.version) + (c.linear ? " linear" : ""));
        const bool keepRaw = c.version != 0 && !c.linear;
        reader r("cfa_opcodes.dng");
        r.host.SetSaveDNGVersion(c.version);
        r.host.SetSaveLinearDNG(c.linear);
        r.info.fEnhancedIndex = r.info.fMainIndex;
        r.Main().fEnhanceParams.Set("denoise");
        r.Main().fBaselineSharpness = dng_urational(3, 2);
        r.Main().fDefaultScaleH = dng_urational(2, 1);
        r.Main().fDefaultScaleV = dng_urational(1, 1);
        r.Parse();
        negative_probe& n = *r.negative;
        EXPECT_STREQ(n.fEnhanceParams.Get(), "denoise");
        EXPECT_DOUBLE_EQ(n.fBaselineSharpness.As_real64(), 1.5);
        EXPECT_DOUBLE_EQ(n.fRawBaselineSharpness.As_real64(), 1.0);
        EXPECT_DOUBLE_EQ(n.fDefaultScaleH.As_real64(), 2.0);

        dng_fingerprint id;
        id.data[0] = 7;
        n.SetRawDataUniqueID(id);
        const dng_fingerprint combined = n.RawDataUniqueID();

        n.ReadEnhancedImage(r.host, *r.stream, r.info);
        const dng_image* stage3 = n.Stage3Image();
        ASSERT_NE(stage3, nullptr);
        EXPECT_EQ(*BufferOf(stage3).ConstPixel_uint16(5, 9), samples[5 * kSize + 9]);
        EXPECT_EQ(n.Stage1Image(), nullptr);
        if (!keepRaw)
        {
            EXPECT_EQ(n.fRawImage, nullptr);
            EXPECT_TRUE(n.fOpcodeList1.IsEmpty());
            EXPECT_TRUE(n.fOpcodeList3.IsEmpty());
            EXPECT_EQ(n.GetLinearizationInfo(), nullptr);
            EXPECT_EQ(n.GetMosaicInfo(), nullptr);
            EXPECT_TRUE(n.fEnhanceParams.IsEmpty());
            EXPECT_EQ(n.fRawBaselineSharpness.d, 0u);
            // The stored ID now already includes the parameters.
            EXPECT_EQ(n.RawDataUniqueID(), combined);
            EXPECT_NE(combined, id);
        }
        else
        {
            ASSERT_NE(n.fRawImage, nullptr);
            EXPECT_EQ(*BufferOf(n.fRawImage.get()).ConstPixel_uint16(5, 9), samples[5 * kSize + 9]);
            EXPECT_EQ(n.fOpcodeList1.Count(), 1u);
            EXPECT_STREQ(n.fEnhanceParams.Get(), "denoise");
        }
    }
}

// ---- Stage 2 and 3 ----------------------------------------------------------

TEST(NegativeStages, Stage2FollowsTheLinearization)
{
    const std::vector<uint16> samples = ReadSamples("cfa_plain.raw");
    reader r("cfa_plain.dng");
    r.Read();
    r.negative->BuildStage2(r.host);

    negative_probe& n = *r.negative;
    EXPECT_EQ(n.Stage1Image(), nullptr);
    EXPECT_EQ(n.RawImageStage(), (uint32)rawImageStageNone);
    EXPECT_EQ(n.fRawImage, nullptr);
    // No DNG will be saved, so the record is not needed past stage 2.
    EXPECT_EQ(n.GetLinearizationInfo(), nullptr);

    const dng_image* stage2 = n.Stage2Image();
    ASSERT_NE(stage2, nullptr);
    EXPECT_EQ(stage2->PixelType(), (uint32)ttShort);
    EXPECT_EQ(stage2->Bounds(), dng_rect(kSize, kSize));
    const dng_pixel_buffer& b = BufferOf(stage2);
    for (int32 row = 0; row < kSize; row++)
        for (int32 col = 0; col < kSize; col++)
        {
            const int32 want = Linear16(samples[(size_t)(row * kSize + col)]);
            ASSERT_NEAR(*b.ConstPixel_uint16(row, col), want, 1) << row << "," << col;
        }
}

TEST(NegativeStages, FlatFieldStaysFlatThroughInterpolation)
{
    const uint16 level[3] = {Linear16(5000), Linear16(9000), Linear16(3000)};
    struct size_case
    {
        uint32 preferred;
        int32 side;
        bool preview;
    };
    for (const size_case& c : {size_case{0, kSize, false}, size_case{16, 16, true},
                               size_case{8, 8, true}})
    {
        SCOPED_TRACE(c.preferred);
        reader r("cfa_flat.dng");
        r.host.SetPreferredSize(c.preferred);
        r.Read();
        r.negative->BuildStage2(r.host);
        r.negative->BuildStage3(r.host);

        const negative_probe& n = *r.negative;
        const dng_image* stage3 = n.Stage3Image();
        ASSERT_NE(stage3, nullptr);
        EXPECT_EQ(n.Stage2Image(), nullptr);
        EXPECT_EQ(stage3->Bounds(), dng_rect(c.side, c.side));
        EXPECT_EQ(stage3->Planes(), 3u);
        EXPECT_EQ(n.fIsPreview, c.preview);
        EXPECT_EQ(n.GetMosaicInfo(), nullptr);
        const dng_pixel_buffer& b = BufferOf(stage3);
        for (int32 row = 0; row < c.side; row++)
            for (int32 col = 0; col < c.side; col++)
                for (uint32 p = 0; p < 3; p++)
                    ASSERT_NEAR(*b.ConstPixel_uint16(row, col, p), level[p], 1)
                        << row << "," << col << "," << p;
    }
}

TEST(NegativeStages, OpcodeListsRunAtTheirStages)
{
    // List 1 halves the raw values, list 2 maps x to 0.25 + x / 2, list 3
    // halves again. A linear DNG to be saved keeps stage 3 before list 3.
    const std::vector<uint16> samples = ReadSamples("cfa_plain.raw");
    reader r("cfa_opcodes.dng");
    r.host.SetSaveDNGVersion(0x01040000);
    r.host.SetSaveLinearDNG(true);
    r.Read();
    negative_probe& n = *r.negative;
    EXPECT_EQ(n.fOpcodeList1.Count(), 1u);
    EXPECT_EQ(n.fOpcodeList2.Count(), 1u);
    EXPECT_EQ(n.fOpcodeList3.Count(), 1u);

    r.host.SetKeepStage2(true);
    n.BuildStage2(r.host);
    EXPECT_EQ(n.RawImageStage(), (uint32)rawImageStagePreOpcode3);
    EXPECT_TRUE(n.fOpcodeList1.IsEmpty());
    EXPECT_TRUE(n.fOpcodeList2.IsEmpty());

    const dng_pixel_buffer& s2 = BufferOf(n.Stage2Image());
    for (int32 row = 0; row < kSize; row++)
        for (int32 col = 0; col < kSize; col++)
        {
            const real64 raw = samples[(size_t)(row * kSize + col)] / 2.0;
            const real64 lin = std::clamp((raw - kBlack) / (kWhite - kBlack), 0.0, 1.0);
            ASSERT_NEAR(*s2.ConstPixel_uint16(row, col), (0.25 + 0.5 * lin) * 65535.0, 1.5)
                << row << "," << col;
        }

    n.BuildStage3(r.host);
    ASSERT_NE(n.fRawImage, nullptr);
    EXPECT_EQ(n.fOpcodeList3.Count(), 1u);
    const dng_pixel_buffer& before = BufferOf(n.fRawImage.get());
    const dng_pixel_buffer& after = BufferOf(n.Stage3Image());
    for (int32 row = 0; row < kSize; row++)
        for (int32 col = 0; col < kSize; col++)
        {
            // The opcode's area names plane 0 only.
            ASSERT_NEAR(*after.ConstPixel_uint16(row, col, 0),
                        *before.ConstPixel_uint16(row, col, 0) / 2.0, 1.0)
                << row << "," << col;
            for (uint32 p = 1; p < 3; p++)
                ASSERT_EQ(*after.ConstPixel_uint16(row, col, p),
                          *before.ConstPixel_uint16(row, col, p))
                    << row << "," << col << "," << p;
        }
}

struct stage_case
{
    const char* file;
    uint32 version;
    bool linear;
    uint32 preferred;
    bool lossyMosaic;
    uint32 stage;
};

TEST(NegativeStages, RawImageStageChoiceTable)
{
    const stage_case cases[] = {
        {"cfa_plain.dng", 0, false, 0, false, rawImageStageNone},
        {"cfa_plain.dng", 0x01040000, false, 0, false, rawImageStagePreOpcode1},
        {"cfa_plain.dng", 0x01040000, true, 0, false, rawImageStagePreOpcode3},
        {"cfa_plain.dng", 0x01040000, false, 16, false, rawImageStagePostOpcode3},
        {"cfa_plain.dng", 0x01070100, false, 0, true, rawImageStagePostOpcode2},
        {"cfa_opcodes.dng", 0x01020000, false, 0, false, rawImageStagePostOpcode3},
        {"cfa_opcodes.dng", 0x01040000, false, 0, false, rawImageStagePreOpcode1},
    };
    const std::vector<uint16> samples = ReadSamples("cfa_plain.raw");
    for (const stage_case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.version) + " " +
                     std::to_string(c.stage));
        reader r(c.file);
        r.host.SetSaveDNGVersion(c.version);
        r.host.SetSaveLinearDNG(c.linear);
        r.host.SetPreferredSize(c.preferred);
        r.host.SetLossyMosaicJXL(c.lossyMosaic);
        r.Read();
        r.negative->BuildStage2(r.host);
        negative_probe& n = *r.negative;
        EXPECT_EQ(n.RawImageStage(), c.stage);
        EXPECT_EQ(n.fRawImage != nullptr, c.stage <= rawImageStagePostOpcode2);
        if (c.stage == rawImageStagePreOpcode1 && std::string(c.file) == "cfa_plain.dng")
        {
            const dng_pixel_buffer& b = BufferOf(n.fRawImage.get());
            for (int32 i = 0; i < kSize * kSize; i++)
                ASSERT_EQ(*b.ConstPixel_uint16(i / kSize, i % kSize), samples[(size_t)i]);
        }
        // Lists lying before the chosen stage are applied and dropped.
        EXPECT_EQ(n.fOpcodeList1.IsEmpty(),
                  c.stage > rawImageStagePreOpcode1 || std::string(c.file) == "cfa_plain.dng");
        r.negative->BuildStage3(r.host);
        EXPECT_EQ(n.fRawImage != nullptr, c.stage <= rawImageStagePreOpcode3);
        EXPECT_NE(n.Stage3Image(), nullptr);
    }
}

// A negative whose stage 1 is made here rather than read: `planes` planes of
// `pixelType`, black 0, white 1 for float data and 65535 otherwise.
std::unique_ptr<negative_probe> MadeNegative(probe_host& host, uint32 planes, uint32 pixelType)
{
    std::unique_ptr<negative_probe> n(static_cast<negative_probe*>(host.MakeNegative()));
    n->SetColorChannels(3);
    n->fStage1Image.reset(host.MakeImage(dng_rect(4, 6), planes, pixelType));
    n->fStage1Image->SetConstant(pixelType == ttFloat ? 0 : 1234, dng_rect(4, 6));
    n->SetBlackLevel(0.0);
    n->SetWhiteLevel(pixelType == ttFloat ? 1 : 65535);
    return n;
}

TEST(NegativeStages, LinearNegativeMovesStage2ToStage3)
{
    probe_host host;
    auto n = MadeNegative(host, 3, ttShort);
    n->BuildStage2(host);
    const dng_image* stage2 = n->Stage2Image();
    ASSERT_NE(stage2, nullptr);
    n->BuildStage3(host);
    EXPECT_EQ(n->Stage3Image(), stage2);
    EXPECT_EQ(n->Stage2Image(), nullptr);
    EXPECT_EQ(n->fRawToFullScaleH, 1.0);
    EXPECT_EQ(n->fRawToFullScaleV, 1.0);
    for (uint32 p = 0; p < 3; p++)
        EXPECT_EQ(*BufferOf(n->Stage3Image()).ConstPixel_uint16(3, 5, p), 1234);
}

TEST(NegativeStages, FloatRawForAnOldVersionNeedsDefloating)
{
    probe_host host;
    host.SetSaveDNGVersion(0x01030000);
    auto n = MadeNegative(host, 1, ttFloat);
    ExpectDngException([&] { n->BuildStage2(host); }, dng_error_not_yet_implemented, nullptr,
                       "dng_negative::DefloatStage2");
    EXPECT_EQ(n->RawImageStage(), (uint32)rawImageStagePostOpcode2);
    ASSERT_NE(n->Stage2Image(), nullptr);
    EXPECT_EQ(n->Stage2Image()->PixelType(), (uint32)ttFloat);

    // From 1.4 on float raw data is saved as it is read.
    probe_host newer;
    newer.SetSaveDNGVersion(0x01040000);
    auto m = MadeNegative(newer, 1, ttFloat);
    m->BuildStage2(newer);
    EXPECT_EQ(m->RawImageStage(), (uint32)rawImageStagePreOpcode1);
    EXPECT_NE(m->fRawImage, nullptr);
}

// ---- Pattern setters --------------------------------------------------------

TEST(NegativePatterns, FujiPhaseShiftsRowsAndColumns)
{
    probe_host host;
    std::unique_ptr<dng_negative> n(host.MakeNegative());
    n->SetColorKeys(10, 11, 12);
    n->SetFujiMosaic6x6(0);
    const dng_mosaic_info& m = *n->GetMosaicInfo();
    uint8 base[6][6];
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 6; c++)
            base[r][c] = m.fCFAPattern[r][c];
    EXPECT_EQ(m.fCFAPatternSize, dng_point(6, 6));
    EXPECT_EQ(base[0][0], 11);
    EXPECT_EQ(base[0][1], 12);
    EXPECT_EQ(base[1][0], 10);
    EXPECT_EQ(m.fColorPlanes, 3u);

    n->SetFujiMosaic6x6(7);
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 6; c++)
            EXPECT_EQ(m.fCFAPattern[r][c], base[(r + 1) % 6][(c + 1) % 6]) << r << "," << c;

    ExpectDngException([&] { n->SetFujiMosaic6x6(36); }, dng_error_unknown, nullptr,
                       "Bad phase in SetFujiMosaic6x6.");
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 6; c++)
            EXPECT_EQ(m.fCFAPattern[r][c], base[r][c]);
}

TEST(NegativePatterns, QuadMosaicRowsTable)
{
    struct quad_case
    {
        uint32 pattern;
        int32 rows;
    };
    for (const quad_case& c : {quad_case{0x1B1B1B1B, 2}, quad_case{0x4E1B4E1B, 4},
                               quad_case{0x4E1B1B4E, 8}})
    {
        SCOPED_TRACE(c.pattern);
        probe_host host;
        std::unique_ptr<dng_negative> n(host.MakeNegative());
        n->SetColorKeys(0, 1, 2, 3);
        n->SetQuadMosaic(c.pattern);
        const dng_mosaic_info& m = *n->GetMosaicInfo();
        EXPECT_EQ(m.fCFAPatternSize, dng_point(c.rows, 2));
        EXPECT_EQ(m.fColorPlanes, 4u);
        for (int32 r = 0; r < c.rows; r++)
            for (int32 col = 0; col < 2; col++)
                EXPECT_EQ(m.fCFAPattern[r][col], (c.pattern >> (2 * (2 * r + col))) & 3);
    }
}

TEST(NegativePatterns, FourColorBayerOnlyOnceForThreeColours)
{
    reader r("cfa_plain.dng");
    r.Parse();
    negative_probe& n = *r.negative;
    ASSERT_TRUE(n.SetFourColorBayer());
    EXPECT_EQ(n.ColorChannels(), 4u);
    ASSERT_EQ(n.CameraNeutral().Count(), 4u);
    EXPECT_DOUBLE_EQ(n.CameraNeutral()[3], n.CameraNeutral()[1]);
    EXPECT_EQ(n.GetMosaicInfo()->fColorPlanes, 4u);
    // Already four colours: nothing changes.
    EXPECT_FALSE(n.SetFourColorBayer());
    EXPECT_EQ(n.ColorChannels(), 4u);
}

// ---- Stage setters --------------------------------------------------------------

TEST(NegativeStages, SettersTakeOverAndKeepTheSameObject)
{
    probe_host host;
    std::unique_ptr<negative_probe> negative(static_cast<negative_probe*>(host.MakeNegative()));
    auto make = [](uint32 type) -> std::unique_ptr<dng_image> {
        return std::make_unique<dng_simple_image>(dng_rect(2, 2), 1, type,
                                                  gDefaultDNGMemoryAllocator);
    };

    std::unique_ptr<dng_image> image = make(ttShort);
    const dng_image* first = image.get();
    negative->SetStage1Image(image);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(negative->Stage1Image(), first);
    // Handing over the object already held keeps it alive.
    std::unique_ptr<dng_image> same(const_cast<dng_image*>(first));
    negative->SetStage1Image(same);
    EXPECT_EQ(same, nullptr);
    EXPECT_EQ(negative->Stage1Image(), first);

    // Stage 3 decides the floating-point flag, also when it goes away.
    image = make(ttFloat);
    negative->SetStage3Image(image);
    EXPECT_TRUE(negative->fFloatingPoint);
    image = make(ttShort);
    negative->SetStage3Image(image);
    EXPECT_FALSE(negative->fFloatingPoint);
    image = make(ttFloat);
    negative->SetStage3Image(image);
    std::unique_ptr<dng_image> none;
    negative->SetStage3Image(none);
    EXPECT_EQ(negative->Stage3Image(), nullptr);
    EXPECT_FALSE(negative->fFloatingPoint);

    std::unique_ptr<dng_lossy_compressed_image> lossy;
    negative->SetRawLossyCompressedImage(lossy);
    EXPECT_EQ(negative->RawLossyCompressedImage(), nullptr);
}

// ---- Errors -------------------------------------------------------------------

struct error_case
{
    const char* name;
    const char* file;
    std::function<void(reader&)> run;
    dng_error_code code;
    const char* detail; // null: any text
};

TEST(NegativeParse, ErrorTable)
{
    const std::vector<error_case> cases = {
        {"main profile whose matrices do not fit the colour planes", "cfa_plain.dng",
         [](reader& r) {
             r.Shared().fCameraProfile.fColorPlanes = 4;
             r.Parse();
         },
         dng_error_bad_format, nullptr},
        {"no main directory", "cfa_plain.dng",
         [](reader& r) {
             r.info.fMainIndex = -1;
             r.Parse();
         },
         dng_error_bad_format, nullptr},
        {"image width beyond int32", "cfa_plain.dng",
         [](reader& r) {
             r.Parse();
             r.Main().fImageWidth = 0x80000000u;
             r.negative->ReadStage1Image(r.host, *r.stream, r.info);
         },
         dng_error_unknown, "Overflow in dng_rect constructor"},
        {"tile data cut off", "cfa_truncated.dng",
         [](reader& r) {
             r.Parse();
             r.negative->ReadStage1Image(r.host, *r.stream, r.info);
         },
         dng_error_bad_format, nullptr},
        {"stage 2 without stage 1", "cfa_plain.dng",
         [](reader& r) {
             r.Parse();
             r.negative->BuildStage2(r.host);
         },
         dng_error_unknown, "Missing stage 1 image"},
        {"no profile gain table map", "cfa_plain.dng",
         [](reader& r) {
             r.Parse();
             EXPECT_FALSE(r.negative->HasProfileGainTableMap());
             r.negative->ProfileGainTableMap();
         },
         dng_error_unknown, "Missing profile gain table map"},
    };
    for (const error_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cut file is refused by the directory checks too; the negative
        // must still fail cleanly when asked to read it.
        reader r(c.file, std::string(c.file) != "cfa_truncated.dng");
        if (c.detail)
            ExpectDngException([&] { c.run(r); }, c.code, nullptr, c.detail);
        else
            ExpectDngCode([&] { c.run(r); }, c.code);
    }
}

// ---- Metadata blocks larger than the file ----------------------------------

// Records the largest block asked of the host.
class counting_host : public dng_host
{
  public:
    uint32 fLargest = 0;
    dng_memory_block* Allocate(uint32 logicalSize) override
    {
        fLargest = std::max(fLargest, logicalSize);
        return dng_host::Allocate(logicalSize);
    }
};

TEST(NegativeParse, BlocksLargerThanTheFileFailBeforeAllocation)
{
    struct block_case
    {
        const char* file; // made by tests/tools/make_huge_block_files.py
        bool keepAll;     // host keeps private data and original files
    };
    const block_case cases[] = {
        {"huge_xmp.dng", false},  {"huge_iptc.dng", false},    {"huge_private.dng", true},
        {"far_xmp.dng", false},
    };
    for (const block_case& c : cases)
    {
        SCOPED_TRACE(c.file);
        std::ifstream in(DataPath(c.file), std::ios::binary);
        const std::vector<uint8> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1000u);

        counting_host host;
        if (c.keepAll)
        {
            host.SetSaveDNGVersion(0x01070100);
            host.SetKeepOriginalFile(true);
        }
        dng_stream stream(bytes.data(), (uint32)bytes.size());
        dng_info info;
        try
        {
            info.Parse(host, stream);
            info.PostParse(host);
            ASSERT_TRUE(info.IsValidDNG());
            std::unique_ptr<dng_negative> negative(host.MakeNegative());
            negative->Parse(host, stream, info);
            negative->PostParse(host, stream, info);
            ADD_FAILURE() << "a block larger than the file was accepted";
        }
        catch (const dng_exception& e)
        {
            EXPECT_TRUE(e.ErrorCode() == dng_error_end_of_file ||
                        e.ErrorCode() == dng_error_bad_format)
                << e.ErrorCode();
        }
        EXPECT_LE(host.fLargest, bytes.size());
    }
}

// The same checks on the fields directly, for the blocks no extra tag in the
// fixtures reaches: the maker note and the embedded original raw file.
TEST(NegativeParse, SharedBlockCountsAreCheckedAgainstTheStream)
{
    const std::vector<std::function<void(dng_shared&)>> patches = {
        [](dng_shared& s) { s.fXMP.fCount = 0xFFFFFFFFu; },
        [](dng_shared& s) { s.fIPTC.fCount = 0xFFFFFFFFu; },
        [](dng_shared& s) { s.fDNGPrivateData.fCount = 0xFFFFFFFFu; },
        [](dng_shared& s) { s.fOriginalRawFileData.fCount = 0xFFFFFFFFu; },
        [](dng_shared& s) {
            s.fXMP.fCount = 16;
            s.fXMP.fOffset = 0xFFFFFFFFFFFFFFF8ull;
        },
    };
    for (size_t j = 0; j < patches.size(); ++j)
    {
        SCOPED_TRACE(j);
        reader r("cfa_plain.dng");
        counting_host host;
        host.SetSaveDNGVersion(0x01070100);
        host.SetKeepOriginalFile(true);
        patches[j](r.Shared());
        ExpectDngCode(
            [&] {
                r.negative->Parse(host, *r.stream, r.info);
                r.negative->PostParse(host, *r.stream, r.info);
            },
            dng_error_end_of_file);
        EXPECT_LE(host.fLargest, r.stream->Length());
    }
}

} // namespace
