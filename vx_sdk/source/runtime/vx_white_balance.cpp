#include "vx_sdk/source/runtime/vx_white_balance.h"

#include <algorithm>
#include <cmath>

#include "dng/dng_1d_function.h"
#include "dng/dng_color_space.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_matrix.h"
#include "dng/dng_temperature.h"
#include "dng/dng_utils.h"

namespace
{

// Clamping happens before any conversion so that every xy stays within the
// range the sliders can show.
void ClampedTemperatureTint(const dng_xy_point& xy, real64& temperature, real64& tint)
{
    XYtoTemperature(xy, temperature, tint);
    temperature = Pin_real64(kWhiteBalanceMinTemperature, temperature, kWhiteBalanceMaxTemperature);
    tint = Pin_real64(kWhiteBalanceMinTint, tint, kWhiteBalanceMaxTint);
}

// The hexcone conversion with the hue in sixths.
void HSVToRGB(real64 h, real64 s, real64 v, real64& r, real64& g, real64& b)
{
    if (!std::isfinite(h))
        Throw_dng_error(dng_error_unknown, nullptr, "Unexpected NaN or Inf");
    if (s <= 0.0)
    {
        r = g = b = v;
        return;
    }
    const int32 sector = (int32)std::floor(h);
    const real64 f = h - (real64)sector;
    const real64 p = v * (1.0 - s);
    const real64 q = v * (1.0 - s * f);
    const real64 t = v * (1.0 - s * (1.0 - f));
    switch (((sector % 6) + 6) % 6)
    {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
}

}  // namespace

int32 TemperatureToSliderPosition(real64 temperature)
{
    const real64 k = (real64)Round_int32(temperature);
    real64 p;
    if (k <= 2000.0)
        p = 0.0;
    else if (k <= 7900.0)
        p = (k - 2000.0) / 50.0;
    else if (k <= 10000.0)
        p = (k - 7900.0) / 100.0 + 118.0;
    else if (k <= 17000.0)
        p = (k - 10000.0) / 250.0 + 139.0;
    else if (k <= 50000.0)
        p = (k - 17000.0) / 1000.0 + 167.0;
    else
        p = 200.0;
    return Round_int32(p);
}

real64 SliderPositionToTemperature(int32 position)
{
    const real64 p = (real64)position;
    if (position <= 118)
        return 2000.0 + 50.0 * p;
    if (position <= 139)
        return 7900.0 + 100.0 * (p - 118.0);
    if (position <= 167)
        return 10000.0 + 250.0 * (p - 139.0);
    return 50000.0 + 1000.0 * (p - 200.0);
}

real64 LocalAmountToTemperature(real64 amount)
{
    const real64 t = Pin_real64(-1.0, amount / 100.0, 1.0);
    return 50000.0 / ((3.0 * t - 12.0) * t + 10.0);
}

real64 TemperatureToLocalAmount(real64 temperature)
{
    const real64 v = Pin_real64(1.0, 50000.0 / temperature, 25.0);
    const real64 a = (12.0 - std::sqrt(144.0 - 12.0 * (10.0 - v))) / 6.0 * 100.0;
    return Pin_real64(-100.0, a, 100.0);
}

real64 LocalAmountToTint(real64 amount)
{
    const real64 t = Pin_real64(-1.0, amount / 100.0, 1.0);
    const real64 s = 0.5 * t * (1.0 + std::fabs(t));
    return (-kLocalTintOrigin * s + 150.0) * s + kLocalTintOrigin;
}

real64 TintToLocalAmount(real64 tint)
{
    const real64 x = Pin_real64(kWhiteBalanceMinTint, tint, kWhiteBalanceMaxTint);
    const real64 s =
        (std::sqrt((kLocalTintOrigin - x) * 38.25186 + 22500.0) - 150.0) / -19.12593;
    if (s > 0.0)
        return 50.0 * (std::sqrt(8.0 * s + 1.0) - 1.0);
    if (s < 0.0)
        return -50.0 * (std::sqrt(1.0 - 8.0 * s) - 1.0);
    return 0.0;
}

real64 RelativeLocalAmount(real64 a, real64 r)
{
    if (a == r)
        return 0.0;
    if (r == 0.0)
        return a;
    if (a < r)
        return (a + 100.0) / (r + 100.0) * 100.0 - 100.0;
    return (a - r) / (100.0 - r) * 100.0;
}

int32 CombineLocalAmount(real64 relative, real64 r)
{
    if (relative == 0.0)
        return Round_int32(r);
    const real64 c = Pin_real64(-100.0, relative, 100.0);
    if (r == 0.0)
        return Round_int32(c);
    if (c < 0.0)
        return Round_int32((r + 100.0) * (c + 100.0) / 100.0 - 100.0);
    return Round_int32((100.0 - r) * c / 100.0 + r);
}

void XYToLocalAmounts(const dng_xy_point& xy, int32& temperatureAmount, int32& tintAmount)
{
    real64 temperature;
    real64 tint;
    ClampedTemperatureTint(xy, temperature, tint);
    temperatureAmount = Round_int32(TemperatureToLocalAmount(temperature));
    tintAmount = Round_int32(TintToLocalAmount(tint));
}

void XYToTemperatureTint(const dng_xy_point& xy, int32& temperature, int32& tint, bool local,
                         const dng_xy_point& reference)
{
    real64 t;
    real64 n;
    ClampedTemperatureTint(xy, t, n);
    if (!local)
    {
        temperature = (int32)(t + 0.5);
        tint = Round_int32(n);
        return;
    }
    int32 refTemperature;
    int32 refTint;
    XYToLocalAmounts(reference, refTemperature, refTint);
    const int32 amountTemperature = Round_int32(TemperatureToLocalAmount(t));
    const int32 amountTint = Round_int32(TintToLocalAmount(n));
    temperature = Pin_int32(
        -100, Round_int32(RelativeLocalAmount(amountTemperature, refTemperature)), 100);
    tint = Pin_int32(-100, Round_int32(RelativeLocalAmount(amountTint, refTint)), 100);
}

dng_xy_point TemperatureTintToXY(real64 temperature, real64 tint, bool local,
                                 const dng_xy_point& reference)
{
    if (!local)
    {
        return TemperatureToXY(
            Pin_real64(kWhiteBalanceMinTemperature, temperature, kWhiteBalanceMaxTemperature),
            Pin_real64(kWhiteBalanceMinTint, tint, kWhiteBalanceMaxTint));
    }
    if (temperature == 0.0 && tint == 0.0)
        return reference;
    int32 refTemperature;
    int32 refTint;
    XYToLocalAmounts(reference, refTemperature, refTint);
    const int32 amountTemperature = CombineLocalAmount(temperature, refTemperature);
    const int32 amountTint = CombineLocalAmount(tint, refTint);
    return TemperatureToXY(LocalAmountToTemperature(amountTemperature),
                           LocalAmountToTint(amountTint));
}

dng_xy_point QuantizeWhiteBalanceXY(bool local, const dng_xy_point& xy)
{
    const dng_xy_point d50 = D50_xy_coord();
    int32 temperature;
    int32 tint;
    XYToTemperatureTint(xy, temperature, tint, local, d50);
    if (!local)
        temperature =
            Round_int32(SliderPositionToTemperature(TemperatureToSliderPosition(temperature)));
    return TemperatureTintToXY(temperature, tint, local, d50);
}

dng_xy_point QuantizeTemperatureTint(real64 temperature, real64 tint)
{
    return QuantizeWhiteBalanceXY(false, TemperatureToXY(temperature, tint));
}

void InitColorRecord(vx_color_record& record)
{
    record = vx_color_record();
}

void ColorRecordFromHSV(vx_color_record& record, int32 flag, real64 hue, real64 saturation,
                        real64 brightness, real64 mix)
{
    InitColorRecord(record);

    // The hue is limited in single precision so the last sector never wraps
    // round to red.
    if (!std::isfinite(hue))
        Throw_dng_error(dng_error_unknown, nullptr, "Unexpected NaN or Inf");
    const real32 h = std::min(std::max((real32)(6.0 * hue), 0.0f), 5.99999f);
    const real64 s = Pin_real64(0.0, saturation, 1.0);
    const real64 v = Pin_real64(0.0, brightness, 1.0);

    real64 rgb[3];
    HSVToRGB(h, s, v, rgb[0], rgb[1], rgb[2]);

    const dng_1d_function& gamma = dng_function_GammaEncode_sRGB::Get();
    dng_vector linear(3);
    for (uint32 i = 0; i < 3; ++i)
        linear[i] = Pin_real64(gamma.EvaluateInverse(Pin_real64(rgb[i])));

    const dng_matrix toProPhoto =
        dng_space_ProPhoto::Get().MatrixFromPCS() * dng_space_sRGB::Get().MatrixToPCS();
    const dng_vector pro = toProPhoto * linear;

    record.fRed = (real32)Pin_real64(pro[0]);
    record.fGreen = (real32)Pin_real64(pro[1]);
    record.fBlue = (real32)Pin_real64(pro[2]);

    const real32 y = (295.0f * record.fRed + 729.0f * record.fGreen + 0.0f * record.fBlue) / 1024.0f;
    const real32 u = (real32)mix;
    record.fWeight1 = std::min(std::max(u + (1.0f - u) * (0.7f - 0.3f * y), 0.0f), 1.0f);
    record.fWeight2 = std::min(std::max(u + (1.0f - u) * y, 0.0f), 1.0f);
    record.fFlag = (uint8)(flag & 0xFF);
}
