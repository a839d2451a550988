#include "dng/dng_raw_tag_sets.h"

#include <algorithm>
#include <cstring>

#include "dng/dng_big_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_image.h"
#include "dng/dng_linearization_info.h"
#include "dng/dng_memory.h"
#include "dng/dng_mosaic_info.h"
#include "dng/dng_negative.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"
#include "dng/dng_tag_codes.h"
#include "dng/dng_tag_types.h"

namespace
{

constexpr uint16 kTagActiveArea = 50829;
constexpr uint16 kTagMaskedAreas = 50830;
constexpr uint16 kTagLinearizationTable = 50712;
constexpr uint16 kTagBlackLevelRepeatDim = 50713;
constexpr uint16 kTagBlackLevel = 50714;
constexpr uint16 kTagBlackLevelDeltaH = 50715;
constexpr uint16 kTagBlackLevelDeltaV = 50716;
constexpr uint16 kTagWhiteLevel = 50717;

constexpr uint16 kTagCFARepeatPatternDim = 33421;
constexpr uint16 kTagCFAPattern = 33422;
constexpr uint16 kTagCFAPlaneColor = 50710;
constexpr uint16 kTagCFALayout = 50711;
constexpr uint16 kTagBayerGreenSplit = 50733;

constexpr uint16 kTagBigTableDigests = 52540;
constexpr uint16 kTagBigTableOffsets = 52541;
constexpr uint16 kTagBigTableByteCounts = 52542;
constexpr uint16 kTagBigTableGroupIndex = 52556;

template <typename Tag, typename... Args>
void AddTag(std::vector<std::unique_ptr<tiff_tag>>& tags, dng_tiff_directory& directory, Args&&... args)
{
    auto tag = std::make_unique<Tag>(std::forward<Args>(args)...);
    directory.Add(tag.get());
    tags.push_back(std::move(tag));
}

std::vector<dng_srational> DeltasAsRationals(const dng_memory_block* block, uint32 count, uint32 denominator)
{
    std::vector<dng_srational> result(count);
    const real64* values = block ? (const real64*)block->Buffer() : nullptr;
    for (uint32 i = 0; i < count && values; ++i)
        result[i].Set_real64(values[i], (int32)std::min<uint32>(denominator, 0x7FFFFFFF));
    return result;
}

// Collects the dictionary's tables in its own (digest) order.
class table_collector final : public dng_big_table_accessor
{
public:
    std::vector<std::pair<dng_fingerprint, dng_ref_counted_block>> fTables;

    bool HasTable(const dng_fingerprint&) const override { return false; }
    bool GetTable(const dng_fingerprint&, dng_ref_counted_block&) const override { return false; }
    void AddTable(const dng_fingerprint& fingerprint, const dng_ref_counted_block& block) override
    {
        fTables.emplace_back(fingerprint, block);
    }
    void CopyTo(dng_big_table_accessor&) const override {}
    bool GetReplacementFingerprint(const dng_fingerprint&, dng_fingerprint&) const override { return false; }
};

} // namespace

// ---------------------------------------------------------------------------

dng_linearization_tag_set::dng_linearization_tag_set(dng_tiff_directory& directory, const dng_negative& negative)
{
    const uint32 planes = std::min<uint32>(negative.RawImage().Planes(), dng_linearization_info::kMaxPlanes);
    const dng_linearization_info* info = negative.GetLinearizationInfo();

    if (info)
    {
        const dng_rect& area = info->fActiveArea;
        if (area.t < area.b && area.l < area.r)
        {
            fActiveAreaData[0] = (uint32)area.t;
            fActiveAreaData[1] = (uint32)area.l;
            fActiveAreaData[2] = (uint32)area.b;
            fActiveAreaData[3] = (uint32)area.r;
            AddTag<tag_uint32_ptr>(fTags, directory, kTagActiveArea, fActiveAreaData, 4u);
        }

        const uint32 maskedCount = std::min<uint32>(info->fMaskedAreaCount, dng_linearization_info::kMaxMaskedAreas);
        if (maskedCount)
        {
            for (uint32 i = 0; i < maskedCount; ++i)
            {
                fMaskedAreaData[i * 4 + 0] = (uint32)info->fMaskedArea[i].t;
                fMaskedAreaData[i * 4 + 1] = (uint32)info->fMaskedArea[i].l;
                fMaskedAreaData[i * 4 + 2] = (uint32)info->fMaskedArea[i].b;
                fMaskedAreaData[i * 4 + 3] = (uint32)info->fMaskedArea[i].r;
            }
            AddTag<tag_uint32_ptr>(fTags, directory, kTagMaskedAreas, fMaskedAreaData, maskedCount * 4);
        }

        if (info->fLinearizationTable && info->fLinearizationTable->LogicalSize() >= 2)
            AddTag<tag_uint16_ptr>(fTags, directory, kTagLinearizationTable,
                                   info->fLinearizationTable->Buffer_uint16(),
                                   info->fLinearizationTable->LogicalSize() / 2);

        const uint32 rows = std::clamp<uint32>(info->fBlackLevelRepeatRows, 1, dng_linearization_info::kMaxBlackPattern);
        const uint32 cols = std::clamp<uint32>(info->fBlackLevelRepeatCols, 1, dng_linearization_info::kMaxBlackPattern);
        fBlackLevelRepeatDimData[0] = (uint16)rows;
        fBlackLevelRepeatDimData[1] = (uint16)cols;
        AddTag<tag_uint16_ptr>(fTags, directory, kTagBlackLevelRepeatDim, fBlackLevelRepeatDimData, 2u);

        uint32 index = 0;
        for (uint32 r = 0; r < rows; ++r)
            for (uint32 c = 0; c < cols; ++c)
                for (uint32 p = 0; p < planes; ++p)
                    fBlackLevelData[index++].Set_real64(info->fBlackLevel[r][c][p], info->fBlackDenominator);
        AddTag<tag_urational_ptr>(fTags, directory, kTagBlackLevel, fBlackLevelData, index);

        const uint32 deltaH = info->DeltaHCount();
        if (deltaH)
        {
            fBlackLevelDeltaHData = DeltasAsRationals(info->fBlackLevelDeltaH.get(), deltaH, info->fBlackDenominator);
            AddTag<tag_srational_ptr>(fTags, directory, kTagBlackLevelDeltaH, fBlackLevelDeltaHData.data(), deltaH);
        }
        const uint32 deltaV = info->DeltaVCount();
        if (deltaV)
        {
            fBlackLevelDeltaVData = DeltasAsRationals(info->fBlackLevelDeltaV.get(), deltaV, info->fBlackDenominator);
            AddTag<tag_srational_ptr>(fTags, directory, kTagBlackLevelDeltaV, fBlackLevelDeltaVData.data(), deltaV);
        }
    }
    else if (const uint16 black = negative.RawImageBlackLevel(); black != 0)
    {
        for (uint32 p = 0; p < planes; ++p)
            fBlackLevelData[p] = dng_urational(black, 1);
        AddTag<tag_urational_ptr>(fTags, directory, kTagBlackLevel, fBlackLevelData, planes);
    }

    bool needLong = false;
    for (uint32 p = 0; p < planes; ++p)
    {
        fWhiteLevelData32[p] = negative.WhiteLevel(p);
        fWhiteLevelData16[p] = (uint16)std::min<uint32>(fWhiteLevelData32[p], 0xFFFF);
        needLong = needLong || fWhiteLevelData32[p] > 0xFFFF;
    }
    if (needLong)
        AddTag<tag_uint32_ptr>(fTags, directory, kTagWhiteLevel, fWhiteLevelData32, planes);
    else
        AddTag<tag_uint16_ptr>(fTags, directory, kTagWhiteLevel, fWhiteLevelData16, planes);
}

dng_linearization_tag_set::~dng_linearization_tag_set() = default;

// ---------------------------------------------------------------------------

dng_mosaic_tag_set::dng_mosaic_tag_set(dng_tiff_directory& directory, const dng_mosaic_info& info)
{
    const uint32 rows = (uint32)std::clamp<int32>(info.fCFAPatternSize.v, 0, dng_mosaic_info::kMaxCFAPattern);
    const uint32 cols = (uint32)std::clamp<int32>(info.fCFAPatternSize.h, 0, dng_mosaic_info::kMaxCFAPattern);
    if (rows == 0 && cols == 0)
        return;

    fCFARepeatPatternDimData[0] = (uint16)rows;
    fCFARepeatPatternDimData[1] = (uint16)cols;
    AddTag<tag_uint16_ptr>(fTags, directory, kTagCFARepeatPatternDim, fCFARepeatPatternDimData, 2u);

    for (uint32 r = 0; r < rows; ++r)
        for (uint32 c = 0; c < cols; ++c)
            fCFAPatternData[r * cols + c] = info.fCFAPattern[r][c];
    AddTag<tag_uint8_ptr>(fTags, directory, kTagCFAPattern, fCFAPatternData, rows * cols);

    const uint32 colors = std::min<uint32>(info.fColorPlanes, dng_mosaic_info::kMaxColorPlanes);
    std::memcpy(fCFAPlaneColorData, info.fCFAPlaneColor, colors);
    AddTag<tag_uint8_ptr>(fTags, directory, kTagCFAPlaneColor, fCFAPlaneColorData, colors);

    AddTag<tag_uint16>(fTags, directory, kTagCFALayout, (uint16)info.fCFALayout);

    if (rows == 2 && cols == 2 && info.fColorPlanes == 3)
        AddTag<tag_uint32>(fTags, directory, kTagBayerGreenSplit, info.fBayerGreenSplit);
}

dng_mosaic_tag_set::~dng_mosaic_tag_set() = default;

// ---------------------------------------------------------------------------

dng_big_table_tag_set::dng_big_table_tag_set(dng_memory_allocator& allocator, dng_tiff_directory& directory,
                                             const dng_big_table_dictionary& dictionary,
                                             const std::map<dng_fingerprint, dng_fingerprint>& groupIndex)
{
    if (dictionary.IsEmpty())
        return;

    table_collector collector;
    dictionary.CopyTo(collector);
    for (auto& [digest, block] : collector.fTables)
        fTables.push_back({digest, block});
    for (const auto& group : groupIndex)
        fGroups.push_back(group);

    const uint32 n = (uint32)fTables.size();
    const uint32 g = (uint32)fGroups.size();

    fDigestBlock.reset(allocator.Allocate(SafeUnsignedMult(n, 16u)));
    fOffsetBlock.reset(allocator.Allocate(SafeUnsignedMult(n, 4u)));
    fByteCountBlock.reset(allocator.Allocate(SafeUnsignedMult(n, 4u)));
    std::memset(fDigestBlock->Buffer(), 0, n * 16);
    std::memset(fOffsetBlock->Buffer(), 0, n * 4);
    std::memset(fByteCountBlock->Buffer(), 0, n * 4);

    AddTag<tag_uint8_ptr>(fTags, directory, kTagBigTableDigests, fDigestBlock->Buffer_uint8(), n * 16);
    AddTag<tag_uint32_ptr>(fTags, directory, kTagBigTableOffsets, fOffsetBlock->Buffer_uint32(), n);
    AddTag<tag_uint32_ptr>(fTags, directory, kTagBigTableByteCounts, fByteCountBlock->Buffer_uint32(), n);

    if (g)
    {
        fGroupBlock.reset(allocator.Allocate(SafeUnsignedMult(g, 32u)));
        std::memset(fGroupBlock->Buffer(), 0, g * 32);
        AddTag<tag_uint8_ptr>(fTags, directory, kTagBigTableGroupIndex, fGroupBlock->Buffer_uint8(), g * 32);
    }
}

dng_big_table_tag_set::~dng_big_table_tag_set() = default;

uint64 dng_big_table_tag_set::DataSize() const
{
    uint64 total = 0;
    for (const entry& table : fTables)
    {
        const uint64 length = table.fBlock.Buffer() ? table.fBlock.LogicalSize() : 0;
        total = SafeAdd(total, SafeAdd(length, length & 1));
    }
    return total;
}

void dng_big_table_tag_set::WriteData(dng_stream& stream)
{
    uint8* digests = fDigestBlock ? fDigestBlock->Buffer_uint8() : nullptr;
    uint32* offsets = fOffsetBlock ? fOffsetBlock->Buffer_uint32() : nullptr;
    uint32* counts = fByteCountBlock ? fByteCountBlock->Buffer_uint32() : nullptr;

    for (size_t i = 0; i < fTables.size(); ++i)
    {
        const uint64 position = stream.Position();
        // The offsets are LONG values: a table past 4 GiB cannot be found.
        if (position > 0xFFFFFFFFull)
            Throw_dng_error(dng_error_overflow, nullptr, "Big table offset beyond 4 GiB");
        offsets[i] = (uint32)position;
        std::memcpy(digests + i * 16, fTables[i].fDigest.data, 16);
        const uint32 length = fTables[i].fBlock.Buffer() ? fTables[i].fBlock.LogicalSize() : 0;
        counts[i] = length;
        if (length)
            stream.Put(fTables[i].fBlock.Buffer(), length);
        if (stream.Position() & 1)
            stream.Put_uint8(0);
    }

    for (size_t i = 0; i < fGroups.size(); ++i)
    {
        std::memcpy(fGroupBlock->Buffer_uint8() + i * 32, fGroups[i].first.data, 16);
        std::memcpy(fGroupBlock->Buffer_uint8() + i * 32 + 16, fGroups[i].second.data, 16);
    }
}
