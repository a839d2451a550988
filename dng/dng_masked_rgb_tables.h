// Sets of 3-D RGB tables restricted to semantic masks (plus one optional
// background table), as carried by a camera profile's RGBTables block.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_rgb_table.h"
#include "dng/dng_semantic_mask.h"
#include "dng/dng_string.h"

class dng_host;
class dng_md5_printer_stream;
class dng_memory_block;
class dng_stream;

/// One table with its mask name and stored sample precision. Parsed tables
/// keep their sample bytes and write them back unchanged.
class dng_masked_rgb_table
{
public:
    enum : uint32
    {
        kPixelType_UInt8 = 0,
        kPixelType_UInt16 = 1,
        kPixelType_Float32 = 2
    };

    static constexpr uint32 kMinDivisions = 2;
    static constexpr uint32 kMaxDivisions = 32;

    /// Empty name, 8-bit precision, an empty table.
    dng_masked_rgb_table() = default;

    /// Copies the three values, then Validate (its errors pass through).
    dng_masked_rgb_table(const dng_string& semanticName, uint32 pixelType,
                         const dng_rgb_table& table);

    /// Throws 100006 for a name over 65535 bytes ("TableSemanticName too
    /// long in RGBTables"), a pixel type above 2, divisions outside 2..32, a
    /// gamma above 4, primaries above 4 or gamut processing above 1; 100000
    /// "RGBTables must have dimension value of 3" for a table that is not
    /// 3-D.
    void Validate() const;

    /// Reads one stored table (header in the stream's byte order, samples
    /// little-endian) into this default-constructed object. Throws 100006 or
    /// 100000 with the message naming the bad field; 100011 when the stream
    /// ends early.
    void Parse(dng_host& host, dng_stream& stream);

    /// Writes the stored form. Throws 100000 for codes the form cannot hold.
    void PutStream(dng_stream& stream) const;

    /// Writes what identifies the table into an MD5 stream.
    void FingerprintToStream(dng_md5_printer_stream& printer) const;

    const dng_string& SemanticName() const { return fSemanticName; }
    uint32 PixelType() const { return fPixelType; }
    const dng_rgb_table& Table() const { return fTable; }
    const dng_memory_block* StoredSamples() const { return fStoredSamples.get(); }

private:
    dng_string fSemanticName;
    uint32 fPixelType = kPixelType_UInt8;
    dng_rgb_table fTable;
    std::shared_ptr<const dng_memory_block> fStoredSamples;
};

/// The set of masked tables with its composite method. Immutable once
/// constructed; profiles share it through a pointer to const.
class dng_masked_rgb_tables
{
public:
    static constexpr uint32 kMaxTables = 20;

    enum : uint32
    {
        kCompositeMethod_Independent = 0,
        kCompositeMethod_Sequential = 1
    };

    /// Copies both, then Validate (its errors pass through).
    dng_masked_rgb_tables(std::vector<std::shared_ptr<const dng_masked_rgb_table>> tables,
                          uint32 compositeMethod);

    /// Throws 100006 "Too many tables in RGBTables", 100000 "Invalid table
    /// pointer in RGBTables", each table's Validate error, 100006 "Only one
    /// table in RGBTables can have empty semantic name".
    void Validate() const;

    /// Writes count, composite method and the tables.
    void PutStream(dng_stream& stream) const;

    /// Writes what identifies the set into an MD5 stream.
    void FingerprintToStream(dng_md5_printer_stream& printer) const;

    uint32 CompositeMethod() const { return fCompositeMethod; }
    const std::vector<std::shared_ptr<const dng_masked_rgb_table>>& Tables() const
    {
        return fTables;
    }

private:
    uint32 fCompositeMethod;
    std::vector<std::shared_ptr<const dng_masked_rgb_table>> fTables;
};

/// Reads an RGBTables block; null when it holds no table. With
/// `withoutCompositeMethod` the block lacks that field and the method is 0.
/// Throws 100006 "RGBTables: numTables too large" or "RGBTables: invalid
/// composite method", and the errors of the tables and of the set's
/// validation. The caller checks that the block's bounds were kept.
std::unique_ptr<dng_masked_rgb_tables> ParseMaskedRGBTables(dng_host& host, dng_stream& stream,
                                                            bool withoutCompositeMethod);

class dng_camera_profile;
class dng_negative;
class dng_rgb_to_rgb_table_data;

/// The masked RGB tables of a profile paired with the semantic masks of a
/// negative, ready for a colour stage of the render pipeline. A named table
/// whose mask the negative lacks is left out; the unnamed table is the
/// background. Built on one thread; read-only afterwards.
class dng_masked_rgb_table_render_data
{
public:
    struct entry
    {
        std::shared_ptr<const dng_masked_rgb_table> fTable;
        /// Copy of the negative's mask of the table's name; empty for the
        /// background entry of a sequential set.
        dng_semantic_mask fMask;
    };

    /// Empty (no entries, not sequential) when the profile has no tables.
    /// Throws 100000 "bad table" for a null table, "already have a
    /// background table" for a second unnamed one, and "inconsistent
    /// background table info for sequential" when a sequential set's
    /// background table and mask-less entry do not come together.
    dng_masked_rgb_table_render_data(const dng_negative& negative,
                                     const dng_camera_profile& profile);
    ~dng_masked_rgb_table_render_data();

    dng_masked_rgb_table_render_data(const dng_masked_rgb_table_render_data&) = delete;
    dng_masked_rgb_table_render_data& operator=(const dng_masked_rgb_table_render_data&) = delete;

    /// Asks the host for the prepared conversion data of every entry's
    /// table, then of the background table. Errors of the host's factory.
    void PrepareTableData(dng_host& host);

    bool fSequential = false;
    std::vector<entry> fEntries;
    std::vector<std::shared_ptr<dng_rgb_to_rgb_table_data>> fTableData;
    std::shared_ptr<const dng_masked_rgb_table> fBackgroundTable;
    std::unique_ptr<dng_rgb_to_rgb_table_data> fBackgroundTableData;
    uint32 fBackgroundIndex = 0;
    dng_fingerprint fFingerprint;
};
