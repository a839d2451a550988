// SPDX-License-Identifier: LicenseRef-Velvane
// XMP metadata of one negative or file, with the value forms the DNG layer
// writes and the rules that reconcile XMP with fixed-layout records.

#pragma once

#include <memory>

#include "dng/dng_date_time.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_orientation.h"
#include "dng/dng_point.h"
#include "dng/dng_rational.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "dng/dng_xmp_sdk.h"

class dng_abort_sniffer;
class dng_exif;
class dng_host;
class dng_iptc;
class dng_local_string;
class dng_memory_allocator;
class dng_memory_block;
class dng_metadata;
class dng_negative;
class dng_resolution;
class dng_string_list;

/// A property tree held by a dng_xmp_sdk, addressed by namespace URI and
/// property path (C strings), with typed accessors in fixed text forms:
///
/// | kind            | written                         | read (sscanf-like: leading blanks skipped, trailing text ignored) |
/// |-----------------|---------------------------------|------------------------------------------------------|
/// | boolean         | "True" / "False"                | starts with "True" / "False", ASCII case ignored     |
/// | int32           | "%d", "+%d" on request for > 0  | "%d"                                                 |
/// | uint32          | "%u"                            | "%u" (a minus sign is refused)                       |
/// | real64          | "%0.*f", optional "+", trimmed  | "%lf"                                                |
/// | rationals       | "%u/%u", "%d/%d"                | both numbers, denominator not 0                      |
/// | fingerprint     | 32 upper-case hex digits        | exactly 32 characters, not decoding to null          |
///
/// Getters never throw for malformed text: they return false and leave the
/// output untouched. Texts written from a dng_string are normalised first
/// (line endings to LF, control characters other than CR and LF removed);
/// the C-string forms store their text unchanged. Number conversions ignore
/// the process locale.
///
/// Toolkit failures surface as the adapter reports them (100000, 100005).
/// One thread at a time; the object takes no locks.
class dng_xmp
{
public:
    /// Option bits of the synchronisation primitives. "Other" is the value
    /// held outside XMP (an EXIF or IPTC field).
    enum : uint32
    {
        /// XMP is never read; the other value is written, or the property
        /// removed when the other value is empty or unset.
        syncXMPIgnored = 1,
        /// An existing XMP value replaces even a non-empty other value.
        syncXMPPreferred = 2,
        /// A non-empty other value is written without looking at XMP.
        syncOtherPreferred = 4,
        /// After synchronising, the XMP property is removed.
        syncRemoveXMP = 8,
        /// Write an empty text where the property would be left absent or
        /// removed because the other value is empty or unset.
        syncKeepEmpty = 16
    };

    /// An empty object (no toolkit metadata object yet) whose memory blocks
    /// come from `allocator` (borrowed).
    explicit dng_xmp(dng_memory_allocator& allocator);

    /// Deep, independent copy on the same allocator.
    dng_xmp(const dng_xmp& xmp);

    dng_xmp& operator=(const dng_xmp&) = delete;

    virtual ~dng_xmp();

    /// A new object of the same class equal to this one, owned by the caller.
    virtual dng_xmp* Clone() const;

    /// Reconciles an EXIF record with this object, changing both. With both
    /// flags false, camera-written fields keep a non-empty EXIF value and
    /// take XMP's otherwise, while user-editable fields and GPS take XMP's
    /// when it has one. `updatingFromXMP` applies edited XMP back to EXIF:
    /// camera-written fields then come from EXIF only, and user fields and
    /// GPS that XMP no longer has are cleared (written as empty values where
    /// `baselineExif`, the record as first read, had them; a null baseline
    /// counts as a record without values). `removeFromXMP` takes the
    /// camera-written properties out of XMP afterwards. Malformed XMP texts
    /// count as absent; throws 100000 for a GPS hour or minute of 2^32 or
    /// more and what the toolkit adapter throws.
    virtual void SyncWithExif(dng_exif& exif, const dng_exif* baselineExif, bool updatingFromXMP,
                              bool removeFromXMP);

    /// Aux "ApproximateFocusDistance" against the record's approximate focus
    /// distance, with the given options.
    virtual void SyncFocusDistance(dng_exif& exif, uint32 options);

    /// An existing aux "Lens" names the lens, else a non-empty name is
    /// written there; an existing CIPA "LensModel" then replaces the name,
    /// else a non-empty name is written there. Ends with
    /// MakeLensNameFromInfo.
    virtual void SyncLensName(dng_exif& exif);

    /// When the lens name is empty or ends with "f/0.0" and the lens info
    /// has a minimum focal length, names the lens from its focal lengths
    /// and f-numbers ("24.0-70.0 mm f/2.8") and writes aux "Lens".
    virtual void MakeLensNameFromInfo(dng_exif& exif);

    dng_memory_allocator& Allocator() const { return fMemoryAllocator; }

    // ---- Packets.

    /// Parses a packet into this object (replacing what it held). Malformed
    /// XMP throws 100006; a failure leaves the object without metadata.
    void Parse(dng_host& host, const void* buffer, uint32 count);

    /// The serialised packet, or null when there is nothing to write; owned by
    /// the caller. See dng_xmp_sdk::Serialize for the size options.
    dng_memory_block* Serialize(bool asPacket, uint32 targetBytes, uint32 padBytes, bool forJPEG,
                                bool compact) const;

    /// Splits the packet for JPEG into a standard and an extended block and
    /// the extended block's digest (see dng_xmp_sdk::PackageForJPEG).
    void PackageForJPEG(std::unique_ptr<dng_memory_block>& stdBlock, std::unique_ptr<dng_memory_block>& extBlock,
                        dng_string& extDigest) const;

    /// Merges the extended XMP held by `xmp` into this object.
    void MergeFromJPEG(const dng_xmp& xmp);

    /// True once a toolkit metadata object exists.
    bool HasMeta() const;

    /// The toolkit metadata object, created when absent.
    SXMPMeta& GetPrivateMeta();

    // ---- Properties.

    /// False also when there is no metadata object or the path is invalid.
    bool Exists(const char* ns, const char* path) const;
    /// Nothing when absent.
    void Remove(const char* ns, const char* path);
    /// True when the namespace has at least one property.
    bool HasNameSpace(const char* ns) const;
    /// Removes every property of the namespace.
    void RemoveProperties(const char* ns);

    /// Calls `callback` (namespace, path, context) for each node under
    /// (ns, path); false when the callback stopped the walk.
    bool IteratePaths(dng_xmp_iterate_paths_callback callback, void* callbackData, const char* ns = nullptr,
                      const char* path = nullptr, bool immediateChildrenOnly = false) const;

    /// Removes each top-level property of the namespace that is an empty
    /// simple text or an empty array.
    void RemoveEmptyProperties(const char* ns);

    /// Copies the whole subtree (ns, path) of `source`, when it has it, to
    /// (destNS, destPath); null destinations mean the same name.
    void CopyPropertyFrom(const dng_xmp& source, const char* ns, const char* path, const char* destNS = nullptr,
                          const char* destPath = nullptr);

    /// Copies each top-level property of the namespace that `source` has and
    /// this object lacks; properties present here stay as they are.
    void MergeNamespaceFrom(const dng_xmp& source, const char* ns);

    /// Stores `text` unchanged.
    void Set(const char* ns, const char* path, const char* text);
    /// Stores the normalised `s`.
    void SetString(const char* ns, const char* path, const dng_string& s);
    /// False (and `s` untouched) when absent.
    bool GetString(const char* ns, const char* path, dng_string& s) const;

    /// Appends the array's items to `list`, polling `sniffer`.
    bool GetStringList(const char* ns, const char* path, dng_string_list& list,
                       dng_abort_sniffer* sniffer = nullptr) const;
    /// Replaces the property by an unordered (bag) or ordered array of the
    /// normalised strings; an empty list removes it.
    void SetStringList(const char* ns, const char* path, const dng_string_list& list, bool isBag = false);

    /// Stores the normalised `s` in a struct field.
    void SetStructField(const char* ns, const char* structName, const char* fieldNS, const char* fieldName,
                        const dng_string& s);
    /// Stores `text` unchanged in a struct field.
    void SetStructField(const char* ns, const char* structName, const char* fieldNS, const char* fieldName,
                        const char* text);
    /// False (and `s` untouched) when absent.
    bool GetStructField(const char* ns, const char* structName, const char* fieldNS, const char* fieldName,
                        dng_string& s) const;

    /// The "x-default" item of an alternative text.
    void SetLocalizedText(const char* ns, const char* path, const dng_string& s);
    bool GetLocalizedText(const char* ns, const char* path, dng_string& s) const;
    /// All languages.
    void SetLocalString(const char* ns, const char* path, const dng_local_string& s);
    bool GetLocalString(const char* ns, const char* path, dng_local_string& s) const;

    /// Path texts for the other calls (1-based item numbers); need no
    /// metadata object. Invalid names throw 100000.
    void ComposeArrayItemPath(const char* ns, const char* arrayName, int32 itemNumber, dng_string& s) const;
    void ComposeStructFieldPath(const char* ns, const char* structName, const char* fieldNS,
                                const char* fieldName, dng_string& s) const;
    /// 0 when absent.
    int32 CountArrayItems(const char* ns, const char* path) const;
    /// Appends `itemValue` unchanged (a struct item when asked), creating an
    /// unordered or ordered array.
    void AppendArrayItem(const char* ns, const char* arrayName, const char* itemValue, bool isBag = true,
                         bool propIsStruct = false);

    // ---- Typed values (forms in the class comment).

    bool GetBoolean(const char* ns, const char* path, bool& x) const;
    void SetBoolean(const char* ns, const char* path, bool x);
    bool Get_int32(const char* ns, const char* path, int32& x) const;
    void Set_int32(const char* ns, const char* path, int32 x, bool usePlus = false);
    bool Get_uint32(const char* ns, const char* path, uint32& x) const;
    void Set_uint32(const char* ns, const char* path, uint32 x);
    bool Get_real64(const char* ns, const char* path, real64& x) const;
    /// `places` decimals; `trim` drops trailing fractional zeros and then a
    /// bare point; `usePlus` writes "+" before values above 0.
    void Set_real64(const char* ns, const char* path, real64 x, uint32 places = 6, bool trim = true,
                    bool usePlus = false);
    bool Get_urational(const char* ns, const char* path, dng_urational& r) const;
    void Set_urational(const char* ns, const char* path, const dng_urational& r);
    bool Get_srational(const char* ns, const char* path, dng_srational& r) const;
    bool GetFingerprint(const char* ns, const char* path, dng_fingerprint& print) const;
    /// Removes the property when the encoded text is empty (a null print
    /// without `allowNull`).
    void SetFingerprint(const char* ns, const char* path, const dng_fingerprint& print, bool allowNull = true);
    /// Four version bytes, most significant first: "a.b", "a.b.c" or
    /// "a.b.c.d" as far as the lower bytes are non-zero.
    void SetDottedVersion(const char* ns, const char* path, uint32 version);

    /// 32 upper-case hex digits; empty for a null print unless `allowNull`.
    static dng_string EncodeFingerprint(const dng_fingerprint& print, bool allowNull = true);
    /// The print of a 32-character text, decoded pairwise up to the first
    /// non-hex digit; null for any other length.
    static dng_fingerprint DecodeFingerprint(const dng_string& s);

    // ---- Image properties (TIFF namespace unless said).

    void ClearOrientation();
    /// True when "Orientation" reads as a code 1..8.
    bool HasOrientation() const;
    /// The stored orientation, or the default one when absent or not 1..8.
    dng_orientation GetOrientation() const;
    void SetOrientation(const dng_orientation& orientation);
    /// Removes size, sample layout, compression, resolution and the host
    /// editor's colour mode and profile.
    void ClearImageInfo();
    /// `size.v` rows, `size.h` columns.
    void SetImageSize(const dng_point& size);
    /// "SamplesPerPixel" and an ordered "BitsPerSample" array of as many
    /// items.
    void SetSampleInfo(uint32 samplesPerPixel, uint32 bitsPerSample);
    void SetPhotometricInterpretation(uint32 pi);
    /// "XResolution" and "YResolution" as "x/y" rationals and
    /// "ResolutionUnit" as a number, all in the TIFF namespace.
    void SetResolution(const dng_resolution& res);
    /// ISO 8601 into TIFF "DateTime" / XMP basic "MetadataDate".
    void UpdateDateTime(const dng_date_time_info& dt);
    void UpdateMetadataDate(const dng_date_time_info& dt);

    // ---- Digest, provenance and document operations.

    /// The host editor's "LegacyIPTCDigest"; null when absent or invalid.
    dng_fingerprint GetIPTCDigest() const;
    /// A null digest removes the property.
    void SetIPTCDigest(const dng_fingerprint& digest);
    void ClearIPTCDigest();
    /// DCMI terms "provenance"; empty when absent.
    dng_string GetProvenance() const;
    /// A non-empty text is written; null or empty removes the property.
    void SetProvenance(const char* provenance);
    /// Document history, as dng_xmp_sdk's operations of the same names.
    void DocOpsOpenXMP(const char* srcMIME);
    void DocOpsPrepareForSave(const char* srcMIME, const char* dstMIME, bool newPath = true);
    void DocOpsUpdateMetadata(const char* srcMIME);

    // ---- Synchronisation primitives. The value is the other side's; on
    // return it holds the agreed value.

    /// True when the value was replaced by the XMP text.
    bool SyncString(const char* ns, const char* path, dng_string& s, uint32 options = 0);
    /// `isDefault` says whether `x` is unset; an unreadable XMP text gives
    /// `fallback`.
    void Sync_uint32(const char* ns, const char* path, uint32& x, bool isDefault = false, uint32 options = 0,
                     uint32 fallback = 0);
    /// Unset is denominator 0; an unreadable XMP text gives 0/0.
    void Sync_urational(const char* ns, const char* path, dng_urational& r, uint32 options = 0);
    /// Unset is denominator 0; an unreadable XMP text counts as absent.
    void Sync_srational(const char* ns, const char* path, dng_srational& r, uint32 options = 0);
    /// An array whose items cannot all be read as texts is dropped first.
    void SyncStringList(const char* ns, const char* path, dng_string_list& list, bool isBag = false,
                        uint32 options = 0);
    /// The first `count` of `data` against an ordered array; afterwards the
    /// readable items fill `data` from the front (the rest 0) and `count`
    /// says how many. `count` above `capacity` is taken as `capacity`.
    void Sync_uint32_array(const char* ns, const char* path, uint32* data, uint32& count, uint32 capacity,
                           uint32 options = 0);
    /// On the "x-default" item; true when read from XMP.
    bool SyncLocalizedText(const char* ns, const char* path, dng_string& s, uint32 options = 0);
    /// Reconciles a date with an ISO 8601 XMP date; XMP ends up holding the
    /// chosen date unless removal is asked (both flags).
    void SyncDateTimeProperty(const char* ns, const char* path, dng_date_time_info& dt, bool isRemovable,
                              bool removeFromXMP);
    /// TIFF "DateTime", EXIF "DateTimeOriginal" (removable) and
    /// "DateTimeDigitized" against the record's dates; a valid capture date
    /// also fills the host editor's "DateCreated" when that is absent.
    void SyncExifDates(dng_exif& exif, bool removeFromXMP);

    /// Every field of an IPTC record against its XMP property, all with the
    /// same options. An XMP urgency above 9 is ignored; dates travel as
    /// ISO 8601 texts.
    void SyncWithIPTC(dng_iptc& iptc, uint32 options);
    /// The read-time merge of the metadata's IPTC block, decided by the
    /// stored "LegacyIPTCDigest": a digest equal to the block's (with or
    /// without its trailing padding zeros) means XMP already has it and
    /// nothing is merged (the digest is brought up to the padded form);
    /// otherwise the digest is stored, the fields are merged (XMP wins
    /// without a stored digest, IPTC wins over a different one) and the
    /// block is cleared from the metadata. A metadata without a block has
    /// its IPTC cleared. Throws 100011 for a block whose datasets run past
    /// its end.
    void SyncIPTCWithDigest(dng_metadata& metadata);
    /// Replaces the metadata's IPTC block by one spooled from XMP's
    /// IPTC-related values (offset unknown). Without a toolkit metadata
    /// object, or when XMP has no such value, the metadata is left as it
    /// is. Throws 100005 when memory runs out.
    void RebuildIPTCFromXMP(dng_metadata& metadata, dng_memory_allocator& allocator, bool padForTIFF);
    /// The EXIF flash word (all bits set: unset) and its known-parts mask
    /// against the "Flash" struct.
    void SyncFlashStruct(uint32& flash, uint32& flashMask, uint32 options);
    /// A TIFF "Orientation" of 1..8 becomes the metadata's base orientation
    /// when XMP is master or the metadata has none yet; otherwise the base
    /// orientation is written to "Orientation".
    void SyncOrientation(dng_metadata& metadata, bool xmpIsMaster);
    /// The same on the negative's metadata.
    void SyncOrientation(dng_negative& negative, bool xmpIsMaster);
    /// Drops dc "creator" and the host editor's "Keywords" and
    /// "SupplementalCategories" when an item cannot be read as a text.
    void CheckStringLists();

    // ---- Value forms.

    /// "d,m,sX" for whole numbers, else "d,m.mmmmmmmX" (minutes to 1e-7,
    /// trailing zeros dropped); empty for a bad reference or a zero
    /// denominator of degrees or minutes.
    static dng_string FormatGPSCoordinate(const dng_string& ref, const dng_urational coord[3]);
    /// Inverse of FormatGPSCoordinate; on any misfit the outputs stay cleared.
    static void ParseGPSCoordinate(const dng_string& s, dng_string& ref, dng_urational coord[3]);
    /// "YYYY-MM-DDThh:mm:ss[.f]Z" (with a date stamp "Y:M:D" in range) or
    /// "hh:mm:ss[.f]Z"; hours and minutes rounded; empty when a denominator
    /// is 0.
    static dng_string FormatGPSDateTime(const dng_string& dateStamp, const dng_urational timeStamp[3]);
    /// Inverse of FormatGPSDateTime; the outputs stay cleared when unreadable.
    static void ParseGPSDateTime(const dng_string& s, dng_string& dateStamp, dng_urational timeStamp[3]);

protected:
    dng_xmp_sdk& Adapter() { return *fToolkitAdapter; }
    const dng_xmp_sdk& Adapter() const { return *fToolkitAdapter; }

private:
    void Set_srational(const char* ns, const char* path, const dng_srational& r);

    dng_memory_allocator& fMemoryAllocator;
    std::unique_ptr<dng_xmp_sdk> fToolkitAdapter;
};
