#include "vx_sdk/source/runtime/vx_utils_linear.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "dng/dng_exceptions.h"

namespace {

// Zero-filled storage of `count` doubles; an impossible size is reported as
// exhausted memory rather than as a wrapped-around small allocation.
std::vector<real64> ZeroStorage(uint64 a, uint64 b)
{
    uint64 count = 0;
    if (__builtin_mul_overflow(a, b, &count) || count > std::vector<real64>().max_size())
        Throw_dng_error(dng_error_memory, nullptr, "dng_matrix_nr storage too large");
    try
    {
        return std::vector<real64>((size_t)count, 0.0);
    }
    catch (const std::bad_alloc&)
    {
        Throw_dng_error(dng_error_memory);
    }
    catch (const std::length_error&)
    {
        Throw_dng_error(dng_error_memory);
    }
}

// sqrt(a^2 + b^2) with the larger magnitude factored out so that the squares
// cannot overflow.
real64 Hypot(real64 a, real64 b)
{
    const real64 absA = std::fabs(a);
    const real64 absB = std::fabs(b);
    if (absA > absB)
    {
        const real64 r = absB / absA;
        return absA * std::sqrt(1.0 + r * r);
    }
    if (absB == 0.0)
        return 0.0;
    const real64 r = absA / absB;
    return absB * std::sqrt(1.0 + r * r);
}

real64 SignOf(real64 magnitude, real64 sign)
{
    return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

} // namespace

dng_vector_nr::dng_vector_nr(uint32 n) : fCount(n)
{
    if (n == 0)
        Throw_dng_error(dng_error_unknown, nullptr, "dng_vector_nr of size 0");
    fData = ZeroStorage((uint64)n + 1, 1);
}

real64 dng_vector_nr::Sum() const
{
    real64 sum = 0.0;
    for (uint32 i = 1; i <= fCount; ++i)
        sum += fData[i];
    return sum;
}

dng_matrix_nr::dng_matrix_nr(uint32 rows, uint32 cols) : fRows(rows), fCols(cols)
{
    if (rows == 0 || cols == 0)
        Throw_dng_error(dng_error_unknown, nullptr, "dng_matrix_nr of size 0");
    fData = ZeroStorage((uint64)rows + 1, (uint64)cols + 1);
}

dng_matrix_nr operator*(const dng_matrix_nr& A, const dng_matrix_nr& B)
{
    if (A.Cols() != B.Rows())
        Throw_dng_error(dng_error_matrix_math);
    dng_matrix_nr result(A.Rows(), B.Cols());
    for (uint32 i = 1; i <= A.Rows(); ++i)
        for (uint32 j = 1; j <= B.Cols(); ++j)
        {
            real64 sum = 0.0;
            for (uint32 k = 1; k <= A.Cols(); ++k)
                sum += A(i, k) * B(k, j);
            result(i, j) = sum;
        }
    return result;
}

dng_vector_nr operator*(const dng_matrix_nr& A, const dng_vector_nr& v)
{
    if (A.Cols() != v.Count())
        Throw_dng_error(dng_error_matrix_math);
    dng_vector_nr result(A.Rows());
    for (uint32 i = 1; i <= A.Rows(); ++i)
    {
        real64 sum = 0.0;
        for (uint32 k = 1; k <= A.Cols(); ++k)
            sum += A(i, k) * v[k];
        result[i] = sum;
    }
    return result;
}

void SingularValueDecomposition(const dng_matrix_nr& A, dng_matrix_nr& U, dng_vector_nr& w,
                                dng_matrix_nr& V)
{
    const uint32 m = A.Rows();
    const uint32 n = A.Cols();

    dng_matrix_nr a(A);
    dng_vector_nr W(n);
    dng_matrix_nr v(n, n);
    dng_vector_nr rv1(n);

    // Householder reduction to bidiagonal form.
    real64 g = 0.0;
    real64 scale = 0.0;
    real64 anorm = 0.0;
    uint32 l = 0;
    for (uint32 i = 1; i <= n; ++i)
    {
        l = i + 1;
        rv1[i] = scale * g;
        g = 0.0;
        real64 s = 0.0;
        scale = 0.0;
        if (i <= m)
        {
            for (uint32 k = i; k <= m; ++k)
                scale += std::fabs(a(k, i));
            if (scale != 0.0)
            {
                for (uint32 k = i; k <= m; ++k)
                {
                    a(k, i) /= scale;
                    s += a(k, i) * a(k, i);
                }
                real64 f = a(i, i);
                g = -SignOf(std::sqrt(s), f);
                const real64 h = f * g - s;
                a(i, i) = f - g;
                for (uint32 j = l; j <= n; ++j)
                {
                    s = 0.0;
                    for (uint32 k = i; k <= m; ++k)
                        s += a(k, i) * a(k, j);
                    f = s / h;
                    for (uint32 k = i; k <= m; ++k)
                        a(k, j) += f * a(k, i);
                }
                for (uint32 k = i; k <= m; ++k)
                    a(k, i) *= scale;
            }
        }
        W[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        if (i <= m && i != n)
        {
            for (uint32 k = l; k <= n; ++k)
                scale += std::fabs(a(i, k));
            if (scale != 0.0)
            {
                for (uint32 k = l; k <= n; ++k)
                {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const real64 f = a(i, l);
                g = -SignOf(std::sqrt(s), f);
                const real64 h = f * g - s;
                a(i, l) = f - g;
                for (uint32 k = l; k <= n; ++k)
                    rv1[k] = a(i, k) / h;
                for (uint32 j = l; j <= m; ++j)
                {
                    s = 0.0;
                    for (uint32 k = l; k <= n; ++k)
                        s += a(j, k) * a(i, k);
                    for (uint32 k = l; k <= n; ++k)
                        a(j, k) += s * rv1[k];
                }
                for (uint32 k = l; k <= n; ++k)
                    a(i, k) *= scale;
            }
        }
        anorm = std::max(anorm, std::fabs(W[i]) + std::fabs(rv1[i]));
    }

    // Right-hand transforms into V.
    for (uint32 i = n; i >= 1; --i)
    {
        if (i < n)
        {
            if (g != 0.0)
            {
                // Two divisions keep a tiny a(i, l) * g from underflowing.
                for (uint32 j = l; j <= n; ++j)
                    v(j, i) = (a(i, j) / a(i, l)) / g;
                for (uint32 j = l; j <= n; ++j)
                {
                    real64 s = 0.0;
                    for (uint32 k = l; k <= n; ++k)
                        s += a(i, k) * v(k, j);
                    for (uint32 k = l; k <= n; ++k)
                        v(k, j) += s * v(k, i);
                }
            }
            for (uint32 j = l; j <= n; ++j)
                v(i, j) = v(j, i) = 0.0;
        }
        v(i, i) = 1.0;
        g = rv1[i];
        l = i;
    }

    // Left-hand transforms; the working matrix becomes U.
    for (uint32 i = std::min(m, n); i >= 1; --i)
    {
        l = i + 1;
        g = W[i];
        for (uint32 j = l; j <= n; ++j)
            a(i, j) = 0.0;
        if (g != 0.0)
        {
            g = 1.0 / g;
            for (uint32 j = l; j <= n; ++j)
            {
                real64 s = 0.0;
                for (uint32 k = l; k <= m; ++k)
                    s += a(k, i) * a(k, j);
                const real64 f = (s / a(i, i)) * g;
                for (uint32 k = i; k <= m; ++k)
                    a(k, j) += f * a(k, i);
            }
            for (uint32 j = i; j <= m; ++j)
                a(j, i) *= g;
        }
        else
        {
            for (uint32 j = i; j <= m; ++j)
                a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }

    // Diagonalise the bidiagonal form, last singular value first.
    for (uint32 k = n; k >= 1; --k)
    {
        for (uint32 its = 1;; ++its)
        {
            bool cancel = true;
            uint32 nm = 0;
            for (l = k; l >= 1; --l)
            {
                nm = l - 1;
                // rv1[1] is always zero; stopping there explicitly also keeps
                // non-finite input (where every comparison fails) in bounds.
                if (l == 1 || std::fabs(rv1[l]) + anorm == anorm)
                {
                    cancel = false;
                    break;
                }
                if (std::fabs(W[nm]) + anorm == anorm)
                    break;
            }
            if (cancel)
            {
                real64 c = 0.0;
                real64 s = 1.0;
                for (uint32 i = l; i <= k; ++i)
                {
                    const real64 f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm)
                        break;
                    g = W[i];
                    real64 h = Hypot(f, g);
                    W[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (uint32 j = 1; j <= m; ++j)
                    {
                        const real64 y = a(j, nm);
                        const real64 z = a(j, i);
                        a(j, nm) = y * c + z * s;
                        a(j, i) = z * c - y * s;
                    }
                }
            }
            real64 z = W[k];
            if (l == k)
            {
                if (z < 0.0)
                {
                    W[k] = -z;
                    for (uint32 j = 1; j <= n; ++j)
                        v(j, k) = -v(j, k);
                }
                break;
            }
            if (its == 30)
                Throw_dng_error(dng_error_matrix_math, nullptr,
                                "singular value decomposition did not converge");

            // Implicit shift from the bottom 2 by 2 minor.
            real64 x = W[l];
            nm = k - 1;
            real64 y = W[nm];
            g = rv1[nm];
            real64 h = rv1[k];
            real64 f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Hypot(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + SignOf(g, f))) - h)) / x;

            real64 c = 1.0;
            real64 s = 1.0;
            for (uint32 j = l; j <= nm; ++j)
            {
                const uint32 i = j + 1;
                g = rv1[i];
                y = W[i];
                h = s * g;
                g = c * g;
                z = Hypot(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (uint32 jj = 1; jj <= n; ++jj)
                {
                    x = v(jj, j);
                    z = v(jj, i);
                    v(jj, j) = x * c + z * s;
                    v(jj, i) = z * c - x * s;
                }
                z = Hypot(f, h);
                W[j] = z;
                if (z != 0.0)
                {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (uint32 jj = 1; jj <= m; ++jj)
                {
                    y = a(jj, j);
                    z = a(jj, i);
                    a(jj, j) = y * c + z * s;
                    a(jj, i) = z * c - y * s;
                }
            }
            rv1[l] = 0.0;
            rv1[k] = f;
            W[k] = x;
        }
    }

    U = a;
    w = W;
    V = v;
}

namespace {
// Singular values at or below this fraction of the largest count as zero.
constexpr double kRelativeSingularCutoff = 1e-6;
} // namespace

dng_matrix_nr PseudoInverse(const dng_matrix_nr& A)
{
    dng_matrix_nr U(A.Rows(), A.Cols());
    dng_vector_nr w;
    dng_matrix_nr V(A.Cols(), A.Cols());
    SingularValueDecomposition(A, U, w, V);

    if (w.Count() == 0)
        Throw_dng_error(dng_error_unknown);

    const uint32 n = w.Count();
    const uint32 m = A.Rows();

    // Tiny singular values are kept rather than inverted: their products
    // stay negligible, so rank-deficient systems still solve finitely.
    // "Tiny" is relative to the largest one, so a system's answer does not
    // depend on the units its rows happen to be written in.
    double largest = 0.0;
    for (uint32 i = 1; i <= n; ++i)
        largest = std::max(largest, std::fabs(w[i]));
    const double cutoff = kRelativeSingularCutoff * largest;
    dng_matrix_nr diag(n, n);
    for (uint32 i = 1; i <= n; ++i)
        diag(i, i) = std::fabs(w[i]) > cutoff ? 1.0 / w[i] : w[i];

    dng_matrix_nr Ut(n, m);
    for (uint32 i = 1; i <= m; ++i)
        for (uint32 j = 1; j <= n; ++j)
            Ut(j, i) = U(i, j);

    return (V * diag) * Ut;
}

dng_vector_nr SolveLeastSquares(const dng_matrix_nr& A, const dng_vector_nr& b)
{
    return PseudoInverse(A) * b;
}
