#include "dng/dng_semantic_mask.h"

bool IsConsistentMaskSubArea(const uint32 area[4], uint32 maskWidth, uint32 maskHeight)
{
    const uint64 top = area[0];
    const uint64 left = area[1];
    const uint64 fullWidth = area[2];
    const uint64 fullHeight = area[3];
    return top + maskHeight <= fullHeight && left + maskWidth <= fullWidth;
}
