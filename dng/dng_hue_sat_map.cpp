#include "dng/dng_hue_sat_map.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "dng/dng_exceptions.h"
#include "dng/dng_md5.h"
#include "dng/dng_safe_arithmetic.h"

namespace
{

std::atomic<uint64> gHueSatMapFingerprintCounter{0};

void AppendReal64LE(dng_md5_printer& printer, real64 x)
{
    uint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    printer.ProcessUInt64(bits);
}

bool SameDivisions(const dng_hue_sat_map& a, const dng_hue_sat_map& b)
{
    return a.HueDivisions() == b.HueDivisions() && a.SatDivisions() == b.SatDivisions() &&
           a.ValDivisions() == b.ValDivisions();
}

} // namespace

dng_hue_sat_map::dng_hue_sat_map(const dng_hue_sat_map& other)
{
    *this = other;
}

dng_hue_sat_map& dng_hue_sat_map::operator=(const dng_hue_sat_map& other)
{
    if (this == &other)
        return *this;
    if (other.IsValid())
    {
        fHueDivisions = other.fHueDivisions;
        fSatDivisions = other.fSatDivisions;
        fValDivisions = other.fValDivisions;
        fHueStep = other.fHueStep;
        fValStep = other.fValStep;
        fRuntimeFingerprint = other.fRuntimeFingerprint;
        fDeltas = other.fDeltas;
    }
    else
    {
        MakeEmpty();
    }
    return *this;
}

dng_hue_sat_map::~dng_hue_sat_map() = default;

void dng_hue_sat_map::MakeEmpty()
{
    fHueDivisions = fSatDivisions = fValDivisions = 0;
    fHueStep = fValStep = 0;
    fRuntimeFingerprint.Clear();
    fDeltas.Clear();
}

bool dng_hue_sat_map::IsValid() const
{
    return fHueDivisions >= 1 && fSatDivisions >= 2 && fValDivisions >= 1 &&
           fDeltas.Buffer() != nullptr;
}

void dng_hue_sat_map::SetDivisions(uint32 hueDivisions, uint32 satDivisions, uint32 valDivisions)
{
    if (valDivisions == 0)
        valDivisions = 1;
    if (hueDivisions == fHueDivisions && satDivisions == fSatDivisions &&
        valDivisions == fValDivisions)
        return;

    // Sizes and the new block are settled before any field changes: a failed
    // call must leave the counts describing the block that is still there.
    const uint32 valStep = SafeUnsignedMult(hueDivisions, satDivisions);
    const uint32 bytes =
        SafeUnsignedMult(SafeUnsignedMult(valDivisions, valStep), (uint32)sizeof(HueSatDelta));
    dng_ref_counted_block deltas;
    deltas.Allocate(bytes);
    if (bytes)
        std::memset(deltas.Buffer(), 0, bytes);

    fDeltas = deltas;
    fHueDivisions = hueDivisions;
    fSatDivisions = satDivisions;
    fValDivisions = valDivisions;
    fHueStep = satDivisions;
    fValStep = valStep;
    fRuntimeFingerprint.Clear();
}

uint32 dng_hue_sat_map::Index(uint32 hueDiv, uint32 satDiv, uint32 valDiv) const
{
    if (hueDiv >= fHueDivisions || satDiv >= fSatDivisions || valDiv >= fValDivisions ||
        !fDeltas.Buffer())
        Throw_dng_error(dng_error_unknown);
    return valDiv * fValStep + hueDiv * fHueStep + satDiv;
}

void dng_hue_sat_map::GetDelta(uint32 hueDiv, uint32 satDiv, uint32 valDiv,
                               HueSatDelta& delta) const
{
    delta = GetConstDeltas()[Index(hueDiv, satDiv, valDiv)];
}

dng_hue_sat_map::HueSatDelta* dng_hue_sat_map::SafeGetDeltas()
{
    fDeltas.EnsureWriteable();
    return static_cast<HueSatDelta*>(fDeltas.Buffer());
}

void dng_hue_sat_map::SetDelta(uint32 hueDiv, uint32 satDiv, uint32 valDiv,
                               const HueSatDelta& delta)
{
    HueSatDelta* deltas = SafeGetDeltas();
    const uint32 index = Index(hueDiv, satDiv, valDiv);
    deltas[index] = delta;

    // Grey has no hue, so scaling its value would make neutral tones depend
    // on the hue they are looked up at.
    if (satDiv == 0)
    {
        if (!(delta.fValScale == 1.0f))
            deltas[index].fValScale = 1.0f;
    }
    else if (satDiv == 1)
    {
        const uint32 greyIndex = index - 1;
        if (!(deltas[greyIndex].fValScale == 1.0f))
        {
            deltas = SafeGetDeltas();
            deltas[greyIndex].fHueShift = delta.fHueShift;
            deltas[greyIndex].fSatScale = delta.fSatScale;
            deltas[greyIndex].fValScale = 1.0f;
        }
    }
}

void dng_hue_sat_map::RenewFingerprint()
{
    const uint64 n = ++gHueSatMapFingerprintCounter;
    dng_md5_printer_stream printer;
    printer.Put_uint64(n);
    printer.Flush();
    fRuntimeFingerprint = printer.Result();
}

dng_hue_sat_map* dng_hue_sat_map::Interpolate(const dng_hue_sat_map& map1,
                                              const dng_hue_sat_map& map2, real64 weight1)
{
    if (weight1 >= 1.0)
    {
        if (!map1.IsValid())
            Throw_dng_error(dng_error_unknown);
        return new dng_hue_sat_map(map1);
    }
    if (weight1 <= 0.0)
    {
        if (!map2.IsValid())
            Throw_dng_error(dng_error_unknown);
        return new dng_hue_sat_map(map2);
    }
    if (!map1.IsValid() || !map2.IsValid() || !SameDivisions(map1, map2))
        Throw_dng_error(dng_error_unknown);

    auto result = std::make_unique<dng_hue_sat_map>();
    result->SetDivisions(map1.fHueDivisions, map1.fSatDivisions, map1.fValDivisions);

    const real32 w1 = (real32)weight1;
    const real32 w2 = 1.0f - w1;
    const uint32 count = map1.DeltaCount() * 3;
    const real32* a = reinterpret_cast<const real32*>(map1.GetConstDeltas());
    const real32* b = reinterpret_cast<const real32*>(map2.GetConstDeltas());
    real32* d = reinterpret_cast<real32*>(result->SafeGetDeltas());
    for (uint32 i = 0; i < count; ++i)
        d[i] = w1 * a[i] + w2 * b[i];

    dng_md5_printer printer;
    printer.Process("Interpolate", 11);
    printer.Process(map1.fRuntimeFingerprint.data, dng_fingerprint::kDNGFingerprintSize);
    printer.Process(map2.fRuntimeFingerprint.data, dng_fingerprint::kDNGFingerprintSize);
    AppendReal64LE(printer, weight1);
    result->fRuntimeFingerprint = printer.Result();
    return result.release();
}

dng_hue_sat_map* dng_hue_sat_map::Interpolate3(const dng_hue_sat_map& map1,
                                               const dng_hue_sat_map& map2,
                                               const dng_hue_sat_map& map3, real64 weight1,
                                               real64 weight2)
{
    auto requireValid = [](const dng_hue_sat_map& map, const char* message) {
        if (!map.IsValid())
            Throw_dng_error(dng_error_unknown, message);
    };

    if (weight1 >= 1.0)
    {
        requireValid(map1, "map1 is not valid");
        return new dng_hue_sat_map(map1);
    }
    if (weight2 >= 1.0)
    {
        requireValid(map2, "map2 is not valid");
        return new dng_hue_sat_map(map2);
    }
    const real64 weight3 = 1.0 - (weight1 + weight2);
    if (weight3 >= 1.0)
    {
        requireValid(map3, "map3 is not valid");
        return new dng_hue_sat_map(map3);
    }
    if (weight1 < 0.0)
        Throw_dng_error(dng_error_unknown, "Invalid weight1");
    if (weight2 < 0.0)
        Throw_dng_error(dng_error_unknown, "Invalid weight2");
    if (weight3 < 0.0)
        Throw_dng_error(dng_error_unknown, "Invalid weight3");
    requireValid(map1, "map1 is not valid");
    requireValid(map2, "map2 is not valid");
    requireValid(map3, "map3 is not valid");
    if (!SameDivisions(map1, map2) || !SameDivisions(map1, map3))
        Throw_dng_error(dng_error_unknown, "map1, map2, map3 have different sizes");

    auto result = std::make_unique<dng_hue_sat_map>();
    result->SetDivisions(map1.fHueDivisions, map1.fSatDivisions, map1.fValDivisions);

    const real32 w1 = (real32)weight1;
    const real32 w2 = (real32)weight2;
    const real32 w3 = 1.0f - (w1 + w2);
    const uint32 count = map1.DeltaCount() * 3;
    const real32* a = reinterpret_cast<const real32*>(map1.GetConstDeltas());
    const real32* b = reinterpret_cast<const real32*>(map2.GetConstDeltas());
    const real32* c = reinterpret_cast<const real32*>(map3.GetConstDeltas());
    real32* d = reinterpret_cast<real32*>(result->SafeGetDeltas());
    for (uint32 i = 0; i < count; ++i)
        d[i] = w3 * c[i] + (w1 * a[i] + w2 * b[i]);

    dng_md5_printer printer;
    printer.Process("Interpolate3", 12);
    printer.Process(map1.fRuntimeFingerprint.data, dng_fingerprint::kDNGFingerprintSize);
    printer.Process(map2.fRuntimeFingerprint.data, dng_fingerprint::kDNGFingerprintSize);
    printer.Process(map3.fRuntimeFingerprint.data, dng_fingerprint::kDNGFingerprintSize);
    AppendReal64LE(printer, weight1);
    AppendReal64LE(printer, weight2);
    result->fRuntimeFingerprint = printer.Result();
    return result.release();
}
