#include "kernels/vx_kernels_sharpen.h"
#include "vx_sdk/source/runtime/vx_utils_math.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_spline.h"

namespace
{

void ExpectError(const std::function<void()>& call, dng_error_code code, const char* detail)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), code);
        if (detail)
        {
            EXPECT_NE(std::string(e.what()).find(detail), std::string::npos) << e.what();
        }
    }
}

// Must run before anything builds the process-wide tables.
TEST(EncodingTables, ConversionsRefuseToRunBeforeTheTablesExist)
{
    if (gMapLinear16toNonLinear16)
        GTEST_SKIP() << "tables already built in this process";
    uint16 data[1] = {0x8000};
    dng_pixel_buffer buffer(dng_rect(1, 1), 0, 1, 3, pc_interleaved, data);
    ExpectError([&] { LinearToNonlinear16(buffer, buffer, buffer.fArea, 0, 1, 0, 0); },
                dng_error_unknown, "Bad gMapLinear16toNonLinear16 pointer in LinearToNonlinear16.");
    ExpectError([&] { NonlinearToLinear16(buffer, buffer, buffer.fArea, 0, 1, 0, 0); },
                dng_error_unknown, "Bad gMapNonLinear16toLinear16 pointer in NonlinearToLinear16.");
}

TEST(Scales, EndPointsBranchesAndInverses)
{
    EXPECT_NEAR(LogScale01(0.0), 0.0, 1e-14);
    EXPECT_NEAR(LogScale01(1.0), 1.0, 1e-14);
    EXPECT_NEAR(LinearToLStar01(1.0), 1.0, 1e-14);
    EXPECT_NEAR(LStar01ToLinear(1.0), 1.0, 1e-14);
    EXPECT_NEAR(LinearToLStar01(0.18), (116.0 * std::cbrt(0.18) - 16.0) / 100.0, 1e-14);
    for (real64 x = 0.0; x <= 1.0; x += 0.0625)
    {
        EXPECT_NEAR(LogScale01Inverse(LogScale01(x)), x, 1e-12);
        EXPECT_NEAR(LStar01ToLinear(LinearToLStar01(x)), x, 1e-12);
    }
    // The threshold itself takes the linear branch, and the branches meet.
    const real64 e = 0.008856451679035631;
    EXPECT_EQ(LinearToLStar01(e), e * 903.2962962962963 * 0.01);
    EXPECT_NEAR(LinearToLStar01(std::nextafter(e, 1.0)), LinearToLStar01(e), 1e-12);
}

class only_one_differs : public dng_1d_function
{
public:
    real64 Evaluate(real64 x) const override { return x == 1.0 ? 0.0 : x + 5e-5; }
};

TEST(NearIdentity, SamplesBelowOneOnly)
{
    EXPECT_TRUE(IsNearIdentityFunction(dng_1d_identity::Get(), 32, 0.0001));
    EXPECT_TRUE(IsNearIdentityFunction(only_one_differs(), 32, 0.0001));
    EXPECT_FALSE(IsNearIdentityFunction(only_one_differs(), 32, 0.00001));
    EXPECT_FALSE(IsNearIdentityFunction(dng_function_GammaEncode_sRGB::Get(), 32, 0.0001));
    vx_linear_to_nonlinear_function encode;
    EXPECT_FALSE(IsNearIdentityFunction(encode, 32, 0.0001));
}

TEST(SlopeMap, Cases)
{
    for (real64 k : {-1.0, 0.0, 0.2, 0.9})
        for (real64 x : {0.0, 0.3, 1.0})
            EXPECT_EQ(SlopeMapCurve(x, 1.0, k), x);

    // Without a toe: the rational curve, through (0, 0) and (1, 1), slope s at 0.
    EXPECT_EQ(SlopeMapCurve(1.0, 3.0, 0.0), 1.0);
    EXPECT_EQ(SlopeMapCurve(0.0, 3.0, 0.0), 0.0);
    EXPECT_NEAR(SlopeMapCurve(1e-8, 3.0, 0.0) / 1e-8, 3.0, 1e-6);

    // With a toe: linear up to d, then continuous with equal slope into the
    // shoulder, ending at 1.
    const real64 s = 2.0, k = 0.4, d = k / s;
    EXPECT_DOUBLE_EQ(SlopeMapCurve(d, s, k), s * d);
    const real64 h = 1e-7;
    EXPECT_NEAR((SlopeMapCurve(d + h, s, k) - SlopeMapCurve(d, s, k)) / h, s, 1e-4);
    EXPECT_NEAR(SlopeMapCurve(1.0, s, k), 1.0, 1e-15);
    // Inverting with (y, 1/s, k) undoes the curve.
    for (real64 x : {0.1, 0.2, 0.5, 0.9})
        EXPECT_NEAR(SlopeMapCurve(SlopeMapCurve(x, s, k), 1.0 / s, k), x, 1e-12) << x;

    // A toe that reaches 1 saturates everything above it.
    EXPECT_EQ(SlopeMapCurve(0.9, 2.0, 1.5), 1.0);
}

TEST(QuadraticBezier, OrderCheckAndEvaluation)
{
    const real64 bad[][3] = {{0, 1, 0.5}, {0, 0, 1}, {0, 1, 1}, {1, 0.5, 1}};
    for (const auto& x : bad)
        ExpectError([&] { vx_quadratic_bezier b(x[0], 0, x[1], 0.5, x[2], 1); },
                    dng_error_unknown, "Bad order of x0, x1, x2");

    // Control points on a line give the line.
    vx_quadratic_bezier line(0.0, 0.0, 0.5, 0.5, 1.0, 1.0);
    for (real64 x : {0.1, 0.37, 0.9})
        EXPECT_NEAR(line.Evaluate(x), x, 1e-12);

    vx_quadratic_bezier b(0.0, 0.0, 0.2, 0.8, 1.0, 1.0);
    EXPECT_EQ(b.Evaluate(-1.0), 0.0);
    EXPECT_EQ(b.Evaluate(2.0), 1.0);
    // At t = 0.5: x = 0.35, y = 0.65.
    EXPECT_NEAR(b.Evaluate(0.35), 0.65, 1e-12);
    EXPECT_NEAR(b.EvaluateInverse(0.65), 0.35, 1e-8);

    // Reversed order: low end is (x2, y2).
    vx_quadratic_bezier r(1.0, 1.0, 0.2, 0.8, 0.0, 0.0);
    EXPECT_EQ(r.Evaluate(-1.0), 0.0);
    EXPECT_EQ(r.Evaluate(5.0), 1.0);
    EXPECT_NEAR(r.Evaluate(0.35), 0.65, 1e-12);
}

TEST(PerceptualEncoding, CurveAndOffsets)
{
    EXPECT_EQ(LinearToNonlinearValue(0.0f), 0.0f);
    EXPECT_NEAR(LinearToNonlinearValue(1.0f), 1.0f, 1e-6);
    EXPECT_NEAR(NonlinearToLinearValue(1.0f), 1.0f, 1e-6);

    vx_linear_to_nonlinear_function plain;
    // Unclamped without offsets.
    EXPECT_GT(plain.Evaluate(2.0), 1.0);
    EXPECT_NEAR(plain.EvaluateInverse(plain.Evaluate(2.0)), 2.0, 1e-5);
    for (real64 x = 0.0; x <= 1.0; x += 0.05)
        EXPECT_NEAR(plain.EvaluateInverse(plain.Evaluate(x)), x, 1e-6);
    // Brighter than linear in the shadows.
    EXPECT_GT(plain.Evaluate(0.1), 0.1);

    vx_linear_to_nonlinear_function offset(0.1, 0.05);
    EXPECT_EQ(offset.Evaluate(2.0), 1.0);
    EXPECT_NEAR(offset.Evaluate(0.1), 0.05, 1e-7);
    // Below the linear offset: sign-symmetric encoding, then clamped.
    vx_linear_to_nonlinear_function raised(0.1, 0.5);
    const real64 belowRaw = -(real64)LinearToNonlinearValue((real32)(0.01 / 0.9));
    EXPECT_NEAR(raised.Evaluate(0.09), belowRaw * 0.5 + 0.5, 1e-6);
    EXPECT_LT(raised.Evaluate(0.09), 0.5);
    EXPECT_EQ(offset.Evaluate(0.05), 0.0);
    EXPECT_EQ(offset.Evaluate(-5.0), 0.0);
    for (real64 x = 0.1; x <= 1.0; x += 0.05)
        EXPECT_NEAR(offset.EvaluateInverse(offset.Evaluate(x)), x, 1e-6);

    // An offset of exactly 1 gives a forward scale of 0.
    vx_linear_to_nonlinear_function full(1.0, 0.25);
    EXPECT_EQ(full.Evaluate(0.3), 0.25);
    EXPECT_EQ(full.Evaluate(0.9), 0.25);
}

class EncodingBuffers : public ::testing::Test
{
protected:
    void SetUp() override { EnsureLinearNonlinearMaps(); }

    static uint16 Stored(uint32 u) { return (uint16)(u ^ 0x8000); }
    static uint32 Value(uint16 stored) { return (uint32)(stored ^ 0x8000); }

    // Reference for one 16-bit sample with offsets.
    static uint32 Expected16(uint32 u, real64 bIn, real64 bOut, bool encode)
    {
        const real32 v = (real32)u * 1.5259021893143654e-05f;
        const real32 q = bIn == 1.0 ? 0.0f : (real32)(1.0 / (1.0 - bIn));
        const real32 a = v * q - (real32)(bIn * (bIn == 1.0 ? 0.0 : 1.0 / (1.0 - bIn)));
        const real32 m = encode ? LinearToNonlinearValue(std::abs(a))
                                : NonlinearToLinearValue(std::abs(a));
        real32 y = a < 0 ? -m : m;
        y = y * (real32)(1.0 - bOut) + (real32)bOut;
        const real64 Y = (real64)y * 65535.0;
        if (Y < 0.5)
            return 0;
        if (Y >= 65534.5)
            return 65535;
        return (uint32)std::floor(Y + 0.5);
    }
};

TEST_F(EncodingBuffers, TablesMatchTheCurve)
{
    ASSERT_NE(gMapLinear16toNonLinearFloat, nullptr);
    const real32* f = gMapLinear16toNonLinearFloat;
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[65535], 1.0f);
    for (uint32 i = 0; i < 65536; i += 1001)
    {
        const real32 x = (real32)i * 1.5259021893143654e-05f;
        EXPECT_EQ(f[i], std::min(1.0f, LinearToNonlinearValue(x)));
        EXPECT_EQ(gMapLinear16toNonLinear16[i], (uint16)(uint32)(f[i] * 65535.0f + 0.5f));
    }
    EXPECT_EQ(gMapLinear16toNonLinear16[65535], 65535);
    EXPECT_EQ(gMapNonLinear16toLinear16[0], 0);
    EXPECT_EQ(gMapNonLinear16toLinear16[65535], 65535);
    // Round trip through both tables stays close.
    for (uint32 i = 0; i < 65536; i += 257)
        EXPECT_NEAR(gMapNonLinear16toLinear16[gMapLinear16toNonLinear16[i]], i, 40.0) << i;
    const real32* before = gMapLinear16toNonLinearFloat;
    EnsureLinearNonlinearMaps();
    EXPECT_EQ(gMapLinear16toNonLinearFloat, before);
    // The sharpening kernels refuse to run until they see the same table.
    EXPECT_EQ(gMapLinear16toNonLinear32, gMapLinear16toNonLinearFloat);
}

TEST_F(EncodingBuffers, Convert16InPlace)
{
    // Two planes, interleaved, 2 x 3, with values across the range.
    const uint32 values[12] = {0, 65535, 1, 100, 30000, 65534, 7, 12345, 50000, 2, 40000, 65000};
    std::vector<uint16> data(12);
    for (int i = 0; i < 12; i++)
        data[i] = Stored(values[i]);
    dng_pixel_buffer buffer(dng_rect(2, 3), 0, 2, 3, pc_interleaved, data.data());

    LinearToNonlinear16(buffer, buffer, buffer.fArea, 0, 2, 0.0, 0.0);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(Value(data[i]), gMapLinear16toNonLinear16[values[i]]) << i;

    for (int i = 0; i < 12; i++)
        data[i] = Stored(values[i]);
    NonlinearToLinear16(buffer, buffer, buffer.fArea, 0, 2, 0.0, 0.0);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(Value(data[i]), gMapNonLinear16toLinear16[values[i]]) << i;

    const struct
    {
        real64 bIn, bOut;
        bool encode;
    } offsets[] = {{0.1, 0.05, true}, {0.05, 0.1, false}, {1.0, 0.2, true}, {0.0, 0.3, true}};
    for (const auto& o : offsets)
    {
        for (int i = 0; i < 12; i++)
            data[i] = Stored(values[i]);
        if (o.encode)
            LinearToNonlinear16(buffer, buffer, buffer.fArea, 0, 2, o.bIn, o.bOut);
        else
            NonlinearToLinear16(buffer, buffer, buffer.fArea, 0, 2, o.bIn, o.bOut);
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(Value(data[i]), Expected16(values[i], o.bIn, o.bOut, o.encode))
                << "sample " << i << " offsets " << o.bIn << "," << o.bOut;
    }

    // Only the named plane and area change; empty areas and zero planes
    // change nothing.
    for (int i = 0; i < 12; i++)
        data[i] = Stored(values[i]);
    LinearToNonlinear16(buffer, buffer, dng_rect(1, 1, 2, 3), 1, 1, 0.0, 0.0);
    for (int i = 0; i < 12; i++)
    {
        const bool touched = i >= 8 && (i % 2) == 1; // row 1, cols 1..2, plane 1
        EXPECT_EQ(Value(data[i]), touched ? gMapLinear16toNonLinear16[values[i]] : values[i]) << i;
    }
    const std::vector<uint16> snapshot = data;
    LinearToNonlinear16(buffer, buffer, dng_rect(0, 2, 2, 1), 0, 2, 0.0, 0.0);
    LinearToNonlinear16(buffer, buffer, buffer.fArea, 0, 0, 0.1, 0.1);
    EXPECT_EQ(data, snapshot);
}

TEST_F(EncodingBuffers, Convert32SeparateBuffersAndRoundTrip)
{
    std::vector<real32> src = {0.0f, 0.01f, 0.18f, 0.5f, 1.0f, 2.0f, -0.25f, 0.75f};
    std::vector<real32> mid(8), back(8);
    const dng_rect area(2, 4);
    dng_pixel_buffer s(area, 0, 1, 11, pc_interleaved, src.data());
    dng_pixel_buffer m(area, 0, 1, 11, pc_interleaved, mid.data());
    dng_pixel_buffer b(area, 0, 1, 11, pc_interleaved, back.data());

    LinearToNonlinear32(s, m, area, 0, 1, 0.02, 0.04);
    NonlinearToLinear32(m, b, area, 0, 1, 0.04, 0.02);
    for (int i = 0; i < 8; i++)
    {
        // No clamping: over-range and negative values survive the round trip.
        EXPECT_NEAR(back[i], src[i], 2e-6f * std::max(1.0f, std::abs(src[i]))) << i;
    }
    EXPECT_GT(mid[5], 1.0f);
    EXPECT_LT(mid[6], 0.0f);
    EXPECT_NEAR(mid[1], 0.04f - 0.96f * LinearToNonlinearValue(0.01f / 0.98f), 1e-6);
}

TEST(Transforms, MatricesAndEulerOrder)
{
    const dng_matrix rz = RotationZMatrix3(90.0, true);
    EXPECT_NEAR(rz[0][1], -1.0, 1e-15);
    EXPECT_NEAR(rz[1][0], 1.0, 1e-15);
    const dng_matrix ry = RotationYMatrix3(M_PI / 2, false);
    EXPECT_NEAR(ry[0][2], 1.0, 1e-15);
    EXPECT_NEAR(ry[2][0], -1.0, 1e-15);

    // (1, 0) rotated by 90 degrees then moved by (2, 3).
    dng_vector p(3);
    p[0] = 1;
    p[1] = 0;
    p[2] = 1;
    const dng_vector q = TranslationMatrix3(2, 3) * (rz * p);
    EXPECT_NEAR(q[0], 2.0, 1e-15);
    EXPECT_NEAR(q[1], 4.0, 1e-15);

    const dng_matrix e = EulerRotationMatrix3(true, 30, 40, 50);
    const dng_matrix expected =
        (EulerRotationMatrix3(true, 30, 0, 0) * RotationYMatrix3(40, true)) *
        RotationZMatrix3(50, true);
    for (uint32 r = 0; r < 3; r++)
        for (uint32 c = 0; c < 3; c++)
            EXPECT_NEAR(e[r][c], expected[r][c], 1e-15);
    EXPECT_NEAR(EulerRotationMatrix3(true, 90, 0, 0)[1][2], -1.0, 1e-15);

    const dng_matrix s4 = ScaleMatrix4(2, 3, 4) * TranslationMatrix4(1, 1, 1);
    EXPECT_EQ(s4[0][3], 2.0);
    EXPECT_EQ(s4[2][3], 4.0);
    EXPECT_EQ(s4[3][3], 1.0);
    EXPECT_EQ(UniformScaleMatrix3(5)[1][1], 5.0);
    EXPECT_EQ(ScaleMatrix3(2, 7)[2][2], 1.0);
    EXPECT_NEAR(RotationZMatrix4(M_PI, false)[0][0], -1.0, 1e-15);

    EXPECT_TRUE(IsNearIdentityMatrix(RotationZMatrix3(1e-6, false), 1e-5));
    EXPECT_FALSE(IsNearIdentityMatrix(RotationZMatrix3(1e-3, false), 1e-5));
    EXPECT_FALSE(IsNearIdentityMatrix(dng_matrix(3, 4), 100.0));
    EXPECT_FALSE(IsNearIdentityMatrix(dng_matrix(), 100.0));
}

dng_vector Vec(std::initializer_list<real64> values)
{
    dng_vector v((uint32)values.size());
    uint32 i = 0;
    for (real64 x : values)
        v[i++] = x;
    return v;
}

std::vector<real64> Items(const dng_vector& v)
{
    std::vector<real64> out;
    for (uint32 i = 0; i < v.Count(); i++)
        out.push_back(v[i]);
    return out;
}

TEST(Roots, QuadraticAndCubic)
{
    const struct
    {
        std::vector<real64> coefficients;
        std::vector<real64> roots;
    } cases[] = {
        {{1, -3, 2}, {2, 1}},         {{0, 2, -4}, {2}},          {{0, 0, 5}, {}},
        {{1, 0, 1}, {}},              {{1, -6, 11, -6}, {1, 3, 2}}, {{0, 1, -2, 1}, {1}},
        {{0, 1, 0, 1}, {}},           {{0, 1, -3, 2}, {2, 1}},    {{0, 0, 2, -1}, {0.5}},
        {{0, 0, 0, 1}, {}},           {{1, 0, 0, -8}, {2}},       {{2, 0, 0, 0}, {0}},
    };
    for (const auto& c : cases)
    {
        dng_vector v((uint32)c.coefficients.size());
        for (uint32 i = 0; i < v.Count(); i++)
            v[i] = c.coefficients[i];
        const std::vector<real64> got =
            Items(v.Count() == 3 ? SolveQuadratic(v) : SolveCubic(v));
        ASSERT_EQ(got.size(), c.roots.size()) << c.coefficients.size();
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_NEAR(got[i], c.roots[i], 1e-12) << i;
    }
    ExpectError([] { SolveQuadratic(Vec({1, 2})); }, dng_error_unknown, nullptr);
    ExpectError([] { SolveCubic(Vec({1, 2, 3})); }, dng_error_unknown, nullptr);
}

TEST(Geometry, LinesQuadsAndBoxes)
{
    vx_point_pair out(-7, -7);
    EXPECT_FALSE(LineIntersection({0, 0}, {1, 1}, {0, 1}, {1, 2}, out));
    EXPECT_EQ(out, vx_point_pair(-7, -7));
    // Lines meeting outside both segments.
    EXPECT_TRUE(LineIntersection({0, 0}, {1, 0}, {5, 1}, {5, 2}, out));
    EXPECT_NEAR(out.first, 5.0, 1e-12);
    EXPECT_NEAR(out.second, 0.0, 1e-12);

    const std::vector<real64> square = {0, 0, 0, 1, 1, 1, 1, 0};
    const std::vector<real64> reversed = {0, 0, 1, 0, 1, 1, 0, 1};
    EXPECT_NE(IsConvexQuad(square), IsConvexQuad(reversed));
    EXPECT_TRUE(IsConvexQuad(IsConvexQuad(square) ? square : reversed));
    const std::vector<real64>& good = IsConvexQuad(square) ? square : reversed;
    std::vector<real64> dented = good;
    dented[4] = 0.4; // pull the third corner inward past the diagonal
    dented[5] = 0.4;
    EXPECT_FALSE(IsConvexQuad(dented));
    EXPECT_FALSE(IsConvexQuad({0, 0, 0, 1, 1, 1}));

    const dng_rect_real64 box = BoundingBoxOfPoints({{3, -1}, {-2, 4}, {1, 1}});
    EXPECT_EQ(box.t, -2.0);
    EXPECT_EQ(box.l, -1.0);
    EXPECT_EQ(box.b, 3.0);
    EXPECT_EQ(box.r, 4.0);
    const dng_rect_real64 none = BoundingBoxOfPoints({});
    EXPECT_EQ(none.t + none.l + none.b + none.r, 0.0);

    EXPECT_EQ(Min4(3, -1, 2, 0), -1.0);
    EXPECT_EQ(Max4(3, -1, 2, 9), 9.0);
}

int64 AreaSum(const std::vector<dng_rect>& rects)
{
    int64 sum = 0;
    for (const dng_rect& r : rects)
        sum += (int64)(r.b - r.t) * (r.r - r.l);
    return sum;
}

TEST(RectSets, SubtractRects)
{
    const dng_rect area(0, 0, 10, 10);
    std::vector<dng_rect> result;

    SubtractRects(area, {}, result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], area);

    SubtractRects(area, {dng_rect(-5, -5, 20, 20)}, result);
    EXPECT_TRUE(result.empty());

    SubtractRects(area, {dng_rect(3, 3, 6, 6)}, result);
    const std::vector<dng_rect> bands = {dng_rect(0, 0, 3, 10), dng_rect(6, 0, 10, 10),
                                         dng_rect(3, 0, 6, 3), dng_rect(3, 6, 6, 10)};
    EXPECT_EQ(result, bands);

    // Several overlapping holes: pieces are disjoint, avoid the holes and
    // cover the rest.
    const std::vector<dng_rect> holes = {dng_rect(2, 2, 5, 5), dng_rect(4, 4, 8, 8),
                                         dng_rect(0, 9, 10, 12)};
    SubtractRects(area, holes, result);
    std::vector<int> cover(100, 0);
    for (const dng_rect& r : result)
        for (int32 y = r.t; y < r.b; y++)
            for (int32 x = r.l; x < r.r; x++)
                cover[y * 10 + x]++;
    for (int32 y = 0; y < 10; y++)
        for (int32 x = 0; x < 10; x++)
        {
            bool inHole = false;
            for (const dng_rect& h : holes)
                inHole |= y >= h.t && y < h.b && x >= h.l && x < h.r;
            EXPECT_EQ(cover[y * 10 + x], inHole ? 0 : 1) << y << "," << x;
        }
    EXPECT_EQ(AreaSum(result), 100 - 9 - 16 + 1 - 10);
}

TEST(RectSets, IsAreaCoveredByRects)
{
    const dng_rect bounds(0, 0, 10, 10);
    const std::vector<dng_rect> halves = {dng_rect(0, 0, 10, 5), dng_rect(0, 5, 10, 10)};
    const std::vector<dng_rect> gap = {dng_rect(0, 0, 10, 5), dng_rect(0, 6, 10, 10)};
    const std::vector<dng_rect> quads = {dng_rect(0, 0, 5, 5), dng_rect(0, 5, 5, 10),
                                         dng_rect(5, 0, 10, 5), dng_rect(5, 5, 10, 10)};
    const std::vector<dng_rect> missingOne = {quads[0], quads[1], quads[2]};

    EXPECT_TRUE(IsAreaCoveredByRects(halves, bounds, dng_rect(2, 2, 8, 8)));
    EXPECT_FALSE(IsAreaCoveredByRects(gap, bounds, dng_rect(2, 2, 8, 8)));
    EXPECT_TRUE(IsAreaCoveredByRects(gap, bounds, dng_rect(2, 0, 8, 5)));
    EXPECT_TRUE(IsAreaCoveredByRects(quads, bounds, bounds));
    EXPECT_FALSE(IsAreaCoveredByRects(missingOne, bounds, dng_rect(4, 4, 6, 6)));
    EXPECT_FALSE(IsAreaCoveredByRects(halves, bounds, dng_rect(8, 8, 12, 12)));
    EXPECT_TRUE(IsAreaCoveredByRects({bounds}, bounds, dng_rect(1, 1, 2, 2)));
}

TEST(Colour, LabAndProPhoto)
{
    const dng_vector white = Vec({0.9642956764295677, 1.0, 0.8251046025104602});
    const dng_vector lab = XYZToLab(white);
    ASSERT_EQ(lab.Count(), 3u);
    EXPECT_NEAR(lab[0], 100.0, 1e-12);
    EXPECT_NEAR(lab[1], 0.0, 1e-12);
    EXPECT_NEAR(lab[2], 0.0, 1e-12);

    // Over-range components clamp before conversion.
    const dng_vector over = XYZToLab(Vec({2.0, 1.5, -1.0}));
    const dng_vector clamped = XYZToLab(Vec({1.0, 1.0, 0.0}));
    for (uint32 i = 0; i < 3; i++)
        EXPECT_EQ(over[i], clamped[i]);
    EXPECT_NEAR(XYZToLab(Vec({0.0, 0.0, 0.0}))[0], 0.0, 1e-12);
    EXPECT_EQ(XYZToLab(Vec({1, 1})).Count(), 0u);

    const dng_vector pcsWhite = ProPhotoToXYZ(Vec({1, 1, 1}));
    for (uint32 i = 0; i < 3; i++)
        EXPECT_NEAR(pcsWhite[i], white[i], 1e-15);
    const dng_vector red = ProPhotoToXYZ(Vec({1, 0, 0}));
    EXPECT_NEAR(red[0], 0.7977 * 0.9642956764295677 / (0.7977 + 0.1352 + 0.0313), 1e-15);
    EXPECT_EQ(red[2], 0.0);
    EXPECT_EQ(ProPhotoToXYZ(Vec({1, 1, 1, 1})).Count(), 0u);
}

} // namespace
