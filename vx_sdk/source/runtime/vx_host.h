// The per-operation host of the engine, and the file side of XMP: sidecar
// and companion file names, reading, writing and deleting sidecars, and the
// entry points that update XMP embedded in image files.

#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_host.h"
#include "dng/dng_string.h"
#include "dng/dng_string_list.h"
#include "dng/dng_types.h"
#include "vx_sdk/source/runtime/vx_enhance_options.h"
#include "vx_sdk/source/runtime/vx_file_system.h"
#include "vx_sdk/source/runtime/vx_gpu_device.h"
#include "vx_sdk/source/runtime/vx_sniffer.h"
#include "xmp/toolkit/public/include/XMP_IO.hpp"

class dng_big_table_dictionary;
class dng_metadata;
class dng_negative;
class dng_rgb_table;
class dng_xmp;
class vx_host;
class vx_message_queue;

/// Engine error raised when readers meet a colour mode the operation
/// refuses.
enum : dng_error_code
{
    dng_error_unsupported_mode = 200000
};

/// Source kinds of a negative.
enum : int32
{
    kSourceKindVendorRaw = 0,
    kSourceKindDNG = 1,
    kSourceKindJPEG = 2,
    kSourceKindJXL = 3,
    kSourceKindAVIF = 4,
    kSourceKindTIFF = 5,
    kSourceKindPSD = 6,
    kSourceKindPSB = 7,
    kSourceKindPNG = 8,
    kSourceKindHEIF = 9
};

/// True for the kinds that count as raw (a camera maker's format, DNG, HEIF).
bool SourceKindIsRaw(int32 kind);

// ---------------------------------------------------------------------------
// Registration point of the engine objects a host makes

/// What a negative tells the DNG save rules of vx_host::SaveAsLinearDNG.
struct vx_linear_save_facts
{
    bool fHasEnhanceParams = false; ///< its "EnhanceParams" text is not empty
    bool fSixBySixPattern = false;  ///< the camera uses the 6 by 6 colour filter pattern
    dng_string fModelName;
    int32 fColorFilterLayout = -1; ///< mosaic layout, -1 without mosaic description
};

/// The engine's makers of its own subclasses of the DNG objects. An empty
/// slot means the engine library that owns the object is not linked; the
/// host then uses the DNG layer's base factory. Opcode makers are keyed by
/// opcode id; a maker that answers null makes the host rewind the stream to
/// the opcode's start and use the base factory.
struct vx_host_factories
{
    std::function<dng_exif*(vx_host&)> fMakeExif;
    std::function<dng_xmp*(vx_host&)> fMakeXMP;
    std::function<dng_shared*(vx_host&)> fMakeShared;
    std::function<dng_ifd*(vx_host&)> fMakeIFD;
    std::function<dng_negative*(vx_host&)> fMakeNegative;
    std::function<dng_image*(vx_host&, const dng_rect&, uint32 planes, uint32 pixelType)>
        fMakeImage;
    /// The engine image on a GPU device (the device is never empty here).
    std::function<dng_image*(vx_host&, const dng_rect&, uint32 planes, uint32 pixelType,
                             const std::shared_ptr<vx_gpu_device>&)>
        fMakeImageOnDevice;
    std::function<dng_rgb_to_rgb_table_data*(vx_host&, const dng_rgb_table&)>
        fMakeRGBToRGBTableData;
    std::function<void(vx_host&, dng_opcode_list&, dng_negative&, std::unique_ptr<dng_image>&)>
        fApplyOpcodeList;
    std::function<void(vx_host&, const dng_image&, dng_image&)> fResampleImage;
    std::function<dng_opcode*(vx_host&, uint32 opcodeID, dng_stream&)> fMakeOpcode[16];

    /// The negative's source kind, or -1 when it is not an engine negative.
    std::function<int32(const dng_negative&)> fSourceKind;
    /// The negative's read state (0 to 4).
    std::function<int32(const dng_negative&)> fReadState;
    /// The content fingerprint and the identity digest of a file.
    std::function<dng_fingerprint(vx_file&)> fFileContentFingerprint;
    std::function<dng_fingerprint(vx_file&)> fFileIdentityDigest;

    /// The negative disk cache: empty slots mean there is no cache. Read
    /// answers true when it found and restored the negative; write swallows
    /// its own failures. Excluded is the negative's own opt-out switch.
    std::function<bool(vx_host&, dng_negative&, const dng_fingerprint& key)> fNegativeCacheRead;
    std::function<void(vx_host&, const dng_negative&, const dng_fingerprint& key)>
        fNegativeCacheWrite;
    std::function<bool(const dng_negative&)> fNegativeCacheExcluded;

    /// Whether the GPU manager reports compute as ready; empty while no GPU
    /// subsystem is linked, which counts as never ready.
    std::function<bool()> fGPUComputeReady;
};

/// The registered makers (all empty at load). Engine libraries fill their
/// slots from their start steps; hosts read them from any thread, so slots
/// change only while no host is in use.
vx_host_factories& HostFactories();

// ---------------------------------------------------------------------------
// The host

/// Holds the sniffer a host makes for itself. The base host takes its
/// sniffer at construction, so this base, constructed first, makes it.
struct vx_host_sniffer_owner
{
    explicit vx_host_sniffer_owner(dng_abort_sniffer* given);
    dng_abort_sniffer* Pick(dng_abort_sniffer* given) const
    {
        return given ? given : fOwnedSniffer.get();
    }

    std::unique_ptr<vx_default_sniffer> fOwnedSniffer;
};

class vx_host : private vx_host_sniffer_owner, public dng_host
{
  public:
    /// A null allocator means the engine allocator (the DNG layer's default
    /// while the engine is stopped). Without a sniffer the host makes and
    /// owns a vx_default_sniffer, so every host has one. gpuMode 0 forbids
    /// GPU work, 3 allows it before the GPU is ready, other values once it
    /// is ready.
    explicit vx_host(dng_memory_allocator* allocator = nullptr,
                     dng_abort_sniffer* sniffer = nullptr, int32 gpuMode = 0,
                     bool gpuCacheSwitch = false);
    ~vx_host() override;

    // --- virtual slots -----------------------------------------------------

    /// With compatibility 0 the base's stored version; else the newest DNG
    /// version readers of that engine version understand.
    uint32 DNGVersionToSave() override;

    /// With compatibility 0 the base's stored switch; else the save rules of
    /// LinearSaveRequired for the facts of the negative (LinearSaveFactsOf).
    bool SaveAsLinearDNG(const dng_negative& negative) const override;

    /// Runs the task over the engine's worker threads (PerformAreaTask) with
    /// the host's allocator, sniffer and message queue. Errors of the task
    /// pass on (the first error of any worker).
    void RunAreaTask(dng_area_task& task, const dng_rect& area,
                     dng_area_task_progress* progress = nullptr) override;

    /// GetMaxWorkerThreads.
    uint32 AreaTaskThreadCount() override;

    /// The registered engine object, else the DNG layer's. Caller owns it.
    dng_exif* MakeExif() override;
    dng_xmp* MakeXMP() override;
    dng_shared* MakeShared() override;
    dng_ifd* MakeIFD() override;
    dng_negative* MakeNegative() override;
    dng_image* MakeImage(const dng_rect& bounds, uint32 planes, uint32 pixelType) override;
    dng_opcode* MakeOpcode(uint32 opcodeID, dng_stream& stream) override;
    dng_rgb_to_rgb_table_data* MakeRGBToRGBTableData(const dng_rgb_table& table) override;
    void ApplyOpcodeList(dng_opcode_list& list, dng_negative& negative,
                         std::unique_ptr<dng_image>& image) override;
    void ResampleImage(const dng_image& src, dng_image& dst) override;

    /// The base settings; for kinds 2, 4 and 5 changed by a HEIF source
    /// (distance 2, effort 7), jxlQuality (distance by quality and pixel
    /// kind) and jxlEffort (1, 2, 3 → effort 1, 3, 7). Caller owns it.
    dng_jxl_encode_settings* MakeJXLEncodeSettings(uint32 kind, const dng_image& image,
                                                   const dng_negative* negative = nullptr) override;

    // --- location ----------------------------------------------------------

    /// Takes over `directory` (null clears), destroying an earlier one.
    void SetDirectory(vx_directory* directory);
    /// Stores a clone of `directory` (null clears).
    void SetDirectoryCopy(const vx_directory* directory);
    vx_directory* Directory() const { return fFileDirectory.get(); }

    void SetFileName(const dng_string& name) { fFileName = name; }
    const dng_string& FileName() const { return fFileName; }

    /// True when both folder and name are set.
    bool HasLocation() const { return fFileDirectory && !fFileName.IsEmpty(); }

    // --- options -----------------------------------------------------------

    /// Engine version the output must stay readable by (major << 24 |
    /// minor << 16); 0 means no constraint.
    uint32 Compatibility() const { return fCompatibility; }
    void SetCompatibility(uint32 compatibility) { fCompatibility = compatibility; }
    /// True for compatibility 0 or at least 12.4.
    bool CompatibleWith12_4() const;

    bool AllowCMYK() const { return fAllowCMYK; }
    void SetAllowCMYK(bool allow) { fAllowCMYK = allow; }
    /// Throws 200000 "Unsupported color mode" when CMYK is not allowed.
    void CheckCMYKAllowed() const;

    bool AllowCompanionJPEG() const { return fAllowCompanionJPEG; }
    void SetAllowCompanionJPEG(bool allow) { fAllowCompanionJPEG = allow; }
    bool UseSettingsDatabase() const { return fUseSettingsDatabase; }
    void SetUseSettingsDatabase(bool use) { fUseSettingsDatabase = use; }
    bool WriteNegativeCache() const { return fWriteNegativeCache; }
    void SetWriteNegativeCache(bool write) { fWriteNegativeCache = write; }

    /// The queue the area-task runner serves on the calling thread (none by
    /// default). Not owned.
    vx_message_queue* MessageQueue() const { return fMessageQueue; }
    void SetMessageQueue(vx_message_queue* queue) { fMessageQueue = queue; }

    int32 GPUMode() const { return fGPUMode; }
    bool GPUCacheSwitch() const { return fGPUCacheSwitch; }

    /// False when gpuMode is 0, the object has no device, the device has no
    /// compute queue or its GPU system cannot compute (or is unknown);
    /// otherwise true for gpuMode 3, else only once the GPU manager reports
    /// compute as ready.
    bool CanUseGPUFor(const vx_gpu_device_holder& object) const;
    /// The object's device's compute queue when CanUseGPUFor, else empty.
    std::shared_ptr<vx_gpu_compute_queue> GPUDeviceFor(const vx_gpu_device_holder& object) const;

    /// MakeImage on `device`; an empty device is MakeImage itself. Throws
    /// 100001 for a device while no GPU image maker is registered. Caller
    /// owns the image.
    dng_image* MakeImageOnDevice(const dng_rect& bounds, uint32 planes, uint32 pixelType,
                                 const std::shared_ptr<vx_gpu_device>& device);

    const vx_enhance_options& EnhanceOptions() const { return fEnhanceOptions; }
    /// Copies the options into the host.
    void SetEnhanceOptions(const vx_enhance_options& options) { fEnhanceOptions = options; }

    /// 0 none, 1..5; 0 none, 1..3.
    int32 JXLQuality() const { return fJXLQuality; }
    void SetJXLQuality(int32 quality) { fJXLQuality = quality; }
    int32 JXLEffort() const { return fJXLEffort; }
    void SetJXLEffort(int32 effort) { fJXLEffort = effort; }

    /// Stores the switch; switching it on for a host without a sniffer logs
    /// a warning (never for a host of this class, which always has one).
    void SetReportPipeRunProgress(bool report);
    bool ReportPipeRunProgress() const { return fReportPipeRunProgress; }

    /// The sniffer the host made because none was given, else null.
    vx_default_sniffer* OwnedSniffer() const { return fOwnedSniffer.get(); }

    // --- read options that only the reading code interprets ----------------
    // The host only carries them from the caller to the reader.

    /// Proxy long side and pixel count; 0 means no proxy.
    uint32 fProxyLongSide = 0;
    uint32 fProxyPixelCount = 0;
    /// Return an embedded preview instead of decoding the raw data, and how
    /// a kept JPEG preview is held.
    bool fReadPreview = false;
    bool fKeepYCbCrJPEGPreview = false;
    bool fKeepGreyJPEGPreview = false;
    bool fDecodeKeptJPEGPreview = false;
    /// The preview-settings digest the embedded preview must carry.
    dng_fingerprint fPreviewSettingsDigest;
    bool fDDDMode = false;
    bool fFourColorBayer = false;
    /// Stage-3 size limit; -1 means none.
    int32 fStage3SizeLimit = -1;
    uint16 fReadOption16 = 0;
    /// The negative disk cache may serve this read.
    bool fMayUseNegativeCache = true;
    /// Two enhance-preparation bytes.
    uint16 fEnhancePreparation = 0;
    bool fStopAfterPostParse = false;
    uint32 fRawFileCopyOption = 0;
    bool fStopAfterStage2 = false;
    dng_string fReadOptionText;

    // --- the file ----------------------------------------------------------

    /// The cached fingerprint; computed on first use when the location is
    /// known (100001 while no engine library supplies content fingerprints),
    /// zero without a location.
    dng_fingerprint FileFingerprint();
    /// A zero fingerprint changes nothing; any other is stored as known.
    void SetFileFingerprint(const dng_fingerprint& fingerprint);
    bool FingerprintKnown() const { return fFingerprintKnown; }

    /// The companion ".THM" file, or null (no location, missing file, any
    /// error). Caller owns it.
    vx_file* OpenTHMFile();
    /// The whole ".THM" file from the host's allocator; null when missing,
    /// empty or unreadable. Cancel (100003) and out of memory (100005) pass.
    dng_memory_block* ReadTHMFile();
    /// With allowCompanionJPEG and a location: a read stream (64 KiB buffer)
    /// on the ".JPG" beside the file, else null; transient errors pass.
    dng_stream* OpenCompanionJPEG();

    /// Modification time of the file's sidecar, 0 without one or without a
    /// location.
    vx_file_time SidecarFileTime();
    /// Modification time of the file, 0 without a location.
    vx_file_time FileModificationTime();

    /// The negative-cache key: zero when the fingerprint is zero or cannot
    /// be computed; the fingerprint for a DNG source; else the MD5 of the
    /// fingerprint and the file's identity digest.
    dng_fingerprint NegativeCacheKey(const dng_negative& negative);

    /// With writeNegativeCache, a cache, KeepStage2 clear, a raw source kind
    /// and a negative not excluded from the cache: stores the negative under
    /// its key (a zero key stores nothing).
    void WriteNegativeToCache(const dng_negative& negative);

    /// Whether the engine preferences make the DNG reader skip sidecars.
    /// Throws 100001 until the default-settings keeper is linked.
    bool SkipDNGSidecars();

    /// With useSettingsDatabase: stores the negative's settings in the
    /// settings database (100001 until that database is linked); else
    /// nothing.
    void SaveSettingsToDatabase(const dng_negative& negative, uint32 options);

  private:
    int32 SourceKind(const dng_negative& negative) const;

    dng_string fFileName;
    std::unique_ptr<vx_directory> fFileDirectory;
    uint32 fCompatibility = 0;
    bool fAllowCMYK = true;
    bool fAllowCompanionJPEG = false;
    bool fUseSettingsDatabase = true;
    vx_message_queue* fMessageQueue = nullptr;
    bool fFingerprintKnown = false;
    dng_fingerprint fFileFingerprint;
    bool fWriteNegativeCache = true;
    int32 fGPUMode;
    bool fGPUCacheSwitch;
    vx_enhance_options fEnhanceOptions;
    int32 fJXLQuality = 0;
    int32 fJXLEffort = 0;
    bool fReportPipeRunProgress = false;
};

/// True only when a cache exists, the negative's kind is raw, the host asks
/// for a reduced-size read (ForPreview and a preferred size), KeepStage2 is
/// clear, the key is not zero and the cache restored the negative.
bool ReadNegativeFromCache(vx_host& host, dng_negative& negative);

/// The DNG version readers of an engine version understand (compatibility
/// 0 is not special here: it answers 1.1).
uint32 DNGVersionForCompatibility(uint32 compatibility);

/// The DNG save rules: true when a reader of that engine version needs the
/// negative saved linear. Compatibility 0 answers false.
bool LinearSaveRequired(uint32 compatibility, const vx_linear_save_facts& facts);

/// What the negative's own data tell the save rules: its enhance parameters,
/// its camera model name and its mosaic (pattern size and layout).
vx_linear_save_facts LinearSaveFactsOf(const dng_negative& negative);

// ---------------------------------------------------------------------------
// File names

/// Appends `suffix` unless the name already ends with it (ASCII case
/// ignored).
void EnsureSuffix(dng_string& name, const char* suffix);

/// Makes a name safe on every file system this engine shares files with:
/// ':' → '-', each of / \ * ? " < > | → '_', a leading "." or "~" gets a
/// "_" before it, reserved device names (CON, PRN, AUX, NUL, COM1..9,
/// LPT1..9, any case) get "_" appended, and the result is cut to 251 bytes.
void SanitizeFileName(dng_string& name);

/// `name` when no file of that name opens in the folder, else the first of
/// "<base>_1.<ext>", "<base>_2.<ext>" ... that is free (the base cut so the
/// whole stays within 255 bytes). A name without extension gets candidates
/// ending in '.'.
dng_string UniqueFileNameInDirectory(vx_directory& directory, const dng_string& name,
                                     uint32 maxExtensionLength = 4);
/// The same against a list of names, ASCII case ignored.
dng_string UniqueFileNameInList(const dng_string_list& names, const dng_string& name,
                                uint32 maxExtensionLength = 4);

/// True when the name's extension is one of the raw extensions (case
/// ignored).
bool IsRawExtension(const dng_string& name);
/// The 39 raw extensions, upper case, in their fixed order.
std::vector<dng_string> RawExtensionList();

/// True when the environment holds "APP_SANDBOX_CONTAINER_ID"; decided once
/// per process (engine start-up asks first).
bool IsSandboxed();

// ---------------------------------------------------------------------------
// Sidecars

/// The extended sidecar name ("IMG_1.nef_xmp") when `extended` is set and
/// the image has an extension, else the plain one ("IMG_1.xmp").
dng_string SidecarName(const dng_string& image, bool extended);

/// Modification time of the extended sidecar when it exists, else of the
/// plain one, else 0.
vx_file_time SidecarModificationTime(const dng_string& image, vx_directory& directory);

/// True when the image must use the extended sidecar because the plain one
/// belongs to another image of the same base name. When the plain sidecar
/// belongs to this image and `xmp` is given, the parsed sidecar is handed
/// over in it, and with `dictionary` the big tables embedded in it are added
/// to the dictionary. Any failure (cancel included) answers false.
bool UsesExtensionSidecar(const dng_string& image, vx_directory& directory,
                          std::unique_ptr<dng_xmp>* xmp = nullptr,
                          dng_big_table_dictionary* dictionary = nullptr);

/// Reads the image's sidecar (extended first, then a plain one that belongs
/// to it) into `xmp` (replacing what it held) without "SidecarForExtension",
/// and answers the sidecar's full path; empty when none was read. A holder
/// that already holds XMP is only cleaned. With `dictionary`, the big tables
/// embedded in the sidecar that was read are added to it (nothing is added
/// when the read fails). Cancel (100003) and out of memory (100005) pass on;
/// any other failure answers empty.
dng_string ReadSidecarXMP(const dng_string& image, vx_directory& directory,
                          std::unique_ptr<dng_xmp>& xmp,
                          dng_big_table_dictionary* dictionary = nullptr);

/// Writes a copy of `xmp` as the image's sidecar, with "SidecarForExtension"
/// naming the image's extension (removed without one), "EmbeddedXMPDigest"
/// from `embeddedXMPDigest` and the document-operation properties updated
/// for `sourceMIMEType` (may be null). A stale extended sidecar is deleted
/// when the plain one is used. Answers the written file's full path. The
/// sidecar is replaced in one rename: a failed write leaves the old one as
/// it was. Throws 100000 when the XMP cannot be serialised and the file
/// system's errors.
dng_string WriteSidecarXMP(const dng_string& image, vx_directory& directory, const dng_xmp& xmp,
                           const dng_fingerprint& embeddedXMPDigest, const char* sourceMIMEType);

/// The same for the metadata's XMP, embedded-XMP digest and source MIME
/// type. Metadata without XMP throws 100000 (nothing to serialise).
dng_string WriteSidecarXMP(const dng_string& image, vx_directory& directory,
                           const dng_metadata& metadata);

/// Deletes the extended sidecar when it exists, else a plain one that
/// belongs to the image. Answers true; file-system errors pass on.
bool DeleteSidecarXMP(const dng_string& image, vx_directory& directory);

/// Appends the names of the image's companion files that exist (its
/// sidecar; for raw images other than DNG/TIFF/JPEG/HEIC the ".THM").
/// Raw, JPEG and HEIC images also have a big-table sidecar, which needs the
/// image-format library: they throw 100001 until it is linked.
void CollectCompanionFiles(const dng_string& image, vx_directory& directory, dng_string_list& list);

// ---------------------------------------------------------------------------
// Coordinated sidecar access. This platform has no file coordinator, so the
// coordination step is empty and only the file work is done.

/// A read stream (8 KiB buffer) on the sidecar. Caller owns it.
dng_stream* CoordinatedSidecarRead(vx_directory& directory, const dng_string& image,
                                   vx_file& sidecar);

/// Writes the sidecar `sidecarName` through `writer` into a temporary file
/// that replaces the sidecar only when the writer returns; answers the
/// sidecar's full path. A writer that throws leaves no new file and the old
/// sidecar intact; its exception passes on.
dng_string CoordinatedSidecarWrite(vx_directory& directory, const dng_string& image,
                                   const dng_string& sidecarName,
                                   const std::function<void(dng_stream&)>& writer);

/// Deletes the sidecar file.
void CoordinatedSidecarDelete(vx_directory& directory, const dng_string& image, vx_file& sidecar);

// ---------------------------------------------------------------------------
// Byte I/O for the XMP toolkit's file handlers

/// The toolkit's byte interface over a borrowed dng_stream. A dng_exception
/// of an operation records its code in the shared error slot (when the slot
/// is still 0) and surfaces as XMP_Error 7 named after the operation
/// ("vx_XMP_IO_stream::Read" ...); other exceptions become the same
/// XMP_Error without touching the slot. One thread at a time.
class vx_XMP_IO_stream : public XMP_IO
{
  public:
    /// Neither the stream nor the slot is owned; the slot may be null.
    vx_XMP_IO_stream(dng_stream* stream, int32* errorSlot);
    ~vx_XMP_IO_stream() override;

    /// Unless `readAll`, the count is cut to what remains after the
    /// position; with it, a short stream fails. Answers the count read.
    XMP_Uns32 Read(void* buffer, XMP_Uns32 count, bool readAll = false) override;
    void Write(const void* buffer, XMP_Uns32 count) override;
    /// Mode 0 from the start, 1 from the position, 2 from the end. A
    /// negative target fails; a target past the end extends the stream.
    /// Answers the new position.
    XMP_Int64 Seek(XMP_Int64 offset, XMP_SeekMode mode) override;
    XMP_Int64 Length() override;
    /// Fails for a negative length or one past the end; a position past the
    /// new end moves to it.
    void Truncate(XMP_Int64 length) override;

    /// Not supported here: each throws XMP_Error 7 with its own name.
    XMP_IO* DeriveTemp() override;
    void AbsorbTemp() override;
    void DeleteTemp() override;

  protected:
    dng_stream& Stream(const char* operation);

    dng_stream* fStream;
    int32* fErrorSlot;
};

/// The byte interface for updating one file: the handler reads the file
/// through it and writes its result into a temporary copy that AbsorbTemp
/// puts in the file's place. With a destination stream the result goes into
/// that stream instead. One thread at a time.
class vx_XMP_IO : public vx_XMP_IO_stream
{
  public:
    /// Updates `fileName` in `directory`, read through the stream held in
    /// `targetStreamSlot` (closed through the slot before the file is
    /// replaced). Throws dng_exception 100000 "vx_XMP_IO: rawDirectory" /
    /// "vx_XMP_IO: rawFileName" when either is missing.
    vx_XMP_IO(vx_host& host, int32* errorSlot, const dng_string& fileName, vx_directory* directory,
              std::unique_ptr<dng_stream>& targetStreamSlot);

    /// Reads and rewrites the caller's `destination` stream.
    vx_XMP_IO(vx_host& host, int32* errorSlot, dng_stream& destination);

    /// Removes a temporary copy that was neither absorbed nor deleted.
    ~vx_XMP_IO() override;

    /// The temporary copy: a new file beside the target ("IMG_1.tmp", else
    /// "IMG_1_1.tmp" ...) unless sandboxed or writing to a destination
    /// stream, where it lives in memory. The same object until absorbed or
    /// deleted. Failures remove it and throw XMP_Error 7
    /// "vx_XMP_IO::DeriveTemp".
    XMP_IO* DeriveTemp() override;

    /// Makes the temporary copy the result: the destination stream (or, in
    /// the sandbox, the file) then holds exactly its bytes; otherwise the
    /// temporary file replaces the file in one rename, keeping the file's
    /// permissions. Failures remove the copy and throw XMP_Error 7
    /// "vx_XMP_IO::AbsorbTemp". Nothing without a temporary copy.
    void AbsorbTemp() override;

    /// Releases the temporary copy and deletes its file (failures ignored).
    void DeleteTemp() override;

  private:
    void DeleteTempQuietly() noexcept;

    vx_host& fHost;
    dng_string fFileName;
    vx_directory* fDirectory = nullptr;
    std::unique_ptr<dng_stream>* fTargetStreamSlot = nullptr;
    dng_stream* fDestinationStream = nullptr;
    std::unique_ptr<vx_file> fTempFile;
    std::unique_ptr<dng_stream> fTempStream;
    std::unique_ptr<vx_XMP_IO_stream> fTempIO;
    bool fSandboxed = false;
};

// ---------------------------------------------------------------------------
// Embedded metadata

/// Whether the metadata embedded in the negative's file may be rewritten.
/// Unless `force`, read states 1, 2 and 3 answer false. Kinds 1, 2, 3, 5,
/// 6, 7 and 8 answer true; 0, 4 and above 9 false; 9 (HEIF) false for an
/// empty camera make and for "Sony", "Xiaomi", "NIKON CORPORATION" (any
/// case), else true.
bool CanUpdateEmbeddedMetadataFor(int32 sourceKind, int32 readState, const dng_string& cameraMake,
                                  bool force);

/// True for source kinds 1, 3 and 5, which the engine's own writers update.
bool UsesEngineMetadataWriterFor(int32 sourceKind);

/// CanUpdateEmbeddedMetadataFor with the negative's source kind, read state
/// and EXIF camera make (empty without EXIF). Throws 100001 while the engine
/// negative library does not supply source kind and read state.
bool CanUpdateEmbeddedMetadata(const dng_negative& negative, bool force);
/// UsesEngineMetadataWriterFor with the negative's source kind; 100001 as
/// above.
bool UsesEngineMetadataWriter(const dng_negative& negative);

/// Rewrites the XMP embedded in the file `image` in `directory` (or in
/// `destination`) with a cleaned copy of `metadata`: no legacy IPTC digest,
/// image-structure or DNG-namespace properties, no "SidecarForExtension" or
/// "EmbeddedXMPDigest", document operations updated for the source MIME
/// type, and EXIF rebuilt from that XMP. DNG and TIFF files are updated in
/// place by the DNG layer (errors of that update pass on). Throws 100000
/// "UpdateMetadata: rawDirectory" / "UpdateMetadata: rawFileName" without a
/// location, 100000 for a source kind that has no writer, and 100001 naming
/// the writer that is not built yet (JPEG XL writer, the XMP file
/// handlers).
void UpdateEmbeddedMetadata(vx_host& host, const dng_string& image, vx_directory* directory,
                            const dng_negative& negative, const dng_metadata& metadata);
void UpdateEmbeddedMetadata(vx_host& host, dng_stream& destination, const dng_negative& negative,
                            const dng_metadata& metadata);
