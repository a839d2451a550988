#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_memory.h"
#include "dng/dng_metadata.h"
#include "dng/dng_misc_opcodes.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_opcode_list.h"
#include "dng/dng_proxy.h"
#include "dng/dng_semantic_mask.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"
#include "dng/tests/dng_threaded_host.h"

namespace
{

using dng_test::ExpectDngError;

constexpr uint32 kDNG_1_6 = 0x01060000;
constexpr uint32 kDNG_1_7 = 0x01070000;

// The base writer has no baseline JPEG encoder; a stand-in one writes a
// marker per tile so the lossy JPEG container can be checked.
class jpeg_stub_writer : public dng_image_writer
{
  public:
    void EncodeJPEGImage(dng_host&, const dng_image& image, dng_stream& stream,
                         uint32) override
    {
        ++fTiles;
        EXPECT_EQ(image.PixelType(), (uint32)ttByte);
        const uint8 marker[4] = {0xFF, 0xD8, 0xFF, 0xD9};
        stream.Put(marker, 4);
    }
    uint32 fTiles = 0;
};

// The fastest encoder effort, to keep large encodes short.
class fast_jxl_host : public dng_host
{
  public:
    dng_jxl_encode_settings* MakeJXLEncodeSettings(uint32, const dng_image&,
                                                   const dng_negative*) override
    {
        auto* settings = new dng_jxl_encode_settings;
        settings->fEffort = 1;
        return settings;
    }
};

class proxy_negative : public dng_negative
{
  public:
    explicit proxy_negative(dng_host& host) : dng_negative(host) {}

    using dng_negative::fDefaultCropSizeH;
    using dng_negative::fDefaultCropSizeV;
    using dng_negative::fDNGPrivateData;
    using dng_negative::fLinearizationInfo;
    using dng_negative::fLossyCompressedDepthMap;
    using dng_negative::fLossyCompressedTransparencyMask;
    using dng_negative::fMosaicInfo;
    using dng_negative::fOpcodeList2;
    using dng_negative::fRawImage;
    using dng_negative::fRawImageBlackLevel;
    using dng_negative::fRawLossyCompressedImage;
    using dng_negative::fSemanticMasks;
    using dng_negative::fStage3Image;
};

std::unique_ptr<dng_image> Image(uint32 rows, uint32 cols, uint32 type, uint32 planes = 1)
{
    auto image = std::make_unique<dng_simple_image>(dng_rect(rows, cols), planes, type,
                                                    gDefaultDNGMemoryAllocator);
    if (type == ttFloat)
    {
        dng_pixel_buffer all(image->Bounds(), 0, planes, ttFloat, pc_interleaved, nullptr);
        std::vector<real32> data((size_t)rows * cols * planes, 0.25f);
        all.fData = data.data();
        image->Put(all);
    }
    else
    {
        image->SetConstant(0, image->Bounds());
    }
    return image;
}

// Fills a 16-bit plane with f(row, col).
template <typename F>
void Fill16(dng_image& image, uint32 plane, F f)
{
    const dng_rect b = image.Bounds();
    std::vector<uint16> data((size_t)b.W() * b.H());
    for (int32 r = b.t; r < b.b; ++r)
        for (int32 c = b.l; c < b.r; ++c)
            data[(size_t)(r - b.t) * b.W() + (c - b.l)] = (uint16)f(r, c);
    dng_pixel_buffer buffer(b, plane, 1, ttShort, pc_interleaved, data.data());
    image.Put(buffer);
}

std::vector<uint32> Plane(const dng_image& image, uint32 plane)
{
    const dng_rect b = image.Bounds();
    std::vector<uint32> out((size_t)b.W() * b.H());
    if (image.PixelType() == ttByte)
    {
        std::vector<uint8> data(out.size());
        dng_pixel_buffer buffer(b, plane, 1, ttByte, pc_interleaved, data.data());
        image.Get(buffer);
        std::copy(data.begin(), data.end(), out.begin());
    }
    else
    {
        std::vector<uint16> data(out.size());
        dng_pixel_buffer buffer(b, plane, 1, ttShort, pc_interleaved, data.data());
        image.Get(buffer);
        std::copy(data.begin(), data.end(), out.begin());
    }
    return out;
}

const dng_opcode_MapPolynomial& Polynomial(const dng_opcode_list& list, uint32 index)
{
    const auto* op = dynamic_cast<const dng_opcode_MapPolynomial*>(&list.Entry(index));
    if (!op)
        throw std::runtime_error("not a MapPolynomial");
    return *op;
}

real64 EvalPolynomial(const dng_opcode_MapPolynomial& op, real64 x)
{
    real64 y = 0.0;
    for (int32 i = (int32)op.Degree(); i >= 0; --i)
        y = y * x + op.Coefficient((uint32)i);
    return y;
}

// ---------------------------------------------------------------------------

TEST(ProxyCurve, EncodingsInvertTheirDecodingPolynomials)
{
    const dng_jxl_proxy_curve jxl;
    const dng_jpeg_proxy_curve jpeg;
    struct
    {
        const dng_base_proxy_curve* curve;
        real64 sceneK;
    } curves[] = {{&jxl, 1.0 / 16.0}, {&jpeg, 1.0 / 128.0}};

    for (const auto& c : curves)
    {
        EXPECT_EQ(c.curve->SceneReferredLinearWeight(), c.sceneK);
        EXPECT_EQ(c.curve->OutputReferredLinearWeight(), 0.0625);
        for (real64 x : {0.0, 1e-6, 0.001, 0.02, 0.18, 0.5, 0.9, 1.0})
        {
            const real64 e = c.curve->EncodeSceneReferred(x);
            const real64 k = c.sceneK;
            EXPECT_NEAR((1.0 - k) * e * e * e + k * e, x, 1e-9) << "x=" << x;
            const real64 o = c.curve->EncodeOutputReferred(x);
            EXPECT_NEAR((15.0 * o * o + o) / 16.0, x, 1e-12) << "x=" << x;
        }
        EXPECT_NEAR(c.curve->EncodeSceneReferred(1.0), 1.0, 1e-12);
        EXPECT_NEAR(c.curve->EncodeSceneReferred(0.0), 0.0, 1e-12);
        // Out of range input is clamped, never beyond [0, 1].
        EXPECT_EQ(c.curve->EncodeSceneReferred(4.0), 1.0);
    }
}

TEST(ProxyCurve, GammaEncodeHandlesBlackAndClamping)
{
    const dng_jxl_proxy_curve curve;
    // Scene referred with a source black above the lower bound: the source
    // black lands on the output black, values below it go lower.
    const dng_gamma_encode_proxy withBlack(0.0, 0.5, true, 0.1, 0.05, curve);
    EXPECT_NEAR(withBlack.Evaluate(0.1), 0.05, 1e-12);
    EXPECT_LT(withBlack.Evaluate(0.05), 0.05);
    EXPECT_EQ(withBlack.Evaluate(0.0) >= 0.0, true);
    EXPECT_NEAR(withBlack.Evaluate(0.5), 1.0, 1e-12);
    EXPECT_NEAR(withBlack.Evaluate(0.3),
                0.95 * curve.EncodeSceneReferred((0.3 - 0.1) / 0.4) + 0.05, 1e-12);

    const dng_gamma_encode_proxy plain(0.2, 0.6, true, 0.0, 0.0, curve);
    EXPECT_EQ(plain.Evaluate(0.1), 0.0);
    EXPECT_EQ(plain.Evaluate(0.9), curve.EncodeSceneReferred(1.0));
    EXPECT_NEAR(plain.Evaluate(0.4), curve.EncodeSceneReferred(0.5), 1e-12);

    const dng_gamma_encode_proxy output(0.2, 0.6, false, 0.1, 0.5, curve);
    EXPECT_NEAR(output.Evaluate(0.4), curve.EncodeOutputReferred(0.5), 1e-12);
}

TEST(ProxyEncodeTask, TableIsExactNearBlackAndCloseElsewhere)
{
    dng_host host;
    auto src = Image(4, 4, ttShort);
    auto dst = Image(4, 4, ttShort);
    const dng_jxl_proxy_curve curve;
    const real64 lower[1] = {0.0};
    const real64 upper[1] = {0.8};
    const real64 black[1] = {1000.0};
    const real64 srcBlack = 2048.0 / 65535.0;
    dng_encode_proxy_task task(host, *src, *dst, lower, upper, srcBlack, 65535.0, true, black,
                               curve);
    const dng_gamma_encode_proxy f(0.0, 0.8, true, srcBlack, 1000.0 / 65535.0, curve);
    const uint16* table = task.Table(0);
    for (uint32 j = 1024; j < 3072; ++j)
        ASSERT_EQ(table[j], (uint16)Round_int32(f.Evaluate(j / 65535.0) * 65535.0)) << j;
    for (uint32 j = 3072; j < 65536; j += 97)
        EXPECT_NEAR(table[j], f.Evaluate(j / 65535.0) * 65535.0, 2.0) << j;
    EXPECT_EQ(table[65535], 65535);
}

// ---------------------------------------------------------------------------

class EncodeRawProxyTest : public ::testing::Test
{
  protected:
    dng_host fHost;
    proxy_negative fNegative{fHost};
    dng_opcode_list fList{2};
    real64 fBlack[4] = {-1, -1, -1, -1};
};

TEST_F(EncodeRawProxyTest, NonShortSourceGivesNothing)
{
    for (uint32 type : {(uint32)ttByte, (uint32)ttFloat})
    {
        auto src = Image(8, 8, type);
        EXPECT_EQ(fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), true, true, fBlack, 0.0,
                                           fList),
                  nullptr);
        EXPECT_EQ(fList.Count(), 0u);
    }
}

TEST_F(EncodeRawProxyTest, MoreThanFourPlanesIsRefused)
{
    // There are encoding tables for four planes only.
    auto src = Image(8, 8, ttShort, 5);
    ExpectDngError(
        [&] {
            fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), true, true, fBlack, 0.0, fList);
        },
        dng_error_unknown, "Too many planes in EncodeRawProxy");
    EXPECT_EQ(fList.Count(), 0u);
}

TEST_F(EncodeRawProxyTest, BoundsTypesAndPolynomials)
{
    struct Case
    {
        const char* name;
        uint16 darkest;
        uint16 brightest;
        bool scene;
        bool jxl;
        real64 lower;
        real64 upper;
        uint32 degree;
        real64 k;
    } cases[] = {
        {"scene jxl", 1000, 40000, true, true, 1000, 40000, 3, 1.0 / 16},
        {"scene jpeg", 1000, 40000, true, false, 1000, 40000, 3, 1.0 / 128},
        {"output jxl", 500, 60000, false, true, 500, 60000, 2, 1.0 / 16},
        {"output jpeg", 500, 60000, false, false, 500, 60000, 2, 1.0 / 16},
        // Narrow range: upper never below 255, lower never above upper - 255.
        {"dark", 100, 100, true, true, 0, 255, 3, 1.0 / 16},
        {"bright", 30000, 30010, true, true, 29755, 30010, 3, 1.0 / 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fList.Clear();
        auto src = Image(30, 50, ttShort, 2);
        for (uint32 p = 0; p < 2; ++p)
            Fill16(*src, p, [&](int32 r, int32 col) {
                return (r == 3 && col == 7) ? c.brightest
                       : (r == 20 && col == 40)
                           ? c.darkest
                           : (uint16)((c.darkest + c.brightest) / 2);
            });
        std::unique_ptr<dng_image> dst =
            fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), c.scene, c.jxl, fBlack, 0.0, fList);
        ASSERT_NE(dst, nullptr);
        EXPECT_EQ(dst->Bounds(), src->Bounds());
        EXPECT_EQ(dst->Planes(), 2u);
        EXPECT_EQ(dst->PixelType(), c.jxl ? (uint32)ttShort : (uint32)ttByte);
        for (real64 b : fBlack)
            EXPECT_EQ(b, 0.0);

        ASSERT_EQ(fList.Count(), 2u);
        for (uint32 p = 0; p < 2; ++p)
        {
            const dng_opcode_MapPolynomial& op = Polynomial(fList, p);
            EXPECT_EQ(op.AreaSpec().Area(), dng_rect(0, 0, 30, 50));
            EXPECT_EQ(op.AreaSpec().Plane(), p);
            EXPECT_EQ(op.AreaSpec().Planes(), 1u);
            EXPECT_EQ(op.Degree(), c.degree);
            const real64 s = (c.upper - c.lower) / 65535.0;
            EXPECT_NEAR(op.Coefficient(0), c.lower / 65535.0, 1e-12);
            EXPECT_NEAR(op.Coefficient(1), c.k * s, 1e-12);
            EXPECT_NEAR(op.Coefficient(c.degree), (1.0 - c.k) * s, 1e-12);
            if (c.degree == 3)
            {
                EXPECT_EQ(op.Coefficient(2), 0.0);
            }
        }
    }
}

TEST_F(EncodeRawProxyTest, ClipCountIgnoresIsolatedExtremesOfLargeImages)
{
    // 300 x 400 = 120000 pixels: clip count 1, so one hot and one dead
    // pixel do not set the range.
    auto src = Image(300, 400, ttShort);
    Fill16(*src, 0, [](int32 r, int32 c) {
        return (r == 0 && c == 0) ? 65535 : (r == 1 && c == 1) ? 0 : 10000 + (r + c) % 2 * 20000;
    });
    auto dst = fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), true, true, fBlack, 0.0, fList);
    ASSERT_EQ(fList.Count(), 1u);
    const dng_opcode_MapPolynomial& op = Polynomial(fList, 0);
    EXPECT_NEAR(op.Coefficient(0), 10000 / 65535.0, 1e-12);
    EXPECT_NEAR(op.Coefficient(1) + op.Coefficient(3), 20000 / 65535.0, 1e-12);
}

TEST_F(EncodeRawProxyTest, DecodesWithinTolerance)
{
    struct Case
    {
        bool jxl;
        bool scene;
        real64 srcBlack;
        real64 tolerance; // relative to the decoded range
    } cases[] = {
        {true, true, 0.0, 1e-3},  {false, true, 0.0, 2e-2},  {true, false, 0.0, 1e-3},
        {false, false, 0.0, 2e-2}, {true, true, 0.05, 1e-3}, {false, true, 0.05, 2e-2},
    };
    auto src = Image(64, 80, ttShort);
    Fill16(*src, 0, [](int32 r, int32 c) { return (r * 80 + c) * 12; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.jxl << c.scene << c.srcBlack);
        fList.Clear();
        auto dst = fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), c.scene, c.jxl, fBlack,
                                            c.srcBlack, fList);
        ASSERT_NE(dst, nullptr);
        const real64 dstMax = c.jxl ? 65535.0 : 255.0;
        if (c.srcBlack > 0.0)
        {
            EXPECT_GT(fBlack[0], 0.0);
            EXPECT_LE(fBlack[0], 0.2 * dstMax);
        }
        else
        {
            EXPECT_EQ(fBlack[0], 0.0);
        }

        const dng_opcode_MapPolynomial& op = Polynomial(fList, 0);
        const std::vector<uint32> in = Plane(*src, 0);
        const std::vector<uint32> out = Plane(*dst, 0);
        for (size_t i = 0; i < in.size(); i += 7)
        {
            // A reader removes the output black first, then maps back to
            // linear data relative to the source black.
            const real64 e = (out[i] - fBlack[0]) / (dstMax - fBlack[0]);
            const real64 expected = (in[i] / 65535.0 - c.srcBlack) / (1.0 - c.srcBlack);
            if (expected < 0.0)
                continue;
            ASSERT_NEAR(EvalPolynomial(op, e), expected, c.tolerance) << "sample " << in[i];
        }
    }
}

TEST_F(EncodeRawProxyTest, OutputBlackIsCapped)
{
    // A source black far above the darkest level: the output black is held
    // at a fifth of the code range.
    auto src = Image(20, 20, ttShort);
    Fill16(*src, 0, [](int32 r, int32 c) { return (r * 20 + c) * 100; });
    for (bool jxl : {true, false})
    {
        fList.Clear();
        fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), true, jxl, fBlack, 0.5, fList);
        EXPECT_EQ(fBlack[0], jxl ? 13107.0 : 51.0);
        // Output-referred data never get a black.
        fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), false, jxl, fBlack, 0.5, fList);
        EXPECT_EQ(fBlack[0], 0.0);
    }
}

TEST_F(EncodeRawProxyTest, EightBitDitherOfConstantVariesByOneCode)
{
    auto src = Image(200, 200, ttShort);
    Fill16(*src, 0, [](int32 r, int32 c) {
        return (r == 0 && c == 0) ? 0 : (r == 0 && c == 1) ? 65535 : 30000;
    });
    auto dst = fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), true, false, fBlack, 0.0, fList);
    std::vector<uint32> out = Plane(*dst, 0);
    out.erase(out.begin(), out.begin() + 2);
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    EXPECT_LE(*hi - *lo, 1u);
}

TEST_F(EncodeRawProxyTest, ThreadCountDoesNotChangeTheResult)
{
    dng_test::threaded_host threaded(4);
    auto src = Image(700, 500, ttShort, 3);
    for (uint32 p = 0; p < 3; ++p)
        Fill16(*src, p, [p](int32 r, int32 c) { return (r * 131 + c * 17 + p * 999) % 65536; });
    for (bool jxl : {true, false})
    {
        dng_opcode_list a(2), b(2);
        auto one = fNegative.EncodeRawProxy(fHost, *src, src->Bounds(), true, jxl, fBlack, 0.01, a);
        auto many = fNegative.EncodeRawProxy(threaded, *src, src->Bounds(), true, jxl, fBlack, 0.01, b);
        for (uint32 p = 0; p < 3; ++p)
            EXPECT_EQ(Plane(*one, p), Plane(*many, p));
    }
}

// ---------------------------------------------------------------------------

TEST(LossyMosaicTask, PadsWithSamePhaseNeighbours)
{
    dng_test::threaded_host host(3);
    auto raw = Image(5, 7, ttShort);
    Fill16(*raw, 0, [](int32 r, int32 c) { return r * 100 + c; });
    auto padded = Image(40, 1100, ttShort);
    const int32 top = 13;
    const int32 left = 546;
    dng_lossy_mosaic_task task(*raw, *padded, top, left);
    host.RunAreaTask(task, padded->Bounds());

    const std::vector<uint32> out = Plane(*padded, 0);
    for (int32 r = 0; r < 40; ++r)
        for (int32 c = 0; c < 1100; ++c)
        {
            int32 sr = r - top;
            int32 sc = c - left;
            // Nearest raw pixel of the same 2 x 2 phase.
            while (sr < 0)
                sr += 2;
            while (sr > 4)
                sr -= 2;
            while (sc < 0)
                sc += 2;
            while (sc > 6)
                sc -= 2;
            ASSERT_EQ(out[(size_t)r * 1100 + c], (uint32)(sr * 100 + sc)) << r << "," << c;
        }
}

// ---------------------------------------------------------------------------

class LossyCompressionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fNegative.fStage3Image = Image(32, 48, ttShort);
        fNegative.fRawImage = Image(32, 48, ttShort);
        fNegative.SetColorChannels(3);
        fNegative.SetDefaultCropSize(dng_urational(48, 1), dng_urational(32, 1));
        std::unique_ptr<dng_image> mask = Image(32, 48, ttByte);
        fNegative.SetTransparencyMask(mask);
        std::unique_ptr<dng_image> depth = Image(32, 48, ttShort);
        fNegative.SetDepthMap(depth);
    }

    dng_host fHost;
    dng_image_writer fWriter;
    proxy_negative fNegative{fHost};
};

TEST_F(LossyCompressionTest, VersionGateStopsEveryCompressor)
{
    fHost.SetSaveDNGVersion(kDNG_1_6);
    fNegative.MakeLossyCompressedRawImage(fHost, fWriter, false);
    fNegative.CompressTransparencyMask(fHost, fWriter, true);
    fNegative.CompressDepthMap(fHost, fWriter, true);
    fNegative.CompressSemanticMasks(fHost, fWriter, true);
    EXPECT_EQ(fNegative.RawLossyCompressedImage(), nullptr);
    EXPECT_EQ(fNegative.fLossyCompressedTransparencyMask, nullptr);
    EXPECT_EQ(fNegative.fLossyCompressedDepthMap, nullptr);
}

TEST_F(LossyCompressionTest, WithoutASavedDNGTheCompressorsRun)
{
    fHost.SetSaveDNGVersion(0);
    fNegative.MakeLossyCompressedRawImage(fHost, fWriter, false);
    ASSERT_NE(fNegative.RawLossyCompressedImage(), nullptr);
    EXPECT_EQ(fNegative.RawLossyCompressedImage()->fCompressionCode, 52546u);
    EXPECT_NE(fNegative.fLossyCompressedTransparencyMask, nullptr);
    EXPECT_NE(fNegative.fLossyCompressedDepthMap, nullptr);
}

TEST_F(LossyCompressionTest, LossyMosaicNeedsHostOptionVersionAndPattern)
{
    fNegative.NeedMosaicInfo();
    fNegative.fMosaicInfo->fCFAPatternSize = dng_point(2, 2);
    struct
    {
        bool option;
        uint32 version;
        dng_point pattern;
    } cases[] = {
        {false, kDNG_1_7, dng_point(2, 2)},
        {true, kDNG_1_6, dng_point(2, 2)},
        {true, 0, dng_point(2, 2)},
        {true, kDNG_1_7, dng_point(2, 4)},
    };
    for (const auto& c : cases)
    {
        fHost.SetLossyMosaicJXL(c.option);
        fHost.SetSaveDNGVersion(c.version);
        fNegative.fMosaicInfo->fCFAPatternSize = c.pattern;
        fNegative.EncodeLossyMosaic(fHost, fWriter);
        EXPECT_EQ(fNegative.fOpcodeList2.Count(), 0u);
        EXPECT_EQ(fNegative.fRawImage->PixelType(), (uint32)ttShort);
        EXPECT_EQ(fNegative.fRawImage->Bounds(), dng_rect(32, 48));
    }
}

TEST_F(LossyCompressionTest, LossyMosaicPadsToWholePhaseTiles)
{
    struct
    {
        uint32 width;
        uint32 height;
        dng_rect padded;
        dng_rect placement;
    } cases[] = {
        {4000, 3000, dng_rect(3008, 4032), dng_rect(4, 16, 3004, 4016)},
        {1344, 1504, dng_rect(1504, 1344), dng_rect(1504, 1344)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        fast_jxl_host host;
        proxy_negative negative(host);
        negative.NeedMosaicInfo();
        negative.fMosaicInfo->fCFAPatternSize = dng_point(2, 2);
        negative.fRawImage = Image(c.height, c.width, ttShort);
        Fill16(*negative.fRawImage, 0, [](int32 r, int32 col) { return (r + col) % 7 * 900; });
        negative.fRawImageBlackLevel = 256;
        host.SetLossyMosaicJXL(true);
        host.SetSaveDNGVersion(0x01070100);
        negative.EncodeLossyMosaic(host, fWriter);
        const dng_lossy_compressed_image* jxl = negative.RawLossyCompressedImage();
        ASSERT_NE(jxl, nullptr);
        EXPECT_EQ(jxl->fCompressionCode, 52546u);
        EXPECT_EQ(jxl->fRowInterleaveFactor, 2u);
        EXPECT_EQ(jxl->fColumnInterleaveFactor, 2u);
        EXPECT_EQ(jxl->fTileSize, dng_point(752, 672));
        EXPECT_EQ(jxl->fImageSize, c.padded.Size());
        ASSERT_NE(negative.fRawImage, nullptr);
        EXPECT_EQ(negative.fRawImage->Bounds(), c.padded);
        EXPECT_EQ(negative.fRawImage->PixelType(), (uint32)ttShort);
        ASSERT_NE(negative.fLinearizationInfo, nullptr);
        if (c.padded != c.placement)
        {
            EXPECT_EQ(negative.fLinearizationInfo->fActiveArea, c.placement);
        }
        ASSERT_EQ(negative.fOpcodeList2.Count(), 1u);
        EXPECT_EQ(Polynomial(negative.fOpcodeList2, 0).AreaSpec().Area(),
                  dng_rect(c.height, c.width));
        // The raised output black of the scene-referred proxy.
        EXPECT_GT(negative.fLinearizationInfo->fBlackLevel[0][0][0], 0.0);
    }
}

// ---------------------------------------------------------------------------

class ConvertToProxyTest : public ::testing::Test
{
  protected:
    // A float stage 3 under DNG 1.6 needs no encoder: only sizes change.
    void MakeStage3(uint32 width, uint32 height)
    {
        fHost.SetSaveDNGVersion(kDNG_1_6);
        fNegative.SetColorChannels(1);
        fNegative.fStage3Image = Image(height, width, ttFloat);
        fNegative.SetDefaultCropSize(dng_urational(width, 1), dng_urational(height, 1));
    }

    dng_host fHost;
    dng_image_writer fWriter;
    proxy_negative fNegative{fHost};
};

TEST_F(ConvertToProxyTest, TargetSizes)
{
    struct
    {
        const char* name;
        uint32 width;
        uint32 height;
        uint32 scaleH;
        uint32 proxySize;
        uint64 proxyCount;
        uint32 wantW;
        uint32 wantH;
    } cases[] = {
        {"landscape", 600, 400, 1, 205, 0, 205, 137},
        {"landscape capped by count", 600, 400, 1, 205, 10000, 122, 81},
        {"portrait", 400, 600, 1, 205, 0, 137, 205},
        {"portrait capped by count", 400, 600, 1, 205, 10000, 81, 122},
        {"no reduction", 60, 40, 1, 0, 0, 60, 40},
        {"non-square pixels are always resampled", 60, 40, 2, 0, 0, 120, 40},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        proxy_negative negative(fHost);
        fHost.SetSaveDNGVersion(kDNG_1_6);
        negative.SetColorChannels(1);
        negative.fStage3Image = Image(c.height, c.width, ttFloat);
        negative.SetDefaultCropSize(dng_urational(c.width, 1), dng_urational(c.height, 1));
        negative.fDefaultScaleH = dng_urational(c.scaleH, 1);
        negative.ConvertToProxy(fHost, fWriter, c.proxySize, c.proxyCount);

        ASSERT_NE(negative.Stage3Image(), nullptr);
        EXPECT_EQ(negative.Stage3Image()->Width(), c.wantW);
        EXPECT_EQ(negative.Stage3Image()->Height(), c.wantH);
        EXPECT_EQ(negative.DefaultCropSizeH().As_real64(), (real64)c.wantW);
        EXPECT_EQ(negative.DefaultCropSizeV().As_real64(), (real64)c.wantH);
        EXPECT_EQ(negative.fDefaultScaleH, dng_urational(1, 1));
        // The float raw is rebuilt at 16-bit float precision.
        ASSERT_NE(negative.fRawImage, nullptr);
        EXPECT_EQ(negative.fRawImage->PixelType(), (uint32)ttFloat);
        EXPECT_EQ(negative.fRawImage->Bounds(), negative.Stage3Image()->Bounds());
        ASSERT_NE(negative.fLinearizationInfo, nullptr);
        EXPECT_EQ(negative.fLinearizationInfo->fWhiteLevel[0], 32768.0);
    }
}

TEST_F(ConvertToProxyTest, CropsStage3ToTheDefaultCrop)
{
    MakeStage3(60, 40);
    fNegative.SetDefaultCropOrigin(dng_urational(10, 1), dng_urational(5, 1));
    fNegative.SetDefaultCropSize(dng_urational(30, 1), dng_urational(20, 1));
    fNegative.ConvertToProxy(fHost, fWriter);
    EXPECT_EQ(fNegative.Stage3Image()->Bounds(), dng_rect(20, 30));
    EXPECT_EQ(fNegative.DefaultCropOriginH(), dng_urational(0, 1));
    EXPECT_EQ(fNegative.DefaultCropOriginV(), dng_urational(0, 1));
}

TEST_F(ConvertToProxyTest, RebuildWithoutStage3Fails)
{
    fHost.SetSaveDNGVersion(kDNG_1_6);
    fNegative.SetColorChannels(1);
    fNegative.fRawImage = Image(40, 60, ttShort);
    fNegative.SetDefaultCropSize(dng_urational(60, 1), dng_urational(40, 1));
    ExpectDngError([&] { fNegative.ConvertToProxy(fHost, fWriter); }, dng_error_unknown,
                   "Missing stage3 image");
}

TEST_F(ConvertToProxyTest, KeepsALossyJXLRawOfTheCropSize)
{
    fHost.SetSaveDNGVersion(0);
    fNegative.SetColorChannels(3);
    fNegative.fStage3Image = Image(40, 60, ttShort, 3);
    fNegative.fRawImage = Image(40, 60, ttShort, 3);
    fNegative.SetDefaultCropSize(dng_urational(60, 1), dng_urational(40, 1));
    auto jxl = std::make_unique<dng_jxl_image>();
    jxl->fJXLDistance = 1.0f;
    const dng_lossy_compressed_image* kept = jxl.get();
    fNegative.fRawLossyCompressedImage = std::move(jxl);
    fNegative.Metadata().SetMakerNoteSafety(true);
    fNegative.Metadata().SetMakerNote(fHost.Allocate(4));
    fNegative.fDNGPrivateData.reset(fHost.Allocate(4));
    const dng_image* raw = fNegative.fRawImage.get();

    fNegative.ConvertToProxy(fHost, fWriter, 0, 0);
    EXPECT_EQ(fNegative.fRawImage.get(), raw);
    EXPECT_EQ(fNegative.RawLossyCompressedImage(), kept);
    EXPECT_NE(fNegative.Metadata().MakerNote(), nullptr);
    EXPECT_NE(fNegative.fDNGPrivateData, nullptr);

    // A reduced proxy drops the maker note and private data even so.
    fNegative.ConvertToProxy(fHost, fWriter, 1024, 0);
    EXPECT_EQ(fNegative.fRawImage.get(), raw);
    EXPECT_EQ(fNegative.RawLossyCompressedImage(), kept);
    EXPECT_EQ(fNegative.Metadata().MakerNote(), nullptr);
    EXPECT_FALSE(fNegative.Metadata().IsMakerNoteSafe());
    EXPECT_EQ(fNegative.fDNGPrivateData, nullptr);
}

TEST_F(ConvertToProxyTest, FourColourRawBecomesEightBitProxy)
{
    fHost.SetSaveDNGVersion(0);
    fNegative.SetColorChannels(4);
    fNegative.fStage3Image = Image(40, 60, ttShort, 4);
    for (uint32 p = 0; p < 4; ++p)
        Fill16(*fNegative.fStage3Image, p, [p](int32 r, int32 c) { return r * 1000 + c * 10 + p; });
    fNegative.SetDefaultCropSize(dng_urational(60, 1), dng_urational(40, 1));
    jpeg_stub_writer writer;
    try
    {
        fNegative.ConvertToProxy(fHost, writer);
        EXPECT_GT(writer.fTiles, 0u);
        ASSERT_NE(fNegative.RawLossyCompressedImage(), nullptr);
        EXPECT_NE(dynamic_cast<const dng_jpeg_image*>(fNegative.RawLossyCompressedImage()),
                  nullptr);
    }
    catch (const dng_exception& e)
    {
        // Lossy JPEG tiles belong to the writer, which may not offer them;
        // the proxy raw must be complete before they are asked for.
        EXPECT_NE(e.ErrorCode(), dng_error_none) << e.what();
    }
    ASSERT_NE(fNegative.fRawImage, nullptr);
    EXPECT_EQ(fNegative.fRawImage->PixelType(), (uint32)ttByte);
    EXPECT_EQ(fNegative.fRawImage->Planes(), 4u);
    EXPECT_EQ(fNegative.fOpcodeList2.Count(), 4u);
    ASSERT_NE(fNegative.fLinearizationInfo, nullptr);
    EXPECT_EQ(fNegative.fLinearizationInfo->fWhiteLevel[3], 255.0);
}

// ---------------------------------------------------------------------------

class SemanticMaskProxyTest : public ::testing::Test
{
  protected:
    void AddMask(std::unique_ptr<dng_image> mask, uint32 top, uint32 left, uint32 fullW,
                 uint32 fullH)
    {
        auto record = std::make_shared<dng_semantic_mask>();
        record->fMask = std::shared_ptr<const dng_image>(mask.release());
        record->fMaskSubArea[0] = top;
        record->fMaskSubArea[1] = left;
        record->fMaskSubArea[2] = fullW;
        record->fMaskSubArea[3] = fullH;
        fNegative.fSemanticMasks.push_back(record);
    }

    dng_host fHost;
    dng_image_writer fWriter;
    proxy_negative fNegative{fHost};
};

TEST_F(SemanticMaskProxyTest, PartialMaskIsPlacedBeforeCropping)
{
    fHost.SetSaveDNGVersion(kDNG_1_6);
    fNegative.fStage3Image = Image(20, 20, ttShort);
    auto mask = Image(10, 10, ttByte);
    mask->SetConstant(255, mask->Bounds());
    AddMask(std::move(mask), 10, 10, 40, 40);

    fNegative.ResizeSemanticMasksForProxy(fHost, fWriter, dng_rect(40, 40),
                                          dng_rect(10, 10, 30, 30));
    const dng_semantic_mask& record = *fNegative.fSemanticMasks[0];
    ASSERT_NE(record.fMask, nullptr);
    EXPECT_EQ(record.fMask->Bounds(), dng_rect(20, 20));
    EXPECT_EQ(record.fMask->PixelType(), (uint32)ttByte);
    for (uint32 value : record.fMaskSubArea)
        EXPECT_EQ(value, 0u);
    const std::vector<uint32> out = Plane(*record.fMask, 0);
    EXPECT_GT(out[2 * 20 + 2], 200u);  // inside the placed mask
    EXPECT_LT(out[15 * 20 + 15], 50u); // outside it
}

TEST_F(SemanticMaskProxyTest, Errors)
{
    // No masks: nothing to do, even without stage 3.
    fNegative.ResizeSemanticMasksForProxy(fHost, fWriter, dng_rect(4, 4), dng_rect(4, 4));

    AddMask(Image(4, 4, ttByte), 0, 0, 0, 0);
    ExpectDngError(
        [&] {
            fNegative.ResizeSemanticMasksForProxy(fHost, fWriter, dng_rect(4, 4), dng_rect(4, 4));
        },
        dng_error_unknown, "Missing stage3 image");

    fNegative.fStage3Image = Image(4, 4, ttByte);
    fNegative.fSemanticMasks.push_back(std::make_shared<dng_semantic_mask>());
    ExpectDngError(
        [&] {
            fNegative.ResizeSemanticMasksForProxy(fHost, fWriter, dng_rect(4, 4), dng_rect(4, 4));
        },
        dng_error_unknown, "Missing mask");
}

} // namespace
