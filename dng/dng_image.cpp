#include "dng/dng_image.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tile_iterator.h"

namespace
{

// Beyond this many rows or columns an image is treated as damaged input.
constexpr uint32 kMaxImageSide = 130000;

[[noreturn]] void ThrowUnsupportedBaseOperation(const char* text)
{
    Throw_dng_error(dng_error_unknown, nullptr, text);
}

int32 ToInt32(uint32 value)
{
    return ConvertUint32ToInt32(value);
}

} // namespace

// --- tile buffers --------------------------------------------------------------

dng_tile_buffer::dng_tile_buffer(const dng_image& image, const dng_rect& tile, bool dirty)
    : fImage(image)
{
    image.AcquireTileBuffer(*this, tile, dirty);
}

dng_tile_buffer::~dng_tile_buffer()
{
    fImage.ReleaseTileBuffer(*this);
}

dng_const_tile_buffer::dng_const_tile_buffer(const dng_image& image, const dng_rect& tile)
    : dng_tile_buffer(image, tile, false)
{
}

dng_dirty_tile_buffer::dng_dirty_tile_buffer(dng_image& image, const dng_rect& tile)
    : dng_tile_buffer(image, tile, true)
{
}

// --- construction and plain properties -------------------------------------------

dng_image::dng_image(const dng_rect& bounds, uint32 planes, uint32 pixelType)
    : fBounds(bounds), fPlanes(planes), fPixelType(pixelType)
{
    const uint32 width = bounds.W();
    const uint32 height = bounds.H();

    if (bounds.IsEmpty() || planes == 0 || TagTypeSize(pixelType) == 0)
        Throw_dng_error(dng_error_bad_format);

    if (width > kMaxImageSide || height > kMaxImageSide)
        Throw_dng_error(dng_error_bad_format, nullptr, "dng_image bounds too large");
}

dng_image::~dng_image() = default;

uint32 dng_image::PixelSize() const
{
    return TagTypeSize(fPixelType);
}

uint32 dng_image::PixelRange() const
{
    switch (fPixelType)
    {
    case 1:
    case 6:
        return 0xFF;
    case 3:
    case 8:
        return 0xFFFF;
    case 4:
    case 9:
        return 0xFFFFFFFF;
    default:
        return 0;
    }
}

dng_image* dng_image::Clone() const
{
    ThrowUnsupportedBaseOperation("Clone is not supported by this dng_image subclass");
}

void dng_image::SetPixelType(uint32 pixelType)
{
    if (TagTypeSize(pixelType) != PixelSize())
        ThrowUnsupportedBaseOperation("Cannot change pixel size for existing image");
    fPixelType = pixelType;
}

dng_rect dng_image::RepeatingTile() const
{
    return fBounds;
}

void dng_image::Trim(const dng_rect& r)
{
    if (r != fBounds)
        ThrowUnsupportedBaseOperation("Trim is not support by this dng_image subclass");
}

void dng_image::Rotate(const dng_orientation& orientation)
{
    if (!orientation.IsIdentity())
        ThrowUnsupportedBaseOperation("Rotate is not support by this dng_image subclass");
}

void dng_image::Offset(const dng_point& offset)
{
    if (offset != dng_point(0, 0))
        ThrowUnsupportedBaseOperation("Offset is not support by this dng_image subclass");
}

void dng_image::AcquireTileBuffer(dng_tile_buffer&, const dng_rect&, bool) const
{
    Throw_dng_error(dng_error_unknown);
}

void dng_image::ReleaseTileBuffer(dng_tile_buffer&) const noexcept {}

// --- tile loops -------------------------------------------------------------------

void dng_image::DoGet(dng_pixel_buffer& buffer) const
{
    dng_tile_iterator iter(*this, buffer.fArea);
    dng_rect tile;
    while (iter.GetOneTile(tile))
    {
        dng_const_tile_buffer tileBuffer(*this, tile);
        buffer.CopyArea(tileBuffer, tile, buffer.fPlane, buffer.fPlanes);
    }
}

void dng_image::DoPut(const dng_pixel_buffer& buffer)
{
    dng_tile_iterator iter(*this, buffer.fArea);
    dng_rect tile;
    while (iter.GetOneTile(tile))
    {
        dng_dirty_tile_buffer tileBuffer(*this, tile);
        tileBuffer.CopyArea(buffer, tile, buffer.fPlane, buffer.fPlanes);
    }
}

void dng_image::CopyArea(const dng_image& src, const dng_rect& area, uint32 srcPlane,
                         uint32 dstPlane, uint32 planes)
{
    if (&src == this)
        return;

    dng_tile_iterator destIter(*this, area);
    dng_rect destTile;
    while (destIter.GetOneTile(destTile))
    {
        dng_tile_iterator srcIter(src, destTile);
        dng_rect srcTile;
        while (srcIter.GetOneTile(srcTile))
        {
            dng_dirty_tile_buffer destBuffer(*this, srcTile);
            dng_const_tile_buffer srcBuffer(src, srcTile);
            destBuffer.CopyArea(srcBuffer, srcTile, srcPlane, dstPlane, planes);
        }
    }
}

bool dng_image::EqualArea(const dng_image& other, const dng_rect& area, uint32 plane,
                          uint32 planes) const
{
    if (&other == this)
        return true;

    dng_tile_iterator destIter(*this, area);
    dng_rect destTile;
    while (destIter.GetOneTile(destTile))
    {
        dng_tile_iterator srcIter(other, destTile);
        dng_rect srcTile;
        while (srcIter.GetOneTile(srcTile))
        {
            dng_const_tile_buffer thisBuffer(*this, srcTile);
            dng_const_tile_buffer otherBuffer(other, srcTile);
            if (!thisBuffer.EqualArea(otherBuffer, srcTile, plane, planes))
                return false;
        }
    }
    return true;
}

void dng_image::SetConstant(uint32 value, const dng_rect& area)
{
    dng_tile_iterator iter(*this, area);
    dng_rect tile;
    while (iter.GetOneTile(tile))
    {
        dng_dirty_tile_buffer buffer(*this, tile);
        buffer.SetConstant(tile, 0, fPlanes, value);
    }
}

// --- Put and Get ------------------------------------------------------------------

void dng_image::Put(const dng_pixel_buffer& buffer)
{
    const dng_rect clipped = buffer.fArea & fBounds;
    if (clipped.IsEmpty())
        return;

    if (buffer.fPlane >= fPlanes)
        return;

    dng_pixel_buffer temp = buffer.Narrowed(clipped);
    temp.fPlanes = Min_uint32(temp.fPlanes, fPlanes - buffer.fPlane);
    DoPut(temp);
}

void dng_image::Get(dng_pixel_buffer& buffer, uint32 edge, uint32 repeatV, uint32 repeatH) const
{
    const dng_rect overlap = buffer.fArea & fBounds;

    if (overlap.NotEmpty())
    {
        dng_pixel_buffer temp = buffer.Narrowed(overlap);
        DoGet(temp);
    }

    if (edge == 5 || edge == 6)
        Throw_dng_error(dng_error_not_yet_implemented, nullptr, "Unsupported edge option");

    if (edge == edge_none || overlap == buffer.fArea)
        return;

    const dng_rect& A = buffer.fArea;
    const dng_rect& B = fBounds;

    const int32 rv = ToInt32(repeatV);
    const int32 rh = ToInt32(repeatH);

    const dng_rect topBand(A.t, A.l, Min_int32(A.b, B.t), A.r);
    const dng_rect bottomBand(Max_int32(A.t, B.b), A.l, A.b, A.r);
    const dng_rect leftBand(A.t, A.l, A.b, Min_int32(A.r, B.l));
    const dng_rect rightBand(A.t, Max_int32(A.l, B.r), A.b, A.r);
    const dng_rect middleCols(A.t, Max_int32(A.l, B.l), A.b, Min_int32(A.r, B.r));
    const dng_rect middleRows(Max_int32(A.t, B.t), A.l, Min_int32(A.b, B.b), A.r);

    auto fill = [&](const dng_rect& region, const dng_rect& srcArea)
    {
        if (region.IsEmpty())
            return;
        GetEdge(buffer, edge, srcArea, region);
    };

    const bool wrap = edge == edge_wrap;

    // 1: top-left corner.
    {
        const dng_rect X = topBand & leftBand;
        if (X.NotEmpty())
        {
            if (wrap)
                WrapCorner(buffer, X, repeatV, true, true);
            else
                fill(X, dng_rect(B.t, B.l, SafeAdd(B.t, rv), SafeAdd(B.l, rh)));
        }
    }

    // 2: above the image.
    {
        const dng_rect X = topBand & middleCols;
        if (X.NotEmpty())
            GetEdge(buffer, wrap ? (uint32)edge_repeat : edge,
                    dng_rect(B.t, X.l, SafeAdd(B.t, rv), X.r), X);
    }

    // 3: top-right corner.
    {
        const dng_rect X = topBand & rightBand;
        if (X.NotEmpty())
        {
            if (wrap)
                WrapCorner(buffer, X, repeatV, true, false);
            else
                fill(X, dng_rect(B.t, SafeInt32Sub(B.r, rh), SafeAdd(B.t, rv), B.r));
        }
    }

    // 4: left of the image.
    {
        const dng_rect X = leftBand & middleRows;
        if (X.NotEmpty())
        {
            if (wrap)
                WrapLeft(buffer, X, X.t, X.b);
            else
                fill(X, dng_rect(X.t, B.l, X.b, SafeAdd(B.l, rh)));
        }
    }

    // 5: right of the image.
    {
        const dng_rect X = rightBand & middleRows;
        if (X.NotEmpty())
        {
            if (wrap)
                WrapRight(buffer, X, X.t, X.b);
            else
                fill(X, dng_rect(X.t, SafeInt32Sub(B.r, rh), X.b, B.r));
        }
    }

    // 6: bottom-left corner.
    {
        const dng_rect X = bottomBand & leftBand;
        if (X.NotEmpty())
        {
            if (wrap)
                WrapCorner(buffer, X, repeatV, false, true);
            else
                fill(X, dng_rect(SafeInt32Sub(B.b, rv), B.l, B.b, SafeAdd(B.l, rh)));
        }
    }

    // 7: below the image.
    {
        const dng_rect X = bottomBand & middleCols;
        if (X.NotEmpty())
            GetEdge(buffer, wrap ? (uint32)edge_repeat : edge,
                    dng_rect(SafeInt32Sub(B.b, rv), X.l, B.b, X.r), X);
    }

    // 8: bottom-right corner.
    {
        const dng_rect X = bottomBand & rightBand;
        if (X.NotEmpty())
        {
            if (wrap)
                WrapCorner(buffer, X, repeatV, false, false);
            else
                fill(X, dng_rect(SafeInt32Sub(B.b, rv), SafeInt32Sub(B.r, rh), B.b, B.r));
        }
    }
}

void dng_image::GetEdge(dng_pixel_buffer& buffer, uint32 edge, const dng_rect& srcArea,
                        const dng_rect& dstArea) const
{
    switch (edge)
    {
    case edge_zero:
        buffer.SetZero(dstArea, buffer.fPlane, buffer.fPlanes);
        break;

    case edge_repeat:
        GetRepeat(buffer, srcArea, dstArea);
        break;

    case edge_repeat_zero_last:
    {
        if (buffer.fPlanes > 1)
        {
            dng_pixel_buffer temp(buffer);
            temp.fPlanes--;
            GetRepeat(temp, srcArea, dstArea);
        }
        buffer.SetZero(dstArea, buffer.fPlane + buffer.fPlanes - 1, 1);
        break;
    }

    default:
        Throw_dng_error(dng_error_unknown);
    }
}

void dng_image::GetRepeat(dng_pixel_buffer& buffer, const dng_rect& srcArea,
                          const dng_rect& dstArea) const
{
    // When the pattern was already read into the buffer, spreading it is
    // enough.
    if ((srcArea & buffer.fArea) == srcArea)
    {
        buffer.RepeatArea(srcArea, dstArea);
        return;
    }

    const int32 repV = ToInt32(srcArea.H());
    const int32 repH = ToInt32(srcArea.W());

    const dng_point phase = dng_pixel_buffer::RepeatPhase(srcArea, dstArea);

    // The first pattern cell at dstArea's top-left, fetched in up to four
    // quadrants so that it starts at the right phase.
    const dng_rect cell = srcArea + (dstArea.TopLeft() - srcArea.TopLeft());

    const int32 splitV = SafeInt32Sub(SafeAdd(cell.t, repV), phase.v);
    const int32 splitH = SafeInt32Sub(SafeAdd(cell.l, repH), phase.h);

    const int32 upperShift = SafeAdd(SafeInt32Sub(srcArea.t, dstArea.t), phase.v);
    const int32 lowerShift = SafeInt32Sub(upperShift, repV);
    const int32 leftShift = SafeAdd(SafeInt32Sub(srcArea.l, dstArea.l), phase.h);
    const int32 rightShift = SafeInt32Sub(leftShift, repH);

    const dng_rect quadrants[4] = {
        dng_rect(cell.t, cell.l, splitV, splitH),
        dng_rect(cell.t, splitH, splitV, cell.r),
        dng_rect(splitV, cell.l, cell.b, splitH),
        dng_rect(splitV, splitH, cell.b, cell.r),
    };
    const dng_point shifts[4] = {
        dng_point(upperShift, leftShift),
        dng_point(upperShift, rightShift),
        dng_point(lowerShift, leftShift),
        dng_point(lowerShift, rightShift),
    };

    for (int i = 0; i < 4; ++i)
    {
        const dng_rect place = quadrants[i] & dstArea;
        if (place.IsEmpty())
            continue;
        dng_pixel_buffer temp = buffer.Narrowed(place);
        temp.fArea = place + shifts[i];
        DoGet(temp);
    }

    buffer.RepeatArea(cell, dstArea);
}

void dng_image::WrapLeft(dng_pixel_buffer& buffer, const dng_rect& region, int32 imageTop,
                         int32 imageBottom) const
{
    const dng_rect& B = fBounds;
    const uint32 imageWidth = B.W();
    if (imageWidth == 0 || B.r < B.l)
        Throw_dng_error(dng_error_unknown, nullptr, "WrapLeft: imageBounds.W");

    uint32 remaining = region.W();
    if (remaining == 0)
        return;

    const int64 W = imageWidth;
    int64 phase = ((int64)B.l - region.r) % W;
    if (phase < 0)
        phase += W;

    // Chunks are placed right to left; the first ends at the region's right
    // edge and reads image columns ending phase columns before B.r.
    int64 placeRight = region.r;
    int64 imageRight = B.r - phase;
    uint32 chunk = (uint32)Min_int64((int64)remaining, W - phase);

    while (remaining > 0)
    {
        const int32 imageLeft = (int32)(imageRight - chunk);
        const int32 placeLeft = (int32)(placeRight - chunk);

        dng_pixel_buffer temp(buffer);
        temp.fData = buffer.DirtyPixel(region.t, placeLeft, buffer.fPlane);
        temp.fArea = dng_rect(imageTop, imageLeft, imageBottom, (int32)imageRight);
        Get(temp, edge_none, 1, 1);

        remaining -= chunk;
        placeRight = placeLeft;
        imageRight = B.r;
        chunk = (uint32)Min_int64((int64)remaining, W);
    }
}

void dng_image::WrapRight(dng_pixel_buffer& buffer, const dng_rect& region, int32 imageTop,
                          int32 imageBottom) const
{
    const dng_rect& B = fBounds;
    const uint32 imageWidth = B.W();
    if (imageWidth == 0 || B.r < B.l)
        Throw_dng_error(dng_error_unknown, nullptr, "WrapRight: imageBounds.W");

    const int64 start = Max_int32(region.l, B.r);
    if (region.r <= start)
        return;
    uint32 remaining = (uint32)(region.r - start);

    const int64 W = imageWidth;
    int64 phase = (start - B.r) % W;

    int64 placeLeft = start;
    int64 imageLeft = B.l + phase;
    uint32 chunk = (uint32)Min_int64((int64)remaining, W - phase);

    while (remaining > 0)
    {
        dng_pixel_buffer temp(buffer);
        temp.fData = buffer.DirtyPixel(region.t, (int32)placeLeft, buffer.fPlane);
        temp.fArea = dng_rect(imageTop, (int32)imageLeft, imageBottom, (int32)(imageLeft + chunk));
        Get(temp, edge_none, 1, 1);

        remaining -= chunk;
        placeLeft += chunk;
        imageLeft = B.l;
        chunk = (uint32)Min_int64((int64)remaining, W);
    }
}

void dng_image::WrapCorner(dng_pixel_buffer& buffer, const dng_rect& region, uint32 repeatV,
                           bool top, bool left) const
{
    if (region.IsEmpty())
        return;

    const uint32 m = Min_uint32(repeatV == 0 ? 1 : repeatV, fBounds.H(), region.H());
    const int32 mi = (int32)m;

    // The m pattern rows sit next to the image: at the bottom of a top
    // corner, at the top of a bottom corner.
    dng_rect rows(region);
    int32 imageTop;
    if (top)
    {
        rows.t = region.b - mi;
        imageTop = fBounds.t;
    }
    else
    {
        rows.b = region.t + mi;
        imageTop = fBounds.b - mi;
    }

    if (left)
        WrapLeft(buffer, rows, imageTop, imageTop + mi);
    else
        WrapRight(buffer, rows, imageTop, imageTop + mi);

    buffer.RepeatArea(rows, region);
}
