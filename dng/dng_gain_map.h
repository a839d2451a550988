// Gain maps: a coarse grid of per-plane multipliers laid over the image and
// interpolated bilinearly between grid points (no extrapolation beyond the
// outer points), and the GainMap opcode (ID 9) that multiplies an area of
// the image by it, typically to correct lens shading.
//
// Threads: a map is immutable after reading or construction and may be
// sampled from many threads at once.

#pragma once

#include <memory>

#include "dng/dng_misc_opcodes.h"
#include "dng/dng_opcodes.h"

class dng_host;
class dng_stream;

class dng_gain_map : private dng_uncopyable
{
  public:
    /// A map of points.v rows by points.h columns (each >= 1) and `planes`
    /// planes, gains zeroed. Spacing and origin are fractions of the image
    /// height (v) and width (h). 100016 when the sizes overflow; 100005 when
    /// memory runs out.
    dng_gain_map(dng_memory_allocator& allocator, const dng_point& points,
                 const dng_point_real64& spacing, const dng_point_real64& origin, uint32 planes);

    const dng_point& Points() const { return fPoints; }
    const dng_point_real64& Spacing() const { return fSpacing; }
    const dng_point_real64& Origin() const { return fOrigin; }
    uint32 Planes() const { return fPlanes; }

    real32& Entry(uint32 row, uint32 col, uint32 plane)
    {
        return fBuffer->Buffer_real32()[row * fRowStep + col * fPlanes + plane];
    }
    const real32& Entry(uint32 row, uint32 col, uint32 plane) const
    {
        return fBuffer->Buffer_real32()[row * fRowStep + col * fPlanes + plane];
    }

    /// Reads the record: rows, columns, spacing V/H, origin V/H, planes and
    /// the gains (row by row, column by column, plane by plane). A single row
    /// (column) gets spacing 1 and origin 0 in that direction. 100006 for a
    /// zero or non-int32 size, a spacing not above 0 or a non-finite
    /// spacing or origin; 100011 when the stream cannot hold the gains
    /// (checked before allocating). New map owned by the caller.
    static dng_gain_map* Read(dng_host& host, dng_stream& stream);

    /// Writes the record read by Read.
    void Write(dng_stream& stream) const;

    /// Serialised size of the record.
    uint32 PutStreamSize() const;

    /// The interpolated gain at the centre of pixel (row, column) of an
    /// image with the given bounds. Map plane min(plane, Planes() - 1).
    real32 GainAt(int32 row, int32 column, uint32 plane, const dng_rect& imageBounds) const;

  private:
    dng_point fPoints;
    dng_point_real64 fSpacing;
    dng_point_real64 fOrigin;
    uint32 fPlanes;
    uint32 fRowStep;
    std::unique_ptr<dng_memory_block> fBuffer;
};

/// Samples one plane of a gain map along one image row, column by column:
/// within a grid segment the gain grows linearly per pixel.
class dng_gain_map_sampler
{
  public:
    /// 100000 "Empty gain map" for a map without rows.
    dng_gain_map_sampler(const dng_gain_map& map, const dng_rect& imageBounds, int32 row,
                         uint32 plane);

    /// Positions the sampler at `column`.
    void Start(int32 column);

    /// The gain at the current column.
    real32 Gain() const { return fValue + fSlope * (real32)fOffset; }

    /// Moves to the next column.
    void Advance();

  private:
    real64 Interpolated(uint32 col) const;

    const dng_gain_map& fMap;
    real64 fScaleH;
    real64 fOffsetH;
    uint32 fPlane;
    uint32 fRow0 = 0;
    uint32 fRow1 = 0;
    real64 fRowFraction = 0.0;
    int32 fColumn = 0;
    real32 fValue = 0.0f;
    real32 fSlope = 0.0f;
    int64 fSegmentEnd = 0;
    uint32 fOffset = 0;
};

/// Multiplies an area of the image by a gain map (ID 9), clipping at 1.0.
class dng_opcode_GainMap : public dng_inplace_opcode
{
  public:
    /// Takes over the map (the caller's pointer is emptied).
    dng_opcode_GainMap(const dng_area_spec& areaSpec, std::unique_ptr<dng_gain_map>& gainMap);
    /// Byte count, area spec, gain map; 100006 when the parameters do not
    /// end exactly byte count bytes after the count.
    dng_opcode_GainMap(dng_host& host, dng_stream& stream);

    const dng_area_spec& AreaSpec() const { return fAreaSpec; }
    const dng_gain_map& GainMap() const { return *fGainMap; }

    void WriteParameters(dng_stream& stream) override;
    void ScaleBy(const dng_urational& scale) override;
    /// Always 11 (float).
    uint32 WorkPixelType(uint32 imagePixelType) override;
    dng_rect AffectedBounds(const dng_rect& imageBounds) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                     const dng_rect& imageBounds) override;

  private:
    dng_area_spec fAreaSpec;
    std::unique_ptr<dng_gain_map> fGainMap;
};
