#include "dng/dng_resample.h"

#include <cmath>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_reference.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_tag_types.h"
#include "dng/dng_utils.h"

namespace {

// Fixed-point weights are 2.14.
constexpr real64 kWeightOne = 16384.0;

// A kernel wider than this many source pixels would make tables of absurd
// size; the limit also keeps the radius arithmetic inside uint32.
constexpr real64 kMaxRadius = 65536.0;

uint32 RoundUp8(uint32 value, const char* what)
{
    uint32 result = 0;
    if (!RoundUpUint32ToMultiple(value, 8, &result))
        ThrowOverflow(what);
    return result;
}

uint32 CheckedProduct(uint32 a, uint32 b, uint32 c, const char* what)
{
    uint32 ab = 0;
    uint32 result = 0;
    if (!SafeUnsignedMult(a, b, &ab) || !SafeUnsignedMult(ab, c, &result))
        ThrowOverflow(what);
    return result;
}

// Converts one normalised float row to 2.14 and gives the residual to the
// centre tap so the row sums to exactly one.
void QuantiseRow(const real32* w, int16* w16, uint32 count, uint32 centre)
{
    int32 total = 0;
    for (uint32 j = 0; j < count; j++)
    {
        w16[j] = (int16)Round_int32((real64)w[j] * kWeightOne);
        total += w16[j];
    }
    w16[centre] = (int16)(w16[centre] + (int32)kWeightOne - total);
}

} // namespace

// ---------------------------------------------------------------------------

real64 dng_resample_bicubic::Extent() const
{
    return 2.0;
}

real64 dng_resample_bicubic::Evaluate(real64 x) const
{
    const real64 a = std::fabs(x);
    if (a >= 2.0)
        return 0.0;
    if (a >= 1.0)
        return ((-0.75 * a + 3.75) * a - 6.0) * a + 3.0;
    return (1.25 * a - 2.25) * a * a + 1.0;
}

const dng_resample_function& dng_resample_bicubic::Get()
{
    // Never destroyed, so no teardown order can leave a dangling kernel.
    static const dng_resample_bicubic* const instance = new dng_resample_bicubic;
    return *instance;
}

// ---------------------------------------------------------------------------

dng_resample_coords::~dng_resample_coords() = default;

void dng_resample_coords::Initialize(int32 srcOrigin, int32 dstOrigin, uint32 srcCount,
                                     uint32 dstCount, dng_memory_allocator& allocator)
{
    fOrigin = dstOrigin;
    fCoords.reset();

    static const char* const kSizeError = "Arithmetic overflow computing size for coordinate buffer";
    const uint32 entries = RoundUp8(dstCount, kSizeError);
    uint32 bytes = 0;
    if (!SafeUnsignedMult(entries, 4, &bytes))
        ThrowOverflow(kSizeError);

    fCoords.reset(allocator.Allocate(bytes));
    int32* coords = fCoords->Buffer_int32();

    const real64 ratio = dstCount ? (real64)srcCount / (real64)dstCount : 0.0;
    for (uint32 i = 0; i < dstCount; i++)
        coords[i] = Round_int32((ratio * ((real64)i + 0.5) - 0.5 + (real64)srcOrigin) * 128.0);
    for (uint32 i = dstCount; i < entries; i++)
        coords[i] = coords[dstCount - 1];
}

// ---------------------------------------------------------------------------

dng_resample_weights::~dng_resample_weights() = default;

void dng_resample_weights::Initialize(real64 scale, const dng_resample_function& kernel,
                                      dng_memory_allocator& allocator)
{
    fWeightsFloat.reset();
    fWeightsInt16.reset();

    const real64 s = Min_real64(scale, 1.0);
    const real64 radius = kernel.Extent() / s + 0.9999;
    if (!(s > 0.0) || !(radius >= 0.0 && radius < kMaxRadius))
        ThrowOverflow("Arithmetic overflow computing fWeightStep");
    fRadius = (uint32)radius;

    const uint32 width = 2 * fRadius;
    fWeightStep = RoundUp8(width, "Arithmetic overflow computing fWeightStep");

    const char* const kBufferError = "Arithmetic overflow computing buffer size.";
    fWeightsFloat.reset(allocator.Allocate(CheckedProduct(fWeightStep, kPhases, 4, kBufferError)));
    fWeightsInt16.reset(allocator.Allocate(CheckedProduct(fWeightStep, kPhases, 2, kBufferError)));
    std::memset(fWeightsFloat->Buffer(), 0, fWeightsFloat->LogicalSize());
    std::memset(fWeightsInt16->Buffer(), 0, fWeightsInt16->LogicalSize());

    for (uint32 p = 0; p < kPhases; p++)
    {
        const real64 f = (real64)p / (real64)kPhases;
        real32* w = fWeightsFloat->Buffer_real32() + (size_t)p * fWeightStep;
        real32 sum = 0.0f;
        for (uint32 i = 0; i < width; i++)
        {
            w[i] = (real32)kernel.Evaluate(((real64)i - (real64)fRadius + 1.0 - f) * s);
            sum += w[i];
        }
        if (sum != 0.0f)
            for (uint32 i = 0; i < width; i++)
                w[i] /= sum;

        if (width)
            QuantiseRow(w, fWeightsInt16->Buffer_int16() + (size_t)p * fWeightStep, width,
                        f < 0.5 ? fRadius - 1 : fRadius);
    }
}

// ---------------------------------------------------------------------------

dng_resample_weights_2d::~dng_resample_weights_2d() = default;

void dng_resample_weights_2d::Initialize(const dng_resample_function& kernel,
                                         dng_memory_allocator& allocator)
{
    fWeightsFloat.reset();
    fWeightsInt16.reset();

    const real64 radius = kernel.Extent() + 0.9999;
    if (!(radius >= 0.0 && radius < kMaxRadius))
        ThrowOverflow("Arithmetic overflow computing row step.");
    fRadius = (uint32)radius;

    const char* const kStepError = "Arithmetic overflow computing row step.";
    const uint32 width = 2 * fRadius;
    uint32 taps = 0;
    if (!SafeUnsignedMult(width, width, &taps))
        ThrowOverflow(kStepError);
    fColStep = RoundUp8(taps, kStepError);
    if (!SafeUnsignedMult(fColStep, kPhases, &fRowStep))
        ThrowOverflow(kStepError);

    const char* const kBufferError = "Arithmetic overflow computing buffer size.";
    fWeightsFloat.reset(allocator.Allocate(CheckedProduct(fRowStep, kPhases, 4, kBufferError)));
    fWeightsInt16.reset(allocator.Allocate(CheckedProduct(fRowStep, kPhases, 2, kBufferError)));
    std::memset(fWeightsFloat->Buffer(), 0, fWeightsFloat->LogicalSize());
    std::memset(fWeightsInt16->Buffer(), 0, fWeightsInt16->LogicalSize());

    for (uint32 py = 0; py < kPhases; py++)
    {
        const real64 fy = (real64)py / (real64)kPhases;
        for (uint32 px = 0; px < kPhases; px++)
        {
            const real64 fx = (real64)px / (real64)kPhases;
            const size_t at = (size_t)py * fRowStep + (size_t)px * fColStep;
            real32* w = fWeightsFloat->Buffer_real32() + at;

            real32 sum = 0.0f;
            for (uint32 r = 0; r < width; r++)
            {
                const real64 wy = kernel.Evaluate((real64)r - (real64)fRadius + 1.0 - fy);
                for (uint32 c = 0; c < width; c++)
                {
                    const real64 wx = kernel.Evaluate((real64)c - (real64)fRadius + 1.0 - fx);
                    w[r * width + c] = (real32)(wx * wy);
                    sum += w[r * width + c];
                }
            }
            if (sum != 0.0f)
                for (uint32 j = 0; j < taps; j++)
                    w[j] /= sum;

            if (taps)
            {
                const uint32 row = fRadius - (fy < 0.5 ? 1 : 0);
                const uint32 col = fRadius - (fx < 0.5 ? 1 : 0);
                QuantiseRow(w, fWeightsInt16->Buffer_int16() + at, taps, row * width + col);
            }
        }
    }
}

// ---------------------------------------------------------------------------

namespace {

int32 TileLimit(real64 scale)
{
    // The default maximum tile, scaled so a destination tile reads about a
    // default tile of source.
    const real64 scaled = Pin_real64(0.0, 256.0 * scale, 256.0);
    return Max_int32(8, Min_int32(256, Round_int32(scaled)));
}

} // namespace

dng_resample_task::dng_resample_task(const dng_image& srcImage, dng_image& dstImage,
                                     const dng_rect& srcBounds, const dng_rect& dstBounds,
                                     const dng_resample_function& kernel)
    : dng_filter_task("dng_resample_task", srcImage, dstImage), fSrcBounds(srcBounds),
      fDstBounds(dstBounds), fKernel(kernel)
{
    const uint32 srcH = srcBounds.H();
    const uint32 srcW = srcBounds.W();
    fRowScale = srcH ? (real64)dstBounds.H() / (real64)srcH : 0.0;
    fColScale = srcW ? (real64)dstBounds.W() / (real64)srcW : 0.0;

    const bool small = srcImage.PixelSize() <= 2 && dstImage.PixelSize() <= 2 &&
                       srcImage.PixelRange() == dstImage.PixelRange();
    fSrcPixelType = small ? ttShort : ttFloat;
    fDstPixelType = fSrcPixelType;

    fUnitCell = dng_point(8, 8);
    fMaxTileSize = dng_point(TileLimit(fRowScale), TileLimit(fColScale));
}

dng_resample_task::~dng_resample_task() = default;

void dng_resample_task::Start(uint32 threadCount, const dng_rect& dstArea,
                              const dng_point& tileSize, dng_memory_allocator* allocator,
                              dng_abort_sniffer* sniffer)
{
    dng_memory_allocator& alloc = allocator ? *allocator : gDefaultDNGMemoryAllocator;

    if (threadCount > kMaxAreaTaskThreads)
        ThrowProgramError("Too many threads for dng_resample_task");

    fRowCoords.Initialize(fSrcBounds.t, fDstBounds.t, fSrcBounds.H(), fDstBounds.H(), alloc);
    fColCoords.Initialize(fSrcBounds.l, fDstBounds.l, fSrcBounds.W(), fDstBounds.W(), alloc);
    fWeightsV.Initialize(fRowScale, fKernel, alloc);
    fWeightsH.Initialize(fColScale, fKernel, alloc);

    const int32 rows = SafeAdd(Round_int32(tileSize.v / fRowScale),
                               SafeAdd(ConvertUint32ToInt32(fWeightsV.Width()), 2));
    const int32 cols = SafeAdd(Round_int32(tileSize.h / fColScale),
                               SafeAdd(ConvertUint32ToInt32(fWeightsH.Width()), 2));
    fSourceTileSize = dng_point(rows, cols);

    const char* const kBufferError = "Arithmetic overflow computing buffer size.";
    const uint32 rowBytes = CheckedProduct(RoundUp8((uint32)Max_int32(cols, 0), kBufferError),
                                           4, 1, kBufferError);
    const uint32 coordBytes =
        CheckedProduct(RoundUp8((uint32)Max_int32(tileSize.h, 0), kBufferError), 4, 1,
                       kBufferError);
    for (uint32 index = 0; index < threadCount; index++)
    {
        fRowBuffer[index].reset();
        fRowBuffer[index].reset(alloc.Allocate(rowBytes));
        std::memset(fRowBuffer[index]->Buffer(), 0, rowBytes);
        fTileCoords[index].reset();
        fTileCoords[index].reset(alloc.Allocate(coordBytes));
    }

    dng_filter_task::Start(threadCount, dstArea, tileSize, allocator, sniffer);
}

dng_rect dng_resample_task::SrcArea(const dng_rect& dstArea)
{
    const int32 radiusV = ConvertUint32ToInt32(fWeightsV.Radius());
    const int32 radiusH = ConvertUint32ToInt32(fWeightsH.Radius());
    const int32 widthV = ConvertUint32ToInt32(fWeightsV.Width());
    const int32 widthH = ConvertUint32ToInt32(fWeightsH.Width());

    const int32 top = SafeInt32Sub(SafeAdd(fRowCoords.Coords(dstArea.t)[0] >> 7, 1), radiusV);
    const int32 left = SafeInt32Sub(SafeAdd(fColCoords.Coords(dstArea.l)[0] >> 7, 1), radiusH);
    const int32 bottom = SafeAdd(
        SafeInt32Sub(SafeAdd(fRowCoords.Coords(SafeInt32Sub(dstArea.b, 1))[0] >> 7, 1), radiusV),
        widthV);
    const int32 right = SafeAdd(
        SafeInt32Sub(SafeAdd(fColCoords.Coords(SafeInt32Sub(dstArea.r, 1))[0] >> 7, 1), radiusH),
        widthH);
    return dng_rect(top, left, bottom, right);
}

dng_point dng_resample_task::SrcTileSize(const dng_point&)
{
    return fSourceTileSize;
}

void dng_resample_task::ProcessArea(uint32 threadIndex, dng_pixel_buffer& srcBuffer,
                                    dng_pixel_buffer& dstBuffer)
{
    const dng_rect& srcArea = srcBuffer.fArea;
    const dng_rect& dstArea = dstBuffer.fArea;
    const uint32 srcCols = srcArea.W();
    const uint32 dstCols = dstArea.W();

    const int32 radiusV = (int32)fWeightsV.Radius();
    const uint32 widthV = fWeightsV.Width();
    const uint32 widthH = fWeightsH.Width();

    // Column positions relative to this tile's row buffer: the first tap of
    // column x lies at index (coord >> 7) + 1 - radiusH - srcArea.l, which
    // is the shifted coordinate's integer part; the phase is unchanged.
    const int32 base = (srcArea.l + (int32)fWeightsH.Radius() - 1) * 128;
    int32* coords = fTileCoords[threadIndex]->Buffer_int32();
    const int32* colCoords = fColCoords.Coords(dstArea.l);
    for (uint32 x = 0; x < dstCols; x++)
        coords[x] = colCoords[x] - base;

    const uint32 planes = Min_uint32(srcBuffer.fPlanes, dstBuffer.fPlanes);
    const bool int16Path = fDstPixelType == ttShort;
    const uint32 pixelRange = fDstImage.PixelRange();

    for (int32 row = dstArea.t; row < dstArea.b; row++)
    {
        const int32 c = fRowCoords.Coords(row)[0];
        const int32 firstRow = (c >> 7) + 1 - radiusV;
        const uint32 phase = (uint32)(c & 127);

        for (uint32 p = 0; p < planes; p++)
        {
            if (int16Path)
            {
                uint16* rowBuffer = fRowBuffer[threadIndex]->Buffer_uint16();
                gDNGSuite.ResampleVertical16(
                    srcBuffer.ConstPixel_uint16(firstRow, srcArea.l, srcBuffer.fPlane + p),
                    rowBuffer, srcCols, srcBuffer.fRowStep, fWeightsV.Weights16(phase), widthV,
                    pixelRange);
                gDNGSuite.ResampleHorizontal16(
                    rowBuffer, dstBuffer.DirtyPixel_uint16(row, dstArea.l, dstBuffer.fPlane + p),
                    dstCols, coords, fWeightsH.Weights16(0), widthH, fWeightsH.Step(),
                    pixelRange);
            }
            else
            {
                real32* rowBuffer = fRowBuffer[threadIndex]->Buffer_real32();
                gDNGSuite.ResampleVertical32(
                    srcBuffer.ConstPixel_real32(firstRow, srcArea.l, srcBuffer.fPlane + p),
                    rowBuffer, srcCols, srcBuffer.fRowStep, fWeightsV.Weights32(phase), widthV);
                gDNGSuite.ResampleHorizontal32(
                    rowBuffer, dstBuffer.DirtyPixel_real32(row, dstArea.l, dstBuffer.fPlane + p),
                    dstCols, coords, fWeightsH.Weights32(0), widthH, fWeightsH.Step());
            }
        }
    }
}

// ---------------------------------------------------------------------------

void ResampleImageWithKernel(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                             const dng_rect& srcBounds, const dng_rect& dstBounds,
                             const dng_resample_function& kernel)
{
    dng_resample_task task(srcImage, dstImage, srcBounds, dstBounds, kernel);
    host.RunAreaTask(task, dstBounds, nullptr);
}
