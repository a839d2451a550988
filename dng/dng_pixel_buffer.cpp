#include "dng/dng_pixel_buffer.h"

#include <cmath>

#include "dng/dng_exceptions.h"
#include "dng/dng_loop_order.h"
#include "dng/dng_reference.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint32 kTypeByte = 1;
constexpr uint32 kTypeShort = 3;
constexpr uint32 kTypeLong = 4;
constexpr uint32 kTypeSByte = 6;
constexpr uint32 kTypeSShort = 8;
constexpr uint32 kTypeSLong = 9;
constexpr uint32 kTypeFloat = 11;
constexpr uint32 kTypeDouble = 12;

[[noreturn]] void ThrowSetupOverflow()
{
    Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow in pixel buffer setup");
}

int32 StepFromProduct(uint32 a, uint32 b)
{
    uint32 product = 0;
    if (!SafeUnsignedMult(a, b, &product) || product > 0x7FFFFFFFu)
        ThrowSetupOverflow();
    return (int32)product;
}

int32 StepFromProduct(uint32 a, uint32 b, uint32 c)
{
    uint32 product = 0;
    if (!SafeUnsignedMult(a, b, c, &product) || product > 0x7FFFFFFFu)
        ThrowSetupOverflow();
    return (int32)product;
}

// Row padding of the padded row-interleaved layout: every plane row of 1-,
// 2-, 4- and 8-byte samples becomes a multiple of 32 bytes.
uint32 PaddedRowMultiple(uint32 pixelSize)
{
    switch (pixelSize)
    {
    case 1:
        return 32;
    case 2:
        return 16;
    case 3:
        return 32;
    case 4:
        return 8;
    case 5:
    case 6:
    case 7:
        return 32;
    case 8:
        return 4;
    default:
        return 32;
    }
}

// Samples are addressed as bytes or 16-bit halves when only the low-order
// part of a wider sample is wanted; the steps scale with the width ratio.
int32 ScaledStep(int32 step, int32 factor)
{
    return SafeInt32Mult(step, factor);
}

real64 SampleAsReal(const void* p, uint32 pixelType)
{
    switch (pixelType)
    {
    case kTypeByte:
        return *(const uint8*)p;
    case kTypeShort:
        return *(const uint16*)p;
    case kTypeLong:
        return *(const uint32*)p;
    case kTypeSByte:
        return *(const int8*)p;
    case kTypeSShort:
        return *(const int16*)p;
    case kTypeSLong:
        return *(const int32*)p;
    case kTypeFloat:
        return *(const real32*)p;
    case kTypeDouble:
        return *(const real64*)p;
    default:
        return 0.0;
    }
}

} // namespace

uint32 ComputeBufferSize(uint32 pixelType, const dng_point& tileSize, uint32 planes, bool padding)
{
    if (tileSize.v < 0 || tileSize.h < 0)
        Throw_dng_error(dng_error_memory, nullptr, "Negative tile size");

    const uint32 pixelSize = TagTypeSize(pixelType);
    uint32 cols = (uint32)tileSize.h;

    if (padding)
    {
        uint32 extra = 32;
        switch (pixelSize)
        {
        case 2:
            extra = 16;
            break;
        case 4:
            extra = 8;
            break;
        case 8:
            extra = 4;
            break;
        default:
            break;
        }
        if (!SafeAdd(cols, extra, &cols))
            Throw_dng_error(dng_error_overflow, nullptr,
                            "Arithmetic overflow computing buffer size");
    }

    uint32 size = 0;
    uint32 rowBytes = 0;
    if (!SafeUnsignedMult(cols, (uint32)tileSize.v, pixelSize, &rowBytes) ||
        !SafeUnsignedMult(rowBytes, planes, &size))
        Throw_dng_error(dng_error_overflow, nullptr, "Arithmetic overflow computing buffer size");
    return size;
}

dng_pixel_buffer::dng_pixel_buffer(const dng_rect& area, uint32 plane, uint32 planes,
                                   uint32 pixelType, uint32 planarConfiguration, void* data)
    : fArea(area), fPlane(plane), fPlanes(planes), fPixelType(pixelType),
      fPixelSize(TagTypeSize(pixelType)), fData(data), fDirty(true)
{
    switch (planarConfiguration)
    {
    case pc_interleaved:
        fPlaneStep = 1;
        fColStep = StepFromProduct(planes, 1);
        fRowStep = StepFromProduct(area.W(), planes);
        break;

    case pc_planar:
        fColStep = 1;
        fRowStep = StepFromProduct(area.W(), 1);
        fPlaneStep = StepFromProduct(area.W(), area.H());
        break;

    case pc_row_interleaved:
        fColStep = 1;
        fPlaneStep = StepFromProduct(area.W(), 1);
        fRowStep = StepFromProduct(area.W(), planes);
        break;

    case pc_row_interleaved_padded:
    {
        uint32 paddedWidth = 0;
        if (!RoundUpUint32ToMultiple(area.W(), PaddedRowMultiple(fPixelSize), &paddedWidth))
            ThrowSetupOverflow();
        fColStep = 1;
        fPlaneStep = StepFromProduct(paddedWidth, 1);
        fRowStep = StepFromProduct(paddedWidth, planes, 1);
        break;
    }

    default:
        Throw_dng_error(dng_error_unknown, nullptr, "Invalid value for 'planarConfiguration'");
    }
}

dng_pixel_buffer dng_pixel_buffer::Narrowed(const dng_rect& area) const
{
    dng_pixel_buffer result(*this);
    result.fData = (void*)ConstPixel(area.t, area.l, fPlane);
    result.fArea = area;
    return result;
}

void dng_pixel_buffer::SetConstant(const dng_rect& area, uint32 plane, uint32 planes, uint32 value)
{
    if (planes == 0)
        return;

    if ((area & fArea) != area)
        Throw_dng_error(dng_error_unknown, nullptr, "SetConstant: area OOB");

    uint32 endPlane = 0;
    if (!SafeAdd(plane, planes, &endPlane))
        Throw_dng_error(dng_error_unknown, nullptr, "SetConstant: planes overflow");

    if (plane < fPlane || (uint64)endPlane > (uint64)fPlane + fPlanes)
        Throw_dng_error(dng_error_unknown, nullptr, "SetConstant: planes range");

    uint32 rows = area.H();
    uint32 cols = area.W();

    if (fPixelSize != 1 && fPixelSize != 2 && fPixelSize != 4)
        ThrowNotYetImplemented();

    if (rows == 0 || cols == 0)
        return;

    void* dPtr = DirtyPixel(area.t, area.l, plane);
    int32 rowStep = fRowStep;
    int32 colStep = fColStep;
    int32 planeStep = fPlaneStep;

    OptimizeOrder(dPtr, fPixelSize, rows, cols, planes, rowStep, colStep, planeStep);

    if (value == 0 && rows == 1 && cols == 1 && planeStep == 1)
    {
        gDNGSuite.ZeroBytes(dPtr, SafeUnsignedMult(planes, fPixelSize));
        return;
    }

    switch (fPixelSize)
    {
    case 1:
        gDNGSuite.SetArea8((uint8*)dPtr, (uint8)value, rows, cols, planes, rowStep, colStep,
                           planeStep);
        break;
    case 2:
        gDNGSuite.SetArea16((uint16*)dPtr, (uint16)value, rows, cols, planes, rowStep, colStep,
                            planeStep);
        break;
    default:
        gDNGSuite.SetArea32((uint32*)dPtr, value, rows, cols, planes, rowStep, colStep, planeStep);
        break;
    }
}

void dng_pixel_buffer::SetZero(const dng_rect& area, uint32 plane, uint32 planes)
{
    uint32 value = 0;
    switch (fPixelType)
    {
    case kTypeByte:
    case kTypeShort:
    case kTypeLong:
    case kTypeFloat:
        break;
    case kTypeSShort:
        value = 0x8000;
        break;
    default:
        ThrowNotYetImplemented();
    }
    SetConstant(area, plane, planes, value);
}

void dng_pixel_buffer::CopyArea(const dng_pixel_buffer& src, const dng_rect& area, uint32 srcPlane,
                                uint32 dstPlane, uint32 planes)
{
    if (planes == 0)
        return;

    if ((area & src.fArea) != area)
        Throw_dng_error(dng_error_unknown, nullptr, "CopyArea: area OOB src");
    if ((area & fArea) != area)
        Throw_dng_error(dng_error_unknown, nullptr, "CopyArea: area OOB dst");

    uint32 srcEnd = 0;
    uint32 dstEnd = 0;
    if (!SafeAdd(srcPlane, planes, &srcEnd))
        Throw_dng_error(dng_error_unknown, nullptr, "CopyArea: src planes overflow");
    if (!SafeAdd(dstPlane, planes, &dstEnd))
        Throw_dng_error(dng_error_unknown, nullptr, "CopyArea: dst planes overflow");

    if (srcPlane < src.fPlane || (uint64)srcEnd > (uint64)src.fPlane + src.fPlanes)
        Throw_dng_error(dng_error_unknown, nullptr, "CopyArea: src planes range");
    if (dstPlane < fPlane || (uint64)dstEnd > (uint64)fPlane + fPlanes)
        Throw_dng_error(dng_error_unknown, nullptr, "CopyArea: dst planes range");

    uint32 rows = area.H();
    uint32 cols = area.W();

    const uint32 sType = src.fPixelType;
    const uint32 dType = fPixelType;

    // Reject unsupported pairs before touching memory, even for empty areas,
    // so that a caller's mistake shows on every call.
    bool supported = false;
    if (sType == dType)
        supported = fPixelSize == 1 || fPixelSize == 2 || fPixelSize == 4;
    else
    {
        switch (sType)
        {
        case kTypeByte:
            supported = dType == kTypeShort || dType == kTypeSShort || dType == kTypeLong ||
                        dType == kTypeFloat;
            break;
        case kTypeShort:
            supported = dType == kTypeByte || dType == kTypeLong || dType == kTypeSShort ||
                        dType == kTypeFloat;
            break;
        case kTypeLong:
            supported = dType == kTypeByte || dType == kTypeShort;
            break;
        case kTypeSShort:
            supported = dType == kTypeByte || dType == kTypeShort || dType == kTypeFloat;
            break;
        case kTypeFloat:
            supported = dType == kTypeByte || dType == kTypeShort || dType == kTypeSShort;
            break;
        default:
            break;
        }
    }
    if (!supported)
        ThrowNotYetImplemented();

    if (rows == 0 || cols == 0)
        return;

    const void* sPtr = src.ConstPixel(area.t, area.l, srcPlane);
    void* dPtr = DirtyPixel(area.t, area.l, dstPlane);

    int32 sRowStep = src.fRowStep;
    int32 sColStep = src.fColStep;
    int32 sPlaneStep = src.fPlaneStep;
    int32 dRowStep = fRowStep;
    int32 dColStep = fColStep;
    int32 dPlaneStep = fPlaneStep;

    OptimizeOrder(sPtr, dPtr, src.fPixelSize, fPixelSize, rows, cols, planes, sRowStep, sColStep,
                  sPlaneStep, dRowStep, dColStep, dPlaneStep);

    if (sType == dType)
    {
        if (rows == 1 && cols == 1 && sPlaneStep == 1 && dPlaneStep == 1)
        {
            gDNGSuite.CopyBytes(sPtr, dPtr, SafeUnsignedMult(planes, fPixelSize));
            return;
        }
        switch (fPixelSize)
        {
        case 1:
            gDNGSuite.CopyArea8((const uint8*)sPtr, (uint8*)dPtr, rows, cols, planes, sRowStep,
                                sColStep, sPlaneStep, dRowStep, dColStep, dPlaneStep);
            break;
        case 2:
            gDNGSuite.CopyArea16((const uint16*)sPtr, (uint16*)dPtr, rows, cols, planes, sRowStep,
                                 sColStep, sPlaneStep, dRowStep, dColStep, dPlaneStep);
            break;
        default:
            gDNGSuite.CopyArea32((const uint32*)sPtr, (uint32*)dPtr, rows, cols, planes, sRowStep,
                                 sColStep, sPlaneStep, dRowStep, dColStep, dPlaneStep);
            break;
        }
        return;
    }

    // Narrowing integer copies keep the first byte or half of each source
    // sample in memory order, which is the low-order part on the
    // little-endian machines the engine runs on.
    auto lowPart8 = [&](int32 factor)
    {
        gDNGSuite.CopyArea8((const uint8*)sPtr, (uint8*)dPtr, rows, cols, planes,
                            ScaledStep(sRowStep, factor), ScaledStep(sColStep, factor),
                            ScaledStep(sPlaneStep, factor), dRowStep, dColStep, dPlaneStep);
    };

    switch (sType)
    {
    case kTypeByte:
    {
        const uint8* s = (const uint8*)sPtr;
        if (dType == kTypeShort)
            gDNGSuite.CopyArea8_16(s, (uint16*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                   sPlaneStep, dRowStep, dColStep, dPlaneStep);
        else if (dType == kTypeSShort)
            gDNGSuite.CopyArea8_S16(s, (int16*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                    sPlaneStep, dRowStep, dColStep, dPlaneStep);
        else if (dType == kTypeLong)
            gDNGSuite.CopyArea8_32(s, (uint32*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                   sPlaneStep, dRowStep, dColStep, dPlaneStep);
        else
            gDNGSuite.CopyArea8_R32(s, (real32*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                    sPlaneStep, dRowStep, dColStep, dPlaneStep, 255);
        break;
    }
    case kTypeShort:
    {
        const uint16* s = (const uint16*)sPtr;
        if (dType == kTypeByte)
            lowPart8(2);
        else if (dType == kTypeLong)
            gDNGSuite.CopyArea16_32(s, (uint32*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                    sPlaneStep, dRowStep, dColStep, dPlaneStep);
        else if (dType == kTypeSShort)
            gDNGSuite.CopyArea16_S16(s, (int16*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                     sPlaneStep, dRowStep, dColStep, dPlaneStep);
        else
            gDNGSuite.CopyArea16_R32(s, (real32*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                     sPlaneStep, dRowStep, dColStep, dPlaneStep, 65535);
        break;
    }
    case kTypeLong:
        if (dType == kTypeByte)
            lowPart8(4);
        else
            gDNGSuite.CopyArea16((const uint16*)sPtr, (uint16*)dPtr, rows, cols, planes,
                                 ScaledStep(sRowStep, 2), ScaledStep(sColStep, 2),
                                 ScaledStep(sPlaneStep, 2), dRowStep, dColStep, dPlaneStep);
        break;
    case kTypeSShort:
        if (dType == kTypeByte)
            lowPart8(2);
        else if (dType == kTypeShort)
            // The offset conversion is its own inverse.
            gDNGSuite.CopyArea16_S16((const uint16*)sPtr, (int16*)dPtr, rows, cols, planes,
                                     sRowStep, sColStep, sPlaneStep, dRowStep, dColStep,
                                     dPlaneStep);
        else
            gDNGSuite.CopyAreaS16_R32((const int16*)sPtr, (real32*)dPtr, rows, cols, planes,
                                      sRowStep, sColStep, sPlaneStep, dRowStep, dColStep,
                                      dPlaneStep, 65535);
        break;
    default: // float
    {
        const real32* s = (const real32*)sPtr;
        if (dType == kTypeByte)
            gDNGSuite.CopyAreaR32_8(s, (uint8*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                    sPlaneStep, dRowStep, dColStep, dPlaneStep, 255);
        else if (dType == kTypeShort)
            gDNGSuite.CopyAreaR32_16(s, (uint16*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                     sPlaneStep, dRowStep, dColStep, dPlaneStep, 65535);
        else
            gDNGSuite.CopyAreaR32_S16(s, (int16*)dPtr, rows, cols, planes, sRowStep, sColStep,
                                      sPlaneStep, dRowStep, dColStep, dPlaneStep, 65535);
        break;
    }
    }
}

dng_point dng_pixel_buffer::RepeatPhase(const dng_rect& srcArea, const dng_rect& dstArea)
{
    const int64 repeatV = srcArea.H();
    const int64 repeatH = srcArea.W();
    if (repeatV == 0 || repeatH == 0)
        return dng_point(0, 0);

    int64 phaseV = ((int64)dstArea.t - srcArea.t) % repeatV;
    int64 phaseH = ((int64)dstArea.l - srcArea.l) % repeatH;
    if (phaseV < 0)
        phaseV += repeatV;
    if (phaseH < 0)
        phaseH += repeatH;
    return dng_point((int32)phaseV, (int32)phaseH);
}

void dng_pixel_buffer::RepeatArea(const dng_rect& srcArea, const dng_rect& dstArea)
{
    const uint32 repeatV = srcArea.H();
    const uint32 repeatH = srcArea.W();
    const uint32 rows = dstArea.H();
    const uint32 cols = dstArea.W();
    const dng_point phase = RepeatPhase(srcArea, dstArea);

    const void* sPtr = ConstPixel(srcArea.t, srcArea.l, fPlane);
    void* dPtr = DirtyPixel(dstArea.t, dstArea.l, fPlane);

    switch (fPixelSize)
    {
    case 1:
        gDNGSuite.RepeatArea8((const uint8*)sPtr, (uint8*)dPtr, rows, cols, fPlanes, fRowStep,
                              fColStep, fPlaneStep, repeatV, repeatH, (uint32)phase.v,
                              (uint32)phase.h);
        break;
    case 2:
        gDNGSuite.RepeatArea16((const uint16*)sPtr, (uint16*)dPtr, rows, cols, fPlanes, fRowStep,
                               fColStep, fPlaneStep, repeatV, repeatH, (uint32)phase.v,
                               (uint32)phase.h);
        break;
    case 4:
        gDNGSuite.RepeatArea32((const uint32*)sPtr, (uint32*)dPtr, rows, cols, fPlanes, fRowStep,
                               fColStep, fPlaneStep, repeatV, repeatH, (uint32)phase.v,
                               (uint32)phase.h);
        break;
    default:
        ThrowNotYetImplemented();
    }
}

namespace
{

// A pattern band's edge: the band is a rectangle, so an edge that leaves
// int32 is the rectangle constructor's overflow.
int32 BandEdge(int64 value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        Throw_dng_error(dng_error_unknown, nullptr, "Overflow in dng_rect constructor");
    return (int32)value;
}

} // namespace

void dng_pixel_buffer::RepeatSubArea(const dng_rect& subArea, uint32 repeatV, uint32 repeatH)
{
    if (fArea.t < subArea.t)
        RepeatArea(dng_rect(subArea.t, fArea.l, BandEdge((int64)subArea.t + repeatV), fArea.r),
                   dng_rect(fArea.t, fArea.l, subArea.t, fArea.r));

    if (subArea.b < fArea.b)
        RepeatArea(dng_rect(BandEdge((int64)subArea.b - repeatV), fArea.l, subArea.b, fArea.r),
                   dng_rect(subArea.b, fArea.l, fArea.b, fArea.r));

    if (fArea.l < subArea.l)
        RepeatArea(dng_rect(fArea.t, subArea.l, fArea.b, BandEdge((int64)subArea.l + repeatH)),
                   dng_rect(fArea.t, fArea.l, fArea.b, subArea.l));

    if (subArea.r < fArea.r)
        RepeatArea(dng_rect(fArea.t, BandEdge((int64)subArea.r - repeatH), fArea.b, subArea.r),
                   dng_rect(fArea.t, subArea.r, fArea.b, fArea.r));
}

void dng_pixel_buffer::ShiftRight(uint32 shift)
{
    if (fPixelType != kTypeShort)
        ThrowNotYetImplemented();

    uint32 rows = fArea.H();
    uint32 cols = fArea.W();
    uint32 planes = fPlanes;
    if (rows == 0 || cols == 0 || planes == 0)
        return;

    const void* sPtr = fData;
    void* dPtr = fData;
    int32 sRowStep = fRowStep, sColStep = fColStep, sPlaneStep = fPlaneStep;
    int32 dRowStep = fRowStep, dColStep = fColStep, dPlaneStep = fPlaneStep;

    OptimizeOrder(sPtr, dPtr, fPixelSize, fPixelSize, rows, cols, planes, sRowStep, sColStep,
                  sPlaneStep, dRowStep, dColStep, dPlaneStep);

    gDNGSuite.ShiftRight16((uint16*)dPtr, rows, cols, planes, dRowStep, dColStep, dPlaneStep,
                           shift);
}

bool dng_pixel_buffer::EqualArea(const dng_pixel_buffer& other, const dng_rect& area, uint32 plane,
                                 uint32 planes) const
{
    if (fPixelType != other.fPixelType)
        return false;

    const uint32 rows = area.H();
    const uint32 cols = area.W();

    const void* sPtr = ConstPixel(area.t, area.l, plane);
    const void* dPtr = other.ConstPixel(area.t, area.l, plane);

    if (rows == 1 && cols == 1 && fPlaneStep == 1 && other.fPlaneStep == 1)
        return gDNGSuite.EqualBytes(sPtr, dPtr, SafeUnsignedMult(fPixelSize, planes));

    switch (fPixelSize)
    {
    case 1:
        return gDNGSuite.EqualArea8((const uint8*)sPtr, (const uint8*)dPtr, rows, cols, planes,
                                    fRowStep, fColStep, fPlaneStep, other.fRowStep, other.fColStep,
                                    other.fPlaneStep);
    case 2:
        return gDNGSuite.EqualArea16((const uint16*)sPtr, (const uint16*)dPtr, rows, cols, planes,
                                     fRowStep, fColStep, fPlaneStep, other.fRowStep, other.fColStep,
                                     other.fPlaneStep);
    case 4:
        return gDNGSuite.EqualArea32((const uint32*)sPtr, (const uint32*)dPtr, rows, cols, planes,
                                     fRowStep, fColStep, fPlaneStep, other.fRowStep, other.fColStep,
                                     other.fPlaneStep);
    default:
        ThrowNotYetImplemented();
    }
}

real64 dng_pixel_buffer::MaximumDifference(const dng_pixel_buffer& other, const dng_rect& area,
                                           uint32 plane, uint32 planes) const
{
    if (fPixelType != other.fPixelType)
        Throw_dng_error(dng_error_unknown, nullptr,
                        "attempt to difference pixel buffers of different formats.");

    switch (fPixelType)
    {
    case kTypeByte:
    case kTypeShort:
    case kTypeLong:
    case kTypeSByte:
    case kTypeSShort:
    case kTypeSLong:
    case kTypeFloat:
    case kTypeDouble:
        break;
    default:
        ThrowNotYetImplemented();
    }

    const uint32 rows = area.H();
    const uint32 cols = area.W();

    real64 result = 0.0;
    for (uint32 p = 0; p < planes; ++p)
        for (uint32 r = 0; r < rows; ++r)
            for (uint32 c = 0; c < cols; ++c)
            {
                const int32 row = area.t + (int32)r;
                const int32 col = area.l + (int32)c;
                const real64 a = SampleAsReal(ConstPixel(row, col, plane + p), fPixelType);
                const real64 b = SampleAsReal(other.ConstPixel(row, col, plane + p), fPixelType);
                const real64 diff = std::fabs(a - b);
                if (diff > result)
                    result = diff;
            }
    return result;
}
