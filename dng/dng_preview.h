// SPDX-License-Identifier: LicenseRef-Velvane
// Images a DNG file carries beside its raw image, each in a directory of its
// own: rendered previews (plain, JPEG, JPEG XL), a linear raw preview, an
// HDR gain map, transparency, semantic and depth masks.
//
// Life of a preview: build it and give it its image and information;
// PrepareIFD; optionally CompressImage (any thread, before writing); then,
// while the file is written, MakeTagSet, ImageDataByteCount for the layout
// and WriteImageData. After compression the image is released and only the
// compressed tiles remain. Once appended to a collection a preview is shared
// and no longer changed, which is why the writing calls are const.
//
// A preview is used by one thread at a time; nothing here locks.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_ifd.h"
#include "dng/dng_tag_sets.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_host;
class dng_image;
class dng_image_writer;
class dng_memory_block;
class dng_stream;

/// Compressed image data in tile order (row by row; strips count as
/// full-width tiles), one block per tile whose logical size is the tile's
/// byte count.
using dng_preview_tiles = std::vector<std::shared_ptr<const dng_memory_block>>;

/// Base of every preview kind.
class dng_preview : private dng_uncopyable
{
public:
    dng_preview_info fInfo;

    /// The IFD may choose JPEG XL compression where the kind allows it.
    bool fJXLAllowed = false;
    /// JPEG XL encodes use effort 1 (not for dng_jxl_preview).
    bool fFastEncode = false;

    /// Null once the image has been compressed (and for a JPEG preview made
    /// from encoded data).
    std::shared_ptr<const dng_image> fImage;

    /// Empty until the image is compressed.
    dng_preview_tiles fCompressedTiles;

    /// The directory record that describes this preview.
    dng_ifd fIFD;

    dng_preview();
    virtual ~dng_preview();

    /// Fills the IFD record from `image`: NewSubFileType (1 primary, 65537
    /// alternative), width, length, samples, photometric interpretation (1
    /// for one plane, else 2), bits per sample and sample format from the
    /// pixel type, and one strip over the whole image; kinds then add their
    /// own settings. The compression stays as the record has it. Throws
    /// 100000 "Overflow computing rectangle width" / "... height" for bounds
    /// whose extent overflows, and what the host's settings factory throws.
    virtual void PrepareIFD(dng_host& host, const dng_image& image);

    /// The tag set of this preview's directory, owned by the caller; it
    /// refers to this preview, which must outlive it. Throws 100005 when
    /// memory runs out, 100016 when the tile count overflows.
    virtual std::unique_ptr<dng_basic_tag_set> MakeTagSet(dng_tiff_directory& directory) const;

    /// Writes the image data at the stream's position and stores every
    /// tile's offset and byte count in `tagSet`. Compressed tiles are
    /// written one after another, each odd-length tile followed by one zero
    /// byte. Without compressed tiles the image writer writes the image
    /// (its errors pass on). Stream errors propagate.
    virtual void WriteImageData(dng_host& host, dng_image_writer& writer, dng_basic_tag_set& tagSet,
                                dng_stream& stream) const;

    /// Bytes WriteImageData will write: the compressed tiles' lengths each
    /// rounded up to even, else the IFD's largest tile data size. Throws
    /// 100016 on overflow.
    virtual uint64 ImageDataByteCount() const;

    /// Encodes the image into compressed tiles when the IFD's compression
    /// is 8, 34892 or 52546 and releases the image; other compressions leave
    /// the preview unchanged, and so does a preview that already holds
    /// compressed tiles. Throws 100000 "Preview has no image data" with
    /// neither an image nor tiles, and the tile encoder's errors (the base writer
    /// has no lossy JPEG encoder); on failure the preview keeps its image.
    virtual void CompressImage(dng_host& host, dng_image_writer& writer);

protected:
    // The directory's JPEG XL fields from the settings of encode `kind`.
    // `baseFactory` takes the settings as a fresh host would give them, so
    // that a host subclass cannot change them.
    void SetJXLSettings(dng_host& host, const dng_image& image, uint32 kind, bool baseFactory);

    // Chooses the tile layout (262144 bytes per sample, 16 by 16 cells) and
    // then JPEG XL or deflate with the horizontal-difference predictor.
    void SetMaskCompression(dng_host& host, const dng_image& image, uint32 kind);

    // JPEG XL allowed and the image suits it (SupportsJXL).
    bool UseJXL(const dng_image& image) const;
};

/// A rendered preview stored uncompressed or as the IFD says.
class dng_image_preview : public dng_preview
{
};

/// A rendered preview stored as baseline JPEG data.
class dng_jpeg_preview : public dng_preview
{
public:
    /// Base settings, then compression 7 and, for more than one plane,
    /// photometric 6 (YCbCr) with 1 by 1 subsampling and, unless the record
    /// already has one, centred positioning (1).
    void PrepareIFD(dng_host& host, const dng_image& image) override;

    /// A dng_jpeg_preview_tag_set.
    std::unique_ptr<dng_basic_tag_set> MakeTagSet(dng_tiff_directory& directory) const override;

    /// The base operations run with the compression set to 34892 and
    /// restored to 7 afterwards (also when they throw).
    void WriteImageData(dng_host& host, dng_image_writer& writer, dng_basic_tag_set& tagSet,
                        dng_stream& stream) const override;
    uint64 ImageDataByteCount() const override;
    void CompressImage(dng_host& host, dng_image_writer& writer) override;

    /// Takes ownership of the encoded JPEG: the image is released and the
    /// compressed tiles become this one block.
    void SetCompressedData(dng_memory_block* block);

    /// The JPEG bytes. Throws 100000 "No compressed data" unless there is
    /// exactly one compressed tile.
    const dng_memory_block& CompressedData() const;

    /// Writes the JPEG as an image-resource thumbnail (resource 1036) in the
    /// stream's byte order. Throws 100000 "No compressed data" as
    /// CompressedData does; stream errors propagate.
    void SpoolThumbnailResource(dng_stream& stream) const;

private:
    // Restores compression 7 when the scope ends.
    class jpeg_compression_scope;
};

/// A rendered preview stored with JPEG XL compression.
class dng_jxl_preview : public dng_preview
{
public:
    /// Base settings, then compression 52546 with predictor 1, the host's
    /// settings for encode kind 15 and the preview information copied into
    /// the IFD record.
    void PrepareIFD(dng_host& host, const dng_image& image) override;
};

/// The raw image in linear raw form (or any rendered float image).
class dng_raw_preview : public dng_preview
{
public:
    /// Opcode list 2 for the preview's data, or null.
    std::unique_ptr<dng_memory_block> fOpcodeList2Data;
    real64 fBlackLevel[4] = {};
    int32 fCompressionQuality = -1;

    /// Base settings, then NewSubFileType 1, photometric 34892 and the raw
    /// compression: JPEG XL when allowed and the image suits it; else float
    /// data deflated with the floating-point predictor and other data in
    /// lossy linear raw (34892). Float data is stored with 16 bits per
    /// sample; 16-bit JPEG XL data also gets the raw-data colour encoding
    /// (MakeJXLRawDataColorEncoding).
    void PrepareIFD(dng_host& host, const dng_image& image) override;

    /// A dng_raw_preview_tag_set.
    std::unique_ptr<dng_basic_tag_set> MakeTagSet(dng_tiff_directory& directory) const override;
};

/// An HDR gain map stored like a raw preview.
class dng_hdr_gain_map_preview : public dng_raw_preview
{
public:
    /// Gain map metadata written as tag 52557, or null.
    std::shared_ptr<const dng_memory_block> fGainMapMetadata;

    /// Raw settings, then NewSubFileType 33 and photometric 52553.
    void PrepareIFD(dng_host& host, const dng_image& image) override;

    /// A dng_hdr_gain_map_preview_tag_set.
    std::unique_ptr<dng_basic_tag_set> MakeTagSet(dng_tiff_directory& directory) const override;
};

/// A transparency mask.
class dng_mask_preview : public dng_preview
{
public:
    int32 fCompressionQuality = -1;

    /// Base settings, then NewSubFileType 5, photometric 4 and the mask
    /// compression (JPEG XL encode kind 9, else deflate with predictor 2).
    void PrepareIFD(dng_host& host, const dng_image& image) override;

    /// A plain dng_basic_tag_set.
    std::unique_ptr<dng_basic_tag_set> MakeTagSet(dng_tiff_directory& directory) const override;
};

/// A depth map.
class dng_depth_preview : public dng_preview
{
public:
    int32 fCompressionQuality = -1;
    bool fFullResolution = false;

    /// Base settings, then NewSubFileType 9 (8 at full resolution),
    /// photometric 51177 and the mask compression (JPEG XL encode kind 11).
    void PrepareIFD(dng_host& host, const dng_image& image) override;

    /// A plain dng_basic_tag_set.
    std::unique_ptr<dng_basic_tag_set> MakeTagSet(dng_tiff_directory& directory) const override;
};

/// A semantic mask (sky, subject, ...).
class dng_semantic_mask_preview : public dng_preview
{
public:
    dng_string fName;
    dng_string fInstanceID;
    int32 fCompressionQuality = -1;
    bool fFullResolution = false;
    /// Top, left, bottom, right of the mask within its reference image.
    uint32 fMaskSubArea[4] = {};

    /// Base settings, then NewSubFileType 65541 (65540 at full resolution),
    /// photometric 52527 and the mask compression (JPEG XL encode kind 13).
    void PrepareIFD(dng_host& host, const dng_image& image) override;

    /// Adds SemanticName (52526), SemanticInstanceID (52528) and
    /// MaskSubArea (52536) to the directory, replacing the tags a previous
    /// call made, then returns a plain dng_basic_tag_set.
    std::unique_ptr<dng_basic_tag_set> MakeTagSet(dng_tiff_directory& directory) const override;

private:
    mutable std::unique_ptr<tiff_tag> fNameTag;
    mutable std::unique_ptr<tiff_tag> fInstanceIDTag;
    mutable std::unique_ptr<tiff_tag> fMaskSubAreaTag;
};

/// The structure tags of a preview directory plus its preview information
/// (application name and version, settings name and digest, colour space,
/// date-time, raw-to-preview gain, cache version), each only when set.
class dng_preview_tag_set : public dng_basic_tag_set
{
public:
    dng_preview_tag_set(dng_tiff_directory& directory, const dng_preview& preview, const dng_ifd& ifd);
    ~dng_preview_tag_set() override;

protected:
    template <typename Tag, typename... Args>
    void AddTag(dng_tiff_directory& directory, Args&&... args)
    {
        fTags.push_back(std::make_unique<Tag>(std::forward<Args>(args)...));
        directory.Add(fTags.back().get());
    }

private:
    std::vector<std::unique_ptr<tiff_tag>> fTags;
    uint8 fSettingsDigest[16] = {};
};

/// A preview tag set that, for YCbCr data (photometric 6), adds the YCbCr
/// coefficients, subsampling, positioning and reference black and white.
class dng_jpeg_preview_tag_set : public dng_preview_tag_set
{
public:
    dng_jpeg_preview_tag_set(dng_tiff_directory& directory, const dng_jpeg_preview& preview,
                             const dng_ifd& ifd);

private:
    dng_urational fCoefficients[3];
    uint16 fSubSampling[2] = {};
    dng_urational fReferenceBlackWhite[6];
};

/// A preview tag set that adds OpcodeList2 when the preview has one, and
/// WhiteLevel 32768 per sample for float data or the black levels when any
/// is not 0.
class dng_raw_preview_tag_set : public dng_preview_tag_set
{
public:
    dng_raw_preview_tag_set(dng_tiff_directory& directory, const dng_raw_preview& preview,
                            const dng_ifd& ifd);

private:
    uint32 fWhiteLevel[4] = {};
    dng_urational fBlackLevel[4];
};

/// A preview tag set that adds the gain map metadata (tag 52557) when the
/// preview has it.
class dng_hdr_gain_map_preview_tag_set : public dng_preview_tag_set
{
public:
    dng_hdr_gain_map_preview_tag_set(dng_tiff_directory& directory, const dng_hdr_gain_map_preview& preview,
                                     const dng_ifd& ifd);
};

/// The previews of one file, in the order they are written.
class dng_preview_collection : private dng_uncopyable
{
public:
    /// Takes ownership and appends; a null preview is ignored.
    void Append(dng_preview* preview);

    uint32 Count() const { return (uint32)fPreviews.size(); }

    /// Throws 100000 for an index past the end.
    const dng_preview& Preview(uint32 index) const;

private:
    std::vector<std::shared_ptr<const dng_preview>> fPreviews;
};
