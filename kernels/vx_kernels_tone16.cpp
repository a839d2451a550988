// Colour and tone kernels for 16-bit pipe pixels.

#include "kernels/vx_kernels_tone16.h"

#include <algorithm>
#include <cstddef>

#include "kernels/vx_kernel_suite.h"

namespace
{

inline int16 Clamp16(int32 v)
{
    return (int16)std::clamp(v, -32768, 32767);
}

// 32-bit two's-complement arithmetic on the encoded samples, as the vector
// forms do it; the weights keep real results in range.
inline uint32 Mul(int32 w, int32 s)
{
    return (uint32)w * (uint32)s;
}

template <typename Op> inline void ForEachRow(uint32 rows, uint32 cols, Op op)
{
    if (cols == 0)
        return;
    for (uint32 r = 0; r < rows; r++)
        op(r);
}

// The three planes of a colour share one row step: op gets row r of each.
template <typename Op>
inline void ForEachRowOf3(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                          Op op)
{
    ForEachRow(rows, cols,
               [&](uint32 r) {
                   op(p0 + (ptrdiff_t)r * rowStep, p1 + (ptrdiff_t)r * rowStep,
                      p2 + (ptrdiff_t)r * rowStep);
               });
}

} // namespace

void RefRGBToGrayS16(int16* p0, const int16* p1, const int16* p2, uint32 rows, uint32 cols,
                     int32 rowStep, int32 w0, int32 w1, int32 w2)
{
    // Working on the encoded samples: the bias (w0 + w1 + w2) * 32768 puts
    // them back to unsigned values; 2^29 keeps the sum non-negative for the
    // unsigned shift and, shifted, adds 32768, which re-encodes the grey in
    // the low 16 bits.
    const uint32 bias = ((uint32)w0 + (uint32)w1 + (uint32)w2) * 32768u + 8192u + (1u << 29);
    ForEachRow(rows, cols,
               [&](uint32 r)
               {
                   int16* a = p0 + (ptrdiff_t)r * rowStep;
                   const int16* b = p1 + (ptrdiff_t)r * rowStep;
                   const int16* c = p2 + (ptrdiff_t)r * rowStep;
                   for (uint32 i = 0; i < cols; i++)
                   {
                       const uint32 sum = Mul(w0, a[i]) + Mul(w1, b[i]) + Mul(w2, c[i]) + bias;
                       a[i] = (int16)(uint16)(sum >> 14);
                   }
               });
}

void RefExposureRampS16(int16* plane, uint32 rows, uint32 cols, int32 rowStep, const uint16* table,
                        real64 /*slope*/, real64 /*black*/, real64 /*toeRadius*/,
                        real64 /*toeScale*/)
{
    MapTableS16Proc* const map = gVXKernelSuite.MapTableS16;
    ForEachRow(rows, cols,
               [&](uint32 r)
               {
                   int16* row = plane + (ptrdiff_t)r * rowStep;
                   map(row, row, cols, table);
               });
}

void RefRGBToneS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                   const uint16* table)
{
    ForEachRow(rows, cols,
               [&](uint32 r)
               {
                   int16* planes[3] = {p0 + (ptrdiff_t)r * rowStep, p1 + (ptrdiff_t)r * rowStep,
                                       p2 + (ptrdiff_t)r * rowStep};
                   for (uint32 i = 0; i < cols; i++)
                   {
                       uint32 v[3];
                       for (int k = 0; k < 3; k++)
                           v[k] = (uint32)(uint16)planes[k][i] ^ 0x8000u;
                       // Order the channels: hi, mid, lo.
                       int hi = 0, lo = 0;
                       for (int k = 1; k < 3; k++)
                       {
                           if (v[k] > v[hi])
                               hi = k;
                           if (v[k] < v[lo])
                               lo = k;
                       }
                       if (hi == lo)
                       {
                           const int16 out = (int16)(uint16)(table[v[hi]] ^ 0x8000u);
                           planes[0][i] = planes[1][i] = planes[2][i] = out;
                           continue;
                       }
                       const int mid = 3 - hi - lo;
                       const uint32 H = table[v[hi]];
                       const uint32 L = table[v[lo]];
                       const uint32 d = v[hi] - v[lo];
                       const uint32 n = v[mid] - v[lo];
                       const uint32 M =
                           H >= L ? L + ((H - L) * n + d / 2) / d : L - ((L - H) * n + d / 2) / d;
                       planes[hi][i] = (int16)(uint16)(H ^ 0x8000u);
                       planes[lo][i] = (int16)(uint16)(L ^ 0x8000u);
                       planes[mid][i] = (int16)(uint16)(M ^ 0x8000u);
                   }
               });
}

void RefRGBToYCCS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                    int32 k1, int32 k2)
{
    ForEachRowOf3(p0, p1, p2, rows, cols, rowStep,
                  [&](int16* a, int16* b, int16* c)
                  {
                      for (uint32 i = 0; i < cols; i++)
                      {
                          const int32 s0 = a[i], s1 = b[i], s2 = c[i];
                          const int32 y = (295 * s0 + 729 * s1 + 512) >> 10;
                          // 64-bit products: with a large amount the 32-bit product
                          // would wrap and flip the chroma's sign instead of saturating.
                          const int64 c1 = ((int64)k1 * (s0 - y) + 2048) >> 12;
                          const int64 c2 = ((int64)k2 * (s2 - y) + 2048) >> 12;
                          a[i] = (int16)y;
                          b[i] = (int16)std::clamp<int64>(c1, -32768, 32767);
                          c[i] = (int16)std::clamp<int64>(c2, -32768, 32767);
                      }
                  });
}

void RefYCCToRGBS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep)
{
    ForEachRowOf3(p0, p1, p2, rows, cols, rowStep,
                  [&](int16* a, int16* b, int16* c)
                  {
                      for (uint32 i = 0; i < cols; i++)
                      {
                          const int32 y = a[i], c1 = b[i], c2 = c[i];
                          a[i] = Clamp16(y + ((5832 * c1 + 2048) >> 12));
                          b[i] = Clamp16(y + ((-2360 * c1 + 2048) >> 12));
                          c[i] = Clamp16(y + 4 * c2);
                      }
                  });
}

void RefThresholdS16(int16* plane, uint32 rows, uint32 cols, int32 rowStep, int16 threshold,
                     int16 low, int16 high)
{
    ForEachRow(rows, cols,
               [&](uint32 r)
               {
                   int16* p = plane + (ptrdiff_t)r * rowStep;
                   for (uint32 i = 0; i < cols; i++)
                       p[i] = p[i] > threshold ? high : low;
               });
}

void RefClipWarningS16(int16* p0, int16* p1, int16* p2, uint32 rows, uint32 cols, int32 rowStep,
                       bool shadowFlag, bool highlightFlag, int16 shadowThreshold,
                       int16 highlightThreshold, int16 shadow0, int16 shadow1, int16 shadow2,
                       int16 highlight0, int16 highlight1, int16 highlight2, bool singleChannel)
{
    ForEachRowOf3(p0, p1, p2, rows, cols, rowStep,
                  [&](int16* a, int16* b, int16* c)
                  {
                      for (uint32 i = 0; i < cols; i++)
                      {
                          bool dark, bright;
                          if (singleChannel)
                          {
                              dark = a[i] <= shadowThreshold;
                              bright = a[i] > highlightThreshold;
                          }
                          else
                          {
                              dark = a[i] <= shadowThreshold && b[i] <= shadowThreshold &&
                                     c[i] <= shadowThreshold;
                              bright = a[i] > highlightThreshold || b[i] > highlightThreshold ||
                                       c[i] > highlightThreshold;
                          }
                          if (shadowFlag && dark)
                          {
                              a[i] = shadow0;
                              b[i] = shadow1;
                              c[i] = shadow2;
                          }
                          else if (highlightFlag && bright)
                          {
                              a[i] = highlight0;
                              b[i] = highlight1;
                              c[i] = highlight2;
                          }
                      }
                  });
}
