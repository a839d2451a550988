// Portable 5/3 wavelet lifting kernels.

#include "kernels/vx_kernels_wavelet.h"

#include <cstddef>

namespace {

// One line, `stride` floats between samples.
void ForwardLine(real32* x, ptrdiff_t stride, uint32 length, real32* low, real32* high)
{
    const uint32 h = length / 2;
    if (h == 0)
        return;
    for (uint32 k = 0; k < h; k++)
    {
        low[k] = x[(ptrdiff_t)(2 * k) * stride];
        high[k] = x[(ptrdiff_t)(2 * k + 1) * stride];
    }
    low[h] = low[h - 1];
    for (uint32 k = 0; k < h; k++)
        high[k] = high[k] - (low[k] + low[k + 1]) * 0.5f;
    high[-1] = high[0];
    for (uint32 k = 0; k < h; k++)
        low[k] = (high[(ptrdiff_t)k - 1] + high[k]) * 0.25f + low[k];
    for (uint32 k = 0; k < h; k++)
    {
        x[(ptrdiff_t)k * stride] = low[k];
        x[(ptrdiff_t)(h + k) * stride] = high[k];
    }
}

void InverseLine(real32* x, ptrdiff_t stride, uint32 length, real32* low, real32* high,
                 bool clamp)
{
    const uint32 h = length / 2;
    if (h == 0)
        return;
    for (uint32 k = 0; k < h; k++)
    {
        low[k] = x[(ptrdiff_t)k * stride];
        high[k] = x[(ptrdiff_t)(h + k) * stride];
    }
    high[-1] = high[0];
    for (uint32 k = 0; k < h; k++)
        low[k] = low[k] - (high[(ptrdiff_t)k - 1] + high[k]) * 0.25f;
    low[h] = low[h - 1];
    for (uint32 k = 0; k < h; k++)
        high[k] = (low[k] + low[k + 1]) * 0.5f + high[k];
    for (uint32 k = 0; k < h; k++)
    {
        real32 a = low[k];
        real32 b = high[k];
        if (clamp)
        {
            a = (a < 1.0f) ? a : 1.0f;
            a = (a > 0.0f) ? a : 0.0f;
            b = (b < 1.0f) ? b : 1.0f;
            b = (b > 0.0f) ? b : 0.0f;
        }
        x[(ptrdiff_t)(2 * k) * stride] = a;
        x[(ptrdiff_t)(2 * k + 1) * stride] = b;
    }
}

} // namespace

void RefWaveletForwardRows32(real32* image, real32* lowScratch, real32* highScratch, uint32 rows,
                             uint32 width, int32 rowStep)
{
    for (uint32 r = 0; r < rows; r++)
        ForwardLine(image + (ptrdiff_t)r * rowStep, 1, width, lowScratch, highScratch);
}

void RefWaveletForwardColumns32(real32* image, real32* lowScratch, real32* highScratch,
                                uint32 length, uint32 columns, int32 rowStep)
{
    for (uint32 c = 0; c < columns; c++)
        ForwardLine(image + c, rowStep, length, lowScratch, highScratch);
}

void RefWaveletInverseColumns32(real32* image, real32* lowScratch, real32* highScratch,
                                uint32 length, uint32 columns, int32 rowStep)
{
    for (uint32 c = 0; c < columns; c++)
        InverseLine(image + c, rowStep, length, lowScratch, highScratch, false);
}

void RefWaveletInverseRows32(real32* image, real32* lowScratch, real32* highScratch, uint32 rows,
                             uint32 width, int32 rowStep, bool clamp)
{
    for (uint32 r = 0; r < rows; r++)
        InverseLine(image + (ptrdiff_t)r * rowStep, 1, width, lowScratch, highScratch, clamp);
}
