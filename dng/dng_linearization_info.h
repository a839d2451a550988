// How the sensor values of one raw image become linear, normalised samples:
// the active area, masked areas, an optional linearization table, the black
// level pattern with per-row and per-column deltas and the white levels.
// `dng_linearize_image` applies it, turning a stage 1 image (raw integer or
// float samples in raw coordinates) into a stage 2 image (16-bit or float
// samples covering the active area, black at a chosen level, white at full
// scale).
//
// Threads: an info is filled and changed on one thread; while a
// linearization runs it is only read. The per-plane tables are built on the
// calling thread and then only read by the worker threads.

#pragma once

#include <memory>

#include "dng/dng_area_task.h"
#include "dng/dng_memory.h"
#include "dng/dng_rational.h"
#include "dng/dng_rect.h"
#include "dng/dng_types.h"

class dng_host;
class dng_image;
class dng_info;
class dng_negative;
class dng_stream;

/// What a linearization needs to know of the negative, and the stage 3
/// black level it chooses. The negative fills it from its own state and
/// stores fStage3BlackLevel back afterwards.
struct dng_linearize_options
{
    /// The negative's answer to CanApplyBlackLevelsDuringRead.
    bool fCanApplyBlackLevelsDuringRead = false;
    /// 0 for scene-referred data.
    uint32 fColorimetricReference = 0;
    /// Whether the negative has a mosaic description.
    bool fIsMosaic = false;
    /// In: the black level the negative keeps now; out: the one used.
    uint16 fStage3BlackLevel = 0;
};

class dng_linearization_info
{
  public:
    static constexpr uint32 kMaxPlanes = 4;
    static constexpr uint32 kMaxBlackPattern = 8;
    static constexpr uint32 kMaxMaskedAreas = 4;

    /// Part of the stage 1 image holding image data (raw coordinates).
    dng_rect fActiveArea;

    uint32 fMaskedAreaCount = 0;
    dng_rect fMaskedArea[kMaxMaskedAreas];

    /// uint16 entries; at least one when present.
    std::unique_ptr<dng_memory_block> fLinearizationTable;

    uint32 fBlackLevelRepeatRows = 1;
    uint32 fBlackLevelRepeatCols = 1;
    real64 fBlackLevel[kMaxBlackPattern][kMaxBlackPattern][kMaxPlanes] = {};

    /// real64 entries: one per active-area column (H) or row (V).
    std::unique_ptr<dng_memory_block> fBlackLevelDeltaH;
    std::unique_ptr<dng_memory_block> fBlackLevelDeltaV;

    real64 fWhiteLevel[kMaxPlanes] = {65535.0, 65535.0, 65535.0, 65535.0};

    /// Black values are multiples of 1 / fBlackDenominator.
    uint32 fBlackDenominator = 256;

    dng_linearization_info() = default;
    virtual ~dng_linearization_info();

    dng_linearization_info(const dng_linearization_info&) = delete;
    dng_linearization_info& operator=(const dng_linearization_info&) = delete;

    /// Fills the object from the main directory of `info`, reading the
    /// linearization table and the delta tables from `stream`, then rounds
    /// the black levels. Throws 100000 "Invalid fBlackLevelRepeatRows" /
    /// "Invalid fBlackLevelRepeatCols" for a repeat size outside 1..8,
    /// 100006 when `info` has no main directory, 100016 "Arithmetic overflow
    /// in SafeUnsignedMult" for table sizes that do not fit 32 bits, 100011
    /// when a table lies beyond the end of the stream (checked before
    /// anything is allocated), and the rounding errors of RoundBlackLevels.
    virtual void Parse(dng_host& host, dng_stream& stream, dng_info& info);

    /// Base: an empty active area becomes the negative's stage 1 bounds
    /// (unchanged when the negative has no stage 1 image yet).
    virtual void PostParse(dng_host& host, dng_negative& negative);

    /// An empty active area becomes `stage1Bounds`.
    void PostParse(const dng_rect& stage1Bounds);

    /// Linearizes through the negative: fills the options from it, runs the
    /// options form and stores the chosen black level back.
    virtual void Linearize(dng_host& host, dng_negative& negative, const dng_image& srcImage,
                           dng_image& dstImage);

    /// Runs the conversion of srcImage's active area into dstImage (bounds
    /// at the origin, the active area's size) on the host's area-task
    /// driver. Chooses the stage 3 black level as described for
    /// dng_linearize_options and stores it there. Throws the errors of
    /// dng_linearize_plane and of the area task.
    void Linearize(dng_host& host, dng_linearize_options& options, const dng_image& srcImage,
                   dng_image& dstImage);

    /// Rounds every used black level (to an unsigned rational) and every
    /// delta (to a signed rational) over the denominator chosen from the
    /// largest magnitude. Throws 100000 "Overflow in Floor_uint32" or
    /// "Overflow in Round_int32".
    void RoundBlackLevels();

    /// The largest black level of the plane over the pattern, including
    /// the largest deltas of each pattern row and column (may be negative).
    /// Throws 100000 "Bad fBlackLevelRepeatCols in
    /// dng_linearization_info::MaxBlackLevel" (or Rows) when deltas exist
    /// with a repeat size of 0.
    real64 MaxBlackLevel(uint32 plane) const;

    /// The stage 3 black level a linearization that may apply black levels
    /// during the read would choose for the first `planes` planes: the
    /// largest black / white ratio among planes with 0 < black < white,
    /// capped at 0.2 and scaled to 16 bits; 1028 when that is lower and
    /// the negative has a mosaic description. Throws 100000 "Overflow in
    /// Floor_uint32" (not reachable for the capped ratio).
    uint16 ComputePreservedBlackLevel(dng_negative& negative, uint32 planes) const;

    /// Entries of the delta tables (0 when absent).
    uint32 DeltaHCount() const;
    uint32 DeltaVCount() const;

    // ---- Values as the DNG writer stores them ------------------------------

    /// The black level at (row, col, plane) of the repeat pattern over
    /// fBlackDenominator. Throws 100000 for an index outside the pattern.
    dng_urational PatternBlack(uint32 row, uint32 col, uint32 plane) const;

    /// Entries of fBlackLevelDeltaV and fBlackLevelDeltaH (0 when absent).
    uint32 RowDeltaCount() const { return DeltaVCount(); }
    uint32 ColumnDeltaCount() const { return DeltaHCount(); }

    /// One delta over fBlackDenominator; 0/1 when the table is absent.
    /// Throws 100000 for an index past the table's end.
    dng_srational RowDelta(uint32 row) const;
    dng_srational ColumnDelta(uint32 col) const;

  private:
    uint16 PreservedBlackLevel(uint32 planes, bool isMosaic) const;
};

/// One plane's precomputed conversion. Built on the calling thread, then
/// Process may run on any thread for disjoint tiles.
class dng_linearize_plane
{
  public:
    /// Builds the tables. Throws 100000 (no text) for an unsupported pixel
    /// type combination, 100006 when the white level is not above the
    /// largest black level or when a delta table's length differs from the
    /// active area's width (H) or height (V), 100000 "Overflow in
    /// Round_int32" for fixed-point overflow, 100016 for sizes, and the
    /// host's allocation errors.
    dng_linearize_plane(dng_host& host, dng_linearization_info& info, uint16 dstBlackLevel,
                        bool forceClipBlackLevel, const dng_image& srcImage, dng_image& dstImage,
                        uint32 plane);
    ~dng_linearize_plane();

    dng_linearize_plane(const dng_linearize_plane&) = delete;
    dng_linearize_plane& operator=(const dng_linearize_plane&) = delete;

    /// Converts the source tile (raw coordinates, inside the active area
    /// and inside one tile of each image) into the destination.
    void Process(const dng_rect& srcTile);

    bool FloatMath() const { return fFloatMath; }
    uint32 Black1DRows() const { return fBlack_1D_rows; }
    uint32 Black2DRows() const { return fBlack_2D_rows; }
    uint32 Black2DCols() const { return fBlack_2D_cols; }
    bool HasLookupTable() const { return fLookupTable != nullptr; }

  private:
    const dng_image& fSrcImage;
    dng_image& fDstImage;
    uint32 fPlane;
    dng_rect fActiveArea;
    uint32 fSrcPixelType;
    uint32 fDstPixelType;
    bool fFloatMath;
    real32 fScale;

    std::unique_ptr<dng_memory_block> fLookupTable;

    uint32 fBlack_2D_rows = 0;
    uint32 fBlack_2D_cols = 0;
    std::unique_ptr<dng_memory_block> fBlack_2D_table;

    uint32 fBlack_1D_rows = 0;
    std::unique_ptr<dng_memory_block> fBlack_1D_table;
};

/// The area task of a linearization: one plane converter per source plane,
/// tiles of up to 1024 x 1024 that respect both images' tile patterns.
class dng_linearize_image : public dng_area_task
{
  public:
    /// Builds one plane per source plane (at most 4; more throw 100000, as
    /// does a destination with fewer planes). A failure releases the planes
    /// already built.
    dng_linearize_image(dng_host& host, dng_linearization_info& info, uint16 dstBlackLevel,
                        bool forceClipBlackLevel, const dng_image& srcImage, dng_image& dstImage);
    ~dng_linearize_image() override;

    dng_rect RepeatingTile1() const override;
    /// The destination's tile pattern moved into raw coordinates; 100000
    /// "Overflow in dng_rect constructor" when that leaves int32.
    dng_rect RepeatingTile2() const override;

    void Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;

  private:
    const dng_image& fSrcImage;
    dng_image& fDstImage;
    dng_rect fActiveArea;
    std::unique_ptr<dng_linearize_plane> fPlane[dng_linearization_info::kMaxPlanes];
};
