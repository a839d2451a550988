#include "dng/dng_gain_map.h"

#include <cmath>
#include <limits>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint32 kPixelTypeFloat = 11;
constexpr uint32 kGainMapHeaderSize = 44;
constexpr int64 kNeverEnds = std::numeric_limits<int64>::max();

// Column where a segment ends, from a real position; positions beyond any
// image never end inside one.
int64 SegmentEndClamped(real64 x)
{
    const real64 c = std::ceil(x);
    if (!(c < 9.0e18))
        return kNeverEnds;
    if (!(c > -9.0e18))
        return -kNeverEnds;
    return (int64)c;
}

} // namespace

// ---------------------------------------------------------------------------

dng_gain_map::dng_gain_map(dng_memory_allocator& allocator, const dng_point& points,
                           const dng_point_real64& spacing, const dng_point_real64& origin,
                           uint32 planes)
    : fPoints(points), fSpacing(spacing), fOrigin(origin), fPlanes(planes),
      fRowStep(SafeUnsignedMult(planes, (uint32)points.h))
{
    if (points.v < 1 || points.h < 1 || planes < 1)
        ThrowBadFormat();
    const uint32 bytes = ComputeBufferSize(kPixelTypeFloat, points, planes, true);
    fBuffer.reset(allocator.Allocate(bytes));
    std::fill_n(fBuffer->Buffer_uint8(), bytes, uint8(0));
}

dng_gain_map* dng_gain_map::Read(dng_host& host, dng_stream& stream)
{
    const uint32 rows = stream.Get_uint32();
    const uint32 cols = stream.Get_uint32();
    dng_point_real64 spacing;
    dng_point_real64 origin;
    spacing.v = stream.Get_real64();
    spacing.h = stream.Get_real64();
    origin.v = stream.Get_real64();
    origin.h = stream.Get_real64();
    const uint32 planes = stream.Get_uint32();

    if (rows == 1)
    {
        spacing.v = 1.0;
        origin.v = 0.0;
    }
    if (cols == 1)
    {
        spacing.h = 1.0;
        origin.h = 0.0;
    }

    // Non-finite geometry would make the sampling positions meaningless (and
    // their integer conversion undefined).
    if (rows == 0 || cols == 0 || planes == 0 || rows > 0x7FFFFFFF || cols > 0x7FFFFFFF ||
        !(spacing.v > 0.0) || !(spacing.h > 0.0) || !std::isfinite(spacing.v) ||
        !std::isfinite(spacing.h) || !std::isfinite(origin.v) || !std::isfinite(origin.h))
        ThrowBadFormat();

    const uint32 gainBytes = SafeUnsignedMult(rows, cols, planes, 4);
    CheckStreamHolds(stream, gainBytes);

    std::unique_ptr<dng_gain_map> map(new dng_gain_map(
        host.Allocator(), dng_point((int32)rows, (int32)cols), spacing, origin, planes));

    for (uint32 row = 0; row < rows; ++row)
        for (uint32 col = 0; col < cols; ++col)
            for (uint32 plane = 0; plane < planes; ++plane)
                map->Entry(row, col, plane) = stream.Get_real32();

    return map.release();
}

void dng_gain_map::Write(dng_stream& stream) const
{
    stream.Put_uint32((uint32)fPoints.v);
    stream.Put_uint32((uint32)fPoints.h);
    stream.Put_real64(fSpacing.v);
    stream.Put_real64(fSpacing.h);
    stream.Put_real64(fOrigin.v);
    stream.Put_real64(fOrigin.h);
    stream.Put_uint32(fPlanes);
    for (int32 row = 0; row < fPoints.v; ++row)
        for (int32 col = 0; col < fPoints.h; ++col)
            for (uint32 plane = 0; plane < fPlanes; ++plane)
                stream.Put_real32(Entry(row, col, plane));
}

uint32 dng_gain_map::PutStreamSize() const
{
    return SafeAdd(kGainMapHeaderSize,
                   SafeUnsignedMult((uint32)fPoints.v, (uint32)fPoints.h, fPlanes, 4));
}

real32 dng_gain_map::GainAt(int32 row, int32 column, uint32 plane,
                            const dng_rect& imageBounds) const
{
    dng_gain_map_sampler sampler(*this, imageBounds, row, Min_uint32(plane, fPlanes - 1));
    sampler.Start(column);
    return sampler.Gain();
}

// ---------------------------------------------------------------------------

dng_gain_map_sampler::dng_gain_map_sampler(const dng_gain_map& map, const dng_rect& imageBounds,
                                           int32 row, uint32 plane)
    : fMap(map), fScaleH(1.0 / imageBounds.W()), fOffsetH(0.5 - imageBounds.l), fPlane(plane)
{
    const int32 rows = map.Points().v;
    const real64 v = (((row + 0.5 - imageBounds.t) / imageBounds.H()) - map.Origin().v) /
                     map.Spacing().v;

    if (v <= 0.0)
    {
        fRow0 = fRow1 = 0;
        fRowFraction = 0.0;
    }
    else if (rows < 1)
    {
        ThrowProgramError("Empty gain map");
    }
    else if (v >= rows - 1)
    {
        fRow0 = fRow1 = (uint32)(rows - 1);
        fRowFraction = 0.0;
    }
    else
    {
        const real64 f = std::floor(v);
        fRow0 = (uint32)f;
        fRow1 = fRow0 + 1;
        fRowFraction = v - f;
    }
}

real64 dng_gain_map_sampler::Interpolated(uint32 col) const
{
    const real64 g0 = fMap.Entry(fRow0, col, fPlane);
    const real64 g1 = fMap.Entry(fRow1, col, fPlane);
    return (1.0 - fRowFraction) * g0 + fRowFraction * g1;
}

void dng_gain_map_sampler::Start(int32 column)
{
    fColumn = column;
    fOffset = 0;

    const int32 cols = fMap.Points().h;
    const real64 spacingH = fMap.Spacing().h;
    const real64 originH = fMap.Origin().h;
    const real64 width = 1.0 / fScaleH;
    const real64 left = 0.5 - fOffsetH;
    const real64 u = ((column + fOffsetH) * fScaleH - originH) / spacingH;

    if (u <= 0.0)
    {
        fValue = (real32)Interpolated(0);
        fSlope = 0.0f;
        fSegmentEnd = SegmentEndClamped(originH * width - 0.5 + left);
    }
    else if (cols < 1)
    {
        ThrowProgramError("Empty gain map");
    }
    else if (u >= cols - 1)
    {
        fValue = (real32)Interpolated((uint32)(cols - 1));
        fSlope = 0.0f;
        fSegmentEnd = kNeverEnds;
    }
    else
    {
        const real64 c = std::floor(u);
        const uint32 c0 = (uint32)c;
        const real64 g0 = Interpolated(c0);
        const real64 g1 = Interpolated(c0 + 1);
        fValue = (real32)(g0 + (u - c) * (g1 - g0));
        fSlope = (real32)((g1 - g0) / width / spacingH);
        fSegmentEnd =
            ConvertDoubleToInt32(std::ceil(((c0 + 1) * spacingH + originH) * width - 0.5 + left));
    }
}

void dng_gain_map_sampler::Advance()
{
    ++fColumn;
    ++fOffset;
    if (fColumn >= fSegmentEnd)
        Start(fColumn);
}

// ---------------------------------------------------------------------------

dng_opcode_GainMap::dng_opcode_GainMap(const dng_area_spec& areaSpec,
                                       std::unique_ptr<dng_gain_map>& gainMap)
    : dng_inplace_opcode(dngOpcode_GainMap, kOpcodeVersion_1_3, 0), fAreaSpec(areaSpec),
      fGainMap(std::move(gainMap))
{
}

dng_opcode_GainMap::dng_opcode_GainMap(dng_host& host, dng_stream& stream)
    : dng_inplace_opcode(dngOpcode_GainMap, stream, "GainMap")
{
    const uint32 byteCount = stream.Get_uint32();
    const uint64 start = stream.Position();

    fAreaSpec.Read(stream);
    fGainMap.reset(dng_gain_map::Read(host, stream));

    if (stream.Position() != start + byteCount)
        ThrowBadFormat();
}

void dng_opcode_GainMap::WriteParameters(dng_stream& stream)
{
    stream.Put_uint32(SafeAdd(dng_area_spec::kDataSize, fGainMap->PutStreamSize()));
    fAreaSpec.Write(stream);
    fGainMap->Write(stream);
}

void dng_opcode_GainMap::ScaleBy(const dng_urational& scale)
{
    fAreaSpec.Scale(scale);
}

uint32 dng_opcode_GainMap::WorkPixelType(uint32)
{
    return kPixelTypeFloat;
}

dng_rect dng_opcode_GainMap::AffectedBounds(const dng_rect& imageBounds)
{
    return fAreaSpec.ScaledAffectedArea(imageBounds);
}

void dng_opcode_GainMap::ProcessArea(dng_opcode_negative_state& negative, uint32,
                                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                                     const dng_rect& imageBounds)
{
    const dng_rect area = fAreaSpec.ScaledAffectedArea(dstArea);
    if (area.IsEmpty())
        return;

    // Stage 2 and 3 data keep their black level: gains act on the range
    // above it.
    const uint16 black = Stage() >= 2 ? negative.fStage3BlackLevel : 0;
    const bool useBlack = black != 0;
    const real32 e = (real32)black / 65535.0f;
    const real32 d = 1.0f - e;
    const real32 expand = 1.0f / d;
    const real32 expandOffset = 1.0f - expand;

    const uint32 rowPitch = fAreaSpec.RowPitch();
    const uint32 colPitch = Min_uint32(fAreaSpec.ColPitch(), area.W());
    const uint32 mapPlanes = fGainMap->Planes();
    const uint64 planeEnd =
        std::min<uint64>((uint64)fAreaSpec.Plane() + fAreaSpec.Planes(), buffer.fPlanes);

    for (uint32 plane = fAreaSpec.Plane(); plane < planeEnd; ++plane)
    {
        const uint32 mapPlane = Min_uint32(plane, mapPlanes - 1);
        for (int64 row = area.t; row < area.b; row += rowPitch)
        {
            dng_gain_map_sampler sampler(*fGainMap, imageBounds, (int32)row, mapPlane);
            sampler.Start(area.l);
            real32* samples = buffer.DirtyPixel_real32((int32)row, area.l, plane);

            // The sampler moves column by column, also over the columns the
            // pitch skips, so that its segment arithmetic stays in step.
            uint32 skip = 0;
            for (int32 col = area.l;;)
            {
                if (skip == 0)
                {
                    real32& s = samples[(ptrdiff_t)(col - area.l) * buffer.fColStep];
                    real32 x = useBlack ? s * expand + expandOffset : s;
                    x = Min_real32(x * sampler.Gain(), 1.0f);
                    s = useBlack ? x * d + e : x;
                }
                if (++col >= area.r)
                    break;
                if (++skip == colPitch)
                    skip = 0;
                sampler.Advance();
            }
        }
    }
}
