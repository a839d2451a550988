// Bad-pixel repair for single-plane 16-bit Bayer mosaics. Each bad pixel is
// interpolated from pixels of its own colour: diagonal sites (the greens)
// have same-colour neighbours on the diagonals, axial sites (red and blue)
// two rows or columns away. A pixel at (row, col) is a diagonal site when
// (row + col + phase + phase / 2) is even.
//
// FixBadPixelsConstant (ID 4) repairs every pixel holding a given value;
// FixBadPixelsList (ID 5) repairs listed points and rectangles.
//
// Threads: the lists are sorted at construction and only read afterwards;
// ProcessArea runs on several threads over their own buffers.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_opcodes.h"

/// The bad points and rectangles of a FixBadPixelsList opcode.
class dng_bad_pixel_set
{
  public:
    void AddPoint(const dng_point& point) { fBadPoints.push_back(point); }
    void AddRect(const dng_rect& rect) { fBadRects.push_back(rect); }

    uint32 PointCount() const { return (uint32)fBadPoints.size(); }
    uint32 RectCount() const { return (uint32)fBadRects.size(); }
    const dng_point& Point(uint32 index) const { return fBadPoints[index]; }
    const dng_rect& Rect(uint32 index) const { return fBadRects[index]; }

    /// Points by row, then column; rectangles by top, left, bottom, right.
    /// Duplicates are kept.
    void Sort();

    /// Whether (row, col) is a listed point (the points must be sorted).
    bool IsPointBad(int32 row, int32 col) const;
    /// Whether (row, col) lies in a listed rectangle.
    bool IsPointInRect(int32 row, int32 col) const;

  private:
    std::vector<dng_point> fBadPoints;
    std::vector<dng_rect> fBadRects;
};

class dng_opcode_FixBadPixelsConstant : public dng_filter_opcode
{
  public:
    dng_opcode_FixBadPixelsConstant(uint32 constant, uint32 bayerPhase);
    /// Byte count 8, constant, phase; 100006 for another count.
    explicit dng_opcode_FixBadPixelsConstant(dng_stream& stream);

    uint32 Constant() const { return fConstant; }
    uint32 BayerPhase() const { return fBayerPhase; }

    void WriteParameters(dng_stream& stream) override;
    /// 2 rows by 2 columns.
    dng_point SourceRepeat() override;
    /// The area grown by 2 on every side.
    dng_rect SourceArea(const dng_rect& dstArea, const dng_rect& imageBounds) override;
    /// 100006 unless one plane of 16-bit unsigned samples.
    void Prepare(dng_opcode_negative_state& negative, uint32 threadCount,
                 const dng_point& tileSize, const dng_rect& imageBounds, uint32 imagePlanes,
                 uint32 bufferPixelType, dng_memory_allocator& allocator) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& srcBuffer, dng_pixel_buffer& dstBuffer,
                     const dng_rect& dstArea, const dng_rect& imageBounds) override;

  private:
    uint32 fConstant;
    uint32 fBayerPhase;
};

class dng_opcode_FixBadPixelsList : public dng_filter_opcode
{
  public:
    /// Takes over the set (the caller's pointer is emptied) and sorts it.
    dng_opcode_FixBadPixelsList(std::unique_ptr<dng_bad_pixel_set>& badPixels, uint32 bayerPhase);
    /// Byte count 12 + 8P + 16R, phase, P, R, the points (row, column) and
    /// rectangles (top, left, bottom, right). 100006 for a wrong count,
    /// 100016 when it overflows, 100011 when the stream cannot hold the
    /// lists (checked before allocating).
    explicit dng_opcode_FixBadPixelsList(dng_stream& stream);

    const dng_bad_pixel_set& BadPixels() const { return *fBadPixels; }
    uint32 BayerPhase() const { return fBayerPhase; }

    void WriteParameters(dng_stream& stream) override;
    dng_point SourceRepeat() override;
    /// Grown by 4 with rectangles plus 2 with points.
    dng_rect SourceArea(const dng_rect& dstArea, const dng_rect& imageBounds) override;
    void Prepare(dng_opcode_negative_state& negative, uint32 threadCount,
                 const dng_point& tileSize, const dng_rect& imageBounds, uint32 imagePlanes,
                 uint32 bufferPixelType, dng_memory_allocator& allocator) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& srcBuffer, dng_pixel_buffer& dstBuffer,
                     const dng_rect& dstArea, const dng_rect& imageBounds) override;

    /// Whether the point at `index` has no other bad point and no bad
    /// rectangle within `radius`. 100000 "Overflow in dng_rect constructor"
    /// for coordinates at the int32 limits.
    bool NoBadNeighbour(uint32 index, uint32 radius) const;

    /// Repairs in place on the 16-bit source buffer.
    virtual void InterpolateLonePoint(dng_pixel_buffer& buffer, const dng_point& point);
    virtual void InterpolateClusteredPoint(dng_pixel_buffer& buffer, uint32 index,
                                           const dng_rect& imageBounds);
    virtual void InterpolateSingleColumn(dng_pixel_buffer& buffer, const dng_rect& area);
    virtual void InterpolateSingleRow(dng_pixel_buffer& buffer, const dng_rect& area);
    virtual void InterpolateClusteredRect(dng_pixel_buffer& buffer, const dng_rect& area,
                                          const dng_rect& imageBounds);

  private:
    bool IsDiagonalSite(int32 row, int32 col) const;

    std::unique_ptr<dng_bad_pixel_set> fBadPixels;
    uint32 fBayerPhase;
};
