// Portable curve table kernels.

#include "kernels/vx_kernels_curve_table.h"

#include "dng/dng_errors.h"
#include "dng/dng_exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <xmmintrin.h>

namespace {

inline real32 Interp(const real32* t, real32 scale, real32 u)
{
    const real32 e = u * scale;
    const int32 p = (int32)e;
    return t[p] + (t[p + 1] - t[p]) * (e - (real32)p);
}

inline real32 Limit01(real32 x)
{
    return std::max(std::min(x, 1.0f), 0.0f);
}

} // namespace

real32 EvaluateCurveTableChecked(const vx_curve_table_32& table, real32 x)
{
    const real32 e = table.fScale * x;
    // Tested in float first: a NaN or huge position must not reach the
    // integer conversion.
    if (!(e > -1.0f) || !(e < (real32)table.fMaxIndex + 1.0f))
        Throw_dng_error(dng_error_bad_format, nullptr, "Index out of range.");
    const int32 i = (int32)e;
    if (i < 0 || i > table.fMaxIndex)
        Throw_dng_error(dng_error_bad_format, nullptr, "Index out of range.");
    const real32* t = table.fTable;
    return t[i] + (t[i + 1] - t[i]) * (e - (real32)i);
}

real32 EvaluateExtendedCurve(const vx_extended_curve_32& c, real32 x)
{
    if (x >= 0.0f && x <= 16.0f)
    {
        const real32 u = Limit01(std::sqrt(x) * 0.25f);
        return std::max(Interp(c.fSqrtTable, c.fSqrtScale, u), 0.0f);
    }
    if (x > 16.0f)
    {
        const real32 w = c.fSlopeIn * x + c.fOffsetIn;
        if (w >= 1.0f)
            return std::max(c.fSlopeOut * x + c.fOffsetOut, 0.0f);
        return std::max(Interp(c.fLinearTable, c.fLinearScale, std::max(w, 0.0f)), 0.0f);
    }
    if (x >= -16.0f)
    {
        const real32 u = Limit01(std::sqrt(-x) * 0.25f);
        return c.fMirror - std::max(Interp(c.fSqrtTable, c.fSqrtScale, u), 0.0f);
    }
    if (x < -16.0f)
    {
        const real32 w = c.fOffsetIn - c.fSlopeIn * x;
        real32 v;
        if (w >= 1.0f)
            v = c.fOffsetOut - c.fSlopeOut * x;
        else
            v = Interp(c.fLinearTable, c.fLinearScale, std::max(w, 0.0f));
        return c.fMirror - std::max(v, 0.0f);
    }
    // Not a number: no branch applies and the table must not be indexed.
    return x;
}

void vx_kernel_map_table_16(uint16* data, uint32 rows, uint32 cols, int32 rowStep,
                            const uint16* table)
{
    for (uint32 row = 0; row < rows; row++)
    {
        uint16* p = data + (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
            p[col] = table[p[col]];
    }
}

void vx_kernel_map_table_32(real32* data, uint32 rows, uint32 cols, int32 rowStep,
                            const vx_curve_table_32* table)
{
    for (uint32 row = 0; row < rows; row++)
    {
        real32* p = data + (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
            p[col] = EvaluateCurveTableChecked(*table, p[col]);
    }
}

void vx_kernel_map_extended_curve_32(real32* data, uint32 rows, uint32 cols, int32 rowStep,
                                     const vx_extended_curve_32* curve)
{
    for (uint32 row = 0; row < rows; row++)
    {
        real32* p = data + (ptrdiff_t)row * rowStep;
        for (uint32 col = 0; col < cols; col++)
            p[col] = EvaluateExtendedCurve(*curve, p[col]);
    }
}

bool vx_kernel_correlation_32(const real32* a, const real32* b, uint32 count, real32* out)
{
    real32 laa[8] = {}, lbb[8] = {}, lab[8] = {};
    uint32 i = 0;
    for (; i + 8 <= count; i += 8)
        for (uint32 l = 0; l < 8; l++)
        {
            laa[l] += a[i + l] * a[i + l];
            lbb[l] += b[i + l] * b[i + l];
            lab[l] += a[i + l] * b[i + l];
        }
    real32 saa = 0.0f, sbb = 0.0f, sab = 0.0f;
    for (uint32 l = 0; l < 8; l++)
    {
        saa += laa[l];
        sbb += lbb[l];
        sab += lab[l];
    }
    for (; i < count; i++)
    {
        saa += a[i] * a[i];
        sbb += b[i] * b[i];
        sab += a[i] * b[i];
    }

    const bool ok = sbb != 0.0f && !std::isnan(sbb);
    if (sbb == 0.0f || saa == 0.0f)
    {
        *out = 0.0f;
        return ok;
    }
    const real32 x = sbb * saa;
    const real32 r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    *out = sab * (r * -0.5f) * (x * r * r - 3.0f);
    return ok;
}
