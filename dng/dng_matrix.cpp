#include "dng/dng_matrix.h"

#include <cmath>

#include "dng/dng_exceptions.h"
#include "dng/dng_stream.h"
#include "dng/dng_utils.h"

namespace
{

constexpr uint32 kMax = dng_matrix::kMaxColorPlanes;

// Below this a pivot or determinant is treated as zero: the inverse would
// be dominated by rounding noise.
constexpr real64 kNearZero = 1.0e-10;

void CheckSize(uint32 n)
{
    if (n < 1 || n > kMax)
        Throw_dng_error(dng_error_unknown);
}

dng_matrix InvertSquare(const dng_matrix& A)
{
    const uint32 n = A.Rows();
    dng_matrix B(n, n);

    if (n == 2)
    {
        const real64 a00 = A[0][0], a01 = A[0][1], a10 = A[1][0], a11 = A[1][1];
        const real64 det = a00 * a11 - a01 * a10;
        if (std::fabs(det) < kNearZero)
            ThrowMatrixMath();
        B[0][0] = a11 / det;
        B[0][1] = -a01 / det;
        B[1][0] = -a10 / det;
        B[1][1] = a00 / det;
        return B;
    }

    if (n == 3)
    {
        const real64 a00 = A[0][0], a01 = A[0][1], a02 = A[0][2];
        const real64 a10 = A[1][0], a11 = A[1][1], a12 = A[1][2];
        const real64 a20 = A[2][0], a21 = A[2][1], a22 = A[2][2];

        const real64 c0 = a11 * a22 - a12 * a21;
        const real64 c1 = a20 * a12 - a22 * a10;
        const real64 c2 = a10 * a21 - a11 * a20;
        const real64 det = a02 * c2 + (a00 * c0 + a01 * c1);
        if (std::fabs(det) < kNearZero)
            ThrowMatrixMath();

        B[0][0] = c0 / det;
        B[0][1] = (a21 * a02 - a22 * a01) / det;
        B[0][2] = (a01 * a12 - a11 * a02) / det;
        B[1][0] = c1 / det;
        B[1][1] = (a00 * a22 - a20 * a02) / det;
        B[1][2] = (a10 * a02 - a12 * a00) / det;
        B[2][0] = c2 / det;
        B[2][1] = (a20 * a01 - a21 * a00) / det;
        B[2][2] = (a00 * a11 - a10 * a01) / det;
        return B;
    }

    // Gauss-Jordan with partial pivoting on [A | I].
    real64 W[kMax][2 * kMax];
    for (uint32 i = 0; i < n; ++i)
        for (uint32 j = 0; j < n; ++j)
        {
            W[i][j] = A[i][j];
            W[i][j + n] = i == j ? 1.0 : 0.0;
        }

    for (uint32 l = 0; l < n; ++l)
    {
        uint32 p = l;
        for (uint32 v = l + 1; v < n; ++v)
            if (std::fabs(W[v][l]) > std::fabs(W[p][l]))
                p = v;
        if (std::fabs(W[p][l]) < kNearZero)
            ThrowMatrixMath();

        if (p != l)
            for (uint32 j = 0; j < 2 * n; ++j)
            {
                const real64 t = W[p][j];
                W[p][j] = W[l][j];
                W[l][j] = t;
            }

        const real64 pivot = W[l][l];
        for (uint32 j = 0; j < 2 * n; ++j)
            W[l][j] /= pivot;

        for (uint32 v = 0; v < n; ++v)
        {
            if (v == l)
                continue;
            const real64 f = W[v][l];
            for (uint32 j = 0; j < 2 * n; ++j)
                W[v][j] -= f * W[l][j];
        }
    }

    for (uint32 i = 0; i < n; ++i)
        for (uint32 j = 0; j < n; ++j)
            B[i][j] = W[i][j + n];
    return B;
}

} // namespace

// ---------------------------------------------------------------------------

dng_matrix::dng_matrix(uint32 rows, uint32 cols)
{
    CheckSize(rows);
    CheckSize(cols);
    fRows = rows;
    fCols = cols;
}

dng_matrix::dng_matrix(const dng_matrix& other)
{
    *this = other;
}

dng_matrix& dng_matrix::operator=(const dng_matrix& other)
{
    if (this == &other)
        return *this;
    fRows = other.fRows;
    fCols = other.fCols;
    for (uint32 i = 0; i < kMax; ++i)
        for (uint32 j = 0; j < kMax; ++j)
            fData[i][j] = i < fRows && j < fCols ? other.fData[i][j] : 0.0;
    return *this;
}

dng_matrix::~dng_matrix() = default;

void dng_matrix::Clear()
{
    fRows = 0;
    fCols = 0;
}

void dng_matrix::SetIdentity(uint32 count)
{
    *this = dng_matrix(count, count);
    for (uint32 i = 0; i < count; ++i)
        fData[i][i] = 1.0;
}

bool dng_matrix::operator==(const dng_matrix& other) const
{
    if (fRows != other.fRows || fCols != other.fCols)
        return false;
    for (uint32 i = 0; i < fRows; ++i)
        for (uint32 j = 0; j < fCols; ++j)
            if (!(fData[i][j] == other.fData[i][j]))
                return false;
    return true;
}

bool dng_matrix::IsIdentity() const
{
    if (IsEmpty() || fRows != fCols)
        return false;
    for (uint32 i = 0; i < fRows; ++i)
        for (uint32 j = 0; j < fCols; ++j)
            if (fData[i][j] != (i == j ? 1.0 : 0.0))
                return false;
    return true;
}

bool dng_matrix::AlmostEqual(const dng_matrix& other, real64 tolerance) const
{
    if (fRows != other.fRows || fCols != other.fCols)
        return false;
    for (uint32 i = 0; i < fRows; ++i)
        for (uint32 j = 0; j < fCols; ++j)
            if (std::fabs(fData[i][j] - other.fData[i][j]) > tolerance)
                return false;
    return true;
}

bool dng_matrix::AlmostIdentity(real64 tolerance) const
{
    dng_matrix identity;
    identity.SetIdentity(fRows);
    return AlmostEqual(identity, tolerance);
}

void dng_matrix::Scale(real64 factor)
{
    for (uint32 i = 0; i < fRows; ++i)
        for (uint32 j = 0; j < fCols; ++j)
            fData[i][j] *= factor;
}

void dng_matrix::Round(real64 factor)
{
    const real64 inverse = 1.0 / factor;
    for (uint32 i = 0; i < fRows; ++i)
        for (uint32 j = 0; j < fCols; ++j)
            fData[i][j] = Round_int32(fData[i][j] * factor) * inverse;
}

void dng_matrix::RoundPreservingRowSums(real64 factor)
{
    const real64 inverse = 1.0 / factor;
    for (uint32 i = 0; i < fRows; ++i)
    {
        real64 carry = 0.0;
        for (uint32 j = 0; j < fCols; ++j)
        {
            const real64 s = carry + fData[i][j];
            fData[i][j] = Round_int32(s * factor) * inverse;
            if (j + 1 < fCols)
                carry = s - fData[i][j];
        }
    }
}

// ---------------------------------------------------------------------------

dng_matrix_3by3::dng_matrix_3by3() : dng_matrix(3, 3) {}

dng_matrix_3by3::dng_matrix_3by3(const dng_matrix& m) : dng_matrix(m)
{
    if (Rows() != 3 || Cols() != 3)
        ThrowMatrixMath();
}

dng_matrix_3by3::dng_matrix_3by3(real64 a00, real64 a01, real64 a02, real64 a10, real64 a11,
                                 real64 a12, real64 a20, real64 a21, real64 a22)
    : dng_matrix(3, 3)
{
    fData[0][0] = a00, fData[0][1] = a01, fData[0][2] = a02;
    fData[1][0] = a10, fData[1][1] = a11, fData[1][2] = a12;
    fData[2][0] = a20, fData[2][1] = a21, fData[2][2] = a22;
}

dng_matrix_3by3::dng_matrix_3by3(real64 a00, real64 a11, real64 a22) : dng_matrix(3, 3)
{
    fData[0][0] = a00;
    fData[1][1] = a11;
    fData[2][2] = a22;
}

dng_matrix_4by3::dng_matrix_4by3() : dng_matrix(4, 3) {}

dng_matrix_4by3::dng_matrix_4by3(real64 a00, real64 a01, real64 a02, real64 a10, real64 a11,
                                 real64 a12, real64 a20, real64 a21, real64 a22, real64 a30,
                                 real64 a31, real64 a32)
    : dng_matrix(4, 3)
{
    fData[0][0] = a00, fData[0][1] = a01, fData[0][2] = a02;
    fData[1][0] = a10, fData[1][1] = a11, fData[1][2] = a12;
    fData[2][0] = a20, fData[2][1] = a21, fData[2][2] = a22;
    fData[3][0] = a30, fData[3][1] = a31, fData[3][2] = a32;
}

dng_matrix_4by4::dng_matrix_4by4() : dng_matrix(4, 4) {}

dng_matrix_4by4::dng_matrix_4by4(const dng_matrix& m) : dng_matrix(4, 4)
{
    if (m.Rows() == 4 && m.Cols() == 4)
    {
        dng_matrix::operator=(m);
        return;
    }
    if (m.Rows() != 3 || m.Cols() != 3)
        ThrowMatrixMath();
    for (uint32 i = 0; i < 3; ++i)
        for (uint32 j = 0; j < 3; ++j)
            fData[i][j] = m[i][j];
    fData[3][3] = 1.0;
}

dng_matrix_4by4::dng_matrix_4by4(real64 a00, real64 a01, real64 a02, real64 a03, real64 a10,
                                 real64 a11, real64 a12, real64 a13, real64 a20, real64 a21,
                                 real64 a22, real64 a23, real64 a30, real64 a31, real64 a32,
                                 real64 a33)
    : dng_matrix(4, 4)
{
    fData[0][0] = a00, fData[0][1] = a01, fData[0][2] = a02, fData[0][3] = a03;
    fData[1][0] = a10, fData[1][1] = a11, fData[1][2] = a12, fData[1][3] = a13;
    fData[2][0] = a20, fData[2][1] = a21, fData[2][2] = a22, fData[2][3] = a23;
    fData[3][0] = a30, fData[3][1] = a31, fData[3][2] = a32, fData[3][3] = a33;
}

// ---------------------------------------------------------------------------

dng_vector::dng_vector(uint32 count)
{
    CheckSize(count);
    fCount = count;
}

dng_vector::dng_vector(const dng_vector& other)
{
    *this = other;
}

dng_vector& dng_vector::operator=(const dng_vector& other)
{
    if (this == &other)
        return *this;
    fCount = other.fCount;
    for (uint32 i = 0; i < kMaxColorPlanes; ++i)
        fData[i] = i < fCount ? other.fData[i] : 0.0;
    return *this;
}

dng_vector::~dng_vector() = default;

void dng_vector::Clear()
{
    fCount = 0;
}

void dng_vector::SetIdentity(uint32 count)
{
    *this = dng_vector(count);
    for (uint32 i = 0; i < count; ++i)
        fData[i] = 1.0;
}

bool dng_vector::operator==(const dng_vector& other) const
{
    if (fCount != other.fCount)
        return false;
    for (uint32 i = 0; i < fCount; ++i)
        if (!(fData[i] == other.fData[i]))
            return false;
    return true;
}

real64 dng_vector::MaxEntry() const
{
    if (fCount == 0)
        return 0.0;
    real64 result = fData[0];
    for (uint32 i = 1; i < fCount; ++i)
        result = Max_real64(result, fData[i]);
    return result;
}

real64 dng_vector::MinEntry() const
{
    if (fCount == 0)
        return 0.0;
    real64 result = fData[0];
    for (uint32 i = 1; i < fCount; ++i)
        result = Min_real64(result, fData[i]);
    return result;
}

void dng_vector::Scale(real64 factor)
{
    for (uint32 i = 0; i < fCount; ++i)
        fData[i] *= factor;
}

void dng_vector::Round(real64 factor)
{
    const real64 inverse = 1.0 / factor;
    for (uint32 i = 0; i < fCount; ++i)
        fData[i] = Round_int32(fData[i] * factor) * inverse;
}

dng_matrix dng_vector::AsDiagonal() const
{
    dng_matrix M(fCount, fCount);
    for (uint32 i = 0; i < fCount; ++i)
        M[i][i] = fData[i];
    return M;
}

dng_matrix dng_vector::AsColumn() const
{
    dng_matrix M(fCount, 1);
    for (uint32 i = 0; i < fCount; ++i)
        M[i][0] = fData[i];
    return M;
}

void dng_vector::Put(dng_stream& stream) const
{
    stream.Put_uint32(fCount);
    for (uint32 i = 0; i < fCount; ++i)
        stream.Put_real64(fData[i]);
}

dng_vector_3::dng_vector_3() : dng_vector(3) {}

dng_vector_3::dng_vector_3(const dng_vector& v) : dng_vector(v)
{
    if (Count() != 3)
        ThrowMatrixMath();
}

dng_vector_3::dng_vector_3(real64 a0, real64 a1, real64 a2) : dng_vector(3)
{
    fData[0] = a0;
    fData[1] = a1;
    fData[2] = a2;
}

dng_vector_4::dng_vector_4() : dng_vector(4) {}

dng_vector_4::dng_vector_4(const dng_vector& v) : dng_vector(v)
{
    if (Count() != 4)
        ThrowMatrixMath();
}

dng_vector_4::dng_vector_4(real64 a0, real64 a1, real64 a2, real64 a3) : dng_vector(4)
{
    fData[0] = a0;
    fData[1] = a1;
    fData[2] = a2;
    fData[3] = a3;
}

// ---------------------------------------------------------------------------

dng_matrix operator*(const dng_matrix& A, const dng_matrix& B)
{
    if (A.Cols() != B.Rows())
        ThrowMatrixMath();
    dng_matrix C(A.Rows(), B.Cols());
    for (uint32 i = 0; i < C.Rows(); ++i)
        for (uint32 j = 0; j < C.Cols(); ++j)
        {
            real64 sum = 0.0;
            for (uint32 k = 0; k < A.Cols(); ++k)
                sum += A[i][k] * B[k][j];
            C[i][j] = sum;
        }
    return C;
}

dng_vector operator*(const dng_matrix& A, const dng_vector& v)
{
    if (A.Cols() != v.Count())
        ThrowMatrixMath();
    dng_vector result(A.Rows());
    for (uint32 i = 0; i < A.Rows(); ++i)
    {
        real64 sum = 0.0;
        for (uint32 k = 0; k < A.Cols(); ++k)
            sum += A[i][k] * v[k];
        result[i] = sum;
    }
    return result;
}

dng_matrix operator*(real64 scale, const dng_matrix& A)
{
    dng_matrix result(A);
    result.Scale(scale);
    return result;
}

dng_vector operator*(real64 scale, const dng_vector& v)
{
    dng_vector result(v);
    result.Scale(scale);
    return result;
}

dng_matrix operator+(const dng_matrix& A, const dng_matrix& B)
{
    if (A.Rows() != B.Rows() || A.Cols() != B.Cols())
        ThrowMatrixMath();
    dng_matrix C(A);
    for (uint32 i = 0; i < C.Rows(); ++i)
        for (uint32 j = 0; j < C.Cols(); ++j)
            C[i][j] += B[i][j];
    return C;
}

dng_matrix Transpose(const dng_matrix& A)
{
    dng_matrix B(A.Cols(), A.Rows());
    for (uint32 i = 0; i < B.Rows(); ++i)
        for (uint32 j = 0; j < B.Cols(); ++j)
            B[i][j] = A[j][i];
    return B;
}

dng_matrix Invert(const dng_matrix& A)
{
    if (A.Rows() < 2 || A.Cols() < 2)
        ThrowMatrixMath();
    if (A.Rows() == A.Cols())
        return InvertSquare(A);
    const dng_matrix At = Transpose(A);
    return Invert(At * A) * At;
}

dng_matrix Invert(const dng_matrix& A, const dng_matrix& hint)
{
    if (A.Rows() == A.Cols() || hint.Rows() != A.Cols() || hint.Cols() != A.Rows())
        return Invert(A);
    return Invert(hint * A) * hint;
}

real64 Dot(const dng_vector& a, const dng_vector& b)
{
    if (a.Count() != b.Count())
        ThrowProgramError("Cannot take dot product between vectors of different size.");
    real64 sum = 0.0;
    for (uint32 i = 0; i < a.Count(); ++i)
        sum += a[i] * b[i];
    return sum;
}

real64 Distance(const dng_vector& a, const dng_vector& b)
{
    if (a.Count() != b.Count())
        ThrowProgramError("Mismatch count in Dot");
    real64 sum = 0.0;
    for (uint32 i = 0; i < a.Count(); ++i)
    {
        const real64 d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}
