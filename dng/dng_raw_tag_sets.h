// Tag sets of a DNG raw image directory: how stored samples become linear
// values (active area, masked areas, linearization table, black and white
// levels), how the colour filter array is laid out, and where the
// metadata's big tables are stored.
//
// Each tag set owns its tag objects and the arrays they point at, so it must
// outlive the Put of the directory it filled. One thread at a time.

#pragma once

#include <map>
#include <memory>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_rational.h"
#include "dng/dng_ref_counted_block.h"
#include "dng/dng_tag_writer.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_big_table_dictionary;
class dng_memory_allocator;
class dng_memory_block;
class dng_mosaic_info;
class dng_negative;
class dng_stream;

/// ActiveArea, MaskedAreas, LinearizationTable, BlackLevelRepeatDim,
/// BlackLevel, BlackLevelDeltaH/V and WhiteLevel of a negative.
class dng_linearization_tag_set : private dng_uncopyable
{
public:
    /// Adds the tags the negative's linearization information (or, without
    /// it, its single black level) calls for, and always WhiteLevel (LONG
    /// when any plane's level exceeds 65535, else SHORT). Throws 100000
    /// "dng_negative::RawImage with no raw image" for a negative without a
    /// raw image, the overflow error of the white-level conversion, and
    /// 100005 when memory runs out.
    dng_linearization_tag_set(dng_tiff_directory& directory, const dng_negative& negative);
    ~dng_linearization_tag_set();

private:
    uint32 fActiveAreaData[4] = {};
    uint32 fMaskedAreaData[16] = {};
    uint16 fBlackLevelRepeatDimData[2] = {1, 1};
    dng_urational fBlackLevelData[256];
    std::vector<dng_srational> fBlackLevelDeltaHData;
    std::vector<dng_srational> fBlackLevelDeltaVData;
    uint16 fWhiteLevelData16[4] = {};
    uint32 fWhiteLevelData32[4] = {};

    std::vector<std::unique_ptr<tiff_tag>> fTags;
};

/// CFARepeatPatternDim, CFAPattern (row by row), CFAPlaneColor, CFALayout
/// and BayerGreenSplit of a colour filter description.
class dng_mosaic_tag_set : private dng_uncopyable
{
public:
    /// Adds nothing for a pattern of 0 by 0; BayerGreenSplit only for a
    /// 2 by 2 pattern of 3 colour planes. Throws 100005 when memory runs out.
    dng_mosaic_tag_set(dng_tiff_directory& directory, const dng_mosaic_info& info);
    ~dng_mosaic_tag_set();

private:
    uint16 fCFARepeatPatternDimData[2] = {};
    uint8 fCFAPatternData[64] = {};
    uint8 fCFAPlaneColorData[4] = {};

    std::vector<std::unique_ptr<tiff_tag>> fTags;
};

/// The big tables of a metadata object: digests (52540), offsets (52541),
/// byte counts (52542) and group entries (52556).
class dng_big_table_tag_set : private dng_uncopyable
{
public:
    /// Adds nothing for an empty dictionary; the group tag only when the
    /// group index has entries. The dictionary and group index are copied
    /// (tables are shared, not duplicated). Throws 100005 when memory runs
    /// out.
    dng_big_table_tag_set(dng_memory_allocator& allocator, dng_tiff_directory& directory,
                          const dng_big_table_dictionary& dictionary,
                          const std::map<dng_fingerprint, dng_fingerprint>& groupIndex);
    ~dng_big_table_tag_set();

    /// Bytes WriteData writes: every table's length rounded up to even.
    uint64 DataSize() const;

    /// Writes every table at the stream's position in digest order, each
    /// followed by a zero byte when the position is odd, and fills the
    /// digests, offsets, byte counts and group entries. Throws 100016 when a
    /// table would start at or beyond 4 GiB, and stream errors.
    void WriteData(dng_stream& stream);

private:
    struct entry
    {
        dng_fingerprint fDigest;
        dng_ref_counted_block fBlock;
    };

    std::vector<entry> fTables;
    std::vector<std::pair<dng_fingerprint, dng_fingerprint>> fGroups;

    std::unique_ptr<dng_memory_block> fDigestBlock;
    std::unique_ptr<dng_memory_block> fOffsetBlock;
    std::unique_ptr<dng_memory_block> fByteCountBlock;
    std::unique_ptr<dng_memory_block> fGroupBlock;

    std::vector<std::unique_ptr<tiff_tag>> fTags;
};
