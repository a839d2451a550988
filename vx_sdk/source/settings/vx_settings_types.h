// Value types held inside a develop-settings record: point tone curves and
// their four-curve sets, the point-colour list, the white-balance block and
// the output size request. All are plain values; the settings record shares
// curve sets between copies and never changes a shared one in place.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_1d_function.h"
#include "dng/dng_fingerprint.h"
#include "dng/dng_illuminant.h"
#include "dng/dng_types.h"

/// The value of an adjustment that is not given (or computed automatically).
constexpr int32 kAdjustUnset = -999999;

/// A version that is not given.
constexpr uint32 kVersionUnset = 0xFFFFFFFF;

// ---------------------------------------------------------------------------
// Point tone curves

/// Up to 20 points on the 0..255 scale, each stored output first.
class vx_tone_point_list
{
  public:
    static constexpr uint32 kMaxPoints = 20;
    static constexpr int32 kMaxCoord = 500;

    struct point
    {
        int32 fOutput = 0;
        int32 fInput = 0;
        bool operator==(const point& o) const = default;
    };

    uint32 fCount = 0;
    point fPoints[kMaxPoints] = {};

    /// 2..20 points, every coordinate 0..500, inputs strictly increasing.
    bool IsValid() const;

    /// The two-point identity (0,0)-(255,255).
    bool IsDefault() const;
    void SetDefault();

    bool IsEmpty() const { return fCount == 0; }
    void SetEmpty() { *this = vx_tone_point_list(); }

    /// Appends (input, output); false when the list is full.
    bool Add(int32 input, int32 output);

    /// Same count and the same meaningful points.
    bool operator==(const vx_tone_point_list& o) const;
    bool operator!=(const vx_tone_point_list& o) const { return !(*this == o); }
};

/// Four point lists: master, red, green, blue. The runtime's settings writer
/// knows this type as vx_curve; vx_tone_curve is the settings model's name.
class vx_curve
{
  public:
    enum
    {
        kMaster = 0,
        kRed,
        kGreen,
        kBlue,
        kCount
    };

    vx_tone_point_list fList[kCount];

    bool SomeValid() const;
    bool AllValid() const;
    bool IsDefault() const;
    bool IsEmpty() const;

    void SetDefault();
    void SetEmpty();

    bool operator==(const vx_curve& o) const;
    bool operator!=(const vx_curve& o) const { return !(*this == o); }
};

using vx_tone_curve = vx_curve;
using vx_tone_curve_ptr = std::shared_ptr<const vx_tone_curve>;

/// Standard curve sets: 0 identity, 1 medium contrast, 2 strong contrast.
/// Numbers from 3 name the user curve list, which is not available here:
/// they throw dng_error_not_yet_implemented.
void MakeStandardToneCurve(vx_tone_curve& curve, uint32 which);

/// One shared object per distinct standard set, so that equal default curves
/// of many records are one allocation. Null when `curve` is not a standard
/// set.
vx_tone_curve_ptr FindCommonToneCurve(const vx_tone_curve& curve);

// ---------------------------------------------------------------------------
// Point colours

/// Lower zero, lower full, upper full and upper zero points of a range.
struct vx_range4
{
    real32 fLowerZero = 0.0f;
    real32 fLowerFull = 0.0f;
    real32 fUpperFull = 1.0f;
    real32 fUpperZero = 1.0f;

    /// Non-decreasing, all four inside 0..1.
    bool IsValid() const;
    bool operator==(const vx_range4& o) const = default;
};

struct vx_point_color_entry
{
    real32 fSrcHue = 0.0f;
    real32 fSrcSat = 0.0f;
    real32 fSrcLum = 0.0f;
    real32 fHueShift = 0.0f;
    real32 fSatShift = 0.0f;
    real32 fLumShift = 0.0f;
    real32 fVariance = 0.0f;
    real32 fRangeAmount = 0.0f;
    vx_range4 fHueRange;
    vx_range4 fSatRange;
    vx_range4 fLumRange;

    /// The 20 floats in stored order.
    void GetFloats(real32 (&v)[20]) const;
    void SetFloats(const real32 (&v)[20]);
};

class vx_point_color_list
{
  public:
    std::vector<vx_point_color_entry> fEntries;
    uint8 fPresent = 0;
    real32 fLowerLimit = -1.0f;
    real32 fUpperLimit = 1.0f;

    static bool IsValidEntry(const vx_point_color_entry& e);
    static bool EntriesEqual(const vx_point_color_entry& a, const vx_point_color_entry& b);

    /// Appends a valid entry and marks the list present; ignores others.
    void Add(const vx_point_color_entry& e);
    uint32 Count() const { return (uint32)fEntries.size(); }
    vx_point_color_entry Entry(uint32 index) const { return fEntries[index]; }
    vx_point_color_entry* EntryPointer(uint32 index) { return &fEntries[index]; }

    /// Empty and present.
    void Clear();

    /// Multiplies the four shifts by `amount`, clamped to the list's limits;
    /// an entry whose shifts are all (nearly) zero is left alone.
    void ScaleEntry(uint32 index, real64 amount);

    /// Present and every entry valid.
    bool IsValid() const;

    /// Empty, or every entry without shifts.
    bool IsNeutral() const;

    bool operator==(const vx_point_color_list& o) const;
    bool operator!=(const vx_point_color_list& o) const { return !(*this == o); }

    static bool SharedListsEqual(const std::shared_ptr<const vx_point_color_list>& a,
                                 const std::shared_ptr<const vx_point_color_list>& b);
};

// ---------------------------------------------------------------------------
// White balance

enum vx_white_balance_mode : int32
{
    kWB_AsShot = 0,
    kWB_Auto = 1,
    kWB_Daylight = 2,
    kWB_Cloudy = 3,
    kWB_Shade = 4,
    kWB_Tungsten = 5,
    kWB_Fluorescent = 6,
    kWB_Flash = 7,
    kWB_Custom = 8,
    kWB_AsShot2 = 9,
    kWB_NotGiven = 10
};

struct vx_white_balance
{
    int32 fMode = kWB_AsShot;
    dng_xy_point fXY;
    dng_fingerprint fProfileDigest;
    dng_xy_point fLastCustomXY;

    bool operator==(const vx_white_balance& o) const
    {
        return fMode == o.fMode && fXY == o.fXY && fProfileDigest == o.fProfileDigest &&
               fLastCustomXY == o.fLastCustomXY;
    }
    bool operator!=(const vx_white_balance& o) const { return !(*this == o); }
};

/// The "WhiteBalance" name of a mode, or null for modes above 9.
const char* WhiteBalanceModeName(int32 mode);

/// Mode of a name (exact comparison with the names of modes 0..8); null or
/// any other text gives 10.
int32 WhiteBalanceModeFromName(const char* name);

/// Chromaticity of a light-source preset (modes 2..7), snapped to the
/// temperature slider's steps; an invalid point for other modes.
dng_xy_point StandardIlluminantWhiteXY(int32 mode);

// ---------------------------------------------------------------------------
// Size request

struct vx_size_request
{
    uint8 fResize = 0;
    uint8 fDontEnlarge = 0;
    uint8 fBestQuality = 0;
    uint32 fMode = 0;
    real64 fValue1 = 1000.0;
    real64 fValue2 = 1000.0;
    int32 fSizeUnit = 1;
    uint64 fPixelCount = 5000000;
    real64 fPercentage = 100.0;
    real64 fResolution = 300.0;
    int32 fResolutionUnit = 2;
    uint32 fReserved = 0;

    bool operator==(const vx_size_request& o) const;
    bool operator!=(const vx_size_request& o) const { return !(*this == o); }
};

void InitSizeRequest(vx_size_request& request);

/// Brings every field into range. `maxPixels` is the engine's largest image
/// in pixels. Throws 100000 "Overflow in Floor_uint32" when a pixel edge
/// cannot be rounded.
void NormalizeSizeRequest(vx_size_request& request, uint64 maxPixels);

/// The same with the engine configuration's limit (its default without one).
void NormalizeSizeRequest(vx_size_request& request);
