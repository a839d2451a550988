#include "dng/dng_dither.h"

dng_dither::dng_dither()
{
    // Minimal-standard generator, seed 1, in Schrage's form so no product
    // overflows 32 bits. Values whose low 16 bits fall below 255 are
    // skipped: they would barely dither 8-bit output.
    int32 seed = 1;
    uint32 filled = 0;
    while (filled < kRNGSize2D)
    {
        seed = 16807 * (seed % 127773) - 2836 * (seed / 127773);
        if (seed < 0)
            seed += 2147483647;
        const uint32 value = (uint32)seed & 0xFFFFu;
        if (value < 255)
            continue;
        fNoiseBuffer[filled++] = (uint16)value;
    }
}

const dng_dither& dng_dither::Get()
{
    static const dng_dither instance;
    return instance;
}
