// White points, the D50 connection-space white, illuminant descriptions of
// calibration light sources and the weighting of three calibration
// illuminants for a given white.

#pragma once

#include "dng/dng_1d_function.h"
#include "dng/dng_matrix.h"
#include "dng/dng_rational.h"
#include "dng/dng_types.h"

#include <vector>

class dng_stream;

/// A chromaticity (x, y).
class dng_xy_point
{
  public:
    real64 x = 0.0;
    real64 y = 0.0;

    constexpr dng_xy_point() = default;
    constexpr dng_xy_point(real64 xx, real64 yy) : x(xx), y(yy) {}

    bool IsValid() const { return x > 0.0 && y > 0.0; }
    bool operator==(const dng_xy_point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const dng_xy_point& o) const { return !(*this == o); }
};

/// White of the profile connection space, (0.3457, 0.3585).
dng_xy_point D50_xy_coord();

/// The connection-space white as XYZ with Y = 1.
dng_vector_3 PCStoXYZ();

/// Chromaticity of an XYZ triple; a triple whose sum is not positive gives
/// the D50 chromaticity.
dng_xy_point XYZtoXY(const dng_vector_3& coord);

/// XYZ with Y = 1 of a chromaticity. x and y are first limited to
/// [0.000001, 0.999999] and scaled down together so that x + y stays at or
/// below 0.999999, so the result is always finite.
dng_vector_3 XYtoXYZ(const dng_xy_point& coord);

/// Describes the light a colour calibration was made under, either by its
/// white chromaticity (type 0) or by its emission spectrum (type 1).
/// A plain value: copy freely; not shared between threads while written.
class dng_illuminant_data
{
  public:
    static constexpr uint32 kMinSpectrumSamples = 2;
    static constexpr uint32 kMaxSpectrumSamples = 1000;

    /// Invalid until set (type 0 with 0/0 coordinates).
    dng_illuminant_data() = default;

    /// The description of an EXIF light-source code. Code 255 copies
    /// *otherDataPtr and throws 100000 "Missing otherDataPtr for lsOther"
    /// when it is null. Unknown codes give the D50 white.
    explicit dng_illuminant_data(uint32 light, const dng_illuminant_data* otherDataPtr = nullptr);

    uint32 Type() const { return fType; }
    const dng_xy_point& WhiteXY() const { return fWhiteXY; }
    const dng_urational& X() const { return fX; }
    const dng_urational& Y() const { return fY; }
    const dng_urational& MinLambda() const { return fMinLambda; }
    const dng_urational& LambdaSpacing() const { return fLambdaSpacing; }
    const std::vector<dng_urational>& Spectrum() const { return fSpectrumSamples; }

    /// Type 0 from a chromaticity. Throws 100006 "Invalid x or y in
    /// dng_illuminant_data::SetWhiteXY" for a zero denominator and "Out-of-range
    /// x or y in dng_illuminant_data::SetWhiteXY" for a value outside
    /// [0.000001, 0.999999]; nothing changes then.
    void SetWhiteXY(const dng_urational& x, const dng_urational& y);

    /// Type 1 from a spectrum sampled at minLambda + i * lambdaSpacing nm.
    /// Throws 100000 "Invalid minLambda", "Invalid lambdaSpacing", "Too few
    /// spectral samples" or "Too many spectral samples" before changing
    /// anything; once stored, a spectrum whose white has a non-positive
    /// component throws 100006 "invalid spectrum-derived white point".
    void SetSpectrum(const dng_urational& minLambda, const dng_urational& lambdaSpacing,
                     const std::vector<dng_urational>& samples);

    bool IsValid() const;

    /// Reads an illuminant-data tag payload of tagCount bytes. All format
    /// errors are 100006 with the reason as detail.
    void Get(dng_stream& stream, uint32 tagCount);

    /// Writes the payload (TagCount bytes). Throws 100000 for an unknown type.
    void Put(dng_stream& stream) const;

    /// Length of the payload in bytes. Throws 100000 for an unknown type.
    uint32 TagCount() const;

    bool operator==(const dng_illuminant_data& o) const;
    bool operator!=(const dng_illuminant_data& o) const { return !(*this == o); }

  private:
    void ComputeWhiteFromSpectrum();

    uint32 fType = 0;
    dng_xy_point fWhiteXY;
    dng_urational fX;
    dng_urational fY;
    dng_urational fMinLambda;
    dng_urational fLambdaSpacing;
    std::vector<dng_urational> fSpectrumSamples;
};

/// Maps a colour temperature in kelvin onto a scale where mixing between
/// calibration illuminants is close to linear: min(1500 / T, 1).
class dng_map_temp_func : public dng_1d_function
{
  public:
    real64 Evaluate(real64 x) const override;
};

/// Weights of three calibration illuminants for a white: the nearer an
/// illuminant in (mapped temperature, tint), the larger its weight; weights
/// sum to 1 and tiny ones vanish. Never throws.
void CalculateTripleIlluminantWeights(const dng_xy_point& white,
                                      const dng_illuminant_data& illuminant1,
                                      const dng_illuminant_data& illuminant2,
                                      const dng_illuminant_data& illuminant3, real64& w1,
                                      real64& w2, real64& w3);
