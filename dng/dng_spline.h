// Cubic Hermite splines through control points: a natural spline, and a
// monotone variant for data (such as steps) on which a natural spline would
// overshoot.

#pragma once

#include "dng/dng_1d_function.h"

#include <vector>

/// Natural cubic spline. Build with Add (increasing x), then Solve, then
/// evaluate; adding after Solve needs another Solve. Not thread-safe while
/// being built; evaluation is const and reentrant.
class dng_spline_solver : public dng_1d_function
{
public:
    std::vector<real64> X;
    std::vector<real64> Y;
    std::vector<real64> S; // one slope per point, filled by Solve

    bool fExtrapolateBelow = false;
    bool fExtrapolateAbove = false;

    dng_spline_solver() = default;

    /// Removes all points and slopes.
    void Reset();

    /// Appends a control point. Throws 100005 when memory is exhausted.
    void Add(real64 x, real64 y);

    /// Computes the slopes. Throws 100000 "Too few points" with fewer than
    /// two points, 100005 when memory is exhausted.
    virtual void Solve();

    /// True for exactly the two points (0, 0) and (1, 1).
    bool IsIdentity() const override;

    /// The spline's value; outside the points the end value, or a straight
    /// continuation when the matching extrapolation flag is set.
    real64 Evaluate(real64 x) const override;

    /// The derivative at x, clamped to the points' range.
    virtual real64 EvaluateSlope(real64 x) const;

protected:
    /// Index lo (1..n-1) of the segment [lo-1, lo] containing x, which lies
    /// strictly between X[0] and X[n-1]; sets exact when x equals X[lo].
    uint32 FindSegment(real64 x, bool& exact) const;
};

/// A spline whose slopes are limited so that it is monotone between control
/// points and never overshoots.
class dng_monotone_spline_solver : public dng_spline_solver
{
public:
    /// Throws 100000 "Too few points" with fewer than two points, 100005
    /// when memory is exhausted.
    void Solve() override;
};
