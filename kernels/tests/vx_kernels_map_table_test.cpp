// Table maps of slots 0 and 1: every length and relative alignment against
// a one-sample loop, in place, and the pipe encoding's ends.

#include "kernels/vx_kernels_map_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "kernels/vx_kernel_suite.h"

namespace
{

std::vector<uint16> RandomTable(uint32 seed)
{
    std::mt19937 rng(seed);
    std::vector<uint16> t(65536);
    for (uint16& e : t)
        e = (uint16)rng();
    return t;
}

std::vector<uint16> RandomSamples(size_t n, uint32 seed)
{
    std::mt19937 rng(seed);
    std::vector<uint16> v(n);
    for (uint16& e : v)
        e = (uint16)rng();
    return v;
}

TEST(MapTableKernels, LengthsAndAlignmentsMatchTheOneSampleLoop)
{
    const std::vector<uint16> table = RandomTable(1);
    const uint32 lengths[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 100};
    // Offsets in samples from a 4-byte-aligned base: equal offsets take the
    // word path (with or without a leading sample), unequal ones the plain
    // loop.
    const uint32 offsets[][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {2, 0}, {3, 1}};
    for (uint32 n : lengths)
        for (const auto& off : offsets)
        {
            const std::vector<uint16> src = RandomSamples(n + 8, n * 7 + off[0]);
            const std::vector<uint16> guard(n + 8, 0xABCD);

            std::vector<uint16> dst = guard;
            RefMapTable16(src.data() + off[0], dst.data() + off[1], n, table.data());
            std::vector<uint16> dstS = guard;
            RefMapTableS16(reinterpret_cast<const int16*>(src.data()) + off[0],
                           reinterpret_cast<int16*>(dstS.data()) + off[1], n, table.data());

            for (uint32 i = 0; i < n + 8; i++)
            {
                const bool inside = i >= off[1] && i < off[1] + n;
                const uint16 s = inside ? src[i - off[1] + off[0]] : 0;
                EXPECT_EQ(dst[i], inside ? table[s] : 0xABCD)
                    << n << "/" << off[0] << off[1] << " @" << i;
                // Signed: index s + 32768 is the bit pattern with the top
                // bit flipped; the entry is flipped back.
                EXPECT_EQ(dstS[i], inside ? (uint16)(table[s ^ 0x8000] ^ 0x8000) : 0xABCD)
                    << n << "/" << off[0] << off[1] << " @" << i;
            }
        }
}

TEST(MapTableKernels, InPlaceEqualsSeparateDestination)
{
    const std::vector<uint16> table = RandomTable(2);
    for (uint32 offset : {0u, 1u})
        for (uint32 n : {15u, 17u, 64u})
        {
            const std::vector<uint16> src = RandomSamples(n + 1, n);
            std::vector<uint16> separate(n + 1);
            RefMapTableS16(reinterpret_cast<const int16*>(src.data()) + offset,
                           reinterpret_cast<int16*>(separate.data()) + offset, n, table.data());
            std::vector<uint16> inPlace = src;
            int16* p = reinterpret_cast<int16*>(inPlace.data()) + offset;
            RefMapTableS16(p, p, n, table.data());
            for (uint32 i = 0; i < n; i++)
                EXPECT_EQ(inPlace[offset + i], separate[offset + i]) << n << " " << i;

            std::vector<uint16> inPlaceU = src;
            RefMapTable16(inPlaceU.data() + offset, inPlaceU.data() + offset, n, table.data());
            for (uint32 i = 0; i < n; i++)
                EXPECT_EQ(inPlaceU[offset + i], table[src[offset + i]]);
        }
}

TEST(MapTableKernels, PipeEncodingEndsAndIdentity)
{
    std::vector<uint16> identity(65536);
    for (uint32 i = 0; i < 65536; i++)
        identity[i] = (uint16)i;
    std::vector<int16> all(65536);
    for (uint32 i = 0; i < 65536; i++)
        all[i] = (int16)(i - 32768);
    std::vector<int16> out(65536);
    gVXKernelSuite.MapTableS16(all.data(), out.data(), 65536, identity.data());
    EXPECT_EQ(out, all);

    // -32768 reads entry 0 and 32767 entry 65535.
    std::vector<uint16> table(65536, 32768);
    table[0] = 100;
    table[65535] = 65000;
    const int16 ends[2] = {-32768, 32767};
    int16 mapped[2];
    gVXKernelSuite.MapTableS16(ends, mapped, 2, table.data());
    EXPECT_EQ(mapped[0], 100 - 32768);
    EXPECT_EQ(mapped[1], 65000 - 32768);
}

} // namespace
