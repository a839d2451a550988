// One semantic mask of a negative: a one-plane image naming what it covers
// (sky, skin, ...), optionally covering only a sub-area of the full image.
//
// Copies share the image, the XMP block and the compressed form; nothing is
// duplicated. A record is not locked; share it between threads only while
// nobody changes it.
#pragma once
#include <memory>

#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_image;
class dng_lossy_compressed_image;
class dng_memory_block;

struct dng_semantic_mask
{
    /// What the mask covers.
    dng_string fSemanticName;
    /// Tells apart several masks of one name.
    dng_string fSemanticInstanceID;
    /// The mask directory's own XMP packet; may be null.
    std::shared_ptr<const dng_memory_block> fSemanticXMP;
    /// The mask image; may be null.
    std::shared_ptr<const dng_image> fMask;
    /// Top and left of the mask within the full image, then the full
    /// image's width and height; all zero when the mask covers the whole
    /// image.
    uint32 fMaskSubArea[4] = {0, 0, 0, 0};
    /// The mask as compressed in the file, when kept; may be null.
    std::shared_ptr<const dng_lossy_compressed_image> fLossyCompressed;

    /// Whether the sub-area is all zero (the mask covers the whole image).
    bool IsFullImage() const
    {
        return fMaskSubArea[0] == 0 && fMaskSubArea[1] == 0 && fMaskSubArea[2] == 0 &&
               fMaskSubArea[3] == 0;
    }
};

/// Whether the rectangle (top, left, top + maskHeight, left + maskWidth)
/// lies inside (0, 0, full height, full width), for the sub-area `area`
/// (top, left, full width, full height). Computed without overflow.
bool IsConsistentMaskSubArea(const uint32 area[4], uint32 maskWidth, uint32 maskHeight);
