// A description of a rectangular block of samples held in memory owned by
// someone else: the image area and planes it covers, the distance between
// neighbouring samples, the sample type and the address of the first
// sample. It never allocates or frees samples; it must match its memory.
//
// Steps count samples, are signed and may be negative (flipped or rotated
// views). The sample (r, c, p) lies at
//   fData + fPixelSize * (fRowStep*(r - fArea.t) + fColStep*(c - fArea.l)
//                         + fPlaneStep*(p - fPlane)) bytes.
//
// Pixel types are TIFF field type codes: 1 uint8, 3 uint16, 4 uint32,
// 6 int8, 8 int16 (holding the unsigned value offset by 32768, so its zero
// is stored as 0x8000), 9 int32, 11 float (normalised 0..1), 12 double.
//
// Threads: operations touch only the described memory; several threads may
// work on disjoint areas of one buffer at once. Nothing is locked.

#pragma once

#include "dng/dng_point.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"

/// Planar configurations of the layout constructor.
enum : uint32
{
    /// Plane step 1, column step P, row step W*P.
    pc_interleaved = 1,
    /// Column step 1, row step W, plane step W*H.
    pc_planar = 2,
    /// Column step 1, plane step W, row step W*P.
    pc_row_interleaved = 100000,
    /// As row-interleaved with each plane row padded so that rows of 1-, 2-,
    /// 4- and 8-byte samples are multiples of 32 bytes.
    pc_row_interleaved_padded = 100001
};

/// Byte size of a buffer for a tile of `tileSize` (rows, columns) samples of
/// `pixelType` with `planes` planes. With `padding`, each row gains room
/// for 32 bytes: 32 more columns for 1-byte samples, 16 for 2-byte, 8 for
/// 4-byte, 4 for 8-byte and 32 for other sizes; that is never less than a
/// pc_row_interleaved_padded layout needs.
/// Throws 100005 "Negative tile size" for a negative size and 100016
/// "Arithmetic overflow computing buffer size" when the size does not fit in
/// 32 bits.
uint32 ComputeBufferSize(uint32 pixelType, const dng_point& tileSize, uint32 planes, bool padding);

class dng_pixel_buffer
{
  public:
    dng_rect fArea;
    uint32 fPlane = 0;
    uint32 fPlanes = 1;
    int32 fRowStep = 1;
    int32 fColStep = 1;
    int32 fPlaneStep = 1;
    uint32 fPixelType = 7;
    uint32 fPixelSize = 0;
    /// The sample at (fArea.t, fArea.l, fPlane).
    void* fData = nullptr;
    /// Whether the described samples may be written (tile buffers borrowed
    /// for reading carry false).
    bool fDirty = true;

    dng_pixel_buffer() = default;

    /// Describes `data` laid out by `planarConfiguration` over `area`.
    /// Throws 100016 "Arithmetic overflow in pixel buffer setup" when a step
    /// does not fit int32, 100000 for an unknown configuration ("Invalid
    /// value for 'planarConfiguration'") or for rectangle extents that do
    /// not fit int32.
    dng_pixel_buffer(const dng_rect& area, uint32 plane, uint32 planes, uint32 pixelType,
                     uint32 planarConfiguration, void* data);

    /// Copies describe the same memory.
    dng_pixel_buffer(const dng_pixel_buffer&) = default;
    dng_pixel_buffer& operator=(const dng_pixel_buffer&) = default;

    virtual ~dng_pixel_buffer() = default;

    /// Byte offset of sample (row, col, plane) from fData, in 64-bit
    /// arithmetic.
    int64 OffsetOf(int32 row, int32 col, uint32 plane) const
    {
        return (int64)fPixelSize * ((int64)fRowStep * ((int64)row - fArea.t) +
                                    (int64)fColStep * ((int64)col - fArea.l) +
                                    (int64)fPlaneStep * ((int64)plane - (int64)fPlane));
    }

    const void* ConstPixel(int32 row, int32 col, uint32 plane = 0) const
    {
        return (const uint8*)fData + OffsetOf(row, col, plane);
    }
    void* DirtyPixel(int32 row, int32 col, uint32 plane = 0)
    {
        return (uint8*)fData + OffsetOf(row, col, plane);
    }

    const uint8* ConstPixel_uint8(int32 r, int32 c, uint32 p = 0) const
    {
        return (const uint8*)ConstPixel(r, c, p);
    }
    uint8* DirtyPixel_uint8(int32 r, int32 c, uint32 p = 0) { return (uint8*)DirtyPixel(r, c, p); }
    const uint16* ConstPixel_uint16(int32 r, int32 c, uint32 p = 0) const
    {
        return (const uint16*)ConstPixel(r, c, p);
    }
    uint16* DirtyPixel_uint16(int32 r, int32 c, uint32 p = 0)
    {
        return (uint16*)DirtyPixel(r, c, p);
    }
    const int16* ConstPixel_int16(int32 r, int32 c, uint32 p = 0) const
    {
        return (const int16*)ConstPixel(r, c, p);
    }
    int16* DirtyPixel_int16(int32 r, int32 c, uint32 p = 0) { return (int16*)DirtyPixel(r, c, p); }
    const uint32* ConstPixel_uint32(int32 r, int32 c, uint32 p = 0) const
    {
        return (const uint32*)ConstPixel(r, c, p);
    }
    uint32* DirtyPixel_uint32(int32 r, int32 c, uint32 p = 0)
    {
        return (uint32*)DirtyPixel(r, c, p);
    }
    const real32* ConstPixel_real32(int32 r, int32 c, uint32 p = 0) const
    {
        return (const real32*)ConstPixel(r, c, p);
    }
    real32* DirtyPixel_real32(int32 r, int32 c, uint32 p = 0)
    {
        return (real32*)DirtyPixel(r, c, p);
    }

    /// A copy narrowed to `area` (data moved to its top-left, same planes).
    /// The area is not checked.
    dng_pixel_buffer Narrowed(const dng_rect& area) const;

    /// Every sample of `area` in planes plane..plane+planes-1 becomes `value`
    /// (its low 8 or 16 bits for small samples). planes = 0 does nothing.
    /// Throws 100000 "SetConstant: area OOB", "SetConstant: planes overflow"
    /// or "SetConstant: planes range", 100001 for samples not of 1, 2 or 4
    /// bytes; nothing is written on failure.
    void SetConstant(const dng_rect& area, uint32 plane, uint32 planes, uint32 value);

    /// SetConstant with the type's zero (0x8000 for signed 16-bit). Types
    /// 1, 3, 4, 8 and 11 only; others throw 100001.
    void SetZero(const dng_rect& area, uint32 plane, uint32 planes);

    /// Copies `area` from src planes srcPlane.. to this buffer's planes
    /// dstPlane.., converting the sample type. planes = 0 does nothing.
    /// Throws 100000 "CopyArea: area OOB src" / "... dst", "CopyArea: src
    /// planes overflow" / "dst", "CopyArea: src planes range" / "dst";
    /// 100001 for an unsupported pair of types.
    void CopyArea(const dng_pixel_buffer& src, const dng_rect& area, uint32 srcPlane,
                  uint32 dstPlane, uint32 planes);
    void CopyArea(const dng_pixel_buffer& src, const dng_rect& area, uint32 plane, uint32 planes)
    {
        CopyArea(src, area, plane, plane, planes);
    }

    /// Phase of a pattern anchored at srcArea, seen at dstArea's top-left:
    /// each component in [0, pattern size); (0, 0) for an empty pattern.
    static dng_point RepeatPhase(const dng_rect& srcArea, const dng_rect& dstArea);

    /// Fills dstArea (all planes) with copies of the pattern in srcArea,
    /// anchored at srcArea. Both must lie inside fArea and srcArea must not
    /// be empty: not checked. 100001 for samples not of 1, 2 or 4 bytes.
    void RepeatArea(const dng_rect& srcArea, const dng_rect& dstArea);

    /// Extends subArea over the whole buffer by repeating its outer
    /// repeatV rows and repeatH columns. 100000 "Overflow in dng_rect
    /// constructor" for absurd geometry.
    void RepeatSubArea(const dng_rect& subArea, uint32 repeatV, uint32 repeatH);

    /// Every sample shifted right by `shift` bits. Unsigned 16-bit buffers
    /// only; others throw 100001.
    void ShiftRight(uint32 shift);

    /// Whether both buffers hold the same samples (bit for bit) in `area`
    /// and the planes; false at once for different pixel types.
    bool EqualArea(const dng_pixel_buffer& other, const dng_rect& area, uint32 plane,
                   uint32 planes) const;

    /// Largest |a - b| over the area and planes, in double precision; 0 for
    /// an empty area or no planes. Throws 100000 "attempt to difference
    /// pixel buffers of different formats." for different types and 100001
    /// for unsupported types.
    real64 MaximumDifference(const dng_pixel_buffer& other, const dng_rect& area, uint32 plane,
                             uint32 planes) const;
};
