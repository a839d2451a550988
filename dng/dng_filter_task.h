// An area task that reads a source image, area by area with a margin, into
// per-thread scratch buffers, lets the subclass compute the destination
// pixels and writes them into the destination image. Beyond the source's
// bounds the margin repeats the border with the fSrcRepeat pattern.
//
// Threads: each thread index has its own scratch blocks; ProcessArea runs
// concurrently for different thread indexes on disjoint areas.

#pragma once

#include <memory>

#include "dng/dng_area_task.h"

class dng_filter_task : public dng_area_task
{
  public:
    /// Planes and pixel types default to the images' own; subclasses change
    /// them, and fSrcRepeat, in their constructors.
    dng_filter_task(const char* name, const dng_image& srcImage, dng_image& dstImage);
    ~dng_filter_task() override;

    /// The source area a destination area needs. Base: the same area.
    virtual dng_rect SrcArea(const dng_rect& dstArea);

    /// The size of SrcArea of (0, 0, dstTileSize.v, dstTileSize.h).
    virtual dng_point SrcTileSize(const dng_point& dstTileSize);

    /// Computes the destination buffer from the source buffer. Both are
    /// padded row-interleaved scratch buffers of this thread.
    virtual void ProcessArea(uint32 threadIndex, dng_pixel_buffer& srcBuffer,
                             dng_pixel_buffer& dstBuffer) = 0;

    /// Allocates and zeroes one source and one destination scratch block per
    /// thread index (allocation errors pass through).
    void Start(uint32 threadCount, const dng_rect& dstArea, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer* sniffer) override;

    /// Reads SrcArea(dstArea) with edge_repeat, calls ProcessArea, writes the
    /// result. Throws 100005 "Area exceeds tile size." when SrcArea is larger
    /// than the scratch area Start made.
    void Process(uint32 threadIndex, const dng_rect& dstArea, dng_abort_sniffer* sniffer) override;

    /// Never more than the scratch slots.
    uint32 MaxThreads() const override;

  protected:
    const dng_image& fSrcImage;
    dng_image& fDstImage;

    uint32 fSrcPlane = 0;
    uint32 fSrcPlanes;
    uint32 fSrcPixelType;

    uint32 fDstPlane = 0;
    uint32 fDstPlanes;
    uint32 fDstPixelType;

    dng_point fSrcRepeat = dng_point(1, 1);
    dng_point fSrcTileSize;

    std::unique_ptr<dng_memory_block> fSrcBuffer[kMaxAreaTaskThreads];
    std::unique_ptr<dng_memory_block> fDstBuffer[kMaxAreaTaskThreads];
};
