// Options of the machine-learning enhance features that a caller hands to
// the per-operation host.

#pragma once

#include "dng/dng_rational.h"
#include "dng/dng_types.h"

/// A plain value, copied into the host with vx_host::SetEnhanceOptions.
struct vx_enhance_options
{
    /// Raw details (the neural demosaic).
    bool fRawDetails = false;
    /// Super-resolution scale; 1/1 means no super resolution.
    dng_urational fSuperResolution = dng_urational(1, 1);
    /// Neural denoise and its amount in percent (0 to 100).
    bool fDenoise = false;
    uint32 fDenoiseAmount = 50;

    bool operator==(const vx_enhance_options& other) const
    {
        return fRawDetails == other.fRawDetails &&
               fSuperResolution.n == other.fSuperResolution.n &&
               fSuperResolution.d == other.fSuperResolution.d && fDenoise == other.fDenoise &&
               fDenoiseAmount == other.fDenoiseAmount;
    }
};
