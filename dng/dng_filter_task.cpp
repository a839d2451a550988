#include "dng/dng_filter_task.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_reference.h"
#include "dng/dng_safe_arithmetic.h"

dng_filter_task::dng_filter_task(const char* name, const dng_image& srcImage, dng_image& dstImage)
    : dng_area_task(name), fSrcImage(srcImage), fDstImage(dstImage), fSrcPlanes(srcImage.Planes()),
      fSrcPixelType(srcImage.PixelType()), fDstPlanes(dstImage.Planes()),
      fDstPixelType(dstImage.PixelType())
{
}

dng_filter_task::~dng_filter_task()
{
    for (uint32 index = kMaxAreaTaskThreads; index-- > 0;)
        fDstBuffer[index].reset();
    for (uint32 index = kMaxAreaTaskThreads; index-- > 0;)
        fSrcBuffer[index].reset();
}

dng_rect dng_filter_task::SrcArea(const dng_rect& dstArea)
{
    return dstArea;
}

dng_point dng_filter_task::SrcTileSize(const dng_point& dstTileSize)
{
    return SrcArea(dng_rect(0, 0, dstTileSize.v, dstTileSize.h)).Size();
}

uint32 dng_filter_task::MaxThreads() const
{
    return Min_uint32(dng_area_task::MaxThreads(), kMaxAreaTaskThreads);
}

void dng_filter_task::Start(uint32 threadCount, const dng_rect&, const dng_point& tileSize,
                            dng_memory_allocator* allocator, dng_abort_sniffer*)
{
    if (!allocator)
        allocator = &gDefaultDNGMemoryAllocator;

    // Drivers never pass more threads than MaxThreads; a larger count would
    // overrun the scratch slots.
    if (threadCount > kMaxAreaTaskThreads)
        ThrowProgramError("Too many threads for dng_filter_task");

    fSrcTileSize = SrcTileSize(tileSize);

    const uint32 srcBytes = ComputeBufferSize(fSrcPixelType, fSrcTileSize, fSrcPlanes, true);
    const uint32 dstBytes = ComputeBufferSize(fDstPixelType, tileSize, fDstPlanes, true);

    for (uint32 index = 0; index < threadCount; ++index)
    {
        fSrcBuffer[index].reset();
        fSrcBuffer[index].reset(allocator->Allocate(srcBytes));
        fDstBuffer[index].reset();
        fDstBuffer[index].reset(allocator->Allocate(dstBytes));

        // Zeroed so the row padding the suite routines may read is
        // deterministic.
        gDNGSuite.ZeroBytes(fSrcBuffer[index]->Buffer(), srcBytes);
        gDNGSuite.ZeroBytes(fDstBuffer[index]->Buffer(), dstBytes);
    }
}

void dng_filter_task::Process(uint32 threadIndex, const dng_rect& dstArea, dng_abort_sniffer*)
{
    const dng_rect srcArea = SrcArea(dstArea);

    if (srcArea.H() > (uint32)fSrcTileSize.v || srcArea.W() > (uint32)fSrcTileSize.h ||
        srcArea.b < srcArea.t || srcArea.r < srcArea.l)
        Throw_dng_error(dng_error_memory, nullptr, "Area exceeds tile size.");

    dng_pixel_buffer srcBuffer(srcArea, fSrcPlane, fSrcPlanes, fSrcPixelType,
                               pc_row_interleaved_padded, fSrcBuffer[threadIndex]->Buffer());
    dng_pixel_buffer dstBuffer(dstArea, fDstPlane, fDstPlanes, fDstPixelType,
                               pc_row_interleaved_padded, fDstBuffer[threadIndex]->Buffer());

    fSrcImage.Get(srcBuffer, edge_repeat, (uint32)fSrcRepeat.v, (uint32)fSrcRepeat.h);

    ProcessArea(threadIndex, srcBuffer, dstBuffer);

    fDstImage.Put(dstBuffer);
}
