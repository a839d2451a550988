#include "dng/dng_matrix.h"

#include <cmath>

#include <gtest/gtest.h>

#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

TEST(Matrix, SizesOutsideOneToFourFail)
{
    ExpectDngError([] { dng_matrix m(0, 3); }, dng_error_unknown);
    ExpectDngError([] { dng_matrix m(5, 1); }, dng_error_unknown);
    ExpectDngError([] { dng_vector v(0); }, dng_error_unknown);
    ExpectDngError([] { dng_vector v(5); }, dng_error_unknown);
    ExpectDngError(
        []
        {
            dng_matrix m;
            m.SetIdentity(5);
        },
        dng_error_unknown);
    ExpectDngError([] { dng_vector().AsDiagonal(); }, dng_error_unknown);
    ExpectDngError([] { dng_vector().AsColumn(); }, dng_error_unknown);
    ExpectDngError([] { Transpose(dng_matrix()); }, dng_error_unknown);
    ExpectDngError([] { dng_matrix() * dng_matrix(); }, dng_error_unknown);
    ExpectDngError([] { dng_matrix().AlmostIdentity(); }, dng_error_unknown);
}

TEST(Matrix, ShapedConstructors)
{
    const dng_matrix_3by3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const dng_matrix_4by4 embedded(m);
    for (uint32 i = 0; i < 4; ++i)
        for (uint32 j = 0; j < 4; ++j)
        {
            const real64 expected = i < 3 && j < 3 ? m[i][j] : (i == 3 && j == 3 ? 1.0 : 0.0);
            EXPECT_EQ(embedded[i][j], expected) << i << "," << j;
        }
    EXPECT_EQ(dng_matrix_4by4(embedded), embedded);

    ExpectDngError([] { dng_matrix_4by4 x(dng_matrix(3, 4)); }, dng_error_matrix_math);
    ExpectDngError([] { dng_matrix_3by3 x(dng_matrix(3, 2)); }, dng_error_matrix_math);
    ExpectDngError([] { dng_vector_3 x(dng_vector(4)); }, dng_error_matrix_math);
    ExpectDngError([] { dng_vector_4 x(dng_vector(3)); }, dng_error_matrix_math);

    const dng_matrix_3by3 diag(2, 3, 4);
    EXPECT_EQ(diag, dng_vector_3(2, 3, 4).AsDiagonal());
    EXPECT_EQ(dng_matrix_4by3(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)[3][2], 12.0);
}

TEST(Matrix, IdentityAndEquality)
{
    dng_matrix id;
    id.SetIdentity(3);
    EXPECT_TRUE(id.IsIdentity());
    EXPECT_FALSE(dng_matrix().IsIdentity());
    EXPECT_FALSE(dng_matrix_3by3(1, 1, 2).IsIdentity());
    EXPECT_FALSE(dng_matrix(3, 2).AlmostIdentity());

    dng_matrix near = id;
    near[1][2] = 1e-9;
    EXPECT_FALSE(near.IsIdentity());
    EXPECT_TRUE(near.AlmostIdentity(1e-8));
    EXPECT_FALSE(near.AlmostIdentity(1e-10));
    EXPECT_NE(near, id);

    dng_matrix withNaN = id;
    withNaN[0][0] = std::nan("");
    EXPECT_NE(withNaN, withNaN);

    EXPECT_EQ(dng_matrix(2, 3), dng_matrix(2, 3));
    EXPECT_NE(dng_matrix(2, 3), dng_matrix(3, 2));
}

TEST(Matrix, ProductsAndShapes)
{
    const dng_matrix_3by3 A(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const dng_vector_3 v(1, -1, 2);
    EXPECT_EQ(A * v, dng_vector_3(5, 11, 19));

    const dng_matrix column = v.AsColumn();
    EXPECT_EQ(column.Rows(), 3u);
    EXPECT_EQ(column.Cols(), 1u);
    const dng_matrix product = A * column;
    EXPECT_EQ(product[2][0], 19.0);

    const dng_matrix t = Transpose(column);
    EXPECT_EQ(t.Rows(), 1u);
    EXPECT_EQ((t * column)[0][0], 6.0);

    ExpectDngError([&] { A* dng_matrix(2, 2); }, dng_error_matrix_math);
    ExpectDngError([&] { A* dng_vector(4); }, dng_error_matrix_math);
    ExpectDngError([&] { A + dng_matrix(3, 2); }, dng_error_matrix_math);
    EXPECT_EQ((A + A)[2][2], 20.0);
    EXPECT_EQ((0.5 * A)[2][2], 5.0);
    EXPECT_EQ((2.0 * v)[1], -2.0);
    EXPECT_TRUE((dng_matrix() + dng_matrix()).IsEmpty());
}

TEST(Matrix, InvertSmallSquares)
{
    const dng_matrix inv2 = Invert(dng_matrix_4by4(dng_matrix_3by3(2, 4, 1)));
    EXPECT_EQ(inv2[0][0], 0.5);
    EXPECT_EQ(inv2[1][1], 0.25);

    dng_matrix two(2, 2);
    two[0][0] = 2;
    two[1][1] = 4;
    const dng_matrix i2 = Invert(two);
    EXPECT_EQ(i2[0][0], 0.5);
    EXPECT_EQ(i2[1][1], 0.25);
    EXPECT_EQ(i2[0][1], 0.0);

    dng_matrix singular(2, 2);
    singular[0][0] = 1e-11;
    singular[1][1] = 1;
    ExpectDngError([&] { Invert(singular); }, dng_error_matrix_math);
    ExpectDngError(
        []
        {
            dng_matrix one(1, 1);
            one[0][0] = 5;
            Invert(one);
        },
        dng_error_matrix_math);
    ExpectDngError([] { Invert(dng_matrix_3by3(1, 2, 3, 2, 4, 6, 0, 0, 1)); },
                   dng_error_matrix_math);

    const dng_matrix_3by3 A(2, 1, 0, 1, 3, 1, 0, 1, 4);
    EXPECT_TRUE((Invert(A) * A).AlmostIdentity(1e-12));
}

TEST(Matrix, InvertFourByFourPivotsAroundAZeroLeadingEntry)
{
    const dng_matrix_4by4 A(0, 2, 1, 0, 1, 0, 0, 3, 0, 1, 1, 1, 2, 0, 1, 0);
    const dng_matrix inv = Invert(A);
    EXPECT_TRUE((inv * A).AlmostIdentity(1e-12));
    EXPECT_TRUE((A * inv).AlmostIdentity(1e-12));

    dng_matrix_4by4 singular(A);
    for (uint32 j = 0; j < 4; ++j)
        singular[3][j] = singular[0][j] + singular[2][j];
    ExpectDngError([&] { Invert(singular); }, dng_error_matrix_math);
}

TEST(Matrix, PseudoInverseOfNonSquare)
{
    const dng_matrix_4by3 A(0.9, 0.1, 0.0, 0.2, 0.7, 0.1, 0.0, 0.2, 0.8, 0.3, 0.3, 0.3);
    const dng_matrix P = Invert(A);
    EXPECT_EQ(P.Rows(), 3u);
    EXPECT_EQ(P.Cols(), 4u);
    EXPECT_TRUE((P * A).AlmostIdentity(1e-12));

    // With a hint shaped like A transposed: Invert(hint * A) * hint.
    dng_matrix hint = Transpose(A);
    hint[0][3] = 0.0;
    const dng_matrix H = Invert(A, hint);
    EXPECT_TRUE((H * A).AlmostIdentity(1e-12));
    EXPECT_TRUE(H.AlmostEqual(Invert(hint * A) * hint, 0.0));
    // A hint of the wrong shape is ignored.
    EXPECT_EQ(Invert(A, dng_matrix(3, 3)), P);
}

TEST(Matrix, RoundingHalvesAwayFromZero)
{
    dng_matrix_3by3 m(0.3, 0.375, -0.375, 0, 0, 0, 0, 0, 0);
    m.Round(4);
    EXPECT_EQ(m[0][0], 0.25);
    EXPECT_EQ(m[0][1], 0.5);
    EXPECT_EQ(m[0][2], -0.5);

    dng_matrix_3by3 big(1, 2, 3, 4, 536870912.0, 6, 7, 8, 9);
    ExpectDngError([&] { big.Round(4); }, dng_error_unknown, "Overflow in Round_int32");
    EXPECT_EQ(big[0][0], 1.0) << "entries before the overflow keep their rounded values";

    dng_matrix_3by3 rows(0.4, 0.4, 0.2, 0.6, 0.6, -0.2, 0.25, 0.25, 0.5);
    rows.RoundPreservingRowSums(1);
    EXPECT_EQ(rows, dng_matrix_3by3(0, 1, 0, 1, 0, 0, 0, 1, 0));

    dng_vector_3 v(0.125, -0.125, 1.0 / 3.0);
    v.Round(4);
    EXPECT_EQ(v, dng_vector_3(0.25, -0.25, 0.25));
}

TEST(Vector, EntriesDotAndDistance)
{
    EXPECT_EQ(dng_vector().MaxEntry(), 0.0);
    EXPECT_EQ(dng_vector().MinEntry(), 0.0);
    const dng_vector_4 v(3, -1, 7, 2);
    EXPECT_EQ(v.MaxEntry(), 7.0);
    EXPECT_EQ(v.MinEntry(), -1.0);

    dng_vector ones;
    ones.SetIdentity(4);
    EXPECT_EQ(Dot(v, ones), 11.0);
    EXPECT_EQ(Dot(dng_vector(), dng_vector()), 0.0);
    EXPECT_EQ(Distance(dng_vector_3(1, 2, 3), dng_vector_3(1, 5, 7)), 5.0);
    ExpectDngError([&] { Dot(dng_vector_3(), v); }, dng_error_unknown,
                   "Cannot take dot product between vectors of different size.");
    ExpectDngError([&] { Distance(dng_vector_3(), v); }, dng_error_unknown,
                   "Mismatch count in Dot");
}

TEST(Vector, PutWritesCountThenEntriesInStreamOrder)
{
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(true);
    dng_vector_3(1.0, -2.0, 0.5).Put(stream);
    stream.Flush();
    EXPECT_EQ(stream.Length(), 4u + 3 * 8);
    stream.SetReadPosition(0);
    uint8 count[4];
    stream.Get(count, 4);
    EXPECT_EQ(count[3], 3) << "the count follows the stream's (swapped) byte order";
    stream.SetReadPosition(0);
    EXPECT_EQ(stream.Get_uint32(), 3u);
    EXPECT_EQ(stream.Get_real64(), 1.0);
    EXPECT_EQ(stream.Get_real64(), -2.0);
    EXPECT_EQ(stream.Get_real64(), 0.5);
}

} // namespace
