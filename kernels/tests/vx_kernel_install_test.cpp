// Start-up installation: level selection from configuration and processor,
// restore-then-install, the area-copy replacements, and the table's static
// contents.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "kernels/vx_kernel_install.h"
#include "kernels/vx_kernel_suite.h"
#include "kernels/vx_kernels_area_copy.h"
#include "kernels/vx_kernels_map_table.h"

namespace
{

constexpr uint32 kNone = 0;
constexpr uint32 kAVX = kCPUFeatureAVX;
constexpr uint32 kAVX2All = kCPUFeatureAVX | kCPUFeatureAVX2Group;

TEST(SelectSIMDLevel, FollowsConfigurationAndProcessor)
{
    struct Case
    {
        bool enabled;
        int32 requested;
        uint32 features;
        SIMDType level;
    };
    const Case cases[] = {
        {false, 4, kAVX2All, 0},
        {false, 1, kNone, 0},
        {true, 0, kAVX2All, 0},
        {true, -1, kAVX2All, 0},
        // A request of 1 needs no processor test.
        {true, 1, kNone, 1},
        {true, 1, kAVX2All, 1},
        {true, 2, kAVX2All, 2},
        {true, 2, kAVX, 2},
        {true, 2, kNone, 1},
        {true, 3, kAVX2All, 3},
        {true, 4, kAVX2All, 3},
        {true, 4, kAVX, 2},
        {true, 4, kNone, 1},
        // Any member of the AVX2 group missing drops to AVX.
        {true, 4, kAVX2All & ~kCPUFeatureBMI2, 2},
        {true, 4, kAVX2All & ~kCPUFeatureFMA, 2},
        {true, 4, kAVX2All & ~kCPUFeatureBMI1, 2},
        {true, 4, kAVX2All & ~kCPUFeatureAVX2, 2},
        // The group without AVX itself: AVX2 still counts, the AVX level not.
        {true, 2, kCPUFeatureAVX2Group, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectSIMDLevel(c.enabled, c.requested, c.features), c.level)
            << c.enabled << " " << c.requested << " 0x" << std::hex << c.features;
}

TEST(SelectSIMDLevel, ProcessorQueriesReadTheFeatureWord)
{
    const uint32 word = CPUFeatureWord();
    EXPECT_EQ(CPUHasAVX(), (word & (1u << 9)) != 0);
    EXPECT_EQ(CPUHasAVX2(), (word & 0x34400u) == 0x34400u);
    EXPECT_EQ(CPUHasAVX(), (bool)__builtin_cpu_supports("avx"));
    EXPECT_EQ(BaselineSIMDLevel(), 1);
    uint32 major = 7, minor = 7, date = 7;
    QueryCompilerVersion(major, minor, date);
    EXPECT_EQ(major, 0u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(date, 0u);
}

bool KernelSuiteEquals(const vx_kernel_suite& a, const vx_kernel_suite& b)
{
    return std::memcmp(&a, &b, sizeof(vx_kernel_suite)) == 0;
}

class InstallKernelSuiteTest : public ::testing::Test
{
  protected:
    void TearDown() override { InstallKernelSuite(false, 0); }

    static void ExpectDefaultsWithCopyReplacements()
    {
        EXPECT_TRUE(KernelSuiteEquals(gVXKernelSuite, gVXKernelSuiteDefaults));
        dng_suite expected = dng_suite_defaults;
        expected.CopyArea8 = &CopyArea8Fast;
        expected.CopyArea16 = &CopyArea16Fast;
        expected.CopyArea32 = &CopyArea32Fast;
        EXPECT_EQ(std::memcmp(&gDNGSuite, &expected, sizeof(dng_suite)), 0);
    }
};

TEST_F(InstallKernelSuiteTest, DefaultsHoldThePortableKernelsAndReferenceRoutines)
{
    EXPECT_EQ(gVXKernelSuiteDefaults.MapTable16, &RefMapTable16);
    EXPECT_EQ(gVXKernelSuiteDefaults.MapTableS16, &RefMapTableS16);
    EXPECT_EQ(gVXKernelSuiteDefaults.Interleave4Planes16, &RefInterleave4Planes16);
    EXPECT_EQ(dng_suite_defaults.CopyArea16, &RefCopyArea16);
    EXPECT_EQ(dng_suite_defaults.MultiplyByMask16, &RefMultiplyByMask16);

    // Every slot holds a routine, and the slots are found by number.
    for (uint32 slot = 0; slot < kVXKernelSlotCount; slot++)
        EXPECT_NE(VXKernelSlotAddress(gVXKernelSuiteDefaults, slot), nullptr) << slot;
    EXPECT_EQ(VXKernelSlotAddress(gVXKernelSuiteDefaults, 1),
              reinterpret_cast<const void*>(&RefMapTableS16));
    EXPECT_EQ(VXKernelSlotAddress(gVXKernelSuiteDefaults, 68),
              reinterpret_cast<const void*>(&RefInterleave4Planes16));
}

TEST_F(InstallKernelSuiteTest, KernelsNotWrittenYetRefuseToRun)
{
    try
    {
        gVXKernelSuite.vx_kernel_pyramid_merge_16();
        FAIL() << "a stand-in ran";
    }
    catch (const dng_exception& e)
    {
        EXPECT_EQ(e.ErrorCode(), dng_error_not_yet_implemented);
        EXPECT_NE(std::string(e.what()).find("vx_kernel_pyramid_merge_16"), std::string::npos)
            << e.what();
    }
    // Stand-ins of different slots are different routines, so a stage can
    // still tell a slot's portable kernel by its address.
    EXPECT_NE(VXKernelSlotAddress(gVXKernelSuiteDefaults, 185),
              VXKernelSlotAddress(gVXKernelSuiteDefaults, 186));
}

TEST_F(InstallKernelSuiteTest, EverySlotHoldsItsOwnRoutineBut247And248Share)
{
    // Stages tell a slot's portable kernel by address, so no two slots may
    // share one; slots 247 and 248 are the one pair that holds the same
    // portable kernel (each gets its own processor variant).
    for (uint32 a = 0; a < kVXKernelSlotCount; a++)
        for (uint32 b = a + 1; b < kVXKernelSlotCount; b++)
        {
            const bool same = VXKernelSlotAddress(gVXKernelSuiteDefaults, a) ==
                              VXKernelSlotAddress(gVXKernelSuiteDefaults, b);
            EXPECT_EQ(same, a == 247 && b == 248) << a << " " << b;
        }
}

TEST_F(InstallKernelSuiteTest, EveryLevelRestoresThenInstalls)
{
    struct Case
    {
        bool enabled;
        int32 requested;
        uint32 features;
        int32 level;
    };
    const Case cases[] = {
        {false, 4, kAVX2All, 0}, {true, 0, kAVX2All, 0}, {true, -1, kNone, 0},
        {true, 1, kAVX2All, 1},  {true, 2, kAVX2All, 2}, {true, 4, kAVX2All, 3},
        {true, 4, kAVX, 2},      {true, 4, kNone, 1},
    };
    for (const Case& c : cases)
    {
        // Leftovers of an earlier start must not survive.
        gVXKernelSuite.MapTableS16 = nullptr;
        gDNGSuite.MultiplyByMask16 = nullptr;
        gDNGSuite.CopyArea16 = &RefCopyArea16;
        gDNGMaxSIMD = 99;
        InstallKernelSuiteForFeatures(c.enabled, c.requested, c.features);
        EXPECT_EQ(gDNGMaxSIMD, c.level) << c.requested;
        // No variant set is built, so every level ends with the portable
        // table; the copy replacements are in at every level.
        ExpectDefaultsWithCopyReplacements();
    }
}

TEST_F(InstallKernelSuiteTest, TwoStartsInARowEndWithTheSecondLevel)
{
    InstallKernelSuiteForFeatures(true, 4, kAVX2All);
    EXPECT_EQ(gDNGMaxSIMD, 3);
    InstallKernelSuite(false, 4);
    EXPECT_EQ(gDNGMaxSIMD, 0);
    ExpectDefaultsWithCopyReplacements();
    InstallKernelSuite(true, 4);
    EXPECT_EQ(gDNGMaxSIMD, SelectSIMDLevel(true, 4, CPUFeatureWord()));
}

TEST_F(InstallKernelSuiteTest, EveryLevelComputesTheReferenceResults)
{
    // The DNG entries a level may replace, on odd widths and extreme
    // values, compared with the reference routines.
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
    RefMultiplyByMask16(expectMask.data(), mask.data(), rows, cols, planes, cols * planes, 1, cols,
                        15);
    std::vector<uint16> expectCopy(copySrc.size());
    RefCopyArea16(copySrc.data(), expectCopy.data(), rows, cols, planes, cols * planes, planes, 1,
                  cols, 1, rows * cols);

    for (int32 level = 0; level <= 4; level++)
    {
        InstallKernelSuite(true, level);
        std::vector<int16> gotMask = src;
        gDNGSuite.MultiplyByMask16(gotMask.data(), mask.data(), rows, cols, planes, cols * planes,
                                   1, cols, 15);
        EXPECT_EQ(gotMask, expectMask) << level;
        std::vector<uint16> gotCopy(copySrc.size());
        gDNGSuite.CopyArea16(copySrc.data(), gotCopy.data(), rows, cols, planes, cols * planes,
                             planes, 1, cols, 1, rows * cols);
        EXPECT_EQ(gotCopy, expectCopy) << level;
    }
}

} // namespace
