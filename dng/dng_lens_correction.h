// Lens warps: each destination pixel is sampled from a source position given
// by a radial function of its normalised distance from an optical centre,
// per colour plane (so lateral chromatic aberration can be corrected), with
// an optional tangential (decentring) term for rectilinear lenses.
//
// Radii here are normalised: the optical centre is a fraction (0..1) of the
// image height (v) and width (h), and a radius is a distance from it divided
// by the warp filter's normalisation radius, so r <= 1 inside the image.
//
// The three warp opcodes (IDs 1, 2 and 14) resample the whole image through
// dng_filter_warp with the bicubic kernel.
//
// Threads: parameter objects are plain values, safe to read from several
// threads at once. A dng_filter_warp owns a private copy of its parameters;
// its workers only read the shared tables and write their own tiles.

#pragma once

#include <memory>

#include "dng/dng_filter_task.h"
#include "dng/dng_matrix.h"
#include "dng/dng_opcodes.h"
#include "dng/dng_point.h"
#include "dng/dng_resample.h"

class dng_host;

/// Ratio polynomial f(r) = c0 + c1 r + ... + c14 r^14 per plane, evaluated
/// at the radius clamped into the plane's valid range; with the reciprocal
/// flag the ratio is 1 / f. Plain value type. Planes above 3 throw 100000
/// "Bad plane" in every operation that takes a plane.
class dng_warp_radial_polynomial
{
  public:
    static constexpr uint32 kMaxPlanes = 4;
    static constexpr uint32 kCoefficientCount = 15;

    /// Identity on every plane: c0 = 1, the rest 0, range (0, 1), no
    /// reciprocal.
    dng_warp_radial_polynomial();

    /// c0 = 1.0 exactly and c1..c14 = 0.0 (range and flag not considered).
    bool IsIdentity(uint32 plane) const;

    /// c0 = 1, c1..c14 = 0, range (0, 1).
    void SetIdentity(uint32 plane);

    /// c0, c2, c4, c6 = kr[0..3] (kr has 4 entries), the others 0, range
    /// (0, 1); clears the reciprocal flag.
    void SetEvenPolynomial(uint32 plane, const dng_vector& kr);

    /// The ratio at radius r (clamped into the range first).
    real64 RatioAtRadius(uint32 plane, real64 r) const;

    /// The ratio at the radius whose square is r2 (clamped likewise).
    real64 RatioAtSquaredRadius(uint32 plane, real64 r2) const;

    /// r x RatioAtRadius(plane, r).
    real64 SourceRadius(uint32 plane, real64 r) const;

    real64 fCoefficients[kMaxPlanes][kCoefficientCount];
    /// Valid radius range per plane: [0] minimum, [1] maximum.
    real64 fValidRange[kMaxPlanes][2];
    bool fReciprocal = false;

  private:
    real64 RatioAtClampedSquare(uint32 plane, real64 r2) const;
};

/// The lens model that dng_filter_warp drives. Copyable. Unless noted, a
/// plane at or beyond the plane count throws 100000 "plane out of range.".
class dng_warp_params
{
  public:
    static constexpr uint32 kMaxPlanes = 4;

    /// One plane, centre (0.5, 0.5).
    dng_warp_params();
    dng_warp_params(uint32 planes, const dng_point_real64& center);
    dng_warp_params(const dng_warp_params&) = default;
    dng_warp_params& operator=(const dng_warp_params&) = default;
    virtual ~dng_warp_params();

    /// Radial and tangential parts are both identities.
    virtual bool IsIdentity() const;
    virtual bool IsIdentityForPlane(uint32 plane) const;

    /// Every plane's radial part is the identity (true with no planes).
    virtual bool IsRadialIdentity() const;
    /// Base: false.
    virtual bool IsRadialIdentityForPlane(uint32 plane) const;

    /// Every plane's tangential part is the identity.
    virtual bool IsTangentialIdentity() const;
    /// Base: false.
    virtual bool IsTangentialIdentityForPlane(uint32 plane) const;

    /// Base: 1..4 planes and both centre coordinates in 0..1.
    virtual bool IsValid() const;

    /// IsValid, and one plane or as many planes as the negative has colour
    /// channels (checked only where the negative state carries that count).
    virtual bool IsValidForNegative(const dng_opcode_negative_state& negative) const;

    /// Copies plane 0's model to planes [fPlanes, count) and sets fPlanes =
    /// count; nothing when count <= fPlanes.
    virtual void ExtendToPlanes(uint32 count) = 0;

    /// Source radius of destination radius r.
    virtual real64 SourceRadius(uint32 plane, real64 r) const = 0;

    /// The r in [0, 1] with SourceRadius(plane, r) = y, by at most 30 secant
    /// steps.
    virtual real64 InverseRadius(uint32 plane, real64 y) const;

    /// Source radius / destination radius at squared destination radius r2.
    virtual real64 RadialRatio(uint32 plane, real64 r2) const = 0;

    /// Tangential displacement (v, h) at squared radius r2 for the
    /// normalised offset diff and its component squares diffSquared.
    virtual dng_point_real64 TangentialShift(uint32 plane, real64 r2,
                                             const dng_point_real64& diff,
                                             const dng_point_real64& diffSquared) const = 0;

    /// Largest source distance that a destination distance of
    /// maxDestinationGap (normalised) can become; sizes source tiles.
    virtual real64 MaxSourceRadiusGap(real64 maxDestinationGap) const = 0;

    /// Largest spread (v, h) of the tangential displacement over the image,
    /// given the normalised offsets of its first and last pixel.
    virtual dng_point_real64 MaxSourceTangentialGap(const dng_point_real64& minDestination,
                                                    const dng_point_real64& maxDestination) const = 0;

    /// Fixed bounds of plausible ratios.
    virtual real64 RatioLowerBound() const = 0;
    virtual real64 RatioUpperBound() const = 0;

    /// Diagnostics hook; writes nothing.
    virtual void Dump() const;

    uint32 fPlanes;
    /// Optical centre as fractions of the height (v) and width (h).
    dng_point_real64 fCenter;

  protected:
    /// Throws 100000 "plane out of range." unless plane < fPlanes.
    void CheckPlane(uint32 plane) const;
};

/// Rectilinear lenses: ratio polynomial in the radius plus tangential terms
/// kt0, kt1 per plane.
class dng_warp_params_rectilinear : public dng_warp_params
{
  public:
    /// One plane, centre (0.5, 0.5), identity polynomial, zero tangential
    /// vectors of 2 entries.
    dng_warp_params_rectilinear();

    /// Copies the whole polynomial and the tangential vectors of the first
    /// `planes` planes; the other planes' vectors are empty.
    dng_warp_params_rectilinear(uint32 planes, const dng_warp_radial_polynomial& radial,
                                const dng_vector tangential[4], const dng_point_real64& center);

    dng_warp_params_rectilinear(const dng_warp_params_rectilinear&) = default;
    dng_warp_params_rectilinear& operator=(const dng_warp_params_rectilinear&) = default;
    ~dng_warp_params_rectilinear() override;

    bool IsRadialIdentityForPlane(uint32 plane) const override;
    /// kt0 = kt1 = 0.
    bool IsTangentialIdentityForPlane(uint32 plane) const override;

    /// At least one plane; for each plane min >= 0, min < max <= 1 (NaN
    /// fails) and a tangential vector of at least 2 entries; the centre in
    /// 0..1. More than 4 planes throws 100000 "Bad plane".
    bool IsValid() const override;

    void ExtendToPlanes(uint32 count) override;
    real64 SourceRadius(uint32 plane, real64 r) const override;
    real64 RadialRatio(uint32 plane, real64 r2) const override;
    dng_point_real64 TangentialShift(uint32 plane, real64 r2, const dng_point_real64& diff,
                                     const dng_point_real64& diffSquared) const override;
    real64 MaxSourceRadiusGap(real64 maxDestinationGap) const override;
    dng_point_real64 MaxSourceTangentialGap(const dng_point_real64& minDestination,
                                            const dng_point_real64& maxDestination) const override;
    real64 RatioLowerBound() const override { return 0.5; }
    real64 RatioUpperBound() const override { return 2.0; }

    dng_warp_radial_polynomial fRadialParams;
    dng_vector fTangentialParams[kMaxPlanes];
};

/// Fisheye lenses: theta = atan(r); source radius theta (kr0 + kr1 theta^2
/// + kr2 theta^4 + kr3 theta^6) per plane. No tangential part.
class dng_warp_params_fisheye : public dng_warp_params
{
  public:
    /// One plane, centre (0.5, 0.5), zero radial vectors of 4 entries.
    dng_warp_params_fisheye();
    dng_warp_params_fisheye(uint32 planes, const dng_vector radial[4],
                            const dng_point_real64& center);
    dng_warp_params_fisheye(const dng_warp_params_fisheye&) = default;
    dng_warp_params_fisheye& operator=(const dng_warp_params_fisheye&) = default;
    ~dng_warp_params_fisheye() override;

    /// Always false (the model is never the identity radially).
    bool IsRadialIdentityForPlane(uint32 plane) const override;
    /// Always true.
    bool IsTangentialIdentityForPlane(uint32 plane) const override;

    /// 1..4 planes, each radial vector of exactly 4 entries, centre in 0..1.
    bool IsValid() const override;

    void ExtendToPlanes(uint32 count) override;
    real64 SourceRadius(uint32 plane, real64 r) const override;
    /// 1 below r2 = 1e-12, else SourceRadius(sqrt r2) / sqrt r2.
    real64 RadialRatio(uint32 plane, real64 r2) const override;
    /// Throws 100000 (no tangential model).
    dng_point_real64 TangentialShift(uint32 plane, real64 r2, const dng_point_real64& diff,
                                     const dng_point_real64& diffSquared) const override;
    /// Throws 100000 "maxDstGap must be positive." unless the gap is > 0.
    real64 MaxSourceRadiusGap(real64 maxDestinationGap) const override;
    /// (0, 0).
    dng_point_real64 MaxSourceTangentialGap(const dng_point_real64& minDestination,
                                            const dng_point_real64& maxDestination) const override;
    real64 RatioLowerBound() const override { return 0.2; }
    real64 RatioUpperBound() const override { return 5.0; }

    dng_vector fRadParams[kMaxPlanes];
};

/// Resamples a source image into a destination of the same bounds through a
/// lens warp, bicubically (32 phases per axis), in float. Positions outside
/// the source take the nearest edge value.
class dng_filter_warp : public dng_filter_task
{
  public:
    /// Takes ownership of `params`. Throws 100000 (no text) when the warp is
    /// an identity, 100006 when the parameters do not suit the negative,
    /// 100000 "Overflow in Round_int32" for absurd aspect ratios. Call
    /// InitializeWeights before running the task.
    dng_filter_warp(const dng_image& srcImage, dng_image& dstImage,
                    const dng_opcode_negative_state& negative,
                    std::unique_ptr<dng_warp_params> params);
    ~dng_filter_warp() override;

    /// Builds the bicubic weight table with the host's allocator.
    virtual void InitializeWeights(dng_host& host);

    /// The source rows and columns that dstArea's samples reach, within the
    /// source bounds. Throws 100000 "Overflow in dng_rect constructor".
    dng_rect SrcArea(const dng_rect& dstArea) override;

    /// A source tile size large enough for any destination tile of the
    /// given size. Throws 100000 "Invalid tile height." / "Invalid tile
    /// width." for sizes below 1, and "Bad srcTileSize.v in
    /// dng_filter_warp::SrcTileSize" / "Bad srcTileSize.h ..." when the
    /// result is not positive.
    dng_point SrcTileSize(const dng_point& dstTileSize) override;

    /// Float buffers. Throws 100006 "Empty source area in dng_filter_warp."
    /// for a source buffer without rows or columns. Worker threads.
    void ProcessArea(uint32 threadIndex, dng_pixel_buffer& srcBuffer,
                     dng_pixel_buffer& dstBuffer) override;

    /// Source position (unclamped) of a destination pixel position.
    virtual dng_point_real64 SourcePosition(const dng_point_real64& dst, uint32 plane) const;

    /// Optical centre in pixels, and the normalisation radius.
    const dng_point_real64& Center() const { return fCenter; }
    real64 NormRadius() const { return fNormRadius; }

  protected:
    std::unique_ptr<dng_warp_params> fParams;
    dng_point_real64 fCenter;
    dng_resample_weights_2d fWeights;
    real64 fNormRadius = 1.0;
    real64 fInvNormRadius = 1.0;
    bool fIsRadNOP = false;
    bool fIsTanNOP = false;
    /// s = 1 / pixel aspect ratio, and 1 / s.
    real64 fPixelScaleV = 1.0;
    real64 fPixelScaleVInv = 1.0;

  private:
    dng_point_real64 ClampedPosition(real64 v, real64 h) const;
};

/// Shared part of the two rectilinear warp opcodes.
class dng_opcode_BaseWarpRectilinear : public dng_opcode
{
  public:
    ~dng_opcode_BaseWarpRectilinear() override;

    const dng_warp_params_rectilinear& Params() const { return fWarpParams; }

    /// The parameters are the identity.
    bool DoesNothing() const override;

    /// Valid parameters with one plane or as many as the negative's colour
    /// channels.
    bool SuitsNegative(const dng_opcode_negative_state& negative) const override;

    /// Replaces the image by its warped copy (same bounds, planes, type).
    /// The image is untouched when the warp fails.
    void Apply(dng_host& host, dng_opcode_negative_state& negative,
               std::unique_ptr<dng_image>& image) override;

    /// No plane is an identity (true with no planes).
    bool EveryPlaneWarps() const;
    /// At least 2 planes and some plane is not an identity.
    bool MultiPlaneWarps() const;

  protected:
    /// Throws 100006 unless the parameters are valid.
    dng_opcode_BaseWarpRectilinear(uint32 opcodeID, uint32 minVersion,
                                   const dng_warp_params_rectilinear& params, uint32 flags);
    /// Reads the version and flags only; the subclass reads its record.
    dng_opcode_BaseWarpRectilinear(uint32 opcodeID, dng_stream& stream, const char* name);

    dng_warp_params_rectilinear fWarpParams;
};

/// Opcode 1: even radial polynomial of degree 6 per plane.
class dng_opcode_WarpRectilinear : public dng_opcode_BaseWarpRectilinear
{
  public:
    /// Throws 100006 unless the parameters are valid.
    dng_opcode_WarpRectilinear(const dng_warp_params_rectilinear& params, uint32 flags);
    /// Byte count 20 + 48 P, P in 1..4, per plane kr0..kr3, kt0, kt1, then
    /// centre h and v. Throws 100006 for a bad P or count or invalid
    /// parameters; the stream's end-of-data error passes through.
    explicit dng_opcode_WarpRectilinear(dng_stream& stream);
    ~dng_opcode_WarpRectilinear() override;

    /// Writes c0, c2, c4, c6 of each plane in the kr positions.
    void WriteParameters(dng_stream& stream) override;
};

/// Opcode 14: full polynomial of degree 14 with valid ranges and the
/// reciprocal flag.
class dng_opcode_WarpRectilinear2 : public dng_opcode_BaseWarpRectilinear
{
  public:
    /// Throws 100006 unless the parameters are valid.
    dng_opcode_WarpRectilinear2(const dng_warp_params_rectilinear& params, uint32 flags);
    /// Byte count 24 + 152 P, P in 1..4, per plane c0..c14, kt0, kt1, range
    /// min and max, then centre h and v and the reciprocal flag. Errors as
    /// dng_opcode_WarpRectilinear.
    explicit dng_opcode_WarpRectilinear2(dng_stream& stream);
    ~dng_opcode_WarpRectilinear2() override;

    void WriteParameters(dng_stream& stream) override;
};

/// Opcode 2: fisheye warp.
class dng_opcode_WarpFisheye : public dng_opcode
{
  public:
    /// Throws 100006 unless the parameters are valid.
    dng_opcode_WarpFisheye(const dng_warp_params_fisheye& params, uint32 flags);
    /// Byte count 20 + 32 P, P in 1..4, per plane kr0..kr3, then centre h
    /// and v. Errors as dng_opcode_WarpRectilinear.
    explicit dng_opcode_WarpFisheye(dng_stream& stream);
    ~dng_opcode_WarpFisheye() override;

    const dng_warp_params_fisheye& Params() const { return fWarpParams; }

    bool DoesNothing() const override;
    bool SuitsNegative(const dng_opcode_negative_state& negative) const override;
    void WriteParameters(dng_stream& stream) override;
    /// As dng_opcode_BaseWarpRectilinear::Apply.
    void Apply(dng_host& host, dng_opcode_negative_state& negative,
               std::unique_ptr<dng_image>& image) override;

  private:
    dng_warp_params_fisheye fWarpParams;
};

/// DNG version 1.6.0.0, the minimum version of opcode 14.
constexpr uint32 kOpcodeVersion_1_6 = 0x01060000;
