#include "dng/dng_lens_correction.h"

#include <algorithm>
#include <cmath>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_image_utils.h"
#include "dng/dng_stream.h"
#include "dng/dng_utils.h"

namespace
{

constexpr uint32 kPixelTypeFloat = 11;
constexpr real64 kBigExtreme = 3.4028234663852886e38;

void CheckPolynomialPlane(uint32 plane)
{
    if (plane >= dng_warp_radial_polynomial::kMaxPlanes)
        ThrowProgramError("Bad plane");
}

bool InUnitRange(real64 x)
{
    return x >= 0.0 && x <= 1.0;
}

dng_vector Vector2(real64 a, real64 b)
{
    dng_vector v(2);
    v[0] = a;
    v[1] = b;
    return v;
}

// Into [lo, hi]; NaN goes to lo so that no caller converts it to an integer.
real64 ClampReal(real64 x, real64 lo, real64 hi)
{
    if (x > hi)
        return hi;
    if (x >= lo)
        return x;
    return lo;
}

void ReadPlaneCount(dng_stream& stream, uint32 byteCount, uint32 fixedBytes, uint32 planeBytes,
                    uint32& planes)
{
    planes = stream.Get_uint32();
    if (planes < 1 || planes > dng_warp_params::kMaxPlanes)
        ThrowBadFormat();
    if (byteCount != fixedBytes + planeBytes * planes)
        ThrowBadFormat();
}

void ApplyWarp(dng_host& host, dng_opcode_negative_state& negative,
               std::unique_ptr<dng_image>& image, std::unique_ptr<dng_warp_params> params)
{
    if (!image)
        ThrowProgramError("Bad image in warp opcode");

    const dng_rect bounds = image->Bounds();
    if (bounds.IsEmpty())
        return;

    std::unique_ptr<dng_image> dst(host.MakeImage(bounds, image->Planes(), image->PixelType()));

    dng_filter_warp filter(*image, *dst, negative, std::move(params));
    filter.InitializeWeights(host);
    host.RunAreaTask(filter, bounds);

    image = std::move(dst);
}

} // namespace

// --- dng_warp_radial_polynomial ----------------------------------------------

dng_warp_radial_polynomial::dng_warp_radial_polynomial()
{
    for (uint32 plane = 0; plane < kMaxPlanes; ++plane)
        SetIdentity(plane);
}

bool dng_warp_radial_polynomial::IsIdentity(uint32 plane) const
{
    CheckPolynomialPlane(plane);
    if (fCoefficients[plane][0] != 1.0)
        return false;
    for (uint32 k = 1; k < kCoefficientCount; ++k)
        if (fCoefficients[plane][k] != 0.0)
            return false;
    return true;
}

void dng_warp_radial_polynomial::SetIdentity(uint32 plane)
{
    CheckPolynomialPlane(plane);
    fCoefficients[plane][0] = 1.0;
    for (uint32 k = 1; k < kCoefficientCount; ++k)
        fCoefficients[plane][k] = 0.0;
    fValidRange[plane][0] = 0.0;
    fValidRange[plane][1] = 1.0;
}

void dng_warp_radial_polynomial::SetEvenPolynomial(uint32 plane, const dng_vector& kr)
{
    CheckPolynomialPlane(plane);
    for (uint32 k = 0; k < kCoefficientCount; ++k)
        fCoefficients[plane][k] = 0.0;
    for (uint32 k = 0; k < 4; ++k)
        fCoefficients[plane][2 * k] = kr[k];
    fValidRange[plane][0] = 0.0;
    fValidRange[plane][1] = 1.0;
    fReciprocal = false;
}

real64 dng_warp_radial_polynomial::RatioAtClampedSquare(uint32 plane, real64 r2) const
{
    const real64 lo = fValidRange[plane][0];
    const real64 hi = fValidRange[plane][1];
    const real64 rc = std::sqrt(std::max(lo * lo, std::min(r2, hi * hi)));

    const real64* c = fCoefficients[plane];
    real64 f = c[kCoefficientCount - 1];
    for (int32 k = (int32)kCoefficientCount - 2; k >= 0; --k)
        f = f * rc + c[k];

    return fReciprocal ? 1.0 / f : f;
}

real64 dng_warp_radial_polynomial::RatioAtRadius(uint32 plane, real64 r) const
{
    CheckPolynomialPlane(plane);
    return RatioAtClampedSquare(plane, r * r);
}

real64 dng_warp_radial_polynomial::RatioAtSquaredRadius(uint32 plane, real64 r2) const
{
    CheckPolynomialPlane(plane);
    return RatioAtClampedSquare(plane, r2);
}

real64 dng_warp_radial_polynomial::SourceRadius(uint32 plane, real64 r) const
{
    return r * RatioAtRadius(plane, r);
}

// --- dng_warp_params -----------------------------------------------------------

dng_warp_params::dng_warp_params() : fPlanes(1), fCenter(0.5, 0.5) {}

dng_warp_params::dng_warp_params(uint32 planes, const dng_point_real64& center)
    : fPlanes(planes), fCenter(center)
{
}

dng_warp_params::~dng_warp_params() = default;

void dng_warp_params::CheckPlane(uint32 plane) const
{
    if (plane >= fPlanes)
        ThrowProgramError("plane out of range.");
}

bool dng_warp_params::IsIdentity() const
{
    return IsRadialIdentity() && IsTangentialIdentity();
}

bool dng_warp_params::IsIdentityForPlane(uint32 plane) const
{
    return IsRadialIdentityForPlane(plane) && IsTangentialIdentityForPlane(plane);
}

bool dng_warp_params::IsRadialIdentity() const
{
    for (uint32 plane = 0; plane < fPlanes; ++plane)
        if (!IsRadialIdentityForPlane(plane))
            return false;
    return true;
}

bool dng_warp_params::IsRadialIdentityForPlane(uint32) const
{
    return false;
}

bool dng_warp_params::IsTangentialIdentity() const
{
    for (uint32 plane = 0; plane < fPlanes; ++plane)
        if (!IsTangentialIdentityForPlane(plane))
            return false;
    return true;
}

bool dng_warp_params::IsTangentialIdentityForPlane(uint32) const
{
    return false;
}

bool dng_warp_params::IsValid() const
{
    return fPlanes >= 1 && fPlanes <= kMaxPlanes && InUnitRange(fCenter.v) &&
           InUnitRange(fCenter.h);
}

bool dng_warp_params::IsValidForNegative(const dng_opcode_negative_state& negative) const
{
    if (!IsValid())
        return false;
    // A negative without colour channels has nothing a per-plane warp
    // could match: only a single-plane warp applies to it.
    return fPlanes == 1 || fPlanes == negative.fColorChannels;
}

real64 dng_warp_params::InverseRadius(uint32 plane, real64 y) const
{
    real64 x0 = 0.0;
    real64 y0 = SourceRadius(plane, x0);
    real64 x1 = 1.0;
    real64 y1 = SourceRadius(plane, x1);
    real64 x2 = x1;

    for (uint32 step = 0; step < 30; ++step)
    {
        if (std::fabs(y1 - y0) < 1e-10)
            return x1;
        x2 = ClampReal(x1 + (x1 - x0) * (y - y1) / (y1 - y0), 0.0, 1.0);
        const real64 y2 = SourceRadius(plane, x2);
        x0 = x1;
        y0 = y1;
        x1 = x2;
        y1 = y2;
    }
    return x2;
}

void dng_warp_params::Dump() const {}

// --- dng_warp_params_rectilinear -------------------------------------------------

dng_warp_params_rectilinear::dng_warp_params_rectilinear()
{
    for (dng_vector& t : fTangentialParams)
        t = dng_vector(2);
}

dng_warp_params_rectilinear::dng_warp_params_rectilinear(uint32 planes,
                                                         const dng_warp_radial_polynomial& radial,
                                                         const dng_vector tangential[4],
                                                         const dng_point_real64& center)
    : dng_warp_params(planes, center), fRadialParams(radial)
{
    for (uint32 plane = 0; plane < kMaxPlanes && plane < planes; ++plane)
        fTangentialParams[plane] = tangential[plane];
}

dng_warp_params_rectilinear::~dng_warp_params_rectilinear() = default;

bool dng_warp_params_rectilinear::IsRadialIdentityForPlane(uint32 plane) const
{
    CheckPlane(plane);
    return fRadialParams.IsIdentity(plane);
}

bool dng_warp_params_rectilinear::IsTangentialIdentityForPlane(uint32 plane) const
{
    CheckPlane(plane);
    CheckPolynomialPlane(plane);
    return fTangentialParams[plane][0] == 0.0 && fTangentialParams[plane][1] == 0.0;
}

bool dng_warp_params_rectilinear::IsValid() const
{
    if (fPlanes < 1)
        return false;

    for (uint32 plane = 0; plane < fPlanes; ++plane)
    {
        if (plane >= kMaxPlanes)
            ThrowProgramError("Bad plane");

        const real64 lo = fRadialParams.fValidRange[plane][0];
        const real64 hi = fRadialParams.fValidRange[plane][1];
        // Written so that a NaN bound fails.
        if (!(lo >= 0.0 && lo < hi && hi <= 1.0))
            return false;
        if (fTangentialParams[plane].Count() < 2)
            return false;
    }

    return InUnitRange(fCenter.v) && InUnitRange(fCenter.h);
}

void dng_warp_params_rectilinear::ExtendToPlanes(uint32 count)
{
    if (count <= fPlanes)
        return;
    if (count > kMaxPlanes)
        ThrowProgramError("Bad plane");

    for (uint32 plane = fPlanes; plane < count; ++plane)
    {
        for (uint32 k = 0; k < dng_warp_radial_polynomial::kCoefficientCount; ++k)
            fRadialParams.fCoefficients[plane][k] = fRadialParams.fCoefficients[0][k];
        fRadialParams.fValidRange[plane][0] = fRadialParams.fValidRange[0][0];
        fRadialParams.fValidRange[plane][1] = fRadialParams.fValidRange[0][1];
        fTangentialParams[plane] = fTangentialParams[0];
    }
    fPlanes = count;
}

real64 dng_warp_params_rectilinear::SourceRadius(uint32 plane, real64 r) const
{
    return fRadialParams.SourceRadius(plane, r);
}

real64 dng_warp_params_rectilinear::RadialRatio(uint32 plane, real64 r2) const
{
    return fRadialParams.RatioAtSquaredRadius(plane, r2);
}

dng_point_real64 dng_warp_params_rectilinear::TangentialShift(uint32 plane, real64 r2,
                                                              const dng_point_real64& diff,
                                                              const dng_point_real64& diffSquared) const
{
    CheckPolynomialPlane(plane);
    const real64 kt0 = fTangentialParams[plane][0];
    const real64 kt1 = fTangentialParams[plane][1];
    const real64 cross = 2.0 * diff.v * diff.h;
    return dng_point_real64(kt0 * (r2 + 2.0 * diffSquared.v) + kt1 * cross,
                            kt1 * (r2 + 2.0 * diffSquared.h) + kt0 * cross);
}

real64 dng_warp_params_rectilinear::MaxSourceRadiusGap(real64 maxDestinationGap) const
{
    constexpr uint32 kSteps = 64999;
    real64 answer = 0.0;
    for (uint32 plane = 0; plane < fPlanes; ++plane)
    {
        real64 maxRatio = 1.0;
        real64 minRatio = 1.0;
        for (uint32 k = 1; k <= kSteps; ++k)
        {
            const real64 ratio = RadialRatio(plane, (real64)k / (real64)kSteps);
            maxRatio = std::max(maxRatio, ratio);
            minRatio = std::min(minRatio, ratio);
        }
        answer = std::max(answer, maxDestinationGap * maxRatio / minRatio);
    }
    return answer;
}

dng_point_real64 dng_warp_params_rectilinear::MaxSourceTangentialGap(
    const dng_point_real64& minDestination, const dng_point_real64& maxDestination) const
{
    const real64 vs[3] = {minDestination.v, 0.0, maxDestination.v};
    const real64 hs[3] = {minDestination.h, 0.0, maxDestination.h};

    dng_point_real64 answer(0.0, 0.0);
    for (uint32 plane = 0; plane < fPlanes; ++plane)
    {
        real64 minV = kBigExtreme, maxV = -kBigExtreme;
        real64 minH = kBigExtreme, maxH = -kBigExtreme;
        for (real64 v : vs)
            for (real64 h : hs)
            {
                const dng_point_real64 sq(v * v, h * h);
                const dng_point_real64 t =
                    TangentialShift(plane, sq.v + sq.h, dng_point_real64(v, h), sq);
                minV = std::min(minV, t.v);
                maxV = std::max(maxV, t.v);
                minH = std::min(minH, t.h);
                maxH = std::max(maxH, t.h);
            }
        answer.v = std::max(answer.v, maxV - minV);
        answer.h = std::max(answer.h, maxH - minH);
    }
    return answer;
}

// --- dng_warp_params_fisheye -----------------------------------------------------

dng_warp_params_fisheye::dng_warp_params_fisheye()
{
    for (dng_vector& r : fRadParams)
        r = dng_vector(4);
}

dng_warp_params_fisheye::dng_warp_params_fisheye(uint32 planes, const dng_vector radial[4],
                                                 const dng_point_real64& center)
    : dng_warp_params(planes, center)
{
    for (uint32 plane = 0; plane < kMaxPlanes && plane < planes; ++plane)
        fRadParams[plane] = radial[plane];
}

dng_warp_params_fisheye::~dng_warp_params_fisheye() = default;

bool dng_warp_params_fisheye::IsRadialIdentityForPlane(uint32) const
{
    return false;
}

bool dng_warp_params_fisheye::IsTangentialIdentityForPlane(uint32) const
{
    return true;
}

bool dng_warp_params_fisheye::IsValid() const
{
    if (fPlanes < 1 || fPlanes > kMaxPlanes)
        return false;
    for (uint32 plane = 0; plane < fPlanes; ++plane)
        if (fRadParams[plane].Count() != 4)
            return false;
    return InUnitRange(fCenter.v) && InUnitRange(fCenter.h);
}

void dng_warp_params_fisheye::ExtendToPlanes(uint32 count)
{
    if (count <= fPlanes)
        return;
    if (count > kMaxPlanes)
        ThrowProgramError("Bad plane");
    for (uint32 plane = fPlanes; plane < count; ++plane)
        fRadParams[plane] = fRadParams[0];
    fPlanes = count;
}

real64 dng_warp_params_fisheye::SourceRadius(uint32 plane, real64 r) const
{
    CheckPolynomialPlane(plane);
    const dng_vector& k = fRadParams[plane];
    const real64 t = std::atan(r);
    const real64 t2 = t * t;
    return t * (k[0] + t2 * (k[1] + t2 * (k[2] + t2 * k[3])));
}

real64 dng_warp_params_fisheye::RadialRatio(uint32 plane, real64 r2) const
{
    if (r2 < 1e-12)
        return 1.0;
    const real64 r = std::sqrt(r2);
    return SourceRadius(plane, r) / r;
}

dng_point_real64 dng_warp_params_fisheye::TangentialShift(uint32, real64, const dng_point_real64&,
                                                          const dng_point_real64&) const
{
    ThrowProgramError();
}

real64 dng_warp_params_fisheye::MaxSourceRadiusGap(real64 maxDestinationGap) const
{
    if (!(maxDestinationGap > 0.0))
        ThrowProgramError("maxDstGap must be positive.");

    const real64 g = maxDestinationGap;
    real64 answer = 0.0;
    for (uint32 plane = 0; plane < fPlanes; ++plane)
        for (uint32 k = 0; k < 128; ++k)
        {
            const real64 r = (real64)k * (1.0 - g) / 127.0;
            answer = std::max(answer, SourceRadius(plane, r + g) - SourceRadius(plane, r));
        }
    return answer;
}

dng_point_real64 dng_warp_params_fisheye::MaxSourceTangentialGap(const dng_point_real64&,
                                                                 const dng_point_real64&) const
{
    return dng_point_real64(0.0, 0.0);
}

// --- dng_filter_warp -------------------------------------------------------------

dng_filter_warp::dng_filter_warp(const dng_image& srcImage, dng_image& dstImage,
                                 const dng_opcode_negative_state& negative,
                                 std::unique_ptr<dng_warp_params> params)
    : dng_filter_task("dng_filter_warp", srcImage, dstImage), fParams(std::move(params))
{
    if (!fParams)
        ThrowProgramError("Bad parameters in dng_filter_warp");

    const real64 aspect = (negative.fDefaultScaleH.As_real64() / negative.fRawToFullScaleH) /
                          (negative.fDefaultScaleV.As_real64() / negative.fRawToFullScaleV);
    fPixelScaleV = 1.0 / aspect;
    fPixelScaleVInv = aspect;

    fSrcPixelType = kPixelTypeFloat;
    fDstPixelType = kPixelTypeFloat;

    fIsRadNOP = fParams->IsRadialIdentity();
    fIsTanNOP = fParams->IsTangentialIdentity();
    if (fIsRadNOP && fIsTanNOP)
        ThrowProgramError();

    if (!fParams->IsValidForNegative(negative))
        ThrowBadFormat();

    const dng_rect bounds = srcImage.Bounds();
    const real64 t = bounds.t, l = bounds.l, b = bounds.b, r = bounds.r;
    fCenter = dng_point_real64(t + fParams->fCenter.v * (b - t), l + fParams->fCenter.h * (r - l));

    const real64 squareHeight = Round_int32((b - t) * fPixelScaleV);
    const dng_point_real64 squareCenter(t + fParams->fCenter.v * squareHeight,
                                        l + fParams->fCenter.h * (r - l));
    fNormRadius =
        MaxDistancePointToRect(squareCenter, dng_rect_real64(t, l, t + squareHeight, r));
    fInvNormRadius = 1.0 / fNormRadius;

    fParams->ExtendToPlanes(fDstPlanes);
}

dng_filter_warp::~dng_filter_warp() = default;

void dng_filter_warp::InitializeWeights(dng_host& host)
{
    fWeights.Initialize(dng_resample_bicubic::Get(), host.Allocator());
}

dng_point_real64 dng_filter_warp::SourcePosition(const dng_point_real64& dst, uint32 plane) const
{
    const dng_point_real64 diff(dst.v - fCenter.v, dst.h - fCenter.h);
    const dng_point_real64 norm(diff.v * fInvNormRadius, diff.h * fInvNormRadius);
    const real64 nv = norm.v * fPixelScaleV;
    const real64 r2 = std::min(1.0, nv * nv + norm.h * norm.h);

    if (fIsTanNOP)
    {
        const real64 ratio = fParams->RadialRatio(plane, r2);
        return dng_point_real64(fCenter.v + diff.v * ratio, fCenter.h + diff.h * ratio);
    }

    const dng_point_real64 shift = fParams->TangentialShift(
        plane, r2, dng_point_real64(nv, norm.h), dng_point_real64(nv * nv, norm.h * norm.h));

    if (fIsRadNOP)
        return dng_point_real64(fCenter.v + diff.v + fPixelScaleVInv * fNormRadius * shift.v,
                                fCenter.h + diff.h + fNormRadius * shift.h);

    const real64 ratio = fParams->RadialRatio(plane, r2);
    return dng_point_real64(
        fCenter.v + fNormRadius * (norm.v * ratio + fPixelScaleVInv * shift.v),
        fCenter.h + fNormRadius * (norm.h * ratio + shift.h));
}

dng_point_real64 dng_filter_warp::ClampedPosition(real64 v, real64 h) const
{
    const dng_rect& bounds = fSrcImage.Bounds();
    return dng_point_real64(ClampReal(v, bounds.t, (real64)bounds.b - 1.0),
                            ClampReal(h, bounds.l, (real64)bounds.r - 1.0));
}

dng_rect dng_filter_warp::SrcArea(const dng_rect& dstArea)
{
    if (dstArea.IsEmpty())
        return dng_rect();

    // Positions are clamped to the source bounds as ProcessArea clamps them,
    // so the rounding below never leaves the int32 range.
    real64 minV = kBigExtreme, maxV = -kBigExtreme;
    real64 minH = kBigExtreme, maxH = -kBigExtreme;

    for (uint32 plane = 0; plane < fDstPlanes; ++plane)
    {
        for (int32 col = dstArea.l; col < dstArea.r; ++col)
            for (int32 row : {dstArea.t, dstArea.b - 1})
            {
                const dng_point_real64 src = SourcePosition(dng_point_real64(row, col), plane);
                const real64 v = ClampedPosition(src.v, src.h).v;
                minV = std::min(minV, std::floor(v));
                maxV = std::max(maxV, std::ceil(v));
            }
        for (int32 row = dstArea.t; row < dstArea.b; ++row)
            for (int32 col : {dstArea.l, dstArea.r - 1})
            {
                const dng_point_real64 src = SourcePosition(dng_point_real64(row, col), plane);
                const real64 h = ClampedPosition(src.v, src.h).h;
                minH = std::min(minH, std::floor(h));
                maxH = std::max(maxH, std::ceil(h));
            }
    }

    const int64 radius = fWeights.Radius();
    const dng_rect& bounds = fSrcImage.Bounds();
    const int64 t = std::max<int64>((int64)minV - radius, bounds.t);
    const int64 l = std::max<int64>((int64)minH - radius, bounds.l);
    const int64 b = std::min<int64>((int64)maxV + radius + 1, bounds.b);
    const int64 r = std::min<int64>((int64)maxH + radius + 1, bounds.r);
    if (t >= b || l >= r)
        return dng_rect();
    return dng_rect((int32)t, (int32)l, (int32)b, (int32)r);
}

dng_point dng_filter_warp::SrcTileSize(const dng_point& dstTileSize)
{
    if (dstTileSize.v < 1)
        ThrowProgramError("Invalid tile height.");
    if (dstTileSize.h < 1)
        ThrowProgramError("Invalid tile width.");

    const real64 gap = std::hypot((real64)dstTileSize.h, (real64)dstTileSize.v) * fInvNormRadius;

    real64 baseV, baseH;
    if (gap >= 1.0)
    {
        const dng_rect whole = SrcArea(fDstImage.Bounds());
        baseV = whole.H();
        baseH = whole.W();
    }
    else
    {
        // Two bounds, whichever is larger. A tile away from the centre maps
        // to at most the largest radial gap. A tile holding the centre has
        // every point within `gap` of it, so its sources lie within the
        // largest source radius on either side: where the radius bends over
        // (a fisheye) that span is wider than any single gap.
        real64 reach = 0.0;
        constexpr uint32 kSteps = 128;
        for (uint32 plane = 0; plane < fDstPlanes; ++plane)
            for (uint32 k = 0; k <= kSteps; ++k)
                reach = std::max(reach, std::fabs(fParams->SourceRadius(
                                            plane, gap * (real64)k / (real64)kSteps)));
        const real64 extent = std::max(fParams->MaxSourceRadiusGap(gap), 2.0 * reach);
        baseV = baseH = std::ceil(extent * fNormRadius);
    }

    const dng_rect& bounds = fSrcImage.Bounds();
    const dng_point_real64 tangential = fParams->MaxSourceTangentialGap(
        dng_point_real64((bounds.t - fCenter.v) * fInvNormRadius,
                         (bounds.l - fCenter.h) * fInvNormRadius),
        dng_point_real64((bounds.b - 1 - fCenter.v) * fInvNormRadius,
                         (bounds.r - 1 - fCenter.h) * fInvNormRadius));

    const real64 kernel = 2.0 * fWeights.Radius();
    const real64 height = baseV + kernel + std::ceil(tangential.v * fNormRadius);
    const real64 width = baseH + kernel + std::ceil(tangential.h * fNormRadius);

    if (!(height > 0.0))
        ThrowProgramError("Bad srcTileSize.v in dng_filter_warp::SrcTileSize");
    if (!(width > 0.0))
        ThrowProgramError("Bad srcTileSize.h in dng_filter_warp::SrcTileSize");

    // The gap estimates bound the mapped extent of a tile; floor and ceiling
    // of its end positions and the one-past-the-end row add up to 3 more.
    // SrcArea never exceeds the source bounds, so neither need the tiles.
    constexpr real64 kRoundingSlack = 3.0;
    return dng_point((int32)std::min(height + kRoundingSlack, (real64)bounds.H()),
                     (int32)std::min(width + kRoundingSlack, (real64)bounds.W()));
}

void dng_filter_warp::ProcessArea(uint32, dng_pixel_buffer& srcBuffer, dng_pixel_buffer& dstBuffer)
{
    const dng_rect srcArea = srcBuffer.fArea;
    const dng_rect dstArea = dstBuffer.fArea;

    if (srcArea.IsEmpty())
        ThrowBadFormat("Empty source area in dng_filter_warp.");

    const int32 radius = (int32)fWeights.Radius();
    const int32 width = 2 * radius;

    // Kernel windows that fit the buffer run the plain sum; windows that
    // reach past its edge (only at the image's edges when SrcArea holds)
    // repeat the edge sample, so positions clamped to the last row or
    // column read exactly that row or column.
    const int64 lastRowStart = (int64)srcArea.b - width;
    const int64 lastColStart = (int64)srcArea.r - width;

    const int32 rowStep = srcBuffer.fRowStep;
    const int32 colStep = srcBuffer.fColStep;

    for (uint32 plane = 0; plane < dstBuffer.fPlanes; ++plane)
    {
        const uint32 srcPlane = plane < srcBuffer.fPlanes ? plane : srcBuffer.fPlanes - 1;
        const real32* srcOrigin = srcBuffer.ConstPixel_real32(srcArea.t, srcArea.l, srcPlane);

        for (int32 row = dstArea.t; row < dstArea.b; ++row)
        {
            real32* dPtr = dstBuffer.DirtyPixel_real32(row, dstArea.l, plane);

            for (int32 col = dstArea.l; col < dstArea.r; ++col, dPtr += dstBuffer.fColStep)
            {
                const dng_point_real64 raw = SourcePosition(dng_point_real64(row, col), plane);
                const dng_point_real64 src = ClampedPosition(raw.v, raw.h);

                const real64 fv = std::floor(src.v);
                const real64 fh = std::floor(src.h);
                const int64 iv = (int64)fv;
                const int64 ih = (int64)fh;
                const uint32 phaseV =
                    std::min<uint32>((uint32)((src.v - fv) * dng_resample_weights_2d::kPhases),
                                     dng_resample_weights_2d::kPhases - 1);
                const uint32 phaseH =
                    std::min<uint32>((uint32)((src.h - fh) * dng_resample_weights_2d::kPhases),
                                     dng_resample_weights_2d::kPhases - 1);

                const int64 startRow = iv + 1 - radius;
                const int64 startCol = ih + 1 - radius;
                const real32* w = fWeights.Weights32(phaseV, phaseH);

                real32 value = 0.0f;
                if (startRow >= srcArea.t && startRow <= lastRowStart && startCol >= srcArea.l &&
                    startCol <= lastColStart)
                {
                    const real32* s = srcOrigin + (startRow - srcArea.t) * rowStep +
                                      (startCol - srcArea.l) * colStep;
                    for (int32 i = 0; i < width; ++i, s += rowStep)
                        for (int32 j = 0; j < width; ++j)
                            value += w[i * width + j] * s[j * colStep];
                }
                else
                {
                    for (int32 i = 0; i < width; ++i)
                    {
                        const int64 r =
                            std::clamp<int64>(startRow + i, srcArea.t, (int64)srcArea.b - 1);
                        for (int32 j = 0; j < width; ++j)
                        {
                            const int64 c =
                                std::clamp<int64>(startCol + j, srcArea.l, (int64)srcArea.r - 1);
                            value += w[i * width + j] *
                                     srcOrigin[(r - srcArea.t) * rowStep + (c - srcArea.l) * colStep];
                        }
                    }
                }

                if (value > 1.0f)
                    value = 1.0f;
                if (!(value >= 0.0f))
                    value = 0.0f;
                *dPtr = value;
            }
        }
    }
}

// --- dng_opcode_BaseWarpRectilinear ------------------------------------------------

dng_opcode_BaseWarpRectilinear::dng_opcode_BaseWarpRectilinear(
    uint32 opcodeID, uint32 minVersion, const dng_warp_params_rectilinear& params, uint32 flags)
    : dng_opcode(opcodeID, minVersion, flags), fWarpParams(params)
{
    if (!fWarpParams.IsValid())
        ThrowBadFormat();
}

dng_opcode_BaseWarpRectilinear::dng_opcode_BaseWarpRectilinear(uint32 opcodeID, dng_stream& stream,
                                                               const char* name)
    : dng_opcode(opcodeID, stream, name)
{
}

dng_opcode_BaseWarpRectilinear::~dng_opcode_BaseWarpRectilinear() = default;

bool dng_opcode_BaseWarpRectilinear::DoesNothing() const
{
    return fWarpParams.IsIdentity();
}

bool dng_opcode_BaseWarpRectilinear::SuitsNegative(const dng_opcode_negative_state& negative) const
{
    return fWarpParams.IsValidForNegative(negative);
}

void dng_opcode_BaseWarpRectilinear::Apply(dng_host& host, dng_opcode_negative_state& negative,
                                           std::unique_ptr<dng_image>& image)
{
    ApplyWarp(host, negative, image, std::make_unique<dng_warp_params_rectilinear>(fWarpParams));
}

bool dng_opcode_BaseWarpRectilinear::EveryPlaneWarps() const
{
    for (uint32 plane = 0; plane < fWarpParams.fPlanes; ++plane)
        if (fWarpParams.IsIdentityForPlane(plane))
            return false;
    return true;
}

bool dng_opcode_BaseWarpRectilinear::MultiPlaneWarps() const
{
    if (fWarpParams.fPlanes < 2)
        return false;
    for (uint32 plane = 0; plane < fWarpParams.fPlanes; ++plane)
        if (!fWarpParams.IsIdentityForPlane(plane))
            return true;
    return false;
}

// --- dng_opcode_WarpRectilinear ----------------------------------------------------

dng_opcode_WarpRectilinear::dng_opcode_WarpRectilinear(const dng_warp_params_rectilinear& params,
                                                       uint32 flags)
    : dng_opcode_BaseWarpRectilinear(dngOpcode_WarpRectilinear, kOpcodeVersion_1_3, params, flags)
{
}

dng_opcode_WarpRectilinear::dng_opcode_WarpRectilinear(dng_stream& stream)
    : dng_opcode_BaseWarpRectilinear(dngOpcode_WarpRectilinear, stream, "WarpRectilinear")
{
    const uint32 byteCount = stream.Get_uint32();
    uint32 planes = 0;
    ReadPlaneCount(stream, byteCount, 20, 48, planes);
    fWarpParams.fPlanes = planes;

    for (uint32 plane = 0; plane < planes; ++plane)
    {
        dng_vector kr(4);
        for (uint32 k = 0; k < 4; ++k)
            kr[k] = stream.Get_real64();
        fWarpParams.fRadialParams.SetEvenPolynomial(plane, kr);
        const real64 kt0 = stream.Get_real64();
        const real64 kt1 = stream.Get_real64();
        fWarpParams.fTangentialParams[plane] = Vector2(kt0, kt1);
    }

    fWarpParams.fCenter.h = stream.Get_real64();
    fWarpParams.fCenter.v = stream.Get_real64();

    if (!fWarpParams.IsValid())
        ThrowBadFormat();
}

dng_opcode_WarpRectilinear::~dng_opcode_WarpRectilinear() = default;

void dng_opcode_WarpRectilinear::WriteParameters(dng_stream& stream)
{
    const uint32 planes = fWarpParams.fPlanes;
    stream.Put_uint32(20 + 48 * planes);
    stream.Put_uint32(planes);
    for (uint32 plane = 0; plane < planes; ++plane)
    {
        for (uint32 k = 0; k < 4; ++k)
            stream.Put_real64(fWarpParams.fRadialParams.fCoefficients[plane][2 * k]);
        stream.Put_real64(fWarpParams.fTangentialParams[plane][0]);
        stream.Put_real64(fWarpParams.fTangentialParams[plane][1]);
    }
    stream.Put_real64(fWarpParams.fCenter.h);
    stream.Put_real64(fWarpParams.fCenter.v);
}

// --- dng_opcode_WarpRectilinear2 ---------------------------------------------------

dng_opcode_WarpRectilinear2::dng_opcode_WarpRectilinear2(const dng_warp_params_rectilinear& params,
                                                         uint32 flags)
    : dng_opcode_BaseWarpRectilinear(dngOpcode_WarpRectilinear2, kOpcodeVersion_1_6, params, flags)
{
}

dng_opcode_WarpRectilinear2::dng_opcode_WarpRectilinear2(dng_stream& stream)
    : dng_opcode_BaseWarpRectilinear(dngOpcode_WarpRectilinear2, stream, "WarpRectilinear2")
{
    const uint32 byteCount = stream.Get_uint32();
    uint32 planes = 0;
    ReadPlaneCount(stream, byteCount, 24, 152, planes);
    fWarpParams.fPlanes = planes;

    dng_warp_radial_polynomial& radial = fWarpParams.fRadialParams;
    for (uint32 plane = 0; plane < planes; ++plane)
    {
        for (uint32 k = 0; k < dng_warp_radial_polynomial::kCoefficientCount; ++k)
            radial.fCoefficients[plane][k] = stream.Get_real64();
        const real64 kt0 = stream.Get_real64();
        const real64 kt1 = stream.Get_real64();
        fWarpParams.fTangentialParams[plane] = Vector2(kt0, kt1);
        radial.fValidRange[plane][0] = stream.Get_real64();
        radial.fValidRange[plane][1] = stream.Get_real64();
    }

    fWarpParams.fCenter.h = stream.Get_real64();
    fWarpParams.fCenter.v = stream.Get_real64();
    radial.fReciprocal = stream.Get_uint32() != 0;

    if (!fWarpParams.IsValid())
        ThrowBadFormat();
}

dng_opcode_WarpRectilinear2::~dng_opcode_WarpRectilinear2() = default;

void dng_opcode_WarpRectilinear2::WriteParameters(dng_stream& stream)
{
    const uint32 planes = fWarpParams.fPlanes;
    const dng_warp_radial_polynomial& radial = fWarpParams.fRadialParams;
    stream.Put_uint32(24 + 152 * planes);
    stream.Put_uint32(planes);
    for (uint32 plane = 0; plane < planes; ++plane)
    {
        for (uint32 k = 0; k < dng_warp_radial_polynomial::kCoefficientCount; ++k)
            stream.Put_real64(radial.fCoefficients[plane][k]);
        stream.Put_real64(fWarpParams.fTangentialParams[plane][0]);
        stream.Put_real64(fWarpParams.fTangentialParams[plane][1]);
        stream.Put_real64(radial.fValidRange[plane][0]);
        stream.Put_real64(radial.fValidRange[plane][1]);
    }
    stream.Put_real64(fWarpParams.fCenter.h);
    stream.Put_real64(fWarpParams.fCenter.v);
    stream.Put_uint32(radial.fReciprocal ? 1 : 0);
}

// --- dng_opcode_WarpFisheye ----------------------------------------------------------

dng_opcode_WarpFisheye::dng_opcode_WarpFisheye(const dng_warp_params_fisheye& params, uint32 flags)
    : dng_opcode(dngOpcode_WarpFisheye, kOpcodeVersion_1_3, flags), fWarpParams(params)
{
    if (!fWarpParams.IsValid())
        ThrowBadFormat();
}

dng_opcode_WarpFisheye::dng_opcode_WarpFisheye(dng_stream& stream)
    : dng_opcode(dngOpcode_WarpFisheye, stream, "WarpFisheye")
{
    const uint32 byteCount = stream.Get_uint32();
    uint32 planes = 0;
    ReadPlaneCount(stream, byteCount, 20, 32, planes);
    fWarpParams.fPlanes = planes;

    for (uint32 plane = 0; plane < planes; ++plane)
    {
        dng_vector kr(4);
        for (uint32 k = 0; k < 4; ++k)
            kr[k] = stream.Get_real64();
        fWarpParams.fRadParams[plane] = kr;
    }

    fWarpParams.fCenter.h = stream.Get_real64();
    fWarpParams.fCenter.v = stream.Get_real64();

    if (!fWarpParams.IsValid())
        ThrowBadFormat();
}

dng_opcode_WarpFisheye::~dng_opcode_WarpFisheye() = default;

bool dng_opcode_WarpFisheye::DoesNothing() const
{
    return fWarpParams.IsIdentity();
}

bool dng_opcode_WarpFisheye::SuitsNegative(const dng_opcode_negative_state& negative) const
{
    return fWarpParams.IsValidForNegative(negative);
}

void dng_opcode_WarpFisheye::WriteParameters(dng_stream& stream)
{
    const uint32 planes = fWarpParams.fPlanes;
    stream.Put_uint32(20 + 32 * planes);
    stream.Put_uint32(planes);
    for (uint32 plane = 0; plane < planes; ++plane)
        for (uint32 k = 0; k < 4; ++k)
            stream.Put_real64(fWarpParams.fRadParams[plane][k]);
    stream.Put_real64(fWarpParams.fCenter.h);
    stream.Put_real64(fWarpParams.fCenter.v);
}

void dng_opcode_WarpFisheye::Apply(dng_host& host, dng_opcode_negative_state& negative,
                                   std::unique_ptr<dng_image>& image)
{
    ApplyWarp(host, negative, image, std::make_unique<dng_warp_params_fisheye>(fWarpParams));
}
