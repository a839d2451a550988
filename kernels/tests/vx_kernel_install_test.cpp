// Start-up installation: level selection, restore-then-install, and that
// no level changes a routine's results.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/vx_kernel_install.h"

namespace {

bool SuiteEquals(const dng_suite& a, const dng_suite& b)
{
    return std::memcmp(&a, &b, sizeof(dng_suite)) == 0;
}

TEST(SelectSIMDLevel, FollowsConfigurationAndProcessor)
{
    const vx_cpu_features none{};
    const vx_cpu_features sse{true, false, false};
    const vx_cpu_features avx{true, true, false};
    const vx_cpu_features avx2{true, true, true};
    struct Case
    {
        bool enable;
        int32 maxLevel;
        vx_cpu_features cpu;
        SIMDType level;
    };
    const Case cases[] = {
        {false, 4, avx2, 0}, {true, 0, avx2, 0},  {true, -1, avx2, 0}, {true, 1, avx2, 1},
        {true, 2, avx2, 2},  {true, 3, avx2, 3},  {true, 4, avx2, 3},  {true, 4, avx, 2},
        {true, 4, sse, 1},   {true, 4, none, 0},  {true, 2, sse, 1},   {true, 1, none, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectSIMDLevel(c.enable, c.maxLevel, c.cpu), c.level)
            << c.enable << " " << c.maxLevel << " " << c.cpu.sse41 << c.cpu.avx << c.cpu.avx2Group;
}

TEST(SelectSIMDLevel, ProcessorQueriesAgree)
{
    const vx_cpu_features f = CPUFeatures();
    EXPECT_EQ(CPUHasAVX(), f.avx);
    EXPECT_EQ(CPUHasAVX2(), f.avx2Group);
    // The AVX2 group is only usable with AVX state saved.
    EXPECT_TRUE(!f.avx2Group || f.avx);
}

class InstallKernelSuiteTest : public ::testing::Test
{
  protected:
    void TearDown() override { InstallKernelSuite(false, 0); }
};

TEST_F(InstallKernelSuiteTest, DefaultsAreTheReferenceTable)
{
    EXPECT_EQ(dng_suite_defaults.CopyArea16, &RefCopyArea16);
    EXPECT_EQ(dng_suite_defaults.MultiplyByMask16, &RefMultiplyByMask16);
    EXPECT_EQ(dng_suite_defaults.MapPolynomial32, &RefMapPolynomial32);
}

TEST_F(InstallKernelSuiteTest, RestoresBeforeInstallingAndRecordsTheLevel)
{
    // A slot overwritten since the last start comes back.
    gDNGSuite.MultiplyByMask16 = nullptr;
    InstallKernelSuite(false, 4);
    EXPECT_EQ(gDNGMaxSIMD, 0);
    EXPECT_TRUE(SuiteEquals(gDNGSuite, dng_suite_defaults));

    InstallKernelSuite(true, 4);
    EXPECT_EQ(gDNGMaxSIMD, SelectSIMDLevel(true, 4, CPUFeatures()));
    gDNGSuite.ShiftRight16 = nullptr;
    InstallKernelSuite(true, 0);
    EXPECT_EQ(gDNGMaxSIMD, 0);
    EXPECT_TRUE(SuiteEquals(gDNGSuite, dng_suite_defaults));
}

TEST_F(InstallKernelSuiteTest, EveryLevelComputesTheReferenceResults)
{
    // The slots a level may replace, on odd widths and extreme values,
    // compared with the reference routines.
    const uint32 rows = 3, cols = 7, planes = 3;
    std::vector<int16> src(rows * cols * planes);
    std::vector<uint16> mask(rows * cols);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (int16)(uint16)(i * 7919u);
    for (size_t i = 0; i < mask.size(); i++)
        mask[i] = (uint16)(i * 3001u);
    std::vector<uint16> copySrc(src.size());
    std::memcpy(copySrc.data(), src.data(), src.size() * 2);

    std::vector<int16> expectMask = src;
    RefMultiplyByMask16(expectMask.data(), mask.data(), rows, cols, planes, cols * planes, 1,
                        cols, 15);
    std::vector<uint16> expectCopy(copySrc.size());
    RefCopyArea16(copySrc.data(), expectCopy.data(), rows, cols, planes, cols * planes, planes,
                  1, cols, 1, rows * cols);

    for (int32 level = 0; level <= 4; level++)
    {
        InstallKernelSuite(true, level);
        std::vector<int16> gotMask = src;
        gDNGSuite.MultiplyByMask16(gotMask.data(), mask.data(), rows, cols, planes,
                                   cols * planes, 1, cols, 15);
        EXPECT_EQ(gotMask, expectMask) << level;
        std::vector<uint16> gotCopy(copySrc.size());
        gDNGSuite.CopyArea16(copySrc.data(), gotCopy.data(), rows, cols, planes, cols * planes,
                             planes, 1, cols, 1, rows * cols);
        EXPECT_EQ(gotCopy, expectCopy) << level;
    }
}

} // namespace
