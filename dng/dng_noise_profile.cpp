#include "dng/dng_noise_profile.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_negative.h"

bool dng_noise_profile::IsValid() const
{
    if (fNoiseFunctions.empty() || fNoiseFunctions.size() > kMaxFunctions)
        return false;
    for (const dng_noise_function& f : fNoiseFunctions)
    {
        // Written as positive tests so that NaN fails too.
        if (!(f.fScale > 0.0) || !(f.fOffset >= 0.0))
            return false;
    }
    return true;
}

const dng_noise_function& dng_noise_profile::NoiseFunction(uint32 plane) const
{
    if (fNoiseFunctions.size() == 1)
        return fNoiseFunctions[0];
    if (plane >= fNoiseFunctions.size())
        ThrowProgramError("Bad plane index argument for NoiseFunction ().");
    return fNoiseFunctions[plane];
}

bool dng_noise_profile::operator==(const dng_noise_profile& other) const
{
    const bool valid = IsValid();
    const bool otherValid = other.IsValid();
    if (!valid || !otherValid)
        return valid == otherValid;
    return fNoiseFunctions == other.fNoiseFunctions;
}

bool IsValidForColorChannels(const dng_noise_profile& profile, uint32 colorChannels)
{
    return profile.IsValid() &&
           (profile.NumFunctions() == 1 || profile.NumFunctions() == colorChannels);
}

bool IsValidForNegative(const dng_noise_profile& profile, const dng_negative& negative)
{
    return IsValidForColorChannels(profile, negative.ColorChannels());
}
