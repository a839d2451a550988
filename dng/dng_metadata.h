// SPDX-License-Identifier: LicenseRef-Velvane
// Everything about one photograph that is not pixels or colour science:
// EXIF (current and as first read), the maker note, the legacy IPTC block,
// XMP, the base orientation and the big tables the XMP refers to.

#pragma once

#include <map>
#include <memory>

#include "dng/dng_fingerprint.h"
#include "dng/dng_image_stats.h"
#include "dng/dng_orientation.h"
#include "dng/dng_rational.h"
#include "dng/dng_shared.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_big_table_dictionary;
class dng_exif;
class dng_host;
class dng_jpeg_preview;
class dng_memory_allocator;
class dng_memory_block;
class dng_xmp;

/// Where one big table lies in the file it was read from.
struct dng_big_table_index_entry
{
    uint32 fByteCount = 0;
    uint64 fOffset = 0;

    bool operator==(const dng_big_table_index_entry&) const = default;
};

/// Table digest to its place in the source file, in digest order.
using dng_big_table_index = std::map<dng_fingerprint, dng_big_table_index_entry>;

/// Table digest to the digest of the group it belongs to, in digest order.
using dng_big_table_group_index = std::map<dng_fingerprint, dng_fingerprint>;

/// The resolution written into IFD 0 of an EXIF block.
class dng_resolution
{
public:
    dng_urational fXResolution;
    dng_urational fYResolution;
    /// TIFF ResolutionUnit: 1 none, 2 inch, 3 centimetre.
    uint16 fResolutionUnit = 0;
};

/// The metadata of one negative or image. Owns its EXIF records, blocks and
/// XMP object; copies are deep and made only through Clone. Used by one
/// thread at a time; nothing here locks.
class dng_metadata
{
public:
    /// Empty metadata whose EXIF and XMP objects come from the host's
    /// factories (MakeExif, MakeXMP). Throws what those throw.
    explicit dng_metadata(dng_host& host);

    /// Deep copy: the maker note and IPTC block are copied into new blocks
    /// from `allocator`, the EXIF records and XMP are cloned, everything else
    /// is copied (big-table blocks are shared, as their dictionary does).
    /// Throws 100005 when memory runs out.
    dng_metadata(const dng_metadata& other, dng_memory_allocator& allocator);

    dng_metadata(const dng_metadata&) = delete;
    dng_metadata& operator=(const dng_metadata&) = delete;

    virtual ~dng_metadata();

    /// A deep copy made by the copying constructor, owned by the caller.
    virtual dng_metadata* Clone(dng_memory_allocator& allocator) const;

    // ---- Orientation.

    /// Stores the orientation and marks it as set.
    void SetBaseOrientation(const dng_orientation& orientation);
    bool HasBaseOrientation() const { return fHasBaseOrientation; }
    const dng_orientation& BaseOrientation() const { return fBaseOrientation; }

    /// Composes the base orientation with `orientation` (applied after it)
    /// and writes the result into the XMP "Orientation", when there is an
    /// XMP object. Does not change whether a base orientation counts as set.
    void ApplyOrientation(const dng_orientation& orientation);

    // ---- EXIF and maker note.

    /// Null only after ResetExif(nullptr).
    dng_exif* GetExif() { return fExif.get(); }
    const dng_exif* GetExif() const { return fExif.get(); }

    /// Takes ownership; the old record is deleted unless it is `exif` itself.
    void ResetExif(dng_exif* exif);

    /// The EXIF record as first read; null until SynchronizeMetadata makes it.
    const dng_exif* GetOriginalExif() const { return fOriginalExif.get(); }
    /// Takes ownership; the old record is deleted unless it is `exif` itself.
    void ResetOriginalExif(dng_exif* exif);

    bool IsMakerNoteSafe() const { return fIsMakerNoteSafe; }
    void SetMakerNoteSafety(bool safe) { fIsMakerNoteSafe = safe; }
    /// Takes ownership; the old block is deleted unless it is `block` itself.
    void SetMakerNote(dng_memory_block* block);
    void ClearMakerNote();
    /// Null / 0 without a maker note.
    const dng_memory_block* MakerNote() const { return fMakerNote.get(); }
    const void* MakerNoteData() const;
    uint32 MakerNoteLength() const;

    // ---- IPTC.

    /// The block's bytes, or null without a block.
    const void* IPTCData() const;
    /// The block's byte count, or 0 without a block.
    uint32 IPTCLength() const;
    /// Where the block lay in its file; all bits set without a block or
    /// when the position is unknown.
    uint64 IPTCOffset() const;

    /// Takes ownership of `block` (null clears); the old block is deleted
    /// unless it is `block` itself. The offset becomes unknown either way.
    void SetIPTC(dng_memory_block* block);
    /// As SetIPTC, then records where the block lay in its source file.
    void SetIPTC(dng_memory_block* block, uint64 offset);
    /// Deletes the block; the offset becomes unknown.
    void ClearIPTC();

    /// The MD5 of the block; null without a block or for an empty one.
    /// Without `includePadding`, up to three zero bytes at the very end are
    /// left out of the hash (padding a TIFF writer may have added).
    dng_fingerprint IPTCDigest(bool includePadding = true) const;

    /// Replaces the IPTC block by one rebuilt from XMP (none when XMP has no
    /// IPTC-related value) and stores the new block's digest as XMP's
    /// "LegacyIPTCDigest" (removed when no block was made). Without an XMP
    /// object the block is just cleared. Throws 100005 when memory runs out.
    void RebuildIPTC(dng_memory_allocator& allocator, bool padForTIFF);

    /// Handed to the IPTC synchronisation by callers that need it.
    bool IPTCSyncFlag() const { return fIPTCSyncFlag; }
    void SetIPTCSyncFlag(bool flag) { fIPTCSyncFlag = flag; }

    // ---- XMP.

    /// Null only after ResetXMP(nullptr).
    dng_xmp* GetXMP() { return fXMP.get(); }
    const dng_xmp* GetXMP() const { return fXMP.get(); }

    /// Takes ownership; the old object is deleted unless it is `xmp` itself.
    void ResetXMP(dng_xmp* xmp);
    /// As ResetXMP, then stores the flags: `sidecar` (the XMP came from a
    /// sidecar file, so it is master over the base orientation) and `newer`.
    void SetXMP(dng_xmp* xmp, bool sidecar, bool newer);

    /// Whether a valid XMP orientation wins over the base orientation.
    bool XMPIsMaster() const { return fXMPIsMaster; }
    void SetXMPIsMaster(bool master) { fXMPIsMaster = master; }
    bool XMPIsNewer() const { return fXMPNewer; }

    /// Parses an XMP packet into a new XMP object made by the host, taking
    /// the big tables embedded in it into the dictionary; on success the new
    /// object replaces the current one, the flags are stored as SetXMP does
    /// and the result is true. A failure the host calls transient (user
    /// cancel 100003, memory 100005) is thrown; any other failure gives
    /// false and leaves this object unchanged.
    bool ParseXMPWithBigTables(dng_host& host, const void* buffer, uint32 count, bool sidecar, bool newer);

    /// Takes in the XMP packet embedded in the file: ParseXMPWithBigTables
    /// with both flags false. On success the embedded digest becomes the MD5
    /// of the packet and the host editor's "SidecarForExtension" and
    /// "EmbeddedXMPDigest" are removed from the new XMP; on failure the
    /// digest becomes null and nothing else changes. Throws as
    /// ParseXMPWithBigTables.
    void SetEmbeddedXMP(dng_host& host, const void* buffer, uint32 count);

    const dng_fingerprint& EmbeddedXMPDigest() const { return fEmbeddedXMPDigest; }
    void SetEmbeddedXMPDigest(const dng_fingerprint& digest) { fEmbeddedXMPDigest = digest; }

    // ---- Other records.

    /// MIME type of the source file, e.g. "image/x-canon-raw".
    const dng_string& SourceMIME() const { return fSourceMIME; }
    void SetSourceMIME(const char* mime) { fSourceMIME.Set(mime); }

    dng_big_table_dictionary& BigTableDictionary() { return *fBigTableDictionary; }
    const dng_big_table_dictionary& BigTableDictionary() const { return *fBigTableDictionary; }

    dng_big_table_index& BigTableIndex() { return fBigTableIndex; }
    const dng_big_table_index& BigTableIndex() const { return fBigTableIndex; }

    dng_big_table_group_index& BigTableGroupIndex() { return fBigTableGroupIndex; }
    const dng_big_table_group_index& BigTableGroupIndex() const { return fBigTableGroupIndex; }

    dng_image_sequence_info& ImageSequenceInfo() { return fImageSequenceInfo; }
    const dng_image_sequence_info& ImageSequenceInfo() const { return fImageSequenceInfo; }

    dng_image_stats& ImageStats() { return fImageStats; }
    const dng_image_stats& ImageStats() const { return fImageStats; }

    // ---- Whole-record operations.

    /// Makes EXIF, IPTC and XMP agree before a file is written: keeps a
    /// clone of the EXIF record as the original when there is none, then on
    /// the XMP object (when there is one) drops unreadable string lists,
    /// merges the IPTC block by its stored digest, reconciles EXIF (XMP
    /// fills what the camera left empty) and reconciles the orientation
    /// (XMP wins when it is master or no base orientation was set).
    /// Throws 100000 "Expected valid fExif field in
    /// dng_metadata::SynchronizeMetadata" without an EXIF record, 100011 for
    /// an IPTC block whose datasets run past its end, and what the XMP
    /// toolkit adapter throws.
    void SynchronizeMetadata();

    /// Writes the current local date, time and zone into the EXIF date/time,
    /// XMP's TIFF "DateTime" and XMP's "MetadataDate".
    void UpdateDateTimeToNow();

    /// The TIFF structure that carries EXIF into JPEG, JPEG XL and AVIF
    /// files and layered documents, little-endian, behind `prefixBytes` zero
    /// bytes (4 for JPEG XL and AVIF), owned by the caller. IFD 0 holds the
    /// resolution when given, the IPTC block when asked for and present, and
    /// the EXIF and GPS directory links; with a JPEG preview IFD 1 and the
    /// JPEG bytes follow. When IFD 0 would be empty the block holds only the
    /// prefix. Throws 100000 "No compressed data" for a preview without
    /// exactly one compressed block, 100005 when memory runs out.
    dng_memory_block* BuildExifBlock(dng_memory_allocator& allocator, const dng_resolution* resolution = nullptr,
                                     bool includeIPTC = false, const dng_jpeg_preview* preview = nullptr,
                                     uint32 prefixBytes = 0) const;

private:
    bool fHasBaseOrientation = false;
    dng_orientation fBaseOrientation;

    bool fIsMakerNoteSafe = false;
    std::unique_ptr<dng_memory_block> fMakerNote;

    std::unique_ptr<dng_exif> fExif;
    std::unique_ptr<dng_exif> fOriginalExif;

    std::unique_ptr<dng_memory_block> fIPTCBlock;
    uint64 fIPTCOffset = kNoOffset;

    std::unique_ptr<dng_xmp> fXMP;
    dng_fingerprint fEmbeddedXMPDigest;
    bool fXMPIsMaster = false;
    bool fXMPNewer = false;
    bool fIPTCSyncFlag = false;

    dng_string fSourceMIME;

    // Held through a pointer so that this header does not pull in the
    // big-table machinery; always present.
    std::unique_ptr<dng_big_table_dictionary> fBigTableDictionary;
    dng_big_table_index fBigTableIndex;
    dng_big_table_group_index fBigTableGroupIndex;

    dng_image_sequence_info fImageSequenceInfo;
    dng_image_stats fImageStats;

    static constexpr uint64 kNoOffset = ~uint64(0);
};
