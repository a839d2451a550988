#include "dng/dng_1d_function.h"

#include "dng/dng_segment_search_pvt.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_spline.h"
#include "dng/dng_stream.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <new>

bool dng_1d_function::IsIdentity() const { return false; }

real64 dng_1d_function::EvaluateInverse(real64 y) const
{
    const uint32 kMaxIterations = 30;
    const real64 kNearZero = 1.0e-10;

    real64 x0 = 0.0;
    real64 y0 = Evaluate(x0);
    real64 x1 = 1.0;
    real64 y1 = Evaluate(x1);

    for (uint32 iteration = 0; iteration < kMaxIterations; iteration++)
    {
        if (std::abs(y1 - y0) < kNearZero)
            break;
        real64 x2 = x1 + (x1 - x0) * (y - y1) / (y1 - y0);
        x2 = std::max(std::min(x2, 1.0), 0.0);
        const real64 y2 = Evaluate(x2);
        x0 = x1;
        y0 = y1;
        x1 = x2;
        y1 = y2;
    }

    return x1;
}

// ---------------------------------------------------------------------------

bool dng_1d_identity::IsIdentity() const { return true; }
real64 dng_1d_identity::Evaluate(real64 x) const { return x; }
real64 dng_1d_identity::EvaluateInverse(real64 y) const { return y; }

const dng_1d_function& dng_1d_identity::Get()
{
    static const dng_1d_identity instance;
    return instance;
}

// ---------------------------------------------------------------------------

dng_1d_concatenate::dng_1d_concatenate(const dng_1d_function& first,
                                       const dng_1d_function& second)
    : fFunction1(first), fFunction2(second)
{
}

bool dng_1d_concatenate::IsIdentity() const
{
    return fFunction1.IsIdentity() && fFunction2.IsIdentity();
}

real64 dng_1d_concatenate::Evaluate(real64 x) const
{
    const real64 t = Pin_real64(0.0, fFunction1.Evaluate(x), 1.0);
    return fFunction2.Evaluate(t);
}

real64 dng_1d_concatenate::EvaluateInverse(real64 y) const
{
    return fFunction1.EvaluateInverse(fFunction2.EvaluateInverse(y));
}

// ---------------------------------------------------------------------------

dng_1d_inverse::dng_1d_inverse(const dng_1d_function& f) : fFunction(f) {}
bool dng_1d_inverse::IsIdentity() const { return fFunction.IsIdentity(); }
real64 dng_1d_inverse::Evaluate(real64 x) const { return fFunction.EvaluateInverse(x); }
real64 dng_1d_inverse::EvaluateInverse(real64 y) const { return fFunction.Evaluate(y); }

// ---------------------------------------------------------------------------

namespace
{

real64 InterpolateSegment(const std::vector<real64>& from, const std::vector<real64>& to,
                          uint32 lo, real64 v)
{
    const real64 f0 = from[lo - 1];
    const real64 f1 = from[lo];
    if (f0 == f1)
        return (to[lo - 1] + to[lo]) * 0.5;
    return to[lo - 1] + (to[lo] - to[lo - 1]) * ((v - f0) / (f1 - f0));
}

} // namespace

void dng_piecewise_linear::Reset()
{
    X.clear();
    Y.clear();
}

void dng_piecewise_linear::Add(real64 x, real64 y)
{
    try
    {
        X.push_back(x);
        Y.push_back(y);
    }
    catch (const std::bad_alloc&)
    {
        X.resize(Y.size());
        ThrowMemoryFull();
    }
}

bool dng_piecewise_linear::IsIdentity() const
{
    return X.size() == 2 && Y.size() == 2 && X[0] == 0.0 && Y[0] == 0.0 && X[1] == 1.0 &&
           Y[1] == 1.0;
}

real64 dng_piecewise_linear::Evaluate(real64 x) const
{
    const size_t n = X.size();
    if (x <= X[0])
        return Y[0];
    if (x >= X[n - 1])
        return Y[n - 1];
    bool exact;
    const uint32 lo = SearchSegment(X, x, exact);
    if (exact)
        return Y[lo];
    return InterpolateSegment(X, Y, lo, x);
}

real64 dng_piecewise_linear::EvaluateInverse(real64 y) const
{
    const uint32 n = (uint32)Y.size();
    uint32 lo;
    if (y <= Y[0])
        lo = 1;
    else if (y >= Y[n - 1])
        lo = n - 1;
    else
    {
        bool exact;
        lo = SearchSegment(Y, y, exact);
        if (exact)
            return X[lo];
    }
    return InterpolateSegment(Y, X, lo, y);
}

bool dng_piecewise_linear::operator==(const dng_piecewise_linear& other) const
{
    // Element-wise == so that a NaN never matches.
    if (X.size() != other.X.size() || Y.size() != other.Y.size())
        return false;
    for (size_t i = 0; i < X.size(); i++)
        if (!(X[i] == other.X[i]))
            return false;
    for (size_t i = 0; i < Y.size(); i++)
        if (!(Y[i] == other.Y[i]))
            return false;
    return true;
}

void dng_piecewise_linear::PutFingerprintData(dng_stream& stream) const
{
    static const char kName[] = "dng_piecewise_linear";
    stream.Put(kName, (uint32)(sizeof(kName) - 1));
    if (X.size() >= 2 && X.size() == Y.size())
    {
        for (size_t i = 0; i < X.size(); i++)
        {
            stream.Put_real64(X[i]);
            stream.Put_real64(Y[i]);
        }
    }
}

// ---------------------------------------------------------------------------

dng_function_exposure_ramp::dng_function_exposure_ramp(real64 white, real64 black,
                                                       real64 minimumBlack,
                                                       bool supportOverrange)
    : fSlope(1.0 / (white - black)),
      fBlack(black),
      fRadius(0.0),
      fQScale(0.0),
      fSupportOverrange(supportOverrange)
{
    const real64 kMaxCurveX = 0.5;
    const real64 kMaxCurveY = 1.0 / 16.0;
    fRadius = std::min(kMaxCurveX * minimumBlack, kMaxCurveY / fSlope);
    fQScale = fRadius > 0.0 ? fSlope / (fRadius * 4.0) : 0.0;
}

real64 dng_function_exposure_ramp::Evaluate(real64 x) const
{
    if (x <= fBlack - fRadius)
        return 0.0;
    if (x >= fBlack + fRadius)
    {
        const real64 y = (x - fBlack) * fSlope;
        return fSupportOverrange ? y : std::min(y, 1.0);
    }
    const real64 d = x - (fBlack - fRadius);
    return fQScale * d * d;
}

// ---------------------------------------------------------------------------

real64 dng_function_GammaEncode_sRGB::Evaluate(real64 x) const
{
    if (x <= 0.0031308)
        return x * 12.92;
    return 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
}

real64 dng_function_GammaEncode_sRGB::EvaluateInverse(real64 y) const
{
    if (y <= 0.040449936)
        return y * 0.07739938080495357;
    return std::pow((y + 0.055) * 0.9478672985781991, 2.4);
}

const dng_1d_function& dng_function_GammaEncode_sRGB::Get()
{
    static const dng_function_GammaEncode_sRGB instance;
    return instance;
}

namespace
{

// Hermite segment from (0, 0) to (T, y1) given its end terms directly; the
// start slope of 32 keeps the pure power law's infinite slope at zero out of
// integer encodings.
real64 ToeCubic(real64 x, real64 T, real64 y1, real64 k0, real64 k1)
{
    const real64 t = x / T;
    const real64 u = (T - x) / T;
    return t * t * ((2.0 - t + u) * y1 - k1 * u) + u * u * k0 * t;
}

} // namespace

real64 dng_function_GammaEncode_1_8::Evaluate(real64 x) const
{
    const real64 kT = 0.00082118790552;
    if (x <= kT)
        return ToeCubic(x, kT, 0.019310851, 0.02627801297664, 0.010728250572282737);
    return std::pow(x, 0.5555555555555556);
}

real64 dng_function_GammaEncode_1_8::EvaluateInverse(real64 y) const
{
    if (y > 0.0 && y < 0.019310851)
        return dng_1d_function::EvaluateInverse(y);
    return std::pow(y, 1.8);
}

const dng_1d_function& dng_function_GammaEncode_1_8::Get()
{
    static const dng_function_GammaEncode_1_8 instance;
    return instance;
}

real64 dng_function_GammaEncode_2_2::Evaluate(real64 x) const
{
    const real64 kT = 0.0034800731;
    if (x <= kT)
        return ToeCubic(x, kT, 0.0763027458, 0.1113623392, 0.03468306627451645);
    return std::pow(x, 0.45454545454545453);
}

real64 dng_function_GammaEncode_2_2::EvaluateInverse(real64 y) const
{
    if (y > 0.0 && y < 0.0763027458)
        return dng_1d_function::EvaluateInverse(y);
    return std::pow(y, 2.2);
}

const dng_1d_function& dng_function_GammaEncode_2_2::Get()
{
    static const dng_function_GammaEncode_2_2 instance;
    return instance;
}

// ---------------------------------------------------------------------------

dng_function_GammaEncode_TwoPart::dng_function_GammaEncode_TwoPart(real64 alpha, real64 beta,
                                                                   real64 slope, real64 power)
    : fAlpha(alpha), fBeta(beta), fSlope(slope), fPower(power)
{
}

bool dng_function_GammaEncode_TwoPart::IsIdentity() const { return false; }

real64 dng_function_GammaEncode_TwoPart::Evaluate(real64 x) const
{
    if (x <= fBeta)
        return x * fSlope;
    return fAlpha * std::pow(x, fPower) - (fAlpha - 1.0);
}

real64 dng_function_GammaEncode_TwoPart::EvaluateInverse(real64 y) const
{
    if (y <= fBeta * fSlope)
        return y / fSlope;
    return std::pow((y + fAlpha - 1.0) / fAlpha, 1.0 / fPower);
}

dng_function_GammaEncode_Rec709::dng_function_GammaEncode_Rec709(real64 alpha, real64 beta,
                                                                 real64 slope, real64 power)
    : dng_function_GammaEncode_TwoPart(alpha, beta, slope, power)
{
}

const dng_1d_function& dng_function_GammaEncode_Rec709::Get()
{
    static const dng_function_GammaEncode_Rec709 instance;
    return instance;
}

dng_function_GammaEncode_CICP_7::dng_function_GammaEncode_CICP_7()
    : dng_function_GammaEncode_TwoPart(1.1115721959217313, 0.022821585529445, 4.0, 0.45)
{
}

// ---------------------------------------------------------------------------

namespace
{

// Anchor rows of the default curve: table index, forward value, inverse value.
struct ToneAnchor
{
    uint32 index;
    real64 forward;
    real64 inverse;
};

constexpr ToneAnchor kToneAnchors[] = {
    {0, 0.00000, 0.00000},    {1, 0.00078, 0.00121},    {2, 0.00160, 0.00237},
    {64, 0.10433, 0.04292},   {128, 0.25961, 0.07152},  {192, 0.40389, 0.09710},
    {256, 0.52069, 0.12122},  {320, 0.61436, 0.14652},  {384, 0.69035, 0.17393},
    {448, 0.75289, 0.20412},  {512, 0.80486, 0.23787},  {576, 0.84825, 0.27623},
    {640, 0.88453, 0.32053},  {704, 0.91478, 0.37242},  {768, 0.93986, 0.43434},
    {832, 0.96042, 0.51023},  {896, 0.97702, 0.60748},  {960, 0.99009, 0.74360},
    {1023, 0.99987, 0.99291}, {1024, 1.00000, 1.00000},
};

real32 RoundTo5Places(real64 v) { return (real32)(std::round(v * 100000.0) / 100000.0); }

struct ToneTables
{
    real32 forward[dng_tone_curve_vln3_default::kTableEntries];
    real32 inverse[dng_tone_curve_vln3_default::kTableEntries];

    ToneTables()
    {
        // The anchors constrain the curve from both sides: each forward row is
        // a point (i/1024, f) and each inverse row a point (g, i/1024). A
        // monotone spline through all of them gives the remaining rows
        // without overshoot, so both tables stay strictly increasing.
        std::vector<std::pair<real64, real64>> points;
        for (const ToneAnchor& a : kToneAnchors)
        {
            const real64 x = a.index / 1024.0;
            points.emplace_back(x, a.forward);
            if (a.index != 0 && a.index != 1024)
                points.emplace_back(a.inverse, x);
        }
        std::sort(points.begin(), points.end());

        dng_monotone_spline_solver spline;
        for (const auto& p : points)
            spline.Add(p.first, p.second);
        spline.Solve();

        for (uint32 i = 0; i < dng_tone_curve_vln3_default::kTableEntries; i++)
        {
            const real64 target = i / 1024.0;
            forward[i] = RoundTo5Places(spline.Evaluate(target));

            // The spline is increasing, so bisection finds its inverse.
            real64 lo = 0.0;
            real64 hi = 1.0;
            for (uint32 k = 0; k < 60; k++)
            {
                const real64 mid = 0.5 * (lo + hi);
                if (spline.Evaluate(mid) < target)
                    lo = mid;
                else
                    hi = mid;
            }
            inverse[i] = RoundTo5Places(0.5 * (lo + hi));
        }

        // The listed rows are exact by definition.
        for (const ToneAnchor& a : kToneAnchors)
        {
            forward[a.index] = (real32)a.forward;
            inverse[a.index] = (real32)a.inverse;
        }
    }
};

const ToneTables& GetToneTables()
{
    static const ToneTables tables;
    return tables;
}

real64 LookupToneTable(const real32* table, real64 x)
{
    const real32 a = (real32)x * 1024.0f;
    // Limit before converting so that huge or NaN inputs stay defined.
    real32 limited = a;
    if (!(limited > 0.0f))
        limited = 0.0f;
    if (limited > 1023.0f)
        limited = 1023.0f;
    const int32 i = (int32)limited;
    const real32 f = a - (real32)i;
    return (real64)((1.0f - f) * table[i] + f * table[i + 1]);
}

} // namespace

real64 dng_tone_curve_vln3_default::Evaluate(real64 x) const
{
    return LookupToneTable(GetToneTables().forward, x);
}

real64 dng_tone_curve_vln3_default::EvaluateInverse(real64 y) const
{
    return LookupToneTable(GetToneTables().inverse, y);
}

const dng_1d_function& dng_tone_curve_vln3_default::Get()
{
    static const dng_tone_curve_vln3_default instance;
    GetToneTables();
    return instance;
}

const real32* dng_tone_curve_vln3_default::ForwardTable() { return GetToneTables().forward; }
const real32* dng_tone_curve_vln3_default::InverseTable() { return GetToneTables().inverse; }
