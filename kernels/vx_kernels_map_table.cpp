// Portable 16-bit table-map kernels.
//
// Rows of 16 or more samples whose source and destination share their
// alignment modulo 4 go through 32-bit words, two samples per load and
// store. Each pass reads all 16 samples before writing any, so mapping in
// place stays exact.

#include "kernels/vx_kernels_map_table.h"

#include <cstdint>
#include <cstring>

namespace
{

// flip = 0 maps unsigned samples, flip = 0x8000 maps the pipe encoding
// (flipping the top bit turns it into the unsigned index and back).
template <uint16 kFlip>
inline void MapRow(const uint16* src, uint16* dst, uint32 count, const uint16* table)
{
    uint32 i = 0;
    if (count >= 16 &&
        ((reinterpret_cast<uintptr_t>(src) ^ reinterpret_cast<uintptr_t>(dst)) & 3) == 0)
    {
        if (reinterpret_cast<uintptr_t>(src) & 3)
        {
            dst[0] = (uint16)(table[(uint16)(src[0] ^ kFlip)] ^ kFlip);
            i = 1;
        }
        constexpr uint32 kFlip2 = (uint32)kFlip * 0x10001u;
        for (; i + 16 <= count; i += 16)
        {
            uint32 w[8];
            std::memcpy(w, src + i, sizeof(w));
            for (uint32 k = 0; k < 8; k++)
            {
                const uint32 x = w[k] ^ kFlip2;
                w[k] = ((uint32)table[x & 0xFFFF] | ((uint32)table[x >> 16] << 16)) ^ kFlip2;
            }
            std::memcpy(dst + i, w, sizeof(w));
        }
    }
    for (; i < count; i++)
        dst[i] = (uint16)(table[(uint16)(src[i] ^ kFlip)] ^ kFlip);
}

} // namespace

void RefMapTable16(const uint16* src, uint16* dst, uint32 count, const uint16* table)
{
    MapRow<0>(src, dst, count, table);
}

void RefMapTableS16(const int16* src, int16* dst, uint32 count, const uint16* table)
{
    MapRow<0x8000>(reinterpret_cast<const uint16*>(src), reinterpret_cast<uint16*>(dst), count,
                   table);
}
