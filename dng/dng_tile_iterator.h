// Walks an area in the pieces where it meets a regular grid of tiles (a tile
// pattern: an origin cell and its size), row by row, left to right. Every
// tile-by-tile loop uses one, so that each piece lies inside one tile.
//
// Threads: an iterator is a small value used on one thread for one loop; it
// keeps no reference to the image after construction.

#pragma once

#include <vector>

#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"

class dng_image;

class dng_base_tile_iterator
{
  public:
    virtual ~dng_base_tile_iterator() = default;

    /// True and the next piece in `tile`, or false (tile untouched) when
    /// none is left; keeps answering false afterwards.
    virtual bool GetOneTile(dng_rect& tile) = 0;
};

class dng_tile_iterator : public dng_base_tile_iterator
{
  public:
    /// The image's tile pattern (its RepeatingTile) over area & the image's
    /// bounds.
    dng_tile_iterator(const dng_image& image, const dng_rect& area);

    /// Cells of tileSize clipped to the area, anchored at the area's
    /// top-left.
    dng_tile_iterator(const dng_point& tileSize, const dng_rect& area);

    /// Cells of the tile's size anchored at the tile's top-left; the area
    /// should start at or after that origin.
    dng_tile_iterator(const dng_rect& tile, const dng_rect& area);

    bool GetOneTile(dng_rect& tile) override;

  private:
    void Initialize(const dng_rect& tile, const dng_rect& area);

    dng_rect fArea;
    int32 fTileWidth = 0;
    int32 fTileHeight = 0;
    int32 fTileTop = 0;
    int32 fTileLeft = 0;
    int32 fRowLeft = 0;
    int32 fLeftPage = 0;
    int32 fRightPage = 0;
    int32 fTopPage = 0;
    int32 fBottomPage = -1;
    int32 fHorizontalPage = 0;
    int32 fVerticalPage = 0;
};

/// The pieces of the same forward walk, handed out last first: right to
/// left within a row, rows bottom to top.
class dng_tile_reverse_iterator : public dng_base_tile_iterator
{
  public:
    dng_tile_reverse_iterator(const dng_point& tileSize, const dng_rect& area);
    dng_tile_reverse_iterator(const dng_rect& tile, const dng_rect& area);

    bool GetOneTile(dng_rect& tile) override;

  private:
    void Collect(dng_tile_iterator& forward);

    std::vector<dng_rect> fTiles;
    size_t fIndex = 0;
};
