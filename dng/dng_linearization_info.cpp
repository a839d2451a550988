#include "dng/dng_linearization_info.h"

#include <cmath>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_ifd.h"
#include "dng/dng_image.h"
#include "dng/dng_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_rational.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_utils.h"

namespace {

// Black values are rounded to the largest denominator for which the largest
// magnitude still fits the fixed-point range the writer uses for them.
constexpr real64 kBlackRoundingLimit = 1966080000.0;

uint32 BlockCount(const std::unique_ptr<dng_memory_block>& block, uint32 itemSize)
{
    return block ? block->LogicalSize() / itemSize : 0;
}

// Refuses a table that cannot lie inside the stream, before any allocation:
// a corrupt count must not make us reserve gigabytes.
void CheckTableInStream(dng_stream& stream, uint64 offset, uint32 count, uint32 itemSize)
{
    const uint64 bytes = (uint64)count * (uint64)itemSize;
    const uint64 length = stream.Length();
    if (offset > length || bytes > length - offset)
        Throw_dng_error(dng_error_end_of_file);
}

std::unique_ptr<dng_memory_block> ReadDeltas(dng_host& host, dng_stream& stream, uint32 type,
                                             uint32 count, uint64 offset)
{
    if (count == 0)
        return nullptr;
    const uint32 itemSize = Max_uint32(TagTypeSize(type), 1);
    CheckTableInStream(stream, offset, count, itemSize);
    std::unique_ptr<dng_memory_block> block(host.Allocate(SafeUnsignedMult(count, 8)));
    stream.SetReadPosition(offset);
    real64* deltas = block->Buffer_real64();
    for (uint32 j = 0; j < count; j++)
        deltas[j] = stream.TagValue_real64(type);
    return block;
}

} // namespace

dng_linearization_info::~dng_linearization_info() = default;

uint32 dng_linearization_info::DeltaHCount() const
{
    return BlockCount(fBlackLevelDeltaH, 8);
}

uint32 dng_linearization_info::DeltaVCount() const
{
    return BlockCount(fBlackLevelDeltaV, 8);
}

void dng_linearization_info::Parse(dng_host& host, dng_stream& stream, dng_info& info)
{
    if (info.fMainIndex < 0 || (size_t)info.fMainIndex >= info.fIFD.size() ||
        !info.fIFD[(size_t)info.fMainIndex])
        ThrowBadFormat();
    const dng_ifd& ifd = *info.fIFD[(size_t)info.fMainIndex];

    fActiveArea = ifd.fActiveArea;

    fMaskedAreaCount = Min_uint32(ifd.fMaskedAreaCount, kMaxMaskedAreas);
    for (uint32 j = 0; j < fMaskedAreaCount; j++)
        fMaskedArea[j] = ifd.fMaskedArea[j];

    fLinearizationTable.reset();
    if (ifd.fLinearizationTableCount != 0)
    {
        const uint32 count = ifd.fLinearizationTableCount;
        CheckTableInStream(stream, ifd.fLinearizationTableOffset, count, 2);
        fLinearizationTable.reset(host.Allocate(SafeUnsignedMult(count, 2)));
        stream.SetReadPosition(ifd.fLinearizationTableOffset);
        uint16* table = fLinearizationTable->Buffer_uint16();
        for (uint32 j = 0; j < count; j++)
            table[j] = stream.Get_uint16();
    }

    if (ifd.fBlackLevelRepeatRows < 1 || ifd.fBlackLevelRepeatRows > kMaxBlackPattern)
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid fBlackLevelRepeatRows");
    if (ifd.fBlackLevelRepeatCols < 1 || ifd.fBlackLevelRepeatCols > kMaxBlackPattern)
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid fBlackLevelRepeatCols");
    fBlackLevelRepeatRows = ifd.fBlackLevelRepeatRows;
    fBlackLevelRepeatCols = ifd.fBlackLevelRepeatCols;

    std::memcpy(fBlackLevel, ifd.fBlackLevel, sizeof(fBlackLevel));

    fBlackLevelDeltaH = ReadDeltas(host, stream, ifd.fBlackLevelDeltaHType,
                                   ifd.fBlackLevelDeltaHCount, ifd.fBlackLevelDeltaHOffset);
    fBlackLevelDeltaV = ReadDeltas(host, stream, ifd.fBlackLevelDeltaVType,
                                   ifd.fBlackLevelDeltaVCount, ifd.fBlackLevelDeltaVOffset);

    for (uint32 j = 0; j < kMaxPlanes; j++)
        fWhiteLevel[j] = ifd.fWhiteLevel[j];

    RoundBlackLevels();
}

void dng_linearization_info::PostParse(dng_host&, dng_negative& negative)
{
    // Without a stage 1 image there are no bounds to default to.
    if (const dng_image* stage1 = negative.Stage1Image())
        PostParse(stage1->Bounds());
}

void dng_linearization_info::PostParse(const dng_rect& stage1Bounds)
{
    if (fActiveArea.IsEmpty())
        fActiveArea = stage1Bounds;
}

void dng_linearization_info::RoundBlackLevels()
{
    const uint32 rows = Min_uint32(fBlackLevelRepeatRows, kMaxBlackPattern);
    const uint32 cols = Min_uint32(fBlackLevelRepeatCols, kMaxBlackPattern);

    real64 maxAbs = 0.0;
    for (uint32 r = 0; r < rows; r++)
        for (uint32 c = 0; c < cols; c++)
            for (uint32 p = 0; p < kMaxPlanes; p++)
                maxAbs = Max_real64(maxAbs, Abs_real64(fBlackLevel[r][c][p]));

    const uint32 countH = DeltaHCount();
    const uint32 countV = DeltaVCount();
    real64* deltaH = countH ? fBlackLevelDeltaH->Buffer_real64() : nullptr;
    real64* deltaV = countV ? fBlackLevelDeltaV->Buffer_real64() : nullptr;
    for (uint32 j = 0; j < countH; j++)
        maxAbs = Max_real64(maxAbs, Abs_real64(deltaH[j]));
    for (uint32 j = 0; j < countV; j++)
        maxAbs = Max_real64(maxAbs, Abs_real64(deltaV[j]));

    fBlackDenominator = 1;
    for (uint32 denominator = 256; denominator >= 2; denominator >>= 1)
    {
        if ((real64)denominator * maxAbs < kBlackRoundingLimit)
        {
            fBlackDenominator = denominator;
            break;
        }
    }

    for (uint32 r = 0; r < rows; r++)
        for (uint32 c = 0; c < cols; c++)
            for (uint32 p = 0; p < kMaxPlanes; p++)
            {
                dng_urational q;
                q.Set_real64(fBlackLevel[r][c][p], fBlackDenominator);
                fBlackLevel[r][c][p] = q.As_real64();
            }

    auto roundDeltas = [this](real64* deltas, uint32 count) {
        for (uint32 j = 0; j < count; j++)
        {
            dng_srational q;
            q.Set_real64(deltas[j], (int32)fBlackDenominator);
            deltas[j] = q.As_real64();
        }
    };
    roundDeltas(deltaH, countH);
    roundDeltas(deltaV, countV);
}

real64 dng_linearization_info::MaxBlackLevel(uint32 plane) const
{
    const uint32 rows = Min_uint32(fBlackLevelRepeatRows, kMaxBlackPattern);
    const uint32 cols = Min_uint32(fBlackLevelRepeatCols, kMaxBlackPattern);

    real64 colMax[kMaxBlackPattern] = {};
    real64 rowMax[kMaxBlackPattern] = {};

    const uint32 countH = DeltaHCount();
    if (countH)
    {
        if (cols == 0)
            Throw_dng_error(dng_error_unknown, nullptr,
                            "Bad fBlackLevelRepeatCols in dng_linearization_info::MaxBlackLevel");
        const real64* deltaH = fBlackLevelDeltaH->Buffer_real64();
        for (uint32 j = 0; j < countH; j++)
            colMax[j % cols] = j < cols ? deltaH[j] : Max_real64(colMax[j % cols], deltaH[j]);
    }

    const uint32 countV = DeltaVCount();
    if (countV)
    {
        if (rows == 0)
            Throw_dng_error(dng_error_unknown, nullptr,
                            "Bad fBlackLevelRepeatRows in dng_linearization_info::MaxBlackLevel");
        const real64* deltaV = fBlackLevelDeltaV->Buffer_real64();
        for (uint32 j = 0; j < countV; j++)
            rowMax[j % rows] = j < rows ? deltaV[j] : Max_real64(rowMax[j % rows], deltaV[j]);
    }

    if (rows == 0 || cols == 0)
        return 0.0;

    const uint32 p = Min_uint32(plane, kMaxPlanes - 1);
    real64 result = fBlackLevel[0][0][p] + colMax[0] + rowMax[0];
    for (uint32 r = 0; r < rows; r++)
        for (uint32 c = 0; c < cols; c++)
            result = Max_real64(result, fBlackLevel[r][c][p] + colMax[c] + rowMax[r]);
    return result;
}

uint16 dng_linearization_info::PreservedBlackLevel(uint32 planes, bool isMosaic) const
{
    real64 ratio = 0.0;
    planes = Min_uint32(planes, kMaxPlanes);
    for (uint32 p = 0; p < planes; p++)
    {
        const real64 black = MaxBlackLevel(p);
        const real64 white = fWhiteLevel[p];
        if (black > 0.0 && black < white)
            ratio = Max_real64(ratio, black / white);
    }
    ratio = Min_real64(ratio, 0.2);
    uint32 level = Floor_uint32(ratio * 65535.0 + 0.5);
    // Demosaicing needs some room below black for noise to stay
    // symmetric; 1028 is the least a mosaic keeps.
    if (isMosaic && level < 1029)
        level = 1028;
    return (uint16)level;
}

uint16 dng_linearization_info::ComputePreservedBlackLevel(dng_negative& negative,
                                                          uint32 planes) const
{
    return PreservedBlackLevel(planes, negative.GetMosaicInfo() != nullptr);
}

dng_urational dng_linearization_info::PatternBlack(uint32 row, uint32 col, uint32 plane) const
{
    if (row >= kMaxBlackPattern || col >= kMaxBlackPattern || plane >= kMaxPlanes)
        ThrowProgramError("Black pattern index out of range");
    dng_urational q;
    q.Set_real64(fBlackLevel[row][col][plane], fBlackDenominator);
    return q;
}

namespace
{

dng_srational DeltaAt(const dng_memory_block* table, uint32 count, uint32 index,
                      uint32 denominator)
{
    if (count == 0)
        return dng_srational(0, 1);
    if (index >= count)
        ThrowProgramError("Black level delta index out of range");
    dng_srational q;
    q.Set_real64(table->Buffer_real64()[index], (int32)denominator);
    return q;
}

} // namespace

dng_srational dng_linearization_info::RowDelta(uint32 row) const
{
    return DeltaAt(fBlackLevelDeltaV.get(), DeltaVCount(), row, fBlackDenominator);
}

dng_srational dng_linearization_info::ColumnDelta(uint32 col) const
{
    return DeltaAt(fBlackLevelDeltaH.get(), DeltaHCount(), col, fBlackDenominator);
}

void dng_linearization_info::Linearize(dng_host& host, dng_negative& negative,
                                       const dng_image& srcImage, dng_image& dstImage)
{
    dng_linearize_options options;
    options.fCanApplyBlackLevelsDuringRead = negative.CanApplyBlackLevelsDuringRead(host);
    options.fColorimetricReference = negative.ColorimetricReference();
    options.fIsMosaic = negative.GetMosaicInfo() != nullptr;
    options.fStage3BlackLevel = negative.fStage3BlackLevel;
    Linearize(host, options, srcImage, dstImage);
    negative.fStage3BlackLevel = options.fStage3BlackLevel;
}

void dng_linearization_info::Linearize(dng_host& host, dng_linearize_options& options,
                                       const dng_image& srcImage, dng_image& dstImage)
{
    if (options.fCanApplyBlackLevelsDuringRead && options.fColorimetricReference == 0 &&
        dstImage.PixelType() == ttShort)
        options.fStage3BlackLevel = PreservedBlackLevel(srcImage.Planes(), options.fIsMosaic);

    dng_linearize_image task(host, *this, options.fStage3BlackLevel,
                             !options.fCanApplyBlackLevelsDuringRead, srcImage, dstImage);
    host.RunAreaTask(task, fActiveArea, nullptr);
}

// ---------------------------------------------------------------------------

dng_linearize_plane::dng_linearize_plane(dng_host& host, dng_linearization_info& info,
                                         uint16 dstBlackLevel, bool forceClipBlackLevel,
                                         const dng_image& srcImage, dng_image& dstImage,
                                         uint32 plane)
    : fSrcImage(srcImage), fDstImage(dstImage), fPlane(plane), fActiveArea(info.fActiveArea),
      fSrcPixelType(srcImage.PixelType()), fDstPixelType(dstImage.PixelType()),
      fFloatMath(false), fScale(0.0f)
{
    const real64 B = dstBlackLevel;
    const real64 K = 65535.0 - B;

    const bool srcOK = fSrcPixelType == ttByte || fSrcPixelType == ttShort ||
                       fSrcPixelType == ttLong || fSrcPixelType == ttFloat;
    const bool dstOK = fDstPixelType == ttShort || fDstPixelType == ttFloat;
    if (!srcOK || !dstOK || (fSrcPixelType == ttFloat && fDstPixelType != ttFloat) ||
        plane >= dng_linearization_info::kMaxPlanes)
        Throw_dng_error(dng_error_unknown);

    fFloatMath = fSrcPixelType == ttLong || fDstPixelType == ttFloat;
    const bool smallSource = fSrcPixelType == ttByte || fSrcPixelType == ttShort;

    const real64 range = info.fWhiteLevel[plane] - info.MaxBlackLevel(plane);
    if (!(range > 0.0))
        ThrowBadFormat();
    const real64 scale = 1.0 / range;
    fScale = (real32)scale;

    const uint32 repeatRows = info.fBlackLevelRepeatRows;
    const uint32 repeatCols = info.fBlackLevelRepeatCols;
    if (repeatRows < 1 || repeatRows > dng_linearization_info::kMaxBlackPattern ||
        repeatCols < 1 || repeatCols > dng_linearization_info::kMaxBlackPattern)
        Throw_dng_error(dng_error_unknown);

    // Each delta belongs to one column (row) of the active area; any other
    // count would make the tables below index past the deltas or leave
    // columns without one.
    const uint32 countH = info.DeltaHCount();
    const uint32 countV = info.DeltaVCount();
    if ((countH && countH != fActiveArea.W()) || (countV && countV != fActiveArea.H()))
        ThrowBadFormat();
    const real64* deltaH = countH ? info.fBlackLevelDeltaH->Buffer_real64() : nullptr;
    const real64* deltaV = countV ? info.fBlackLevelDeltaV->Buffer_real64() : nullptr;

    auto store = [&](dng_memory_block& block, uint32 index, real64 value) {
        if (fFloatMath)
            block.Buffer_real32()[index] = (real32)value;
        else
            block.Buffer_int32()[index] = Round_int32(value * K * 256.0);
    };

    // Two-dimensional black: the pattern's columns, or every active column
    // when there are per-column deltas.
    if (countH)
    {
        fBlack_2D_rows = repeatRows;
        fBlack_2D_cols = countH;
    }
    else if (repeatCols >= 2)
    {
        fBlack_2D_rows = repeatRows;
        fBlack_2D_cols = repeatCols;
    }
    if (fBlack_2D_rows)
    {
        fBlack_2D_table.reset(
            host.Allocate(SafeUnsignedMult(fBlack_2D_rows, fBlack_2D_cols, 4)));
        for (uint32 i = 0; i < fBlack_2D_rows; i++)
            for (uint32 j = 0; j < fBlack_2D_cols; j++)
            {
                real64 value = info.fBlackLevel[i][j % repeatCols][plane];
                if (deltaH)
                    value += deltaH[j];
                store(*fBlack_2D_table, i * fBlack_2D_cols + j, value * scale);
            }
    }

    // One-dimensional black: per-row deltas, or the pattern's rows when no
    // two-dimensional table carries them.
    if (countV)
        fBlack_1D_rows = countV;
    else if (fBlack_2D_rows)
        fBlack_1D_rows = 0;
    else if (repeatRows >= 2)
        fBlack_1D_rows = repeatRows;
    else
        fBlack_1D_rows = smallSource ? 0 : repeatRows;

    if (fBlack_1D_rows)
    {
        fBlack_1D_table.reset(host.Allocate(SafeUnsignedMult(fBlack_1D_rows, 4)));
        bool allZero = true;
        for (uint32 i = 0; i < fBlack_1D_rows; i++)
        {
            real64 value = fBlack_2D_rows ? 0.0 : info.fBlackLevel[i % repeatRows][0][plane];
            if (deltaV)
                value += deltaV[i];
            store(*fBlack_1D_table, i, value * scale);
            allZero = allZero && (fFloatMath ? fBlack_1D_table->Buffer_real32()[i] == 0.0f
                                             : fBlack_1D_table->Buffer_int32()[i] == 0);
        }
        if (allZero)
        {
            fBlack_1D_table.reset();
            fBlack_1D_rows = 0;
        }
    }

    if (!smallSource)
        return;

    const uint16* linTable =
        info.fLinearizationTable ? info.fLinearizationTable->Buffer_uint16() : nullptr;
    const uint32 linCount = linTable ? info.fLinearizationTable->LogicalSize() / 2 : 0;
    auto lin = [&](uint32 v) -> real64 {
        if (!linTable || linCount == 0)
            return (real64)v;
        return (real64)linTable[Min_uint32(v, linCount - 1)];
    };

    if (fBlack_1D_rows || fBlack_2D_rows)
    {
        // Black comes off per pixel; the table only scales.
        fLookupTable.reset(host.Allocate(65536 * 4));
        for (uint32 v = 0; v < 65536; v++)
        {
            if (fFloatMath)
                fLookupTable->Buffer_real32()[v] = (real32)(lin(v) * scale);
            else
                fLookupTable->Buffer_int32()[v] = Round_int32((lin(v) * scale * K + B) * 256.0);
        }
        return;
    }

    const uint32 entries = fSrcPixelType == ttByte ? 256 : 65536;
    const uint32 entrySize = fDstPixelType == ttShort ? 2 : 4;
    fLookupTable.reset(host.Allocate(entries * entrySize));
    const real64 black = info.fBlackLevel[0][0][plane];
    for (uint32 v = 0; v < entries; v++)
    {
        real64 x = (lin(v) - black) * scale;
        if (forceClipBlackLevel)
            x = Pin_real64(0.0, x, 1.0);
        if (fDstPixelType == ttShort)
        {
            // Clamped before rounding so that far out-of-range values
            // saturate instead of overflowing the rounding.
            const real64 y = Pin_real64(-1.0, x * K + B, 65536.0);
            fLookupTable->Buffer_uint16()[v] = (uint16)Pin_int32(0, Round_int32(y), 65535);
        }
        else
            fLookupTable->Buffer_real32()[v] = (real32)x;
    }
}

dng_linearize_plane::~dng_linearize_plane() = default;

namespace {

template <typename T>
inline uint32 SampleAt(const void* row, uint32 col)
{
    return (uint32)static_cast<const T*>(row)[col];
}

} // namespace

void dng_linearize_plane::Process(const dng_rect& srcTile)
{
    const dng_rect dstArea = srcTile - fActiveArea.TopLeft();
    const uint32 rows = srcTile.H();
    const uint32 cols = srcTile.W();
    if (rows == 0 || cols == 0)
        return;
    // The stage 2 image starts at the active area's corner, so tiles inside
    // the active area have non-negative destination coordinates.
    if (dstArea.t < 0 || dstArea.l < 0)
        Throw_dng_error(dng_error_unknown);

    if (fBlack_2D_rows == 0 && fBlack_2D_cols != 0)
        Throw_dng_error(dng_error_unknown, nullptr,
                        "Bad fBlack_2D_rows in dng_linearize_plane::Process");

    dng_const_tile_buffer srcBuffer(fSrcImage, srcTile);
    dng_dirty_tile_buffer dstBuffer(fDstImage, dstArea);

    const bool dst16 = fDstPixelType == ttShort;

    const int32* b1Int = nullptr;
    const real32* b1Float = nullptr;
    if (fBlack_1D_rows)
    {
        b1Int = fBlack_1D_table->Buffer_int32();
        b1Float = fBlack_1D_table->Buffer_real32();
    }
    const int32* b2IntTable = fBlack_2D_rows ? fBlack_2D_table->Buffer_int32() : nullptr;
    const real32* b2FloatTable = fBlack_2D_rows ? fBlack_2D_table->Buffer_real32() : nullptr;
    const bool anyBlack = fBlack_1D_rows || fBlack_2D_rows;

    for (uint32 r = 0; r < rows; r++)
    {
        const int32 srcRow = srcTile.t + (int32)r;
        const uint32 dstRow = (uint32)(dstArea.t + (int32)r);

        const void* sRow = srcBuffer.ConstPixel(srcRow, srcTile.l, fPlane);
        void* dRow = dstBuffer.DirtyPixel(dstArea.t + (int32)r, dstArea.l, fPlane);
        const int32 sStep = srcBuffer.fColStep;
        const int32 dStep = dstBuffer.fColStep;

        const uint32 row1 = fBlack_1D_rows ? dstRow % fBlack_1D_rows : 0;
        const uint32 row2 = fBlack_2D_rows ? dstRow % fBlack_2D_rows : 0;
        uint32 col2 = fBlack_2D_cols ? (uint32)dstArea.l % fBlack_2D_cols : 0;

        const real32 b1f = fBlack_1D_rows && fFloatMath ? b1Float[row1] : 0.0f;
        const int32 b1i = fBlack_1D_rows && !fFloatMath ? b1Int[row1] : 0;
        const int32* b2Int = b2IntTable ? b2IntTable + (size_t)row2 * fBlack_2D_cols : nullptr;
        const real32* b2Float =
            b2FloatTable ? b2FloatTable + (size_t)row2 * fBlack_2D_cols : nullptr;

        auto nextB2Int = [&]() -> int32 {
            if (!b2Int)
                return 0;
            const int32 v = b2Int[col2];
            if (++col2 == fBlack_2D_cols)
                col2 = 0;
            return v;
        };
        auto nextB2Float = [&]() -> real32 {
            if (!b2Float)
                return 0.0f;
            const real32 v = b2Float[col2];
            if (++col2 == fBlack_2D_cols)
                col2 = 0;
            return v;
        };
        auto putOut = [&](uint32 c, real32 x16OrFloat, uint16 value16) {
            if (dst16)
                static_cast<uint16*>(dRow)[(ptrdiff_t)c * dStep] = value16;
            else
                static_cast<real32*>(dRow)[(ptrdiff_t)c * dStep] = x16OrFloat;
        };

        if (fSrcPixelType == ttFloat)
        {
            const real32* s = static_cast<const real32*>(sRow);
            real32* d = static_cast<real32*>(dRow);
            for (uint32 c = 0; c < cols; c++)
                d[(ptrdiff_t)c * dStep] = s[(ptrdiff_t)c * sStep] * fScale - b1f - nextB2Float();
            continue;
        }

        if (fSrcPixelType == ttLong)
        {
            const uint32* s = static_cast<const uint32*>(sRow);
            for (uint32 c = 0; c < cols; c++)
            {
                real32 x = (real32)s[(ptrdiff_t)c * sStep] * fScale - b1f - nextB2Float();
                x = Pin_real32(0.0f, x, 1.0f);
                putOut(c, x, dst16 ? (uint16)(x * 65535.0f + 0.5f) : 0);
            }
            continue;
        }

        // 8- and 16-bit sources go through the lookup table.
        const bool src8 = fSrcPixelType == ttByte;
        auto sample = [&](uint32 c) -> uint32 {
            const ptrdiff_t at = (ptrdiff_t)c * sStep;
            return src8 ? (uint32) static_cast<const uint8*>(sRow)[at]
                        : (uint32) static_cast<const uint16*>(sRow)[at];
        };

        if (!anyBlack)
        {
            if (dst16)
            {
                const uint16* table = fLookupTable->Buffer_uint16();
                uint16* d = static_cast<uint16*>(dRow);
                for (uint32 c = 0; c < cols; c++)
                    d[(ptrdiff_t)c * dStep] = table[sample(c)];
            }
            else
            {
                const real32* table = fLookupTable->Buffer_real32();
                real32* d = static_cast<real32*>(dRow);
                for (uint32 c = 0; c < cols; c++)
                    d[(ptrdiff_t)c * dStep] = table[sample(c)];
            }
            continue;
        }

        if (dst16 && !fFloatMath)
        {
            // 24.8 fixed point; the 128 is the rounding half of the shift.
            const int32* table = fLookupTable->Buffer_int32();
            uint16* d = static_cast<uint16*>(dRow);
            const int64 offset1 = (int64)b1i - 128;
            for (uint32 c = 0; c < cols; c++)
            {
                const int64 v = (int64)table[sample(c)] - offset1 - nextB2Int();
                d[(ptrdiff_t)c * dStep] = (uint16)Pin_int32(0, (int32)(v >> 8), 65535);
            }
            continue;
        }

        const real32* table = fLookupTable->Buffer_real32();
        real32* d = static_cast<real32*>(dRow);
        for (uint32 c = 0; c < cols; c++)
            d[(ptrdiff_t)c * dStep] =
                Pin_real32(0.0f, table[sample(c)] - b1f - nextB2Float(), 1.0f);
    }
}

// ---------------------------------------------------------------------------

dng_linearize_image::dng_linearize_image(dng_host& host, dng_linearization_info& info,
                                         uint16 dstBlackLevel, bool forceClipBlackLevel,
                                         const dng_image& srcImage, dng_image& dstImage)
    : dng_area_task("dng_linearization_image"), fSrcImage(srcImage), fDstImage(dstImage),
      fActiveArea(info.fActiveArea)
{
    fMaxTileSize = dng_point(1024, 1024);

    const uint32 planes = srcImage.Planes();
    if (planes > dng_linearization_info::kMaxPlanes || dstImage.Planes() < planes)
        Throw_dng_error(dng_error_unknown);

    // unique_ptr members release the planes already made if one throws.
    for (uint32 p = 0; p < planes; p++)
        fPlane[p] = std::make_unique<dng_linearize_plane>(host, info, dstBlackLevel,
                                                          forceClipBlackLevel, srcImage,
                                                          dstImage, p);
}

dng_linearize_image::~dng_linearize_image() = default;

dng_rect dng_linearize_image::RepeatingTile1() const
{
    return fSrcImage.RepeatingTile();
}

dng_rect dng_linearize_image::RepeatingTile2() const
{
    return fDstImage.RepeatingTile() + fActiveArea.TopLeft();
}

void dng_linearize_image::Process(uint32, const dng_rect& tile, dng_abort_sniffer*)
{
    for (const auto& plane : fPlane)
        if (plane)
            plane->Process(tile);
}
