// The engine's own big tables: the stored parameters of a raw-level filter,
// the ingest information of retouch spots, and image tables whose codec work
// runs on an engine host. Settings refer to them by fingerprint; the bytes
// travel beside the XMP. Also the record that says which image tables an
// update must recompute.

#pragma once

#include <memory>
#include <set>

#include "dng/dng_image_table.h"
#include "dng/dng_memory.h"
#include "dng/dng_packed_image_table.h"
#include "vx_sdk/source/settings/vx_later_blocks.h"

class vx_params;

/// Leading words of the engine's binary forms. A settings table's tag is 4
/// minus its compressed flag, so the two forms never read as each other.
enum : uint32
{
    kSettingsTableTagCompressed = 3,
    kSettingsTableTagUncompressed = 4,
    kRetouchIngestInfoTableTag = 0x10001
};

/// UUIDs of the two adaptive looks whose application computes an AI look.
constexpr const char* kAdaptiveColorLookUUID = "226E6263ED94405B973B41F5A6E67BE9";
constexpr const char* kAdaptiveMonochromeLookUUID = "5763124DCEAF42459912C1BD2AAC8FE5";

/// Largest block a settings or retouch table carries (1 GiB).
constexpr uint32 kMaxSettingsTableBytes = 0x40000000;

/// Largest settings table the default storage policy embeds in the XMP.
constexpr uint32 kMaxEmbeddedSettingsTableBytes = 16384;

/// The stored parameters of one raw-level filter. Copies share the block.
class vx_settings_table : public vx_big_table
{
  public:
    vx_settings_table(uint32 filterID = 0, std::shared_ptr<const dng_memory_block> block = nullptr,
                      bool compressed = true);

    vx_settings_table(const vx_settings_table& other);
    vx_settings_table& operator=(const vx_settings_table& other);

    /// Takes ownership of `block`, then re-derives the fingerprint.
    void Set(uint32 filterID, std::unique_ptr<dng_memory_block> block, bool compressed);

    /// Throws dng_error_unknown "Invalid fBlock" when there is none.
    const dng_memory_block& Block() const;

    uint32 FilterID() const { return fFilterID; }
    bool IsCompressed() const { return fCompressed; }

    /// Small enough for the XMP itself. An invalid table logs a warning and
    /// answers true.
    bool IsSmallEnoughToEmbed() const;

    bool IsValid() const override;
    bool UseCompression() const override { return fCompressed; }

    /// False, having read the tag only, when the stream holds the other form
    /// (or another table). Throws dng_error_bad_format for an unknown
    /// version, filter id 0, a length above 1 GiB or one the stream cannot
    /// hold; the table is unchanged then.
    bool GetStream(dng_stream& stream) override;
    void PutStream(dng_stream& stream, bool forFingerprint) const override;

    uint32 Flags() const override { return 0; }
    void SetFlags(uint32) override {}

  private:
    bool fCompressed;
    uint32 fFilterID;
    std::shared_ptr<const dng_memory_block> fBlock;
};

/// The ingest information of retouch spots. Copies share the block.
class vx_retouch_ingest_info_table : public vx_big_table
{
  public:
    explicit vx_retouch_ingest_info_table(std::shared_ptr<const dng_memory_block> block = nullptr);

    vx_retouch_ingest_info_table(const vx_retouch_ingest_info_table& other);
    vx_retouch_ingest_info_table& operator=(const vx_retouch_ingest_info_table& other);

    void Set(std::unique_ptr<dng_memory_block> block);

    /// Throws dng_error_unknown "Invalid fBlock" when there is none.
    const dng_memory_block& Block() const;

    bool IsValid() const override;

    /// As vx_settings_table::GetStream, for the retouch form.
    bool GetStream(dng_stream& stream) override;
    void PutStream(dng_stream& stream, bool forFingerprint) const override;

    uint32 Flags() const override { return 0; }
    void SetFlags(uint32) override {}

  private:
    std::shared_ptr<const dng_memory_block> fBlock;
};

/// An image table whose codec work runs on an engine host.
class vx_image_table : public dng_image_table
{
  public:
    vx_image_table() = default;
    explicit vx_image_table(const dng_image_table& other) : dng_image_table(other) {}

    std::unique_ptr<dng_host> MakeHost(dng_abort_sniffer* sniffer) const override;
};

/// A packed image table whose codec work runs on an engine host and whose
/// unpacked tables are engine image tables.
class vx_packed_image_table : public dng_packed_image_table
{
  public:
    std::unique_ptr<dng_host> MakeHost(dng_abort_sniffer* sniffer) const override;
    std::unique_ptr<dng_image_table> MakeImageTable() const override;
    std::unique_ptr<dng_image_table> CloneImageTable() const override;
};

/// Which kinds of image tables an update must recompute. Flags 2 and 5 are
/// set and cleared with the others but select nothing yet.
class vx_update_image_table_request
{
  public:
    enum flag_index : uint32
    {
        kImageMasks = 0,
        kRetouch = 1,
        kFlag2 = 2,
        kLensBlur = 3,
        kFilters = 4,
        kFlag5 = 5,
        kRemoveUnusableFilters = 6,
        kAILook = 7,
        kFlagCount = 8
    };

    bool fFlags[kFlagCount] = {false, false, false, false, false, false, true, false};

    /// The fifth is the AI-look level: the AI look is computed only at 2 or
    /// more.
    int32 fLevels[5] = {2, 2, 2, 2, 2};

    std::set<uint32> fFilterIDs;
    std::set<uint32> fOtherValues;

    /// The old settings; when present, updates are searched against them.
    const vx_params* fReference = nullptr;

    /// Sets flags 0 to 5 and the AI-look flag.
    void SetAll();

    /// Clears flags 0 to 4 and the AI-look flag.
    void Clear();

    /// Flags 0 to 5 and the AI-look flag all clear.
    bool IsEmpty() const;
};

class dng_gain_table_map;
class dng_masked_rgb_table;
class dng_md5_printer;

/// The computed adaptive AI look: exposure offsets, gain-table maps and
/// colour tables for SDR and HDR editing, with optional subject and sky
/// groups (a mask and two colour tables each). Copies share every part.
class vx_ai_look_table : public vx_big_table
{
  public:
    using map_ptr = std::shared_ptr<const dng_gain_table_map>;
    using color_ptr = std::shared_ptr<const dng_masked_rgb_table>;
    using mask_ptr = std::shared_ptr<const dng_image_table>;

    static constexpr uint32 kTag = 0x10000;
    static constexpr uint32 kMaxMapBytes = 16777216;
    static constexpr uint32 kMaxColorTableBytes = 16777216;
    static constexpr uint32 kMaxMaskBytes = 33554432;

    vx_ai_look_table();
    vx_ai_look_table(const vx_ai_look_table& other);
    vx_ai_look_table& operator=(const vx_ai_look_table& other);

    real32 SDRExposure() const { return fSDRExposure; }
    real32 HDRExposure() const { return fHDRExposure; }
    const map_ptr& SDRMap() const { return fSDRMap; }
    const map_ptr& HDRMap() const { return fHDRMap; }
    const color_ptr& SDRTable() const { return fSDRTable; }
    const color_ptr& HDRTable() const { return fHDRTable; }
    const mask_ptr& SubjectMask() const { return fSubjectMask; }
    const color_ptr& SubjectSDRTable() const { return fSubjectSDRTable; }
    const color_ptr& SubjectHDRTable() const { return fSubjectHDRTable; }
    const mask_ptr& SkyMask() const { return fSkyMask; }
    const color_ptr& SkySDRTable() const { return fSkySDRTable; }
    const color_ptr& SkyHDRTable() const { return fSkyHDRTable; }

    /// Each setter re-derives the fingerprint when `recompute` is set.
    void SetSDRExposure(real32 stops, bool recompute);
    void SetHDRExposure(real32 stops, bool recompute);
    void SetSDRMap(map_ptr map, bool recompute);
    void SetHDRMap(map_ptr map, bool recompute);
    void SetSDRTable(color_ptr table, bool recompute);
    void SetHDRTable(color_ptr table, bool recompute);
    void SetSubjectMask(mask_ptr mask, bool recompute);
    void SetSubjectSDRTable(color_ptr table, bool recompute);
    void SetSubjectHDRTable(color_ptr table, bool recompute);
    void SetSkyMask(mask_ptr mask, bool recompute);
    void SetSkySDRTable(color_ptr table, bool recompute);
    void SetSkyHDRTable(color_ptr table, bool recompute);

    /// A colour table is valid when present, it passes its own validation
    /// and its table is valid; a failure of the test counts as not valid.
    bool IsSDRTableValid() const { return IsColorTableValid(fSDRTable); }
    bool IsHDRTableValid() const { return IsColorTableValid(fHDRTable); }
    bool IsSubjectSDRTableValid() const { return IsColorTableValid(fSubjectSDRTable); }
    bool IsSubjectHDRTableValid() const { return IsColorTableValid(fSubjectHDRTable); }
    bool IsSkySDRTableValid() const { return IsColorTableValid(fSkySDRTable); }
    bool IsSkyHDRTableValid() const { return IsColorTableValid(fSkyHDRTable); }
    static bool IsColorTableValid(const color_ptr& table);

    bool IsValid() const override;

    /// From the process-wide read cache of AI look tables.
    bool GetFromCache(const dng_fingerprint& fingerprint) override;

    /// MD5 of the offsets and the parts' own digests; a table not yet in
    /// the read cache is added to it.
    dng_fingerprint ComputeFingerprint() const override;

    bool UseCompression() const override { return false; }

    /// False for another table's tag, or when a part's size is out of range
    /// (logged) or its bytes do not decode; parts read before stay replaced.
    /// Throws dng_error_bad_format for an unknown version; user cancel and
    /// memory full pass on.
    bool GetStream(dng_stream& stream) override;
    void PutStream(dng_stream& stream, bool forFingerprint) const override;

    uint32 Flags() const override { return 0; }
    void SetFlags(uint32) override {}

    /// GetStream, then the fingerprint when it read.
    bool ReadFrom(dng_stream& stream);
    void WriteTo(dng_stream& stream) const { PutStream(stream, false); }

    /// Feeds the fingerprint of a valid table into `printer`.
    void AddDigestTo(dng_md5_printer& printer) const;

  private:
    bool HasSubjectGroup() const;
    bool HasSkyGroup() const;

    real32 fSDRExposure = 0.0f;
    real32 fHDRExposure = 0.0f;
    map_ptr fSDRMap;
    map_ptr fHDRMap;
    color_ptr fSDRTable;
    color_ptr fHDRTable;
    mask_ptr fSubjectMask;
    color_ptr fSubjectSDRTable;
    color_ptr fSubjectHDRTable;
    mask_ptr fSkyMask;
    color_ptr fSkySDRTable;
    color_ptr fSkyHDRTable;
};

/// Empties the read cache of AI look tables.
void ClearAILookTableReadCache();

/// Entries in the read cache (for tests and diagnostics).
uint32 AILookTableReadCacheCount();
