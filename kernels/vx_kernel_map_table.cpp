// Portable 16-bit table-map kernels.

#include "kernels/vx_kernel_map_table.h"

#include <cstddef>

void MapTable16Row(const int16* src, int16* dst, uint32 count, const uint16* table)
{
    for (uint32 i = 0; i < count; i++)
    {
        // Flipping the top bit turns the signed form into the unsigned
        // index and back, without overflow.
        const uint16 index = (uint16)((uint16)src[i] ^ 0x8000u);
        dst[i] = (int16)(uint16)(table[index] ^ 0x8000u);
    }
}

void RampArea16(int16* dPtr, uint32 rows, uint32 cols, int32 rowStep, const uint16* table,
                real64 /*slope*/, real64 /*black*/, real64 /*radius*/, real64 /*qScale*/)
{
    for (uint32 row = 0; row < rows; row++)
    {
        int16* p = dPtr + (ptrdiff_t)row * rowStep;
        MapTable16Row(p, p, cols, table);
    }
}
