// Tag sets that turn the metadata model into TIFF tags for writing: the
// image-structure tags of one image directory, the EXIF/GPS/descriptive tags
// of an EXIF record, and the two generated DNG blocks (image statistics and
// image sequence).
//
// The records a tag set is built from (IFD, EXIF record, maker-note bytes)
// must stay alive and unchanged until the directories have been written:
// many tags point into them. Tag sets are used by one thread at a time.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_tag_writer.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_exif;
class dng_ifd;
class dng_image_stats;
class dng_memory_allocator;
struct dng_image_sequence_info;

/// The image-structure tags of one written image directory (sizes, samples,
/// compression, tiling), with room for the tile offsets and byte counts the
/// image writer fills in while it writes the image data.
class dng_basic_tag_set : private dng_uncopyable
{
public:
    /// Builds every structure tag from `info` and adds those that apply to
    /// `directory`. Throws 100016 when the tile count overflows, 100005 when
    /// the offset arrays cannot be allocated.
    dng_basic_tag_set(dng_tiff_directory& directory, const dng_ifd& info);

    virtual ~dng_basic_tag_set();

    /// Number of offsets and byte counts (the IFD's TilesPerImage).
    uint32 TileCount() const { return fTileCount; }

    /// Store one tile's (or strip's) file offset and stored byte count.
    /// Throws 100000 "tag_big_uints index out of range" for an index at or
    /// past TileCount().
    void SetTileOffset(uint32 index, uint64 offset);
    void SetTileByteCount(uint32 index, uint64 count);

    /// Switches the offsets (and, for uncompressed data, the byte counts)
    /// between LONG and LONG8. The image writer calls it together with the
    /// directory's SetBigTIFF, before any size is computed.
    void SetBigTIFF(bool isBigTIFF);

    /// The offset and byte-count tags (codes 273/279 with strips, 324/325
    /// with tiles).
    const tag_big_uints& TileOffsetsTag() const { return *fTileOffsets; }
    const tag_big_uints& TileByteCountsTag() const { return *fTileByteCounts; }

private:
    uint32 fTileCount = 0;

    std::vector<uint16> fBitsPerSampleData;
    std::vector<uint16> fExtraSamplesData;
    std::vector<uint16> fSampleFormatData;
    uint16 fSubTileBlockSizeData[2] = {1, 1};

    std::vector<std::unique_ptr<tiff_tag>> fTags;
    tag_big_uints* fTileOffsets = nullptr;
    tag_big_uints* fTileByteCounts = nullptr;
};

/// Every EXIF, GPS and descriptive TIFF tag of an EXIF record. Owns the EXIF
/// and GPS directories; adds some tags and the links to the two directories
/// to the main directory it is given.
class dng_exif_tag_set : private dng_uncopyable
{
public:
    /// Builds the tags whose values are present in `exif` and adds them to
    /// the main, EXIF and GPS directories, then adds the ExifIFD and GPSInfo
    /// links to `mainDirectory` for each of the two directories that is not
    /// empty. `makerNoteSafe` and a non-empty `makerNoteData` together write
    /// the maker note and its safety tag. `insideDNG` adds the tags that
    /// only DNG files carry in their main directory (image number, self
    /// timer, battery level, lens info, camera serial number). Throws 100000
    /// for text or sizes that cannot be encoded, 100005 on memory
    /// exhaustion.
    dng_exif_tag_set(dng_tiff_directory& mainDirectory, const dng_exif& exif, bool makerNoteSafe,
                     const void* makerNoteData, uint32 makerNoteLength, bool insideDNG);

    ~dng_exif_tag_set();

    /// The EXIF directory's size plus the GPS directory's size, in the form
    /// (classic or BigTIFF) set on them.
    uint64 Size() const;

    /// Sets the ExifIFD link to `offset` and the GPSInfo link to `offset`
    /// plus the EXIF directory's size: writers place the GPS directory right
    /// after the EXIF directory.
    void Locate(uint64 offset);

    /// Sets the form on both directories and both links.
    void SetBigTIFF(bool isBigTIFF);

    dng_tiff_directory& ExifIFD() { return fExifIFD; }
    const dng_tiff_directory& ExifIFD() const { return fExifIFD; }
    dng_tiff_directory& GPSIFD() { return fGPSIFD; }
    const dng_tiff_directory& GPSIFD() const { return fGPSIFD; }

    /// The link tags (values 0 until Locate).
    const tag_big_uint& ExifLink() const { return fExifLink; }
    const tag_big_uint& GPSLink() const { return fGPSLink; }

private:
    template <typename Tag, typename... Args>
    void AddTag(dng_tiff_directory& directory, Args&&... args);

    void AddMainTags(dng_tiff_directory& mainDirectory, const dng_exif& exif, bool insideDNG);
    void AddExifTags(const dng_exif& exif, bool makerNoteSafe, const void* makerNoteData,
                     uint32 makerNoteLength, bool dateTimeAdded);
    void AddGPSTags(const dng_exif& exif);

    dng_tiff_directory fExifIFD;
    dng_tiff_directory fGPSIFD;

    tag_big_uint fExifLink;
    tag_big_uint fGPSLink;
    bool fAddedExifLink = false;
    bool fAddedGPSLink = false;

    // Inline value buffers the tags point at.
    uint8 fExifVersionData[4] = {};
    uint8 fGPSVersionData[4] = {};
    uint8 fFileSourceData = 0;
    uint8 fSceneTypeData = 0;
    uint16 fSubjectAreaData[4] = {};
    char fImageUniqueIDData[33] = {};

    std::vector<std::unique_ptr<tiff_tag>> fTags;
};

/// Tag 52550: the image statistics block, big-endian, as a data tag owning
/// its bytes (type UNDEFINED, count = block length). The caller owns the
/// result. Throws 100000 "values vector too large" for a list of codes 1, 3
/// or 4 with more than 16 values, "samples vector too large" for more than
/// 1024 weighted or colour samples; the allocator's errors.
std::unique_ptr<tag_owned_data_ptr> MakeImageStatsTag(const dng_image_stats& stats,
                                                      dng_memory_allocator& allocator);

/// Tag 52548: the image-sequence block (three NUL-terminated texts, index
/// and count as big-endian uint32, then the final byte) as a data tag owning
/// its bytes. The caller owns the result. The allocator's errors propagate.
std::unique_ptr<tag_owned_data_ptr> MakeImageSequenceTag(const dng_image_sequence_info& info,
                                                         dng_memory_allocator& allocator);

/// Whether a DNG writer stores tag 52550 for an image of `planes` planes:
/// the statistics are valid for that plane count and not empty. Throws
/// 100000 "Invalid plane count" for 0 planes.
bool ImageStatsTagWanted(const dng_image_stats& stats, uint32 planes);

/// Whether a DNG writer stores tag 52548: the sequence ID holds at least 8
/// bytes and the sequence type is not empty.
bool ImageSequenceTagWanted(const dng_image_sequence_info& info);
