#include "dng/dng_misc_opcodes.h"

#include <cmath>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_reference.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint32 kPixelType16 = 3;
constexpr uint32 kPixelType32 = 4;
constexpr uint32 kPixelTypeFloat = 11;

// Stages 2 and 3 work above the stage 3 black level; stage 1 has none.
uint16 OpcodeBlackLevel(const dng_opcode& opcode, const dng_opcode_negative_state& negative)
{
    return opcode.Stage() >= 2 ? negative.fStage3BlackLevel : 0;
}

// The planes of the spec's range that the buffer holds.
uint32 PlaneEnd(const dng_area_spec& spec, const dng_pixel_buffer& buffer)
{
    const uint64 end = (uint64)spec.Plane() + spec.Planes();
    return (uint32)std::min<uint64>(end, buffer.fPlanes);
}

} // namespace

// ---------------------------------------------------------------------------

void dng_area_spec::Read(dng_stream& stream)
{
    fArea.t = (int32)stream.Get_uint32();
    fArea.l = (int32)stream.Get_uint32();
    fArea.b = (int32)stream.Get_uint32();
    fArea.r = (int32)stream.Get_uint32();
    fPlane = stream.Get_uint32();
    fPlanes = stream.Get_uint32();
    fRowPitch = stream.Get_uint32();
    fColPitch = stream.Get_uint32();

    if (fPlanes == 0 || fRowPitch == 0 || fColPitch == 0)
        ThrowBadFormat();

    const uint32 height = fArea.H();
    const uint32 width = fArea.W();
    fRowPitch = Min_uint32(fRowPitch, height);
    fColPitch = Min_uint32(fColPitch, width);

    if (fArea.IsEmpty() || fRowPitch == 0 || fColPitch == 0)
        ThrowBadFormat();
}

void dng_area_spec::Write(dng_stream& stream) const
{
    stream.Put_uint32((uint32)fArea.t);
    stream.Put_uint32((uint32)fArea.l);
    stream.Put_uint32((uint32)fArea.b);
    stream.Put_uint32((uint32)fArea.r);
    stream.Put_uint32(fPlane);
    stream.Put_uint32(fPlanes);
    stream.Put_uint32(fRowPitch);
    stream.Put_uint32(fColPitch);
}

void dng_area_spec::Scale(const dng_urational& scale)
{
    if (scale.n == 0 || scale.d == 0)
        ThrowProgramError("invalid scale in dng_area_spec::Scale");
    fScale = scale;
}

dng_rect dng_area_spec::ScaledArea() const
{
    if (fScale.n == fScale.d)
        return fArea;
    const real64 s = fScale.As_real64();
    dng_rect result;
    result.t = Round_int32(fArea.t * s);
    result.l = Round_int32(fArea.l * s);
    result.b = Round_int32(fArea.b * s);
    result.r = Round_int32(fArea.r * s);
    return result;
}

uint32 dng_area_spec::RowCount() const
{
    return SafeUint32DivideUp(fArea.H(), fRowPitch);
}

uint32 dng_area_spec::ColumnCount() const
{
    return SafeUint32DivideUp(fArea.W(), fColPitch);
}

dng_rect dng_area_spec::Affected(const dng_rect& area, uint32 rowPitch, uint32 colPitch,
                                 const dng_rect& rect)
{
    if (area.IsEmpty())
        return rect;

    const dng_rect e = area & rect;
    if (e.IsEmpty())
        return dng_rect();

    const uint32 rowSkip = RoundUpUint32ToMultiple((uint32)((int64)e.t - area.t), rowPitch);
    const uint32 colSkip = RoundUpUint32ToMultiple((uint32)((int64)e.l - area.l), colPitch);
    const int64 top = (int64)area.t + ConvertUint32ToInt32(rowSkip);
    const int64 left = (int64)area.l + ConvertUint32ToInt32(colSkip);

    if (top >= e.b || left >= e.r)
        return dng_rect();

    const int64 h = e.b - top;
    const int64 w = e.r - left;
    const int64 bottom = top + h - ((h - 1) % rowPitch);
    const int64 right = left + w - ((w - 1) % colPitch);

    dng_rect result;
    result.t = (int32)top;
    result.l = (int32)left;
    result.b = (int32)bottom;
    result.r = (int32)right;
    return result;
}

dng_rect dng_area_spec::AffectedArea(const dng_rect& rect) const
{
    return Affected(fArea, fRowPitch, fColPitch, rect);
}

dng_rect dng_area_spec::ScaledAffectedArea(const dng_rect& rect) const
{
    return Affected(ScaledArea(), fRowPitch, fColPitch, rect);
}

// ---------------------------------------------------------------------------

dng_opcode_TrimBounds::dng_opcode_TrimBounds(const dng_rect& bounds)
    : dng_opcode(dngOpcode_TrimBounds, kOpcodeVersion_1_3, 0), fBounds(bounds)
{
}

dng_opcode_TrimBounds::dng_opcode_TrimBounds(dng_stream& stream)
    : dng_opcode(dngOpcode_TrimBounds, stream, "TrimBounds")
{
    if (stream.Get_uint32() != 16)
        ThrowBadFormat();
    fBounds.t = (int32)stream.Get_uint32();
    fBounds.l = (int32)stream.Get_uint32();
    fBounds.b = (int32)stream.Get_uint32();
    fBounds.r = (int32)stream.Get_uint32();
}

void dng_opcode_TrimBounds::WriteParameters(dng_stream& stream)
{
    stream.Put_uint32(16);
    stream.Put_uint32((uint32)fBounds.t);
    stream.Put_uint32((uint32)fBounds.l);
    stream.Put_uint32((uint32)fBounds.b);
    stream.Put_uint32((uint32)fBounds.r);
}

void dng_opcode_TrimBounds::Apply(dng_host&, dng_opcode_negative_state&,
                                  std::unique_ptr<dng_image>& image)
{
    if (fBounds.IsEmpty() || (fBounds & image->Bounds()) != fBounds)
        ThrowBadFormat();
    image->Trim(fBounds);
}

// ---------------------------------------------------------------------------

dng_opcode_MapTable::dng_opcode_MapTable(dng_host& host, const dng_area_spec& areaSpec,
                                         const uint16* table, uint32 count)
    : dng_inplace_opcode(dngOpcode_MapTable, kOpcodeVersion_1_3, 0), fAreaSpec(areaSpec),
      fCount(count)
{
    if (count == 0 || count > 0x10000)
        ThrowProgramError();
    fTable.reset(host.Allocate(0x10000 * 2));
    for (uint32 index = 0; index < count; ++index)
        fTable->Buffer_uint16()[index] = table[index];
    ReplicateLastEntry();
}

dng_opcode_MapTable::dng_opcode_MapTable(dng_host& host, dng_stream& stream)
    : dng_inplace_opcode(dngOpcode_MapTable, stream, "MapTable"), fCount(0)
{
    const uint32 byteCount = stream.Get_uint32();
    fAreaSpec.Read(stream);
    fCount = stream.Get_uint32();

    if (fCount == 0 || fCount > 0x10000 ||
        byteCount != SafeAdd(dng_area_spec::kDataSize + 4, SafeUnsignedMult(fCount, 2)))
        ThrowBadFormat();

    fTable.reset(host.Allocate(0x10000 * 2));
    uint16* table = fTable->Buffer_uint16();
    for (uint32 index = 0; index < fCount; ++index)
        table[index] = stream.Get_uint16();
    ReplicateLastEntry();
}

void dng_opcode_MapTable::ReplicateLastEntry()
{
    uint16* table = fTable->Buffer_uint16();
    for (uint32 index = fCount; index < 0x10000; ++index)
        table[index] = table[fCount - 1];
}

void dng_opcode_MapTable::WriteParameters(dng_stream& stream)
{
    stream.Put_uint32(dng_area_spec::kDataSize + 4 + fCount * 2);
    fAreaSpec.Write(stream);
    stream.Put_uint32(fCount);
    for (uint32 index = 0; index < fCount; ++index)
        stream.Put_uint16(Table()[index]);
}

void dng_opcode_MapTable::ScaleBy(const dng_urational& scale)
{
    fAreaSpec.Scale(scale);
}

uint32 dng_opcode_MapTable::WorkPixelType(uint32)
{
    return kPixelType16;
}

dng_rect dng_opcode_MapTable::AffectedBounds(const dng_rect& imageBounds)
{
    return fAreaSpec.ScaledAffectedArea(imageBounds);
}

void dng_opcode_MapTable::Prepare(dng_opcode_negative_state& negative, uint32, const dng_point&,
                                  const dng_rect&, uint32, uint32,
                                  dng_memory_allocator& allocator)
{
    fBlackAdjustedTable.reset();

    const uint16 black = OpcodeBlackLevel(*this, negative);
    if (black == 0)
        return;

    fBlackAdjustedTable.reset(allocator.Allocate(0x10000 * 2));
    const uint16* table = Table();
    uint16* adjusted = fBlackAdjustedTable->Buffer_uint16();

    const real64 b = black;
    const real64 expand = 65535.0 / (65535.0 - b);
    const real64 compress = (65535.0 - b) / 65535.0;

    for (uint32 index = 0; index < 0x10000; ++index)
    {
        const real64 x = expand * ((real64)index - b);
        real64 w;
        if (x < 0.0)
        {
            // Reflected about the first entry so that values below black
            // keep the table's slope at black.
            const uint32 j = Floor_uint32(Max_real64(0.0, 0.5 - x));
            w = 2.0 * table[0] - table[Min_uint32(j, 0xFFFF)];
        }
        else
        {
            const uint32 j = Floor_uint32(x + 0.5);
            w = table[Min_uint32(j, 0xFFFF)];
        }
        const int32 value = (int32)black + Round_int32(compress * w);
        adjusted[index] = (uint16)Pin_int32(0, value, 0xFFFF);
    }
}

void dng_opcode_MapTable::ProcessArea(dng_opcode_negative_state&, uint32,
                                      dng_pixel_buffer& buffer, const dng_rect& dstArea,
                                      const dng_rect&)
{
    const dng_rect area = fAreaSpec.ScaledAffectedArea(dstArea);
    if (area.IsEmpty())
        return;

    const uint16* table = fBlackAdjustedTable ? fBlackAdjustedTable->Buffer_uint16() : Table();
    const uint32 rows = SafeUint32DivideUp(area.H(), fAreaSpec.RowPitch());
    const uint32 cols = SafeUint32DivideUp(area.W(), fAreaSpec.ColPitch());
    const int32 rowStep = SafeInt32Mult(buffer.fRowStep, (int32)fAreaSpec.RowPitch());
    const int32 colStep = SafeInt32Mult(buffer.fColStep, (int32)fAreaSpec.ColPitch());

    const uint32 end = PlaneEnd(fAreaSpec, buffer);
    for (uint32 plane = fAreaSpec.Plane(); plane < end; ++plane)
        gDNGSuite.MapArea16(buffer.DirtyPixel_uint16(area.t, area.l, plane), 1, rows, cols, 0,
                            rowStep, colStep, table);
}

// ---------------------------------------------------------------------------

dng_opcode_MapPolynomial::dng_opcode_MapPolynomial(const dng_area_spec& areaSpec, uint32 degree,
                                                   const real64* coefficients)
    : dng_inplace_opcode(dngOpcode_MapPolynomial, kOpcodeVersion_1_3, 0), fAreaSpec(areaSpec),
      fDegree(degree)
{
    // The coefficient arrays hold degree 8 at most; a higher degree from a
    // caller would read and later evaluate past their end.
    if (degree > kMaxDegree)
        ThrowProgramError("MapPolynomial degree above 8");
    for (uint32 index = 0; index <= fDegree; ++index)
        fCoefficient[index] = coefficients[index];
    while (fDegree > 0 && fCoefficient[fDegree] == 0.0)
        --fDegree;
}

dng_opcode_MapPolynomial::dng_opcode_MapPolynomial(dng_stream& stream)
    : dng_inplace_opcode(dngOpcode_MapPolynomial, stream, "MapPolynomial"), fDegree(0)
{
    const uint32 byteCount = stream.Get_uint32();
    fAreaSpec.Read(stream);
    fDegree = stream.Get_uint32();

    if (fDegree > kMaxDegree || byteCount != dng_area_spec::kDataSize + 4 + 8 + 8 * fDegree)
        ThrowBadFormat();

    for (uint32 index = 0; index <= fDegree; ++index)
        fCoefficient[index] = stream.Get_real64();
}

void dng_opcode_MapPolynomial::WriteParameters(dng_stream& stream)
{
    stream.Put_uint32(dng_area_spec::kDataSize + 4 + 8 + 8 * fDegree);
    fAreaSpec.Write(stream);
    stream.Put_uint32(fDegree);
    for (uint32 index = 0; index <= fDegree; ++index)
        stream.Put_real64(fCoefficient[index]);
}

void dng_opcode_MapPolynomial::ScaleBy(const dng_urational& scale)
{
    fAreaSpec.Scale(scale);
}

uint32 dng_opcode_MapPolynomial::WorkPixelType(uint32 imagePixelType)
{
    real64 scale = 1.0;
    if (Stage() == 1)
    {
        switch (imagePixelType)
        {
            case kPixelType16:
                scale = 65535.0;
                break;
            case kPixelType32:
                scale = 4294967295.0;
                break;
            case kPixelTypeFloat:
                scale = 1.0;
                break;
            default:
                ThrowBadFormat();
        }
    }

    // The polynomial is defined on raw values at stage 1; the buffers hold
    // normalised ones, so coefficient k is scaled by s^(k-1).
    real64 factor = 1.0 / scale;
    for (uint32 index = 0; index <= kMaxDegree; ++index)
    {
        fCoefficient32[index] = (real32)(fCoefficient[index] * factor);
        factor *= scale;
    }

    return kPixelTypeFloat;
}

dng_rect dng_opcode_MapPolynomial::AffectedBounds(const dng_rect& imageBounds)
{
    return fAreaSpec.ScaledAffectedArea(imageBounds);
}

void dng_opcode_MapPolynomial::ProcessArea(dng_opcode_negative_state& negative, uint32,
                                           dng_pixel_buffer& buffer, const dng_rect& dstArea,
                                           const dng_rect&)
{
    const dng_rect area = fAreaSpec.ScaledAffectedArea(dstArea);
    if (area.IsEmpty())
        return;

    const uint16 black = OpcodeBlackLevel(*this, negative);
    const uint32 end = PlaneEnd(fAreaSpec, buffer);
    for (uint32 plane = fAreaSpec.Plane(); plane < end; ++plane)
        MapPlane(buffer, area, plane, fAreaSpec.RowPitch(), fAreaSpec.ColPitch(), fCoefficient32,
                 fDegree, black);
}

void dng_opcode_MapPolynomial::MapPlane(dng_pixel_buffer& buffer, const dng_rect& area,
                                        uint32 plane, uint32 rowPitch, uint32 colPitch,
                                        const real32* coefficients, uint32 degree,
                                        uint16 blackLevel)
{
    gDNGSuite.MapPolynomial32(buffer.DirtyPixel_real32(area.t, area.l, plane),
                              SafeInt32Mult(buffer.fRowStep, (int32)rowPitch), area.H(), area.W(),
                              rowPitch, colPitch, coefficients, degree, blackLevel);
}

// ---------------------------------------------------------------------------

dng_opcode_RowColumnValues::dng_opcode_RowColumnValues(uint32 opcodeID,
                                                       const dng_area_spec& areaSpec,
                                                       std::unique_ptr<dng_memory_block>& table)
    : dng_inplace_opcode(opcodeID, kOpcodeVersion_1_3, 0), fAreaSpec(areaSpec),
      fTable(std::move(table))
{
}

dng_opcode_RowColumnValues::dng_opcode_RowColumnValues(dng_host& host, uint32 opcodeID,
                                                       dng_stream& stream, const char* name,
                                                       bool perRow)
    : dng_inplace_opcode(opcodeID, stream, name)
{
    const uint32 byteCount = stream.Get_uint32();
    fAreaSpec.Read(stream);
    const uint32 count = stream.Get_uint32();

    const uint32 expected = perRow ? fAreaSpec.RowCount() : fAreaSpec.ColumnCount();
    if (count != expected)
        ThrowBadFormat();
    const uint32 bytes = SafeUnsignedMult(count, 4);
    if (byteCount != SafeAdd(dng_area_spec::kDataSize + 4, bytes))
        ThrowBadFormat();

    CheckStreamHolds(stream, bytes);
    fTable.reset(host.Allocate(bytes));
    real32* values = fTable->Buffer_real32();
    for (uint32 index = 0; index < count; ++index)
        values[index] = stream.Get_real32();
}

void dng_opcode_RowColumnValues::WriteParameters(dng_stream& stream)
{
    const uint32 count = ValueCount();
    stream.Put_uint32(SafeAdd(dng_area_spec::kDataSize + 4, SafeUnsignedMult(count, 4)));
    fAreaSpec.Write(stream);
    stream.Put_uint32(count);
    for (uint32 index = 0; index < count; ++index)
        stream.Put_real32(Values()[index]);
}

dng_rect dng_opcode_RowColumnValues::AffectedBounds(const dng_rect& imageBounds)
{
    return fAreaSpec.AffectedArea(imageBounds);
}

template <class Op>
void dng_opcode_RowColumnValues::ForEachSample(dng_pixel_buffer& buffer, const dng_rect& tile,
                                               bool perRow, Op op) const
{
    const dng_rect area = fAreaSpec.AffectedArea(tile);
    if (area.IsEmpty())
        return;

    const dng_rect& specArea = fAreaSpec.Area();
    const uint32 rowPitch = fAreaSpec.RowPitch();
    const uint32 colPitch = fAreaSpec.ColPitch();
    const uint32 count = ValueCount();
    const real32* values = Values();

    const uint32 end = PlaneEnd(fAreaSpec, buffer);
    for (uint32 plane = fAreaSpec.Plane(); plane < end; ++plane)
    {
        for (int64 row = area.t; row < area.b; row += rowPitch)
        {
            real32* sample = buffer.DirtyPixel_real32((int32)row, area.l, plane);
            const uint32 rowIndex = (uint32)((row - specArea.t) / rowPitch);
            const ptrdiff_t step = (ptrdiff_t)buffer.fColStep * colPitch;
            for (int64 col = area.l; col < area.r; col += colPitch, sample += step)
            {
                const uint32 index =
                    perRow ? rowIndex : (uint32)((col - specArea.l) / colPitch);
                // A caller-built block shorter than the area's count leaves
                // the extra rows or columns alone.
                if (index < count)
                    op(*sample, values[index]);
            }
        }
    }
}

namespace
{

real32 LimitSample(real32 x)
{
    x = Min_real32(x, 1.0f);
    return Max_real32(x, -1.0f);
}

real32 DeltaScale(uint32 imagePixelType)
{
    switch (imagePixelType)
    {
        case kPixelType16:
            return 1.0f / 65535.0f;
        case kPixelType32:
            return (real32)(1.0 / 4294967295.0);
        case kPixelTypeFloat:
            return 1.0f;
        default:
            ThrowBadFormat();
    }
}

real32 DeltaFactor(real32 scale, const dng_opcode& opcode,
                   const dng_opcode_negative_state& negative)
{
    const uint16 black = OpcodeBlackLevel(opcode, negative);
    if (black != 0)
        scale *= 1.0f - (real32)black / 65535.0f;
    return scale;
}

} // namespace

dng_opcode_DeltaPerRow::dng_opcode_DeltaPerRow(const dng_area_spec& areaSpec,
                                               std::unique_ptr<dng_memory_block>& table)
    : dng_opcode_RowColumnValues(dngOpcode_DeltaPerRow, areaSpec, table)
{
}

dng_opcode_DeltaPerRow::dng_opcode_DeltaPerRow(dng_host& host, dng_stream& stream)
    : dng_opcode_RowColumnValues(host, dngOpcode_DeltaPerRow, stream, "DeltaPerRow", true)
{
}

uint32 dng_opcode_DeltaPerRow::WorkPixelType(uint32 imagePixelType)
{
    fScale = DeltaScale(imagePixelType);
    return kPixelTypeFloat;
}

void dng_opcode_DeltaPerRow::ProcessArea(dng_opcode_negative_state& negative, uint32,
                                         dng_pixel_buffer& buffer, const dng_rect& dstArea,
                                         const dng_rect&)
{
    const real32 factor = DeltaFactor(fScale, *this, negative);
    ForEachSample(buffer, dstArea, true,
                  [factor](real32& s, real32 v) { s = LimitSample(s + v * factor); });
}

dng_opcode_DeltaPerColumn::dng_opcode_DeltaPerColumn(const dng_area_spec& areaSpec,
                                                     std::unique_ptr<dng_memory_block>& table)
    : dng_opcode_RowColumnValues(dngOpcode_DeltaPerColumn, areaSpec, table)
{
}

dng_opcode_DeltaPerColumn::dng_opcode_DeltaPerColumn(dng_host& host, dng_stream& stream)
    : dng_opcode_RowColumnValues(host, dngOpcode_DeltaPerColumn, stream, "DeltaPerColumn", false)
{
}

uint32 dng_opcode_DeltaPerColumn::WorkPixelType(uint32 imagePixelType)
{
    fScale = DeltaScale(imagePixelType);
    return kPixelTypeFloat;
}

void dng_opcode_DeltaPerColumn::ProcessArea(dng_opcode_negative_state& negative, uint32,
                                            dng_pixel_buffer& buffer, const dng_rect& dstArea,
                                            const dng_rect&)
{
    const real32 factor = DeltaFactor(fScale, *this, negative);
    ForEachSample(buffer, dstArea, false,
                  [factor](real32& s, real32 v) { s = LimitSample(s + v * factor); });
}

dng_opcode_ScalePerRow::dng_opcode_ScalePerRow(dng_host& host, dng_stream& stream)
    : dng_opcode_RowColumnValues(host, dngOpcode_ScalePerRow, stream, "ScalePerRow", true)
{
}

uint32 dng_opcode_ScalePerRow::WorkPixelType(uint32)
{
    return kPixelTypeFloat;
}

void dng_opcode_ScalePerRow::ProcessArea(dng_opcode_negative_state& negative, uint32,
                                         dng_pixel_buffer& buffer, const dng_rect& dstArea,
                                         const dng_rect&)
{
    const real32 b = (real32)OpcodeBlackLevel(*this, negative) / 65535.0f;
    ForEachSample(buffer, dstArea, true,
                  [b](real32& s, real32 v) { s = LimitSample((s - b) * v + b); });
}

dng_opcode_ScalePerColumn::dng_opcode_ScalePerColumn(dng_host& host, dng_stream& stream)
    : dng_opcode_RowColumnValues(host, dngOpcode_ScalePerColumn, stream, "ScalePerColumn", false)
{
}

uint32 dng_opcode_ScalePerColumn::WorkPixelType(uint32)
{
    return kPixelTypeFloat;
}

void dng_opcode_ScalePerColumn::ProcessArea(dng_opcode_negative_state& negative, uint32,
                                            dng_pixel_buffer& buffer, const dng_rect& dstArea,
                                            const dng_rect&)
{
    const real32 b = (real32)OpcodeBlackLevel(*this, negative) / 65535.0f;
    ForEachSample(buffer, dstArea, false,
                  [b](real32& s, real32 v) { s = LimitSample((s - b) * v + b); });
}
