#include "dng/dng_rgb_table.h"

#include <cmath>
#include <cstring>

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

dng_rgb_table::dng_rgb_table() : dng_big_table(&dng_rgb_table_cache::Get())
{
}

dng_rgb_table::dng_rgb_table(const dng_rgb_table& other)
    : dng_big_table(other),
      fPrimaries(other.fPrimaries),
      fGamma(other.fGamma),
      fGamutProcessing(other.fGamutProcessing),
      fMinAmount(other.fMinAmount),
      fMaxAmount(other.fMaxAmount),
      fAmount(other.fAmount),
      fDimensions(other.fDimensions),
      fDivisions(other.fDivisions),
      fSamples(other.fSamples),
      fMonochrome(other.fMonochrome),
      fFlags(other.fFlags)
{
}

dng_rgb_table& dng_rgb_table::operator=(const dng_rgb_table& other)
{
    if (this == &other)
        return *this;
    dng_big_table::operator=(other);
    fPrimaries = other.fPrimaries;
    fGamma = other.fGamma;
    fGamutProcessing = other.fGamutProcessing;
    fMinAmount = other.fMinAmount;
    fMaxAmount = other.fMaxAmount;
    fAmount = other.fAmount;
    fDimensions = other.fDimensions;
    fDivisions = other.fDivisions;
    fSamples = other.fSamples;
    fMonochrome = other.fMonochrome;
    fFlags = other.fFlags;
    return *this;
}

dng_rgb_table::~dng_rgb_table() = default;

bool dng_rgb_table::IsValid() const
{
    if (IsMissing() || fDimensions == kDimensions_None)
        return false;
    return fAmount > 0.0 ||
           (fPrimaries != kPrimaries_ProPhoto && fGamutProcessing != kGamutProcessing_Extend);
}

void dng_rgb_table::SetFlags(uint32 flags)
{
    fFlags = flags;
    RecomputeFingerprint();
}

void dng_rgb_table::ComputeNominal(uint32 divisions, uint16* nominal)
{
    if (divisions < 2 || divisions > kMaxDivisions1D)
        ThrowProgramError("rgb table nominal divisions");
    for (uint32 i = 0; i < divisions; ++i)
        nominal[i] = (uint16)((i * 65535u + divisions / 2) / (divisions - 1));
    // With two divisions the rounding term alone reaches a whole step, which
    // would put the ends at 1 and 65536 (wrapping to 0); the ends are fixed.
    nominal[0] = 0;
    nominal[divisions - 1] = 65535;
}

void dng_rgb_table::ComputeMonochrome()
{
    fMonochrome = false;
    if (!(fPrimaries == kPrimaries_ProPhoto || fGamutProcessing == kGamutProcessing_Clip))
        return;
    if (fDimensions != kDimensions_3D || !fSamples.Buffer())
        return;
    const uint16* s = SampleData();
    const uint32 count = fSamples.LogicalSize() / 8;
    for (uint32 i = 0; i < count; ++i, s += 4)
    {
        if (s[0] != s[1] || s[1] != s[2])
            return;
    }
    fMonochrome = true;
}

void dng_rgb_table::Set(uint32 dimensions, uint32 divisions, const dng_ref_counted_block& samples)
{
    const uint64 size = samples.LogicalSize();
    if (dimensions == kDimensions_3D)
    {
        if (divisions < 2 || divisions > kMaxDivisions3D)
            Throw_dng_error(dng_error_unknown, "Bad 3D divisions");
        if (size != (uint64)divisions * divisions * divisions * 8)
            Throw_dng_error(dng_error_unknown, "Bad 3D sample count");
    }
    else if (dimensions == kDimensions_1D)
    {
        if (divisions < 2 || divisions > kMaxDivisions1D)
            Throw_dng_error(dng_error_unknown, "Bad 1D divisions");
        if (size != (uint64)divisions * 8)
            Throw_dng_error(dng_error_unknown, "Bad 1D sample count");
    }
    else
    {
        Throw_dng_error(dng_error_unknown, "Bad dimensions");
    }

    fDimensions = dimensions;
    fDivisions = divisions;
    fSamples = samples;
    ComputeMonochrome();
    RecomputeFingerprint();
}

void dng_rgb_table::Reset()
{
    *this = dng_rgb_table();
}

void dng_rgb_table::SetPrimaries(uint32 primaries)
{
    fPrimaries = primaries;
    ComputeMonochrome();
    RecomputeFingerprint();
}

void dng_rgb_table::SetGamma(uint32 gamma)
{
    fGamma = gamma;
    RecomputeFingerprint();
}

void dng_rgb_table::SetGamutProcessing(uint32 gamutProcessing)
{
    fGamutProcessing = gamutProcessing;
    ComputeMonochrome();
    RecomputeFingerprint();
}

void dng_rgb_table::PutStream(dng_stream& stream, bool) const
{
    if (!IsValid())
        Throw_dng_error(dng_error_unknown, "Invalid RGB Table");

    stream.Put_uint32(kBigTableKind_RGBTable);
    stream.Put_uint32(1);
    stream.Put_uint32(fDimensions);
    stream.Put_uint32(fDivisions);

    uint16 nominal[kMaxDivisions1D];
    ComputeNominal(fDivisions, nominal);

    const uint16* s = SampleData();
    if (fDimensions == kDimensions_1D)
    {
        for (uint32 i = 0; i < fDivisions; ++i, s += 4)
        {
            stream.Put_uint16((uint16)(s[0] - nominal[i]));
            stream.Put_uint16((uint16)(s[1] - nominal[i]));
            stream.Put_uint16((uint16)(s[2] - nominal[i]));
        }
    }
    else
    {
        for (uint32 i = 0; i < fDivisions; ++i)
            for (uint32 j = 0; j < fDivisions; ++j)
                for (uint32 k = 0; k < fDivisions; ++k, s += 4)
                {
                    stream.Put_uint16((uint16)(s[0] - nominal[i]));
                    stream.Put_uint16((uint16)(s[1] - nominal[j]));
                    stream.Put_uint16((uint16)(s[2] - nominal[k]));
                }
    }

    stream.Put_uint32(fPrimaries);
    stream.Put_uint32(fGamma);
    stream.Put_uint32(fGamutProcessing);
    stream.Put_real64(fMinAmount);
    stream.Put_real64(fMaxAmount);
    if (fFlags != 0)
        stream.Put_uint32(fFlags);
}

bool dng_rgb_table::GetStream(dng_stream& stream)
{
    if (stream.Get_uint32() != kBigTableKind_RGBTable)
        return false;
    if (stream.Get_uint32() != 1)
        Throw_dng_error(dng_error_bad_format, "Unknown RGB table version");

    const uint32 dimensions = stream.Get_uint32();
    const uint32 divisions = stream.Get_uint32();
    uint32 count = 0;
    if (dimensions == kDimensions_3D)
    {
        if (divisions < 2 || divisions > kMaxDivisions3D_InBinary)
            Throw_dng_error(dng_error_bad_format, "Invalid 3D divisions");
        count = divisions * divisions * divisions;
    }
    else if (dimensions == kDimensions_1D)
    {
        if (divisions < 2 || divisions > kMaxDivisions1D)
            Throw_dng_error(dng_error_bad_format, "Invalid 1D divisions");
        count = divisions;
    }
    else
    {
        Throw_dng_error(dng_error_bad_format, "Invalid dimensions");
    }

    // Every stored sample takes 6 bytes; refusing a short stream up front
    // keeps a truncated form from allocating and filling the lattice.
    if (stream.Length() - stream.Position() < (uint64)count * 6)
        Throw_dng_error(dng_error_end_of_file);

    uint16 nominal[kMaxDivisions1D];
    ComputeNominal(divisions, nominal);

    dng_ref_counted_block samples(SafeUnsignedMult(count, 8u));
    uint16* s = static_cast<uint16*>(samples.Buffer());
    if (dimensions == kDimensions_1D)
    {
        for (uint32 i = 0; i < divisions; ++i, s += 4)
        {
            s[0] = (uint16)(stream.Get_uint16() + nominal[i]);
            s[1] = (uint16)(stream.Get_uint16() + nominal[i]);
            s[2] = (uint16)(stream.Get_uint16() + nominal[i]);
            s[3] = 0;
        }
    }
    else
    {
        for (uint32 i = 0; i < divisions; ++i)
            for (uint32 j = 0; j < divisions; ++j)
                for (uint32 k = 0; k < divisions; ++k, s += 4)
                {
                    s[0] = (uint16)(stream.Get_uint16() + nominal[i]);
                    s[1] = (uint16)(stream.Get_uint16() + nominal[j]);
                    s[2] = (uint16)(stream.Get_uint16() + nominal[k]);
                    s[3] = 0;
                }
    }

    const uint32 primaries = stream.Get_uint32();
    if (primaries >= kPrimaries_Count)
        Throw_dng_error(dng_error_bad_format, "Unknown RGB table primaries");
    const uint32 gamma = stream.Get_uint32();
    if (gamma >= kGamma_Count)
        Throw_dng_error(dng_error_bad_format, "Unknown RGB table gamma");
    const uint32 gamut = stream.Get_uint32();
    if (gamut >= kGamutProcessing_Count)
        Throw_dng_error(dng_error_bad_format, "Unknown RGB table gamut processing option");
    const real64 minAmount = stream.Get_real64();
    const real64 maxAmount = stream.Get_real64();
    // NaN amounts are refused too: they would make every strength invalid.
    if (!(minAmount >= 0.0 && minAmount <= 1.0) || !(maxAmount >= 1.0))
        Throw_dng_error(dng_error_bad_format, "Invalid min/max amount for RGB table");

    uint32 flags = 0;
    if (stream.Position() + 4 <= stream.Length())
        flags = stream.Get_uint32();

    fDimensions = dimensions;
    fDivisions = divisions;
    fSamples = samples;
    fPrimaries = primaries;
    fGamma = gamma;
    fGamutProcessing = gamut;
    fMinAmount = minAmount;
    fMaxAmount = maxAmount;
    fFlags = flags;
    ComputeMonochrome();
    return true;
}

// ---------------------------------------------------------------------------

dng_rgb_table_cache::dng_rgb_table_cache() : dng_big_table_cache(kBigTableKind_RGBTable)
{
}

dng_rgb_table_cache::~dng_rgb_table_cache() = default;

dng_rgb_table_cache& dng_rgb_table_cache::Get()
{
    static dng_rgb_table_cache cache;
    return cache;
}

void dng_rgb_table_cache::ClearAll(dng_lock_mutex& lock)
{
    dng_big_table_cache::ClearAll(lock);
    fContent.clear();
}

void dng_rgb_table_cache::InsertContent(dng_lock_mutex&, const dng_big_table& base)
{
    const auto& table = static_cast<const dng_rgb_table&>(base);
    fContent.emplace(table.Fingerprint(),
                     content{table.fDimensions, table.fDivisions, table.fSamples,
                             table.fPrimaries, table.fGamma, table.fGamutProcessing,
                             table.fMinAmount, table.fMaxAmount, table.fMonochrome,
                             table.fFlags});
}

void dng_rgb_table_cache::RemoveContent(dng_lock_mutex&, const dng_fingerprint& fingerprint)
{
    fContent.erase(fingerprint);
}

void dng_rgb_table_cache::ExtractContent(dng_lock_mutex&, const dng_fingerprint& fingerprint,
                                         dng_big_table& base)
{
    auto it = fContent.find(fingerprint);
    if (it == fContent.end())
        ThrowProgramError("rgb table cache content missing");
    auto& table = static_cast<dng_rgb_table&>(base);
    const content& c = it->second;
    table.fDimensions = c.fDimensions;
    table.fDivisions = c.fDivisions;
    table.fSamples = c.fSamples;
    table.fPrimaries = c.fPrimaries;
    table.fGamma = c.fGamma;
    table.fGamutProcessing = c.fGamutProcessing;
    table.fMinAmount = c.fMinAmount;
    table.fMaxAmount = c.fMaxAmount;
    table.fMonochrome = c.fMonochrome;
    table.fFlags = c.fFlags;
}

// ---------------------------------------------------------------------------

dng_rgb_to_rgb_1d_function::dng_rgb_to_rgb_1d_function(const dng_rgb_table& table,
                                                       uint32 channel)
    : fTable(table), fChannel(channel)
{
    if (table.Dimensions() != dng_rgb_table::kDimensions_1D || channel > 2 ||
        !table.SampleData())
        ThrowProgramError("dng_rgb_to_rgb_1d_function needs a 1-D table");
}

real64 dng_rgb_to_rgb_1d_function::Evaluate(real64 x) const
{
    const uint32 d = fTable.Divisions();
    const real64 y = (real64)(d - 1) * x;
    // Truncation toward zero, clamped to the segments, so out-of-range
    // inputs extend the first or last segment instead of indexing outside.
    real64 truncated = std::trunc(y);
    if (!(truncated >= 0.0))
        truncated = 0.0;
    if (truncated > (real64)(d - 2))
        truncated = (real64)(d - 2);
    const uint32 i = (uint32)truncated;
    const real64 f = y - (real64)i;
    const uint16* s = fTable.SampleData();
    const real64 v =
        ((real64)s[i * 4 + fChannel] * (1.0 - f) + (real64)s[(i + 1) * 4 + fChannel] * f) / 65535.0;
    return x + (v - x) * fTable.fAmount;
}
