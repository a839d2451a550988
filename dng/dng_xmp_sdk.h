// SPDX-License-Identifier: LicenseRef-Velvane
// The DNG layer's only gateway to the XMP toolkit.

#pragma once

#include <memory>

#include "dng/dng_types.h"
#include "xmp/toolkit/public/include/XMP.hpp"

class dng_abort_sniffer;
class dng_host;
class dng_local_string;
class dng_memory_allocator;
class dng_memory_block;
class dng_string;
class dng_string_list;
class dng_xmp_sdk_holder;

// Namespaces the engine registers on top of the toolkit's own. The engine's
// own schemas and the maker's (photo library, image editor, its gain map,
// the DNG specification) live on our namespace host; schemas published by
// others keep the URIs their publishers gave them.
#define XMP_NS_VXX kXMP_NS_Host "brisel-settings-experimental/1.0/"
#define XMP_NS_VXSS kXMP_NS_Host "velvane-saved-settings/1.0/"
#define XMP_NS_VXD kXMP_NS_Host "velvane-defaults/1.0/"
#define XMP_NS_VXLCP kXMP_NS_Host "velvane-embedded-lens-profile/1.0/"
#define XMP_NS_VFS kXMP_NS_VideoFoundation
#define XMP_NS_BZ kXMP_NS_Host "photo-library/1.0/"
#define XMP_NS_STCAMERA kXMP_NS_Host "tessary/1.0/camera-profile"
#define XMP_NS_DNG kXMP_NS_Host "dng/1.0/"
#define XMP_NS_PANORAMA kXMP_NS_Host "tessary/1.0/panorama-profile"
/// The published photo-sphere panorama schema.
#define XMP_NS_GPANO "http://ns.google.com/photos/1.0/panorama/"
/// The published image-regions schema.
#define XMP_NS_MWG_RS "http://www.metadataworkinggroup.com/schemas/regions/"
#define XMP_NS_HDRGM kXMP_NS_Host "hdr-gain-map/1.0/"
/// The published HDR gain-map schema of another maker.
#define XMP_NS_HDRGAINMAP "http://ns.apple.com/HDRGainMap/1.0/"
/// The published pixel-data-information schema of that maker.
#define XMP_NS_APDI "http://ns.apple.com/pixeldatainfo/1.0/"
#define XMP_NS_HDR_METADATA kXMP_NS_Host "hdr-metadata/1.0/"
/// DCMI metadata terms.
#define XMP_NS_DCTERMS "http://purl.org/dc/terms/"

/// One extra namespace for dng_xmp_sdk::InitializeSDK: URI and suggested
/// prefix. A list of them ends with a null URI.
struct dng_xmp_namespace
{
    const char* fullName;
    const char* shortName;
};

/// Callback of IteratePaths: (namespace URI, property path, data) → true to
/// go on.
typedef bool (*dng_xmp_iterate_paths_callback)(const char* ns, const char* path, void* callbackData);

/// Holds the toolkit metadata object of one dng_xmp and wraps every toolkit
/// call so that failures follow one of four policies:
///
/// - fatal: exhausted memory → 100005, any other failure → 100000;
/// - quiet: exhausted memory → 100005, any other failure → the operation's
///   absent answer (false, 0, nothing);
/// - silent: every failure → the absent answer;
/// - lenient: exhausted memory → 100005, any other failure is swallowed and
///   the operation carries on.
///
/// A dng_exception raised inside (a user cancel, for instance) passes through
/// the fatal and lenient policies unchanged. The thrown exceptions carry no
/// message. Each member states its policy.
///
/// `ns` arguments are namespace URIs and `path` arguments property paths,
/// both C strings. Outputs are written only on success.
///
/// Thread rules: no locks of its own; one adapter is used by one thread at a
/// time. InitializeSDK and TerminateSDK run on one thread at start-up and
/// shutdown.
class dng_xmp_sdk
{
public:
    /// An adapter without a metadata object.
    dng_xmp_sdk();

    /// Deep copy: the other's object is cloned. A toolkit failure leaves as
    /// XMP_Error; exhausted memory as std::bad_alloc.
    dng_xmp_sdk(const dng_xmp_sdk& other);

    dng_xmp_sdk& operator=(const dng_xmp_sdk&) = delete;

    virtual ~dng_xmp_sdk();

    /// Starts the toolkit and its file layer once per process and registers
    /// the engine's namespaces, then `extraNamespaces` (null, or a list ended
    /// by a null URI), and hands `softwareAgent` (may be null) to the history
    /// recorder. Does nothing once it has succeeded. Fatal policy; a failure
    /// leaves the toolkit not ready, so the next call starts again.
    static void InitializeSDK(const dng_xmp_namespace* extraNamespaces = nullptr,
                              const char* softwareAgent = nullptr);

    /// Stops the file layer and the toolkit when InitializeSDK succeeded.
    /// Silent.
    static void TerminateSDK();

    /// True while InitializeSDK's work stands.
    static bool IsSDKReady();

    bool HasMeta() const;

    /// Replaces the metadata object by a new empty one (starting the toolkit
    /// when needed). Fatal.
    void MakeMeta();

    /// MakeMeta when there is no object. Fatal.
    void NeedMeta();

    /// The metadata object, created when absent. Fatal.
    SXMPMeta& GetPrivateMeta();

    /// Deletes this adapter's object and moves `other`'s (may be null) here,
    /// leaving `other` without one.
    void TakeMeta(dng_xmp_sdk* other);

    /// Parses a packet into a fresh object. Malformed XMP throws 100006;
    /// errors the host calls transient (exhausted memory, a cancel) are
    /// rethrown as they are. After a failure there is no object.
    void Parse(dng_host& host, const char* buffer, uint32 count);

    /// Silent.
    bool Exists(const char* ns, const char* path) const;

    /// True when the namespace has at least one property. Fatal.
    bool HasNameSpace(const char* ns) const;

    /// Lenient.
    void Remove(const char* ns, const char* path);

    /// Removes every property of the namespace. Silent.
    void RemoveProperties(const char* ns);

    /// True only for an existing simple property with an empty text. Quiet.
    bool IsEmptyString(const char* ns, const char* path);

    /// True for an existing array without items, or whose only item is an
    /// empty simple text. Quiet.
    bool IsEmptyArray(const char* ns, const char* path);

    /// Quiet; 0 when absent.
    int32 CountArrayItems(const char* ns, const char* path) const;

    /// Fatal; needs no object (starts the toolkit when needed).
    void ComposeArrayItemPath(const char* ns, const char* arrayName, int32 itemNumber, dng_string& s) const;

    /// Fatal; needs no object (starts the toolkit when needed).
    void ComposeStructFieldPath(const char* ns, const char* structName, const char* fieldNS,
                                const char* fieldName, dng_string& s) const;

    /// The prefix registered for `uri` (empty when unregistered); true in
    /// both cases, false without an object or for an empty URI. Quiet.
    bool GetNamespacePrefix(const char* uri, dng_string& s) const;

    /// Quiet.
    bool GetString(const char* ns, const char* path, dng_string& s) const;

    /// Quiet.
    bool GetStructField(const char* ns, const char* path, const char* fieldNS, const char* fieldName,
                        dng_string& s) const;

    /// The "x-default" item of an alternative-text property; a simple property
    /// with an empty text counts as an empty item. Quiet (the flag changes
    /// nothing).
    bool GetLocalizedText(const char* ns, const char* path, dng_string& s, bool quiet = false) const;

    /// Default text and the translations with a language. Lenient: a failure
    /// while reading translations keeps those read so far.
    bool GetLocalString(const char* ns, const char* path, dng_local_string& s) const;

    /// Appends the array's items from index 1 to `list`, polling `sniffer`
    /// every 1024 items. Lenient: a failure (the sniffer's cancel included)
    /// ends the reading; true when at least one item was added.
    bool GetStringList(const char* ns, const char* path, dng_string_list& list,
                       dng_abort_sniffer* sniffer = nullptr) const;

    /// Removes the property when one of its items cannot be read as a simple
    /// text (no array, or a composite item). Silent.
    void RemoveUnreadableArray(const char* ns, const char* path);

    /// Sets a simple property; when that fails (an array in the way, ...) the
    /// property is removed and set once more. Fatal on the second attempt.
    void Set(const char* ns, const char* path, const char* text);

    /// Set with a normalised copy of `s` (line endings to LF, control
    /// characters other than CR and LF removed).
    void SetString(const char* ns, const char* path, const dng_string& s);

    /// Replaces the property by an unordered or ordered array of the
    /// normalised strings; an empty list just removes it. Fatal.
    void SetStringList(const char* ns, const char* path, const dng_string_list& list, bool isBag);

    /// Appends `text` unchanged as an item (a struct item when asked),
    /// creating an unordered or ordered array. Fatal.
    void AppendArrayItem(const char* ns, const char* arrayName, const char* itemValue, bool isBag = true,
                         bool propIsStruct = false);

    /// Replaces the property by an alternative text whose "x-default" item is
    /// the normalised `s`. Fatal.
    void SetLocalizedText(const char* ns, const char* path, const dng_string& s);

    /// The default text as SetLocalizedText, then each translation as a
    /// further item with its language. Fatal.
    void SetLocalString(const char* ns, const char* path, const dng_local_string& s);

    /// Sets a struct field to `text` unchanged. Fatal.
    void SetStructField(const char* ns, const char* structName, const char* fieldNS, const char* fieldName,
                        const char* text);

    /// Calls `callback` for each node under (ns, path) (only the immediate
    /// children when asked); false when the callback stopped the walk. Fatal,
    /// also for exceptions of the callback.
    bool IteratePaths(dng_xmp_iterate_paths_callback callback, void* callbackData, const char* ns,
                      const char* path, bool immediateChildrenOnly) const;

    /// Copies the subtree (ns, path) of `source` to (destNS, destPath), each
    /// null meaning the source's. Nothing when `source` has no object. Fatal.
    void DuplicateSubtree(const dng_xmp_sdk& source, const char* ns, const char* path,
                          const char* destNS = nullptr, const char* destPath = nullptr);

    /// The serialised packet as a new block owned by the caller, or null when
    /// there is no object or the text is empty. `targetBytes` asks for an
    /// exact packet length (falling back to `padBytes` when the XMP does not
    /// fit); `forJPEG` trims the padding so that a padded packet stays within
    /// 65504 bytes. Fatal.
    dng_memory_block* Serialize(dng_memory_allocator& allocator, bool asPacket, uint32 targetBytes,
                                uint32 padBytes, bool forJPEG, bool compact) const;

    /// Splits the XMP for JPEG. Non-empty standard and extended texts replace
    /// the caller's blocks (the old ones are freed); the digest is stored with
    /// the extended block. Empty texts leave the outputs alone. Fatal; a
    /// digest other than 32 characters is 100000.
    void PackageForJPEG(dng_memory_allocator& allocator, std::unique_ptr<dng_memory_block>& stdBlock,
                        std::unique_ptr<dng_memory_block>& extBlock, dng_string& extDigest) const;

    /// Merges `other`'s (may be null) extended XMP into this object. Fatal.
    void MergeFromJPEG(const dng_xmp_sdk* other);

    /// Document history: the open step, then "format" set to the MIME type.
    /// Nothing for an empty MIME type. Lenient.
    void DocOpsOpenXMP(const char* srcMIME);

    /// Open, note a change of everything, prepare for saving under the
    /// destination MIME type; then "format" set to it. Lenient.
    void DocOpsPrepareForSave(const char* srcMIME, const char* dstMIME, bool newPath = true);

    /// Open, note a metadata change, prepare for saving. Lenient.
    void DocOpsUpdateMetadata(const char* srcMIME);

private:
    dng_xmp_sdk_holder* fPrivate;
};
