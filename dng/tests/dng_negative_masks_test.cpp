// A negative's companion images: reading the transparency mask, depth map
// and semantic masks from their directories, resampling them to the stage 3
// size, and the accessors.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_info.h"
#include "dng/dng_lossy_compressed_image.h"
#include "dng/dng_memory.h"
#include "dng/dng_negative.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_semantic_mask.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

namespace
{

using dng_test::ExpectDngError;

class mask_negative : public dng_negative
{
  public:
    explicit mask_negative(dng_host& host) : dng_negative(host) {}

    using dng_negative::fDepthMap;
    using dng_negative::fHasDepthMap;
    using dng_negative::fLossyCompressedTransparencyMask;
    using dng_negative::fRawDepthMap;
    using dng_negative::fRawTransparencyMask;
    using dng_negative::fRawTransparencyMaskBitDepth;
    using dng_negative::fSemanticMasks;
    using dng_negative::fStage3Image;
    using dng_negative::fTransparencyMask;
    using dng_negative::fTransparencyMaskWasLossyCompressed;
    using dng_negative::fUnflattenedStage3Image;

    void AddSemanticMask(std::shared_ptr<const dng_image> mask)
    {
        auto record = std::make_shared<dng_semantic_mask>();
        record->fMask = std::move(mask);
        fSemanticMasks.push_back(record);
    }
};

std::unique_ptr<dng_image> Image(uint32 rows, uint32 cols, uint32 type = ttByte, uint32 value = 0,
                                 uint32 planes = 1)
{
    auto image = std::make_unique<dng_simple_image>(dng_rect(rows, cols), planes, type,
                                                    gDefaultDNGMemoryAllocator);
    image->SetConstant(value, image->Bounds());
    return image;
}

uint32 SampleAt(const dng_image& image, int32 row, int32 col)
{
    uint16 value = 0;
    dng_pixel_buffer buffer(dng_rect(row, col, row + 1, col + 1), 0, 1, ttShort, pc_interleaved,
                            &value);
    image.Get(buffer);
    return value;
}

// Directories over one in-memory file of uncompressed one-plane strips.
class mask_file
{
  public:
    /// Appends a directory of `rows` x `cols` samples of `bits`, filled
    /// with `value`; returns its index.
    uint32 Add(uint32 rows, uint32 cols, uint32 bits, uint8 value,
               const std::function<void(dng_ifd&)>& adjust = nullptr)
    {
        const uint32 bytes = rows * cols * ((bits + 7) / 8);
        auto ifd = std::make_unique<dng_ifd>();
        ifd->fImageWidth = cols;
        ifd->fImageLength = rows;
        ifd->fTileWidth = cols;
        ifd->fTileLength = rows;
        ifd->fBitsPerSample[0] = bits;
        ifd->fUsesStrips = true;
        ifd->fTileOffsetsCount = 1;
        ifd->fTileByteCountsCount = 1;
        ifd->fTileOffset[0] = fBytes.size();
        ifd->fTileByteCount[0] = bytes;
        ifd->fPhotometricInterpretation = 4;
        fBytes.insert(fBytes.end(), bytes, value);
        if (adjust)
            adjust(*ifd);
        info.fIFD.push_back(std::move(ifd));
        return (uint32)info.fIFD.size() - 1;
    }

    dng_stream& Stream()
    {
        fStream = std::make_unique<dng_stream>(fBytes.data(), (uint32)fBytes.size());
        return *fStream;
    }

    dng_info info;

  private:
    std::vector<uint8> fBytes = std::vector<uint8>(8, 0);
    std::unique_ptr<dng_stream> fStream;
};

class NegativeMasksTest : public ::testing::Test
{
  protected:
    dng_host host;
    mask_negative negative{host};
    mask_file file;
};

// ---- Reading ----------------------------------------------------------------

TEST_F(NegativeMasksTest, ReadsTheTransparencyMaskAndDepthMap)
{
    // No index: an existing mask and depth map stay.
    negative.fTransparencyMask = Image(2, 2);
    const dng_image* kept = negative.fTransparencyMask.get();
    negative.ReadTransparencyMask(host, file.Stream(), file.info);
    negative.ReadDepthMap(host, file.Stream(), file.info);
    EXPECT_EQ(negative.fTransparencyMask.get(), kept);
    EXPECT_FALSE(negative.fHasDepthMap);

    file.info.fMaskIndex = (int32)file.Add(3, 4, 12, 0x11);
    file.info.fDepthIndex = (int32)file.Add(2, 5, 8, 0x7F);
    dng_stream& stream = file.Stream();
    negative.ReadTransparencyMask(host, stream, file.info);
    negative.ReadDepthMap(host, stream, file.info);

    ASSERT_NE(negative.TransparencyMask(), nullptr);
    EXPECT_EQ(negative.TransparencyMask()->Bounds(), dng_rect(3, 4));
    EXPECT_EQ(negative.TransparencyMask()->Planes(), 1u);
    EXPECT_EQ(negative.TransparencyMask()->PixelType(), (uint32)ttShort);
    // 12-bit samples packed from bytes 0x11.
    EXPECT_EQ(SampleAt(*negative.TransparencyMask(), 2, 3), 0x111u);
    EXPECT_EQ(negative.TransparencyMaskBitDepth(), 12u);
    EXPECT_FALSE(negative.fTransparencyMaskWasLossyCompressed);
    EXPECT_EQ(negative.fLossyCompressedTransparencyMask, nullptr);

    EXPECT_TRUE(negative.fHasDepthMap);
    ASSERT_NE(negative.fDepthMap, nullptr);
    EXPECT_EQ(negative.fDepthMap->Bounds(), dng_rect(2, 5));
    EXPECT_EQ(SampleAt(*negative.fDepthMap, 1, 4), 0x7Fu);
}

TEST_F(NegativeMasksTest, CompanionReadErrors)
{
    const uint32 huge = file.Add(1, 1, 8, 0, [](dng_ifd& i) { i.fImageWidth = 0x80000000u; });
    struct
    {
        const char* name;
        int32 index;
        bool depth;
        const char* detail;
    } cases[] = {
        {"mask beyond the list", 7, false, "Bad companion image index"},
        {"depth beyond the list", 7, true, "Bad companion image index"},
        {"mask too wide", (int32)huge, false, "Overflow in dng_rect constructor"},
        {"depth too wide", (int32)huge, true, "Overflow in dng_rect constructor"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        (c.depth ? file.info.fDepthIndex : file.info.fMaskIndex) = c.index;
        ExpectDngError(
            [&]
            {
                if (c.depth)
                    negative.ReadDepthMap(host, file.Stream(), file.info);
                else
                    negative.ReadTransparencyMask(host, file.Stream(), file.info);
            },
            dng_error_unknown, c.detail);
        EXPECT_EQ(negative.fTransparencyMask, nullptr);
        EXPECT_FALSE(negative.fHasDepthMap);
    }
}

TEST_F(NegativeMasksTest, ReadsSemanticMasksInListOrder)
{
    const uint32 sky = file.Add(4, 6, 8, 0x20,
                                [](dng_ifd& i)
                                {
                                    i.fSemanticName.Set("Sky");
                                    i.fSemanticInstanceID.Set("0");
                                    const uint32 area[4] = {10, 20, 100, 50};
                                    std::memcpy(i.fMaskSubArea, area, sizeof(area));
                                });
    const uint32 skin = file.Add(95, 95, 8, 0x40,
                                 [](dng_ifd& i)
                                 {
                                     i.fSemanticName.Set("Skin");
                                     i.fSemanticInstanceID.Set("1");
                                     // 10 + 95 passes 100: not consistent.
                                     const uint32 area[4] = {10, 10, 100, 100};
                                     std::memcpy(i.fMaskSubArea, area, sizeof(area));
                                 });
    file.info.fSemanticMaskIndices = {skin, sky};

    negative.ReadSemanticMasks(host, file.Stream(), file.info);

    ASSERT_EQ(negative.SemanticMaskCount(), 2u);
    EXPECT_TRUE(negative.HasSemanticMask());

    const dng_semantic_mask& first = negative.SemanticMask(0);
    EXPECT_STREQ(first.fSemanticName.Get(), "Skin");
    EXPECT_STREQ(first.fSemanticInstanceID.Get(), "1");
    EXPECT_TRUE(first.IsFullImage());
    ASSERT_NE(first.fMask, nullptr);
    EXPECT_EQ(first.fMask->Bounds(), dng_rect(95, 95));
    EXPECT_EQ(SampleAt(*first.fMask, 94, 94), 0x40u);

    const dng_semantic_mask& second = negative.SemanticMask(1);
    EXPECT_STREQ(second.fSemanticName.Get(), "Sky");
    const uint32 expected[4] = {10, 20, 100, 50};
    EXPECT_EQ(std::memcmp(second.fMaskSubArea, expected, sizeof(expected)), 0);
    EXPECT_FALSE(second.IsFullImage());
    EXPECT_EQ(SampleAt(*second.fMask, 3, 5), 0x20u);
}

TEST_F(NegativeMasksTest, SemanticMaskCountLimit)
{
    const uint32 index = file.Add(1, 1, 8, 1);
    file.info.fSemanticMaskIndices.assign(100, index);
    negative.ReadSemanticMasks(host, file.Stream(), file.info);
    EXPECT_EQ(negative.SemanticMaskCount(), 100u);

    // One more fails before anything is read or replaced.
    file.info.fSemanticMaskIndices.assign(101, index);
    ExpectDngError([&] { negative.ReadSemanticMasks(host, file.Stream(), file.info); },
                   dng_error_unknown, "Too many semantic masks");
    EXPECT_EQ(negative.SemanticMaskCount(), 100u);
}

TEST_F(NegativeMasksTest, SemanticMasksAreAllOrNothing)
{
    const uint32 good = file.Add(2, 2, 8, 9);
    const uint32 truncated = file.Add(2, 2, 8, 9, [](dng_ifd& i) { i.fTileOffset[0] = 1000; });
    // Not a lossless JPEG stream: read again as lossy JPEG, whose decoder
    // is the one that fails here.
    const uint32 mislabelled = file.Add(2, 2, 8, 9, [](dng_ifd& i) { i.fCompression = 7; });

    negative.AddSemanticMask(Image(1, 1));
    const dng_semantic_mask* before = &negative.SemanticMask(0);

    struct
    {
        const char* name;
        std::vector<uint32> indices;
        dng_error_code code;
        const char* detail;
    } cases[] = {
        {"index beyond the list", {good, 50}, dng_error_unknown, "Bad companion image index"},
        {"data beyond the file", {good, truncated}, dng_error_bad_format, nullptr},
        {"lossless label on lossy data",
         {good, mislabelled},
         dng_error_not_yet_implemented,
         "Missing lossy JPEG decoder"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        file.info.fSemanticMaskIndices = c.indices;
        try
        {
            negative.ReadSemanticMasks(host, file.Stream(), file.info);
            ADD_FAILURE() << "no error";
        }
        catch (const dng_exception& e)
        {
            EXPECT_EQ(e.ErrorCode(), c.code);
            if (c.detail)
                EXPECT_NE(std::string(e.what()).find(c.detail), std::string::npos) << e.what();
        }
        ASSERT_EQ(negative.SemanticMaskCount(), 1u);
        EXPECT_EQ(&negative.SemanticMask(0), before);
    }
}

TEST(SemanticMaskSubArea, Consistency)
{
    struct
    {
        uint32 area[4];
        uint32 width, height;
        bool consistent;
    } cases[] = {
        {{10, 10, 100, 100}, 90, 90, true},
        {{10, 10, 100, 100}, 95, 95, false},
        {{10, 10, 100, 100}, 90, 91, false},
        {{0, 0, 100, 50}, 100, 50, true}, // width 100, height 50
        {{0, 0, 100, 50}, 50, 100, false},
        {{0xFFFFFFFFu, 0, 10, 10}, 1, 1, false},
        {{0, 0xFFFFFFFFu, 10, 10}, 1, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.area[0] << "," << c.area[1] << " " << c.width << "x" << c.height);
        EXPECT_EQ(IsConsistentMaskSubArea(c.area, c.width, c.height), c.consistent);
    }
}

// ---- Accessors --------------------------------------------------------------

TEST_F(NegativeMasksTest, TransparencyMaskBitDepth)
{
    struct
    {
        const char* name;
        uint32 storedDepth;
        uint32 maskType;    // 0: none
        uint32 rawMaskType; // 0: none
        uint32 expected;
    } cases[] = {
        {"no mask", 0, 0, 0, 0},
        {"byte mask", 0, ttByte, 0, 8},
        {"short mask", 0, ttShort, 0, 16},
        {"float mask", 0, ttFloat, 0, 32},
        {"stored depth wins", 12, ttFloat, 0, 12},
        {"raw mask wins", 0, ttByte, ttShort, 16},
        {"raw mask alone", 0, 0, ttFloat, 32},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mask_negative n(host);
        n.fRawTransparencyMaskBitDepth = c.storedDepth;
        if (c.maskType)
            n.fTransparencyMask = Image(2, 2, c.maskType);
        if (c.rawMaskType)
            n.fRawTransparencyMask = Image(2, 2, c.rawMaskType);
        EXPECT_EQ(n.TransparencyMaskBitDepth(), c.expected);
    }

    negative.fTransparencyMask = Image(2, 2, ttLong);
    ExpectDngError([&] { negative.TransparencyMaskBitDepth(); }, dng_error_unknown,
                   "Unsupported transparency mask pixel type");
}

TEST_F(NegativeMasksTest, SettersTakeOwnership)
{
    std::unique_ptr<dng_image> mask = Image(2, 2, ttShort);
    const dng_image* given = mask.get();
    negative.SetTransparencyMask(mask, 10);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(negative.TransparencyMask(), given);
    EXPECT_EQ(negative.TransparencyMaskBitDepth(), 10u);

    // Giving the same object again keeps it alive.
    std::unique_ptr<dng_image> same(const_cast<dng_image*>(given));
    negative.SetTransparencyMask(same, 0);
    EXPECT_EQ(same, nullptr);
    EXPECT_EQ(negative.TransparencyMask(), given);
    EXPECT_EQ(negative.TransparencyMaskBitDepth(), 16u);

    negative.fRawTransparencyMask = Image(2, 2);
    negative.ClearTransparencyMask();
    EXPECT_EQ(negative.TransparencyMask(), nullptr);
    EXPECT_EQ(negative.fRawTransparencyMask, nullptr);
    EXPECT_EQ(negative.TransparencyMaskBitDepth(), 0u);

    std::unique_ptr<dng_image> depth = Image(2, 2);
    negative.SetDepthMap(depth);
    EXPECT_EQ(depth, nullptr);
    EXPECT_TRUE(negative.fHasDepthMap);
    negative.SetDepthMap(depth);
    EXPECT_FALSE(negative.fHasDepthMap);
    EXPECT_EQ(negative.fDepthMap, nullptr);
}

TEST_F(NegativeMasksTest, StageAndSemanticAccessors)
{
    EXPECT_EQ(negative.UnflattenedStage3Image(), nullptr);
    negative.fStage3Image = Image(2, 2);
    EXPECT_EQ(negative.UnflattenedStage3Image(), negative.fStage3Image.get());
    negative.fUnflattenedStage3Image = Image(2, 2);
    EXPECT_EQ(negative.UnflattenedStage3Image(), negative.fUnflattenedStage3Image.get());

    EXPECT_FALSE(negative.NeedFlattenTransparency(host));
    ExpectDngError([&] { negative.FlattenTransparency(host); }, dng_error_not_yet_implemented,
                   "FlattenTransparency");

    EXPECT_FALSE(negative.HasSemanticMask());
    const mask_negative& constant = negative;
    ExpectDngError([&] { constant.SemanticMask(0); }, dng_error_unknown,
                   "non-existent index in SemanticMask");
    negative.AddSemanticMask(Image(1, 1));
    EXPECT_EQ(negative.SemanticMaskCount(), 1u);
    EXPECT_NO_THROW(constant.SemanticMask(0));
    ExpectDngError([&] { negative.SemanticMask(1); }, dng_error_unknown,
                   "non-existent index in SemanticMask");
}

// ---- Resampling to stage 3 ----------------------------------------------------

class failing_resample_host : public dng_host
{
  public:
    void ResampleImage(const dng_image&, dng_image&) override { ThrowMemoryFull(); }
};

TEST_F(NegativeMasksTest, TransparencyResize)
{
    struct
    {
        const char* name;
        uint32 maskRows, maskType;
        bool convert;
        bool savingDNG;
        bool resampled;
        uint32 resultType;
        bool keepsRaw;
        uint32 bitDepthAfter; // starts at 5
    } cases[] = {
        {"right size", 8, ttShort, false, true, false, ttShort, false, 5},
        {"right size, byte, convert", 8, ttByte, true, true, false, ttByte, false, 5},
        {"right size, short, convert", 8, ttShort, true, false, true, ttByte, false, 0},
        {"small, saving", 4, ttShort, false, true, true, ttShort, true, 5},
        {"small, not saving", 4, ttShort, false, false, true, ttShort, false, 0},
        {"small, convert, saving", 4, ttShort, true, true, true, ttByte, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_host saving;
        saving.SetSaveDNGVersion(c.savingDNG ? 0x01070100 : 0);
        mask_negative n(saving);
        n.fStage3Image = Image(8, 8);
        n.fTransparencyMask = Image(c.maskRows, 8, c.maskType, 200);
        n.fRawTransparencyMaskBitDepth = 5;
        n.fLossyCompressedTransparencyMask = std::make_unique<dng_lossy_compressed_image>();
        const dng_image* before = n.fTransparencyMask.get();

        n.ResizeTransparencyToMatchStage3(saving, c.convert);

        EXPECT_EQ(n.fTransparencyMask.get() != before, c.resampled);
        EXPECT_EQ(n.fTransparencyMask->Bounds(), dng_rect(8, 8));
        EXPECT_EQ(n.fTransparencyMask->PixelType(), c.resultType);
        EXPECT_EQ(n.fRawTransparencyMask != nullptr, c.keepsRaw);
        if (c.keepsRaw)
            EXPECT_EQ(n.fRawTransparencyMask->Bounds(), dng_rect(c.maskRows, 8));
        EXPECT_EQ(n.fRawTransparencyMaskBitDepth, c.bitDepthAfter);
        EXPECT_EQ(n.fLossyCompressedTransparencyMask == nullptr, c.resampled);
        if (c.resampled && c.resultType == c.maskType)
            EXPECT_EQ(SampleAt(*n.fTransparencyMask, 7, 7), 200u);
    }

    // Nothing without a mask; a failing resampler leaves the mask.
    negative.fStage3Image = Image(8, 8);
    negative.ResizeTransparencyToMatchStage3(host, true);
    EXPECT_EQ(negative.fTransparencyMask, nullptr);

    failing_resample_host failing;
    negative.fTransparencyMask = Image(4, 4);
    const dng_image* old = negative.fTransparencyMask.get();
    ExpectDngError([&] { negative.ResizeTransparencyToMatchStage3(failing, false); },
                   dng_error_memory);
    EXPECT_EQ(negative.fTransparencyMask.get(), old);
}

TEST_F(NegativeMasksTest, DepthResize)
{
    struct
    {
        const char* name;
        uint32 rows, cols;
        bool resampled;
        bool keepsRaw;
    } cases[] = {
        {"same size", 8, 8, false, false},
        {"smaller keeps the original", 4, 8, true, true},
        {"larger is downsampled without a copy", 16, 16, true, false},
        {"same pixel count, other shape", 4, 16, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mask_negative n(host);
        n.fStage3Image = Image(8, 8);
        n.fDepthMap = Image(c.rows, c.cols, ttShort, 1000);
        const dng_image* before = n.fDepthMap.get();
        n.ResizeDepthToMatchStage3(host);
        EXPECT_EQ(n.fDepthMap.get() != before, c.resampled);
        EXPECT_EQ(n.fDepthMap->Bounds(), dng_rect(8, 8));
        EXPECT_EQ(n.fDepthMap->PixelType(), (uint32)ttShort);
        EXPECT_EQ(SampleAt(*n.fDepthMap, 4, 4), 1000u);
        EXPECT_EQ(n.fRawDepthMap != nullptr, c.keepsRaw);
        if (c.keepsRaw)
            EXPECT_EQ(n.fRawDepthMap->Bounds(), dng_rect(c.rows, c.cols));
    }

    // Without a stage 3 image nothing happens; a failure keeps the old map.
    negative.fDepthMap = Image(4, 4);
    negative.ResizeDepthToMatchStage3(host);
    EXPECT_EQ(negative.fDepthMap->Bounds(), dng_rect(4, 4));
    negative.fStage3Image = Image(8, 8);
    negative.fRawDepthMap = Image(4, 4);
    failing_resample_host failing;
    ExpectDngError([&] { negative.ResizeDepthToMatchStage3(failing); }, dng_error_memory);
    EXPECT_EQ(negative.fDepthMap->Bounds(), dng_rect(4, 4));
}

TEST_F(NegativeMasksTest, SemanticMaskResize)
{
    negative.fStage3Image = Image(8, 8);
    std::shared_ptr<const dng_image> small(Image(4, 4, ttByte, 77, 2).release());
    std::shared_ptr<const dng_image> right(Image(8, 8).release());
    negative.AddSemanticMask(small);
    negative.AddSemanticMask(right);
    negative.AddSemanticMask(nullptr);

    // A copy of a record keeps sharing the old image.
    const dng_semantic_mask copy = negative.SemanticMask(0);

    negative.ResizeSemanticMasksToMatchStage3(host);

    const dng_image& resized = *negative.SemanticMask(0).fMask;
    EXPECT_EQ(resized.Bounds(), dng_rect(8, 8));
    EXPECT_EQ(resized.Planes(), 2u);
    EXPECT_EQ(resized.PixelType(), (uint32)ttByte);
    EXPECT_EQ(SampleAt(resized, 5, 5), 77u);
    EXPECT_EQ(negative.SemanticMask(1).fMask, right);
    EXPECT_EQ(negative.SemanticMask(2).fMask, nullptr);
    EXPECT_EQ(copy.fMask, small);
    EXPECT_EQ(copy.fMask->Bounds(), dng_rect(4, 4));
}

} // namespace
