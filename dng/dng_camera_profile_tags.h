// Tag sets that write a negative's colour calibration and camera profiles
// into TIFF directories, and the stand-alone directory that carries one
// further profile as a self-contained block.
//
// Tags point into the profile (matrices are copied, map and look-table cells
// are not): the profile must stay alive and unchanged until the directory
// has been written. Tag sets are used by one thread at a time.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_rational.h"
#include "dng/dng_tag_writer.h"
#include "dng/dng_types.h"
#include "dng/dng_utils.h"

class dng_camera_profile;
class dng_host;
class dng_negative;
class dng_stream;

/// The negative's calibration matrices, analog balance and as-shot white.
class dng_calibration_tag_set : private dng_uncopyable
{
  public:
    /// Adds the calibration tags to `directory`; none at all for a negative
    /// with fewer than 2 colour channels. The tag set must outlive the
    /// directory's writing. Throws 100000 for more than 4 channels and
    /// "Overflow in Round_int32" / "Overflow in Floor_uint32" for values
    /// that do not fit their rationals.
    dng_calibration_tag_set(dng_tiff_directory& directory, const dng_negative& negative);
    ~dng_calibration_tag_set();

  private:
    static constexpr uint32 kMaxChannels = 4;

    void Add(dng_tiff_directory& directory, std::unique_ptr<tiff_tag> tag);

    uint32 fChannels = 0;
    std::vector<std::unique_ptr<tiff_tag>> fTags;
    dng_urational fAnalogBalance[kMaxChannels];
    dng_urational fAsShotNeutral[kMaxChannels];
    dng_urational fAsShotWhiteXY[2];
    dng_urational fLinearResponseLimit;
};

/// Every tag of one camera profile, added to a directory.
class dng_profile_tag_set : private dng_uncopyable
{
  public:
    /// Adds the profile's tags to `directory` (none at all when colour
    /// matrix 1 is not usable). Encoded blocks (illuminant data, gain table
    /// map, dynamic range, RGB tables) come from the host's allocator; they
    /// are written in the byte order of the stream the directory is put on.
    /// Throws 100000 "illuminant data block too small", 100016 when a map's
    /// size overflows, and the encoders' errors (an invalid illuminant type,
    /// gain table map or RGB tables that cannot be written).
    dng_profile_tag_set(dng_host& host, dng_tiff_directory& directory,
                        const dng_camera_profile& profile);
    ~dng_profile_tag_set();

    /// Whether ProfileGainTableMap2 was added.
    bool AddedGainTableMap() const { return fAddedGainTableMap; }

  private:
    void Add(dng_tiff_directory& directory, std::unique_ptr<tiff_tag> tag);

    std::vector<std::unique_ptr<tiff_tag>> fTags;
    uint32 fHueSatMapDims[3] = {};
    uint32 fLookTableDims[3] = {};
    dng_memory_data fToneCurveData;
    bool fAddedGainTableMap = false;
};

/// A directory holding one camera profile by itself, for profiles stored
/// besides the main one.
class tiff_dng_extended_color_profile : public dng_tiff_directory
{
  public:
    /// Fills the directory from the profile (with a default host); adds
    /// UniqueCameraModel with the profile's camera-model restriction when
    /// `includeModelRestriction` is set and the restriction is not empty.
    /// Errors as dng_profile_tag_set.
    tiff_dng_extended_color_profile(const dng_camera_profile& profile,
                                    bool includeModelRestriction);
    ~tiff_dng_extended_color_profile() override;

    /// Bytes of the self-contained block PutBlock writes: 8 plus Size().
    uint64 BlockSize() const;

    /// Writes the block at the stream's position in the stream's byte order:
    /// "II" or "MM", the 16-bit value 17234, the 32-bit value 8, then the
    /// directory with offsets counted from the block's start. Errors as
    /// dng_tiff_directory::Put.
    void PutBlock(dng_stream& stream) const;

  private:
    const dng_camera_profile& fProfile;
    std::unique_ptr<tag_string> fUniqueCameraModel;
    std::unique_ptr<dng_profile_tag_set> fProfileTagSet;
};
