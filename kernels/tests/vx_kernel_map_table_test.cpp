#include "kernels/vx_kernel_map_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A table that is not symmetric about the middle, so a wrong offset or a
// missing top-bit flip changes the result.
std::vector<uint16> ReverseTable()
{
    std::vector<uint16> t(65536);
    for (uint32 i = 0; i < 65536; i++)
        t[i] = (uint16)(65535 - i);
    return t;
}

TEST(VxKernelMapTable, RowMapsSignedFormThroughUnsignedTable)
{
    const std::vector<uint16> table = ReverseTable();
    // Stored value s stands for s + 32768; the reversed table maps u to
    // 65535 - u, which stored is 32767 - (s + 32768) = -1 - s.
    const int16 src[] = {-32768, -1, 0, 1, 32767};
    int16 dst[5];
    MapTable16Row(src, dst, 5, table.data());
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(dst[i], (int16)(-1 - src[i])) << "sample " << i;

    // In place gives the same.
    int16 same[] = {-32768, -1, 0, 1, 32767};
    MapTable16Row(same, same, 5, table.data());
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(same[i], dst[i]);
}

TEST(VxKernelMapTable, RampMapsOnlyTheAreaRows)
{
    std::vector<uint16> table(65536);
    for (uint32 i = 0; i < 65536; i++)
        table[i] = (uint16)(i / 2);
    // 2 rows of 3 samples with a row step of 4: the 4th sample of each row
    // lies outside the area and must stay as it is.
    int16 area[8] = {0, 100, -100, 7, 32767, -32768, 2, 7};
    RampArea16(area, 2, 3, 4, table.data(), 1.0, 0.0, 0.0, 0.0);
    const int16 expected[8] = {-16384, -16334, -16434, 7, -1, -32768, -16383, 7};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(area[i], expected[i]) << "sample " << i;
}

} // namespace
