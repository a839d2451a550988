// One-dimensional functions of a real variable (tone curves, gamma
// encodings, ramps) behind one interface, so they can be composed, inverted,
// tabulated or attached to colour spaces interchangeably.

#pragma once

#include "dng/dng_types.h"
#include "dng/dng_utils.h"

#include <vector>

class dng_stream;

/// A function normally mapping [0, 1] to [0, 1]. Evaluation is const and
/// reentrant: any instance may be evaluated from many threads at once while
/// nobody modifies it.
class dng_1d_function
{
public:
    virtual ~dng_1d_function() = default;

    /// True when Evaluate is known to return its argument. Default false.
    virtual bool IsIdentity() const;

    /// The function's value at x.
    virtual real64 Evaluate(real64 x) const = 0;

    /// The x in [0, 1] whose value is y. The default is a secant search of at
    /// most 30 rounds over [0, 1] that returns its last estimate when it does
    /// not converge; never throws.
    virtual real64 EvaluateInverse(real64 y) const;
};

/// f(x) = x.
class dng_1d_identity : public dng_1d_function
{
public:
    bool IsIdentity() const override;
    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;

    /// The process-wide instance (created on first use, thread-safe).
    static const dng_1d_function& Get();
};

/// second(clamp(first(x), 0, 1)). Holds references: both functions must
/// outlive this object.
class dng_1d_concatenate : public dng_1d_function
{
public:
    dng_1d_concatenate(const dng_1d_function& first, const dng_1d_function& second);

    bool IsIdentity() const override;
    real64 Evaluate(real64 x) const override;

    /// first.EvaluateInverse(second.EvaluateInverse(y)), without clamping.
    real64 EvaluateInverse(real64 y) const override;

protected:
    const dng_1d_function& fFunction1;
    const dng_1d_function& fFunction2;
};

/// Swaps a function's Evaluate and EvaluateInverse. The wrapped function must
/// outlive this object.
class dng_1d_inverse : public dng_1d_function
{
public:
    explicit dng_1d_inverse(const dng_1d_function& f);

    bool IsIdentity() const override;
    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;

protected:
    const dng_1d_function& fFunction;
};

/// Linear interpolation through control points added in increasing x.
/// Evaluate needs at least one point, EvaluateInverse at least two with
/// increasing y; callers guarantee those counts. Evaluate clamps to the end
/// values; EvaluateInverse extrapolates along the end segments.
class dng_piecewise_linear : public dng_1d_function
{
public:
    std::vector<real64> X;
    std::vector<real64> Y;

    dng_piecewise_linear() = default;

    /// Removes all points.
    void Reset();

    /// Appends a point. Throws 100005 when memory is exhausted.
    void Add(real64 x, real64 y);

    bool IsIdentity() const override;
    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;

    /// Same point counts and equal values (a NaN never compares equal).
    bool operator==(const dng_piecewise_linear& other) const;
    bool operator!=(const dng_piecewise_linear& other) const { return !(*this == other); }

    /// Writes the class name (20 bytes) and, with two or more points, each
    /// point as x then y in real64, to the stream (for fingerprints).
    void PutFingerprintData(dng_stream& stream) const;
};

/// A linear ramp from black to white with a quadratic toe of the given
/// radius around black; limited to 1 unless supportOverrange is set.
class dng_function_exposure_ramp : public dng_1d_function
{
public:
    real64 fSlope;
    real64 fBlack;
    real64 fRadius;
    real64 fQScale;
    bool fSupportOverrange;

    dng_function_exposure_ramp(real64 white, real64 black, real64 minimumBlack,
                               bool supportOverrange = false);

    real64 Evaluate(real64 x) const override;
};

/// The sRGB encoding: Evaluate encodes linear to gamma, EvaluateInverse decodes.
class dng_function_GammaEncode_sRGB : public dng_1d_function
{
public:
    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;
    static const dng_1d_function& Get();
};

/// Gamma 1.8 with a cubic toe of slope 32 at zero.
class dng_function_GammaEncode_1_8 : public dng_1d_function
{
public:
    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;
    static const dng_1d_function& Get();
};

/// Gamma 2.2 with a cubic toe of slope 32 at zero.
class dng_function_GammaEncode_2_2 : public dng_1d_function
{
public:
    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;
    static const dng_1d_function& Get();
};

/// Two-part encoding: x * slope up to beta (inclusive), alpha * x^power -
/// (alpha - 1) above. Negative inputs take the linear part.
class dng_function_GammaEncode_TwoPart : public dng_1d_function
{
public:
    dng_function_GammaEncode_TwoPart(real64 alpha, real64 beta, real64 slope, real64 power);

    bool IsIdentity() const override;
    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;

    real64 Alpha() const { return fAlpha; }
    real64 Beta() const { return fBeta; }
    real64 Slope() const { return fSlope; }
    real64 Power() const { return fPower; }

private:
    real64 fAlpha;
    real64 fBeta;
    real64 fSlope;
    real64 fPower;
};

/// The Rec. 709 (and Rec. 2020) transfer function.
class dng_function_GammaEncode_Rec709 : public dng_function_GammaEncode_TwoPart
{
public:
    /// The defaults are the Rec. 709 constants; the wide-gamut space that
    /// shares this curve passes them explicitly.
    explicit dng_function_GammaEncode_Rec709(real64 alpha = 1.099296826809443,
                                             real64 beta = 0.0180539685108078,
                                             real64 slope = 4.5, real64 power = 0.45);

    /// The process-wide instance (created on first use, thread-safe).
    static const dng_1d_function& Get();
};

/// The SMPTE 240M curve (coding-independent transfer characteristic 7).
class dng_function_GammaEncode_CICP_7 : public dng_function_GammaEncode_TwoPart
{
public:
    dng_function_GammaEncode_CICP_7();
};

/// The built-in default tone curve: 1025-entry forward and inverse tables
/// sampled at i / 1024, interpolated linearly (extrapolating outside [0, 1]).
class dng_tone_curve_vln3_default : public dng_1d_function
{
public:
    real64 Evaluate(real64 x) const override;
    real64 EvaluateInverse(real64 y) const override;

    /// The process-wide instance; its tables are built on first use.
    static const dng_1d_function& Get();

    static constexpr uint32 kTableEntries = 1025;

    /// The forward and inverse tables (kTableEntries values each).
    static const real32* ForwardTable();
    static const real32* InverseTable();
};
