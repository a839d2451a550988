// Sample encoding kernels.

#include "kernels/vx_kernels_encoding.h"

#include <cstddef>

namespace
{

template <typename T, typename Op>
inline void ForEachRow(T* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                       int32 planeStep, Op op)
{
    if (cols == 0)
        return;
    for (uint32 r = 0; r < rows; r++)
        for (uint32 p = 0; p < planes; p++)
            op(data + (ptrdiff_t)r * rowStep + (ptrdiff_t)p * planeStep, cols);
}

} // namespace

void RefFlipSign16(uint16* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                   int32 planeStep)
{
    ForEachRow(data, rows, cols, planes, rowStep, planeStep,
               [](uint16* x, uint32 n)
               {
                   for (uint32 i = 0; i < n; i++)
                       x[i] ^= 0x8000;
               });
}

void RefClampUnit32(real32* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                    int32 planeStep)
{
    ForEachRow(data, rows, cols, planes, rowStep, planeStep,
               [](real32* x, uint32 n)
               {
                   for (uint32 i = 0; i < n; i++)
                   {
                       const real32 v = x[i];
                       // Every comparison with NaN is false, so NaN lands on 0.
                       x[i] = (v > 0.0f && v <= 1.0f) ? v : (v > 0.5f ? 1.0f : 0.0f);
                   }
               });
}

void RefExpand15To16(uint16* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                     int32 planeStep, bool toSigned)
{
    const uint16 flip = toSigned ? 0x8000 : 0;
    ForEachRow(data, rows, cols, planes, rowStep, planeStep,
               [flip](uint16* x, uint32 n)
               {
                   for (uint32 i = 0; i < n; i++)
                   {
                       const uint32 o = x[i];
                       x[i] = (uint16)((2 * o - (o >> 14) + (o >> 15)) ^ flip);
                   }
               });
}

void RefReduce16To15(uint16* data, uint32 rows, uint32 cols, uint32 planes, int32 rowStep,
                     int32 planeStep, bool fromSigned)
{
    const uint16 flip = fromSigned ? 0x8000 : 0;
    ForEachRow(data, rows, cols, planes, rowStep, planeStep,
               [flip](uint16* x, uint32 n)
               {
                   for (uint32 i = 0; i < n; i++)
                   {
                       const uint32 u = (uint16)(x[i] ^ flip);
                       x[i] = (uint16)((u >> 1) + (u > 32768 ? 1 : 0));
                   }
               });
}
