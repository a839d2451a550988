// Opcodes: correction steps stored in a raw file's three opcode lists and
// applied to the raw image at stages 1, 2 and 3 of development. dng_opcode
// carries an opcode's identity and flags, decides whether it may be applied
// and writes its parameters; dng_filter_opcode (new destination image,
// neighbourhood reads) and dng_inplace_opcode (tile by tile in place) run the
// pixel work as area tasks. dng_opcode_Unknown keeps an opcode this layer
// does not know so that it can be written back unchanged.
//
// Stored form of one opcode (always big-endian): ID, minimum version, flags,
// parameter byte count N, then N parameter bytes. The list reads the ID and
// hands the stream to dng_host::MakeOpcode; the stream constructors read the
// rest and check that they consumed exactly N bytes.
//
// Threads: Prepare runs once on the calling thread before any ProcessArea;
// ProcessArea runs on worker threads over disjoint tiles with per-thread
// scratch selected by the thread index; otherwise an opcode is read-only
// while it is applied.

#pragma once

#include <memory>

#include "dng/dng_area_task.h"
#include "dng/dng_filter_task.h"
#include "dng/dng_memory.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_point.h"
#include "dng/dng_rational.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_host;
class dng_image;
class dng_negative;
class dng_stream;

/// What opcodes read from, and record on, the negative they correct: the
/// stage 3 black level kept black by stage 2 and 3 opcodes, the scales that
/// give the pixel aspect ratio, and the preview mark set when an opcode is
/// skipped for a preview. The negative supplies these; stand-alone callers
/// (and tests) fill one themselves.
class dng_opcode_negative_state
{
  public:
    virtual ~dng_opcode_negative_state() = default;

    /// 16-bit black level of the stage 3 image; 0 = none.
    uint16 fStage3BlackLevel = 0;

    dng_urational fDefaultScaleH = dng_urational(1, 1);
    dng_urational fDefaultScaleV = dng_urational(1, 1);
    real64 fRawToFullScaleH = 1.0;
    real64 fRawToFullScaleV = 1.0;

    /// Set when a preview-skippable opcode was left out.
    bool fIsPreview = false;

    /// Colour channels of the negative; 0 while unknown, which lets
    /// multi-plane opcodes through unchecked.
    uint32 fColorChannels = 0;
};

/// The opcode state of a real negative (its own fields).
dng_opcode_negative_state& OpcodeStateOfNegative(dng_negative& negative);

/// Opcode IDs of the stored form.
enum : uint32
{
    dngOpcode_WarpRectilinear = 1,
    dngOpcode_WarpFisheye = 2,
    dngOpcode_FixVignetteRadial = 3,
    dngOpcode_FixBadPixelsConstant = 4,
    dngOpcode_FixBadPixelsList = 5,
    dngOpcode_TrimBounds = 6,
    dngOpcode_MapTable = 7,
    dngOpcode_MapPolynomial = 8,
    dngOpcode_GainMap = 9,
    dngOpcode_DeltaPerRow = 10,
    dngOpcode_DeltaPerColumn = 11,
    dngOpcode_ScalePerRow = 12,
    dngOpcode_ScalePerColumn = 13,
    dngOpcode_WarpRectilinear2 = 14
};

/// DNG version 1.3.0.0, the minimum version of the original opcodes.
constexpr uint32 kOpcodeVersion_1_3 = 0x01030000;

/// The newest version this layer can apply; opcodes from a file that need a
/// later one are skipped (optional) or refused.
constexpr uint32 kOpcodeVersion_Newest = 0x01070100;

class dng_opcode : private dng_uncopyable
{
  public:
    /// Flag bits.
    enum : uint32
    {
        /// A reader that cannot apply the opcode may skip it.
        kOpcodeOptional = 1,
        /// A preview may skip the opcode.
        kOpcodePreviewSkippable = 2
    };

    virtual ~dng_opcode();

    uint32 OpcodeID() const { return fOpcodeID; }
    uint32 MinVersion() const { return fMinVersion; }
    uint32 Flags() const { return fFlags; }
    bool Optional() const { return (fFlags & kOpcodeOptional) != 0; }
    bool PreviewSkippable() const { return (fFlags & kOpcodePreviewSkippable) != 0; }
    bool WasReadFromFile() const { return fFromFile; }

    /// 1, 2 or 3 once appended to a list; 0 before.
    uint32 Stage() const { return fProcessingStage; }
    void SetStage(uint32 stage) { fProcessingStage = stage; }

    /// Called once the opcode is known to run, with the image's bounds and
    /// planes. Base: nothing.
    virtual void BeforeApply(dng_host& host, dng_opcode_negative_state& negative,
                             const dng_rect& imageBounds, uint32 imagePlanes);

    /// Whether the parameters make the opcode a no-op. Base: false.
    virtual bool DoesNothing() const;

    /// Whether the opcode can be applied to the negative. Base: true.
    virtual bool SuitsNegative(const dng_opcode_negative_state& negative) const;

    /// Writes the parameter byte count and the parameters (in the stream's
    /// byte order; lists are big-endian). Base: a count of 0.
    virtual void WriteParameters(dng_stream& stream);

    /// Applies the opcode; it may replace the image.
    virtual void Apply(dng_host& host, dng_opcode_negative_state& negative,
                       std::unique_ptr<dng_image>& image) = 0;

    /// Adapts the parameters to an image scaled by `scale`. Base: nothing.
    virtual void ScaleBy(const dng_urational& scale);

    /// Whether the list should apply the opcode now. False (and the negative
    /// marked as a preview) for a preview-skippable opcode on a preview host;
    /// for an opcode read from a file that needs a newer version than this
    /// layer: false when optional, else 100006. Otherwise 100006 when it does
    /// not suit the negative, false when it does nothing, and true after
    /// BeforeApply.
    bool AboutToApply(dng_host& host, dng_opcode_negative_state& negative,
                      const dng_rect& imageBounds, uint32 imagePlanes);

  protected:
    /// Built in memory (not from a file).
    dng_opcode(uint32 opcodeID, uint32 minVersion, uint32 flags);

    /// Reads the minimum version and flags (the stream is positioned after
    /// the ID). `name` serves diagnostics only. End of data: 100011.
    dng_opcode(uint32 opcodeID, dng_stream& stream, const char* name);

  private:
    uint32 fOpcodeID;
    uint32 fMinVersion;
    uint32 fFlags;
    bool fFromFile;
    uint32 fProcessingStage = 0;
};

/// Opcodes that read a source image (with a margin) and write a new
/// destination image.
class dng_filter_opcode : public dng_opcode
{
  public:
    /// Pixel type of the task's buffers. Base: the image's type.
    virtual uint32 WorkPixelType(uint32 imagePixelType);

    /// The part of the image the opcode changes. Base: all of it.
    virtual dng_rect AffectedBounds(const dng_rect& imageBounds);

    /// Edge repeat pattern of the source margin. Base: (1, 1).
    virtual dng_point SourceRepeat();

    /// The source area a destination area needs. Base: the same area.
    virtual dng_rect SourceArea(const dng_rect& dstArea, const dng_rect& imageBounds);

    /// Size of SourceArea of (0, 0, dstTileSize).
    virtual dng_point SourceTileSize(const dng_point& dstTileSize, const dng_rect& imageBounds);

    /// Once per application on the calling thread, before any ProcessArea.
    /// Base: nothing.
    virtual void Prepare(dng_opcode_negative_state& negative, uint32 threadCount,
                         const dng_point& tileSize, const dng_rect& imageBounds,
                         uint32 imagePlanes, uint32 bufferPixelType,
                         dng_memory_allocator& allocator);

    /// Computes dstArea of dstBuffer from srcBuffer (which covers
    /// SourceArea(dstArea)). Worker threads.
    virtual void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                             dng_pixel_buffer& srcBuffer, dng_pixel_buffer& dstBuffer,
                             const dng_rect& dstArea, const dng_rect& imageBounds) = 0;

    /// Runs the filter over AffectedBounds through the host's area-task
    /// runner; the result replaces the image (a clone keeps the pixels
    /// outside the bounds). An empty AffectedBounds changes nothing.
    void Apply(dng_host& host, dng_opcode_negative_state& negative,
               std::unique_ptr<dng_image>& image) override;

  protected:
    dng_filter_opcode(uint32 opcodeID, uint32 minVersion, uint32 flags);
    dng_filter_opcode(uint32 opcodeID, dng_stream& stream, const char* name);
};

/// Opcodes that change the image tile by tile in place.
class dng_inplace_opcode : public dng_opcode
{
  public:
    /// Pixel type of the per-thread buffers. Base: the image's type.
    virtual uint32 WorkPixelType(uint32 imagePixelType);

    /// The part of the image the opcode changes. Base: all of it.
    virtual dng_rect AffectedBounds(const dng_rect& imageBounds);

    /// Once per application on the calling thread, before any ProcessArea.
    /// Base: nothing.
    virtual void Prepare(dng_opcode_negative_state& negative, uint32 threadCount,
                         const dng_point& tileSize, const dng_rect& imageBounds,
                         uint32 imagePlanes, uint32 bufferPixelType,
                         dng_memory_allocator& allocator);

    /// Changes `dstArea` of the buffer (all image planes, padded
    /// row-interleaved, column step 1). Worker threads.
    virtual void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                             dng_pixel_buffer& buffer, const dng_rect& dstArea,
                             const dng_rect& imageBounds) = 0;

    /// Runs the opcode over AffectedBounds through the host's area-task
    /// runner. An empty AffectedBounds changes nothing.
    void Apply(dng_host& host, dng_opcode_negative_state& negative,
               std::unique_ptr<dng_image>& image) override;

  protected:
    dng_inplace_opcode(uint32 opcodeID, uint32 minVersion, uint32 flags);
    dng_inplace_opcode(uint32 opcodeID, dng_stream& stream, const char* name);
};

/// An opcode whose ID this layer does not know: its parameter bytes are kept
/// as read.
class dng_opcode_Unknown : public dng_opcode
{
  public:
    /// Reads version, flags, byte count and the bytes (a block from the host
    /// when the count is not 0). A count beyond the stream's end throws
    /// 100011 before anything is allocated.
    dng_opcode_Unknown(dng_host& host, uint32 opcodeID, dng_stream& stream);

    /// The byte count (0 without a block) and the bytes as read.
    void WriteParameters(dng_stream& stream) override;

    /// Nothing when optional; otherwise 100006 (the opcode cannot be done).
    void Apply(dng_host& host, dng_opcode_negative_state& negative,
               std::unique_ptr<dng_image>& image) override;

  private:
    std::unique_ptr<dng_memory_block> fData;
};

/// Filter task of a dng_filter_opcode. Buffers use the opcode's work pixel
/// type; the source margin repeats the image edge by SourceRepeat.
class dng_filter_opcode_task : public dng_filter_task
{
  public:
    dng_filter_opcode_task(dng_filter_opcode& opcode, dng_opcode_negative_state& negative,
                           const dng_image& srcImage, dng_image& dstImage);

    dng_rect SrcArea(const dng_rect& dstArea) override;
    dng_point SrcTileSize(const dng_point& dstTileSize) override;
    void Start(uint32 threadCount, const dng_rect& dstArea, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer* sniffer) override;
    void ProcessArea(uint32 threadIndex, dng_pixel_buffer& srcBuffer,
                     dng_pixel_buffer& dstBuffer) override;

  private:
    dng_filter_opcode& fOpcode;
    dng_opcode_negative_state& fNegative;
};

/// Area task of a dng_inplace_opcode: one buffer per thread, each tile read,
/// processed and written back.
class dng_inplace_opcode_task : public dng_area_task
{
  public:
    dng_inplace_opcode_task(dng_inplace_opcode& opcode, dng_opcode_negative_state& negative,
                            dng_image& image);
    ~dng_inplace_opcode_task() override;

    dng_rect RepeatingTile1() const override;
    void Start(uint32 threadCount, const dng_rect& area, const dng_point& tileSize,
               dng_memory_allocator* allocator, dng_abort_sniffer* sniffer) override;
    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

  private:
    dng_inplace_opcode& fOpcode;
    dng_opcode_negative_state& fNegative;
    dng_image& fImage;
    uint32 fPixelType;
    std::unique_ptr<dng_memory_block> fBuffer[kMaxAreaTaskThreads];
};

/// Throws 100011 unless the stream holds `bytes` more bytes after its
/// position; lets readers refuse a count before allocating for it.
void CheckStreamHolds(dng_stream& stream, uint64 bytes);
