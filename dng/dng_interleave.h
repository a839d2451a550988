// Moving pixels between the normal layout and the row/column interleaved
// block layout some DNG images are stored in: with factors R and C the
// stored image is R x C sub-images, sub-image (r, c) holding every R-th row
// from row r and every C-th column from column c.

#pragma once

#include <memory>

#include "dng/dng_area_task.h"
#include "dng/dng_memory.h"
#include "dng/dng_utils.h"

class dng_host;
class dng_image;

class dng_interleave_task : public dng_area_task, private dng_uncopyable
{
  public:
    /// Factors not smaller than the source's height (rows) or width
    /// (columns), and factors of 0, count as 1. `toBlocks` false turns block
    /// layout into normal layout, true the reverse. The images are held by
    /// reference and must outlive the task.
    dng_interleave_task(const dng_image& srcImage, dng_image& dstImage, uint32 rowFactor,
                        uint32 colFactor, bool toBlocks);

    dng_rect RepeatingTile1() const override;

    /// Allocates each thread's tile buffer and block buffer through the
    /// allocator (100005 when memory runs out, 100016 on size overflow).
    void Start(uint32 threadCount, const dng_rect& area, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer* sniffer) override;

    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

  private:
    static constexpr uint32 kMaxThreads = 4;

    // Top row of row band r (or left column of column band c) in the block
    // layout, relative to the image's top-left.
    int32 BandStart(int32 band, uint32 size, uint32 factor) const;

    const dng_image& fSrcImage;
    dng_image& fDstImage;
    uint32 fRowFactor;
    uint32 fColFactor;
    bool fToBlocks;

    std::unique_ptr<dng_memory_block> fSmallBuffer[kMaxThreads];
    std::unique_ptr<dng_memory_block> fTileBuffer[kMaxThreads];
};

/// Converts between normal and row/column interleaved layout (`toBlocks`
/// false: the source is in block layout and the destination receives the
/// normal layout; true: the reverse), on up to 4 of the host's threads.
///
/// Throws dng_error_unknown (100000) "Mismatched src and dst in
/// Interleave2D" when the images differ in bounds, planes or pixel type;
/// rectangle overflow (100000), memory (100005) and cancel (100003) errors
/// pass through.
void Interleave2D(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                  uint32 rowFactor, uint32 colFactor, bool toBlocks);
