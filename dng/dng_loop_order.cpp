#include "dng/dng_loop_order.h"

#include <cstddef>
#include <utility>

namespace
{

uint32 AbsStep(int32 step)
{
    return step < 0 ? 0u - (uint32)step : (uint32)step;
}

// Negation without overflow: INT32_MIN maps to itself, which no real buffer
// step can be.
int32 Negate(int32 step)
{
    return (int32)(0u - (uint32)step);
}

struct Loop
{
    uint32 count;
    int32 sStep;
    int32 dStep;
};

} // namespace

void OptimizeOrder(const void*& sPtr, void*& dPtr, uint32 sPixelSize, uint32 dPixelSize,
                   uint32& count0, uint32& count1, uint32& count2, int32& sStep0, int32& sStep1,
                   int32& sStep2, int32& dStep0, int32& dStep1, int32& dStep2)
{
    Loop loop[3] = {{count0, sStep0, dStep0}, {count1, sStep1, dStep1}, {count2, sStep2, dStep2}};

    uint32 sSpan = 0;
    uint32 dSpan = 0;
    for (const Loop& x : loop)
    {
        sSpan += (x.count - 1) * AbsStep(x.sStep);
        dSpan += (x.count - 1) * AbsStep(x.dStep);
    }
    const bool destLeads = dSpan >= sSpan;

    const uint8* s = static_cast<const uint8*>(sPtr);
    uint8* d = static_cast<uint8*>(dPtr);

    for (Loop& x : loop)
    {
        const int32 leadStep = destLeads ? x.dStep : x.sStep;
        if (leadStep < 0)
        {
            // Offsets in 64 bits: the start moves to the last sample the
            // loop used to visit.
            const int64 last = (int64)x.count - 1;
            s += (std::ptrdiff_t)((int64)x.sStep * (int64)sPixelSize * last);
            d += (std::ptrdiff_t)((int64)x.dStep * (int64)dPixelSize * last);
            x.sStep = Negate(x.sStep);
            x.dStep = Negate(x.dStep);
        }
    }

    uint32 key[3];
    for (uint32 k = 0; k < 3; ++k)
        key[k] =
            loop[k].count == 1 ? 0xFFFFFFFFu : (uint32)(destLeads ? loop[k].dStep : loop[k].sStep);

    const uint32 E = key[0], H = key[1], K = key[2];
    uint32 order[3];
    if (E < H)
    {
        if (E >= K)
            order[0] = 1, order[1] = 0, order[2] = 2;
        else if (K < H)
            order[0] = 1, order[1] = 2, order[2] = 0;
        else
            order[0] = 2, order[1] = 1, order[2] = 0;
    }
    else
    {
        if (H >= K)
            order[0] = 0, order[1] = 1, order[2] = 2;
        else if (K < E)
            order[0] = 0, order[1] = 2, order[2] = 1;
        else
            order[0] = 2, order[1] = 0, order[2] = 1;
    }

    Loop x0 = loop[order[0]], x1 = loop[order[1]], x2 = loop[order[2]];

    // Products in 64 bits so a huge count cannot fake a match by wrapping.
    if ((int64)x1.count * x1.sStep == x0.sStep && (int64)x1.count * x1.dStep == x0.dStep)
    {
        x1.count *= x0.count;
        x0.count = 1;
    }
    if ((int64)x2.count * x2.sStep == x1.sStep && (int64)x2.count * x2.dStep == x1.dStep)
    {
        x2.count *= x1.count;
        x1.count = 1;
    }

    sPtr = s;
    dPtr = d;
    count0 = x0.count, sStep0 = x0.sStep, dStep0 = x0.dStep;
    count1 = x1.count, sStep1 = x1.sStep, dStep1 = x1.dStep;
    count2 = x2.count, sStep2 = x2.sStep, dStep2 = x2.dStep;
}

void OptimizeOrder(const void*& sPtr, uint32 sPixelSize, uint32& count0, uint32& count1,
                   uint32& count2, int32& sStep0, int32& sStep1, int32& sStep2)
{
    void* dPtr = const_cast<void*>(sPtr);
    int32 dStep0 = sStep0, dStep1 = sStep1, dStep2 = sStep2;
    OptimizeOrder(sPtr, dPtr, sPixelSize, sPixelSize, count0, count1, count2, sStep0, sStep1,
                  sStep2, dStep0, dStep1, dStep2);
}

void OptimizeOrder(void*& dPtr, uint32 dPixelSize, uint32& count0, uint32& count1, uint32& count2,
                   int32& dStep0, int32& dStep1, int32& dStep2)
{
    const void* sPtr = dPtr;
    int32 sStep0 = dStep0, sStep1 = dStep1, sStep2 = dStep2;
    OptimizeOrder(sPtr, dPtr, dPixelSize, dPixelSize, count0, count1, count2, sStep0, sStep1,
                  sStep2, dStep0, dStep1, dStep2);
}
