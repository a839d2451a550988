#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dng/dng_exceptions.h"
#include "vx_sdk/source/runtime/vx_utils_linear.h"

namespace {

dng_matrix_nr MakeMatrix(uint32 rows, uint32 cols, const std::vector<real64>& values)
{
    dng_matrix_nr m(rows, cols);
    for (uint32 i = 1; i <= rows; ++i)
        for (uint32 j = 1; j <= cols; ++j)
            m(i, j) = values[(i - 1) * cols + (j - 1)];
    return m;
}

dng_vector_nr MakeVector(const std::vector<real64>& values)
{
    dng_vector_nr v((uint32)values.size());
    for (uint32 i = 1; i <= values.size(); ++i)
        v[i] = values[i - 1];
    return v;
}

template <typename F>
void ExpectCode(F f, int32 code)
{
    try
    {
        f();
        ADD_FAILURE() << "no exception, expected " << code;
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), code);
    }
}

struct svd_case
{
    const char* name;
    uint32 rows, cols;
    std::vector<real64> values;
};

const svd_case kSVDCases[] = {
    {"identity", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"negative diagonal", 2, 2, {-3, 0, 0, 2}},
    {"general square", 3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}},
    {"tall", 4, 2, {1, 2, 3, 4, 5, 6, 7, 8.5}},
    {"wide", 2, 4, {1, 2, 3, 4, -2, 0, 1, 5}},
    {"equal columns", 3, 2, {1, 1, 2, 2, 3, 3}},
    {"zero", 2, 3, {0, 0, 0, 0, 0, 0}},
    {"single entry", 1, 1, {-7}},
    {"badly scaled", 3, 3, {1e8, 1, 0, 1, 1e-8, 0, 0, 0, 1}},
};

} // namespace

TEST(OneBasedLinear, SizesAndStorage)
{
    ExpectCode([] { dng_vector_nr v(0); }, dng_error_unknown);
    ExpectCode([] { dng_matrix_nr m(0, 3); }, dng_error_unknown);
    ExpectCode([] { dng_matrix_nr m(3, 0); }, dng_error_unknown);
    ExpectCode([] { dng_matrix_nr m(0xFFFFFFFFu, 0xFFFFFFFFu); }, dng_error_memory);

    dng_vector_nr empty;
    EXPECT_EQ(empty.Count(), 0u);
    EXPECT_EQ(empty.Sum(), 0.0);
    EXPECT_EQ(MakeVector({1.5, -2, 4}).Sum(), 3.5);

    dng_matrix_nr m(2, 3);
    for (uint32 i = 1; i <= 2; ++i)
        for (uint32 j = 1; j <= 3; ++j)
            EXPECT_EQ(m(i, j), 0.0);
}

TEST(OneBasedLinear, Products)
{
    const dng_matrix_nr A = MakeMatrix(2, 3, {1, 2, 3, 4, 5, 6});
    const dng_matrix_nr B = MakeMatrix(3, 2, {7, 8, 9, 10, 11, 12});
    const dng_matrix_nr AB = A * B;
    ASSERT_EQ(AB.Rows(), 2u);
    ASSERT_EQ(AB.Cols(), 2u);
    EXPECT_EQ(AB(1, 1), 58);
    EXPECT_EQ(AB(1, 2), 64);
    EXPECT_EQ(AB(2, 1), 139);
    EXPECT_EQ(AB(2, 2), 154);

    const dng_vector_nr Av = A * MakeVector({1, 0, -1});
    ASSERT_EQ(Av.Count(), 2u);
    EXPECT_EQ(Av[1], -2);
    EXPECT_EQ(Av[2], -2);

    ExpectCode([&] { (void)(B * B); }, dng_error_matrix_math);
    ExpectCode([&] { (void)(A * MakeVector({1, 2})); }, dng_error_matrix_math);
    ExpectCode([&] { (void)(A * dng_vector_nr()); }, dng_error_matrix_math);
}

TEST(OneBasedLinear, DecompositionReconstructsInput)
{
    for (const svd_case& c : kSVDCases)
    {
        SCOPED_TRACE(c.name);
        const dng_matrix_nr A = MakeMatrix(c.rows, c.cols, c.values);
        dng_matrix_nr U(1, 1);
        dng_vector_nr w;
        dng_matrix_nr V(1, 1);
        SingularValueDecomposition(A, U, w, V);

        ASSERT_EQ(U.Rows(), c.rows);
        ASSERT_EQ(U.Cols(), c.cols);
        ASSERT_EQ(w.Count(), c.cols);
        ASSERT_EQ(V.Rows(), c.cols);
        ASSERT_EQ(V.Cols(), c.cols);

        real64 scale = 0.0;
        for (real64 x : c.values)
            scale = std::max(scale, std::fabs(x));

        for (uint32 k = 1; k <= c.cols; ++k)
            EXPECT_GE(w[k], 0.0);

        // V is orthogonal.
        for (uint32 i = 1; i <= c.cols; ++i)
            for (uint32 j = 1; j <= c.cols; ++j)
            {
                real64 dot = 0.0;
                for (uint32 k = 1; k <= c.cols; ++k)
                    dot += V(k, i) * V(k, j);
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12);
            }

        for (uint32 i = 1; i <= c.rows; ++i)
            for (uint32 j = 1; j <= c.cols; ++j)
            {
                real64 sum = 0.0;
                for (uint32 k = 1; k <= c.cols; ++k)
                    sum += U(i, k) * w[k] * V(j, k);
                EXPECT_NEAR(sum, A(i, j), 1e-12 * std::max(scale, 1.0)) << i << "," << j;
            }
        // The input is left alone.
        EXPECT_EQ(A(1, 1), c.values[0]);
    }
}

TEST(OneBasedLinear, NegativeDiagonalMovesSignIntoV)
{
    const dng_matrix_nr A = MakeMatrix(2, 2, {-3, 0, 0, 2});
    dng_matrix_nr U(1, 1), V(1, 1);
    dng_vector_nr w;
    SingularValueDecomposition(A, U, w, V);
    std::vector<real64> sv = {w[1], w[2]};
    std::sort(sv.begin(), sv.end());
    EXPECT_NEAR(sv[0], 2.0, 1e-15);
    EXPECT_NEAR(sv[1], 3.0, 1e-15);
}

TEST(OneBasedLinear, NonFiniteInputThrowsInsteadOfRunningAway)
{
    const real64 nan = std::numeric_limits<real64>::quiet_NaN();
    const dng_matrix_nr A = MakeMatrix(2, 2, {nan, 1, 1, 1});
    dng_matrix_nr U(1, 1), V(1, 1);
    dng_vector_nr w;
    ExpectCode([&] { SingularValueDecomposition(A, U, w, V); }, dng_error_matrix_math);
}

TEST(OneBasedLinear, LeastSquaresSolvesKnownSystems)
{
    struct ls_case
    {
        const char* name;
        uint32 rows, cols;
        std::vector<real64> A, b, x;
    };
    const ls_case cases[] = {
        {"square", 3, 3, {2, 1, 0, 1, 3, 1, 0, 1, 4}, {4, 10, 14}, {1, 2, 3}},
        {"overdetermined consistent", 4, 2, {1, 0, 1, 1, 1, 2, 1, 3}, {1, 3, 5, 7}, {1, 2}},
        // Fit of a line to (0,0), (1,1), (2,1): slope 1/2, intercept 1/6.
        {"overdetermined inconsistent", 3, 2, {1, 0, 1, 1, 1, 2}, {0, 1, 1}, {1.0 / 6, 0.5}},
        // Two equal columns: the minimum-norm solution shares the weight.
        {"rank deficient columns", 3, 2, {1, 1, 2, 2, 3, 3}, {2, 4, 6}, {1, 1}},
        {"zero row", 3, 2, {1, 0, 0, 1, 0, 0}, {5, -2, 0}, {5, -2}},
        // Underdetermined: the solution of least norm on x1 + x2 = 2.
        {"underdetermined", 1, 2, {1, 1}, {2}, {1, 1}},
    };
    for (const ls_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dng_vector_nr x =
            SolveLeastSquares(MakeMatrix(c.rows, c.cols, c.A), MakeVector(c.b));
        ASSERT_EQ(x.Count(), c.cols);
        for (uint32 i = 1; i <= c.cols; ++i)
        {
            EXPECT_TRUE(std::isfinite(x[i]));
            EXPECT_NEAR(x[i], c.x[i - 1], 1e-10) << i;
        }
    }

    ExpectCode([] { SolveLeastSquares(MakeMatrix(2, 2, {1, 0, 0, 1}), MakeVector({1, 2, 3})); },
               dng_error_matrix_math);
}

// The answer must not depend on the units of the rows: a well-conditioned
// system scaled down solves to the same x, scaled up, to full precision.
TEST(OneBasedLinear, LeastSquaresIgnoresOverallScale)
{
    const std::vector<real64> A = {2, 1, 0, 1, 3, 1, 0, 1, 4, 1, 1, 1};
    const std::vector<real64> x = {1, 2, 3};
    for (real64 scale : {1.0, 1e-7, 1e-12, 1e7})
    {
        SCOPED_TRACE(scale);
        std::vector<real64> scaled(A);
        for (real64& v : scaled)
            v *= scale;
        dng_matrix_nr M = MakeMatrix(4, 3, scaled);
        std::vector<real64> b(4, 0.0);
        for (uint32 r = 0; r < 4; ++r)
            for (uint32 c = 0; c < 3; ++c)
                b[r] += scaled[r * 3 + c] * x[c];
        const dng_vector_nr got = SolveLeastSquares(M, MakeVector(b));
        for (uint32 i = 1; i <= 3; ++i)
            EXPECT_NEAR(got[i], x[i - 1], 1e-9) << i;
    }
    // Rank deficiency is still recognised at any scale.
    const dng_vector_nr tiny = SolveLeastSquares(MakeMatrix(3, 2, {1e-9, 1e-9, 2e-9, 2e-9, 3e-9, 3e-9}),
                                                 MakeVector({2e-9, 4e-9, 6e-9}));
    EXPECT_NEAR(tiny[1], 1.0, 1e-6);
    EXPECT_NEAR(tiny[2], 1.0, 1e-6);
}

TEST(OneBasedLinear, PseudoInverseShape)
{
    const dng_matrix_nr A = MakeMatrix(3, 2, {1, 0, 0, 2, 0, 0});
    const dng_matrix_nr P = PseudoInverse(A);
    ASSERT_EQ(P.Rows(), 2u);
    ASSERT_EQ(P.Cols(), 3u);
    const real64 expected[2][3] = {{1, 0, 0}, {0, 0.5, 0}};
    for (uint32 i = 1; i <= 2; ++i)
        for (uint32 j = 1; j <= 3; ++j)
            EXPECT_NEAR(P(i, j), expected[i - 1][j - 1], 1e-15);
}
