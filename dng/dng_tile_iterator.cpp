#include "dng/dng_tile_iterator.h"

#include "dng/dng_image.h"
#include "dng/dng_utils.h"

dng_tile_iterator::dng_tile_iterator(const dng_image& image, const dng_rect& area)
{
    Initialize(image.RepeatingTile(), area & image.Bounds());
}

dng_tile_iterator::dng_tile_iterator(const dng_point& tileSize, const dng_rect& area)
{
    // The cell is the tile size clipped to the area, computed from the
    // area's far edges so that huge tile sizes cannot overflow.
    dng_rect tile(area);
    tile.b = Min_int32(area.b, (int32)Min_int64((int64)area.t + tileSize.v, 0x7FFFFFFF));
    tile.r = Min_int32(area.r, (int32)Min_int64((int64)area.l + tileSize.h, 0x7FFFFFFF));
    Initialize(tile, area);
}

dng_tile_iterator::dng_tile_iterator(const dng_rect& tile, const dng_rect& area)
{
    Initialize(tile, area);
}

void dng_tile_iterator::Initialize(const dng_rect& tile, const dng_rect& area)
{
    fArea = area;

    if (area.IsEmpty())
    {
        fVerticalPage = 0;
        fBottomPage = -1;
        return;
    }

    // A degenerate cell would divide by zero; such a pattern covers nothing.
    const int32 cellWidth = (int32)tile.W();
    const int32 cellHeight = (int32)tile.H();
    if (cellWidth <= 0 || cellHeight <= 0)
    {
        fVerticalPage = 0;
        fBottomPage = -1;
        return;
    }

    fTileWidth = cellWidth;
    fTileHeight = cellHeight;

    const int64 vOrigin = tile.t;
    const int64 hOrigin = tile.l;

    fLeftPage = (int32)(((int64)area.l - hOrigin) / fTileWidth);
    fRightPage = (int32)(((int64)area.r - hOrigin - 1) / fTileWidth);
    fTopPage = (int32)(((int64)area.t - vOrigin) / fTileHeight);
    fBottomPage = (int32)(((int64)area.b - vOrigin - 1) / fTileHeight);

    fHorizontalPage = fLeftPage;
    fVerticalPage = fTopPage;

    fTileLeft = fRowLeft = (int32)(hOrigin + (int64)fTileWidth * fLeftPage);
    fTileTop = (int32)(vOrigin + (int64)fTileHeight * fTopPage);
}

bool dng_tile_iterator::GetOneTile(dng_rect& tile)
{
    if (fVerticalPage > fBottomPage)
        return false;

    // Cell edges are computed in 64 bits: the last cell of a row may reach
    // past the int32 range even though the piece, clipped to the area, does
    // not.
    if (fVerticalPage > fTopPage)
        tile.t = fTileTop;
    else
        tile.t = fArea.t;

    if (fVerticalPage < fBottomPage)
        tile.b = (int32)((int64)fTileTop + fTileHeight);
    else
        tile.b = fArea.b;

    if (fHorizontalPage > fLeftPage)
        tile.l = fTileLeft;
    else
        tile.l = fArea.l;

    if (fHorizontalPage < fRightPage)
        tile.r = (int32)((int64)fTileLeft + fTileWidth);
    else
        tile.r = fArea.r;

    if (fHorizontalPage < fRightPage)
    {
        fHorizontalPage++;
        fTileLeft = tile.r;
    }
    else
    {
        fVerticalPage++;
        fTileTop = (int32)Min_int64((int64)fTileTop + fTileHeight, 0x7FFFFFFF);
        fHorizontalPage = fLeftPage;
        fTileLeft = fRowLeft;
    }

    return true;
}

dng_tile_reverse_iterator::dng_tile_reverse_iterator(const dng_point& tileSize,
                                                     const dng_rect& area)
{
    dng_tile_iterator forward(tileSize, area);
    Collect(forward);
}

dng_tile_reverse_iterator::dng_tile_reverse_iterator(const dng_rect& tile, const dng_rect& area)
{
    dng_tile_iterator forward(tile, area);
    Collect(forward);
}

void dng_tile_reverse_iterator::Collect(dng_tile_iterator& forward)
{
    dng_rect tile;
    while (forward.GetOneTile(tile))
        fTiles.push_back(tile);
    fIndex = fTiles.size();
}

bool dng_tile_reverse_iterator::GetOneTile(dng_rect& tile)
{
    if (fIndex == 0)
        return false;
    tile = fTiles[--fIndex];
    return true;
}
