#include "dng/dng_tone_curve.h"

#include "dng/dng_spline.h"

#include <cstring>

dng_profile_tone_curve::dng_profile_tone_curve()
    : fCoord{dng_point_real64(0.0, 0.0), dng_point_real64(1.0, 1.0)}
{
}

void dng_profile_tone_curve::SetNull() { fCoord.clear(); }

bool dng_profile_tone_curve::IsValid() const
{
    if (fCoord.size() < 2)
        return false;
    for (size_t i = 0; i < fCoord.size(); i++)
    {
        const dng_point_real64& p = fCoord[i];
        // Written as negated range tests so that NaN coordinates fail too.
        if (!(p.h >= 0.0 && p.h <= 1.0 && p.v >= 0.0 && p.v <= 1.0))
            return false;
        if (i > 0 && !(p.h > fCoord[i - 1].h))
            return false;
    }
    return true;
}

void dng_profile_tone_curve::Solve(dng_spline_solver& solver) const
{
    solver.Reset();
    for (const dng_point_real64& p : fCoord)
        solver.Add(p.h, p.v);
    solver.Solve();
}

bool dng_profile_tone_curve::operator==(const dng_profile_tone_curve& other) const
{
    if (fCoord.size() != other.fCoord.size())
        return false;
    for (size_t i = 0; i < fCoord.size(); i++)
        if (!(fCoord[i].h == other.fCoord[i].h && fCoord[i].v == other.fCoord[i].v))
            return false;
    return true;
}

namespace
{
const char kProfileGroupPrefix[] = "Group: ";
constexpr uint32 kProfileGroupPrefixLength = sizeof(kProfileGroupPrefix) - 1;
} // namespace

bool HasProfileGroupPrefix(const dng_string& name)
{
    return name.Length() > kProfileGroupPrefixLength &&
           std::strncmp(name.Get(), kProfileGroupPrefix, kProfileGroupPrefixLength) == 0;
}

dng_string StripProfileGroupPrefix(const dng_string& name)
{
    if (!HasProfileGroupPrefix(name))
        return name;
    return dng_string(name.Get() + kProfileGroupPrefixLength);
}
