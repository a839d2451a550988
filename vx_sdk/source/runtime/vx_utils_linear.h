// One-based matrices and vectors of any size, with the singular value
// decomposition and the minimum-norm least-squares solver that fitting code
// builds on. dng_matrix stops at 4 by 4; these have no size limit.

#pragma once

#include <vector>

#include "dng/dng_types.h"

/// A vector of doubles addressed 1 ... Count(); entry 0 exists, stays 0 and
/// is never addressed. Not thread-safe; copies are deep.
class dng_vector_nr
{
public:
    /// An empty vector (count 0, no data).
    dng_vector_nr() = default;

    /// n zero entries. Throws dng_exception 100000 for n = 0 and 100005 when
    /// the storage cannot be allocated.
    explicit dng_vector_nr(uint32 n);

    dng_vector_nr(const dng_vector_nr& other) = default;
    dng_vector_nr& operator=(const dng_vector_nr& other) = default;
    virtual ~dng_vector_nr() = default;

    uint32 Count() const { return fCount; }

    /// Entry i, 1 <= i <= Count(); not range-checked.
    real64& operator[](uint32 i) { return fData[i]; }
    real64 operator[](uint32 i) const { return fData[i]; }

    /// The sum of entries 1 ... n; 0 for an empty vector.
    real64 Sum() const;

private:
    uint32 fCount = 0;
    std::vector<real64> fData;
};

/// A row-major matrix of doubles addressed (1 ... Rows(), 1 ... Cols()); row
/// 0 and column 0 exist, stay 0 and are never addressed. Not thread-safe;
/// copies are deep.
class dng_matrix_nr
{
public:
    /// A rows by cols zero matrix. Throws 100000 when either size is 0 and
    /// 100005 when the storage cannot be allocated.
    dng_matrix_nr(uint32 rows, uint32 cols);

    dng_matrix_nr(const dng_matrix_nr& other) = default;
    dng_matrix_nr& operator=(const dng_matrix_nr& other) = default;
    virtual ~dng_matrix_nr() = default;

    uint32 Rows() const { return fRows; }
    uint32 Cols() const { return fCols; }

    /// Entry (i, j), 1 <= i <= Rows(), 1 <= j <= Cols(); not range-checked.
    real64& operator()(uint32 i, uint32 j) { return fData[(size_t)i * (fCols + 1u) + j]; }
    real64 operator()(uint32 i, uint32 j) const { return fData[(size_t)i * (fCols + 1u) + j]; }

private:
    uint32 fRows = 0;
    uint32 fCols = 0;
    std::vector<real64> fData;
};

/// A.Rows() by B.Cols() product. Throws 100007 when A.Cols() != B.Rows().
dng_matrix_nr operator*(const dng_matrix_nr& A, const dng_matrix_nr& B);

/// A.Rows()-entry product. Throws 100007 when A.Cols() != v.Count().
dng_vector_nr operator*(const dng_matrix_nr& A, const dng_vector_nr& v);

/// Decomposes the m by n matrix A into U (m by n), w (n entries, all >= 0,
/// unsorted) and V (n by n) with A = U * diag(w) * V^T; A is not changed.
/// Throws 100007 when a singular value does not converge within 30 QR
/// iterations (non-finite input ends there too).
void SingularValueDecomposition(const dng_matrix_nr& A, dng_matrix_nr& U, dng_vector_nr& w,
                                dng_matrix_nr& V);

/// The n by m pseudo-inverse V * diag(w') * U^T, where w' inverts every
/// singular value above 1e-6 and keeps the others as they are. Throws like
/// SingularValueDecomposition.
dng_matrix_nr PseudoInverse(const dng_matrix_nr& A);

/// The minimum-norm least-squares solution x = PseudoInverse(A) * b (n
/// entries). Throws 100007 when b.Count() != A.Rows(), else like
/// PseudoInverse.
dng_vector_nr SolveLeastSquares(const dng_matrix_nr& A, const dng_vector_nr& b);
