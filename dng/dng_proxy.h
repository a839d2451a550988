// Proxy encoding of 16-bit linear raw data: each plane is re-encoded through
// a perceptual curve into 8 bits (lossy JPEG) or 16 bits (JPEG XL) after a
// tiny fraction of extreme pixels has been clipped. A MapPolynomial opcode
// per plane, written by the caller, maps the encoded values back to linear.
// Also the padding task that surrounds a mosaic raw with copies of its own
// pattern phases before it is cut into JPEG XL tiles.
#pragma once
#include <memory>
#include "dng/dng_area_task.h"
#include "dng/dng_1d_function.h"
#include "dng/dng_memory.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_host;
class dng_image;

/// The perceptual curve of a proxy: e solves (1 - k) e^3 + k e = x for
/// scene-referred data and (15 e^2 + e) / 16 = x for output-referred data.
/// Stateless; safe on any number of threads.
class dng_base_proxy_curve
{
  public:
    virtual ~dng_base_proxy_curve() = default;
    /// Encoded value in [0, 1] of a normalised linear value x in [0, 1].
    virtual real64 EncodeSceneReferred(real64 x) const = 0;
    /// The same for already rendered data.
    virtual real64 EncodeOutputReferred(real64 x) const;
    /// k of the scene-referred decoding polynomial.
    virtual real64 SceneReferredLinearWeight() const = 0;
    /// k of the output-referred decoding polynomial.
    virtual real64 OutputReferredLinearWeight() const = 0;

  protected:
    /// The real root of (1 - k) e^3 + k e = x, clamped to [0, 1];
    /// `k108` is 108 k^3 (1 - k)^3.
    static real64 SolveCubic(real64 x, real64 k, real64 k108);
};

/// Curve of 16-bit JPEG XL proxies (k = 1/16).
class dng_jxl_proxy_curve : public dng_base_proxy_curve
{
  public:
    real64 EncodeSceneReferred(real64 x) const override;
    real64 SceneReferredLinearWeight() const override { return 0.0625; }
    real64 OutputReferredLinearWeight() const override { return 0.0625; }
};

/// Curve of 8-bit lossy JPEG proxies (k = 1/128 for scene-referred data).
class dng_jpeg_proxy_curve : public dng_base_proxy_curve
{
  public:
    real64 EncodeSceneReferred(real64 x) const override;
    real64 SceneReferredLinearWeight() const override { return 0.0078125; }
    real64 OutputReferredLinearWeight() const override { return 0.0625; }
};

/// The encoding of one plane: linear [lower, upper] onto the curve, with a
/// raised output black when the source black lies above `lower` (so values
/// below the source black keep a place below the output black). Holds a
/// reference to the curve, which must outlive it.
class dng_gamma_encode_proxy : public dng_1d_function
{
  public:
    dng_gamma_encode_proxy(real64 lower, real64 upper, bool isSceneReferred, real64 srcBlack,
                           real64 dstBlackFraction, const dng_base_proxy_curve& curve);
    real64 Evaluate(real64 x) const override;

  private:
    real64 fLower;
    real64 fUpper;
    bool fIsSceneReferred;
    real64 fSrcBlack;
    real64 fDstBlackFraction;
    const dng_base_proxy_curve& fCurve;
};

/// Encodes a 16-bit image into a 16-bit or (dithered) 8-bit image through
/// one 65536-entry table per plane. The images are held by reference and
/// must outlive the task; both must have the same bounds and planes (at
/// most 4).
class dng_encode_proxy_task : public dng_area_task
{
  public:
    static constexpr uint32 kMaxPlanes = 4;

    /// Builds the tables on the calling thread. `lower`, `upper` and
    /// `dstBlack` hold one entry per source plane; `dstMax` is 255 or 65535.
    /// Throws 100000 for more than 4 planes, "Overflow in Floor_uint32" for
    /// an absurd source black and "Overflow in Round_int32"; allocation
    /// errors (100005, 100016).
    dng_encode_proxy_task(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                          const real64* lower, const real64* upper, real64 srcBlack,
                          real64 dstMax, bool isSceneReferred, const real64* dstBlack,
                          const dng_base_proxy_curve& curve);

    dng_rect RepeatingTile1() const override;
    dng_rect RepeatingTile2() const override;
    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

    /// The 65536-entry encoding table of a plane (tests and diagnostics).
    const uint16* Table(uint32 plane) const;

  private:
    const dng_image& fSrcImage;
    dng_image& fDstImage;
    std::unique_ptr<dng_memory_block> fTable16[kMaxPlanes];
};

/// Fills a padded one-plane image from a smaller raw placed inside it at
/// (top, left); pixels outside the raw copy the nearest raw pixel of the
/// same 2 x 2 pattern phase. At most 4 threads, tiles of at most 512 x 512.
/// The images are held by reference and must outlive the task.
class dng_lossy_mosaic_task : public dng_area_task
{
  public:
    static constexpr uint32 kMaxThreads = 4;

    dng_lossy_mosaic_task(const dng_image& srcImage, dng_image& dstImage, int32 top, int32 left);

    dng_rect RepeatingTile1() const override;
    /// Allocates each thread's tile buffer (100005, 100016 on failure).
    void Start(uint32 threadCount, const dng_rect& area, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer* sniffer) override;
    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

  private:
    const dng_image& fSrcImage;
    dng_image& fDstImage;
    int32 fTop;
    int32 fLeft;
    std::unique_ptr<dng_memory_block> fBuffer[kMaxThreads];
};
