#include "dng/dng_tile_iterator.h"

#include <vector>

#include <gtest/gtest.h>

#include "dng/dng_simple_image.h"

namespace
{

std::vector<dng_rect> Walk(dng_base_tile_iterator& iter)
{
    std::vector<dng_rect> pieces;
    dng_rect tile;
    while (iter.GetOneTile(tile))
        pieces.push_back(tile);
    // Exhausted iterators keep answering false and leave the tile alone.
    const dng_rect sentinel(1, 2, 3, 4);
    tile = sentinel;
    EXPECT_FALSE(iter.GetOneTile(tile));
    EXPECT_EQ(tile, sentinel);
    return pieces;
}

struct Case
{
    const char* name;
    dng_rect tile;      // pattern cell; empty: use tileSize
    dng_point tileSize; // used when tile is empty
    dng_rect area;
    std::vector<dng_rect> pieces;
};

const Case kCases[] = {
    {"size grid",
     dng_rect(),
     dng_point(256, 256),
     dng_rect(0, 0, 300, 700),
     {dng_rect(0, 0, 256, 256), dng_rect(0, 256, 256, 512), dng_rect(0, 512, 256, 700),
      dng_rect(256, 0, 300, 256), dng_rect(256, 256, 300, 512), dng_rect(256, 512, 300, 700)}},
    {"pattern cut to area",
     dng_rect(0, 0, 8, 8),
     dng_point(),
     dng_rect(10, 10, 20, 20),
     {dng_rect(10, 10, 16, 16), dng_rect(10, 16, 16, 20), dng_rect(16, 10, 20, 16),
      dng_rect(16, 16, 20, 20)}},
    {"size larger than area",
     dng_rect(),
     dng_point(1000, 1000),
     dng_rect(-5, 3, 7, 9),
     {dng_rect(-5, 3, 7, 9)}},
    {"size grid anchored at a negative area",
     dng_rect(),
     dng_point(2, 3),
     dng_rect(-3, -4, 0, 0),
     {dng_rect(-3, -4, -1, -1), dng_rect(-3, -1, -1, 0), dng_rect(-1, -4, 0, -1),
      dng_rect(-1, -1, 0, 0)}},
    {"empty area", dng_rect(), dng_point(4, 4), dng_rect(5, 5, 5, 9), {}},
    {"inverted area", dng_rect(0, 0, 4, 4), dng_point(), dng_rect(9, 9, 5, 5), {}},
};

TEST(TileIterator, PiecesInRowOrderAndReversed)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const bool bySize = c.tile.IsEmpty();

        dng_tile_iterator forward =
            bySize ? dng_tile_iterator(c.tileSize, c.area) : dng_tile_iterator(c.tile, c.area);
        EXPECT_EQ(Walk(forward), c.pieces);

        dng_tile_reverse_iterator reverse = bySize ? dng_tile_reverse_iterator(c.tileSize, c.area)
                                                   : dng_tile_reverse_iterator(c.tile, c.area);
        std::vector<dng_rect> reversed(c.pieces.rbegin(), c.pieces.rend());
        EXPECT_EQ(Walk(reverse), reversed);
    }
}

TEST(TileIterator, ImageAreaIsClippedToTheBounds)
{
    dng_simple_image image(dng_rect(10, 20, 30, 40), 1, 1, gDefaultDNGMemoryAllocator);

    dng_tile_iterator inside(image, dng_rect(0, 0, 25, 100));
    EXPECT_EQ(Walk(inside), std::vector<dng_rect>{dng_rect(10, 20, 25, 40)});

    dng_tile_iterator outside(image, dng_rect(0, 0, 5, 5));
    EXPECT_TRUE(Walk(outside).empty());
}

TEST(TileIterator, HugeTileSizesDoNotOverflow)
{
    const dng_rect area(0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF);
    dng_tile_iterator iter(dng_point(0x7FFFFFFF, 8), area);
    EXPECT_EQ(Walk(iter),
              (std::vector<dng_rect>{dng_rect(0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFF8),
                                     dng_rect(0x7FFFFFF0, 0x7FFFFFF8, 0x7FFFFFFF, 0x7FFFFFFF)}));
}

} // namespace
