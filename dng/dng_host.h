// The service object every DNG operation receives: memory, cancellation,
// reader needs, DNG save options, area-task execution, and the factory of
// every DNG object an engine may specialise. The engine's host derives from
// it and overrides the virtual slots; this base is also what a stand-alone
// reader or writer uses.
//
// Threads: read from many threads during area tasks (allocator, sniffer,
// factories); never reconfigure a host while an operation runs.

#pragma once

#include <memory>

#include "dng/dng_abort_sniffer.h"
#include "dng/dng_errors.h"
#include "dng/dng_memory.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_area_task;
class dng_area_task_progress;
class dng_exif;
class dng_ifd;
class dng_image;
class dng_negative;
class dng_opcode;
class dng_opcode_list;
class dng_rgb_table;
class dng_rgb_to_rgb_table_data;
class dng_shared;
class dng_stream;
class dng_xmp;
class dng_jxl_color_info;

/// JPEG XL encoder settings, copied as a whole.
class dng_jxl_encode_settings
{
  public:
    /// JPEG XL distance; 0 or below means lossless.
    real32 fDistance = 1.0f;
    uint32 fEffort = 7;
    /// Decoding speed tier.
    uint32 fDecodeSpeed = 4;
    /// Accompanies distance 0 for kinds written without loss.
    bool fKeepOriginalProfile = false;
    bool fNoInternalThreads = false;

    bool operator==(const dng_jxl_encode_settings&) const = default;
};

class dng_host : private dng_uncopyable
{
  public:
    /// Either may be null: a null allocator means the process-wide default
    /// one; a null sniffer means the operation cannot be cancelled. Neither
    /// is owned.
    explicit dng_host(dng_memory_allocator* allocator = nullptr,
                      dng_abort_sniffer* sniffer = nullptr);
    virtual ~dng_host();

    /// The host's allocator, or gDefaultDNGMemoryAllocator.
    dng_memory_allocator& Allocator() const;
    dng_abort_sniffer* Sniffer() const { return fSniffer; }

    // --- virtual slots -----------------------------------------------------

    /// A new block of the given size from Allocator(), owned by the caller.
    /// Throws 100005 when memory is exhausted, 100016 for absurd sizes.
    virtual dng_memory_block* Allocate(uint32 logicalSize);

    /// dng_abort_sniffer::SniffForAbort on the host's sniffer; throws 100003
    /// when the operation was cancelled.
    virtual void SniffForAbort();

    /// The DNG version to write (0 = the writer's default).
    virtual uint32 DNGVersionToSave();

    /// Whether the DNG to be written holds demosaiced (linear) data.
    virtual bool SaveAsLinearDNG(const dng_negative& negative) const;

    /// True for a cancel (100003) and exhausted memory (100005): worth
    /// retrying or reporting quietly, unlike a file error.
    virtual bool IsTransientError(dng_error_code code);

    /// Runs the task over the area and returns when every tile is done;
    /// task exceptions propagate. Base: single-threaded with Allocator() and
    /// the sniffer.
    virtual void RunAreaTask(dng_area_task& task, const dng_rect& area,
                             dng_area_task_progress* progress = nullptr);

    /// Threads the host offers for area tasks. Base: 1.
    virtual uint32 AreaTaskThreadCount();

    /// Factories: each returns a new object owned by the caller; a failed
    /// construction releases the half-made object and passes the error on.
    /// They keep no state and may be called from area-task threads.
    virtual dng_exif* MakeExif();
    virtual dng_xmp* MakeXMP();
    virtual dng_shared* MakeShared();
    virtual dng_ifd* MakeIFD();
    virtual dng_negative* MakeNegative();
    virtual dng_image* MakeImage(const dng_rect& bounds, uint32 planes, uint32 pixelType);
    /// The stream is positioned after the opcode's id.
    virtual dng_opcode* MakeOpcode(uint32 opcodeID, dng_stream& stream);
    virtual dng_rgb_to_rgb_table_data* MakeRGBToRGBTableData(const dng_rgb_table& table);

    /// Runs the list on the image; an opcode may replace the image.
    virtual void ApplyOpcodeList(dng_opcode_list& list, dng_negative& negative,
                                 std::unique_ptr<dng_image>& image);

    /// Resamples the whole of src into dst's bounds (bicubic).
    virtual void ResampleImage(const dng_image& src, dng_image& dst);

    /// New settings for an encode of the given kind; see
    /// JXLEncodeSettingsFor. The negative is not used by the base.
    virtual dng_jxl_encode_settings* MakeJXLEncodeSettings(uint32 kind, const dng_image& image,
                                                           const dng_negative* negative = nullptr);

    // --- reader needs ------------------------------------------------------

    bool NeedsMeta() const { return fNeedsMeta; }
    void SetNeedsMeta(bool needs) { fNeedsMeta = needs; }
    bool NeedsImage() const { return fNeedsImage; }
    void SetNeedsImage(bool needs) { fNeedsImage = needs; }
    bool ForPreview() const { return fForPreview; }
    void SetForPreview(bool preview) { fForPreview = preview; }

    /// Result sizes in pixels, 0 = none. Readers call ValidateSizes first.
    uint32 MinimumSize() const { return fMinimumSize; }
    void SetMinimumSize(uint32 size) { fMinimumSize = size; }
    uint32 PreferredSize() const { return fPreferredSize; }
    void SetPreferredSize(uint32 size) { fPreferredSize = size; }
    uint32 MaximumSize() const { return fMaximumSize; }
    void SetMaximumSize(uint32 size) { fMaximumSize = size; }

    /// Passed with the minimum and preferred sizes to the demosaic size
    /// choice.
    real64 CropFactor() const { return fCropFactor; }
    void SetCropFactor(real64 factor) { fCropFactor = factor; }

    /// Makes the three sizes consistent: the maximum caps the others, a
    /// missing preferred size takes the maximum, and a missing minimum is
    /// chosen from the preferred size's band.
    void ValidateSizes();

    // --- save options ------------------------------------------------------

    void SetSaveDNGVersion(uint32 version) { fSaveDNGVersion = version; }
    void SetSaveLinearDNG(bool linear) { fSaveLinearDNG = linear; }

    /// Re-encode the raw mosaic with lossy JPEG XL (save version 1.7.1.0+).
    bool LossyMosaicJXL() const { return fLossyMosaicJXL; }
    void SetLossyMosaicJXL(bool lossy) { fLossyMosaicJXL = lossy; }
    /// Let the negative make a lossy-compressed raw image while it is read.
    bool LossyCompressedRaw() const { return fLossyCompressedRaw; }
    void SetLossyCompressedRaw(bool lossy) { fLossyCompressedRaw = lossy; }

    /// Load embedded original raw file data into the negative.
    bool KeepOriginalFile() const { return fKeepOriginalFile; }
    void SetKeepOriginalFile(bool keep) { fKeepOriginalFile = keep; }
    /// Skip the parameters of an enhanced image.
    bool IgnoreEnhanced() const { return fIgnoreEnhanced; }
    void SetIgnoreEnhanced(bool ignore) { fIgnoreEnhanced = ignore; }

    /// Demosaicing targets this size instead of the preferred size when the
    /// flag is set and the size is not 0.
    bool UseReducedInterpolationSize() const { return fUseReducedInterpolationSize; }
    void SetUseReducedInterpolationSize(bool use) { fUseReducedInterpolationSize = use; }
    uint32 ReducedInterpolationSize() const { return fReducedInterpolationSize; }
    void SetReducedInterpolationSize(uint32 size) { fReducedInterpolationSize = size; }

    /// Keep the stage-2 image (and its mosaic data) after stage 3 is built.
    bool KeepStage2() const { return fKeepStage2; }
    void SetKeepStage2(bool keep) { fKeepStage2 = keep; }

    /// Settings that replace the defaults of kinds 2, 4 and 5 (null: none).
    const std::shared_ptr<const dng_jxl_encode_settings>& JXLEncodeSettings() const
    {
        return fJXLEncodeSettings;
    }
    /// Stores a shared copy; the previous one is released.
    void SetJXLEncodeSettings(const dng_jxl_encode_settings& settings);

    /// Colour description JPEG XL tiles are written with in place of the
    /// one their directory implies (null: none). Shared read-only.
    const std::shared_ptr<const dng_jxl_color_info>& JXLColorInfo() const
    {
        return fJXLColorInfo;
    }
    void SetJXLColorInfo(std::shared_ptr<const dng_jxl_color_info> info)
    {
        fJXLColorInfo = std::move(info);
    }

    /// The settings MakeJXLEncodeSettings gives for an image of the given
    /// bounds and pixel type (11 is 32-bit float). Throws the width and
    /// height overflow errors of dng_rect (kind 5) for absurd bounds.
    dng_jxl_encode_settings JXLEncodeSettingsFor(uint32 kind, const dng_rect& bounds,
                                                 uint32 pixelType) const;

  private:
    dng_memory_allocator* fAllocator;
    dng_abort_sniffer* fSniffer;

    bool fNeedsMeta = true;
    bool fNeedsImage = true;
    bool fForPreview = false;

    uint32 fMinimumSize = 0;
    uint32 fPreferredSize = 0;
    uint32 fMaximumSize = 0;
    real64 fCropFactor = 1.0;

    uint32 fSaveDNGVersion = 0;
    bool fSaveLinearDNG = false;
    bool fLossyMosaicJXL = false;
    bool fLossyCompressedRaw = false;
    bool fKeepOriginalFile = false;
    bool fIgnoreEnhanced = false;
    bool fUseReducedInterpolationSize = false;
    uint32 fReducedInterpolationSize = 0;
    bool fKeepStage2 = false;

    std::shared_ptr<const dng_jxl_encode_settings> fJXLEncodeSettings;
    std::shared_ptr<const dng_jxl_color_info> fJXLColorInfo;
};
