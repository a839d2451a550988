#include "vx_sdk/source/settings/vx_settings_types.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "dng/dng_exceptions.h"
#include "dng/dng_utils.h"
#include "vx_sdk/source/runtime/vx_config.h"
#include "vx_sdk/source/runtime/vx_white_balance.h"

// ---------------------------------------------------------------------------
// vx_tone_point_list

bool vx_tone_point_list::IsValid() const
{
    if (fCount < 2 || fCount > kMaxPoints)
        return false;
    for (uint32 i = 0; i < fCount; ++i)
    {
        const point& p = fPoints[i];
        if (p.fInput < 0 || p.fInput > kMaxCoord || p.fOutput < 0 || p.fOutput > kMaxCoord)
            return false;
        if (i > 0 && p.fInput <= fPoints[i - 1].fInput)
            return false;
    }
    return true;
}

bool vx_tone_point_list::IsDefault() const
{
    return fCount == 2 && fPoints[0].fInput == 0 && fPoints[0].fOutput == 0 &&
           fPoints[1].fInput == 255 && fPoints[1].fOutput == 255;
}

void vx_tone_point_list::SetDefault()
{
    SetEmpty();
    Add(0, 0);
    Add(255, 255);
}

bool vx_tone_point_list::Add(int32 input, int32 output)
{
    if (fCount >= kMaxPoints)
        return false;
    fPoints[fCount].fInput = input;
    fPoints[fCount].fOutput = output;
    ++fCount;
    return true;
}

bool vx_tone_point_list::operator==(const vx_tone_point_list& o) const
{
    if (fCount != o.fCount)
        return false;
    const uint32 n = Min_uint32(fCount, kMaxPoints);
    for (uint32 i = 0; i < n; ++i)
        if (!(fPoints[i] == o.fPoints[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// vx_curve

bool vx_curve::SomeValid() const
{
    for (const auto& l : fList)
        if (l.IsValid())
            return true;
    return false;
}

bool vx_curve::AllValid() const
{
    for (const auto& l : fList)
        if (!l.IsValid())
            return false;
    return true;
}

bool vx_curve::IsDefault() const
{
    for (const auto& l : fList)
        if (!l.IsDefault())
            return false;
    return true;
}

bool vx_curve::IsEmpty() const
{
    for (const auto& l : fList)
        if (l.fCount != 0)
            return false;
    return true;
}

void vx_curve::SetDefault()
{
    for (auto& l : fList)
        l.SetDefault();
}

void vx_curve::SetEmpty()
{
    for (auto& l : fList)
        l.SetEmpty();
}

bool vx_curve::operator==(const vx_curve& o) const
{
    for (uint32 i = 0; i < kCount; ++i)
        if (fList[i] != o.fList[i])
            return false;
    return true;
}

void MakeStandardToneCurve(vx_tone_curve& curve, uint32 which)
{
    curve.SetDefault();
    if (which == 0)
        return;
    if (which > 2)
        ThrowNotYetImplemented("MakeStandardToneCurve: user curve list");

    static const int32 kMedium[6][2] = {{0, 0},     {32, 22},   {64, 56},
                                        {128, 128}, {192, 196}, {255, 255}};
    static const int32 kStrong[6][2] = {{0, 0},     {32, 16},   {64, 50},
                                        {128, 128}, {192, 202}, {255, 255}};
    const int32(*pts)[2] = which == 1 ? kMedium : kStrong;

    vx_tone_point_list& master = curve.fList[vx_curve::kMaster];
    master.SetEmpty();
    for (uint32 i = 0; i < 6; ++i)
        master.Add(pts[i][0], pts[i][1]);
}

vx_tone_curve_ptr FindCommonToneCurve(const vx_tone_curve& curve)
{
    // Built once; read-only afterwards, so lookups need no lock.
    static const std::vector<vx_tone_curve_ptr> common = []
    {
        std::vector<vx_tone_curve_ptr> list;
        for (uint32 i = 0; i < 3; ++i)
        {
            auto c = std::make_shared<vx_tone_curve>();
            MakeStandardToneCurve(*c, i);
            list.push_back(c);
        }
        return list;
    }();
    for (const auto& c : common)
        if (*c == curve)
            return c;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Point colours

bool vx_range4::IsValid() const
{
    const real32 v[4] = {fLowerZero, fLowerFull, fUpperFull, fUpperZero};
    for (uint32 i = 0; i < 4; ++i)
    {
        if (!(v[i] >= 0.0f && v[i] <= 1.0f))
            return false;
        if (i > 0 && !(v[i] >= v[i - 1]))
            return false;
    }
    return true;
}

void vx_point_color_entry::GetFloats(real32 (&v)[20]) const
{
    v[0] = fSrcHue;
    v[1] = fSrcSat;
    v[2] = fSrcLum;
    v[3] = fHueShift;
    v[4] = fSatShift;
    v[5] = fLumShift;
    v[6] = fVariance;
    v[7] = fRangeAmount;
    const vx_range4* r[3] = {&fHueRange, &fSatRange, &fLumRange};
    for (uint32 i = 0; i < 3; ++i)
    {
        v[8 + i * 4] = r[i]->fLowerZero;
        v[9 + i * 4] = r[i]->fLowerFull;
        v[10 + i * 4] = r[i]->fUpperFull;
        v[11 + i * 4] = r[i]->fUpperZero;
    }
}

void vx_point_color_entry::SetFloats(const real32 (&v)[20])
{
    fSrcHue = v[0];
    fSrcSat = v[1];
    fSrcLum = v[2];
    fHueShift = v[3];
    fSatShift = v[4];
    fLumShift = v[5];
    fVariance = v[6];
    fRangeAmount = v[7];
    vx_range4* r[3] = {&fHueRange, &fSatRange, &fLumRange};
    for (uint32 i = 0; i < 3; ++i)
    {
        r[i]->fLowerZero = v[8 + i * 4];
        r[i]->fLowerFull = v[9 + i * 4];
        r[i]->fUpperFull = v[10 + i * 4];
        r[i]->fUpperZero = v[11 + i * 4];
    }
}

static bool InRange(real32 v, real32 lo, real32 hi)
{
    return v >= lo && v <= hi;
}

// sRGB encoding of a linear value (the standard piecewise form).
static real64 GammaEncode_sRGB(real64 x)
{
    if (x <= 0.0031308)
        return x * 12.92;
    return 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}

bool vx_point_color_list::IsValidEntry(const vx_point_color_entry& e)
{
    if (!InRange(e.fSrcHue, 0.0f, 6.0f) || !InRange(e.fSrcSat, 0.0f, 1.0f) ||
        !InRange(e.fSrcLum, 0.0f, 1.0f))
        return false;
    if (!InRange(e.fHueShift, -1.0f, 1.0f) || !InRange(e.fSatShift, -1.0f, 1.0f) ||
        !InRange(e.fLumShift, -1.0f, 1.0f) || !InRange(e.fVariance, -1.0f, 1.0f))
        return false;
    if (!InRange(e.fRangeAmount, 0.0f, 1.0f))
        return false;
    if (!e.fHueRange.IsValid() || !e.fSatRange.IsValid() || !e.fLumRange.IsValid())
        return false;
    if (!(e.fSrcSat >= e.fSatRange.fLowerFull && e.fSrcSat <= e.fSatRange.fUpperFull))
        return false;
    const real64 lum = GammaEncode_sRGB(e.fSrcLum);
    return lum >= e.fLumRange.fLowerFull && lum <= e.fLumRange.fUpperFull;
}

bool vx_point_color_list::EntriesEqual(const vx_point_color_entry& a, const vx_point_color_entry& b)
{
    return a.fSrcHue == b.fSrcHue && a.fSrcSat == b.fSrcSat && a.fSrcLum == b.fSrcLum &&
           a.fHueShift == b.fHueShift && a.fSatShift == b.fSatShift && a.fLumShift == b.fLumShift &&
           a.fVariance == b.fVariance && a.fRangeAmount == b.fRangeAmount &&
           a.fHueRange == b.fHueRange && a.fSatRange == b.fSatRange && a.fLumRange == b.fLumRange;
}

void vx_point_color_list::Add(const vx_point_color_entry& e)
{
    if (!IsValidEntry(e))
        return;
    fEntries.push_back(e);
    fPresent = 1;
}

void vx_point_color_list::Clear()
{
    fEntries.clear();
    fPresent = 1;
}

static bool NearZero(real32 v)
{
    return std::fabs(v) <= 1e-9;
}

static bool EntryNeutral(const vx_point_color_entry& e)
{
    return NearZero(e.fHueShift) && NearZero(e.fSatShift) && NearZero(e.fLumShift) &&
           NearZero(e.fVariance);
}

void vx_point_color_list::ScaleEntry(uint32 index, real64 amount)
{
    vx_point_color_entry& e = fEntries[index];
    if (EntryNeutral(e))
        return;
    for (real32* v : {&e.fHueShift, &e.fSatShift, &e.fLumShift, &e.fVariance})
        *v = (real32)Pin_real64(fLowerLimit, *v * amount, fUpperLimit);
}

bool vx_point_color_list::IsValid() const
{
    if (fPresent != 1)
        return false;
    for (const auto& e : fEntries)
        if (!IsValidEntry(e))
            return false;
    return true;
}

bool vx_point_color_list::IsNeutral() const
{
    for (const auto& e : fEntries)
        if (!EntryNeutral(e))
            return false;
    return true;
}

bool vx_point_color_list::operator==(const vx_point_color_list& o) const
{
    if (fEntries.size() != o.fEntries.size())
        return false;
    for (size_t i = 0; i < fEntries.size(); ++i)
        if (!EntriesEqual(fEntries[i], o.fEntries[i]))
            return false;
    return true;
}

bool vx_point_color_list::SharedListsEqual(const std::shared_ptr<const vx_point_color_list>& a,
                                           const std::shared_ptr<const vx_point_color_list>& b)
{
    if (a == b)
        return true;
    return a && b && *a == *b;
}

// ---------------------------------------------------------------------------
// White-balance names

static const char* const kWhiteBalanceNames[10] = {"As Shot", "Auto",     "Daylight",    "Cloudy",
                                                   "Shade",   "Tungsten", "Fluorescent", "Flash",
                                                   "Custom",  "As Shot"};

const char* WhiteBalanceModeName(int32 mode)
{
    if (mode < 0 || mode > 9)
        return nullptr;
    return kWhiteBalanceNames[mode];
}

int32 WhiteBalanceModeFromName(const char* name)
{
    if (!name)
        return kWB_NotGiven;
    for (int32 m = 0; m <= 8; ++m)
        if (std::strcmp(name, kWhiteBalanceNames[m]) == 0)
            return m;
    return kWB_NotGiven;
}

dng_xy_point StandardIlluminantWhiteXY(int32 mode)
{
    static const dng_xy_point kPresets[6] = {{0.3324, 0.3474}, {0.3127, 0.3290}, {0.2990, 0.3149},
                                             {0.4476, 0.4074}, {0.3956, 0.4013}, {0.3324, 0.3408}};
    if (mode < kWB_Daylight || mode > kWB_Flash)
        return dng_xy_point();
    return QuantizeWhiteBalanceXY(false, kPresets[mode - kWB_Daylight]);
}

// ---------------------------------------------------------------------------
// Size request

void InitSizeRequest(vx_size_request& request)
{
    request = vx_size_request();
}

void NormalizeSizeRequest(vx_size_request& r)
{
    NormalizeSizeRequest(r, gVXConfig ? gVXConfig->fMaxPixels : vx_config().fMaxPixels);
}

void NormalizeSizeRequest(vx_size_request& r, uint64 maxPixels)
{
    if (r.fMode >= 6)
        r.fMode = 0;
    if (r.fSizeUnit < 1 || r.fSizeUnit > 3)
        r.fSizeUnit = 1;
    if (r.fResolutionUnit != 2 && r.fResolutionUnit != 3)
        r.fResolutionUnit = 2;

    // NaN fails every comparison; treat it like "not given".
    if (!(r.fResolution > 0.0))
        r.fResolution = 300.0;
    else
        r.fResolution = Pin_real64(1.0, r.fResolution, 999.0);

    if (r.fPixelCount == 0)
        r.fPixelCount = 5000000;
    else
        r.fPixelCount = Max_uint64(1, Min_uint64(r.fPixelCount, Max_uint64(1, maxPixels)));

    if (!(r.fPercentage > 0.0))
        r.fPercentage = 100.0;
    else
        r.fPercentage = Pin_real64(1.0, r.fPercentage, 999.9);

    real64 minEdge = 1.0;
    real64 maxEdge = 65000.0;
    if (r.fSizeUnit != 1)
    {
        real64 perUnit = r.fResolution;
        if (r.fSizeUnit == 2 && r.fResolutionUnit == 3)
            perUnit *= 2.54;
        else if (r.fSizeUnit == 3 && r.fResolutionUnit == 2)
            perUnit /= 2.54;
        minEdge = 1.0 / perUnit;
        maxEdge = Min_real64(65000.0 / perUnit, 999.999);
    }

    if (!(r.fValue1 > 0.0))
        r.fValue1 = 1000.0;
    r.fValue1 = Pin_real64(minEdge, r.fValue1, maxEdge);
    if (!(r.fValue2 > 0.0))
        r.fValue2 = r.fValue1;
    r.fValue2 = Pin_real64(minEdge, r.fValue2, maxEdge);

    if (r.fSizeUnit == 1)
    {
        r.fValue1 = (real64)Floor_uint32(r.fValue1 + 0.5);
        r.fValue2 = (real64)Floor_uint32(r.fValue2 + 0.5);
    }

    if (r.fMode == 2 || r.fMode == 3)
        r.fValue2 = r.fValue1;
}

bool vx_size_request::operator==(const vx_size_request& o) const
{
    if (fResize != o.fResize || fBestQuality != o.fBestQuality || fSizeUnit != o.fSizeUnit ||
        fResolution != o.fResolution || fResolutionUnit != o.fResolutionUnit)
        return false;
    if (!fResize)
        return true;
    if (fDontEnlarge != o.fDontEnlarge || fMode != o.fMode)
        return false;
    if (fMode == 5)
    {
        if (fPercentage != o.fPercentage)
            return false;
    }
    else if (fMode == 4)
    {
        if (fPixelCount != o.fPixelCount)
            return false;
    }
    else
    {
        if (fValue1 != o.fValue1)
            return false;
        if ((fMode == 0 || fMode == 1) && fValue2 != o.fValue2)
            return false;
    }
    return fReserved == o.fReserved;
}
