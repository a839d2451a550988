#include "vx_sdk/source/runtime/vx_utils_math.h"

#include "dng/dng_color_space.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_memory.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_utils.h"
#include "kernels/vx_kernels_sharpen.h"

#include <cmath>
#include <memory>

// ---------------------------------------------------------------------------
// Scalar scales

real64 LogScale01(real64 x)
{
    return (std::log(0.99 * x + 0.01) + 4.60517018598809) * 0.21714724095162596;
}

real64 LogScale01Inverse(real64 y)
{
    return (std::exp(y * 4.60517018598809 - 4.60517018598809) - 0.01) * 1.0101010101010102;
}

namespace
{
const real64 kLStarEpsilon = 0.008856451679035631;
const real64 kLStarKappa = 903.2962962962963;
} // namespace

real64 LinearToLStar01(real64 Y)
{
    if (Y > kLStarEpsilon)
        return (116.0 * std::pow(Y, 0.3333333333333333) - 16.0) * 0.01;
    return Y * kLStarKappa * 0.01;
}

real64 LStar01ToLinear(real64 v)
{
    const real64 L = v * 100.0;
    const real64 f = (16.0 + L) / 116.0;
    const real64 f3 = f * f * f;
    if (f3 > kLStarEpsilon)
        return f3;
    return L * 0.0011070564598794539;
}

bool IsNearIdentityFunction(const dng_1d_function& function, uint32 count, real64 tolerance)
{
    if (function.IsIdentity())
        return true;
    const real64 step = 1.0 / ((real64)count + 1.0);
    for (uint32 k = 0; k <= count; k++)
    {
        const real64 x = k * step;
        if (std::abs(function.Evaluate(x) - x) > tolerance)
            return false;
    }
    return true;
}

namespace
{
// t u / ((t - 1) u + 1), written so that u = 1 maps exactly to 1.
real64 RationalCurve(real64 t, real64 u) { return 1.0 - (1.0 - u) / ((t - 1.0) * u + 1.0); }
} // namespace

real64 SlopeMapCurve(real64 x, real64 s, real64 k)
{
    if (s == 1.0)
        return x;
    if (k <= 0.0)
        return RationalCurve(s, x);
    const real64 d = s > 1.0 ? k / s : k;
    if (x <= d)
        return s * x;
    const real64 e = s > 1.0 ? k : s * k;
    if (e >= 1.0)
        return 1.0;
    const real64 s2 = (1.0 - d) * s / (1.0 - e);
    real64 u = (x - d) / (1.0 - d);
    if (s2 != 1.0)
        u = RationalCurve(s2, u);
    return e + (1.0 - e) * u;
}

// ---------------------------------------------------------------------------
// vx_quadratic_bezier

vx_quadratic_bezier::vx_quadratic_bezier(real64 x0, real64 y0, real64 x1, real64 y1, real64 x2,
                                         real64 y2)
    : fX0(x0), fY0(y0), fX1(x1), fY1(y1), fX2(x2), fY2(y2)
{
    if (!((x0 < x1 && x1 < x2) || (x0 > x1 && x1 > x2)))
        Throw_dng_error(dng_error_unknown, nullptr, "Bad order of x0, x1, x2");
    if (x0 < x2)
    {
        fXLow = x0;
        fYLow = y0;
        fXHigh = x2;
        fYHigh = y2;
    }
    else
    {
        fXLow = x2;
        fYLow = y2;
        fXHigh = x0;
        fYHigh = y0;
    }
}

real64 vx_quadratic_bezier::Evaluate(real64 x) const
{
    if (x <= fXLow)
        return fYLow;
    if (x >= fXHigh)
        return fYHigh;

    dng_vector coefficients(3);
    coefficients[0] = fX0 - 2.0 * fX1 + fX2;
    coefficients[1] = 2.0 * fX1 - 2.0 * fX0;
    coefficients[2] = fX0 - x;
    const dng_vector roots = SolveQuadratic(coefficients);

    real64 t = 0.0;
    for (uint32 i = 0; i < roots.Count(); i++)
    {
        if (roots[i] >= 0.0 && roots[i] <= 1.0)
        {
            t = roots[i];
            break;
        }
    }
    const real64 u = 1.0 - t;
    return u * u * fY0 + 2.0 * t * u * fY1 + t * t * fY2;
}

// ---------------------------------------------------------------------------
// The perceptual encoding

namespace
{
const real32 kEncodeK = 1.0644512f;
const real32 kEncodeJ = 0.9394512f;
const real32 kSixteenth = 1.0f / 16.0f;
const real32 kOffset256 = 1.0f / 256.0f;
const real32 kOneOver65535 = 1.5259021893143654e-05f;

real32 SignedEncode(real32 a)
{
    const real32 y = LinearToNonlinearValue(std::abs(a));
    return a < 0.0f ? -y : y;
}

real32 SignedDecode(real32 v)
{
    const real32 y = NonlinearToLinearValue(std::abs(v));
    return v < 0.0f ? -y : y;
}

real32 Clamp01(real32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

real64 Clamp01(real64 v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

real64 OffsetScale(real64 offset) { return offset == 1.0 ? 0.0 : 1.0 / (1.0 - offset); }

} // namespace

real32 LinearToNonlinearValue(real32 a)
{
    return (std::sqrt(a + kOffset256) - kSixteenth) * kEncodeK;
}

real32 NonlinearToLinearValue(real32 v)
{
    const real32 r = v * kEncodeJ + kSixteenth;
    return r * r - kOffset256;
}

vx_linear_to_nonlinear_function::offset_record vx_linear_to_nonlinear_function::MakeRecord(
    real64 offset)
{
    offset_record r;
    r.offset = offset;
    r.scale = OffsetScale(offset);
    r.oneMinus = 1.0 - offset;
    r.offset32 = (real32)r.offset;
    r.scale32 = (real32)r.scale;
    r.oneMinus32 = (real32)r.oneMinus;
    return r;
}

vx_linear_to_nonlinear_function::vx_linear_to_nonlinear_function(real64 linearOffset,
                                                                 real64 encodedOffset)
    : fLinear(MakeRecord(linearOffset)),
      fEncoded(MakeRecord(encodedOffset)),
      fZeroOffsets(linearOffset == 0.0 && encodedOffset == 0.0)
{
}

real64 vx_linear_to_nonlinear_function::Evaluate(real64 x) const
{
    if (fZeroOffsets)
        return LinearToNonlinearValue((real32)x);
    const real64 a = (x - fLinear.offset) * fLinear.scale;
    real64 y = SignedEncode((real32)a);
    y = y * fEncoded.oneMinus + fEncoded.offset;
    return Clamp01(y);
}

real64 vx_linear_to_nonlinear_function::EvaluateInverse(real64 y) const
{
    if (fZeroOffsets)
        return NonlinearToLinearValue((real32)y);
    const real64 a = (y - fEncoded.offset) * fEncoded.scale;
    real64 x = SignedDecode((real32)a);
    x = x * fLinear.oneMinus + fLinear.offset;
    return Clamp01(x);
}

// ---------------------------------------------------------------------------
// Tables

const real32* gMapLinear16toNonLinearFloat = nullptr;
const uint16* gMapLinear16toNonLinear16 = nullptr;
const uint16* gMapNonLinear16toLinear16 = nullptr;

namespace
{

struct linear_nonlinear_maps
{
    dng_memory_data linearToFloat{65536u * 4u};
    dng_memory_data linearTo16{65536u * 2u};
    dng_memory_data nonlinearTo16{65536u * 2u};

    linear_nonlinear_maps()
    {
        real32* f = linearToFloat.Buffer_real32();
        uint16* l16 = linearTo16.Buffer_uint16();
        uint16* n16 = nonlinearTo16.Buffer_uint16();
        for (uint32 i = 0; i < 65536; i++)
        {
            const real32 x = (real32)i * kOneOver65535;
            f[i] = Clamp01(LinearToNonlinearValue(x));
            l16[i] = (uint16)(uint32)(f[i] * 65535.0f + 0.5f);
            n16[i] = (uint16)(uint32)(Clamp01(NonlinearToLinearValue(x)) * 65535.0f + 0.5f);
        }
        gMapLinear16toNonLinearFloat = f;
        // The sharpening kernels read the same table; the kernel library
        // cannot link up to the runtime, so it holds only a pointer.
        gMapLinear16toNonLinear32 = f;
        gMapLinear16toNonLinear16 = l16;
        gMapNonLinear16toLinear16 = n16;
    }
};

} // namespace

void EnsureLinearNonlinearMaps()
{
    // A function-local static gives the one-time build that concurrent first
    // callers wait for; the pointers are published inside it, after filling.
    static const linear_nonlinear_maps maps;
    (void)maps;
}

// ---------------------------------------------------------------------------
// Buffer conversions

namespace
{

uint32 AreaWidth(const dng_rect& area)
{
    if (area.r < area.l)
        return 0;
    const int64 width = (int64)area.r - (int64)area.l;
    if (width > INT32_MAX)
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow computing rectangle width");
    return (uint32)width;
}

struct conversion_params
{
    real32 inScale;
    real32 inOffsetScaled;
    real32 outOneMinus;
    real32 outOffset;
};

conversion_params MakeParams(real64 inputOffset, real64 outputOffset)
{
    const real64 q = OffsetScale(inputOffset);
    conversion_params p;
    p.inScale = (real32)q;
    p.inOffsetScaled = (real32)(inputOffset * q);
    p.outOneMinus = (real32)(1.0 - outputOffset);
    p.outOffset = (real32)outputOffset;
    return p;
}

template <typename Visit>
void ForEachRow(const dng_rect& area, uint32 firstPlane, uint32 planeCount, Visit visit)
{
    const uint32 width = AreaWidth(area);
    if (planeCount == 0 || width == 0)
        return;
    const uint64 endPlane = (uint64)firstPlane + planeCount;
    if (endPlane > 0xFFFFFFFFull)
        return; // a wrapping plane range names no planes
    for (uint32 plane = firstPlane; plane < (uint32)endPlane; plane++)
        for (int32 row = area.t; row < area.b; row++)
            visit(row, plane, width);
}

void Convert16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
               uint32 firstPlane, uint32 planeCount, real64 inputOffset, real64 outputOffset,
               const uint16* table, bool encode)
{
    const bool useTable = inputOffset == 0.0 && outputOffset == 0.0;
    const conversion_params p = MakeParams(inputOffset, outputOffset);

    ForEachRow(area, firstPlane, planeCount, [&](int32 row, uint32 plane, uint32 width) {
        const uint16* s = src.ConstPixel_uint16(row, area.l, plane);
        uint16* d = dst.DirtyPixel_uint16(row, area.l, plane);
        for (uint32 c = 0; c < width; c++)
        {
            const uint32 u = (uint32)(uint16)(*s ^ 0x8000);
            uint16 out;
            if (useTable)
                out = (uint16)(table[u] ^ 0x8000);
            else
            {
                const real32 v = (real32)u * kOneOver65535;
                const real32 a = v * p.inScale - p.inOffsetScaled;
                real32 y = encode ? SignedEncode(a) : SignedDecode(a);
                y = y * p.outOneMinus + p.outOffset;
                const real64 Y = (real64)y * 65535.0;
                // Compared before rounding so that out-of-range values never
                // reach an integer conversion.
                if (!(Y >= 0.5))
                    out = 0x8000;
                else if (Y >= 65534.5)
                    out = 0x7FFF;
                else
                    out = (uint16)(Round_int32(Y) ^ 0x8000);
            }
            *d = out;
            s += src.fColStep;
            d += dst.fColStep;
        }
    });
}

void Convert32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
               uint32 firstPlane, uint32 planeCount, real64 inputOffset, real64 outputOffset,
               bool encode)
{
    const conversion_params p = MakeParams(inputOffset, outputOffset);
    ForEachRow(area, firstPlane, planeCount, [&](int32 row, uint32 plane, uint32 width) {
        const real32* s = src.ConstPixel_real32(row, area.l, plane);
        real32* d = dst.DirtyPixel_real32(row, area.l, plane);
        for (uint32 c = 0; c < width; c++)
        {
            const real32 a = *s * p.inScale - p.inOffsetScaled;
            const real32 y = encode ? SignedEncode(a) : SignedDecode(a);
            *d = y * p.outOneMinus + p.outOffset;
            s += src.fColStep;
            d += dst.fColStep;
        }
    });
}

} // namespace

void LinearToNonlinear16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                         uint32 firstPlane, uint32 planeCount, real64 inputOffset,
                         real64 outputOffset)
{
    if (!gMapLinear16toNonLinear16)
        Throw_dng_error(dng_error_unknown, nullptr,
                        "Bad gMapLinear16toNonLinear16 pointer in LinearToNonlinear16.");
    Convert16(src, dst, area, firstPlane, planeCount, inputOffset, outputOffset,
              gMapLinear16toNonLinear16, true);
}

void NonlinearToLinear16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                         uint32 firstPlane, uint32 planeCount, real64 inputOffset,
                         real64 outputOffset)
{
    if (!gMapNonLinear16toLinear16)
        Throw_dng_error(dng_error_unknown, nullptr,
                        "Bad gMapNonLinear16toLinear16 pointer in NonlinearToLinear16.");
    Convert16(src, dst, area, firstPlane, planeCount, inputOffset, outputOffset,
              gMapNonLinear16toLinear16, false);
}

void LinearToNonlinear32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                         uint32 firstPlane, uint32 planeCount, real64 inputOffset,
                         real64 outputOffset)
{
    Convert32(src, dst, area, firstPlane, planeCount, inputOffset, outputOffset, true);
}

void NonlinearToLinear32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                         uint32 firstPlane, uint32 planeCount, real64 inputOffset,
                         real64 outputOffset)
{
    Convert32(src, dst, area, firstPlane, planeCount, inputOffset, outputOffset, false);
}

// ---------------------------------------------------------------------------
// Transform matrices

namespace
{

const real64 kDegreesToRadians = 0.017453292519943295;

void SinCos(real64 angle, bool inDegrees, real64& s, real64& c)
{
    if (inDegrees)
        angle *= kDegreesToRadians;
    s = std::sin(angle);
    c = std::cos(angle);
}

dng_matrix Identity(uint32 n)
{
    dng_matrix m(n, n);
    for (uint32 i = 0; i < n; i++)
        m[i][i] = 1.0;
    return m;
}

} // namespace

dng_matrix RotationYMatrix3(real64 angle, bool inDegrees)
{
    real64 s, c;
    SinCos(angle, inDegrees, s, c);
    dng_matrix m = Identity(3);
    m[0][0] = c;
    m[0][2] = s;
    m[2][0] = -s;
    m[2][2] = c;
    return m;
}

dng_matrix RotationZMatrix3(real64 angle, bool inDegrees)
{
    real64 s, c;
    SinCos(angle, inDegrees, s, c);
    dng_matrix m = Identity(3);
    m[0][0] = c;
    m[0][1] = -s;
    m[1][0] = s;
    m[1][1] = c;
    return m;
}

dng_matrix TranslationMatrix3(real64 dx, real64 dy)
{
    dng_matrix m = Identity(3);
    m[0][2] = dx;
    m[1][2] = dy;
    return m;
}

dng_matrix EulerRotationMatrix3(bool inDegrees, real64 ax, real64 ay, real64 az)
{
    real64 s, c;
    SinCos(ax, inDegrees, s, c);
    dng_matrix rx = Identity(3);
    rx[1][1] = c;
    rx[1][2] = -s;
    rx[2][1] = s;
    rx[2][2] = c;
    const dng_matrix rxy = rx * RotationYMatrix3(ay, inDegrees);
    return rxy * RotationZMatrix3(az, inDegrees);
}

dng_matrix ScaleMatrix3(real64 sx, real64 sy)
{
    dng_matrix m = Identity(3);
    m[0][0] = sx;
    m[1][1] = sy;
    return m;
}

dng_matrix UniformScaleMatrix3(real64 s) { return ScaleMatrix3(s, s); }

dng_matrix RotationZMatrix4(real64 angle, bool inDegrees)
{
    real64 s, c;
    SinCos(angle, inDegrees, s, c);
    dng_matrix m = Identity(4);
    m[0][0] = c;
    m[0][1] = -s;
    m[1][0] = s;
    m[1][1] = c;
    return m;
}

dng_matrix TranslationMatrix4(real64 dx, real64 dy, real64 dz)
{
    dng_matrix m = Identity(4);
    m[0][3] = dx;
    m[1][3] = dy;
    m[2][3] = dz;
    return m;
}

dng_matrix ScaleMatrix4(real64 sx, real64 sy, real64 sz)
{
    dng_matrix m = Identity(4);
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][2] = sz;
    return m;
}

bool IsNearIdentityMatrix(const dng_matrix& m, real64 tolerance)
{
    if (m.Rows() == 0 || m.Rows() != m.Cols())
        return false;
    for (uint32 r = 0; r < m.Rows(); r++)
        for (uint32 c = 0; c < m.Cols(); c++)
        {
            const real64 expected = r == c ? 1.0 : 0.0;
            if (!(std::abs(m[r][c] - expected) <= tolerance))
                return false;
        }
    return true;
}

// ---------------------------------------------------------------------------
// Polynomial roots

namespace
{

dng_vector MakeRoots(std::initializer_list<real64> values)
{
    dng_vector v((uint32)values.size());
    uint32 i = 0;
    for (real64 x : values)
        v[i++] = x;
    return v;
}

real64 SignOf(real64 x) { return x >= 0.0 ? 1.0 : -1.0; }

} // namespace

dng_vector SolveQuadratic(const dng_vector& coefficients)
{
    if (coefficients.Count() != 3)
        Throw_dng_error(dng_error_unknown);
    const real64 a = coefficients[0];
    const real64 b = coefficients[1];
    const real64 c = coefficients[2];
    if (a != 0.0)
    {
        const real64 D = b * b - 4.0 * a * c;
        if (D < 0.0)
            return dng_vector();
        // The sign choice avoids cancelling b against the square root.
        const real64 q = -0.5 * (b + SignOf(b) * std::sqrt(D));
        return MakeRoots({q / a, c / q});
    }
    if (b != 0.0)
        return MakeRoots({-c / b});
    return dng_vector();
}

dng_vector SolveCubic(const dng_vector& coefficients)
{
    if (coefficients.Count() != 4)
        Throw_dng_error(dng_error_unknown);
    const real64 a = coefficients[0];
    const real64 b = coefficients[1];
    const real64 c = coefficients[2];
    const real64 d = coefficients[3];

    if (a != 0.0)
    {
        const real64 B = b / a;
        const real64 C = c / a;
        const real64 E = d / a;
        const real64 Q = (B * B - 3.0 * C) / 9.0;
        const real64 R = (2.0 * B * B * B - 9.0 * B * C + 27.0 * E) / 54.0;
        const real64 Q3 = Q * Q * Q;
        if (Q3 > R * R)
        {
            const real64 theta = std::acos(R / std::sqrt(Q3));
            const real64 m = -2.0 * std::sqrt(Q);
            const real64 twoPi = 2.0 * M_PI;
            return MakeRoots({m * std::cos(theta / 3.0) - B / 3.0,
                              m * std::cos((theta + twoPi) / 3.0) - B / 3.0,
                              m * std::cos((theta - twoPi) / 3.0) - B / 3.0});
        }
        const real64 A = -SignOf(R) * std::cbrt(std::abs(R) + std::sqrt(R * R - Q3));
        const real64 T = A != 0.0 ? Q / A : 0.0;
        return MakeRoots({A + T - B / 3.0});
    }
    if (b != 0.0)
    {
        const real64 D = c * c - 4.0 * b * d;
        if (D < 0.0)
            return dng_vector();
        if (D != 0.0)
        {
            const real64 q = -0.5 * (c + SignOf(c) * std::sqrt(D));
            return MakeRoots({q / b, d / q});
        }
        return MakeRoots({-0.5 * c / b});
    }
    if (c != 0.0)
        return MakeRoots({-d / c});
    return dng_vector();
}

// ---------------------------------------------------------------------------
// 2-D geometry

bool LineIntersection(const vx_point_pair& p0, const vx_point_pair& p1, const vx_point_pair& p2,
                      const vx_point_pair& p3, vx_point_pair& out)
{
    const real64 den = (p1.first - p0.first) * (p3.second - p2.second) -
                       (p1.second - p0.second) * (p3.first - p2.first);
    if (!(std::abs(den) >= 1.0e-8))
        return false;
    const real64 s = ((p0.second - p2.second) * (p1.first - p0.first) -
                      (p0.first - p2.first) * (p1.second - p0.second)) /
                     den;
    out.first = p2.first + s * (p3.first - p2.first);
    out.second = p2.second + s * (p3.second - p2.second);
    return true;
}

bool IsConvexQuad(const std::vector<real64>& points)
{
    if (points.size() != 8)
        return false;
    for (uint32 i = 0; i < 4; i++)
    {
        const uint32 p = (i + 3) % 4;
        const uint32 n = (i + 1) % 4;
        const real64 ai = points[2 * i], bi = points[2 * i + 1];
        const real64 ap = points[2 * p], bp = points[2 * p + 1];
        const real64 an = points[2 * n], bn = points[2 * n + 1];
        const real64 cross = (ap - ai) * (bn - bi) - (bp - bi) * (an - ai);
        if (!(cross >= 1.0e-4))
            return false;
    }
    return true;
}

dng_rect_real64 BoundingBoxOfPoints(const std::vector<vx_point_pair>& points)
{
    if (points.empty())
        return dng_rect_real64();
    dng_rect_real64 box(points[0].first, points[0].second, points[0].first, points[0].second);
    for (const vx_point_pair& p : points)
    {
        box.t = std::min(box.t, p.first);
        box.b = std::max(box.b, p.first);
        box.l = std::min(box.l, p.second);
        box.r = std::max(box.r, p.second);
    }
    return box;
}

void SubtractRects(const dng_rect& area, const std::vector<dng_rect>& holes,
                   std::vector<dng_rect>& result)
{
    result.clear();
    result.push_back(area);

    for (const dng_rect& hole : holes)
    {
        // Pieces appended for this hole lie outside it, so only the pieces
        // present before it need examining.
        const size_t before = result.size();
        std::vector<bool> removed(before, false);
        for (size_t i = 0; i < before; i++)
        {
            dng_rect piece = result[i];
            const dng_rect inter = piece & hole;
            if (inter.IsEmpty())
                continue;
            if (inter.t != piece.t)
            {
                result.push_back(dng_rect(piece.t, piece.l, inter.t, piece.r));
                piece.t = inter.t;
            }
            if (inter.b != piece.b)
            {
                result.push_back(dng_rect(inter.b, piece.l, piece.b, piece.r));
                piece.b = inter.b;
            }
            if (inter.l != piece.l)
                result.push_back(dng_rect(piece.t, piece.l, piece.b, inter.l));
            if (inter.r != piece.r)
                result.push_back(dng_rect(piece.t, inter.r, piece.b, piece.r));
            removed[i] = true;
        }

        std::vector<dng_rect> kept;
        kept.reserve(result.size());
        for (size_t i = 0; i < result.size(); i++)
            if (i >= before || !removed[i])
                kept.push_back(result[i]);
        result.swap(kept);
    }
}

bool IsAreaCoveredByRects(const std::vector<dng_rect>& rects, const dng_rect& bounds,
                          const dng_rect& area)
{
    if ((bounds & area) != area)
        return false;
    if (rects.size() == 1)
        return true;

    std::vector<dng_rect> work;
    work.reserve(15);
    work.push_back(area);

    for (size_t w = 0; w < work.size(); w++)
    {
        const dng_rect item = work[w];
        const dng_rect* cover = nullptr;
        for (const dng_rect& r : rects)
            if ((item & r).NotEmpty())
            {
                cover = &r;
                break;
            }
        if (!cover)
            return false;
        const dng_rect& R = *cover;

        // Row and column ranges: before, common middle, after.
        int32 rowLo[3], rowHi[3], colLo[3], colHi[3];
        bool rowUse[3], colUse[3];
        rowUse[0] = item.t < R.t;
        rowLo[0] = item.t;
        rowHi[0] = R.t;
        rowUse[1] = true;
        rowLo[1] = std::max(item.t, R.t);
        rowHi[1] = std::min(item.b, R.b);
        rowUse[2] = R.b < item.b;
        rowLo[2] = R.b;
        rowHi[2] = item.b;
        colUse[0] = item.l < R.l;
        colLo[0] = item.l;
        colHi[0] = R.l;
        colUse[1] = true;
        colLo[1] = std::max(item.l, R.l);
        colHi[1] = std::min(item.r, R.r);
        colUse[2] = R.r < item.r;
        colLo[2] = R.r;
        colHi[2] = item.r;

        for (int rr = 0; rr < 3; rr++)
            for (int cc = 0; cc < 3; cc++)
            {
                if (!rowUse[rr] || !colUse[cc] || (rr == 1 && cc == 1))
                    continue;
                work.push_back(dng_rect(rowLo[rr], colLo[cc], rowHi[rr], colHi[cc]));
            }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Colour conversions

namespace
{

// The D50 white of the profile connection space.
const real64 kPCSWhite[3] = {0.9642956764295677, 1.0, 0.8251046025104602};

real64 LabF(real64 t)
{
    if (t > kLStarEpsilon)
        return std::pow(t, 1.0 / 3.0);
    return (kLStarKappa * t + 16.0) / 116.0;
}

} // namespace

dng_vector XYZToLab(const dng_vector& xyz)
{
    if (xyz.Count() != 3)
        return dng_vector();
    real64 f[3];
    for (uint32 i = 0; i < 3; i++)
        f[i] = LabF(Clamp01(xyz[i]) / kPCSWhite[i]);
    dng_vector lab(3);
    lab[0] = 116.0 * f[1] - 16.0;
    lab[1] = 500.0 * (f[0] - f[1]);
    lab[2] = 200.0 * (f[1] - f[2]);
    return lab;
}

dng_vector ProPhotoToXYZ(const dng_vector& rgb)
{
    if (rgb.Count() != 3)
        return dng_vector();
    return dng_space_ProPhoto::Get().MatrixToPCS() * rgb;
}
