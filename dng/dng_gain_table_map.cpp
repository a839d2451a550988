#include "dng/dng_gain_table_map.h"

#include <cmath>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_host.h"
#include "dng/dng_md5.h"
#include "dng/dng_memory.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

namespace
{

constexpr real32 kMinGain = 1.0f / 4096.0f; // 2^-12
constexpr real32 kMaxGain = 4096.0f;

uint32 BytesPerEntry(uint32 dataType)
{
    switch (dataType)
    {
        case dng_gain_table_map::kDataType_UInt8:
            return 1;
        case dng_gain_table_map::kDataType_UInt16:
        case dng_gain_table_map::kDataType_Float16:
            return 2;
        default:
            return 4;
    }
}

uint32 FloatBits(real32 x)
{
    uint32 bits;
    std::memcpy(&bits, &x, 4);
    return bits;
}

} // namespace

uint16 DNG_FloatToHalf_RoundHalfUp(real32 value)
{
    const uint32 bits = FloatBits(value);
    const uint32 sign = (bits >> 16) & 0x8000;
    int32 e = (int32)((bits >> 23) & 0xFF);
    uint32 m = bits & 0x7FFFFF;

    if (e == 255)
        return (uint16)(sign | 0x7C00 | (m >> 13));
    if (e >= 113)
    {
        if (bits & 0x1000)
        {
            if (m < 0x7FE000)
                m += 0x2000;
            else
            {
                m = 0;
                ++e;
            }
        }
        const int32 he = e - 112;
        if (he > 30)
            return (uint16)(sign | 0x7C00);
        return (uint16)(sign | ((uint32)he << 10) | (m >> 13));
    }
    if (e >= 102)
    {
        uint32 mm = (m | 0x800000) >> (113 - e);
        if (mm & 0x1000)
            mm += 0x2000;
        return (uint16)(sign | (mm >> 13));
    }
    return (uint16)sign;
}

real32 DNG_HalfToFloat_Exact(uint16 half)
{
    const uint32 sign = (uint32)(half & 0x8000) << 16;
    const uint32 e = (half >> 10) & 0x1F;
    uint32 m = half & 0x3FF;
    uint32 bits;
    if (e == 0)
    {
        if (m == 0)
            bits = sign;
        else
        {
            // Normalise the subnormal into a float exponent.
            int32 exponent = 113;
            while (!(m & 0x400))
            {
                m <<= 1;
                --exponent;
            }
            m &= 0x3FF;
            bits = sign | ((uint32)exponent << 23) | (m << 13);
        }
    }
    else if (e == 31)
    {
        bits = sign | 0x7F800000 | (m << 13);
    }
    else
    {
        bits = sign | ((e + 112) << 23) | (m << 13);
    }
    real32 result;
    std::memcpy(&result, &bits, 4);
    return result;
}

// ---------------------------------------------------------------------------

dng_gain_table_map::dng_gain_table_map(dng_memory_allocator& allocator, const dng_point& points,
                                       const dng_point_real64& spacing,
                                       const dng_point_real64& origin, uint32 numTablePoints,
                                       const real32 weights[5], uint32 dataType, real32 gamma,
                                       real32 gainMin, real32 gainMax)
    : fPoints(points),
      fSpacing(spacing),
      fOrigin(origin),
      fNumTablePoints(numTablePoints),
      fRowStep(0),
      fColStep(numTablePoints),
      fSampleCount(0),
      fDataType(dataType),
      fGamma(gamma),
      fGainMin(gainMin),
      fGainMax(gainMax)
{
    if (dataType > kDataType_Float32)
        Throw_dng_error(dng_error_unknown, "Unsupported DataType");
    if (!(gamma >= 0.125f && gamma <= 8.0f))
        Throw_dng_error(dng_error_unknown, "Gamma out of range");
    if (!(gainMin >= kMinGain))
        Throw_dng_error(dng_error_unknown, "GainMin out of range");
    if (!(gainMax <= kMaxGain))
        Throw_dng_error(dng_error_unknown, "GainMax out of range");
    if (points.v <= 0 || points.h <= 0 || numTablePoints == 0)
        Throw_dng_error(dng_error_bad_format);

    fRowStep = SafeUnsignedMult(numTablePoints, (uint32)points.h);
    fSampleCount = SafeUnsignedMult(fRowStep, (uint32)points.v);
    if (fSampleCount >= kMaxSampleCount)
        Throw_dng_error(dng_error_bad_format, "too many points in gain table map");

    std::memcpy(fMapInputWeights, weights, sizeof fMapInputWeights);
    fBuffer.reset(allocator.Allocate(fSampleCount * 4));
    std::memset(fBuffer->Buffer(), 0, fSampleCount * 4);
}

dng_gain_table_map::~dng_gain_table_map() = default;

real32* dng_gain_table_map::Table()
{
    if (!fBuffer)
        Throw_dng_error(dng_error_unknown, "fBuffer");
    return fBuffer->Buffer_real32();
}

const real32* dng_gain_table_map::Table() const
{
    if (!fBuffer)
        Throw_dng_error(dng_error_unknown, "fBuffer");
    return fBuffer->Buffer_real32();
}

uint32 dng_gain_table_map::EncodedDataSize() const
{
    return SafeUnsignedMult((uint32)fPoints.v, (uint32)fPoints.h, fNumTablePoints,
                            BytesPerEntry(fDataType));
}

bool dng_gain_table_map::FitsVersion1() const
{
    return fGamma == 1.0f && fDataType == kDataType_Float32;
}

void dng_gain_table_map::PutStream(dng_stream& stream, bool version2) const
{
    stream.Put_uint32((uint32)fPoints.v);
    stream.Put_uint32((uint32)fPoints.h);
    stream.Put_real64(fSpacing.v);
    stream.Put_real64(fSpacing.h);
    stream.Put_real64(fOrigin.v);
    stream.Put_real64(fOrigin.h);
    stream.Put_uint32(fNumTablePoints);
    for (real32 w : fMapInputWeights)
        stream.Put_real32(w);

    uint32 entryBytes = 4;
    uint32 dataType = kDataType_Float32;
    if (version2 || !FitsVersion1())
    {
        stream.Put_uint32(fDataType);
        stream.Put_real32(fGamma);
        stream.Put_real32(fGainMin);
        stream.Put_real32(fGainMax);
        dataType = fDataType;
        entryBytes = BytesPerEntry(fDataType);
    }

    const uint32 payload = SafeUnsignedMult((uint32)fPoints.v, (uint32)fPoints.h, fNumTablePoints,
                                            entryBytes);
    if (fEncodedData && fEncodedData->LogicalSize() == payload)
    {
        // Kept entries hold values, not file bytes, so the digest and any
        // re-write follow the target stream's byte order.
        if (entryBytes == 2)
        {
            const uint16* kept = fEncodedData->Buffer_uint16();
            for (uint32 i = 0; i < payload / 2; ++i)
                stream.Put_uint16(kept[i]);
        }
        else
        {
            stream.Put(fEncodedData->Buffer(), payload);
        }
        return;
    }
    if (fPoints.v <= 0 || fPoints.h <= 0)
        return;

    const real32* gains = Table();
    for (int32 r = 0; r < fPoints.v; ++r)
    {
        for (int32 c = 0; c < fPoints.h; ++c)
        {
            const real32* cell = gains + (uint32)r * fRowStep + (uint32)c * fColStep;
            if (dataType >= kDataType_Float32)
            {
                for (uint32 k = 0; k < fNumTablePoints; ++k)
                    stream.Put_real32(cell[k]);
                continue;
            }
            if (dataType == kDataType_Float16)
            {
                for (uint32 k = 0; k < fNumTablePoints; ++k)
                    stream.Put_uint16(DNG_FloatToHalf_RoundHalfUp(cell[k]));
                continue;
            }

            if (!(fGainMax >= fGainMin))
                Throw_dng_error(dng_error_unknown, "Expected fGainMax >= fGainMin");
            const bool wide = dataType == kDataType_UInt16;
            if (fGainMax == fGainMin)
            {
                for (uint32 k = 0; k < fNumTablePoints; ++k)
                    wide ? stream.Put_uint16(0) : stream.Put_uint8(0);
                continue;
            }
            const real32 scale = 1.0f / (fGainMax - fGainMin);
            const real32 offset = -fGainMin * scale;
            const real32 top = wide ? 65535.0f : 255.0f;
            for (uint32 k = 0; k < fNumTablePoints; ++k)
            {
                real32 t = cell[k] * scale + offset;
                t = std::isnan(t) ? 1.0f : std::max(std::min(t, 1.0f), 0.0f);
                const real32 u = t * top;
                const uint32 code = (uint32)(int32)(u > 0.0f ? u + 0.5f : u - 0.5f);
                wide ? stream.Put_uint16((uint16)code) : stream.Put_uint8((uint8)code);
            }
        }
    }
}

dng_gain_table_map* dng_gain_table_map::GetStream(dng_host& host, dng_stream& stream,
                                                  bool version2)
{
    dng_point points;
    points.v = (int32)stream.Get_uint32();
    points.h = (int32)stream.Get_uint32();
    dng_point_real64 spacing, origin;
    spacing.v = stream.Get_real64();
    spacing.h = stream.Get_real64();
    origin.v = stream.Get_real64();
    origin.h = stream.Get_real64();
    const uint32 numTablePoints = stream.Get_uint32();
    real32 weights[5];
    for (real32& w : weights)
        w = stream.Get_real32();

    uint32 dataType = kDataType_Float32;
    real32 gamma = 1.0f, gainMin = 1.0f, gainMax = 1.0f;
    if (version2)
    {
        dataType = stream.Get_uint32();
        gamma = stream.Get_real32();
        gainMin = stream.Get_real32();
        gainMax = stream.Get_real32();
        if (!(gamma >= 0.125f && gamma <= 8.0f))
            Throw_dng_error(dng_error_bad_format, "Gamma out of range in ProfileGainTableMap2");
        if (dataType > kDataType_Float32)
            Throw_dng_error(dng_error_bad_format, "Unsupported DataType in ProfileGainTableMap2");
        if (!(gainMin >= kMinGain))
            Throw_dng_error(dng_error_bad_format, "GainMin out of range in ProfileGainTableMap2");
        if (!(gainMax <= kMaxGain))
            Throw_dng_error(dng_error_bad_format, "GainMax out of range in ProfileGainTableMap2");
    }

    if (points.v == 1)
    {
        spacing.v = 1.0;
        origin.v = 0.0;
    }
    if (points.h == 1)
    {
        spacing.h = 1.0;
        origin.h = 0.0;
    }
    if (points.v <= 0 || points.h <= 0 || !(spacing.v > 0.0) || !(spacing.h > 0.0) ||
        numTablePoints == 0)
        Throw_dng_error(dng_error_bad_format);

    std::unique_ptr<dng_gain_table_map> map(new dng_gain_table_map(
        host.Allocator(), points, spacing, origin, numTablePoints, weights, dataType, gamma,
        gainMin, gainMax));

    const uint32 entryBytes = BytesPerEntry(dataType);
    // The stream must hold every entry before anything is allocated for them.
    if (stream.Length() - std::min(stream.Position(), stream.Length()) <
        (uint64)map->fSampleCount * entryBytes)
        Throw_dng_error(dng_error_end_of_file);

    uint8* encoded = nullptr;
    if (dataType != kDataType_Float32)
    {
        map->fEncodedData.reset(host.Allocate(map->EncodedDataSize()));
        encoded = map->fEncodedData->Buffer_uint8();
    }

    real32* gains = map->Table();
    const real32 range = gainMax - gainMin;
    for (uint32 i = 0; i < map->fSampleCount; ++i)
    {
        real32 g;
        switch (dataType)
        {
            case kDataType_Float32:
                g = stream.Get_real32();
                break;
            case kDataType_Float16:
            {
                const uint16 h = stream.Get_uint16();
                std::memcpy(encoded + i * 2, &h, 2);
                if ((h & 0x7C00) == 0x7C00)
                    Throw_dng_error(dng_error_bad_format,
                                    "Invalid ProfileGainTableMap entry value");
                g = DNG_HalfToFloat_Exact(h);
                break;
            }
            case kDataType_UInt16:
            {
                const uint16 v = stream.Get_uint16();
                std::memcpy(encoded + i * 2, &v, 2);
                g = (real32)v * (1.0f / 65535.0f) * range + gainMin;
                break;
            }
            default:
            {
                const uint8 v = stream.Get_uint8();
                encoded[i] = v;
                g = (real32)v * (1.0f / 255.0f) * range + gainMin;
                break;
            }
        }
        if (std::isnan(g))
            Throw_dng_error(dng_error_bad_format, "Invalid ProfileGainTableMap entry value");
        if (g < kMinGain || g > kMaxGain)
            Throw_dng_error(dng_error_bad_format, "ProfileGainTableMap entry value out of range");
        gains[i] = g;
    }
    return map.release();
}

void dng_gain_table_map::ComputeFingerprint() const
{
    if (!fDigest.IsNull())
        return;
    dng_md5_printer_le_stream printer;
    PutStream(printer, false);
    printer.Flush();
    fDigest = printer.Result();
}

const dng_fingerprint& dng_gain_table_map::GetFingerprint() const
{
    ComputeFingerprint();
    return fDigest;
}

void dng_gain_table_map::AddDigest(dng_md5_printer& printer) const
{
    if (FitsVersion1())
        printer.Process("ProfileGainTableMap", 19);
    else
        printer.Process("ProfileGainTableMap2", 20);
    printer.Process(GetFingerprint().data, dng_fingerprint::kDNGFingerprintSize);
}
