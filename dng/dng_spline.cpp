#include "dng/dng_spline.h"

#include "dng/dng_segment_search_pvt.h"

#include "dng/dng_exceptions.h"

#include <cmath>
#include <new>

void dng_spline_solver::Reset()
{
    X.clear();
    Y.clear();
    S.clear();
}

void dng_spline_solver::Add(real64 x, real64 y)
{
    try
    {
        X.push_back(x);
        Y.push_back(y);
    }
    catch (const std::bad_alloc&)
    {
        X.resize(Y.size());
        ThrowMemoryFull();
    }
}

void dng_spline_solver::Solve()
{
    const size_t n = X.size();
    if (n < 2 || Y.size() != n)
        Throw_dng_error(dng_error_unknown, nullptr, "Too few points");

    std::vector<real64> slopes;
    std::vector<real64> A;
    std::vector<real64> B;
    try
    {
        slopes.assign(n, 0.0);
        if (n > 2)
        {
            A.assign(n, 0.0);
            B.assign(n, 0.0);
        }
    }
    catch (const std::bad_alloc&)
    {
        ThrowMemoryFull();
    }

    auto d = [&](size_t i) { return (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]); };

    // First estimates from the neighbouring secants.
    slopes[0] = d(0);
    for (size_t i = 1; i + 1 < n; i++)
    {
        const real64 h0 = X[i] - X[i - 1];
        const real64 h1 = X[i + 1] - X[i];
        slopes[i] = (d(i - 1) * h1 + h0 * d(i)) / (h0 + h1);
    }
    slopes[n - 1] = 2.0 * d(n - 2) - slopes[n - 2];
    slopes[0] = 2.0 * d(0) - slopes[1];

    if (n == 2)
    {
        S.swap(slopes);
        return;
    }

    // Tridiagonal system with unit diagonal: natural end conditions in the
    // first and last rows, continuous second derivative inside.
    std::vector<real64>& E = slopes;
    std::vector<real64> R(n);
    B[0] = 0.5;
    R[0] = 0.75 * (E[0] + E[1]);
    A[n - 1] = 0.5;
    R[n - 1] = 0.75 * (E[n - 2] + E[n - 1]);
    for (size_t i = 1; i + 1 < n; i++)
    {
        const real64 span = 2.0 * (X[i + 1] - X[i - 1]);
        A[i] = (X[i + 1] - X[i]) / span;
        B[i] = (X[i] - X[i - 1]) / span;
        R[i] = 1.5 * E[i];
    }
    for (size_t j = 1; j < n; j++)
    {
        const real64 t = 1.0 - B[j - 1] * A[j];
        if (j != n - 1)
            B[j] /= t;
        R[j] = (R[j] - A[j] * R[j - 1]) / t;
    }
    for (size_t j = n - 1; j >= 1; j--)
        R[j - 1] -= B[j - 1] * R[j];

    S.swap(R);
}

bool dng_spline_solver::IsIdentity() const
{
    return X.size() == 2 && Y.size() == 2 && X[0] == 0.0 && Y[0] == 0.0 && X[1] == 1.0 &&
           Y[1] == 1.0;
}

uint32 dng_spline_solver::FindSegment(real64 x, bool& exact) const
{
    return SearchSegment(X, x, exact);
}

real64 dng_spline_solver::Evaluate(real64 x) const
{
    const size_t n = X.size();
    if (x <= X[0])
    {
        if (fExtrapolateBelow)
            return Y[0] + EvaluateSlope(X[0]) * (x - X[0]);
        return Y[0];
    }
    if (x >= X[n - 1])
    {
        if (fExtrapolateAbove)
            return Y[n - 1] + EvaluateSlope(X[n - 1]) * (x - X[n - 1]);
        return Y[n - 1];
    }

    bool exact;
    const uint32 lo = FindSegment(x, exact);
    if (exact)
        return Y[lo];

    const real64 x0 = X[lo - 1];
    const real64 x1 = X[lo];
    const real64 h = x1 - x0;
    const real64 t = (x - x0) / h;
    const real64 u = (x1 - x) / h;
    return t * t * ((2.0 - t + u) * Y[lo] - h * S[lo] * u) +
           u * u * ((2.0 - u + t) * Y[lo - 1] + h * S[lo - 1] * t);
}

real64 dng_spline_solver::EvaluateSlope(real64 x) const
{
    const size_t n = X.size();
    if (x <= X[0])
        return S[0];
    if (x >= X[n - 1])
        return S[n - 1];

    bool exact;
    const uint32 lo = FindSegment(x, exact);
    if (exact)
        return S[lo];

    // Derivative of the Hermite form with p0 = Y[lo-1], p1 = Y[lo], m0 and
    // m1 the end slopes, at t in [0, 1].
    const real64 x0 = X[lo - 1];
    const real64 h = X[lo] - x0;
    const real64 t = (x - x0) / h;
    const real64 p0 = Y[lo - 1];
    const real64 p1 = Y[lo];
    const real64 m0 = S[lo - 1];
    const real64 m1 = S[lo];
    const real64 dh00 = 6.0 * t * t - 6.0 * t;
    const real64 dh10 = 3.0 * t * t - 4.0 * t + 1.0;
    const real64 dh01 = -dh00;
    const real64 dh11 = 3.0 * t * t - 2.0 * t;
    return (dh00 * p0 + dh01 * p1) / h + dh10 * m0 + dh11 * m1;
}

// ---------------------------------------------------------------------------

void dng_monotone_spline_solver::Solve()
{
    const size_t n = X.size();
    if (n < 2 || Y.size() != n)
        Throw_dng_error(dng_error_unknown, nullptr, "Too few points");

    std::vector<real64> D;
    std::vector<real64> slopes;
    try
    {
        D.assign(n - 1, 0.0);
        slopes.assign(n, 0.0);
    }
    catch (const std::bad_alloc&)
    {
        ThrowMemoryFull();
    }

    // Coincident x values would divide by zero; the nudge keeps such a
    // segment's secant finite and of the data's sign.
    const real64 kNudge = 1.0e-8;
    for (size_t i = 0; i + 1 < n; i++)
    {
        const real64 dx = X[i + 1] - X[i];
        const real64 dy = Y[i + 1] - Y[i];
        D[i] = dx == 0.0 ? (dy + kNudge) / (dx + kNudge) : dy / dx;
    }

    slopes[0] = D[0];
    slopes[n - 1] = D[n - 2];
    for (size_t i = 1; i + 1 < n; i++)
    {
        // At a local extremum the mean secant would push one neighbouring
        // segment past its end value; a flat knot keeps both monotone.
        if ((D[i - 1] > 0.0 && D[i] < 0.0) || (D[i - 1] < 0.0 && D[i] > 0.0))
            slopes[i] = 0.0;
        else
            slopes[i] = (D[i - 1] + D[i]) * 0.5;
    }

    // Limit the slopes so no segment's cubic leaves the range of its ends.
    for (size_t i = 0; i + 1 < n; i++)
    {
        if (D[i] == 0.0)
        {
            slopes[i] = 0.0;
            slopes[i + 1] = 0.0;
            continue;
        }
        const real64 alpha = slopes[i] / D[i];
        const real64 beta = slopes[i + 1] / D[i];
        if (alpha == 0.0 || beta == 0.0)
        {
            slopes[i] = 0.0;
            slopes[i + 1] = 0.0;
        }
        else
        {
            const real64 sum = alpha * alpha + beta * beta;
            if (sum > 9.0)
            {
                const real64 scale = 3.0 / std::sqrt(sum);
                slopes[i] *= scale;
                slopes[i + 1] *= scale;
            }
        }
    }

    S.swap(slopes);
}
