#include "dng/dng_bilinear.h"

#include <algorithm>
#include <numeric>

#include "dng/dng_exceptions.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_utils.h"

void dng_bilinear_kernel::Add(const dng_point& delta, real32 weight)
{
    if (weight <= 0.0f)
        return;
    for (uint32 j = 0; j < Count; j++)
    {
        if (Delta[j] == delta)
        {
            Weight32[j] += weight;
            return;
        }
    }
    // The rules produce at most two rows and two columns of two taps.
    if (Count == kMaxBilinearTaps)
        ThrowProgramError("Too many bilinear taps");
    Delta[Count] = delta;
    Weight32[Count] = weight;
    Count++;
}

namespace {

inline int32 Mod(int32 x, int32 m)
{
    int32 r = x % m;
    return r < 0 ? r + m : r;
}

// The colour map of the expanded grid and the searches of the general rule.
struct colour_grid
{
    int32 R = 0;
    int32 K = 0;
    bool M[kMaxBilinearPattern][kMaxBilinearPattern] = {};
    bool RowHas[kMaxBilinearPattern] = {};
    bool ColHas[kMaxBilinearPattern] = {};

    bool At(int32 r, int32 c) const { return M[Mod(r, R)][Mod(c, K)]; }

    // Distances are bounded by the grid size: the caller has checked that
    // the colour occurs, so every search below ends within one period.
    int32 RowUp(int32 r) const
    {
        int32 u = 0;
        while (!RowHas[Mod(r + u, R)] && -u < R)
            u--;
        return u;
    }
    int32 RowDown(int32 r) const
    {
        int32 d = 0;
        while (!RowHas[Mod(r + d, R)] && d < R)
            d++;
        return d;
    }
    int32 ColLeft(int32 c) const
    {
        int32 l = 0;
        while (!ColHas[Mod(c + l, K)] && -l < K)
            l--;
        return l;
    }
    int32 ColRight(int32 c) const
    {
        int32 rr = 0;
        while (!ColHas[Mod(c + rr, K)] && rr < K)
            rr++;
        return rr;
    }
};

void GeneralRule(const colour_grid& g, int32 r, int32 c, dng_bilinear_kernel& k)
{
    // Half of the weight comes from the nearest rows holding the colour,
    // half from the nearest such columns.
    const int32 u = g.RowUp(r);
    const int32 d = g.RowDown(r);
    real32 wUpper = 0.5f;
    real32 wLower = 0.0f;
    if (d - u != 0)
    {
        wUpper = 0.5f * (real32)d / (real32)(d - u);
        wLower = 0.5f * (real32)(-u) / (real32)(d - u);
    }
    const int32 rowOffsets[2] = {u, d};
    const real32 rowWeights[2] = {wUpper, wLower};
    for (int32 i = 0; i < 2; i++)
    {
        const int32 row = r + rowOffsets[i];
        const real32 w = rowWeights[i];
        int32 kL = 0;
        while (!g.At(row, c - kL) && kL < g.K)
            kL++;
        int32 kR = 0;
        while (!g.At(row, c + kR) && kR < g.K)
            kR++;
        if (kL + kR == 0)
        {
            k.Add(dng_point(rowOffsets[i], 0), w);
        }
        else
        {
            k.Add(dng_point(rowOffsets[i], -kL), w * (real32)kR / (real32)(kL + kR));
            k.Add(dng_point(rowOffsets[i], kR), w * (real32)kL / (real32)(kL + kR));
        }
    }

    const int32 l = g.ColLeft(c);
    const int32 rr = g.ColRight(c);
    real32 wLeft = 0.5f;
    real32 wRight = 0.0f;
    if (rr - l != 0)
    {
        wLeft = 0.5f * (real32)rr / (real32)(rr - l);
        wRight = 0.5f * (real32)(-l) / (real32)(rr - l);
    }
    const int32 colOffsets[2] = {l, rr};
    const real32 colWeights[2] = {wLeft, wRight};
    for (int32 i = 0; i < 2; i++)
    {
        const int32 col = c + colOffsets[i];
        const real32 w = colWeights[i];
        int32 kU = 0;
        while (!g.At(r - kU, col) && kU < g.R)
            kU++;
        int32 kD = 0;
        while (!g.At(r + kD, col) && kD < g.R)
            kD++;
        if (kU + kD == 0)
        {
            k.Add(dng_point(0, colOffsets[i]), w);
        }
        else
        {
            k.Add(dng_point(-kU, colOffsets[i]), w * (real32)kD / (real32)(kU + kD));
            k.Add(dng_point(kD, colOffsets[i]), w * (real32)kU / (real32)(kU + kD));
        }
    }
}

void RawTaps(const colour_grid& g, int32 r, int32 c, dng_bilinear_kernel& k)
{
    const bool C = g.At(r, c);
    const bool N = g.At(r - 1, c);
    const bool S = g.At(r + 1, c);
    const bool W = g.At(r, c - 1);
    const bool E = g.At(r, c + 1);
    const bool NW = g.At(r - 1, c - 1);
    const bool NE = g.At(r - 1, c + 1);
    const bool SW = g.At(r + 1, c - 1);
    const bool SE = g.At(r + 1, c + 1);

    if (C)
    {
        k.Add(dng_point(0, 0), 1.0f);
    }
    else if (N && S && W)
    {
        k.Add(dng_point(-1, 0), 0.25f);
        k.Add(dng_point(0, -1), 0.25f);
        k.Add(dng_point(0, 1), 0.25f);
        k.Add(dng_point(1, 0), 0.25f);
    }
    else if (N && S)
    {
        k.Add(dng_point(-1, 0), 0.5f);
        k.Add(dng_point(1, 0), 0.5f);
    }
    else if (W && E)
    {
        k.Add(dng_point(0, -1), 0.5f);
        k.Add(dng_point(0, 1), 0.5f);
    }
    else if (N && SW && SE)
    {
        k.Add(dng_point(-1, 0), 0.5f);
        k.Add(dng_point(1, -1), 0.25f);
        k.Add(dng_point(1, 1), 0.25f);
    }
    else if (S && NW && NE)
    {
        k.Add(dng_point(-1, -1), 0.25f);
        k.Add(dng_point(-1, 1), 0.25f);
        k.Add(dng_point(1, 0), 0.5f);
    }
    else if (W && NE && SE)
    {
        k.Add(dng_point(-1, 1), 0.25f);
        k.Add(dng_point(0, -1), 0.5f);
        k.Add(dng_point(1, 1), 0.25f);
    }
    else if (E && NW && SW)
    {
        k.Add(dng_point(-1, -1), 0.25f);
        k.Add(dng_point(0, 1), 0.5f);
        k.Add(dng_point(1, -1), 0.25f);
    }
    else if (NW && NE && SW && SE)
    {
        k.Add(dng_point(-1, -1), 0.25f);
        k.Add(dng_point(-1, 1), 0.25f);
        k.Add(dng_point(1, -1), 0.25f);
        k.Add(dng_point(1, 1), 0.25f);
    }
    else if (NW && SE)
    {
        k.Add(dng_point(-1, -1), 0.5f);
        k.Add(dng_point(1, 1), 0.5f);
    }
    else if (NE && SW)
    {
        k.Add(dng_point(-1, 1), 0.5f);
        k.Add(dng_point(1, -1), 0.5f);
    }
    else
    {
        GeneralRule(g, r, c, k);
    }
}

// Staggered layouts: an offset computed on the doubled grid, mapped back to
// the phase's own grid (odd rows or columns of the doubled grid sit at the
// half positions).
inline int32 FoldStaggered(int32 offset, int32 origin)
{
    int32 v = offset + origin;
    if (v % 4 != 0)
        v |= 2;
    return (v - origin) >> 1;
}

} // namespace

void dng_bilinear_kernel_set::Build(const dng_bilinear_pattern& pattern, uint8 planeColor,
                                    int32 rowStep, int32 colStep)
{
    const uint32 layout = pattern.Layout;
    if (layout < 1 || layout > 9)
        Throw_dng_error(dng_error_unknown);

    const int32 patRows = pattern.Size.v;
    const int32 patCols = pattern.Size.h;
    if (patRows < 1 || patRows > (int32)kMaxCFAPattern || patCols < 1 ||
        patCols > (int32)kMaxCFAPattern)
    {
        ThrowBadFormat();
    }
    bool present = false;
    for (int32 i = 0; i < patRows; i++)
        for (int32 j = 0; j < patCols; j++)
            present = present || pattern.Colors[i][j] == planeColor;
    if (!present)
        ThrowBadFormat();

    Scale = dng_point(1, 1);
    if (layout == 2 || layout == 3)
        Scale = dng_point(2, 1);
    else if (layout == 4 || layout == 5)
        Scale = dng_point(1, 2);
    const bool staggered = layout >= 6;

    colour_grid g;
    g.R = patRows * Scale.v * (staggered ? 2 : 1);
    g.K = patCols * Scale.h * (staggered ? 2 : 1);

    const int32 a = (layout == 6 || layout == 7) ? 1 : 3;
    const int32 b = (layout == 6 || layout == 8) ? 1 : 3;
    for (int32 r = 0; r < g.R; r++)
    {
        for (int32 c = 0; c < g.K; c++)
        {
            bool m = false;
            const bool sameParity = ((r ^ c) & 1) == 0;
            switch (layout)
            {
                case 1:
                    m = pattern.Colors[r][c] == planeColor;
                    break;
                case 2:
                    m = sameParity && pattern.Colors[r >> 1][c] == planeColor;
                    break;
                case 3:
                    m = !sameParity && pattern.Colors[r >> 1][c] == planeColor;
                    break;
                case 4:
                    m = sameParity && pattern.Colors[r][c >> 1] == planeColor;
                    break;
                case 5:
                    m = !sameParity && pattern.Colors[r][c >> 1] == planeColor;
                    break;
                default:
                {
                    const int32 rm = r % 4;
                    const int32 cm = c % 4;
                    if ((rm == 0 || rm == a) && (cm == 0 || cm == b))
                    {
                        // Within the 8 x 8 pattern store for every grid this
                        // size can reach.
                        const int32 i = 2 * (r / 4) + (rm != 0 ? 1 : 0);
                        const int32 j = 2 * (c / 4) + (cm != 0 ? 1 : 0);
                        m = pattern.Colors[i][j] == planeColor;
                    }
                    break;
                }
            }
            g.M[r][c] = m;
            g.RowHas[r] = g.RowHas[r] || m;
            g.ColHas[c] = g.ColHas[c] || m;
        }
    }

    // A colour present in the pattern can still vanish from the expanded
    // grid (the parity rules drop half the sites); the searches need it.
    bool anywhere = false;
    for (int32 r = 0; r < g.R; r++)
        anywhere = anywhere || g.RowHas[r];
    if (!anywhere)
        ThrowBadFormat();

    PatRows = staggered ? (uint32)g.R / 2 : (uint32)g.R;
    PatCols = staggered ? (uint32)g.K / 2 : (uint32)g.K;

    for (uint32 pr = 0; pr < kMaxBilinearPattern; pr++)
    {
        for (uint32 pc = 0; pc < kMaxBilinearPattern; pc++)
        {
            Kernels[pr][pc] = dng_bilinear_kernel();
            Counts[pr][pc] = 0;
            Offsets[pr][pc] = nullptr;
            Weights16[pr][pc] = nullptr;
            Weights32[pr][pc] = nullptr;
        }
    }

    for (uint32 pr = 0; pr < PatRows; pr++)
    {
        for (uint32 pc = 0; pc < PatCols; pc++)
        {
            dng_bilinear_kernel& k = Kernels[pr][pc];
            if (staggered)
            {
                const int32 r2 = 2 * (int32)pr;
                const int32 c2 = 2 * (int32)pc;
                RawTaps(g, r2, c2, k);
                for (uint32 j = 0; j < k.Count; j++)
                {
                    k.Delta[j].v = FoldStaggered(k.Delta[j].v, r2);
                    k.Delta[j].h = FoldStaggered(k.Delta[j].h, c2);
                }
            }
            else
            {
                RawTaps(g, (int32)pr, (int32)pc, k);
            }

            for (uint32 j = 0; j < k.Count; j++)
            {
                if (Scale.v == 2)
                    k.Delta[j].v = (k.Delta[j].v + (int32)(pr & 1)) >> 1;
                if (Scale.h == 2)
                    k.Delta[j].h = (k.Delta[j].h + (int32)(pc & 1)) >> 1;
            }

            // Sort taps by (row, column), weights travelling with them.
            uint32 order[kMaxBilinearTaps];
            std::iota(order, order + k.Count, 0u);
            std::stable_sort(order, order + k.Count, [&k](uint32 x, uint32 y) {
                if (k.Delta[x].v != k.Delta[y].v)
                    return k.Delta[x].v < k.Delta[y].v;
                return k.Delta[x].h < k.Delta[y].h;
            });
            dng_point sortedDelta[kMaxBilinearTaps];
            real32 sortedWeight[kMaxBilinearTaps];
            for (uint32 j = 0; j < k.Count; j++)
            {
                sortedDelta[j] = k.Delta[order[j]];
                sortedWeight[j] = k.Weight32[order[j]];
            }

            uint32 total = 0;
            uint32 largest = 0;
            for (uint32 j = 0; j < k.Count; j++)
            {
                k.Delta[j] = sortedDelta[j];
                k.Offset[j] = SafeAdd(SafeInt32Mult(sortedDelta[j].v, rowStep),
                                      SafeInt32Mult(sortedDelta[j].h, colStep));
                const real64 scaled = (real64)sortedWeight[j] * 256.0 + 0.5;
                k.Weight16[j] = (uint16)Floor_uint32(scaled > 0.0 ? scaled : 0.0);
                total += k.Weight16[j];
                if (k.Weight16[j] > k.Weight16[largest])
                    largest = j;
            }
            // Rounding each weight can miss the total by a few units; the
            // largest tap absorbs the difference so sums stay exact.
            if (k.Count)
                k.Weight16[largest] = (uint16)((int32)k.Weight16[largest] + 256 - (int32)total);
            for (uint32 j = 0; j < k.Count; j++)
                k.Weight32[j] = (real32)k.Weight16[j] * (1.0f / 256.0f);

            Counts[pr][pc] = k.Count;
            Offsets[pr][pc] = k.Offset;
            Weights16[pr][pc] = k.Weight16;
            Weights32[pr][pc] = k.Weight32;
        }
    }
}

void dng_bilinear_kernel_set::Build(const dng_mosaic_info& info, uint32 plane, int32 rowStep,
                                    int32 colStep)
{
    if (plane >= info.fColorPlanes || plane >= dng_mosaic_info::kMaxColorPlanes)
        ThrowBadFormat();

    dng_bilinear_pattern pattern;
    pattern.Size = info.fCFAPatternSize;
    pattern.Layout = info.fCFALayout;
    for (uint32 r = 0; r < kMaxCFAPattern; r++)
        for (uint32 c = 0; c < kMaxCFAPattern; c++)
            pattern.Colors[r][c] = info.fCFAPattern[r][c];

    Build(pattern, info.fCFAPlaneColor[plane], rowStep, colStep);
}
