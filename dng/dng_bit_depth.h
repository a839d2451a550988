// Reducing float32 images to the precision and range of the narrower float
// formats they are stored in, so that memory holds exactly what a reader of
// the written file will see.

#pragma once

#include "dng/dng_area_task.h"
#include "dng/dng_reference.h"
#include "dng/dng_types.h"

class dng_host;
class dng_image;

/// v rounded to the nearest IEEE half-precision value (ties away from zero),
/// returned as float32. Magnitudes below 2^-25 become zero with the sign
/// kept; overflow and infinities become +-65504; every NaN becomes +0.
real32 LimitFloatToHalf(real32 v);

/// v truncated toward zero to the 24-bit float format (1 sign, 7 exponent,
/// 16 mantissa bits), returned as float32. Below 2^-62 the format's
/// subnormal spacing 2^-78 applies (magnitudes below 2^-78 become zero with
/// the sign kept). Magnitudes of 2^64 and more and infinities become the
/// format's largest finite magnitude (2 - 2^-16) * 2^63 with the sign kept;
/// every NaN becomes +0.
real32 LimitFloatTo24(real32 v);

/// Copies a float32 image into another, scaled and reduced to `bitDepth`
/// (16 and 24 reduce as above; any other depth only scales).
template <SIMDType simd>
class dng_limit_float_depth_task : public dng_area_task
{
  public:
    /// The images are held by reference and must outlive the task.
    dng_limit_float_depth_task(const dng_image& srcImage, dng_image& dstImage, uint32 bitDepth,
                               real32 scale);
    ~dng_limit_float_depth_task() override;

    dng_rect RepeatingTile1() const override;
    dng_rect RepeatingTile2() const override;

    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

  private:
    const dng_image& fSrcImage;
    dng_image& fDstImage;
    uint32 fBitDepth;
    real32 fScale;
};

/// Runs dng_limit_float_depth_task over dstImage's bounds on the host's
/// workers and returns when every tile is done. Source and destination may
/// be the same image.
///
/// Both images must hold 32-bit floats (pixel type 11) with the same plane
/// count, and the source must cover the destination's bounds; otherwise
/// throws dng_error_unknown (100000) "Mismatched src and dst in
/// LimitFloatBitDepth" before anything is written. Task errors (rectangle
/// overflow 100000, cancel 100003) propagate.
void LimitFloatBitDepth(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                        uint32 bitDepth, real32 scale = 1.0f);
