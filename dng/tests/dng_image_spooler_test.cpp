#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image_spooler.h"
#include "dng/dng_memory.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_simple_image.h"
#include "dng/dng_tag_types.h"
#include "dng/tests/dng_expect_error.h"

using dng_test::ExpectDngError;

namespace
{

class TestIfd : public dng_ifd
{
};

uint16 Sample(uint32 row, uint32 col, uint32 plane)
{
    return (uint16)(row * 1009 + col * 31 + plane * 7 + 1);
}

// The tile's samples in the order a decoder emits them: raster order, or
// sub-tile blocks (blocks in row order, each block's rows in turn).
std::vector<uint16> TileData(uint32 rows, uint32 cols, uint32 planes, uint32 blockRows = 1,
                             uint32 blockCols = 1)
{
    std::vector<uint16> out;
    for (uint32 br = 0; br < rows / blockRows; ++br)
        for (uint32 bc = 0; bc < cols / blockCols; ++bc)
            for (uint32 r = 0; r < blockRows; ++r)
                for (uint32 c = 0; c < blockCols; ++c)
                    for (uint32 p = 0; p < planes; ++p)
                        out.push_back(Sample(br * blockRows + r, bc * blockCols + c, p));
    return out;
}

struct SpoolFixture
{
    dng_host host;
    TestIfd ifd;
    uint32 rows, cols, planes;
    dng_simple_image image;
    std::unique_ptr<dng_memory_block> buffer;
    std::unique_ptr<dng_memory_block> temp;

    SpoolFixture(uint32 r, uint32 c, uint32 p, uint32 bufferBytes, uint32 blockRows = 1,
                 uint32 blockCols = 1)
        : rows(r),
          cols(c),
          planes(p),
          image(dng_rect(r + 2, c + 2), p, ttShort, gDefaultDNGMemoryAllocator),
          buffer(gDefaultDNGMemoryAllocator.Allocate(bufferBytes))
    {
        ifd.fSubTileBlockRows = blockRows;
        ifd.fSubTileBlockCols = blockCols;
        // A known background so that writes outside the tile show.
        dng_pixel_buffer all(image.Bounds(), 0, p, ttShort, pc_interleaved, nullptr);
        std::vector<uint16> zero((size_t)(r + 2) * (c + 2) * p, 0xBEEF);
        all.fData = zero.data();
        image.Put(all);
    }

    dng_rect TileArea() const { return dng_rect(1, 1, 1 + (int32)rows, 1 + (int32)cols); }

    std::unique_ptr<dng_image_spooler> MakeSpooler()
    {
        return std::make_unique<dng_image_spooler>(host, ifd, image, TileArea(), 0, planes,
                                                   *buffer, temp);
    }

    void ExpectTileInImage()
    {
        std::vector<uint16> read((size_t)(rows + 2) * (cols + 2) * planes);
        dng_pixel_buffer all(image.Bounds(), 0, planes, ttShort, pc_interleaved, read.data());
        image.Get(all);
        uint32 wrong = 0;
        for (uint32 r = 0; r < rows + 2; ++r)
            for (uint32 c = 0; c < cols + 2; ++c)
                for (uint32 p = 0; p < planes; ++p)
                {
                    const bool inside = r >= 1 && r <= rows && c >= 1 && c <= cols;
                    const uint16 expected = inside ? Sample(r - 1, c - 1, p) : 0xBEEF;
                    wrong += read[((size_t)r * (cols + 2) + c) * planes + p] != expected;
                }
        EXPECT_EQ(wrong, 0u);
    }
};

TEST(ImageSpooler, StripsOfWholeRowsUpToTheLastPartialStrip)
{
    SpoolFixture f(256, 256, 3, 65536);
    auto spooler = f.MakeSpooler();
    EXPECT_EQ(spooler->CurrentStrip(), dng_rect(1, 1, 43, 257)) << "1536 bytes a row, 42 rows";

    const std::vector<uint16> data = TileData(256, 256, 3);
    const uint32 rowBytes = 256 * 3 * 2;
    spooler->Spool(data.data(), 252 * rowBytes);
    EXPECT_EQ(spooler->CurrentStrip(), dng_rect(253, 1, 257, 257)) << "last strip of 4 rows";
    spooler->Spool((const uint8*)data.data() + 252 * rowBytes, 4 * rowBytes);
    EXPECT_TRUE(spooler->CurrentStrip().IsEmpty());
    f.ExpectTileInImage();
}

TEST(ImageSpooler, PieceSizeDoesNotMatterAndExtraBytesAreIgnored)
{
    struct
    {
        uint32 piece;
        uint32 blockRows;
        uint32 blockCols;
    } cases[] = {{1, 1, 1}, {7, 1, 1}, {1000000, 1, 1}, {3, 2, 2}, {1000000, 4, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.piece << " " << c.blockRows << "x" << c.blockCols);
        SpoolFixture f(24, 20, 2, 1000, c.blockRows, c.blockCols);
        auto spooler = f.MakeSpooler();
        std::vector<uint16> data = TileData(24, 20, 2, c.blockRows, c.blockCols);
        // Bytes past the tile's end must not reach the image.
        data.resize(data.size() + 64, 0x1234);
        const uint8* bytes = (const uint8*)data.data();
        const uint32 total = (uint32)data.size() * 2;
        for (uint32 at = 0; at < total; at += c.piece)
            spooler->Spool(bytes + at, std::min(c.piece, total - at));
        f.ExpectTileInImage();
    }
}

TEST(ImageSpooler, StripHeightIsAMultipleOfTheBlockRows)
{
    // 16 columns of one plane: 32 bytes a row; the buffer holds 41 rows.
    SpoolFixture f(64, 16, 1, 41 * 32, 2, 2);
    auto spooler = f.MakeSpooler();
    EXPECT_EQ(spooler->CurrentStrip().H(), 40u);

    // A buffer of less than one row still gets one block of rows when it
    // can hold it.
    SpoolFixture g(8, 16, 1, 2 * 32, 2, 1);
    EXPECT_EQ(g.MakeSpooler()->CurrentStrip().H(), 2u);
}

TEST(ImageSpooler, RefusesUnusableSetups)
{
    SpoolFixture f(8, 8, 1, 16 * 8);
    dng_rect empty(1, 1, 9, 1);
    ExpectDngError([&] { dng_image_spooler s(f.host, f.ifd, f.image, empty, 0, 1, *f.buffer, f.temp); },
                   dng_error_unknown, "Bad bytesPerRow in dng_image_spooler");
    ExpectDngError(
        [&] { dng_image_spooler s(f.host, f.ifd, f.image, f.TileArea(), 0, 0, *f.buffer, f.temp); },
        dng_error_unknown, "Bad bytesPerRow in dng_image_spooler");

    // One row is 16 bytes; blocks of 4 rows need 64.
    SpoolFixture g(8, 8, 1, 48, 4, 1);
    ExpectDngError([&] { g.MakeSpooler(); }, dng_error_unknown,
                   "Buffer too small in dng_image_spooler");
}

TEST(ImageSpooler, AbortFromTheHostStopsSpooling)
{
    class CancellingHost : public dng_host
    {
    public:
        void SniffForAbort() override { ThrowUserCanceled(); }
    };
    SpoolFixture f(4, 4, 1, 32);
    CancellingHost host;
    dng_image_spooler spooler(host, f.ifd, f.image, f.TileArea(), 0, 1, *f.buffer, f.temp);
    const std::vector<uint16> data = TileData(4, 4, 1);
    ExpectDngError([&] { spooler.Spool(data.data(), 32); }, dng_error_user_canceled);
}

TEST(SubTileBlocksToRaster, LeavesDataAloneWhenThereIsNothingToReorder)
{
    struct
    {
        uint32 rows, cols, blockRows, blockCols;
    } cases[] = {{4, 4, 1, 1}, {1, 8, 2, 2}, {8, 1, 2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols);
        dng_host host;
        TestIfd ifd;
        ifd.fSubTileBlockRows = c.blockRows;
        ifd.fSubTileBlockCols = c.blockCols;
        std::vector<uint16> data = TileData(c.rows, c.cols, 1);
        const std::vector<uint16> before = data;
        dng_pixel_buffer buffer(dng_rect(c.rows, c.cols), 0, 1, ttShort, pc_interleaved,
                                data.data());
        std::unique_ptr<dng_memory_block> temp;
        SubTileBlocksToRaster(host, ifd, buffer, temp);
        EXPECT_EQ(data, before);
        ASSERT_NE(temp, nullptr);
        EXPECT_GE(temp->LogicalSize(), c.rows * c.cols * 2);
    }
}

TEST(SubTileBlocksToRaster, ReordersBlocksAndKeepsTheLargerTemporary)
{
    dng_host host;
    TestIfd ifd;
    ifd.fSubTileBlockRows = 2;
    ifd.fSubTileBlockCols = 3;
    std::vector<uint16> data = TileData(4, 6, 2, 2, 3);
    dng_pixel_buffer buffer(dng_rect(4, 6), 0, 2, ttShort, pc_interleaved, data.data());
    std::unique_ptr<dng_memory_block> temp(host.Allocate(4096));
    const dng_memory_block* original = temp.get();
    SubTileBlocksToRaster(host, ifd, buffer, temp);
    EXPECT_EQ(data, TileData(4, 6, 2));
    EXPECT_EQ(temp.get(), original) << "a large enough temporary is reused";
}

} // namespace
