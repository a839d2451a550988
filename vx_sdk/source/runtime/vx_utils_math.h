// Shared numeric utilities of the engine: scalar scales, the perceptual
// encoding of linear data (as functions, lookup tables and in-place buffer
// conversions), small curve functions, homogeneous transform matrices,
// polynomial roots, 2-D line, polygon and rectangle-set tests and two colour
// conversions. All are stateless or build immutable data once.

#pragma once

#include "dng/dng_1d_function.h"
#include "dng/dng_matrix.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"

#include <algorithm>
#include <utility>
#include <vector>

class dng_pixel_buffer;

// ---------------------------------------------------------------------------
// Scalar scales of [0, 1]

/// Logarithmic scale mapping 0 to 0 and 1 to 1.
real64 LogScale01(real64 x);
/// Inverse of LogScale01.
real64 LogScale01Inverse(real64 y);
/// CIE lightness L* / 100 of relative luminance Y.
real64 LinearToLStar01(real64 Y);
/// Inverse of LinearToLStar01.
real64 LStar01ToLinear(real64 v);

/// True when the function reports itself as the identity, or differs from
/// x by at most tolerance at x = k / (count + 1) for k = 0..count (x = 1 is
/// never sampled).
bool IsNearIdentityFunction(const dng_1d_function& function, uint32 count, real64 tolerance);

/// A straight toe of slope s and height related to k, joined with continuous
/// slope to a rational shoulder ending at (1, 1). Invert with (y, 1/s, k).
real64 SlopeMapCurve(real64 x, real64 s, real64 k);

// ---------------------------------------------------------------------------
// Curve functions

/// A quadratic Bezier curve through three control points, as y of x.
class vx_quadratic_bezier : public dng_1d_function
{
public:
    /// Throws 100000 "Bad order of x0, x1, x2" unless x0 < x1 < x2 or
    /// x0 > x1 > x2.
    vx_quadratic_bezier(real64 x0, real64 y0, real64 x1, real64 y1, real64 x2, real64 y2);

    /// The end value outside [xLow, xHigh]; else the curve's y at x.
    real64 Evaluate(real64 x) const override;

private:
    real64 fX0, fY0, fX1, fY1, fX2, fY2;
    real64 fXLow, fXHigh, fYLow, fYHigh;
};

/// The engine's perceptual encoding of linear data, with optional offsets
/// on the linear and the encoded side. With both offsets 0 it is the bare
/// curve, unclamped; otherwise results are clamped to [0, 1] and negative
/// inputs are encoded sign-symmetrically.
class vx_linear_to_nonlinear_function : public dng_1d_function
{
public:
    vx_linear_to_nonlinear_function(real64 linearOffset = 0.0, real64 encodedOffset = 0.0);

    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;

private:
    struct offset_record
    {
        real64 offset;
        real64 scale; // 1 / (1 - offset), 0 when offset is 1
        real64 oneMinus;
        real32 offset32;
        real32 scale32;
        real32 oneMinus32;
    };
    static offset_record MakeRecord(real64 offset);

    offset_record fLinear;
    offset_record fEncoded;
    bool fZeroOffsets;
};

/// The encoding curve N and its inverse on single precision, for a >= 0.
real32 LinearToNonlinearValue(real32 a);
real32 NonlinearToLinearValue(real32 v);

// ---------------------------------------------------------------------------
// Process-wide encoding tables (65536 entries, valid after
// EnsureLinearNonlinearMaps)

extern const real32* gMapLinear16toNonLinearFloat;
extern const uint16* gMapLinear16toNonLinear16;
extern const uint16* gMapNonLinear16toLinear16;

/// Builds the three tables once per process; concurrent first callers wait
/// for the build. Later calls return at once.
void EnsureLinearNonlinearMaps();

/// In-place capable conversions of 16-bit buffers (samples stored as the
/// unsigned value XOR 0x8000) over area and planes [firstPlane, firstPlane +
/// planeCount). inputOffset belongs to the source side, outputOffset to the
/// destination side. Throw 100000 when the tables were not built ("Bad ...
/// pointer in ...") or "Overflow computing rectangle width".
void LinearToNonlinear16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                         uint32 firstPlane, uint32 planeCount, real64 inputOffset,
                         real64 outputOffset);
void NonlinearToLinear16(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                         uint32 firstPlane, uint32 planeCount, real64 inputOffset,
                         real64 outputOffset);

/// The same for 32-bit float buffers, without clamping or rounding.
void LinearToNonlinear32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                         uint32 firstPlane, uint32 planeCount, real64 inputOffset,
                         real64 outputOffset);
void NonlinearToLinear32(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area,
                         uint32 firstPlane, uint32 planeCount, real64 inputOffset,
                         real64 outputOffset);

// ---------------------------------------------------------------------------
// Homogeneous transform matrices (angles in radians unless inDegrees)

dng_matrix RotationYMatrix3(real64 angle, bool inDegrees);
dng_matrix RotationZMatrix3(real64 angle, bool inDegrees);
dng_matrix TranslationMatrix3(real64 dx, real64 dy);
/// Rx(ax) * Ry(ay) * Rz(az).
dng_matrix EulerRotationMatrix3(bool inDegrees, real64 ax, real64 ay, real64 az);
dng_matrix ScaleMatrix3(real64 sx, real64 sy);
dng_matrix UniformScaleMatrix3(real64 s);
dng_matrix RotationZMatrix4(real64 angle, bool inDegrees);
dng_matrix TranslationMatrix4(real64 dx, real64 dy, real64 dz);
dng_matrix ScaleMatrix4(real64 sx, real64 sy, real64 sz);

/// False for an empty or non-square matrix; else whether every entry is
/// within tolerance of the identity's.
bool IsNearIdentityMatrix(const dng_matrix& m, real64 tolerance);

/// Real roots of a t^2 + b t + c (coefficients highest power first). Throws
/// 100000 unless there are exactly 3 coefficients.
dng_vector SolveQuadratic(const dng_vector& coefficients);

/// Real roots of a x^3 + b x^2 + c x + d. Throws 100000 unless there are
/// exactly 4 coefficients.
dng_vector SolveCubic(const dng_vector& coefficients);

// ---------------------------------------------------------------------------
// 2-D geometry (points are (first, second) = (v, h) pairs)

typedef std::pair<real64, real64> vx_point_pair;

/// Intersection of the infinite lines p0p1 and p2p3; false (out untouched)
/// when they are (nearly) parallel.
bool LineIntersection(const vx_point_pair& p0, const vx_point_pair& p1, const vx_point_pair& p2,
                      const vx_point_pair& p3, vx_point_pair& out);

/// True for exactly 8 values forming a strictly convex quadrilateral in the
/// one accepted orientation.
bool IsConvexQuad(const std::vector<real64>& points);

/// The bounding rectangle (t, l, b, r) of the points; all zero when empty.
dng_rect_real64 BoundingBoxOfPoints(const std::vector<vx_point_pair>& points);

/// Replaces result with the area minus the union of the holes, as disjoint
/// rectangles. Throws 100000 "Overflow in dng_rect constructor".
void SubtractRects(const dng_rect& area, const std::vector<dng_rect>& holes,
                   std::vector<dng_rect>& result);

/// Whether the rectangles cover the area; bounds is the bounding rectangle
/// of their union. Throws 100000 "Overflow in dng_rect constructor".
bool IsAreaCoveredByRects(const std::vector<dng_rect>& rects, const dng_rect& bounds,
                          const dng_rect& area);

inline real64 Min4(real64 a, real64 b, real64 c, real64 d)
{
    return std::min(std::min(a, b), std::min(c, d));
}

inline real64 Max4(real64 a, real64 b, real64 c, real64 d)
{
    return std::max(std::max(a, b), std::max(c, d));
}

// ---------------------------------------------------------------------------
// Colour conversions

/// CIE L*a*b* of XYZ clamped to [0, 1], relative to the D50 connection
/// white; an empty vector unless there are 3 components.
dng_vector XYZToLab(const dng_vector& xyz);

/// Connection-space XYZ of linear ProPhoto RGB; an empty vector unless
/// there are 3 components.
dng_vector ProPhotoToXYZ(const dng_vector& rgb);
