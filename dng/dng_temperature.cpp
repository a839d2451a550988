// Temperature and tint through the black-body isotemperature lines of the
// CIE 1960 uv diagram (reciprocal megakelvin, locus u, v, line slope dv/du).

#include "dng/dng_temperature.h"

#include <cmath>

namespace {

struct iso_line
{
    real64 mired;
    real64 u;
    real64 v;
    real64 slope;
};

constexpr iso_line kIsoLines[] = {
    {0, 0.18006, 0.26352, -0.24341},    {10, 0.18066, 0.26589, -0.25479},
    {20, 0.18133, 0.26846, -0.26876},   {30, 0.18208, 0.27119, -0.28539},
    {40, 0.18293, 0.27407, -0.30470},   {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},   {70, 0.18611, 0.28342, -0.37915},
    {80, 0.18740, 0.28668, -0.40955},   {90, 0.18880, 0.28997, -0.44278},
    {100, 0.19032, 0.29326, -0.47888},  {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471},  {175, 0.20525, 0.31647, -0.84901},
    {200, 0.21142, 0.32312, -1.0182},   {225, 0.21807, 0.32909, -1.2168},
    {250, 0.22511, 0.33439, -1.4512},   {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},   {325, 0.24792, 0.34655, -2.4681},
    {350, 0.25591, 0.34951, -2.9641},   {375, 0.26400, 0.35200, -3.5814},
    {400, 0.27218, 0.35407, -4.3633},   {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},   {475, 0.29685, 0.35823, -8.5955},
    {500, 0.30505, 0.35907, -11.324},   {525, 0.31320, 0.35968, -15.628},
    {550, 0.32129, 0.36011, -23.325},   {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};

constexpr int kLineCount = int(sizeof(kIsoLines) / sizeof(kIsoLines[0]));

constexpr real64 kMinMired = 1.0e6 / kMaxTemperature;
constexpr real64 kMaxMired = 1.0e6 / kMinTemperature;

struct uv
{
    real64 u;
    real64 v;
};

// The line through the locus at fraction f between lines i - 1 and i; the
// direction is not normalised (only its sign and slope matter until the
// tint is measured).
struct line_at
{
    uv point;
    uv dir;
};

uv Direction(int i)
{
    const real64 len = std::sqrt(1.0 + kIsoLines[i].slope * kIsoLines[i].slope);
    return {1.0 / len, kIsoLines[i].slope / len};
}

line_at Interpolate(int i, real64 f)
{
    const iso_line& a = kIsoLines[i - 1];
    const iso_line& b = kIsoLines[i];
    const uv da = Direction(i - 1);
    const uv db = Direction(i);
    return {{a.u + f * (b.u - a.u), a.v + f * (b.v - a.v)},
            {da.u + f * (db.u - da.u), da.v + f * (db.v - da.v)}};
}

// Which side of a line a point lies on (sign) and how far (scaled).
real64 Side(const line_at& line, const uv& p)
{
    return line.dir.u * (p.v - line.point.v) - line.dir.v * (p.u - line.point.u);
}

real64 Tint(const line_at& line, const uv& p)
{
    const real64 len = std::hypot(line.dir.u, line.dir.v);
    return ((p.u - line.point.u) * line.dir.u + (p.v - line.point.v) * line.dir.v) / len *
           kTintScale;
}

line_at LineAtMired(real64 mired)
{
    int i = 1;
    while (i < kLineCount - 1 && kIsoLines[i].mired < mired)
        i++;
    const real64 f =
        (mired - kIsoLines[i - 1].mired) / (kIsoLines[i].mired - kIsoLines[i - 1].mired);
    return Interpolate(i, f);
}

real64 MiredAt(int i, real64 f)
{
    return kIsoLines[i - 1].mired + f * (kIsoLines[i].mired - kIsoLines[i - 1].mired);
}

} // namespace

void XYtoTemperature(const dng_xy_point& white, real64& temperature, real64& tint)
{
    // Guards the uv conversion against degenerate inputs.
    const dng_vector_3 xyz = XYtoXYZ(white);
    const real64 x = xyz[0] / (xyz[0] + xyz[1] + xyz[2]);
    const real64 y = xyz[1] / (xyz[0] + xyz[1] + xyz[2]);
    const real64 denom = -2.0 * x + 12.0 * y + 3.0;
    const uv p{4.0 * x / denom, 6.0 * y / denom};

    // Points between two lines lie on opposite sides of them; the first
    // such pair brackets the white.
    real64 prev = Side(Interpolate(1, 0.0), p);
    int bracket = 0;
    for (int i = 1; i < kLineCount; i++)
    {
        const real64 cur = Side(Interpolate(i, 1.0), p);
        if ((prev > 0.0) != (cur > 0.0) || cur == 0.0)
        {
            bracket = i;
            break;
        }
        prev = cur;
    }

    real64 mired;
    line_at line;
    if (bracket == 0)
    {
        // Beyond one end of the table: the side of line 0 tells which.
        const line_at first = Interpolate(1, 0.0);
        const real64 farSide = Side(first, {kIsoLines[kLineCount - 1].u, kIsoLines[kLineCount - 1].v});
        if ((Side(first, p) > 0.0) == (farSide > 0.0))
        {
            mired = kIsoLines[kLineCount - 1].mired;
            line = Interpolate(kLineCount - 1, 1.0);
        }
        else
        {
            mired = 0.0;
            line = first;
        }
    }
    else
    {
        // The interpolated line through the white: Side is continuous in f
        // and changes sign over [0, 1], so bisection converges.
        real64 lo = 0.0;
        real64 hi = 1.0;
        const bool loPositive = Side(Interpolate(bracket, lo), p) > 0.0;
        for (int k = 0; k < 64; k++)
        {
            const real64 mid = 0.5 * (lo + hi);
            if ((Side(Interpolate(bracket, mid), p) > 0.0) == loPositive)
                lo = mid;
            else
                hi = mid;
        }
        const real64 f = 0.5 * (lo + hi);
        mired = MiredAt(bracket, f);
        line = Interpolate(bracket, f);
    }

    if (mired < kMinMired)
        mired = kMinMired;
    temperature = 1.0e6 / mired;
    tint = Tint(line, p);
}

dng_xy_point TemperatureToXY(real64 temperature, real64 tint)
{
    real64 mired = 1.0e6 / temperature;
    if (!(mired >= kMinMired))
        mired = kMinMired;
    if (mired > kMaxMired)
        mired = kMaxMired;

    const line_at line = LineAtMired(mired);
    const real64 len = std::hypot(line.dir.u, line.dir.v);
    const real64 offset = tint / kTintScale;
    const real64 u = line.point.u + offset * line.dir.u / len;
    const real64 v = line.point.v + offset * line.dir.v / len;

    const real64 denom = 2.0 * u - 8.0 * v + 4.0;
    return dng_xy_point(3.0 * u / denom, 2.0 * v / denom);
}
