// Image tables: an image (mask, guide image, small picture) stored as a big
// table. The binary form holds the image's origin and a complete TIFF file
// of the image, optionally with JPEG XL compressed tiles. A lossy table keeps
// the decoded result of its own encoding together with the encoded bytes and
// writes those bytes again unchanged, so its fingerprint stays stable.

#pragma once

#include <memory>
#include <unordered_map>

#include "dng/dng_big_table.h"
#include "dng/dng_host.h"

class dng_abort_sniffer;
class dng_image;
class dng_memory_block;

/// How an image table encodes its image: a lossless TIFF. Stateless.
class dng_image_table_compression_info
{
public:
    dng_image_table_compression_info() = default;
    virtual ~dng_image_table_compression_info();

    dng_image_table_compression_info(const dng_image_table_compression_info&) = delete;
    dng_image_table_compression_info& operator=(const dng_image_table_compression_info&) = delete;

    /// TIFF compression code of the encoded form; 0 keeps no encoded bytes.
    virtual uint32 Compression() const { return 0; }

    /// Writes `image` (top-left at 0,0) as a complete TIFF file at the
    /// stream's position: photometric 1 for one or two planes, 2 for three
    /// or four; lossless JPEG for 16-bit pixels, Deflate for 8-bit and
    /// 32-bit float pixels. Throws 100000 "Unsupported image table pixel
    /// type" for other pixel types and "Unsupported image table plane
    /// count" outside 1 to 4; errors of the TIFF writer pass through.
    virtual void EncodeImage(dng_host& host, dng_stream& stream, const dng_image& image) const;

protected:
    /// The TIFF writer call shared by the compression kinds.
    void WriteImageTIFF(dng_host& host, dng_stream& stream, const dng_image& image,
                        uint32 compression, bool halfFloat) const;
};

/// Encodes an image table's image as a TIFF with JPEG XL tiles.
class dng_image_table_jxl_compression_info : public dng_image_table_compression_info
{
public:
    /// Default settings: distance 1, effort 7, decode speed 4.
    dng_image_table_jxl_compression_info();
    ~dng_image_table_jxl_compression_info() override;

    /// 52546.
    uint32 Compression() const override;

    /// Hands a copy of fEncodeSettings to the host and writes the TIFF with
    /// JPEG XL tiles (16-bit floats for float images when fHalfFloat).
    /// Throws 100000 "Missing encode settings" when fEncodeSettings is null;
    /// codec and writer errors pass through.
    void EncodeImage(dng_host& host, dng_stream& stream, const dng_image& image) const override;

    std::unique_ptr<dng_jxl_encode_settings> fEncodeSettings;

    /// Codec-specific information kept with the settings; opaque here. The
    /// base host has no place for it, so only engine hosts can use it.
    std::shared_ptr<void> fSideInfo;

    /// Write 32-bit float images with 16 bits per sample.
    bool fHalfFloat = true;
};

/// An image stored as a big table (kind 2). One thread per object; the
/// image and payload are immutable once shared.
class dng_image_table : public dng_big_table
{
public:
    /// Kind code and version of the binary form.
    static constexpr uint32 kKind = 2;
    static constexpr uint32 kVersion = 1;

    /// Largest width or height of a readable image table.
    static constexpr uint32 kMaxDimension = 65000;

    /// Largest plane count of a readable image table.
    static constexpr uint32 kMaxPlanes = 4;

    /// How many decoded bytes a reader accepts per encoded byte. Bounds the
    /// memory a small forged file can make a reader set aside; real tables
    /// compress far less.
    static constexpr uint64 kMaxExpansionRatio = 65536;

    /// JPEG XL TIFF compression code.
    static constexpr uint32 kCompressionJXL = 52546;

    /// Empty table in the process-wide image table cache.
    dng_image_table();
    dng_image_table(const dng_image_table& other);
    dng_image_table& operator=(const dng_image_table& other);
    ~dng_image_table() override;

    /// Not missing and holding an image.
    bool IsValid() const override;

    /// With a payload: MD5 of the binary form. Else with an image: MD5 of
    /// the kind, version, bounds, planes, pixel type and the tiled pixel
    /// digest (so the same pixels elsewhere differ). Else null.
    dng_fingerprint ComputeFingerprint() const override;

    /// Never: the encoded image is compressed already.
    bool UseCompression() const override { return false; }

    /// Reads the binary form from a stream over one memory buffer (as
    /// DecodeFromBinary makes). False, having read the kind only, for
    /// another kind. Throws 100006 for an unknown version, a TIFF that is
    /// not magic 42 or has no directory, and an image outside 1..65000 x
    /// 1..65000, 1..4 planes or of a pixel type other than 8-bit, 16-bit or
    /// 32-bit float (or decoding to more than kMaxExpansionRatio bytes per
    /// encoded byte); 100000 "Not a memory stream"; 100016 when the origin
    /// overflows; codec and reader errors pass through. The table is
    /// unchanged on failure; the caller recomputes the fingerprint.
    bool GetStream(dng_stream& stream) override;

    /// PutStream with the lossless compression info.
    void PutStream(dng_stream& stream, bool forFingerprint) const override;

    uint32 Flags() const override { return 0; }
    void SetFlags(uint32) override {}

    /// A new host without allocator and with `sniffer`, owned by the caller.
    virtual std::unique_ptr<dng_host> MakeHost(dng_abort_sniffer* sniffer) const;

    /// Records the info's compression and, for a lossy code (not 0 or 1)
    /// with an image held, encodes the image once and replaces it by the
    /// decoded result, keeping the encoded bytes as the payload. Errors of
    /// the codec and of reading back pass through.
    virtual void ApplyCompression(const dng_image_table_compression_info& info,
                                  dng_abort_sniffer* sniffer);

    /// Writes the binary form: kind, version, top, left, then the held
    /// payload or the image (moved to 0,0) encoded by `info`; a lossy info
    /// keeps the encoded bytes as the payload. Throws 100000 "Invalid image
    /// table" without an image; encoder errors pass through.
    virtual void PutStream(dng_stream& stream, bool forFingerprint,
                           const dng_image_table_compression_info& info) const;

    /// Takes ownership of `image` (may be null), drops the payload, applies
    /// a lossy `info` (may be null) and recomputes the fingerprint.
    void SetImage(std::unique_ptr<dng_image> image,
                  const dng_image_table_compression_info* info = nullptr,
                  dng_abort_sniffer* sniffer = nullptr);

    /// As above, sharing `image`; nothing at all when it is the image held.
    void SetImage(const std::shared_ptr<const dng_image>& image,
                  const dng_image_table_compression_info* info = nullptr,
                  dng_abort_sniffer* sniffer = nullptr);

    /// Back to an empty table with the null fingerprint.
    void Reset();

    const std::shared_ptr<const dng_image>& Image() const { return fImage; }
    const std::shared_ptr<dng_memory_block>& Payload() const { return fPayload; }
    uint32 Compression() const { return fCompression; }

private:
    friend class dng_image_table_cache;
    friend class dng_packed_image_table_cache;

    /// Installs cached content without touching the fingerprint.
    void SetContent(const std::shared_ptr<const dng_image>& image,
                    const std::shared_ptr<dng_memory_block>& payload, uint32 compression);

    std::shared_ptr<const dng_image> fImage;
    mutable std::shared_ptr<dng_memory_block> fPayload;
    uint32 fCompression = 0;
};

/// The image table kind's content cache (recently-used limit 5).
class dng_image_table_cache : public dng_big_table_cache
{
public:
    dng_image_table_cache();
    ~dng_image_table_cache() override;

    void ClearAll(dng_lock_mutex& lock) override;

    /// The process-wide instance.
    static dng_image_table_cache& Get();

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
    };

    std::unordered_map<dng_fingerprint, content, dng_fingerprint_hash> fContent;
};

/// The tiled pixel digest of an image: MD5 over the MD5s of its tiles of at
/// most 256 x 256 pixels (aligned to the image origin, row by row), each
/// taken over the tile's planes one after the other in `pixelType`. Throws
/// 100003 when the host cancels, 100005 when memory runs out.
dng_fingerprint FindNewImageDigest(dng_host& host, const dng_image& image, uint32 pixelType);
