// The radial vignette opcode (ID 3): brightens the image towards its corners
// by 1 + k0 r^2 + k1 r^4 + k2 r^6 + k3 r^8 + k4 r^10, r being the distance
// from an optical centre normalised so that the farthest corner is at 1
// (pixel aspect ratio included). The polynomial becomes a 65,537-entry
// 16-bit gain table once; per tile a gain mask is built through the pixel
// suite and multiplied in, so no polynomial is evaluated per pixel.
//
// Threads: Prepare once on the applying thread; ProcessArea on workers, each
// writing only the mask buffer of its thread index.

#pragma once

#include <memory>
#include <vector>

#include "dng/dng_1d_function.h"
#include "dng/dng_opcodes.h"

/// Coefficients k0..k4 (exactly five) and the optical centre as fractions
/// of the image height (v) and width (h), each within 0..1.
class dng_vignette_radial_params
{
  public:
    static constexpr uint32 kNumTerms = 5;

    /// Five zero coefficients, centre (0.5, 0.5).
    dng_vignette_radial_params();
    dng_vignette_radial_params(const std::vector<real64>& coefficients,
                               const dng_point_real64& center);

    /// Five coefficients and a centre within 0..1.
    bool IsValid() const;

    std::vector<real64> fCoefficients;
    dng_point_real64 fCenter;
};

/// The gain polynomial as a function of the squared normalised radius.
class dng_vignette_radial_function : public dng_1d_function
{
  public:
    explicit dng_vignette_radial_function(const dng_vignette_radial_params& params);

    /// 1 + x (k0 + x (k1 + x (k2 + x (k3 + x k4)))). 100000 "Bad number of
    /// vignette opcode coefficients." unless there are five.
    real64 Evaluate(real64 x) const override;

  private:
    dng_vignette_radial_params fParams;
};

class dng_opcode_FixVignetteRadial : public dng_inplace_opcode
{
  public:
    /// 100006 for parameters that are not valid.
    dng_opcode_FixVignetteRadial(const dng_vignette_radial_params& params, uint32 flags);
    /// Byte count (56), k0..k4, centre h, centre v; 100006 for another count
    /// or a centre outside 0..1.
    explicit dng_opcode_FixVignetteRadial(dng_stream& stream);
    ~dng_opcode_FixVignetteRadial() override;

    const dng_vignette_radial_params& Params() const { return fParams; }

    /// Fixed-point geometry and table precision set by the last Prepare.
    int64 RadiusStepH() const { return fRadiusStepH; }
    int64 RadiusStepV() const { return fRadiusStepV; }
    int64 RadiusOriginH() const { return fRadiusOriginH; }
    int64 RadiusOriginV() const { return fRadiusOriginV; }
    uint32 GainFractionBits() const { return fGainFractionBits; }
    /// The 65,537-entry gain table, or null before the first Prepare.
    const uint16* GainTable() const { return fGainLUT ? fGainLUT->Buffer_uint16() : nullptr; }

    /// True when every coefficient is 0.
    bool DoesNothing() const override;
    /// Five coefficients and a centre within 0..1.
    bool SuitsNegative(const dng_opcode_negative_state& negative) const override;
    /// 100000 "Bad number of vignette opcode coefficients." unless five.
    void WriteParameters(dng_stream& stream) override;
    /// Always 11 (float).
    uint32 WorkPixelType(uint32 imagePixelType) override;
    /// 100006 for a non-float buffer, 100000 for planes outside 1..4, 100006
    /// when the largest gain cannot be held in 16 bits.
    void Prepare(dng_opcode_negative_state& negative, uint32 threadCount,
                 const dng_point& tileSize, const dng_rect& imageBounds, uint32 imagePlanes,
                 uint32 bufferPixelType, dng_memory_allocator& allocator) override;
    void ProcessArea(dng_opcode_negative_state& negative, uint32 threadIndex,
                     dng_pixel_buffer& buffer, const dng_rect& dstArea,
                     const dng_rect& imageBounds) override;

    /// The parameters to use for a negative. Base: the stored ones.
    virtual dng_vignette_radial_params RadialParams(const dng_opcode_negative_state& negative) const;

  private:
    void BuildGainTable(dng_memory_allocator& allocator, const dng_vignette_radial_params& params);

    dng_vignette_radial_params fParams;
    uint32 fPlaneCount = 1;
    int64 fRadiusOriginH = 0;
    int64 fRadiusOriginV = 0;
    int64 fRadiusStepH = 0;
    int64 fRadiusStepV = 0;
    uint32 fGainIndexBits = 16;
    uint32 fGainFractionBits = 0;
    std::unique_ptr<dng_memory_block> fGainLUT;
    std::unique_ptr<dng_memory_block> fThreadMasks[kMaxAreaTaskThreads];
};
