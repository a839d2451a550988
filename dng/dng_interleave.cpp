#include "dng/dng_interleave.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_safe_arithmetic.h"

namespace {

inline uint32 EffectiveFactor(uint32 factor, uint32 size)
{
    return (factor == 0 || factor >= size) ? 1 : factor;
}

inline uint32 DivideUp(uint32 a, uint32 b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

} // namespace

dng_interleave_task::dng_interleave_task(const dng_image& srcImage, dng_image& dstImage,
                                         uint32 rowFactor, uint32 colFactor, bool toBlocks)
    : dng_area_task("dng_interleave_task"),
      fSrcImage(srcImage),
      fDstImage(dstImage),
      fRowFactor(EffectiveFactor(rowFactor, srcImage.Height())),
      fColFactor(EffectiveFactor(colFactor, srcImage.Width())),
      fToBlocks(toBlocks)
{
    fMaxThreads = kMaxThreads;
    fMaxTileSize = dng_point(512, 512);
}

dng_rect dng_interleave_task::RepeatingTile1() const
{
    return fDstImage.RepeatingTile();
}

int32 dng_interleave_task::BandStart(int32 band, uint32 size, uint32 factor) const
{
    const uint32 base = size / factor;
    const uint32 extra = size % factor;
    return (int32)((uint32)band * base + ((uint32)band < extra ? (uint32)band : extra));
}

void dng_interleave_task::Start(uint32 threadCount, const dng_rect& area,
                                const dng_point& tileSize, dng_memory_allocator* allocator,
                                dng_abort_sniffer* sniffer)
{
    const uint32 pixelBytes = SafeUnsignedMult(fDstImage.PixelSize(), fDstImage.Planes());
    const uint32 tileRows = (uint32)tileSize.v;
    const uint32 tileCols = (uint32)tileSize.h;
    const uint32 smallSize = SafeUnsignedMult(DivideUp(tileRows, fRowFactor),
                                              DivideUp(tileCols, fColFactor), pixelBytes);
    const uint32 tileBytes = SafeUnsignedMult(tileRows, tileCols, pixelBytes);

    dng_memory_allocator& alloc = allocator ? *allocator : gDefaultDNGMemoryAllocator;
    for (uint32 t = 0; t < threadCount && t < kMaxThreads; t++)
    {
        fSmallBuffer[t].reset(alloc.Allocate(smallSize));
        fTileBuffer[t].reset(alloc.Allocate(tileBytes));
    }
}

void dng_interleave_task::Process(uint32 threadIndex, const dng_rect& tile,
                                  dng_abort_sniffer* sniffer)
{
    const uint32 planes = fDstImage.Planes();
    const uint32 pixelType = fDstImage.PixelType();
    const dng_rect& bounds = fDstImage.Bounds();
    const uint32 H = bounds.H();
    const uint32 W = bounds.W();
    const uint32 R = fRowFactor;
    const uint32 C = fColFactor;

    const uint32 tileH = tile.H();
    const uint32 tileW = tile.W();

    dng_pixel_buffer tileBuffer(tile, 0, planes, pixelType, pc_interleaved,
                                fTileBuffer[threadIndex]->Buffer());
    if (fToBlocks)
        fSrcImage.Get(tileBuffer);

    // Positions are taken relative to the image's top-left so that bands
    // line up with the image whatever its origin.
    const int32 tileTop = tile.t - bounds.t;
    const int32 tileLeft = tile.l - bounds.l;

    const uint32 phasesV = tileH < R ? tileH : R;
    const uint32 phasesH = tileW < C ? tileW : C;
    for (uint32 p = 0; p < phasesV; p++)
    {
        const uint32 y = (uint32)tileTop + p;
        const int32 top = BandStart((int32)(y % R), H, R) + (int32)(y / R);
        const uint32 height = DivideUp(tileH - p, R);
        for (uint32 q = 0; q < phasesH; q++)
        {
            const uint32 x = (uint32)tileLeft + q;
            const int32 left = BandStart((int32)(x % C), W, C) + (int32)(x / C);
            const uint32 width = DivideUp(tileW - q, C);

            const dng_rect blockArea(bounds.t + top, bounds.l + left,
                                     bounds.t + top + (int32)height,
                                     bounds.l + left + (int32)width);

            dng_pixel_buffer small(blockArea, 0, planes, pixelType, pc_interleaved,
                                   fSmallBuffer[threadIndex]->Buffer());

            dng_pixel_buffer strided(tileBuffer);
            strided.fData = tileBuffer.DirtyPixel(tile.t + (int32)p, tile.l + (int32)q, 0);
            strided.fArea = blockArea;
            strided.fRowStep = SafeInt32Mult(tileBuffer.fRowStep, (int32)R);
            strided.fColStep = SafeInt32Mult(tileBuffer.fColStep, (int32)C);

            if (fToBlocks)
            {
                small.CopyArea(strided, blockArea, 0, planes);
                fDstImage.Put(small);
            }
            else
            {
                fSrcImage.Get(small);
                strided.CopyArea(small, blockArea, 0, planes);
            }
        }
    }

    if (!fToBlocks)
        fDstImage.Put(tileBuffer);
}

void Interleave2D(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                  uint32 rowFactor, uint32 colFactor, bool toBlocks)
{
    if (srcImage.Bounds() != dstImage.Bounds() || srcImage.Planes() != dstImage.Planes() ||
        srcImage.PixelType() != dstImage.PixelType())
    {
        ThrowProgramError("Mismatched src and dst in Interleave2D");
    }

    dng_interleave_task task(srcImage, dstImage, rowFactor, colFactor, toBlocks);
    host.RunAreaTask(task, dstImage.Bounds());
}
