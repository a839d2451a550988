// The colour filter array of a mosaic raw: the repeat pattern of colour
// codes, the colour of each plane, the sensor layout, and the sizes that
// decide how far demosaicing may shrink the image. It also drives the
// demosaic from the one-plane stage 2 image to the multi-plane stage 3
// image: at full size through per-plane bilinear kernels, or reduced by an
// integer factor through dng_fast_interpolator, which averages each block
// of sensor cells per colour.
//
// Threads: filled on one thread; only read while an interpolation runs.

#pragma once

#include "dng/dng_filter_task.h"
#include "dng/dng_point.h"
#include "dng/dng_types.h"

class dng_host;
class dng_image;
class dng_info;
class dng_matrix;
class dng_negative;
class dng_stream;

class dng_mosaic_info
{
  public:
    static constexpr uint32 kMaxCFAPattern = 8;
    static constexpr uint32 kMaxColorPlanes = 4;
    /// Largest reduction factor in either direction.
    static constexpr int32 kMaxDownScale = 64;

    /// Pattern rows (v) and columns (h), 1..8 once parsed; (0, 0) means not
    /// a mosaic.
    dng_point fCFAPatternSize;
    uint8 fCFAPattern[kMaxCFAPattern][kMaxCFAPattern] = {};
    uint32 fColorPlanes = 0;
    uint8 fCFAPlaneColor[kMaxColorPlanes] = {};
    /// 1 rectangular; 2..9 staggered and other layouts.
    uint32 fCFALayout = 1;
    uint32 fBayerGreenSplit = 0;
    dng_point fStage2Size;
    /// The default crop size (v, h), rounded.
    dng_point fDefaultCropPixels;
    /// Default scale H / default scale V.
    real64 fPixelAspect = 1.0;

    dng_mosaic_info() = default;
    virtual ~dng_mosaic_info();

    dng_mosaic_info(const dng_mosaic_info&) = default;
    dng_mosaic_info& operator=(const dng_mosaic_info&) = default;

    /// Whether this describes a mosaic (a non-empty pattern).
    bool IsMosaic() const { return fCFAPatternSize.v != 0 || fCFAPatternSize.h != 0; }

    /// Reads the main directory of `info` when its photometric
    /// interpretation is CFA (32803); otherwise changes nothing. Throws
    /// 100000 "Invalid fCFAPatternSize.v" / ".h" for a pattern side outside
    /// 1..8 (rows checked first), 100006 for a missing main directory or a
    /// plane count outside 1..4.
    virtual void Parse(dng_host& host, dng_stream& stream, dng_info& info);

    /// Takes the stage 2 size, default crop and pixel aspect from the
    /// negative (a zero size while it has no stage 2 image); the values
    /// form below does the work.
    virtual void PostParse(dng_host& host, dng_negative& negative);

    /// fStage2Size = stage2Size; fDefaultCropPixels from the crop sizes
    /// rounded half away from zero; fPixelAspect = scaleH / scaleV. Throws
    /// 100000 "Overflow in Round_int32".
    void PostParse(const dng_point& stage2Size, real64 defaultCropSizeV, real64 defaultCropSizeH,
                   real64 defaultScaleH, real64 defaultScaleV);

    /// Turns a three-colour 2 x 2 pattern whose greens lie on a diagonal
    /// into four colours (the green sharing a column with the first colour
    /// takes the new one). Returns false, changing nothing, otherwise.
    virtual bool SetFourColorBayer();

    /// How the layout is stretched to full resolution: (2, 1) for layouts 2
    /// and 3, (1, 2) for 4 and 5, (1, 1) for the others.
    virtual dng_point LayoutScale() const;

    /// The reduction factor whose output is nearest to the target size
    /// (the larger of the crop-adjusted minimum and preferred sizes),
    /// covering every colour and keeping the minimum; (1, 1) for full size.
    /// Throws 100000 "Overflow in Floor_uint32" for absurd sizes.
    virtual dng_point ChooseDownScale(uint32 minSize, uint32 prefSize, real64 cropFactor);

    /// The stage 3 size for a reduction factor: the layout-stretched stage 2
    /// size for (1, 1), (0, 0) for a factor above 64, else the rounded
    /// quotient (at least 1).
    virtual dng_point DownScaledSize(const dng_point& downScale) const;

    /// Full-size demosaic (bilinear per plane) of `srcPlane` of srcImage
    /// into every plane of dstImage, on the calling thread in sub-tiles of
    /// at most 128 x 128. Throws the kernel set-up's errors (100000 for a
    /// layout outside 1..9), the host's allocation and cancel errors.
    virtual void InterpolateFullSize(dng_host& host, dng_negative& negative,
                                     const dng_image& srcImage, dng_image& dstImage,
                                     uint32 srcPlane);
    void InterpolateFullSize(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                             uint32 srcPlane);

    /// Reduced-size demosaic through dng_fast_interpolator over dstImage's
    /// bounds on the host's area-task driver.
    virtual void InterpolateDownScaled(dng_host& host, dng_negative& negative,
                                       const dng_image& srcImage, dng_image& dstImage,
                                       const dng_point& downScale, uint32 srcPlane);
    void InterpolateDownScaled(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                               const dng_point& downScale, uint32 srcPlane);

    /// Sets each dstImage plane's entry of scaleTransforms (may be null) to
    /// diag(1 / v, 1 / h, 1) unless downScale is (1, 1), then runs the full
    /// or reduced interpolation.
    virtual void Interpolate(dng_host& host, dng_negative& negative, const dng_image& srcImage,
                             dng_image& dstImage, const dng_point& downScale, uint32 srcPlane,
                             dng_matrix* scaleTransforms);
    void Interpolate(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                     const dng_point& downScale, uint32 srcPlane, dng_matrix* scaleTransforms);

    /// Whether demosaicing tolerates a black level kept in stage 2. Base:
    /// false.
    virtual bool AllowsPreservedBlack() const;

    /// Whether every block of the factor's size, at every pattern phase,
    /// holds every plane colour.
    virtual bool DownScaleCoversAllColors(const dng_point& downScale) const;

    /// Whether the factor is at most 64 each way and the reduced default
    /// crop's larger side is at least minSize.
    virtual bool DownScaleMeetsMinimum(const dng_point& downScale, uint32 minSize) const;

  private:
    // The larger side of the default crop reduced by the factor.
    uint32 ReducedCropSize(const dng_point& downScale) const;
};

/// Reduced-size demosaic: each destination pixel averages, per plane, the
/// source cells of that plane's colour within its v x h block.
class dng_fast_interpolator : public dng_filter_task
{
  public:
    /// Throws 100000 when the factor is not positive or the pattern size is
    /// outside 1..8. Pattern colours matching no plane colour are ignored
    /// (they feed no plane).
    dng_fast_interpolator(const dng_mosaic_info& info, const dng_image& srcImage,
                          dng_image& dstImage, const dng_point& downScale, uint32 srcPlane);

    /// (top v, left h, bottom v, right h); 100000 "Overflow in dng_rect
    /// constructor" when a product leaves int32.
    dng_rect SrcArea(const dng_rect& dstArea) override;

    void ProcessArea(uint32 threadIndex, dng_pixel_buffer& srcBuffer,
                     dng_pixel_buffer& dstBuffer) override;

  private:
    // Marks a pattern cell whose colour is no plane's.
    static constexpr uint32 kNoPlane = 0xFFFFFFFFu;

    const dng_mosaic_info& fInfo;
    dng_point fFactor;
    uint32 fCellPlane[dng_mosaic_info::kMaxCFAPattern][dng_mosaic_info::kMaxCFAPattern];
};
