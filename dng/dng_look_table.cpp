#include "dng/dng_look_table.h"

#include "dng/dng_exceptions.h"
#include "dng/dng_safe_arithmetic.h"
#include "dng/dng_stream.h"

dng_look_table::dng_look_table() : dng_big_table(&dng_look_table_cache::Get())
{
}

dng_look_table::dng_look_table(const dng_look_table& other)
    : dng_big_table(other),
      fAmount(other.fAmount),
      fMap(other.fMap),
      fEncoding(other.fEncoding),
      fMinAmount(other.fMinAmount),
      fMaxAmount(other.fMaxAmount),
      fMonochrome(other.fMonochrome),
      fFlags(other.fFlags)
{
}

dng_look_table& dng_look_table::operator=(const dng_look_table& other)
{
    if (this == &other)
        return *this;
    dng_big_table::operator=(other);
    fMap = other.fMap;
    fEncoding = other.fEncoding;
    fMinAmount = other.fMinAmount;
    fMaxAmount = other.fMaxAmount;
    fMonochrome = other.fMonochrome;
    fFlags = other.fFlags;
    fAmount = other.fAmount;
    return *this;
}

dng_look_table::~dng_look_table() = default;

bool dng_look_table::IsValid() const
{
    return !IsMissing() && fMap.IsValid();
}

void dng_look_table::SetFlags(uint32 flags)
{
    fFlags = flags;
    RecomputeFingerprint();
}

bool dng_look_table::ComputeMonochrome(const dng_hue_sat_map& map)
{
    const dng_hue_sat_map::HueSatDelta* deltas = map.GetConstDeltas();
    const uint32 count = deltas ? map.DeltaCount() : 0;
    for (uint32 i = 0; i < count; ++i)
    {
        if (!(deltas[i].fSatScale == 0.0f))
            return false;
    }
    return true;
}

void dng_look_table::SetTable(const dng_hue_sat_map& map, uint32 encoding)
{
    fMap = map;
    fEncoding = encoding;
    fMonochrome = ComputeMonochrome(fMap);
    RecomputeFingerprint();
}

void dng_look_table::Reset()
{
    *this = dng_look_table();
}

void dng_look_table::PutStream(dng_stream& stream, bool) const
{
    if (!IsValid())
        Throw_dng_error(dng_error_unknown, "Invalid Look Table");

    const bool defaultAmounts = fMinAmount == 1.0 && fMaxAmount == 1.0;

    stream.Put_uint32(kBigTableKind_LookTable);
    stream.Put_uint32(defaultAmounts ? 1 : 2);

    const uint32 h = fMap.HueDivisions();
    const uint32 s = fMap.SatDivisions();
    const uint32 v = fMap.ValDivisions();
    stream.Put_uint32(h);
    stream.Put_uint32(s);
    stream.Put_uint32(v);

    const uint32 count = SafeUnsignedMult(h, s, v);
    const dng_hue_sat_map::HueSatDelta* deltas = fMap.GetConstDeltas();
    for (uint32 i = 0; i < count; ++i)
    {
        stream.Put_real32(deltas[i].fHueShift);
        stream.Put_real32(deltas[i].fSatScale);
        stream.Put_real32(deltas[i].fValScale);
    }

    stream.Put_uint32(fEncoding);
    if (!defaultAmounts)
    {
        stream.Put_real64(fMinAmount);
        stream.Put_real64(fMaxAmount);
    }
    if (fFlags != 0)
        stream.Put_uint32(fFlags);
}

bool dng_look_table::GetStream(dng_stream& stream)
{
    if (stream.Get_uint32() != kBigTableKind_LookTable)
        return false;

    const uint32 version = stream.Get_uint32();
    if (version != 1 && version != 2)
        Throw_dng_error(dng_error_bad_format, "Unknown look table version");

    const uint32 h = stream.Get_uint32();
    const uint32 s = stream.Get_uint32();
    const uint32 v = stream.Get_uint32();
    if (h < 1 || h > kMaxHueDivisions || s < 1 || s > kMaxSatDivisions || v < 1 ||
        v > kMaxValDivisions)
        Throw_dng_error(dng_error_bad_format);
    uint32 count = 0;
    if (!SafeUnsignedMult(h, s, v, &count) || count > kMaxTotalCells)
        Throw_dng_error(dng_error_bad_format);

    dng_hue_sat_map map;
    map.SetDivisions(h, s, v);
    // The cells are stored exactly as written; the grey-axis repair of
    // SetDelta would alter what the file says.
    dng_hue_sat_map::HueSatDelta* deltas = map.SafeGetDeltas();
    for (uint32 i = 0; i < count; ++i)
    {
        deltas[i].fHueShift = stream.Get_real32();
        deltas[i].fSatScale = stream.Get_real32();
        deltas[i].fValScale = stream.Get_real32();
    }
    map.RenewFingerprint();

    const uint32 encoding = stream.Get_uint32();
    if (encoding > kEncoding_sRGB)
        Throw_dng_error(dng_error_bad_format, "Unknown look table encoding");

    real64 minAmount = 1.0;
    real64 maxAmount = 1.0;
    if (version == 2)
    {
        minAmount = stream.Get_real64();
        maxAmount = stream.Get_real64();
        // NaN amounts are refused too: they would make every strength invalid.
        if (!(minAmount >= 0.0 && minAmount <= 1.0) || !(maxAmount >= 1.0))
            Throw_dng_error(dng_error_bad_format, "Invalid min/max amount for look table");
    }

    const bool monochrome = ComputeMonochrome(map);

    uint32 flags = 0;
    if (stream.Position() + 4 <= stream.Length())
        flags = stream.Get_uint32();

    fMap = map;
    fEncoding = encoding;
    fMinAmount = minAmount;
    fMaxAmount = maxAmount;
    fMonochrome = monochrome;
    fFlags = flags;
    return true;
}

// ---------------------------------------------------------------------------

dng_look_table_cache::dng_look_table_cache() : dng_big_table_cache(kBigTableKind_LookTable)
{
}

dng_look_table_cache::~dng_look_table_cache() = default;

dng_look_table_cache& dng_look_table_cache::Get()
{
    static dng_look_table_cache cache;
    return cache;
}

void dng_look_table_cache::ClearAll(dng_lock_mutex& lock)
{
    dng_big_table_cache::ClearAll(lock);
    fContent.clear();
}

void dng_look_table_cache::InsertContent(dng_lock_mutex&, const dng_big_table& base)
{
    const auto& table = static_cast<const dng_look_table&>(base);
    fContent.emplace(table.Fingerprint(),
                     content{table.fMap, table.fEncoding, table.fMinAmount, table.fMaxAmount,
                             table.fMonochrome, table.fFlags});
}

void dng_look_table_cache::RemoveContent(dng_lock_mutex&, const dng_fingerprint& fingerprint)
{
    fContent.erase(fingerprint);
}

void dng_look_table_cache::ExtractContent(dng_lock_mutex&, const dng_fingerprint& fingerprint,
                                          dng_big_table& base)
{
    auto it = fContent.find(fingerprint);
    if (it == fContent.end())
        ThrowProgramError("look table cache content missing");
    auto& table = static_cast<dng_look_table&>(base);
    const content& c = it->second;
    table.fMap = c.fMap;
    table.fEncoding = c.fEncoding;
    table.fMinAmount = c.fMinAmount;
    table.fMaxAmount = c.fMaxAmount;
    table.fMonochrome = c.fMonochrome;
    table.fFlags = c.fFlags;
}
