// Area-copy replacements and row interleaving kernels.

#include "kernels/vx_kernels_area_copy.h"

#include <cstddef>
#include <cstring>

#include "dng/dng_reference.h"
#include "kernels/vx_kernel_suite.h"

void RefInterleave3Planes8(const uint8* a, const uint8* b, const uint8* c, uint8* out, uint32 count)
{
    for (uint32 i = 0; i < count; i++)
    {
        out[3 * (size_t)i] = a[i];
        out[3 * (size_t)i + 1] = b[i];
        out[3 * (size_t)i + 2] = c[i];
    }
}

void RefInterleave3Planes16(const uint16* a, const uint16* b, const uint16* c, uint16* out,
                            uint32 count)
{
    for (uint32 i = 0; i < count; i++)
    {
        out[3 * (size_t)i] = a[i];
        out[3 * (size_t)i + 1] = b[i];
        out[3 * (size_t)i + 2] = c[i];
    }
}

void RefInterleave4Planes16(const uint16* a, const uint16* b, const uint16* c, const uint16* d,
                            uint16* out, uint32 count)
{
    for (uint32 i = 0; i < count; i++)
    {
        out[4 * (size_t)i] = a[i];
        out[4 * (size_t)i + 1] = b[i];
        out[4 * (size_t)i + 2] = c[i];
        out[4 * (size_t)i + 3] = d[i];
    }
}

void RefDeinterleave3Planes8(const uint8* in, uint8* a, uint8* b, uint8* c, uint32 count)
{
    for (uint32 i = 0; i < count; i++)
    {
        a[i] = in[3 * (size_t)i];
        b[i] = in[3 * (size_t)i + 1];
        c[i] = in[3 * (size_t)i + 2];
    }
}

void RefDeinterleave3Planes16(const uint16* in, uint16* a, uint16* b, uint16* c, uint32 count)
{
    for (uint32 i = 0; i < count; i++)
    {
        a[i] = in[3 * (size_t)i];
        b[i] = in[3 * (size_t)i + 1];
        c[i] = in[3 * (size_t)i + 2];
    }
}

namespace
{

// Each pixel's planes are adjacent on both sides: one block copy per pixel.
template <typename T>
void CopyContiguousPixels(const T* sPtr, T* dPtr, uint32 rows, uint32 cols, uint32 planes,
                          int32 sRowStep, int32 sColStep, int32 dRowStep, int32 dColStep)
{
    if (rows == 0 || cols == 0 || planes == 0)
        return;
    const size_t bytes = (size_t)planes * sizeof(T);
    for (uint32 r = 0; r < rows; r++)
    {
        const T* s = sPtr + (ptrdiff_t)r * sRowStep;
        T* d = dPtr + (ptrdiff_t)r * dRowStep;
        if (sColStep == (int32)planes && dColStep == (int32)planes)
        {
            // The whole row is one run on both sides.
            std::memcpy(d, s, bytes * cols);
            continue;
        }
        for (uint32 c = 0; c < cols; c++)
            std::memcpy(d + (ptrdiff_t)c * dColStep, s + (ptrdiff_t)c * sColStep, bytes);
    }
}

inline bool MultipleOf(int32 step, int32 n)
{
    return step % n == 0;
}

// The row kernels want planar rows a whole number of vectors apart
// (kMultiple samples) and at least one vector long. The three channels may
// run along the planes (samples along the columns) or the other way round,
// so the steps come in as "sample" and "channel"; the bool says whether a
// row kernel took the copy.
template <typename T, int32 kMultiple, typename Split, typename Merge>
bool CopyThreeChannelRows(const T* sPtr, T* dPtr, uint32 rows, uint32 samples, uint32 channels,
                          int32 sRowStep, int32 sSampleStep, int32 sChannelStep, int32 dRowStep,
                          int32 dSampleStep, int32 dChannelStep, Split* split, Merge* merge)
{
    if (channels != 3 || samples < (uint32)kMultiple)
        return false;
    if (sSampleStep == 3 && sChannelStep == 1 && dSampleStep == 1 &&
        MultipleOf(dChannelStep, kMultiple))
    {
        for (uint32 r = 0; r < rows; r++)
        {
            T* d = dPtr + (ptrdiff_t)r * dRowStep;
            split(sPtr + (ptrdiff_t)r * sRowStep, d, d + dChannelStep,
                  d + 2 * (ptrdiff_t)dChannelStep, samples);
        }
        return true;
    }
    if (sSampleStep == 1 && MultipleOf(sChannelStep, kMultiple) && dSampleStep == 3 &&
        dChannelStep == 1)
    {
        for (uint32 r = 0; r < rows; r++)
        {
            const T* s = sPtr + (ptrdiff_t)r * sRowStep;
            merge(s, s + sChannelStep, s + 2 * (ptrdiff_t)sChannelStep,
                  dPtr + (ptrdiff_t)r * dRowStep, samples);
        }
        return true;
    }
    return false;
}

// Each layout matches at most one orientation (three channels and at
// least kMultiple samples cannot hold both ways), so the order of the two
// tries does not matter.
template <typename T, int32 kMultiple, typename Split, typename Merge>
bool CopyThreePlaneChange(const T* sPtr, T* dPtr, uint32 rows, uint32 cols, uint32 planes,
                          int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,
                          int32 dColStep, int32 dPlaneStep, Split* split, Merge* merge)
{
    return CopyThreeChannelRows<T, kMultiple>(sPtr, dPtr, rows, cols, planes, sRowStep, sColStep,
                                              sPlaneStep, dRowStep, dColStep, dPlaneStep, split,
                                              merge) ||
           CopyThreeChannelRows<T, kMultiple>(sPtr, dPtr, rows, planes, cols, sRowStep, sPlaneStep,
                                              sColStep, dRowStep, dPlaneStep, dColStep, split,
                                              merge);
}

} // namespace

void CopyArea8Fast(const uint8* sPtr, uint8* dPtr, uint32 rows, uint32 cols, uint32 planes,
                   int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep, int32 dColStep,
                   int32 dPlaneStep)
{
    if (sPlaneStep == 1 && dPlaneStep == 1)
    {
        CopyContiguousPixels(sPtr, dPtr, rows, cols, planes, sRowStep, sColStep, dRowStep,
                             dColStep);
        return;
    }
    if (CopyThreePlaneChange<uint8, 16>(
            sPtr, dPtr, rows, cols, planes, sRowStep, sColStep, sPlaneStep, dRowStep, dColStep,
            dPlaneStep, gVXKernelSuite.Deinterleave3Planes8, gVXKernelSuite.Interleave3Planes8))
        return;
    RefCopyArea8(sPtr, dPtr, rows, cols, planes, sRowStep, sColStep, sPlaneStep, dRowStep, dColStep,
                 dPlaneStep);
}

void CopyArea16Fast(const uint16* sPtr, uint16* dPtr, uint32 rows, uint32 cols, uint32 planes,
                    int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,
                    int32 dColStep, int32 dPlaneStep)
{
    if (sPlaneStep == 1 && dPlaneStep == 1)
    {
        CopyContiguousPixels(sPtr, dPtr, rows, cols, planes, sRowStep, sColStep, dRowStep,
                             dColStep);
        return;
    }
    if (CopyThreePlaneChange<uint16, 8>(
            sPtr, dPtr, rows, cols, planes, sRowStep, sColStep, sPlaneStep, dRowStep, dColStep,
            dPlaneStep, gVXKernelSuite.Deinterleave3Planes16, gVXKernelSuite.Interleave3Planes16))
        return;
    Interleave4Planes16Proc* const merge4 = gVXKernelSuite.Interleave4Planes16;
    if (planes == 4 && cols >= 8 && sColStep == 1 && MultipleOf(sPlaneStep, 8) && dColStep == 4 &&
        dPlaneStep == 1)
    {
        for (uint32 r = 0; r < rows; r++)
        {
            const uint16* s = sPtr + (ptrdiff_t)r * sRowStep;
            merge4(s, s + sPlaneStep, s + 2 * (ptrdiff_t)sPlaneStep, s + 3 * (ptrdiff_t)sPlaneStep,
                   dPtr + (ptrdiff_t)r * dRowStep, cols);
        }
        return;
    }
    if (cols == 4 && planes >= 8 && sPlaneStep == 1 && MultipleOf(sColStep, 8) && dPlaneStep == 4 &&
        dColStep == 1)
    {
        for (uint32 r = 0; r < rows; r++)
        {
            const uint16* s = sPtr + (ptrdiff_t)r * sRowStep;
            merge4(s, s + sColStep, s + 2 * (ptrdiff_t)sColStep, s + 3 * (ptrdiff_t)sColStep,
                   dPtr + (ptrdiff_t)r * dRowStep, planes);
        }
        return;
    }
    RefCopyArea16(sPtr, dPtr, rows, cols, planes, sRowStep, sColStep, sPlaneStep, dRowStep,
                  dColStep, dPlaneStep);
}

void CopyArea32Fast(const uint32* sPtr, uint32* dPtr, uint32 rows, uint32 cols, uint32 planes,
                    int32 sRowStep, int32 sColStep, int32 sPlaneStep, int32 dRowStep,
                    int32 dColStep, int32 dPlaneStep)
{
    if (sPlaneStep == 1 && dPlaneStep == 1)
    {
        CopyContiguousPixels(sPtr, dPtr, rows, cols, planes, sRowStep, sColStep, dRowStep,
                             dColStep);
        return;
    }
    RefCopyArea32(sPtr, dPtr, rows, cols, planes, sRowStep, sColStep, sPlaneStep, dRowStep,
                  dColStep, dPlaneStep);
}
