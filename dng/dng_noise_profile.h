// The NoiseProfile tag's model: per-plane noise functions of the raw data.

#pragma once

#include <vector>

#include "dng/dng_types.h"

class dng_negative;

/// One noise function of a noise profile: variance = scale * x + offset.
class dng_noise_function
{
public:
    real64 fScale = 0.0;
    real64 fOffset = 0.0;

    dng_noise_function() = default;
    dng_noise_function(real64 scale, real64 offset) : fScale(scale), fOffset(offset) {}

    bool operator==(const dng_noise_function&) const = default;
};

/// The noise functions of an image, one for all planes or one per plane.
class dng_noise_profile
{
public:
    /// Most functions a profile may hold (one per colour plane).
    static constexpr uint32 kMaxFunctions = 4;

    dng_noise_profile() = default;
    explicit dng_noise_profile(std::vector<dng_noise_function> functions)
        : fNoiseFunctions(std::move(functions))
    {
    }

    /// 1 to 4 functions, each with a positive scale and a non-negative offset.
    bool IsValid() const;

    uint32 NumFunctions() const { return (uint32)fNoiseFunctions.size(); }

    /// The function of `plane`: the only function for every plane when there
    /// is one, else the plane's own. Throws 100000 "Bad plane index argument
    /// for NoiseFunction ()." for a plane past the list (always, when empty).
    const dng_noise_function& NoiseFunction(uint32 plane) const;

    /// Two invalid profiles are equal, a valid and an invalid one differ, and
    /// two valid ones are equal when they hold the same number of functions
    /// with exactly the same scales and offsets.
    bool operator==(const dng_noise_profile& other) const;

private:
    std::vector<dng_noise_function> fNoiseFunctions;
};

/// Valid (1 to 4 usable functions) and either one function for all planes
/// or exactly one per colour channel.
bool IsValidForColorChannels(const dng_noise_profile& profile, uint32 colorChannels);

/// IsValidForColorChannels with the negative's colour channel count.
bool IsValidForNegative(const dng_noise_profile& profile, const dng_negative& negative);
