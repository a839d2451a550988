// Reference RGB table rows of the pixel suite.

#include "dng/dng_reference_rgb_table.h"

#include "dng/dng_1d_table.h"
#include "dng/dng_matrix.h"
#include "dng/dng_reference.h"
#include "dng/dng_reference_color_pvt.h"

using dng_color_pvt::Clip01;
using dng_color_pvt::Lookup;
using dng_color_pvt::ValueDecode;
using dng_color_pvt::ValueEncode;

namespace {

struct mat3f
{
    real32 m[3][3];

    explicit mat3f(const dng_matrix& a)
    {
        for (uint32 r = 0; r < 3; r++)
            for (uint32 c = 0; c < 3; c++)
                m[r][c] = (real32)a[r][c];
    }

    mat3f()
    {
        for (uint32 r = 0; r < 3; r++)
            for (uint32 c = 0; c < 3; c++)
                m[r][c] = (r == c) ? 1.0f : 0.0f;
    }

    void Apply(const real32 in[3], real32 out[3]) const
    {
        for (uint32 k = 0; k < 3; k++)
            out[k] = (m[k][0] * in[0] + m[k][1] * in[1]) + m[k][2] * in[2];
    }
};

// How a call moves samples into and out of the table's space; fixed once
// per call.
struct transform_mode
{
    bool matrix = false;
    bool gamutExtend = false;
    bool overrange = false;
    mat3f toTable;
    mat3f fromTable;

    transform_mode(const dng_matrix* to, const dng_matrix* from, int32 extend, bool supportOverrange)
        : overrange(supportOverrange)
    {
        // A lone matrix would convert one way only; both or neither.
        if (to && from)
        {
            matrix = true;
            gamutExtend = extend != 0;
            toTable = mat3f(*to);
            fromTable = mat3f(*from);
        }
        else if (supportOverrange)
        {
            matrix = true;
            gamutExtend = true;
        }
    }

    // Fills the lookup input and the residual clipped away from it.
    void Enter(const real32 in[3], real32 x[3], real32 residual[3]) const
    {
        if (!matrix)
        {
            for (uint32 k = 0; k < 3; k++)
            {
                // Direct mode indexes the table with the samples; clipping
                // keeps out-of-range samples inside it.
                x[k] = Clip01(in[k]);
                residual[k] = 0.0f;
            }
            return;
        }
        real32 t[3];
        toTable.Apply(in, t);
        for (uint32 k = 0; k < 3; k++)
        {
            if (overrange)
                t[k] = ValueEncode(t[k]);
            x[k] = Clip01(t[k]);
            residual[k] = gamutExtend ? t[k] - x[k] : 0.0f;
        }
    }

    void Leave(real32 o[3], const real32 residual[3]) const
    {
        if (!matrix)
            return;
        for (uint32 k = 0; k < 3; k++)
        {
            if (gamutExtend)
                o[k] += residual[k];
            if (overrange)
                o[k] = ValueDecode(o[k]);
        }
        real32 out[3];
        fromTable.Apply(o, out);
        for (uint32 k = 0; k < 3; k++)
            o[k] = overrange ? out[k] : Clip01(out[k]);
    }
};

void Lookup3(const dng_1d_table& t0, const dng_1d_table& t1, const dng_1d_table& t2, real32 x[3])
{
    // Lookup checks each index before reading; all three run before any
    // result is used.
    const real32 a = Lookup(t0, x[0]);
    const real32 b = Lookup(t1, x[1]);
    const real32 c = Lookup(t2, x[2]);
    x[0] = a;
    x[1] = b;
    x[2] = c;
}

void Tetrahedral(const uint16* table, uint32 divisions, const real32 x[3], real32 out[3])
{
    const real32 scale = (real32)(divisions - 1);
    const int32 maxIndex = (int32)divisions - 2;
    int32 idx[3];
    real32 f[3];
    for (uint32 k = 0; k < 3; k++)
    {
        // Clipped here as well: a caller's encode table may leave [0, 1].
        const real32 s = Clip01(x[k]) * scale;
        int32 i = (int32)s;
        if (i > maxIndex)
            i = maxIndex;
        idx[k] = i;
        f[k] = s - (real32)i;
    }

    const int32 D = (int32)divisions;
    const int32 stepR = D * D * 4;
    const int32 stepG = D * 4;
    const int32 stepB = 4;
    const int32 base = ((idx[0] * D + idx[1]) * D + idx[2]) * 4;

    // Path of corners: first the axis with the largest fraction, then the
    // middle one.
    const real32 fr = f[0], fg = f[1], fb = f[2];
    int32 step1, step2;
    real32 L, M, S;
    if (fg >= fr)
    {
        if (fb >= fg)
        {
            step1 = stepB; step2 = stepB + stepG; L = fb; M = fg; S = fr;
        }
        else if (fr > fb)
        {
            step1 = stepG; step2 = stepG + stepR; L = fg; M = fr; S = fb;
        }
        else
        {
            step1 = stepG; step2 = stepG + stepB; L = fg; M = fb; S = fr;
        }
    }
    else
    {
        if (fb >= fr)
        {
            step1 = stepB; step2 = stepB + stepR; L = fb; M = fr; S = fg;
        }
        else if (fg > fb)
        {
            step1 = stepR; step2 = stepR + stepG; L = fr; M = fg; S = fb;
        }
        else
        {
            step1 = stepR; step2 = stepR + stepB; L = fr; M = fb; S = fg;
        }
    }

    const uint16* c000 = table + base;
    const uint16* c1 = c000 + step1;
    const uint16* c2 = c000 + step2;
    const uint16* c111 = c000 + stepR + stepG + stepB;
    const real32 k65535 = 1.0f / 65535.0f;
    for (uint32 k = 0; k < 3; k++)
        out[k] = (((real32)c000[k] * (1.0f - L) + (real32)c1[k] * (L - M)) +
                  (real32)c2[k] * (M - S)) +
                 (real32)c111[k] * S;
    for (uint32 k = 0; k < 3; k++)
        out[k] *= k65535;
}

} // namespace

void RefRGBTable3D(real32* rPtr, real32* gPtr, real32* bPtr, const real32* mPtr, uint32 rows,
                   uint32 cols, real32 amount, int32 rowStep, int32 maskRowStep,
                   uint32 divisions, const uint16* table, int32 gamutExtend,
                   const dng_matrix* toTable, const dng_matrix* fromTable,
                   const dng_1d_table* encodeTable, const dng_1d_table* decodeTable,
                   bool supportOverrange)
{
    if (divisions < 2 || table == nullptr)
        ThrowProgramError("RGBTable3D needs a table of at least 2 divisions");

    const transform_mode mode(toTable, fromTable, gamutExtend, supportOverrange);
    const bool useTables = encodeTable && decodeTable;

    for (uint32 row = 0; row < rows; row++)
    {
        real32* r = rPtr + (ptrdiff_t)row * rowStep;
        real32* g = gPtr + (ptrdiff_t)row * rowStep;
        real32* b = bPtr + (ptrdiff_t)row * rowStep;
        const real32* m = mPtr ? mPtr + (ptrdiff_t)row * maskRowStep : nullptr;
        for (uint32 col = 0; col < cols; col++)
        {
            const real32 in[3] = {r[col], g[col], b[col]};
            const real32 w = m ? m[col] : 1.0f;

            real32 x[3], residual[3];
            mode.Enter(in, x, residual);
            if (useTables)
                Lookup3(*encodeTable, *encodeTable, *encodeTable, x);

            real32 o[3];
            Tetrahedral(table, divisions, x, o);

            if (amount != 1.0f)
                for (uint32 k = 0; k < 3; k++)
                    o[k] = Clip01((o[k] - x[k]) * amount + x[k]);

            if (useTables)
                Lookup3(*decodeTable, *decodeTable, *decodeTable, o);

            mode.Leave(o, residual);

            r[col] = (o[0] - in[0]) * w + in[0];
            g[col] = (o[1] - in[1]) * w + in[1];
            b[col] = (o[2] - in[2]) * w + in[2];
        }
    }
}

void RefRGBTable1D(real32* rPtr, real32* gPtr, real32* bPtr, const real32* mPtr, uint32 rows,
                   uint32 cols, int32 rowStep, int32 maskRowStep, const dng_1d_table* tableR,
                   const dng_1d_table* tableG, const dng_1d_table* tableB, int32 gamutExtend,
                   const dng_matrix* toTable, const dng_matrix* fromTable, bool supportOverrange)
{
    if (!tableR || !tableG || !tableB)
        ThrowProgramError("RGBTable1D needs three tables");

    const transform_mode mode(toTable, fromTable, gamutExtend, supportOverrange);

    for (uint32 row = 0; row < rows; row++)
    {
        real32* r = rPtr + (ptrdiff_t)row * rowStep;
        real32* g = gPtr + (ptrdiff_t)row * rowStep;
        real32* b = bPtr + (ptrdiff_t)row * rowStep;
        const real32* m = mPtr ? mPtr + (ptrdiff_t)row * maskRowStep : nullptr;
        for (uint32 col = 0; col < cols; col++)
        {
            const real32 in[3] = {r[col], g[col], b[col]};
            const real32 w = m ? m[col] : 1.0f;

            real32 o[3], residual[3];
            mode.Enter(in, o, residual);
            Lookup3(*tableR, *tableG, *tableB, o);
            mode.Leave(o, residual);

            r[col] = (o[0] - in[0]) * w + in[0];
            g[col] = (o[1] - in[1]) * w + in[1];
            b[col] = (o[2] - in[2]) * w + in[2];
        }
    }
}

void BlendMaskedRGBTables(real32* r, real32* g, real32* b, const real32* layerR,
                          const real32* layerG, const real32* layerB, const real32* layerWeight,
                          uint32 layerCount, int32 rowStep, int32 layerRowStep,
                          int32 layerPlaneStep, uint32 rows, uint32 cols)
{
    const ptrdiff_t layerStep = (ptrdiff_t)4 * layerPlaneStep;
    for (uint32 row = 0; row < rows; row++)
    {
        const ptrdiff_t io = (ptrdiff_t)row * rowStep;
        const ptrdiff_t lo = (ptrdiff_t)row * layerRowStep;
        for (uint32 col = 0; col < cols; col++)
        {
            real32 S = 0.0f, Sr = 0.0f, Sg = 0.0f, Sb = 0.0f;
            for (uint32 l = 0; l < layerCount; l++)
            {
                const ptrdiff_t o = lo + (ptrdiff_t)l * layerStep + col;
                const real32 w = layerWeight[o];
                S += w;
                Sr += w * layerR[o];
                Sg += w * layerG[o];
                Sb += w * layerB[o];
            }
            const real32 a = 1.0f - (S < 1.0f ? S : 1.0f);
            const real32 norm = 1.0f / (S + a);
            r[io + col] = (r[io + col] * a + Sr) * norm;
            g[io + col] = (g[io + col] * a + Sg) * norm;
            b[io + col] = (b[io + col] * a + Sb) * norm;
        }
    }
}
