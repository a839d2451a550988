#include "kernels/vx_kernels_bayer.h"

#include "kernels/vx_kernel_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The six passes as the demosaic stage runs them, through whichever set of
// routines is given.

struct DemosaicProcs
{
    decltype(&RefBayerGradients32) gradients;
    decltype(&RefBayerActivity32) activity;
    decltype(&RefBayerInterpolateGreen32) green;
    decltype(&RefBayerInterpolateColors32) colours;
    decltype(&RefBayerRefineNonGreen32) refineNonGreen;
    decltype(&RefBayerRefineGreenSites32) refineGreenSites;
};

const DemosaicProcs kPortable = {RefBayerGradients32,         RefBayerActivity32,
                                 RefBayerInterpolateGreen32,  RefBayerInterpolateColors32,
                                 RefBayerRefineNonGreen32,    RefBayerRefineGreenSites32};

// The same passes as the stage reaches them, through the kernel table.
DemosaicProcs TableProcs()
{
    return {gVXKernelSuite.BayerGradients32,        gVXKernelSuite.BayerActivity32,
            gVXKernelSuite.BayerInterpolateGreen32, gVXKernelSuite.BayerInterpolateColors32,
            gVXKernelSuite.BayerRefineNonGreen32,   gVXKernelSuite.BayerRefineGreenSites32};
}

struct StageParams
{
    real32 a, b, c, d, lower, upper;
};

real32 Clamp01f(real32 v) { return std::min(std::max(v, 0.0f), 1.0f); }

// The stage's parameters for a per-image value s.
StageParams ParamsFor(real32 s, bool noRefinement = false)
{
    StageParams p;
    p.a = 22.5f;
    p.b = (real32)(1.0 / 45.0);
    p.c = noRefinement ? 0.0f
                       : std::min(Clamp01f((s - 1.0f) / 5.0f), Clamp01f((s - 12.0f) / (-6.0f)));
    p.d = Clamp01f((s - 1.0f) / 5.4f) * (-0.4f) + 0.5f;
    p.lower = (real32)(750.0 / 65535.0);
    p.upper = (real32)(1500.0 / 65535.0);
    return p;
}

// Green where (row + oy + column + ox) is odd; colour A on even rows.
struct Mosaic
{
    int w, h;
    int oy, ox;
    int32 rowStep;
    std::vector<real32> data; // with a few spare samples per row
    real32& at(int y, int x) { return data[(size_t)y * rowStep + x]; }
    real32 at(int y, int x) const { return data[(size_t)y * rowStep + x]; }
    bool green(int y, int x) const { return ((y + oy + x + ox) & 1) != 0; }
    bool evenRow(int y) const { return ((y + oy) & 1) == 0; }
};

Mosaic MakeMosaic(int w, int h, int oy, int ox)
{
    Mosaic m{w, h, oy, ox, (int32)(w + 5), {}};
    m.data.assign((size_t)m.rowStep * h, 0.0f);
    return m;
}

struct Rgb
{
    int w, h; // destination size
    std::vector<real32> plane[3];
};

// Runs the stage over the whole mosaic; the destination is the mosaic less
// 12 samples (8 without refinement) on every side.
Rgb RunStage(const Mosaic& m, const StageParams& p, const DemosaicProcs& procs = kPortable)
{
    const int margin = p.c != 0.0f ? 12 : 8;
    const int32 bs = m.w + 3; // buffer row step, odd on purpose
    std::vector<real32> buf[9];
    for (auto& plane : buf)
        plane.assign((size_t)bs * m.h, std::numeric_limits<real32>::quiet_NaN());
    auto B = [&](int plane, int y, int x) { return buf[plane].data() + (ptrdiff_t)y * bs + x; };
    auto S = [&](int y, int x) { return m.data.data() + (ptrdiff_t)y * m.rowStep + x; };
    auto phase = [&](int y, int x) { return (uint32)((y + m.oy + x + m.ox) & 1); };

    for (int y = 2; y < m.h - 2; y++)
        procs.gradients(S(y, 2), m.rowStep, B(0, y, 2), B(1, y, 2), B(2, y, 2), B(5, y, 2),
                        B(3, y, 2), B(4, y, 2), (uint32)(m.w - 4), phase(y, 2));
    for (int y = 4; y < m.h - 4; y++)
        procs.activity(B(3, y, 4), B(4, y, 4), bs, B(7, y, 4), B(8, y, 4), (uint32)(m.w - 8));
    procs.green(S(7, 7), B(0, 7, 7), B(1, 7, 7), B(2, 7, 7), B(5, 7, 7), B(7, 7, 7), B(8, 7, 7),
                p.a, p.b, p.c, p.d, m.rowStep, bs, B(4, 7, 7), B(6, 7, 7), (uint32)(m.h - 14),
                (uint32)(m.w - 14), phase(7, 7));
    for (int y = 8; y < m.h - 8; y++)
    {
        const bool even = m.evenRow(y);
        procs.colours(S(y, 8), B(4, y, 8), m.rowStep, bs, B(even ? 3 : 5, y, 8),
                      B(even ? 5 : 3, y, 8), (uint32)(m.w - 16), phase(y, 8));
    }

    Rgb out;
    out.w = m.w - 2 * margin;
    out.h = m.h - 2 * margin;
    const int32 ds = out.w + 1;
    for (auto& plane : out.plane)
        plane.assign((size_t)ds * out.h, std::numeric_limits<real32>::quiet_NaN());

    if (p.c != 0.0f)
    {
        for (int y = 10; y < m.h - 10; y++)
        {
            const bool even = m.evenRow(y);
            const int x = even ? 3 : 5, yy = even ? 5 : 3, xo = even ? 0 : 2, yo = even ? 2 : 0;
            procs.refineNonGreen(B(x, y, 10), B(4, y, 10), B(yy, y, 10), B(6, y, 10), bs,
                                 B(xo, y, 10), B(1, y, 10), B(yo, y, 10), (uint32)(m.w - 20),
                                 phase(y, 10), p.lower, p.upper);
        }
        for (int y = 12; y < m.h - 12; y++)
        {
            real32* d[3];
            for (int c = 0; c < 3; c++)
                d[c] = out.plane[c].data() + (ptrdiff_t)(y - 12) * ds;
            procs.refineGreenSites(B(0, y, 12), B(1, y, 12), B(2, y, 12), B(6, y, 12), d[0], d[1],
                                   d[2], bs, (uint32)(m.w - 24), phase(y, 12), p.lower, p.upper);
        }
    }
    else
    {
        for (int y = 8; y < m.h - 8; y++)
            for (int x = 8; x < m.w - 8; x++)
                for (int c = 0; c < 3; c++)
                    out.plane[c][(size_t)(y - 8) * ds + (x - 8)] = *B(3 + c, y, x);
    }
    // Compact to the destination width.
    for (auto& plane : out.plane)
    {
        std::vector<real32> packed((size_t)out.w * out.h);
        for (int y = 0; y < out.h; y++)
            for (int x = 0; x < out.w; x++)
                packed[(size_t)y * out.w + x] = plane[(size_t)y * ds + x];
        plane.swap(packed);
    }
    return out;
}

// ---------------------------------------------------------------------------
// An independent double-precision demosaic written straight from the
// algorithm's description, on whole-image arrays.

struct Grid
{
    int w, h;
    std::vector<double> v;
    Grid(int w_, int h_) : w(w_), h(h_), v((size_t)w_ * h_, std::nan("")) {}
    double& operator()(int y, int x) { return v[(size_t)y * w + x]; }
    double operator()(int y, int x) const { return v[(size_t)y * w + x]; }
};

double Clamp01d(double v) { return std::isnan(v) ? 1.0 : std::max(0.0, std::min(v, 1.0)); }

double AngleOf(double h, double v)
{
    const double P = 15982963.0 / 262144.0, Q = 4186483.0 / 262144.0;
    if (h == 0 && v == 0)
        return 0;
    if (v > h)
    {
        const double r = h / v;
        return P * r - Q * r * r;
    }
    const double r = v / h;
    return 90.0 - P * r + Q * r * r;
}

Rgb ReferenceDemosaic(const Mosaic& m, const StageParams& p)
{
    const int W = m.w, H = m.h;
    auto S = [&](int y, int x) { return (double)m.at(y, x); };
    Grid dR(W, H), dH(W, H), dD(W, H), dV(W, H), lapH(W, H), lapV(W, H), spH(W, H), spV(W, H);
    for (int y = 2; y < H - 2; y++)
        for (int x = 2; x < W - 2; x++)
        {
            const double c = S(y, x);
            if (m.green(y, x))
            {
                dR(y, x) = std::fabs(c - S(y, x + 2));
                dH(y, x) = std::fabs(c - S(y, x - 2)) + std::fabs(c - S(y, x + 2));
                dD(y, x) = std::fabs(c - S(y + 2, x));
                dV(y, x) = std::fabs(c - S(y - 2, x)) + std::fabs(c - S(y + 2, x));
            }
            lapH(y, x) = std::fabs(S(y, x - 1) - 2 * c + S(y, x + 1));
            lapV(y, x) = std::fabs(S(y - 1, x) - 2 * c + S(y + 1, x));
        }
    auto spread = [](const double* v5) {
        const double mean = (v5[0] + v5[1] + v5[2] + v5[3] + v5[4]) / 5.0;
        double s = 0;
        for (int i = 0; i < 5; i++)
            s += (v5[i] - mean) * (v5[i] - mean);
        return std::sqrt(s);
    };
    for (int y = 4; y < H - 4; y++)
        for (int x = 4; x < W - 4; x++)
        {
            double h5[5], v5[5];
            for (int i = -2; i <= 2; i++)
            {
                h5[i + 2] = lapH(y, x + i);
                v5[i + 2] = lapV(y + i, x);
            }
            spH(y, x) = spread(h5);
            spV(y, x) = spread(v5);
        }

    Grid G(W, H), amb(W, H);
    for (int y = 7; y < H - 7; y++)
        for (int x = 7; x < W - 7; x++)
        {
            if (m.green(y, x))
            {
                G(y, x) = S(y, x);
                continue;
            }
            double Vs = 0, Hs = 0;
            for (int i = -2; i <= 2; i++)
            {
                Vs += spV(y, x + i);
                Hs += spH(y + i, x);
            }
            const double GH = dH(y - 2, x - 1) + dH(y - 3, x) + dH(y - 1, x) + dH(y, x - 1) +
                              dH(y + 1, x) + dH(y + 2, x - 1) + dH(y + 3, x) + dR(y - 2, x + 1) +
                              dR(y, x + 1) + dR(y + 2, x + 1);
            const double GV = dV(y - 1, x - 2) + dV(y - 1, x) + dV(y - 1, x + 2) + dV(y, x - 3) +
                              dV(y, x - 1) + dV(y, x + 1) + dV(y, x + 3) + dD(y + 1, x - 2) +
                              dD(y + 1, x) + dD(y + 1, x + 2);
            const double t1 = AngleOf(Hs, Vs), t2 = AngleOf(GH, GV);
            const double c = S(y, x);
            const double gh =
                Clamp01d((S(y, x - 1) + S(y, x + 1)) / 2 + (2 * c - S(y, x - 2) - S(y, x + 2)) / 8);
            const double gv =
                Clamp01d((S(y - 1, x) + S(y + 1, x)) / 2 + (2 * c - S(y - 2, x) - S(y + 2, x)) / 8);
            const double a = p.a, up = 90.0 - p.a, d = p.d;
            amb(y, x) = 0;
            if (t2 < a || (t2 <= up && t1 < a))
                G(y, x) = gh;
            else if (t2 > up || t1 > up)
                G(y, x) = gv;
            else
            {
                const double w = Clamp01d(((t1 + t2) / 2 - a) * (double)p.b);
                double t;
                if (d >= 0.5)
                    t = w;
                else if (d == 0)
                    t = 0.5;
                else if (w <= d)
                    t = w / (2 * d);
                else if (w < 1 - d)
                    t = 0.5;
                else
                    t = 1 - (1 - w) / (2 * d);
                G(y, x) = gh + (gv - gh) * t;
                amb(y, x) = Clamp01d(2 - 2 * std::fabs(2 * t - 1)) * (double)p.c;
            }
        }

    // Colour A and B at every site.
    Grid A(W, H), Bc(W, H);
    for (int y = 8; y < H - 8; y++)
        for (int x = 8; x < W - 8; x++)
        {
            double own, other;
            if (m.green(y, x))
            {
                own = Clamp01d(G(y, x) + (S(y, x - 1) - G(y, x - 1) + S(y, x + 1) - G(y, x + 1)) / 2);
                other =
                    Clamp01d(G(y, x) + (S(y - 1, x) - G(y - 1, x) + S(y + 1, x) - G(y + 1, x)) / 2);
            }
            else
            {
                own = S(y, x);
                double diag = 0;
                for (int dy : {-1, 1})
                    for (int dx : {-1, 1})
                        diag += S(y + dy, x + dx) - G(y + dy, x + dx);
                other = Clamp01d(G(y, x) + diag / 4);
            }
            A(y, x) = m.evenRow(y) ? own : other;
            Bc(y, x) = m.evenRow(y) ? other : own;
        }

    Rgb out;
    if (p.c == 0.0f)
    {
        out.w = W - 16;
        out.h = H - 16;
        for (auto& plane : out.plane)
            plane.resize((size_t)out.w * out.h);
        for (int y = 0; y < out.h; y++)
            for (int x = 0; x < out.w; x++)
            {
                out.plane[0][(size_t)y * out.w + x] = (real32)A(y + 8, x + 8);
                out.plane[1][(size_t)y * out.w + x] = (real32)G(y + 8, x + 8);
                out.plane[2][(size_t)y * out.w + x] = (real32)Bc(y + 8, x + 8);
            }
        return out;
    }

    const double eps = 1.0 / 65535.0;
    const double L = p.lower, U = p.upper;
    const int dy4[4] = {0, 1, 0, -1}, dx4[4] = {1, 0, -1, 0};
    // Pulls plane P at the centre toward Q + the gradient-weighted mean of
    // (P - Q) over the four neighbours; gradients of Q along each direction.
    auto refine = [&](const Grid& P, const Grid& Q, int y, int x, double weight) {
        double sw = 0, swd = 0;
        for (int n = 0; n < 4; n++)
        {
            const double across = n % 2 == 0 ? std::fabs(P(y, x - 1) - P(y, x + 1))
                                             : std::fabs(P(y - 1, x) - P(y + 1, x));
            const double along = std::fabs(Q(y, x) - Q(y + 2 * dy4[n], x + 2 * dx4[n]));
            const double wn = 1.0 / (across + eps + along);
            sw += wn;
            swd += wn * (P(y + dy4[n], x + dx4[n]) - Q(y + dy4[n], x + dx4[n]));
        }
        const double target = std::max(std::min(P(y, x) + U, Q(y, x) + swd / sw), P(y, x) - L);
        return Clamp01d(P(y, x) + (target - P(y, x)) * weight);
    };

    Grid A1 = A, G1 = G, B1 = Bc;
    for (int y = 10; y < H - 10; y++)
        for (int x = 10; x < W - 10; x++)
        {
            if (m.green(y, x) || amb(y, x) == 0)
                continue;
            const Grid& X = m.evenRow(y) ? A : Bc;
            const Grid& Y = m.evenRow(y) ? Bc : A;
            Grid& Yout = m.evenRow(y) ? B1 : A1;
            G1(y, x) = refine(G, X, y, x, amb(y, x));
            Yout(y, x) = refine(Y, X, y, x, amb(y, x));
        }
    Grid A2 = A1, B2 = B1;
    for (int y = 12; y < H - 12; y++)
        for (int x = 12; x < W - 12; x++)
        {
            if (!m.green(y, x))
                continue;
            const double wm = (amb(y, x - 1) + amb(y - 1, x) + amb(y, x + 1) + amb(y + 1, x)) / 4;
            if (wm == 0)
                continue;
            A2(y, x) = refine(A1, G1, y, x, wm);
            B2(y, x) = refine(B1, G1, y, x, wm);
        }
    out.w = W - 24;
    out.h = H - 24;
    for (auto& plane : out.plane)
        plane.resize((size_t)out.w * out.h);
    for (int y = 0; y < out.h; y++)
        for (int x = 0; x < out.w; x++)
        {
            out.plane[0][(size_t)y * out.w + x] = (real32)A2(y + 12, x + 12);
            out.plane[1][(size_t)y * out.w + x] = (real32)G1(y + 12, x + 12);
            out.plane[2][(size_t)y * out.w + x] = (real32)B2(y + 12, x + 12);
        }
    return out;
}

// ---------------------------------------------------------------------------

// Noise everywhere, and in the top half a smooth ramp with little noise in
// every other row, so the direction tests both decide and blend.
void FillTestMosaic(Mosaic& m, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<real32> dist(0.0f, 1.0f);
    for (auto& v : m.data)
        v = dist(rng);
    for (int y = 0; y < m.h / 2; y++)
        for (int x = 0; x < m.w; x++)
            m.at(y, x) = 0.25f + 0.5f * (real32)x / (real32)m.w + 0.02f * (m.at(y, x) - 0.5f);
}

struct WholeCase
{
    int w, h, oy, ox;
    real32 s;
    bool noRefinement;
};

class BayerDemosaicWhole : public ::testing::TestWithParam<WholeCase>
{
};

TEST_P(BayerDemosaicWhole, FlatMosaicStaysFlat)
{
    const WholeCase k = GetParam();
    Mosaic m = MakeMosaic(k.w, k.h, k.oy, k.ox);
    for (int y = 0; y < k.h; y++)
        for (int x = 0; x < k.w; x++)
            m.at(y, x) = 0.3710938f;
    const Rgb out = RunStage(m, ParamsFor(k.s, k.noRefinement));
    ASSERT_GT(out.w, 0);
    for (int c = 0; c < 3; c++)
        for (size_t i = 0; i < out.plane[c].size(); i++)
            ASSERT_EQ(out.plane[c][i], 0.3710938f) << "plane " << c << " sample " << i;
}

TEST_P(BayerDemosaicWhole, RandomMosaicMatchesDoublePrecisionReference)
{
    const WholeCase k = GetParam();
    Mosaic m = MakeMosaic(k.w, k.h, k.oy, k.ox);
    FillTestMosaic(m, 1234u + (unsigned)(k.w * 7 + k.h));

    const StageParams p = ParamsFor(k.s, k.noRefinement);
    const Rgb want = ReferenceDemosaic(m, p);
    for (int via = 0; via < 2; via++)
    {
        const Rgb got = RunStage(m, p, via ? TableProcs() : kPortable);
        ASSERT_EQ(got.w, want.w);
        ASSERT_EQ(got.h, want.h);
        for (int c = 0; c < 3; c++)
            for (int y = 0; y < got.h; y++)
                for (int x = 0; x < got.w; x++)
                {
                    const size_t i = (size_t)y * got.w + x;
                    ASSERT_NEAR(got.plane[c][i], want.plane[c][i], 1e-5)
                        << (via ? "table" : "portable") << " plane " << c << " at " << x << ","
                        << y;
                }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BayerDemosaicWhole,
    ::testing::Values(WholeCase{64, 48, 0, 0, 3.0f, false}, WholeCase{64, 48, 1, 0, 7.0f, false},
                      WholeCase{64, 48, 0, 1, 1.0f, false}, WholeCase{64, 48, 1, 1, 3.0f, true},
                      WholeCase{41, 30, 0, 0, 4.5f, false}, WholeCase{35, 33, 1, 0, 2.0f, false},
                      WholeCase{21, 29, 0, 1, 9.0f, true}, WholeCase{37, 41, 1, 1, 6.4f, false}));

// The random mosaic must actually exercise blending and refinement, or the
// comparison above proves little.
TEST(BayerDemosaic, RandomMosaicReachesEveryGreenRule)
{
    Mosaic m = MakeMosaic(64, 48, 0, 0);
    FillTestMosaic(m, 1234u + 64 * 7 + 48);
    const StageParams p = ParamsFor(3.0f);
    const int32 bs = m.w;
    std::vector<real32> buf[9];
    for (auto& plane : buf)
        plane.assign((size_t)bs * m.h, 0.0f);
    for (int y = 2; y < m.h - 2; y++)
        RefBayerGradients32(&m.at(y, 2), m.rowStep, &buf[0][y * bs + 2], &buf[1][y * bs + 2],
                            &buf[2][y * bs + 2], &buf[5][y * bs + 2], &buf[3][y * bs + 2],
                            &buf[4][y * bs + 2], m.w - 4, (y + 2) & 1);
    for (int y = 4; y < m.h - 4; y++)
        RefBayerActivity32(&buf[3][y * bs + 4], &buf[4][y * bs + 4], bs, &buf[7][y * bs + 4],
                           &buf[8][y * bs + 4], m.w - 8);
    const int o = 7 * bs + 7;
    RefBayerInterpolateGreen32(&m.at(7, 7), &buf[0][o], &buf[1][o], &buf[2][o], &buf[5][o],
                               &buf[7][o], &buf[8][o], p.a, p.b, p.c, p.d, m.rowStep, bs,
                               &buf[4][o], &buf[6][o], m.h - 14, m.w - 14, 0);
    int blended = 0, decided = 0;
    for (int y = 7; y < m.h - 7; y++)
        for (int x = 7; x < m.w - 7; x++)
            if (((x + y) & 1) == 0)
                (buf[6][y * bs + x] != 0.0f ? blended : decided)++;
    EXPECT_GT(blended, 50);
    EXPECT_GT(decided, 50);
}

// ---------------------------------------------------------------------------
// Single passes.

// A 9x9 neighbourhood around one non-green centre (4,4) whose horizontal
// green estimate is 0.2 and vertical one 0.6, with hand-set gradient and
// spread planes, to drive the direction rules of the green pass directly.
struct GreenCase
{
    const char* name;
    real32 dH, dV;       // every dH and dV sample (dR = dD = 0)
    real32 sprH, sprV;   // every spreadH and spreadV sample
    real32 d;            // blend softness
    real32 wantGreen;
    real32 wantAmbiguity; // with c = 0.5
};

class BayerGreenRules : public ::testing::TestWithParam<GreenCase>
{
};

TEST_P(BayerGreenRules, ChoosesOrBlends)
{
    const GreenCase k = GetParam();
    const int n = 9, c0 = 4;
    std::vector<real32> S(n * n), dR(n * n, 0.0f), dD(n * n, 0.0f), dH(n * n, k.dH),
        dV(n * n, k.dV), sH(n * n, k.sprH), sV(n * n, k.sprV), green(n * n, -1.0f),
        amb(n * n, -1.0f);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            S[y * n + x] = ((x + y) & 1) == 0 ? 0.4f : (y == c0 ? 0.2f : 0.6f);
    const int o = c0 * n + c0;
    RefBayerInterpolateGreen32(&S[o], &dR[o], &dH[o], &dD[o], &dV[o], &sH[o], &sV[o], 22.5f,
                               (real32)(1.0 / 45.0), 0.5f, k.d, n, n, &green[o], &amb[o], 1, 1, 0);
    EXPECT_FLOAT_EQ(green[o], k.wantGreen);
    EXPECT_FLOAT_EQ(amb[o], k.wantAmbiguity);
    // Only the one site is written.
    for (int i = 0; i < n * n; i++)
        if (i != o)
        {
            ASSERT_EQ(green[i], -1.0f);
            ASSERT_EQ(amb[i], -1.0f);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BayerGreenRules,
    ::testing::Values(
        // All measures 0: both angles 0, the horizontal estimate.
        GreenCase{"flat", 0, 0, 0, 0, 0.5f, 0.2f, 0.0f},
        // Horizontal gradients 0: angle 0 whatever the vertical ones.
        GreenCase{"rowsSmooth", 0, 0.3f, 0.2f, 0.9f, 0.5f, 0.2f, 0.0f},
        // Vertical gradients 0 but horizontal not: angle 90, vertical.
        GreenCase{"columnsSmooth", 0.3f, 0, 0, 0, 0.5f, 0.6f, 0.0f},
        // Equal gradients (45 degrees) decide by the activity angle.
        GreenCase{"activityHorizontal", 0.1f, 0.1f, 0, 0.3f, 0.5f, 0.2f, 0.0f},
        GreenCase{"activityVertical", 0.1f, 0.1f, 0.3f, 0, 0.5f, 0.6f, 0.0f},
        // Both 45: w = 0.5, blended half way; ambiguity 1 times c.
        GreenCase{"blendLinear", 0.1f, 0.1f, 0.2f, 0.2f, 0.5f, 0.4f, 0.5f},
        GreenCase{"blendSoft", 0.1f, 0.1f, 0.2f, 0.2f, 0.1f, 0.4f, 0.5f},
        GreenCase{"blendHard", 0.1f, 0.1f, 0.2f, 0.2f, 0.0f, 0.4f, 0.5f}),
    [](const ::testing::TestParamInfo<GreenCase>& info) { return info.param.name; });

TEST(BayerDemosaic, BlendShapesNearTheEnds)
{
    // Both measure pairs in the ratio 1:2 give angles of (P - Q/2)/2, about
    // 26.5 degrees: not decided, mean angle just above a, w below 0.1. With
    // d = 0.1 the shaped weight is w / (2d); with d = 0.5 it is w itself;
    // with d = 0 it is one half whatever w is.
    const int n = 9, c0 = 4, o = c0 * n + c0;
    std::vector<real32> S(n * n), zero(n * n, 0.0f), dH(n * n, 0.05f), dV(n * n, 0.1f),
        sH(n * n, 0.1f), sV(n * n, 0.2f), green(n * n), amb(n * n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
            S[y * n + x] = ((x + y) & 1) == 0 ? 0.4f : (y == c0 ? 0.2f : 0.6f);
    const double P = 15982963.0 / 262144.0, Q = 4186483.0 / 262144.0;
    const double theta = (P - Q * 0.5) * 0.5;
    const double w = (theta - 22.5) / 45.0;
    ASSERT_GT(w, 0.0);
    ASSERT_LT(w, 0.1);
    for (real32 d : {0.1f, 0.5f, 0.0f})
    {
        RefBayerInterpolateGreen32(&S[o], &zero[o], &dH[o], &zero[o], &dV[o], &sH[o], &sV[o],
                                   22.5f, (real32)(1.0 / 45.0), 1.0f, d, n, n, &green[o], &amb[o],
                                   1, 1, 0);
        const double t = d == 0.0f ? 0.5 : d < 0.5f ? w / (2 * d) : w;
        EXPECT_NEAR(green[o], 0.2 + 0.4 * t, 1e-5) << "d " << d;
        EXPECT_NEAR(amb[o], std::min(1.0, 2 - 2 * std::fabs(2 * t - 1)), 1e-5) << "d " << d;
    }
}

TEST(BayerDemosaic, CountZeroWritesNothing)
{
    std::vector<real32> src(400, 0.5f), out(400, -7.0f);
    real32* s = &src[200];
    real32* o = &out[200];
    RefBayerGradients32(s, 20, o, o, o, o, o, o, 0, 0);
    RefBayerActivity32(s, s, 20, o, o, 0);
    RefBayerInterpolateGreen32(s, s, s, s, s, s, s, 22.5f, 0.02f, 1, 0.5f, 20, 20, o, o, 0, 5, 0);
    RefBayerInterpolateGreen32(s, s, s, s, s, s, s, 22.5f, 0.02f, 1, 0.5f, 20, 20, o, o, 5, 0, 0);
    RefBayerInterpolateColors32(s, s, 20, 20, o, o, 0, 0);
    RefBayerRefineNonGreen32(s, s, s, s, 20, o, o, o, 0, 0, 0.01f, 0.02f);
    RefBayerRefineGreenSites32(s, s, s, s, o, o, o, 20, 0, 0, 0.01f, 0.02f);
    for (real32 v : out)
        ASSERT_EQ(v, -7.0f);
}

TEST(BayerDemosaic, GradientsWriteGreenSitesOnlyAndLeaveMeasuresUnclamped)
{
    // Row of 17 with a strong zigzag: the second differences exceed 1.
    const int n = 17, rs = n + 6;
    std::vector<real32> S(5 * rs);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < rs; x++)
            S[y * rs + x] = ((x + y) & 1) ? 1.0f : 0.0f;
    std::vector<real32> planes[6];
    for (auto& p : planes)
        p.assign(n, -1.0f);
    RefBayerGradients32(&S[2 * rs + 3], rs, planes[0].data(), planes[1].data(), planes[2].data(),
                        planes[3].data(), planes[4].data(), planes[5].data(), n, 1);
    for (int k = 0; k < n; k++)
    {
        const bool green = ((1 + k) & 1) != 0;
        for (int p = 0; p < 4; p++)
        {
            if (green)
                EXPECT_EQ(planes[p][k], 0.0f) << "plane " << p << " at " << k;
            else
                EXPECT_EQ(planes[p][k], -1.0f) << "plane " << p << " at " << k;
        }
        EXPECT_EQ(planes[4][k], 2.0f);
        EXPECT_EQ(planes[5][k], 2.0f);
    }
}

TEST(BayerDemosaic, ActivityIsRootOfSquaredDeviations)
{
    // lapH along the row 0,1,2,3,4 (mean 2): sqrt(4+1+0+1+4) = sqrt(10).
    const int n = 15;
    std::vector<real32> lapH(n + 4), lapV(5 * (n + 4), 0.0f), sH(n, -1), sV(n, -1);
    for (int i = 0; i < n + 4; i++)
        lapH[i] = (real32)i;
    for (int r = 0; r < 5; r++)
        for (int i = 0; i < n + 4; i++)
            lapV[r * (n + 4) + i] = (real32)(r * r);
    RefBayerActivity32(&lapH[2], &lapV[2 * (n + 4) + 2], n + 4, sH.data(), sV.data(), n);
    // Column values 0,1,4,9,16: mean 6; deviations 36,25,4,9,100 -> sqrt(174).
    for (int k = 0; k < n; k++)
    {
        EXPECT_FLOAT_EQ(sH[k], std::sqrt(10.0f));
        EXPECT_FLOAT_EQ(sV[k], std::sqrt(174.0f));
    }
}

TEST(BayerDemosaic, ColoursPassNonGreenOwnThroughAndClampEstimates)
{
    // Own colour 1.5 at non-green sites passes through; estimates above 1
    // are clamped; a NaN estimate becomes 1.
    const int n = 16, rs = n + 2;
    std::vector<real32> S(3 * rs, 1.5f), G(3 * rs, 0.25f), own(n, -1), other(n, -1);
    RefBayerInterpolateColors32(&S[rs + 1], &G[rs + 1], rs, rs, own.data(), other.data(), n, 0);
    for (int k = 0; k < n; k++)
    {
        EXPECT_EQ(own[k], (k & 1) ? 1.0f : 1.5f) << k;
        EXPECT_EQ(other[k], 1.0f) << k;
    }
    std::fill(S.begin(), S.end(), 0.1f);
    S[rs + 1 + 2] = std::numeric_limits<real32>::quiet_NaN(); // right of green site 1
    RefBayerInterpolateColors32(&S[rs + 1], &G[rs + 1], rs, rs, own.data(), other.data(), n, 0);
    EXPECT_EQ(own[1], 1.0f);
    EXPECT_FLOAT_EQ(own[5], 0.1f); // away from the NaN: (0.2 - 0.5) / 2 + 0.25
}

TEST(BayerDemosaic, RefinementWithoutAmbiguityCopiesBitForBit)
{
    const int n = 17, rs = n + 4;
    std::mt19937 rng(5);
    std::uniform_real_distribution<real32> dist(0.0f, 1.0f);
    std::vector<real32> X(5 * rs), G(5 * rs), Y(5 * rs), W(5 * rs, 0.0f);
    for (auto* v : {&X, &G, &Y})
        for (auto& s : *v)
            s = dist(rng);
    // NaN ambiguity counts as zero in the non-green pass.
    for (int k = 0; k < rs; k += 2)
        W[2 * rs + k] = std::numeric_limits<real32>::quiet_NaN();
    std::vector<real32> o[3];
    for (auto& p : o)
        p.assign(n, -1.0f);
    const int c = 2 * rs + 2;
    RefBayerRefineNonGreen32(&X[c], &G[c], &Y[c], &W[c], rs, o[0].data(), o[1].data(),
                             o[2].data(), n, 0, 0.01f, 0.02f);
    for (int k = 0; k < n; k++)
    {
        EXPECT_EQ(o[0][k], X[c + k]);
        EXPECT_EQ(o[1][k], G[c + k]);
        EXPECT_EQ(o[2][k], Y[c + k]);
    }
    std::fill(W.begin(), W.end(), 0.0f);
    RefBayerRefineGreenSites32(&X[c], &G[c], &Y[c], &W[c], o[0].data(), o[1].data(), o[2].data(),
                               rs, n, 0, 0.01f, 0.02f);
    for (int k = 0; k < n; k++)
    {
        EXPECT_EQ(o[0][k], X[c + k]);
        EXPECT_EQ(o[1][k], G[c + k]);
        EXPECT_EQ(o[2][k], Y[c + k]);
    }
}

TEST(BayerDemosaic, RefinementMovesAtMostTheLimits)
{
    // G far above X + mean difference: g is held at G - L; with W = 1 the
    // output is exactly G - L. Y far below: held at Y + U.
    const int n = 5, rs = 9;
    std::vector<real32> X(5 * rs, 0.5f), G(5 * rs, 0.5f), Y(5 * rs, 0.5f), W(5 * rs, 1.0f);
    const int c = 2 * rs + 2;
    G[c + 2] = 0.9f;
    Y[c + 2] = 0.1f;
    std::vector<real32> o[3];
    for (auto& p : o)
        p.assign(n, -1.0f);
    const real32 L = 0.01f, U = 0.02f;
    RefBayerRefineNonGreen32(&X[c], &G[c], &Y[c], &W[c], rs, o[0].data(), o[1].data(), o[2].data(),
                             n, 0, L, U);
    EXPECT_EQ(o[1][2], (0.9f - L - 0.9f) * 1.0f + 0.9f);
    EXPECT_EQ(o[2][2], (0.1f + U - 0.1f) * 1.0f + 0.1f);
    EXPECT_EQ(o[0][2], 0.5f);
    // Neighbours are green sites here and are copied.
    EXPECT_EQ(o[1][1], 0.5f);
}

} // namespace
