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

/// Largest block a settings or retouch table carries (1 GiB).
constexpr uint32 kMaxSettingsTableBytes = 0x40000000;

/// Largest settings table the default storage policy embeds in the XMP.
constexpr uint32 kMaxEmbeddedSettingsTableBytes = 16384;

/// The stored parameters of one raw-level filter. Copies share the block.
class vx_settings_table : public vx_big_table
{
  public:
    vx_settings_table(uint32 filterID = 0,
                      std::shared_ptr<const dng_memory_block> block = nullptr,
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
