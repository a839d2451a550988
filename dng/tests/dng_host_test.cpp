#include "dng/dng_host.h"
#include "dng/dng_exif.h"
#include "dng/dng_image.h"
#include "dng/dng_xmp.h"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

class CountingAllocator : public dng_memory_allocator
{
  public:
    dng_memory_block* Allocate(uint32 size) override
    {
        ++fCount;
        return dng_memory_allocator::Allocate(size);
    }
    int fCount = 0;
};

class CancelSniffer : public dng_abort_sniffer
{
  public:
    void Sniff() override
    {
        if (fCancel)
            ThrowUserCanceled();
    }
    bool fCancel = false;
};

TEST(Host, AllocatesFromItsAllocatorOrTheDefault)
{
    dng_host plain;
    EXPECT_EQ(&plain.Allocator(), &gDefaultDNGMemoryAllocator);
    std::unique_ptr<dng_memory_block> block(plain.Allocate(64));
    EXPECT_EQ(block->LogicalSize(), 64u);

    CountingAllocator counting;
    dng_host host(&counting);
    EXPECT_EQ(&host.Allocator(), &counting);
    std::unique_ptr<dng_memory_block> other(host.Allocate(8));
    EXPECT_EQ(counting.fCount, 1);
}

TEST(Host, SniffsThroughItsSniffer)
{
    dng_host none;
    none.SniffForAbort();

    CancelSniffer sniffer;
    dng_host host(nullptr, &sniffer);
    EXPECT_EQ(host.Sniffer(), &sniffer);
    host.SniffForAbort();
    sniffer.fCancel = true;
    ExpectDngError([&] { host.SniffForAbort(); }, dng_error_user_canceled);
}

TEST(Host, DefaultsAndTransientErrors)
{
    dng_host host;
    EXPECT_TRUE(host.NeedsMeta());
    EXPECT_TRUE(host.NeedsImage());
    EXPECT_FALSE(host.ForPreview());
    EXPECT_EQ(host.CropFactor(), 1.0);
    EXPECT_EQ(host.DNGVersionToSave(), 0u);
    EXPECT_EQ(host.AreaTaskThreadCount(), 1u);
    EXPECT_EQ(host.JXLEncodeSettings(), nullptr);
    host.SetSaveDNGVersion(0x01070100);
    EXPECT_EQ(host.DNGVersionToSave(), 0x01070100u);

    EXPECT_TRUE(host.IsTransientError(dng_error_user_canceled));
    EXPECT_TRUE(host.IsTransientError(dng_error_memory));
    EXPECT_FALSE(host.IsTransientError(dng_error_end_of_file));
    EXPECT_FALSE(host.IsTransientError(dng_error_none));
}

struct SizeCase
{
    uint32 min, preferred, max;
    uint32 wantMin, wantPreferred, wantMax;
};

TEST(Host, ValidateSizes)
{
    const SizeCase cases[] = {
        {0, 1024, 0, 980, 1024, 0},         {0, 2700, 0, 2448, 2700, 0},
        {0, 7000, 0, 6528, 7000, 0},        {0, 0, 500, 490, 500, 500},
        {0, 100, 0, 100, 100, 0},           {0, 256, 0, 160, 256, 0},
        {0, 257, 0, 257, 257, 0},           {0, 3000, 0, 2560, 3000, 0},
        {0, 4500, 0, 3824, 4500, 0},        {0, 5120, 0, 4352, 5120, 0},
        {0, 6000, 0, 6000, 6000, 0},        {0, 0, 0, 0, 0, 0},
        {800, 2000, 1000, 800, 1000, 1000}, {1500, 1200, 0, 1200, 1200, 0},
        {3000, 0, 2000, 2000, 2000, 2000},  {700, 0, 0, 700, 0, 0},
    };
    for (const SizeCase& c : cases)
    {
        dng_host host;
        host.SetMinimumSize(c.min);
        host.SetPreferredSize(c.preferred);
        host.SetMaximumSize(c.max);
        host.ValidateSizes();
        EXPECT_EQ(host.MinimumSize(), c.wantMin) << c.min << "/" << c.preferred << "/" << c.max;
        EXPECT_EQ(host.PreferredSize(), c.wantPreferred)
            << c.min << "/" << c.preferred << "/" << c.max;
        EXPECT_EQ(host.MaximumSize(), c.wantMax);
    }
}

constexpr uint32 kShort = 3;
constexpr uint32 kFloat = 11;

struct JXLCase
{
    uint32 kind;
    uint32 pixelType;
    uint32 height, width;
    real32 distance;
    uint32 effort;
    bool lossless;
};

TEST(Host, JXLEncodeSettingsPerKind)
{
    const JXLCase cases[] = {
        {0, kShort, 10, 10, 0.2f, 7, false},     {1, kShort, 10, 10, 0.0f, 7, true},
        {17, kFloat, 10, 10, 0.0f, 7, true},     {2, kShort, 10, 10, 0.01f, 7, false},
        {2, kFloat, 10, 10, 1.0f, 7, false},     {4, kShort, 10, 10, 0.5f, 7, false},
        {5, kShort, 2000, 2000, 1.0f, 7, false}, {5, kShort, 2000, 3000, 0.5f, 7, false},
        {5, kFloat, 2000, 2000, 2.0f, 7, false}, {5, kFloat, 2000, 3000, 1.0f, 7, false},
        {6, kFloat, 1, 1, 0.5f, 7, false},       {6, kShort, 1, 1, 0.1f, 7, false},
        {8, kShort, 1, 1, 0.01f, 7, false},      {9, kFloat, 1, 1, 1.0f, 7, false},
        {9, kShort, 1, 1, 0.0f, 1, true},        {10, kFloat, 1, 1, 0.0f, 1, true},
        {11, kShort, 1, 1, 0.0f, 3, true},       {13, kFloat, 1, 1, 1.0f, 7, false},
        {14, kFloat, 1, 1, 0.0f, 3, true},       {15, kShort, 1, 1, 2.0f, 7, false},
        {16, kShort, 1, 1, 1.0f, 7, false},      {18, kShort, 1, 1, 1.0f, 7, false},
    };
    dng_host host;
    for (const JXLCase& c : cases)
    {
        const dng_jxl_encode_settings s =
            host.JXLEncodeSettingsFor(c.kind, dng_rect(c.height, c.width), c.pixelType);
        EXPECT_EQ(s.fDistance, c.distance) << "kind " << c.kind << " type " << c.pixelType;
        EXPECT_EQ(s.fEffort, c.effort) << "kind " << c.kind;
        EXPECT_EQ(s.fKeepOriginalProfile, c.lossless) << "kind " << c.kind;
        EXPECT_EQ(s.fDecodeSpeed, 4u);
    }
}

TEST(Host, HostJXLSettingsReplaceKindsTwoFourFive)
{
    dng_host host;
    dng_jxl_encode_settings mine;
    mine.fDistance = 3.5f;
    mine.fEffort = 9;
    mine.fNoInternalThreads = true;
    host.SetJXLEncodeSettings(mine);
    mine.fDistance = 0.0f; // the host keeps its own copy

    for (uint32 kind : {2u, 4u, 5u})
    {
        const dng_jxl_encode_settings s =
            host.JXLEncodeSettingsFor(kind, dng_rect(10u, 10u), kShort);
        EXPECT_EQ(s.fDistance, 3.5f);
        EXPECT_EQ(s.fEffort, 9u);
        EXPECT_TRUE(s.fNoInternalThreads);
    }
    EXPECT_EQ(host.JXLEncodeSettingsFor(6, dng_rect(10u, 10u), kShort).fDistance, 0.1f);

    dng_rect absurd;
    absurd.l = std::numeric_limits<int32>::min();
    absurd.r = 1;
    dng_host fresh;
    ExpectDngError([&] { fresh.JXLEncodeSettingsFor(5, absurd, kShort); }, dng_error_unknown,
                   "Overflow computing rectangle width");
}

TEST(Host, MakeExifGivesAFreshRecordOwnedByTheCaller)
{
    dng_host host;
    std::unique_ptr<dng_exif> exif(host.MakeExif());
    ASSERT_NE(exif, nullptr);
    EXPECT_EQ(exif->fExposureProgram, 0xFFFFFFFFu);
    EXPECT_TRUE(exif->fExposureTime.NotValid());
}

TEST(Host, MakeXMPGivesAnEmptyObjectOwnedByTheCaller)
{
    dng_host host;
    std::unique_ptr<dng_xmp> xmp(host.MakeXMP());
    ASSERT_NE(xmp, nullptr);
    dng_string text;
    EXPECT_FALSE(xmp->GetString(kXMP_NS_DC, "format", text));
}

TEST(Host, MakeJXLEncodeSettingsReadsTheImage)
{
    dng_host host;
    std::unique_ptr<dng_image> image(host.MakeImage(dng_rect(10u, 10u), 1, kShort));
    std::unique_ptr<dng_jxl_encode_settings> made(host.MakeJXLEncodeSettings(6, *image, nullptr));
    const dng_jxl_encode_settings direct = host.JXLEncodeSettingsFor(6, dng_rect(10u, 10u), kShort);
    EXPECT_TRUE(*made == direct);
}

TEST(Host, MakeImageAllocatesThroughTheHostAllocator)
{
    dng_host host;
    std::unique_ptr<dng_image> image(host.MakeImage(dng_rect(3u, 5u), 2, kShort));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Bounds(), dng_rect(3u, 5u));
    EXPECT_EQ(image->Planes(), 2u);
    EXPECT_EQ(image->PixelType(), kShort);
}

} // namespace
