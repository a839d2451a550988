// The area description shared by the value-mapping opcodes, and the opcodes
// that change pixel values or image bounds without resampling: TrimBounds,
// MapTable, MapPolynomial, DeltaPerRow/Column and ScalePerRow/Column.
//
// Threads: WorkPixelType and Prepare run once on the applying thread before
// the workers start and are the only calls that change an opcode's state;
// ProcessArea runs on many threads at once and only reads.

#pragma once

#include <memory>

#include "dng/dng_opcodes.h"

class dng_host;
class dng_stream;

/// The rectangle, planes and row/column pitches an opcode applies to, and
/// the scale of that rectangle relative to the image.
class dng_area_spec
{
  public:
    /// Serialised size.
    static constexpr uint32 kDataSize = 32;

    explicit dng_area_spec(const dng_rect& area = dng_rect(), uint32 plane = 0, uint32 planes = 1,
                           uint32 rowPitch = 1, uint32 colPitch = 1)
        : fArea(area), fPlane(plane), fPlanes(planes), fRowPitch(rowPitch), fColPitch(colPitch)
    {
    }

    const dng_rect& Area() const { return fArea; }
    uint32 Plane() const { return fPlane; }
    uint32 Planes() const { return fPlanes; }
    uint32 RowPitch() const { return fRowPitch; }
    uint32 ColPitch() const { return fColPitch; }
    const dng_urational& ScaleFactor() const { return fScale; }

    /// Reads the 32-byte record: top, left, bottom, right, plane, planes,
    /// row pitch, column pitch. A pitch larger than the area's extent is
    /// reduced to it. 100006 for zero planes or pitches or an empty area;
    /// 100000 "Overflow computing rectangle height"/"width" for absurd
    /// coordinates.
    void Read(dng_stream& stream);

    /// Writes the 32-byte record (the scale is not stored).
    void Write(dng_stream& stream) const;

    /// Sets the scale. 100000 "invalid scale in dng_area_spec::Scale" for a
    /// zero numerator or denominator.
    void Scale(const dng_urational& scale);

    /// The area, multiplied by the scale (rounded half away from zero) when
    /// the scale is not 1. 100000 "Overflow in Round_int32".
    dng_rect ScaledArea() const;

    /// ceil(height / row pitch) and ceil(width / column pitch) of the area.
    uint32 RowCount() const;
    uint32 ColumnCount() const;

    /// The pixels the pitches select inside both the area and `rect`, as a
    /// rectangle from the first to just past the last selected row and
    /// column; empty (all zero) when none. An empty spec area gives `rect`.
    /// 100016 on coordinate overflow.
    dng_rect AffectedArea(const dng_rect& rect) const;

    /// AffectedArea over ScaledArea.
    dng_rect ScaledAffectedArea(const dng_rect& rect) const;

  private:
    static dng_rect Affected(const dng_rect& area, uint32 rowPitch, uint32 colPitch,
                             const dng_rect& rect);

    dng_rect fArea;
    uint32 fPlane;
    uint32 fPlanes;
    uint32 fRowPitch;
    uint32 fColPitch;
    dng_urational fScale = dng_urational(1, 1);
};

/// Trims the image to a rectangle (ID 6).
class dng_opcode_TrimBounds : public dng_opcode
{
  public:
    /// Not checked here; Apply checks.
    explicit dng_opcode_TrimBounds(const dng_rect& bounds);
    /// Byte count 16, then top, left, bottom, right. 100006 for another
    /// count.
    explicit dng_opcode_TrimBounds(dng_stream& stream);

    const dng_rect& Bounds() const { return fBounds; }

    void WriteParameters(dng_stream& stream) override;

    /// 100006 (image unchanged) unless the bounds are non-empty and inside
    /// the image.
    void Apply(dng_host& host, dng_opcode_negative_state& negative,
               std::unique_ptr<dng_image>& image) override;

  private:
    dng_rect fBounds;
};

/// Maps 16-bit samples through a table (ID 7). At stages 2 and 3 with a
/// black level the table acts on the range above black and keeps black.
class dng_opcode_MapTable : public dng_inplace_opcode
{
  public:
    /// `count` entries (1..65536, else 100000); entries beyond are the last
    /// one.
    dng_opcode_MapTable(dng_host& host, const dng_area_spec& areaSpec, const uint16* table,
                        uint32 count);
    /// Byte count 36 + 2n, area spec, n, n entries. 100006 for a wrong count
    /// or n outside 1..65536.
    dng_opcode_MapTable(dng_host& host, dng_stream& stream);

    const dng_area_spec& AreaSpec() const { return fAreaSpec; }
    /// The full 65536-entry table.
    const uint16* Table() const { return fTable->Buffer_uint16(); }

    void WriteParameters(dng_stream& stream) override;
    void ScaleBy(const dng_urational& scale) override;
    /// Always 16-bit unsigned (3).
    uint32 WorkPixelType(uint32 imagePixelType) override;
    dng_rect AffectedBounds(const dng_rect& imageBounds) override;
    void Prepare(dng_opcode_negative_state& negative, uint32 threadCount,
                 const dng_point& tileSize, const dng_rect& imageBounds, uint32 imagePlanes,
                 uint32 bufferPixelType, dng_memory_allocator& allocator) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                     const dng_rect& imageBounds) override;

  private:
    void ReplicateLastEntry();

    dng_area_spec fAreaSpec;
    std::unique_ptr<dng_memory_block> fTable;
    uint32 fCount;
    std::unique_ptr<dng_memory_block> fBlackAdjustedTable;
};

/// Maps samples through a polynomial of degree up to 8 (ID 8): at stage 1
/// on raw sample values, at later stages on normalised ones.
class dng_opcode_MapPolynomial : public dng_inplace_opcode
{
  public:
    static constexpr uint32 kMaxDegree = 8;

    /// Copies degree + 1 coefficients and lowers the degree while its top
    /// coefficient is exactly 0. A degree above 8 throws 100000.
    dng_opcode_MapPolynomial(const dng_area_spec& areaSpec, uint32 degree,
                             const real64* coefficients);
    /// Byte count 44 + 8 * degree, area spec, degree, degree + 1 doubles;
    /// 100006 for a wrong count or a degree above 8. The degree is kept.
    explicit dng_opcode_MapPolynomial(dng_stream& stream);

    const dng_area_spec& AreaSpec() const { return fAreaSpec; }
    uint32 Degree() const { return fDegree; }
    real64 Coefficient(uint32 index) const { return fCoefficient[index]; }

    void WriteParameters(dng_stream& stream) override;
    void ScaleBy(const dng_urational& scale) override;
    /// Computes the processing coefficients for the image's pixel type and
    /// answers 32-bit float (11). At stage 1, 100006 for pixel types other
    /// than 3, 4 and 11.
    uint32 WorkPixelType(uint32 imagePixelType) override;
    dng_rect AffectedBounds(const dng_rect& imageBounds) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                     const dng_rect& imageBounds) override;

    /// Maps one plane of the affected area through the suite.
    virtual void MapPlane(dng_pixel_buffer& buffer, const dng_rect& area, uint32 plane,
                          uint32 rowPitch, uint32 colPitch, const real32* coefficients,
                          uint32 degree, uint16 blackLevel);

  private:
    dng_area_spec fAreaSpec;
    uint32 fDegree;
    real64 fCoefficient[kMaxDegree + 1] = {};
    real32 fCoefficient32[kMaxDegree + 1] = {};
};

/// Common part of the four row/column opcodes: the area spec and one float
/// per selected row or column.
class dng_opcode_RowColumnValues : public dng_inplace_opcode
{
  public:
    const dng_area_spec& AreaSpec() const { return fAreaSpec; }
    uint32 ValueCount() const { return fTable ? fTable->LogicalSize() / 4 : 0; }
    const real32* Values() const { return fTable->Buffer_real32(); }

    /// Byte count 36 + 4n, area spec, n, n floats.
    void WriteParameters(dng_stream& stream) override;
    dng_rect AffectedBounds(const dng_rect& imageBounds) override;

  protected:
    dng_opcode_RowColumnValues(uint32 opcodeID, const dng_area_spec& areaSpec,
                               std::unique_ptr<dng_memory_block>& table);
    /// Reads byte count, area spec, n and the values; n must equal the row
    /// count (perRow) or column count, and the byte count 36 + 4n, else
    /// 100006.
    dng_opcode_RowColumnValues(dng_host& host, uint32 opcodeID, dng_stream& stream,
                               const char* name, bool perRow);

    /// Calls `op(sample, value)` for every selected sample of the tile with
    /// the value of its row (perRow) or column.
    template <class Op>
    void ForEachSample(dng_pixel_buffer& buffer, const dng_rect& tile, bool perRow, Op op) const;

    dng_area_spec fAreaSpec;
    std::unique_ptr<dng_memory_block> fTable;
};

/// Adds a value per row (ID 10) or per column (ID 11); values are in the
/// image's sample units. Results are limited to -1..1 (normalised).
class dng_opcode_DeltaPerRow : public dng_opcode_RowColumnValues
{
  public:
    /// Takes over the block (one float per counted row).
    dng_opcode_DeltaPerRow(const dng_area_spec& areaSpec, std::unique_ptr<dng_memory_block>& table);
    dng_opcode_DeltaPerRow(dng_host& host, dng_stream& stream);

    /// Sets the value scale; 11. 100006 for pixel types other than 3, 4, 11.
    uint32 WorkPixelType(uint32 imagePixelType) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                     const dng_rect& imageBounds) override;

  private:
    real32 fScale = 1.0f;
};

class dng_opcode_DeltaPerColumn : public dng_opcode_RowColumnValues
{
  public:
    dng_opcode_DeltaPerColumn(const dng_area_spec& areaSpec,
                              std::unique_ptr<dng_memory_block>& table);
    dng_opcode_DeltaPerColumn(dng_host& host, dng_stream& stream);

    uint32 WorkPixelType(uint32 imagePixelType) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                     const dng_rect& imageBounds) override;

  private:
    real32 fScale = 1.0f;
};

/// Multiplies by a value per row (ID 12) or per column (ID 13), keeping the
/// black level at stages 2 and 3.
class dng_opcode_ScalePerRow : public dng_opcode_RowColumnValues
{
  public:
    dng_opcode_ScalePerRow(dng_host& host, dng_stream& stream);

    /// Always 11.
    uint32 WorkPixelType(uint32 imagePixelType) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                     const dng_rect& imageBounds) override;
};

class dng_opcode_ScalePerColumn : public dng_opcode_RowColumnValues
{
  public:
    dng_opcode_ScalePerColumn(dng_host& host, dng_stream& stream);

    uint32 WorkPixelType(uint32 imagePixelType) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                     const dng_rect& imageBounds) override;
};
