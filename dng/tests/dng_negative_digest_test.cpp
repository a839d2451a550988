// Raw image digests and the raw data unique ID of a negative, checked
// against values computed independently with Python's hashlib by
// tools/negative_digest_expected.py (same sample formulas as below).

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_area_task.h"
#include "dng/dng_camera_profile.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_memory.h"
#include "dng/dng_misc_opcodes.h"
#include "dng/dng_negative.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"
#include "dng/tests/dng_test_images.h"

namespace
{

using dng_test::ExpectDngError;

// ---- Expected values (output of tools/negative_digest_expected.py) --------

const uint8 kLegacy16[16] = {0xed, 0x0b, 0x6d, 0xf7, 0x10, 0xf9, 0x9c, 0x9c, 0x45, 0xa7, 0x44, 0x3a, 0x95, 0xe5, 0x48, 0x25};
const uint8 kTiled16[16] = {0x2c, 0xec, 0x95, 0x56, 0x88, 0xbd, 0x55, 0xba, 0xfb, 0x5f, 0x2c, 0x89, 0x94, 0xa7, 0x45, 0x79};
const uint8 kLegacy8[16] = {0xc4, 0x6b, 0x77, 0xba, 0x2e, 0x9d, 0x46, 0x32, 0x7e, 0x9a, 0x41, 0xf2, 0xcd, 0xa6, 0x57, 0xa8};
const uint8 kTiled8[16] = {0x78, 0x18, 0x80, 0x44, 0x4a, 0x31, 0x9a, 0x68, 0x20, 0x1b, 0xd5, 0x14, 0x29, 0xcf, 0xc4, 0xb4};
const uint8 kTiledLarge[16] = {0x6c, 0x01, 0x11, 0x90, 0x8f, 0x9f, 0xd8, 0x07, 0x8d, 0xdb, 0x66, 0x26, 0x0c, 0x3d, 0xae, 0x1b};
const uint8 kLegacyLarge[16] = {0x7d, 0xc2, 0x03, 0x05, 0x1f, 0x37, 0x7a, 0x6f, 0x23, 0xfd, 0x2e, 0x5e, 0xe8, 0xc1, 0xd4, 0xaa};
const uint8 kTiledFloat[16] = {0x04, 0x66, 0x7b, 0xec, 0xa9, 0xf9, 0x27, 0x8c, 0x26, 0x0e, 0xbd, 0xba, 0x36, 0xa7, 0xa6, 0xfd};
const uint8 kTiled16WithMask[16] = {0x52, 0xa5, 0x59, 0xd5, 0xdd, 0xb0, 0x4b, 0x00, 0xa6, 0x13, 0x35, 0x2c, 0x7b, 0xc7, 0xeb, 0xe8};
const uint8 kTiledCodesAsBytes[16] = {0xb9, 0x89, 0xe6, 0x97, 0x5e, 0xee, 0xe3, 0x9f, 0x18, 0x10, 0xb6, 0x6d, 0x7e, 0x89, 0x27, 0xb1};
const uint8 kTiledCodesAsShorts[16] = {0x10, 0xd7, 0x9b, 0x9f, 0x93, 0x8b, 0x02, 0xd6, 0xfb, 0x6b, 0x88, 0x14, 0x42, 0xa7, 0xbf, 0x0c};
const uint8 kUniqueID16[16] = {0xfc, 0x88, 0x4d, 0x7d, 0x3e, 0x4b, 0xc4, 0x59, 0x1c, 0xfb, 0x41, 0x36, 0x18, 0xa8, 0xb7, 0x72};
const uint8 kUniqueID16Enhanced[16] = {0xab, 0x40, 0x20, 0x24, 0x37, 0xcb, 0xcc, 0xbb, 0x3a, 0xf7, 0xc6, 0x7e, 0xc7, 0xa1, 0xce, 0xa5};
const uint8 kLossyDigest[16] = {0xba, 0x71, 0x34, 0x69, 0x99, 0x3f, 0xc8, 0x9d, 0x4b, 0x8a, 0x51, 0x08, 0xfd, 0x37, 0xc5, 0xca};
const uint8 kUniqueIDLossy[16] = {0xc5, 0x2b, 0xfa, 0x0c, 0xb9, 0x5d, 0xbf, 0x29, 0x5d, 0x00, 0xbb, 0x92, 0x8a, 0x68, 0x7e, 0xc2};

dng_fingerprint Fingerprint(const uint8* bytes)
{
    dng_fingerprint f;
    std::memcpy(f.data, bytes, 16);
    return f;
}

std::string Hex(const dng_fingerprint& f)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8 b : f.data)
    {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

#define EXPECT_DIGEST(actual, expected) EXPECT_EQ(Hex(actual), Hex(Fingerprint(expected)))

// ---- Sample formulas shared with the script -------------------------------

typedef std::function<real64(int32 r, int32 c, uint32 p)> sample_fn;

real64 Sample16(int32 r, int32 c, uint32 p) { return (r * 517 + c * 31 + p * 4099 + 3) & 0xFFFF; }
real64 Sample8(int32 r, int32 c, uint32 p) { return (r * 13 + c * 7 + p * 61 + 1) & 0xFF; }
real64 Mask8(int32 r, int32 c, uint32) { return (r * 3 + c * 5) & 0xFF; }
real64 Coded16(int32 r, int32 c, uint32) { return (r * 9 + c) & 0xFF; }
real64 FloatSample(int32 r, int32 c, uint32) { return (r * 4 + c) / 16.0; }

void Fill(dng_image& image, const sample_fn& fn)
{
    const dng_rect& bounds = image.Bounds();
    const uint32 size = TagTypeSize(image.PixelType());
    std::vector<uint8> memory((size_t)bounds.W() * bounds.H() * image.Planes() * size);
    dng_pixel_buffer buffer(bounds, 0, image.Planes(), image.PixelType(), pc_interleaved,
                            memory.data());
    for (int32 r = bounds.t; r < bounds.b; ++r)
        for (int32 c = bounds.l; c < bounds.r; ++c)
            for (uint32 p = 0; p < image.Planes(); ++p)
            {
                void* at = buffer.DirtyPixel(r, c, p);
                const real64 v = fn(r, c, p);
                switch (image.PixelType())
                {
                    case ttByte:
                        *(uint8*)at = (uint8)v;
                        break;
                    case ttShort:
                        *(uint16*)at = (uint16)v;
                        break;
                    default:
                        *(real32*)at = (real32)v;
                        break;
                }
            }
    image.Put(buffer);
}

std::unique_ptr<dng_image> MakeImage(uint32 rows, uint32 cols, uint32 planes, uint32 type,
                                     const sample_fn& fn)
{
    auto image = std::make_unique<dng_simple_image>(dng_rect(rows, cols), planes, type,
                                                    gDefaultDNGMemoryAllocator);
    Fill(*image, fn);
    return image;
}

// Runs area tasks on four worker threads.
class threaded_host : public dng_host
{
  public:
    void RunAreaTask(dng_area_task& task, const dng_rect& area,
                     dng_area_task_progress* progress) override
    {
        dng_area_task::PerformThreaded(task, area, 4, &Allocator(), Sniffer(), progress);
    }
};

// Hands the task a tile size other than the one it asked for.
class wrong_tile_host : public dng_host
{
  public:
    void RunAreaTask(dng_area_task& task, const dng_rect& area, dng_area_task_progress*) override
    {
        task.Start(1, area, dng_point(8, 8), &Allocator(), nullptr);
    }
};

class cancelling_sniffer : public dng_abort_sniffer
{
  protected:
    void Sniff() override { ThrowUserCanceled(); }
};

class digest_negative : public dng_negative
{
  public:
    explicit digest_negative(dng_host& host) : dng_negative(host) {}

    using dng_negative::fDefaultCropOriginH;
    using dng_negative::fDefaultCropOriginV;
    using dng_negative::fDefaultCropSizeH;
    using dng_negative::fDefaultCropSizeV;
    using dng_negative::fDefaultUserCropB;
    using dng_negative::fDefaultUserCropL;
    using dng_negative::fDefaultUserCropR;
    using dng_negative::fDefaultUserCropT;
    using dng_negative::fEnhanceParams;
    using dng_negative::fIsDamaged;
    using dng_negative::fIsPreview;
    using dng_negative::fNewRawImageDigest;
    using dng_negative::fOpcodeList1;
    using dng_negative::fOpcodeList2;
    using dng_negative::fOpcodeList3;
    using dng_negative::fRawImage;
    using dng_negative::fRawImageDigest;
    using dng_negative::fRawLossyCompressedImage;
    using dng_negative::fRawLossyCompressedImageDigest;
    using dng_negative::fRawTransparencyMask;
    using dng_negative::fStage1Image;
    using dng_negative::fStage3Image;
    using dng_negative::fTransparencyMask;
    using dng_negative::fTransparencyMaskWasLossyCompressed;
};

class NegativeDigestTest : public ::testing::Test
{
  protected:
    dng_host host;
    digest_negative negative{host};

    // The raw of the unique ID expectations: 20 x 5 16-bit, one plane, with
    // the crop the script uses.
    void SetUpIdentity()
    {
        negative.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
        negative.SetModelName("Velvane Test Camera");
        negative.fDefaultCropSizeH = dng_urational(4, 1);
        negative.fDefaultCropSizeV = dng_urational(18, 1);
        negative.fDefaultCropOriginH = dng_urational(1, 2);
        negative.fDefaultCropOriginV = dng_urational(1, 4);
        negative.fDefaultUserCropT = dng_urational(1, 10);
        negative.fDefaultUserCropL = dng_urational(2, 10);
        negative.fDefaultUserCropB = dng_urational(9, 10);
        negative.fDefaultUserCropR = dng_urational(8, 10);
    }

    dng_fingerprint UniqueID()
    {
        negative.RecomputeRawDataUniqueID(host);
        return negative.RawDataUniqueID();
    }
};

// ---- Image digests ----------------------------------------------------------

struct image_digest_case
{
    const char* name;
    uint32 rows, cols, planes, type;
    real64 (*fn)(int32, int32, uint32);
    bool tiled;           // FindNewImageDigest, else FindImageDigest
    uint32 digestType;    // pixel type of the tiled digest
    const uint8* expected;
};

const image_digest_case kImageDigestCases[] = {
    {"legacy 16-bit, two strips", 20, 5, 1, ttShort, Sample16, false, 0, kLegacy16},
    {"tiled 16-bit, one tile", 20, 5, 1, ttShort, Sample16, true, ttShort, kTiled16},
    {"legacy 8-bit widened", 17, 3, 2, ttByte, Sample8, false, 0, kLegacy8},
    {"tiled 8-bit planar", 17, 3, 2, ttByte, Sample8, true, ttByte, kTiled8},
    {"tiled 300 x 600, 2 x 3 tiles", 300, 600, 2, ttShort, Sample16, true, ttShort, kTiledLarge},
    {"legacy 300 x 600, short last strip", 300, 600, 2, ttShort, Sample16, false, 0,
     kLegacyLarge},
    {"tiled float", 4, 4, 1, ttFloat, FloatSample, true, ttFloat, kTiledFloat},
    {"tiled 16-bit codes read as bytes", 20, 5, 1, ttShort, Coded16, true, ttByte,
     kTiledCodesAsBytes},
};

TEST_F(NegativeDigestTest, ImageDigestsMatchTheIndependentComputation)
{
    threaded_host threaded;
    for (const image_digest_case& c : kImageDigestCases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<dng_image> image = MakeImage(c.rows, c.cols, c.planes, c.type, c.fn);
        dng_fingerprint expected;
        std::memcpy(expected.data, c.expected, 16);
        if (c.tiled)
        {
            EXPECT_EQ(Hex(dng_negative::FindNewImageDigest(host, *image, c.digestType)),
                      Hex(expected));
            // The tile grid is fixed to the image, not to the thread count.
            EXPECT_EQ(Hex(dng_negative::FindNewImageDigest(threaded, *image, c.digestType)),
                      Hex(expected));
        }
        else
            EXPECT_EQ(Hex(dng_negative::FindImageDigest(host, *image)), Hex(expected));
    }
}

TEST_F(NegativeDigestTest, DigestsDoNotDependOnTheImageStorage)
{
    // Stored in 7 x 9 cells, so every digest tile and strip spans cells.
    dng_test::tiled_image image(dng_rect(300, 600), 2, ttShort, dng_rect(-3, -4, 4, 5));
    Fill(image, Sample16);
    threaded_host threaded;
    EXPECT_DIGEST(dng_negative::FindNewImageDigest(threaded, image, ttShort), kTiledLarge);
    EXPECT_DIGEST(dng_negative::FindImageDigest(host, image), kLegacyLarge);
    EXPECT_EQ(image.Outstanding(), 0);
}

// An image that only has bounds: enough for the size checks.
class bounds_only_image : public dng_image
{
  public:
    bounds_only_image(const dng_rect& bounds, uint32 planes, uint32 type)
        : dng_image(bounds, planes, type)
    {
    }
};

TEST_F(NegativeDigestTest, ImageDigestErrors)
{
    // 130000 x 16 rows x 300 planes x 8 bytes passes 2^32.
    const bounds_only_image wide(dng_rect(0, 0, 1, 130000), 300, ttDouble);
    ExpectDngError([&] { dng_negative::FindImageDigest(host, wide); }, dng_error_overflow,
                   "Arithmetic overflow computing buffer size.");

    std::unique_ptr<dng_image> image = MakeImage(20, 5, 1, ttShort, Sample16);
    wrong_tile_host wrongTile;
    ExpectDngError([&] { dng_negative::FindNewImageDigest(wrongTile, *image, ttShort); },
                   dng_error_unknown);

    cancelling_sniffer sniffer;
    dng_host cancelled(nullptr, &sniffer);
    ExpectDngError([&] { dng_negative::FindImageDigest(cancelled, *image); },
                   dng_error_user_canceled);
    ExpectDngError([&] { dng_negative::FindNewImageDigest(cancelled, *image, ttShort); },
                   dng_error_user_canceled);
}

// ---- Raw digests ------------------------------------------------------------

TEST_F(NegativeDigestTest, SmallLinearizationTableDigestsCodesAsBytes)
{
    struct
    {
        uint32 tableBytes; // 0: no table
        const uint8* expected;
    } cases[] = {
        {0, kTiledCodesAsShorts},
        {512, kTiledCodesAsBytes},
        {513, kTiledCodesAsBytes},
        {514, kTiledCodesAsShorts},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tableBytes);
        digest_negative raw(host);
        raw.fStage1Image = MakeImage(20, 5, 1, ttShort, Coded16);
        if (c.tableBytes)
        {
            std::unique_ptr<dng_memory_block> table(host.Allocate(c.tableBytes));
            raw.SetLinearization(table);
        }
        raw.FindNewRawImageDigest(host);
        EXPECT_DIGEST(raw.fNewRawImageDigest, c.expected);
    }
}

TEST_F(NegativeDigestTest, RawImageDigestChoosesItsForm)
{
    // Integer raw without a mask: the legacy digest.
    negative.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
    negative.FindRawImageDigest(host);
    EXPECT_DIGEST(negative.fRawImageDigest, kLegacy16);
    EXPECT_TRUE(negative.fNewRawImageDigest.IsNull());

    // Cached: a changed raw does not change the stored value.
    negative.fStage1Image = MakeImage(20, 5, 1, ttShort, Mask8);
    negative.FindRawImageDigest(host);
    EXPECT_DIGEST(negative.fRawImageDigest, kLegacy16);

    // With a transparency mask both digests cover raw and mask.
    digest_negative masked(host);
    masked.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
    masked.fTransparencyMask = MakeImage(20, 5, 1, ttByte, Mask8);
    masked.FindRawImageDigest(host);
    EXPECT_DIGEST(masked.fRawImageDigest, kTiled16WithMask);
    EXPECT_DIGEST(masked.fNewRawImageDigest, kTiled16WithMask);

    // The kept raw mask wins over the current mask.
    digest_negative rawMasked(host);
    rawMasked.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
    rawMasked.fTransparencyMask = MakeImage(4, 4, 1, ttByte, Sample8);
    rawMasked.fRawTransparencyMask = MakeImage(20, 5, 1, ttByte, Mask8);
    rawMasked.FindNewRawImageDigest(host);
    EXPECT_DIGEST(rawMasked.fNewRawImageDigest, kTiled16WithMask);

    // Floating point: the tiled digest.
    digest_negative floating(host);
    floating.fStage1Image = MakeImage(4, 4, 1, ttFloat, FloatSample);
    floating.FindRawImageDigest(host);
    EXPECT_DIGEST(floating.fRawImageDigest, kTiledFloat);

    // The kept raw image comes before stage 1.
    digest_negative kept(host);
    kept.fStage1Image = MakeImage(4, 4, 1, ttFloat, FloatSample);
    kept.fRawImage = MakeImage(20, 5, 1, ttShort, Sample16);
    kept.FindRawImageDigest(host);
    EXPECT_DIGEST(kept.fRawImageDigest, kLegacy16);
}

TEST_F(NegativeDigestTest, MissingImagesAreReported)
{
    ExpectDngError([&] { negative.FindRawImageDigest(host); }, dng_error_unknown,
                   "dng_negative::RawImage with no raw image");
    ExpectDngError([&] { negative.FindNewRawImageDigest(host); }, dng_error_unknown,
                   "dng_negative::RawImage with no raw image");
    ExpectDngError([&] { negative.FindRawDataUniqueID(host); }, dng_error_unknown,
                   "dng_negative::RawImage with no raw image");
    ExpectDngError([&] { negative.FindRawLossyCompressedImageDigest(host); }, dng_error_unknown,
                   "No raw lossy compressed image");
    EXPECT_TRUE(negative.RawDataUniqueID().IsNull());
}

// ---- Validation -------------------------------------------------------------

TEST_F(NegativeDigestTest, ValidationMarksOnlyRealMismatches)
{
    const dng_fingerprint legacy = Fingerprint(kLegacy16);
    const dng_fingerprint tiled = Fingerprint(kTiled16);

    auto alter = [](dng_fingerprint f, uint32 byte, uint8 value)
    {
        f.data[byte] = value;
        return f;
    };

    struct
    {
        const char* name;
        dng_fingerprint stored;
        bool isNew;
        bool maskWasLossy;
        bool damaged;
    } cases[] = {
        {"new digest matches", tiled, true, false, false},
        {"new digest differs", alter(tiled, 0, 0x00), true, false, true},
        {"legacy digest matches", legacy, false, false, false},
        {"legacy differs in its first word only", alter(alter(legacy, 0, 1), 3, 2), false, false,
         false},
        {"legacy differs beyond its first word", alter(legacy, 4, 0), false, false, true},
        {"legacy first word reads 8", alter(alter(alter(alter(alter(legacy, 15, 0), 0, 8), 1, 0),
                                                  2, 0),
                                            3, 0),
         false, false, false},
        {"lossy mask cannot be checked", alter(tiled, 9, 0), true, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        digest_negative checked(host);
        checked.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
        (c.isNew ? checked.fNewRawImageDigest : checked.fRawImageDigest) = c.stored;
        checked.fTransparencyMaskWasLossyCompressed = c.maskWasLossy;
        checked.ValidateRawImageDigest(host);
        EXPECT_EQ(checked.IsDamaged(), c.damaged);
    }
}

TEST_F(NegativeDigestTest, ValidationSkipsAndRestores)
{
    const dng_fingerprint wrong = Fingerprint(kLegacy8);

    // No stage 1 image, a preview, or no digest: nothing is checked.
    negative.fRawImage = MakeImage(20, 5, 1, ttShort, Sample16);
    negative.fNewRawImageDigest = wrong;
    negative.ValidateRawImageDigest(host);
    EXPECT_FALSE(negative.IsDamaged());

    negative.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
    negative.fIsPreview = true;
    negative.ValidateRawImageDigest(host);
    EXPECT_FALSE(negative.IsDamaged());

    // A failed recomputation puts the stored digest back.
    negative.fIsPreview = false;
    cancelling_sniffer sniffer;
    dng_host cancelled(nullptr, &sniffer);
    ExpectDngError([&] { negative.ValidateRawImageDigest(cancelled); }, dng_error_user_canceled);
    EXPECT_EQ(Hex(negative.fNewRawImageDigest), Hex(wrong));
    EXPECT_FALSE(negative.IsDamaged());

    // Damage is never cleared.
    negative.ValidateRawImageDigest(host);
    EXPECT_TRUE(negative.IsDamaged());
    negative.fNewRawImageDigest = dng_fingerprint();
    negative.fRawImageDigest = dng_fingerprint();
    negative.ValidateRawImageDigest(host);
    EXPECT_TRUE(negative.IsDamaged());
}

std::unique_ptr<dng_lossy_compressed_image> OneTileLossyImage()
{
    auto lossy = std::make_unique<dng_lossy_compressed_image>();
    lossy->fImageSize = dng_point(4, 4);
    lossy->fTileSize = dng_point(4, 4);
    dng_host host;
    std::shared_ptr<dng_memory_block> tile(host.Allocate(10));
    std::memcpy(tile->Buffer(), "lossy tile", 10);
    lossy->fData.push_back(tile);
    return lossy;
}

TEST_F(NegativeDigestTest, ValidationOfALossyCompressedRaw)
{
    for (bool matching : {true, false})
    {
        SCOPED_TRACE(matching);
        digest_negative lossy(host);
        lossy.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
        lossy.fRawLossyCompressedImage = OneTileLossyImage();
        lossy.fNewRawImageDigest = Fingerprint(matching ? kLossyDigest : kTiled16);
        lossy.ValidateRawImageDigest(host);
        EXPECT_DIGEST(lossy.fRawLossyCompressedImageDigest, kLossyDigest);
        EXPECT_EQ(lossy.IsDamaged(), !matching);
    }
}

// ---- Raw data unique ID -----------------------------------------------------

TEST_F(NegativeDigestTest, UniqueIDMatchesTheIndependentComputation)
{
    SetUpIdentity();
    negative.FindRawDataUniqueID(host);
    EXPECT_DIGEST(negative.RawDataUniqueID(), kUniqueID16);

    // Enhance parameters are folded in when the ID is read, not stored.
    negative.fEnhanceParams.Set("Enhanced:1");
    EXPECT_DIGEST(negative.RawDataUniqueID(), kUniqueID16Enhanced);
    negative.FindRawDataUniqueID(host);
    EXPECT_DIGEST(negative.RawDataUniqueID(), kUniqueID16Enhanced);

    // A lossy compressed raw without a mask is identified by its tiles.
    digest_negative lossy(host);
    lossy.fRawLossyCompressedImage = OneTileLossyImage();
    lossy.SetModelName("Velvane Test Camera");
    lossy.fDefaultCropSizeH = negative.fDefaultCropSizeH;
    lossy.fDefaultCropSizeV = negative.fDefaultCropSizeV;
    lossy.fDefaultCropOriginH = negative.fDefaultCropOriginH;
    lossy.fDefaultCropOriginV = negative.fDefaultCropOriginV;
    lossy.fDefaultUserCropT = negative.fDefaultUserCropT;
    lossy.fDefaultUserCropL = negative.fDefaultUserCropL;
    lossy.fDefaultUserCropB = negative.fDefaultUserCropB;
    lossy.fDefaultUserCropR = negative.fDefaultUserCropR;
    lossy.FindRawDataUniqueID(host);
    EXPECT_DIGEST(lossy.RawDataUniqueID(), kUniqueIDLossy);

    // ... but with a mask by the raw image and mask digests.
    lossy.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
    lossy.fTransparencyMask = MakeImage(20, 5, 1, ttByte, Mask8);
    lossy.RecomputeRawDataUniqueID(host);
    EXPECT_EQ(Hex(lossy.fNewRawImageDigest), Hex(Fingerprint(kTiled16WithMask)));
    EXPECT_NE(Hex(lossy.RawDataUniqueID()), Hex(Fingerprint(kUniqueIDLossy)));
}

TEST_F(NegativeDigestTest, UniqueIDNullStaysNullWithEnhanceParams)
{
    negative.fEnhanceParams.Set("Enhanced:1");
    EXPECT_TRUE(negative.RawDataUniqueID().IsNull());
    negative.SetRawDataUniqueID(Fingerprint(kUniqueID16));
    EXPECT_DIGEST(negative.RawDataUniqueID(), kUniqueID16Enhanced);
}

TEST_F(NegativeDigestTest, UniqueIDFollowsIdentityNotRendering)
{
    SetUpIdentity();
    const dng_fingerprint base = UniqueID();
    EXPECT_DIGEST(base, kUniqueID16);

    struct
    {
        const char* name;
        std::function<void(digest_negative&)> change;
        bool changesID;
    } cases[] = {
        {"model name", [](digest_negative& n) { n.SetModelName("Other Camera"); }, true},
        {"crop size", [](digest_negative& n) { n.fDefaultCropSizeV = dng_urational(17, 1); },
         true},
        {"crop origin", [](digest_negative& n) { n.fDefaultCropOriginH = dng_urational(1, 1); },
         true},
        {"user crop", [](digest_negative& n) { n.fDefaultUserCropR = dng_urational(7, 10); },
         true},
        {"same crop value, other fraction",
         [](digest_negative& n) { n.fDefaultCropSizeH = dng_urational(8, 2); }, true},
        {"opcode list 1",
         [](digest_negative& n)
         {
             std::unique_ptr<dng_opcode> op = std::make_unique<dng_opcode_TrimBounds>(dng_rect(8, 4));
             n.fOpcodeList1.Append(op);
         },
         true},
        {"opcode list 2",
         [](digest_negative& n)
         {
             std::unique_ptr<dng_opcode> op = std::make_unique<dng_opcode_TrimBounds>(dng_rect(8, 4));
             n.fOpcodeList2.Append(op);
         },
         true},
        {"opcode list 3",
         [](digest_negative& n)
         {
             std::unique_ptr<dng_opcode> op = std::make_unique<dng_opcode_TrimBounds>(dng_rect(8, 4));
             n.fOpcodeList3.Append(op);
         },
         true},
        {"raw samples",
         [](digest_negative& n) { n.fStage1Image = MakeImage(20, 5, 1, ttShort, Coded16); },
         true},
        {"white balance",
         [](digest_negative& n) { n.SetCameraNeutral(dng_vector_3(0.5, 1.0, 0.7)); }, false},
        {"profiles",
         [](digest_negative& n)
         {
             auto profile = std::make_unique<dng_camera_profile>();
             profile->SetCalibrationIlluminant1(21);
             profile->SetColorMatrix1(
                 dng_matrix_3by3(0.8, -0.2, 0.0, -0.4, 1.25, 0.15, 0.0, 0.15, 0.7));
             n.AddProfile(profile);
         },
         false},
        {"nothing", [](digest_negative&) {}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        digest_negative changed(host);
        changed.fStage1Image = MakeImage(20, 5, 1, ttShort, Sample16);
        changed.SetModelName("Velvane Test Camera");
        changed.fDefaultCropSizeH = negative.fDefaultCropSizeH;
        changed.fDefaultCropSizeV = negative.fDefaultCropSizeV;
        changed.fDefaultCropOriginH = negative.fDefaultCropOriginH;
        changed.fDefaultCropOriginV = negative.fDefaultCropOriginV;
        changed.fDefaultUserCropT = negative.fDefaultUserCropT;
        changed.fDefaultUserCropL = negative.fDefaultUserCropL;
        changed.fDefaultUserCropB = negative.fDefaultUserCropB;
        changed.fDefaultUserCropR = negative.fDefaultUserCropR;
        c.change(changed);
        changed.FindRawDataUniqueID(host);
        EXPECT_EQ(changed.RawDataUniqueID() != base, c.changesID);
    }
}

TEST_F(NegativeDigestTest, FindKeepsAndRecomputeRefreshesTheID)
{
    SetUpIdentity();
    negative.FindRawDataUniqueID(host);
    const dng_fingerprint first = negative.RawDataUniqueID();

    // Find never replaces a stored ID.
    negative.SetModelName("Other Camera");
    negative.FindRawDataUniqueID(host);
    EXPECT_EQ(Hex(negative.RawDataUniqueID()), Hex(first));

    // Recompute follows the change, and is stable on an unchanged negative.
    negative.RecomputeRawDataUniqueID(host);
    const dng_fingerprint second = negative.RawDataUniqueID();
    EXPECT_NE(Hex(second), Hex(first));
    negative.RecomputeRawDataUniqueID(host);
    EXPECT_EQ(Hex(negative.RawDataUniqueID()), Hex(second));
}

} // namespace
