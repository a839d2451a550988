// Previews: the directory record each kind prepares, the tags each kind's
// tag set writes (read back through the IFD parser), JPEG data handling and
// writing of compressed tiles.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image_writer.h"
#include "dng/dng_jxl.h"
#include "dng/dng_memory.h"
#include "dng/dng_memory_stream.h"
#include "dng/dng_preview.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"
#include "platform/vv_format_identifiers.h"

namespace
{

using dng_test::ExpectDngError;
using Bytes = std::vector<uint8>;

std::shared_ptr<const dng_memory_block> Block(const Bytes& bytes)
{
    std::shared_ptr<dng_memory_block> block(gDefaultDNGMemoryAllocator.Allocate((uint32)bytes.size()));
    if (!bytes.empty())
        std::memcpy(block->Buffer(), bytes.data(), bytes.size());
    return block;
}

dng_memory_block* OwnedBlock(const Bytes& bytes)
{
    dng_memory_block* block = gDefaultDNGMemoryAllocator.Allocate((uint32)bytes.size());
    std::memcpy(block->Buffer(), bytes.data(), bytes.size());
    return block;
}

Bytes StreamBytes(dng_memory_stream& stream)
{
    stream.Flush();
    Bytes out((size_t)stream.Length());
    stream.SetReadPosition(0);
    stream.Get(out.data(), (uint32)out.size());
    return out;
}

class PreviewTest : public ::testing::Test
{
protected:
    dng_host host;

    // Previews only read an image's bounds, planes and pixel type.
    static std::unique_ptr<dng_simple_image> Image(uint32 width, uint32 height, uint32 planes, uint32 pixelType)
    {
        return std::make_unique<dng_simple_image>(dng_rect(height, width), planes, pixelType,
                                                  gDefaultDNGMemoryAllocator);
    }

    dng_image_writer writer;

    // Writes the directory at offset 8 of a little-endian stream and reads
    // every entry back through a fresh IFD record.
    std::unique_ptr<dng_ifd> RoundTrip(const dng_tiff_directory& directory, std::vector<uint16>* codes = nullptr)
    {
        dng_memory_stream stream(gDefaultDNGMemoryAllocator);
        stream.SetWritePosition(8);
        directory.Put(stream);
        stream.Flush();

        std::unique_ptr<dng_ifd> ifd(host.MakeIFD());
        stream.SetReadPosition(8);
        const uint16 count = stream.Get_uint16();
        for (uint16 i = 0; i < count; ++i)
        {
            const uint64 entry = 10 + 12 * (uint64)i;
            stream.SetReadPosition(entry);
            const uint16 code = stream.Get_uint16();
            const uint16 type = stream.Get_uint16();
            const uint32 n = stream.Get_uint32();
            uint64 offset = entry + 8;
            if ((uint64)n * TagTypeSize(type) > 4)
                offset = stream.Get_uint32();
            stream.SetReadPosition(offset);
            ifd->ParseTag(host, stream, 0, code, type, n, offset);
            if (codes)
                codes->push_back(code);
        }
        return ifd;
    }
};

bool Has(const std::vector<uint16>& codes, uint16 code)
{
    for (uint16 c : codes)
        if (c == code)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Directory records

TEST_F(PreviewTest, EachKindPreparesItsRecord)
{
    struct Case
    {
        const char* name;
        std::function<dng_preview*()> make;
        uint32 planes;
        uint32 pixelType;
        uint32 subFileType;
        uint32 photometric;
        uint32 compression;
        uint32 predictor;
        uint32 bits;
        uint32 sampleFormat;
        bool tiled;
    };
    auto secondary = [] {
        auto* p = new dng_image_preview;
        p->fInfo.fIsPrimary = false;
        return p;
    };
    auto depthFull = [] {
        auto* p = new dng_depth_preview;
        p->fFullResolution = true;
        return p;
    };
    auto semanticFull = [] {
        auto* p = new dng_semantic_mask_preview;
        p->fFullResolution = true;
        return p;
    };
    const Case cases[] = {
        {"image grey", [] { return new dng_image_preview; }, 1, ttByte, 1, 1, 1, 1, 8, 1, false},
        {"image rgb16 alternative", secondary, 3, ttShort, 65537, 2, 1, 1, 16, 1, false},
        {"jpeg grey", [] { return new dng_jpeg_preview; }, 1, ttByte, 1, 1, 7, 1, 8, 1, false},
        {"jpeg rgb", [] { return new dng_jpeg_preview; }, 3, ttByte, 1, 6, 7, 1, 8, 1, false},
        {"jxl", [] { return new dng_jxl_preview; }, 3, ttShort, 1, 2, 52546, 1, 16, 1, false},
        {"raw 16", [] { return new dng_raw_preview; }, 3, ttShort, 1, 34892, 34892, 1, 16, 1, true},
        {"raw float", [] { return new dng_raw_preview; }, 3, ttFloat, 1, 34892, 8, 3, 16, 3, true},
        {"gain map", [] { return new dng_hdr_gain_map_preview; }, 1, ttFloat, 33, 52553, 8, 3, 16, 3, true},
        {"mask", [] { return new dng_mask_preview; }, 1, ttByte, 5, 4, 8, 2, 8, 1, true},
        {"depth", [] { return new dng_depth_preview; }, 1, ttShort, 9, 51177, 8, 2, 16, 1, true},
        {"depth full", depthFull, 1, ttShort, 8, 51177, 8, 2, 16, 1, true},
        {"semantic", [] { return new dng_semantic_mask_preview; }, 1, ttByte, 65541, 52527, 8, 2, 8, 1, true},
        {"semantic full", semanticFull, 1, ttByte, 65540, 52527, 8, 2, 8, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<dng_preview> preview(c.make());
        preview->PrepareIFD(host, *Image(300, 200, c.planes, c.pixelType));
        const dng_ifd& ifd = preview->fIFD;

        EXPECT_EQ(ifd.fNewSubFileType, c.subFileType);
        EXPECT_EQ(ifd.fImageWidth, 300u);
        EXPECT_EQ(ifd.fImageLength, 200u);
        EXPECT_EQ(ifd.fSamplesPerPixel, c.planes);
        EXPECT_EQ(ifd.fPhotometricInterpretation, c.photometric);
        EXPECT_EQ(ifd.fCompression, c.compression);
        EXPECT_EQ(ifd.fPredictor, c.predictor);
        for (uint32 i = 0; i < c.planes; ++i)
        {
            EXPECT_EQ(ifd.fBitsPerSample[i], c.bits);
            EXPECT_EQ(ifd.fSampleFormat[i], c.sampleFormat);
        }
        if (c.tiled)
        {
            EXPECT_TRUE(ifd.fUsesTiles);
            EXPECT_FALSE(ifd.fUsesStrips);
        }
        else
        {
            EXPECT_TRUE(ifd.fUsesStrips);
            EXPECT_EQ(ifd.fTileWidth, 300u);
            EXPECT_EQ(ifd.fTileLength, 200u);
        }
    }
}

TEST_F(PreviewTest, QualityAndJPEGXLSettingsReachTheRecord)
{
    dng_raw_preview raw;
    raw.fCompressionQuality = 9;
    raw.PrepareIFD(host, *Image(64, 64, 1, ttShort));
    EXPECT_EQ(raw.fIFD.fCompressionQuality, 9);

    dng_mask_preview mask;
    mask.fCompressionQuality = 4;
    mask.PrepareIFD(host, *Image(64, 64, 1, ttByte));
    EXPECT_EQ(mask.fIFD.fCompressionQuality, 4);

    dng_jxl_preview jxl;
    jxl.fInfo.fApplicationName.Set("App");
    jxl.PrepareIFD(host, *Image(64, 64, 3, ttByte));
    const dng_jxl_encode_settings expected = host.JXLEncodeSettingsFor(15, dng_rect(64, 64), ttByte);
    ASSERT_NE(jxl.fIFD.fJXLEncodeSettings, nullptr);
    EXPECT_EQ(*jxl.fIFD.fJXLEncodeSettings, expected);
    EXPECT_EQ(jxl.fIFD.fJXLDistance, expected.fDistance);
    EXPECT_EQ(jxl.fIFD.fJXLEffort, (int32)expected.fEffort);
    EXPECT_EQ(jxl.fIFD.fJXLDecodeSpeed, (int32)expected.fDecodeSpeed);
    EXPECT_STREQ(jxl.fIFD.fPreviewInfo.fApplicationName.Get(), "App");
}

TEST_F(PreviewTest, JPEGXLPreviewAsksTheHostsFactoryAndIgnoresFastEncode)
{
    struct custom_host : public dng_host
    {
        dng_jxl_encode_settings* MakeJXLEncodeSettings(uint32 kind, const dng_image&, const dng_negative*) override
        {
            fKind = kind;
            auto* s = new dng_jxl_encode_settings;
            s->fDistance = 3.5f;
            s->fEffort = 5;
            return s;
        }
        uint32 fKind = 0;
    } custom;

    dng_jxl_preview jxl;
    jxl.fFastEncode = true;
    jxl.PrepareIFD(custom, *Image(32, 32, 3, ttByte));
    EXPECT_EQ(custom.fKind, 15u);
    EXPECT_EQ(jxl.fIFD.fJXLDistance, 3.5f);
    EXPECT_EQ(jxl.fIFD.fJXLEffort, 5);
}

TEST_F(PreviewTest, JXLIsChosenOnlyForImagesItSuits)
{
    struct
    {
        uint32 planes, pixelType;
        bool allowed;
        uint32 compression;
    } cases[] = {
        {1, ttByte, true, 52546}, {3, ttShort, true, 52546}, {2, ttByte, true, 8}, {1, ttLong, true, 8},
        {1, ttByte, false, 8},
    };
    for (const auto& c : cases)
    {
        dng_mask_preview mask;
        mask.fJXLAllowed = c.allowed;
        mask.PrepareIFD(host, *Image(32, 32, c.planes, c.pixelType));
        EXPECT_EQ(mask.fIFD.fCompression, c.compression) << c.planes << " planes, type " << c.pixelType;
    }
}

TEST_F(PreviewTest, SixteenBitJXLRawPreviewsCarryTheRawDataEncoding)
{
    for (const uint32 pixelType : {(uint32)ttShort, (uint32)ttByte})
    {
        for (const uint32 planes : {1u, 3u})
        {
            dng_raw_preview raw;
            raw.fJXLAllowed = true;
            raw.PrepareIFD(host, *Image(32, 32, planes, pixelType));
            ASSERT_EQ(raw.fIFD.fCompression, 52546u);
            if (pixelType != ttShort)
            {
                EXPECT_FALSE(raw.fIFD.fJXLColorSpaceInfo);
                continue;
            }
            ASSERT_TRUE(raw.fIFD.fJXLColorSpaceInfo);
            const JxlColorEncoding& e = raw.fIFD.fJXLColorSpaceInfo->fJxlColorEncoding;
            EXPECT_EQ(e.color_space, planes == 1 ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB);
            EXPECT_EQ(e.white_point, JXL_WHITE_POINT_D65);
            EXPECT_EQ(e.primaries, JXL_PRIMARIES_2100);
            EXPECT_EQ(e.transfer_function, JXL_TRANSFER_FUNCTION_SRGB);
            EXPECT_EQ(e.rendering_intent, JXL_RENDERING_INTENT_PERCEPTUAL);
        }
    }
}

// Every sample distinct enough that a misplaced or missing tile shows.
std::shared_ptr<dng_simple_image> PatternImage(uint32 width, uint32 height, uint32 planes)
{
    auto image = std::make_shared<dng_simple_image>(dng_rect(height, width), planes, ttByte,
                                                    gDefaultDNGMemoryAllocator);
    dng_pixel_buffer pixels = image->Buffer();
    for (uint32 r = 0; r < height; ++r)
        for (uint32 c = 0; c < width; ++c)
            for (uint32 p = 0; p < planes; ++p)
                *pixels.DirtyPixel_uint8((int32)r, (int32)c, p) = (uint8)(r * 31 + c * 7 + p * 101);
    return image;
}

struct written_data
{
    Bytes bytes;
    std::vector<uint64> offsets, counts;
};

written_data WriteData(const dng_preview& preview, dng_host& host, dng_image_writer& writer)
{
    dng_tiff_directory directory;
    std::unique_ptr<dng_basic_tag_set> tags = preview.MakeTagSet(directory);
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.Put_uint16(0);
    preview.WriteImageData(host, writer, *tags, stream);
    written_data out;
    out.bytes = StreamBytes(stream);
    for (uint32 i = 0; i < tags->TileCount(); ++i)
    {
        out.offsets.push_back(tags->TileOffsetsTag().Value(i));
        out.counts.push_back(tags->TileByteCountsTag().Value(i));
    }
    return out;
}

TEST_F(PreviewTest, CompressedPreviewWritesWhatTheWriterWouldWrite)
{
    auto image = PatternImage(40, 37, 3);
    dng_image_preview plain;
    plain.fImage = image;
    plain.PrepareIFD(host, *image);
    plain.fIFD.fCompression = 8;
    plain.fIFD.fPredictor = 2;
    plain.fIFD.FindTileSize(16 * 16 * 3, 16, 16);
    ASSERT_GT(plain.fIFD.TilesPerImage(), 1u);

    // Written straight from the image...
    const written_data direct = WriteData(plain, host, writer);
    ASSERT_EQ(direct.counts.size(), plain.fIFD.TilesPerImage());

    // ...and from the tiles compressed ahead: the same pieces.
    plain.CompressImage(host, writer);
    EXPECT_FALSE(plain.fImage);
    ASSERT_EQ(plain.fCompressedTiles.size(), direct.counts.size());
    uint64 padded = 0;
    for (uint64 count : direct.counts)
        padded += count + (count & 1);
    EXPECT_EQ(plain.ImageDataByteCount(), padded);
    const written_data fromTiles = WriteData(plain, host, writer);
    EXPECT_EQ(fromTiles.bytes, direct.bytes);
    EXPECT_EQ(fromTiles.offsets, direct.offsets);
    EXPECT_EQ(fromTiles.counts, direct.counts);

    // A second compression has nothing left to do.
    plain.CompressImage(host, writer);
    EXPECT_EQ(plain.fCompressedTiles.size(), direct.counts.size());
}

TEST_F(PreviewTest, CompressImageLeavesOtherCompressionsAndFailuresAlone)
{
    auto image = PatternImage(20, 20, 3);
    dng_image_preview plain;
    plain.fImage = image;
    plain.PrepareIFD(host, *image);

    plain.fIFD.fCompression = 1;
    plain.CompressImage(host, writer);
    EXPECT_TRUE(plain.fImage);
    EXPECT_TRUE(plain.fCompressedTiles.empty());

    // The base writer encodes no lossy JPEG tiles: the preview stays usable.
    plain.fIFD.fCompression = 34892;
    ExpectDngError([&] { plain.CompressImage(host, writer); }, dng_error_unknown, "Unsupported compression");
    EXPECT_TRUE(plain.fImage);
    EXPECT_TRUE(plain.fCompressedTiles.empty());

    dng_image_preview empty;
    empty.fIFD.fCompression = 8;
    ExpectDngError([&] { empty.CompressImage(host, writer); }, dng_error_unknown, "Preview has no image data");
}

TEST_F(PreviewTest, JXLMaskPreviewCompressesIntoDecodableTiles)
{
    auto image = PatternImage(48, 40, 1);
    dng_mask_preview mask;
    mask.fJXLAllowed = true;
    mask.fImage = image;
    mask.PrepareIFD(host, *image);
    ASSERT_EQ(mask.fIFD.fCompression, 52546u);
    mask.CompressImage(host, writer);
    ASSERT_EQ(mask.fCompressedTiles.size(), 1u);

    dng_stream in(mask.fCompressedTiles[0]->Buffer(), mask.fCompressedTiles[0]->LogicalSize());
    dng_jxl_decoder decoder;
    decoder.fDecodePixels = false;
    decoder.Decode(host, in);
    EXPECT_EQ(decoder.fWidth, 48u);
    EXPECT_EQ(decoder.fHeight, 40u);
    EXPECT_EQ(decoder.fColorChannels, 1u);
}

// ---------------------------------------------------------------------------
// Tags

TEST_F(PreviewTest, PreviewInfoRoundTripsThroughTheIFDParser)
{
    dng_image_preview preview;
    dng_preview_info& info = preview.fInfo;
    info.fIsPrimary = false;
    info.fApplicationName.Set("Velvane");
    info.fApplicationVersion.Set("1.2 \xC3\xA9"); // not pure ASCII: written as BYTE
    info.fSettingsName.Set("Look A");
    for (uint8 i = 0; i < 16; ++i)
        info.fSettingsDigest.data[i] = (uint8)(i * 7 + 1);
    info.fColorSpace = 2;
    info.fDateTime.Set("2026-12-17T10:11:12");
    info.fRawToPreviewGain = 1.5;
    info.fCacheVersion = 77;
    preview.PrepareIFD(host, *Image(40, 30, 3, ttByte));

    dng_tiff_directory directory;
    std::unique_ptr<dng_basic_tag_set> tags = preview.MakeTagSet(directory);
    const std::unique_ptr<dng_ifd> back = RoundTrip(directory);

    const dng_preview_info& got = back->fPreviewInfo;
    EXPECT_STREQ(got.fApplicationName.Get(), "Velvane");
    EXPECT_STREQ(got.fApplicationVersion.Get(), "1.2 \xC3\xA9");
    EXPECT_STREQ(got.fSettingsName.Get(), "Look A");
    EXPECT_EQ(got.fSettingsDigest, info.fSettingsDigest);
    EXPECT_EQ(got.fColorSpace, 2);
    EXPECT_STREQ(got.fDateTime.Get(), "2026-12-17T10:11:12");
    EXPECT_EQ(got.fRawToPreviewGain, 1.5);
    EXPECT_EQ(got.fCacheVersion, 77u);
    EXPECT_EQ(back->fNewSubFileType, 65537u);
    EXPECT_EQ(back->fImageWidth, 40u);
}

TEST_F(PreviewTest, DefaultPreviewInfoWritesNoInfoTags)
{
    dng_image_preview preview;
    preview.PrepareIFD(host, *Image(8, 8, 1, ttByte));
    dng_tiff_directory directory;
    std::unique_ptr<dng_basic_tag_set> tags = preview.MakeTagSet(directory);
    std::vector<uint16> codes;
    RoundTrip(directory, &codes);
    for (uint16 code : {50966, 50967, 50968, 50969, 50970, 50971, 51112, 51114})
        EXPECT_FALSE(Has(codes, code)) << code;
}

TEST_F(PreviewTest, JPEGPreviewAddsYCbCrTagsOnlyForColour)
{
    for (uint32 planes : {1u, 3u})
    {
        SCOPED_TRACE(planes);
        dng_jpeg_preview preview;
        preview.PrepareIFD(host, *Image(16, 16, planes, ttByte));
        dng_tiff_directory directory;
        std::unique_ptr<dng_basic_tag_set> tags = preview.MakeTagSet(directory);
        std::vector<uint16> codes;
        const std::unique_ptr<dng_ifd> back = RoundTrip(directory, &codes);

        EXPECT_EQ(back->fCompression, 7u);
        for (uint16 code : {529, 530, 531, 532})
            EXPECT_EQ(Has(codes, code), planes == 3) << code;
        if (planes == 3)
        {
            EXPECT_EQ(back->fPhotometricInterpretation, 6u);
            EXPECT_EQ(back->fYCbCrSubSampleH, 1u);
            EXPECT_EQ(back->fYCbCrSubSampleV, 1u);
            EXPECT_EQ(back->fYCbCrPositioning, 1u);
            EXPECT_DOUBLE_EQ(back->fYCbCrCoefficientR, 0.299);
            EXPECT_DOUBLE_EQ(back->fReferenceBlackWhite[1], 255.0);
            EXPECT_DOUBLE_EQ(back->fReferenceBlackWhite[2], 128.0);
        }
    }
}

TEST_F(PreviewTest, RawPreviewTagsCarryLevelsAndOpcodes)
{
    struct Case
    {
        const char* name;
        uint32 pixelType;
        real64 black;
        bool opcodes;
        bool expectWhite;
        bool expectBlack;
    };
    const Case cases[] = {
        {"float", ttFloat, 5.0, false, true, false},
        {"16-bit black", ttShort, 256.0, true, false, true},
        {"16-bit zero black", ttShort, 0.0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dng_raw_preview preview;
        for (real64& b : preview.fBlackLevel)
            b = c.black;
        if (c.opcodes)
            preview.fOpcodeList2Data.reset(OwnedBlock({0, 0, 0, 0}));
        preview.PrepareIFD(host, *Image(32, 32, 3, c.pixelType));

        dng_tiff_directory directory;
        std::unique_ptr<dng_basic_tag_set> tags = preview.MakeTagSet(directory);
        std::vector<uint16> codes;
        const std::unique_ptr<dng_ifd> back = RoundTrip(directory, &codes);

        EXPECT_EQ(Has(codes, 51009), c.opcodes);
        EXPECT_EQ(Has(codes, 50717), c.expectWhite);
        EXPECT_EQ(Has(codes, 50714), c.expectBlack);
        if (c.expectWhite)
        {
            EXPECT_EQ(back->fWhiteLevel[2], 32768.0);
        }
        if (c.expectBlack)
        {
            EXPECT_EQ(back->fBlackLevel[0][0][2], 256.0);
        }
    }
}

TEST_F(PreviewTest, GainMapAndSemanticMaskTags)
{
    dng_hdr_gain_map_preview gainMap;
    gainMap.fGainMapMetadata = Block({1, 2, 3, 4, 5, 6});
    gainMap.PrepareIFD(host, *Image(16, 16, 1, ttFloat));
    {
        dng_tiff_directory directory;
        std::unique_ptr<dng_basic_tag_set> tags = gainMap.MakeTagSet(directory);
        std::vector<uint16> codes;
        RoundTrip(directory, &codes);
        EXPECT_TRUE(Has(codes, 52557));
        EXPECT_FALSE(Has(codes, 50717)); // not the raw tag set
    }

    dng_semantic_mask_preview semantic;
    semantic.fName.Set("Sky");
    semantic.fInstanceID.Set("id-1");
    const uint32 area[4] = {1, 2, 3, 4};
    std::memcpy(semantic.fMaskSubArea, area, sizeof(area));
    semantic.PrepareIFD(host, *Image(16, 16, 1, ttByte));
    for (int call = 0; call < 2; ++call) // a second call replaces the tags
    {
        dng_tiff_directory directory;
        std::unique_ptr<dng_basic_tag_set> tags = semantic.MakeTagSet(directory);
        std::vector<uint16> codes;
        const std::unique_ptr<dng_ifd> back = RoundTrip(directory, &codes);
        EXPECT_STREQ(back->fSemanticName.Get(), "Sky");
        EXPECT_STREQ(back->fSemanticInstanceID.Get(), "id-1");
        EXPECT_TRUE(Has(codes, 52536));
        for (uint32 i = 0; i < 4; ++i)
            EXPECT_EQ(back->fMaskSubArea[i], area[i]);
    }
}

// ---------------------------------------------------------------------------
// JPEG data and compressed tiles

TEST_F(PreviewTest, JPEGDataSizingUsesLossyCompressionButTagsSaySeven)
{
    dng_jpeg_preview preview;
    preview.PrepareIFD(host, *Image(64, 48, 3, ttByte));

    dng_ifd reference;
    reference.fImageWidth = 64;
    reference.fImageLength = 48;
    reference.fSamplesPerPixel = 3;
    for (uint32 i = 0; i < 3; ++i)
        reference.fBitsPerSample[i] = 8;
    reference.SetSingleStrip();
    reference.fCompression = 34892;
    EXPECT_EQ(preview.ImageDataByteCount(), reference.MaxTileDataSize());
    EXPECT_EQ(preview.fIFD.fCompression, 7u);
}

TEST_F(PreviewTest, CompressedTilesAreWrittenWithEvenPadding)
{
    dng_jpeg_preview preview;
    preview.PrepareIFD(host, *Image(16, 16, 3, ttByte));
    const Bytes jpeg = {0xFF, 0xD8, 9, 0xFF, 0xD9};
    preview.SetCompressedData(OwnedBlock(jpeg));
    EXPECT_EQ(preview.fImage, nullptr);
    EXPECT_EQ(preview.ImageDataByteCount(), 6u);

    dng_tiff_directory directory;
    std::unique_ptr<dng_basic_tag_set> tags = preview.MakeTagSet(directory);
    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetWritePosition(10);
    preview.WriteImageData(host, writer, *tags, stream);

    EXPECT_EQ(stream.Position(), 16u);
    EXPECT_EQ(tags->TileOffsetsTag().Value(0), 10u);
    EXPECT_EQ(tags->TileByteCountsTag().Value(0), 5u);
    const Bytes written = StreamBytes(stream);
    EXPECT_EQ(Bytes(written.begin() + 10, written.end()), (Bytes{0xFF, 0xD8, 9, 0xFF, 0xD9, 0}));
    EXPECT_EQ(preview.fIFD.fCompression, 7u);

    // Several tiles of a plain preview, one odd.
    dng_image_preview tiled;
    tiled.fCompressedTiles = {Block({1, 2}), Block({3, 4, 5}), Block({6, 7, 8, 9})};
    EXPECT_EQ(tiled.ImageDataByteCount(), 2u + 4u + 4u);
}

TEST_F(PreviewTest, JPEGThumbnailResource)
{
    dng_jpeg_preview preview;
    preview.PrepareIFD(host, *Image(10, 5, 3, ttByte));
    ExpectDngError([&] { preview.CompressedData(); }, dng_error_unknown, "No compressed data");
    dng_memory_stream failed(gDefaultDNGMemoryAllocator);
    ExpectDngError([&] { preview.SpoolThumbnailResource(failed); }, dng_error_unknown, "No compressed data");

    const Bytes jpeg = {0xFF, 0xD8, 0xAA, 0xFF, 0xD9};
    preview.SetCompressedData(OwnedBlock(jpeg));
    EXPECT_EQ(preview.CompressedData().LogicalSize(), 5u);

    dng_memory_stream stream(gDefaultDNGMemoryAllocator);
    stream.SetSwapBytes(true); // big-endian, as image resources are
    preview.SpoolThumbnailResource(stream);
    const Bytes expected = {
        (uint8)VV_IMAGE_RESOURCE_SIGNATURE[0], (uint8)VV_IMAGE_RESOURCE_SIGNATURE[1], // signature
        (uint8)VV_IMAGE_RESOURCE_SIGNATURE[2], (uint8)VV_IMAGE_RESOURCE_SIGNATURE[3],
        0x04, 0x0C,             // resource 1036
        0x00, 0x00,             // name
        0x00, 0x00, 0x00, 33,   // data size: 5 + 28
        0x00, 0x00, 0x00, 1,    // format
        0x00, 0x00, 0x00, 10,   // width
        0x00, 0x00, 0x00, 5,    // height
        0x00, 0x00, 0x00, 32,   // bytes per row: (240 + 31) / 8 = 33 -> 32
        0x00, 0x00, 0x00, 160,  // total: 32 * 5
        0x00, 0x00, 0x00, 5,    // compressed size
        0x00, 24,               // bits per pixel
        0x00, 1,                // planes
        0xFF, 0xD8, 0xAA, 0xFF, 0xD9,
        0x00, // fill for the odd length
    };
    EXPECT_EQ(StreamBytes(stream), expected);
}

TEST_F(PreviewTest, CollectionKeepsOrderAndIgnoresNull)
{
    dng_preview_collection collection;
    auto* first = new dng_image_preview;
    auto* second = new dng_jpeg_preview;
    collection.Append(first);
    collection.Append(nullptr);
    collection.Append(second);
    ASSERT_EQ(collection.Count(), 2u);
    EXPECT_EQ(&collection.Preview(0), first);
    EXPECT_EQ(&collection.Preview(1), second);
    ExpectDngError([&] { collection.Preview(2); }, dng_error_unknown, "Bad index in dng_preview_collection::Preview");
}

} // namespace
