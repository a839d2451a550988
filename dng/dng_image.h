// The DNG layer's abstract image: bounds, a plane count and one pixel type,
// with the pixels held in tiles that only the subclass knows how to store.
// Outside code reaches pixels through tile buffers (a pixel buffer lent for
// one tile) or through Get and Put, which copy an arbitrary area tile by
// tile; Get also fills the parts of the area outside the image by one of
// the edge options, which is how filters read beyond the border.
//
// Threads: tile buffers of different tiles may be borrowed and returned on
// different threads at once; whether one tile may be borrowed twice at once
// is the subclass's matter. The base keeps no state that changes after
// construction except the pixel type.

#pragma once

#include "dng/dng_orientation.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_image;

/// How Get fills the parts of a buffer outside the image.
enum dng_edge_option : uint32
{
    /// Nothing is written outside the bounds.
    edge_none = 0,
    /// The type's zero.
    edge_zero = 1,
    /// The nearest rows and columns, repeated with the repeat pattern size.
    edge_repeat = 2,
    /// As edge_repeat for all planes but the last, which is zero.
    edge_repeat_zero_last = 3,
    /// Columns wrap around horizontally; above and below, repeat.
    edge_wrap = 4
};

/// A pixel buffer lent by an image for one tile; returned on destruction.
/// Not copyable.
class dng_tile_buffer : public dng_pixel_buffer, private dng_uncopyable
{
  public:
    ~dng_tile_buffer() override;

    const dng_image& Image() const { return fImage; }

    /// Slot the lending image may use to remember what it lent.
    void* fRefData = nullptr;

  protected:
    /// Borrows the tile through the image's AcquireTileBuffer; if that
    /// throws, nothing stays borrowed and the exception goes on.
    dng_tile_buffer(const dng_image& image, const dng_rect& tile, bool dirty);

  private:
    const dng_image& fImage;
};

/// Borrows a tile for reading. The area must lie within one tile of the
/// image (take it from a tile iterator).
class dng_const_tile_buffer : public dng_tile_buffer
{
  public:
    dng_const_tile_buffer(const dng_image& image, const dng_rect& tile);
};

/// Borrows a tile for writing. The area must lie within one tile.
class dng_dirty_tile_buffer : public dng_tile_buffer
{
  public:
    dng_dirty_tile_buffer(dng_image& image, const dng_rect& tile);
};

class dng_image
{
    friend class dng_tile_buffer;

  public:
    /// Throws 100006 (no text) for empty bounds, zero planes or a pixel type
    /// without a byte size; 100006 "dng_image bounds too large" when the
    /// width or height exceeds 130000; the rectangle overflow errors first.
    dng_image(const dng_rect& bounds, uint32 planes, uint32 pixelType);

    virtual ~dng_image();

    dng_image(const dng_image&) = delete;
    dng_image& operator=(const dng_image&) = delete;

    const dng_rect& Bounds() const { return fBounds; }
    dng_point Size() const { return fBounds.Size(); }
    uint32 Width() const { return fBounds.W(); }
    uint32 Height() const { return fBounds.H(); }
    uint32 Planes() const { return fPlanes; }
    uint32 PixelType() const { return fPixelType; }
    /// Byte size of one sample.
    uint32 PixelSize() const;
    /// 255 for types 1 and 6, 65535 for 3 and 8, 4294967295 for 4 and 9,
    /// 0 otherwise (floats included).
    uint32 PixelRange() const;

    /// A new copy owned by the caller. Base: 100000 "Clone is not supported
    /// by this dng_image subclass".
    virtual dng_image* Clone() const;

    /// Changes the type; 100000 "Cannot change pixel size for existing
    /// image" when the byte size would change. Not while tiles are out.
    virtual void SetPixelType(uint32 pixelType);

    /// The tile pattern: its top-left is the origin, its size the tile size.
    /// Base: the bounds (one tile).
    virtual dng_rect RepeatingTile() const;

    /// Becomes the sub-rectangle r of its pixels, re-based at the origin.
    /// Base: nothing when r is the bounds, else 100000 "Trim is not support
    /// by this dng_image subclass".
    virtual void Trim(const dng_rect& r);

    /// Applies an orientation. Base: nothing for the identity, else 100000
    /// "Rotate is not support by this dng_image subclass".
    virtual void Rotate(const dng_orientation& orientation);

    /// Moves the bounds. Base: nothing for (0, 0), else 100000 "Offset is
    /// not support by this dng_image subclass".
    virtual void Offset(const dng_point& offset);

    /// Whether the other image holds the same samples (bit for bit) in the
    /// area and planes; true when it is this image.
    virtual bool EqualArea(const dng_image& other, const dng_rect& area, uint32 plane,
                           uint32 planes) const;

    /// Fills dstArea of the buffer (all its planes) with this image's pixels
    /// of srcArea repeated periodically, anchored at srcArea.
    virtual void GetRepeat(dng_pixel_buffer& buffer, const dng_rect& srcArea,
                           const dng_rect& dstArea) const;

    /// Copies `area` from another image's planes srcPlane.. into this
    /// image's planes dstPlane.., tile by tile; nothing when src is this.
    virtual void CopyArea(const dng_image& src, const dng_rect& area, uint32 srcPlane,
                          uint32 dstPlane, uint32 planes);
    void CopyArea(const dng_image& src, const dng_rect& area, uint32 plane, uint32 planes)
    {
        CopyArea(src, area, plane, plane, planes);
    }

    /// Every sample of the area, all planes, becomes value.
    virtual void SetConstant(uint32 value, const dng_rect& area);

    /// Fills the buffer's area on all its planes: inside the bounds from the
    /// image, outside by the edge option with a repeatV x repeatH pattern at
    /// the border. Options 5 and 6 throw 100001 "Unsupported edge option"
    /// (after the inside is read); unknown options throw 100000 once a
    /// border region has to be filled. Safe on several threads for
    /// disjoint buffers.
    void Get(dng_pixel_buffer& buffer, uint32 edge = edge_none, uint32 repeatV = 1,
             uint32 repeatH = 1) const;

    /// Writes the part of the buffer inside the bounds (planes the image
    /// lacks are left out).
    void Put(const dng_pixel_buffer& buffer);

  protected:
    /// Lends the tile's pixels: fills the buffer's description. Every
    /// concrete subclass replaces it; base: 100000.
    virtual void AcquireTileBuffer(dng_tile_buffer& buffer, const dng_rect& area, bool dirty) const;

    /// Takes a tile back; must not throw. Base: nothing.
    virtual void ReleaseTileBuffer(dng_tile_buffer& buffer) const noexcept;

    /// Copies the buffer's area from the image, tile by tile.
    virtual void DoGet(dng_pixel_buffer& buffer) const;

    /// Copies the buffer's area into the image, tile by tile.
    virtual void DoPut(const dng_pixel_buffer& buffer);

    void GetEdge(dng_pixel_buffer& buffer, uint32 edge, const dng_rect& srcArea,
                 const dng_rect& dstArea) const;

    void WrapLeft(dng_pixel_buffer& buffer, const dng_rect& region, int32 imageTop,
                  int32 imageBottom) const;
    void WrapRight(dng_pixel_buffer& buffer, const dng_rect& region, int32 imageTop,
                   int32 imageBottom) const;
    void WrapCorner(dng_pixel_buffer& buffer, const dng_rect& region, uint32 repeatV, bool top,
                    bool left) const;

    dng_rect fBounds;
    uint32 fPlanes;
    uint32 fPixelType;
};
