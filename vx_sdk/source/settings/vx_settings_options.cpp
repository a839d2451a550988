#include "vx_sdk/source/settings/vx_settings_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "dng/dng_stream.h"
#include "vx_sdk/source/runtime/vx_utils.h"
#include "vx_sdk/source/settings/vx_params_io.h"

// ---------------------------------------------------------------------------
// Crop

static real64 QuantizeTo(real64 v, real64 scale)
{
    const real64 p = v * scale;
    return std::trunc(p >= 0.0 ? p + 0.5 : p - 0.5) / scale;
}

real64 QuantizeCrop6(real64 v)
{
    return QuantizeTo(v, 1e6);
}
real64 QuantizeCrop3(real64 v)
{
    return QuantizeTo(v, 1e3);
}

bool vx_crop_params::IsValid() const
{
    const real64 a = QuantizeCrop6(fAngle);
    if (!(std::fabs(a) <= 45.0))
        return false;
    const real64 t = QuantizeCrop6(fTop), l = QuantizeCrop6(fLeft), b = QuantizeCrop6(fBottom),
                 r = QuantizeCrop6(fRight);
    if (fConstrainToUnitSquare == 1 || fUnbounded != 1)
    {
        const real64 lo = fConstrainToUnitSquare == 1 ? 0.0 : -0.5;
        const real64 hi = fConstrainToUnitSquare == 1 ? 1.0 : 1.5;
        for (real64 e : {t, l, b, r})
            if (!(e >= lo && e <= hi))
                return false;
    }
    return l < r || t < b;
}

bool vx_crop_params::operator==(const vx_crop_params& o) const
{
    return fTop == o.fTop && fLeft == o.fLeft && fBottom == o.fBottom && fRight == o.fRight &&
           QuantizeCrop6(fAngle) == QuantizeCrop6(o.fAngle) &&
           QuantizeCrop3(fWidth) == QuantizeCrop3(o.fWidth) &&
           QuantizeCrop3(fHeight) == QuantizeCrop3(o.fHeight) &&
           fConstrainToWarp == o.fConstrainToWarp && fUnbounded == o.fUnbounded &&
           fConstrainToUnitSquare == o.fConstrainToUnitSquare;
}

bool vx_crop_params::operator<(const vx_crop_params& o) const
{
    const real64 a[7] = {fTop,
                         fLeft,
                         fBottom,
                         fRight,
                         QuantizeCrop6(fAngle),
                         QuantizeCrop3(fWidth),
                         QuantizeCrop3(fHeight)};
    const real64 b[7] = {o.fTop,
                         o.fLeft,
                         o.fBottom,
                         o.fRight,
                         QuantizeCrop6(o.fAngle),
                         QuantizeCrop3(o.fWidth),
                         QuantizeCrop3(o.fHeight)};
    for (uint32 i = 0; i < 7; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    if (fConstrainToWarp != o.fConstrainToWarp)
        return fConstrainToWarp < o.fConstrainToWarp;
    if (fConstrainToUnitSquare != o.fConstrainToUnitSquare)
        return fConstrainToUnitSquare < o.fConstrainToUnitSquare;
    return fUnbounded < o.fUnbounded;
}

bool vx_crop_params::SameGeometry(const vx_crop_params& o) const
{
    return fTop == o.fTop && fLeft == o.fLeft && fBottom == o.fBottom && fRight == o.fRight &&
           QuantizeCrop6(fAngle) == QuantizeCrop6(o.fAngle);
}

void vx_crop_params::Clear()
{
    fTop = fLeft = fBottom = fRight = fAngle = fWidth = fHeight = 0.0;
    fConstrainToWarp = 0;
    fSetFromExpand = 0;
}

void vx_crop_params::Quantise()
{
    fTop = QuantizeCrop6(fTop);
    fLeft = QuantizeCrop6(fLeft);
    fBottom = QuantizeCrop6(fBottom);
    fRight = QuantizeCrop6(fRight);
    fAngle = QuantizeCrop6(fAngle);
}

bool vx_crop_params::Read(const vx_params_reader& reader)
{
    vx_crop_params c;
    if (!reader.Get_real64("CropTop", c.fTop) || !reader.Get_real64("CropLeft", c.fLeft) ||
        !reader.Get_real64("CropBottom", c.fBottom) || !reader.Get_real64("CropRight", c.fRight))
        return false;
    reader.Get_real64("CropAngle", c.fAngle);
    c.Quantise();

    int32 unit = -1;
    if (reader.Get_int32("CropUnit", unit) && (uint32)unit <= 3)
    {
        real64 w = 0.0, h = 0.0;
        reader.Get_real64("CropWidth", w);
        reader.Get_real64("CropHeight", h);
        w = QuantizeCrop3(w);
        h = QuantizeCrop3(h);
        if (w > 0.0 && h > 0.0)
        {
            c.fWidth = w;
            c.fHeight = h;
        }
    }

    int32 flag = 0;
    if (reader.Get_int32("CropConstrainToWarp", flag) && (flag == 0 || flag == 1))
        c.fConstrainToWarp = (uint8)flag;
    if (reader.Get_int32("CropConstrainToUnitSquare", flag) && (flag == 0 || flag == 1))
        c.fConstrainToUnitSquare = (uint8)flag;

    if (!c.IsValid())
        return false;
    *this = c;
    return true;
}

void vx_crop_params::Write(vx_params_writer& writer) const
{
    if (!IsValid())
    {
        for (const char* k :
             {"CropTop", "CropLeft", "CropBottom", "CropRight", "CropAngle", "CropConstrainToWarp",
              "CropConstrainToUnitSquare", "CropWidth", "CropHeight", "CropUnit"})
            writer.Remove(k);
        return;
    }
    writer.Set_real64("CropTop", fTop, 6, true, false);
    writer.Set_real64("CropLeft", fLeft, 6, true, false);
    writer.Set_real64("CropBottom", fBottom, 6, true, false);
    writer.Set_real64("CropRight", fRight, 6, true, false);
    writer.Set_real64("CropAngle", QuantizeCrop6(fAngle), 6, true, false);
    writer.Set_uint32("CropConstrainToWarp", fConstrainToWarp);
    writer.Set_uint32("CropConstrainToUnitSquare", fConstrainToUnitSquare);
    const real64 w = QuantizeCrop3(fWidth), h = QuantizeCrop3(fHeight);
    if (w > 0.0 && h > 0.0)
    {
        writer.Set_real64("CropWidth", w, 3, true, false);
        writer.Set_real64("CropHeight", h, 3, true, false);
        writer.Set_uint32("CropUnit", 3);
    }
    else
    {
        writer.Remove("CropWidth");
        writer.Remove("CropHeight");
        writer.Remove("CropUnit");
    }
}

void vx_crop_params::PrintText(dng_md5_printer& printer) const
{
    char buf[256];
    const int n = std::snprintf(buf, sizeof(buf), "C %0.6f %0.6f %0.6f %0.6f %0.6f %d %0.3f %0.3f",
                                QuantizeCrop6(fTop), QuantizeCrop6(fLeft), QuantizeCrop6(fBottom),
                                QuantizeCrop6(fRight), QuantizeCrop6(fAngle), 0,
                                QuantizeCrop3(fWidth), QuantizeCrop3(fHeight));
    const uint32 len = n < 0 ? 0 : (uint32)std::min(n, 255);
    printer.Process(buf, len);
}

// ---------------------------------------------------------------------------
// Output options

bool vx_output_options::operator==(const vx_output_options& o) const
{
    return fColorSpace.fKind == o.fColorSpace.fKind && fColorSpace.fName == o.fColorSpace.fName &&
           fGraySpace.fKind == o.fGraySpace.fKind && fGraySpace.fName == o.fGraySpace.fName &&
           fIntent == o.fIntent && fSimulatePaperInk == o.fSimulatePaperInk &&
           fFloatingPoint == o.fFloatingPoint && fBitDepth == o.fBitDepth &&
           fSizeRequest == o.fSizeRequest && fSharpening == o.fSharpening;
}

uint32 vx_output_options::PixelTypeCode() const
{
    if (fFloatingPoint && fBitDepth == 16)
        return 19;
    if (fFloatingPoint && fBitDepth == 32)
        return 11;
    if (!fFloatingPoint && fBitDepth == 8)
        return 1;
    return 3;
}

void SetPixelType_Integer(vx_output_options& o, int32 bitDepth)
{
    if (bitDepth != 8 && bitDepth != 10 && bitDepth != 12 && bitDepth != 16)
        ThrowProgramError("Invalid bitDepth in SetPixelType_Integer");
    o.fFloatingPoint = 0;
    o.fBitDepth = bitDepth;
}

void SetPixelType_8(vx_output_options& o)
{
    SetPixelType_Integer(o, 8);
}
void SetPixelType_10(vx_output_options& o)
{
    SetPixelType_Integer(o, 10);
}
void SetPixelType_12(vx_output_options& o)
{
    SetPixelType_Integer(o, 12);
}
void SetPixelType_16(vx_output_options& o)
{
    SetPixelType_Integer(o, 16);
}

void SetPixelType_Float(vx_output_options& o)
{
    o.fFloatingPoint = 1;
    o.fBitDepth = 32;
}

void ResolutionFromSizeRequest(vx_resolution& out, const vx_size_request& request)
{
    // Whole numbers, as an unsigned rational with denominator 1 holds them.
    const real64 r = request.fResolution > 0.0 ? std::floor(request.fResolution + 0.5) : 0.0;
    out.fX = r;
    out.fY = r;
    out.fUnit = request.fResolutionUnit;
}

// ---------------------------------------------------------------------------
// Render options

void vx_overlay_color::Write(dng_stream& stream) const
{
    stream.Put_real32(fRed);
    stream.Put_real32(fGreen);
    stream.Put_real32(fBlue);
    stream.Put_real32(fOpacity);
    stream.Put_real32(fWeight);
    stream.Put_uint8(fFlag1);
    stream.Put_uint8(fFlag2);
    stream.Put_uint32((uint32)fValue);
}

bool vx_watermark_params::operator==(const vx_watermark_params& o) const
{
    return fKind == o.fKind && std::equal(fPlacement, fPlacement + 4, o.fPlacement) &&
           fOpacity == o.fOpacity && fAfterOpacity == o.fAfterOpacity;
}

vx_render_options::vx_render_options()
{
    fSpotOverlay.Clear();
}

template <class T, size_t N> static bool SameArray(const T (&a)[N], const T (&b)[N])
{
    return std::equal(a, a + N, b);
}

bool vx_render_options::operator==(const vx_render_options& o) const
{
    if (!SameArray(fPerCode, o.fPerCode))
        return false;
    const int32 count = std::clamp(fOverlayState[7], 0, 2);
    if (fOverlayState[7] != o.fOverlayState[7])
        return false;
    for (int32 i = 0; i < count; ++i)
        if (!(fOverlayColors[i] == o.fOverlayColors[i]))
            return false;

    // The seventh, tenth, twelfth and thirteenth of the third switch group
    // steer only the current view.
    for (uint32 i = 0; i < 16; ++i)
        if (i != 6 && i != 9 && i != 11 && i != 12 && fSwitches3[i] != o.fSwitches3[i])
            return false;

    auto sameFilters = [](const auto& a, const auto& b)
    {
        if (a.size() != b.size())
            return false;
        for (const auto& f : a)
            if (std::find(b.begin(), b.end(), f) == b.end())
                return false;
        return true;
    };

    return SameArray(fHead, o.fHead) && fOutputKind == o.fOutputKind &&
           SameArray(fHeadValues, o.fHeadValues) && SameArray(fHeadSwitches, o.fHeadSwitches) &&
           SameArray(fHeadValues2, o.fHeadValues2) && SameArray(fSwitches2, o.fSwitches2) &&
           fPreviewSpace.fKind == o.fPreviewSpace.fKind &&
           fPreviewSpace.fName == o.fPreviewSpace.fName && fBaseOrientation == o.fBaseOrientation &&
           fUserOrientation == o.fUserOrientation && SameArray(fSwitches4, o.fSwitches4) &&
           fAutoRequest == o.fAutoRequest && fRangeA == o.fRangeA && fRangeB == o.fRangeB &&
           fRangeC == o.fRangeC && fRangeD == o.fRangeD && fRangeInt1 == o.fRangeInt1 &&
           fRangeInt4 == o.fRangeInt4 && SameArray(fValues5, o.fValues5) &&
           SameArray(fSwitches5, o.fSwitches5) && SameArray(fOverlayState, o.fOverlayState) &&
           fSpotOverlay == o.fSpotOverlay && fMaskList1 == o.fMaskList1 &&
           fMaskFlag == o.fMaskFlag && fMaskValue50 == o.fMaskValue50 &&
           fMaskByte1 == o.fMaskByte1 && fMaskValue == o.fMaskValue && fMaskByte2 == o.fMaskByte2 &&
           fMaskList2 == o.fMaskList2 && fMaskValue3 == o.fMaskValue3 &&
           SameArray(fSwitches6, o.fSwitches6) && fPointColorDisplay == o.fPointColorDisplay &&
           fSwitches6b == o.fSwitches6b && SameArray(fValues6, o.fValues6) &&
           fWatermark == o.fWatermark && SameArray(fFilterCacheFlags, o.fFilterCacheFlags) &&
           SameArray(fFilterCacheValues, o.fFilterCacheValues) &&
           sameFilters(fReusedFilters, o.fReusedFilters) &&
           SameArray(fFilterCacheTail, o.fFilterCacheTail) && SameArray(fValues7, o.fValues7) &&
           fSwitches7[0] == o.fSwitches7[0] && fValue8 == o.fValue8 && fValue8f == o.fValue8f &&
           SameArray(fValues8d, o.fValues8d) && SameArray(fSwitches8, o.fSwitches8) &&
           fSwitches8Value == o.fSwitches8Value;
}

void vx_render_options::ResetOverlays()
{
    fOverlayState[4] = 0;
    fOverlayState[5] = 5;
    fOverlayState[6] = -1;
    fOverlayState[7] = 1;
    fOverlayState[8] = -1;
    fOverlayColors[0] = vx_overlay_color();
    fOverlayColors[1] = vx_overlay_color();
    fSpotOverlay = vx_retouch_params();
    fSpotOverlay.Clear();
    fMaskList1.clear();
    fMaskList2.clear();
    fMaskFlag = 0;
    fMaskValue = 0;
    fMaskValue3 = 0;
}

void vx_render_options::ClearPreviewState()
{
    fSwitches2[1] = fSwitches2[2] = fSwitches2[3] = 0;
    fPreviewSpace = vx_color_space_id();
    for (uint32 i : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 10u, 13u, 14u})
        fSwitches3[i] = 0;
    std::fill(std::begin(fPerCode), std::end(fPerCode), 0);
    fSwitches5[0] = 0;
    ResetOverlays();
    fSwitches6[0] = 0;
    fFilterCacheTail[1] = 0;
    fValues7[0] = 0;
    fValues7[1] = 0;
    fValues7[2] = 50;
    fSwitches8[0] = fSwitches8[1] = 0;
    fSwitches8Value = 0;
}

void vx_render_options::PrintOutputKind(dng_stream& stream) const
{
    stream.Put_uint32((uint32)fOutputKind);
    stream.Put_uint32(fHead[0]);
    stream.Put_uint32(fHead[1]);
    if (fOutputKind == 4)
        stream.Put_uint32(2);
}

void vx_render_options::CopyFilterCacheBlock(const vx_render_options& source)
{
    fFilterCacheTail[0] = source.fFilterCacheTail[0];
    fFilterCacheValues[0] = source.fFilterCacheValues[0];
    fFilterCacheValues[1] = source.fFilterCacheValues[1];
    fReusedFilters = source.fReusedFilters;
}
