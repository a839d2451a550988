// The in-memory model of one raw photograph: camera identity, crop and
// scale, noise and colour data, camera profiles, metadata, the raw layout
// records (linearization and mosaic), the opcode lists, the images of each
// processing stage and the digests that identify the raw data.
//
// Threads: a negative is used by one thread at a time; the only internal
// lock guards the raw data unique ID.
#pragma once
#include <memory>
#include <mutex>
#include <vector>
#include "dng/dng_camera_profile.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_matrix.h"
#include "dng/dng_metadata.h"
#include "dng/dng_noise_profile.h"
#include "dng/dng_opcode_list.h"
#include "dng/dng_opcodes.h"
#include "dng/dng_orientation.h"
#include "dng/dng_point.h"
#include "dng/dng_profile_id.h"
#include "dng/dng_rational.h"
#include "dng/dng_rect.h"
#include "dng/dng_string.h"
#include "dng/dng_types.h"

class dng_color_spec;
class dng_gain_table_map;
class dng_host;
class dng_image;
class dng_info;
class dng_linearization_info;
class dng_lossy_compressed_image;
class dng_memory_allocator;
class dng_memory_block;
class dng_mosaic_info;
class dng_stream;
struct dng_semantic_mask;

/// Which processing stage the kept raw image reflects.
enum dng_raw_image_stage : uint32
{
    rawImageStagePreOpcode1 = 0,
    rawImageStagePostOpcode1 = 1,
    rawImageStagePostOpcode2 = 2,
    rawImageStagePreOpcode3 = 3,
    rawImageStagePostOpcode3 = 4,
    rawImageStageNone = 5
};

/// One raw photograph. Made only through dng_host::MakeNegative (which
/// calls Make); not copied. The stage 3 black level, default scales,
/// raw-to-full scales and preview mark live in the opcode state base, so
/// opcodes see the negative's own values.
class dng_negative : public dng_opcode_negative_state
{
  public:
    /// Constructs a negative with the host, runs Initialize and returns it
    /// owned by the caller; the object is deleted again when Initialize
    /// throws, and the error passes on.
    static dng_negative* Make(dng_host& host);

    ~dng_negative() override;
    dng_negative(const dng_negative&) = delete;
    dng_negative& operator=(const dng_negative&) = delete;

    dng_memory_allocator& Allocator() const { return fAllocator; }

    // ---- Identity -------------------------------------------------------
    const dng_string& ModelName() const { return fModelName; }
    void SetModelName(const char* name) { fModelName.Set(name); }
    const dng_string& LocalName() const { return fLocalName; }
    void SetLocalName(const char* name) { fLocalName.Set(name); }

    // ---- Crop, scale and characteristics --------------------------------
    void SetDefaultCropSize(const dng_urational& sizeH, const dng_urational& sizeV)
    {
        fDefaultCropSizeH = sizeH;
        fDefaultCropSizeV = sizeV;
    }
    void SetDefaultCropOrigin(const dng_urational& originH, const dng_urational& originV)
    {
        fDefaultCropOriginH = originH;
        fDefaultCropOriginV = originV;
    }
    const dng_urational& DefaultCropSizeH() const { return fDefaultCropSizeH; }
    const dng_urational& DefaultCropSizeV() const { return fDefaultCropSizeV; }
    const dng_urational& DefaultCropOriginH() const { return fDefaultCropOriginH; }
    const dng_urational& DefaultCropOriginV() const { return fDefaultCropOriginV; }
    void SetRawToFullScale(real64 scaleH, real64 scaleV)
    {
        fRawToFullScaleH = scaleH;
        fRawToFullScaleV = scaleV;
    }

    /// Stops, denominator 100.
    const dng_srational& BaselineExposureR() const { return fBaselineExposure; }
    void SetBaselineExposure(real64 stops) { fBaselineExposure.Set_real64(stops, 100); }

    const dng_urational& ShadowScale() const { return fShadowScale; }
    /// Stored only when the denominator is not 0 and the value lies in
    /// (0, 1]; anything else is ignored.
    void SetShadowScale(const dng_urational& scale);

    uint32 ColorimetricReference() const { return fColorimetricReference; }
    void SetColorimetricReference(uint32 value) { fColorimetricReference = value; }

    /// 1 = monochrome, 3 or 4 colours; 0 until set.
    uint32 ColorChannels() const { return fColorChannels; }
    void SetColorChannels(uint32 channels) { fColorChannels = channels; }

    // ---- Colour balance -------------------------------------------------
    /// Scales a vector with a positive smallest entry so that entry becomes
    /// 1 and rounds each entry to 1/1000000; an empty vector or one whose
    /// smallest entry is not positive clears the balance. Throws 100000
    /// "Overflow in Round_int32" (the balance is then left unchanged).
    void SetAnalogBalance(const dng_vector& balance);
    /// The channel's entry, 1.0 beyond the stored entries.
    real64 AnalogBalance(uint32 channel) const;
    /// AnalogBalance with denominator 1000000.
    dng_urational AnalogBalanceRational(uint32 channel) const;

    /// As SetAnalogBalance with the largest entry scaled to 1.
    void SetCameraNeutral(const dng_vector& neutral);
    bool HasCameraNeutral() const { return fCameraNeutral.NotEmpty(); }
    const dng_vector& CameraNeutral() const { return fCameraNeutral; }
    /// The channel's entry with denominator 1000000. Throws 100000 when the
    /// channel is not below the neutral's size.
    dng_urational CameraNeutralRational(uint32 channel) const;

    /// Stores the white rounded to 1/1000000 when both coordinates are
    /// positive, else (0, 0). Throws 100000 "Overflow in Round_int32".
    void SetCameraWhiteXY(const dng_xy_point& white);
    bool HasCameraWhiteXY() const { return fCameraWhiteXY.IsValid(); }
    const dng_xy_point& CameraWhiteXY() const { return fCameraWhiteXY; }
    /// Both coordinates with denominator 1000000.
    void CameraWhiteXYRational(dng_urational& x, dng_urational& y) const;

    /// Copies the matrix rounded to 1/10000. Throws 100000 "Overflow in
    /// Round_int32".
    void SetCameraCalibration1(const dng_matrix& m);
    void SetCameraCalibration2(const dng_matrix& m);
    const dng_matrix& CameraCalibration1() const { return fCameraCalibration1; }
    const dng_matrix& CameraCalibration2() const { return fCameraCalibration2; }
    const dng_matrix& CameraCalibration3() const { return fCameraCalibration3; }
    const dng_string& CameraCalibrationSignature() const { return fCameraCalibrationSignature; }
    void SetCameraCalibrationSignature(const char* signature)
    {
        fCameraCalibrationSignature.Set(signature);
    }

    const dng_string& AsShotProfileName() const { return fAsShotProfileName; }
    void SetAsShotProfileName(const char* name) { fAsShotProfileName.Set(name); }

    // ---- Metadata -------------------------------------------------------
    dng_metadata& Metadata() { return fMetadata; }
    const dng_metadata& Metadata() const { return fMetadata; }
    /// A deep copy of the metadata made with this negative's allocator.
    std::unique_ptr<dng_metadata> CloneMetadata() const;
    /// Base: the metadata's base orientation.
    virtual dng_orientation ComputeOrientation(const dng_metadata& metadata) const;

    // ---- Profiles -------------------------------------------------------
    /// Takes the profile (the holder becomes null; null is ignored). An
    /// unnamed profile is named "Embedded". A first listed "Embedded"
    /// profile with the same render data, and then the first listed profile
    /// with the same name and render data, are replaced (their read-from-DNG
    /// mark carries over, and a not-read-from-disk mark too); the new
    /// profile goes to the end. Throws 100005 when the list cannot grow (the
    /// caller then still owns the profile); fingerprint errors pass on.
    virtual void AddProfile(std::unique_ptr<dng_camera_profile>& profile);
    virtual void ClearProfiles();
    uint32 ProfileCount() const { return (uint32)fCameraProfile.size(); }
    /// Throws 100000 "Bad profile index" for an index not below ProfileCount.
    const dng_camera_profile& ProfileByIndex(uint32 index) const;

    /// Clears the list, then one record per listed profile in list order
    /// (index = position). Caches the profiles' fingerprints.
    virtual void GetProfileInfoList(std::vector<dng_profile_info_record>& list) const;
    /// Copies the profile a record names into `profile`. False for a
    /// negative index or one beyond the list.
    virtual bool GetProfileByInfo(const dng_profile_info_record& record,
                                  dng_camera_profile& profile) const;
    /// Matches the ID against the records: group name (preferring the
    /// high-dynamic-range wish, false when null), name and fingerprint,
    /// exact then case-blind name, fingerprint alone, highest version of
    /// the base name, and with `useDefault` the first record. Each candidate
    /// goes through GetProfileByInfo; true at the first success.
    virtual bool FindProfileInInfoList(const std::vector<dng_profile_info_record>& list,
                                       const dng_profile_id& id, dng_camera_profile& profile,
                                       bool useDefault, const bool* dynamicRange) const;
    /// Records read from the DNG, then embeddable ones, then the first.
    virtual bool FindDefaultProfileInInfoList(const std::vector<dng_profile_info_record>& list,
                                              const dng_metadata& metadata,
                                              dng_camera_profile& profile, bool flag) const;
    /// False for a monochrome negative; else FindProfileInInfoList over the
    /// current records.
    bool GetProfileByID(const dng_profile_id& id, dng_camera_profile& profile,
                        bool useDefault = true, const bool* dynamicRange = nullptr) const;
    /// False for a monochrome negative; else FindDefaultProfileInInfoList.
    bool GetProfileToEmbed(const dng_metadata& metadata, dng_camera_profile& profile,
                           bool flag = false) const;
    /// A colour spec of this negative for the profile the ID finds (the
    /// default when none matches; no profile for a monochrome negative).
    /// Throws what the dng_color_spec constructor throws.
    virtual std::unique_ptr<dng_color_spec> MakeColorSpec(const dng_profile_id& id,
                                                          bool allowStubbed = false) const;

    /// The negative's baseline exposure plus the offset of the profile
    /// GetProfileByID finds (falling back to the default).
    real64 TotalBaselineExposure(const dng_profile_id& id) const;

    // ---- Raw layout records --------------------------------------------
    dng_linearization_info* GetLinearizationInfo() { return fLinearizationInfo.get(); }
    const dng_linearization_info* GetLinearizationInfo() const { return fLinearizationInfo.get(); }
    dng_mosaic_info* GetMosaicInfo() { return fMosaicInfo.get(); }
    const dng_mosaic_info* GetMosaicInfo() const { return fMosaicInfo.get(); }
    /// Makes the record through the factory slot when there is none.
    void NeedLinearizationInfo();
    void NeedMosaicInfo();

    // Linearization setters; a negative plane means all four planes, other
    // planes must be 0..3 (100000 "Bad plane" otherwise). Each black level
    // setter re-rounds the black levels (dng_linearization_info::
    // RoundBlackLevels) and throws its errors.
    void SetActiveArea(const dng_rect& area);
    /// Stores min(count, 4) and copies that many areas.
    void SetMaskedAreas(uint32 count, const dng_rect* areas);
    void SetMaskedArea(const dng_rect& area) { SetMaskedAreas(1, &area); }
    /// Takes the table from the holder.
    void SetLinearization(std::unique_ptr<dng_memory_block>& table);
    void SetBlackLevel(real64 black, int32 plane = -1);
    void SetQuadBlacks(real64 black0, real64 black1, real64 black2, real64 black3,
                       int32 plane = -1);
    void SetBlackPattern6x6(const real64* values, int32 plane = -1);
    /// Count 0 deletes the deltas of an existing record (none is made);
    /// otherwise copies them into a block from the allocator. Throws 100016
    /// when count x 8 bytes overflow 32 bits, and allocation errors.
    void SetBlackLevelDeltaH(const real64* deltas, uint32 count);
    void SetBlackLevelDeltaV(const real64* deltas, uint32 count);
    void SetWhiteLevel(uint32 white, int32 plane = -1);
    /// The record's white level + 0.5, floored (100000 "Overflow in
    /// Floor_uint32" at 2^32); without a record 1 for a floating-point raw
    /// image, else 65535 (RawImage's error without any image).
    uint32 WhiteLevel(uint32 plane = 0) const;

    // Mosaic setters.
    void SetColorKeys(uint8 color0, uint8 color1, uint8 color2, uint8 color3 = 0);
    /// 2 x 2 pattern of keys 0-2: phase 0 GRBG, 1 RGGB, 2 BGGR, 3 GBRG (for
    /// keys R, G, B); other phases leave the cells as they were.
    void SetBayerMosaic(uint32 phase);
    /// 2 x 4 staggered pattern, phase 0 or 1.
    void SetStaggeredMosaic(uint32 phase);

    /// The default crop in full-resolution pixels, moved left and then up
    /// to fit inside a stage 3 image. Throws 100000 "Overflow in
    /// Round_int32" and the rectangle overflow errors.
    dng_rect DefaultCropArea() const;

    // ---- Images ---------------------------------------------------------
    const dng_image* Stage1Image() const { return fStage1Image.get(); }
    const dng_image* Stage2Image() const { return fStage2Image.get(); }
    const dng_image* Stage3Image() const { return fStage3Image.get(); }
    /// The kept raw image, else stage 1, else the unflattened stage 3, else
    /// stage 3. Throws 100000 "dng_negative::RawImage with no raw image".
    const dng_image& RawImage() const;
    uint32 RawImageStage() const { return fRawImageStage; }

    // ---- Embedded raw file ---------------------------------------------
    /// Takes the bytes of the raw file from the camera.
    void SetOriginalRawFileData(std::unique_ptr<dng_memory_block>& data);
    const dng_memory_block* OriginalRawFileData() const { return fOriginalRawFileData.get(); }
    const dng_fingerprint& OriginalRawFileDigest() const { return fOriginalRawFileDigest; }
    void SetOriginalRawFileDigest(const dng_fingerprint& digest) { fOriginalRawFileDigest = digest; }
    /// Null digest and data present: the digest becomes the data's MD5.
    void ComputeEmbeddedRawFileDigest();
    /// Digest and data present and differing: marks the negative damaged
    /// (the stored digest stays).
    void CheckEmbeddedRawFileDigest();
    bool IsDamaged() const { return fIsDamaged; }

    // ==== Raw digests, raw data unique ID and companion masks ==============
    // (dng_negative_digest.cpp and dng_negative_masks.cpp)

    /// The kept raw transparency mask, else the transparency mask; may be
    /// null.
    const dng_image* RawTransparencyMask() const;
    /// The lossy compressed raw image; may be null.
    const dng_lossy_compressed_image* RawLossyCompressedImage() const
    {
        return fRawLossyCompressedImage.get();
    }

    /// MD5 of every sample of the image (planes interleaved by pixel,
    /// little-endian, 8-bit samples widened to 16 bits), read in strips of
    /// 16 rows. Throws 100016 "Arithmetic overflow computing buffer size."
    /// when the strip buffer does not fit, 100003 when cancelled, and the
    /// image's read errors.
    static dng_fingerprint FindImageDigest(dng_host& host, const dng_image& image);
    /// MD5 over the MD5s of the image's 256 x 256 tiles (anchored at the
    /// image origin, row by row), each tile hashed planar in `pixelType`.
    /// The tiles are hashed on the host's area-task threads. Throws the
    /// rectangle overflow errors, 100000 when the host hands the task a
    /// tile other than its unit cell, and the image's read errors.
    static dng_fingerprint FindNewImageDigest(dng_host& host, const dng_image& image,
                                              uint32 pixelType);

    /// Fill the cached digest when it is null. Throw 100000 "dng_negative::
    /// RawImage with no raw image" without a raw image and the digest errors.
    void FindRawImageDigest(dng_host& host);
    void FindNewRawImageDigest(dng_host& host);
    /// Fills the lossy compressed raw digest when null; 100000 "No raw lossy
    /// compressed image" when there is none.
    void FindRawLossyCompressedImageDigest(dng_host& host);
    /// Recomputes the stored raw digest and marks the negative damaged when
    /// it differs. When the recomputation throws, the stored digest is put
    /// back and the error passes on.
    void ValidateRawImageDigest(dng_host& host);

    /// The stored unique ID, with the enhance parameters folded in when both
    /// are present; null when not yet computed. Safe to call from any thread.
    dng_fingerprint RawDataUniqueID() const;
    /// Stores the ID under the ID lock (a null ID forgets it).
    void SetRawDataUniqueID(const dng_fingerprint& id);
    /// Computes the unique ID when RawDataUniqueID is null: the raw digest,
    /// the model name, the default crop and user crop, and the opcode lists.
    /// Errors as FindNewRawImageDigest / FindRawLossyCompressedImageDigest.
    void FindRawDataUniqueID(dng_host& host);
    /// Forgets the unique ID and computes it again.
    virtual void RecomputeRawDataUniqueID(dng_host& host);

    const dng_urational& LinearResponseLimitR() const { return fLinearResponseLimit; }

    // ---- Companion images --------------------------------------------------

    /// Read the one-plane companion at the info's transparency mask / depth
    /// map index (nothing for -1). Throw 100000 "Overflow in dng_rect
    /// constructor" for sizes beyond int32, an out-of-range index, and the
    /// directory's read errors.
    void ReadTransparencyMask(dng_host& host, dng_stream& stream, dng_info& info);
    void ReadDepthMap(dng_host& host, dng_stream& stream, dng_info& info);
    /// Reads every semantic mask directory of the info, all or nothing.
    /// Throws 100000 "Too many semantic masks" for more than 100, 100000 for
    /// an index beyond the directory list, and the read errors.
    void ReadSemanticMasks(dng_host& host, dng_stream& stream, dng_info& info);

    /// Resample the companions to the stage 3 bounds through the host. A
    /// failure leaves the old image in place.
    virtual void ResizeTransparencyToMatchStage3(dng_host& host, bool convertTo8Bit);
    /// Base: false.
    virtual bool NeedFlattenTransparency(dng_host& host);
    /// Base: throws 100001 "FlattenTransparency".
    virtual void FlattenTransparency(dng_host& host);
    virtual void ResizeDepthToMatchStage3(dng_host& host);
    virtual void ResizeSemanticMasksToMatchStage3(dng_host& host);

    const dng_image* TransparencyMask() const { return fTransparencyMask.get(); }
    /// Takes the image (the holder becomes null) and records its bit depth.
    void SetTransparencyMask(std::unique_ptr<dng_image>& mask, uint32 bitDepth = 0);
    /// Drops the mask and the raw mask; the raw bit depth becomes 0.
    void ClearTransparencyMask();
    /// The stored raw bit depth, else 8 / 16 / 32 for a byte / short / float
    /// raw mask (or mask); 0 without a mask. Throws 100000 for another type.
    uint32 TransparencyMaskBitDepth() const;
    /// The unflattened stage 3 image when kept, else stage 3 (may be null).
    const dng_image* UnflattenedStage3Image() const;

    /// Takes the image (the holder becomes null); null clears.
    void SetDepthMap(std::unique_ptr<dng_image>& depthMap);

    bool HasSemanticMask() const { return !fSemanticMasks.empty(); }
    uint32 SemanticMaskCount() const { return (uint32)fSemanticMasks.size(); }
    /// Throw 100000 "non-existent index in SemanticMask" for an index not
    /// below SemanticMaskCount.
    const dng_semantic_mask& SemanticMask(uint32 index) const;
    dng_semantic_mask& SemanticMask(uint32 index);

    // ==== End of digests and masks ==========================================

    // ---- Hooks for parsing and stage building ---------------------------
    /// Post-construction hook run by Make. Base: nothing.
    virtual void Initialize();
    /// A new empty record owned by the caller.
    virtual std::unique_ptr<dng_linearization_info> MakeLinearizationInfo();
    virtual std::unique_ptr<dng_mosaic_info> MakeMosaicInfo();

    /// Base: false.
    virtual bool CanApplyBlackLevelsDuringRead(dng_host& host) const;

    // ==== Parsing, post-parsing and stage building ========================
    // (implemented in dng_negative_parse.cpp)

    /// Fills the negative from the parsed file: identity, crop and scale,
    /// noise, exposure, colour balance, calibration, camera profiles (when
    /// the host needs metadata or image data), digests, the embedded raw
    /// file and private data, the EXIF object (moved out of `info`), the
    /// linearization and mosaic records, original sizes, depth tags, the
    /// enhanced image's parameters and image statistics. Throws 100006 when
    /// `info` has no shared object or main directory, or the main camera
    /// profile is invalid; 100000 for rounding overflows; stream and host
    /// errors (100003, 100005, 100011). Fields set before a failure stay.
    virtual void Parse(dng_host& host, dng_stream& stream, dng_info& info);
    /// Completes the metadata after Parse when the host needs metadata:
    /// original sizes, maker note, IPTC, embedded XMP, big-table index,
    /// white balance and image sequence information. Throws 100006 without
    /// a shared object, 100000 for rounding overflows, stream and host
    /// errors.
    virtual void PostParse(dng_host& host, dng_stream& stream, dng_info& info);
    /// Turns a three-colour 2 x 2 Bayer negative into four colours (neutral,
    /// calibration and profiles follow). False, changing nothing, otherwise.
    virtual bool SetFourColorBayer();
    /// Parses the main directory's three opcode lists. Throws the opcode
    /// list parser's errors and 100006 without a main directory.
    virtual void ReadOpcodeLists(dng_host& host, dng_stream& stream, dng_info& info);
    /// Reads the main directory's image into a new stage 1 image (keeping
    /// a lossy container or digest where a DNG will be saved), then the
    /// opcode lists. Throws 100006 without a main directory, 100000
    /// "Overflow in dng_rect constructor" for sizes beyond int32, and the
    /// image reader's errors.
    virtual void ReadStage1Image(dng_host& host, dng_stream& stream, dng_info& info);
    /// Reads the enhanced directory's image as stage 3; keeps the raw image
    /// when a non-linear DNG will be saved, else drops every raw-only
    /// record; for a linear DNG to be saved it installs the rendered-image
    /// profile. Throws 100006 without an enhanced directory, 100000
    /// "Overflow in dng_rect constructor" and the image reader's errors.
    virtual void ReadEnhancedImage(dng_host& host, dng_stream& stream, dng_info& info);

    /// 6 x 6 pattern of the first three plane colours shifted by `phase`
    /// (row phase / 6, column phase % 6). Throws 100000 "Bad phase in
    /// SetFujiMosaic6x6." for a phase of 36 or more, after the unshifted
    /// pattern has been written.
    void SetFujiMosaic6x6(uint32 phase);
    /// Four-colour pattern of 2 x 2, 4 x 2 or 8 x 2 cells (rows x columns),
    /// two bits a cell, least significant first.
    void SetQuadMosaic(uint32 pattern);
    void SetBayerGreenSplit(uint32 split);

    /// Copies the record into the metadata (nothing for its own record).
    void SetImageStats(const dng_image_stats& stats);

    /// Final sizes from the default crop and scales where still (0, 0), and
    /// both original crop sizes where one is unset. Throws 100000
    /// "Overflow in Floor_uint32".
    void SetDefaultOriginalSizes();
    void SetOriginalSizes(const dng_point& size);
    void ClearOriginalSizes();
    const dng_point& OriginalDefaultFinalSize() const { return fOriginalDefaultFinalSize; }
    const dng_point& OriginalBestQualityFinalSize() const { return fOriginalBestQualityFinalSize; }
    /// True when both default crop sizes differ from the original ones
    /// (false as soon as the horizontal pair is equal).
    bool DefaultCropSizeChanged() const;

    /// The kept raw image's black level, else 0 with a stage 1 image, else
    /// the stage 3 black level.
    uint16 RawImageBlackLevel() const;

    /// Each takes the object from the holder (which becomes null); the old
    /// object is deleted unless it is the same one. SetStage3Image also sets
    /// the floating-point flag from the new image (false when none).
    void SetStage1Image(std::unique_ptr<dng_image>& image);
    void SetStage2Image(std::unique_ptr<dng_image>& image);
    void SetStage3Image(std::unique_ptr<dng_image>& image);
    void SetRawLossyCompressedImage(std::unique_ptr<dng_lossy_compressed_image>& image);
    void ClearStage1Image() { fStage1Image.reset(); }

    bool HasProfileGainTableMap() const { return fProfileGainTableMap != nullptr; }
    /// Throws 100000 "Missing profile gain table map" without one.
    const dng_gain_table_map& ProfileGainTableMap() const;

    /// Chooses the raw image stage for a DNG to be saved, runs opcode list
    /// 1, linearizes stage 1 into stage 2, runs opcode list 2 and keeps raw
    /// copies at the chosen stage. Throws 100000 "Missing stage 1 image"
    /// without stage 1; passes on the opcode, linearization and allocation
    /// errors (the negative keeps the stages that exist at that moment).
    void BuildStage2(dng_host& host);
    /// Demosaics (or moves) stage 2 into stage 3, rescales the default crop
    /// to stage 3 pixels and runs opcode list 3. `srcPlane` -1 = all
    /// planes. Throws 100000 "Missing stage 2 image" without stage 2, and
    /// the demosaic, opcode and resize errors.
    void BuildStage3(dng_host& host, int32 srcPlane = -1);
    /// Whether the saved raw will be re-encoded as a lossy JPEG XL mosaic.
    bool WillEncodeLossyMosaic(dng_host& host) const;
    void ClearRawLossyCompressedImageDigest()
    {
        fRawLossyCompressedImageDigest = dng_fingerprint();
    }

  protected:
    /// Makes stage 2 (active-area size, float for long or float stage 1,
    /// else 16-bit) and linearizes stage 1 into it.
    virtual void DoBuildStage2(dng_host& host);
    /// Hook after opcode list 2. Base: nothing.
    virtual void PostBuildStage2(dng_host& host);
    virtual bool NeedDefloatStage2(dng_host& host);
    /// Base: throws 100001 "dng_negative::DefloatStage2".
    virtual void DefloatStage2(dng_host& host);
    /// Demosaics stage 2 into a new stage 3 at the size the host asks for.
    virtual void DoInterpolateStage3(dng_host& host, int32 srcPlane, dng_matrix* scaleTransforms);
    /// Demosaics plane 0 and sets the stage 3 gain from the baseline
    /// exposure.
    virtual void InterpolateStage3WithGain(dng_host& host, dng_matrix* scaleTransforms);
    virtual void DoBuildStage3(dng_host& host, int32 srcPlane, dng_matrix* scaleTransforms);

  private:
    uint32 ChooseRawImageStage(dng_host& host) const;
    // Clones `image` into fRawImage and the masks into their raw copies.
    void KeepRawCopies(const dng_image& image);

  public:
    // ==== End of parsing, post-parsing and stage building =================

    // ==== Proxy encoding, lossy raw compression and proxy conversion ======
    // (implemented in dng_negative_proxy.cpp)

    /// Re-encodes `area` of a 16-bit image as a proxy: per plane, levels
    /// beyond the darkest and brightest 0.001 % are clipped and the rest
    /// goes through the proxy curve into a new image of the source's bounds
    /// (16-bit for JPEG XL, dithered 8-bit otherwise); a MapPolynomial
    /// opcode per plane, covering (0, 0, area height, area width), is
    /// appended to `opcodeList` to map the codes back to linear.
    /// `dstBlackLevel` (4 entries) receives the output black levels in
    /// output codes. Returns null, changing nothing, for a source that is
    /// not 16-bit. Throws 100000 "Overflow in Round_int32" / "Overflow in
    /// Floor_uint32" and the rectangle overflow errors, allocation, task
    /// and opcode errors (opcodes of earlier planes then stay in the list).
    /// Runs the encoding on the host's area-task threads.
    std::unique_ptr<dng_image> EncodeRawProxy(dng_host& host, const dng_image& srcImage,
                                              const dng_rect& area, bool isSceneReferred,
                                              bool useJXL, real64* dstBlackLevel,
                                              real64 srcBlackLevel,
                                              dng_opcode_list& opcodeList) const;
    /// EncodeRawProxy over the whole image: scene referred when the
    /// colorimetric reference is 0, JPEG XL when the image can be stored so
    /// and the DNG to be saved (if any) is 1.7 or later, with the stage 3
    /// black level as source black.
    std::unique_ptr<dng_image> EncodeStage3Proxy(dng_host& host, const dng_image& srcImage,
                                                 dng_opcode_list& opcodeList,
                                                 real64* dstBlackLevel) const;

    /// Before saving: stores the raw image (de-interleaved for a mosaic),
    /// the enhanced image and the companions in JPEG XL form where the DNG
    /// version to be saved allows it (nothing for a version below 1.7 other
    /// than 0). Encoder errors pass on (100001 while the tile encoder is
    /// missing); the fields set before a failure stay.
    virtual void MakeLossyCompressedRawImage(dng_host& host, class dng_image_writer& writer,
                                             bool forProxy);
    /// Compress the transparency mask, the depth map and the semantic masks
    /// in JPEG XL form, under the same version rule; errors as above.
    void CompressTransparencyMask(dng_host& host, class dng_image_writer& writer, bool forProxy);
    void CompressDepthMap(dng_host& host, class dng_image_writer& writer, bool forProxy);
    void CompressSemanticMasks(dng_host& host, class dng_image_writer& writer, bool forProxy);

    /// When the host asks for a lossy JPEG XL mosaic: pads a 2 x 2 mosaic
    /// raw to whole phase tiles, proxy-encodes it (appending to opcode list
    /// 2) and stores it de-interleaved as JPEG XL. Throws 100000 "Overflow
    /// in dng_rect constructor" / "Overflow in Round_int32" and the errors
    /// of the tasks and the encoder.
    void EncodeLossyMosaic(dng_host& host, class dng_image_writer& writer);

    /// Reduces the negative to a proxy whose raw is a lossy-compressed,
    /// proxy-encoded copy of stage 3 of at most `proxySize` (0 = 65000) on
    /// a side and `proxyCount` (0 = proxySize squared) pixels. A failure
    /// leaves a partly converted negative; errors as listed for the steps
    /// (100000 "Missing stage3 image", "Missing mask", the rounding and
    /// rectangle overflows, resampling, allocation and encoder errors).
    void ConvertToProxy(dng_host& host, class dng_image_writer& writer, uint32 proxySize = 0,
                        uint64 proxyCount = 0);
    /// Brings the semantic masks to the proxy's stage 3: `stage3Bounds` is
    /// the stage 3 bounds before cropping, `cropArea` the default crop
    /// area. Throws 100000 "Missing stage3 image" and "Missing mask".
    void ResizeSemanticMasksForProxy(dng_host& host, class dng_image_writer& writer,
                                     const dng_rect& stage3Bounds, const dng_rect& cropArea);

    /// Hooks called when a proxy conversion drops the raw data. Base:
    /// nothing.
    virtual void AdjustGainMapForStage3(dng_host& host);
    virtual void InstallRenderedImageProfile();

    // ==== End of proxy encoding and lossy raw compression ==================

  public:
    // ==== Accessors used when writing =======================================
    // Read-only views of the rendering hints, digests, opcode lists and
    // companion images a DNG writer copies into its tags. "Raw" variants
    // hold the values of the raw data from before an enhanced image replaced
    // them; a zero denominator there means "same as the plain value". None
    // of these throws; same thread rules as the rest of the negative.

    /// Default scale of the raw data before enhancement (0/0 = not set).
    const dng_urational& RawDefaultScaleH() const { return fRawDefaultScaleH; }
    const dng_urational& RawDefaultScaleV() const { return fRawDefaultScaleV; }
    /// Best quality scale (default 1/1) and its raw variant (0/0 = not set).
    const dng_urational& BestQualityScale() const { return fBestQualityScale; }
    const dng_urational& RawBestQualityScale() const { return fRawBestQualityScale; }
    /// Default crop size and origin of the raw data (0/0 = not set).
    const dng_urational& RawDefaultCropSizeH() const { return fRawDefaultCropSizeH; }
    const dng_urational& RawDefaultCropSizeV() const { return fRawDefaultCropSizeV; }
    const dng_urational& RawDefaultCropOriginH() const { return fRawDefaultCropOriginH; }
    const dng_urational& RawDefaultCropOriginV() const { return fRawDefaultCropOriginV; }
    /// Default user crop as fractions of the default crop (default 0, 0, 1, 1).
    const dng_urational& DefaultUserCropT() const { return fDefaultUserCropT; }
    const dng_urational& DefaultUserCropL() const { return fDefaultUserCropL; }
    const dng_urational& DefaultUserCropB() const { return fDefaultUserCropB; }
    const dng_urational& DefaultUserCropR() const { return fDefaultUserCropR; }
    /// Default crop size of the full-size image this one derives from (0/0 =
    /// not set).
    const dng_urational& OriginalDefaultCropSizeH() const { return fOriginalDefaultCropSizeH; }
    const dng_urational& OriginalDefaultCropSizeV() const { return fOriginalDefaultCropSizeV; }

    /// Baseline noise, denominator 100.
    const dng_urational& BaselineNoise() const { return fBaselineNoise; }
    /// Noise reduction already applied (0/0 = not given) and its raw variant.
    const dng_urational& NoiseReductionApplied() const { return fNoiseReductionApplied; }
    const dng_urational& RawNoiseReductionApplied() const { return fRawNoiseReductionApplied; }
    /// Noise profile (may be invalid/empty) and its raw variant.
    const dng_noise_profile& NoiseProfile() const { return fNoiseProfile; }
    const dng_noise_profile& RawNoiseProfile() const { return fRawNoiseProfile; }
    /// Baseline sharpness, denominator 100, and its raw variant (0/0 = not set).
    const dng_urational& BaselineSharpness() const { return fBaselineSharpness; }
    const dng_urational& RawBaselineSharpness() const { return fRawBaselineSharpness; }
    /// Chroma blur radius (0/0 = not given).
    const dng_urational& ChromaBlurRadius() const { return fChromaBlurRadius; }
    /// Anti-alias filter strength, denominator 100.
    const dng_urational& AntiAliasStrength() const { return fAntiAliasStrength; }

    /// The stored digests; null when not computed (the Find... operations
    /// fill them).
    const dng_fingerprint& RawImageDigest() const { return fRawImageDigest; }
    const dng_fingerprint& NewRawImageDigest() const { return fNewRawImageDigest; }
    const dng_fingerprint& RawLossyCompressedImageDigest() const
    {
        return fRawLossyCompressedImageDigest;
    }
    /// Forget a digest that no longer matches what will be written.
    void ClearRawImageDigest() { fRawImageDigest = dng_fingerprint(); }
    void ClearNewRawImageDigest() { fNewRawImageDigest = dng_fingerprint(); }

    /// File name of the raw file from the camera (empty = unknown).
    const dng_string& OriginalRawFileName() const { return fOriginalRawFileName; }
    /// The DNGPrivateData bytes; null when there are none.
    const dng_memory_block* DNGPrivateData() const { return fDNGPrivateData.get(); }

    /// The opcode lists applied to stage 1, stage 2 and stage 3.
    const dng_opcode_list& OpcodeList1() const { return fOpcodeList1; }
    const dng_opcode_list& OpcodeList2() const { return fOpcodeList2; }
    const dng_opcode_list& OpcodeList3() const { return fOpcodeList3; }

    /// Bit depth of the float data in the kept raw image (0 = not set).
    uint32 RawFloatBitDepth() const { return fRawFloatBitDepth; }

    /// Lossy compressed forms of the transparency mask, depth map and
    /// enhanced image; each may be null.
    const dng_lossy_compressed_image* LossyCompressedTransparencyMask() const
    {
        return fLossyCompressedTransparencyMask.get();
    }
    const dng_lossy_compressed_image* LossyCompressedDepthMap() const
    {
        return fLossyCompressedDepthMap.get();
    }
    const dng_lossy_compressed_image* LossyCompressedEnhancedImage() const
    {
        return fLossyCompressedEnhancedImage.get();
    }
    /// The depth map and the copy kept with the raw image; each may be null.
    const dng_image* DepthMap() const { return fDepthMap.get(); }
    const dng_image* RawDepthMap() const { return fRawDepthMap.get(); }
    /// Depth description as stored in the DepthFormat, DepthNear, DepthFar,
    /// DepthUnits and DepthMeasureType tags.
    uint32 DepthFormat() const { return fDepthFormat; }
    const dng_urational& DepthNear() const { return fDepthNear; }
    const dng_urational& DepthFar() const { return fDepthFar; }
    uint32 DepthUnits() const { return fDepthUnits; }
    uint32 DepthMeasureType() const { return fDepthMeasureType; }
    /// Parameters of the enhancement that made the enhanced image (empty =
    /// no enhanced image to write).
    const dng_string& EnhanceParams() const { return fEnhanceParams; }

    // ==== End of accessors used when writing ================================

  protected:
    explicit dng_negative(dng_host& host);

    dng_memory_allocator& fAllocator;

    dng_string fModelName;
    dng_string fLocalName;

    dng_urational fDefaultCropSizeH{0, 0};
    dng_urational fDefaultCropSizeV{0, 0};
    dng_urational fDefaultCropOriginH{0, 1};
    dng_urational fDefaultCropOriginV{0, 1};
    dng_urational fRawDefaultCropSizeH{0, 0};
    dng_urational fRawDefaultCropSizeV{0, 0};
    dng_urational fRawDefaultCropOriginH{0, 0};
    dng_urational fRawDefaultCropOriginV{0, 0};
    dng_urational fDefaultUserCropT{0, 1};
    dng_urational fDefaultUserCropL{0, 1};
    dng_urational fDefaultUserCropB{1, 1};
    dng_urational fDefaultUserCropR{1, 1};
    // fDefaultScaleH / V live in the opcode state base.
    dng_urational fRawDefaultScaleH{0, 0};
    dng_urational fRawDefaultScaleV{0, 0};
    dng_urational fBestQualityScale{1, 1};
    dng_urational fRawBestQualityScale{0, 0};
    dng_point fOriginalDefaultFinalSize;
    dng_point fOriginalBestQualityFinalSize;
    dng_urational fOriginalDefaultCropSizeH{0, 0};
    dng_urational fOriginalDefaultCropSizeV{0, 0};
    // fRawToFullScaleH / V live in the opcode state base.
    dng_urational fBaselineNoise{100, 100};
    dng_urational fNoiseReductionApplied{0, 0};
    dng_urational fRawNoiseReductionApplied{0, 0};
    dng_noise_profile fNoiseProfile;
    dng_noise_profile fRawNoiseProfile;
    dng_srational fBaselineExposure{0, 100};
    dng_urational fBaselineSharpness{100, 100};
    dng_urational fRawBaselineSharpness{0, 0};
    dng_urational fChromaBlurRadius{0, 0};
    dng_urational fAntiAliasStrength{100, 100};
    dng_urational fLinearResponseLimit{100, 100};
    dng_urational fShadowScale{1, 1};
    uint32 fColorimetricReference = 0;
    bool fFloatingPoint = false;
    dng_vector fAnalogBalance;
    dng_vector fCameraNeutral;
    dng_xy_point fCameraWhiteXY;
    dng_matrix fCameraCalibration1;
    dng_matrix fCameraCalibration2;
    dng_matrix fCameraCalibration3;
    dng_string fCameraCalibrationSignature;
    std::vector<std::unique_ptr<dng_camera_profile>> fCameraProfile;
    dng_string fAsShotProfileName;
    dng_fingerprint fRawImageDigest;
    dng_fingerprint fNewRawImageDigest;
    mutable dng_fingerprint fRawDataUniqueID;
    mutable std::mutex fRawDataUniqueIDMutex;
    dng_string fOriginalRawFileName;
    bool fHasOriginalRawFileData = false;
    std::unique_ptr<dng_memory_block> fOriginalRawFileData;
    dng_fingerprint fOriginalRawFileDigest;
    std::unique_ptr<dng_memory_block> fDNGPrivateData;
    dng_metadata fMetadata;
    std::unique_ptr<dng_linearization_info> fLinearizationInfo;
    std::unique_ptr<dng_mosaic_info> fMosaicInfo;
    dng_opcode_list fOpcodeList1{1};
    dng_opcode_list fOpcodeList2{2};
    dng_opcode_list fOpcodeList3{3};
    std::unique_ptr<dng_image> fStage1Image;
    std::unique_ptr<dng_image> fStage2Image;
    std::unique_ptr<dng_image> fStage3Image;
    real64 fStage3Gain = 1.0;
    // fStage3BlackLevel and fIsPreview live in the opcode state base.
    bool fIsDamaged = false;
    uint32 fRawImageStage = rawImageStageNone;
    std::unique_ptr<dng_image> fRawImage;
    uint16 fRawImageBlackLevel = 0;
    uint32 fRawFloatBitDepth = 0;
    std::unique_ptr<dng_lossy_compressed_image> fRawLossyCompressedImage;
    dng_fingerprint fRawLossyCompressedImageDigest;
    std::unique_ptr<dng_image> fTransparencyMask;
    bool fTransparencyMaskWasLossyCompressed = false;
    std::unique_ptr<dng_image> fRawTransparencyMask;
    uint32 fRawTransparencyMaskBitDepth = 0;
    std::unique_ptr<dng_lossy_compressed_image> fLossyCompressedTransparencyMask;
    std::unique_ptr<dng_image> fUnflattenedStage3Image;
    bool fHasDepthMap = false;
    std::unique_ptr<dng_image> fDepthMap;
    std::unique_ptr<dng_image> fRawDepthMap;
    std::unique_ptr<dng_lossy_compressed_image> fLossyCompressedDepthMap;
    uint32 fDepthFormat = 0;
    dng_urational fDepthNear{0, 0};
    dng_urational fDepthFar{0, 0};
    uint32 fDepthUnits = 0;
    uint32 fDepthMeasureType = 0;
    dng_string fEnhanceParams;
    std::unique_ptr<dng_lossy_compressed_image> fLossyCompressedEnhancedImage;
    // The mask record type belongs to the mask code; shared pointers keep
    // its deleter, so this header needs only its name.
    std::vector<std::shared_ptr<dng_semantic_mask>> fSemanticMasks;
    std::shared_ptr<const dng_gain_table_map> fProfileGainTableMap;

  private:
    void SetBlackLevelDelta(bool horizontal, const real64* deltas, uint32 count);
};
