// One image file directory: what a TIFF/DNG directory says about one image,
// as read by the parse driver or filled in by a writer.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_fingerprint.h"
#include "dng/dng_image_stats.h"
#include "dng/dng_rational.h"
#include "dng/dng_noise_profile.h"
#include "dng/dng_rect.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_gain_table_map;
class dng_host;
class dng_image;
class dng_jxl_encode_settings;
class dng_jxl_color_space_info;
class dng_lossy_compressed_image;
class dng_memory_block;
class dng_shared;
class dng_stream;

/// What a directory records about how its preview was made.
class dng_preview_info
{
public:
    bool fIsPrimary = true;
    dng_string fApplicationName;
    dng_string fApplicationVersion;
    dng_string fSettingsName;
    dng_fingerprint fSettingsDigest;
    /// -1 while not set.
    int32 fColorSpace = -1;
    dng_string fDateTime;
    real64 fRawToPreviewGain = 1.0;
    uint32 fCacheVersion = 0;
};

/// One image file directory. Polymorphic: the engine derives its own class
/// and the host's MakeIFD creates the right one. Copy only through Clone.
/// Used by one thread at a time; nothing here locks.
///
/// Fields are public because the negative model, the image reader and the
/// writers read and fill them directly; ParseTag and PostParse are the only
/// operations that apply the file's rules to them.
class dng_ifd
{
public:
    /// NewSubFileType values that change how tags are taken.
    static constexpr uint32 kPreviewImage = 1;
    static constexpr uint32 kEnhancedImage = 16;
    static constexpr uint32 kSemanticMask = 0x10004;

    /// Offsets and byte counts read into the fixed arrays; longer lists are
    /// only located.
    static constexpr uint32 kMaxTileInfo = 32;
    static constexpr uint32 kMaxSamplesPerPixel = 5;
    static constexpr uint32 kMaxCFAPattern = 8;
    static constexpr uint32 kMaxBlackPattern = 8;
    static constexpr uint32 kMaxColorPlanes = 4;
    static constexpr uint32 kMaxMaskedAreas = 4;
    static constexpr uint32 kMaxNoiseFunctions = dng_noise_profile::kMaxFunctions;
    /// Largest XMP packet a semantic mask directory may carry.
    static constexpr uint32 kMaxSemanticXMPBytes = 16777216;
    /// Largest gain map metadata block.
    static constexpr uint32 kMaxGainMapMetadataBytes = 4194304;
    /// Largest tile side FindTileSize and FindStripSize choose.
    static constexpr uint32 kMaxTileSide = 32768;

    bool fUsesNewSubFileType = false;
    uint32 fNewSubFileType = 0;

    uint32 fImageWidth = 0;
    uint32 fImageLength = 0;

    uint32 fBitsPerSample[kMaxSamplesPerPixel] = {};

    uint32 fCompression = 1;
    uint32 fPredictor = 1;
    /// All ones while not set.
    uint32 fPhotometricInterpretation = 0xFFFFFFFF;
    uint32 fFillOrder = 1;
    uint32 fOrientation = 0;

    /// Kept so that the orientation can be rewritten in place later.
    uint32 fOrientationType = 0;
    uint64 fOrientationOffset = ~uint64(0);
    bool fOrientationBigEndian = true;

    uint32 fSamplesPerPixel = 1;
    uint32 fPlanarConfiguration = 1;

    real64 fXResolution = 0.0;
    real64 fYResolution = 0.0;
    uint32 fResolutionUnit = 0;

    bool fUsesStrips = false;
    bool fUsesTiles = false;

    uint32 fTileWidth = 0;
    /// Also holds RowsPerStrip.
    uint32 fTileLength = 0;

    uint32 fTileOffsetsType = 0;
    uint32 fTileOffsetsCount = 0;
    uint64 fTileOffsetsOffset = 0;
    uint64 fTileOffset[kMaxTileInfo] = {};

    uint32 fTileByteCountsType = 0;
    uint32 fTileByteCountsCount = 0;
    uint64 fTileByteCountsOffset = 0;
    uint64 fTileByteCount[kMaxTileInfo] = {};

    uint32 fSubIFDsType = 0;
    uint32 fSubIFDsCount = 0;
    uint64 fSubIFDsOffset = 0;

    uint32 fExtraSamplesCount = 0;
    uint32 fExtraSamples[kMaxSamplesPerPixel] = {};

    uint32 fSampleFormat[kMaxSamplesPerPixel] = {1, 1, 1, 1, 1};

    uint32 fJPEGTablesCount = 0;
    uint64 fJPEGTablesOffset = 0;

    uint64 fJPEGInterchangeFormat = 0;
    uint32 fJPEGInterchangeFormatLength = 0;

    real64 fYCbCrCoefficientR = 0.0;
    real64 fYCbCrCoefficientG = 0.0;
    real64 fYCbCrCoefficientB = 0.0;
    uint32 fYCbCrSubSampleH = 0;
    uint32 fYCbCrSubSampleV = 0;
    uint32 fYCbCrPositioning = 0;

    real64 fReferenceBlackWhite[6] = {};

    uint32 fCFARepeatPatternRows = 0;
    uint32 fCFARepeatPatternCols = 0;
    /// 255 marks an unset cell.
    uint8 fCFAPattern[kMaxCFAPattern][kMaxCFAPattern];
    uint8 fCFAPlaneColor[kMaxColorPlanes] = {0, 1, 2, 255};
    uint32 fCFALayout = 1;

    uint32 fLinearizationTableType = 0;
    uint32 fLinearizationTableCount = 0;
    uint64 fLinearizationTableOffset = 0;

    uint32 fBlackLevelRepeatRows = 1;
    uint32 fBlackLevelRepeatCols = 1;
    real64 fBlackLevel[kMaxBlackPattern][kMaxBlackPattern][kMaxColorPlanes] = {};

    uint32 fBlackLevelDeltaHType = 0;
    uint32 fBlackLevelDeltaHCount = 0;
    uint64 fBlackLevelDeltaHOffset = 0;

    uint32 fBlackLevelDeltaVType = 0;
    uint32 fBlackLevelDeltaVCount = 0;
    uint64 fBlackLevelDeltaVOffset = 0;

    /// Below 0 while not set.
    real64 fWhiteLevel[kMaxColorPlanes] = {-1.0, -1.0, -1.0, -1.0};

    dng_urational fDefaultScaleH{1, 1};
    dng_urational fDefaultScaleV{1, 1};
    dng_urational fBestQualityScale{1, 1};
    dng_urational fDefaultCropOriginH{0, 1};
    dng_urational fDefaultCropOriginV{0, 1};
    /// 0/0 while not set.
    dng_urational fDefaultCropSizeH{0, 0};
    dng_urational fDefaultCropSizeV{0, 0};
    dng_urational fDefaultUserCropT{0, 1};
    dng_urational fDefaultUserCropL{0, 1};
    dng_urational fDefaultUserCropB{1, 1};
    dng_urational fDefaultUserCropR{1, 1};

    uint32 fBayerGreenSplit = 0;
    dng_urational fChromaBlurRadius{0, 0};
    dng_urational fAntiAliasStrength{1, 1};

    dng_rect fActiveArea;

    uint32 fMaskedAreaCount = 0;
    dng_rect fMaskedArea[kMaxMaskedAreas];

    uint32 fRowInterleaveFactor = 1;
    uint32 fColumnInterleaveFactor = 1;
    uint32 fSubTileBlockRows = 1;
    uint32 fSubTileBlockCols = 1;

    dng_preview_info fPreviewInfo;

    uint32 fOpcodeList1Count = 0;
    uint64 fOpcodeList1Offset = 0;
    uint32 fOpcodeList2Count = 0;
    uint64 fOpcodeList2Offset = 0;
    uint32 fOpcodeList3Count = 0;
    uint64 fOpcodeList3Offset = 0;

    dng_noise_profile fNoiseProfile;

    dng_string fEnhanceParams;

    /// BaselineSharpness of an enhanced image; 0/0 while not set.
    dng_urational fBaselineSharpness{0, 0};
    dng_urational fNoiseReductionApplied{0, 0};

    /// Set by the parse driver for DNG 1.0 main images; the tile reader
    /// hands it to the lossless JPEG decoder.
    bool fLosslessJPEGBug16 = false;

    /// Bits the tile reader shifts uncompressed 16-bit samples right by;
    /// set by camera-specific parsing, never by a tag (0: none).
    uint32 fSampleBitShift = 0;

    /// Set by camera-specific code for files whose JPEG tiles start with a
    /// damaged marker byte: the tile reader makes each tile's first byte
    /// 0xFF before decoding.
    bool fPatchFirstJPEGByte = false;

    /// Set by the parse driver.
    uint64 fThisIFD = 0;
    uint64 fNextIFD = 0;

    /// -1 asks the writer for its default.
    int32 fCompressionQuality = -1;

    /// Held for the JPEG XL tile writer; empty after parsing.
    std::shared_ptr<const dng_jxl_encode_settings> fJXLEncodeSettings;
    std::shared_ptr<const dng_jxl_color_space_info> fJXLColorSpaceInfo;

    dng_string fSemanticName;
    dng_string fSemanticInstanceID;

    /// XMP packet of a semantic mask directory; empty otherwise.
    std::shared_ptr<const dng_memory_block> fSemanticXMP;

    uint32 fMaskSubArea[4] = {};

    std::shared_ptr<const dng_gain_table_map> fProfileGainTableMap;
    /// 1 when the map came from ProfileGainTableMap, 2 from the second form.
    uint32 fProfileGainTableMapVersion = 0;

    dng_image_stats fImageStats;

    real32 fJXLDistance = -1.0f;
    int32 fJXLEffort = -1;
    int32 fJXLDecodeSpeed = -1;

    std::shared_ptr<const dng_memory_block> fGainMapMetadata;

    dng_ifd();
    virtual ~dng_ifd();

    /// A new directory (owned by the caller) with every field copied; the
    /// shared blocks and maps are shared, not duplicated.
    virtual dng_ifd* Clone() const;

    /// Offers one directory entry; the stream is positioned at its value,
    /// found at `tagOffset`. Returns true when the entry was taken; false
    /// (nothing changed) for codes this class does not know and for entries
    /// whose type or count breaks a requirement, so the next handler sees
    /// them. Throws 100006 for BitsPerSample or SampleFormat lists whose
    /// values beyond the fifth differ from it, for an oversized gain map
    /// metadata block and for gain table maps that run past their value;
    /// 100016 when a pattern size overflows; the stream's errors (100011)
    /// when a value lies outside the file.
    virtual bool ParseTag(dng_host& host, dng_stream& stream, uint32 parentCode, uint32 tagCode,
                          uint32 tagType, uint32 tagCount, uint64 tagOffset);

    /// Completes the defaults once every tag has been seen. Throws 100000
    /// when the image size or the active area does not fit 32-bit signed
    /// coordinates.
    virtual void PostParse();

    /// Whether this directory, after PostParse, can be read safely as part
    /// of a DNG file described by `shared`. Changes nothing. Throws 100000
    /// only for sizes outside signed 32 bits, a zero tile size and crop
    /// values that do not round into 32 bits.
    virtual bool IsValidDNG(const dng_shared& shared, uint32 parentCode) const;

    /// Uncompressed byte count of `tileArea`; 0 for compressed data. Throws
    /// 100016 when it does not fit 32 bits, 100000 for an inverted area
    /// whose extent overflows.
    virtual uint32 TileByteCount(const dng_rect& tileArea) const;

    /// Upper bound of the bytes of all tiles as stored. Throws 100016 on
    /// overflow.
    virtual uint64 MaxTileDataSize() const;

    /// The pixel type the image is read into (1, 3, 4 or 11).
    virtual uint32 PixelType() const;

    /// Whether the data is baseline (8-bit) JPEG.
    virtual bool IsBaselineJPEG() const;

    /// Whether the image reader supports this directory's compression and
    /// layout.
    virtual bool CanRead() const;

    /// Reads the directory's image into `image`. The two optional outputs
    /// receive the lossy compressed data and its digest. Errors are those of
    /// the image reader (bad format, end of file, unsupported compression).
    virtual void ReadImage(dng_host& host, dng_stream& stream, dng_image& image,
                           std::unique_ptr<dng_lossy_compressed_image>* lossyImage = nullptr,
                           dng_fingerprint* lossyDigest = nullptr) const;

    /// Whether the colour filter pattern is usable with the camera
    /// profile's colour planes. Changes nothing.
    virtual bool IsValidCFA(const dng_shared& shared, uint32 parentCode) const;

    /// Tile columns; 0 when TileWidth is 0.
    uint32 TilesAcross() const;
    /// Tile rows; 0 when TileLength is 0.
    uint32 TilesDown() const;
    /// Tiles of the whole image, each plane counted for planar data.
    /// Throws 100016 when the count does not fit 32 bits.
    uint32 TilesPerImage() const;

    /// The rectangle of one tile; strips end at the image's last row.
    /// Throws 100016 when a coordinate does not fit 32-bit signed.
    dng_rect TileArea(uint32 rowIndex, uint32 colIndex) const;

    /// One strip holding the whole image.
    void SetSingleStrip();

    /// Chooses a tile layout of about `bytesPerTile` whose sides are
    /// multiples of the cell size. Throws 100000: "Bad number of tiles
    /// across in dng_ifd::FindTileSize" for an image without width or a
    /// target below one pixel, "Division by zero" for a zero sample size or
    /// image length, and for a zero cell size.
    void FindTileSize(uint32 bytesPerTile = 128 * 1024, uint32 cellH = 16, uint32 cellV = 16);

    /// Chooses a strip height of about `bytesPerStrip` that is a multiple
    /// of `cellV`. Throws 100000 for an empty image, a zero sample size or a
    /// zero cell size.
    void FindStripSize(uint32 bytesPerStrip = 128 * 1024, uint32 cellV = 16);

protected:
    dng_ifd(const dng_ifd&) = default;
    dng_ifd& operator=(const dng_ifd&) = default;

private:
    void ReadTileInfo(dng_stream& stream, uint32 tagType, uint32 tagCount, uint64 tagOffset,
                      uint32& type, uint32& count, uint64& offset, uint64* values);
    bool ParseGainTableMap(dng_host& host, dng_stream& stream, uint32 tagCount, uint64 tagOffset,
                           bool version2);
    std::shared_ptr<const dng_memory_block> ReadBlock(dng_host& host, dng_stream& stream,
                                                      uint32 tagCount, uint64 tagOffset);

    /// The white level used when the file gives none.
    real64 DefaultWhiteLevel() const;
};
