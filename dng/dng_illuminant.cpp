// Illuminant descriptions and the connection-space white.

#include "dng/dng_illuminant.h"

#include "dng/dng_1d_function.h"
#include "dng/dng_cie_observer.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_stream.h"
#include "dng/dng_temperature.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr real64 kMinXY = 0.000001;
constexpr real64 kMaxXY = 0.999999;

// TIFF RATIONAL field type.
constexpr uint32 kRationalType = 5;

constexpr uint32 kXYPayloadBytes = 18;
constexpr uint32 kSpectrumHeaderBytes = 22;

} // namespace

dng_xy_point D50_xy_coord() { return dng_xy_point(0.3457, 0.3585); }

dng_vector_3 PCStoXYZ() { return dng_vector_3(0.9642956764295677, 1.0, 0.8251046025104602); }

dng_xy_point XYZtoXY(const dng_vector_3& coord)
{
    const real64 sum = coord[0] + coord[1] + coord[2];
    if (sum > 0.0)
        return dng_xy_point(coord[0] / sum, coord[1] / sum);
    return D50_xy_coord();
}

dng_vector_3 XYtoXYZ(const dng_xy_point& coord)
{
    real64 x = std::clamp(coord.x, kMinXY, kMaxXY);
    real64 y = std::clamp(coord.y, kMinXY, kMaxXY);
    // NaN survives std::clamp; it would otherwise reach every later division.
    if (std::isnan(x) || std::isnan(y))
    {
        const dng_xy_point d50 = D50_xy_coord();
        x = d50.x;
        y = d50.y;
    }
    if (x + y > kMaxXY)
    {
        const real64 scale = kMaxXY / (x + y);
        x *= scale;
        y *= scale;
    }
    return dng_vector_3(x / y, 1.0, (1.0 - x - y) / y);
}

dng_illuminant_data::dng_illuminant_data(uint32 light, const dng_illuminant_data* otherDataPtr)
{
    if (light == 255)
    {
        if (!otherDataPtr)
            Throw_dng_error(dng_error_unknown, nullptr, "Missing otherDataPtr for lsOther");
        *this = *otherDataPtr;
        return;
    }

    dng_xy_point white;
    switch (light)
    {
    case 1:
    case 4:
    case 9:
    case 20: white = dng_xy_point(0.3324, 0.3474); break;
    case 2: white = dng_xy_point(0.37208, 0.37529); break;
    case 3:
    case 17: white = dng_xy_point(0.4476, 0.4074); break;
    case 10:
    case 21: white = dng_xy_point(0.3127, 0.329); break;
    case 11:
    case 22: white = dng_xy_point(0.299, 0.3149); break;
    case 12: white = dng_xy_point(0.3131, 0.33727); break;
    case 13: white = dng_xy_point(0.34588, 0.35875); break;
    case 14: white = dng_xy_point(0.37417, 0.37281); break;
    case 15: white = dng_xy_point(0.4091, 0.3943); break;
    case 16: white = dng_xy_point(0.44018, 0.40329); break;
    case 18: white = dng_xy_point(0.348483, 0.351747); break;
    case 19: white = dng_xy_point(0.310061, 0.31615); break;
    case 24: white = TemperatureToXY(3200.0, 0.0); break;
    default: white = D50_xy_coord(); break;
    }

    dng_urational x;
    dng_urational y;
    x.Set_real64(white.x);
    y.Set_real64(white.y);
    SetWhiteXY(x, y);
}

void dng_illuminant_data::SetWhiteXY(const dng_urational& x, const dng_urational& y)
{
    if (x.d == 0 || y.d == 0)
        ThrowBadFormat("Invalid x or y in dng_illuminant_data::SetWhiteXY");

    const real64 a = x.As_real64();
    const real64 b = y.As_real64();
    if (a < kMinXY || a > kMaxXY || b < kMinXY || b > kMaxXY)
        ThrowBadFormat("Out-of-range x or y in dng_illuminant_data::SetWhiteXY");

    fType = 0;
    fX = x;
    fY = y;
    fWhiteXY = XYZtoXY(XYtoXYZ(dng_xy_point(a, b)));
    fMinLambda.Clear();
    fLambdaSpacing.Clear();
    fSpectrumSamples.clear();
}

void dng_illuminant_data::SetSpectrum(const dng_urational& minLambda,
                                      const dng_urational& lambdaSpacing,
                                      const std::vector<dng_urational>& samples)
{
    if (!(minLambda.As_real64() > 0.0))
        ThrowProgramError("Invalid minLambda");
    if (!(lambdaSpacing.As_real64() > 0.0))
        ThrowProgramError("Invalid lambdaSpacing");
    if (samples.size() < kMinSpectrumSamples)
        ThrowProgramError("Too few spectral samples");
    if (samples.size() > kMaxSpectrumSamples)
        ThrowProgramError("Too many spectral samples");

    fType = 1;
    fX.Clear();
    fY.Clear();
    fMinLambda = minLambda;
    fLambdaSpacing = lambdaSpacing;
    fSpectrumSamples = samples;
    ComputeWhiteFromSpectrum();
}

void dng_illuminant_data::ComputeWhiteFromSpectrum()
{
    const real64 minLambda = fMinLambda.As_real64();
    const real64 spacing = fLambdaSpacing.As_real64();
    dng_piecewise_linear spectrum;
    for (size_t i = 0; i < fSpectrumSamples.size(); ++i)
        spectrum.Add(minLambda + (real64)i * spacing, fSpectrumSamples[i].As_real64());
    const real64 last = minLambda + (real64)(fSpectrumSamples.size() - 1) * spacing;

    // Beyond its ends the spectrum is held at its end values; each component
    // is then divided by its own observer sum, so a flat spectrum is white
    // at (1/3, 1/3).
    const real64(&observer)[kCIEObserverRows][3] = CIE1931Observer();
    real64 sum[3] = {0.0, 0.0, 0.0};
    real64 weight[3] = {0.0, 0.0, 0.0};
    for (uint32 row = 0; row < kCIEObserverRows; ++row)
    {
        const real64 lambda = (real64)(kCIEObserverFirstNM + row);
        const real64 value = spectrum.Evaluate(std::clamp(lambda, minLambda, last));
        for (uint32 k = 0; k < 3; ++k)
        {
            sum[k] += value * observer[row][k];
            weight[k] += observer[row][k];
        }
    }
    const dng_vector_3 xyz(sum[0] / weight[0], sum[1] / weight[1], sum[2] / weight[2]);
    // Written as a positive test so that NaN fails too.
    if (!(std::min({xyz[0], xyz[1], xyz[2]}) > 0.0))
        ThrowBadFormat("invalid spectrum-derived white point");
    fWhiteXY = XYZtoXY(xyz);
}

bool dng_illuminant_data::IsValid() const
{
    if (fType == 0)
    {
        if (fX.d == 0 || fY.d == 0)
            return false;
    }
    else if (fType == 1)
    {
        if (fMinLambda.d == 0 || fLambdaSpacing.d == 0)
            return false;
        if (fSpectrumSamples.size() < kMinSpectrumSamples ||
            fSpectrumSamples.size() > kMaxSpectrumSamples)
            return false;
    }
    else
    {
        return false;
    }
    return fWhiteXY.x > 0.0 && fWhiteXY.y > 0.0;
}

void dng_illuminant_data::Get(dng_stream& stream, uint32 tagCount)
{
    const uint16 type = stream.Get_uint16();
    if (type == 1)
    {
        const uint32 count = stream.Get_uint32();
        if (count < kMinSpectrumSamples || count > kMaxSpectrumSamples)
            ThrowBadFormat("invalid sample count for illuminant spectrum data");
        // count is at most 1000, so the sum cannot overflow.
        if (tagCount < kSpectrumHeaderBytes + 8 * count)
            ThrowBadFormat("tag count too small for illuminant spectrum data");
        const dng_urational minLambda = stream.TagValue_urational(kRationalType);
        const dng_urational spacing = stream.TagValue_urational(kRationalType);
        std::vector<dng_urational> samples(count);
        for (uint32 i = 0; i < count; i++)
            samples[i] = stream.TagValue_urational(kRationalType);
        SetSpectrum(minLambda, spacing, samples);
    }
    else if (type == 0)
    {
        if (tagCount < kXYPayloadBytes)
            ThrowBadFormat("tag count too small for illuminant xy data");
        const dng_urational x = stream.TagValue_urational(kRationalType);
        const dng_urational y = stream.TagValue_urational(kRationalType);
        SetWhiteXY(x, y);
    }
    else
    {
        ThrowBadFormat("Unrecognized illuminant data type");
    }
}

void dng_illuminant_data::Put(dng_stream& stream) const
{
    auto putRational = [&stream](const dng_urational& r) {
        stream.Put_uint32(r.n);
        stream.Put_uint32(r.d);
    };
    if (fType == 0)
    {
        stream.Put_uint16(0);
        putRational(fX);
        putRational(fY);
    }
    else if (fType == 1)
    {
        stream.Put_uint16(1);
        stream.Put_uint32((uint32)fSpectrumSamples.size());
        putRational(fMinLambda);
        putRational(fLambdaSpacing);
        for (const dng_urational& s : fSpectrumSamples)
            putRational(s);
    }
    else
    {
        ThrowProgramError("Invalid fType in dng_illuminant_data::Put");
    }
}

uint32 dng_illuminant_data::TagCount() const
{
    if (fType == 0)
        return kXYPayloadBytes;
    if (fType == 1)
        return kSpectrumHeaderBytes + 8 * (uint32)fSpectrumSamples.size();
    ThrowProgramError("Invalid fType in TagCount");
}

bool dng_illuminant_data::operator==(const dng_illuminant_data& o) const
{
    return fType == o.fType && fWhiteXY == o.fWhiteXY && fX == o.fX && fY == o.fY &&
           fMinLambda == o.fMinLambda && fLambdaSpacing == o.fLambdaSpacing &&
           fSpectrumSamples == o.fSpectrumSamples;
}

real64 dng_map_temp_func::Evaluate(real64 x) const { return std::min(1500.0 / x, 1.0); }

void CalculateTripleIlluminantWeights(const dng_xy_point& white,
                                      const dng_illuminant_data& illuminant1,
                                      const dng_illuminant_data& illuminant2,
                                      const dng_illuminant_data& illuminant3, real64& w1,
                                      real64& w2, real64& w3)
{
    const dng_map_temp_func mapTemp;

    real64 temp0, tint0;
    XYtoTemperature(white, temp0, tint0);
    const real64 f0 = mapTemp.Evaluate(temp0);

    const dng_illuminant_data* lights[3] = {&illuminant1, &illuminant2, &illuminant3};
    real64 r[3];
    for (int k = 0; k < 3; k++)
    {
        real64 temp, tint;
        XYtoTemperature(lights[k]->WhiteXY(), temp, tint);
        const real64 df = f0 - mapTemp.Evaluate(temp);
        const real64 dt = 0.005 * tint0 - 0.005 * tint;
        r[k] = 1.0 / ((df * df + dt * dt) + 1e-8);
    }

    const real64 rSum = r[0] + r[1] + r[2];
    real64 s[3];
    for (int k = 0; k < 3; k++)
    {
        const real64 rk = r[k] / rSum;
        s[k] = std::clamp(((3.0 - 2.0 * rk) * rk * rk - 0.02) * 1.0204081632653061, 0.0, 1.0);
    }

    const real64 sSum = s[0] + s[1] + s[2];
    w1 = s[0] / sSum;
    w2 = s[1] / sSum;
    w3 = std::max(1.0 - w1 - w2, 0.0);
}
