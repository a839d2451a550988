// Gathers the byte output of tile decoders that produce 16-bit samples in
// pieces of any size, and puts it into the destination image a strip of whole
// rows at a time, restoring raster order for files that store tiles in
// sub-tile blocks.

#pragma once

#include <memory>

#include "dng/dng_rect.h"
#include "dng/dng_spooler.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_host;
class dng_ifd;
class dng_image;
class dng_memory_block;
class dng_pixel_buffer;

/// Spools one tile's unsigned 16-bit, plane-interleaved samples (in row
/// order) into an image. The host, IFD record, image, buffer block and
/// temporary-block holder are borrowed and must outlive the spooler. One
/// thread at a time.
class dng_image_spooler : public dng_spooler, private dng_uncopyable
{
public:
    /// Sets up the first strip over `tileArea` for planes `plane` to
    /// `plane + planes - 1`. A strip is as many whole rows as `buffer`
    /// holds, at most the tile's height, at least the IFD's sub-tile block
    /// rows, and a multiple of them. Throws 100000 "Bad bytesPerRow in
    /// dng_image_spooler" for an empty tile area or no planes, 100000
    /// "Overflow computing rectangle width"/"height" for extents that do not
    /// fit, 100016 on overflow of the row size, 100000 "Bad sub-tile block
    /// size in dng_image_spooler" for a zero sub-tile block size, and 100000
    /// "Buffer too small in dng_image_spooler" when `buffer` cannot hold one
    /// strip.
    dng_image_spooler(dng_host& host, const dng_ifd& ifd, dng_image& image,
                      const dng_rect& tileArea, uint32 plane, uint32 planes,
                      dng_memory_block& buffer,
                      std::unique_ptr<dng_memory_block>& subTileBuffer);

    /// Copies the bytes into the strip buffer; each completed strip is
    /// reordered when the IFD uses sub-tile blocks and put into the image.
    /// Bytes beyond the end of the tile are ignored. The host's abort check
    /// runs once per strip (100003 propagates); the image's and the
    /// rectangle's errors propagate.
    void Spool(const void* data, uint32 count) override;

    /// The strip that is being gathered (empty once the tile is complete).
    const dng_rect& CurrentStrip() const { return fStrip; }

private:
    dng_host& fHost;
    const dng_ifd& fIFD;
    dng_image& fImage;
    dng_rect fTileArea;
    uint32 fPlane;
    uint32 fPlanes;
    dng_memory_block& fBlock;
    std::unique_ptr<dng_memory_block>& fSubTileBuffer;
    dng_rect fStrip;
    uint8* fBuffer;
    uint32 fBufferCount = 0;
    uint32 fBufferSize = 0;
};

/// Rewrites `buffer`, whose bytes arrived as a sequence of sub-tile blocks
/// (the IFD's block rows by block columns, blocks in row order, each block's
/// rows in turn), into raster order. `tempBuffer` is replaced by a block
/// from the host when it is missing or too small, and only grows. A buffer
/// smaller than one block in either direction is left unchanged; when the
/// buffer's size is not a multiple of the block size, the samples outside
/// whole blocks keep their bytes. Throws 100016 "Arithmetic overflow
/// computing buffer size" when the buffer's size does not fit 32 bits; the
/// host's allocation errors.
void SubTileBlocksToRaster(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& buffer,
                           std::unique_ptr<dng_memory_block>& tempBuffer);
