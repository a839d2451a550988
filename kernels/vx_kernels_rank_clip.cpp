// Portable 3x3 rank-clip kernels.

#include "kernels/vx_kernels_rank_clip.h"

#include <algorithm>
#include <cstddef>

namespace {

template <typename T>
void SortedWindow(const T* above, const T* centre, const T* below, uint32 i, T s[9])
{
    const ptrdiff_t x = i;
    s[0] = above[x - 1]; s[1] = above[x]; s[2] = above[x + 1];
    s[3] = centre[x - 1]; s[4] = centre[x]; s[5] = centre[x + 1];
    s[6] = below[x - 1]; s[7] = below[x]; s[8] = below[x + 1];
    std::sort(s, s + 9);
}

} // namespace

void RefRankClipS16(const int16* above, const int16* centre, const int16* below, int16* dPtr,
                    uint32 count, uint32 level)
{
    if (level == 0 || level > 1024 || count == 0)
        return;
    const int32 m = (int32)(level >> 8);
    const int32 c = (int32)(level & 255);
    for (uint32 i = 0; i < count; i++)
    {
        int16 s[9];
        SortedWindow(above, centre, below, i, s);
        // At m = 4 the second rank is s[5] (upper s[3]), multiplied by c = 0.
        const int32 lower = ((int32)s[m] * (256 - c) + (int32)s[std::min(m + 1, 8)] * c + 128) >> 8;
        const int32 upper = ((int32)s[8 - m] * (256 - c) + (int32)s[std::max(7 - m, 0)] * c + 128) >> 8;
        const int32 v = std::max(std::min((int32)centre[i], upper), lower);
        dPtr[i] = (int16)v;
    }
}

void RefRankClip32(const real32* above, const real32* centre, const real32* below, real32* dPtr,
                   uint32 count, uint32 level)
{
    if (level == 0 || level > 1024 || count == 0)
        return;
    const uint32 m = level >> 8;
    const uint32 c = level & 255;
    const real32 p = (real32)(256 - c) * (1.0f / 256.0f);
    const real32 q = (real32)c * (1.0f / 256.0f);
    for (uint32 i = 0; i < count; i++)
    {
        real32 s[9];
        SortedWindow(above, centre, below, i, s);
        real32 lower, upper;
        if (c == 0)
        {
            // Whole ranks: the second terms vanish, even for infinite samples.
            lower = s[m];
            upper = s[8 - m];
        }
        else
        {
            lower = s[m] * p + s[m + 1] * q;
            upper = s[8 - m] * p + s[7 - m] * q;
        }
        real32 v = centre[i];
        v = (v < upper) ? v : upper;
        dPtr[i] = (v > lower) ? v : lower;
    }
}
