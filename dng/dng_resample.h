// Separable resampling between two rectangles of any size, and the weight
// tables other resamplers share. A kernel is a dng_resample_function; the
// bicubic one here is the default. Coordinates map each destination row or
// column to a source position in 1/128 pixel; weights are precomputed for
// 128 sub-pixel phases (32 x 32 for the two-dimensional table), as floats
// and as 2.14 fixed point whose rows sum to exactly 16384.
//
// Threads: tables are built on one thread and then only read; the bicubic
// instance is created once, thread-safely, and never changes.

#pragma once

#include <memory>

#include "dng/dng_filter_task.h"
#include "dng/dng_memory.h"
#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"

class dng_host;
class dng_image;

/// A resampling kernel.
class dng_resample_function
{
  public:
    virtual ~dng_resample_function() = default;

    /// Support radius in source pixels.
    virtual real64 Extent() const = 0;

    /// The weight at distance x.
    virtual real64 Evaluate(real64 x) const = 0;
};

/// Cubic convolution with parameter -0.75, support 2.
class dng_resample_bicubic : public dng_resample_function
{
  public:
    real64 Extent() const override;
    real64 Evaluate(real64 x) const override;

    /// The process-wide instance, made on first use (thread-safe), never
    /// destroyed.
    static const dng_resample_function& Get();
};

/// Source positions (7 fractional bits) of a run of destination
/// coordinates.
class dng_resample_coords
{
  public:
    dng_resample_coords() = default;
    virtual ~dng_resample_coords();

    dng_resample_coords(const dng_resample_coords&) = delete;
    dng_resample_coords& operator=(const dng_resample_coords&) = delete;

    /// Entry i (destination dstOrigin + i) = round((srcCount / dstCount x
    /// (i + 0.5) - 0.5 + srcOrigin) x 128); the table is padded to a
    /// multiple of 8 with the last entry. Throws 100016 "Arithmetic
    /// overflow computing size for coordinate buffer", 100000 "Overflow in
    /// Round_int32", and the allocator's errors. dstCount 0 leaves an
    /// empty table.
    void Initialize(int32 srcOrigin, int32 dstOrigin, uint32 srcCount, uint32 dstCount,
                    dng_memory_allocator& allocator);

    /// Entries starting at destination coordinate `index` (not checked).
    const int32* Coords(int32 index) const
    {
        return fCoords->Buffer_int32() + ((int64)index - fOrigin);
    }

    int32 Origin() const { return fOrigin; }
    /// Entries held, padding included.
    uint32 Count() const { return fCoords ? fCoords->LogicalSize() / 4 : 0; }

  private:
    int32 fOrigin = 0;
    std::unique_ptr<dng_memory_block> fCoords;
};

/// One-dimensional weights for 128 phases.
class dng_resample_weights
{
  public:
    static constexpr uint32 kPhases = 128;

    dng_resample_weights() = default;
    virtual ~dng_resample_weights();

    dng_resample_weights(const dng_resample_weights&) = delete;
    dng_resample_weights& operator=(const dng_resample_weights&) = delete;

    /// Builds the tables for a scale (destination / source size; below 1
    /// widens the kernel by 1 / scale). Throws 100016 "Arithmetic overflow
    /// computing fWeightStep" (also for a scale of 0 or less, whose kernel
    /// would be unbounded), 100016 "Arithmetic overflow computing buffer
    /// size.", 100000 "Overflow in Round_int32", and the allocator's errors.
    void Initialize(real64 scale, const dng_resample_function& kernel,
                    dng_memory_allocator& allocator);

    uint32 Radius() const { return fRadius; }
    /// Taps used per phase: 2 x Radius.
    uint32 Width() const { return 2 * fRadius; }
    /// Entries per phase row (Width rounded up to a multiple of 8).
    uint32 Step() const { return fWeightStep; }

    const real32* Weights32(uint32 phase) const
    {
        return fWeightsFloat->Buffer_real32() + (size_t)phase * fWeightStep;
    }
    const int16* Weights16(uint32 phase) const
    {
        return fWeightsInt16->Buffer_int16() + (size_t)phase * fWeightStep;
    }

  private:
    uint32 fRadius = 0;
    uint32 fWeightStep = 0;
    std::unique_ptr<dng_memory_block> fWeightsFloat;
    std::unique_ptr<dng_memory_block> fWeightsInt16;
};

/// Two-dimensional weights for 32 x 32 phases over a 2R x 2R window.
class dng_resample_weights_2d
{
  public:
    static constexpr uint32 kPhases = 32;

    dng_resample_weights_2d() = default;
    virtual ~dng_resample_weights_2d();

    dng_resample_weights_2d(const dng_resample_weights_2d&) = delete;
    dng_resample_weights_2d& operator=(const dng_resample_weights_2d&) = delete;

    /// Throws 100016 "Arithmetic overflow computing row step." or
    /// "Arithmetic overflow computing buffer size.", 100000 "Overflow in
    /// Round_int32", and the allocator's errors.
    void Initialize(const dng_resample_function& kernel, dng_memory_allocator& allocator);

    uint32 Radius() const { return fRadius; }
    uint32 Width() const { return 2 * fRadius; }
    uint32 RowStep() const { return fRowStep; }
    uint32 ColStep() const { return fColStep; }

    /// The taps of phase (py, px), row-major over the window.
    const real32* Weights32(uint32 py, uint32 px) const
    {
        return fWeightsFloat->Buffer_real32() + (size_t)py * fRowStep + (size_t)px * fColStep;
    }
    const int16* Weights16(uint32 py, uint32 px) const
    {
        return fWeightsInt16->Buffer_int16() + (size_t)py * fRowStep + (size_t)px * fColStep;
    }

  private:
    uint32 fRadius = 0;
    uint32 fRowStep = 0;
    uint32 fColStep = 0;
    std::unique_ptr<dng_memory_block> fWeightsFloat;
    std::unique_ptr<dng_memory_block> fWeightsInt16;
};

/// Resamples srcBounds of one image into dstBounds of another: vertically
/// into a per-thread row buffer, then horizontally into the destination.
/// 16-bit arithmetic when both images have samples of at most 2 bytes and
/// the same pixel range, float otherwise.
class dng_resample_task : public dng_filter_task
{
  public:
    /// Throws the rectangle size overflow errors (100000).
    dng_resample_task(const dng_image& srcImage, dng_image& dstImage, const dng_rect& srcBounds,
                      const dng_rect& dstBounds, const dng_resample_function& kernel);
    ~dng_resample_task() override;

    /// Builds coordinates, weights and per-thread buffers, then the filter
    /// buffers. Throws the table errors above and 100016 "Arithmetic
    /// overflow computing buffer size.".
    void Start(uint32 threadCount, const dng_rect& dstArea, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer* sniffer) override;

    /// The source rows and columns the kernel reaches for dstArea. Throws
    /// 100016 on int32 overflow.
    dng_rect SrcArea(const dng_rect& dstArea) override;

    dng_point SrcTileSize(const dng_point& dstTileSize) override;

    void ProcessArea(uint32 threadIndex, dng_pixel_buffer& srcBuffer,
                     dng_pixel_buffer& dstBuffer) override;

  private:
    dng_rect fSrcBounds;
    dng_rect fDstBounds;
    const dng_resample_function& fKernel;
    real64 fRowScale = 0.0;
    real64 fColScale = 0.0;
    dng_resample_coords fRowCoords;
    dng_resample_coords fColCoords;
    dng_resample_weights fWeightsV;
    dng_resample_weights fWeightsH;
    dng_point fSourceTileSize;
    std::unique_ptr<dng_memory_block> fRowBuffer[kMaxAreaTaskThreads];
    // Column coordinates of the current tile, re-based to its row buffer.
    std::unique_ptr<dng_memory_block> fTileCoords[kMaxAreaTaskThreads];
};

/// Resamples srcBounds of srcImage into dstBounds of dstImage with the
/// kernel, on the host's area-task driver over dstBounds. Throws the task's
/// errors and the host's cancel and allocation errors.
void ResampleImageWithKernel(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                             const dng_rect& srcBounds, const dng_rect& dstBounds,
                             const dng_resample_function& kernel);
