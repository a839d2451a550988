#include "dng/dng_vignette_opcode.h"

#include <cmath>

#include "dng/dng_1d_table.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_reference.h"
#include "dng/dng_stream.h"

namespace
{

constexpr uint32 kPixelType16 = 3;
constexpr uint32 kPixelTypeFloat = 11;
constexpr uint32 kParameterBytes = 56;
constexpr uint32 kTableSteps = 4096;
constexpr uint32 kGainEntries = 65537;

bool InUnitRange(real64 x)
{
    return x >= 0.0 && x <= 1.0;
}

// Rounds half away from zero into 64 bits; geometry of absurd images that
// does not fit is refused.
int64 RoundInt64(real64 x)
{
    if (!(std::fabs(x) < 9.0e18))
        ThrowOverflow("Overflow in vignette geometry");
    return (int64)(x > 0.0 ? x + 0.5 : x - 0.5);
}

} // namespace

dng_vignette_radial_params::dng_vignette_radial_params()
    : fCoefficients(kNumTerms, 0.0), fCenter(0.5, 0.5)
{
}

dng_vignette_radial_params::dng_vignette_radial_params(const std::vector<real64>& coefficients,
                                                       const dng_point_real64& center)
    : fCoefficients(coefficients), fCenter(center)
{
}

bool dng_vignette_radial_params::IsValid() const
{
    return fCoefficients.size() == kNumTerms && InUnitRange(fCenter.v) && InUnitRange(fCenter.h);
}

// ---------------------------------------------------------------------------

dng_vignette_radial_function::dng_vignette_radial_function(
    const dng_vignette_radial_params& params)
    : fParams(params)
{
}

real64 dng_vignette_radial_function::Evaluate(real64 x) const
{
    const std::vector<real64>& k = fParams.fCoefficients;
    if (k.size() != dng_vignette_radial_params::kNumTerms)
        ThrowProgramError("Bad number of vignette opcode coefficients.");
    real64 sum = k[4];
    for (int32 index = 3; index >= 0; --index)
        sum = k[index] + x * sum;
    return 1.0 + x * sum;
}

// ---------------------------------------------------------------------------

dng_opcode_FixVignetteRadial::dng_opcode_FixVignetteRadial(
    const dng_vignette_radial_params& params, uint32 flags)
    : dng_inplace_opcode(dngOpcode_FixVignetteRadial, kOpcodeVersion_1_3, flags), fParams(params)
{
    if (!fParams.IsValid())
        ThrowBadFormat();
}

dng_opcode_FixVignetteRadial::dng_opcode_FixVignetteRadial(dng_stream& stream)
    : dng_inplace_opcode(dngOpcode_FixVignetteRadial, stream, "FixVignetteRadial")
{
    if (stream.Get_uint32() != kParameterBytes)
        ThrowBadFormat();

    for (uint32 index = 0; index < dng_vignette_radial_params::kNumTerms; ++index)
        fParams.fCoefficients[index] = stream.Get_real64();
    fParams.fCenter.h = stream.Get_real64();
    fParams.fCenter.v = stream.Get_real64();

    if (!fParams.IsValid())
        ThrowBadFormat();
}

dng_opcode_FixVignetteRadial::~dng_opcode_FixVignetteRadial()
{
    for (uint32 index = kMaxAreaTaskThreads; index-- > 0;)
        fThreadMasks[index].reset();
}

bool dng_opcode_FixVignetteRadial::DoesNothing() const
{
    for (real64 k : fParams.fCoefficients)
        if (k != 0.0)
            return false;
    return true;
}

bool dng_opcode_FixVignetteRadial::SuitsNegative(const dng_opcode_negative_state&) const
{
    return fParams.IsValid();
}

void dng_opcode_FixVignetteRadial::WriteParameters(dng_stream& stream)
{
    if (fParams.fCoefficients.size() != dng_vignette_radial_params::kNumTerms)
        ThrowProgramError("Bad number of vignette opcode coefficients.");
    stream.Put_uint32(kParameterBytes);
    for (real64 k : fParams.fCoefficients)
        stream.Put_real64(k);
    stream.Put_real64(fParams.fCenter.h);
    stream.Put_real64(fParams.fCenter.v);
}

uint32 dng_opcode_FixVignetteRadial::WorkPixelType(uint32)
{
    return kPixelTypeFloat;
}

dng_vignette_radial_params dng_opcode_FixVignetteRadial::RadialParams(
    const dng_opcode_negative_state&) const
{
    return fParams;
}

void dng_opcode_FixVignetteRadial::BuildGainTable(dng_memory_allocator& allocator,
                                                  const dng_vignette_radial_params& params)
{
    const dng_vignette_radial_function function(params);
    dng_1d_table table(kTableSteps);
    table.Initialize(allocator, function, false);

    const real64 maxGain = Max_real64(table.Interpolate(0.0f), table.Interpolate(1.0f));

    // As many fractional bits as the largest gain leaves room for.
    int32 bits = 15;
    while (bits >= 0 && !(maxGain * (real64)(1u << bits) <= 65535.0))
        --bits;
    if (bits < 0)
        ThrowBadFormat();

    fGainIndexBits = 16;
    fGainFractionBits = (uint32)bits;

    std::unique_ptr<dng_memory_block> lut(allocator.Allocate(kGainEntries * 2));
    uint16* entries = lut->Buffer_uint16();
    const real32* samples = table.Table();
    const real64 scale = (real64)(1u << fGainFractionBits);

    for (uint32 index = 0; index < kGainEntries; ++index)
    {
        const real32 x = (real32)index * (1.0f / 65536.0f) * (real32)kTableSteps;
        const int32 k = (int32)x;
        if (k < 0 || k > (int32)kTableSteps)
            ThrowBadFormat("Index out of range.");
        const real32 f = x - (real32)k;
        const real32 g = (1.0f - f) * samples[k] + f * samples[k + 1];
        const uint32 value = Floor_uint32(Max_real64(0.0, g * scale + 0.5));
        if (value > 0xFFFF)
            ThrowProgramError("Overflow in unsigned integer conversion");
        entries[index] = (uint16)value;
    }

    fGainLUT = std::move(lut);
}

void dng_opcode_FixVignetteRadial::Prepare(dng_opcode_negative_state& negative,
                                           uint32 threadCount, const dng_point& tileSize,
                                           const dng_rect& imageBounds, uint32 imagePlanes,
                                           uint32 bufferPixelType,
                                           dng_memory_allocator& allocator)
{
    if (bufferPixelType != kPixelTypeFloat)
        ThrowBadFormat();
    if (imagePlanes < 1 || imagePlanes > 4)
        ThrowProgramError();
    if (threadCount > kMaxAreaTaskThreads)
        ThrowProgramError("Too many threads for dng_opcode_FixVignetteRadial");

    fPlaneCount = imagePlanes;

    const dng_vignette_radial_params params = RadialParams(negative);

    const real64 top = imageBounds.t;
    const real64 left = imageBounds.l;
    const real64 bottom = imageBounds.b;
    const real64 right = imageBounds.r;
    const real64 cv = top + (bottom - top) * params.fCenter.v;
    const real64 ch = left + (right - left) * params.fCenter.h;

    const real64 aspect = (negative.fDefaultScaleV.As_real64() / negative.fRawToFullScaleV) /
                          (negative.fDefaultScaleH.As_real64() / negative.fRawToFullScaleH);
    if (!(aspect > 0.0) || !std::isfinite(aspect))
        ThrowBadFormat();

    const real64 radius = std::hypot(aspect * Max_real64(std::fabs(cv - top), std::fabs(cv - bottom)),
                                     Max_real64(std::fabs(ch - left), std::fabs(ch - right)));

    const real64 one = 4294967296.0;
    fRadiusStepH = RoundInt64(one / radius);
    fRadiusStepV = RoundInt64(aspect * one / radius);
    fRadiusOriginH = RoundInt64(-ch * one / radius) + (fRadiusStepH >> 1);
    fRadiusOriginV = RoundInt64(-aspect * cv * one / radius) + (fRadiusStepV >> 1);

    if (!fGainLUT)
        BuildGainTable(allocator, params);

    for (uint32 index = 0; index < kMaxAreaTaskThreads; ++index)
        fThreadMasks[index].reset();

    const uint32 maskBytes = ComputeBufferSize(kPixelType16, tileSize, fPlaneCount, true);
    for (uint32 index = 0; index < threadCount; ++index)
        fThreadMasks[index].reset(allocator.Allocate(maskBytes));
}

void dng_opcode_FixVignetteRadial::ProcessArea(dng_opcode_negative_state& negative,
                                               uint32 threadIndex, dng_pixel_buffer& buffer,
                                               const dng_rect& dstArea, const dng_rect&)
{
    dng_pixel_buffer mask(dstArea, 0, fPlaneCount, kPixelType16, pc_row_interleaved_padded,
                          fThreadMasks[threadIndex]->Buffer());

    const uint32 rows = dstArea.H();
    const uint32 cols = dstArea.W();

    gDNGSuite.MakeRadialMask16(mask.DirtyPixel_uint16(dstArea.t, dstArea.l, 0), rows, cols,
                               mask.fRowStep, fRadiusStepH * dstArea.l + fRadiusOriginH,
                               fRadiusStepV * dstArea.t + fRadiusOriginV, fRadiusStepH,
                               fRadiusStepV, fGainIndexBits, fGainLUT->Buffer_uint16());

    const uint16 black = Stage() == 1 ? 0 : negative.fStage3BlackLevel;

    gDNGSuite.MultiplyByMask32(buffer.DirtyPixel_real32(dstArea.t, dstArea.l, 0),
                               mask.ConstPixel_uint16(dstArea.t, dstArea.l, 0), rows, cols,
                               fPlaneCount, buffer.fRowStep, buffer.fPlaneStep, mask.fRowStep,
                               fGainFractionBits, black);
}
