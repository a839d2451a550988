// Packed image tables: an image table carried in its binary form, so reading
// one never decodes the image (only Unpack does) and the packed bytes are
// written again as they are. The image's size, planes and pixel type can be
// asked without unpacking, and the fingerprint is that of the carried table.

#pragma once

#include <memory>
#include <unordered_map>

#include "dng/dng_big_table.h"
#include "dng/dng_image_table.h"
#include "dng/dng_point.h"

/// A packed image table (kind 5). One thread per object; the packed block is
/// immutable once shared.
class dng_packed_image_table : public dng_big_table
{
public:
    static constexpr uint32 kKind = 5;
    static constexpr uint32 kVersion = 2;

    /// Empty table in the process-wide packed image table cache.
    dng_packed_image_table();

    /// Deep-copies the unpacked table (sharing its image) and shares the
    /// packed block.
    dng_packed_image_table(const dng_packed_image_table& other);
    dng_packed_image_table& operator=(const dng_packed_image_table& other);
    ~dng_packed_image_table() override;

    /// A non-null carried fingerprint and a valid unpacked table or a block.
    bool IsValid() const override;

    /// The carried image table's fingerprint.
    dng_fingerprint ComputeFingerprint() const override { return fImageTableFingerprint; }

    /// Never: the packed form is stored as it is.
    bool UseCompression() const override { return false; }

    /// Reads the binary form; the packed block is kept, not decoded. False,
    /// having read the kind only, for another kind. Throws 100006 for an
    /// unknown version, columns or rows below 1, planes outside 1 to 4 or
    /// pixel type 0; 100011 when the packed form runs past the end (checked
    /// before it is allocated). The table is unchanged on failure.
    bool GetStream(dng_stream& stream) override;

    /// Writes the binary form with the held block, else with the unpacked
    /// table's binary form (encoded now, not kept). Throws 100000 "Called
    /// PutStream on invalid packed image table", "missing fTable" or
    /// "Missing block"; encoder errors pass through.
    void PutStream(dng_stream& stream, bool forFingerprint) const override;

    uint32 Flags() const override { return 0; }
    void SetFlags(uint32) override {}

    /// A new host without allocator and with `sniffer`, owned by the caller.
    virtual std::unique_ptr<dng_host> MakeHost(dng_abort_sniffer* sniffer) const;

    /// A new empty image table, owned by the caller.
    virtual std::unique_ptr<dng_image_table> MakeImageTable() const;

    /// A copy of the unpacked table, or null when none is held.
    virtual std::unique_ptr<dng_image_table> CloneImageTable() const;

    /// The unpacked table. Throws 100000 "Invalid table" when none is held.
    const dng_image_table& Table() const;

    /// Takes ownership of `image` and stores it as a new image table encoded
    /// by `info` (may be null: lossless); the packed block is dropped and the
    /// fingerprint becomes the new table's. A null image empties the table
    /// but keeps its fingerprint. Throws 100000 "Overflow computing rectangle
    /// height" / "... width" for absurd bounds; encoder errors pass through.
    void SetImage(std::unique_ptr<dng_image> image,
                  const dng_image_table_compression_info* info = nullptr,
                  dng_abort_sniffer* sniffer = nullptr);

    /// As above, sharing `image`; nothing when the unpacked table already
    /// holds that very image.
    void SetImage(const std::shared_ptr<const dng_image>& image,
                  const dng_image_table_compression_info* info = nullptr,
                  dng_abort_sniffer* sniffer = nullptr);

    /// Decodes the packed block into the unpacked table and drops the block.
    /// Throws 100000 "Cannot unpack invalid block" without a block, 100006
    /// "Could not Unpack block to vx_image_table" when it does not decode;
    /// cancel and memory errors pass through.
    void Unpack(dng_abort_sniffer* sniffer = nullptr);

    const dng_fingerprint& ImageTableFingerprint() const { return fImageTableFingerprint; }
    bool HasTable() const { return fTable != nullptr; }
    const std::shared_ptr<dng_memory_block>& Block() const { return fBlock; }

    /// Rows (v) and columns (h) of the image.
    const dng_point& Size() const { return fSize; }
    uint32 Planes() const { return fPlanes; }
    uint32 PixelType() const { return fPixelType; }

private:
    friend class dng_packed_image_table_cache;

    void SetImageTable(const std::shared_ptr<const dng_image>& image,
                       const dng_image_table_compression_info* info, dng_abort_sniffer* sniffer);
    void Empty();

    dng_fingerprint fImageTableFingerprint;
    std::unique_ptr<dng_image_table> fTable;
    std::shared_ptr<dng_memory_block> fBlock;
    dng_point fSize;
    uint32 fPlanes = 0;
    uint32 fPixelType = 0;
};

/// The packed image table kind's content cache (recently-used limit 5).
class dng_packed_image_table_cache : public dng_big_table_cache
{
public:
    dng_packed_image_table_cache();
    ~dng_packed_image_table_cache() override;

    void ClearAll(dng_lock_mutex& lock) override;

    /// The process-wide instance.
    static dng_packed_image_table_cache& Get();

protected:
    void InsertContent(dng_lock_mutex& lock, const dng_big_table& table) override;
    void RemoveContent(dng_lock_mutex& lock, const dng_fingerprint& fingerprint) override;
    void ExtractContent(dng_lock_mutex& lock, const dng_fingerprint& fingerprint,
                        dng_big_table& table) override;

private:
    struct content
    {
        std::shared_ptr<const dng_image> fImage;
        std::shared_ptr<dng_memory_block> fPayload;
        uint32 fCompression = 0;
        std::shared_ptr<dng_memory_block> fBlock;
        dng_point fSize;
        uint32 fPlanes = 0;
        uint32 fPixelType = 0;
    };

    std::unordered_map<dng_fingerprint, content, dng_fingerprint_hash> fContent;
};
