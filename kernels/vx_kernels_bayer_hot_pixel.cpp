// Portable 16-bit Bayer mosaic kernels: hot pixels and row gains.

#include "kernels/vx_kernels_bayer_hot_pixel.h"

#include <algorithm>
#include <cstring>

namespace {

int32 Median9(int32 p[9])
{
    std::nth_element(p, p + 4, p + 9);
    return p[4];
}

// Sum of the third and fourth smallest of six.
int32 MiddlePairSum6(int32 p[6])
{
    // Six values: sort fully with a small insertion sort; the window is tiny.
    for (int i = 1; i < 6; i++)
    {
        const int32 v = p[i];
        int j = i;
        for (; j > 0 && p[j - 1] > v; j--)
            p[j] = p[j - 1];
        p[j] = v;
    }
    return p[2] + p[3];
}

inline uint16 ApplyGain(uint16 v, uint32 gain, uint32 half, uint32 shift, bool clip)
{
    const uint32 r = ((uint32)v * gain + half) >> shift;
    return clip ? (uint16)std::min<uint32>(r, 65535u) : (uint16)r;
}

} // namespace

void RefBayerHotPixel16(const uint16* sPtr0, const uint16* sPtr1, const uint16* sPtr2,
                        const uint16* sPtr3, const uint16* sPtr4, uint16* dPtr, uint32 count,
                        int32 phase, uint16 bright, uint16 dark)
{
    if (count == 0)
        return;
    std::memcpy(dPtr, sPtr2, (size_t)count * sizeof(uint16));

    const uint16* rows[5] = {sPtr0, sPtr1, sPtr2, sPtr3, sPtr4};
    const int32 A = bright;
    const int32 B = dark;

    for (uint32 k = 0; k < count; k++)
    {
        auto R = [&](int dy, int dx) -> int32 { return rows[dy + 2][(ptrdiff_t)k + dx]; };
        const int32 c = R(0, 0);

        int32 n8[8];
        int32 n4[4];
        if ((((uint32)phase + k) & 1) != 0)
        {
            n4[0] = R(-1, -1); n4[1] = R(-1, 1); n4[2] = R(1, -1); n4[3] = R(1, 1);
            n8[0] = n4[0]; n8[1] = n4[1]; n8[2] = n4[2]; n8[3] = n4[3];
            n8[4] = R(-2, 0); n8[5] = R(0, -2); n8[6] = R(0, 2); n8[7] = R(2, 0);
        }
        else
        {
            n4[0] = R(0, -2); n4[1] = R(0, 2); n4[2] = R(-2, 0); n4[3] = R(2, 0);
            n8[0] = n4[0]; n8[1] = n4[1]; n8[2] = n4[2]; n8[3] = n4[3];
            n8[4] = R(-2, -2); n8[5] = R(-2, 2); n8[6] = R(2, -2); n8[7] = R(2, 2);
        }

        int32 lo8 = n8[0];
        int32 hi8 = n8[0];
        for (int i = 1; i < 8; i++)
        {
            lo8 = std::min(lo8, n8[i]);
            hi8 = std::max(hi8, n8[i]);
        }

        const bool brightCandidate = c > A && hi8 < c - A;
        const bool darkCandidate = lo8 > c + B;
        if (!brightCandidate && !darkCandidate)
            continue;

        int32 nine[9] = {c, n8[0], n8[1], n8[2], n8[3], n8[4], n8[5], n8[6], n8[7]};
        const int32 m1 = Median9(nine);

        int32 vert[6] = {R(-1, -2), R(-1, 0), R(-1, 2), R(1, -2), R(1, 0), R(1, 2)};
        int32 horz[6] = {R(-2, -1), R(0, -1), R(2, -1), R(-2, 1), R(0, 1), R(2, 1)};
        const int32 s2 = MiddlePairSum6(vert);
        const int32 s3 = MiddlePairSum6(horz);
        const int32 s4 = R(0, -1) + R(0, 1) + R(-1, 0) + R(1, 0);
        // What the direct neighbours would sum to at their local medians,
        // kept even so halves stay exact.
        const int32 e = ((((s3 + 1) & ~1) + s2 + 1) & 0x7FFFE);
        const int32 q = (3 * (c - m1) + 2) >> 2;

        if (brightCandidate && s4 - e < q)
            dPtr[k] = (uint16)std::max(std::max(n4[0], n4[1]), std::max(n4[2], n4[3]));
        else if (darkCandidate && e - s4 < -q)
            dPtr[k] = (uint16)std::min(std::min(n4[0], n4[1]), std::min(n4[2], n4[3]));
    }
}

void RefBayerRowGain16(uint16* dPtr, uint32 gainEven, uint32 gainOdd, uint32 count, uint32 shift,
                       bool clip)
{
    const uint32 half = 1u << (shift - 1);
    for (uint32 i = 0; i < count; i++)
        dPtr[i] = ApplyGain(dPtr[i], (i & 1) ? gainOdd : gainEven, half, shift, clip);
}

void RefBayerRowPairGain16(uint16* dPtr0, uint16* dPtr1, uint32 gain0, uint32 gain1, uint32 count,
                           uint32 shift, uint8 clip)
{
    const uint32 half = 1u << (shift - 1);
    for (uint32 i = 0; i < count; i++)
    {
        dPtr0[i] = ApplyGain(dPtr0[i], gain0, half, shift, clip != 0);
        dPtr1[i] = ApplyGain(dPtr1[i], gain1, half, shift, clip != 0);
    }
}
