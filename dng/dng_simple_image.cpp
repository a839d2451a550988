#include "dng/dng_simple_image.h"

#include "dng/dng_exceptions.h"

dng_simple_image::dng_simple_image(const dng_rect& bounds, uint32 planes, uint32 pixelType,
                                   dng_memory_allocator& allocator)
    : dng_image(bounds, planes, pixelType), fAllocator(allocator)
{
    const dng_point size(ConvertUint32ToInt32(bounds.H()), ConvertUint32ToInt32(bounds.W()));
    const uint32 bytes = ComputeBufferSize(pixelType, size, planes, true);

    fMemory.reset(allocator.Allocate(bytes));

    fBuffer = dng_pixel_buffer(bounds, 0, planes, pixelType, pc_interleaved, fMemory->Buffer());
}

dng_simple_image::dng_simple_image(const dng_pixel_buffer& buffer, dng_memory_allocator& allocator)
    : dng_image(buffer.fArea, buffer.fPlanes, buffer.fPixelType), fBuffer(buffer),
      fAllocator(allocator)
{
}

dng_simple_image::~dng_simple_image() = default;

dng_image* dng_simple_image::Clone() const
{
    std::unique_ptr<dng_simple_image> result(
        new dng_simple_image(fBounds, fPlanes, fPixelType, fAllocator));
    result->fBuffer.CopyArea(fBuffer, fBounds, 0, 0, fPlanes);
    return result.release();
}

void dng_simple_image::SetPixelType(uint32 pixelType)
{
    dng_image::SetPixelType(pixelType);
    fBuffer.fPixelType = pixelType;
}

void dng_simple_image::Trim(const dng_rect& r)
{
    const dng_rect bounds(r.H(), r.W());
    fBuffer.fData = fBuffer.DirtyPixel(r.t, r.l, fBuffer.fPlane);
    fBounds = bounds;
    fBuffer.fArea = bounds;
}

void dng_simple_image::Rotate(const dng_orientation& orientation)
{
    const int32 H = (int32)fBounds.H();
    const int32 W = (int32)fBounds.W();

    const bool transpose = orientation.TransposesAxes();
    const bool mirrorH = orientation.MirrorsHorizontally();
    const bool mirrorV = orientation.MirrorsVertically();

    const int32 originRow = fBounds.t + (mirrorV ? H - 1 : 0);
    const int32 originCol = fBounds.l + (mirrorH ? W - 1 : 0);
    fBuffer.fData = fBuffer.DirtyPixel(originRow, originCol, fBuffer.fPlane);

    const int32 rowStep = fBuffer.fRowStep;
    const int32 colStep = fBuffer.fColStep;

    // Steps were made from int32-sized products, so negating them cannot
    // overflow (the most negative int32 is never a step).
    int32 newRowStep;
    int32 newColStep;
    int32 newH = H;
    int32 newW = W;
    if (!transpose)
    {
        newRowStep = mirrorV ? -rowStep : rowStep;
        newColStep = mirrorH ? -colStep : colStep;
    }
    else
    {
        newRowStep = mirrorH ? -colStep : colStep;
        newColStep = mirrorV ? -rowStep : rowStep;
        newH = W;
        newW = H;
    }

    fBuffer.fRowStep = newRowStep;
    fBuffer.fColStep = newColStep;

    fBounds = dng_rect(fBounds.t, fBounds.l, SafeAdd(fBounds.t, newH), SafeAdd(fBounds.l, newW));
    fBuffer.fArea = fBounds;
}

void dng_simple_image::Offset(const dng_point& offset)
{
    fBounds = fBounds + offset;
    fBuffer.fArea = fBounds;
}

void dng_simple_image::AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area,
                                         bool dirty) const
{
    buffer.fArea = area;
    buffer.fPlane = fBuffer.fPlane;
    buffer.fPlanes = fBuffer.fPlanes;
    buffer.fRowStep = fBuffer.fRowStep;
    buffer.fColStep = fBuffer.fColStep;
    buffer.fPlaneStep = fBuffer.fPlaneStep;
    buffer.fPixelType = fBuffer.fPixelType;
    buffer.fPixelSize = fBuffer.fPixelSize;
    buffer.fData = (void*)fBuffer.ConstPixel(area.t, area.l, fBuffer.fPlane);
    buffer.fDirty = dirty;
}
