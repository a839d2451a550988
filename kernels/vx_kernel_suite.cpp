// The kernel table's static contents: slot n holds the portable kernel of
// slot n, or, for a kernel not written yet, a stand-in that refuses to run.

#include "kernels/vx_kernel_suite.h"

#include <cstring>
#include <string>

#include "dng/dng_exceptions.h"
#include "kernels/vx_kernels_area_copy.h"
#include "kernels/vx_kernels_bayer.h"
#include "kernels/vx_kernels_bayer_hot_pixel.h"
#include "kernels/vx_kernels_camera_rgb.h"
#include "kernels/vx_kernels_chroma_smooth.h"
#include "kernels/vx_kernels_convert.h"
#include "kernels/vx_kernels_curve_table.h"
#include "kernels/vx_kernels_encoding.h"
#include "kernels/vx_kernels_exposure.h"
#include "kernels/vx_kernels_green_balance.h"
#include "kernels/vx_kernels_hue_sat_map.h"
#include "kernels/vx_kernels_map_table.h"
#include "kernels/vx_kernels_matrix.h"
#include "kernels/vx_kernels_range_smooth.h"
#include "kernels/vx_kernels_rank_clip.h"
#include "kernels/vx_kernels_resample.h"
#include "kernels/vx_kernels_rgb_tone.h"
#include "kernels/vx_kernels_sharpen.h"
#include "kernels/vx_kernels_symmetric_blur.h"
#include "kernels/vx_kernels_three_tap.h"
#include "kernels/vx_kernels_tone16.h"
#include "kernels/vx_kernels_tone_map.h"
#include "kernels/vx_kernels_wavelet.h"

namespace {

// A kernel's name as a template argument, so that every stand-in is its own
// function (stages tell a slot's portable kernel apart by address).
template <size_t N>
struct vx_kernel_name
{
    char text[N];
    constexpr vx_kernel_name(const char (&s)[N])
    {
        for (size_t i = 0; i < N; i++)
            text[i] = s[i];
    }
};

[[noreturn]] void ThrowKernelNotWritten(const char* name)
{
    std::string detail = "pixel kernel ";
    detail += name;
    ThrowNotYetImplemented(detail.c_str());
}

template <vx_kernel_name Name, typename Proc>
struct vx_pending_kernel;

template <vx_kernel_name Name, typename R, typename... Args>
struct vx_pending_kernel<Name, R(Args...)>
{
    [[noreturn]] static R Call(Args...) { ThrowKernelNotWritten(Name.text); }
};

} // namespace

#define VX_PENDING(NAME) &vx_pending_kernel<#NAME, NAME##Proc>::Call
#define VX_PENDING_UNSPECIFIED(NAME) &vx_pending_kernel<#NAME, vx_kernel_unspecified_proc>::Call

static_assert(sizeof(vx_kernel_suite) == kVXKernelSlotCount * sizeof(void (*)()),
              "vx_kernel_suite must be exactly one pointer per slot");

// constinit: complete before any dynamic initialiser, whatever the order of
// translation units, so the default copy below always sees the portable
// kernels.
constinit vx_kernel_suite gVXKernelSuite = {
    .MapTable16 = &RefMapTable16,
    .MapTableS16 = &RefMapTableS16,
    .BayerHotPixel16 = &RefBayerHotPixel16,
    .TripletToYUV16 = VX_PENDING(TripletToYUV16),
    .BayerGradients32 = &RefBayerGradients32,
    .BayerActivity32 = &RefBayerActivity32,
    .BayerInterpolateGreen32 = &RefBayerInterpolateGreen32,
    .BayerInterpolateColors32 = &RefBayerInterpolateColors32,
    .BayerRefineNonGreen32 = &RefBayerRefineNonGreen32,
    .BayerRefineGreenSites32 = &RefBayerRefineGreenSites32,
    .BayerRowGain16 = &RefBayerRowGain16,
    .BayerRowPairGain16 = &RefBayerRowPairGain16,
    .GreenSplitDifference32 = &RefGreenSplitDifference32,
    .GreenSplitBlurDiagonal32 = &RefGreenSplitBlurDiagonal32,
    .GreenSplitHighPass32 = &RefGreenSplitHighPass32,
    .GreenSplitCorrect32 = &RefGreenSplitCorrect32,
    .StaggeredHotPixel16 = VX_PENDING(StaggeredHotPixel16),
    .StaggeredInterpolatePair16 = VX_PENDING(StaggeredInterpolatePair16),
    .StaggeredDirectionalSmooth16 = VX_PENDING(StaggeredDirectionalSmooth16),
    .StaggeredCompleteCandidates16 = VX_PENDING(StaggeredCompleteCandidates16),
    .StaggeredDirectionVote16 = VX_PENDING(StaggeredDirectionVote16),
    .StaggeredBlendCandidates16 = VX_PENDING(StaggeredBlendCandidates16),
    .StaggeredSplitRows16 = VX_PENDING(StaggeredSplitRows16),
    .Binomial3x3Row16 = VX_PENDING(Binomial3x3Row16),
    .SharpenCross16 = VX_PENDING(SharpenCross16),
    .SquareHotPixel16 = VX_PENDING(SquareHotPixel16),
    .SquareDiagonalColor16 = VX_PENDING(SquareDiagonalColor16),
    .SquareCompleteColors16 = VX_PENDING(SquareCompleteColors16),
    .FourPlaneAdaptiveSmooth16 = VX_PENDING(FourPlaneAdaptiveSmooth16),
    .ClampedCubicRow16 = VX_PENDING(ClampedCubicRow16),
    .MaxValue8 = &RefMaxValue8,
    .MaxValue16 = &RefMaxValue16,
    .MaxValueU32 = &RefMaxValueU32,
    .ColorMatrixS16 = &RefColorMatrixS16,
    .TableColorMatrix8To16 = &RefTableColorMatrix8To16,
    .ColorMatrix32 = &RefColorMatrix32,
    .HMedianS16 = VX_PENDING(HMedianS16),
    .VMedianS16 = VX_PENDING(VMedianS16),
    .ClampToSourceS16 = VX_PENDING(ClampToSourceS16),
    .FlipSign16 = &RefFlipSign16,
    .ClampUnit32 = &RefClampUnit32,
    .Convert8ToS16 = &RefConvert8ToS16,
    .Convert8To16 = &RefConvert8To16,
    .ConvertS16To8 = &RefConvertS16To8,
    .Convert16To8 = &RefConvert16To8,
    .DitherS16To8 = &RefDitherS16To8,
    .Dither16To8 = &RefDither16To8,
    .Convert8To32 = &RefConvert8To32,
    .ConvertS16To32 = &RefConvertS16To32,
    .Convert16To32 = &RefConvert16To32,
    .Convert32To8 = &RefConvert32To8,
    .Dither32To8 = &RefDither32To8,
    .Convert32ToS16 = &RefConvert32ToS16,
    .Convert32To16 = &RefConvert32To16,
    .Dither32To16 = &RefDither32To16,
    .Expand15To16 = &RefExpand15To16,
    .Reduce16To15 = &RefReduce16To15,
    .BlockMeanS16 = VX_PENDING(BlockMeanS16),
    .BlockMean16 = VX_PENDING(BlockMean16),
    .BlockMean32 = VX_PENDING(BlockMean32),
    .Downsample2x2InPlace16 = VX_PENDING(Downsample2x2InPlace16),
    .HResampleRowsS16 = &RefHResampleRowsS16,
    .VResampleRowS16 = &RefVResampleRowS16,
    .HResampleRows32 = &RefHResampleRows32,
    .VResampleRow32 = &RefVResampleRow32,
    .NearestResampleRows16 = &RefNearestResampleRows16,
    .Interleave3Planes8 = &RefInterleave3Planes8,
    .Interleave3Planes16 = &RefInterleave3Planes16,
    .Interleave4Planes16 = &RefInterleave4Planes16,
    .Deinterleave3Planes8 = &RefDeinterleave3Planes8,
    .Deinterleave3Planes16 = &RefDeinterleave3Planes16,
    .TransposeBlock16 = &RefTransposeBlock16,
    .TransposeBlock32 = &RefTransposeBlock32,
    .RGBToGrayS16 = &RefRGBToGrayS16,
    .HResamplePlanesS16 = &RefHResamplePlanesS16,
    .HResamplePlanes32 = &RefHResamplePlanes32,
    .SumBelowThreshold3Planes16 = VX_PENDING(SumBelowThreshold3Planes16),
    .SumMinWeighted3Planes16 = VX_PENDING(SumMinWeighted3Planes16),
    .SumColorWeighted3Planes16 = VX_PENDING(SumColorWeighted3Planes16),
    .SumBelowThreshold4Planes16 = VX_PENDING(SumBelowThreshold4Planes16),
    .SumImageWeighted3Planes16 = VX_PENDING(SumImageWeighted3Planes16),
    .SumImageWeighted4Planes16 = VX_PENDING(SumImageWeighted4Planes16),
    .ABCToRGBS16 = &RefABCToRGBS16,
    .ABCToRGB32 = &RefABCToRGB32,
    .ABCToRGBLocal32 = &RefABCToRGBLocal32,
    .ABCToRGBLocalTempTint32 = &RefABCToRGBLocalTempTint32,
    .ABCLocalWBOnly32 = &RefABCLocalWBOnly32,
    .ABCDToRGBS16 = &RefABCDToRGBS16,
    .ABCDToRGB32 = &RefABCDToRGB32,
    .ABCDToRGBLocal32 = VX_PENDING(ABCDToRGBLocal32),
    .ABCDToRGBLocalTempTint32 = VX_PENDING(ABCDToRGBLocalTempTint32),
    .ABCDLocalWBOnly32 = VX_PENDING(ABCDLocalWBOnly32),
    .ExposureRampS16 = &RefExposureRampS16,
    .RGBToneS16 = &RefRGBToneS16,
    .RGBToYCCS16 = &RefRGBToYCCS16,
    .YCCToRGBS16 = &RefYCCToRGBS16,
    .ThresholdS16 = &RefThresholdS16,
    .ClipWarningS16 = &RefClipWarningS16,
    .SymmetricBlurRowsS16 = &RefSymmetricBlurRowsS16,
    .SymmetricBlurColumnsS16 = &RefSymmetricBlurColumnsS16,
    .DetailSharpenS16 = &RefDetailSharpenS16,
    .VignetteGain32 = VX_PENDING(VignetteGain32),
    .VignetteLightenS16 = VX_PENDING(VignetteLightenS16),
    .VignetteLighten32 = VX_PENDING(VignetteLighten32),
    .VignetteGainHighlightsS16 = VX_PENDING(VignetteGainHighlightsS16),
    .VignetteGainHighlights32 = VX_PENDING(VignetteGainHighlights32),
    .MinFilterHS16 = VX_PENDING(MinFilterHS16),
    .MaxFilterHS16 = VX_PENDING(MaxFilterHS16),
    .MinFilterVS16 = VX_PENDING(MinFilterVS16),
    .MaxFilterVS16 = VX_PENDING(MaxFilterVS16),
    .MinAccumulateS16 = VX_PENDING(MinAccumulateS16),
    .MaxAccumulateS16 = VX_PENDING(MaxAccumulateS16),
    .RGBToHueRange32 = VX_PENDING(RGBToHueRange32),
    .HueRangeToRGB32 = VX_PENDING(HueRangeToRGB32),
    .HSLTableAdjust32 = VX_PENDING(HSLTableAdjust32),
    .SaturationIncrease32 = VX_PENDING(SaturationIncrease32),
    .SaturationDecrease32 = VX_PENDING(SaturationDecrease32),
    .MapRowsInPlaceS16 = VX_PENDING(MapRowsInPlaceS16),
    .GrayMix32 = VX_PENDING(GrayMix32),
    .BilateralSplat32 = VX_PENDING(BilateralSplat32),
    .BilateralSlice32 = VX_PENDING(BilateralSlice32),
    .SymmetricBlurRows32 = &RefSymmetricBlurRows32,
    .SymmetricBlurColumns32 = &RefSymmetricBlurColumns32,
    .SymmetricBlurAxisClamped32 = &RefSymmetricBlurAxisClamped32,
    .CameraToGray3Ch16 = VX_PENDING(CameraToGray3Ch16),
    .CameraToGray4Ch16 = VX_PENDING(CameraToGray4Ch16),
    .GrayHistogramCount16 = VX_PENDING(GrayHistogramCount16),
    .MaskedCopy32 = VX_PENDING(MaskedCopy32),
    .HealDetailTransfer32 = VX_PENDING(HealDetailTransfer32),
    .BiharmonicStep32 = VX_PENDING(BiharmonicStep32),
    .HarmonicStepMasked32 = VX_PENDING(HarmonicStepMasked32),
    .BiharmonicStepMasked32 = VX_PENDING(BiharmonicStepMasked32),
    .RangeSmooth32 = &RefRangeSmooth32,
    .GuidedRangeSmooth32 = &RefGuidedRangeSmooth32,
    .GradientRangeSmooth32 = &RefGradientRangeSmooth32,
    .MosaicGradientRangeSmooth32 = &RefMosaicGradientRangeSmooth32,
    .WaveletForwardRows32 = &RefWaveletForwardRows32,
    .WaveletForwardColumns32 = &RefWaveletForwardColumns32,
    .WaveletInverseColumns32 = &RefWaveletInverseColumns32,
    .WaveletInverseRows32 = &RefWaveletInverseRows32,
    .RankClipS16 = &RefRankClipS16,
    .RankClip32 = &RefRankClip32,
    .MosaicDiagonalSmooth32 = &RefMosaicDiagonalSmooth32,
    .Blur3Horizontal32 = &RefBlur3Horizontal32,
    .Blur3Vertical32 = &RefBlur3Vertical32,
    .RGBToLumaS16 = VX_PENDING(RGBToLumaS16),
    .RGBToLuma32 = VX_PENDING(RGBToLuma32),
    .LocalContrastS16 = VX_PENDING(LocalContrastS16),
    .vx_kernel_local_contrast_16 = VX_PENDING_UNSPECIFIED(vx_kernel_local_contrast_16),
    .HaloLimitedSharpenS16 = &RefHaloLimitedSharpenS16,
    .PerceptualRangeMaskS16 = &RefPerceptualRangeMaskS16,
    .LinearRangeMaskS16 = &RefLinearRangeMaskS16,
    .HueSatMap32 = &RefHueSatMap32,
    .HueSatValMap32 = &RefHueSatValMap32,
    .HSLTableAdjustLocal32 = VX_PENDING(HSLTableAdjustLocal32),
    .LuminanceTune32 = VX_PENDING(LuminanceTune32),
    .PaintDab32 = VX_PENDING(PaintDab32),
    .PaintDabPower32 = VX_PENDING(PaintDabPower32),
    .PaintDabRangeMask32 = VX_PENDING(PaintDabRangeMask32),
    .ScreenAccumulate32 = VX_PENDING(ScreenAccumulate32),
    .BlendTowardValue32 = VX_PENDING(BlendTowardValue32),
    .InvertMask32 = VX_PENDING(InvertMask32),
    .LinearGradientMask32 = VX_PENDING(LinearGradientMask32),
    .AddPlanes32 = VX_PENDING(AddPlanes32),
    .AddConstant32 = VX_PENDING(AddConstant32),
    .MultiplyPlane32 = VX_PENDING(MultiplyPlane32),
    .ScalePlane32 = VX_PENDING(ScalePlane32),
    .AccumulateScaled32 = VX_PENDING(AccumulateScaled32),
    .FillLightGain32 = VX_PENDING(FillLightGain32),
    .ApplyGainRGB32 = VX_PENDING(ApplyGainRGB32),
    .ScaleOffsetRGB32 = VX_PENDING(ScaleOffsetRGB32),
    .LocalColorToning32 = VX_PENDING(LocalColorToning32),
    .LocalizedDetailS16 = VX_PENDING(LocalizedDetailS16),
    .WeightedSumPlanes32 = VX_PENDING(WeightedSumPlanes32),
    .RadialWarpKernel174 = VX_PENDING_UNSPECIFIED(RadialWarpKernel174),
    .RadialWarpKernel175 = VX_PENDING_UNSPECIFIED(RadialWarpKernel175),
    .OutputSharpenLumaS16 = VX_PENDING(OutputSharpenLumaS16),
    .SharpenStepS16 = VX_PENDING(SharpenStepS16),
    .SharpenCombineS16 = VX_PENDING(SharpenCombineS16),
    .OutputSharpenOverlayS16 = VX_PENDING(OutputSharpenOverlayS16),
    .ChromaSmoothH32 = &RefChromaSmoothH32,
    .ChromaSmoothV32 = &RefChromaSmoothV32,
    .ChromaSmoothClampedH32 = &RefChromaSmoothClampedH32,
    .ChromaSmoothClampedV32 = &RefChromaSmoothClampedV32,
    .vx_kernel_smooth_color = VX_PENDING_UNSPECIFIED(vx_kernel_smooth_color),
    .vx_kernel_pyramid_merge_16 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_merge_16),
    .vx_kernel_pyramid_merge_32 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_merge_32),
    .vx_kernel_pyramid_split_16 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_split_16),
    .vx_kernel_upsample_zero_16 = VX_PENDING_UNSPECIFIED(vx_kernel_upsample_zero_16),
    .vx_kernel_upsample_zero_32 = VX_PENDING_UNSPECIFIED(vx_kernel_upsample_zero_32),
    .vx_kernel_pyramid_expand_16 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_expand_16),
    .vx_kernel_pyramid_expand_32 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_expand_32),
    .vx_kernel_blend_amount_16 = VX_PENDING_UNSPECIFIED(vx_kernel_blend_amount_16),
    .vx_kernel_blend_amount_32 = VX_PENDING_UNSPECIFIED(vx_kernel_blend_amount_32),
    .vx_kernel_blend_map_16 = VX_PENDING_UNSPECIFIED(vx_kernel_blend_map_16),
    .vx_kernel_blend_map_32 = VX_PENDING_UNSPECIFIED(vx_kernel_blend_map_32),
    .vx_kernel_blend_map_to_16 = VX_PENDING_UNSPECIFIED(vx_kernel_blend_map_to_16),
    .vx_kernel_edge_classify_16 = VX_PENDING_UNSPECIFIED(vx_kernel_edge_classify_16),
    .vx_kernel_edge_classify_32 = VX_PENDING_UNSPECIFIED(vx_kernel_edge_classify_32),
    .vx_kernel_code_cleanup = VX_PENDING_UNSPECIFIED(vx_kernel_code_cleanup),
    .vx_kernel_code_ring_distance = VX_PENDING_UNSPECIFIED(vx_kernel_code_ring_distance),
    .vx_kernel_code_clear_near = VX_PENDING_UNSPECIFIED(vx_kernel_code_clear_near),
    .vx_kernel_code_grow = VX_PENDING_UNSPECIFIED(vx_kernel_code_grow),
    .vx_kernel_direction_search_16 = VX_PENDING_UNSPECIFIED(vx_kernel_direction_search_16),
    .vx_kernel_direction_search_32 = VX_PENDING_UNSPECIFIED(vx_kernel_direction_search_32),
    .vx_kernel_code_blend_16 = VX_PENDING_UNSPECIFIED(vx_kernel_code_blend_16),
    .vx_kernel_code_blend_32 = VX_PENDING_UNSPECIFIED(vx_kernel_code_blend_32),
    .vx_kernel_direction_majority = VX_PENDING_UNSPECIFIED(vx_kernel_direction_majority),
    .vx_kernel_direction_smooth_16 = VX_PENDING_UNSPECIFIED(vx_kernel_direction_smooth_16),
    .vx_kernel_direction_smooth_32 = VX_PENDING_UNSPECIFIED(vx_kernel_direction_smooth_32),
    .vx_kernel_window_smooth_16 = VX_PENDING_UNSPECIFIED(vx_kernel_window_smooth_16),
    .vx_kernel_window_smooth_32 = VX_PENDING_UNSPECIFIED(vx_kernel_window_smooth_32),
    .vx_kernel_pyramid_reduce_v_16 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_reduce_v_16),
    .vx_kernel_pyramid_reduce_v_32 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_reduce_v_32),
    .vx_kernel_pyramid_detail_16 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_detail_16),
    .vx_kernel_pyramid_detail_32 = VX_PENDING_UNSPECIFIED(vx_kernel_pyramid_detail_32),
    .vx_kernel_warp_coord_grid = VX_PENDING_UNSPECIFIED(vx_kernel_warp_coord_grid),
    .vx_kernel_warp_resample_16 = VX_PENDING_UNSPECIFIED(vx_kernel_warp_resample_16),
    .vx_kernel_warp_resample_32 = VX_PENDING_UNSPECIFIED(vx_kernel_warp_resample_32),
    .vx_kernel_warp_map_perspective = VX_PENDING_UNSPECIFIED(vx_kernel_warp_map_perspective),
    .vx_kernel_warp_map_spherical = VX_PENDING_UNSPECIFIED(vx_kernel_warp_map_spherical),
    .vx_kernel_warp_map_cylindrical = VX_PENDING_UNSPECIFIED(vx_kernel_warp_map_cylindrical),
    .vx_kernel_warp_map_manual_distortion = VX_PENDING_UNSPECIFIED(vx_kernel_warp_map_manual_distortion),
    .vx_kernel_warp_map_scale = VX_PENDING_UNSPECIFIED(vx_kernel_warp_map_scale),
    .vx_kernel_warp_map_radial_table = VX_PENDING_UNSPECIFIED(vx_kernel_warp_map_radial_table),
    .vx_kernel_color_range_spread = VX_PENDING_UNSPECIFIED(vx_kernel_color_range_spread),
    .vx_kernel_tone_map_upsample_32 = &::vx_kernel_tone_map_upsample_32,
    .vx_kernel_row_filter3_32 = VX_PENDING(vx_kernel_row_filter3_32),
    .vx_kernel_column_filter3_32 = VX_PENDING(vx_kernel_column_filter3_32),
    .vx_kernel_ca_study_accumulate_3 = VX_PENDING_UNSPECIFIED(vx_kernel_ca_study_accumulate_3),
    .vx_kernel_ca_study_accumulate_4 = VX_PENDING_UNSPECIFIED(vx_kernel_ca_study_accumulate_4),
    .vx_kernel_exposure_32 = &::vx_kernel_exposure_32,
    .vx_kernel_exposure_curves_32 = &::vx_kernel_exposure_curves_32,
    .vx_kernel_exposure_masked_32 = &::vx_kernel_exposure_masked_32,
    .vx_kernel_exposure_hdr_32 = &::vx_kernel_exposure_hdr_32,
    .vx_kernel_tone_map_32 = &::vx_kernel_tone_map_32,
    .vx_kernel_tone_map_local_32 = &::vx_kernel_tone_map_local_32,
    .vx_kernel_box_mean_h_16 = VX_PENDING_UNSPECIFIED(vx_kernel_box_mean_h_16),
    .vx_kernel_box_mean_v_16 = VX_PENDING_UNSPECIFIED(vx_kernel_box_mean_v_16),
    .vx_kernel_box_sum_h3_32 = VX_PENDING_UNSPECIFIED(vx_kernel_box_sum_h3_32),
    .vx_kernel_box_sum_v3_32 = VX_PENDING_UNSPECIFIED(vx_kernel_box_sum_v3_32),
    .vx_kernel_box_sum_h_32 = VX_PENDING_UNSPECIFIED(vx_kernel_box_sum_h_32),
    .vx_kernel_box_sum_v_32 = VX_PENDING_UNSPECIFIED(vx_kernel_box_sum_v_32),
    .vx_kernel_mask_margin_16 = VX_PENDING(vx_kernel_mask_margin_16),
    .vx_kernel_mask_overlap_16 = VX_PENDING_UNSPECIFIED(vx_kernel_mask_overlap_16),
    .vx_kernel_ellipse_mask_8 = VX_PENDING_UNSPECIFIED(vx_kernel_ellipse_mask_8),
    .vx_kernel_ellipse_curve_16 = VX_PENDING_UNSPECIFIED(vx_kernel_ellipse_curve_16),
    .vx_kernel_ellipse_curve_32 = VX_PENDING_UNSPECIFIED(vx_kernel_ellipse_curve_32),
    .vx_kernel_vignette_ellipse_curve_32 = VX_PENDING_UNSPECIFIED(vx_kernel_ellipse_curve_32),
    .vx_kernel_ellipse_blend_32 = VX_PENDING_UNSPECIFIED(vx_kernel_ellipse_blend_32),
    .vx_kernel_vignette_rect_curve_16 = VX_PENDING_UNSPECIFIED(vx_kernel_vignette_rect_curve_16),
    .vx_kernel_vignette_rect_curve_32 = VX_PENDING_UNSPECIFIED(vx_kernel_vignette_rect_curve_32),
    .vx_kernel_fill_8 = VX_PENDING(vx_kernel_fill_8),
    .vx_kernel_fill_16 = VX_PENDING(vx_kernel_fill_16),
    .vx_kernel_fill_32 = VX_PENDING(vx_kernel_fill_32),
    .vx_kernel_area_is_uniform_8 = VX_PENDING(vx_kernel_area_is_uniform_8),
    .vx_kernel_area_is_uniform_16 = VX_PENDING(vx_kernel_area_is_uniform_16),
    .vx_kernel_area_is_uniform_32 = VX_PENDING(vx_kernel_area_is_uniform_32),
    .vx_kernel_map_polynomial_32 = VX_PENDING_UNSPECIFIED(vx_kernel_map_polynomial_32),
    .vx_kernel_dehaze_add_haze_32 = VX_PENDING_UNSPECIFIED(vx_kernel_dehaze_add_haze_32),
    .vx_kernel_dehaze_32 = VX_PENDING_UNSPECIFIED(vx_kernel_dehaze_32),
    .vx_kernel_dehaze_local_32 = VX_PENDING_UNSPECIFIED(vx_kernel_dehaze_local_32),
    .vx_kernel_grain_apply_16 = VX_PENDING(vx_kernel_grain_apply_16),
    .vx_kernel_grain_build_apply_16 = VX_PENDING(vx_kernel_grain_build_apply_16),
    .vx_kernel_grain_build_16 = VX_PENDING(vx_kernel_grain_build_16),
    .vx_kernel_range_mask_color_32 = VX_PENDING_UNSPECIFIED(vx_kernel_range_mask_color_32),
    .vx_kernel_range_mask_value_32 = VX_PENDING_UNSPECIFIED(vx_kernel_range_mask_value_32),
    .vx_kernel_texture_from_ycc_32 = VX_PENDING(vx_kernel_texture_from_ycc_32),
    .vx_kernel_texture_to_ycc_32 = VX_PENDING(vx_kernel_texture_to_ycc_32),
    .vx_kernel_guided_products_32 = VX_PENDING(vx_kernel_guided_products_32),
    .vx_kernel_guided_coefficients_32 = VX_PENDING(vx_kernel_guided_coefficients_32),
    .vx_kernel_guided_apply_32 = VX_PENDING(vx_kernel_guided_apply_32),
    .vx_kernel_local_hue_32 = VX_PENDING_UNSPECIFIED(vx_kernel_local_hue_32),
    .vx_kernel_watermark_blend_16 = VX_PENDING(vx_kernel_watermark_blend_16),
    .vx_kernel_watermark_alpha_weight_16 = VX_PENDING(vx_kernel_watermark_alpha_weight_16),
    .vx_kernel_watermark_alpha_union_16 = VX_PENDING(vx_kernel_watermark_alpha_union_16),
    .vx_kernel_read_sony_compressed = VX_PENDING_UNSPECIFIED(vx_kernel_read_sony_compressed),
    .vx_kernel_bokeh_splat_32 = VX_PENDING_UNSPECIFIED(vx_kernel_bokeh_splat_32),
    .vx_kernel_bokeh_splat_clipped_32 = VX_PENDING_UNSPECIFIED(vx_kernel_bokeh_splat_clipped_32),
    .vx_kernel_depth_weighted_median_32 = VX_PENDING(vx_kernel_depth_weighted_median_32),
    .vx_kernel_rgb_tone_32 = &::vx_kernel_rgb_tone_32,
    .vx_kernel_rgb_tone_extended_32 = &::vx_kernel_rgb_tone_extended_32,
    .vx_kernel_rgb_tone_blend_32 = &::vx_kernel_rgb_tone_blend_32,
    .vx_kernel_rgb_tone_blend_toe_32 = &::vx_kernel_rgb_tone_blend_toe_32,
    .vx_kernel_map_table_16 = &::vx_kernel_map_table_16,
    .vx_kernel_map_table_32 = &::vx_kernel_map_table_32,
    .vx_kernel_map_extended_curve_32 = &::vx_kernel_map_extended_curve_32,
    .vx_kernel_correlation_32 = &::vx_kernel_correlation_32,
};

vx_kernel_suite gVXKernelSuiteDefaults = gVXKernelSuite;

const void* VXKernelSlotAddress(const vx_kernel_suite& suite, uint32 slot)
{
    void (*entry)() = nullptr;
    std::memcpy(&entry, reinterpret_cast<const char*>(&suite) + (size_t)slot * sizeof(entry),
                sizeof(entry));
    return reinterpret_cast<const void*>(entry);
}
