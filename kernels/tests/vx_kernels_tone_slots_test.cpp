// The blur, sharpening, chroma, hue map, exposure, tone map, curve and RGB tone
// slots of the kernel table hold their portable kernels, and a call through
// the table reaches them.

#include "dng/dng_exceptions.h"
#include "kernels/vx_kernel_suite.h"
#include "kernels/vx_kernels_chroma_smooth.h"
#include "kernels/vx_kernels_curve_table.h"
#include "kernels/vx_kernels_exposure.h"
#include "kernels/vx_kernels_hue_sat_map.h"
#include "kernels/vx_kernels_rgb_tone.h"
#include "kernels/vx_kernels_sharpen.h"
#include "kernels/vx_kernels_symmetric_blur.h"
#include "kernels/vx_kernels_tone_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ToneKernelSlots, HoldThePortableKernels)
{
    const vx_kernel_suite& s = gVXKernelSuiteDefaults;
    EXPECT_EQ(s.SymmetricBlurRowsS16, &RefSymmetricBlurRowsS16);
    EXPECT_EQ(s.SymmetricBlurColumnsS16, &RefSymmetricBlurColumnsS16);
    EXPECT_EQ(s.DetailSharpenS16, &RefDetailSharpenS16);
    EXPECT_EQ(s.SymmetricBlurRows32, &RefSymmetricBlurRows32);
    EXPECT_EQ(s.SymmetricBlurColumns32, &RefSymmetricBlurColumns32);
    EXPECT_EQ(s.SymmetricBlurAxisClamped32, &RefSymmetricBlurAxisClamped32);
    EXPECT_EQ(s.HaloLimitedSharpenS16, &RefHaloLimitedSharpenS16);
    EXPECT_EQ(s.PerceptualRangeMaskS16, &RefPerceptualRangeMaskS16);
    EXPECT_EQ(s.LinearRangeMaskS16, &RefLinearRangeMaskS16);
    EXPECT_EQ(s.HueSatMap32, &RefHueSatMap32);
    EXPECT_EQ(s.HueSatValMap32, &RefHueSatValMap32);
    EXPECT_EQ(s.ChromaSmoothH32, &RefChromaSmoothH32);
    EXPECT_EQ(s.ChromaSmoothV32, &RefChromaSmoothV32);
    EXPECT_EQ(s.ChromaSmoothClampedH32, &RefChromaSmoothClampedH32);
    EXPECT_EQ(s.ChromaSmoothClampedV32, &RefChromaSmoothClampedV32);
    EXPECT_EQ(s.vx_kernel_tone_map_upsample_32, &::vx_kernel_tone_map_upsample_32);
    EXPECT_EQ(s.vx_kernel_exposure_32, &::vx_kernel_exposure_32);
    EXPECT_EQ(s.vx_kernel_exposure_curves_32, &::vx_kernel_exposure_curves_32);
    EXPECT_EQ(s.vx_kernel_exposure_masked_32, &::vx_kernel_exposure_masked_32);
    EXPECT_EQ(s.vx_kernel_exposure_hdr_32, &::vx_kernel_exposure_hdr_32);
    EXPECT_EQ(s.vx_kernel_tone_map_32, &::vx_kernel_tone_map_32);
    EXPECT_EQ(s.vx_kernel_tone_map_local_32, &::vx_kernel_tone_map_local_32);
    EXPECT_EQ(s.vx_kernel_rgb_tone_32, &::vx_kernel_rgb_tone_32);
    EXPECT_EQ(s.vx_kernel_rgb_tone_extended_32, &::vx_kernel_rgb_tone_extended_32);
    EXPECT_EQ(s.vx_kernel_rgb_tone_blend_32, &::vx_kernel_rgb_tone_blend_32);
    EXPECT_EQ(s.vx_kernel_rgb_tone_blend_toe_32, &::vx_kernel_rgb_tone_blend_toe_32);
    EXPECT_EQ(s.vx_kernel_map_table_16, &::vx_kernel_map_table_16);
    EXPECT_EQ(s.vx_kernel_map_table_32, &::vx_kernel_map_table_32);
    EXPECT_EQ(s.vx_kernel_map_extended_curve_32, &::vx_kernel_map_extended_curve_32);
    EXPECT_EQ(s.vx_kernel_correlation_32, &::vx_kernel_correlation_32);
}

// Whatever level start-up installs, a call through the live table gives the
// portable result.
TEST(ToneKernelSlots, CallsThroughTheTable)
{
    {
        const int16 w[] = {8192, 4096};
        const int16 src[] = {0, 0, 16384, 0, 0};
        int16 dst[3];
        gVXKernelSuite.SymmetricBlurRowsS16(src + 1, dst, 1, 3, 5, 3, 1, w);
        EXPECT_EQ(dst[0], 4096);
        EXPECT_EQ(dst[1], 8192);
        const int16 p = 24000, z = 0, r = 25000;
        int16 out;
        gVXKernelSuite.DetailSharpenS16(&p, &z, &r, &out, 1, 256, 0, 256, 0, 0, 0);
        EXPECT_EQ(out, 24948);
    }
    {
        const real32 src[] = {1.0f, 5.0f, 3.0f};
        real32 dst;
        const real32 w[] = {0.5f, 0.25f};
        gVXKernelSuite.SymmetricBlurRows32(src + 1, &dst, 1, 1, 3, 1, 1, w);
        EXPECT_EQ(dst, 3.5f);
        gVXKernelSuite.SymmetricBlurColumns32(src + 1, &dst, 1, 1, 1, 1, 1, w);
        EXPECT_EQ(dst, 3.5f);
        real32 axis[2];
        gVXKernelSuite.SymmetricBlurAxisClamped32(src, axis, 1, 1, 2, 0, 1, 0, 1, 1, w);
        EXPECT_EQ(axis[0], 2.0f); // 0.5·1 + 0.25·(1 + 5)
    }
    {
        const real32 g[] = {0.0f, 0.0f, 0.0f}, a[] = {1.0f, 2.0f, 3.0f}, b[] = {3.0f, 2.0f, 1.0f};
        real32 oa, ob;
        gVXKernelSuite.ChromaSmoothClampedH32(g + 1, a + 1, b + 1, &oa, &ob, 1, 0.0f, 0.0f, 0.0f,
                                              0.0f, 0.0f, 1, 3, 1, 1);
        EXPECT_FLOAT_EQ(oa, 2.0f);
        gVXKernelSuite.ChromaSmoothH32(g + 1, a + 1, b + 1, &oa, &ob, 1, 0.0f, 0.0f, 0.0f, 0.0f,
                                       1, 3, 1, 0);
        EXPECT_EQ(ob, 2.0f);
    }
    {
        std::vector<real32> map(2 * 7 * 2 * kHueSatMapEntryFloats, 0.0f);
        for (size_t e = 0; e < map.size(); e += kHueSatMapEntryFloats)
            map[e] = 1.0f, map[e + 1] = 1.0f, map[e + 2] = 1.0f;
        real32 r = 1.0f, g = 0.0f, b = 0.0f;
        gVXKernelSuite.HueSatMap32(&r, &g, &b, 1, 6, 2, 1.0f, map.data(), false);
        EXPECT_NEAR(g, 1.0f, 1e-6f); // red shifted to yellow
        r = 1.0f, g = 0.0f, b = 0.0f;
        gVXKernelSuite.HueSatValMap32(&r, &g, &b, 1, 6, 2, 1.0f, 1.0f, 2, map.data(), nullptr,
                                      nullptr, false);
        EXPECT_NEAR(g, 1.0f, 1e-6f);
    }
    {
        real32 r = 2.0f, g = 1.0f, b = 0.0f;
        gVXKernelSuite.vx_kernel_exposure_32(&r, &g, &b, 1, 1, 1, 1.0f, 0.0f, 1.0f, 1e-6f, nullptr);
        EXPECT_EQ(g, 0.5f);
        EXPECT_THROW(gVXKernelSuite.vx_kernel_exposure_masked_32(
                         &r, &g, &b, 1, nullptr, 1, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1e-6f, 1, 1,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                     dng_exception);
    }
    {
        std::vector<uint16> rev(65536);
        for (uint32 i = 0; i < 65536; i++)
            rev[i] = (uint16)(65535 - i);
        uint16 v = 0x8000;
        gVXKernelSuite.vx_kernel_map_table_16(&v, 1, 1, 1, rev.data());
        EXPECT_EQ(v, 0x7fff);
        const real32 t[3] = {0.0f, 2.0f, 4.0f};
        const vx_curve_table_32 table{t, 1, 1.0f};
        real32 x = 0.5f;
        gVXKernelSuite.vx_kernel_map_table_32(&x, 1, 1, 1, &table);
        EXPECT_EQ(x, 1.0f);
        real32 r = 0.5f, g = 0.5f, b = 0.5f;
        gVXKernelSuite.vx_kernel_rgb_tone_32(&r, &g, &b, 1, 1, 1, &table, false);
        EXPECT_EQ(b, 1.0f);
        const real32 a[2] = {1.0f, 2.0f};
        real32 c = 0.0f;
        EXPECT_TRUE(gVXKernelSuite.vx_kernel_correlation_32(a, a, 2, &c));
        EXPECT_NEAR(c, 1.0f, 1e-5f);
    }
}

} // namespace
