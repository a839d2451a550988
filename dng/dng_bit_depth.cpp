#include "dng/dng_bit_depth.h"

#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_loop_order.h"

namespace {

inline uint32 BitsOf(real32 v)
{
    uint32 bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

inline real32 FloatOf(uint32 bits)
{
    real32 v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Float32 bit patterns of the thresholds (magnitudes).
constexpr uint32 kInfBits = 0x7F800000u;
constexpr uint32 kTwoPowMinus25 = 0x33000000u; // half: below rounds to zero
constexpr uint32 kTwoPowMinus14 = 0x38800000u; // half: smallest normal
constexpr uint32 kTwoPow16 = 0x47800000u;      // half: first value out of range
constexpr uint32 kHalfMaxBits = 0x477FE000u;   // 65504
constexpr uint32 kTwoPowMinus62 = 0x20800000u; // 24-bit: smallest normal
constexpr uint32 kTwoPow64 = 0x5F800000u;      // 24-bit: first value out of range
constexpr uint32 k24MaxBits = 0x5F7FFF80u;     // (2 - 2^-16) * 2^63

} // namespace

real32 LimitFloatToHalf(real32 v)
{
    const uint32 bits = BitsOf(v);
    const uint32 sign = bits & 0x80000000u;
    const uint32 mag = bits & 0x7FFFFFFFu;

    if (mag > kInfBits)
        return 0.0f;
    if (mag < kTwoPowMinus25)
        return FloatOf(sign);
    if (mag < kTwoPowMinus14)
    {
        // Half subnormals: a whole number of 2^-24, rounded on the dropped
        // bits like the normal range.
        const uint32 exponent = mag >> 23;
        const uint32 mantissa = (mag & 0x007FFFFFu) | 0x00800000u;
        const uint32 shift = 126 - exponent; // 14 .. 24
        const uint32 units = (mantissa + (1u << (shift - 1))) >> shift;
        return FloatOf(BitsOf((real32)units * 0x1p-24f) | sign);
    }
    uint32 rounded = (mag + 0x1000u) & ~0x1FFFu;
    if (rounded >= kTwoPow16)
        rounded = kHalfMaxBits;
    return FloatOf(rounded | sign);
}

real32 LimitFloatTo24(real32 v)
{
    const uint32 bits = BitsOf(v);
    const uint32 sign = bits & 0x80000000u;
    const uint32 mag = bits & 0x7FFFFFFFu;

    if (mag > kInfBits)
        return 0.0f;
    if (mag >= kTwoPow64)
        return FloatOf(k24MaxBits | sign);
    if (mag >= kTwoPowMinus62)
        return FloatOf((mag & ~0x7Fu) | sign);

    // Subnormal range of the 24-bit format: floor(|v| * 2^78) * 2^-78.
    const uint32 exponent = mag >> 23;
    const uint32 shift = 72 - exponent; // 8 for the largest, more below
    if (shift >= 24)
        return FloatOf(sign);
    const uint32 mantissa = (mag & 0x007FFFFFu) | (exponent ? 0x00800000u : 0u);
    const uint32 units = mantissa >> shift;
    return FloatOf(BitsOf((real32)units * 0x1p-78f) | sign);
}

template <SIMDType simd>
dng_limit_float_depth_task<simd>::dng_limit_float_depth_task(const dng_image& srcImage,
                                                             dng_image& dstImage,
                                                             uint32 bitDepth, real32 scale)
    : dng_area_task("dng_limit_float_depth_task"),
      fSrcImage(srcImage),
      fDstImage(dstImage),
      fBitDepth(bitDepth),
      fScale(scale)
{
}

template <SIMDType simd>
dng_limit_float_depth_task<simd>::~dng_limit_float_depth_task() = default;

template <SIMDType simd>
dng_rect dng_limit_float_depth_task<simd>::RepeatingTile1() const
{
    return fSrcImage.RepeatingTile();
}

template <SIMDType simd>
dng_rect dng_limit_float_depth_task<simd>::RepeatingTile2() const
{
    return fDstImage.RepeatingTile();
}

template <SIMDType simd>
void dng_limit_float_depth_task<simd>::Process(uint32 threadIndex, const dng_rect& tile,
                                               dng_abort_sniffer* sniffer)
{
    dng_const_tile_buffer srcBuffer(fSrcImage, tile);
    dng_dirty_tile_buffer dstBuffer(fDstImage, tile);

    uint32 count0 = tile.H();
    uint32 count1 = tile.W();
    uint32 count2 = fDstImage.Planes();
    if (count0 == 0 || count1 == 0 || count2 == 0)
        return;

    const void* sVoid = srcBuffer.ConstPixel(tile.t, tile.l, 0);
    void* dVoid = dstBuffer.DirtyPixel(tile.t, tile.l, 0);
    int32 sStep0 = srcBuffer.fRowStep;
    int32 sStep1 = srcBuffer.fColStep;
    int32 sStep2 = srcBuffer.fPlaneStep;
    int32 dStep0 = dstBuffer.fRowStep;
    int32 dStep1 = dstBuffer.fColStep;
    int32 dStep2 = dstBuffer.fPlaneStep;

    OptimizeOrder(sVoid, dVoid, 4, 4, count0, count1, count2, sStep0, sStep1, sStep2, dStep0,
                  dStep1, dStep2);

    const real32* sPtr = (const real32*)sVoid;
    real32* dPtr = (real32*)dVoid;
    const real32 scale = fScale;
    const bool blockCopy = scale == 1.0f && sStep2 == 1 && dStep2 == 1;
    const bool sameMemory = sPtr == dPtr && sStep0 == dStep0 && sStep1 == dStep1;

    ptrdiff_t sOff0 = 0;
    ptrdiff_t dOff0 = 0;
    for (uint32 i0 = 0; i0 < count0; i0++, sOff0 += sStep0, dOff0 += dStep0)
    {
        ptrdiff_t sOff1 = sOff0;
        ptrdiff_t dOff1 = dOff0;
        for (uint32 i1 = 0; i1 < count1; i1++, sOff1 += sStep1, dOff1 += dStep1)
        {
            real32* d = dPtr + dOff1;
            if (blockCopy)
            {
                if (!sameMemory)
                    std::memmove(d, sPtr + sOff1, count2 * sizeof(real32));
            }
            else
            {
                const real32* s = sPtr + sOff1;
                for (uint32 i2 = 0; i2 < count2; i2++)
                    d[(ptrdiff_t)i2 * dStep2] = s[(ptrdiff_t)i2 * sStep2] * scale;
            }

            if (fBitDepth == 16)
            {
                for (uint32 i2 = 0; i2 < count2; i2++)
                    d[(ptrdiff_t)i2 * dStep2] = LimitFloatToHalf(d[(ptrdiff_t)i2 * dStep2]);
            }
            else if (fBitDepth == 24)
            {
                for (uint32 i2 = 0; i2 < count2; i2++)
                    d[(ptrdiff_t)i2 * dStep2] = LimitFloatTo24(d[(ptrdiff_t)i2 * dStep2]);
            }
        }
    }
}

template class dng_limit_float_depth_task<kSIMDScalar>;

void LimitFloatBitDepth(dng_host& host, const dng_image& srcImage, dng_image& dstImage,
                        uint32 bitDepth, real32 scale)
{
    // The task reads the source as float32 over the destination's tiles;
    // anything else would read past the source's samples.
    const uint32 kFloat = 11;
    if (srcImage.PixelType() != kFloat || dstImage.PixelType() != kFloat ||
        srcImage.Planes() != dstImage.Planes() ||
        (srcImage.Bounds() & dstImage.Bounds()) != dstImage.Bounds())
    {
        ThrowProgramError("Mismatched src and dst in LimitFloatBitDepth");
    }

    dng_limit_float_depth_task<kSIMDScalar> task(srcImage, dstImage, bitDepth, scale);
    host.RunAreaTask(task, dstImage.Bounds());
}
