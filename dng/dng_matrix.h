// Small dense matrices (up to 4 x 4) and vectors (up to 4 entries) of
// doubles for colour and geometry arithmetic. Fixed capacity, never
// allocate.
//
// Errors: 100000 (dng_error_unknown) for sizes outside 1..4, empty operands
// of products and transposes, and rounding overflow ("Overflow in
// Round_int32"); 100007 (dng_error_matrix_math) for mismatched shapes and
// singular matrices. Entry-wise rounding stops at the first entry that
// overflows, leaving earlier entries rounded; nothing else is left
// half-changed.

#pragma once

#include "dng/dng_types.h"

class dng_stream;

class dng_matrix
{
  public:
    static constexpr uint32 kMaxColorPlanes = 4;

    /// Empty 0 x 0.
    dng_matrix() = default;
    /// Zero matrix; rows and cols each 1..4, else 100000.
    dng_matrix(uint32 rows, uint32 cols);
    dng_matrix(const dng_matrix& other);
    dng_matrix& operator=(const dng_matrix& other);
    virtual ~dng_matrix();

    uint32 Rows() const { return fRows; }
    uint32 Cols() const { return fCols; }
    bool IsEmpty() const { return fRows == 0 || fCols == 0; }
    bool NotEmpty() const { return !IsEmpty(); }

    /// Row access; the caller keeps the indices inside the shape.
    real64* operator[](uint32 row) { return fData[row]; }
    const real64* operator[](uint32 row) const { return fData[row]; }

    /// Becomes 0 x 0.
    void Clear();
    /// Becomes the count x count identity; count 1..4, else 100000.
    void SetIdentity(uint32 count);

    /// Same shape and every meaningful entry equal (NaN never equal).
    bool operator==(const dng_matrix& other) const;
    bool operator!=(const dng_matrix& other) const { return !(*this == other); }

    /// Non-empty, square, diagonal exactly 1 and the rest exactly 0.
    bool IsIdentity() const;
    /// Same shape and no entry differs by more than the tolerance.
    bool AlmostEqual(const dng_matrix& other, real64 tolerance = 1.0e-8) const;
    /// AlmostEqual against the rows x rows identity; 100000 for an empty
    /// matrix, false for a non-square one.
    bool AlmostIdentity(real64 tolerance = 1.0e-8) const;

    /// Multiplies every meaningful entry.
    void Scale(real64 factor);
    /// Each entry e becomes Round_int32(e * factor) * (1 / factor).
    void Round(real64 factor);
    /// Rounds each row to multiples of 1 / factor, carrying the rounding
    /// error along the row so the row sums are kept within one step.
    void RoundPreservingRowSums(real64 factor);

  protected:
    uint32 fRows = 0;
    uint32 fCols = 0;
    real64 fData[kMaxColorPlanes][kMaxColorPlanes] = {};
};

class dng_matrix_3by3 : public dng_matrix
{
  public:
    /// 3 x 3 zero.
    dng_matrix_3by3();
    /// The source must be exactly 3 x 3, else 100007.
    explicit dng_matrix_3by3(const dng_matrix& m);
    dng_matrix_3by3(real64 a00, real64 a01, real64 a02, real64 a10, real64 a11, real64 a12,
                    real64 a20, real64 a21, real64 a22);
    /// Diagonal matrix.
    dng_matrix_3by3(real64 a00, real64 a11, real64 a22);
};

class dng_matrix_4by3 : public dng_matrix
{
  public:
    /// 4 x 3 zero.
    dng_matrix_4by3();
    dng_matrix_4by3(real64 a00, real64 a01, real64 a02, real64 a10, real64 a11, real64 a12,
                    real64 a20, real64 a21, real64 a22, real64 a30, real64 a31, real64 a32);
};

class dng_matrix_4by4 : public dng_matrix
{
  public:
    /// 4 x 4 zero.
    dng_matrix_4by4();
    /// A 4 x 4 source is copied; a 3 x 3 one is embedded top-left with
    /// [3][3] = 1 and zeros elsewhere in row and column 3; other shapes
    /// throw 100007.
    explicit dng_matrix_4by4(const dng_matrix& m);
    dng_matrix_4by4(real64 a00, real64 a01, real64 a02, real64 a03, real64 a10, real64 a11,
                    real64 a12, real64 a13, real64 a20, real64 a21, real64 a22, real64 a23,
                    real64 a30, real64 a31, real64 a32, real64 a33);
};

class dng_vector
{
  public:
    static constexpr uint32 kMaxColorPlanes = 4;

    /// Empty.
    dng_vector() = default;
    /// Zero vector; count 1..4, else 100000.
    explicit dng_vector(uint32 count);
    dng_vector(const dng_vector& other);
    dng_vector& operator=(const dng_vector& other);
    virtual ~dng_vector();

    uint32 Count() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    bool NotEmpty() const { return fCount != 0; }

    real64& operator[](uint32 index) { return fData[index]; }
    const real64& operator[](uint32 index) const { return fData[index]; }

    void Clear();
    /// Becomes count ones; count 1..4, else 100000.
    void SetIdentity(uint32 count);

    bool operator==(const dng_vector& other) const;
    bool operator!=(const dng_vector& other) const { return !(*this == other); }

    /// Largest / smallest entry; 0 for an empty vector.
    real64 MaxEntry() const;
    real64 MinEntry() const;

    void Scale(real64 factor);
    /// Each entry e becomes Round_int32(e * factor) * (1 / factor).
    void Round(real64 factor);

    /// count x count matrix with the entries on the diagonal; 100000 when
    /// empty.
    dng_matrix AsDiagonal() const;
    /// count x 1 matrix; 100000 when empty.
    dng_matrix AsColumn() const;

    /// Writes the count (uint32) then each entry (real64) in the stream's
    /// byte order; feeds vectors into digests.
    void Put(dng_stream& stream) const;

  protected:
    uint32 fCount = 0;
    real64 fData[kMaxColorPlanes] = {};
};

class dng_vector_3 : public dng_vector
{
  public:
    dng_vector_3();
    /// The source must have exactly 3 entries, else 100007.
    explicit dng_vector_3(const dng_vector& v);
    dng_vector_3(real64 a0, real64 a1, real64 a2);
};

class dng_vector_4 : public dng_vector
{
  public:
    dng_vector_4();
    /// The source must have exactly 4 entries, else 100007.
    explicit dng_vector_4(const dng_vector& v);
    dng_vector_4(real64 a0, real64 a1, real64 a2, real64 a3);
};

/// A.cols must equal B.rows (100007); the result's shape must be 1..4 in
/// both directions (100000, so empty operands fail).
dng_matrix operator*(const dng_matrix& A, const dng_matrix& B);
/// A.cols must equal v.count (100007); A.rows must be 1..4 (100000).
dng_vector operator*(const dng_matrix& A, const dng_vector& v);
dng_matrix operator*(real64 scale, const dng_matrix& A);
dng_vector operator*(real64 scale, const dng_vector& v);
/// Equal shapes (100007).
dng_matrix operator+(const dng_matrix& A, const dng_matrix& B);

/// cols x rows; 100000 for an empty matrix.
dng_matrix Transpose(const dng_matrix& A);

/// Inverse of a square 2..4 matrix, or the left pseudo-inverse
/// Invert(At * A) * At of a non-square one. Throws 100007 for matrices with
/// fewer than 2 rows or columns and for (near-)singular ones.
dng_matrix Invert(const dng_matrix& A);
/// For a non-square A and a hint shaped like A transposed:
/// Invert(hint * A) * hint; otherwise Invert(A).
dng_matrix Invert(const dng_matrix& A, const dng_matrix& hint);

/// Sum of products. 100000 "Cannot take dot product between vectors of
/// different size." when the counts differ.
real64 Dot(const dng_vector& a, const dng_vector& b);
/// Euclidean distance. 100000 "Mismatch count in Dot" when the counts
/// differ.
real64 Distance(const dng_vector& a, const dng_vector& b);
