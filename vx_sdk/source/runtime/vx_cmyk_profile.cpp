#include "vx_sdk/source/runtime/vx_cmyk_profile.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <cmath>
#include <cstring>
#include <vector>

// The profile is computed from a small halftone print model instead of being
// measured: solid inks on the paper as CIELAB values typical of a coated web
// press, a tone-value increase of 20 % at mid-tones, Demichel mixing of the
// sixteen overprints with a Yule-Nielsen factor of 2, and overprints formed as
// products of the single inks' reflectance factors. The device-to-PCS tables
// sample the model; the PCS-to-device tables invert it with a grey-component
// replacement and a total ink limit of 300 %.

namespace {

// ---------------------------------------------------------------------------
// Layout

constexpr uint32 kHeaderSize = 128;
constexpr uint32 kTagCount = 10;
constexpr uint32 kTagTableSize = 4 + 12 * kTagCount;

constexpr uint32 kA2BGrid = 9;      // per ink
constexpr uint32 kA2BCurve = 256;   // entries of the input and output curves
constexpr uint32 kB2AGrid = 33;     // per PCS channel
constexpr uint32 kGamutGrid = 32;

constexpr const char kDescription[] = "Velvane Coated Web Offset CMYK";
constexpr const char kCopyright[] =
    "Copyright Velvane developers. Computed from a halftone print model; free to embed in files.";

constexpr uint32 Pad4(uint32 n) { return (n + 3) & ~3u; }
constexpr uint32 Pow(uint32 b, uint32 e) { return e == 0 ? 1 : b * Pow(b, e - 1); }

constexpr uint32 kDescChars = sizeof(kDescription);  // with the terminating zero
constexpr uint32 kDescSize = 12 + kDescChars + 8 + 2 * kDescChars + 3 + 67;
constexpr uint32 kCprtSize = 8 + sizeof(kCopyright);
constexpr uint32 kWtptSize = 20;
constexpr uint32 kA2BSize = 52 + 2 * (4 * kA2BCurve + Pow(kA2BGrid, 4) * 3 + 3 * kA2BCurve);
constexpr uint32 kB2ASize = 48 + 3 * 256 + Pow(kB2AGrid, 3) * 4 + 4 * 256;
constexpr uint32 kGamutSize = 48 + 3 * 256 + Pow(kGamutGrid, 3) * 1 + 1 * 256;

constexpr uint32 kTotalSize = kHeaderSize + kTagTableSize + Pad4(kDescSize) + Pad4(kCprtSize) +
                              Pad4(kWtptSize) + 2 * Pad4(kA2BSize) + 3 * Pad4(kB2ASize) +
                              Pad4(kGamutSize);
static_assert(kTotalSize == kBuiltInCMYKProfileSize, "profile layout does not add up");

// ---------------------------------------------------------------------------
// Colour arithmetic (D50)

constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

struct lab
{
    double L, a, b;
};

double LabF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double LabFInverse(double f)
{
    constexpr double k = 24389.0 / 27.0;
    double t = f * f * f;
    return t > 216.0 / 24389.0 ? t : (116.0 * f - 16.0) / k;
}

// Lab of a colour given as factors of the reference white, channel by channel.
lab LabFromRelative(const double r[3])
{
    double fx = LabF(r[0]), fy = LabF(r[1]), fz = LabF(r[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

void RelativeFromLab(const lab& c, double r[3])
{
    double fy = (c.L + 16.0) / 116.0;
    r[0] = LabFInverse(fy + c.a / 500.0);
    r[1] = LabFInverse(fy);
    r[2] = LabFInverse(fy - c.b / 200.0);
}

double DeltaE(const lab& p, const lab& q)
{
    return std::sqrt((p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// ---------------------------------------------------------------------------
// The press

constexpr lab kPaper = {92.0, 0.0, -1.5};
constexpr lab kSolids[4] = {{56.0, -36.0, -49.0}, {48.0, 73.0, -4.0}, {88.0, -5.0, 90.0}, {17.0, 0.5, 0.5}};
constexpr double kToneValueIncrease = 0.8;  // 20 % at a 50 % tint
constexpr double kTotalInkLimit = 3.0;

class print_model
{
public:
    print_model()
    {
        double paper[3];
        RelativeFromLab(kPaper, paper);
        for (int i = 0; i < 3; ++i)
            fPaperXYZ[i] = paper[i] * kD50[i];
        double solid[4][3];
        for (int ink = 0; ink < 4; ++ink)
        {
            RelativeFromLab(kSolids[ink], solid[ink]);
            for (int ch = 0; ch < 3; ++ch)
                solid[ink][ch] /= paper[ch];
        }
        for (int combo = 0; combo < 16; ++combo)
            for (int ch = 0; ch < 3; ++ch)
            {
                double r = 1.0;
                for (int ink = 0; ink < 4; ++ink)
                    if (combo & (1 << ink))
                        r *= solid[ink][ch];
                fPrimary[combo][ch] = std::sqrt(r);
            }
        // The richest black within the ink limit anchors black-point scaling.
        const double black[4] = {2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0};
        double r[3];
        Reflectance(black, r);
        fBlack = r[1];
    }

    // Factors of the paper, per channel, for ink amounts in [0, 1].
    void Reflectance(const double ink[4], double r[3]) const
    {
        double a[4];
        for (int i = 0; i < 4; ++i)
        {
            double v = std::clamp(ink[i], 0.0, 1.0);
            a[i] = v + kToneValueIncrease * v * (1.0 - v);
        }
        double sum[3] = {0.0, 0.0, 0.0};
        for (int combo = 0; combo < 16; ++combo)
        {
            double w = 1.0;
            for (int i = 0; i < 4; ++i)
                w *= (combo & (1 << i)) ? a[i] : 1.0 - a[i];
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += w * fPrimary[combo][ch];
        }
        for (int ch = 0; ch < 3; ++ch)
            r[ch] = sum[ch] * sum[ch];
    }

    // Media-relative colorimetric PCS value of the inks.
    lab Colorimetric(const double ink[4]) const
    {
        double r[3];
        Reflectance(ink, r);
        return LabFromRelative(r);
    }

    // The perceptual PCS value: media-relative, then the press's black
    // stretched to the PCS black.
    lab Perceptual(const double ink[4]) const
    {
        double r[3];
        Reflectance(ink, r);
        for (double& v : r)
            v = std::max(0.0, (v - fBlack) / (1.0 - fBlack));
        return LabFromRelative(r);
    }

    // The media-relative value that a perceptual PCS value stands for.
    lab FromPerceptual(const lab& pcs) const
    {
        double r[3];
        RelativeFromLab(pcs, r);
        for (double& v : r)
            v = fBlack + std::max(0.0, v) * (1.0 - fBlack);
        return LabFromRelative(r);
    }

    const double* PaperXYZ() const { return fPaperXYZ; }

private:
    double fPrimary[16][3];
    double fPaperXYZ[3];
    double fBlack = 0.0;
};

// Solves A x = g for a 4x4 system by elimination with partial pivoting;
// false when singular.
bool Solve4(double A[4][4], double g[4], double x[4])
{
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(A[row][col]) > std::fabs(A[pivot][col]))
                pivot = row;
        if (std::fabs(A[pivot][col]) < 1e-300)
            return false;
        if (pivot != col)
        {
            for (int c = 0; c < 4; ++c)
                std::swap(A[pivot][c], A[col][c]);
            std::swap(g[pivot], g[col]);
        }
        for (int row = col + 1; row < 4; ++row)
        {
            const double f = A[row][col] / A[col][col];
            for (int c = col; c < 4; ++c)
                A[row][c] -= f * A[col][c];
            g[row] -= f * g[col];
        }
    }
    for (int row = 3; row >= 0; --row)
    {
        double v = g[row];
        for (int c = row + 1; c < 4; ++c)
            v -= A[row][c] * x[c];
        x[row] = v / A[row][row];
    }
    return true;
}

// The black the separation prefers for a target (grey-component
// replacement): none for light colours, rising with darkness, less for
// colourful ones.
double PreferredBlack(const lab& target)
{
    const double darkness = 1.0 - std::clamp(target.L, 0.0, 100.0) / 100.0;
    const double chroma = std::sqrt(target.a * target.a + target.b * target.b);
    return std::clamp((darkness - 0.25) / 0.75, 0.0, 1.0) * std::clamp(1.0 - chroma / 60.0, 0.0, 1.0);
}

// How strongly the search keeps black near the preferred amount and the
// inks within the limit, in delta E per unit of ink. Small against the
// colour's own slope (tens of delta E per unit), so a colour the press can
// print is matched exactly and only the choice among matching inks follows
// the preference.
constexpr double kBlackPreferenceWeight = 2.0;
constexpr double kInkLimitWeight = 60.0;
// Colours the press cannot print are mapped to the nearest printable one
// with lightness counted more than hue and chroma, so that neighbouring
// nodes outside the gamut land on neighbouring printable colours and the
// table interpolates smoothly across the gamut's edge.
// Ink below this amount that improves the colour by less than this delta E
// is dropped.
constexpr double kTraceInk = 0.05;
constexpr double kTraceGain = 0.5;
constexpr double kLightnessWeight = 1.0;

// The residuals the separation minimises: the colour difference, the black
// away from its preferred amount, and ink beyond the limit.
struct separation_problem
{
    const print_model& model;
    lab target;
    double preferredBlack;

    void Residuals(const double ink[4], double r[5]) const
    {
        const lab f = model.Colorimetric(ink);
        r[0] = kLightnessWeight * (f.L - target.L);
        r[1] = f.a - target.a;
        r[2] = f.b - target.b;
        r[3] = kBlackPreferenceWeight * (ink[3] - preferredBlack);
        const double total = ink[0] + ink[1] + ink[2] + ink[3];
        r[4] = total > kTotalInkLimit ? kInkLimitWeight * (total - kTotalInkLimit) : 0.0;
    }
    static double Cost(const double r[5]) { return r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3] + r[4] * r[4]; }
    static double ColourError(const double r[5])
    {
        const double dL = r[0] / kLightnessWeight;
        return std::sqrt(dL * dL + r[1] * r[1] + r[2] * r[2]);
    }
};

// Ink amounts for a media-relative target: a damped least-squares search
// over all four inks at once (amounts within [0, 1]), starting from `ink`
// (the neighbouring node's answer). Black is free, so dark and colourful
// targets get the black they need rather than a fixed amount chosen first.
// Returns the colour difference left.
double Separate(const print_model& model, const lab& target, double ink[4])
{
    const separation_problem problem{model, target, PreferredBlack(target)};
    double r[5];
    problem.Residuals(ink, r);
    double cost = separation_problem::Cost(r);
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 60; ++iteration)
    {
        double J[5][4];
        for (int j = 0; j < 4; ++j)
        {
            const double step = ink[j] > 0.5 ? -1e-5 : 1e-5;
            double probe[4] = {ink[0], ink[1], ink[2], ink[3]};
            probe[j] += step;
            double rp[5];
            problem.Residuals(probe, rp);
            for (int i = 0; i < 5; ++i)
                J[i][j] = (rp[i] - r[i]) / step;
        }
        double A[4][4], grad[4];
        for (int a = 0; a < 4; ++a)
        {
            grad[a] = 0.0;
            for (int i = 0; i < 5; ++i)
                grad[a] -= J[i][a] * r[i];
            for (int b = 0; b < 4; ++b)
            {
                A[a][b] = 0.0;
                for (int i = 0; i < 5; ++i)
                    A[a][b] += J[i][a] * J[i][b];
            }
        }
        // An ink held at 0 or 1 that the descent would push further out
        // stays put; leaving it in the system makes every step zig-zag
        // along the gamut's edge.
        for (int j = 0; j < 4; ++j)
        {
            const bool held = (ink[j] <= 0.0 && grad[j] < 0.0) || (ink[j] >= 1.0 && grad[j] > 0.0);
            if (!held)
                continue;
            grad[j] = 0.0;
            for (int k = 0; k < 4; ++k)
                A[j][k] = A[k][j] = 0.0;
            A[j][j] = 1.0;
        }
        bool improved = false;
        double gain = 0.0;
        for (int attempt = 0; attempt < 10 && !improved; ++attempt)
        {
            double D[4][4], g[4], delta[4];
            std::memcpy(D, A, sizeof(D));
            std::memcpy(g, grad, sizeof(g));
            for (int d = 0; d < 4; ++d)
                D[d][d] += lambda * (A[d][d] + 1e-6);
            if (!Solve4(D, g, delta))
            {
                lambda *= 10.0;
                continue;
            }
            double next[4];
            for (int j = 0; j < 4; ++j)
                next[j] = std::clamp(ink[j] + delta[j], 0.0, 1.0);
            double rn[5];
            problem.Residuals(next, rn);
            const double c = separation_problem::Cost(rn);
            if (c < cost)
            {
                gain = cost - c;
                std::memcpy(ink, next, sizeof(next));
                std::memcpy(r, rn, sizeof(rn));
                cost = c;
                lambda = std::max(lambda * 0.3, 1e-9);
                improved = true;
            }
            else
            {
                lambda *= 10.0;
            }
        }
        if (!improved)
            break;
        // Matched, or creeping along the gamut's edge towards a colour the
        // press cannot print: either way further steps change nothing.
        if (separation_problem::ColourError(r) < 0.005 && gain < 1e-8)
            break;
        if (gain < 1e-6 * cost && separation_problem::ColourError(r) > 0.5)
            break;
    }
    // A trace of an ink that buys (almost) nothing is left out: clean
    // solids and their neighbours interpolate to clean solids.
    for (int j = 0; j < 4; ++j)
    {
        if (ink[j] <= 0.0 || ink[j] >= kTraceInk)
            continue;
        double without[4] = {ink[0], ink[1], ink[2], ink[3]};
        without[j] = 0.0;
        if (DeltaE(model.Colorimetric(without), target) <= DeltaE(model.Colorimetric(ink), target) + kTraceGain)
            ink[j] = 0.0;
    }
    double total = ink[0] + ink[1] + ink[2] + ink[3];
    const double coloured = ink[0] + ink[1] + ink[2];
    if (total > kTotalInkLimit && coloured > 0.0)
    {
        const double scale = std::max(0.0, kTotalInkLimit - ink[3]) / coloured;
        for (int i = 0; i < 3; ++i)
            ink[i] *= scale;
    }
    return DeltaE(model.Colorimetric(ink), target);
}

// ---------------------------------------------------------------------------
// Writing

class writer
{
public:
    explicit writer(std::vector<uint8>& out) : fOut(out) {}

    void U8(uint32 v) { fOut.push_back((uint8)v); }
    void U16(uint32 v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U32(uint32 v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Sig(const char* s) { U32(((uint32)s[0] << 24) | ((uint32)s[1] << 16) | ((uint32)s[2] << 8) | (uint32)s[3]); }
    void S15Fixed16(double v) { U32((uint32)(int32)std::lround(v * 65536.0)); }
    void Zeros(uint32 n) { fOut.insert(fOut.end(), n, 0); }
    void Align() { Zeros(Pad4((uint32)fOut.size()) - (uint32)fOut.size()); }
    uint32 Size() const { return (uint32)fOut.size(); }
    void Patch32(uint32 at, uint32 v)
    {
        for (int i = 0; i < 4; ++i)
            fOut[at + i] = (uint8)(v >> (24 - 8 * i));
    }

    void IdentityMatrix()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                S15Fixed16(r == c ? 1.0 : 0.0);
    }

private:
    std::vector<uint8>& fOut;
};

uint32 Encode16(double v, double scale, double offset)
{
    return (uint32)std::clamp(std::lround((v + offset) * scale), 0L, 65535L);
}

void WriteA2B(writer& w, const print_model& model, bool perceptual)
{
    w.Sig("mft2");
    w.Zeros(4);
    w.U8(4);
    w.U8(3);
    w.U8(kA2BGrid);
    w.U8(0);
    w.IdentityMatrix();
    w.U16(kA2BCurve);
    w.U16(kA2BCurve);
    for (int ch = 0; ch < 4; ++ch)
        for (uint32 i = 0; i < kA2BCurve; ++i)
            w.U16((i * 65535 + (kA2BCurve - 1) / 2) / (kA2BCurve - 1));
    double ink[4];
    for (uint32 c = 0; c < kA2BGrid; ++c)
        for (uint32 m = 0; m < kA2BGrid; ++m)
            for (uint32 y = 0; y < kA2BGrid; ++y)
                for (uint32 k = 0; k < kA2BGrid; ++k)
                {
                    const double step = 1.0 / (kA2BGrid - 1);
                    ink[0] = c * step;
                    ink[1] = m * step;
                    ink[2] = y * step;
                    ink[3] = k * step;
                    lab v = perceptual ? model.Perceptual(ink) : model.Colorimetric(ink);
                    // Version 2 Lab encoding: L 100 is 0xFF00, a and b 0 is 0x8000.
                    w.U16(Encode16(v.L, 65280.0 / 100.0, 0.0));
                    w.U16(Encode16(v.a, 256.0, 128.0));
                    w.U16(Encode16(v.b, 256.0, 128.0));
                }
    for (int ch = 0; ch < 3; ++ch)
        for (uint32 i = 0; i < kA2BCurve; ++i)
            w.U16((i * 65535 + (kA2BCurve - 1) / 2) / (kA2BCurve - 1));
}

void WriteLut8Header(writer& w, uint32 inputs, uint32 outputs, uint32 grid)
{
    w.Sig("mft1");
    w.Zeros(4);
    w.U8(inputs);
    w.U8(outputs);
    w.U8(grid);
    w.U8(0);
    w.IdentityMatrix();
    for (uint32 ch = 0; ch < inputs; ++ch)
        for (uint32 i = 0; i < 256; ++i)
            w.U8(i);
}

// The PCS value of 8-bit grid point (l, a, b) of a grid of `grid` points.
lab GridLab(uint32 l, uint32 a, uint32 b, uint32 grid)
{
    const double step = 255.0 / (grid - 1);
    return {l * step * 100.0 / 255.0, a * step - 128.0, b * step - 128.0};
}

// Runs `slice` (0 .. count - 1) on a few threads. Each slice starts its own
// search chain, so the result does not depend on the thread count.
void ForEachSlice(uint32 count, const std::function<void(uint32)>& slice)
{
    const uint32 threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::atomic<uint32> next{0};
    auto work = [&] {
        for (uint32 i = next++; i < count; i = next++)
            slice(i);
    };
    std::vector<std::thread> pool;
    for (uint32 t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
}

// The ink amounts of every node of a PCS-to-device table, 8 bits each, in
// table order.
std::vector<uint8> SeparationGrid(const print_model& model, bool perceptual)
{
    std::vector<uint8> inks((size_t)Pow(kB2AGrid, 3) * 4);
    ForEachSlice(kB2AGrid, [&](uint32 l) {
        double ink[4] = {0.3, 0.3, 0.3, 0.0};
        for (uint32 a = 0; a < kB2AGrid; ++a)
            for (uint32 b = 0; b < kB2AGrid; ++b)
            {
                lab pcs = GridLab(l, a, b, kB2AGrid);
                lab target = perceptual ? model.FromPerceptual(pcs) : pcs;
                Separate(model, target, ink);
                uint8* out = &inks[(((size_t)l * kB2AGrid + a) * kB2AGrid + b) * 4];
                for (int i = 0; i < 4; ++i)
                    out[i] = (uint8)std::lround(std::clamp(ink[i], 0.0, 1.0) * 255.0);
            }
    });
    return inks;
}

void WriteB2A(writer& w, const std::vector<uint8>& inks)
{
    WriteLut8Header(w, 3, 4, kB2AGrid);
    for (uint8 v : inks)
        w.U8(v);
    for (int ch = 0; ch < 4; ++ch)
        for (uint32 i = 0; i < 256; ++i)
            w.U8(i);
}

void WriteGamut(writer& w, const print_model& model)
{
    WriteLut8Header(w, 3, 1, kGamutGrid);
    std::vector<uint8> marks((size_t)Pow(kGamutGrid, 3));
    ForEachSlice(kGamutGrid, [&](uint32 l) {
        double ink[4] = {0.3, 0.3, 0.3, 0.0};
        for (uint32 a = 0; a < kGamutGrid; ++a)
            for (uint32 b = 0; b < kGamutGrid; ++b)
            {
                double miss = Separate(model, GridLab(l, a, b, kGamutGrid), ink);
                // 0 inside the gamut; outside, the distance to it, at least 1.
                marks[((size_t)l * kGamutGrid + a) * kGamutGrid + b] =
                    miss <= 1.5 ? 0 : (uint8)std::clamp(std::lround(miss * 2.0), 1L, 255L);
            }
    });
    for (uint8 v : marks)
        w.U8(v);
    for (uint32 i = 0; i < 256; ++i)
        w.U8(i);
}

std::vector<uint8> BuildProfile()
{
    const print_model model;
    std::vector<uint8> data;
    data.reserve(kBuiltInCMYKProfileSize);
    writer w(data);

    // Header.
    w.U32(kBuiltInCMYKProfileSize);
    w.U32(0);              // preferred colour engine: none
    w.U32(0x02100000);     // version 2.1
    w.Sig("prtr");
    w.Sig("CMYK");
    w.Sig("Lab ");
    const uint32 created[6] = {2026, 1, 1, 0, 0, 0};
    for (uint32 v : created)
        w.U16(v);
    w.Sig("acsp");
    w.U32(0);              // platform
    w.U32(0);              // flags
    w.U32(0);              // device maker
    w.U32(0);              // device model
    w.Zeros(8);            // reflective, glossy
    w.U32(1);              // media-relative colorimetric
    for (double v : kD50)
        w.S15Fixed16(v);
    w.U32(0);              // creator
    w.Zeros(kHeaderSize - w.Size());

    // Tag table, patched as the tags are written.
    const char* const sigs[kTagCount] = {"desc", "cprt", "wtpt", "A2B0", "A2B1",
                                         "A2B2", "B2A0", "B2A1", "B2A2", "gamt"};
    w.U32(kTagCount);
    const uint32 table = w.Size();
    for (const char* sig : sigs)
    {
        w.Sig(sig);
        w.U32(0);
        w.U32(0);
    }
    auto begin = [&](uint32 index) { w.Patch32(table + 12 * index + 4, w.Size()); return w.Size(); };
    auto end = [&](uint32 index, uint32 start) {
        w.Patch32(table + 12 * index + 8, w.Size() - start);
        w.Align();
    };

    uint32 at = begin(0);
    w.Sig("desc");
    w.Zeros(4);
    w.U32(kDescChars);
    for (uint32 i = 0; i < kDescChars; ++i)
        w.U8((uint8)kDescription[i]);
    w.U32(0);              // language of the Unicode copy: unspecified
    w.U32(kDescChars);
    for (uint32 i = 0; i < kDescChars; ++i)
        w.U16((uint8)kDescription[i]);
    w.U16(0);              // no script-code copy
    w.U8(0);
    w.Zeros(67);
    end(0, at);

    at = begin(1);
    w.Sig("text");
    w.Zeros(4);
    for (char ch : kCopyright)
        w.U8((uint8)ch);
    end(1, at);

    at = begin(2);
    w.Sig("XYZ ");
    w.Zeros(4);
    for (int i = 0; i < 3; ++i)
        w.S15Fixed16(model.PaperXYZ()[i]);
    end(2, at);

    // Perceptual and saturation share the device-to-PCS table.
    at = begin(3);
    WriteA2B(w, model, true);
    end(3, at);
    w.Patch32(table + 12 * 5 + 4, at);
    w.Patch32(table + 12 * 5 + 8, kA2BSize);

    at = begin(4);
    WriteA2B(w, model, false);
    end(4, at);

    at = begin(6);
    WriteB2A(w, SeparationGrid(model, true));
    end(6, at);
    const uint32 perceptualStart = at;

    at = begin(7);
    WriteB2A(w, SeparationGrid(model, false));
    end(7, at);

    // Saturation separates like perceptual.
    at = begin(8);
    const std::vector<uint8> perceptualTable(data.begin() + perceptualStart,
                                             data.begin() + perceptualStart + kB2ASize);
    data.insert(data.end(), perceptualTable.begin(), perceptualTable.end());
    end(8, at);

    at = begin(9);
    WriteGamut(w, model);
    end(9, at);
    return data;
}

} // namespace

const uint8* BuiltInCMYKProfileData()
{
    static const std::vector<uint8> profile = BuildProfile();
    return profile.data();
}

uint32 BuiltInCMYKProfileSize() { return kBuiltInCMYKProfileSize; }
