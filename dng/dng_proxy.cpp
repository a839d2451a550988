#include "dng/dng_proxy.h"

#include <algorithm>
#include <cmath>

#include "dng/dng_1d_table.h"
#include "dng/dng_dither.h"
#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_image.h"
#include "dng/dng_pixel_buffer.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_tag_types.h"

namespace
{

// 2^(1/3), evaluated once (a function-local static is initialised exactly
// once even when several workers reach it together).
real64 CubeRootOfTwo()
{
    static const real64 value = std::cbrt(2.0);
    return value;
}

} // namespace

// ---------------------------------------------------------------------------

real64 dng_base_proxy_curve::EncodeOutputReferred(real64 x) const
{
    return (std::sqrt(960.0 * x + 1.0) - 1.0) / 30.0;
}

real64 dng_base_proxy_curve::SolveCubic(real64 x, real64 k, real64 k108)
{
    // Cardano's formula for the one real root of (1 - k) e^3 + k e - x = 0.
    const real64 b = CubeRootOfTwo();
    const real64 a = 27.0 * (1.0 - k) * (1.0 - k) * x;
    const real64 u = std::cbrt(std::sqrt(a * a + k108) + a);
    const real64 e = u / (3.0 * b * (1.0 - k)) - b * k / u;
    return std::clamp(e, 0.0, 1.0);
}

real64 dng_jxl_proxy_curve::EncodeSceneReferred(real64 x) const
{
    return SolveCubic(x, 1.0 / 16.0, 0.021725893020629883);
}

real64 dng_jpeg_proxy_curve::EncodeSceneReferred(real64 x) const
{
    return SolveCubic(x, 1.0 / 128.0, 0.000050300824113946874);
}

// ---------------------------------------------------------------------------

dng_gamma_encode_proxy::dng_gamma_encode_proxy(real64 lower, real64 upper, bool isSceneReferred,
                                               real64 srcBlack, real64 dstBlackFraction,
                                               const dng_base_proxy_curve& curve)
    : fLower(lower), fUpper(upper), fIsSceneReferred(isSceneReferred), fSrcBlack(srcBlack),
      fDstBlackFraction(dstBlackFraction), fCurve(curve)
{
}

real64 dng_gamma_encode_proxy::Evaluate(real64 x) const
{
    if (fIsSceneReferred)
    {
        if (fSrcBlack > fLower)
        {
            // Values below the source black are noise around zero: they are
            // encoded symmetrically and land below the raised output black.
            const real64 y = std::clamp((x - fSrcBlack) / (fUpper - fSrcBlack), -1.0, 1.0);
            const real64 t =
                y >= 0.0 ? fCurve.EncodeSceneReferred(y) : -fCurve.EncodeSceneReferred(-y);
            return std::clamp((1.0 - fDstBlackFraction) * t + fDstBlackFraction, 0.0, 1.0);
        }
        return fCurve.EncodeSceneReferred(std::clamp((x - fLower) / (fUpper - fLower), 0.0, 1.0));
    }
    return fCurve.EncodeOutputReferred(std::clamp((x - fLower) / (fUpper - fLower), 0.0, 1.0));
}

// ---------------------------------------------------------------------------

dng_encode_proxy_task::dng_encode_proxy_task(dng_host& host, const dng_image& srcImage,
                                             dng_image& dstImage, const real64* lower,
                                             const real64* upper, real64 srcBlack, real64 dstMax,
                                             bool isSceneReferred, const real64* dstBlack,
                                             const dng_base_proxy_curve& curve)
    : dng_area_task("dng_encode_proxy_task"), fSrcImage(srcImage), fDstImage(dstImage)
{
    const uint32 planes = srcImage.Planes();
    if (planes > kMaxPlanes)
        ThrowProgramError("Too many planes in dng_encode_proxy_task");

    for (uint32 p = 0; p < planes; ++p)
    {
        fTable16[p].reset(host.Allocate(65536 * sizeof(uint16)));
        uint16* table = static_cast<uint16*>(fTable16[p]->Buffer());

        const dng_gamma_encode_proxy encode(lower[p], upper[p], isSceneReferred, srcBlack,
                                            dstBlack[p] / dstMax, curve);
        dng_1d_table coarse(4096);
        coarse.Initialize(host.Allocator(), encode, false);
        coarse.Expand16(table);

        // The curve bends hardest around the black point, where the
        // interpolated table is least exact; recompute that stretch.
        const int64 z = (int64)Floor_uint32(srcBlack * 65535.0 + 0.5);
        const int64 first = std::max<int64>(0, z - 1024);
        const int64 last = std::min<int64>(65536, z + 1024);
        for (int64 j = first; j < last; ++j)
        {
            const int32 v = Round_int32(encode.Evaluate((real64)j * (1.0 / 65535.0)) * 65535.0);
            table[j] = (uint16)std::clamp<int32>(v, 0, 65535);
        }
    }
}

dng_rect dng_encode_proxy_task::RepeatingTile1() const
{
    return fSrcImage.RepeatingTile();
}

dng_rect dng_encode_proxy_task::RepeatingTile2() const
{
    return fDstImage.RepeatingTile();
}

const uint16* dng_encode_proxy_task::Table(uint32 plane) const
{
    if (plane >= kMaxPlanes || !fTable16[plane])
        ThrowProgramError("Bad plane in dng_encode_proxy_task::Table");
    return static_cast<const uint16*>(fTable16[plane]->Buffer());
}

void dng_encode_proxy_task::Process(uint32, const dng_rect& tile, dng_abort_sniffer*)
{
    const dng_const_tile_buffer src(fSrcImage, tile);
    dng_dirty_tile_buffer dst(fDstImage, tile);

    const uint32 planes = fSrcImage.Planes();
    const bool wide = dst.fPixelSize == 2;
    const uint16* noise = dng_dither::Get().NoiseBuffer16();

    for (uint32 p = 0; p < planes; ++p)
    {
        const uint16* table = static_cast<const uint16*>(fTable16[p]->Buffer());
        for (int32 row = tile.t; row < tile.b; ++row)
        {
            const uint16* s = src.ConstPixel_uint16(row, tile.l, p);
            if (wide)
            {
                uint16* d = dst.DirtyPixel_uint16(row, tile.l, p);
                for (int32 col = tile.l; col < tile.r; ++col)
                {
                    *d = table[*s];
                    s += src.fColStep;
                    d += dst.fColStep;
                }
            }
            else
            {
                uint8* d = dst.DirtyPixel_uint8(row, tile.l, p);
                const uint16* noiseRow =
                    noise + (uint32)(row & (int32)dng_dither::kRNGMask) * dng_dither::kRNGSize;
                for (int32 col = tile.l; col < tile.r; ++col)
                {
                    const uint32 dither = noiseRow[(uint32)col & dng_dither::kRNGMask];
                    *d = (uint8)(((uint32)table[*s] * 255u + dither) >> 16);
                    s += src.fColStep;
                    d += dst.fColStep;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------

dng_lossy_mosaic_task::dng_lossy_mosaic_task(const dng_image& srcImage, dng_image& dstImage,
                                             int32 top, int32 left)
    : dng_area_task("dng_lossy_mosaic_task"), fSrcImage(srcImage), fDstImage(dstImage),
      fTop(top), fLeft(left)
{
    fMaxThreads = kMaxThreads;
    fMaxTileSize = dng_point(512, 512);
}

dng_rect dng_lossy_mosaic_task::RepeatingTile1() const
{
    return fDstImage.RepeatingTile();
}

void dng_lossy_mosaic_task::Start(uint32 threadCount, const dng_rect&, const dng_point& tileSize,
                                  dng_memory_allocator* allocator, dng_abort_sniffer*)
{
    const uint32 bytes = SafeUnsignedMult((uint32)tileSize.v, (uint32)tileSize.h,
                                          fDstImage.PixelSize());
    dng_memory_allocator& alloc = allocator ? *allocator : gDefaultDNGMemoryAllocator;
    for (uint32 i = 0; i < threadCount && i < kMaxThreads; ++i)
        fBuffer[i].reset(alloc.Allocate(bytes));
}

void dng_lossy_mosaic_task::Process(uint32 threadIndex, const dng_rect& tile, dng_abort_sniffer*)
{
    // Read in source coordinates so the edge rule sees the raw's border,
    // then move the buffer back into the padded image's coordinates.
    const dng_rect srcArea = tile - dng_point(fTop, fLeft);
    dng_pixel_buffer buffer(srcArea, 0, 1, fDstImage.PixelType(), pc_interleaved,
                            fBuffer[threadIndex]->Buffer());
    fSrcImage.Get(buffer, edge_repeat, 2, 2);
    buffer.fArea = tile;
    fDstImage.Put(buffer);
}
