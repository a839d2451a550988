#include "dng/dng_bad_pixels.h"

#include <algorithm>

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint32 kPixelType16 = 3;

// A pair of samples at offsets (r1, c1) and (r2, c2) of the pixel being
// repaired, with the weight its absolute difference carries.
struct Term
{
    int8 r1, c1, r2, c2;
    int8 weight = 1;
};

struct Direction
{
    // Estimate: the sum of the samples at e1 and e2 (plus 2a at diagonal
    // sites of a single column, except for the horizontal direction).
    int8 er1, ec1, er2, ec2;
    bool addDetail;
    std::vector<Term> gradient;
};

// Bad pixels at diagonal sites (the greens).
const std::vector<Direction> kLoneDiagonal = {
    {-1, 1, 1, -1, false,
     {{0, 1, 2, -1}, {-1, 0, 1, -2}, {-2, 1, 0, -1}, {-1, 1, 1, -1}, {-2, 0, 0, -2}, {-1, 2, 1, 0},
      {0, 2, 2, 0}}},
    {-2, 0, 2, 0, false,
     {{-2, 0, 2, 0}, {-1, -1, 1, -1}, {-2, 1, 0, 1}, {-1, 1, 1, 1}, {0, -1, -2, -1},
      {0, -1, 2, -1}, {0, 1, 2, 1}}},
    {-1, -1, 1, 1, false,
     {{0, -2, 2, 0}, {-1, -2, 1, 0}, {-2, 0, 0, 2}, {-1, -1, 1, 1}, {0, 1, -2, -1}, {1, 2, -1, 0},
      {0, -1, 2, 1}}},
    {0, -2, 0, 2, false,
     {{1, -1, 1, 1}, {-1, 2, -1, 0}, {-1, -1, -1, 1}, {0, -2, 0, 2}, {-1, -2, -1, 0},
      {1, -2, 1, 0}, {1, 0, 1, 2}}},
};

// Bad pixels at axial sites (red and blue).
const std::vector<Direction> kLoneAxial = {
    {-2, 2, 2, -2, false,
     {{0, 2, 2, 0}, {-2, 0, 0, -2}, {-1, 0, 1, -2}, {-2, 1, 0, -1}, {0, 1, 2, -1}, {-1, 2, 1, 0},
      {-1, 1, 1, -1}, {-2, 2, 2, -2}}},
    {-2, 0, 2, 0, false,
     {{0, 1, 2, 1}, {0, -1, -2, -1}, {-1, -1, 1, -1}, {-2, 1, 0, 1}, {-2, 0, 2, 0}, {-1, 1, 1, 1},
      {-1, 0, 1, 0}, {0, -1, 2, -1}}},
    {-2, -2, 2, 2, false,
     {{-2, -2, 2, 2}, {0, 1, -2, -1}, {-1, -2, 1, 0}, {-2, 0, 0, 2}, {0, -1, 2, 1}, {-1, 0, 1, 2},
      {-1, -1, 1, 1}, {0, -2, 2, 0}}},
    {0, -2, 0, 2, false,
     {{1, 0, 1, 2}, {-1, -2, -1, 0}, {-1, 2, -1, 0}, {-1, -1, -1, 1}, {1, -1, 1, 1}, {0, -2, 0, 2},
      {0, -1, 0, 1}, {1, -2, 1, 0}}},
};

const std::vector<Direction> kColumnAxial = {
    {0, -2, 0, 2, false,
     {{1, 1, 1, -1}, {0, 2, 0, -2}, {-1, 2, -1, -2}, {-1, 1, -1, -1}, {1, 2, 1, -2}}},
    {-2, -2, 2, 2, false,
     {{3, 1, 1, -1}, {2, 2, -2, -2}, {0, 1, -2, -1}, {-1, 1, -3, -1}, {2, 1, 0, -1},
      {1, 1, -1, -1}}},
    {-2, 2, 2, -2, false,
     {{1, -1, -1, 1}, {2, -2, -2, 2}, {0, -1, -2, 1}, {-1, -1, -3, 1}, {2, -1, 0, 1},
      {3, -1, 1, 1}}},
    {-4, -2, 4, 2, false,
     {{2, 1, -2, -1}, {3, 1, -1, -1}, {-4, -1, 0, 1}, {1, 1, -3, -1}, {0, -1, 4, 1},
      {4, 2, -4, -2}}},
    {-4, 2, 4, -2, false,
     {{2, -1, -2, 1}, {3, -1, -1, 1}, {-4, 1, 0, -1}, {1, -1, -3, 1}, {0, 1, 4, -1},
      {4, -2, -4, 2}}},
    {-2, -4, 2, 4, false,
     {{1, 2, -1, -2}, {-1, -1, 1, 3}, {0, 3, -2, -1}, {-1, -3, 1, 1}, {2, 1, 0, -3},
      {2, 4, -2, -4}}},
    {-2, 4, 2, -4, false,
     {{1, -2, -1, 2}, {-1, 3, 1, -1}, {0, -3, -2, 1}, {-1, 1, 1, -3}, {2, -1, 0, 3},
      {2, -4, -2, 4}}},
};

const std::vector<Direction> kColumnDiagonal = {
    {0, -2, 0, 2, false,
     {{-2, 1, -2, -1}, {-1, 1, -1, -1}, {0, 1, 0, -1}, {0, 2, 0, -2, 2}, {2, 1, 2, -1},
      {1, 1, 1, -1}}},
    {-1, -1, 1, 1, true,
     {{1, 1, -2, -2}, {1, 1, -1, -1}, {0, 1, -2, -1}, {-1, 1, -3, -1}, {2, 1, 0, -1},
      {2, 2, -1, -1}, {3, 1, 1, -1}}},
    {-1, 1, 1, -1, true,
     {{1, -1, -2, 2}, {1, -1, -1, 1}, {0, -1, -2, 1}, {-1, -1, -3, 1}, {2, -1, 0, 1},
      {2, -2, -1, 1}, {3, -1, 1, 1}}},
    {-3, -1, 3, 1, true,
     {{3, -1, 0, -2}, {3, 1, -3, -1}, {-2, -1, 4, 1}, {-4, -1, 2, 1}, {2, 2, -1, 1},
      {1, -1, -2, -2}, {0, 2, -3, 1}}},
    {-3, 1, 3, -1, true,
     {{3, 1, 0, 2}, {3, -1, -3, 1}, {-2, 1, 4, -1}, {-4, 1, 2, -1}, {2, -2, -1, -1},
      {1, 1, -2, 2}, {0, -2, -3, -1}}},
    {-1, -3, 1, 3, true,
     {{-1, -4, 1, 2}, {1, 3, -1, -3}, {-1, -2, 1, 4}, {1, 1, 0, -2}, {1, -1, 0, -4},
      {0, 4, -1, 1}, {0, 2, -1, -1}}},
    {-1, 3, 1, -3, true,
     {{-1, 4, 1, -2}, {1, -1, 0, 2}, {1, 1, 0, 4}, {0, -4, -1, -1}, {0, -2, -1, 1},
      {-1, 2, 1, -4}, {1, -3, -1, 3}}},
};

struct Offset
{
    int8 r, c;
};

struct Ring
{
    std::vector<Offset> offsets;
    // Rings whose first row offset is odd reach only diagonal sites' colour.
    bool diagonalOnly() const { return (offsets[0].r & 1) != 0; }
};

const std::vector<Ring> kRings = {
    {{{-1, 1}, {-1, -1}, {1, -1}, {1, 1}}},
    {{{-2, 0}, {2, 0}, {0, -2}, {0, 2}}},
    {{{-2, -2}, {-2, 2}, {2, -2}, {2, 2}}},
    {{{-1, -3}, {-3, -1}, {1, -3}, {3, -1}, {-1, 3}, {-3, 1}, {1, 3}, {3, 1}}},
    {{{-4, 0}, {4, 0}, {0, -4}, {0, 4}}},
    {{{-3, -3}, {-3, 3}, {3, -3}, {3, 3}}},
    {{{-2, -4}, {-4, -2}, {2, -4}, {4, -2}, {-2, 4}, {-4, 2}, {2, 4}, {4, 2}}},
    {{{-4, -4}, {-4, 4}, {4, -4}, {4, 4}}},
};

// Samples of a 16-bit buffer relative to one pixel.
class Neighbourhood
{
  public:
    Neighbourhood(const dng_pixel_buffer& buffer, int32 row, int32 col)
        : fBuffer(buffer), fRow(row), fCol(col)
    {
    }
    int32 V(int32 dr, int32 dc) const
    {
        return *fBuffer.ConstPixel_uint16(fRow + dr, fCol + dc);
    }
    int32 Diff(const Term& t) const
    {
        const int32 d = V(t.r1, t.c1) - V(t.r2, t.c2);
        return t.weight * (d < 0 ? -d : d);
    }

  private:
    const dng_pixel_buffer& fBuffer;
    int32 fRow;
    int32 fCol;
};

// Averages the estimates of every direction whose gradient is within half
// again of the smallest one. `detail` is added twice to the estimates that
// carry it.
int64 ChooseDirections(const Neighbourhood& n, const std::vector<Direction>& directions,
                       int64 detail)
{
    uint64 gradients[8];
    uint64 smallest = ~uint64(0);
    for (size_t d = 0; d < directions.size(); ++d)
    {
        uint64 g = 0;
        for (const Term& term : directions[d].gradient)
            g += (uint64)n.Diff(term);
        gradients[d] = g;
        smallest = std::min(smallest, g);
    }

    const uint64 threshold = smallest + smallest / 2;
    int64 sum = 0;
    int64 count = 0;
    for (size_t d = 0; d < directions.size(); ++d)
    {
        if (gradients[d] > threshold)
            continue;
        const Direction& dir = directions[d];
        sum += n.V(dir.er1, dir.ec1) + n.V(dir.er2, dir.ec2);
        if (dir.addDetail)
            sum += 2 * detail;
        ++count;
    }
    if (count == 0)
        count = 1;
    return (sum + count) / (2 * count);
}

dng_rect Grow(const dng_rect& area, int32 margin)
{
    return dng_rect(SafeInt32Sub(area.t, margin), SafeInt32Sub(area.l, margin),
                    SafeAdd(area.b, margin), SafeAdd(area.r, margin));
}

bool Contains(const dng_rect& r, int32 row, int32 col)
{
    return row >= r.t && row < r.b && col >= r.l && col < r.r;
}

// A rectangle whose construction overflows fails the way dng_rect's checked
// constructor does.
dng_rect CheckedRect(int64 t, int64 l, int64 b, int64 r)
{
    auto fits = [](int64 x) { return x >= INT32_MIN && x <= INT32_MAX; };
    if (!fits(t) || !fits(l) || !fits(b) || !fits(r))
        ThrowProgramError("Overflow in dng_rect constructor");
    return dng_rect((int32)t, (int32)l, (int32)b, (int32)r);
}

void CheckMosaicBuffer(uint32 imagePlanes, uint32 bufferPixelType)
{
    if (imagePlanes != 1 || bufferPixelType != kPixelType16)
        ThrowBadFormat();
}

} // namespace

// ---------------------------------------------------------------------------

void dng_bad_pixel_set::Sort()
{
    std::sort(fBadPoints.begin(), fBadPoints.end(), [](const dng_point& a, const dng_point& b) {
        return a.v < b.v || (a.v == b.v && a.h < b.h);
    });
    std::sort(fBadRects.begin(), fBadRects.end(), [](const dng_rect& a, const dng_rect& b) {
        if (a.t != b.t)
            return a.t < b.t;
        if (a.l != b.l)
            return a.l < b.l;
        if (a.b != b.b)
            return a.b < b.b;
        return a.r < b.r;
    });
}

bool dng_bad_pixel_set::IsPointBad(int32 row, int32 col) const
{
    return std::binary_search(fBadPoints.begin(), fBadPoints.end(), dng_point(row, col),
                              [](const dng_point& a, const dng_point& b) {
                                  return a.v < b.v || (a.v == b.v && a.h < b.h);
                              });
}

bool dng_bad_pixel_set::IsPointInRect(int32 row, int32 col) const
{
    for (const dng_rect& r : fBadRects)
        if (Contains(r, row, col))
            return true;
    return false;
}

// ---------------------------------------------------------------------------

dng_opcode_FixBadPixelsConstant::dng_opcode_FixBadPixelsConstant(uint32 constant,
                                                                 uint32 bayerPhase)
    : dng_filter_opcode(dngOpcode_FixBadPixelsConstant, kOpcodeVersion_1_3, 0),
      fConstant(constant), fBayerPhase(bayerPhase)
{
}

dng_opcode_FixBadPixelsConstant::dng_opcode_FixBadPixelsConstant(dng_stream& stream)
    : dng_filter_opcode(dngOpcode_FixBadPixelsConstant, stream, "FixBadPixelsConstant")
{
    if (stream.Get_uint32() != 8)
        ThrowBadFormat();
    fConstant = stream.Get_uint32();
    fBayerPhase = stream.Get_uint32();
}

void dng_opcode_FixBadPixelsConstant::WriteParameters(dng_stream& stream)
{
    stream.Put_uint32(8);
    stream.Put_uint32(fConstant);
    stream.Put_uint32(fBayerPhase);
}

dng_point dng_opcode_FixBadPixelsConstant::SourceRepeat()
{
    return dng_point(2, 2);
}

dng_rect dng_opcode_FixBadPixelsConstant::SourceArea(const dng_rect& dstArea, const dng_rect&)
{
    return Grow(dstArea, 2);
}

void dng_opcode_FixBadPixelsConstant::Prepare(dng_opcode_negative_state&, uint32,
                                              const dng_point&, const dng_rect&,
                                              uint32 imagePlanes, uint32 bufferPixelType,
                                              dng_memory_allocator&)
{
    CheckMosaicBuffer(imagePlanes, bufferPixelType);
}

void dng_opcode_FixBadPixelsConstant::ProcessArea(dng_opcode_negative_state&, uint32,
                                                  dng_pixel_buffer& srcBuffer,
                                                  dng_pixel_buffer& dstBuffer,
                                                  const dng_rect& dstArea, const dng_rect&)
{
    dstBuffer.CopyArea(srcBuffer, dstArea, 0, dstBuffer.fPlanes);

    const uint16 constant = (uint16)fConstant;
    const uint32 phaseBias = fBayerPhase + fBayerPhase / 2;

    for (int32 row = dstArea.t; row < dstArea.b; ++row)
    {
        for (int32 col = dstArea.l; col < dstArea.r; ++col)
        {
            if (*srcBuffer.ConstPixel_uint16(row, col) != constant)
                continue;

            const bool diagonal = (((uint32)row + (uint32)col + phaseBias) & 1) == 0;
            static const Offset kDiagonal[4] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            static const Offset kAxial[4] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
            const Offset* offsets = diagonal ? kDiagonal : kAxial;

            uint32 sum = 0;
            uint32 count = 0;
            for (uint32 index = 0; index < 4; ++index)
            {
                const uint16 value =
                    *srcBuffer.ConstPixel_uint16(row + offsets[index].r, col + offsets[index].c);
                if (value == constant)
                    continue;
                sum += value;
                ++count;
            }
            if (count)
                *dstBuffer.DirtyPixel_uint16(row, col) = (uint16)((sum + count / 2) / count);
        }
    }
}

// ---------------------------------------------------------------------------

dng_opcode_FixBadPixelsList::dng_opcode_FixBadPixelsList(
    std::unique_ptr<dng_bad_pixel_set>& badPixels, uint32 bayerPhase)
    : dng_filter_opcode(dngOpcode_FixBadPixelsList, kOpcodeVersion_1_3, 0),
      fBadPixels(std::move(badPixels)), fBayerPhase(bayerPhase)
{
    if (!fBadPixels)
        fBadPixels.reset(new dng_bad_pixel_set);
    fBadPixels->Sort();
}

dng_opcode_FixBadPixelsList::dng_opcode_FixBadPixelsList(dng_stream& stream)
    : dng_filter_opcode(dngOpcode_FixBadPixelsList, stream, "FixBadPixelsList"),
      fBadPixels(new dng_bad_pixel_set)
{
    const uint32 byteCount = stream.Get_uint32();
    fBayerPhase = stream.Get_uint32();
    const uint32 pointCount = stream.Get_uint32();
    const uint32 rectCount = stream.Get_uint32();

    const uint32 expected = SafeAdd(SafeAdd(12u, SafeUnsignedMult(pointCount, 8)),
                                    SafeUnsignedMult(rectCount, 16));
    if (byteCount != expected)
        ThrowBadFormat();

    CheckStreamHolds(stream, (uint64)byteCount - 12);

    for (uint32 index = 0; index < pointCount; ++index)
    {
        const int32 row = (int32)stream.Get_uint32();
        const int32 col = (int32)stream.Get_uint32();
        fBadPixels->AddPoint(dng_point(row, col));
    }
    for (uint32 index = 0; index < rectCount; ++index)
    {
        dng_rect r;
        r.t = (int32)stream.Get_uint32();
        r.l = (int32)stream.Get_uint32();
        r.b = (int32)stream.Get_uint32();
        r.r = (int32)stream.Get_uint32();
        fBadPixels->AddRect(r);
    }

    fBadPixels->Sort();
}

void dng_opcode_FixBadPixelsList::WriteParameters(dng_stream& stream)
{
    const uint32 points = fBadPixels->PointCount();
    const uint32 rects = fBadPixels->RectCount();
    stream.Put_uint32(
        SafeAdd(SafeAdd(12u, SafeUnsignedMult(points, 8)), SafeUnsignedMult(rects, 16)));
    stream.Put_uint32(fBayerPhase);
    stream.Put_uint32(points);
    stream.Put_uint32(rects);
    for (uint32 index = 0; index < points; ++index)
    {
        stream.Put_uint32((uint32)fBadPixels->Point(index).v);
        stream.Put_uint32((uint32)fBadPixels->Point(index).h);
    }
    for (uint32 index = 0; index < rects; ++index)
    {
        const dng_rect& r = fBadPixels->Rect(index);
        stream.Put_uint32((uint32)r.t);
        stream.Put_uint32((uint32)r.l);
        stream.Put_uint32((uint32)r.b);
        stream.Put_uint32((uint32)r.r);
    }
}

dng_point dng_opcode_FixBadPixelsList::SourceRepeat()
{
    return dng_point(2, 2);
}

dng_rect dng_opcode_FixBadPixelsList::SourceArea(const dng_rect& dstArea, const dng_rect&)
{
    int32 margin = 0;
    if (fBadPixels->RectCount())
        margin += 4;
    if (fBadPixels->PointCount())
        margin += 2;
    return Grow(dstArea, margin);
}

void dng_opcode_FixBadPixelsList::Prepare(dng_opcode_negative_state&, uint32, const dng_point&,
                                          const dng_rect&, uint32 imagePlanes,
                                          uint32 bufferPixelType, dng_memory_allocator&)
{
    CheckMosaicBuffer(imagePlanes, bufferPixelType);
}

bool dng_opcode_FixBadPixelsList::IsDiagonalSite(int32 row, int32 col) const
{
    return (((uint32)row + (uint32)col + fBayerPhase + fBayerPhase / 2) & 1) == 0;
}

bool dng_opcode_FixBadPixelsList::NoBadNeighbour(uint32 index, uint32 radius) const
{
    const dng_point& p = fBadPixels->Point(index);
    const int64 r = radius;

    for (uint32 j = index; j-- > 0;)
    {
        const dng_point& q = fBadPixels->Point(j);
        if (q.v < p.v - r)
            break;
        if (std::abs((int64)q.h - p.h) <= r)
            return false;
    }
    for (uint32 j = index + 1; j < fBadPixels->PointCount(); ++j)
    {
        const dng_point& q = fBadPixels->Point(j);
        if (q.v > p.v + r)
            break;
        if (std::abs((int64)q.h - p.h) <= r)
            return false;
    }

    const dng_rect square = CheckedRect(p.v - r, p.h - r, p.v + r + 1, p.h + r + 1);
    for (uint32 j = 0; j < fBadPixels->RectCount(); ++j)
        if ((square & fBadPixels->Rect(j)).NotEmpty())
            return false;

    return true;
}

void dng_opcode_FixBadPixelsList::InterpolateLonePoint(dng_pixel_buffer& buffer,
                                                       const dng_point& point)
{
    const Neighbourhood n(buffer, point.v, point.h);
    const bool diagonal = IsDiagonalSite(point.v, point.h);
    const int64 value = ChooseDirections(n, diagonal ? kLoneDiagonal : kLoneAxial, 0);
    *buffer.DirtyPixel_uint16(point.v, point.h) = (uint16)value;
}

void dng_opcode_FixBadPixelsList::InterpolateClusteredPoint(dng_pixel_buffer& buffer,
                                                            uint32 index,
                                                            const dng_rect& imageBounds)
{
    const dng_point& p = fBadPixels->Point(index);
    const bool diagonal = IsDiagonalSite(p.v, p.h);

    for (uint32 ring = 0; ring < 3; ++ring)
    {
        if (kRings[ring].diagonalOnly() && !diagonal)
            continue;

        uint32 sum = 0;
        uint32 count = 0;
        for (const Offset& o : kRings[ring].offsets)
        {
            const int32 row = SafeAdd(p.v, (int32)o.r);
            const int32 col = SafeAdd(p.h, (int32)o.c);
            if (!Contains(imageBounds, row, col) || fBadPixels->IsPointBad(row, col) ||
                fBadPixels->IsPointInRect(row, col))
                continue;
            sum += *buffer.ConstPixel_uint16(row, col);
            ++count;
        }
        if (count)
        {
            *buffer.DirtyPixel_uint16(p.v, p.h) = (uint16)((sum + count / 2) / count);
            return;
        }
    }
}

void dng_opcode_FixBadPixelsList::InterpolateClusteredRect(dng_pixel_buffer& buffer,
                                                           const dng_rect& area,
                                                           const dng_rect& imageBounds)
{
    for (int32 row = area.t; row < area.b; ++row)
    {
        for (int32 col = area.l; col < area.r; ++col)
        {
            const bool diagonal = IsDiagonalSite(row, col);
            for (const Ring& ring : kRings)
            {
                if (ring.diagonalOnly() && !diagonal)
                    continue;

                uint32 sum = 0;
                uint32 count = 0;
                for (const Offset& o : ring.offsets)
                {
                    const int32 r = SafeAdd(row, (int32)o.r);
                    const int32 c = SafeAdd(col, (int32)o.c);
                    if (!Contains(imageBounds, r, c) || fBadPixels->IsPointInRect(r, c))
                        continue;
                    sum += *buffer.ConstPixel_uint16(r, c);
                    ++count;
                }
                if (count)
                {
                    *buffer.DirtyPixel_uint16(row, col) = (uint16)((sum + count / 2) / count);
                    break;
                }
            }
        }
    }
}

void dng_opcode_FixBadPixelsList::InterpolateSingleColumn(dng_pixel_buffer& buffer,
                                                          const dng_rect& area)
{
    const int32 col = area.l;
    for (int32 row = area.t; row < area.b; ++row)
    {
        const Neighbourhood n(buffer, row, col);
        int64 lo;
        int64 hi;
        int64 value;

        if (!IsDiagonalSite(row, col))
        {
            lo = std::min(n.V(0, -2), n.V(0, 2));
            hi = std::max(n.V(0, -2), n.V(0, 2));
            value = ChooseDirections(n, kColumnAxial, 0);
        }
        else
        {
            const int64 corners = n.V(-2, -2) + n.V(-2, 2) + n.V(2, -2) + n.V(2, 2);
            const int64 sides = n.V(0, -2) + n.V(0, 2);
            const int64 above = n.V(-3, -3) + n.V(-3, -1) + n.V(-3, 1) + n.V(-3, 3);
            const int64 below = n.V(3, -3) + n.V(3, -1) + n.V(3, 1) + n.V(3, 3);
            const int64 near = n.V(-1, -3) + n.V(-1, -1) + n.V(-1, 1) + n.V(-1, 3) + n.V(1, -3) +
                               n.V(1, -1) + n.V(1, 1) + n.V(1, 3);
            const int64 sum = 4 * corners + 8 * sides - above - below - 3 * near + 16;
            // Floor division by 32 (an arithmetic shift of a signed value).
            const int64 a = sum >= 0 ? sum / 32 : -((-sum + 31) / 32);

            const int64 d[4] = {n.V(-1, -1), n.V(-1, 1), n.V(1, -1), n.V(1, 1)};
            const int64 dMin = std::min(std::min(d[0], d[1]), std::min(d[2], d[3]));
            const int64 dMax = std::max(std::max(d[0], d[1]), std::max(d[2], d[3]));
            lo = std::clamp<int64>(a + dMin, 0, 65535);
            hi = std::clamp<int64>(a + dMax, 0, 65535);
            value = ChooseDirections(n, kColumnDiagonal, a);
        }

        *buffer.DirtyPixel_uint16(row, col) = (uint16)std::clamp(value, lo, hi);
    }
}

void dng_opcode_FixBadPixelsList::InterpolateSingleRow(dng_pixel_buffer& buffer,
                                                       const dng_rect& area)
{
    dng_pixel_buffer transposed(buffer);
    transposed.fArea = CheckedRect(buffer.fArea.l, buffer.fArea.t, buffer.fArea.r,
                                   buffer.fArea.b);
    std::swap(transposed.fRowStep, transposed.fColStep);

    const dng_rect transposedArea = CheckedRect(area.l, area.t, area.r, area.b);
    InterpolateSingleColumn(transposed, transposedArea);
}

void dng_opcode_FixBadPixelsList::ProcessArea(dng_opcode_negative_state&, uint32,
                                              dng_pixel_buffer& srcBuffer,
                                              dng_pixel_buffer& dstBuffer,
                                              const dng_rect& dstArea,
                                              const dng_rect& imageBounds)
{
    const uint32 pointCount = fBadPixels->PointCount();
    const uint32 rectCount = fBadPixels->RectCount();

    if (pointCount)
    {
        const dng_rect window = rectCount ? Grow(dstArea, 4) : dstArea;
        bool repaired = false;

        for (uint32 index = 0; index < pointCount; ++index)
        {
            const dng_point& p = fBadPixels->Point(index);
            if (!Contains(window, p.v, p.h))
                continue;

            const bool inside = (int64)p.v >= (int64)imageBounds.t + 2 &&
                                (int64)p.h >= (int64)imageBounds.l + 2 &&
                                (int64)p.v < (int64)imageBounds.b - 2 &&
                                (int64)p.h < (int64)imageBounds.r - 2;
            if (inside && NoBadNeighbour(index, 2))
                InterpolateLonePoint(srcBuffer, p);
            else
                InterpolateClusteredPoint(srcBuffer, index, imageBounds);
            repaired = true;
        }

        // The margin outside the image repeats the edge, which may just
        // have been repaired.
        if (repaired && rectCount)
        {
            const dng_rect inside = imageBounds & srcBuffer.fArea;
            if (inside.NotEmpty() && inside != srcBuffer.fArea)
                srcBuffer.RepeatSubArea(inside, 2, 2);
        }
    }

    if (rectCount)
    {
        for (uint32 index = 0; index < rectCount; ++index)
        {
            const dng_rect& r = fBadPixels->Rect(index);
            const dng_rect e = r & dstArea;
            if (e.IsEmpty())
                continue;

            bool clustered = false;
            const dng_rect grown = CheckedRect((int64)r.t - 4, (int64)r.l - 4, (int64)r.b + 4,
                                               (int64)r.r + 4);
            for (uint32 other = 0; other < rectCount && !clustered; ++other)
                if (other != index && (grown & fBadPixels->Rect(other)).NotEmpty())
                    clustered = true;

            if (clustered)
                InterpolateClusteredRect(srcBuffer, e, imageBounds);
            else if ((int64)r.r == (int64)r.l + 1 && (int64)r.l >= (int64)imageBounds.l + 2 &&
                     (int64)r.r <= (int64)imageBounds.r - 2)
                InterpolateSingleColumn(srcBuffer, e);
            else if ((int64)r.b == (int64)r.t + 1 && (int64)r.t >= (int64)imageBounds.t + 2 &&
                     (int64)r.b <= (int64)imageBounds.b - 2)
                InterpolateSingleRow(srcBuffer, e);
            else
                InterpolateClusteredRect(srcBuffer, e, imageBounds);
        }
    }

    dstBuffer.CopyArea(srcBuffer, dstArea, 0, dstBuffer.fPlanes);
}
