// The plain in-memory image: all pixels in one block described by one pixel
// buffer, the whole image being a single tile. Trim, Rotate and Offset only
// rewrite that description; no pixel moves.
//
// Threads: several threads may hold tile buffers of one image at once
// (disjoint areas give disjoint memory); nothing is locked. Trim, Rotate,
// Offset and SetPixelType must not run while tile buffers are out.

#pragma once

#include <memory>

#include "dng/dng_image.h"
#include "dng/dng_memory.h"

class dng_simple_image : public dng_image
{
  public:
    /// Allocates the pixels (uninitialised) from `allocator`, rows padded as
    /// ComputeBufferSize does. The base constructor's checks come first;
    /// then 100005 "Negative tile size", 100016 "Arithmetic overflow
    /// computing buffer size" or the allocator's 100005.
    dng_simple_image(const dng_rect& bounds, uint32 planes, uint32 pixelType,
                     dng_memory_allocator& allocator);

    /// Presents the caller's buffer as an image: bounds, planes and type
    /// come from it, and the memory, which must outlive the image, is shared.
    dng_simple_image(const dng_pixel_buffer& buffer, dng_memory_allocator& allocator);

    ~dng_simple_image() override;

    /// A new image with its own memory and the same pixels.
    dng_image* Clone() const override;

    void SetPixelType(uint32 pixelType) override;

    /// Becomes the sub-rectangle r (not checked against the bounds), with
    /// bounds (0, 0, r.H, r.W).
    void Trim(const dng_rect& r) override;

    /// Applies the orientation's transposition and mirrors to the
    /// description; the bounds keep their top-left.
    void Rotate(const dng_orientation& orientation) override;

    /// Moves the bounds; every sample keeps its memory. 100000 "Overflow in
    /// dng_rect constructor" when the bounds would leave int32.
    void Offset(const dng_point& offset) override;

    /// The description of all pixels.
    const dng_pixel_buffer& Buffer() const { return fBuffer; }

  protected:
    /// Points the tile buffer into the image's memory at `area` (not
    /// checked against the bounds).
    void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area,
                           bool dirty) const override;

  private:
    dng_pixel_buffer fBuffer;
    std::unique_ptr<dng_memory_block> fMemory;
    dng_memory_allocator& fAllocator;
};
