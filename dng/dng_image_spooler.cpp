// Contracts are in dng_image_spooler.h.

#include "dng/dng_image_spooler.h"

#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_memory.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_tag_types.h"

namespace
{

constexpr uint32 kSampleBytes = 2;

uint32 StripBytes(const dng_rect& strip, uint32 planes)
{
    return SafeUnsignedMult(strip.W(), strip.H(), planes, kSampleBytes);
}

} // namespace

dng_image_spooler::dng_image_spooler(dng_host& host, const dng_ifd& ifd, dng_image& image,
                                     const dng_rect& tileArea, uint32 plane, uint32 planes,
                                     dng_memory_block& buffer,
                                     std::unique_ptr<dng_memory_block>& subTileBuffer)
    : fHost(host),
      fIFD(ifd),
      fImage(image),
      fTileArea(tileArea),
      fPlane(plane),
      fPlanes(planes),
      fBlock(buffer),
      fSubTileBuffer(subTileBuffer),
      fBuffer(buffer.Buffer_uint8())
{
    const uint32 bytesPerRow = SafeUnsignedMult(tileArea.W(), planes, kSampleBytes);
    if (bytesPerRow == 0)
        Throw_dng_error(dng_error_unknown, nullptr, "Bad bytesPerRow in dng_image_spooler");

    const uint32 blockRows = ifd.fSubTileBlockRows;
    if (blockRows == 0)
        Throw_dng_error(dng_error_unknown, nullptr, "Bad sub-tile block size in dng_image_spooler");

    uint32 stripRows = buffer.LogicalSize() / bytesPerRow;
    stripRows = Min_uint32(stripRows, tileArea.H());
    stripRows = Max_uint32(stripRows, blockRows);
    stripRows -= stripRows % blockRows;

    fStrip = dng_rect(tileArea.t, tileArea.l, SafeAdd(tileArea.t, (int32)stripRows), tileArea.r);
    fStrip.b = Min_int32(fStrip.b, tileArea.b);
    fBufferSize = StripBytes(fStrip, planes);

    // Below one block of rows the strip cannot fit the buffer; writing past
    // the caller's block would corrupt memory.
    if (fBufferSize > buffer.LogicalSize())
        Throw_dng_error(dng_error_unknown, nullptr, "Buffer too small in dng_image_spooler");
}

void dng_image_spooler::Spool(const void* data, uint32 count)
{
    const uint8* src = static_cast<const uint8*>(data);

    while (count > 0)
    {
        if (fBufferCount == fBufferSize)
            return;

        const uint32 chunk = Min_uint32(fBufferSize - fBufferCount, count);
        std::memcpy(fBuffer + fBufferCount, src, chunk);
        fBufferCount += chunk;
        src += chunk;
        count -= chunk;

        if (fBufferCount == fBufferSize)
        {
            fHost.SniffForAbort();

            dng_pixel_buffer pixels(fStrip, fPlane, fPlanes, ttShort, pc_interleaved, fBuffer);
            if (fIFD.fSubTileBlockRows > 1)
                SubTileBlocksToRaster(fHost, fIFD, pixels, fSubTileBuffer);
            fImage.Put(pixels);

            const int32 height = (int32)fStrip.H();
            fStrip.t = fStrip.b;
            fStrip.b = Min_int32(SafeAdd(fStrip.t, height), fTileArea.b);

            fBufferCount = 0;
            fBufferSize = fStrip.IsEmpty() ? 0 : StripBytes(fStrip, fPlanes);
        }
    }
}

void SubTileBlocksToRaster(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& buffer,
                           std::unique_ptr<dng_memory_block>& tempBuffer)
{
    const uint32 rows = buffer.fArea.H();
    const uint32 cols = buffer.fArea.W();
    const uint32 blockRows = ifd.fSubTileBlockRows;
    const uint32 blockCols = ifd.fSubTileBlockCols;
    const uint32 pixelSize = buffer.fPixelSize;
    const uint32 planes = buffer.fPlanes;

    uint32 size = 0;
    if (!SafeUnsignedMult(rows, cols, pixelSize, &size) || !SafeUnsignedMult(size, planes, &size))
        Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow computing buffer size");

    if (!tempBuffer || tempBuffer->LogicalSize() < size)
        tempBuffer.reset(host.Allocate(size));

    if (blockRows == 0 || blockCols == 0)
        return;

    const uint32 blockRowBytes = blockCols * pixelSize * planes;
    if (rows < blockRows || cols < blockCols || blockRowBytes == 0)
        return;

    const uint8* src = static_cast<const uint8*>(buffer.fData);
    uint8* dst = tempBuffer->Buffer_uint8();

    // Rows or columns outside whole blocks are not visited below; start from
    // the buffer's own bytes so they are never filled from stale memory.
    if (rows % blockRows != 0 || cols % blockCols != 0)
        std::memcpy(dst, src, size);

    const uint64 rowStepBytes = (uint64)buffer.fRowStep * pixelSize;
    const uint64 blockColBytes = (uint64)blockCols * pixelSize * (uint64)buffer.fColStep;

    for (uint32 i = 0; i < rows / blockRows; ++i)
        for (uint32 k = 0; k < cols / blockCols; ++k)
            for (uint32 j = 0; j < blockRows; ++j)
            {
                const uint64 offset = (uint64)(i * blockRows + j) * rowStepBytes + k * blockColBytes;
                std::memcpy(dst + offset, src, blockRowBytes);
                src += blockRowBytes;
            }

    std::memcpy(buffer.fData, dst, size);
}
