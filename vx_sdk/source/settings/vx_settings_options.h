// The members of a settings record after its adjustment part: the crop, the
// output options of a rendered file and the render options that travel with
// every render request.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_string.h"
#include "dng/dng_types.h"
#include "vx_sdk/source/settings/vx_later_blocks.h"
#include "vx_sdk/source/settings/vx_settings_types.h"

class dng_md5_printer;
class dng_stream;
class vx_params_reader;
class vx_params_writer;

/// Nearest multiple of 1e-6 and of 1e-3, halves away from zero.
real64 QuantizeCrop6(real64 v);
real64 QuantizeCrop3(real64 v);

/// A possibly rotated rectangle in image-relative coordinates.
class vx_crop_params
{
  public:
    real64 fTop = 0.0;
    real64 fLeft = 0.0;
    real64 fBottom = 0.0;
    real64 fRight = 0.0;
    real64 fAngle = 0.0;
    real64 fWidth = 0.0;
    real64 fHeight = 0.0;
    uint8 fConstrainToWarp = 0;
    uint8 fUnbounded = 0;
    uint8 fConstrainToUnitSquare = 1;
    uint8 fSetFromExpand = 0;

    bool IsValid() const;
    bool operator==(const vx_crop_params& o) const;
    bool operator!=(const vx_crop_params& o) const { return !(*this == o); }
    bool operator<(const vx_crop_params& o) const;
    bool SameGeometry(const vx_crop_params& o) const;

    /// Back to "no crop"; keeps fUnbounded and fConstrainToUnitSquare.
    void Clear();
    void Quantise();

    /// False (record unchanged) when an edge is missing or the result is
    /// not a valid crop.
    bool Read(const vx_params_reader& reader);
    void Write(vx_params_writer& writer) const;
    void PrintText(dng_md5_printer& printer) const;
};

/// A colour space by kind, profile name and profile data.
struct vx_color_space_id
{
    int32 fKind = 0;
    dng_string fName;
    std::shared_ptr<const std::vector<uint8>> fData;
    int32 fSize = 0;
};

/// Output sharpening; its settings arrive with the sharpening area.
struct vx_output_sharpening_params
{
    bool operator==(const vx_output_sharpening_params&) const { return true; }
};

class vx_output_options
{
  public:
    vx_color_space_id fColorSpace;
    vx_color_space_id fGraySpace;
    int32 fIntent = 1;
    uint8 fSimulatePaperInk = 0;
    uint8 fFloatingPoint = 0;
    int32 fBitDepth = 8;
    vx_size_request fSizeRequest;
    vx_output_sharpening_params fSharpening;

    vx_output_options() { fColorSpace.fKind = 2; }

    bool operator==(const vx_output_options& o) const;
    bool operator!=(const vx_output_options& o) const { return !(*this == o); }

    /// 19 for 16-bit floats, 11 for 32-bit floats, 1 for 8-bit integers,
    /// 3 otherwise.
    uint32 PixelTypeCode() const;
};

void SetPixelType_8(vx_output_options& o);
void SetPixelType_10(vx_output_options& o);
void SetPixelType_12(vx_output_options& o);
void SetPixelType_16(vx_output_options& o);
void SetPixelType_Float(vx_output_options& o);

/// Integer output of 8, 10, 12 or 16 bits; throws 100000 "Invalid bitDepth
/// in SetPixelType_Integer" for any other depth.
void SetPixelType_Integer(vx_output_options& o, int32 bitDepth);

/// Resolution of a size request: x and y in the request's resolution unit.
struct vx_resolution
{
    real64 fX = 0.0;
    real64 fY = 0.0;
    int32 fUnit = 2;
};
void ResolutionFromSizeRequest(vx_resolution& out, const vx_size_request& request);

// ---------------------------------------------------------------------------
// Render options

struct vx_overlay_color
{
    real32 fRed = 1.0f;
    real32 fGreen = 1.0f;
    real32 fBlue = 1.0f;
    real32 fOpacity = 0.5f;
    real32 fWeight = 1.0f;
    uint8 fFlag1 = 0;
    uint8 fFlag2 = 0;
    int32 fValue = 0;

    bool operator==(const vx_overlay_color& o) const = default;
    void Write(dng_stream& stream) const;
};

/// Watermark of an export; its content arrives with the export area.
struct vx_watermark_params
{
    int32 fKind = 0;
    real64 fPlacement[4] = {0.0, 0.0, 1.0, 1.0};
    real64 fOpacity = 1.0;
    int32 fAfterOpacity = 5;

    bool operator==(const vx_watermark_params& o) const;
};

/// An opaque mask reference shared by overlays.
class vx_mask_ref;

class vx_render_options
{
  public:
    uint8 fHead[2] = {0, 0};
    int32 fOutputKind = 4;
    int32 fHeadValues[3] = {3, 0, 0};
    uint8 fHeadSwitches[7] = {0, 0, 0, 1, 0, 0, 0};
    int32 fHeadValues2[3] = {0, 0, 0};
    uint8 fSwitches2[4] = {0, 0, 0, 0};
    vx_color_space_id fPreviewSpace;
    uint8 fSwitches3[16] = {};
    int32 fBaseOrientation = 8;
    int32 fUserOrientation = 0;
    uint8 fSwitches4[2] = {1, 1};
    int32 fAutoRequest = 4;
    real64 fRangeA = 0.0;
    real64 fRangeB = 1.0;
    int32 fRangeInt1 = 0;
    real64 fRangeC = 0.0;
    real64 fRangeD = 1.0;
    int32 fRangeInt2 = -65536;
    int32 fRangeInt3 = -65536;
    int32 fRangeInt4 = 0;
    int32 fValues5[2] = {0, 0};
    const void* fHooks[2] = {nullptr, nullptr};
    uint8 fPerCode[134] = {};
    uint8 fSwitches5[8] = {0, 0, 0, 0, 0, 0, 1, 0};
    int32 fOverlayState[9] = {0, 0, 5, -1, 0, 5, -1, 1, -1};
    vx_overlay_color fOverlayColors[2];
    vx_retouch_params fSpotOverlay;
    std::vector<std::shared_ptr<const vx_mask_ref>> fMaskList1;
    uint8 fMaskFlag = 0;
    int32 fMaskValue50 = 50;
    uint8 fMaskByte1 = 1;
    int32 fMaskValue = 0;
    uint8 fMaskByte2 = 1;
    std::vector<std::shared_ptr<const vx_mask_ref>> fMaskList2;
    int32 fMaskValue3 = 3;
    uint8 fSwitches6[2] = {0, 0};
    int32 fPointColorDisplay = 0;
    uint8 fSwitches6b = 0;
    int32 fValues6[2] = {0, 0};
    vx_watermark_params fWatermark;
    uint8 fFilterCacheFlags[4] = {0, 0, 0, 0};
    int32 fFilterCacheValues[2] = {0, 0};
    /// Filters whose results are reused; filters arrive with their area.
    std::vector<std::shared_ptr<const vx_filter_list>> fReusedFilters;
    uint8 fFilterCacheTail[2] = {0, 0};
    int32 fValues7[5] = {0, 0, 50, 0, 2};
    uint8 fSwitches7[2] = {0, 1};
    int32 fValue8 = 0;
    real32 fValue8f = 0.0f;
    real64 fValues8d[2] = {1.0, 1.0};
    uint8 fSwitches8[2] = {0, 0};
    int32 fSwitches8Value = 0;

    /// Defaults; the first flag of the second switch group follows the
    /// engine configuration.
    vx_render_options();

    bool operator==(const vx_render_options& o) const;
    bool operator!=(const vx_render_options& o) const { return !(*this == o); }

    void ClearPreviewState();
    void ResetOverlays();
    bool HasExtraPlane() const { return fOutputKind == 1 || fOutputKind == 2; }
    void PrintOutputKind(dng_stream& stream) const;
    void CopyFilterCacheBlock(const vx_render_options& source);
};
