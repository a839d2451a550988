// A camera profile's tone curve as control points, and the naming rule for
// profile groups.

#pragma once

#include "dng/dng_point.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

#include <vector>

class dng_spline_solver;

/// Control points with h the input and v the output, both on [0, 1]. An
/// empty list means "no tone curve".
class dng_profile_tone_curve
{
public:
    std::vector<dng_point_real64> fCoord;

    /// The identity: (0, 0) and (1, 1).
    dng_profile_tone_curve();

    /// Removes all points.
    void SetNull();

    bool IsNull() const { return fCoord.empty(); }

    /// At least two points, each coordinate in [0, 1] (inclusive) and each
    /// input strictly above the previous one.
    bool IsValid() const;

    /// Resets the solver, adds every point as (h, v) in list order and
    /// solves it. Throws what the solver throws (100000 "Too few points"
    /// with fewer than two points).
    void Solve(dng_spline_solver& solver) const;

    bool operator==(const dng_profile_tone_curve& other) const;
    bool operator!=(const dng_profile_tone_curve& other) const { return !(*this == other); }
};

/// True when the name begins with "Group: " (case-sensitive) and has at
/// least one more character.
bool HasProfileGroupPrefix(const dng_string& name);

/// The text after "Group: " when HasProfileGroupPrefix holds, else a copy.
dng_string StripProfileGroupPrefix(const dng_string& name);
