// Portable three-tap and diagonal smoothing kernels.

#include "kernels/vx_kernels_three_tap.h"

#include <cstddef>
#include <cstring>

void RefMosaicDiagonalSmooth32(const real32* above, const real32* centre, const real32* below,
                               real32* dPtr, uint32 count, bool phase, real32 limit)
{
    if (count == 0)
        return;
    std::memcpy(dPtr, centre, (size_t)count * sizeof(real32));
    const real32 r = 1.0f / limit;
    const real32 twoLimit = limit + limit;
    for (uint32 i = phase ? 0 : 1; i < count; i += 2)
    {
        const real32 c = centre[i];
        const real32 g =
            ((((above[i + 1] + above[(ptrdiff_t)i - 1]) + below[(ptrdiff_t)i - 1]) + c * (-4.0f)) +
             below[i + 1]) *
            0.125f;
        const real32 q = ((g * g) * (-0.25f)) * r;
        if (g > 0.0f)
        {
            const real32 step = (g > twoLimit) ? limit : g + q;
            const real32 v = c + step;
            dPtr[i] = (v < 1.0f) ? v : 1.0f;
        }
        else
        {
            const real32 step = (g < -twoLimit) ? -limit : g - q;
            const real32 v = c + step;
            dPtr[i] = (v > 0.0f) ? v : 0.0f;
        }
    }
}

void RefBlur3Horizontal32(const real32* sPtr, real32* dPtr, uint32 count, real32 w)
{
    const real32 f = 1.0f - (w + w);
    for (uint32 i = 0; i < count; i++)
        dPtr[i] = (sPtr[(ptrdiff_t)i - 1] + sPtr[i + 1]) * w + sPtr[i] * f;
}

void RefBlur3Vertical32(const real32* sPtr, real32* dPtr, uint32 count, int32 rowStep, real32 w)
{
    const real32 f = 1.0f - (w + w);
    const ptrdiff_t rs = rowStep;
    for (uint32 i = 0; i < count; i++)
        dPtr[i] = (sPtr[i + rs] + sPtr[i - rs]) * w + sPtr[i] * f;
}
