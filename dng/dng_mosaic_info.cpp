#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"

#include <cstdlib>
#include <memory>

#include "dng/dng_bilinear.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_info.h"
#include "dng/dng_matrix.h"
#include "dng/dng_reference.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_shared.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_tile_iterator.h"
#include "dng/dng_utils.h"

namespace {

// PhotometricInterpretation of colour filter array data.
constexpr uint32 kPhotometricCFA = 32803;

// Sub-tiles of the full-size path stay this small so its buffers do.
constexpr int32 kMaxFullSizeSubTile = 128;

// The reduced path sizes tiles so one maps to about this many source rows
// and columns.
constexpr int32 kFastTileSource = 256;

inline int32 PositiveMod(int32 x, int32 m)
{
    const int32 r = x % m;
    return r < 0 ? r + m : r;
}

} // namespace

dng_mosaic_info::~dng_mosaic_info() = default;

void dng_mosaic_info::Parse(dng_host&, dng_stream&, dng_info& info)
{
    if (info.fMainIndex < 0 || (size_t)info.fMainIndex >= info.fIFD.size() ||
        !info.fIFD[(size_t)info.fMainIndex])
        ThrowBadFormat();
    const dng_ifd& ifd = *info.fIFD[(size_t)info.fMainIndex];

    if (ifd.fPhotometricInterpretation != kPhotometricCFA)
        return;

    if (ifd.fCFARepeatPatternRows < 1 || ifd.fCFARepeatPatternRows > kMaxCFAPattern)
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid fCFAPatternSize.v");
    if (ifd.fCFARepeatPatternCols < 1 || ifd.fCFARepeatPatternCols > kMaxCFAPattern)
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid fCFAPatternSize.h");

    // The plane colours are copied into a four-entry array; a count beyond
    // it (or none) cannot describe a mosaic.
    const uint32 planes = info.fShared ? info.fShared->fCameraProfile.fColorPlanes : 0;
    if (planes < 1 || planes > kMaxColorPlanes)
        ThrowBadFormat();

    fCFAPatternSize = dng_point((int32)ifd.fCFARepeatPatternRows,
                                (int32)ifd.fCFARepeatPatternCols);
    for (uint32 r = 0; r < ifd.fCFARepeatPatternRows; r++)
        for (uint32 c = 0; c < ifd.fCFARepeatPatternCols; c++)
            fCFAPattern[r][c] = ifd.fCFAPattern[r][c];

    fColorPlanes = planes;
    for (uint32 p = 0; p < planes; p++)
        fCFAPlaneColor[p] = ifd.fCFAPlaneColor[p];

    fCFALayout = ifd.fCFALayout;
    fBayerGreenSplit = ifd.fBayerGreenSplit;
}

void dng_mosaic_info::PostParse(dng_host&, dng_negative& negative)
{
    const dng_image* stage2 = negative.Stage2Image();
    PostParse(stage2 ? stage2->Size() : dng_point(), negative.DefaultCropSizeV().As_real64(),
              negative.DefaultCropSizeH().As_real64(), negative.fDefaultScaleH.As_real64(),
              negative.fDefaultScaleV.As_real64());
}

void dng_mosaic_info::PostParse(const dng_point& stage2Size, real64 defaultCropSizeV,
                                real64 defaultCropSizeH, real64 defaultScaleH,
                                real64 defaultScaleV)
{
    fStage2Size = stage2Size;
    fDefaultCropPixels.v = Round_int32(defaultCropSizeV);
    fDefaultCropPixels.h = Round_int32(defaultCropSizeH);
    fPixelAspect = defaultScaleH / defaultScaleV;
}

bool dng_mosaic_info::SetFourColorBayer()
{
    if (fCFAPatternSize != dng_point(2, 2) || fColorPlanes != 3)
        return false;

    const uint8 green = fCFAPlaneColor[1];
    const bool mainDiagonal = fCFAPattern[0][0] == green && fCFAPattern[1][1] == green;
    const bool otherDiagonal = fCFAPattern[0][1] == green && fCFAPattern[1][0] == green;
    if (!mainDiagonal && !otherDiagonal)
        return false;

    uint8 color4 = 0;
    while (color4 == fCFAPlaneColor[0] || color4 == fCFAPlaneColor[1] ||
           color4 == fCFAPlaneColor[2])
        color4++;

    // The green that shares a column with the first colour becomes the
    // fourth colour.
    const uint8 first = fCFAPlaneColor[0];
    int32 row = -1;
    int32 col = -1;
    if (fCFAPattern[0][0] == first)
        row = 1, col = 0;
    else if (fCFAPattern[0][1] == first)
        row = 1, col = 1;
    else if (fCFAPattern[1][0] == first)
        row = 0, col = 0;
    else if (fCFAPattern[1][1] == first)
        row = 0, col = 1;
    if (row < 0 || fCFAPattern[row][col] != green)
        return false;

    fCFAPlaneColor[3] = color4;
    fColorPlanes = 4;
    fCFAPattern[row][col] = color4;
    return true;
}

dng_point dng_mosaic_info::LayoutScale() const
{
    switch (fCFALayout)
    {
        case 2:
        case 3:
            return dng_point(2, 1);
        case 4:
        case 5:
            return dng_point(1, 2);
        default:
            return dng_point(1, 1);
    }
}

uint32 dng_mosaic_info::ReducedCropSize(const dng_point& s) const
{
    if (s.v <= 0 || s.h <= 0)
        return 0;
    const int32 v = Max_int32(1, (fDefaultCropPixels.v + s.v / 2) / s.v);
    const int32 h = Max_int32(1, (fDefaultCropPixels.h + s.h / 2) / s.h);
    return (uint32)Max_int32(v, h);
}

bool dng_mosaic_info::DownScaleMeetsMinimum(const dng_point& downScale, uint32 minSize) const
{
    if (downScale.v > kMaxDownScale || downScale.h > kMaxDownScale || downScale.v <= 0 ||
        downScale.h <= 0)
        return false;
    return ReducedCropSize(downScale) >= minSize;
}

bool dng_mosaic_info::DownScaleCoversAllColors(const dng_point& downScale) const
{
    const int32 rows = fCFAPatternSize.v;
    const int32 cols = fCFAPatternSize.h;
    if (downScale.v >= rows && downScale.h >= cols)
        return true;

    const int32 blockRows = Min_int32(downScale.v, rows);
    const int32 blockCols = Min_int32(downScale.h, cols);
    const uint32 planes = Min_uint32(fColorPlanes, kMaxColorPlanes);

    for (int32 r0 = 0; r0 < rows; r0++)
        for (int32 c0 = 0; c0 < cols; c0++)
            for (uint32 p = 0; p < planes; p++)
            {
                bool found = false;
                for (int32 i = 0; i < blockRows && !found; i++)
                    for (int32 j = 0; j < blockCols && !found; j++)
                        found = fCFAPattern[(r0 + i) % rows][(c0 + j) % cols] ==
                                fCFAPlaneColor[p];
                if (!found)
                    return false;
            }
    return true;
}

dng_point dng_mosaic_info::ChooseDownScale(uint32 minSize, uint32 prefSize, real64 cropFactor)
{
    if (prefSize == 0 || fCFAPatternSize == dng_point(0, 0))
        return dng_point(1, 1);

    const uint32 minScaled = Floor_uint32((real64)minSize / cropFactor + 0.5);
    const uint32 prefScaled = Floor_uint32((real64)prefSize / cropFactor + 0.5);
    const int64 target = (int64)Max_uint32(minScaled, prefScaled);

    const int64 fullSize = Max_int32(fDefaultCropPixels.v ? fDefaultCropPixels.v : 1,
                                     fDefaultCropPixels.h ? fDefaultCropPixels.h : 1);

    dng_point step(1, 1);
    // Capped before rounding so a degenerate aspect cannot overflow.
    if (fPixelAspect < 5.0 / 9.0)
        step.h = Round_int32(Min_real64(1.0 / fPixelAspect, 4.0));
    if (fPixelAspect > 1.8)
        step.v = (int32)Min_real64(std::floor(fPixelAspect + 0.5), 4.0);

    auto nextCovering = [this, &step](dng_point s) {
        while (!DownScaleCoversAllColors(s))
            s = s + step;
        return s;
    };
    auto distance = [this, target](const dng_point& s) {
        return std::llabs((int64)ReducedCropSize(s) - target);
    };

    dng_point best = nextCovering(step);
    if (!DownScaleMeetsMinimum(best, minScaled))
        return dng_point(1, 1);
    if (distance(best) > std::llabs(fullSize - target))
        return dng_point(1, 1);

    while (true)
    {
        const dng_point candidate = nextCovering(best + step);
        if (!DownScaleMeetsMinimum(candidate, minScaled))
            break;
        if (distance(candidate) > distance(best))
            break;
        best = candidate;
    }
    return best;
}

dng_point dng_mosaic_info::DownScaledSize(const dng_point& downScale) const
{
    if (downScale == dng_point(1, 1))
    {
        const dng_point scale = LayoutScale();
        return dng_point(fStage2Size.v * scale.v, fStage2Size.h * scale.h);
    }
    // Non-positive factors are meaningless; they get the "too large" answer
    // rather than a division by zero.
    if (downScale.v > kMaxDownScale || downScale.h > kMaxDownScale || downScale.v <= 0 ||
        downScale.h <= 0)
        return dng_point(0, 0);
    return dng_point(Max_int32(1, (fStage2Size.v + downScale.v / 2) / downScale.v),
                     Max_int32(1, (fStage2Size.h + downScale.h / 2) / downScale.h));
}

bool dng_mosaic_info::AllowsPreservedBlack() const
{
    return false;
}

void dng_mosaic_info::Interpolate(dng_host& host, dng_negative&, const dng_image& srcImage,
                                  dng_image& dstImage, const dng_point& downScale,
                                  uint32 srcPlane, dng_matrix* scaleTransforms)
{
    Interpolate(host, srcImage, dstImage, downScale, srcPlane, scaleTransforms);
}

void dng_mosaic_info::Interpolate(dng_host& host, const dng_image& srcImage,
                                  dng_image& dstImage, const dng_point& downScale,
                                  uint32 srcPlane, dng_matrix* scaleTransforms)
{
    const bool full = downScale == dng_point(1, 1);
    if (scaleTransforms && !full)
    {
        for (uint32 p = 0; p < dstImage.Planes(); p++)
        {
            dng_matrix m(3, 3);
            m[0][0] = 1.0 / downScale.v;
            m[1][1] = 1.0 / downScale.h;
            m[2][2] = 1.0;
            scaleTransforms[p] = m;
        }
    }
    if (full)
        InterpolateFullSize(host, srcImage, dstImage, srcPlane);
    else
        InterpolateDownScaled(host, srcImage, dstImage, downScale, srcPlane);
}

void dng_mosaic_info::InterpolateDownScaled(dng_host& host, dng_negative&,
                                            const dng_image& srcImage, dng_image& dstImage,
                                            const dng_point& downScale, uint32 srcPlane)
{
    InterpolateDownScaled(host, srcImage, dstImage, downScale, srcPlane);
}

void dng_mosaic_info::InterpolateDownScaled(dng_host& host, const dng_image& srcImage,
                                            dng_image& dstImage, const dng_point& downScale,
                                            uint32 srcPlane)
{
    dng_fast_interpolator task(*this, srcImage, dstImage, downScale, srcPlane);
    host.RunAreaTask(task, dstImage.Bounds(), nullptr);
}

void dng_mosaic_info::InterpolateFullSize(dng_host& host, dng_negative&,
                                          const dng_image& srcImage, dng_image& dstImage,
                                          uint32 srcPlane)
{
    InterpolateFullSize(host, srcImage, dstImage, srcPlane);
}

void dng_mosaic_info::InterpolateFullSize(dng_host& host, const dng_image& srcImage,
                                          dng_image& dstImage, uint32 srcPlane)
{
    const uint32 srcType = srcImage.PixelType();
    const uint32 dstType = dstImage.PixelType();
    const bool int16Path = dstType == ttShort;
    // The row routines read and write one sample type.
    if ((int16Path && srcType != ttShort) || (!int16Path && (dstType != ttFloat ||
                                                             srcType != ttFloat)))
        Throw_dng_error(dng_error_not_yet_implemented);

    const int32 patRows = fCFAPatternSize.v;
    const int32 patCols = fCFAPatternSize.h;
    if (patRows < 1 || patRows > (int32)kMaxCFAPattern || patCols < 1 ||
        patCols > (int32)kMaxCFAPattern)
        ThrowBadFormat();

    const dng_point scale = LayoutScale();
    const uint32 shiftV = (uint32)(scale.v - 1);
    const uint32 shiftH = (uint32)(scale.h - 1);

    const dng_rect repeating = dstImage.RepeatingTile();
    const dng_point subTile(Min_int32(repeating.IsEmpty() ? kMaxFullSizeSubTile
                                                          : (int32)repeating.H(),
                                      kMaxFullSizeSubTile),
                            Min_int32(repeating.IsEmpty() ? kMaxFullSizeSubTile
                                                          : (int32)repeating.W(),
                                      kMaxFullSizeSubTile));

    const dng_point srcSize((subTile.v >> shiftV) + 2 * patRows,
                            (subTile.h >> shiftH) + 2 * patCols);
    const uint32 planes = Min_uint32(fColorPlanes, dstImage.Planes());

    std::unique_ptr<dng_memory_block> srcMemory(
        host.Allocate(ComputeBufferSize(srcType, srcSize, 1, true)));
    std::unique_ptr<dng_memory_block> dstMemory(
        host.Allocate(ComputeBufferSize(dstType, subTile, planes, true)));

    // Steps stay those of the largest area so the kernel offsets hold for
    // every (smaller) sub-tile.
    const dng_pixel_buffer srcLayout(dng_rect(srcSize), srcPlane, 1, srcType,
                                     pc_row_interleaved_padded, srcMemory->Buffer());
    const dng_pixel_buffer dstLayout(dng_rect(subTile), 0, planes, dstType,
                                     pc_row_interleaved_padded, dstMemory->Buffer());

    std::unique_ptr<dng_bilinear_kernel_set> kernels[kMaxColorPlanes];
    for (uint32 p = 0; p < planes; p++)
    {
        kernels[p] = std::make_unique<dng_bilinear_kernel_set>();
        kernels[p]->Build(*this, p, srcLayout.fRowStep, srcLayout.fColStep);
    }

    dng_tile_iterator tiles(dstImage, dstImage.Bounds());
    dng_rect tile;
    while (tiles.GetOneTile(tile))
    {
        dng_tile_iterator subTiles(subTile, tile);
        dng_rect area;
        while (subTiles.GetOneTile(area))
        {
            host.SniffForAbort();

            const dng_rect srcArea((area.t >> shiftV) - patRows, (area.l >> shiftH) - patCols,
                                   (area.b >> shiftV) + patRows, (area.r >> shiftH) + patCols);

            dng_pixel_buffer srcBuffer = srcLayout;
            srcBuffer.fArea = srcArea;
            srcImage.Get(srcBuffer, edge_repeat, (uint32)patRows, (uint32)patCols);

            dng_pixel_buffer dstBuffer = dstLayout;
            dstBuffer.fArea = area;

            const uint32 count = area.W();
            for (int32 row = area.t; row < area.b; row++)
            {
                const int32 srcRow = row >> shiftV;
                for (uint32 p = 0; p < planes; p++)
                {
                    const dng_bilinear_kernel_set& k = *kernels[p];
                    const uint32 rowPhase = (uint32)PositiveMod(row, (int32)k.PatRows);
                    const uint32 colPhase = (uint32)PositiveMod(area.l, (int32)k.PatCols);
                    if (int16Path)
                        gDNGSuite.InterpolateRow16(
                            srcBuffer.ConstPixel_uint16(srcRow, area.l >> shiftH, srcPlane),
                            dstBuffer.DirtyPixel_uint16(row, area.l, p), count, colPhase,
                            k.PatCols, k.Counts[rowPhase], k.Offsets[rowPhase],
                            k.Weights16[rowPhase], shiftH);
                    else
                        gDNGSuite.InterpolateRow32(
                            srcBuffer.ConstPixel_real32(srcRow, area.l >> shiftH, srcPlane),
                            dstBuffer.DirtyPixel_real32(row, area.l, p), count, colPhase,
                            k.PatCols, k.Counts[rowPhase], k.Offsets[rowPhase],
                            k.Weights32[rowPhase], shiftH);
                }
            }
            dstImage.Put(dstBuffer);
        }
    }
}

// ---------------------------------------------------------------------------

dng_fast_interpolator::dng_fast_interpolator(const dng_mosaic_info& info,
                                             const dng_image& srcImage, dng_image& dstImage,
                                             const dng_point& downScale, uint32 srcPlane)
    : dng_filter_task("dng_fast_interpolator", srcImage, dstImage), fInfo(info),
      fFactor(downScale)
{
    const dng_point pattern = info.fCFAPatternSize;
    if (downScale.v <= 0 || downScale.h <= 0 || pattern.v < 1 ||
        pattern.v > (int32)dng_mosaic_info::kMaxCFAPattern || pattern.h < 1 ||
        pattern.h > (int32)dng_mosaic_info::kMaxCFAPattern)
        Throw_dng_error(dng_error_unknown);

    fSrcPlane = srcPlane;
    fSrcPlanes = 1;
    fSrcPixelType = ttShort;
    fDstPixelType = ttShort;
    fSrcRepeat = pattern;
    fUnitCell = pattern;
    fMaxTileSize = dng_point(Max_int32(pattern.v, kFastTileSource / downScale.v),
                             Max_int32(pattern.h, kFastTileSource / downScale.h));

    const uint32 planes = Min_uint32(info.fColorPlanes, dng_mosaic_info::kMaxColorPlanes);
    for (uint32 r = 0; r < dng_mosaic_info::kMaxCFAPattern; r++)
        for (uint32 c = 0; c < dng_mosaic_info::kMaxCFAPattern; c++)
        {
            fCellPlane[r][c] = kNoPlane;
            for (uint32 k = 0; k < planes; k++)
                if (info.fCFAPlaneColor[k] == info.fCFAPattern[r][c])
                {
                    fCellPlane[r][c] = k;
                    break;
                }
        }
}

dng_rect dng_fast_interpolator::SrcArea(const dng_rect& dstArea)
{
    auto mul = [](int32 a, int32 b) -> int32 {
        const int64 p = (int64)a * (int64)b;
        if (p < INT32_MIN || p > INT32_MAX)
            Throw_dng_error(dng_error_unknown, nullptr, "Overflow in dng_rect constructor");
        return (int32)p;
    };
    return dng_rect(mul(dstArea.t, fFactor.v), mul(dstArea.l, fFactor.h),
                    mul(dstArea.b, fFactor.v), mul(dstArea.r, fFactor.h));
}

void dng_fast_interpolator::ProcessArea(uint32, dng_pixel_buffer& srcBuffer,
                                        dng_pixel_buffer& dstBuffer)
{
    const dng_rect& dstArea = dstBuffer.fArea;
    const int32 patRows = fInfo.fCFAPatternSize.v;
    const int32 patCols = fInfo.fCFAPatternSize.h;
    const uint32 planes = Min_uint32(Min_uint32(fInfo.fColorPlanes, dstBuffer.fPlanes),
                                     dng_mosaic_info::kMaxColorPlanes);

    for (int32 dRow = dstArea.t; dRow < dstArea.b; dRow++)
    {
        for (int32 dCol = dstArea.l; dCol < dstArea.r; dCol++)
        {
            uint32 sum[dng_mosaic_info::kMaxColorPlanes] = {};
            uint32 count[dng_mosaic_info::kMaxColorPlanes] = {};

            const int32 sRow0 = dRow * fFactor.v;
            const int32 sCol0 = dCol * fFactor.h;
            for (int32 i = 0; i < fFactor.v; i++)
            {
                const int32 sRow = sRow0 + i;
                const uint32* cells = fCellPlane[PositiveMod(sRow, patRows)];
                const uint16* s = srcBuffer.ConstPixel_uint16(sRow, sCol0, fSrcPlane);
                int32 cellCol = PositiveMod(sCol0, patCols);
                for (int32 j = 0; j < fFactor.h; j++)
                {
                    const uint32 k = cells[cellCol];
                    if (k < planes)
                    {
                        sum[k] += s[(ptrdiff_t)j * srcBuffer.fColStep];
                        count[k]++;
                    }
                    if (++cellCol == patCols)
                        cellCol = 0;
                }
            }

            for (uint32 k = 0; k < planes; k++)
            {
                const uint32 n = count[k] ? count[k] : 1;
                *dstBuffer.DirtyPixel_uint16(dRow, dCol, k) = (uint16)((sum[k] + n / 2) / n);
            }
        }
    }
}
