// Reference colour rows of the pixel suite.

#include "dng/dng_1d_table.h"
#include "dng/dng_gain_table_map.h"
#include "dng/dng_hue_sat_map.h"
#include "dng/dng_matrix.h"
#include "dng/dng_reference.h"
#include "dng/dng_rect.h"
#include "dng/dng_reference_color_pvt.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN lands on 1: the first comparison fails for NaN and selects 1.
inline real32 Clip01(real32 x)
{
    real32 m = (x < 1.0f) ? x : 1.0f;
    return (0.0f > m) ? 0.0f : m;
}

// A NaN input becomes the white value.
inline real32 LimitToWhite(real32 x, real32 w)
{
    return (x < w) ? x : w;
}

} // namespace

void RefABCtoRGB(const real32* sPtrA, const real32* sPtrB, const real32* sPtrC, real32* dPtrR,
                 real32* dPtrG, real32* dPtrB, uint32 count, const dng_vector& cameraWhite,
                 const dng_matrix& cameraToRGB)
{
    const real32 w0 = (real32)cameraWhite[0];
    const real32 w1 = (real32)cameraWhite[1];
    const real32 w2 = (real32)cameraWhite[2];
    real32 m[3][3];
    for (uint32 k = 0; k < 3; k++)
        for (uint32 j = 0; j < 3; j++)
            m[k][j] = (real32)cameraToRGB[k][j];

    for (uint32 i = 0; i < count; i++)
    {
        const real32 a = LimitToWhite(sPtrA[i], w0);
        const real32 b = LimitToWhite(sPtrB[i], w1);
        const real32 c = LimitToWhite(sPtrC[i], w2);
        dPtrR[i] = Clip01((m[0][0] * a + m[0][1] * b) + m[0][2] * c);
        dPtrG[i] = Clip01((m[1][0] * a + m[1][1] * b) + m[1][2] * c);
        dPtrB[i] = Clip01((m[2][0] * a + m[2][1] * b) + m[2][2] * c);
    }
}

void RefABCDtoRGB(const real32* sPtrA, const real32* sPtrB, const real32* sPtrC,
                  const real32* sPtrD, real32* dPtrR, real32* dPtrG, real32* dPtrB, uint32 count,
                  const dng_vector& cameraWhite, const dng_matrix& cameraToRGB)
{
    real32 w[4];
    for (uint32 j = 0; j < 4; j++)
        w[j] = (real32)cameraWhite[j];
    real32 m[3][4];
    for (uint32 k = 0; k < 3; k++)
        for (uint32 j = 0; j < 4; j++)
            m[k][j] = (real32)cameraToRGB[k][j];

    for (uint32 i = 0; i < count; i++)
    {
        const real32 a = LimitToWhite(sPtrA[i], w[0]);
        const real32 b = LimitToWhite(sPtrB[i], w[1]);
        const real32 c = LimitToWhite(sPtrC[i], w[2]);
        const real32 d = LimitToWhite(sPtrD[i], w[3]);
        dPtrR[i] = Clip01(((m[0][0] * a + m[0][1] * b) + m[0][2] * c) + m[0][3] * d);
        dPtrG[i] = Clip01(((m[1][0] * a + m[1][1] * b) + m[1][2] * c) + m[1][3] * d);
        dPtrB[i] = Clip01(((m[2][0] * a + m[2][1] * b) + m[2][2] * c) + m[2][3] * d);
    }
}

void RefRGBtoGray(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB, real32* dPtrG,
                  uint32 count, const dng_matrix& matrix, bool supportOverrange)
{
    const real32 m0 = (real32)matrix[0][0];
    const real32 m1 = (real32)matrix[0][1];
    const real32 m2 = (real32)matrix[0][2];
    for (uint32 i = 0; i < count; i++)
    {
        const real32 gray = (m0 * sPtrR[i] + m1 * sPtrG[i]) + m2 * sPtrB[i];
        dPtrG[i] = supportOverrange ? gray : Clip01(gray);
    }
}

void RefRGBtoRGB(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB, real32* dPtrR,
                 real32* dPtrG, real32* dPtrB, uint32 count, const dng_matrix& matrix,
                 bool supportOverrange)
{
    real32 m[3][3];
    for (uint32 k = 0; k < 3; k++)
        for (uint32 j = 0; j < 3; j++)
            m[k][j] = (real32)matrix[k][j];

    for (uint32 i = 0; i < count; i++)
    {
        // All inputs are read before any output: the planes may coincide.
        const real32 r = sPtrR[i];
        const real32 g = sPtrG[i];
        const real32 b = sPtrB[i];
        real32 o0 = (m[0][0] * r + m[0][1] * g) + m[0][2] * b;
        real32 o1 = (m[1][0] * r + m[1][1] * g) + m[1][2] * b;
        real32 o2 = (m[2][0] * r + m[2][1] * g) + m[2][2] * b;
        if (!supportOverrange)
        {
            o0 = Clip01(o0);
            o1 = Clip01(o1);
            o2 = Clip01(o2);
        }
        dPtrR[i] = o0;
        dPtrG[i] = o1;
        dPtrB[i] = o2;
    }
}

void RefTable1D(const real32* sPtr, real32* dPtr, uint32 count, const dng_1d_table& table)
{
    for (uint32 i = 0; i < count; i++)
        dPtr[i] = dng_color_pvt::Lookup(table, Clip01(sPtr[i]));
}

namespace {

// The middle channel keeps its relative place between the outer two.
inline real32 Between(real32 lo, real32 mid, real32 hi, real32 loOut, real32 hiOut)
{
    return ((hiOut - loOut) * (mid - lo)) / (hi - lo) + loOut;
}

} // namespace

void RefRGBTone(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB, real32* dPtrR,
                real32* dPtrG, real32* dPtrB, uint32 count, const dng_1d_table& table)
{
    using dng_color_pvt::Lookup;
    for (uint32 i = 0; i < count; i++)
    {
        const real32 r = Clip01(sPtrR[i]);
        const real32 g = Clip01(sPtrG[i]);
        const real32 b = Clip01(sPtrB[i]);
        real32 rr, gg, bb;
        // Ties decide the case, so the tests run in this fixed order.
        if (r >= g)
        {
            if (g > b)
            {
                rr = Lookup(table, r);
                bb = Lookup(table, b);
                gg = Between(b, g, r, bb, rr);
            }
            else if (b > r)
            {
                gg = Lookup(table, g);
                bb = Lookup(table, b);
                rr = Between(g, r, b, gg, bb);
            }
            else if (b > g)
            {
                rr = Lookup(table, r);
                gg = Lookup(table, g);
                bb = Between(g, b, r, gg, rr);
            }
            else
            {
                rr = Lookup(table, r);
                gg = Lookup(table, g);
                bb = gg;
            }
        }
        else if (r >= b)
        {
            gg = Lookup(table, g);
            bb = Lookup(table, b);
            rr = Between(b, r, g, bb, gg);
        }
        else if (b > g)
        {
            rr = Lookup(table, r);
            bb = Lookup(table, b);
            gg = Between(r, g, b, rr, bb);
        }
        else
        {
            rr = Lookup(table, r);
            gg = Lookup(table, g);
            bb = Between(r, b, g, rr, gg);
        }
        dPtrR[i] = rr;
        dPtrG[i] = gg;
        dPtrB[i] = bb;
    }
}

namespace {

// Negative, NaN or too large positions are held inside the map: finite
// in-range inputs never need it, but a negative or NaN channel would
// otherwise index outside the cells.
inline int32 CellIndex(real32 x, int32 maxIndex)
{
    if (!(x >= 0.0f))
        return 0;
    if (x >= (real32)maxIndex)
        return maxIndex;
    return (int32)x;
}

inline bool HasSamples(const dng_1d_table* t) { return t != nullptr && t->Table() != nullptr; }

} // namespace

void RefHueSatMap(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB, real32* dPtrR,
                  real32* dPtrG, real32* dPtrB, uint32 count, const dng_hue_sat_map& lut,
                  const dng_1d_table* encodeTable, const dng_1d_table* decodeTable,
                  bool valueEncoding)
{
    using dng_color_pvt::AtLeastZero;
    using dng_color_pvt::Lookup;
    using dng_color_pvt::ValueDecode;
    using dng_color_pvt::ValueEncode;
    using delta = dng_hue_sat_map::HueSatDelta;

    const int32 H = (int32)lut.HueDivisions();
    const int32 S = (int32)lut.SatDivisions();
    const int32 V = (int32)lut.ValDivisions();
    const delta* cells = lut.GetConstDeltas();
    if (H < 1 || S < 2 || V < 1 || cells == nullptr)
        ThrowProgramError("HueSatMap needs a valid map");

    const bool useTables = HasSamples(encodeTable) && HasSamples(decodeTable);
    const bool encodeValues = valueEncoding && V >= 2;
    const real32 hScale = (H < 2) ? 0.0f : (real32)H * 0.16666667f;
    const real32 sScale = (real32)(S - 1);
    const real32 vScale = (real32)(V - 1);

    for (uint32 j = 0; j < count; j++)
    {
        real32 r = sPtrR[j];
        real32 g = sPtrG[j];
        real32 b = sPtrB[j];
        if (valueEncoding)
        {
            r = AtLeastZero(r);
            g = AtLeastZero(g);
            b = AtLeastZero(b);
            if (V >= 2)
            {
                r = ValueEncode(r);
                g = ValueEncode(g);
                b = ValueEncode(b);
            }
        }

        const real32 v = std::max(r, std::max(g, b));
        const real32 d = v - std::min(r, std::min(g, b));
        real32 h = 0.0f;
        real32 s = 0.0f;
        if (d > 0.0f)
        {
            if (v == r)
            {
                h = (g - b) / d;
                if (h < 0.0f)
                    h += 6.0f;
            }
            else if (v == g)
                h = (b - r) / d + 2.0f;
            else
                h = (r - g) / d + 4.0f;
            s = d / v;
        }

        const real32 hScaled = h * hScale;
        const real32 sScaled = s * sScale;
        const int32 hIndex = CellIndex(hScaled, H - 1);
        const int32 h0 = hIndex;
        const int32 h1 = (hIndex < H - 1) ? hIndex + 1 : 0;
        const real32 hFract = hScaled - (real32)h0;
        const int32 sIndex = CellIndex(sScaled, S - 2);
        const real32 sFract = sScaled - (real32)sIndex;
        const real32 hFract1 = 1.0f - hFract;
        const real32 sFract1 = 1.0f - sFract;

        real32 hueShift, satScale, valScale;
        real32 vIn = v;
        if (V < 2)
        {
            const delta* e00 = cells + h0 * S + sIndex;
            const delta* e10 = cells + h1 * S + sIndex;
            auto blend = [&](real32 delta::*field) {
                return (e00->*field * hFract1 + e10->*field * hFract) * sFract1 +
                       (e00[1].*field * hFract1 + e10[1].*field * hFract) * sFract;
            };
            hueShift = blend(&delta::fHueShift);
            satScale = blend(&delta::fSatScale);
            valScale = blend(&delta::fValScale);
        }
        else
        {
            if (useTables)
                vIn = Lookup(*encodeTable, Clip01(v));
            const real32 vScaled = vIn * vScale;
            const int32 vIndex = CellIndex(vScaled, V - 2);
            const real32 vFract = vScaled - (real32)vIndex;
            const real32 vFract1 = 1.0f - vFract;
            const delta* lo0 = cells + (vIndex * H + h0) * S + sIndex;
            const delta* lo1 = cells + (vIndex * H + h1) * S + sIndex;
            const delta* hi0 = lo0 + H * S;
            const delta* hi1 = lo1 + H * S;
            auto blend = [&](real32 delta::*field) {
                const real32 atS0 = (lo0->*field * hFract1 + lo1->*field * hFract) * vFract1 +
                                    (hi0->*field * hFract1 + hi1->*field * hFract) * vFract;
                const real32 atS1 =
                    (lo0[1].*field * hFract1 + lo1[1].*field * hFract) * vFract1 +
                    (hi0[1].*field * hFract1 + hi1[1].*field * hFract) * vFract;
                return atS0 * sFract1 + atS1 * sFract;
            };
            hueShift = blend(&delta::fHueShift);
            satScale = blend(&delta::fSatScale);
            valScale = blend(&delta::fValScale);
        }

        real32 vOut = Clip01(vIn * valScale);
        if (useTables)
            vOut = Lookup(*decodeTable, vOut);

        real32 sOut = s * satScale;
        if (sOut > 1.0f)
            sOut = 1.0f;

        if (sOut > 0.0f)
        {
            real32 hOut = h + hueShift * 0.016666668f;
            if (!std::isfinite(hOut))
                Throw_dng_error(dng_error_unknown, nullptr, "Unexpected NaN or Inf");
            hOut = std::fmod(hOut, 6.0f);
            if (hOut < 0.0f)
                hOut += 6.0f;
            const int32 i = (int32)hOut;
            const real32 f = hOut - (real32)i;
            const real32 p = (1.0f - sOut) * vOut;
            const real32 q = (1.0f - sOut * f) * vOut;
            const real32 t = (1.0f - sOut * (1.0f - f)) * vOut;
            switch (i)
            {
            case 1: r = q; g = vOut; b = p; break;
            case 2: r = p; g = vOut; b = t; break;
            case 3: r = p; g = q; b = vOut; break;
            case 4: r = t; g = p; b = vOut; break;
            case 5: r = vOut; g = p; b = q; break;
            // 0, and 6 when a tiny negative hue rounded up to a full turn.
            default: r = vOut; g = t; b = p; break;
            }
        }
        else
        {
            r = g = b = vOut;
        }

        if (encodeValues)
        {
            r = ValueDecode(r);
            g = ValueDecode(g);
            b = ValueDecode(b);
        }
        dPtrR[j] = r;
        dPtrG[j] = g;
        dPtrB[j] = b;
    }
}

void RefGainTableMap(const real32* sPtrR, const real32* sPtrG, const real32* sPtrB,
                     real32* dPtrR, real32* dPtrG, real32* dPtrB, uint32 count, int32 row,
                     int32 col, const dng_rect& bounds, const dng_gain_table_map& map,
                     real32 inputScale, bool supportOverrange)
{
    const dng_point& points = map.Points();
    const real32 spacingV = real32(map.Spacing().v);
    const real32 spacingH = real32(map.Spacing().h);
    const real32 originV = real32(map.Origin().v);
    const real32 originH = real32(map.Origin().h);
    const int32 n = int32(map.NumTablePoints());
    const real32* w = map.MapInputWeights();
    const real32* table = map.Table();
    const uint32 rowStep = map.RowStep();
    const uint32 colStep = map.ColStep();
    const real32 gamma = map.Gamma();

    // Gains at entry z0/z1 of one grid point, blended by zf.
    auto gainAt = [&](int32 r, int32 c, int32 z0, int32 z1, real32 zf) {
        const real32* p = table + uint32(r) * rowStep + uint32(c) * colStep;
        return p[z0] + (p[z1] - p[z0]) * zf;
    };

    real32 colCentre = real32(col) + 0.5f;
    for (uint32 i = 0; i < count; i++, colCentre += 1.0f)
    {
        // Width and height are asked for every sample so that their overflow
        // errors surface exactly as for any other rectangle use.
        const real32 u = (colCentre - real32(bounds.l)) / real32(bounds.W());
        const real32 v = (real32(row) + 0.5f - real32(bounds.t)) / real32(bounds.H());

        real32 gv = std::min((v - originV) / spacingV, real32(points.v) - 1.0f);
        real32 gh = std::min((u - originH) / spacingH, real32(points.h) - 1.0f);
        if (!(gv >= 0.0f))
            gv = 0.0f;
        if (!(gh >= 0.0f))
            gh = 0.0f;
        const int32 r0 = int32(gv);
        const int32 r1 = std::min(r0 + 1, int32(points.v) - 1);
        const real32 rf = gv - real32(r0);
        const int32 c0 = int32(gh);
        const int32 c1 = std::min(c0 + 1, int32(points.h) - 1);
        const real32 cf = gh - real32(c0);

        const real32 r = sPtrR[i];
        const real32 g = sPtrG[i];
        const real32 b = sPtrB[i];
        const real32 lo = std::min(r, std::min(g, b));
        const real32 hi = std::max(r, std::max(g, b));
        real32 weighted = Clip01(((((w[0] * r + w[1] * g) + w[2] * b) + w[3] * lo) + w[4] * hi) *
                                 inputScale);
        if (gamma != 1.0f)
            weighted = std::pow(weighted, gamma);

        const real32 z = weighted * real32(n);
        const int32 z0 = std::min(int32(z), n - 1);
        const int32 z1 = std::min(z0 + 1, n - 1);
        const real32 zf = z - real32(z0);

        const real32 g00 = gainAt(r0, c0, z0, z1, zf);
        const real32 g01 = gainAt(r0, c1, z0, z1, zf);
        const real32 g10 = gainAt(r1, c0, z0, z1, zf);
        const real32 g11 = gainAt(r1, c1, z0, z1, zf);
        const real32 top = g00 + (g01 - g00) * cf;
        const real32 bottom = g10 + (g11 - g10) * cf;
        const real32 gain = top + (bottom - top) * rf;

        dPtrR[i] = supportOverrange ? r * gain : Clip01(r * gain);
        dPtrG[i] = supportOverrange ? g * gain : Clip01(g * gain);
        dPtrB[i] = supportOverrange ? b * gain : Clip01(b * gain);
    }
}
