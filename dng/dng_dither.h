// A fixed 128 x 128 pattern of pseudo-random 16-bit values that rendering
// code adds before quantising, so that banding turns into fine noise and
// the output is the same on every run.

#pragma once

#include "dng/dng_types.h"

class dng_dither
{
  public:
    static constexpr uint32 kRNGBits = 7;
    static constexpr uint32 kRNGSize = 1u << kRNGBits; ///< pattern side
    static constexpr uint32 kRNGMask = kRNGSize - 1;
    static constexpr uint32 kRNGSize2D = kRNGSize * kRNGSize;

    /// The process-wide table, built on the first call. Thread-safe: the
    /// first call builds it under a one-time initialisation; it never
    /// changes afterwards and lives until process exit.
    static const dng_dither& Get();

    /// kRNGSize2D values, row by row.
    const uint16* NoiseBuffer16() const { return fNoiseBuffer; }

    dng_dither(const dng_dither&) = delete;
    dng_dither& operator=(const dng_dither&) = delete;

  private:
    dng_dither();

    uint16 fNoiseBuffer[kRNGSize2D];
};
